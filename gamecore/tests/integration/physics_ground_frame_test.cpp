// Tests of the truck placed and tracked on generated worlds.
//
// The truck on generated worlds loaded as the world-frame harness loads them: placed on a flat plane and on
// the generated track with four tires on the floor, over a hole, on ground wheels do not stand on; the
// ground pass's suspension, secondary spheres and surfaces; the path heading along the generated path and
// the branch it takes at the fork.
#include "gamecore/physics/surface.h"
#include "testsupport/lowtest.h"
#include "gamecore/tests/physics_fixture.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/pathgen.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/paths.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <memory>

namespace
{
constexpr float kFloorY = 0.0f; // the generator lays every floor at height 0
constexpr float kUp = 20.0f;    // the trucks are dropped from this high

class TruckOnWorld : public LowTest
{
  protected:
    void Start(const worldgen::World& w)
    {
        scene = std::make_unique<worldframe::Scene>(w);
        ASSERT_EQ(1, physdata_ModuleInit());
        surface_Reset();
        physics_InitWheelSurfaceTypeInfo();
    }
    void TearDown() override
    {
        if (added)
            worldob_Delete(&ob);
        paths_Reset();
        scene.reset();
    }
    // The truck at start record i of the block, kUp ft above it, on its heading.
    void AtStart(int i)
    {
        const WorldStart_t& s = scene->block->aStart[i];
        Make(Vec3_t{{s.Pos.p[0], kUp, s.Pos.p[2]}}, (int)s.nYaw);
    }
    void Make(const Vec3_t& pos, int heading = 0)
    {
        if (added)
            worldob_Delete(&ob);
        physicstest::MakeTruckObject(&ob, &mesh, pos, heading);
        car = {};
        ASSERT_EQ(1, physics_InitCar(&car, &ob, &physicstest::kWheels));
        car.pControls = &controls;
        worldob_Add(&ob, NULL);
        added = true;
    }
    // The lowest point of tire i's primary sphere.
    float SphereBottom(int i) const
    {
        const PhysicsTire_t& t = car.aTire[i];
        float r = 0.55f * t.fWidth;
        return t.Pos_WS.p[1] - ob.Orient.Rot.m[1][1] * (0.95f * t.fRadius - r) - r;
    }
    // Moves the body by dy and its tires with it, their sweeps starting where they are.
    void Lift(float dy)
    {
        ob.Orient.Pos.p[1] += dy;
        for (PhysicsTire_t& t : car.aTire)
            orient_TransformModelPointToWorldspace(&t.Pos_WS, &t.ModelPos_MS, &ob.Orient);
        physics_SetTireSpheresOldPos(&car);
    }
    std::unique_ptr<worldframe::Scene> scene;
    Mesh3d_t mesh;
    WorldOb_t ob;
    PhysicsCar_t car = {};
    RacerControls_t controls = {};
    bool added = false;
};

worldgen::World Plane()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 4;
    w.length = 100;
    w.width = 80;
    return w;
}

TEST_F(TruckOnWorld, PlacedOnAFlatPlaneAndOnTheTrackItStandsOnFourTiresAtTheFloor)
{
    for (const worldgen::World& w : {Plane(), worldframe::FirstTrack()})
        for (int start : {1, 6})
        {
            Start(w);
            AtStart(start);
            Vec3_t before = ob.Orient.Pos;
            ASSERT_EQ(4, physics_PlaceCarOnGround(&car))
                << (w.loop ? "track" : "plane") << " start " << start;
            EXPECT_EQ(0xF, car.nContact);
            for (int i = 0; i < 4; i++)
            {
                const PhysicsTire_t& t = car.aTire[i];
                EXPECT_TRUE(t.nFlags & TIRE_FLAG_TOUCHING) << i;
                EXPECT_NEAR(kFloorY, t.ContactPos_WS.p[1], 1e-3f) << i;
                EXPECT_NEAR(1.0f, t.ContactNormal_WS.p[1], 1e-6f) << i;
                EXPECT_NEAR(kFloorY, SphereBottom(i), 1e-3f) << "tire " << i << " rests on the floor";
                EXPECT_GE(t.fShock, t.fShockMin);
                EXPECT_LE(t.fShock, t.fShockMax);
            }
            EXPECT_NEAR(1.0f, ob.Orient.Rot.m[1][1], 1e-6f) << "upright";
            EXPECT_EQ(before.p[0], ob.Orient.Pos.p[0]);
            EXPECT_EQ(before.p[2], ob.Orient.Pos.p[2]);
            EXPECT_LT(ob.Orient.Pos.p[1], kUp);
            EXPECT_NE(nullptr, car.pGround);
            EXPECT_EQ(car.pGround, world_FindSectorContainingPoint(NULL, before.p[0], before.p[2]));
            physicstest::ExpectFinite(car, "the placement");
            TearDown();
        }
}

