// The main loop at 30 frames per second: the per-frame order of engine work, processes, drawing and lockstep.
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/timer.h"
#include "gamecore/framework/clock.h"

#include "gamecore/frontend/camera.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/framework/controls.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/track/nusky.h"
#include "gamecore/text/text.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/operator.h"

#include "console/cl_io_comm.h"
#include "console/main.h"
#include "platform/glide/glide.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/glidestall.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/viewport.h"

#include <atomic>
#include <cstdio>

#define GAMELOOP_VOLUME_BAR_FRAMES 60
#define GAMELOOP_CRITICAL_AUDITS_WAIT 3.0f
#define GAMELOOP_COLOR_YELLOW 0xFFFFFF00u
#define GAMELOOP_COLOR_RED 0xFFFF0000u

static int Gameloop_nVolumeBarCountdown;

// Frame statistics, read by the program's own thread when it powers off.
static std::atomic<unsigned> Gameloop_nStatFrames;
static std::atomic<unsigned> Gameloop_nStatFramesOver;
static std::atomic<uint64_t> Gameloop_nStatWorkNs;
static std::atomic<uint64_t> Gameloop_nStatWorstNs;

static const char* const Gameloop_apszSoundBanks[] = {
    "DG_SOUND100", "DG_SOUND200", "DG_SOUND300", "DG_SOUND400", "DG_SOUND600",
};

void gameloop_LoadGeneralSoundBanks(void)
{
    Sample_nCurrentBank = 1;
    for (const char* pszBank : Gameloop_apszSoundBanks)
    {
        if (gameheap_SetAsidePtrCurrent)
        {
            int left =
                sample_LoadAtAddress(pszBank, gameheap_SetAsidePtrCurrent, gameheap_SetAsideCurrentAmt);
            // A bank that did not load (or claims more room than there was) leaves the area as it was.
            if (left >= 0 && (unsigned)left <= gameheap_SetAsideCurrentAmt)
            {
                gameheap_SetAsidePtrCurrent =
                    (char*)gameheap_SetAsidePtrCurrent + (gameheap_SetAsideCurrentAmt - left);
                gameheap_SetAsideCurrentAmt = (unsigned)left;
            }
        }
        else
        {
            sample_Load(pszBank);
        }
    }
    Sample_nCurrentBank = 2;
}

int gameloop_ModuleInit(void)
{
    Gameloop_bKill = 0;
    Gameloop_bPause = 0;
    Gameloop_bStep = 0;
    glcount_Reset();
    glcount_SetTargetFrameRate(2);
    glidestall_SetStuffHook(grStuff); // a board re-opened after a stall is filled and reset by the game
    Controls_Hooks.pfnShowVolume = gameloop_TriggerTemporaryVolumeDisplay;
    gameloop_LoadGeneralSoundBanks();
    return 1;
}

void gameloop_TriggerTemporaryVolumeDisplay(void)
{
    Gameloop_nVolumeBarCountdown = GAMELOOP_VOLUME_BAR_FRAMES;
}

void gameloop_Shutdown(void) {}

