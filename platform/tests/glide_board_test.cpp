// Tests of the software 3D board's board-level calls.
//
// Software 3D board: open and query, swap, frame-buffer lock round trips, status word and stalls with
// the partial re-open, call trace and PNG pictures.
#include "platform/clock/clock.h"
#include "platform/tests/glide_fixture.h"
#include "testsupport/temproot.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using GlideBoard = GlideBoardTest;

// Every row starts from a reset simulator, sets up the hardware, timing and failure it names, and
// then checks the query, the open and the screen size. No fixture is used, because rows such as
// "not started" need a board that has not been opened.
TEST(GlideOpen, ScreenSizeAndFailures)
{
    struct Case
    {
        const char* name;
        // These say whether grGlideInit is called, whether the 512x400 timing is passed, whether a
        // board is present, and whether the open is made to fail.
        bool init, timing, board, failOpen;
        int fbRam, res, nAux;
        bool opens;
        int width, height;
    } cases[] = {
        {"arcade timing", true, true, true, false, 4, GR_RESOLUTION_512x384, 1, true, 512, 400},
        {"plain 512x384", true, false, true, false, 4, GR_RESOLUTION_512x384, 1, true, 512, 384},
        {"800x600 in 4 MB", true, false, true, false, 4, GR_RESOLUTION_800x600, 1, true, 800, 600},
        {"800x600 in 2 MB (the caller checks)", true, false, true, false, 2, GR_RESOLUTION_800x600, 1, true,
         800, 600},
        {"512x400 in 2 MB", true, true, true, false, 2, GR_RESOLUTION_512x384, 1, true, 512, 400},
        {"no board", true, true, false, false, 4, GR_RESOLUTION_512x384, 1, false, 0, 0},
        {"not started", false, true, true, false, 4, GR_RESOLUTION_512x384, 1, false, 0, 0},
        {"injected failure", true, true, true, true, 4, GR_RESOLUTION_512x384, 1, false, 0, 0},
        {"two aux buffers", true, true, true, false, 4, GR_RESOLUTION_512x384, 2, false, 0, 0},
        {"unknown resolution", true, false, true, false, 4, 99, 1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        glidesim_Reset();
        GrHwConfiguration hw;
        glidesim_DefaultHardware(&hw);
        // The memory size does not limit the open: 800x600 with two colour buffers and one
        // auxiliary buffer at 16 bits takes 2,880,000 bytes, more than 2 MB, and that row still
        // opens.
        hw.SSTs[0].sstBoard.VoodooConfig.fbRam = c.fbRam;
        glidesim_SetHardware(c.board ? &hw : NULL);
        if (c.failOpen)
            glidesim_FailNextWinOpen();
        if (c.init)
            grGlideInit();
        GrHwConfiguration query;
        // The query depends on the board alone, so it succeeds in the "not started" row too.
        EXPECT_EQ(grSstQueryHardware(&query), c.board ? FXTRUE : FXFALSE) << c.name;
        sst1VideoTimingStruct timing = {};
        timing.xDimension = 512, timing.yDimension = 400;
        // A timing overrides the size implied by the resolution, which turns 512x384 into 512x400;
        // with NULL the resolution's own size holds.
        grSstVidMode(0, c.timing ? &timing : NULL);
        grSstSelect(0);
        EXPECT_EQ(
            grSstWinOpen(0, c.res, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT, 2, c.nAux),
            c.opens ? FXTRUE : FXFALSE)
            << c.name;
        // After a failed open both dimensions read 0.
        EXPECT_EQ((int)grSstScreenWidth(), c.width) << c.name;
        EXPECT_EQ((int)grSstScreenHeight(), c.height) << c.name;
    }
    // An injected failure lasts one open.
    EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_512x384, 0, 0, GR_ORIGIN_LOWER_LEFT, 2, 1), FXTRUE);
    glidesim_Reset();
}

TEST_F(GlideBoard, QueryReportsTheDescription)
{
    GrHwConfiguration hw;
    ASSERT_TRUE(grSstQueryHardware(&hw));
    EXPECT_EQ(hw.num_sst, 1);
    EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_VOODOO);
    EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.fbiRev, 258);
    EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx, 2);
    EXPECT_EQ(hw.SSTs[0].sstBoard.VoodooConfig.tmuConfig[1].tmuRam, 4);
}

