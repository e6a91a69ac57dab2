// Vertex lighting of meshes: ambient terms, the light stack, per-group light lists and light sensors.
//
// Vertex lighting: the ambient terms, the light stack with its frames, the per-group light lists (culled by
// bounds, cached in camera and model space), the lighting of one vertex, and light sensors.
#include "vornt/engine3d/mesh3d.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

#include <cstring>

#define MESH3D_EPSILON 0.00001f
#define MESH3D_WARNING_FRAMES 30 // the full-stack warning repeats no sooner

// clang-format off
Mesh3dAmbient_t mesh3d_Ambient = {1.0f, {1.0f, 1.0f, 1.0f}, 1.0f, {1.0f, 1.0f, 1.0f}, 0xFF000000u};
// clang-format on
Mesh3dAmbient_t mesh3d_Ambient2;
const Mesh3dMtlDef_t* Mesh3d_pCurrentMaterial;

static float Mesh3d_fWhiteSat;
static float Mesh3d_fSpotAttenuation = 5.0f;

// The light stack: frames of lights; the current frame holds entries [base, base + count).
static Light_t* Mesh3d_apLight[MESH3D_MAX_LIGHTS];
static int Mesh3d_nLightBase, Mesh3d_nLightCount;
static unsigned Mesh3d_nNextLightWarning;

// The lights that reach the group being drawn, by type.
typedef struct
{
    Light_t* ap[MESH3D_MAX_LIGHTS];
    int n;
} Mesh3dLightList_t;
static Mesh3dLightList_t Mesh3d_aList[4]; // LIGHT_TYPE_* order
static int Mesh3d_bLightsApply;

// The light sensor's stand-in mesh: one group without triangles, placed at the sensed point.
static Mesh3dGrpDef_t Mesh3d_sensorGroup;
static Mesh3d_t Mesh3d_sensorMesh;

// Cone sharpness of the spot focus codes.
static const int Mesh3d_anSpotPower[LIGHT_MAX_SPOT_FOCUS + 1] = {3, 6, 9, 18, 27, 54, 81};

// ---- Ambient state ----

static void _SetAmbient(Mesh3dAmbient_t* a, float red, float green, float blue, float intensity)
{
    material_SetRGBf(&a->Color, red, green, blue);
    a->fIntensity = intensity;
    material_SetRGBf(&a->Scaled, red * intensity, green * intensity, blue * intensity);
}

void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity)
{
    _SetAmbient(&mesh3d_Ambient, red, green, blue, intensity);
}

void mesh3d_SetAmbientLight2(float red, float green, float blue, float intensity)
{
    _SetAmbient(&mesh3d_Ambient2, red, green, blue, intensity);
}

void mesh3d_SetAmbientEffects(float level)
{
    mesh3d_Ambient.fEffects = level;
    mesh3d_Ambient.nAlphaWord = (uint32_t)xmath_Trunc(level * 255.0f) << 24;
}

void mesh3d_GetAmbientLightState(Mesh3dAmbient_t* out)
{
    *out = mesh3d_Ambient;
}

void mesh3d_SetAmbientLightState(const Mesh3dAmbient_t* in)
{
    mesh3d_Ambient = *in;
}

void mesh3d_GetAmbientLightState2(Mesh3dAmbient_t* out)
{
    *out = mesh3d_Ambient2;
}

void mesh3d_SetAmbientLightState2(const Mesh3dAmbient_t* in)
{
    mesh3d_Ambient2 = *in;
}

void mesh3d_SetWhiteSat(float value)
{
    Mesh3d_fWhiteSat = value;
}

float mesh3d_GetWhiteSat(void)
{
    return Mesh3d_fWhiteSat;
}

void mesh3d_SetSpotAttenuationFactor(float value)
{
    Mesh3d_fSpotAttenuation = value;
}

float mesh3d_GetSpotAttenuationFactor(void)
{
    return Mesh3d_fSpotAttenuation;
}

// ---- The light stack ----

void mesh3d_ClearLightList(void)
{
    Mesh3d_nLightCount = 0;
    Mesh3d_nLightBase = 0;
}

uint32_t mesh3d_StartLightFrame(void)
{
    return (uint32_t)Mesh3d_nLightCount | (uint32_t)Mesh3d_nLightBase << 16;
}

