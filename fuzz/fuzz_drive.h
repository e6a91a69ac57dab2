// A truck driven on a flat plane, for the targets whose records the drive step reads: tuning and surfaces.
#pragma once

#include "gamecore/physics/physics.h"

// Drives truck id for frames at full throttle with the wheel hard over on a flat plane of surface type 0, as
// the tuning and surface records stand (nothing is read again). Starts the engine in an arena of its own, so
// it is called after the target is done with its archive; a truck that cannot be set down on the plane is
// not driven. True when the car's moving values stayed finite and its top
// speed above 0.
bool fuzz_DriveStaysFinite(int truck, int frames);

// True when every moving value of the car the drive step computes (speeds, pedal, steering, body motion and
// pose, the tires' state) is finite.
bool fuzz_CarFinite(const PhysicsCar_t& car);
