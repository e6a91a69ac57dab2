// Test fixture for trucks driven on the truck rig's flat plane.
//
// Test fixture for trucks driven on the truck rig's flat plane: the engine's memory and world modules, the
// plane in memory attached, the tuning records on their defaults and type 0 packed dirt, frames at 30 a
// second.
#pragma once

#include "testsupport/lowtest.h"
#include "testsupport/truckrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class PlaneTest : public LowTest
{
  protected:
    static constexpr float kHalf = 20000.0f; // the plane's reach from the origin

    void SetUp() override
    {
        truckrig_StartEngine(arena);
        block = truckrig_MakePlane(memory, kHalf);
        ASSERT_EQ(1, world_Attach(block));
        truckrig_PrepareWorld(block);
        glcount_Set(10);
    }
    void TearDown() override
    {
        truckrig_Stop(&rig);
        world_Deattach();
        obsys_Reset();
    }
    // Truck 4 on the rig's wheels set down at the origin facing +z, not released.
    void Place()
    {
        truckrig_Stop(&rig);
        const Vec3_t at = {{0, 10, 0}};
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &at, 0, &Truckrig_kWheels));
    }
    // The truck placed, settled and released.
    void Start()
    {
        Place();
        for (int i = 0; i < 15; i++)
            Frame();
        truckrig_Release(&rig);
    }
    void Frame()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // frames of the cruise driver.
    void Cruise(float speed, float wheel, int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            truckrig_Cruise(&rig, speed, wheel);
            Frame();
        }
    }

    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    LowVector<uint32_t> memory;
    WorldBlock_t* block = nullptr;
    TruckRig_t rig{};
};
