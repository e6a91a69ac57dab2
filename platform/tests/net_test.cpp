// The WinSock socket drivers (host sockets on loopback and the in-memory network) and the link settings.
#include "platform/net/net.h"
#include "testsupport/lowtest.h"
#include "platform/clock/clock.h"
#include "testsupport/linkrig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

// Drives the socket layer through its WinSock-style function table and compares return values and
// lastError codes. The NetConfig tests check how unit addresses are built and which addresses are
// allowed. The NetDriver tests run once for each wire, with a startup in SetUp that the cleanup in
// TearDown must match. The NetFake tests use what the in-memory network adds: injected datagrams,
// queue counts, forced receive errors, a tap and an idle hook. The helper here turns a
// network-order address back into dotted text, so that failures are readable.
static std::string _AddressText(uint32_t addr)
{
    char text[INET_ADDRSTRLEN];
    struct in_addr in;
    in.s_addr = addr;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

TEST(NetConfig, UnitAddressesFollowThePattern)
{
    // A pattern needs exactly one %d and must give a full dotted address. Base and unit are added:
    // 10 + 3 gives 13, while 250 + 9 gives 259, too big for an octet, and is refused.
    const struct
    {
        const char* pattern;
        int base;
        int unit;
        const char* expect; // null: refused
    } cases[] = {
        {"127.0.200.%d", 10, 0, "127.0.200.10"},
        {"127.0.200.%d", 10, 3, "127.0.200.13"},
        {"127.0.%d.1", 20, 2, "127.0.22.1"},
        {"192.168.200.%d", 10, 1, "192.168.200.11"},
        {"127.0.200.%s", 10, 0, nullptr},
        {"127.0.%d.%d", 10, 0, nullptr},
        {"127.0.200.5", 10, 0, nullptr},
        {"127.0.200.%", 10, 0, nullptr},
        {"127.0.200.%d%%", 10, 0, nullptr},
        {"127.0.200.%d", 250, 9, nullptr},
        {"%d", 10, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        // The settings are shared by the whole process, so each case starts again from the
        // defaults.
        plat_NetConfigDefaults();
        // The pattern is passed as an argument to "%s", so that its own %d is copied and not
        // expanded.
        snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
                 c.pattern);
        plat_NetConfig()->nUnitAddressBase = c.base;
        uint32_t addr = 0;
        int ok = plat_NetUnitAddress(c.unit, &addr);
        if (c.expect)
        {
            ASSERT_EQ(1, ok) << c.pattern;
            EXPECT_EQ(c.expect, _AddressText(addr)) << c.pattern;
        }
        else
        {
            EXPECT_EQ(0, ok) << c.pattern;
        }
    }
    // Puts the defaults back for later tests, and checks the two that matter most here.
    plat_NetConfigDefaults();
    EXPECT_STREQ("127.0.200.%d", plat_NetConfig()->szAddressFormat);
    EXPECT_EQ(1, plat_NetConfig()->bLoopbackOnly);
}

TEST(NetConfig, LoopbackGuard)
{
    plat_NetConfigDefaults();
    EXPECT_EQ(1, plat_NetAddressAllowed(inet_addr("127.0.200.10")));
    EXPECT_EQ(1, plat_NetAddressAllowed(inet_addr("127.255.255.255")));
    for (const char* outside :
         {"192.168.200.10", "10.0.0.1", "172.16.0.1", "255.255.255.255", "0.0.0.0", "8.8.8.8"})
        EXPECT_EQ(0, plat_NetAddressAllowed(inet_addr(outside))) << outside;
}

// The same WinSock behaviour from both drivers.
class NetDriver : public LowTestWithParam<LinkWire_e>
{
  protected:
    LinkRig rig{{}, 0, GetParam()};
    // Members are initialised in the order they are declared. The rig must stay above this line,
    // because it sets up the wire before the driver is asked for.
    const PlatNetDriver_t* net = plat_NetDriver();
    WSADATA data;

    void SetUp() override
    {
        ASSERT_EQ(0, net->startup(0x101, &data));
        EXPECT_EQ(0x101, data.wVersion);
    }

    // Expects one startup to be still open, so a test that calls cleanup itself must start up
    // again before it ends.
    void TearDown() override
    {
        EXPECT_EQ(0, net->cleanup());
    }

    // Takes the port in host order and converts it. The address must already be in network order,
    // as rig.Address and inet_addr give it.
    static struct sockaddr_in At(uint32_t addr, int port)
    {
        struct sockaddr_in sa;
        memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = addr;
        return sa;
    }

    // Gives a bound, non-blocking UDP socket that the caller must close. The checks are EXPECTs,
    // so after a failure the socket is still returned.
    SOCKET Open(uint32_t addr, int port)
    {
        SOCKET s = net->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(INVALID_SOCKET, s);
        struct sockaddr_in sa = At(addr, port);
        EXPECT_EQ(0, net->bind(s, (struct sockaddr*)&sa, sizeof sa));
        unsigned long on = 1;
        EXPECT_EQ(0, net->ioctlsocket(s, FIONBIO, &on));
        return s;
    }
};

TEST_P(NetDriver, CarriesDatagramsBetweenBoundSockets)
{
    SOCKET a = Open(rig.Address(0), 5280);
    SOCKET b = Open(rig.Address(1), 8009);
    char buf[256];
    struct sockaddr_in from;
    int fromLen = sizeof from;
    // With nothing queued, a non-blocking receive fails at once instead of waiting.
    EXPECT_EQ(SOCKET_ERROR, net->recvfrom(b, buf, sizeof buf, 0, (struct sockaddr*)&from, &fromLen));
    EXPECT_EQ(WSAEWOULDBLOCK, net->lastError());

    struct sockaddr_in to = At(rig.Address(1), 8009);
    EXPECT_EQ(5, net->sendto(a, "hello", 5, MSG_DONTROUTE, (struct sockaddr*)&to, sizeof to));
    // 300 bytes is more than the 256 of buf, which sets up the truncation check below.
    std::string big(300, 'x');
    EXPECT_EQ(300, net->sendto(a, big.data(), 300, MSG_DONTROUTE, (struct sockaddr*)&to, sizeof to));
    int n = 0;
    // Host sockets may deliver a little later than the send, so this polls up to 1000 times with a
    // 1 ms sleep, about a second in all. The loop ends as soon as a receive gives no error.
    for (int tries = 0;
         tries < 1000 && (n = net->recvfrom(b, buf, sizeof buf, 0, (struct sockaddr*)&from, &fromLen)) < 0;
         tries++)
        usleep(1000);
    ASSERT_EQ(5, n);
    EXPECT_EQ(0, memcmp(buf, "hello", 5));
    // The receiver sees the address and port that the sender was bound to, which is why a is bound
    // before it sends.
    EXPECT_EQ(rig.Address(0), from.sin_addr.s_addr);
    EXPECT_EQ(5280, ntohs(from.sin_port));
    // A datagram longer than the buffer is cut to it.
    EXPECT_EQ(256, net->recvfrom(b, buf, sizeof buf, 0, (struct sockaddr*)&from, &fromLen));

    // Nothing listens at unit 2: the send still succeeds, as on the cabinet.
    struct sockaddr_in nobody = At(rig.Address(2), 8009);
    EXPECT_EQ(5, net->sendto(a, "hello", 5, MSG_DONTROUTE, (struct sockaddr*)&nobody, sizeof nobody));
    EXPECT_EQ(0, net->closesocket(a));
    EXPECT_EQ(0, net->closesocket(b));
}

TEST_P(NetDriver, RefusesTakenAddressesAndOutsideAddresses)
{
    SOCKET a = Open(rig.Address(0), 8009);
    // Made without Open, which expects its bind to succeed. Both binds of b below must fail.
    SOCKET b = net->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    struct sockaddr_in same = At(rig.Address(0), 8009);
    EXPECT_EQ(SOCKET_ERROR, net->bind(b, (struct sockaddr*)&same, sizeof same));
    EXPECT_EQ(WSAEADDRINUSE, net->lastError());
    // An address outside loopback is refused with a different code by each call: WSAEADDRNOTAVAIL
    // from bind and WSAENETUNREACH from sendto.
    struct sockaddr_in outside = At(inet_addr("192.168.200.10"), 8009);
    EXPECT_EQ(SOCKET_ERROR, net->bind(b, (struct sockaddr*)&outside, sizeof outside));
    EXPECT_EQ(WSAEADDRNOTAVAIL, net->lastError());
    EXPECT_EQ(SOCKET_ERROR, net->sendto(a, "x", 1, 0, (struct sockaddr*)&outside, sizeof outside));
    EXPECT_EQ(WSAENETUNREACH, net->lastError());
    struct sockaddr_in broadcast = At(INADDR_BROADCAST, 8009);
    EXPECT_EQ(SOCKET_ERROR, net->sendto(a, "x", 1, 0, (struct sockaddr*)&broadcast, sizeof broadcast));
    EXPECT_EQ(WSAENETUNREACH, net->lastError());
    EXPECT_EQ(0, net->closesocket(a));
    EXPECT_EQ(0, net->closesocket(b));
}

TEST_P(NetDriver, CallsBeforeStartupFail)
{
    // Undoes the startup made in SetUp, so the calls below meet a driver that is not started.
    EXPECT_EQ(0, net->cleanup());
    EXPECT_EQ(INVALID_SOCKET, net->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    EXPECT_EQ(WSANOTINITIALISED, net->lastError());
    EXPECT_EQ(SOCKET_ERROR, net->cleanup());
    EXPECT_EQ(WSANOTINITIALISED, net->lastError());
    // Version 0.0 is refused, and the startup with 2.2 succeeds but reports 1.1. That second
    // startup is also the one TearDown cleans up.
    EXPECT_EQ(WSAVERNOTSUPPORTED, net->startup(0x0000, &data));
    ASSERT_EQ(0, net->startup(0x0202, &data));
    EXPECT_EQ(0x101, data.wVersion); // WinSock 1.1 is all there is
}

TEST_P(NetDriver, WaitsForADatagramWithoutReadingIt)
{
    SOCKET a = Open(rig.Address(0), 5280);
    SOCKET b = Open(rig.Address(1), 8009);
    uint64_t before = plat_ClockNowNs();
    // The timeout is in microseconds and 0 means that it ran out. 5000 of them are the 5000000 ns
    // expected of the in-memory network below.
    EXPECT_EQ(0, net->waitReadable(b, 5000));
    // The in-memory network waits on the manual clock; the host's sockets leave it to the test.
    EXPECT_EQ(GetParam() == LINKWIRE_FAKE ? 5000000u : 0u, plat_ClockNowNs() - before);
    struct sockaddr_in to = At(rig.Address(1), 8009);
    EXPECT_EQ(1, net->sendto(a, "x", 1, MSG_DONTROUTE, (struct sockaddr*)&to, sizeof to));
    EXPECT_EQ(1, net->waitReadable(b, 5000));
    EXPECT_EQ(1, net->waitReadable(b, 5000)); // still there: nothing was read
    char buf[4];
    // The sender's address is optional: both pointers may be null.
    EXPECT_EQ(1, net->recvfrom(b, buf, sizeof buf, 0, nullptr, nullptr));
    // No open socket has this handle, so the answer is an error and not a timeout.
    EXPECT_EQ(SOCKET_ERROR, net->waitReadable(9999, 0));
    EXPECT_EQ(0, net->closesocket(a));
    EXPECT_EQ(0, net->closesocket(b));
}

// Runs each NetDriver test on both wires. The lambda gives the suffix of the test name, which
// GoogleTest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Wires, NetDriver, ::testing::Values(LINKWIRE_FAKE, LINKWIRE_LOOPBACK),
                         [](const ::testing::TestParamInfo<LinkWire_e>& info) {
                             return info.param == LINKWIRE_FAKE ? std::string("InMemory")
                                                                : std::string("Loopback");
                         });

TEST(NetFake, InjectionTapAndFailures)
{
    LinkRig rig({}, 0);
    const PlatNetDriver_t* net = plat_NetDriver();
    WSADATA data;
    ASSERT_EQ(0, net->startup(0x101, &data));
    SOCKET s = net->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    struct sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(8009);
    sa.sin_addr.s_addr = rig.Address(0);
    EXPECT_EQ(SOCKET_ERROR, net->sendto(s, "x", 1, 0, (struct sockaddr*)&sa, sizeof sa)); // not bound
    ASSERT_EQ(0, net->bind(s, (struct sockaddr*)&sa, sizeof sa));
    // The count tells two cases apart: -1 when no socket is bound at the address, 0 when one is
    // bound and its queue is empty.
    EXPECT_EQ(-1, plat_NetFakePending(rig.Address(1), 8009));
    EXPECT_EQ(0, plat_NetFakePending(rig.Address(0), 8009));
    // An injection returns 1 when a bound socket took the datagram and 0 when there was none.
    EXPECT_EQ(1, rig.InjectFrom(inet_addr("127.0.0.99"), 0, Datagram{1, 2, 3}));
    EXPECT_EQ(0, rig.Inject(0, 1, Datagram{1})); // nobody at unit 1
    // Datagrams are counted, not bytes: the three bytes injected above are one entry.
    EXPECT_EQ(1, plat_NetFakePending(rig.Address(0), 8009));

    // Makes just the next receive fail with the given error. The queued datagram is not used up,
    // so the receive after it still gets the 3 bytes.
    plat_NetFakeFailReceives(1, WSAECONNRESET);
    char buf[8];
    EXPECT_EQ(SOCKET_ERROR, net->recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr));
    EXPECT_EQ(WSAECONNRESET, net->lastError());
    EXPECT_EQ(3, net->recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr));

    // A send to oneself passes the tap, which may lose it.
    rig.pfnLose = [](const LinkRig::Sent& sent, void*) { return (int)(sent.bytes.size() == 2); };
    // The tap loses datagrams of two bytes, yet the sender is told that both bytes went out, as
    // with a real loss on UDP.
    EXPECT_EQ(2, net->sendto(s, "ab", 2, 0, (struct sockaddr*)&sa, sizeof sa));
    EXPECT_EQ(1, net->sendto(s, "c", 1, 0, (struct sockaddr*)&sa, sizeof sa));
    // The tap records the lost datagram too, so two are seen as sent while only "c" is queued.
    EXPECT_EQ(2u, rig.TakeSent().size());
    EXPECT_EQ(1, plat_NetFakePending(rig.Address(0), 8009));
    EXPECT_EQ(0, net->closesocket(s));
    // Closing the same handle again is an error, not a silent success.
    EXPECT_EQ(SOCKET_ERROR, net->closesocket(s));
    EXPECT_EQ(WSAENOTSOCK, net->lastError());
    EXPECT_EQ(0, net->cleanup());
}

