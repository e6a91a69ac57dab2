// The network transport: sockets, the checked receive pass, HereIAm, Ping, DropUnit and the roll call.
#include "console/network.h"

#include "console/exe_checksum.h"
#include "platform/clock/clock.h"
#include "vornt/base/r2file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Set once a HereIAm with matching checksums has been accepted from the unit. Until then a message
// addressed to that unit alone is refused, because its Address has not been filled from a HereIAm.
#define NETUNIT_KNOWN 0x1
#define NET_BROADCAST_ENTRY NET_MAX_UNITS
#define NET_PULSE_PERIOD 0.5   // seconds between HereIAm pulses
#define NET_ACTIVE_WINDOW 60.0 // seconds a unit counts as active for the diagnostics
#define NET_DEFAULT_DROP_DELAY 0.0333f
// The count runs over one whole drain, so the 33rd failed read ends it; a read that merely finds
// nothing waiting ends it at once.
#define NET_MAX_READ_ERRORS 32 // failed reads one drain tolerates before it gives up

// Transport payloads after the header.
typedef struct NetHereIAm_s
{
    NetMessageHeader_t Header;
    uint32_t nAddress; // the sender's IPv4 address, network order
    uint32_t nCodeChecksum;
    uint32_t nR2Checksum;
    uint32_t bReply; // 1 = no answer wanted
} NetHereIAm_t;
// These structs travel byte for byte, and _LengthFitsType accepts a HereIAm only at exactly this
// size. Four 32-bit fields make 16 bytes, which leaves 12 for the header; a change of size would
// make units reject each other's datagrams.
static_assert(sizeof(NetHereIAm_t) == 28, "HereIAm is 28 bytes");

typedef struct NetPing_s
{
    NetMessageHeader_t Header;
    uint32_t nId;
    uint32_t bReply; // 1 = this is an answer
} NetPing_t;
static_assert(sizeof(NetPing_t) == 20, "Ping is 20 bytes");

typedef struct NetDropUnit_s
{
    NetMessageHeader_t Header;
    uint32_t nUnit;
    uint32_t nFlag;
} NetDropUnit_t;
static_assert(sizeof(NetDropUnit_t) == 20, "DropUnit is 20 bytes");

typedef struct NetUnit_s
{
    uint32_t nUnit;
    uint32_t nFlags; // NETUNIT_KNOWN
    struct sockaddr_in Address;
    uint32_t nIPv4; // network order
    double fLastHeard;
    uint32_t nMessageCount;
    // The unit's code checksum while it differs from ours; 0 again once a HereIAm brings a
    // matching one.
    uint32_t nPeerCodeChecksum;
    uint32_t nChecksumFailures;
    uint32_t nLastPingId;
    double fLastPingTime;
} NetUnit_t;

typedef struct NetSlot_s
{
    uint32_t bInUse;
    uint32_t nBytes;
    uint32_t nFromAddr; // the real sender, network order
    // The buffer is read through pointers to the header and payload structs, whose fields are up
    // to 32 bits wide, so it must start on a 4-byte boundary.
    alignas(4) uint8_t aBuffer[NET_SLOT_SIZE];
} NetSlot_t;

// Everything the transport keeps between calls, apart from the public globals.
typedef struct NetworkState_s
{
    int bInitialized;
    SOCKET nSendSocket = INVALID_SOCKET;
    SOCKET nRecvSocket = INVALID_SOCKET;
    NetUnit_t aNetUnit[NET_MAX_UNITS + 1];          // entry 4: where a datagram to several units goes
    struct sockaddr_in aUnitAddress[NET_MAX_UNITS]; // each unit's address by the pattern
    int bFanOut; // loopback pattern: a datagram to several units goes once to each of them
    NetSlot_t aSlot[NET_MAX_SLOTS];
    // Points into the slots' buffers. The extra entry leaves room for the closing null when every
    // slot holds a game message.
    NetMessageHeader_t* apGameMessage[NET_MAX_SLOTS + 1];
    // Units whose datagrams are processed. network_DropUnit clears a unit's bit, and from then on
    // _ProcessSlot ignores what that unit sends.
    uint32_t nUnitFilter = NET_ALL_UNITS;
    // Goes out in each message's nDropped field, so the other units learn from ordinary traffic
    // whom this one has dropped.
    uint8_t nUnitsDroppedThisSession;
    // Units whose silence network_RunRollCall watches; 0 means no roll call is running.
    uint32_t nRollCall;
    float fRollCallDropDelay = NET_DEFAULT_DROP_DELAY;
    float fRollCallWarnDelay = NET_DEFAULT_DROP_DELAY * 0.25f;
    double afLastTimeWarned[NET_MAX_UNITS];
    NetDropEventCallback_t pDroppingEventCallback;
    // One bit per unit whose code, or in the next field whose archive, differs from ours. Game and
    // DropUnit datagrams from such a unit are not acted on, while HereIAm and Ping still are.
    uint32_t nCodeIncompatible;
    uint32_t nR2ChecksumIncompatible;
    uint32_t nMyExeChecksum;
    uint32_t nMyR2Checksum;
    int bIdentityOverridden;
    uint32_t nNextPingId;
    double fLastPulse;
    uint64_t nTimerNs; // the network clock
    uint64_t nLastClockNs;
    int bLastClockHost; // nLastClockNs was read from the host's clock
} NetworkState_t;

