// Random mutations of sound datagrams through the receive pass and the game link's handlers (fixed seed).
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_wire.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"

#include <gtest/gtest.h>

#include <random>

// Sound datagrams of every type, kind and signal code from units 1-3, to mutate.
static std::vector<Datagram> _Corpus(LinkRig& rig, uint32_t code, uint32_t archive)
{
    // Each of the three peers contributes 24 datagrams, so the corpus holds 72. The lists below
    // pair up by index, so a new kind needs its own length here.
    std::vector<Datagram> corpus;
    for (uint32_t u = 1; u < 4; u++)
    {
        corpus.push_back(wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 0));
        corpus.push_back(wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 1));
        corpus.push_back(wire_Ping(u, 0x1, 5, 0));
        corpus.push_back(wire_DropUnit(u, 0xF, (u + 1) & 3));
        const int aLength[] = {52, 36, 68, 100, 40, 224};
        for (uint32_t kind = 0; kind < 6; kind++)
            corpus.push_back(wire_Game(u, 0xF, kind, 1u << (u + kind) % 6, u, aLength[kind]));
        // The state is bit sig % 6, so code 8 goes out with state 0x4. Codes 11 and 12 carry unit
        // u ^ 1 as their argument (1 gives 0, 2 gives 3, 3 gives 2), which is never the sender.
        for (uint32_t sig : {2u, 3u, 4u, 8u, 9u, 10u, 11u, 12u})
            corpus.push_back(
                wire_Signal(u, 0xF, 1u << (sig % 6), sig, sig & 1, sig > 10 ? u ^ 1 : 0x7, 0xF, u));
        const uint32_t controls[6] = {u, 1, 2, 3, 4, 5};
        // The join list holds units 0 and 1 plus the sender: unit 2 sends 0x7, unit 3 sends 0xB.
        corpus.push_back(wire_StartData(u, GAMENET_JOIN, 0x3 | 1u << u, 0x1, (int)u, 3, 1, 2));
        corpus.push_back(wire_StartData(u, GAMENET_SYNCH, 0xF, 0xF, (int)u, 3, 1, 2, 0, 1));
        corpus.push_back(wire_Controls(u, 0x1, 0, controls, 0x10, 0));
        corpus.push_back(wire_Controls(u, 0x1, 1, controls, 0, 0, GAMENET_MSG_RELAYED_CONTROLS, u ^ 1));
        corpus.push_back(wire_Reliable(u, 0x1, GAMENET_ATTRACT, u, {1, 2, 3}));
        WireHighScore table[10];
        for (int i = 0; i < 10; i++)
            table[i] = {20000u + 700u * i, (uint8_t)i, {'A', 'B', (char)('0' + i)}};
        corpus.push_back(wire_HighScores(u, 4, u & 1, 0, table));
    }
    return corpus;
}

