// Stand-in for the network transport until it exists.
#include "console/network.h"

// PLACEHOLDER: the network transport opens its sockets on the unit's address; the stand-in stays unlinked.
void network_SetUnitNum(int unit)
{
    (void)unit;
}

// PLACEHOLDER: see above.
void network_Enable(int bEnable)
{
    (void)bEnable;
}

// PLACEHOLDER: see above.
int network_ModuleInit(void)
{
    return 1;
}
