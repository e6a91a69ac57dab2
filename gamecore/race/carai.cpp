// Computer drivers: the racer lists, the set-up of each driver and the driving each frame along the path
// network, its hints, forks and aim points.
#include "gamecore/race/carai.h"

#include "gamecore/framework/race.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/race/carai_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/obstruct.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/sound/sound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// clang-format off
// Per track: pack spacing, 0, ticks per lap, initial chase strength, gap ahead of the lead human, upper and
// lower pack speed factors, and a last factor. The last row (the test track) has no values of its own.
const float carAI_TrackInfo[CARAI_TRACK_ROWS][8] = {
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  0
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  1
    {750.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  2
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  3
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  4
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  5
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  6
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 2.25f}, //  7
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.15f, 1.25f}, //  8
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, //  9
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 10
    {750.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 11
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 12
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 13
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 14
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 15
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 16
    {725.0f, 0.0f, 2300.0f, 0.26f, 100.0f, 0.33f, 0.11f, 1.25f}, // 17
    {0.0f,   0.0f, 0.0f,    0.0f,  0.0f,   0.0f,  0.0f,  0.0f},  // 18: the test track
};
// clang-format on

#define CARAI_I31(i) ((float)(i) / 31.0f)
#define CARAI_ROW32                                                                                          \
    {                                                                                                        \
        CARAI_I31(0), CARAI_I31(1), CARAI_I31(2), CARAI_I31(3), CARAI_I31(4), CARAI_I31(5), CARAI_I31(6),    \
            CARAI_I31(7), CARAI_I31(8), CARAI_I31(9), CARAI_I31(10), CARAI_I31(11), CARAI_I31(12),           \
            CARAI_I31(13), CARAI_I31(14), CARAI_I31(15), CARAI_I31(16), CARAI_I31(17), CARAI_I31(18),        \
            CARAI_I31(19), CARAI_I31(20), CARAI_I31(21), CARAI_I31(22), CARAI_I31(23), CARAI_I31(24),        \
            CARAI_I31(25), CARAI_I31(26), CARAI_I31(27), CARAI_I31(28), CARAI_I31(29), CARAI_I31(30),        \
            CARAI_I31(31)                                                                                    \
    }
// Slip values and throttle levels the hints index: i / 31, from 0 to 1.0 (the track generator uses the same).
const float carAI_slipDiffs[CARAI_TABLE_SIZE] = CARAI_ROW32;
const float carAI_throttleTab[CARAI_TABLE_SIZE] = CARAI_ROW32;
#undef CARAI_ROW32
#undef CARAI_I31

Racer_t* carAI_AIPositions[CARAI_MAX_RACERS];
Racer_t* carAI_HumanPositions[CARAI_MAX_RACERS];
Racer_t* carAI_PseudoHumanPositions[CARAI_MAX_RACERS];
int carai_NumAI;
int carai_NumHuman;
int carai_NumPseudoHuman;
float carAI_ooNumAI;
float carAI_ooNumHuman;
float carAI_ooNumRacers;
int carAI_ReSortInterval;
Racer_t* carAI_curAI;
Vec2_t carAI_curAIPos;
int carAI_cameraOnAI;
int carAI_ballsOutAI;
int gAutoDrive;
float carAI_minLapsPerTick;
unsigned carAI_numPredict, carAI_numNonPredict;

#define CARAI_SEED 0x789ABCDEu
#define CARAI_FORK_FLAG 0x1
#define CARAI_EXPLODE_FRAMES 30
#define CARAI_EXPLOSION_SAMPLE 0x7376DFABu
#define CARAI_WRECK_COLLISION_ID 28
#define CARAI_WRECK_GRAVITY 300.0f
#define CARAI_WRECK_TYPE 3
#define CARAI_FAST 530.0f // ft/s: full look-ahead and no throttle ease
// The steering: the look-ahead (the nearest, and the seconds of travel it covers at speed), the wheel per
// radian of heading error, the frames over which it passes to the prediction's steer and back, and the wheel
// per unit of sideways tilt (the sine of the roll) and per radian a second of roll that right a truck.
#define CARAI_STEER_NEAR 100.0f
#define CARAI_STEER_TIME 0.25f
#define CARAI_WHEEL_PER_RADIAN 2.5f
#define CARAI_PREDICT_FRAMES 8
#define CARAI_RIGHT_TILT 1.0f
#define CARAI_RIGHT_RATE 0.1f

// Module and lists ----------------------------------------------------------------------------------------

static float _Recip(int n)
{
    return n > 0 ? 1.0f / (float)n : 0.0f;
}

static void _Reciprocals(void)
{
    carAI_ooNumAI = _Recip(carai_NumAI);
    carAI_ooNumHuman = _Recip(carai_NumHuman);
    carAI_ooNumRacers = _Recip(carai_NumAI + carai_NumHuman + carai_NumPseudoHuman);
}

int carAI_ModuleInit(void)
{
    carAI_Reset();
    return 1;
}

