// Stand-in for the 3D board start-up until the board module exists.
#include "vornt/init3dfx.h"

// PLACEHOLDER: the 3D board start-up opens the software board in the arcade video mode.
int init3dfx_ModuleInit(void)
{
    return 1;
}

// PLACEHOLDER: see above; the stand-in board always opens.
int init3dfx_Init(int mode, void* hwConfig, int spare)
{
    (void)mode;
    (void)hwConfig;
    (void)spare;
    return 0;
}

// PLACEHOLDER: see above.
void init3dfx_Shutdown(void) {}
