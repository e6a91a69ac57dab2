// The selection screens' end, which builds the race description and hands it to the race launch.
//
// Selection screens' end: the linked choices, the wait and its launch deadline, and the race description
// built from the choices, the humans of the link and the computer trucks, handed to the race launch.
#include "console/network.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/announce.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "platform/glide/glide.h"
#include "vornt/engine3d/glcount.h"

#include <cstring>

// Carries a cabinet from its finished selections to a running race. The link's calls store the
// choices and the launch signal in Wrapper_Game, the record the references below point into.
// wrapper_Master, run again and again, counts down, sets a deadline and waits for the launch
// signal and the announcements. It then has wrapper_StartRace collect the units' choices,
// wrapper_BuildDescription turn them into contestants, and race_Launch take over.
// wrapper_ResetStart puts the wait back to idle; without it the next wait would begin with the
// last one's values.
#define WRAPPER_SOLO_WAIT 10.0
#define WRAPPER_LINKED_WAIT 600.0
#define WRAPPER_NUM_UNITS 4
// These bits go unchanged to gamenet_StartdataFlagMajority, so their values must match the flags
// in the link's start data.
#define WRAPPER_HINT_NO_AI 1u
#define WRAPPER_HINT_NO_NITRO 2u
#define WRAPPER_HINT_NO_CATCHUP 4u
#define WRAPPER_RACE_FLAG_NO_AI 0x0001

RaceDescription_t& Wrapper_RaceDescription = Wrapper_Game.RaceDescription;
int& Wrapper_nLaunchGameCountdown = Wrapper_Game.nLaunchGameCountdown;
int& Wrapper_bLinkedWait = Wrapper_Game.bLinkedWait;
static int& _wrapper_bNetLaunch = Wrapper_Game.bNetLaunch;
static double& _fTimeoutToLaunchTime = Wrapper_Game.fTimeoutToLaunchTime;

void wrapper_ResetStart(void)
{
    // The countdown is also the state of the wait: -1 is idle, a positive count runs down, 0 sets
    // the deadline, -2 waits for the launch, and anything lower is a broken wait.
    Wrapper_nLaunchGameCountdown = -1;
    Wrapper_bLinkedWait = 0;
    _wrapper_bNetLaunch = 0;
    _fTimeoutToLaunchTime = 0.0;
}

// The link's calls
// ---------------------------------------------------------------------------------------------------------

void wrapper_AssertGameSelection(int game)
{
    // The link names a game type while the menu works with an index, so the table is searched. A
    // type the menu lacks changes nothing.
    for (int i = 0; i < WRAPPER_NUM_GAMES; i++)
        if ((int)Wrapper_aAltgameMenu[i].nGameType == game)
        {
            Wrapper_nAssertedGame = i;
            Wrapper_nGameSelected = game;
            if (Network_bEnabled)
                gamenet_AssertGameSelection(game);
            return;
        }
}

void wrapper_AssertTrackSelection(int track)
{
    // The cap keeps the search within WRAPPER_MENU_COUNT entries even if nCount is larger.
    int count =
        Wrapper_TrackMenu.nCount <= WRAPPER_MENU_COUNT ? Wrapper_TrackMenu.nCount : WRAPPER_MENU_COUNT;
    for (int i = 0; i < count; i++)
    {
        const RectFanMenuEntry_t* e = &Wrapper_TrackMenu.aEntries[i];
        // An entry can hold two tracks. The alternate is tested first and numbered after all the
        // plain ones: with 6 entries, entry 2 gives 2 for nValue and 8 for nAltValue.
        int index = e->nAltValue == track ? i + count : e->nValue == track ? i : -1;
        if (index < 0)
            continue;
        Wrapper_nAssertedTrack = index;
        Wrapper_nTrackSelected = track;
        return;
    }
}

void wrapper_NetLaunch(void)
{
    // This only leaves a signal. wrapper_Master acts on it, and still waits for the announcements
    // to end or the deadline to pass.
    _wrapper_bNetLaunch = 1;
}

// The race description
// ---------------------------------------------------------------------------------------------------------

static int _wrapper_CountBits(uint32_t mask)
{
    int n = 0;
    for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        n += (mask >> u) & 1;
    return n;
}

