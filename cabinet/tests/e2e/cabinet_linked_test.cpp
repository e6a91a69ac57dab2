// Four cabinet programs linked on loopback, each with its own root and unit: they find each other in attract
// mode, two players start through the linked selection and the other two join the same race, and every
// cabinet's lockstep checksums agree frame by frame. In one run all four race to the finish together; in
// the other one cabinet is killed mid-race and the other three race on in lockstep to the finish.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "platform/sys/sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLnCabinets = 4;
constexpr int kLnKilled = 3;            // the unit killed mid-race
constexpr int kLnKillAfterLines = 2400; // lines its log holds when it is killed: 600 frames of four players
constexpr int kLnBoundSeconds = 1200;   // real seconds after which every cabinet still running is killed
constexpr int kLnLaps = 1;              // a one-lap race: the three left race on to the finish
constexpr int kLnSeconds = 600;         // cabinet seconds after which each would power off by itself
constexpr int kLnDrones = 3;            // a field of four: the four players' trucks and no computer trucks

// One frame's lines in a race log: "contestant:checksum:lap:finished" per racer of a human, in the link's
// order, by the frame's synchronised counter.
typedef std::map<unsigned, std::string> LnFrames;

LnFrames _LnRead(const std::string& path)
{
    LnFrames frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        unsigned counter = 0;
        std::string contestant, sum, lap, finished;
        if (words >> counter >> contestant >> sum >> lap >> finished)
            frames[counter] += contestant + ":" + sum + ":" + lap + ":" + finished + " ";
    }
    return frames;
}

// Presses and releases the start button at time t (seconds of the cabinet's clock).
std::string _LnStart(double t)
{
    return std::to_string(t) + "s press 0x800\n" + std::to_string(t + 0.1) + "s release 0x800\n";
}

// The script of a player: a coin after the power-on screens, then the start button from `from` every two
// seconds up to `to`: out of attract mode and through the game, track and truck screens, or on the screens a
// player who comes later finds chosen for him. Nobody presses on the transmission screen: its count-down
// takes the automatic, so no cabinet is ready before every player has long come to the selection screens
// (each runs its own clock, and they drift apart in real time). The stand-in driver drives the race.
std::string _LnScript(double from, double to)
{
    std::string s = "13s coin 0 1\n";
    for (double t = from; t <= to; t += 2.0)
        s += _LnStart(t);
    return s;
}

// The players in one frame's line of a race log.
long _LnPlayers(const std::string& sums)
{
    return std::count(sums.begin(), sums.end(), ' ');
}

// The contestants whose finished flag a race log shows in any frame.
std::set<std::string> _LnFinished(const LnFrames& frames)
{
    std::set<std::string> finished;
    for (const auto& [counter, sums] : frames)
    {
        std::istringstream players(sums);
        std::string p;
        while (players >> p)
            if (p.size() > 2 && p.compare(p.size() - 2, 2, ":1") == 0)
                finished.insert(p.substr(0, p.find(':')));
    }
    return finished;
}

// Shell steps that wait until log holds at least `lines` lines, or the cabinet `running` has stopped.
std::string _LnWaitLines(const std::string& log, int lines, const std::string& running)
{
    return "while [ $(wc -l 2>/dev/null < '" + log + "' || echo 0) -lt " + std::to_string(lines) +
           " ] && kill -0 " + running + " 2>/dev/null; do sleep 0.1; done; ";
}

// Shell steps that wait until the first of logs shows a player finished and then none of them has grown for
// 10 s: the race is over (it ends 5 s after the first player's finish). They stop waiting when the cabinet
// `running` has stopped.
std::string _LnWaitRaceOver(const std::vector<std::string>& logs, const std::string& running)
{
    std::string all;
    for (const std::string& log : logs)
        all += " '" + log + "'";
    return "while ! grep -q ' 1$' '" + logs[0] + "' 2>/dev/null && kill -0 " + running +
           " 2>/dev/null; do sleep 0.5; done; n=-1; while m=$(cat" + all +
           " | wc -l); [ \"$m\" != \"$n\" ] && kill -0 " + running +
           " 2>/dev/null; do n=$m; sleep 10; done; ";
}

