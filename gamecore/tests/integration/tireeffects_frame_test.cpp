// Tests of the tire effects drawn on a generated strip.
//
// The tire effects of the rig's truck drawn on a generated strip through the software board, kept as
// pictures: a slide leaves a darker strip along its path and dust cards behind the tires; through water the
// tires throw spray cards; on a booster they lay a flame trail and the truck's shadow darkens the ground
// under it. Drawing the effects, or turning them off, leaves the physics car the same outside its effects
// flags and block.
#include "gamecore/physics/physics_local.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/surface.h"
#include "platform/glide/glidesim.h"
#include "testsupport/effectspicture.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/skygen.h"
#include "vornt/base/linklist.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/skid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kTfxChains = 64, kTfxSegments = 1024;
constexpr uint32_t kTfxDustId = 0x100, kTfxSprayId = 0x104;
constexpr const char* kTfxDustCard = "TTFXDUST_00";
constexpr const char* kTfxSprayCard = "TTFXSPRAY00";
constexpr const char* kTfxSkid = "TTFXSKID_00";
constexpr const char* kTfxShadow = "TTFXSHADW00";
constexpr const char* kTfxFlame = "TGFTRFLFX20"; // the flame trail's first frame
constexpr uint32_t kTfxArgb4444 = 0xC;
constexpr uint32_t kTfxEffects = PHYSICS_FLAG_SKIDS | PHYSICS_FLAG_TIRE_EFFECTS;

worldgen::World TfxStrip()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 12;
    w.length = 400;
    w.width = 300;
    w.red = w.green = w.blue = 0.7f; // a light floor under dark marks
    return w;
}

// One texture of the same 4444 texel everywhere.
std::vector<uint8_t> TfxPlain(uint32_t side, uint16_t texel)
{
    std::vector<uint8_t> t;
    for (uint32_t i = 0; i < side * side; i++)
    {
        t.push_back((uint8_t)texel);
        t.push_back((uint8_t)(texel >> 8));
    }
    return t;
}

void TfxTextures(r2gen::Archive& a)
{
    a.texture(kTfxDustCard, 32, 32, kTfxArgb4444,
              skygen::PictureTexels(skygen::Picture::Glow, 'T', 32, {0.55f, 0.35f, 0.15f}, 1));
    a.texture(kTfxSprayCard, 32, 32, kTfxArgb4444,
              skygen::PictureTexels(skygen::Picture::Glow, 'T', 32, {0.9f, 0.95f, 1.0f}, 1));
    a.texture(kTfxSkid, 16, 16, kTfxArgb4444, TfxPlain(16, 0xF222));
    a.texture(kTfxShadow, 32, 32, kTfxArgb4444,
              skygen::PictureTexels(skygen::Picture::Glow, 'T', 32, {0.0f, 0.0f, 0.0f}, 1));
    a.texture(kTfxFlame, 16, 16, kTfxArgb4444, TfxPlain(16, 0xFF80)); // orange
}

using effectspicture::At;
using effectspicture::Light;

// The physics car with its effects flags and each tire's effects block cleared: what a race step computes.
// Copied byte for byte into c, its padding with it (a returned copy may leave that out).
void TfxClean(const PhysicsCar_t& car, PhysicsCar_t& c)
{
    memcpy(&c, &car, sizeof c);
    c.nFlags &= ~kTfxEffects;
    const size_t from = offsetof(PhysicsTire_t, fSkidWidth);
    const size_t to = offsetof(PhysicsTire_t, pPuddle) + sizeof(ref32_t<void>);
    for (PhysicsTire_t& t : c.aTire)
        memset((char*)&t + from, 0, to - from);
}

