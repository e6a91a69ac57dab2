// Linked race set-up: each unit's choices in its start data, the agreement on a race and its launch.
#include "gamecore/link/gamenet_local.h"
#include "gamecore/link/gamenet_wire.h"

#include <cstring>

#define GAMENET_REPEAT_PERIOD 0.008 // a launched unit's start data again, as often as in the join state
#define GAMENET_REPEAT_LIMIT 10.0   // ... for at most this long after the launch

static uint32_t _bIHaveEveryonesTranny = 0;
static double _fReadySince = -1.0; // since when this unit has been in its own ready list; -1 not ready
static int _bRepeating = 0;        // launched: repeating the last start data for units still joining
static double _fLaunchedAt = 0.0;
static double _fLastRepeat = 0.0;
static uint32_t _nSeenLaunched = 0; // other players of the launch seen in the synch or race state since

static int _UnitValid(int unit)
{
    return unit >= 0 && unit < NET_MAX_UNITS;
}

static uint32_t _RaceUnits(void)
{
    return Gamenet_nOtherPlayers | Network_nUnitIdBitmask;
}

// The agreement ---------------------------------------------------------------------------------------

// Merges the four units' lists, decides the other players and whether this unit is ready.
static void _Agree(void)
{
    GatheredNetunitInfo_t* me = gamenet_Me();
    uint32_t members = _RaceUnits();
    uint32_t join = 0, ready = 0;
    for (const GatheredNetunitInfo_t& info : Gamenet_aGatheredNetunitInfo)
    {
        join |= info.StartData.nJoinList;
        ready |= info.StartData.nReadyList;
    }
    uint32_t joining = gamenet_WhoIsInMode(GAMENET_JOIN, -1);
    me->StartData.nJoinList = join & (Network_nUnitIdBitmask | Gamenet_nOtherUnits) & joining;
    me->StartData.nReadyList = ready & joining;
    Gamenet_nOtherPlayers = me->StartData.nJoinList & ~Network_nUnitIdBitmask;

    int bAllAgree = 1;
    _bIHaveEveryonesTranny = 1;
    for (int u = 0; u < NET_MAX_UNITS && bAllAgree; u++)
    {
        if (!(members & (1u << u)))
            continue;
        const GamenetStartData_t* d = &Gamenet_aGatheredNetunitInfo[u].StartData;
        if (d->nTranny < 0)
            _bIHaveEveryonesTranny = 0;
        bAllAgree = d->nJoinList == me->StartData.nJoinList && d->nTrack == me->StartData.nTrack &&
                    d->nGame == me->StartData.nGame && d->nTruck >= 0 && d->nTranny >= 0;
    }
    if (bAllAgree)
    {
        if (!(me->StartData.nReadyList & Network_nUnitIdBitmask))
            _fReadySince = network_UpdateNetworkTimer();
        me->StartData.nReadyList |= Network_nUnitIdBitmask;
    }
    else
    {
        me->StartData.nReadyList &= ~Network_nUnitIdBitmask;
        _fReadySince = -1.0;
    }
}

// Launches the race of the units in join: the synch state until the race launch, the selection screen
// told, and only the other players taken from then on. The start data goes on being repeated so that a
// unit that has not yet heard the last ready list launches too.
static void _Launch(uint32_t join)
{
    gamenet_SetState(GAMENET_SYNCH);
    gamenet_AnnounceState();
    if (Gamenet_Hooks.pfnNetLaunch)
        Gamenet_Hooks.pfnNetLaunch();
    Gamenet_nOtherPlayers = join & ~Network_nUnitIdBitmask;
    Gamenet_nOtherPlayersAtRaceLaunch = Gamenet_nOtherPlayers;
    network_SetUnitFilter(Gamenet_nOtherPlayers);
    _bRepeating = 1;
    _nSeenLaunched = 0;
    _fLaunchedAt = network_UpdateNetworkTimer();
    _fLastRepeat = _fLaunchedAt;
}

// Launches when this unit is ready and every unit of its join list reports the same ready list.
static void _LaunchCheck(void)
{
    const GamenetStartData_t* me = &gamenet_Me()->StartData;
    if (!(me->nReadyList & Network_nUnitIdBitmask))
        return;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((me->nJoinList & (1u << u)) &&
            Gamenet_aGatheredNetunitInfo[u].StartData.nReadyList != me->nReadyList)
            return;
    _Launch(me->nJoinList);
}

// A unit that has launched a race with this one in it: the race's units are decided, and this unit, when
// its own choices match the launcher's, launches the same race instead of waiting for a ready list that
// will not change any more (or, once the launcher is seen racing, launching without it).
static int _FollowLaunch(int unit, uint32_t join, uint32_t ready)
{
    GatheredNetunitInfo_t* me = gamenet_Me();
    const GamenetStartData_t* d = &Gamenet_aGatheredNetunitInfo[unit].StartData;
    uint32_t both = Network_nUnitIdBitmask | (1u << unit);
    if (Gamenet_nState != GAMENET_JOIN || (join & both) != both || (ready & both) != both)
        return 0;
    if (d->nTrack != me->StartData.nTrack || d->nGame != me->StartData.nGame || me->StartData.nTruck < 0 ||
        me->StartData.nTranny < 0)
        return 0;
    me->StartData.nJoinList = join;
    me->StartData.nReadyList = ready;
    _Launch(join);
    return 1;
}

