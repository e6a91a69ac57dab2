// Tests of two cabinets linked through the selection screens on loopback.
//
// Two cabinets linked through the selection screens on the host's loopback network, each its own process
// with its own scripted player: the first cabinet's game and track are imposed on the second, each keeps
// its own truck and transmission, and both hand the race launch the same race with their own player marked.
#include "gamecore/framework/race.h"
#include "testsupport/buildpaths.h"
#include "testsupport/linkrig.h"
#include "testsupport/runprogram.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What one run printed: its race line's values, then one (flags, truck) per contestant.
struct SbRace
{
    int unit = -1, track = -1, game = -1, contestants = 0, humans = 0, linked = -1;
    std::vector<std::pair<unsigned, unsigned>> slots;
};

SbRace _SbRead(const std::string& path)
{
    SbRace r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        int laps;
        unsigned i, flags, truck;
        if (sscanf(line.c_str(), "race unit=%d track=%d game=%d laps=%d contestants=%d humans=%d linked=%d",
                   &r.unit, &r.track, &r.game, &laps, &r.contestants, &r.humans, &r.linked) == 7)
            continue;
        if (sscanf(line.c_str(), "slot %u flags=0x%x truck=%u", &i, &flags, &truck) == 3 &&
            i == r.slots.size())
            r.slots.push_back({flags, truck});
    }
    return r;
}

TEST(SelectionLinkedCabinets, TheFirstCabinetsChoicesAreImposedAndBothLaunchTheSameRace)
{
    TempRoot root;
    const std::string bot = buildpaths_Binary("selectbot"), pattern = linkrig_FreeLoopbackPattern();
    std::string command;
    // Unit 0 leads: the derby (the first game), choice 1 of the track menu (track 0) mirrored, truck choice
    // 0 (truck 2), automatic. Unit 1 chooses neither game nor track: truck choice 3 (truck 7), manual. Each
    // run is bounded in time; both start together and wait to hear each other first.
    const char* options[2] = {"--lead --game 0.1 --track 0.2 --mirror --truck 0.05", "--truck 0.43 --manual"};
    for (int u = 0; u < 2; u++)
    {
        const std::string unit = "unit" + std::to_string(u), dir = root.host(unit.c_str(), "");
        for (const char* drive : {"a", "c", "d"})
            std::filesystem::create_directories(dir + drive);
        command += "timeout -s KILL 150 '" + bot + "' --unit " + std::to_string(u) + " --root '" + dir +
                   "' --addr-format '" + pattern + "' --peers 0x3 --seconds 100 " + options[u] + " >'" + dir +
                   "race.txt' 2>'" + dir + "errors.txt' & ";
    }
    command += "wait";
    std::string output;
    ASSERT_EQ(0, RunProgram(command, &output)) << output;
    const SbRace r0 = _SbRead(root.host("unit0", "race.txt")), r1 = _SbRead(root.host("unit1", "race.txt"));
    ASSERT_EQ(0, r0.unit) << "unit 0 started no race";
    ASSERT_EQ(1, r1.unit) << "unit 1 started no race";
    // The leader's game and mirrored track on both; two humans, each cabinet linked to the other.
    EXPECT_EQ(9, r0.track);
    EXPECT_EQ(9, r1.track);
    EXPECT_EQ(RACE_GAME_DERBY, r0.game);
    EXPECT_EQ(RACE_GAME_DERBY, r1.game) << "imposed: unit 1's wheel stood on the race";
    EXPECT_EQ(2, r0.humans);
    EXPECT_EQ(2, r1.humans);
    EXPECT_EQ(1, r0.linked);
    EXPECT_EQ(1, r1.linked);
    ASSERT_EQ(r0.contestants, r1.contestants);
    ASSERT_EQ((size_t)r0.contestants, r0.slots.size());
    ASSERT_EQ((size_t)r1.contestants, r1.slots.size());
    // The same contestants in the same slots; only the own-player mark differs.
    std::vector<int> humans;
    for (size_t i = 0; i < r0.slots.size(); i++)
    {
        EXPECT_EQ(r0.slots[i].first & ~RACE_CONTESTANT_PLAYER, r1.slots[i].first & ~RACE_CONTESTANT_PLAYER)
            << "slot " << i;
        EXPECT_EQ(r0.slots[i].second, r1.slots[i].second) << "slot " << i;
        if (r0.slots[i].first & RACE_CONTESTANT_HUMAN)
            humans.push_back((int)i);
    }
    ASSERT_EQ(2u, humans.size());
    EXPECT_EQ(r0.contestants - 2, humans[0]) << "the humans take the last slots";
    // Unit 0's player at the first human slot, its truck 2 automatic; unit 1's at the second, truck 7
    // manual; each cabinet marks its own.
    const auto first = humans[0], second = humans[1];
    EXPECT_EQ(0xC000u, r0.slots[first].first);
    EXPECT_EQ(0x8800u, r0.slots[second].first);
    EXPECT_EQ(0x8000u, r1.slots[first].first);
    EXPECT_EQ(0xC800u, r1.slots[second].first);
    EXPECT_EQ(2u, r0.slots[first].second);
    EXPECT_EQ(7u, r0.slots[second].second);
}
} // namespace
