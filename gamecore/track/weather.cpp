// Weather levels, wind, light, fog, storm waves and wind-bent trees.
//
// Weather: the levels and their setters, the error history, the reset, the per-frame wind, light, fog and
// storm-wave work, the wind generators and wind sampling, and the wind-bent trees.
#include "gamecore/track/weather.h"

#include "gamecore/track/nusky.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/weather_internal.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstring>

// Keeps a set of weather levels in 0..1 and turns them into light, wind, fog and wave settings
// once per frame. The setters only check and store, except that cloudiness and lightning are also
// passed on at once. weather_Work runs the wind generators' callbacks, then light, rain, debris
// and wind, so the gusting sector wind it computes last is what later samples read. Callers
// register generators on world objects and sample the combined wind at a point; the trees do this
// from their draw callback. weather_Reset must come first, as registering and sampling are refused
// until it has finished.
WeatherLevels_t Weather_Levels;
int Weather_bRainEnabled;
float Weather_fUnitSectorWindWithTurbulence;
Vec2_t Weather_UnitXZGlobalWind;
float Weather_fGlobalWindSpeed;
float Weather_fVerticalViewSlope;
Vec3_t Weather_AmbientLight2;
float Weather_fAmbientLight2Intensity;
// A ring of the latest 32 codes, with Weather_nNextError as the slot to write next; 0 marks a slot
// unused since the reset.
int Weather_anErrors[WEATHER_NUM_ERRORS];
int Weather_nNextError;
WeatherHooks_t Weather_Hooks;

// An animating tree: its animation, sway level and flutter phase.
typedef struct
{
    // The record's address is stored in the animation as user data, so records must stay in place
    // while the animations use them.
    GenAnimInfo_t* pAnim;
    float fSway;
    uint32_t nPhase;
} AnimatingTree_t;

static int Weather_bInitialised;
// Handed to the sector search as its starting hint.
static WorldSector_t* Weather_pHintSector;
// The sampling radius and its square; each generator's reach includes the square, so a change has
// to go through weather_Hint.
static float Weather_fSampleRadius, Weather_fSampleRadius2;
static int Weather_bSampleSectorWind, Weather_bSampleObjectWind;
static WindgenWob_t Weather_aWindgenPool[WEATHER_NUM_WINDGENS];
static LinkRoot_t Weather_WindgenFree, Weather_WindgenList;
static AnimatingTree_t Weather_aTrees[WEATHER_NUM_TREES];
static int Weather_nTrees, Weather_bTreesHooked;
static uint32_t Weather_nFogCycle, Weather_nWindCycle, Weather_nGlobalWindCounter;
static uint32_t Weather_nCloudCycle, Weather_nCloudStep;
static int Weather_nCloudWait;
static Vec3_t Weather_Scratch;

void weather_Error(int code)
{
    // Codes above 11 are stored as 3, so 12 and 40 look the same in the history.
    if (code > 11)
        code = WEATHER_ERR_OTHER;
    Weather_anErrors[Weather_nNextError] = code;
    Weather_nNextError = (Weather_nNextError + 1) % WEATHER_NUM_ERRORS;
    dbgprint_Printf("Weather: Error %d\n", code);
}

float weather_CameraSpeed(void)
{
    // Without the hook the speed is 0, which leaves the trees moved by wind alone.
    return Weather_Hooks.pfnCameraSpeed ? Weather_Hooks.pfnCameraSpeed() : 0.0f;
}

// ---- Levels ----

static int _SetLevel(float* level, float value)
{
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(value >= 0.0f && value <= 1.0f))
    {
        weather_Error(WEATHER_ERR_RANGE);
        return 0;
    }
    *level = value;
    return 1;
}

int weather_SetSectorWind(float value)
{
    return _SetLevel(&Weather_Levels.fSectorWind, value);
}

int weather_SetSectorWindTurbulence(float value)
{
    return _SetLevel(&Weather_Levels.fTurbulence, value);
}

