// Tests of the audits and utilities menus and the floppy audit report.
//
// The audits menu, its page viewer and the utilities menu driven by scripted buttons and read back from the
// console, and the floppy audit report: its names, its text against a golden file, and a failing disk.
#include "gamecore/framework/audits.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"
#include "platform/fs/fs.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using B = ScriptedBoard;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// callers must check for that themselves.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixture track and truck tables of the tests' own, installed over the game's for one test.
class AuditsTest : public MenusTest
{
  protected:
    // The tables are program-wide, so SetUp copies them whole before renaming anything and
    // TearDown copies them back. Without that, later tests in the same program would see the
    // fixture's names and flags.
    struct _TrackInfo_s savedTracks[RACE_NUM_TRACKS];
    struct TruckData_s savedTrucks[TRUCKS_NUM_TRUCKS];

    void SetUp() override
    {
        MenusTest::SetUp();
        memcpy(savedTracks, Tracks_aInfo, sizeof savedTracks);
        memcpy(savedTrucks, Trucks_aInfo, sizeof savedTrucks);
        // Six visible tracks: every third one of the table, the rest hidden.
        for (int t = 0; t < RACE_NUM_TRACKS; t++)
        {
            snprintf(Tracks_aInfo[t].pszTrackName, sizeof Tracks_aInfo[t].pszTrackName, "Course %c", 'A' + t);
            // Indices 1, 4, 7, 10, 13 and 16 stay visible, which makes them Course B, E, H, K, N
            // and Q. The flags are overwritten whole, so no other flag of the game's table
            // survives during a test.
            Tracks_aInfo[t].nFlags = t % 3 == 1 ? 0 : TRACKS_FLAG_HIDDEN;
        }
        for (int i = 0; i < TRUCKS_NUM_TRUCKS; i++)
            snprintf(Trucks_aInfo[i].pszTruckName, sizeof Trucks_aInfo[i].pszTruckName, "Rig %02i", i + 1);
        // A count of 0 with a limit of -1 arms no fault. It is cleared here and again in TearDown,
        // so one test's failing disk cannot reach the next.
        plat_FsInjectWriteFault(0, 0, -1);
    }
    void TearDown() override
    {
        MenusTest::TearDown();
        plat_FsInjectWriteFault(0, 0, -1);
        memcpy(Tracks_aInfo, savedTracks, sizeof savedTracks);
        memcpy(Trucks_aInfo, savedTrucks, sizeof savedTrucks);
    }
    // Returns the text from "PAGE " to the last non-blank of its row, or an empty string if no
    // page line is shown, so a missing line fails the comparison and x and y are not read unset.
    std::string PageLine()
    {
        int x, y;
        if (!screen_Find("PAGE ", &x, &y))
            return "";
        const std::string row = screen_Row(y);
        // With x at 10 and "PAGE 1 OF 6" ending in column 20, the length is 20 + 1 - 10 = 11.
        return row.substr(x, row.find_last_not_of(' ') + 1 - x);
    }
};

