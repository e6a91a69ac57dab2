// The network transport: datagram layout, sending rules, the receive pass and its checks, HereIAm, roll call.
#include "console/network.h"
#include "testsupport/lowtest.h"
#include "platform/clock/clock.h"
#include "platform/net/net.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// One cabinet (unit 0) on the in-memory network; the tests play its peers.
class Transport : public LowTest
{
  protected:
    LinkRig rig{{network_ContextRegions}, 1};
    // Read from the running transport in SetUp, so a HereIAm built from them matches this cabinet;
    // a test makes a mismatch by changing one of them.
    uint32_t code = 0, archive = 0;

    // The 0.1 s counts towards the half-second pulse: PulsesAHereIAmEveryHalfSecond adds 0.45 s,
    // reaches 0.55 s and expects the HereIAm then.
    void SetUp() override
    {
        ASSERT_EQ(1, rig.StartUnit(0, 0));
        network_GetVersion(&code, &archive, nullptr);
        rig.Advance(0.1);
    }

    // Runs one receive pass. With the link up the list pointer is non-null even when nothing was
    // listed; a null pointer is what a disabled transport returns.
    NetMessageHeader_t** Receive()
    {
        NetMessageHeader_t** list = network_Receive();
        EXPECT_NE(nullptr, list);
        return list;
    }

    // The list ends at its first null entry. A null list counts as 0, so a failed Receive shows up
    // as a wrong count instead of a crash.
    static int Count(NetMessageHeader_t** list)
    {
        int n = 0;
        while (list && list[n])
            n++;
        return n;
    }

    // Makes unit u known with a compatible HereIAm that wants no answer.
    void Know(int u)
    {
        // Sending to a lone unit and listing its game datagrams both need the unit to be known
        // first, so most tests start here.
        rig.Inject(u, 0, wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 1));
        Receive();
        ASSERT_TRUE(network_UnitsIveHeardFromIn(1.0) & (1u << u));
        // Empties the record of sent datagrams, so a test that follows sees just what its own
        // steps sent.
        rig.TakeSent();
    }

    NetDiagStats_t Diag(int u)
    {
        NetDiagStats_t stats[4];
        EXPECT_EQ(0, network_GetDiagStats(stats));
        return stats[u];
    }
};

TEST(TransportPure, UnitMasksAndRuns)
{
    // Only bits 0 to 3 stand for units: 0x30 holds none of them, 0xFF holds four, and 0x9 (binary
    // 1001) holds two.
    EXPECT_EQ(0, network_CountUnits(0x30));
    EXPECT_EQ(4, network_CountUnits(0xFF));
    EXPECT_EQ(2, network_CountUnits(0x9));

    int above = -7, below = -7;
    // 0xB is binary 1011, units 0, 1 and 3. The run around unit 1 stops at the gap at 2, so it is
    // 0x3 with no unit above and one below.
    EXPECT_EQ(0x3u, network_ContiguousUnitList(1, 0xB, &above, &below));
    EXPECT_EQ(0, above);
    EXPECT_EQ(1, below);
    // Unit 3 stands alone because 2 is missing; the run does not wrap round from 3 to 0.
    EXPECT_EQ(0x8u, network_ContiguousUnitList(3, 0xB, &above, &below));
    EXPECT_EQ(0, above);
    EXPECT_EQ(0, below);
    EXPECT_EQ(0xFu, network_ContiguousUnitList(1, 0xF, &above, &below));
    EXPECT_EQ(2, above);
    EXPECT_EQ(1, below);
    // The -7 marks show that the outputs are left unwritten when the unit is not in the mask (2 in
    // 0xB) or is out of range (9).
    above = below = -7;
    EXPECT_EQ(0u, network_ContiguousUnitList(2, 0xB, &above, &below));
    EXPECT_EQ(0u, network_ContiguousUnitList(9, 0xFF, &above, &below));
    EXPECT_EQ(-7, above);
    EXPECT_EQ(-7, below);
}

