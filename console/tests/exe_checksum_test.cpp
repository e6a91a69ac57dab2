// Tests of the code checksum.
//
// Code checksum: the word-sum formula on made-up ranges, and the program's own sum (the cabinet's end-to-end
// tests compare it between two processes).
#include "console/exe_checksum.h"

#include <gtest/gtest.h>

namespace
{
// Sixteen words 1, 2, 4, ... 0x8000 from an 8-byte boundary, with two guard words on each side.
alignas(8) uint32_t g_aWords[20] = {0xDEAD0000u, 0xDEAD0001u, 1,     2,     4,           8,          16,
                                    32,          64,          128,   256,   512,         1024,       2048,
                                    4096,        8192,        16384, 32768, 0xDEAD0002u, 0xDEAD0003u};

uintptr_t At(int byteOffset)
{
    return (uintptr_t)&g_aWords[2] + byteOffset;
}

TEST(ExeChecksum, SumsTheWordsOfEveryRange)
{
    struct Case
    {
        int start, end; // byte offsets from the first data word
        uint32_t sum;
    } cases[] = {
        {0, 63, 0x7FFF}, // the end rounds down to 56: words 0..56
        {0, 56, 0x7FFF}, // 56 is its own boundary
        {0, 55, 0x1FFF}, // rounds down to 48: words 0..48
        {1, 56, 0x7FFE}, // the start rounds up to 4
        {8, 8, 0x0004},  // one word
        {4, 4, 0x0000},  // the end rounds down to 0, before the start: nothing
        {12, 8, 0x0000}, // ends one word before it starts: nothing
        {40, 8, 0x0000}, // ends far before it starts: nothing, and no wrapped-around word count
    };
    for (const Case& c : cases)
    {
        ExeChecksumRange_t ranges[] = {{At(c.start), At(c.end)}, {0, 0}};
        EXPECT_EQ(c.sum, exe_checksum_Sum(ranges)) << c.start << ".." << c.end;
    }
    ExeChecksumRange_t two[] = {{At(0), At(0)}, {At(8), At(16)}, {0, 0}, {At(0), At(56)}};
    EXPECT_EQ(1u + 4 + 8 + 16, exe_checksum_Sum(two)) << "the table ends at the first zero end";
}

TEST(ExeChecksum, SumWrapsAround)
{
    alignas(8) static const uint32_t words[3] = {0xFFFFFFF0u, 0x10u, 0x10u};
    ExeChecksumRange_t ranges[] = {{(uintptr_t)&words[0], (uintptr_t)&words[2]}, {0, 0}};
    EXPECT_EQ(0x10u, exe_checksum_Sum(ranges));
}

TEST(ExeChecksum, RepeatsAndIsStored)
{
    uint32_t sum = exe_checksum_Generate();
    EXPECT_EQ(sum, ExeChecksum_nChecksum);
    EXPECT_EQ(sum, exe_checksum_Generate()) << "code and constant data only: nothing the program writes";
}
} // namespace
