// File layer: stream calls on the cabinet's drives, status, deletion and the whole-file loader.
#include "vornt/base/xfile.h"

#include "testsupport/lowtest.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace
{
// Drives the stream calls through files placed under a temporary root, where a drive letter picks
// the folder, and compares both results and file contents. Most of the calls answer 1 for success
// and 0 for failure, the reverse of the C library's close and seek. The loader tests add a small
// heap, since each loaded file takes its buffer from system memory and the space left shows what
// was taken.
TEST(Xfile, WritesReadsAndSeeksOnTheDrives)
{
    TempRoot root;
    EXPECT_EQ(1, xfile_ModuleInit());
    FILE* f = xfile_open("D:\\Test.BIN", "wb");
    ASSERT_NE(nullptr, f);
    // The result counts whole items, here two of five bytes, not bytes.
    EXPECT_EQ(2u, xfile_fwrite("0123456789", 5, 2, f));
    EXPECT_EQ(1, xfile_fflush(f));
    EXPECT_EQ(1, xfile_close(f));
    // The file is read back after the close, when its buffered bytes have been handed over.
    EXPECT_EQ("0123456789", root.read("d", "Test.BIN"));

    f = xfile_open("d:/TEST.bin", "rb"); // names are matched without case
    ASSERT_NE(nullptr, f);
    char buf[16] = {};
    EXPECT_EQ(1, xfile_fseek(f, 3, 0));
    // Four bytes from offset 3 leave the position at 7, so the seek of -2 from there lands on 5.
    EXPECT_EQ(2u, xfile_fread(buf, 2, 2, f));
    EXPECT_EQ(0, memcmp(buf, "3456", 4));
    EXPECT_EQ(1, xfile_fseek(f, -2, 1));
    EXPECT_EQ(5, xfile_ftell(f));
    EXPECT_EQ(1, xfile_fseek(f, -3, 2));
    EXPECT_EQ(7, xfile_ftell(f));

    // A read past the end transfers only what the file holds and leaves the rest of the buffer alone.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(3u, xfile_fread(buf, 1, sizeof buf, f));
    EXPECT_EQ("789#", std::string(buf, 4));
    EXPECT_EQ(0u, xfile_fread(buf, 1, 1, f));
    EXPECT_EQ(1, xfile_fseek(f, 8, 0));
    EXPECT_EQ(0u, xfile_fread(buf, 4, 1, f)) << "an item cut short by the end does not count";
    // Origins are 0 for the start, 1 for the current position and 2 for the end; 3 is refused, as
    // is a position before the start.
    EXPECT_EQ(0, xfile_fseek(f, 0, 3));
    EXPECT_EQ(0, xfile_fseek(f, -1, 0));
    EXPECT_EQ(1, xfile_close(f));
}

TEST(Xfile, MissingFilesAndNullStreams)
{
    TempRoot root;
    EXPECT_EQ(nullptr, xfile_open("c:\\missing.dat", "rb"));
    EXPECT_EQ(nullptr, xfile_open("e:\\x.dat", "wb")) << "no such drive";
    EXPECT_EQ(nullptr, xfile_open(nullptr, "rb"));
    // Nonzero marks show that a failed call leaves the record as it was.
    XfileStat_t st = {1, 2, 3, 4};
    EXPECT_EQ(0, xfile_stat("c:\\missing.dat", &st));
    EXPECT_EQ(1u, st.nChangeTime);
    EXPECT_EQ(4u, st.nSize);
    EXPECT_EQ(0, xfile_delete("c:\\missing.dat"));
    EXPECT_EQ(0, xfile_close(nullptr));
    EXPECT_EQ(0, xfile_fflush(nullptr));
    EXPECT_EQ(0, xfile_fseek(nullptr, 0, 0));
    // Failure is -1 here because 0 is a valid position.
    EXPECT_EQ(-1, xfile_ftell(nullptr));
    char c;
    EXPECT_EQ(0u, xfile_fread(&c, 1, 1, nullptr));
    EXPECT_EQ(0u, xfile_fwrite(&c, 1, 1, nullptr));
}

TEST(Xfile, StatAndDelete)
{
    TempRoot root;
    root.write("a", "AUD_1_02.TXT", std::string(1234, 'x'));
    XfileStat_t st = {};
    // Taken after the file is written, so its times may be slightly earlier; the 60-second margin
    // absorbs that.
    const unsigned now = (unsigned)time(nullptr);
    ASSERT_EQ(1, xfile_stat("a:\\aud_1_02.txt", &st));
    EXPECT_EQ(1234u, st.nSize);
    EXPECT_NEAR(now, st.nModifyTime, 60);
    EXPECT_NEAR(now, st.nAccessTime, 60);
    EXPECT_NEAR(now, st.nChangeTime, 60);
    EXPECT_EQ(1, xfile_delete("A:\\Aud_1_02.txt"));
    EXPECT_EQ(0, xfile_stat("a:\\aud_1_02.txt", &st));
}

// Gives each test a fresh 256-byte heap, small enough to fill exactly, so the free size can be
// predicted to the byte.
class LoadRaw : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(block, sizeof block, 0));
    }
    TempRoot root;
    alignas(16) unsigned char block[256];
};

