// One cabinet (unit 0) with its game link up on the in-memory network; the test plays units 1-3.
#pragma once

#include "testsupport/lowtest.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/race/race.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"
#include "testsupport/calltrace.h"

#include <gtest/gtest.h>

#include <vector>

// The selection screens' three calls as the link's tests see them: each reported through the trace hook.
inline void GamenetTraceAssertTrack(int track)
{
    calltrace_Note("wrapper_AssertTrackSelection(%d)", track);
}
inline void GamenetTraceAssertGame(int game)
{
    calltrace_Note("wrapper_AssertGameSelection(%d)", game);
}
inline void GamenetTraceNetLaunch()
{
    calltrace_Note("wrapper_NetLaunch");
}

// Race control, the racers, attract mode and the selection screens hand the link their calls, as their module
// starts do in the game; the selection screens' calls are then reported instead of changing the screens.
inline void HookLinkToModulesAbove()
{
    Gamenet_Hooks = {};
    race_ModuleInit();
    racer_ModuleInit();
    attract_ModuleInit();
    wrapper_ModuleInit();
    Gamenet_Hooks.pfnAssertTrackSelection = GamenetTraceAssertTrack;
    Gamenet_Hooks.pfnAssertGameSelection = GamenetTraceAssertGame;
    Gamenet_Hooks.pfnNetLaunch = GamenetTraceNetLaunch;
}

// One cabinet (unit 0) with the link up; units 1-3 are known peers played by the test.
class Gamenet : public LowTest
{
  protected:
    LinkRig rig{{network_ContextRegions, gamenet_ContextRegions}, 1};

    void SetUp() override
    {
        ASSERT_EQ(1, rig.StartUnit(0, 0));
        ASSERT_EQ(1, gamenet_ModuleInit());
        HookLinkToModulesAbove();
        uint32_t code, archive;
        network_GetVersion(&code, &archive, nullptr);
        for (int u = 1; u < 4; u++)
            rig.Inject(u, 0, wire_HereIAm(u, 0xF, rig.Address(u), code, archive, 1));
        gamenet_SetState(GAMENET_ATTRACT);
        Work();
        Work(); // other units are taken before each pass receives
        ASSERT_EQ(0xEu, Gamenet_nOtherUnits);
        rig.TakeSent();
    }

    void Work(double advance = 0.001)
    {
        rig.Advance(advance);
        gamenet_Work();
    }

    void Send(int from, const Datagram& d)
    {
        rig.Inject(from, 0, d);
        Work();
    }

    // Game datagrams sent since the last call, one copy each (the fan-out sends one per other unit).
    std::vector<Datagram> Sent()
    {
        std::vector<Datagram> out;
        for (const LinkRig::Sent& s : rig.TakeSent())
            if (s.toAddr == rig.Address(1) && wire_U8(s.bytes, 4) == 1)
                out.push_back(s.bytes);
        return out;
    }

    // Game datagrams of a kind (-1 any) sent to unit u since the last TakeSent.
    static std::vector<Datagram> Of(const std::vector<LinkRig::Sent>& sent, LinkRig& rig, int u,
                                    int kind = -1)
    {
        std::vector<Datagram> out;
        for (const LinkRig::Sent& s : sent)
            if (s.toAddr == rig.Address(u) && wire_U8(s.bytes, 4) == 1 &&
                (kind < 0 || (int)wire_U8(s.bytes, 12) == kind))
                out.push_back(s.bytes);
        return out;
    }

    static GatheredNetunitInfo_t& Info(int u)
    {
        return Gamenet_aGatheredNetunitInfo[u];
    }
};
