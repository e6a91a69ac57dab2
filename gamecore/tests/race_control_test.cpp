// Tests of race control's bookkeeping on racers set up by hand.
//
// Race control's bookkeeping on racers set up by hand: the lap line's crossings with places, human places,
// ranks, checkpoint time and the winner; the results and the free race; the catch-up; the race state word;
// the checkpoint records.
#include "gamecore/race/race.h"

#include "testsupport/lowtest.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/screens.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/text/text_internal.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char RcArena[256 * 1024];

constexpr uint32_t kHuman = RACE_RACER_HUMAN;
constexpr uint32_t kPlayer = RACE_RACER_HUMAN | RACE_RACER_PLAYER;
constexpr uint32_t kNotCounted = RACE_RACER_NOT_COUNTED;

std::vector<int> RcNextModes; // what the game master handed over to: screen or -100 - wrapper mode

class RaceControl : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(RcArena, sizeof RcArena, 0));
        clock_ModuleInit();
        race_ModuleInit();
        text_ResetGameTextLists(); // the finish texts join an empty list, as after the game's text start
        highscore_RestoreDefaults();
        stringtab_SetLanguage(0); // the finish messages' phrases in English, whatever a test before chose
        memset(&Race_Hooks, 0, sizeof Race_Hooks);
        memset(&desc, 0, sizeof desc);
        memset(racers, 0, sizeof racers);
        memset(cars, 0, sizeof cars);
        for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
            racers[i].pCar = &cars[i]; // a finish sets the truck's state too
        OperatorSettings.bFreeRaceForFirstPlace = 0;
        OperatorSettings.nLinkFreeRaceForFirstPlace = 0;
        Race_nNumDrones = 7;
        Racer_pPlayer = nullptr;
    }
    void TearDown() override
    {
        Race_pCurrentRace = nullptr;
        Racer_pPlayer = nullptr;
        memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
    }
    // A normal race of n racers in grid order with the given flags and progress, laps each racer has done.
    void Start(int n, const std::vector<uint32_t>& flags, int laps)
    {
        desc.nNumContestants = (uint8_t)n;
        desc.nLaps = (uint8_t)laps;
        desc.nGameType = RACE_GAME_RACE;
        desc.nFlags = RACE_FLAG_GAME_TYPE;
        desc.nTrack = 2;
        int humans = 0;
        for (int i = 0; i < n; i++)
        {
            racers[i].nFlags = flags[i];
            racers[i].nLap = 255;
            racers[i].nSlot = (uint8_t)i;
            desc.aContestants[i].pRacer = &racers[i];
            desc.aContestants[i].nGridSlot = (uint8_t)i;
            Race_pRacerByRank[i] = &racers[i];
            racers[i].nPlace = (uint8_t)i;
            humans += (flags[i] & RACE_RACER_HUMAN) != 0;
            if (flags[i] & RACE_RACER_PLAYER)
                Racer_pPlayer = &racers[i];
        }
        desc.nNumHumans = (uint8_t)humans;
        Race_pCurrentRace = &desc;
        race_SetContestants();
        race_RestoreCheckPointDefaults();
        Race_nCheckPointBonus = 5;
        race_ClearRaceVars();
        clock_SetTimer(100);
    }
    // A normal race on track of laps (the player last in flags): the player's laps end at 15 s, 32 s (then
    // every 4 s) and the last at 50 s; the computer trucks ahead of it cross the finish on its last lap.
    void PlayerRunsTheLaps(const std::vector<uint32_t>& flags, int ahead, int track, int laps)
    {
        const int n = (int)flags.size(), player = n - 1;
        Start(n, flags, laps);
        desc.nTrack = (uint8_t)track;
        race_ClearFreeRaceMarker();
        for (int i = 0; i < n; i++)
            racers[i].nLap = 0;
        Clock_GameClock = ClockTime_t{0, 0, 0};
        race_StartPlayerLap();
        static const uint8_t kLapEnds[] = {15, 32, 36, 40, 44, 48};
        for (int lap = 0; lap + 1 < laps && lap < (int)std::size(kLapEnds); lap++)
        {
            Clock_GameClock = ClockTime_t{0, kLapEnds[lap], 0};
            racers[player].fRaceDistance = 1000.0f * (float)(lap + 1);
            race_CheckPointHitRacer(&racers[player], 1);
        }
        Clock_GameClock = ClockTime_t{0, 50, 0}; // well inside the default tables' times
        for (int i = 0; i < ahead; i++)
        {
            racers[i].nLap = (uint8_t)(laps - 1);
            racers[i].fRaceDistance = 9000.0f - (float)i;
            race_CheckPointHitRacer(&racers[i], 1);
        }
        racers[player].fRaceDistance = 8000.0f;
        race_CheckPointHitRacer(&racers[player], 1);
    }
    int Index(const Racer_t* r) const
    {
        return (int)(r - racers);
    }
    RaceDescription_t desc;
    Racer_t racers[RACE_MAX_CONTESTANTS];
    PhysicsCar_t cars[RACE_MAX_CONTESTANTS];
};

// One crossing of the lap line: the racer (index), its progress before, its direction.
struct RcCrossing
{
    int racer;
    float progress;
    int forward;
};

struct RcCrossCase
{
    const char* what;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> laps;   // each racer's lap byte before
    std::vector<float> progress; // each racer's progress before
    int nLaps;
    int ranked; // nNumRanked forced (0: as the launch computes it)
    std::vector<RcCrossing> crossings;
    std::vector<int> places;    // each racer's place after
    std::vector<int> raceBytes; // each racer's human place after (-1: not looked at)
    int playerRank;
    int secondsAdded;
    int winner; // racer index, -1 none
};

