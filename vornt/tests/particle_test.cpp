// Tests of particle pools, emitters, animation and drawing.
//
// Tests of the particles: pools and removal notices, frame and value animation, emitters and emission, the
// temporary vertices, card drawing and clipping, the fill budget, and the world block's particle check.
#include "mesh3d_draw_fixture.h"
#include "platform/sys/lowmem.h"
#include "vornt/base/objcheck.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace
{

// Fixture for the pooled-particle tests: one white card texture, three types that name no
// function, and a table attached to the particle module. Tests change `types` directly, add
// particles through `Card`, `Frames` or `particle_Add`, and step them with `particle_Work`. SetUp
// leaves a drawing frame open, so a test may draw at once and calls EndFrame before it reads the
// screen back.
class Particles : public MeshDrawTest
{
  protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        r2gen::Archive a;
        // Two bytes of 0xFF per 565 texel make the card plain white, so the drawing tests can tell
        // a drawn card from the background by its red value alone.
        a.texture("TPART____A0", 8, 8, GR_TEXFMT_RGB_565, std::vector<uint8_t>(8 * 8 * 2, 0xFF));
        ASSERT_EQ(0, Open(a));
        card = (TexDef_t*)obsys_Load("TPART____A0");
        ASSERT_NE(nullptr, card);
        ASSERT_EQ(1, particle_ModuleInit());
        for (auto& t : frames)
            t = card;
        for (int i = 0; i < 3; i++)
        {
            types[i] = ParticleType_t{};
            types[i].nId = 0x100 + i;
            types[i].nFrames = 4;
            types[i].nCollisionMesh = -1;
            // -1 means no function. 0 is already a valid index, the generic routine, so zeroing
            // the type is not enough here.
            types[i].nDrawCardFcn = types[i].nDrawMeshFcn = types[i].nWorkFcn = types[i].nCollideFcn = -1;
            table[i] = &types[i];
        }
        particle_AttachTypes(table, 3);
        BeginFrame();
    }
    void TearDown() override
    {
        // Particles and the attached table point at `types` inside this fixture, so the module has
        // to let go of them before the fixture goes away.
        particle_Reset();
        MeshDrawTest::TearDown();
    }

    // A caller-built particle of type i at p, endless unless life is given.
    Particle_t Make(int i, Vec3_t p = {{0, 0, 0}}, int life = PARTICLE_LIFE_ENDLESS)
    {
        // Zeroed first, so flags, rates, velocity and function pointers are off unless a test sets
        // them.
        Particle_t q{};
        q.pType = &types[i];
        q.nLife = (int16_t)life;
        // With a period of 1 the frame can change on each work call, which the frame sequences
        // below count on.
        q.nFramePeriod = 1;
        q.fSize = q.fSize2 = 1;
        q.fAlpha = 255;
        q.Orient.Pos = p;
        mtx3_Identity(&q.Orient.Rot);
        // Work normally fills the world transform; building it here lets a test draw the card
        // before any work has run.
        xfm_BuildXlatFromVec(&q.WorldXfm, &p);
        return q;
    }

    // A pooled card particle of type 0 drawn by the generic card routine.
    Particle_t* Card(Vec3_t p, float size = 1)
    {
        // This changes type 0 for the rest of the test, not just for this card.
        types[0].ppCardTextures = frames;
        types[0].nDrawCardFcn = 0;
        Particle_t q = Make(0, p);
        q.fSize = size;
        // The 1 asks for a pooled record, so the pointer returned is not `q` and stays usable
        // after this function returns.
        return particle_Add(&q, 1);
    }

    // The frames a particle of type 0 shows over n frames of work.
    std::vector<int> Frames(uint32_t flags, int n, Particle_t** out = nullptr)
    {
        Particle_t q = Make(0);
        q.nFlags = flags;
        Particle_t* p = particle_Add(&q, 1);
        std::vector<int> seen;
        // Frame 0, which the particle starts on, is not recorded: the first entry is the frame
        // after one work call. The loop ends early if the particle dies.
        for (int i = 0; i < n && !(p->nInternal & PARTICLE_INTERNAL_DEAD); i++)
        {
            particle_Work();
            // The work call just made may have killed the particle, and a dead one shows no frame.
            if (!(p->nInternal & PARTICLE_INTERNAL_DEAD))
                seen.push_back(p->nFrame);
        }
        if (out)
            *out = p;
        return seen;
    }

    TexDef_t* card = nullptr;
    // Four entries to match `nFrames` of 4, all naming the same texture, since the tests look at
    // frame numbers and not at pictures.
    ref32_t<TexDef_t> frames[4] = {};
    ParticleType_t types[3];
    ParticleType_t* table[3];
};

// `Particles_nNotices` counts removal notices and `Particles_nAnswer` is the reply to them:
// nonzero agrees to the removal, 0 refuses it.
int Particles_nNotices, Particles_nAnswer;
// A work function is also the one asked about removal; the REMOVING bit tells the two calls apart.
// Ordinary work returns 0 and is not counted.
int _CountingNotice(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        Particles_nNotices++;
    return (p->nInternal & PARTICLE_INTERNAL_REMOVING) ? Particles_nAnswer : 0;
}

