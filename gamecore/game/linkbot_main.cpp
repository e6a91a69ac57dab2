// A test program that runs one cabinet's link, or a linked race, on the loopback network.
//
// One cabinet's transport and game link on the host's loopback network, for linked-cabinet tests: the link
// alone, or a race of the demo archive's trucks on one of its tracks in lockstep.
#include "console/cpuspeed.h"
#include "platform/sys/lowmem.h"
#include "console/exe_checksum.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/terrain.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "platform/win32/win32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/worldcoll.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// What the run does, from the command line.
typedef struct LinkbotOptions_s
{
    int nUnit;
    double fSeconds; // how long the link runs
    uint32_t nState; // link state taken at start
    int nSubState;
    uint32_t nCodeXor;    // poses as another program
    uint32_t nArchiveXor; // poses as another data archive
    int bPose;            // announces the code and archive checksums below: poses as that build, a cabinet
    uint32_t nPoseCode, nPoseArchive;
    double fRollCallAt; // when the other units go under roll call (negative: never)
    float fRollCallDelay;
    double fExitAt;  // stops working the link at this time, as a cabinet switched off
    int bWaitAll;    // the times above count from when every other unit has announced itself
    int nRaceFrames; // agree on a race in the join state, then run this many lockstep frames (0: no race)
    int nTrack;      // the choices asserted in the join state
    int nGame;
    double fLoss; // share of the datagrams sent that are lost
    uint32_t nLossSeed;
    const char* pszRoot; // a cabinet root with the demo archive: the race is run with real racers
    int bHostile;        // this unit sends NaN, infinite and out-of-range control words
    uint32_t nPeers;     // with --wait-all, the units to wait for (0: every other unit)
    int nRamFence;       // -1, or the first racer is sent into the track's fence, held live here when 1
    double fJoinWait;    // seconds the join state waits for a launch
    double fLinger;      // seconds the link is worked after the race's frames, answering but racing no more
    uint32_t nHoldBack;  // race-state bits this unit never asks for
    int bRaceless;       // joins the race and meets its first frame, then sends no frame of it (--linger)
    double fReadyAfter;  // seconds in the join state after which this unit is ready, whoever else joined
} LinkbotOptions_t;

#define LINKBOT_MAX_WAIT 15.0   // seconds a run waits for the other units before it goes on without them
#define LINKBOT_LINGER 1.0      // seconds the link is worked after the race, for units still waiting
#define LINKBOT_READY_AFTER 5.0 // seconds in the join state before this unit is ready without the others

static const uint32_t kLinkbotArchive = 0x4C4B4254;

static const struct
{
    const char* pszName;
    uint32_t nBit;
} _aStateName[] = {
    {"attract", GAMENET_ATTRACT}, {"join", GAMENET_JOIN},         {"race", GAMENET_RACE},
    {"synch", GAMENET_SYNCH},     {"postrace", GAMENET_POSTRACE}, {"initials", GAMENET_INITIALS},
};

static int _Usage(void)
{
    fprintf(
        stderr,
        "usage: linkbot --unit N [--addr-format 127.0.K.%%d] [--seconds S] [--state NAME] [--substate N]\n"
        "               [--code-xor X] [--archive-xor X] [--roll-call-at S] [--roll-call-delay S]\n"
        "               [--exit-at S] [--wait-all] [--race FRAMES [--track T] [--game G]]\n"
        "               [--loss P] [--loss-seed N] [--root DIR [--hostile 1] [--ram-fence LIVE]]\n"
        "               [--peers MASK] [--join-wait S] [--linger S] [--hold-back BITS] [--raceless]\n"
        "               [--ready-after S] [--pose CODE,ARCHIVE]\n");
    return 2;
}

