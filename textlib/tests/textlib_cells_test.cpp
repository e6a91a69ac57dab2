// The console's cell logic: cursor, wrap, newline and back step, region scrolling, settings ring, modes.
#include "textlib/tests/textlib_fixture.h"
#include "testsupport/screen.h"

#include <string>

// Drives the console through its public calls and checks the outcome in the cell grid, by way of
// Cursor, Cell and screen_Row, rather than in drawn pixels. Several tests write at once without
// placing the cursor, so they count on the fixture handing over a blank console with its cursor at
// the top left. The 512 x 400 screen over 64 x 50 cells makes each cell 8 x 8 pixels.
TEST_F(ConsoleTest, EmbeddedConsoleIs64By50Cells)
{
    int w = 0, h = 0;
    textlib_DimensionsGet(&w, &h);
    EXPECT_EQ(64, w);
    EXPECT_EQ(50, h);
    textlib_DimensionsGet(nullptr, nullptr); // null pointers are skipped
    EXPECT_EQ(512u, grSstScreenWidth());
    EXPECT_EQ(400u, grSstScreenHeight());
}

// One case: text put from a start position, and where the cursor ends with what the rows show.
struct PutCase
{
    const char* name;
    int x0, y0;
    std::string text;
    int x1, y1;
    int row;          // a row to check
    const char* show; // its first characters
};

// Wrapping is put off until it is needed: after 64 characters the cursor rests at column 64 of the
// same row, and only the next character moves it down. That is why a full row plus a newline ends
// on row 1 and not on row 2.
TEST_F(ConsoleTest, PutMovesTheCursorByTheWrapRules)
{
    const std::string full(64, 'a');
    const PutCase cases[] = {
        {"plain text", 0, 0, "abc", 3, 0, 0, "abc "},
        {"64 characters rest past the margin", 0, 0, full, 64, 0, 0, "aaaa"},
        {"64 characters and a newline go down one row", 0, 0, full + "\n", 0, 1, 1, "    "},
        {"the 65th character wraps", 0, 0, full + "b", 1, 1, 1, "b   "},
        {"a newline starts the next row", 5, 3, "ab\ncd", 2, 4, 4, "cd  "},
        {"a back step moves left without erasing", 0, 0, "ab\b", 1, 0, 0, "ab  "},
        {"a back step then a character overwrites", 0, 0, "ab\bX", 2, 0, 0, "aX  "},
        {"a back step at the left margin does nothing", 0, 2, "\b\bq", 1, 2, 2, "q   "},
        {"a newline on the bottom row scrolls", 0, 49, "z\n", 0, 49, 48, "z   "},
    };
    for (const PutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing first makes the cases independent, since the cursor and the text of one would
        // otherwise reach the next.
        textlib_Clear();
        textlib_PosSet(c.x0, c.y0);
        textlib_PutString(c.text.c_str());
        int x, y;
        Cursor(&x, &y);
        EXPECT_EQ(c.x1, x);
        EXPECT_EQ(c.y1, y);
        EXPECT_EQ(c.show, screen_Row(c.row).substr(0, 4));
    }
}

TEST_F(ConsoleTest, CellsTakeTheColoursAndAreMarkedForBothBuffers)
{
    textlib_ColorSet(0xF800, 0x001F);
    textlib_PosSet(7, 9);
    textlib_Put('Q');
    const textlib_cell_t cell = Cell(7, 9);
    EXPECT_EQ('Q', cell.nChar);
    EXPECT_EQ(0xF800, cell.nFGColor);
    EXPECT_EQ(0x001F, cell.nBGColor);
    // The mark is a count of 2, one redraw for each of the two buffers.
    EXPECT_EQ(2, cell.nRedraw);
    EXPECT_EQ(nullptr, cell.pCallback);
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheRegion)
{
    // Every cell outside the region shows '#'; the region, columns 10-29 and rows 5-7, three text rows.
    for (int y = 0; y < 50; y++)
    {
        textlib_PosSet(0, y);
        textlib_PutRepeat('#', 64);
    }
    // Setting a region also moves the cursor to its top-left cell, which the two checks below rely
    // on.
    textlib_ScrollRegionSet(10, 5, 20, 3);
    int x, y;
    Cursor(&x, &y);
    EXPECT_EQ(10, x);
    EXPECT_EQ(5, y);
    // The first three words fill rows 5 to 7. The newline after "three" comes on the region's last
    // row, so the region moves up one row, "one" is lost and "four" lands on a blank row 7.
    textlib_PutString("one\ntwo\nthree\nfour");

    // Text does not clear the rest of its row; the row that scrolled in is blank.
    EXPECT_EQ("two" + std::string(17, '#'), screen_Row(5).substr(10, 20));
    EXPECT_EQ("three" + std::string(15, '#'), screen_Row(6).substr(10, 20));
    EXPECT_EQ("four                ", screen_Row(7).substr(10, 20));
    for (int row : {4, 8})
        EXPECT_EQ(std::string(64, '#'), screen_Row(row)) << "row " << row;
    for (int row : {5, 6, 7})
    {
        EXPECT_EQ(std::string(10, '#'), screen_Row(row).substr(0, 10)) << "row " << row;
        // Columns 30 to 63 lie right of the region, hence 34 untouched characters.
        EXPECT_EQ(std::string(34, '#'), screen_Row(row).substr(30)) << "row " << row;
    }
    // Column 12 holds the "o" of "two", which was written on row 6 and reached row 5 only by the
    // scroll.
    EXPECT_EQ(2, Cell(12, 5).nRedraw); // copied cells are redrawn
}

