// Tests of the tire effects on a generated track with its own surfaces.
//
// The tire effects of the rig's truck on a generated track of the demo archive, with the track's own
// surfaces, particle types, mark textures and flame trail, drawn through the software board and kept as
// pictures: dust where it slides on dirt (and the darker strip of its marks), spray through the water
// crossing, sparks where it slides on a metal plate, and on a booster strip a flame trail and the truck's
// shadow. The places are found from the track's own data: the zone along path 0 whose floor is of the
// surface, and the truck started a run-up of so many feet before the surface begins along the path.
#include "gamecore/physics/physdata.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/physics_local.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "platform/glide/glidesim.h"
#include "testsupport/effectspicture.h"
#include "testsupport/truckrig.h"
#include "testsupport/truckscene.h"
#include "testsupport/worldframe.h"
#include "tools/collgen.h"
#include "vornt/base/linklist.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/skid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr char kTeLetter = 'J'; // the track that lays every kind of ground the effects need
constexpr int kTeTruck = 4;
constexpr int kTeChains = 64, kTeSegments = 1024;
// Feet along the path from the truck's start to where the zone begins: the run-up at full throttle brings
// it there at about 200 ft/s, fast enough that the wheel thrown over while it slows slides it.
constexpr float kTeLeadFeet = 180.0f;
constexpr int kTeApproach = 400; // frames at most to reach the zone
constexpr uint32_t kTeEffects = PHYSICS_FLAG_SKIDS | PHYSICS_FLAG_TIRE_EFFECTS;
// The track surfaces (20 onward) and the particle ids the track's surfaces name.
constexpr int kTeDirt = 21, kTeWater = 24, kTeBooster = 34, kTePlate = 35;
constexpr uint32_t kTeDustId = 0x100, kTeSprayId = 0x104, kTeSmokeId = 0x106, kTeSparksId = 0x107;
constexpr uint32_t kTeSteamId = 0x108, kTeDriftId = 0x109; // the vents' steam, the heaps' blown dust

// The index of the track of the letter (not its mirror), -1 when none.
int TeTrack()
{
    for (int i = 0; i < RACE_NUM_TRACKS; i++)
        if (Tracks_aInfo[i].cTexChar == kTeLetter && !(Tracks_aInfo[i].nFlags & 0x2))
            return i;
    return -1;
}

// The surface type of the highest upward floor triangle over (x, z), -1 over none.
int TeFloorType(float x, float z)
{
    const CollideGrid_t& g = World_pWorld->CollGrid;
    const int col = collgen::CellOf(x, g.x0, g.nx, g.sx), row = collgen::CellOf(z, g.z0, g.nz, g.sz);
    if (col < 0 || row < 0 || col >= (int)g.nx || row >= (int)g.nz)
        return -1;
    const CollTList_t& cell = g.pCells[row * g.nx + col];
    const Mesh3dCollSurface_t& s = World_pWorld->CollSurface;
    int type = -1;
    float top = -1e9f;
    for (uint32_t i = 0; i < cell.nCount; i++)
    {
        const CollTri_t& t = s.pTri[cell.pIndex[i]];
        if (t.UnitNorm.p[1] < 0.5f)
            continue;
        const Vec3_t &a = s.pVtx[t.anVtx[0]], &b = s.pVtx[t.anVtx[1]], &c = s.pVtx[t.anVtx[2]];
        auto side = [&](const Vec3_t& p, const Vec3_t& q)
        { return (q.p[0] - p.p[0]) * (z - p.p[2]) - (q.p[2] - p.p[2]) * (x - p.p[0]); };
        const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
        {
            const float y = -(t.UnitNorm.p[0] * x + t.UnitNorm.p[2] * z + t.fPlaneD) / t.UnitNorm.p[1];
            if (y > top)
                top = y, type = t.nType;
        }
    }
    return type;
}

// The middle of a path edge, on the floor.
Vec3_t TeEdgeMiddle(const PathEdge_t* e)
{
    const float along = e->fLength * 0.5f;
    return {{e->LeftPoint.p[0] + e->UnitDir.p[0] * along,
             e->leftPointY + e->unitDir3D.p[1] * e->unitScaler * along,
             e->LeftPoint.p[1] + e->UnitDir.p[1] * along}};
}

