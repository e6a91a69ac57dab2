// Game start, reset and close tables, the floating-point mode and the development race start.
#include "gamecore/game/gameinit.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/flasher.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tripwire.h"
#include "vornt/base/obsys.h"
#include "gamecore/text/text.h"
#include "vornt/engine3d/glcount.h"

#include "gamecore/framework/audits.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/announce.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/credits.h"
#include "gamecore/frontend/marquis.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/track/tvision.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/race/carai.h"
#include "gamecore/framework/money.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/rsound.h"
#include "gamecore/track/genanim.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/strobe.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/tranim.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"

#include "console/network.h"
#include "platform/clock/clock.h"
#include "testsupport/call_order.h"
#include "testsupport/linkrig.h"
#include "testsupport/temproot.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/gameheap.h"
#include "testsupport/calltrace.h"
#include "vornt/base/xclib.h"
#include "vornt/engine3d/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char Arena[256 * 1024];

std::vector<std::string> InitCalls;
std::string FailingCall; // the stand-in call that reports failure

int _RecordInitCall(const char* call)
{
    InitCalls.push_back(call);
    return FailingCall == call ? 0 : 1;
}

void _RecordPrint(const char* text)
{
    _RecordInitCall(("dbgprint_Printf: " + std::string(text)).c_str());
}

class Gameinit : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED); // the processor measured again at game start: exactly 400 MHz
        ASSERT_EQ(1, gameheap_ModuleInit(Arena, sizeof Arena, 0));
        InitCalls.clear();
        FailingCall.clear();
        Calltrace_pHook = _RecordInitCall;
        Dbgprint_pfnWatch = _RecordPrint;
    }
    void TearDown() override
    {
        Calltrace_pHook = nullptr;
        Dbgprint_pfnWatch = nullptr;
        fesetround(FE_TONEAREST);
    }
    TempRoot root;
};

const std::vector<std::string> ModuleNames = {
    "TIMER",    "CLOCK",        "TEXT",      "CONTROLS", "MPROC",    "STRINGTAB", "OPERATOR",   "AUDITS",
    "COINS",    "MONEY",        "SHADOW",    "CARDANIM", "GAMENET",  "GAME",      "RACE",       "RACER",
    "TRUCKS",   "PHYSDATA",     "PHYSICS",   "PHYSCOLL", "GAMELOOP", "TRACKS",    "WEATHER",    "TERRAIN",
    "RACECAM",  "DEMOCAM",      "HIGHSCORE", "CAMERA",   "SKY",      "SURFACE",   "MARQUIS",    "TRIPWIRE",
    "DESTRUCT", "GAMECOLL",     "HUD",       "RSOUND",   "GEN ANIM", "STROBE",    "TRUCK ANIM", "CAR AI",
    "POWERUP",  "FEEDBACK",     "FLAME",     "ATTRACT",  "INITIALS", "WRAPPER",   "ANNOUNCE",   "MVPLAYER",
    "CREDTIS",  "TUNNEL VISION"};

std::vector<std::string> Started;
int _Ok(const char* name)
{
    Started.push_back(name);
    return 1;
}
int _InitA()
{
    return _Ok("A");
}
int _InitB()
{
    return _Ok("B");
}
int _InitFails()
{
    Started.push_back("BAD");
    return 0;
}

