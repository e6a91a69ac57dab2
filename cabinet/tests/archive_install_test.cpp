// Installing the data archive on drive C:: when the root's copy is replaced, kept, or missing, and failures.
#include "cabinet/archive_install.h"

#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// The length 13 keeps the NUL inside the first literal, which a plain C string would end after 7
// characters. With 200000 zeros and "end" the source is 200016 bytes, so a copy or comparison that
// stops at a NUL, or before the tail, gives a wrong result in the cases below.
const std::string kArchive = std::string("archive\0bytes", 13) + std::string(200000, '\0') + "end";

// One row of the table below: the state before the call, and the result, note and root's copy
// expected after it.
struct InstallCase
{
    const char* what;
    bool named;          // --archive names the source (else it is the built one)
    bool sourceThere;    // the source file exists
    std::string target;  // the root's copy before ("-": none)
    int rc;              // expected result
    const char* note;    // expected part of the note ("" for an empty note)
    bool targetIsSource; // the root's copy afterwards holds the source's bytes
};

TEST(ArchiveInstall, CopiesWhenTheRootsCopyIsMissingOrDiffersAndKeepsItOtherwise)
{
    // Same length as the source with only the last byte changed, "d" to "E": neither a size check
    // nor a comparison of the beginning can tell them apart.
    const std::string differing = kArchive.substr(0, kArchive.size() - 1) + "E";
    // A true prefix of the source, so comparing just the bytes both files have would find no
    // difference.
    const std::string shorter = kArchive.substr(0, 100);
    // clang-format off
    const std::vector<InstallCase> cases = {
        {"new root",                  false, true,  "-",       0, "installed the data archive",  true},
        {"the same archive",          false, true,  kArchive,  0, "",                            true},
        {"one byte differs",          false, true,  differing, 0, "installed the data archive",  true},
        {"an older, shorter archive", false, true,  shorter,   0, "installed the data archive",  true},
        {"named archive",             true,  true,  "old",     0, "installed the data archive",  true},
        {"named archive missing",     true,  false, "old",    -1, "no data archive ",            false},
        {"nothing built, no copy",    false, false, "-",       0, "the game starts without one", false},
        {"nothing built, a copy",     false, false, "old",     0, "",                            false},
    };
    // clang-format on
    for (const InstallCase& c : cases)
    {
        // Each row gets its own root, so a copy installed by one row cannot satisfy the next.
        TempRoot root;
        const std::string source = root.host("a", "source.r2"), target = root.host("c", "pz3.r2");
        if (c.sourceThere)
            root.write("a", "source.r2", kArchive);
        // Stays empty for "-", which also serves as the expected content further down: reading a
        // missing copy has to give an empty string.
        std::string before = c.target == "-" ? "" : c.target;
        if (!before.empty())
            root.write("c", "pz3.r2", before);
        std::string note;
        // Exactly one of the first two arguments is filled. A missing source is an error (-1) when
        // it was named, but gives 0 when it is the built one.
        int rc = cabinet_PrepareArchive(c.named ? source : "", c.named ? "" : source, target, &note);
        EXPECT_EQ(c.rc, rc) << c.what;
        // An empty expectation needs its own exact check, because searching for "" succeeds in any
        // note.
        if (*c.note)
            EXPECT_NE(std::string::npos, note.find(c.note)) << c.what << ": " << note;
        else
            EXPECT_EQ("", note) << c.what;
        // Where nothing is installed the old bytes must survive, also when the call fails: the
        // missing named archive returns -1 and leaves "old".
        EXPECT_EQ(c.targetIsSource ? kArchive : before, root.read("c", "pz3.r2")) << c.what;
        // Checked for every row, so neither a failure nor a skipped copy may leave such a file
        // beside the target.
        EXPECT_FALSE(std::filesystem::exists(target + ".new")) << c.what;
    }
}

TEST(ArchiveInstall, TheCopyKeepsTheArchivesGapAHole)
{
    TempRoot root;
    // 4 MiB of zeros between two 4-byte ends, 4194312 bytes in all.
    std::string big = "head" + std::string(4u << 20, '\0') + "tail";
    root.write("a", "big.r2", big);
    std::string note;
    ASSERT_EQ(0, cabinet_PrepareArchive("", root.host("a", "big.r2"), root.host("c", "pz3.r2"), &note));
    EXPECT_EQ(big, root.read("c", "pz3.r2"));
    struct stat st;
    ASSERT_EQ(0, stat(root.host("c", "pz3.r2").c_str(), &st));
    // st_blocks counts units of 512 bytes, whatever the file system's block size. The copy must
    // occupy under 2097156 bytes, which fails if the zeros are written out; the root therefore has
    // to be on a file system that supports holes.
    EXPECT_LT((long long)st.st_blocks * 512, (long long)big.size() / 2) << "the zeros take no room";
}

