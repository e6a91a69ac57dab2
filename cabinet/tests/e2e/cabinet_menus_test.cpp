// The operator menus in the cabinet program: the test switch leaves the game for the operator menu, an
// adjustment made there is in the operator settings files after the power-off, START THE GAME goes back to
// the game, and the screen shows the operator menu.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "console/nvram2.h"
#include "gamecore/operator.h"
#include "platform/fs/fs.h"
#include "textlib/font8x8.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Writes a script file for --script and returns its path.
std::string WriteScript(const std::string& name, const std::string& text)
{
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path) << text;
    return path;
}

// A fresh root folder for one run, removed afterwards.
struct RunRoot
{
    std::string path = (std::filesystem::temp_directory_path() / "trelvane-menus-XXXXXX").string();
    RunRoot()
    {
        if (!mkdtemp(path.data()))
            path.clear();
    }
    ~RunRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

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
    // wraps to DIAGNOSTICS MENU and passes the audits (not reachable yet) to ADJUSTMENTS MENU; there down
    // wraps from the return line to GENERAL ADJUSTMENTS MENU, whose last line is the return line: up to
    // UNLOCK ALL TRACKS, change it to YES, accept, CREDIT twice back to the operator menu, CREDIT again
    // puts the cursor on START THE GAME, TEST starts the game.
    std::string script = Press(3.0, kTest) + Press(4.0, kVolUp) + Press(4.3, kVolUp) + Press(4.6, kTest) +
                         Press(4.9, kVolUp) + Press(5.2, kTest) + Press(5.5, kVolDown) + Press(5.8, kTest) +
                         Press(6.1, kVolUp) + Press(6.4, kTest) + Press(6.7, kCredit) + Press(7.0, kCredit) +
                         Press(7.3, kCredit) + Press(7.6, kTest, 0.05);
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

// The pixels of a PNG file as RGB rows, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path, unsigned* width, unsigned* height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    return rgb;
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
    std::vector<std::string> pictures;
    for (const auto& f : std::filesystem::directory_iterator(shots))
        pictures.push_back(f.path().string());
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
} // namespace
