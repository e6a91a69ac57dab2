// Tests of surface types.
//
// Surface types: the formulas, the default and track groups read from tagged records, the particle type
// names, and the particles tires throw up.
#include "gamecore/physics/physics.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/surface.h"
#include "tools/r2gen.h"
#include "tools/trackgen.h"
#include "vornt/engine3d/collide.h"
#include "vornt/tests/archive_fixture.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using r2gen::Archive;
using r2gen::Tagged;

// A zeroed car whose tire 0 carries the formula values.
std::unique_ptr<PhysicsCar_t> SurfaceCar(float side = 0, float lng = 0, float state = 0, float ground = 0,
                                         float unit = 0)
{
    auto car = std::make_unique<PhysicsCar_t>();
    memset(car.get(), 0, sizeof *car);
    PhysicsTire_t& t = car->aTire[0];
    t.fSideSlip = side, t.fLongSlip = lng, t.fSlipState = state, t.fGroundSpeed = ground;
    car->fUnitSpeed = unit;
    return car;
}

TEST(SurfaceFormula, EachTokenAndItsOrder)
{
    struct Case
    {
        const char* formula;
        float base;
        float side, lng, state, ground, unit;
        float expect;
    };
    // clang-format off
    const Case cases[] = {
        // formula     base  side   long   state ground unit  expect
        {"2",          3,    0,     0,     0,    0,     0,    6},
        {"+1",         3,    0,     0,     0,    0,     0,    4},
        {"-1",         3,    0,     0,     0,    0,     0,    2},
        {"+22",        3,    0,     0,     0,    0,     0,    10},   // the sign is spent on one operand
        {"op",         2,    0.25f, 0,     0,    0,     0,    1.5f},
        {"ip",         1,    0,     0,     0,    0,     0,    1e8f},
        {"iop",        3,    4,     0,     0,    0,     0,    2.25f}, // 1 - 1/4, "o" after "i"
        {"oip",        3,    4,     0,     0,    0,     0,    2.25f}, // the same whatever their order
        {"op",         3,    2,     0,     0,    0,     0,    0},     // never below 0
        {"p",          2,    -0.5f, 0,     0,    0,     0,    1},     // the first slide value's size
        {"l",          2,    0,     -0.5f, 0,    0,     0,    -1},
        {"g",          2,    0,     0,     0.25f, 0,    0,    0.5f},
        {"s",          2,    0,     0,     0,    10,    0,    20},
        {"v",          2,    0,     0,     0,    0,     0.75f, 1.5f},
        {"+s-v",       1,    0,     0,     0,    3,     0.5f, 3.5f},
        {"0",          3,    0,     0,     0,    0,     0,    3},     // no operand
        {"",           3,    0,     0,     0,    0,     0,    3},
        {"x2 y",       3,    0,     0,     0,    0,     0,    6},     // unknown characters are ignored
        {"i",          3,    0,     0,     0,    0,     0,    3},     // a modifier without an operand
    };
    // clang-format on
    for (const Case& c : cases)
    {
        auto car = SurfaceCar(c.side, c.lng, c.state, c.ground, c.unit);
        EXPECT_FLOAT_EQ(c.expect, surface_EvaluateFormula(c.formula, c.base, car.get(), 0))
            << '"' << c.formula << "\" on " << c.base;
    }
}

TEST(SurfaceFormula, ReadsNoFurtherThanItsEightBytes)
{
    // A stored field full to its last byte, with more digits behind it in memory.
    struct
    {
        char field[SURFACE_FORMULA_LEN];
        char behind[4];
    } f;
    memset(f.field, '2', sizeof f.field);
    memcpy(f.behind, "222", 4);
    EXPECT_FLOAT_EQ(256.0f, surface_EvaluateFormula(f.field, 1.0f, nullptr, 0));
}

