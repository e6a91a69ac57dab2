// A test fixture that drives a rig truck at a world object on the demo archive's first track.
//
// The demo archive's first track attached with the game's collisions, and a rig truck driven at a world
// object with a human racer's collision records, for the tests of what the truck response does to the object.
#pragma once

#include "testsupport/lowtest.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/gamecoll.h"
#include "testsupport/truckrig.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest.h>

#include <cmath>

// Holds pointers into itself: made in place, never copied.
struct TruckIntoObject
{
    TruckRig_t truck{};
    Racer_t racer{};
    SysColl_t sc{};
    WorldColl_t wc{};
    float dx = 0.0f, dz = 0.0f; // level unit direction from the object toward the truck

    TruckIntoObject() = default;
    TruckIntoObject(const TruckIntoObject&) = delete;
    TruckIntoObject& operator=(const TruckIntoObject&) = delete;

    // Truck number n 14 ft from the object on the side of the track's first start, driving straight at it at
    // speed ft/s; false when the start stands on the object or the truck cannot start.
    bool Start(int n, const WorldOb_t* ob, float speed)
    {
        const Vec3_t& placed = ob->Orient.Pos;
        const WorldStart_t& start = World_pWorld->aStart[0];
        dx = start.Pos.p[0] - placed.p[0], dz = start.Pos.p[2] - placed.p[2];
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len <= 1.0f)
            return false;
        dx /= len, dz /= len;
        const Vec3_t at = {{placed.p[0] + 14.0f * dx, placed.p[1] + 4.0f, placed.p[2] + 14.0f * dz}};
        const int heading = (int)(std::atan2(-dx, -dz) * 65536.0f / 6.2831853f) & 0xFFFF;
        if (truckrig_Start(&truck, n, &at, heading, &Truckrig_kWheels) != 1)
            return false;
        truckrig_Release(&truck);
        PhysicsCar_t& car = truck.Car;
        car.Body.LinearVelocity_WS = Vec3_t{{-speed * dx, 0.0f, -speed * dz}};
        car.fSpeed = speed;
        car.VelDir = Vec2_t{{-dx, -dz}};
        racer.pCar = &car;
        racer.pWorldOb = &truck.Ob;
        racer.nFlags = RACER_FLAG_HUMAN;
        wc.pWorldOb = &truck.Ob;
        wc.pGameData = &sc;
        sc.Class = *gamecoll_MapObjectIdToInfo(GAMECOLL_ID_HUMRACER);
        sc.pWorldColl = &wc;
        sc.pUser = &racer;
        return true;
    }
    // The truck response on the object's side toward the truck, height times its bound's radius up; the
    // normal from the object to the truck.
    void Hit(WorldOb_t* ob, float height)
    {
        const Vec3_t& placed = ob->Orient.Pos;
        const float r = ob->fModelBoundRadius * ob->fScale;
        Vec3_t P = {{placed.p[0] + r * dx, placed.p[1] + height * r, placed.p[2] + r * dz}};
        Vec3_t N = {{dx, 0.0f, dz}}, push = {{0.1f * dx, 0.0f, 0.1f * dz}};
        physcoll_CollideHumanToOb(&wc, ob->pWorldColl, &P, &N, &push);
    }
};

// The demo archive's first track attached with the game's collisions, as at a race launch; at the end
// detached and the memory marks rolled back.
class TrackObjectsAtLaunch : public LowTest
{
  protected:
    void SetUp() override
    {
        TrackRig::LaunchResets();
        m_objects = obsys_StartFrame();
        m_system = sysmem_StartFrame();
        gamecoll_ModuleInit();
        gamecoll_HookCollisionHandlers();
        physcoll_ModuleInit();
        ASSERT_EQ(1, terrain_Attach(0));
        physdata_ModuleInit();
        glcount_SetTargetFrameRate(2);
        glcount_Set(10);
    }
    void TearDown() override
    {
        terrain_Done();
        obsys_ReleaseFrame(m_objects);
        sysmem_fReleaseFrame(m_system);
    }
    DemoTracks m_rig;
    unsigned m_objects = 0;
    void* m_system = nullptr;
};
