// Lockstep race exchange: every player's controls each frame, the barrier, and agreed drops of players.
#include "gamecore/link/gamenet_local.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/mproc.h"
#include "vornt/base/xmath.h"

#include <cstring>

#define GAMENET_REQUEST_PERIOD 0.008 // missing controls, sync points, drop votes and relays are asked again
#define GAMENET_HISTORY 4            // frames of each unit's controls kept to pass on for a dropping unit
#define GAMENET_FRAMES_PER_SECOND 30 // lockstep frames in a second of the roll call's time
#define GAMENET_HELD_BITS 0x1EF      // the race-state bits every unit must ask for
#define NO_COUNTER (-1)

// One frame's controls of a unit, as kept for passing them on.
typedef struct GamenetHeldControls_s
{
    int32_t nCounter; // NO_COUNTER: empty
    uint32_t anControls[6];
    uint32_t nRaceStateBits;
} GamenetHeldControls_t;

// Dropping a player during a race: every survivor freezes what it holds of the player, tells the others
// the last frame counter it holds, and the player leaves at one more than the highest of them; survivors
// that lack frames up to there are passed them by one that holds them. So every survivor drives the
// player's racer with the same controls up to the same frame, and hands it to the computer at the next.
typedef struct GamenetDropVote_s
{
    uint32_t nVoted;               // units whose vote arrived
    int32_t anLast[NET_MAX_UNITS]; // each voter's last counter of the player's controls
    int32_t nMine;                 // this unit's, frozen when it joined the drop
    int32_t nLeaveAt;              // the agreed counter at which the player leaves; NO_COUNTER unknown
    double fStarted;               // when this unit joined the drop
    double fOrphaned; // since when no survivor that voted holds the frame wanted; 0 while one does
} GamenetDropVote_t;

typedef struct GamenetLockstep_s
{
    uint32_t bControlsComplete;
    uint32_t nCurRaceBits; // sent with this unit's next controls
    uint32_t nCurChecksum, nPrevChecksum;
    uint32_t anLocalControls[6]; // the transport disabled: the controls stay here
    GamenetHeldControls_t aHeld[NET_MAX_UNITS][GAMENET_HISTORY];
    uint32_t nDropping; // players leaving at an agreed counter
    uint32_t nVotedOn;  // players this unit has joined the drop of (it answers votes on them)
    uint32_t nNoVotes;  // units that let a vote's time pass without a vote: not waited for again
    GamenetDropVote_t aVote[NET_MAX_UNITS];
    double fLastVote, fLastRelayRequest;
    double fLastDropChange;               // when a drop last began or ended here: the waits start afresh
    uint32_t anHeldFrames[NET_MAX_UNITS]; // frames in a row each unit held back a bit all the others ask for
} GamenetLockstep_t;

static GamenetLockstep_t _Ls;

static int _Racing(void)
{
    return Gamenet_nState == GAMENET_RACE || Gamenet_nState == GAMENET_SYNCH;
}

static uint32_t _RaceUnits(void)
{
    return Gamenet_nOtherPlayers | Network_nUnitIdBitmask;
}

static void _Hold(int unit, uint32_t counter, const uint32_t controls[6], uint32_t raceBits)
{
    GamenetHeldControls_t* h = &_Ls.aHeld[unit][counter % GAMENET_HISTORY];
    h->nCounter = (int32_t)counter;
    memcpy(h->anControls, controls, sizeof h->anControls);
    h->nRaceStateBits = raceBits;
}

static const GamenetHeldControls_t* _Held(int unit, uint32_t counter)
{
    const GamenetHeldControls_t* h = &_Ls.aHeld[unit][counter % GAMENET_HISTORY];
    return h->nCounter == (int32_t)counter ? h : nullptr;
}

// The race running, from race control; null when none runs or race control is not there.
static RaceDescription_t* _CurrentRace(void)
{
    return Gamenet_Hooks.pfnCurrentRace ? Gamenet_Hooks.pfnCurrentRace() : nullptr;
}

