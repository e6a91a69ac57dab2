// Stand-in for the selection screens until they exist: their module rows and the calls the game link makes.
#pragma once

// PLACEHOLDER: the selection screens replace this header and its file.
// Module table row: hands the game link its three calls; nonzero when ready.
int wrapper_ModuleInit(void);
void wrapper_Reset(void);
// A linked unit's track or game choice becomes the local selection.
void wrapper_AssertTrackSelection(int track);
void wrapper_AssertGameSelection(int game);
// The waiting selection screen starts the race.
void wrapper_NetLaunch(void);
// Starts the selection screens at a screen (3: the game type).
void wrapper_Launch(int screen);
