// Stand-ins for the screens of the menus not built yet: the switch test as an entry screen.
#pragma once

// PLACEHOLDER entry screen: a title and a line that returns (or leaves the menus as the entry screen).
void menu_switches(int nMessage, int x);
