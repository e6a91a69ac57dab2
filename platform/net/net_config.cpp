// Link settings (the cabinets' address pattern and the loopback guard) and the choice of socket driver.
#include "platform/net/net.h"
#include "platform/net/net_local.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
// Holds the one set of link settings and the chosen socket driver, and does the start counting
// that both drivers share. The settings fill themselves with defaults on first use, and the
// address checks read them afresh on each call, so an edit through the returned pointer takes
// effect at once. Drivers ask here before a bind or send, and a refusal comes back to them as 0.
PlatNetConfig_t Net_config;
bool Net_bConfigSet = false;
std::atomic<const PlatNetDriver_t*> Net_pDriver{nullptr};
} // namespace

void plat_NetConfigDefaults(void)
{
    memset(&Net_config, 0, sizeof Net_config);
    // The doubled percent leaves a literal "%d" in the stored pattern, for plat_NetUnitAddress to
    // expand.
    snprintf(Net_config.szAddressFormat, sizeof Net_config.szAddressFormat, "127.0.200.%%d");
    Net_config.nUnitAddressBase = 10;
    snprintf(Net_config.szBroadcastAddress, sizeof Net_config.szBroadcastAddress, "255.255.255.255");
    Net_config.bLoopbackOnly = 1;
    Net_bConfigSet = true;
}

PlatNetConfig_t* plat_NetConfig(void)
{
    if (!Net_bConfigSet)
        plat_NetConfigDefaults();
    return &Net_config;
}

// The pattern is a setting, so it is expanded by hand: exactly one "%d" and no other conversion.
int plat_NetUnitAddress(int unit, uint32_t* addr)
{
    const char* fmt = plat_NetConfig()->szAddressFormat;
    int len = (int)strnlen(fmt, sizeof plat_NetConfig()->szAddressFormat);
    const char* pct = (const char*)memchr(fmt, '%', len);
    if (!pct || pct + 1 >= fmt + len || pct[1] != 'd' || memchr(pct + 1, '%', fmt + len - pct - 1))
        return 0;
    char text[64];
    // With the defaults, unit 3 gives prefix "127.0.200.", number 13 and an empty tail. Unit 246
    // gives 256, which inet_pton rejects, and *addr stays untouched.
    snprintf(text, sizeof text, "%.*s%d%.*s", (int)(pct - fmt), fmt,
             plat_NetConfig()->nUnitAddressBase + unit, (int)(fmt + len - pct - 2), pct + 2);
    struct in_addr in;
    if (inet_pton(AF_INET, text, &in) != 1)
        return 0;
    *addr = in.s_addr;
    return 1;
}

int plat_NetIsLoopback(uint32_t addr)
{
    return (ntohl(addr) >> 24) == 127;
}

int plat_NetAddressAllowed(uint32_t addr)
{
    if (!plat_NetConfig()->bLoopbackOnly || plat_NetIsLoopback(addr))
        return 1;
    char text[INET_ADDRSTRLEN];
    struct in_addr in;
    in.s_addr = addr;
    inet_ntop(AF_INET, &in, text, sizeof text);
    fprintf(stderr, "net: %s refused: the link is set to loopback addresses only\n", text);
    return 0;
}

const PlatNetDriver_t* plat_NetDriver(void)
{
    const PlatNetDriver_t* driver = Net_pDriver.load();
    return driver ? driver : plat_NetOpenBsd();
}

void plat_NetSetDriver(const PlatNetDriver_t* driver)
{
    Net_pDriver.store(driver);
}

int netlocal_Startup(std::atomic<int>* count, uint16_t version, WSADATA* data, const char* description)
{
    // The low byte is the major version: 0x0002 asks for 2.0 and is granted 1.1, while 0x0100 has
    // major 0 and is refused uncounted.
    if ((version & 0xFF) < 1)
        return WSAVERNOTSUPPORTED;
    if (!data)
        return WSAEFAULT;
    memset(data, 0, sizeof *data);
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    snprintf(data->szDescription, sizeof data->szDescription, "%s", description);
    snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 64;
    data->iMaxUdpDg = 65467;
    (*count)++;
    return 0;
}

int netlocal_Cleanup(std::atomic<int>* count)
{
    int n = count->load();
    // A failed exchange reloads n, so racing cleanups each take a different start and the count
    // stays at or above zero.
    while (n > 0 && !count->compare_exchange_weak(n, n - 1))
    {
    }
    return n > 0 ? 0 : -1;
}
