// Tests the operator menus in the cabinet program: entered by the test switch, adjusted and left.
//
// The operator menus in the cabinet program: the test switch leaves the game for the operator menu, an
// adjustment made there is in the operator settings files after the power-off, START THE GAME goes back to
// the game, and the screen shows the operator menu.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "console/cl_io_comm.h"
#include "console/nvram2.h"
#include "gamecore/framework/operator.h"
#include "platform/fs/fs.h"
#include "platform/sys/le.h"
#include "textlib/font8x8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A button press of the operator: the switch closed for 0.1 s (0.05 s for the last one, so that the game
// does not find the test switch still closed), at t seconds.
std::string Press(double t, unsigned bits, double hold = 0.1)
{
    char line[96];
    snprintf(line, sizeof line, "%.2fs press 0x%x\n%.2fs release 0x%x\n", t, bits, t + hold, bits);
    return line;
}

const unsigned kTest = 0x80, kCredit = 0x10, kVolDown = 0x20, kVolUp = 0x40;

TEST(CabinetMenus, AnAdjustmentMadeInTheMenusIsKeptAndStartTheGameGoesBack)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    // The test switch ends the game; the operator menu opens with the cursor on START THE GAME. Down
    // wraps to DIAGNOSTICS MENU, then AUDITS MENU, then ADJUSTMENTS MENU; there down wraps from the return
    // line to GENERAL ADJUSTMENTS MENU, whose last line is the return line: up to UNLOCK ALL TRACKS,
    // change it to YES, accept, CREDIT twice back to the operator menu, CREDIT again puts the cursor on
    // START THE GAME, TEST starts the game.
    std::string script = Press(3.0, kTest) + Press(4.0, kVolUp) + Press(4.3, kVolUp) + Press(4.6, kVolUp) +
                         Press(4.9, kTest) + Press(5.2, kVolUp) + Press(5.5, kTest) + Press(5.8, kVolDown) +
                         Press(6.1, kTest) + Press(6.4, kVolUp) + Press(6.7, kTest) + Press(7.0, kCredit) +
                         Press(7.3, kCredit) + Press(7.6, kCredit) + Press(7.9, kTest, 0.05);
    std::string file = WriteScript("trelvane-adjust.script", script);
    RunResult r =
        RunCabinetIn(root.path, "--headless --fast --sound none --seconds 12 --script '" + file + "'");
    std::filesystem::remove(file);
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_EQ(1u, p.passes) << "one game ended by the test switch";
    EXPECT_GT(p.frames, 90u + 3 * 30) << "the game ran again after START THE GAME";

    // Read the settings files back as the next power-on does.
    ASSERT_EQ(0, plat_FsSetRoot(root.path.c_str()));
    ASSERT_TRUE(std::filesystem::exists(root.path + "/d/Oper1.nvr"));
    ASSERT_TRUE(std::filesystem::exists(root.path + "/d/Oper2.nvr"));
    nvram2_ModuleInit();
    operator_RestoreDefaults();
    ASSERT_EQ(0, OperatorSettings.bUnlockAll) << "the default";
    operator_ModuleInit();
    EXPECT_EQ(1, OperatorSettings.bUnlockAll);
}

// TEST on START THE GAME held as long as a person holds a key: the game starts once the switch is open and
// runs on, not back in the menus at once.
TEST(CabinetMenus, StartTheGameHeldForAMomentStartsTheGameOnce)
{
    for (double hold : {0.05, 0.15, 0.3})
    {
        SCOPED_TRACE(hold);
        RunRoot root;
        ASSERT_FALSE(root.path.empty());
        const std::string file =
            WriteScript("trelvane-start-held.script", Press(3.0, kTest) + Press(4.0, kTest, hold));
        const RunResult r =
            RunCabinetIn(root.path, "--headless --fast --sound none --seconds 8 --script '" + file + "'");
        std::filesystem::remove(file);
        EXPECT_EQ(0, r.status) << r.output;
        const PowerOff p = ReadPowerOff(r.output);
        ASSERT_TRUE(p.found) << r.output;
        EXPECT_EQ(1u, p.passes) << "one game ended by the test switch";
        EXPECT_GT(p.frames, 90u + 2 * 30) << "the game ran again after START THE GAME";
    }
}