Vec3_t TeSectorMiddle(const PathSector_t* s)
{
    const Vec3_t a = TeEdgeMiddle(s->pFrontEdge), b = TeEdgeMiddle(s->pBackEdge);
    return {{(a.p[0] + b.p[0]) * 0.5f, (a.p[1] + b.p[1]) * 0.5f, (a.p[2] + b.p[2]) * 0.5f}};
}

// Path 0's loop in order from its first sector.
std::vector<PathSector_t*> TeLoop()
{
    std::vector<PathSector_t*> loop;
    std::map<const void*, size_t> seen;
    PathSector_t* s = paths_GetPathSector(0);
    while (s && seen.emplace(s, loop.size()).second)
    {
        loop.push_back(s);
        paths_GetNextPathSector(&s, s);
    }
    return loop;
}

using TeSpot = effectspicture::Spot;

class TrackEffectsFrame : public LowTest
{
  protected:
    void SetUp() override
    {
        track = TeTrack();
        ASSERT_GE(track, 0);
        scene = std::make_unique<truckscene::Scene>(track);
        ASSERT_TRUE(scene->Ready());
        physdata_ModuleInit();
        glcount_SetTargetFrameRate(2);
        glcount_Set(10);
        particle_ModuleInit();
        particle_AttachTypes((ParticleType_t**)World_ppParticleTypes, World_nParticleTypes);
        skid_ModuleInit();
        ASSERT_EQ(1, skid_Init(kTeChains, kTeSegments, 1.0f));
        ASSERT_EQ(1, shadow_ModuleInit());
        loop = TeLoop();
        ASSERT_GT(loop.size(), 8u);
    }
    void TearDown() override
    {
        if (started)
            truckrig_Stop(&rig);
        shadow_Reset();
        skid_Reset();
        particle_Reset();
        scene.reset();
    }

