// The WinSock calls on an in-memory network: sockets bound to (address, port), datagrams queued at once.
#include "platform/net/net.h"
#include "platform/net/net_local.h"

#include "platform/clock/clock.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
// Simulates UDP sockets inside the process, so that programs can exchange datagrams without the
// host's network. A send builds a datagram, shows it to the tap and, unless the tap drops it,
// queues it at the socket bound to exactly that address and port, where a receive takes it in
// order of arrival. Tests can also inject datagrams, force receive failures, or answer from the
// idle hook while a socket waits. One mutex guards the shared socket list and hooks; opening the
// network clears them, after which startup, socket and bind must run in that order before a send.
const int kFirstHandle = 1000; // fake handles never look like the host's descriptors
const int kQueueLimit = 256;   // datagrams waiting at one socket; more are lost, as on a full buffer
const int kMaxDatagram = (int)sizeof(PlatNetFakeDatagram_t::aData);

// A slot outlives its socket: closing clears bOpen but leaves the entry in the list, so the
// handles of later sockets keep their index.
struct FakeSocket_s
{
    bool bOpen;
    bool bBound;
    uint32_t addr; // network order
    uint16_t port; // host order
    std::deque<PlatNetFakeDatagram_t> queue;
};

// Recursive because _Sendto calls the tap with the lock held, and a tap may call back in, for
// instance to inject a reply.
std::recursive_mutex Fake_mutex;
std::vector<FakeSocket_s> Fake_aSockets;
std::atomic<int> Fake_nStartups{0};
// Kept per thread, so a failure on one thread does not overwrite the error another is about to
// read.
thread_local int Fake_nLastError = 0;
PlatNetFakeTap_t Fake_pTap = nullptr;
void* Fake_pTapUser = nullptr;
// Shared by all fake sockets: whichever receives first uses up the next forced failure.
int Fake_nFailReceives = 0;
int Fake_nFailError = 0;
PlatNetFakeIdle_t Fake_pIdle = nullptr;
void* Fake_pIdleUser = nullptr;
} // namespace

static int _Fail(int wsaError)
{
    Fake_nLastError = wsaError;
    return SOCKET_ERROR;
}

// Handle 1002 is index 2. The caller must hold the lock, and the pointer lasts only until a new
// socket is added, since the vector may then move its elements.
static FakeSocket_s* _Find(SOCKET s)
{
    int i = s - kFirstHandle;
    if (i < 0 || i >= (int)Fake_aSockets.size() || !Fake_aSockets[i].bOpen)
        return nullptr;
    return &Fake_aSockets[i];
}

static FakeSocket_s* _BoundAt(uint32_t addr, uint16_t port)
{
    for (FakeSocket_s& fs : Fake_aSockets)
        if (fs.bOpen && fs.bBound && fs.addr == addr && fs.port == port)
            return &fs;
    return nullptr;
}

// Checks a call's socket: the network started and the handle open.
static FakeSocket_s* _Socket(SOCKET s)
{
    if (Fake_nStartups.load() <= 0)
    {
        _Fail(WSANOTINITIALISED);
        return nullptr;
    }
    FakeSocket_s* fs = _Find(s);
    if (!fs)
        _Fail(WSAENOTSOCK);
    return fs;
}

static const struct sockaddr_in* _Address(const struct sockaddr* addr, int addrLen)
{
    if (!addr || addrLen < (int)sizeof(struct sockaddr_in))
    {
        _Fail(WSAEFAULT);
        return nullptr;
    }
    if (addr->sa_family != AF_INET)
    {
        _Fail(WSAEAFNOSUPPORT);
        return nullptr;
    }
    return (const struct sockaddr_in*)addr;
}

// Returns 1 once a bound socket is found, even if its queue is full and the datagram is lost, so
// the result does not prove that it was queued.
static int _Deliver(const PlatNetFakeDatagram_t& d)
{
    FakeSocket_s* to = _BoundAt(d.toAddr, d.toPort);
    if (!to)
        return 0;
    if ((int)to->queue.size() < kQueueLimit)
        to->queue.push_back(d);
    return 1;
}

static int _Startup(uint16_t version, WSADATA* data)
{
    return netlocal_Startup(&Fake_nStartups, version, data, "in-memory network");
}