uint32_t Network_nUnitId = 0;
uint32_t Network_nUnitIdBitmask = 1;
uint32_t Network_bEnabled = 1;
// Each row is a pair of send port and receive port, picked by Network_nWinsockPortConfiguration.
// Messages go to the receive port of the sender's own row, so linked units must all use the same
// row.
const uint16_t Network_aWinsockPort[4][2] = {{5280, 8009}, {6502, 6809}, {2525, 404}, {4004, 8086}};
uint32_t Network_nWinsockPortConfiguration = 0;
uint16_t Network_nSendPort = 5280;
uint16_t Network_nRecvPort = 8009;
uint32_t Network_nMessagesSent = 0;
uint32_t Network_nMessagesReceived = 0;
uint32_t Network_nMessagesForwarded = 0;
uint32_t Network_nChecksumFailures = 0;
uint32_t Network_nChecksumHeaderFailures = 0;
uint32_t Network_nActiveUnits = 0;

static NetworkState_t _Net;
// Takes the datagram that _Drain reads when no slot is free. Its contents are never looked at, so
// it needs no entry among the context regions below.
static uint8_t _aScratch[NET_SLOT_SIZE];

// Per unit mask 0..15: the number of units in it, and the unit when it holds exactly one (else -1).
static const uint8_t _aUnitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
// Mask 4 (binary 0100) gives unit 2, so the message goes straight to that unit; mask 5 names units
// 0 and 2, gives -1, and the message is broadcast or fanned out.
static const int8_t _aUnitOfMask[16] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1};

// Diagnostics go to an output the cabinet never shows.
void (*Network_pfnSocketsRefused)(const char* pszWhy);

