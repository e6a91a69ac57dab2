// Tests of truck collision responses.
//
// Truck collision responses: the outcome limits, one impact sound per pair in its window, the side hit's lost
// grip, the steer-into-wall bounce, the head-on turn-out, the nitro heavy hit, the explosion launches
// agreeing across processes and a linked race's activation-managed objects leaving the truck alone.
#include "gamecore/physics/physcoll.h"

#include "platform/sys/lowmem.h"
#include "gamecore/tests/physics_fixture.h"
#include "gamecore/track/gamecoll.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"
#include "vornt/tests/sound_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A truck for the responses: its racer, world object, car and collision records.
struct PcTruck
{
    Racer_t racer{};
    WorldOb_t ob{};
    Mesh3d_t mesh{};
    PhysicsCar_t car{};
    WorldColl_t wc{};
    SysColl_t sc{};
};

PhyscollImpactEntry_t s_pcTable[2] = {{kTone, 0.2f, 200, 128, 100, 0}, {kTone, 1.0f, 250, 128, 120, 0}};
std::vector<int> s_pcPoints;

class Physcoll : public physicstest::TuningTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        physicstest::TuningTest::SetUp();
        Start();
        AddSample(kTone, samples, 22050);
        physcoll_ModuleInit();
        savedHooks = Physcoll_Hooks;
        Physcoll_Hooks = PhyscollHooks_t{};
        Physcoll_Hooks.pfnImpactTable = [](const Racer_t*, uint32_t* n)
        {
            *n = 2;
            return (const PhyscollImpactEntry_t*)s_pcTable;
        };
        Physcoll_Hooks.pfnAddCTFPoints = [](int points) { s_pcPoints.push_back(points); };
        s_pcPoints.clear();
        Gameloop_nFrameCounter = 100;
    }
    void TearDown() override
    {
        Physcoll_Hooks = savedHooks;
        Stop();
        physicstest::TuningTest::TearDown();
    }
    // Truck t at pos heading +z (angle), moving at vel, its last position one frame back along it.
    void Make(PcTruck& t, int slot, int id, const Vec3_t& pos, const Vec3_t& vel, int heading = 0)
    {
        physicstest::MakeTruckObject(&t.ob, &t.mesh, pos, heading);
        t.car = PhysicsCar_t{};
        ASSERT_EQ(1, physics_InitCar(&t.car, &t.ob, &physicstest::kWheels));
        t.racer.pCar = &t.car;
        t.racer.pWorldOb = &t.ob;
        t.racer.nSlot = (uint8_t)slot;
        t.racer.nFlags = id == GAMECOLL_ID_HUMRACER ? RACER_FLAG_HUMAN : 0;
        t.racer.Sound.nChannelMask = 0xFFFFF;
        t.wc = WorldColl_t{};
        t.wc.pWorldOb = &t.ob;
        t.wc.pGameData = &t.sc;
        t.sc = SysColl_t{};
        t.sc.Class = *gamecoll_MapObjectIdToInfo((int16_t)id);
        t.sc.pWorldColl = &t.wc;
        t.sc.pUser = &t.racer;
        t.car.pWorldColl = &t.sc;
        t.car.Body.LinearVelocity_WS = vel;
        t.car.Body.PrevPos_WS = pos;
        for (int i = 0; i < 3; i++)
            t.car.Body.PrevPos_WS.p[i] -= vel.p[i] / 30.0f;
        t.car.fSpeed = sqrtf(vel.p[0] * vel.p[0] + vel.p[2] * vel.p[2]);
        t.car.fUnitSpeed = t.car.fSpeed / t.car.fTopSpeed;
        const float h = t.car.fSpeed > 0.0f ? t.car.fSpeed : 1.0f;
        t.car.VelDir = Vec2_t{{vel.p[0] / h, vel.p[2] / h}};
        t.car.PathHeading = Vec2_t{{0.0f, 1.0f}};
        t.car.fSideFrictionRamp = 1.0f;
    }
    // A's contact with B: the point midway, the normal from B toward A.
    void Touch(PcTruck& a, PcTruck& b)
    {
        Vec3_t p, n, push = {{0, 0, 0}};
        vec3_CalcSum(&p, &a.ob.Orient.Pos, &b.ob.Orient.Pos);
        vec3_Scale1(&p, 0.5f);
        vec3_CalcSub(&n, &a.ob.Orient.Pos, &b.ob.Orient.Pos);
        vec3_Unit(&n);
        vec3_CalcScale1(&push, &n, 0.1f);
        physcoll_CarToCar(&a.wc, &b.wc, &p, &n, &push);
    }
    static int Listed()
    {
        int n = 0;
        while (sound_GetListed(n))
            n++;
        return n;
    }
    static float Speed(const Motion_t& m)
    {
        return sqrtf(m.LinearVelocity_WS.p[0] * m.LinearVelocity_WS.p[0] +
                     m.LinearVelocity_WS.p[1] * m.LinearVelocity_WS.p[1] +
                     m.LinearVelocity_WS.p[2] * m.LinearVelocity_WS.p[2]);
    }
    static float Spin(const Motion_t& m)
    {
        Vec3_t w;
        mtx3_Multi3x3TimesVec3(&w, &m.OOInertia_WS, &m.AngularMomentum_WS);
        return sqrtf(w.p[0] * w.p[0] + w.p[1] * w.p[1] + w.p[2] * w.p[2]);
    }
    LowVector<int16_t> samples = LowVector<int16_t>(1000, 3000);
    PhyscollHooks_t savedHooks{};
    PcTruck a, b;
};

