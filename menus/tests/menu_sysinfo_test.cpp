// Tests of the system information and monitor pattern screens.
//
// The system information screens driven by scripted buttons: the monitor patterns read back from the
// frame buffer, the EEPROM dump, the PCI list over simulated devices, the disk directory over the cabinet's
// drives and the character set.
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"
#include "platform/ets/ets.h"
#include "platform/fs/fs.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <type_traits>

namespace
{
using B = ScriptedBoard;

// Shared by the information screens: opens the operator menu with its advanced lines, reads pixels
// back, and empties the simulated PCI bus after each test, since its devices would otherwise still
// be there for the next one.
class SysInfo : public MenusTest
{
  protected:
    void TearDown() override
    {
        MenusTest::TearDown();
        plat_PciReset();
    }
    // The operator menu with the advanced lines shown.
    void OpenAdvanced()
    {
        Open(0);
        menuutil_AdvancedModeSet(1);
        // The menu was opened before advanced mode was set, so a draw message is queued and one
        // frame run to bring up the added lines.
        mess_QueueAdd(MESS_DRAW, 0);
        Frame();
    }
    // A pixel of the shown picture, y counted from the top.
    static unsigned short Pixel(int x, int y)
    {
        // The frame buffer counts its rows from the bottom of the 400-line picture: y 0 at the top
        // is row 399 there.
        return glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - y);
    }
};

TEST_F(SysInfo, ColourBarsHaveSixteenBandsAndThePatternsStepWithWrapAround)
{
    Open(0);
    ASSERT_TRUE(Choose("DIAGNOSTICS MENU"));
    ASSERT_TRUE(Choose("MONITOR PATTERNS MENU"));
    ASSERT_TRUE(Choose("COLOR BARS"));
    Frame();
    // Sixteen bands share 400 rows, 25 each, so y 390 falls in band 15. Levels drop by 16 a band:
    // 255 - 15 * 16 = 15. In 5-6-5 colour, green keeps six bits, 15 >> 2 = 3, giving 0x0060, and
    // red keeps five, 15 >> 3 = 1, giving 0x0800.
    const struct
    {
        int x, y;
        unsigned short expected;
    } bars[] = {
        {10, 5, 0x07E0},                        // band 0, green at level 255
        {70, 5, 0xF800},                        // red
        {150, 5, 0x001F},                       // blue
        {200, 5, 0x0000},                       // black
        {300, 5, 0xFFFF},                       // white
        {10, 390, 0x0060},                      // band 15, level 15: green 12
        {70, 390, 0x0800},                      // red 8
        {150, 390, 0x0001}, {470, 390, 0x0061}, // cyan
    };
    for (const auto& b : bars)
        EXPECT_EQ(b.expected, Pixel(b.x, b.y)) << b.x << "," << b.y;

    // VOL DOWN steps to the previous pattern. COLOR BARS is the first, so this wraps to the last.
    EXPECT_FALSE(Press(B::kVolDown));
    Frame();
    EXPECT_EQ(0x4208, Pixel(10, 5)) << "up from COLOR BARS: 25% GRAY";
    // The bottom right corner too: the grey must fill the whole 512 by 400 picture.
    EXPECT_EQ(0x4208, Pixel(511, 399));
    EXPECT_FALSE(Press(B::kVolUp));
    Frame();
    EXPECT_EQ(0x07E0, Pixel(10, 5)) << "down from 25% GRAY: COLOR BARS";
    EXPECT_FALSE(Press(B::kVolUp));
    Frame();
    EXPECT_EQ(0xFFFF, Pixel(0, 0)) << "CROSS HATCH: a line at the top left";
    EXPECT_EQ(0x0000, Pixel(10, 10));
    EXPECT_EQ(0xFFFF, Pixel(32, 25)) << "a centre dot";
    EXPECT_EQ(0xFFFF, Pixel(511, 200)) << "the right edge";

    EXPECT_FALSE(Press(B::kTest));
    int x, y;
    ASSERT_TRUE(screen_Find("CROSS HATCH", &x, &y));
    // The menu was left from COLOR BARS, but the cursor must stand on the pattern shown last.
    EXPECT_EQ(y, CurrentRow()) << "the menu shows the last pattern's line";
}

