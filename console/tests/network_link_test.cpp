// Four cabinets' transports in one process, on the in-memory network and on loopback sockets.
#include "console/network.h"
#include "testsupport/lowtest.h"
#include "testsupport/linkrig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Runs four copies of the network module in one process and checks who hears whom, which builds
// are refused and how a silent unit is dropped. The module's state is swapped per cabinet, so
// rig.Use(u) has to come before the network calls meant for cabinet u. Start brings a cabinet up,
// Run advances time while each cabinet that is not silent sends and receives, and the tests then
// read the unit masks, where bit u stands for unit u.
class FourCabinets : public LowTestWithParam<LinkWire_e>
{
  protected:
    LinkRig rig{{network_ContextRegions}, 4, GetParam()};
    bool aSilent[4] = {};

    // Starts cabinet u as unit u; identity, when given, poses it as that build.
    void Start(int u, const uint32_t* identity = nullptr)
    {
        rig.Use(u);
        network_SetUnitNum(u);
        network_Enable(1);
        if (identity)
            network_SetBuildIdentity(identity[0], identity[1]);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(1, network_ModuleInit()) << u;
    }

    // Runs every cabinet's roll call and receive pass each 10 ms for the given time (silent ones are
    // skipped).
    void Run(double seconds, void (*each)(int u) = nullptr)
    {
        // 0.01 has no exact binary form, so the sum can end just under the limit; the margin
        // prevents an extra step.
        for (double t = 0; t < seconds - 1e-9; t += 0.01)
        {
            rig.Advance(0.01);
            // Loopback sockets deliver in real time, not in the rig's time, so a short real pause
            // lets the datagrams arrive.
            if (GetParam() == LINKWIRE_LOOPBACK)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (int u = 0; u < 4; u++)
            {
                if (aSilent[u])
                    continue;
                rig.Use(u);
                network_RunRollCall();
                network_Receive();
                if (each)
                    each(u);
            }
        }
    }

    uint32_t Heard(int u)
    {
        rig.Use(u);
        // Ten seconds is longer than the tests run before asking, so this covers everything heard
        // since the start.
        return network_UnitsIveHeardFromIn(10.0);
    }
};

TEST_P(FourCabinets, FindEachOtherByUnitNumber)
{
    for (int u = 0; u < 4; u++)
        Start(u);
    Run(1.0);
    for (int u = 0; u < 4; u++)
    {
        // All units but itself: for unit 2, 0xF without 0x4 is 0xB.
        EXPECT_EQ(0xFu & ~(1u << u), Heard(u)) << u;
        NetDiagStats_t stats[4];
        ASSERT_EQ(0, network_GetDiagStats(stats));
        for (int v = 0; v < 4; v++)
        {
            EXPECT_EQ(rig.Address(v), stats[v].nIPv4) << u << v;
            EXPECT_EQ(v != u ? 1u : 0u, stats[v].bKnown) << u << v;
        }
    }
}

TEST_P(FourCabinets, AnotherBuildIsNotTaken)
{
    rig.Use(0);
    uint32_t code = 0;
    network_GetVersion(&code, nullptr, nullptr);
    // Code checksum first, then the archive's. Units 1 and 2 each differ from the others in one
    // value, by one bit.
    const uint32_t same[2] = {code, 0xA5C3};
    const uint32_t otherCode[2] = {code ^ 1, 0xA5C3};
    const uint32_t otherArchive[2] = {code, 0xA5C2};
    Start(0, same);
    Start(1, otherArchive);
    Start(2, otherCode);
    Start(3, same);
    Run(1.5);
    EXPECT_EQ(0x8u, Heard(0));
    EXPECT_EQ(0x0u, Heard(1));
    EXPECT_EQ(0x0u, Heard(2));
    EXPECT_EQ(0x1u, Heard(3));
    rig.Use(0);
    NetDiagStats_t stats[4];
    ASSERT_EQ(0, network_GetDiagStats(stats));
    // A refused unit still leaves its details here, showing which of the two values did not match.
    EXPECT_EQ(0u, stats[1].bArchiveCompatible);
    EXPECT_EQ(1u, stats[1].bCodeCompatible);
    EXPECT_EQ(0u, stats[2].bCodeCompatible);
    EXPECT_EQ(code ^ 1, stats[2].nPeerCodeChecksum);
    // Sends to either of them alone fail: they are not known.
    EXPECT_EQ(0, network_message_Ping(1, 0x2, 1));
    EXPECT_EQ(0, network_message_Ping(1, 0x4, 1));
    EXPECT_EQ(1, network_message_Ping(1, 0x8, 1));
}

TEST_P(FourCabinets, SilentUnitIsDroppedAfterTheRollCallDelay)
{
    for (int u = 0; u < 4; u++)
        Start(u);
    Run(1.0);
    rig.Use(0);
    // Only unit 0 gets the roll call, for units 1 to 3 with a 1.5 s delay. At 1.4 s of silence
    // nothing is dropped; by 1.6 s unit 3 is.
    network_SetRollCall(0xE, 1.5f);
    aSilent[3] = true;
    Run(1.4);
    rig.Use(0);
    EXPECT_EQ(0u, network_UnitsDroppedThisSession());
    Run(0.2);
    for (int u = 0; u < 3; u++)
    {
        rig.Use(u);
        EXPECT_EQ(0x8u, network_UnitsDroppedThisSession()) << u; // the others hear unit 0's DropUnit
        EXPECT_EQ(0x7u, network_GetUnitFilter()) << u;
    }
    // Back again, the dropped unit stays filtered out.
    aSilent[3] = false;
    Run(1.0);
    rig.Use(0);
    // The window is shorter than the last run, so only recent traffic counts: units 1 and 2.
    EXPECT_EQ(0x6u, network_UnitsIveHeardFromIn(0.5));
}

// Every test runs once per wire, and the lambda gives each run a readable suffix.
INSTANTIATE_TEST_SUITE_P(Wires, FourCabinets, ::testing::Values(LINKWIRE_FAKE, LINKWIRE_LOOPBACK),
                         [](const ::testing::TestParamInfo<LinkWire_e>& info) {
                             return info.param == LINKWIRE_FAKE ? std::string("InMemory")
                                                                : std::string("Loopback");
                         });
