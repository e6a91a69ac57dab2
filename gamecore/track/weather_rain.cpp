// What the weather draws: rain, debris and clouds.
//
// What the weather draws: rain streaks held in camera space with their no-spawn zones, flying debris at the
// edges of the view, and the ortho cloud objects of the track; the weather material preset they share.
#include "gamecore/track/weather_internal.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/viewport.h"

#include <cmath>
#include <cstring>

// Simulates and draws rain drops, debris pieces and cloud cards through one shared blended
// material. Drops and debris live in fixed pools: spawning moves an entry from the free list to
// the live list, and ageing moves it back, so nothing is allocated per frame. Rain positions stay
// in camera space, while debris and clouds are in world space and are transformed when drawn.
// weather_ResetRainAndDebris must run before the work and draw calls, because it builds the lists
// they walk. Within a frame the work calls move things and weather_Draw shows them; drawing also
// stores the debris depth that the work call uses to retire pieces.
#define WEATHER_RAIN_TEXTURE "TGRAINDRP21"
#define WEATHER_CLOUD_TEXTURE "TGFSMO__A2."
#define WEATHER_RAIN_ALPHA 70.0f
#define WEATHER_RAIN_SIZE 2.5f
#define WEATHER_RAIN_RANGE 400.0f
#define WEATHER_MTL_RAIN 0x603
#define WEATHER_MTL_CLOUD 0x203

// A drop of rain, held in camera space.
typedef struct
{
    // Relative to the camera, so a live drop travels with the view and needs no transform when
    // drawn.
    Vec3_t Pos;
    Vec3_t Vel; // ft per frame
    // Wind direction at spawn. The streak's tilt is computed from this copy, so a later wind
    // change does not swing drops already falling.
    float fWindX, fWindZ;
    // Moves left. A drop is released when the countdown goes below 0, so a life of 15 gives 15
    // moves.
    int nLife;
    // Multiplies both the drawn streak length and the culling radius; it starts at 2 and grows by
    // 0.25 per move.
    float fLengthScale;
    Link_t Link;
} RainDrop_t;

// A circle on the world's ground plane that keeps out new rain drops and hides debris. The radius
// is held squared so the test needs no square root.
typedef struct
{
    float x, z, fRadius2;
} NoSpawnZone_t;

// A flying piece of debris.
typedef struct
{
    Orient_t Orient;
    // Index into Weather_apDebrisMesh, checked against the mesh count again when drawn.
    uint16_t nMesh;
    Vec3_t Vel;  // world, ft per frame
    Vec3_t Spin; // radians per second
    // Spawn distance at first, then the camera depth that _DrawDebris stores. weather_WorkDebris
    // reads it to decide whether an expired piece may go.
    float fDepth;
    int16_t nFrames;
    // Angle of the circling offset, 65536 to a turn. As 0 means no flutter, the work step must
    // keep a fluttering piece off that value.
    uint16_t nFlutter; // 0: none
    float fFlutterRadius;
    Link_t Link;
} Debris_t;

static RainDrop_t Weather_aDropPool[WEATHER_NUM_RAINDROPS];
static LinkRoot_t Weather_DropFree, Weather_Drops;
static NoSpawnZone_t Weather_aNoSpawn[WEATHER_NUM_NOSPAWN];
static int Weather_nNoSpawn;
static Debris_t Weather_aDebrisPool[WEATHER_NUM_DEBRIS];
static LinkRoot_t Weather_DebrisFree, Weather_Debris;
static Mesh3d_t* Weather_apDebrisMesh[WEATHER_MAX_DEBRIS_MESHES];
static int Weather_nDebrisMeshes;
static TexDef_t* Weather_pRainTexture;
static TexDef_t* Weather_apCloudTexture[WEATHER_NUM_CLOUD_TEXTURES];
// -1 stands for no preset, both before registration and after a failed one.
static int Weather_nPreset = -1;
static Mesh3dMtlDef_t Weather_Material;

// ---- The material preset ----

void weather_RegisterRainMaterial(void)
{
    // Blends by alpha, where alpha is the texture's times the vertex's and colour is the texture's
    // alone. The texture is left null here because _UseMaterial supplies one per draw.
    static MaterialState_t state; // the table keeps a pointer to it
    material_SetStateToDefaults(&state);
    state.nBlendSrc = GR_BLEND_SRC_ALPHA;
    state.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    state.nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    state.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    state.nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    state.nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    state.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    state.nColorFactor = GR_COMBINE_FACTOR_ONE;
    state.nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    state.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    state.pTexture = NULL;
    const int preset = mesh3d_RegisterPreset(&state);
    Weather_nPreset = preset == MESH3D_NO_PRESET ? -1 : preset;
}

