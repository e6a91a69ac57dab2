// The truck rig: a truck driven the way a racer drives it, for the archive builder, tests and benchmarks.
//
// A truck driven the way a racer drives it, while the racers are not built: for the archive builder (the
// computer drivers' prediction data), tests and benchmarks. Its world object on its model (or on a stand-in
// bound), its physics car set up and placed on the ground of the attached world, its controls, the start
// signal, and each frame the drive step followed by the path tracking (sector, progress, driving direction);
// a driver that holds a speed on a fixed steering; its moving state saved and driven on again; and a flat
// plane to drive on. The test-only parts (a scripted driver, the loop it laps) are in testsupport/truckrig.h.
#pragma once

#include "platform/sys/lowmem.h"
#include "gamecore/physics/physics.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>
#include <vector>

// One truck of the rig. The car keeps pointers into the record: it stays where it was started.
typedef struct TruckRig_s
{
    Mesh3d_t Mesh; // the stand-in model: its bound only
    WorldOb_t Ob;
    PhysicsCar_t Car;
    RacerControls_t Controls;
    PathSector_t* pHint; // the path sector found last, where the next search starts
    int bAdded;          // the world object is in the world
    // The catch-up boost (over-performance, 0..1) its frames drive with; off a path the truck gets it as on a
    // road that follows its turn: the path's heading is taken along its facing.
    float fBoost;
} TruckRig_t;

// The moving state of a rig's truck, saved to drive on from the same moment again.
typedef struct TruckRigState_s
{
    PhysicsCar_t Car;
    RacerControls_t Controls;
    Orient_t Orient;
    Tws_t Tws; // its places only: the sector lists are filed anew
    PathSector_t* pHint;
} TruckRigState_t;

// Starts what the rig (or anything on a world without the 3D board) needs of the engine over arena: the game
// arena, the object loader, the archive reader, and the world, world-object and world-light modules.
void truckrig_StartEngine(LowVector<unsigned char>& arena);
// Readies the attached world of block for trucks: the tuning records and the default surfaces read from the
// open archive (the built-in records and empty surfaces without one), the wheels' ground types, path 0
// registered, frame counting at 30 frames a second.
void truckrig_ReadyWorld(WorldBlock_t* block);
// Registers path 0 of the block's path network as the track loader does; 0 when the block has none.
int truckrig_RegisterPaths(WorldBlock_t* block);
// A truck's world object of truck id at pos with heading (16-bit angle) on a stand-in model whose bound
// radius is 20.
void truckrig_MakeObject(WorldOb_t* ob, Mesh3d_t* mesh, const Vec3_t* pos, int heading, int truck);
// The truck on the attached world (the tuning records read, the surfaces and the wheels' ground types set,
// path 0 registered when the world has one): its object added at pos with heading on the stand-in model, its
// car set up on wheels and placed on the ground, its path sector found, its final set-up done, not released.
// 0 when the set-up or the placement failed (nothing left in the world).
int truckrig_Start(TruckRig_t* rig, int truck, const Vec3_t* pos, int heading,
                   const TruckWheelInfo_t* wheels);
// truckrig_Start on the truck's own model, whose bounds the object takes as the truck's racer does.
int truckrig_StartModel(TruckRig_t* rig, Mesh3d_t* model, int truck, const Vec3_t* pos, int heading,
                        const TruckWheelInfo_t* wheels);
// The start signal: the car may move (flag 0x20000000) and its body's x and z are unlocked.
void truckrig_Release(TruckRig_t* rig);
// One frame of the truck as its racer runs it, the frame counter advanced by the caller: the rig's catch-up
// boost (none unless set), the drive step, the tire effects, then the path sector (flag 0x1 on a change) and
// progress and the driving direction.
void truckrig_Frame(TruckRig_t* rig);
// The racer's path tracking after a drive step: the sector found from the last (the car's sector and flag
// 0x1 on a change), the progress into it, the driving direction; nothing off the path network.
void truckrig_TrackPath(TruckRig_t* rig);
// The gear for the car's speed from gear (1..maxGear): up past most of the gear's top speed, down below part
// of the lower gear's.
int truckrig_Gear(const PhysicsCar_t* car, int gear, int maxGear);
// The cruise driver: throttle and brake toward the speed over the ground (ft/s, above 0), the wheel held at
// wheel, and a gear from the speed that keeps it well under the gear's top speed.
void truckrig_Cruise(TruckRig_t* rig, float speed, float wheel);
// The wheel (-1..1) that turns the truck toward the point of path 0 ahead feet on from it, in the middle of
// the road: 0 off the path network.
float truckrig_GuideWheel(const TruckRig_t* rig, float ahead);
// Saves the truck's moving state; restoring it puts the truck back in the world as it was, so that the same
// controls drive it on the same way, bit for bit.
void truckrig_Save(const TruckRig_t* rig, TruckRigState_t* state);
// Puts the saved car, controls, orientation, path hint and tracking sphere back on the rig's truck, the
// sphere filed into the sectors where the truck stands again.
void truckrig_Restore(TruckRig_t* rig, const TruckRigState_t* state);
// Takes the truck out of the world.
void truckrig_Stop(TruckRig_t* rig);

// A flat plane of ground type 0 at height 0, from -half to +half feet in x and z, as a world block built in
// memory (which stays where it is while the block is in use): no sectors or paths, only the collision
// surface and its grid, which is all the drive step asks of the world. world_Attach takes it.
WorldBlock_t* truckrig_MakePlane(LowVector<uint32_t>& memory, float half);
