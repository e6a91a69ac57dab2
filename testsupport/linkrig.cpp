// Several linked cabinets in one test process, swapped in turn on one network.
#include "testsupport/linkrig.h"

#include "platform/clock/clock.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

// Lets several cabinets share one process by copying the modules' state regions in and out of a
// buffer per cabinet. Use saves the live cabinet and loads another, so module calls act on
// whichever was used last. The wire is either the in-memory network, whose tap records the
// datagrams, or loopback sockets. The buffers hold the regions end to end without marks, so saving
// and loading must go through the same region list.
static void _Save(const std::vector<NetContextRegion_t>& regions, std::vector<uint8_t>& buf)
{
    buf.clear();
    for (const NetContextRegion_t& r : regions)
        buf.insert(buf.end(), (const uint8_t*)r.p, (const uint8_t*)r.p + r.n);
}

static void _Load(const std::vector<NetContextRegion_t>& regions, const std::vector<uint8_t>& buf)
{
    const uint8_t* p = buf.data();
    for (const NetContextRegion_t& r : regions)
    {
        memcpy(r.p, p, r.n);
        p += r.n;
    }
}

// 1 when nothing on this host holds the link ports of 127.0.k.10-13.
static bool _BlockFree(int k)
{
    // Tries both link ports on all four unit addresses; k = 7 and u = 2 gives 127.0.7.12. Each
    // probe socket is closed at once, which frees the port again.
    for (int u = 0; u < 4; u++)
        for (int port : {5280, 8009})
        {
            int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            struct sockaddr_in sa;
            memset(&sa, 0, sizeof sa);
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            sa.sin_addr.s_addr = htonl(0x7F000000u | k << 8 | (10 + u));
            bool ok = fd >= 0 && bind(fd, (struct sockaddr*)&sa, sizeof sa) == 0;
            if (fd >= 0)
                close(fd);
            if (!ok)
                return false;
        }
    return true;
}

// A block of loopback addresses of its own, so that tests running side by side never meet.
std::string linkrig_FreeLoopbackPattern(void)
{
    // Starts at a block from 1 to 199 chosen by process id, and steps on with 199 wrapping to 1.
    int k = 1 + (int)(getpid() % 199);
    for (int tries = 0; !_BlockFree(k); tries++, k = 1 + k % 199)
        if (tries > 199)
            throw std::runtime_error("no free loopback block for the link");
    return "127.0." + std::to_string(k) + ".%d";
}

LinkRig::LinkRig(std::initializer_list<LinkRegions_t> modules, int nCabinets, LinkWire_e wire)
{
    for (LinkRegions_t regions : modules)
    {
        int n = 0;
        const NetContextRegion_t* a = regions(&n);
        m_regions.insert(m_regions.end(), a, a + n);
    }
    m_clockMode = plat_ClockMode();
    plat_ClockInit(PLATCLOCK_MANUAL);
    plat_NetConfigDefaults();
    if (wire == LINKWIRE_FAKE)
    {
        plat_NetSetDriver(plat_NetOpenFake());
        plat_NetFakeSetTap(_Tap, this);
    }
    else
    {
        snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
                 linkrig_FreeLoopbackPattern().c_str());
        plat_NetSetDriver(plat_NetOpenBsd());
    }
    // Each cabinet starts from this same snapshot, which the destructor also loads back.
    _Save(m_regions, m_saved);
    m_cabinets.assign(nCabinets, m_saved);
}

LinkRig::~LinkRig()
{
    // Each cabinet's link stopped: no socket of the rig outlives it, nor holds its addresses' ports.
    for (int cab = 0; cab < (int)m_cabinets.size(); cab++)
    {
        // network_ModuleClose works on the live state, so each cabinet is swapped in before its
        // link is closed.
        Use(cab);
        network_ModuleClose();
    }
    _Load(m_regions, m_saved);
    plat_NetFakeSetTap(nullptr, nullptr);
    plat_NetSetDriver(nullptr);
    plat_NetConfigDefaults();
    plat_ClockInit(m_clockMode); // the next test's clock runs as it did before the rig
}

// The first call saves nothing, as no cabinet is live yet. An index out of range throws from at()
// before anything is loaded.
void LinkRig::Use(int cab)
{
    if (cab == m_current)
        return;
    if (m_current >= 0)
        _Save(m_regions, m_cabinets[m_current]);
    _Load(m_regions, m_cabinets.at(cab));
    m_current = cab;
}

uint32_t LinkRig::Address(int unit) const
{
    uint32_t addr = 0;
    plat_NetUnitAddress(unit, &addr);
    return addr;
}

void LinkRig::Advance(double seconds)
{
    // Adding 0.5 rounds to the nearest nanosecond instead of cutting down.
    plat_ClockAdvanceNs((uint64_t)(seconds * 1e9 + 0.5));
}

int LinkRig::InjectFrom(uint32_t fromAddr, int to, const Datagram& d)
{
    // Port 5280 is the sending side and 8009 the receiving side.
    return plat_NetFakeInject(fromAddr, 5280, Address(to), 8009, d.data(), (int)d.size());
}

int LinkRig::Inject(int from, int to, const Datagram& d)
{
    return InjectFrom(Address(from), to, d);
}

std::vector<LinkRig::Sent> LinkRig::TakeSent()
{
    std::vector<Sent> out;
    out.swap(m_sent);
    return out;
}

int LinkRig::_Tap(const PlatNetFakeDatagram_t* d, void* user)
{
    LinkRig* rig = (LinkRig*)user;
    Sent s{d->fromAddr, d->toAddr, d->fromPort, d->toPort, Datagram(d->aData, d->aData + d->nLength)};
    // The loss hook is asked before s is moved into the list; a datagram it loses is recorded all
    // the same.
    int lose = rig->pfnLose ? rig->pfnLose(s, rig->pLoseUser) : 0;
    rig->m_sent.push_back(std::move(s));
    return lose;
}
