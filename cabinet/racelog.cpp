// The linked race's lockstep checksums written to a file, frame by frame, so that cabinets can be compared.
#include "cabinet/racelog.h"

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gamemain.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"

#include <cstdio>

static FILE* Cabinet_pRaceLog;
static uint32_t (*Cabinet_pfnRacerChecksum)(Racer_t* racer);

static void _WrapChecksum(void);

int cabinet_RaceLogOpen(const char* path, bool bAppend)
{
    Cabinet_pRaceLog = fopen(path, bAppend ? "a" : "w");
    if (!Cabinet_pRaceLog)
        return -1;
    Gamemain_pfnModulesStarted = _WrapChecksum;
    return 0;
}

// The contestant a racer is in the running race, -1 when none.
static int _Contestant(const Racer_t* racer)
{
    const RaceDescription_t* race = Race_pCurrentRace;
    for (int c = 0; race && c < RACE_MAX_CONTESTANTS; c++)
        if (race->aContestants[c].pRacer == racer)
            return c;
    return -1;
}

// The checksum the game computes, written down with the frame it belongs to and the racer's lap and finish.
static uint32_t _LoggedChecksum(Racer_t* racer)
{
    uint32_t sum = Cabinet_pfnRacerChecksum(racer);
    fprintf(Cabinet_pRaceLog, "%u %d %08x %u %d\n", Gamenet_nSynchronizedCounter, _Contestant(racer), sum,
            racer ? (unsigned)racer->nLap : 255u, racer && (racer->nFlags & RACER_FLAG_FINISHED) ? 1 : 0);
    fflush(Cabinet_pRaceLog);
    return sum;
}

// The game modules started: the racers' checksum hook is wrapped.
static void _WrapChecksum(void)
{
    if (Gamenet_Hooks.pfnRacerChecksum && Gamenet_Hooks.pfnRacerChecksum != _LoggedChecksum)
    {
        Cabinet_pfnRacerChecksum = Gamenet_Hooks.pfnRacerChecksum;
        Gamenet_Hooks.pfnRacerChecksum = _LoggedChecksum;
    }
}
