// The game link: state recording, signals, the work pass's announcements, mode queries, drops and clearing.
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_local.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"
#include "gamecore/tests/gamenet_fixture.h"

#include <gtest/gtest.h>

// A rank is the number of lower bits set in the mask. 0xB has bits 0, 1 and 3, so bit 3 has rank
// 2, and gamenet_NthBitSet goes the other way, from rank 2 to bit 3. Ranks count from 0, and a bit
// or rank the mask lacks gives -1.
TEST(GamenetBits, RanksAndPositions)
{
    EXPECT_EQ(2, gamenet_WhichBitSet(0xB, 0x8));
    EXPECT_EQ(0, gamenet_WhichBitSet(0xB, 0x1));
    // The second argument may hold several bits. Of 0x6 only bit 1 is also in 0xB, and its rank
    // there is 1.
    EXPECT_EQ(1, gamenet_WhichBitSet(0xB, 0x6));
    EXPECT_EQ(-1, gamenet_WhichBitSet(0xB, 0x4));
    EXPECT_EQ(-1, gamenet_WhichBitSet(0, 0));
    EXPECT_EQ(3, gamenet_NthBitSet(0xB, 2));
    EXPECT_EQ(-1, gamenet_NthBitSet(0xB, 3));
    EXPECT_EQ(0, gamenet_NthBitSet(0xB, 0));
    EXPECT_EQ(31, gamenet_NthBitSet(0x80000000u, 0));
    EXPECT_EQ(-1, gamenet_NthBitSet(0xFFFFFFFFu, 32));
    EXPECT_EQ(-1, gamenet_NthBitSet(0xFFFFFFFFu, -1));
    // 0xFF is the answer for a contestant number outside 0 to 15, so callers must check for it
    // before using the result as a unit index.
    EXPECT_EQ(0xFFu, gamenet_ContestantToUnit(-1));
    EXPECT_EQ(0xFFu, gamenet_ContestantToUnit(16));
}

TEST(GamenetBits, DemoCameraPlacesNeighboursSideBySide)
{
    LinkRig rig({network_ContextRegions}, 1);
    rig.Use(0);
    const struct
    {
        uint32_t mask;
        float aOffset[4];
    } cases[] = {
        {0xF, {-1.5f, -0.5f, 0.5f, 1.5f}}, {0x3, {-0.5f, 0.5f, 0.0f, 0.0f}}, {0xB, {-0.5f, 0.5f, 0.0f, 0.0f}},
        {0xE, {0.0f, -1.0f, 0.0f, 1.0f}},  {0x0, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
        for (int u = 0; u < 4; u++)
        {
            network_SetUnitNum(u);
            EXPECT_FLOAT_EQ(c.aOffset[u], gamenet_CalcDemocamXOffsetScaler(c.mask))
                << c.mask << " unit " << u;
        }
}

TEST_F(Gamenet, RecordsEachSendersStateButNotTheBarrier)
{
    Send(1, wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_STATE, 1, GAMENET_JOIN, 0, 0, 3));
    // Unit 0, still in attract, and unit 1, now in join, give 0x3. A second argument of -1 matches
    // whatever the sub-state; another value must equal the one the sender reported, here 3.
    EXPECT_EQ(0x3u, gamenet_WhoIsInMode(GAMENET_ATTRACT | GAMENET_JOIN, -1));
    EXPECT_EQ(0x2u, gamenet_WhoIsInMode(GAMENET_JOIN, 3));
    EXPECT_EQ(0x0u, gamenet_WhoIsInMode(GAMENET_JOIN, 4));
    Send(1, wire_Signal(1, 0xF, GAMENET_SYNCH, GAMENET_SIG_STATE, 1, GAMENET_SYNCH, 0, 0, 7));
    // The synch message from unit 1 left its record as it was: still join with sub-state 3, not
    // synch with 7.
    EXPECT_EQ(0x2u, gamenet_WhoIsInMode(GAMENET_JOIN, 3));
    EXPECT_EQ(0x0u, gamenet_WhoIsInMode(GAMENET_SYNCH, -1));
    EXPECT_EQ(1, gamenet_LowestUnitInMode(GAMENET_JOIN));
    EXPECT_EQ(0, gamenet_LowestUnitInMode(-1));
    EXPECT_EQ(-1, gamenet_LowestUnitInMode(GAMENET_RACE));
    // Every kind carries the sender's state, whatever the state's handler does with the kind.
    Send(2, wire_Game(2, 0xF, GAMENET_MSG_CONTROLS, GAMENET_RACE, 0, 68));
    Send(3, wire_Game(3, 0xF, GAMENET_MSG_ATTRACT, GAMENET_INITIALS, 0, 40));
    EXPECT_EQ(0xCu, gamenet_WhoIsInMode(GAMENET_RACE | GAMENET_INITIALS, -1));
}

// Each case has a length that does not fit its kind, or an unknown kind (9). The signal is 40
// bytes where a sound one is 36, and it asks for an echo, so taking it would show in three places:
// the sender's state, its sync bits and an answer sent.
TEST_F(Gamenet, DamagedGameMessagesAreNotTakenAtAll)
{
    Datagram longSignal = wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_SYNC_POINT, 0, 0x5);
    longSignal.resize(40);
    wire_Seal(longSignal);
    const Datagram cases[] = {
        longSignal,
        wire_Game(1, 0xF, 9, GAMENET_JOIN, 0, 36),
        wire_Game(1, 0xF, GAMENET_MSG_STARTDATA, GAMENET_JOIN, 0, 48),
        wire_Game(1, 0xF, GAMENET_MSG_CONTROLS, GAMENET_JOIN, 0, 64),
        wire_Game(1, 0xF, GAMENET_MSG_HIGHSCORES, GAMENET_JOIN, 0, 104),
        wire_Game(1, 0xF, GAMENET_MSG_RELIABLE, GAMENET_JOIN, 0, 200),
    };
    for (const Datagram& d : cases)
    {
        Send(1, d);
        EXPECT_EQ(0x0u, gamenet_WhoIsInMode(GAMENET_JOIN, -1)) << d.size();
        EXPECT_EQ(0u, Info(1).nSyncBits);
        EXPECT_TRUE(Sent().empty());
    }
}

