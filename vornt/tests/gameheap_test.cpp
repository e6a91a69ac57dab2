// Game arena and system memory: both ends, marks and rollback, exhaustion.
#include "vornt/base/gameheap.h"
#include "testsupport/lowtest.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr unsigned kSize = 1024;
alignas(16) unsigned char HeapBlock[kSize + 8];
// The system side's blocks are aligned for a pointer: 4 bytes on the cabinet's 32-bit build, 8 on a 64-bit
// one.
constexpr unsigned kSysAlign = alignof(void*);

// n rounded up, and down, to the system side's alignment.
constexpr unsigned SysUp(unsigned n)
{
    return (n + kSysAlign - 1) / kSysAlign * kSysAlign;
}
constexpr unsigned SysDown(unsigned n)
{
    return n / kSysAlign * kSysAlign;
}

class Arena : public LowTest
{
  protected:
    void SetUp() override
    {
        memset(HeapBlock, 0xAA, sizeof HeapBlock);
        ASSERT_EQ(1, gameheap_ModuleInit(HeapBlock, kSize, 0));
    }
    unsigned char* base = HeapBlock;
};

TEST_F(Arena, ModuleInitCoversTheBlockAndTheSetAside)
{
    struct Case
    {
        unsigned nOffset, nSize, nSetAside;
        unsigned nGap;         // free bytes after init
        unsigned nSetAsideAmt; // 0: no set-aside block
    } cases[] = {
        {0, kSize, 0, kSize, 0},                    // no set-aside
        {0, kSize, kSize, kSize, 0},                // a set-aside of the whole block is none
        {0, kSize, kSize + 4, kSize, 0},            // nor is one larger than the block
        {0, kSize, 100, SysDown(kSize - 100), 100}, // the first 100 bytes set aside
        {0, kSize, 101, SysDown(kSize - 104), 101}, // the arena starts at the next multiple of 4
        {1, kSize, 0, SysDown(kSize - 4), 0},       // both ends rounded inwards
        {0, kSize + 3, 0, kSize, 0},                // the top end rounded down
        {1, 2, 0, 0, 0},                            // no aligned word inside
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nOffset << " " << c.nSize << " " << c.nSetAside);
        gameheap_SetAsidePtrCurrent = HeapBlock; // left over from an earlier game start
        ASSERT_EQ(1, gameheap_ModuleInit(base + c.nOffset, c.nSize, c.nSetAside));
        EXPECT_EQ(c.nGap, gameheap_GetSize());
        EXPECT_EQ(c.nSetAsideAmt, gameheap_SetAsideOrgAmt);
        EXPECT_EQ(c.nSetAsideAmt, gameheap_SetAsideCurrentAmt);
        void* setAside = c.nSetAsideAmt ? base + c.nOffset : nullptr;
        EXPECT_EQ(setAside, gameheap_SetAsidePtrOrg);
        EXPECT_EQ(setAside, gameheap_SetAsidePtrCurrent);
        EXPECT_EQ(0u, (uintptr_t)gameheap_StartFrame(GAMEHEAP_OBJECT) % 4);
        if (c.nGap)
        {
            EXPECT_EQ(0u, (uintptr_t)gameheap_StartFrame(GAMEHEAP_SYSTEM) % kSysAlign);
        }
    }
    EXPECT_EQ(0, gameheap_ModuleInit(nullptr, kSize, 0));
}

TEST_F(Arena, AllocatesFromBothEnds)
{
    unsigned char* obj1 = (unsigned char*)gameheap_Alloc(5, GAMEHEAP_OBJECT);
    unsigned char* obj2 = (unsigned char*)gameheap_Alloc(4, GAMEHEAP_OBJECT);
    unsigned char* sys1 = (unsigned char*)sysmem_fAlloc(1);
    unsigned char* sys2 = (unsigned char*)gameheap_Alloc(10, GAMEHEAP_SYSTEM);
    EXPECT_EQ(base, obj1);
    EXPECT_EQ(base + 8, obj2);
    EXPECT_EQ(base + kSize - kSysAlign, sys1)
        << "sysmem_fAlloc(1) moves the system end down by one alignment";
    EXPECT_EQ(sys1 - SysUp(10), sys2);
    EXPECT_EQ(SysDown(kSize - 12 - kSysAlign - SysUp(10)), gameheap_GetSize());
    EXPECT_EQ(gameheap_GetSize(), sysmem_GetSize());

    unsigned char* z = (unsigned char*)sysmem_fAllocAndZero(6);
    EXPECT_EQ(sys2 - SysUp(6), z);
    EXPECT_EQ(0, z[0] | z[5]);
    EXPECT_EQ(0xAA, z[6]) << "only the requested bytes are zeroed";
    z = (unsigned char*)sysmem_fSafeAllocAndZero(3);
    EXPECT_EQ(0, z[0] | z[2]);

    gameheap_Free(GAMEHEAP_SYSTEM);
    EXPECT_EQ(base + kSize, gameheap_StartFrame(GAMEHEAP_SYSTEM));
    EXPECT_EQ(base + 12, gameheap_StartFrame(GAMEHEAP_OBJECT));
    gameheap_FreeAll();
    EXPECT_EQ(kSize, gameheap_GetSize());
}

