// A truck's wheel data for the physics, read without a truck model, for tests and benchmarks.
//
// The wheel data a truck's animation object gives the physics, read by name for tests and benchmarks that
// set a car up without a truck model: the object parsed by the truck animation over a model of the standard
// wheel, axle and body groups.
#pragma once

#include "gamecore/physics/physics.h"

// 1 when the object (an 11-character archive name) is there, accepted, and poses all four wheels; *out then
// holds the wheel data. Everything the read took is released again.
int truckwheels_Load(const char* name, TruckWheelInfo_t* out);
