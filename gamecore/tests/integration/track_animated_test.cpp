// Tests of the generated tracks' animated objects, drawn.
//
// The animated objects of the generated tracks, drawn: every track's windmill turns at its own rate with its
// lamp card, the flag stays still until the tripwire after the lap line sets it going, the grouped frame and
// alpha cards step once a frame, the beacon flashes by its light motif and the lamps by their cycles; two
// pictures ten frames apart differ over the windmill and the cards and hardly over the still flag, on every
// letter's track and on a mirrored one; the tripwire out of the lap line's sector starts the flag. Closer,
// ten frames apart: the walking figure's arms and the swaying tree's leaves move; the strobe lamps' glow
// cards shine at the top of their cycles and are gone late in their off parts.
#include "gamecore/game/gameloop.h"
#include "testsupport/lowtest.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/cardanim.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/strobe.h"
#include "gamecore/track/tripwire.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/worldframe.h"
#include "vornt/base/linklist.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Every letter's world, the test track, and the first track's mirror.
constexpr int kAnimTracks[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 9};
constexpr int kAnimWindmill = 1, kAnimFlag = 2; // the animated objects' ids
constexpr int kAnimApart = 10;                  // frames between the two pictures
constexpr int kAnimPlain = 0, kAnimMirror = 9;  // a track and its mirror
constexpr float kAnimPose = 7.0f;               // the windmill's frame for the pictures of its front

class TrackAnimated : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
    }
    void TearDown() override
    {
        Stop();
    }
};

// The world object of the animated object with this id.
WorldOb_t* AnimObject(int id)
{
    const GenAnimInfo_t* info = genanim_FindGACookie(id);
    for (WorldOb_t* ob : WorldObsOfKind(8))
        if (info && ob->pUserObject == info)
            return ob;
    return nullptr;
}

// The camera on the lap line's sector: from between the two front starts, a truck's cab high, looking at the
// middle of the animated objects.
struct AnimView
{
    XfmCamera_t cam{};
    Vec3_t eye{};
};
AnimView AnimViewOfSector0()
{
    const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
    AnimView v;
    v.eye = {
        {(a.Pos.p[0] + b.Pos.p[0]) / 2, (a.Pos.p[1] + b.Pos.p[1]) / 2 + 8, (a.Pos.p[2] + b.Pos.p[2]) / 2}};
    Vec3_t to = {{0, 0, 0}};
    int n = 0;
    for (uint32_t type : {3u, 8u})
        for (WorldOb_t* ob : LapLineObsOfKind(type))
        {
            for (int i = 0; i < 3; i++)
                to.p[i] += ob->Orient.Pos.p[i];
            n++;
        }
    for (int i = 0; i < 3; i++)
        to.p[i] /= (float)(n ? n : 1);
    to.p[1] += 5;
    Vec3_t up = {{0, 1, 0}};
    xfm_BuildLookat(&v.cam.Xfm, &v.eye, &to, &up);
    return v;
}

// The camera 40 ft in front of the windmill's sails, level with their hub and looking straight at it; the
// hub's world point.
AnimView AnimViewOfSails(const WorldOb_t* windmill, Vec3_t* hub)
{
    const Vec3_t hubModel = {{0.0f, 12.75f, -1.8f}}, eyeModel = {{0.0f, 12.75f, -41.8f}};
    AnimView v;
    orient_TransformModelPointToWorldspace(hub, &hubModel, &windmill->Orient);
    orient_TransformModelPointToWorldspace(&v.eye, &eyeModel, &windmill->Orient);
    Vec3_t up = {{0, 1, 0}};
    xfm_BuildLookat(&v.cam.Xfm, &v.eye, hub, &up);
    return v;
}

// The camera 30 ft from a thing beside the road toward the middle of the sector's leading edge, 8 ft up,
// looking at it 6 ft above its foot.
AnimView AnimViewFromRoad(const WorldSector_t& sector, const Vec3_t& root)
{
    const WorldEdge_t* edge = sector.leading_edge;
    const float mid = (sector.leading_boundry.min + sector.leading_boundry.max) / 2;
    const float dx = edge->start.x + edge->dir.x * mid - root.p[0],
                dz = edge->start.z + edge->dir.z * mid - root.p[2];
    const float len = std::fmax(1.0f, std::hypot(dx, dz));
    AnimView v;
    v.eye = {{root.p[0] + 30 * dx / len, root.p[1] + 8, root.p[2] + 30 * dz / len}};
    Vec3_t to = {{root.p[0], root.p[1] + 6, root.p[2]}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&v.cam.Xfm, &v.eye, &to, &up);
    return v;
}