TEST(ArchiveInstall, AFailedCopyLeavesTheRootsCopyAsItWas)
{
    TempRoot root;
    root.write("a", "source.r2", kArchive);
    // The target's folder does not exist: nothing can be written there.
    std::string note;
    // The source is readable, so -2 stands for a failed write, apart from the -1 of a missing
    // named archive.
    EXPECT_EQ(-2,
              cabinet_PrepareArchive("", root.host("a", "source.r2"), root.host("c", "none/pz3.r2"), &note));
    EXPECT_NE(std::string::npos, note.find("cannot install the data archive")) << note;
    // The install must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(root.host("c", "none")));
}

TEST(ArchiveInstall, TheBuiltArchiveAndAccentImageAreBesideTheProgram)
{
    // The link resolves to the running test program, so the paths must follow the executable's
    // folder and not the working directory.
    for (const std::string& built : {cabinet_BuiltArchive(), cabinet_BuiltFontImage()})
        EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").parent_path(),
                  std::filesystem::path(built).parent_path());
    EXPECT_EQ("pz3.r2", std::filesystem::path(cabinet_BuiltArchive()).filename().string());
    EXPECT_EQ("NEWFONT.RAW", std::filesystem::path(cabinet_BuiltFontImage()).filename().string());
}

TEST(ArchiveInstall, TheAccentImageIsCopiedWhenItDiffersAndKeptWhenNoneWasBuilt)
{
    TempRoot root;
    const std::string image(262144, 'x'), built = root.host("a", "NEWFONT.RAW");
    const std::string target = root.host("c", "NEWFONT.RAW");
    std::string note;
    // Nothing built: the root keeps its copy.
    root.write("c", "NEWFONT.RAW", "old");
    EXPECT_EQ(0, cabinet_PrepareFontImage(built, target, &note));
    EXPECT_EQ("", note);
    EXPECT_EQ("old", root.read("c", "NEWFONT.RAW"));
    // Built and different: copied; the same again: kept without a word.
    root.write("a", "NEWFONT.RAW", image);
    EXPECT_EQ(0, cabinet_PrepareFontImage(built, target, &note));
    EXPECT_NE(std::string::npos, note.find("installed the font's accent image")) << note;
    EXPECT_EQ(image, root.read("c", "NEWFONT.RAW"));
    // The note still holds the text of the install above, so finding it empty shows that the call
    // clears it.
    EXPECT_EQ(0, cabinet_PrepareFontImage(built, target, &note));
    EXPECT_EQ("", note);
    EXPECT_EQ(-2, cabinet_PrepareFontImage(built, root.host("c", "none/NEWFONT.RAW"), &note));
    EXPECT_NE(std::string::npos, note.find("cannot install the font's accent image")) << note;
}

TEST(ArchiveInstall, EachBuiltMovieIsBesideTheProgramAndCopiedWhenItDiffers)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (int i = 0; i < CABINET_NUM_MOVIES; i++)
    {
        EXPECT_EQ(self, std::filesystem::path(cabinet_BuiltMovie(i)).parent_path());
        // Index 0 is movie2.omf, index 1 movie3.omf and so on.
        EXPECT_EQ("movie" + std::to_string(i + 2) + ".omf",
                  std::filesystem::path(cabinet_BuiltMovie(i)).filename().string());
    }
    // An index just outside either end gives an empty path.
    EXPECT_EQ("", cabinet_BuiltMovie(-1));
    EXPECT_EQ("", cabinet_BuiltMovie(CABINET_NUM_MOVIES));

    TempRoot root;
    const std::string built = root.host("a", "movie3.omf"), target = root.host("c", "movie3.omf");
    // Filled beforehand so that the empty note below proves the call resets it even with nothing
    // to copy.
    std::string note = "stale";
    // Nothing built: no movie, no fault, nothing said.
    EXPECT_EQ(0, cabinet_PrepareMovie(built, target, &note));
    EXPECT_EQ("", note);
    EXPECT_FALSE(std::filesystem::exists(target));
    root.write("a", "movie3.omf", "LI_OKOLB one");
    EXPECT_EQ(0, cabinet_PrepareMovie(built, target, &note));
    EXPECT_NE(std::string::npos, note.find("installed the movie")) << note;
    EXPECT_EQ("LI_OKOLB one", root.read("c", "movie3.omf"));
    EXPECT_EQ(0, cabinet_PrepareMovie(built, target, &note));
    EXPECT_EQ("", note);
    // As long as the first movie, 12 bytes, so only a comparison of the contents sees the change.
    root.write("a", "movie3.omf", "LI_OKOLB two");
    EXPECT_EQ(0, cabinet_PrepareMovie(built, target, &note));
    EXPECT_EQ("LI_OKOLB two", root.read("c", "movie3.omf")) << "a newer build's movie replaces the old";
    EXPECT_EQ(-2, cabinet_PrepareMovie(built, root.host("c", "none/movie3.omf"), &note));
    EXPECT_NE(std::string::npos, note.find("cannot install the movie")) << note;
}
} // namespace
