// Sky drawing: lights, dome, sun, material, triangles and lens flare.
//
// Sky drawing: the sky lights and the sun over time, the dome around the camera, the sun sprite, the sky
// material and triangles, and the lens flare after the world.
#include "gamecore/track/nusky_internal.h"

#include "gamecore/framework/clock.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstring>

#define NUSKY_LIGHT_DISTANCE 90.0f // feet from the camera to a sky light
#define NUSKY_SUN_DISTANCE 100.0f  // feet from the camera to the sun
#define NUSKY_SUN_STEP 256         // added to the sun's azimuth as it is drawn
#define NUSKY_SUN_SIZE_STEP 3
#define NUSKY_FLARE_STEP 0.01f
#define NUSKY_TRI_TOLERANCE 1e-8f
#define NUSKY_DEPTH_FAR 0xFFFF // the depth of a pixel nothing was drawn over

static Light_t _aSkyLight[NUSKY_NUM_LIGHTS];
static MaterialState_t _SkyMaterialState;
static Mesh3dMtlDef_t _SkyMtl;
static Mesh3dVtxCache_t _aSunVtx[4];
static uint16_t _nFlareDepth = NUSKY_DEPTH_FAR; // the depth under the sun at the last read

int nusky_ToInt(float f)
{
    const float limit = 1073741824.0f;
    if (!(f == f))
        return 0;
    return f >= limit ? 1 << 30 : f <= -limit ? -(1 << 30) : xmath_Trunc(f);
}

// The camera's eye in world space.
static void _SkyCameraPos(Vec3_t* out)
{
    // The camera's inverse carries the eye as its translation.
    for (int i = 0; i < 3; i++)
        out->p[i] = Xfm_aStack[0].inv[3][i];
}

void nusky_BuildMaterial(void)
{
    MaterialState_t* s = &_SkyMaterialState;
    material_SetStateToDefaults(s);
    s->nBlendSrc = GR_BLEND_SRC_ALPHA;
    s->nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    // Alpha: texture alpha x iterated alpha; colour: texture colour plus iterated colour.
    s->nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    s->nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    s->nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    s->nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    s->bAlphaInvert = 0;
    s->nAlphaTestFunction = GR_CMP_ALWAYS;
    s->nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL;
    s->nColorFactor = GR_COMBINE_FACTOR_ONE;
    s->nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    s->nColorOther = GR_COMBINE_OTHER_TEXTURE;
    s->bColorInvert = 0;
    s->nConstantColor = 0xFFFFFFFFu;
}

void nusky_PushMaterial(TexDef_t* texture, int tileS, int tileT)
{
    MaterialState_t* s = &_SkyMaterialState;
    s->bTileS = tileS;
    s->bTileT = tileT;
    s->pTexture = texture;
    material_PushState();
    material_SetState(s);
    tmem_SetTileMode(texture, tileS, tileT);
    _SkyMtl.nFlags = MESH3D_MTL_TEXTURED;
    _SkyMtl.pTexDef = texture;
    mesh3d_SetCurrentMaterial(&_SkyMtl);
}

// Outside when all three vertices lie behind one side plane; the planes some vertex lies behind otherwise.
static int _SkyTestTriVsFrustum(Mesh3dVtxCache_t* v[3])
{
    int mask = 0;
    for (int p = 0; p < 4; p++)
    {
        const Vec3_t* n = &Viewport_rect_norm[p];
        int behind = 0;
        for (int i = 0; i < 3; i++)
        {
            const Vec3_t* c = &v[i]->CamPos;
            behind += c->p[0] * n->p[0] + c->p[1] * n->p[1] + c->p[2] * n->p[2] < NUSKY_TRI_TOLERANCE;
        }
        if (behind == 3)
            return -1;
        if (behind)
            mask |= 1 << p;
    }
    return mask;
}

void nusky_DrawTri(Mesh3dVtxCache_t* v[3])
{
    int mask = _SkyTestTriVsFrustum(v);
    if (mask < 0)
        return;
    if (mask)
    {
        mesh3d_ClipTriToFrustumAndDraw(v, mask);
        return;
    }
    for (int i = 0; i < 3; i++)
    {
        if (v[i]->Vtx.z != 0.0f)
            mesh3d_ProjectVertex(v[i]);
        GrVertex* g = &v[i]->Vtx;
        for (GrTmuVertex& unit : g->tmuvtx)
            unit.sow = v[i]->s * g->oow, unit.tow = v[i]->t * g->oow;
    }
    grDrawTriangle(&v[0]->Vtx, &v[1]->Vtx, &v[2]->Vtx);
}