int weather_SetObjectWind(float value)
{
    return _SetLevel(&Weather_Levels.fObjectWind, value);
}

int weather_SetRain(float value)
{
    return _SetLevel(&Weather_Levels.fRain, value);
}

int weather_SetFog(float value)
{
    return _SetLevel(&Weather_Levels.fFog, value);
}

int weather_SetCloudiness(float value)
{
    if (!_SetLevel(&Weather_Levels.fCloudiness, value))
        return 0;
    // Reached only when the level was accepted, so the sky's clouds and the stored level stay in
    // step.
    nusky_SetCloudPlaneAlphaScale(value);
    return 1;
}

void weather_LightningTiming(float level, int out[4])
{
    // Level 0 gives 150 to 400 frames between flashes and a length of 10; level 1 gives 75 frames
    // and lengths from 17 to 37. A higher level brings flashes closer together and makes them last
    // longer.
    const float c = 1.0f - level;
    out[0] = xmath_Trunc(75.0f * (1.0f + c));
    out[1] = xmath_Trunc(75.0f * (1.0f + c) + 250.0f * c);
    out[2] = xmath_Trunc(10.0f + 7.0f * level);
    out[3] = xmath_Trunc(10.0f + 27.0f * level);
}

int weather_SetLightning(float value)
{
    if (!_SetLevel(&Weather_Levels.fLightning, value))
        return 0;
    // The light settings are written on each accepted call, even for an unchanged level. Level 0
    // still sets a timing; _WorkLight is what ignores the flashes then.
    light_SetMotifLightningIntensity(1.0f);
    light_SetMotifLightningWhiteSat(1.0f);
    int timing[4];
    weather_LightningTiming(value, timing);
    light_SetLightningMotifFreqDur(timing[0], timing[1], timing[2], timing[3]);
    return 1;
}

int weather_SetDebris(float value)
{
    return _SetLevel(&Weather_Levels.fDebris, value);
}

int weather_SetAmbientLight(int component, float value)
{
    // The negated range test refuses a NaN too.
    if (component < 0 || component > 3 || !(value >= 0.0f && value <= 1.0f))
        return 0;
    Weather_Levels.afAmbient[component] = value;
    return 1;
}

static void _SetReach(WindgenWob_t* g)
{
    // Has to be run again whenever either radius changes. With radius 3 and sampling radius 1 the
    // squared reach is 10 and its inverse 0.1. If both are 0 the inverse is set to 0 to avoid a
    // division by zero, and sampling skips the generator.
    g->fReach2 = g->fRadius * g->fRadius + Weather_fSampleRadius2;
    g->fOOReach2 = g->fReach2 > 0.0f ? 1.0f / g->fReach2 : 0.0f;
}

int weather_Hint(int kind, uintptr_t value)
{
    switch (kind)
    {
        case 0:
            Weather_pHintSector = (WorldSector_t*)value;
            return 1;
        case 1:
            Weather_fSampleRadius = (float)(uint32_t)value;
            Weather_fSampleRadius2 = Weather_fSampleRadius * Weather_fSampleRadius;
            // Generators already in use hold a reach made with the old sampling radius, so each is
            // worked out again; free ones get theirs on registration.
            for (WindgenWob_t* g = (WindgenWob_t*)linklist_GetHead(&Weather_WindgenList); g;
                 g = (WindgenWob_t*)linklist_GetNext(&Weather_WindgenList, g))
                _SetReach(g);
            return 1;
        case 2:
            Weather_bSampleObjectWind = value != 0;
            return 1;
        case 3:
            Weather_bSampleSectorWind = value != 0;
            return 1;
        default:
            weather_Error(WEATHER_ERR_HINT);
            return 0;
    }
}

// ---- Reset ----

int weather_ModuleInit(void)
{
    // The reset leaves Weather_bRainEnabled alone, so rain is switched on here, once.
    weather_RegisterRainMaterial();
    weather_Reset();
    Weather_bRainEnabled = 1;
    return 1;
}

