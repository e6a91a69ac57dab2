// The tripwire dispatcher, which hands crossed tripwires to their handlers.
//
// Tripwire dispatcher: hands each tripwire of a crossed sector connection to its handler (checkpoints,
// track animations, camera tags), filtered by the kind of object crossing, the direction, the lap and a
// use count.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// Only world objects with this flag take part in tripwires: the truck flag that trucks_Init sets.
#define TRIPWIRE_OBJECT_TAKES_PART 0x80000000u

// Tripwire condition bits.
#define TRIPWIRE_COND_FORWARD 0x01     // fires on a crossing with a nonzero direction
#define TRIPWIRE_COND_BACKWARD 0x02    // fires on a crossing with direction 0
#define TRIPWIRE_COND_OTHER_HUMAN 0x04 // for a human racer of another cabinet
#define TRIPWIRE_COND_PLAYER 0x08      // for this cabinet's player
#define TRIPWIRE_COND_OTHER 0x10       // for a computer driver or any other object
#define TRIPWIRE_COND_LAP 0x20         // only forward, on the lap in the low nibble of the sub-condition
#define TRIPWIRE_COND_USES 0x40        // only forward, while the high nibble's use count lasts

// Function codes of the handler table; every other code has no handler.
#define TRIPWIRE_FN_CHECKPOINT 1
#define TRIPWIRE_FN_ANIMATION 2
#define TRIPWIRE_FN_CAMERA_TAG 3
#define TRIPWIRE_NUM_FUNCTIONS 4

// A tripwire handler: the object crossing, the tripwire, the crossing's direction argument.
typedef int (*TripwireFcn_t)(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);

// The handlers by function code; a null entry has none. Race control and the race cameras, above the track,
// fill entries 1 and 3 at their module start.
extern TripwireFcn_t tripwire_FunctionTable[TRIPWIRE_NUM_FUNCTIONS];

// Module table row "TRIPWIRE": tripwire_Reset, then tripwire_TurnSystemOff; 1.
int tripwire_ModuleInit(void);
// Installs the dispatcher as the world objects' tripwire callback (at each mode reset and track attach).
void tripwire_Reset(void);
// Removes the callback (at track release).
void tripwire_TurnSystemOff(void);
