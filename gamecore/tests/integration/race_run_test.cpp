// Tests of a development race run whole through the main loop.
//
// A development race run whole on the simulated cabinet in simulated time through the main loop, its
// process lists and the lockstep's single-cabinet path: the countdown, the player's scripted laps, the
// finish and its message, the stinger and fade, and the game master's hand-over to the next mode; afterwards
// the memory is back.
#include "gamecore/race/race.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/controldriver.h"
#include "console/cpuspeed.h"
#include "console/ledpanel.h"
#include "console/network.h"
#include "console/nvram2.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/screens.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/racestat.h"
#include "gamecore/tests/race_launch.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/tracks.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/light.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// What the run saw, frame by frame.
struct RrEvent
{
    std::string text; // a countdown text shown, or a hand-over
    int ticks;        // the starter's ticks then
    uint16_t state;
};
std::vector<RrEvent> RrEvents;
std::vector<std::string> RrFinishLines;
int RrMaxProcesses;
int RrFrames;
int RrGreenRequestTicks = -1;
const char* RrLastText;
int RrFramesSinceGreen = -1;

void _RrHandOver(const std::string& what)
{
    RrEvents.push_back({what, Race_nStarterTicks, 0});
    Gameloop_bKill = 1;
}
void _RrAttract(int screen, int arg)
{
    _RrHandOver("attract_Launch(" + std::to_string(screen) + "," + std::to_string(arg) + ")");
}
void _RrWrapper(int mode)
{
    _RrHandOver("wrapper_Launch(" + std::to_string(mode) + ")");
}

// The scripted player: once green it gains 30 ft a frame and crosses the lap line every 20 frames; the
// computer trucks stand. The observer notes texts, requests and the live processes.
// Driving frames the racers' statistics counted for the player when it finished.
uint32_t RrStatFrames;

// Pictures of the race: the frame that showed "GO!!!" and the one that showed the finish message, each
// written the frame after (when it is on show); the folder they go to.
std::string RrDir;
std::vector<std::string> RrPictures;
int RrPictureDue; // 1: write the front buffer this frame as the next picture

void _RrPicture(const char* name)
{
    if (!RrPictureDue)
        return;
    RrPictureDue = 0;
    const std::string path = RrDir + "/" + name;
    if (glidesim_WritePng(path.c_str()) == 0)
        RrPictures.push_back(path);
}

// Each frame once green until the player finished: the player's shown speed, the HUD's speed and revs, and
// the LED words the control driver holds for the board (those of the frame before's HUD).
struct RrHudSample
{
    int nSpeed, nHud;
    float fRevs;
    unsigned nArc, nDigits;
};
std::vector<RrHudSample> RrHud;

// The track objects' race work seen in the game list while the race ran: bit 0 the plants, bit 1 the
// destructibles.
int RrTrackObjectWork;

void _RrScript(void)
{
    RrFrames++;
    for (const MprocProcess_t* p = Mproc_pGameList; p; p = p->pNext)
        RrTrackObjectWork |=
            (p->pStartFunc == plant_Update ? 1 : 0) | (p->pStartFunc == destruct_GeneralWork ? 2 : 0);
    if (Mproc_nActive > RrMaxProcesses)
        RrMaxProcesses = Mproc_nActive;
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    const char* text = race_CountdownText();
    _RrPicture(RrPictures.empty() ? "race_go.png" : "race_finish.png");
    if (text != RrLastText && text)
    {
        RrEvents.push_back({text, Race_nStarterTicks, d->nState});
        RrPictureDue = std::string(text) == "GO!!!";
    }
    RrLastText = text;
    if (RrGreenRequestTicks < 0 && (d->nRequestedState & RACE_STATE_GREEN))
        RrGreenRequestTicks = Race_nStarterTicks;
    if (!race_TestState(RACE_STATE_GREEN) || !Racer_pPlayer)
        return;
    RrFramesSinceGreen++;
    if (!(Racer_pPlayer->nFlags & RACE_RACER_FINISHED))
    {
        unsigned a = 0, b = 0;
        controldriver_LEDsStateGet(&a, &b);
        RrHud.push_back({(int)(Racer_pPlayer->fDisplaySpeed + 0.5f), Hud_nMPH, Hud_fRPMPercent,
                         a & LEDPANEL_ARC_BITS, b & LEDPANEL_DIGIT_BITS});
    }
    Racer_pPlayer->fRaceDistance += 30.0f;
    if (RrFramesSinceGreen % 20 == 10 && !(Racer_pPlayer->nFlags & RACE_RACER_FINISHED))
    {
        race_CheckPointHitRacer(Racer_pPlayer, 1);
        if (Racer_pPlayer->nFlags & RACE_RACER_FINISHED)
        {
            for (int i = 0; i < 6; i++)
                RrFinishLines.push_back(race_FinishMessageLine(i));
            RrPictureDue = 1;
            RrStatFrames = Racer_pPlayer->nStatFrames;
        }
    }
}

