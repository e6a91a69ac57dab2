// Racers' gearbox, nitro and power-up slots.
//
// Racers' gearbox and power-ups: the automatic gearbox and the shift urgency of a manual one, the nitro
// buttons and the burn, the two power-up slots and their states driven by the visual timers, and the nitro
// a truck collects in a pick-up flight.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/audits.h"
#include "gamecore/physics/physics.h"
#include "gamecore/framework/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/trucks.h"
#include "gamecore/track/weather.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/truckpup.h"
#include "gamecore/race/rsound.h"
#include "vornt/engine3d/glcount.h"

#include <cmath>

// The gearbox compares the drive of the neighbouring gears with that of the present one and shifts
// after a run of agreeing frames. Nitro sits in a slot with an amount, which burning spends, and a
// state word. The button handling starts and ends burns by changing that state, and the slot
// manager carries it on when an animation is marked done, so both depend on the same state bits. A
// walk over the power-up list touches the nitros a truck reaches.
#define RACER_SHIFT_FRAMES 5 // the gearbox shifts on the frame after this many in a row
#define RACER_UP_SHARE 0.9f
#define RACER_DOWN_SHARE 0.75f
#define RACER_PEDAL_ON 0.05f
#define RACER_URGENCY_IDLE 0.25f
#define RACER_REAR_TOUCH (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)

// The drive output of gear g at full throttle.
static float _Out(Racer_t* racer, int g)
{
    float force = 0.0f;
    physics_CalcEngine(racer->pCar, g, 1.0f, &force, 3);
    return force;
}

static int _RearTouches(const PhysicsCar_t* car)
{
    return ((car->aTire[2].nFlags | car->aTire[3].nFlags) & RACER_REAR_TOUCH) != 0;
}

// Picks the gear from drive output rather than speed. An upshift is tried before a downshift, and
// a frame that favours neither clears both counters, so a shift needs an unbroken run.
void racer_AutoTrans(Racer_t* racer)
{
    RacerControls_t* c = &racer->Controls;
    PhysicsCar_t* car = racer->pCar;
    if (!(racer->nFlags & RACER_FLAG_STARTED))
    {
        c->nGear = 0;
        return;
    }
    if (c->nGear == 0)
        c->nGear = 1;
    // With both rear wheels off the ground the gear and both counters are left as they are, so a
    // jump suspends a run without ending it.
    if (!_RearTouches(car))
        return;
    // p slides the thresholds with the pedal. At p = 1 the other gear must beat the present drive
    // outright; at p = 0.5 an upshift needs more than 0.95 of it and a downshift more than 0.875.
    float p = fmaxf(0.0f, c->fThrottle - c->fBrake);
    float here = _Out(racer, c->nGear);
    if (c->nGear < 3 && _Out(racer, c->nGear + 1) > (p + RACER_UP_SHARE * (1.0f - p)) * here)
    {
        car->nShiftDown = 0;
        // Five agreeing frames bring the counter to 5 and change nothing; the sixth shifts and
        // starts the count afresh.
        if (++car->nShiftUp > RACER_SHIFT_FRAMES)
        {
            car->nShiftUp = 0;
            c->nGear++;
            car->nFlags = (car->nFlags & ~RACER_CAR_DOWNSHIFT) | RACER_CAR_UPSHIFT;
        }
        return;
    }
    car->nShiftUp = 0;
    if (c->nGear > 1 && (c->fThrottle > RACER_PEDAL_ON || c->fBrake > RACER_PEDAL_ON) &&
        _Out(racer, c->nGear - 1) > (p + RACER_DOWN_SHARE * (1.0f - p)) * here)
    {
        car->nShiftUp = 0;
        if (++car->nShiftDown > RACER_SHIFT_FRAMES)
        {
            car->nShiftDown = 0;
            c->nGear--;
            car->nFlags = (car->nFlags & ~RACER_CAR_UPSHIFT) | RACER_CAR_DOWNSHIFT;
        }
        return;
    }
    car->nShiftDown = 0;
}

static float _Unit(float v)
{
    return v != v ? 0.0f : fminf(1.0f, fmaxf(0.0f, v));
}

