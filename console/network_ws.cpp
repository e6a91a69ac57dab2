// The transport's WinSock glue: thin wrappers over the platform's socket driver and the error texts.
#include "console/network.h"

// Forwards the transport's socket calls to the platform's driver and turns WinSock error numbers
// into readable text. Apart from ws_htons, the wrappers ask plat_NetDriver() for the driver on
// each call and hand its result back unchanged, so a failure is for the caller to notice. This
// file keeps no state of its own beyond a constant table. As in WinSock, startup comes before
// socket use and cleanup last. After a failure, the code from ws_WSAGetLastError can go to
// ws_k8_ErrorToEnglish for a message.
int ws_WSAStartup(uint16_t version, WSADATA* data)
{
    return plat_NetDriver()->startup(version, data);
}

int ws_WSACleanup(void)
{
    return plat_NetDriver()->cleanup();
}

SOCKET ws_socket(int af, int type, int protocol)
{
    return plat_NetDriver()->socket(af, type, protocol);
}

// Pure byte-order arithmetic, so it needs neither the driver nor a prior startup. On a
// little-endian machine 0x1234 becomes 0x3412, which lies in memory as 12 34.
uint16_t ws_htons(uint16_t value)
{
    return htons(value);
}

int ws_bind(SOCKET s, const struct sockaddr* addr, int addrLen)
{
    return plat_NetDriver()->bind(s, addr, addrLen);
}

int ws_ioctlsocket(SOCKET s, long cmd, unsigned long* arg)
{
    return plat_NetDriver()->ioctlsocket(s, cmd, arg);
}

int ws_sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen)
{
    return plat_NetDriver()->sendto(s, buf, len, flags, to, toLen);
}

// By the recvfrom convention, fromLen holds the size of the from buffer on entry and the length of
// the sender's address on return, so set it again before each call.
int ws_recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLen)
{
    return plat_NetDriver()->recvfrom(s, buf, len, flags, from, fromLen);
}

int ws_closesocket(SOCKET s)
{
    return plat_NetDriver()->closesocket(s);
}

// Read the code straight after the failing call, since a later socket call may replace it.
int ws_WSAGetLastError(void)
{
    return plat_NetDriver()->lastError();
}

// The timeout is in microseconds: half a second is 500000, and the 32-bit range ends at about 4294
// seconds, so a longer wait must be split up by the caller.
int ws_WaitReadable(SOCKET s, uint32_t timeoutUs)
{
    return plat_NetDriver()->waitReadable(s, timeoutUs);
}

typedef struct WsErrorText_s
{
    // The number to match; it may be negative, as in the -2 row.
    int nCode;
    // A string literal, or null only in the row that ends the table.
    const char* pszText;
} WsErrorText_t;

// The lookup is a linear scan, so rows may stand in any order, but the null-text row must stay
// last because nothing else stops the scan.
static const WsErrorText_t _aWsErrorText[] = {
    {WSAEINTR, "WSAEINTR: Interrupted system call"},
    {WSAEBADF, "WSAEBADF: Bad file number"},
    {WSAEACCES, "WSAEACCES: Permission denied"},
    {WSAEFAULT, "WSAEFAULT: Bad address"},
    {WSAEINVAL, "WSAEINVAL: Invalid argument"},
    {WSAEMFILE, "WSAEMFILE: Too many open files"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK: Resource temporarily unavailable (Would block)"},
    {WSAEINPROGRESS, "WSAEINPROGRESS: Operation now in progress"},
    {WSAEALREADY, "WSAEALREADY: Operation already in progress"},
    {WSAENOTSOCK, "WSAENOTSOCK: Socket operation on non-socket"},
    {WSAEDESTADDRREQ, "WSAEDESTADDRREQ: Destination address required"},
    {WSAEMSGSIZE, "WSAEMSGSIZE: Message too long"},
    {WSAEPROTOTYPE, "WSAEPROTOTYPE: Protocol wrong type for socket"},
    {WSAENOPROTOOPT, "WSAENOPROTOOPT: Bad protocol option"},
    {WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT: Protocol not supported"},
    {WSAESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT: Socket type not supported"},
    {WSAEOPNOTSUPP, "WSAEOPNOTSUPP: Operation not supported on socket"},
    {WSAEPFNOSUPPORT, "WSAEPFNOSUPPORT: Protocol family not supported"},
    {WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT: Address family not supported by protocol family"},
    {WSAEADDRINUSE, "WSAEADDRINUSE: Address already in use"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL: Cannot assign requested address"},
    {WSAENETDOWN, "WSAENETDOWN: Network is down"},
    {WSAENETUNREACH, "WSAENETUNREACH: Network is unreachable"},
    {WSAENETRESET, "WSAENETRESET: Network dropped connection on reset"},
    {WSAECONNABORTED, "WSAECONNABORTED: Software caused connection abort"},
    {WSAECONNRESET, "WSAECONNRESET: Connection reset by peer"},
    {WSAENOBUFS, "WSAENOBUFS: No buffer space available"},
    {WSAEISCONN, "WSAEISCONN: Socket is already connected"},
    {WSAENOTCONN, "WSAENOTCONN: Socket is not connected"},
    {WSAESHUTDOWN, "WSAESHUTDOWN: Cannot send after socket shutdown"},
    {WSAETOOMANYREFS, "WSAETOOMANYREFS: Too many references"},
    {WSAETIMEDOUT, "WSAETIMEDOUT: Connection timed out"},
    {WSAECONNREFUSED, "WSAECONNREFUSED: Connection refused"},
    {WSAELOOP, "WSAELOOP: Too many levels of symbolic links"},
    {WSAENAMETOOLONG, "WSAENAMETOOLONG: File name too long"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN: Host is down"},
    {WSAEHOSTUNREACH, "WSAEHOSTUNREACH: No route to host"},
    {WSAENOTEMPTY, "WSAENOTEMPTY: Directory not empty"},
    {WSAEPROCLIM, "WSAEPROCLIM: Too many processes"},
    {WSAEUSERS, "WSAEUSERS: Too many users"},
    {WSAEDQUOT, "WSAEDQUOT: Disc quota exceeded"},
    {WSAESTALE, "WSAESTALE: Stale NFS file handle"},
    {WSAEREMOTE, "WSAEREMOTE: Too many levels of remote in path"},
    {WSASYSNOTREADY, "WSASYSNOTREADY: Network subsystem is unavailable"},
    {WSAVERNOTSUPPORTED, "WSAVERNOTSUPPORTED: WINSOCK.DLL version out of range"},
    {WSANOTINITIALISED, "WSANOTINITIALISED: Successful WSAStartup() not yet performed"},
    {-2, "WSAEDISCON: Graceful shutdown in progress"},
    {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND: Host not found"},
    {WSATRY_AGAIN, "WSATRY_AGAIN: Non-authoritative host not found"},
    {WSANO_RECOVERY, "WSANO_RECOVERY: Non-recoverable error"},
    {WSANO_DATA, "WSANO_DATA: Valid name, no data record of requested type"},
    {0, nullptr},
};

// Returns a pointer to constant text that lives as long as the program, so callers must neither
// free nor change it. The result is never null and can go straight into a message.
const char* ws_k8_ErrorToEnglish(int code)
{
    // The loop ends on the null text, not on code 0. Code 0 therefore matches no row: the scan
    // reaches the end row, stops before comparing it, and falls through to the unknown text.
    for (const WsErrorText_t* row = _aWsErrorText; row->pszText; row++)
        if (row->nCode == code)
            return row->pszText;
    return "*Unknown error code*";
}
