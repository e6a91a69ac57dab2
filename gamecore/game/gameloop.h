// The main loop: one frame of game work every 1/30 s on the game thread, until the kill flag is set.
#pragma once

#include "gamecore/framework/mproc.h"

#include <cstdint>

// The float nearest to 1/30 s: the least time a frame takes.
#define GAMELOOP_FRAME_TIME 0.033333335f

// Frames run since the program started, and how long their work took (before the wait for 1/30 s).
typedef struct
{
    unsigned nFrames;
    unsigned nFramesOver; // frames whose work took longer than 1/30 s
    double fMeanWorkSecs;
    double fWorstWorkSecs;
} GameloopFrameStats_t;

// Sets the floating-point mode, hooks the collision handlers, restores the credits from the critical audits
// (waiting up to 3 s for them), then runs frames until Gameloop_bKill is set.
void gameloop_Start(void);
// Clears the kill, pause and step flags, resets the frame counting to 2 fields a frame, makes grStuff the
// fill after a board re-open, hands the controls the volume bar and loads the general sound banks; returns 1.
int gameloop_ModuleInit(void);
// Loads the sample banks "DG_SOUND100" .. "DG_SOUND600" (no 500) as bank 1, into the arena's set-aside block
// when it has one.
void gameloop_LoadGeneralSoundBanks(void);
// Shows the volume bar for the next 60 frames.
void gameloop_TriggerTemporaryVolumeDisplay(void);
// Called when the loop ends; does nothing.
void gameloop_Shutdown(void);
// Fills the screen opaque red with the render state reset; the 3D board calls it after it re-opened.
void grStuff(void);
// The frame statistics so far.
void gameloop_GetFrameStats(GameloopFrameStats_t* pStats);
// Prints the frame statistics on one line to standard output (the cabinet does at power-off).
void gameloop_PrintFrameStats(void);