class RaceRun : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        cpuspeed_Init();
        arena.assign(16u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena)); // the engine as the start-up cycle readies it
        network_Enable(0);
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        Race_Hooks.pfnAttractLaunch = _RrAttract;
        Race_Hooks.pfnWrapperLaunch = _RrWrapper;
        // The demo archive holds initials entry's scene: a new best time would go on to it, which runs until
        // its own countdown ends and hands over to attract mode past these hooks. The race's own hand-over is
        // what is tested here.
        Race_Hooks.pfnInitialsLaunch = nullptr;
        RrEvents.clear();
        RrFinishLines.clear();
        RrStatFrames = 0;
        RrMaxProcesses = 0;
        RrFrames = 0;
        RrGreenRequestTicks = -1;
        RrLastText = nullptr;
        RrFramesSinceGreen = -1;
        RrTrackObjectWork = 0;
        RrHud.clear();
        RrPictures.clear();
        RrPictureDue = 0;
        RrDir = ::testing::TempDir() + "trelvane_race_run";
        std::filesystem::create_directories(RrDir);
        savedMph = OperatorSettings.bShowMilesPerHour;
        OperatorSettings.bShowMilesPerHour = 1;
    }
    void TearDown() override
    {
        racestat_SetCRCFuncs(nullptr, nullptr);
        racestat_InitStats(0); // the history unloaded again for the next test
        OperatorSettings.bShowMilesPerHour = savedMph;
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    TempRoot root;
    LowVector<unsigned char> arena;
    int savedMph = 1;
};

