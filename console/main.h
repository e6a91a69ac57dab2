// The program's entry and its thread list: the game thread and every thread the program starts.
#pragma once

#include "platform/win32/win32.h"

#define MAIN_MAX_THREADS 8

extern HANDLE main_threadHandles[MAIN_MAX_THREADS];
extern int main_numThreadHandles;

// The entry: starts the game thread main2 with a 512 KB stack, records and names it, and sleeps until
// power-off. Returns 0.
int main_Start(void);
// Appends a started thread to main_threadHandles (ignored when the list is full).
void main_AddThreadHandle(HANDLE thread);
// The game thread: start-up, then the endless cycle of menus, hardware check and game.
void main2(void* arg);