TEST_F(Particles, TypesAreFoundByIdInTheAttachedTable)
{
    EXPECT_EQ(&types[1], particle_FindById(0x101));
    EXPECT_EQ(nullptr, particle_FindById(0x200));
    // A reset also detaches the type table, so an id that was just found is now unknown. Tests
    // that reset midway have to attach the table again.
    particle_Reset();
    EXPECT_EQ(nullptr, particle_FindById(0x101));
}

TEST_F(Particles, TheEZTemplateHasItsDefaultsAndSpawnsPooledCopies)
{
    types[0].fGravity = 0.5f;
    particle_AttachTypes(table, 3);
    const Particle_t& t = Particle_EZParticle;
    EXPECT_EQ(&types[0], t.pType);
    EXPECT_EQ(0x40020u, t.nFlags);
    EXPECT_EQ(30, t.nLife);
    EXPECT_EQ(3, t.nFramePeriod);
    EXPECT_FLOAT_EQ(-2.0f, t.fAlphaRate);
    Vec3_t at = {{1, 2, 3}}, vel = {{0, 1, 0}};
    // A spawn without a type is refused; the live count of 1 at the end shows that it left nothing
    // behind.
    EXPECT_EQ(nullptr, particle_SpawnEZ(nullptr, &at, nullptr));
    Particle_t* p = particle_SpawnEZ(&types[2], &at, &vel);
    ASSERT_NE(nullptr, p);
    // The type passed in replaces the template's own, which is still `types[0]`.
    EXPECT_EQ(&types[2], p->pType);
    EXPECT_FLOAT_EQ(2.0f, p->Orient.Pos.p[1]);
    EXPECT_FLOAT_EQ(1.0f, p->Velocity.p[1]);
    EXPECT_EQ(1u, particle_CountLive());
}

TEST_F(Particles, PoolsAndTheLiveListHaveTheirLimits)
{
    Particle_t q = Make(0);
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++)
        ASSERT_NE(nullptr, particle_Add(&q, 1)) << i;
    EXPECT_EQ(nullptr, particle_Add(&q, 1));
    // Caller-owned records fill the live list up to the walk's copy, and no further.
    LowVector<Particle_t> own(PARTICLE_MAX_LIVE - PARTICLE_POOL_SIZE + 1, q);
    // With 0 the caller's own record is linked and the same pointer comes back. These take no pool
    // slot, which is why they still fit after the pool has run out.
    for (int i = 0; i < PARTICLE_MAX_LIVE - PARTICLE_POOL_SIZE; i++)
        ASSERT_EQ(&own[i], particle_Add(&own[i], 0)) << i;
    EXPECT_EQ(nullptr, particle_Add(&own.back(), 0));
    EXPECT_EQ((unsigned)PARTICLE_MAX_LIVE, particle_CountLive());
    particle_Work(); // the whole list is walked
    EXPECT_EQ((unsigned)PARTICLE_MAX_LIVE, particle_CountLive());
}

TEST_F(Particles, RemovalAsksTheWorkFunctionWhichMayRefuse)
{
    // Set once, before the loop, because the check at the end wants the total over all rows: one
    // notice from each of the first two.
    Particles_nNotices = 0;
    struct
    {
        const char* what;
        int workFcn; // the type's, -1 none
        bool own;    // pWorkFcn set
        int answer;
        int removed;
    } rows[] = {
        {"own function agrees", -1, true, 1, 1},
        {"own function refuses", -1, true, 0, 0},
        {"no function at all", -1, false, 0, 1},
        {"type's generic work agrees", 0, true, 0, 1},
    };
    for (const auto& row : rows)
    {
        // Emptying the list keeps the counts of one row out of the next.
        particle_Reset();
        particle_AttachTypes(table, 3);
        // In the last row the particle has its own function, which would refuse with 0, yet the
        // removal succeeds: a function named by the type goes before the particle's own.
        types[0].nWorkFcn = (int16_t)row.workFcn;
        Particles_nAnswer = row.answer;
        // `first` is a bystander. It keeps the count at 1 after a removal and 2 after a refusal,
        // so removing the wrong particle, or both, would show.
        Particle_t first = Make(0), second = Make(0);
        second.pWorkFcn = row.own ? _CountingNotice : nullptr;
        particle_Add(&first, 1);
        Particle_t* p = particle_Add(&second, 1);
        EXPECT_EQ(row.removed, particle_Remove(p)) << row.what;
        EXPECT_EQ(row.removed ? 1u : 2u, particle_CountLive()) << row.what;
        EXPECT_EQ(row.removed != 0, (p->nInternal & PARTICLE_INTERNAL_DEAD) != 0) << row.what;
        // A refusal must clear the REMOVING bit again, or the next ordinary work call would look
        // like another removal notice.
        if (!row.removed)
        {
            EXPECT_EQ(0, p->nInternal & PARTICLE_INTERNAL_REMOVING) << row.what;
        }
    }
    // Only the particles with their own function were asked.
    EXPECT_EQ(2, Particles_nNotices);
    types[0].nWorkFcn = -1;
}