TEST_F(SysInfo, TheEepromDumpEndsAtTheFirstAddressThatCannotBeRead)
{
    // Three times the address makes a byte tell where it came from: address 0x20 holds 0x60, so a
    // row read from the wrong place would show.
    for (int a = 0; a < 128; a++)
        board.eeprom[a] = (a * 3) & 0xFF;
    // Reading fails from address 50 on, which leaves rows 0, 0x10 and 0x20 full and two bytes,
    // 0x90 and 0x93, in row 0x30.
    for (int a = 50; a < 128; a++)
        board.failingAddresses.insert(a);
    board.eeprom[0] = 0xFF; // the DIP switches, all off
    board.eeprom[1] = 0xFF;
    OpenAdvanced();
    ASSERT_TRUE(Choose("DIAGNOSTICS MENU"));
    ASSERT_TRUE(Choose("EEPROM DUMP"));
    // More frames than the 128 addresses, so that even a scan of one address per frame gets to its
    // end.
    for (int i = 0; i < 140; i++)
        Frame();
    EXPECT_EQ("000000  ff ff 06 09  0c 0f 12 15  18 1b 1e 21  24 27 2a 2d", screen_Row(10).substr(2, 58));
    EXPECT_EQ("000020  60 63 66 69  6c 6f 72 75  78 7b 7e 81  84 87 8a 8d", screen_Row(12).substr(2, 58));
    EXPECT_EQ("000030  90 93", screen_Row(13).substr(2, 13));
    // Nothing may follow the two bytes: the row is blank from column 15 to its end at column 64.
    EXPECT_EQ(std::string(64 - 15, ' '), screen_Row(13).substr(15)) << "50 bytes: 3 rows of 16 and 1 of 2";
    EXPECT_TRUE(screen_Find("Scanning: 0000"));
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_TRUE(screen_Find("PCI DEVICE INFO")) << "back in the diagnostics menu";
}

// Records configuration writes: the list must make none.
int g_nConfigWrites;
// Write hook of the simulated devices: it ignores its arguments and just counts the calls.
void CountWrite(void*, int, uint32_t, int)
{
    g_nConfigWrites++;
}

// Builds a device with the standard PCI layout: interrupt line at 0x3C, interrupt pin at 0x3D,
// first base address at 0x10. A pin of 0 means that the device uses no interrupt. Everything not
// set stays zero, the revision at 0x08 included.
PlatPciDevice_t Device(uint16_t vendor, uint16_t id, uint32_t classCode, int pin, int line, uint32_t bar0)
{
    PlatPciDevice_t d = {};
    d.vendorId = vendor;
    d.deviceId = id;
    d.classCode = classCode;
    d.config[0x3D] = (uint8_t)pin;
    d.config[0x3C] = (uint8_t)line;
    memcpy(&d.config[0x10], &bar0, 4);
    d.configWrite = CountWrite;
    return d;
}

