// The tire effects of a truck driven on a generated strip: a sliding truck lays skid segments a foot apart
// and throws mud from the surface, a tire in the air lays none after its grace frames, and the same drive
// gives the same marks and mud bit for bit.
#include "gamecore/physics/physics_local.h"
#include "gamecore/physics/surface.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/skid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kFxChains = 64, kFxSegments = 1024;

// What the truck animation received: each throw of mud as its bits.
std::vector<float> FxMud;
void FxRecordMud(WorldOb_t*, float strength, const Vec3_t* point, const Vec3_t* direction, float spread,
                 float floor)
{
    const float v[] = {strength,        point->p[0],     point->p[1], point->p[2], direction->p[0],
                       direction->p[1], direction->p[2], spread,      floor};
    FxMud.insert(FxMud.end(), v, v + 9);
}

worldgen::World FxStrip()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 12;
    w.length = 400;
    w.width = 300;
    return w;
}

class TireEffects : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(FxStrip());
        truckrig_PrepareWorld(scene->block);
        // The ground leaves marks (any texture will do: the marks are not drawn here) and throws mud.
        Surface_t* dirt = surface_GetSurface(0);
        dirt->Skid.pTexture = (TexDef_t*)&fakeTexture;
        dirt->Skid.fBaseAlpha = 0.2f; // the fade rate of its marks
        dirt->fDirtSprayScale = 1.0f;
        dirt->fPeakFriction = 0.3f; // slippery enough to slide in a hard turn
        dirt->fSlipFriction = 0.25f;
        skid_ModuleInit();
        ASSERT_EQ(1, skid_Init(kFxChains, kFxSegments, 1.0f));
        FxMud.clear();
        Physics_Hooks.pfnDirtApply = FxRecordMud;
        glcount_Set(10);
        const WorldStart_t& s = scene->block->aStart[1];
        Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &pos, (int)s.nYaw, &Truckrig_kWheels));
        for (int i = 0; i < 15; i++)
            Frame();
        truckrig_Release(&rig);
        rig.Car.nFlags |= PHYSICS_FLAG_SKIDS | PHYSICS_FLAG_TIRE_EFFECTS;
    }
    void TearDown() override
    {
        Physics_Hooks.pfnDirtApply = nullptr;
        truckrig_Stop(&rig);
        skid_Reset();
        paths_Reset();
        scene.reset();
    }
    void Frame()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
        physics_PostProcessTires(&rig.Car);
    }
    // Up to speed straight on, then the wheel thrown over hard: the truck slides.
    void Slide(int frames)
    {
        for (int i = 0; i < 45; i++)
        {
            truckrig_Cruise(&rig, 80.0f, 0.0f);
            Frame();
        }
        for (int i = 0; i < frames; i++)
        {
            truckrig_Cruise(&rig, 80.0f, 1.0f);
            Frame();
            for (const PhysicsTire_t& t : rig.Car.aTire)
                maxSideSlip = std::max(maxSideSlip, t.fSideSlip);
        }
    }
    unsigned UsedSegments() const
    {
        return kFxSegments - skid_CountFreeSegments();
    }

    uint32_t fakeTexture[16] = {};
    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rig{};
    float maxSideSlip = 0.0f;
};

TEST_F(TireEffects, ASlidingTruckLaysMarksAFootApartAndThrowsMud)
{
    Slide(20);
    ASSERT_GT(maxSideSlip, 0.15f) << "the truck slid";
    EXPECT_GT(UsedSegments(), 4u);
    EXPECT_FALSE(FxMud.empty()) << "the sliding tires threw mud on the truck";
    // Every open chain's segments lie more than a foot apart (contact to contact, the points a third of a
    // foot up the normal of the flat ground).
    for (const PhysicsTire_t& t : rig.Car.aTire)
    {
        const SkidChain_t* chain = (const SkidChain_t*)t.pSkidChain;
        if (!chain)
            continue;
        const SkidSegment_t* prev = nullptr;
        for (const SkidSegment_t* s = (const SkidSegment_t*)linklist_GetHead(&chain->Segments); s;
             s = (const SkidSegment_t*)linklist_GetNext(&chain->Segments, (void*)s))
        {
            if (prev)
            {
                float dx = s->Pos.p[0] - prev->Pos.p[0], dz = s->Pos.p[2] - prev->Pos.p[2];
                EXPECT_GT(dx * dx + dz * dz, 1.0f);
            }
            EXPECT_GE(s->fStrength, 0.2f) << "a mark starts at least at its surface's fade rate";
            prev = s;
        }
    }
}

TEST_F(TireEffects, ATireInTheAirKeepsMarkingForSixFramesThenLaysNone)
{
    Slide(20);
    // Per case: the frames the tires have been in the air.
    struct Case
    {
        uint16_t nSkidSteps;
    } cases[] = {{0}, {5}, {6}, {20}};
    for (const Case& c : cases)
    {
        PhysicsCar_t saved;
        memcpy(&saved, &rig.Car, sizeof saved);
        unsigned before = UsedSegments();
        for (PhysicsTire_t& t : rig.Car.aTire)
        {
            t.nFlags &= ~(TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY);
            t.nSkidSteps = c.nSkidSteps;
            t.nAirSteps = 3;
            t.ContactPos_WS.p[0] += 5.0f; // well past the last mark
            _physics_HandleTireSkids(&t, &rig.Car);
        }
        EXPECT_EQ(before, UsedSegments()) << "a tire off the ground never lays a segment";
        for (const PhysicsTire_t& t : rig.Car.aTire)
            EXPECT_EQ(c.nSkidSteps + 1, t.nSkidSteps) << "its air frames are counted";
        size_t mud = FxMud.size();
        for (PhysicsTire_t& t : rig.Car.aTire)
            _physics_SpawnTireDust(&rig.Car, &t);
        EXPECT_EQ(mud, FxMud.size()) << "a tire three frames up throws nothing";
        memcpy(&rig.Car, &saved, sizeof saved);
    }
}

TEST_F(TireEffects, TheSameDriveGivesTheSameMarksAndMudBitForBit)
{
    TruckRigState_t start;
    truckrig_Save(&rig, &start);
    std::vector<float> runs[2];
    std::vector<unsigned> counts[2];
    for (int run = 0; run < 2; run++)
    {
        skid_Reset();
        ASSERT_EQ(1, skid_Init(kFxChains, kFxSegments, 1.0f));
        truckrig_Restore(&rig, &start);
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.pSkidChain = nullptr;
        glcount_Set(100);
        FxMud.clear();
        Slide(30);
        runs[run] = FxMud;
        for (const PhysicsTire_t& t : rig.Car.aTire)
        {
            const SkidChain_t* chain = (const SkidChain_t*)t.pSkidChain;
            counts[run].push_back(chain ? chain->Segments.nCount : 0);
            const SkidSegment_t* last =
                chain ? (const SkidSegment_t*)linklist_GetTail(&chain->Segments) : nullptr;
            if (last)
                runs[run].insert(runs[run].end(), last->Pos.p, last->Pos.p + 3);
        }
        counts[run].push_back(UsedSegments());
    }
    EXPECT_GT(counts[0].back(), 0u);
    EXPECT_EQ(counts[0], counts[1]);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(0, memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)));
}

} // namespace
