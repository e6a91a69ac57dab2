// Tests that the cabinet installs, loads and links with the demo archive built beside it.
//
// The cabinet installs the demo archive built beside it (or the one --archive names) on drive C: of its root,
// loads it at the game start without a missing object, and links with the archive's real checksum.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"
#include "tools/r2check.h"
#include "tools/r2gen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
const std::string kBuilt = buildpaths_Binary("cabinet/pz3.r2");

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The directory checksum of an archive, read by the independent checker.
uint32_t Checksum(const std::string& path)
{
    std::ostringstream listing;
    return r2gen::CheckArchive(path, listing).checksum;
}

bool Says(const RunResult& r, const std::string& text)
{
    return r.output.find(text) != std::string::npos;
}

TEST(CabinetArchive, ANewRootGetsTheBuiltArchiveAndTheGameLoadsIt)
{
    TempRoot root;
    RunResult r = RunCabinetIn(root.path(), "--headless --fast --sound none --seconds 10");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(Says(r, "installed the data archive " + kBuilt)) << r.output;
    EXPECT_EQ(ReadFile(kBuilt), root.read("c", "pz3.r2"));
    // The archive's diagnostics show on the terminal: nothing the game asked for was missing or bad.
    EXPECT_FALSE(Says(r, ">>>")) << r.output;
    EXPECT_FALSE(Says(r, "Sample:")) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_GT(p.frames, 200u) << r.output;
    // The checksum linked cabinets compare is the installed archive's own.
    EXPECT_NE(0u, p.archive);
    EXPECT_EQ(Checksum(kBuilt), p.archive) << r.output;
}

TEST(CabinetArchive, TheRootsCopyIsReplacedOnlyWhenItDiffers)
{
    TempRoot root;
    const std::string args = "--headless --fast --sound none --frames 2";
    ASSERT_TRUE(Says(RunCabinetIn(root.path(), args), "installed the data archive"));
    RunResult same = RunCabinetIn(root.path(), args);
    EXPECT_EQ(0, same.status) << same.output;
    EXPECT_FALSE(Says(same, "installed")) << same.output;

    // An older build's archive: the same length, another byte near the end.
    std::string old = ReadFile(kBuilt);
    old[old.size() - 20] ^= 0x55;
    root.write("c", "pz3.r2", old);
    RunResult replaced = RunCabinetIn(root.path(), args);
    EXPECT_EQ(0, replaced.status) << replaced.output;
    EXPECT_TRUE(Says(replaced, "installed the data archive")) << replaced.output;
    EXPECT_EQ(ReadFile(kBuilt), root.read("c", "pz3.r2"));
}

TEST(CabinetArchive, ArchiveNamesAnotherOne)
{
    TempRoot root;
    const std::string path = WriteBareArchive(root, "a", "other.r2");

    RunResult r =
        RunCabinetIn(root.path(), "--headless --fast --sound none --frames 2 --archive '" + path + "'");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(ReadFile(path), root.read("c", "pz3.r2"));
    EXPECT_EQ(Checksum(path), ReadPowerOff(r.output).archive) << r.output;
    // That archive holds no sample banks, and the terminal says so.
    EXPECT_TRUE(Says(r, "Sample: list DG_SOUND100 read with error")) << r.output;

    RunResult missing =
        RunCabinetIn(root.path(), "--headless --fast --frames 2 --archive '" + path + ".none'");
    EXPECT_EQ(2, missing.status) << missing.output;
    EXPECT_TRUE(Says(missing, "no data archive " + path + ".none")) << missing.output;
    EXPECT_EQ(ReadFile(path), root.read("c", "pz3.r2")) << "the installed archive stays";
}
} // namespace
