// Stand-in for the racer calls the demo races need until the racer module has them.
#include "gamecore/frontend/demorace_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the racer record has no engine collision object or callbacks yet; reports the call once per
// racer it is given first.
void racer_HoldOutOfDemo(Racer_t* racer)
{
    static Racer_t* s_pLast;
    if (racer != s_pLast)
        placeholder_Trace("racer_HoldOutOfDemo");
    s_pLast = racer;
}
