// Block pools: handing out and taking back blocks, empty pools, indices, pools that do not fit.
#include "vornt/base/blkalloc.h"
#include "testsupport/lowtest.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Blocks are aligned for the pointers their records hold: 4 bytes on the cabinet's 32-bit build, 8 on a
// 64-bit one; so is the first block after the pool's header.
constexpr unsigned kAlign = alignof(void*);
// Rounds up to a multiple of kAlign: 10 becomes 12 with 4-byte pointers and 16 with 8-byte ones.
constexpr unsigned Aligned(size_t n)
{
    return (unsigned)((n + kAlign - 1) / kAlign * kAlign);
}

alignas(16) unsigned char Block[4096];

class Pool : public LowTestWithParam<int> // ownLink
{
  protected:
    // Starting the heap afresh discards the pools of the previous test, so the exact sizes checked
    // below hold for each parameter.
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(Block, sizeof Block, 0));
    }
};

TEST_P(Pool, HandsOutAndTakesBackBlocks)
{
    const int ownLink = GetParam();
    BlockAlloc_t* pool = InitBlockAlloc(10, 3, ownLink);
    ASSERT_NE(nullptr, pool);
    // An own link adds 8 bytes to the 10 asked for, and the sum is then rounded: 18 becomes 20 or
    // 24, depending on the pointer size.
    const unsigned stride = Aligned(ownLink ? 18 : 10);
    EXPECT_EQ(stride, pool->nBlockSize);
    EXPECT_EQ((char*)pool + Aligned(sizeof(BlockAlloc_t)), pool->pBlocks);
    // The pool takes its header and its three blocks from the arena and nothing more.
    EXPECT_EQ(sizeof Block - Aligned(sizeof(BlockAlloc_t)) - 3 * stride, sysmem_GetSize());

    char* b[3];
    EXPECT_EQ(pool->pBlocks, GetFreeBlockHead(pool));
    for (int i = 0; i < 3; i++)
    {
        b[i] = (char*)AllocBlock(pool);
        ASSERT_EQ(pool->pBlocks + i * stride, b[i]) << "handed out in address order";
        EXPECT_EQ(i, blkalloc_GetLinkIndex(pool, b[i]));
        memset(b[i], 0x55, 10); // the caller's bytes never touch an own link
    }
    EXPECT_EQ(nullptr, AllocBlock(pool));
    EXPECT_EQ(nullptr, GetFreeBlockHead(pool));
    EXPECT_EQ(0, blkalloc_GetNumFreeBlocks(pool));
    EXPECT_EQ(3, pool->nUsed);

    EXPECT_EQ(b[1], FreeBlock(pool, b[1]));
    EXPECT_EQ(b[1], GetFreeBlockHead(pool));
    EXPECT_EQ(b[1], AllocBlock(pool)) << "the block freed last comes back first";

    // The free list works as a stack: block 0 and then block 2 go in, so block 2 comes out first.
    FreeBlock(pool, b[0]);
    FreeBlock(pool, b[2]);
    EXPECT_EQ(2, blkalloc_GetNumFreeBlocks(pool));
    EXPECT_EQ(1, pool->nUsed);
    EXPECT_EQ(b[2], AllocBlock(pool));
    EXPECT_EQ(b[0], AllocBlock(pool));
    EXPECT_EQ(nullptr, AllocBlock(pool));

    EXPECT_EQ(b[2], blkalloc_GetLinkFromIndex(pool, 2));
    EXPECT_EQ(nullptr, blkalloc_GetLinkFromIndex(pool, 3));
    EXPECT_EQ(nullptr, blkalloc_GetLinkFromIndex(pool, -1));
    EXPECT_EQ(nullptr, FreeBlock(pool, nullptr));
    EXPECT_EQ(0, blkalloc_GetNumFreeBlocks(pool));
}

// A pool accepts a block it did not hand out. With nothing out, nUsed stays at 0 instead of going
// negative, and the free count rises from 2 to 3.
TEST_P(Pool, FreeingIntoAPoolWithNothingOutAddsTheBlock)
{
    BlockAlloc_t* pool = InitBlockAlloc(8, 2, GetParam());
    ASSERT_NE(nullptr, pool);
    // Sized by nBlockSize rather than the 8 bytes asked for, because the block must also have room
    // for the link.
    char* extra = (char*)sysmem_fAlloc(pool->nBlockSize); // a caller's fallback block
    EXPECT_EQ(extra, FreeBlock(pool, extra));
    EXPECT_EQ(0, pool->nUsed);
    EXPECT_EQ(3, blkalloc_GetNumFreeBlocks(pool));
    EXPECT_EQ(extra, AllocBlock(pool));
    EXPECT_NE(nullptr, AllocBlock(pool));
    EXPECT_NE(nullptr, AllocBlock(pool));
    EXPECT_EQ(nullptr, AllocBlock(pool));
    EXPECT_EQ(nullptr, blkalloc_GetLinkFromIndex(pool, 2)) << "no index past the pool's own blocks";
}

TEST_P(Pool, PoolsThatDoNotFitAreRefused)
{
    const unsigned gap = sysmem_GetSize();
    // One block as large as all the free memory leaves no room for the pool's header.
    EXPECT_EQ(nullptr, InitBlockAlloc(gap, 1, GetParam()));
    EXPECT_EQ(nullptr, InitBlockAlloc(0x10000000, 0x7FFFFFFF, GetParam())) << "size times count overflows";
    EXPECT_EQ(nullptr, InitBlockAlloc(4, -1, GetParam()));
    // A refused pool must not have taken any memory.
    EXPECT_EQ(gap, sysmem_GetSize());

    // A pool of no blocks is only its header, and always empty.
    BlockAlloc_t* pool = InitBlockAlloc(4, 0, GetParam());
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(nullptr, AllocBlock(pool));
}

INSTANTIATE_TEST_SUITE_P(OwnLink, Pool, ::testing::Values(0, 1));

TEST(PoolLayout, BlocksWithoutOwnLinkHoldALink)
{
    alignas(16) static unsigned char block[512];
    gameheap_ModuleInit(block, sizeof block, 0);
    BlockAlloc_t* pool = InitBlockAlloc(2, 4, 0);
    ASSERT_NE(nullptr, pool);
    // Two bytes cannot hold the 8-byte link, so the block is raised to 8 and the link lies over
    // the caller's bytes at offset 0 while the block is free.
    EXPECT_EQ(8u, pool->nBlockSize);
    EXPECT_EQ(0, pool->FreeList.nStructOffset);
    BlockAlloc_t* own = InitBlockAlloc(2, 4, 1);
    ASSERT_NE(nullptr, own);
    // The own link is added to the size instead: 2 + 8 rounds to 12 or 16, which puts the link at
    // offset 4 or 8, clear of the caller's 2 bytes.
    EXPECT_EQ(Aligned(2 + 8), own->nBlockSize);
    EXPECT_EQ((int)Aligned(2 + 8) - 8, own->FreeList.nStructOffset)
        << "the own link sits in the last 8 bytes";
}
} // namespace
