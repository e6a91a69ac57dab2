// Stand-in for the race module's globals until the race launch exists.
#include "gamecore/race.h"

// PLACEHOLDER: the race launch owns these with the rest of its race-wide globals.
int Race_bDrones;
int Race_nNumDrones;
