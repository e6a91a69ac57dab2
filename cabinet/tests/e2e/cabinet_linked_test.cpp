// Tests linked cabinet programs on loopback racing together with agreeing lockstep checksums.
//
// Linked cabinet programs on loopback, each with its own root and unit, in real time: they find each other
// in attract mode, the first two players start through the linked selection and the others join the same
// race, and every cabinet's lockstep checksums of every player agree on every frame of the tracks' own three
// laps, the finishes and the frames after them. Four cabinets race to the finish together on one track; on
// another, one of four is killed mid-race and the other three race on to the finish; two cabinets race a
// third track.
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
constexpr int kLnBoundSeconds = 900; // real seconds after which every cabinet still running is killed
constexpr int kLnSeconds = 600;      // seconds after which each cabinet would power off by itself
constexpr int kLnDrones = 3;         // a field of four: with four players no computer trucks
constexpr int kLnLaps = 3;           // the tracks' own
constexpr int kLnWheelCentre = 128;  // the wheel at rest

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
// takes the automatic, so no cabinet is ready before every player has come to the selection screens. A
// wheel other than the centre turns to a track on the track screen (the one the lowest unit picks is
// everybody's) and back to rest after. The stand-in driver drives the race.
std::string _LnScript(double from, double to, int wheel = kLnWheelCentre)
{
    std::string s = "13s coin 0 1\n";
    for (double t = from; t <= to; t += 2.0)
        s += _LnStart(t);
    if (wheel != kLnWheelCentre)
        s += std::to_string(from + 2.5) + "s analog 0 " + std::to_string(wheel) + "\n" +
             std::to_string(from + 4.5) + "s analog 0 " + std::to_string(kLnWheelCentre) + "\n";
    return s;
}

// The players in one frame's line of a race log.
long _LnPlayers(const std::string& sums)
{
    return std::count(sums.begin(), sums.end(), ' ');
}

// The players' contestant numbers in one frame's line.
std::set<std::string> _LnContestants(const std::string& sums)
{
    std::set<std::string> contestants;
    std::istringstream players(sums);
    for (std::string p; players >> p;)
        contestants.insert(p.substr(0, p.find(':')));
    return contestants;
}

// The contestants whose finished flag a race log shows in any frame, each with its lap counter then.
std::map<std::string, std::string> _LnFinished(const LnFrames& frames)
{
    std::map<std::string, std::string> finished;
    for (const auto& [counter, sums] : frames)
    {
        std::istringstream players(sums);
        for (std::string p; players >> p;)
            if (p.size() > 2 && p.compare(p.size() - 2, 2, ":1") == 0)
            {
                const size_t lap = p.rfind(':', p.size() - 3) + 1;
                finished.emplace(p.substr(0, p.find(':')), p.substr(lap, p.size() - 2 - lap));
            }
    }
    return finished;
}

// The contestant numbers of the humans in a field of kLnDrones + 1: the computer trucks first, then the
// players in the order of their units.
std::set<std::string> _LnHumans(int players)
{
    std::set<std::string> humans;
    for (int c = kLnDrones + 1 - players; c <= kLnDrones; c++)
        humans.insert(std::to_string(c));
    return humans;
}

