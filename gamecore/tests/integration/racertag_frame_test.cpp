// Tests of racer tags drawn through the engine on the software board.
//
// Racer tags drawn through the engine on the software board over a generated track: a tag over each truck
// ahead of the camera and an edge tag for the truck behind it, kept as a picture; and the tags over trucks
// of the demo archive on a generated track's grid, each with its pointer pointing down at its truck; and a
// truck beside the camera, whose tag grows no larger than a cell.
#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racer_local.h"
#include "platform/glide/glidesim.h"
#include "testsupport/truckscene.h"
#include "testsupport/worldframe.h"
#include "tools/taggen.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Pixels of the square around (x, y) that differ between two pictures (rows as the board counts them, up).
int TagFrameChanged(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x, int y, int half)
{
    int n = 0;
    for (int yy = y - half; yy <= y + half; yy++)
        for (int xx = x - half; xx <= x + half; xx++)
        {
            if (xx < 0 || yy < 0 || xx >= worldframe::kWidth || yy >= worldframe::kHeight)
                continue;
            size_t i = (size_t)yy * worldframe::kWidth + (size_t)xx;
            n += a[i] != b[i];
        }
    return n;
}

// The tag texture added to the scene's archive.
void TagFrameTexture(r2gen::Archive& a)
{
    a.texture("TW_RTAG_A20", taggen::kSize, taggen::kSize, GR_TEXFMT_ARGB_4444, taggen::TagTexels(false));
}

// The racers started and race made the derby being run, in which every human's tag shows, with no player; 1
// when its tags loaded.
int TagFrameDerby(RaceDescription_t& race)
{
    racer_ModuleInit();
    race.nGameType = RACE_GAME_DERBY;
    Race_pCurrentRace = &race;
    Racer_pPlayer = nullptr;
    return racer_LoadRacerTags(RACE_GAME_DERBY);
}

TEST(RacerTagFrame, TagsShowOverTheTrucksAheadAndAtTheEdgeForOneBehind)
{
    worldframe::Scene scene(worldframe::FirstTrack(), TagFrameTexture);
    uint8_t savedMap[16];
    memcpy(savedMap, Gamenet_anContestantMap, sizeof savedMap);
    RaceDescription_t race{};
    ASSERT_EQ(1, TagFrameDerby(race));

    // Three trucks ahead on the loop and one behind the camera.
    const Vec3_t eye = {{200.0f, 12.0f, -40.0f}}, target = {{200.0f, 8.0f, 60.0f}};
    const Vec3_t at[4] = {{{200.0f, 0.0f, 40.0f}},
                          {{188.0f, 0.0f, 80.0f}},
                          {{212.0f, 0.0f, 110.0f}},
                          {{200.0f, 0.0f, -160.0f}}};
    Racer_t racers[4]{};
    WorldOb_t obs[4]{};
    for (int i = 0; i < 4; i++)
    {
        orient_ZeroRotAndPos(&obs[i].Orient);
        obs[i].Orient.Pos = at[i];
        racers[i].pWorldOb = &obs[i];
        racers[i].nSlot = (uint8_t)i;
        racers[i].nFlags = RACER_FLAG_HUMAN;
        Gamenet_anContestantMap[i] = (uint8_t)i;
        race.aContestants[i].pRacer = &racers[i];
    }
    race.nNumContestants = 4;
    scene.Look(eye, target);
    scene.Frame();
    const std::vector<uint16_t> bare = worldframe::Scene::Picture();
    scene.overlay = [] { racer_DrawAllRacerTags(nullptr); };
    scene.Frame();
    const std::vector<uint16_t> tagged = worldframe::Scene::Picture();
    ASSERT_EQ(0, glidesim_WritePng((scene.Root().path() + "/racer_tags.png").c_str()));

    for (int i = 0; i < 3; i++)
    {
        Vec3_t over = at[i];
        over.p[1] += 15.0f;
        const std::array<float, 2> s = worldframe::Scene::Screen(over);
        SCOPED_TRACE(i);
        ASSERT_GT(s[0], 0.0f);
        ASSERT_LT(s[0], (float)worldframe::kWidth);
        EXPECT_GT(TagFrameChanged(bare, tagged, (int)s[0], (int)s[1], 4), 20) << "a tag over truck " << i;
    }
    // The truck behind: its tag at the bottom edge, 50 pixels in, over the centre line.
    EXPECT_GT(TagFrameChanged(bare, tagged, worldframe::kWidth / 2, 50, 10), 20) << "the edge tag";
    // Nothing far from every tag changes.
    EXPECT_EQ(0, TagFrameChanged(bare, tagged, 20, worldframe::kHeight - 20, 8));

    memcpy(Gamenet_anContestantMap, savedMap, sizeof savedMap);
    Race_pCurrentRace = nullptr;
    racer_ResetTags();
}
} // namespace