// The camera between two lamps, 40 ft back from them along the road and 10 ft up, looking at the road
// between their feet.
AnimView AnimViewOfLamps(const Vec3_t& a, const Vec3_t& b)
{
    const float fx = World_pSectors[0].forward.x, fz = World_pSectors[0].forward.z;
    Vec3_t to = {{(a.p[0] + b.p[0]) / 2, (a.p[1] + b.p[1]) / 2, (a.p[2] + b.p[2]) / 2}}, up = {{0, 1, 0}};
    AnimView v;
    v.eye = {{to.p[0] - 40 * fx, to.p[1] + 10, to.p[2] - 40 * fz}};
    xfm_BuildLookat(&v.cam.Xfm, &v.eye, &to, &up);
    return v;
}

// One frame: the frame count on, the objects' work, the plants' sway as the race runs it (unless held
// still), the world drawn and shown.
void AnimFrame(AnimView& v, bool sway = true)
{
    Gameloop_nFrameCounter++;
    glcount_Advance(1, 0);
    worldob_CallAllWorkFcns(1);
    if (sway)
        plant_Update();
    TrackRig::DrawWorld(v.cam, v.eye, false);
    grBufferSwap(0);
}

// Two pictures from the view, kAnimApart frames apart, written as name_a.png and name_b.png.
struct AnimPictures
{
    std::vector<uint16_t> a, b;
};
AnimPictures AnimTwoPictures(AnimView v, const std::string& name)
{
    AnimPictures p;
    AnimFrame(v);
    p.a = worldframe::Scene::Picture();
    EXPECT_EQ(0, glidesim_WritePng((name + "_a.png").c_str()));
    for (int i = 0; i < kAnimApart; i++)
        AnimFrame(v);
    p.b = worldframe::Scene::Picture();
    EXPECT_EQ(0, glidesim_WritePng((name + "_b.png").c_str()));
    return p;
}

// Pixels (of the 565 picture, top row first) that differ within the screen box around a world point.
struct AnimBox
{
    int x0, y0, x1, y1;
};
AnimBox AnimBoxAround(const Vec3_t& world, float up, int half)
{
    Vec3_t p = world;
    p.p[1] += up;
    const std::array<float, 2> s = worldframe::Scene::Screen(p);
    const int x = (int)s[0], y = (int)s[1];
    return {std::max(0, x - half), std::max(0, y - half), std::min(worldframe::kWidth, x + half),
            std::min(worldframe::kHeight, y + half)};
}
int AnimDiffer(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const AnimBox& box)
{
    int n = 0;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
            n += a[(size_t)y * worldframe::kWidth + (size_t)x] !=
                 b[(size_t)y * worldframe::kWidth + (size_t)x];
    return n;
}

// The sails' red: a pixel whose red outweighs its green and twice its blue.
bool AnimSailRed(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return r >= 14 && g <= r && 2 * b <= r;
}

// A picture's point on the screen, rounded.
struct AnimPoint
{
    int x, y;
};
AnimPoint AnimOnScreen(const Vec3_t& world)
{
    const std::array<float, 2> s = worldframe::Scene::Screen(world);
    return {(int)std::lround(s[0]), (int)std::lround(s[1])};
}

// Pixels within reach of two points, a's about pa and b's about pb turned left to right when flip is set,
// where one is the sails' red and the other is not; pixels off either picture are left out.
int AnimSailsApart(const std::vector<uint16_t>& a, AnimPoint pa, const std::vector<uint16_t>& b, AnimPoint pb,
                   bool flip, int reach)
{
    int n = 0;
    for (int dy = -reach; dy <= reach; dy++)
        for (int dx = -reach; dx <= reach; dx++)
        {
            const int xa = pa.x + dx, ya = pa.y + dy, xb = pb.x + (flip ? -dx : dx), yb = pb.y + dy;
            if (xa < 0 || xb < 0 || ya < 0 || yb < 0 || xa >= worldframe::kWidth ||
                xb >= worldframe::kWidth || ya >= worldframe::kHeight || yb >= worldframe::kHeight)
                continue;
            n += AnimSailRed(a[(size_t)ya * worldframe::kWidth + (size_t)xa]) !=
                 AnimSailRed(b[(size_t)yb * worldframe::kWidth + (size_t)xb]);
        }
    return n;
}

