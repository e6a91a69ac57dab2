// High-score tables: the stored layout, ranking and slots, insertion, merging, damaged files; flash phases.
#include "gamecore/framework/flasher.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/highscore.h"
#include "platform/fs/fs.h"
#include "testsupport/nvrm_bytes.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
HighScoreEntry_t Entry(uint32_t value, uint8_t truck, const char* initials)
{
    HighScoreEntry_t e = {value, truck, {' ', ' ', ' '}};
    memcpy(e.aInitials, initials, strnlen(initials, 3));
    return e;
}

// The data part of a "HiSc" record, built field by field as the record database lays it out: each array
// header names its element type, version, count and the element's size in memory. The record's own version
// may be given: a later program's that holds the same fields.
std::string hiscData(const HighScore_t& h, uint32_t version = 1)
{
    NvrmBytes b;
    b.array("HiSc", version, 1, 3124).u8((uint8_t)h.bValid);
    auto tables = [&b](const HighScoreTable_t* t, uint32_t count)
    {
        b.array("HiET", 1, count, 80);
        for (uint32_t n = 0; n < count; n++)
        {
            b.array("HiEn", 1, 10, 8);
            for (const HighScoreEntry_t& e : t[n].aHotTimes)
            {
                b.u32(e.nTimeHundredths).u8(e.nTruckId).array("_byt", 1, 3, 1);
                for (char c : e.aInitials)
                    b.u8((uint8_t)c);
            }
        }
    };
    tables(h.aTrackTimes, 21);
    tables(h.aLapTimes, 18);
    return b.str();
}

class HighScores : public LowTest
{
  protected:
    void SetUp() override
    {
        highscore_ModuleInit(); // no files yet: the defaults, written to both
    }
    TempRoot root;
};
} // namespace

TEST_F(HighScores, TheDefaultsAreWrittenInTheStoredLayoutAndReadBack)
{
    const std::string golden = nvrmFile(hiscData(HighScore));
    EXPECT_EQ(10049u, golden.size());
    EXPECT_EQ(golden, root.read("d", "HiSc1.nvr"));
    EXPECT_EQ(golden, root.read("d", "HiSc2.nvr"));
    EXPECT_EQ(12859u, highscore_GetTrackTimes(9)->aHotTimes[0].nTimeHundredths);
    EXPECT_EQ(2760u, highscore_GetLapTimes(17)->aHotTimes[9].nTimeHundredths);
    EXPECT_EQ(5000u, highscore_GetTrackTimes(20)->aHotTimes[9].nTimeHundredths);

    HighScoreEntry_t mine = Entry(100, 7, "ME");
    ASSERT_EQ(0, highscore_InsertBestRace(&mine, 3));
    ASSERT_EQ(1, highscore_Write());
    highscore_RestoreDefaults();
    ASSERT_EQ(0, plat_FsSetRoot(root.path().c_str()));
    highscore_ModuleInit();
    EXPECT_TRUE(highscore_EntriesAreIdentical(&mine, &highscore_GetTrackTimes(3)->aHotTimes[0]));
}