TEST_F(Physcoll, TheOutcomeIsCappedAt880FeetAndFiveRadiansASecond)
{
    struct Case
    {
        Vec3_t v, w;
        float speed, spin;
    };
    const Case cases[] = {
        {{{100, 0, 0}}, {{0, 1, 0}}, 100.0f, 1.0f},
        {{{2000, 0, 0}}, {{0, 0, 0}}, 880.0f, 0.0f},
        {{{600, 600, 600}}, {{0, 20, 0}}, 880.0f, 5.0f},
        {{{0, 0, 880}}, {{3, 4, 0}}, 880.0f, 5.0f},
    };
    Make(a, 0, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 0}});
    for (const Case& c : cases)
    {
        Motion_t& m = a.car.Body;
        m.LinearVelocity_WS = c.v;
        Vec3_t L;
        motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(&L, &m, &c.w);
        m.AngularMomentum_WS = L;
        physcoll_LimitOutcome(&m);
        EXPECT_NEAR(c.speed, Speed(m), c.speed * 1e-5f);
        EXPECT_NEAR(c.spin, Spin(m), 1e-4f);
    }
}

TEST_F(Physcoll, TrucksTouchingOnConsecutiveFramesPlayOneImpactSound)
{
    Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 150}});
    Make(b, 2, GAMECOLL_ID_AI_RACER, Vec3_t{{0, 10, 12}}, Vec3_t{{0, 0, 50}});
    // frame, sounds listed after it
    const int frames[][2] = {{100, 1}, {101, 1}, {102, 1}, {103, 1}, {107, 2}, {108, 2}};
    for (const auto& f : frames)
    {
        Gameloop_nFrameCounter = (unsigned)f[0];
        Touch(a, b);
        EXPECT_EQ(f[1], Listed()) << "frame " << f[0];
        EXPECT_EQ(2u, a.car.nLastCarContactSlot);
        EXPECT_EQ(1u, b.car.nLastCarContactSlot);
    }
}

TEST_F(Physcoll, ASideHitTakesTheVictimsGripAndAGentleNudgeHardlyAny)
{
    struct Case
    {
        const char* what;
        Vec3_t velA, velB; // A moves toward B, which drives along z beside it
        float rampBelow, rampAbove;
    };
    const Case cases[] = {
        {"a hard side hit", {{150, 0, 0}}, {{0, 0, 100}}, 0.9f, -1.0f},
        {"a gentle nudge", {{5, 0, 0}}, {{0, 0, 5}}, 1.01f, 0.99f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, c.velA, 0x4000);
        Make(b, 2, GAMECOLL_ID_AI_RACER, Vec3_t{{10, 10, 0}}, c.velB);
        b.car.Body.PrevPos_WS = b.ob.Orient.Pos; // B held its line: it did not move toward A
        Touch(a, b);
        EXPECT_LT(b.car.fSideFrictionRamp, c.rampBelow);
        EXPECT_GT(b.car.fSideFrictionRamp, c.rampAbove);
        EXPECT_FLOAT_EQ(1.0f, a.car.fSideFrictionRamp) << "the hitter keeps its grip";
        for (const PhysicsTire_t& t : b.car.aTire)
            EXPECT_GT(t.fSlipState, 0.0f);
        EXPECT_LE(Speed(a.car.Body), 880.0f);
        EXPECT_LE(Spin(b.car.Body), 5.0001f);
    }
}

