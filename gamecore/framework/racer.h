// The racer record of each truck in a race, human or computer-driven, and what acts on it each frame.
//
// Racers: one per truck in a race, human or computer-driven: the racer record, its creation from a contestant
// entry, its frame update along the path with the pick-up, its controls and their lockstep checksum, its
// gearbox, nitro and power-up slots, its game-mode counters, its tag and its performance rating.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/worldob.h"

#include <cstddef>
#include <cstdint>

typedef struct Racer_s Racer_t;
typedef struct RaceContestant_s RaceContestant_t;
typedef struct PhysicsCar_s PhysicsCar_t;
typedef struct PathSector_s PathSector_t;
typedef struct PathSectorChoices_s PathSectorChoices_t;
typedef struct ShadowCaster_s ShadowCaster_t;
typedef struct _tag_WorldSector_t WorldSector_t;
typedef struct PhysicsCar_s PhysicsCar_t;

// The controls of one racer, human or computer (24 bytes); the six words travel on the game link.
typedef struct RacerControls_s
{
    float fWheel;      // steering, -1..1
    float fThrottle;   // 0..1
    float fBrake;      // 0..1
    uint32_t nButtons; // button bits held this frame
    uint32_t nEdges;   // button press edges not yet consumed
    int16_t nGear;     // 0 neutral, 1..3 forward (the gearbox has three speeds)
    int16_t nLastGear; // the gear before; on the link, the last gear while in neutral
} RacerControls_t;

static_assert(sizeof(RacerControls_t) == 24, "the controls are six words");

// Racer flag bits.
#define RACER_FLAG_HUMAN 0x1         // driven by a human, at this or another cabinet
#define RACER_FLAG_PLAYER 0x2        // this cabinet's player
#define RACER_FLAG_REMOVED 0x4       // out of play
#define RACER_FLAG_FINISHED 0x8      // crossed the finish
#define RACER_FLAG_HUMAN_LIKE 0x80   // treated as a human for hits and pick-ups
#define RACER_FLAG_HOLD 0x100        // throttle and gear forced to 0
#define RACER_FLAG_HEADLIGHTS 0x1000 // headlights on
#define RACER_FLAG_SHORTCUT 0x2000   // on a shortcut
#define RACER_FLAG_OFF_TRACK 0x4000  // no valid world sector
#define RACER_FLAG_ON_PATH 0x8000    // a valid path sector was found this frame
#define RACER_FLAG_STARTED 0x40000   // the starter said go
#define RACER_FLAG_PICKUP 0x80000    // first phase of a pick-up flight
#define RACER_FLAG_FLAG_HOLDER 0x100000
#define RACER_FLAG_BOMB_HOLDER 0x200000
#define RACER_FLAG_TEAM 0x1000000          // the team colour
#define RACER_FLAG_NITRO 0x10000000        // nitro burns this frame
#define RACER_FLAG_MANUAL 0x20000000       // manual gearbox
#define RACER_FLAG_LINKED_HUMAN 0xC0000000 // contestant flag 0x2000; cleared when a computer takes over
#define RACER_FLAGS_HUMANISH (RACER_FLAG_HUMAN | RACER_FLAG_HUMAN_LIKE)

// Contestant flags the racer reads (besides those of gamecore/race/race.h).
#define RACER_CONTESTANT_HUMAN_LIKE 0x0200
#define RACER_CONTESTANT_REMOVED 0x1000
#define RACER_CONTESTANT_LINKED 0x2000

// Button bits of the controls.
#define RACER_BUTTON_VIEW0 0x100
#define RACER_BUTTON_VIEW1 0x200
#define RACER_BUTTON_VIEW2 0x400
#define RACER_BUTTON_NITRO 0x1800 // either nitro button
#define RACER_BUTTON_GEAR1 0x2000
#define RACER_BUTTON_GEAR2 0x4000
#define RACER_BUTTON_GEAR3 0x8000
#define RACER_BUTTON_SHIFTER 0xE001 // the shifter's bits as they are compared
#define RACER_BUTTON_START_A 0x1000
#define RACER_BUTTON_START_B 0x1000000
#define RACER_BUTTON_CODES 0x1001F00 // the bits the control-sequence codes look at