// Makes the preset with the texture and material flags current for the particle calls; 0 without a texture.
static int _UseMaterial(TexDef_t* texture, uint16_t flags)
{
    // Callers skip their drawing on 0, so a texture that failed to load costs only its own effect.
    // After a 1 the preset stays assigned until _EndMaterial.
    if (!texture)
        return 0;
    // One static material is refilled for each use, so its contents hold only until the next call.
    memset(&Weather_Material, 0, sizeof Weather_Material);
    Weather_Material.nFlags = flags;
    Weather_Material.pTexDef = texture;
    mesh3d_SetCurrentMaterial(&Weather_Material);
    mesh3d_AssignMaterialStatePreset = (int16_t)Weather_nPreset;
    return 1;
}

static void _EndMaterial(void)
{
    mesh3d_AssignMaterialStatePreset = -1;
}

// ---- Reset and textures ----

static void _Pool(LinkRoot_t* free, LinkRoot_t* live, void* pool, unsigned size, int count, int link)
{
    // Clearing comes before linklist_InitPool because the links lie inside the entries and would
    // be wiped afterwards. Both roots take the same link offset, since entries move between the
    // two lists.
    memset(pool, 0, size * (unsigned)count);
    linklist_InitRoot(free, link);
    linklist_InitRoot(live, link);
    linklist_InitPool(free, pool, size, count);
}

void weather_ResetRainAndDebris(void)
{
    _Pool(&Weather_DebrisFree, &Weather_Debris, Weather_aDebrisPool, sizeof(Debris_t), WEATHER_NUM_DEBRIS,
          (int)__builtin_offsetof(Debris_t, Link));
    _Pool(&Weather_DropFree, &Weather_Drops, Weather_aDropPool, sizeof(RainDrop_t), WEATHER_NUM_RAINDROPS,
          (int)__builtin_offsetof(RainDrop_t, Link));
    // Debris meshes must be registered again with weather_AddDebris after a reset. The live debris
    // is emptied in the same call, so no piece is left with an index into the old table.
    Weather_nDebrisMeshes = 0;
    Weather_nNoSpawn = 0;
    Weather_pRainTexture = (TexDef_t*)obsys_Load(WEATHER_RAIN_TEXTURE);
    if (!Weather_pRainTexture)
    {
        dbgprint_Printf("Weather: Couldn't load rain texture");
        weather_Error(WEATHER_ERR_RAIN_TEXTURE);
    }
}

void weather_LoadCloudTextures(void)
{
    static const char kLast[WEATHER_NUM_CLOUD_TEXTURES + 1] = "123456789ABCDEFG";
    char name[12];
    // The twelve bytes are eleven characters and the terminator. Only the character at index 10 is
    // replaced, so the first name loaded ends in 1 and the last in G.
    memcpy(name, WEATHER_CLOUD_TEXTURE, sizeof name);
    for (int i = 0; i < WEATHER_NUM_CLOUD_TEXTURES; i++)
    {
        name[10] = kLast[i];
        Weather_apCloudTexture[i] = (TexDef_t*)obsys_Load(name);
    }
}

void weather_UpdateViewSlope(void)
{
    // The zero check avoids a division by zero before the viewport constants are set; a slope of 0
    // puts _ViewPoint's results at eye height.
    const float d = Viewport_f3DfxDepthConst1 * Viewport_f3DfxDepthConst3;
    Weather_fVerticalViewSlope = d != 0.0f ? 1.0f / d : 0.0f;
}

int weather_GetRainCount(void)
{
    return (int)Weather_Drops.nCount;
}

int weather_GetDebrisCount(void)
{
    return (int)Weather_Debris.nCount;
}

int weather_GetDebrisMeshCount(void)
{
    return Weather_nDebrisMeshes;
}

int weather_GetNoSpawnZoneCount(void)
{
    return Weather_nNoSpawn;
}

// ---- Rain ----

