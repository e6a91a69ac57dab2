// Stand-in for the truck collision responses that the physics calls, until their module is built.
#pragma once

#include "vornt/base/xmath.h"

typedef struct PhysicsCar_s PhysicsCar_t;

// PLACEHOLDER for the wall turn-out request of the truck collision responses: records the wall's normal in
// the car's WallDir, as a wall contact does, and requests no turn-out. Traced as "physcoll_CalcTurnOut".
void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal);

// PLACEHOLDER: the module table and reset list rows of the truck collision responses.
int physcoll_ModuleInit(void);
void physcoll_Reset(void);

// PLACEHOLDER for the sparks of a truck scraping a wall: traced as "physcoll_WallSpraySparks"; no sparks.
void physcoll_WallSpraySparks(PhysicsCar_t* car, const Vec3_t* point);
// PLACEHOLDER for stopping the scrape sound: traced as "physcoll_StopScrapeSound"; the car's sound is
// forgotten.
void physcoll_StopScrapeSound(PhysicsCar_t* car);