TEST(TransportPure, ErrorTexts)
{
    EXPECT_STREQ("WSAEWOULDBLOCK: Resource temporarily unavailable (Would block)",
                 ws_k8_ErrorToEnglish(10035));
    EXPECT_STREQ("WSAENETDOWN: Network is down", ws_k8_ErrorToEnglish(10050));
    EXPECT_STREQ("WSANOTINITIALISED: Successful WSAStartup() not yet performed", ws_k8_ErrorToEnglish(10093));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the wording free.
    EXPECT_EQ(0, std::string(ws_k8_ErrorToEnglish(-2)).rfind("WSAEDISCON:", 0));
    EXPECT_EQ(0, std::string(ws_k8_ErrorToEnglish(10071)).rfind("WSAEREMOTE:", 0));
    EXPECT_EQ(0, std::string(ws_k8_ErrorToEnglish(11004)).rfind("WSANO_DATA:", 0));
    EXPECT_STREQ("*Unknown error code*", ws_k8_ErrorToEnglish(10034));
    EXPECT_STREQ("*Unknown error code*", ws_k8_ErrorToEnglish(0));
    // Counting every recognised code over the whole range catches an entry that is lost or added
    // by mistake, which the samples above would miss.
    int known = 0;
    for (int code = -10; code < 12000; code++)
        known += std::string(ws_k8_ErrorToEnglish(code)) != "*Unknown error code*";
    EXPECT_EQ(51, known);
}

TEST(TransportPure, UnitNumberOutsideRangeBecomesZero)
{
    LinkRig rig({network_ContextRegions}, 1);
    rig.Use(0);
    // Values on both sides of 0 to 3 are tried. The mask must fall back along with the number,
    // since it is 1 shifted left by the unit.
    for (int unit : {-1, 4, 5, 255})
    {
        network_SetUnitNum(unit);
        EXPECT_EQ(0u, Network_nUnitId) << unit;
        EXPECT_EQ(1u, Network_nUnitIdBitmask) << unit;
    }
    network_SetUnitNum(3);
    EXPECT_EQ(8u, Network_nUnitIdBitmask);
}

TEST_F(Transport, DatagramsCarryTheHeaderAndByteSum)
{
    // A message to unit 2 alone is refused until that unit is known. Dropping unit 3 then puts bit
    // 3 (0x8) in the mask checked below, and TakeSent discards whatever the drop sent.
    Know(2);
    network_DropUnit(3);
    rig.TakeSent();
    ASSERT_EQ(1, network_message_Ping(0, 0x4, 0xABCDEF01));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(1u, sent.size());
    const Datagram& d = sent[0].bytes;
    // The header takes 12 bytes: destination mask at 0, source at 2, type at 4, dropped units at
    // 5, length at 6, and the sum with its complement from 8. Two 32-bit ping words make it 20.
    ASSERT_EQ(20u, d.size());
    EXPECT_EQ(0x4u, wire_U16(d, 0));
    EXPECT_EQ(0u, wire_U16(d, 2));
    EXPECT_EQ(3u, wire_U8(d, 4));
    EXPECT_EQ(0x8u, wire_U8(d, 5)); // the dropped-units mask rides on every datagram
    EXPECT_EQ(20u, wire_U16(d, 6));
    EXPECT_TRUE(wire_SumOk(d));
    EXPECT_EQ(0xABCDEF01u, wire_U32(d, 12));
    // Zero marks a ping that asks for a reply; an answer carries 1 here, as
    // PingRequestIsAnsweredToTheAskerAlone checks.
    EXPECT_EQ(0u, wire_U32(d, 16));
    EXPECT_EQ(rig.Address(0), sent[0].fromAddr);
    // Datagrams leave from one port and go to another: 8009 is the port on which a cabinet
    // receives.
    EXPECT_EQ(5280, sent[0].fromPort);
    EXPECT_EQ(rig.Address(2), sent[0].toAddr);
    EXPECT_EQ(8009, sent[0].toPort);
}

TEST_F(Transport, ToSeveralUnitsGoesOnceToEachOtherUnitsAddress)
{
    // Mask 0xF includes the sender itself, yet no copy goes to unit 0. Unlike a message to a
    // single unit, this one goes out while no peer is known.
    ASSERT_EQ(1, network_message_HereIAm(0, 0xF));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(3u, sent.size());
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(rig.Address(i + 1), sent[i].toAddr);
        EXPECT_EQ(8009, sent[i].toPort);
        const Datagram& d = sent[i].bytes;
        ASSERT_EQ(28u, d.size());
        EXPECT_EQ(0u, wire_U8(d, 4));
        // The address is compared as it lies in memory, first byte lowest, so it is put together
        // by hand from the four bytes.
        EXPECT_EQ(rig.Address(0), (uint32_t)(d[12] | d[13] << 8 | d[14] << 16 | (uint32_t)d[15] << 24));
        EXPECT_EQ(code, wire_U32(d, 16));
        EXPECT_EQ(archive, wire_U32(d, 20));
        EXPECT_EQ(0u, wire_U32(d, 24));
        EXPECT_TRUE(wire_SumOk(d));
    }
    // The counter goes up once per message, not per datagram: three copies left, but it reads 1.
    EXPECT_EQ(1u, Network_nMessagesSent);
}