// Power-up slot states: one bit each, the word replaced as a whole on a change.
#define RACER_PUP_EMPTY 0x1
#define RACER_PUP_FILLING 0x2
#define RACER_PUP_READY 0x4
#define RACER_PUP_BURNING 0x8
#define RACER_PUP_LOCKED 0x10
#define RACER_PUP_EXHAUSTED 0x20
#define RACER_PUP_FINISHED 0x40
#define RACER_PUP_DONE 0x200 // or-ed in by the visual timer of the state when its animation ended
#define RACER_PUP_USE_FRAMES 7
#define RACER_NUM_PUP_TIMERS 7 // visual timers per slot

// A power-up slot (16 bytes).
typedef struct RacerPowerUp_s
{
    uint8_t nKind; // 0 nitro, 1 the second kind
    uint8_t nSpare;
    uint16_t nStateFrames; // counts down by one per frame while nonzero
    uint32_t nState;       // RACER_PUP_*
    float fAmount;         // seconds of use left
    float fCapacity;
} RacerPowerUp_t;

// A headlight of the truck model (12 bytes): its mesh light and the light's own intensity and size.
typedef struct RacerLamp_s
{
    ref32_t<Mesh3dLightDef_t> pLight;
    float fIntensity;
    float fSize;
} RacerLamp_t;

// A tail light (24 bytes): its mesh light and the light's own colour, intensity and size.
typedef struct RacerTailLamp_s
{
    ref32_t<Mesh3dLightDef_t> pLight;
    float afColour[3];
    float fIntensity;
    float fSize;
} RacerTailLamp_t;

// The computer driver's state inside the racer; the computer drivers give its fields their meaning.
typedef struct CarAIInfo_s
{
    uint32_t anSpare0[8];
    int32_t nSteerRun;     // the prediction's share of the steering, in steps of a frame
    int32_t nAiOrder;      // index in the computer list after the last sort
    int32_t nExplodePhase; // 0 intact; 1.. frames since the explosion; -1 wreck placed
    float fLastSteer;
    uint32_t nSpare48;
    float fThrottleLevel; // from the speed regulator, 0..1
    float fPredictSteer;  // the last steer the prediction solved
    float fTargetGap;     // feet from the regulator's target to the racer
    float fLeadRating;    // on the lead human: rating of its driving
    float fDamage;        // collision damage 0..1
    WorldOb_t Wreck;      // the burnt-out wreck left where the truck exploded
    uint32_t anSpare1[2];
    int32_t nMode; // 0 none, 2 chase, 3 hunt
    uint32_t nModeWord;
    int32_t nModeTimer;
    float fChaseStrength; // the aggression
    float fChaseBias;
    uint32_t anSpare2[9];
    int32_t nVoiceDelay; // frames until the voice plays; -1 none
    uint32_t nSpare3;
    ref32_t<void> pVoice;
    uint32_t nVoiceSample;
    uint32_t anSpare4[8];
    float fVoiceLevel;
    int32_t nVoiceFrames;
    uint32_t nSpare5;
    ref32_t<Racer_t> pTarget; // racer chased in modes 2 and 3
    uint8_t anSpare6[140];
    ref32_t<void> pAiData;   // the truck's prediction data object
    ref32_t<void> pAiPoints; // its point table
    ref32_t<PathSector_t> pAiSector;
} CarAIInfo_t;

// One of the four engine samples of a truck (16 bytes).
typedef struct RacerEngineSound_s
{
    uint32_t nSampleId;
    uint8_t nPan;
    uint8_t nVolume;
    uint8_t anSpare[2];
    ref32_t<void> pSound;
    ref32_t<Racer_t> pOwner;
} RacerEngineSound_t;

// The race sounds' state of a truck.
typedef struct RacerSound_s
{
    int32_t nNitroState; // 0 idle, 3 playing, 4 fading out
    ref32_t<void> pNitroSound;
    float afLastCompression[4];
    ref32_t<void> pShockSound;
    uint16_t nSpare;
    uint16_t nEngineLod; // 2 full, 1 one sample, 0 none
    uint32_t nChannelMask;
    RacerEngineSound_t aEngine[4];
    uint16_t nMaxSustainable;
    uint16_t nSoundFlags;
    LinkRoot_t Sustainable;
    ref32_t<void> apSlots[4];
} RacerSound_t;

// A step of a control-sequence code (16 bytes); a code is an array of steps ended by one whose mask is 0,
// whose action (may be null) runs when the code is completed.
typedef struct RacerCodeStep_s
{
    uint32_t nMask;
    uint32_t nValue;
    uint32_t nWindow; // frames; 0 waits
    void (*pAction)(Racer_t* racer);
} RacerCodeStep_t;

