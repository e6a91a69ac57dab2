// Tests of the platform's drive mapping and file functions.
//
// Drive mapping: separators, case, "..", drive letters, the platform's current directory, listings and the
// injected write faults.
#include "platform/fs/fs.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

// Each row pairs a drive path with the host path it must map to. PZ3.R2 and Saves are created
// first because names that exist take their spelling on disk, while unknown names keep the
// caller's: "d:\saves\x.txt" becomes Saves/x.txt, but Oper1.nvr stays as typed. A ".." at the top
// of a drive is dropped, so no path climbs out of the drive's folder, and a path without a drive
// letter lands on C.
TEST(Fs, MapsPathsOntoDriveFolders)
{
    TempRoot root;
    root.write("c", "PZ3.R2", "x");
    mkdir(root.host("d", "Saves").c_str(), 0777);
    struct Case
    {
        const char* path;
        std::string host; // "" = refused
    } cases[] = {
        {"c:\\pz3.r2", root.host("c", "PZ3.R2")},
        {"C:/PZ3.r2", root.host("c", "PZ3.R2")},
        {"D:\\Oper1.nvr", root.host("d", "Oper1.nvr")},
        {"d:\\saves\\x.txt", root.host("d", "Saves/x.txt")},
        {"d:/SAVES//./x.txt", root.host("d", "Saves/x.txt")},
        {"a:\\aud_1_02.txt", root.host("a", "aud_1_02.txt")},
        {"c:\\..\\..\\etc\\passwd", root.host("c", "etc/passwd")},
        {"d:\\saves\\..\\..\\x", root.host("d", "x")},
        {"racestat.dec", root.host("c", "racestat.dec")},
        {"\\pz3.r2", root.host("c", "PZ3.R2")},
        {"b:\\x", ""},
        {"e:\\x", ""},
        {"1:\\x", ""},
    };
    for (const Case& c : cases)
    {
        char host[1024];
        int rc = plat_MapPath(c.path, host, sizeof host);
        if (c.host.empty())
            EXPECT_EQ(-1, rc) << c.path;
        else
        {
            ASSERT_EQ(0, rc) << c.path;
            EXPECT_EQ(c.host, host) << c.path;
        }
    }
    // The drive folder and file name alone overrun eight bytes, so the call has to fail rather
    // than hand back a cut path.
    char tiny[8];
    EXPECT_EQ(-1, plat_MapPath("c:\\pz3.r2", tiny, sizeof tiny));
}

TEST(Fs, FilesAreFoundWithoutCaseOnOpenRenameAndDelete)
{
    TempRoot root;
    FILE* f = plat_fopen("D:\\HiSc1.nvr", "wb");
    ASSERT_NE(nullptr, f);
    fputs("abc", f);
    fclose(f);
    f = plat_fopen("d:\\hisc1.NVR", "rb");
    ASSERT_NE(nullptr, f);
    // Zero filling leaves a terminator behind the three bytes read, which the string compare below
    // relies on.
    char buf[8] = {};
    EXPECT_EQ(3u, fread(buf, 1, sizeof buf, f));
    fclose(f);
    EXPECT_STREQ("abc", buf);

    EXPECT_EQ(0, plat_rename("d:\\HISC1.nvr", "d:\\HiSc2.nvr"));
    // The new name is stored as the caller spelled it, although the old one was matched without
    // case.
    EXPECT_EQ("abc", root.read("d", "HiSc2.nvr"));
    EXPECT_EQ(0, plat_remove("D:/hisc2.nvr"));
    EXPECT_EQ(nullptr, plat_fopen("d:\\HiSc2.nvr", "rb"));
    EXPECT_EQ(-1, plat_remove("d:\\HiSc2.nvr"));
}

