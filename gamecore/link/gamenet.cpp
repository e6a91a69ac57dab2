// The game link: states and their message handlers, signals, the work pass, mode queries and dropping units.
#include "gamecore/link/gamenet.h"

#include "gamecore/framework/audits.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/link/gamenet_wire.h"

#include <cstring>

#define GAMENET_ACTIVE_WINDOW 10.0f
#define GAMENET_ANNOUNCE_PERIOD 0.2      // attract, postrace and initials: a state announcement
#define GAMENET_RACE_ANNOUNCE_PERIOD 1.0 // race: a state announcement
#define GAMENET_STARTDATA_PERIOD 0.008   // join: this unit's start data

#define KIND(k) (1u << (k))

// The message kinds each state's handler takes, in state-bit order; the others are dropped without effect.
typedef struct GamenetStateHandler_s
{
    const char* pszName;
    uint32_t nKinds;
} GamenetStateHandler_t;

static const GamenetStateHandler_t _aGamenetStateFunction[GAMENET_STATE_COUNT] = {
    {"attract", KIND(GAMENET_MSG_SIGNAL) | KIND(GAMENET_MSG_HIGHSCORES) | KIND(GAMENET_MSG_ATTRACT) |
                    KIND(GAMENET_MSG_RELIABLE)},
    {"join", KIND(GAMENET_MSG_STARTDATA) | KIND(GAMENET_MSG_SIGNAL) | KIND(GAMENET_MSG_RELIABLE)},
    {"race", KIND(GAMENET_MSG_SIGNAL) | KIND(GAMENET_MSG_CONTROLS) | KIND(GAMENET_MSG_RELIABLE) |
                 KIND(GAMENET_MSG_RELAYED_CONTROLS)},
    {"synch", KIND(GAMENET_MSG_SIGNAL) | KIND(GAMENET_MSG_RELIABLE)},
    {"postrace", KIND(GAMENET_MSG_SIGNAL)},
    {"initials", KIND(GAMENET_MSG_SIGNAL) | KIND(GAMENET_MSG_RELIABLE)},
};

// Total length of a game datagram of each kind; 0 for the attract kind, which has no layout.
static const uint16_t _anKindLength[GAMENET_MSG_KINDS] = {52, 36, 68, 100, 0, 224, 68};

GamenetHooks_t Gamenet_Hooks;
uint32_t Gamenet_bEnabled = 0;
uint32_t Gamenet_nState = GAMENET_ATTRACT;
uint8_t Gamenet_nSubState = 0;
uint8_t Gamenet_nStateData1 = 0;
uint32_t Gamenet_nOtherUnits = 0;
uint32_t Gamenet_nOtherPlayers = 0;
uint32_t Gamenet_nOtherPlayersAtRaceLaunch = 0;
uint32_t Gamenet_nDroppedPlayers = 0;
uint32_t Gamenet_nSynchronizedCounter = 0;
uint32_t Gamenet_nControlsOutstanding = 0;
uint32_t Gamenet_bGameOutOfSync = 0;
int Gamenet_nMasterDemoToLaunch = -1;
GamenetSyncCallback_t Gamenet_pSyncCallback = nullptr;
GatheredNetunitInfo_t Gamenet_aGatheredNetunitInfo[NET_MAX_UNITS];
uint8_t Gamenet_anContestantMap[16];

static int _bLinkUp = 0;
static int _bInWork = 0;
static float _fActiveUnitWindow = GAMENET_ACTIVE_WINDOW;
static double _fLastAnnouncement = 0.0;
static uint32_t _nLostLinks = 0;        // race players lost and not heard from again since
static double _afLostAt[NET_MAX_UNITS]; // when each was lost, on the network clock

GatheredNetunitInfo_t* gamenet_Me(void)
{
    return &Gamenet_aGatheredNetunitInfo[Network_nUnitId];
}

#define _Me gamenet_Me

// 1 for exactly one of the six state bits.
static int _IsState(uint32_t bit)
{
    return bit != 0 && (bit & (bit - 1)) == 0 && bit < (1u << GAMENET_STATE_COUNT);
}

// Sending ----------------------------------------------------------------------------------------------

int gamenet_SendMessage(NetMessageHeader_t* msg)
{
    return network_SendMessage(msg);
}