// Two computer trucks overlapping side by side for several frames in a row, as the collision pass sees a
// pair that stays in touch: only a pair still closing gets the impulse, which leaves it parting no faster
// than it closed; a parting or resting pair keeps its speeds, however often the contact is reported.
TEST_F(Physcoll, ComputerTrucksPartingOrRestingKeepTheirSpeedsAndClosingOnesBounceApart)
{
    struct Case
    {
        const char* what;
        float closing; // ft/s at which A runs toward B across the road (negative: away from it)
        bool bounced;  // the first contact changed the speeds
    };
    const Case cases[] = {
        {"parting at 10 ft/s", -10.0f, false}, {"parting at 200 ft/s", -200.0f, false},
        {"side by side", 0.0f, false},         {"closing at 10 ft/s", 10.0f, true},
        {"closing at 150 ft/s", 150.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A on B's left (-x), both running along z; B drifts toward A at the same rate as A toward B.
        Make(a, 1, GAMECOLL_ID_AI_RACER, Vec3_t{{-6, 10, 0}}, Vec3_t{{c.closing / 2, 0, 300}});
        Make(b, 2, GAMECOLL_ID_AI_RACER, Vec3_t{{6, 10, 0}}, Vec3_t{{-c.closing / 2, 0, 300}});
        Vec3_t P = {{0, 10, 0}}, N = {{-1, 0, 0}}, push = {{0, 0, 0}}; // from B toward A
        const float before = b.car.Body.LinearVelocity_WS.p[0] - a.car.Body.LinearVelocity_WS.p[0];
        for (int frame = 0; frame < 4; frame++)
        {
            Gameloop_nFrameCounter = 100u + (unsigned)frame;
            const Vec3_t va = a.car.Body.LinearVelocity_WS, vb = b.car.Body.LinearVelocity_WS;
            EXPECT_EQ(0, physcoll_AIToAI(&a.wc, &b.wc, &P, &N, &push));
            const bool changed = memcmp(&va, &a.car.Body.LinearVelocity_WS, sizeof va) != 0 ||
                                 memcmp(&vb, &b.car.Body.LinearVelocity_WS, sizeof vb) != 0;
            EXPECT_EQ(frame == 0 && c.bounced, changed) << "frame " << frame;
            EXPECT_EQ(2u, a.car.nLastCarContactSlot);
            EXPECT_EQ(1u, b.car.nLastCarContactSlot);
        }
        // The parting speed across the contact after the contacts: the same for a parting or resting pair; a
        // closing pair parts, at no more than it closed.
        const float after = b.car.Body.LinearVelocity_WS.p[0] - a.car.Body.LinearVelocity_WS.p[0];
        if (c.bounced)
        {
            EXPECT_GT(after, 0.0f) << "parting";
            EXPECT_LE(after, -before * 1.001f) << "no faster than it closed";
        }
        else
            EXPECT_FLOAT_EQ(before, after);
        EXPECT_LE(Speed(a.car.Body), 301.0f + std::fabs(c.closing));
        EXPECT_LE(Speed(b.car.Body), 301.0f + std::fabs(c.closing));
    }
}

TEST_F(Physcoll, SteeringIntoAWallBouncesHarderAndAHeadOnHitTurnsAlongIt)
{
    // The wall on the truck's right (+x), its normal toward -x; the truck runs along z drifting into it.
    // The wall on the truck's right (+x), its normal toward -x; the truck runs along z drifting into it.
    Surface_t* wall = surface_GetSurface(1);
    ASSERT_NE(nullptr, wall);
    const Surface_t saved = *wall;
    wall->nFlags = 0x10;
    auto hit = [this](float steer)
    {
        Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{60, 0, 100}});
        a.car.SteerRot.m[2][0] = steer;
        Vec3_t P = {{3, 10, 0}}, push = {{-0.1f, 0, 0}}, N = {{-1, 0, 0}};
        physcoll_ObjectToTerrainHandler(&a.racer, &P, &push, &N, 1);
        return a.car.Body.LinearVelocity_WS.p[0];
    };
    const float into = hit(0.5f), straight = hit(0.0f), away = hit(-0.5f);
    EXPECT_LT(into, straight) << "steering into the wall throws the truck off harder";
    EXPECT_FLOAT_EQ(straight, away) << "steering away takes nothing off";
    EXPECT_LT(straight, 0.0f);

    // Head on: the truck turns along the wall, toward its lane's side.
    float yaw[2];
    for (int right = 0; right < 2; right++)
    {
        Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 120}});
        a.car.fLane = right ? 0.9f : 0.1f;
        a.car.nContact = 0xF;
        Vec3_t P = {{0, 10, 8}}, push = {{0, 0, -0.1f}}, N = {{0, 0, -1}};
        physcoll_ObjectToTerrainHandler(&a.racer, &P, &push, &N, 1);
        yaw[right] = a.car.Body.AngularMomentum_WS.p[1];
        EXPECT_NE(0.0f, a.car.fTurnout);
        EXPECT_FLOAT_EQ(-1.0f, a.car.WallDir.p[2]);
        EXPECT_LE(Spin(a.car.Body), 5.0001f);
    }
    EXPECT_LT(yaw[0] * yaw[1], 0.0f) << "the lane decides which way it turns";
    *wall = saved;
}