TEST_F(RaceControl, LapLineCrossingsGivePlacesRanksTimeAndTheWinner)
{
    const RcCrossCase cases[] = {
        {"forward: the player passes both and gains record 1's time and the bonus",
         {0, 0, kPlayer},
         {0, 0, 0},
         {300, 200, 100},
         3,
         0,
         {{2, 1000, 1}},
         {1, 2, 0},
         {-1, -1, 0},
         0,
         30,
         -1},
        {"backward: no lap, no time, the ranks stay",
         {0, 0, kPlayer},
         {1, 1, 1},
         {300, 200, 100},
         3,
         0,
         {{2, 100, 0}},
         {0, 1, 2},
         {-1, -1, 0},
         2,
         0,
         -1},
        {"equal progress keeps the order",
         {0, kPlayer, 0},
         {0, 0, 0},
         {500, 500, 500},
         3,
         0,
         {{1, 500, 1}},
         {0, 1, 2},
         {-1, 0, -1},
         1,
         30,
         -1},
        {"two finishes in one frame: each takes the next place in the order processed",
         {kPlayer, 0, 0},
         {2, 2, 0},
         {900, 950, 100},
         3,
         0,
         {{1, 950, 1}, {0, 900, 1}},
         {1, 0, 2},
         {0, -1, -1},
         1,
         0,
         -1},
        {"a computer truck finishing with two players ranked takes no place",
         {kPlayer, 0, kHuman},
         {2, 2, 1},
         {900, 950, 100},
         3,
         2,
         {{1, 950, 1}, {0, 900, 1}},
         {0, 1, 2},
         {0, -1, 1},
         0,
         0,
         0},
        {"a racer not counted takes no place",
         {kNotCounted, kPlayer, 0},
         {2, 2, 0},
         {950, 900, 100},
         3,
         0,
         {{0, 950, 1}, {1, 900, 1}},
         {1, 0, 2},
         {-1, 0, -1},
         0,
         0,
         1},
        {"first and second human over a lap line: only the first adds time",
         {kPlayer, kHuman, 0},
         {0, 0, 0},
         {300, 290, 100},
         3,
         0,
         {{0, 300, 1}, {1, 290, 1}},
         {0, 1, 2},
         {0, 1, -1},
         0,
         30,
         -1},
    };
    for (const RcCrossCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        int n = (int)c.flags.size();
        Start(n, c.flags, c.nLaps);
        if (c.ranked)
            desc.nNumRanked = (uint8_t)c.ranked;
        for (int i = 0; i < n; i++)
        {
            racers[i].nLap = c.laps[i];
            racers[i].fRaceDistance = c.progress[i];
        }
        const int16_t before = Clock_nTimerSecs;
        for (const RcCrossing& x : c.crossings)
        {
            racers[x.racer].fRaceDistance = x.progress;
            race_CheckPointHitRacer(&racers[x.racer], x.forward);
        }
        race_CalcCatchupSettings(); // the human places of the unfinished
        for (int i = 0; i < n; i++)
        {
            EXPECT_EQ(c.places[i], racers[i].nPlace) << "racer " << i;
            if (c.raceBytes[i] >= 0)
            {
                EXPECT_EQ(c.raceBytes[i], racers[i].nRaceByte) << "racer " << i;
            }
        }
        EXPECT_EQ(c.playerRank, race_GetRacerRank(Racer_pPlayer));
        EXPECT_EQ(c.secondsAdded, Clock_nTimerSecs - before);
        EXPECT_EQ(c.winner < 0 ? nullptr : &racers[c.winner], Race_pWinner);
        std::vector<Racer_t*> ranks(Race_pRacerByRank, Race_pRacerByRank + n);
        std::sort(ranks.begin(), ranks.end());
        for (int i = 0; i < n; i++)
            EXPECT_EQ(&racers[i], ranks[i]) << "the rank list is a permutation";
    }
}

TEST_F(RaceControl, FiveLapsGiveRecordsOneTwoTwoTwoAndTheLastRecordNever)
{
    Start(1, {kPlayer}, 5);
    Race_nCheckPointBonus = 0;
    Race_aCheckPoint[1].nTime = 11;
    Race_aCheckPoint[2].nTime = 22;
    Race_aCheckPoint[3].nTime = 33;
    std::vector<int> gained;
    for (int lap = 0; lap < 5; lap++)
    {
        int16_t before = Clock_nTimerSecs;
        race_CheckPointHitRacer(&racers[0], 1);
        gained.push_back(Clock_nTimerSecs - before);
    }
    // The first crossing is the start line (255 + 1 taken in 8 bits: record 0, whose time is the start's).
    EXPECT_EQ((std::vector<int>{0, 11, 22, 22, 22}), gained);
}

TEST_F(RaceControl, StateRequestsTakeEffectOnlyThroughSetStateAndTriggersAreSeenOnce)
{
    Start(1, {kPlayer}, 3);
    race_RequestState(RACE_STATE_CAMERA_DONE | RACE_STATE_COUNT_2);
    race_ClearState(RACE_STATE_COUNT_2);
    EXPECT_EQ(0u, race_TestState(0xFFFF)) << "a request is not the state";
    race_SetState(desc.nRequestedState);
    EXPECT_EQ((uint32_t)RACE_STATE_CAMERA_DONE, race_TestState(0xFFFF));
    EXPECT_EQ((uint32_t)RACE_STATE_CAMERA_DONE, race_TestStateTriggers(RACE_STATE_CAMERA_DONE));
    EXPECT_EQ(0u, race_TestStateTriggers(RACE_STATE_CAMERA_DONE)) << "seen once";
    race_SetState(RACE_STATE_CAMERA_DONE);
    EXPECT_EQ(0u, race_TestStateTriggers(0xFFFF)) << "a bit already set is no trigger";
    Race_pCurrentRace = nullptr;
    race_SetState(0xFF);
    EXPECT_EQ(0u, desc.nState & 0x2) << "no race: nothing";
}

