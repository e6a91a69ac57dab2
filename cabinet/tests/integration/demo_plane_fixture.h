// Test fixture for the demo archive's trucks driven with the truck rig on a flat plane.
//
// A test fixture for the demo archive's trucks driven with the truck rig on a flat plane: the archive on the
// cabinet's drive and open, the engine's memory, loader and world started, the plane attached and readied for
// trucks, the frames counted from 10; the rig's truck stopped and everything let go after the test.
#pragma once

#include "testsupport/lowtest.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"
#include "testsupport/truckwheels.h"
#include "tools/truckrig.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

class DemoPlane : public LowTest
{
  protected:
    static constexpr float kPlaneHalf = 20000.0f; // the plane reaches this far from the origin in x and z

    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        truckrig_StartEngine(arena);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        WorldBlock_t* block = truckrig_MakePlane(plane, kPlaneHalf);
        ASSERT_EQ(1, world_Attach(block));
        truckrig_ReadyWorld(block);
        glcount_Set(10);
    }
    // A demo truck's model and wheels from the archive, as the race loads them.
    void LoadTruck(int truck, Mesh3d_t** model, TruckWheelInfo_t* wheels)
    {
        obsys_SetSpecialMode(1, 1);
        *model = (Mesh3d_t*)obsys_Load(Trucks_aInfo[truck].pszTruckObName);
        obsys_SetSpecialMode(0, 0);
        ASSERT_TRUE(*model);
        ASSERT_EQ(1, truckwheels_Load(Trucks_aInfo[truck].pszAnimName, wheels));
    }
    void TearDown() override
    {
        truckrig_Stop(&rig);
        world_Deattach();
        r2file_Close();
        obsys_Reset();
    }

    TempRoot root;
    LowVector<unsigned char> arena = LowVector<unsigned char>(16u << 20);
    LowVector<uint32_t> plane;
    TruckRig_t rig{};
};
