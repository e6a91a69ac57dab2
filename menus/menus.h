// The operator menu system: the service-mode application the start-up cycle runs between games.
#pragma once

// Runs the menus to their end and returns 0. boardButtons 1: buttons from the I/O board; textConsole 1:
// the text console on the 3D board; mode 0 operator menu, 1 forced operator menu, 3 power-on self test,
// 5 audits.
int menus(int boardButtons, int textConsole, int mode);
// Keeps the version text the menus show.
void menus_VersionSet(const char* text);
