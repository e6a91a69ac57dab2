// The clock screen over the cabinet's clock and the power-on self test, driven by scripted buttons.
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"
#include "platform/win32/win32.h"

namespace
{
using B = ScriptedBoard;

// The weekday stays 0; SetSystemTime ignores that field and works from the date.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = (WORD)day;
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    t.wSecond = (WORD)second;
    return t;
}

// Reads the cabinet's clock, while Shown reads the screen. The two differ while a changed time
// waits to be started, and the tests compare them separately.
SYSTEMTIME Now()
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    return t;
}

class ClockScreen : public MenusTest
{
  protected:
    // Sets the cabinet's clock and opens the clock screen.
    void Show(const SYSTEMTIME& t)
    {
        SYSTEMTIME copy = t;
        ASSERT_TRUE(SetSystemTime(&copy));
        Open(0);
        ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
        ASSERT_TRUE(Choose("SET TIME AND DATE"));
    }
    static std::string Shown()
    {
        // The text is 30 characters wide because a one-digit hour is padded with a blank.
        return screen_Row(30).substr(4, 30);
    }
    static int StartNowFg()
    {
        int x, y;
        // -1 stands for a line that is not on the screen.
        return screen_Find("START CLOCK NOW", &x, &y) ? screen_Fg(x, y) : -1;
    }
};

TEST_F(ClockScreen, ShowsTheCabinetClock)
{
    Show(Time(2024, 3, 15, 13, 45, 30));
    EXPECT_EQ(" 1:45:30 pm, Fri, Mar 15, 2024", Shown());
    EXPECT_EQ(MENUUTIL_WHITE, screen_Fg(4, 30));
    // Dark grey marks the line as disabled: there is nothing to start while the clock runs.
    EXPECT_EQ(MENUUTIL_DARK_GREY, StartNowFg());
    plat_ClockAdvanceNs(1000000000ull);
    // Moving the clock alone draws nothing; the frames are needed for the slow tick to come round
    // and redraw the line.
    for (int i = 0; i < 61; i++)
        Frame();
    EXPECT_EQ(" 1:45:31 pm, Fri, Mar 15, 2024", Shown()) << "the slow tick redraws it running";
}

