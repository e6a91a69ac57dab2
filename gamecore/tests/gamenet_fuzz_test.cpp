// Random mutations of sound datagrams through the receive pass and the game link's handlers (fixed seed).
#include "gamecore/gamenet.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"

#include <gtest/gtest.h>

#include <random>

// Sound datagrams of every type, kind and signal code from units 1-3, to mutate.
static std::vector<Datagram> _Corpus(LinkRig& rig, uint32_t code, uint32_t archive)
{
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
        for (uint32_t sig : {2u, 3u, 4u, 8u, 9u, 10u})
            corpus.push_back(wire_Signal(u, 0xF, 1u << (sig % 6), sig, sig & 1, 0x7, 0xF, u));
    }
    return corpus;
}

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
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };

    for (int i = 0; i < 20000; i++)
    {
        if (i % 100 == 0)
        {
            // Back to a linked start: every peer known and accepted, the link in some state.
            gamenet_ClearRace();
            network_SetDropEventCallback(gamenet_UnitDropCallback);
            for (int u = 1; u < 4; u++)
                rig.Inject(u, 0, wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 1));
            gamenet_SetState(aState[pick(6)]);
            if (pick(2))
                network_SetRollCall(0xE, 1.5f);
        }
        Datagram d = corpus[pick((int)corpus.size())];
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
                    d.resize(pick((int)d.size() + 1));
                    break;
                case 3:
                    for (int n = pick(64); n > 0 && d.size() < 300; n--)
                        d.push_back((uint8_t)rng());
                    break;
                case 4: // a header field: destination, source, type, dropped mask or length
                    if (d.size() >= 8)
                    {
                        const int aOffset[] = {0, 2, 4, 5, 6};
                        d[aOffset[pick(5)]] = aInteresting[pick(sizeof aInteresting)];
                    }
                    break;
                case 5: // a game field: kind, state, signal code or an argument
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
        int from = pick(8) ? 1 + pick(3) : pick(4);
        rig.Inject(from, 0, d);
        rig.Advance(pick(100) * 0.001);
        gamenet_Work();

        ASSERT_EQ(0u, network_GetUnitFilter() & ~0xFu) << i;
        ASSERT_EQ(0u, network_UnitsDroppedThisSession() & ~0xEu) << i;
        ASSERT_EQ(0u, Gamenet_nDroppedPlayers & ~0xFu) << i;
        ASSERT_EQ(0u, Gamenet_nState & (Gamenet_nState - 1)) << i;
        ASSERT_NE(0u, Gamenet_nState & 0x3Fu) << i;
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
    gamenet_Work();
    rig.Inject(2, 0, wire_Signal(2, 0xF, GAMENET_JOIN, GAMENET_SIG_STATE, 1, GAMENET_JOIN));
    rig.Advance(0.001);
    gamenet_Work();
    gamenet_Work();
    EXPECT_TRUE(gamenet_WhoIsInMode(GAMENET_JOIN, -1) & 0x4);
}
