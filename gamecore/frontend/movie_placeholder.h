// Stand-ins for the movie player and the demo camera until their modules exist.
#pragma once

// PLACEHOLDER: the movie player and the demo camera replace this header and its file.
// Module table rows (the demo camera's hands the track its mode); nonzero when ready.
int mvplayer_ModuleInit(void);
int democam_ModuleInit(void);
void mvplayer_Reset(void);
void democam_Reset(void);

// The demo camera's mode: 0 no demo race, 1 a demo race, 2 a demo race whose script is missing or ended.
extern int democam_demoMode;
