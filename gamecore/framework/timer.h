// The game's timer module: 60ths of a second since module start, and the frame stopwatch.
#pragma once

// Module init: clears the tick count and starts the timer driver; returns 1.
int timer_ModuleInit(void);
// Stores and returns the 60ths of a second since the timer driver started.
int timer_Update(void);
// Restarts the frame stopwatch at the time-stamp counter now.
void timer_ResetHiResTimer(void);
// Seconds since the stopwatch restart, from the clock measured at start-up.
float timer_CheckHiResTimer(void);
// Busy-waits until the stopwatch reads fSecs or more; returns its reading then.
float timer_WaitHiResTimer(float fSecs);
