// Tests of the arcade aids called directly.
//
// The arcade aids called directly: the boosters' push and its speed limit and the guide toward the track,
// the stabilizer's righting and air pitch, the turn-out away from a wall and the impact yaw, and the lane
// figures.
#include "gamecore/tests/physics_fixture.h"

#include "vornt/engine3d/syscoll.h"
#include "testsupport/calltrace.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldcoll.h"

#include <string>
#include <vector>

namespace
{
class Aids : public physicstest::CarTest
{
  protected:
    // The change of the body's angular velocity, in body space, that the step's torque makes.
    Vec3_t TurnMade() const
    {
        Vec3_t w, b;
        mtx3_Multi3x3TimesVec3(&w, &car.Body.OOInertia_WS, &car.Body.TorqueSum_WS);
        vec3_Scale1(&w, MOTION_TICK);
        return *orient_TransformWorldVecToModelspace(&b, &w, &ob.Orient);
    }
    void SetVelocity(float x, float z)
    {
        vec3_Set(&car.Body.LinearVelocity_WS, x, 0.0f, z);
    }
};

TEST_F(Aids, ABoosterPushesUpToItsLimitButNeverSlowsATruckAlreadyPastIt)
{
    const float top = 385.0f * 1.4666667f;
    // Limit = gear top speed (x the catch-up scale) + b x booster speed, b = the pedal, at least 0.2, or 1.
    struct Case
    {
        float fSpeed, fPedal;
        bool bNoPedal;
        int nGear;
        float fOverPerformance, fExpect;
    } cases[] = {
        {50, 1, false, 1, 0, 75},                          // pushed by half
        {200, 1, false, 1, 0, 0.3f * top + 100},           // capped at the limit
        {300, 1, false, 1, 0, 300},                        // already past it: kept
        {100, 0, false, 1, 0, 110},                        // the least pedal share
        {100, 0, true, 1, 0, 150},                         // a surface that ignores the pedal
        {80, 1, false, 0, 0, 100},                         // reverse: the booster's speed alone
        {200, 1, false, 1, 0.5f, 0.9f * 0.3f * top + 100}, // the catch-up boost scaled down
        {1000, 1, false, 3, 0, 1000},                      // far past
        {0, 1, false, 1, 0, 0},                            // standing
    };
    for (const Case& c : cases)
    {
        car.fBoosterPush = 0.5f;
        car.fBoosterSpeed = 100.0f;
        car.fPedal = c.fPedal;
        car.nFlags = c.bNoPedal ? PHYSICS_FLAG_BOOSTER_NO_PEDAL : 0;
        car.fOverPerformance = c.fOverPerformance;
        car.fTopSpeedRatio = 0.8f;
        controls.nGear = (int16_t)c.nGear;
        SetVelocity(0.6f * c.fSpeed, 0.8f * c.fSpeed);
        car.Body.LinearVelocity_WS.p[1] = -3.0f;
        physics_ApplyBoosters(&car);
        const Vec3_t& v = car.Body.LinearVelocity_WS;
        float speed = std::hypot(v.p[0], v.p[2]);
        EXPECT_NEAR(c.fExpect, speed, 1e-3f * (1 + c.fExpect)) << c.fSpeed << " gear " << c.nGear;
        EXPECT_LE(speed, std::max(c.fSpeed, 0.3f * top * (c.nGear == 3 ? 2.7f : 1.0f) + 100) * 1.00001f);
        if (c.fSpeed > 0)
        {
            EXPECT_NEAR(0.75f, v.p[0] / v.p[2], 1e-5f) << "the direction stays";
        }
        EXPECT_EQ(-3.0f, v.p[1]) << "the vertical speed stays";
        physicstest::ExpectFinite(car, "the booster push");
    }
}

TEST_F(Aids, ABoosterTurnsTheVelocityTowardTheTrackWithoutCrossingIt)
{
    car.nBooster = 1;
    vec2_Set(&car.PathDir, 0.0f, 1.0f);
    struct Case
    {
        float fX, fZ;
        int nKind;
        bool bTurns;
    } cases[] = {
        {-50, 100, 1, true},    {50, 100, 1, true}, {-50, 100, 2, true},
        {-0.5f, 100, 1, false}, {0, 100, 1, false},
    };
    for (const Case& c : cases)
    {
        car.nBooster = (uint32_t)c.nKind;
        SetVelocity(c.fX, c.fZ);
        physics_ApplyBoosters(&car);
        const Vec3_t& v = car.Body.LinearVelocity_WS;
        float before = std::atan2(c.fX, c.fZ), after = std::atan2(v.p[0], v.p[2]);
        float turn = c.bTurns ? (c.nKind == 1 ? 425 : 850) * 2 * 3.14159265f / 65536 : 0.0f;
        EXPECT_NEAR(std::fabs(before) - turn, std::fabs(after), 1e-4f) << c.fX << " kind " << c.nKind;
        EXPECT_GE(before * after, 0.0f) << "never past the track's direction";
        EXPECT_NEAR(std::hypot(c.fX, c.fZ), std::hypot(v.p[0], v.p[2]), 1e-3f);
    }
}

TEST_F(Aids, TheStabilizerRightsATruckOnItsRoofAboutAFixedAxis)
{
    WorldColl_t wc = {};
    SysColl_t sc = {};
    wc.nStatusBits = WORLDCOLL_STATUS_TERRAIN; // the body itself lies on the ground
    sc.pWorldColl = &wc;
    car.pWorldColl = &sc;
    car.nContact = car.nContact2 = 0;
    orient_BuildRotYXZ(&ob.Orient, 0, 0, 0x8000); // rolled onto its roof
    car.Body.AngularFriction_BS = Vec3_t{{0.5f, 0.3f, 0.002f}};
    physics_ApplyStabilizer(&car);
    EXPECT_TRUE(car.nFlags & PHYSICS_FLAG_UPSIDE_DOWN);
    Vec3_t w = TurnMade();
    EXPECT_NEAR(0.0f, w.p[0], 1e-5f);
    EXPECT_NEAR(0.0f, w.p[1], 1e-5f);
    EXPECT_NEAR(-2.0f * 0.2f, w.p[2], 1e-5f) << "TURN_OVER_SCALE x STABALIZER z about the body's -z";
    EXPECT_FLOAT_EQ(0.125f, car.Body.AngularFriction_BS.p[0]);
    EXPECT_FLOAT_EQ(0.3f, car.Body.AngularFriction_BS.p[1]) << "yaw friction is not the stabilizer's";
    EXPECT_EQ(0.0f, car.Body.AngularFriction_BS.p[2]) << "below 0.001 after the decay";
    physicstest::ExpectFinite(car, "the stabilizer on the roof");
}

TEST_F(Aids, InTheAirThePedalPitchesTheNoseDownOrUpAndNitroRaisesIt)
{
    car.nContact = car.nContact2 = 0;
    const float deg = 3.14159265f / 180.0f;
    struct Case
    {
        float fPedal;
        bool bNitro;
        float fPitch; // wanted nose-down angle, degrees
    } cases[] = {
        {0, false, 25}, {1, false, -30}, {0.5f, false, 0}, {0.25f, true, -30}, {0.25f, false, 12.5f}};
    for (const Case& c : cases)
    {
        car.Body.TorqueSum_WS = Vec3_t{};
        car.fPedal = c.fPedal;
        car.bNitro = c.bNitro;
        physics_ApplyStabilizer(&car);
        Vec3_t w = TurnMade();
        EXPECT_NEAR(0.2f * std::sin(c.fPitch * deg), w.p[0], 2e-3f) << c.fPedal << (c.bNitro ? " nitro" : "");
        EXPECT_NEAR(0.0f, w.p[2], 1e-6f);
        EXPECT_FALSE(car.nFlags & PHYSICS_FLAG_UPSIDE_DOWN);
    }
    // During a crash motion the stabilizer only lets its friction decay.
    car.nFlags |= PHYSICS_FLAG_CRASH;
    car.Body.TorqueSum_WS = Vec3_t{};
    physics_ApplyStabilizer(&car);
    EXPECT_EQ(0.0f, car.Body.TorqueSum_WS.p[0]);
}

TEST_F(Aids, TheStabilizerDampsRollAndPitchTheMoreTheFewerTiresTouch)
{
    car.pTruckData->STABALIZER_ROLL_MIN = car.pTruckData->STABALIZER_PITCH_MIN = 0.1f;
    orient_BuildRotYXZ(&ob.Orient, 0, 0x0800, 0x0400); // pitched and rolled a little
    float d = ((const Vec3_t*)ob.Orient.Rot.m[1])->p[1];
    float k = 1.0f - d * d * d * d;
    for (uint8_t contact : {0xF, 0x3, 0x1})
    {
        car.nContact = car.nContact2 = contact;
        car.Body.AngularVelocity_WS = Vec3_t{};
        car.Body.AngularFriction_BS = Vec3_t{};
        physics_ApplyStabilizer(&car);
        float g = 1.0f - 0.25f * (float)__builtin_popcount(contact);
        EXPECT_NEAR(((1 - g) * 0.1f + g * 0.2f) * k, car.Body.AngularFriction_BS.p[2], 1e-6f) << (int)contact;
        EXPECT_NEAR(((1 - g) * 0.1f + g * 0.2f) * k, car.Body.AngularFriction_BS.p[0], 1e-6f) << (int)contact;
    }
}

TEST_F(Aids, TheTurnOutYawsAwayFromTheWallOnlyNearTheLaneEdgesAndFades)
{
    struct Case
    {
        const char* pszWhat;
        float fLane, fYawRate;
        Vec3_t Wall;
        uint8_t nContact;
        float fTurn, fLeft; // the yaw change made, the request left
    } cases[] = {
        {"at the edge", 0.05f, 0, {{-1, 0, 0}}, 0xF, 0.6f, 0.5f},
        {"mid-lane", 0.5f, 0, {{-1, 0, 0}}, 0xF, 0, 0},
        {"at the other edge", 0.95f, 0, {{1, 0, 0}}, 0xF, 0.6f, 0.5f},
        {"the wall ahead", 0.05f, 0, {{0, 0, 1}}, 0xF, 0, 0},
        {"already turning fast", 0.05f, 3.5f, {{-1, 0, 0}}, 0xF, 0, 0},
        {"turning fast the other way", 0.05f, -3.5f, {{-1, 0, 0}}, 0xF, 0.6f, 0.5f},
        {"in the air", 0.05f, 0, {{-1, 0, 0}}, 0, 0.6f, 0},
    };
    for (const Case& c : cases)
    {
        car.Body.TorqueSum_WS = Vec3_t{};
        car.fTurnout = 0.6f;
        car.fTurnoutStep = 0.1f;
        car.fLane = c.fLane;
        car.WallDir = c.Wall;
        car.nContact = c.nContact;
        car.nContact2 = 0;
        car.Body.AngularVelocity_WS = Vec3_t{{0, c.fYawRate, 0}};
        physics_ApplyTurnout(&car);
        EXPECT_NEAR(c.fTurn, TurnMade().p[1], 1e-5f) << c.pszWhat;
        EXPECT_NEAR(c.fLeft, car.fTurnout, 1e-6f) << c.pszWhat;
    }
    // The request runs out in steps.
    car.fTurnout = 0.25f;
    car.fLane = 0.0f;
    car.nContact = 0xF;
    car.WallDir = Vec3_t{{-1, 0, 0}};
    car.Body.AngularVelocity_WS = Vec3_t{};
    for (float left : {0.15f, 0.05f, 0.0f})
    {
        physics_ApplyTurnout(&car);
        EXPECT_NEAR(left, car.fTurnout, 1e-6f);
    }

    // Tire 0 on a wall-like surface asks the collision responses for a turn-out.
    Surface_t wall = {};
    wall.nFlags = 0x20;
    car.aTire[0].pSurface = &wall;
    car.aTire[0].ContactNormal_WS = Vec3_t{{-1, 0, 0}};
    car.nContact = 1;
    car.fTurnout = 0.0f;
    const float yawBefore = car.Body.AngularMomentum_WS.p[1];
    physics_ApplyTurnout(&car);
    EXPECT_EQ(-1.0f, car.WallDir.p[0]);
    EXPECT_NE(0.0f, car.fTurnout) << "the collision responses asked for a turn-out";
    EXPECT_NE(yawBefore, car.Body.AngularMomentum_WS.p[1]) << "and turned the truck along the wall";
}

TEST_F(Aids, OnThePathTheTurnOutLastsWhileThePlaceTheTruckTouchedIsAtTheLaneEdge)
{
    // A road 40 ft wide along z whose lanes reach its walls; the truck at its middle heading +z, the wall
    // touched on its left (+x), its normal toward -x. Where the body touched decides, not the centre's lane.
    PathEdge_t front = {}, back = {};
    for (PathEdge_t* e : {&front, &back})
    {
        vec2_Set(&e->UnitDir, -1.0f, 0.0f);
        e->fLength = e->fFlowLength = 40.0f;
    }
    vec2_Set(&front.LeftPoint, 20.0f, -50.0f);
    vec2_Set(&back.LeftPoint, 20.0f, 50.0f);
    PathSector_t sector = {};
    sector.pFrontEdge = &front;
    sector.pBackEdge = &back;
    car.pPathSector = &sector;
    struct Case
    {
        const char* pszWhat;
        float fTouchX; // where the body touched, across the road
        float fTurn;   // the yaw change made
    } cases[] = {
        {"touched at the wall", 19.0f, 0.6f},
        {"touched just inside the edge band", 16.5f, 0.6f},
        {"touched well off the wall", 8.0f, 0.0f},
        {"touched beyond the wall", 21.0f, 0.6f},
    };
    for (const Case& c : cases)
    {
        car.Body.TorqueSum_WS = Vec3_t{};
        car.Body.AngularVelocity_WS = Vec3_t{};
        car.fTurnout = 0.6f;
        car.fTurnoutStep = 0.1f;
        car.fLane = 0.3f; // its centre, half a truck off the wall
        car.WallDir = Vec3_t{{-1, 0, 0}};
        car.nContact = 0xF;
        car.ScrapePos_MS = Vec3_t{{c.fTouchX, 0, 0}};
        physics_ApplyTurnout(&car);
        EXPECT_NEAR(c.fTurn, TurnMade().p[1], 1e-5f) << c.pszWhat;
    }
    car.pPathSector = nullptr;
}

TEST_F(Aids, AnImpactsYawKickIsAddedAndDiesAwayBelowAThousand)
{
    car.fImpactYaw = 5000.0f; // IMPACT_YAW_DECAY 0.7 for this truck
    float momentum[] = {5000, 8500, 10950};
    float left[] = {3500, 2450, 0};
    for (int i = 0; i < 3; i++)
    {
        if (i == 2)
            car.fImpactYaw = 1200.0f, momentum[2] = 8500 + 1200;
        physics_ApplyTurnout(&car);
        EXPECT_FLOAT_EQ(momentum[i], car.Body.AngularMomentum_WS.p[1]) << i;
        EXPECT_FLOAT_EQ(left[i], car.fImpactYaw) << i;
    }
}

TEST_F(Aids, TheLaneFiguresSeeWhichEdgeTheTruckTurnsOrSlidesToward)
{
    PathSector_t sector = {};
    car.pPathSector = &sector;
    vec2_Set(&car.PathDir, 0, 1);
    vec2_Set(&car.PathHeading, 0, 1);
    // Heading along +z, +x is to the left: lane 0 is the left edge.
    struct Case
    {
        float fLane, fFacingX, fVelX, fAngle;
        uint32_t nSectorFlags;
        float fOverSteer, fSlideToLane;
    } cases[] = {
        {0.2f, 0.0f, 0.0f, 0.0f, 0, 0, 0},        // straight, near the left edge
        {0.2f, -0.6f, -0.6f, 0.0f, 0, 0.36f, 1},  // left side: turned and moving right, across the lane
        {0.2f, -0.6f, 0.6f, 0.0f, 0, 0, 0},       // turned right but sliding left, to the edge it is near
        {0.8f, 0.6f, 0.6f, 0.0f, 0, 0.36f, 1},    // the mirror on the right side
        {0.8f, 0.6f, 0.6f, -0.2f, 0, 0, 1},       // steered hard right there: no figure
        {0.5f, 0.0f, 0.6f, 0.0f, 0x40000, 0, 0},  // sliding left where that is barred
        {0.5f, 0.0f, 0.6f, 0.0f, 0x20000, 0, 1},  // sliding left where only the right is barred
        {0.5f, 0.0f, -0.6f, 0.0f, 0x20000, 0, 0}, // sliding right where that is barred
        {0.7f, 0.0f, -0.6f, 0.0f, 0, 0, 0},       // sliding right near the right edge
    };
    for (const Case& c : cases)
    {
        car.fLane = c.fLane;
        sector.nFlags = c.nSectorFlags;
        vec2_Set(&car.Facing, c.fFacingX, std::sqrt(1 - c.fFacingX * c.fFacingX));
        vec2_Set(&car.VelDir, c.fVelX, std::sqrt(1 - c.fVelX * c.fVelX));
        float o = physics_CalcUnitOverSteer(&car, c.fAngle);
        EXPECT_NEAR(c.fOverSteer, o, 1e-5f) << c.fLane << " " << c.fFacingX << " " << c.fVelX;
        EXPECT_GE(o, 0.0f);
        EXPECT_LE(o, 1.0f);
        EXPECT_EQ(c.fSlideToLane, physics_CalcSlideToLaneRatio(&car)) << c.fLane << " " << c.fVelX;
    }
    car.nAirSteps = 3;
    EXPECT_EQ(0.0f, physics_CalcUnitOverSteer(&car, 0.0f)) << "no figure in the air";
    car.pPathSector = nullptr;
    EXPECT_EQ(1.0f, physics_CalcSlideToLaneRatio(&car));
}
} // namespace