typedef void (*RacerFcn_t)(Racer_t* racer);

// The racer record, allocated zeroed from system memory and released with the race's memory.
struct Racer_s
{
    uint32_t nFlags;            // RACER_FLAG_*
    uint8_t nWobId;             // the truck index, as its world object's identifier
    uint8_t nSlot;              // its entry in the race description; the key of its control words on the link
    uint8_t nPlace;             // place in the race
    uint8_t nRaceByte;          // place among the humans
    uint8_t nLap;               // lap counter, 255 before the first crossing
    uint8_t nPathLostCountdown; // frames left before a pick-up with no path sector (10)
    uint8_t nStuckCountdown;    // frames left before a pick-up while stuck (60)
    uint8_t nStuckThrottleFrames;
    uint8_t nFlashFrames; // flash after a return to the track
    int8_t nFinishSteer;  // -1 or +1 after the finish
    uint8_t nPaintChar;   // '0' + paint scheme
    uint8_t nSpare15;
    ref32_t<WorldOb_t> pWorldOb;
    ref32_t<void> pAnim; // truck animation data, or null
    ref32_t<void> pDamage;
    ref32_t<void> pPowerUpVisuals; // the fourteen visual timers, or null
    ref32_t<ShadowCaster_t> pShadow;
    ref32_t<WorldSector_t> pTripSector; // sector for which tripwires were last fired
    ref32_t<PhysicsCar_t> pCar;
    ref32fn_t<RacerFcn_t> pDynamicsFcn;
    ref32fn_t<RacerFcn_t> pControlFcn;
    ref32fn_t<RacerFcn_t> pRacingControlFcn;
    RacerControls_t Controls;
    uint32_t nSpare76;
    ref32_t<WorldSector_t> pPlaceSector; // sector at placement
    ref32_t<PathSector_t> pPathSector;
    float fPathFraction; // 0..1 through the path sector
    float fLapDistance;  // feet into the current lap
    float fRaceDistance; // lap x track length + lap distance
    float fOdometer;
    float fPrevLapDistance;
    float fPrevRaceDistance;
    float fStepDistance; // ground distance moved this frame
    uint16_t nHoldScore; // flag or bomb holding counter; derby score
    int16_t nKeepImmunity;
    int16_t nForcedNitroFrames;
    int16_t nHandoffImmunity;
    int16_t nTagHighlightFrames;
    uint16_t nSnatches; // flags snatched; trucks destroyed in a derby
    float fDerbyPoints;
    float fFlagYaw, fFlagPitch;
    float fEngineValue;
    float fSpare136;
    float fDisplaySpeed;
    float fShiftUrgency;
    uint32_t nUrgencyFrames;
    float fSteerAngle;
    uint32_t nSpare156;
    ref32_t<WorldLight_t> pHeadlight; // the world object's light with id 100, or null
    float fHeadLevel;
    float fTailLevel;
    RacerLamp_t aHeadlights[4];
    RacerTailLamp_t aTailLights[4];
    CarAIInfo_t Ai;
    ref32_t<void> pChrome; // the truck's track chrome texture, or null
    Vec3_t StuckRef;
    float fStuckRadiusSq;
    uint32_t nOffGroundFrames;
    ref32_t<PathSector_t> pPickupSector;
    uint32_t nPickupActive; // frames of the pick-up under way, 0 without one
    RacerPowerUp_t Nitro;
    RacerPowerUp_t Boost;
    RacerSound_t Sound;
    ref32_t<const RacerCodeStep_t> pCodeStep;
    uint16_t nCodeCountdown;
    int16_t nCodeGrace;
    uint8_t nStartState; // start-line code state 0..6
    uint8_t bWheelieStart;
    uint8_t bNitroStart;
    uint8_t nSpareStart;
    ref32_t<Racer_t> pHeavyHitBy;
    uint32_t nStatFrames;
    float fStatSpeedRatio;
    uint32_t nStatBit2Frames;
    uint32_t nStatBit1Frames;
    float fStatUrgency;
    float fStatPhysics;
    uint16_t nShortcuts;
    uint16_t nShortcutFrames;
};

static_assert(offsetof(Racer_t, nLap) == 8, "tripwires match the lap byte at 8");
static_assert(sizeof(Racer_t) == 1192, "the checksum sums a racer's 298 words");

