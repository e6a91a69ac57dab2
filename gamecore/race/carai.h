// The computer drivers: how they drive, steer, regulate speed and share their difficulty.
//
// Computer drivers: their racer lists, the per-frame driving along the path network with its hints, the
// predictive steering from recorded trajectories, the speed regulation against the humans, the adaptive
// difficulty shared over the link, and the damage and explosions of their trucks.
#pragma once

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/paths.h"

#include <cstdint>

#define CARAI_MAX_RACERS 16
#define CARAI_TABLE_SIZE 32        // entries of the slip and throttle tables
#define CARAI_NUM_EXCITE 6         // entries of the excitement tables
#define CARAI_NUM_EXPLODE_SOUNDS 4 // explosion samples taken in turn
#define CARAI_MAX_EXPLOSIONS 3     // computer trucks that may explode in a race outside the special mode

// Path hint bits of a sector's word for a truck (its low 16 bits).
#define CARAI_HINT_LANE_RIGHT 0x1 // lane 0.8
#define CARAI_HINT_LANE_LEFT 0x2  // lane 0.2
#define CARAI_HINT_LANE_SLIP 0x4  // lane from the slip index; no predictive steering
#define CARAI_HINT_SLIP_SHIFT 3   // 5 bits: index into carAI_slipDiffs
#define CARAI_HINT_SLIP_NEGATE 0x100
#define CARAI_HINT_THROTTLE_SHIFT 9 // 5 bits: index into carAI_throttleTab, 0 full throttle
#define CARAI_HINT_NITRO 0x4000

// Columns of a carAI_TrackInfo row.
#define CARAI_TI_SPACING 0   // feet between computer trucks in the pack
#define CARAI_TI_LAP_TICKS 2 // carAI_minLapsPerTick is its reciprocal
#define CARAI_TI_CHASE 3     // initial chase strength
#define CARAI_TI_GAP_AHEAD 4 // feet ahead of the lead human
#define CARAI_TI_UPPER 5     // upper pack speed factor
#define CARAI_TI_LOWER 6     // lower pack speed factor

// The four difficulty figures of a cabinet, carried in the game link's start data (16 bytes).
typedef struct CarAINetInfo_s
{
    float winRate;     // wins / plays
    float targetRate;  // the operator's target share of wins
    float excite;      // excitement scale of the recent races
    float trackFactor; // 1.75 - base difficulty x 0.01
} CarAINetInfo_t;

static_assert(sizeof(CarAINetInfo_t) == 16, "the difficulty figures are four floats");

// Header of a prediction data object; the samples follow.
typedef struct CarAIPredictHeader_s
{
    int32_t step;     // angle step of the samples, degrees
    int32_t settings; // steering settings per speed set
    int32_t speeds;   // speed sets
    int32_t unused;
} CarAIPredictHeader_t;

// A recorded (or blended) trajectory point in the truck's starting frame: x to the turning side, z ahead,
// t frames.
typedef struct CarAIPoint_s
{
    float x, z, t;
} CarAIPoint_t;

// A path section in the truck's frame: entry-left, entry-right, exit-right, exit-left.
typedef struct CarAISection_s
{
    Vec2_t aCorner[4];
} CarAISection_t;

// The boundary test's result: the section and the code (-1 inside, 0 wide, 1 inside edge, 2 out through the
// last exit, 3 out backwards, 4 no edge).
typedef struct CarAIBounds_s
{
    int nSection;
    int nCode;
} CarAIBounds_t;

// The steering a predictive solution gives.
typedef struct CarAISteer_s
{
    float fSteer;
} CarAISteer_t;

// Module state ------------------------------------------------------------------------------------------

extern Racer_t* carAI_AIPositions[CARAI_MAX_RACERS];
extern Racer_t* carAI_HumanPositions[CARAI_MAX_RACERS];
extern Racer_t* carAI_PseudoHumanPositions[CARAI_MAX_RACERS];
extern int carai_NumAI;
extern int carai_NumHuman;
extern int carai_NumPseudoHuman;
extern float carAI_ooNumAI;     // 1 / computer count (0 without one)
extern float carAI_ooNumHuman;  // 1 / human count (0 without one)
extern float carAI_ooNumRacers; // 1 / all three counts (0 without one)
extern int carAI_ReSortInterval;
extern Racer_t* carAI_curAI; // the racer being driven
extern Vec2_t carAI_curAIPos;
extern int carAI_cameraOnAI;
extern int carAI_ballsOutAI;
extern int gAutoDrive;
extern float carAI_minLapsPerTick;
extern unsigned carAI_numPredict, carAI_numNonPredict;
extern unsigned carAI_numTrajectoryTests; // trajectories walked through the sections (statistics)
// The leading human (smallest place), or null; where it stands against the pack (0 back .. 1 front).
extern Racer_t* carAI_curLeadHuman;
extern float carAI_leadHumanPosition;
extern float carAI_leadScore;
extern float carAI_curScoreScale;
extern CarAINetInfo_t carAI_netInfo;
extern int carAI_numExplodedCars;
extern int carAI_curExplodeIndex;
extern uint32_t carAI_explodeSounds[CARAI_NUM_EXPLODE_SOUNDS];
extern int carAI_blowUpHuman;
extern int carAI_quarleMode;