// The urgency grows from 0 as the better gear pulls ahead: with 90 here and 108 above it is 1 - 81
// / 108 = 0.25. If both neighbours qualify, the lower gear decides the result.
float racer_CalcUnitShiftUrgency(Racer_t* racer)
{
    const RacerControls_t* c = &racer->Controls;
    if (!(racer->nFlags & RACER_FLAG_STARTED) || (c->nGear == 0 && c->fThrottle < RACER_URGENCY_IDLE))
        return 0.0f;
    int g = c->nGear;
    float here = _Out(racer, g);
    float up = 0.0f;
    if (g < 3 && c->fThrottle > RACER_PEDAL_ON)
    {
        float above = _Out(racer, g + 1);
        if (above > RACER_UP_SHARE * here)
            up = _Unit(1.0f - RACER_UP_SHARE * here / above);
    }
    if (g > 1 && c->fThrottle > RACER_PEDAL_ON)
    {
        float below = _Out(racer, g - 1);
        if (below > RACER_UP_SHARE * here)
            return _Unit(1.0f - RACER_UP_SHARE * here / below);
    }
    return up;
}

// Power-up slots
// ----------------------------------------------------------------------------------------------

void racer_PowerUpInit(RacerPowerUp_t* slot, uint8_t kind, float capacity)
{
    slot->nKind = kind;
    slot->nState = RACER_PUP_EMPTY;
    slot->nStateFrames = 0;
    slot->fAmount = 0.0f;
    slot->fCapacity = capacity;
}

int racer_PowerUpReady(const RacerPowerUp_t* slot)
{
    uint32_t low = slot->nState & 0xFF;
    if (low == RACER_PUP_READY || low == RACER_PUP_BURNING || low == RACER_PUP_LOCKED)
        return 1;
    // An exhausted slot still counts while something is left in it, as after racer_EndNitro has
    // cut a burn short.
    return (slot->nState & RACER_PUP_EXHAUSTED) && slot->fAmount > 0.0f;
}

int racer_PowerUpUse(RacerPowerUp_t* slot, float amount)
{
    if (!racer_PowerUpReady(slot))
        return 0;
    // The first use starts the burning state and its frame count. A locked slot keeps its state
    // and frames, and only its amount goes down.
    if (!(slot->nState & RACER_PUP_LOCKED))
    {
        slot->nState = RACER_PUP_BURNING;
        slot->nStateFrames = RACER_PUP_USE_FRAMES;
    }
    slot->fAmount -= amount;
    if (slot->fAmount <= 0.0f)
        slot->nState |= RACER_PUP_EXHAUSTED;
    return 1;
}

// Returns what the slot really took in. With a capacity of 5 and 4 inside, adding 2 fills it to 5
// and returns 1.
float racer_PowerUpAddPower(RacerPowerUp_t* slot, float amount)
{
    if (!racer_PowerUpReady(slot))
        racer_PowerUpSetState(slot, RACER_PUP_FILLING);
    slot->fAmount += amount;
    if (slot->fAmount > slot->fCapacity)
    {
        float excess = slot->fAmount - slot->fCapacity;
        slot->fAmount = slot->fCapacity;
        return amount - excess;
    }
    return amount;
}

uint32_t racer_PowerUpSetState(RacerPowerUp_t* slot, uint32_t state)
{
    uint32_t old = slot->nState;
    if (state != old)
    {
        slot->nState = state;
        slot->nStateFrames = 0;
    }
    return old;
}

// The visual timer index of a slot state.
int racer_PupTimerIndex(uint32_t state)
{
    // The whole state word must match, so a state with the done bit set gets index 6. The indices
    // follow the order of kWatched in racer_InitPowerUpVisuals and must change together with it.
    switch (state)
    {
        case RACER_PUP_FILLING:
            return 0;
        case RACER_PUP_READY:
            return 1;
        case RACER_PUP_BURNING:
            return 2;
        case RACER_PUP_LOCKED:
        case RACER_PUP_LOCKED | RACER_PUP_EXHAUSTED:
            return 3;
        case RACER_PUP_EXHAUSTED:
            return 4;
        case RACER_PUP_FINISHED:
            return 5;
        default:
            return 6;
    }
}

