// Tests that skid marks on a puddle ride its waves.
//
// A truck driven across a puddle on a water crossing: the marks its tires lay on the puddle ride its waves,
// each at the same height above the wave surface under it frame after frame while the waves move them, and
// the marks beside the puddle stay where they were laid.
#include "gamecore/physics/physics_local.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/surface.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/trackgen_water.h"
#include "vornt/base/linklist.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr const char* kPskWater = "TPSKWATER_0";
constexpr const char* kPskPuddle = "GPSKPUDDL00";
constexpr const char* kPskSkid = "TPSKSKID_00";
constexpr float kPskAhead = 90;  // feet from the start to the puddle's centre
constexpr float kPskBeyond = 45; // feet past its centre the truck stops: past its far edge

worldgen::World PskStrip()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 8;
    w.length = 200;
    w.width = 120;
    return w;
}

void PskObjects(r2gen::Archive& a)
{
    std::vector<uint8_t> blue, dark;
    for (int i = 0; i < 16 * 16; i++)
    {
        blue.push_back(0x1F), blue.push_back(0x32); // a 565 blue-grey
        dark.push_back(0x22), dark.push_back(0xF2); // a 4444 dark grey
    }
    a.texture(kPskWater, 16, 16, 0xA, blue); // RGB 565
    a.texture(kPskSkid, 16, 16, 0xC, dark);  // ARGB 4444
    meshgen::Write(a, kPskPuddle, trackgen::WaterSheet(kPskWater, 30, 40, 2));
}

// The marks' segments of every sector: those a puddle updates, and the others.
void PskSegments(std::vector<SkidSegment_t*>& onPuddle, std::vector<SkidSegment_t*>& others)
{
    for (uint32_t k = 0; k < World_nSectors; k++)
    {
        LinkRoot_t* chains = &World_pSectors[k].pSectorCache->SkidChainLinkRoot;
        for (void* c = linklist_GetHead(chains); c; c = linklist_GetNext(chains, c))
        {
            LinkRoot_t* segs = &((SkidChain_t*)c)->Segments;
            for (void* e = linklist_GetHead(segs); e; e = linklist_GetNext(segs, e))
            {
                SkidSegment_t* s = (SkidSegment_t*)e;
                (s->pUpdateData ? onPuddle : others).push_back(s);
            }
        }
    }
}

class PuddleSkid : public LowTest
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(PskStrip(), PskObjects);
        truckrig_PrepareWorld(scene->block);
        // The ground is a water crossing whose marks are dark.
        Surface_t* water = surface_GetSurface(0);
        water->nFlags |= PHYSICS_SURFACE_WATER;
        water->Skid.pTexture = (TexDef_t*)obsys_Load(kPskSkid);
        ASSERT_NE(nullptr, water->Skid.pTexture);
        water->Skid.fTextPerFeet = 0.1f;
        skid_ModuleInit();
        ASSERT_EQ(1, skid_Init(64, 1024, 1.0f));
        glcount_Set(10);
        const WorldStart_t& s = scene->block->aStart[1];
        Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &pos, (int)s.nYaw, &Truckrig_kWheels));
        for (int i = 0; i < 15; i++)
            Step();
        truckrig_Release(&rig);
        rig.Car.nFlags |= PHYSICS_FLAG_SKIDS;

        // The puddle across the truck's way, a little under the floor's surface, with crossing waves.
        yaw = (float)s.nYaw * (2.0f * 3.14159265f / 65536.0f);
        wave = WaveGen_t{};
        wave.nMode = 0;
        wave.fUnitIntensity = 0.03f;
        wave.fPeriod = 900;
        wave.fScrollRate = 1500;
        instance = WorldInstance_t{};
        instance.pWaveGen = &wave;
        worldob_InitMesh(&puddleOb, (Mesh3d_t*)obsys_Load(kPskPuddle));
        ASSERT_NE(nullptr, puddleOb.pMesh);
        puddleOb.Orient.Pos = {{s.Pos.p[0] + kPskAhead * std::sin(yaw), s.Pos.p[1] - 0.2f,
                                s.Pos.p[2] + kPskAhead * std::cos(yaw)}};
        puddle_Add(&puddleOb, &instance);
        puddle = (Puddle_t*)puddleOb.pUserObject;
        ASSERT_NE(nullptr, puddle);
    }
    void TearDown() override
    {
        truckrig_Stop(&rig);
        skid_Reset();
        paths_Reset();
        scene.reset();
    }
    void Step()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // The frame drawn from high over the puddle: the marks are drawn, and those on the puddle updated.
    void Draw()
    {
        const Vec3_t at = puddleOb.Orient.Pos;
        scene->Look(Vec3_t{{at.p[0] + 30.0f, at.p[1] + 70.0f, at.p[2] - 30.0f}}, at);
        glcount_Set(Gameloop_nFrameCounter - 1);
        scene->Frame(false);
    }
    // How far the segment lies above the puddle's wave surface under it now.
    float AboveWaves(const SkidSegment_t* s)
    {
        Vec3_t p = s->Pos;
        puddle_PointIntersect(puddle, &p);
        return s->Pos.p[1] - p.p[1];
    }

    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rig{};
    WaveGen_t wave{};
    WorldInstance_t instance{};
    WorldOb_t puddleOb{};
    Puddle_t* puddle = nullptr;
    float yaw = 0; // the start's heading, radians
};