void gamenet_RaceLaunchedReceive(int unit, uint32_t units)
{
    _FollowLaunch(unit, units & NET_ALL_UNITS, units & NET_ALL_UNITS);
}

void gamenet_JoinWork(void)
{
    _Agree();
    _LaunchCheck();
}

void gamenet_LaunchRepeatWork(void)
{
    if (!_bRepeating)
        return;
    double now = network_UpdateNetworkTimer();
    uint32_t waiting = Gamenet_nOtherPlayersAtRaceLaunch & ~Gamenet_nDroppedPlayers & ~_nSeenLaunched;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if (Gamenet_aGatheredNetunitInfo[u].nState == GAMENET_RACE)
            waiting &= ~(1u << u);
    if (!waiting || now - _fLaunchedAt > GAMENET_REPEAT_LIMIT)
    {
        _bRepeating = 0;
        return;
    }
    if (now - _fLastRepeat > GAMENET_REPEAT_PERIOD)
    {
        gamenet_SendStartData(1);
        _fLastRepeat = now;
    }
}

void gamenet_NoteLaunched(int unit)
{
    if (_bRepeating)
        _nSeenLaunched |= 1u << unit;
}

void gamenet_StartDataReceive(int unit, const GamenetStartDataMsg_t* msg)
{
    if ((uint32_t)unit == Network_nUnitId || Gamenet_nState != GAMENET_JOIN)
        return;
    const GamenetStartData_t* d = &msg->Data;
    Gamenet_aGatheredNetunitInfo[unit].StartData = *d;
    GamenetStartData_t* me = &gamenet_Me()->StartData;
    // A choice this unit lacks is taken from the first that arrives; of two choices the lower unit's wins.
    int bTakeLower = (uint32_t)unit < Network_nUnitId;
    if (d->nTrack >= 0 && (me->nTrack < 0 || (me->nTrack != d->nTrack && bTakeLower)))
    {
        me->nTrack = d->nTrack;
        if (Gamenet_Hooks.pfnAssertTrackSelection)
            Gamenet_Hooks.pfnAssertTrackSelection(d->nTrack);
    }
    if (d->nGame >= 0 && (me->nGame < 0 || (me->nGame != d->nGame && bTakeLower)))
    {
        me->nGame = d->nGame;
        if (Gamenet_Hooks.pfnAssertGameSelection)
            Gamenet_Hooks.pfnAssertGameSelection(d->nGame);
    }
    int bLaunched = msg->Header.nState == GAMENET_SYNCH || msg->Header.nState == GAMENET_RACE;
    if (!(bLaunched && _FollowLaunch(unit, d->nJoinList, d->nReadyList)))
        _Agree();
}

// Choices ---------------------------------------------------------------------------------------------

// Stores one of this unit's choices (-1 when out of range) and, while agreeing, recomputes the agreement.
static void _Assert(int8_t* pChoice, int value, int count)
{
    *pChoice = (int8_t)(value >= 0 && value < count ? value : -1);
    if (Network_bEnabled && Gamenet_nState == GAMENET_JOIN)
        _Agree();
}

void gamenet_AssertTrackSelection(int track)
{
    _Assert(&gamenet_Me()->StartData.nTrack, track, RACE_NUM_TRACKS);
}

void gamenet_AssertGameSelection(int game)
{
    _Assert(&gamenet_Me()->StartData.nGame, game, GAMENET_NUM_GAMES);
}

void gamenet_AssertTrannySelection(int tranny)
{
    _Assert(&gamenet_Me()->StartData.nTranny, tranny, GAMENET_NUM_TRANNIES);
}

void gamenet_AssertTruckSelection(int truck)
{
    _Assert(&gamenet_Me()->StartData.nTruck, truck, GAMENET_NUM_TRUCKS);
}

int gamenet_GetUnitVehicle(int unit)
{
    return _UnitValid(unit) ? Gamenet_aGatheredNetunitInfo[unit].StartData.nTruck : -1;
}

int gamenet_GetUnitTranny(int unit)
{
    return _UnitValid(unit) ? Gamenet_aGatheredNetunitInfo[unit].StartData.nTranny : -1;
}

void gamenet_SetLocalAIData(const void* data)
{
    if (data)
        memcpy(gamenet_Me()->StartData.aAIData, data, sizeof gamenet_Me()->StartData.aAIData);
}

void gamenet_GetAIData(int unit, void* out)
{
    if (_UnitValid(unit) && out)
        memcpy(out, Gamenet_aGatheredNetunitInfo[unit].StartData.aAIData, 16);
}

int gamenet_Hint(int n)
{
    if (n < 0 || n > 5)
        return 0;
    uint32_t bit = 1u << (n % 3);
    uint32_t* hints = &gamenet_Me()->StartData.nHintBits;
    *hints = n < 3 ? *hints | bit : *hints & ~bit;
    return 1;
}