static void _NetDiag(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void _NetDiag(const char* format, ...)
{
    (void)format;
}

// Called before a unit number is used as an index or a shift count. A huge unsigned number from a
// datagram turns negative when cast to int and is refused as well.
static int _UnitValid(int unit)
{
    return unit >= 0 && unit < NET_MAX_UNITS;
}

// Closing -------------------------------------------------------------------------------------------

// Closes both sockets and WinSock: 1 when the cleanup reports success (or that WinSock was not started).
static int _CloseSockets(void)
{
    if (_Net.nSendSocket != INVALID_SOCKET)
        ws_closesocket(_Net.nSendSocket);
    if (_Net.nRecvSocket != INVALID_SOCKET)
        ws_closesocket(_Net.nRecvSocket);
    // Forgetting the handles makes a second call harmless: it cannot close a handle that the
    // system has meanwhile given to another socket.
    _Net.nSendSocket = INVALID_SOCKET;
    _Net.nRecvSocket = INVALID_SOCKET;
    if (ws_WSACleanup() == 0)
        return 1;
    int error = ws_WSAGetLastError();
    // network_ModuleInit calls this before WinSock has been started, so that error counts as
    // success.
    if (error == WSANOTINITIALISED)
        return 1;
    _NetDiag("WSACleanup: %s\n", ws_k8_ErrorToEnglish(error));
    return 0;
}

static int _StartWinsock(void)
{
    WSADATA data;
    int rc = ws_WSAStartup(0x101, &data);
    if (rc != 0)
    {
        _NetDiag("WSAStartup: %s\n", ws_k8_ErrorToEnglish(rc));
        return 0;
    }
    // WinSock answers with the version it will actually use. Anything but 1.1 is refused, and
    // _CloseSockets then undoes the successful start-up.
    if (data.wVersion != 0x101)
    {
        _CloseSockets();
        return 0;
    }
    return 1;
}

// Start-up ------------------------------------------------------------------------------------------

void network_SetUnitNum(int unit)
{
    // A number outside 0..3 becomes unit 0. The mask always follows the number: unit 2 gives mask
    // 4.
    Network_nUnitId = _UnitValid(unit) ? (uint32_t)unit : 0;
    Network_nUnitIdBitmask = 1u << Network_nUnitId;
}

void network_Enable(int bEnable)
{
    // Disabling only sets the flag. Open sockets stay open until network_ModuleClose runs, which
    // network_ModuleInit calls when it finds the link disabled.
    Network_bEnabled = bEnable ? 1 : 0;
}

int network_IsInitialized(void)
{
    return _Net.bInitialized;
}

static void _ResetUnits(void)
{
    // The bound is inclusive so that the broadcast entry behind the real units is cleared too.
    for (int i = 0; i <= NET_MAX_UNITS; i++)
    {
        NetUnit_t* u = &_Net.aNetUnit[i];
        memset(u, 0, sizeof *u);
        u->nUnit = (uint32_t)i;
        // All ones stands for no ping received yet, since 0 would look like a ping whose id is 0.
        u->nLastPingId = 0xFFFFFFFFu;
    }
}

// The link's clock: platform time, or the host's where linked programs each keep their own simulated time.
static int _ClockIsHost(void)
{
    return plat_ClockMode() == PLATCLOCK_SIMULATED && plat_NetConfig()->bHostTime;
}

static uint64_t _ClockNs(void)
{
    return _ClockIsHost() ? plat_ClockHostNowNs() : plat_ClockNowNs();
}

static void _StartClock(void)
{
    _Net.nTimerNs = 0;
    _Net.bLastClockHost = _ClockIsHost();
    _Net.nLastClockNs = _ClockNs();
}

static int _ArchiveOpen(void)
{
    // An identity set by hand counts as an open archive, so HereIAm messages are compared against
    // the set checksum even when no archive file is open.
    return _Net.bIdentityOverridden || r2file_IsR2Open();
}

int network_ModuleInit(void)
{
    _Net.bInitialized = 0;
    if (!_Net.bIdentityOverridden)
    {
        // Zero makes network_GetR2Checksum on the next line work the checksum out again instead of
        // returning the kept one.
        _Net.nMyR2Checksum = 0;
        network_GetR2Checksum();
        _Net.nMyExeChecksum = exe_checksum_Generate();
    }
    // A disabled link is not a failure: the program carries on as unit 0 and gets 1, while
    // bInitialized stays 0 and the send and receive calls do nothing.
    if (!Network_bEnabled)
    {
        network_ModuleClose(); // a link disabled since the last start holds none of its old unit's ports
        network_SetUnitNum(0);
        return 1;
    }
    // Needed here because bInitialized is already 0, so network_Reset will not close sockets left
    // from an earlier start, and their ports would still be taken when it binds new ones.
    _CloseSockets();
    // The cabinet's address comes from the link settings (network_Reset); the host's network is never
    // changed.
    if (!_StartWinsock())
        return 0;
    _ResetUnits();
    for (NetSlot_t& slot : _Net.aSlot)
        slot.bInUse = 0;
    _Net.nUnitFilter = NET_ALL_UNITS;
    _Net.nCodeIncompatible = 0;
    _Net.nR2ChecksumIncompatible = 0;
    _Net.pDroppingEventCallback = nullptr;
    _StartClock();
    _Net.nNextPingId = Network_nUnitId << 24;
    if (!network_Reset())
    {
        _NetDiag("Unable to initialize link\n");
        return 0;
    }
    _Net.nUnitsDroppedThisSession = 0;
    _Net.bInitialized = 1;
    return 1;
}

void network_ModuleClose(void)
{
    if (_Net.nSendSocket != INVALID_SOCKET || _Net.nRecvSocket != INVALID_SOCKET)
        _CloseSockets();
    _Net.bInitialized = 0;
}

// The address must already be in network order; only the port is converted here.
static void _FillAddress(struct sockaddr_in* sa, uint32_t addr, uint16_t port)
{
    memset(sa, 0, sizeof *sa);
    sa->sin_family = AF_INET;
    sa->sin_port = ws_htons(port);
    sa->sin_addr.s_addr = addr;
}

// Creates a UDP socket bound to (addr, port): the socket, or INVALID_SOCKET.
static SOCKET _OpenSocket(uint32_t addr, uint16_t port)
{
    SOCKET s = ws_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    struct sockaddr_in sa;
    _FillAddress(&sa, addr, port);
    if (ws_bind(s, (const struct sockaddr*)&sa, sizeof sa) != 0)
    {
        _NetDiag("bind: %s\n", ws_k8_ErrorToEnglish(ws_WSAGetLastError()));
        ws_closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Reopens the sockets on the chosen port pair and puts the filter, drop list, roll call and
// counters back to their start values. Which units are known, the incompatibility masks and the
// network clock are kept; network_ModuleInit is what clears those. The dropping callback is
// removed, so a caller must set it again afterwards.
int network_Reset(void)
{
    if (!Network_bEnabled)
    {
        _Net.bInitialized = 0;
        return 0;
    }
    if (_Net.bInitialized && !_CloseSockets())
        return 0;
    Network_nSendPort = Network_aWinsockPort[Network_nWinsockPortConfiguration][0];
    Network_nRecvPort = Network_aWinsockPort[Network_nWinsockPortConfiguration][1];
    _Net.nUnitFilter = NET_ALL_UNITS;
    _Net.nUnitsDroppedThisSession = 0;
    _Net.nRollCall = 0;
    _Net.fRollCallDropDelay = NET_DEFAULT_DROP_DELAY;
    _Net.fRollCallWarnDelay = NET_DEFAULT_DROP_DELAY * 0.25f;
    _Net.pDroppingEventCallback = nullptr;
    // Cleared before anything is opened, so each failure below leaves the link marked as down; it
    // is set again only when everything has succeeded.
    _Net.bInitialized = 0;
    if (!_StartWinsock())
        return 0;

    // Every unit's address by the link settings' pattern; this unit's own is where it binds.
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        uint32_t addr;
        if (!plat_NetUnitAddress(u, &addr) || addr == INADDR_NONE)
        {
            _CloseSockets();
            return 0;
        }
        // The receive port is used because peers listen there; the send port is only where this
        // unit's own datagrams come from.
        _FillAddress(&_Net.aUnitAddress[u], addr, Network_nRecvPort);
    }
    NetUnit_t* me = &_Net.aNetUnit[Network_nUnitId];
    me->nIPv4 = _Net.aUnitAddress[Network_nUnitId].sin_addr.s_addr;
    _Net.bFanOut = plat_NetIsLoopback(me->nIPv4);

    _Net.nSendSocket = _OpenSocket(me->nIPv4, Network_nSendPort);
    // The second socket is not tried when the first failed, so testing nRecvSocket alone below
    // covers both.
    _Net.nRecvSocket =
        _Net.nSendSocket == INVALID_SOCKET ? INVALID_SOCKET : _OpenSocket(me->nIPv4, Network_nRecvPort);
    unsigned long nonBlocking = 1;
    // _Drain reads until the socket reports that it would block. On a blocking socket that last
    // read would halt the caller until another datagram came.
    if (_Net.nRecvSocket == INVALID_SOCKET || ws_ioctlsocket(_Net.nRecvSocket, FIONBIO, &nonBlocking) != 0)
    {
        if (Network_pfnSocketsRefused)
        {
            char why[96];
            unsigned char a[4]; // network order
            memcpy(a, &me->nIPv4, sizeof a);
            snprintf(why, sizeof why, "unit %u cannot open its ports %u and %u on %u.%u.%u.%u",
                     (unsigned)Network_nUnitId, (unsigned)Network_nSendPort, (unsigned)Network_nRecvPort,
                     a[0], a[1], a[2], a[3]);
            Network_pfnSocketsRefused(why);
        }
        _CloseSockets();
        return 0;
    }
    _FillAddress(&me->Address, me->nIPv4, Network_nRecvPort);

    struct in_addr broadcast;
    // An unreadable address falls back to INADDR_NONE, whose bits are all ones, the same value as
    // the limited broadcast address 255.255.255.255.
    if (inet_pton(AF_INET, plat_NetConfig()->szBroadcastAddress, &broadcast) != 1)
        broadcast.s_addr = INADDR_NONE;
    _FillAddress(&_Net.aNetUnit[NET_BROADCAST_ENTRY].Address, broadcast.s_addr, Network_nRecvPort);

    Network_nMessagesSent = 0;
    Network_nMessagesReceived = 0;
    Network_nMessagesForwarded = 0;
    Network_nChecksumFailures = 0;
    Network_nChecksumHeaderFailures = 0;
    Network_nActiveUnits = 0;
    _Net.bInitialized = 1;
    // After a reset in mid-run the clock is normally well past 0.5 s, so the next network_Receive
    // sends a pulse at once. After network_ModuleInit, which restarts the clock at 0, the first
    // pulse waits half a second.
    _Net.fLastPulse = 0.0;
    return 1;
}

// Build identity ------------------------------------------------------------------------------------

int network_GetVersion(uint32_t* pCode, uint32_t* pArchive, uint32_t* pVersion)
{
    if (pCode)
        *pCode = _Net.nMyExeChecksum;
    if (pArchive)
        *pArchive = network_GetR2Checksum();
    if (pVersion)
        *pVersion = NET_VERSION;
    return 0;
}

uint32_t network_GetR2Checksum(void)
{
    // Zero means not worked out yet, so the archive is summed at first need and the result kept.
    if (_Net.nMyR2Checksum == 0)
        _Net.nMyR2Checksum = r2file_GetComprehensiveChecksum();
    return _Net.nMyR2Checksum;
}

// From here on network_ModuleInit leaves both checksums as they are set. Nothing in the transport
// takes the override back.
void network_SetBuildIdentity(uint32_t codeChecksum, uint32_t archiveChecksum)
{
    _Net.nMyExeChecksum = codeChecksum;
    _Net.nMyR2Checksum = archiveChecksum;
    _Net.bIdentityOverridden = 1;
}

// Clock ---------------------------------------------------------------------------------------------

// The clock adds up the platform's nanoseconds in 64 bits, so it keeps its resolution over any uptime.
double network_UpdateNetworkTimer(void)
{
    uint64_t now = _ClockNs();
    // A change of source starts counting afresh from its present reading: the two clocks' readings differ.
    if (_ClockIsHost() != _Net.bLastClockHost)
    {
        _Net.bLastClockHost = _ClockIsHost();
        _Net.nLastClockNs = now;
    }
    // A reading that has not advanced adds nothing and leaves the reference alone, so the network
    // clock never runs backwards; it stands still until the source passes its earlier highest
    // reading.
    if (now > _Net.nLastClockNs)
    {
        _Net.nTimerNs += now - _Net.nLastClockNs;
        _Net.nLastClockNs = now;
    }
    return (double)_Net.nTimerNs * 1e-9;
}

// Sending -------------------------------------------------------------------------------------------

static uint16_t _ByteSum(const uint8_t* p, int n)
{
    // Adds in 32 bits and keeps the low 16: 300 bytes of 255 add up to 76500, which is returned as
    // 10964.
    uint32_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += p[i];
    return (uint16_t)sum;
}

static int _SendTo(const NetMessageHeader_t* msg, const struct sockaddr_in* to)
{
    // MSG_DONTROUTE keeps the datagram on the directly attached network. A result of 1 means the
    // socket took it, not that it arrived.
    int n = ws_sendto(_Net.nSendSocket, (const char*)msg, msg->nLength, MSG_DONTROUTE,
                      (const struct sockaddr*)to, sizeof *to);
    if (n == SOCKET_ERROR)
    {
        _NetDiag("sendto: %s\n", ws_k8_ErrorToEnglish(ws_WSAGetLastError()));
        return 0;
    }
    return 1;
}

// The caller fills in destination, source, type and length; this writes nDropped and the two
// checksum fields into the caller's own message. Returns 0 when the message was refused or a send
// failed.
int network_SendMessage(NetMessageHeader_t* msg)
{
    if (!Network_bEnabled || !_Net.bInitialized || !msg)
        return 0;
    uint32_t dest = msg->nDestMask;
    // Exactly the masks 1 to 15 pass, which also keeps the index into _aUnitOfMask within its 16
    // entries.
    if ((dest & NET_ALL_UNITS) == 0 || (dest & ~NET_ALL_UNITS) != 0)
        return 0;
    // Must be set before the sum is taken, because the checksum covers this field.
    msg->nDropped = _Net.nUnitsDroppedThisSession;
    // Counts attempts: a message refused below for its length or for an unknown unit is included.
    Network_nMessagesSent++;
    if (msg->nLength < NET_HEADER_SIZE || msg->nLength > NET_MAX_DATAGRAM)
        return 0;
    // With 0 and 0xFFFF in place the two fields add 510 to the sum. The final values add 510 as
    // well, since each byte and its complement make 255: for 0x1234 and 0xEDCB, 18 + 52 + 237 +
    // 203 = 510. The receiver can therefore sum the datagram as it arrived, without blanking the
    // fields first.
    msg->nChecksum = 0;
    msg->nChecksumNot = 0xFFFF;
    msg->nChecksum = _ByteSum((const uint8_t*)msg, msg->nLength);
    msg->nChecksumNot = (uint16_t)~msg->nChecksum;

    int unit = _aUnitOfMask[dest];
    if (unit >= 0)
    {
        const NetUnit_t* to = &_Net.aNetUnit[unit];
        return (to->nFlags & NETUNIT_KNOWN) ? _SendTo(msg, &to->Address) : 0;
    }
    if (!_Net.bFanOut)
        return _SendTo(msg, &_Net.aNetUnit[NET_BROADCAST_ENTRY].Address);
    // Sockets bound to one loopback address hear no broadcast: send once to each unit addressed.
    int ok = 1;
    // Unit 1 sending to mask 15 sends to units 0, 2 and 3. The addresses come from the link
    // settings, so units not yet known are reached too, which a first HereIAm depends on. One
    // failed send makes the result 0 but does not stop the others.
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((dest & (1u << u)) && (uint32_t)u != Network_nUnitId)
            ok &= _SendTo(msg, &_Net.aUnitAddress[u]);
    return ok;
}

static void _FillHeader(NetMessageHeader_t* h, uint32_t destMask, int type, int length)
{
    memset(h, 0, sizeof *h);
    h->nDestMask = (uint16_t)destMask;
    h->nSource = (uint16_t)Network_nUnitId;
    h->nType = (uint8_t)type;
    h->nLength = (uint16_t)length;
}

// With bReply 0 the receivers are asked to introduce themselves in turn; with 1 the message only
// informs. The address sent is the one the sockets are bound to, since receivers compare it with
// the datagram's real sender.
int network_message_HereIAm(int bReply, uint32_t destMask)
{
    NetHereIAm_t m;
    _FillHeader(&m.Header, destMask, NETMSG_HEREIAM, sizeof m);
    m.nAddress = _Net.aNetUnit[Network_nUnitId].nIPv4;
    m.nCodeChecksum = _Net.nMyExeChecksum;
    m.nR2Checksum = network_GetR2Checksum();
    m.bReply = bReply ? 1 : 0;
    return network_SendMessage(&m.Header);
}

int network_message_Ping(int bReply, uint32_t destMask, uint32_t id)
{
    NetPing_t m;
    _FillHeader(&m.Header, destMask, NETMSG_PING, sizeof m);
    m.nId = id;
    m.bReply = bReply ? 1 : 0;
    return network_SendMessage(&m.Header);
}

int network_message_DropUnit(uint32_t unit, uint32_t flag)
{
    NetDropUnit_t m;
    _FillHeader(&m.Header, NET_ALL_UNITS, NETMSG_DROPUNIT, sizeof m);
    m.nUnit = unit;
    m.nFlag = flag;
    return network_SendMessage(&m.Header);
}

// Units, filter and drops ---------------------------------------------------------------------------

int network_CountUnits(uint32_t mask)
{
    return _aUnitCount[mask & NET_ALL_UNITS];
}

// Finds the unbroken run of set bits around unit. For unit 1 and mask 1011 (units 0, 1 and 3) the
// run is units 0 and 1: the result is 0011, with 0 above and 1 below. When unit is not in the mask
// the result is 0 and the two counts are not written.
uint32_t network_ContiguousUnitList(int unit, uint32_t mask, int* pnAbove, int* pnBelow)
{
    if (!_UnitValid(unit) || !(mask & (1u << unit)))
        return 0;
    int low = unit, high = unit;
    while (low > 0 && (mask & (1u << (low - 1))))
        low--;
    while (high < NET_MAX_UNITS - 1 && (mask & (1u << (high + 1))))
        high++;
    if (pnAbove)
        *pnAbove = high - unit;
    if (pnBelow)
        *pnBelow = unit - low;
    return ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
}

uint32_t network_SetUnitFilter(uint32_t mask)
{
    uint32_t previous = _Net.nUnitFilter;
    _Net.nUnitFilter = mask & NET_ALL_UNITS;
    return previous;
}

uint32_t network_GetUnitFilter(void)
{
    return _Net.nUnitFilter;
}

void network_ResetDropList(void)
{
    // Both are reset together: the filter lets the dropped units be heard again, and the cleared
    // drop list tells them, in the next message sent, that they are no longer dropped.
    _Net.nUnitFilter = NET_ALL_UNITS;
    _Net.nUnitsDroppedThisSession = 0;
}

uint32_t network_UnitsDroppedThisSession(void)
{
    return _Net.nUnitsDroppedThisSession;
}

void network_DropUnit(int unit)
{
    if (!Network_bEnabled || !_Net.bInitialized || !_UnitValid(unit) || (uint32_t)unit == Network_nUnitId)
        return;
    // Sent before the unit's bit enters the drop list, so this message does not yet carry it in
    // nDropped. The other units react by dropping the unit as well.
    network_message_DropUnit((uint32_t)unit, 1);
    uint32_t bit = 1u << unit;
    _Net.nRollCall &= ~bit;
    _Net.nUnitFilter &= ~bit;
    _Net.nUnitsDroppedThisSession |= (uint8_t)bit;
}

void network_DropUnits(uint32_t mask)
{
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (mask & (1u << u))
            network_DropUnit(u);
}

NetDropEventCallback_t network_SetDropEventCallback(NetDropEventCallback_t fn)
{
    NetDropEventCallback_t previous = _Net.pDroppingEventCallback;
    _Net.pDroppingEventCallback = fn;
    return previous;
}

uint32_t network_UnitsIveHeardFromIn(double fSeconds)
{
    double now = network_UpdateNetworkTimer();
    uint32_t mask = 0;
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        const NetUnit_t* unit = &_Net.aNetUnit[u];
        // The flag is tested as well as the time because network_SetRollCall stamps fLastHeard
        // even on units that have never been heard.
        if ((unit->nFlags & NETUNIT_KNOWN) && now - unit->fLastHeard < fSeconds)
            mask |= 1u << u;
    }
    return mask;
}

// Roll call -----------------------------------------------------------------------------------------

uint32_t network_SetRollCall(uint32_t mask, float fDropDelay)
{
    if (!Network_bEnabled || !_Net.bInitialized)
        return 0;
    mask &= NET_ALL_UNITS;
    uint32_t previous = _Net.nRollCall;
    // Repeating the same roll call changes nothing. Otherwise a caller that sets it every frame
    // would keep restarting the silence of each unit, and none would ever be dropped.
    if (mask == _Net.nRollCall && fDropDelay == _Net.fRollCallDropDelay)
        return previous;
    _Net.nRollCall = mask;
    _Net.fRollCallDropDelay = fDropDelay;
    _Net.fRollCallWarnDelay = fDropDelay * 0.25f;
    double now = network_UpdateNetworkTimer();
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (mask & (1u << u))
        {
            // Silence is counted from now, so a unit gets the full delay before it can be dropped,
            // however long ago it was last heard.
            _Net.aNetUnit[u].fLastHeard = now;
            _Net.afLastTimeWarned[u] = now;
        }
    return previous;
}

float network_GetRollCallDropDelay(void)
{
    return _Net.fRollCallDropDelay;
}

// Silence ends only when network_Receive processes a datagram, so waiting datagrams should be
// received before this runs; otherwise a unit whose messages are still in the socket looks silent.
void network_RunRollCall(void)
{
    if (!Network_bEnabled || !_Net.bInitialized)
        return;
    double now = network_UpdateNetworkTimer();
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        if (!(_Net.nRollCall & (1u << u)))
            continue;
        double silence = now - _Net.aNetUnit[u].fLastHeard;
        // The second test spaces the warnings out. With the default delay of 0.0333 s they come at
        // most about every 0.0083 s.
        if (silence > _Net.fRollCallWarnDelay && now - _Net.afLastTimeWarned[u] > _Net.fRollCallWarnDelay)
        {
            _NetDiag("unit %d silent for %.3f s\n", u, silence);
            _Net.afLastTimeWarned[u] = now;
        }
        if (silence > _Net.fRollCallDropDelay)
        {
            // The callback decides: 0 drops the unit, 1 starts its silence afresh, and any other
            // value leaves things as they are, so it is asked again at the next roll call. Without
            // a callback the unit is dropped.
            int result = _Net.pDroppingEventCallback ? _Net.pDroppingEventCallback(u, 1) : 0;
            if (result == 0)
                network_DropUnit(u);
            else if (result == 1)
                _Net.aNetUnit[u].fLastHeard = now;
        }
    }
}