TEST_F(ConsoleTest, ClearResetsTheRegionToTheWholeScreen)
{
    textlib_ScrollRegionSet(10, 5, 20, 3);
    textlib_PosSet(30, 30);
    textlib_Clear();
    int x, y;
    Cursor(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    textlib_PosSet(0, 49);
    // The newline on row 49 scrolls the whole screen and lifts "last" to row 48; a region still
    // left at rows 5 to 7 would not do that.
    textlib_PutString("last\nrow");
    EXPECT_EQ("last", screen_Row(48).substr(0, 4));
    EXPECT_EQ("row ", screen_Row(49).substr(0, 4));
    EXPECT_EQ(32, textlib_Get(63, 0)); // a blank
}

TEST_F(ConsoleTest, FourPushesAndFourPopsRestoreEachLayout)
{
    struct Layout
    {
        int x, y, fg, bg, left, top, width, height;
    };
    // The four layouts differ in every setting checked, so a pop that returned the wrong entry
    // would show. Each cursor position lies inside its own region.
    const Layout layouts[4] = {{1, 2, 0x1111, 0x0001, 0, 0, 64, 50},
                               {12, 13, 0x2222, 0x0002, 10, 10, 20, 5},
                               {33, 20, 0x3333, 0x0003, 30, 15, 10, 10},
                               {3, 44, 0x4444, 0x0004, 2, 40, 60, 8}};
    for (const Layout& l : layouts)
    {
        // The region has to be set before the position, because setting it moves the cursor to the
        // region's corner.
        textlib_ScrollRegionSet(l.left, l.top, l.width, l.height);
        textlib_PosSet(l.x, l.y);
        textlib_ColorSet(l.fg, l.bg);
        textlib_SettingsPush();
    }
    // The current settings are spoiled here, so the first pop cannot pass merely because the last
    // layout was still in force.
    textlib_ScrollRegionSet(0, 0, 1, 1);
    textlib_ColorSet(0, 0);
    // Pops come back in reverse order, the last layout pushed being the first restored.
    for (int i = 3; i >= 0; i--)
    {
        SCOPED_TRACE(i);
        const Layout& l = layouts[i];
        textlib_SettingsPop();
        int x, y;
        Cursor(&x, &y);
        EXPECT_EQ(l.x, x);
        EXPECT_EQ(l.y, y);
        // The pushed colours cannot be read directly, so a character is written at the restored
        // cursor and its cell examined.
        textlib_Put('k'); // colours come back
        EXPECT_EQ(l.fg, Cell(l.x, l.y).nFGColor);
        EXPECT_EQ(l.bg, Cell(l.x, l.y).nBGColor);
        // The region comes back: a newline from its last column goes to its left margin.
        textlib_PosSet(l.left + l.width - 1, l.top);
        textlib_Put('\n');
        Cursor(&x, &y);
        EXPECT_EQ(l.left, x);
        EXPECT_EQ(l.top + 1, y);
    }
}

TEST_F(ConsoleTest, PopAfterTheCellsWereReleasedLeavesThemReleased)
{
    textlib_SettingsPush();
    textlib_UnInit();
    // The pop may bring back settings but must not bring back the released cells: reads still
    // answer 0 and writes go nowhere until textlib_Init supplies blank cells again.
    textlib_SettingsPop();
    textlib_cell_t cell;
    EXPECT_EQ(0, textlib_glide_CellGet(0, 0, &cell));
    textlib_PutString("nothing to write into");
    EXPECT_EQ(0, textlib_Get(0, 0));
    ASSERT_EQ(0, textlib_Init());
    EXPECT_EQ(32, textlib_Get(0, 0));
}

TEST_F(ConsoleTest, CodePageCharactersReadBackSignExtended)
{
    // The literal is split because a hex escape takes every hex digit that follows; joined, \xFF
    // and A would be read as one escape.
    textlib_PutString("\x80\xC4\xFF"
                      "A");
    // Characters from a string arrive as signed chars: 0x80 is 128 - 256 = -128, and 0xC4 is 196 -
    // 256 = -60.
    EXPECT_EQ(-128, textlib_Get(0, 0));
    EXPECT_EQ(-60, textlib_Get(1, 0));
    EXPECT_EQ(-1, textlib_Get(2, 0));
    EXPECT_EQ('A', textlib_Get(3, 0));
    textlib_Put(0xC4); // an int keeps its value
    EXPECT_EQ(0xC4, textlib_Get(4, 0));
}

TEST_F(ConsoleTest, OutsideTheScreenReadsZeroAndWritesAreDropped)
{
    for (auto xy : {std::pair{-1, 0}, {0, -1}, {64, 0}, {0, 50}})
        EXPECT_EQ(0, textlib_Get(xy.first, xy.second));
    // The region covers columns 60 to 69, of which only 60 to 63 exist. Eight characters take the
    // cursor to 60 + 8 = 68, still short of the region's right edge, so nothing wraps and "efgh"
    // is dropped.
    textlib_ScrollRegionSet(60, 0, 10, 50); // a region partly off the screen
    textlib_PutString("abcdefgh");
    int x, y;
    Cursor(&x, &y);
    EXPECT_EQ(68, x); // the cursor moved on over the dropped cells
    EXPECT_EQ("abcd", screen_Row(0).substr(60));
}

TEST_F(ConsoleTest, PutRepeatOfNothing)
{
    // A zero or negative count must write nothing and leave the cursor where it was.
    for (int n : {0, -3})
    {
        textlib_PutRepeat('x', n);
        int x, y;
        Cursor(&x, &y);
        EXPECT_EQ(0, x);
    }
    textlib_PutRepeat('x', 3);
    EXPECT_EQ("xxx ", screen_Row(0).substr(0, 4));
}

TEST_F(ConsoleTest, PrintfIsBoundedTo1023Characters)
{
    const std::string big(3000, 'w');
    textlib_printf("%s", big.c_str());
    int x, y;
    Cursor(&x, &y);
    // 1023 is 15 * 64 + 63, so the cut text ends at column 63 of row 15; all 3000 characters would
    // have ended on row 46.
    EXPECT_EQ(1023 % 64, x);
    EXPECT_EQ(1023 / 64, y);
    textlib_Clear();
    textlib_printf("%d CREDIT%s", 3, "S");
    EXPECT_EQ("3 CREDITS ", screen_Row(0).substr(0, 10));
}

// Paints nothing; the test below needs only its address to recognise in the cell.
static void _NoPaint(int, int, int, unsigned short*) {}

TEST_F(ConsoleTest, CallbackSetKeepsTheColoursAndMovesOn)
{
    textlib_ColorSet(0x1234, 0x4321);
    textlib_PosSet(63, 4);
    // This fills the last column and leaves the cursor resting at 64, so the callback cell that
    // follows has to wrap to (0, 5) first.
    textlib_Put('a');
    textlib_ColorSet(0, 0);
    textlib_CallbackSet(5, _NoPaint); // wraps like a character
    const textlib_cell_t cell = Cell(0, 5);
    EXPECT_EQ(5, cell.nChar);
    EXPECT_EQ(_NoPaint, cell.pCallback);
    EXPECT_EQ(2, cell.nRedraw);
    EXPECT_EQ(32, Cell(1, 5).nChar);
    int x, y;
    Cursor(&x, &y);
    EXPECT_EQ(1, x);
    EXPECT_EQ(5, y);
}

TEST_F(ConsoleTest, OverlayBlanksAreEmptyAndNeverDrawn)
{
    EXPECT_EQ(0, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 1));
    // The mode decides what a blank is at the moment of clearing, so the clear has to come after
    // the mode change.
    textlib_Clear();
    const textlib_cell_t cell = Cell(3, 3);
    EXPECT_EQ(0, cell.nChar);
    EXPECT_EQ(0, cell.nRedraw);
    // The answer is the mode's earlier value: 0 when it was first turned on above, 1 here.
    EXPECT_EQ(1, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0));
    textlib_Clear();
    EXPECT_EQ(32, Cell(3, 3).nChar);
}

TEST_F(ConsoleTest, ModeSetAnswers)
{
    // An unknown mode answers 0, just as a known mode that was off does, so the result alone does
    // not tell them apart.
    EXPECT_EQ(0, textlib_ModeSet(2, 1)); // no such mode
    EXPECT_EQ(0, textlib_ModeSet(-1, 1));
    EXPECT_EQ(0, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 1));
    EXPECT_EQ(1, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 7)); // neither 0 nor 1: nothing changes
    // The 1 here proves that the value 7 left the mode on; the 0 on the next call proves that this
    // one turned it off.
    EXPECT_EQ(1, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0));
    EXPECT_EQ(0, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0));
}
