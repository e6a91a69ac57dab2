// Tallies of the truck flames each race loaded.
//
// The truck flames' race bookkeeping: tallies of the flame loads of this race's trucks and the one line that
// names a truck whose flames are missing.
#include "gamecore/track/flame.h"

#include <cstdio>
#include <cstring>

#define FLAME_NAME_LEN 12 // an archive object name and its NUL: at most 11 bytes of a name are read

static int Flame_nWith;
static int Flame_nWithout;
static int Flame_bReported;
static char Flame_szMissing[FLAME_NAME_LEN]; // the first truck's flame name that did not load

int flame_ModuleInit(void)
{
    flame_Reset();
    return 1;
}

void flame_Reset(void)
{
    Flame_nWith = 0;
    Flame_nWithout = 0;
    Flame_bReported = 0;
    Flame_szMissing[0] = 0;
}

void flame_NoteLoad(const char* name, int ok)
{
    if (ok)
    {
        Flame_nWith++;
        return;
    }
    if (!Flame_nWithout++ && name)
    {
        // The name comes from the archive: printed bytes only, the rest as '?'.
        size_t i = 0;
        for (; i < FLAME_NAME_LEN - 1 && name[i]; i++)
            Flame_szMissing[i] = name[i] >= 0x20 && name[i] < 0x7F ? name[i] : '?';
        Flame_szMissing[i] = 0;
    }
}

void flame_Work(void)
{
    if (Flame_bReported)
        return;
    Flame_bReported = 1;
    if (Flame_nWithout)
        printf("FLAME: %d truck(s) race without flames (%s)\n", Flame_nWithout, Flame_szMissing);
}

int flame_TrucksWithFlames(void)
{
    return Flame_nWith;
}

int flame_TrucksWithoutFlames(void)
{
    return Flame_nWithout;
}

int flame_Reported(void)
{
    return Flame_bReported;
}
