// Attract mode's movies: found once at start, picked in turn, opened and closed around the movie player.
#include "gamecore/frontend/amovie.h"

#include "gamecore/frontend/mvplayer.h"
#include "gamecore/link/gamenet.h"
#include "vornt/base/xfile.h"

#include <cstdio>

// Probes the eligible movie numbers once, keeps the ones found in a compact list, and lets a
// caller's cursor walk that list. Opening closes any earlier movie first, so at most one is open
// here; starting follows opening and sets the volume.
const int Amovie_anEligible[AMOVIE_NUM_ELIGIBLE] = {2, 3, 4};
int Amovie_anAvailable[AMOVIE_NUM_ELIGIBLE];
int Amovie_nAvailable;
int Amovie_nOpen = -1;

void amovie_MovieName(int n, char* out, unsigned size)
{
    snprintf(out, size, "c:\\movie%d.omf", n);
}

int amovie_FindMovies(void)
{
    Amovie_nAvailable = 0;
    for (int n : Amovie_anEligible)
    {
        char name[32];
        amovie_MovieName(n, name, sizeof name);
        FILE* f = xfile_open(name, "rb");
        if (!f)
            continue;
        xfile_close(f);
        Amovie_anAvailable[Amovie_nAvailable++] = n;
    }
    return Amovie_nAvailable;
}

int amovie_FoundMovie(int index)
{
    return index >= 0 && index < Amovie_nAvailable ? Amovie_anAvailable[index] : -1;
}

int amovie_NextMovie(int* cursor)
{
    if (Amovie_nAvailable <= 0)
        return -1;
    *cursor = (*cursor + 1) % Amovie_nAvailable;
    // A remainder keeps the sign of a negative cursor: -5 with three movies gives -4 % 3 = -1,
    // which would index before the list.
    if (*cursor < 0)
        *cursor = 0;
    return Amovie_anAvailable[*cursor];
}

int amovie_Open(int n)
{
    amovie_Stop();
    char name[32];
    amovie_MovieName(n, name, sizeof name);
    mvplayer_SetMoviePan(AMOVIE_PAN); // kept by the player until its sound starts
    if (mvplayer_OpenMovie(name, 0, nullptr) != 0)
        return -1;
    Amovie_nOpen = n;
    return 0;
}

int amovie_Start(void)
{
    int result = mvplayer_Start();
    // The volume is set whatever the player's start returned.
    amovie_SetVolume();
    return result;
}

int amovie_Stop(void)
{
    if (Amovie_nOpen < 0)
        return -1;
    mvplayer_CloseMovie();
    Amovie_nOpen = -1;
    return 0;
}

int amovie_Volume(unsigned busyUnits)
{
    return busyUnits ? AMOVIE_VOLUME_LINKED : AMOVIE_VOLUME;
}

void amovie_SetVolume(void)
{
    mvplayer_SetMovieVol(amovie_Volume(gamenet_WhoIsInMode(AMOVIE_BUSY_STATES, -1)));
}

float amovie_LegalAlpha(int frame, float previous)
{
    if (frame < 0)
        return previous;
    // Twenty steps of 12.75 make 255: frame 0 gives 0, frame 19 gives 242.25.
    if (frame < 20)
        return (float)frame * 12.75f;
    if (frame < 120)
        return previous;
    // The mirror of the fade in: frame 120 gives 20 * 12.75 = 255, frame 140 gives 0.
    if (frame <= 140)
        return (float)(140 - frame) * 12.75f;
    return 0.0f;
}