int carAI_Reset(void)
{
    carai_NumAI = carai_NumHuman = carai_NumPseudoHuman = 0;
    memset(carAI_AIPositions, 0, sizeof carAI_AIPositions);
    memset(carAI_HumanPositions, 0, sizeof carAI_HumanPositions);
    memset(carAI_PseudoHumanPositions, 0, sizeof carAI_PseudoHumanPositions);
    _Reciprocals();
    carAI_ReSortInterval = 0;
    carAI_ballsOutAI = carAI_cameraOnAI = 0;
    carAI_numExplodedCars = 0;
    carAI_blowUpHuman = carAI_quarleMode = 0;
    carAI_leadScore = 1.0f;
    carAI_curLeadHuman = nullptr;
    carAI_leadHumanPosition = 0.0f;
    carAI_curAI = nullptr;
    aixplode_Reset();
    return 1;
}

const float* carai_TrackRow(void)
{
    int track = Race_pCurrentRace ? Race_pCurrentRace->nTrack : 0;
    if (track < 0 || track >= CARAI_TRACK_ROWS || carAI_TrackInfo[track][CARAI_TI_SPACING] <= 0.0f)
        track = 0; // a row without values (the test track) drives with the first track's
    return carAI_TrackInfo[track];
}

// Appends racer to a list of count entries (a list whose first entry is empty starts afresh).
static void _Append(Racer_t** list, int* count, Racer_t* racer)
{
    if (!list[0])
    {
        memset(list, 0, sizeof(Racer_t*) * CARAI_MAX_RACERS);
        *count = 0;
    }
    if (*count < CARAI_MAX_RACERS)
        list[(*count)++] = racer;
}

// Removes racer from a list: the last entry takes its place. 1 when it was there.
static int _Remove(Racer_t** list, int* count, Racer_t* racer)
{
    for (int i = 0; i < *count; i++)
        if (list[i] == racer)
        {
            list[i] = list[*count - 1];
            list[--*count] = nullptr;
            return 1;
        }
    return 0;
}

void carai_InitAIRank(Racer_t* racer)
{
    aixplode_emittersInit(racer);
    if (racer->nFlags & RACER_FLAG_HUMAN)
        _Append(carAI_HumanPositions, &carai_NumHuman, racer);
    else if (racer->nFlags & RACER_FLAG_HUMAN_LIKE)
        _Append(carAI_PseudoHumanPositions, &carai_NumPseudoHuman, racer);
    else
        _Append(carAI_AIPositions, &carai_NumAI, racer);
    _Reciprocals();
}

void carAI_InitCARAI(Racer_t* racer)
{
    CarAIInfo_t* ai = &racer->Ai;
    ai->pAiSector = paths_GetPathSector(0);
    ai->pAiData = ai->pAiPoints = nullptr;
    int truck = racer->nWobId;
    if (truck >= TRUCKS_NUM_TRUCKS)
        return;
    const char* model = Trucks_aInfo[truck].pszTruckObName;
    char name[TRUCKS_NAME_LEN + 4];
    size_t len = strnlen(model, TRUCKS_NAME_LEN);
    if (len < 3)
        return;
    memcpy(name, model, len);
    name[len] = 0;
    memcpy(name, "XVD", 3);
    void* data = obsys_Load(name);
    if (data && carAI_CheckPredictionData(data, obsys_GetObjectSize(name)))
    {
        ai->pAiData = data;
        ai->pAiPoints = (uint8_t*)data + sizeof(CarAIPredictHeader_t);
        ai->nSteerRun = 0;
        ai->fLastSteer = 0.0f;
    }
    if (racer_DemoMode() || len < 11)
        return;
    memcpy(name, model, len);
    name[9] = 'D';
    name[10] = (char)racer->nPaintChar;
    Mesh3d_t* mesh = (Mesh3d_t*)obsys_Load(name);
    if (!mesh)
        return;
    WorldOb_t* wreck = &ai->Wreck;
    worldob_InitMesh(wreck, mesh);
    if (racer->nFlags & RACER_FLAGS_HUMANISH)
        return;
    float mass = racer->pCar ? racer->pCar->Body.fMass : 1.0f;
    if (!obstruct_Create(wreck, mass, CARAI_WRECK_GRAVITY, CARAI_WRECK_TYPE) ||
        !gamecoll_BuildCollisionObjectFromId(wreck, CARAI_WRECK_COLLISION_ID, 0))
    {
        wreck->pMesh = nullptr;
        return;
    }
    if (wreck->pWorldColl)
        wreck->pWorldColl->nFlags |= 0x1;
}