TEST_F(Particles, EndlessParticlesLiveOnAndOthersDieWhenTheirLifeRunsOut)
{
    // A life of 2 lasts through two work calls, and the third one kills the particle.
    Particle_t endless = Make(0), brief = Make(0, {{0, 0, 0}}, 2);
    Particle_t* a = particle_Add(&endless, 1);
    Particle_t* b = particle_Add(&brief, 1);
    for (int i = 0; i < 2; i++)
        particle_Work();
    EXPECT_EQ(0, b->nInternal & PARTICLE_INTERNAL_DEAD);
    particle_Work();
    EXPECT_NE(0, b->nInternal & PARTICLE_INTERNAL_DEAD);
    for (int i = 0; i < 100; i++)
        particle_Work();
    EXPECT_EQ(0, a->nInternal & PARTICLE_INTERNAL_DEAD);
    // The endless value is a marker and is not counted down, however many frames pass.
    EXPECT_EQ(PARTICLE_LIFE_ENDLESS, a->nLife);
}

TEST_F(Particles, FramesStepWrapPingPongAndEndAtTheLastWhenAsked)
{
    // With four frames, plain animation wraps from 3 to 0. Ping-pong shows each end twice as it
    // turns (3, 3 and 0, 0). With the ending flag the particle dies where it would have shown 3
    // the second time.
    const struct
    {
        const char* what;
        uint32_t flags;
        std::vector<int> frames;
        bool dies;
    } rows[] = {
        {"plain", 0, {1, 2, 3, 0, 1, 2, 3, 0}, false},
        {"ping-pong", PARTICLE_FLAG_PINGPONG, {1, 2, 3, 3, 2, 1, 0, 0, 1, 2}, false},
        {"ping-pong ending", PARTICLE_FLAG_PINGPONG | PARTICLE_FLAG_PINGPONG_DIE, {1, 2, 3}, true},
    };
    for (const auto& row : rows)
    {
        Particle_t* p;
        // A row that dies gets three work calls more than it has frames, so a particle that lived
        // too long would add frames and fail the comparison.
        EXPECT_EQ(row.frames, Frames(row.flags, (int)row.frames.size() + (row.dies ? 3 : 0), &p)) << row.what;
        EXPECT_EQ(row.dies, (p->nInternal & PARTICLE_INTERNAL_DEAD) != 0) << row.what;
    }
}

TEST_F(Particles, RandomFramesNeverShowTheLastAndFavourTheFirst)
{
    std::map<int, int> count;
    for (int f : Frames(PARTICLE_FLAG_RANDOM_FRAME, 4000))
        count[f]++;
    // Checked with `count`, which does not insert; indexing the map with 3 would create the entry
    // and spoil the size check that follows.
    EXPECT_EQ(0u, count.count(3));
    EXPECT_EQ(3u, count.size());
    // Even odds over three frames would give about 1333 each, a ratio near 1; frame 0 has to come
    // up more than one and a half times as often as either of the others.
    EXPECT_GT(count[0], count[1] * 3 / 2);
    EXPECT_GT(count[0], count[2] * 3 / 2);
    // A type without frames stays on frame 0.
    types[0].nFrames = 0;
    for (int f : Frames(PARTICLE_FLAG_RANDOM_FRAME, 20))
        EXPECT_EQ(0, f);
}

TEST_F(Particles, AnimatedValuesStopAtTheirBounds)
{
    types[0].fSizeLimit = 0.5f;
    types[0].fAlphaLimit = 100.0f;
    types[0].fSize2Limit = 3.0f;
    // Ten steps against the limits 0.5, 100 and 3. In the first row size would reach 0 and stops
    // at 0.5, alpha reaches 155 and is still above its limit, and the second size would reach 6
    // and stops at 3. An additive rate of 0 leaves a value alone even beyond its limit, but a
    // factor of 1 still clamps: 0.1 x 1 is raised to 0.5. The alpha factor gives 127.5, then
    // 63.75, which becomes 100.
    const struct
    {
        const char* what;
        uint32_t flags;
        float size, sizeRate, alpha, alphaRate, size2, size2Rate;
        float endSize, endAlpha, endSize2; // after 10 frames
    } rows[] = {
        {"additive down to the bound", 0, 1, -0.1f, 255, -10, 1, 0.5f, 0.5f, 155, 3},
        {"additive not yet there", 0, 1, -0.01f, 255, 0, 1, 0, 0.9f, 255, 1},
        {"a factor of 1 clamps up", PARTICLE_FLAG_SIZE_FACTOR, 0.1f, 1.0f, 255, 0, 1, 0, 0.5f, 255, 1},
        {"factor down to the bound", PARTICLE_FLAG_ALPHA_FACTOR, 1, 0, 255, 0.5f, 1, 0, 1, 100, 1},
        {"second size factor", PARTICLE_FLAG_SIZE2_FACTOR, 1, 0, 255, 0, 1, 2.0f, 1, 255, 3},
    };
    for (const auto& row : rows)
    {
        Particle_t q = Make(0);
        q.nFlags = row.flags;
        q.fSize = row.size, q.fSizeRate = row.sizeRate, q.fAlpha = row.alpha, q.fAlphaRate = row.alphaRate;
        q.fSize2 = row.size2, q.fSize2Rate = row.size2Rate;
        // The generic work is called directly on a local record, so neither the pool nor the live
        // list plays a part.
        for (int i = 0; i < 10; i++)
            particle_GenericWork(&q);
        EXPECT_NEAR(row.endSize, q.fSize, 1e-4f) << row.what;
        EXPECT_NEAR(row.endAlpha, q.fAlpha, 1e-3f) << row.what;
        EXPECT_NEAR(row.endSize2, q.fSize2, 1e-4f) << row.what;
    }
}