// Fills the bus with four classes the list knows and one it doesn't, and compares the printed
// rows.
TEST_F(SysInfo, ThePciListFollowsTheClassTableAndOnlyReads)
{
    plat_PciReset();
    // Static because plat_PciAdd is given their addresses and the bus is reset only in TearDown,
    // after the test body has returned.
    static PlatPciDevice_t devices[] = {
        Device(0x121A, 0x0002, 0x030000, 1, 0x0B, 0xE0000000), Device(0x1073, 0x000A, 0x040100, 1, 5, 0),
        Device(0x8086, 0x1234, 0x020000, 0, 0, 0xF000),        Device(0x1AF4, 0x1001, 0x018000, 0, 0, 0),
        Device(0x1234, 0x5678, 0xFFFF00, 1, 3, 0x10),
    };
    // Revision 2 for the graphics device, which must appear in its REV column while the others
    // show 0000.
    devices[0].config[0x08] = 2;
    for (auto& d : devices)
        plat_PciAdd(&d);
    OpenAdvanced();
    ASSERT_TRUE(Choose("DIAGNOSTICS MENU"));
    g_nConfigWrites = 0; // the audio driver's start may set up its chip: the list itself only reads
    ASSERT_TRUE(Choose("PCI DEVICE INFO"));
    // The rows come in the order of the class table, storage, network, graphics, audio, not in the
    // order the devices were added. Interrupt pin 0 prints as "none" even though a line byte
    // exists, and so does a base address of 0.
    const char* expected[] = {
        "    VEND   ID  REV  IRQ BASEADR1 (all hex)",
        "    ---- ---- ---- ---- --------",
        "    1AF4 1001 0000 none     none mass storage device",
        "    8086 1234 0000 none 0000f000 network device",
        "    121A 0002 0002   0b e0000000 Graphics hardware",
        "    1073 000A 0000   05     none Audio hardware",
    };
    // Compared over the length of the expected text, so whatever stands to the right of it is not
    // checked.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(expected[i], screen_Row(10 + i).substr(2, strlen(expected[i])));
    EXPECT_FALSE(screen_Find("5678")) << "a class outside the table is not listed";
    EXPECT_EQ(0, g_nConfigWrites);
    EXPECT_EQ(1, devices[1].config[0x3D]);
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_TRUE(screen_Find("EEPROM DUMP"));

    plat_PciFailInit(1);
    // Even when the PCI services can't be started, the screen must open and offer the way back.
    ASSERT_TRUE(Choose("PCI DEVICE INFO"));
    EXPECT_FALSE(screen_Find("VEND")) << "nothing listed when the PCI services fail";
    EXPECT_TRUE(screen_Find("Press TEST or CREDIT to return to previous menu"));
}

// Drives the disk directory: Enter stops while the drives are being scanned, Highlight moves to an
// entry by its colour, Title tells where the browser is, and Arrow reads the lines that count the
// entries out of view.
class Directory : public SysInfo
{
  protected:
    // Moves the highlight (green on dark green) to the row that shows text; false when none does.
    bool Highlight(const std::string& text)
    {
        for (int i = 0; i < 20; i++)
        {
            int x, y;
            // Checked before pressing, so an entry already highlighted costs no move. The first
            // match on the screen decides; callers add a trailing blank, as in "DATA ", to narrow
            // it.
            if (screen_Find(text, &x, &y) && screen_Bg(x, y) == 0x0200)
                return true;
            if (Press(B::kVolUp))
                return false;
        }
        return false;
    }
    // Whether a "more" line with the arrow and the count is shown.
    static bool Arrow(int nArrow, int count)
    {
        for (int y = 10; y < 50; y++)
        {
            const std::string row = screen_Row(y);
            // The blank before the number and the fixed column 4 keep a count of 7 from matching
            // 207. The arrow is read as a character code from column 3.
            if (row.find(" " + std::to_string(count) + " More") == 4 && textlib_Get(3, y) == nArrow)
                return true;
        }
        return false;
    }
    // Opens the disk directory from the diagnostics menu: its first two frames (the scan starts).
    bool Enter()
    {
        OpenAdvanced();
        if (!Choose("DIAGNOSTICS MENU") || !MoveTo("DISK DIRECTORY"))
            return false;
        // The button is set by hand so that just two frames run, TEST down and released, and the
        // caller can still see the scanning title.
        board.nButtons = B::kTest;
        menus_Frame();
        board.nButtons = 0;
        menus_Frame();
        return true;
    }
    std::string Title()
    {
        int x, y;
        return screen_Find("DISK DIRECTORY", &x, &y)
                   ? screen_Row(y).substr(x, screen_Row(y).find_last_not_of(' ') + 1 - x)
                   : "";
    }
};

