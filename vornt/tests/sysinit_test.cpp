// Tests of the engine start.
//
// The engine start: the modules started in order, the walk that stops at the first failure, the close, and
// the frame counting.
#include "vornt/engine3d/sysinit.h"
#include "testsupport/lowtest.h"
#include "vornt/engine3d/worldob.h"

#include "platform/clock/clock.h"
#include "vornt/base/blkalloc.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/sysinit_table.h"
#include "vornt/engine3d/trigger.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/stream.h"
#include "testsupport/calltrace.h"
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char Arena[2 * 1024 * 1024]; // the mesh caches take about 1 MB
std::vector<std::string> Calls;

int _Record(const char* call)
{
    Calls.push_back(call);
    return 1;
}

// Table entries a test puts in place of real modules' starts.
int _FailingStart(void)
{
    Calls.push_back("failing start");
    return 0;
}
int _LaterStart(void)
{
    Calls.push_back("later start");
    return 1;
}

class Sysinit : public LowTest
{
  protected:
    void SetUp() override
    {
        Calls.clear();
        Calltrace_pHook = _Record;
        plat_ClockInit(PLATCLOCK_SIMULATED); // the test and the streaming thread take turns
        ASSERT_EQ(0, stream_StartThread());  // the streaming module starts only with its thread idle
    }
    void TearDown() override
    {
        sysinit_ModuleClose();
        stream_ShutdownThread();
        Calltrace_pHook = nullptr;
        Obsys_Hooks = ObsysHooks_t{};
    }
};

TEST_F(Sysinit, EveryModuleStartsInOrderAndTheCloseReleasesTheWorld)
{
    Gutil_fScreenCoverageLimit = 0.0f;
    ASSERT_EQ(1, sysinit_ModuleInit(Arena, sizeof Arena));
    EXPECT_TRUE(Calls.empty()) << "every engine module is real: no stand-in was called";
    EXPECT_NE(nullptr, Obsys_Hooks.pfnLoadPlantPackage); // the plant packages took the loader's plant hook
    EXPECT_NE(-1, Particle_nCardPreset);            // the particles started and registered their card preset
    EXPECT_GT(Gutil_fScreenCoverageLimit, 0.0f);    // the waterfalls gave their mist a share of the screen
    EXPECT_NE(nullptr, Obsys_Hooks.pfnLoadTexture); // texture memory took the loader's texture handlers
    EXPECT_EQ(1, material_GetStackDepth());
    EXPECT_EQ(mesh3d_FixupLoadedMesh, Obsys_Hooks.pfnFixupMesh); // the mesh module took the loader's fix-up
    EXPECT_NE(nullptr, Mesh3d_pVtxCache);                        // and its caches
    EXPECT_NE(nullptr, mesh3d_GetPreset(2));                     // the lights registered their presets
    EXPECT_EQ(0.001f * 0.001f, motion_GetMinVelocity2());
    EXPECT_EQ(MOTION_POOL_SIZE, blkalloc_GetNumFreeBlocks(motion_dynamicMotion));
    EXPECT_EQ(GUTIL_ZBUFFER_ON, gutil_ZbufferGetState());
    EXPECT_EQ(0, fog_GetEnableState());
    EXPECT_EQ(1.0f, mesh3d_Ambient.fIntensity);
    EXPECT_EQ(228, Worldob_List.nStructOffset); // the world objects' list is ready
    // The engine seeds the synchronised generator before the table, whose math module then sets its own
    // start state.
    EXPECT_EQ(XMATH_START_SEED, xmath_sync_Seed(0));
    Calls.clear();
    sysinit_ModuleClose();
    sysinit_ModuleClose(); // twice: harmless
    EXPECT_TRUE(Calls.empty()) << "no world was attached: nothing to release";
}

TEST_F(Sysinit, TheFirstFailingModuleStopsTheWalkAndClosesTheEngine)
{
    int at = 0;
    while (sysinit_ModuleInitTable[at] != trigger_ModuleInit)
        at++;
    SysinitModuleInit_t saved[2] = {sysinit_ModuleInitTable[at], sysinit_ModuleInitTable[at + 1]};
    sysinit_ModuleInitTable[at] = _FailingStart;
    sysinit_ModuleInitTable[at + 1] = _LaterStart;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, sysinit_ModuleInit(Arena, sizeof Arena));
    const std::string said = ::testing::internal::GetCapturedStderr();
    sysinit_ModuleInitTable[at] = saved[0];
    sysinit_ModuleInitTable[at + 1] = saved[1];
    EXPECT_EQ((std::vector<std::string>{"failing start"}), Calls) << "the walk stops at the failure";
    EXPECT_EQ("sysinit: module trigger did not start\n", said) << "named in every build";
    Calls.clear();
    sysinit_ModuleClose(); // already closed
    EXPECT_TRUE(Calls.empty());
}

TEST_F(Sysinit, ACloseBeforeAnyStartOrAfterAFailedArenaDoesNothing)
{
    sysinit_ModuleClose();
    EXPECT_EQ(0, sysinit_ModuleInit(nullptr, sizeof Arena));
    sysinit_ModuleClose();
    EXPECT_TRUE(Calls.empty());
}

TEST(Glcount, TheCounterAndTheTargetRate)
{
    glcount_Reset();
    EXPECT_EQ(1u, Gameloop_nFrameCounter);
    EXPECT_EQ(1.0f, Gameloop_fFrameCounter);
    EXPECT_EQ(1, Gameloop_bOddFrame);
    glcount_Set(0);
    EXPECT_EQ(0u, Gameloop_nFrameCounter);
    EXPECT_EQ(0, Gameloop_bOddFrame);
    glcount_Set(10);
    glcount_Advance(3, 2);
    EXPECT_EQ(13u, Gameloop_nFrameCounter);
    EXPECT_EQ(13.0f, Gameloop_fFrameCounter);
    EXPECT_EQ(1, Gameloop_bOddFrame);
    EXPECT_EQ(3u, Gameloop_nDeltaFrames);
    EXPECT_EQ(3.0f, Gameloop_fDeltaFrames);
    EXPECT_EQ(2, Gameloop_nMissedFrames);
    glcount_SetTargetFrameRate(2);
    EXPECT_EQ(0.033333335f, Gameloop_fTargetFrameTime);
    EXPECT_EQ(29.999998f, Gameloop_fTargetFPS);
    EXPECT_EQ(29, Gameloop_nApproxTargetFPS); // just under 30, truncated
    EXPECT_EQ(2.0f, Gameloop_fTargetFieldsPerFrame);
}
} // namespace