TEST_F(Particles, GenericWorkMovesWithGravityDragAndTheReferenceFrame)
{
    types[0].fGravity = 0.5f;
    types[0].fDrag = 0.5f;
    Particle_t q = Make(0);
    q.nFlags = PARTICLE_FLAG_GRAVITY | PARTICLE_FLAG_DRAG;
    q.fGravity = 0.5f;
    q.Velocity = {{2, 0, 0}};
    particle_GenericWork(&q);
    // Drag acts before the move: the speed falls from 2 to 1, and the world position below is 1,
    // not 2.
    EXPECT_FLOAT_EQ(1.0f, q.Velocity.p[0]);
    EXPECT_FLOAT_EQ(-0.5f, q.Velocity.p[1]);
    EXPECT_FLOAT_EQ(1.0f, q.WorldXfm.fwd[3][0]);
    // Relative to a frame's position: the world position is offset by it.
    Orient_t frame;
    orient_ZeroRotAndPos(&frame);
    frame.Pos = {{10, 0, 0}};
    Particle_t r = Make(0);
    r.pRefFrame = &frame;
    // The particle's own position stays relative to the frame. One step along z from the origin,
    // with the frame at x = 10, gives the world position (10, 0, 1).
    r.nFlags = PARTICLE_FLAG_REF_POS;
    r.Velocity = {{0, 0, 1}};
    particle_GenericWork(&r);
    EXPECT_FLOAT_EQ(10.0f, r.WorldXfm.fwd[3][0]);
    EXPECT_FLOAT_EQ(1.0f, r.WorldXfm.fwd[3][2]);
    // The last world position still has the z from before this step.
    EXPECT_FLOAT_EQ(0.0f, r.LastWorldPos.p[2]);
}

int Particles_nCallbacks, Particles_nPerFrame;
// Stands in for an emitter's callback. Returning 0 lets the emitter carry on, and adding the
// per-frame flag counts the calls made once a frame apart from those made for an emission.
int _EmitterCallback(ParticleEmitter_t* e)
{
    if (e->nInternal & PEMIT_INTERNAL_REMOVING)
        return 1; // the removal notice: agreed
    Particles_nCallbacks++;
    Particles_nPerFrame += particle_bPerFrameCallback;
    return 0;
}

TEST_F(Particles, EmittersEndByCountOrByFramesAndAlwaysMove)
{
    // The limit is 5 in each row. Counted in particles, one a frame, it is reached in frame 5 with
    // 5 particles; counted in frames, two a frame, it leaves 5 x 2 = 10. The last row has no limit
    // flag and emits nothing, so it runs through all 20 frames.
    const struct
    {
        const char* what;
        uint32_t flags;
        uint16_t count;
        int framesUntilEnd; // -1 never within 20
        unsigned particles;
    } rows[] = {
        {"five particles", PEMIT_FLAG_ALWAYS | PEMIT_FLAG_LIMIT, 1, 5, 5},
        {"five frames", PEMIT_FLAG_ALWAYS | PEMIT_FLAG_LIMIT | PEMIT_FLAG_LIMIT_FRAMES, 2, 5, 10},
        {"count 0", PEMIT_FLAG_ALWAYS, 0, -1, 0},
    };
    for (const auto& row : rows)
    {
        particle_Reset();
        particle_AttachTypes(table, 3);
        Particles_nCallbacks = Particles_nPerFrame = 0;
        ParticleEmitter_t e{};
        e.nFlags = row.flags;
        e.pType = &types[0];
        e.nCount = row.count;
        e.nLimit = 5;
        // Well beyond the 20 frames run here, so no life runs out before the live particles are
        // counted.
        e.nLife = 100;
        e.Vel = {{0, 0, 1}};
        e.Dir = {{0, 1, 0}};
        e.pCallback = _EmitterCallback;
        ParticleEmitter_t* live = particle_AddEmitter(&e, 1);
        ASSERT_NE(nullptr, live);
        int ended = -1;
        for (int f = 1; f <= 20 && ended < 0; f++)
        {
            particle_Work();
            // `live` is the pooled emitter, not the local `e`. Losing its POOLED bit is the sign
            // that it has ended.
            if (!(live->nInternal & PEMIT_INTERNAL_POOLED))
                ended = f;
        }
        EXPECT_EQ(row.framesUntilEnd, ended) << row.what;
        EXPECT_EQ(row.particles, particle_CountLive()) << row.what;
        // An emitter that emits nothing still moves, 20 frames x 1 along z, and still gets its
        // callback once a frame.
        if (row.count == 0)
        {
            EXPECT_FLOAT_EQ(20.0f, live->Pos.p[2]) << row.what;
            EXPECT_EQ(20, Particles_nPerFrame) << row.what;
        }
    }
}

