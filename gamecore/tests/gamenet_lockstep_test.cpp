// Tests of the lockstep race exchange with scripted peers.
//
// Lockstep race exchange with scripted peers on the in-memory network: controls, their requests, loss,
// duplicates and reordering, the race-state tally, the barrier, and players dropped at an agreed frame.
#include "gamecore/framework/audits.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/racer.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "gamecore/tests/gamenet_fixture.h"
#include "platform/clock/clock.h"
#include "testsupport/calltrace.h"
#include "testsupport/call_order.h"

#include <algorithm>
#include <functional>
#include <string>

namespace
{
// The controls a scripted unit drives with at a frame.
std::vector<uint32_t> Ctl(int unit, uint32_t counter)
{
    std::vector<uint32_t> c(6);
    for (int i = 0; i < 6; i++)
        c[i] = (uint32_t)unit * 1000000u + counter * 10u + (uint32_t)i;
    return c;
}

// A racer's simulation state as the lockstep checksum sees it: a word a test sets, by slot.
uint32_t s_anLockstepState[4];

uint32_t LockstepStateSum(Racer_t* racer)
{
    return racer ? s_anLockstepState[racer->nSlot & 3] : 0;
}

} // namespace

class GamenetLockstep : public Gamenet
{
  protected:
    RaceDescription_t race{};
    Racer_t racers[4] = {};
    // Plays the other units while this one waits: gets what this unit sent since the last turn.
    std::function<void(const std::vector<LinkRig::Sent>&)> peers;
    int nIdleTurns = 0;
    int (*savedDemoMode)(void) = nullptr;

    void SetUp() override
    {
        Gamenet::SetUp();
        // A linked race, not a demo race, whatever demo mode a test before left.
        savedDemoMode = Race_Hooks.pfnDemoMode;
        Race_Hooks.pfnDemoMode = nullptr;
        RecordedCalls.clear();
        for (uint32_t& w : s_anLockstepState)
            w = 0;
        Gameloop_bKill = 0; // the waits end at once while it is set
        plat_NetFakeSetIdle(
            [](uint32_t, uint16_t, uint32_t, void* user)
            {
                GamenetLockstep* self = (GamenetLockstep*)user;
                self->nIdleTurns++;
                std::vector<LinkRig::Sent> sent = self->rig.TakeSent();
                if (self->peers)
                    self->peers(sent);
            },
            this);
    }
    void TearDown() override
    {
        plat_NetFakeSetIdle(nullptr, nullptr);
        Calltrace_pHook = nullptr;
        Race_pCurrentRace = nullptr;
        Race_Hooks.pfnDemoMode = savedDemoMode;
    }

    // A race of this unit and others: contestant n is unit n's racer.
    void StartRace(uint32_t others)
    {
        for (int u = 0; u < 4; u++)
        {
            race.aContestants[u].pRacer = &racers[u];
            racers[u].nSlot = (uint8_t)u;
            gamenet_SetContestantNumber(u, u);
            gamenet_SetPPRacer(u, &race.aContestants[u].pRacer);
        }
        race.nNumContestants = 4;
        Race_pCurrentRace = &race;
        Info(0).StartData.nJoinList = others | 1;
        Gamenet_nOtherPlayers = others;
        Gamenet_nOtherPlayersAtRaceLaunch = others;
        Gamenet_nSynchronizedCounter = 0;
        gamenet_SetState(GAMENET_RACE);
        rig.TakeSent();
    }

    void SetMine(uint32_t counter)
    {
        gamenet_SetLocalRacerControls(Ctl(0, counter).data());
    }

    Datagram Controls(int unit, uint32_t counter, uint32_t raceBits = 0, uint32_t checksum = 0)
    {
        return wire_Controls(unit, 0x1, counter, Ctl(unit, counter).data(), raceBits, checksum);
    }

    std::vector<uint32_t> Racer(int contestant)
    {
        std::vector<uint32_t> c(6, 0);
        EXPECT_EQ(1, gamenet_GetRacerControls(contestant, c.data())) << contestant;
        return c;
    }

    // Signals of a code this unit sent to unit u.
    std::vector<Datagram> Signals(const std::vector<LinkRig::Sent>& sent, int u, uint32_t code)
    {
        std::vector<Datagram> out;
        for (const Datagram& d : Of(sent, rig, u, GAMENET_MSG_SIGNAL))
            if (wire_U32(d, 16) == code)
                out.push_back(d);
        return out;
    }
};