static void _SetRaceState(uint32_t bits)
{
    if (Gamenet_Hooks.pfnSetRaceState)
        Gamenet_Hooks.pfnSetRaceState(bits);
}

// Sending ----------------------------------------------------------------------------------------------

// The truck of each of the race's first twelve contestants; 0xFF in all twelve when no race runs.
static void _FillTrucks(uint8_t aTrucks[12])
{
    memset(aTrucks, 0xFF, 12);
    const RaceDescription_t* race = _CurrentRace();
    if (!race)
        return;
    for (int i = 0; i < 12 && i < race->nNumContestants; i++)
        aTrucks[i] = race->aContestants[i].nTruck;
}

static void _SendControlsMsg(uint32_t dest, int kind, uint32_t flag, uint32_t counter,
                             const uint32_t controls[6], uint32_t raceBits, uint32_t checksum)
{
    GamenetControlsMsg_t m;
    memset(&m, 0, sizeof m);
    m.nFlag = flag;
    m.nCounter = counter;
    memcpy(m.anControls, controls, sizeof m.anControls);
    m.nRaceStateBits = raceBits;
    m.nChecksum = checksum;
    _FillTrucks(m.anTrucks);
    gamenet_SendGameMessage(&m.Header, kind, sizeof m, dest);
}

// This unit's controls of the current frame, or of the one before, exactly as first sent (the race-state
// bits too, which may have changed since). The current frame's go only once they are set, not even at the
// race's first frame, where they would be left over from before and a unit asking early would drive this
// unit's truck with them; the frame before's are final and go whenever they are asked for, so a unit
// that stops after its last frame still lets one that lags behind finish it.
static void _SendControls(uint32_t dest, int bPrevious)
{
    uint32_t counter = Gamenet_nSynchronizedCounter;
    if (!dest || (!bPrevious && gamenet_Me()->nControlsCounter != counter) || (bPrevious && counter == 0))
        return;
    const GamenetHeldControls_t* h = _Held((int)Network_nUnitId, bPrevious ? counter - 1 : counter);
    if (h)
        _SendControlsMsg(dest, GAMENET_MSG_CONTROLS, 1, (uint32_t)h->nCounter, h->anControls,
                         h->nRaceStateBits, bPrevious ? _Ls.nPrevChecksum : _Ls.nCurChecksum);
}

void gamenet_SetLocalRacerControls(const uint32_t controls[6])
{
    if (!Network_bEnabled)
    {
        memcpy(_Ls.anLocalControls, controls, sizeof _Ls.anLocalControls);
        return;
    }
    GatheredNetunitInfo_t* me = gamenet_Me();
    memcpy(me->anControls, controls, sizeof me->anControls);
    me->nControlsCounter = Gamenet_nSynchronizedCounter;
    _Hold((int)Network_nUnitId, Gamenet_nSynchronizedCounter, controls, _Ls.nCurRaceBits);
    _SendControls(Gamenet_nOtherPlayers, 0);
}

void gamenet_ForgetControls(void)
{
    memset(_Ls.anLocalControls, 0, sizeof _Ls.anLocalControls);
    for (GatheredNetunitInfo_t& info : Gamenet_aGatheredNetunitInfo)
        memset(info.anWaitingControls, 0, sizeof info.anWaitingControls);
}

int gamenet_GetRacerControls(int contestant, uint32_t out[6])
{
    if (!Network_bEnabled)
    {
        memcpy(out, _Ls.anLocalControls, sizeof _Ls.anLocalControls);
        return 1;
    }
    uint32_t unit = gamenet_ContestantToUnit(contestant);
    if (unit >= NET_MAX_UNITS || !(_RaceUnits() & (1u << unit)) ||
        Gamenet_aGatheredNetunitInfo[unit].nContestant != (uint32_t)contestant)
        return 0;
    memcpy(out, Gamenet_aGatheredNetunitInfo[unit].anWaitingControls, 6 * sizeof(uint32_t));
    return 1;
}

void gamenet_SetLocalCommRaceState(uint32_t bits)
{
    _Ls.nCurRaceBits = bits;
    gamenet_Me()->nRaceStateBits = bits;
}