static int _ParseOptions(int argc, char** argv, LinkbotOptions_t* o)
{
    memset(o, 0, sizeof *o);
    o->nUnit = -1;
    o->fSeconds = 3.0;
    o->nState = GAMENET_ATTRACT;
    o->fRollCallAt = -1.0;
    o->fRollCallDelay = 1.5f;
    o->fExitAt = 1e9;
    o->nTrack = -1;
    o->nGame = 2;
    o->nRamFence = -1;
    o->fJoinWait = LINKBOT_MAX_WAIT;
    o->fLinger = LINKBOT_LINGER;
    o->fReadyAfter = LINKBOT_READY_AFTER;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        if (!strcmp(arg, "--wait-all"))
        {
            o->bWaitAll = 1;
            continue;
        }
        if (!strcmp(arg, "--raceless"))
        {
            o->bRaceless = 1;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return 0;
        i++;
        if (!strcmp(arg, "--unit"))
            o->nUnit = atoi(value);
        else if (!strcmp(arg, "--addr-format"))
            snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
                     value);
        else if (!strcmp(arg, "--seconds"))
            o->fSeconds = atof(value);
        else if (!strcmp(arg, "--substate"))
            o->nSubState = atoi(value);
        else if (!strcmp(arg, "--code-xor"))
            o->nCodeXor = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--archive-xor"))
            o->nArchiveXor = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--roll-call-at"))
            o->fRollCallAt = atof(value);
        else if (!strcmp(arg, "--roll-call-delay"))
            o->fRollCallDelay = (float)atof(value);
        else if (!strcmp(arg, "--exit-at"))
            o->fExitAt = atof(value);
        else if (!strcmp(arg, "--race"))
            o->nRaceFrames = atoi(value);
        else if (!strcmp(arg, "--track"))
            o->nTrack = atoi(value);
        else if (!strcmp(arg, "--game"))
            o->nGame = atoi(value);
        else if (!strcmp(arg, "--loss"))
            o->fLoss = atof(value);
        else if (!strcmp(arg, "--loss-seed"))
            o->nLossSeed = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--root"))
            o->pszRoot = value;
        else if (!strcmp(arg, "--hostile"))
            o->bHostile = atoi(value);
        else if (!strcmp(arg, "--ram-fence"))
            o->nRamFence = atoi(value) != 0;
        else if (!strcmp(arg, "--join-wait"))
            o->fJoinWait = atof(value);
        else if (!strcmp(arg, "--linger"))
            o->fLinger = atof(value);
        else if (!strcmp(arg, "--pose"))
        {
            char* end = nullptr;
            o->nPoseCode = (uint32_t)strtoul(value, &end, 16);
            if (*end != ',')
                return 0;
            o->nPoseArchive = (uint32_t)strtoul(end + 1, nullptr, 16);
            o->bPose = 1;
        }
        else if (!strcmp(arg, "--ready-after"))
            o->fReadyAfter = atof(value);
        else if (!strcmp(arg, "--hold-back"))
            o->nHoldBack = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--peers"))
            o->nPeers = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--state"))
        {
            o->nState = 0;
            for (const auto& s : _aStateName)
                if (!strcmp(value, s.pszName))
                    o->nState = s.nBit;
            if (!o->nState)
                return 0;
        }
        else
            return 0;
    }
    return o->nUnit >= 0 && o->nUnit < NET_MAX_UNITS;
}

// 1 once every other unit (of peers, when not 0) has announced itself: it is known, or its HereIAm showed
// another build.
static int _AllAnnounced(uint32_t peers)
{
    NetDiagStats_t stats[NET_MAX_UNITS];
    if (network_GetDiagStats(stats) != 0)
        return 0;
    for (int u = 0; u < NET_MAX_UNITS; u++)
        if ((uint32_t)u != Network_nUnitId && (!peers || (peers & (1u << u))) && !stats[u].bKnown &&
            stats[u].bCodeCompatible && stats[u].bArchiveCompatible)
            return 0;
    return 1;
}

