// Tests of the linked race set-up.
//
// Linked race set-up: choices and their conflicts, the agreement, the launch and its repeat, hints and the
// linked game types' race fields.
#include "gamecore/frontend/wrapper.h"
#include "gamecore/framework/racer.h"
#include "gamecore/tests/gamenet_fixture.h"
#include "testsupport/calltrace.h"
#include "testsupport/call_order.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
int _Count(const std::string& call)
{
    int n = 0;
    for (const std::string& c : RecordedCalls)
        n += c == call;
    return n;
}
} // namespace

class GamenetSetup : public Gamenet
{
  protected:
    void SetUp() override
    {
        Gamenet::SetUp();
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
    }
    void TearDown() override
    {
        Calltrace_pHook = nullptr;
    }

    // This unit in the join state with every choice made: truck 0, track 3, automatic, a race.
    void JoinWithChoices()
    {
        gamenet_SetState(GAMENET_JOIN);
        gamenet_AssertTruckSelection(0);
        gamenet_AssertTrackSelection(3);
        gamenet_AssertTrannySelection(1);
        gamenet_AssertGameSelection(2);
        rig.TakeSent();
        RecordedCalls.clear();
    }
};

TEST_F(GamenetSetup, AChoiceThisUnitLacksIsTakenAndOfTwoTheLowerUnitsWins)
{
    gamenet_SetState(GAMENET_JOIN);
    // None chosen here: the first choice heard is taken, whoever sends it.
    Send(3, wire_StartData(3, GAMENET_JOIN, 0x8, 0, 3, 9, -1, 1));
    EXPECT_EQ(9, Info(0).StartData.nTrack);
    EXPECT_EQ(1, Info(0).StartData.nGame);
    EXPECT_EQ(1, _Count("wrapper_AssertTrackSelection(9)"));
    EXPECT_EQ(1, _Count("wrapper_AssertGameSelection(1)"));
    // A higher unit's other choice does not win over this unit's.
    Send(2, wire_StartData(2, GAMENET_JOIN, 0x4, 0, 2, 7, -1, 3));
    EXPECT_EQ(9, Info(0).StartData.nTrack);
    EXPECT_EQ(1, Info(0).StartData.nGame);
    EXPECT_EQ(2u, RecordedCalls.size());
    EXPECT_EQ(7, Info(2).StartData.nTrack);
}

// Two cabinets in one process: the higher unit takes the lower unit's track and its screen is told.
TEST(GamenetSetupPair, DifferentTracksEndOnTheLowerUnitsTrack)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 2);
    for (int u = 0; u < 2; u++)
    {
        ASSERT_EQ(1, rig.StartUnit(u, u));
        ASSERT_EQ(1, gamenet_ModuleInit());
        HookLinkToModulesAbove();
    }
    auto run = [&](int passes)
    {
        for (int i = 0; i < passes; i++)
            for (int u = 0; u < 2; u++)
            {
                rig.Use(u);
                rig.Advance(0.005);
                gamenet_Work();
            }
    };
    run(10); // each unit hears the other's HereIAm
    std::vector<std::string> calls[2];
    static std::vector<std::string>* s_pCalls;
    Calltrace_pHook = [](const char* call)
    {
        s_pCalls->push_back(call);
        return 1;
    };
    for (int u : {1, 0})
    {
        rig.Use(u);
        s_pCalls = &calls[u];
        gamenet_SetState(GAMENET_JOIN);
        gamenet_AssertTrackSelection(u == 0 ? 4 : 12);
    }
    for (int i = 0; i < 10; i++)
        for (int u = 0; u < 2; u++)
        {
            rig.Use(u);
            s_pCalls = &calls[u];
            rig.Advance(0.01);
            gamenet_Work();
        }
    Calltrace_pHook = nullptr;
    for (int u = 0; u < 2; u++)
    {
        rig.Use(u);
        EXPECT_EQ(4, Gamenet_aGatheredNetunitInfo[u].StartData.nTrack) << u;
    }
    EXPECT_TRUE(calls[0].empty());
    EXPECT_EQ(std::vector<std::string>{"wrapper_AssertTrackSelection(4)"}, calls[1]);
}

