// The viewport: projection constants, frustum planes and the sphere test against them.
//
// Viewport: projection constants and frustum planes from the screen size, far distance and field of view;
// the planes in world space for the current camera, and the sphere test against them.
#include "vornt/engine3d/viewport.h"

#include "vornt/engine3d/init3dfx.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

int Viewport_hres = 512, Viewport_vres = 400;
float Viewport_hres_f = 512.0f, Viewport_vres_f = 400.0f;
int Viewport_half_hres = 256, Viewport_half_vres = 200;
float Viewport_half_hres_f = 256.0f, Viewport_half_vres_f = 200.0f;
int Viewport_fov;
float Viewport_oneOverZfar;
float Viewport_zclip;
float Viewport_oozclip[2];
float Viewport_zscreen;
float Viewport_slope[3];
int Viewport_fovy;
float Viewport_radius[3];
float Viewport_radius2[3];
float Viewport_frustum_limit[6];
float Viewport_screen_limit[6];
float Viewport_f3DfxDepthConst1;
float Viewport_f3DfxDepthConst3;
Vec3_t Viewport_rect_norm[6];
Vec3_t Viewport_square_norm[6];
Vec3_t Viewport_aRectNorm_WS[6];

// The six planes: left and right from the horizontal half-angle, bottom and top as given, near and far.
static void _SetPlanes(Vec3_t planes[6], float c, float s, float bottomY, float bottomZ)
{
    vec3_Set(&planes[VIEWPORT_LEFT], c, 0.0f, s);
    vec3_Set(&planes[VIEWPORT_RIGHT], -c, 0.0f, s);
    vec3_Set(&planes[VIEWPORT_BOTTOM], 0.0f, bottomY, bottomZ);
    vec3_Set(&planes[VIEWPORT_TOP], 0.0f, -bottomY, bottomZ);
    vec3_Set(&planes[VIEWPORT_NEAR], 0.0f, 0.0f, 1.0f);
    vec3_Set(&planes[VIEWPORT_FAR], 0.0f, 0.0f, -1.0f);
}

void viewport_InitToFullScreen(float zfar, int fov)
{
    Xfm_Hooks.pfnCameraSet = viewport_TransformFrustumToWorldspace;
    if (Init3dfx_nHorizontalPixels > 0 && Init3dfx_nVerticalPixels > 0)
    {
        Viewport_hres = Init3dfx_nHorizontalPixels;
        Viewport_vres = Init3dfx_nVerticalPixels;
    }
    Viewport_hres_f = (float)Viewport_hres;
    Viewport_vres_f = (float)Viewport_vres;
    Viewport_half_hres = Viewport_hres >> 1;
    Viewport_half_vres = Viewport_vres >> 1;
    Viewport_half_hres_f = Viewport_hres_f / 2.0f;
    Viewport_half_vres_f = Viewport_vres_f / 2.0f;
    Viewport_fov = fov;
    Viewport_oneOverZfar = 1.0f / zfar;
    Viewport_zclip = zfar * 0.000015259022f;
    Viewport_oozclip[0] = 1.0f / Viewport_zclip;
    Viewport_oozclip[1] = Viewport_oneOverZfar;

    float s, c;
    xmath_sincos(fov / 2, &s, &c);
    const float hh = Viewport_half_hres_f, vh = Viewport_half_vres_f;
    const float diagonal = xmath_sqrt(hh * hh + vh * vh);
    Viewport_zscreen = hh / (s / c);
    Viewport_slope[0] = s / c;
    Viewport_slope[1] = vh / Viewport_zscreen;
    Viewport_slope[2] = diagonal / Viewport_zscreen;
    Viewport_fovy = 2 * xmath_atan(Viewport_slope[1], 1.0f);
    const float radius[3] = {vh, hh, diagonal};
    for (int i = 0; i < 3; i++)
    {
        Viewport_radius[i] = radius[i];
        Viewport_radius2[i] = radius[i] * radius[i];
    }
    const float limits[6] = {1.0f - hh, hh, 1.0f - vh, vh, Viewport_zclip, zfar};
    const float screen[6] = {0.0f, Viewport_hres_f - 1.0f, 0.0f, Viewport_vres_f - 1.0f, Viewport_zclip,
                             zfar};
    for (int i = 0; i < 6; i++)
    {
        Viewport_frustum_limit[i] = limits[i];
        Viewport_screen_limit[i] = screen[i];
    }
    Viewport_f3DfxDepthConst1 = Viewport_zclip;
    Viewport_f3DfxDepthConst3 = Viewport_zscreen * (1.0f / zfar) * 65535.0f;

    const float n = xmath_sqrt(vh * vh + Viewport_zscreen * Viewport_zscreen);
    _SetPlanes(Viewport_rect_norm, c, s, Viewport_zscreen / n, vh / n);
    _SetPlanes(Viewport_square_norm, c, s, c, s);
}

void viewport_TransformFrustumToWorldspace(void)
{
    // The camera's inverse turns camera into world space, its scale included; the forward scale undoes that
    // so that the normals stay unit length.
    const Xfm_t* cam = &Xfm_aStack[0];
    for (int i = 0; i < 6; i++)
    {
        const Vec3_t* n = &Viewport_rect_norm[i];
        Vec3_t* out = &Viewport_aRectNorm_WS[i];
        for (int a = 0; a < 3; a++)
            out->p[a] = (n->p[0] * cam->inv[0][a] + n->p[1] * cam->inv[1][a] + n->p[2] * cam->inv[2][a]) *
                        cam->fScale;
    }
}

uint8_t viewport_TestSphereVsFrustum(const Vec3_t* centre, float radius)
{
    const float* eye = Xfm_aStack[0].inv[3]; // the camera's position in world space
    Vec3_t d;
    vec3_Set(&d, centre->p[0] - eye[0], centre->p[1] - eye[1], centre->p[2] - eye[2]);
    uint8_t mask = 15;
    for (int i = 0; i < 4; i++)
    {
        const Vec3_t* n = &Viewport_aRectNorm_WS[i];
        float dist = n->p[0] * d.p[0] + n->p[1] * d.p[1] + n->p[2] * d.p[2];
        if (dist <= -radius)
            return VIEWPORT_OUTSIDE;
        if (dist >= radius)
            mask &= (uint8_t) ~(1u << i);
    }
    return mask;
}