TEST_F(Transport, SendRefusesBadDestinationsLengthsAndUnknownUnits)
{
    Datagram d = wire_Game(0, 0xF, 1, 1, 0, 36);
    NetMessageHeader_t* h = (NetMessageHeader_t*)d.data();
    struct
    {
        uint16_t dest;
        uint16_t length;
    } cases[] = {{0x0, 36}, {0x30, 36}, {0x11, 36}, {0x2, 36}, {0xF, 256}, {0xF, 11}};
    for (auto c : cases)
    {
        // The buffer is made larger than the biggest length claimed, so a length of 256 stays
        // inside it. Growing may move the data, so the header pointer is taken again afterwards.
        d.resize(300);
        h = (NetMessageHeader_t*)d.data();
        h->nDestMask = c.dest;
        h->nLength = c.length;
        EXPECT_EQ(0, network_SendMessage(h)) << c.dest << " " << c.length;
    }
    EXPECT_TRUE(rig.TakeSent().empty());
    // With unit 2 known and a sound length the same buffer goes out, which shows that the refusals
    // came from the fields and not from the datagram itself.
    Know(2);
    h->nDestMask = 0x4;
    h->nLength = 36;
    EXPECT_EQ(1, network_SendMessage(h));
    EXPECT_EQ(1u, rig.TakeSent().size());
}

TEST_F(Transport, HereIAmMakesAUnitKnownAndAnswersARequest)
{
    rig.Inject(1, 0, wire_HereIAm(1, 0xF, rig.Address(1), code, archive, 0));
    // A HereIAm is used up inside the receive pass; it never reaches the caller's list.
    EXPECT_EQ(0, Count(Receive()));
    EXPECT_EQ(0x2u, network_UnitsIveHeardFromIn(1.0));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(3u, sent.size()); // the answer, to every other unit
    // The answer carries 1, meaning no answer wanted. Without that, two cabinets would go on
    // answering each other.
    EXPECT_EQ(1u, wire_U32(sent[0].bytes, 24));
    NetDiagStats_t s = Diag(1);
    EXPECT_EQ(1u, s.bKnown);
    EXPECT_EQ(rig.Address(1), s.nIPv4);
    EXPECT_EQ(1u, s.nMessageCount);
}

TEST_F(Transport, CodeAndArchiveMismatchesAreNotTaken)
{
    // Another program: neither answered nor known.
    rig.Inject(1, 0, wire_HereIAm(1, 0xF, rig.Address(1), code ^ 1, archive, 0));
    Receive();
    EXPECT_TRUE(rig.TakeSent().empty());
    // The refused peer's checksum is still kept in the diagnostics, so a mismatch can be shown
    // even though the unit stays unknown.
    NetDiagStats_t s = Diag(1);
    EXPECT_EQ(0u, s.bKnown);
    EXPECT_EQ(0u, s.bCodeCompatible);
    EXPECT_EQ(code ^ 1, s.nPeerCodeChecksum);

    // Another archive (only compared while one is open): answered, still not known.
    network_SetBuildIdentity(code, 0x1234);
    // The program checksum matches here, so only the archive differs. The last argument asks for
    // an answer, and one is sent even though the unit is not taken.
    rig.Inject(2, 0, wire_HereIAm(2, 0xF, rig.Address(2), code, 0x4321, 0));
    Receive();
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(1u, wire_U32(sent[0].bytes, 24));
    s = Diag(2);
    EXPECT_EQ(0u, s.bKnown);
    EXPECT_EQ(0u, s.bArchiveCompatible);
    EXPECT_EQ(1u, s.bCodeCompatible);

    // Their game datagrams are never handed on; they only bring a request for HereIAms.
    rig.Inject(1, 0, wire_Game(1, 0xF, 1, 1, 0, 36));
    rig.Inject(2, 0, wire_Game(2, 0xF, 1, 1, 0, 36));
    EXPECT_EQ(0, Count(Receive()));
    // Hearing a datagram is not enough to count as heard from: neither mismatched unit appears in
    // the mask.
    EXPECT_EQ(0u, network_UnitsIveHeardFromIn(1.0));
}