    // The first sector of path 0's loop, from its lap line on, whose middle lies on the surface; -1 when
    // none.
    int ZoneSector(int surface) const
    {
        for (size_t i = 0; i < loop.size(); i++)
        {
            const Vec3_t m = TeSectorMiddle(loop[i]);
            if (TeFloorType(m.p[0], m.p[2]) == surface)
                return (int)i;
        }
        return -1;
    }
    // The point feet back along the line through the sector middles from the zone's middle, and the
    // direction of travel there (unit, in x and z); false when the loop is shorter than that.
    bool Back(int zone, float feet, Vec3_t* at, float* dx, float* dz) const
    {
        const size_t n = loop.size();
        size_t i = (size_t)zone;
        Vec3_t to = TeSectorMiddle(loop[i]);
        float left = feet;
        for (size_t k = 0; k < n; k++)
        {
            i = (i + n - 1) % n;
            const Vec3_t from = TeSectorMiddle(loop[i]);
            const float ex = to.p[0] - from.p[0], ez = to.p[2] - from.p[2], len = hypotf(ex, ez);
            if (len > 0.0f)
                *dx = ex / len, *dz = ez / len;
            if (len >= left)
            {
                const float f = left / len;
                for (int c = 0; c < 3; c++)
                    at->p[c] = to.p[c] + (from.p[c] - to.p[c]) * f;
                return true;
            }
            left -= len;
            to = from;
        }
        *at = to;
        return false;
    }
    // The truck started kTeLeadFeet before the place where the zone of the surface begins along the path,
    // heading along the path, released; then driven along the path until two of its tires touch the surface
    // and it goes at least minSpeed.
    void Reach(int surface, float minSpeed)
    {
        const int zone = ZoneSector(surface);
        ASSERT_GE(zone, 0) << "the track lays surface " << surface;
        Vec3_t a{};
        float dx = 0.0f, dz = 1.0f, entry = 0.0f;
        while (Back(zone, entry + 1.0f, &a, &dx, &dz) && TeFloorType(a.p[0], a.p[2]) == surface)
            entry += 1.0f;
        ASSERT_TRUE(Back(zone, entry + kTeLeadFeet, &a, &dx, &dz)) << "the loop is longer than the run-up";
        const int heading = (int)lroundf(atan2f(dx, dz) * 32768.0f / 3.14159265f) & 0xFFFF;
        Vec3_t pos = {{a.p[0], a.p[1] + 3.0f, a.p[2]}};
        ASSERT_EQ(1, truckrig_Start(&rig, kTeTruck, &pos, heading, &Truckrig_kWheels));
        started = true;
        const Vec3_t* ahead = (const Vec3_t*)rig.Ob.Orient.Rot.m[2];
        ASSERT_GT(ahead->p[0] * dx + ahead->p[2] * dz, 0.9f) << "the truck faces along the path";
        truckrig_Release(&rig);
        int frames = 0;
        for (; frames < kTeApproach && (OnSurface(surface) < 2 || rig.Car.fSpeed < minSpeed); frames++)
        {
            truckrig_SteerToGuide(&rig, 40.0f, 3);
            Step();
        }
        ASSERT_LT(frames, kTeApproach) << "the truck reached surface " << surface << " at " << minSpeed;
        // What the approach threw and laid is gone: the pictures show the zone's own.
        ClearEffects();
        rig.Car.nFlags |= kTeEffects;
    }
    int OnSurface(int surface) const
    {
        int on = 0;
        for (const PhysicsTire_t& t : rig.Car.aTire)
            on += (t.nFlags & TIRE_FLAG_TOUCHING) && t.nSurface == surface;
        return on;
    }
    void ClearEffects()
    {
        skid_Reset();
        ASSERT_EQ(1, skid_Init(kTeChains, kTeSegments, 1.0f));
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.pSkidChain = nullptr;
        particle_ModuleInit();
        particle_AttachTypes((ParticleType_t**)World_ppParticleTypes, World_nParticleTypes);
    }
    void Step()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // The world from the camera, as the race's world drawing does it, fog off; particles worked and drawn
    // when asked.
    void Draw(bool particles)
    {
        xfm_InitStack(&scene->cam);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        light_GenerateMotifs();
        gutil_ClearFrameBuffer3(worldframe::kSky[0], worldframe::kSky[1], worldframe::kSky[2]);
        shadow_PerFrameStart();
        particle_FreeVertices();
        if (particles)
            particle_Work();
        fog_Enable(0);
        worldob_TransformAllObjectLights();
        WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, scene->eye.p[0], scene->eye.p[2]);
        if (sector)
            world_DrawSectorViewDir(sector, 0);
        mesh3d_EndXLucent();
        grBufferSwap(0);
    }
    std::vector<uint16_t> Picture(bool particles)
    {
        Draw(particles);
        return worldframe::Scene::Picture();
    }
    std::vector<uint16_t> Unmarked()
    {
        skid_Reset();
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.pSkidChain = nullptr;
        return Picture(false);
    }
    // The eye high over the road behind the point, along the truck's travel, looking down at it: the camera
    // stands in a sector of the track, which the world is drawn from.
    void Over(const Vec3_t& at)
    {
        const Vec2_t& d = rig.Car.VelDir;
        const Vec3_t eye = {{at.p[0] - d.p[0] * 22.0f, at.p[1] + 40.0f, at.p[2] - d.p[1] * 22.0f}};
        scene->Look(eye, at);
    }
    // frames drawn frames with the wheel at wheel toward speed, the camera over the truck.
    void Drive(int frames, float wheel, float speed)
    {
        for (int i = 0; i < frames; i++)
        {
            truckrig_Cruise(&rig, speed, wheel);
            Step();
            physics_UpdateFlameTrailAnim();
            Over(rig.Ob.Orient.Pos);
            Draw(true);
        }
    }
    // The live particles of a type: where they are.
    static std::vector<Vec3_t> Live(uint32_t id)
    {
        std::vector<Vec3_t> at;
        for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
            if (p->pType && p->pType->nId == id)
                at.push_back(p->Orient.Pos);
        return at;
    }
    void Keep(const char* name)
    {
        const std::string dir = ::testing::TempDir() + "trelvane_effects";
        std::filesystem::create_directories(dir);
        EXPECT_EQ(0, glidesim_WritePng((dir + "/" + name).c_str()));
    }

    int track = -1;
    std::unique_ptr<truckscene::Scene> scene;
    std::vector<PathSector_t*> loop;
    TruckRig_t rig{};
    bool started = false;
};