// The state a slot moves on to when the animation of its state ended; the state itself when it stays.
static uint32_t _NextState(const Racer_t* racer, const RacerPowerUp_t* slot)
{
    // The usual path is filling, ready, burning, locked, exhausted, then ready again if some
    // amount is left and the racer has not finished, else finished and empty. Ready, locked and
    // empty do not end by themselves: they return the state word untouched, which the caller reads
    // as no change.
    uint32_t s = slot->nState & ~RACER_PUP_DONE;
    if (s & RACER_PUP_BURNING)
        return (s & RACER_PUP_EXHAUSTED) ? RACER_PUP_EXHAUSTED : RACER_PUP_LOCKED;
    if (s & RACER_PUP_EXHAUSTED)
    {
        if (s & RACER_PUP_LOCKED)
            return RACER_PUP_EXHAUSTED;
        if (slot->fAmount > 0.0f && !(racer->nFlags & RACER_FLAG_FINISHED))
            return RACER_PUP_READY;
        return RACER_PUP_FINISHED;
    }
    if (s == RACER_PUP_FILLING)
        return RACER_PUP_READY;
    if (s == RACER_PUP_FINISHED)
        return RACER_PUP_EMPTY;
    return slot->nState;
}

void racer_ManagePowerUps(Racer_t* racer)
{
    if (racer->pPowerUpVisuals)
        truckpup_UBERWork(racer->pPowerUpVisuals);
    rsound_Nitro(racer, racer->Nitro.nState);
    RacerPowerUp_t* slots[2] = {&racer->Nitro, &racer->Boost};
    int changed = 0;
    for (int i = 0; i < 2; i++)
    {
        RacerPowerUp_t* slot = slots[i];
        void* timer = racer->pPowerUpVisuals
                          ? truckpup_GetUBERPup(racer->pPowerUpVisuals, racer_PupTimerIndex(slot->nState), i)
                          : nullptr;
        // A state shown by no timer moves on as if its animation had ended, so that a truck without power-up
        // visuals still gets its slots back.
        if (!timer || (slot->nState & RACER_PUP_DONE))
        {
            uint32_t next = _NextState(racer, slot);
            if (next != slot->nState)
            {
                racer_PowerUpSetState(slot, next);
                changed = 1;
            }
        }
        if (timer && slot->nStateFrames)
            slot->nStateFrames--;
    }
    // A second pass over the visuals, so that they see a state changed above within this same
    // frame.
    if (changed && racer->pPowerUpVisuals)
        truckpup_UBERWork(racer->pPowerUpVisuals);
}

void racer_InitPowerUpVisuals(Racer_t* racer)
{
    static const uint32_t kWatched[RACER_NUM_PUP_TIMERS] = {
        RACER_PUP_FILLING,   RACER_PUP_READY,    RACER_PUP_BURNING, RACER_PUP_LOCKED,
        RACER_PUP_EXHAUSTED, RACER_PUP_FINISHED, RACER_PUP_EMPTY};
    if (!racer->pPowerUpVisuals)
        return;
    RacerPowerUp_t* slots[2] = {&racer->Nitro, &racer->Boost};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < RACER_NUM_PUP_TIMERS; j++)
        {
            void* timer = truckpup_GetUBERPup(racer->pPowerUpVisuals, j, i);
            if (!timer)
                continue;
            uint32_t w = kWatched[j];
            // Ready and empty last until something else changes them, so their timers get no done
            // bit to report; the other states do.
            uint32_t done = (w == RACER_PUP_READY || w == RACER_PUP_EMPTY) ? 0 : RACER_PUP_DONE;
            truckpup_BindTimer(timer, &slots[i]->nState, w, done);
        }
    truckpup_UBERWork(racer->pPowerUpVisuals);
}

// Nitro
// -------------------------------------------------------------------------------------------------------

int racer_UseNitro(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    float use = Gameloop_fTargetFrameTime;
    float c = Race_fUnitWorstCatchup;
    if ((racer->nFlags & RACER_FLAG_HUMAN) && c != 0.0f)
    {
        float o = car->fOverPerformance;
        if (o != 0.0f)
        {
            // Catch-up makes a human's nitro last longer or shorter. With c2 = 0.6 a frame costs 1
            // - 0.6 + 0.5 = 0.9 of its time; without over-performance, c = 0.5 makes it cost
            // 1.125.
            float c2 = Race_fOOUnitWorstOverPerformance * o * c;
            use = Gameloop_fTargetFrameTime * (1.0f - c2 + 0.8333333f * c2);
        }
        else
            use = Gameloop_fTargetFrameTime * (1.0f - c + 1.25f * c);
    }
    if (!racer_PowerUpUse(&racer->Nitro, use))
        return 0;
    car->bNitro = 1;
    racer->nFlags |= RACER_FLAG_NITRO;
    if (racer->nFlags & RACER_FLAGS_HUMANISH)
        physics_DoHeavyHit(car);
    if (racer == Racer_pPlayer)
    {
        audits_UseNitroTime(Gameloop_fTargetFrameTime);
        Racer_bPlayerUsedNitro = 1;
    }
    return 1;
}

