// The tripwire dispatcher's callback and filters.
//
// Tripwire dispatcher: the world objects' tripwire callback, which filters each tripwire of a crossed
// connection and calls its handler.
#include "gamecore/track/tripwire.h"

#include "gamecore/track/genanim.h"
#include "gamecore/track/kinai.h"
#include "gamecore/framework/racer.h"
#include "vornt/base/dbgprint.h"

// Track animations take no direction.
static int _Animation(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)direction;
    return genanim_TW_EntryPoint(ob, tripwire);
}

// The track animations' handler is the track's own; race control and the race cameras fill theirs (functions
// 1 and 3) at their module start.
TripwireFcn_t tripwire_FunctionTable[TRIPWIRE_NUM_FUNCTIONS] = {
    nullptr,
    nullptr,
    _Animation,
    nullptr,
};

// The object's kind bit from its owner record (a racer for a truck); an object without one is "other".
static unsigned _KindBit(const Racer_t* owner)
{
    if (owner && (owner->nFlags & RACER_FLAG_PLAYER))
        return TRIPWIRE_COND_PLAYER;
    if (owner && (owner->nFlags & RACER_FLAG_HUMAN))
        return TRIPWIRE_COND_OTHER_HUMAN;
    return TRIPWIRE_COND_OTHER;
}

// 1 when the tripwire fires for this crossing; a use is counted off when it does.
static int _Passes(WorldTripWire_t* tw, unsigned kind, int direction, const Racer_t* owner)
{
    unsigned dirBit = direction ? TRIPWIRE_COND_FORWARD : TRIPWIRE_COND_BACKWARD;
    if (!(tw->condition & kind) || !(tw->condition & dirBit))
        return 0;
    if ((tw->condition & TRIPWIRE_COND_LAP) &&
        (!direction || !owner || (tw->subCondition & 0x0F) != owner->nLap))
        return 0;
    if (tw->condition & TRIPWIRE_COND_USES)
    {
        if (!direction || !(tw->subCondition & 0xF0))
            return 0;
        tw->subCondition = (uint8_t)(tw->subCondition - 0x10);
    }
    return 1;
}

// The world's callback for one crossing: the number of handlers called.
static int _Process(WorldOb_t* ob, WorldConnection_t* connection, int direction)
{
    if (!ob || !(ob->nFlags & TRIPWIRE_OBJECT_TAKES_PART))
        return 0;
    const Racer_t* owner = (const Racer_t*)ob->pUserObject;
    unsigned kind = _KindBit(owner);
    int fired = 0;
    for (uint32_t i = 0; i < connection->tripwire_count; i++)
    {
        WorldTripWire_t* tw = &connection->tripwire_id_array[i];
        TripwireFcn_t fn =
            tw->function < TRIPWIRE_NUM_FUNCTIONS ? tripwire_FunctionTable[tw->function] : nullptr;
        if (!fn)
        {
            dbgprint_Printf("\r\n ERROR!  tripwire function was invalid!!");
            continue;
        }
        if (!_Passes(tw, kind, direction, owner))
            continue;
        fn(ob, tw, direction);
        fired++;
    }
    return fired;
}

int tripwire_ModuleInit(void)
{
    tripwire_Reset();
    tripwire_TurnSystemOff();
    return 1;
}

void tripwire_Reset(void)
{
    Worldob_pTripwireCallbackFcn = _Process;
}

void tripwire_TurnSystemOff(void)
{
    Worldob_pTripwireCallbackFcn = nullptr;
}
