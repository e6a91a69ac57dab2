// Racers' controls over the link and their lockstep checksum.
//
// Racers' controls: this cabinet's controls published on the link, every human racer's fetched from it and
// brought into range, the lockstep checksum of a racer's simulation state, and the start-line and
// control-sequence codes.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/terrain.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/framework/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/trucks.h"
#include "gamecore/track/weather.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "vornt/base/xclib.h"
#include "vornt/engine3d/glcount.h"

#include <cmath>
#include <cstring>

// Local controls are gathered into a six-word record and published; the words fetched for a human
// racer are clamped and drive gear choice, codes and nitro in one control step. Gears and
// unconsumed edges live in the racer's record and go out again with the next publish. If the link
// has no words for a racer, the computer driver takes over. For the checksum, copies of the
// simulation state are stripped of values that may differ between cabinets, then summed with the
// pose and the controls.
#define RACER_MAX_GEAR 3
#define RACER_NITRO_LAMPS 8 // lamp bit of slot 0; slot 1 the next bit
#define RACER_BLINK_RATE 0.05f

ControlsInputState_t Controls_Local;

static float _Clamp(float v, float lo, float hi)
{
    // NaN is the one value that differs from itself. It would fail both comparisons below and pass
    // through, so it becomes 0, which lies inside the ranges used here.
    if (!(v == v))
        return 0.0f;
    return v < lo ? lo : (v > hi ? hi : v);
}

static int16_t _ClampGear(int16_t g)
{
    return g < 0 ? 0 : (g > RACER_MAX_GEAR ? RACER_MAX_GEAR : g);
}

void racer_ClampControls(RacerControls_t* c)
{
    c->fWheel = _Clamp(c->fWheel, -1.0f, 1.0f);
    c->fThrottle = _Clamp(c->fThrottle, 0.0f, 1.0f);
    c->fBrake = _Clamp(c->fBrake, 0.0f, 1.0f);
    c->nGear = _ClampGear(c->nGear);
    c->nLastGear = _ClampGear(c->nLastGear);
}

// The six words of a record of controls, and back.
static void _ToWords(const RacerControls_t* c, uint32_t words[6])
{
    // The copy takes the size of the record, so RacerControls_t must not outgrow the 24 bytes of
    // the words.
    memcpy(words, c, sizeof *c);
}

static void _FromWords(RacerControls_t* c, const uint32_t words[6])
{
    memcpy(c, words, sizeof *c);
}

// The view a frame's view edges select (0x200 over 0x100 over 0x400), all of them consumed; -1 for none.
int racer_TakeViewEdges(uint32_t* edges)
{
    // Ordered from weakest to strongest, because a later match overwrites view. With VIEW2 and
    // VIEW0 both set, view becomes 2 and then 0, and both bits are cleared.
    static const struct
    {
        uint32_t nBit;
        int nView;
    } kOrder[] = {{RACER_BUTTON_VIEW2, 2}, {RACER_BUTTON_VIEW0, 0}, {RACER_BUTTON_VIEW1, 1}};
    int view = -1;
    for (const auto& o : kOrder)
        if (*edges & o.nBit)
        {
            *edges &= ~o.nBit;
            view = o.nView;
        }
    return view;
}

