// The race's frame bookkeeping: checkpoints, laps, ranks and catch-up.
//
// The race's frame bookkeeping: the checkpoint records and the lap line, lap times and the best lap, the rank
// list by progress, the catch-up of trailing humans, the field of view and the effects budget.
#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racestat.h"
#include "gamecore/race/rsound.h"
#include "gamecore/track/tracks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/gametag.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

RaceCheckPoint_t (&Race_aCheckPoint)[RACE_NUM_CHECKPOINTS] = Race_Run.aCheckPoint;
int& Race_nCheckPoints = Race_Run.nCheckPoints;
char (&Race_szCheckPointFile)[12] = Race_Run.szCheckPointFile;
int& Race_nFirstHumanRank = Race_Run.nFirstHumanRank;
float& Race_fUnitWorstCatchup = Race_Run.fUnitWorstCatchup;
float& Race_fUnitWorstOverPerformance = Race_Run.fUnitWorstOverPerformance;
float& Race_fOOUnitWorstOverPerformance = Race_Run.fOOUnitWorstOverPerformance;
uint8_t*& Race_pLapTimeArray = Race_Run.pLapTimeArray;
uint8_t*& Race_pBestLap = Race_Run.pBestLap;
uint16_t& Race_nFOVAngle = Race_Run.nFOVAngle;

// The highest lap entry written so far, and the smoothed field-of-view term.
static int& Race_nLapTimeIndex = Race_Run.nLapTimeIndex;
static int& Race_bLapRunning = Race_Run.bLapRunning;
static float& Race_fFOVTerm = Race_Run.fFOVTerm;

// Announcer phrases of the checkpoints and the laps to go.
static const uint32_t Race_anCheckPointPhrases[4] = {0x7C2539E5u, 0x1ED06AE5u, 0xCEAE9C19u, 0x8FABE8A0u};
#define RACE_PHRASE_ONE_LAP 0x0A0E94B0u
#define RACE_PHRASE_TWO_LAPS 0x1924D9FDu

// Catch-up: the gap for full help (ft) and the strengths of the help.
#define RACE_CATCHUP_FULL_GAP 2000.0f
#define RACE_CATCHUP_OVER 0.45f
#define RACE_CATCHUP_SLIP 0.4f
#define RACE_DEG_TO_ANGLE 182.04445f

// Checkpoint records -------------------------------------------------------------------------------------

