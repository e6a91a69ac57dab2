// Stand-in for the announcer until its module exists.
#pragma once

// PLACEHOLDER: the announcer replaces this header and its file.
int announce_ModuleInit(void);
void announce_Reset(void);