// A unit direction from a 16-bit elevation (from the vertical) and azimuth.
static void _Direction(Vec3_t* out, int elevation, int azimuth)
{
    float se = xmath_sin(elevation);
    out->p[0] = se * xmath_cos(azimuth);
    out->p[1] = xmath_cos(elevation);
    out->p[2] = se * xmath_sin(azimuth);
}

static void _AddScaled(Vec3_t* out, const Vec3_t* a, float k, const Vec3_t* u)
{
    for (int i = 0; i < 3; i++)
        out->p[i] = a->p[i] + k * u->p[i];
}

void nusky_WorkLightsAndSun(NuskyDef_t* sky)
{
    for (NuskyLight_t& l : sky->aLight)
    {
        l.nTicks += Game_nFrameCount;
        float e = (float)l.nTicks >= (float)l.nSpeed * 60.0f ? 1.0f : (float)l.nTicks * l.fOOSpeedTicks;
        l.fCurElev = (float)l.nStartElev + e * (float)(l.nEndElev - l.nStartElev);
        l.fCurAng = (float)l.nStartAng + e * (float)(l.nEndAng - l.nStartAng);
    }
    Nusky_fSunTime += Gameloop_fDeltaFrames * (1.0f / 30.0f);
    float f = 0.0f;
    if (sky->fSunCycleTime > 1.0f)
    {
        f = Nusky_fSunTime * sky->fOOSunCycleTime;
        f = f > 1.0f ? 1.0f : f;
    }
    Nusky_nSunAngle =
        (uint16_t)(sky->nSunStartAng + nusky_ToInt(f * (float)(sky->nSunEndAng - sky->nSunStartAng)));
}

// The sky's lighting: its ambient (or the override) and its powered lights around the camera.
static void _LightFrameOn(NuskyDef_t* sky, const Vec3_t* eye)
{
    const float* a = sky->afAmbient;
    if (Nusky_bAmbientOverride)
        mesh3d_SetAmbientLight(Nusky_afAmbientOverride[0], Nusky_afAmbientOverride[1],
                               Nusky_afAmbientOverride[2], Nusky_afAmbientOverride[3]);
    else
        mesh3d_SetAmbientLight(a[0], a[1], a[2], 1.0f);
    for (int i = 0; i < NUSKY_NUM_LIGHTS; i++)
    {
        NuskyLight_t* l = &sky->aLight[i];
        if (!l->nPower)
            continue;
        Vec3_t u, at;
        _Direction(&u, nusky_ToInt(l->fCurElev), nusky_ToInt(l->fCurAng));
        _AddScaled(&at, eye, NUSKY_LIGHT_DISTANCE, &u);
        Light_t* light = &_aSkyLight[i];
        light_InitOmniLight(light, at.p[0], at.p[1], at.p[2], l->fRadius, l->fRadialAttenuation);
        light_SetColor(light, l->afColor[0], l->afColor[1], l->afColor[2]);
        light_SetIntensity(light, l->fIntensity);
        if (l->nFlags & NUSKY_LIGHT_USE_MOTIF)
            light_SetMotif(light, l->nMotif);
        mesh3d_AddLight(light);
        _AddScaled(&l->CloudPos_WS, eye, NUSKY_LIGHT_DISTANCE + sky->fViewableDistance, &u);
    }
    if (sky->bControlsWorldAmbient)
        mesh3d_SetAmbientLight(a[0], a[1], a[2], 1.0f);
}

