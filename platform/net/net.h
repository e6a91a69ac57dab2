// WinSock 1.1 calls over BSD sockets or an in-memory network, and the link's address settings.
#pragma once

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

// WinSock types and results ------------------------------------------------------------------------

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData
{
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
} WSADATA;

// WinSock error numbers (the values WSAGetLastError reports).
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAENOTEMPTY 10066
#define WSAEPROCLIM 10067
#define WSAEUSERS 10068
#define WSAEDQUOT 10069
#define WSAESTALE 10070
#define WSAEREMOTE 10071
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// The calls, as a driver table ----------------------------------------------------------------------

// One implementation of the WinSock calls; each entry has the arguments and result of the WinSock call
// of its name, and failures set the error that lastError (WSAGetLastError) reports.
typedef struct PlatNetDriver_s
{
    const char* pszName;
    int (*startup)(uint16_t version, WSADATA* data); // WSAStartup: 0, or a WinSock error number
    int (*cleanup)(void);                            // WSACleanup: 0 or SOCKET_ERROR
    SOCKET (*socket)(int af, int type, int protocol);
    int (*bind)(SOCKET s, const struct sockaddr* addr, int addrLen);
    int (*ioctlsocket)(SOCKET s, long cmd, unsigned long* arg); // FIONBIO only
    int (*sendto)(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen);
    int (*recvfrom)(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLen);
    int (*closesocket)(SOCKET s);
    int (*lastError)(void); // WSAGetLastError
    // select on one socket for reading: waits until a datagram is waiting at s or timeoutUs have passed
    // on the platform clock; 1 waiting, 0 not, SOCKET_ERROR.
    int (*waitReadable)(SOCKET s, uint32_t timeoutUs);
} PlatNetDriver_t;

// The driver the cabinet's WinSock calls go to (the BSD driver unless another was chosen).
const PlatNetDriver_t* plat_NetDriver(void);
// Chooses the driver (null: the BSD driver); call while no socket is open.
void plat_NetSetDriver(const PlatNetDriver_t* driver);
// The host's UDP sockets; WinSock errors are mapped from errno.
const PlatNetDriver_t* plat_NetOpenBsd(void);
// A fresh in-memory network: every earlier fake socket is forgotten and nothing is queued.
const PlatNetDriver_t* plat_NetOpenFake(void);

// Settings of the link -------------------------------------------------------------------------------

// How the cabinets' addresses are made. The kernel's device configuration of the original board becomes
// these settings: the program never changes the host's network.
typedef struct PlatNetConfig_s
{
    char szAddressFormat[32];    // printf pattern of a cabinet's IPv4 address, one %d
    int nUnitAddressBase;        // the %d is this plus the unit number
    char szBroadcastAddress[16]; // where a datagram to several units goes when the pattern is not loopback
    int bLoopbackOnly;           // refuse every bind and destination outside 127.0.0.0/8
    int bHostTime; // simulated time: the link's waits and clock follow the host's clock (linked programs)
} PlatNetConfig_t;

// The settings in use (defaults: "127.0.200.%d", base 10, "255.255.255.255", loopback only); writable.
PlatNetConfig_t* plat_NetConfig(void);
// Restores the default settings.
void plat_NetConfigDefaults(void);
// A unit's address by the pattern, in network order, into *addr: 1, or 0 when it does not form an address.
int plat_NetUnitAddress(int unit, uint32_t* addr);
// 1 when addr (network order) lies in 127.0.0.0/8.
int plat_NetIsLoopback(uint32_t addr);
// 1 when the settings allow binding to or sending to addr (network order); logs a refusal.
int plat_NetAddressAllowed(uint32_t addr);

// The in-memory network (tests) ----------------------------------------------------------------------

// One datagram as the fake network carried it.
typedef struct PlatNetFakeDatagram_s
{
    uint32_t fromAddr; // network order
    uint16_t fromPort; // host order
    uint32_t toAddr;
    uint16_t toPort;
    int nLength;
    uint8_t aData[512];
} PlatNetFakeDatagram_t;

// Called for every datagram sent through the fake; a nonzero result drops it (a lossy wire).
typedef int (*PlatNetFakeTap_t)(const PlatNetFakeDatagram_t* datagram, void* user);
// Installs tap with its user pointer (null: every datagram goes through).
void plat_NetFakeSetTap(PlatNetFakeTap_t tap, void* user);
// Queues a datagram at the socket bound to (toAddr, toPort), as if sent from (fromAddr, fromPort); 1 when
// a socket took it. Addresses in network order, ports in host order; at most 512 bytes.
int plat_NetFakeInject(uint32_t fromAddr, uint16_t fromPort, uint32_t toAddr, uint16_t toPort,
                       const void* data, int len);
// The next count receives on any fake socket fail with the WinSock error given.
void plat_NetFakeFailReceives(int count, int error);
// Datagrams waiting at the socket bound to (addr, port); -1 when no socket is bound there.
int plat_NetFakePending(uint32_t addr, uint16_t port);
// Called when a fake socket waits for a datagram (waitReadable) and none is queued, with the socket's
// (address, port) and the wait's time: the other ends of the wire (a test's scripted peers) answer here.
// A manual clock then moves on by the wait's time, whatever the hook queued.
typedef void (*PlatNetFakeIdle_t)(uint32_t addr, uint16_t port, uint32_t timeoutUs, void* user);
// Installs idle with its user pointer (null: nobody answers).
void plat_NetFakeSetIdle(PlatNetFakeIdle_t idle, void* user);