void racer_SendLocalControls(void*)
{
    Racer_t* racer = Racer_pPlayer;
    if (!racer)
        return;
    RacerControls_t out;
    memset(&out, 0, sizeof out);
    out.fWheel = Controls_InputState.fWheel.load();
    out.fThrottle = Controls_InputState.fThrottle.load();
    out.fBrake = Controls_InputState.fBrake.load();
    out.nButtons = Controls_InputState.nButtons.load();
    Controls_Local.fWheel = out.fWheel;
    Controls_Local.fThrottle = out.fThrottle;
    Controls_Local.fBrake = out.fBrake;
    Controls_Local.nButtons = out.nButtons;
    // The exchange takes and clears the pending edges in one atomic step, so a press arriving
    // meanwhile waits for the next call. Edges the racer has not consumed are sent again, because
    // taking new words replaces its whole record.
    out.nEdges = racer->Controls.nEdges | Controls_InputState.nEdges.exchange(0);
    Controls_Local.nEdges = 0;
    out.nGear = racer->Controls.nGear;
    // The engaged gear becomes the last gear, against which _ManualGear compares the shifter. In
    // neutral the older gear is kept: gear 0 with last gear 2 still sends 2.
    out.nLastGear = racer->Controls.nGear ? racer->Controls.nGear : racer->Controls.nLastGear;
    PhysicsCar_t* car = racer->pCar;
    // While view changes are barred, by a finished race, a roll, a spin-out or a crash, the view
    // edges stay in the record and are published with it. Otherwise they are taken out first.
    if (Racer_bEnableViewChange && !(racer->nFlags & RACER_FLAG_FINISHED) &&
        !(car->nFlags & (PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_CRASH)))
    {
        Racer_bChangeViews = 0;
        int view = racer_TakeViewEdges(&out.nEdges);
        if (view >= 0)
        {
            racer_SetCameraView((unsigned short)view, 0);
            Racer_bChangeViews = 1;
        }
    }
    racer_ClampControls(&out);
    uint32_t words[6];
    _ToWords(&out, words);
    gamenet_SetLocalRacerControls(words);
    const RacerPowerUp_t* slots[2] = {&racer->Nitro, &racer->Boost};
    for (int i = 0; i < 2; i++)
    {
        unsigned lamp = RACER_NITRO_LAMPS << i;
        // The counter times 0.05 gains one whole unit in 20 frames, and its lowest bit blinks the
        // lamp: dark for frames 0 to 19, lit for 20 to 39.
        if ((slots[i]->nState & RACER_PUP_READY) && ((int)(Gameloop_fFrameCounter * RACER_BLINK_RATE) & 1))
            controls_TurnLightsOn(lamp);
        else
            controls_TurnLightsOff(lamp);
    }
}

// A racer whose cabinet left the link drives on as a computer driver.
static void _HandOverToComputer(Racer_t* racer)
{
    racer->nFlags &= ~(RACER_FLAG_HUMAN | RACER_FLAG_LINKED_HUMAN);
    int type = Race_pCurrentRace ? Race_pCurrentRace->nGameType : RACE_GAME_RACE;
    if (type == RACE_GAME_DERBY || type == RACE_GAME_SNAG_THE_FLAG || type == RACE_GAME_BOMBS_AWAY)
        racer->nFlags |= RACER_FLAG_HUMAN_LIKE;
    carAI_HumanToAI(racer);
    racer->pControlFcn = racer->pRacingControlFcn = carAI_GenerateControls;
    Audits.SystemStats.nNumLostPlayersDuringARace++;
}

// The manual shifter: the gear its buttons select, and the shift request of a change.
static void _ManualGear(Racer_t* racer)
{
    RacerControls_t* c = &racer->Controls;
    static const struct
    {
        uint32_t nButtons;
        int16_t nGear;
    } kShifter[] = {{RACER_BUTTON_GEAR1, 1}, {RACER_BUTTON_GEAR2, 2}, {RACER_BUTTON_GEAR3, 3}};
    // The shifter bits must equal one entry exactly. With none held, or a combination not listed,
    // the gear stays as it was.
    uint32_t v = c->nButtons & RACER_BUTTON_SHIFTER;
    for (const auto& s : kShifter)
        if (v == s.nButtons)
            c->nGear = s.nGear;
    PhysicsCar_t* car = racer->pCar;
    // A change from or to neutral asks for no shift. Going from 3 to 2 requests a downshift and
    // clears the upshift request, so the two are not set together.
    if (c->nLastGear && c->nGear && c->nLastGear != c->nGear)
    {
        if (c->nGear < c->nLastGear)
            car->nFlags = (car->nFlags & ~RACER_CAR_UPSHIFT) | RACER_CAR_DOWNSHIFT;
        else
            car->nFlags = (car->nFlags & ~RACER_CAR_DOWNSHIFT) | RACER_CAR_UPSHIFT;
    }
}

