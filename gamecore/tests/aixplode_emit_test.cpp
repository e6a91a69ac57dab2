// Tests of computer trucks' smoke and flame emitters.
//
// Computer trucks' smoke and flames: the pulses' lengths from the damage, black smoke past a row's range,
// one lasting flame per wreck row, the set-up refusals and the plane and cone constraints.
#include "gamecore/physics/physics.h"
#include "testsupport/lowtest.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/race/race.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/particle.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class AixplodeEmit : public LowTest
{
  protected:
    void SetUp() override
    {
        xmath_ModuleInit();
        xfm_Reset(); // no camera on the transform stack, whatever camera an earlier test left there
        particle_ModuleInit();
        smoke.nId = AIXPLODE_SMOKE_TYPE;
        flame.nId = AIXPLODE_FLAME_TYPE;
        types[0] = &smoke;
        types[1] = &flame;
        particle_AttachTypes(types, 2);
        aixplode_CopyLayouts();
        Race_pCurrentRace = nullptr;
        orient_ZeroRotAndPos(&truck.Orient);
        orient_ZeroRotAndPos(&racer.Ai.Wreck.Orient);
        racer.pWorldOb = &truck;
        racer.pCar = &car;
        user.pRacer = &racer;
        emitter.pUserData = &user;
        emitter.pType = &smoke;
    }
    void TearDown() override
    {
        particle_AttachTypes(nullptr, 0);
        particle_bPerFrameCallback = 0;
    }
    // One frame of the emitter's per-frame call.
    void Frame()
    {
        particle_bPerFrameCallback = 1;
        aixplode_EmitterCB(&emitter);
        particle_bPerFrameCallback = 0;
    }
    // Sets the emitter up as row of layout 0.
    const AixplodeEmitterRow_t* UseRow(int row)
    {
        emitter.nId = (uint32_t)row << 24;
        return &aixplode_trucksEmmiterInfo[0].pRows[row];
    }
    // The lengths of the first emitting and pausing runs over frames frames.
    void Runs(int frames, std::vector<int>* on, std::vector<int>* off)
    {
        int run = 0, open = emitter.nCount != 0;
        for (int f = 0; f < frames; f++)
        {
            Frame();
            int now = emitter.nCount != 0 && user.nCountdown > 0;
            if (now == open)
                run++;
            else
            {
                (open ? on : off)->push_back(run);
                open = now;
                run = 1;
            }
        }
    }
    ParticleType_t smoke{}, flame{};
    ParticleType_t* types[2] = {};
    WorldOb_t truck{};
    PhysicsCar_t car{};
    Racer_t racer{};
    AixplodeEmitterUser_t user{};
    ParticleEmitter_t emitter{};
};

TEST_F(AixplodeEmit, PulsesAreShortWithLongGapsAtLowDamageAndNearlyContinuousNearTheTop)
{
    const AixplodeEmitterRow_t* row = UseRow(0);
    ASSERT_GE(row->nKind, 0);
    const float range = row->fDamageMax - row->fDamageMin;
    // Damage as a share of the row's range, and the longest emitting and pausing runs it allows (frames,
    // r x span x 243 + 7 with r below 1).
    struct Case
    {
        float fShare;
        int nMaxOn, nMaxOff, nMinOff;
    } cases[] = {
        {0.02f, 7 + 5, 7 + 243, 7},  // low: short puffs, gaps of up to about 250 frames
        {0.25f, 7 + 61, 7 + 122, 7}, // a quarter: a quarter-span puff, a half-span gap
        {0.98f, 7 + 239, 7 + 10, 7}, // near the top: long emission, short gaps (smoke going on between)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fShare);
        user = AixplodeEmitterUser_t{&racer, 0, 0, 0, 0, 0};
        emitter.nCount = 0;
        racer.Ai.nExplodePhase = 0;
        racer.Ai.fDamage = row->fDamageMin + c.fShare * range;
        std::vector<int> on, off;
        Runs(3000, &on, &off);
        ASSERT_GE(on.size(), 3u);
        ASSERT_GE(off.size(), 3u);
        for (size_t i = 1; i < on.size(); i++) // the first run started from a fresh rise
            EXPECT_LE(on[i], c.nMaxOn);
        for (size_t i = 1; i < off.size(); i++)
        {
            EXPECT_LE(off[i], c.nMaxOff);
            EXPECT_GE(off[i], c.nMinOff);
        }
    }
}