TEST_F(TruckOnWorld, OverAHoleOrOnGroundWheelsDoNotStandOnTheTruckStaysWhereItWas)
{
    Start(Plane());
    Make(Vec3_t{{5000.0f, kUp, 5000.0f}});
    Orient_t before = ob.Orient;
    EXPECT_EQ(0, physics_PlaceCarOnGround(&car));
    EXPECT_EQ(0, memcmp(&before, &ob.Orient, sizeof before));
    physicstest::ExpectFinite(car, "a placement over a hole");

    // A floor of a wall-like surface: found by the ground search, refused by the tires.
    surface_GetSurface(0)->nFlags = 0x10;
    physics_InitWheelSurfaceTypeInfo();
    AtStart(1);
    before = ob.Orient;
    EXPECT_EQ(0, physics_PlaceCarOnGround(&car));
    EXPECT_EQ(before.Pos.p[1], ob.Orient.Pos.p[1]);
    EXPECT_EQ(0, car.nContact);
}

TEST_F(TruckOnWorld, APenetrationWithinTheSuspensionsTravelMovesOnlyTheShocks)
{
    Start(Plane());
    AtStart(1);
    ASSERT_EQ(4, physics_PlaceCarOnGround(&car));
    // The wheels back at rest, the body so low that each sphere reaches 0.3 ft into the floor.
    for (PhysicsTire_t& t : car.aTire)
    {
        t.fShock = 0.0f;
        t.ModelPos_MS.p[1] = t.fRestY;
    }
    Lift(0.95f * 2.5f - 0.3f - ob.Orient.Pos.p[1]);
    float y = ob.Orient.Pos.p[1];
    EXPECT_EQ(0, physics_TrackGround(&car));
    EXPECT_EQ(y, ob.Orient.Pos.p[1]);
    EXPECT_EQ(0xF, car.nContact);
    for (const PhysicsTire_t& t : car.aTire)
    {
        EXPECT_NEAR(-12.0f * 0.3f, t.fShock, 1e-3f);
        EXPECT_NEAR(t.fRestY + 0.3f, t.ModelPos_MS.p[1], 1e-4f);
    }
}

TEST_F(TruckOnWorld, ATireWhosePrimarySphereMissesFindsTheGroundWithItsSecondarySphere)
{
    Start(Plane());
    AtStart(1);
    ASSERT_EQ(4, physics_PlaceCarOnGround(&car));
    Lift(4.0f); // the primary spheres clear of the floor, the secondary ones still below it
    physics_DoGroundCollision(&car);
    EXPECT_EQ(0, car.nContact);
    EXPECT_EQ(0xF, car.nContact2);
    for (const PhysicsTire_t& t : car.aTire)
    {
        EXPECT_EQ(TIRE_FLAG_SECONDARY | TIRE_FLAG_TOUCHED_BEFORE, t.nFlags & 0xF0000000u);
        EXPECT_GT(t.fSecondaryRatio, 0.0f);
        EXPECT_LE(t.fSecondaryRatio, 1.0f);
        EXPECT_NEAR(kFloorY, t.ContactPos_WS.p[1], 1e-3f);
    }
    EXPECT_NEAR(1.0f, car.GroundNormal.p[1], 1e-6f);
    physicstest::ExpectFinite(car, "the secondary pass");
}