// Holds the last presented frame as a copy, so the test can look at it after the callback has
// returned. The stride is counted in pixels, not bytes.
static std::vector<FxU16> _presented;
static void _Present(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin)
{
    EXPECT_EQ(nWidth, 512);
    EXPECT_EQ(nHeight, 400);
    EXPECT_EQ(nOrigin, GR_ORIGIN_LOWER_LEFT);
    _presented.assign(pPixels, pPixels + nStride * nHeight);
}

TEST_F(GlideBoard, SwapShowsTheBackBufferAndCallsThePresenter)
{
    glidesim_SetPresenter(_Present);
    ConstantColor(0xFFFF0000);
    Rect(0, 0, 2, 2);
    // Drawing goes to the back buffer, so the front stays black until the swap.
    EXPECT_EQ(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 0, 0), 0);
    grBufferSwap(0);
    EXPECT_EQ(glidesim_SwapCount(), 1);
    EXPECT_EQ(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 0, 0), 0xF800);
    EXPECT_EQ(Px(0, 0), 0); // the old front is the new back
    ASSERT_EQ(_presented.size(), 512u * 400u);
    EXPECT_EQ(_presented[0], 0xF800);
    Rect(0, 0, 2, 2);
    grBufferSwap(0);
    // The second swap brings back the buffer drawn first, still red: swapping exchanges the two
    // buffers and neither copies nor clears them.
    EXPECT_EQ(Px(0, 0), 0xF800);
}

TEST_F(GlideBoard, ASwapWithAnIntervalWaitsForTheRetracesOfTheSixtyHertzDisplay)
{
    // Simulated time: the swap sleeps to the next retrace (every 1/60 s), interval 0 shows at once.
    static uint64_t times[4];
    // The callback is a plain function pointer, so its lambda can capture nothing and the times
    // have to be static.
    plat_SimRun(
        [](void*)
        {
            grBufferSwap(1);
            times[0] = plat_ClockNowNs();
            grBufferSwap(1);
            times[1] = plat_ClockNowNs();
            grBufferSwap(2);
            times[2] = plat_ClockNowNs();
            grBufferSwap(0);
            times[3] = plat_ClockNowNs();
        },
        nullptr);
    // Intervals 1, 1 and 2 add up to retraces 1, 2 and 4, or about 16.7, 33.3 and 66.7 ms; each
    // check allows 1 ms of lateness.
    EXPECT_GE(times[0], GLIDE_RETRACE_NS);
    EXPECT_LT(times[0], GLIDE_RETRACE_NS + 1000000);
    EXPECT_GE(times[1], 2 * GLIDE_RETRACE_NS);
    EXPECT_LT(times[1], 2 * GLIDE_RETRACE_NS + 1000000);
    EXPECT_GE(times[2], 4 * GLIDE_RETRACE_NS);
    EXPECT_LT(times[2], 4 * GLIDE_RETRACE_NS + 1000000);
    EXPECT_LT(times[3] - times[2], 100000u) << "no wait: only the clock reads move it";
    EXPECT_EQ(4, glidesim_SwapCount());
}

TEST_F(GlideBoard, LfbWritesRoundTripInEveryModeAndOrigin)
{
    // A pixel with the low green bit set must survive a 1555 lock it is not written through.
    grBufferClear(0xFF000400, 0, 0xFFFF);
    const FxU16 untouched = Px(0, 0);
    // The clear colour's green is 4 of 255, which leaves 1 in the six-bit field: 1 << 5 is 0x0020.
    ASSERT_EQ(untouched, 0x0020);
    // Five-bit green widens to six bits by repeating its top bit below: 16 becomes 33 and 1
    // becomes 2. Red and blue keep their five bits.
    struct Case
    {
        GrLfbWriteMode_t mode;
        GrOriginLocation_t origin;
        FxU16 written, stored; // value written through the lock, 565 value in the buffer
    } cases[] = {
        {GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT, 0xF81F, 0xF81F},
        {GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, 0x07E0, 0x07E0},
        {GR_LFBWRITEMODE_1555, GR_ORIGIN_LOWER_LEFT, 0x8000 | 31 << 10 | 16 << 5 | 1, 31 << 11 | 33 << 5 | 1},
        {GR_LFBWRITEMODE_1555, GR_ORIGIN_UPPER_LEFT, 0x001F, 0x001F},
        {GR_LFBWRITEMODE_555, GR_ORIGIN_LOWER_LEFT, 1 << 5, 2 << 5},
    };
    for (const Case& c : cases)
    {
        GrLfbInfo_t info = {};
        info.size = sizeof(info);
        ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, c.mode, c.origin, FXFALSE, &info));
        // A row spans at least 1024 pixels although the screen shows 512, so rows must be stepped
        // by the stride and not by the width.
        EXPECT_GE(info.strideInBytes, 2048u);
        EXPECT_EQ(info.writeMode, c.mode);
        FxU16* p = (FxU16*)info.lfbPtr;
        p[10 * (info.strideInBytes / 2) + 7] = c.written; // row 10 from the lock's origin, column 7
        ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
        // Px counts rows from the bottom, so row 10 of an upper-left lock is row 389 here.
        const int y = c.origin == GR_ORIGIN_LOWER_LEFT ? 10 : 399 - 10;
        EXPECT_EQ(Px(7, y), c.stored) << "mode " << c.mode << " origin " << c.origin;
        // A green of 1 has no five-bit equivalent, so converting the whole buffer to 1555 and back
        // would lose it. Only written pixels may change.
        EXPECT_EQ(Px(0, 0), untouched) << "mode " << c.mode;
        // The mirrored row would hold the value if the lock ignored its origin.
        EXPECT_EQ(Px(7, 399 - y), untouched) << "mode " << c.mode;
        // Puts the background back, so that the next row's untouched checks don't meet this row's
        // pixel.
        grBufferClear(0xFF000400, 0, 0xFFFF);
    }
}