// unit=N code=0x.. heard=0x.. dropped=0x.. code-incompatible=0x.. archive-incompatible=0x.. then each
// state's units; code is the code checksum this unit announces.
static void _Report(const LinkbotOptions_t* o)
{
    NetDiagStats_t stats[NET_MAX_UNITS];
    uint32_t codeBad = 0, archiveBad = 0;
    if (network_GetDiagStats(stats) == 0)
        for (int u = 0; u < NET_MAX_UNITS; u++)
        {
            codeBad |= stats[u].bCodeCompatible ? 0 : 1u << u;
            archiveBad |= stats[u].bArchiveCompatible ? 0 : 1u << u;
        }
    uint32_t code = 0;
    network_GetVersion(&code, nullptr, nullptr);
    printf("unit=%d code=0x%x heard=0x%x dropped=0x%x code-incompatible=0x%x archive-incompatible=0x%x",
           o->nUnit, (unsigned)code, network_UnitsIveHeardFromIn(10.0), network_UnitsDroppedThisSession(),
           codeBad, archiveBad);
    for (const auto& s : _aStateName)
        printf(" %s=0x%x", s.pszName, gamenet_WhoIsInMode((int)s.nBit, -1));
    printf("\n");
    fflush(stdout);
}

// A lossy wire: the host's sockets, but a share of the datagrams sent is lost -----------------------------

static PlatNetDriver_t _LossyDriver;
static double _fLoss;
static uint32_t _nLossState;

static int _LossySendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLen)
{
    _nLossState = _nLossState * 1664525u + 1013904223u;
    if ((_nLossState >> 8) * (1.0 / 16777216.0) < _fLoss)
        return len;
    return plat_NetOpenBsd()->sendto(s, buf, len, flags, to, toLen);
}

static void _UseLossyWire(double loss, uint32_t seed)
{
    _LossyDriver = *plat_NetOpenBsd();
    _LossyDriver.pszName = "lossy";
    _LossyDriver.sendto = _LossySendto;
    _fLoss = loss;
    _nLossState = seed;
    plat_NetSetDriver(&_LossyDriver);
}

// A toy race: a racer is a state word that folds in the controls it drives with and the shared
// generator's output, so a frame taken with other controls or another seed shows in every later frame ----

static int _bLaunched;
static RaceDescription_t _Race;
static Racer_t _aRacers[RACE_MAX_CONTESTANTS];
// Each contestant's fold of the controls it was driven with: the state the link's checksums compare.
static uint32_t _anFold[RACE_MAX_CONTESTANTS];

// The checksum the link sends and compares for a racer: its fold.
static uint32_t _FoldChecksum(Racer_t* racer)
{
    return racer ? _anFold[racer->nSlot % RACE_MAX_CONTESTANTS] : 0;
}

// The link's launch call to the selection screens: the race is agreed.
static void _NetLaunched(void)
{
    _bLaunched = 1;
}

static uint32_t _Mix(uint32_t h, uint32_t v)
{
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h * 0x85EBCA6Bu;
}

// This unit's player: controls that depend on the unit and the frame.
static void _PlayerControls(int unit, uint32_t frame, uint32_t controls[6])
{
    for (int i = 0; i < 6; i++)
        controls[i] = _Mix(_Mix((uint32_t)unit, frame), (uint32_t)i);
}

// Units 0 and 1 ask for race-state bit 0x10 and bit 0x01 at times of their own; 0x02 everyone asks for.
// Unit 0 asks for 0x01 for 30 frames only: a unit that held back a bit every other one asks for longer than
// the roll call's time would be dropped.
static uint32_t _RaceStateRequest(int unit, uint32_t frame)
{
    uint32_t bits = frame >= 50 ? 0x02 : 0;
    if (unit == 1 && frame >= 100)
        bits |= 0x10;
    if (unit == 0 && frame >= 150 && frame < 180)
        bits |= 0x01;
    return bits;
}

// A real race: the demo archive's trucks on the agreed track, each unit's player driven by a script ---------

static LowVector<unsigned char> _Arena;