TEST_F(AixplodeEmit, AtOrPastTheTopARowDoesNotOpenAndItsSmokeIsBlack)
{
    const AixplodeEmitterRow_t* row = UseRow(0);
    racer.Ai.fDamage = row->fDamageMax;
    for (int f = 0; f < 400; f++)
        Frame();
    EXPECT_EQ(0, emitter.nCount) << "a closed row stays closed";
    // An emission of a row left open is black.
    Particle_t p{};
    emitter.pCurrent = &p;
    aixplode_EmitterCB(&emitter);
    EXPECT_TRUE(p.nFlags & PARTICLE_FLAG_OWN_COLOR);
    EXPECT_EQ(0.0f, p.afColor[0]);
    EXPECT_EQ(0.0f, p.afColor[2]);
    // Below the range the row's own colour.
    racer.Ai.fDamage = row->fDamageMin;
    aixplode_EmitterCB(&emitter);
    EXPECT_FLOAT_EQ(aixplode_stdEmits[row->nStd].afColour[0], p.afColor[0]);
    EXPECT_EQ(&racer, p.pOwner);
    EXPECT_EQ(1u, p.nUserState);
}

TEST_F(AixplodeEmit, AnExplodedTruckLightsOneFlamePerWreckRowThenItsFlamesAreLit)
{
    int wreckRow = -1, bodyRow = -1;
    for (int i = 0; i < aixplode_trucksEmmiterInfo[0].nCount; i++)
        (aixplode_trucksEmmiterInfo[0].pRows[i].nKind < 0 ? wreckRow : bodyRow) = i;
    ASSERT_GE(wreckRow, 0);
    ASSERT_GE(bodyRow, 0);
    racer.Ai.nExplodePhase = AIXPLODE_EXPLODED;
    // A body row closes.
    UseRow(bodyRow);
    emitter.nCount = 1;
    Frame();
    EXPECT_EQ(0, emitter.nCount);
    EXPECT_EQ(0u, particle_CountLive());
    // The wreck row opens with one flame; the next frame marks the flames lit and adds none.
    UseRow(wreckRow);
    emitter.nCount = 0;
    Frame();
    EXPECT_EQ(1, emitter.nCount);
    EXPECT_EQ(1u, particle_CountLive());
    Particle_t* f = particle_NextLive(nullptr);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(&flame, f->pType);
    EXPECT_EQ(PARTICLE_LIFE_ENDLESS, f->nLife);
    EXPECT_EQ(AIXPLODE_EXPLODED, racer.Ai.nExplodePhase);
    Frame();
    EXPECT_EQ(AIXPLODE_FLAME_LIT, racer.Ai.nExplodePhase);
    EXPECT_EQ(1u, particle_CountLive());
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(1u, particle_CountLive());
    // The flame keeps 5 feet over its emitter.
    emitter.Pos = Vec3_t{{10.0f, 2.0f, -4.0f}};
    aixplode_FlameParticleCB(f);
    EXPECT_FLOAT_EQ(7.0f, f->Orient.Pos.p[1]);
    EXPECT_FLOAT_EQ(10.0f, f->Orient.Pos.p[0]);
}

TEST_F(AixplodeEmit, HumansAndThePlayerAreLeftAloneOutsideTheDerby)
{
    const AixplodeEmitterRow_t* row = UseRow(0);
    racer.Ai.fDamage = 0.5f * (row->fDamageMin + row->fDamageMax);
    racer.nFlags = RACER_FLAG_HUMAN;
    for (int f = 0; f < 50; f++)
        Frame();
    EXPECT_EQ(0, emitter.nCount);
    EXPECT_EQ(0, user.nCountdown);
}