void weather_Reset(void)
{
    for (int& e : Weather_anErrors)
        e = 0;
    Weather_nNextError = 0;
    // Off until the end of the reset, so a registration or sample made in between is refused with
    // error 1.
    Weather_bInitialised = 0;
    Weather_pHintSector = NULL;
    const int link = (int)__builtin_offsetof(WindgenWob_t, Link);
    // Wipes the records in place: pointers handed out before the reset no longer stand for a
    // generator, and objects have to register again.
    memset(Weather_aWindgenPool, 0, sizeof Weather_aWindgenPool);
    linklist_InitRoot(&Weather_WindgenList, link);
    linklist_InitRoot(&Weather_WindgenFree, link);
    linklist_InitPool(&Weather_WindgenFree, Weather_aWindgenPool, sizeof(WindgenWob_t), WEATHER_NUM_WINDGENS);
    // Walks the generator list, so the list roots must be set up first. A sampling radius of 1
    // gives even a generator of radius 0 some reach.
    weather_Hint(1, 1);
    weather_ResetRainAndDebris();
    // The defaults go through the setters so that the sky and the lightning motif receive them as
    // well.
    weather_SetSectorWind(1.0f);
    weather_SetSectorWindTurbulence(0.0f);
    weather_SetObjectWind(1.0f);
    weather_SetRain(0.0f);
    weather_SetFog(1.0f);
    weather_SetCloudiness(0.0f);
    weather_SetLightning(0.0f);
    weather_SetDebris(0.0f);
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    for (int c = 0; c < 4; c++)
        weather_SetAmbientLight(c, ambient[c]);
    weather_LoadCloudTextures();
    Weather_bSampleSectorWind = Weather_bSampleObjectWind = 1;
    Weather_bInitialised = 1;
    // The next weather_Work looks the tree animations up afresh and fills the table from its
    // start.
    Weather_bTreesHooked = 0;
    Weather_nTrees = 0;
    Weather_nFogCycle = Weather_nWindCycle = Weather_nGlobalWindCounter = 0;
    Weather_nCloudCycle = Weather_nCloudStep = 0;
    Weather_nCloudWait = 100;
    Weather_fUnitSectorWindWithTurbulence = Weather_Levels.fSectorWind;
    // A unit vector halfway between x and z, used until weather_WorkWind computes the first
    // direction.
    Weather_UnitXZGlobalWind.p[0] = Weather_UnitXZGlobalWind.p[1] = 0.707f;
    Weather_fGlobalWindSpeed = 2.0f;
}

// ---- Wind generators and sampling ----

WindgenWob_t* weather_RegisterWindgenWorldOb(WorldOb_t* ob, float radius, float strength, int directionGiven,
                                             int kind, WindgenCallback_t callback)
{
    if (!Weather_bInitialised)
        return weather_Error(WEATHER_ERR_NOT_INIT), (WindgenWob_t*)NULL;
    if (!ob)
        return weather_Error(WEATHER_ERR_NULL_OB), (WindgenWob_t*)NULL;
    // Records leave the free list here and return to it only through weather_Reset, so 64
    // registrations are the limit between resets.
    WindgenWob_t* g = (WindgenWob_t*)linklist_RemoveHead(&Weather_WindgenFree);
    if (!g)
        return weather_Error(WEATHER_ERR_POOL), (WindgenWob_t*)NULL;
    // The object is kept by pointer and read each frame and on each sample, so it has to outlive
    // the registration.
    g->pWob = ob;
    g->nKind = (uint16_t)kind;
    // With directionGiven set, Dir is left as it is and the caller supplies it through
    // weather_SetWindgenWorldObProperties; otherwise it points straight up.
    if (!directionGiven)
        g->Dir = Vec3_t{{0.0f, 1.0f, 0.0f}};
    g->fRadius = radius;
    g->fStrength = strength;
    g->pCallback = callback;
    _SetReach(g);
    linklist_AddTail(&Weather_WindgenList, g);
    return g;
}