TEST_F(HighScores, RankingSlotsAndInsertion)
{
    const HighScoreTable_t* t0 = highscore_GetTrackTimes(0); // 12859 ... 13504, fifth 13046 by "RIG" truck 5
    const struct
    {
        const char* what;
        int table;
        HighScoreEntry_t entry;
        int valueSlot, entrySlot;
    } cases[] = {
        {"equal to the fifth, later initials", 0, Entry(13046, 1, "ZZZ"), 5, 5},
        {"equal to the fifth, earlier initials", 0, Entry(13046, 9, "AAA"), 5, 4},
        {"equal to the fifth, same initials, lower truck", 0, Entry(13046, 4, "RIG"), 5, 4},
        {"equal to the fifth, same initials, higher truck", 0, Entry(13046, 6, "RIG"), 5, 5},
        {"a new best", 0, Entry(1, 0, "NEW"), 0, 0},
        {"worse than all ten", 0, Entry(99999, 0, "BAD"), -1, -1},
        {"9600 in a score table", 18, Entry(9600, 0, "SCO"), 1, 1},
        {"score worse than all ten", 18, Entry(10, 0, "LOW"), -1, -1},
        {"table 21", 21, Entry(1, 0, "X"), -1, -1},
        {"table -1", -1, Entry(1, 0, "X"), -1, -1},
    };
    for (const auto& c : cases)
    {
        HighScoreEntry_t* at = nullptr;
        EXPECT_EQ(c.valueSlot, highscore_FindBestRaceSlot(c.entry.nTimeHundredths, c.table, &at)) << c.what;
        EXPECT_EQ(c.entrySlot, highscore_FindBestRaceSlot2(c.table, &c.entry, &at)) << c.what;
        if (c.entrySlot >= 0)
        {
            EXPECT_EQ(&highscore_GetTrackTimes(c.table)->aHotTimes[c.entrySlot], at) << c.what;
        }
    }
    EXPECT_EQ(-1, highscore_FindBestLapSlot(1, 18, nullptr)) << "score tables have no lap table";

    // The same entry inserted twice in a row: the second is refused and changes nothing; the tenth drops out.
    HighScoreEntry_t e = Entry(12900, 3, "TWO");
    const HighScoreEntry_t tenthBefore = t0->aHotTimes[8];
    ASSERT_EQ(1, highscore_InsertBestRace(&e, 0));
    const HighScoreTable_t after = *t0;
    EXPECT_EQ(-1, highscore_InsertBestRace(&e, 0));
    EXPECT_EQ(0, memcmp(&after, t0, sizeof after));
    EXPECT_TRUE(highscore_EntriesAreIdentical(&tenthBefore, &t0->aHotTimes[9]));
    HighScoreEntry_t worst = Entry(99999, 0, "BAD");
    EXPECT_EQ(-1, highscore_InsertBestLap(&worst, 0));
    EXPECT_EQ(0, memcmp(&after, t0, sizeof after));
    EXPECT_EQ(1, highscore_ScoreExistsInTable(&e, t0));
    EXPECT_EQ(0, highscore_EntriesAreIdentical(&e, nullptr));
}

TEST_F(HighScores, MergingWritesOnlyWhenAnEntryWasTaken)
{
    const std::string before = root.read("d", "HiSc1.nvr");
    HighScoreTable_t received = *highscore_GetTrackTimes(4);
    EXPECT_EQ(0, highscore_MergeTrackTimesTables(4, received.aHotTimes));
    root.write("d", "HiSc1.nvr", "untouched");
    root.write("d", "HiSc2.nvr", "untouched");
    EXPECT_EQ(0, highscore_MergeTrackTimesTables(4, received.aHotTimes));
    EXPECT_EQ("untouched", root.read("d", "HiSc1.nvr")) << "an identical table writes nothing";

    received.aHotTimes[3] = Entry(15100, 2, "NEW");  // second place
    received.aHotTimes[8] = Entry(15550, 2, "TOO");  // between 15544 and 15591, once NEW is in
    received.aHotTimes[9] = Entry(15100, 16, "BAD"); // no truck 16: not taken
    EXPECT_EQ(2, highscore_MergeTrackTimesTables(4, received.aHotTimes));
    const HighScoreTable_t* t = highscore_GetTrackTimes(4);
    EXPECT_EQ(15100u, t->aHotTimes[1].nTimeHundredths);
    EXPECT_EQ(15550u, t->aHotTimes[9].nTimeHundredths);
    const std::string golden = nvrmFile(hiscData(HighScore));
    EXPECT_EQ(golden, root.read("d", "HiSc1.nvr"));
    EXPECT_EQ(golden, root.read("d", "HiSc2.nvr"));
    EXPECT_NE(before, golden);

    EXPECT_EQ(-1, highscore_MergeTrackTimesTables(21, received.aHotTimes));
    EXPECT_EQ(-1, highscore_MergeLapTimesTables(-1, received.aHotTimes));
    EXPECT_EQ(-1, highscore_MergeLapTimesTables(0, nullptr));
}