// The engine on the software board, the demo archive of the cabinet root and the game modules, readied as
// the cabinet's start-up readies them; 0 when any of it failed.
static int _StartGame(const char* root)
{
    if (plat_FsSetRoot(root) != 0)
        return 0;
    cpuspeed_Init();
    _Arena.assign(16u << 20, 0);
    if (!gameinit_StartEngine(_Arena.data(), (unsigned)_Arena.size()))
        return 0;
    if (r2file_OpenForRead("c:\\pz3.r2") != 0 || !gameinit_ModuleInit())
        return 0;
    // What the game loop does before its first frame: truncating floats, the collision handlers.
    gameinit_SetFPUMode(0);
    gamecoll_HookCollisionHandlers();
    return 1;
}

// The racers made for the contestants, the track attached and the trucks on its last starts, started as
// the green light starts them; 0 when one could not be made or the track has too few starts.
static int _SetUpRealRace(uint32_t track)
{
    gameinit_ResetSystems();
    glcount_SetTargetFrameRate(2); // the game loop's rate
    glcount_Set(0);
    racer_LoadTrackInfo((int)track);
    for (int c = 0; c < _Race.nNumContestants; c++)
    {
        RaceContestant_t* contestant = &_Race.aContestants[c];
        contestant->pRacer = racer_Init(contestant);
        if (!contestant->pRacer)
            return 0;
        Race_pRacerByRank[c] = contestant->pRacer;
    }
    if (!terrain_Attach((int)track))
        return 0;
    Race_fTrackLength = paths_TrackPathGetLength(0);
    const int starts = (int)World_pWorld->nStarts, count = _Race.nNumContestants;
    if (starts < count)
        return 0;
    for (int c = 0; c < count; c++)
    {
        Racer_t* r = _Race.aContestants[c].pRacer;
        terrain_SetStartPositions(r, starts - count + c);
        racer_FinalSetup(r);
        racer_StartRacer(r);
    }
    return 1;
}

// Words a faulty or foreign cabinet could send: NaN, infinities, and wheel, pedals and gears out of range.
static const struct
{
    float fWheel, fThrottle, fBrake;
    int16_t nGear, nLastGear;
} _aHostileWords[] = {
    {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 1, 1},
    {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.0f, 2, 2},
    {-40.0f, 1e30f, -7.0f, 9, -4},
    {0.2f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1, 77},
    {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
     std::numeric_limits<float>::quiet_NaN(), 32767, -32768},
};

// This unit's player: toward the path's guide point, off the throttle and on the brake for the bend ahead,
// published through the racers' control step; a hostile unit publishes its words straight to the link, three
// frames of four from the table above.
static void _RealPlayer(const LinkbotOptions_t* o, uint32_t frame)
{
    Racer_t* me = Racer_pPlayer;
    if (!me)
        return;
    RacerControls_t c = me->Controls;
    carai_GuideControls(me, &c);
    const size_t rows = sizeof _aHostileWords / sizeof _aHostileWords[0];
    if (!o->bHostile || frame % 4 == 0)
    {
        Controls_InputState.fWheel = c.fWheel;
        Controls_InputState.fThrottle = c.fThrottle;
        Controls_InputState.fBrake = c.fBrake;
        Controls_InputState.nButtons = 0;
        racer_SendLocalControls(nullptr);
        return;
    }
    const auto& h = _aHostileWords[(frame / 4) % rows];
    c.fWheel = h.fWheel;
    c.fThrottle = h.fThrottle;
    c.fBrake = h.fBrake;
    c.nButtons = c.nEdges = 0;
    c.nGear = h.nGear;
    c.nLastGear = h.nLastGear;
    uint32_t words[6];
    memcpy(words, &c, sizeof words);
    gamenet_SetLocalRacerControls(words);
}

// A truck sent into the track's destructible fence -------------------------------------------------------
// The activation follows each cabinet's own camera, so an object it manages can be live on one cabinet and
// dormant on another: a unit told the fence is live holds it live as if its camera looked at it; every unit
// sends the first racer's truck at it on the same frame, from where the placed fence stands.

