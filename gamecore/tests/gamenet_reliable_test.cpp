// Tests of reliable messages and the high-score exchange over the link.
//
// Reliable messages (local delivery, resends, acknowledgements to the sender alone) and the high-score
// exchange with its answer rule and entry checks; the lost-link and relink audits.
#include "gamecore/framework/audits.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/tests/gamenet_fixture.h"
#include "testsupport/calltrace.h"
#include "testsupport/call_order.h"

#include <cstdio>
#include <cstring>
#include <string>

// Channel 0's handler: records the unit, the length and the payload's first byte.
static void _RecordAttractState(int unit, int length, const void* payload)
{
    char call[64];
    snprintf(call, sizeof call, "attract_StateCallback(%d,%d,%d)", unit, length,
             length > 0 ? *(const unsigned char*)payload : -1);
    RecordCall(call);
}

class GamenetReliable : public Gamenet
{
  protected:
    void SetUp() override
    {
        Gamenet::SetUp();
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
        Gamenet_Hooks.pfnAttractState = _RecordAttractState;
        highscore_RestoreDefaults();
    }
    void TearDown() override
    {
        Calltrace_pHook = nullptr;
        highscore_RestoreDefaults();
    }
};

TEST_F(GamenetReliable, AMessageToThisUnitAndAnotherIsHandledHereAtOnceAndSentOnce)
{
    const uint8_t payload[3] = {7, 8, 9};
    EXPECT_EQ(0, gamenet_SendUserMessage(0x5, 0, 3, payload));
    EXPECT_EQ(std::vector<std::string>{"attract_StateCallback(0,3,7)"}, RecordedCalls);
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(1u, sent.size());
    const Datagram& d = sent[0].bytes;
    EXPECT_EQ(rig.Address(2), sent[0].toAddr);
    ASSERT_EQ(224u, d.size());
    EXPECT_EQ(0x4u, wire_U16(d, 0));
    EXPECT_EQ((uint32_t)GAMENET_MSG_RELIABLE, wire_U8(d, 12));
    EXPECT_EQ(0u, wire_U32(d, 16)); // channel
    EXPECT_EQ(0u, wire_U32(d, 20)); // first id after clearing
    EXPECT_EQ(3u, wire_U32(d, 24));
    EXPECT_EQ(9u, wire_U8(d, 30));
    EXPECT_EQ(0u, wire_U8(d, 31)); // past the length: zeros
    EXPECT_EQ(-1, gamenet_SendUserMessage(0x2, 1, 3, payload));
    EXPECT_EQ(-1, gamenet_SendUserMessage(0x2, 0, 197, payload));
}

TEST_F(GamenetReliable, WithoutAcknowledgementAMessageGoesFourTimesThenItsRecordIsFreed)
{
    const uint8_t payload[1] = {1};
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(0, gamenet_SendUserMessage(0x2, 0, 1, payload)) << i;
    EXPECT_EQ(-2, gamenet_SendUserMessage(0x2, 0, 1, payload));
    rig.TakeSent();
    for (int pass = 0; pass < 5; pass++)
        Work();
    std::vector<Datagram> toUnit1 = Of(rig.TakeSent(), rig, 1, GAMENET_MSG_RELIABLE);
    EXPECT_EQ(32u * 3u, toUnit1.size());                       // three resends each after the first send
    EXPECT_EQ(0, gamenet_SendUserMessage(0x2, 0, 1, payload)); // records back in the pool
}

TEST_F(GamenetReliable, AcknowledgementsSettleOnlyTheirSendersPart)
{
    const uint8_t payload[1] = {1};
    ASSERT_EQ(0, gamenet_SendUserMessage(0x6, 0, 1, payload)); // id 0
    rig.TakeSent();
    Send(1, wire_Signal(1, 0x1, GAMENET_ATTRACT, GAMENET_SIG_ACK, 1, 0));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    EXPECT_TRUE(Of(sent, rig, 1, GAMENET_MSG_RELIABLE).empty());
    EXPECT_EQ(1u, Of(sent, rig, 2, GAMENET_MSG_RELIABLE).size()); // still waiting for unit 2
    Send(2, wire_Signal(2, 0x1, GAMENET_ATTRACT, GAMENET_SIG_ACK, 1, 0));
    Work();
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 2, GAMENET_MSG_RELIABLE).empty());
}

