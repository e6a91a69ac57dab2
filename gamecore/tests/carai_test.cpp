// Tests of the computer drivers' solver, hints, lists, damage and difficulty.
//
// Computer drivers: the section solver on hand-made sections with a small synthetic trajectory table, the
// check of prediction data, hint decoding and look-ahead, the racer lists, collision damage and explosions,
// and the score scale of the difficulty figures.
#include "gamecore/race/carai.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/operator.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racestat.h"
#include "gamecore/track/powerup.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr float kCaiPi = 3.14159265f;

// The computer drivers' reset on a game heap and object loader of this file's own, whatever arena a test
// before gave them and freed: the reset builds the explosion parts' pool there and looks up their models, as
// the game's reset does in the game block.
void CaiReset()
{
    static LowVector<uint8_t> s_arena(1u << 20);
    gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0);
    obsys_ModuleInit(); // the loader's objects lay in the arena given before
    carAI_Reset();
}

// A trajectory table: per speed set and setting, 180 / 10 samples of a circle whose radius shrinks with
// the setting (the hardest turns tightest) and grows with the speed.
struct CaiTable
{
    CarAIPredictHeader_t h;
    LowVector<CarAIPoint_t> pts;
};

CaiTable CaiMakeTable(int settings, const std::vector<float>& speeds, float r0)
{
    CaiTable t;
    t.h = {10, settings, (int)speeds.size(), 0};
    for (float v : speeds)
        for (int k = 0; k < settings; k++)
        {
            float R = r0 * (float)settings / (float)(k + 1) * (v / 200.0f);
            for (int i = 0; i < 18; i++)
            {
                float th = (float)(i + 1) * 10.0f * kCaiPi / 180.0f;
                t.pts.push_back({R * (1.0f - cosf(th)), R * sinf(th), R * th / v * 30.0f});
            }
        }
    return t;
}

Vec2_t CaiV(float x, float z)
{
    Vec2_t v;
    v.p[0] = x;
    v.p[1] = z;
    return v;
}

// Two sections in the truck's frame (truck at the origin facing +z): the first from an entry edge across
// z = 0 centred on cx to an exit edge L0 feet along the heading a (degrees), turned to heading b; the second
// 300 ft straight on along b. Width 40. mirror flips every x (the same road turning left).
struct CaiRoad
{
    CarAISection_t s[2];
    Vec2_t D, P;
    float angle, side;
};

void CaiEdge(float cx, float cz, float h, Vec2_t* l, Vec2_t* r)
{
    float c = cosf(h), s = sinf(h);
    *l = CaiV(cx - 20.0f * c, cz + 20.0f * s);
    *r = CaiV(cx + 20.0f * c, cz - 20.0f * s);
}

CaiRoad CaiMakeRoad(float cx, float L0, float aDeg, float bDeg, bool mirror)
{
    CaiRoad road;
    float a = aDeg * kCaiPi / 180.0f, b = bDeg * kCaiPi / 180.0f;
    float c1x = cx + L0 * sinf(a), c1z = L0 * cosf(a);
    float c2x = c1x + 300.0f * sinf(b), c2z = c1z + 300.0f * cosf(b);
    Vec2_t l0, r0, l1, r1, l2, r2;
    CaiEdge(cx, 0.0f, 0.0f, &l0, &r0);
    CaiEdge(c1x, c1z, b, &l1, &r1);
    CaiEdge(c2x, c2z, b, &l2, &r2);
    Vec2_t c[2][4] = {{l0, r0, r1, l1}, {l1, r1, r2, l2}};
    Vec2_t P = CaiV(cx, 0.0f), V = CaiV(c1x - cx, c1z);
    if (mirror)
    {
        for (auto& sec : c)
            for (Vec2_t& p : sec)
                p.p[0] = -p.p[0];
        // mirrored, the left and right ends of each edge change places
        for (auto& sec : c)
        {
            std::swap(sec[0], sec[1]);
            std::swap(sec[2], sec[3]);
        }
        P.p[0] = -P.p[0];
        V.p[0] = -V.p[0];
    }
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 4; k++)
            road.s[i].aCorner[k] = c[i][k];
    float m = sqrtf(V.p[0] * V.p[0] + V.p[1] * V.p[1]);
    road.D = CaiV(-V.p[1] / m, V.p[0] / m);
    road.P = P;
    road.angle = atan2f(fabsf(V.p[0]), V.p[1]) * 180.0f / kCaiPi;
    road.side = V.p[0] >= 0.0f ? 1.0f : 0.0f;
    return road;
}

class CarAISolver : public LowTest
{
  protected:
    void SetUp() override
    {
        static LowVector<uint8_t> s_arena(1u << 20);
        gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0);
        obsys_ModuleInit();
    }
    // The solver on a road with the table's first speed set; the loader's mark is checked around the call.
    float Solve(const CaiRoad& road, const CaiTable& t, float angle, int found = 1, float slip = 0.0f)
    {
        int count = 2;
        unsigned mark = obsys_StartFrame();
        float r =
            carAI_GenerateAlternateSteer3(&road.D, &road.P, road.s, angle, 1.0f / (float)t.h.settings, &t.h,
                                          t.pts.data(), road.side, found, 0, 0, &count, 1.0f, slip);
        EXPECT_EQ(mark, obsys_StartFrame()) << "the working memory is released";
        return r;
    }
};