void carAI_InitCAI(Racer_t* racer)
{
    CarAIInfo_t* ai = &racer->Ai;
    ai->nMode = 0;
    ai->nModeTimer = 0;
    ai->pTarget = nullptr;
    ai->fChaseBias = 0.0f;
    memset(ai->anSpare1, 0, sizeof ai->anSpare1);
    ai->nModeWord = 0;
    ai->nExplodePhase = 0;
    ai->fThrottleLevel = 0.0f;
    ai->fTargetGap = 0.0f;
    ai->fLeadRating = 0.0f;
    ai->fDamage = 0.0f;
    ai->pVoice = nullptr;
    ai->fVoiceLevel = 0.0f;
    ai->nVoiceFrames = 0;
    ai->fChaseStrength = carai_TrackRow()[CARAI_TI_CHASE];
    ai->nVoiceDelay = -1;
}

// Path distance to go from the racer's place on the path.
static float _ToGo(Racer_t* racer)
{
    PathSector_t* s = racer->Ai.pAiSector;
    const Vec3_t* p = &racer->pWorldOb->Orient.Pos;
    float xz[2] = {p->p[0], p->p[2]};
    if (!paths_GetPathSectorFromWorldPos(&s, xz, s, 0) && !s)
        return 0.0f;
    if (!s)
        return 0.0f;
    float f = paths_CalcUnitPercentageIntoPathSector(s, xz[0], xz[1]);
    float back = s->pBackEdge->fLengthToGo, front = s->pFrontEdge->fLengthToGo;
    return back + (front - back) * (1.0f - f);
}

void carAI_PreRaceInit(void)
{
    const float* row = carai_TrackRow();
    carAI_minLapsPerTick = 1.0f / row[CARAI_TI_LAP_TICKS];
    if (paths_GetPathSector(0))
        for (int swapped = 1; swapped;)
        {
            swapped = 0;
            for (int i = 0; i + 1 < carai_NumAI; i++)
                if (_ToGo(carAI_AIPositions[i]) > _ToGo(carAI_AIPositions[i + 1]))
                {
                    Racer_t* t = carAI_AIPositions[i];
                    carAI_AIPositions[i] = carAI_AIPositions[i + 1];
                    carAI_AIPositions[i + 1] = t;
                    swapped = 1;
                }
        }
    for (int i = 0; i < carai_NumAI; i++)
        carAI_InitCAI(carAI_AIPositions[i]);
    powerup_SetAiCollection(1);
    if (!racer_DemoMode())
    {
        physcoll_SetRacerCollideCallback(carAI_CollideCB);
        physcoll_SetObCollideCallback(carAI_CollideRacerAndWob);
        carAI_DetermineScoreScale();
    }
    carAI_ReSortInterval = 0;
    carAI_AISort();
    seed_rand_combo(CARAI_SEED);
}

int carAI_AISort(void)
{
    int n = carai_NumAI;
    for (int pass = 0; pass < n - 1; pass++)
    {
        int swapped = 0;
        for (int i = 0; i + 1 < n; i++)
            if (carAI_AIPositions[i]->fRaceDistance < carAI_AIPositions[i + 1]->fRaceDistance)
            {
                Racer_t* t = carAI_AIPositions[i];
                carAI_AIPositions[i] = carAI_AIPositions[i + 1];
                carAI_AIPositions[i + 1] = t;
                swapped = 1;
            }
        if (!swapped)
            break;
    }
    for (int i = 0; i < n; i++)
        carAI_AIPositions[i]->Ai.nAiOrder = i;
    return n;
}

void carAI_KillAI(Racer_t* racer)
{
    if (!_Remove(carAI_AIPositions, &carai_NumAI, racer))
        return;
    _Reciprocals();
    carAI_AISort();
}

// Every chaser of racer lets it go.
static void _DropTarget(Racer_t** list, int count, const Racer_t* racer)
{
    for (int i = 0; i < count; i++)
        if (list[i]->Ai.pTarget == racer)
        {
            list[i]->Ai.pTarget = nullptr;
            list[i]->Ai.nMode = 0;
            list[i]->Ai.nModeTimer = 0;
        }
}

void carAI_HumanToAI(Racer_t* racer)
{
    _DropTarget(carAI_AIPositions, carai_NumAI, racer);
    _DropTarget(carAI_PseudoHumanPositions, carai_NumPseudoHuman, racer);
    _Remove(carAI_HumanPositions, &carai_NumHuman, racer);
    if (racer->nFlags & RACER_FLAG_HUMAN_LIKE)
        _Append(carAI_PseudoHumanPositions, &carai_NumPseudoHuman, racer);
    else
        _Append(carAI_AIPositions, &carai_NumAI, racer);
    _Reciprocals();
    carAI_InitCAI(racer);
    carAI_AISort();
}

// Hints --------------------------------------------------------------------------------------------------

uint32_t carai_Hints(const PathSector_t* sector, const Racer_t* racer)
{
    if (!sector || racer->nWobId >= PATHS_NUM_RACERS)
        return 0;
    return sector->racerFlags[racer->nWobId] & 0xFFFFu;
}