static void _BuildNoSpawnZones(void)
{
    // Looks at up to five sectors, starting with the player's, and makes a zone of each flagged
    // one that has both edges. Without the hook or a sector the list is simply empty.
    Weather_nNoSpawn = 0;
    PathSector_t* s = Weather_Hooks.pfnPlayerPathSector ? Weather_Hooks.pfnPlayerPathSector() : NULL;
    for (int i = 0; s && i < 5; i++)
    {
        if ((s->nFlags & WEATHER_NOSPAWN_FLAG) && s->pBackEdge && s->pFrontEdge &&
            Weather_nNoSpawn < WEATHER_NUM_NOSPAWN)
        {
            const PathEdge_t* e[2] = {s->pBackEdge, s->pFrontEdge};
            float cx[4], cz[4];
            for (int k = 0; k < 2; k++)
            {
                // Each edge gives two corners: its left point, and that point moved along the unit
                // direction by the edge's length.
                cx[2 * k] = e[k]->LeftPoint.p[0], cz[2 * k] = e[k]->LeftPoint.p[1];
                cx[2 * k + 1] = cx[2 * k] + e[k]->UnitDir.p[0] * e[k]->fLength;
                cz[2 * k + 1] = cz[2 * k] + e[k]->UnitDir.p[1] * e[k]->fLength;
            }
            NoSpawnZone_t* z = &Weather_aNoSpawn[Weather_nNoSpawn++];
            // The centre is the mean of the four corners and the radius reaches the farthest one,
            // so the circle covers the whole sector and some ground beside it. A 20 by 40
            // rectangle gives a squared radius of 10 * 10 + 20 * 20 = 500.
            z->x = 0.25f * (cx[0] + cx[1] + cx[2] + cx[3]);
            z->z = 0.25f * (cz[0] + cz[1] + cz[2] + cz[3]);
            z->fRadius2 = 0.0f;
            for (int k = 0; k < 4; k++)
                z->fRadius2 =
                    fmaxf(z->fRadius2, (cx[k] - z->x) * (cx[k] - z->x) + (cz[k] - z->z) * (cz[k] - z->z));
        }
        // Cleared first so that the walk ends if no next sector is filled in.
        PathSector_t* next = NULL;
        paths_GetNextPathSector(&next, s);
        s = next;
    }
}

static int _InNoSpawnZone(float x, float z)
{
    for (int i = 0; i < Weather_nNoSpawn; i++)
    {
        const NoSpawnZone_t* n = &Weather_aNoSpawn[i];
        if ((x - n->x) * (x - n->x) + (z - n->z) * (z - n->z) < n->fRadius2)
            return 1;
    }
    return 0;
}

int weather_RainSpawnCount(float level, uint32_t frame)
{
    // Written as a negated comparison so that a NaN level also gives 0.
    if (!(level > 0.0f))
        return 0;
    int factor;
    uint32_t filter;
    if (level < 0.1f)
        factor = 30, filter = 3;
    else if (level < 0.3f)
        factor = 40, filter = 3;
    else if (level < 0.5f)
        factor = 40, filter = 1;
    else if (level < 0.7f)
        factor = 50, filter = 1;
    else
        factor = 60, filter = 0;
    if (frame & filter)
        return 0;
    return xmath_Trunc(level * (float)factor) / 4;
}

int weather_RainDropLife(float z)
{
    // Farther drops live longer: 15 at z = 0, 30 at z = 5000, and 45 from z = 10000 on. The cap
    // also keeps the 45 - nLife term in _MoveDrops from going negative.
    const int life = xmath_Trunc(15.0f + 0.003f * z);
    return life > 45 ? 45 : life;
}

// A camera-space point on a ray at angle a and distance d, at height factor yf of the view's top edge there.
static Vec3_t _ViewPoint(int angle, float d, float yf)
{
    // Angle 0x4000 is a quarter turn, which points straight along camera z. Height is proportional
    // to z, so a yf of 1 lies on the top edge of the view at any depth.
    Vec3_t p;
    p.p[0] = xmath_cos(angle) * d;
    p.p[2] = xmath_sin(angle) * d;
    p.p[1] = yf * p.p[2] * Weather_fVerticalViewSlope * Viewport_half_vres_f;
    return p;
}

