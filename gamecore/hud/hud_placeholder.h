// Stand-in for the race HUD and its flashers until their module exists.
#pragma once

// PLACEHOLDER: the HUD replaces this header and its file.
// Module table row: hands the clock the flashers' step; nonzero when ready.
int hud_ModuleInit(void);
void hud_Reset(void);
// Draws the HUD at the end of a frame.
void hud_Draw(void);
// The flashers start afresh (reset list row).
void flasher_Init(void);
// Advances the HUD flashers by ticks of 1/60 s.
void flasher_Update(int ticks);
