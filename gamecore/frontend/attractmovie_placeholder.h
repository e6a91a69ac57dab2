// Stand-in for attract mode's movies, demo races and credits roll until they exist.
#pragma once

// PLACEHOLDER: the movies, demo races and credits roll of attract mode replace this header and its file.
// Meanwhile no movie, no demoable track and no credits roll are found, so their screens show the title.

// Counts the demo scripts at module start; the number of demoable tracks (0).
int _attract_CountDemoScripts(void);
// The demoable track at index, or -1.
int _attract_DemoableTrack(int index);
// Looks for the movies at module start; the number found (0).
int _attract_FindMovies(void);
// The found movie at index, or -1.
int _attract_FoundMovie(int index);
// The movie open, or -1.
int _attract_OpenMovieNumber(void);
// Opens a movie: 1, or 0 when it cannot be opened.
int _attract_OpenMovie(int movie);
// Stops and closes an open movie.
void _attract_StopMovie(void);
// 1 while a movie is open and not yet playing.
int _attract_MovieWaiting(void);
// The legal lines shown over movies.
void _attract_BuildLegalLines(void);
void _attract_SleepLegalLines(void);
void _attract_RemoveLegalLines(void);
// Starts the credits roll: 1, or 0 when it cannot start.
int _attract_StartCreditsRoll(void);
void _attract_EndCreditsRoll(void);
// The credits roll's volume while it shows.
void _attract_SetCreditsRollVolume(int volume);
// Handlers and draws of modes 6, 7 and 13: 1 when finished.
int _attract_mode_Demo(void);
int _attract_mode_Movie(void);
int _attract_mode_Credits(void);
void _attract_draw_Demo(void);
void _attract_draw_Credits(void);
// Launches the demo race on a track.
void _attract_LaunchDemo(int track);
// Takes the demo's post-fade callback off the camera.
void _attract_UnregisterDemoPostFade(void);