TEST_F(GamenetLockstep, WithoutOtherPlayersTheCounterAdvancesAndTheRequestedStateApplies)
{
    StartRace(0);
    race.nRequestedState = 0x21;
    SetMine(0);
    gamenet_NetSync();
    EXPECT_EQ(1u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(0x21u, race.nState);
    EXPECT_EQ(Ctl(0, 0), Racer(0));
    EXPECT_EQ(0, nIdleTurns);
}

// The frame that launches the race ends in the lockstep before any racer has given controls: this unit
// sends empty ones for it, to the other players and on request, and takes them for its own racer.
TEST_F(GamenetLockstep, TheLaunchFrameGoesWithEmptyControlsOfThisUnit)
{
    StartRace(0x2);
    const std::vector<uint32_t> none(6, 0);
    std::vector<Datagram> mine;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (const Datagram& d : Of(sent, rig, 1, GAMENET_MSG_CONTROLS))
            mine.push_back(d);
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DATA_REQUEST))
            if (wire_U32(d, 24) == 0 && !mine.empty()) // unit 1 gives its own only once it holds this one's
                rig.Inject(1, 0, Controls(1, 0));
        rig.Inject(
            1, 0,
            wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0, 0));
        if (nIdleTurns > 500) // the two would wait for each other for ever
            Gameloop_bKill = 1;
    };
    gamenet_NetSync();
    EXPECT_EQ(1u, Gamenet_nSynchronizedCounter);
    ASSERT_FALSE(mine.empty()) << "this unit's controls of the launch frame went to unit 1";
    for (const Datagram& d : mine)
    {
        EXPECT_EQ(0u, wire_U32(d, 20));
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(0u, wire_U32(d, 24 + 4 * i)) << i;
    }
    EXPECT_EQ(none, Racer(0));
    EXPECT_EQ(Ctl(1, 0), Racer(1));
}

TEST_F(GamenetLockstep, ControlsOfAnotherFrameOrASecondCopyChangeNothing)
{
    StartRace(0x2);
    SetMine(0);
    Send(1, Controls(1, 1)); // a frame early (reordered)
    EXPECT_EQ(0xFFFFFFFFu, Info(1).nControlsCounter);
    EXPECT_EQ(0x2u, Gamenet_nControlsOutstanding);
    Send(1, Controls(1, 0));
    EXPECT_EQ(0u, Info(1).nControlsCounter);
    EXPECT_EQ(0x0u, Gamenet_nControlsOutstanding);
    Datagram other = wire_Controls(1, 0x1, 0, Ctl(3, 9).data(), 0, 0); // the same frame again, other words
    Send(1, other);
    gamenet_NetSync();
    EXPECT_EQ(0, nIdleTurns);
    EXPECT_EQ(Ctl(1, 0), Racer(1));
    EXPECT_EQ(Ctl(0, 0), Racer(0));
}

// A lost controls message is asked for again every 0.008 s while the frame waits, without spinning.
TEST_F(GamenetLockstep, LostControlsAreAskedForAgainUntilTheyCome)
{
    StartRace(0x6);
    int asked2 = 0;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (int u : {1, 2})
            for (const Datagram& d : Signals(sent, u, GAMENET_SIG_DATA_REQUEST))
            {
                ASSERT_EQ((uint32_t)GAMENET_REQUEST_CONTROLS, wire_U32(d, 28));
                ASSERT_EQ(0u, wire_U32(d, 24)); // the frame asked for
                if (u == 1 || ++asked2 == 3)    // unit 2's first two answers are lost
                    rig.Inject(u, 0, Controls(u, 0));
            }
    };
    SetMine(0);
    uint64_t before = plat_ClockNowNs();
    gamenet_NetSync();
    EXPECT_EQ(3, asked2);
    EXPECT_GE(plat_ClockNowNs() - before, 16000000u); // two periods went by
    EXPECT_EQ(1u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(Ctl(2, 0), Racer(2));
    EXPECT_EQ((uint32_t)GAMENET_SUBSTATE_CONTROLS_COMPLETE, Gamenet_nSubState);
}

TEST_F(GamenetLockstep, RaceStateBitsAreTalliedFromWhatTravelledWithTheControls)
{
    Calltrace_pHook = RecordCall;
    StartRace(0x2);
    const struct
    {
        uint32_t mine, theirs, want;
    } frames[] = {
        {0x01, 0x10, 0x10}, // 0x10 from one unit is taken; 0x01 from one of two is not
        {0x03, 0x02, 0x02},
        {0x21, 0x221, 0x21}, // bits above 0x1FF are dropped
    };
    uint32_t counter = 0;
    for (const auto& f : frames)
    {
        gamenet_SetLocalCommRaceState(f.mine);
        SetMine(counter);
        gamenet_SetLocalCommRaceState(0x100); // asked after the controls went: counts from the next frame
        Send(1, Controls(1, counter, f.theirs));
        race.nState = 0;
        gamenet_NetSync();
        EXPECT_EQ(f.want, race.nState) << counter; // race control took the agreed word
        counter++;
    }
}