uint32_t racer_EndNitro(Racer_t* racer, int hard)
{
    RacerPowerUp_t* slot = &racer->Nitro;
    if (!(slot->nState & RACER_PUP_LOCKED))
        return slot->nState;
    // A soft end burns on for as long as the slot has state frames and nitro. Otherwise the
    // exhausted bit is added, and _NextState later returns the slot to ready if an amount remains.
    if (slot->nStateFrames && !hard && racer_UseNitro(racer))
        return slot->nState;
    slot->nState |= RACER_PUP_EXHAUSTED;
    return slot->nState;
}

int racer_HandleNitro(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    RacerControls_t* c = &racer->Controls;
    // The burn is decided anew in each call: both marks are cleared here and set again by
    // racer_UseNitro or a forced burn.
    car->bNitro = 0;
    racer->nFlags &= ~RACER_FLAG_NITRO;
    if (!(racer->nFlags & RACER_FLAG_STARTED))
        return 0;
    const uint32_t locked =
        PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_CRASH | PHYSICS_FLAG_WRONG_WAY_SPIN;
    if ((racer->nFlags & RACER_FLAG_FINISHED) || racer->nPickupActive || (car->nFlags & locked))
    {
        c->nEdges &= ~RACER_BUTTON_NITRO;
        racer_EndNitro(racer, 1);
        return 0;
    }
    // A forced burn takes nothing from the slot. A burn of the racer's own is ended meanwhile,
    // unless the button is held.
    if (racer->nForcedNitroFrames > 0)
    {
        car->bNitro = 1;
        racer->nFlags |= RACER_FLAG_NITRO;
        racer->nForcedNitroFrames--;
        c->nEdges &= ~RACER_BUTTON_NITRO;
        if (!(c->nButtons & RACER_BUTTON_NITRO))
            racer_EndNitro(racer, 1);
        return 1;
    }
    if (c->nButtons & RACER_BUTTON_NITRO)
    {
        c->nEdges &= ~RACER_BUTTON_NITRO;
        return racer_UseNitro(racer);
    }
    // An edge without the button held is a tap already released. A human still gets one frame of
    // nitro for it; for others it is dropped.
    if (c->nEdges & RACER_BUTTON_NITRO)
    {
        c->nEdges &= ~RACER_BUTTON_NITRO;
        if (racer->nFlags & RACER_FLAG_HUMAN)
            return racer_UseNitro(racer);
        return 0;
    }
    // A soft end may itself burn another frame, which sets the flag again, so the result is read
    // from the flag.
    racer_EndNitro(racer, 0);
    return (racer->nFlags & RACER_FLAG_NITRO) != 0;
}

int racer_IsPowerupANitro(int type)
{
    if (type >= 1 && type <= 3)
        return 1;
    if (type >= 4 && type <= 6)
        return 2;
    if (type >= 7 && type <= 9)
        return 3;
    return 0;
}

// Returns the number of list entries visited, whether or not they were nitros or were touched. The
// walk stops at powerup_numPUP entries or at the end of the list.
int racer_GetNitros(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    const Vec3_t* at = &ob->Orient.Pos;
    float radius = ob->Tws.fCurrentRadius;
    int visited = 0;
    Powerup_t* pup = powerup_pupHead;
    for (int i = 0; i < powerup_numPUP && pup; i++, visited++, pup = pup->pNext)
    {
        int kind = racer_IsPowerupANitro(pup->nType);
        if (!kind || !pup->pWorldOb || !powerup_CheckIfRacerCanCollect(pup->pWorldOb, ob))
            continue;
        const Vec3_t* p = &pup->pWorldOb->Orient.Pos;
        float dx = p->p[0] - at->p[0], dy = p->p[1] - at->p[1], dz = p->p[2] - at->p[2];
        // Floating nitros are met in the horizontal only, those of the second kind not from below.
        if (kind == 2 && dy >= radius)
            continue;
        // Height counts for the third kind alone. Squares are compared to spare a root: radii 5
        // and 3 give a reach of 8, so dx = 6 and dz = 5 touch, with 61 below 64.
        float d2 = dx * dx + dz * dz + (kind == 3 ? dy * dy : 0.0f);
        float reach = radius + pup->fRadius;
        if (d2 < reach * reach)
            powerup_Touch(pup, ob);
    }
    return visited;
}