// Receiving --------------------------------------------------------------------------------------------

// Takes a unit's controls of the current frame (once); a checksum that differs from the one computed here
// for that unit marks the race out of sync, audited once per race.
static void _TakeControls(int unit, const GamenetControlsMsg_t* msg, int bCheckSum)
{
    GatheredNetunitInfo_t* info = &Gamenet_aGatheredNetunitInfo[unit];
    uint32_t counter = Gamenet_nSynchronizedCounter;
    if (info->nControlsCounter == counter || msg->nCounter != counter)
        return;
    memcpy(info->anControls, msg->anControls, sizeof info->anControls);
    info->nControlsCounter = counter;
    info->nRaceStateBits = msg->nRaceStateBits;
    _Hold(unit, counter, msg->anControls, msg->nRaceStateBits);
    if (bCheckSum && counter != 0 && msg->nChecksum != info->nChecksum && !Gamenet_bGameOutOfSync)
    {
        Gamenet_bGameOutOfSync = 1;
        Audits.SystemStats.nOutOfSyncGames++;
    }
    Gamenet_nControlsOutstanding &= ~(1u << unit);
}

void gamenet_ControlsReceive(int unit, const GamenetControlsMsg_t* msg)
{
    if (msg->Header.nKind == GAMENET_MSG_RELAYED_CONTROLS)
    {
        // Only a survivor passes on a player whose drop is being agreed.
        int dropping = (int)msg->nFlag;
        uint32_t survivors = Gamenet_nOtherPlayers & ~_Ls.nDropping;
        if ((_Ls.nDropping & (1u << dropping)) && (survivors & (1u << unit)))
            _TakeControls(dropping, msg, 0);
        return;
    }
    // A player being dropped is frozen: what it sends now would make survivors hold different frames.
    if (_Ls.nDropping & (1u << unit))
        return;
    _TakeControls(unit, msg, 1);
}

void gamenet_ControlsAnswerRequest(int unit, uint32_t counter)
{
    if (counter == Gamenet_nSynchronizedCounter)
        _SendControls(1u << unit, 0);
    else if (counter + 1 == Gamenet_nSynchronizedCounter)
        _SendControls(1u << unit, 1);
}

// Other players whose controls of the current frame are missing.
static uint32_t _MissingControls(void)
{
    uint32_t missing = 0;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((Gamenet_nOtherPlayers & (1u << u)) &&
            Gamenet_aGatheredNetunitInfo[u].nControlsCounter != Gamenet_nSynchronizedCounter)
            missing |= 1u << u;
    return missing & ~_Ls.nDropping;
}

void gamenet_ControlsRequestMissing(void)
{
    if (!_Ls.bControlsComplete)
        return;
    uint32_t missing = _MissingControls();
    if (missing)
        gamenet_SendSignal(missing, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0);
}

// Agreed drops -----------------------------------------------------------------------------------------

static void _SendVote(int dropped, uint32_t flag)
{
    gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_DROP_VOTE, flag, (uint32_t)dropped,
                       (uint32_t)_Ls.aVote[dropped].nMine);
}

// This unit joins the drop of a player: what it holds of the player is frozen and its vote goes out.
static void _JoinDrop(int unit)
{
    uint32_t bit = 1u << unit;
    if (_Ls.nVotedOn & bit)
        return;
    GamenetDropVote_t* v = &_Ls.aVote[unit];
    memset(v, 0, sizeof *v);
    v->nMine = (int32_t)Gamenet_aGatheredNetunitInfo[unit].nControlsCounter;
    v->nLeaveAt = NO_COUNTER;
    v->fStarted = network_UpdateNetworkTimer();
    _Ls.nDropping |= bit;
    _Ls.nVotedOn |= bit;
    _Ls.fLastVote = v->fStarted;
    _Ls.fLastDropChange = v->fStarted;
    _SendVote(unit, 0);
}

