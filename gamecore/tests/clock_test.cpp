// Tests of game time: the race clock, countdown, exit delay and alarms.
//
// Game time: the race clock's minutes, seconds and hundredths, the countdown timer, the exit delay and
// the alarms, all in 60 Hz ticks as the main loop hands them over (two a frame).
#include "testsupport/lowtest.h"
#include "gamecore/framework/clock.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The game runs with rounding toward zero; the clock's float steps depend on it.
class Clock : public LowTest
{
  protected:
    // Clock_bTimedGame is on by default because the countdown runs only with it; a test that wants
    // it off clears it itself. s_calls is static and outlives a test, so it is emptied here.
    void SetUp() override
    {
        // The rounding mode belongs to the thread, not to the fixture, so the old one is kept for
        // TearDown; otherwise it would leak into later tests.
        m_nRounding = fegetround();
        fesetround(FE_TOWARDZERO);
        Clock_bTimedGame = 1;
        clock_ModuleInit();
        s_calls.clear();
    }
    void TearDown() override
    {
        fesetround(m_nRounding);
    }
    // Updates of 2 ticks; returns the update (1-based) at which the timeout was first seen, else 0.
    static int Frames(int n)
    {
        for (int i = 1; i <= n; i++)
        {
            // Only a change from clear to set counts. If the timeout is set on entry and stays
            // set, all n updates run and the result is 0; when it fires, the loop stops and the
            // remaining updates are not made.
            int before = Clock_bTimeout;
            clock_UpdateAll(2);
            if (!before && Clock_bTimeout)
                return i;
        }
        return 0;
    }
    static std::string Show(const ClockTime_t& t)
    {
        char s[16];
        snprintf(s, sizeof s, "%d:%02d.%02d", t.nMinutes, t.nSeconds, t.nHundredths);
        return s;
    }

    // Alarm callbacks record "name@update" and return what the test put in nUserData.
    static std::vector<std::string> s_calls;
    // SetUp leaves this count alone, so a test that compares recorded update numbers sets it to 0
    // first.
    static int s_nUpdate;
    // The return value is the renewal in ticks: 0 ends the alarm, a positive value runs it again
    // for that long.
    static int Record(Alarm_s* alarm)
    {
        s_calls.push_back((const char*)alarm->pUserData + std::string("@") + std::to_string(s_nUpdate));
        return alarm->nUserData;
    }
    // Asks for a renewal of 5 ticks after the reset has already freed the alarm, so the clock has
    // to drop the request.
    static int ResetInside(Alarm_s* alarm)
    {
        Record(alarm);
        clock_Reset(); // as a mode launch from an alarm does
        return 5;
    }
    // Passes on the null of a full alarm table. Only the pointer to name is stored, so the text
    // must live until the alarm's last call, as string literals do.
    static Alarm_s* Set(int ticks, const char* name, int renew, int (*callback)(Alarm_s*) = Record)
    {
        Alarm_s* alarm = clock_SetAlarm(ticks, callback);
        if (alarm)
        {
            EXPECT_EQ(nullptr, alarm->pUserData);
            EXPECT_EQ(0, alarm->nUserData);
            alarm->pUserData = (void*)name;
            alarm->nUserData = renew;
        }
        return alarm;
    }
    static void Updates(int n)
    {
        for (int i = 0; i < n; i++)
        {
            s_nUpdate++;
            clock_UpdateAll(2);
        }
    }

    int m_nRounding;
};

std::vector<std::string> Clock::s_calls;
int Clock::s_nUpdate;

