// Tests of the tire effects of a truck driven on a generated strip.
//
// The tire effects of a truck driven on a generated strip: a sliding truck lays skid segments a foot apart
// and throws mud from the surface, a tire in the air lays none, the same drive gives the same marks and mud
// bit for bit; the marks' strengths, the mud batches, no flame frames, the spawn slots each cause of dust
// throws, and the scrape sound's bytes.
#include "gamecore/physics/physics_local.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/surface.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/sound/sound.h"
#include "vornt/base/vecmath.h"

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

class TireEffects : public LowTest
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
        truckrig_Frame(&rig); // the drive step and the tire effects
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

TEST_F(TireEffects, ATireInTheAirLaysNoMarkOrMudAndCountsItsFrames)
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
            physics_HandleTireSkids(&t, &rig.Car);
        }
        EXPECT_EQ(before, UsedSegments()) << "a tire off the ground never lays a segment";
        for (const PhysicsTire_t& t : rig.Car.aTire)
            EXPECT_EQ(c.nSkidSteps + 1, t.nSkidSteps) << "its air frames are counted";
        size_t mud = FxMud.size();
        for (PhysicsTire_t& t : rig.Car.aTire)
            physics_SpawnTireDust(&rig.Car, &t);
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

namespace
{

TEST_F(TireEffects, AMarkIsAsStrongAsTheTireSlidesSpinsOrLocks)
{
    Surface_t* dirt = surface_GetSurface(0);
    dirt->Skid.fBaseAlpha = 0.0f; // no fade: the strength is the intensity itself
    dirt->Skid.fFadeMin = 0.0f;
    // Per case: side slip, long slip, unit speed and speed; the mark's strength (0: none).
    struct Case
    {
        float fSide, fLong, fUnitSpeed, fSpeed, fStrength;
    } cases[] = {
        {0.5f, 0.0f, 0.5f, 50.0f, 0.16955f},  // ((0.5 - 0.15) x 1.1764706)^2
        {0.3f, 0.0f, 0.5f, 50.0f, 0.0f},      // 0.031: below the faintest mark
        {0.0f, 0.5f, 0.5f, 50.0f, 0.69136f},  // spinning: 2f - f^2, f = 0.4 x 1.1111112
        {0.0f, -0.5f, 0.5f, 50.0f, 0.22222f}, // braking: unit speed x 0.4444
        {0.0f, -0.5f, 0.5f, 0.05f, 0.0f},     // braking at a stand-still
        {0.0f, 0.05f, 0.5f, 50.0f, 0.0f},     // rolling
    };
    for (const Case& c : cases)
    {
        PhysicsTire_t* t = &rig.Car.aTire[2];
        t->pSkidChain = nullptr;
        t->nFlags |= TIRE_FLAG_TOUCHING;
        t->nSurface = 0;
        t->pSurface = dirt;
        t->fSideSlip = c.fSide;
        t->fLongSlip = c.fLong;
        rig.Car.fUnitSpeed = c.fUnitSpeed;
        rig.Car.fSpeed = c.fSpeed;
        unsigned before = UsedSegments();
        physics_HandleTireSkids(t, &rig.Car);
        const SkidChain_t* chain = (const SkidChain_t*)t->pSkidChain;
        if (c.fStrength == 0.0f)
        {
            EXPECT_EQ(before, UsedSegments()) << c.fSide << " " << c.fLong;
            continue;
        }
        ASSERT_NE(nullptr, chain) << c.fSide << " " << c.fLong;
        const SkidSegment_t* s = (const SkidSegment_t*)linklist_GetTail(&chain->Segments);
        ASSERT_NE(nullptr, s);
        EXPECT_NEAR(c.fStrength, s->fStrength, 1e-4f) << c.fSide << " " << c.fLong;
        // The mark lies a third of a foot up the contact's normal, across the tire's travel.
        EXPECT_NEAR(t->ContactPos_WS.p[1] + 0.3333f, s->Pos.p[1], 1e-4f);
    }
}

TEST_F(TireEffects, MudGoesToTheTruckInBatchesAndAtOnceWhenItsSignTurns)
{
    PhysicsTire_t* t = &rig.Car.aTire[3];
    Surface_t* dirt = surface_GetSurface(0);
    t->pSurface = dirt;
    t->fDirt = 0.0f;
    t->nDirtSamples = 0;
    t->fLongSlip = 0.0f;
    t->fSideSlip = 1.0f; // o = 1
    t->fSlipState = 0.0f;
    // Travelling straight along the side's outward axis: s = 1 and r = dirt x 0.05.
    const Vec3_t* x = (const Vec3_t*)rig.Ob.Orient.Rot.m[0];
    t->TravelDir_WS = *x;
    if (t->nFlags & TIRE_FLAG_PLUS_X)
        vec3_Scale1(&t->TravelDir_WS, -1.0f);
    dirt->fDirtSprayScale = 1.0f;
    FxMud.clear();
    physics_HandleTireDirt(&rig.Car, t);
    physics_HandleTireDirt(&rig.Car, t);
    EXPECT_TRUE(FxMud.empty()) << "0.1 gathered, not yet thrown";
    EXPECT_NEAR(0.1f, t->fDirt, 1e-5f);
    physics_HandleTireDirt(&rig.Car, t);
    ASSERT_EQ(9u, FxMud.size()) << "0.15 is past 0.12: thrown";
    EXPECT_NEAR(0.15f, FxMud[0], 1e-5f);
    EXPECT_EQ(0.0f, t->fDirt);
    EXPECT_EQ(0u, t->nDirtSamples);
    physics_HandleTireDirt(&rig.Car, t);
    dirt->nFlags |= 0x8; // a surface that cleans the truck
    physics_HandleTireDirt(&rig.Car, t);
    ASSERT_EQ(18u, FxMud.size()) << "the turn of sign throws what was gathered first";
    EXPECT_NEAR(0.05f, FxMud[9], 1e-5f);
    EXPECT_NEAR(-0.05f, t->fDirt, 1e-5f);
    dirt->nFlags &= ~0x8u;
}

TEST_F(TireEffects, WithoutFlameFramesNoFlameTrailIsLaid)
{
    physics_InitFlameTrail(); // the strip's archive has no flame frames
    EXPECT_EQ(0, physics_GetFlameTrailFrameCount());
    physics_UpdateFlameTrailAnim();
    // A rear tire under nitro lays its surface's mark, never a flame trail without a texture.
    Surface_t* dirt = surface_GetSurface(0);
    PhysicsTire_t* t = &rig.Car.aTire[2];
    t->pSkidChain = nullptr;
    t->nFlags |= TIRE_FLAG_TOUCHING;
    t->pSurface = dirt;
    t->nSurface = 0;
    t->fSideSlip = 0.0f;
    t->fLongSlip = 0.5f;
    rig.Car.bNitro = 1;
    rig.Car.fUnitSpeed = 0.8f;
    physics_HandleTireSkids(t, &rig.Car);
    const SkidChain_t* chain = (const SkidChain_t*)t->pSkidChain;
    ASSERT_NE(nullptr, chain);
    const SkidSegment_t* s = (const SkidSegment_t*)linklist_GetTail(&chain->Segments);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ((const void*)&dirt->Skid, (const void*)s->pSkidType);
    EXPECT_NE(nullptr, s->pSkidType->pTexture);
}

TEST_F(TireEffects, EachSpawnSlotIsThrownByItsOwnCauseOfDust)
{
    // Slot k of the ground throws one particle of type 0x200 + k: the live particles' types name the slots
    // the tire's mask asked for.
    ParticleType_t types[4] = {};
    ParticleType_t* table[4];
    Surface_t* ground = surface_GetSurface(0);
    for (int k = 0; k < 4; k++)
    {
        types[k].nId = 0x200u + (uint32_t)k;
        table[k] = &types[k];
        SurfaceSpawn_t& slot = ground->aSpawn[k];
        slot.nTypeId = types[k].nId;
        slot.nFlags = SURFACE_SPAWN_ON;
        slot.nDirection = 3;
        slot.Volume.fBase = 1.0f;
        slot.Alpha.fBase = 200.0f;
        slot.Lifespan.nBase = 10;
    }
    particle_ModuleInit();
    particle_AttachTypes(table, 4);
    // Per case: the car's flags turned over and its speed, the tire (2 rear, 0 front), its flags and slips,
    // the ground's flags; the slots thrown (bit k: slot k). A tire throws dust whichever of its spheres
    // touches the ground.
    struct Case
    {
        const char* what;
        uint32_t nCarFlags;
        float fSpeed;
        int nTire;
        uint32_t nTireFlags;
        float fSide, fLong;
        uint32_t nGroundFlags;
        unsigned nSlots;
    } cases[] = {
        {"sliding sideways", 0, 50, 2, 0, 0.2f, 0, 0, 0x4},
        {"sliding on the secondary sphere alone", 0, 50, 2, TIRE_FLAG_SECONDARY, 0.2f, 0, 0, 0x4},
        {"braking on it alone", 0, 50, 0, TIRE_FLAG_SECONDARY, 0, -0.2f, 0, 0x2},
        {"sliding and spinning", 0, 50, 2, 0, 0.2f, 0.2f, 0, 0xC},
        {"a front tire spinning", 0, 50, 0, 0, 0, 0.2f, 0, 0x0},
        {"a rear tire spinning", 0, 50, 2, 0, 0, 0.2f, 0, 0x8},
        {"braking", 0, 50, 0, 0, 0, -0.2f, 0, 0x2},
        {"locked above 4.4 ft/s", 0, 5, 0, TIRE_FLAG_LOCKED, 0, 0, 0, 0x2},
        {"locked below it", 0, 4, 0, TIRE_FLAG_LOCKED, 0, 0, 0, 0x0},
        {"through water", 0, 20, 0, 0, 0, 0, PHYSICS_SURFACE_WATER, 0x1},
        {"slowly through water", 0, 10, 0, 0, 0, 0, PHYSICS_SURFACE_WATER, 0x0},
        {"fast on fast-spray ground", 0, 150, 0, 0, 0, 0, 0x2, 0x1},
        {"slower on it", 0, 140, 0, 0, 0, 0, 0x2, 0x0},
        {"just landed", 0, 50, 0, TIRE_FLAG_LANDED, 0, 0, 0, 0x1},
        {"crashing", PHYSICS_FLAG_CRASH, 50, 0, 0, 0, 0, 0, 0x1},
        {"effects off", PHYSICS_FLAG_TIRE_EFFECTS, 50, 2, 0, 0.2f, 0.2f, 0, 0x0},
    };
    const uint32_t savedFlags = rig.Car.nFlags;
    const uint32_t savedGround = ground->nFlags;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        particle_Reset();
        particle_AttachTypes(table, 4);
        PhysicsTire_t saved;
        PhysicsTire_t* t = &rig.Car.aTire[c.nTire];
        memcpy(&saved, t, sizeof saved);
        rig.Car.nFlags = savedFlags ^ c.nCarFlags; // the effects' flag is on: naming it turns it off
        rig.Car.fSpeed = c.fSpeed;
        ground->nFlags = c.nGroundFlags;
        // The primary sphere touches, unless the case names the secondary one alone.
        const uint32_t touch = (c.nTireFlags & TIRE_FLAG_SECONDARY) ? 0 : TIRE_FLAG_TOUCHING;
        t->nFlags =
            (t->nFlags & (TIRE_FLAG_REAR | TIRE_FLAG_FRONT | TIRE_FLAG_PLUS_X)) | touch | c.nTireFlags;
        t->nAirSteps = 0;
        t->nSurface = 0;
        t->pSurface = ground;
        t->fSideSlip = c.fSide;
        t->fLongSlip = c.fLong;
        physics_SpawnTireDust(&rig.Car, t);
        unsigned slots = 0;
        for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
            slots |= 1u << (p->pType->nId - 0x200u);
        EXPECT_EQ(c.nSlots, slots);
        memcpy(t, &saved, sizeof saved);
    }
    rig.Car.nFlags = savedFlags;
    ground->nFlags = savedGround;
    particle_Reset();
}