// Pixels within the box where picture a is warmer than b (red plus green, on 0..31 scales, at least 2 up):
// what an orange lamp card adds.
int AnimWarmer(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const AnimBox& box)
{
    auto warmth = [](uint16_t c) { return (c >> 11) + ((c >> 5) & 0x3F) / 2; };
    int n = 0;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
        {
            const size_t i = (size_t)y * worldframe::kWidth + (size_t)x;
            n += warmth(a[i]) - warmth(b[i]) >= 2;
        }
    return n;
}

// Leaves in the screen box of a picture: the pixels whose green outweighs their red and blue, and how many
// colours they come in.
struct AnimLeaves
{
    int green = 0, shades = 0;
};
AnimLeaves AnimLeavesIn(const std::vector<uint16_t>& picture, const AnimBox& box)
{
    AnimLeaves l;
    std::set<uint16_t> seen;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
        {
            const uint16_t c = picture[(size_t)y * worldframe::kWidth + (size_t)x];
            const int r = c >> 11, g = ((c >> 5) & 0x3F) / 2, b = c & 0x1F;
            if (g > r && g > b)
                l.green++, seen.insert(c);
        }
    l.shades = (int)seen.size();
    return l;
}

// The pictures of a track and its mirror: the first of the two, the windmill's box on it and its frame.
struct AnimShots
{
    std::vector<uint16_t> front;
    AnimPoint hub{};
};