TEST(CabinetMenus, APricingSetInTheMenusGivesItsCreditsForTheNextCoins)
{
    // In the menus: ADJUSTMENTS MENU, PRICING MENU, SELECT CUSTOM PRICING; CUSTOM PRICING to ON, LEFT
    // UNITS from 0 to 3 and UNITS PER CREDIT from 0 to 1 (a credit a unit, three a coin); CREDIT back to
    // the operator menu, whose CREDIT puts the cursor on START THE GAME; TEST. Then two coins in the left
    // slot during attract mode. (The default pricing gives a credit a coin.)
    const unsigned seq[] = {kTest,   kVolUp,  kVolUp,  kVolUp, kTest,         // adjustments
                            kVolUp,  kVolUp,  kVolUp,  kVolUp, kTest,         // pricing
                            kVolUp,  kTest,                                   // custom
                            kVolUp,  kTest,   kVolUp,  kTest,                 // custom pricing on
                            kVolUp,  kTest,   kVolUp,  kVolUp, kVolUp, kTest, // left units 3
                            kVolUp,  kVolUp,  kVolUp,  kVolUp, kVolUp,        // to units per credit
                            kTest,   kVolUp,  kTest,                          // units per credit 1
                            kCredit, kCredit, kCredit, kCredit};
    std::string script;
    double t = 3.0;
    for (unsigned bits : seq)
    {
        script += Press(t, bits);
        t += t == 3.0 ? 1.0 : 0.3;
    }
    script += Press(t, kTest, 0.05);
    char coins[64];
    snprintf(coins, sizeof coins, "%.1fs coin 0 2\n", t + 4);
    script += coins;
    std::string file = WriteScript("trelvane-pricing.script", script);
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    RunResult r = RunCabinetIn(root.path, "--headless --fast --sound none --seconds " +
                                              std::to_string((int)t + 8) + " --script '" + file + "'");
    std::filesystem::remove(file);
    std::ifstream eeprom(root.path + "/" IOB_EEPROM_FILE, std::ios::binary);
    r.eeprom.assign(std::istreambuf_iterator<char>(eeprom), std::istreambuf_iterator<char>());
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_EQ(1u, p.passes) << "one game ended by the test switch, the next one runs";
    // The critical audits in the board's EEPROM: a checksum, then credits, partial and bonus credits.
    ASSERT_GE(r.eeprom.size(), (size_t)CL_IO_COMM_EEPROM_CRITICAL + CL_IO_COMM_CRITICAL_IMAGE);
    EXPECT_EQ(6, (unsigned char)r.eeprom[CL_IO_COMM_EEPROM_CRITICAL + 4]) << "two coins of three units";

    // The settings files hold the custom pricing for the next power-on.
    ASSERT_EQ(0, plat_FsSetRoot(root.path.c_str()));
    nvram2_ModuleInit();
    operator_RestoreDefaults();
    operator_ModuleInit();
    EXPECT_EQ(1, OperatorSettings.PricingInfo.bCustomPricingOn);
    EXPECT_EQ(3, OperatorSettings.PricingInfo.nCP_LeftUnits);
    EXPECT_EQ(1, OperatorSettings.PricingInfo.nCP_UnitsPerCredit);
}