// Results are rounded: 2 of 3 is 66.7 and gives 67. A whole of 0 gives 0. The cast case wraps
// 4000000000 to -294967296, and 200000000000 over that is about -678.04, hence -678.
TEST(AuditPercent, IsDefinedForEveryInput)
{
    const struct
    {
        int num, den, expected;
    } cases[] = {
        {1, 3, 33},
        {2, 3, 67},
        {0, 3, 0},
        {5, 0, 0},
        {0, 0, 0},
        {3, 3, 100},
        {7, 2, 350},                 // more than the whole: the nitro time used may exceed the time got
        {30000000, 60000000, 50},    // the large-number path
        {30000000, 7, 428571429},    // large over a whole below 100: no division by 0
        {2000000000, 1, 2147483647}, // beyond an int: the largest
        {2000000000, (int)4000000000u, -678}, // a whole past 2^31 reads negative: still the large path
        {30000000, -99, -30303029},           // a whole whose hundredth is 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, menu_audits_CalcPercent(c.num, c.den)) << c.num << "/" << c.den;
}

// Each visible track has one page, so six of them give "OF 6"; a hidden track that slipped in
// would change both the count and the page on which Course Q appears.
TEST_F(AuditsTest, TrackPagesShowTheVisibleTracksInTableOrderAndWrap)
{
    Open(0);
    ASSERT_TRUE(Choose("AUDITS MENU"));
    ASSERT_TRUE(Choose("AUDITS BY TRACK"));
    EXPECT_TRUE(screen_Find("TRACK AUDITS"));
    EXPECT_EQ("PAGE 1 OF 6", PageLine());
    EXPECT_TRUE(screen_Find("    Course B"));
    for (int page = 2; page <= 6; page++)
    {
        // Press returns true once the menus have ended, so the EXPECT_FALSE around a press also
        // checks that the menus are still running.
        EXPECT_FALSE(Press(B::kVolUp));
        EXPECT_EQ("PAGE " + std::to_string(page) + " OF 6", PageLine());
    }
    EXPECT_TRUE(screen_Find("    Course Q")) << "the sixth visible track";
    EXPECT_TRUE(screen_Find("Rig 12")) << "the twelve main trucks";
    EXPECT_FALSE(screen_Find("Rig 13"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_EQ("PAGE 1 OF 6", PageLine()) << "VOL+ wraps";
    EXPECT_FALSE(Press(B::kVolDown));
    EXPECT_EQ("PAGE 6 OF 6", PageLine()) << "VOL- wraps back";
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_TRUE(screen_Find("AUDITS BY TRUCK")) << "TEST on the last page returns to the audits menu";
}

// The figures go into the live record after Open, so the pages must read that record when they are
// drawn and not a copy taken at opening.
TEST_F(AuditsTest, PagesShowTheAuditRecord)
{
    Open(0);
    Audits.SystemStats.nNumResets = 42;
    Audits.SystemStats.nCoinCount[4] = 9;
    // 3725 = 3600 + 2 x 60 + 5, shown as 1:02:05.
    Audits.SystemStats.nRaceSecs = 3725;
    Audits.PlayerStats.nGamesPlayed = 3;
    // 2 of 3 games is 66.7 percent, shown rounded as 67%.
    Audits.PlayerStats.nDerbySelected = 2;
    // Index 1 is the second truck, so its figures stand on page 2 and the test presses VOL+ once
    // to reach them. 4 of 10 seconds is 40%.
    Audits.TruckStats[1].nNitroSecs = 10;
    Audits.TruckStats[1].nNitroSecsUsed = 4;
    CriticalAudits.nNumCredits = 5;
    ASSERT_TRUE(Choose("AUDITS MENU"));
    ASSERT_TRUE(Choose("CRITICAL AUDITS"));
    EXPECT_TRUE(screen_Find("    CREDITS                5"));
    EXPECT_TRUE(screen_Find("GAME IN PROGRESS DURING LAST SHUTDOWN:  NO"));
    // CREDIT goes back to the audits menu, where the next Choose looks for its line.
    EXPECT_FALSE(Press(B::kCredit));
    ASSERT_TRUE(Choose("SYSTEM AUDITS"));
    EXPECT_TRUE(screen_Find("    NUMBER OF RESETS                                  42"));
    EXPECT_TRUE(screen_Find("    BILL COUNT                           9"));
    EXPECT_TRUE(screen_Find("    RACE TIME                       1:02:05"));
    EXPECT_TRUE(screen_Find("Press TEST or CREDIT to return to previous menu"));
    EXPECT_FALSE(Press(B::kTest)) << "one page: TEST returns";
    ASSERT_TRUE(Choose("PLAYER AUDITS"));
    EXPECT_TRUE(screen_Find("      DEMOLITION DERBY SELECTED      2  ( 67%)"));
    EXPECT_FALSE(Press(B::kCredit));
    ASSERT_TRUE(Choose("AUDITS BY TRUCK"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_TRUE(screen_Find("    Rig 02"));
    EXPECT_TRUE(screen_Find("    NITRO TIME USED  0:00:04  (40%)"));
}

// Open(5) lands directly in the audits menu, whose return line then ends the menus. Entering the
// same menu from the main menu afterwards must show the ordinary wording, so the label has to
// follow the way in and not stay from the first visit.
TEST_F(AuditsTest, EnteredForTheAuditsTheReturnLineStartsTheGame)
{
    Open(5);
    EXPECT_TRUE(screen_Find("CRITICAL AUDITS"));
    // The cursor is only moved here, so that the result of the TEST press itself can be checked.
    ASSERT_TRUE(MoveTo("START THE GAME"));
    EXPECT_TRUE(Press(B::kTest)) << "the menus end";
    Open(0);
    ASSERT_TRUE(Choose("AUDITS MENU"));
    EXPECT_TRUE(screen_Find("RETURN TO PREVIOUS MENU"));
    EXPECT_FALSE(screen_Find("START THE GAME"));
}

// The file name carries the last digit of the unit number plus one, then a two-digit count from 00
// to 99. Unit 9 gives (9 + 1) % 10 = 0. Each case uses another unit digit, so files made for one
// do not count as taken in the next.
TEST_F(AuditsTest, ReportNamesTakeTheUnitAndTheFirstFreeNumber)
{
    Open(0);
    const struct
    {
        unsigned unit;
        int existing; // aud_<unit+1>_00 .. existing-1 are on the disk
        const char* expected;
    } cases[] = {
        {9, 0, "a:\\aud_0_00.txt"},
        {0, 5, "a:\\aud_1_05.txt"},
        {2, 100, "a:\\aud_3_99.txt"}, // all taken: the last is written again
    };
    for (const auto& c : cases)
    {
        OperatorSettings.nNetUnitId = c.unit;
        for (int i = 0; i < c.existing; i++)
        {
            char name[32];
            snprintf(name, sizeof name, "aud_%u_%02i.txt", (c.unit + 1) % 10, i);
            root.write("a", name, "old");
        }
        EXPECT_EQ(0, menu_audits_SaveToDisk()) << c.expected;
        EXPECT_STREQ(c.expected, Menuutil_Settings.szDumpFilename);
    }
    // With 00 to 99 taken, the name alone does not show that anything was written, so the old
    // content must be gone too.
    EXPECT_NE("old", root.read("a", "aud_3_99.txt"));
}

TEST_F(AuditsTest, TheReportHoldsEveryPageAsTheGoldenFileSays)
{
    // A fixed clock, a fixture audit record and the fixture tables.
    SYSTEMTIME t = {};
    t.wYear = 2001;
    t.wMonth = 7;
    t.wDay = 14;
    t.wHour = 15;
    t.wMinute = 4;
    t.wSecond = 5;
    ASSERT_TRUE(SetSystemTime(&t));
    Open(0);
    // Taken from the clock just set, so it has to come after SetSystemTime. It places power-on 3
    // days, 1 minute and 1 second ago.
    Menuutil_Settings.nPowerupTime = menuutil_CalendarNow() - 3 * 86400 - 61;
    Menuutil_Settings.bGameInProgressOnPowerup = 1;
    OperatorSettings.nNetUnitId = 1;
    // Clears whatever the record held, so that each figure not set below is 0 and the report does
    // not depend on earlier tests.
    memset(&Audits, 0, sizeof Audits);
    CriticalAudits = AuditsCritical_t{3, 1, 2, 0};
    AuditsSystemStats_t& s = Audits.SystemStats;
    // 90061 = 86400 + 3600 + 60 + 1: one day, one hour, one minute and one second, which puts a
    // non-zero value in each unit.
    s.nPowerOnSecs = 90061;
    s.nRaceSecs = 3600;
    s.nNumResets = 12;
    s.nNumWatchDogResets = 1;
    s.nCoinCount[0] = 40;
    s.nCoinCount[4] = 3;
    s.nServiceCredits = 2;
    AuditsPlayerStats_t& p = Audits.PlayerStats;
    // 10 and 5 of 30 games are 33.3 and 16.7 percent, so one rounds down and the other up.
    p.nGamesPlayed = 30;
    p.nSnagTheFlagSelected = 10;
    p.nDerbySelected = 5;
    p.nView1Secs = 100;
    p.nView2Secs = 200;
    p.nView3Secs = 0;
    p.nLinkedWinners = 4;
    // Index 4 is a visible track (4 % 3 == 1), Course E. Figures under a hidden index would not
    // exercise a visible track's page.
    Audits.TrackStats[4].nSelected = 6;
    Audits.TrackStats[4].anTruckSelected[2] = 5;
    Audits.TrackStats[4].anTruckWinner[2] = 1;
    Audits.TruckStats[0].nNitroSecs = 30;
    Audits.TruckStats[0].nNitroSecsUsed = 10;

    ASSERT_EQ(0, menu_audits_SaveToDisk());
    EXPECT_STREQ("a:\\aud_2_00.txt", Menuutil_Settings.szDumpFilename);
    const std::string report = root.read("a", "aud_2_00.txt");
    // PC line ends throughout.
    std::string lf;
    // Checks that each line feed follows a carriage return, then drops the carriage returns, so
    // the golden file can be kept with plain line feeds. The i > 0 test guards the look back from
    // the first byte.
    for (size_t i = 0; i < report.size(); i++)
    {
        if (report[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "a bare line feed at byte " << i;
        }
        if (report[i] != '\r')
            lf += report[i];
    }
    const std::string golden = ReadFile(buildpaths_Source("menus/tests/data/audit_report.txt"));
    // ReadFile gives an empty string for a missing file; stopping here tells that apart from a
    // real difference in the text.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, lf);
}

// The report's date is right to the clock screen's last year, past a 32-bit time_t's 2038.
TEST_F(AuditsTest, TheReportDateIsRightPast2038)
{
    // clang-format off
    const struct { WORD year, month, day, hour; const char* line; } cases[] = {
        {2001, 7,  14, 15, "03:04:05 PM, Sat, 14 Jul, 2001"},
        {2038, 1,  19, 3,  "03:04:05 AM, Tue, 19 Jan, 2038"},
        {2040, 6,  1,  0,  "12:04:05 AM, Fri, 01 Jun, 2040"},
        {2049, 12, 31, 23, "11:04:05 PM, Fri, 31 Dec, 2049"},
    };
    // clang-format on
    Open(0);
    OperatorSettings.nNetUnitId = 0;
    // The 2038 case is 03:04:05, about ten minutes before a signed 32-bit time_t runs out at
    // 03:14:07 UTC; the next two lie beyond it. Hours 0 and 23 also check that midnight is written
    // as 12 AM and late evening as 11 PM.
    for (const auto& c : cases)
    {
        SYSTEMTIME t = {};
        t.wYear = c.year;
        t.wMonth = c.month;
        t.wDay = c.day;
        t.wHour = c.hour;
        t.wMinute = 4;
        t.wSecond = 5;
        ASSERT_TRUE(SetSystemTime(&t));
        // Without this the next report would take number 01, and the read below would find the
        // previous case's date in 00.
        std::filesystem::remove(root.path() + "/a/aud_1_00.txt");
        ASSERT_EQ(0, menu_audits_SaveToDisk());
        const std::string report = root.read("a", "aud_1_00.txt");
        EXPECT_NE(std::string::npos, report.find(std::string("Audits report\r\n") + c.line + "\r\n"))
            << c.line << "\n"
            << report.substr(0, 80);
    }
}

// A save returns 1 whether the drive is absent, the file cannot be opened or the writing stops
// partway. The last limit, 4096 x 2 + 10 = 8202 bytes, lets a good part of the report through
// before it fails.
TEST_F(AuditsTest, AFailingFloppyIsReportedAsAFailure)
{
    Open(0);
    const struct
    {
        const char* what;
        int failOpen;
        long limit;
        bool removeDrive;
    } cases[] = {
        {"no disk in the drive", 0, -1, true},
        {"write-protected", 1, -1, false},
        {"full after 100 bytes", 0, 100, false},
        {"full after the header", 0, 4096 * 2 + 10, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root.path() + "/a");
        if (!c.removeDrive)
            std::filesystem::create_directory(root.path() + "/a");
        // The missing drive arms no fault: its failure comes only from the directory removed
        // above.
        plat_FsInjectWriteFault(c.failOpen || c.limit >= 0 ? 1 : 0, c.failOpen, c.limit);
        EXPECT_EQ(1, menu_audits_SaveToDisk());
    }
    // The last case left the directory in place, so with the fault cleared the same call must
    // succeed.
    plat_FsInjectWriteFault(0, 0, -1);
    EXPECT_EQ(0, menu_audits_SaveToDisk()) << "a good disk again";
}

TEST_F(AuditsTest, TheUtilitiesSaveTheReportAndShowTheResult)
{
    Open(0);
    ASSERT_TRUE(Choose("UTILITIES MENU"));
    ASSERT_TRUE(Choose("SAVE AUDITS TO FLOPPY DISK"));
    EXPECT_TRUE(screen_Find("READY IN A: DRIVE?"));
    // The question starts on NO; VOL+ moves to YES and TEST confirms.
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_TRUE(screen_Find("AUDIT DATA WAS SAVED"));
    EXPECT_TRUE(screen_Find("a:\\aud_1_00.txt"));
    EXPECT_TRUE(screen_Find("UTILITIES MENU")) << "the menu's own title again";
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/a/aud_1_00.txt"));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_FALSE(screen_Find("AUDIT DATA WAS SAVED"));

    // The open succeeds and the writing fails after 50 bytes, so success must not be shown merely
    // because the file could be created.
    plat_FsInjectWriteFault(1, 0, 50);
    ASSERT_TRUE(Choose("SAVE AUDITS TO FLOPPY DISK"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    int x, y;
    ASSERT_TRUE(screen_Find("UNABLE TO ACCESS THE", &x, &y));
    EXPECT_EQ(MENUUTIL_RED, screen_Fg(x, y));
    EXPECT_FALSE(screen_Find("AUDIT DATA WAS SAVED"));
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_FALSE(screen_Find("UNABLE TO ACCESS THE"));
}

// The first pass presses TEST without moving, which takes the preselected NO, and checks values
// from three separate stores. The second pass answers YES and checks the same three.
TEST_F(AuditsTest, FactoryRestoreChangesNothingOnNoAndEverythingOnYes)
{
    Open(0);
    Audits.SystemStats.nNumResets = 77;
    OperatorSettings.nMasterVolume = 13;
    CriticalAudits.nNumCredits = 4;
    ASSERT_TRUE(Choose("UTILITIES MENU"));
    ASSERT_TRUE(Choose("FULL FACTORY RESTORE"));
    EXPECT_TRUE(screen_Find("THE FACTORY DEFAULTS?"));
    EXPECT_FALSE(Press(B::kTest)) << "NO";
    EXPECT_TRUE(screen_Find("FULL FACTORY RESTORE")) << "back in the menu";
    EXPECT_EQ(77u, Audits.SystemStats.nNumResets);
    EXPECT_EQ(13u, OperatorSettings.nMasterVolume);
    EXPECT_EQ(4, CriticalAudits.nNumCredits);

    ASSERT_TRUE(Choose("FULL FACTORY RESTORE"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(0u, Audits.SystemStats.nNumResets);
    // Only a change from 13 is required, so the test does not fix the default volume; it does need
    // a default other than 13.
    EXPECT_NE(13u, OperatorSettings.nMasterVolume);
    EXPECT_EQ(0, CriticalAudits.nNumCredits);
}

// Full, partial and bonus credits start at different non-zero values, so one left uncleared shows
// up, while the reset count proves that the audits were not wiped along with them.
TEST_F(AuditsTest, ClearCreditsKeepsTheAudits)
{
    Open(0);
    Audits.SystemStats.nNumResets = 77;
    CriticalAudits = AuditsCritical_t{4, 2, 1, 0};
    ASSERT_TRUE(Choose("UTILITIES MENU"));
    ASSERT_TRUE(Choose("CLEAR CREDITS"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(0, CriticalAudits.nNumCredits);
    EXPECT_EQ(0, CriticalAudits.nNumPartialCredits);
    EXPECT_EQ(0, CriticalAudits.nNumBonusCredits);
    EXPECT_EQ(77u, Audits.SystemStats.nNumResets);
}
} // namespace