// Narrowing the filter to 0x3 stands for a race that left units 2 and 3 out. A join message opens
// it to 0xF again so that these units can be heard for the next race, but only while this unit is
// in attract; elsewhere the narrowed filter must hold.
TEST_F(Gamenet, AttractUnitHearingAJoinAcceptsEveryUnitAgain)
{
    network_SetUnitFilter(0x3);
    Send(1, wire_Signal(1, 0xF, GAMENET_ATTRACT, GAMENET_SIG_STATE, 1, GAMENET_ATTRACT));
    EXPECT_EQ(0x3u, network_GetUnitFilter());
    Send(1, wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_STATE, 1, GAMENET_JOIN));
    EXPECT_EQ(0xFu, network_GetUnitFilter());
    // Not in attract: nothing opens.
    gamenet_SetState(GAMENET_POSTRACE);
    network_SetUnitFilter(0x3);
    Send(1, wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_STATE, 1, GAMENET_JOIN));
    EXPECT_EQ(0x3u, network_GetUnitFilter());
}

TEST_F(Gamenet, DataRequestsAreAnsweredToAllUnits)
{
    gamenet_SetSubState(9);
    Send(2, wire_Signal(2, 0x1, GAMENET_ATTRACT, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_STATE));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    // The rig lists a broadcast once for each receiver, so one answer counts as three here. Sent()
    // below gives the same kind of broadcast as a single datagram.
    ASSERT_EQ(3u, sent.size()); // the answer goes to every other unit, not only the asker
    const Datagram& d = sent[0].bytes;
    ASSERT_EQ(36u, d.size());
    // The destination mask of the answer is 0xF although the request was addressed to 0x1 alone.
    EXPECT_EQ(0xFu, wire_U16(d, 0));
    EXPECT_EQ(GAMENET_MSG_SIGNAL, wire_U8(d, 12));
    EXPECT_EQ(GAMENET_ATTRACT, wire_U8(d, 13));
    EXPECT_EQ(9u, wire_U8(d, 14));
    EXPECT_EQ(0u, wire_U8(d, 15));
    EXPECT_EQ(GAMENET_SIG_STATE, wire_U32(d, 16));
    EXPECT_EQ(1u, wire_U32(d, 20));
    EXPECT_EQ(0u, wire_U32(d, 24));
    EXPECT_EQ(GAMENET_ATTRACT, wire_U32(d, 28));
    EXPECT_EQ(0u, wire_U32(d, 32));

    Send(2, wire_Signal(2, 0x1, GAMENET_ATTRACT, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_STARTDATA));
    std::vector<Datagram> start = Sent();
    ASSERT_EQ(1u, start.size());
    ASSERT_EQ(52u, start[0].size());
    EXPECT_EQ(GAMENET_MSG_STARTDATA, wire_U8(start[0], 12));
    EXPECT_EQ(0xFu, wire_U16(start[0], 0));
    EXPECT_EQ(0xFFFFFFFFu, wire_U32(start[0], 28)); // no truck, track, transmission or game chosen
    EXPECT_EQ(1u, wire_U32(start[0], 48));
}

