// Draws particles as cards, meshes and trails within the frame's fill budget.
//
// Particle drawing: the frame's temporary mesh vertices, triangles clipped now or queued with the
// translucent ones, the card routines (camera-facing, full-rotate, bottom-centred), mesh particles, the
// frame's fill budget and the trails.
#include "vornt/engine3d/particle.h"

#include "vornt/base/vecmath.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"
#include "platform/glide/glide.h"

#include <cmath>
#include <cstddef>

// Turns particles into textured triangles or meshes. A card function culls the particle's bounding
// sphere, works out camera-space corners, takes vertices from a fixed pool and sets the card
// material; _DrawCardTris then sends the triangles to particle_DrawTri and settles the fill
// budget. Material, preset and translucency flags are globals that hold the card's values between
// _BeginCard and _EndCard. Vertices stay taken until particle_FreeVertices puts them back. Trails
// borrow the same card path through a temporary particle.
#define PARTICLE_CARD_GREY 191.25f // 0.75 x 255
#define PARTICLE_CARD_MAX_DX 512.0f
#define PARTICLE_CARD_MAX_DY 400.0f

float Particle_fFramePixels;
int Particle_nCardPreset = -1;
extern LinkRoot_t Particle_TrailPool, Particle_ActiveTrails;

// The frame's temporary vertices: a link, then the mesh vertex handed out.
typedef struct ParticleTempVtx_s
{
    // The pool links through this field while callers get the address of Vtx, so filling in a
    // vertex does not disturb the list.
    Link_t Link;
    Mesh3dVtxCache_t Vtx;
} ParticleTempVtx_t;

static ParticleTempVtx_t _aTempVtx[PARTICLE_TEMP_VERTICES];
// Vertices handed out since the last particle_FreeVertices. It cannot overflow, because the pool
// holds exactly as many vertices as this array has slots.
static ParticleTempVtx_t* _apTempUsed[PARTICLE_TEMP_VERTICES];
static uint16_t _nTempUsed;
static LinkRoot_t _TempVtxPool;
static int _bTempPoolBuilt;
static MaterialState_t _CardPreset;
static Mesh3dMtlDef_t _CardMaterial;

// The hook of this system frees nothing and answers the whole excess.
static int _MakeRoomNone(int pixels)
{
    return pixels;
}
// A negative answer makes _DrawCardTris return PARTICLE_REMOVE; a NULL hook counts as zero pixels
// freed.
int (*Particle_pfnMakeRoom)(int pixels) = _MakeRoomNone;

Mesh3dVtxCache_t* particle_GetMesh3dVtx(void)
{
    if (!_bTempPoolBuilt)
        particle_FreeVertices();
    ParticleTempVtx_t* v = (ParticleTempVtx_t*)linklist_RemoveHead(&_TempVtxPool);
    if (!v)
        return NULL;
    _apTempUsed[_nTempUsed++] = v;
    return &v->Vtx;
}

// Does two jobs: the first call builds the pool and returns, later calls put the used vertices
// back.
void particle_FreeVertices(void)
{
    if (!_bTempPoolBuilt)
    {
        linklist_InitRoot(&_TempVtxPool, (int)offsetof(ParticleTempVtx_t, Link));
        linklist_InitPool(&_TempVtxPool, _aTempVtx, sizeof(ParticleTempVtx_t), PARTICLE_TEMP_VERTICES);
        _bTempPoolBuilt = 1;
        _nTempUsed = 0;
        return;
    }
    for (unsigned i = 0; i < _nTempUsed; i++)
        linklist_AddTail(&_TempVtxPool, _apTempUsed[i]);
    _nTempUsed = 0;
}