// Runs four cabinets in real time: each keeps its own simulated clock, so they meet only through the link,
// whose waits and time-outs are real-time ones. The shell steps run beside them, which see each cabinet's
// process as $p0..$p3; then the cabinets in powerOff (e.g. "$p0 $p1") are told to power off. Every cabinet
// still running after the bound is killed. Each cabinet's race log is read into logs.
void _LnRun(const RunRoot (&roots)[kLnCabinets], const std::string& steps, const std::string& powerOff,
            LnFrames (&logs)[kLnCabinets])
{
    unsigned pid = (unsigned)getpid();
    const std::string net =
        "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    std::string command, scripts[kLnCabinets];
    for (int u = 0; u < kLnCabinets; u++)
    {
        ASSERT_FALSE(roots[u].path.empty());
        // Units 0 and 1 start first; 2 and 3 come to the selection a second later and join them. Nothing is
        // drawn (no picture is due): the lockstep compares the race's physics, not its pictures.
        scripts[u] = WriteScript("trelvane-linked-" + std::to_string(u) + ".script",
                                 u < 2 ? _LnScript(15.0, 21.0) : _LnScript(16.0, 20.0));
        command += CabinetProgram() + " --root '" + roots[u].path + "' --unit " + std::to_string(u) +
                   " --net-pattern " + net + " --headless --fast --sound none --seconds " +
                   std::to_string(kLnSeconds) + " --autodrive --drones " + std::to_string(kLnDrones) +
                   " --laps " + std::to_string(kLnLaps) +
                   " --draw-shots-only --shot-every 1000000 --script '" + scripts[u] + "' --race-log '" +
                   roots[u].path + "/race.log' > '" + roots[u].path + "/out.txt' 2>&1 & p" +
                   std::to_string(u) + "=$!; ";
    }
    // The watch, and its sleep, go when the cabinets are done.
    command += "(trap 'kill $s; exit' TERM; sleep " + std::to_string(kLnBoundSeconds) +
               " & s=$!; wait $s; kill -9 $p0 $p1 $p2 $p3) >/dev/null 2>&1 & w=$!; " + steps + "kill -TERM " +
               powerOff + " 2>/dev/null; wait " + powerOff + "; kill $w 2>/dev/null; true";
    std::string output;
    RunProgram(command, &output);
    for (const std::string& s : scripts)
        std::filesystem::remove(s);
    for (int u = 0; u < kLnCabinets; u++)
        logs[u] = _LnRead(roots[u].path + "/race.log");
}