TEST_F(Transport, GameDatagramFromAnUnknownUnitAsksForHereIAms)
{
    rig.Inject(3, 0, wire_Game(3, 0xF, 1, 1, 0, 36));
    EXPECT_EQ(0, Count(Receive()));
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    // The game datagram is lost, but three HereIAms go out with the answer flag at 0, so the
    // unknown unit can introduce itself and its next datagrams are listed.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(0u, wire_U8(sent[0].bytes, 4));
    EXPECT_EQ(0u, wire_U32(sent[0].bytes, 24)); // please answer

    Know(3);
    rig.Inject(3, 0, wire_Game(3, 0xF, 1, 1, 0, 36));
    rig.Inject(3, 0, wire_Game(3, 0x2, 1, 1, 0, 36)); // not for us
    NetMessageHeader_t** list = Receive();
    ASSERT_EQ(1, Count(list));
    EXPECT_EQ(3u, list[0]->nSource);
    // Once the unit is known, its game datagrams no longer set off a request.
    EXPECT_TRUE(rig.TakeSent().empty());
}

// Every damaged datagram is dropped before anything acts on it: no reply, no state change, nothing listed.
TEST_F(Transport, MalformedDatagramsChangeNothing)
{
    Know(1);
    Datagram game = wire_Game(1, 0xF, 1, 1, 0, 36);
    // This HereIAm asks for an answer and comes from a unit not yet known, so wrongly taking it
    // would show twice: as a reply and as an address in the diagnostics.
    Datagram hereIAm = wire_HereIAm(2, 0xF, rig.Address(2), code, archive, 0);
    // Writes a false length and seals the sum again, so the length is the only thing wrong and the
    // sum check cannot hide the length check.
    auto withLength = [](Datagram d, uint32_t length)
    {
        wire_Put16(d, 6, length);
        wire_SealSum(d);
        return d;
    };
    // Cuts the datagram or pads it with zeros, then seals it, so it is consistent in itself but
    // has the wrong size for its type.
    auto resized = [](Datagram d, size_t n)
    {
        d.resize(n);
        wire_Seal(d);
        return d;
    };
    // Overwrites one field and seals the result, so the range check on that field has to do the
    // work. Source 0x100, for example, has a low byte of 0 and would pass for unit 0 if only that
    // byte were looked at.
    auto patched = [](Datagram d, int offset, uint32_t v, bool b32)
    {
        b32 ? wire_Put32(d, offset, v) : wire_Put16(d, offset, v);
        wire_Seal(d);
        return d;
    };
    Datagram badSum = game;
    // Changed after sealing, so the stored sum no longer fits the payload. The next case spoils
    // the complement alone and leaves the sum right.
    badSum[20] ^= 0x40;
    Datagram badComplement = game;
    wire_Put16(badComplement, 10, wire_U16(game, 10) ^ 0x0101);
    // The first 36 bytes are a sound game datagram and the rest is padding; a sound beginning must
    // not save a datagram that is too long.
    Datagram tooLong(300, 0);
    std::copy(game.begin(), game.end(), tooLong.begin());
    struct Case
    {
        const char* name;
        Datagram d;
        // The address the datagram arrives from, kept apart from the unit it claims to be, since
        // the two have to agree.
        uint32_t fromAddr;
    } cases[] = {
        {"empty", Datagram(), rig.Address(1)},
        {"short", Datagram(game.begin(), game.begin() + 11), rig.Address(1)},
        {"length 0", withLength(game, 0), rig.Address(1)},
        {"length above received", withLength(game, 40), rig.Address(1)},
        {"length below received", withLength(resized(game, 40), 36), rig.Address(1)},
        {"cut to the slot", tooLong, rig.Address(1)},
        {"bad sum", badSum, rig.Address(1)},
        {"bad complement", badComplement, rig.Address(1)},
        {"source 7", patched(game, 2, 7, false), rig.Address(1)},
        {"source 0x100", patched(game, 2, 0x100, false), rig.Address(1)},
        {"destination 0x31", patched(game, 0, 0x31, false), rig.Address(1)},
        {"unknown type", patched(game, 4, 9, false), rig.Address(1)},
        {"game of 35", resized(game, 35), rig.Address(1)},
        {"game of 225", resized(game, 225), rig.Address(1)},
        {"HereIAm of 24", resized(hereIAm, 24), rig.Address(2)},
        {"HereIAm of 32", resized(hereIAm, 32), rig.Address(2)},
        {"Ping of 28", resized(wire_Ping(1, 0xF, 5, 0), 28), rig.Address(1)},
        {"DropUnit of 16", resized(wire_DropUnit(1, 0xF, 2), 16), rig.Address(1)},
        {"DropUnit naming 40", wire_DropUnit(1, 0xF, 40), rig.Address(1)},
        {"DropUnit naming 4", wire_DropUnit(1, 0xF, 4), rig.Address(1)},
        {"HereIAm from another address", hereIAm, rig.Address(3)},
        {"HereIAm carrying an outside address",
         wire_HereIAm(2, 0xF, inet_addr("192.168.200.12"), code, archive, 0), rig.Address(2)},
    };
    for (const Case& c : cases)
    {
        // A drop may be counted in either counter, so their total is compared; each case must
        // raise it by exactly one.
        uint32_t failures = Network_nChecksumFailures + Network_nChecksumHeaderFailures;
        rig.InjectFrom(c.fromAddr, 0, c.d);
        EXPECT_EQ(0, Count(Receive())) << c.name;
        EXPECT_TRUE(rig.TakeSent().empty()) << c.name;
        // No time passes in the loop, so unit 1 stays inside the one-second window and must remain
        // the only unit heard from.
        EXPECT_EQ(0x2u, network_UnitsIveHeardFromIn(1.0)) << c.name;
        EXPECT_EQ(0xFu, network_GetUnitFilter()) << c.name;
        EXPECT_EQ(0u, network_UnitsDroppedThisSession()) << c.name;
        EXPECT_EQ(failures + 1, Network_nChecksumFailures + Network_nChecksumHeaderFailures) << c.name;
        for (int u = 0; u < 4; u++)
        {
            NetDiagStats_t s = Diag(u);
            EXPECT_EQ(1u, s.bCodeCompatible & s.bArchiveCompatible) << c.name;
            // Unit 0 shows its own address and unit 1 the one learnt through Know; units 2 and 3
            // must stay at 0, so no bad HereIAm left an address behind.
            EXPECT_EQ(u == 1 ? rig.Address(1) : u == 0 ? rig.Address(0) : 0u, s.nIPv4) << c.name << u;
        }
    }
    // The same datagrams, sound, are taken.
    rig.Inject(1, 0, game);
    EXPECT_EQ(1, Count(Receive()));
}