TEST_F(Clock, GameClockCountsHundredthsFromTicks)
{
    clock_StartClock();
    std::vector<int> hundredths;
    for (int i = 0; i < 4; i++)
    {
        clock_UpdateAll(2);
        hundredths.push_back(Clock_GameClock.nHundredths);
    }
    // Two ticks are 3.33 hundredths. The third update should reach 10.0, but truncated steps leave
    // it just below, so 9 shows; the fourth reaches 13.33 and shows 13.
    EXPECT_EQ((std::vector<int>{3, 6, 9, 13}), hundredths);
    Frames(26);
    EXPECT_EQ("0:00.99", Show(Clock_GameClock)) << "the carried fraction keeps falling just short";
    Frames(30);
    EXPECT_EQ("0:01.99", Show(Clock_GameClock));
    EXPECT_EQ(1, Clock_nSecondCounter);
    EXPECT_EQ(2, Game_nFrameCount);

    // 3600 ticks add one minute to the 1.99 seconds shown, which carries the seconds into the
    // minutes. The second counter runs on past 59.
    Frames(1800);
    EXPECT_EQ(1, Clock_GameClock.nMinutes) << Show(Clock_GameClock);
    EXPECT_EQ(Clock_nSecondCounter, Clock_GameClock.nMinutes * 60 + Clock_GameClock.nSeconds);

    clock_StopClock();
    std::string stopped = Show(Clock_GameClock);
    Frames(10);
    EXPECT_EQ(stopped, Show(Clock_GameClock));
    clock_Reset();
    EXPECT_EQ("0:00.00", Show(Clock_GameClock));
    EXPECT_EQ(0, Clock_nSecondCounter);
}

TEST_F(Clock, HundredthsAndTimesConvert)
{
    // A minute is 6000 hundredths, so 6123 is 1 minute and 123 hundredths, or 1:01.23. 1536000 is
    // 256 minutes, which wraps to 0.
    struct Case
    {
        unsigned hundredths;
        const char* time;
    } cases[] = {
        {0, "0:00.00"},       {1, "0:00.01"},         {99, "0:00.99"},      {100, "0:01.00"},
        {5999, "0:59.99"},    {6000, "1:00.00"},      {6123, "1:01.23"},    {35999, "5:59.99"},
        {359999, "59:59.99"}, {1530000, "255:00.00"}, {1536000, "0:00.00"}, // minutes are a byte
    };
    for (int mode : {FE_TOWARDZERO, FE_TONEAREST})
    {
        fesetround(mode);
        for (const Case& c : cases)
        {
            ClockTime_t t;
            clock_HundredthsToTime(&t, c.hundredths);
            EXPECT_EQ(c.time, Show(t)) << c.hundredths;
            // A wrapped time has lost its minutes and cannot be turned back, so the return trip
            // stops at 255 minutes.
            if (c.hundredths <= 1530000)
            {
                EXPECT_EQ(c.hundredths, clock_TimeToHundredths(&t));
            }
        }
    }
}

TEST_F(Clock, SplitTimeIsNeverNegative)
{
    // These are 5999 and 6123 hundredths, 124 apart. The result is unsigned, so a swapped pair has
    // to be held at 0 or it would wrap to a huge split.
    ClockTime_t earlier = {0, 59, 99}, later = {1, 1, 23}, split;
    EXPECT_EQ(124u, clock_CalcSplitTime(&split, &earlier, &later));
    EXPECT_EQ("0:01.24", Show(split));
    EXPECT_EQ(0u, clock_CalcSplitTime(&split, &later, &earlier));
    EXPECT_EQ("0:00.00", Show(split));
    EXPECT_EQ(0u, clock_CalcSplitTime(&split, &later, &later));
}

TEST_F(Clock, TimerCountsDownToATimeout)
{
    clock_SetTimer(3);
    clock_StartAll();
    clock_UpdateAll(2);
    EXPECT_EQ(2, Clock_nTimerSecs) << "the first update already takes a second";
    EXPECT_EQ(58, Clock_nTimerInts);
    // The first update borrowed a second as 60 ticks and used 2 of them. That leaves 2 * 60 + 58 =
    // 178 ticks, or 89 updates.
    EXPECT_EQ(89, Frames(1000)) << "the 90th update in all";
    EXPECT_EQ(0, Clock_nTimerSecs);
    EXPECT_EQ(0, Clock_nTimerInts);
    EXPECT_EQ(0, clock_GetTimer());
    // The timeout flag is still set here, so a nonzero result would mean that it dropped and rose
    // again.
    EXPECT_EQ(0, Frames(100)) << "a run-out timer stays put";

    clock_SetTimer(1);
    EXPECT_EQ(0, Clock_bTimeout) << "setting the timer clears the timeout";
    EXPECT_EQ(1, clock_GetTimer());
    // The timer still runs from the earlier start: 60 ticks at 2 an update.
    EXPECT_EQ(30, Frames(100));
}