TEST_F(RaceControl, ContestantCountsFollowTheLinkAndTheGameType)
{
    Start(8, {kPlayer, 0, 0, 0, 0, 0, 0, 0}, 3);
    EXPECT_EQ(1, desc.nNumRanked);
    EXPECT_EQ(8, desc.nNumShown);
    desc.nGameType = RACE_GAME_DERBY;
    desc.nNumAddedDrones = 3;
    race_SetContestants();
    EXPECT_EQ(4, desc.nNumRanked);
    EXPECT_EQ(4, desc.nNumShown);
}

struct RcResultCase
{
    const char* what;
    int freeForFirst;
    unsigned linkFree;
    int linked;
    int contestants;
    int place;
    int wantFree;
};

TEST_F(RaceControl, FreeRaceRules)
{
    const RcResultCase cases[] = {
        {"unlinked win with the free race for first place", 1, 0, 0, 8, 0, 1},
        {"unlinked second place", 1, 0, 0, 8, 1, 0},
        {"a win against too few computer trucks", 1, 0, 0, 7, 0, 0},
        {"the notice asks about a win", 1, 0, 0, 8, -1, 1},
        {"linked, two other cabinets, free race for a linked win", 0, 2, 2, 4, 0, 1},
        {"linked, two other cabinets: the place is not asked", 0, 2, 2, 4, 5, 1},
        {"linked, one other cabinet: none", 0, 2, 1, 4, 0, 0},
        {"nothing set", 0, 0, 0, 8, 0, 0},
    };
    for (const RcResultCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.contestants, std::vector<uint32_t>(c.contestants, 0), 3);
        OperatorSettings.bFreeRaceForFirstPlace = c.freeForFirst;
        OperatorSettings.nLinkFreeRaceForFirstPlace = c.linkFree;
        desc.nNumLinkedUnits = (uint8_t)c.linked;
        EXPECT_EQ(c.wantFree, race_FreeRaceOn(c.place));
    }
    desc.nGameType = RACE_GAME_DERBY;
    EXPECT_EQ(0, race_FreeRaceOn(0)) << "only normal races";
}

TEST_F(RaceControl, HighScoreTablesByGameType)
{
    EXPECT_EQ(5, race_OkayToHaveHighScore(RACE_GAME_RACE, 8, 8, 5));
    EXPECT_EQ(-1, race_OkayToHaveHighScore(RACE_GAME_RACE, 7, 8, 5));
    EXPECT_EQ(20, race_OkayToHaveHighScore(RACE_GAME_DERBY, 1, 8, 5));
    EXPECT_EQ(18, race_OkayToHaveHighScore(RACE_GAME_SNAG_THE_FLAG, 1, 8, 5));
    EXPECT_EQ(19, race_OkayToHaveHighScore(RACE_GAME_BOMBS_AWAY, 1, 8, 5));
    EXPECT_EQ(-1, race_OkayToHaveHighScore(RACE_GAME_TEAM, 8, 8, 5));
    EXPECT_EQ(17, race_OkayToHaveHighScore(RACE_GAME_RACE, 8, 8, 17));
    EXPECT_EQ(-1, race_OkayToHaveHighScore(RACE_GAME_RACE, 8, 8, 18)) << "the test track has no table";
}