void carai_DecodeHints(uint32_t h, float speed, float* lane, float* slip, float* throttle)
{
    int i = (int)((h >> CARAI_HINT_SLIP_SHIFT) & 31);
    float s = carAI_slipDiffs[i];
    if (h & CARAI_HINT_SLIP_NEGATE)
        s = -s;
    float l = 0.5f;
    if (h & CARAI_HINT_LANE_RIGHT)
        l = 0.8f;
    else if (h & CARAI_HINT_LANE_LEFT)
        l = 0.2f;
    else if (h & CARAI_HINT_LANE_SLIP)
        l = s >= 0.0f ? (float)(31 + i) / 62.0f : (float)(31 - i) / 62.0f;
    int j = (int)((h >> CARAI_HINT_THROTTLE_SHIFT) & 31);
    float t = carAI_throttleTab[j];
    *throttle = j ? t + (1.0f - fminf(speed / CARAI_FAST, 1.0f)) * (1.0f - t) * 0.75f : 1.0f;
    *lane = l;
    *slip = s;
}

float carai_LookAhead(float speed)
{
    return fmaxf(speed * CARAI_STEER_TIME, CARAI_STEER_NEAR);
}

// Driving ------------------------------------------------------------------------------------------------

// Installs the branch callbacks; the previous ones go to prev.
static void _HookBranches(PathsChoiceCB_t prev[2])
{
    prev[0] = paths_SetSectorChoicesNextCB(carAI_DeterminPathsChoiceNext);
    prev[1] = paths_SetSectorChoicesPrevCB(carAI_DeterminPathsChoicePrev);
}

static void _UnhookBranches(PathsChoiceCB_t prev[2])
{
    paths_SetSectorChoicesNextCB(prev[0]);
    paths_SetSectorChoicesPrevCB(prev[1]);
}

static void _PlayExplosion(Racer_t* racer)
{
    sound_PlayEZ_SysvolCategory = 6;
    sound_PlayEZ(CARAI_EXPLOSION_SAMPLE, 255, 128, 240, 1, &racer->pWorldOb->Orient.Pos);
    sound_SetEZToDefaults();
    racer_PlayExplosion(racer);
}

// The explosion of a computer truck after its hit: the wreck takes its place at 30 frames.
static void _Explode(Racer_t* racer)
{
    CarAIInfo_t* ai = &racer->Ai;
    if (ai->nExplodePhase <= 0)
        return;
    if (racer->nFlags & RACER_FLAGS_HUMANISH)
    {
        carAI_HandleHumanPhase1(racer);
        return;
    }
    if (++ai->nExplodePhase < CARAI_EXPLODE_FRAMES)
        return;
    _PlayExplosion(racer);
    ai->nExplodePhase = -1;
    WorldOb_t* wreck = &ai->Wreck;
    wreck->Orient = racer->pWorldOb->Orient;
    physcoll_ExplodeAICarPhase2(racer->pCar, wreck);
    if (wreck->pMesh)
    {
        obstruct_SetWorkInfo(wreck);
        wreck->Tws.pCenterSector = racer->pWorldOb->Tws.pCenterSector;
        worldob_Add(wreck, nullptr);
    }
    racer_Delete(racer);
}

void carAI_HandleHumanPhase1(Racer_t* racer)
{
    CarAIInfo_t* ai = &racer->Ai;
    if (ai->nExplodePhase <= 0)
        return;
    if (++ai->nExplodePhase == CARAI_EXPLODE_FRAMES)
        _PlayExplosion(racer);
}

void carAI_ExplosionParticleCB(void* particle)
{
    (void)particle; // the explosion particles stand in the racers' stand-in; nothing to follow yet
}

void AI_AddLine(float x0, float z0, float x1, float z1, uint32_t colour)
{
    (void)x0, (void)z0, (void)x1, (void)z1, (void)colour;
}

// A truck without a path to drive holds still, braking.
static void _HoldStill(Racer_t* racer)
{
    racer->Controls.fBrake = 1.0f;
    racer->Controls.fThrottle = 0.0f;
    racer_AutoTrans(racer);
}