void particle_RegisterCardPreset(void)
{
    // Makes repeated calls cheap, yet registers again when the slot no longer holds this state.
    if (Particle_nCardPreset >= 0 && mesh3d_GetPreset(Particle_nCardPreset) == &_CardPreset)
        return;
    material_SetStateToDefaults(&_CardPreset);
    _CardPreset.nBlendSrc = GR_BLEND_SRC_ALPHA, _CardPreset.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    // Alpha and colour: texture times iterated.
    _CardPreset.nAlphaFunction = _CardPreset.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _CardPreset.nAlphaFactor = _CardPreset.nColorFactor = GR_COMBINE_FACTOR_LOCAL;
    _CardPreset.nAlphaLocal = _CardPreset.nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    _CardPreset.nAlphaOther = _CardPreset.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    _CardPreset.nAlphaTestReference = 1;
    int index = mesh3d_RegisterPreset(&_CardPreset);
    Particle_nCardPreset = index == MESH3D_NO_PRESET ? -1 : index;
}

uint8_t particle_TestTriVsFrustum(const Vec3_t v[3])
{
    // Starts with all four planes marked for clipping and clears bit i when no corner lies on the
    // negative side of plane i. One corner outside plane 2 alone leaves 0x4; a triangle wholly
    // inside leaves 0.
    uint8_t mask = 0xF;
    for (int i = 0; i < 4; i++)
    {
        const Vec3_t* n = &Viewport_rect_norm[i];
        int negative = 0;
        for (int k = 0; k < 3; k++)
            if (n->p[0] * v[k].p[0] + n->p[1] * v[k].p[1] + n->p[2] * v[k].p[2] < 0.0f)
                negative++;
        if (negative == 3)
            return 0xFF;
        if (negative == 0)
            mask &= (uint8_t) ~(1u << i);
    }
    return mask;
}

int particle_DrawTri(Mesh3dVtxCache_t* v[3], int mask)
{
    if (mask == -1)
    {
        const Vec3_t p[3] = {v[0]->CamPos, v[1]->CamPos, v[2]->CamPos};
        mask = particle_TestTriVsFrustum(p);
    }
    if (mask == 0xFF)
        return 0;
    if (mask)
    {
        mesh3d_ClipTriToFrustumAndDraw(v, mask);
        return 1;
    }
    // Preset and flags go along as arguments, since _EndCard resets both globals right after the
    // card's triangles are submitted.
    return mesh3d_QueueXLucentTri(&v[0]->Vtx, &v[1]->Vtx, &v[2]->Vtx, mesh3d_AssignMaterialStatePreset,
                                  Mesh3d_nXLucentFlags, Mesh3d_nXLucentDepthBias);
}

// ---- Cards ----

// A card corner at camera-space (x, y, z) with texture coordinates (texel units) and colour, projected.
static void _Corner(Mesh3dVtxCache_t* v, float x, float y, float z, float s, float t, const float rgb[3],
                    float a)
{
    vec3_Set(&v->CamPos, x, y, z);
    v->s = s, v->t = t;
    v->Vtx.r = v->r = rgb[0], v->Vtx.g = v->g = rgb[1], v->Vtx.b = v->b = rgb[2];
    v->Vtx.a = v->a = a;
    // Projection has to come first: the loop below needs oow, since Glide takes texture
    // coordinates multiplied by 1/w. With s = 255 and oow = 0.01, sow is 2.55.
    mesh3d_ProjectVertex(v);
    for (int u = 0; u < 2; u++)
        v->Vtx.tmuvtx[u].sow = s * v->Vtx.oow, v->Vtx.tmuvtx[u].tow = t * v->Vtx.oow;
}

// Takes n temporary vertices; 0 when they ran out (those taken stay taken until the frame ends).
static int _TakeVertices(Mesh3dVtxCache_t** v, int n)
{
    for (int i = 0; i < n; i++)
        if (!(v[i] = particle_GetMesh3dVtx()))
            return 0;
    return 1;
}

