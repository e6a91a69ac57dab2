// Tests that every track attaches and detaches within the race launch's memory marks.
//
// Every track of the track table attached from the demo archive the build writes, between the race launch's
// two memory marks: after the detach and the roll-back both marks are as they were, and a track whose world
// block is missing fails without leaving anything attached.
#include "gamecore/track/destruct.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/plant.h"
#include "gamecore/tests/track_fixture.h"
#include "testsupport/buildpaths.h"
#include "tools/r2build.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The objects of the descriptions named, as the archive builder makes them from the demo archive's folder.
r2gen::Archive BuiltFrom(const std::vector<std::string>& descriptions)
{
    r2gen::Archive a;
    r2gen::SideFiles files;
    for (const std::string& d : descriptions)
        r2gen::BuildEntries(r2gen::ReadDescription(buildpaths_Source("tools/data/" + d)), a, files);
    return a;
}

// The launch's marks of the object side (with texture memory) and of the system side, and the free room.
struct AttachMarks
{
    unsigned object;
    void* system;
    unsigned free;
};

AttachMarks TakeMarks()
{
    return {obsys_StartFrame(), sysmem_StartFrame(), sysmem_GetSize()};
}

class TrackAttach : public LowTest, public TrackRig
{
  protected:
    void TearDown() override
    {
        Stop();
    }
    // A race's use of the track: resets, marks, attach (its result), detach, roll-back; the marks are
    // checked.
    int Race(int track)
    {
        LaunchResets();
        const AttachMarks before = TakeMarks();
        const int attached = terrain_Attach(track);
        if (attached)
        {
            EXPECT_EQ(track, Terrain_nCurrentTrack);
            EXPECT_STRCASEEQ(Tracks_aInfo[track].pszTrackObName, Terrain_szTrackName);
            EXPECT_NE(nullptr, World_pWorld);
            EXPECT_EQ(16u, World_pWorld->nStarts);
            EXPECT_NE(nullptr, paths_GetPathSector(0)) << "every generated loop has a path";
            EXPECT_NE(nullptr, nusky_pCurrentSky);
        }
        else
        {
            EXPECT_EQ(nullptr, World_pWorld);
            EXPECT_EQ(0, Terrain_bWorldAttached);
            EXPECT_EQ(-1, Terrain_nCurrentTrack);
            EXPECT_STREQ("", Terrain_szTrackName);
        }
        terrain_Done();
        obsys_ReleaseFrame(before.object);
        sysmem_fReleaseFrame(before.system);
        const AttachMarks after = TakeMarks();
        EXPECT_EQ(before.object, after.object) << "track " << track;
        EXPECT_EQ(before.system, after.system) << "track " << track;
        EXPECT_EQ(before.free, after.free) << "track " << track;
        return attached;
    }
};

TEST_F(TrackAttach, EveryTrackAttachesAndItsMemoryGoesBackWithTheMarks)
{
    StartFile(buildpaths_Binary("cabinet/pz3.r2"));
    for (int track = 0; track < RACE_NUM_TRACKS; track++)
    {
        SCOPED_TRACE(Tracks_aInfo[track].pszTrackName);
        RecordedCalls.clear();
        EXPECT_EQ(1, Race(track));
        // The track letter reached the parts that load by it.
        const std::string letter(1, Tracks_aInfo[track].cTexChar);
        // The track's cameras loaded: the generator's four, the finish camera first.
        EXPECT_EQ(4, Racecam_nNumTrackCameras);
        EXPECT_EQ(0, racecam_GetTrackCameraIdByName("GAMEOVER"));
        EXPECT_EQ(3, racecam_GetTrackCameraIdByName("BLIMP"));
        // The destructibles read the part map of the letter, which names the letter's fence.
        ASSERT_EQ(1, Destruct_nCountPartmapEntries);
        EXPECT_EQ("D" + letter + "FENCE__00", std::string(pPartMapFileList[0]));
        // Its plant package loaded and became the swaying plants' version list.
        EXPECT_EQ(1, Plant_bRunning);
        EXPECT_EQ(2u, Plant_nWorldPlants);
    }
    // And once more, after all of them rolled back.
    EXPECT_EQ(1, Race(0));
    EXPECT_EQ(1, Race(18));
}

TEST_F(TrackAttach, ATrackWithoutItsWorldBlockFailsAndTheOthersStillAttach)
{
    // Track 1's letter and the test track, with the mirror's world block named otherwise in the directory.
    r2gen::WriteOptions options;
    options.entries["HOTOVRUNDH1"].name = "XOTOVRUNDH1";
    Start(BuiltFrom({"sky.r2d", "surfaces.r2d", "tracks_o.r2d", "tracks_test.r2d"}), options);
    EXPECT_EQ(1, Race(1));
    EXPECT_EQ(0, Race(10));
    EXPECT_EQ(1, Race(1));
    EXPECT_EQ(1, Race(18));
}
} // namespace
