// Tests of the main loop with the game modules started.
//
// The main loop with the game modules started: the per-frame order, where the kill flag ends a frame, the
// frame lock, the volume bar and the credits restored before the first frame.
#include "gamecore/game/gameloop.h"

#include "testsupport/lowtest.h"
#include "console/cl_io_comm.h"
#include "console/cpuspeed.h"
#include "console/ledpanel.h"
#include "gamecore/framework/audits.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/hud/hud.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/text/text.h"

#include "console/network.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/call_order.h"
#include "testsupport/temproot.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/particle.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char Arena[256 * 1024];

std::vector<std::string> Calls;
void (*SavedDrawSphere)(const Vec3_t*, float, uint16_t);
std::string KillAtCall; // the kill flag is set when this call has been seen KillAfter times
int KillAfter;

// Logs a call. The pet of the I/O thread's watchdog shows as cl_io_comm_nLastWDPet taking the tick count,
// which is moved on after every logged call, so a pet is logged where it came.
void _Log(const char* call)
{
    if (cl_io_comm_nLastWDPet == cl_io_comm_nRunTicks)
        Calls.push_back("cl_io_comm_WatchDogPet");
    cl_io_comm_nRunTicks = cl_io_comm_nLastWDPet + 1;
    Calls.push_back(call);
}

int _Record(const char* call);

// The race cameras' post-work shows as the diagnostic point queued at the lens flare being drawn. The HUD
// draws its speed onto the LED panel's digits: the panel blanked after the lens flare and showing a number
// there logs the HUD's drawing between them.
void _RecordPostWork(const Vec3_t*, float, uint16_t)
{
    if (ledpanel_ModeGet() == LEDPANEL_MODE_NUMBER)
        _Log("hud_Draw");
    _Record("racecam_PostWork");
}

int _Record(const char* call)
{
    _Log(call);
    if (!strcmp(call, "nusky_LensFlare"))
    {
        ledpanel_DigitsClear();
        const Vec3_t origin = {{0.0f, 0.0f, 0.0f}};
        racecam_DrawPoint(&origin, 1.0f);
    }
    if (KillAtCall == call && --KillAfter == 0)
        Gameloop_bKill = 1;
    return 1;
}

// The board shows a frame: its traced triangles and swap call join the placeholders' trace.
void _RecordSwap(const FxU16*, int, int, int, int)
{
    for (const std::string& call : glidesim_Trace())
        if (Calltrace_pHook && call.rfind("grDrawTriangle", 0) == 0)
            Calltrace_pHook(call.c_str());
    if (Calltrace_pHook && !glidesim_Trace().empty())
        Calltrace_pHook(glidesim_Trace().back().c_str());
    glidesim_ClearTrace();
}

// The lockstep hands race control the agreed race state at each frame's end: recorded, then applied.
void _RecordRaceState(uint32_t bits)
{
    char call[32];
    snprintf(call, sizeof call, "race_SetState(0x%x)", bits);
    _Record(call);
    race_SetState(bits);
}

void _RecordPrint(const char* text)
{
    _Record(("dbgprint_Printf: " + std::string(text)).c_str());
}

// The activation key each system list saw: the frame start moves it on once a frame.
std::vector<uint32_t> Keys;

void _SystemProc()
{
    Keys.push_back(actsys_SectorKey);
    _Log("system list");
}
void _GameProc()
{
    _Log("game list");
}
void _DrawProc()
{
    _Log("draw list");
    // Takes every temporary particle vertex: the next frame has them all again only when the loop returned
    // them.
    int n = 0;
    while (particle_GetMesh3dVtx())
        n++;
    _Log(("particle vertices " + std::to_string(n)).c_str());
}
// Text objects of each layer whose drawing callbacks show where the game text layers are drawn.
void _TextLayerDrawn(GameText_t* text)
{
    _Log(text->nFlags & GAMETEXT_FLAG_LAYER1 ? "text_gametext_Draw(1)" : "text_gametext_Draw(0)");
}
GameText_t TextLayer[2];

// A listed world object whose work shows where the world objects' work runs.
void _ObjectWork(WorldOb_t*)
{
    _Log("world object work");
}
WorldOb_t Ob;

void _KillingDrawProc()
{
    _Log("draw list");
    Gameloop_bKill = 1;
}

