// The truck rig: a truck set up, placed and driven frame by frame as its racer would.
//
// The truck rig: a truck set up, placed, released and driven frame by frame as its racer would, a cruise
// driver, its state saved and restored, and a flat plane to drive on.
#include "tools/truckrig.h"

#include "vornt/base/xmath.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/trucks.h"
#include "tools/collgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/vecmath.h"

#include <cmath>
#include <cstring>

#define TRUCKRIG_STEER_GAIN 2.5f        // the guide's steer per radian off its point
#define TRUCKRIG_BOUND 20.0f            // the stand-in model's bound radius, ft
#define TRUCKRIG_SHIFT_UP 0.92f         // share of a gear's top speed at which the driver shifts up
#define TRUCKRIG_SHIFT_DOWN 0.6f        // share of the gear below's top speed under which it shifts down
#define TRUCKRIG_CRUISE_GAIN 0.5f       // pedal per share of the speed missing
#define TRUCKRIG_CRUISE_BOOST_GAIN 4.0f // the same under the catch-up boost
#define TRUCKRIG_CRUISE_BRAKE 0.05f     // share of the speed above it from which the cruise driver brakes
#define TRUCKRIG_CRUISE_BRAKING 10.0f   // brake per share of the speed above that
#define TRUCKRIG_CRUISE_SHIFT 0.75f     // share of a gear's top speed above which the cruise driver shifts up
#define TRUCKRIG_CRUISE_GEARS 4

void truckrig_StartEngine(LowVector<unsigned char>& arena)
{
    gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0);
    obsys_ModuleInit();
    r2file_ModuleInit();
    world_ModuleInit();
    worldob_ModuleInit();
    worldlt_ModuleInit();
}

void truckrig_ReadyWorld(WorldBlock_t* block)
{
    physdata_ModuleInit();
    surface_Reset();
    physics_InitWheelSurfaceTypeInfo();
    truckrig_RegisterPaths(block);
    glcount_SetTargetFrameRate(2);
}

int truckrig_RegisterPaths(WorldBlock_t* block)
{
    paths_Reset();
    if (!block->pPathSectors || !block->nPathSectors)
        return 0;
    paths_CalcEdgeAngles((PathEdge_t*)block->pPathEdges, (int)block->nPathEdges);
    paths_FixWrongNullPointers((PathSector_t*)block->pPathSectors, (int)block->nPathSectors);
    return paths_TrackPathSet((PathSector_t*)block->pPathSectors, (int)block->nPathSectors, 0) != NULL;
}

void truckrig_MakeObject(WorldOb_t* ob, Mesh3d_t* mesh, const Vec3_t* pos, int heading, int truck)
{
    memset(mesh, 0, sizeof *mesh);
    mesh->Bound.fBoundRadius = TRUCKRIG_BOUND;
    worldob_Init(ob);
    ob->nUserId = (uint16_t)truck;
    ob->pMesh = mesh;
    orient_BuildRotY(&ob->Orient, heading);
    ob->Orient.Pos = *pos;
    ob->fModelBoundRadius = TRUCKRIG_BOUND;
    ob->Tws.fCurrentRadius = TRUCKRIG_BOUND;
}

// The path sector holding the truck (searched from the last one); NULL off the path network.
static PathSector_t* _truckrig_FindSector(TruckRig_t* rig)
{
    const Vec3_t* pos = &rig->Ob.Orient.Pos;
    float point[2] = {pos->p[0], pos->p[2]};
    PathSector_t* sector = NULL;
    if (!paths_GetPathSector(0) || !paths_GetPathSectorFromWorldPos(&sector, point, rig->pHint, 0))
        return NULL;
    return sector;
}

void truckrig_TrackPath(TruckRig_t* rig)
{
    PathSector_t* sector = _truckrig_FindSector(rig);
    if (!sector)
        return;
    rig->pHint = sector;
    const Vec3_t* pos = &rig->Ob.Orient.Pos;
    physics_SetPath(&rig->Car, sector);
    rig->Car.fPathProgress = paths_CalcUnitPercentageIntoPathSector(sector, pos->p[0], pos->p[2]);
    physics_TrackDrivingDirection(&rig->Car);
}