int weather_SetWindgenWorldObProperties(WindgenWob_t* record, const Vec3_t* dir, float radius, float strength)
{
    if (!record)
    {
        weather_Error(WEATHER_ERR_NULL_RECORD);
        return 0;
    }
    if (dir)
        record->Dir = *dir;
    // WEATHER_KEEP is compared exactly, so 0 is a real radius and not a request to keep the old
    // one. The reach depends on the radius and is redone with it.
    if (radius != WEATHER_KEEP)
    {
        record->fRadius = radius;
        _SetReach(record);
    }
    if (strength != WEATHER_KEEP)
        record->fStrength = strength;
    return 1;
}

int weather_SectorsSameOrAdjacent(const WorldSector_t* a, const WorldSector_t* b)
{
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    // Looks one connection away and only at the connections of a, so swapping the arguments could
    // change the answer if the links are not mutual.
    for (uint32_t i = 0; i < a->leading_connection_count; i++)
        if (a->leading_connections[i] && a->leading_connections[i]->leading_sector == b)
            return 1;
    for (uint32_t i = 0; i < a->trailing_connection_count; i++)
        if (a->trailing_connections[i] && a->trailing_connections[i]->trailing_sector == b)
            return 1;
    return 0;
}

// One generator's wind at offset d from its object (q = |d|^2 within its reach), weighted w.
static void _AddGeneratorWind(Vec3_t* sum, const WindgenWob_t* g, const Vec3_t* d, float q, float w)
{
    // The weight w already holds strength and distance falloff; an unknown kind adds nothing.
    switch (g->nKind)
    {
        case WEATHER_WIND_DIRECTIONAL:
            for (int k = 0; k < 3; k++)
                sum->p[k] += w * g->Dir.p[k];
            break;
        case WEATHER_WIND_RADIAL:
        {
            // Outward along the horizontal offset, w / |d| of it.
            const float len = sqrtf(q);
            if (len > 0.0f)
                sum->p[0] += w / len * d->p[0], sum->p[2] += w / len * d->p[2];
            break;
        }
        case WEATHER_WIND_WAKE:
        {
            // A negative dot product with Dir means the point lies behind the object.
            if (d->p[0] * g->Dir.p[0] + d->p[1] * g->Dir.p[1] + d->p[2] * g->Dir.p[2] >= 0.0f)
                break; // ahead of the object
            // The cross product is at right angles to both the direction and the offset, so the
            // air circles around the line of travel; dividing by its length leaves a push of size
            // w.
            Vec3_t c;
            vec3_CalcCross(&c, &g->Dir, d);
            const float len = vec3_CalcMag(&c);
            if (!(len > 0.0f))
                break; // straight behind: no circling direction
            for (int k = 0; k < 3; k++)
                sum->p[k] += w * c.p[k] / len;
            break;
        }
        default:
            break;
    }
}