TEST_F(GlideBoard, LfbReadsBuffersInEitherOrigin)
{
    // With the ALWAYS test the rectangle stores its depth whatever the buffer holds.
    WBuffer(GR_CMP_ALWAYS);
    ConstantColor(0xFF0000FF);
    Rect(3, 0, 4, 1, 0.5f); // pixel (3, 0): blue, depth 0x0FFF
    GrLfbInfo_t info = {};
    info.size = sizeof(info);
    ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_LOWER_LEFT,
                          FXFALSE, &info));
    const FxU16* z = (const FxU16*)info.lfbPtr;
    EXPECT_EQ(z[3], 0x0FFF);
    // The neighbour was not drawn and still has the cleared, farthest depth.
    EXPECT_EQ(z[4], 0xFFFF);
    ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER));
    ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT,
                          FXFALSE, &info));
    const FxU16* c = (const FxU16*)info.lfbPtr;
    // Seen from the upper left, the bottom row is row 399, so the blue pixel moves there and row 0
    // is black.
    EXPECT_EQ(c[399 * (info.strideInBytes / 2) + 3], 0x001F);
    EXPECT_EQ(c[3], 0);
    ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
    // Writes into a read lock are not taken; an unlock without a lock and unknown formats fail.
    EXPECT_FALSE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_888, GR_ORIGIN_LOWER_LEFT,
                           FXFALSE, &info));
    // Buffer 3 is none of front, back and auxiliary.
    EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, 3, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
}