int mesh3d_ReleaseLightFrame(uint32_t marker)
{
    Mesh3d_nLightCount = (int)(marker & 0xFFFF);
    Mesh3d_nLightBase = (int)(marker >> 16);
    return Mesh3d_nLightBase;
}

void mesh3d_ClearLightFrame(void)
{
    // Above the current frame's lights, so that they are still there when the frame is released.
    Mesh3d_nLightBase += Mesh3d_nLightCount;
    Mesh3d_nLightCount = 0;
}

int mesh3d_AddLight(Light_t* light)
{
    static const uint8_t kindBits[4] = {LIGHT_FLAG_POSITIONAL, LIGHT_FLAG_DIRECTIONAL,
                                        LIGHT_FLAG_POSITIONAL | LIGHT_FLAG_DIRECTIONAL,
                                        LIGHT_FLAG_DIRECTIONAL};
    Light_t** frame = &Mesh3d_apLight[Mesh3d_nLightBase];
    for (int i = 0; i < Mesh3d_nLightCount; i++)
        if (frame[i] == light)
            return 1;
    if (light->nType > LIGHT_TYPE_FLASH)
    {
        Mesh3d_pfnPrint("mesh3d_AddLight: Invalid light type %d at (%d, %d, %d)\n", light->nType,
                        xmath_Trunc(light->WorldSpacePos.p[0]), xmath_Trunc(light->WorldSpacePos.p[1]),
                        xmath_Trunc(light->WorldSpacePos.p[2]));
        return 1; // not added; 0 would tell the caller the stack is full
    }
    if (Mesh3d_nLightBase + Mesh3d_nLightCount >= MESH3D_MAX_LIGHTS)
    {
        if (Gameloop_nFrameCounter >= Mesh3d_nNextLightWarning)
        {
            Mesh3d_pfnPrint("WARNING: More than %d dynamic lights\nlighting an object.\n", MESH3D_MAX_LIGHTS);
            Mesh3d_nNextLightWarning = Gameloop_nFrameCounter + MESH3D_WARNING_FRAMES;
        }
        return 0;
    }
    frame[Mesh3d_nLightCount++] = light;
    light->nFlags = (uint8_t)((light->nFlags & ~(LIGHT_FLAG_POSITIONAL | LIGHT_FLAG_DIRECTIONAL)) |
                              kindBits[light->nType]);
    return 1;
}

// ---- Group light lists ----

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// out = p.x m[0] + p.y m[1] + p.z m[2] (+ m[3] for points).
static void _Transform(Vec3_t* out, const float m[4][3], const Vec3_t* p, int point)
{
    Vec3_t r;
    for (int a = 0; a < 3; a++)
        r.p[a] = p->p[0] * m[0][a] + p->p[1] * m[1][a] + p->p[2] * m[2][a] + (point ? m[3][a] : 0.0f);
    *out = r;
}

// Lights are taken in world coordinates for a world-space mesh, a sensed world point, or when no camera
// is on the stack.
static int _InWorldSpace(const Mesh3d_t* mesh)
{
    return !mesh || (mesh->nFlags & MESH3D_FLAG_WORLDSPACE) || !Xfm_pStackTop;
}

static Light_t** _Frame(void)
{
    return &Mesh3d_apLight[Mesh3d_nLightBase];
}

void mesh3d_IntersectPosLightListWithBound(const Mesh3d_t* mesh, const Mesh3dBound_t* bound, int forced)
{
    int world = _InWorldSpace(mesh);
    Vec3_t centre = bound->BoundCenter;
    float radius = bound->fBoundRadius;
    if (!world)
    {
        _Transform(&centre, Xfm_pStackTop->fwd, &bound->BoundCenter, 1);
        radius *= Xfm_pStackTop->fScale;
    }
    for (int i = 0; i < Mesh3d_nLightCount; i++)
    {
        Light_t* l = _Frame()[i];
        if ((l->nFlags & (LIGHT_FLAG_ACTIVE | LIGHT_FLAG_POSITIONAL)) !=
            (LIGHT_FLAG_ACTIVE | LIGHT_FLAG_POSITIONAL))
            continue;
        if (!forced && l->pIntersectMesh == mesh && l->nIntersectStackKey == Xfm_nStackKey)
            continue;
        const Vec3_t* at = world ? &l->WorldSpacePos : &l->CamSpacePos;
        float reach = radius + (world ? l->fWorldSpaceRadius : l->fCamSpaceRadius);
        Vec3_t d;
        vec3_CalcSub(&d, &centre, at);
        if (_Dot(&d, &d) > reach * reach)
            l->nFlags &= (uint8_t)~LIGHT_FLAG_ACTIVE;
        l->pIntersectMesh = (Mesh3d_t*)mesh;
        l->nIntersectStackKey = Xfm_nStackKey;
    }
}