TEST_F(Transport, OwnAndFilteredDatagramsAreDropped)
{
    Know(1);
    uint32_t received = Network_nMessagesReceived;
    // A datagram that claims to come from this cabinet is dropped before it is counted, whereas
    // one stopped by the unit filter below still adds one to the received count.
    rig.Inject(0, 0, wire_Game(0, 0xF, 1, 1, 0, 36));
    EXPECT_EQ(0, Count(Receive()));
    EXPECT_EQ(received, Network_nMessagesReceived);
    // 0xD is binary 1101, every unit but 1.
    network_SetUnitFilter(0xD);
    rig.Inject(1, 0, wire_Game(1, 0xF, 1, 1, 0, 36));
    EXPECT_EQ(0, Count(Receive()));
    EXPECT_EQ(received + 1, Network_nMessagesReceived);
    // The setter returns the mask it replaces, and bits beyond the four units are cut off: 0xFF is
    // stored as 0xF.
    EXPECT_EQ(0xDu, network_SetUnitFilter(0xFF));
    EXPECT_EQ(0xFu, network_GetUnitFilter());
}

TEST_F(Transport, PingRequestIsAnsweredToTheAskerAlone)
{
    Know(2);
    rig.Inject(2, 0, wire_Ping(2, 0x1, 77, 0));
    // The last argument marks this one as a reply. Answering it as well would bounce pings back
    // and forth, so only 77 comes back.
    rig.Inject(2, 0, wire_Ping(2, 0x1, 78, 1));
    Receive();
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(rig.Address(2), sent[0].toAddr);
    EXPECT_EQ(77u, wire_U32(sent[0].bytes, 12));
    EXPECT_EQ(1u, wire_U32(sent[0].bytes, 16));
}