// Receiving -----------------------------------------------------------------------------------------

// Length a datagram of this type must have: exact for the transport's own types, a range for game ones.
static int _LengthFitsType(int type, int length)
{
    switch (type)
    {
        case NETMSG_HEREIAM:
            return length == (int)sizeof(NetHereIAm_t);
        case NETMSG_PING:
            return length == (int)sizeof(NetPing_t);
        case NETMSG_DROPUNIT:
            return length == (int)sizeof(NetDropUnit_t);
        case NETMSG_GAME:
            return length >= NET_GAME_MIN_LENGTH && length <= NET_GAME_MAX_LENGTH;
        default:
            return 0;
    }
}

// Everything that can be wrong with a datagram, checked before anything acts on it: the declared length
// is what arrived, the type is known and the length is its own, the sum and its complement hold, the
// destination names only units 0-3, a HereIAm carries its real sender's address and a DropUnit names a
// unit 0-3.
static int _DatagramIsSound(const NetSlot_t* slot)
{
    const NetMessageHeader_t* h = (const NetMessageHeader_t*)slot->aBuffer;
    // Comes first because the later tests rely on it: _ByteSum reads nLength bytes, and the
    // HereIAm and DropUnit tests read payload fields, all of which must lie within what arrived.
    if (h->nLength != slot->nBytes || h->nLength > NET_MAX_DATAGRAM || !_LengthFitsType(h->nType, h->nLength))
        return 0;
    if (h->nDestMask & ~NET_ALL_UNITS)
        return 0;
    if (_ByteSum(slot->aBuffer, h->nLength) != h->nChecksum || h->nChecksumNot != (uint16_t)~h->nChecksum)
        return 0;
    if (h->nType == NETMSG_HEREIAM && ((const NetHereIAm_t*)h)->nAddress != slot->nFromAddr)
        return 0;
    if (h->nType == NETMSG_DROPUNIT && !_UnitValid((int)((const NetDropUnit_t*)h)->nUnit))
        return 0;
    return 1;
}

