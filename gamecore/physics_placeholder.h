// Modules the truck physics needs that are not built yet: the truck animation's wheel measurements, and the
// tire effects' landing dirt (declared with the physics' own functions). They stand here, in one place, until
// their own modules replace them.
#pragma once

#include "vornt/worldob.h"
#include "vornt/xmath.h"

#include <cstdint>

typedef struct TruckWheelInfo_s TruckWheelInfo_t;

// PLACEHOLDER for the truck animation's loader and measurements: reads the truck animation object name and
// fills the wheel data from its four wheel entries (ids 0, 100, 200, 300) and their wheel tracks, the
// suspension travel being the tracks' translation in y at suspension +1 (frame 199) and -1 (frame 99);
// rotation keys are not evaluated. 1 when filled; 0 when the object is missing or malformed (nothing
// read past its data) or lacks a wheel.
int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out);