// The sun sprite, while its texture is there: its size grows or shrinks with the flare, and its screen
// centre is kept for the flare.
static void _DrawSun(NuskyDef_t* sky, const Vec3_t* eye)
{
    if (!Nusky_pSunTexture)
        return;
    Nusky_nSunSize += Nusky_nSunSizeDelta;
    if (Nusky_nSunSize >= NUSKY_SUN_MAX_SIZE)
        Nusky_nSunSize = NUSKY_SUN_MAX_SIZE, Nusky_nSunSizeDelta = 0;
    if (Nusky_nSunSize <= NUSKY_SUN_MIN_SIZE)
        Nusky_nSunSize = NUSKY_SUN_MIN_SIZE, Nusky_nSunSizeDelta = 0;
    Nusky_nSunAngle = (uint16_t)(Nusky_nSunAngle + NUSKY_SUN_STEP);
    Vec3_t u, at, c;
    _Direction(&u, NUSKY_SUN_ELEVATION, Nusky_nSunAngle);
    _AddScaled(&at, eye, NUSKY_SUN_DISTANCE, &u);
    gutil_TransformWorldPointToCamera(&c, &at);
    if (c.p[2] < 0.0f)
    {
        Nusky_anSunScreen[0] = Nusky_anSunScreen[1] = -1;
        return;
    }
    if (!(sky->nFlags & NUSKY_FLAG_SUN))
        return;
    Vec3_t s;
    gutil_TransformCameraPointToScreen(&s, &c);
    for (int i = 0; i < 2; i++)
        Nusky_anSunScreen[i] = nusky_ToInt((float)nusky_ToInt(16.0f * s.p[i] + 0.5f) / 16.0f);

    const float h = (float)Nusky_nSunSize;
    static const float kCorner[4][4] = {
        // x   y    s     t
        {-1, -1, 0, 255},
        {1, -1, 255, 255},
        {-1, 1, 0, 0},
        {1, 1, 255, 0},
    };
    for (int k = 0; k < 4; k++)
    {
        Mesh3dVtxCache_t* v = &_aSunVtx[k];
        memset(v, 0, sizeof *v);
        v->CamPos = c;
        v->CamPos.p[0] += kCorner[k][0] * h;
        v->CamPos.p[1] += kCorner[k][1] * h;
        v->s = kCorner[k][2];
        v->t = kCorner[k][3];
        v->Vtx.r = v->Vtx.g = v->Vtx.b = 180.0f;
        v->Vtx.a = 240.0f;
        v->Vtx.z = 1.0f; // not projected
    }
    nusky_PushMaterial(Nusky_pSunTexture, 0, 0);
    Mesh3dVtxCache_t* a[3] = {&_aSunVtx[0], &_aSunVtx[1], &_aSunVtx[2]};
    Mesh3dVtxCache_t* b[3] = {&_aSunVtx[1], &_aSunVtx[2], &_aSunVtx[3]};
    nusky_DrawTri(a);
    nusky_DrawTri(b);
    material_PopState(1);
}

void nusky_Draw(void)
{
    NuskyDef_t* sky = nusky_pCurrentSky;
    if (!Nusky_bSkyReady || !sky || !sky->pDomeMesh)
    {
        gutil_ClearFrameBuffer3(0, 0, 0);
        return;
    }
    nusky_WorkLightsAndSun(sky);
    Vec3_t eye;
    _SkyCameraPos(&eye);

    Mesh3dAmbient_t ambient;
    mesh3d_GetAmbientLightState(&ambient);
    uint32_t frame = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    _LightFrameOn(sky, &eye);

    // The dome around the eye, behind everything, lit by the sky's ambient alone.
    gutil_ClearFrameBuffer3(0, 0, 0);
    int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    Xfm_t at;
    xfm_Push(xfm_BuildXlatFromVec(&at, &eye));
    xfm_Push(&Nusky_Xfm);
    uint32_t dome = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    mesh3d_Draw(sky->pDomeMesh, MESH3D_ALL_PLANES, 0);
    mesh3d_ReleaseLightFrame(dome);
    xfm_PopN(2);
    _DrawSun(sky, &eye);
    gutil_ZbufferSetState(depth);

    if (sky->nScrollSpeed < 16)
        Nusky_nScroll = (uint16_t)(Nusky_nScroll + (1u << sky->nScrollSpeed));
    if (++Nusky_nFrameKey == NUSKY_STALE_KEY)
    {
        // The keys start again: no entry of an earlier round may pass for this frame's.
        Nusky_nFrameKey = 0;
        if (Nusky_pGrid)
            for (int i = 0; i < NUSKY_GRID_SIDE * NUSKY_GRID_SIDE; i++)
                Nusky_pGrid[i].nFrameKey = NUSKY_STALE_KEY;
    }
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
    if (sky->bControlsWorldAmbient)
        mesh3d_SetAmbientLight(sky->afAmbient[0], sky->afAmbient[1], sky->afAmbient[2], 1.0f);

    if (sky->nFlags & NUSKY_FLAG_CLOUDS)
        nusky_DrawCloudLayer(sky, &eye);
}

// The depth value at a screen pixel (origin at the lower left, the board's as the engine opens it), read
// back from the board; 0 when the read failed. Only the pixel's rows wait for what is queued to be drawn.
static int _ReadDepthBuffer(int x, int y, uint16_t* out)
{
    if (!grLfbReadRegion(GR_BUFFER_AUXBUFFER, (FxU32)x, (FxU32)y, 1, 1, sizeof *out, out))
    {
        dbgprint_Printf("Sky: Lock LFB failed\n");
        return 0;
    }
    return 1;
}