// Expects cabinet u, in root, to have powered off cleanly.
void _LnExpectPowerOff(const RunRoot& root, int u)
{
    std::ifstream in(root.path + "/out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(ReadPowerOff(out).found) << "unit " << u << "\n" << out.substr(0, 2000);
}

TEST(CabinetLinked, FourCabinetsRaceInLockstepAndThreeRaceOnWhenOneIsKilled)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "four sanitized cabinets under the emulator would take most of CI's time";
    RunRoot roots[kLnCabinets];
    // The killed cabinet goes once its log shows the race well under way; the other three are told to power
    // off once unit 0's race is over.
    const std::string killed = "$p" + std::to_string(kLnKilled);
    LnFrames logs[kLnCabinets];
    ASSERT_NO_FATAL_FAILURE(
        _LnRun(roots,
               _LnWaitLines(roots[kLnKilled].path + "/race.log", kLnKillAfterLines, killed) + "kill -9 " +
                   killed + " 2>/dev/null; " + _LnWaitRaceOver({roots[0].path + "/race.log"}, "$p0"),
               "$p0 $p1 $p2", logs));
    ASSERT_GE(logs[kLnKilled].size(), (size_t)kLnKillAfterLines / 4 - 1) << "the killed cabinet raced";
    // The frame each cabinet was killed or powered off in may be written in part.
    for (LnFrames& log : logs)
        if (!log.empty())
            log.erase(std::prev(log.end()));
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
    EXPECT_EQ(4, _LnPlayers(logs[0].begin()->second)) << "four players";

    // The other three raced on in lockstep: their frames go on well past the kill, the same on each, with
    // the three players left; and each powered off cleanly when told to.
    for (int u = 0; u < kLnCabinets; u++)
    {
        if (u == kLnKilled)
            continue;
        ASSERT_FALSE(logs[u].empty());
        EXPECT_GT(logs[u].rbegin()->first, killedAt + 300) << "unit " << u << " raced on";
        const std::string& last = logs[u].rbegin()->second;
        EXPECT_EQ(3, _LnPlayers(last)) << "three players after the kill: " << last;
        // The three ended the race on the same frame, each of their players over the line.
        EXPECT_EQ(logs[0].rbegin()->first, logs[u].rbegin()->first) << "unit " << u << " ended with unit 0";
        EXPECT_EQ(3u, _LnFinished(logs[u]).size()) << "unit " << u << ": the players left all finished";
        for (const auto& [counter, sums] : logs[u])
        {
            auto it = logs[0].find(counter);
            if (counter > killedAt && it != logs[0].end())
            {
                EXPECT_EQ(it->second, sums) << "unit " << u << " frame " << counter;
            }
        }
        _LnExpectPowerOff(roots[u], u);
    }
    EXPECT_GT(together, 100u);
}

TEST(CabinetLinked, FourCabinetsRaceInLockstepToTheFinishTogether)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "four sanitized cabinets under the emulator would take most of CI's time";
    RunRoot roots[kLnCabinets];
    std::vector<std::string> raceLogs;
    for (const RunRoot& root : roots)
        raceLogs.push_back(root.path + "/race.log");
    // All four are told to power off once the race is over on every one: no cabinet's race log grows.
    LnFrames logs[kLnCabinets];
    ASSERT_NO_FATAL_FAILURE(_LnRun(roots, _LnWaitRaceOver(raceLogs, "$p0"), "$p0 $p1 $p2 $p3", logs));
    ASSERT_FALSE(logs[0].empty());

    // Every frame of the race, from the first to the last, holds the same four players on every cabinet with
    // the same checksums: each cabinet's race ended on the same frame.
    for (const auto& [counter, sums] : logs[0])
        ASSERT_EQ(kLnCabinets, _LnPlayers(sums)) << "frame " << counter << ": " << sums;
    for (int u = 1; u < kLnCabinets; u++)
    {
        ASSERT_FALSE(logs[u].empty()) << "unit " << u;
        EXPECT_EQ(logs[0].begin()->first, logs[u].begin()->first) << "unit " << u << " started with unit 0";
        EXPECT_EQ(logs[0].rbegin()->first, logs[u].rbegin()->first) << "unit " << u << " ended with unit 0";
        EXPECT_EQ(logs[0].size(), logs[u].size()) << "unit " << u << " frames";
        for (const auto& [counter, sums] : logs[u])
        {
            auto it = logs[0].find(counter);
            ASSERT_NE(logs[0].end(), it) << "unit " << u << " frame " << counter;
            ASSERT_EQ(it->second, sums) << "unit " << u << " frame " << counter;
        }
    }
    // Each of the four players crossed the line, and each cabinet powered off cleanly when told to.
    for (int u = 0; u < kLnCabinets; u++)
    {
        EXPECT_EQ((size_t)kLnCabinets, _LnFinished(logs[u]).size()) << "unit " << u << ": all four finished";
        _LnExpectPowerOff(roots[u], u);
    }
}
} // namespace