// The set-up shared by both starts, from the world object made at pos.
static int _truckrig_Place(TruckRig_t* rig, const Vec3_t* pos, const TruckWheelInfo_t* wheels)
{
    if (!physics_InitCar(&rig->Car, &rig->Ob, wheels))
        return 0;
    rig->Car.pControls = &rig->Controls;
    worldob_Add(&rig->Ob, world_FindSectorContainingPoint(NULL, pos->p[0], pos->p[2]));
    rig->bAdded = 1;
    if (physics_PlaceCarOnGround(&rig->Car) == 0)
    {
        truckrig_Stop(rig);
        return 0;
    }
    PathSector_t* sector = _truckrig_FindSector(rig);
    if (sector)
    {
        rig->pHint = sector;
        physics_SetPath(&rig->Car, sector);
        rig->Car.fPathProgress =
            paths_CalcUnitPercentageIntoPathSector(sector, rig->Ob.Orient.Pos.p[0], rig->Ob.Orient.Pos.p[2]);
    }
    physics_FinalSetup(&rig->Car);
    return 1;
}

int truckrig_Start(TruckRig_t* rig, int truck, const Vec3_t* pos, int heading, const TruckWheelInfo_t* wheels)
{
    memset(rig, 0, sizeof *rig);
    truckrig_MakeObject(&rig->Ob, &rig->Mesh, pos, heading, truck);
    return _truckrig_Place(rig, pos, wheels);
}

int truckrig_StartModel(TruckRig_t* rig, Mesh3d_t* model, int truck, const Vec3_t* pos, int heading,
                        const TruckWheelInfo_t* wheels)
{
    memset(rig, 0, sizeof *rig);
    worldob_InitMesh(&rig->Ob, model);
    rig->Ob.nUserId = (uint16_t)truck;
    rig->Ob.nFlags |= TRUCKS_FLAG_IS_TRUCK;
    orient_BuildRotY(&rig->Ob.Orient, heading);
    rig->Ob.Orient.Pos = *pos;
    return _truckrig_Place(rig, pos, wheels);
}

void truckrig_Release(TruckRig_t* rig)
{
    rig->Car.nFlags |= PHYSICS_FLAG_RELEASED;
    rig->Car.Body.nFlags &= ~(MOTION_LOCK_X | MOTION_LOCK_Z);
}

void truckrig_Frame(TruckRig_t* rig)
{
    physics_SetOverPerformance(&rig->Car, rig->fBoost);
    if (rig->fBoost != 0.0f && !rig->Car.pPathSector)
        rig->Car.PathHeading = rig->Car.Facing;
    physics_Drive(&rig->Car);
    physics_PostProcessTires(&rig->Car);
    truckrig_TrackPath(rig);
}

// The top speed of forward gear g (1..4), ft/s.
static float _truckrig_GearTop(const PhysicsCar_t* car, int g)
{
    const TruckPhysData_t* d = car->pTruckData;
    const float share[5] = {0.0f, d->TOP_SPEED_1ST, d->TOP_SPEED_2ND, d->TOP_SPEED_3RD, d->TOP_SPEED_4TH};
    return share[g] * car->fTopSpeed;
}

// The gear for the car's speed from gear: up past the share up of the gear's top speed, down below part of
// the lower gear's.
static int _truckrig_Shift(const PhysicsCar_t* car, int gear, int maxGear, float up)
{
    if (gear < 1)
        gear = 1;
    if (gear < maxGear && car->fSpeed > up * _truckrig_GearTop(car, gear))
        gear++;
    else if (gear > 1 && car->fSpeed < TRUCKRIG_SHIFT_DOWN * _truckrig_GearTop(car, gear - 1))
        gear--;
    return gear > maxGear ? maxGear : gear;
}

int truckrig_Gear(const PhysicsCar_t* car, int gear, int maxGear)
{
    return _truckrig_Shift(car, gear, maxGear, TRUCKRIG_SHIFT_UP);
}