// Units count from the lowest bit and n from 0: mask 0b1010 gives unit 1 for n 0, unit 3 for n 1
// and -1 for n 2.
static int _wrapper_NthUnit(uint32_t mask, int n)
{
    for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        if ((mask >> u) & 1)
            if (n-- == 0)
                return u;
    return -1;
}

// The -1 for an invalid truck doubles as the open entry in the list given to
// trucks_GenerateDroneList.
static int _wrapper_ValidTruck(int truck)
{
    return truck >= 0 && truck < TRUCKS_NUM_TRUCKS ? truck : -1;
}

// Computer trucks take slots 0 to C - 1 and the humans the last h slots, in unit order. anUnitSlot
// receives each unit's slot, or -1 for a unit without a contestant. The result is the game type
// used, RACE_GAME_RACE when the requested one is unknown.
int wrapper_BuildDescription(const WrapperStartInput_t* in, RaceDescription_t* d, int anUnitSlot[4])
{
    memset(d, 0, sizeof *d);
    for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        anUnitSlot[u] = -1;
    int track = in->nTrack >= 0 && in->nTrack < RACE_NUM_TRACKS ? in->nTrack : 0;
    d->nTrack = (uint8_t)track;
    d->nLaps = race_LapsOn(track);
    uint32_t flags = RACE_FLAG_GAME_TYPE;
    // The same track flag as the demo and development starts, so a track races alike however started.
    if (Tracks_aInfo[track].nFlags & TRACKS_FLAG_RACE_FLAG)
        flags |= RACE_FLAG_TRACK;

    int own = in->nOwnUnit & 3;
    // The own bit is added even when nHumans lacks it, so h is at least 1. Without a link nHumans
    // is ignored.
    uint32_t H = (in->bLinked ? in->nHumans & 0xFu : 0u) | (1u << own);
    int h = _wrapper_CountBits(H);
    if (in->nHints & WRAPPER_HINT_NO_NITRO)
        flags |= RACE_FLAG_NO_POWERUPS;
    if (in->nHints & WRAPPER_HINT_NO_CATCHUP)
        flags |= RACE_FLAG_NO_CATCHUP;
    int absent[WRAPPER_NUM_UNITS], nAbsent = 0;
    for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        if (!((H >> u) & 1))
            absent[nAbsent++] = u;

    int game = in->nGame, drones = in->nDrones < 0 ? 0 : in->nDrones;
    // T counts all contestants, and A the computer trucks that stand in for absent units.
    int T, A = 0, extras = 0;
    switch (game)
    {
        case RACE_GAME_DERBY:
            flags &= ~(uint32_t)WRAPPER_RACE_FLAG_NO_AI;
            // With 7 drones and one human, T is 8 and A is 3: slots 0 to 3 are extras that do not
            // count, 4 to 6 stand in for absent units, and 7 is the human.
            T = drones + 1;
            A = 4 - h;
            extras = 1;
            break;
        case RACE_GAME_SNAG_THE_FLAG:
        case RACE_GAME_BOMBS_AWAY:
            T = 4;
            A = 4 - h;
            break;
        case RACE_GAME_TEAM:
            T = h;
            break;
        default:
            game = RACE_GAME_RACE;
            // fall through
        case RACE_GAME_RACE:
            // The choice of no computer trucks holds only with two or more humans; a lone player
            // keeps opponents.
            if (h > 1 && (in->nHints & WRAPPER_HINT_NO_AI))
            {
                flags |= WRAPPER_RACE_FLAG_NO_AI;
                T = h;
            }
            else
            {
                flags &= ~(uint32_t)WRAPPER_RACE_FLAG_NO_AI;
                T = drones + 1;
            }
            flags &= ~(uint32_t)RACE_FLAG_GAME_TYPE;
            break;
    }
    // Few computer trucks, or very many, never put a contestant outside the sixteen.
    if (T < h)
        T = h;
    if (T > RACE_MAX_CONTESTANTS)
        T = RACE_MAX_CONTESTANTS;
    int C = T - h;
    if (A > C)
        A = C;
    if (A < 0)
        A = 0;

    d->nFlags = (uint16_t)flags;
    d->nNumHumans = (uint8_t)h;
    d->nGameType = (int8_t)game;
    d->nNumContestants = (uint8_t)T;
    d->nNumShown = (uint8_t)T;
    d->fDifficulty = 0.5f;
    // This counts the other units only, so a lone cabinet stores 0 and the game module's _Linked
    // reports no link.
    d->nNumLinkedUnits = (uint8_t)(h - 1);

    int16_t trucks[RACE_MAX_CONTESTANTS], paints[RACE_MAX_CONTESTANTS];
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        trucks[i] = -1, paints[i] = 0;
    for (int s = C; s < T; s++)
    {
        RaceContestant_t* c = &d->aContestants[s];
        int unit = _wrapper_NthUnit(H, s - C);
        c->nFlags = RACE_CONTESTANT_HUMAN;
        c->nGridSlot = (uint8_t)s;
        if (unit == own)
        {
            c->nFlags |= RACE_CONTESTANT_PLAYER;
            if (!in->bOwnAutomatic)
                c->nFlags |= RACE_CONTESTANT_MANUAL;
            trucks[s] = (int16_t)_wrapper_ValidTruck(in->nOwnTruck);
        }
        else if (unit >= 0)
        {
            // Only 0 selects manual; any other value, -1 included, leaves the truck automatic.
            if (in->anUnitTranny[unit] == 0)
                c->nFlags |= RACE_CONTESTANT_MANUAL;
            trucks[s] = (int16_t)_wrapper_ValidTruck(in->anUnitTruck[unit]);
        }
        if (unit >= 0)
            anUnitSlot[unit] = s;
    }
    // The humans' trucks must be in the list before this call, which fills the entries still at
    // -1.
    trucks_GenerateDroneList(trucks, paints, T);
    for (int s = 0; s < T; s++)
    {
        RaceContestant_t* c = &d->aContestants[s];
        int truck = _wrapper_ValidTruck(trucks[s]);
        // nTruck is unsigned, so a -1 stored directly would turn into 255; truck 0 is used
        // instead.
        c->nTruck = (uint8_t)(truck < 0 ? 0 : truck);
        // Humans already have their flags and grid slot, which the computer trucks' values below
        // would overwrite.
        if (s >= C)
            continue;
        c->nPaint = (uint8_t)paints[s];
        c->nGridSlot = (uint8_t)s;
        c->nFlags = 0;
        if (s >= C - A)
        {
            c->nFlags = RACE_CONTESTANT_RANKED;
            // The last A computer slots take the last A absent units. For unit 0 alone in
            // RACE_GAME_SNAG_THE_FLAG, C and A are both 3, so slots 0, 1 and 2 go to units 1, 2
            // and 3.
            int unit = absent[nAbsent - (C - s)];
            anUnitSlot[unit] = s;
        }
        else if (extras)
            c->nFlags = RACE_CONTESTANT_NOT_COUNTED;
    }
    return game;
}

