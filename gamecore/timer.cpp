// The game's timer module: a 60 Hz count since module start and the frame stopwatch on the time stamp.
#include "gamecore/timer.h"

#include "console/cpuspeed.h"

static int Timer_n60thSecs;
static unsigned Timer_nStampHigh;
static unsigned Timer_nStampLow;

int timer_ModuleInit(void)
{
    Timer_n60thSecs = 0;
    timer_driver_Init();
    Timer_nStampHigh = 0;
    Timer_nStampLow = 0;
    return 1;
}

int timer_Update(void)
{
    Timer_n60thSecs = timer_driver_60thSecsElapsed();
    return Timer_n60thSecs;
}

void timer_ResetHiResTimer(void)
{
    cpuTimeStamp(&Timer_nStampHigh, &Timer_nStampLow);
}

float timer_CheckHiResTimer(void)
{
    unsigned high, low, diffHigh, diffLow;
    cpuTimeStamp(&high, &low);
    // The low word alone: it wraps only after seconds, far beyond a frame.
    unsigned cycles = diffTime64(Timer_nStampHigh, Timer_nStampLow, high, low, &diffHigh, &diffLow);
    return (float)cycles * HardwareCaps_Data.fSecsPerClock;
}
