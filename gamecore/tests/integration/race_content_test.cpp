// Tests of the generated tracks' objects as a race finds them.
//
// The generated tracks' objects as a race the selection screens start finds them on the demo archive: on
// every track, trees the weather bends, emitters, cards, strobes and figures stand along the whole lap, not
// only at the lap line, within the animated objects' table, and the objects trucks hit stand at the lap line
// alone; and in a race the trees sway in the wind the trucks stir up, which the weather samples where they
// stand.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/race.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/weather.h"
#include "gamecore/track/weather_internal.h"
#include "platform/sys/sanitizer.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace
{
// The instances' object types the test counts.
constexpr uint16_t kRcFigure = 1, kRcCard = 3, kRcLoose = 4, kRcStrobe = 6, kRcBreakable = 7, kRcAnimated = 8;
constexpr uint16_t kRcFirstTree = 100; // the weather's trees' animated-object ids
constexpr int kRcQuarters = 4;

// What one race showed.
struct RcSeen
{
    int frames = 0, cap = 0;
    int hooked = 0;                            // trees the weather hooked
    std::map<int, float> lowest, highest;      // each tree's frames, by its id
    float wind = 0;                            // the strongest wind sampled at a tree
    int emitted = 0;                           // the most emitters' particles alive at once
    std::vector<const WorldInstance_t*> trees; // the trees' instances
} RcNow;

void _RcWatch(void)
{
    if (!Race_pCurrentRace)
        return;
    Hud_bHudInitialized = 0;
    if (++RcNow.frames >= RcNow.cap)
        Gameloop_bKill = 1;
    racelaunch_GuidePlayer(Racer_pPlayer);
    RcNow.hooked = weather_GetTreeCount();
    for (const WorldInstance_t* tree : RcNow.trees)
    {
        const GenAnimInfo_t* anim = genanim_FindGACookie(tree->args2);
        if (!anim)
            continue;
        const int id = tree->args2;
        RcNow.lowest[id] = RcNow.lowest.count(id) ? std::min(RcNow.lowest[id], anim->fFrame) : anim->fFrame;
        RcNow.highest[id] =
            RcNow.highest.count(id) ? std::max(RcNow.highest[id], anim->fFrame) : anim->fFrame;
        Vec3_t wind;
        weather_SampleWindAtPoint(&wind, &tree->pos);
        RcNow.wind = std::max(RcNow.wind, std::sqrt(wind.p[0] * wind.p[0] + wind.p[2] * wind.p[2]));
    }
    int emitted = 0;
    for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
        emitted += p->pType && p->pType->nId >= 0x106 && p->pType->nId != 0x107; // smoke, steam, dust
    RcNow.emitted = std::max(RcNow.emitted, emitted);
}

// The world's instances of an object type (and the trees: the animated objects of the weather's ids).
std::vector<const WorldInstance_t*> _RcInstances(uint16_t type, bool trees = false)
{
    std::vector<const WorldInstance_t*> out;
    for (uint32_t i = 0; i < World_nInstances; i++)
    {
        const WorldInstance_t* in = &World_pInstances[i];
        if (in->id == type && (!trees || in->args2 >= kRcFirstTree))
            out.push_back(in);
    }
    return out;
}

// The quarters of the lap the instances stand in, by the racing path's distance to go.
std::set<int> _RcQuarters(const std::vector<const WorldInstance_t*>& instances)
{
    std::set<int> quarters;
    for (const WorldInstance_t* in : instances)
    {
        PathSector_t* sector = nullptr;
        const float at[2] = {in->pos.p[0], in->pos.p[2]};
        if (paths_GetPathSectorFromWorldPos(&sector, at, nullptr, 0) && sector && Race_fTrackLength > 0)
        {
            const float lap = 1.0f - sector->pFrontEdge->fLengthToGo / Race_fTrackLength;
            quarters.insert(std::clamp((int)(lap * kRcQuarters), 0, kRcQuarters - 1));
        }
    }
    return quarters;
}

class RaceContent : public UndrawnRace
{
  protected:
    // A race of track as the selection screens start it, run for frames frames; drawn (nothing rasterised)
    // when asked: the trees are worked as they are drawn.
    void Race(int track, int frames, bool drawn)
    {
        RcNow = RcSeen{};
        RcNow.cap = frames;
        Race_Hooks.pfnCameraDrawWorld = drawn ? drawWorld : nullptr;
        glidesim_SetFill(0);
        racelaunch_FromSelection(track, 0, 11);
        RcNow.trees = _RcInstances(kRcAnimated, true);
        racelaunch_Run(_RcWatch);
        glidesim_SetFill(1);
        Race_Hooks.pfnCameraDrawWorld = nullptr;
    }
};

// Every track: its objects spread over the lap's four quarters, the trees within the animated objects'
// table and every one of them hooked by the weather; the breakables and loose objects at the lap line.
TEST_F(RaceContent, EveryTrackHasItsObjectsAlongTheWholeLap)
{
    for (int track = 0; track < RACE_NUM_TRACKS; track++)
    {
        SCOPED_TRACE(track);
        if (PLAT_ASAN && track % 6)
            continue; // under the sanitizer every sixth track
        Race(track, 3, false);
        const std::vector<const WorldInstance_t*> trees = _RcInstances(kRcAnimated, true);
        EXPECT_GE(trees.size(), 9u);
        EXPECT_EQ(trees.size(), (size_t)RcNow.hooked) << "every tree hooked by the weather";
        EXPECT_LE(genanim_numGAInfo, GENANIM_MAX_OBJECTS);
        EXPECT_GE((int)_RcQuarters(trees).size(), 3) << "quarters of the lap with trees";
        // The lap line's objects stand in the first quarter, the stations' further on.
        const struct
        {
            uint16_t type;
            size_t least;
        } kinds[] = {{kRcCard, 9}, {kRcStrobe, 4}, {kRcFigure, 2}};
        for (const auto& k : kinds)
        {
            const std::vector<const WorldInstance_t*> found = _RcInstances(k.type);
            EXPECT_GE(found.size(), k.least) << "objects of type " << k.type;
            EXPECT_GE((int)_RcQuarters(found).size(), 2) << "quarters with objects of type " << k.type;
        }
        // The objects trucks hit, the breakables and the loose ones, stand at the lap line alone, where the
        // grid passes them slowly: the field runs over the whole road everywhere else.
        for (uint16_t type : {kRcBreakable, kRcLoose})
        {
            const std::vector<const WorldInstance_t*> found = _RcInstances(type);
            EXPECT_GE(found.size(), 1u) << "objects of type " << type;
            for (const WorldInstance_t* in : found)
                EXPECT_EQ(World_pSectors,
                          world_FindSectorContainingPoint(nullptr, in->pos.p[0], in->pos.p[2]))
                    << "an object of type " << type << " beyond the lap line's sector";
        }
        int emitterSectors = 0;
        for (uint32_t s = 0; s < World_nSectors; s++)
            emitterSectors += World_pSectors[s].nParticleEmitters > 0;
        EXPECT_GE(emitterSectors, 2) << "sectors with emitters";
        racelaunch_ReleaseRace();
        TearDown();
        SetUp();
    }
}

// A drawn race on the alpine track: the trees' frames move as the wind of the passing trucks bends them
// and the camera's speed makes them flutter, and the emitters give off smoke, steam and dust.
TEST_F(RaceContent, TheTreesSwayInTheWindTheTrucksStirUp)
{
    Race(7, PLAT_ASAN ? 400 : 900, true);
    ASSERT_GE(RcNow.trees.size(), 9u);
    EXPECT_EQ(RcNow.trees.size(), (size_t)RcNow.hooked);
    int swayed = 0;
    for (const auto& [id, low] : RcNow.lowest)
        swayed += RcNow.highest[id] - low >= 5.0f;
    EXPECT_GE(swayed, 3) << "trees whose frames moved by five or more";
    EXPECT_GT(RcNow.wind, 1.0f) << "the strongest wind sampled at a tree";
    EXPECT_GT(RcNow.emitted, 0) << "the emitters' smoke, steam and dust";
}
} // namespace