const GameTagTemplateField_t Race_aCheckPointTag[] = {
    {"FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U16, 0, offsetof(RaceCheckPointTag_t, nFlags)},
    {"TIME", GAMETAG_TYPE_INT, GAMETAG_STORE_U16, 0, offsetof(RaceCheckPointTag_t, nTime)},
    {"", 0, 0, 0, 0},
};

// The read goes to a scratch table; records past the fourth are read into a spare one and dropped.
static RaceCheckPointTag_t (&Race_aScratch)[RACE_NUM_CHECKPOINTS + 1] = Race_Run.aScratch;
static int& Race_nScratchRecords = Race_Run.nScratchRecords;

static void* _NextCheckPoint(void* current)
{
    (void)current;
    Race_nScratchRecords++;
    return &Race_aScratch[Race_nScratchRecords < RACE_NUM_CHECKPOINTS ? Race_nScratchRecords
                                                                      : RACE_NUM_CHECKPOINTS];
}

void race_RestoreCheckPointDefaults(void)
{
    for (int i = 0; i < RACE_NUM_CHECKPOINTS; i++)
    {
        Race_aCheckPoint[i].nFlags = i == 3 ? 1 : 0;
        Race_aCheckPoint[i].nTime = i == 0 ? 50 : 25;
        Race_aCheckPoint[i].nGivenLap = i == 0 ? 127 : -1;
    }
    Race_nCheckPoints = 3;
}

int race_LoadCheckPoints(const char* name)
{
    memset(Race_aScratch, 0, sizeof Race_aScratch);
    Race_nScratchRecords = 0;
    int rc = gametag_ReadGameTagFile(name, Race_aCheckPointTag, &Race_aScratch[0], _NextCheckPoint);
    int records = Race_nScratchRecords;
    if (rc != GAMETAG_OK || records < 2)
    {
        dbgprint_Printf("Load failure on %s checkpoint info!\n", name ? name : "(none)");
        return 0;
    }
    if (records > RACE_NUM_CHECKPOINTS)
        records = RACE_NUM_CHECKPOINTS;
    for (int i = 0; i < records; i++)
    {
        Race_aCheckPoint[i].nFlags = Race_aScratch[i].nFlags;
        Race_aCheckPoint[i].nTime = Race_aScratch[i].nTime;
        Race_aCheckPoint[i].nGivenLap = i == 0 ? 127 : -1;
    }
    Race_nCheckPoints = records - 1;
    snprintf(Race_szCheckPointFile, sizeof Race_szCheckPointFile, "%s", name);
    return Race_nCheckPoints;
}

void race_LoadTrackCheckPoints(char letter)
{
    char name[12] = "D_TCHECKPT0";
    name[1] = letter;
    race_RestoreCheckPointDefaults();
    if (!race_LoadCheckPoints(name))
    {
        race_RestoreCheckPointDefaults();
        snprintf(Race_szCheckPointFile, sizeof Race_szCheckPointFile, "%s", name);
    }
}

// Lap times
// --------------------------------------------------------------------------------------------------

void race_ClearLapTimes(void)
{
    Race_pLapTimeArray = nullptr;
    Race_pBestLap = nullptr;
    Race_nLapTimeIndex = -1;
    Race_bLapRunning = 0;
    Race_fFOVTerm = 0.0f;
}

static void _StoreTime(uint8_t* entry, const ClockTime_t* t)
{
    entry[0] = t->nMinutes;
    entry[1] = t->nSeconds;
    entry[2] = t->nHundredths;
}

static ClockTime_t _EntryTime(const uint8_t* entry)
{
    ClockTime_t t = {entry[0], entry[1], entry[2]};
    return t;
}

// Lap lap begins now on the game clock.
static void _LapBegins(int lap)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!Race_pLapTimeArray || !d || lap < 0 || lap >= d->nLaps || lap <= Race_nLapTimeIndex)
        return;
    _StoreTime(&Race_pLapTimeArray[3 * lap], &Clock_GameClock);
    Race_nLapTimeIndex = lap;
    Race_bLapRunning = 1;
}

// Lap lap is complete: its entry becomes its duration, the best lap follows.
static void _LapCompleted(int lap)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!Race_pLapTimeArray || !d || lap < 0 || lap >= d->nLaps || lap > Race_nLapTimeIndex)
        return;
    uint8_t* entry = &Race_pLapTimeArray[3 * lap];
    if (lap == Race_nLapTimeIndex)
        Race_bLapRunning = 0;
    ClockTime_t start = _EntryTime(entry);
    ClockTime_t split;
    unsigned hundredths = clock_CalcSplitTime(&split, &start, &Clock_GameClock);
    _StoreTime(entry, &split);
    if (!Race_pBestLap)
        Race_pBestLap = entry;
    else
    {
        ClockTime_t best = _EntryTime(Race_pBestLap);
        if (hundredths < clock_TimeToHundredths(&best))
            Race_pBestLap = entry;
    }
}

void race_StartPlayerLap(void)
{
    _LapBegins(0);
}

int race_CurrentLapTime(int* lap, ClockTime_t* out)
{
    if (!Race_pLapTimeArray || !Race_bLapRunning || Race_nLapTimeIndex < 0)
        return 0;
    const ClockTime_t start = _EntryTime(&Race_pLapTimeArray[3 * Race_nLapTimeIndex]);
    clock_CalcSplitTime(out, &start, &Clock_GameClock);
    *lap = Race_nLapTimeIndex;
    return 1;
}