TEST_F(GlideBoard, StatusWordReportsInjectedStalls)
{
    EXPECT_EQ(grSstStatus() & (SST_BUSY | SST_SWAPBUFPENDING), 0u);
    // Six swaps stay pending for three polls. Reading the count and reading the status word each
    // use up one, so the three checks below consume the stall and the fourth sees 0.
    glidesim_StallSwaps(6, 3);
    EXPECT_EQ(grBufferNumPending(), 6);
    // The top four bits of the status word carry the number of pending swaps.
    EXPECT_EQ(grSstStatus() >> 28, 6u);
    EXPECT_EQ(grSstStatus() >> 28, 6u);
    EXPECT_EQ(grBufferNumPending(), 0);
    glidesim_StallBusy(GLIDESIM_AFTER_POLLS, 2);
    EXPECT_TRUE(grSstStatus() & SST_BUSY);
    EXPECT_TRUE(grSstStatus() & SST_BUSY);
    EXPECT_FALSE(grSstStatus() & SST_BUSY);
    // This stall does not end by polling, as the thousand reads show; only the no-op command
    // clears it.
    glidesim_StallBusy(GLIDESIM_AT_NOP, 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(grSstStatus() & SST_BUSY);
    grSstRegisterWrite(0x100, 1); // not the no-op command
    EXPECT_TRUE(grSstStatus() & SST_BUSY);
    grSstRegisterWrite(SST_NOPCMD_OFFSET, 1);
    EXPECT_FALSE(grSstStatus() & SST_BUSY);
}

// A bounded idle wait as stall recovery installs it: gives up after a number of polls.
static int _pollLimit;
// Keeps the value of tempInLFBLock on entry to the first four waits, while the counter goes on
// past four.
static int _idleStates[4], _idleCalls;
static std::string _console;
static int _reopens;
static void _BoundedIdleLoop(FxBool bNopFirst)
{
    if (_idleCalls < 4)
        _idleStates[_idleCalls] = tempInLFBLock;
    ++_idleCalls;
    if (bNopFirst)
        grSstRegisterWrite(SST_NOPCMD_OFFSET, 0);
    // The board counts as idle only after three idle polls in a row; one busy read starts the
    // count again. A stall of 500 polls therefore ends the wait at poll 503.
    for (int i = 0, idle = 0; i < _pollLimit; ++i)
        if ((idle = (grSstStatus() & SST_BUSY) ? 0 : idle + 1) == 3)
            return;
    // Giving up inside a lock or unlock flips the sign, 1 to -1 or 2 to -2, to mark the timeout
    // for the call that is waiting. Outside a lock the value is 0 and stays so.
    if (tempInLFBLock > 0)
        tempInLFBLock = -tempInLFBLock;
}
static void _Console(const char* pszText)
{
    // Appending lets a test check the order of the messages as well as their text.
    _console += pszText;
}
static void _Reopened(void)
{
    ++_reopens;
}

// Installs the bounded wait and the recording callbacks on the fixture's board. The counters are
// file statics that outlive a test, so SetUp has to clear them each time, and it does so before
// the callbacks that change them are installed.
class GlideStall : public GlideBoardTest
{
  public:
    void SetUp() override
    {
        GlideBoardTest::SetUp();
        _pollLimit = 1000, _idleCalls = 0, _reopens = 0;
        _console.clear();
        GlideWaits_t waits = {};
        waits.pfnIdleLoop = _BoundedIdleLoop;
        waits.pfnConsole = _Console;
        glidesim_SetWaits(&waits);
        glidesim_SetReopenCallback(_Reopened);
    }
};

TEST_F(GlideStall, LockWaitsOutAShortStall)
{
    // 500 busy polls are below the limit of 1000, so the wait succeeds and no re-open follows.
    glidesim_StallBusy(GLIDESIM_AFTER_POLLS, 500);
    GrLfbInfo_t info = {};
    EXPECT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT,
                          FXFALSE, &info));
    // tempInLFBLock is 1 while the lock waits and 2 while the unlock waits, and goes back to 0
    // after each.
    EXPECT_EQ(_idleStates[0], 1);
    EXPECT_EQ(tempInLFBLock, 0);
    EXPECT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_EQ(_idleStates[1], 2);
    EXPECT_EQ(glidesim_ReopenCount(), 0);
}

TEST_F(GlideStall, AStallInsideALockReopensTheBoardAndFailsTheLock)
{
    // Render state and buffers survive the partial re-open.
    WBuffer(GR_CMP_LEQUAL);
    ConstantColor(0xFF00FF00);
    Rect(0, 0, 4, 4, 0.5f);
    // Polling cannot end this stall, so the wait runs through all its polls and only the re-open's
    // reset frees the board.
    glidesim_StallBusy(GLIDESIM_AT_RESET, 0);
    GrLfbInfo_t info = {};
    // The lock reports failure even though the re-open worked, so the caller must lock again
    // before writing.
    EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT,
                           FXFALSE, &info));
    EXPECT_EQ(tempInLFBLock, 0);
    EXPECT_EQ(glidesim_ReopenCount(), 1);
    EXPECT_EQ(_reopens, 1);
    EXPECT_EQ(_console, "\r\nAbout to try a real sst1InitIdle - hang on!\r\nsst1InitIdle succeeded!");
    EXPECT_FALSE(grSstStatus() & SST_BUSY);
    // 63 is full green in the six-bit field, so the rectangle drawn before the stall is still
    // there.
    EXPECT_EQ(RgbAt(1, 1), (Rgb{0, 63, 0}));
    ConstantColor(0xFFFF0000);
    Rect(0, 0, 4, 4, 0.25f); // behind: LEQUAL keeps the green
    // Depth 0.25 lies behind 0.5, so red stays hidden only if both the depth buffer and the
    // compare function survived.
    EXPECT_EQ(RgbAt(1, 1), (Rgb{0, 63, 0}));
    EXPECT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT,
                          FXFALSE, &info));
    // The same inside the unlock; the lock is gone afterwards.
    glidesim_StallBusy(GLIDESIM_AT_FIFO_OFF, 0);
    EXPECT_FALSE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_EQ(glidesim_ReopenCount(), 2);
    EXPECT_EQ(tempInLFBLock, 0);
    EXPECT_FALSE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
}