static int _Cleanup(void)
{
    return netlocal_Cleanup(&Fake_nStartups) == 0 ? 0 : _Fail(WSANOTINITIALISED);
}

static SOCKET _SocketCall(int af, int type, int protocol)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    if (Fake_nStartups.load() <= 0)
        return _Fail(WSANOTINITIALISED);
    if (af != AF_INET || type != SOCK_DGRAM || (protocol != 0 && protocol != IPPROTO_UDP))
        return _Fail(WSAESOCKTNOSUPPORT);
    Fake_aSockets.push_back(FakeSocket_s{true, false, 0, 0, {}});
    return kFirstHandle + (int)Fake_aSockets.size() - 1;
}

static int _Bind(SOCKET s, const struct sockaddr* addr, int addrLen)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    FakeSocket_s* fs = _Socket(s);
    // A bad handle skips the address check, so the error set by _Socket is the one reported.
    const struct sockaddr_in* in = fs ? _Address(addr, addrLen) : nullptr;
    if (!in)
        return SOCKET_ERROR;
    if (fs->bBound)
        return _Fail(WSAEINVAL);
    if (!plat_NetAddressAllowed(in->sin_addr.s_addr))
        return _Fail(WSAEADDRNOTAVAIL);
    // Closed sockets do not count, so an address can be bound again as soon as its holder is
    // closed.
    if (_BoundAt(in->sin_addr.s_addr, ntohs(in->sin_port)))
        return _Fail(WSAEADDRINUSE);
    fs->bBound = true;
    fs->addr = in->sin_addr.s_addr;
    fs->port = ntohs(in->sin_port);
    return 0;
}

// Fake sockets never block: an empty queue reports WSAEWOULDBLOCK whatever the mode.
static int _Ioctlsocket(SOCKET s, long cmd, unsigned long* arg)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    if (!_Socket(s))
        return SOCKET_ERROR;
    return cmd == (long)FIONBIO && arg ? 0 : _Fail(WSAEINVAL);
}

static int _Sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen)
{
    (void)flags;
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    FakeSocket_s* fs = _Socket(s);
    const struct sockaddr_in* in = fs ? _Address(to, toLen) : nullptr;
    if (!in)
        return SOCKET_ERROR;
    // There is no implicit bind on first send: the sender's own address and port go into the
    // datagram for the receiver to reply to.
    if (!fs->bBound)
        return _Fail(WSAEINVAL);
    if (!buf || len < 0)
        return _Fail(WSAEFAULT);
    if (len > kMaxDatagram)
        return _Fail(WSAEMSGSIZE);
    if (!plat_NetAddressAllowed(in->sin_addr.s_addr))
        return _Fail(WSAENETUNREACH);
    PlatNetFakeDatagram_t d;
    d.fromAddr = fs->addr;
    d.fromPort = fs->port;
    d.toAddr = in->sin_addr.s_addr;
    d.toPort = ntohs(in->sin_port);
    d.nLength = len;
    if (len)
        memcpy(d.aData, buf, len);
    // Sending reports success even when the tap drops the datagram or nobody is bound at the
    // destination, as UDP gives no delivery report.
    if (!Fake_pTap || !Fake_pTap(&d, Fake_pTapUser))
        _Deliver(d);
    return len;
}

static int _Recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLen)
{
    (void)flags;
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    FakeSocket_s* fs = _Socket(s);
    if (!fs)
        return SOCKET_ERROR;
    // Checked before the queue, so a forced failure consumes no datagram; what was waiting can be
    // read once the count runs out.
    if (Fake_nFailReceives > 0)
    {
        Fake_nFailReceives--;
        return _Fail(Fake_nFailError);
    }
    if (fs->queue.empty())
        return _Fail(WSAEWOULDBLOCK);
    if (!buf || len < 0)
        return _Fail(WSAEFAULT);
    const PlatNetFakeDatagram_t& d = fs->queue.front();
    // A short buffer gets the front part and the rest is lost with the pop: 100 bytes read into 64
    // return 64, with no error.
    int n = d.nLength < len ? d.nLength : len;
    if (n)
        memcpy(buf, d.aData, n);
    if (from && fromLen && *fromLen >= (int)sizeof(struct sockaddr_in))
    {
        struct sockaddr_in in;
        memset(&in, 0, sizeof in);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = d.fromAddr;
        in.sin_port = htons(d.fromPort);
        memcpy(from, &in, sizeof in);
        *fromLen = sizeof in;
    }
    // Must come after the copies above, because d refers to the queue's front element.
    fs->queue.pop_front();
    return n;
}

