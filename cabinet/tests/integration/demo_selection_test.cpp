// The selection screens played on the demo archive's pictures, models and sounds: every picture a screen
// draws is found, each screen is written as a PNG, and the title stays clear of the track menu.
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/tmem.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class DemoSelection : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        plat_ClockInit(PLATCLOCK_SIMULATED);
        cpuspeed_Init();
        ASSERT_TRUE(enginerig_Start(arena));
        network_Enable(0);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit());
        Controls_InputState.nEdges = 0;
        Controls_InputState.fWheel = 0.0f;
        dir = buildpaths_Binary("pictures");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        Frames(1);
        OperatorSettings.nLanguage = 0;
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            mproc_Dispatch(&Mproc_pSystemList);
            mproc_Dispatch(&Mproc_pGameList);
            mproc_Dispatch(&Mproc_pDrawList);
            grBufferSwap(1);
            Gameloop_nFrameCounter++;
            Sleep(33);
        }
    }
    static void Confirm()
    {
        Frames(16); // past the lock-out
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
        Frames(1);
    }
    static bool Until(int state, int n)
    {
        for (int i = 0; i < n && Wrapper_nState != state; i++)
            Frames(1);
        return Wrapper_nState == state;
    }
    // The screen shown last, as build/pictures/selection_<name>.png.
    void Shot(const char* name)
    {
        const std::string path = dir + "/selection_" + name + ".png";
        EXPECT_EQ(0, glidesim_WritePng(path.c_str())) << path;
    }
    std::vector<unsigned char> arena = std::vector<unsigned char>(32u << 20, 0);
    TempRoot root;
    std::string dir;
};

TEST_F(DemoSelection, EveryScreenFindsItsPictures)
{
    OperatorSettings.bAdultMode = 0;
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frames(20);
    Shot("game");
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRACK, 10));
    wrapper_LockTrack(1 << 5, 1);
    Controls_InputState.nEdges |= 0x200; // the mirror switch
    Frames(40);
    Shot("track");
    // The title alone on a black screen, settled: clear of the buttons on the track menu's top slots, each
    // of its button picture's size.
    const int title = _wrapper_nTitleCounter;
    _wrapper_nTitleCounter = 30;
    gutil_ClearFrameBuffer3(0, 0, 0);
    _DrawSelectionTitle(30);
    grBufferSwap(1);
    _wrapper_nTitleCounter = title;
    ASSERT_TRUE(_WrapperAssets[77].nFlags & WRAPPER_ASSET_LOADED);
    const TexDef_t* button = (const TexDef_t*)_WrapperAssets[77].pObject;
    auto lit = [](int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < 400; y++)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < 512; x++)
                n += glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y) != 0;
        return n;
    };
    EXPECT_GT(lit(128, 384, 280, 400), 2000) << "the title is drawn at the top";
    for (int slot : {2, 3, 4, 5})
    {
        const int x = (int)_RectFanMenuChoicePosition[slot][0], y = (int)_RectFanMenuChoicePosition[slot][1];
        const int w = (int)button->nWidth, h = (int)button->nHeight;
        EXPECT_EQ(0, lit(x - w / 2, x + w / 2, y - h / 2, y + h / 2)) << "the title covers slot " << slot;
    }
    Controls_InputState.nEdges |= 0x400; // the code panel
    Frames(12);
    Controls_InputState.nEdges |= 0x100; // a digit
    Frames(6);
    Shot("codes");
    Frames(120); // the panel is abandoned
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRUCK, 10));
    Frames(40);
    Shot("truck");
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRANNY, 25));
    Frames(40);
    Shot("transmission");
    Controls_InputState.fWheel = 0.6f; // manual
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_WAIT, 25));
    Frames(2);
    Shot("wait");
    EXPECT_EQ(0, _wrapper_ReportedCount()) << "a picture or model a screen drew was not loaded";
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    Frames(1);
    OperatorSettings.nLanguage = 1;
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frames(20);
    Shot("game_german");
    EXPECT_EQ(0, _wrapper_ReportedCount());
}
} // namespace