TEST(SurfaceFormula, RandomOperandIsBelowOneAndTireValuesNeedACar)
{
    for (int i = 0; i < 50; i++)
    {
        float r = surface_EvaluateFormula("r", 1.0f, nullptr, 0);
        EXPECT_TRUE(r >= 0.0f && r < 1.0f) << r;
    }
    EXPECT_FLOAT_EQ(0.0f, surface_EvaluateFormula("s", 5.0f, nullptr, 0));
    auto car = SurfaceCar(0, 0, 0, 10);
    EXPECT_FLOAT_EQ(0.0f, surface_EvaluateFormula("s", 5.0f, car.get(), 4)); // no tire 4
}

// The peak friction that marks record i of a set starting at first: within the frictions a record may
// hold, and exact in binary.
float SurfaceMark(float first, int i)
{
    return (first + (float)i) / 64.0f;
}

// Records of a set: record i holds the peak friction SurfaceMark(first, i) and, on every third, a slide drag
// of 5.
Tagged SurfaceSetOf(int records, float first)
{
    Tagged t;
    for (int i = 0; i < records; i++)
    {
        t.record().f("PEAK_FRICTION", SurfaceMark(first, i)).i("FLAGS", 0x100u + (uint32_t)i);
        if (i % 3 == 0)
            t.f("SLIDE_DRAG", 5.0f);
    }
    return t;
}

class Surfaces : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        World_ppParticleTypes = nullptr;
        World_nParticleTypes = 0;
    }
    void TearDown() override
    {
        World_ppParticleTypes = nullptr;
        World_nParticleTypes = 0;
        ArchiveTest::TearDown();
    }

    static void ExpectPreset(int from, int to)
    {
        for (int n = from; n < to; n++)
        {
            const Surface_t* s = surface_GetSurface(n);
            EXPECT_STREQ("Unused", s->szName) << n;
            EXPECT_EQ(0u, s->nFlags) << n;
            EXPECT_EQ(0.0f, s->fPeakFriction) << n;
            EXPECT_EQ(0.0f, s->fSlideDrag) << n;
            EXPECT_EQ(1.0f, s->fFfbWheelScale) << n;
        }
    }
};

TEST_F(Surfaces, DefaultsLoadAndATrackSetOverridesItsTwenty)
{
    Archive a;
    a.tagged("D_TSURFACE0", SurfaceSetOf(21, 100)); // one record more than the group holds
    a.tagged("DMTSURFACE0", SurfaceSetOf(20, 200));
    a.tagged("DOTSURFACE0", SurfaceSetOf(3, 300));
    ASSERT_EQ(0, Open(a));

    collide_SetSpecialCollisionTypeStart(0);
    ASSERT_EQ(1, surface_ModuleInit());
    EXPECT_EQ(SURFACE_NUM_TYPES, collide_SetSpecialCollisionTypeStart(SURFACE_NUM_TYPES));
    EXPECT_EQ(20, Surface_nDefaultCount);
    for (int n = 0; n < 20; n++)
    {
        EXPECT_EQ(SurfaceMark(100, n), surface_GetSurface(n)->fPeakFriction) << n;
        EXPECT_EQ(0x100u + (unsigned)n, surface_GetSurface(n)->nFlags) << n;
        EXPECT_STREQ("Unused", surface_GetSurface(n)->szName) << "no key writes the label";
    }
    EXPECT_EQ(0, Surface_nTrackCount);
    for (int n = 20; n < 40; n++)
        EXPECT_EQ(0.0f, surface_GetSurface(n)->fPeakFriction) << "the 21st record is dropped, " << n;

    EXPECT_EQ(1, surface_LoadTrack('M'));
    EXPECT_STREQ("DMTSURFACE0", surface_CurrentTrackSpecificFile);
    EXPECT_EQ(40, Surface_nTrackCount);
    for (int n = 0; n < 20; n++)
    {
        EXPECT_EQ(SurfaceMark(100, n), surface_GetSurface(n)->fPeakFriction) << "defaults stay, " << n;
        EXPECT_EQ(SurfaceMark(200, n), surface_GetSurface(20 + n)->fPeakFriction) << n;
    }
    EXPECT_EQ(5.0f, surface_GetSurface(38)->fSlideDrag); // record 18 of the set

    // A smaller set replaces the whole group: what the first set held beyond it is gone.
    EXPECT_EQ(1, surface_LoadTrack('O'));
    EXPECT_EQ(23, Surface_nTrackCount);
    for (int n = 0; n < 3; n++)
        EXPECT_EQ(SurfaceMark(300, n), surface_GetSurface(20 + n)->fPeakFriction) << n;
    ExpectPreset(23, 40);

    // No set for the track: the group as preset.
    EXPECT_EQ(1, surface_LoadTrack('Q'));
    EXPECT_STREQ("DQTSURFACE0", surface_CurrentTrackSpecificFile);
    EXPECT_EQ(20, Surface_nTrackCount);
    ExpectPreset(20, 40);
    EXPECT_EQ(SurfaceMark(100, 19), surface_GetSurface(19)->fPeakFriction);

    surface_Reset();
    EXPECT_EQ(SurfaceMark(100, 19), surface_GetSurface(19)->fPeakFriction);
    EXPECT_EQ(0, Surface_nTrackCount);
    EXPECT_STREQ("", surface_CurrentTrackSpecificFile);
}

