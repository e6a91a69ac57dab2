// 3D board start-up: the board library, the 512x400 arcade video mode and the screen.
#pragma once

// Clears the board state; once before the first init3dfx_Init.
int init3dfx_ModuleInit(void);
// Opens the board in the video mode; 0 on success, else a failure code 1-7.
int init3dfx_Init(int mode, void* hwConfig, int spare);
// Closes the board library and clears the board state (nothing when it was not started).
void init3dfx_Shutdown(void);
// Closes the screen when one is open; the library stays started.
void init3dfx_Close(void);

// init3dfx_Init's failure codes.
#define INIT3DFX_OK 0
#define INIT3DFX_NO_BOARD 1     // the hardware query found no board
#define INIT3DFX_OPEN_FAILED 2  // the screen did not open
#define INIT3DFX_NO_SST 3       // the description lists no board
#define INIT3DFX_NOT_VOODOO 4   // the first board is of another type
#define INIT3DFX_OLD_FBI 5      // frame-buffer chip revision below 2
#define INIT3DFX_BAD_MODE 6     // mode outside 0..3
#define INIT3DFX_FB_TOO_SMALL 7 // frame-buffer memory too small for the mode

// The facts of the open board (all 0 and the mode -1 when none is open).
extern int Init3dfx_nResCode;
extern int Init3dfx_nHorizontalPixels;
extern int Init3dfx_nVerticalPixels;
extern int Init3dfx_nBitsPerPixel;
extern int Init3dfx_nMonitorType;
extern int Init3dfx_nFBIMemBytes;
extern int Init3dfx_nFBIRev;
extern int Init3dfx_nTMUCount;
extern int Init3dfx_anTMUMemBytes[2];
extern int Init3dfx_anTMURev[2];
extern int Init3dfx_anTMUMinAddress[2]; // first usable texture address, a multiple of 8
extern int Init3dfx_anTMUMaxAddress[2]; // end of usable texture memory, a multiple of 8