void truckrig_Cruise(TruckRig_t* rig, float speed, float wheel)
{
    RacerControls_t* c = &rig->Controls;
    c->nLastGear = c->nGear;
    c->nGear = (int16_t)_truckrig_Shift(&rig->Car, c->nGear, TRUCKRIG_CRUISE_GEARS, TRUCKRIG_CRUISE_SHIFT);
    // The engine drives toward the pedal's share of the gear's top speed: that share of the speed asked for,
    // nudged by what is missing (of the speed over the ground, whichever way the truck points).
    // Under the catch-up boost the engine pulls harder than that share says: a stronger nudge holds the
    // speed.
    float missing = (speed - rig->Car.fSpeed) / speed;
    float gain = rig->fBoost != 0.0f ? TRUCKRIG_CRUISE_BOOST_GAIN : TRUCKRIG_CRUISE_GAIN;
    float pedal = speed / _truckrig_GearTop(&rig->Car, c->nGear) + gain * missing;
    c->fThrottle = fminf(1.0f, fmaxf(0.0f, pedal));
    c->fBrake = fminf(1.0f, fmaxf(0.0f, -TRUCKRIG_CRUISE_BRAKING * (missing + TRUCKRIG_CRUISE_BRAKE)));
    c->fWheel = wheel;
}

float truckrig_GuideWheel(const TruckRig_t* rig, float ahead)
{
    const PhysicsCar_t* car = &rig->Car;
    PathSector_t* sector = (PathSector_t*)car->pPathSector;
    if (!sector)
        return 0.0f;
    Vec2_t guide = paths_GetTravelPointFromDistance(&sector, car->fPathProgress, ahead, 0.5f);
    const Vec3_t* pos = &rig->Ob.Orient.Pos;
    float dx = guide.p[0] - pos->p[0], dz = guide.p[1] - pos->p[2];
    const Vec2_t* f = &car->Facing;
    // A positive steer turns the nose toward the heading's right, (f.z, -f.x).
    float side = dx * f->p[1] - dz * f->p[0], along = dx * f->p[0] + dz * f->p[1];
    float steer = TRUCKRIG_STEER_GAIN * xmath_atan2f(side, along);
    return fminf(1.0f, fmaxf(-1.0f, steer));
}

void truckrig_Save(const TruckRig_t* rig, TruckRigState_t* state)
{
    state->Car = rig->Car;
    state->Controls = rig->Controls;
    state->Orient = rig->Ob.Orient;
    state->Tws = rig->Ob.Tws;
    state->pHint = rig->pHint;
}

// The car's pointers lead into the rig record it was saved from, which is where it goes back to.
void truckrig_Restore(TruckRig_t* rig, const TruckRigState_t* state)
{
    rig->Car = state->Car;
    rig->Controls = state->Controls;
    rig->Ob.Orient = state->Orient;
    rig->pHint = state->pHint;
    // The tracking sphere is filed into the sectors where the truck stands again, then takes its saved places
    // (the collision sweeps start from its old one).
    worldob_UpdateTrackingWorldSphere(&rig->Ob, 1);
    Tws_t* tws = &rig->Ob.Tws;
    tws->CurrentWorldPos = state->Tws.CurrentWorldPos;
    tws->fCurrentRadius = state->Tws.fCurrentRadius;
    tws->OldWorldPos = state->Tws.OldWorldPos;
    tws->fOldRadius = state->Tws.fOldRadius;
}

void truckrig_Stop(TruckRig_t* rig)
{
    if (rig->bAdded)
        worldob_Delete(&rig->Ob);
    rig->bAdded = 0;
}

WorldBlock_t* truckrig_MakePlane(LowVector<uint32_t>& memory, float half)
{
    collgen::Surface plane;
    plane.vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    plane.tris = {{0, 2, 1}, {0, 3, 2}};
    plane.types = {0, 0};
    r2gen::Object block;
    block.data.assign(sizeof(WorldBlock_t), 0);
    // Cells as large as half the plane: the grid is four cells with a margin round them.
    collgen::WriteWorld(block, plane, half);
    memory.assign((block.data.size() + 3) / 4, 0);
    char* base = (char*)memory.data();
    memcpy(base, block.data.data(), block.data.size());
    // Every reference of the block is inside it: the word holds an offset from the start, made an address.
    for (const r2gen::Ref& r : block.refs)
    {
        uint32_t word;
        memcpy(&word, base + r.offset, 4);
        word += ref32_Word(base);
        memcpy(base + r.offset, &word, 4);
    }
    return (WorldBlock_t*)base;
}