TEST_F(GlideStall, SwapCheckCanSkipASwap)
{
    static int checks;
    // The static is initialised once per process, so a repeated run needs it set to 0 here.
    checks = 0;
    GlideWaits_t waits = {};
    waits.pfnSwapCheck = []() -> FxBool
    {
        ++checks;
        // This read is also the one poll the stall lasts. The first check sees 6 and refuses the
        // swap; the second sees 0 and lets it through.
        return grBufferNumPending() < 6;
    };
    glidesim_SetWaits(&waits);
    glidesim_StallSwaps(6, 1);
    grBufferSwap(0);
    EXPECT_EQ(glidesim_SwapCount(), 0);
    grBufferSwap(0);
    EXPECT_EQ(glidesim_SwapCount(), 1);
    EXPECT_EQ(checks, 2);
}

TEST_F(GlideStall, PartialCloseDropsQueuedSwaps)
{
    // A poll count of -1 keeps the swaps pending however often they are read.
    glidesim_StallSwaps(6, -1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grBufferNumPending(), 6);
    EXPECT_TRUE(grSstWinOpenPartial());
    EXPECT_EQ(grBufferNumPending(), 0);
    EXPECT_EQ(_idleStates[0], 0); // outside a lock the close waits for idle first
    EXPECT_EQ(_idleCalls, 2);
}

TEST_F(GlideBoard, TraceRecordsCallsButNotStatusReads)
{
    glidesim_SetTrace(1);
    grDepthMask(FXTRUE);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grSstStatus();
    GrVertex a = Vtx(0, 0), b = Vtx(4, 0), c = Vtx(0, 4);
    grDrawTriangle(&a, &b, &c);
    grDepthMask(FXFALSE);
    // Arguments are recorded as numbers, so GR_CMP_LEQUAL appears as 3, and the status read leaves
    // no entry.
    EXPECT_EQ(glidesim_Trace(), (std::vector<std::string>{"grDepthMask(1)", "grDepthBufferFunction(3)",
                                                          "grDrawTriangle(0,0 4,0 0,4)", "grDepthMask(0)"}));
    EXPECT_EQ(glidesim_TraceCount("grDepthMask"), 2);
    // Counting goes by the whole function name: three recorded calls begin with "grDepth", yet
    // none matches.
    EXPECT_EQ(glidesim_TraceCount("grDepth"), 0);
    // Emptying the trace first means that the last check can only fail on a call recorded after
    // tracing was switched off.
    glidesim_ClearTrace();
    glidesim_SetTrace(0);
    grDepthMask(FXTRUE);
    EXPECT_TRUE(glidesim_Trace().empty());
}

TEST_F(GlideBoard, PngShowsTheFrontBufferTopRowFirst)
{
    TempRoot root;
    ConstantColor(0xFFFF0000);
    Rect(0, 0, 1, 1); // bottom-left pixel red
    ConstantColor(0xFF0000FF);
    Rect(511, 399, 512, 400); // top-right pixel blue
    // The picture is taken from the front buffer, so both pixels must be swapped there first.
    grBufferSwap(0);
    const std::string path = root.host("c", "shot.png");
    ASSERT_EQ(glidesim_WritePng(path.c_str()), 0);
    png_image image;
    memset(&image, 0, sizeof(image));
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 400u);
    // The format has to be chosen before the buffer is sized: three bytes a pixel make 512 * 400 *
    // 3 = 614,400 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, NULL, rgb.data(), 0, NULL));
    // Rows count from the top here, unlike in Rect, so the pixel drawn at (0, 0) is looked up at
    // (0, 399).
    auto at = [&](int x, int y) {
        return std::vector<int>{rgb[(y * 512 + x) * 3], rgb[(y * 512 + x) * 3 + 1],
                                rgb[(y * 512 + x) * 3 + 2]};
    };
    EXPECT_EQ(at(0, 399), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(511, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 0, 0}));
    // The folders do not exist and are not created, so the write reports -1.
    EXPECT_EQ(glidesim_WritePng(root.host("c", "no/such/dir/x.png").c_str()), -1);
}

} // namespace
