// Stand-in for the flames' module rows until the flames exist.
#pragma once

// PLACEHOLDER: module table and reset list rows of the flames.
int flame_ModuleInit(void);
void flame_Reset(void);