void carAI_GenerateControls(Racer_t* racer)
{
    RacerControls_t* c = &racer->Controls;
    CarAIInfo_t* ai = &racer->Ai;
    PhysicsCar_t* car = racer->pCar;
    c->fWheel = c->fThrottle = c->fBrake = 0.0f;
    c->nButtons = 0;
    if (!gAutoDrive)
    {
        racer_GetControls(racer);
        return;
    }
    racecam_SetTargetRacer(carAI_cameraOnAI ? racer : Racer_pPlayer);
    const Vec3_t* v = &car->Body.LinearVelocity_WS;
    const Vec3_t* pos = &racer->pWorldOb->Orient.Pos;
    float speed = sqrtf(v->p[0] * v->p[0] + v->p[1] * v->p[1] + v->p[2] * v->p[2]);
    Vec2_t flat = {{v->p[0], v->p[2]}}, heading;
    vec2_CalcSafeUnit(&heading, &flat, car->Facing.p[0], car->Facing.p[1]);
    carAI_curAIPos.p[0] = pos->p[0];
    carAI_curAIPos.p[1] = pos->p[2];
    carAI_curAI = racer;
    if (!ai->pAiSector || !paths_GetPathSector(0))
    {
        _HoldStill(racer);
        _Explode(racer);
        return;
    }

    // Where the truck is, a fork resolved into a plain work copy of its sector.
    PathsChoiceCB_t prev[2];
    PathSector_t* cur = ai->pAiSector;
    int found = paths_GetPathSectorFromWorldPos(&cur, carAI_curAIPos.p, ai->pAiSector, 0);
    if (!cur)
        cur = ai->pAiSector;
    PathSector_t work = *cur;
    if (cur->nFlags & CARAI_FORK_FLAG)
    {
        _HookBranches(prev);
        PathSector_t* next = nullptr;
        paths_GetNextPathSector(&next, cur);
        _UnhookBranches(prev);
        if (next)
        {
            work.pNext = next;
            work.pBackEdge = next->pFrontEdge;
        }
        work.nFlags &= ~(uint32_t)CARAI_FORK_FLAG;
    }
    ai->pAiSector = cur;

    float C = carAI_cameraOnAI ? 1.0f : fminf(fmaxf(carAI_DetermineStageVal(racer), 0.0f), 2.0f);
    uint32_t h = carai_Hints(cur, racer);
    float lane, slip, T;
    carai_DecodeHints(h, speed, &lane, &slip, &T);
    if (C > 1.0f)
        lane += (C - 1.0f) * (0.5f - lane);
    float reach = carai_LookAhead(speed);

    // The guide point on the lane a look-ahead ahead.
    _HookBranches(prev);
    float f = paths_CalcUnitPercentageIntoPathSector(&work, carAI_curAIPos.p[0], carAI_curAIPos.p[1]);
    PathSector_t* ahead = &work;
    Vec2_t aim = paths_GetTravelPointFromDistance(&ahead, f, reach, lane);
    _UnhookBranches(prev);
    if (!ahead)
        aim = carAI_curAIPos;

    // Steering toward it: the wheel in proportion to the heading error, with no dead band. Turning the wheels
    // by the whole heading error toward a point far ahead asks a truck at racing speed for more sideways
    // grip than keeps it upright on any error over a degree or two, while errors under a dead band let it
    // drift across the road; the truck then sways from side to side with growing swings and falls over.
    const Mtx3_t* rot = &racer->pWorldOb->Orient.Rot;
    Vec2_t nose = {{rot->m[2][0], rot->m[2][2]}}, F;
    vec2_CalcSafeUnit(&F, &nose, car->Facing.p[0], car->Facing.p[1]);
    Vec2_t toAim = {{aim.p[0] - carAI_curAIPos.p[0], aim.p[1] - carAI_curAIPos.p[1]}}, a;
    vec2_CalcSafeUnit(&a, &toAim, F.p[0], F.p[1]);
    float angle = xmath_acosf(fminf(fmaxf(F.p[0] * a.p[0] + F.p[1] * a.p[1], -1.0f), 1.0f));
    float X = fminf(CARAI_WHEEL_PER_RADIAN * angle, 1.0f);
    c->fWheel = F.p[0] * a.p[1] - F.p[1] * a.p[0] > 0.0f ? -X : X;

    // Predictive steering.
    int rc = -1;
    CarAISteer_t P = {0.0f};
    if (v->p[0] * v->p[0] + v->p[2] * v->p[2] > 1.0f && C <= 1.0f && !(h & CARAI_HINT_LANE_SLIP) &&
        ai->pAiData)
        rc = carAI_GenerateAlternateSteer(racer, cur, pos, v, &F, found, 0, &P, lane, slip);

    // Throttle: flat out, or the regulator's.
    int demo = racer_DemoMode();
    int flatOut = carAI_ballsOutAI || demo;
    float G = 1.0f;
    if (flatOut)
    {
        carAI_ballsOutAI = 1;
        c->fThrottle = T;
        if (h & CARAI_HINT_NITRO)
            c->nButtons |= CARAI_NITRO_BUTTON;
        c->fWheel = fminf(fmaxf(c->fWheel + carAI_DetermineNitroAdjust(&heading, pos), -1.0f), 1.0f);
    }
    else
    {
        float A = carAI_HighLevelAdjustment(racer, T, (h & CARAI_HINT_NITRO) != 0, &heading);
        c->fThrottle = ai->fThrottleLevel;
        G = fminf(fabsf(A) * 0.01f, 1.0f);
    }

    // The prediction's steer takes over from the plain steering over a few frames while it finds one, and
    // hands back as gradually once it finds none: switched outright, the two alternate every few frames in
    // gentle bends (the prediction solves no turn under a few degrees) and flick the wheel from side to side.
    if (rc >= 0)
    {
        ai->fPredictSteer = P.fSteer;
        ai->nSteerRun = ai->nSteerRun < 0 ? 1 : std::min(ai->nSteerRun + 1, CARAI_PREDICT_FRAMES);
    }
    else
        ai->nSteerRun = std::max(ai->nSteerRun - 1, 0);
    if (rc >= 0)
        carAI_numPredict++;
    else
        carAI_numNonPredict++;
    c->fWheel += (float)ai->nSteerRun / (float)CARAI_PREDICT_FRAMES * (ai->fPredictSteer - c->fWheel);

    // A truck leaning over is steered toward its low side, which rights it, and against its roll's swing,
    // which damps it: a leaning truck's tires take less of the turn, and left alone it rocks further on
    // each swing.
    const Vec3_t* w = &car->Body.AngularVelocity_WS;
    float rollRate = w->p[0] * rot->m[2][0] + w->p[1] * rot->m[2][1] + w->p[2] * rot->m[2][2];
    c->fWheel =
        fminf(fmaxf(c->fWheel - CARAI_RIGHT_RATE * rollRate - CARAI_RIGHT_TILT * rot->m[0][1], -1.0f), 1.0f);
    ai->fLastSteer = c->fWheel;

    racer_HandleNitro(racer);
    float over, slipCut;
    if (carAI_cameraOnAI)
        over = 0.4f, slipCut = 0.0f;
    else if (flatOut)
        over = 1.0f, slipCut = demo ? 0.17f : 1.0f;
    else
    {
        over = C < 1.0f ? (0.23f * C + 0.17f) * G : fminf((0.6f * (C - 0.75f) + 0.4f) * G, 1.0f);
        slipCut = C > 1.0f && !demo ? (C - 1.0f) * G : 0.0f;
    }
    physics_SetOverPerformance(car, over);
    physics_SetSlipReduction(car, slipCut);
    racer_AutoTrans(racer);
    _Explode(racer);
}