// What the lockstep checksum leaves out because a cabinet computes it alone (its own addresses, sound,
// lights, presentation and effects), named once here for the clean copies.
#define RACER_CHECKSUM_FLAGS 0x10000708u     // racer flags the sum keeps
#define RACER_CHECKSUM_CAR_FLAGS 0x30FFFFFFu // physics car flags the sum keeps
#define RACER_CHECKSUM_TIRE_FLAG 0x1000u     // tire flag the sum leaves out

// A span of a record: offset and size in bytes.
typedef struct RacerSpan_s
{
    uint16_t nAt;
    uint16_t nSize;
} RacerSpan_t;

// The racer's fields that the sum keeps (all others are zero in the clean copy), ended by a zero size.
extern const RacerSpan_t Racer_aChecksumKept[];
// The physics car's and each tire's fields the sum leaves out (the rest is kept), ended by a zero size.
extern const RacerSpan_t Racer_aChecksumCarDropped[];
extern const RacerSpan_t Racer_aChecksumTireDropped[];

// What the racers call in the rooms above them (the announcer, the HUD), filled by those modules at their
// start; a null member is skipped.
typedef struct RacerHooks_s
{
    void (*pfnAnnounce)(int kind, int a, int b, int priority, uint32_t sample); // an announcement
    void (*pfnInit3dFlag)(void** frames, int count); // the HUD's carried flag or bomb frames
    void (*pfnSetFlag3DScale)(float scale);          // the HUD's scale of the carried model
    // The announcer's word on a hit between two trucks, one of them human-like: the velocities before it,
    // which truck moved into the other, and each one's signed change of speed.
    void (*pfnCollideAnnounce)(Racer_t* a, Racer_t* b, const Vec3_t* velA, const Vec3_t* velB, int aHits,
                               int bHits, float impactA, float impactB);
} RacerHooks_t;
extern RacerHooks_t Racer_Hooks;

// Module state
// ---------------------------------------------------------------------------------------------------------
// The local player's racer, or NULL.
extern Racer_t* Racer_pPlayer;
// The local player's chosen camera view: 0, 1 or 2.
extern unsigned short Racer_nCurrentCamera;
// The view shown.
extern unsigned short Racer_nShownCamera;
// The dynamics step every racer gets: racer_DriveCar.
extern RacerFcn_t Racer_pDynamicsFcn;
extern uint32_t Racer_nActive;
extern uint32_t Racer_nMyActive; // slots created by this cabinet
extern int Racer_bPlayerUsedNitro;
extern int Racer_bEnableViewChange;
extern int Racer_bChangeViews;
extern int Racer_nTrisDrawn;
extern float Racer_fBaseFOV;
extern float Racer_fDeltaFOV;
// Blend of the steady camera, 0..1.
extern float Racer_fSteadyBlend;
// The active control-sequence codes, ended by a null entry.
extern const RacerCodeStep_t* const Racer_apSecretCodes[];

// Module
// ---------------------------------------------------------------------------------------------------------
// Game module row: the field of view pair, then racer_Reset; 1.
int racer_ModuleInit(void);
// Reset list row: the module's state back to its defaults for a new mode.
void racer_Reset(void);
// Remembers the track's index character for the chrome texture names.
void racer_LoadTrackInfo(uint8_t track);

