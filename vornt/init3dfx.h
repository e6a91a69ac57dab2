// 3D board start-up: the board library, the 512x400 arcade video mode and the screen.
#pragma once

// Clears the board state; once before the first init3dfx_Init.
int init3dfx_ModuleInit(void);
// Opens the board in the video mode; 0 on success, else a failure code 1-7.
int init3dfx_Init(int mode, void* hwConfig, int spare);
// Closes the board library and clears the board state (nothing when it was not started).
void init3dfx_Shutdown(void);