class Gameloop : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED); // a frame's wait costs no real time
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        glidesim_SetTrace(1);
        glidesim_SetPresenter(_RecordSwap);
        cpuspeed_Init(); // as the start-up cycle's hardware check does
        ASSERT_EQ(1, gameheap_ModuleInit(Arena, sizeof Arena, 0));
        network_Enable(0); // an unlinked cabinet: the game link starts without a transport
        ASSERT_EQ(1, gameinit_ModuleInit());
        Race_pCurrentRace = &Race; // the lockstep shows in the race state it applies at each frame's end
        Gamenet_Hooks.pfnSetRaceState = _RecordRaceState;
        SavedDrawSphere = Sound_Hooks.pfnDrawSphere;
        Sound_Hooks.pfnDrawSphere = _RecordPostWork;
        Racecam_bDrawTarget = 1;
        audits_SetCriticalData(0, 0, 0, 0); // the EEPROM answered at once
        Calls.clear();
        KillAtCall.clear();
        Calltrace_pHook = _Record;
        Dbgprint_pfnWatch = _RecordPrint;
        worldob_ModuleInit();
        worldob_Init(&Ob)->pWorkFcn = _ObjectWork;
        linklist_AddTail(&Worldob_List, &Ob);
        mproc_Create(&Mproc_pSystemList, _SystemProc, 0);
        mproc_Create(&Mproc_pGameList, _GameProc, 0);
        for (int layer = 0; layer < 2; layer++)
        {
            TextLayer[layer] = GameText_t{};
            TextLayer[layer].pszString = (char*)"LAYER";
            TextLayer[layer].nFlags = GAMETEXT_FLAG_DRAW_CALLBACK | (layer ? GAMETEXT_FLAG_LAYER1 : 0);
            TextLayer[layer].pfnCallback = _TextLayerDrawn;
            ASSERT_NE(nullptr, text_gametext_AddString(&TextLayer[layer], 0, 0));
        }
    }
    void TearDown() override
    {
        Race_pCurrentRace = nullptr;
        Gamenet_Hooks.pfnSetRaceState = race_SetState;
        Sound_Hooks.pfnDrawSphere = SavedDrawSphere;
        Racecam_bDrawTarget = 0;
        linklist_Remove(&Worldob_List, &Ob);
        network_Enable(1);
        Calltrace_pHook = nullptr;
        glidesim_Reset();
        Dbgprint_pfnWatch = nullptr;
        fesetround(FE_TONEAREST);
    }
    // Runs the loop until the kill flag is set at the n-th call of kill.
    void run(const char* kill, int n)
    {
        KillAtCall = kill;
        KillAfter = n;
        Hud_bHudInitialized = 1; // a race's HUD: it draws every frame
        gameloop_Start();
    }
    TempRoot root;
    RaceDescription_t Race{};
};

const std::vector<std::string> Frame = {"cl_io_comm_WatchDogPet",
                                        "timer_Update",
                                        "clock_Update",
                                        "coins_PlaySound",
                                        "system list",
                                        "world object work",
                                        "game list",
                                        "shadow_PerFrameStart",
                                        "draw list",
                                        "particle vertices 1536",
                                        "nusky_LensFlare",
                                        "hud_Draw",
                                        "racecam_PostWork",
                                        "text_gametext_Draw(0)",
                                        "camera_DoFade",
                                        "text_gametext_Draw(1)",
                                        "grBufferSwap(0)",
                                        "race_SetState(0x0)"};

std::vector<std::string> _Frames(int n, std::vector<std::string> start, const std::vector<std::string>& end)
{
    for (int i = 0; i < n; i++)
        start.insert(start.end(), Frame.begin(), Frame.end());
    start.insert(start.end(), end.begin(), end.end());
    return start;
}

TEST_F(Gameloop, FramesRunInTheirFixedOrderAfterTheCreditsAreRestored)
{
    audits_SetCriticalData(5, 2, 1, 1);
    mproc_Create(&Mproc_pDrawList, _DrawProc, 0);
    Keys.clear();
    run("race_SetState(0x0)", 2); // set during the lockstep: that frame still counts
    ExpectCallOrder(Calls,
                    _Frames(2,
                            {"gamecoll_HookCollisionHandlers", "coins_RestoreCreditInfo(5,2)",
                             "coins_SetGameInProgress(0)"},
                            {"dbgprint_Printf: Gameloop exited.\n"}),
                    {"system list", "game list", "draw list", "particle vertices 1536",
                     "dbgprint_Printf: Gameloop exited.\n"});
    EXPECT_EQ(3u, Gameloop_nFrameCounter);
    ASSERT_EQ(2u, Keys.size());
    EXPECT_EQ(Keys[0] + 1, Keys[1]);
    EXPECT_EQ(0, gameinit_ReadFPUMode());
    EXPECT_EQ(FE_TOWARDZERO, fegetround());
    const AuditsCritical_t* pCritical = audits_GetCriticalData(0, 0.0f);
    ASSERT_NE(nullptr, pCritical);
    EXPECT_EQ(5, pCritical->nNumCredits);
    EXPECT_EQ(1, pCritical->nNumBonusCredits);
    EXPECT_EQ(0, pCritical->bGameInProgress);

    // Critical audits that never arrive: 3 s later the game starts with the credits it has.
    audits_ReadCritical();
    Calls.clear();
    Gameloop_bKill = 0;
    uint64_t start = plat_ReadTimeStamp();
    run("race_SetState(0x0)", 1);
    EXPECT_GE(plat_ReadTimeStamp() - start, 3ull * PLAT_TIMESTAMP_HZ);
    EXPECT_EQ(0, std::count(Calls.begin(), Calls.end(), "coins_RestoreCreditInfo(5,2)"));
    EXPECT_EQ(1, std::count(Calls.begin(), Calls.end(), "grBufferSwap(0)"));
}