int gamenet_SendGameMessage(GamenetMessageHeader_t* msg, int kind, int length, uint32_t destMask)
{
    msg->Net.nDestMask = (uint16_t)destMask;
    msg->Net.nSource = (uint16_t)Network_nUnitId;
    msg->Net.nType = NETMSG_GAME;
    msg->Net.nLength = (uint16_t)length;
    msg->nKind = (uint8_t)kind;
    msg->nState = (uint8_t)Gamenet_nState;
    msg->nSubState = Gamenet_nSubState;
    msg->nStateData = Gamenet_nStateData1;
    return gamenet_SendMessage(&msg->Net);
}

int gamenet_SendSignal(uint32_t destMask, uint32_t code, uint32_t flag, uint32_t arg1, uint32_t arg2)
{
    GamenetSignal_t m;
    memset(&m, 0, sizeof m);
    m.nCode = code;
    m.nFlag = flag;
    m.nCounter = code == GAMENET_SIG_STATE ? 0 : Gamenet_nSynchronizedCounter;
    m.nArg1 = arg1;
    m.nArg2 = arg2;
    return gamenet_SendGameMessage(&m.Header, GAMENET_MSG_SIGNAL, sizeof m, destMask);
}

int gamenet_SendStartData(uint32_t flag)
{
    GamenetStartDataMsg_t m;
    memset(&m, 0, sizeof m);
    m.Data = _Me()->StartData;
    m.nFlag = flag;
    return gamenet_SendGameMessage(&m.Header, GAMENET_MSG_STARTDATA, sizeof m, NET_ALL_UNITS);
}

void gamenet_AnnounceState(void)
{
    gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_STATE, 1, Gamenet_nState, 0);
}

// Receiving --------------------------------------------------------------------------------------------

static void _HandleSignal(int src, const GamenetSignal_t* sig)
{
    switch (sig->nCode)
    {
        case GAMENET_SIG_RACE_LAUNCHED:
            // What this unit is doing it knows itself; a peer's launch records only the others.
            for (int u = 0; u < NET_MAX_UNITS; u++)
                if ((sig->nArg2 & (1u << u)) && (uint32_t)u != Network_nUnitId)
                    Gamenet_aGatheredNetunitInfo[u].nState = GAMENET_RACE;
            gamenet_RaceLaunchedReceive(src, sig->nArg2);
            break;
        case GAMENET_SIG_DATA_REQUEST:
            if (sig->nArg1 & GAMENET_REQUEST_STARTDATA)
                gamenet_SendStartData(1);
            if (sig->nArg1 & GAMENET_REQUEST_STATE)
                gamenet_AnnounceState();
            if (sig->nArg1 & GAMENET_REQUEST_CONTROLS)
                gamenet_ControlsAnswerRequest(src, sig->nCounter);
            break;
        case GAMENET_SIG_STATE:
            // A unit going to the selection screens: an attract-state unit opens up to every unit again.
            if (Gamenet_nState == GAMENET_ATTRACT && sig->nArg1 == GAMENET_JOIN)
                gamenet_SetState(GAMENET_ATTRACT);
            break;
        case GAMENET_SIG_SYNC_POINT:
            Gamenet_aGatheredNetunitInfo[src].nSyncBits = sig->nArg1;
            if (sig->nFlag == 0)
                gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_SYNC_POINT, 1, sig->nArg1, 0);
            break;
        case GAMENET_SIG_RACE_EXIT:
            if (Gamenet_Hooks.pfnAttractHint)
                Gamenet_Hooks.pfnAttractHint(2, 0, 0, 0);
            break;
        case GAMENET_SIG_ACK:
            gamenet_ReliableAck(src, sig->nArg1);
            break;
        case GAMENET_SIG_DROP_VOTE:
            gamenet_DropVoteReceive(src, (int)sig->nArg1, sig->nArg2, sig->nFlag);
            break;
        case GAMENET_SIG_RELAY_REQUEST:
            gamenet_RelayRequestReceive(src, (int)sig->nArg1, sig->nArg2);
            break;
        default:
            break;
    }
}

// Any one game message, as read by its kind's reader.
typedef union GamenetAnyMsg_u
{
    GamenetMessageHeader_t Header;
    GamenetStartDataMsg_t StartData;
    GamenetSignal_t Signal;
    GamenetControlsMsg_t Controls;
    GamenetHighScoreMsg_t HighScores;
    GamenetReliableMsg_t Reliable;
} GamenetAnyMsg_t;