void wrapper_StartRace(void)
{
    WrapperStartInput_t in;
    memset(&in, 0, sizeof in);
    in.nGame = Wrapper_nGameSelected;
    in.nTrack = Wrapper_nTrackSelected;
    in.nDrones = Race_nNumDrones;
    in.nOwnUnit = (int)(Network_nUnitId & 3);
    in.nOwnTruck = Wrapper_nTruckSelected;
    in.bOwnAutomatic = Wrapper_bAutomatic;
    in.bLinked = Network_bEnabled != 0;
    if (in.bLinked)
    {
        in.nHumans = (Gamenet_nOtherPlayers & 0xFu) & ~(1u << in.nOwnUnit);
        static const uint32_t hints[3] = {WRAPPER_HINT_NO_AI, WRAPPER_HINT_NO_NITRO, WRAPPER_HINT_NO_CATCHUP};
        // With the link on, the majority decides each hint and this cabinet's own settings are not
        // read here.
        for (uint32_t bit : hints)
            if (gamenet_StartdataFlagMajority(bit))
                in.nHints |= bit;
        for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        {
            in.anUnitTruck[u] = gamenet_GetUnitVehicle(u);
            in.anUnitTranny[u] = gamenet_GetUnitTranny(u);
        }
    }
    else
    {
        in.nHints = (Wrapper_bNoCatchup ? WRAPPER_HINT_NO_CATCHUP : 0u) |
                    (Wrapper_bNoNitro ? WRAPPER_HINT_NO_NITRO : 0u);
        for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
            in.anUnitTruck[u] = in.anUnitTranny[u] = -1;
    }
    RaceDescription_t* d = &Wrapper_RaceDescription;
    int slots[WRAPPER_NUM_UNITS];
    // The type is stored back because an unknown one has been replaced by a plain race.
    Wrapper_nGameSelected = wrapper_BuildDescription(&in, d, slots);
    if (in.bLinked)
        gamenet_AnnounceRaceLaunch((uint32_t)d->nTrack);
    // The link learns every unit's racer with the link off too: the alternate games give the flag or the
    // bomb to the lowest unit's racer, this cabinet's own when it races alone.
    for (int u = 0; u < WRAPPER_NUM_UNITS; u++)
        if (slots[u] >= 0)
        {
            // The link gets the address of the pRacer field, not its value, so the description
            // must stay in place while the link uses it.
            gamenet_SetPPRacer(u, &d->aContestants[slots[u]].pRacer);
            gamenet_SetContestantNumber(u, slots[u]);
        }
    glcount_Reset();
    Wrapper_nAssertedGame = Wrapper_nAssertedTrack = -1;
    ffbnew_SetFFBPosition(0.5f, 0.25f);
    wrapper_RemoveTexts();
    // Race control reads this through its pfnDemoMode hook; left set, the player's race would
    // count as a demo.
    democam_demoMode = 0;
    // The screens' processes end before their assets are unloaded, so none goes on using an asset
    // that is gone.
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    wrapper_UnloadAssets(WRAPPER_ASSETS_TRANNY);
    wrapper_UnloadAssets(WRAPPER_ASSETS_SCREEN);
    wrapper_UnloadAssets(WRAPPER_ASSETS_SOUNDS);
    Wrapper_pSecretCodeMarquis = nullptr;
    wrapper_StartLoadingMusic();
    race_Launch(d);
}