TEST_F(Arena, MarksRollBackInnermostFirstOrPastLaterMarks)
{
    for (int side : {GAMEHEAP_OBJECT, GAMEHEAP_SYSTEM})
    {
        SCOPED_TRACE(side);
        gameheap_FreeAll();
        gameheap_Alloc(16, side);
        void* outer = gameheap_StartFrame(side);
        gameheap_Alloc(32, side);
        void* inner = gameheap_StartFrame(side);
        void* a = gameheap_Alloc(64, side);
        EXPECT_EQ(side, gameheap_ReleaseFrame(inner, side));
        EXPECT_EQ(kSize - 48, gameheap_GetSize());
        EXPECT_EQ(a, gameheap_Alloc(64, side)) << "the inner frame's memory is handed out again";
        gameheap_ReleaseFrame(inner, side);

        // Releasing the outer mark releases the inner frame with it.
        gameheap_Alloc(100, side);
        gameheap_ReleaseFrame(outer, side);
        EXPECT_EQ(kSize - 16, gameheap_GetSize());
        EXPECT_EQ(outer, gameheap_StartFrame(side));
    }
}

TEST_F(Arena, StaleOrForeignMarksCannotCrossTheEnds)
{
    void* sysMark = sysmem_StartFrame();
    sysmem_fAlloc(kSize / 2);
    void* deepMark = sysmem_StartFrame();
    sysmem_fReleaseFrame(sysMark);
    gameheap_Alloc(kSize - 8, GAMEHEAP_OBJECT); // the object side grows over the released range
    sysmem_fReleaseFrame(deepMark);
    EXPECT_EQ(8u, sysmem_GetSize());
    sysmem_fReleaseFrame(nullptr);
    sysmem_fReleaseFrame(base + kSize + 4);
    gameheap_ReleaseFrame(base - 4, GAMEHEAP_OBJECT);
    gameheap_ReleaseFrame(base + 4, 2);
    EXPECT_EQ(8u, sysmem_GetSize());
}

TEST_F(Arena, ExhaustionRefusesWithoutMovingAnEnd)
{
    gameheap_Alloc(SysUp(100), GAMEHEAP_OBJECT); // an object end the system side can reach exactly
    const unsigned gap = sysmem_GetSize();
    void* sysEnd = sysmem_StartFrame();
    void* objEnd = gameheap_StartFrame(GAMEHEAP_OBJECT);
    EXPECT_EQ(nullptr, sysmem_fSafeAlloc(gap + 1));
    EXPECT_EQ(nullptr, sysmem_fSafeAllocAndZero(gap + 1));
    EXPECT_EQ(nullptr, sysmem_fAlloc(gap + 1));
    EXPECT_EQ(nullptr, sysmem_fAllocAndZero(0xFFFFFFFFu));
    EXPECT_EQ(nullptr, gameheap_Alloc(gap + 1, GAMEHEAP_OBJECT));
    EXPECT_EQ(nullptr, gameheap_Alloc(4, 2));
    EXPECT_EQ(sysEnd, sysmem_StartFrame());
    EXPECT_EQ(objEnd, gameheap_StartFrame(GAMEHEAP_OBJECT));

    EXPECT_EQ(objEnd, sysmem_fSafeAlloc(gap));
    EXPECT_EQ(0u, sysmem_GetSize());
    EXPECT_EQ(nullptr, sysmem_fSafeAlloc(1));
    EXPECT_EQ(nullptr, gameheap_Alloc(1, GAMEHEAP_OBJECT));
}
} // namespace