// The control step on the racer's controls.
static void _ControlStep(Racer_t* racer)
{
    // The words come from another cabinet: every cabinet brings them into range the same way before the
    // physics reads them.
    racer_ClampControls(&racer->Controls);
    RacerControls_t* c = &racer->Controls;
    if (!(racer->nFlags & RACER_FLAG_STARTED))
        c->nGear = 0;
    else if (racer->nFlags & RACER_FLAG_MANUAL)
        _ManualGear(racer);
    else
        racer_AutoTrans(racer);
    if (racer->nFlags & RACER_FLAG_STARTED)
        racer_HandleSecretCodes(racer);
    else
        racer_HandleStartLineCodes(racer);
    racer_HandleNitro(racer);
}

// Overwrites the racer's whole record, gears and edges included, so whatever must outlast the
// frame has to be in the words.
void racer_TakeControlWords(Racer_t* racer, const uint32_t words[6])
{
    _FromWords(&racer->Controls, words);
    _ControlStep(racer);
}

void racer_GetControls(Racer_t* racer)
{
    uint32_t words[6];
    if (gamenet_GetRacerControls(racer->nSlot, words))
    {
        racer_TakeControlWords(racer, words);
        return;
    }
    // The controls keep last frame's values for this frame.
    _HandOverToComputer(racer);
    _ControlStep(racer);
}

// The checksum
// ---------------------------------------------------------------------------------------------------

#define RACER_SPAN(S, f)                                                                                     \
    {                                                                                                        \
        (uint16_t) offsetof(S, f), (uint16_t)sizeof(((S*)0)->f)                                              \
    }
// Includes the field from and stops before the field to, taking in whatever lies between them.
#define RACER_SPAN_TO(S, from, to)                                                                           \
    {                                                                                                        \
        (uint16_t) offsetof(S, from), (uint16_t)(offsetof(S, to) - offsetof(S, from))                        \
    }

// A racer field outside these spans stays zero in the copy and goes unchecked, so a new field that
// affects the simulation must lie inside one. The entry of size 0 ends the list.
const RacerSpan_t Racer_aChecksumKept[] = {
    RACER_SPAN_TO(Racer_t, nFlags, nSpare15), // flags (masked), identity, lap and countdown bytes
    RACER_SPAN_TO(Racer_t, Controls, pPlaceSector),
    RACER_SPAN_TO(Racer_t, fPathFraction, fFlagYaw),
    RACER_SPAN(Racer_t, fShiftUrgency),
    RACER_SPAN(Racer_t, nUrgencyFrames),
    RACER_SPAN(Racer_t, fSteerAngle),
    RACER_SPAN(Racer_t, nSpare156),
    RACER_SPAN_TO(Racer_t, StuckRef, pPickupSector),
    RACER_SPAN_TO(Racer_t, nPickupActive, Sound),
    RACER_SPAN_TO(Racer_t, nCodeCountdown, pHeavyHitBy),
    // The driving statistics, but for the frames touching an object: an object the activation keeps live
    // only near this cabinet's camera is touched here alone. Only this cabinet's player's rating reads them.
    RACER_SPAN_TO(Racer_t, nStatFrames, nStatBit2Frames),
    {(uint16_t)offsetof(Racer_t, nStatBit1Frames),
     (uint16_t)(sizeof(Racer_t) - offsetof(Racer_t, nStatBit1Frames))},
    {0, 0},
};