static int _Closesocket(SOCKET s)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    FakeSocket_s* fs = _Socket(s);
    if (!fs)
        return SOCKET_ERROR;
    fs->bOpen = false;
    fs->queue.clear();
    return 0;
}

static int _LastError(void)
{
    return Fake_nLastError;
}

// Nothing queued: the idle hook plays the other ends, whose answers come in while a manual clock moves
// on by the whole wait.
static int _WaitReadable(SOCKET s, uint32_t timeoutUs)
{
    uint32_t addr;
    uint16_t port;
    PlatNetFakeIdle_t idle;
    void* user;
    {
        // The lock covers just this look and the copying of the hook. The hook then runs unlocked,
        // so other threads can use the network meanwhile.
        std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
        FakeSocket_s* fs = _Socket(s);
        if (!fs)
            return SOCKET_ERROR;
        if (!fs->queue.empty())
            return 1;
        addr = fs->addr;
        port = fs->port;
        idle = Fake_pIdle;
        user = Fake_pIdleUser;
    }
    if (idle)
        idle(addr, port, timeoutUs, user);
    // Widened before multiplying: a wait of 5,000,000 us is 5,000,000,000 ns, more than 32 bits
    // hold.
    if (plat_ClockMode() == PLATCLOCK_MANUAL)
        plat_ClockAdvanceNs((uint64_t)timeoutUs * 1000u);
    // Looks the socket up again by address, as the hook may have added sockets and moved the list.
    // An unbound or since closed one gives -1, reported as 0.
    return plat_NetFakePending(addr, port) > 0 ? 1 : 0;
}

const PlatNetDriver_t* plat_NetOpenFake(void)
{
    static const PlatNetDriver_t driver = {
        "fake",  _Startup,  _Cleanup,     _SocketCall, _Bind,         _Ioctlsocket,
        _Sendto, _Recvfrom, _Closesocket, _LastError,  _WaitReadable,
    };
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    // Handle numbering restarts at 1000, so handles from before this call must not be used again.
    // The start count is zeroed as well, so startup has to be repeated.
    Fake_aSockets.clear();
    Fake_nStartups = 0;
    Fake_pTap = nullptr;
    Fake_pTapUser = nullptr;
    Fake_nFailReceives = 0;
    Fake_pIdle = nullptr;
    Fake_pIdleUser = nullptr;
    return &driver;
}

void plat_NetFakeSetTap(PlatNetFakeTap_t tap, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    Fake_pTap = tap;
    Fake_pTapUser = user;
}

// Goes straight to delivery, past both the tap and the loopback guard, so a test can pose as any
// sender.
int plat_NetFakeInject(uint32_t fromAddr, uint16_t fromPort, uint32_t toAddr, uint16_t toPort,
                       const void* data, int len)
{
    if (len < 0 || len > kMaxDatagram)
        return 0;
    PlatNetFakeDatagram_t d;
    d.fromAddr = fromAddr;
    d.fromPort = fromPort;
    d.toAddr = toAddr;
    d.toPort = toPort;
    d.nLength = len;
    // With len 0, data may be null, and memcpy must not be given a null pointer even for no bytes.
    if (len)
        memcpy(d.aData, data, len);
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    return _Deliver(d);
}

void plat_NetFakeFailReceives(int count, int error)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    Fake_nFailReceives = count;
    Fake_nFailError = error;
}

int plat_NetFakePending(uint32_t addr, uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    FakeSocket_s* fs = _BoundAt(addr, port);
    return fs ? (int)fs->queue.size() : -1;
}

// A wait already under way has copied the old hook and its user pointer, so that pointer must stay
// valid until the wait returns.
void plat_NetFakeSetIdle(PlatNetFakeIdle_t idle, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(Fake_mutex);
    Fake_pIdle = idle;
    Fake_pIdleUser = user;
}