// Keeps one linked cabinet running while 20000 datagrams arrive, and after each one checks the
// unit masks, the link state and everything sent. The state carries over from datagram to datagram
// within a round of 100, so damage done by one can show up at a later one.
TEST(GamenetFuzz, MutatedDatagramsNeverBreakTheLink)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
    ASSERT_EQ(1, rig.StartUnit(0, 0));
    ASSERT_EQ(1, gamenet_ModuleInit());
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    uint32_t code, archive;
    network_GetVersion(&code, &archive, nullptr);
    std::vector<Datagram> corpus = _Corpus(rig, code, archive);
    const uint32_t aState[] = {GAMENET_ATTRACT, GAMENET_JOIN,     GAMENET_RACE,
                               GAMENET_SYNCH,   GAMENET_POSTRACE, GAMENET_INITIALS};
    const uint8_t aInteresting[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 12, 20, 28, 36, 52, 0x7F, 0x80, 0xFE, 0xFF};
    // The seed makes every run draw the same sequence, so the iteration number printed by a
    // failing check leads back to its datagram. Adding or removing a draw changes all the cases
    // after it.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined, hence the checks for
    // an empty datagram below.
    auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };

    for (int i = 0; i < 20000; i++)
    {
        if (i % 100 == 0)
        {
            // Back to a linked start: every peer known and accepted, the link in some state.
            gamenet_ClearRace();
            network_SetDropEventCallback(gamenet_UnitDropCallback);
            // Inject only queues these; the gamenet_Work call at the end of this iteration
            // receives them.
            for (int u = 1; u < 4; u++)
                rig.Inject(u, 0, wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 1));
            gamenet_SetState(aState[pick(6)]);
            // Half the rounds run with a roll call of units 1-3. The steps below average about 50
            // ms, so 100 of them cover roughly 5 s, long enough for a silent peer to exceed 1.5 s.
            if (pick(2))
                network_SetRollCall(0xE, 1.5f);
            if (Gamenet_nState == GAMENET_RACE || Gamenet_nState == GAMENET_SYNCH)
                Gamenet_nOtherPlayers = 0xE; // a race: controls, drop votes and relays are taken
        }
        // A copy, so the corpus stays sound and mutations never pile up from one iteration to the
        // next.
        Datagram d = corpus[pick((int)corpus.size())];
        // Zero to three mutations stack on the same copy. With zero, a quarter of the traffic
        // stays sound and keeps the link moving through its normal paths.
        for (int m = pick(4); m > 0; m--)
        {
            switch (pick(6))
            {
                case 0:
                    if (!d.empty())
                        d[pick((int)d.size())] ^= (uint8_t)(1u << pick(8));
                    break;
                case 1:
                    if (!d.empty())
                        d[pick((int)d.size())] = aInteresting[pick(sizeof aInteresting)];
                    break;
                case 2:
                    // The new length runs from 0 to the present size, so a later mutation of the
                    // same copy may find it empty.
                    d.resize(pick((int)d.size() + 1));
                    break;
                case 3:
                    // Growth stops at 300 bytes, beyond the 255 that the link itself may send.
                    for (int n = pick(64); n > 0 && d.size() < 300; n--)
                        d.push_back((uint8_t)rng());
                    break;
                case 4: // a header field: destination, source, type, dropped mask or length
                    // Eight bytes cover the whole header, including the two-byte length at offset
                    // 6. Only one byte of a field is replaced.
                    if (d.size() >= 8)
                    {
                        const int aOffset[] = {0, 2, 4, 5, 6};
                        d[aOffset[pick(5)]] = aInteresting[pick(sizeof aInteresting)];
                    }
                    break;
                case 5: // a game field: kind, state, signal code or an argument
                    // The last field starts at offset 32 and is four bytes long, hence the minimum
                    // of 36.
                    if (d.size() >= 36)
                    {
                        const int aOffset[] = {12, 13, 16, 20, 28, 32};
                        d[aOffset[pick(6)]] = aInteresting[pick(sizeof aInteresting)];
                    }
                    break;
            }
        }
        if (pick(10) < 8)
            wire_SealSum(d); // the mutated contents then reach the later checks
        // The sending address is drawn apart from the source written in the datagram, so the two
        // often disagree. One time in eight the draw includes unit 0, this cabinet's own address.
        int from = pick(8) ? 1 + pick(3) : pick(4);
        rig.Inject(from, 0, d);
        rig.Advance(pick(100) * 0.001);
        gamenet_Work();

        ASSERT_EQ(0u, network_GetUnitFilter() & ~0xFu) << i;
        // Bit 0 is excluded: this unit must never count itself as dropped, though unit 3's
        // DropUnit in the corpus names unit 0.
        ASSERT_EQ(0u, network_UnitsDroppedThisSession() & ~0xEu) << i;
        ASSERT_EQ(0u, Gamenet_nDroppedPlayers & ~0xFu) << i;
        // The state must be exactly one of the six bits. n & (n - 1) is 0 for a single bit (4 & 3)
        // but not for two (6 & 5 is 4); the next check rules out zero and higher bits.
        ASSERT_EQ(0u, Gamenet_nState & (Gamenet_nState - 1)) << i;
        ASSERT_NE(0u, Gamenet_nState & 0x3Fu) << i;
        // Whatever came in, each datagram sent must be well formed: addressed to a peer, with a
        // valid sum, and a length field equal to its real size.
        for (const LinkRig::Sent& s : rig.TakeSent())
        {
            ASSERT_EQ(rig.Address(0), s.fromAddr) << i;
            ASSERT_EQ(5280, s.fromPort) << i;
            ASSERT_TRUE(s.toAddr == rig.Address(1) || s.toAddr == rig.Address(2) ||
                        s.toAddr == rig.Address(3))
                << i;
            ASSERT_EQ(8009, s.toPort) << i;
            ASSERT_LE(s.bytes.size(), 255u) << i;
            ASSERT_TRUE(wire_SumOk(s.bytes)) << i;
            ASSERT_EQ(s.bytes.size(), wire_U16(s.bytes, 6)) << i;
            ASSERT_LE(wire_U8(s.bytes, 4), 3u) << i;
        }
    }
    // After all that, the link still works: a fresh peer is known and its state is seen.
    network_ResetDropList();
    rig.Inject(2, 0, wire_HereIAm(2, 0xF, rig.Address(2), code, archive, 1));
    // This pass must receive the announcement before the signal is injected, because a pass takes
    // the other units before it receives.
    gamenet_Work();
    rig.Inject(2, 0, wire_Signal(2, 0xF, GAMENET_JOIN, GAMENET_SIG_STATE, 1, GAMENET_JOIN));
    rig.Advance(0.001);
    gamenet_Work();
    gamenet_Work();
    EXPECT_TRUE(gamenet_WhoIsInMode(GAMENET_JOIN, -1) & 0x4);
}

