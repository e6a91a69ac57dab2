// Tests of the movie generator and of the movie checker.
//
// Movie generator and movie checker: each scene's movie written beside the archive passes the checker with
// the streams it asks for, its pictures move and its sound is heard; the entries it refuses; and each
// damaged movie the writer makes is refused by the checker.
#include "tools/moviegen.h"
#include "testsupport/buildpaths.h"
#include "tools/omfcheck.h"
#include "tools/r2build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace
{
// Movies are built in memory from description text or from a writer's spec, put on disk by
// MovieTempFile, and handed by path to omfcheck_Dump, whose report of errors, streams and blocks
// is what the tests judge. The scene content is also sampled directly, with no file between. Each
// test that writes a file removes it after its checks, since the helper only creates it. A file
// that can't be opened is a test failure, yet the path is still returned.
std::string MovieTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + "/moviegen_" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f)
    {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

// With seconds=1 the checker must count 30 blocks for each stream: 60 for the first two entries,
// 30 for the third, which names no sound and so has one stream.
TEST(MovieGen, EachEntryWritesAMovieTheCheckerPassesWithItsStreams)
{
    struct Case
    {
        const char* entry;
        const char* file;
        int streams;
    } cases[] = {
        {"movie movie2.omf scene=road bits=16 seconds=1 sound=drive", "movie2.omf", 2},
        {"movie movie3.omf scene=flag bits=8 seconds=1 sound=fanfare", "movie3.omf", 2},
        {"movie movie4.omf scene=hills seconds=1", "movie4.omf", 1},
    };
    for (const Case& c : cases)
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(std::string(c.entry) + "\n", "m.r2d", "."), a, files);
        // The count has to be asserted before files[c.file] is read, because operator[] on a
        // missing name would quietly insert an empty movie.
        ASSERT_EQ(1u, files.count(c.file)) << c.entry;
        const std::string path = MovieTempFile(c.file, files[c.file]);
        std::ostringstream out;
        const OmfCheckReport r = omfcheck_Dump(path, out);
        EXPECT_EQ(0, r.errors) << out.str();
        EXPECT_EQ(c.streams, r.streams) << c.entry;
        EXPECT_EQ(30u * (unsigned)c.streams, r.blocks) << "a block of each stream every frame";
        std::filesystem::remove(path);
    }
}

TEST(MovieGen, PicturesMoveAndShowMoreThanAColourAndTheSoundIsHeard)
{
    struct Case
    {
        const char* scene;
        const char* sound;
    } cases[] = {{"road", "drive"}, {"flag", "fanfare"}, {"hills", "cruise"}, {"hills", "none"}};
    for (const Case& c : cases)
    {
        const OmfContent_t* content = moviegen::Content(c.scene, c.sound);
        ASSERT_NE(nullptr, content) << c.scene;
        // The scene itself settles the depth: one that supplies pfnIndex8 is drawn as 8-bit
        // indices, any other as 16-bit pixels.
        const int bits = content->pfnIndex8 ? 8 : 16;
        // A set keeps equal pictures once, so three frames leave three members only if no two are
        // the same. The byte values are pooled over all three frames; at 16 bits they are halves
        // of pixels, not colours.
        std::set<std::vector<uint8_t>> pieces;
        std::set<uint8_t> values;
        for (int frame : {0, 10, 20})
        {
            const std::vector<uint8_t> p = omfwrite_Piece(bits, frame, 0, content);
            pieces.insert(p);
            values.insert(p.begin(), p.end());
        }
        EXPECT_EQ(3u, pieces.size()) << c.scene << ": every picture differs";
        EXPECT_GT(values.size(), 8u) << c.scene;
        if (bits == 8)
        {
            // Indices alone say nothing of what is seen, so an 8-bit scene must also have
            // different colours at the two ends of its palette.
            EXPECT_NE(content->pfnPalette(0, 0), content->pfnPalette(255, 0)) << c.scene;
        }
        if (!content->pfnSample)
            continue;
        double energy = 0;
        // Root mean square of the samples: a signal swinging between -1000 and 1000 sums to
        // 4.41e10, gives exactly 1000 and still fails, as the limit must be passed. The sum is a
        // double because such a total doesn't fit 32 bits.
        for (uint32_t n = 0; n < 44100; n++)
            energy += std::pow(content->pfnSample(n), 2);
        EXPECT_GT(std::sqrt(energy / 44100), 1000.0) << c.sound;
    }
    // Each call has one unknown name beside one that the cases above use, so the null comes from
    // the unknown one.
    EXPECT_EQ(nullptr, moviegen::Content("sea", "none"));
    EXPECT_EQ(nullptr, moviegen::Content("road", "song"));
}

