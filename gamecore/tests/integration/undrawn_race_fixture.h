// A test fixture for development races run undrawn on the demo archive.
//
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
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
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

// A point of the world in the frame of the view the camera built last (the base of the transform stack, the
// eye's axes in its inverse): across (right), up and ahead, in feet.
inline Vec3_t undrawnrace_ToView(const Vec3_t& p)
{
    const Xfm_t& cam = Xfm_aStack[0];
    float d[3];
    Vec3_t c;
    for (int k = 0; k < 3; k++)
        d[k] = p.p[k] - cam.inv[3][k];
    for (int a = 0; a < 3; a++)
        c.p[a] = (d[0] * cam.inv[a][0] + d[1] * cam.inv[a][1] + d[2] * cam.inv[a][2]) /
                 std::sqrt(cam.inv[a][0] * cam.inv[a][0] + cam.inv[a][1] * cam.inv[a][1] +
                           cam.inv[a][2] * cam.inv[a][2]);
    return c;
}
