// Stand-ins for the demo camera and the tunnel-vision effect until their modules exist.
#pragma once

// PLACEHOLDER: the demo camera and the tunnel vision replace this header and its file.
// Module table rows (the demo camera's hands the track its mode); nonzero when ready.
int democam_ModuleInit(void);
int tvision_ModuleInit(void);
void democam_Reset(void);
void tvision_Reset(void);

// The demo camera's mode: 0 no demo race, 1 a demo race, 2 a demo race whose script is missing or ended.
extern int democam_demoMode;