#define LINKBOT_RAM_FRAME 20       // the frame the truck is sent
#define LINKBOT_RAM_DISTANCE 25.0f // ft from the fence
#define LINKBOT_RAM_SPEED 110.0f   // ft/s

static const WorldInstance_t* _pFence;
static WorldSector_t* _pFenceSector;
static uint32_t _nFenceWhole; // the live fence's parts when it went live

// The live fence's state; NULL while it is dormant.
static const DestructState_t* _LiveFence(void)
{
    for (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List); ob;
         ob = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob))
        if (ob->nUserId == 7 && ob->pUserObject && ((const DestructState_t*)ob->pUserObject)->nPresent)
            return (const DestructState_t*)ob->pUserObject;
    return nullptr;
}

// Finds the placed fence; 0 when the track has none.
static int _FindFence(void)
{
    _pFence = nullptr;
    for (uint32_t i = 0; i < World_nInstances; i++)
        if (World_pInstances[i].id == 7)
            _pFence = &World_pInstances[i];
    _pFenceSector =
        _pFence ? world_FindSectorContainingPoint(nullptr, _pFence->pos.p[0], _pFence->pos.p[2]) : nullptr;
    _nFenceWhole = 0;
    return _pFenceSector != nullptr;
}

static void _HoldFenceLive(void)
{
    actsys_PerFrameStart();
    actsys_ViewerInSector(_pFenceSector, 1);
    actsys_Work();
    const DestructState_t* st = _LiveFence();
    if (st && !_nFenceWhole)
        _nFenceWhole = st->nPresent;
}

// The first racer's truck LINKBOT_RAM_DISTANCE from the fence on the side of the track's first start, level,
// driven straight at it.
static void _SendTruckAtFence(void)
{
    Racer_t* r = _Race.aContestants[0].pRacer;
    const Vec3_t& at = _pFence->pos;
    const WorldStart_t& start = World_pWorld->aStart[0];
    float dx = start.Pos.p[0] - at.p[0], dz = start.Pos.p[2] - at.p[2];
    const float len = sqrtf(dx * dx + dz * dz);
    dx = len > 1.0f ? dx / len : 1.0f, dz = len > 1.0f ? dz / len : 0.0f;
    Orient_t& o = r->pWorldOb->Orient;
    o.Pos =
        Vec3_t{{at.p[0] + LINKBOT_RAM_DISTANCE * dx, at.p[1] + 4.0f, at.p[2] + LINKBOT_RAM_DISTANCE * dz}};
    const Vec3_t forward = {{-dx, 0.0f, -dz}};
    o.Rot.m[0][0] = forward.p[2], o.Rot.m[0][1] = 0.0f, o.Rot.m[0][2] = -forward.p[0];
    o.Rot.m[1][0] = 0.0f, o.Rot.m[1][1] = 1.0f, o.Rot.m[1][2] = 0.0f;
    o.Rot.m[2][0] = forward.p[0], o.Rot.m[2][1] = 0.0f, o.Rot.m[2][2] = forward.p[2];
    Motion_t* body = &r->pCar->Body;
    body->PrevPos_WS = o.Pos;
    body->AngularVelocity_WS = Vec3_t{};
    for (int k = 0; k < 3; k++)
        body->LinearVelocity_WS.p[k] = LINKBOT_RAM_SPEED * forward.p[k];
}

// The fence's line at the end: whether it was live here, its parts when it went live and at the end.
static void _ReportFence(const LinkbotOptions_t* o)
{
    const DestructState_t* st = _LiveFence();
    printf("fence unit=%d live=%d whole=0x%x now=0x%x\n", o->nUnit, st != nullptr, _nFenceWhole,
           st ? st->nPresent : 0u);
}

