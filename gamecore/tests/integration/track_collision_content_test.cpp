// Tests of the generated tracks' collision content.
//
// The collision content of the generated tracks in the demo archive, attached as a race attaches them: the
// wrecks' smoke and flame cards in every world block, a barrel and a pylon with their collision records and
// object sound data, and every sounding wall's four impacts in rising order of strength.
#include "gamecore/physics/surface.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/gamecoll.h"
#include "testsupport/buildpaths.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/particle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
// The sample's object is in the archive.
bool TrackCollSampled(uint32_t id)
{
    char name[16];
    snprintf(name, sizeof name, "S%08X__", id);
    return obsys_ObjectExists(name) != 0;
}

TEST(TrackCollisionContent, EveryTrackHasTheWrecksCardsItsLooseObjectsSoundsAndItsWallsImpacts)
{
    DemoTracks rig;
    for (int track = 0; track < RACE_NUM_TRACKS; track++)
    {
        SCOPED_TRACE(track);
        TrackRig::LaunchResets();
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(track));

        for (uint32_t id : {(uint32_t)AIXPLODE_SMOKE_TYPE, (uint32_t)AIXPLODE_FLAME_TYPE})
        {
            const ParticleType_t* t = particle_FindById(id);
            ASSERT_TRUE(t) << id;
            ASSERT_EQ(2, t->nFrames) << id;
            EXPECT_TRUE(t->ppCardTextures[0] && t->ppCardTextures[1]) << id;
            EXPECT_GT(t->fSizeLimit, 0.0f) << id;
        }

        // The barrel and the pylon: their collision ids by name, and sounds the collisions read.
        int loose[2] = {0, 0};
        for (uint32_t i = 0; i < World_nInstances; i++)
        {
            const WorldInstance_t* in = &World_pWorld->pInstances[i];
            const WorldObjectCollision_t* coll = (const WorldObjectCollision_t*)in->pObjectCollision;
            if (!coll)
                continue;
            const int16_t id = gamecoll_MapObjectNameToId(coll->szObjectId);
            const int pylon = id == gamecoll_MapObjectNameToId("PYLON___");
            if (!pylon && id != gamecoll_MapObjectNameToId("BARREL__"))
                continue;
            loose[pylon]++;
            SCOPED_TRACE(pylon ? "pylon" : "barrel");
            const GameObjectSound_t* s = (const GameObjectSound_t*)in->pObjectSound;
            ASSERT_TRUE(s);
            EXPECT_EQ(0, s->Head.nEmitters);
            EXPECT_EQ(sizeof(GameObjectSound_t), s->Head.nReserved) << "long enough to sound";
            for (const GameCollImpact_t* impact : {&s->ObjectImpact, &s->TerrainImpact})
            {
                EXPECT_TRUE(TrackCollSampled(impact->nSampleId)) << std::hex << impact->nSampleId;
                EXPECT_LT(impact->nSoftVolume, impact->nHardVolume) << "a hard hit is the louder";
            }
            for (const GameCollContact_t& c : s->aContact)
                EXPECT_TRUE(TrackCollSampled(c.nSampleId)) << std::hex << c.nSampleId;
            EXPECT_GT(s->aContact[1].fThreshold, 0.0f) << "the soft pair's end";
            EXPECT_LT(s->aContact[1].fThreshold, 1.0f);
            EXPECT_LT(s->aContact[0].nVolume, s->aContact[1].nVolume);
            EXPECT_LT(s->aContact[2].nVolume, s->aContact[3].nVolume);
        }
        EXPECT_EQ(1, loose[0]) << "one barrel";
        EXPECT_EQ(1, loose[1]) << "one pylon";

        // Walls that sound (flag 0x10 without the silent 0x20), the defaults' and the track's: four impacts,
        // each a sample of the archive, in rising order of strength within 0..1.
        int walls = 0;
        for (int type = 0; type < 40; type++)
        {
            const Surface_t* sf = surface_GetSurface(type);
            if (!sf || (sf->nFlags & SURFACE_FLAG_OBJECT_TERRAIN) != 0x10)
                continue;
            SCOPED_TRACE(type);
            walls++;
            float last = 0.0f;
            for (const SurfaceImpact_t& e : sf->aImpact)
            {
                EXPECT_TRUE(TrackCollSampled(e.nId)) << std::hex << e.nId;
                EXPECT_GT(e.fArgument, last);
                EXPECT_LE(e.fArgument, 1.0f);
                last = e.fArgument;
            }
            EXPECT_LT(sf->aImpact[0].nVol, sf->aImpact[3].nVol) << "the hardest is the loudest";
        }
        EXPECT_GE(walls, 2) << "the default walls and the track's";

        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }
}
} // namespace