TEST_F(Transport, RollCallDropsRestampsOrWaitsByTheCallback)
{
    for (int u = 1; u < 4; u++)
        Know(u);
    // Static, so that the lambda below can reach it without a capture. The callback's result
    // decides: 0 drops the unit, 1 restamps it as if just heard, 2 leaves it waiting.
    static int s_aResult[4];
    s_aResult[1] = 0;
    s_aResult[2] = 1;
    s_aResult[3] = 2;
    // Reason 1 is silence in a roll call; reason 0 is a DropUnit message from a peer.
    network_SetDropEventCallback([](int unit, int reason) { return reason == 1 ? s_aResult[unit] : -1; });
    // Returns the mask that was in force before: 0 the first time, 0xE the second.
    EXPECT_EQ(0u, network_SetRollCall(0xE, 1.5f));
    EXPECT_EQ(0xEu, network_SetRollCall(0xE, 1.5f));
    rig.Advance(1.4);
    network_RunRollCall();
    EXPECT_EQ(0u, network_UnitsDroppedThisSession());
    // 1.4 + 0.2 = 1.6 s of silence is past the 1.5 s delay for all three units, but only unit 1
    // has the result 0 and is dropped.
    rig.Advance(0.2);
    network_RunRollCall();
    EXPECT_EQ(0x2u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0xDu, network_GetUnitFilter());
    // Unit 1 is told; the DropUnit goes to every other unit and names it.
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(2u, wire_U8(sent[0].bytes, 4));
    EXPECT_EQ(1u, wire_U32(sent[0].bytes, 12));

    // Unit 2 was restamped, unit 3 waits: after another 1.0 s only unit 3 is still silent past the delay.
    static int s_nCalls3 = 0;
    s_nCalls3 = 0;
    network_SetDropEventCallback(
        [](int unit, int)
        {
            s_nCalls3 += unit == 3;
            return unit == 3 ? 2 : 1;
        });
    // At 2.6 s, unit 2 has been silent for 1.0 s since its restamp at 1.6 s and is not asked
    // about, while unit 3 has been silent for the full 2.6 s.
    rig.Advance(1.0);
    network_RunRollCall();
    EXPECT_EQ(1, s_nCalls3);
    EXPECT_EQ(0x2u, network_UnitsDroppedThisSession());

    // Without a callback a silent unit is dropped.
    network_SetDropEventCallback(nullptr);
    // No time has passed since the last run: unit 3 is still overdue and joins unit 1 (0x8 | 0x2 =
    // 0xA), while unit 2 is still within its delay.
    network_RunRollCall();
    EXPECT_EQ(0xAu, network_UnitsDroppedThisSession());
}

TEST_F(Transport, SetRollCallWithANewDelayRestampsTheUnits)
{
    static int s_nCalls;
    s_nCalls = 0;
    network_SetDropEventCallback(
        [](int, int)
        {
            s_nCalls++;
            // Waiting neither drops nor restamps the unit, so the call count alone shows when it
            // is overdue.
            return 2;
        });
    Know(1);
    network_SetRollCall(0x2, 1.5f);
    rig.Advance(1.0);
    EXPECT_EQ(0x2u, network_SetRollCall(0x2, 1.5f)); // the same call restamps nothing
    // 1.0 + 0.6 = 1.6 s is past the delay only if the repeated call above left the stamp alone; a
    // restamp would leave just 0.6 s.
    rig.Advance(0.6);
    network_RunRollCall();
    EXPECT_EQ(1, s_nCalls);
    EXPECT_EQ(0x2u, network_SetRollCall(0x2, 1.0f)); // a new delay restamps every unit in the mask
    // Counted from the restamp, 0.9 s is inside the new 1.0 s delay and 1.1 s is past it. Without
    // the restamp the unit would already be overdue here.
    rig.Advance(0.9);
    network_RunRollCall();
    EXPECT_EQ(1, s_nCalls);
    rig.Advance(0.2);
    network_RunRollCall();
    EXPECT_EQ(2, s_nCalls);
}

TEST_F(Transport, DroppedUnitIsIgnoredWhileItsSenderRollCalls)
{
    Know(1);
    // The delay of 15 s never runs out here; what matters is whether unit 1 is in the roll call
    // mask.
    network_SetRollCall(0x2, 15.0f);
    rig.Inject(1, 0, wire_Header(0xF, 1, 1, 36, 0x1)); // unit 1 has dropped us
    EXPECT_EQ(0, Count(Receive()));
    // With the mask cleared, the same datagram is listed although its sender still marks this
    // cabinet as dropped.
    network_SetRollCall(0, 15.0f);
    rig.Inject(1, 0, wire_Header(0xF, 1, 1, 36, 0x1));
    EXPECT_EQ(1, Count(Receive()));
}

TEST_F(Transport, DropUnitMessageDropsUnlessTheCallbackObjects)
{
    Know(1);
    Know(2);
    // The meaning of the result differs from a roll call only in effect: 1 refuses the drop of
    // unit 3, and 0 lets the others go ahead.
    network_SetDropEventCallback([](int unit, int reason) { return reason == 0 && unit == 3 ? 1 : 0; });
    rig.Inject(1, 0, wire_DropUnit(1, 0xF, 3)); // refused by the callback
    // The callback returns 0 for unit 0, so it is the transport itself that refuses to drop its
    // own unit.
    rig.Inject(1, 0, wire_DropUnit(1, 0xF, 0)); // this unit: never
    Receive();
    EXPECT_EQ(0u, network_UnitsDroppedThisSession());
    rig.Inject(1, 0, wire_DropUnit(1, 0xF, 2));
    Receive();
    EXPECT_EQ(0x4u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0xBu, network_GetUnitFilter());
    // Forgetting the drops also lets the units back through the filter: 0xB becomes 0xF again.
    network_ResetDropList();
    EXPECT_EQ(0u, network_UnitsDroppedThisSession());
    EXPECT_EQ(0xFu, network_GetUnitFilter());
}