static void _SpawnDrops(int count, float minimum, float range)
{
    for (int i = 0; i < count; i++)
    {
        const int angle =
            Viewport_fov / 2 + 0x4000 - xmath_Trunc(xmath_RandomComboFloat() * 1.5f * (float)Viewport_fov);
        const float d = minimum + xmath_RandomComboFloat() * range;
        const Vec3_t p = _ViewPoint(angle, d, 1.0f);
        Vec3_t w;
        // The zones are in world space, so the point is transformed for the test only; the drop
        // itself keeps the camera-space p.
        gutil_TransformCameraPointToWorld(&w, &p);
        // A rejected point is not tried again, so fewer than count drops may appear. An empty pool
        // ends the whole batch instead, as later tries would fail too.
        if (_InNoSpawnZone(w.p[0], w.p[2]))
            continue;
        RainDrop_t* drop = (RainDrop_t*)linklist_RemoveHead(&Weather_DropFree);
        if (!drop)
            return;
        const float s = Weather_fGlobalWindSpeed, wx = Weather_UnitXZGlobalWind.p[0],
                    wz = Weather_UnitXZGlobalWind.p[1];
        drop->Pos = p;
        drop->fLengthScale = 2.0f;
        drop->Vel = Vec3_t{{s * wx, -6.0f, s * wz - 1.0f}};
        drop->fWindX = wx, drop->fWindZ = wz;
        drop->nLife = weather_RainDropLife(p.p[2]);
        linklist_AddTail(&Weather_Drops, drop);
    }
}

static void _MoveDrops(void)
{
    // Refreshes the slope _ViewPoint reads. Drops spawned earlier in the same weather_WorkRain
    // call were placed with the previous value.
    weather_UpdateViewSlope();
    RainDrop_t* next;
    for (RainDrop_t* d = (RainDrop_t*)linklist_GetHead(&Weather_Drops); d; d = next)
    {
        // Fetched before the drop can be unlinked, because moving it to the free list rewrites its
        // link.
        next = (RainDrop_t*)linklist_GetNext(&Weather_Drops, d);
        if (--d->nLife < 0)
        {
            linklist_Remove(&Weather_Drops, d);
            linklist_AddTail(&Weather_DropFree, d);
            continue;
        }
        // The downward pull grows as life runs out: 1.55 on the first move of a drop with life 15,
        // where nLife is already 14, and 2.25 on the last.
        d->Vel.p[1] -= (float)(45 - d->nLife) * 0.05f;
        d->fLengthScale += 0.25f;
        for (int k = 0; k < 3; k++)
            d->Pos.p[k] += d->Vel.p[k];
    }
}

void weather_WorkRain(void)
{
    if (!Weather_bRainEnabled)
        return;
    // The zones must be rebuilt before spawning, which tests against them. _DrawDebris reads the
    // same list later.
    _BuildNoSpawnZones();
    const int n = weather_RainSpawnCount(Weather_Levels.fRain, Gameloop_nFrameCounter);
    // Spawning needs a camera on the transform stack, but live drops go on moving without one. The
    // nearest spawn distance grows with speed up to 500: at speed 20 drops start between 200 and
    // 600 away.
    if (n > 0 && Xfm_pStackTop)
        _SpawnDrops(n, fminf(weather_CameraSpeed() * 10.0f, 500.0f), WEATHER_RAIN_RANGE);
    _MoveDrops();
}

// Returns -1 when the sphere lies wholly outside one of the four planes, otherwise the mask
// without the planes it is wholly inside. Bits above the fourth pass through: 0xFF for a sphere
// well within the view comes back as 0xF0. Test for a negative result before using it as a mask.
int weather_TestSphereAgainstFrustum(int mask, const Vec3_t* centre, float radius)
{
    for (int plane = 0; plane < 4 && mask; plane++)
    {
        if (!(mask & (1 << plane)))
            continue;
        const Vec3_t* n = &Viewport_rect_norm[plane];
        const float d = n->p[0] * centre->p[0] + n->p[1] * centre->p[1] + n->p[2] * centre->p[2];
        if (d < -radius)
            return -1;
        if (d > radius)
            mask &= ~(1 << plane);
    }
    return mask;
}

// A particle vertex at camera (x, y, z) with texture coordinates, colour and alpha; 0 when none is left.
static int _Vertex(Mesh3dVtxCache_t** out, float x, float y, float z, float s, float t, float grey,
                   float alpha)
{
    Mesh3dVtxCache_t* v = particle_GetMesh3dVtx();
    if (!v)
        return 0;
    v->CamPos = Vec3_t{{x, y, z}};
    v->s = s, v->t = t;
    v->r = v->g = v->b = grey;
    v->a = alpha;
    // Projection has to come before the texture coordinates, which are multiplied by the oow it
    // leaves in the vertex for perspective-correct mapping.
    mesh3d_ProjectVertex(v);
    v->Vtx.r = v->Vtx.g = v->Vtx.b = grey, v->Vtx.a = alpha;
    v->Vtx.tmuvtx[0].sow = v->Vtx.tmuvtx[1].sow = s * v->Vtx.oow;
    v->Vtx.tmuvtx[0].tow = v->Vtx.tmuvtx[1].tow = t * v->Vtx.oow;
    *out = v;
    return 1;
}

