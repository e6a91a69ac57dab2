// Stand-ins for the screens of the menus not built yet: the switch test and the audits menu as entry
// screens, and the pricing's credits to start.
#pragma once

// PLACEHOLDER entry screens: a title and a line that returns (or leaves the menus as the entry screen).
void menu_switches(int nMessage, int x);
void menu_audits(int nMessage, int x);

// PLACEHOLDER: the credits a start costs, from the coin module until the pricing menu exists.
int menu_coinage_GetCreditsToStart(void);
