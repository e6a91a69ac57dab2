// Tests of attract mode's choice, order and volume of movies.
//
// Attract mode's movies: the movies found on drive C: and the order they play in, the volume while a linked
// cabinet races, the legal lines' fade, and a movie that cannot be opened leaving nothing open.
#include "gamecore/frontend/amovie.h"

#include "gamecore/frontend/mvplayer.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> PlayOrder(int picks)
{
    std::vector<int> order;
    int cursor = 0;
    for (int i = 0; i < picks; i++)
        order.push_back(amovie_NextMovie(&cursor));
    return order;
}
} // namespace

TEST(Amovie, FindsTheMoviesOnDriveCAndPlaysThemInTurnFromTheSecond)
{
    struct Case_s
    {
        std::vector<int> files;
        std::vector<int> order;
    } cases[] = {
        {{2, 3, 4}, {3, 4, 2, 3, 4}},
        {{3}, {3, 3, 3, 3, 3}},
        {{4, 2}, {4, 2, 4, 2, 4}},
        {{}, {-1, -1, -1, -1, -1}},
    };
    for (const Case_s& c : cases)
    {
        TempRoot root;
        for (int n : c.files)
            root.write("c", ("MOVIE" + std::to_string(n) + ".OMF").c_str(), "LI_OKOLB");
        root.write("c", "MOVIE5.OMF", "LI_OKOLB"); // not one of the eligible numbers
        EXPECT_EQ((int)c.files.size(), amovie_FindMovies());
        EXPECT_EQ(PlayOrder(5), c.order);
        EXPECT_EQ(-1, amovie_FoundMovie((int)c.files.size()));
    }
}

TEST(Amovie, AMovieThatCannotOpenLeavesNothingOpenButKeepsThePan)
{
    TempRoot root;
    mvplayer_Reset();
    EXPECT_EQ(-1, amovie_Open(3));
    EXPECT_EQ(-1, Amovie_nOpen);
    EXPECT_EQ(0, mvplayer_inMovie);
    EXPECT_EQ(-1, amovie_Stop());
    EXPECT_EQ((float)AMOVIE_PAN, mvplayer_fPan);
    mvplayer_Reset();
}

TEST(Amovie, LowersTheVolumeWhileALinkedCabinetIsBusy)
{
    EXPECT_EQ(255, amovie_Volume(0));
    EXPECT_EQ(120, amovie_Volume(1u << 3));
}

TEST(Amovie, LegalLinesFadeInOverTwentyFramesAndOutByFrame140)
{
    struct Row_s
    {
        int frame;
        float previous, alpha;
    } rows[] = {
        {0, 99.0f, 0.0f},        {1, 0.0f, 12.75f},      {19, 0.0f, 242.25f}, {20, 242.25f, 242.25f},
        {119, 242.25f, 242.25f}, {120, 242.25f, 255.0f}, {130, 0.0f, 127.5f}, {140, 12.75f, 0.0f},
        {141, 200.0f, 0.0f},     {5000, 200.0f, 0.0f},
    };
    for (const Row_s& r : rows)
        EXPECT_FLOAT_EQ(r.alpha, amovie_LegalAlpha(r.frame, r.previous)) << r.frame;
}