TEST_F(GamenetLockstep, RequestsAreAnsweredWithTheFrameAskedForAsFirstSent)
{
    StartRace(0x2);
    Gamenet_Hooks.pfnRacerChecksum = LockstepStateSum;
    s_anLockstepState[racers[0].nSlot & 3] = 0xC0FFEE;
    gamenet_SetLocalCommRaceState(0x4);
    SetMine(0);
    Send(1, Controls(1, 0));
    gamenet_NetSync(); // counter 1; this unit's checksum 0xC0FFEE
    rig.TakeSent();

    // Frame 1 not set yet: a request for it gets nothing; one for frame 0 gets frame 0.
    Send(1, wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0, 1));
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 1, GAMENET_MSG_CONTROLS).empty());
    Send(1, wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0, 0));
    std::vector<Datagram> answer = Of(rig.TakeSent(), rig, 1, GAMENET_MSG_CONTROLS);
    ASSERT_EQ(1u, answer.size());
    EXPECT_EQ(0x2u, wire_U16(answer[0], 0)); // to the asker alone
    EXPECT_EQ(0u, wire_U32(answer[0], 20));
    EXPECT_EQ(Ctl(0, 0)[3], wire_U32(answer[0], 36));
    EXPECT_EQ(0x4u, wire_U32(answer[0], 48));
    EXPECT_EQ(0u, wire_U32(answer[0], 52)); // the checksum of the end of the frame before

    gamenet_SetLocalCommRaceState(0x8);
    SetMine(1);
    gamenet_SetLocalCommRaceState(0x1); // changed after sending: a resend still carries 0x8
    rig.TakeSent();
    Send(1, wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0, 1));
    answer = Of(rig.TakeSent(), rig, 1, GAMENET_MSG_CONTROLS);
    ASSERT_EQ(1u, answer.size());
    EXPECT_EQ(1u, wire_U32(answer[0], 20));
    EXPECT_EQ(Ctl(0, 1)[0], wire_U32(answer[0], 24));
    EXPECT_EQ(0x8u, wire_U32(answer[0], 48));
    EXPECT_EQ(0xC0FFEEu, wire_U32(answer[0], 52));
    // Another frame entirely: nothing.
    Send(1, wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0, 7));
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 1, GAMENET_MSG_CONTROLS).empty());
}

TEST_F(GamenetLockstep, AChecksumMismatchIsAuditedOncePerRace)
{
    unsigned before = Audits.SystemStats.nOutOfSyncGames;
    for (int raceNo = 0; raceNo < 2; raceNo++)
    {
        gamenet_ClearRace();
        StartRace(0x2);
        for (uint32_t counter = 0; counter < 4; counter++)
        {
            SetMine(counter);
            Send(1, Controls(1, counter, 0, counter >= 2 ? 0xBAD : 0)); // unit 1's racer sums to 0 here
            gamenet_NetSync();
        }
        EXPECT_EQ(1u, Gamenet_bGameOutOfSync);
        EXPECT_EQ(before + raceNo + 1, Audits.SystemStats.nOutOfSyncGames);
    }
}

TEST_F(GamenetLockstep, TheBarrierReturnsWhenTheOthersEchoOrAreDropped)
{
    StartRace(0x6);
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_SYNC_POINT))
            if (wire_U32(d, 20) == 0) // asked to echo: unit 1 works the link
                rig.Inject(1, 0,
                           wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_SYNC_POINT, 1, wire_U32(d, 28)));
    };
    // Unit 2 never answers; the roll call drops it.
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    network_SetRollCall(0x4, 0.1f);
    EXPECT_EQ(1, gamenet_Sync(0x1, 0x7));
    EXPECT_EQ((uint32_t)GAMENET_RACE, Gamenet_nState);
    EXPECT_EQ(0x4u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0x1u, Info(1).nSyncBits);
    EXPECT_GT(nIdleTurns, 5);
}

// A linked race's first frame meets the other players there. Unit 1 comes after 3 s of loading and is
// waited for; unit 3 never comes: 10 s after the frame began it is dropped from the network and from the
// race, well before its 15 s roll call would, and the others race on without it.
TEST_F(GamenetLockstep, TheFirstFrameWaitsTenSecondsForALoadingPlayerThenRacesOnWithoutIt)
{
    StartRace(0xA);
    const double start = network_UpdateNetworkTimer();
    double unit1Came = -1.0;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        if (network_UpdateNetworkTimer() - start < 3.0)
            return;
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_SYNC_POINT))
            if (wire_U32(d, 20) == 0 && unit1Came < 0.0)
            {
                unit1Came = network_UpdateNetworkTimer() - start;
                rig.Inject(1, 0,
                           wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_SYNC_POINT, 1, wire_U32(d, 28)));
            }
    };
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    race_FirstFrameSync();
    const double waited = network_UpdateNetworkTimer() - start;

    EXPECT_GE(unit1Came, 3.0);
    EXPECT_EQ(0x1u, Info(1).nSyncBits & 0x1u) << "unit 1 met this one";
    EXPECT_EQ(0x8u, network_UnitsDroppedThisSession()) << "only unit 3 left the network";
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers) << "unit 1 races on, unit 3 does not";
    EXPECT_EQ(0x8u, Gamenet_nDroppedPlayers & 0xEu);
    EXPECT_GE(waited, 10.0);
    EXPECT_LT(waited, 11.0) << "dropped by the first frame's wait, not by the roll call";
    EXPECT_EQ((uint32_t)GAMENET_RACE, Gamenet_nState);
    EXPECT_FLOAT_EQ(1.5f, network_GetRollCallDropDelay());
    EXPECT_EQ(nullptr, Gamenet_pSyncCallback);
}