class TireEffectsFrame : public LowTest
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(TfxStrip(), TfxTextures);
        truckrig_PrepareWorld(scene->block);
        // The ground is slippery enough to slide and spin on, marks dark and lasting, throws dust from each
        // slot.
        Surface_t* dirt = surface_GetSurface(0);
        dirt->fPeakFriction = 0.15f;
        dirt->fSlipFriction = 0.1f;
        dirt->fDirtSprayScale = 1.0f;
        dirt->Skid.pTexture = (TexDef_t*)obsys_Load(kTfxSkid);
        ASSERT_NE(nullptr, dirt->Skid.pTexture);
        dirt->Skid.fTextPerFeet = 0.1f;
        for (SurfaceSpawn_t& s : dirt->aSpawn)
        {
            s.nTypeId = kTfxDustId;
            s.nFlags = SURFACE_SPAWN_ON;
            s.nDirection = 0;
            s.Volume.fBase = 2.0f;
            s.Size.fBase = 2.0f;
            s.DeltaSize.fBase = 0.05f;
            s.Alpha.fBase = 220.0f;
            s.DeltaAlpha.fBase = -3.0f;
            s.UpwardPush.fBase = 0.2f;
            s.OutwardPush.fBase = 0.3f;
            s.Lifespan.nBase = 40;
        }
        // The dust and spray types: one card frame each, drawn by the generic card.
        const struct
        {
            uint32_t id;
            const char* card;
        } kinds[2] = {{kTfxDustId, kTfxDustCard}, {kTfxSprayId, kTfxSprayCard}};
        for (int i = 0; i < 2; i++)
        {
            cards[i] = (TexDef_t*)obsys_Load(kinds[i].card);
            ASSERT_NE(nullptr, cards[i]);
            ParticleType_t& t = particleTypes[i];
            t.nId = kinds[i].id;
            t.nFrames = 1;
            t.nCollisionMesh = -1;
            t.ppCardTextures = &cards[i];
            t.fSizeLimit = t.fSize2Limit = 9.0f;
            t.nCollideFcn = -1;
            types[i] = &t;
        }
        particle_ModuleInit();
        particle_AttachTypes(types, 2);
        skid_ModuleInit();
        ASSERT_EQ(1, skid_Init(kTfxChains, kTfxSegments, 1.0f));
        ASSERT_EQ(1, shadow_ModuleInit());
        glcount_Set(10);
        const WorldStart_t& s = scene->block->aStart[1];
        Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &pos, (int)s.nYaw, &Truckrig_kWheels));
        for (int i = 0; i < 15; i++)
            Step();
        truckrig_Release(&rig);
        rig.Car.nFlags |= kTfxEffects;
    }
    void TearDown() override
    {
        truckrig_Stop(&rig);
        shadow_Reset();
        skid_Reset();
        particle_Reset();
        paths_Reset();
        scene.reset();
    }
    void Step()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // The frame of the last drive step drawn (the scene's frame counts it again: the count is put back, so
    // that the step and its drawing share a frame as in a race); particles worked and drawn when asked.
    void Draw(bool particles)
    {
        glcount_Set(Gameloop_nFrameCounter - 1);
        scene->background = [particles]
        {
            gutil_ClearFrameBuffer3(worldframe::kSky[0], worldframe::kSky[1], worldframe::kSky[2]);
            shadow_PerFrameStart();
            particle_FreeVertices();
            if (particles)
                particle_Work();
        };
        scene->Frame(false);
    }
    std::vector<uint16_t> Picture(bool particles)
    {
        Draw(particles);
        return worldframe::Scene::Picture();
    }
    // The same view with every mark gone.
    std::vector<uint16_t> Unmarked()
    {
        skid_Reset();
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.pSkidChain = nullptr;
        return Picture(false);
    }
    // The eye high over the point, looking down at it from the side and behind.
    void Over(const Vec3_t& at)
    {
        const Vec3_t eye = {{at.p[0] + 25.0f, at.p[1] + 45.0f, at.p[2] - 25.0f}};
        scene->Look(eye, at);
    }
    // Up to speed straight on, then the wheel held at wheel toward speed (braking when below), each frame
    // drawn.
    void Drive(int frames, float wheel, float speed = 80.0f)
    {
        for (int i = 0; i < 45; i++)
        {
            truckrig_Cruise(&rig, 80.0f, 0.0f);
            Step();
        }
        for (int i = 0; i < frames; i++)
        {
            truckrig_Cruise(&rig, speed, wheel);
            Step();
            physics_UpdateFlameTrailAnim();
            // Marks are kept only while they are drawn: the camera follows the truck.
            Over(rig.Ob.Orient.Pos);
            Draw(true);
        }
    }
    using Spot = effectspicture::Spot;
    static std::vector<Spot> Marks()
    {
        return effectspicture::Marks();
    }
    void Keep(const char* name)
    {
        EXPECT_EQ(0, glidesim_WritePng((scene->Root().path() + "/" + name).c_str()));
    }

    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rig{};
    ParticleType_t particleTypes[2]{};
    ref32_t<TexDef_t> cards[2] = {};
    ParticleType_t* types[2] = {};
};