// The lap line
// ------------------------------------------------------------------------------------------------

static void _Announce(uint32_t phrase, int replace, int delay, int deadline)
{
    if (Race_Hooks.pfnAnnounce)
        Race_Hooks.pfnAnnounce(phrase, 1, replace, delay, deadline);
}

static void _LapsToGo(int lap)
{
    int togo = Race_pCurrentRace->nLaps - lap;
    if (togo == 1)
        _Announce(RACE_PHRASE_ONE_LAP, 0, 10, 50);
    else if (togo == 2)
        _Announce(RACE_PHRASE_TWO_LAPS, 0, 10, 50);
}

void race_CheckPointHitRacer(Racer_t* racer, int forward)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d || !racer || race_TestState(RACE_STATE_OVER))
        return;
    // The record of the lap being completed, in 8 bits: the crossing before the first lap (255) takes 0.
    int k = (uint8_t)(racer->nLap + 1);
    if (k > Race_nCheckPoints - 1)
        k = Race_nCheckPoints - 1;
    if (k < 0)
        k = 0;
    if (race_DemoMode())
    {
        racer_UpdateLap(racer, forward);
        return;
    }
    race_SortContestants(d->nNumContestants);
    if (!forward)
    {
        racer_UpdateLap(racer, 0);
        return;
    }
    int player = (racer->nFlags & RACE_RACER_PLAYER) != 0;
    int lap = (int8_t)racer_UpdateLap(racer, forward);
    if (lap < 0)
        return;
    racestat_AddLap(lap - 1);
    if (player)
        _LapCompleted(lap - 1);
    if (lap >= d->nLaps)
    {
        race_RacerFinished(racer);
        return;
    }
    if (player)
    {
        race_SendCheckPointMessage();
        _LapBegins(lap);
    }
    RaceCheckPoint_t* cp = &Race_aCheckPoint[k];
    if ((racer->nFlags & RACE_RACER_HUMAN) && lap > cp->nGivenLap)
    {
        cp->nGivenLap = (int8_t)lap;
        dbgprint_Printf("Got checkpoint idx %d on lap %d at %d\n", k, lap, (int)Clock_nTimerSecs);
        clock_AddToTimer(cp->nTime + Race_nCheckPointBonus);
        _Announce(Race_anCheckPointPhrases[xmath_RandomInt() & 3], 1, 0, 30);
        if (player)
            _LapsToGo(lap);
        race_RequestState(RACE_STATE_TIME_EXTENDED);
    }
    else if (player)
        _LapsToGo(lap);
}

int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    if (tripwire->subFunction != 0)
        return tripwire->subFunction;
    race_CheckPointHitRacer(ob ? (Racer_t*)ob->pUserObject : nullptr, direction);
    return 0;
}

void race_UpdateTripwires(void)
{
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        if (Race_pRacerByRank[i])
            racer_UpdateTripwires(Race_pRacerByRank[i]);
}

// Ranks
// -------------------------------------------------------------------------------------------------------

void race_SortContestants(int passes)
{
    int n = race_NumRacers();
    for (int p = 0; p < passes; p++)
    {
        int swapped = 0;
        for (int i = 0; i + 1 < n; i++)
        {
            Racer_t* a = Race_pRacerByRank[i];
            Racer_t* b = Race_pRacerByRank[i + 1];
            if (!(a->nFlags & RACE_RACER_FINISHED) && !(b->nFlags & RACE_RACER_FINISHED) &&
                a->fRaceDistance < b->fRaceDistance)
            {
                Race_pRacerByRank[i] = b;
                Race_pRacerByRank[i + 1] = a;
                swapped = 1;
            }
        }
        if (!swapped)
            break;
    }
    for (int i = 0; i < n; i++)
        if (!(Race_pRacerByRank[i]->nFlags & RACE_RACER_FINISHED))
            Race_pRacerByRank[i]->nPlace = (uint8_t)i;
}

