// Benchmark of the software 3D board's scenes drawn by Mesa's llvmpipe instead, for comparison.
//
// The software 3D board beside a general-purpose software GL: Mesa's llvmpipe through EGL (no window) draws
// bench_glide_fill's scenes into a 512x400 RGB565 framebuffer object with a 16-bit depth buffer, glFinish
// after every frame: the screen-filling textured quad (bilinear, perspective, texture x iterated colour,
// fog, alpha blend) and the small Gouraud triangles with the depth test, on 1, 2 and 4 of llvmpipe's
// threads (each count in a process of its own, as llvmpipe takes its count once). Skipped where Mesa's EGL
// and GLES 2 are not there or give another renderer. Run bench_glide_fill in the same run for the board.
#include "bench/forked.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(TRELVANE_HAVE_GLES2)
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#endif

namespace
{

constexpr int kWidth = 512, kHeight = 400;

// What a drawing process hands back.
struct LpResult
{
    double seconds; // wall time of the frames, glFinish included
    int frames;
    double units;   // pixels or triangles per frame
    double covered; // pixels of a frame that differ from the cleared colour
    char why[120];
};

enum LpScene
{
    LP_TEXTURED, // the textured quad of bench_glide_fill's textured_bilinear_fog_blend
    LP_SMALL,    // its small triangles
};

#if defined(TRELVANE_HAVE_GLES2)

// A context of Mesa's surfaceless platform current on this thread, with the framebuffer object bound.
struct LpContext
{
    EGLDisplay display = EGL_NO_DISPLAY;
    GLuint fbo = 0;
};

bool LpOpen(LpContext* c, std::string* why)
{
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return *why = "no EGL platform displays", false;
    c->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c->display == EGL_NO_DISPLAY || !eglInitialize(c->display, &major, &minor))
        return *why = "Mesa's surfaceless EGL did not start", false;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(c->display, configAttribs, &config, 1, &count) || count < 1)
        return *why = "no GLES 2 configuration", false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(c->display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return *why = "no GLES 2 context", false;
    const char* renderer = (const char*)glGetString(GL_RENDERER);
    if (!renderer || !strstr(renderer, "llvmpipe"))
        return *why = std::string("the renderer is not llvmpipe: ") + (renderer ? renderer : "none"), false;
    GLuint rb[2];
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
    glGenFramebuffers(1, &c->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c->fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return *why = "the RGB565 framebuffer object is not complete", false;
    glViewport(0, 0, kWidth, kHeight);
    return true;
}

GLuint LpProgram(const char* vs, const char* fs, std::string* why)
{
    auto shader = [&](GLenum kind, const char* text) -> GLuint
    {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        return ok ? s : 0;
    };
    const GLuint v = shader(GL_VERTEX_SHADER, vs), f = shader(GL_FRAGMENT_SHADER, fs);
    if (!v || !f)
        return *why = "a shader did not compile", 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glBindAttribLocation(p, 0, "pos");
    glBindAttribLocation(p, 1, "color");
    glBindAttribLocation(p, 2, "st");
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok)
        return *why = "a program did not link", 0;
    glUseProgram(p);
    return p;
}

// A vertex as the board takes it: window x, y (row 0 at the bottom), oow, colour 0..255 and s, t in texels
// of the 256-texel texture; in clip space with w = 1 / oow, so that the texture and colour are interpolated
// in perspective as on the board.
struct LpVertex
{
    float pos[4], color[4], st[2];
};
LpVertex LpVtx(float x, float y, float oow, float r, float g, float b, float a, float s = 0, float t = 0)
{
    const float w = 1.0f / oow;
    const float nx = x / kWidth * 2 - 1, ny = y / kHeight * 2 - 1, nz = 1 - 2 * oow; // nearer: smaller
    return LpVertex{{nx * w, ny * w, nz * w, w}, {r / 255, g / 255, b / 255, a / 255}, {s / 256, t / 256}};
}

void LpAttribs(const std::vector<LpVertex>& v)
{
    const GLsizei stride = sizeof(LpVertex);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, &v[0].pos);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, &v[0].color);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, &v[0].st);
    for (GLuint k = 0; k < 3; ++k)
        glEnableVertexAttribArray(k);
}