TEST_F(RaceRun, ADevelopmentRaceCountsDownRunsItsLapsFinishesAndHandsOver)
{
    Race_nNumDrones = 3;
    Game_nSelectTrack = 4;
    Game_nSelectTruck = 0;
    const unsigned laps = Tracks_aInfo[4].nLapCount;
    // The race history loaded as the start-up cycle loads it, both copies made empty.
    racestat_SetCRCFuncs(nvram2_CrcDataPartial, nvram2_CrcDataFinal);
    ASSERT_EQ(RACESTAT_BOTH_RECREATED, racestat_InitStats(0));
    ASSERT_EQ(0, racestat_GetNumCurrentRaces());
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    const unsigned freeBytes = sysmem_GetSize();
    const unsigned played = Audits.PlayerStats.nGamesPlayed;

    ASSERT_EQ(1, game_StartButtonPushed(1));
    ASSERT_EQ(&Game_RaceDescription, Race_pCurrentRace) << "the race runs";
    ASSERT_NE(nullptr, Racer_pPlayer);
    EXPECT_EQ(4, race_NumRacers());
    EXPECT_EQ(played + 1, Audits.PlayerStats.nGamesPlayed);
    mproc_Create(&Mproc_pGameList, _RrScript, 0); // outlives the race's processes (no race class)
    gameloop_Start();

    ASSERT_GE(RrEvents.size(), 5u);
    const char* texts[] = {"3", "2", "1", "GO!!!"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(texts[i], RrEvents[i].text);
    EXPECT_EQ(RACE_STATE_CAMERA_DONE, RrEvents[0].state & RACE_STATE_CAMERA_DONE) << "3 when 0x20 arrived";
    EXPECT_EQ(RACE_STARTER_TICKS, RrEvents[0].ticks);
    const int at[] = {85, 55, 25};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_LE(RrEvents[i + 1].ticks, at[i]) << texts[i + 1];
        EXPECT_GT(RrEvents[i + 1].ticks, at[i] - 2) << texts[i + 1] << ": two ticks a frame";
    }
    EXPECT_LE(RrGreenRequestTicks, 14);
    EXPECT_GT(RrGreenRequestTicks, 12);
    EXPECT_EQ("attract_Launch(" + std::to_string(ATTRACT_MODE_CONTINUE) + ",0)", RrEvents.back().text)
        << "the continue screen, once";
    EXPECT_EQ(5u, RrEvents.size());

    ASSERT_GE(RrFinishLines.size(), 3u);
    EXPECT_EQ("WINNER!", RrFinishLines[0]);
    size_t time = 1;
    while (time + 1 < RrFinishLines.size() && RrFinishLines[time].rfind("Race time: ", 0) != 0)
        time++;
    // laps + 1 crossings 20 frames apart from 10 frames after the green: about 2 s a lap
    EXPECT_EQ("Race time: 00:0", RrFinishLines[time].substr(0, 15)) << RrFinishLines[time];
    // The race's game-type work counts every racer's driving frames; the scripted truck never drove the laps
    // it was credited with, so its rating falls below a first place's alone (99.9), not below the 35.0 floor.
    EXPECT_GT(RrStatFrames, 0u);
    const std::string rating = "YOUR PERFORMANCE RATING: ";
    ASSERT_EQ(rating, RrFinishLines[time + 1].substr(0, rating.size()));
    const double shown = std::stod(RrFinishLines[time + 1].substr(rating.size()));
    EXPECT_LT(shown, 99.9);
    EXPECT_GE(shown, 35.0);
    EXPECT_GE(laps, 1u);

    EXPECT_EQ(nullptr, Race_pCurrentRace);
    EXPECT_EQ(0, Race_bOnTrack);
    EXPECT_EQ(objects, obsys_StartFrame()) << "the object mark is back";
    EXPECT_EQ(system, sysmem_StartFrame()) << "the system mark is back";
    EXPECT_EQ(freeBytes, sysmem_GetSize());
    EXPECT_LE(RrMaxProcesses, 50);
    EXPECT_GE(RrMaxProcesses, 15) << "the race's lists ran";

    // The race history holds the race, in memory and in both copies: three computer trucks and one human on
    // track 4, a lap entry for each lap the player completed.
    EXPECT_EQ(1, racestat_GetNumCurrentRaces());
    for (const char* copy : {"d", "c"})
    {
        SCOPED_TRACE(copy);
        const std::string file = root.read(copy, copy[0] == 'd' ? "racestat.pri" : "racestat.dec");
        ASSERT_EQ((size_t)RACESTAT_FILE_SIZE, file.size());
        const unsigned char* b = (const unsigned char*)file.data();
        EXPECT_EQ(1, b[RACESTAT_HDR_COUNT] | b[RACESTAT_HDR_COUNT + 1] << 8);
        EXPECT_EQ(1, b[RACESTAT_HDR_NEXT] | b[RACESTAT_HDR_NEXT + 1] << 8);
        const unsigned char* record = b + RACESTAT_HEADER_SIZE;
        EXPECT_EQ(3, record[RACESTAT_REC_NUM_AI]);
        EXPECT_EQ(1, record[RACESTAT_REC_NUM_HUMAN]);
        EXPECT_EQ(4, record[RACESTAT_REC_TRACK]);
        EXPECT_EQ(laps < RACESTAT_MAX_LAPS ? laps : RACESTAT_MAX_LAPS, record[RACESTAT_REC_LAPS]);
    }
    EXPECT_EQ(3, RrTrackObjectWork) << "the plants and the destructibles are worked in the race";

    // The pictures: "GO!!!" over the track, then the finish message.
    ASSERT_EQ(2u, RrPictures.size());
    for (const std::string& png : RrPictures)
        EXPECT_GT(std::filesystem::file_size(png), 4000u) << png << ": a picture, not a blank screen";

    // The HUD was fed from the player's truck every frame (which stands: the laps are scripted), and the
    // board was sent its number and its revs.
    ASSERT_GE(RrHud.size(), 20u);
    for (size_t i = 1; i < RrHud.size(); i++)
    {
        const RrHudSample &now = RrHud[i], &before = RrHud[i - 1];
        EXPECT_TRUE(now.nHud == now.nSpeed || now.nHud == before.nSpeed)
            << "frame " << i << ": the HUD shows " << now.nHud << " at " << now.nSpeed << " mph";
        EXPECT_EQ(racelaunch_LedDigits(before.nHud), now.nDigits) << "frame " << i;
        EXPECT_LE(std::abs(__builtin_popcount(now.nArc) - now.fRevs * LEDPANEL_ARC_SEGMENTS), 1.0f)
            << "frame " << i << ": revs " << now.fRevs;
    }
}
TEST_F(RaceRun, TheDevelopmentRaceGivesThePlayersSlotToThisCabinetsUnitAndFollowsTheCatchUpFlag)
{
    // With the link on, a racer whose controls the lockstep does not hold is handed to a computer driver.
    // Its catch-up follows the description's flag 0x0002.
    const struct
    {
        unsigned unit;
        int drones;
        uint16_t flags;
        int catchup;
    } cases[] = {{0, 3, 0, 1}, {2, 0, RACE_FLAG_NO_CATCHUP, 0}};
    const uint16_t savedFlags = Game_nSelectFlags;
    const uint32_t savedUnit = Network_nUnitId, savedBit = Network_nUnitIdBitmask;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit);
        Network_nUnitId = c.unit;
        Network_nUnitIdBitmask = 1u << c.unit;
        Game_nSelectFlags = c.flags;
        ASSERT_EQ(1, racelaunch_Start(4, 0, c.drones));
        ASSERT_NE(nullptr, Racer_pPlayer);
        EXPECT_EQ(c.catchup, Race_bCatchupEnabled);
        EXPECT_EQ(Racer_pPlayer, Game_RaceDescription.aContestants[c.drones].pRacer) << "the player's slot";
        const void* glow = obsys_FindObjectInMemory(RACE_GLOW_TEXTURE);
        EXPECT_NE(nullptr, glow) << "the glow cards' texture loaded";
        EXPECT_EQ(glow, (const void*)light_InitGlowTexture(nullptr, nullptr)) << "and in use";
        Network_bEnabled = 1; // the lockstep's tables alone: nothing is sent
        uint32_t words[6];
        EXPECT_EQ(1, gamenet_GetRacerControls(Racer_pPlayer->nSlot, words)) << "the player's controls";
        if (c.drones)
        {
            EXPECT_EQ(0, gamenet_GetRacerControls(0, words)) << "a computer truck's are not this unit's";
        }
        Network_bEnabled = 0;
        mproc_KillAll(0, 0xFFFFFFFFu);
        race_ReleaseRaceData(1);
        EXPECT_EQ(nullptr, light_InitGlowTexture(nullptr, nullptr)) << "gone with the race's objects";
    }
    Network_nUnitId = savedUnit;
    Network_nUnitIdBitmask = savedBit;
    Game_nSelectFlags = savedFlags;
}

