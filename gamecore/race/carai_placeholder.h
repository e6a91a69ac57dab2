// The computer drivers' values that the race history reads, until the computer drivers exist.
#pragma once

#include "gamecore/framework/racer.h"

// PLACEHOLDER: the computer drivers replace this header and its file; they keep these up to date.
// Computer drivers and human drivers in the race, counted by the computer drivers at their pre-race set-up.
extern int carai_NumAI;
extern int carai_NumHuman;
// The leading human racer (the human with the smallest place), or null when there is none.
extern Racer_t* carAI_curLeadHuman;
// Where the leading human stands against the computer pack: 0 at its back, 1.0 or more ahead of it.
extern float carAI_leadHumanPosition;
// Module table row; nonzero when ready.
int carAI_ModuleInit(void);
// A reset with a result (ignored by the reset list): 1.
int carAI_Reset(void);