extern const float carAI_TrackInfo[RACE_NUM_TRACKS][8];
extern const float carAI_slipDiffs[CARAI_TABLE_SIZE];
extern const float carAI_throttleTab[CARAI_TABLE_SIZE];
extern const float carAI_ExciteWeights[CARAI_NUM_EXCITE];
extern const float carAI_ExciteScale[CARAI_NUM_EXCITE];

// Module, set-up and lists --------------------------------------------------------------------------------

// carAI_Reset; 1.
int carAI_ModuleInit(void);
// Lists, counts, flags and explosion count cleared, the lead score 1.0, the truck explosions reset; 1.
int carAI_Reset(void);
// At final set-up: the racer's path hint, prediction data and wreck.
void carAI_InitCARAI(Racer_t* racer);
// At final set-up: the racer appended to the human, taken-over or computer list.
void carai_InitAIRank(Racer_t* racer);
// The racer's driving state cleared.
void carAI_InitCAI(Racer_t* racer);
// After every racer is placed: start order, driving state, callbacks, score scale, sort, random seed.
void carAI_PreRaceInit(void);
// Sorts the computer list by race distance, largest first; the count.
int carAI_AISort(void);
// The racer leaves the computer list.
void carAI_KillAI(Racer_t* racer);
// A human racer is taken over by a computer driver.
void carAI_HumanToAI(Racer_t* racer);
// The pack spacing row of the running race's track (row 0's values for a row without them).
const float* carai_TrackRow(void);
// The hint word of the racer's truck in a sector (low 16 bits).
uint32_t carai_Hints(const PathSector_t* sector, const Racer_t* racer);
// Lane, slip value and path throttle of a hint word at a speed (ft/s).
void carai_DecodeHints(uint32_t hints, float speed, float* lane, float* slip, float* throttle);
// Look-ahead distance (feet) at a speed (ft/s).
float carai_LookAhead(float speed);

// Driving ------------------------------------------------------------------------------------------------

// Control function of a computer-driven racer.
void carAI_GenerateControls(Racer_t* racer);
// The branch a computer truck takes at a fork ahead, chosen by where it stands: the branch index.
int carAI_DeterminPathsChoiceNext(PathSectorChoices_t* choices, PathSector_t* sector);
// The branch a computer truck takes at a join behind it, by the branches' back ends: the branch index.
int carAI_DeterminPathsChoicePrev(PathSectorChoices_t* choices, PathSector_t* sector);
// The geometric choice from carAI_curAIPos (edges of the branches' back ends when backward).
int carAI_DeterminPathsChoice(PathSectorChoices_t* choices, int backward);
// The branch toward the target racer: its index, -1 or -2 when it does not decide.
int carAI_DetermineNextSectorToTarget(Racer_t* racer, Racer_t* target, PathSectorChoices_t* choices,
                                      PathSector_t* sector);
// The branch that leads back from toward to from within budget feet; -1 when none.
int carAI_sectorSeek(PathSector_t* from, PathSector_t* toward, PathSectorChoices_t* choices, float budget);
// An exploded human-like truck: the explosion at 30 frames, the pick-up at 75.
void carAI_HandleHumanPhase1(Racer_t* racer);
// A plain guide-point driver (steer to the path's guide point, ease off for the curve ahead): steering and
// pedals for the racer, the gear untouched. Test drivers use it.
void carai_GuideControls(Racer_t* racer, RacerControls_t* out);
// The same driver toward the guide point at lane across the path's guide span (0 .. 1, 0.5 its middle).
void carai_GuideControlsInLane(Racer_t* racer, RacerControls_t* out, float lane);

// Predictive steering ------------------------------------------------------------------------------------

