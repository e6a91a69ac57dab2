// C library routines: memory, the additive checksum, strings, number parsing and time stamps.
#include "vornt/base/xclib.h"

#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Feeds tables of inputs with known answers to the routines, then checks returned pointers,
// neighbouring bytes and edge inputs. The expected values pin conventions that differ from the C
// library, such as a compare that returns a position and a bounded copy that runs on past a NUL.
// Buffers are local to each test, while the time-stamp test also sets two global cycle lengths
// that keep their values after it ends.
TEST(Xclib, MemCompareGivesTheFirstDifferingPosition)
{
    // Positions count from 1, which leaves 0 to mean that the first n bytes match: abXdX differs
    // from abcde at index 2 and gives 3.
    struct Case
    {
        const char* a;
        const char* b;
        unsigned n;
        unsigned expected;
    } cases[] = {
        {"abcde", "abcde", 5, 0}, {"abcde", "abcdX", 5, 5}, {"abcde", "Xbcde", 5, 1},
        {"abcde", "abXdX", 5, 3}, {"abcde", "abcdX", 4, 0}, {"a", "b", 0, 0},
        {"\x80", "\x7f", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, xclib_MemCompare(c.a, c.b, c.n)) << c.a << " " << c.b << " " << c.n;
}

TEST(Xclib, ChecksumAddsLittleEndianWordsAndAPartialTail)
{
    // Sums wrap at 32 bits: in the last row 0xFFFFFFFF + 2 gives 1, and the tail 0xFFFF brings it
    // to 0x10000.
    struct Case
    {
        std::vector<unsigned char> bytes;
        unsigned expected;
    } cases[] = {
        {{}, 0},
        {{0x01, 0x02, 0x03}, 0x030201},
        {{0x01, 0x00, 0x00, 0x00, 0x01}, 2},
        {{0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00}, 0x12345679},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF}, 0x10000},
    };
    for (const Case& c : cases)
    {
        // The same bytes at every alignment give the same sum.
        for (unsigned shift = 0; shift < 4; shift++)
        {
            // The spare 0xEE byte after the data would change the sum if the tail read went too
            // far.
            std::vector<unsigned char> buf(shift + c.bytes.size() + 1, 0xEE);
            std::copy(c.bytes.begin(), c.bytes.end(), buf.begin() + shift);
            EXPECT_EQ(c.expected, xclib_MemGenerateCheckSum(buf.data() + shift, (unsigned)c.bytes.size()))
                << c.bytes.size() << " bytes at +" << shift;
        }
    }
}

TEST(Xclib, MemSetAndMemCopy)
{
    alignas(4) unsigned char buf[64];
    EXPECT_EQ(buf, xclib_MemSet(buf, 0x5A, sizeof buf));
    EXPECT_EQ(0x5A, buf[0] & buf[63]);
    // Only the low byte of the value counts, so 0x107 stores 7, here in buf[1] to buf[40] from an
    // odd start.
    xclib_MemSet(buf + 1, 0x100 + 7, 40);
    EXPECT_EQ(std::string("\x5A\x07\x07"), std::string((char*)buf, 3));
    EXPECT_EQ(7, buf[40]);
    EXPECT_EQ(0x5A, buf[41]);

    // Overlapping copies in both directions come out as if copied through a temporary.
    for (int i = 0; i < 64; i++)
        buf[i] = (unsigned char)i;
    // The destination lies 4 bytes above the source, so a plain ascending byte copy would read
    // bytes it had already overwritten and repeat 0 to 3.
    EXPECT_EQ(buf + 4, xclib_MemCopy(buf + 4, buf, 32));
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(i, buf[4 + i]) << i;
    // After the first copy buf[5 + i] holds i + 1, which is what must arrive at buf[1 + i].
    xclib_MemCopy(buf + 1, buf + 5, 13);
    for (int i = 0; i < 13; i++)
        ASSERT_EQ(i + 1, buf[1 + i]) << i;
    xclib_MemCopy(buf, buf, 0);
}