static void _HandleHereIAm(int src, const NetHereIAm_t* m, double now)
{
    NetUnit_t* unit = &_Net.aNetUnit[src];
    uint32_t bit = 1u << src;
    unit->nIPv4 = m->nAddress;
    if (_ArchiveOpen())
    {
        if (m->nR2Checksum != network_GetR2Checksum())
        {
            _Net.nR2ChecksumIncompatible |= bit;
            // Answered even though the archives differ, so that the other unit receives our
            // checksum and can note the mismatch on its side.
            if (!m->bReply)
                network_message_HereIAm(1, NET_ALL_UNITS);
            return;
        }
        _Net.nR2ChecksumIncompatible &= ~bit;
    }
    if (m->nCodeChecksum != _Net.nMyExeChecksum)
    {
        unit->nPeerCodeChecksum = m->nCodeChecksum;
        _Net.nCodeIncompatible |= bit;
        return;
    }
    unit->nPeerCodeChecksum = 0;
    _Net.nCodeIncompatible &= ~bit;
    if (!(unit->nFlags & NETUNIT_KNOWN))
    {
        _FillAddress(&unit->Address, m->nAddress, Network_nRecvPort);
        unit->nFlags |= NETUNIT_KNOWN;
        unit->fLastHeard = now;
    }
    // The answer carries bReply 1 and is not answered itself; without that, two units would go on
    // answering each other.
    if (!m->bReply)
        network_message_HereIAm(1, NET_ALL_UNITS);
}