// Reads a message of a kind the state handles: 1 when it is sound.
static int _Parse(int kind, const uint8_t* bytes, int length, GamenetAnyMsg_t* m)
{
    switch (kind)
    {
        case GAMENET_MSG_STARTDATA:
            return gamenet_ParseStartData(bytes, length, &m->StartData);
        case GAMENET_MSG_SIGNAL:
            return gamenet_ParseSignal(bytes, length, &m->Signal);
        case GAMENET_MSG_CONTROLS:
        case GAMENET_MSG_RELAYED_CONTROLS:
            return gamenet_ParseControls(bytes, length, &m->Controls);
        case GAMENET_MSG_HIGHSCORES:
            return gamenet_ParseHighScores(bytes, length, &m->HighScores);
        case GAMENET_MSG_RELIABLE:
            return gamenet_ParseReliable(bytes, length, &m->Reliable);
        default:
            return 1; // the attract kind: taken and ignored
    }
}

// Walks the pass's messages with the current state's handler. A message whose kind is unknown or whose
// length is not its kind's is damaged and dropped before anything is taken from it; one the state handles
// must also pass its kind's reader, or it changes nothing at all.
static void _HandleMessages(NetMessageHeader_t** list)
{
    for (; *list; list++)
    {
        // A message can change the state (a launch): the messages after it go to the new state's handler.
        const GamenetStateHandler_t* handler = &_aGamenetStateFunction[__builtin_ctz(Gamenet_nState)];
        const GamenetMessageHeader_t* msg = (const GamenetMessageHeader_t*)*list;
        int kind = msg->nKind;
        if (kind >= GAMENET_MSG_KINDS || (_anKindLength[kind] && msg->Net.nLength != _anKindLength[kind]))
            continue;
        int handled = (handler->nKinds & KIND(kind)) != 0;
        GamenetAnyMsg_t m;
        if (handled && !_Parse(kind, (const uint8_t*)msg, msg->Net.nLength, &m))
            continue;
        int src = msg->Net.nSource;
        GatheredNetunitInfo_t* info = &Gamenet_aGatheredNetunitInfo[src];
        if (msg->nState != GAMENET_SYNCH) // a unit inside a barrier keeps the state it had
        {
            info->nState = msg->nState;
            info->nSubState = msg->nSubState;
            info->nStateData = msg->nStateData;
        }
        if (msg->nState == GAMENET_SYNCH || msg->nState == GAMENET_RACE)
            gamenet_NoteLaunched(src);
        if (!handled)
            continue;
        switch (kind)
        {
            case GAMENET_MSG_STARTDATA:
                gamenet_StartDataReceive(src, &m.StartData);
                break;
            case GAMENET_MSG_SIGNAL:
                _HandleSignal(src, &m.Signal);
                break;
            case GAMENET_MSG_CONTROLS:
            case GAMENET_MSG_RELAYED_CONTROLS:
                gamenet_ControlsReceive(src, &m.Controls);
                break;
            case GAMENET_MSG_HIGHSCORES:
                gamenet_HighScoresReceive(src, &m.HighScores);
                break;
            case GAMENET_MSG_RELIABLE:
                gamenet_ReliableReceive(src, &m.Reliable);
                break;
            default:
                break;
        }
    }
}

// Relinks: a race player whose link was lost counts once when it is heard from again.
static void _WatchLostLinks(void)
{
    if (!_nLostLinks)
        return;
    double now = network_UpdateNetworkTimer();
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        uint32_t bit = 1u << u;
        if ((_nLostLinks & bit) && (network_UnitsIveHeardFromIn(now - _afLostAt[u]) & bit))
        {
            _nLostLinks &= ~bit;
            Audits.SystemStats.nNumRelinks++;
        }
    }
}

void gamenet_CountLostLink(int unit)
{
    uint32_t bit = 1u << unit;
    if (_nLostLinks & bit)
        return;
    _nLostLinks |= bit;
    _afLostAt[unit] = network_UpdateNetworkTimer();
    Audits.SystemStats.nNumLostLinksDuringARace++;
}

// The work pass ----------------------------------------------------------------------------------------

