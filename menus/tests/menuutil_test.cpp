// Tests of the menu framework on a test screen.
//
// The menu framework on a test screen: cursor wrap and skipping, colours, the advanced break, boxes, the
// yes/no box, the standard background, DIP polling, the heap and the seconds text.
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"
#include "textlib/textlib.h"

#include <cstdint>

// Does nothing. A command line needs a handler to be selectable, and this one merely has to exist.
static void _Command(int, int) {}
// Passes its messages on to a numbered recorder, so that they appear in the log with the prefix
// "R5:".
static void _Sub(int nMessage, int x)
{
    Recorder<5>(nMessage, x);
}

// clang-format off
static menuutil_BodyLine_t _aUtilLines[] = {
    {MENUUTIL_LABEL, "A LABEL", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "FIRST", _Sub, "first help", NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "WATCHDOG TIMER TEST", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "NO COMMAND", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "COMMAND", _Command, "command help", NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN", NULL, "return help", NULL, 0, 0, 0},
    {MENUUTIL_ADVANCED, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "ADVANCED ONLY", _Sub, NULL, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on
static menuutil_Header_t _utilHeader = {"TEST SCREEN", _aUtilLines, 999, NULL, NULL};

static void _TestScreen(int nMessage, int x)
{
    // The background goes first, because the menu lines that menuutil_AutoHandler draws for the
    // same message have to end up on top of it.
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(&_utilHeader, nMessage, x);
}

class FrameworkTest : public MenusTest
{
  protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        Open(0);
        // The header is static and keeps its cursor and previous handler from one test to the
        // next, so both are reset. This has to come before mess_HandlerSet, which already sends
        // messages to the screen. 999 lies beyond the last line and is brought back to the last
        // selectable one.
        _utilHeader.nCurrentLine = 999;
        _utilHeader.pPrevHandler = NULL;
        mess_HandlerSet(_TestScreen);
        Frame(0);
    }
    // Finds the row with the cursor mark and returns up to 20 characters of its text from column
    // 4, without the trailing blanks. "RETURN" followed by blanks has its last other character at
    // 5, so everything from 6 on is erased. The result is empty when no row has the mark.
    static std::string Current()
    {
        for (int y = MENUUTIL_FIRST_LINE_ROW; y < 47; y++)
            if (textlib_Get(MENUUTIL_LINE_COLUMN, y) == MENUUTIL_POINTER)
                return screen_Row(y).substr(4, 20).erase(screen_Row(y).substr(4, 20).find_last_not_of(' ') +
                                                         1);
        return "";
    }
};

TEST_F(FrameworkTest, CursorWrapsAndSkipsWhatCannotBeSelected)
{
    EXPECT_EQ("RETURN", Current()) << "999 starts on the last line";
    EXPECT_TRUE(screen_Find("TEST SCREEN"));
    EXPECT_TRUE(screen_Find("return help"));
    const struct
    {
        // The volume-up button moves the cursor down the list and the volume-down button moves it
        // up.
        unsigned raw;
        const char* lands;
    } moves[] = {
        {ScriptedBoard::kVolUp, "FIRST"},     // down from the last wraps to the first selectable
        {ScriptedBoard::kVolDown, "RETURN"},  // up from the first wraps to the last
        {ScriptedBoard::kVolDown, "COMMAND"}, // the gap is skipped
        {ScriptedBoard::kVolDown, "FIRST"},   // the handler-less command and submenu are skipped
    };
    // The moves build on one another: each starts on the line where the one before it ended.
    for (const auto& m : moves)
    {
        Press(m.raw);
        EXPECT_EQ(m.lands, Current()) << screen_Text();
    }
    EXPECT_TRUE(screen_Find("first help"));
    // Lines that cannot be selected are dark grey, the current one green, the others grey.
    int x, y;
    ASSERT_TRUE(screen_Find("WATCHDOG TIMER TEST", &x, &y));
    EXPECT_EQ(MENUUTIL_DARK_GREY, screen_Fg(x, y));
    ASSERT_TRUE(screen_Find("A LABEL", &x, &y));
    EXPECT_EQ(MENUUTIL_DARK_GREY, screen_Fg(x, y));
    // The last move ended on FIRST, which is why it is green while RETURN, although selectable, is
    // plain grey.
    ASSERT_TRUE(screen_Find("FIRST", &x, &y));
    EXPECT_EQ(MENUUTIL_GREEN, screen_Fg(x, y));
    ASSERT_TRUE(screen_Find("RETURN", &x, &y));
    EXPECT_EQ(MENUUTIL_GREY, screen_Fg(x, y));
    // Lines after the MENUUTIL_ADVANCED entry stay hidden in normal mode.
    EXPECT_FALSE(screen_Find("ADVANCED ONLY"));
}

TEST_F(FrameworkTest, AdvancedLinesShowAndCanBeReachedInAdvancedMode)
{
    menuutil_AdvancedModeSet(1);
    // SetUp drew the screen before the mode was changed, so another draw is queued and the frame
    // delivers it.
    mess_QueueAdd(MESS_DRAW, 0);
    Frame(0);
    EXPECT_TRUE(screen_Find("ADVANCED ONLY"));
    // From RETURN the next selectable line is now the one beyond the advanced break, and wrapping
    // to FIRST comes one step later.
    Press(ScriptedBoard::kVolUp);
    EXPECT_EQ("ADVANCED ONLY", Current());
    Press(ScriptedBoard::kVolUp);
    EXPECT_EQ("FIRST", Current());
}

TEST_F(FrameworkTest, SubmenuPushesAndBackReturns)
{
    Press(ScriptedBoard::kVolUp); // FIRST
    // Clears the log after moving to FIRST, so that it holds only what the TEST button causes.
    Received().clear();
    Press(ScriptedBoard::kTest);
    // Stops the test here if messages are missing, because the lines below index the log directly.
    ASSERT_GE(Received().size(), 2u);
    // A push tells the new handler who was there before: message 1 carries the previous handler's
    // address as an int. Message 2 then follows with 1.
    EXPECT_EQ("R5:1," + std::to_string((int)(intptr_t)_TestScreen), Received()[0]);
    EXPECT_EQ("R5:2,1", Received()[1]);
}

static int _nYesCalls, _nYesArg;
// Counts the calls and keeps the argument, so a test can tell a missing call from one with the
// wrong value.
static void _Yes(int x)
{
    _nYesCalls++;
    _nYesArg = x;
}

// The box opens on NO, volume up moves to YES and volume down moves back, TEST confirms the marked
// answer and CREDIT leaves without one. The callback may run only when YES is confirmed.
TEST_F(FrameworkTest, ConfirmationBoxCallsOnlyOnYes)
{
    const struct
    {
        const char* name;
        std::vector<unsigned> presses;
        int calls;
    } cases[] = {
        {"NO is the first answer", {ScriptedBoard::kTest}, 0},
        {"CREDIT cancels", {ScriptedBoard::kVolUp, ScriptedBoard::kCredit}, 0},
        {"YES and TEST", {ScriptedBoard::kVolUp, ScriptedBoard::kTest}, 1},
        {"back to NO", {ScriptedBoard::kVolUp, ScriptedBoard::kVolDown, ScriptedBoard::kTest}, 0},
    };
    for (const auto& c : cases)
    {
        // The cases share the counter, so it starts again at 0 for each of them.
        _nYesCalls = 0;
        // The 42 is handed through to the callback unchanged.
        menuutil_AreYouSure("ARE YOU SURE?", _Yes, 42);
        Frame(0);
        EXPECT_TRUE(screen_Find("ARE YOU SURE?")) << c.name;
        for (unsigned raw : c.presses)
            Press(raw);
        EXPECT_EQ(c.calls, _nYesCalls) << c.name;
        if (c.calls)
        {
            EXPECT_EQ(42, _nYesArg);
        }
        // Whatever the answer, the screen below is the current handler again, which is also what
        // lets the next case start.
        EXPECT_EQ(_TestScreen, mess_HandlerGet()) << c.name;
        EXPECT_FALSE(screen_Find("ARE YOU SURE?")) << c.name << ": the screen below redrew";
    }
}

TEST_F(FrameworkTest, BoxLeavesItsInteriorAsTheRegion)
{
    // The position and size describe the interior: columns 8 to 55 and rows 35 to 44. The frame is
    // drawn one cell outside it, in columns 7 and 56 and rows 34 and 45.
    menuutil_DrawBox(8, 35, 48, 10, 0);
    int x, y;
    textlib_PosGet(&x, &y);
    EXPECT_EQ(8, x);
    EXPECT_EQ(35, y);
    // The codes are line-drawing characters of code page 437: four corners, then a vertical side.
    EXPECT_EQ(0xDA, textlib_Get(7, 34));
    EXPECT_EQ(0xBF, textlib_Get(56, 34));
    EXPECT_EQ(0xC0, textlib_Get(7, 45));
    EXPECT_EQ(0xD9, textlib_Get(56, 45));
    EXPECT_EQ(0xB3, textlib_Get(7, 40));
    // Printing past the interior's last column wraps to its first.
    textlib_PosSet(55, 35);
    textlib_PutString("ab");
    EXPECT_EQ('b', textlib_Get(8, 36));
    // Three columns split the width of 9 into parts of 3 cells, so the joints sit on the third and
    // sixth interior cells, at 10 + 2 = 12 and 10 + 5 = 15. The frame rows are 19 and 22, around
    // the interior rows 20 and 21.
    menuutil_DrawBox(10, 20, 9, 2, 3);
    EXPECT_EQ(0xC4, textlib_Get(10, 19));
    EXPECT_EQ(0xC2, textlib_Get(12, 19)); // the third interior cell
    EXPECT_EQ(0xC1, textlib_Get(15, 22));
}

TEST_F(FrameworkTest, StandardBackgroundShowsPriceAndLink)
{
    OperatorSettings.nFreePlay = OPERATOR_FREE_PLAY_MARKER;
    OperatorSettings.bNetDisabled = 0;
    // The unit id is stored from 0 but shown from 1, so 2 appears as 3.
    OperatorSettings.nNetUnitId = 2;
    menuutil_PaintStandardBackground();
    EXPECT_EQ("FREE PLAY", screen_Row(2).substr(20, 9));
    EXPECT_EQ("LINKED PLAY ENABLED", screen_Row(3).substr(20, 19));
    EXPECT_EQ("UNIT ID (1-4): 3", screen_Row(4).substr(20, 16));
    EXPECT_EQ("Code Version: 1.4.6", screen_Row(5).substr(20, 19));
    OperatorSettings.nFreePlay = 0;
    OperatorSettings.bNetDisabled = 1;
    menuutil_PaintStandardBackground();
    // The expected price is taken from the coinage code rather than written out, so the check
    // holds for singular and plural alike.
    const int credits = menu_coinage_GetCreditsToStart();
    const std::string price =
        std::to_string(credits) + (credits == 1 ? " CREDIT TO START" : " CREDITS TO START");
    EXPECT_EQ(price, screen_Row(2).substr(20, price.size()));
    EXPECT_EQ("linked play off", screen_Row(3).substr(20, 15));
    EXPECT_EQ(0, textlib_Get(5, 3)); // the logo cells draw nothing themselves
}

TEST_F(FrameworkTest, DipSwitchesAreReadWithin15FramesAndAFailedReadKeepsTheByte)
{
    // The byte at address 0 becomes the low half of the value and the byte at address 1 the high
    // half, giving 0x3412.
    board.eeprom[0] = 0x12;
    board.eeprom[1] = 0x34;
    menuutil_PollDipSwitchesNow();
    EXPECT_EQ(0x3412, Menuutil_Settings.nDipValue);
    board.eeprom[0] = 0x56;
    // The second byte can no longer be read, so its old 0x34 stays while the first changes to
    // 0x56, giving 0x3456. The polling flag must still go back to 0.
    board.failingAddresses = {1};
    menuutil_PollDipSwitchesSlowly();
    for (int f = 0; f < 15; f++)
        Frame(0);
    EXPECT_EQ(0x3456, Menuutil_Settings.nDipValue);
    EXPECT_EQ(0, Menuutil_Settings.bPollingDipSwitches);
}

// Hours are not padded, but minutes and seconds have two digits. The day part appears from 86400
// seconds on: 90061 is 86400 + 3600 + 60 + 1, hence one day and 1:01:01.
TEST(MenuUtil, SecondsStringTable)
{
    const struct
    {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {3600, "1:00:00"},
        {86399, "23:59:59"},
        {86400, "1 DAY, 0:00:00"},
        {90061, "1 DAY, 1:01:01"},
        {2 * 86400 + 61, "2 DAYS, 0:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, menuutil_SecondsString(c.seconds)) << c.seconds;
}

TEST(MenuUtil, HeapAlignsTo16AndRefusesWhatDoesNotFit)
{
    // The 16 spare bytes keep the odd start inside the array: 3 + 256 = 259 of 272 bytes.
    alignas(16) static unsigned char block[256 + 16];
    Menuutil_Settings.pHeap = block + 3; // an odd start
    Menuutil_Settings.nHeapMax = 256;
    Menuutil_Settings.nHeapAlloced = 0;
    // The first aligned address is block + 16. The 5 bytes there take up a whole step of 16, so
    // the next block starts at block + 32.
    void* a = menuutil_HeapAlloc(5);
    void* b = menuutil_HeapAlloc(1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, (uintptr_t)a % 16);
    EXPECT_EQ(0u, (uintptr_t)b % 16);
    EXPECT_EQ(16, (unsigned char*)b - (unsigned char*)a);
    // A request that is too large or negative must take nothing from the heap, or the 200 bytes
    // below would no longer fit.
    EXPECT_EQ(nullptr, menuutil_HeapAlloc(1000));
    EXPECT_EQ(nullptr, menuutil_HeapAlloc(-1));
    EXPECT_NE(nullptr, menuutil_HeapAlloc(200)); // what is left still serves
    // After 200 bytes from block + 48 the next aligned address is block + 256, and 64 more would
    // pass the end at 259.
    EXPECT_EQ(nullptr, menuutil_HeapAlloc(64));
    // Clears the pointer, so that later tests do not allocate from this block.
    Menuutil_Settings.pHeap = nullptr;
}

TEST(MenuUtil, AdvancedModeSetTable)
{
    menuutil_AdvancedModeSet(0);
    const struct
    {
        int set, result;
    } cases[] = {{-1, 1}, {-1, 0}, {5, 1}, {0, 0}, {-7, 1}, {1, 1}};
    // The cases run in sequence from mode 0, each on the result of the one before: -1 flips the
    // mode to 1 and then back to 0, while 5 is stored as 1.
    for (const auto& c : cases)
    {
        menuutil_AdvancedModeSet(c.set);
        EXPECT_EQ(c.result, menuutil_AdvancedModeGet()) << c.set;
    }
    // The mode is shared by the whole program, so it is switched off again for other tests.
    menuutil_AdvancedModeSet(0);
}