static void _DrawRainDrops(void)
{
    if (!_UseMaterial(Weather_pRainTexture, WEATHER_MTL_RAIN))
        return;
    const Xfm_t* cam = &Xfm_aStack[0];
    for (RainDrop_t* d = (RainDrop_t*)linklist_GetHead(&Weather_Drops); d;
         d = (RainDrop_t*)linklist_GetNext(&Weather_Drops, d))
    {
        const float x = d->Pos.p[0], y = d->Pos.p[1], z = d->Pos.p[2];
        // Drops nearer than 30 are skipped but stay alive and keep ageing.
        if (z < 30.0f)
            continue;
        const int mask = weather_TestSphereAgainstFrustum(0xFF, &d->Pos, WEATHER_RAIN_SIZE * d->fLengthScale);
        if (mask < 0)
            continue;
        // 4550 is about 25 degrees at 65536 to a turn, reached when the bracketed sum is 1.
        const int tilt = xmath_Trunc(4550.0f * (d->fWindX * cam->fwd[2][0] + d->fWindZ * cam->fwd[2][2]));
        const float st = xmath_sin(tilt), ct = xmath_cos(tilt);
        const float S = WEATHER_RAIN_SIZE * d->fLengthScale;
        // The half width shrinks close to the eye so near streaks do not look fat. The factor is
        // 0.51 at z = 30 and meets 1.0 at z = 100, so there is no jump.
        const float W = 0.3125f * WEATHER_RAIN_SIZE * (z > 100.0f ? 1.0f : 0.3f + 0.007f * z);
        Mesh3dVtxCache_t* v[3];
        // One triangle per drop: a point at the top and a base of width 2W at the bottom, turned
        // about the drop's centre by the tilt.
        if (!_Vertex(&v[0], x - S * st, y + S * ct, z, 128.0f, 255.0f, 100.0f, WEATHER_RAIN_ALPHA) ||
            !_Vertex(&v[1], x + S * st - W * ct, y - S * ct - W * st, z, 88.0f, 0.0f, 100.0f,
                     WEATHER_RAIN_ALPHA) ||
            !_Vertex(&v[2], x + S * st + W * ct, y - S * ct + W * st, z, 168.0f, 0.0f, 100.0f,
                     WEATHER_RAIN_ALPHA))
            break; // no temporary vertices left this frame
        // Only the side planes the sphere still crosses are passed on; a drop wholly inside all
        // four passes 0.
        particle_DrawTri(v, mask & 0xF);
    }
    _EndMaterial();
}

// ---- Debris ----

int weather_AddDebris(Mesh3d_t* mesh)
{
    // The result is 0 whether or not the mesh was stored, so callers cannot learn from it that the
    // table was full.
    if (Weather_nDebrisMeshes >= WEATHER_MAX_DEBRIS_MESHES)
        return 0; // the table is full
    // Changes the caller's mesh itself, so both faces show as the piece tumbles. A null mesh still
    // takes a slot, and _SpawnDebris gives up when it picks that one.
    for (uint32_t i = 0; mesh && i < mesh->nMtlCount; i++)
        mesh->pMtl[i].nFlags |= MESH3D_MTL_TWO_SIDED;
    Weather_apDebrisMesh[Weather_nDebrisMeshes++] = mesh;
    return 0;
}

