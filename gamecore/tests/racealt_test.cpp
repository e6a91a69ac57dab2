// Tests of the alternate game types' rules and the race's HUD feed.
//
// The alternate game types' rules (points, ranks, the flag's last-place rule, the bomb's explosions) and the
// race's HUD feed pieces that need no board: the bomb ticks, the stuck help, the start banner's corners.
#include "console/network.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/race.h"
#include "gamecore/hud/hud.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/tests/physics_fixture.h"
#include "gamecore/text/text.h"
#include "testsupport/ds1bench.h"
#include "testsupport/linkrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

TEST(RaceAltPoints, EachGameTypesPointsFromItsCounters)
{
    struct Case
    {
        const char* pszName;
        int (*pfn)(const Racer_t*);
        uint16_t nHold, nSnatches;
        int16_t nTag;
        uint32_t nFlags;
        uint8_t nRaceByte, nPlace;
        int nPoints;
    } cases[] = {
        {"derby, finished first", race_CalcDerbyPoints, 12, 2, 1, RACE_RACER_FINISHED, 0, 3, 6400},
        {"derby, unfinished", race_CalcDerbyPoints, 12, 2, 1, 0, 0, 0, 5400},
        {"derby, finished second", race_CalcDerbyPoints, 12, 2, 1, RACE_RACER_FINISHED, 1, 0, 5400},
        {"flag: 65 s held, 3 snags", race_CalcCTFPoints, 1950, 3, 0, 0, 0, 0, 1500 + 13000},
        {"flag: held at the finish, first", race_CalcCTFPoints, 59, 0, 0,
         RACE_RACER_FINISHED | RACER_FLAG_FLAG_HOLDER, 0, 0, 200 + 2000 + 1000},
        {"bomb: 2 survived, 31 s held", race_CalcBombPoints, 930, 2, 0, 0, 0, 0, 100 * (40 + 31)},
        {"bomb: held at the finish, second", race_CalcBombPoints, 0, 0, 0,
         RACE_RACER_FINISHED | RACER_FLAG_BOMB_HOLDER, 0, 1, 2000},
    };
    for (const Case& c : cases)
    {
        Racer_t r = {};
        r.nHoldScore = c.nHold;
        r.nSnatches = c.nSnatches;
        r.nTagHighlightFrames = c.nTag;
        r.nFlags = c.nFlags;
        r.nRaceByte = c.nRaceByte;
        r.nPlace = c.nPlace;
        EXPECT_EQ(c.nPoints, c.pfn(&r)) << c.pszName;
    }
}

