// The main loop: 30 frames a second on the game thread until the kill flag is set.
#pragma once

extern int Gameloop_bKill;  // set to leave the main loop
extern int Gameloop_bPause; // cleared by module init and the game close; nothing reads them
extern int Gameloop_bStep;
extern int Gameloop_bFPS;   // frame-rate display, from the host settings

// Runs frames until Gameloop_bKill is set.
void gameloop_Start(void);
