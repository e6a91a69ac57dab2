// Tests the development race option end to end in a headless cabinet.
//
// The development race option end to end: a headless cabinet in simulated time starts a race at once, the
// player never drives, the time runs out, and the cabinet goes on to attract mode with the race in its
// audits.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "console/cl_io_comm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string _DrFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Word index of a record array's first record ("name", version, count, size, then the words); 0xFFFFFFFF
// when the array or the word is not there.
uint32_t _DrWordOf(const std::string& file, const char* name, unsigned index)
{
    const size_t at = file.find(name);
    const size_t word = at + 16 + 4 * (size_t)index;
    if (at == std::string::npos || word + 4 > file.size())
        return 0xFFFFFFFFu;
    return (unsigned char)file[word] | (unsigned char)file[word + 1] << 8 |
           (unsigned char)file[word + 2] << 16 | (uint32_t)(unsigned char)file[word + 3] << 24;
}

// The player statistics' words: games played, starts, continues, free games won, time expiries.
constexpr unsigned kDrGamesPlayed = 0, kDrStarts = 1, kDrTimeExpires = 4;

// The run draws only its few pictures: the race's time, with the checkpoint time it gains, is about two
// minutes of cabinet time.
TEST(CabinetRace, ADevelopmentRaceRunsToItsEndAndTheCabinetGoesBackToAttractMode)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    const RunResult r = RunCabinetIn(
        root.path,
        "--headless --fast --draw-shots-only --sound none --race 4,0,3 --seconds 210 --shot-every 600");
    EXPECT_EQ(0, r.status) << r.output;
    const PowerOff off = ReadPowerOff(r.output);
    ASSERT_TRUE(off.found) << r.output;
    EXPECT_GE(off.frames, 6200u) << "the whole run in cabinet time";

    // The race started once and ended with the time up; the game master's end of the race wrote the audits
    // before it handed over to attract mode, which ran on to the power-off.
    const std::string audits = _DrFile(root.path + "/d/audt1.nvr");
    EXPECT_EQ(1u, _DrWordOf(audits, "Play", kDrGamesPlayed)) << "one race counted";
    EXPECT_EQ(1u, _DrWordOf(audits, "Play", kDrStarts));
    EXPECT_EQ(1u, _DrWordOf(audits, "Play", kDrTimeExpires)) << "its end counted: the time ran out";
}

// A coin dropped in the race's first minute, while the player stands at the start, and the power cut (kill
// -9) once its credit is in the board's EEPROM, long before the race's time runs out: the next power-on finds
// the coin in the audits beside its credit, as an operator's books must.
TEST(CabinetRace, ACoinDroppedDuringARaceIsInTheAuditsAfterAPowerCut)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    const std::string script = WriteScript("trelvane-race-coin.script", "20s coin 0 1\n");
    const std::string credit = std::to_string(CL_IO_COMM_EEPROM_CRITICAL + 4);
    const std::string eeprom = "\"$r/" IOB_EEPROM_FILE "\"", audits = "\"$r/d/audt1.nvr\"";
    // Bounded waits: for the credit (a minute), then up to five seconds for the audits to change.
    const std::string beside =
        "i=0; until [ \"$(od -An -tu1 -j " + credit + " -N1 " + eeprom +
        " 2>/dev/null | tr -d ' ')\" = 1 ] || [ $i -ge 600 ] || ! kill -0 $p 2>/dev/null; do sleep 0.1; "
        "i=$((i+1)); done; a=$(cksum < " +
        audits + " 2>/dev/null); i=0; while [ \"$(cksum < " + audits +
        " 2>/dev/null)\" = \"$a\" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done; kill -9 $p";
    // In real time: a fast run would reach the race's end while the watch waits on the host's clock.
    const RunResult r = RunCabinetIn(
        root.path, "--headless --sound none --race 4,0,3 --seconds 200 --script '" + script + "'", "",
        beside);
    std::filesystem::remove(script);
    EXPECT_FALSE(ReadPowerOff(r.output).found) << "the power was cut: " << r.output;

    const RunResult again = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 2");
    EXPECT_EQ(0, again.status) << again.output;
    const std::string after = _DrFile(root.path + "/d/audt1.nvr");
    EXPECT_EQ(1u, _DrWordOf(after, "Play", kDrGamesPlayed)) << "the race had started";
    EXPECT_EQ(0u, _DrWordOf(after, "Play", kDrTimeExpires)) << "the power went before the race's end";
    EXPECT_EQ(1u, AuditsLeftSlotCoins(after)) << "the coin is in the audits";
    const std::string board = _DrFile(root.path + "/" IOB_EEPROM_FILE);
    ASSERT_GE(board.size(), (size_t)CL_IO_COMM_EEPROM_CRITICAL + CL_IO_COMM_CRITICAL_IMAGE);
    EXPECT_EQ(1, (unsigned char)board[CL_IO_COMM_EEPROM_CRITICAL + 4]) << "and its credit on the board";
}