TEST_F(GamenetSetup, NoUnitIsReadyWhileAMemberLacksATransmission)
{
    JoinWithChoices();
    Send(1, wire_StartData(1, GAMENET_JOIN, 0x3, 0, 1, 3, -1, 2));
    Work();
    EXPECT_EQ(0x3u, Info(0).StartData.nJoinList);
    EXPECT_EQ(0x0u, Info(0).StartData.nReadyList);
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers);
    // Unit 1 chooses and is ready: this unit is ready too, and launches once unit 1 reports the same list.
    Send(1, wire_StartData(1, GAMENET_JOIN, 0x3, 0x2, 1, 3, 0, 2));
    EXPECT_EQ(0x3u, Info(0).StartData.nReadyList);
    EXPECT_EQ(0, _Count("wrapper_NetLaunch"));
    Send(1, wire_StartData(1, GAMENET_JOIN, 0x3, 0x3, 1, 3, 0, 2));
    EXPECT_EQ(1, _Count("wrapper_NetLaunch"));
    EXPECT_EQ((uint32_t)GAMENET_SYNCH, Gamenet_nState);
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers);
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayersAtRaceLaunch);
    EXPECT_EQ(0x2u, network_GetUnitFilter());
}

// A unit that did not hear the launcher's last ready list before it launched still launches the same race:
// from the start data the launcher goes on sending, and from its race-launched signal.
TEST_F(GamenetSetup, AUnitStillJoiningFollowsALaunchThatIncludesIt)
{
    const struct
    {
        const char* name;
        Datagram launch;
    } cases[] = {
        {"repeated start data", wire_StartData(1, GAMENET_SYNCH, 0x3, 0x3, 1, 3, 0, 2, 0, 1)},
        {"race launched", wire_Signal(1, 0xF, GAMENET_SYNCH, GAMENET_SIG_RACE_LAUNCHED, 1, 3, 0x3)},
    };
    for (const auto& c : cases)
    {
        gamenet_ClearRace();
        JoinWithChoices();
        Send(1, wire_StartData(1, GAMENET_JOIN, 0x3, 0x2, 1, 3, 0, 2));
        ASSERT_EQ(0x3u, Info(0).StartData.nReadyList) << c.name;
        // Unit 1 has launched and is seen racing: without following, this unit would agree with itself
        // alone.
        Send(1, wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
        Send(1, c.launch);
        EXPECT_EQ(1, _Count("wrapper_NetLaunch")) << c.name;
        EXPECT_EQ(0x2u, Gamenet_nOtherPlayersAtRaceLaunch) << c.name;
        EXPECT_EQ(0x3u, Info(0).StartData.nJoinList) << c.name;
    }
}

TEST_F(GamenetSetup, ALaunchedUnitRepeatsItsStartDataUntilTheOthersAreSeenLaunched)
{
    JoinWithChoices();
    Send(2, wire_StartData(2, GAMENET_JOIN, 0x5, 0x5, 2, 3, 1, 2));
    ASSERT_EQ(1, _Count("wrapper_NetLaunch"));
    rig.TakeSent();
    for (int i = 0; i < 5; i++)
        Work(0.01);
    std::vector<Datagram> repeats = Of(rig.TakeSent(), rig, 2, GAMENET_MSG_STARTDATA);
    ASSERT_EQ(5u, repeats.size());
    EXPECT_EQ((uint32_t)GAMENET_SYNCH, wire_U8(repeats[0], 13));
    EXPECT_EQ(0x5u, wire_U32(repeats[0], 16));
    EXPECT_EQ(0x5u, wire_U32(repeats[0], 20));
    // Unit 2 shows it launched (a message from the synch state): the repeats stop.
    Send(2, wire_Signal(2, 0xF, GAMENET_SYNCH, GAMENET_SIG_STATE, 1, GAMENET_SYNCH));
    rig.TakeSent();
    for (int i = 0; i < 5; i++)
        Work(0.01);
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 2, GAMENET_MSG_STARTDATA).empty());
}

