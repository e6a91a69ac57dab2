// Attract mode's movies: which ones play, in what order, and how loud.
//
// Attract mode's movies: which movie files the cabinet holds, the order they play in, opening one for the
// movie player with its pan, the volume while linked cabinets race, and the legal lines' fade.
#pragma once

#define AMOVIE_NUM_ELIGIBLE 3
#define AMOVIE_PAN 25 // the movies play towards the front speakers
#define AMOVIE_VOLUME 255
#define AMOVIE_VOLUME_LINKED 120 // while a linked cabinet joins, races or enters initials
#define AMOVIE_BUSY_STATES 0x36  // the game link's join, race, post-race and initials states

extern const int Amovie_anEligible[AMOVIE_NUM_ELIGIBLE]; // movie numbers 2, 3, 4
extern int Amovie_anAvailable[AMOVIE_NUM_ELIGIBLE];      // those found, in eligible order
extern int Amovie_nAvailable;
extern int Amovie_nOpen; // the movie open, or -1

// Writes the cabinet path of movie n into out (size bytes): the probe and the open use this one path.
void amovie_MovieName(int n, char* out, unsigned size);
// Looks for the file of every eligible movie; the number found. (A file the player refuses fails to open.)
int amovie_FindMovies(void);
// The found movie at index, or -1.
int amovie_FoundMovie(int index);
// Advances *cursor (wrapping over the found movies) and returns the movie it names; -1 when none was found.
int amovie_NextMovie(int* cursor);
// Closes a movie that is open, then opens movie n with the movie pan: 0, or -1 (nothing open).
int amovie_Open(int n);
// Shows frame 0 and starts the sound at the volume for the link's state: the player's result.
int amovie_Start(void);
// Closes the open movie; 0, or -1 when none is open.
int amovie_Stop(void);
// The movie volume: 120 while a linked unit is busy in a race (busyUnits non-zero), else 255.
int amovie_Volume(unsigned busyUnits);
// Sets the movie volume from the game link's state now.
void amovie_SetVolume(void);
// The legal lines' alpha at the movie's frame: fading in over frames 0-19 and out over 120-140, gone after;
// frames 20-119 keep previous.
float amovie_LegalAlpha(int frame, float previous);
