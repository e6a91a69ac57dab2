// Tests of the streaming thread.
//
// Streaming thread: a file's bytes through the ring in order under simulated time, refusals, short reads,
// a full ring that waits, and the thread's shutdown.
#include "vornt/sound/stream.h"

#include "testsupport/lowtest.h"
#include "platform/clock/clock.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct Run_s
{
    std::string hostPath; // the file as the host sees it
    int ringSize = 0;
    int readSize = 0;
    int truncateTo = -1; // cut the file to this length right after the stream opens it
    int initResult = 0;
    int error = 0;
    int transferred = 0;
    int total = 0;
    int readyBefore = 0;
    int readyAfter = 0;
    std::vector<uint8_t> got;
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> b(n);
    uint32_t x = 12345;
    for (uint8_t& v : b)
    {
        x = x * 1103515245u + 12345u;
        v = (uint8_t)(x >> 16);
    }
    return b;
}

// Starts the thread, streams the file through the ring with takes of readSize, shuts the thread down.
void Consume(void* p)
{
    Run_s* r = (Run_s*)p;
    EXPECT_EQ(0, stream_StartThread());
    r->readyBefore = stream_ModuleInit();
    std::vector<char> ring((size_t)r->ringSize);
    r->initResult = stream_InitStream("c:\\movie.bin", ring.data(), r->ringSize);
    if (r->initResult == 0)
    {
        if (r->truncateTo >= 0)
            std::filesystem::resize_file(r->hostPath, (uintmax_t)r->truncateTo);
        std::vector<uint8_t> chunk((size_t)r->readSize);
        int idle = 0;
        while (idle < 100)
        {
            int n = stream_GetBytes(chunk.data(), r->readSize);
            if (n > 0)
            {
                r->got.insert(r->got.end(), chunk.begin(), chunk.begin() + n);
                idle = 0;
            }
            else
            {
                if (stream_GetNumBytesLeft() == 0 || stream_GetError())
                    idle++;
                Sleep(1);
            }
        }
        r->error = stream_GetError();
        r->transferred = stream_GetNumTransferedBytes();
        r->total = stream_GetTotalBytes();
        stream_UninitStream();
        r->readyAfter = stream_ModuleInit();
    }
    EXPECT_EQ(0, stream_ShutdownThread());
}

class StreamTest : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_SetHaltThrows(1);
        plat_ClockInit(PLATCLOCK_MANUAL);
    }

    Run_s Stream(const std::vector<uint8_t>& file, int ringSize, int readSize, int truncateTo = -1)
    {
        Run_s r;
        r.hostPath = root.host("c", "MOVIE.BIN");
        root.write("c", "MOVIE.BIN", std::string(file.begin(), file.end()));
        r.ringSize = ringSize;
        r.readSize = readSize;
        r.truncateTo = truncateTo;
        EXPECT_EQ(0, plat_SimRun(Consume, &r));
        return r;
    }

    TempRoot root;
};

TEST_F(StreamTest, DeliversTheFileInOrderForEveryRingAndReadSize)
{
    // An odd length leaves a tail under 4 bytes; the file is larger than every ring, so the ring wraps.
    const std::vector<uint8_t> file = Pattern(300003);
    struct Case_s
    {
        int ring, read;
    } cases[] = {
        {0x40004, 60},     {0x40004, 65536},   {0x40004 + 2, 1000},
        {0x50000, 100000}, {0x80000, 0x80000}, {0x41000, 7000},
    };
    for (const Case_s& c : cases)
    {
        SCOPED_TRACE("ring " + std::to_string(c.ring) + " read " + std::to_string(c.read));
        Run_s r = Stream(file, c.ring, c.read);
        ASSERT_EQ(0, r.initResult);
        EXPECT_EQ(1, r.readyBefore);
        EXPECT_EQ(1, r.readyAfter);
        EXPECT_EQ(0, r.error);
        EXPECT_EQ((int)file.size(), r.total);
        EXPECT_EQ((int)file.size(), r.transferred);
        EXPECT_TRUE(r.got == file) << "bytes differ (got " << r.got.size() << ")";
    }
}

TEST_F(StreamTest, RefusesSmallRingsAndEmptyOrMissingFiles)
{
    Run_s r = Stream(Pattern(100), 0x40000, 4);
    EXPECT_EQ(-1, r.initResult);
    r = Stream(Pattern(100), 0x40003 + 4, 4); // 0x40007 rounds down to 0x40004
    EXPECT_EQ(0, r.initResult);
    EXPECT_TRUE(r.got == Pattern(100));
    r = Stream({}, 0x40004, 4);
    EXPECT_EQ(-2, r.initResult);
    EXPECT_EQ(1, r.readyBefore);
    EXPECT_EQ(STREAM_NOT_INITED, stream_InitStream("c:\\movie.bin", nullptr, 0x40004)) << "thread is down";
}

TEST_F(StreamTest, ShortReadIsReportedAndNoUnreadBytesAreHandedOut)
{
    const std::vector<uint8_t> file = Pattern(300000);
    Run_s r = Stream(file, 0x40004, 4096, 100001);
    ASSERT_EQ(0, r.initResult);
    EXPECT_EQ(-1, r.error);
    EXPECT_EQ(300000, r.total);
    EXPECT_EQ(100001, r.transferred);
    EXPECT_TRUE(r.got == std::vector<uint8_t>(file.begin(), file.begin() + 100001));
}

// Counts how often the baton passes between threads.
void CountSwitches(void* ctx, uint64_t, const char*)
{
    ++*(int*)ctx;
}

struct FullRing_s
{
    int switches = 0;
    int availFull = 0;
    int availAfterTake = 0;
    int tailTake = 0;
};

void FillAndWait(void* p)
{
    FullRing_s* f = (FullRing_s*)p;
    stream_StartThread();
    std::vector<char> ring(0x40004);
    stream_InitStream("c:\\movie.bin", ring.data(), (int)ring.size());
    Sleep(10);
    f->availFull = stream_GetNumAvailBytes();
    // While the ring is full the thread waits: a second of waiting takes only a few baton passes.
    plat_SimSetTrace(CountSwitches, &f->switches);
    Sleep(1000);
    plat_SimSetTrace(nullptr, nullptr);
    EXPECT_EQ(0, stream_GetBytes(nullptr, 3)) << "file not read through yet: a take under 4 waits";
    f->availAfterTake = stream_GetNumAvailBytes();
    std::vector<char> sink(0x40004);
    while (stream_GetNumBytesLeft() > 0)
    {
        stream_GetBytes(sink.data(), 0x10000);
        Sleep(1);
    }
    for (int avail; (avail = stream_GetNumAvailBytes()) > 3;)
        stream_GetBytes(sink.data(), std::min(0x10000, avail - 3));
    f->tailTake = stream_GetBytes(sink.data(), 3);
    stream_ShutdownThread();
}

TEST_F(StreamTest, FullRingWaitsWithoutSpinningAndTakesUnderFourWaitForTheEnd)
{
    root.write("c", "MOVIE.BIN", std::string(0x40004 + 0x10003, 'x'));
    FullRing_s f;
    ASSERT_EQ(0, plat_SimRun(FillAndWait, &f));
    EXPECT_EQ(0x40004, f.availFull);
    EXPECT_LT(f.switches, 10);
    EXPECT_EQ(0x40004, f.availAfterTake);
    EXPECT_EQ(3, f.tailTake);
}
} // namespace