// One frame as the race's processes run it: the racers' update on the controls the link agreed, the trucks'
// collisions, the driving statistics, the tripwires, this unit's controls out, the lockstep. Then a line: the
// counter, the fold of every racer's checksum, the race-state word, the players dropped, and each racer's
// flags with h (it races on controls from the link) or c (on a computer driver's), less the flags that differ
// between cabinets (whose player it is, and the linked-human marks).
static void _RealFrame(const LinkbotOptions_t* o, uint32_t frame)
{
    gamenet_Work();
    if (o->nRamFence == 1)
        _HoldFenceLive();
    if (o->nRamFence >= 0 && frame == LINKBOT_RAM_FRAME)
        _SendTruckAtFence();
    for (int c = 0; c < _Race.nNumContestants; c++)
        racer_UpdateDynamics(_Race.aContestants[c].pRacer);
    worldcoll_Work();
    // The driving statistics after the collisions, as race control gathers them every frame.
    for (int c = 0; c < _Race.nNumContestants; c++)
        racer_UpdatePerformanceStats(_Race.aContestants[c].pRacer);
    for (int c = 0; c < _Race.nNumContestants; c++)
        racer_UpdateTripwires(_Race.aContestants[c].pRacer);
    _RealPlayer(o, frame);
    gamenet_SetLocalCommRaceState(_RaceStateRequest(o->nUnit, frame) & ~o->nHoldBack);
    gamenet_NetSync();
    glcount_Advance(1, 0);
    Gameloop_nFrameCounter++;
    uint32_t fold = 0;
    for (int c = 0; c < _Race.nNumContestants; c++)
        fold = _Mix(fold, racer_CalcCheckSum(_Race.aContestants[c].pRacer));
    printf("f %u %08x %04x %x", Gamenet_nSynchronizedCounter, fold, _Race.nState, Gamenet_nDroppedPlayers);
    for (int c = 0; c < _Race.nNumContestants; c++)
    {
        const Racer_t* r = _Race.aContestants[c].pRacer;
        const uint32_t shared = r->nFlags & ~(RACER_FLAG_PLAYER | RACER_FLAG_LINKED_HUMAN); // not per cabinet
        printf(" %x%c%d", (unsigned)shared, r->pRacingControlFcn == racer_GetControls ? 'h' : 'c',
               (int)r->fOdometer);
    }
    printf("\n");
    fflush(stdout);
}

// Works the link in the join state until the selection screen is told to launch: 0 when it never is.
static int _AgreeOnRace(const LinkbotOptions_t* o, uint32_t expected)
{
    Gamenet_Hooks.pfnNetLaunch = _NetLaunched;
    gamenet_SetState(GAMENET_JOIN);
    // Track and game first; the transmission, which makes a unit ready, once every unit is choosing.
    gamenet_AssertGameSelection(o->nGame);
    gamenet_AssertTrackSelection(o->nTrack >= 0 ? o->nTrack : 3 + o->nUnit);
    gamenet_AssertTruckSelection(o->nUnit);
    int bTranny = 0;
    double start = network_UpdateNetworkTimer();
    while (!_bLaunched && network_UpdateNetworkTimer() - start < o->fJoinWait)
    {
        if (!bTranny && ((gamenet_WhoIsInMode(GAMENET_JOIN, -1) & expected) == expected ||
                         network_UpdateNetworkTimer() - start > o->fReadyAfter))
        {
            gamenet_AssertTrannySelection(1);
            bTranny = 1;
        }
        gamenet_Work();
        network_WaitForDatagram(0.002);
    }
    return _bLaunched;
}