TEST_F(AixplodeEmit, SetUpNeedsTheSmokeTypeAndAKnownTruck)
{
    racer.Ai.fDamage = 0.7f;
    particle_AttachTypes(nullptr, 0);
    EXPECT_EQ(-1, aixplode_emittersInit(&racer));
    EXPECT_FLOAT_EQ(0.7f, racer.Ai.fDamage);
    particle_AttachTypes(types, 2);
    racer.nWobId = AIXPLODE_NUM_LAYOUTS;
    EXPECT_EQ(0, aixplode_emittersInit(&racer));
    EXPECT_EQ(0.0f, racer.Ai.fDamage);
    EXPECT_EQ(2, smoke.nWorkFcn) << "the smoke work";
}

TEST(AixplodeConstrain, ThePlaneHoldsAPointInsideItsRectangleAndLetsGoOutside)
{
    const Vec3_t origin = {{0.0f, 0.0f, 0.0f}};
    const float xl[2] = {4.0f, -4.0f}, yl[2] = {6.0f, -6.0f};
    struct Case
    {
        Vec3_t In;
        int bBounded;
        int nResult;
        float fZ; // z after the call
    } cases[] = {
        {{{1.0f, 1.0f, 2.0f}}, 1, 1, 2.0f},           // in front: free
        {{{1.0f, 1.0f, -2.0f}}, 1, 1, 1.1920929e-7f}, // behind inside: put just in front
        {{{5.0f, 1.0f, -2.0f}}, 1, 0, -2.0f},         // behind outside: let go
        {{{1.0f, 1.0f, -2.0f}}, 0, 0, -2.0f},         // unbounded behind: nothing moves
        {{{1.0f, 1.0f, 0.0f}}, 0, 1, 0.0f},           // unbounded on the plane
    };
    for (const Case& c : cases)
    {
        Vec3_t p = c.In;
        EXPECT_EQ(c.nResult,
                  aixplode_ConstrainPointToPlane(&origin, 0, 0, 0, xl, yl, &p, nullptr, c.bBounded));
        EXPECT_FLOAT_EQ(c.fZ, p.p[2]);
        EXPECT_FLOAT_EQ(c.In.p[0], p.p[0]);
    }
    // Turned a quarter about x the plane faces up: a point below it inside is lifted onto it.
    Vec3_t below = {{1.0f, -3.0f, 1.0f}};
    EXPECT_EQ(1, aixplode_ConstrainPointToPlane(&origin, 49152, 0, 0, xl, yl, &below, nullptr, 1));
    EXPECT_NEAR(0.0f, below.p[1], 1e-5f);
}

TEST(AixplodeConstrain, TheConePullsAPointAheadOfItsApexToTheRadius)
{
    const Vec3_t apex = {{0.0f, 0.0f, 0.0f}}, axis = {{0.0f, 1.0f, 0.0f}};
    Vec3_t far = {{6.0f, 5.0f, 0.0f}};
    aixplode_ConstrainPointToCone(&apex, &axis, nullptr, &far, 2.0f);
    EXPECT_FLOAT_EQ(2.0f, far.p[0]);
    EXPECT_FLOAT_EQ(5.0f, far.p[1]);
    Vec3_t inside = {{1.0f, 5.0f, 0.0f}};
    aixplode_ConstrainPointToCone(&apex, &axis, nullptr, &inside, 2.0f);
    EXPECT_FLOAT_EQ(1.0f, inside.p[0]);
    Vec3_t behind = {{6.0f, -1.0f, 0.0f}};
    aixplode_ConstrainPointToCone(&apex, &axis, nullptr, &behind, 2.0f);
    EXPECT_FLOAT_EQ(6.0f, behind.p[0]);
}
} // namespace