TEST(RaceHudFeed, BombTicksQuickenAsTheBombRunsDown)
{
    struct Case
    {
        int nFramesLeft, nPeriod;
    } cases[] = {{600, 0}, {300, 0}, {299, 30}, {150, 30}, {149, 15}, {100, 15}, {90, 15}, {89, 10}, {0, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(c.nPeriod, race_BombTickPeriod(c.nFramesLeft)) << c.nFramesLeft;
}

TEST(RaceHudFeed, TheStartBannerHangsOverTracks0To7AndTheirMirrors)
{
    RaceBanner_t b, m;
    ASSERT_EQ(1, race_BannerCorners(0, &b));
    EXPECT_FLOAT_EQ(1011.15f, b.fX1);
    EXPECT_FLOAT_EQ(-1087.85f, b.fZ2);
    // Track 9 is track 0 mirrored: x negated and the two ends swapped.
    ASSERT_EQ(1, race_BannerCorners(9, &m));
    EXPECT_FLOAT_EQ(-b.fX2, m.fX1);
    EXPECT_FLOAT_EQ(-b.fX1, m.fX2);
    EXPECT_FLOAT_EQ(b.fZ2, m.fZ1);
    EXPECT_FLOAT_EQ(b.fZ1, m.fZ2);
    EXPECT_FLOAT_EQ(b.fYTop, m.fYTop);
    ASSERT_EQ(1, race_BannerCorners(16, &m));
    RaceBanner_t seven;
    race_BannerCorners(7, &seven);
    EXPECT_FLOAT_EQ(-seven.fX1, m.fX2);
    for (unsigned none : {8u, 17u, 18u, 19u, 255u})
        EXPECT_EQ(0, race_BannerCorners(none, &m)) << none;
    // Without a banner for the track the race goes on: only a code.
    EXPECT_EQ(-3, race_InitStartMarquis(8));
    EXPECT_EQ(-1, race_InitStartMarquis(19));
}

// Racers of an alternate game on one shared test truck.
class RaceAltGame : public physicstest::CarTest
{
  protected:
    void SetUp() override
    {
        CarTest::SetUp();
        glcount_SetTargetFrameRate(2);
        racer_ModuleInit();
        race = {};
        race.nFlags = RACE_FLAG_GAME_TYPE;
        Race_pCurrentRace = &race;
        memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
        race_AltGameReset();
        race_SetState(RACE_STATE_GREEN);
    }
    void TearDown() override
    {
        Race_pCurrentRace = nullptr;
        Racer_pPlayer = nullptr;
        memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
        race_AltGameReset();
    }
    // n human racers in rank order, started, on the shared truck.
    void Humans(int n, int gameType)
    {
        race.nGameType = (int8_t)gameType;
        race.nNumContestants = (uint8_t)n;
        race.nNumRanked = (uint8_t)n;
        for (int i = 0; i < n; i++)
        {
            racer_Clear(&racers[i], &ob, i, '0', 1);
            racers[i].pCar = &car;
            racers[i].nFlags = RACER_FLAG_HUMAN | RACER_FLAG_STARTED;
            racers[i].nPlace = racers[i].nRaceByte = (uint8_t)i;
            race.aContestants[i].pRacer = &racers[i];
            Race_pRacerByRank[i] = &racers[i];
        }
        Racer_pPlayer = &racers[0];
    }
    RaceDescription_t race;
    Racer_t racers[4];
};

TEST_F(RaceAltGame, EqualPointsRankByTheBetterHumanPlace)
{
    Humans(3, RACE_GAME_DERBY);
    racers[0].nHoldScore = 10;
    racers[1].nHoldScore = 20;
    racers[2].nHoldScore = 20;
    racers[1].nRaceByte = 2;
    racers[2].nRaceByte = 1;
    EXPECT_EQ(0, race_AltGameRank(&racers[2]));
    EXPECT_EQ(1, race_AltGameRank(&racers[1]));
    EXPECT_EQ(2, race_AltGameRank(&racers[0]));
}

TEST_F(RaceAltGame, TheFlagLeavesLastPlaceOnlyWhenTheLeaderIsMoreThan200FeetAhead)
{
    struct Case
    {
        float fBehind;
        bool bLoses;
    } cases[] = {{150.0f, false}, {250.0f, true}};
    for (const Case& c : cases)
    {
        Humans(2, RACE_GAME_SNAG_THE_FLAG);
        Racer_t* leader = &racers[0];
        Racer_t* last = &racers[1];
        last->nFlags |= RACER_FLAG_FLAG_HOLDER;
        leader->fRaceDistance = 1000.0f;
        last->fRaceDistance = 1000.0f - c.fBehind;
        last->nTagHighlightFrames = 180; // a flag carried for a while: its snag timer at 6 s
        int frames = 0;
        while (frames < 30 * 20 && !(leader->nFlags & RACER_FLAG_FLAG_HOLDER))
        {
            race_AltGameWork();
            frames++;
        }
        EXPECT_EQ(c.bLoses, (leader->nFlags & RACER_FLAG_FLAG_HOLDER) != 0) << c.fBehind;
        if (c.bLoses)
            EXPECT_EQ(180, frames) << "after 6 s";
        else
            EXPECT_EQ(last, race.pFlagHolder) << "kept indefinitely";
    }
}

TEST_F(RaceAltGame, TheBombPassesToWhoeverTookPartInAHandOffLeastRecently)
{
    Humans(3, RACE_GAME_BOMBS_AWAY);
    racers[0].nFlags |= RACER_FLAG_BOMB_HOLDER;
    // The immunities count down a frame at a time; the smaller one marks the older hand-off.
    racers[1].nKeepImmunity = 30000;
    racers[2].nKeepImmunity = 20000;
    Racer_pPlayer = &racers[1];
    const int before = race_GetCTFPoints();
    int frames = 0;
    while (frames < 30 * 25 && (racers[0].nFlags & RACER_FLAG_BOMB_HOLDER))
    {
        race_AltGameWork();
        frames++;
    }
    EXPECT_EQ(600, frames) << "20 s";
    EXPECT_TRUE(racers[2].nFlags & RACER_FLAG_BOMB_HOLDER);
    EXPECT_FALSE(racers[1].nFlags & RACER_FLAG_BOMB_HOLDER);
    // Both non-holders survived one explosion, the player among them earning 2000 points; the holder none.
    EXPECT_EQ(1, racers[1].nSnatches);
    EXPECT_EQ(1, racers[2].nSnatches);
    EXPECT_EQ(0, racers[0].nSnatches);
    EXPECT_EQ(before + 2000, race_GetCTFPoints());
    EXPECT_EQ(racers[0].nKeepImmunity, racers[2].nKeepImmunity) << "both took part in this hand-off";
    EXPECT_EQ(600, Race_nBombTimer);
}

TEST_F(RaceAltGame, WithNobodyToTakeTheBombItStaysUnexplodedAndTheFinishedStillOutlastItsTime)
{
    // The holder is the last unfinished one: each time the bomb's 20 s run out, it neither passes nor
    // explodes, and the finished players each count one survived explosion (the player 2000 points too).
    Humans(3, RACE_GAME_BOMBS_AWAY);
    racers[0].nFlags |= RACER_FLAG_BOMB_HOLDER;
    racers[1].nFlags |= RACE_RACER_FINISHED;
    racers[2].nFlags |= RACE_RACER_FINISHED;
    Racer_pPlayer = &racers[1];
    const int before = race_GetCTFPoints();
    for (int i = 0; i < 30 * 45; i++)
        race_AltGameWork();
    EXPECT_TRUE(racers[0].nFlags & RACER_FLAG_BOMB_HOLDER) << "not passed";
    EXPECT_FALSE((racers[1].nFlags | racers[2].nFlags) & RACER_FLAG_BOMB_HOLDER);
    EXPECT_EQ(0, racers[0].nSnatches);
    EXPECT_EQ(2, racers[1].nSnatches) << "two runs of 20 s in 45 s";
    EXPECT_EQ(2, racers[2].nSnatches);
    EXPECT_EQ(before + 2 * 2000, race_GetCTFPoints());
}

namespace
{
int RaceAltDemo;
int _RaceAltDemoMode(void)
{
    return RaceAltDemo;
}
} // namespace

TEST_F(RaceAltGame, TheRacesMicrophoneRidesOnThePlayersTruckOutsideDemoRaces)
{
    Ds1Bench bench;
    ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
    ASSERT_EQ(1, sound_ModuleInit());
    sound_Enable(1);
    Humans(2, RACE_GAME_RACE);
    Racer_pPlayer = &racers[1]; // the shared truck stands for the player's
    race_StartMicrophone();
    ASSERT_EQ(&Race_Microphone, sound_GetMicrophone());
    EXPECT_FLOAT_EQ(1.0f / (Race_Microphone.fRadius * Race_Microphone.fRadius), Race_Microphone.fOoRadius2);
    Race_Hooks.pfnDemoMode = _RaceAltDemoMode;
    struct Case
    {
        const char* what;
        int demo;
        float speed, velX, velZ;
        float x, z;         // where the truck stands
        float faceX, faceZ; // the microphone's facing after the frame
        float micX, micZ;   // and its place
    } cases[] = {
        {"moving: where it travels", 0, 40.0f, 0.6f, 0.8f, 120.0f, -35.0f, 0.6f, 0.8f, 120.0f, -35.0f},
        {"standing: where it faces", 0, 0.0f, 1.0f, 0.0f, -50.0f, 10.0f, 0.0f, 1.0f, -50.0f, 10.0f},
        {"a demo race leaves it to the demo camera", 1, 40.0f, 1.0f, 0.0f, 900.0f, 900.0f, 0.0f, 1.0f, -50.0f,
         10.0f},
    };
    for (const Case& c : cases)
    {
        RaceAltDemo = c.demo;
        car.fSpeed = c.speed;
        car.VelDir = {{c.velX, c.velZ}};
        car.Facing = {{0.0f, 1.0f}};
        ob.Orient.Pos = {{c.x, 3.0f, c.z}};
        race_AltGameWork();
        EXPECT_FLOAT_EQ(c.micX, Race_Microphone.Position.p[0]) << c.what;
        EXPECT_FLOAT_EQ(c.micZ, Race_Microphone.Position.p[2]) << c.what;
        EXPECT_NEAR(c.faceX, Race_Microphone.fFacingX, 1e-6f) << c.what;
        EXPECT_NEAR(c.faceZ, Race_Microphone.fFacingZ, 1e-6f) << c.what;
    }
    Race_Hooks.pfnDemoMode = nullptr;
    sound_Reset();
    EXPECT_NE(&Race_Microphone, sound_GetMicrophone()) << "the next mode hears through the default one";
    dsound_UnInitDS();
}

TEST_F(RaceAltGame, TwoCabinetsPassTheBombAtTheSameFrame)
{
    // Each cabinet runs the same rules on the same shared records: the hand-off falls on the same frame and
    // leaves the same records behind.
    std::vector<int> handOff;
    std::vector<std::vector<int16_t>> immunities;
    for (int cabinet = 0; cabinet < 2; cabinet++)
    {
        race_AltGameReset();
        Humans(3, RACE_GAME_BOMBS_AWAY);
        Racer_pPlayer = &racers[cabinet]; // a different local player on each
        racers[1].nFlags |= RACER_FLAG_BOMB_HOLDER;
        Gameloop_nFrameCounter = 1000u * (unsigned)cabinet; // the cabinets' own frame counters differ
        int frame = 0;
        while (frame < 700 && (racers[1].nFlags & RACER_FLAG_BOMB_HOLDER))
        {
            race_AltGameWork();
            Gameloop_nFrameCounter++;
            frame++;
        }
        handOff.push_back(frame);
        immunities.push_back({racers[0].nKeepImmunity, racers[1].nKeepImmunity, racers[2].nKeepImmunity});
    }
    EXPECT_EQ(handOff[0], handOff[1]);
    EXPECT_EQ(immunities[0], immunities[1]);
}

// Two cabinets linked on the host's loopback network
// --------------------------------------------------------------------------

namespace
{
// The race globals each cabinet holds its own of.
const NetContextRegion_t RaceAltCabinetGlobals[] = {
    {&Race_pCurrentRace, sizeof Race_pCurrentRace},
    {&Racer_pPlayer, sizeof Racer_pPlayer},
    {Race_pRacerByRank, sizeof Race_pRacerByRank},
    {&Race_nFirstHumanRank, sizeof Race_nFirstHumanRank},
};

const NetContextRegion_t* _RaceAltCabinetRegions(int* pnRegions)
{
    *pnRegions = (int)(sizeof RaceAltCabinetGlobals / sizeof RaceAltCabinetGlobals[0]);
    return RaceAltCabinetGlobals;
}

// The controls a cabinet's player drives with at a frame, as the six words of the link.
void _RaceAltControls(int unit, int frame, uint32_t words[6])
{
    RacerControls_t c = {};
    c.fWheel = (float)((frame * 7 + unit * 3) % 21 - 10) / 10.0f;
    c.fThrottle = (float)(frame % 5) / 4.0f;
    c.nGear = c.nLastGear = (int16_t)(1 + (frame / 40 + unit) % 3);
    memcpy(words, &c, sizeof c);
}
} // namespace

// Units 0 and 1 each drive their player's truck in bombs away against a third truck treated as human, with
// every truck's record on each cabinet; the link carries the controls, the race state and the checksums.
class RaceAltLinked : public physicstest::CarTest
{
  protected:
    static constexpr int kRacers = 3;
    struct Cabinet
    {
        RaceDescription_t race;
        Racer_t racers[kRacers];
        WorldOb_t obs[kRacers];
        Mesh3d_t meshes[kRacers];
        PhysicsCar_t cars[kRacers];
        std::vector<int> handOffFrames, takers;
    };

    void SetUp() override
    {
        CarTest::SetUp();
        glcount_SetTargetFrameRate(2);
        racer_ModuleInit();
        race_ModuleInit(); // race control hands the link the race and its state
        Gameloop_bKill = 0;
        rig = std::make_unique<LinkRig>(
            std::initializer_list<LinkRegions_t>{network_ContextRegions, gamenet_ContextRegions,
                                                 race_AltContextRegions, _RaceAltCabinetRegions},
            2, LINKWIRE_LOOPBACK);
        for (int c = 0; c < 2; c++)
        {
            ASSERT_EQ(1, rig->StartUnit(c, c));
            ASSERT_EQ(1, gamenet_ModuleInit());
            gamenet_SetState(GAMENET_ATTRACT);
        }
        // The two units find each other.
        for (int step = 0; step < 100; step++)
        {
            rig->Advance(0.01);
            for (int c = 0; c < 2; c++)
            {
                rig->Use(c);
                gamenet_Work();
            }
        }
        for (int c = 0; c < 2; c++)
        {
            rig->Use(c);
            ASSERT_EQ(1u << (1 - c), Gamenet_nOtherUnits & 3u) << c;
            Launch(c);
        }
    }
    void TearDown() override
    {
        rig.reset(); // each module's state as it was before
        Gamenet_Hooks = {};
        race_AltGameReset();
    }

    // What the launch leaves on cabinet c: the race, its three trucks, unit 1's player holding the bomb, and
    // the link racing with the other unit.
    void Launch(int c)
    {
        rig->Use(c);
        Cabinet& k = cab[c];
        k.race = {};
        k.race.nFlags = RACE_FLAG_GAME_TYPE;
        k.race.nGameType = RACE_GAME_BOMBS_AWAY;
        k.race.nNumContestants = k.race.nNumRanked = kRacers;
        memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
        for (int i = 0; i < kRacers; i++)
        {
            physicstest::MakeTruckObject(&k.obs[i], &k.meshes[i], Vec3_t{{40.0f * (float)i, 10.0f, 0.0f}});
            k.cars[i] = {};
            ASSERT_EQ(1, physics_InitCar(&k.cars[i], &k.obs[i], &physicstest::kWheels));
            racer_Clear(&k.racers[i], &k.obs[i], i, '0', 1);
            k.racers[i].pCar = &k.cars[i];
            k.cars[i].pControls = &k.racers[i].Controls;
            k.racers[i].nFlags = (i < 2 ? RACER_FLAG_HUMAN : RACER_FLAG_HUMAN_LIKE) | RACER_FLAG_STARTED;
            k.racers[i].nPlace = k.racers[i].nRaceByte = (uint8_t)i;
            k.race.aContestants[i].pRacer = &k.racers[i];
            Race_pRacerByRank[i] = &k.racers[i];
        }
        k.racers[1].nFlags |= RACER_FLAG_BOMB_HOLDER;
        Race_pCurrentRace = &k.race;
        Racer_pPlayer = &k.racers[c];
        race_AltGameReset();
        race_SetState(RACE_STATE_GREEN);
        for (int u = 0; u < 2; u++)
        {
            gamenet_SetContestantNumber(u, u);
            gamenet_SetPPRacer(u, &k.race.aContestants[u].pRacer);
        }
        Gamenet_aGatheredNetunitInfo[c].StartData.nJoinList = 0x3;
        Gamenet_nOtherPlayers = Gamenet_nOtherPlayersAtRaceLaunch = 1u << (1 - c);
        Gamenet_nSynchronizedCounter = 0;
        gamenet_SetState(GAMENET_RACE);
    }

    // The index of the truck holding the bomb on the live cabinet, or -1.
    int Holder(int c) const
    {
        for (int i = 0; i < kRacers; i++)
            if (cab[c].racers[i].nFlags & RACER_FLAG_BOMB_HOLDER)
                return i;
        return -1;
    }

    // Frames of the race on both cabinets: each publishes its player's controls, then each waits at the
    // lockstep for the other's, drives its trucks' records with what arrived and runs the game's rules.
    void Frames(int from, int count)
    {
        for (int f = from; f < from + count; f++)
        {
            rig->Advance(1.0 / 30.0);
            for (int c = 0; c < 2; c++)
            {
                rig->Use(c);
                uint32_t words[6];
                _RaceAltControls(c, f, words);
                gamenet_SetLocalCommRaceState(RACE_STATE_GREEN);
                gamenet_SetLocalRacerControls(words);
            }
            for (int c = 0; c < 2; c++)
            {
                rig->Use(c);
                gamenet_NetSync();
                for (int u = 0; u < 2; u++)
                {
                    uint32_t words[6];
                    if (gamenet_GetRacerControls(u, words))
                        memcpy(&cab[c].racers[u].Controls, words, sizeof words);
                }
                const int before = Holder(c);
                race_AltGameWork();
                if (Holder(c) != before)
                {
                    cab[c].handOffFrames.push_back(f);
                    cab[c].takers.push_back(Holder(c));
                }
            }
        }
    }

    std::unique_ptr<LinkRig> rig;
    Cabinet cab[2];
};

TEST_F(RaceAltLinked, TwoCabinetsPassTheBombAtTheSameFrameWithoutAChecksumMismatch)
{
    Frames(0, 1300);
    // Two explosions 20 s apart, the first handing the bomb from unit 1's player to unit 0's (the earlier of
    // two that never took part in a hand-off): the same frames and takers on both cabinets.
    ASSERT_EQ(2u, cab[0].handOffFrames.size());
    EXPECT_EQ(600, cab[0].handOffFrames[1] - cab[0].handOffFrames[0]);
    EXPECT_EQ(0, cab[0].takers[0]);
    EXPECT_EQ(cab[0].handOffFrames, cab[1].handOffFrames);
    EXPECT_EQ(cab[0].takers, cab[1].takers);
    for (int c = 0; c < 2; c++)
    {
        rig->Use(c);
        EXPECT_EQ(1300u, Gamenet_nSynchronizedCounter) << c;
        EXPECT_EQ(0u, Gamenet_bGameOutOfSync) << "cabinet " << c;
        EXPECT_NE(0u, Gamenet_aGatheredNetunitInfo[1 - c].nChecksum) << "the other's truck was summed";
        EXPECT_EQ(1, cab[c].racers[0].nSnatches) << "survived the first explosion";
        EXPECT_EQ(1, cab[c].racers[1].nSnatches) << "survived the second";
    }
    // Unit 1's truck parts from its copy on unit 0: unit 0 finds it at the next frames' checksums.
    rig->Use(1);
    cab[1].racers[1].nHoldScore++;
    Frames(1300, 3);
    rig->Use(0);
    EXPECT_EQ(1u, Gamenet_bGameOutOfSync);
}

// The HUD feed from the player's truck
// --------------------------------------------------------------------------

namespace
{
std::vector<uint32_t> FeedAnnounced;
void _FeedAnnounce(uint32_t phrase, int, int, int, int)
{
    FeedAnnounced.push_back(phrase);
}
} // namespace

class RaceHudFeedRun : public RaceAltGame
{
  protected:
    void SetUp() override
    {
        RaceAltGame::SetUp();
        hud_ModuleInit(); // the HUD's hooks for race control
        Hud_bHudInitialized = 1;
        Race_Hooks.pfnAnnounce = _FeedAnnounce;
        FeedAnnounced.clear();
        Gameloop_nDeltaFrames = 1;
        race.nFlags = 0;
        race.nGameType = RACE_GAME_RACE;
    }
    void TearDown() override
    {
        Race_Hooks.pfnAnnounce = nullptr;
        RaceAltGame::TearDown();
        hud_Reset();
    }
};

TEST_F(RaceHudFeedRun, TheGaugesFollowTheTruckInTheOperatorsUnit)
{
    Humans(1, RACE_GAME_RACE);
    race.nNumShown = 7;
    race_InitHud();
    racers[0].fDisplaySpeed = 57.4f;
    racers[0].nPlace = 3;
    for (auto [mph, shown] : {std::pair{1, 57}, {0, 92}})
    {
        OperatorSettings.bShowMilesPerHour = mph;
        race_UpdateHud();
        EXPECT_EQ(shown, Hud_nMPH) << mph;
    }
    OperatorSettings.bShowMilesPerHour = 1;
}

TEST_F(RaceHudFeedRun, TheStuckHelpSpeaksAt225450And675FramesAndStartsOver)
{
    Humans(1, RACE_GAME_RACE);
    race_InitHud();
    Racer_t* r = &racers[0];
    r->Controls.fThrottle = 0.0f;
    car.fUnitSpeed = 0.0f;
    struct Case
    {
        int nFrame; // after this many stuck frames
        std::vector<uint32_t> announced;
    } cases[] = {
        {225, {}},
        {226, {0x6537798Cu}},
        {450, {0x6537798Cu}},
        {451, {0x6537798Cu, 0x60277D40u}},
        {675, {0x6537798Cu, 0x60277D40u}},
        {676, {0x6537798Cu, 0x60277D40u, 0xB235D536u}},
        {676 + 226, {0x6537798Cu, 0x60277D40u, 0xB235D536u, 0x6537798Cu}},
    };
    int frame = 0;
    for (const Case& c : cases)
    {
        while (frame < c.nFrame)
        {
            race_UpdateHud();
            frame++;
        }
        EXPECT_EQ(c.announced, FeedAnnounced) << c.nFrame;
    }
    // More throttle starts the count over.
    FeedAnnounced.clear();
    for (int i = 0; i < 200; i++)
        race_UpdateHud();
    r->Controls.fThrottle = 0.5f;
    race_UpdateHud();
    r->Controls.fThrottle = 0.0f;
    for (int i = 0; i < 200; i++)
        race_UpdateHud();
    EXPECT_TRUE(FeedAnnounced.empty());
}

namespace
{
// What the feed last gave the place read-out.
struct FeedPlaceShown
{
    int nPlace, nOf, nAhead;
};
FeedPlaceShown FeedPlace;
} // namespace

TEST_F(RaceHudFeedRun, InADerbyThePlaceTheRacersAheadAndTheirNumberCountTheSameRacers)
{
    // A derby as the selection screens start it on one cabinet: the player, three computer trucks in the
    // places of the absent cabinets (ranked with the humans) and eight extras that take no place. In rank
    // order the player is seventh on the track, behind three ranked trucks and three extras.
    race.nGameType = RACE_GAME_DERBY;
    race.nFlags = RACE_FLAG_GAME_TYPE;
    race.nNumContestants = 12;
    race.nNumHumans = 1;
    race.nNumAddedDrones = 3;
    race_SetContestants();
    static const uint32_t kOrder[12] = {
        RACE_RACER_NOT_COUNTED, RACE_RACER_RANKED,      RACE_RACER_NOT_COUNTED, RACE_RACER_RANKED,
        RACE_RACER_NOT_COUNTED, RACE_RACER_RANKED,      RACE_RACER_PLAYER,      RACE_RACER_NOT_COUNTED,
        RACE_RACER_NOT_COUNTED, RACE_RACER_NOT_COUNTED, RACE_RACER_NOT_COUNTED, RACE_RACER_NOT_COUNTED};
    Racer_t field[12];
    for (int i = 0; i < 12; i++)
    {
        racer_Clear(&field[i], &ob, i, '0', 1);
        field[i].pCar = &car;
        field[i].nFlags = RACER_FLAG_STARTED |
                          (kOrder[i] == RACE_RACER_PLAYER ? RACER_FLAG_HUMAN | RACER_FLAG_PLAYER : kOrder[i]);
        field[i].fRaceDistance = 5000.0f - 100.0f * (float)i;
        race.aContestants[i].pRacer = &field[i];
        Race_pRacerByRank[i] = &field[i];
    }
    Racer_pPlayer = &field[6];
    race_SortContestants(12);
    race_CalcCatchupSettings(); // the human places
    race_InitHud();
    Race_HudHooks.pfnSetRank = [](int v) { return FeedPlace.nPlace = v, 0; };
    Race_HudHooks.pfnSetNumRacers = [](int v) { return FeedPlace.nOf = v, 0; };
    Race_HudHooks.pfnSetRacersAhead = [](int v) { return FeedPlace.nAhead = v, 0; };
    race_UpdateHud();
    hud_ModuleInit();
    EXPECT_EQ(6, field[6].nPlace) << "seventh of every truck";
    EXPECT_EQ(4, FeedPlace.nPlace) << "4TH";
    EXPECT_EQ(4, FeedPlace.nOf) << "/ 4";
    EXPECT_EQ(3, FeedPlace.nAhead) << "3 CARS AHEAD: the three ranked trucks, not the extras";
    Racer_pPlayer = nullptr;
    memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
}

TEST_F(RaceHudFeedRun, TheScoreBoxFollowsThePointsAndHidesOnceThePlayerHasFinished)
{
    mproc_ModuleInit();
    Humans(2, RACE_GAME_SNAG_THE_FLAG);
    race.nFlags = RACE_FLAG_GAME_TYPE;
    race_InitHud();
    race_InitScoreBox();
    InfoGrid_t* box = race_ScoreBox();
    ASSERT_NE(nullptr, box);
    race_AddCTFPoints(300);
    for (int i = 0; i < 3; i++)
        race_UpdateHud();
    EXPECT_EQ(300, race_ShownPoints());
    EXPECT_FALSE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    // The player crosses the finish: the feed's next frame hides the box, and it stays hidden.
    racers[0].nFlags |= RACE_RACER_FINISHED;
    race_AddCTFPoints(1000);
    race_UpdateHud();
    EXPECT_TRUE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    EXPECT_EQ(300, race_ShownPoints()) << "it no longer follows the points";
    mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
}
