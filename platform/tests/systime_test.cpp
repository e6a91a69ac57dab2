// System time: host calendar at start plus platform time plus the offset kept on drive D:.
#include "platform/clock/clock.h"
#include "platform/win32/win32.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
constexpr uint64_t kNsPerMs = 1000000;
constexpr int64_t kBase = 946684800000; // 2000-01-01 00:00:00.000 UTC, a Saturday

std::string Text(const SYSTEMTIME& t)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return buf;
}

std::string Now()
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    return Text(t);
}

// A cabinet power cycle: the clock starts again from a (fixed) host calendar time.
void PowerCycle(int64_t hostMs)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    plat_ClockSetCalendarBaseMs(hostMs);
}
} // namespace

TEST(SystemTime, CountsFromTheHostCalendarAndKeepsItsOffsetOnDriveD)
{
    TempRoot root;
    PowerCycle(kBase);
    EXPECT_EQ("2000-01-01 00:00:00.000 dow6", Now());
    plat_ClockAdvanceNs((86400000ull * 59 + 1234) * kNsPerMs);
    EXPECT_EQ("2000-02-29 00:00:01.234 dow2", Now()) << "a leap day";

    SYSTEMTIME set = {2024, 12, 0, 31, 23, 59, 58, 500};
    ASSERT_TRUE(SetSystemTime(&set));
    EXPECT_EQ("2024-12-31 23:59:58.500 dow2", Now()) << "the day of the week is worked out";
    plat_ClockAdvanceNs(1500 * kNsPerMs);
    EXPECT_EQ("2025-01-01 00:00:00.000 dow3", Now());
    EXPECT_NE("", root.read("d", "SYSCLOCK.OFS"));

    // Powered off for a day: the host's calendar ran on meanwhile, and the cabinet's clock with it.
    PowerCycle(kBase + 86400000ll * 59 + 1234 + 1500 + 86400000);
    EXPECT_EQ("2025-01-02 00:00:00.000 dow4", Now());

    struct
    {
        SYSTEMTIME t;
    } bad[] = {{{2023, 2, 0, 29, 0, 0, 0, 0}},   {{2024, 13, 0, 1, 0, 0, 0, 0}},
               {{2024, 1, 0, 0, 0, 0, 0, 0}},    {{2024, 1, 0, 1, 24, 0, 0, 0}},
               {{2024, 1, 0, 1, 0, 60, 0, 0}},   {{2024, 1, 0, 1, 0, 0, 60, 0}},
               {{2024, 1, 0, 1, 0, 0, 0, 1000}}, {{1600, 1, 0, 1, 0, 0, 0, 0}}};
    for (const auto& b : bad)
        EXPECT_FALSE(SetSystemTime(&b.t)) << Text(b.t);
    EXPECT_EQ("2025-01-02 00:00:00.000 dow4", Now()) << "a refused time changes nothing";

    // A damaged offset file counts as no offset.
    root.write("d", "SYSCLOCK.OFS", "12x\n");
    PowerCycle(kBase);
    EXPECT_EQ("2000-01-01 00:00:00.000 dow6", Now());
    std::remove(root.host("d", "SYSCLOCK.OFS").c_str());
    root.write("d", "sysclock.ofs", "-86400000\n");
    PowerCycle(kBase);
    EXPECT_EQ("1999-12-31 00:00:00.000 dow5", Now()) << "found without case, as on FAT";
}