// The cards a truck throws on three kinds of ground: the particles of the ground's own type live, and most
// of them show as card pixels on the picture.
struct TeCardCase
{
    const char* name;
    int surface;
    float speed;   // ft/s before the effects start
    float wheel;   // held while they are drawn
    int frames;    // drawn
    uint32_t type; // the particles thrown
};
const TeCardCase kTeCardCases[] = {
    {"dust_on_dirt", kTeDirt, 30.0f, 1.0f, 16, kTeDustId},
    {"spray_in_water", kTeWater, 25.0f, 0.0f, 10, kTeSprayId},
    {"sparks_on_plate", kTePlate, 30.0f, 1.0f, 10, kTeSparksId},
};

TEST_F(TrackEffectsFrame, TheTiresThrowTheirGroundsCardsBehindThem)
{
    for (const TeCardCase& c : kTeCardCases)
    {
        SCOPED_TRACE(c.name);
        if (started)
            truckrig_Stop(&rig), started = false;
        Reach(c.surface, c.speed);
        if (HasFatalFailure())
            return;
        Drive(c.frames, c.wheel, 80.0f);
        const std::vector<Vec3_t> cards = Live(c.type);
        ASSERT_GT(cards.size(), 5u) << "the tires threw particles of type " << std::hex << c.type;
        if (c.wheel == 0.0f)
        {
            // Driven straight on: every card lies behind the front axle, along the truck's heading.
            const Vec3_t* ahead = (const Vec3_t*)rig.Ob.Orient.Rot.m[2];
            const Vec3_t& front = rig.Car.aTire[0].ContactPos_WS;
            for (const Vec3_t& p : cards)
                EXPECT_LT((p.p[0] - front.p[0]) * ahead->p[0] + (p.p[2] - front.p[2]) * ahead->p[2], 1.0f);
        }
        const std::vector<uint16_t> with = Picture(true);
        Keep((std::string("track_") + c.name + ".png").c_str());
        const std::vector<uint16_t> without = Picture(false);
        int inView = 0;
        const int shown = effectspicture::Changed(cards, with, without, &inView);
        ASSERT_GT(inView, 5);
        EXPECT_GT(shown * 2, inView) << "most of them show as cards";
    }
}

TEST_F(TrackEffectsFrame, ASlideOnTheDirtLeavesADarkerStripAlongItsPath)
{
    Reach(kTeDirt, 30.0f);
    Drive(16, 1.0f, 80.0f); // the wheel thrown over at speed: the truck slides
    std::vector<TeSpot> marks;
    const SkidType_t* dirt = (const SkidType_t*)&surface_GetSurface(kTeDirt)->Skid;
    ASSERT_NE(nullptr, dirt->pTexture) << "the dirt names its mark texture";
    for (const TeSpot& m : effectspicture::Marks())
        if (m.type == dirt)
            marks.push_back(m);
    ASSERT_GT(marks.size(), 10u) << "the sliding truck marked the dirt";
    const std::vector<uint16_t> marked = Picture(false);
    Keep("track_slide.png");
    const std::vector<uint16_t> bare = Unmarked();
    int seen = 0, darker = 0;
    for (const TeSpot& m : marks)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(m.pos);
        const int with = effectspicture::At(marked, at), without = effectspicture::At(bare, at);
        if (with < 0 || without < 0)
            continue;
        seen++;
        darker += effectspicture::Light(with) + 12 < effectspicture::Light(without);
    }
    ASSERT_GT(seen, 8) << "the marks are in view";
    EXPECT_GT(darker * 3, seen * 2) << "the ground is darker along the skid's path";
}