TEST_F(TireEffectsFrame, ASlideLeavesADarkerStripAndDustCardsBehindTheTires)
{
    Drive(30, 1.0f); // the wheel thrown over: the rear wheels spin and the truck slides
    const std::vector<Spot> marks = Marks();
    ASSERT_GT(marks.size(), 20u) << "the truck slid";
    ASSERT_GT(particle_CountLive(), 10u) << "the sliding tires threw dust";
    // Where the dust is: the live particles' places, before the frame moves them.
    std::vector<Vec3_t> dust;
    for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
        dust.push_back(p->Orient.Pos);

    const std::vector<uint16_t> all = Picture(true);
    Keep("slide.png");
    const std::vector<uint16_t> marked = Picture(false);
    const std::vector<uint16_t> bare = Unmarked();
    Keep("slide_bare.png");

    int seen = 0, darker = 0;
    for (const Spot& m : marks)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(m.pos);
        const int with = At(marked, at), without = At(bare, at);
        if (with < 0 || without < 0)
            continue;
        seen++;
        darker += Light((int)with) + 20 < Light((int)without);
    }
    ASSERT_GT(seen, 8) << "the marks are in view";
    EXPECT_GT(darker * 4, seen * 3) << "the ground is darker along the skid's path";

    // Card pixels where the dust was thrown, behind the tires.
    int inView = 0;
    const int cards = effectspicture::Changed(dust, all, marked, &inView);
    ASSERT_GT(inView, 10);
    EXPECT_GT(cards * 2, inView) << "most of the dust shows as cards";
}

TEST_F(TireEffectsFrame, ThroughWaterTheTiresThrowSprayCardsBehindThem)
{
    // The ground made a water crossing: a straight run throws spray from every tire, sliding or not.
    Surface_t* water = surface_GetSurface(0);
    water->nFlags |= PHYSICS_SURFACE_WATER;
    water->fPeakFriction = 1.0f;
    water->fSlipFriction = 0.85f;
    for (SurfaceSpawn_t& slot : water->aSpawn)
        slot.nTypeId = kTfxSprayId;
    Drive(10, 0.0f);
    ASSERT_GT(rig.Car.fSpeed, 14.666667f) << "fast enough to throw spray";
    ASSERT_GT(particle_CountLive(), 10u);
    std::vector<Vec3_t> spray;
    for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
        spray.push_back(p->Orient.Pos);
    // Behind the tires: every card lies behind the front axle, along the truck's heading.
    const Vec3_t* ahead = (const Vec3_t*)rig.Ob.Orient.Rot.m[2];
    const Vec3_t& front = rig.Car.aTire[0].ContactPos_WS;
    for (const Vec3_t& p : spray)
        EXPECT_LT((p.p[0] - front.p[0]) * ahead->p[0] + (p.p[2] - front.p[2]) * ahead->p[2], 1.0f);

    const std::vector<uint16_t> with = Picture(true);
    Keep("spray.png");
    const std::vector<uint16_t> without = Unmarked();
    int inView = 0;
    const int cards = effectspicture::Changed(spray, with, without, &inView);
    ASSERT_GT(inView, 10);
    EXPECT_GT(cards * 2, inView) << "most of the spray shows as cards";
}