// Colour and alpha straight from the constant colour.
static void _CombineConstantColor(void)
{
    material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

void grStuff(void)
{
    material_PushState();
    _CombineConstantColor();
    material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
    material_ConstantColorValue(GAMELOOP_COLOR_RED);
    int depth = gutil_ZbufferSetState(0);
    gutil_DrawSolidBox(0.0f, (float)(Viewport_hres - 1), 0.0f, (float)(Viewport_vres - 1));
    material_PopState(1);
    gutil_ZbufferSetState(depth);
    scissor_SetToViewport();
    tmem_InvalidateCacheState();
}

// The volume bar: a yellow frame half the screen wide, filled red by the volume in percent.
static void _DrawVolumeBar(unsigned volume)
{
    material_PushState();
    material_Defaults();
    _CombineConstantColor();
    int depth = gutil_ZbufferSetState(0);

    unsigned h = (unsigned)(Viewport_hres / 2);
    unsigned x0 = h / 2;
    unsigned fill = h * volume / 100;
    if (fill >= 4)
        fill -= 4;
    material_ConstantColorValue(GAMELOOP_COLOR_YELLOW);
    gutil_DrawSolidBox((float)x0, (float)(x0 + h + 4), 20.0f, 40.0f);
    if (fill > 0)
    {
        material_ConstantColorValue(GAMELOOP_COLOR_RED);
        gutil_DrawSolidBox((float)(x0 + 4), (float)(x0 + 4 + fill), 24.0f, 36.0f);
    }

    gutil_ZbufferSetState(depth);
    material_PopState(1);
}

static void _CountFrame(float workSecs)
{
    uint64_t ns = workSecs > 0.0f ? (uint64_t)((double)workSecs * 1e9) : 0;
    Gameloop_nStatFrames++;
    if (workSecs > GAMELOOP_FRAME_TIME)
        Gameloop_nStatFramesOver++;
    Gameloop_nStatWorkNs += ns;
    if (ns > Gameloop_nStatWorstNs)
        Gameloop_nStatWorstNs = ns;
}

void gameloop_GetFrameStats(GameloopFrameStats_t* pStats)
{
    pStats->nFrames = Gameloop_nStatFrames;
    pStats->nFramesOver = Gameloop_nStatFramesOver;
    pStats->fMeanWorkSecs = pStats->nFrames ? (double)Gameloop_nStatWorkNs / 1e9 / pStats->nFrames : 0.0;
    pStats->fWorstWorkSecs = (double)Gameloop_nStatWorstNs / 1e9;
}

void gameloop_PrintFrameStats(void)
{
    GameloopFrameStats_t stats;
    gameloop_GetFrameStats(&stats);
    printf("frames %u, over 1/30 s %u, frame work mean %.3f ms, worst %.3f ms\n", stats.nFrames,
           stats.nFramesOver, stats.fMeanWorkSecs * 1000.0, stats.fWorstWorkSecs * 1000.0);
}

// Before the first frame: truncating floats, the collision handlers, the credits kept in the EEPROM.
static void _PrepareFirstFrame(void)
{
    gameinit_SetFPUMode(0);
    gamecoll_HookCollisionHandlers();
    AuditsCritical_t* pCritical = audits_GetCriticalData(1, GAMELOOP_CRITICAL_AUDITS_WAIT);
    if (pCritical)
    {
        coins_RestoreCreditInfo(pCritical->nNumCredits, pCritical->nNumPartialCredits,
                                pCritical->nNumBonusCredits);
        coins_SetGameInProgress(0);
        audits_SetCriticalData(pCritical->nNumCredits, pCritical->nNumPartialCredits,
                               pCritical->nNumBonusCredits, 0);
    }
}

void gameloop_Start(void)
{
    _PrepareFirstFrame();
    while (!Gameloop_bKill)
    {
        cl_io_comm_WatchDogPet();
        timer_ResetHiResTimer();
        timer_Update();
        clock_Update();
        coins_PlaySound();

        // The frame starts black: a mode that draws nothing shows black, not the old pictures left in the
        // board's two buffers (the self test's, the operator menu's).
        gutil_ClearFrameBuffer3(0, 0, 0);
        actsys_PerFrameStart();
        light_ResetVertexHeap();
        mesh3d_BeginXLucent();
        mproc_Dispatch(&Mproc_pSystemList);
        controls_CheckControls();
        light_GenerateMotifs();
        worldob_CallAllWorkFcns(1);
        mproc_Dispatch(&Mproc_pGameList);
        ffbnew_PublishFrame();
        shadow_PerFrameStart();
        mproc_Dispatch(&Mproc_pDrawList);

        mesh3d_EndXLucent();
        nusky_LensFlare();
        hud_Draw();
        racecam_PostWork();
        particle_FreeVertices();
        text_gametext_Draw(0);
        if (Gameloop_bKill)
            break;
        camera_DoFade();
        text_gametext_Draw(1);
        text_Flush();
        if (Gameloop_nVolumeBarCountdown > 0)
        {
            _DrawVolumeBar(operator_GetCurVolume());
            Gameloop_nVolumeBarCountdown--;
        }
        grBufferSwap(0);

        // Frame lock: a busy wait on the time-stamp counter; an overrun is not made up.
        _CountFrame(timer_CheckHiResTimer());
        audits_WriteNewCoins(); // in the time the frame lock waits anyway
        timer_WaitHiResTimer(GAMELOOP_FRAME_TIME);

        gamenet_NetSync();
        glcount_Advance(1, 0);
        audits_UpdateGameTime();
        main_CountFrame();
    }
    dbgprint_Printf("Gameloop exited.\n");
    gameloop_Shutdown();
}