// Forks --------------------------------------------------------------------------------------------------

int carAI_DeterminPathsChoiceNext(PathSectorChoices_t* choices, PathSector_t* sector)
{
    Racer_t* r = carAI_curAI;
    if (r && (r->Ai.nMode == 2 || r->Ai.nMode == 3) && r->Ai.pTarget)
    {
        int k = carAI_DetermineNextSectorToTarget(r, r->Ai.pTarget, choices, sector);
        if (k >= 0 && k < (int)choices->nCount)
            return k;
    }
    return carAI_DeterminPathsChoice(choices, 0);
}

int carAI_DeterminPathsChoicePrev(PathSectorChoices_t* choices, PathSector_t* sector)
{
    (void)sector;
    return carAI_DeterminPathsChoice(choices, 1);
}

int carAI_DeterminPathsChoice(PathSectorChoices_t* choices, int backward)
{
    int n = (int)choices->nCount;
    if (n <= 1)
        return 0;
    const PathSector_t* first = choices->ppPathSectors[0];
    const PathEdge_t* e0 = backward ? first->pBackEdge : first->pFrontEdge;
    // The foot of the position on the first branch's edge line, pushed 1.01 times as far.
    float dx = carAI_curAIPos.p[0] - e0->LeftPoint.p[0], dz = carAI_curAIPos.p[1] - e0->LeftPoint.p[1];
    float along = dx * e0->UnitDir.p[0] + dz * e0->UnitDir.p[1];
    Vec2_t foot = {
        {e0->LeftPoint.p[0] + along * e0->UnitDir.p[0], e0->LeftPoint.p[1] + along * e0->UnitDir.p[1]}};
    foot.p[0] = carAI_curAIPos.p[0] + 1.01f * (foot.p[0] - carAI_curAIPos.p[0]);
    foot.p[1] = carAI_curAIPos.p[1] + 1.01f * (foot.p[1] - carAI_curAIPos.p[1]);
    int best = 0;
    float bestD = FLT_MAX;
    for (int i = 0; i < n; i++)
    {
        const PathSector_t* s = choices->ppPathSectors[i];
        const PathEdge_t* e = backward ? s->pBackEdge : s->pFrontEdge;
        Vec2_t right = {{e->LeftPoint.p[0] + e->UnitDir.p[0] * e->fLength,
                         e->LeftPoint.p[1] + e->UnitDir.p[1] * e->fLength}};
        if (vec2_DoPerpendicularLinesIntersect(&carAI_curAIPos, &foot, &e->LeftPoint, &right))
            return i;
        float d = fminf(vec2_CalcDist(&e->LeftPoint, &foot), vec2_CalcDist(&right, &foot));
        if (d < bestD)
            bestD = d, best = i;
    }
    return best;
}

// The racer's path sector for a search (its hint or its path sector).
static PathSector_t* _SectorOf(const Racer_t* r)
{
    return r->Ai.pAiSector ? r->Ai.pAiSector : r->pPathSector;
}