// The argument after the signal number tells whether an echo is wanted: 0 asks for one, 1 does
// not. The echo itself goes out with 1, otherwise two units would answer each other without end.
TEST_F(Gamenet, SyncPointsAreRecordedAndEchoedWhenAsked)
{
    Send(3, wire_Signal(3, 0xF, GAMENET_SYNCH, GAMENET_SIG_SYNC_POINT, 1, 0x6));
    EXPECT_EQ(0x6u, Info(3).nSyncBits);
    EXPECT_TRUE(Sent().empty());
    Gamenet_nSynchronizedCounter = 41;
    Send(3, wire_Signal(3, 0xF, GAMENET_SYNCH, GAMENET_SIG_SYNC_POINT, 0, 0x9));
    // The new bits replace the old ones; merged with the earlier 0x6 they would read 0xF.
    EXPECT_EQ(0x9u, Info(3).nSyncBits);
    std::vector<Datagram> echo = Sent();
    ASSERT_EQ(1u, echo.size());
    EXPECT_EQ(GAMENET_SIG_SYNC_POINT, wire_U32(echo[0], 16));
    EXPECT_EQ(1u, wire_U32(echo[0], 20));
    // The echo carries this unit's own synchronized counter, while the sync bits after it are
    // those received from unit 3.
    EXPECT_EQ(41u, wire_U32(echo[0], 24));
    EXPECT_EQ(0x9u, wire_U32(echo[0], 28));
}

TEST_F(Gamenet, RaceLaunchedRecordsTheRaceUnits)
{
    // The last argument is the mask of units in the race. Bits above unit 3 are cut off, so
    // 0xFFFFFFF6 leaves 0x6, and units 1 and 2 are recorded as racing although the message itself
    // comes from the synch state, which is not recorded.
    Send(1, wire_Signal(1, 0xF, GAMENET_SYNCH, GAMENET_SIG_RACE_LAUNCHED, 1, 0, 0xFFFFFFF6u));
    EXPECT_EQ(0x6u, gamenet_WhoIsInMode(GAMENET_RACE, -1));
}

// Signals are handled in every state; the attract kind nowhere does anything.
TEST_F(Gamenet, EveryStateHandlesSignals)
{
    for (uint32_t state :
         {GAMENET_ATTRACT, GAMENET_JOIN, GAMENET_RACE, GAMENET_SYNCH, GAMENET_POSTRACE, GAMENET_INITIALS})
    {
        gamenet_SetState(state);
        rig.TakeSent();
        // The state's own value serves as the sync bits, so it differs on every round and bits
        // left from the round before cannot pass the check.
        Send(2, wire_Signal(2, 0xF, GAMENET_ATTRACT, GAMENET_SIG_SYNC_POINT, 0, state));
        EXPECT_EQ(state, Info(2).nSyncBits);
        std::vector<Datagram> sent = Sent();
        int echoes = 0;
        for (const Datagram& d : sent)
            echoes += wire_U8(d, 12) == GAMENET_MSG_SIGNAL && wire_U32(d, 16) == GAMENET_SIG_SYNC_POINT;
        EXPECT_EQ(1, echoes) << state;
        Send(2, wire_Game(2, 0xF, GAMENET_MSG_ATTRACT, GAMENET_ATTRACT, 0, 36));
        EXPECT_EQ(state, Info(2).nSyncBits);
    }
}