TEST_F(RaceControl, OnlyARaceOfTheTracksOwnLapsEntersTheRaceTablesAndTheTestTrackEntersNone)
{
    struct
    {
        const char* what;
        int track, laps;
        int table, raceSlot, lapSlot; // the table is the lap table's too
    } const cases[] = {
        {"Airtime's own three laps", 2, 3, 2, 0, 0},
        {"one lap (--laps 1): its best lap only", 2, 1, 2, -1, 0},
        {"five laps: its best lap only", 2, 5, 2, -1, 0},
        {"the test track: no table at all", 18, 3, -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(3, Tracks_aInfo[c.track].nLapCount);
        std::vector<uint32_t> flags(8, 0);
        flags[7] = kPlayer;
        PlayerRunsTheLaps(flags, 0, c.track, c.laps);
        EXPECT_TRUE(racers[7].nFlags & RACE_RACER_FINISHED);
        EXPECT_EQ(c.table, Race_nHighScoreTable);
        EXPECT_EQ(c.raceSlot, Race_nRaceSlot);
        EXPECT_EQ(c.lapSlot, Race_nLapSlot);
    }
}

// The player finishes at a place after the computer trucks ahead of it: the results.
struct RcFinishCase
{
    int ahead; // computer trucks that finished before the player
    int freeForFirst;
    uint32_t stinger;
    int free;
};

TEST_F(RaceControl, ThePlayersFinishGivesStingerTableBestLapAndFreeRace)
{
    const RcFinishCase cases[] = {
        {0, 1, 0xADC2EB2Cu, 1},
        {0, 0, 0xADC2EB2Cu, 0},
        {2, 1, 0xADC2EB2Cu, 0}, // third: the winning stinger
        {3, 1, 0xEE41F433u, 0}, // fourth: the losing one
    };
    for (const RcFinishCase& c : cases)
    {
        SCOPED_TRACE(c.ahead);
        std::vector<uint32_t> flags(8, 0);
        flags[7] = kPlayer;
        OperatorSettings.bFreeRaceForFirstPlace = c.freeForFirst;
        PlayerRunsTheLaps(flags, c.ahead, 2, 3);
        EXPECT_EQ(c.ahead, Race_nPlayerRank);
        EXPECT_EQ(c.stinger, Race_nStinger);
        EXPECT_EQ(c.free, race_CheckForFreeRace());
        EXPECT_EQ(2, Race_nHighScoreTable) << "a normal race of eight goes to its track's table";
        EXPECT_EQ(0, Race_nRaceSlot);
        EXPECT_EQ(5000, Race_nRaceScore);
        EXPECT_EQ(0, Race_nLapSlot) << "one human: the best lap counts";
        EXPECT_EQ(1500, Race_nLapScore);
        EXPECT_EQ(c.free ? RACE_PLAYER_FREE_RACE : 0, Race_PlayerInfo.nFlags & RACE_PLAYER_FREE_RACE);
        EXPECT_TRUE(race_TestState(0xFFFF) == 0 && (desc.nRequestedState & RACE_STATE_HUMAN_FINISHED));
        EXPECT_EQ(std::string("Race time: 00:50:00"),
                  race_FinishMessageLine(c.ahead == 0 ? (c.free ? 2 : 1) : 2));
        Race_PlayerInfo.nFlags = 0;
    }
}

struct RcTeamCase
{
    const char* what;
    int finisher;              // racer index over the line first
    std::vector<int> places;   // each of the four humans' places after
    std::vector<int> finished; // each one finished
    int playerRank;            // the player is racer 1
    uint32_t stinger;
    const char* firstLine; // the player's finish message
};

TEST_F(RaceControl, ATeamMemberOverTheLineFinishesBothTeamsWinnersFirst)
{
    // Four linked humans and two computer trucks; racers 0 and 1 one team, 2 and 3 the other.
    const RcTeamCase cases[] = {
        {"the player's team mate wins it for both", 0, {0, 0, 1, 1}, {1, 1, 1, 1}, 0, 0xADC2EB2Cu, "WINNER!"},
        {"the other team wins, the player loses with its mate",
         3,
         {1, 1, 0, 0},
         {1, 1, 1, 1},
         1,
         0xEE41F433u,
         "YOU PLACED"},
    };
    for (const RcTeamCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(6, {kHuman, kPlayer, kHuman, kHuman, 0, 0}, 1);
        desc.nGameType = RACE_GAME_TEAM;
        desc.nNumLinkedUnits = 3; // as the link counts three other cabinets
        desc.nNumRanked = 4;
        for (int i = 0; i < 4; i++)
            desc.apTeamRacers[i] = &racers[i];
        for (int i = 0; i < 6; i++)
            racers[i].nLap = 0;
        Clock_GameClock = ClockTime_t{1, 2, 3};
        // A computer truck crosses first: with several players ranked it takes no place.
        racers[4].fRaceDistance = 3000.0f;
        race_CheckPointHitRacer(&racers[4], 1);
        racers[c.finisher].fRaceDistance = 2000.0f;
        race_CheckPointHitRacer(&racers[c.finisher], 1);
        for (int i = 0; i < 4; i++)
        {
            EXPECT_EQ(c.places[i], racers[i].nPlace) << i;
            EXPECT_EQ(c.finished[i], (racers[i].nFlags & RACE_RACER_FINISHED) != 0) << i;
        }
        std::vector<int> humanPlaces;
        for (int i = 0; i < 4; i++)
            humanPlaces.push_back(racers[i].nRaceByte);
        std::sort(humanPlaces.begin(), humanPlaces.end());
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), humanPlaces) << "each human its own human place";
        EXPECT_EQ(&racers[c.finisher], Race_pWinner);
        EXPECT_EQ(c.playerRank, Race_nPlayerRank);
        EXPECT_EQ(c.stinger, Race_nStinger);
        EXPECT_GE(race_PlayerFinishOrder(), 0) << "the player finished with its team";
        EXPECT_TRUE(desc.nRequestedState & RACE_STATE_HUMAN_FINISHED);
        EXPECT_EQ(std::string(c.firstLine), race_FinishMessageLine(0));
        EXPECT_EQ(0, racers[5].nFlags & RACE_RACER_FINISHED) << "the computer truck still racing";
        // The others crossing later change nothing.
        race_CheckPointHitRacer(&racers[c.finisher ^ 1], 1);
        EXPECT_EQ(c.places[c.finisher ^ 1], racers[c.finisher ^ 1].nPlace);
    }
}

// The player's finish message of a kind at a rank: its lines in a language.
struct RcMessageCase
{
    const char* what;
    int kind;
    int rank;
    unsigned language;
    int gameType;
    int freeRace;
    int drivenBadly; // driving frames counted, every one of them off the road: the rating's floor
    std::vector<std::string> lines;
};