static void _SpawnDebris(void)
{
    // The chance per call is the product of wind and level: 0.5 and 0.4 spawn in about one frame
    // of five. At most one piece is added per call.
    const float chance = Weather_fUnitSectorWindWithTurbulence * Weather_Levels.fDebris;
    if (!(xmath_RandomComboFloat() < chance))
        return;
    const int count = Weather_nDebrisMeshes;
    // Registration order matters: up to level 0.5 only indexes 0 to count / 2 are asked for, so
    // with 8 meshes the last three need a higher level.
    const int index =
        Weather_Levels.fDebris > 0.5f ? xmath_RandomRange(0, count - 1) : xmath_RandomRange(0, count / 2);
    if (index < 0 || index >= count || !Weather_apDebrisMesh[index])
        return;
    Debris_t* p = (Debris_t*)linklist_RemoveHead(&Weather_DebrisFree);
    if (!p)
        return;
    // Equal shares go sideways and forward, and 0.707 makes their combined speed 5 + 0.8 times the
    // camera's. At camera speed 10 that is 13, or 9.19 each way.
    const float k = 0.707f * (5.0f + 0.8f * weather_CameraSpeed());
    int angle;
    float side;
    // Starts on one edge of the view and flies towards the other: angles above 0x4000 have a
    // negative x, so their side speed is positive.
    if (xmath_RandomInt() & 0x1000)
        angle = Viewport_fov / 2 + 0x4000, side = k;
    else
        angle = 0x4000 - Viewport_fov / 2, side = -k;
    const float r0 = xmath_RandomComboFloat(), r1 = xmath_RandomComboFloat(), r2 = xmath_RandomComboFloat();
    // r0 picks a far or near band. With r1 = 0.5, an r0 of 0.8 gives 300 + 175 + 60 = 535, and an
    // r0 of 0.5 gives 80 + 125 + 37.5 = 242.5.
    const float d = r0 > 0.75f ? 300.0f + 350.0f * r1 + 75.0f * r0 : 80.0f + 250.0f * r1 + 75.0f * r0;
    const Vec3_t c = _ViewPoint(angle, d, 0.4f + 0.6f * r2);
    memset(&p->Orient, 0, sizeof p->Orient);
    gutil_TransformCameraPointToWorld(&p->Orient.Pos, &c);
    p->Orient.Rot.m[0][0] = p->Orient.Rot.m[1][1] = p->Orient.Rot.m[2][2] = 1.0f;
    p->nMesh = (uint16_t)index;
    // The camera's axes in world space are the columns of its world-to-camera rotation.
    const Xfm_t* cam = &Xfm_aStack[0];
    for (int k2 = 0; k2 < 3; k2++)
        p->Vel.p[k2] = cam->fwd[k2][0] * side + cam->fwd[k2][2] * k + cam->fwd[k2][1] * 0.2f;
    p->nFrames = (int16_t)xmath_Trunc(20.0f + 0.1f * d);
    // A level axis at right angles to the flight, so the piece tumbles along its path. With no
    // horizontal speed the x axis stands in.
    Vec3_t spin = {{p->Vel.p[2], 0.0f, -p->Vel.p[0]}};
    vec3_SafeUnit(&spin, 1.0f, 0.0f, 0.0f);
    vec3_Scale1(&spin, 5.0f);
    p->Spin = spin;
    p->nFlutter = xmath_RandomComboFloat() < 0.55f ? 0 : (uint16_t)(xmath_RandomInt() & 0xFFFF);
    p->fFlutterRadius = 15.0f * (1.0f + xmath_RandomFloat());
    p->fDepth = d;
    linklist_AddTail(&Weather_Debris, p);
}

// R = R + R K (K the skew matrix of spin / 30), rows re-orthonormalised.
static void _Turn(Mtx3_t* R, const Vec3_t* spin)
{
    // The division by 30 turns radians per second into a step per call, so a spin of 5 turns a
    // piece by about 1/6 radian.
    const float sx = spin->p[0] / 30.0f, sy = spin->p[1] / 30.0f, sz = spin->p[2] / 30.0f;
    const float K[3][3] = {{0.0f, sz, -sy}, {-sz, 0.0f, sx}, {sy, -sx, 0.0f}};
    Mtx3_t out;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out.m[i][j] = R->m[i][j] + R->m[i][0] * K[0][j] + R->m[i][1] * K[1][j] + R->m[i][2] * K[2][j];
    Vec3_t x = {{out.m[0][0], out.m[0][1], out.m[0][2]}}, y = {{out.m[1][0], out.m[1][1], out.m[1][2]}}, z;
    // The first-order step stretches the rows a little, which would build up into a distorted
    // mesh. Row x keeps its direction, z is made perpendicular to x and y, and y is rebuilt from
    // both; being a product of perpendicular unit vectors, it needs no scaling.
    vec3_SafeUnit(&x, 1.0f, 0.0f, 0.0f);
    vec3_CalcCross(&z, &x, &y);
    vec3_SafeUnit(&z, 0.0f, 0.0f, 1.0f);
    vec3_CalcCross(&y, &z, &x);
    for (int k = 0; k < 3; k++)
        R->m[0][k] = x.p[k], R->m[1][k] = y.p[k], R->m[2][k] = z.p[k];
}

