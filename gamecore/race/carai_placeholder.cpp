// Stand-in for the computer drivers' counts and lead-human figures until the computer drivers exist.
#include "gamecore/race/carai_placeholder.h"

#include "gamecore/physics/physics.h"
#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/paths.h"

#include <cmath>

// PLACEHOLDER: the computer drivers count their racers at the pre-race set-up; meanwhile a test or the
// race launch's stand-in sets them, and no race has computer drivers.
int carai_NumAI = 0;
int carai_NumHuman = 0;

// PLACEHOLDER: the speed regulation picks the leading human and measures it every frame; meanwhile
// there is none, at the back of the pack.
Racer_t* carAI_curLeadHuman = nullptr;
float carAI_leadHumanPosition = 0.0f;

// PLACEHOLDER: the computer drivers read the all-out mode; meanwhile the demo scripts' signal only sets it.
int carAI_ballsOutAI = 0;

// PLACEHOLDER: the computer drivers' init and reset replace these; each reports the call.

int carAI_ModuleInit(void)
{
    return placeholder_Trace("carAI_ModuleInit");
}

int carAI_Reset(void)
{
    placeholder_Trace("carAI_Reset");
    return 1;
}

#define CARAI_GUIDE_AHEAD 100.0f // ft to the guide point
#define CARAI_CURVE_AHEAD 150.0f // ft of the road whose bend sets the speed
#define CARAI_STEER_GAIN 2.5f    // steer per radian off the guide point
#define CARAI_QUARTER_TURN 16384.0f
#define CARAI_BEND_SPEED 0.7f // unit speed for a quarter turn ahead is 1 minus this share

void carAI_InitCARAI(Racer_t* racer)
{
    racer->Ai.pAiSector = racer->pPathSector;
}

void carai_InitAIRank(Racer_t* racer)
{
    if (racer->nFlags & RACER_FLAG_HUMAN)
        carai_NumHuman++;
    else
        carai_NumAI++;
}

void carAI_KillAI(Racer_t* racer)
{
    (void)racer;
    if (carai_NumAI > 0)
        carai_NumAI--;
}

void carAI_HumanToAI(Racer_t* racer)
{
    placeholder_Trace("carAI_HumanToAI(%u)", (unsigned)racer->nSlot);
    if (carai_NumHuman > 0)
        carai_NumHuman--;
    carai_NumAI++;
}

void carAI_HandleHumanPhase1(Racer_t* racer)
{
    (void)racer;
}

void carai_GuideControls(Racer_t* racer, RacerControls_t* out)
{
    PhysicsCar_t* car = racer->pCar;
    PathSector_t* sector = racer->pPathSector;
    out->fBrake = 0.0f;
    out->fThrottle = 1.0f;
    out->fWheel = 0.0f;
    if (!sector || !car)
        return;
    Vec2_t guide = paths_GetTravelPointFromDistance(&sector, racer->fPathFraction, CARAI_GUIDE_AHEAD, 0.5f);
    const Vec3_t* pos = &racer->pWorldOb->Orient.Pos;
    float dx = guide.p[0] - pos->p[0], dz = guide.p[1] - pos->p[2];
    const Vec2_t* f = &car->Facing;
    float side = dx * f->p[1] - dz * f->p[0], along = dx * f->p[0] + dz * f->p[1];
    float steer = CARAI_STEER_GAIN * atan2f(side, along);
    out->fWheel = fminf(1.0f, fmaxf(-1.0f, steer));
    // Faster than the bend ahead allows: off the throttle, then on the brake.
    float narrowest = 0.0f;
    PathSector_t* ahead = racer->pPathSector;
    int bend = paths_GetCurveEstimate(&narrowest, &ahead, racer->fPathFraction, CARAI_GUIDE_AHEAD * 0.5f,
                                      CARAI_CURVE_AHEAD);
    float allowed = 1.0f - CARAI_BEND_SPEED * fminf(1.0f, fabsf((float)bend) / CARAI_QUARTER_TURN);
    float over = car->fUnitSpeed - allowed;
    if (over > 0.0f)
    {
        out->fThrottle = fmaxf(0.0f, 1.0f - 10.0f * over);
        out->fBrake = fminf(1.0f, 5.0f * (over - 0.05f));
        out->fBrake = fmaxf(0.0f, out->fBrake);
    }
}

void carAI_GenerateControls(Racer_t* racer)
{
    RacerControls_t* c = &racer->Controls;
    carai_GuideControls(racer, c);
    c->nButtons = 0;
    racer_AutoTrans(racer);
    racer_HandleNitro(racer);
}