// The launch starts the roll call of the other players before the load; a load longer than its 15 s, in
// which this cabinet heard nobody, does not drop a player that is there to meet this one at the first frame.
TEST_F(GamenetLockstep, APlayerWaitingAtTheFirstFrameIsNotDroppedForALongLoad)
{
    StartRace(0x2);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    network_SetRollCall(0x2, 15.0f); // as the launch sets it
    rig.Advance(16.0);               // the load
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_SYNC_POINT))
            if (wire_U32(d, 20) == 0)
                rig.Inject(1, 0,
                           wire_Signal(1, 0xF, GAMENET_JOIN, GAMENET_SIG_SYNC_POINT, 1, wire_U32(d, 28)));
    };
    race_FirstFrameSync();
    EXPECT_EQ(0x0u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers);
    EXPECT_EQ(0x1u, Info(1).nSyncBits & 0x1u) << "unit 1 met this one";
    EXPECT_FLOAT_EQ(1.5f, network_GetRollCallDropDelay());
}

// Unit 2 goes quiet at frame 1; unit 1 still got its controls of frame 1, this unit did not. Both agree
// that unit 2 leaves at frame 2: this unit is passed frame 1 by unit 1 and drives unit 2's racer with it,
// then hands the racer to the computer.
TEST_F(GamenetLockstep, AQuietPlayerLeavesAtTheFrameAfterTheLastAnySurvivorHolds)
{
    StartRace(0x6);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    SetMine(0);
    Send(1, Controls(1, 0));
    Send(2, Controls(2, 0));
    gamenet_NetSync();
    network_SetRollCall(0x6, 0.1f);
    unsigned lostBefore = Audits.SystemStats.nNumLostLinksDuringARace;
    int relays = 0;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        rig.Inject(1, 0, wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE)); // alive
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DATA_REQUEST))
            rig.Inject(1, 0, Controls(1, wire_U32(d, 24)));
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DROP_VOTE))
        {
            ASSERT_EQ(2u, wire_U32(d, 28));
            ASSERT_EQ(0u, wire_U32(d, 32)); // this unit holds unit 2's frame 0
            if (wire_U32(d, 20) == 0)
                rig.Inject(1, 0, wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1, 2, 1));
        }
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_RELAY_REQUEST))
        {
            ASSERT_EQ(2u, wire_U32(d, 28));
            ASSERT_EQ(1u, wire_U32(d, 32));
            relays++;
            rig.Inject(1, 0,
                       wire_Controls(1, 0x1, 1, Ctl(2, 1).data(), 0, 0, GAMENET_MSG_RELAYED_CONTROLS, 2));
        }
    };
    SetMine(1);
    gamenet_NetSync();
    EXPECT_EQ(2u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(1, relays);
    EXPECT_EQ(Ctl(2, 1), Racer(2)); // unit 2's frame 1, passed on by unit 1
    EXPECT_EQ(0x0u, Gamenet_nDroppedPlayers);
    EXPECT_EQ(0x4u, network_UnitsDroppedThisSession()); // nothing more is taken from unit 2

    // Frame 2: unit 2 leaves without being waited for.
    int turns = nIdleTurns;
    SetMine(2);
    Send(1, Controls(1, 2));
    gamenet_NetSync();
    EXPECT_EQ(turns, nIdleTurns);
    EXPECT_EQ(0x4u, Gamenet_nDroppedPlayers);
    EXPECT_EQ(0x2u, Gamenet_nOtherPlayers);
    uint32_t controls[6];
    EXPECT_EQ(0, gamenet_GetRacerControls(2, controls));
    EXPECT_EQ(lostBefore + 1, Audits.SystemStats.nNumLostLinksDuringARace);
}