// What the selection screens and the race launch do once the link launched: one contestant per unit of
// the race in unit order (with real racers, this unit's the player), the launch announced, the race state
// and its first-frame barrier. 0 when the real race could not be set up.
static int _LaunchRace(const LinkbotOptions_t* o, uint32_t track)
{
    uint32_t units = Gamenet_nOtherPlayers | Network_nUnitIdBitmask;
    memset(&_Race, 0, sizeof _Race);
    _Race.nTrack = (uint8_t)track;
    _Race.nGameType = (int8_t)o->nGame;
    _Race.nLaps = 99; // nobody finishes within a run
    for (int u = 0, c = 0; u < NET_MAX_UNITS; u++)
    {
        if (!(units & (1u << u)))
            continue;
        RaceContestant_t* contestant = &_Race.aContestants[c];
        contestant->nFlags = RACE_CONTESTANT_HUMAN;
        if (o->pszRoot)
            contestant->nFlags |=
                (uint32_t)u == Network_nUnitId ? RACE_CONTESTANT_PLAYER : RACER_CONTESTANT_LINKED;
        contestant->nGridSlot = (uint8_t)c;
        contestant->nTruck = (uint8_t)gamenet_GetUnitVehicle(u);
        contestant->pRacer = &_aRacers[c];
        _aRacers[c].nSlot = (uint8_t)c;
        _anFold[c] = 0;
        gamenet_SetPPRacer(u, &contestant->pRacer);
        gamenet_SetContestantNumber(u, c);
        _Race.nNumContestants = (uint8_t)++c;
    }
    _Race.nNumLinkedUnits = (uint8_t)(_Race.nNumContestants - 1);
    Race_pCurrentRace = &_Race;
    if (o->pszRoot && !_SetUpRealRace(track))
        return 0;
    if (o->pszRoot && o->nRamFence >= 0 && !_FindFence())
        return 0;
    gamenet_AnnounceRaceLaunch(track);
    Gamenet_nSynchronizedCounter = 0;
    gamenet_SetState(GAMENET_RACE);
    // The flag and bomb games count computer trucks that race control adds to the units' trucks; this
    // program races the units' trucks alone.
    const uint8_t contestants = _Race.nNumContestants;
    gamenet_FillInAlternateGameInfo(&_Race);
    _Race.nNumContestants = contestants;
    network_SetRollCall(Gamenet_nOtherPlayers, 15.0f);
    gamenet_Sync(1, units);
    network_SetRollCall(Gamenet_nOtherPlayers & ~Gamenet_nDroppedPlayers, o->fRollCallDelay);
    return 1;
}

// One line a frame: the counter the frame ends at, the fold of every racer, the race-state word and the
// players dropped.
static void _RaceFrame(const LinkbotOptions_t* o, uint32_t frame)
{
    gamenet_Work();
    for (int c = 0; c < _Race.nNumContestants; c++)
    {
        uint32_t controls[6];
        if (!gamenet_GetRacerControls(c, controls))
            for (uint32_t& w : controls)
                w = xmath_sync_RandomInt(); // the computer drives a dropped player's truck
        uint32_t h = _anFold[c];
        for (uint32_t w : controls)
            h = _Mix(h, w);
        _anFold[c] = _Mix(h, xmath_sync_RandomInt());
    }
    uint32_t controls[6];
    _PlayerControls(o->nUnit, frame, controls);
    gamenet_SetLocalRacerControls(controls);
    gamenet_SetLocalCommRaceState(_RaceStateRequest(o->nUnit, frame) & ~o->nHoldBack);
    gamenet_NetSync();
    uint32_t fold = 0;
    for (int c = 0; c < _Race.nNumContestants; c++)
        fold = _Mix(fold, _FoldChecksum(&_aRacers[c]));
    printf("f %u %08x %04x %x\n", Gamenet_nSynchronizedCounter, fold, _Race.nState, Gamenet_nDroppedPlayers);
    fflush(stdout);
}