// The state's periodic work, timed on the network clock from the last announcement.
static void _PeriodicWork(void)
{
    double now = network_UpdateNetworkTimer();
    double since = now - _fLastAnnouncement;
    switch (Gamenet_nState)
    {
        case GAMENET_ATTRACT:
        case GAMENET_POSTRACE:
        case GAMENET_INITIALS:
            if (since > GAMENET_ANNOUNCE_PERIOD)
            {
                gamenet_AnnounceState();
                _fLastAnnouncement = now;
            }
            break;
        case GAMENET_JOIN:
            if (since > GAMENET_STARTDATA_PERIOD)
            {
                gamenet_SendStartData(0);
                _fLastAnnouncement = now;
            }
            gamenet_JoinWork();
            break;
        case GAMENET_RACE:
            if (since > GAMENET_RACE_ANNOUNCE_PERIOD)
            {
                gamenet_AnnounceState();
                _fLastAnnouncement = now;
            }
            gamenet_ControlsRequestMissing();
            break;
        default:
            break;
    }
}

// Handlers call out (attract mode, channel handlers); a nested pass would reuse the receive slots and the
// message list the outer pass is still walking, so it is refused. The pass reads what waits in the socket
// before the roll call judges silence: after a stall of this cabinet past the roll call's time, the units
// that went on sending meanwhile are heard first, and only those that did not are dropped.
void gamenet_Work(void)
{
    if (!_bLinkUp || !Network_bEnabled || _bInWork)
        return;
    _bInWork = 1;
    NetMessageHeader_t** list = network_Receive();
    network_RunRollCall();
    Gamenet_nOtherUnits = network_UnitsIveHeardFromIn(_fActiveUnitWindow) & ~Network_nUnitIdBitmask;
    if (list && *list)
        _HandleMessages(list);
    gamenet_ReliableWork();
    _PeriodicWork();
    gamenet_LaunchRepeatWork();
    _WatchLostLinks();
    _bInWork = 0;
}

// States and queries -----------------------------------------------------------------------------------

uint32_t gamenet_SetState(uint32_t bit)
{
    if (!Network_bEnabled)
        return 0;
    uint32_t previous = Gamenet_nState;
    if (!_IsState(bit))
        return previous;
    Gamenet_nState = bit;
    _Me()->nState = (uint8_t)bit;
    switch (bit)
    {
        case GAMENET_ATTRACT:
            network_SetUnitFilter(NET_ALL_UNITS);
            break;
        case GAMENET_JOIN:
            _Me()->StartData.nJoinList = Network_nUnitIdBitmask;
            gamenet_SendStartData(1);
            break;
        case GAMENET_RACE:
            Gamenet_nControlsOutstanding = Gamenet_nOtherPlayers;
            break;
        default:
            break;
    }
    return previous;
}

uint8_t gamenet_SetSubState(uint8_t n)
{
    uint8_t previous = Gamenet_nSubState;
    Gamenet_nSubState = n;
    _Me()->nSubState = n;
    return previous;
}

// Units among this one and the other units in a state of stateMask (-1 any) and substate (-1 any).
static uint32_t _UnitsInMode(int stateMask, int substate)
{
    uint32_t mask = 0;
    uint32_t units = Gamenet_nOtherUnits | Network_nUnitIdBitmask;
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        const GatheredNetunitInfo_t* info = &Gamenet_aGatheredNetunitInfo[u];
        if ((units & (1u << u)) && (stateMask == -1 || (info->nState & stateMask)) &&
            (substate == -1 || info->nSubState == substate))
            mask |= 1u << u;
    }
    return mask;
}

uint32_t gamenet_WhoIsInMode(int stateMask, int substate)
{
    return Network_bEnabled ? _UnitsInMode(stateMask, substate) : 0;
}

int gamenet_LowestUnitInMode(int stateMask)
{
    if (!Network_bEnabled)
        return (int)Network_nUnitId;
    uint32_t mask = _UnitsInMode(stateMask, -1);
    return mask ? __builtin_ctz(mask) : -1;
}

uint32_t gamenet_ContestantToUnit(int contestant)
{
    return contestant >= 0 && contestant < 16 ? Gamenet_anContestantMap[contestant] : 0xFF;
}