// This list works the other way round from the racer's: a new car field is checked unless it is
// named here. Most entries are references, whose values need not agree between cabinets.
const RacerSpan_t Racer_aChecksumCarDropped[] = {
    RACER_SPAN(PhysicsCar_t, pWorldOb),
    RACER_SPAN(PhysicsCar_t, pTruckData),
    RACER_SPAN(PhysicsCar_t, pGround),
    RACER_SPAN(PhysicsCar_t, pPathSector),
    RACER_SPAN(PhysicsCar_t, pPrevSector),
    RACER_SPAN(PhysicsCar_t, pNextSector),
    RACER_SPAN(PhysicsCar_t, pControls),
    {(uint16_t)(offsetof(PhysicsCar_t, Body) + offsetof(Motion_t, pOrient)),
     (uint16_t)sizeof(ref32_t<Orient_t>)},
    RACER_SPAN(PhysicsCar_t, pWorldColl),
    RACER_SPAN(PhysicsCar_t, TireSpheres),
    RACER_SPAN(PhysicsCar_t, SecondarySpheres),
    RACER_SPAN(PhysicsCar_t, fEnginePitch),
    RACER_SPAN(PhysicsCar_t, fEngineVolume),
    RACER_SPAN(PhysicsCar_t, nFFBTimer),
    RACER_SPAN(PhysicsCar_t, pScrapeSurface),
    RACER_SPAN(PhysicsCar_t, pScrapeSound),
    {0, 0},
};

const RacerSpan_t Racer_aChecksumTireDropped[] = {
    RACER_SPAN(PhysicsTire_t, pSteer),
    RACER_SPAN(PhysicsTire_t, pSurface),
    RACER_SPAN(PhysicsTire_t, fSuspensionUnit),
    RACER_SPAN(PhysicsTire_t, nRollAngle),
    RACER_SPAN_TO(PhysicsTire_t, fSkidWidth, pPuddle), // the effects' block
    RACER_SPAN(PhysicsTire_t, pPuddle),
    {0, 0},
};

#undef RACER_SPAN
#undef RACER_SPAN_TO

static void _ZeroSpans(void* record, const RacerSpan_t* spans)
{
    for (const RacerSpan_t* s = spans; s->nSize; s++)
        memset((char*)record + s->nAt, 0, s->nSize);
}

// Copies the car whole, then blanks the listed spans and masks the flags. The result is a static
// buffer, valid until the next call; the live car is unchanged.
PhysicsCar_t* racer_GetCleanPhysicsCar(Racer_t* racer)
{
    static PhysicsCar_t clean;
    memcpy(&clean, racer->pCar, sizeof clean);
    _ZeroSpans(&clean, Racer_aChecksumCarDropped);
    clean.nFlags &= RACER_CHECKSUM_CAR_FLAGS;
    for (PhysicsTire_t& t : clean.aTire)
    {
        _ZeroSpans(&t, Racer_aChecksumTireDropped);
        t.nFlags &= ~RACER_CHECKSUM_TIRE_FLAG;
    }
    for (CollSphere_t& s : clean.aTireSphere)
        (void)s;
    return &clean;
}

Racer_t* racer_GetCleanRacer(Racer_t* racer)
{
    static Racer_t clean;
    memset(&clean, 0, sizeof clean);
    for (const RacerSpan_t* s = Racer_aChecksumKept; s->nSize; s++)
        memcpy((char*)&clean + s->nAt, (const char*)racer + s->nAt, s->nSize);
    clean.nFlags &= RACER_CHECKSUM_FLAGS;
    return &clean;
}

CarAIInfo_t* racer_GetCleanCarAIInfo(Racer_t* racer)
{
    static CarAIInfo_t clean;
    memset(&clean, 0, sizeof clean);
    const CarAIInfo_t* ai = &racer->Ai;
    clean.nMode = ai->nMode;
    clean.nModeWord = ai->nModeWord;
    clean.nModeTimer = ai->nModeTimer;
    clean.fChaseStrength = ai->fChaseStrength;
    clean.fChaseBias = ai->fChaseBias;
    clean.fThrottleLevel = ai->fThrottleLevel;
    clean.fLeadRating = ai->fLeadRating;
    // A pointer could differ between cabinets, so the target's slot number is written into the
    // pointer's place instead, as one byte.
    if (ai->pTarget)
        memcpy(&clean.pTarget, &ai->pTarget->nSlot, 1);
    // These two places are borrowed: they carry the racer's race distance and the bits of its
    // odometer into the sum.
    clean.fLastSteer = racer->fRaceDistance;
    memcpy(&clean.nSpare48, &racer->fOdometer, 4);
    return &clean;
}