Vec3_t* weather_SampleWindAtPoint(Vec3_t* out, const Vec3_t* point)
{
    // The error paths return NULL without touching out, so a caller that ignores the result should
    // fill out beforehand, as _TreeDrawCallback does.
    if (!Weather_bInitialised)
        return weather_Error(WEATHER_ERR_NOT_INIT), (Vec3_t*)NULL;
    if (!point)
        return weather_Error(WEATHER_ERR_NULL_POINT), (Vec3_t*)NULL;
    Vec3_t wind = {{0.0f, 0.0f, 0.0f}};
    WorldSector_t* sector = NULL;
    // The sector is looked up only while sector wind sampling is on, and generators need that
    // sector, so switching this off silences them too.
    if (Weather_bSampleSectorWind && World_nSectors)
    {
        sector = world_FindSectorContainingPoint(Weather_pHintSector, point->p[0], point->p[2]);
        if (sector && sector->trailing_edge)
        {
            WorldEdge_t* e = sector->trailing_edge;
            // Setting the speed to 1 makes the product the sector wind alone. The write goes to
            // the world's own edge, not to a copy.
            e->fWaterSpeed = 1.0f;
            const float s = e->fWaterSpeed * Weather_fUnitSectorWindWithTurbulence;
            wind.p[0] = e->WaterUnitDir.x * s, wind.p[2] = e->WaterUnitDir.z * s;
        }
    }
    if (Weather_bSampleObjectWind && sector)
    {
        Vec3_t sum = {{0.0f, 0.0f, 0.0f}};
        for (WindgenWob_t* g = (WindgenWob_t*)linklist_GetHead(&Weather_WindgenList); g;
             g = (WindgenWob_t*)linklist_GetNext(&Weather_WindgenList, g))
        {
            // An object without a centre sector is treated as being in the point's own sector.
            const WorldSector_t* centre =
                g->pWob->Tws.pCenterSector ? (const WorldSector_t*)g->pWob->Tws.pCenterSector : sector;
            if (!weather_SectorsSameOrAdjacent(sector, centre))
                continue;
            Vec3_t d;
            vec3_CalcSub(&d, point, &g->pWob->Orient.Pos);
            const float q = d.p[0] * d.p[0] + d.p[1] * d.p[1] + d.p[2] * d.p[2];
            // Keeps the falloff above 0: it is 1 at the object and fades to 0 at the reach. With a
            // squared reach of 10 and a squared distance of 4 it is 0.6.
            if (q >= g->fReach2)
                continue;
            _AddGeneratorWind(&sum, g, &d, q, (1.0f - q * g->fOOReach2) * g->fStrength);
        }
        // Generators are summed first and scaled by the object wind level, so at level 0, which
        // the scripted storm hands over, they add nothing.
        for (int k = 0; k < 3; k++)
            wind.p[k] += sum.p[k] * Weather_Levels.fObjectWind;
    }
    // Without out the result sits in one shared vector, which the next such call overwrites.
    Vec3_t* result = out ? out : &Weather_Scratch;
    *result = wind;
    return result;
}

// ---- Trees ----

float weather_TreeFrame(float sway, uint32_t phase, float s, float m)
{
    // a is the width of the flutter, 15 frames at rest and wider with camera speed and wind; f is
    // the bend it starts from.
    int a = 15 - xmath_Trunc(-35.0f * (s + m));
    a = a < 0 ? 0 : a > 198 ? 198 : a; // a wider flutter would run past the animation's last frame
    int f = xmath_Trunc(198.0f * sway);
    // Limits the bend so that bend plus flutter stays within frame 198. With sway 1 and s + m = 1
    // the width is 50, so the bend is held at 148.
    if (f > 198 - a)
        f = 198 - a;
    if (f < 0)
        f = 0;
    // The sine plus 1, halved, runs from 0 to 1, so the frame swings between f and f + a. With
    // sway 0.5 and no wind or speed that is 99 to 114.
    return (float)(f - xmath_Trunc(-0.5f * (float)a * (xmath_sin((int)(phase & 0xFFFF)) + 1.0f)));
}

static int _TreeDrawCallback(WorldOb_t* ob, Mesh3d_t* lod, GenAnimInfo_t* anim)
{
    (void)lod;
    AnimatingTree_t* tree = (AnimatingTree_t*)ref32_Ptr(genanim_GetGAUserData(anim));
    if (!tree || !ob)
        return 1;
    // About 1/33, so a camera speed of 33 counts as 1.
    const float s = weather_CameraSpeed() * 0.030303f;
    // Stays zero if sampling is refused, and the tree then settles as in still air.
    Vec3_t wind = {{0.0f, 0.0f, 0.0f}};
    weather_SampleWindAtPoint(&wind, &ob->Orient.Pos);
    const float m = vec3_CalcMag(&wind) * 0.25f;
    // The bend decays with its own square and grows with the wind: from 1 it drops to 0.98 in one
    // calm draw, from 0.5 to 0.495. A steady wind of about 0.23 is enough to hold it at full bend.
    float sway = tree->fSway * (1.0f - 0.02f * tree->fSway) + 0.35f * m;
    tree->fSway = sway < 0.0f ? 0.0f : sway > 1.0f ? 1.0f : sway;
    const float frame = weather_TreeFrame(tree->fSway, tree->nPhase, s, m);
    // Phase counts 65536 to a turn. In still air with a still camera it moves about 2184 a draw,
    // some 30 draws per flutter. Overflow does no harm, since just the low 16 bits are used.
    tree->nPhase += (uint32_t)xmath_Trunc((0.2f + 0.8f * m * m) * 10922.0f * (s + 1.0f));
    genanim_SetFrame(anim, frame);
    return 1;
}

