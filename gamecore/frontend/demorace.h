// What attract mode decides about demo races: tracks, description, signals, slogans and the end.
//
// Demo races, attract mode's side: the demoable tracks, the demo's race description and seed, the queue of
// the script's signals, the slogans' words and placement, and when a demo ends.
#pragma once

#include "gamecore/framework/race.h"

#include <cstdint>

#define DEMORACE_CONTESTANTS 12
#define DEMORACE_LAPS 4
#define DEMORACE_MAX_SIGNALS 16
#define DEMORACE_END_FRAMES 30         // the fade before the script's last keyframe
#define DEMORACE_NO_SCRIPT_FRAMES 1800 // a demo without a usable script ends after 60 s, as a script's end
#define DEMORACE_SHOUT_TEXT 128
#define DEMORACE_SHOUT_WORDS 32

// Signal codes of the demo scripts.
enum DemoraceSignal_e
{
    DEMORACE_SIG_ALL_OUT,    // the computer drivers' all-out mode
    DEMORACE_SIG_RACE_BOARD, // the track's race-time board
    DEMORACE_SIG_LAP_BOARD,  // its lap-time board
    DEMORACE_SIG_FREEZE,     // the world frozen
    DEMORACE_SIG_PANORAMA,   // 4 and 5: the linked cabinets' wide picture
    DEMORACE_SIG_PANORAMA2,
    DEMORACE_SIG_SCROLL_SLOGAN, // a slogan scrolling across the linked screens
    DEMORACE_SIG_WORD_SLOGAN,   // a slogan word by word
};

// A signal waiting for its frame: code -1 marks a free slot; |frame| is when it acts, its sign on or off.
typedef struct PendingDemoSignal_s
{
    int32_t nCode;
    int32_t nFrame;
    uint16_t p1, p2, p3;
} PendingDemoSignal_t;

// A slogan ("shout string") and how it shows.
typedef struct ShoutString_s
{
    char szText[DEMORACE_SHOUT_TEXT];
    uint16_t nMode; // 1 one word at a time, 0 the whole text across the linked screens
    uint16_t nCurrentWord;
    int32_t bActive;
    float fScale;
    uint16_t nLetters;
    uint16_t nWords;
    uint16_t anWordStart[DEMORACE_SHOUT_WORDS];
    uint16_t anWordLength[DEMORACE_SHOUT_WORDS];
    uint16_t nSpeed; // position units a frame; 0: still and centred
    int32_t nPosition;
} ShoutString_t;

extern const uint8_t Demorace_anDroneTruck[DEMORACE_CONTESTANTS];
extern const uint32_t Demorace_anDemoSeed[8];
extern int Demorace_anDemoable[19];
extern int Demorace_nDemoable;
extern PendingDemoSignal_t Demorace_aPending[DEMORACE_MAX_SIGNALS];

// Finds the tracks (0..17 but 8) whose demo script object is in the archive; their number.
int demorace_FindDemoScripts(void);
// The demoable track at index (the combo generator's pick in 0..count-1); -1 when there is none, so that the
// demo entry moves on like a missing movie.
int demorace_TrackToDemo(int index);
// The synchronised generator's seed for a demo of the track (track modulo 8).
uint32_t demorace_Seed(int track);
// Fills desc for a demo of track: the select flags (and flag 4 for the tracks marked for it), 4 laps,
// difficulty 0.5, twelve contestants on their trucks, contestant 0 this cabinet's player (0xC000), a race.
void demorace_BuildDescription(RaceDescription_t* desc, int track, uint16_t selectFlags);
// Every signal slot free.
void demorace_ClearSignals(void);
// The demo script's signal callback: a = frame (signed low 16 bits) and p1 (high), b = p2 (low) and p3
// (high). A frame of -1 is ignored; with every slot taken the signal is dropped.
void demorace_QueueSignal(int code, int a, int b);
// Takes the first slot, in slot order, whose frame the counter has reached into out and frees it; 1, or 0
// when none is due.
int demorace_TakeDueSignal(int counter, PendingDemoSignal_t* out);
// Counts and splits a slogan's text into upper-case words (at most 32); inactive, still, at position 0.
void demorace_InitShoutString(ShoutString_t* shout);
// Signal 6: on with speed p2 (bit 15: 512; above 8192: 8192; 0: still and centred) and scale p3; off.
void demorace_Marquis(ShoutString_t* shout, int on, uint16_t speed, uint16_t scale);
// Signal 7: on with first word p2 (0 when out of range) and scale p3; off.
void demorace_BurmaShave(ShoutString_t* shout, int on, uint16_t word, uint16_t scale);
// A slogan scale from its signal argument: 1 with bit 15 set, else p / 1024.
float demorace_ShoutScale(uint16_t p);
// The x at which this cabinet draws a slogan w wide across a run of units screens of width: centred, or at
// position p (0..65535) of its crossing, this cabinet being below-th in the run.
float demorace_DistributedX(float w, int units, int below, float width, int centred, int p);
// The frame of the demo's end: the script's last keyframe, or DEMORACE_NO_SCRIPT_FRAMES without a script.
int demorace_LastFrame(void);
// 1 on the frame at which the demo's end fade starts (exactly DEMORACE_END_FRAMES before the last frame).
int demorace_EndFadeStarts(int counter);