// Ids are per sender: the acknowledgement of unit 1's message goes back to unit 1 alone, so it cannot
// settle another unit's message of the same id.
TEST_F(GamenetReliable, AReceivedMessageIsHandledAndAcknowledgedToItsSenderAlone)
{
    gamenet_SetState(GAMENET_JOIN);
    Gamenet_nSynchronizedCounter = 12;
    rig.TakeSent();
    Send(1, wire_Reliable(1, 0x1, GAMENET_JOIN, 5, {42, 43}));
    EXPECT_EQ(std::vector<std::string>{"attract_StateCallback(1,2,42)"}, RecordedCalls);
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    std::vector<Datagram> acks;
    for (const LinkRig::Sent& s : sent)
        if (wire_U8(s.bytes, 12) == GAMENET_MSG_SIGNAL && wire_U32(s.bytes, 16) == GAMENET_SIG_ACK)
        {
            EXPECT_EQ(rig.Address(1), s.toAddr);
            acks.push_back(s.bytes);
        }
    ASSERT_EQ(1u, acks.size());
    EXPECT_EQ(0x2u, wire_U16(acks[0], 0));
    EXPECT_EQ(5u, wire_U32(acks[0], 28));
    EXPECT_EQ(12u, wire_U32(acks[0], 32));
}

TEST_F(GamenetReliable, MalformedReliableMessagesChangeNothing)
{
    Datagram tooLong = wire_Reliable(1, 0x1, GAMENET_ATTRACT, 1, {1});
    wire_Put32(tooLong, 24, 197);
    wire_Seal(tooLong);
    Datagram shortOne = wire_Reliable(1, 0x1, GAMENET_ATTRACT, 1, {1});
    shortOne.resize(200);
    wire_Seal(shortOne);
    const Datagram cases[] = {wire_Reliable(1, 0x1, GAMENET_ATTRACT, 1, {1}, 1), tooLong, shortOne};
    for (const Datagram& d : cases)
    {
        rig.TakeSent();
        Send(1, d);
        EXPECT_TRUE(RecordedCalls.empty());
        for (const Datagram& s : Of(rig.TakeSent(), rig, 1, GAMENET_MSG_SIGNAL))
            EXPECT_NE((uint32_t)GAMENET_SIG_ACK, wire_U32(s, 16));
    }
}

namespace
{
// Table 4 as the defaults fill it, with one entry replaced.
void Table(WireHighScore out[10], int replace = -1, WireHighScore with = {})
{
    const HighScoreTable_t* t = highscore_GetTrackTimes(4);
    for (int i = 0; i < 10; i++)
    {
        out[i].value = t->aHotTimes[i].nTimeHundredths;
        out[i].truck = t->aHotTimes[i].nTruckId;
        memcpy(out[i].initials, t->aHotTimes[i].aInitials, 3);
    }
    if (replace >= 0)
        out[replace] = with;
}
} // namespace

TEST_F(GamenetReliable, AHighScoreTableIsMergedAndAnsweredWhenItChangedOrWhenAsked)
{
    WireHighScore t[10];
    // A new second place: merged, and this cabinet's table goes back to all, flag 1 (no answer wanted).
    Table(t, 2, {15100, 3, {'J', 'O', 'E'}});
    Send(1, wire_HighScores(1, 4, 0, 1, t));
    EXPECT_EQ(15100u, highscore_GetTrackTimes(4)->aHotTimes[1].nTimeHundredths);
    EXPECT_EQ(15142u, highscore_GetTrackTimes(4)->aHotTimes[2].nTimeHundredths);
    std::vector<Datagram> answers = Of(rig.TakeSent(), rig, 1, GAMENET_MSG_HIGHSCORES);
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(0xFu, wire_U16(answers[0], 0));
    EXPECT_EQ(4u, wire_U8(answers[0], 16));
    EXPECT_EQ(0u, wire_U8(answers[0], 17));
    EXPECT_EQ(1u, wire_U16(answers[0], 18));
    EXPECT_EQ(15100u, wire_U32(answers[0], 20 + 8 * 1));
    EXPECT_EQ(3u, wire_U8(answers[0], 24 + 8 * 1));
    EXPECT_EQ((uint32_t)'J', wire_U8(answers[0], 25 + 8 * 1));
    // The same table again: nothing changes, and with the flag set nothing is answered ...
    Table(t);
    Send(1, wire_HighScores(1, 4, 0, 1, t));
    EXPECT_TRUE(Of(rig.TakeSent(), rig, 1, GAMENET_MSG_HIGHSCORES).empty());
    // ... with the flag clear it is.
    Send(1, wire_HighScores(1, 4, 0, 0, t));
    EXPECT_EQ(1u, Of(rig.TakeSent(), rig, 1, GAMENET_MSG_HIGHSCORES).size());
    // Lap tables likewise, and only in the attract state.
    Table(t, 0, {100, 1, {'A', 'B', 'C'}});
    gamenet_SetState(GAMENET_INITIALS);
    Send(1, wire_HighScores(1, 4, 1, 0, t));
    EXPECT_NE(100u, highscore_GetLapTimes(4)->aHotTimes[0].nTimeHundredths);
    gamenet_SetState(GAMENET_ATTRACT);
    Send(1, wire_HighScores(1, 4, 1, 0, t));
    EXPECT_EQ(100u, highscore_GetLapTimes(4)->aHotTimes[0].nTimeHundredths);
}

