// Stand-in for the tunnel-vision effect until its module exists.
#pragma once

// PLACEHOLDER: the tunnel vision replaces this header and its file.
// Module table row; nonzero when ready.
int tvision_ModuleInit(void);
void tvision_Reset(void);