TEST_F(TrackAnimated, EachTracksObjectsMoveWhereTheyShouldBetweenTwoPictures)
{
    AnimShots plain, mirror;
    const std::string dir = ::testing::TempDir() + "trelvane_figures";
    std::filesystem::create_directories(dir);
    for (int track : kAnimTracks)
    {
        SCOPED_TRACE(track);
        LaunchResets();
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        light_InitGlowTexture(nullptr, RACE_GLOW_TEXTURE); // as the race's launch loads it
        ASSERT_EQ(1, terrain_Attach(track));

        // What the track holds: a windmill of two levels turning at 2 frames a draw, its lamp card bound to
        // the sails; a still flag; three grouped frame cards of five frames and three grouped alpha cards;
        // the beacon on its motif beside the two lamps.
        WorldOb_t* windmill = AnimObject(kAnimWindmill);
        WorldOb_t* flag = AnimObject(kAnimFlag);
        ASSERT_NE(nullptr, windmill);
        ASSERT_NE(nullptr, flag);
        const GenAnimInfo_t* mill = (const GenAnimInfo_t*)windmill->pUserObject;
        EXPECT_FLOAT_EQ(2.0f, mill->fRate);
        ASSERT_NE(nullptr, mill->pLower) << "the lower level's animation";
        EXPECT_EQ(1u, mill->nGlowBindings) << "the lamp card at the sail's tip";
        ASSERT_EQ(1u, mill->nSoundBindings) << "the sails' sound at the other tip";
        const SoundEmitter_t* whoosh = mill->pSound[0].pEmitter;
        EXPECT_EQ(0x802u, whoosh->nFlags) << "active, positional";
        EXPECT_EQ(1u, whoosh->nNumSounds);
        EXPECT_FLOAT_EQ(0.0f, ((const GenAnimInfo_t*)flag->pUserObject)->fRate);
        int frameCards = 0, alphaCards = 0;
        for (WorldOb_t* ob : LapLineObsOfKind(3))
        {
            if (ob->pDrawFcn == cardanim_DrawAlpha)
            {
                ASSERT_NE(nullptr, ob->pUserObject);
                EXPECT_NE(CARDANIM_NO_GROUP, ((const CardAnimAlpha_t*)ob->pUserObject)->nGroup);
                alphaCards++;
            }
            else if (const CardAnim_t* card = (const CardAnim_t*)ob->pUserObject)
            {
                EXPECT_EQ(5u, card->pBase->nFrames);
                EXPECT_NE(CARDANIM_NO_GROUP, card->nGroup);
                frameCards++;
            }
        }
        EXPECT_EQ(3, frameCards) << "at the lap line";
        EXPECT_EQ(3, alphaCards) << "at the lap line";
        // The signs along the lap repeat the lap line's groups, every card in one.
        const std::vector<WorldOb_t*> cards = WorldObsOfKind(3);
        EXPECT_GT(cards.size(), 6u) << "cards along the lap";
        for (WorldOb_t* ob : cards)
        {
            const uint32_t group = ob->pDrawFcn == cardanim_DrawAlpha
                                       ? ((const CardAnimAlpha_t*)ob->pUserObject)->nGroup
                                       : ((const CardAnim_t*)ob->pUserObject)->nGroup;
            EXPECT_NE((uint32_t)CARDANIM_NO_GROUP, group);
        }
        const Strobe_t* beacon = nullptr;
        for (WorldOb_t* ob : LapLineObsOfKind(6))
            if (ob->pUserObject && ((const Strobe_t*)ob->pUserObject)->nMotif)
                beacon = (const Strobe_t*)ob->pUserObject;
        ASSERT_NE(nullptr, beacon);
        EXPECT_TRUE(beacon->nFlags & STROBE_FLAG_HAS_CARD);

        // Two pictures ten frames apart.
        AnimView view = AnimViewOfSector0();
        mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
        Gameloop_nFrameCounter = 0;
        AnimFrame(view);
        const float frameA = mill->fFrame;
        const Vec3_t soundA = whoosh->Position_LS;
        const std::vector<uint16_t> a = worldframe::Scene::Picture();
        const std::string name = dir + "/animated_" + std::to_string(track);
        EXPECT_EQ(0, glidesim_WritePng((name + "_a.png").c_str()));
        for (int i = 0; i < kAnimApart; i++)
            AnimFrame(view);
        const std::vector<uint16_t> b = worldframe::Scene::Picture();
        EXPECT_EQ(0, glidesim_WritePng((name + "_b.png").c_str()));
        EXPECT_FLOAT_EQ(frameA + 2.0f * kAnimApart, mill->fFrame) << "one step a draw";
        // The sound went round with its sail: the same distance from the hub, elsewhere.
        const Vec3_t& soundB = whoosh->Position_LS;
        const float hubY = 12.75f;
        EXPECT_NEAR(std::hypot(soundA.p[0], soundA.p[1] - hubY), std::hypot(soundB.p[0], soundB.p[1] - hubY),
                    0.05f);
        EXPECT_GT(std::hypot(soundA.p[0] - soundB.p[0], soundA.p[1] - soundB.p[1]), 1.0f) << "the sound";

        // The sails turned and the cards changed frame; the flag hung still.
        const AnimBox sails = AnimBoxAround(windmill->Orient.Pos, 12.75f, 30);
        const AnimBox still = AnimBoxAround(flag->Orient.Pos, 8.0f, 12);
        ASSERT_TRUE(sails.x1 > sails.x0 && sails.y1 > sails.y0) << "the windmill in sight";
        ASSERT_TRUE(still.x1 > still.x0 && still.y1 > still.y0) << "the flag in sight";
        EXPECT_GT(AnimDiffer(a, b, sails), 40) << "the sails";
        EXPECT_FLOAT_EQ(0.0f, ((const GenAnimInfo_t*)flag->pUserObject)->fFrame) << "the flag";
        // Only the lamps' changing light falls on the still flag: a few of its pixels at most.
        EXPECT_LT(AnimDiffer(a, b, still), (still.x1 - still.x0) * (still.y1 - still.y0) / 10) << "the flag";
        int cardsChanged = 0;
        for (WorldOb_t* ob : LapLineObsOfKind(3))
            cardsChanged += AnimDiffer(a, b, AnimBoxAround(ob->Orient.Pos, 5.0f, 6)) > 0;
        EXPECT_GE(cardsChanged, 4) << "frame and alpha cards";

        // The tripwire after the lap line sets the flag going.
        const WorldTripWire_t* wire = nullptr;
        const WorldConnection_t* through = nullptr;
        for (uint32_t c = 0; c < World_nConnections && !wire; c++)
            for (uint32_t t = 0; t < World_pConnections[c].tripwire_count; t++)
                if (World_pConnections[c].tripwire_id_array[t].function == 2)
                    wire = &World_pConnections[c].tripwire_id_array[t], through = &World_pConnections[c];
        ASSERT_NE(nullptr, wire);
        EXPECT_EQ(&World_pSectors[0], through->leading_sector) << "out of the lap line's sector";
        WorldTripWire_t copy = *wire;
        EXPECT_EQ(1, tripwire_FunctionTable[2](nullptr, &copy, 1));
        EXPECT_FLOAT_EQ(1.5f, ((const GenAnimInfo_t*)flag->pUserObject)->fRate);

        // The lamp card shines: the windmill drawn again in the same pose without the glow texture is
        // darker around the card (the plants held still and the strobes' cards out meanwhile).
        const float posed = mill->fFrame;
        Strobe_fScale = 0.0f;
        AnimFrame(view, false);
        const std::vector<uint16_t> lit = worldframe::Scene::Picture();
        EXPECT_EQ(0, glidesim_WritePng((name + "_glow.png").c_str()));
        Vec3_t lamp;
        orient_TransformModelPointToWorldspace(&lamp, &mill->pGlow[0].pCard->Position_MS, &windmill->Orient);
        ((GenAnimInfo_t*)windmill->pUserObject)->fFrame = posed;
        light_DropGlowTexture();
        AnimFrame(view, false);
        const std::vector<uint16_t> unlit = worldframe::Scene::Picture();
        Strobe_fScale = 1.0f;
        const AnimBox card = AnimBoxAround(lamp, 0.0f, 8);
        ASSERT_TRUE(card.x1 > card.x0 && card.y1 > card.y0) << "the lamp in sight";
        EXPECT_GT(AnimWarmer(lit, unlit, card), 20) << "the glow card";
        EXPECT_EQ(0, AnimWarmer(unlit, lit, card)) << "nothing warmer without it";

        // The sails from straight in front, in one pose on the track and its mirror.
        if (track == kAnimPlain || track == kAnimMirror)
        {
            Vec3_t hub;
            AnimView front = AnimViewOfSails(windmill, &hub);
            ((GenAnimInfo_t*)windmill->pUserObject)->fFrame = kAnimPose;
            AnimFrame(front);
            EXPECT_EQ(0, glidesim_WritePng((name + "_front.png").c_str()));
            (track == kAnimPlain ? plain : mirror) =
                AnimShots{worldframe::Scene::Picture(), AnimOnScreen(hub)};
        }

        // Seen from the road's middle: the figure the activation made walks on, its arms elsewhere ten frames
        // on; sector 0's tree sways in the gusts, its leaves elsewhere.
        const WorldSector_t& lap = World_pSectors[0];
        ASSERT_EQ(1, kinai_CountFigures()) << "the figure near the viewer";
        const WorldOb_t& walker = kinai_GetCurrent()->pDynamic->Wob;
        const AnimPictures walk = AnimTwoPictures(AnimViewFromRoad(lap, walker.Orient.Pos), name + "_figure");
        const AnimBox figure = AnimBoxAround(walker.Orient.Pos, 4.0f, 60);
        ASSERT_TRUE(figure.x1 > figure.x0 && figure.y1 > figure.y0) << "the figure in sight";
        EXPECT_GT(AnimDiffer(walk.a, walk.b, figure), 40) << "the figure";
        const PLInstance_t* tree = nullptr;
        for (uint32_t i = 0; i < lap.nPLInstanceArrayCount && !tree; i++)
            if (((const PLInstance_t*)lap.pPLInstanceArray)[i].nDefaultPlant == 0)
                tree = &((const PLInstance_t*)lap.pPLInstanceArray)[i];
        ASSERT_NE(nullptr, tree);
        const AnimPictures sway = AnimTwoPictures(AnimViewFromRoad(lap, tree->WorldLocation), name + "_tree");
        const AnimBox leaves = AnimBoxAround(tree->WorldLocation, 9.0f, 60);
        ASSERT_TRUE(leaves.x1 > leaves.x0 && leaves.y1 > leaves.y0) << "the tree in sight";
        EXPECT_GT(AnimDiffer(sway.a, sway.b, leaves), 100) << "the tree";
        // The tree and a bush look like them: leaves in the green of the track's foliage, in many shades,
        // over the tree's crown and all over the bush (a plant drawn as a flat square shows one colour).
        const AnimLeaves crown = AnimLeavesIn(sway.a, AnimBoxAround(tree->WorldLocation, 10.0f, 40));
        const PLInstance_t* bush = nullptr;
        for (uint32_t i = 0; i < lap.nPLInstanceArrayCount && !bush; i++)
            if (((const PLInstance_t*)lap.pPLInstanceArray)[i].nDefaultPlant == 1)
                bush = &((const PLInstance_t*)lap.pPLInstanceArray)[i];
        ASSERT_NE(nullptr, bush);
        AnimView bushView = AnimViewFromRoad(lap, bush->WorldLocation);
        AnimFrame(bushView);
        EXPECT_EQ(0, glidesim_WritePng((name + "_bush.png").c_str()));
        const AnimLeaves shrub =
            AnimLeavesIn(worldframe::Scene::Picture(), AnimBoxAround(bush->WorldLocation, 2.5f, 40));
        EXPECT_GT(crown.green, 2000) << "the tree's leaves";
        EXPECT_GT(crown.shades, 30) << "the tree's leaves";
        EXPECT_GT(shrub.green, 700) << "the bush's leaves";
        EXPECT_GT(shrub.shades, 30) << "the bush's leaves";

        // The strobe lamps on their cycles, their glow cards shining and fading with them: the fast one full
        // at the end of its on part and dark late in its off part; the slow one, half a cycle on, dark when
        // the fast one is full.
        const Strobe_t* strobes[2] = {};
        const WorldOb_t* lamps[2] = {};
        for (WorldOb_t* ob : LapLineObsOfKind(6))
            if (const Strobe_t* st = (const Strobe_t*)ob->pUserObject; st && !st->nMotif)
            {
                const int k = st->nOn == 10 ? 0 : 1;
                strobes[k] = st, lamps[k] = ob;
            }
        ASSERT_TRUE(strobes[0] && strobes[1]) << "the two lamps on cycles";
        AnimView lampView = AnimViewOfLamps(lamps[0]->Orient.Pos, lamps[1]->Orient.Pos);
        light_InitGlowTexture(nullptr, RACE_GLOW_TEXTURE);
        // Drawn, the glow texture back, where the fast lamp is full and the slow one dark, where the fast one
        // is dark, and where the slow one is full.
        auto shoot = [&](uint32_t before, const char* tag)
        {
            Gameloop_nFrameCounter = before;
            AnimFrame(lampView);
            EXPECT_EQ(0, glidesim_WritePng((name + "_strobes_" + tag + ".png").c_str()));
            return worldframe::Scene::Picture();
        };
        const std::vector<uint16_t> fastOn = shoot(38, "a");
        EXPECT_FLOAT_EQ(1.0f, strobes[0]->fIntensity);
        EXPECT_LT(strobes[1]->fIntensity, 0.05f);
        const std::vector<uint16_t> fastOff = shoot(57, "b");
        EXPECT_LT(strobes[0]->fIntensity, 0.05f);
        const std::vector<uint16_t> slowOn = shoot(73, "c");
        EXPECT_FLOAT_EQ(1.0f, strobes[1]->fIntensity);
        for (int k = 0; k < 2; k++)
        {
            SCOPED_TRACE(k ? "the slow lamp" : "the fast lamp");
            const AnimBox glow = AnimBoxAround(lamps[k]->Orient.Pos, 9.6f, 20);
            ASSERT_TRUE(glow.x1 > glow.x0 && glow.y1 > glow.y0) << "the lamp in sight";
            const std::vector<uint16_t>& lit = k ? slowOn : fastOn;
            const std::vector<uint16_t>& dark = k ? fastOn : fastOff;
            // The glow changes the lamp's surround and warms it: against a sky already warm, a little.
            EXPECT_GT(AnimDiffer(lit, dark, glow), 100) << "its glow";
            const int warmer = AnimWarmer(lit, dark, glow);
            EXPECT_GT(warmer, 10) << "warmer when lit";
            EXPECT_GT(warmer, 3 * AnimWarmer(dark, lit, glow)) << "and not the other way";
        }

        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
        EXPECT_EQ(objects, obsys_StartFrame()) << "the attach's objects all given back";
        EXPECT_EQ(system, sysmem_StartFrame());
    }

    // The sails of the mirror in the same frame, seen from in front, are the track's turned left to right:
    // the red of the one turned about the hub lies over the other's, and unturned it does not.
    ASSERT_FALSE(plain.front.empty() || mirror.front.empty());
    const int turned = AnimSailsApart(plain.front, plain.hub, mirror.front, mirror.hub, true, 60);
    const int straight = AnimSailsApart(plain.front, plain.hub, mirror.front, mirror.hub, false, 60);
    const std::vector<uint16_t> blank(plain.front.size(), 0);
    const int red = AnimSailsApart(plain.front, plain.hub, blank, plain.hub, false, 60);
    EXPECT_GT(red, 400) << "the sails in sight";
    EXPECT_LT(turned, red / 4) << "the mirror's sails, turned left to right, lie over the track's";
    EXPECT_GT(straight, 4 * turned) << "and not unturned";
}
} // namespace