// 1 when size bytes at data are prediction data the solver can use: a step of 1..180 dividing 180, settings
// and speed sets of at least 1 (and at most 64), a size that matches, samples within 100,000 ft and
// 0 < t <= 100,000 frames, and each set's speed (its first sample's) at most 10,000 ft/s.
int carAI_CheckPredictionData(const void* data, unsigned size);
// 0 with a steering value in out, -1 (no sector ahead), -6 (no section solved) or -7 (too slow).
int carAI_GenerateAlternateSteer(Racer_t* racer, PathSector_t* sector, const Vec3_t* position,
                                 const Vec3_t* velocity, const Vec2_t* facing, int found, int unused,
                                 CarAISteer_t* out, float lane, float slip);
// The section solver for one speed set: a steering value -1..1 or a code below -1.
float carAI_GenerateAlternateSteer3(const Vec2_t* D, const Vec2_t* P, const CarAISection_t* sections,
                                    float angle, float u, const CarAIPredictHeader_t* header,
                                    const CarAIPoint_t* table, float side, int found, int unused0,
                                    int unused1, int* count, float g, float slip);
// The point of one setting's samples at angle degrees: an index code (see the trajectory rule).
int carAI_GetPredictedAnglePoint(float angle, const CarAIPredictHeader_t* header, const CarAIPoint_t* samples,
                                 CarAIPoint_t* out, float ooStep);
// out_i = b_i + w (a_i - b_i).
void carAI_GetInterpolatedSet(const CarAIPoint_t* a, const CarAIPoint_t* b, CarAIPoint_t* out, float w,
                              int count);
// Walks the trajectory through the sections; 0 with the result in out.
int carAI_DetermineBoundsIntersection(const CarAISection_t* sections, int count, const CarAIPoint_t* points,
                                      int pointCount, CarAIBounds_t* out, float side);

// Speed regulation ---------------------------------------------------------------------------------------

// Target distance and throttle level of the racer against the lead human; the target gap (feet).
float carAI_HighLevelAdjustment(Racer_t* racer, float pathThrottle, int nitroHint, const Vec2_t* heading);
// Top speed of a car in feet per frame.
float carAI_GetTopSpeed(PhysicsCar_t* car);
// Steering offset toward a power-up ahead.
float carAI_DetermineNitroAdjust(const Vec2_t* heading, const Vec3_t* position);
// Steers away from the truck ahead.
void carAI_InlineAvoid(Racer_t* racer);
// Signed lap-distance gap to the nearest human (positive: the racer is ahead); the largest float without.
float carAI_DetermineNearestHumanDist(Racer_t* racer);
// 0..2: how far the racer is from the nearest human.
float carAI_DetermineStageVal(Racer_t* racer);
// Fades the racer's voice level and plays its next line once the delay runs out; once a frame.
void carAI_SoundWork(Racer_t* racer);
// The voice's sound callback: follows the racer's truck, and forgets the voice once it has stopped; 0.
int carAI_SoundCB(struct Sound_s* sound);

// Difficulty, link data, collisions ----------------------------------------------------------------------

// This cabinet's figures for a track, published to the link.
void carAI_FillLocalNetInfo(uint8_t track);
// The combined figures of every linked cabinet, each checked and clamped first.
void carAI_FillBestNetInfo(void);
// carAI_curScoreScale from the figures.
void carAI_DetermineScoreScale(void);
// The score scale of a set of figures, linked or not (non-finite figures already left out).
float carai_ScoreScaleOf(const CarAINetInfo_t* info, int linked);
// Brings a cabinet's figures into range: 1 when every figure was finite, 0 when any was left out (replaced).
int carai_SanitizeNetInfo(CarAINetInfo_t* info);
// Truck-to-truck collision callback.
void carAI_CollideCB(Racer_t* a, Racer_t* b, const Vec3_t* pa, const Vec3_t* pb, int aHits, int bHits,
                     float sa, float sb);
// Truck-to-object collision callback.
void carAI_CollideRacerAndWob(Racer_t* racer, WorldOb_t* ob, const Vec3_t* vr, const Vec3_t* vo);
// Collision response hook; does nothing.
void carAI_CollideResponseCB(void* a, void* b, void* c, void* d, void* e, void* f, void* g);
// Set the two explosion flags (nonzero: 1).
void carAI_BlowUpHumans(int on);
// Lets every wrecked computer truck explode past the race's explosion cap (on non-zero), or not.
void carAI_QuarleMode(int on);