static int _RunRace(const LinkbotOptions_t* o)
{
    uint32_t expected = network_UnitsIveHeardFromIn(10.0) | o->nPeers | Network_nUnitIdBitmask;
    if (!_AgreeOnRace(o, expected))
    {
        fprintf(stderr, "linkbot: unit %d: no race was launched\n", o->nUnit);
        return 3;
    }
    uint32_t track = (uint32_t)Gamenet_aGatheredNetunitInfo[o->nUnit].StartData.nTrack;
    if (!_LaunchRace(o, track))
    {
        fprintf(stderr, "linkbot: unit %d: the race could not be set up on track %u\n", o->nUnit, track);
        return 3;
    }
    printf("race unit=%d units=0x%x track=%u\n", o->nUnit, Gamenet_nOtherPlayers | Network_nUnitIdBitmask,
           track);
    for (uint32_t frame = 0; frame < (uint32_t)o->nRaceFrames && !Gameloop_bKill; frame++)
        if (o->pszRoot)
            _RealFrame(o, frame);
        else
            _RaceFrame(o, frame);
    // The link is worked a little longer, so that a unit still waiting for this one's last controls gets
    // them; with --linger as long as asked, as a unit that answers but races no more.
    for (double end = network_UpdateNetworkTimer() + o->fLinger; network_UpdateNetworkTimer() < end;)
    {
        gamenet_Work();
        network_WaitForDatagram(0.005);
    }
    if (o->pszRoot && o->nRamFence >= 0)
        _ReportFence(o);
    printf("end unit=%d frames=%u dropped=0x%x out-of-sync=%u lost-links=%u\n", o->nUnit,
           Gamenet_nSynchronizedCounter, Gamenet_nDroppedPlayers, Gamenet_bGameOutOfSync,
           Audits.SystemStats.nNumLostLinksDuringARace);
    fflush(stdout);
    gamenet_AnnounceRaceExit();
    gamenet_ClearRace();
    return 0;
}

int main(int argc, char** argv)
{
    LinkbotOptions_t o;
    if (!_ParseOptions(argc, argv, &o))
        return _Usage();
    plat_ClockInit(PLATCLOCK_REAL);
    if (o.fLoss > 0.0)
        _UseLossyWire(o.fLoss, o.nLossSeed ^ (uint32_t)o.nUnit * 0x2545F491u);
    network_SetUnitNum(o.nUnit);
    network_Enable(1);
    // Every linkbot compares archives as if one were open, so that one posing as another archive shows.
    // The code checksum is this program's own; the link module computes it only at its start.
    if (o.bPose)
        network_SetBuildIdentity(o.nPoseCode, o.nPoseArchive);
    else
        network_SetBuildIdentity(exe_checksum_Generate() ^ o.nCodeXor, kLinkbotArchive ^ o.nArchiveXor);
    // With a cabinet root the game starts whole (the link's game module with it).
    if (!network_ModuleInit() || !(o.pszRoot ? _StartGame(o.pszRoot) : gamenet_ModuleInit()))
    {
        fprintf(stderr, "linkbot: unit %d cannot start the link on %s\n", o.nUnit,
                plat_NetConfig()->szAddressFormat);
        return 1;
    }
    // Race control, the racers and the selection screens hand the link their calls, as in the game's module
    // table.
    race_ModuleInit();
    racer_ModuleInit();
    wrapper_ModuleInit();
    if (!o.pszRoot)
        Gamenet_Hooks.pfnRacerChecksum = _FoldChecksum; // the toy race's; real racers keep their own
    gamenet_SetState(o.nState);
    gamenet_SetSubState((uint8_t)o.nSubState);
    network_SetDropEventCallback(gamenet_UnitDropCallback);

    double start = network_UpdateNetworkTimer();
    while (o.bWaitAll && !_AllAnnounced(o.nPeers) && start < LINKBOT_MAX_WAIT)
    {
        gamenet_Work();
        Sleep(10);
        start = network_UpdateNetworkTimer();
    }
    if (o.nRaceFrames > 0 || o.bRaceless)
        return _RunRace(&o);
    bool bRollCall = false;
    for (;;)
    {
        double now = network_UpdateNetworkTimer() - start;
        if (now >= o.fSeconds)
            break;
        if (now >= o.fExitAt)
            return 0;
        if (!bRollCall && o.fRollCallAt >= 0.0 && now >= o.fRollCallAt)
        {
            network_SetRollCall(0xF & ~Network_nUnitIdBitmask, o.fRollCallDelay);
            bRollCall = true;
        }
        gamenet_Work();
        Sleep(10);
    }
    _Report(&o);
    return 0;
}