int gamenet_LockstepLoseUnit(int unit)
{
    uint32_t bit = 1u << unit;
    if (!Network_bEnabled || !_Racing() || (uint32_t)unit == Network_nUnitId)
        return 0;
    if (_Ls.nVotedOn & bit)
        return 1;
    if (!(Gamenet_nOtherPlayers & bit))
        return 0;
    _JoinDrop(unit);
    return 1;
}

void gamenet_DropVoteReceive(int unit, int dropped, uint32_t lastCounter, uint32_t flag)
{
    uint32_t bit = 1u << dropped;
    if (!_Racing() || dropped == unit || (uint32_t)dropped == Network_nUnitId)
        return;
    if (!(_Ls.nVotedOn & bit))
    {
        if (!(Gamenet_nOtherPlayers & bit))
            return;
        _JoinDrop(dropped);
        network_DropUnit(dropped);
    }
    GamenetDropVote_t* v = &_Ls.aVote[dropped];
    _Ls.nNoVotes &= ~(1u << unit); // it votes after all
    if (v->nLeaveAt == NO_COUNTER)
    {
        v->anLast[unit] = (int32_t)lastCounter;
        v->nVoted |= 1u << unit;
    }
    if (flag == 0)
        _SendVote(dropped, 1);
}

void gamenet_RelayRequestReceive(int unit, int dropped, uint32_t counter)
{
    const GamenetHeldControls_t* h = (_Ls.nVotedOn & (1u << dropped)) ? _Held(dropped, counter) : nullptr;
    if (h)
        _SendControlsMsg(1u << unit, GAMENET_MSG_RELAYED_CONTROLS, (uint32_t)dropped, counter, h->anControls,
                         h->nRaceStateBits, 0);
}

// The player leaves the race at this frame.
static void _Leave(int unit, double now)
{
    _Ls.nDropping &= ~(1u << unit);
    _Ls.anHeldFrames[unit] = 0;
    _Ls.fLastDropChange = now;
    gamenet_DropUnit(unit);
}

// The votes on a player are waited for as long as the roll call waits for a silent unit, at least this,
// and never beyond the wait limit.
#define GAMENET_MIN_VOTE_WAIT 0.1

// The roll call's time, but never beyond the wait limit: the launch's roll call of 15 s would hold a frame
// past the I/O thread's watchdog once doubled or followed by a vote.
static double _RollCallWait(void)
{
    double wait = network_GetRollCallDropDelay();
    return wait < GAMENET_WAIT_LIMIT_SECS ? wait : GAMENET_WAIT_LIMIT_SECS;
}

