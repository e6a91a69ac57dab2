// The game's timer module: a 60 Hz count since module start and the frame stopwatch on the time stamp.
#include "gamecore/framework/timer.h"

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

float timer_WaitHiResTimer(float fSecs)
{
    float secs = timer_CheckHiResTimer();
    if (secs >= fSecs)
        return secs;
    // The first cycle count that reads fSecs, as the reading rounds, so that the wait ends on it exactly.
    const float perClock = HardwareCaps_Data.fSecsPerClock;
    if (perClock > 0.0f && fSecs / perClock < 4e9f)
    {
        unsigned cycles = (unsigned)(fSecs / perClock);
        while ((float)cycles * perClock < fSecs)
            cycles++;
        while (cycles > 0 && (float)(cycles - 1) * perClock >= fSecs)
            cycles--;
        const uint64_t goal = ((uint64_t)Timer_nStampHigh << 32 | Timer_nStampLow) + cycles;
        cpuTimeStampGoal((unsigned)(goal >> 32), (unsigned)goal);
    }
    while (secs < fSecs)
        secs = timer_CheckHiResTimer();
    return secs;
}
