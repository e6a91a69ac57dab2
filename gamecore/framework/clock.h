// Game time in 60 Hz ticks: the race clock, the countdown timer, the exit delay and the alarms.
#pragma once

#include "vornt/base/linklist.h"

#include <cstdint>

#define CLOCK_NUM_ALARMS 32
#define CLOCK_TICKS_PER_SECOND 60

// A time as the HUD, the high-score tables and the race history take it.
typedef struct
{
    uint8_t nMinutes;
    uint8_t nSeconds;
    uint8_t nHundredths;
} ClockTime_t;

// An alarm: its callback runs once its ticks have passed; a positive result renews it for that many ticks.
struct Alarm_s
{
    unsigned nStartTime; // alarm tick count when set or renewed
    void* pUserData;     // the caller's, 0 when set
    int nUserData;       // the caller's, 0 when set
    int (*pCallback)(struct Alarm_s* alarm);
    int n60HzTicksRemaining;
    Link_t Link;
};

extern ClockTime_t Clock_GameClock; // counts up while the game clock runs
extern int Clock_nSecondCounter;    // whole seconds counted by the game clock since the last reset
extern int16_t Clock_nTimerSecs;    // countdown timer: seconds
extern int16_t Clock_nTimerInts;    // countdown timer: ticks within the second, 0..60
extern int Clock_bTimeout;          // the timer or the exit delay ran out
extern int Clock_bTimedGame;        // clock_StartAll also starts the timer
extern uint8_t Game_nFrameCount;    // ticks of the current update

// Module init: resets the clock; returns 1.
int clock_ModuleInit(void);
// Stops and clears every clock, timer and delay, and returns all 32 alarms to the free list.
void clock_Reset(void);
// Starts the game clock.
void clock_StartClock(void);
// Stops the game clock.
void clock_StopClock(void);
// Starts the game clock and, in a timed game, the timer.
void clock_StartAll(void);
// Sets the timer to secs seconds and clears the timeout.
void clock_SetTimer(int secs);
// Adds secs to the timer's seconds and cancels the exit delay.
void clock_AddToTimer(int secs);
// Sets the exit delay to secs seconds and clears the timeout.
void clock_SetExitDelay(int secs);
// Seconds left: 0 after a timeout, else the smaller of the timer and a pending exit delay.
int16_t clock_GetTimer(void);
// Sets an alarm that calls callback after ticks; null when all 32 were set since the last reset.
struct Alarm_s* clock_SetAlarm(int ticks, int (*callback)(struct Alarm_s* alarm));
// The frame's update: the frames passed times the ticks per frame.
void clock_Update(void);
// Advances alarms, timer, exit delay and game clock by ticks.
void clock_UpdateAll(uint8_t ticks);
// A time in hundredths.
unsigned clock_TimeToHundredths(const ClockTime_t* time);
// Hundredths as a time (minutes wrap after 255).
void clock_HundredthsToTime(ClockTime_t* out, unsigned hundredths);
// later - earlier as a time and in hundredths (0 when later is not after earlier).
unsigned clock_CalcSplitTime(ClockTime_t* out, const ClockTime_t* earlier, const ClockTime_t* later);