// A table with any entry or field out of range is ignored whole: nothing merged, nothing answered.
TEST_F(GamenetReliable, ATableWithABadEntryIsIgnoredWhole)
{
    const struct
    {
        const char* name;
        int replace;
        WireHighScore entry;
        uint32_t index, bLap, flag;
    } cases[] = {
        {"zero time", 9, {0, 1, {'A', 'A', 'A'}}, 4, 0, 0},
        {"time of an hour", 9, {360000, 1, {'A', 'A', 'A'}}, 4, 0, 0},
        {"score of a million", 9, {1000000, 1, {'A', 'A', 'A'}}, 18, 0, 0},
        {"truck 16", 9, {20100, 16, {'A', 'A', 'A'}}, 4, 0, 0},
        {"lower-case initial", 9, {20100, 1, {'A', 'b', 'A'}}, 4, 0, 0},
        {"control character", 9, {20100, 1, {'A', '\n', 'A'}}, 4, 0, 0},
        {"race table 21", -1, {}, 21, 0, 0},
        {"lap table 18", -1, {}, 18, 1, 0},
        {"kind 2", -1, {}, 4, 2, 0},
        {"flag 2", -1, {}, 4, 0, 2},
    };
    WireHighScore good = {100, 2, {'Z', '9', ' '}};
    for (const auto& c : cases)
    {
        WireHighScore t[10];
        Table(t, 0, good); // a new best that would be merged
        if (c.replace >= 0)
            t[c.replace] = c.entry;
        rig.TakeSent();
        Send(1, wire_HighScores(1, c.index, c.bLap, c.flag, t));
        EXPECT_NE(100u, highscore_GetTrackTimes(4)->aHotTimes[0].nTimeHundredths) << c.name;
        EXPECT_NE(100u, highscore_GetLapTimes(4)->aHotTimes[0].nTimeHundredths) << c.name;
        EXPECT_TRUE(Of(rig.TakeSent(), rig, 1, GAMENET_MSG_HIGHSCORES).empty()) << c.name;
    }
    WireHighScore t[10];
    Table(t, 0, good);
    Send(1, wire_HighScores(1, 4, 0, 0, t));
    EXPECT_EQ(100u, highscore_GetTrackTimes(4)->aHotTimes[0].nTimeHundredths);
}

// A player lost during a race counts as a lost link once; heard again after the race, as a relink.
TEST_F(GamenetReliable, LostLinksAndRelinksAreCounted)
{
    unsigned lost = Audits.SystemStats.nNumLostLinksDuringARace;
    unsigned relinks = Audits.SystemStats.nNumRelinks;
    Info(0).StartData.nJoinList = 0x7;
    Gamenet_nOtherPlayers = 0x6;
    Gamenet_nOtherPlayersAtRaceLaunch = 0x6;
    gamenet_SetState(GAMENET_SYNCH);
    gamenet_DropUnit(2);
    gamenet_DropUnit(2);
    network_DropUnit(2);
    EXPECT_EQ(lost + 1, Audits.SystemStats.nNumLostLinksDuringARace);
    // Still dropped: its datagrams are not taken, so it is not heard again.
    uint32_t code, archive;
    network_GetVersion(&code, &archive, nullptr);
    Send(2, wire_HereIAm(2, 0xF, rig.Address(2), code, archive, 1));
    Work();
    EXPECT_EQ(relinks, Audits.SystemStats.nNumRelinks);
    // After the race the drop list is cleared and the unit is heard: one relink.
    gamenet_ClearRace();
    gamenet_SetState(GAMENET_ATTRACT);
    Send(2, wire_HereIAm(2, 0xF, rig.Address(2), code, archive, 1));
    Work();
    Work();
    EXPECT_EQ(relinks + 1, Audits.SystemStats.nNumRelinks);
    // Outside a race a drop is no lost link.
    gamenet_DropUnit(3);
    EXPECT_EQ(lost + 1, Audits.SystemStats.nNumLostLinksDuringARace);
}