// Counts the active lights: positional ones and the others.
static void _CountActive(int* positional, int* other)
{
    *positional = *other = 0;
    for (int i = 0; i < Mesh3d_nLightCount; i++)
    {
        const Light_t* l = _Frame()[i];
        if (l->nFlags & LIGHT_FLAG_ACTIVE)
            ++*((l->nFlags & LIGHT_FLAG_POSITIONAL) ? positional : other);
    }
}

// The light's position, radius and direction in the space the vertices are lit in.
static void _ToModelSpace(Light_t* l, int world)
{
    if (world)
    {
        l->ModSpacePos = l->WorldSpacePos;
        l->fModSpaceRadius = l->fWorldSpaceRadius;
        l->ModSpaceUnitDir = l->WorldSpaceDir;
    }
    else
    {
        if (l->nFlags & LIGHT_FLAG_POSITIONAL)
        {
            _Transform(&l->ModSpacePos, Xfm_pStackTop->inv, &l->CamSpacePos, 1);
            l->fModSpaceRadius = l->fCamSpaceRadius * Xfm_pStackTop->fInvScale;
        }
        if (l->nFlags & LIGHT_FLAG_DIRECTIONAL)
        {
            if (l->nCamSpaceStackKeyDir != Xfm_nCameraKey)
            {
                _Transform(&l->CamSpaceDir, Xfm_aStack[0].fwd, &l->WorldSpaceDir, 0);
                vec3_Scale1(&l->CamSpaceDir, Xfm_aStack[0].fInvScale);
                l->nCamSpaceStackKeyDir = Xfm_nCameraKey;
            }
            _Transform(&l->ModSpaceUnitDir, Xfm_pStackTop->inv, &l->CamSpaceDir, 0);
            vec3_Scale1(&l->ModSpaceUnitDir, Xfm_pStackTop->fScale);
        }
    }
    if (l->nFlags & LIGHT_FLAG_POSITIONAL)
    {
        l->fModSpaceRadius2 = l->fModSpaceRadius * l->fModSpaceRadius;
        l->fModSpaceInvRadius2 = 1.0f / l->fModSpaceRadius2;
    }
    l->nModSpaceStackKey = Xfm_nStackKey;
}

// 1 when the spot light cannot reach the bound: its centre lies beyond the light by more than its radius,
// or every one of its points lies behind the light.
static int _SpotMissesBound(const Light_t* l, const Mesh3dBound_t* b)
{
    Vec3_t d;
    if (_Dot(vec3_CalcSub(&d, &b->BoundCenter, &l->ModSpacePos), &l->ModSpaceUnitDir) > b->fBoundRadius)
        return 1;
    if (b->nNumBoundPoints == 0)
        return 0;
    for (uint32_t i = 0; i < b->nNumBoundPoints && i < MESH3D_MAX_BOUND_POINTS; i++)
        if (_Dot(vec3_CalcSub(&d, &b->aBoundPoints[i], &l->ModSpacePos), &l->ModSpaceUnitDir) < 0.0f)
            return 0;
    return 1;
}

// The scaled colour of a light with an animated motif, once per frame.
static void _UpdateScaledColour(Light_t* l)
{
    if (l->nMotif == 1 || l->nColorCalcFrame == Gameloop_nFrameCounter)
        return;
    light_GetMotifColor(&l->ScaledColor, l->nMotif, l->fIntensity, &l->Color);
    l->fSpecIntensity = gutil_RgbToIntensity(l->ScaledColor.r, l->ScaledColor.g, l->ScaledColor.b);
    l->nColorCalcFrame = Gameloop_nFrameCounter;
}

