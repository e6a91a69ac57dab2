// Tests that a hang fails the test that met it, at its bound, instead of holding up the run.
//
// A hang fails the test that met it instead of holding up the run: a cabinet run that does not end is ended
// at its bound with every process it started, and a test still running at its own bound ends the test
// program with the test's name.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace
{
// True while process pid exists and has not exited (a zombie waiting for its parent counts as gone).
bool BoundAlive(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(CabinetBound, AStoppedCabinetIsEndedAtTheBoundOfItsRun)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    // The cabinet is stopped as soon as it started: it heeds no SIGTERM, as a hung one would not.
    const std::string command = CabinetProgram() + " --root '" + root.path +
                                "' --headless --fast --sound none --seconds 5 & p=$!; echo $p > '" +
                                root.path + "/pid'; kill -STOP $p; wait $p";
    std::string output;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RUNPROGRAM_TIMED_OUT, RunProgram(command, &output, 3));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << output;
    EXPECT_NE(std::string::npos, output.find("ended after 3 s, its bound")) << output;
    int pid = 0;
    std::ifstream(root.path + "/pid") >> pid;
    ASSERT_GT(pid, 0) << output;
    for (int i = 0; i < 100 && BoundAlive(pid); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(BoundAlive(pid)) << "the cabinet outlived its run";
}

TEST(CabinetBound, ARunsBoundFollowsItsCabinetTime)
{
    EXPECT_EQ(120 + 6 * 48, CabinetBoundSeconds("--headless --fast --seconds 48 --script x"));
    EXPECT_EQ(120 + 6 * 10, CabinetBoundSeconds("--frames 300"));
    EXPECT_EQ(RUNPROGRAM_DEFAULT_SECONDS, CabinetBoundSeconds("--headless --race 2,0,3"));
}

// Run only by the next test, in a program of its own with a bound of one second.
TEST(CabinetBound, DISABLED_Hangs)
{
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(CabinetBound, ATestOverItsBoundEndsTheProgramWithItsName)
{
    std::string output;
    const int status =
        RunProgram("TRELVANE_TEST_SECONDS=1 /proc/" + std::to_string(getpid()) +
                       "/exe --gtest_also_run_disabled_tests --gtest_filter=CabinetBound.DISABLED_Hangs",
                   &output, 60);
    EXPECT_EQ(1, status) << output;
    EXPECT_NE(std::string::npos,
              output.find("[  TIMEOUT ] CabinetBound.DISABLED_Hangs ran over its bound of 1 s"))
        << output;
}
} // namespace