TEST_F(GamenetSetup, RepeatsStopAfterTenSecondsWhenNobodyLaunches)
{
    JoinWithChoices();
    Send(2, wire_StartData(2, GAMENET_JOIN, 0x5, 0x5, 2, 3, 1, 2));
    ASSERT_EQ(1, _Count("wrapper_NetLaunch"));
    Work(9.9);
    rig.TakeSent();
    Work(0.02);
    EXPECT_EQ(1u, Of(rig.TakeSent(), rig, 2, GAMENET_MSG_STARTDATA).size());
    Work(0.2);
    Work(0.02);
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 2, GAMENET_MSG_STARTDATA).empty());
}

// Start data with a field out of range is not taken at all: no choice is copied or imposed, nothing is
// answered.
TEST_F(GamenetSetup, MalformedStartDataChangesNothing)
{
    gamenet_SetState(GAMENET_JOIN);
    rig.TakeSent();
    auto withAI = [](float f)
    {
        Datagram d = wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 1, 2);
        memcpy(&d[36], &f, sizeof f);
        wire_Seal(d);
        return d;
    };
    Datagram shortOne = wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 1, 2);
    shortOne.resize(48);
    wire_Seal(shortOne);
    const Datagram cases[] = {
        wire_StartData(1, GAMENET_JOIN, 0x12, 0, 1, 5, 1, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0x20, 1, 5, 1, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 1, 2, 8),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, 16, 5, 1, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, -2, 5, 1, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 19, 1, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 2, 2),
        wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 1, 5),
        withAI(NAN),
        withAI(INFINITY),
        shortOne,
    };
    for (const Datagram& d : cases)
    {
        Send(1, d);
        EXPECT_EQ(-1, Info(1).StartData.nTrack);
        EXPECT_EQ(0u, Info(1).StartData.nJoinList);
        EXPECT_EQ(-1, Info(0).StartData.nTrack);
        EXPECT_EQ(0x1u, Info(0).StartData.nJoinList);
        EXPECT_TRUE(RecordedCalls.empty());
        for (const Datagram& s : Of(rig.TakeSent(), rig, 1))
            EXPECT_EQ((uint32_t)GAMENET_MSG_STARTDATA, wire_U8(s, 12)); // only the periodic start data
    }
    // The same datagram, sound, is taken.
    Send(1, wire_StartData(1, GAMENET_JOIN, 0x2, 0, 1, 5, 1, 2));
    EXPECT_EQ(5, Info(0).StartData.nTrack);
}

TEST_F(GamenetSetup, HintsAndTheirMajority)
{
    EXPECT_EQ(1, gamenet_Hint(1));
    EXPECT_EQ(0x2u, Info(0).StartData.nHintBits);
    EXPECT_EQ(0, gamenet_Hint(6));
    EXPECT_EQ(0, gamenet_Hint(-1));
    EXPECT_EQ(0x2u, Info(0).StartData.nHintBits);
    EXPECT_EQ(1, gamenet_Hint(0));
    EXPECT_EQ(1, gamenet_Hint(2));
    EXPECT_EQ(1, gamenet_Hint(3));
    EXPECT_EQ(0x6u, Info(0).StartData.nHintBits);
    Gamenet_nOtherPlayers = 0x6;
    Info(1).StartData.nHintBits = 0x2;
    Info(2).StartData.nHintBits = 0x3;
    EXPECT_EQ(1, gamenet_StartdataFlagMajority(2));
    Info(1).StartData.nHintBits = 0x0; // not a member: unit 1
    Gamenet_nOtherPlayers = 0x4;
    EXPECT_EQ(1, gamenet_StartdataFlagMajority(2));
    EXPECT_EQ(0, gamenet_StartdataFlagMajority(4));
    Info(2).StartData.nHintBits = 0x4;
    EXPECT_EQ(0, gamenet_StartdataFlagMajority(2));
}