// A demo launch that a start interrupts: where the start press comes.
enum RrAbortAt
{
    RR_ABORT_RACERS,      // pressed as the racers are about to be made
    RR_ABORT_DEMO_SCRIPT, // pressed as the demo's script loads, the racers and the track in
};
RrAbortAt RrAbortPoint;
int RrAbortHookCalls;

int _RrDemoOn(void)
{
    return 1;
}
void _RrPressStart(void)
{
    Controls_InputState.nEdges.fetch_or(CONTROLS_START);
}
int _RrFpuMode(int)
{
    RrAbortHookCalls++;
    if (RrAbortPoint == RR_ABORT_RACERS)
        _RrPressStart();
    return 0;
}
void _RrDemoPreRace(void)
{
    RrAbortHookCalls++;
    EXPECT_GE(race_NumRacers(), 4) << "the racers are in";
    EXPECT_EQ(0, Race_bCatchupEnabled) << "no catch-up in a demo race";
    if (RrAbortPoint != RR_ABORT_DEMO_SCRIPT)
        return;
    _RrPressStart();
    obsys_Load("T_WGLOW_A40"); // as the demo's script would be loaded
    ADD_FAILURE() << "the load was not interrupted";
}

TEST_F(RaceRun, ADemoLaunchThatAStartInterruptsReleasesEverythingAndReturnsZero)
{
    const struct
    {
        const char* what;
        RrAbortAt at;
        int hookCalls; // the launch's hooks called before the interrupt
    } cases[] = {
        {"a start as the racers are made", RR_ABORT_RACERS, 1},
        {"a start as the demo's script loads", RR_ABORT_DEMO_SCRIPT, 2},
    };
    const RaceHooks_t saved = Race_Hooks;
    const unsigned savedFreePlay = OperatorSettings.nFreePlay;
    OperatorSettings.nFreePlay = OPERATOR_FREE_PLAY_MARKER; // a start press is a paid start
    money_ModuleInit();
    Race_Hooks.pfnDemoMode = _RrDemoOn;
    Race_Hooks.pfnSetFPUMode = _RrFpuMode;
    Race_Hooks.pfnDemoPreRaceInit = _RrDemoPreRace;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        static RaceDescription_t s_demo;
        memset(&s_demo, 0, sizeof s_demo);
        s_demo.nTrack = 4;
        s_demo.nLaps = 2;
        s_demo.nGameType = RACE_GAME_RACE;
        s_demo.nNumContestants = 4;
        for (int i = 0; i < 4; i++)
            s_demo.aContestants[i] = {0, 0, (uint8_t)i, (uint8_t)i, nullptr};
        RrAbortPoint = c.at;
        RrAbortHookCalls = 0;
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        const unsigned freeBytes = sysmem_GetSize();
        controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK);

        EXPECT_EQ(0, race_Launch(&s_demo)) << "0: a start interrupted the demo";
        EXPECT_EQ(c.hookCalls, RrAbortHookCalls);
        EXPECT_EQ(0u, controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK)) << "the press was taken";
        EXPECT_EQ(nullptr, Race_pCurrentRace);
        EXPECT_EQ(0, race_NumRacers()) << "no racer left";
        for (const RaceContestant_t& k : s_demo.aContestants)
            EXPECT_EQ(nullptr, k.pRacer);
        EXPECT_EQ(0, Race_bOnTrack);
        EXPECT_EQ(objects, obsys_StartFrame()) << "the object mark is back";
        EXPECT_EQ(system, sysmem_StartFrame()) << "the system mark is back";
        EXPECT_EQ(freeBytes, sysmem_GetSize());
        EXPECT_TRUE(RrEvents.empty()) << "no hand-over: the caller starts the game";
        // The launch's interrupt is gone: a later load leaves a press to attract mode.
        _RrPressStart();
        obsys_Load("T_WGLOW_A40");
        EXPECT_NE(0u, controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK));
        obsys_ReleaseFrame(objects);
    }
    Race_Hooks = saved;
    OperatorSettings.nFreePlay = savedFreePlay;
    money_ModuleInit();
}
} // namespace
