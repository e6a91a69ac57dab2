// Tests attract mode in the running cabinet across coins, a power cut and a restart.
//
// Attract mode in the running cabinet: coins dropped while it shows, a power cut, and a restart in the same
// root that finds the coins and the power-on time in the audits and the credits on the board.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "console/cl_io_comm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{

std::string _ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The power-on seconds in an audits file: the first word of the system statistics, after the record's
// header ("Syst", its version, count and size); 0xFFFFFFFF when not found.
unsigned _PowerOnSeconds(const std::string& file)
{
    const size_t system = file.find("Syst");
    if (system == std::string::npos || file.size() < system + 20)
        return 0xFFFFFFFFu;
    const size_t v = system + 16;
    return (unsigned char)file[v] | (unsigned char)file[v + 1] << 8 | (unsigned char)file[v + 2] << 16 |
           (unsigned)(unsigned char)file[v + 3] << 24;
}

TEST(CabinetAttract, CoinsDroppedInAttractModeSurviveAPowerCut)
{
    // Two coins in the left slot after the power-on screen; the power goes six seconds later, with no game
    // close to write anything.
    std::string script = WriteScript("trelvane-attract-coins.script", "13s coin 0 2\n");
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    RunResult r =
        RunCabinetIn(root.path, "--headless --fast --sound none --seconds 19 --script '" + script + "'");
    std::filesystem::remove(script);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string audits = _ReadFile(root.path + "/d/audt1.nvr");
    ASSERT_GE(audits.size(), 16u) << "the audits were written after the coins settled";
    EXPECT_EQ(2u, AuditsLeftSlotCoins(audits));
    // Written once the coins had settled: the cabinet had been on since before they came, and not longer
    // than the run.
    const unsigned poweredOn = _PowerOnSeconds(audits);
    EXPECT_GE(poweredOn, 13u);
    EXPECT_LE(poweredOn, 19u);
    std::string eeprom = _ReadFile(root.path + "/" IOB_EEPROM_FILE);
    ASSERT_GE(eeprom.size(), (size_t)CL_IO_COMM_EEPROM_CRITICAL + CL_IO_COMM_CRITICAL_IMAGE);
    EXPECT_EQ(2, (unsigned char)eeprom[CL_IO_COMM_EEPROM_CRITICAL + 4]) << "a credit a coin";

    // The restart in the same root keeps both.
    RunResult again = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 2");
    EXPECT_EQ(0, again.status) << again.output;
    const std::string restarted = _ReadFile(root.path + "/d/audt1.nvr");
    EXPECT_EQ(2u, AuditsLeftSlotCoins(restarted));
    EXPECT_GE(_PowerOnSeconds(restarted), poweredOn) << "the power-on time is kept";
    eeprom = _ReadFile(root.path + "/" IOB_EEPROM_FILE);
    ASSERT_GE(eeprom.size(), (size_t)CL_IO_COMM_EEPROM_CRITICAL + CL_IO_COMM_CRITICAL_IMAGE);
    EXPECT_EQ(2, (unsigned char)eeprom[CL_IO_COMM_EEPROM_CRITICAL + 4]);
}

// The start and credits texts, yellow at the bottom of the screen, stand over every picture of attract mode
// and its demo race: none of its frames is a white page behind them (where yellow cannot be read), the demo's
// slogans among them, which are drawn over the race.
TEST(CabinetAttract, NoAttractPictureIsWhiteBehindTheStartText)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    const RunResult r =
        RunCabinetIn(root.path, "--headless --fast --draw-shots-only --sound none --seconds 30 "
                                "--shot-every 10 --shots '" +
                                    root.path + "/shots'");
    EXPECT_EQ(0, r.status) << r.output;
    std::vector<std::string> shots;
    std::error_code ec;
    for (const auto& shot : std::filesystem::directory_iterator(root.path + "/shots", ec))
        shots.push_back(shot.path().string());
    ASSERT_GT(shots.size(), 80u) << r.output;
    for (const std::string& shot : shots)
    {
        unsigned width = 0, height = 0;
        const std::vector<uint8_t> rgb = ReadPng(shot, &width, &height);
        ASSERT_EQ(512u * 400u * 3u, rgb.size()) << shot;
        // The strip of the start text, right of the middle, 10 to 45 pixels above the bottom.
        int white = 0, all = 0;
        for (unsigned y = height - 45; y < height - 10; y++)
            for (unsigned x = 300; x < width; x++, all++)
            {
                const uint8_t* p = &rgb[(y * width + x) * 3];
                white += p[0] > 230 && p[1] > 230 && p[2] > 230;
            }
        EXPECT_LT(white, all / 2) << "white behind the start text: " << shot;
    }
}

} // namespace