// The scene drawn `frames` times after a frame to warm up, each frame ending in glFinish.
LpResult LpDraw(LpScene scene, int frames)
{
    LpResult result = {};
    std::string why;
    LpContext c;
    if (!LpOpen(&c, &why))
    {
        snprintf(result.why, sizeof(result.why), "%s", why.c_str());
        return result;
    }
    static const char* vs = "attribute vec4 pos; attribute vec4 color; attribute vec2 st;\n"
                            "varying vec4 vColor; varying vec2 vSt; varying float vFog;\n"
                            "void main() { gl_Position = pos; vColor = color; vSt = st;\n"
                            "  vFog = clamp(pos.w / 64.0, 0.0, 1.0); }\n";
    static const char* fsTex = "precision mediump float; uniform sampler2D tex; uniform vec3 fogColor;\n"
                               "varying vec4 vColor; varying vec2 vSt; varying float vFog;\n"
                               "void main() { vec4 t = texture2D(tex, vSt);\n"
                               "  vec3 c = min(t.rgb * vColor.rgb + vColor.a, 1.0);\n"
                               "  gl_FragColor = vec4(mix(c, fogColor, vFog), t.a); }\n";
    static const char* fsFlat = "precision mediump float; varying vec4 vColor; varying vec2 vSt;\n"
                                "varying float vFog; void main() { gl_FragColor = vColor; }\n";
    std::vector<LpVertex> v;
    GLenum mode = GL_TRIANGLES;
    if (scene == LP_TEXTURED)
    {
        if (!LpProgram(vs, fsTex, &why))
        {
            snprintf(result.why, sizeof(result.why), "%s", why.c_str());
            return result;
        }
        // bench_glide_fill's chain's largest level: ARGB4444 checks.
        std::vector<uint16_t> texels(256 * 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const int check = ((x >> 3) ^ (y >> 3)) & 1;
                const uint16_t argb = (uint16_t)(0xC000 | (check ? 0xF00 : 0x400) | (x & 15));
                texels[(size_t)(y * 256 + x)] = (uint16_t)(argb << 4 | argb >> 12); // GL's RGBA order
            }
        GLuint tex;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        const LpVertex a = LpVtx(0, 0, 0.9f, 255, 0, 0, 200, 0, 0),
                       b = LpVtx(512, 0, 0.5f, 0, 255, 0, 100, 1024, 0);
        const LpVertex cc = LpVtx(512, 400, 0.01f, 0, 0, 255, 50, 1024, 2048);
        const LpVertex d = LpVtx(0, 400, 0.05f, 255, 255, 255, 150, 0, 2048);
        v = {a, b, cc, a, cc, d};
        result.units = (double)kWidth * kHeight;
    }
    else
    {
        if (!LpProgram(vs, fsFlat, &why))
        {
            snprintf(result.why, sizeof(result.why), "%s", why.c_str());
            return result;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        for (int y = 0; y + 8 <= 400; y += 9)
            for (int x = 0; x + 8 <= 512; x += 9)
            {
                const float fx = x + 0.25f, fy = y + 0.5f;
                v.push_back(LpVtx(fx, fy, 0.5f, 255, 0, 0, 255));
                v.push_back(LpVtx(fx + 8, fy, 0.4f, 0, 255, 0, 255));
                v.push_back(LpVtx(fx, fy + 8, 0.3f, 0, 0, 255, 255));
            }
        result.units = (double)(v.size() / 3);
    }
    LpAttribs(v);
    glClearColor(0.25f, 0.19f, 0.13f, 1.0f);
    glClearDepthf(1.0f);
    // The clear writes depth only under a depth mask that lets it (the textured quad draws without one).
    const GLboolean depthWrites = scene == LP_SMALL;
    auto clear = [&]
    {
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(depthWrites);
    };
    auto frame = [&]
    {
        glDrawArrays(mode, 0, (GLsizei)v.size());
        glFinish();
        clear();
    };
    clear();
    frame();
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k)
        frame();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    result.frames = frames;
    // A last frame read back: the pixels drawn over the clear colour show that the scene covered what it
    // should.
    glDrawArrays(mode, 0, (GLsizei)v.size());
    std::vector<uint8_t> rgba((size_t)kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    clear();
    std::vector<uint8_t> cleared(4);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, cleared.data());
    for (size_t k = 0; k < rgba.size(); k += 4)
        result.covered += memcmp(&rgba[k], cleared.data(), 3) != 0;
    if (glGetError() != GL_NO_ERROR)
        snprintf(result.why, sizeof(result.why), "GL reported an error");
    return result;
}

#else

LpResult LpDraw(LpScene, int)
{
    LpResult result = {};
    snprintf(result.why, sizeof(result.why), "built without Mesa's EGL and GLES 2");
    return result;
}

#endif

// Runs the scene in a process of its own with llvmpipe on `threads` threads.
LpResult LpRun(LpScene scene, int threads, int frames)
{
    LpResult result = {};
    if (!bench_RunForked(&result,
                         [&]
                         {
                             setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
                             return LpDraw(scene, frames);
                         }))
        snprintf(result.why, sizeof(result.why), "the drawing process did not finish");
    return result;
}

void LpBench(benchmark::State& state, LpScene scene, const char* counter, double unitScale)
{
    LpResult r = {};
    double seconds = 0, units = 0;
    for (auto _ : state)
    {
        r = LpRun(scene, (int)state.range(0), scene == LP_TEXTURED ? 200 : 100);
        if (r.why[0])
        {
            state.SkipWithError(r.why);
            return;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds;
        units += r.units * r.frames;
    }
    state.counters[counter] = seconds > 0 ? units / unitScale / seconds : 0.0;
    state.counters["ms_per_frame"] = r.frames ? r.seconds * 1000.0 / r.frames : 0.0;
    state.counters["covered_pix"] = r.covered;
}

void BM_LlvmpipeTextured(benchmark::State& state)
{
    LpBench(state, LP_TEXTURED, "Mpix/s", 1e6);
}
void BM_LlvmpipeSmallTriangles(benchmark::State& state)
{
    LpBench(state, LP_SMALL, "Mtri/s", 1e6);
}
// Argument: llvmpipe's threads.
BENCHMARK(BM_LlvmpipeTextured)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LlvmpipeSmallTriangles)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