TEST_F(Surfaces, WithoutTheDefaultsFileEveryRecordIsPreset)
{
    Archive a;
    a.tagged("DMTSURFACE0", SurfaceSetOf(2, 200));
    ASSERT_EQ(0, Open(a));
    surface_Reset();
    EXPECT_EQ(0, Surface_nDefaultCount);
    ExpectPreset(0, 20);
    EXPECT_EQ(nullptr, surface_GetSkidType(0));
}

// A record whose values would stop the trucks or turn them to NaN is refused (preset again); the records
// around it are kept.
TEST_F(Surfaces, RecordsThePhysicsCannotUseArePresetAgain)
{
    const float nan = std::nanf(""), inf = INFINITY;
    // clang-format off
    const struct { const char* key; float value; int kept; } cases[] = {
        {"RESISTANCE",       0.5f,   1},
        {"RESISTANCE",       0.99f,  1},
        {"RESISTANCE",       1.0f,   0}, // no top speed left
        {"RESISTANCE",       2.0f,   0},
        {"RESISTANCE",       -0.5f,  0},
        {"PEAK_FRICTION",    nan,    0},
        {"PEAK_FRICTION",    -1.0f,  0},
        {"SLIP_FRICTION",    inf,    0},
        {"SLIP_FRICTION",    -0.1f,  0},
        {"SLIP_FRICTION",    2.5f,   0}, // a locked wheel's loss is 0.5 x 2.5
        {"SLIDE_DRAG",       nan,    0},
        {"ANTI_GRAVITY",     -inf,   0},
        {"BOOSTER_PATCH",    3.0f,   1},
        {"PEAK_FRICTION",    5e11f,  0}, // forces that overflow within a step
        {"ANTI_GRAVITY",     1e9f,   0},
        {"BOOSTER_MAX_VEL",  1e30f,  0},
        {"SKID_FADE_KILL",   nan,    0},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        Tagged t;
        t.record().f("PEAK_FRICTION", 1.0f).i("FLAGS", 0x101u);
        t.record().f("PEAK_FRICTION", 2.0f).f("SLIP_FRICTION", 0.8f).f("RESISTANCE", 0.5f).i("FLAGS", 0x102u);
        t.f(c.key, c.value);
        t.record().f("PEAK_FRICTION", 3.0f).i("FLAGS", 0x103u);
        Archive a;
        a.tagged("DMTSURFACE0", t);
        ASSERT_EQ(0, Open(a));
        surface_Reset();
        surface_LoadTrack('M');
        EXPECT_EQ(1.0f, surface_GetSurface(20)->fPeakFriction);
        EXPECT_EQ(3.0f, surface_GetSurface(22)->fPeakFriction);
        const Surface_t* s = surface_GetSurface(21);
        EXPECT_EQ(c.kept ? 0x102u : 0u, s->nFlags);
        if (!c.kept)
            ExpectPreset(21, 22);
        for (int n = 0; n < SURFACE_NUM_TYPES; n++)
            EXPECT_TRUE(surface_IsUsable(surface_GetSurface(n))) << n;
        r2file_Close();
    }
}