int gamenet_WhichBitSet(uint32_t mask, uint32_t bit)
{
    if (!(mask & bit))
        return -1;
    uint32_t lowest = bit & (~bit + 1);
    return __builtin_popcount(mask & (lowest - 1));
}

int gamenet_NthBitSet(uint32_t mask, int n)
{
    if (n < 0 || n > 31)
        return -1;
    for (int i = 0; i < 32; i++)
        if ((mask & (1u << i)) && n-- == 0)
            return i;
    return -1;
}

float gamenet_CalcDemocamXOffsetScaler(uint32_t mask)
{
    int above = 0, below = 0;
    uint32_t run = network_ContiguousUnitList((int)Network_nUnitId, mask, &above, &below);
    int length = network_CountUnits(run);
    if (length <= 1)
        return 0.0f;
    return length * 0.5f - 0.5f - (float)above;
}

// Dropping ---------------------------------------------------------------------------------------------

uint32_t gamenet_DropUnit(int unit)
{
    if (unit < 0 || unit >= NET_MAX_UNITS)
        return Gamenet_nOtherPlayers;
    uint32_t bit = 1u << unit;
    int bRacing = Gamenet_nState == GAMENET_RACE || Gamenet_nState == GAMENET_SYNCH;
    if (bRacing && (Gamenet_nOtherPlayersAtRaceLaunch & bit) && !(Gamenet_nDroppedPlayers & bit))
        gamenet_CountLostLink(unit);
    GatheredNetunitInfo_t* me = _Me();
    me->StartData.nJoinList &= ~bit;
    Gamenet_nOtherPlayers = me->StartData.nJoinList & ~Network_nUnitIdBitmask;
    Gamenet_nControlsOutstanding &= ~bit;
    Gamenet_nDroppedPlayers |= bit;
    return Gamenet_nOtherPlayers;
}

int gamenet_DropUnits(uint32_t mask)
{
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (mask & (1u << u))
            gamenet_DropUnit(u);
    return 0;
}

// During a race a quiet player leaves at a frame the other players agree on (the lockstep's drop vote);
// the transport drops it at once either way, so nothing more of it is taken.
int gamenet_UnitDropCallback(int unit, int reason)
{
    if ((reason == 0 || reason == 1) && !gamenet_LockstepLoseUnit(unit))
        gamenet_DropUnit(unit);
    return 0;
}

// Announcements ----------------------------------------------------------------------------------------

void gamenet_SayHereIAm(void)
{
    if (!Network_bEnabled)
        return;
    network_message_HereIAm(0, NET_ALL_UNITS);
    gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_STATE, 0);
}

void gamenet_AnnounceRaceExit(void)
{
    if (Network_bEnabled)
        gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_RACE_EXIT, 1, 0, 0);
}

void gamenet_ResetAssertedDemo(void)
{
    Gamenet_nMasterDemoToLaunch = -1;
}

float gamenet_SetActiveUnitTimeWindow(float fSeconds)
{
    float previous = _fActiveUnitWindow;
    _fActiveUnitWindow = fSeconds;
    return previous;
}

// Start-up, reset and clearing -------------------------------------------------------------------------

static void _ResetGatheredInfo(void)
{
    for (GatheredNetunitInfo_t& info : Gamenet_aGatheredNetunitInfo)
    {
        memset(&info, 0, sizeof info);
        info.StartData.nTruck = -1;
        info.StartData.nTrack = -1;
        info.StartData.nTranny = -1;
        info.StartData.nGame = -1;
        info.nControlsCounter = 0xFFFFFFFFu;
    }
}

// What a reset and the clearing of a race both forget.
static void _ClearLinkState(void)
{
    _ResetGatheredInfo();
    memset(Gamenet_anContestantMap, 0xFF, sizeof Gamenet_anContestantMap);
    Gamenet_nSynchronizedCounter = 0;
    Gamenet_nControlsOutstanding = 0;
    Gamenet_nOtherPlayers = 0;
    Gamenet_nOtherUnits = 0;
    Gamenet_nOtherPlayersAtRaceLaunch = 0;
    Gamenet_nDroppedPlayers = 0;
    Gamenet_nMasterDemoToLaunch = -1;
    Gamenet_pSyncCallback = nullptr;
    Gamenet_bGameOutOfSync = 0;
    _fActiveUnitWindow = GAMENET_ACTIVE_WINDOW;
    gamenet_ClearSetup();
    gamenet_ClearLockstep();
    gamenet_ClearReliable();
}

