// Stand-in for the race HUD until its module exists.
#pragma once

// PLACEHOLDER: the HUD replaces this header and its file.
// Module table row; nonzero when ready.
int hud_ModuleInit(void);
void hud_Reset(void);
// Draws the HUD at the end of a frame.
void hud_Draw(void);