TEST_F(Surfaces, OnlyTypesZeroToThirtyNineExist)
{
    surface_Reset();
    for (int n : {-1, 40, 255, 1 << 20, -65536})
        EXPECT_EQ(nullptr, surface_GetSurface(n)) << n;
    EXPECT_NE(nullptr, surface_GetSurface(0));
    EXPECT_EQ(surface_GetSurface(0) + 39, surface_GetSurface(39));
    EXPECT_EQ(nullptr, surface_GetSkidType(40));
}

TEST_F(Surfaces, SlotsNamingATypeByIndexNameItById)
{
    ParticleType_t types[3] = {};
    void* table[3];
    for (int i = 0; i < 3; i++)
    {
        types[i].nId = 0x11u * (unsigned)(i + 1);
        table[i] = &types[i];
    }
    Tagged t;
    t.record().i("SPAWN_PARTICLE_TYPE", 2);                                    // by index
    t.record().i("SPAWN1_PARTICLE_TYPEID", 0x22);                              // by id alone
    t.record().i("SPAWN3_PARTICLE_TYPE", 7).i("SPAWN3_PARTICLE_TYPEID", 0x99); // an index beyond the table
    Archive a;
    a.tagged("D_TSURFACE0", t);
    a.tagged("DMTSURFACE0", Tagged().record().i("SPAWN2_PARTICLE_TYPE", 0));
    ASSERT_EQ(0, Open(a));

    // At start-up no world is attached: the indexes stay.
    surface_Reset();
    EXPECT_EQ(2, surface_GetSurface(0)->aSpawn[0].nType);

    World_ppParticleTypes = table;
    World_nParticleTypes = 3;
    surface_LoadTrack('M'); // converts both groups
    const SurfaceSpawn_t& byIndex = surface_GetSurface(0)->aSpawn[0];
    EXPECT_EQ(0x33u, byIndex.nTypeId);
    EXPECT_EQ(SURFACE_SPAWN_NO_TYPE, byIndex.nType);
    const SurfaceSpawn_t& byId = surface_GetSurface(1)->aSpawn[1];
    EXPECT_EQ(0x22u, byId.nTypeId) << "a slot named by id keeps its id";
    EXPECT_EQ(SURFACE_SPAWN_NO_TYPE, byId.nType);
    const SurfaceSpawn_t& beyond = surface_GetSurface(2)->aSpawn[3];
    EXPECT_EQ(7, beyond.nType);
    EXPECT_EQ(0x99u, beyond.nTypeId);
    EXPECT_EQ(0x11u, surface_GetSurface(20)->aSpawn[2].nTypeId);
    EXPECT_EQ(0u, surface_GetSurface(20)->aSpawn[1].nTypeId) << "an unused slot names nothing";
}

TEST_F(Surfaces, FormulaAndSkidNameFieldsHoldTheirStringsAndNoLonger)
{
    Tagged t;
    t.record()
        .str("SPAWN_PARTICLE_SIZE_FORMULA", "io+2pls") // seven characters: the most a field holds
        .str("SKID_TEXTURE_NAME", "TSKIDMARKA0")
        .f("SKID_FADE_KILL", 0.25f);
    t.record().f("PEAK_FRICTION", 1.0f).str("SPAWN1_PARTICLE_ALPHA_FORMULA", "12345678"); // one too many
    t.record().f("PEAK_FRICTION", 2.0f);
    Archive a;
    a.tagged("D_TSURFACE0", t);
    ASSERT_EQ(0, Open(a));
    surface_Reset();
    const Surface_t* s = surface_GetSurface(0);
    EXPECT_STREQ("io+2pls", s->aSpawn[0].Size.szFormula);
    EXPECT_STREQ("TSKIDMARKA0", s->Skid.szTextureName);
    EXPECT_EQ(0.25f, s->Skid.fFadeKill);
    // The over-long string ends the read: the record holds what came before it, later ones nothing.
    EXPECT_EQ(1.0f, surface_GetSurface(1)->fPeakFriction);
    EXPECT_EQ('\0', surface_GetSurface(1)->aSpawn[1].Alpha.szFormula[0]);
    EXPECT_EQ(0.0f, surface_GetSurface(2)->fPeakFriction);
    // The texture does not exist: no skids on the surface.
    surface_LoadSkidTextures();
    EXPECT_EQ(nullptr, surface_GetSkidType(0));
}

