// The test programs' entry: the tests run on a thread whose stack lies in low memory, so that the records a
// test keeps in its locals can be pointed at from other records by their 32-bit pointer fields, as the game's
// records in its arena are. Threads share the main heap, which a program linked without PIE keeps low too.
#include "platform/sys/lowmem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <malloc.h>
#include <pthread.h>

#define TEST_MAIN_STACK_BYTES (64u << 20)

static void* _RunAll(void* result)
{
    *(int*)result = RUN_ALL_TESTS();
    return nullptr;
}

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    mallopt(M_ARENA_MAX, 1);
    void* stack = lowmem_Alloc(TEST_MAIN_STACK_BYTES);
    pthread_attr_t attr;
    pthread_t thread;
    int result = 1;
    if (!stack || pthread_attr_init(&attr) || pthread_attr_setstack(&attr, stack, TEST_MAIN_STACK_BYTES) ||
        pthread_create(&thread, &attr, _RunAll, &result))
    {
        fprintf(stderr, "test_main: cannot start the tests on a low stack\n");
        return 1;
    }
    pthread_join(thread, nullptr);
    return result;
}