TEST_F(Physcoll, ANitroHeavyHitUndoesTheImpulseTumblesTheVictimAndScoresInADerby)
{
    for (int derby = 0; derby < 2; derby++)
    {
        SCOPED_TRACE(derby);
        static int s_gameType;
        s_gameType = derby ? 1 : 2;
        Physcoll_Hooks.pfnGameType = [] { return s_gameType; };
        s_pcPoints.clear();
        Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 200}});
        Make(b, 2, GAMECOLL_ID_AI_RACER, Vec3_t{{0, 10, 12}}, Vec3_t{{0, 0, 60}});
        a.racer.nFlags |= RACER_FLAG_PLAYER;
        a.car.nFlags |= PHYSICS_FLAG_HEAVY_HIT;
        const Vec3_t before = a.car.Body.LinearVelocity_WS;
        const Vec3_t posA = a.ob.Orient.Pos;
        Touch(a, b);
        EXPECT_EQ(0, memcmp(&before, &a.car.Body.LinearVelocity_WS, sizeof before)) << "the impulse undone";
        EXPECT_EQ(0, memcmp(&posA, &a.ob.Orient.Pos, sizeof posA)) << "the attacker does not give way";
        EXPECT_NE(0u, b.car.nFlags & PHYSICS_FLAG_HEAVY_TUMBLE);
        EXPECT_EQ(&a.racer, b.racer.pHeavyHitBy);
        EXPECT_EQ(derby ? std::vector<int>{200} : std::vector<int>{}, s_pcPoints);
        EXPECT_EQ(derby, a.racer.nTagHighlightFrames);
    }
}

