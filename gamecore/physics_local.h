// Functions the truck physics' own files share; not for other modules.
#pragma once

#include "gamecore/physics.h"

// Places the primary tire spheres at the tires' world positions.
void _physics_SetTireSpheres(PhysicsCar_t* car);
// Places the secondary tire spheres (with onlyLoose, only for tires whose primary sphere does not touch).
void _physics_SetSecondaryTireSpheres(PhysicsCar_t* car, int onlyLoose);
// Offset of the engine speed at the rev limit (above 0.85) or the low flutter below it.
float _physics_RevLimitEngineRpms(float rpm, int g, float amplitude, int flag);
// The low engine-speed flutter from the frame counter.
float _physics_CalcEngineRpmFlutter(void);
// The engine-volume flutter, -1..1, from the frame counter.
float _physics_CalcEngineVolFlutter(void);
// Moves the wheel's spin toward rolling at groundSpeed by at most what force allows, then applies its
// wheel force (a brake stops it rather than reverse it).
void _physics_CalcTireSpin(PhysicsTire_t* tire, PhysicsCar_t* car, float groundSpeed, float force);