static void _HandleDropUnit(const NetDropUnit_t* m)
{
    int d = (int)m->nUnit;
    // The filter test also stops the message from circulating: network_DropUnit announces the drop
    // again but clears the bit, so later copies of the news end here.
    if ((uint32_t)d == Network_nUnitId || !(_Net.nUnitFilter & (1u << d)))
        return;
    // The callback gets 0 when another unit reported the drop and 1 when our own roll call found
    // the silence.
    if (!_Net.pDroppingEventCallback || _Net.pDroppingEventCallback(d, 0) == 0)
        network_DropUnit(d);
}

// One datagram through the checks, then acted on; game datagrams go onto the list at *pnGame.
static void _ProcessSlot(NetSlot_t* slot, double now, int* pnGame)
{
    // Has to precede any use of the header, whose fields would otherwise be whatever an earlier
    // datagram left in the slot.
    if (slot->nBytes < NET_HEADER_SIZE)
    {
        Network_nChecksumFailures++;
        return;
    }
    NetMessageHeader_t* h = (NetMessageHeader_t*)slot->aBuffer;
    int src = h->nSource;
    if ((uint32_t)src == Network_nUnitId)
        return; // our own, come back
    Network_nMessagesReceived++;
    if (!_UnitValid(src))
    {
        Network_nChecksumHeaderFailures++;
        return;
    }
    uint32_t bit = 1u << src;
    if (!(_Net.nUnitFilter & bit))
        return;
    // Returns before fLastHeard is renewed, so a unit that has dropped us counts as silent here
    // and our roll call can drop it in turn.
    if (_Net.nRollCall && (h->nDropped & Network_nUnitIdBitmask))
        return; // the sender has dropped us
    NetUnit_t* unit = &_Net.aNetUnit[src];
    unit->nMessageCount++;
    if (!_DatagramIsSound(slot))
    {
        unit->nChecksumFailures++;
        Network_nChecksumFailures++;
        return;
    }
    if (!(unit->nFlags & NETUNIT_KNOWN) && h->nType != NETMSG_HEREIAM)
    {
        // The datagram is discarded, but bReply 0 asks for introductions, so that the sender can
        // become known and its later messages get through.
        network_message_HereIAm(0, NET_ALL_UNITS);
        return;
    }
    // A broadcast reaches units it was not meant for; those stop here, before the message counts
    // as a sign of life.
    if (!(h->nDestMask & Network_nUnitIdBitmask))
        return;

    unit->fLastHeard = now;
    Network_nMessagesForwarded++;
    uint32_t incompatible = _Net.nCodeIncompatible | _Net.nR2ChecksumIncompatible;
    switch (h->nType)
    {
        case NETMSG_HEREIAM:
            _HandleHereIAm(src, (const NetHereIAm_t*)h, now);
            break;
        case NETMSG_GAME:
            // Only the pointer is kept; the message stays in its slot.
            if (!(incompatible & bit))
                _Net.apGameMessage[(*pnGame)++] = h;
            break;
        case NETMSG_DROPUNIT:
            if (!(incompatible & bit))
                _HandleDropUnit((const NetDropUnit_t*)h);
            break;
        case NETMSG_PING:
        {
            const NetPing_t* ping = (const NetPing_t*)h;
            unit->nLastPingId = ping->nId;
            unit->fLastPingTime = now;
            if (!ping->bReply)
                network_message_Ping(1, bit, ping->nId);
            break;
        }
    }
}

