// The watchdog-reset audit at start-up: counts a reset only when the board's count went up.
#include "gamecore/framework/audits.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

namespace
{
// Runs the audit over a table of board counts, each in a fresh root with the same seeded
// statistics, then checks the return value, the four counters and the two audit files.
TEST(WatchdogAudit, CountsOnlyWhenTheBoardCountIsHigher)
{
    struct Case
    {
        unsigned board;
        int fired;
    } cases[] = {{3, 0}, {5, 0}, {6, 1}, {60000, 1}};
    // The seeded total is 5, so 3 and 5 change nothing, while 6 and 60000 each add a single reset
    // (2 becomes 3), however big the jump.
    for (const Case& c : cases)
    {
        TempRoot root;
        audits_ModuleInit();
        AuditsSystemStats_t& s = Audits.SystemStats;
        s.nNumWatchDogResets = 2;
        s.nNumWatchDogResetsEver = 5;
        s.nGamesPlayedSinceLastWatchdog = 40;
        s.nGamesPlayedSinceLastWatchdogPrevious = 9;

        EXPECT_EQ(c.fired, audits_CountWatchdogResets(c.board)) << c.board;
        EXPECT_EQ(c.fired ? 3u : 2u, s.nNumWatchDogResets) << c.board;
        EXPECT_EQ(c.fired ? c.board : 5u, s.nNumWatchDogResetsEver) << c.board;
        EXPECT_EQ(c.fired ? 0u : 40u, s.nGamesPlayedSinceLastWatchdog) << c.board;
        EXPECT_EQ(c.fired ? 40u : 9u, s.nGamesPlayedSinceLastWatchdogPrevious) << c.board;
        bool written = !root.read("d", "audt1.nvr").empty() && !root.read("d", "audt2.nvr").empty();
        EXPECT_EQ(c.fired != 0, written) << c.board << ": the audits are written only when it fired";
        if (written)
        {
            // Defaults go in first, so that the total checked below comes from the files and not
            // from memory.
            audits_RestoreDefaults();
            ASSERT_EQ(1, audits_Read());
            EXPECT_EQ(c.board, Audits.SystemStats.nNumWatchDogResetsEver);
        }
    }
}
} // namespace
