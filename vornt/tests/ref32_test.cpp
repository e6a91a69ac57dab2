// Tests that record pointer fields hold 32-bit addresses and refuse wider ones.
//
// Record pointer fields are 32-bit words: they hold addresses of the program's data and of low memory, and
// refuse an address that needs more bits; an arena above 4 GB is refused the same way.
#include "platform/sys/lowmem.h"
#include "platform/sys/ref32.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <thread>

namespace
{
Orient_t g_Pose; // the program's own data
int g_nWorked;

void CountWork(WorldOb_t* ob)
{
    g_nWorked += ob ? 1 : 0;
}

// An address of a host thread's stack: above 4 GB on a 64-bit machine (the tests' own stack is low on
// purpose).
uintptr_t HighStackAddress()
{
    uintptr_t at = 0;
    std::thread(
        [&at]
        {
            int local = 0;
            at = (uintptr_t)&local;
        })
        .join();
    return at;
}
} // namespace

TEST(Ref32, ARecordsPointerFieldsHoldLowAddressesAsWords)
{
    LowVector<Motion_t> motions(3);
    WorldOb_t ob{};
    static_assert(sizeof ob.pMotion == 4 && sizeof ob.pWorkFcn == 4);
    ob.pMotion = &motions[1];
    EXPECT_EQ(&motions[1], (Motion_t*)ob.pMotion);
    motions[1].pOrient = &g_Pose;
    EXPECT_EQ(&g_Pose, ob.pMotion->pOrient);
    ob.pMotion = NULL;
    EXPECT_EQ(0u, ob.pMotion.nWord);
    EXPECT_FALSE(ob.pMotion);

    // A walking pointer steps by whole records, as a pointer does.
    ref32_t<Motion_t> walk = &motions[0];
    walk++;
    EXPECT_EQ(&motions[1], walk);
    walk += 1;
    EXPECT_EQ(&motions[2], walk);
    EXPECT_EQ(&motions[1], --walk);

    // A function field calls what it holds.
    ob.pWorkFcn = CountWork;
    ob.pWorkFcn(&ob);
    EXPECT_EQ(1, g_nWorked);
}

TEST(Ref32DeathTest, AStackAddressStoredInARecordFieldIsRefused)
{
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "every address of a 32-bit program fits a record's word";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uintptr_t high = HighStackAddress();
    ASSERT_GT(high, 0xFFFFFFFFu);
    WorldOb_t ob{};
    EXPECT_DEATH(ob.pMotion = (Motion_t*)high, "does not fit a record's 32-bit pointer field");
    EXPECT_DEATH(ob.pUserObject = (void*)high, "does not fit a record's 32-bit pointer field");
}

TEST(Ref32DeathTest, AnArenaThatDoesNotLieLowIsRefused)
{
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "every address of a 32-bit program fits a record's word";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t size = 1u << 20;
    void* high = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, high);
    ASSERT_GT((uintptr_t)high, 0xFFFFFFFFu) << "the kernel maps a 64-bit program's blocks high";
    EXPECT_DEATH(gameheap_ModuleInit(high, size, 0), "does not fit a record's 32-bit pointer field");
    munmap(high, size);
}

TEST(LowMem, BlocksLieBelowTwoGigabytesAndStartZeroed)
{
    const size_t sizes[] = {1, 4096, 5000, 16u << 20};
    for (size_t n : sizes)
    {
        unsigned char* p = (unsigned char*)lowmem_Alloc(n);
        ASSERT_NE(nullptr, p) << n;
        EXPECT_LE((uintptr_t)p + n, 0x80000000u) << n;
        EXPECT_EQ(0, p[0]);
        EXPECT_EQ(0, p[n - 1]);
        p[n - 1] = 1;
        lowmem_Free(p, n);
    }
    LowVector<uint32_t> v(1000, 7);
    EXPECT_LE((uintptr_t)(v.data() + v.size()), 0x80000000u);
}