// Creation and set-up
// ---------------------------------------------------------------------------------------------------------
// The racer of a contestant entry, its truck model, physics car and parts set up; null when memory is short
// or the truck's wheel data cannot carry a car.
Racer_t* racer_Init(const RaceContestant_t* contestant);
// The record's state for a new racer of slot on the world object (everything else zero).
void racer_Clear(Racer_t* racer, WorldOb_t* ob, int slot, int paintChar, int human);
// Completes a racer placed on its start position: in the world, on the ground, on the path, its drivers set.
void racer_FinalSetup(Racer_t* racer);
// Takes a computer truck out of play; 0 when it was already hidden; the local player is left as it is.
int racer_Delete(Racer_t* racer);
// Holds the truck out of a demo race (attract mode's player, who has not put a coin in): its collision object
// inactive (flag 0x1), its control, racing-control and dynamics steps cleared, so that it neither drives nor
// meets the others. A null racer or one without a world object is left alone.
void racer_HoldOutOfDemo(Racer_t* racer);
// After the race: the truck's race sounds stop and the force-feedback wheel leaves the car.
void racer_CleanUpAfterRace(Racer_t* racer);
// Drops the truck onto the ground below it.
void racer_PlaceCarOnGround(Racer_t* racer);
// The world object's tracking sphere refreshed; its sector, position and radius taken for the racer.
void racer_SetObData(Racer_t* racer, int force);
// Headlights on (nonzero) or off.
void racer_LightsOn(Racer_t* racer, int on);
// Fires the tripwires between the last sector and the present one; flag 0x4000 when there is no valid one.
void racer_UpdateTripwires(Racer_t* racer);
// 1 when the world object's sector is valid (reachable from the last, or found among its sectors); else 0.
int racer_GetValidSector(Racer_t* racer);
// Wind generator callback of the truck: 0 when set, -1 without a wind generator.
int racer_GenerateWind(WorldOb_t* ob);
// Draw callback of the truck's world object.
void racer_Draw(WorldOb_t* ob);
// Where the carried flag or bomb stands, in the truck model's frame.
void racer_CalcBombPos(Vec3_t* out, const Racer_t* racer);

// Frame update and pick-ups
// ---------------------------------------------------------------------------------------------------------
// The racer's frame: power-ups, controls, hold, dynamics, off-ground test, view, gearbox fallback, path.
void racer_UpdateDynamics(Racer_t* racer);
// The dynamics step of a driving truck.
void racer_DriveCar(Racer_t* racer);
// Path sector, lap and race distance, shortcuts, stuck test.
void racer_UpdatePathInfo(Racer_t* racer);
// The path query of a racer.
typedef struct RacerPathQuery_s
{
    Racer_t* pRacer;
    Vec3_t Pos;
    PathSector_t* pCurrent; // in: the current sector (hint)
    PathSector_t* pSector;  // out: the candidate
    float fDistAbove;       // out: height above the path
} RacerPathQuery_t;
// 1 found near the path network, -1 found by plain lookup, 0 refused.
int racer_GetPath(RacerPathQuery_t* query);
// 1 to accept candidate as the racer's new path sector, 0 to refuse it (2,100 ft or more along the lap).
int racer_ValidatePathSector(Racer_t* racer, PathSector_t* candidate, int strict);
// 1 while the truck is held in its stuck sphere with the throttle down.
int racer_IsStuck(Racer_t* racer);
// Lifts the truck back onto the road distance feet ahead; nothing while a pick-up is under way.
void racer_InitPickUp(Racer_t* racer, float distance);
// The path sector distance ahead of fraction along the centre line and the point in it to *dest.
PathSector_t* racer_CalcPickupDest(Racer_t* racer, Vec3_t* dest, float distance, float fraction);
// The pick-up's branch at a fork ahead: the longest branch.
int racer_PickupNextPathCB(PathSectorChoices_t* choices, PathSector_t* from);
// The pick-up's branch at a join behind: the longest branch.
int racer_PickupPrevPathCB(PathSectorChoices_t* choices, PathSector_t* from);
// The longest branch without flag 0x4000000; 0 when none is longer than 0.
int racer_DeterminePickupPathsChoice(PathSectorChoices_t* choices);
// The dynamics step of a pick-up flight.
void racer_ReturnToRace(Racer_t* racer);
// Shows a view of the player's truck; nothing when the race cameras refuse it.
void racer_SetCameraView(unsigned short view, int keepLamps);
// The starter's go.
void racer_StartRacer(Racer_t* racer);
// The racer finished.
void racer_SetFinishState(Racer_t* racer);
// Requests a wheelie.
void racer_DoWheely(Racer_t* racer);
// The new lap byte after a crossing forward (nonzero) or backward; never below 255 (-1).
uint8_t racer_UpdateLap(Racer_t* racer, int forward);