// While a fake socket waits with nothing queued, the idle hook plays the other end.
TEST(NetFake, IdleHookAnswersAWait)
{
    LinkRig rig({}, 0, LINKWIRE_FAKE);
    const PlatNetDriver_t* net = plat_NetDriver();
    WSADATA data;
    ASSERT_EQ(0, net->startup(0x101, &data));
    SOCKET b = net->socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    struct sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(8009);
    sa.sin_addr.s_addr = rig.Address(1);
    ASSERT_EQ(0, net->bind(b, (struct sockaddr*)&sa, sizeof sa));
    // Static, because a lambda passed as a plain function pointer cannot capture locals.
    static uint32_t s_nWaitUs, s_nAddr;
    // The hook runs inside waitReadable and queues a datagram for the waiting socket, so the wait
    // returns 1 instead of timing out.
    plat_NetFakeSetIdle(
        [](uint32_t addr, uint16_t port, uint32_t timeoutUs, void*)
        {
            s_nAddr = addr;
            s_nWaitUs = timeoutUs;
            plat_NetFakeInject(addr, 5280, addr, port, "y", 1);
        },
        nullptr);
    EXPECT_EQ(1, net->waitReadable(b, 700));
    // The hook is given the caller's timeout, here the full 700 microseconds.
    EXPECT_EQ(700u, s_nWaitUs);
    EXPECT_EQ(rig.Address(1), s_nAddr);
    // The wait only reported the datagram, which is still in the queue.
    EXPECT_EQ(1, plat_NetFakePending(rig.Address(1), 8009));
    // Takes the hook off before the test ends, so that it does not answer later waits.
    plat_NetFakeSetIdle(nullptr, nullptr);
    EXPECT_EQ(0, net->closesocket(b));
    EXPECT_EQ(0, net->cleanup());
}