void weather_WorkDebris(void)
{
    if (!Weather_nDebrisMeshes)
        return;
    if (Xfm_pStackTop)
        _SpawnDebris();
    const float push = 0.1f * Weather_fGlobalWindSpeed;
    // The flutter angle advances by 910, about 5 degrees, in still air and by about 30 degrees
    // more at a sector wind of 1.
    const uint32_t flutter = 910u + (uint32_t)xmath_Trunc(5461.0f * Weather_fUnitSectorWindWithTurbulence);
    Debris_t* next;
    for (Debris_t* p = (Debris_t*)linklist_GetHead(&Weather_Debris); p; p = next)
    {
        next = (Debris_t*)linklist_GetNext(&Weather_Debris, p);
        p->Vel.p[0] += push * Weather_UnitXZGlobalWind.p[0];
        p->Vel.p[2] += push * Weather_UnitXZGlobalWind.p[1];
        for (int k = 0; k < 3; k++)
            p->Orient.Pos.p[k] += p->Vel.p[k];
        if (p->nFlutter)
        {
            // The sum wraps at 16 bits. Landing exactly on 0 would switch the flutter off, so it
            // becomes 1.
            p->nFlutter = (uint16_t)(p->nFlutter + flutter);
            if (!p->nFlutter)
                p->nFlutter = 1;
        }
        _Turn(&p->Orient.Rot, &p->Spin);
        // An expired piece is kept while its depth is 0 to 300, so it does not vanish close in
        // front of the viewer. It goes once it is farther off or behind the camera.
        if (--p->nFrames <= 0 && (p->fDepth > 300.0f || p->fDepth < 0.0f))
        {
            linklist_Remove(&Weather_Debris, p);
            linklist_AddTail(&Weather_DebrisFree, p);
        }
    }
}

static void _DrawDebris(void)
{
    if (!Weather_Debris.nCount)
        return;
    Mesh3dAmbient_t ambient;
    // The ambient light is saved here and put back at the end, and the light frame is released
    // too, so the fixed half-grey lighting does not leak into later drawing.
    mesh3d_GetAmbientLightState(&ambient);
    const uint32_t frame = mesh3d_StartLightFrame();
    mesh3d_SetAmbientLight(0.5f, 0.5f, 0.5f, 0.5f);
    for (Debris_t* p = (Debris_t*)linklist_GetHead(&Weather_Debris); p;
         p = (Debris_t*)linklist_GetNext(&Weather_Debris, p))
    {
        Mesh3d_t* mesh = p->nMesh < Weather_nDebrisMeshes ? Weather_apDebrisMesh[p->nMesh] : NULL;
        if (!mesh || _InNoSpawnZone(p->Orient.Pos.p[0], p->Orient.Pos.p[2]))
            continue;
        // Flutter is added to a copy, so it circles the flight path without shifting the stored
        // position.
        Orient_t o = p->Orient;
        if (p->nFlutter)
        {
            o.Pos.p[0] += xmath_cos(p->nFlutter) * p->fFlutterRadius;
            o.Pos.p[2] += xmath_sin(p->nFlutter) * p->fFlutterRadius;
        }
        Vec3_t c;
        gutil_TransformWorldPointToCamera(&c, &o.Pos);
        // Stored before the behind-camera check, because a negative depth is what lets
        // weather_WorkDebris release an expired piece.
        p->fDepth = c.p[2];
        if (c.p[2] < 0.0f)
            continue;
        Xfm_t pose, scale;
        xfm_Push(orient_BuildXfm(&pose, &o));
        xfm_Push(xfm_BuildScale1(&scale, 0.05f));
        mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
        xfm_PopN(2);
    }
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
}

void weather_Draw(void)
{
    // Both draw passes need the camera transform at the bottom of the stack, so nothing is drawn
    // while the stack is empty.
    if (!Xfm_pStackTop)
        return;
    if (Weather_bRainEnabled)
        _DrawRainDrops();
    _DrawDebris();
}

// ---- Ortho clouds ----

void weather_InitCloud(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    // If this fails, the object is left as it was, with neither its mesh nor its user pointer
    // changed.
    OrthoCloud_t* c = (OrthoCloud_t*)sysmem_fSafeAllocAndZero(sizeof(OrthoCloud_t));
    if (!c)
    {
        dbgprint_Printf("Not enough memory to alloc ortho cloud\n");
        return;
    }
    ob->pMesh = NULL;
    ob->pUserObject = c;
    // The cloud is packed in 32 bits: three 5-bit radii, 8 bits of card size, 6 of card count and
    // 3 of turn speed. With scale 2, 0x26051044 gives radii 8, 4 and 8, card size 20, 12 cards and
    // a turn step of 16.
    const uint32_t a = instance->args;
    const float s = instance->scale;
    c->Centre = ob->Orient.Pos;
    c->fRadiusX = (float)(a & 0x1F) * s;
    c->fRadiusY = (float)((a >> 5) & 0x1F) * s;
    c->fRadiusZ = (float)((a >> 10) & 0x1F) * s;
    c->fCardSize = (float)((a >> 15) & 0xFF) * s;
    c->nCards = (a >> 23) & 0x3F;
    c->nTurnStep = (uint16_t)(((a >> 29) & 0x7) * 16); // three bits are left above bit 28
    c->nTurn = 0;
}