TEST_F(TrackEffectsFrame, OnTheBoosterStripTheTiresLayAFlameTrailAndTheTruckCastsItsShadow)
{
    physics_InitFlameTrail();
    ASSERT_GT(physics_GetFlameTrailFrameCount(), 0) << "the archive holds the flame frames";
    Reach(kTeBooster, 30.0f);
    Drive(8, 0.0f, 90.0f);
    // The flame marks: those of no surface's own mark type.
    auto surfaceMark = [](const SkidType_t* t)
    {
        for (int n = 0; n < SURFACE_NUM_TYPES; n++)
            if (t == (const SkidType_t*)&surface_GetSurface(n)->Skid)
                return true;
        return false;
    };
    std::vector<TeSpot> flames;
    for (const TeSpot& m : effectspicture::Marks())
        if (!surfaceMark(m.type))
            flames.push_back(m);
    ASSERT_GT(flames.size(), 10u) << "the booster lays a flame trail";

    ShadowCaster_t* caster = trucks_AddShadow(&rig.Ob, kTeTruck);
    ASSERT_NE(nullptr, caster) << "the truck's shadow texture loads";
    caster->fTopY = 6.0f;
    Vec3_t ground = rig.Ob.Orient.Pos;
    ground.p[1] = rig.Car.aTire[0].ContactPos_WS.p[1];
    Over(ground);
    const std::vector<uint16_t> shaded = Picture(false);
    Keep("track_booster.png");
    shadow_DeallocCaster(caster);
    const std::vector<uint16_t> unshaded = Picture(false);
    const std::vector<uint16_t> bare = Unmarked();

    const std::array<float, 2> under = worldframe::Scene::Screen(ground);
    ASSERT_GE(effectspicture::At(shaded, under), 0) << "the truck is in view";
    EXPECT_LT(effectspicture::Light(effectspicture::At(shaded, under)) + 30,
              effectspicture::Light(effectspicture::At(unshaded, under)))
        << "the ground under the truck is darker with its caster";

    // The shadow is the truck's footprint and ends a little beyond it on every side: seen from high above,
    // the ground just inside the edges of the model's box (across and along) is darker with its caster, and
    // the ground a few feet beyond each edge and corner is left as it is.
    const Mesh3d_t* model = (const Mesh3d_t*)obsys_Load(Trucks_aInfo[kTeTruck].pszTruckObName);
    ASSERT_NE(nullptr, model) << "the archive holds the truck's model";
    ASSERT_EQ(8u, model->Bound.nNumBoundPoints) << "the model has its box";
    float left = 1e9f, right = -1e9f, back = 1e9f, front = -1e9f;
    for (const Vec3_t& p : model->Bound.aBoundPoints)
        left = std::min(left, p.p[0]), right = std::max(right, p.p[0]), back = std::min(back, p.p[2]),
        front = std::max(front, p.p[2]);
    const float middle = (back + front) / 2, in = 1.5f, out = 4.0f;
    const float* fwd = rig.Ob.Orient.Rot.m[2];
    const float len = std::sqrt(fwd[0] * fwd[0] + fwd[2] * fwd[2]);
    const float fx = fwd[0] / len, fz = fwd[2] / len;
    auto groundAt = [&](float across, float along)
    {
        Vec3_t p = ground;
        p.p[0] += across * fz + along * fx;
        p.p[2] += -across * fx + along * fz;
        return p;
    };
    const Vec3_t eye = {{ground.p[0] - fx * 30.0f, ground.p[1] + 220.0f, ground.p[2] - fz * 30.0f}};
    scene->Look(eye, ground);
    caster = trucks_AddShadow(&rig.Ob, kTeTruck);
    ASSERT_NE(nullptr, caster);
    caster->fTopY = 6.0f;
    const std::vector<uint16_t> high = Picture(false);
    Keep("track_booster_high.png");
    shadow_DeallocCaster(caster);
    const std::vector<uint16_t> highBare = Picture(false);
    const struct
    {
        const char* where;
        float across, along;
        bool dark;
    } spots[] = {
        {"under its left side", left + in, middle, true},
        {"under its right side", right - in, middle, true},
        {"under its back", 0, back + in, true},
        {"under its front", 0, front - in, true},
        {"beyond its left", left - out, middle, false},
        {"beyond its right", right + out, middle, false},
        {"beyond its back", 0, back - out, false},
        {"beyond its front", 0, front + out, false},
        {"beyond, left behind", left - out, back - out, false},
        {"beyond, right ahead", right + out, front + out, false},
    };
    for (const auto& spot : spots)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(groundAt(spot.across, spot.along));
        const int with = effectspicture::At(high, at), without = effectspicture::At(highBare, at);
        ASSERT_GE(with, 0) << spot.where << " is in view";
        if (spot.dark)
            EXPECT_LT(effectspicture::Light(with) + 30, effectspicture::Light(without)) << spot.where;
        else
            EXPECT_EQ(without, with) << spot.where;
    }
    Over(ground); // the trail is looked for where the pictures above were taken

    // Along the trail the strip turns toward orange: redder against blue than without it (the two pictures
    // differ by the marks alone).
    auto redness = [](int v) { return (v >> 11) * 255 / 31 - (v & 31) * 255 / 31; };
    int seen = 0, orange = 0;
    for (const TeSpot& m : flames)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(m.pos);
        const int with = effectspicture::At(unshaded, at), without = effectspicture::At(bare, at);
        if (with < 0 || without < 0)
            continue;
        seen++;
        orange += redness(with) > redness(without);
    }
    ASSERT_GT(seen, 8) << "the trail is in view";
    EXPECT_GT(orange * 3, seen * 2);
}

