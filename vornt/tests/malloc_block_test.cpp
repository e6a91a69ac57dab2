// The game block: reserved once, zero-filled, and a failed reservation stops the cabinet.
#include "vornt/base/malloc_block.h"

#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <string>

TEST(GameBlock, ReservedOnceAndZeroFilled)
{
    unsigned char* block = (unsigned char*)malloc_ReserveGameBlock();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, malloc_preInitHeapPointer);
    // The first, middle and last bytes are sampled rather than scanning the whole block.
    for (unsigned at : {0u, MALLOC_GAMEBLOCK_SIZE / 2, MALLOC_GAMEBLOCK_SIZE - 1})
        EXPECT_EQ(0, block[at]) << at;
    // This mark shows that the second call neither replaces nor clears the block; it is reset at
    // the end because the block outlives the test.
    block[0] = 1;
    EXPECT_EQ(block, malloc_ReserveGameBlock()) << "a second call reserves nothing new";
    EXPECT_EQ(1, block[0]);
    block[0] = 0;
}

TEST(GameBlock, FailedReservationHalts)
{
    void* kept = malloc_preInitHeapPointer;
    // With a block already held, the call would just return it, so the pointer must be null for
    // the allocator to be reached.
    malloc_preInitHeapPointer = nullptr;
    void* (*heapAlloc)(size_t) = Malloc_pfnHeapAlloc;
    Malloc_pfnHeapAlloc = [](size_t) -> void* { return nullptr; };
    plat_SetHaltThrows(1);
    std::string reason;
    try
    {
        malloc_ReserveGameBlock();
    }
    catch (const PlatHalt_s& halt)
    {
        reason = halt.pszReason;
    }
    // All three globals go back before the check, so its result cannot affect later tests.
    plat_SetHaltThrows(0);
    Malloc_pfnHeapAlloc = heapAlloc;
    malloc_preInitHeapPointer = kept;
    EXPECT_EQ("Main Malloc Failed!", reason);
}