int carAI_DetermineNextSectorToTarget(Racer_t* racer, Racer_t* target, PathSectorChoices_t* choices,
                                      PathSector_t* sector)
{
    PathSector_t* ts = _SectorOf(target);
    if (!ts || target->fRaceDistance < racer->fRaceDistance)
        return -1;
    if (target->fRaceDistance - racer->fRaceDistance > 3500.0f)
        return -2;
    if (ts == sector)
        return -1;
    return carAI_sectorSeek(sector, ts, choices, 5000.0f);
}

// The choice index of sector, or -1.
static int _ChoiceIndex(const PathSectorChoices_t* choices, const PathSector_t* sector)
{
    for (uint32_t i = 0; i < choices->nCount; i++)
        if (choices->ppPathSectors[i] == sector)
            return (int)i;
    return -1;
}

// The walk back of carAI_sectorSeek, with a depth bound for the joins it branches at.
static int _Seek(PathSector_t* from, PathSector_t* s, PathSectorChoices_t* choices, float budget, int depth)
{
    for (int steps = 0; s && steps < 4096; steps++)
    {
        if (s == from)
            return -1;
        budget -= paths_GetPathSectorLength(s);
        if (budget < 0.0f)
            return -1;
        if (s->nFlags & PATH_SECTOR_BRANCH_START)
        {
            int k = _ChoiceIndex(choices, s);
            if (k >= 0)
                return k;
        }
        if (s->nFlags & PATH_SECTOR_PREV_CHOICES)
        {
            if (depth > 8)
                return -1;
            const PathSectorChoices_t* join = (const PathSectorChoices_t*)s->pPrev;
            for (uint32_t i = 0; join && i < join->nCount; i++)
            {
                int k = _Seek(from, join->ppPathSectors[i], choices, budget, depth + 1);
                if (k >= 0)
                    return k;
            }
            return -1;
        }
        s = (PathSector_t*)s->pPrev;
    }
    return -1;
}

int carAI_sectorSeek(PathSector_t* from, PathSector_t* toward, PathSectorChoices_t* choices, float budget)
{
    return _Seek(from, toward, choices, budget, 0);
}

int carAI_GetAlternateHeading(const Vec2_t* position, PathSector_t* sector, Vec2_t* out, float lane)
{
    PathsChoiceCB_t prev[2];
    _HookBranches(prev);
    PathSector_t *next = nullptr, *second = nullptr;
    paths_GetNextPathSector(&next, sector);
    if (next)
        paths_GetNextPathSector(&second, next);
    _UnhookBranches(prev);
    if (!next)
        return -1;
    if (!second)
        return -100;
    Vec2_t A = paths_GetPathEdgeGuidePoint(next->pFrontEdge, lane);
    Vec2_t B = paths_GetPathEdgeGuidePoint(second->pFrontEdge, lane);
    Vec2_t d1 = {{B.p[0] - A.p[0], B.p[1] - A.p[1]}};
    Vec2_t f0 = paths_GetPathEdgeGuidePoint(sector->pFrontEdge, lane);
    Vec2_t b0 = paths_GetPathEdgeGuidePoint(sector->pBackEdge, lane);
    Vec2_t d0 = {{b0.p[0] - f0.p[0], b0.p[1] - f0.p[1]}};
    float turn = d0.p[0] * d1.p[1] - d0.p[1] * d1.p[0];
    Vec2_t inside = paths_GetPathEdgePoint(next->pFrontEdge, turn >= 0.0f ? 1.0f : 0.0f);
    // position + u (inside - position) = A + t d1
    Vec2_t r = {{inside.p[0] - position->p[0], inside.p[1] - position->p[1]}};
    float den = r.p[0] * d1.p[1] - r.p[1] * d1.p[0];
    Vec2_t w = {{A.p[0] - position->p[0], A.p[1] - position->p[1]}};
    float u = den != 0.0f ? (w.p[0] * d1.p[1] - w.p[1] * d1.p[0]) / den : -1.0f;
    float t = den != 0.0f ? (w.p[0] * r.p[1] - w.p[1] * r.p[0]) / den : 0.0f;
    if (den == 0.0f || !(u >= 0.0f))
    {
        *out = B;
        return 100;
    }
    if (t > 0.0f)
    {
        float k = fminf(t, 1.0f);
        out->p[0] = A.p[0] + k * d1.p[0];
        out->p[1] = A.p[1] + k * d1.p[1];
        Vec2_t toOut = {{out->p[0] - position->p[0], out->p[1] - position->p[1]}}, uo, ud, ui;
        vec2_CalcUnit(&uo, &toOut);
        vec2_CalcUnit(&ud, &d1);
        vec2_CalcUnit(&ui, &r);
        float toD = uo.p[0] * ud.p[0] + uo.p[1] * ud.p[1];
        float toI = uo.p[0] * ui.p[0] + uo.p[1] * ui.p[1];
        return toD > toI ? 0 : -100;
    }
    *out = B;
    return 101;
}

// The plain driver for tests -------------------------------------------------------------------------------