TEST_F(Surfaces, AGeneratedTracksSurfacesLeaveTheirKindOfMark)
{
    trackgen::Track track;
    track.letter = 'Q';
    Archive a;
    trackgen::WriteLetter(a, track, trackgen::Layout{});
    ASSERT_EQ(0, Open(a));
    surface_Reset();
    surface_LoadTrack('Q');
    // Per case: the surface type; whether it marks, and whether its marks fade and widen.
    struct Case
    {
        int nType;
        bool bMarks, bFades, bWidens;
    } cases[] = {
        {20, true, false, false},  // asphalt: rubber
        {21, true, false, false},  // dirt: ruts
        {22, true, true, true},    // mud: ruts that widen as they fade
        {24, true, true, false},   // water: a wake
        {26, false, false, false}, // walls
        {34, true, false, false},  // booster
        {35, true, false, false},  // metal plate
        {39, false, false, false}, // below the track
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nType);
        const SurfaceSkid_t* k = &surface_GetSurface(c.nType)->Skid;
        const std::string name(k->szTextureName, strnlen(k->szTextureName, sizeof k->szTextureName));
        EXPECT_EQ(c.bMarks, !name.empty());
        if (!c.bMarks)
            continue;
        EXPECT_NE(nullptr, a.find(name)) << "its texture is in the archive";
        EXPECT_GT(k->fTextPerFeet, 0.0f);
        EXPECT_EQ(c.bFades, k->fBaseAlpha > 0.0f);
        EXPECT_EQ(c.bWidens, k->fXScale > 0.0f);
        if (c.bFades) // a faded mark goes: its floor lies under the strength that removes it
        {
            EXPECT_LT(k->fFadeFactor, k->fFadeMin);
        }
    }
    // A full-strength wake is gone within two seconds.
    const SurfaceSkid_t* wake = &surface_GetSurface(24)->Skid;
    EXPECT_LT((1.0f - wake->fFadeMin) / wake->fBaseAlpha, 60.0f);
}

// ---- Particles ----

std::vector<std::string>& SurfaceTraces()
{
    static std::vector<std::string> calls;
    return calls;
}

// One reported particle.
struct SurfaceAdded
{
    unsigned type = 0, flags = 0;
    int life = 0, frame = 0, period = 0;
    float size = 0, dsize = 0, alpha = 0, dalpha = 0, gdelta = 0, glimit = 0, turb = 0;
    float pos[3] = {}, vel[3] = {}, rgb[3] = {};
};

// The particles the surfaces added to the pool, oldest first.
std::vector<SurfaceAdded> SurfaceAddedParticles()
{
    std::vector<SurfaceAdded> out;
    for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
    {
        if (!(p->nInternal & PARTICLE_INTERNAL_POOLED))
            continue;
        SurfaceAdded a;
        a.type = p->pType ? p->pType->nId : 0;
        a.flags = p->nFlags;
        a.life = p->nLife, a.frame = p->nFrame, a.period = p->nFramePeriod;
        a.size = p->fSize, a.dsize = p->fSizeRate, a.alpha = p->fAlpha, a.dalpha = p->fAlphaRate;
        a.gdelta = p->fGravityDelta, a.glimit = p->fGravityLimit, a.turb = p->fTurbulence;
        for (int k = 0; k < 3; k++)
            a.pos[k] = p->Orient.Pos.p[k], a.vel[k] = p->Velocity.p[k], a.rgb[k] = p->afColor[k];
        out.insert(out.begin(), a);
    }
    return out;
}

// Forgets the stand-ins' calls and the particles added so far.
void SurfaceClear()
{
    SurfaceTraces().clear();
    particle_AttachTypes(Particle_TypeTable, Particle_nNumParticleTypes);
}