// Every reader on mutated game messages of every kind and on random lengths: never a read past the bytes
// (the sanitizer build shows it), and whatever is taken has every field in range.
TEST(GamenetFuzz, ReadersTakeOnlySoundMessages)
{
    const uint32_t controls[6] = {1, 2, 3, 4, 5, 6};
    WireHighScore table[10];
    for (int i = 0; i < 10; i++)
        table[i] = {20000u + 700u * i, (uint8_t)i, {'A', 'B', (char)('0' + i)}};
    const std::vector<Datagram> corpus = {
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_DROP_VOTE, 0, 2, 5),
        wire_Signal(1, 0xF, GAMENET_RACE, GAMENET_SIG_RELAY_REQUEST, 1, 2, 5),
        wire_StartData(1, GAMENET_JOIN, 0x3, 0x1, 1, 3, 1, 2),
        wire_Controls(1, 0x1, 0, controls, 0x10, 0),
        wire_Controls(1, 0x1, 1, controls, 0, 0, GAMENET_MSG_RELAYED_CONTROLS, 2),
        wire_Reliable(1, 0x1, GAMENET_ATTRACT, 1, {1, 2, 3}),
        wire_HighScores(1, 4, 1, 0, table),
    };
    // These values straddle the limits checked below: 3 and 4 for units, 15 and 16 for trucks, 18
    // to 21 for table indexes, and 0xC4, which is 196, for the reliable length.
    const uint8_t aInteresting[] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 18, 19, 20, 21, 0x7F, 0x80, 0xC4, 0xFF};
    std::mt19937 rng(77);
    int taken[5] = {}, refused[5] = {};
    for (int i = 0; i < 100000; i++)
    {
        Datagram d = corpus[rng() % corpus.size()];
        // Must come before the resize, which can leave the datagram empty and make this remainder
        // undefined.
        for (int m = (int)(rng() % 3); m > 0; m--)
            d[rng() % d.size()] = aInteresting[rng() % sizeof aInteresting];
        // One message in 16 gets a length from 0 to 299: it is cut short, or filled up with one
        // repeated random byte.
        if (rng() % 16 == 0)
            d.resize(rng() % 300, (uint8_t)rng());
        const uint8_t* p = d.data();
        int length = (int)d.size();
        GamenetSignal_t sig;
        GamenetStartDataMsg_t start;
        GamenetControlsMsg_t ctl;
        GamenetReliableMsg_t reliable;
        GamenetHighScoreMsg_t scores;
        // Every reader gets every message, so each must also refuse the kinds that belong to the
        // others.
        const int ok[5] = {
            gamenet_ParseSignal(p, length, &sig),        gamenet_ParseStartData(p, length, &start),
            gamenet_ParseControls(p, length, &ctl),      gamenet_ParseReliable(p, length, &reliable),
            gamenet_ParseHighScores(p, length, &scores),
        };
        for (int k = 0; k < 5; k++)
            (ok[k] ? taken : refused)[k]++;
        if (ok[0])
        {
            // Only these two codes name a unit in the first argument; the other codes may carry
            // any value there.
            bool bNamesUnit = sig.nCode == GAMENET_SIG_DROP_VOTE || sig.nCode == GAMENET_SIG_RELAY_REQUEST;
            ASSERT_TRUE(!bNamesUnit || sig.nArg1 < 4u);
        }
        if (ok[1])
        {
            ASSERT_EQ(0u, (start.Data.nJoinList | start.Data.nReadyList) & ~0xFu);
            ASSERT_TRUE(start.Data.nTrack >= -1 && start.Data.nTrack < RACE_NUM_TRACKS);
            ASSERT_TRUE(start.Data.nTruck >= -1 && start.Data.nTruck < 16);
            ASSERT_TRUE(start.Data.nGame >= -1 && start.Data.nGame < 5);
        }
        // Plain controls must have flag 1, while in relayed ones the flag is the unit whose
        // controls they are, 0 to 3.
        ASSERT_TRUE(!ok[2] || (ctl.Header.nKind == GAMENET_MSG_CONTROLS ? ctl.nFlag == 1 : ctl.nFlag < 4));
        ASSERT_TRUE(!ok[3] || reliable.nLength <= 196u);
        if (ok[4])
        {
            // Lap tables have fewer places, so index 18 is out of range for them but valid for the
            // other tables.
            ASSERT_LT(scores.nIndex, scores.bLap ? 18 : 21);
            for (const GamenetHighScoreEntry_t& e : scores.aEntries)
                ASSERT_TRUE(e.nValue != 0 && e.nTruck < 16);
        }
    }
    // Without these counts the range checks could pass by never running. About 4460 copies of each
    // corpus entry go through untouched (100000 / 7 / 3 * 15 / 16), well above the 1000 asked for.
    for (int k = 0; k < 5; k++)
    {
        EXPECT_GT(taken[k], 1000) << k;
        EXPECT_GT(refused[k], 1000) << k;
    }
}
