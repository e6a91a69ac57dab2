// Stand-in for attract mode's movies, demo races and credits roll until they exist.
#include "gamecore/frontend/attractmovie_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the demo races count their scripts; none is found, so no track is demoable.
int _attract_CountDemoScripts(void)
{
    return 0;
}

// PLACEHOLDER: no demoable track.
int _attract_DemoableTrack(int index)
{
    (void)index;
    return -1;
}

// PLACEHOLDER: the movies are looked for; none is found.
int _attract_FindMovies(void)
{
    return 0;
}

// PLACEHOLDER: no movie was found.
int _attract_FoundMovie(int index)
{
    (void)index;
    return -1;
}

// PLACEHOLDER: no movie is ever open.
int _attract_OpenMovieNumber(void)
{
    return -1;
}

// PLACEHOLDER: reports the call; the movie cannot be opened.
int _attract_OpenMovie(int movie)
{
    placeholder_Trace("_attract_OpenMovie(%d)", movie);
    return 0;
}

// PLACEHOLDER: nothing is open.
void _attract_StopMovie(void) {}

// PLACEHOLDER: no movie waits.
int _attract_MovieWaiting(void)
{
    return 0;
}

// PLACEHOLDER: no legal lines.
void _attract_BuildLegalLines(void) {}

// PLACEHOLDER: no legal lines.
void _attract_SleepLegalLines(void) {}

// PLACEHOLDER: no legal lines.
void _attract_RemoveLegalLines(void) {}

// PLACEHOLDER: reports the call; the credits roll cannot start, so its entry shows the title.
int _attract_StartCreditsRoll(void)
{
    placeholder_Trace("_attract_StartCreditsRoll");
    return 0;
}

// PLACEHOLDER: nothing runs.
void _attract_EndCreditsRoll(void) {}

// PLACEHOLDER: nothing plays.
void _attract_SetCreditsRollVolume(int volume)
{
    (void)volume;
}

// PLACEHOLDER: never entered (no demoable track); finished at once.
int _attract_mode_Demo(void)
{
    return 1;
}

// PLACEHOLDER: never entered (no movie); finished at once.
int _attract_mode_Movie(void)
{
    return 1;
}

// PLACEHOLDER: never entered (no credits roll); finished at once.
int _attract_mode_Credits(void)
{
    return 1;
}

// PLACEHOLDER: draws nothing.
void _attract_draw_Demo(void) {}

// PLACEHOLDER: draws nothing.
void _attract_draw_Credits(void) {}

// PLACEHOLDER: reports the call; no demo race starts.
void _attract_LaunchDemo(int track)
{
    placeholder_Trace("_attract_LaunchDemo(%d)", track);
}

// PLACEHOLDER: no callback is registered.
void _attract_UnregisterDemoPostFade(void) {}
