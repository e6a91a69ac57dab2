// Several linked cabinets in one test process, their link state swapped in turn on one network.
#pragma once

#include "console/network.h"
#include "platform/clock/clock.h"
#include "platform/net/net.h"
#include "testsupport/netwire.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A module's whole state as regions of memory (network_ContextRegions, gamenet_ContextRegions).
typedef const NetContextRegion_t* (*LinkRegions_t)(int* pnRegions);

enum LinkWire_e
{
    LINKWIRE_FAKE,     // the in-memory network; every datagram is recorded in sent
    LINKWIRE_LOOPBACK, // the host's sockets on a free 127.0.K.x block
};

// A loopback address pattern "127.0.K.%d" whose unit addresses nothing on this host holds the link ports of.
std::string linkrig_FreeLoopbackPattern(void);

class LinkRig
{
  public:
    // Starts the manual clock and the network, and gives every cabinet the modules' state as it is now.
    LinkRig(std::initializer_list<LinkRegions_t> modules, int nCabinets, LinkWire_e wire = LINKWIRE_FAKE);
    // Puts back the state that was live before, the clock's mode before and the default network.
    ~LinkRig();
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;

    // Makes cabinet cab's state the live one.
    void Use(int cab);
    // Makes cabinet cab live as unit `unit`, enabled, and starts its transport: network_ModuleInit's result.
    int StartUnit(int cab, int unit)
    {
        Use(cab);
        network_SetUnitNum(unit);
        network_Enable(1);
        return network_ModuleInit();
    }
    // A unit's address by the pattern in use, network order.
    uint32_t Address(int unit) const;
    // Moves the platform clock on.
    void Advance(double seconds);
    // Fake network: delivers d to unit to's receive port as if sent from (fromAddr, 5280).
    int InjectFrom(uint32_t fromAddr, int to, const Datagram& d);
    // Fake network: delivers d to unit to as sent by unit from.
    int Inject(int from, int to, const Datagram& d);
    // A datagram the fake network carried, as bytes with their ends.
    struct Sent
    {
        uint32_t fromAddr, toAddr;
        uint16_t fromPort, toPort;
        Datagram bytes;
    };
    // Fake network: the datagrams carried since the last call, oldest first; the list starts empty again.
    std::vector<Sent> TakeSent();
    // Fake network: every datagram sent is lost while this returns nonzero.
    int (*pfnLose)(const Sent& s, void* user) = nullptr;
    void* pLoseUser = nullptr;

  private:
    static int _Tap(const PlatNetFakeDatagram_t* d, void* user);
    std::vector<NetContextRegion_t> m_regions;
    std::vector<std::vector<uint8_t>> m_cabinets;
    std::vector<uint8_t> m_saved;
    std::vector<Sent> m_sent;
    int m_current = -1;
    PlatClockMode_e m_clockMode; // the clock's mode before the rig
};
