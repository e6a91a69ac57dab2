// What the computer drivers' files share among themselves.
#pragma once

#include "gamecore/race/carai.h"

#define CARAI_NITRO_BUTTON 0x1000 // the nitro button the drivers press
#define CARAI_MAX_SECTIONS 24     // path sections the predictive steering looks at

// The game type of the running race (a race when the description gives none).
int carai_GameType(void);
// Frames since the green light (0 before).
unsigned carai_FramesSinceStart(void);
