// Tests of the generated tracks' placed objects.
//
// The placed objects of the generated tracks. The kinematic figure: its model registered at the attach, the
// activation making the figure when the viewer stands in its sector and releasing it (its place written
// back) when the viewer goes away; drawn at two frames of its walk, the arms are seen in other places; attach
// and detach leave the memory marks as they were. The strobe lamps at the lap line: on 10 and off 20 frames,
// and on 30 and off 30 frames from a phase. The loose barrel and box on the right verge: obstructions of
// their kinds with bodies and collision records.
#include "gamecore/tests/track_fixture.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/obstruct.h"
#include "gamecore/track/strobe.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/worldframe.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kFigureTracks[] = {0, 9}; // a track and its mirror

class KinFigure : public LowTest, public TrackRig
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

const WorldInstance_t* FigureInstance()
{
    for (uint32_t i = 0; i < World_nInstances; i++)
        if (World_pInstances[i].id == 1)
            return &World_pInstances[i];
    return nullptr;
}

// One frame of activation with the viewer in the sector, and the world drawn from it when cam is given.
void KinFrame(WorldSector_t* sector, XfmCamera_t* cam)
{
    glcount_Advance(1, 0);
    if (cam)
    {
        xfm_InitStack(cam);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
    }
    actsys_PerFrameStart();
    actsys_ViewerInSector(sector, worldframe::kViewerBits);
    actsys_Work();
    if (cam)
    {
        world_DrawSectorViewDir(sector, 0);
        mesh3d_EndXLucent();
        grBufferSwap(0);
    }
}