// Reads every waiting datagram into the free slots; when they are full, one more is read and thrown away.
static void _Drain(void)
{
    int nErrors = 0;
    for (;;)
    {
        NetSlot_t* slot = nullptr;
        for (NetSlot_t& s : _Net.aSlot)
            if (!s.bInUse)
            {
                slot = &s;
                break;
            }
        struct sockaddr_in from;
        int fromLen = sizeof from;
        memset(&from, 0, sizeof from);
        char* buf = slot ? (char*)slot->aBuffer : (char*)_aScratch;
        int n = ws_recvfrom(_Net.nRecvSocket, buf, NET_SLOT_SIZE, 0, (struct sockaddr*)&from, &fromLen);
        if (!slot)
            return;
        if (n == SOCKET_ERROR)
        {
            int error = ws_WSAGetLastError();
            if (error == WSAEWOULDBLOCK || ++nErrors > NET_MAX_READ_ERRORS)
                return;
            _NetDiag("recvfrom: %s\n", ws_k8_ErrorToEnglish(error));
            continue;
        }
        slot->bInUse = 1;
        slot->nBytes = (uint32_t)n;
        // An incomplete sender address is stored as 0, so a HereIAm that names a real address then
        // fails the check against it.
        slot->nFromAddr = fromLen >= (int)sizeof from ? from.sin_addr.s_addr : 0;
    }
}