void gamenet_ClearRace(void)
{
    if (!Network_bEnabled)
        return;
    network_ResetDropList();
    network_SetRollCall(0, 0.0f);
    _ClearLinkState();
}

void gamenet_Reset(void)
{
    Gamenet_bEnabled = Network_bEnabled;
    _ClearLinkState();
    Gamenet_nSubState = 0;
    Gamenet_nStateData1 = 0;
    Gamenet_nState = GAMENET_ATTRACT;
    if (!Gamenet_bEnabled)
        return;
    network_Reset();
    if (network_IsInitialized())
    {
        Gamenet_nState = GAMENET_ATTRACT;
        _bLinkUp = 1;
        _ResetGatheredInfo();
    }
}

int gamenet_ModuleInit(void)
{
    _bLinkUp = 0;
    _bInWork = 0;
    _nLostLinks = 0;
    // The transport's start set the network clock back to 0: a time kept from an earlier game run would
    // hold back the announcements until the clock had passed it again.
    _fLastAnnouncement = 0.0;
    Gamenet_nDroppedPlayers = 0;
    Gamenet_nState = GAMENET_ATTRACT;
    if (Network_bEnabled && !network_IsInitialized())
        return 0;
    gamenet_Reset();
    _bLinkUp = 1;
    return 1;
}

void gamenet_ModuleClose(void) {}

// Several cabinets in one process ------------------------------------------------------------------------

static const NetContextRegion_t _aContext[] = {
    {&Gamenet_bEnabled, sizeof Gamenet_bEnabled},
    {&Gamenet_nState, sizeof Gamenet_nState},
    {&Gamenet_nSubState, sizeof Gamenet_nSubState},
    {&Gamenet_nStateData1, sizeof Gamenet_nStateData1},
    {&Gamenet_nOtherUnits, sizeof Gamenet_nOtherUnits},
    {&Gamenet_nOtherPlayers, sizeof Gamenet_nOtherPlayers},
    {&Gamenet_nOtherPlayersAtRaceLaunch, sizeof Gamenet_nOtherPlayersAtRaceLaunch},
    {&Gamenet_nDroppedPlayers, sizeof Gamenet_nDroppedPlayers},
    {&Gamenet_nSynchronizedCounter, sizeof Gamenet_nSynchronizedCounter},
    {&Gamenet_nControlsOutstanding, sizeof Gamenet_nControlsOutstanding},
    {&Gamenet_bGameOutOfSync, sizeof Gamenet_bGameOutOfSync},
    {&Gamenet_nMasterDemoToLaunch, sizeof Gamenet_nMasterDemoToLaunch},
    {&Gamenet_pSyncCallback, sizeof Gamenet_pSyncCallback},
    {Gamenet_aGatheredNetunitInfo, sizeof Gamenet_aGatheredNetunitInfo},
    {Gamenet_anContestantMap, sizeof Gamenet_anContestantMap},
    {&_bLinkUp, sizeof _bLinkUp},
    {&_bInWork, sizeof _bInWork},
    {&_fActiveUnitWindow, sizeof _fActiveUnitWindow},
    {&_fLastAnnouncement, sizeof _fLastAnnouncement},
    {&_nLostLinks, sizeof _nLostLinks},
    {_afLostAt, sizeof _afLostAt},
};

// This file's regions followed by those of the set-up, lockstep and reliable parts.
const NetContextRegion_t* gamenet_ContextRegions(int* pnRegions)
{
    static NetContextRegion_t aAll[64];
    static int nAll = 0;
    if (nAll == 0)
    {
        typedef const NetContextRegion_t* (*Regions_t)(int*);
        const Regions_t aPart[] = {gamenet_SetupRegions, gamenet_LockstepRegions, gamenet_ReliableRegions};
        for (const NetContextRegion_t& r : _aContext)
            aAll[nAll++] = r;
        for (Regions_t part : aPart)
        {
            int n = 0;
            const NetContextRegion_t* r = part(&n);
            for (int i = 0; i < n && nAll < 64; i++)
                aAll[nAll++] = r[i];
        }
    }
    *pnRegions = nAll;
    return aAll;
}