TEST_F(RaceControl, TheFinishMessageTakesItsPhrasesAndPlaceNamesFromThePhraseTable)
{
    const RcMessageCase cases[] = {
        {"a win",
         RACE_FINISH_WIN,
         0,
         0,
         RACE_GAME_RACE,
         0,
         0,
         {"WINNER!", "Race time: 01:02:03", "YOUR PERFORMANCE RATING: 100.0"}},
        {"a win with a free race",
         RACE_FINISH_WIN,
         0,
         0,
         RACE_GAME_RACE,
         1,
         0,
         {"WINNER!", "YOU WON A FREE RACE!!", "Race time: 01:02:03", "YOUR PERFORMANCE RATING: 100.0"}},
        // 0.35 + 0.65 * 0.98^3
        {"third",
         RACE_FINISH_LOSS,
         2,
         0,
         RACE_GAME_RACE,
         0,
         0,
         {"YOU PLACED", "3^SRD^S", "Race time: 01:02:03", "YOUR PERFORMANCE RATING: 96.2"}},
        {"second in German",
         RACE_FINISH_LOSS,
         1,
         1,
         RACE_GAME_RACE,
         0,
         0,
         {"DEIN PLATZ", "2.", "Race time: 01:02:03", "DEINE LEISTUNGSBEWERTUNG: 98.1"}},
        {"driven off the road: the floor and a suggestion",
         RACE_FINISH_LOSS,
         4,
         0,
         RACE_GAME_RACE,
         0,
         1,
         {"YOU PLACED", "5^STH^S", "Race time: 01:02:03", "YOUR PERFORMANCE RATING: 35.0",
          "SUGGESTIONS: DONT OVERSTEER"}},
        {"twelfth is the last place with a phrase",
         RACE_FINISH_TIME_UP,
         11,
         0,
         RACE_GAME_RACE,
         0,
         0,
         {"RACE AGAIN!", "YOU WERE IN 12^STH^S PLACE"}},
        {"fourteenth takes the built-in name",
         RACE_FINISH_PLACE,
         13,
         0,
         RACE_GAME_RACE,
         0,
         0,
         {"YOU WERE IN 14th PLACE"}},
        {"a place in French", RACE_FINISH_PLACE, 0, 2, RACE_GAME_RACE, 0, 0, {"TU ^ETAIS EN 1^SER^S PLACE"}},
        {"a derby shows no time and no rating",
         RACE_FINISH_LOSS,
         1,
         0,
         RACE_GAME_DERBY,
         0,
         0,
         {"YOU PLACED", "2^SND^S"}},
    };
    for (const RcMessageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(16, std::vector<uint32_t>(16, 0), 3);
        desc.nGameType = (uint8_t)c.gameType;
        Racer_pPlayer = &racers[c.rank];
        racers[c.rank].nFlags = kPlayer;
        racers[c.rank].nPlace = (uint8_t)c.rank;
        if (c.drivenBadly)
        {
            racers[c.rank].nStatFrames = 600;
            racers[c.rank].fStatPhysics = 600.0f;
        }
        Race_nPlayerRank = c.rank;
        Race_Time = ClockTime_t{1, 2, 3};
        race_ClearFreeRaceMarker();
        if (c.freeRace)
            race_AwardFreeRace();
        stringtab_SetLanguage(c.language);
        race_FinishMessage(c.kind);
        stringtab_SetLanguage(0);
        std::vector<std::string> lines;
        for (int i = 0; i < 8 && race_FinishMessageLine(i)[0]; i++)
            lines.push_back(race_FinishMessageLine(i));
        EXPECT_EQ(c.lines, lines);
        race_ClearFreeRaceMarker();
        Race_PlayerInfo.nFlags = 0;
    }
}

// A truck for the effects budget: where it stands before a camera at the origin looking along +z, whether
// it was drawn this frame, its lap distance, and the level it should get.
struct RcFxTruck
{
    float x, z;
    int drawn;
    float lap;
    int level;
};

struct RcFxCase
{
    const char* what;
    int demo;
    std::vector<RcFxTruck> trucks; // the first is this cabinet's player
};

int RcDemoOn(void)
{
    return 1;
}

TEST_F(RaceControl, EffectsGoToThePlayerThenTheNearestTrucksInViewThenTheNextAheadOnTheTrack)
{
    const RcFxCase cases[] = {
        {"the player and six trucks in view: the three nearest in view get full effects",
         0,
         {{0, 8, 1, 0, 3},
          {0, 70, 1, 10, 0},
          {0, 20, 1, 900, 3},
          {5, 60, 1, 20, 0},
          {0, 40, 1, 30, 3},
          {-5, 50, 1, 40, 0},
          {3, 30, 1, 50, 3}}},
        {"behind the camera, outside the view or not drawn: no full effects; the free slots go to the next "
         "ahead",
         0,
         {{0, 8, 1, 100, 3},
          {0, -60, 1, 150, 2},   // behind the eye by more than its radius
          {1000, 30, 1, 900, 2}, // beside the view
          {0, 15, 0, 50, 0},     // not drawn, and just behind the player on the track: all but a lap ahead
          {0, 300, 1, 120, 3}}}, // far, but in view
        {"a sphere reaching back past the eye still counts",
         0,
         {{0, 8, 1, 0, 3}, {0, -3, 1, 10, 3}, {0, 600, 0, 20, 2}, {0, 700, 0, 30, 2}, {0, 800, 0, 40, 0}}},
        {"a demo race: no player truck has effects, the four nearest in view have",
         1,
         {{0, 8, 1, 0, 0},
          {0, 10, 1, 0, 3},
          {0, 20, 1, 0, 3},
          {0, 30, 1, 0, 3},
          {0, 40, 1, 0, 3},
          {0, 50, 1, 0, 0}}},
        {"fewer trucks than the budget: each one",
         0,
         {{0, 8, 1, 500, 3}, {0, -50, 0, 10, 2}, {900, 0, 1, 20, 2}}},
    };
    static WorldOb_t obs[8];
    static XfmCamera_t cam;
    viewport_InitToFullScreen(4000.0f, 0x3000);
    xfm_InitCameraLook(&cam, 0, 0, 0, 0, 0, 100);
    xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
    xfm_InitStack(&cam);
    for (const RcFxCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int n = (int)c.trucks.size();
        std::vector<uint32_t> flags(n, 0);
        flags[0] = kPlayer;
        memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank); // no racer of the case before
        Start(n, flags, 3);
        Race_fTrackLength = 1000.0f;
        Race_Hooks.pfnDemoMode = c.demo ? RcDemoOn : nullptr;
        for (int i = 0; i < n; i++)
        {
            const RcFxTruck& t = c.trucks[i];
            memset(&obs[i], 0, sizeof obs[i]);
            orient_ZeroRotAndPos(&obs[i].Orient);
            obs[i].Orient.Pos = {{t.x, 0.0f, t.z}};
            obs[i].fScale = 2.0f;
            obs[i].fModelBoundRadius = 2.5f; // 5 ft about the truck's centre
            obs[i].nGameFrameDrawn = t.drawn ? Gameloop_nFrameCounter : Gameloop_nFrameCounter - 1;
            racers[i].pWorldOb = &obs[i];
            racers[i].fLapDistance = t.lap;
        }
        race_FxResourceAllocation();
        for (int i = 0; i < n; i++)
            EXPECT_EQ(c.trucks[i].level, race_FxLevel(&racers[i])) << "truck " << i;
    }
    Race_Hooks.pfnDemoMode = nullptr;
    Xfm_pStackCam = nullptr;
}

