// The three game phases the start-up cycle runs: start the game, run it, shut it down.
#pragma once

// Starts the game block, the sound layer, the engine and the network transport; 1, or 0 on failure.
int GameInit(void);
// Opens the archive, starts the game modules and attract mode, and runs the main loop until it is killed;
// returns 0.
int GameRun(void);
// Called by GameRun once the game modules started, before the first race or attract frame; null by default.
// The program fills it to watch or wrap what the modules set up (the cabinet's race log).
extern void (*Gamemain_pfnModulesStarted)(void);
// Stops the game: kill flag, force and lights off, game modules, engine and sound layer closed. Returns
// what dsound_UnInitDS returns (-1 when the sound layer was not started).
int GameClose(void);