TEST_F(Particles, EmissionGoesAlongTheAxisAtTheEmittersSpeed)
{
    // Each axis has length 1, the last since 0.36 + 0.64 = 1, so the speed of 2 carries straight
    // over: (0.6, 0.8, 0) gives a velocity of (1.2, 1.6, 0).
    const Vec3_t axes[] = {{{0, 1, 0}}, {{1, 0, 0}}, {{0, 0, -1}}, {{0.6f, 0.8f, 0}}};
    for (const auto& axis : axes)
    {
        ParticleEmitter_t e{};
        e.pType = &types[1];
        e.Dir = axis;
        e.fSpeed = 2;
        e.nLife = 10;
        e.Pos = {{1, 2, 3}};
        // 0 means the particle was emitted. The emitter is a local one that was never added, so
        // emission does not need it to be in the emitter list.
        ASSERT_EQ(0, particle_Emit(&e));
        Particle_t* p = e.pCurrent;
        ASSERT_NE(nullptr, p);
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(axis.p[a] * 2, p->Velocity.p[a], 1e-3f) << a;
        EXPECT_FLOAT_EQ(3.0f, p->Orient.Pos.p[2]);
        EXPECT_EQ(1, e.nEmitted);
    }
}

// The frame-period flag randomises each emitted particle's frame period, r x period, and its speed, as
// every randomised value, speed x (0.25 + 0.75 r): in [speed / 4, speed). Without it both are the
// emitter's, whatever else is randomised.
TEST_F(Particles, TheFramePeriodFlagRandomisesThePeriodAndTheSpeedOfEachEmission)
{
    const struct
    {
        const char* what;
        uint32_t flags;
        bool randomised;
    } rows[] = {
        {"frame period flag", PEMIT_FLAG_RANDOM_PERIOD, true},
        {"no flag", 0, false},
        {"the other random values",
         PEMIT_FLAG_RANDOM_SIZE | PEMIT_FLAG_RANDOM_ALPHA | PEMIT_FLAG_RANDOM_LIFE | PEMIT_FLAG_RANDOM_FRAME |
             PEMIT_FLAG_RANDOM_SPIN,
         false},
    };
    for (const auto& row : rows)
    {
        ParticleEmitter_t e{};
        e.nFlags = row.flags;
        e.pType = &types[1];
        e.Dir = {{0, 1, 0}};
        e.fSpeed = 8;
        e.nFramePeriod = 12;
        e.nLife = 10;
        // The extremes start beyond any value the emissions can give, so the first one replaces
        // them all.
        float slowest = 1e9f, fastest = 0;
        int shortest = 1000, longest = -1;
        for (int i = 0; i < 200; i++)
        {
            ASSERT_EQ(0, particle_Emit(&e)) << row.what;
            const Particle_t* p = e.pCurrent;
            const float speed = vec3_CalcMag(&p->Velocity);
            slowest = std::min(slowest, speed), fastest = std::max(fastest, speed);
            shortest = std::min(shortest, (int)p->nFramePeriod),
            longest = std::max(longest, (int)p->nFramePeriod);
            // Each particle is removed once it has been measured, so the 200 emissions of a row do
            // not use up the pool.
            particle_Remove(e.pCurrent);
        }
        if (!row.randomised)
        {
            EXPECT_FLOAT_EQ(8.0f, slowest) << row.what;
            EXPECT_FLOAT_EQ(8.0f, fastest) << row.what;
            EXPECT_EQ(12, shortest) << row.what;
            EXPECT_EQ(12, longest) << row.what;
            continue;
        }
        // The small factor leaves room for rounding in the direction and in the measured
        // magnitude.
        EXPECT_GE(slowest, 2.0f * 0.9999f) << "a quarter of the speed at least";
        // With speed 8, a result under 3 needs r below 1/6 and one over 7.5 needs r above 11/12,
        // so the samples must reach close to both ends.
        EXPECT_LT(slowest, 3.0f) << "near the quarter";
        EXPECT_GT(fastest, 7.5f);
        EXPECT_LT(fastest, 8.0f);
        // With period 12, 0 needs r below 1/12 and 11 needs r of at least 11/12. 12 itself cannot
        // occur because r stays under 1.
        EXPECT_EQ(0, shortest) << "r x period, truncated";
        EXPECT_EQ(11, longest);
    }
}