int mesh3d_BuildGroupLightList(const Mesh3d_t* mesh, const Mesh3dGrpDef_t* group)
{
    for (Mesh3dLightList_t& list : Mesh3d_aList)
        list.n = 0;
    Mesh3d_bLightsApply = 0;
    if (Mesh3d_nLightCount == 0)
        return Mesh3d_nLightCount;
    for (int i = 0; i < Mesh3d_nLightCount; i++)
    {
        Light_t* l = _Frame()[i];
        l->nFlags = (uint8_t)((l->nFlags & LIGHT_FLAG_ON) ? l->nFlags | LIGHT_FLAG_ACTIVE
                                                          : l->nFlags & ~LIGHT_FLAG_ACTIVE);
    }
    int positional, other;
    _CountActive(&positional, &other);
    if (positional + other == 0)
        return Mesh3d_nLightCount;

    const int world = _InWorldSpace(mesh);
    if (!world)
        for (int i = 0; i < Mesh3d_nLightCount; i++)
        {
            Light_t* l = _Frame()[i];
            if ((l->nFlags & (LIGHT_FLAG_ACTIVE | LIGHT_FLAG_POSITIONAL)) !=
                    (LIGHT_FLAG_ACTIVE | LIGHT_FLAG_POSITIONAL) ||
                l->nCamSpaceStackKeyPos == Xfm_nCameraKey)
                continue;
            _Transform(&l->CamSpacePos, Xfm_aStack[0].fwd, &l->WorldSpacePos, 1);
            l->fCamSpaceRadius = l->fWorldSpaceRadius * Xfm_aStack[0].fScale;
            l->nCamSpaceStackKeyPos = Xfm_nCameraKey;
        }
    if (mesh && !world)
        mesh3d_IntersectPosLightListWithBound(mesh, &mesh->Bound, 0);
    _CountActive(&positional, &other);
    if (mesh && group && positional && ((mesh->nFlags & MESH3D_FLAG_WORLDSPACE) || mesh->nGrpCount > 1))
    {
        mesh3d_IntersectPosLightListWithBound(mesh, &group->Bound, 1);
        _CountActive(&positional, &other);
    }
    if (positional + other == 0)
        return Mesh3d_nLightCount;

    const Mesh3dBound_t* bound = group ? &group->Bound : mesh ? &mesh->Bound : NULL;
    for (int i = 0; i < Mesh3d_nLightCount; i++)
    {
        Light_t* l = _Frame()[i];
        if (!(l->nFlags & LIGHT_FLAG_ACTIVE))
            continue;
        if (l->nModSpaceStackKey != Xfm_nStackKey || world)
            _ToModelSpace(l, world);
        if ((l->nFlags & (LIGHT_FLAG_POSITIONAL | LIGHT_FLAG_DIRECTIONAL)) ==
                (LIGHT_FLAG_POSITIONAL | LIGHT_FLAG_DIRECTIONAL) &&
            bound && mesh && _SpotMissesBound(l, bound))
            continue;
        _UpdateScaledColour(l);
        if (l->ScaledColor.r == 0.0f && l->ScaledColor.g == 0.0f && l->ScaledColor.b == 0.0f)
            continue;
        Mesh3dLightList_t* list = &Mesh3d_aList[l->nType];
        list->ap[list->n++] = l;
        l->bFillLight = (uint8_t)(l->nFlags & LIGHT_FLAG_FILL);
        l->bNoIncidenceAtten = (uint8_t)(l->nFlags & (LIGHT_FLAG_FILL | LIGHT_FLAG_NO_INCIDENCE));
        l->bDarkLight = (uint8_t)(l->nFlags & LIGHT_FLAG_DARK);
        Mesh3d_bLightsApply = 1;
    }
    return Mesh3d_nLightCount;
}

// ---- Vertex lighting ----

// The sums a vertex is lit with: colour (blue, green, red) and the white term.
typedef struct
{
    float b, g, r, w;
} Mesh3dLight_t;

// What the light terms of one vertex need.
typedef struct
{
    Vec3_t P, N;
    int bFlat;        // the material's no-incidence flag
    int bSensor;      // a light sensor: nothing is lit flat
    int bNoIncidence; // lights without incidence (point sensors)
    int bSpecular;
    int nPower;
    float fStrength;
    int bView; // V computed
    Vec3_t V;  // unit, from the vertex toward the camera
} Mesh3dVertexCase_t;