TEST_F(TireEffectsFrame, OnABoosterTheTiresLayAFlameTrailAndTheTruckCastsItsShadow)
{
    physics_InitFlameTrail();
    ASSERT_EQ(1, physics_GetFlameTrailFrameCount());
    const TexDef_t* flame = (const TexDef_t*)obsys_Load(kTfxFlame);
    Surface_t* dirt = surface_GetSurface(0);
    dirt->fPeakFriction = 1.0f; // grip: a straight run
    dirt->fSlipFriction = 0.85f;
    dirt->fBoosterPatch = 0.05f;
    dirt->fBoosterMaxVel = 70.0f;
    Drive(25, 0.0f);
    std::vector<Spot> flames;
    for (const Spot& m : Marks())
        if (m.type->pTexture == flame && m.type != (const SkidType_t*)&dirt->Skid)
            flames.push_back(m);
    ASSERT_GT(flames.size(), 40u) << "the booster lays a flame trail";

    ShadowCaster_t* caster = shadow_AllocCaster(&rig.Ob, kTfxShadow, 8.0f, 8.0f, 128.0f, 128.0f);
    ASSERT_NE(nullptr, caster);
    caster->fTopY = 6.0f;
    Vec3_t ground = rig.Ob.Orient.Pos;
    ground.p[1] = rig.Car.aTire[0].ContactPos_WS.p[1];
    Over(ground);
    const std::vector<uint16_t> shaded = Picture(false);
    Keep("booster.png");
    shadow_DeallocCaster(caster);
    const std::vector<uint16_t> unshaded = Picture(false);
    const std::vector<uint16_t> bare = Unmarked();

    // The ground under the truck is darker with its caster than without.
    const std::array<float, 2> under = worldframe::Scene::Screen(ground);
    ASSERT_GE(At(shaded, under), 0) << "the truck is in view";
    EXPECT_LT(Light((int)At(shaded, under)) + 30, Light((int)At(unshaded, under)));

    // Along the trail in view the floor's grey turns toward orange: redder against blue than the bare floor.
    auto redness = [](int v) { return (v >> 11) * 255 / 31 - (v & 31) * 255 / 31; };
    int seen = 0, orange = 0;
    for (const Spot& m : flames)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(m.pos);
        const int with = At(unshaded, at), without = At(bare, at);
        if (with < 0 || without < 0)
            continue;
        seen++;
        orange += redness(with) > redness(without) + 12;
    }
    ASSERT_GT(seen, 10) << "the trail is in view";
    EXPECT_GT(orange * 4, seen * 3);
}

TEST_F(TireEffectsFrame, EffectsOnAndDrawnOrOffLeaveThePhysicsCarTheSame)
{
    ShadowCaster_t* caster = shadow_AllocCaster(&rig.Ob, kTfxShadow, 8.0f, 8.0f, 128.0f, 128.0f);
    ASSERT_NE(nullptr, caster);
    TruckRigState_t start;
    truckrig_Save(&rig, &start);
    PhysicsCar_t end[2];
    unsigned segments = 0, live = 0;
    for (int run = 0; run < 2; run++)
    {
        const bool on = run == 0;
        skid_Reset();
        ASSERT_EQ(1, skid_Init(kTfxChains, kTfxSegments, 1.0f));
        particle_ModuleInit();
        particle_AttachTypes(types, 2);
        truckrig_Restore(&rig, &start);
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.pSkidChain = nullptr;
        if (on)
            rig.Car.nFlags |= kTfxEffects;
        else
            rig.Car.nFlags &= ~kTfxEffects;
        glcount_Set(100);
        for (int i = 0; i < 60; i++)
        {
            truckrig_Cruise(&rig, 80.0f, i < 35 ? 0.0f : 1.0f);
            Step();
            if (on)
            {
                Over(rig.Ob.Orient.Pos);
                Draw(true);
            }
        }
        if (on)
        {
            segments = kTfxSegments - skid_CountFreeSegments();
            live = particle_CountLive();
        }
        TfxClean(rig.Car, end[run]);
    }
    EXPECT_GT(segments, 4u) << "the run with effects laid marks";
    EXPECT_GT(live, 0u) << "and threw dust";
    const unsigned char* a = (const unsigned char*)&end[0];
    const unsigned char* b = (const unsigned char*)&end[1];
    size_t first = sizeof(PhysicsCar_t);
    for (size_t i = 0; i < sizeof(PhysicsCar_t) && first == sizeof(PhysicsCar_t); i++)
        if (a[i] != b[i])
            first = i;
    EXPECT_EQ(sizeof(PhysicsCar_t), first) << "the cars differ first at byte " << first;
}
} // namespace