// What the game master handed over to.
std::vector<std::string> RcHandOvers;
void _RcMasterAttract(int screen, int arg)
{
    RcHandOvers.push_back("attract_Launch(" + std::to_string(screen) + "," + std::to_string(arg) + ")");
}
void _RcMasterWrapper(int mode)
{
    RcHandOvers.push_back("wrapper_Launch(" + std::to_string(mode) + ")");
}

// Runs the race master's processes from the green on, two ticks a frame, for a race of a human (racer 0)
// and the player (racer 1) with a computer truck, a lap before the end: the player crosses the finish at
// finishAt (never when negative), the other human's truck keeps otherSpeed. Stops when the race is over, or
// with handOver once the game master handed over. The frame each state bit arrived at, -1 when it did not.
static std::vector<int> _RcRunMaster(RaceDescription_t* d, Racer_t* racers, PhysicsCar_t* cars, int finishAt,
                                     float otherSpeed, bool handOver)
{
    std::vector<int> arrived(16, -1);
    RcHandOvers.clear();
    Race_Hooks.pfnAttractLaunch = _RcMasterAttract;
    Race_Hooks.pfnWrapperLaunch = _RcMasterWrapper;
    EXPECT_TRUE(race_CreateMaster());
    mproc_Dispatch(&Mproc_pSystemList); // the master makes the race's processes and sleeps into the monitor
    mproc_KillAll(MPROC_CLASS_PRERACE, MPROC_CLASS_PRERACE); // no countdown: straight to the green
    race_SetState(RACE_STATE_GREEN);
    clock_StartAll();
    for (int frame = 0; frame < 600; frame++)
    {
        cars[0].fSpeed = otherSpeed;
        if (frame == finishAt)
        {
            racers[1].fRaceDistance = 5000.0f;
            race_CheckPointHitRacer(&racers[1], 1);
        }
        clock_UpdateAll(2);
        mproc_Dispatch(&Mproc_pSystemList); // the monitor, then the game master
        race_SetState(d->nRequestedState);  // the lockstep's single-cabinet path
        for (int b = 0; b < 16; b++)
            if (arrived[b] < 0 && race_TestState(1u << b))
                arrived[b] = frame;
        if (handOver ? !RcHandOvers.empty() : arrived[3] >= 0)
            break;
    }
    mproc_KillAll(0, 0);
    return arrived;
}

static int _RcBit(uint32_t bit)
{
    int b = 0;
    while (!(bit & 1u << b))
        b++;
    return b;
}

// The monitor's end of a race: the player's finish, or the time running out.
struct RcEndCase
{
    const char* what;
    int linked;       // other cabinets
    int timer;        // seconds on the timer at the green
    int finishAt;     // the frame the player crosses the finish, or -1
    float otherSpeed; // the other human's truck, ft/s
    uint32_t fromBit; // frames from this state bit's arrival
    int frames;       // to the race being over
};

TEST_F(RaceControl, TheMonitorEndsTheRaceAfterTheFinishOrWhenTheTimeIsUp)
{
    const RcEndCase cases[] = {
        {"the player finished, unlinked: 2 s", 0, 60, 10, 0.0f, RACE_STATE_HUMAN_FINISHED, 60},
        {"the player finished, linked: 5 s", 1, 60, 10, 0.0f, RACE_STATE_HUMAN_FINISHED, 150},
        {"the player finished with 1 s left: the time's end", 0, 1, 10, 0.0f, RACE_STATE_HUMAN_FINISHED, 20},
        {"out of time, both humans below 5 mph: over at once", 0, 1, -1, 7.0f, RACE_STATE_TIME_EXPIRED, 1},
        {"out of time, one at 10 mph: after the exit delay", 0, 1, -1, 14.6666667f, RACE_STATE_TIME_EXPIRED,
         60},
    };
    for (const RcEndCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        mproc_ModuleInit();
        Start(3, {kHuman, kPlayer, 0}, 2);
        desc.nNumLinkedUnits = (uint8_t)c.linked;
        for (int i = 0; i < 3; i++)
            racers[i].nLap = 1; // the next crossing is the last
        Clock_bTimedGame = 1;
        clock_SetTimer(c.timer);
        const std::vector<int> at = _RcRunMaster(&desc, racers, cars, c.finishAt, c.otherSpeed, false);
        Clock_bTimedGame = 0;
        const int from = at[_RcBit(c.fromBit)], over = at[_RcBit(RACE_STATE_OVER)];
        ASSERT_GE(from, 0);
        ASSERT_GE(over, 0) << "the race never ended";
        EXPECT_GE(over - from, c.frames - 1);
        EXPECT_LE(over - from, c.frames + 2);
        EXPECT_TRUE(RcHandOvers.empty()) << "over, not yet handed over";
    }
}