// 1 when the light reaches the vertex without the incidence (N . L taken as 1).
static int _IsFlat(const Mesh3dVertexCase_t* v, const Light_t* l)
{
    return !v->bSensor && (v->bFlat || l->bNoIncidenceAtten);
}

// Adds (or, for a dark light, subtracts) the light's scaled colour times factor.
static void _AddColour(Mesh3dLight_t* sum, const Light_t* l, float factor)
{
    if (l->bDarkLight)
        factor = -factor;
    sum->b += factor * l->ScaledColor.b;
    sum->g += factor * l->ScaledColor.g;
    sum->r += factor * l->ScaledColor.r;
}

static float _Power(float x, int n)
{
    float r = 1.0f;
    for (; n; n >>= 1, x *= x)
        if (n & 1)
            r *= x;
    return r;
}

// The highlight: with s = V . reflected direction (already divided as the term needs), W += strength x
// grey x weight x s^n.
static void _AddSpecular(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v, const Light_t* l, const Vec3_t* toLight,
                         float nDotL, float scale, float weight)
{
    if (!v->bSpecular || l->bFillLight)
        return;
    if (!v->bView)
    {
        const float* eye = Xfm_pStackTop ? Xfm_pStackTop->inv[3] : Xfm_aStack[0].inv[3];
        vec3_Set(&v->V, eye[0] - v->P.p[0], eye[1] - v->P.p[1], eye[2] - v->P.p[2]);
        vec3_Unit(&v->V);
        v->bView = 1;
    }
    Vec3_t r;
    for (int a = 0; a < 3; a++)
        r.p[a] = 2.0f * nDotL * v->N.p[a] - toLight->p[a];
    float s = _Dot(&v->V, &r) * scale;
    if (s <= MESH3D_EPSILON)
        return;
    float w = v->fStrength * l->fSpecIntensity * weight * _Power(s, v->nPower);
    sum->w += l->bDarkLight ? -w : w;
}

// The distance falloff of a positional light at squared distance d2; -1 when out of reach.
static float _Falloff(const Light_t* l, float d2)
{
    if (d2 > l->fModSpaceRadius2)
        return -1.0f;
    return (l->fModSpaceRadius2 - l->fRadialAttenuation * d2) * l->fModSpaceInvRadius2;
}

// d = a - b, here where the per-vertex terms can have it inline.
static void _Sub(Vec3_t* d, const Vec3_t* a, const Vec3_t* b)
{
    d->p[0] = a->p[0] - b->p[0];
    d->p[1] = a->p[1] - b->p[1];
    d->p[2] = a->p[2] - b->p[2];
}

static void _LightOmni(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v, const Light_t* l)
{
    Vec3_t d;
    _Sub(&d, &l->ModSpacePos, &v->P);
    float a = _Falloff(l, _Dot(&d, &d));
    if (a < 0.0f)
        return;
    if (v->bNoIncidence)
    {
        _AddColour(sum, l, a);
        return;
    }
    float c = _Dot(&v->N, &d);
    if (l->bFillLight)
        c = c < 0.0f ? -c : c;
    else if (c <= MESH3D_EPSILON)
        return;
    float dist = xmath_sqrt(_Dot(&d, &d));
    _AddColour(sum, l, _IsFlat(v, l) ? a : c / dist * a);
    _AddSpecular(sum, v, l, &d, c, 1.0f / dist, a);
}

static void _LightDirectional(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v, const Light_t* l)
{
    if (v->bNoIncidence)
    {
        _AddColour(sum, l, 1.0f);
        return;
    }
    const Vec3_t* u = &l->ModSpaceUnitDir;
    float e = _Dot(&v->N, u);
    if (e <= MESH3D_EPSILON)
        return;
    _AddColour(sum, l, _IsFlat(v, l) ? 1.0f : e);
    _AddSpecular(sum, v, l, u, e, 1.0f, 1.0f);
}