// One pass over the players being dropped: votes asked for until every survivor's is in, then the
// leaving counter; frames still missing are asked of survivors that hold them; at the leaving counter the
// player is dropped from the race. A survivor may not speak the votes at all (a unit without them drops a
// silent player through its own roll call and never answers): once the roll call's time has passed since
// the drop began, the counter is taken from the votes in hand, and a survivor that did not vote is not
// waited for in later drops (until it votes).
static void _DropWork(void)
{
    if (!_Ls.nDropping)
        return;
    double now = network_UpdateNetworkTimer();
    int bVote = now - _Ls.fLastVote > GAMENET_REQUEST_PERIOD;
    int bRelay = now - _Ls.fLastRelayRequest > GAMENET_REQUEST_PERIOD;
    uint32_t survivors = Gamenet_nOtherPlayers & ~_Ls.nDropping;
    uint32_t counter = Gamenet_nSynchronizedCounter;
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        uint32_t bit = 1u << u;
        GamenetDropVote_t* v = &_Ls.aVote[u];
        if (!(_Ls.nDropping & bit))
            continue;
        if (v->nLeaveAt == NO_COUNTER)
        {
            uint32_t waiting = survivors & ~v->nVoted & ~_Ls.nNoVotes;
            double wait = _RollCallWait();
            if (waiting && now - v->fStarted <= (wait > GAMENET_MIN_VOTE_WAIT ? wait : GAMENET_MIN_VOTE_WAIT))
            {
                if (bVote)
                    _SendVote(u, 0);
                continue;
            }
            _Ls.nNoVotes |= waiting;
            int32_t last = v->nMine;
            for (int s = 0; s < NET_MAX_UNITS; s++)
                if ((survivors & v->nVoted & (1u << s)) && v->anLast[s] > last)
                    last = v->anLast[s];
            v->nLeaveAt = last + 1;
        }
        if ((int64_t)counter >= v->nLeaveAt)
            _Leave(u, now);
        else if (Gamenet_nControlsOutstanding & bit)
        {
            uint32_t holders = 0;
            for (int s = 0; s < NET_MAX_UNITS; s++)
                if ((survivors & (1u << s)) && (v->nVoted & (1u << s)) && v->anLast[s] >= (int64_t)counter)
                    holders |= 1u << s;
            // When every survivor that voted to hold the frame has left since, any survivor that was passed
            // it can pass it on; when none has within the roll call's time, the survivors left lack it
            // alike, and the player leaves at this frame rather than being waited for without end.
            if (holders)
                v->fOrphaned = 0.0;
            else
            {
                holders = survivors;
                if (v->fOrphaned == 0.0)
                    v->fOrphaned = now;
                else if (now - v->fOrphaned > _RollCallWait())
                {
                    _Leave(u, now);
                    continue;
                }
            }
            if (holders && bRelay)
                gamenet_SendSignal(holders, GAMENET_SIG_RELAY_REQUEST, 1, (uint32_t)u, counter);
        }
    }
    if (bVote)
        _Ls.fLastVote = now;
    if (bRelay)
        _Ls.fLastRelayRequest = now;
}

// A player that answers the link but does not race: dropped by the same vote as a silent one (the
// transport drops it too, as its roll call does, and tells the others, who join the vote), so every
// cabinet hands its racer to the computer at the same frame.
static void _LoseRacelessPlayer(int unit)
{
    if (gamenet_LockstepLoseUnit(unit))
        network_DropUnit(unit);
}

// The wait for a frame's controls is bounded as the roll call bounds silence: a player whose controls are
// still missing after twice the roll call's time (counted from when this frame's wait began, or from the
// last drop that began or ended, which may have held the player) is lost. Twice, because a player that
// answers but sends no frame may itself be waiting for a silent one: it needs the roll call's time to find
// that out and then a moment for its vote to arrive, which starts a drop here and so restarts this wait.
// Judged after a receive pass, so that controls already waiting are taken first. Without a roll call
// nothing is judged. Never longer than the wait limit, the race's first-frame limit: the launch's roll call
// of 15 s, doubled, would hold the race's first frames for 30 s, past the I/O thread's watchdog, when a unit
// joined the race and sends no frame; it leaves within the first-frame limit instead, at the frame every
// cabinet is held at.
static void _LoseWithoutControls(double waitFrom)
{
    double limit = 2.0 * network_GetRollCallDropDelay();
    if (!(limit > 0.0))
        return;
    if (limit > GAMENET_WAIT_LIMIT_SECS)
        limit = GAMENET_WAIT_LIMIT_SECS;
    double from = waitFrom > _Ls.fLastDropChange ? waitFrom : _Ls.fLastDropChange;
    if (network_UpdateNetworkTimer() - from <= limit)
        return;
    uint32_t missing = Gamenet_nControlsOutstanding & ~_Ls.nDropping & ~Gamenet_nDroppedPlayers;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (missing & (1u << u))
            _LoseRacelessPlayer(u);
}