// The wait
// ---------------------------------------------------------------------------------------------------------

static void _wrapper_DropOthers(void)
{
    if (!Network_bEnabled)
        return;
    // Unit 1, with bit mask 0b0010, drops 0b1101, that is units 0, 2 and 3.
    uint32_t others = 0xFu & ~Network_nUnitIdBitmask;
    gamenet_DropUnits(others);
    network_DropUnits(others);
}

static void _wrapper_Start(void)
{
    wrapper_StartRace();
    mproc_Suicide();
}

void wrapper_Master(void)
{
    if (Wrapper_nLaunchGameCountdown == -1)
        return;
    if (Wrapper_nLaunchGameCountdown > 0)
    {
        // A countdown of 3 reaches 0 in three calls, the fourth sets the deadline, and the fifth
        // is the first that can start the race.
        Wrapper_nLaunchGameCountdown--;
        return;
    }
    double now = network_UpdateNetworkTimer();
    if (Wrapper_nLaunchGameCountdown == 0)
    {
        if (Network_bEnabled && Gamenet_nOtherPlayers)
        {
            Wrapper_bLinkedWait = 1;
            _fTimeoutToLaunchTime = now + WRAPPER_LINKED_WAIT;
        }
        else
            _fTimeoutToLaunchTime = now + WRAPPER_SOLO_WAIT;
        Wrapper_nLaunchGameCountdown = -2;
        return;
    }
    if (Wrapper_nLaunchGameCountdown < -2)
    {
        // A broken wait: race alone.
        Wrapper_bLinkedWait = 0;
        _wrapper_bNetLaunch = 1;
        // The others are dropped before the start, because wrapper_StartRace reads
        // Gamenet_nOtherPlayers to find the humans.
        _wrapper_DropOthers();
        _wrapper_Start();
        return;
    }
    // A solo wait may launch at once; a linked one needs the signal from wrapper_NetLaunch.
    int may = !Wrapper_bLinkedWait || _wrapper_bNetLaunch;
    if (may && Wrapper_bLinkedWait)
    {
        // The wait picture stays up while the race loads.
        wrapper_DrawTrackName();
        grBufferSwap(1);
    }
    if (may && announce_GetAnnounceQueueLength() == 0)
    {
        _wrapper_Start();
        return;
    }
    // Past the deadline neither the signal nor the announcements hold the race back: the queue is
    // cleared and the race starts without the other units.
    if (now > _fTimeoutToLaunchTime)
    {
        announce_ClearAnnounceQueue(1);
        _wrapper_DropOthers();
        _wrapper_Start();
    }
}
