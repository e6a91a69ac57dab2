// The pointer stack: filling, taking and giving back blocks, and the refusals at either end.
#include "gamecore/track/pstack.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One step of a case: pop (expecting block index, -1 for null) or push block index (expecting the result).
struct PStackStep
{
    char op; // 'o' pop, 'u' push
    int block;
    int expect;
};

struct PStackCase
{
    const char* name;
    int count;         // blocks handed to the stack
    unsigned freeRoom; // bytes the system side may still give (0: plenty)
    int initResult;
    std::vector<PStackStep> steps;
};

constexpr int kPStackStride = 24;
constexpr int kPStackBlocks = 8;

// clang-format off
const PStackCase kPStackCases[] = {
    //  name                          count  room  init  steps
    {"pops last block first",         3,     0,    1,    {{'o', 0, 2}, {'o', 0, 1}, {'o', 0, 0}, {'o', 0, -1}}},
    {"pop from empty stays empty",    2,     0,    1,    {{'o', 0, 1}, {'o', 0, 0}, {'o', 0, -1}, {'o', 0, -1},
                                                          {'u', 5, 1}, {'o', 0, 5}, {'o', 0, -1}}},
    {"push onto full is refused",     2,     0,    1,    {{'u', 7, 0}, {'o', 0, 1}, {'u', 6, 1}, {'u', 7, 0},
                                                          {'o', 0, 6}, {'o', 0, 0}}},
    {"given back blocks come first",  4,     0,    1,    {{'o', 0, 3}, {'o', 0, 2}, {'u', 3, 1}, {'o', 0, 3},
                                                          {'o', 0, 1}}},
    {"one block",                     1,     0,    1,    {{'u', 4, 0}, {'o', 0, 0}, {'o', 0, -1}, {'u', 4, 1},
                                                          {'u', 5, 0}, {'o', 0, 4}}},
    {"array does not fit",            5,     16,   0,    {{'o', 0, -1}, {'u', 1, 0}}},
    {"array just fits",               4,     16,   1,    {{'o', 0, 3}}},
    {"no blocks",                     0,     0,    0,    {{'o', 0, -1}, {'u', 1, 0}}},
    {"negative count",                -1,    0,    0,    {{'o', 0, -1}, {'u', 1, 0}}},
    {"count past the 16-bit capacity", 40000, 0,   0,    {{'o', 0, -1}, {'u', 1, 0}}},
};
// clang-format on

alignas(8) unsigned char PStackArena[1 << 20];

TEST(PointerStack, CasesTable)
{
    unsigned char blocks[kPStackBlocks * kPStackStride];
    for (const PStackCase& c : kPStackCases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, gameheap_ModuleInit(PStackArena, sizeof PStackArena, 0));
        if (c.freeRoom)
        {
            ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize() - c.freeRoom));
        }
        PStack_t stack;
        EXPECT_EQ(c.initResult, pstack_Init(&stack, kPStackStride, c.count, blocks));
        for (size_t i = 0; i < c.steps.size(); i++)
        {
            const PStackStep& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.op == 'o')
            {
                EXPECT_EQ(s.expect < 0 ? nullptr : blocks + s.expect * kPStackStride, pstack_Pop(&stack));
            }
            else
            {
                EXPECT_EQ(s.expect, pstack_Push(&stack, blocks + s.block * kPStackStride));
            }
        }
    }
}
} // namespace
