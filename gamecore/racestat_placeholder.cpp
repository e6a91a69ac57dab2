// Stand-in for the race history until it exists.
#include "gamecore/racestat.h"

// PLACEHOLDER: the race history keeps the routines for its two files.
void racestat_SetCRCFuncs(RacestatCrcFunc_t partial, RacestatCrcFunc_t final)
{
    (void)partial;
    (void) final;
}

// PLACEHOLDER: the race history checks, repairs and loads its files; the stand-in reports both good.
int racestat_InitStats(int checkOnly)
{
    (void)checkOnly;
    return 0;
}