void weather_WorkCloud(WorldOb_t* ob)
{
    (void)ob;
}

// One card facing the camera at camera point p, wobbling by the angle, drawn when in front of the eye.
static void _DrawCardWithWabble(const Vec3_t* p, TexDef_t* texture, float width, float height,
                                uint16_t wobble, float alpha)
{
    if (p->p[2] < 0.0f || !_UseMaterial(texture, WEATHER_MTL_CLOUD))
        return;
    const float a = width / 2.0f, b = height / 2.0f;
    const float cx[4] = {-a, a, -a, a}, cy[4] = {b, b, -b, -b}, s[4] = {0.0f, 255.0f, 0.0f, 255.0f},
                t[4] = {255.0f, 255.0f, 0.0f, 0.0f};
    Mesh3dVtxCache_t* v[4];
    for (int k = 0; k < 4; k++)
    {
        // The left and right corners swing by mirrored angles, so the card warps instead of
        // sliding as a whole.
        const int w = (k == 1 || k == 3) ? wobble : 0xFFFF - wobble;
        if (!_Vertex(&v[k], p->p[0] + cx[k] + 0.25f * a * xmath_sin(w),
                     p->p[1] + cy[k] + 0.25f * b * xmath_cos(w), p->p[2], s[k], t[k], 64.0f, alpha))
            return;
    }
    Mesh3dVtxCache_t* t1[3] = {v[0], v[1], v[2]};
    Mesh3dVtxCache_t* t2[3] = {v[1], v[2], v[3]};
    particle_DrawTri(t1, -1);
    particle_DrawTri(t2, -1);
}

void weather_DrawCloud(WorldOb_t* ob)
{
    OrthoCloud_t* c = ob ? (OrthoCloud_t*)ob->pUserObject : NULL;
    if (!c)
    {
        // Reported on one frame in 64, so that a missing cloud does not flood the log.
        if (!(Gameloop_nFrameCounter & 63))
            dbgprint_Printf("Weather: Nonexistant cloud object\n");
        return;
    }
    // A card count of 0 must stop here, since the loop divides by it.
    if (!Xfm_pStackTop || !c->nCards)
        return;
    const uint16_t A = c->nTurn;
    // The cloud turns as it is drawn, not in weather_WorkCloud, so its speed follows the number of
    // draw calls.
    c->nTurn = (uint16_t)(c->nTurn + c->nTurnStep);
    const uint32_t n = c->nCards;
    int k = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        // Spreads the cards on a spiral. With 12 cards phi steps by 5461, one turn over the whole
        // cloud, and theta by 32767, nearly half a turn per card. The distance factor r is 0 for
        // the first card, which sits at the centre, and peaks at card 6.
        const int phi = A + (int)i * (65535 / (int)n), theta = (int)i * (393210 / (int)n);
        const float r = c->fCardSize * xmath_sin(xmath_Trunc((float)i / (float)n * 32767.0f));
        const Vec3_t w = {{c->Centre.p[0] + c->fRadiusX * r * xmath_sin(phi) * xmath_cos(theta),
                           c->Centre.p[1] + c->fRadiusY * r * xmath_cos(phi),
                           c->Centre.p[2] + c->fRadiusZ * r * xmath_sin(phi) * xmath_sin(theta)}};
        Vec3_t cam;
        gutil_TransformWorldPointToCamera(&cam, &w);
        TexDef_t* texture = Weather_apCloudTexture[k];
        // Advances before the depth check, so a card keeps its texture when others pass behind the
        // camera.
        k = (k + 1) % WEATHER_NUM_CLOUD_TEXTURES;
        if (cam.p[2] <= 0.0f)
            continue;
        // Cards fade out as the camera nears them: alpha is 128 beyond depth 100 and 64 at depth
        // 50, which avoids a sudden pop at the eye.
        const float alpha = cam.p[2] > 100.0f ? 128.0f : (float)xmath_Trunc(1.28f * cam.p[2]);
        _DrawCardWithWabble(&cam, texture, 3.0f * c->fCardSize, c->fCardSize, c->nTurn, alpha);
    }
    _EndMaterial();
}