static void _LightSpot(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v, const Light_t* l)
{
    Vec3_t d;
    _Sub(&d, &l->ModSpacePos, &v->P);
    // Most vertices a spot misses face away from it: that test first, then the reach, then the side.
    float nd = v->bNoIncidence ? 1.0f : _Dot(&v->N, &d);
    if (nd <= MESH3D_EPSILON)
        return;
    float d2 = _Dot(&d, &d);
    float a = _Falloff(l, d2);
    if (a < 0.0f)
        return;
    float du = _Dot(&d, &l->ModSpaceUnitDir);
    if (du <= MESH3D_EPSILON)
        return;
    float dist = xmath_sqrt(d2);
    int focus = l->nSpotFocusCode > LIGHT_MAX_SPOT_FOCUS ? LIGHT_MAX_SPOT_FOCUS : l->nSpotFocusCode;
    float t = _Power(du / dist, Mesh3d_anSpotPower[focus]) * a;
    if (t < MESH3D_EPSILON)
        return;
    if (v->bNoIncidence)
    {
        _AddColour(sum, l, t);
        return;
    }
    _AddColour(sum, l, _IsFlat(v, l) ? t : nd / dist * Mesh3d_fSpotAttenuation * t);
    _AddSpecular(sum, v, l, &d, nd, 1.0f / dist, t);
}

static void _LightFlash(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v, const Light_t* l)
{
    float e = v->bNoIncidence ? 1.0f : _Dot(&v->N, &l->ModSpaceUnitDir);
    if (e <= MESH3D_EPSILON)
        return;
    float w = (_IsFlat(v, l) || v->bNoIncidence ? 1.0f : e) * l->ScaledColor.b;
    sum->w += l->bDarkLight ? -w : w;
}

// The listed lights in the order omni, directional, spot, flash.
// Each type's loop calls its term directly, so that the terms are compiled into the loops.
static void _AddLights(Mesh3dLight_t* sum, Mesh3dVertexCase_t* v)
{
    const Mesh3dLightList_t* list = Mesh3d_aList;
    for (int i = 0; i < list[LIGHT_TYPE_OMNI].n; i++)
        _LightOmni(sum, v, list[LIGHT_TYPE_OMNI].ap[i]);
    for (int i = 0; i < list[LIGHT_TYPE_DIRECTIONAL].n; i++)
        _LightDirectional(sum, v, list[LIGHT_TYPE_DIRECTIONAL].ap[i]);
    for (int i = 0; i < list[LIGHT_TYPE_SPOT].n; i++)
        _LightSpot(sum, v, list[LIGHT_TYPE_SPOT].ap[i]);
    for (int i = 0; i < list[LIGHT_TYPE_FLASH].n; i++)
        _LightFlash(sum, v, list[LIGHT_TYPE_FLASH].ap[i]);
}

// The specular exponent of a shininess.
static int _SpecularPower(float shininess)
{
    return shininess < 0.3f ? 27 : shininess < 0.6f ? 60 : shininess < 0.8f ? 80 : 100;
}

static float _Byte(float v)
{
    return v <= 0.0f ? 0.0f : v > 1.0f ? 255.0f : v * 255.0f;
}

// The sum of both ambient terms' scaled colours (the second one added later where motifs come between).
static void _AddAmbient(Mesh3dLight_t* sum, const Mesh3dAmbient_t* a)
{
    sum->b += a->Scaled.b;
    sum->g += a->Scaled.g;
    sum->r += a->Scaled.r;
}

// The vertex's own intensity word: a packed colour multiplies or adds, a float scales.
static void _ApplyVertexIntensity(Mesh3dLight_t* sum, const Mesh3dVtxDef_t* vertex)
{
    if (vertex->fVtxIntensity == 1.0f)
        return;
    uint32_t word = vertex->nVtxPackedColor;
    if (!(word & MESH3D_VTX_PACKED))
    {
        sum->b *= vertex->fVtxIntensity;
        sum->g *= vertex->fVtxIntensity;
        sum->r *= vertex->fVtxIntensity;
        return;
    }
    float r = (float)((word >> 16) & 0xFF) / 255.0f, g = (float)((word >> 8) & 0xFF) / 255.0f,
          b = (float)(word & 0xFF) / 255.0f;
    if (word & MESH3D_VTX_MULTIPLY)
    {
        sum->b *= b;
        sum->g *= g;
        sum->r *= r;
    }
    else
    {
        sum->b += b;
        sum->g += g;
        sum->r += r;
    }
}