TEST_F(Gamenet, EachStateAnnouncesOnItsPeriod)
{
    const struct
    {
        uint32_t state;
        int kind;
        int n; // in 2 s of passes 50 ms apart: a period has passed when the time since exceeds it
    } cases[] = {
        {GAMENET_ATTRACT, GAMENET_MSG_SIGNAL, 8},  {GAMENET_POSTRACE, GAMENET_MSG_SIGNAL, 8},
        {GAMENET_INITIALS, GAMENET_MSG_SIGNAL, 8}, {GAMENET_RACE, GAMENET_MSG_SIGNAL, 1},
        {GAMENET_JOIN, GAMENET_MSG_STARTDATA, 40}, {GAMENET_SYNCH, GAMENET_MSG_SIGNAL, 0},
    };
    for (const auto& c : cases)
    {
        gamenet_SetState(c.state);
        // One long pass uses up a period that is already running, so that the count below starts
        // from a fresh announcement.
        Work(2.0);
        Sent();
        int n = 0;
        for (int i = 0; i < 40; i++)
        {
            Work(0.05);
            for (const Datagram& d : Sent())
            {
                EXPECT_EQ(c.kind, (int)wire_U8(d, 12)) << c.state;
                EXPECT_EQ(c.state, wire_U8(d, 13));
                if (c.kind == GAMENET_MSG_SIGNAL)
                {
                    EXPECT_EQ(c.state, wire_U32(d, 28));
                }
                n++;
            }
        }
        // Eight in 40 passes is one in every fifth pass: a period of 0.2 s has not been exceeded
        // after four passes of 50 ms, only after the fifth. Join sends on each pass, and synch
        // sends nothing here because no race was launched.
        EXPECT_EQ(c.n, n) << c.state;
    }
}

// The start-up cycle ends a game run and starts the next: GameClose stops the transport, GameInit starts it
// again (its clock from 0) and GameRun's module start starts the link. The next run announces on its
// periods from its start, however long the run before it lasted.
TEST_F(Gamenet, TheNextGameRunAnnouncesFromItsStart)
{
    const struct
    {
        uint32_t state;
        int kind;
    } cases[] = {{GAMENET_ATTRACT, GAMENET_MSG_SIGNAL}, {GAMENET_JOIN, GAMENET_MSG_STARTDATA}};
    for (const auto& c : cases)
    {
        gamenet_SetState(GAMENET_ATTRACT);
        for (int i = 0; i < 100; i++)
            Work(0.1); // a run of 10 s, announcing all along
        // The transport must be up before the link starts. Since its clock begins at 0 again, an
        // announcement time kept from the old run, near 10 s, would lie in the future and keep the
        // new run silent until the clock caught up.
        network_ModuleClose();
        ASSERT_EQ(1, network_ModuleInit());
        ASSERT_EQ(1, gamenet_ModuleInit());
        gamenet_SetState(c.state);
        // Drops what entering the state sent at once, so that only announcements made by the work
        // pass are counted.
        Sent();
        int n = 0;
        for (int i = 0; i < 10; i++)
        {
            Work(0.05);
            for (const Datagram& d : Sent())
                n += (int)wire_U8(d, 12) == c.kind;
        }
        EXPECT_LT(0, n) << c.state;
    }
}

// gamenet_SetState returns the state it leaves. Entering join puts this unit alone on the join
// list and sends start data without waiting for a work pass; entering race marks the controls of
// every other player as outstanding; entering attract opens the unit filter.
TEST_F(Gamenet, SetStateEffects)
{
    EXPECT_EQ((uint32_t)GAMENET_ATTRACT, gamenet_SetState(GAMENET_JOIN));
    EXPECT_EQ(0x1u, Info(0).StartData.nJoinList);
    EXPECT_EQ((uint32_t)GAMENET_JOIN, Info(0).nState);
    std::vector<Datagram> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(GAMENET_MSG_STARTDATA, wire_U8(sent[0], 12));
    EXPECT_EQ(0x1u, wire_U32(sent[0], 16));
    EXPECT_EQ(1u, wire_U32(sent[0], 48));

    Gamenet_nOtherPlayers = 0x6;
    EXPECT_EQ((uint32_t)GAMENET_JOIN, gamenet_SetState(GAMENET_RACE));
    EXPECT_EQ(0x6u, Gamenet_nControlsOutstanding);

    // A state must be exactly one known bit. None, two at once (3) or an unknown one is refused:
    // the state stays as it is and is what the call returns.
    for (uint32_t bad : {0u, 3u, 64u, 0x80000000u})
    {
        EXPECT_EQ((uint32_t)GAMENET_RACE, gamenet_SetState(bad)) << bad;
        EXPECT_EQ((uint32_t)GAMENET_RACE, Gamenet_nState) << bad;
    }
    network_SetUnitFilter(0x1);
    gamenet_SetState(GAMENET_ATTRACT);
    EXPECT_EQ(0xFu, network_GetUnitFilter());
    EXPECT_EQ(0, gamenet_SetSubState(5));
    EXPECT_EQ(5, gamenet_SetSubState(6));
    EXPECT_EQ(6u, Info(0).nSubState);
}