namespace
{
// Pixels that differ between two pictures in the rows from y0 to y1 (either order) within half pixels of x.
int TagRowsChanged(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x, int half, float y0,
                   float y1)
{
    const int lo = (int)std::lround(std::fmin(y0, y1)), hi = (int)std::lround(std::fmax(y0, y1));
    return truckscene::Scene::Changed(a, b, x - half, lo, x + half + 1, hi);
}

TEST(RacerTagFrame, TagsOverTrucksOnTheGridWithPointersDownAtThem)
{
    truckscene::Scene scene(0);
    ASSERT_TRUE(scene.Ready());
    racer_ModuleInit();
    uint8_t savedMap[16];
    memcpy(savedMap, Gamenet_anContestantMap, sizeof savedMap);
    RaceDescription_t race{};
    race.nGameType = RACE_GAME_DERBY; // every human's tag shows
    Race_pCurrentRace = &race;
    Racer_pPlayer = nullptr;
    ASSERT_EQ(1, racer_LoadRacerTags(RACE_GAME_DERBY)) << "the demo archive's tag texture";

    // Three trucks on grid places behind the lap line's lamps, seen from behind and above the first.
    const int kinds[3] = {0, 5, 3};
    truckscene::Truck* t[3];
    for (int i = 0; i < 3; i++)
    {
        t[i] = scene.AddTruck(kinds[i], 4 + i);
        ASSERT_TRUE(t[i]) << kinds[i];
        Gamenet_anContestantMap[i] = (uint8_t)i;
        race.aContestants[i].pRacer = &t[i]->racer;
    }
    race.nNumContestants = 3;
    Vec3_t eye, target;
    const Vec3_t behind = {{0.0f, 18.0f, -55.0f}}, ahead = {{0.0f, 6.0f, 30.0f}};
    orient_TransformModelPointToWorldspace(&eye, &behind, &t[0]->ob.Orient);
    orient_TransformModelPointToWorldspace(&target, &ahead, &t[0]->ob.Orient);
    scene.Look(eye, target);
    scene.Frame();
    const std::vector<uint16_t> bare = worldframe::Scene::Picture();
    scene.overlay = [] { racer_DrawAllRacerTags(nullptr); };
    scene.Frame();
    const std::vector<uint16_t> tagged = worldframe::Scene::Picture();
    const std::string dir = ::testing::TempDir() + "trelvane_racer_tags";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(0, glidesim_WritePng((dir + "/racer_tags_over_trucks.png").c_str()));

    int shown = 0;
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(i);
        // The tag floats 15 ft over the truck, 6 ft across; its pointer is the next square toward the truck.
        Vec3_t over = t[i]->ob.Orient.Pos, low = over, base = over;
        over.p[1] += 15.0f;
        low.p[1] += 9.0f;
        const std::array<float, 2> s = worldframe::Scene::Screen(over), l = worldframe::Scene::Screen(low),
                                   b = worldframe::Scene::Screen(base);
        if (s[0] < 20.0f || s[0] > worldframe::kWidth - 20.0f || s[1] < 20.0f ||
            s[1] > worldframe::kHeight - 20.0f)
            continue;
        shown++;
        const float size = std::fabs(s[1] - l[1]), toward = b[1] > s[1] ? 1.0f : -1.0f;
        ASSERT_GT(size, 6.0f) << "near enough to measure";
        const int x = (int)std::lround(s[0]), half = (int)(0.5f * size);
        EXPECT_GT(TagRowsChanged(bare, tagged, x, half, s[1] - 0.3f * size, s[1] + 0.3f * size),
                  0.2f * size * size)
            << "the tag";
        // The pointer's half next to the tag holds its wide base; the half next to the truck its tip.
        const float c = s[1] + toward * size;
        const int nearTag = TagRowsChanged(bare, tagged, x, half, c - toward * 0.45f * size, c);
        const int nearTruck = TagRowsChanged(bare, tagged, x, half, c, c + toward * 0.45f * size);
        EXPECT_GT(nearTag, 0.05f * size * size) << "a pointer under the tag";
        EXPECT_GT(nearTag, 3 * nearTruck / 2)
            << "pointing down at the truck: " << nearTag << " by the tag, " << nearTruck << " by the truck";
    }
    EXPECT_GE(shown, 2) << "tags in view";