// Whether the text stands in the picture at the character cell (column, row) in exactly these colours.
bool ShowsText(const std::vector<uint8_t>& rgb, unsigned width, int column, int row, const std::string& text,
               uint32_t fg, uint32_t bg)
{
    for (size_t i = 0; i < text.size(); i++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
            {
                const bool on = font8x8_get_char((unsigned char)text[i])[y] & (0x80 >> x);
                const size_t at = ((size_t)(row * 8 + y) * width + (column + i) * 8 + x) * 3;
                const uint32_t pixel = (uint32_t)rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
                if (pixel != (on ? fg : bg))
                    return false;
            }
    return true;
}

// The pictures a run wrote into its shots folder.
std::vector<std::string> Pictures(const std::string& shots)
{
    std::vector<std::string> pictures;
    for (const auto& f : std::filesystem::directory_iterator(shots))
        pictures.push_back(f.path().string());
    return pictures;
}

TEST(CabinetMenus, TheScreenShowsTheOperatorMenu)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    std::string shots = root.path + "/pictures";
    std::string file = WriteScript("trelvane-menu-shot.script", Press(2.0, kTest));
    RunResult r = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 4 --shots '" + shots +
                                              "' --script '" + file + "'");
    std::filesystem::remove(file);
    EXPECT_EQ(0, r.status) << r.output;
    // Without --shot-every only the last frame is kept: the operator menu at the power-off.
    std::vector<std::string> pictures = Pictures(shots);
    ASSERT_EQ(1u, pictures.size()) << r.output;
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb = ReadPng(pictures[0], &width, &height);
    ASSERT_EQ(512u, width);
    ASSERT_EQ(400u, height);
    EXPECT_TRUE(ShowsText(rgb, width, 2, 7, "OPERATOR MENU", 0x0000FF, 0xFFFFFF)) << "the title bar";
    EXPECT_TRUE(ShowsText(rgb, width, 4, 10, "DIAGNOSTICS MENU", 0x848284, 0x000000));
    EXPECT_TRUE(ShowsText(rgb, width, 2, 17, "\x10 START THE GAME", 0x00FF00, 0x000000))
        << "the current line";
    EXPECT_TRUE(ShowsText(rgb, width, 2, 47, "Press TEST to execute this command", 0xFFFF00, 0x000000));
}

// Whether the text stands anywhere in the picture on a character cell, in these colours.
bool ShowsTextAnywhere(const std::vector<uint8_t>& rgb, unsigned width, unsigned height,
                       const std::string& text, uint32_t fg, uint32_t bg)
{
    for (int row = 0; row < (int)height / 8; row++)
        for (int column = 0; column + (int)text.size() <= (int)width / 8; column++)
            if (ShowsText(rgb, width, column, row, text, fg, bg))
                return true;
    return false;
}

TEST(CabinetMenus, TheCriticalAuditsPageShowsTheGameInProgressFlagTheBoardHeld)
{
    // The board's EEPROM: DIP switch 3 of bank 1 on (the operator menu at power-on, the game never starts),
    // and critical audits of 3 credits saved while a game was in progress.
    std::string eeprom(IOB_EEPROM_SIZE, '\0');
    eeprom[0] = (char)~0x04;
    eeprom[1] = (char)0xFF;
    const unsigned char critical[4] = {3, 0, 0, 1};
    unsigned char image[CL_IO_COMM_CRITICAL_IMAGE];
    le_Put32(image, nvram2_CrcData(critical, sizeof critical));
    memcpy(image + 4, critical, sizeof critical);
    eeprom.replace(CL_IO_COMM_EEPROM_CRITICAL, sizeof image, (const char*)image, sizeof image);
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    std::ofstream(root.path + "/" IOB_EEPROM_FILE, std::ios::binary) << eeprom;
    // The cursor starts on DIAGNOSTICS MENU (START THE GAME is off): down to AUDITS MENU, TEST; its cursor
    // starts on the return line: down wraps to CRITICAL AUDITS, TEST.
    std::string file = WriteScript("trelvane-critical.script", Press(1.0, kVolUp) + Press(1.5, kTest) +
                                                                   Press(2.0, kVolUp) + Press(2.5, kTest));
    std::string shots = root.path + "/pictures";
    RunResult r = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 4 --shots '" + shots +
                                              "' --script '" + file + "'");
    std::filesystem::remove(file);
    EXPECT_EQ(0, r.status) << r.output;
    std::vector<std::string> pictures = Pictures(shots);
    ASSERT_EQ(1u, pictures.size()) << r.output;
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb = ReadPng(pictures[0], &width, &height);
    ASSERT_FALSE(rgb.empty());
    EXPECT_TRUE(ShowsTextAnywhere(rgb, width, height, "CREDITS                3", 0x848284, 0x000000));
    EXPECT_TRUE(ShowsTextAnywhere(rgb, width, height, "GAME IN PROGRESS DURING LAST SHUTDOWN:  YES", 0x848284,
                                  0x000000));
}
} // namespace
