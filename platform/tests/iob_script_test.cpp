// The board script: its text format, its errors, and events applied to the board at their frame or time.
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob.h"
#include "platform/hw/iob_script.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <fstream>

// Parses board scripts from text and from a file, then plays one against the running simulated
// board. A parse gives two lists, events keyed by frame and events keyed by nanoseconds, each
// ordered by when it falls due, and iob_ScriptRun takes what is due from both and returns how many
// events it applied. The parser tests need no board. The last test starts one on a manual clock
// and calls iob_ScriptRun with rising frame and time values, since progress is kept in the script
// itself.
TEST(IobScript, ReadsEveryActionAndOrdersByFrameAndTime)
{
    const char* text = "# attract, coin up, start\n"
                       "2.5s coin 4 3   # three coins at once\n"
                       "f300 press 0x800\n"
                       "\n"
                       "  f302\trelease 2048\n"
                       "1500ms analog 0 40\n"
                       "f300 dip 2 0xFF\n"
                       "0s powercycle\n"
                       "2.5s coin 1\n";
    IobScript_t script;
    std::string error;
    ASSERT_EQ(iob_ScriptParse(text, &script, &error), 0) << error;
    struct Expected
    {
        uint64_t when;
        IobScriptAction_e action;
        uint32_t arg1, arg2;
        int nLine;
    };
    const Expected frames[] = {{300, IOBSCRIPT_PRESS, 0x800, 0, 3},
                               {300, IOBSCRIPT_DIP, 2, 0xFF, 7},
                               {302, IOBSCRIPT_RELEASE, 2048, 0, 5}};
    const Expected times[] = {{0, IOBSCRIPT_POWERCYCLE, 0, 0, 8},
                              {1500000000, IOBSCRIPT_ANALOG, 0, 40, 6},
                              {2500000000, IOBSCRIPT_COIN, 4, 3, 2},
                              {2500000000, IOBSCRIPT_COIN, 1, 1, 9}};
    ASSERT_EQ(script.frameEvents.size(), 3u);
    ASSERT_EQ(script.timeEvents.size(), 4u);
    for (size_t i = 0; i < 7; i++)
    {
        const Expected& e = i < 3 ? frames[i] : times[i - 3];
        const IobScriptEvent_t& got = i < 3 ? script.frameEvents[i] : script.timeEvents[i - 3];
        EXPECT_EQ(got.when, e.when) << i;
        EXPECT_EQ(got.action, e.action) << i;
        EXPECT_EQ(got.arg1, e.arg1) << i;
        EXPECT_EQ(got.arg2, e.arg2) << i;
        EXPECT_EQ(got.nLine, e.nLine) << i;
    }
}

TEST(IobScript, RefusesMistakesWithTheirLine)
{
    // Some entries give only the start of the message. The time 1.0000000001s has ten decimals,
    // finer than a nanosecond, and 0x1FFFFFFFF needs 33 bits where an argument holds 32.
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"2x coin 0", "line 1: bad time '2x'"},
        {"f coin 0", "line 1: bad time 'f'"},
        {"f-1 coin 0", "line 1: bad time 'f-1'"},
        {".5s coin 0", "line 1: bad time '.5s'"},
        {"1.0000000001s coin 0", "line 1: bad time"},
        {"5000000000s coin 0", "line 1: bad time"},
        {"\n\n1s", "line 3: no action"},
        {"1s kick 0", "line 1: unknown action 'kick'"},
        {"1s coin", "line 1: wrong number of arguments for 'coin'"},
        {"1s coin 0 1 2", "line 1: wrong number of arguments"},
        {"1s powercycle now", "line 1: wrong number of arguments"},
        {"1s coin 5", "line 1: bad argument '5' for 'coin' (0..4)"},
        {"1s coin 0 7", "line 1: bad argument '7' for 'coin' (1..6)"},
        {"1s analog 0 256", "line 1: bad argument '256'"},
        {"1s dip 0 1", "line 1: bad argument '0' for 'dip' (1..2)"},
        {"1s press 0x1FFFFFFFF", "line 1: bad argument"},
        {"1s press -1", "line 1: bad argument"},
        {"1s press 12abc", "line 1: bad argument"},
    };
    for (const Case& c : cases)
    {
        IobScript_t script;
        std::string error;
        EXPECT_EQ(iob_ScriptParse(c.text, &script, &error), -1) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
        // A refused script leaves no events behind in either list.
        EXPECT_TRUE(script.frameEvents.empty() && script.timeEvents.empty());
    }
}

// A line of nothing but white space of any kind is blank, as the word split sees it; the lines after it
// keep their numbers. (A vertical tab or form feed alone on a line once read a word that was not there.)
TEST(IobScript, LinesOfAnyWhiteSpaceAreBlank)
{
    IobScript_t script;
    std::string error;
    ASSERT_EQ(iob_ScriptParse("\v", &script, &error), 0) << error;
    EXPECT_TRUE(script.frameEvents.empty() && script.timeEvents.empty());
    ASSERT_EQ(iob_ScriptParse("1s coin 0\n\f\n \v\t\r\f # note\nf2 press 1\n", &script, &error), 0) << error;
    ASSERT_EQ(script.timeEvents.size(), 1u);
    ASSERT_EQ(script.frameEvents.size(), 1u);
    EXPECT_EQ(script.frameEvents[0].nLine, 4);
    EXPECT_EQ(iob_ScriptParse("\v\n\f\n1s bogus\n", &script, &error), -1);
    EXPECT_EQ(error, "line 3: unknown action 'bogus'");
}

TEST(IobScript, AppliesEventsToTheBoardWhenDue)
{
    // The board keeps its EEPROM file in the root folder, so the temporary root must exist before
    // iob_Start.
    TempRoot root;
    plat_ClockInit(PLATCLOCK_MANUAL);
    plat_IrqReset();
    plat_IrqSetManualDelivery(1);
    IobConfig_t config;
    iob_DefaultConfig(&config);
    ASSERT_EQ(iob_Start(&config), 0);

    std::string path = root.path() + "/inputs.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(path) << "1s coin 2 2\nf10 press 0x810\nf11 release 0x10\n2s analog 1 250\n"
                           "2s dip 1 0x04\n3s powercycle\n";
    IobScript_t script;
    std::string error;
    ASSERT_EQ(iob_ScriptLoad(path.c_str(), &script, &error), 0) << error;

    // One frame and one nanosecond too early, so nothing is due.
    EXPECT_EQ(iob_ScriptRun(&script, 9, 999999999), 0);
    EXPECT_EQ(iob_ScriptRun(&script, 10, 1000000000), 2);
    EXPECT_EQ(iob_GetCoinCounter(2), 2);
    // Frame 11 was never passed in, yet its release is applied at frame 12, together with the two
    // events at 2s.
    EXPECT_EQ(iob_ScriptRun(&script, 12, 2000000000), 3);
    // A DIP switch that is on reads as a 0 bit: 0x04 gives 0xFB.
    EXPECT_EQ(iob_ReadEeprom(0), 0xFB);
    EXPECT_FALSE(iob_ScriptDone(&script));
    EXPECT_EQ(iob_ScriptRun(&script, 13, 3000000000), 1);
    // The power cycle clears the two coins counted earlier.
    EXPECT_EQ(iob_GetCoinCounter(2), 0);
    EXPECT_TRUE(iob_ScriptDone(&script));
    EXPECT_EQ(iob_ScriptRun(&script, 99, 9000000000), 0);
    iob_Stop();

    EXPECT_EQ(iob_ScriptLoad((root.path() + "/missing.txt").c_str(), &script, &error), -1);
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}