// Four units: unit 1 votes on drops, unit 2 knows nothing of votes (it drops a silent unit through its own
// roll call and never answers a vote), unit 3 dies at frame 1. This unit and unit 1 go on racing: the
// vote waits for unit 2 no longer than the roll call's time, and at the next drop not at all.
TEST_F(GamenetLockstep, AUnitThatNeverVotesIsNotWaitedForeverNorAgain)
{
    StartRace(0xE);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    SetMine(0);
    for (int u : {1, 2, 3})
        Send(u, Controls(u, 0));
    gamenet_NetSync();
    const float rollCall = 1.5f; // the race's roll call after its first frame
    network_SetRollCall(0xE, rollCall);
    uint32_t alive = 0x6;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (int u : {1, 2})
        {
            if (!(alive & (1u << u)))
                continue;
            rig.Inject(u, 0, wire_Signal(u, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
            for (const Datagram& d : Signals(sent, u, GAMENET_SIG_DATA_REQUEST))
                rig.Inject(u, 0, Controls(u, wire_U32(d, 24)));
        }
        if (alive & 0x2)
            for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DROP_VOTE))
                if (wire_U32(d, 20) == 0) // unit 1 holds what this unit holds of the dying unit
                    rig.Inject(1, 0,
                               wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1, wire_U32(d, 28),
                                           wire_U32(d, 32)));
    };
    auto frame = [&](uint32_t counter)
    {
        const double start = (double)plat_ClockNowNs() / 1e9;
        SetMine(counter);
        gamenet_NetSync();
        EXPECT_EQ(counter + 1, Gamenet_nSynchronizedCounter);
        return (double)plat_ClockNowNs() / 1e9 - start;
    };
    // Unit 3 is silent from frame 1: the roll call drops it, the vote waits the roll call's time for unit 2.
    const double first = frame(1);
    EXPECT_EQ(0x8u, Gamenet_nDroppedPlayers);
    EXPECT_GT(first, rollCall);
    EXPECT_LT(first, 2 * rollCall + 0.5);
    for (uint32_t c = 2; c < 6; c++)
        EXPECT_LT(frame(c), 0.1) << c;
    EXPECT_EQ(Ctl(1, 5), Racer(1));
    EXPECT_EQ(Ctl(2, 5), Racer(2));

    // Unit 1 dies too: unit 2, the only survivor, is not waited for; the roll call's silence alone.
    alive = 0x4;
    const double second = frame(6);
    EXPECT_EQ(0xAu, Gamenet_nDroppedPlayers);
    EXPECT_LT(second, rollCall + 0.5);
    EXPECT_LT(frame(7), 0.1);
    EXPECT_EQ(Ctl(2, 7), Racer(2));
}

// The other way round: this unit holds unit 2's frame 1 and unit 1 does not; unit 1 asks for it.
TEST_F(GamenetLockstep, ASurvivorThatLacksAFrameIsPassedIt)
{
    StartRace(0x6);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    SetMine(0);
    Send(1, Controls(1, 0));
    Send(2, Controls(2, 0));
    gamenet_NetSync();
    SetMine(1);
    Send(2, wire_Controls(2, 0x1, 1, Ctl(2, 1).data(), 0x2, 0));
    std::vector<Datagram> relayed;
    bool asked = false;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DROP_VOTE))
            if (wire_U32(d, 20) == 0 && !asked)
            {
                asked = true;
                EXPECT_EQ(1u, wire_U32(d, 32));
                rig.Inject(1, 0, wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1, 2, 0));
                rig.Inject(1, 0, wire_Signal(1, 0x1, GAMENET_RACE, GAMENET_SIG_RELAY_REQUEST, 1, 2, 1));
            }
        for (const Datagram& d : Of(sent, rig, 1, GAMENET_MSG_RELAYED_CONTROLS))
        {
            relayed.push_back(d);
            rig.Inject(1, 0, Controls(1, 1)); // passed frame 1, unit 1 finishes it
        }
    };
    // Unit 1 tells of unit 2's drop (a DropUnit): this unit joins it.
    Send(1, wire_DropUnit(1, 0xF, 2));
    gamenet_NetSync();
    ASSERT_EQ(1u, relayed.size());
    EXPECT_EQ(2u, wire_U32(relayed[0], 16));
    EXPECT_EQ(1u, wire_U32(relayed[0], 20));
    EXPECT_EQ(Ctl(2, 1)[5], wire_U32(relayed[0], 44));
    EXPECT_EQ(0x2u, wire_U32(relayed[0], 48));
    EXPECT_EQ(Ctl(2, 1), Racer(2));
    EXPECT_EQ(0x0u, Gamenet_nDroppedPlayers); // leaves at frame 2
    SetMine(2);
    Send(1, Controls(1, 2));
    gamenet_NetSync();
    EXPECT_EQ(0x4u, Gamenet_nDroppedPlayers);
}