TEST_F(Gameinit, TheModuleTableStopsAtTheFirstFailureAndNamesIt)
{
    struct Case
    {
        std::vector<GameinitModule_t> table;
        int nResult;
        std::vector<std::string> started;
        const char* pszMessage; // null: none
    } cases[] = {
        {{{_InitA, "A"}, {_InitB, "B"}, {nullptr, nullptr}}, 1, {"A", "B"}, nullptr},
        {{{_InitFails, "BAD ONE"}, {_InitA, "A"}, {nullptr, nullptr}}, 0, {"BAD"}, "BAD ONE"},
        {{{_InitA, "A"}, {_InitFails, "BAD TWO"}, {_InitB, "B"}, {nullptr, nullptr}},
         0,
         {"A", "BAD"},
         "BAD TWO"},
        {{{nullptr, nullptr}}, 1, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        Started.clear();
        InitCalls.clear();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.nResult, gameinit_StartModules(c.table.data()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.started, Started);
        // In every build, not to the empty debug print: a start that fails says where.
        EXPECT_EQ(c.pszMessage ? std::string("Game module init failure in module ") + c.pszMessage + "!\n"
                               : "",
                  said);
        EXPECT_TRUE(InitCalls.empty());
    }
}

TEST_F(Gameinit, TheModuleTableHoldsFiftyNamedModulesInStartOrder)
{
    std::vector<std::string> names;
    for (const GameinitModule_t* p = gameinit_ModuleTable; p->pInit; p++)
        names.push_back(p->pszName);
    EXPECT_EQ(ModuleNames, names);
    EXPECT_EQ(&mproc_ModuleInit, gameinit_ModuleTable[4].pInit);
    EXPECT_EQ(&game_ModuleInit, gameinit_ModuleTable[13].pInit);
    EXPECT_EQ(&gameloop_ModuleInit, gameinit_ModuleTable[20].pInit);
}

TEST_F(Gameinit, GameStartRunsEveryModuleAndAFailureInRow25LeavesTheRestUnstarted)
{
    SoundSysinfo_t before = sound_SysInfo;
    LinkRig link({network_ContextRegions, gamenet_ContextRegions}, 1);
    ASSERT_EQ(1, link.StartUnit(0, 0)); // the game's start has started the transport
    xclib_SetSecsPerCycle(1e-9f);
    ASSERT_EQ(1, gameinit_ModuleInit());
    ExpectCallOrder(InitCalls,
                    {"gametag_ReadGameTagFile(D_GAME_DATA)",
                     "dbgprint_Printf: Gameinit: Unable to load game settings data\n", "timer_ModuleInit",
                     "coins_ModuleInit", "race_ModuleInit", "racecam_ModuleInit", "announce_ModuleInit"});
    EXPECT_EQ(&racecam_LoadCameras, Terrain_Hooks.pfnLoadCameras); // the race cameras' row ran
    EXPECT_EQ(&announce_Work, Race_Hooks.pfnAnnounceWork);         // the announcer's row ran
    EXPECT_EQ(8u, Tvision_EventQueue.nCount); // the last row, the storm, built its schedule
    // A missing game-settings record leaves the sound defaults alone.
    EXPECT_EQ(0, memcmp(&before, &sound_SysInfo, sizeof before));
    EXPECT_EQ(1u, Gamenet_bEnabled); // the game link started on the transport
    EXPECT_EQ(2, Sample_nCurrentBank);
    EXPECT_FLOAT_EQ(0.5f, Game_fDifficulty);
    EXPECT_EQ(30, Game_nLockFrameRate);
    EXPECT_EQ(1u, Gameloop_nFrameCounter);
    EXPECT_EQ(2u, Gameloop_nTargetFieldsPerFrame);
    EXPECT_EQ(0, Mproc_nActive);
    EXPECT_NE(nullptr, Mproc_pFreeList);
    EXPECT_FLOAT_EQ(0.0833f * 0.0833f, motion_GetMinVelocity2()); // the game's minimum speed
    EXPECT_EQ(0.0f, mesh3d_Ambient.fIntensity);                   // and its dark ambient
    // The link rig's clock moves only by hand: the processor cannot be measured and the cycle time stays.
    EXPECT_FLOAT_EQ(1e-9f, Xclib_fSecsPerCycle);

    // The rows after the failing one stay unstarted: the stand-ins are not called, and the high scores, whose
    // start writes their files when there are none, write nothing. The race cameras' row fails in a copy of
    // the table (the module itself always starts).
    std::remove(root.host("d", "HiSc1.nvr").c_str());
    std::remove(root.host("d", "HiSc2.nvr").c_str());
    InitCalls.clear();
    static GameinitModule_t s_table[GAMEINIT_NUM_MODULES + 1];
    memcpy(s_table, gameinit_ModuleTable, sizeof s_table);
    ASSERT_STREQ("RACECAM", s_table[24].pszName);
    s_table[24].pInit = [] { return _RecordInitCall("racecam_ModuleInit") * 0; };
    Race_Hooks.pfnAnnounceWork = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, gameinit_StartModules(s_table));
    EXPECT_EQ("Game module init failure in module RACECAM!\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, Race_Hooks.pfnAnnounceWork) << "the announcer's row stays unstarted";
    EXPECT_EQ("racecam_ModuleInit", InitCalls.back());
    for (const std::string& call : InitCalls)
    {
        EXPECT_NE("wrapper_ModuleInit", call);
        EXPECT_NE("announce_ModuleInit", call);
    }
    EXPECT_FALSE(std::filesystem::exists(root.host("d", "HiSc1.nvr")));
    EXPECT_FALSE(std::filesystem::exists(root.host("d", "HiSc2.nvr")));
}

TEST_F(Gameinit, GameStartMeasuresTheProcessorAgain)
{
    network_Enable(0); // an unlinked cabinet
    xclib_SetSecsPerCycle(1e-9f);
    ASSERT_EQ(1, gameinit_ModuleInit());
    network_Enable(1);
    EXPECT_FLOAT_EQ(2.5e-9f, Xclib_fSecsPerCycle); // the simulated processor's 400 MHz
}

TEST_F(Gameinit, ResetsRunInTheirFixedOrderAndCloseWritesBeforeTheCloseList)
{
    // The list in its fixed order. Three rows wrap a module's reset in one of the list's own (the computer
    // drivers', the card animations', the game text's): they are checked by what they do.
    const GameinitFunc_t order[] = {
        collide_Reset,  obsys_Reset,    mesh3d_Reset,   particle_Reset, shadow_Reset,   camera_Reset,
        nullptr,        nullptr,        clock_Reset,    controls_Reset, destruct_Reset, feedback_Reset,
        flasher_Init,   gamecoll_Reset, hud_Reset,      money_Reset,    nusky_Reset,    physics_Reset,
        physcoll_Reset, powerup_Reset,  weather_Reset,  racecam_Reset,  marquis_Reset,  democam_Reset,
        racer_Reset,    rsound_Reset,   strobe_Reset,   surface_Reset,  terrain_Reset,  nullptr,
        genanim_Reset,  tranim_Reset,   tracks_Reset,   tripwire_Reset, trucks_Reset,   flame_Reset,
        wrapper_Reset,  announce_Reset, mvplayer_Reset, tvision_Reset};
    ASSERT_EQ((size_t)GAMEINIT_NUM_RESETS, sizeof order / sizeof order[0]);
    for (int i = 0; i < GAMEINIT_NUM_RESETS; i++)
        if (order[i])
            EXPECT_EQ(order[i], gameinit_ResetList[i]) << "row " << i;
        else
            EXPECT_NE(nullptr, gameinit_ResetList[i]) << "row " << i;
    // The game text's reset shows in the text attributes after the list; the race cameras' in their emptied
    // diagnostic queue; the computer drivers' in their cleared counts; the flames' in their cleared tallies.
    Text_nAttr = 0;
    carai_NumAI = 5;
    flame_NoteLoad("GVV_TRKFL2Z", 0);
    flame_Work();
    const Vec3_t point = {{1.0f, 2.0f, 3.0f}};
    racecam_DrawPoint(&point, 1.0f);
    ASSERT_EQ(1, racecam_CountPoints());
    gameinit_ResetSystems();
    EXPECT_EQ(TEXT_ATTR_QUEUE | TEXT_ATTR_UNUSED_4, Text_nAttr);
    EXPECT_EQ(0, racecam_CountPoints());
    EXPECT_EQ(0, carai_NumAI);
    EXPECT_EQ(0, flame_TrucksWithoutFlames());
    EXPECT_EQ(0, flame_Reported());
    EXPECT_EQ(GAMEINIT_NUM_RESETS, (int)(sizeof gameinit_ResetList / sizeof gameinit_ResetList[0]) - 1);
    EXPECT_EQ(nullptr, gameinit_ResetList[GAMEINIT_NUM_RESETS]);

    // The high scores are written first; the controls close down the force feedback (which handed them its
    // reset at its start); the game link's close does nothing.
    highscore_ModuleInit();
    feedback_ModuleInit();
    std::remove(root.host("d", "HiSc1.nvr").c_str());
    std::remove(root.host("d", "HiSc2.nvr").c_str());
    InitCalls.clear();
    ffbnew_CurHitVal = 0.5f; // a pending hit the feedback's reset forgets
    gameinit_ModuleClose();
    EXPECT_EQ(0.0f, ffbnew_CurHitVal.load());
    EXPECT_EQ(&feedback_Reset, gameinit_ResetList[11]);
    EXPECT_EQ(10049u, root.read("d", "HiSc1.nvr").size());
    EXPECT_EQ(10049u, root.read("d", "HiSc2.nvr").size());
    EXPECT_EQ(&gamenet_ModuleClose, gameinit_CloseList[1]);
}

// Every known precision rounds every result toward zero, as a division and the current-mode rounding of
// nearbyintf show; an unknown mode leaves the rounding as it was.
TEST_F(Gameinit, FloatingPointModeTruncatesEveryResult)
{
    volatile float one = 1.0f, thirty = 30.0f, minus = -2.7f, plus = 2.7f;
    auto quotientBits = [&]
    {
        float q = one / thirty;
        uint32_t bits;
        memcpy(&bits, &q, 4);
        return bits;
    };
    fesetround(FE_TONEAREST);
    ASSERT_EQ(0x3D088889u, quotientBits()); // to nearest, for comparison
    ASSERT_EQ(-3.0f, nearbyintf(minus));
    for (int mode : {0, 1, 2})
    {
        fesetround(FE_TONEAREST);
        gameinit_SetFPUMode(mode);
        EXPECT_EQ(0x3D088888u, quotientBits()) << mode;
        EXPECT_EQ(-2.0f, nearbyintf(minus)) << mode;
        EXPECT_EQ(2.0f, nearbyintf(plus)) << mode;
    }
    fesetround(FE_TONEAREST);
    EXPECT_EQ(2, gameinit_SetFPUMode(7)) << "the mode in force is returned";
    EXPECT_EQ(0x3D088889u, quotientBits()) << "an unknown mode changes nothing";
    EXPECT_TRUE(InitCalls.empty()); // no warning
}

TEST_F(Gameinit, StartButtonStartsAttractModeOrADevelopmentRaceWithThePlayerLast)
{
    ASSERT_EQ(1, mproc_ModuleInit());
    ASSERT_EQ(1, text_ModuleInit());
    network_Enable(0);
    EXPECT_EQ(1, game_StartButtonPushed(0));
    network_Enable(1);
    // Attract mode's master process waits in the system list; no race was launched.
    ASSERT_NE(nullptr, Mproc_pSystemList);
    EXPECT_EQ(0x8800u, Mproc_pSystemList->nFlags & 0xFF00u);
    for (const std::string& call : InitCalls)
        EXPECT_NE("race_Launch", call);
    InitCalls.clear();
    trucks_Reset(); // no archive is open

    struct Case
    {
        int nDrones, bManual, nTrackFlags;
        int nContestants;
        uint16_t nHumanFlags, nRaceFlags;
    } cases[] = {
        {11, 0, 0, 12, 0xC000, 0x0010},
        {7, 1, 1, 8, 0xC800, 0x0014},
        {0, 0, 0, 1, 0xC000, 0x0010},
        {40, 0, 0, 16, 0xC000, 0x0010}, // never more contestants than the description holds
    };
    for (const Case& c : cases)
    {
        Race_nNumDrones = c.nDrones;
        Game_bSelectManual = c.bManual;
        Game_nSelectFlags = 0x0010;
        Game_nSelectTrack = 5;
        Game_nSelectTruck = 3;
        Tracks_aInfo[5].nFlags = (uint32_t)c.nTrackFlags;
        memset(&Game_RaceDescription, 0, sizeof Game_RaceDescription);
        EXPECT_EQ(1, game_StartButtonPushed(1));
        EXPECT_EQ(nullptr, Race_pCurrentRace) << "no world: the race launch refuses the race";
        const RaceDescription_t* d = &Game_RaceDescription;
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.nContestants, d->nNumContestants);
        EXPECT_EQ(1, d->nNumHumans);
        EXPECT_EQ(c.nContestants, d->nNumShown);
        EXPECT_EQ(0, d->nNumLinkedUnits);
        EXPECT_EQ(c.nRaceFlags, d->nFlags);
        EXPECT_EQ(5, d->nTrack);
        EXPECT_EQ(Tracks_aInfo[5].nLapCount, d->nLaps);
        EXPECT_FLOAT_EQ(0.5f, d->fDifficulty);
        EXPECT_EQ(RACE_GAME_RACE, d->nGameType);
        const RaceContestant_t& human = d->aContestants[c.nContestants - 1];
        EXPECT_EQ(c.nHumanFlags, human.nFlags);
        EXPECT_EQ(c.nContestants - 1, human.nGridSlot);
        EXPECT_EQ(3, human.nTruck);
        for (int i = 0; i < c.nContestants - 1; i++)
        {
            EXPECT_EQ(0, d->aContestants[i].nFlags);
            EXPECT_EQ(i, d->aContestants[i].nGridSlot);
        }
        // The first computer truck wishes the player's truck, the others any; with no archive no truck has
        // a computer driver's data, so every one repeats the player's truck in its first paint.
        for (int i = 0; i < c.nContestants; i++)
        {
            EXPECT_EQ(3, d->aContestants[i].nTruck) << i;
            EXPECT_EQ(0, d->aContestants[i].nPaint) << i;
        }
    }
    Tracks_aInfo[5].nFlags = 0;
    Race_nNumDrones = 11;
}
} // namespace
