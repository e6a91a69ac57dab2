// Stand-in for the truck collision responses that the physics calls, until their module is built.
#pragma once

#include "vornt/base/xmath.h"

typedef struct PhysicsCar_s PhysicsCar_t;
typedef struct Racer_s Racer_t;
typedef struct _WorldOb_s WorldOb_t;

// The computer drivers' truck-to-truck callback: racers, their velocities before the impulse, whether each
// moved toward the other, their damage factors.
typedef void (*PhyscollRacerCB_t)(Racer_t* a, Racer_t* b, const Vec3_t* pa, const Vec3_t* pb, int aHits,
                                  int bHits, float sa, float sb);
// The truck-to-object callback: racer, object, their velocities before the impulse.
typedef void (*PhyscollObCB_t)(Racer_t* racer, WorldOb_t* ob, const Vec3_t* vr, const Vec3_t* vo);
// PLACEHOLDER: the callbacks are kept; the stand-in's responses never call them.
void physcoll_SetRacerCollideCallback(PhyscollRacerCB_t callback);
void physcoll_SetObCollideCallback(PhyscollObCB_t callback);
extern PhyscollRacerCB_t Physcoll_pfnRacerCollide;
extern PhyscollObCB_t Physcoll_pfnObCollide;
// PLACEHOLDER: the launches of an exploding computer truck: reported, nothing moves.
void physcoll_ExplodeAICarPhase1(PhysicsCar_t* car, PhysicsCar_t* other);
void physcoll_ExplodeAICarPhase2(PhysicsCar_t* car, WorldOb_t* wreck);

// PLACEHOLDER for the wall turn-out request of the truck collision responses: records the wall's normal in
// the car's WallDir, as a wall contact does, and requests no turn-out. Traced as "physcoll_CalcTurnOut".
void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal);

// PLACEHOLDER: the module table and reset list rows of the truck collision responses.
int physcoll_ModuleInit(void);
void physcoll_Reset(void);