TEST_F(Gameloop, AKillDuringTheDrawListEndsTheFrameBeforeTheFadeAndTheSwap)
{
    mproc_Create(&Mproc_pDrawList, _KillingDrawProc, 0);
    GameloopFrameStats_t before, after;
    gameloop_GetFrameStats(&before);
    gameloop_Start();
    std::vector<std::string> frame(Frame.begin(), Frame.end());
    frame.insert(frame.begin(), "gamecoll_HookCollisionHandlers");
    frame.push_back("dbgprint_Printf: Gameloop exited.\n");
    ExpectCallOrder(Calls, frame, {"draw list"});
    for (const char* call :
         {"camera_DoFade", "text_gametext_Draw(1)", "grBufferSwap(0)", "race_SetState(0x0)"})
        EXPECT_EQ(0, std::count(Calls.begin(), Calls.end(), call)) << call;
    EXPECT_EQ(1u, Gameloop_nFrameCounter);
    gameloop_GetFrameStats(&after);
    EXPECT_EQ(before.nFrames, after.nFrames);

    // Set before the loop starts, nothing but the preparation runs.
    Calls.clear();
    gameloop_Start();
    ExpectCallOrder(Calls,
                    {"gamecoll_HookCollisionHandlers", "coins_RestoreCreditInfo(0,0)",
                     "coins_SetGameInProgress(0)", "dbgprint_Printf: Gameloop exited.\n"},
                    {"dbgprint_Printf: Gameloop exited.\n"});
    EXPECT_EQ(0, std::count(Calls.begin(), Calls.end(), "cl_io_comm_WatchDogPet"));
}

// What the board showed last: the middle pixel.
FxU16 ShownMiddle;
void _RecordMiddle(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int)
{
    ShownMiddle = pPixels[(size_t)(nHeight / 2) * (size_t)nStride + (size_t)(nWidth / 2)];
}

TEST_F(Gameloop, AFrameNothingDrawsIntoShowsBlack)
{
    // Both of the board's buffers hold an old picture, as the self test and the operator menu leave them.
    glidesim_SetPresenter(_RecordMiddle);
    for (int i = 0; i < 2; i++)
    {
        grBufferClear(0xFFFF0000u, 0, 0xFFFF);
        grBufferSwap(0);
    }
    ASSERT_EQ(0xF800, ShownMiddle);
    run("race_SetState(0x0)", 2); // two frames, no draw list
    EXPECT_EQ(0, ShownMiddle);
}

TEST_F(Gameloop, EachFrameLastsAtLeastAThirtiethOfASecondAndOverrunsAreCounted)
{
    static int s_nSlowFrames;
    static auto slow = []
    {
        // A frame whose work alone takes longer than 1/30 s: 500 clock reads.
        if (s_nSlowFrames > 0 && s_nSlowFrames--)
            for (int i = 0; i < 500; i++) // each read in a row moves simulated time by up to 0.1 ms
                plat_ReadTimeStamp();
    };
    s_nSlowFrames = 1;
    mproc_Create(&Mproc_pGameList, slow, 0);
    Calltrace_pHook = nullptr; // 1800 frames: count them, do not record them
    KillAtCall.clear();

    GameloopFrameStats_t before, after;
    gameloop_GetFrameStats(&before);
    static int s_nFrames;
    s_nFrames = 0;
    static auto counter = []
    {
        if (++s_nFrames == 1800)
            Gameloop_bKill = 1;
    };
    mproc_Create(&Mproc_pDrawList, counter, 0);
    uint64_t start = plat_ReadTimeStamp();
    gameloop_Start();
    double secs = (double)(plat_ReadTimeStamp() - start) / (double)PLAT_TIMESTAMP_HZ;

    gameloop_GetFrameStats(&after);
    EXPECT_EQ(1799u, after.nFrames - before.nFrames); // the last frame left before its swap
    EXPECT_EQ(1u, after.nFramesOver - before.nFramesOver);
    EXPECT_GE(after.fWorstWorkSecs, 0.04);
    EXPECT_LT(after.fMeanWorkSecs, (double)GAMELOOP_FRAME_TIME);
    EXPECT_GE(secs, 1799.0 * GAMELOOP_FRAME_TIME);
    EXPECT_LT(secs, 1800.0 * 0.040); // the wait of a frame is never doubled
    EXPECT_EQ(1800u, Gameloop_nFrameCounter);
}

