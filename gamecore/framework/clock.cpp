// Game time in 60 Hz ticks: race clock, countdown timer, exit delay and a pool of alarms.
#include "gamecore/framework/clock.h"

#include "gamecore/framework/flasher.h"

#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/xmath.h"

#include <cstddef>

static const float _Clock60HZ_To_100HZ = 1.6666666f; // hundredths per tick

ClockTime_t Clock_GameClock;
// Whole seconds the race clock has run; unlike nSeconds it does not go back to 0 at each minute.
int Clock_nSecondCounter;
// The time left is nTimerSecs * 60 + nTimerInts ticks; the exit delay is held the same way.
int16_t Clock_nTimerSecs;
int16_t Clock_nTimerInts;
// Raised by whichever countdown runs out, the timer or the exit delay.
int Clock_bTimeout;
int Clock_bTimedGame;
uint8_t Game_nFrameCount;

static int Clock_bClockRunning;
static int Clock_bTimerRunning;
// The part of a hundredth carried from one update to the next.
static float Clock_fFraction;
static int16_t Clock_nExitDelaySecs;
static int16_t Clock_nExitDelayInts;
static uint8_t Clock_nTicks;
static unsigned Clock_nAlarmTicks;
static unsigned Clock_nResets; // lets an alarm walk notice a reset made by one of its callbacks

static struct Alarm_s Clock_aAlarms[CLOCK_NUM_ALARMS];
static LinkRoot_t Clock_ActiveAlarms;
static LinkRoot_t Clock_FreeAlarms;

int clock_ModuleInit(void)
{
    clock_Reset();
    return 1;
}

// Stops and clears everything except Clock_bTimedGame. All alarms return to the free list, so
// pointers obtained from clock_SetAlarm no longer stand for a pending alarm.
void clock_Reset(void)
{
    Clock_bTimeout = 0;
    Clock_bClockRunning = 0;
    Clock_bTimerRunning = 0;
    Clock_fFraction = 0.0f;
    Clock_GameClock = ClockTime_t{};
    Clock_nExitDelaySecs = 0;
    Clock_nExitDelayInts = 0;
    Clock_nTimerSecs = 0;
    Clock_nTimerInts = 0;
    Clock_nSecondCounter = 0;
    Clock_nTicks = 0;
    Clock_nAlarmTicks = 0;
    Clock_nResets++;
    linklist_InitRoot(&Clock_ActiveAlarms, offsetof(struct Alarm_s, Link));
    linklist_InitRoot(&Clock_FreeAlarms, offsetof(struct Alarm_s, Link));
    linklist_InitPool(&Clock_FreeAlarms, Clock_aAlarms, sizeof Clock_aAlarms[0], CLOCK_NUM_ALARMS);
}

void clock_StartClock(void)
{
    Clock_bClockRunning = 1;
}

void clock_StopClock(void)
{
    Clock_bClockRunning = 0;
}

void clock_StartAll(void)
{
    Clock_bClockRunning = 1;
    if (Clock_bTimedGame)
        Clock_bTimerRunning = 1;
}

// Only loads the timer; it counts down once clock_StartAll has run in a timed game.
void clock_SetTimer(int secs)
{
    Clock_nTimerSecs = (int16_t)secs;
    Clock_nTimerInts = 0;
    Clock_bTimeout = 0;
}

void clock_AddToTimer(int secs)
{
    Clock_nTimerSecs = (int16_t)(Clock_nTimerSecs + secs);
    // Extra time cancels a pending exit, but a timeout already raised stays raised.
    Clock_nExitDelaySecs = 0;
    Clock_nExitDelayInts = 0;
}

void clock_SetExitDelay(int secs)
{
    Clock_nExitDelaySecs = (int16_t)secs;
    Clock_nExitDelayInts = 0;
    Clock_bTimeout = 0;
}

int16_t clock_GetTimer(void)
{
    if (Clock_bTimeout)
        return 0;
    int delayPending = Clock_nExitDelaySecs != 0 || Clock_nExitDelayInts != 0;
    // While an exit is pending the smaller value is returned: timer 30 with delay 5 gives 5, timer
    // 3 with delay 5 gives 3.
    if (delayPending && Clock_nTimerSecs >= Clock_nExitDelaySecs)
        return Clock_nExitDelaySecs;
    return Clock_nTimerSecs;
}

struct Alarm_s* clock_SetAlarm(int ticks, int (*callback)(struct Alarm_s* alarm))
{
    // The pool is fixed, so callers must be ready for NULL when no alarm is free.
    struct Alarm_s* alarm = (struct Alarm_s*)linklist_RemoveHead(&Clock_FreeAlarms);
    if (!alarm)
    {
        dbgprint_Printf("Clock: Unable to allocate alarm\n");
        return NULL;
    }
    alarm->nStartTime = Clock_nAlarmTicks;
    alarm->pUserData = NULL;
    alarm->nUserData = 0;
    alarm->pCallback = callback;
    alarm->n60HzTicksRemaining = ticks;
    linklist_AddTail(&Clock_ActiveAlarms, alarm);
    return alarm;
}

void clock_Update(void)
{
    // The product is cut to 8 bits, so one update covers at most 255 ticks.
    clock_UpdateAll((uint8_t)(Gameloop_nDeltaFrames * Gameloop_nTargetFieldsPerFrame));
}

