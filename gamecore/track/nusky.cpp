// The sky's definitions, state and loading.
//
// Sky definitions and module state: the compiled and archive definitions, the track's sky, its sun and
// flare textures, loading a sky and making it current.
#include "gamecore/track/nusky_internal.h"

#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// clang-format off
#define NUSKY_ROW(key, type, store, field, size) {key, type, store, size, offsetof(NuskyDef_t, field)}
// Numeric rows carry size 0. The store code alone gives the width written, so a key must use the
// macro that matches its field's C type.
#define NUSKY_U16(key, field) NUSKY_ROW(key, GAMETAG_TYPE_INT, GAMETAG_STORE_U16, field, 0)
#define NUSKY_F32(key, field) NUSKY_ROW(key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, field, 0)
#define NUSKY_VEC3(key, field) NUSKY_ROW(key, GAMETAG_TYPE_VEC3, GAMETAG_STORE_F32, field, 0)
// Strings take their capacity from the field's own array, so resizing a field in NuskyDef_t also
// changes its row.
#define NUSKY_STR(key, field) NUSKY_ROW(key, GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, field, sizeof(((NuskyDef_t*)0)->field))
// Pastes the number into both the key and the index: NUSKY_LIGHT(1) stores "LIGHT1_SPEED" in
// aLight[1].nSpeed.
#define NUSKY_LIGHT(n)                                                              \
    NUSKY_U16("LIGHT" #n "_START_ELEV", aLight[n].nStartElev),                      \
    NUSKY_U16("LIGHT" #n "_START_ANG", aLight[n].nStartAng),                        \
    NUSKY_U16("LIGHT" #n "_END_ELEV", aLight[n].nEndElev),                          \
    NUSKY_U16("LIGHT" #n "_END_ANG", aLight[n].nEndAng),                            \
    NUSKY_U16("LIGHT" #n "_SPEED", aLight[n].nSpeed),                               \
    NUSKY_U16("LIGHT" #n "_MOTIF", aLight[n].nMotif),                               \
    NUSKY_U16("LIGHT" #n "_FLAGS", aLight[n].nFlags),                               \
    NUSKY_U16("LIGHT" #n "_POWER", aLight[n].nPower),                               \
    NUSKY_VEC3("LIGHT" #n "_COLOR", aLight[n].afColor),                             \
    NUSKY_F32("LIGHT" #n "_INTENSITY", aLight[n].fIntensity),                       \
    NUSKY_F32("LIGHT" #n "_RADIAL_ATTENUATION", aLight[n].fRadialAttenuation),      \
    NUSKY_F32("LIGHT" #n "_RADIUS", aLight[n].fRadius)

// Derived fields have no row here: nusky_Reset, nusky_Init and nusky_SetSky compute them after the
// read.
const GameTagTemplateField_t nusky_SkyReadWriteTemplate[] = {
    NUSKY_STR("SKY_NAME", szName),
    NUSKY_STR("DOME_MESH_NAME", szDomeMeshName),
    NUSKY_STR("CLOUD_LAYER_TEXTURE", szCloudTextureName),
    NUSKY_U16("FLAGS", nFlags),
    NUSKY_U16("BLOCK_SIZE_LB2", nBlockSizeLB2),
    NUSKY_F32("SKY_HEIGHT", fSkyHeight),
    NUSKY_F32("TILE_FACTOR", fTileFactor),
    NUSKY_F32("VIEWABLE_DISTANCE", fViewableDistance),
    NUSKY_U16("SCROLL_SPEED", nScrollSpeed),
    NUSKY_U16("SCROLL_DIRECTION", nScrollDirection),
    NUSKY_F32("ALPHA_SCALE", fAlphaScale),
    NUSKY_VEC3("AMBIENT", afAmbient),
    NUSKY_LIGHT(0),
    NUSKY_LIGHT(1),
    NUSKY_LIGHT(2),
    NUSKY_U16("SKY_CONTROLS_WORLD_AMBIENT", bControlsWorldAmbient),
    NUSKY_U16("SUN_START_ANG", nSunStartAng),
    NUSKY_U16("SUN_START_ELEV", nSunStartElev),
    NUSKY_U16("SUN_END_ANG", nSunEndAng),
    NUSKY_U16("SUN_END_ELEV", nSunEndElev),
    NUSKY_F32("SUN_CYCLE_TIME", fSunCycleTime),
    NUSKY_STR("DEFAULT_TRACK_SKY_MAP", szDefaultTrackSkyMap),
    {"", 0, 0, 0, 0},
};
#undef NUSKY_LIGHT
#undef NUSKY_STR
#undef NUSKY_VEC3
#undef NUSKY_F32
#undef NUSKY_U16
#undef NUSKY_ROW

// The position is a factor on the line from the screen centre to the sun: with the sun 200 pixels
// right of centre, -0.3 puts a sprite 60 pixels left. The size is scaled by the sun's growth, so
// 100 gives a half side of 70 pixels at sun size 10 and 0 at size 3.
NuskyFlare_t Nusky_aLensFlare[NUSKY_NUM_FLARES] = {
    // texture        position size
    {"T_FFLR1_A20",    1.0f,   100.0f, nullptr},
    {"T_FFLR3_A20",    0.75f,  50.0f,  nullptr},
    {"T_FFLR2_A20",    0.5f,   30.0f,  nullptr},
    {"T_FFLR3_A20",    0.4f,   25.0f,  nullptr},
    {"T_FFLR3_A20",    0.2f,   15.0f,  nullptr},
    {"T_FFLR3_A20",    -0.2f,  20.0f,  nullptr},
    {"T_FFLR3_A20",    -0.3f,  30.0f,  nullptr},
};
// clang-format on

#define NUSKY_SUN_TEXTURE "T_FSUN1_A20" // character 1 becomes the track letter
#define NUSKY_DEFS_OBJECT "D_SKYDEFS01"
// Copied with strcpy into szDefaultTrackSkyMap, so it must fit that field's 32 bytes with its
// terminator.
#define NUSKY_MAP_ALL_SKY0 "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
// A smaller exponent would also make the shift by lb2 - 4 in nusky_GridSide negative.
#define NUSKY_MIN_BLOCK_LB2 4  // the grid's cells are 1/8 of a block, its side counted in 1/16 blocks
#define NUSKY_MAX_BLOCK_LB2 15 // the block mask is 16 bits

// The index is the sky number. nusky_SetSky gets the number back by pointer subtraction, so
// nusky_pCurrentSky must point into this array or be null.
static NuskyDef_t _SkyList[NUSKY_NUM_SKIES];
NuskyDef_t* nusky_pCurrentSky;
float nusky_fWhiteSat;

int Nusky_bSkyReady;
int Nusky_bFlareMissing;
uint16_t Nusky_nSunAngle;
int Nusky_nSunSize = NUSKY_SUN_MIN_SIZE;
int Nusky_nSunSizeDelta;
int Nusky_anSunScreen[2] = {-1, -1};
float Nusky_fWhiteSatDelta;
float Nusky_fCloudAlphaScale = 1.0f;

TexDef_t* Nusky_pSunTexture;
NuskyGridEntry_t* Nusky_pGrid;
// Also the row stride when the cloud layer indexes Nusky_pGrid, so it must not change while a
// layer is being drawn.
int Nusky_nGridSide = 1;
float Nusky_fTanHalfView;
Xfm_t Nusky_Xfm;
float Nusky_afRecip[64];
uint16_t Nusky_nScroll;
// Stamped on a grid entry when its vertex is made; an entry with another key is made anew.
// NUSKY_STALE_KEY is reserved for entries that hold no vertex.
uint16_t Nusky_nFrameKey;
float Nusky_fSunTime;
int Nusky_bAmbientOverride;
float Nusky_afAmbientOverride[4];
Mesh3dVtxCache_t Nusky_aVtxPool[NUSKY_MAX_CLOUD_VERTICES];
// Records are handed out from the front of the pool, and the count returns to 0 after each cloud
// layer.
int Nusky_nVtxUsed;

void nusky_GetCompiledDefinitions(NuskyDef_t list[NUSKY_NUM_SKIES])
{
    // Zeroing leaves the lights without power, the flags clear and the track map empty;
    // nusky_LoadSkies fills in the map later.
    memset(list, 0, sizeof(NuskyDef_t) * NUSKY_NUM_SKIES);
    for (int i = 0; i < NUSKY_NUM_SKIES; i++)
    {
        NuskyDef_t* d = &list[i];
        snprintf(d->szName, sizeof d->szName, "Sky%d", i);
        // This name and the cloud texture's have eleven characters each, which with the terminator
        // exactly fill their 12-byte fields.
        strcpy(d->szDomeMeshName, "G_XCLWDOBP0");
        strcpy(d->szCloudTextureName, "M_XCLOUDF20");
        d->nBlockSizeLB2 = 11;
        d->fSkyHeight = 512.0f;
        d->fTileFactor = 512.0f;
        d->fViewableDistance = 5200.0f;
        d->nScrollSpeed = 2;
        d->nScrollDirection = 8192;
        d->fAlphaScale = 0.5f;
    }
}

NuskyDef_t* nusky_GetSkyDef(int sky)
{
    return sky >= 0 && sky < NUSKY_NUM_SKIES ? &_SkyList[sky] : nullptr;
}

int nusky_ModuleInit(void)
{
    Nusky_bSkyReady = 0;
    Nusky_bFlareMissing = 0;
    Nusky_pSunTexture = nullptr;
    nusky_pCurrentSky = nullptr;
    nusky_GetCompiledDefinitions(_SkyList);
    // Entry 0 has no reciprocal and stays 0. The cloud blocks look up 1, 2, 4 or 8, the cuts along
    // a block's side.
    Nusky_afRecip[0] = 0.0f;
    for (int i = 1; i < 64; i++)
        Nusky_afRecip[i] = 1.0f / (float)i;
    nusky_BuildMaterial();
    xfm_BuildScale1(&Nusky_Xfm, 1.0f);
    Nusky_nSunSize = NUSKY_SUN_MIN_SIZE;
    Nusky_nSunSizeDelta = 0;
    nusky_fWhiteSat = 0.0f;
    Nusky_fWhiteSatDelta = 0.0f;
    return 1;
}

// The read hands out the definitions in turn and stops after the last.
static NuskyDef_t* _pSkyReadEnd;
// Steps from one record to the next for the tag reader. The end is kept in a static because the
// callback receives only the current record.
static void* _NextStruct(void* current)
{
    NuskyDef_t* next = (NuskyDef_t*)current + 1;
    return next < _pSkyReadEnd ? next : nullptr;
}

int nusky_LoadSkies(const char* objectName)
{
    // Read over a copy, so that a damaged object leaves the compiled definitions whole.
    static NuskyDef_t s_read[NUSKY_NUM_SKIES];
    // Refilled on each call, since the static copy would otherwise still hold values from an
    // earlier read.
    nusky_GetCompiledDefinitions(s_read);
    _pSkyReadEnd = s_read + NUSKY_NUM_SKIES;
    // A set read only in part would mix its skies with the compiled ones: only a whole read replaces them.
    int ok =
        gametag_ReadGameTagFile(objectName, nusky_SkyReadWriteTemplate, s_read, _NextStruct) == GAMETAG_OK &&
        Gametag_nParseEnd == GAMETAG_OK;
    if (ok)
        memcpy(_SkyList, s_read, sizeof _SkyList);
    else
        nusky_GetCompiledDefinitions(_SkyList);
    // Runs after either outcome, because the compiled definitions have no map of their own.
    for (NuskyDef_t& d : _SkyList)
        if (!d.szDefaultTrackSkyMap[0])
            strcpy(d.szDefaultTrackSkyMap, NUSKY_MAP_ALL_SKY0);
    return ok;
}

void nusky_Reset(void)
{
    // Keeps nusky_LensFlare from drawing with the null textures set below until nusky_LoadTrack
    // has loaded them.
    Nusky_bFlareMissing = 1;
    Nusky_pSunTexture = nullptr;
    for (NuskyFlare_t& f : Nusky_aLensFlare)
        f.pTexture = nullptr;
    Nusky_fSunTime = 0.0f;
    if (!nusky_LoadSkies(NUSKY_DEFS_OBJECT))
        dbgprint_Printf("Unable to load sky file -- reverting to #define array");
    // The last mode's memory is gone: no sky is loaded or current any more.
    Nusky_bSkyReady = 0;
    nusky_pCurrentSky = nullptr;
    Nusky_pGrid = nullptr;
    for (NuskyDef_t& d : _SkyList)
    {
        // The FLAGS value comes from the object and may have this bit set; nusky_SetSky would then
        // skip nusky_Init and find no dome. The loop must follow nusky_LoadSkies, which overwrites
        // the whole array.
        d.nFlags &= (uint16_t)~NUSKY_FLAG_LOADED;
        d.pDomeMesh = nullptr;
        d.pCloudTexture = nullptr;
        // A cycle of 120 seconds gives 1/120; one of a second or less gives 0, and the sun then
        // stays at its start angle.
        d.fOOSunCycleTime = d.fSunCycleTime > 1.0f ? 1.0f / d.fSunCycleTime : 0.0f;
    }
    Nusky_nVtxUsed = 0;
    xfm_BuildScale1(&Nusky_Xfm, 1.0f);
    Nusky_bAmbientOverride = 0;
    for (float& v : Nusky_afAmbientOverride)
        v = 1.0f;
    Nusky_fCloudAlphaScale = 1.0f;
    world_SetWhiteSat(0.0f);
}

int nusky_GetTrackSky(char trackLetter)
{
    int at = trackLetter - 'A';
    if (at < 0 || at >= (int)sizeof _SkyList[0].szDefaultTrackSkyMap)
        return 0;
    // With 'B' as the map's third character, track 'C' gets sky 1. A terminator gives a negative
    // number and so falls back to sky 0.
    int sky = _SkyList[0].szDefaultTrackSkyMap[at] - 'A';
    return sky >= 0 && sky < NUSKY_NUM_SKIES ? sky : 0;
}

// A texture object of the archive; null when missing or not a texture.
static TexDef_t* _LoadTexture(const char* name)
{
    return r2file_GetDestMemTypeFromName(name) ? (TexDef_t*)obsys_Load(name) : nullptr;
}

int nusky_LoadTrack(char trackLetter)
{
    int sky = nusky_GetTrackSky(trackLetter);
    // Loads the sky without making it current; that is left to nusky_SetSky, which calls
    // nusky_Init again if the loaded flag is not set.
    nusky_Init(sky);
    char name[] = NUSKY_SUN_TEXTURE;
    // The array is a writable copy of the literal; track 'B' gives "TBFSUN1_A20".
    name[1] = trackLetter;
    Nusky_pSunTexture = _LoadTexture(name);
    Nusky_bFlareMissing = Nusky_pSunTexture == nullptr;
    if (!Nusky_pSunTexture)
        dbgprint_Printf("sky: Missing sun texture %s, sun disabled\n", name);
    // The loop goes on after a failure so that each missing texture is reported. One is enough to
    // disable the whole flare, while the sun needs only its own texture.
    for (NuskyFlare_t& f : Nusky_aLensFlare)
    {
        f.pTexture = _LoadTexture(f.pszTexture);
        if (!f.pTexture)
        {
            dbgprint_Printf("sky: Missing lens flare texture %s, lens flare disabled\n", f.pszTexture);
            Nusky_bFlareMissing = 1;
        }
    }
    return sky;
}

int nusky_Init(int sky)
{
    NuskyDef_t* d = nusky_GetSkyDef(sky);
    if (!d)
        return 0;
    // Widening the angle before halving it makes the cloud layer's box reach past the view's
    // sides.
    int half = (Viewport_fov + 2730) / 2;
    float c = xmath_cos(half);
    // A cosine of 0 or less means a half angle of at least a right angle, where the tangent is of
    // no use as a width.
    Nusky_fTanHalfView = c > 0.0f ? xmath_sin(half) / c : 0.0f;

    // Only a mesh object is taken for the dome.
    void* mesh = obsys_Load(d->szDomeMeshName);
    d->pDomeMesh = mesh && obsys_IsObjectData(mesh, 'G') ? (Mesh3d_t*)mesh : nullptr;
    if (!d->pDomeMesh)
    {
        dbgprint_Printf("sky: Missing mesh %s\n", d->szDomeMeshName);
        return 0;
    }
    d->pCloudTexture = _LoadTexture(d->szCloudTextureName);
    if (!d->pCloudTexture)
    {
        dbgprint_Printf("sky: Missing texture %s\n", d->szCloudTextureName);
        return 0;
    }
    // The clamped exponent is written back, since the mask, the block size and the cloud drawing
    // all derive from it.
    if (d->nBlockSizeLB2 < NUSKY_MIN_BLOCK_LB2)
        d->nBlockSizeLB2 = NUSKY_MIN_BLOCK_LB2;
    if (d->nBlockSizeLB2 > NUSKY_MAX_BLOCK_LB2)
        d->nBlockSizeLB2 = NUSKY_MAX_BLOCK_LB2;
    // An exponent of 11 gives a block of 2048 and a mask of 2047, which wraps the scroll and snaps
    // block corners.
    d->nBlockMask = (uint16_t)((1u << d->nBlockSizeLB2) - 1);
    d->fBlockSize = (float)(1u << d->nBlockSizeLB2);
    // One cache serves every sky of the mode; it lives as long as the mode's memory.
    if (!Nusky_pGrid)
        Nusky_pGrid = (NuskyGridEntry_t*)sysmem_fSafeAlloc(sizeof(NuskyGridEntry_t) * NUSKY_GRID_SIDE *
                                                           NUSKY_GRID_SIDE);
    if (!Nusky_pGrid)
        return 0;
    for (int i = 0; i < NUSKY_GRID_SIDE * NUSKY_GRID_SIDE; i++)
        Nusky_pGrid[i].nFrameKey = NUSKY_STALE_KEY;
    // Set only after every step has succeeded, so a failed load is tried again by nusky_SetSky.
    d->nFlags |= NUSKY_FLAG_LOADED;
    Nusky_bSkyReady = 1;
    return 1;
}

int nusky_GridSide(const NuskyDef_t* sky)
{
    // The cache spans the view's reach and four blocks either way of the camera, in half cells.
    int lb2 = sky->nBlockSizeLB2 < NUSKY_MIN_BLOCK_LB2   ? NUSKY_MIN_BLOCK_LB2
              : sky->nBlockSizeLB2 > NUSKY_MAX_BLOCK_LB2 ? NUSKY_MAX_BLOCK_LB2
                                                         : sky->nBlockSizeLB2;
    // The compiled values give (2048 x 4 + 5200) / 128 = 104.6, so 104 cells.
    float side = ((float)(1 << lb2) * 4.0f + sky->fViewableDistance) / (float)(1 << (lb2 - 4));
    // Written as a negation so that a NaN also ends up as 1.
    if (!(side >= 1.0f))
        return 1;
    // The limit is the side the cache was allocated with, and it is tested before the conversion
    // so that a huge float never reaches the int cast.
    return side >= (float)NUSKY_GRID_SIDE ? NUSKY_GRID_SIDE : (int)side;
}

int nusky_SetSky(int sky)
{
    int previous = nusky_pCurrentSky ? (int)(nusky_pCurrentSky - _SkyList) : NUSKY_NO_SKY;
    NuskyDef_t* d = nusky_GetSkyDef(sky);
    if (!d)
        return previous;
    if (!(d->nFlags & NUSKY_FLAG_LOADED))
        nusky_Init(sky);
    if (!d->pDomeMesh)
        return previous;
    for (NuskyLight_t& l : d->aLight)
    {
        l.fRadialAttenuation2 = l.fRadialAttenuation * l.fRadialAttenuation;
        // A speed of 10 seconds gives 1/600 a tick. With speed 0 nusky_WorkLightsAndSun puts the
        // light at its end position at once.
        l.fOOSpeedTicks = l.nSpeed ? 1.0f / ((float)l.nSpeed * 60.0f) : 0.0f;
    }
    Nusky_nGridSide = nusky_GridSide(d);
    float world = World_pMesh ? World_pMesh->Bound.fBoundRadius : 0.0f;
    float dome = d->pDomeMesh->Bound.fBoundRadius;
    // Scales the dome to 1.1 times the world's bounding radius: a world of 3000 and a dome of 1000
    // give 3.3. Without both radii the dome keeps its own size.
    xfm_BuildScale1(&Nusky_Xfm, world > 0.0f && dome > 0.0f ? 1.1f * world / dome : 1.0f);
    // The dome is drawn around the eye, so its faces are seen from inside.
    for (uint32_t i = 0; i < d->pDomeMesh->nMtlCount; i++)
        d->pDomeMesh->pMtl[i].nFlags |= MESH3D_MTL_TWO_SIDED;
    // Assigned last, so the early returns above leave the former sky current.
    nusky_pCurrentSky = d;
    return previous & 0xFFFF;
}

float nusky_SetCloudPlaneAlphaScale(float scale)
{
    float previous = Nusky_fCloudAlphaScale;
    // A NaN fails both comparisons and is ignored too.
    if (scale >= 0.0f && scale <= 1.0f)
        Nusky_fCloudAlphaScale = scale;
    return previous;
}

void nusky_AmbientOverride(int on, float red, float green, float blue, float intensity)
{
    // Switching off leaves the stored colour alone; it is not read while the switch is 0.
    Nusky_bAmbientOverride = on;
    if (!on)
        return;
    Nusky_afAmbientOverride[0] = red;
    Nusky_afAmbientOverride[1] = green;
    Nusky_afAmbientOverride[2] = blue;
    Nusky_afAmbientOverride[3] = intensity;
}