// Drive numbers count from 1 for A, so 3 is C and 4 is D; 0 asks _getdcwd for the current drive.
TEST(Fs, CurrentDriveAndDirectoryBelongToThePlatform)
{
    TempRoot root;
    char buf[PLAT_MAX_PATH];
    EXPECT_EQ(3, _getdrive());
    ASSERT_NE(nullptr, _getdcwd(0, buf, sizeof buf));
    EXPECT_STREQ("C:\\", buf);

    ASSERT_EQ(0, plat_mkdir("d:\\Logs"));
    EXPECT_EQ(-1, _chdir("d:\\nothere"));
    ASSERT_EQ(0, _chdir("D:\\LOGS"));
    EXPECT_EQ(0, _chdrive(4));
    ASSERT_NE(nullptr, _getdcwd(4, buf, sizeof buf));
    // The directory is reported as spelled on disk, not as the LOGS passed to _chdir.
    EXPECT_STREQ("D:\\Logs", buf);
    ASSERT_NE(nullptr, _getdcwd(3, buf, sizeof buf));
    // Each drive keeps its own directory, so the change on D leaves C at its top.
    EXPECT_STREQ("C:\\", buf);
    // "D:\Logs" needs eight bytes with its terminator, so a size of 4 gives null.
    EXPECT_EQ(nullptr, _getdcwd(0, buf, 4));

    FILE* f = plat_fopen("today.txt", "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    // Nothing was written, so the content is empty; the stat below is what proves the file landed
    // in Logs.
    EXPECT_EQ("", root.read("d", "Logs/today.txt"));
    struct stat st;
    EXPECT_EQ(0, stat(root.host("d", "Logs/today.txt").c_str(), &st));
    FILE* up = plat_fopen("..\\top.txt", "w");
    ASSERT_NE(nullptr, up);
    fclose(up);
    EXPECT_EQ(0, stat(root.host("d", "top.txt").c_str(), &st));

    // Drive 2 is B, which has no folder here, and 27 lies past Z; a refused change leaves the
    // current drive at 4.
    EXPECT_EQ(-1, _chdrive(2));
    EXPECT_EQ(-1, _chdrive(27));
    EXPECT_EQ(4, _getdrive());
}

TEST(Fs, ListsADirectoryByPattern)
{
    TempRoot root;
    root.write("a", "AUD_1_01.TXT", "1");
    root.write("a", "aud_1_02.txt", "22");
    root.write("a", "other.dat", "");
    // A set keeps the test independent of the order in which the directory is listed.
    std::set<std::string> names;
    _finddata_t info;
    intptr_t h = _findfirst("a:\\aud_*.txt", &info);
    ASSERT_NE(-1, h);
    // _findfirst has already filled info with the first match, so the body must run before
    // _findnext overwrites it.
    do
        names.insert(info.name);
    while (_findnext(h, &info) == 0);
    EXPECT_EQ(0, _findclose(h));
    EXPECT_EQ((std::set<std::string>{"AUD_1_01.TXT", "aud_1_02.txt"}), names);
    EXPECT_EQ(-1, _findfirst("a:\\*.zip", &info));
    EXPECT_EQ(-1, _findfirst("q:\\*.*", &info));
}

// The names a pattern lists.
static std::set<std::string> _List(const char* pattern)
{
    std::set<std::string> names;
    _finddata_t info;
    intptr_t h = _findfirst(pattern, &info);
    // A failed search gives no handle, so there is nothing to close.
    if (h == -1)
        return names;
    do
        names.insert(info.name);
    while (_findnext(h, &info) == 0);
    _findclose(h);
    return names;
}

TEST(Fs, ADrivesTopFolderListsNoWayUpAndASubfolderDoes)
{
    TempRoot root;
    root.write("c", "GAME.R2", "1");
    std::filesystem::create_directory(root.path() + "/c/DATA");
    EXPECT_EQ((std::set<std::string>{"GAME.R2", "DATA"}), _List("c:\\*.*"));
    EXPECT_EQ((std::set<std::string>{".", ".."}), _List("c:\\DATA\\*.*"));
}

TEST(Fs, AnInjectedFaultFailsFilesWrittenOnItsDriveOnly)
{
    TempRoot root;
    // The arguments are the drive number, a write-protect flag and the number of bytes that fit,
    // with -1 for no limit.
    plat_FsInjectWriteFault(1, 1, -1);
    EXPECT_EQ(nullptr, plat_fopen("a:\\report.txt", "w")) << "write-protected";
    root.write("a", "old.txt", "kept");
    FILE* f = plat_fopen("a:\\old.txt", "r");
    ASSERT_NE(nullptr, f) << "reading works";
    fclose(f);
    f = plat_fopen("d:\\fine.txt", "w");
    ASSERT_NE(nullptr, f) << "another drive";
    fclose(f);

    plat_FsInjectWriteFault(1, 0, 10);
    f = plat_fopen("a:\\report.txt", "w");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(20, fprintf(f, "%s", "twenty bytes of text")) << "buffered: no failure yet";
    EXPECT_NE(0, fflush(f)) << "the disk is full after 10 bytes";
    EXPECT_NE(0, ferror(f));
    fclose(f);
    EXPECT_EQ("twenty byt", root.read("a", "report.txt"));
    // This round skips fflush, so fclose is the first call that can report the full disk.
    f = plat_fopen("a:\\report.txt", "w");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(20, fprintf(f, "%s", "twenty bytes of text"));
    EXPECT_NE(0, fclose(f)) << "the close's flush fails";

    // Drive 0 matches no drive and so lifts the fault.
    plat_FsInjectWriteFault(0, 0, -1);
    f = plat_fopen("a:\\report.txt", "w");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(20, fprintf(f, "%s", "twenty bytes of text"));
    EXPECT_EQ(0, fclose(f));
}