TEST_F(Physcoll, TheExplosionLaunchesAreTheSameBitsInTwoProcesses)
{
    Make(a, 1, GAMECOLL_ID_AI_RACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 100}});
    Make(b, 2, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 30}}, Vec3_t{{0, 0, 150}});
    WorldOb_t wreck{};
    Motion_t wreckBody{};
    Mtx3_t ooI;
    mtx3_Identity(&ooI);
    motion_InitializeBody(&wreckBody, &wreck.Orient, &ooI, 500.0f, MOTION_NO_ROTATION, -32.0f);
    wreck.pMotion = &wreckBody;
    auto launch = [&](unsigned char* out)
    {
        xmath_sync_Seed(0x1234567u);
        physcoll_ExplodeAICarPhase1(&a.car, &b.car);
        EXPECT_NE(0u, a.car.nFlags & PHYSCOLL_EXPLODING);
        memcpy(out, &a.car.Body, sizeof(Motion_t));
        physcoll_ExplodeAICarPhase2(&a.car, &wreck);
        EXPECT_EQ(0u, a.car.nFlags & PHYSCOLL_EXPLODING);
        memcpy(out + sizeof(Motion_t), &wreckBody.LinearVelocity_WS, sizeof(Vec3_t));
    };
    unsigned char mine[sizeof(Motion_t) + sizeof(Vec3_t)], theirs[sizeof mine];
    const Motion_t start = a.car.Body;
    int pipefd[2];
    ASSERT_EQ(0, pipe(pipefd));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        unsigned char out[sizeof mine];
        launch(out);
        ssize_t n = write(pipefd[1], out, sizeof out);
        _exit(n == (ssize_t)sizeof out ? 0 : 1);
    }
    close(pipefd[1]);
    launch(mine);
    size_t got = 0;
    while (got < sizeof theirs)
    {
        ssize_t n = read(pipefd[0], theirs + got, sizeof theirs - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(sizeof theirs, got);
    EXPECT_EQ(0, memcmp(mine, theirs, sizeof mine));
    // The launch threw the truck up and ahead, within the limits.
    const Motion_t* flown = (const Motion_t*)mine;
    EXPECT_GT(flown->LinearVelocity_WS.p[1], 100.0f);
    EXPECT_LE(Speed(*flown), 880.0f * 1.00001f);
    EXPECT_NE(0, memcmp(&start.LinearVelocity_WS, &flown->LinearVelocity_WS, sizeof(Vec3_t)));
    EXPECT_GT(wreckBody.LinearVelocity_WS.p[1], 0.0f);
    EXPECT_EQ(0u, wreckBody.nFlags & MOTION_NO_ROTATION) << "the wreck tumbles";
}

TEST_F(Physcoll, InALinkedRaceAnActivationManagedObjectLeavesTheTruckAlone)
{
    static int s_linked;
    Physcoll_Hooks.pfnLinked = [] { return s_linked; };
    for (s_linked = 0; s_linked < 2; s_linked++)
    {
        SCOPED_TRACE(s_linked);
        Make(a, 1, GAMECOLL_ID_HUMRACER, Vec3_t{{0, 10, 0}}, Vec3_t{{0, 0, 150}});
        // As after a drive step, the spin it carries is not yet worked out from its momentum.
        a.car.Body.AngularMomentum_WS.p[1] = 1.0f / a.car.Body.OOInertia_WS.m[1][1];
        WorldOb_t barrel{};
        Motion_t body{};
        Mesh3d_t mesh{};
        worldob_InitMesh(&barrel, &mesh);
        barrel.Orient.Pos = Vec3_t{{0, 10, 10}};
        Mtx3_t ooI;
        mtx3_Identity(&ooI);
        motion_InitializeBody(&body, &barrel.Orient, &ooI, 50.0f, 0, -32.0f);
        barrel.pMotion = &body;
        barrel.nFlags |= WORLDOB_FLAG_ACTIVATION;
        WorldColl_t wc{};
        wc.pWorldOb = &barrel;
        SysColl_t sc{};
        sc.Class = *gamecoll_MapObjectIdToInfo(23);
        wc.pGameData = &sc;
        const PhysicsCar_t carBefore = a.car;
        const Orient_t poseBefore = a.ob.Orient;
        Vec3_t P = {{0, 10, 5}}, N = {{0, 0, -1}}, push = {{0, 0, -0.2f}};
        physcoll_CollideHumanToOb(&a.wc, &wc, &P, &N, &push);
        EXPECT_GT(body.LinearVelocity_WS.p[2], 0.0f) << "the barrel is knocked away either way";
        const bool same = memcmp(&carBefore, &a.car, sizeof carBefore) == 0 &&
                          memcmp(&poseBefore, &a.ob.Orient, sizeof poseBefore) == 0;
        EXPECT_EQ(s_linked == 1, same);
    }
}
} // namespace
