// The truck rig's test parts: a wheel set, the loop, the world readied, the scripted driver.
#include "testsupport/truckrig.h"

#include "gamecore/physics/surface.h"

#include <cmath>

const TruckWheelInfo_t Truckrig_kWheels = {
    {{{-5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, -7.0f}}, {{-5.0f, 0.0f, -7.0f}}},
    {2.5f, 2.5f},
    {2.0f, 2.0f},
    {-1.5f, -1.5f},
    {1.25f, 1.25f}};

#define TRUCKRIG_STEER_GAIN 2.5f // steer per radian off the guide point

worldgen::World truckrig_DriveLoop(void)
{
    worldgen::World w;
    w.sectors = 24;
    w.radius = 800;
    w.width = 60;
    w.wallHeight = 6;
    return w;
}

void truckrig_PrepareWorld(WorldBlock_t* block)
{
    truckrig_ReadyWorld(block);
    Surface_t* dirt = surface_GetSurface(0);
    dirt->fPeakFriction = 1.0f;
    dirt->fSlipFriction = 0.85f;
    dirt->fResistance = 0.02f;
}

void truckrig_SteerToGuide(TruckRig_t* rig, float ahead, int maxGear)
{
    PhysicsCar_t* car = &rig->Car;
    RacerControls_t* c = &rig->Controls;
    c->fThrottle = 1.0f;
    c->fBrake = 0.0f;
    c->nLastGear = c->nGear;
    c->nGear = (int16_t)truckrig_Gear(car, c->nGear, maxGear);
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
