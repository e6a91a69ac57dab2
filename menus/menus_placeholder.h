// Stand-ins for the parts of the menus not built yet: the start-up cycle's menus run, the entry screens,
// the menu sounds and the pricing's credits to start.
#pragma once

// PLACEHOLDER: what the start-up cycle calls in place of menus() until the entry screens exist: pets the
// I/O thread's watchdog and waits half a second. Returns 0.
int menus_StartupStandIn(int nTarget, int nDisplay, int nEntry);

// PLACEHOLDER entry screens: a title and one line that leaves the menus ("START THE GAME" on the operator
// menu, none in forced mode); the self test leaves at its first tick.
void menu_operator(int nMessage, int x);
void menu_diag(int nMessage, int x);
void menu_post(int nMessage, int x);
void menu_switches(int nMessage, int x);
void menu_audits(int nMessage, int x);

// PLACEHOLDER menu sounds: the click and the sound driver's start and stop do nothing.
void menusound_Init(void);
void menusound_Term(void);
void menusound_Play(int nButtonId);

// PLACEHOLDER: the credits a start costs, from the coin module until the pricing menu exists.
int menu_coinage_GetCreditsToStart(void);