TEST_F(Transport, PulsesAHereIAmEveryHalfSecond)
{
    Receive();
    EXPECT_TRUE(rig.TakeSent().empty());
    rig.Advance(0.45);
    Receive();
    std::vector<LinkRig::Sent> sent = rig.TakeSent();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(1u, wire_U32(sent[0].bytes, 24));
    // Only 0.4 s after the last pulse, so nothing is due yet.
    rig.Advance(0.4);
    Receive();
    EXPECT_TRUE(rig.TakeSent().empty());
}

TEST_F(Transport, FullSlotsThrowOneAwayAndKeepTheRestQueued)
{
    Know(1);
    // The loop index travels in the payload, so the order of the list can be checked.
    for (int i = 0; i < 40; i++)
        rig.Inject(1, 0, wire_Game(1, 0xF, 1, 1, i, 36));
    NetMessageHeader_t** list = Receive();
    // There are 32 slots. Of 40 datagrams, 32 are listed, one is read with no slot free and lost,
    // and 7 stay queued for the next pass.
    ASSERT_EQ(32, Count(list));
    EXPECT_EQ(31u, ((uint8_t*)list[31])[14]);
    EXPECT_EQ(7, plat_NetFakePending(rig.Address(0), 8009));
    EXPECT_EQ(7, Count(Receive()));
}

TEST_F(Transport, ReceiveErrorsEndTheDrain)
{
    Know(1);
    rig.Inject(1, 0, wire_Game(1, 0xF, 1, 1, 0, 36));
    // The pass must end when reads keep failing instead of spinning. The datagram stays queued and
    // turns up in the next pass.
    plat_NetFakeFailReceives(1000, WSAENETDOWN);
    EXPECT_EQ(0, Count(Receive()));
    plat_NetFakeFailReceives(2, WSAECONNRESET);
    EXPECT_EQ(1, Count(Receive())); // a failed read loses that read only
}

TEST_F(Transport, ClockKeepsItsResolutionOverDaysOfUptime)
{
    double start = network_UpdateNetworkTimer();
    // 200 days are 17,280,000 s, where a single-precision value moves in steps of 2 s. An 8 ms
    // step survives only if the clock keeps double precision throughout.
    for (int day = 0; day < 200; day++)
        rig.Advance(86400.0);
    double late = network_UpdateNetworkTimer();
    EXPECT_NEAR(200 * 86400.0, late - start, 1e-6);
    rig.Advance(0.008);
    EXPECT_NEAR(0.008, network_UpdateNetworkTimer() - late, 1e-7);
    // Still the same clock for the link's timing: a unit heard now is within a 10 ms window.
    Know(1);
    // 9 ms after the HereIAm the unit is inside the 10 ms window; 2 ms later, at 11 ms, it is
    // outside.
    rig.Advance(0.009);
    EXPECT_EQ(0x2u, network_UnitsIveHeardFromIn(0.010));
    rig.Advance(0.002);
    EXPECT_EQ(0u, network_UnitsIveHeardFromIn(0.010));
}

// Linked cabinet programs on simulated time each keep their own time: the link's clock follows the host's.
TEST(TransportClock, OnSimulatedTimeTheLinksClockCanKeepTheHostsTime)
{
    plat_ClockInit(PLATCLOCK_SIMULATED);
    plat_NetConfigDefaults();
    plat_NetConfig()->bHostTime = 1;
    double before = network_UpdateNetworkTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double after = network_UpdateNetworkTimer();
    // Restored before the check, so the host-time setting does not carry over into later tests.
    plat_NetConfigDefaults();
    // Only a lower bound is checked, because a sleep may last longer than asked.
    EXPECT_GE(after - before, 0.030) << "the host's 30 ms passed on the link's clock";
}