// Goes from the drive list into C:, into a folder, onto a file and back up, then out by CREDIT.
TEST_F(Directory, TheBrowserListsTheDrivesAndStaysInsideThem)
{
    root.write("c", "GAME.R2", "12345");
    std::filesystem::create_directory(root.path() + "/c/DATA");
    root.write("c", "DATA/NOTES.TXT", "x");
    // Drives are numbered from 1 for A:, so 4 is D: and 3 is C:. The current drive and C:'s own
    // current directory are noted because the browser visits C: and must leave both as they were.
    ASSERT_EQ(0, _chdir("d:\\"));
    ASSERT_EQ(0, _chdrive(4));
    char before[PLAT_MAX_PATH];
    ASSERT_NE(nullptr, _getdcwd(3, before, sizeof before));

    ASSERT_TRUE(Enter());
    EXPECT_EQ("DISK DIRECTORY: Scanning Drives . . .", Title());
    for (int i = 0; i < 4; i++)
        Frame();
    EXPECT_EQ("DISK DIRECTORY: Available Drives", Title());
    EXPECT_TRUE(screen_Find(" A:\\ "));
    EXPECT_TRUE(screen_Find(" C:\\ "));
    EXPECT_TRUE(screen_Find(" D:\\ "));

    ASSERT_TRUE(Highlight("C:\\"));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("DISK DIRECTORY: C:\\", Title());
    EXPECT_TRUE(screen_Find("GAME.R2                          5   "));
    EXPECT_TRUE(screen_Find("DATA                         <DIR>"));
    EXPECT_FALSE(screen_Find("..")) << "the drive's top has no way up";

    ASSERT_TRUE(Highlight("DATA "));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("DISK DIRECTORY: C:\\DATA\\", Title());
    EXPECT_TRUE(screen_Find("NOTES.TXT"));
    ASSERT_TRUE(Highlight("NOTES.TXT"));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("DISK DIRECTORY: C:\\DATA\\", Title()) << "a file changes nothing";
    ASSERT_TRUE(Highlight(".. "));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("DISK DIRECTORY: C:\\", Title());

    // At the top of a drive CREDIT goes to the drive list, and a second one leaves the screen.
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ("DISK DIRECTORY: Available Drives", Title());
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_TRUE(screen_Find("EEPROM DUMP")) << "back in the diagnostics menu";
    char after[PLAT_MAX_PATH];
    EXPECT_EQ(4, _getdrive()) << "the current drive is the one from before";
    ASSERT_NE(nullptr, _getdcwd(3, after, sizeof after));
    EXPECT_STREQ(before, after);
}

// A host file's name holding control bytes shows them as blanks: its row is not split.
TEST_F(Directory, ControlBytesOfAFileNameShowAsBlanks)
{
    // The newline, the tab and the escape byte must each become one blank, so the name reads "A B
    // C .TXT" with its length kept and the size column in place.
    root.write("c", "A\nB\tC\x1b.TXT", "x");
    ASSERT_TRUE(Enter());
    for (int i = 0; i < 4; i++)
        Frame();
    ASSERT_TRUE(Highlight("C:\\"));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_TRUE(screen_Find("A B C .TXT                       1   "));
    // The whole screen is searched, since a byte that was let through could end up on any row.
    for (int y = 0; y < 50; y++)
        EXPECT_EQ(std::string::npos, screen_Row(y).find_first_of("\n\t\x1b")) << y;
}

