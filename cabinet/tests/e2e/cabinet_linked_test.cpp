// Four cabinet programs linked on loopback, each with its own root and unit: they find each other in attract
// mode, two players start through the linked selection and the other two join the same race, every
// cabinet's lockstep checksums agree frame by frame, and when one cabinet is killed mid-race the other
// three race on and finish.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLnCabinets = 4;
constexpr int kLnKilled = 3;           // the unit killed mid-race
constexpr int kLnKillAfterLines = 600; // lockstep checksums its log holds when it is killed
constexpr int kLnBoundSeconds = 1800;  // real seconds after which every cabinet still running is killed

// One frame's checksums in a race log: "contestant checksum" per racer of a human, in the link's order.
typedef std::map<unsigned, std::string> LnFrames;

LnFrames _LnRead(const std::string& path)
{
    LnFrames frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        unsigned counter = 0;
        std::string contestant, sum;
        if (words >> counter >> contestant >> sum)
            frames[counter] += contestant + ":" + sum + " ";
    }
    return frames;
}

// The script of a player: coins after the power-on screens, then the start button every two seconds through
// the selection screens from frame `from`, then full gas.
std::string _LnScript(int from)
{
    std::string s = "f390 coin 0 6\n";
    for (int f = from; f <= from + 600; f += 60)
        s += "f" + std::to_string(f) + " press 0x800\nf" + std::to_string(f + 3) + " release 0x800\n";
    return s + "f" + std::to_string(from + 630) + " analog 1 255\n";
}

// Disabled: on the emulated 32-bit machine the four cabinets do not get into one race. Under --fast each
// keeps the link's clock and waits in real time. The first race frame now gives up on a peer 10 s after it
// began, but the cabinets still launch their races seconds apart (each runs its own simulated clock), the
// first to load races on alone, and the others' frame waits, in which simulated time passes while the link
// is worked, still run the simulated I/O board's watchdog out ("WD Kill"). Run it where 32-bit programs run
// natively, with --gtest_also_run_disabled_tests.
TEST(CabinetLinked, DISABLED_FourCabinetsRaceInLockstepAndThreeFinishWhenOneIsKilled)
{
    unsigned pid = (unsigned)getpid();
    const std::string net =
        "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    RunRoot roots[kLnCabinets];
    std::string command, scripts[kLnCabinets];
    for (int u = 0; u < kLnCabinets; u++)
    {
        ASSERT_FALSE(roots[u].path.empty());
        // Units 0 and 1 start first; 2 and 3 come to the selection six seconds later and join them.
        scripts[u] =
            WriteScript("trelvane-linked-" + std::to_string(u) + ".script", _LnScript(u < 2 ? 450 : 630));
        command += CabinetProgram() + " --root '" + roots[u].path + "' --unit " + std::to_string(u) +
                   " --net-pattern " + net + " --headless --fast --sound none --seconds 400 --script '" +
                   scripts[u] + "' --race-log '" + roots[u].path + "/race.log' > '" + roots[u].path +
                   "/out.txt' 2>&1 & p" + std::to_string(u) + "=$!; ";
    }
    const std::string killedLog = roots[kLnKilled].path + "/race.log";
    // The killed cabinet goes once its log shows the race well under way; everything is bounded in time.
    command += "i=0; while [ $(wc -l < '" + killedLog + "' 2>/dev/null || echo 0) -lt " +
               std::to_string(kLnKillAfterLines) + " ] && kill -0 $p" + std::to_string(kLnKilled) +
               " 2>/dev/null && [ $i -lt " + std::to_string(kLnBoundSeconds * 10) +
               " ]; do sleep 0.1; i=$((i+1)); done; kill -9 $p" + std::to_string(kLnKilled) +
               " 2>/dev/null; (sleep " + std::to_string(kLnBoundSeconds) +
               "; kill -9 $p0 $p1 $p2 2>/dev/null) & w=$!; wait $p0 $p1 $p2; kill $w 2>/dev/null; true";
    std::string output;
    RunProgram(command, &output);
    for (const std::string& s : scripts)
        std::filesystem::remove(s);

    LnFrames logs[kLnCabinets];
    for (int u = 0; u < kLnCabinets; u++)
        logs[u] = _LnRead(roots[u].path + "/race.log");
    ASSERT_GE(logs[kLnKilled].size(), (size_t)kLnKillAfterLines / 4) << "the killed cabinet raced";
    const unsigned killedAt = logs[kLnKilled].rbegin()->first;

    // Up to the kill every cabinet took the same checksums of the same four players every frame.
    size_t together = 0;
    for (const auto& [counter, sums] : logs[kLnKilled])
    {
        for (int u = 0; u < kLnCabinets; u++)
        {
            auto it = logs[u].find(counter);
            ASSERT_NE(logs[u].end(), it) << "unit " << u << " frame " << counter;
            ASSERT_EQ(sums, it->second) << "unit " << u << " frame " << counter;
        }
        together++;
    }
    EXPECT_EQ(4, std::count(logs[0].begin()->second.begin(), logs[0].begin()->second.end(), ':'))
        << "four players";

    // The other three raced on in lockstep and finished: their frames go on well past the kill, the same
    // on each, and each powered off cleanly.
    for (int u = 0; u < kLnCabinets; u++)
    {
        if (u == kLnKilled)
            continue;
        ASSERT_FALSE(logs[u].empty());
        EXPECT_GT(logs[u].rbegin()->first, killedAt + 300) << "unit " << u << " raced on";
        for (const auto& [counter, sums] : logs[u])
        {
            auto it = logs[0].find(counter);
            if (counter > killedAt && it != logs[0].end())
            {
                EXPECT_EQ(it->second, sums) << "unit " << u << " frame " << counter;
            }
        }
        std::ifstream in(roots[u].path + "/out.txt");
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ReadPowerOff(out).found) << "unit " << u << "\n" << out.substr(0, 2000);
    }
    EXPECT_GT(together, 100u);
}
} // namespace