// Adds five block sums in 32 bits, wrapping on overflow; a missing racer or car gives 0. Cabinets
// must call it at the same point of the simulation for their sums to be comparable.
uint32_t racer_CalcCheckSum(Racer_t* racer)
{
    if (!racer || !racer->pCar)
        return 0;
    uint32_t sum = xclib_MemGenerateCheckSum(racer_GetCleanPhysicsCar(racer), sizeof(PhysicsCar_t));
    // The car's reference to its pose is blanked in the copy, so the pose itself is summed.
    // Without that reference the world object must exist.
    const Orient_t* pose =
        racer->pCar->Body.pOrient ? (const Orient_t*)racer->pCar->Body.pOrient : &racer->pWorldOb->Orient;
    sum += xclib_MemGenerateCheckSum(pose, sizeof(Orient_t));
    sum += xclib_MemGenerateCheckSum(racer_GetCleanRacer(racer), sizeof(Racer_t));
    sum += xclib_MemGenerateCheckSum(racer_GetCleanCarAIInfo(racer), sizeof(CarAIInfo_t));
    const RacerControls_t* c =
        racer->pCar->pControls ? (const RacerControls_t*)racer->pCar->pControls : &racer->Controls;
    sum += xclib_MemGenerateCheckSum(c, sizeof(RacerControls_t));
    return sum;
}

// The codes
// ------------------------------------------------------------------------------------------------------

// The start line: five presses of the two start buttons, each in a window of the starter's ticks. A press
// inside a step's bonus window keeps that bonus; the first press sets them.
typedef struct RacerStartStep_s
{
    uint32_t nButton;             // the button to press; the other must not be held
    int nWheelieFrom, nWheelieTo; // the starter's ticks at which the press keeps the wheelie start
    int nNitroFrom, nNitroTo;     // and the nitro start
} RacerStartStep_t;

// The windows fall from 90 to 0, to fit a tick count that runs down. Presses at 85, 65, 45, 25 and
// 5 keep both bonuses. A second press at 55 lies in 50 to 69 but not in 60 to 79, and so leaves
// the nitro start alone.
static const RacerStartStep_t _aStartSteps[5] = {
    {RACER_BUTTON_START_A, 80, 90, 70, 90}, {RACER_BUTTON_START_B, 60, 79, 50, 69},
    {RACER_BUTTON_START_A, 40, 59, 30, 49}, {RACER_BUTTON_START_B, 20, 39, 10, 29},
    {RACER_BUTTON_START_A, 0, 19, 0, 9},
};

// nStartState counts the accepted presses, 0 to 5, and 6 marks an attempt that has lost both
// bonuses. At 5 no further press is read, so the remaining bonus stands.
void racer_HandleStartLineCodes(Racer_t* racer)
{
    if (Race_nStarterState < 0 || Race_nStarterState > 3 || racer->nStartState >= 6)
        return;
    RacerControls_t* c = &racer->Controls;
    const uint32_t both = RACER_BUTTON_START_A | RACER_BUTTON_START_B;
    uint32_t edges = c->nEdges & both;
    if (racer->nStartState < 5 && edges)
    {
        const RacerStartStep_t* s = &_aStartSteps[racer->nStartState];
        uint32_t other = both & ~s->nButton;
        int ticks = Race_nStarterTicks;
        if (racer->nStartState > 0)
            c->nEdges &= ~both;
        // A step needs a fresh press of its button while the other is up. After the first step a
        // wrong press costs both bonuses; before it, nothing changes.
        if ((edges & s->nButton) && !(c->nButtons & other))
        {
            int wheelie = ticks >= s->nWheelieFrom && ticks <= s->nWheelieTo;
            int nitro = ticks >= s->nNitroFrom && ticks <= s->nNitroTo;
            if (racer->nStartState == 0)
            {
                racer->bWheelieStart = (uint8_t)wheelie;
                racer->bNitroStart = (uint8_t)nitro;
            }
            else
            {
                racer->bWheelieStart &= (uint8_t)wheelie;
                racer->bNitroStart &= (uint8_t)nitro;
            }
            racer->nStartState++;
        }
        else if (racer->nStartState > 0)
            racer->bWheelieStart = racer->bNitroStart = 0;
    }
    if (racer->nStartState > 0 && !racer->bWheelieStart && !racer->bNitroStart)
        racer->nStartState = 6;
}

