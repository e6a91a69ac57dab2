// Stand-ins for the control driver's coin callback and counter pulse.
#include "console/controldriver_placeholder.h"

#include "corvlink/corvlink.h"

// PLACEHOLDER: the control driver keeps the coin callback and calls it once per coin from its sample.
static ControlDriver_CoinCallbackFcn_t Controldriver_pCoinCallback;

void controldriver_CoinCallbackSet(ControlDriver_CoinCallbackFcn_t function)
{
    Controldriver_pCoinCallback = function;
}

// PLACEHOLDER: the control driver's own counter pulse (the same call into the link).
void controldriver_CoinCounterAddTo(int counter, int count)
{
    cl_advance_coin_counter(counter, count);
}
