// Modules the truck physics needs that are not built yet: the surface table and the truck
// animation's wheel measurements. Each stands here, in one place, until its own module replaces it.
#pragma once

#include "vornt/worldob.h"
#include "vornt/xmath.h"

#include <cstdint>

typedef struct TruckWheelInfo_s TruckWheelInfo_t;

// PLACEHOLDER: a surface record of the track's surface table; the physics only keeps pointers to one yet.
typedef struct _Surface_s Surface_t;

// PLACEHOLDER: the surface table; surface i (0..39) of the track. Null until the surface module exists.
Surface_t* surface_GetSurface(int index);

// PLACEHOLDER for the truck animation's loader and measurements: reads the truck animation object name and
// fills the wheel data from its four wheel entries (ids 0, 100, 200, 300) and their wheel tracks, the
// suspension travel being the tracks' translation in y at suspension +1 (frame 199) and -1 (frame 99);
// rotation keys are not evaluated. 1 when filled; 0 when the object is missing or malformed (nothing
// read past its data) or lacks a wheel.
int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out);