// The sun seen or covered: the flare and the sun grow or fade.
static void _FlareSteps(int grow)
{
    Nusky_nSunSizeDelta = grow ? NUSKY_SUN_SIZE_STEP : -NUSKY_SUN_SIZE_STEP;
    Nusky_fWhiteSatDelta = grow ? NUSKY_FLARE_STEP : -NUSKY_FLARE_STEP;
}

void nusky_LensFlare(void)
{
    NuskyDef_t* sky = nusky_pCurrentSky;
    if (!Nusky_bSkyReady || Nusky_bFlareMissing || !sky || !(sky->nFlags & NUSKY_FLAG_LENS_FLARE))
        return;
    const int x = Nusky_anSunScreen[0], y = Nusky_anSunScreen[1];
    if (x >= 0 && x < Viewport_hres && y >= 0 && y < Viewport_vres)
    {
        uint16_t d;
        if (_ReadDepthBuffer(x, y, &d))
        {
            _FlareSteps(d == NUSKY_DEPTH_FAR);
            _nFlareDepth = d;
        }
    }
    else
        _FlareSteps(0);

    // Steps of 0.01 do not add up exactly in floats: an end within half a step counts as reached, so that
    // the flare comes and goes in ten frames.
    nusky_fWhiteSat += Nusky_fWhiteSatDelta;
    if (nusky_fWhiteSat >= NUSKY_FLARE_MAX - 0.5f * NUSKY_FLARE_STEP)
        nusky_fWhiteSat = NUSKY_FLARE_MAX, Nusky_fWhiteSatDelta = 0.0f;
    if (nusky_fWhiteSat <= 0.5f * NUSKY_FLARE_STEP)
        nusky_fWhiteSat = 0.0f, Nusky_fWhiteSatDelta = 0.0f;

    const float hx = (float)Viewport_half_hres, hy = (float)Viewport_half_vres;
    if (nusky_fWhiteSat != 0.0f)
    {
        float across = std::fabs(((float)Viewport_hres - std::fabs((float)x - hx)) / (float)Viewport_hres);
        float up = std::fabs(((float)Viewport_vres - std::fabs((float)y - hy)) / (float)Viewport_vres);
        float white = nusky_fWhiteSat * across * up;
        white = white > NUSKY_FLARE_MAX ? NUSKY_FLARE_MAX : white;
        world_SetWhiteSat(white);
        mesh3d_SetWhiteSat(white);
    }
    else
        world_SetWhiteSat(0.0f);

    // The sprites along the line from the screen centre through the sun, as large as the sun has grown. The
    // board takes an alpha of at most 255.
    int alpha = (_nFlareDepth >> 2) + 64;
    alpha = alpha > 255 ? 255 : alpha;
    for (const NuskyFlare_t& f : Nusky_aLensFlare)
    {
        float cx = hx + (float)nusky_ToInt(f.fPosition * ((float)x - hx));
        float cy = hy + (float)nusky_ToInt(f.fPosition * ((float)y - hy));
        float h = (float)nusky_ToInt(f.fSize * (float)(Nusky_nSunSize - NUSKY_SUN_MIN_SIZE) * 0.1f);
        GrVertex q[4];
        memset(q, 0, sizeof q);
        for (int k = 0; k < 4; k++)
        {
            int right = k & 1, top = k >> 1;
            q[k].x = cx + (right ? h : -h);
            q[k].y = cy + (top ? h : -h);
            q[k].r = q[k].g = q[k].b = 10.0f;
            q[k].a = (float)alpha;
            q[k].ooz = 1.0f;
            q[k].oow = 1.0f;
            q[k].tmuvtx[0].sow = right ? 255.0f : 0.0f;
            q[k].tmuvtx[0].tow = top ? 0.0f : 255.0f;
            q[k].tmuvtx[0].oow = 1.0f;
        }
        nusky_PushMaterial(f.pTexture, 0, 0);
        GrVertex a[3] = {q[0], q[1], q[2]}, b[3] = {q[1], q[2], q[3]};
        gutil_DrawClippedConvexPolygon_2D(a, 3, 15, 0);
        gutil_DrawClippedConvexPolygon_2D(b, 3, 15, 0);
        material_PopState(1);
    }
}