float race_RacerSpeed(const Racer_t* racer)
{
    return racer && racer->pCar ? racer->pCar->fSpeed : 0.0f;
}

static void _SetHelp(Racer_t* racer, float over, float slip)
{
    if (!racer->pCar)
        return;
    physics_SetOverPerformance(racer->pCar, over);
    physics_SetSlipReduction(racer->pCar, slip);
}

void race_CalcCatchupSettings(void)
{
    Race_fUnitWorstCatchup = 0.0f;
    Race_fUnitWorstOverPerformance = 0.0f;
    Race_nFirstHumanRank = -1;
    int n = race_NumRacers();
    int lead = 0;
    while (lead < n && !(Race_pRacerByRank[lead]->nFlags & RACE_RACER_HUMAN_CLASS))
        lead++;
    if (lead < n)
    {
        Racer_t* leader = Race_pRacerByRank[lead];
        Race_nFirstHumanRank = lead;
        // The unfinished humans' places follow those the finished humans took.
        int next = race_HumanPlacesGiven();
        if (!(leader->nFlags & RACE_RACER_FINISHED))
            leader->nRaceByte = (uint8_t)next++;
        _SetHelp(leader, 0.0f, 0.0f);
        for (int i = lead + 1; i < n; i++)
        {
            Racer_t* r = Race_pRacerByRank[i];
            if (!(r->nFlags & RACE_RACER_HUMAN_CLASS))
                continue;
            if (!(r->nFlags & RACE_RACER_FINISHED))
                r->nRaceByte = (uint8_t)next++;
            if (!Race_bCatchupEnabled || !(r->nFlags & RACE_RACER_HUMAN))
                continue;
            float gap = leader->fRaceDistance - r->fRaceDistance;
            if (gap < 0.0f)
            {
                _SetHelp(r, 0.0f, 0.0f);
                continue;
            }
            float g = gap < RACE_CATCHUP_FULL_GAP ? gap : RACE_CATCHUP_FULL_GAP;
            float u = 1.0f - g * 0.0005f;
            float f = 1.0f - u * u * u * u;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            float over = f * RACE_CATCHUP_OVER;
            float slide = r->pCar ? r->pCar->fSlideToLane : 0.0f;
            _SetHelp(r, over, slide * f * RACE_CATCHUP_SLIP);
            if (f > Race_fUnitWorstCatchup)
            {
                Race_fUnitWorstCatchup = f;
                Race_fUnitWorstOverPerformance = over;
            }
        }
    }
    float w = Race_fUnitWorstOverPerformance;
    if (w > -1e-20f && w < 1e-20f)
        Race_fOOUnitWorstOverPerformance = w < 0.0f ? -1e20f : 1e20f;
    else
        Race_fOOUnitWorstOverPerformance = 1.0f / w;
}

// The field of view breathes with the player's speed.
static void _UpdateFOV(void)
{
    Racer_t* p = Racer_pPlayer;
    if (!p || !p->pCar)
        return;
    const PhysicsCar_t* car = p->pCar;
    float s = car->fUnitSpeed;
    float a = 2.0f * s - s * s;
    if (car->bNitro)
        Race_fFOVTerm = 0.8f * Race_fFOVTerm + 0.2f * a * Racer_fDeltaFOV;
    else
        Race_fFOVTerm *= car->nAirSteps ? 0.99f : 0.97f;
    uint16_t angle =
        (uint16_t)(int)((Race_fFOVTerm + a * Racer_fDeltaFOV + Racer_fBaseFOV) * RACE_DEG_TO_ANGLE);
    if (angle != Race_nFOVAngle)
        Race_nFOVAngle = angle;
}