// Unit 2 dies just after sending its frame 2; unit 3 lost unit 2's frame 1, so it sends no frame 2 though it
// answers the link, until its own roll call finds unit 2 silent and its vote arrives, a little after the roll
// call's time. It is not lost for the frames it could not send: the vote starts the drop of unit 2 here,
// unit 3 is passed frame 1 and races on, and only unit 2 leaves. A survivor that held a dropping player's
// frames and left in the meantime does not hold the others up either: they ask whoever is left, and
// without an answer the player leaves where they are.
TEST_F(GamenetLockstep, APlayerWaitingForADroppedOneIsNotLostItself)
{
    const float rollCall = 0.4f;
    StartRace(0xE);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    for (uint32_t c = 0; c < 2; c++)
    {
        SetMine(c);
        for (int u : {1, 2, 3})
            Send(u, Controls(u, c));
        gamenet_NetSync();
    }
    network_SetRollCall(0xE, rollCall);
    const double start = network_UpdateNetworkTimer();
    bool unit3Voted = false, unit3Passed = false;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        const double t = network_UpdateNetworkTimer() - start;
        if (t < 0.1 * rollCall) // unit 2 is heard for a moment after this frame's wait began
            rig.Inject(2, 0, wire_Signal(2, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
        for (int u : {1, 3})
            rig.Inject(u, 0, wire_Signal(u, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DATA_REQUEST))
            rig.Inject(1, 0, Controls(1, wire_U32(d, 24)));
        for (const Datagram& d : Signals(sent, 1, GAMENET_SIG_DROP_VOTE))
            if (wire_U32(d, 20) == 0)
                rig.Inject(1, 0, wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1, 2, 1));
        if (!unit3Voted && t > 1.3 * rollCall)
        {
            unit3Voted = true; // it holds unit 2 up to frame 0 and asks for frame 1
            rig.Inject(3, 0, wire_Signal(3, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 0, 2, 0));
            rig.Inject(3, 0, wire_Signal(3, 0x1, GAMENET_RACE, GAMENET_SIG_RELAY_REQUEST, 1, 2, 1));
        }
        if (!Of(sent, rig, 3, GAMENET_MSG_RELAYED_CONTROLS).empty())
            unit3Passed = true;
        if (unit3Passed)
            for (const Datagram& d : Signals(sent, 3, GAMENET_SIG_DATA_REQUEST))
                rig.Inject(3, 0, Controls(3, wire_U32(d, 24)));
        if (t > 20.0) // a wait without end: the case fails
            Gameloop_bKill = 1;
    };
    SetMine(2);
    gamenet_NetSync();
    EXPECT_TRUE(unit3Passed) << "unit 3 was passed unit 2's frame 1";
    EXPECT_EQ(3u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(0x4u, Gamenet_nDroppedPlayers) << "unit 2 alone left";
    EXPECT_EQ(Ctl(3, 2), Racer(3));

    // Unit 1 dies; unit 3 votes that it holds unit 1's frame 3, which this unit lacks, and dies too before
    // passing it on. Asked in vain for the roll call's time, unit 1 leaves at frame 3, unit 3 at frame 4.
    bool unit3Votes = true;
    peers = [&](const std::vector<LinkRig::Sent>& sent)
    {
        if (unit3Votes)
            rig.Inject(3, 0, wire_Signal(3, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
        if (unit3Votes)
            for (const Datagram& d : Signals(sent, 3, GAMENET_SIG_DROP_VOTE))
                if (wire_U32(d, 28) == 1)
                {
                    rig.Inject(3, 0, wire_Signal(3, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1, 1, 3));
                    unit3Votes = false;
                }
        if (network_UpdateNetworkTimer() - start > 20.0)
            Gameloop_bKill = 1;
    };
    SetMine(3);
    Send(3, Controls(3, 3));
    gamenet_NetSync();
    EXPECT_FALSE(unit3Votes);
    EXPECT_EQ(4u, Gamenet_nSynchronizedCounter);
    EXPECT_EQ(0x6u, Gamenet_nDroppedPlayers);
    SetMine(4);
    gamenet_NetSync();
    EXPECT_EQ(0xEu, Gamenet_nDroppedPlayers);
    EXPECT_EQ(0, Gameloop_bKill);
}

// Scripted players for the cases below: each live unit says it is there on every turn, answers requests
// for its controls when it races that frame (with the race-state bits it asks for), and votes on a drop as
// this unit does (it holds the same frames).
struct LsScript
{
    uint32_t units = 0;                                             // the other players
    std::function<bool(int unit, uint32_t counter)> races;          // it sends its controls of the frame
    std::function<uint32_t(int unit, uint32_t counter)> asks;       // the race-state bits it asks for
    std::function<bool(int unit)> votes = [](int) { return true; }; // it votes on drops
};

class GamenetLockstepScripted : public GamenetLockstep
{
  protected:
    LsScript script;
    double rowStart = 0.0;

    // A race of this unit and the script's units, with the race's roll call after its first frame.
    void StartScripted(const LsScript& s)
    {
        gamenet_ClearRace();
        Gameloop_bKill = 0;
        script = s;
        StartRace(s.units);
        network_SetDropEventCallback(gamenet_UnitDropCallback);
        network_SetRollCall(s.units, 1.5f);
        rowStart = network_UpdateNetworkTimer();
        peers = [this](const std::vector<LinkRig::Sent>& sent)
        {
            for (int u = 1; u < 4; u++)
            {
                if (!(script.units & (1u << u)))
                    continue;
                rig.Inject(u, 0, wire_Signal(u, 0xF, GAMENET_RACE, GAMENET_SIG_STATE, 1, GAMENET_RACE));
                for (const Datagram& d : Signals(sent, u, GAMENET_SIG_DATA_REQUEST))
                {
                    const uint32_t c = wire_U32(d, 24);
                    if (wire_U32(d, 28) == GAMENET_REQUEST_CONTROLS && script.races(u, c))
                        rig.Inject(u, 0, Controls(u, c, script.asks(u, c)));
                }
                if (script.votes(u))
                    for (const Datagram& d : Signals(sent, u, GAMENET_SIG_DROP_VOTE))
                        if (wire_U32(d, 20) == 0)
                            rig.Inject(u, 0,
                                       wire_Signal(u, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 1,
                                                   wire_U32(d, 28), wire_U32(d, 32)));
            }
            if (network_UpdateNetworkTimer() - rowStart > 60.0) // a wait without end: the case fails
                Gameloop_bKill = 1;
        };
    }
    // One frame of this unit asking for bits; the seconds it took.
    double Frame(uint32_t counter, uint32_t bits)
    {
        const double start = network_UpdateNetworkTimer();
        gamenet_SetLocalCommRaceState(bits);
        SetMine(counter);
        gamenet_NetSync();
        return network_UpdateNetworkTimer() - start;
    }
};

// A unit that joined the race and answers the link (its state, the requests) but sends no race frame is not
// waited for beyond twice the roll call's time on any frame (it may be waiting for a silent player itself:
// once to find that out, once for its vote), nor beyond the first-frame limit (10 s): the launch's roll call
// of 15 s, doubled, would hold the race past the I/O thread's watchdog of 24 s. It is dropped by the same
// vote as a silent unit at the frame it held, which is the frame every cabinet is held at, and the others
// race on.
TEST_F(GamenetLockstepScripted,
       APlayerThatAnswersButSendsNoFrameIsWaitedForNoLongerThanTwiceTheRollCallNorTheLimit)
{
    const struct
    {
        const char* what;
        uint32_t units;    // the other players
        uint32_t raceless; // those that stop sending frames
        uint32_t from;     // at this frame
        float fRollCall;   // the roll call's time then
        double fWait;      // the wait that drops it: twice the roll call, at most the limit
        double fMost;      // and the longest frame, with the vote
    } cases[] = {
        {"unit 2 sends no frame after the launch frame", 0x6, 0x4, 1, 1.5f, 2 * 1.5, 3 * 1.5 + 0.5},
        {"unit 2 stops sending frames at frame 5", 0x6, 0x4, 5, 1.5f, 2 * 1.5, 3 * 1.5 + 0.5},
        {"units 2 and 3 send no frame from frame 2", 0xE, 0xC, 2, 1.5f, 2 * 1.5, 3 * 1.5 + 0.5},
        {"unit 1, the only other player, sends no frame from frame 3", 0x2, 0x2, 3, 1.5f, 2 * 1.5,
         3 * 1.5 + 0.5},
        {"at the launch, unit 3 sends no frame at all", 0xE, 0x8, 0, 15.0f, GAMENET_WAIT_LIMIT_SECS,
         GAMENET_WAIT_LIMIT_SECS + 0.5},
        {"at the launch, unit 1 sends the launch frame only", 0x6, 0x2, 1, 15.0f, GAMENET_WAIT_LIMIT_SECS,
         GAMENET_WAIT_LIMIT_SECS + 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LsScript s;
        s.units = c.units;
        s.races = [&c](int u, uint32_t counter) { return !(c.raceless & (1u << u)) || counter < c.from; };
        s.asks = [](int, uint32_t) { return 0u; };
        StartScripted(s);
        network_SetRollCall(c.units, c.fRollCall);
        double longest = 0.0;
        int leftAt = -1;
        const uint32_t frames = c.from + 4;
        for (uint32_t counter = 0; counter < frames; counter++)
        {
            longest = std::max(longest, Frame(counter, 0));
            if (leftAt < 0 && Gamenet_nDroppedPlayers)
                leftAt = (int)counter;
        }
        EXPECT_EQ(frames, Gamenet_nSynchronizedCounter) << "every frame was raced";
        EXPECT_EQ(c.raceless, Gamenet_nDroppedPlayers) << "dropped from the race";
        EXPECT_EQ((int)c.from, leftAt) << "at the frame it held";
        EXPECT_EQ(c.units & ~c.raceless, Gamenet_nOtherPlayers);
        EXPECT_EQ(c.raceless, network_UnitsDroppedThisSession()) << "and from the network";
        EXPECT_GT(longest, c.fWait) << "waited twice the roll call's time, at most the limit";
        EXPECT_LT(longest, c.fMost) << "and for the vote, no longer";
        uint32_t words[6];
        for (int u = 1; u < 4; u++)
        {
            if (c.raceless & (1u << u))
            {
                EXPECT_EQ(0, gamenet_GetRacerControls(u, words)) << "a computer drives unit " << u;
            }
            else if (c.units & (1u << u))
            {
                EXPECT_EQ(Ctl(u, frames - 1), Racer(u)) << "unit " << u << " races on";
            }
        }
    }
}

// A unit that sends its frames but never asks for a race-state bit every other unit asks for (the countdown
// after the pre-race camera, the green light) would hold the race at that point for as long as it stays. As
// many frames in a row as the roll call's time (45 frames) and it is dropped by the vote; the bit applies at
// the frame it leaves, which every cabinet counts alike. A unit that asks late, within that time, stays.
TEST_F(GamenetLockstepScripted, APlayerThatHoldsBackAStateBitIsDroppedAfterTheRollCallsFrames)
{
    const struct
    {
        const char* what;
        uint32_t units;   // the other players
        uint32_t holdout; // the unit that holds back (0 none)
        uint32_t bits;    // what every unit asks for from frame 10
        uint32_t late;    // frames after the others the holdout asks, 0 never
        int dropped;      // the holdout is dropped
    } cases[] = {
        {"unit 1 never asks for the countdown", 0x6, 1, 0x20, 0, 1},
        {"unit 2 never asks for the green light", 0x6, 2, 0x01, 0, 1},
        {"unit 1, the only other player, never asks for the countdown", 0x2, 1, 0x20, 0, 1},
        {"unit 3 never asks for the end of the race, which units 1 and 2 ask for", 0xE, 3, 0x08, 0, 1},
        {"unit 1 asks for the countdown 30 frames late", 0x6, 1, 0x20, 30, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LsScript s;
        s.units = c.units;
        s.races = [](int, uint32_t) { return true; };
        s.asks = [&c](int u, uint32_t counter)
        {
            const uint32_t from = (uint32_t)u == c.holdout ? (c.late ? 10 + c.late : ~0u) : 10;
            return counter >= from ? c.bits : 0u;
        };
        StartScripted(s);
        int applied = -1; // the frame whose tally first held the bits
        for (uint32_t counter = 0; counter < 100; counter++)
        {
            race.nState = 0;
            Frame(counter, counter >= 10 ? c.bits : 0);
            if (applied < 0 && (race.nState & c.bits) == c.bits)
                applied = (int)counter;
        }
        const uint32_t bit = 1u << c.holdout;
        EXPECT_EQ(100u, Gamenet_nSynchronizedCounter);
        if (c.dropped)
        {
            EXPECT_EQ(bit, Gamenet_nDroppedPlayers);
            EXPECT_EQ(c.units & ~bit, Gamenet_nOtherPlayers);
            EXPECT_EQ(10 + 45 + 1, applied) << "the frame after 45 frames held back";
        }
        else
        {
            EXPECT_EQ(0u, Gamenet_nDroppedPlayers);
            EXPECT_EQ((int)(10 + c.late), applied);
        }
    }
}

// Malformed controls, relays and drop messages change nothing and get no answer.
TEST_F(GamenetLockstep, MalformedLockstepMessagesChangeNothing)
{
    StartRace(0x6);
    SetMine(0);
    rig.TakeSent();
    Datagram shortControls = Controls(1, 0);
    shortControls.resize(64);
    wire_Seal(shortControls);
    const Datagram cases[] = {
        wire_Controls(1, 0x1, 0, Ctl(1, 0).data(), 0, 0, GAMENET_MSG_CONTROLS, 0), // flag not 1
        wire_Controls(1, 0x1, 0, Ctl(1, 0).data(), 0, 0, GAMENET_MSG_CONTROLS, 2),
        wire_Controls(1, 0x1, 0, Ctl(2, 0).data(), 0, 0, GAMENET_MSG_RELAYED_CONTROLS, 4), // no such unit
        wire_Controls(1, 0x1, 0, Ctl(2, 0).data(), 0, 0, GAMENET_MSG_RELAYED_CONTROLS, 2), // 2 is not leaving
        shortControls,
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 0, 7, 0),     // no such unit
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 2, 2, 0),     // flag not 0 or 1
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 0, 0, 0),     // this unit itself
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 0, 1, 0),     // the sender itself
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_RELAY_REQUEST, 1, 9, 0), // no such unit
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_RELAY_REQUEST, 1, 2, 0), // 2 is not leaving
    };
    for (const Datagram& d : cases)
    {
        Send(1, d);
        EXPECT_EQ(0xFFFFFFFFu, Info(1).nControlsCounter);
        EXPECT_EQ(0xFFFFFFFFu, Info(2).nControlsCounter);
        EXPECT_EQ(0x6u, Gamenet_nControlsOutstanding);
        EXPECT_EQ(0x6u, Gamenet_nOtherPlayers);
        EXPECT_EQ(0x0u, network_UnitsDroppedThisSession());
        std::vector<LinkRig::Sent> sent = rig.TakeSent();
        for (int u : {1, 2})
            for (const Datagram& s : Of(sent, rig, u))
                EXPECT_EQ((uint32_t)GAMENET_SIG_STATE, wire_U32(s, 16)); // only the periodic announcement
    }
}