// A player that holds back a race-state bit every other unit of the race asks for (the countdown, the
// green light, the end) holds the race for everybody: after as many frames in a row as the roll call's time
// it is lost. The bits are those that travelled with each unit's controls, the same on every cabinet, so
// every cabinet counts the same frames; no local timer decides, and the state changes on the same frame
// everywhere once the player has left.
static void _LoseHoldouts(uint32_t units)
{
    double limit = network_GetRollCallDropDelay();
    uint32_t frames = limit > 0.0 ? (uint32_t)(limit * GAMENET_FRAMES_PER_SECOND) : 0;
    uint32_t bits[NET_MAX_UNITS] = {0, 0, 0, 0};
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (units & (1u << u))
        {
            const GamenetHeldControls_t* h = _Held(u, Gamenet_nSynchronizedCounter);
            bits[u] = h ? h->nRaceStateBits : 0;
        }
    for (int u = 0; u < NET_MAX_UNITS; u++)
    {
        uint32_t bit = 1u << u;
        if (!(units & bit) || (uint32_t)u == Network_nUnitId || (_Ls.nVotedOn & bit))
            continue;
        uint32_t asked = GAMENET_HELD_BITS;
        for (int o = 0; o < NET_MAX_UNITS; o++)
            if ((units & (1u << o)) && o != u)
                asked &= bits[o];
        if (!(asked & ~bits[u]))
            _Ls.anHeldFrames[u] = 0;
        else if (++_Ls.anHeldFrames[u] > frames && frames)
            _LoseRacelessPlayer(u);
    }
}

// The exchange -------------------------------------------------------------------------------------------

// Waits for a datagram until the next time something is asked again: just past the end of the period,
// since a period has passed only when the time since exceeds it.
static void _WaitUntil(double next)
{
    double left = next + 1e-6 - network_UpdateNetworkTimer();
    if (left > 0.0)
        network_WaitForDatagram(left);
}

// The physics checksum of the racer a unit drives in the running race.
static uint32_t _UnitChecksum(int unit)
{
    uint32_t c = Gamenet_aGatheredNetunitInfo[unit].nContestant;
    const RaceDescription_t* race = _CurrentRace();
    if (!race || c >= RACE_MAX_CONTESTANTS || !Gamenet_Hooks.pfnRacerChecksum)
        return 0;
    return Gamenet_Hooks.pfnRacerChecksum(race->aContestants[c].pRacer);
}

// The race-state bits the units of the race agree on, each unit's as they travelled with its controls of
// the frame: 0x10 when any asks for it, each of 0x1EF only when all do; higher bits are dropped.
static uint32_t _TallyRaceState(uint32_t units)
{
    uint32_t any = 0, all = 0x1EF;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (units & (1u << u))
        {
            const GamenetHeldControls_t* h = _Held(u, Gamenet_nSynchronizedCounter);
            uint32_t bits = h ? h->nRaceStateBits : 0;
            any |= bits;
            all &= bits;
        }
    return (any & 0x10) | (all & 0x1EF);
}

static void _CopyWaiting(uint32_t units)
{
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (units & (1u << u))
        {
            GatheredNetunitInfo_t* info = &Gamenet_aGatheredNetunitInfo[u];
            memcpy(info->anWaitingControls, info->anControls, sizeof info->anWaitingControls);
        }
}

