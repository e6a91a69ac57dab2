// A truck driven the way a racer drives it, for tests and benchmarks while the racers are not built: its
// world object, its physics car set up and placed on the ground of the attached world, its controls, the
// start signal, and each frame the drive step followed by the path tracking (sector, progress, driving
// direction); and a scripted driver that steers toward the path's guide point at full throttle.
#pragma once

#include "gamecore/physics.h"
#include "tools/worldgen.h"
#include "vornt/mesh3d.h"
#include "vornt/world.h"
#include "vornt/worldob.h"

// A wheel set with the axles at the body's origin height: radius 2.5, width 2, travel -1.5 (up) .. 1.25.
extern const TruckWheelInfo_t Truckrig_kWheels;

// One truck of the rig. The car keeps pointers into the record: it stays where it was started.
typedef struct TruckRig_s
{
    Mesh3d_t Mesh; // the model: its bound only
    WorldOb_t Ob;
    PhysicsCar_t Car;
    RacerControls_t Controls;
    PathSector_t* pHint; // the path sector found last, where the next search starts
    int bAdded;          // the world object is in the world
} TruckRig_t;

// The generated loop trucks are driven round: 24 sectors on an 800-ft centre line about the origin, 60 ft
// between walls 6 ft high, with its path (a fork into two lanes and their join).
worldgen::World truckrig_DriveLoop(void);
// Registers path 0 of the block's path network as the track loader does; 0 when the block has none.
int truckrig_RegisterPaths(WorldBlock_t* block);
// Readies the attached world of block for trucks: the tuning records on their defaults, the surfaces reset
// with type 0 (the generator's ground) made packed dirt, the wheels' ground types, path 0 registered, frame
// counting at 30 frames a second.
void truckrig_PrepareWorld(WorldBlock_t* block);
// A truck's world object of truck id at pos with heading (16-bit angle), its model's bound radius 20.
void truckrig_MakeObject(WorldOb_t* ob, Mesh3d_t* mesh, const Vec3_t* pos, int heading, int truck);
// The truck on the attached world (the tuning records read, the surfaces and the wheels' ground types set,
// path 0 registered when the world has one): its object added at pos with heading, its car set up on wheels
// and placed on the ground, its path sector found, its final set-up done, not released. 0 when the set-up or
// the placement failed (nothing left in the world).
int truckrig_Start(TruckRig_t* rig, int truck, const Vec3_t* pos, int heading,
                   const TruckWheelInfo_t* wheels);
// The start signal: the car may move (flag 0x20000000) and its body's x and z are unlocked.
void truckrig_Release(TruckRig_t* rig);
// One frame of the truck as its racer runs it, the frame counter advanced by the caller: no catch-up boost,
// the drive step, then the path sector (flag 0x1 on a change) and progress and the driving direction.
void truckrig_Frame(TruckRig_t* rig);
// The racer's path tracking after a drive step: the sector found from the last (the car's sector and flag
// 0x1 on a change), the progress into it, the driving direction; nothing off the path network.
void truckrig_TrackPath(TruckRig_t* rig);
// The scripted driver: full throttle, the steering toward the path's guide point ahead ft ahead, and a gear
// from the speed up to maxGear.
void truckrig_SteerToGuide(TruckRig_t* rig, float ahead, int maxGear);
// Takes the truck out of the world.
void truckrig_Stop(TruckRig_t* rig);