TEST_F(RaceControl, AWonFreeRaceIsMarkedForTheNextLaunchAndTheGameMasterStartsTheSelection)
{
    // A linked race with the free race for a linked win, the player first over the line; no high-score table
    // applies (fewer contestants than the table asks for, two humans for the best lap).
    struct
    {
        const char* what;
        int finishAt;
        std::string handOver;
        int free;
    } const cases[] = {
        {"the player won: a free race", 10, "wrapper_Launch(" + std::to_string(WRAPPER_STATE_GAME) + ")", 1},
        {"the time ran out: the continue screen", -1,
         "attract_Launch(" + std::to_string(ATTRACT_MODE_CONTINUE) + ",0)", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mproc_ModuleInit();
        Start(3, {kHuman, kPlayer, 0}, 2);
        OperatorSettings.nLinkFreeRaceForFirstPlace = 1;
        desc.nNumLinkedUnits = 1;
        race_ClearFreeRaceMarker();
        Race_PlayerInfo.nFlags = 0;
        for (int i = 0; i < 3; i++)
            racers[i].nLap = 1;
        Clock_bTimedGame = 1;
        clock_SetTimer(1);
        // The player drives in the chopper view: finished or out of time, a continue starts in it again.
        const unsigned short view = Racer_nCurrentCamera;
        Racer_nCurrentCamera = 2;
        Race_nKeptView = 1;
        _RcRunMaster(&desc, racers, cars, c.finishAt, 0.0f, true);
        Racer_nCurrentCamera = view;
        Clock_bTimedGame = 0;
        EXPECT_EQ(2, Race_nKeptView) << "the view kept for a continue";
        EXPECT_EQ(std::vector<std::string>{c.handOver}, RcHandOvers);
        EXPECT_EQ(-1, Race_nRaceSlot);
        EXPECT_EQ(-1, Race_nLapSlot);
        EXPECT_EQ(c.free ? RACE_PLAYER_FREE_RACE : 0, Race_PlayerInfo.nFlags & RACE_PLAYER_FREE_RACE)
            << "the next launch is a free race";
        EXPECT_EQ(c.free ? 0 : RACE_PLAYER_TIME_EXPIRED, Race_PlayerInfo.nFlags & RACE_PLAYER_TIME_EXPIRED);
        EXPECT_EQ(nullptr, Race_pCurrentRace) << "the race was released";
        race_ClearFreeRaceMarker();
        Race_PlayerInfo.nFlags = 0;
    }
}

TEST(RaceControlExit, AFinishedHumanEndsTheRaceAfterTwoSecondsUnlinkedAndFiveLinked)
{
    struct Case
    {
        const char* what;
        int playerFinished, linkedUnits, seconds;
    } cases[] = {
        {"the player finished, unlinked", 1, 0, 2},
        {"the player finished, linked to one cabinet", 1, 1, 5},
        {"the player finished, linked to three", 1, 3, 5},
        {"another human finished first, unlinked", 0, 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.seconds, race_ExitDelaySeconds(c.playerFinished, c.linkedUnits)) << c.what;
}

struct RcCatchupCase
{
    float gap; // the human's distance behind the leading human
    float f;
};

TEST_F(RaceControl, CatchUpFollowsTheGapToTheLeadingHuman)
{
    const RcCatchupCase cases[] = {
        {0.0f, 0.0f}, {1000.0f, 0.9375f}, {2000.0f, 1.0f}, {3000.0f, 1.0f}, {-100.0f, 0.0f},
    };
    static PhysicsCar_t cars[3];
    for (const RcCatchupCase& c : cases)
    {
        SCOPED_TRACE(c.gap);
        Start(3, {kPlayer, RACE_RACER_RANKED, kHuman}, 3);
        Race_bCatchupEnabled = 1;
        for (int i = 0; i < 3; i++)
        {
            memset(&cars[i], 0, sizeof cars[i]);
            cars[i].fSlideToLane = 0.5f;
            cars[i].fOverPerformance = i == 1 ? 0.0f : 9.0f;
            racers[i].pCar = &cars[i];
        }
        racers[0].fRaceDistance = 5000.0f;
        racers[1].fRaceDistance = 4000.0f;
        racers[2].fRaceDistance = 5000.0f - c.gap;
        if (c.gap >= 0.0f)
            race_SortContestants(3); // else the rank list lags behind the progress, as one pass a frame may
        race_CalcCatchupSettings();
        Racer_t* leader = Race_pRacerByRank[Race_nFirstHumanRank];
        EXPECT_EQ(0.0f, leader->pCar->fOverPerformance) << "the leader gets none";
        EXPECT_EQ(0.0f, cars[1].fOverPerformance) << "a 0x80 racer gets none";
        if (c.gap >= 0.0f)
        {
            EXPECT_NEAR(c.f * 0.45f, cars[2].fOverPerformance, 1e-6);
            float slip = 0.5f * c.f * 0.4f;
            EXPECT_NEAR(slip * slip, cars[2].fSlipReduction, 1e-6);
            EXPECT_NEAR(c.f, Race_fUnitWorstCatchup, 1e-6);
        }
        else
        {
            EXPECT_EQ(0.0f, cars[2].fOverPerformance);
            EXPECT_EQ(0.0f, cars[0].fOverPerformance) << "the human ahead leads";
        }
        if (Race_fUnitWorstOverPerformance == 0.0f)
            EXPECT_EQ(1e20f, Race_fOOUnitWorstOverPerformance) << "guarded reciprocal";
        else
            EXPECT_NEAR(1.0f / Race_fUnitWorstOverPerformance, Race_fOOUnitWorstOverPerformance, 1e-3);
    }
    Start(2, {kPlayer, kHuman}, 3);
    static PhysicsCar_t car;
    memset(&car, 0, sizeof car);
    car.fOverPerformance = 0.25f;
    racers[1].pCar = &car;
    racers[0].fRaceDistance = 3000.0f;
    Race_bCatchupEnabled = 0; // flag 0x0002, or a demo race
    race_CalcCatchupSettings();
    EXPECT_EQ(0.25f, car.fOverPerformance) << "no help given";
}

TEST_F(RaceControl, CheckpointDefaultsAndAMissingObject)
{
    Race_aCheckPoint[1].nTime = 99;
    race_LoadTrackCheckPoints('Z'); // no archive open: the defaults
    EXPECT_EQ(3, Race_nCheckPoints);
    EXPECT_EQ(50, Race_aCheckPoint[0].nTime);
    EXPECT_EQ(25, Race_aCheckPoint[1].nTime);
    EXPECT_EQ(1, Race_aCheckPoint[3].nFlags);
    EXPECT_EQ(127, Race_aCheckPoint[0].nGivenLap);
    EXPECT_EQ(-1, Race_aCheckPoint[2].nGivenLap);
    EXPECT_STREQ("DZTCHECKPT0", Race_szCheckPointFile);
}
} // namespace

namespace
{
std::vector<std::pair<int, int>> RcAttract;
void _RcAttract(int screen, int arg)
{
    RcAttract.push_back({screen, arg});
}
} // namespace

TEST_F(RaceControl, ARaceWithoutThisCabinetsPlayerIsRefusedAndGoesToAttractMode)
{
    obsys_ModuleInit();
    Race_Hooks.pfnAttractLaunch = _RcAttract;
    RcAttract.clear();
    desc.nNumContestants = 2;
    desc.nTrack = 3;
    desc.nLaps = 3;
    desc.aContestants[0].nFlags = RACE_CONTESTANT_HUMAN; // a linked human, not this cabinet's
    desc.aContestants[1].nGridSlot = 1;
    void* system = sysmem_StartFrame();
    unsigned objects = obsys_StartFrame();
    EXPECT_EQ(1, race_Launch(&desc)) << "never 0, which would read as a paid start";
    EXPECT_EQ(nullptr, Race_pCurrentRace);
    EXPECT_EQ(0, race_NumRacers());
    EXPECT_EQ(nullptr, desc.aContestants[0].pRacer);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 0}}), RcAttract);
    EXPECT_EQ(system, sysmem_StartFrame());
    EXPECT_EQ(objects, obsys_StartFrame());
}

