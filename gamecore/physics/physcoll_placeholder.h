// Stand-in for the truck collision responses that the physics calls, until their module is built.
#pragma once

#include "vornt/base/xmath.h"

typedef struct PhysicsCar_s PhysicsCar_t;
typedef struct Racer_s Racer_t;

// The callback told of every truck-to-wall collision: racer, contact point, wall normal, velocity before.
typedef void (*PhyscollWallCollideFcn_t)(Racer_t* racer, const Vec3_t* point, const Vec3_t* normal,
                                         const Vec3_t* velBefore);
extern PhyscollWallCollideFcn_t Physcoll_pfnWallCollide;
// PLACEHOLDER: installs the wall callback; nothing calls it until the collision responses exist.
void physcoll_SetWallCollideCallback(PhyscollWallCollideFcn_t fn);

// PLACEHOLDER for the wall turn-out request of the truck collision responses: records the wall's normal in
// the car's WallDir, as a wall contact does, and requests no turn-out. Traced as "physcoll_CalcTurnOut".
void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal);

// PLACEHOLDER: the module table and reset list rows of the truck collision responses.
int physcoll_ModuleInit(void);
void physcoll_Reset(void);
