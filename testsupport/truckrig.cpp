// The truck rig's test parts: a wheel set, the loop, the world readied, the scripted driver.
#include "testsupport/truckrig.h"

#include "gamecore/physics/surface.h"

#include <cmath>

// Fixed pieces for driving a truck in tests: a wheel set, a loop world, set friction values for
// surface 0, and a full-throttle driver that picks a gear and steers on each call.
const TruckWheelInfo_t Truckrig_kWheels = {
    {{{-5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, 8.0f}}, {{5.0f, 0.0f, -7.0f}}, {{-5.0f, 0.0f, -7.0f}}},
    {2.5f, 2.5f},
    {2.0f, 2.0f},
    {-1.5f, -1.5f},
    {1.25f, 1.25f}};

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
    // Taken before nGear is overwritten; in the other order a shift from 2 to 3 would leave 3 in
    // both.
    c->nLastGear = c->nGear;
    c->nGear = (int16_t)truckrig_Gear(car, c->nGear, maxGear);
    c->fWheel = truckrig_GuideWheel(rig, ahead);
}