// Sets the card material, preset and translucency flags of the particle.
static void _BeginCard(const Particle_t* p)
{
    // Cards are drawn with the translucent triangles, clipped ones too.
    _CardMaterial.nFlags = (uint16_t)((p->nFlags & PARTICLE_FLAG_CARD_XLUCENT) ? 0x603 : 0x203);
    _CardMaterial.pTexDef = p->pType->ppCardTextures[p->nFrame];
    mesh3d_SetCurrentMaterial(&_CardMaterial);
    mesh3d_AssignMaterialStatePreset = (int16_t)Particle_nCardPreset;
    Mesh3d_nXLucentFlags =
        ((p->nFlags & PARTICLE_FLAG_XLUCENT_4) ? 4u : 0u) | ((p->nFlags & PARTICLE_FLAG_XLUCENT_2) ? 2u : 0u);
}

static void _EndCard(void)
{
    mesh3d_AssignMaterialStatePreset = -1;
    Mesh3d_nXLucentFlags = 0;
    mesh3d_SetCurrentMaterial(NULL);
}

// Screen pixels of a triangle: half its screen extent, each side limited for quads.
static float _TriPixels(Mesh3dVtxCache_t* const* v, int limit)
{
    float x0 = v[0]->Vtx.x, x1 = x0, y0 = v[0]->Vtx.y, y1 = y0;
    for (int i = 1; i < 3; i++)
    {
        x0 = fminf(x0, v[i]->Vtx.x), x1 = fmaxf(x1, v[i]->Vtx.x);
        y0 = fminf(y0, v[i]->Vtx.y), y1 = fmaxf(y1, v[i]->Vtx.y);
    }
    float dx = x1 - x0, dy = y1 - y0;
    // Without the limits a card close to the camera would swamp the budget with off-screen area.
    // An extent of 800 by 600 counts as 512 x 400 / 2 = 102400.
    if (limit)
        dx = fminf(dx, PARTICLE_CARD_MAX_DX), dy = fminf(dy, PARTICLE_CARD_MAX_DY);
    return dx * dy * 0.5f;
}

// Draws the card's triangles (a quad as two, else one), counts its pixels and applies the fill budget.
static int _DrawCardTris(Particle_t* p, Mesh3dVtxCache_t** v, int quad, int mask)
{
    Mesh3dVtxCache_t* first[3] = {v[0], v[1], v[2]};
    if (particle_DrawTri(first, mask))
        p->fPixels += _TriPixels(first, quad);
    if (quad)
    {
        // Corners 1 and 2 form the shared diagonal, and the order 1, 3, 2 keeps the winding of 0,
        // 1, 2.
        Mesh3dVtxCache_t* second[3] = {v[1], v[3], v[2]};
        if (particle_DrawTri(second, mask))
            p->fPixels += _TriPixels(second, 1);
    }
    _EndCard();
    Particle_fFramePixels += p->fPixels;
    if (Particle_fFramePixels > PARTICLE_FILL_BUDGET)
    {
        int freed = Particle_pfnMakeRoom
                        ? Particle_pfnMakeRoom(xmath_Trunc(Particle_fFramePixels - PARTICLE_FILL_BUDGET))
                        : 0;
        if (freed < 0)
            return PARTICLE_REMOVE;
        Particle_fFramePixels -= (float)freed;
    }
    return PARTICLE_DRAWN;
}

// The world position in camera space through the stack top; 0 when it lies behind the camera.
static int _CentreToCamera(const Particle_t* p, Vec3_t* c)
{
    const float(*m)[3] = Xfm_pStackTop->fwd;
    const float* w = p->WorldXfm.fwd[3];
    for (int a = 0; a < 3; a++)
        c->p[a] = w[0] * m[0][a] + w[1] * m[1][a] + w[2] * m[2][a] + m[3][a];
    return c->p[2] >= 0.0f;
}

// Bounds a square card of half side fSize by its corner distance, fSize times the square root of
// 2: size 2 gives radius 2.828. The result doubles as the clip mask for particle_DrawTri.
static int _CullMask(const Particle_t* p)
{
    Vec3_t w = {{p->WorldXfm.fwd[3][0], p->WorldXfm.fwd[3][1], p->WorldXfm.fwd[3][2]}};
    return viewport_TestSphereVsFrustum(&w, p->fSize * 1.414213f);
}