TEST(Xclib, StringRoutines)
{
    char dst[8];
    memset(dst, '#', sizeof dst);
    // Exactly n bytes, past the source's NUL, then a NUL at dst[n].
    EXPECT_EQ(dst, xclib_strncpy(dst, "ab\0Zq", 4));
    EXPECT_EQ(std::string("ab\0Z\0#", 6), std::string(dst, 6));
    EXPECT_EQ(dst, xclib_strcpy(dst, "Truck"));
    EXPECT_STREQ("Truck", dst);
    EXPECT_EQ(5u, xclib_strlen(dst));
    EXPECT_STREQ("TRUCK", xclib_StringUpper(dst));

    // The results are exactly -1, 0 or 1, and 0x80 sorts above 'a' because bytes compare as
    // unsigned.
    struct Case
    {
        const char* a;
        const char* b;
        int cmp;
    } cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},
        {"ab", "abc", -1}, {"\x80", "a", 1},   {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cmp, xclib_strcmp(c.a, c.b)) << c.a << " " << c.b;
    EXPECT_EQ(0, xclib_stricmp("Oper1.NVR", "oper1.nvr"));
    EXPECT_GT(0, xclib_stricmp("abc", "ABD"));
    EXPECT_EQ(0, xclib_strncmp("abcX", "abcY", 3));
    EXPECT_GT(0, xclib_strncmp("abcX", "abcY", 4));
    EXPECT_EQ('A', xclib_toupper('a'));
    EXPECT_EQ('Z', xclib_toupper('z'));
    // The first four are the direct neighbours of the two letter ranges, where a bound that is off
    // by one would show.
    for (int c : {(int)'@', (int)'[', (int)'`', (int)'{', (int)'0', (int)'A', 0xE9, -1})
        EXPECT_EQ(c, xclib_toupper(c));
}

TEST(Xclib, NumberParsers)
{
    // The atoi column skips to the first nonzero digit and stops at the next non-digit, so 0x12
    // gives 12. The revision column joins digits across other characters.
    struct Case
    {
        const char* text;
        unsigned atoi;
        unsigned revision;
    } cases[] = {
        {".05", 5, 5},
        {"12a3", 12, 123},
        {"0x12", 12, 12},
        {"", 0, 0},
        {"abc", 0, 0},
        {"000", 0, 0},
        {"Rev 1.04 (7)", 1, 1047},
        {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", 0, 0},                        // wraps
        {"0.0.1.2.3.4.5.6.7.8.9.1.2", 1, 123456789}, // 11 digits at most: the 12th and 13th are dropped
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.atoi, xclib_atoi(c.text)) << c.text;
        EXPECT_EQ(c.revision, xclib_ParseRevisionString(c.text)) << c.text;
    }
}

TEST(Xclib, TimeStamps)
{
    unsigned hi, lo;
    EXPECT_EQ(1u, xclib_diffTime64(0, 0xFFFFFFFF, 1, 0, &hi, &lo));
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(1u, lo);
    // The low halves borrow: 2 - 5 gives 0xFFFFFFFD and leaves 3 - 1 - 1 = 1 above. The low half
    // is also the return value.
    EXPECT_EQ(0xFFFFFFFDu, xclib_diffTime64(1, 5, 3, 2, &hi, &lo));
    EXPECT_EQ(1u, hi);

    // The stamp is the platform's time-stamp counter, split into its two halves.
    uint64_t before = plat_ReadTimeStamp();
    xclib_cpuTimeStamp(&hi, &lo);
    uint64_t after = plat_ReadTimeStamp();
    uint64_t stamp = (uint64_t)hi << 32 | lo;
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);

    xclib_SetSecsPerCycle(1.0f / 400e6f);
    EXPECT_FLOAT_EQ(1.0f / 400e6f, Xclib_fSecsPerCycle);
    // One count of the high half is worth 2^32 cycles, about 10.7 seconds at this rate.
    EXPECT_FLOAT_EQ(4294967296.0f / 400e6f, Xclib_fSecsPerCyclesX32Bits);
}
} // namespace