// Shell steps that wait until log holds at least `lines` lines, or the cabinet `running` has stopped.
std::string _LnWaitLines(const std::string& log, int lines, const std::string& running)
{
    return "while [ $(wc -l 2>/dev/null < '" + log + "' || echo 0) -lt " + std::to_string(lines) +
           " ] && kill -0 " + running + " 2>/dev/null; do sleep 0.5; done; ";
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

// The cabinets' address pattern, loopback, of this test program's own.
std::string _LnNet()
{
    unsigned pid = (unsigned)getpid();
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
}

// Runs linked cabinets, units 0..n-1, in real time, so that each keeps the others' pace through the selection
// screens as it does in the race. Each cabinet's script is given, and extra options for all. The shell steps
// run beside them, which see each cabinet's process as $p0..; then the cabinets in powerOff (e.g. "$p0 $p1")
// are told to power off. Every cabinet still running after the bound is killed. Each cabinet's race log is
// read into logs.
void _LnRun(const std::vector<RunRoot>& roots, const std::vector<std::string>& scriptTexts,
            const std::string& steps, const std::string& powerOff, std::vector<LnFrames>& logs,
            const std::string& extra = "")
{
    const std::string net = _LnNet();
    std::string command, all;
    std::vector<std::string> scripts;
    for (size_t u = 0; u < roots.size(); u++)
    {
        ASSERT_FALSE(roots[u].path.empty());
        const std::string p = "p" + std::to_string(u);
        all += " $" + p;
        scripts.push_back(WriteScript("trelvane-linked-" + std::to_string(u) + ".script", scriptTexts[u]));
        // Nothing is drawn (no picture is due): the lockstep compares the race's physics, not its pictures.
        command += CabinetProgram() + " --root '" + roots[u].path + "' --unit " + std::to_string(u) +
                   " --net-pattern " + net + " --headless --sound none --seconds " +
                   std::to_string(kLnSeconds) + " --autodrive --drones " + std::to_string(kLnDrones) + extra +
                   " --draw-shots-only --shot-every 1000000 --script '" + scripts.back() + "' --race-log '" +
                   roots[u].path + "/race.log' > '" + roots[u].path + "/out.txt' 2>&1 & " + p + "=$!; ";
    }
    // The watch, and its sleep, go when the cabinets are done.
    command += "(trap 'kill $s; exit' TERM; sleep " + std::to_string(kLnBoundSeconds) +
               " & s=$!; wait $s; kill -9" + all + ") >/dev/null 2>&1 & w=$!; " + steps + "kill -TERM " +
               powerOff + " 2>/dev/null; wait " + powerOff + "; kill $w 2>/dev/null; true";
    std::string output;
    RunProgram(command, &output, kLnBoundSeconds + 60);
    for (const std::string& s : scripts)
        std::filesystem::remove(s);
    logs.clear();
    for (const RunRoot& root : roots)
        logs.push_back(_LnRead(root.path + "/race.log"));
}

// Expects cabinet u, in root, to have powered off cleanly.
void _LnExpectPowerOff(const RunRoot& root, int u)
{
    std::ifstream in(root.path + "/out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(ReadPowerOff(out).found) << "unit " << u << "\n" << out.substr(0, 2000);
}

// Every cabinet of logs raced the same frames, the first to the last, with the same players and the same
// checksums, laps and finishes of each on every frame; each player finished the three laps; each cabinet's
// own player is in its race from the first frame.
void _LnExpectAlike(const std::vector<LnFrames>& logs)
{
    const int players = (int)logs.size();
    ASSERT_FALSE(logs[0].empty());
    EXPECT_EQ(0u, logs[0].begin()->first) << "from the first frame";
    for (const auto& [counter, sums] : logs[0])
        ASSERT_EQ(_LnHumans(players), _LnContestants(sums)) << "frame " << counter << ": " << sums;
    for (int u = 1; u < players; u++)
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
    for (int u = 0; u < players; u++)
    {
        const std::map<std::string, std::string> finished = _LnFinished(logs[u]);
        EXPECT_EQ((size_t)players, finished.size()) << "unit " << u << ": every player finished";
        for (const auto& [contestant, lap] : finished)
            EXPECT_EQ(std::to_string(kLnLaps), lap) << "unit " << u << ", contestant " << contestant;
    }
}

TEST(CabinetLinked, FourCabinetsRaceThreeLapsInLockstepToTheFinishTogether)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "four sanitized cabinets in real time would take most of CI's time";
    std::vector<RunRoot> roots(4);
    std::vector<std::string> raceLogs;
    for (const RunRoot& root : roots)
        raceLogs.push_back(root.path + "/race.log");
    // Units 0 and 1 start first and turn the wheel to track 0; 2 and 3 come to the selection a second later
    // and join them. All four are told to power off once the race is over on every one.
    const int track0 = 70;
    std::vector<LnFrames> logs;
    ASSERT_NO_FATAL_FAILURE(_LnRun(roots,
                                   {_LnScript(15.0, 21.0, track0), _LnScript(15.0, 21.0, track0),
                                    _LnScript(16.0, 20.0), _LnScript(16.0, 20.0)},
                                   _LnWaitRaceOver(raceLogs, "$p0"), "$p0 $p1 $p2 $p3", logs));
    _LnExpectAlike(logs);
    for (int u = 0; u < 4; u++)
        _LnExpectPowerOff(roots[u], u);
}

TEST(CabinetLinked, TwoCabinetsRaceThreeLapsInLockstepToTheFinishTogether)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "sanitized cabinets in real time would take most of CI's time";
    std::vector<RunRoot> roots(2);
    // Both start together on the track the wheel at rest picks (track 2), two computer trucks beside them.
    std::vector<LnFrames> logs;
    ASSERT_NO_FATAL_FAILURE(_LnRun(
        roots, {_LnScript(15.0, 21.0), _LnScript(15.0, 21.0)},
        _LnWaitRaceOver({roots[0].path + "/race.log", roots[1].path + "/race.log"}, "$p0"), "$p0 $p1", logs));
    _LnExpectAlike(logs);
    for (int u = 0; u < 2; u++)
        _LnExpectPowerOff(roots[u], u);
}