void race_UpdateDynamics(void)
{
    if (!Race_pCurrentRace)
        return;
    race_CalcCatchupSettings();
    physics_UpdateFlameTrailAnim();
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        if (Race_pRacerByRank[i])
            racer_UpdateDynamics(Race_pRacerByRank[i]);
    race_SortContestants(1);
    if (!race_DemoMode())
        _UpdateFOV();
    race_SetContestants();
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++) // the trucks' sounds follow what they did this frame
        if (Race_pRacerByRank[i])
            rsound_DoSound(Race_pRacerByRank[i]);
}

// The effects budget: the player always, then the trucks in view nearest the camera, then the trucks
// nearest ahead of the player along the track.
static uint8_t (&Race_anFxLevel)[RACE_MAX_CONTESTANTS] = Race_Run.anFxLevel;

// The squared distance from the eye to the racer's bounding sphere's centre when its truck was drawn this
// frame and that sphere lies in the view (not wholly outside a side plane, not behind the eye by more than
// its radius); -1 otherwise.
static float _VisibleDistance2(const Racer_t* r, const Vec3_t* eye)
{
    const WorldOb_t* ob = r->pWorldOb;
    if (!ob || ob->nGameFrameDrawn != Gameloop_nFrameCounter)
        return -1.0f;
    Vec3_t centre;
    orient_TransformScaledModelPointToWorldspace(&centre, &ob->ModelBoundCenter, ob->fScale, &ob->Orient);
    const float radius = ob->fScale * ob->fModelBoundRadius;
    if (viewport_TestSphereVsFrustum(&centre, radius) == VIEWPORT_OUTSIDE)
        return -1.0f;
    const Vec3_t* ahead = &Viewport_aRectNorm_WS[VIEWPORT_NEAR];
    float depth = 0.0f, d2 = 0.0f;
    for (int k = 0; k < 3; k++)
    {
        const float v = centre.p[k] - eye->p[k];
        depth += v * ahead->p[k];
        d2 += v * v;
    }
    return depth >= -radius && d2 == d2 ? d2 : -1.0f;
}

// Gives level to the budget's free slots among the racers without a level, player trucks left out, smallest
// key first (a negative key: no candidate); the slots used after.
static int _FxGive(int n, const float* keys, int level, int used, int budget)
{
    while (used < budget)
    {
        int best = -1;
        for (int i = 0; i < n; i++)
            if (!Race_anFxLevel[i] && keys[i] >= 0.0f && (best < 0 || keys[i] < keys[best]))
                best = i;
        if (best < 0)
            break;
        Race_anFxLevel[best] = (uint8_t)level;
        used++;
    }
    return used;
}

void race_FxResourceAllocation(void)
{
    int n = race_NumRacers();
    memset(Race_anFxLevel, 0, sizeof Race_anFxLevel);
    int budget = n < Race_nMaxFxRacers ? n : Race_nMaxFxRacers;
    int used = 0;
    Racer_t* player = Racer_pPlayer;
    for (int i = 0; i < n; i++)
        if (Race_pRacerByRank[i] == player && !race_DemoMode())
        {
            Race_anFxLevel[i] = 3;
            used++;
        }
    float keys[RACE_MAX_CONTESTANTS] = {};
    // The trucks in view nearest the camera carry the full effects.
    const XfmCamera_t* cam = Xfm_pStackCam;
    for (int i = 0; i < n; i++)
    {
        const Racer_t* r = Race_pRacerByRank[i];
        keys[i] = cam && !(r->nFlags & RACE_RACER_PLAYER) ? _VisibleDistance2(r, &cam->Eye) : -1.0f;
    }
    used = _FxGive(n, keys, 3, used, budget);
    // The rest of the budget goes to the trucks next ahead of the player along the track.
    float base = player ? player->fLapDistance : 0.0f;
    for (int i = 0; i < n; i++)
    {
        const Racer_t* r = Race_pRacerByRank[i];
        float key = r->fLapDistance - base;
        if (key < 0.0f)
            key += Race_fTrackLength;
        keys[i] = (r->nFlags & RACE_RACER_PLAYER) ? -1.0f : (key >= 0.0f ? key : 0.0f);
    }
    _FxGive(n, keys, 2, used, budget);
    // The level reaches each truck through its car's flags, which the tyre effects read: level 3 both the
    // tyre effects and the skid marks, level 2 the skid marks alone. The bits follow this cabinet's camera,
    // so they steer only what is drawn and heard (the lockstep checksum leaves them out).
    for (int i = 0; i < n; i++)
    {
        PhysicsCar_t* car = Race_pRacerByRank[i] ? Race_pRacerByRank[i]->pCar : NULL;
        if (!car)
            continue;
        car->nFlags &= ~(uint32_t)(PHYSICS_FLAG_TIRE_EFFECTS | PHYSICS_FLAG_SKIDS);
        if (Race_anFxLevel[i] >= 3)
            car->nFlags |= PHYSICS_FLAG_TIRE_EFFECTS | PHYSICS_FLAG_SKIDS;
        else if (Race_anFxLevel[i] == 2)
            car->nFlags |= PHYSICS_FLAG_SKIDS;
    }
}