// The race history file's first record: laps recorded, computer and human drivers, the track, then an entry
// of 24 bytes a lap (its frame in the first 16 bits).
constexpr size_t kDrHistoryRecord = 28, kDrLapEntries = 6, kDrLapSize = 24;

// The stand-in driver at the player's wheel steers round the test track, lap after lap, through the
// player's own controls: the race is finished, not timed out, and the race history holds its three laps with
// the player close behind the computer truck. Without the stand-in (above) the player never finishes.
TEST(CabinetRace, TheStandInDriverFinishesAThreeLapRaceThroughThePlayersControls)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    const RunResult r =
        RunCabinetIn(root.path, "--headless --fast --draw-shots-only --sound none --race 18,0,1 --autodrive "
                                "--seconds 75 --shot-every 900");
    EXPECT_EQ(0, r.status) << r.output;
    ASSERT_TRUE(ReadPowerOff(r.output).found) << r.output;

    const std::string audits = _DrFile(root.path + "/d/audt1.nvr");
    EXPECT_EQ(1u, _DrWordOf(audits, "Play", kDrGamesPlayed)) << "one race counted";
    EXPECT_EQ(0u, _DrWordOf(audits, "Play", kDrTimeExpires))
        << "the race was finished before its time ran out";

    const std::string history = _DrFile(root.path + "/d/racestat.pri");
    ASSERT_GE(history.size(), kDrHistoryRecord + kDrLapEntries + 3 * kDrLapSize)
        << "the race is in the history";
    const unsigned char* rec = (const unsigned char*)history.data() + kDrHistoryRecord;
    EXPECT_EQ(1, (unsigned char)history[6] | (unsigned char)history[7] << 8) << "one race stored";
    EXPECT_EQ(3, rec[0]) << "three laps recorded";
    EXPECT_EQ(1, rec[1]) << "one computer truck";
    EXPECT_EQ(1, rec[2]) << "one player";
    EXPECT_EQ(18, rec[3]) << "on the test track";
    for (size_t lap = 0; lap < 3; lap++)
    {
        SCOPED_TRACE(lap);
        const unsigned char* entry = rec + kDrLapEntries + lap * kDrLapSize;
        const unsigned frame = entry[0] | entry[1] << 8;
        EXPECT_GT(frame, 0u) << "the lap was completed";
        if (lap > 0)
        {
            const unsigned char* before = entry - kDrLapSize;
            EXPECT_GT(frame, (unsigned)(before[0] | before[1] << 8)) << "laps in order";
        }
    }
    // The player's standing against the computer truck as it finished (at 4 in the lap entry, a float): a
    // player left at the start stands more than a lap behind by then, well below zero.
    float standing = 0.0f;
    memcpy(&standing, rec + kDrLapEntries + 2 * kDrLapSize + 4, sizeof standing);
    EXPECT_GT(standing, 0.0f) << "the player kept up with the computer truck";
}
} // namespace