// Three cabinets race with a fourth unit that answers the link and joins their race but sends no frame of it
// (a linkbot). They drop it at the race's first frame, all at the same one, within the first-frame limit:
// never as long as the I/O thread's watchdog, which would cut off its coins and buttons. They race the lap in
// lockstep, no watchdog expires, and a coin dropped after the race is counted.
TEST(CabinetLinked, ThreeCabinetsDropAUnitThatJoinsAndNeverRacesAtTheFirstFrameAndCoinsStillCount)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "sanitized cabinets in real time would take most of CI's time";
    constexpr int kCoinAt = 150; // seconds: the race is over by then (a slower host drops it during the race)
    std::vector<RunRoot> roots(3);
    std::vector<std::string> scripts, raceLogs;
    for (const RunRoot& root : roots)
    {
        scripts.push_back(_LnScript(15.0, 21.0) + std::to_string(kCoinAt) + "s coin 0 1\n");
        raceLogs.push_back(root.path + "/race.log");
    }
    // The fourth unit poses as this cabinet's build (its code and archive checksums, from a short run), meets
    // the others in the selection on the track they race (the wheel at rest picks track 2), and is ready once
    // all three are there. It answers the link for a minute after the launch.
    const PowerOff build = ReadPowerOff(RunCabinet("--headless --fast --sound none --frames 1").output);
    ASSERT_TRUE(build.found);
    char pose[32];
    snprintf(pose, sizeof pose, "%08x,%08x", build.checksum, build.archive);
    const std::string peer = "timeout 300 '" + buildpaths_Binary("linkbot") + "' --unit 3 --addr-format " +
                             _LnNet() + " --pose " + pose +
                             " --wait-all --peers 0x7 --raceless --track 2 --ready-after 90 --join-wait 120 "
                             "--linger 60 > '" +
                             roots[0].path + "/peer.txt' 2>&1 & ";
    // The steps start as the cabinets do; the cabinets power off once the race is over and the coin in.
    const std::string coinPassed = "while [ $(($(date +%s) - t0)) -lt " + std::to_string(kCoinAt + 3) +
                                   " ] && kill -0 $p0 2>/dev/null; do sleep 1; done; ";
    std::vector<LnFrames> logs;
    ASSERT_NO_FATAL_FAILURE(_LnRun(roots, scripts,
                                   "t0=$(date +%s); " + peer + _LnWaitRaceOver(raceLogs, "$p0") + coinPassed,
                                   "$p0 $p1 $p2", logs, " --laps 1"));

    // The peer joined the race (its racer is contestant 3, the players' units in order and no computer
    // truck in a field of four) and was dropped before any frame's checksums: every cabinet raced every
    // frame from the first with the three of them alone, the same on each.
    std::ifstream peerOut(roots[0].path + "/peer.txt");
    const std::string said((std::istreambuf_iterator<char>(peerOut)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, said.find("race unit=3 units=0xf")) << said;
    const std::set<std::string> cabinets = {"0", "1", "2"};
    ASSERT_FALSE(logs[0].empty());
    EXPECT_EQ(0u, logs[0].begin()->first) << "from the first frame";
    for (int u = 0; u < 3; u++)
    {
        EXPECT_EQ(logs[0], logs[u]) << "unit " << u << " raced the same frames with the same checksums";
        for (const auto& [counter, sums] : logs[u])
            ASSERT_EQ(cabinets, _LnContestants(sums)) << "unit " << u << " frame " << counter << ": " << sums;
        const std::map<std::string, std::string> finished = _LnFinished(logs[u]);
        EXPECT_EQ(3u, finished.size()) << "unit " << u << ": every player finished";
    }
    for (int u = 0; u < 3; u++)
    {
        std::ifstream in(roots[u].path + "/out.txt");
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::string::npos, out.find("WD Kill")) << "unit " << u << "\n" << out.substr(0, 2000);
        _LnExpectPowerOff(roots[u], u);
        // The coin after the race: a credit (or part of one) kept in the board's EEPROM, as the I/O thread
        // counted it.
        std::ifstream eeprom(roots[u].path + "/ioboard-eeprom.bin", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(eeprom)), std::istreambuf_iterator<char>());
        ASSERT_EQ(128u, bytes.size()) << "unit " << u;
        EXPECT_GT((unsigned char)bytes[0x34] + (unsigned char)bytes[0x35], 0) << "unit " << u << ": credits";
    }
}

