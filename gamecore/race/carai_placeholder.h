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
// The all-out mode a demo script turns on and off (1: every computer driver at full effort).
extern int carAI_ballsOutAI;
// Module table row; nonzero when ready.
int carAI_ModuleInit(void);
// A reset with a result (ignored by the reset list): 1.
int carAI_Reset(void);
// PLACEHOLDER: the computer driver's set-up of a placed racer (its path hint).
void carAI_InitCARAI(Racer_t* racer);
// PLACEHOLDER: counts the racer among the computer or the human drivers.
void carai_InitAIRank(Racer_t* racer);
// PLACEHOLDER: a computer truck out of play leaves the count.
void carAI_KillAI(Racer_t* racer);
// PLACEHOLDER: a human racer whose cabinet left the link is counted as a computer driver.
void carAI_HumanToAI(Racer_t* racer);
// PLACEHOLDER: an exploded human truck's first phase; nothing meanwhile.
void carAI_HandleHumanPhase1(Racer_t* racer);
// PLACEHOLDER: the computer driver's controls: toward the path's guide point ahead, easing off for the curve
// ahead, with the automatic gearbox and nitro.
void carAI_GenerateControls(Racer_t* racer);
// PLACEHOLDER: the steering and pedals of that driver for the racer (the gear untouched), shared with test
// drivers.
void carai_GuideControls(Racer_t* racer, RacerControls_t* out);
