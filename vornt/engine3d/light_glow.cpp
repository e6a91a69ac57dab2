// Draws glow cards, the camera-facing quads at the lights of meshes.
//
// Glow cards: camera-facing textured quads at the lights of meshes,
// drawn as translucent triangles from a per-frame vertex heap.
#include "vornt/engine3d/light.h"

#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xfm.h"

#define LIGHT_GLOW_XLUCENT_FLAGS (MESH3D_XLUCENT_OWN_BIAS | MESH3D_XLUCENT_TEST_ONLY | MESH3D_XLUCENT_NO_FOG)

static TexDef_t* Light_pGlowTexture;
static float Light_fGlowAmbient, Light_fGlowAmbientInv = 1.0f;
static Mesh3dVtxCache_t Light_aGlowHeap[LIGHT_GLOW_HEAP_SIZE];
static int Light_nGlowHeapUsed;
// clang-format off
static Mesh3dMtlDef_t Light_GlowMaterial = {
    MESH3D_MTL_TEXTURED | MESH3D_MTL_TWO_SIDED | MESH3D_MTL_DEPTH_BIAS | MESH3D_MTL_XLUCENT,
    0, 0, 0, 0.0f, 0.0f, NULL, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f};
// clang-format on

TexDef_t* light_InitGlowTexture(TexDef_t* texture, const char* name)
{
    TexDef_t* previous = Light_pGlowTexture;
    if (texture)
        Light_pGlowTexture = texture;
    else if (name)
        Light_pGlowTexture = (TexDef_t*)obsys_Load(name);
    return previous;
}

void light_DropGlowTexture(void)
{
    Light_pGlowTexture = NULL;
}

void light_ResetVertexHeap(void)
{
    Light_nGlowHeapUsed = 0;
}

float light_SetGlowCardAmbientIntensity(float level)
{
    float previous = Light_fGlowAmbient;
    Light_fGlowAmbient = level;
    Light_fGlowAmbientInv = 1.0f - level;
    return previous;
}

// p x the stack top, with or without its translation.
static void _ToCamera(Vec3_t* out, const Vec3_t* p, int point)
{
    const float(*m)[3] = Xfm_pStackTop->fwd;
    for (int a = 0; a < 3; a++)
        out->p[a] = p->p[0] * m[0][a] + p->p[1] * m[1][a] + p->p[2] * m[2][a] + (point ? m[3][a] : 0.0f);
}

// The side planes a camera-space sphere crosses, or -1 when it lies outside one.
static int _FrustumMask(const Vec3_t* p, float radius)
{
    int mask = 0;
    for (int i = 0; i < 4; i++)
    {
        const Vec3_t* n = &Viewport_rect_norm[i];
        float d = n->p[0] * p->p[0] + n->p[1] * p->p[1] + n->p[2] * p->p[2];
        if (d < -radius)
            return -1;
        if (d < radius)
            mask |= 1 << i;
    }
    return mask;
}

// Twinkling cards: the size factor this frame, or 0 when the card is not drawn.
static float _Twinkle(LightGlowCard_t* card)
{
    float& state = card->fWhiteSat;
    if (state < 0.0f)
    {
        state += 1.0f;
        if (state > -2.0f)
            state = 0.0f;
        return 0.0f;
    }
    if (state == 0.0f)
    {
        if (xmath_RandomFloat() > 0.9f)
            state = 0.1f;
        return state;
    }
    state *= 1.6f;
    if (state > 1.0f)
    {
        state = -300.0f * xmath_RandomFloat();
        return 0.0f;
    }
    return state;
}

// The card's spin angle, kept in the upper 16 bits of its flags.
static uint32_t _Spin(LightGlowCard_t* card, const Vec3_t* p)
{
    if (World_bFreeze)
        return card->nFlags >> 16;
    uint32_t angle = (3u * (uint32_t)xmath_atan(p->p[1], p->p[0])) & 0xFFFF;
    card->nFlags = (card->nFlags & 0xFFFF) | angle << 16;
    return angle;
}

