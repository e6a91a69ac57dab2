// Tests of the generated tracks' power-ups.
//
// The power-ups of the generated tracks in the demo archive, attached as a race attaches them: five on every
// track, each of its own kind and in a sector of its own, above the road's floor with a collision body, their
// placements covering a lap restriction, once-only pick-ups and every motion mode, one animated by its
// frames; and the particle types every surface's spawn slot names, each with its card frames loaded.
#include "gamecore/tests/track_fixture.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/powerup.h"
#include "testsupport/buildpaths.h"
#include "gamecore/physics/surface.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/particle.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class TrackPowerups : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
        particle_ModuleInit(); // as the game's start does
    }
    void TearDown() override
    {
        Stop();
    }
};

TEST_F(TrackPowerups, EveryTrackHasFiveOfItsKindsWithTheirPlacements)
{
    for (int track = 0; track < RACE_NUM_TRACKS; track++)
    {
        SCOPED_TRACE(track);
        LaunchResets();
        powerup_Reset(); // as the reset list does before every race
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(track));
        EXPECT_EQ(5, powerup_numPUP);
        std::set<int> types, motions, sectors;
        int lapped = 0, once = 0, animated = 0;
        for (const Powerup_t* p = powerup_pupHead; p; p = p->pNext)
        {
            types.insert(p->nType);
            motions.insert(p->nMotion);
            lapped += p->nLap == 2;
            once += p->bOnce;
            animated += p->pAnim != nullptr;
            ASSERT_TRUE(p->pWorldOb);
            EXPECT_GT(p->fRadius, 0.5f) << "its collision sphere";
            EXPECT_TRUE(p->pWorldOb->pWorldColl) << "it can be touched";
            const Vec3_t& at = p->Base.Pos;
            const WorldSector_t* s = world_FindSectorContainingPoint(nullptr, at.p[0], at.p[2]);
            ASSERT_TRUE(s) << "on the track";
            sectors.insert((int)(s - World_pWorld->pSectors));
        }
        EXPECT_EQ((std::set<int>{1, 2, 3, 4, 10}), types);
        EXPECT_EQ((std::set<int>{0, 1, 2, 3}), motions);
        EXPECT_EQ(5u, sectors.size()) << "one a sector";
        EXPECT_EQ(0u, sectors.count(0)) << "none at the lap line";
        EXPECT_EQ(1, lapped);
        EXPECT_EQ(2, once);
        EXPECT_EQ(1, animated) << "the floating nitro turns by its frame animation";
        // Every particle type a track surface names is the block's, its cards loaded.
        std::set<uint32_t> named;
        for (int k = 0; k < SURFACE_NUM_SPAWNS; k++)
            for (uint32_t type = 0; type < 40; type++)
                if (const Surface_t* sf = surface_GetSurface((int)type))
                    if (sf->aSpawn[k].nFlags & SURFACE_SPAWN_ON)
                        named.insert(sf->aSpawn[k].nTypeId);
        EXPECT_LE(4u, named.size());
        for (uint32_t id : named)
        {
            const ParticleType_t* t = particle_FindById(id);
            ASSERT_TRUE(t) << std::hex << id;
            ASSERT_EQ(2, t->nFrames) << std::hex << id;
            EXPECT_TRUE(t->ppCardTextures[0] && t->ppCardTextures[1]) << std::hex << id;
            EXPECT_GT(t->fSizeLimit, 0.0f) << "the cards grow";
        }
        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }
}
} // namespace
