// Tests of graphics-board stall recovery.
//
// Graphics-board stall recovery: a stuck swap costs one frame and a re-open, a stall inside a frame-buffer
// lock fails the lock, a stall anywhere else halts, and after a re-open the board draws as before.
#include "vornt/engine3d/glidestall.h"

#include "board_fixture.h"
#include "platform/clock/clock.h"
#include "platform/sys/sys.h"

namespace
{
std::vector<std::string> Console;
int Stuffs;

void _Console(const char* text)
{
    Console.push_back(text);
}

void _Stuff()
{
    Stuffs++;
}

class GlideStall : public BoardTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED); // the 100 ms sleep costs no real time
        BoardTest::SetUp();
        Console.clear();
        Stuffs = 0;
        Glidestall_pfnConsole = _Console;
        glidestall_SetStuffHook(_Stuff);
    }
    void TearDown() override
    {
        glidestall_SetStuffHook(nullptr);
        plat_SetHaltThrows(0);
        BoardTest::TearDown();
    }

    // A scene drawn with state away from every default: a texture on unit 1, clamped, alpha-tested, keyed,
    // over a cleared screen; the frame's pixels.
    static std::vector<FxU16> DrawScene(TexDef_t* tex)
    {
        material_PushState();
        tmem_Select(tex);
        tmem_SetTileMode(tex, 0, 0);
        material_AlphaTestReferenceValue(160);
        material_ChromakeyMode(GR_CHROMAKEY_ENABLE);
        material_ChromakeyValue(0x000000FF); // the blue texels are keyed out
        material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grBufferClear(0xFF404040, 0, 0xFFFF);
        DrawSquare(0, 0, 32, 32);
        std::vector<FxU16> pixels;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                pixels.push_back(glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y));
        material_PopState(1);
        return pixels;
    }
};

TEST_F(GlideStall, ASwapQueueThatDrainsDuringTheSleepIsSwapped)
{
    glidesim_StallSwaps(6, 1); // the first status read sees six pending swaps, the next none
    grBufferSwap(0);
    EXPECT_EQ((std::vector<std::string>{"\r\ngrBufferNumPending() > 6 for too long - attempting to Sleep...",
                                        "\r\nNOOP *seems* to have worked..."}),
              Console);
    EXPECT_EQ(1, glidesim_SwapCount());
    EXPECT_EQ(0, glidesim_ReopenCount());
}

TEST_F(GlideStall, AStuckSwapReopensTheBoardInsteadOfSwapping)
{
    glidesim_StallSwaps(6, -1);
    grBufferSwap(0);
    EXPECT_EQ(0, glidesim_SwapCount());
    EXPECT_EQ(1, glidesim_ReopenCount());
    EXPECT_EQ(1, Stuffs);
    ASSERT_EQ(4u, Console.size());
    EXPECT_EQ("\r\nSleep failed - doing a partial glide reset...", Console[1]);
    EXPECT_EQ("\r\nsst1InitIdle succeeded!", Console[3]);
    grBufferSwap(0); // the next frame swaps
    EXPECT_EQ(1, glidesim_SwapCount());
}

TEST_F(GlideStall, AStallInsideALockFailsTheLockAfterAReopen)
{
    for (int unlock = 0; unlock < 2; unlock++)
    {
        SCOPED_TRACE(unlock ? "unlock" : "lock");
        Console.clear();
        const int reopens = glidesim_ReopenCount();
        GrLfbInfo_t info{};
        info.size = sizeof info;
        if (unlock)
        {
            ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                                  GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
        }
        glidesim_StallBusy(GLIDESIM_AT_FIFO_OFF,
                           0); // busy through both rounds of polls, idle once the FIFO is off
        FxBool ok = unlock ? grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER)
                           : grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                                       GR_ORIGIN_LOWER_LEFT, FXFALSE, &info);
        EXPECT_FALSE(ok);
        EXPECT_EQ(0, tempInLFBLock);
        EXPECT_EQ(reopens + 1, glidesim_ReopenCount());
        ASSERT_FALSE(Console.empty());
        EXPECT_EQ(unlock ? "\r\nbad voodoo in sst1InitIdleLoop: 2\n"
                         : "\r\nbad voodoo in sst1InitIdleLoop: 1\n",
                  Console[0]);
    }
}

TEST_F(GlideStall, ABoardBusyOnlyUntilANoOpRecoversWithoutAReopen)
{
    glidesim_StallBusy(GLIDESIM_AT_NOP, 0);
    sst1InitIdleLoop(0, 0);
    EXPECT_EQ(1, glidesim_TraceCount("grSstRegisterWrite"));
    EXPECT_EQ(0, glidesim_ReopenCount());
    EXPECT_TRUE(Console.empty());
}

TEST_F(GlideStall, AStallOutsideALockHaltsTheCabinet)
{
    plat_SetHaltThrows(1);
    glidesim_StallBusy(GLIDESIM_AT_RESET, 0);
    EXPECT_THROW(sst1InitIdleLoop(0, 0), PlatHalt_s);
    ASSERT_EQ(2u, Console.size());
    EXPECT_EQ("\r\nWe're not in LFBLock?!?  Halting!", Console[1]);
}

TEST_F(GlideStall, AfterAReopenThatResetTheBoardTheSameSceneDrawsTheSamePixels)
{
    // 4x4 texels in ARGB 4444: opaque red, half-transparent green (alpha 0x88 < 160: tested away), opaque
    // blue (keyed away) and opaque white.
    static const FxU16 quad[4] = {0xFF00, 0x80F0, 0xF00F, 0xFFFF};
    static FxU16 texels[16];
    for (int i = 0; i < 16; i++)
        texels[i] = quad[(i / 8) * 2 + (i % 4) / 2];
    TexDef_t* tex = tmem_LoadTexture("TSCENE___K0", 4, 4, GR_TEXFMT_ARGB_4444, texels, 1, nullptr);
    ASSERT_NE(nullptr, tex);
    // Leaves the engine's caches holding the scene's state, as in the middle of a frame.
    material_PushState();
    tmem_Select(tex);
    tmem_SetTileMode(tex, 0, 0);
    material_AlphaTestReferenceValue(160);
    material_ChromakeyMode(GR_CHROMAKEY_ENABLE);
    const std::vector<FxU16> before = DrawScene(tex);
    GrState boardBefore;
    grGlideGetState(&boardBefore);

    glidesim_SetReopenResetsState(1); // the re-open resets every register, as a real board does
    glidesim_StallSwaps(6, -1);
    grBufferSwap(0);
    ASSERT_EQ(1, glidesim_ReopenCount());
    glidesim_StallClear();

    const std::vector<FxU16> after = DrawScene(tex);
    EXPECT_EQ(before, after);
    GrState boardAfter;
    grGlideGetState(&boardAfter);
    EXPECT_EQ(0, memcmp(&boardBefore, &boardAfter, sizeof boardAfter)) << "the board's registers differ";
    // Each colour of the texture shows where it should: red, the clear colour twice, white.
    EXPECT_EQ(0xF800, before[4 * 32 + 4]);
    EXPECT_EQ(0xFFFF, before[28 * 32 + 28]);
    EXPECT_EQ(0x4208, before[4 * 32 + 28]);
    EXPECT_EQ(0x4208, before[28 * 32 + 4]);
    material_PopState(1);
}
} // namespace
