// Four cabinets' game links in one process: every unit learns who is in which mode.
#include "gamecore/link/gamenet.h"
#include "testsupport/lowtest.h"
#include "testsupport/linkrig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

class FourLinks : public LowTestWithParam<LinkWire_e>
{
  protected:
    LinkRig rig{{network_ContextRegions, gamenet_ContextRegions}, 4, GetParam()};

    void SetUp() override
    {
        for (int u = 0; u < 4; u++)
        {
            ASSERT_EQ(1, rig.StartUnit(u, u));
            ASSERT_EQ(1, gamenet_ModuleInit());
            gamenet_SetState(GAMENET_ATTRACT);
        }
    }

    // Every cabinet's link work pass each 10 ms for the given time.
    void Run(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += 0.01)
        {
            rig.Advance(0.01);
            if (GetParam() == LINKWIRE_LOOPBACK)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (int u = 0; u < 4; u++)
            {
                rig.Use(u);
                gamenet_Work();
            }
        }
    }
};

TEST_P(FourLinks, ModesAndStatesReachEveryUnit)
{
    Run(1.0);
    for (int u = 0; u < 4; u++)
    {
        rig.Use(u);
        EXPECT_EQ(0xFu & ~(1u << u), Gamenet_nOtherUnits) << u;
        EXPECT_EQ(0xFu, gamenet_WhoIsInMode(GAMENET_ATTRACT, -1)) << u;
        EXPECT_EQ(0, gamenet_LowestUnitInMode(GAMENET_ATTRACT)) << u;
    }

    // Unit 0 stays in attract showing screen 3, unit 1 goes to the selection screens, units 2 and 3 go
    // through a race to initials entry.
    const uint32_t aState[4] = {GAMENET_ATTRACT, GAMENET_JOIN, GAMENET_POSTRACE, GAMENET_INITIALS};
    const uint8_t aSubState[4] = {3, 1, 0, 2};
    for (int u = 0; u < 4; u++)
    {
        rig.Use(u);
        gamenet_SetState(aState[u]);
        gamenet_SetSubState(aSubState[u]);
    }
    Run(1.0);
    for (int u = 0; u < 4; u++)
    {
        rig.Use(u);
        for (int v = 0; v < 4; v++)
            EXPECT_EQ(1u << v, gamenet_WhoIsInMode(aState[v], aSubState[v])) << "unit " << u << " sees " << v;
        EXPECT_EQ(0xCu, gamenet_WhoIsInMode(GAMENET_RACE | GAMENET_POSTRACE | GAMENET_INITIALS, -1)) << u;
        EXPECT_EQ(1, gamenet_LowestUnitInMode(GAMENET_JOIN)) << u;
    }

    // A unit that enters a barrier keeps its last state on every other unit.
    rig.Use(3);
    gamenet_SetState(GAMENET_SYNCH);
    Run(0.5);
    for (int u = 0; u < 3; u++)
    {
        rig.Use(u);
        EXPECT_EQ(0x8u, gamenet_WhoIsInMode(GAMENET_INITIALS, -1)) << u;
    }
}

TEST_P(FourLinks, DropsReachTheOthers)
{
    Run(1.0);
    for (int u = 0; u < 4; u++)
    {
        rig.Use(u);
        network_SetDropEventCallback(gamenet_UnitDropCallback);
    }
    rig.Use(0);
    network_DropUnit(2);
    Run(0.1);
    for (int u = 0; u < 4; u++)
    {
        rig.Use(u);
        if (u == 2)
            continue;
        EXPECT_EQ(0x4u, network_UnitsDroppedThisSession()) << u;
        EXPECT_EQ(u == 0 ? 0u : 0x4u, Gamenet_nDroppedPlayers) << u; // the others hear unit 0's DropUnit
    }
}

INSTANTIATE_TEST_SUITE_P(Wires, FourLinks, ::testing::Values(LINKWIRE_FAKE, LINKWIRE_LOOPBACK),
                         [](const ::testing::TestParamInfo<LinkWire_e>& info) {
                             return info.param == LINKWIRE_FAKE ? std::string("InMemory")
                                                                : std::string("Loopback");
                         });
