// Credit gate: whether a start press may start or continue a game, spending credits or logging free play.
#pragma once

// Start buttons and the throttle pressed as a button.
#define MONEY_START_MASK 0x1001800u

// Module table row "MONEY": installs the operator's pricing, arms the gate for a start, reads free play.
int money_ModuleInit(void);
// Reset list row: nothing to do.
void money_Reset(void);
// Arms the gate with the credits a start costs; discards pending start presses.
void money_SetInfoStart(void);
// Arms the gate with the credits a continue costs; discards pending start presses.
void money_SetInfoContinue(void);
// 1 in free play.
int money_GetFreePlay(void);
// Credits still missing for the armed offer, 0 when there are enough.
unsigned money_CreditsMissing(void);
// Once a frame in attract mode: 1 when a start press may start a game now (credits spent or free play).
int money_Monitor(void);
