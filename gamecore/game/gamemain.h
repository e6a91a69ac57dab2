// The three game phases the start-up cycle runs: start the game, run it, shut it down.
#pragma once

// Starts the game block, the sound layer, the engine and the network transport; 1, or 0 on failure.
int GameInit(void);
// Opens the archive, starts the game modules and attract mode, and runs the main loop until it is killed;
// returns 0.
int GameRun(void);
// Stops the game: kill flag, force and lights off, game modules, engine and sound layer closed. Returns
// what dsound_UnInitDS returns (-1 when the sound layer was not started).
int GameClose(void);
