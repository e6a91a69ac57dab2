// The truck rig: a truck set up, placed, released and driven frame by frame as its racer would, and a
// scripted driver for it.
#include "testsupport/truckrig.h"

#include "gamecore/surface.h"
#include "vornt/glcount.h"
#include "vornt/vecmath.h"
#include "vornt/world.h"

#include <cmath>
#include <cstring>

const TruckWheelInfo_t Truckrig_kWheels = {
    {{{-5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, -7.0f}}, {{-5.0f, 0.0f, -7.0f}}},
    {2.5f, 2.5f},
    {2.0f, 2.0f},
    {-1.5f, -1.5f},
    {1.25f, 1.25f}};

#define TRUCKRIG_BOUND 20.0f     // the model's bound radius, ft
#define TRUCKRIG_STEER_GAIN 2.5f // steer per radian off the guide point
#define TRUCKRIG_SHIFT_UP 0.92f  // share of a gear's top speed at which the driver shifts up
#define TRUCKRIG_SHIFT_DOWN 0.6f // share of the gear below's top speed under which it shifts down

worldgen::World truckrig_DriveLoop(void)
{
    worldgen::World w;
    w.sectors = 24;
    w.radius = 800;
    w.width = 60;
    w.wallHeight = 6;
    return w;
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

void truckrig_PrepareWorld(WorldBlock_t* block)
{
    physdata_ModuleInit();
    surface_Reset();
    Surface_t* dirt = surface_GetSurface(0);
    dirt->fPeakFriction = 1.0f;
    dirt->fSlipFriction = 0.85f;
    dirt->fResistance = 0.02f;
    physics_InitWheelSurfaceTypeInfo();
    truckrig_RegisterPaths(block);
    glcount_SetTargetFrameRate(2);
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

int truckrig_Start(TruckRig_t* rig, int truck, const Vec3_t* pos, int heading, const TruckWheelInfo_t* wheels)
{
    memset(rig, 0, sizeof *rig);
    truckrig_MakeObject(&rig->Ob, &rig->Mesh, pos, heading, truck);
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

void truckrig_Release(TruckRig_t* rig)
{
    rig->Car.nFlags |= PHYSICS_FLAG_RELEASED;
    rig->Car.Body.nFlags &= ~(MOTION_LOCK_X | MOTION_LOCK_Z);
}

void truckrig_Frame(TruckRig_t* rig)
{
    physics_SetOverPerformance(&rig->Car, 0.0f);
    physics_Drive(&rig->Car);
    truckrig_TrackPath(rig);
}

// A gear for the speed: up past most of this gear's top speed, down below part of the lower gear's.
static int _truckrig_Gear(const PhysicsCar_t* car, int gear, int maxGear)
{
    const TruckPhysData_t* d = car->pTruckData;
    const float share[5] = {0.0f, d->TOP_SPEED_1ST, d->TOP_SPEED_2ND, d->TOP_SPEED_3RD, d->TOP_SPEED_4TH};
    if (gear < 1)
        gear = 1;
    if (gear < maxGear && car->fSpeed > TRUCKRIG_SHIFT_UP * share[gear] * car->fTopSpeed)
        gear++;
    else if (gear > 1 && car->fSpeed < TRUCKRIG_SHIFT_DOWN * share[gear - 1] * car->fTopSpeed)
        gear--;
    return gear > maxGear ? maxGear : gear;
}

void truckrig_SteerToGuide(TruckRig_t* rig, float ahead, int maxGear)
{
    PhysicsCar_t* car = &rig->Car;
    RacerControls_t* c = &rig->Controls;
    c->fThrottle = 1.0f;
    c->fBrake = 0.0f;
    c->nLastGear = c->nGear;
    c->nGear = (int16_t)_truckrig_Gear(car, c->nGear, maxGear);
    PathSector_t* sector = (PathSector_t*)car->pPathSector;
    if (!sector)
    {
        c->fWheel = 0.0f;
        return;
    }
    Vec2_t guide = paths_GetTravelPointFromDistance(&sector, car->fPathProgress, ahead, 0.5f);
    const Vec3_t* pos = &rig->Ob.Orient.Pos;
    float dx = guide.p[0] - pos->p[0], dz = guide.p[1] - pos->p[2];
    const Vec2_t* f = &car->Facing;
    // A positive steer turns the nose toward the heading's right, (f.z, -f.x).
    float side = dx * f->p[1] - dz * f->p[0], along = dx * f->p[0] + dz * f->p[1];
    float steer = TRUCKRIG_STEER_GAIN * atan2f(side, along);
    c->fWheel = fminf(1.0f, fmaxf(-1.0f, steer));
}

void truckrig_Stop(TruckRig_t* rig)
{
    if (rig->bAdded)
        worldob_Delete(&rig->Ob);
    rig->bAdded = 0;
}
