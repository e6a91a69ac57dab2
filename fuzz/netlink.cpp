// Fuzz target for the network receive path and the game link's dispatch on datagrams from other units.
//
// Fuzz target: the network receive path (transport checks, roll call, drops) with the game link's
// dispatch, on datagrams from the other units. The input is a list of chunks: a control byte, a length byte
// and the datagram. Control bits 0-1 pick the sending unit (0 is unit 1); bit 2 seals the datagram (source,
// length and checksum fields made to fit, so mutations reach past the checksum); bit 3 runs a work pass of
// the game link after it; bits 4-6 set the link state 1-6 first (0 leaves it); bit 7 lets a second pass.
#include "console/network.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/link/gamenet.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"

#include <cstring>

namespace
{
const uint32_t kStates[] = {GAMENET_ATTRACT, GAMENET_JOIN,     GAMENET_RACE,
                            GAMENET_SYNCH,   GAMENET_POSTRACE, GAMENET_INITIALS};

struct Link_s
{
    LinkRig rig{{network_ContextRegions, gamenet_ContextRegions}, 1};
    std::vector<std::vector<uint8_t>> saved; // the link's state right after its start
    uint32_t code = 0, archive = 0;

    Link_s()
    {
        FUZZ_CHECK(rig.StartUnit(0, 0) == 1);
        FUZZ_CHECK(gamenet_ModuleInit() == 1);
        network_SetDropEventCallback(gamenet_UnitDropCallback);
        network_GetVersion(&code, &archive, nullptr);
        for (const NetContextRegion_t& r : _Regions())
            saved.emplace_back((uint8_t*)r.p, (uint8_t*)r.p + r.n);
    }
    static std::vector<NetContextRegion_t> _Regions()
    {
        std::vector<NetContextRegion_t> all;
        for (LinkRegions_t f : {network_ContextRegions, gamenet_ContextRegions})
        {
            int n = 0;
            const NetContextRegion_t* r = f(&n);
            all.insert(all.end(), r, r + n);
        }
        return all;
    }
    void Restore()
    {
        std::vector<NetContextRegion_t> regions = _Regions();
        for (size_t i = 0; i < regions.size(); i++)
            memcpy(regions[i].p, saved[i].data(), regions[i].n);
    }
};

Link_s& _Link(void)
{
    static Link_s s_link;
    return s_link;
}

void _CheckLink(void)
{
    FUZZ_CHECK(Network_nUnitId == 0);
    FUZZ_CHECK((Gamenet_nOtherUnits & ~0xEu) == 0 && (Gamenet_nOtherPlayers & ~0xEu) == 0);
    FUZZ_CHECK(__builtin_popcount(Gamenet_nState) == 1); // one state at a time
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Link_s& link = _Link();
    link.Restore();
    FuzzReader in(data, size);
    while (!in.empty())
    {
        uint8_t ctl = in.u8();
        Datagram d = in.take(in.u8());
        int from = 1 + (ctl & 3) % 3;
        if ((ctl & 4) && d.size() >= NET_HEADER_SIZE)
        {
            wire_Put16(d, 2, (uint32_t)from);
            wire_Seal(d);
        }
        if (int state = (ctl >> 4) & 7; state >= 1 && state <= 6)
            gamenet_SetState(kStates[state - 1]);
        link.rig.Inject(from, 0, d);
        if (ctl & 8)
            gamenet_Work();
        if (ctl & 0x80)
        {
            link.rig.Advance(1.0);
            gamenet_Work();
        }
        _CheckLink();
    }
    gamenet_Work(); // nothing is left queued for the next input
    link.rig.TakeSent();
    return 0;
}

static void _Put(FuzzBytes_t* seed, uint8_t ctl, const Datagram& d)
{
    fuzz_Put8(seed, ctl);
    fuzz_Put8(seed, (uint32_t)d.size());
    seed->insert(seed->end(), d.begin(), d.end());
}

// Datagrams as the link's own senders write them (taken from a unit's sends and given as another unit's),
// after HereIAms that make units 1-3 known.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    Link_s& link = _Link();
    link.Restore();
    FuzzBytes_t hello;
    for (int u = 1; u < 4; u++)
        _Put(&hello, (uint8_t)(u - 1) | 8,
             wire_HereIAm((uint32_t)u, 0xF, link.rig.Address(u), link.code, link.archive, 1));
    seeds->push_back({"hello", hello});

    link.rig.TakeSent();
    gamenet_SayHereIAm();
    network_message_Ping(0, 0xE, 7);
    for (int s = 0; s < 6; s++)
    {
        gamenet_SetState(kStates[s]);
        gamenet_Work();
        link.rig.Advance(0.5);
        gamenet_Work();
    }
    gamenet_AnnounceRaceExit();
    network_message_DropUnit(3, 1);
    int n = 0;
    for (const LinkRig::Sent& s : link.rig.TakeSent())
    {
        FuzzBytes_t seed = hello;
        _Put(&seed, 4 | 8 | (uint8_t)(n % 3), s.bytes);
        _Put(&seed, 4 | 8 | 0x80 | (uint8_t)((n + 1) % 3), s.bytes);
        seeds->push_back({"sent-" + std::to_string(n++), seed});
        if (n == 24)
            break;
    }
    link.Restore();
}