TEST_F(TruckOnWorld, TheSurfaceUnderTheTiresSetsGravityAndBoostersForThisPassOnly)
{
    Start(Plane());
    Surface_t* s = surface_GetSurface(0);
    s->nFlags = 0x80 | 0x40 | 0x8000;
    s->fBoosterPatch = 0.1f;
    s->fBoosterMaxVel = 50.0f;
    s->fAntiGravity = 0.5f;
    s->fGravityRestore = 0.2f;
    AtStart(1);
    ASSERT_EQ(4, physics_PlaceCarOnGround(&car));
    EXPECT_EQ(1u, car.nBooster);
    EXPECT_TRUE(car.nFlags & PHYSICS_FLAG_BOOSTER_NO_PEDAL);
    EXPECT_NEAR(0.4f, car.fBoosterPush, 1e-6f);
    EXPECT_NEAR(50.0f * 1.4666667f, car.fBoosterSpeed, 1e-4f);
    EXPECT_EQ(0.5f, car.fSurfaceGravity);
    EXPECT_NEAR(0.1f, car.fSurfaceGravityStep, 1e-7f);
    EXPECT_EQ(1u, car.bSpecialSurface);
    for (const PhysicsTire_t& t : car.aTire)
    {
        EXPECT_TRUE(t.nFlags & TIRE_FLAG_BOOSTER);
        EXPECT_EQ(0, t.nSurface);
        EXPECT_EQ(s, t.pSurface);
    }

    // The next pass on plain ground: no booster left on the car or its tires.
    *s = Surface_t{};
    Lift(-0.1f);
    physics_TrackGround(&car);
    EXPECT_EQ(0xF, car.nContact);
    EXPECT_EQ(0u, car.nBooster);
    EXPECT_EQ(0.0f, car.fBoosterPush);
    EXPECT_FALSE(car.nFlags & PHYSICS_FLAG_BOOSTER_NO_PEDAL);
    EXPECT_EQ(0u, car.bSpecialSurface);
    for (const PhysicsTire_t& t : car.aTire)
        EXPECT_FALSE(t.nFlags & TIRE_FLAG_BOOSTER);
}

// The sector's travel direction, front guide middle to back guide middle.
Vec2_t TravelDir(const PathSector_t* s)
{
    Vec2_t f = paths_GetPathEdgeGuidePoint(s->pFrontEdge, 0.5f),
           b = paths_GetPathEdgeGuidePoint(s->pBackEdge, 0.5f);
    Vec2_t d = {{b.p[0] - f.p[0], b.p[1] - f.p[1]}};
    return *vec2_Unit(&d);
}

float Dot2(const Vec2_t& a, const Vec2_t& b)
{
    return a.p[0] * b.p[0] + a.p[1] * b.p[1];
}