constexpr int kSpawnSurface = 3;
constexpr uint32_t kSpawnDustId = 0x4455;

class SurfaceSpawn : public LowTest
{
  protected:
    void SetUp() override
    {
        surface_Reset();
        types[0].nId = 0x1234;
        types[1].nId = kSpawnDustId;
        types[1].nFrames = 4;
        table[0] = &types[0];
        table[1] = &types[1];
        World_ppParticleTypes = table;
        World_nParticleTypes = 2;
        particle_ModuleInit();
        particle_AttachTypes((ParticleType_t**)table, 2);
        car = SurfaceCar();
        PhysicsTire_t& t = car->aTire[1];
        t.nFlags = TIRE_FLAG_TOUCHING;
        t.nSurface = kSpawnSurface;
        for (int k = 0; k < 3; k++)
            t.GroundFrame.m[k][k] = 1.0f;
        t.ContactPos_WS = Vec3_t{{10.0f, 0.0f, 5.0f}};
        SurfaceClear();
        Calltrace_pHook = [](const char* call)
        {
            SurfaceTraces().push_back(call);
            return 1;
        };
    }
    void TearDown() override
    {
        Calltrace_pHook = nullptr;
        World_ppParticleTypes = nullptr;
        World_nParticleTypes = 0;
        particle_Reset();
    }

    // Slot k of the surface, switched on, one particle of the dust type, sized 2 growing by 1.
    static SurfaceSpawn_t& Slot(int k)
    {
        SurfaceSpawn_t& s = surface_GetSurface(kSpawnSurface)->aSpawn[k];
        s.nTypeId = kSpawnDustId;
        s.nFlags = SURFACE_SPAWN_ON;
        s.nDirection = 3; // no outward push
        s.Volume.fBase = 1.0f;
        s.Size.fBase = 2.0f;
        s.DeltaSize.fBase = 1.0f;
        s.Alpha.fBase = 200.0f;
        s.DeltaAlpha.fBase = -5.0f;
        s.UpwardPush.fBase = 1.5f;
        s.Lifespan.nBase = 45;
        s.FrameAdvance.nBase = 2;
        return s;
    }

    ParticleType_t types[2] = {};
    void* table[2] = {};
    std::unique_ptr<PhysicsCar_t> car;
};