int gamenet_StartdataFlagMajority(uint32_t bit)
{
    uint32_t units = _RaceUnits();
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((units & (1u << u)) && !(Gamenet_aGatheredNetunitInfo[u].StartData.nHintBits & bit))
            return 0;
    return 1;
}

// Contestants ----------------------------------------------------------------------------------------

int gamenet_SetContestantNumber(int unit, int contestant)
{
    if (!_UnitValid(unit) || contestant < 0 || contestant >= 16)
        return -1;
    Gamenet_aGatheredNetunitInfo[unit].nContestant = (uint32_t)contestant;
    Gamenet_anContestantMap[contestant] = (uint8_t)unit;
    return 0;
}

int gamenet_SetPPRacer(int unit, Racer_t** slot)
{
    if (!_UnitValid(unit))
        return -1;
    if (!slot)
        return -2;
    Gamenet_aGatheredNetunitInfo[unit].ppRacerSlot = (void**)slot;
    return 0;
}

void gamenet_AnnounceRaceLaunch(uint32_t arg)
{
    if (Network_bEnabled)
        gamenet_SendSignal(NET_ALL_UNITS, GAMENET_SIG_RACE_LAUNCHED, 1, arg, _RaceUnits());
}

// The racer that will drive for unit, or null.
static Racer_t* _UnitRacer(int unit)
{
    void** slot = Gamenet_aGatheredNetunitInfo[unit].ppRacerSlot;
    return slot ? (Racer_t*)*slot : nullptr;
}

// Snag the flag and bombs away: four trucks, computer ones for the missing units, and the lowest unit's
// racer holds the flag or the bomb.
static void _FillHolderGame(RaceDescription_t* race, int game, int n, uint32_t units, uint32_t racerFlag)
{
    race->nFlags |= RACE_FLAG_GAME_TYPE;
    race->nGameType = (int8_t)game;
    Racer_t** holder = game == RACE_GAME_SNAG_THE_FLAG ? &race->pFlagHolder : &race->pBombHolder;
    *holder = nullptr;
    race->nNumAddedDrones = (uint8_t)(4 - n);
    race->nNumRanked = 4;
    race->nNumContestants = 4;
    Racer_t* racer = _UnitRacer(__builtin_ctz(units));
    if (racer)
    {
        *holder = racer;
        racer->nFlags |= racerFlag;
    }
}

void gamenet_FillInAlternateGameInfo(RaceDescription_t* race)
{
    if (!race)
        return;
    uint32_t units = Network_bEnabled ? _RaceUnits() : Network_nUnitIdBitmask;
    int n = network_CountUnits(units);
    race->nFlags &= ~RACE_FLAG_GAME_TYPE;
    switch (race->nGameType)
    {
        case RACE_GAME_TEAM:
            if (n != 4)
                break;
            race->nFlags |= RACE_FLAG_GAME_TYPE;
            race->nNumContestants = 4;
            for (int u = 0, i = 0; u < NET_MAX_UNITS; u++)
            {
                Racer_t* racer = (Gamenet_nOtherPlayers & (1u << u)) ? _UnitRacer(u) : nullptr;
                if (!racer)
                    continue;
                race->apTeamRacers[i] = racer;
                racer->nFlags = i < 2 ? racer->nFlags | RACER_FLAG_TEAM : racer->nFlags & ~RACER_FLAG_TEAM;
                i++;
            }
            break;
        case RACE_GAME_DERBY:
            race->nFlags |= RACE_FLAG_GAME_TYPE;
            race->nNumAddedDrones = (uint8_t)(4 - n);
            race->nNumRanked = 4;
            break;
        case RACE_GAME_SNAG_THE_FLAG:
            _FillHolderGame(race, RACE_GAME_SNAG_THE_FLAG, n, units, RACER_FLAG_FLAG_HOLDER);
            break;
        case RACE_GAME_BOMBS_AWAY:
            _FillHolderGame(race, RACE_GAME_BOMBS_AWAY, n, units, RACER_FLAG_BOMB_HOLDER);
            break;
        default:
            break;
    }
}

// Clearing and state ---------------------------------------------------------------------------------

void gamenet_ClearSetup(void)
{
    _bIHaveEveryonesTranny = 0;
    _fReadySince = -1.0;
    _bRepeating = 0;
    _nSeenLaunched = 0;
}

static const NetContextRegion_t _aContext[] = {
    {&_bIHaveEveryonesTranny, sizeof _bIHaveEveryonesTranny},
    {&_fReadySince, sizeof _fReadySince},
    {&_bRepeating, sizeof _bRepeating},
    {&_fLaunchedAt, sizeof _fLaunchedAt},
    {&_fLastRepeat, sizeof _fLastRepeat},
    {&_nSeenLaunched, sizeof _nSeenLaunched},
};

const NetContextRegion_t* gamenet_SetupRegions(int* pnRegions)
{
    *pnRegions = (int)(sizeof _aContext / sizeof _aContext[0]);
    return _aContext;
}