static void _HookTrees(void)
{
    // Set before the search so that it runs once per reset, whether or not any tree is found.
    Weather_bTreesHooked = 1;
    for (int id = WEATHER_FIRST_TREE_ID; id <= WEATHER_LAST_TREE_ID; id++)
    {
        GenAnimInfo_t* anim = genanim_FindGACookie(id);
        if (!anim)
            continue;
        // The identifiers 100 to 200 are 101 numbers for 100 records, so if all exist the last one
        // stays unhooked.
        if (Weather_nTrees >= WEATHER_NUM_TREES)
        {
            dbgprint_Printf("Weather: Too many animating trees\n");
            return;
        }
        AnimatingTree_t* tree = &Weather_aTrees[Weather_nTrees++];
        tree->pAnim = anim;
        tree->fSway = 0.0f;
        // Random starting phases keep the trees from fluttering in unison.
        tree->nPhase = xmath_RandomInt();
        genanim_SetGAUserData(anim, ref32_Word(tree)); // a 32-bit pointer in the user word
        genanim_SetDrawCB(anim, _TreeDrawCallback);
        // Rate 0 stops the animation from running by itself; the draw callback sets each frame.
        genanim_SetFrameRate(anim, 0.0f);
        genanim_SetDrawFlag(anim, 1);
        genanim_SetFrameRange(anim, 0.0f, 199.0f);
    }
}

int weather_GetTreeCount(void)
{
    return Weather_nTrees;
}

// ---- Per frame ----

static void _WorkLight(void)
{
    const WeatherLevels_t* l = &Weather_Levels;
    float colour[3] = {l->afAmbient[0], l->afAmbient[1], l->afAmbient[2]};
    float intensity = l->afAmbient[3];
    // A flash comes first, and while it lasts neither the cloud pass nor the wait advances. A pass
    // already under way comes next and runs to its end even if the cloudiness drops to 0.
    const float m = light_GetMotifIntensity(WEATHER_LIGHTNING_MOTIF, 1.0f);
    if (m != 0.0f && l->fLightning != 0.0f)
        colour[0] = colour[1] = colour[2] = 1.0f, intensity = m;
    else if (Weather_nCloudStep)
    {
        Weather_nCloudCycle += Weather_nCloudStep;
        // Half a sine wave makes one pass. Resetting the cycle to 0 gives a factor of 1 below, so
        // the light is back at full on the closing frame.
        if (Weather_nCloudCycle > 0x7FFF)
        {
            const float c = l->fCloudiness, r = xmath_RandomComboFloat();
            Weather_nCloudCycle = Weather_nCloudStep = 0;
            // The pause shrinks as the cloudiness grows: always 80 frames at 1, and 140 at 0.5
            // when the random part is 0.
            Weather_nCloudWait =
                80 + xmath_Trunc(120.0f * (1.0f - c)) - xmath_Trunc(-160.0f * r * (1.0f - c));
        }
        // Cloudiness 0.4 dims to 0.42 at the middle of the pass, cloudiness 1 to 0.
        const float f = 1.0f - xmath_sin((int)Weather_nCloudCycle) * (0.3f + 0.7f * l->fCloudiness);
        for (float& c : colour)
            c *= f;
        intensity *= f;
    }
    else if (l->fCloudiness != 0.0f)
    {
        // The count goes below zero before a pass starts, and frames without clouds or with a
        // flash do not count.
        if (Weather_nCloudWait-- < 0)
        {
            // More sector wind means a faster cloud: at full wind n is 25 and the step 1310, a
            // pass of about 25 frames. The test on n avoids a division by zero.
            const float s = 1.0f - l->fSectorWind, r = xmath_RandomComboFloat();
            const int n = 25 + xmath_Trunc(85.0f * s) - xmath_Trunc(-80.0f * r * s);
            Weather_nCloudStep = (uint32_t)(32768 / (n > 0 ? n : 1));
        }
    }
    // Glow cards get the stored intensity, untouched by flash or cloud.
    light_SetGlowCardAmbientIntensity(l->afAmbient[3]);
    mesh3d_SetAmbientLight2(colour[0], colour[1], colour[2], intensity);
    Weather_AmbientLight2 = Vec3_t{{colour[0], colour[1], colour[2]}};
    Weather_fAmbientLight2Intensity = intensity;
}