// Attract mode's movies carry sound, whatever the boards between them do: every movie the game's description
// writes beside the archive has a sound stream.
TEST(MovieGen, EveryMovieOfTheGameCarriesASound)
{
    std::vector<r2gen::Entry> movies;
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/movies.r2d")))
        if (e.kind() == "movie")
            movies.push_back(e);
    // The count is fixed, so adding or dropping a movie in movies.r2d means changing it here too.
    // It also keeps the loop below from passing on an empty list.
    ASSERT_EQ(3u, movies.size()) << "movies 2, 3 and 4";
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(movies, a, files);
    for (const r2gen::Entry& e : movies)
    {
        ASSERT_EQ(1u, files.count(e.name()));
        const std::string path = MovieTempFile(e.name(), files[e.name()]);
        std::ostringstream out;
        const OmfCheckReport r = omfcheck_Dump(path, out);
        EXPECT_EQ(0, r.errors) << out.str();
        EXPECT_EQ(2, r.streams) << e.name() << ": its pictures and its sound";
        std::filesystem::remove(path);
    }
}

// Only the exception's type is checked, not its message, so each entry should be wrong in a single
// respect. Parsing and building both sit inside the macro, and either may throw. The archive is
// new for each entry, so the repeated movie2.omf clashes only within its own text.
TEST(MovieGen, EntriesItRefuses)
{
    const char* entries[] = {
        "movie movie2.omf scene=sea",
        "movie movie2.omf scene=road bits=12",
        "movie movie2.omf scene=road seconds=0",
        "movie movie2.omf scene=road seconds=61",
        "movie movie2.txt scene=road",
        "movie dir/m2.omf scene=road",
        "movie movie2.omf scene=road tint=2",
        "movie movie2.omf scene=road seconds=1\nmovie movie2.omf scene=flag seconds=1",
        "movie movie2.omf scene=road\n    frames 3",
    };
    for (const char* entry : entries)
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        EXPECT_THROW(
            r2gen::BuildEntries(r2gen::ParseDescription(std::string(entry) + "\n", "m.r2d", "."), a, files),
            r2gen::DescError)
            << entry;
    }
}

TEST(MovieCheck, EachDamagedMovieIsRefusedAndTheListingShowsTheEquation)
{
    const OmfFault_e faults[] = {OMF_FAULT_MAGIC,         OMF_FAULT_VERSION,      OMF_FAULT_STREAMS9,
                                 OMF_FAULT_BLOCKS4097,    OMF_FAULT_SETUP6,       OMF_FAULT_BLOCK_OVER_RING,
                                 OMF_FAULT_TRAILING_BYTE, OMF_FAULT_SOUND_BLOCK0, OMF_FAULT_UNALIGNED_BLOCK,
                                 OMF_FAULT_SHORT_SETUP};
    // The undamaged movie goes first as the control: without it, a checker that refused everything
    // would pass. The array's elements are listed one by one, so a new fault must be added both
    // above and here.
    for (OmfFault_e fault : {OMF_FAULT_NONE, faults[0], faults[1], faults[2], faults[3], faults[4], faults[5],
                             faults[6], faults[7], faults[8], faults[9]})
    {
        OmfMovieSpec_t spec;
        spec.streams = {OmfStreamSpec_t{OMF_PICTURE16}, OmfStreamSpec_t{OMF_SOUND}};
        spec.frames = 3;
        spec.fault = fault;
        const std::string path = MovieTempFile("fault" + std::to_string((int)fault), omfwrite_Movie(spec));
        std::ostringstream out;
        // The last argument is set only in this test, which also looks for lines of individual
        // blocks in the listing.
        const OmfCheckReport r = omfcheck_Dump(path, out, true);
        if (fault == OMF_FAULT_NONE)
        {
            EXPECT_EQ(0, r.errors) << out.str();
            EXPECT_NE(std::string::npos, out.str().find("size equation")) << out.str();
            EXPECT_NE(std::string::npos, out.str().find("block 2:")) << out.str();
        }
        else
            EXPECT_GT(r.errors, 0) << "fault " << (int)fault << "\n" << out.str();
        std::filesystem::remove(path);
    }
}
} // namespace