TEST_F(TruckOnWorld, ThePathHeadingFollowsTheGeneratedPathSmoothlyFromSectorToSector)
{
    Start(worldframe::FirstTrack());
    ASSERT_EQ(1, truckrig_RegisterPaths(scene->block));
    AtStart(1);
    PathSector_t* sectors = (PathSector_t*)scene->block->pPathSectors;
    const int n = (int)scene->block->nPathSectors;
    ASSERT_GT(n, 8);
    // The heading at fraction t of the way along sector s (on its guide middle line).
    auto headingAt = [&](PathSector_t* s, float t)
    {
        Vec2_t f = paths_GetPathEdgeGuidePoint(s->pFrontEdge, 0.5f),
               b = paths_GetPathEdgeGuidePoint(s->pBackEdge, 0.5f);
        float x = f.p[0] + t * (b.p[0] - f.p[0]), z = f.p[1] + t * (b.p[1] - f.p[1]);
        vec3_Set(&ob.Orient.Pos, x, 0.0f, z);
        physics_SetPath(&car, s);
        car.fPathProgress = paths_CalcUnitPercentageIntoPathSector(s, x, z);
        physics_CalcPathHeading(&car);
        EXPECT_FALSE(car.nFlags & PHYSICS_FLAG_PATH_CHANGED);
        EXPECT_EQ(t > 0.5f, (car.nFlags & PHYSICS_FLAG_HEADING_TO_NEXT) != 0) << t;
        EXPECT_EQ(nullptr, paths_sectorChoicesNextCB) << "the choice callbacks are put back";
        physicstest::ExpectFinite(car, "the path heading");
        return car.PathHeading;
    };
    for (int k = 0; k < n; k++)
    {
        PathSector_t* s = &sectors[k];
        Vec2_t dir = TravelDir(s);
        for (float t : {0.02f, 0.25f, 0.5f, 0.75f, 0.98f})
        {
            Vec2_t h = headingAt(s, t);
            EXPECT_NEAR(1.0f, std::hypot(h.p[0], h.p[1]), 1e-5f);
            EXPECT_GT(Dot2(h, dir), 0.85f) << "sector " << k << " at " << t;
            if (t == 0.5f)
            {
                EXPECT_NEAR(1.0f, Dot2(h, dir), 1e-5f) << "the sector's own direction at its middle";
            }
        }
        // Across the back edge the heading runs on without a jump.
        PathSector_t* next = nullptr;
        Vec2_t end = headingAt(s, 0.999f);
        next = (PathSector_t*)car.pNextSector;
        ASSERT_NE(nullptr, next);
        Vec2_t start = headingAt(next, 0.001f);
        if (car.pPrevSector == s) // a join's other branch comes from elsewhere
        {
            EXPECT_GT(Dot2(end, start), 0.999f) << "sector " << k;
        }
    }
}

TEST_F(TruckOnWorld, AtTheForkTheHeadingLooksDownTheBranchTheTruckIsCrossingInto)
{
    worldgen::World w = worldframe::FirstTrack();
    Start(w);
    ASSERT_EQ(1, truckrig_RegisterPaths(scene->block));
    AtStart(1);
    pathgen::Shape shape = pathgen::Plan(w);
    ASSERT_GE(shape.fork, 0);
    PathSector_t* sectors = (PathSector_t*)scene->block->pPathSectors;
    PathSector_t* fork = &sectors[shape.fork];
    ASSERT_TRUE(fork->nFlags & PATH_SECTOR_NEXT_CHOICES);
    for (int branch : {0, 1})
    {
        // Near the fork's back edge, across from the middle of the branch's entry edge.
        PathSector_t* first = &sectors[shape.branch[branch][0]];
        Vec2_t entry = paths_GetPathEdgePoint(first->pFrontEdge, 0.5f);
        Vec2_t back = paths_GetPathEdgeGuidePoint(fork->pBackEdge, 0.5f);
        Vec2_t dir = TravelDir(fork);
        float x = entry.p[0] - 2.0f * dir.p[0], z = entry.p[1] - 2.0f * dir.p[1];
        (void)back;
        vec3_Set(&ob.Orient.Pos, x, 0.0f, z);
        physics_SetPath(&car, fork);
        car.pNextSector = nullptr;
        car.fPathProgress = paths_CalcUnitPercentageIntoPathSector(fork, x, z);
        ASSERT_GT(car.fPathProgress, 0.5f);
        physics_CalcPathHeading(&car);
        EXPECT_EQ(first, car.pNextSector) << "branch " << branch;
        EXPECT_EQ(nullptr, paths_sectorChoicesNextCB);
    }
    // A truck crossing no branch's entry takes the first.
    vec3_Set(&ob.Orient.Pos, 1e4f, 0.0f, 1e4f);
    car.pNextSector = nullptr;
    car.fPathProgress = 0.9f;
    physics_CalcPathHeading(&car);
    EXPECT_EQ(&sectors[shape.branch[0][0]], car.pNextSector);
}
} // namespace
