// The WinSock calls on the host's BSD sockets, with errno mapped to WinSock error numbers.
#include "platform/net/net.h"
#include "platform/net/net_local.h"

#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <cstring>
#include <unistd.h>

namespace
{
std::atomic<int> Bsd_nStartups{0};
thread_local int Bsd_nLastError = 0;

const struct
{
    int nErrno;
    int nWsa;
} kErrnoToWsa[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};
} // namespace

static int _Fail(int wsaError)
{
    Bsd_nLastError = wsaError;
    return SOCKET_ERROR;
}

static int _FailErrno(void)
{
    int e = errno;
    for (const auto& row : kErrnoToWsa)
        if (row.nErrno == e)
            return _Fail(row.nWsa);
    return _Fail(WSAEINVAL);
}

// 1 when WSAStartup has run; otherwise the call fails with WSANOTINITIALISED.
static bool _Started(void)
{
    if (Bsd_nStartups.load() > 0)
        return true;
    _Fail(WSANOTINITIALISED);
    return false;
}

// A WinSock socket address must be an IPv4 one the link settings allow.
static bool _AddressOk(const struct sockaddr* addr, int addrLen, int refusal)
{
    if (!addr || addrLen < (int)sizeof(struct sockaddr_in))
    {
        _Fail(WSAEFAULT);
        return false;
    }
    const struct sockaddr_in* in = (const struct sockaddr_in*)addr;
    if (in->sin_family != AF_INET)
    {
        _Fail(WSAEAFNOSUPPORT);
        return false;
    }
    if (!plat_NetAddressAllowed(in->sin_addr.s_addr))
    {
        _Fail(refusal);
        return false;
    }
    return true;
}

static int _Startup(uint16_t version, WSADATA* data)
{
    return netlocal_Startup(&Bsd_nStartups, version, data, "BSD sockets");
}

static int _Cleanup(void)
{
    return netlocal_Cleanup(&Bsd_nStartups) == 0 ? 0 : _Fail(WSANOTINITIALISED);
}

static SOCKET _Socket(int af, int type, int protocol)
{
    if (!_Started())
        return INVALID_SOCKET;
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    return fd < 0 ? _FailErrno() : fd;
}

static int _Bind(SOCKET s, const struct sockaddr* addr, int addrLen)
{
    if (!_Started() || !_AddressOk(addr, addrLen, WSAEADDRNOTAVAIL))
        return SOCKET_ERROR;
    return ::bind(s, addr, sizeof(struct sockaddr_in)) == 0 ? 0 : _FailErrno();
}

static int _Ioctlsocket(SOCKET s, long cmd, unsigned long* arg)
{
    if (!_Started())
        return SOCKET_ERROR;
    if (cmd != (long)FIONBIO || !arg)
        return _Fail(WSAEINVAL);
    int on = *arg != 0;
    return ::ioctl(s, FIONBIO, &on) == 0 ? 0 : _FailErrno();
}

static int _Sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen)
{
    if (!_Started() || !_AddressOk(to, toLen, WSAENETUNREACH))
        return SOCKET_ERROR;
    ssize_t n = ::sendto(s, buf, len, flags, to, sizeof(struct sockaddr_in));
    return n < 0 ? _FailErrno() : (int)n;
}

static int _Recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLen)
{
    if (!_Started())
        return SOCKET_ERROR;
    socklen_t size = fromLen ? (socklen_t)*fromLen : 0;
    ssize_t n = ::recvfrom(s, buf, len, flags, from, from ? &size : nullptr);
    if (n < 0)
        return _FailErrno();
    if (fromLen)
        *fromLen = (int)size;
    return (int)n;
}

static int _Closesocket(SOCKET s)
{
    if (!_Started())
        return SOCKET_ERROR;
    return ::close(s) == 0 ? 0 : _FailErrno();
}

static int _LastError(void)
{
    return Bsd_nLastError;
}

// On the real clock the wait is the host's. Simulated time moves on only through the platform, so there
// the wait sleeps on the platform clock and then looks once; a manual clock is the test's to move, so
// there it only looks.
static int _WaitReadable(SOCKET s, uint32_t timeoutUs)
{
    if (!_Started())
        return SOCKET_ERROR;
    struct pollfd p = {s, POLLIN, 0};
    int n;
    if (plat_ClockMode() == PLATCLOCK_REAL)
    {
        struct timespec t = {(time_t)(timeoutUs / 1000000u), (long)(timeoutUs % 1000000u) * 1000};
        n = ::ppoll(&p, 1, &t, nullptr);
    }
    else if (plat_ClockMode() == PLATCLOCK_SIMULATED && plat_NetConfig()->bHostTime)
    {
        // A linked cabinet program on simulated time waits for its peers in real time, as they run in
        // theirs, a millisecond at a time: between looks the platform's other threads (which may be the ones
        // to answer the peers) get their turn through a platform sleep.
        struct timespec t = {0, (long)std::min<uint32_t>(timeoutUs, 1000u) * 1000};
        n = ::ppoll(&p, 1, &t, nullptr);
        if (n == 0)
        {
            Sleep(1);
            n = ::poll(&p, 1, 0);
        }
    }
    else
    {
        n = ::poll(&p, 1, 0);
        if (n == 0 && plat_ClockMode() == PLATCLOCK_SIMULATED)
        {
            Sleep((timeoutUs + 999) / 1000);
            n = ::poll(&p, 1, 0);
        }
    }
    if (n < 0)
        return errno == EINTR ? 0 : _FailErrno();
    if (n > 0 && (p.revents & POLLNVAL))
        return _Fail(WSAENOTSOCK);
    return n > 0 ? 1 : 0;
}

const PlatNetDriver_t* plat_NetOpenBsd(void)
{
    static const PlatNetDriver_t driver = {
        "bsd",   _Startup,  _Cleanup,     _Socket,    _Bind,         _Ioctlsocket,
        _Sendto, _Recvfrom, _Closesocket, _LastError, _WaitReadable,
    };
    return &driver;
}