TEST_F(Gamenet, DroppingAUnitTakesItOutOfTheRace)
{
    Info(0).StartData.nJoinList = 0xF;
    Gamenet_nOtherPlayers = 0xE;
    Gamenet_nControlsOutstanding = 0xE;
    // The result is the mask of other players left: 0xE without bit 2 is 0xA. The same bit leaves
    // the join list and the outstanding controls, so that nothing goes on waiting for a unit that
    // is gone.
    EXPECT_EQ(0xAu, gamenet_DropUnit(2));
    EXPECT_EQ(0xBu, Info(0).StartData.nJoinList);
    EXPECT_EQ(0xAu, Gamenet_nControlsOutstanding);
    EXPECT_EQ(0x4u, Gamenet_nDroppedPlayers);
    // A unit number out of range drops nobody and returns the unchanged mask.
    EXPECT_EQ(0xAu, gamenet_DropUnit(9));
    EXPECT_EQ(0xAu, gamenet_DropUnit(-1));
    EXPECT_EQ(0, gamenet_UnitDropCallback(3, 1));
    // The callback's second argument decides: with 1 unit 3 was dropped, with 2 unit 1 stays,
    // which leaves 0x2.
    EXPECT_EQ(0, gamenet_UnitDropCallback(1, 2));
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers);
    // Of 0xF2 only bit 1 names a unit. The higher bits are ignored and do not reach the mask of
    // dropped players, which ends as 0xE.
    EXPECT_EQ(0, gamenet_DropUnits(0xF2));
    EXPECT_EQ(0x0u, Gamenet_nOtherPlayers);
    EXPECT_EQ(0xEu, Gamenet_nDroppedPlayers);
}

TEST_F(Gamenet, ClearRaceForgetsTheRace)
{
    Info(2).StartData.nTrack = 3;
    Info(2).nControlsCounter = 7;
    Gamenet_anContestantMap[5] = 2;
    Gamenet_nSynchronizedCounter = 99;
    Gamenet_nDroppedPlayers = 0x4;
    Gamenet_nMasterDemoToLaunch = 3;
    gamenet_SetActiveUnitTimeWindow(30.0f);
    network_DropUnit(2);
    network_SetRollCall(0xA, 1.5f);
    gamenet_ClearRace();
    EXPECT_EQ(-1, Info(2).StartData.nTrack);
    EXPECT_EQ(0xFFFFFFFFu, Info(2).nControlsCounter);
    EXPECT_EQ(0xFFu, gamenet_ContestantToUnit(5));
    EXPECT_EQ(0u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(0u, Gamenet_nDroppedPlayers);
    EXPECT_EQ(-1, Gamenet_nMasterDemoToLaunch);
    // The setter returns the previous window, so 10 here shows that clearing put the default back
    // in place of 30. The roll call is read the same way at the end: its setter returns the old
    // mask, now 0.
    EXPECT_FLOAT_EQ(10.0f, gamenet_SetActiveUnitTimeWindow(10.0f));
    EXPECT_EQ(0u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0xFu, network_GetUnitFilter());
    EXPECT_EQ(0u, network_SetRollCall(0, 0.0f));
}

TEST_F(Gamenet, SayHereIAmAsksForHereIAmsAndStates)
{
    gamenet_SayHereIAm();
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    // Two broadcasts to three units each: entries 0 to 2 are the HereIAm, entries 3 to 5 the
    // request for states.
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ(0u, wire_U8(sent[0].bytes, 4));   // HereIAm
    EXPECT_EQ(0u, wire_U32(sent[0].bytes, 24)); // please answer
    EXPECT_EQ(GAMENET_SIG_DATA_REQUEST, wire_U32(sent[3].bytes, 16));
    EXPECT_EQ((uint32_t)GAMENET_REQUEST_STATE, wire_U32(sent[3].bytes, 28));
    gamenet_AnnounceRaceExit();
    std::vector<Datagram> exit = Sent();
    ASSERT_EQ(1u, exit.size());
    EXPECT_EQ(GAMENET_SIG_RACE_EXIT, wire_U32(exit[0], 16));
}

// A pass started from inside a pass (here from the roll call's drop callback, unit 2 being silent) is
// refused, and the outer pass still handles what arrived.
TEST_F(Gamenet, NestedWorkPassIsRefused)
{
    // The callback is a plain function pointer and its lambda can capture nothing, so the count
    // has to be static.
    static int s_nNested;
    s_nNested = 0;
    network_SetDropEventCallback(
        [](int, int)
        {
            s_nNested++;
            gamenet_Work();
            return 1;
        });
    network_SetRollCall(0x4, 0.5f);
    rig.Advance(1.0);
    rig.Inject(1, 0, wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_SYNC_POINT, 1, 0x3));
    gamenet_Work();
    // One call means that the inner pass did not judge the roll call again; otherwise it could
    // have called back into itself.
    EXPECT_EQ(1, s_nNested);
    EXPECT_EQ(0x3u, Info(1).nSyncBits);
    EXPECT_EQ(0x2u, gamenet_WhoIsInMode(GAMENET_JOIN, -1));
}