TEST(CabinetLinked, FourCabinetsRaceInLockstepAndThreeRaceOnToTheFinishWhenOneIsKilled)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "four sanitized cabinets in real time would take most of CI's time";
    constexpr int killed = 3;            // the unit killed mid-race
    constexpr int killAfterLines = 2400; // lines its log holds when it is killed: 600 frames of four players
    std::vector<RunRoot> roots(4);
    // Units 0 and 1 turn the wheel to track 4. The killed cabinet goes once its log shows the race well under
    // way; the other three are told to power off once the race is over on each of them.
    const int track4 = 20;
    const std::string victim = "$p" + std::to_string(killed);
    std::vector<LnFrames> logs;
    ASSERT_NO_FATAL_FAILURE(
        _LnRun(roots,
               {_LnScript(15.0, 21.0, track4), _LnScript(15.0, 21.0, track4), _LnScript(16.0, 20.0),
                _LnScript(16.0, 20.0)},
               _LnWaitLines(roots[killed].path + "/race.log", killAfterLines, victim) + "kill -9 " + victim +
                   " 2>/dev/null; " +
                   _LnWaitRaceOver({roots[0].path + "/race.log", roots[1].path + "/race.log",
                                    roots[2].path + "/race.log"},
                                   "$p0"),
               "$p0 $p1 $p2", logs));
    ASSERT_GE(logs[killed].size(), (size_t)killAfterLines / 4 - 1) << "the killed cabinet raced";
    // The frame the killed cabinet stopped in may be written in part.
    logs[killed].erase(std::prev(logs[killed].end()));
    const unsigned killedAt = logs[killed].rbegin()->first;

    // Up to the kill every cabinet took the same checksums of the same four players every frame.
    size_t together = 0;
    for (const auto& [counter, sums] : logs[killed])
    {
        ASSERT_EQ(_LnHumans(4), _LnContestants(sums)) << "frame " << counter << ": " << sums;
        for (int u = 0; u < 4; u++)
        {
            auto it = logs[u].find(counter);
            ASSERT_NE(logs[u].end(), it) << "unit " << u << " frame " << counter;
            ASSERT_EQ(sums, it->second) << "unit " << u << " frame " << counter;
        }
        together++;
    }
    EXPECT_GT(together, 100u);

    // The other three raced on in lockstep to the end, on every frame the same with the three players left,
    // after the finishes too; each of the three finished the three laps; each powered off cleanly when told.
    // The killed unit leaves at the frame after the last any survivor holds of it, the same on each.
    logs.erase(logs.begin() + killed);
    for (int u = 0; u < 3; u++)
    {
        LnFrames& log = logs[u];
        for (auto it = log.begin();
             it != log.end() && (it->first <= killedAt || _LnPlayers(it->second) == 4);)
            it = log.erase(it);
        ASSERT_FALSE(log.empty()) << "unit " << u;
        // The last frame of the killed cabinet's log, taken away above, may have been whole, and the
        // controls of the frame after it may have gone out before the kill: it leaves three frames on at
        // most.
        EXPECT_LE(log.begin()->first, killedAt + 3) << "unit " << u << " dropped the killed unit";
    }
    for (int u = 0; u < 3; u++)
    {
        EXPECT_GT(logs[u].rbegin()->first, killedAt + 300) << "unit " << u << " raced on";
        for (const auto& [counter, sums] : logs[u])
            ASSERT_EQ(3, _LnPlayers(sums)) << "unit " << u << " frame " << counter << ": " << sums;
        const std::map<std::string, std::string> finished = _LnFinished(logs[u]);
        EXPECT_EQ(3u, finished.size()) << "unit " << u << ": the players left all finished";
        for (const auto& [contestant, lap] : finished)
            EXPECT_EQ(std::to_string(kLnLaps), lap) << "unit " << u << ", contestant " << contestant;
        if (u > 0)
        {
            EXPECT_EQ(logs[0].size(), logs[u].size()) << "unit " << u;
            for (const auto& [counter, sums] : logs[u])
            {
                auto it = logs[0].find(counter);
                ASSERT_NE(logs[0].end(), it) << "unit " << u << " frame " << counter;
                ASSERT_EQ(it->second, sums) << "unit " << u << " frame " << counter;
            }
        }
        _LnExpectPowerOff(roots[u], u);
    }
}

} // namespace
