// Stand-in for attract mode, its marquee and its credits screen until they exist: their module rows, the
// launch, and the calls the game link makes.
#pragma once

// The attract mode's hint entry; the link hands it a race exit as (2, 0, 0, 0).
void attract_Hint(int kind, int arg1, int arg2, int arg3);
// Channel 0 of the reliable messages: the attract mode's shared state from a unit.
void attract_StateCallback(int unit, int length, const void* payload);

// Module table rows; attract mode's hands the game link its two calls. Nonzero when ready.
int attract_ModuleInit(void);
int marquis_ModuleInit(void);
int credits_ModuleInit(void);
void marquis_Reset(void);
// Attract mode started at a screen (14: the power-on screen).
void attract_Launch(int screen, int arg);