int weather_IsCloudPassUnderway(void)
{
    return Weather_nCloudStep != 0;
}

void weather_WorkWind(void)
{
    const float T = Weather_Levels.fTurbulence, W = Weather_Levels.fSectorWind;
    // The counters advance by random amounts scaled by turbulence, so the gusts are irregular, and
    // at turbulence 0 they stand still.
    Weather_nGlobalWindCounter += (uint32_t)xmath_Trunc(xmath_RandomComboFloat() * T * 2730.0f);
    const int counter = (int)(Weather_nGlobalWindCounter & 0xFFFF);
    // 2730 is about 15 degrees of a 65536 turn, so the global wind swings that far to either side
    // of the x axis while its speed runs from 0.5 to 3.5.
    const int angle = -xmath_Trunc(-2730.0f * xmath_sin(counter));
    Weather_fGlobalWindSpeed = 2.0f + 1.5f * xmath_sin(counter);
    Weather_UnitXZGlobalWind.p[0] = xmath_cos(angle);
    Weather_UnitXZGlobalWind.p[1] = xmath_sin(angle);
    // Gusts take away from the level and never exceed it: the result runs from W - W * T up to W.
    // With both at 0.6 that is 0.24 to 0.6.
    Weather_fUnitSectorWindWithTurbulence =
        W - 0.5f * W * T + 0.5f * W * T * xmath_sin((int)(Weather_nWindCycle & 0xFFFF));
    Weather_nWindCycle += (uint32_t)xmath_Trunc(xmath_RandomComboFloat() * T * 2730.0f);
    wavegen_SetStormIntensity(Weather_fUnitSectorWindWithTurbulence);
    // Fog flickers downward by at most a fifth: at turbulence 1 the factor runs from 0.8 to 1.
    const float k = 0.1f * T;
    fog_SetMasterScale(Weather_Levels.fFog * ((1.0f - k) + k * xmath_sin((int)(Weather_nFogCycle & 0xFFFF))));
    Weather_nFogCycle += (uint32_t)xmath_Trunc(xmath_RandomComboFloat() * T * 1820.0f);
}

void weather_Work(void)
{
    // Without a transform stack the whole frame is skipped, so no counter moves.
    if (!Xfm_pStackTop)
        return;
    if (!Weather_bTreesHooked)
        _HookTrees();
    for (WindgenWob_t* g = (WindgenWob_t*)linklist_GetHead(&Weather_WindgenList); g;
         g = (WindgenWob_t*)linklist_GetNext(&Weather_WindgenList, g))
    {
        // The callback runs before this frame's rain and debris, so changes it makes to its
        // generator are in place by then.
        if (g->pCallback)
            g->pCallback(g->pWob);
        if (Weather_Hooks.pfnDrawPoint)
            Weather_Hooks.pfnDrawPoint(&g->pWob->Orient.Pos, g->fRadius);
    }
    weather_UpdateViewSlope();
    _WorkLight();
    weather_WorkRain();
    weather_WorkDebris();
    // Comes last, so the light, rain and debris steps above still see the wind of the previous
    // frame.
    weather_WorkWind();
}