// A copy counts only when the record database takes it and every table in it is sane; a copy that did not
// count is written again from the tables in use.
TEST_F(HighScores, DamagedFilesFallBackAndAreRepaired)
{
    highscore_RestoreDefaults();
    HighScore_t mine = HighScore;
    mine.aTrackTimes[2].aHotTimes[0] = Entry(100, 1, "ONE");
    HighScore_t other = HighScore;
    other.aTrackTimes[2].aHotTimes[0] = Entry(200, 2, "TWO");
    HighScore_t unordered = mine;
    unordered.aLapTimes[5].aHotTimes[4].nTimeHundredths = 1; // below the entries above it
    const std::string good1 = nvrmFile(hiscData(mine)), good2 = nvrmFile(hiscData(other));
    std::string badCrc = good1;
    badCrc[5000] ^= 0x10;
    const std::string truncated = good1.substr(0, 6000);
    std::string outOfOrder = nvrmFile(hiscData(unordered));
    const std::string newer = nvrmFile(hiscData(mine, 2)); // a later version, every field from version 1

    enum Use
    {
        FIRST,
        SECOND,
        DEFAULTS
    };
    const struct
    {
        const char* what;
        const std::string* first; // null: no file
        const std::string* second;
        Use use;
        int read;
    } cases[] = {
        {"good and good", &good1, &good2, FIRST, 1},
        {"bad CRC and good", &badCrc, &good2, SECOND, 1},
        {"truncated and good", &truncated, &good2, SECOND, 1},
        {"good and missing", &good1, nullptr, FIRST, 1},
        {"both bad", &badCrc, &truncated, DEFAULTS, 0},
        {"out of order and good", &outOfOrder, &good2, SECOND, 1},
        {"a later version of the same fields and good", &newer, &good2, FIRST, 1},
    };
    for (const auto& c : cases)
    {
        std::remove(root.host("d", "HiSc1.nvr").c_str());
        std::remove(root.host("d", "HiSc2.nvr").c_str());
        if (c.first)
            root.write("d", "HiSc1.nvr", *c.first);
        if (c.second)
            root.write("d", "HiSc2.nvr", *c.second);
        EXPECT_EQ(c.read, highscore_Read()) << c.what;
        const std::string inUse = nvrmFile(hiscData(HighScore));
        uint32_t best = HighScore.aTrackTimes[2].aHotTimes[0].nTimeHundredths;
        EXPECT_EQ(c.use == FIRST ? 100u : c.use == SECOND ? 200u : 16139u, best) << c.what;
        // A good copy stays as it was; a bad or missing one now holds the tables in use.
        const std::string* expect1 = c.first == &good1 || c.first == &newer ? c.first : &inUse;
        const std::string* expect2 = c.second == &good2 ? &good2 : c.second == &good1 ? &good1 : &inUse;
        EXPECT_EQ(*expect1, root.read("d", "HiSc1.nvr")) << c.what;
        EXPECT_EQ(*expect2, root.read("d", "HiSc2.nvr")) << c.what;
    }
}

TEST(Flasher, EachPhaseTogglesAtItsTicksWithinASecond)
{
    flasher_Init();
    EXPECT_EQ(0, Flasher_n1Hz | Flasher_n2Hz | Flasher_n3Hz | Flasher_n4Hz);
    const struct
    {
        uint8_t* phase;
        const char* name;
        std::vector<int> ticks; // the ticks of the second after which bit 7 has changed
    } cases[] = {
        {&Flasher_n1Hz, "1 Hz", {0}},
        {&Flasher_n2Hz, "2 Hz", {30, 0}},
        {&Flasher_n3Hz, "3 Hz", {20, 40, 0}},
        {&Flasher_n4Hz, "4 Hz", {15, 30, 45, 0}},
    };
    std::vector<int> seen[4];
    uint8_t last[4] = {};
    for (int tick = 1; tick <= 60; tick++)
    {
        flasher_Update(1);
        for (int i = 0; i < 4; i++)
        {
            if ((*cases[i].phase ^ last[i]) & 0x80)
                seen[i].push_back(tick % 60);
            last[i] = *cases[i].phase;
        }
    }
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(cases[i].ticks, seen[i]) << cases[i].name;
    EXPECT_EQ(0x81, Flasher_n1Hz) << "bit 0 follows bit 7 of the 1 Hz phase";

    // Two ticks at 58 wrap to 0 and toggle the 1 Hz phase; no ticks change nothing; a whole minute of ticks
    // toggles it sixty times.
    flasher_Init();
    flasher_Update(58);
    flasher_Update(2);
    EXPECT_EQ(0x81, Flasher_n1Hz);
    auto phases = [] { return std::vector<uint8_t>{Flasher_n1Hz, Flasher_n2Hz, Flasher_n3Hz, Flasher_n4Hz}; };
    const std::vector<uint8_t> before = phases();
    flasher_Update(0);
    EXPECT_EQ(before, phases());
    flasher_Update(3600);
    EXPECT_EQ(0x81, Flasher_n1Hz);
    flasher_Update(90);
    EXPECT_EQ(0, Flasher_n1Hz);
}