TEST_F(SurfaceSpawn, SlotsSpawnOnlyWhenTheirBitTheirSwitchAndTheTireAllowIt)
{
    struct Case
    {
        const char* what;
        int slot;
        uint8_t flags;
        int mask;
        uint32_t typeId;
        uint32_t tireFlags;
        int surface;
        size_t expect;
    };
    // clang-format off
    const Case cases[] = {
        // what                      slot flags mask typeId   tire flags          surface   expect
        {"on, bit set",              0,   0x2,  0x1, kSpawnDustId, TIRE_FLAG_TOUCHING, kSpawnSurface, 1},
        {"slot 2 by bit 2",          2,   0x2,  0x4, kSpawnDustId, TIRE_FLAG_TOUCHING, kSpawnSurface, 1},
        {"bit of another slot",      0,   0x2,  0xE, kSpawnDustId, TIRE_FLAG_TOUCHING, kSpawnSurface, 0},
        {"not switched on",          0,   0x0,  0xF, kSpawnDustId, TIRE_FLAG_TOUCHING, kSpawnSurface, 0},
        {"switched off as well",     0,   0x3,  0xF, kSpawnDustId, TIRE_FLAG_TOUCHING, kSpawnSurface, 0},
        {"unknown particle type",    0,   0x2,  0x1, 0x7777,  TIRE_FLAG_TOUCHING, kSpawnSurface, 0},
        {"tire in the air",          0,   0x2,  0x1, kSpawnDustId, 0,                  kSpawnSurface, 0},
        {"on its secondary sphere",  0,   0x2,  0x1, kSpawnDustId, TIRE_FLAG_SECONDARY, kSpawnSurface, 1},
        {"touched only before",      0,   0x2,  0x1, kSpawnDustId, TIRE_FLAG_TOUCHED_BEFORE, kSpawnSurface, 0},
        {"surface type off the table", 0, 0x2,  0x1, kSpawnDustId, TIRE_FLAG_TOUCHING, 200,      0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        surface_Reset();
        SurfaceSpawn_t& s = Slot(c.slot);
        s.nFlags = c.flags;
        s.nTypeId = c.typeId;
        car->aTire[1].nFlags = c.tireFlags;
        car->aTire[1].nSurface = (uint8_t)c.surface;
        SurfaceClear();
        surface_SpawnParticlesFromPhysicsCar(car.get(), 1, c.mask);
        EXPECT_EQ(c.expect, SurfaceAddedParticles().size()) << c.what;
    }
    surface_SpawnParticlesFromPhysicsCar(car.get(), 4, 0xF); // no such tire
    surface_SpawnParticlesFromPhysicsCar(nullptr, 0, 0xF);
}

TEST_F(SurfaceSpawn, VolumeRoundsToTheParticleCountAndIsBoundedByThePool)
{
    struct Case
    {
        float volume;
        const char* formula;
        size_t expect;
    };
    const Case cases[] = {{0.4f, "", 0},    {0.5f, "", 1},  {2.6f, "", 3},
                          {1.0f, "2+1", 3}, {-4.0f, "", 0}, {1.0f, "ip", SURFACE_MAX_SPAWN}};
    for (const Case& c : cases)
    {
        surface_Reset();
        SurfaceSpawn_t& s = Slot(0);
        s.Volume.fBase = c.volume;
        strcpy(s.Volume.szFormula, c.formula);
        SurfaceClear();
        surface_SpawnParticlesFromPhysicsCar(car.get(), 1, 1);
        EXPECT_EQ(c.expect, SurfaceAddedParticles().size()) << c.volume << " \"" << c.formula << '"';
    }
}

TEST_F(SurfaceSpawn, ParticlesStartAtTheContactWithTheSlotsValues)
{
    SurfaceSpawn_t& s = Slot(1);
    s.Alpha.fBase = 100.0f;
    strcpy(s.Alpha.szFormula, "2");
    s.GravityDelta.fBase = 0.5f;
    s.GravityLimit.fBase = 3.0f;
    s.Turbulence.fBase = 0.25f;
    surface_SpawnParticlesFromPhysicsCar(car.get(), 1, 2);
    std::vector<SurfaceAdded> added = SurfaceAddedParticles();
    ASSERT_EQ(1u, added.size());
    const SurfaceAdded& p = added[0];
    EXPECT_EQ(kSpawnDustId, p.type);
    EXPECT_EQ(0x40030u, p.flags);
    EXPECT_EQ(45, p.life);
    EXPECT_EQ(3, p.period); // the frame advance plus one
    EXPECT_TRUE(p.frame >= 0 && p.frame < 3) << p.frame;
    EXPECT_FLOAT_EQ(2.0f, p.size);
    EXPECT_FLOAT_EQ(1.0f, p.dsize);
    EXPECT_FLOAT_EQ(200.0f, p.alpha);
    EXPECT_FLOAT_EQ(-5.0f, p.dalpha);
    EXPECT_FLOAT_EQ(0.5f, p.gdelta);
    EXPECT_FLOAT_EQ(3.0f, p.glimit);
    EXPECT_FLOAT_EQ(0.25f, p.turb);
    // Up by the push plus one half; lifted off the contact by 0.75 x (size + delta size).
    EXPECT_FLOAT_EQ(0.0f, p.vel[0]);
    EXPECT_FLOAT_EQ(2.0f, p.vel[1]);
    EXPECT_FLOAT_EQ(0.0f, p.vel[2]);
    EXPECT_FLOAT_EQ(10.0f, p.pos[0]);
    EXPECT_FLOAT_EQ(2.25f, p.pos[1]);
    EXPECT_FLOAT_EQ(2.75f, p.pos[2]);
}

TEST_F(SurfaceSpawn, SprayTurnsTheOutwardPushAboutTheVerticalAndTheColourOverrides)
{
    SurfaceSpawn_t& s = Slot(0);
    s.nDirection = 0; // along the tire's ground travel
    s.OutwardPush.fBase = 4.0f;
    s.OutwardSpray.fBase = 0.5f; // 4096: an eighth of a half turn
    s.UpwardPush.fBase = -0.5f;  // no push of its own: raised to the delta size
    s.DeltaSize.fBase = 2.0f;
    s.nFlags |= SURFACE_SPAWN_COLOR;
    s.afColor[0] = 0.25f, s.afColor[1] = 0.5f, s.afColor[2] = 0.75f;
    car->aTire[1].TravelDir_WS = Vec3_t{{1.0f, 0.0f, 0.0f}};
    const float c = std::cos(3.14159265f / 8.0f), n = std::sin(3.14159265f / 8.0f);
    for (uint32_t mirrored : {0u, (uint32_t)TIRE_FLAG_PLUS_X})
    {
        car->aTire[1].nFlags = TIRE_FLAG_TOUCHING | mirrored;
        SurfaceClear();
        surface_SpawnParticlesFromPhysicsCar(car.get(), 1, 1);
        std::vector<SurfaceAdded> added = SurfaceAddedParticles();
        ASSERT_EQ(1u, added.size());
        const SurfaceAdded& p = added[0];
        EXPECT_NEAR(4.0f * c, p.vel[0], 1e-3f) << mirrored;
        EXPECT_FLOAT_EQ(2.0f, p.vel[1]) << mirrored;
        EXPECT_NEAR(mirrored ? 4.0f * n : -4.0f * n, p.vel[2], 1e-3f) << mirrored;
        EXPECT_EQ(0x20040030u, p.flags);
        EXPECT_FLOAT_EQ(0.25f, p.rgb[0]);
        EXPECT_FLOAT_EQ(0.75f, p.rgb[2]);
    }
}

TEST(SurfaceParticleWork, RemovalFadingTurbulenceAndGravity)
{
    SurfaceSpawn_t slot = {};
    Particle_t p = {};
    p.pUserData = &slot;
    p.fAlpha = 20.0f;
    EXPECT_EQ(0, surface_ParticleWork(&p));
    p.fAlpha = 19.9f;
    EXPECT_EQ(1, surface_ParticleWork(&p)) << "too faint";
    p.fAlpha = 200.0f;
    p.nInternal = PARTICLE_INTERNAL_REMOVING;
    EXPECT_EQ(1, surface_ParticleWork(&p)) << "being removed";
    p.nInternal = 0;

    // Turbulence moves the particle only with the slot's switch.
    p.fTurbulence = 0.5f;
    EXPECT_EQ(0, surface_ParticleWork(&p));
    EXPECT_EQ(0.0f, p.Orient.Pos.p[0]);
    slot.nFlags = SURFACE_SPAWN_TURBULENCE;
    float moved = 0.0f;
    for (int i = 0; i < 20; i++)
    {
        Vec3_t before = p.Orient.Pos;
        surface_ParticleWork(&p);
        for (int k = 0; k < 3; k++)
        {
            float d = std::fabs(p.Orient.Pos.p[k] - before.p[k]);
            EXPECT_LE(d, 0.5f);
            moved += d;
        }
    }
    EXPECT_GT(moved, 0.0f);

    // Gravity steps toward its limit and is pinned there, either way.
    struct Case
    {
        float delta, limit;
        std::vector<float> gravity;
    };
    const Case cases[] = {{1.0f, 2.5f, {1, 2, 2.5f, 2.5f}}, {-1.0f, -1.5f, {-1, -1.5f, -1.5f}}};
    for (const Case& c : cases)
    {
        p.fGravity = 0.0f;
        p.fGravityDelta = c.delta;
        p.fGravityLimit = c.limit;
        for (float g : c.gravity)
        {
            surface_ParticleWork(&p);
            EXPECT_FLOAT_EQ(g, p.fGravity) << c.delta;
        }
        EXPECT_EQ(0.0f, p.fGravityDelta);
    }
}
} // namespace
