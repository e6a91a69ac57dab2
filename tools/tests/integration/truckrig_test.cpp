// Tests the truck rig on its flat plane: standing, cruising and driving on from a saved moment.
//
// The truck rig on its flat plane in memory: a truck set down stands on its four wheels, the cruise driver
// holds a speed going straight and turning, and a saved moment driven on twice gives the same truck bit for
// bit.
#include "tools/tests/plane_fixture.h"

#include <cmath>
#include <cstring>

namespace
{
using TruckRigPlane = PlaneTest;

TEST_F(TruckRigPlane, ATruckSetDownStandsOnItsFourWheelsAndTheGroundCarriesItEverywhere)
{
    EXPECT_EQ(0u, World_nSectors) << "the plane is only ground";
    for (float x : {0.0f, -5000.0f, 4200.0f})
    {
        truckrig_Stop(&rig);
        const Vec3_t at = {{x, 10, -x}};
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &at, 0, &Truckrig_kWheels));
        for (int i = 0; i < 30; i++)
            Frame();
        EXPECT_EQ(0xF, rig.Car.nContact & 0xF) << x;
        // The wheel centres stand about a tyre's radius up, the body with them.
        EXPECT_NEAR(2.5f, rig.Ob.Orient.Pos.p[1], 1.5f) << x;
        EXPECT_LT(std::fabs(rig.Car.Body.LinearVelocity_WS.p[1]), 0.5f) << x;
    }
}

TEST_F(TruckRigPlane, TheCruiseDriverHoldsASpeedGoingStraightAndTurning)
{
    Start();
    // clang-format off
    const struct
    {
        float speed, wheel;
        float below, above; // how far under and over the speed (shares of it) the truck may run
    } kCases[] = {
        {120, 0,     0.05f, 0.05f}, {400, 0,   0.05f, 0.05f}, {200, 0,    0.05f, 0.05f},
        {300, 0.5f,  0.05f, 0.05f},
        {200, 1.0f,  0.10f, 0.05f}, // full lock slides: the dirt's sliding grip brakes the yaw and the truck
        {400, 0.67f, 0.25f, 0.05f}, // a hard turn at this speed costs more than the engine makes
    };
    // clang-format on
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.speed << " ft/s, steering " << c.wheel);
        int frames = 0;
        while (std::fabs(rig.Car.fSpeed - c.speed) > 0.01f * c.speed && frames < 300)
            Cruise(c.speed, 0, 1), frames++;
        ASSERT_LT(frames, 300) << "reached";
        Cruise(c.speed, c.wheel, 30);
        float low = c.speed, high = c.speed;
        for (int i = 0; i < 60; i++)
        {
            Cruise(c.speed, c.wheel, 1);
            low = std::fmin(low, rig.Car.fSpeed), high = std::fmax(high, rig.Car.fSpeed);
        }
        EXPECT_GT(low, (1 - c.below) * c.speed);
        EXPECT_LT(high, (1 + c.above) * c.speed);
        EXPECT_EQ(c.wheel, rig.Controls.fWheel);
    }
}

TEST_F(TruckRigPlane, ASavedMomentDrivenOnTwiceGivesTheSameTruckBitForBit)
{
    Start();
    Cruise(300, 0, 40);
    TruckRigState_t saved;
    truckrig_Save(&rig, &saved);
    const unsigned frame = Gameloop_nFrameCounter;
    std::vector<unsigned char> first;
    for (int pass = 0; pass < 2; pass++)
    {
        // First straight on from the saved moment, then from the moment restored.
        if (pass == 1)
            truckrig_Restore(&rig, &saved);
        glcount_Set(frame);
        Cruise(300, 0.6f, 45);
        std::vector<unsigned char> now((unsigned char*)&rig.Car, (unsigned char*)(&rig.Car + 1));
        now.insert(now.end(), (unsigned char*)&rig.Ob.Orient, (unsigned char*)(&rig.Ob.Orient + 1));
        now.insert(now.end(), (unsigned char*)&rig.Ob.Tws.OldWorldPos,
                   (unsigned char*)(&rig.Ob.Tws.OldWorldPos + 1));
        if (pass == 0)
            first = now;
        else
            EXPECT_TRUE(first == now) << "the second drive differs";
    }
    // And it did move on from the saved moment: turned right, toward +x.
    EXPECT_GT(rig.Ob.Orient.Pos.p[0] - saved.Orient.Pos.p[0], 50.0f);
}
} // namespace