// Controls, checksum and codes
// ---------------------------------------------------------------------------------------------------------
// Process of the game list: publishes this cabinet's controls.
void racer_SendLocalControls(void* process);
// Control function of human racers: the words of the cabinet that drives the racer; a racer no cabinet drives
// any more becomes a computer driver.
void racer_GetControls(Racer_t* racer);
// The control step on this frame's six words of the racer's cabinet: brought into range, the gear, the codes
// and the nitro.
void racer_TakeControlWords(Racer_t* racer, const uint32_t words[6]);
// Brings control words into range: NaN to 0, wheel -1..1, throttle and brake 0..1, gears 0..3.
void racer_ClampControls(RacerControls_t* controls);
// The lockstep checksum of the racer's simulation state.
uint32_t racer_CalcCheckSum(Racer_t* racer);
// A static copy of the racer's physics car prepared for the checksum, overwritten by the next call.
PhysicsCar_t* racer_GetCleanPhysicsCar(Racer_t* racer);
// A static copy of the racer prepared for the checksum, overwritten by the next call.
Racer_t* racer_GetCleanRacer(Racer_t* racer);
// A static copy of the racer's computer-driver record prepared for the checksum, overwritten by the next
// call.
CarAIInfo_t* racer_GetCleanCarAIInfo(Racer_t* racer);
// Follows the start-line codes pressed during the countdown.
void racer_HandleStartLineCodes(Racer_t* racer);
// Follows the control-sequence codes pressed after the start, step by step.
void racer_HandleSecretCodes(Racer_t* racer);

// Gearbox, nitro and power-up slots
// ---------------------------------------------------------------------------------------------------------
// Automatic shifting: neutral before the start, then gears 1..3 chosen by the drive each would give, while
// the rear wheels touch the ground.
void racer_AutoTrans(Racer_t* racer);
// How strongly a manual driver should change gear, 0..1.
float racer_CalcUnitShiftUrgency(Racer_t* racer);
// The nitro buttons to slot 0; 1 when nitro burned this frame.
int racer_HandleNitro(Racer_t* racer);
// Burns one frame of nitro: 1 when it burned.
int racer_UseNitro(Racer_t* racer);
// Ends a burn (hard: at once); the slot's state.
uint32_t racer_EndNitro(Racer_t* racer, int hard);
// Sets up an empty power-up slot of kind holding at most capacity.
void racer_PowerUpInit(RacerPowerUp_t* slot, uint8_t kind, float capacity);
// 1 when the slot can be used.
int racer_PowerUpReady(const RacerPowerUp_t* slot);
// Uses amount of the slot: 0 when it is not ready.
int racer_PowerUpUse(RacerPowerUp_t* slot, float amount);
// Adds amount up to the capacity; the amount actually added.
float racer_PowerUpAddPower(RacerPowerUp_t* slot, float amount);
// The previous state; the frames restart when the state changes.
uint32_t racer_PowerUpSetState(RacerPowerUp_t* slot, uint32_t state);
// Steps both slots from their visual timers.
void racer_ManagePowerUps(Racer_t* racer);
// Nitro power-ups near a flying truck collected; the number of list entries visited.
int racer_GetNitros(Racer_t* racer);

// Game modes, tags and rating
// --------------------------------------------------------------------------------
// A running racer's frame in the alternate game types: holding scores and points, derby points.
void racer_UpdateMultiPlayerModes(Racer_t* racer);
// Adds a running racer's frame to the driving statistics that give its performance rating.
void racer_UpdatePerformanceStats(Racer_t* racer);
// 1 when the flag changed hands.
int racer_SnagTheFlag(Racer_t* carrier, Racer_t* taker, int hardHit);
// 1 when the bomb changed hands.
int racer_BombHandoff(Racer_t* receiver, Racer_t* giver);
// Explodes the bomb on the racer: its truck tumbles, the explosion plays (announced for the player).
void racer_BombExplode(Racer_t* racer);
// The explosion particle, or null.
void* racer_PlayExplosion(Racer_t* racer);
// Scores a derby hit on other for racer: points for the hit, kills when it destroyed other.
void racer_TrackDamageIDid(Racer_t* racer, float hit, int destroyed, Racer_t* other);
// 1 when the tag texture loaded for the game type.
int racer_LoadRacerTags(uint8_t gameType);
// Draw-list process: the tags over the trucks of the race (a process argument, unused).
void racer_DrawAllRacerTags(void* process);
// Draws the racer's tag over its truck or at the screen edge; 1 when handled.
int racer_ShowRacerTag(Racer_t* racer);
// Loads the carried flag's frames for the race.
void racer_Load3dFlag(void);
// Loads the carried bomb's frames for the race.
void racer_Load3dBomb(void);
// The carried flag's or bomb's frames loaded for the race; their count.
int racer_CarriedFrames(void*** frames);
// The rating 0..1; the weak categories' ids into list (size entries, -1 after the last).
float racer_GetPerformance(Racer_t* racer, int* list, int size);