// Counts a countdown of seconds and ticks down by ticks; 1 when it ran out (then both are 0).
static int _CountDown(int16_t* secs, int16_t* ints, uint8_t ticks)
{
    *ints = (int16_t)(*ints - ticks);
    // From 5 s and 0 ticks, one tick gives 4 s and 59. A full minute of ticks later the pair reads
    // 3 s and 60, not 4 s and 0, and the countdown ends after exactly 300 ticks. One second is
    // borrowed per call; after a larger step ints stays negative and later calls make it up.
    if (*ints > 0)
        return 0;
    *secs = (int16_t)(*secs - 1);
    if (*secs < 0)
    {
        *secs = 0;
        *ints = 0;
        return 1;
    }
    *ints = (int16_t)(*ints + CLOCK_TICKS_PER_SECOND);
    return 0;
}

static void _RunAlarms(uint8_t ticks)
{
    unsigned resets = Clock_nResets;
    struct Alarm_s* next;
    for (struct Alarm_s* alarm = (struct Alarm_s*)linklist_GetHead(&Clock_ActiveAlarms); alarm; alarm = next)
    {
        // Fetched before the callback, since this alarm may leave the list below.
        next = (struct Alarm_s*)linklist_GetNext(&Clock_ActiveAlarms, alarm);
        alarm->n60HzTicksRemaining -= ticks;
        if (alarm->n60HzTicksRemaining > 0)
            continue;
        // The result is the number of ticks until the next call; 0 or less ends the alarm.
        int renew = alarm->pCallback(alarm);
        // A callback that launched a mode reset the clock: every alarm is free again and the walk is over.
        if (Clock_nResets != resets)
            return;
        if (renew > 0)
        {
            alarm->nStartTime = Clock_nAlarmTicks;
            alarm->n60HzTicksRemaining = renew;
        }
        else
            linklist_Remove(&Clock_ActiveAlarms, alarm); // back to the free list only at the next reset
    }
}

void clock_UpdateAll(uint8_t ticks)
{
    Clock_nTicks = ticks;
    Game_nFrameCount = ticks;
    flasher_Update(ticks);

    Clock_nAlarmTicks += ticks;
    // Alarms run before the countdowns, so a running timer set by a callback already loses this
    // update's ticks.
    _RunAlarms(ticks);

    // A countdown at zero is idle; without this test it would raise the timeout again on every
    // update.
    if (Clock_bTimerRunning && (Clock_nTimerSecs != 0 || Clock_nTimerInts != 0) &&
        _CountDown(&Clock_nTimerSecs, &Clock_nTimerInts, ticks))
        Clock_bTimeout = 1;
    if ((Clock_nExitDelaySecs != 0 || Clock_nExitDelayInts != 0) &&
        _CountDown(&Clock_nExitDelaySecs, &Clock_nExitDelayInts, ticks))
        Clock_bTimeout = 1;

    // Stopping the race clock holds back only the part below; alarms, timer and exit delay have
    // already advanced.
    if (!Clock_bClockRunning)
        return;
    // One tick gives 1.67, so 1 is counted and 0.67 kept; the next gives 2.33 and counts 2. Three
    // ticks thus come to about 5 hundredths without drift from truncation.
    float x = (float)ticks * _Clock60HZ_To_100HZ + Clock_fFraction;
    int h = xmath_Trunc(x);
    Clock_fFraction = x - (float)h;
    int hundredths = Clock_GameClock.nHundredths + h;
    int seconds = Clock_GameClock.nSeconds;
    // A loop, because 255 ticks are 425 hundredths and carry several seconds.
    while (hundredths >= 100)
    {
        hundredths -= 100;
        seconds++;
        Clock_nSecondCounter++;
    }
    while (seconds >= 60)
    {
        seconds -= 60;
        Clock_GameClock.nMinutes++;
    }
    Clock_GameClock.nHundredths = (uint8_t)hundredths;
    Clock_GameClock.nSeconds = (uint8_t)seconds;
}

unsigned clock_TimeToHundredths(const ClockTime_t* time)
{
    // 1 min 2 s 3 hundredths gives 6000 + 200 + 3 = 6203.
    return time->nHundredths + 100u * time->nSeconds + 6000u * time->nMinutes;
}

void clock_HundredthsToTime(ClockTime_t* out, unsigned hundredths)
{
    // The added 0.001 keeps float error from truncating to the value below. For 6203, s is 62.031
    // and m about 1.034, giving 1 min, 2 s and 3 hundredths.
    float s = (float)hundredths * 0.01f + 0.001f;
    int wholeSecs = xmath_Trunc(s);
    float m = (float)wholeSecs * 0.016666668f + 0.001f;
    int wholeMins = xmath_Trunc(m);
    out->nMinutes = (uint8_t)wholeMins;
    out->nSeconds = (uint8_t)xmath_Trunc((m - (float)wholeMins) * 60.0f);
    out->nHundredths = (uint8_t)xmath_Trunc((s - (float)wholeSecs) * 100.0f);
}

unsigned clock_CalcSplitTime(ClockTime_t* out, const ClockTime_t* earlier, const ClockTime_t* later)
{
    unsigned a = clock_TimeToHundredths(earlier);
    unsigned b = clock_TimeToHundredths(later);
    // Times in the wrong order give 0 instead of wrapping around; 1050 and 1225 give 175.
    unsigned d = a < b ? b - a : 0;
    clock_HundredthsToTime(out, d);
    return d;
}