// Own colours are kept as 0..1 and scaled to the 0..255 that the vertices use, so 0.5 becomes
// 127.5; other particles get the fixed grey.
static void _CardColour(const Particle_t* p, float rgb[3])
{
    for (int i = 0; i < 3; i++)
        rgb[i] = (p->nFlags & PARTICLE_FLAG_OWN_COLOR) ? p->afColor[i] * 255.0f : PARTICLE_CARD_GREY;
}

// The camera-facing card: a square (rolled when nRoll is set) or a triangle, lit at its apex on request.
static int _CameraCard(Particle_t* p, int plain)
{
    // Cleared before the early returns, so a card that is not drawn reports no pixels.
    p->fPixels = 0.0f;
    if (!Xfm_pStackTop)
        return PARTICLE_NOT_DRAWN;
    int mask = _CullMask(p);
    Vec3_t c;
    if (mask == VIEWPORT_OUTSIDE || !_CentreToCamera(p, &c))
        return PARTICLE_NOT_DRAWN;
    const float s = p->fSize;
    // plain switches off triangle, roll and lighting, leaving an upright square in its own colour
    // or grey.
    const int triangle = !plain && (p->nFlags & PARTICLE_FLAG_TRIANGLE);
    const int roll = plain ? 0 : p->nRoll;
    float x[4], y[4];
    if (roll == 0)
    {
        x[0] = c.p[0] - s, y[0] = c.p[1] - s, x[1] = c.p[0] + s, y[1] = c.p[1] - s;
        x[2] = c.p[0] - s, y[2] = c.p[1] + s, x[3] = c.p[0] + s, y[3] = c.p[1] + s;
    }
    else
    {
        // Angles run to 0x10000 for a full turn, so these are -135, -45, 135 and 45 degrees, the
        // same corner order as the unrolled square.
        static const int offset[4] = {-0x6000, -0x2000, 0x6000, 0x2000};
        for (int i = 0; i < 4; i++)
        {
            float sn, cs;
            xmath_sincos((roll + offset[i]) & 0xFFFF, &sn, &cs);
            x[i] = c.p[0] + s * cs, y[i] = c.p[1] + s * sn;
        }
    }
    float rgb[3];
    if (!plain && (p->nFlags & PARTICLE_FLAG_LIT))
        rgb[0] = rgb[1] = rgb[2] = PARTICLE_CARD_GREY;
    else
        _CardColour(p, rgb);
    Mesh3dVtxCache_t* v[4];
    // Taken before _BeginCard, so running out returns without leaving the card material set.
    if (!_TakeVertices(v, triangle ? 3 : 4))
        return PARTICLE_NOT_DRAWN;
    _BeginCard(p);
    if (triangle)
    {
        float sn, cs;
        xmath_sincos((roll + 0x4000) & 0xFFFF, &sn, &cs);
        // At roll 0 the apex sits on +y: size 10 puts it 11.547 above the centre, over a base 10
        // below it.
        float ax = c.p[0] + s * 1.1547005f * cs, ay = c.p[1] + s * 1.1547005f * sn;
        float apex[3] = {rgb[0], rgb[1], rgb[2]};
        if (p->nFlags & PARTICLE_FLAG_LIT)
        {
            // The apex's world position and a normal facing the viewer, through the camera's inverse.
            const float(*inv)[3] = Xfm_aStack[0].inv;
            Vec3_t cam = {{ax, ay, c.p[2]}}, world, normal;
            for (int a = 0; a < 3; a++)
            {
                world.p[a] = cam.p[0] * inv[0][a] + cam.p[1] * inv[1][a] + cam.p[2] * inv[2][a] + inv[3][a];
                normal.p[a] = -inv[2][a];
            }
            vec3_SafeUnit(&normal, 0.0f, 1.0f, 0.0f);
            float light[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            mesh3d_LightSensorUnitized(&world, &normal, light, 1);
            for (int i = 0; i < 3; i++)
                apex[i] = fminf(fmaxf(light[i], 0.0f), 1.0f) * 255.0f;
        }
        _Corner(v[0], x[0], y[0], c.p[2], 0.0f, 0.0f, rgb, p->fAlpha);
        _Corner(v[1], x[1], y[1], c.p[2], 255.0f, 0.0f, rgb, p->fAlpha);
        _Corner(v[2], ax, ay, c.p[2], 128.0f, 255.0f, apex, p->fAlpha);
        return _DrawCardTris(p, v, 0, mask);
    }
    static const float st[4][2] = {{0.0f, 0.0f}, {255.0f, 0.0f}, {0.0f, 255.0f}, {255.0f, 255.0f}};
    for (int i = 0; i < 4; i++)
        _Corner(v[i], x[i], y[i], c.p[2], st[i][0], st[i][1], rgb, p->fAlpha);
    return _DrawCardTris(p, v, 1, mask);
}

int particle_GenericDrawCard(Particle_t* p)
{
    return _CameraCard(p, 0);
}

int particle_DustDrawStreamlined(Particle_t* p)
{
    return _CameraCard(p, 1);
}

// A card in the particle's own plane: corners (x, y, 0) through its world transform (turned toward the
// viewer about y with flag 0x800).
static int _PlaneCard(Particle_t* p, const float corner[4][2], float grey)
{
    p->fPixels = 0.0f;
    if (!Xfm_pStackTop)
        return PARTICLE_NOT_DRAWN;
    int mask = _CullMask(p);
    if (mask == VIEWPORT_OUTSIDE)
        return PARTICLE_NOT_DRAWN;
    int pushed = 1;
    xfm_Push(&p->WorldXfm);
    if (p->nFlags & PARTICLE_FLAG_POSTER_Y)
    {
        Xfm_t poster;
        xfm_PosterAboutY(&poster);
        xfm_Push(&poster);
        pushed++;
    }
    Vec3_t cam[4];
    int behind = 0;
    const float(*m)[3] = Xfm_pStackTop->fwd;
    for (int i = 0; i < 4; i++)
    {
        for (int a = 0; a < 3; a++)
            cam[i].p[a] = corner[i][0] * m[0][a] + corner[i][1] * m[1][a] + m[3][a];
        // One corner at or behind the camera drops the whole card, since such a point cannot be
        // projected.
        behind |= cam[i].p[2] <= 0.0f;
    }
    // Popped before the next return, which leaves the stack balanced on either outcome.
    xfm_PopN(pushed);
    Mesh3dVtxCache_t* v[4];
    if (behind || !_TakeVertices(v, 4))
        return PARTICLE_NOT_DRAWN;
    const float rgb[3] = {grey, grey, grey};
    static const float st[4][2] = {{0.0f, 0.0f}, {255.0f, 0.0f}, {0.0f, 255.0f}, {255.0f, 255.0f}};
    _BeginCard(p);
    for (int i = 0; i < 4; i++)
        _Corner(v[i], cam[i].p[0], cam[i].p[1], cam[i].p[2], st[i][0], st[i][1], rgb, p->fAlpha);
    return _DrawCardTris(p, v, 1, mask);
}

int particle_GenericDrawCardFullRot(Particle_t* p)
{
    const float s = p->fSize;
    const float corner[4][2] = {{-s, -s}, {s, -s}, {-s, s}, {s, s}};
    return _PlaneCard(p, corner, PARTICLE_CARD_GREY);
}

int particle_GenericDrawCardFullRotBottomCenterNonUniform(Particle_t* p)
{
    // The position is the middle of the y = 0 edge: fSize is half the width, fSize2 the full
    // height. Sizes 2 and 5 cover x from -2 to 2 and y from 0 to 5, with texture t = 0 at the y =
    // 5 edge.
    const float s = p->fSize, h = p->fSize2;
    const float corner[4][2] = {{-s, h}, {s, h}, {-s, 0.0f}, {s, 0.0f}};
    return _PlaneCard(p, corner, (p->nFlags & PARTICLE_FLAG_WHITE_BOTTOM) ? 255.0f : PARTICLE_CARD_GREY);
}

int particle_GenericDrawMesh(Particle_t* p)
{
    Mesh3d_t* mesh = p->pType->ppMeshes[p->nFrame];
    if (!Xfm_pStackTop || !mesh)
        return PARTICLE_NOT_DRAWN;
    int pushed = 1;
    xfm_Push(&p->WorldXfm);
    const int factor = (p->nFlags & PARTICLE_FLAG_SIZE_FACTOR) != 0;
    // An additive rate of 0, or a factor of 1, skips the scale, and the mesh keeps its own size
    // whatever fSize2 holds.
    if ((!factor && p->fSize2Rate != 0.0f) || (factor && p->fSize2Rate != 1.0f))
    {
        Xfm_t scale;
        xfm_BuildScale1(&scale, p->fSize2);
        xfm_Push(&scale);
        pushed++;
    }
    mesh3d_DrawWithLod(mesh, MESH3D_ALL_PLANES, 1, 0);
    xfm_PopN(pushed);
    return PARTICLE_DRAWN;
}

// ---- Trails ----

void particle_RemoveTrail(ParticleTrail_t* t)
{
    if (!t)
        return;
    linklist_Remove(&Particle_ActiveTrails, t);
    // A trail without this bit is just unlinked and does not enter the pool.
    if (t->nInternal & 0x1)
        linklist_AddTail(&Particle_TrailPool, t);
}

void particle_DrawTrail(ParticleTrail_t* t)
{
    // Screens out the types and frames that _BeginCard could not index.
    if (!t->pType || !t->pType->ppCardTextures || t->nFrame < 0 || t->nFrame >= t->pType->nFrames ||
        !t->pType->ppCardTextures[t->nFrame])
        return;
    // Zeroed flags give the trail a grey, upright square. The card's result is dropped, so
    // PARTICLE_REMOVE does not end a trail, though its pixels still count toward the budget.
    Particle_t p = {};
    p.pType = t->pType;
    p.nFrame = t->nFrame;
    p.fSize = t->fSize;
    p.fAlpha = t->fAlpha;
    xfm_BuildXlatFromVec(&p.WorldXfm, &t->Pos);
    _CameraCard(&p, 1);
}

// Returns how many trails were handed to particle_DrawTrail, including those it then skipped or
// culled.
int particle_WorkTrails(void)
{
    int drawn = 0;
    for (void *e = linklist_GetHead(&Particle_ActiveTrails), *next; e; e = next)
    {
        // Fetched before the work because particle_RemoveTrail unlinks t.
        next = linklist_GetNext(&Particle_ActiveTrails, e);
        ParticleTrail_t* t = (ParticleTrail_t*)e;
        // A life of 3 gives three drawn calls and removal on the fourth, unless fading or
        // shrinking ends it sooner.
        if (--t->nLife < 0)
        {
            particle_RemoveTrail(t);
            continue;
        }
        // The frame changes once in nFramePeriod + 1 calls: a period of 2 counts 1, 0, -1 and then
        // reloads.
        if (--t->nFrameTimer < 0)
        {
            const int n = t->pType ? t->pType->nFrames : 0;
            t->nFrameTimer = t->nFramePeriod;
            if (t->nFlags & 0x2)
            {
                int f = n > 0 ? xmath_Trunc(xmath_RandomFloat() * (float)n - 1.0f) : 0;
                t->nFrame = (int16_t)(f < 0 ? 0 : f);
            }
            else
                t->nFrame = (int16_t)(n > 0 ? (t->nFrame + 1) % n : 0);
        }
        t->fAlpha += t->fAlphaRate;
        t->fSize += t->fSizeRate;
        // Tested after the step, so a trail is never drawn with zero or negative alpha or size.
        if (t->fAlpha <= 0.0f || t->fSize <= 0.0f)
        {
            particle_RemoveTrail(t);
            continue;
        }
        particle_DrawTrail(t);
        drawn++;
    }
    return drawn;
}
