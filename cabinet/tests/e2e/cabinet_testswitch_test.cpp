// The operator's test switch closes a game from any of its phases: the operator menus open, START THE GAME
// starts the next game, and that game is played through its race to initials entry and the high-score board;
// nothing the closed game left (a start banner in its freed memory, the selection screens' state, a demo's
// freeze) reaches it.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A game in simulated time: a coin after the power-on screens, the start button every 2 s through the
// selection screens (the wheel full left from wheelAt on: the leftmost choices), full gas; the stand-in
// driver steers a one-lap race alone on the track. Its phases: the selection screens from 15 s, the countdown
// about 22-26 s, the race to its finish at about 84 s, the results, initials entry about 88-108 s, the
// high-score boards, then the free race won (a continue) in the selection screens from about 116 s.
std::string TsGame(double from, double wheelAt)
{
    std::string s = std::to_string(from - 2.0) + "s coin 0 1\n";
    s += std::to_string(from - 1.0) + "s analog 0 128\n";
    for (double t = from; t <= from + 12.0; t += 2.0)
    {
        if (t < wheelAt && wheelAt < t + 2.0)
            s += std::to_string(wheelAt) + "s analog 0 0\n";
        s += std::to_string(t) + "s press 0x800\n" + std::to_string(t + 0.1) + "s release 0x800\n";
    }
    return s + std::to_string(from + 15.0) + "s analog 1 255\n";
}

struct TsPhase
{
    const char* what;
    bool game;      // a game played from 15 s (else attract mode runs)
    double wheelAt; // the wheel turned full left: 14 s chooses the derby, 22.5 s the automatic gearbox
    double at;      // the test switch closes
};

// The test switch at each phase, then the operator menus' START THE GAME 3 s later, and the next game from
// 20 s after the switch. The run ends after that game's initials entry and boards.
TEST(CabinetTestSwitch, AGameClosedInAnyPhaseLeavesTheNextGameWhole)
{
    const TsPhase phases[] = {
        {"attract mode's demo race", false, 0, 100.5},
        {"the selection screens", true, 22.5, 17.0},
        {"the countdown", true, 22.5, 24.0},
        {"the race", true, 22.5, 50.0},
        {"the results", true, 22.5, 86.0},
        {"initials entry", true, 22.5, 95.0},
        {"the continue's selection screens", true, 22.5, 125.0},
        {"a demolition derby", true, 14.0, 50.0},
    };
    for (const TsPhase& p : phases)
    {
        SCOPED_TRACE(p.what);
        std::string script = p.game ? TsGame(15.0, p.wheelAt) : "";
        script += std::to_string(p.at) + "s press 0x80\n" + std::to_string(p.at + 0.2) + "s release 0x80\n" +
                  std::to_string(p.at + 3.0) + "s press 0x80\n" + std::to_string(p.at + 3.05) +
                  "s release 0x80\n" + std::to_string(p.at + 3.5) + "s analog 1 0\n";
        const double next = p.at + 20.0;
        script += TsGame(next, next + 7.5);
        const std::string file = WriteScript("trelvane-testswitch.script", script);
        RunResult r = RunCabinet("--headless --fast --sound none --autodrive --laps 1 --drones 0 --seconds " +
                                 std::to_string((int)(next + 100.0)) + " --script " + file);
        std::filesystem::remove(file);
        EXPECT_EQ(0, r.status) << r.output;
        PowerOff off = ReadPowerOff(r.output);
        EXPECT_TRUE(off.found) << r.output;
        EXPECT_EQ(1u, off.passes) << "one game ended in the operator menus";
        // The next game ran its race through: well over the race's 60 s of game-loop frames after the
        // menus.
        EXPECT_GT(off.frames, (unsigned)((next + 70.0 - 8.0) * 30.0)) << r.output;
    }
}
} // namespace
