// A test program that plays one cabinet's selection screens over the loopback link.
//
// One cabinet's selection screens on the host's loopback link, played by a scripted player, for tests of
// cabinets linked through the selection: prints the race description the screens hand to the race launch.
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/race.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/link/gamenet.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define SELECTBOT_MAX_WAIT 20.0 // seconds a run waits for the other units to announce themselves
#define SELECTBOT_SETTLE 20     // frames on a screen before the player steers
#define SELECTBOT_CONFIRM 40    // frames on a screen before the player confirms

// What the run does, from the command line.
typedef struct SelectbotOptions_s
{
    int nUnit;
    const char* pszRoot;
    double fSeconds;   // the run gives up when no race started by then
    uint32_t nPeers;   // units to hear from before the screens start
    int bLead;         // chooses the game and the track; otherwise takes what the link imposes
    float fGameWheel;  // wheel positions 0..1 of the choices
    float fTrackWheel; //
    int bMirror;       //
    float fTruckWheel; //
    int bManual;       //
} SelectbotOptions_t;

static const uint32_t kSelectbotArchive = 0x53454C42;
alignas(16) static unsigned char _aArena[8u << 20];

static int _Usage(void)
{
    fprintf(stderr, "usage: selectbot --unit N --root DIR [--addr-format 127.0.K.%%d] [--seconds S]\n"
                    "                 [--peers MASK] [--lead [--game U] [--track U] [--mirror]] [--truck U]\n"
                    "                 [--manual]\n");
    return 2;
}

static int _ParseOptions(int argc, char** argv, SelectbotOptions_t* o)
{
    memset(o, 0, sizeof *o);
    o->nUnit = -1;
    o->fSeconds = 60.0;
    o->fGameWheel = o->fTrackWheel = o->fTruckWheel = 0.5f;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        if (!strcmp(arg, "--lead") || !strcmp(arg, "--mirror") || !strcmp(arg, "--manual"))
        {
            *(arg[2] == 'l' ? &o->bLead : arg[3] == 'i' ? &o->bMirror : &o->bManual) = 1;
            continue;
        }
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        if (!value)
            return 0;
        if (!strcmp(arg, "--unit"))
            o->nUnit = atoi(value);
        else if (!strcmp(arg, "--root"))
            o->pszRoot = value;
        else if (!strcmp(arg, "--addr-format"))
            snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
                     value);
        else if (!strcmp(arg, "--seconds"))
            o->fSeconds = atof(value);
        else if (!strcmp(arg, "--peers"))
            o->nPeers = (uint32_t)strtoul(value, nullptr, 0);
        else if (!strcmp(arg, "--game"))
            o->fGameWheel = (float)atof(value);
        else if (!strcmp(arg, "--track"))
            o->fTrackWheel = (float)atof(value);
        else if (!strcmp(arg, "--truck"))
            o->fTruckWheel = (float)atof(value);
        else
            return 0;
    }
    return o->nUnit >= 0 && o->nUnit < NET_MAX_UNITS && o->pszRoot;
}

// The player on the current screen, `frames` frames after it came: steers to its choice, then confirms.
// The follower leaves the game and track screens to the link.
static void _Play(const SelectbotOptions_t* o, int state, int frames)
{
    float wheel = -1.0f;
    switch (state)
    {
        case WRAPPER_STATE_GAME:
            wheel = o->bLead ? o->fGameWheel : -1.0f;
            break;
        case WRAPPER_STATE_TRACK:
            wheel = o->bLead ? o->fTrackWheel : -1.0f;
            if (o->bLead && o->bMirror && frames == SELECTBOT_SETTLE)
                Controls_InputState.nEdges |= 0x200; // the mirror switch
            break;
        case WRAPPER_STATE_TRUCK:
            wheel = o->fTruckWheel;
            break;
        case WRAPPER_STATE_TRANNY:
            wheel = o->bManual ? 0.8f : 0.2f;
            break;
        default:
            return;
    }
    if (wheel < 0.0f || frames < SELECTBOT_SETTLE)
        return;
    Controls_InputState.fWheel = 2.0f * wheel - 1.0f;
    if (frames == SELECTBOT_CONFIRM)
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
}

// "race unit=U track=T game=G laps=L contestants=N humans=H linked=K", then "slot I flags=0xF truck=T" for
// each contestant.
static void _Report(const SelectbotOptions_t* o, const RaceDescription_t* d)
{
    printf("race unit=%d track=%u game=%d laps=%u contestants=%u humans=%u linked=%u\n", o->nUnit, d->nTrack,
           d->nGameType, d->nLaps, d->nNumContestants, d->nNumHumans, d->nNumLinkedUnits);
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
        printf("slot %d flags=0x%x truck=%u\n", i, d->aContestants[i].nFlags, d->aContestants[i].nTruck);
    fflush(stdout);
}

int main(int argc, char** argv)
{
    SelectbotOptions_t o;
    if (!_ParseOptions(argc, argv, &o))
        return _Usage();
    if (plat_FsSetRoot(o.pszRoot) != 0)
    {
        fprintf(stderr, "selectbot: no root %s\n", o.pszRoot);
        return 2;
    }
    plat_ClockInit(PLATCLOCK_REAL);
    cpuspeed_Init();
    network_SetUnitNum(o.nUnit);
    network_Enable(1);
    // Both runs are this program without an archive: they announce the same build.
    network_SetBuildIdentity(0x53454C42u, kSelectbotArchive);
    if (!network_ModuleInit())
    {
        fprintf(stderr, "selectbot: unit %d cannot start the link\n", o.nUnit);
        return 1;
    }
    glidesim_Reset();
    grGlideInit();
    if (!grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT, 2,
                      1) ||
        gameheap_ModuleInit(_aArena, sizeof _aArena, 0) != 1)
        return 1;
    obsys_ModuleInit();
    if (!gameinit_ModuleInit())
    {
        fprintf(stderr, "selectbot: unit %d cannot start the game modules\n", o.nUnit);
        return 1;
    }
    Controls_InputState.nEdges = 0;
    Controls_InputState.fWheel = 0.0f;
    // The screens start once the other units are heard, so that each sees the others in the game.
    const uint32_t peers = o.nPeers & ~Network_nUnitIdBitmask;
    for (double start = network_UpdateNetworkTimer();
         (network_UnitsIveHeardFromIn(10.0) & peers) != peers &&
         network_UpdateNetworkTimer() - start < SELECTBOT_MAX_WAIT;)
    {
        gamenet_Work();
        network_WaitForDatagram(0.01);
    }
    memset(&Wrapper_RaceDescription, 0, sizeof Wrapper_RaceDescription);
    wrapper_Launch(WRAPPER_STATE_GAME);
    int state = -1, frames = 0;
    const double end = network_UpdateNetworkTimer() + o.fSeconds;
    while (Wrapper_RaceDescription.nNumContestants == 0 && network_UpdateNetworkTimer() < end)
    {
        if (Wrapper_nState != state)
            state = Wrapper_nState, frames = 0;
        _Play(&o, state, frames++);
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        grBufferSwap(1);
        Gameloop_nFrameCounter++;
        Sleep(33);
    }
    if (Wrapper_RaceDescription.nNumContestants == 0)
    {
        fprintf(stderr, "selectbot: unit %d: no race started (screen %d)\n", o.nUnit, Wrapper_nState);
        return 3;
    }
    _Report(&o, &Wrapper_RaceDescription);
    return 0;
}