    memcpy(Gamenet_anContestantMap, savedMap, sizeof savedMap);
    Race_pCurrentRace = nullptr;
    racer_ResetTags();
}
} // namespace

namespace
{
// The columns and rows of the picture that differ between two pictures: the box around every change.
struct TagBox
{
    int x0 = worldframe::kWidth, x1 = -1, y0 = worldframe::kHeight, y1 = -1;
};
TagBox TagChangedBox(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    TagBox box;
    for (int y = 0; y < worldframe::kHeight; y++)
        for (int x = 0; x < worldframe::kWidth; x++)
        {
            const size_t i = (size_t)y * worldframe::kWidth + (size_t)x;
            if (a[i] == b[i])
                continue;
            box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
        }
    return box;
}

// A computer truck that has just passed the camera in the derby: its tag grows with nearness only up to a
// cell's own 64 pixels (its pointer as tall again under it), not across half the picture over the player's
// truck; one farther off keeps its size by depth.
TEST(RacerTagFrame, ATruckBesideTheCameraShowsATagNoLargerThanACell)
{
    worldframe::Scene scene(worldframe::FirstTrack(), TagFrameTexture);
    RaceDescription_t race{};
    ASSERT_EQ(1, TagFrameDerby(race));
    const Vec3_t eye = {{200.0f, 12.0f, -40.0f}}, target = {{200.0f, 8.0f, 60.0f}};
    struct Case
    {
        float ahead;       // ft from the eye along the road
        float least, most; // the tag's width in pixels
    };
    const Case cases[] = {{14.0f, 40.0f, 66.0f}, {120.0f, 10.0f, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ahead);
        // A computer truck's tag shows as it comes into view from behind the camera, then fades.
        Racer_t racer{};
        WorldOb_t ob{};
        orient_ZeroRotAndPos(&ob.Orient);
        ob.Orient.Pos = Vec3_t{{203.0f, 0.0f, eye.p[2] - 30.0f}};
        racer.pWorldOb = &ob;
        race.aContestants[0].pRacer = &racer;
        race.nNumContestants = 1;
        scene.Look(eye, target);
        scene.overlay = [] { racer_DrawAllRacerTags(nullptr); };
        scene.Frame();
        ob.Orient.Pos.p[2] = eye.p[2] + c.ahead;
        scene.overlay = nullptr;
        scene.Frame();
        const std::vector<uint16_t> bare = worldframe::Scene::Picture();
        scene.overlay = [] { racer_DrawAllRacerTags(nullptr); };
        scene.Frame();
        const TagBox box = TagChangedBox(bare, worldframe::Scene::Picture());
        ASSERT_GE(box.x1, box.x0) << "a tag drawn";
        const int wide = box.x1 - box.x0 + 1, tall = box.y1 - box.y0 + 1;
        EXPECT_GE(wide, c.least);
        EXPECT_LE(wide, c.most);
        EXPECT_LE(tall, 2 * c.most) << "the tag and its pointer";
    }
    scene.overlay = nullptr;
    Race_pCurrentRace = nullptr;
    racer_ResetTags();
}
} // namespace