// The functions of a process list, in run order.
static std::vector<MprocFunc_t> RcListed(MprocProcess_t* p)
{
    std::vector<MprocFunc_t> v;
    for (; p; p = p->pNext)
        v.push_back(p->pStartFunc);
    return v;
}

TEST_F(RaceControl, TheRaceRunsWeatherFlamesAndParticlesEverywhereAndTheStormOnlyOnItsTracks)
{
    struct
    {
        int track;
        bool storm;
    } const cases[] = {{0, true}, {9, true}, {2, false}, {18, false}, {8, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.track);
        mproc_ModuleInit();
        Start(2, {kPlayer, 0}, 0);
        desc.nTrack = (uint8_t)c.track;
        ASSERT_TRUE(race_CreateMaster());
        mproc_Dispatch(&Mproc_pSystemList); // the master's first frame makes the race's processes
        const std::vector<MprocFunc_t> game = RcListed(Mproc_pGameList), draw = RcListed(Mproc_pDrawList);
        auto count = [](const std::vector<MprocFunc_t>& v, MprocFunc_t f)
        { return std::count(v.begin(), v.end(), f); };
        EXPECT_EQ(c.storm ? 1 : 0, count(game, tvision_Work));
        EXPECT_EQ(1, count(game, weather_Work));
        EXPECT_EQ(1, count(game, flame_Work));
        EXPECT_EQ(1, count(draw, particle_Work));
        EXPECT_EQ(1, count(draw, weather_Draw));
        // Made in the race's order, the effects budget, the particles, the weather's drawing: the list runs
        // its newest first.
        auto at = [&](MprocFunc_t f) { return std::find(draw.begin(), draw.end(), f) - draw.begin(); };
        EXPECT_LT(at(weather_Draw), at(particle_Work));
        EXPECT_LT(at(particle_Work), at(race_FxResourceAllocation));
        mproc_KillAll(0, 0);
    }
}

// Every track races its own laps unless the host settings' development choice sets the laps of every race;
// a track number out of the table still gets a lap.
TEST(RaceLaps, TheDevelopmentChoiceOverridesEachTracksOwnCount)
{
    const int saved = Race_nNumLaps;
    struct
    {
        int devLaps, track, expected;
    } cases[] = {
        {0, 0, Tracks_aInfo[0].nLapCount},
        {0, RACE_NUM_TRACKS - 1, Tracks_aInfo[RACE_NUM_TRACKS - 1].nLapCount},
        {1, 0, 1},
        {2, 4, 2},
        {0, RACE_NUM_TRACKS, 1},
        {0, -1, 1},
    };
    for (const auto& c : cases)
    {
        Race_nNumLaps = c.devLaps;
        EXPECT_EQ(c.expected, race_LapsOn(c.track)) << c.devLaps << " " << c.track;
    }
    Race_nNumLaps = saved;
}