// The track's emitters: the smoke stack's and the chimneys', the vents' steam and the heaps' dust, in the
// arrays of the sectors they stand beside, of the block's types; a smoke emitter gives off puffs that rise
// from its top while its sector is drawn.
TEST_F(TrackEffectsFrame, TheSmokeStacksEmitterGivesOffRisingPuffsWhileItsSectorIsDrawn)
{
    const ParticleEmitter_t* stack = nullptr;
    std::map<uint32_t, int> kinds; // emitters by their particle type
    for (uint32_t k = 0; k < World_nSectors; k++)
        for (uint32_t i = 0; i < World_pSectors[k].nParticleEmitters; i++)
        {
            const ParticleEmitter_t* e =
                (const ParticleEmitter_t*)World_pSectors[k].pParticleEmitterArray + i;
            ASSERT_NE(nullptr, e->pType);
            kinds[e->pType->nId]++;
            if (!stack && e->pType->nId == kTeSmokeId)
                stack = e;
        }
    ASSERT_NE(nullptr, stack) << "a smoke emitter";
    EXPECT_GE(kinds[kTeSmokeId], 2) << "the stack's and a chimney's smoke";
    EXPECT_GE(kinds[kTeSteamId], 1) << "a vent's steam";
    EXPECT_GE(kinds[kTeDriftId], 1) << "a heap's dust";
    const Vec3_t top = stack->Pos;

    // The eye over the road beside it, looking at its top.
    const PathSector_t* beside = loop[0];
    float nearest = 1e30f;
    for (const PathSector_t* s : loop)
    {
        const Vec3_t m = TeSectorMiddle(s);
        const float d = hypotf(m.p[0] - top.p[0], m.p[2] - top.p[2]);
        if (d < nearest)
            nearest = d, beside = s;
    }
    Vec3_t eye = TeSectorMiddle(beside);
    eye.p[1] += 8.0f;
    Vec3_t target = top;
    target.p[1] += 6.0f;
    scene->Look(eye, target);
    EXPECT_EQ(0u, particle_CountLive());
    for (int i = 0; i < 24; i++)
    {
        glcount_Advance(1, 0);
        Draw(true);
    }
    const std::vector<Vec3_t> puffs = Live(kTeSmokeId);
    ASSERT_GE(puffs.size(), 4u) << "a puff every fourth frame";
    for (const Vec3_t& p : puffs)
        EXPECT_GE(p.p[1], top.p[1]) << "the smoke rises from the top";
    const std::vector<uint16_t> with = Picture(true);
    Keep("track_stack.png");
    const std::vector<uint16_t> without = Picture(false);
    int inView = 0;
    const int shown = effectspicture::Changed(Live(kTeSmokeId), with, without, &inView);
    ASSERT_GT(inView, 2);
    EXPECT_GT(shown * 2, inView) << "the puffs show as cards";
}
} // namespace
