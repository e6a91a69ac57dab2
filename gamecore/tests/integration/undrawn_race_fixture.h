// A test fixture for development races run undrawn on the demo archive: the engine on the simulated clock,
// the link off, the game's modules started on the archive, and the world view left undrawn.
#pragma once

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/race_launch.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

class UndrawnRace : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, racelaunch_PowerOn(root, arena));
        drawWorld = Race_Hooks.pfnCameraDrawWorld;
        Race_Hooks.pfnCameraDrawWorld = nullptr; // nothing is looked at: the race runs quicker undrawn
    }
    void TearDown() override
    {
        Race_Hooks.pfnCameraDrawWorld = drawWorld;
        racelaunch_ReleaseRace();
        racelaunch_PowerOff();
    }
    TempRoot root;
    LowVector<unsigned char> arena;
    void (*drawWorld)(void) = nullptr;
};