static const RacerCodeStep_t _aHeadlightCode[] = {
    {RACER_BUTTON_CODES, RACER_BUTTON_VIEW0 | RACER_BUTTON_VIEW2, 8, nullptr},
    {RACER_BUTTON_CODES, 0, 8, nullptr},
    {RACER_BUTTON_CODES, RACER_BUTTON_VIEW0 | RACER_BUTTON_VIEW2, 8, nullptr},
    {0, 0, 0, nullptr},
};

// Not in the active list.
const RacerCodeStep_t Racer_aWheelieCode[] = {
    {RACER_BUTTON_CODES, RACER_BUTTON_VIEW1 | RACER_BUTTON_VIEW2, 8, nullptr},
    {RACER_BUTTON_CODES, 0, 8, nullptr},
    {RACER_BUTTON_CODES, RACER_BUTTON_VIEW1 | RACER_BUTTON_VIEW2, 8, nullptr},
    {0, 0, 0, racer_DoWheely},
};

const RacerCodeStep_t* const Racer_apSecretCodes[] = {_aHeadlightCode, nullptr};

static int _StepMatches(const RacerCodeStep_t* step, uint32_t v)
{
    return (v & step->nMask) == step->nValue;
}

void racer_HandleSecretCodes(Racer_t* racer)
{
    uint32_t v = racer->Controls.nButtons & RACER_BUTTON_CODES;
    if (!racer->pCodeStep)
    {
        for (const RacerCodeStep_t* const* code = Racer_apSecretCodes; *code; code++)
            if (_StepMatches(*code, v))
            {
                racer->pCodeStep = *code;
                racer->nCodeCountdown = 0;
                racer->nCodeGrace = 0;
                break;
            }
        if (!racer->pCodeStep)
            return;
    }
    // A second pass follows only a move to the next step, which then ends the code, matches or
    // spends grace, so the loop ends.
    for (;;)
    {
        const RacerCodeStep_t* step = racer->pCodeStep;
        if (!step->nMask)
        {
            // Cleared before the action runs. The end entry needs no buttons, so the code
            // completes in the very frame in which its last step is let go.
            racer->pCodeStep = nullptr;
            if (step->pAction)
                step->pAction(racer);
            return;
        }
        if (_StepMatches(step, v))
        {
            racer->nCodeGrace = 0;
            if (!step->nWindow)
                return;
            // With a window of 8 the first matching frame sets the countdown to 8 and the ninth
            // brings it to 0, which drops the code. A hold may last 1 to 8 frames.
            if (!racer->nCodeCountdown)
                racer->nCodeCountdown = (uint16_t)step->nWindow;
            else if (--racer->nCodeCountdown == 0)
                racer->pCodeStep = nullptr;
            return;
        }
        if (racer->nCodeGrace > 0)
        {
            racer->nCodeGrace--;
            return;
        }
        // A countdown of 0 here means the timed step was not matched before its grace ran out. A
        // non-zero one means it was held and has now been let go.
        if (step->nWindow && racer->nCodeCountdown == 0)
        {
            racer->pCodeStep = nullptr;
            return;
        }
        racer->pCodeStep = step + 1;
        racer->nCodeCountdown = 0;
        // The loop tests the new step at once, so this frame already uses up one of the three that
        // may pass without a match.
        racer->nCodeGrace = 3;
    }
}