TEST_F(LoadRaw, LoadsWholeFilesIntoSystemMemory)
{
    root.write("c", "DATA.RAW", std::string("\x01\x02\x03\x00\x05", 5));
    void* out = nullptr;
    EXPECT_EQ(5, xfile_LoadRawFromDisk("c:\\data.raw", &out));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0, memcmp(out, "\x01\x02\x03\x00\x05", 5));
    EXPECT_EQ(sizeof block - 8, sysmem_GetSize())
        << "size + 1 bytes, rounded up to 4 (and to a pointer's alignment)";

    root.write("d", "empty", "");
    out = nullptr;
    EXPECT_EQ(0, xfile_LoadRawFromDisk("D:\\EMPTY", &out));
    EXPECT_NE(nullptr, out) << "an empty file still gets its buffer";
    // The first buffer is still held, and the empty file's single byte is rounded up to a
    // pointer's alignment.
    EXPECT_EQ(sizeof block - 8 - alignof(void*), sysmem_GetSize());
}

TEST_F(LoadRaw, ReportsEachFailureByItsCode)
{
    root.write("c", "big.raw", std::string(sizeof block, 'b'));
    // The two sizes sit on either side of the limit: 255 + 1 bytes fill the heap exactly, while
    // 256 + 1 are one too many.
    root.write("c", "fits.raw", std::string(sizeof block - 1, 'f'));
    // Pointing out at itself gives a mark that no buffer from the heap can equal.
    void* out = &out;
    EXPECT_EQ(XFILE_LOAD_NO_NAME, xfile_LoadRawFromDisk(nullptr, &out));
    // The file exists but would not fit, so this also shows that the missing out pointer is
    // reported ahead of the lack of memory.
    EXPECT_EQ(XFILE_LOAD_NO_OUT, xfile_LoadRawFromDisk("c:\\big.raw", nullptr));
    EXPECT_EQ(XFILE_LOAD_NO_FILE, xfile_LoadRawFromDisk("c:\\missing.raw", &out));
    EXPECT_EQ(XFILE_LOAD_NO_MEMORY, xfile_LoadRawFromDisk("c:\\big.raw", &out)) << "size + 1 does not fit";
    EXPECT_EQ(&out, out) << "out untouched on failure";
    EXPECT_EQ(sizeof block, sysmem_GetSize());
    EXPECT_EQ((int)sizeof block - 1, xfile_LoadRawFromDisk("c:\\FITS.RAW", &out));
    // The whole heap went to this one file, which it could do only because the failed loads kept
    // nothing.
    EXPECT_EQ(0u, sysmem_GetSize());
}
} // namespace