TEST(TransportState, DisabledTransportDoesNothing)
{
    LinkRig rig({network_ContextRegions}, 1);
    rig.Use(0);
    network_SetUnitNum(2);
    network_Enable(0);
    // Starting while disabled counts as success, yet it opens nothing and puts the unit number
    // back from 2 to 0.
    EXPECT_EQ(1, network_ModuleInit());
    EXPECT_EQ(0u, Network_nUnitId);
    EXPECT_EQ(0, network_IsInitialized());
    EXPECT_EQ(0, network_Reset());
    EXPECT_EQ(nullptr, network_Receive());
    EXPECT_EQ(0, network_message_HereIAm(0, 0xF));
    NetDiagStats_t stats[4];
    // -1 means the transport is disabled; -2, after enabling it below, means it is enabled but not
    // started.
    EXPECT_EQ(-1, network_GetDiagStats(stats));
    network_Enable(1);
    EXPECT_EQ(-2, network_GetDiagStats(stats));
    uint32_t version = 0;
    // The version is filled in even though the call returns 0, and outputs that are not wanted may
    // be null.
    EXPECT_EQ(0, network_GetVersion(nullptr, nullptr, &version));
    EXPECT_EQ(0x10004u, version);
}

// With the loopback guard on (always, in tests), an outside pattern never opens a socket or sends.
TEST(TransportState, OutsidePatternIsRefused)
{
    for (LinkWire_e wire : {LINKWIRE_FAKE, LINKWIRE_LOOPBACK})
    {
        LinkRig rig({network_ContextRegions}, 1, wire);
        // Written after the rig is built and before the unit starts, so StartUnit works from this
        // pattern. The doubled percent sign leaves a single one in the stored pattern for the
        // unit's part.
        snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat,
                 "192.168.200.%%d");
        EXPECT_EQ(0, rig.StartUnit(0, 0));
        EXPECT_EQ(0, network_IsInitialized());
        EXPECT_EQ(0, network_message_HereIAm(0, 0xF));
        EXPECT_TRUE(rig.TakeSent().empty());
    }
}

// At file scope, because the hook is a plain function pointer and its lambda can capture nothing.
static std::vector<std::string> RefusedSockets;

// The second cabinet of the same unit and pattern cannot open the link, and says so once, naming the address.
TEST(TransportState, ModuleInitFailsWhenTheAddressIsTaken)
{
    for (LinkWire_e wire : {LINKWIRE_FAKE, LINKWIRE_LOOPBACK})
    {
        LinkRig rig({network_ContextRegions}, 2, wire);
        RefusedSockets.clear();
        Network_pfnSocketsRefused = [](const char* why) { RefusedSockets.push_back(why); };
        for (int cab = 0; cab < 2; cab++)
        {
            EXPECT_EQ(cab == 0 ? 1 : 0, rig.StartUnit(cab, 1)) << cab;
            // The first cabinet opens the link with no refusal recorded and the second adds
            // exactly one, so the expected number equals the cabinet's index.
            EXPECT_EQ((size_t)cab, RefusedSockets.size()) << cab;
        }
        Network_pfnSocketsRefused = nullptr;
        ASSERT_EQ(1u, RefusedSockets.size());
        const uint32_t a = rig.Address(1);
        // The address lies in memory in network order, so reading it byte by byte gives the dotted
        // parts in order.
        const unsigned char* b = (const unsigned char*)&a;
        char at[32];
        snprintf(at, sizeof at, " on %u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        EXPECT_EQ(0u, RefusedSockets[0].find("unit 1 cannot open its ports ")) << RefusedSockets[0];
        EXPECT_NE(std::string::npos, RefusedSockets[0].find(at)) << RefusedSockets[0];
    }
}

// A cabinet that stops its link, or starts again with the link disabled (the operator turned linked play
// off between two games), holds none of its unit's ports: another cabinet of that unit opens them.
TEST(TransportState, AStoppedOrDisabledLinkFreesTheUnitsPorts)
{
    const struct
    {
        const char* name;
        void (*stop)();
    } cases[] = {
        {"stopped", [] { network_ModuleClose(); }},
        {"started disabled",
         []
         {
             // Disabling alone is not the case under test: the ports must be free once the module
             // has been started again in the disabled state.
             network_Enable(0);
             EXPECT_EQ(1, network_ModuleInit());
         }},
    };
    for (LinkWire_e wire : {LINKWIRE_FAKE, LINKWIRE_LOOPBACK})
        for (const auto& c : cases)
        {
            LinkRig rig({network_ContextRegions}, 2, wire);
            ASSERT_EQ(1, rig.StartUnit(0, 1)) << c.name;
            c.stop();
            EXPECT_EQ(0, network_IsInitialized()) << c.name;
            // Both cabinets use unit 1, so this start succeeds only if the first one has really
            // let go of the ports, as the test above shows.
            EXPECT_EQ(1, rig.StartUnit(1, 1)) << c.name << " on wire " << wire;
        }
}
