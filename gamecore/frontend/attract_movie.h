// The calls attract mode's sequencer and screens make into its movies, credits roll and demo races.
//
// Attract mode's movies with their legal lines, the credits roll, and the demo races with their script
// signals and slogans: the calls the sequencer and the screens make into them.
#pragma once

#include <cstdint>

// Finds the demo scripts at module start; the number of demoable tracks.
int attract_CountDemoScripts(void);
// The demoable track at index, or -1.
int attract_DemoableTrack(int index);
// Looks for the movies at module start; the number found.
int attract_FindMovies(void);
// The found movie at index, or -1.
int attract_FoundMovie(int index);
// The movie open, or -1.
int attract_OpenMovieNumber(void);
// Opens a movie in memory frame 3: 1, or 0 when it cannot be opened (the frame released).
int attract_OpenMovie(int movie);
// Stops and closes an open movie, its frame released.
void attract_StopMovie(void);
// 1 while a movie is open and not yet playing.
int attract_MovieWaiting(void);
// The legal lines shown over movies: built asleep at every launch, put to sleep, removed.
void attract_BuildLegalLines(void);
// Puts the movie's legal lines to sleep (hidden, kept).
void attract_SleepLegalLines(void);
// Removes the movie's legal lines and forgets them.
void attract_RemoveLegalLines(void);
// Forgets the lines without taking them off (the reset list has emptied the text module).
void attract_ForgetLegalLines(void);
// Starts the credits roll: 1, or 0 when it cannot start.
int attract_StartCreditsRoll(void);
// Ends a started credits roll.
void attract_EndCreditsRoll(void);
// Forgets the credits roll without ending it (the reset list has emptied its modules).
void attract_ForgetCreditsRoll(void);
// The credits roll's volume (0..255; a change is passed on).
void attract_SetCreditsRollVolume(int volume);
// Handlers and draws of modes 6, 7 and 13: 1 when finished.
int attract_mode_Demo(void);
// One frame of a movie screen: starts the open movie in step with the link; 1 when it has ended or cannot
// play.
int attract_mode_Movie(void);
// One frame of the credits roll, quieter while a linked cabinet races: 1 when it is not running, ends or a
// unit joins.
int attract_mode_Credits(void);
// Draws a demo race's overlays: the fade from the title, the logo and the slogans; nothing while a race
// aborts.
void attract_draw_Demo(void);
// Draws the credits screen while its roll runs.
void attract_draw_Credits(void);
// Launches the demo race on a track (the master task).
void attract_LaunchDemo(int track);
// Takes the demo's post-fade callback off the camera when it is still on.
void attract_UnregisterDemoPostFade(void);
// The x at which slogan i (0..5) was last placed on this cabinet's screen into *pfX: 1, or 0 while it is off.
int attract_ShoutX(int i, float* pfX);
// The demo script's signal callback: queued until its frame.
void attract_DemoScriptCallback(int code, int a, int b);
