// Test helpers for the truck physics.
//
// Test helpers for the truck physics: a wheel set, a truck's world object, the tuning records on their
// defaults, a car set up on them, and the check that no float of a car is NaN or infinite.
#pragma once

#include "gamecore/physics/physics_local.h"
#include "testsupport/truckrig.h"
#include "tools/r2build.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/tests/archive_fixture.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace physicstest
{
// A wheel set with the axles at the body's origin height: radius 2.5, width 2, travel -1.5 (up) .. 1.25.
inline const TruckWheelInfo_t& kWheels = Truckrig_kWheels;

// A field of the car that holds something other than a float.
struct Span
{
    size_t at, size;
};

// The pointers and signed counters of a car and of a tire, whose bits may look like a NaN.
inline std::vector<Span> NotFloats()
{
#define PHYSICS_SPAN(S, f) Span{offsetof(S, f), sizeof(S::f)}
    std::vector<Span> v = {
        PHYSICS_SPAN(PhysicsCar_t, pWorldOb),        PHYSICS_SPAN(PhysicsCar_t, pTruckData),
        PHYSICS_SPAN(PhysicsCar_t, pGround),         PHYSICS_SPAN(PhysicsCar_t, pPathSector),
        PHYSICS_SPAN(PhysicsCar_t, pPrevSector),     PHYSICS_SPAN(PhysicsCar_t, pNextSector),
        PHYSICS_SPAN(PhysicsCar_t, pControls),       PHYSICS_SPAN(PhysicsCar_t, pWorldColl),
        PHYSICS_SPAN(PhysicsCar_t, nShiftUp),        PHYSICS_SPAN(PhysicsCar_t, nShiftDown),
        PHYSICS_SPAN(PhysicsCar_t, nAirSteps),       PHYSICS_SPAN(PhysicsCar_t, nDrySteps),
        PHYSICS_SPAN(PhysicsCar_t, TireSpheres),     PHYSICS_SPAN(PhysicsCar_t, SecondarySpheres),
        PHYSICS_SPAN(PhysicsCar_t, nNitroHeavyHit),  PHYSICS_SPAN(PhysicsCar_t, nFFBTimer),
        PHYSICS_SPAN(PhysicsCar_t, nScrapeSteps),    PHYSICS_SPAN(PhysicsCar_t, pScrapeSurface),
        PHYSICS_SPAN(PhysicsCar_t, pScrapeSound),    PHYSICS_SPAN(PhysicsCar_t, nCrashSteps),
        PHYSICS_SPAN(PhysicsCar_t, nLastInstanceId),
    };
    v.push_back({offsetof(PhysicsCar_t, Body) + offsetof(Motion_t, pOrient), sizeof(ref32_t<Orient_t>)});
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        size_t t = offsetof(PhysicsCar_t, aTire) + i * sizeof(PhysicsTire_t);
        for (Span s : {PHYSICS_SPAN(PhysicsTire_t, pSteer), PHYSICS_SPAN(PhysicsTire_t, pSurface),
                       PHYSICS_SPAN(PhysicsTire_t, nRollAngle), PHYSICS_SPAN(PhysicsTire_t, pSkidChain),
                       PHYSICS_SPAN(PhysicsTire_t, pPuddle)})
            v.push_back({t + s.at, s.size});
    }
#undef PHYSICS_SPAN
    return v;
}

// Every other word of the car is a float, an unsigned count or flags: none may have a NaN's or an
// infinity's bits.
inline void ExpectFinite(const PhysicsCar_t& car, const char* after)
{
    static const std::vector<Span> skip = NotFloats();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&car);
    for (size_t at = 0; at + 4 <= sizeof car; at += 4)
    {
        bool other = false;
        for (const Span& s : skip)
            other = other || (at + 4 > s.at && at < s.at + s.size);
        if (other)
            continue;
        float f;
        std::memcpy(&f, bytes + at, 4);
        EXPECT_TRUE(std::isfinite(f)) << "word at " << at << " after " << after;
    }
}

// A truck's world object of truck 4 standing at pos with heading angle (16-bit units), its model's bound
// radius 20.
inline void MakeTruckObject(WorldOb_t* ob, Mesh3d_t* mesh, const Vec3_t& pos, int heading = 0)
{
    truckrig_MakeObject(ob, mesh, &pos, heading, 4);
}

// The tuning records on their defaults: an archive without any tuning object opened, the records read.
class TuningTest : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        r2gen::Archive none;
        none.object("DNOTHING_00", {0, 0, 0, 0});
        ASSERT_EQ(0, Open(none));
        ASSERT_EQ(1, physdata_ModuleInit());
    }
};

// A car of truck 4 on its default tuning, set up on kWheels and standing 10 ft up at the origin.
class CarTest : public TuningTest
{
  protected:
    void SetUp() override
    {
        TuningTest::SetUp();
        MakeTruckObject(&ob, &mesh, Vec3_t{{0.0f, 10.0f, 0.0f}});
        car = {};
        ASSERT_EQ(1, physics_InitCar(&car, &ob, &kWheels));
        car.pControls = &controls;
    }
    Mesh3d_t mesh;
    WorldOb_t ob;
    PhysicsCar_t car = {};
    RacerControls_t controls = {};
};
} // namespace physicstest