// From 30 seconds, two steps set the shown time to 32 and hold it there. Three seconds pass on the
// cabinet's clock, which reads 33 until START CLOCK NOW puts it to 32.
TEST_F(ClockScreen, ChangingTheSecondsWaitsForStartClockNow)
{
    Show(Time(2024, 3, 15, 0, 5, 30));
    EXPECT_EQ("12:05:30 am, Fri, Mar 15, 2024", Shown());
    ASSERT_TRUE(Choose("SET SECONDS"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(MENUUTIL_GREY, StartNowFg()) << "selectable now";
    plat_ClockAdvanceNs(3000000000ull);
    for (int i = 0; i < 61; i++)
        Frame();
    EXPECT_EQ("12:05:32 am, Fri, Mar 15, 2024", Shown()) << "the shown clock waits";
    EXPECT_EQ(33, Now().wSecond) << "the cabinet's clock runs on until started";

    // Starting the clock moves it back from 33 to 32, so the power-on time must move by the same
    // amount or the running time would change.
    const long long sincePowerOn = menuutil_CalendarNow() - Menuutil_Settings.nPowerupTime;
    ASSERT_TRUE(Choose("START CLOCK NOW"));
    EXPECT_EQ(32, Now().wSecond);
    EXPECT_EQ(5, Now().wMinute);
    Frame();
    EXPECT_EQ(MENUUTIL_DARK_GREY, StartNowFg());
    int x, y;
    ASSERT_TRUE(screen_Find("RETURN TO PREVIOUS MENU", &x, &y));
    EXPECT_EQ(y, CurrentRow()) << "the cursor left the disabled line";
    EXPECT_EQ(sincePowerOn, menuutil_CalendarNow() - Menuutil_Settings.nPowerupTime)
        << "setting the clock keeps the time since power-on";
}

TEST_F(ClockScreen, LeavingAStoppedClockStartsIt)
{
    Show(Time(2030, 6, 1, 9, 0, 0));
    ASSERT_TRUE(Choose("SET MINUTES"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    // The new minute is still only on the screen; the CREDIT press that leaves it writes it to the
    // cabinet's clock.
    EXPECT_EQ(0, Now().wMinute);
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(1, Now().wMinute);
    EXPECT_EQ(9, Now().wHour);
}

TEST_F(ClockScreen, OtherFieldsSetTheClockAtOnceAndTheDayFollowsTheMonth)
{
    Show(Time(2000, 1, 31, 23, 10, 0));
    ASSERT_TRUE(Choose("SET HOUR"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_NE(std::string::npos, screen_Row(10).find("12 am"));
    EXPECT_FALSE(Press(B::kTest));
    // The hour wraps from 23 to 0 without carrying into the date, which stays at January 31.
    EXPECT_EQ(0, Now().wHour);
    EXPECT_EQ("12:10:00 am, Mon, Jan 31, 2000", Shown());

    ASSERT_TRUE(Choose("SET MONTH"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    // January 31 has no counterpart in February, so the day is held to 29; moving on to 2001 then
    // holds it to 28.
    EXPECT_EQ("12:10:00 am, Tue, Feb 29, 2000", Shown()) << "2000 is a leap year";
    EXPECT_EQ(29, Now().wDay);
    ASSERT_TRUE(Choose("SET YEAR"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("12:10:00 am, Wed, Feb 28, 2001", Shown());
    ASSERT_TRUE(Choose("SET DATE"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(28, Now().wDay) << "the date stops at the month's length";
}

// 2100 and 1900 divide by 100 but not by 400, so their February has 28 days, while 2000 has 29.
// Weekdays count from Sunday as 0: January 1, 1900 was a Monday, 1.
TEST(ClockCalendar, MonthLengthsAndWeekdays)
{
    const struct
    {
        int year, month, days;
    } months[] = {{2000, 2, 29}, {2100, 2, 28}, {1900, 2, 28}, {2004, 2, 29}, {2023, 4, 30}, {2023, 12, 31}};
    for (const auto& m : months)
        EXPECT_EQ(m.days, menu_timedate_MonthDays(m.month, m.year)) << m.year << "-" << m.month;
    const struct
    {
        int year, month, day, weekday;
    } dates[] = {{1900, 1, 1, 1}, {2000, 2, 29, 2}, {2049, 12, 31, 5}, {2024, 3, 15, 5}, {1999, 12, 31, 5}};
    for (const auto& d : dates)
        EXPECT_EQ(d.weekday, menu_timedate_Weekday(d.year, d.month, d.day))
            << d.year << "-" << d.month << "-" << d.day;
}

// The power-on self test ---------------------------------------------------------------------------

class SelfTest : public MenusTest
{
  protected:
    // Runs frames until the menus end (the screen is kept for reading); the frames it took, or -1.
    int RunToEnd(unsigned raw = 0, int limit = 30)
    {
        for (int f = 1; f <= limit; f++)
        {
            // The button is down in the second frame only, so it counts as one press made after
            // the first frame has run.
            board.nButtons = f == 2 ? raw : 0;
            if (menus_Frame())
                return f;
        }
        return -1;
    }
    static int LineFg(int i)
    {
        // The lines stand two rows apart from row 10, so the fourth, index 3, is in row 16.
        return screen_Fg(6, 10 + 2 * i);
    }
};

TEST_F(SelfTest, EveryLinePassesAndTheMenusEndByThemselves)
{
    Open(3);
    EXPECT_TRUE(screen_Find("POWER-ON SELF TEST"));
    const int frames = RunToEnd();
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, 12);
    const char* labels[] = {"GRAPHICS SUBSYSTEM", "AUDIO SUBSYSTEM", "I/O SUBSYSTEM", "VIDEO SUBSYSTEM"};
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(labels[i]);
        // Each label is padded to 22 characters, and the 6 of "PASSED" make up the 28 compared.
        EXPECT_EQ(std::string(labels[i]) + std::string(22 - strlen(labels[i]), ' ') + "PASSED",
                  screen_Row(10 + 2 * i).substr(6, 28));
        EXPECT_EQ(MENUUTIL_GREEN, LineFg(i));
    }
    EXPECT_EQ(std::string(22, ' '), screen_Row(18).substr(6, 22)) << "the last record's line";
    EXPECT_TRUE(screen_Find("TESTS COMPLETED"));
}

// The press comes after the first test and the menus end by frame 4. The second line is left
// unchecked, because only the first must have passed and only the last two must be untouched.
TEST_F(SelfTest, TestOrCreditSkipsTheRemainingTests)
{
    for (unsigned button : {B::kTest, B::kCredit})
    {
        SCOPED_TRACE(button);
        Open(3);
        const int frames = RunToEnd(button);
        ASSERT_GT(frames, 0);
        EXPECT_LE(frames, 4);
        EXPECT_EQ(MENUUTIL_GREEN, LineFg(0));
        EXPECT_EQ(MENUUTIL_GREY, LineFg(2)) << "never tested";
        EXPECT_EQ(MENUUTIL_GREY, LineFg(3));
        EXPECT_FALSE(screen_Find("TESTS COMPLETED"));
        // Closed here so that the second button meets a fresh self test.
        menus_Close();
        open = false;
    }
}

TEST_F(SelfTest, AGraphicsFailureStaysOnScreen)
{
    Open(3);
    const textlib_jumptable_t saved = Textlib_jumptable;
    // Replaced only after Open, so the console itself starts normally and just the self test's own
    // call fails.
    Textlib_jumptable.Init = [] { return 1; };
    Frame();
    Frame();
    EXPECT_NE(std::string::npos, screen_Row(10).find("QUERYING GRAPHICS")) << screen_Text();
    EXPECT_EQ(MENUUTIL_WHITE, LineFg(0));
    // A passing run ends within 12 frames, so 20 frames without an end show that the failure holds
    // the screen.
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(Frame());
    // The table is shared by the program. Only EXPECT checks stand since the replacement, and they
    // do not leave the test, so this line is reached even when one fails.
    Textlib_jumptable.Init = saved.Init;
    EXPECT_NE(std::string::npos, screen_Row(10).find("FAILED"));
    EXPECT_EQ(MENUUTIL_RED, LineFg(0));
    EXPECT_EQ(MENUUTIL_GREEN, LineFg(3)) << "the other tests still run";
    EXPECT_TRUE(screen_Find("TESTS COMPLETED"));
    for (unsigned raw : {B::kTest, B::kCredit, 0u})
        EXPECT_FALSE(Press(raw)) << "neither TEST nor CREDIT leaves";
    EXPECT_TRUE(screen_Find("TESTS COMPLETED"));
}
} // namespace