// An emitter's callback may emit from another emitter, four emissions deep; a fifth is refused as an emission
// the pool refuses, before it counts. The particle each emission builds, which its emitter's current
// particle points at while the callback runs, lies in the program's data, never on the stack (records are
// 32-bit words: a game thread's stack lies out of their reach).
ParticleEmitter_t Particles_aChain[6];
int Particles_aNested[6];                // what each callback's emission from the next emitter gave
uintptr_t Particles_nStackTop;           // an address in the test's frame, above every callback's
std::vector<uintptr_t> Particles_aBuilt; // the particles being built, as each callback saw them
// Callback of each emitter in the chain: it notes where the particle being built lies, then emits
// from the next emitter while its own emission is still open. That makes emission i run at depth i
// + 1.
int _EmitNext(ParticleEmitter_t* e)
{
    if (e->nInternal & PEMIT_INTERNAL_REMOVING)
        return 1;
    // The index comes from the emitter's address, which works because the chain's emitters are
    // passed to `particle_Emit` themselves and not as pooled copies.
    const int i = (int)(e - Particles_aChain);
    int here = 0; // the stack grows down: a particle built on it lies between here and the test's frame
    const uintptr_t at = (uintptr_t)(Particle_t*)e->pCurrent;
    if (at >= (uintptr_t)&here && at < Particles_nStackTop)
        ADD_FAILURE() << "emission " << i << " builds its particle on the stack";
    Particles_aBuilt.push_back(at);
    // The sixth emitter has no successor, so the check keeps the index within the array.
    if (i + 1 < 6)
        Particles_aNested[i] = particle_Emit(&Particles_aChain[i + 1]);
    return 0;
}

TEST_F(Particles, EmissionsNestFourDeepAndAFifthIsRefusedUncounted)
{
    for (ParticleEmitter_t& e : Particles_aChain)
    {
        e = ParticleEmitter_t{};
        e.pType = &types[1];
        e.Dir = {{0, 1, 0}};
        e.nLife = 10;
        e.pCallback = _EmitNext;
    }
    // -1 marks a callback that never ran or had nothing to emit from, apart from the 0 and 1 that
    // `particle_Emit` returns.
    std::fill(std::begin(Particles_aNested), std::end(Particles_aNested), -1);
    Particles_aBuilt.clear();
    int top = 0;
    // A local of the test lies above the frames of everything it calls, so it bounds the part of
    // the stack the callbacks check against.
    Particles_nStackTop = (uintptr_t)&top;
    EXPECT_EQ(0, particle_Emit(&Particles_aChain[0]));
    // The callbacks of emitters 0 to 2 emit successfully, and that of emitter 3 attempts the fifth
    // emission and gets 1. Emitter 4's callback then never runs, so the last two entries keep
    // their -1.
    const int nested[6] = {0, 0, 0, 1, -1, -1};
    for (int i = 0; i < 6; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(nested[i], Particles_aNested[i]) << "what emitter " << i + 1 << "'s emission gave";
        EXPECT_EQ(i < 4 ? 1 : 0, Particles_aChain[i].nEmitted);
        EXPECT_EQ(i < 4, Particles_aChain[i].pCurrent != nullptr);
    }
    EXPECT_EQ(4u, particle_CountLive());
    ASSERT_EQ(4u, Particles_aBuilt.size());
    // `std::unique` finds equal neighbours only, so the addresses have to be sorted first.
    std::sort(Particles_aBuilt.begin(), Particles_aBuilt.end());
    EXPECT_EQ(Particles_aBuilt.end(), std::unique(Particles_aBuilt.begin(), Particles_aBuilt.end()))
        << "each emission in progress builds in its own record";
    // Emissions nest again once the deep ones are over.
    EXPECT_EQ(0, particle_Emit(&Particles_aChain[4]));
    EXPECT_EQ(1, Particles_aChain[4].nEmitted);
}

TEST_F(Particles, TheTemporaryVerticesLastOneFrame)
{
    for (int i = 0; i < PARTICLE_TEMP_VERTICES; i++)
        ASSERT_NE(nullptr, particle_GetMesh3dVtx()) << i;
    // When the vertices run out the call returns null, and goes on doing so until
    // `particle_FreeVertices` gives them all back together.
    EXPECT_EQ(nullptr, particle_GetMesh3dVtx());
    particle_FreeVertices();
    for (int i = 0; i < PARTICLE_TEMP_VERTICES; i++)
        ASSERT_NE(nullptr, particle_GetMesh3dVtx()) << i;
    particle_FreeVertices();
}