TEST_F(TireEffects, TheScrapeSoundStaysWithinItsBytesAndStopsWhenTheScrapeEnds)
{
    Surface_t wall{};
    Sound_t sound{};
    PhysicsCar_t* car = &rig.Car;
    car->pScrapeSurface = &wall;
    car->pScrapeSound = &sound;
    car->bScraping = 1;
    car->fUnitSpeed = 1.0f;
    // Per case: base volume and pitch, their steps per unit speed (signed 16-bit); the bytes expected.
    struct Case
    {
        uint8_t nVol, nPitch;
        int16_t nDeltaVol, nDeltaPitch;
        uint8_t nExpectVol, nExpectPitch;
    } cases[] = {{100, 120, 50, -20, 150, 100}, {200, 10, 1000, -300, 255, 0}, {0, 255, -5, 5, 0, 255}};
    for (const Case& c : cases)
    {
        wall.ScrapeSound.nVol = c.nVol;
        wall.ScrapeSound.nPitch = c.nPitch;
        wall.ScrapeSound.nDeltaVol = (uint8_t)c.nDeltaVol;
        wall.ScrapeSound.nPad11 = (uint8_t)((uint16_t)c.nDeltaVol >> 8);
        wall.ScrapeSound.nDeltaPitch = (uint8_t)c.nDeltaPitch;
        wall.ScrapeSound.nPad13 = (uint8_t)((uint16_t)c.nDeltaPitch >> 8);
        car->nScrapeSteps = 5;
        physics_HandleWallScrape(car);
        EXPECT_EQ(c.nExpectVol, sound.nHomeVolume) << (int)c.nDeltaVol;
        EXPECT_EQ(c.nExpectPitch, sound.nHomePitch) << (int)c.nDeltaPitch;
        EXPECT_EQ(4, car->nScrapeSteps);
    }
    car->nScrapeSteps = 1;
    physics_HandleWallScrape(car);
    EXPECT_EQ(0, car->nScrapeSteps);
    EXPECT_EQ(nullptr, car->pScrapeSurface);
    EXPECT_EQ(0u, car->bScraping);
    EXPECT_EQ(nullptr, car->pScrapeSound) << "the scrape sound was stopped";
}

} // namespace
