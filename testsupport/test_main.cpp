// The test programs' entry: runs the tests in low memory, each within a bound, in a folder of the run's own.
//
// The tests run on a thread whose stack lies in low memory, so that the records a test keeps in its locals
// can be pointed at from other records by their 32-bit pointer fields, as the game's records in its arena
// are. Threads share the main heap, which a program linked without PIE keeps low too. Each test runs within a
// bound of host time: a test still running after it ends the program, naming the test, so that a hang fails
// instead of holding up the run. Each run of a test program has a temporary folder of its own
// (testing::TempDir()), so that programs running side by side, or the same program run several times at once,
// never write over each other's files; it is removed at the end of a run whose tests all passed, and kept,
// and named, after one that failed, with the pictures the tests left in it.
#include "platform/sys/lowmem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <thread>

#define TEST_MAIN_STACK_BYTES (64u << 20)

// A test's bound in host seconds, unless TRELVANE_TEST_SECONDS names another.
#define TEST_MAIN_DEFAULT_SECONDS 1200

static void* _RunAll(void* result)
{
    *(int*)result = RUN_ALL_TESTS();
    return nullptr;
}

namespace
{
// Notes which test runs and since when; a watch thread ends the program when one runs over its bound.
class TestBound : public testing::EmptyTestEventListener
{
  public:
    explicit TestBound(int seconds) : seconds_(seconds)
    {
        std::thread([this] { Watch(); }).detach();
    }

  private:
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        snprintf(name_, sizeof name_, "%s", name.c_str());
        started_.store(std::chrono::steady_clock::now().time_since_epoch().count());
        running_.store(true);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        running_.store(false);
    }
    void Watch()
    {
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!running_.load())
                continue;
            const auto started =
                std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(started_.load()));
            if (std::chrono::steady_clock::now() - started < std::chrono::seconds(seconds_) ||
                !running_.load())
                continue;
            fprintf(stderr, "\n[  TIMEOUT ] %s ran over its bound of %d s; the test program ends\n", name_,
                    seconds_);
            fflush(stdout);
            fflush(stderr);
            // The quick exit's handlers end the programs the test started (testsupport/runprogram).
            std::quick_exit(1);
        }
    }
    const int seconds_;
    char name_[512] = "";
    std::atomic<long long> started_{0};
    std::atomic<bool> running_{false};
};
} // namespace

// Makes a folder of this run's own under the temporary folder the environment names and points
// testing::TempDir() at it; returns its path, or "" when none could be made (TempDir() keeps its default).
static std::string _MakeRunTempDir(void)
{
    const char* base = getenv("TEST_TMPDIR");
    if (!base || !*base)
        base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trelvane-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return "";
    setenv("TEST_TMPDIR", pattern.c_str(), 1);
    return pattern;
}

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    const std::string tempDir = _MakeRunTempDir();
    mallopt(M_ARENA_MAX, 1);
    const char* bound = getenv("TRELVANE_TEST_SECONDS");
    const int seconds = bound && atoi(bound) > 0 ? atoi(bound) : TEST_MAIN_DEFAULT_SECONDS;
    testing::UnitTest::GetInstance()->listeners().Append(new TestBound(seconds));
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
    if (!tempDir.empty() && result == 0)
    {
        std::error_code ignored;
        std::filesystem::remove_all(tempDir, ignored);
    }
    else if (!tempDir.empty())
        fprintf(stderr, "test_main: the failed run's files (pictures among them) stay in %s\n",
                tempDir.c_str());
    return result;
}