// Draws one card's quad of the given size and brightness around camera-space p.
static void _DrawCard(const LightGlowCard_t* card, const Vec3_t* p, float size, float brightness,
                      uint32_t angle, int mask)
{
    // clang-format off
    static const struct { int nAngle; float s, t; } corner[4] = {
        {24576, 0.0f, 255.0f}, {8192, 255.0f, 255.0f}, {-24576, 0.0f, 0.0f}, {-8192, 255.0f, 0.0f},
    };
    // clang-format on
    Mesh3dVtxCache_t* v = &Light_aGlowHeap[Light_nGlowHeapUsed];
    Light_nGlowHeapUsed += 4;
    for (int i = 0; i < 4; i++)
    {
        float s, c;
        xmath_sincos((int)((angle + (uint32_t)corner[i].nAngle) & 0xFFFF), &s, &c);
        v[i].CamPos.p[0] = p->p[0] + size * c;
        v[i].CamPos.p[1] = p->p[1] + size * s;
        v[i].CamPos.p[2] = p->p[2];
        v[i].s = corner[i].s;
        v[i].t = corner[i].t;
        v[i].Vtx.r = card->UnitColor.r * 255.0f;
        v[i].Vtx.g = card->UnitColor.g * 255.0f;
        v[i].Vtx.b = card->UnitColor.b * 255.0f;
        v[i].Vtx.a = brightness * card->UnitColor.a;
    }
    Mesh3dVtxCache_t* first[3] = {&v[0], &v[1], &v[2]};
    Mesh3dVtxCache_t* second[3] = {&v[1], &v[2], &v[3]};
    Mesh3d_nXLucentDepthBias = (uint16_t)xmath_Trunc(card->fZTug);
    mesh3d_ClipTriToFrustumAndDraw(first, mask);
    mesh3d_ClipTriToFrustumAndDraw(second, mask);
}

// Draws the card when it is seen; its brightness and size follow the rules of its flags.
static void _RenderCard(LightGlowCard_t* card)
{
    Vec3_t p;
    _ToCamera(&p, &card->Position_MS, 1);
    if (p.p[2] < 0.0f)
        return;
    int mask = _FrustumMask(&p, card->fScale * 1.414214f);
    if (mask < 0 || card->UnitColor.a == 0.0f)
        return;
    float brightness = 255.0f;
    if (card->nFlags & LIGHT_GLOWCARD_DIRECTIONAL)
    {
        Vec3_t d;
        _ToCamera(&d, &card->UnitDirection_MS, 0);
        float c = d.p[2] * Xfm_pStackTop->fInvScale;
        if (c >= 0.0f)
            return;
        if (card->nFlags & LIGHT_GLOWCARD_FADE_WITH_ANGLE)
            brightness = -c * 255.0f;
    }
    float size = card->fScale;
    if (p.p[2] <= 1000.0f)
    {
        float h = p.p[2] * 0.001f;
        size = (h + 0.33f * (1.0f - h)) * card->fScale;
    }
    if (card->nFlags & LIGHT_GLOWCARD_AMBIENT_DIMMED)
        brightness *= Light_fGlowAmbientInv;
    if (card->nId >= LIGHT_GLOW_TWINKLE_FIRST && card->nId <= LIGHT_GLOW_TWINKLE_LAST)
    {
        float twinkle = _Twinkle(card);
        if (twinkle == 0.0f)
            return;
        size *= twinkle;
    }
    uint32_t angle = _Spin(card, &p);
    if (Light_nGlowHeapUsed + 4 > LIGHT_GLOW_HEAP_SIZE)
    {
        Mesh3d_Dropped.nGlowCards++;
        return;
    }
    _DrawCard(card, &p, size, brightness, angle, mask);
}

void light_RenderGlowCards(LightGlowCard_t* cards, int count)
{
    if (!Light_pGlowTexture || count <= 0 || !cards || !Xfm_pStackTop)
        return;
    Light_GlowMaterial.pTexDef = Light_pGlowTexture;
    mesh3d_SetCurrentMaterial(&Light_GlowMaterial);
    mesh3d_AssignMaterialStatePreset = (int16_t)Light_nGlowPreset;
    Mesh3d_nXLucentFlags = LIGHT_GLOW_XLUCENT_FLAGS;
    for (int i = 0; i < count; i++)
        _RenderCard(&cards[i]);
    mesh3d_AssignMaterialStatePreset = -1;
    Mesh3d_nXLucentFlags = 0;
    Mesh3d_nXLucentDepthBias = 0;
    mesh3d_SetCurrentMaterial(NULL);
}
