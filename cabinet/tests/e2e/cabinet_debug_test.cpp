// The modules' debug prints reach the terminal with --debug-prints, and only then.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(CabinetDebugPrints, ARefusedRaceSaysWhyOnlyWithTheOption)
{
    // An archive with nothing of a race in it: the race asked for at once is refused (no truck can be made),
    // and race control's debug print says why.
    TempRoot root;
    const std::string path = WriteBareArchive(root, "a", "bare.r2");
    const std::string args =
        "--headless --fast --sound none --seconds 3 --race 0,0,0 --archive '" + path + "'";

    RunResult told = RunCabinetIn(root.path(), args + " --debug-prints");
    EXPECT_EQ(0, told.status) << told.output;
    EXPECT_NE(std::string::npos, told.output.find("\nRace launch: ")) << told.output;
    EXPECT_NE(std::string::npos, told.output.find("\nRace: no racer could be made\n")) << told.output;

    // The same run without the option says nothing of the launch or the refusal.
    RunResult quiet = RunCabinetIn(root.path(), args);
    EXPECT_EQ(0, quiet.status) << quiet.output;
    EXPECT_TRUE(ReadPowerOff(quiet.output).found) << quiet.output;
    EXPECT_EQ(std::string::npos, quiet.output.find("Race")) << quiet.output;
}
} // namespace
