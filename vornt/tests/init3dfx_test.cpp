// Tests of the 3D board start-up.
//
// 3D board start-up: a result code for every kind of board and mode, the arcade 512x400 screen, the board
// facts recorded for texture memory, and closing and shutting down.
#include "vornt/engine3d/init3dfx.h"

#include "testsupport/lowtest.h"
#include "platform/glide/glidesim.h"

#include <gtest/gtest.h>

namespace
{
// Starts the 3D board against a simulated hardware description and checks the result code, the
// Init3dfx_ globals and the trace of library calls. A test that needs another board edits hw and
// passes it to glidesim_SetHardware before init3dfx_Init. The globals and the library's started
// state outlast a call, so TearDown shuts down before it resets the simulator.
class Init3dfx : public LowTest
{
  protected:
    void SetUp() override
    {
        glidesim_Reset();
        glidesim_DefaultHardware(&hw);
        init3dfx_ModuleInit();
        glidesim_SetTrace(1);
    }
    void TearDown() override
    {
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    // Gives a reference into hw, so writing through it edits the description that is then passed
    // to glidesim_SetHardware.
    GrVoodooConfig_t& Voodoo()
    {
        return hw.SSTs[0].sstBoard.VoodooConfig;
    }
    GrHwConfiguration hw;
};

TEST_F(Init3dfx, EachBoardThatCannotRunTheModeGivesItsOwnCode)
{
    struct Case
    {
        const char* name;
        // Edits the default description; null stands for no hardware at all.
        void (*change)(GrHwConfiguration* hw);
        // Mode -1 is a valid request that closes the screen, so the bad mode below zero is -2. For
        // the memory rows, at 2 bytes a pixel three 800x600 buffers take 2,880,000 bytes, more
        // than the 2,097,152 of 2 MB, while three of 512x400 take 1,228,800.
        int mode;
        int result;
    };
    const Case cases[] = {
        {"the arcade mode", [](GrHwConfiguration*) {}, 1, INIT3DFX_OK},
        {"no board", nullptr, 1, INIT3DFX_NO_BOARD},
        {"no board listed", [](GrHwConfiguration* h) { h->num_sst = 0; }, 1, INIT3DFX_NO_SST},
        {"another type", [](GrHwConfiguration* h) { h->SSTs[0].type = 1; }, 1, INIT3DFX_NOT_VOODOO},
        {"old chip", [](GrHwConfiguration* h) { h->SSTs[0].sstBoard.VoodooConfig.fbiRev = 1; }, 1,
         INIT3DFX_OLD_FBI},
        {"512x400 in 2 MB", [](GrHwConfiguration* h) { h->SSTs[0].sstBoard.VoodooConfig.fbRam = 2; }, 1,
         INIT3DFX_OK},
        {"800x600 in 2 MB", [](GrHwConfiguration* h) { h->SSTs[0].sstBoard.VoodooConfig.fbRam = 2; }, 3,
         INIT3DFX_FB_TOO_SMALL},
        {"800x600 in 4 MB", [](GrHwConfiguration*) {}, 3, INIT3DFX_OK},
        {"mode 4", [](GrHwConfiguration*) {}, 4, INIT3DFX_BAD_MODE},
        {"mode -2", [](GrHwConfiguration*) {}, -2, INIT3DFX_BAD_MODE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the default board again, since the changes are made in place and
        // would otherwise pile up.
        glidesim_DefaultHardware(&hw);
        if (c.change)
            c.change(&hw);
        glidesim_SetHardware(c.change ? &hw : nullptr);
        init3dfx_ModuleInit();
        glidesim_ClearTrace();
        EXPECT_EQ(c.result, init3dfx_Init(c.mode, nullptr, 0));
        // The mode is checked before the library is touched, so not even grGlideInit is in the
        // trace.
        if (c.result == INIT3DFX_BAD_MODE)
        {
            EXPECT_TRUE(glidesim_Trace().empty()); // nothing was open, so nothing was closed either
        }
        // A failed start leaves -1 here, the same value as after a shutdown.
        EXPECT_EQ(c.result == INIT3DFX_OK ? c.mode : -1, Init3dfx_nResCode);
        init3dfx_Shutdown();
    }
}

TEST_F(Init3dfx, TheArcadeModeOpensA512x400ScreenAndRecordsTheBoard)
{
    Voodoo().nTexelfx = 1;
    Voodoo().tmuConfig[0].tmuRam = 2;
    glidesim_SetHardware(&hw);
    ASSERT_EQ(INIT3DFX_OK, init3dfx_Init(1, nullptr, 0));
    EXPECT_EQ(512u, grSstScreenWidth());
    EXPECT_EQ(400u, grSstScreenHeight());
    EXPECT_EQ(512, Init3dfx_nHorizontalPixels);
    EXPECT_EQ(400, Init3dfx_nVerticalPixels);
    EXPECT_EQ(16, Init3dfx_nBitsPerPixel);
    EXPECT_EQ(1, Init3dfx_nMonitorType);
    // The description gives memory in megabytes and the globals hold bytes: 4 << 20 is 4,194,304.
    EXPECT_EQ(4 << 20, Init3dfx_nFBIMemBytes);
    EXPECT_EQ(258, Init3dfx_nFBIRev);
    EXPECT_EQ(1, Init3dfx_nTMUCount);
    EXPECT_EQ(2 << 20, Init3dfx_anTMUMemBytes[0]);
    EXPECT_EQ(2 << 20, Init3dfx_anTMUMaxAddress[0]);
    // The unit the board does not have.
    EXPECT_EQ(0, Init3dfx_anTMUMemBytes[1]);
    EXPECT_EQ(0, Init3dfx_anTMURev[1]);
    EXPECT_EQ(0, Init3dfx_anTMUMinAddress[1]);
    EXPECT_EQ(0, Init3dfx_anTMUMaxAddress[1]);
    // The fixed board state and the default render state went to the board.
    EXPECT_EQ(1, glidesim_TraceCount("grDepthBufferMode"));
    EXPECT_EQ(1, glidesim_TraceCount("grColorCombine"));
}

TEST_F(Init3dfx, ModeOffClosesTheScreenAndKeepsTheLibraryStarted)
{
    ASSERT_EQ(INIT3DFX_OK, init3dfx_Init(1, nullptr, 0));
    glidesim_ClearTrace();
    // Mode -1 takes the closing path and still returns OK; the single call in the trace shows that
    // the library itself is not shut down.
    EXPECT_EQ(INIT3DFX_OK, init3dfx_Init(-1, nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{"grSstWinClose()"}, glidesim_Trace());
    EXPECT_EQ(0u, grSstScreenWidth());
    glidesim_ClearTrace();
    ASSERT_EQ(INIT3DFX_OK, init3dfx_Init(0, nullptr, 0)); // the library is not started again
    EXPECT_EQ(0, glidesim_TraceCount("grGlideInit"));
    // 384 lines instead of 400 show that mode 0 was really opened.
    EXPECT_EQ(384u, grSstScreenHeight());
}

TEST_F(Init3dfx, AFailedOpenStartsTheLibraryAgainAtTheNextTry)
{
    glidesim_FailNextWinOpen();
    EXPECT_EQ(INIT3DFX_OPEN_FAILED, init3dfx_Init(1, nullptr, 0));
    EXPECT_EQ(INIT3DFX_OK, init3dfx_Init(1, nullptr, 0));
    // One start for each try: a failed open does not leave the library marked as started, unlike
    // the closing by mode -1.
    EXPECT_EQ(2, glidesim_TraceCount("grGlideInit"));
}

TEST_F(Init3dfx, ShutdownClearsTheBoardFactsAndIsHarmlessTwice)
{
    GrHwConfiguration reported;
    ASSERT_EQ(INIT3DFX_OK, init3dfx_Init(1, &reported, 0));
    EXPECT_EQ(1, reported.num_sst); // the caller's record receives the description
    init3dfx_Shutdown();
    EXPECT_EQ(-1, Init3dfx_nResCode);
    EXPECT_EQ(0, Init3dfx_nTMUCount);
    EXPECT_EQ(0, Init3dfx_anTMUMaxAddress[0]);
    glidesim_ClearTrace();
    // A second shutdown finds nothing open and makes no board call. TearDown relies on this, as it
    // shuts down once more after this test.
    init3dfx_Shutdown();
    EXPECT_TRUE(glidesim_Trace().empty());
}
} // namespace