TEST_F(KinFigure, TheActivationMakesAWalkingFigureNearTheViewerAndReleasesItFarAway)
{
    const std::string dir = ::testing::TempDir() + "trelvane_figures";
    std::filesystem::create_directories(dir);
    for (int track : kFigureTracks)
    {
        SCOPED_TRACE(track);
        LaunchResets();
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(track));
        const WorldInstance_t* instance = FigureInstance();
        ASSERT_NE(nullptr, instance);
        EXPECT_EQ(nullptr, kinai_GetCurrent()) << "no figure before the viewer comes near";
        const Vec3_t placed = instance->pos;
        WorldSector_t* near = world_FindSectorContainingPoint(nullptr, placed.p[0], placed.p[2]);
        ASSERT_NE(nullptr, near);

        // Looking at the figure from 30 ft up the road, at its height.
        Vec3_t eye = {{placed.p[0] + 20, placed.p[1] + 5, placed.p[2] + 20}};
        Vec3_t to = {{placed.p[0], placed.p[1] + 4, placed.p[2]}};
        Vec3_t up = {{0, 1, 0}};
        XfmCamera_t cam{};
        xfm_BuildLookat(&cam.Xfm, &eye, &to, &up);
        mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
        KinFrame(near, &cam);
        ASSERT_EQ(1, kinai_CountFigures());
        KinAIInstance_t* figure = kinai_GetCurrent();
        ASSERT_NE(nullptr, figure);
        EXPECT_EQ(0, figure->Kin.aSlots[0].nAnim) << "the walk loops in slot 0";
        EXPECT_FLOAT_EQ(placed.p[0], figure->pDynamic->Wob.Orient.Pos.p[0]);
        const std::vector<uint16_t> first = worldframe::Scene::Picture();
        EXPECT_EQ(0, glidesim_WritePng((dir + "/figure_" + std::to_string(track) + "_a.png").c_str()));
        for (int i = 0; i < 10; i++)
            KinFrame(near, &cam);
        EXPECT_GT(figure->Kin.aSlots[0].fFrame, 5.0f) << "drawing steps the walk";
        const std::vector<uint16_t> later = worldframe::Scene::Picture();
        EXPECT_EQ(0, glidesim_WritePng((dir + "/figure_" + std::to_string(track) + "_b.png").c_str()));
        size_t differ = 0;
        for (size_t p = 0; p < first.size() && p < later.size(); p++)
            differ += first[p] != later[p];
        EXPECT_GT(differ, 20u) << "the arms swung";

        // The viewer on the far side of the loop: the figure goes back to its dormant record.
        WorldSector_t* far = &World_pSectors[World_nSectors / 2];
        for (int i = 0; i < 40 && kinai_CountFigures(); i++)
            KinFrame(far, nullptr);
        EXPECT_EQ(0, kinai_CountFigures());
        EXPECT_FLOAT_EQ(placed.p[2], instance->pos.p[2]) << "its place written back";

        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
        EXPECT_EQ(objects, obsys_StartFrame());
        EXPECT_EQ(system, sysmem_StartFrame());
    }
}
TEST_F(KinFigure, TheLapLineHasTwoStrobeLampsOnTheirCycles)
{
    LaunchResets();
    ASSERT_EQ(1, terrain_Attach(0));
    std::vector<const Strobe_t*> strobes;
    for (WorldOb_t* ob : LapLineObsOfKind(6))
        if (ob->pUserObject && !((const Strobe_t*)ob->pUserObject)->nMotif)
            strobes.push_back((const Strobe_t*)ob->pUserObject);
    ASSERT_EQ(2u, strobes.size()) << "the two lamps on cycles (the beacon flashes by its motif)";
    // The signs along the lap carry lamps on cycles of their own.
    size_t cycling = 0;
    for (WorldOb_t* ob : WorldObsOfKind(6))
        if (const Strobe_t* st = (const Strobe_t*)ob->pUserObject; st && !st->nMotif)
        {
            cycling++;
            EXPECT_GT(st->nOn, 0u);
            EXPECT_GT(st->nOff, 0u);
            EXPECT_TRUE(st->nFlags & STROBE_FLAG_HAS_CARD) << "each with its glow card";
        }
    EXPECT_GT(cycling, 2u) << "lamps along the lap";
    const Strobe_t* fast = strobes[0]->nOn == 10 ? strobes[0] : strobes[1];
    const Strobe_t* slow = fast == strobes[0] ? strobes[1] : strobes[0];
    EXPECT_EQ(20u, fast->nOff);
    EXPECT_EQ(0u, fast->nPhase);
    EXPECT_TRUE(fast->nFlags & STROBE_FLAG_HAS_LIGHT) << "the lamp's light flashes";
    EXPECT_TRUE(fast->nFlags & STROBE_FLAG_HAS_CARD) << "and its glow card with it";
    EXPECT_EQ(30u, slow->nOn);
    EXPECT_EQ(30u, slow->nOff);
    EXPECT_EQ(15u, slow->nPhase) << "five steps of three frames";
    // Full at the end of the on part, nearly dark late in the off part.
    EXPECT_FLOAT_EQ(1.0f, strobe_CycleIntensity(fast, 10));
    EXPECT_LT(strobe_CycleIntensity(fast, 29), 0.05f);
    EXPECT_LT(strobe_CycleIntensity(fast, 2), 0.5f) << "rising";
    terrain_Done();
}
TEST_F(KinFigure, TheRightVergeHasALooseBarrelAndBox)
{
    LaunchResets();
    ASSERT_EQ(1, terrain_Attach(0));
    std::vector<WorldOb_t*> loose = WorldObsOfKind(4);
    ASSERT_EQ(2u, loose.size());
    int kinds = 0;
    for (WorldOb_t* ob : loose)
    {
        const ObstructData_t* rec = (const ObstructData_t*)ob->pUserObject;
        ASSERT_NE(nullptr, rec);
        EXPECT_NE(nullptr, ob->pMotion) << "a body to tumble with";
        EXPECT_NE(nullptr, ob->pWorldColl) << "a collision record to be hit through";
        EXPECT_EQ(ob->pWorkFcn, obstruct_Work);
        kinds |=
            (rec->pPhys == &Obstruct_aPhysData[3] ? 1 : 0) | (rec->pPhys == &Obstruct_aPhysData[6] ? 2 : 0);
    }
    EXPECT_EQ(3, kinds) << "a barrel (kind 3) and a box (kind 6)";
    terrain_Done();
}
} // namespace