TEST_F(Particles, CardsAreDrawnUnlessBehindTheCameraOrOutOfVertices)
{
    Particle_t* seen = Card({{0, 0, 0}});
    // The camera looks along +z from somewhere between this z and the -8 used by the fill budget
    // test, so this card is behind it.
    Particle_t* behind = Card({{0, 0, -20}});
    particle_Work();
    EndFrame();
    // Reads the pixel where the world origin falls on the screen, which is the centre of the first
    // card.
    Rgb c = At({{0, 0, 0}});
    EXPECT_GT(c[0], 150);
    EXPECT_GT(seen->fPixels, 0.0f);
    EXPECT_EQ(0.0f, behind->fPixels);
    // A card that cannot be seen is skipped for the frame, not removed; it has to be there when
    // the camera turns.
    EXPECT_EQ(0, behind->nInternal & PARTICLE_INTERNAL_DEAD);
    // Without vertices the card is not drawn.
    BeginFrame();
    // Takes every temporary vertex until none is left. The work call after it must draw before the
    // vertices are given back, or the card would appear.
    while (particle_GetMesh3dVtx())
    {
    }
    particle_Work();
    EndFrame();
    c = At({{0, 0, 0}});
    EXPECT_LT(c[0], 50);
    // The pixel count is set anew at each draw, so an undrawn card must not keep the figure from
    // the frame before.
    EXPECT_EQ(0.0f, seen->fPixels);
    particle_FreeVertices();
}

TEST_F(Particles, ACardAcrossTheEdgeIsClippedAndOneInsideIsQueuedWhole)
{
    Particle_t* inside = Card({{0, 0, 0}});
    // This is the write position of the queue of translucent triangles; the distance it moves is
    // the number of triangles a draw has queued.
    Mesh3dXLucentTri_t* first = mesh3d_curXLucentTri;
    particle_GenericDrawCard(inside);
    ASSERT_EQ(2, mesh3d_curXLucentTri - first);
    // A card straddling the left edge: its queued triangles lie on the screen.
    Vec3_t left = {{0, 0, 0}}, camera, screen;
    float x = 0;
    // Steps left a quarter unit at a time until the point projects to a negative screen x, so the
    // test does not depend on the camera's field of view.
    for (x = 0; x > -20; x -= 0.25f)
    {
        left = {{x, 0, 0}};
        gutil_TransformWorldPointToCamera(&camera, &left);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        if (screen.p[0] < 0)
            break;
    }
    Particle_t* edge = Card(left, 2);
    first = mesh3d_curXLucentTri;
    particle_GenericDrawCard(edge);
    // Cutting the square at the edge may leave a shape with more than four corners, hence at least
    // two triangles and not exactly two.
    ASSERT_GE(mesh3d_curXLucentTri - first, 2);
    // Clipped corners should fall at x = 0; the slack of 1.5 pixels allows for rounding in the
    // projection.
    for (Mesh3dXLucentTri_t* r = first; r < mesh3d_curXLucentTri; r++)
        for (int i = 0; i < 3; i++)
            EXPECT_GE(r->apVtx[i]->x, -1.5f);
    EXPECT_GT(edge->fPixels, 0.0f);
    // The draw has to leave the shared material preset and flags at their neutral values, or they
    // would carry over to whatever is drawn next.
    EXPECT_EQ(-1, mesh3d_AssignMaterialStatePreset);
    EXPECT_EQ(0u, Mesh3d_nXLucentFlags);
}

TEST_F(Particles, ARolledCardCoversHalfTheArea)
{
    Particle_t* p = Card({{0, 0, 0}}, 2);
    particle_GenericDrawCard(p);
    // Kept in a local because the next draw overwrites `fPixels`.
    float plain = p->fPixels;
    p->nRoll = 1;
    particle_GenericDrawCard(p);
    EXPECT_NEAR(0.5f, p->fPixels / plain, 0.05f);
    // A single-triangle card is one triangle.
    p->nRoll = 0;
    p->nFlags |= PARTICLE_FLAG_TRIANGLE;
    Mesh3dXLucentTri_t* first = mesh3d_curXLucentTri;
    particle_GenericDrawCard(p);
    EXPECT_EQ(1, mesh3d_curXLucentTri - first);
}

int Particles_nAsked;
// Hook that is asked to free pixels for a card that goes over the budget. It records the amount
// asked for and refuses with a negative answer.
int _RefusingHook(int pixels)
{
    Particles_nAsked = pixels;
    return -1;
}