#define CARAI_GUIDE_AHEAD 100.0f // ft to the guide point
#define CARAI_CURVE_AHEAD 150.0f // ft of the road whose bend sets the speed
#define CARAI_STEER_GAIN 2.5f    // steer per radian off the guide point
#define CARAI_QUARTER_TURN 16384.0f
#define CARAI_BEND_SPEED 0.7f // unit speed for a quarter turn ahead is 1 minus this share

// Of the sideways pull that lifts the inner wheels, the most the guide asks; the throttle it gives up per
// unit of steer held back (and past the brake point, the brake it takes).
#define CARAI_GUIDE_ROLL_SHARE 0.9f
#define CARAI_GUIDE_EASE 8.0f
#define CARAI_GUIDE_BRAKE_AT 0.1f

// The steer at which the turn's sideways pull would reach the given share of the one that tips the truck
// onto its outer wheels: the pull about the load's lever against the weight about half the track. The
// steering's shaping is undone, so the limit is of the steer the driver writes.
static float _carai_GuideMostSteer(const PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    float v = car->fSpeed, u = car->fUnitSpeed;
    if (!d || d->MASS_Y_OFFSET <= 0.0f || v < 1.0f)
        return 1.0f;
    float tip = d->GRAVITY_FPS * 0.25f * (car->fFrontTrack + car->fRearTrack) / d->MASS_Y_OFFSET;
    float radius = d->LOW_TURN_RAD * (1.0f - u) + d->HIGH_TURN_RAD * u;
    float shaped = CARAI_GUIDE_ROLL_SHARE * tip * radius / (v * v);
    if (shaped >= 1.0f)
        return 1.0f;
    // Undo s' = k|s|s + (1 - k)s for s >= 0.
    float k = d->CUBIC_STEER;
    if (k <= 0.0f)
        return shaped;
    float b = 1.0f - k;
    return fminf(1.0f, (sqrtf(b * b + 4.0f * k * shaped) - b) / (2.0f * k));
}

void carai_GuideControls(Racer_t* racer, RacerControls_t* out)
{
    carai_GuideControlsInLane(racer, out, 0.5f);
}

void carai_GuideControlsInLane(Racer_t* racer, RacerControls_t* out, float lane)
{
    PhysicsCar_t* car = racer->pCar;
    PathSector_t* sector = racer->pPathSector;
    out->fBrake = 0.0f;
    out->fThrottle = 1.0f;
    out->fWheel = 0.0f;
    if (!sector || !car)
        return;
    Vec2_t guide = paths_GetTravelPointFromDistance(&sector, racer->fPathFraction, CARAI_GUIDE_AHEAD, lane);
    const Vec3_t* pos = &racer->pWorldOb->Orient.Pos;
    float dx = guide.p[0] - pos->p[0], dz = guide.p[1] - pos->p[2];
    const Vec2_t* f = &car->Facing;
    float side = dx * f->p[1] - dz * f->p[0], along = dx * f->p[0] + dz * f->p[1];
    out->fWheel = fminf(1.0f, fmaxf(-1.0f, CARAI_STEER_GAIN * xmath_atan2f(side, along)));
    // No sharper a turn than the truck takes on its four wheels: a wheel asking for more lifts it onto two.
    // Held back, the truck comes off the throttle to tighten its line.
    float most = _carai_GuideMostSteer(car);
    float squeeze = fabsf(out->fWheel) - most;
    if (squeeze > 0.0f)
    {
        out->fWheel = out->fWheel > 0.0f ? most : -most;
        out->fThrottle = fmaxf(0.0f, 1.0f - CARAI_GUIDE_EASE * squeeze);
        out->fBrake = fminf(1.0f, CARAI_GUIDE_EASE * fmaxf(0.0f, squeeze - CARAI_GUIDE_BRAKE_AT));
    }
    // Faster than the bend ahead allows: off the throttle, then on the brake.
    float narrowest = 0.0f;
    PathSector_t* ahead = racer->pPathSector;
    int bend = paths_GetCurveEstimate(&narrowest, &ahead, racer->fPathFraction, CARAI_GUIDE_AHEAD * 0.5f,
                                      CARAI_CURVE_AHEAD);
    float allowed = 1.0f - CARAI_BEND_SPEED * fminf(1.0f, fabsf((float)bend) / CARAI_QUARTER_TURN);
    float over = car->fUnitSpeed - allowed;
    if (over > 0.0f)
    {
        out->fThrottle = fminf(out->fThrottle, fmaxf(0.0f, 1.0f - 10.0f * over));
        out->fBrake = fmaxf(out->fBrake, fminf(1.0f, 5.0f * (over - 0.05f)));
    }
}

#undef CARAI_GUIDE_AHEAD
#undef CARAI_CURVE_AHEAD
#undef CARAI_STEER_GAIN
#undef CARAI_QUARTER_TURN
#undef CARAI_BEND_SPEED
#undef CARAI_GUIDE_ROLL_SHARE
#undef CARAI_GUIDE_EASE
#undef CARAI_GUIDE_BRAKE_AT
#undef CARAI_GUIDE_BRAKE_AT