int race_FxLevel(const Racer_t* racer)
{
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        if (racer && Race_pRacerByRank[i] == racer)
            return Race_anFxLevel[i];
    return 0;
}

// Contestants by distance from the camera
// --------------------------------------------------------------------

static const Racer_t* (&Race_apByCamera)[RACE_MAX_CONTESTANTS] = Race_Run.apByCamera;
static float (&Race_afCameraDist2)[RACE_MAX_CONTESTANTS] = Race_Run.afCameraDist2;
static int& Race_nByCamera = Race_Run.nByCamera;
static unsigned& Race_nByCameraFrame = Race_Run.nByCameraFrame;
static const XfmCamera_t*& Race_pByCameraCam = Race_Run.pByCameraCam;
static const RaceDescription_t*& Race_pByCameraRace = Race_Run.pByCameraRace;

// The contestants' trucks sorted by squared distance from the eye (insertion sort: ties keep grid order).
static void _SortByCamera(const RaceDescription_t* d, const Vec3_t* eye)
{
    Race_nByCamera = 0;
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        const Racer_t* r = d->aContestants[i].pRacer;
        if (!r || !r->pWorldOb)
            continue;
        float d2 = 0.0f;
        for (int k = 0; k < 3; k++)
        {
            float v = r->pWorldOb->Orient.Pos.p[k] - eye->p[k];
            d2 += v * v;
        }
        if (!(d2 == d2))
            d2 = 3.0e38f; // a truck with no sane place counts as farthest
        int at = Race_nByCamera++;
        while (at > 0 && Race_afCameraDist2[at - 1] > d2)
        {
            Race_apByCamera[at] = Race_apByCamera[at - 1];
            Race_afCameraDist2[at] = Race_afCameraDist2[at - 1];
            at--;
        }
        Race_apByCamera[at] = r;
        Race_afCameraDist2[at] = d2;
    }
}

int race_RacerPositionFromCamera(const Racer_t* racer, float* distance)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    const XfmCamera_t* cam = Xfm_pStackCam;
    if (!d || !cam || !racer)
        return -1;
    if (Race_nByCameraFrame != Gameloop_nFrameCounter || Race_pByCameraCam != cam || Race_pByCameraRace != d)
    {
        _SortByCamera(d, &cam->Eye);
        Race_nByCameraFrame = Gameloop_nFrameCounter;
        Race_pByCameraCam = cam;
        Race_pByCameraRace = d;
    }
    for (int i = 0; i < Race_nByCamera; i++)
        if (Race_apByCamera[i] == racer)
        {
            if (distance)
                *distance = Race_afCameraDist2[i];
            return i;
        }
    return -1;
}