TEST_F(Particles, TheFillBudgetHoldsTheTotalAndItsHookMayRemove)
{
    // Cards near the camera cover the screen: the total stays at the budget.
    for (int i = 0; i < 40; i++)
        Card({{0, 0, -8}}, 3);
    particle_Work();
    // Going over the budget removes nothing by itself: with the hook in place at the start all 40
    // cards live on.
    EXPECT_EQ(40u, particle_CountLive());
    EXPECT_EQ(0.0f, Particle_fFramePixels); // reset at the end of the frame
    Particle_t* p = Card({{0, 0, -8}}, 3);
    // Starting at the full budget makes the very next card exceed it, whatever its size on the
    // screen.
    Particle_fFramePixels = PARTICLE_FILL_BUDGET;
    EXPECT_EQ(PARTICLE_DRAWN, particle_GenericDrawCard(p));
    EXPECT_FLOAT_EQ(PARTICLE_FILL_BUDGET, Particle_fFramePixels);
    Particle_pfnMakeRoom = _RefusingHook;
    // The refusal comes back as the draw's result, which asks for the particle's removal.
    EXPECT_EQ(PARTICLE_REMOVE, particle_GenericDrawCard(p));
    EXPECT_GT(Particles_nAsked, 0);
    // The hook is global and outlives the test, so one that grants every request is put in its
    // place, and the running total is cleared as well.
    Particle_pfnMakeRoom = [](int pixels) { return pixels; };
    Particle_fFramePixels = 0;
}

// ---- The world block's particle check ----

struct ParticleBlock
{
    // All that the block points at lies in this one struct, so a single address range covers it
    // and a pointer elsewhere falls outside. `frames` comes last, so a frame count that is too
    // large runs off the end of the object.
    WorldBlock_t block;
    ParticleType_t types[2];
    ParticleEmitter_t emitters[2];
    WorldSector_t sector;
    ParticleEmitter_t sectorEmitter;
    ref32_t<void> frames[2];
};

TEST(ParticleCheck, RefusesEmittersWithCallbacksOrForeignTypesAndFramesOutsideTheObject)
{
    static ParticleBlock b;
    static ParticleEmitter_t outside;
    // Each row breaks one thing in an intact block. The link, reference frame, user data and
    // current particle rows use addresses inside the object, so they are refused for being set at
    // all, not for their range. A type pointer must name the start of an element: one into the
    // middle of `types[0]` fails. 60 frames exceed the two entries that `frames` has, and
    // collision mesh 2 is one past the last of frames 0 and 1.
    const struct
    {
        const char* what;
        void (*damage)(ParticleBlock& b);
        int ok;
    } rows[] = {
        {"intact", [](ParticleBlock&) {}, 1},
        {"callback", [](ParticleBlock& b) { b.emitters[1].pCallback = (ParticleEmitterFcn_t)8; }, 0},
        {"work function", [](ParticleBlock& b) { b.sectorEmitter.pWorkFcn = (ParticleFcn_t)8; }, 0},
        {"link", [](ParticleBlock& b) { b.emitters[0].Link.pNextLink = (Link_t*)&b; }, 0},
        {"reference frame", [](ParticleBlock& b) { b.emitters[0].pRefFrame = (Orient_t*)&b; }, 0},
        {"user data", [](ParticleBlock& b) { b.emitters[0].pUserData = &b; }, 0},
        {"current particle", [](ParticleBlock& b) { b.emitters[0].pCurrent = (Particle_t*)&b; }, 0},
        {"no type", [](ParticleBlock& b) { b.emitters[0].pType = nullptr; }, 0},
        {"type inside a type",
         [](ParticleBlock& b) { b.emitters[0].pType = (ParticleType_t*)&b.types[0].nId; }, 0},
        {"sector's emitters outside", [](ParticleBlock& b) { b.sector.pParticleEmitterArray = &outside; }, 0},
        {"frames past the object", [](ParticleBlock& b) { b.types[1].nFrames = 60; }, 0},
        {"collision mesh past the frames", [](ParticleBlock& b) { b.types[0].nCollisionMesh = 2; }, 0},
        {"no collision mesh", [](ParticleBlock& b) { b.types[0].nCollisionMesh = -1; }, 1},
    };
    for (const auto& row : rows)
    {
        // Built afresh for each row, so the damage of one row does not reach the next.
        b = ParticleBlock{};
        b.block.nParticleTypes = 2, b.block.pParticleTypes = b.types;
        b.block.nParticleEmitters = 2, b.block.pParticleEmitters = b.emitters;
        b.block.nSectors = 1, b.block.pSectors = &b.sector;
        b.sector.nParticleEmitters = 1, b.sector.pParticleEmitterArray = &b.sectorEmitter;
        b.types[0].nFrames = 2, b.types[0].ppMeshes = (ref32_t<Mesh3d_t>*)b.frames,
        b.types[0].nCollisionMesh = 1;
        b.types[1].nFrames = 2, b.types[1].ppCardTextures = (ref32_t<TexDef_t>*)b.frames;
        b.emitters[0].pType = &b.types[0], b.emitters[1].pType = &b.types[1];
        b.sectorEmitter.pType = &b.types[1];
        // The damage comes after the pointers are set, or the setup would overwrite it.
        row.damage(b);
        // The range given to the check is the whole struct, not just the `WorldBlock_t` at its
        // start, and messages about refusals are dropped because most rows expect one.
        ObjCheck_t o = {(const char*)&b, sizeof(b), "TWORLD", "World", PrintLog::Ignore};
        EXPECT_EQ(row.ok, particle_CheckWorldBlock(&o, &b.block)) << row.what;
    }
}

} // namespace