TEST_F(GamenetSetup, ContestantsAndRacerSlotsAreRangeChecked)
{
    Racer_t* slot = nullptr;
    EXPECT_EQ(-1, gamenet_SetContestantNumber(4, 0));
    EXPECT_EQ(-1, gamenet_SetContestantNumber(1, 16));
    EXPECT_EQ(-1, gamenet_SetContestantNumber(1, -1));
    EXPECT_EQ(0, gamenet_SetContestantNumber(1, 15));
    EXPECT_EQ(1u, gamenet_ContestantToUnit(15));
    EXPECT_EQ(-1, gamenet_SetPPRacer(-1, &slot));
    EXPECT_EQ(-2, gamenet_SetPPRacer(1, nullptr));
    EXPECT_EQ(0, gamenet_SetPPRacer(1, &slot));
    EXPECT_EQ(-1, gamenet_GetUnitVehicle(4));
    EXPECT_EQ(-1, gamenet_GetUnitTranny(-1));
}

TEST_F(GamenetSetup, LinkedGameTypesFillTheRaceDescription)
{
    const struct
    {
        int game;
        uint32_t others; // this unit is 0
        uint16_t flags;
        uint8_t count, drones, ranked;
        int holder; // unit whose racer holds the flag or the bomb, -1 none
        uint32_t aRacerFlags[4];
    } cases[] = {
        {RACE_GAME_BOMBS_AWAY, 0x2, 0x100, 4, 2, 4, 0, {RACER_FLAG_BOMB_HOLDER, 0, 0, RACER_FLAG_TEAM}},
        {RACE_GAME_SNAG_THE_FLAG, 0x6, 0x100, 4, 1, 4, 0, {RACER_FLAG_FLAG_HOLDER, 0, 0, RACER_FLAG_TEAM}},
        {RACE_GAME_DERBY, 0x0, 0x100, 9, 3, 4, -1, {0, 0, 0, RACER_FLAG_TEAM}},
        {RACE_GAME_RACE, 0xE, 0x000, 9, 0, 0, -1, {0, 0, 0, RACER_FLAG_TEAM}},
        {RACE_GAME_TEAM, 0xE, 0x100, 4, 0, 0, -1, {0, RACER_FLAG_TEAM, RACER_FLAG_TEAM, 0}},
        {RACE_GAME_TEAM, 0x6, 0x000, 9, 0, 0, -1, {0, 0, 0, RACER_FLAG_TEAM}},
    };
    for (const auto& c : cases)
    {
        Racer_t racers[4] = {};
        racers[3].nFlags = RACER_FLAG_TEAM; // only the team game, as the third member, clears it
        RaceDescription_t race{};
        race.nFlags = 0x100;
        race.nGameType = (int8_t)c.game;
        race.nNumContestants = 9;
        for (int u = 0; u < 4; u++)
        {
            race.aContestants[u].pRacer = &racers[u];
            gamenet_SetPPRacer(u, &race.aContestants[u].pRacer);
        }
        Gamenet_nOtherPlayers = c.others;
        gamenet_FillInAlternateGameInfo(&race);
        std::string name = "game " + std::to_string(c.game) + " others " + std::to_string(c.others);
        EXPECT_EQ(c.flags, race.nFlags) << name;
        EXPECT_EQ(c.count, race.nNumContestants) << name;
        EXPECT_EQ(c.drones, race.nNumAddedDrones) << name;
        EXPECT_EQ(c.ranked, race.nNumRanked) << name;
        Racer_t* holder = c.holder < 0 ? nullptr : &racers[c.holder];
        EXPECT_EQ(holder, c.game == RACE_GAME_SNAG_THE_FLAG ? race.pFlagHolder : race.pBombHolder) << name;
        for (int u = 0; u < 4; u++)
            EXPECT_EQ(c.aRacerFlags[u], racers[u].nFlags) << name << " racer " << u;
        if (c.game == RACE_GAME_TEAM && c.flags)
        {
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(&racers[i + 1], race.apTeamRacers[i]) << name;
        }
    }
}