TEST_F(PuddleSkid, MarksLaidAcrossAPuddleRideItsWaves)
{
    // Across at speed, each frame drawn, until just past the puddle's far edge (a chain keeps its
    // last marks only): on water every tire marks.
    const float fx = std::sin(yaw), fz = std::cos(yaw);
    auto past = [&]
    {
        return (rig.Ob.Orient.Pos.p[0] - puddleOb.Orient.Pos.p[0]) * fx +
               (rig.Ob.Orient.Pos.p[2] - puddleOb.Orient.Pos.p[2]) * fz;
    };
    for (int i = 0; i < 300 && past() < kPskBeyond; i++)
    {
        // A weave: marks in line merge into one span, so the marks bend to keep many points on the water.
        truckrig_Cruise(&rig, 50.0f, 0.25f * std::sin(0.4f * (float)i));
        Step();
        Draw();
    }
    ASSERT_GE(past(), kPskBeyond) << "the truck crossed the puddle";
    std::vector<SkidSegment_t*> onPuddle, others;
    PskSegments(onPuddle, others);
    ASSERT_GE(onPuddle.size(), 4u) << "marks laid on the puddle";
    for (const SkidSegment_t* s : onPuddle)
        EXPECT_EQ(puddle, s->pUpdateData);

    std::vector<float> before, lift, still;
    for (const SkidSegment_t* s : onPuddle)
        before.push_back(s->Pos.p[1]), lift.push_back(AboveWaves(s));
    for (const SkidSegment_t* s : others)
        still.push_back(s->Pos.p[1]);
    // The truck parked far on: the waves run on for a while.
    for (int i = 0; i < 12; i++)
    {
        glcount_Advance(1, 0);
        Draw();
    }
    int moved = 0;
    for (size_t i = 0; i < onPuddle.size(); i++)
    {
        moved += std::fabs(onPuddle[i]->Pos.p[1] - before[i]) > 0.05f;
        EXPECT_NEAR(lift[0], AboveWaves(onPuddle[i]), 0.01f) << "the same height above the waves";
        EXPECT_NEAR(lift[i], lift[0], 0.01f);
    }
    EXPECT_GT(moved * 2, (int)onPuddle.size()) << "most marks on the puddle rose or fell with its waves";
    for (size_t i = 0; i < others.size(); i++)
        EXPECT_EQ(still[i], others[i]->Pos.p[1]) << "a mark beside the puddle stays put";
}
} // namespace