void mesh3d_ComputeVtxLighting(const Mesh3dGrpDef_t* group, GrVertex* out, const Mesh3dVtxDef_t* vertex,
                               const Mesh3dVlDef_t* vertexLight, const Mesh3dVnDef_t* normal)
{
    Mesh3dLight_t sum = {0.0f, 0.0f, 0.0f, Mesh3d_fWhiteSat};
    _AddAmbient(&sum, &mesh3d_Ambient);
    for (int k = 0; group && vertexLight && k < 4; k++)
    {
        if (group->anMotif[k] == 0)
            continue;
        RGBf_t c;
        light_GetMotifColor(&c, group->anMotif[k], vertexLight->afMotifIntensity[k],
                            &group->aMotifConstColor[k]);
        sum.b += c.b;
        sum.g += c.g;
        sum.r += c.r;
    }
    _ApplyVertexIntensity(&sum, vertex);
    _AddAmbient(&sum, &mesh3d_Ambient2);

    const Mesh3dMtlDef_t* mtl = Mesh3d_pCurrentMaterial;
    if (Mesh3d_bLightsApply && !(mtl && (mtl->nFlags & MESH3D_MTL_NO_DYNAMIC_LIGHTS)))
    {
        Mesh3dVertexCase_t v;
        memset(&v, 0, sizeof v);
        v.P = vertex->Point;
        if (normal)
            v.N = normal->UnitNorm;
        v.bFlat = mtl && (mtl->nFlags & MESH3D_MTL_NO_INCIDENCE);
        v.fStrength = mtl ? mtl->fShinyStrength : 0.0f;
        v.bSpecular = mtl && mtl->fShininess * mtl->fShinyStrength != 0.0f;
        v.nPower = mtl ? _SpecularPower(mtl->fShininess) : 0;
        _AddLights(&sum, &v);
    }
    out->r = _Byte(sum.r);
    out->g = _Byte(sum.g);
    out->b = _Byte(sum.b);
    out->a = _Byte(sum.w);
}

// ---- Light sensors ----

static float _Unit01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

static void _SensorResult(const Mesh3dLight_t* sum, float out[4])
{
    out[0] = _Unit01(sum->b);
    out[1] = _Unit01(sum->g);
    out[2] = _Unit01(sum->r);
    out[3] = _Unit01(sum->w);
}

// A sensor's bound: radius 1 at the sensed point.
static void _PlaceSensorBound(Mesh3dBound_t* b, const Vec3_t* point)
{
    b->BoundCenter = *point;
    b->fBoundRadius = 1.0f;
    b->nNumBoundPoints = 0;
}

// The gathered lights at the point with the ambients; facing the unit normal, or without incidence when NULL.
static void _Sense(const Vec3_t* point, const Vec3_t* unitNormal, float out[4])
{
    Mesh3dLight_t sum = {0.0f, 0.0f, 0.0f, 0.0f};
    _AddAmbient(&sum, &mesh3d_Ambient);
    _AddAmbient(&sum, &mesh3d_Ambient2);
    Mesh3dVertexCase_t v;
    memset(&v, 0, sizeof v);
    v.P = *point;
    v.bSensor = 1;
    if (unitNormal)
        v.N = *unitNormal;
    else
        v.bNoIncidence = 1;
    _AddLights(&sum, &v);
    _SensorResult(&sum, out);
}

void mesh3d_LightSensorUnitized(const Vec3_t* point, const Vec3_t* unitNormal, float out[4], int modelIsWorld)
{
    Mesh3d_sensorMesh.nFlags = modelIsWorld ? MESH3D_FLAG_WORLDSPACE : 0;
    Mesh3d_sensorMesh.nGrpCount = 1;
    Mesh3d_sensorMesh.pGrp = &Mesh3d_sensorGroup;
    _PlaceSensorBound(&Mesh3d_sensorMesh.Bound, point);
    _PlaceSensorBound(&Mesh3d_sensorGroup.Bound, point);
    mesh3d_BuildGroupLightList(&Mesh3d_sensorMesh, &Mesh3d_sensorGroup);
    _Sense(point, unitNormal, out);
}

void mesh3d_LightSensor(const Vec3_t* point, const Vec3_t* direction, float out[4], int modelIsWorld)
{
    Vec3_t n;
    vec3_CalcUnit(&n, direction);
    mesh3d_LightSensorUnitized(point, &n, out, modelIsWorld);
}

void mesh3d_LightSensorPoint(const Vec3_t* point, float out[4])
{
    mesh3d_BuildGroupLightList(NULL, NULL);
    _Sense(point, NULL, out);
}