// Files written on either side of the 32-bit clock's end (2038-01-19 03:14:07 UTC) are all listed, each
// with its own date and time, in every build: the cabinet's 32-bit build takes the 64-bit time interfaces
// too.
TEST_F(Directory, FilesDatedPast2038AreListedWithTheirDates)
{
    ASSERT_EQ(8u, sizeof(time_t));
    // sizeof does not evaluate its operand, so the null pointer is not followed.
    ASSERT_EQ(8u, sizeof(((struct _finddata_t*)nullptr)->time_write));
    EXPECT_TRUE((std::is_same_v<decltype(_finddata_t::time_write), long long>))
        << "the same word in every build";
    const long long dates[] = {2147483647LL, 2147483648LL, 2240611200LL}; // the last: 2041-01-01 00:00 UTC
    const char* names[] = {"LAST.DAT", "FIRST.DAT", "LATER.DAT"};
    for (int i = 0; i < 3; i++)
    {
        root.write("c", names[i], "x");
        // The first entry is the access time and the second the time of the last write; both get
        // the same date.
        struct timespec times[2] = {{(time_t)dates[i], 0}, {(time_t)dates[i], 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, root.host("c", names[i]).c_str(), times, 0)) << names[i];
    }
    ASSERT_TRUE(Enter());
    for (int i = 0; i < 4; i++)
        Frame();
    ASSERT_TRUE(Highlight("C:\\"));
    EXPECT_FALSE(Press(B::kTest));
    for (int i = 0; i < 3; i++)
    {
        const time_t when = (time_t)dates[i];
        struct tm local;
        // The expected text is made in local time, as the screen's is, so the test holds in any
        // time zone.
        ASSERT_NE(nullptr, localtime_r(&when, &local));
        char shown[32];
        strftime(shown, sizeof shown, "%m/%d/%Y %H:%M:%S", &local);
        int x, y;
        ASSERT_TRUE(screen_Find(names[i], &x, &y)) << names[i] << " is listed";
        EXPECT_NE(std::string::npos, screen_Row(y).find(shown)) << names[i] << ": " << screen_Row(y);
    }
}

TEST_F(Directory, ALongListScrollsWithMoreArrowsAndStopsAt237)
{
    // Three files more than the 237 that the list takes, with numbers of equal width.
    for (int i = 0; i < 240; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "F%03i.DAT", i);
        root.write("a", name, "");
    }
    OpenAdvanced();
    ASSERT_TRUE(Choose("DIAGNOSTICS MENU"));
    ASSERT_TRUE(Choose("DISK DIRECTORY"));
    for (int i = 0; i < 4; i++)
        Frame();
    ASSERT_TRUE(Highlight("A:\\"));
    EXPECT_FALSE(Press(B::kTest));
    // Down arrow with 237 - 30 = 207 entries below; at the top there must be no up arrow.
    EXPECT_TRUE(Arrow(0x19, 207)) << "237 entries, 30 shown";
    EXPECT_FALSE(Arrow(0x18, 0));
    // The first 29 moves take the highlight to the last of the 30 rows. The other two scroll by
    // one each, which leaves 2 entries above and 237 - 2 - 30 = 205 below.
    for (int i = 0; i < 31; i++)
        EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_TRUE(Arrow(0x18, 2));
    EXPECT_TRUE(Arrow(0x19, 205));
}

TEST_F(SysInfo, TheCharacterSetShowsEveryCodeInRowsOfSixteen)
{
    OpenAdvanced();
    ASSERT_TRUE(Choose("UTILITIES MENU"));
    ASSERT_TRUE(Choose("VIEW CHARACTER SET"));
    EXPECT_TRUE(screen_Find("   0 1 2 3 4 5 6 7 8 9 a b c d e f"));
    EXPECT_TRUE(screen_Find("40 @ A B C D E F G H I J K L M N O"));
    int x, y;
    // A cell takes two columns after the three of the row label, so code c of the first row stands
    // at x + 3 + 2 * c.
    ASSERT_TRUE(screen_Find("00 ", &x, &y));
    EXPECT_EQ(0x20, textlib_Get(x + 3, y)) << "code 0 shows as a blank";
    EXPECT_EQ(1, textlib_Get(x + 5, y));
    // Codes 8 (back a column) and 10 (next row) show as blanks too; every other code keeps its column.
    EXPECT_EQ(0x20, textlib_Get(x + 3 + 2 * 8, y));
    EXPECT_EQ(0x20, textlib_Get(x + 3 + 2 * 10, y));
    // Other control codes must be drawn as characters and not acted on, so they are read back as
    // codes from their cells.
    for (int c : {7, 9, 11, 15})
        EXPECT_EQ(c, textlib_Get(x + 3 + 2 * c, y)) << c;
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_TRUE(screen_Find("SAVE AUDITS TO FLOPPY DISK"));
}
} // namespace
