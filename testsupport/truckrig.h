// The truck rig's test parts: a wheel set, the generated loop, its world and a scripted driver.
//
// The truck rig's test parts, over the rig itself (tools/truckrig.h: trucks set up, placed, released and
// driven as their racers would): a wheel set, the generated loop trucks are driven round, the world readied
// for them, and a scripted driver that steers toward the path's guide point at full throttle.
#pragma once

#include "tools/truckrig.h"
#include "tools/worldgen.h"

// A wheel set with the axles at the body's origin height: radius 2.5, width 2, travel -1.5 (up) .. 1.25.
extern const TruckWheelInfo_t Truckrig_kWheels;

// The generated loop trucks are driven round: 24 sectors on an 800-ft centre line about the origin, 60 ft
// between walls 6 ft high, with its path (a fork into two lanes and their join).
worldgen::World truckrig_DriveLoop(void);
// truckrig_ReadyWorld for a world whose archive has no surfaces: type 0 (the generator's ground) made packed
// dirt.
void truckrig_PrepareWorld(WorldBlock_t* block);
// The scripted driver: full throttle, the steering toward the path's guide point ahead ft ahead, and a gear
// from the speed up to maxGear.
void truckrig_SteerToGuide(TruckRig_t* rig, float ahead, int maxGear);