// This cabinet stalls (a long frame, the host busy) past the roll call's time while the other units go on
// sending. The work pass reads what waits in the socket before it judges silence: a unit that spoke during
// the stall is not dropped, one that did not is.
TEST_F(Gamenet, AfterAStallTheDatagramsWaitingAreReadBeforeSilenceIsJudged)
{
    const struct
    {
        const char* what;
        double stall;      // seconds this cabinet did not work the link
        uint32_t speakers; // units whose datagrams wait in the socket
        uint32_t dropped;  // units dropped by the pass after the stall
    } cases[] = {
        {"every unit spoke during a stall a little past the roll call", 1.6, 0xE, 0x0},
        {"units 1 and 2 spoke during a 2 s stall, unit 3 did not", 2.0, 0x6, 0x8},
        {"only unit 3 spoke during a 5 s stall", 5.0, 0x8, 0x6},
    };
    // Silence is acted on by the link's own drop handler here, as in a running game.
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dropped units add up over a session. Without the reset, unit 3 from the second case
        // would still be listed in the third.
        network_ResetDropList();
        gamenet_SetState(GAMENET_POSTRACE); // the race over, the roll call still on
        network_SetRollCall(0, 0.0f);
        network_SetRollCall(0xE, 1.5f);
        Work();
        ASSERT_EQ(0u, network_UnitsDroppedThisSession());
        // Each stall is longer than the 1.5 s roll call, so judging silence before reading the
        // socket would drop all three units. Reading first leaves only those that did not speak:
        // 0xE without the speakers 0x6 is 0x8.
        rig.Advance(c.stall);
        for (int u = 1; u < 4; u++)
            if (c.speakers & (1u << u))
                rig.Inject(u, 0,
                           wire_Signal(u, 0xF, GAMENET_POSTRACE, GAMENET_SIG_STATE, 1, GAMENET_POSTRACE));
        gamenet_Work();
        EXPECT_EQ(c.dropped, network_UnitsDroppedThisSession());
    }
}

// With the network disabled before the modules start, both starts still succeed, so a single
// cabinet runs through the same calls. State changes return 0, no unit is in a mode, and nothing
// is sent.
TEST(GamenetDisabled, EveryOperationReturnsAtOnce)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
    rig.Use(0);
    network_SetUnitNum(2);
    network_Enable(0);
    ASSERT_EQ(1, network_ModuleInit());
    ASSERT_EQ(1, gamenet_ModuleInit());
    EXPECT_EQ(0u, gamenet_SetState(GAMENET_JOIN));
    EXPECT_EQ(0u, gamenet_WhoIsInMode(-1, -1));
    EXPECT_EQ(0, gamenet_LowestUnitInMode(-1)); // this unit (0 once disabled)
    gamenet_SayHereIAm();
    gamenet_Work();
    EXPECT_TRUE(rig.TakeSent().empty());
}

TEST(GamenetDisabled, ModuleInitFailsWithoutATransport)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
    // The doubled percent sign leaves a literal %d in the stored format. It has to be set before
    // the unit starts, as the transport's start is what fails on it.
    snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "192.168.200.%%d");
    EXPECT_EQ(0, rig.StartUnit(0, 0));
    // Unlike a disabled network, a transport that failed to start makes the link's own start fail
    // too.
    EXPECT_EQ(0, gamenet_ModuleInit());
}