TEST_F(Gameloop, TheVolumeBarShowsForSixtyFramesAfterTheLastTrigger)
{
    // The bar's yellow frame: two triangles from (128, 20) to (388, 40).
    const std::string Bar0 = "grDrawTriangle(128,20 128,40 388,40)",
                      Bar1 = "grDrawTriangle(128,20 388,40 388,20)";
    struct Case
    {
        unsigned nVolume;
        std::vector<std::string> boxes;
    } cases[] = {
        {100, {Bar0, Bar1, "grDrawTriangle(132,24 132,36 384,36)", "grDrawTriangle(132,24 384,36 384,24)"}},
        {50, {Bar0, Bar1, "grDrawTriangle(132,24 132,36 256,36)", "grDrawTriangle(132,24 256,36 256,24)"}},
        {1, {Bar0, Bar1, "grDrawTriangle(132,24 132,36 134,36)", "grDrawTriangle(132,24 134,36 134,24)"}},
        {0, {Bar0, Bar1}},
    };
    for (const Case& c : cases)
    {
        operator_SetCurVolume(c.nVolume);
        gameloop_TriggerTemporaryVolumeDisplay();
        Calls.clear();
        Gameloop_bKill = 0;
        run("race_SetState(0x0)", 1);
        std::vector<std::string> boxes;
        for (const std::string& call : Calls)
            if (call.rfind("grDrawTriangle", 0) == 0)
                boxes.push_back(call);
        EXPECT_EQ(c.boxes, boxes) << c.nVolume;
    }

    // Frames with the bar: 60 after a trigger, 60 again from a trigger in the 30th frame.
    static int s_nFrame;
    s_nFrame = 0;
    static auto retrigger = []
    {
        if (++s_nFrame == 30)
            gameloop_TriggerTemporaryVolumeDisplay();
    };
    mproc_Create(&Mproc_pGameList, retrigger, 0);
    gameloop_TriggerTemporaryVolumeDisplay();
    Calls.clear();
    Gameloop_bKill = 0;
    run("race_SetState(0x0)", 100);
    int frame = 0, lastBar = 0, bars = 0;
    for (const std::string& call : Calls)
    {
        if (call == "cl_io_comm_WatchDogPet")
            frame++;
        if (call == "operator_GetCurVolume" || call == Bar0)
        {
            lastBar = frame;
            bars++;
        }
    }
    EXPECT_EQ(89, lastBar);
    EXPECT_EQ(89, bars);
}

TEST_F(Gameloop, AFullScreenFillAfterABoardReopenResetsTheRenderState)
{
    material_Reset();
    glidesim_ClearTrace();
    grStuff();
    // The fill's constant colour with no depth test or writes over the screen but its last column and row,
    // the pop back to the defaults (the blend is the default and stays), the depth state back, the clip
    // window.
    EXPECT_EQ((std::vector<std::string>{"grColorCombine(1, 0, 1, 2, 0)", "grAlphaCombine(1, 0, 1, 2, 0)",
                                        "grConstantColorValue(0xffff0000)", "grDepthBufferFunction(7)",
                                        "grDepthMask(0)", "grDrawTriangle(0,0 0,399 511,399)",
                                        "grDrawTriangle(0,0 511,399 511,0)", "grAlphaCombine(3, 8, 0, 1, 0)",
                                        "grColorCombine(5, 1, 0, 1, 0)", "grConstantColorValue(0xffffffff)",
                                        "grDepthBufferFunction(3)", "grDepthMask(1)",
                                        "grClipWindow(0, 0, 511, 399)"}),
              glidesim_Trace());
    EXPECT_EQ(1, material_GetStackDepth());
}
} // namespace