TEST_F(Clock, TimerRunsOnlyInATimedGame)
{
    Clock_bTimedGame = 0;
    clock_SetTimer(1);
    clock_StartAll();
    EXPECT_EQ(0, Frames(100));
    EXPECT_EQ(1, clock_GetTimer());
    clock_StartClock();
    EXPECT_EQ(0, Frames(100)) << "the game clock alone leaves the timer";
}

TEST_F(Clock, ExitDelayRunsOnItsOwnAndShowsWhenShorter)
{
    clock_SetTimer(30);
    clock_StartAll();
    clock_SetExitDelay(5);
    EXPECT_EQ(5, clock_GetTimer()) << "the smaller of the two";
    // No update has run since the timer was set, so the sum is exactly 30 + 10.
    clock_AddToTimer(10);
    EXPECT_EQ(40, clock_GetTimer()) << "a checkpoint bonus cancels the exit delay";

    clock_SetTimer(3);
    clock_SetExitDelay(5);
    EXPECT_EQ(3, clock_GetTimer());

    clock_Reset();
    clock_SetExitDelay(1); // runs without being started
    EXPECT_EQ(30, Frames(100));
    EXPECT_EQ(0, clock_GetTimer());
}

TEST_F(Clock, AlarmsFireAndRenew)
{
    s_nUpdate = 0;
    Set(5, "five", 4);
    Set(1, "once", 0);
    Updates(6);
    // The 5 ticks go 3, 1, -1 and fire on the third update; the renewal of 4 goes 2, 0 and fires
    // on the fifth.
    EXPECT_EQ((std::vector<std::string>{"once@1", "five@3", "five@5"}), s_calls);

    Alarm_s* alarm = Set(2, "renewed", 3);
    // Six updates of 2 ticks have passed since the module started.
    EXPECT_EQ(12u, alarm->nStartTime) << "set at the alarm tick count";
    Updates(1);
    EXPECT_EQ(14u, alarm->nStartTime) << "renewed at the alarm tick count of its update";
    // The renewed alarm keeps its full 3 ticks, as the update that renews it does not count it
    // down as well.
    EXPECT_EQ(3, alarm->n60HzTicksRemaining);
}

TEST_F(Clock, ThirtyTwoAlarmsPerMode)
{
    for (int i = 0; i < CLOCK_NUM_ALARMS; i++)
        ASSERT_NE(nullptr, Set(2, "a", 0)) << i;
    EXPECT_EQ(nullptr, Set(2, "too many", 0));
    Updates(1);
    EXPECT_EQ(32u, s_calls.size());
    EXPECT_EQ(nullptr, Set(2, "spent", 0)) << "a finished alarm comes back only with the next reset";
    clock_Reset();
    for (int i = 0; i < CLOCK_NUM_ALARMS; i++)
        ASSERT_NE(nullptr, Set(2, "b", 0)) << i;
}

TEST_F(Clock, ResetFromAnAlarmEndsTheWalk)
{
    s_nUpdate = 0;
    Set(2, "resets", 0, ResetInside);
    Set(2, "after", 0);
    Updates(1);
    EXPECT_EQ((std::vector<std::string>{"resets@1"}), s_calls) << "the reset freed every alarm";
    // These 10 ticks would be enough for the refused 5-tick renewal to fire.
    Updates(5);
    EXPECT_EQ(1u, s_calls.size());
    // All the slots must be free again, including that of the alarm whose callback did the reset.
    for (int i = 0; i < CLOCK_NUM_ALARMS; i++)
        ASSERT_NE(nullptr, Set(2, "new", 0)) << i;
    EXPECT_EQ(nullptr, Set(2, "too many", 0));
}
} // namespace