// Returns null when the link is down, and otherwise a list closed by a null, which may be empty.
// The list and the messages it points to hold only until the next call, network_GetDiagStats
// included, because that call reads into the same slots.
NetMessageHeader_t** network_Receive(void)
{
    if (!Network_bEnabled || !_Net.bInitialized)
        return nullptr;
    double now = network_UpdateNetworkTimer();
    _Drain();
    int nGame = 0;
    for (NetSlot_t& slot : _Net.aSlot)
    {
        if (!slot.bInUse)
            continue;
        _ProcessSlot(&slot, now, &nGame);
        // Freed at once although the list still points into the buffer; nothing overwrites it
        // before the next _Drain. As all slots are then free, they fill from the first on and the
        // list keeps the order of reading.
        slot.bInUse = 0;
    }
    _Net.apGameMessage[nGame] = nullptr;
    Network_nActiveUnits = network_UnitsIveHeardFromIn(NET_ACTIVE_WINDOW) | Network_nUnitIdBitmask;
    if (now - _Net.fLastPulse > NET_PULSE_PERIOD)
    {
        // Sent with bReply 1, so the regular pulses of several units do not set off a round of
        // answers each time.
        network_message_HereIAm(1, NET_ALL_UNITS);
        _Net.fLastPulse = now;
    }
    return _Net.apGameMessage;
}

int network_GetDiagStats(NetDiagStats_t* aStats)
{
    if (!Network_bEnabled)
        return -1;
    if (!_Net.bInitialized)
        return -2;
    if (!aStats)
        return -3;
    // Brings the figures up to date, but also takes in any waiting game messages, whose list is
    // not handed on. aStats must have room for NET_MAX_UNITS entries.
    network_Receive();
    double now = network_UpdateNetworkTimer();
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        const NetUnit_t* unit = &_Net.aNetUnit[u];
        uint32_t bit = 1u << u;
        NetDiagStats_t* s = &aStats[u];
        s->bKnown = (unit->nFlags & NETUNIT_KNOWN) ? 1 : 0;
        s->bCodeCompatible = (_Net.nCodeIncompatible & bit) ? 0 : 1;
        s->bArchiveCompatible = (_Net.nR2ChecksumIncompatible & bit) ? 0 : 1;
        s->nIPv4 = unit->nIPv4;
        s->nMessageCount = unit->nMessageCount;
        s->nPeerCodeChecksum = unit->nPeerCodeChecksum;
        // For a unit never heard or put on a roll call, fLastHeard is 0 and this is simply the
        // network clock's reading; bKnown tells the cases apart.
        s->fSecondsSinceHeard = (float)(now - unit->fLastHeard);
    }
    return 0;
}

int network_WaitForDatagram(double fSeconds)
{
    if (!Network_bEnabled || !_Net.bInitialized)
        return 0;
    if (fSeconds < 0.0)
        fSeconds = 0.0;
    // The limits keep the wait within 0 to 1,000,000 microseconds, so the conversion to 32 bits
    // below cannot overflow.
    if (fSeconds > 1.0)
        fSeconds = 1.0;
    // Rounded up: a caller waiting for a period to pass must find it passed when the wait ends.
    return ws_WaitReadable(_Net.nRecvSocket, (uint32_t)std::ceil(fSeconds * 1e6)) == 1;
}

// Several cabinets in one process ---------------------------------------------------------------------

static const NetContextRegion_t _aContext[] = {
    {&_Net, sizeof _Net},
    {&Network_nUnitId, sizeof Network_nUnitId},
    {&Network_nUnitIdBitmask, sizeof Network_nUnitIdBitmask},
    {&Network_bEnabled, sizeof Network_bEnabled},
    {&Network_nWinsockPortConfiguration, sizeof Network_nWinsockPortConfiguration},
    {&Network_nSendPort, sizeof Network_nSendPort},
    {&Network_nRecvPort, sizeof Network_nRecvPort},
    {&Network_nMessagesSent, sizeof Network_nMessagesSent},
    {&Network_nMessagesReceived, sizeof Network_nMessagesReceived},
    {&Network_nMessagesForwarded, sizeof Network_nMessagesForwarded},
    {&Network_nChecksumFailures, sizeof Network_nChecksumFailures},
    {&Network_nChecksumHeaderFailures, sizeof Network_nChecksumHeaderFailures},
    {&Network_nActiveUnits, sizeof Network_nActiveUnits},
};

// Hands out the list of memory that makes up one cabinet's transport, for a caller that keeps
// several. Transport state added outside _Net needs its own entry, or the cabinets would share it.
// _Net holds pointers into its own slots, so a saved copy is only valid once it is back at the
// same address.
const NetContextRegion_t* network_ContextRegions(int* pnRegions)
{
    *pnRegions = (int)(sizeof _aContext / sizeof _aContext[0]);
    return _aContext;
}