void gamenet_NetSync(void)
{
    if (!Network_bEnabled || (!Gamenet_nOtherPlayers && !_Ls.nDropping))
    {
        const RaceDescription_t* race = _CurrentRace();
        if (race)
            _SetRaceState(race->nRequestedState);
        Gamenet_nSynchronizedCounter++;
        _CopyWaiting(_RaceUnits());
        return;
    }
    if (Gamenet_nState != GAMENET_RACE)
        return;
    // A frame in which this unit's player gave no controls (the frame that launched the race: it ends here,
    // in the race state, before any racer has run) goes with empty ones. Every unit does the same, so each
    // takes the same words for that frame; without them every unit would wait for the others' controls of a
    // frame that none of them gives.
    if (gamenet_Me()->nControlsCounter != Gamenet_nSynchronizedCounter)
    {
        static const uint32_t kNoControls[6] = {0, 0, 0, 0, 0, 0};
        gamenet_SetLocalRacerControls(kNoControls);
    }
    _Ls.bControlsComplete = 0;
    gamenet_SetSubState(GAMENET_SUBSTATE_WAITING_CONTROLS);
    double lastRequest = -1.0;
    const double waitFrom = network_UpdateNetworkTimer();
    for (;;)
    {
        Gamenet_nControlsOutstanding &= ~Gamenet_nDroppedPlayers;
        _DropWork();
        if (!Gamenet_nControlsOutstanding || Gameloop_bKill)
            break;
        double now = network_UpdateNetworkTimer();
        if (now - lastRequest > GAMENET_REQUEST_PERIOD)
        {
            uint32_t ask = Gamenet_nControlsOutstanding & ~_Ls.nDropping;
            if (ask)
                gamenet_SendSignal(ask, GAMENET_SIG_DATA_REQUEST, 1, GAMENET_REQUEST_CONTROLS, 0);
            lastRequest = now;
        }
        gamenet_Work();
        _LoseWithoutControls(waitFrom);
        if (Gamenet_nControlsOutstanding & ~Gamenet_nDroppedPlayers)
            _WaitUntil(lastRequest + GAMENET_REQUEST_PERIOD);
    }

    GatheredNetunitInfo_t* me = gamenet_Me();
    _Ls.nPrevChecksum = _Ls.nCurChecksum;
    uint32_t units = _RaceUnits();
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (units & (1u << u))
            Gamenet_aGatheredNetunitInfo[u].nChecksum = _UnitChecksum(u);
    _Ls.nCurChecksum = me->nChecksum;
    xmath_sync_Seed(Gamenet_aGatheredNetunitInfo[__builtin_ctz(units)].nChecksum);
    _CopyWaiting(units);
    _LoseHoldouts(units);
    if (_CurrentRace())
        _SetRaceState(_TallyRaceState(units));
    Gamenet_nControlsOutstanding = Gamenet_nOtherPlayers;
    _Ls.bControlsComplete = 1;
    Gamenet_nSynchronizedCounter++;
    gamenet_SetSubState(GAMENET_SUBSTATE_CONTROLS_COMPLETE);
}

// The barrier ----------------------------------------------------------------------------------------

int gamenet_Sync(uint32_t bits, uint32_t mask)
{
    if (!Network_bEnabled)
        return 0;
    uint32_t waited = mask & NET_ALL_UNITS & ~Network_nUnitIdBitmask;
    uint32_t wait = waited;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (waited & (1u << u))
            Gamenet_aGatheredNetunitInfo[u].nSyncBits &= ~bits;
    gamenet_Me()->nSyncBits |= bits;
    uint32_t previous = gamenet_SetState(GAMENET_SYNCH);
    gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_SYNC_POINT, 1, bits, 0);
    double lastPoint = network_UpdateNetworkTimer();
    while (wait && !Gameloop_bKill)
    {
        for (int u = 0; u < NET_MAX_UNITS; u++)
            if ((waited & (1u << u)) && (Gamenet_aGatheredNetunitInfo[u].nSyncBits & bits))
                wait &= ~(1u << u);
        if (Gamenet_pSyncCallback)
            wait = Gamenet_pSyncCallback(wait);
        uint32_t dropped = network_UnitsDroppedThisSession();
        wait &= ~dropped;
        waited &= ~dropped;
        if (!wait)
            break;
        double now = network_UpdateNetworkTimer();
        if (now - lastPoint > GAMENET_REQUEST_PERIOD)
        {
            gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_SYNC_POINT, 0, bits, 0);
            lastPoint = now;
        }
        gamenet_Work();
        _WaitUntil(lastPoint + GAMENET_REQUEST_PERIOD);
    }
    Gamenet_pSyncCallback = nullptr;
    gamenet_SetState(previous);
    return 1;
}

// Clearing ---------------------------------------------------------------------------------------------

void gamenet_ClearLockstep(void)
{
    memset(&_Ls, 0, sizeof _Ls);
    for (auto& unit : _Ls.aHeld)
        for (GamenetHeldControls_t& h : unit)
            h.nCounter = NO_COUNTER;
}

static const NetContextRegion_t _aContext[] = {
    {&_Ls, sizeof _Ls},
};

const NetContextRegion_t* gamenet_LockstepRegions(int* pnRegions)
{
    *pnRegions = 1;
    return _aContext;
}