TEST_F(CarAISolver, SectionCasesAndTheirMirrorImages)
{
    const CaiTable t = CaiMakeTable(4, {200.0f}, 150.0f);
    struct Case
    {
        const char* what;
        float cx, L0, a, b;
        float want; // NAN: a steering value in 0..1 whose mirror is its negative
    } cases[] = {
        {"a short sharp turn: even the hardest setting runs wide", 0.0f, 60.0f, 80.0f, 80.0f, 1.0f},
        {"a long gentle bend that straightens: every setting cuts inside", 0.0f, 400.0f, 8.0f, 0.0f, -101.0f},
        {"a gentle bend that goes on", 0.0f, 60.0f, 8.0f, 0.0f, NAN},
        {"a medium bend, the truck left of the middle", 0.0f, 60.0f, 20.0f, 0.0f, NAN},
        {"a bend that turns on, the truck left of the middle", -15.0f, 150.0f, 20.0f, 20.0f, NAN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaiRoad right = CaiMakeRoad(c.cx, c.L0, c.a, c.b, false);
        CaiRoad left = CaiMakeRoad(c.cx, c.L0, c.a, c.b, true);
        ASSERT_EQ(1.0f, right.side);
        ASSERT_EQ(0.0f, left.side);
        float r = Solve(right, t, right.angle);
        float l = Solve(left, t, left.angle);
        if (std::isnan(c.want))
        {
            EXPECT_GT(r, 0.0f);
            EXPECT_LE(r, 1.0f);
        }
        else
            EXPECT_EQ(c.want, r);
        if (r >= -1.0f)
            EXPECT_FLOAT_EQ(-r, l) << "a left turn steers the mirror image";
        else
            EXPECT_EQ(r, l) << "a failure is the same either way";
    }
}

TEST_F(CarAISolver, EarlyAnswersAndTheSlipShift)
{
    const CaiTable t = CaiMakeTable(4, {200.0f}, 150.0f);
    CaiRoad road = CaiMakeRoad(0.0f, 60.0f, 20.0f, 0.0f, false);
    EXPECT_EQ(-1000.0f, Solve(road, t, 4.9f)) << "under 5 degrees no steering is needed";
    EXPECT_EQ(-1000.0f, Solve(road, t, NAN));
    EXPECT_EQ(-2000.0f, Solve(road, t, 180.0f));
    EXPECT_EQ(-1001.0f, Solve(road, t, road.angle, 0)) << "not found on the path";
    float plain = Solve(road, t, road.angle);
    ASSERT_GT(plain, 0.0f);
    EXPECT_GE(Solve(road, t, road.angle, 1, 0.25f), plain) << "a positive slip steers harder";
    EXPECT_LE(Solve(road, t, road.angle, 1, -0.25f), plain);
    // The boundary codes of single trajectories in a plain square section.
    CarAISection_t sq;
    sq.aCorner[0] = CaiV(-20.0f, 0.0f), sq.aCorner[1] = CaiV(20.0f, 0.0f);
    sq.aCorner[2] = CaiV(20.0f, 100.0f), sq.aCorner[3] = CaiV(-20.0f, 100.0f);
    struct Traj
    {
        float x, z;
        float side;
        int code;
    } trajs[] = {
        {0.0f, 50.0f, 1.0f, -1},  {-40.0f, 50.0f, 1.0f, 0}, {40.0f, 50.0f, 1.0f, 1},
        {-40.0f, 50.0f, 0.0f, 1}, {0.0f, 150.0f, 1.0f, 2},  {0.0f, -50.0f, 1.0f, 3},
    };
    for (const Traj& tr : trajs)
    {
        CarAIPoint_t p[2] = {{0.0f, 1.0f, 1.0f}, {tr.x, tr.z, 2.0f}};
        CarAIBounds_t out = {-9, -9};
        EXPECT_EQ(0, carAI_DetermineBoundsIntersection(&sq, 1, p, 2, &out, tr.side));
        EXPECT_EQ(tr.code, out.nCode) << tr.x << "," << tr.z;
        EXPECT_EQ(0, out.nSection);
    }
}

// The sectors of a road made by CaiMakeRoad, for the steering of a whole truck: edges across the road at
// its start, the end of the first section and the end of the second, their guide spans the whole width.
struct CaiPath
{
    PathEdge_t e[3];
    PathSector_t s[2];
};

void CaiMakePath(const CaiRoad& road, CaiPath* path)
{
    const Vec2_t ends[3][2] = {{road.s[0].aCorner[0], road.s[0].aCorner[1]},
                               {road.s[0].aCorner[3], road.s[0].aCorner[2]},
                               {road.s[1].aCorner[3], road.s[1].aCorner[2]}};
    for (int i = 0; i < 3; i++)
    {
        PathEdge_t& e = path->e[i];
        e = {};
        e.LeftPoint = ends[i][0];
        float dx = ends[i][1].p[0] - ends[i][0].p[0], dz = ends[i][1].p[1] - ends[i][0].p[1];
        e.fLength = e.fGuideLength = e.fFlowLength = sqrtf(dx * dx + dz * dz);
        e.UnitDir = CaiV(dx / e.fLength, dz / e.fLength);
    }
    for (int i = 0; i < 2; i++)
    {
        path->s[i] = {};
        path->s[i].pFrontEdge = &path->e[i];
        path->s[i].pBackEdge = &path->e[i + 1];
    }
    path->s[0].pNext = &path->s[1];
    path->s[1].pPrev = &path->s[0];
}

TEST_F(CarAISolver, TwoSpeedSetsBlendByTheTrucksSpeed)
{
    // The steering of a truck at the start of the road, facing +z, on a table of the speed sets given. Each
    // set's own speed is what its first sample measures (its chord over its time).
    auto steer = [&](const CaiTable& t, const CaiRoad& road, float speed)
    {
        CaiPath path;
        CaiMakePath(road, &path);
        LowBox<Racer_t> racer;
        racer->Ai.pAiData = (void*)&t.h;
        racer->Ai.pAiPoints = (void*)t.pts.data();
        Vec3_t pos = {{0.0f, 0.0f, 0.0f}}, vel = {{0.0f, 0.0f, speed}};
        Vec2_t facing = CaiV(0.0f, 1.0f);
        CarAISteer_t out = {-5.0f};
        unsigned mark = obsys_StartFrame();
        EXPECT_EQ(0, carAI_GenerateAlternateSteer(racer.get(), &path.s[0], &pos, &vel, &facing, 1, 0, &out,
                                                  0.5f, 0.0f));
        EXPECT_EQ(mark, obsys_StartFrame()) << "the working memory is released";
        return out.fSteer;
    };
    auto setSpeed = [](const CaiTable& t, int set)
    {
        const CarAIPoint_t& p = t.pts[(size_t)set * t.h.settings * 18];
        return sqrtf(p.x * p.x + p.z * p.z) / p.t * 30.0f;
    };
    const CaiTable slow = CaiMakeTable(4, {150.0f}, 150.0f), fast = CaiMakeTable(4, {250.0f}, 150.0f);
    const CaiTable both = CaiMakeTable(4, {150.0f, 250.0f}, 150.0f),
                   reversed = CaiMakeTable(4, {250.0f, 150.0f}, 150.0f),
                   three = CaiMakeTable(4, {100.0f, 150.0f, 250.0f}, 150.0f);
    const float vSlow = setSpeed(both, 0), vFast = setSpeed(both, 1);
    ASSERT_FLOAT_EQ(vSlow, setSpeed(slow, 0));
    ASSERT_FLOAT_EQ(vFast, setSpeed(fast, 0));
    for (bool mirror : {false, true})
    {
        SCOPED_TRACE(mirror ? "turning left" : "turning right");
        const CaiRoad road = CaiMakeRoad(0.0f, 60.0f, 20.0f, 0.0f, mirror);
        const float sign = mirror ? -1.0f : 1.0f;
        const float a = steer(slow, road, vSlow), b = steer(fast, road, vFast);
        ASSERT_GT(sign * a, 0.0f);
        ASSERT_GT(sign * b, 0.0f);
        ASSERT_GT(fabsf(a - b), 1e-3f) << "the two sets steer differently on this road";
        struct Case
        {
            const char* what;
            const CaiTable* table;
            float speed;
            float want; // NAN: strictly between the two sets' values
        } cases[] = {
            {"exactly set 1's speed gives set 1's value", &both, vSlow, a},
            {"exactly set 2's speed gives set 2's value", &both, vFast, b},
            {"the sets listed fastest first", &reversed, vSlow, a},
            {"the sets listed fastest first, at set 1's speed", &reversed, vFast, b},
            {"a third, slower set changes nothing at set 2's speed", &three, vFast, b},
            {"between the two speeds, a blend", &both, 0.5f * (vSlow + vFast), NAN},
            {"between them, sets listed fastest first", &reversed, 0.5f * (vSlow + vFast), NAN},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const float r = steer(*c.table, road, c.speed);
            if (std::isnan(c.want))
            {
                EXPECT_GT(r, std::min(a, b));
                EXPECT_LT(r, std::max(a, b));
            }
            else
                EXPECT_FLOAT_EQ(c.want, r);
        }
        EXPECT_FLOAT_EQ(steer(both, road, 0.5f * (vSlow + vFast)),
                        steer(reversed, road, 0.5f * (vSlow + vFast)))
            << "the order of the sets in the table does not matter";
    }
}

TEST(CarAIPrediction, PointsOfAnAngleAndBlends)
{
    const CaiTable t = CaiMakeTable(1, {200.0f}, 100.0f);
    struct Case
    {
        float angle;
        int code;
        float fromSample; // the point's position between samples (sample index + share)
    } cases[] = {
        {5.0f, 0, -0.5f},  // half of sample 0, from the origin
        {10.0f, 0, 0.0f},  // sample 0 at its own angle, from the origin
        {25.0f, -2, 1.5f}, // between samples 1 and 2
        {40.0f, -3, 3.0f}, // sample 3 exactly (the bracket's end)
        {29.995f, 3, 2.0f},
    };
    for (const Case& c : cases)
    {
        CarAIPoint_t out;
        EXPECT_EQ(c.code, carAI_GetPredictedAnglePoint(c.angle, &t.h, t.pts.data(), &out, 0.1f)) << c.angle;
        int i = (int)floorf(c.fromSample);
        float w = c.fromSample - (float)i;
        CarAIPoint_t a = i < 0 ? CarAIPoint_t{0, 0, 0} : t.pts[i], b = t.pts[i + 1];
        EXPECT_NEAR(a.x + w * (b.x - a.x), out.x, 0.01f) << c.angle;
        EXPECT_NEAR(a.z + w * (b.z - a.z), out.z, 0.01f) << c.angle;
    }
    CarAIPoint_t A[1] = {{10, 20, 30}}, B[1] = {{0, 0, 10}}, out[1];
    carAI_GetInterpolatedSet(A, B, out, 0.25f, 1);
    EXPECT_FLOAT_EQ(2.5f, out[0].x);
    EXPECT_FLOAT_EQ(5.0f, out[0].z);
    EXPECT_FLOAT_EQ(15.0f, out[0].t);
}

// The bytes of a prediction object.
std::vector<uint8_t> CaiBytes(const CaiTable& t)
{
    std::vector<uint8_t> b(sizeof t.h + t.pts.size() * sizeof(CarAIPoint_t));
    memcpy(b.data(), &t.h, sizeof t.h);
    memcpy(b.data() + sizeof t.h, t.pts.data(), t.pts.size() * sizeof(CarAIPoint_t));
    return b;
}

TEST(CarAIPrediction, OnlyDataTheSolverCanWalkIsAccepted)
{
    const CaiTable good = CaiMakeTable(3, {200.0f, 400.0f}, 150.0f);
    struct Case
    {
        const char* what;
        void (*damage)(CaiTable& t, std::vector<uint8_t>& b);
        int ok;
    } cases[] = {
        {"as made", [](CaiTable&, std::vector<uint8_t>&) {}, 1},
        {"step 0", [](CaiTable& t, std::vector<uint8_t>& b) { t.h.step = 0, b = CaiBytes(t); }, 0},
        {"step -10", [](CaiTable& t, std::vector<uint8_t>& b) { t.h.step = -10, b = CaiBytes(t); }, 0},
        {"step 7 does not divide 180",
         [](CaiTable& t, std::vector<uint8_t>& b) { t.h.step = 7, b = CaiBytes(t); }, 0},
        {"no settings", [](CaiTable& t, std::vector<uint8_t>& b) { t.h.settings = 0, b = CaiBytes(t); }, 0},
        {"no speed sets", [](CaiTable& t, std::vector<uint8_t>& b) { t.h.speeds = 0, b = CaiBytes(t); }, 0},
        {"one sample short", [](CaiTable&, std::vector<uint8_t>& b) { b.resize(b.size() - 12); }, 0},
        {"a word more", [](CaiTable&, std::vector<uint8_t>& b) { b.resize(b.size() + 4); }, 0},
        {"t = 0", [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[5].t = 0.0f, b = CaiBytes(t); }, 0},
        {"NaN x", [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[40].x = NAN, b = CaiBytes(t); }, 0},
        {"infinite z", [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[107].z = INFINITY, b = CaiBytes(t); },
         0},
        {"x far beyond any road",
         [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[40].x = -2e5f, b = CaiBytes(t); }, 0},
        {"z far beyond any road",
         [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[41].z = 1e30f, b = CaiBytes(t); }, 0},
        {"t of days", [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[20].t = 2e5f, b = CaiBytes(t); }, 0},
        // the second set's first sample reached at once: a speed whose square is no number
        {"a set too fast to compare",
         [](CaiTable& t, std::vector<uint8_t>& b) { t.pts[54].t = 1e-30f, b = CaiBytes(t); }, 0},
        {"a set at 9,000 ft/s",
         [](CaiTable& t, std::vector<uint8_t>& b)
         { t.pts[54].t = std::hypot(t.pts[54].x, t.pts[54].z) / 300.0f, b = CaiBytes(t); },
         1},
    };
    for (const Case& c : cases)
    {
        CaiTable t = good;
        std::vector<uint8_t> b = CaiBytes(t);
        c.damage(t, b);
        EXPECT_EQ(c.ok, carAI_CheckPredictionData(b.data(), (unsigned)b.size())) << c.what;
    }
    EXPECT_EQ(0, carAI_CheckPredictionData(nullptr, 100));
    EXPECT_EQ(0, carAI_CheckPredictionData(CaiBytes(good).data(), 8));
}

TEST(CarAIHints, LaneSlipThrottleAndLookAhead)
{
    struct Case
    {
        uint32_t h;
        float speed;
        float lane, slip, throttle;
    } cases[] = {
        {0x0, 100.0f, 0.5f, 0.0f, 1.0f},
        {0x1, 100.0f, 0.8f, 0.0f, 1.0f},
        {0x2, 100.0f, 0.2f, 0.0f, 1.0f},
        {0x4 | (10 << 3), 100.0f, 41.0f / 62.0f, 10.0f / 31.0f, 1.0f},
        {0x4 | 0x100 | (10 << 3), 100.0f, 21.0f / 62.0f, -10.0f / 31.0f, 1.0f},
        {0x1 | (31 << 3), 100.0f, 0.8f, 1.0f, 1.0f},
        {(31u << 9), 0.0f, 0.5f, 0.0f, 1.0f},
        {(1u << 9), 0.0f, 0.5f, 0.0f, 1.0f / 31.0f + 0.75f * (30.0f / 31.0f)},
        {(1u << 9), 530.0f, 0.5f, 0.0f, 1.0f / 31.0f},
        {(16u << 9), 265.0f, 0.5f, 0.0f, 16.0f / 31.0f + 0.5f * (15.0f / 31.0f) * 0.75f},
        {0x4000 | 0xFFFF0000u, 100.0f, 0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        float lane, slip, throttle;
        carai_DecodeHints(c.h & 0xFFFFu, c.speed, &lane, &slip, &throttle);
        EXPECT_FLOAT_EQ(c.lane, lane) << std::hex << c.h;
        EXPECT_FLOAT_EQ(c.slip, slip) << std::hex << c.h;
        EXPECT_FLOAT_EQ(c.throttle, throttle) << std::hex << c.h;
    }
    struct Reach
    {
        float speed, feet;
    } reaches[] = {{0.0f, 100.0f}, {400.0f, 100.0f}, {600.0f, 150.0f}, {800.0f, 200.0f}};
    for (const Reach& r : reaches)
        EXPECT_FLOAT_EQ(r.feet, carai_LookAhead(r.speed)) << r.speed;
    EXPECT_EQ(0.0f, carAI_slipDiffs[0]);
    EXPECT_EQ(1.0f, carAI_throttleTab[31]);
}

// Racer records with the parts the lists and the collisions touch.
struct CaiRacer : LowAllocated
{
    Racer_t r{};
    PhysicsCar_t car{};
    WorldOb_t ob{};
    Mesh3d_t wreckMesh{};
    CaiRacer(uint32_t flags, float distance, int slot)
    {
        r.nFlags = flags;
        r.fRaceDistance = distance;
        r.nSlot = (uint8_t)slot;
        r.pCar = &car;
        r.pWorldOb = &ob;
        r.Ai.Wreck.pMesh = &wreckMesh;
        // The launch of an exploding truck reads its car's object and pose.
        car.pWorldOb = &ob;
        car.Body.pOrient = &ob.Orient;
    }
};

TEST(CarAILists, RanksKillsAndTakeovers)
{
    CaiReset();
    std::vector<std::unique_ptr<CaiRacer>> rs;
    const uint32_t flags[] = {0, 0, 0, RACER_FLAG_HUMAN, RACER_FLAG_HUMAN | RACER_FLAG_HUMAN_LIKE, 0};
    const float dist[] = {100, 400, 300, 250, 50, 200};
    for (int i = 0; i < 6; i++)
    {
        rs.push_back(std::make_unique<CaiRacer>(flags[i], dist[i], i));
        carai_InitAIRank(&rs.back()->r);
    }
    struct Step
    {
        const char* what;
        void (*act)(std::vector<std::unique_ptr<CaiRacer>>& rs);
        int ai, human, pseudo;
        int order[5]; // slots of the computer list, largest distance first
    } steps[] = {
        {"ranked at set-up and sorted", [](auto&) { carAI_AISort(); }, 4, 2, 0, {1, 2, 5, 0}},
        {"a killed truck leaves, the rest sorted",
         [](auto& v) { carAI_KillAI(&v[2]->r); },
         3,
         2,
         0,
         {1, 5, 0}},
        {"a second kill of the same truck changes nothing",
         [](auto& v) { carAI_KillAI(&v[2]->r); },
         3,
         2,
         0,
         {1, 5, 0}},
        {"a plain human taken over joins the computers",
         [](auto& v)
         {
             v[3]->r.nFlags &= ~RACER_FLAG_HUMAN;
             carAI_HumanToAI(&v[3]->r);
         },
         4,
         1,
         0,
         {1, 3, 5, 0}},
        {"a human-like one goes to the taken-over list",
         [](auto& v) { carAI_HumanToAI(&v[4]->r); },
         4,
         0,
         1,
         {1, 3, 5, 0}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.act(rs);
        EXPECT_EQ(s.ai, carai_NumAI);
        EXPECT_EQ(s.human, carai_NumHuman);
        EXPECT_EQ(s.pseudo, carai_NumPseudoHuman);
        EXPECT_FLOAT_EQ(1.0f / (float)s.ai, carAI_ooNumAI);
        EXPECT_FLOAT_EQ(s.human ? 1.0f / (float)s.human : 0.0f, carAI_ooNumHuman);
        EXPECT_FLOAT_EQ(1.0f / (float)(s.ai + s.human + s.pseudo), carAI_ooNumRacers);
        for (int i = 0; i < s.ai; i++)
        {
            EXPECT_EQ(s.order[i], carAI_AIPositions[i]->nSlot) << i;
            EXPECT_EQ(i, carAI_AIPositions[i]->Ai.nAiOrder);
        }
        EXPECT_EQ(nullptr, carAI_AIPositions[s.ai]);
    }
    // A chaser of a racer taken over lets it go.
    rs.push_back(std::make_unique<CaiRacer>(RACER_FLAG_HUMAN, 10.0f, 6));
    carai_InitAIRank(&rs[6]->r);
    rs[1]->r.Ai.pTarget = &rs[6]->r;
    rs[1]->r.Ai.nMode = 2;
    rs[1]->r.Ai.nModeTimer = 50;
    rs[6]->r.nFlags &= ~RACER_FLAG_HUMAN;
    carAI_HumanToAI(&rs[6]->r);
    EXPECT_EQ(5, carai_NumAI);
    EXPECT_EQ(nullptr, rs[1]->r.Ai.pTarget);
    EXPECT_EQ(0, rs[1]->r.Ai.nMode);
    EXPECT_EQ(0, rs[1]->r.Ai.nModeTimer);
    carAI_Reset();
}

TEST(CarAICollide, DamageExplosionsTheLimitAndHumanImmunity)
{
    struct Case
    {
        const char* what;
        uint32_t victim, other; // racer flags
        int exploded, quarle, blowUpHumans;
        float hits[3]; // velocity changes of the victim (ft/s), 0 ends
        float damage;
        int phase, explodedAfter;
    } cases[] = {
        {"a computer truck hit by a human takes damage",
         0,
         RACER_FLAG_HUMAN,
         0,
         0,
         0,
         {800, 0, 0},
         0.5f,
         0,
         0},
        {"two hits reach full damage, no explosion yet",
         0,
         RACER_FLAG_HUMAN,
         0,
         0,
         0,
         {800, 800, 0},
         1.0f,
         0,
         0},
        {"a third hard hit explodes it", 0, RACER_FLAG_HUMAN, 0, 0, 0, {800, 800, 800}, 0.0f, 1, 1},
        {"a soft last hit does not explode it", 0, RACER_FLAG_HUMAN, 0, 0, 0, {800, 800, 79}, 1.0f, 0, 0},
        {"the fourth explosion of a race is refused",
         0,
         RACER_FLAG_HUMAN,
         3,
         0,
         0,
         {800, 800, 800},
         1.0f,
         0,
         3},
        {"unless the special mode is on", 0, RACER_FLAG_HUMAN, 3, 1, 0, {800, 800, 800}, 0.0f, 1, 4},
        {"computer against computer: no damage", 0, 0, 0, 0, 0, {800, 800, 800}, 0.0f, 0, 0},
        // Its driver, which plays an explosion out, no longer drives a truck past its finish.
        {"a finished computer truck takes none",
         RACER_FLAG_FINISHED,
         RACER_FLAG_HUMAN,
         0,
         0,
         0,
         {800, 800, 800},
         0.0f,
         0,
         0},
        {"a human is immune while humans cannot explode",
         RACER_FLAG_HUMAN,
         RACER_FLAG_HUMAN,
         0,
         0,
         0,
         {800, 800, 800},
         0.0f,
         0,
         0},
        {"a human takes damage when they can",
         RACER_FLAG_HUMAN,
         RACER_FLAG_HUMAN,
         0,
         0,
         1,
         {1250, 0, 0},
         0.78125f,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaiReset();
        carAI_numExplodedCars = c.exploded;
        carAI_QuarleMode(c.quarle);
        carAI_BlowUpHumans(c.blowUpHumans);
        CaiRacer v(c.victim, 0.0f, 1), o(c.other, 0.0f, 2);
        for (float hit : c.hits)
        {
            if (hit == 0.0f)
                break;
            Vec3_t before = {{hit, 0.0f, 0.0f}}, still = {{0.0f, 0.0f, 0.0f}};
            // the other truck rams: the victim did not move toward it
            carAI_CollideCB(&v.r, &o.r, &before, &still, 0, 1, 1.0f, 1.0f);
        }
        EXPECT_FLOAT_EQ(c.damage, v.r.Ai.fDamage);
        EXPECT_EQ(c.phase, v.r.Ai.nExplodePhase);
        EXPECT_EQ(c.explodedAfter, carAI_numExplodedCars);
        EXPECT_EQ(0.0f, o.r.Ai.fDamage) << "the rammer took no damage from a standing truck";
    }
    carAI_Reset();
}

// A computer truck passing the nearest truck ahead within 200 ft swerves from it by a fifth of the wheel's
// travel at most, less the further to the side that truck is, and not for one 120 ft or more aside, behind
// or further ahead: a larger swerve at racing speed asks for more grip than keeps a truck upright, and
// throws the wheel from one lock to the other as the truck ahead crosses the middle.
TEST(CarAIAvoid, ATruckAheadTurnsTheWheelAwayByAFifthOfItsTravelAtMost)
{
    struct Case
    {
        const char* what;
        float across, ahead; // where the other truck is: feet to the right, feet ahead
        float wheel;         // the wheel's change
    } cases[] = {
        {"dead ahead", 0, 100, -0.2f},        {"a quarter aside", 30, 100, -0.15f},
        {"half aside, left", -60, 100, 0.1f}, {"120 ft aside", 120, 100, 0.0f},
        {"further aside", -130, 100, 0.0f},   {"behind", 0, -100, 0.0f},
        {"beyond 200 ft", 0, 210, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaiReset();
        CaiRacer me(0, 0.0f, 1), other(0, 0.0f, 2);
        carai_InitAIRank(&me.r);
        carai_InitAIRank(&other.r);
        me.car.Facing = {{0.0f, 1.0f}};
        me.car.Body.LinearVelocity_WS = {{0.0f, 0.0f, 400.0f}};
        other.ob.Orient.Pos = {{c.across, 0.0f, c.ahead}};
        me.r.Controls.fWheel = 0.0f;
        carAI_InlineAvoid(&me.r);
        EXPECT_NEAR(c.wheel, me.r.Controls.fWheel, 1e-6f);
    }
    carAI_Reset();
}

// The announcer hears of a hit when one truck is human-like, each truck's change of speed signed negative
// when the other one moved into it.
struct CaiHeard
{
    int nCalls;
    int aHits, bHits;
    float fImpactA, fImpactB;
};
static CaiHeard CaiHeard_Last;

TEST(CarAICollide, TheAnnouncerHearsOfHitsWithAHumanAndWhoRammedWhom)
{
    CaiReset();
    CaiHeard_Last = CaiHeard{};
    Racer_Hooks.pfnCollideAnnounce =
        [](Racer_t*, Racer_t*, const Vec3_t*, const Vec3_t*, int aHits, int bHits, float ia, float ib)
    {
        CaiHeard_Last.nCalls++;
        CaiHeard_Last.aHits = aHits, CaiHeard_Last.bHits = bHits;
        CaiHeard_Last.fImpactA = ia, CaiHeard_Last.fImpactB = ib;
    };
    CaiRacer a(RACER_FLAG_HUMAN, 0.0f, 1), b(0, 0.0f, 2);
    const Vec3_t pa = {{100.0f, 0.0f, 0.0f}}, pb = {{0.0f, 0.0f, -40.0f}};
    carAI_CollideCB(&a.r, &b.r, &pa, &pb, 1, 0, 1.0f, 1.0f); // a rammed b
    EXPECT_EQ(1, CaiHeard_Last.nCalls);
    EXPECT_FLOAT_EQ(100.0f, CaiHeard_Last.fImpactA) << "the rammer's own change, as it was before halving";
    EXPECT_FLOAT_EQ(-40.0f, CaiHeard_Last.fImpactB) << "b was hit";
    carAI_CollideCB(&b.r, &a.r, &pb, &pa, 0, 1, 1.0f, 1.0f); // a rammed b, listed second
    EXPECT_EQ(2, CaiHeard_Last.nCalls);
    EXPECT_FLOAT_EQ(-40.0f, CaiHeard_Last.fImpactA);
    EXPECT_FLOAT_EQ(100.0f, CaiHeard_Last.fImpactB);
    CaiRacer c(0, 0.0f, 3);
    carAI_CollideCB(&b.r, &c.r, &pb, &pa, 1, 1, 1.0f, 1.0f);
    EXPECT_EQ(2, CaiHeard_Last.nCalls) << "two computer trucks: nothing to say";
    Racer_Hooks.pfnCollideAnnounce = nullptr;
    carAI_Reset();
}

TEST(CarAIDifficulty, ScoreScales)
{
    struct Case
    {
        const char* what;
        CarAINetInfo_t f; // win, target, excite, track
        int linked;
        float scale;
    } cases[] = {
        {"on target: excite x track factor", {0.25f, 0.25f, 1.0f, 1.25f}, 0, 1.25f},
        {"players 10 % above target: -2.0", {0.1f, 0.0f, 1.0f, 1.75f}, 0, 0.0f},
        {"10 % above with a lively history", {0.1f, 0.0f, 1.0f, 1.75f}, 1, -1e-7f},
        {"players 11 % above target: -1.0", {0.11f, 0.0f, 1.0f, 1.75f}, 0, 0.75f},
        {"5 % above: -1.0", {0.3f, 0.25f, 0.8f, 1.25f}, 0, 0.0f},
        {"players 10 % below target: +0.5", {0.15f, 0.25f, 1.0f, 1.25f}, 0, 1.75f},
        {"players far below target: +1.0", {0.0f, 0.5f, 1.0f, 1.25f}, 0, 2.25f},
        {"linked: never positive", {0.0f, 0.5f, 1.0f, 1.25f}, 1, -2.25f},
        {"linked and taking advantage", {0.5f, 0.25f, 0.3f, 0.75f}, 1, -1e-7f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.scale, carai_ScoreScaleOf(&c.f, c.linked), 1e-6f) << c.what;

    // A cabinet's damaged figures: a figure that is not finite is left out, the others clamped.
    struct Damaged
    {
        CarAINetInfo_t in, out;
        int finite;
    } damaged[] = {
        {{0.5f, 0.2f, 0.8f, 1.0f}, {0.5f, 0.2f, 0.8f, 1.0f}, 1},
        {{-1.0f, 5.0f, 100.0f, -3.0f}, {0.0f, 1.0f, 1.0f, 0.75f}, 1},
        {{0.5f, 0.2f, 0.0f, 9.0f}, {0.5f, 0.2f, 1e-7f, 1.75f}, 1},
        {{NAN, 0.2f, INFINITY, 1.0f}, {NAN, 0.2f, NAN, 1.0f}, 0},
    };
    for (const Damaged& d : damaged)
    {
        CarAINetInfo_t f = d.in;
        EXPECT_EQ(d.finite, carai_SanitizeNetInfo(&f));
        const float* got = &f.winRate;
        const float* want = &d.out.winRate;
        for (int i = 0; i < 4; i++)
            if (std::isnan(want[i]))
                EXPECT_TRUE(std::isnan(got[i])) << i;
            else
                EXPECT_FLOAT_EQ(want[i], got[i]) << i;
    }
}

TEST(CarAIDifficulty, AFreshCabinetDrivesAtTheTrackFactor)
{
    const OperatorSettings_s settings = OperatorSettings;
    const Audits_t audits = Audits;
    memset(&Audits, 0, sizeof Audits);
    struct Case
    {
        unsigned base, target;
        float factor;
    } cases[] = {{0, 60, 1.75f}, {100, 30, 0.75f}, {40, 0, 1.35f}, {250, 50, 1.35f}};
    for (const Case& c : cases)
    {
        OperatorSettings.aTrackSettings[2].nBaseDifficulty = c.base;
        OperatorSettings.nFreePlayTargetPercentage = c.target;
        carAI_FillLocalNetInfo(2);
        EXPECT_FLOAT_EQ(c.factor, carAI_netInfo.trackFactor) << c.base;
        EXPECT_FLOAT_EQ(1.0f, carAI_netInfo.excite) << "nothing played: no excitement";
        if (racestat_GetNumCurrentRaces() < 1)
        {
            EXPECT_FLOAT_EQ(carAI_netInfo.targetRate, carAI_netInfo.winRate)
                << "a fresh cabinet is on target";
            EXPECT_FLOAT_EQ(c.factor, carai_ScoreScaleOf(&carAI_netInfo, 0));
        }
        else
            EXPECT_EQ(0.0f, carAI_netInfo.winRate) << "races in the history, none played here";
    }
    OperatorSettings = settings;
    Audits = audits;
}
} // namespace

namespace
{
// A race of racers for the regulator: humans and computer trucks at race distances, all past the lap line.
class CarAIRegulator : public LowTest
{
  protected:
    void SetUp() override
    {
        CaiReset();
        powerup_Reset(); // no power-up on the track: the nitro adjustment looks for the nearest
        carAI_curScoreScale = 0.0f;
        savedFrame = Gameloop_nFrameCounter;
        Race_pCurrentRace = nullptr;
    }
    void TearDown() override
    {
        Gameloop_nFrameCounter = savedFrame;
        Race_nStartGameFrame = 0;
        CaiReset();
    }
    Racer_t* Add(uint32_t flags, float distance)
    {
        rs.push_back(std::make_unique<CaiRacer>(flags, distance, (int)rs.size()));
        Racer_t* r = &rs.back()->r;
        r->nPlace = (uint8_t)(rs.size() - 1);
        r->fLapDistance = distance;
        rs.back()->car.Facing = CaiV(0.0f, 1.0f);
        carai_InitAIRank(r);
        return r;
    }
    // Frames since the green light.
    void At(unsigned frames)
    {
        Race_nStartGameFrame = 1000;
        Gameloop_nFrameCounter = 1000 + frames;
    }
    float Adjust(Racer_t* r, float T = 1.0f)
    {
        Vec2_t heading = CaiV(0.0f, 1.0f);
        return carAI_HighLevelAdjustment(r, T, 0, &heading);
    }
    std::vector<std::unique_ptr<CaiRacer>> rs;
    unsigned savedFrame = 0;
};

TEST_F(CarAIRegulator, ThrottleTowardTheTargetAndItsFloors)
{
    // The second of two computer trucks, the first far ahead: the pack's last truck takes the lead human as
    // its target in a race, and chases it 45 ft ahead of it.
    Racer_t* human = Add(RACER_FLAG_HUMAN, 2000.0f);
    Add(0, 10000.0f);
    Racer_t* ai = Add(0, 1500.0f);
    At(600);
    Adjust(ai);
    EXPECT_EQ(human, ai->Ai.pTarget);
    EXPECT_EQ(2, ai->Ai.nMode);
    Adjust(ai);
    const float target = ai->fRaceDistance + ai->Ai.fTargetGap;
    EXPECT_NEAR(human->fRaceDistance + 45.0f, target, 0.01f);
    const float floor = (0.65f - 0.1f) * (0.14f * 0.5f + 0.86f); // second of two
    struct Case
    {
        const char* what;
        float offset; // of the truck from its target (negative: behind)
        float level;  // throttle level before
        float T;      // path throttle
        float want;
    } cases[] = {
        {"at the target the level stays", 0.0f, 0.7f, 1.0f, 0.7f},
        {"256 ft behind it rises by 256 / 128 x 0.05", -256.0f, 0.5f, 1.0f, 0.6f},
        {"far behind it is at most the path throttle", -1000.0f, 0.5f, 0.8f, 0.8f},
        {"a little ahead it falls a little", 128.0f, 0.9f, 1.0f, 0.85f},
        {"ahead it falls, not below its floor", 2000.0f, 0.9f, 1.0f, floor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ai->fRaceDistance = ai->fLapDistance = target + c.offset;
        ai->Ai.fThrottleLevel = c.level;
        Adjust(ai, c.T);
        EXPECT_NEAR(c.want, ai->Ai.fThrottleLevel, 1e-5f);
        EXPECT_NEAR(-c.offset, ai->Ai.fTargetGap, 0.01f);
    }
    EXPECT_EQ(nullptr, ai->Ai.pTarget) << "more than 800 ft past its target the chase ends";
    EXPECT_EQ(0, ai->Ai.nMode);
    // Within 500 ft of a human the floor is 0.6.
    ai->fRaceDistance = ai->fLapDistance = target + 400.0f;
    ai->Ai.fThrottleLevel = 0.55f;
    Adjust(ai);
    EXPECT_NEAR(0.6f, ai->Ai.fThrottleLevel, 1e-5f);
}

TEST_F(CarAIRegulator, TheFloorFallsOverTheFirstNinetyFrames)
{
    Add(RACER_FLAG_HUMAN, 0.0f);
    Racer_t* ai = Add(0, 1e6f); // far ahead of its target: the level falls to the floor at once
    ai->fLapDistance = 1e6f;
    struct Case
    {
        unsigned frame;
        float floor;
    } cases[] = {
        {0, 1.0f}, {45, 0.55f + 0.45f * 0.5f}, {89, 0.55f + 0.45f / 90.0f}, {90, 0.55f}, {900, 0.55f}};
    for (const Case& c : cases)
    {
        At(c.frame);
        ai->Ai.fThrottleLevel = 1.0f;
        Adjust(ai);
        EXPECT_NEAR(c.floor, ai->Ai.fThrottleLevel, 1e-4f) << c.frame;
    }
}

TEST_F(CarAIRegulator, WithoutAHumanTheTruckKeepsThePathThrottle)
{
    Racer_t* ai = Add(0, 3000.0f);
    At(300);
    EXPECT_EQ(-1000.0f, Adjust(ai, 0.8f));
    EXPECT_EQ(0.8f, ai->Ai.fThrottleLevel);
    EXPECT_EQ(nullptr, carAI_curLeadHuman);
    // Before the lap line the same, with a human.
    Add(RACER_FLAG_HUMAN, 100.0f);
    ai->nLap = 255;
    EXPECT_EQ(-1000.0f, Adjust(ai, 0.7f));
    EXPECT_EQ(0.7f, ai->Ai.fThrottleLevel);
    EXPECT_TRUE(std::isfinite(carAI_leadHumanPosition));
}

TEST_F(CarAIRegulator, NearestHumanAndStage)
{
    Racer_t* human = Add(RACER_FLAG_HUMAN, 0.0f);
    Racer_t* ai = Add(0, 0.0f);
    const float L = paths_TrackPathGetLength(0);
    struct Case
    {
        float own, humanAt, want;
    } cases[] = {{500.0f, 100.0f, 400.0f}, {100.0f, 500.0f, -400.0f}};
    for (const Case& c : cases)
    {
        ai->fLapDistance = c.own;
        human->fLapDistance = c.humanAt;
        EXPECT_FLOAT_EQ(c.want, carAI_DetermineNearestHumanDist(ai));
    }
    (void)L;
    // Stage: far ahead gives 2.0; right beside a human, nearly 0.
    ai->Ai.fTargetGap = 5000.0f;
    ai->fLapDistance = 2000.0f, human->fLapDistance = 0.0f;
    EXPECT_EQ(2.0f, carAI_DetermineStageVal(ai));
    ai->fLapDistance = 0.0f;
    EXPECT_NEAR(0.0f, carAI_DetermineStageVal(ai), 1e-6f);
}
} // namespace
