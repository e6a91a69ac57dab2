// Tests that the operator's test switch closes a game from any phase and the next game starts clean.
//
// The operator's test switch closes a game from any of its phases: the operator menus open, START THE GAME
// starts the next game, and that game is played through its race to initials entry, the high-score board, the
// continue screen and back to attract mode; nothing the closed game left (a start banner in its freed memory,
// the selection screens' state, a demo's freeze) reaches it.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A game in simulated time: a coin after the power-on screens, the start button every 2 s through the
// selection screens (the wheel full left from wheelAt on: the leftmost choices), full gas; the stand-in
// driver steers a one-lap race against three computer trucks. Its phases: the selection screens from 15 s,
// the countdown about 22-26 s, the race to the player's finish (fourth) at about 87 s, the results, initials
// entry about 91-110 s, the high-score boards, the continue screen's count from about 120 s (no credit is
// left), then attract mode. Alone on the track (no computer trucks) the player wins each race and a free race
// (a continue) follows in the selection screens from about 116 s.
std::string TsGame(double from, double wheelAt)
{
    std::string s = std::to_string(from - 2.0) + "s coin 0 1\n";
    s += std::to_string(from - 1.0) + "s analog 0 128\n";
    if (wheelAt < from) // turned before the first press: the first screen's leftmost choice
        s += std::to_string(wheelAt) + "s analog 0 0\n";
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
    int drones;     // computer trucks in every race of the run
};

// Whether a picture is one of attract mode's: its credits line ("CREDITS: 0", yellow) at the bottom left,
// which its screens, boards and demo races show and a race's HUD and the selection screens do not (the
// continue screen shows it too, but its count is over well before the run ends), and no rev counter's white
// ring and marks in the top-left corner, where a race's HUD shows them.
bool TsAttractPicture(const std::string& path, std::string* why)
{
    unsigned width = 0, height = 0;
    const std::vector<uint8_t> rgb = ReadPng(path, &width, &height);
    if (rgb.empty())
    {
        *why = "no picture " + path;
        return false;
    }
    size_t credits = 0, dial = 0;
    for (size_t i = 0; i < (size_t)width * height; i++)
    {
        const uint8_t* px = &rgb[i * 3];
        const size_t x = i % width, y = i / width;
        credits += x < 160 && y >= 378 && y < 392 && px[0] > 200 && px[1] > 160 && px[2] < 100;
        dial += x < 128 && y < 110 && px[0] > 200 && px[1] > 200 && px[2] > 200;
    }
    *why = path + ": " + std::to_string(credits) + " yellow pixels of the credits line (a few hundred), " +
           std::to_string(dial) + " white in the dial's corner (a race's dial: well over 150)";
    return credits > 300 && dial < 150;
}

// The test switch at each phase, then the operator menus' START THE GAME 3 s later, and the next game from
// 20 s after the switch. With computer trucks the player loses that game's race, so no free race follows: the
// run ends after its continue screen has counted down, in attract mode. Alone on the track (the free race's
// selection screens) each race is won and the run ends after the next game's initials entry and boards.
TEST(CabinetTestSwitch, AGameClosedInAnyPhaseLeavesTheNextGameWhole)
{
    const TsPhase phases[] = {
        {"attract mode's demo race", false, 0, 100.5, 3},
        {"the selection screens", true, 22.5, 17.0, 3},
        {"the countdown", true, 22.5, 24.0, 3},
        {"the race", true, 22.5, 50.0, 3},
        {"the results", true, 22.5, 88.0, 3},
        {"initials entry", true, 22.5, 95.0, 3},
        {"the continue screen", true, 22.5, 125.0, 3},
        {"a demolition derby", true, 14.0, 50.0, 3},
        {"the free race's selection screens", true, 22.5, 125.0, 0},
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
        const bool toAttract = p.drones > 0;
        RunRoot root;
        ASSERT_FALSE(root.path.empty());
        RunResult r = RunCabinetIn(
            root.path, "--headless --fast --sound none --autodrive --laps 1 --drones " +
                           std::to_string(p.drones) + " --seconds " +
                           std::to_string((int)(next + (toAttract ? 130.0 : 100.0))) + " --script " + file);
        std::filesystem::remove(file);
        EXPECT_EQ(0, r.status) << r.output;
        PowerOff off = ReadPowerOff(r.output);
        EXPECT_TRUE(off.found) << r.output;
        EXPECT_EQ(1u, off.passes) << "one game ended in the operator menus";
        // The next game ran its race through: well over the race's 60 s of game-loop frames after the
        // menus.
        EXPECT_GT(off.frames, (unsigned)((next + 70.0 - 8.0) * 30.0)) << r.output;
        if (!toAttract)
            continue;
        // The game ended: attract mode shows in the last picture, written at the power-off.
        char last[64];
        snprintf(last, sizeof last, "/shots/frame-%06u.png", off.shown);
        std::string why;
        EXPECT_TRUE(TsAttractPicture(root.path + last, &why)) << why;
    }
}
} // namespace
