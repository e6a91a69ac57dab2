// The network transport between up to four linked cabinets: UDP datagrams, unit numbers, roll call, drops.
#pragma once

#include "platform/net/net.h"

#include <cstddef>
#include <cstdint>

// Units and datagrams ------------------------------------------------------------------------------

#define NET_MAX_UNITS 4
#define NET_ALL_UNITS 0xF
#define NET_HEADER_SIZE 12
#define NET_MAX_DATAGRAM 255
#define NET_SLOT_SIZE 256
#define NET_MAX_SLOTS 32
#define NET_GAME_MIN_LENGTH 36
#define NET_GAME_MAX_LENGTH 224
#define NET_VERSION 0x10004

// Datagram types (header byte 4).
enum NetMessageType_e
{
    NETMSG_HEREIAM = 0,
    NETMSG_GAME = 1,
    NETMSG_DROPUNIT = 2,
    NETMSG_PING = 3,
};

// The 12-byte little-endian header at the start of every datagram.
typedef struct NetMessageHeader_s
{
    uint16_t nDestMask;    // units addressed (bits 0-3)
    uint16_t nSource;      // sending unit 0..3
    uint8_t nType;         // NetMessageType_e
    uint8_t nDropped;      // the sender's dropped-units mask
    uint16_t nLength;      // whole datagram, header included, at most 255
    uint16_t nChecksum;    // byte sum of the datagram taken with this field 0 and the next 0xFFFF
    uint16_t nChecksumNot; // one's complement of nChecksum
} NetMessageHeader_t;
static_assert(sizeof(NetMessageHeader_t) == NET_HEADER_SIZE, "transport header is 12 bytes");

// One unit's state for the power-on screen.
typedef struct NetDiagStats_s
{
    uint32_t bKnown;
    uint32_t bCodeCompatible;
    uint32_t bArchiveCompatible;
    uint32_t nIPv4; // network order
    uint32_t nMessageCount;
    uint32_t nPeerCodeChecksum; // what it reported when it differed from ours, else 0
    float fSecondsSinceHeard;
} NetDiagStats_t;

// Called (unit, reason) before a unit is dropped: reason 0 a DropUnit arrived, 1 roll-call silence.
// Result 0 drops the unit; from the roll call 1 restamps it and anything else waits.
typedef int (*NetDropEventCallback_t)(int unit, int reason);

// Globals ------------------------------------------------------------------------------------------

extern uint32_t Network_nUnitId;                   // this cabinet's unit 0..3
extern uint32_t Network_nUnitIdBitmask;            // its bit
extern uint32_t Network_bEnabled;                  // 1 at load; every operation of the link tests it
extern const uint16_t Network_aWinsockPort[4][2];  // (send port, receive port) pairs
extern uint32_t Network_nWinsockPortConfiguration; // always 0
extern uint16_t Network_nSendPort;
extern uint16_t Network_nRecvPort;
extern uint32_t Network_nMessagesSent;
extern uint32_t Network_nMessagesReceived;  // datagrams from other units
extern uint32_t Network_nMessagesForwarded; // datagrams that passed every check
// Told once, in words, when this unit's sockets cannot be opened on its address (another program, such as a
// second cabinet of the same unit and pattern, holds them); null: nothing is told.
extern void (*Network_pfnSocketsRefused)(const char* pszWhy);
extern uint32_t Network_nChecksumFailures;       // damaged datagrams (length, type, sum, sender)
extern uint32_t Network_nChecksumHeaderFailures; // datagrams from a unit number above 3
extern uint32_t Network_nActiveUnits;            // units heard within 60 s, plus this unit

// Operations -------------------------------------------------------------------------------------

// Sets this cabinet's unit number; a value outside 0..3 becomes 0.
void network_SetUnitNum(int unit);
// Enables or disables the whole link.
void network_Enable(int bEnable);
// Starts the transport: 1 on success or when disabled, 0 when the link cannot be set up.
int network_ModuleInit(void);
// Stops the transport: closes the sockets, so the unit's ports are free, until the next network_ModuleInit.
void network_ModuleClose(void);
// (Re)opens the sockets on this unit's address: 1 on success, 0 on failure or when disabled.
int network_Reset(void);
// 1 once the sockets are open.
int network_IsInitialized(void);
// Writes the code checksum, the archive checksum and the transport version (each when non-null); 0.
int network_GetVersion(uint32_t* pCode, uint32_t* pArchive, uint32_t* pVersion);
// The archive checksum, taken from the data archive while the cached value is 0.
uint32_t network_GetR2Checksum(void);
// Poses as another build (link tests and tools): replaces both checksums and compares archives as if open.
void network_SetBuildIdentity(uint32_t codeChecksum, uint32_t archiveChecksum);
// One receive pass: the null-ended list of game datagrams accepted (valid until the next pass), or null
// when the transport is not initialised.
NetMessageHeader_t** network_Receive(void);
// Sends a datagram whose destination, source, type and length are filled in: 1 sent, 0 not sent.
int network_SendMessage(NetMessageHeader_t* msg);
// Sends a HereIAm (bReply 1: no answer wanted) to destMask.
int network_message_HereIAm(int bReply, uint32_t destMask);
// Sends a Ping (bReply 1: this is an answer) to destMask.
int network_message_Ping(int bReply, uint32_t destMask, uint32_t id);
// Sends a DropUnit naming unit to every unit.
int network_message_DropUnit(uint32_t unit, uint32_t flag);
// Drops a unit: tells everyone, stops its roll call, filters it out and marks it in the dropped mask.
void network_DropUnit(int unit);
// Drops each of units 0-3 in mask.
void network_DropUnits(uint32_t mask);
// Sets the mask of units whose datagrams are accepted; returns the previous one.
uint32_t network_SetUnitFilter(uint32_t mask);
// The mask of units whose datagrams are accepted.
uint32_t network_GetUnitFilter(void);
// Accepts every unit again and clears the dropped-units mask.
void network_ResetDropList(void);
// The mask of units dropped since the last network_ResetDropList.
uint32_t network_UnitsDroppedThisSession(void);
// Starts or changes the roll call of mask with its drop delay; returns the previous mask (0 when not
// initialised).
uint32_t network_SetRollCall(uint32_t mask, float fDropDelay);
// One roll-call check of the silent units.
void network_RunRollCall(void);
// The roll call's drop delay in seconds (what it was last set to, also once the roll call ended).
float network_GetRollCallDropDelay(void);
// Installs the drop-event callback; returns the previous one.
NetDropEventCallback_t network_SetDropEventCallback(NetDropEventCallback_t fn);
// Mask of known units heard within the last fSeconds.
uint32_t network_UnitsIveHeardFromIn(double fSeconds);
// Advances the network clock (seconds since network_ModuleInit, never backwards) and returns it.
double network_UpdateNetworkTimer(void);
// Number of units 0-3 in mask.
int network_CountUnits(uint32_t mask);
// For a unit in mask: the mask of the unbroken run of units around it, with the run members above and
// below it counted into *pnAbove and *pnBelow; 0 (counts untouched) when the unit is not in mask.
uint32_t network_ContiguousUnitList(int unit, uint32_t mask, int* pnAbove, int* pnBelow);
// Fills four diagnostic records: 0, or -1 disabled, -2 not initialised, -3 null buffer.
int network_GetDiagStats(NetDiagStats_t* aStats);
// Waits, without spinning, until a datagram is waiting or fSeconds have passed: 1 one is waiting, else 0.
int network_WaitForDatagram(double fSeconds);

// The WinSock glue: the WinSock calls of the same names on the platform's socket driver.
// WSAStartup on the platform's socket driver.
int ws_WSAStartup(uint16_t version, WSADATA* data);
// WSACleanup on the platform's socket driver.
int ws_WSACleanup(void);
// socket on the platform's socket driver.
SOCKET ws_socket(int af, int type, int protocol);
// A 16-bit value in network byte order.
uint16_t ws_htons(uint16_t value);
// bind on the platform's socket driver.
int ws_bind(SOCKET s, const struct sockaddr* addr, int addrLen);
// ioctlsocket on the platform's socket driver.
int ws_ioctlsocket(SOCKET s, long cmd, unsigned long* arg);
// sendto on the platform's socket driver.
int ws_sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen);
// recvfrom on the platform's socket driver.
int ws_recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLen);
// closesocket on the platform's socket driver.
int ws_closesocket(SOCKET s);
// The platform socket driver's last error code.
int ws_WSAGetLastError(void);
// select for reading on one socket: 1 once a datagram waits at s, 0 after timeoutUs, SOCKET_ERROR.
int ws_WaitReadable(SOCKET s, uint32_t timeoutUs);
// "NAME: description" of a WinSock error number, or "*Unknown error code*".
const char* ws_k8_ErrorToEnglish(int code);

// Several cabinets in one process ---------------------------------------------------------------------

// A piece of a module's state.
typedef struct NetContextRegion_s
{
    void* p;
    size_t n;
} NetContextRegion_t;
// The transport's whole state as regions of memory (*pnRegions of them), so that tests and tools can run
// several cabinets in one process by saving and loading each cabinet's copy in turn.
const NetContextRegion_t* network_ContextRegions(int* pnRegions);
