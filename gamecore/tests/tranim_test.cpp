// Tests of truck animation.
//
// Truck animation: the animation object's parse and its refusals, suspension to frame, key evaluation at and
// beyond the keys, wheels posed and turned, the physics' wheel data, the blur decision and the mud cone.
#include "gamecore/track/tranim.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/damage.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A key covers the frames first to last, both included, and its value is base + slope x (frame -
// first). With first 10, base 1 and slope 0.5, frame 15 gives 3.5.
struct TaKey
{
    int16_t first, last;
    float base[3], slope[3];
};

// An entry describes one mesh group. Its natural 32 bytes are a four-byte header of id and size,
// one word, and seven floats; the size field counts the header too. Passing another size lets a
// test build short, long or impossible entries.
struct TaEntry
{
    TaEntry(uint16_t i, std::array<float, 3> p, float r, float h, float f, uint16_t s = 0)
        : id(i), pivot(p), radius(r), half(h), followers(f), size(s)
    {
    }
    uint16_t id;
    std::array<float, 3> pivot;
    // The half width is signed toward the outside of the truck: -1.1 for a wheel at x = -5, 1.1
    // for one at x = 5. Adding it to the pivot gives the hub.
    float radius, half, followers;
    uint16_t size; // 0: the natural 32
};

struct TaTrack
{
    uint32_t id;
    std::vector<TaKey> moves, turns;
};

// Writes the object as the parser reads it: the entry count, the entries, the track count, then
// each track's 20-byte header with its keys directly behind it. Tests that cut or patch the bytes
// rely on these sizes.
r2gen::Bytes TaData(const std::vector<TaEntry>& entries, const std::vector<TaTrack>& tracks)
{
    r2gen::Bytes b;
    b.u32((uint32_t)entries.size());
    for (const TaEntry& e : entries)
    {
        const uint16_t size = e.size ? e.size : 32;
        b.u16(e.id).u16(size);
        // Sizes under 32 get the header and zeros but no payload. A size below 4 still writes the
        // four header bytes, so the field then claims less than is there.
        if (size >= 32)
        {
            // 0xDEAD is no index into the test mesh's groups, so a group index found after the
            // parse must have been written by the parse.
            b.u32(0xDEAD)
                .f32(e.pivot[0])
                .f32(e.pivot[1])
                .f32(e.pivot[2])
                .f32(e.radius)
                .f32(e.half)
                .f32(e.followers);
            b.zeros(size - 32u);
        }
        else if (size > 4)
            b.zeros(size - 4u);
    }
    b.u32((uint32_t)tracks.size());
    for (const TaTrack& t : tracks)
    {
        b.u32((uint32_t)t.moves.size()).u32((uint32_t)t.turns.size()).u32(t.id).u32(0).u32(0);
        // A track's moves all come before its turns, each key taking 28 bytes: two 16-bit frames
        // and six floats.
        for (const auto* keys : {&t.moves, &t.turns})
            for (const TaKey& k : *keys)
            {
                b.u16((uint16_t)k.first).u16((uint16_t)k.last);
                for (float f : k.base)
                    b.f32(f);
                for (float f : k.slope)
                    b.f32(f);
            }
    }
    return b;
}

// A truck model's groups in memory: wheels, axles and the body.
struct TaMesh
{
    // The default ids are four wheels, two axles and the body, and a group's place in this list is
    // the index that the tests expect back. The mesh points into this object's own vector, so pass
    // the object by pointer: a copy would still refer to the original's groups.
    explicit TaMesh(const std::vector<uint16_t>& ids = {0, 100, 200, 300, 400, 500, 5096})
        : groups(ids.size())
    {
        for (size_t i = 0; i < ids.size(); i++)
            groups[i].nID = ids[i];
        mesh.nGrpCount = (uint32_t)ids.size();
        mesh.pGrp = groups.data();
    }
    Mesh3d_t mesh{};
    LowVector<Mesh3dGrpDef_t> groups;
};

// Four wheels whose tracks rise by up (frames 0..99) and fall by down (frames 100..199).
const float kTaUp = 1.25f, kTaDown = 1.5f;
// The wheels go round the truck: 0 and 1 are the front pair at z = 8, 2 and 3 the rear pair at z =
// -7. Wheels 0 and 3 share the side x = -5.
std::vector<TaEntry> TaWheels()
{
    return {{0, {-5, -3, 8}, 2.5f, -1.1f, 0},
            {100, {5, -3, 8}, 2.5f, 1.1f, 0},
            {200, {5, -3.1f, -7}, 2.75f, 1.2f, 0},
            {300, {-5, -3.1f, -7}, 2.75f, -1.2f, 0}};
}

// Each wheel has two keys and no turns. Both start from 0: the first reaches 1.25 at frame 99, and
// the second reaches -1.5 at frame 199.
std::vector<TaTrack> TaWheelTracks()
{
    std::vector<TaTrack> t;
    for (uint32_t n = 0; n < 4; n++)
        t.push_back(
            {n * 100,
             {{0, 99, {0, 0, 0}, {0, kTaUp / 99.0f, 0}}, {100, 199, {0, 0, 0}, {0, -kTaDown / 99.0f, 0}}},
             {}});
    return t;
}

class Tranim : public LowTest
{
  protected:
    void SetUp() override
    {
        // The game heap needs its memory before anything can allocate from it, so it is set up
        // first, over the fixture's own 1 MB.
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        ASSERT_EQ(1, tranim_ModuleInit());
    }
    TruckAnim_t* Parse(r2gen::Bytes& b, Mesh3d_t* mesh, char letter = 'P')
    {
        // The bytes are copied into a member so that they last for the test and the caller's
        // object stays unchanged. The next Parse replaces them, so a record from an earlier Parse
        // should not be used after it.
        data = b.v;
        return tranim_ParseLevel(data.data(), (unsigned)data.size(), mesh, letter);
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    std::vector<uint8_t> data;
};

// Zero and below map to -99 x suspension, and above zero to 100 + 99 x suspension. So -0.5 gives
// 49.5 and 0.5 gives 149.5, and values beyond -1 and 1 are held at 99 and 199. Frame 100 starts
// the downward movement, which is why the frame jumps just above zero.
TEST_F(Tranim, SuspensionMapsToFramesNotRounded)
{
    const struct
    {
        float suspension, frame;
    } cases[] = {{0.0f, 0.0f},   {-1.0f, 99.0f}, {1.0f, 199.0f}, {2.0f, 199.0f},
                 {-0.5f, 49.5f}, {-3.0f, 99.0f}, {0.5f, 149.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.frame, tranim_SuspensionToFrame(c.suspension)) << c.suspension;
}

TEST_F(Tranim, AWheelIsPosedAtItsSuspensionBetweenFrames)
{
    TaMesh m;
    r2gen::Bytes b = TaData(TaWheels(), TaWheelTracks());
    TruckAnim_t* anim = Parse(b, &m.mesh);
    ASSERT_TRUE(anim);
    EXPECT_EQ(6, anim->nBodyGroup) << "the body is group 6 of the mesh";
    EXPECT_EQ(3, anim->anWheelGroup[3]);
    // Suspension -0.5 is frame 49.5, which gives 49.5 x 1.25 / 99 = 0.625, so the hub ends at -3.1
    // + 0.625 = -2.475. Rounding to a whole frame would miss this by more than the tolerance.
    const struct
    {
        float suspension, dy;
    } cases[] = {
        {0.0f, 0.0f}, {-0.5f, 49.5f * kTaUp / 99.0f}, {-1.0f, kTaUp}, {1.0f, -kTaDown}, {2.0f, -kTaDown}};
    for (const auto& c : cases)
    {
        // The poses are started afresh for each case, so that one suspension does not build on the
        // last.
        tranim_InitFrameAnim(anim, &m.mesh);
        Vec3_t hub;
        TranimJoint_t* joint = nullptr;
        ASSERT_EQ(0, tranim_SetWheelInfo(anim, 2, c.suspension, 0, 0, &m.mesh, &hub, &joint)) << c.suspension;
        // The joint slot is the index of the group in the mesh, not its id of 200.
        EXPECT_EQ(&tranim_JOI[2], joint);
        EXPECT_NEAR(5.0f + 1.2f, hub.p[0], 1e-5f) << "the hub lies half a width out from the pivot";
        EXPECT_NEAR(-3.1f + c.dy, hub.p[1], 1e-5f) << c.suspension;
        EXPECT_NEAR(c.dy, joint->Mtx.m[3][1], 1e-5f);
    }
}

TEST_F(Tranim, AFrameOutsideEveryKeyTakesTheNearestKeysNearerEnd)
{
    TaMesh m({7});
    r2gen::Bytes b = TaData({{7, {0, 0, 0}, 1, 0, 0}},
                            {{7, {{10, 20, {1, 0, 0}, {0.5f, 0, 0}}, {40, 50, {100, 0, 0}, {1, 0, 0}}}, {}}});
    TruckAnim_t* anim = Parse(b, &m.mesh);
    ASSERT_TRUE(anim);
    // The first key runs from 1 to 6 and the second from 100 to 110. Frame 25 is 5 past the first
    // and 15 short of the second, so it takes 6; frame 35 is nearer the second and takes its
    // start, 100.
    const struct
    {
        float frame, x;
    } cases[] = {{5, 1}, {15, 3.5f}, {25, 6}, {35, 100}, {45, 105}, {70, 110}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(0, tranim_SetAnimInfo(anim, 7, c.frame, &m.mesh, nullptr));
        EXPECT_FLOAT_EQ(c.x, tranim_JOI[0].Offset.p[0]) << c.frame;
        EXPECT_FLOAT_EQ(c.x, tranim_JOI[0].Mtx.m[3][0]) << c.frame;
    }
    EXPECT_EQ(0, tranim_SetAnimInfo(anim, -1, 15, &m.mesh, nullptr)) << "track slot 0";
    // A negative number addresses a track by slot, -1 for slot 0 and -2 for slot 1. This object
    // has one track, so slot 1 does not exist; 8 is an id that no track has.
    EXPECT_EQ(TRANIM_ERR_NO_TRACK, tranim_SetAnimInfo(anim, -2, 15, &m.mesh, nullptr));
    EXPECT_EQ(TRANIM_ERR_NO_TRACK, tranim_SetAnimInfo(anim, 8, 15, &m.mesh, nullptr));
    EXPECT_EQ(TRANIM_ERR_NO_RECORD, tranim_SetAnimInfo(nullptr, 7, 15, &m.mesh, nullptr));
    TaMesh other({7});
    // The second mesh has the same group id, and is still refused: the record belongs to the mesh
    // it was parsed with, not to any mesh with matching ids.
    EXPECT_EQ(TRANIM_ERR_NOT_IN_CHAIN, tranim_SetAnimInfo(anim, 7, 15, &other.mesh, nullptr));
}

TEST_F(Tranim, SteeringAndRollTurnTheWheelAboutItsHubOnlyWhenTheLevelTurnsWheels)
{
    TaMesh m;
    for (char letter : {'P', 'L'})
    {
        r2gen::Bytes b = TaData(TaWheels(), TaWheelTracks());
        TruckAnim_t* anim = Parse(b, &m.mesh, letter);
        ASSERT_TRUE(anim);
        tranim_InitFrameAnim(anim, &m.mesh);
        Vec3_t hub;
        // 16384 is a quarter turn, so a full turn is 65536. At suspension 0 the track adds no
        // movement, and the matrix should therefore leave the hub itself in place.
        ASSERT_EQ(0, tranim_SetWheelInfo(anim, 0, 0.0f, 16384, 0, &m.mesh, &hub, nullptr));
        // A point one foot ahead of the hub turns a quarter about y and stays one foot from it.
        Vec3_t ahead = {{hub.p[0], hub.p[1], hub.p[2] + 1.0f}}, out;
        mtx4_CalcPointTimesMatrix(&out, &tranim_JOI[0].Mtx, &ahead);
        Vec3_t hubOut;
        mtx4_CalcPointTimesMatrix(&hubOut, &tranim_JOI[0].Mtx, &hub);
        EXPECT_NEAR(hub.p[0], hubOut.p[0], 1e-4f);
        EXPECT_NEAR(hub.p[2], hubOut.p[2], 1e-4f);
        if (letter == 'P')
        {
            // The absolute value leaves open which way a positive steering angle turns the wheel;
            // the distance and the unchanged z are what count.
            EXPECT_NEAR(1.0f, fabsf(out.p[0] - hub.p[0]), 1e-4f) << "turned a quarter";
            EXPECT_NEAR(hub.p[2], out.p[2], 1e-4f);
        }
        else
            EXPECT_NEAR(hub.p[2] + 1.0f, out.p[2], 1e-6f) << "the low levels turn no wheels";
    }
}

TEST_F(Tranim, ThePhysicsGetsPivotsRadiiWidthsAndTravelInItsOrder)
{
    TaMesh m;
    r2gen::Bytes b = TaData(TaWheels(), TaWheelTracks());
    TruckAnim_t* anim = Parse(b, &m.mesh);
    ASSERT_TRUE(anim);
    TruckWheelInfo_t w;
    // Positions are given for each of the four wheels, but radius, width and travel as pairs,
    // front first and rear second. The positions are the bare pivots, without the half width that
    // a hub includes.
    tranim_SetPhysicsInfo(anim, &w, &m.mesh);
    EXPECT_FLOAT_EQ(-5.0f, w.aWheelPos[0].p[0]);
    EXPECT_FLOAT_EQ(-3.1f, w.aWheelPos[2].p[1]);
    EXPECT_FLOAT_EQ(-7.0f, w.aWheelPos[3].p[2]);
    EXPECT_FLOAT_EQ(2.5f, w.afRadius[0]);
    EXPECT_FLOAT_EQ(2.75f, w.afRadius[1]);
    // The width is twice the half width without its sign: wheel 0 has -1.1 and gives 2.2.
    EXPECT_FLOAT_EQ(2.2f, w.afWidth[0]);
    EXPECT_FLOAT_EQ(2.4f, w.afWidth[1]);
    EXPECT_NEAR(-kTaDown, w.afTravelLower[0], 1e-5f); // wheel 0 at +1
    EXPECT_NEAR(-kTaDown, w.afTravelLower[1], 1e-5f); // wheel 3 at +1
    EXPECT_NEAR(kTaUp, w.afTravelUpper[0], 1e-5f);    // wheel 0 at -1
    EXPECT_NEAR(kTaUp, w.afTravelUpper[1], 1e-5f);    // wheel 3 at -1
    EXPECT_EQ(1, physics_CheckWheelInfo(&w));
    // Index 4 is one past the last wheel and must give null rather than the entry that would
    // follow.
    EXPECT_EQ(nullptr, tranim_GetWheelInfo(anim, 4));
    ASSERT_NE(nullptr, tranim_GetWheelInfo(anim, 1));
    EXPECT_EQ(1u, tranim_GetWheelInfo(anim, 1)->nGroup) << "the group index written at load";
}

TEST_F(Tranim, AxlesTiltBetweenTheirWheels)
{
    TaMesh m;
    std::vector<TaEntry> entries = TaWheels();
    // The axle entries sit midway between their wheels and have no tracks, so what moves them here
    // is the wheel positions handed over below.
    entries.push_back({400, {0, -3, 8}, 0, 5, 0});
    entries.push_back({500, {0, -3.1f, -7}, 0, 5, 0});
    r2gen::Bytes b = TaData(entries, TaWheelTracks());
    TruckAnim_t* anim = Parse(b, &m.mesh);
    ASSERT_TRUE(anim);
    tranim_InitFrameAnim(anim, &m.mesh);
    // Wheel 0 is raised one foot above its pivot and the others stay at theirs, so the front axle
    // has to tilt and the rear one must not move.
    const Vec3_t w0 = {{-5, -2, 8}}, w1 = {{5, -3, 8}}, w2 = {{5, -3.1f, -7}}, w3 = {{-5, -3.1f, -7}};
    tranim_HandleAxles(anim, &w0, &w1, &w2, &w3, &m.mesh);
    // The front axle falls toward wheel 1 (wheel 0 is higher); its end over wheel 1 is at wheel 1's height.
    Vec3_t end = {{5, -3, 8}}, out;
    mtx4_CalcPointTimesMatrix(&out, &tranim_JOI[4].Mtx, &end);
    EXPECT_NEAR(-3.0f, out.p[1], 1e-3f);
    Vec3_t start = {{-5, -3, 8}};
    mtx4_CalcPointTimesMatrix(&out, &tranim_JOI[4].Mtx, &start);
    EXPECT_GT(out.p[1], -3.0f + 0.5f) << "the end at wheel 0 rises";
    // The rear axle lies level.
    EXPECT_NEAR(1.0f, tranim_JOI[5].Mtx.m[0][0], 1e-6f);
    EXPECT_NEAR(0.0f, tranim_JOI[5].Mtx.m[3][1], 1e-5f);
}

TEST_F(Tranim, MalformedOrOversizedObjectsAreRefused)
{
    TaMesh m;
    // The limit is 110 entries, tested from both sides. The entries repeat id 0, so a duplicate id
    // is no reason to refuse an object.
    std::vector<TaEntry> many(111, TaEntry{0, {0, 0, 0}, 1, 1, 0});
    std::vector<TaEntry> most(110, TaEntry{0, {0, 0, 0}, 1, 1, 0});
    // The mesh has 7 groups, which allows 1 + 5 x 7 = 36 tracks; this list has 37 and the next one
    // 36.
    std::vector<TaTrack> tracks(1 + 5 * 7 + 1, TaTrack{0, {}, {}});
    std::vector<TaTrack> fits(1 + 5 * 7, TaTrack{0, {}, {}});
    r2gen::Bytes keysPast = TaData(TaWheels(), TaWheelTracks());
    // Dropping four bytes removes the final slope value of the last key, the smallest cut that
    // leaves a key incomplete.
    keysPast.v.resize(keysPast.v.size() - 4);
    r2gen::Bytes entryPast = TaData({{0x5000, {}, 0, 0, 0, 400}}, {});
    // The entry claims 400 bytes, but of the 408 in the object just 108 remain.
    entryPast.v.resize(entryPast.v.size() - 300);
    r2gen::Bytes hugeKeys = TaData({TaWheels()[0]}, {{0, {}, {}}});
    // The offset skips the entry count, one 32-byte entry and the track count, and lands on the
    // first track's number of moves. 28 x 0x92492493 is 20 in 32 bits, so a size check on the
    // wrapped product would let the count through.
    hugeKeys.put32(4 + 32 + 4, 0x92492493); // 28 x this wraps to a small number
    struct Case
    {
        const char* what;
        r2gen::Bytes data;
        bool accepted;
    };
    // Id 600 is looked up in the mesh and refuses the object when it is missing. Id 0x5000 is not
    // treated as a group, so its size matters just for stepping to the next entry: 6 is accepted,
    // while 2 would not even cover the header.
    const std::vector<Case> cases = {
        {"110 entries", TaData(most, {}), true},
        {"111 entries", TaData(many, {}), false},
        {"1 + 5 x groups tracks", TaData({}, fits), true},
        {"one track more", TaData({}, tracks), false},
        {"an entry size below 4", TaData({{0x5000, {}, 0, 0, 0, 2}}, {}), false},
        {"an entry past the object", entryPast, false},
        {"a group entry shorter than its payload", TaData({{0, {}, 0, 0, 0, 12}}, {}), false},
        {"a group id the mesh lacks", TaData({{600, {}, 1, 1, 0}}, {}), false},
        {"an entry beyond the groups", TaData({{0x5000, {}, 0, 0, 0, 6}}, {}), true},
        {"keys past the object", keysPast, false},
        {"a key count that wraps", hugeKeys, false},
        {"nothing at all", r2gen::Bytes(), false},
    };
    for (const Case& c : cases)
    {
        r2gen::Bytes b = c.data;
        EXPECT_EQ(c.accepted, Parse(b, &m.mesh) != nullptr) << c.what;
    }
}

TEST_F(Tranim, TheBlurShowsFromItsSpeedEitherWayRound)
{
    // Above a speed of 60 the blur is swapped in and the amount is 0. Up to 60 a shifted truck
    // gets an amount that fits the square of v / 60: 30 gives 0.25 and 60 gives 1. The sign of the
    // speed does not matter.
    const struct
    {
        float v;
        int shifted, swap;
        float amount;
    } cases[] = {{60.0f, 1, 0, 1.0f},  {61.0f, 1, 1, 0.0f},   {61.0f, 0, 1, 0.0f}, {-61.0f, 0, 1, 0.0f},
                 {30.0f, 1, 0, 0.25f}, {-30.0f, 1, 0, 0.25f}, {30.0f, 0, 0, 0.0f}, {-500.0f, 1, 1, 0.0f}};
    for (const auto& c : cases)
    {
        // The start value of -1 is no valid result, so a call that left the amount unwritten would
        // fail the check.
        float amount = -1.0f;
        EXPECT_EQ(c.swap, tranim_BlurDecision(c.v, c.shifted, &amount)) << c.v;
        EXPECT_FLOAT_EQ(c.amount, amount) << c.v << " " << c.shifted;
    }
}

// One triangle with a corner at (2, 0, 0), the others behind and beside the mud's point.
class TranimMud : public Tranim
{
  protected:
    void SetUp() override
    {
        Tranim::SetUp();
        vtx[0].Point = {{2, 0, 0}};
        vtx[1].Point = {{-2, 0, 0}};
        vtx[2].Point = {{2, 0, 3}};
        for (int c = 0; c < 3; c++)
            tri.TriVtx[c].nVtxIndex = (uint16_t)c;
        mesh.nTriCount = 1, mesh.pTri = &tri;
        mesh.nVtxCount = 3, mesh.pVtx = vtx;
        // The record is built by hand rather than parsed, with just the mesh and one mud level per
        // vertex filled in.
        anim.pMesh = &mesh;
        anim.pMudLevels = levels;
    }
    Mesh3dVtxDef_t vtx[3] = {};
    Mesh3dTriDef_t tri = {};
    Mesh3d_t mesh = {};
    TruckAnim_t anim = {};
    float levels[3] = {};
};

TEST_F(TranimMud, MudAtTheCornerAddsHalfAFullCoatUpToFull)
{
    const Vec3_t point = {{2, 0, 0}}, dir = {{-4, 0, 0}}; // thrown inward, toward -x... and back out
    // A strength of 1 at no distance adds 128. The second coat would make 256 and is held at 255,
    // where the third stays too.
    const float expected[] = {128, 255, 255};
    for (float e : expected)
    {
        tranim_DirtApply(nullptr, &anim, 1.0f, &point, &dir, 0.25f, 0.0f);
        EXPECT_FLOAT_EQ(e, levels[0]);
    }
    EXPECT_FLOAT_EQ(0.0f, levels[1]) << "a corner behind the point stays clean";
    EXPECT_FLOAT_EQ(0.0f, levels[2]) << "a corner outside the cone stays clean";
    // Negative strength washes down to the floor and no further.
    tranim_DirtApply(nullptr, &anim, -1.5f, &point, &dir, 0.25f, 48.0f);
    // A strength of -1.5 takes off 1.5 x 128 = 192, so 255 becomes 63. The next wash would reach
    // -129 and stops at the floor of 48 given as the last argument.
    EXPECT_FLOAT_EQ(63.0f, levels[0]);
    tranim_DirtApply(nullptr, &anim, -1.5f, &point, &dir, 0.25f, 48.0f);
    EXPECT_FLOAT_EQ(48.0f, levels[0]);
    // No strength, a direction too short, or a direction pointing out of the surface: nothing.
    const Vec3_t shortDir = {{-0.001f, 0, 0}}, outward = {{4, 0, 0}};
    tranim_DirtApply(nullptr, &anim, 0.0f, &point, &dir, 0.25f, 0.0f);
    tranim_DirtApply(nullptr, &anim, 1.0f, &point, &shortDir, 0.25f, 0.0f);
    tranim_DirtApply(nullptr, &anim, 1.0f, &point, &outward, 0.25f, 0.0f);
    // One check serves the three calls. The level of 48 lies above their floor of 0 and well below
    // full, so a coat added by any of them would show.
    EXPECT_FLOAT_EQ(48.0f, levels[0]);
}

TEST_F(TranimMud, MudThinsAlongTheCone)
{
    // The corner 1 ft along a 4 ft throw: three quarters of half a coat.
    const Vec3_t point = {{3, 0, 0}}, dir = {{-4, 0, 0}};
    // The corner at x = 2 is 1 ft from the point at x = 3, so 1 - 1/4 of the strength is left:
    // 0.75 x 128 = 96.
    tranim_DirtApply(nullptr, &anim, 1.0f, &point, &dir, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(96.0f, levels[0]);
}
} // namespace

namespace
{
// ---- Through the archive and the engine ----

// A truck of boxes: four wheels, two axles and a body, with its animation object.
r2gen::Archive TaTruckArchive()
{
    r2gen::Archive a;
    meshgen::Mesh truck;
    truck.materials.push_back({});
    // These are the ids that the wheel entries and tracks name, in the order of the default
    // TaMesh, so parsing against the loaded mesh finds each wheel.
    const uint16_t ids[] = {0, 100, 200, 300, 400, 500, 5096};
    truck.groups.resize(7);
    for (int g = 0; g < 7; g++)
        truck.groups[(size_t)g].id = ids[g];
    // The box centres are the wheel pivots in x and z, so the drawn wheels sit where the animation
    // data expects them.
    const float wx[] = {-5, 5, 5, -5}, wz[] = {8, 8, -7, -7};
    for (int w = 0; w < 4; w++)
        meshgen::AddBox(truck.groups[(size_t)w], 0, {wx[w] - 1, -5, wz[w] - 2}, {wx[w] + 1, -1, wz[w] + 2});
    meshgen::AddBox(truck.groups[4], 0, {-4, -3.3f, 7.7f}, {4, -2.7f, 8.3f});
    meshgen::AddBox(truck.groups[5], 0, {-4, -3.3f, -7.3f}, {4, -2.7f, -6.7f});
    meshgen::AddBox(truck.groups[6], 0, {-4, -2, -9}, {4, 3, 9});
    meshgen::Write(a, "GVVTSTDRWP0", truck);
    // The data has entries for the four wheels alone; the axle and body groups come with none.
    a.object("XTATSTDRWP0", TaData(TaWheels(), TaWheelTracks()).v);
    return a;
}

class TranimOnTheBoard : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(enginerig_Start(arena));
        viewport_InitToFullScreen(55000.0f, 0x38E3);
        tranim_ModuleInit();
        // The archive is written to the temporary directory that stands for drive c, then opened
        // through its DOS path. Both objects can be loaded only once it is open.
        TaTruckArchive().write(root.host("c", "TA.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\ta.r2"));
        mesh = (Mesh3d_t*)obsys_Load("GVVTSTDRWP0");
        ASSERT_TRUE(mesh);
        void* data = obsys_Load("XTATSTDRWP0");
        ASSERT_TRUE(data);
        anim = tranim_ParseLevel(data, obsys_GetObjectSize("XTATSTDRWP0"), mesh, 'P');
        ASSERT_TRUE(anim);
        worldob_InitMesh(&ob, mesh);
        ob.fScale = 1;
        // The camera stands at the origin, 3 ft up, and looks along +z, so the truck is 40 ft in
        // front of it.
        ob.Orient.Pos = {{0, 0, 40}};
        xfm_InitCameraLook(&cam, 0, 3, 0, 0, 3, 40);
        // The view has to be built before the stack is started from this camera.
        xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
        xfm_InitStack(&cam);
        // Tracing starts last, so the calls made while starting and loading are not recorded.
        glidesim_SetTrace(1);
    }
    void TearDown() override
    {
        glidesim_SetTrace(0);
        // The fixture's members are destroyed after TearDown returns, so the archive is closed
        // while its directory still exists and the engine is shut down while its arena does.
        r2file_Close();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    // Poses the wheels at rest and draws the truck under its world transform; the triangles drawn.
    int Draw(void* damage)
    {
        // The order matters: the poses are started afresh, the wheels then give their hubs, and
        // the axles are laid between those hubs.
        tranim_InitFrameAnim(anim, mesh);
        Vec3_t hubs[4];
        for (int w = 0; w < 4; w++)
            tranim_SetWheelInfo(anim, w, 0.0f, 0, 0, mesh, &hubs[w], nullptr);
        tranim_HandleAxles(anim, &hubs[0], &hubs[1], &hubs[2], &hubs[3], mesh);
        // Clearing the trace here makes the count that of this one drawing.
        glidesim_ClearTrace();
        // The depth is taken before the push and compared after the pop, which catches a drawing
        // that leaves its own transforms on the stack.
        const int depth = Xfm_nStackElements;
        Xfm_t pose;
        xfm_Push(orient_BuildXfm(&pose, &ob.Orient));
        tranim_RenderTruck(anim, &ob, damage, 1);
        xfm_Pop();
        EXPECT_EQ(depth, Xfm_nStackElements);
        return glidesim_TraceCount("grDrawTriangle");
    }
    TempRoot root;
    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    Mesh3d_t* mesh = nullptr;
    TruckAnim_t* anim = nullptr;
    WorldOb_t ob{};
    XfmCamera_t cam{};
};

TEST_F(TranimOnTheBoard, TheTruckIsDrawnGroupByGroupAndNothingWithoutARecordOrOutOfView)
{
    const int drawn = Draw(nullptr);
    // A whole box has 12 triangles, so more than 12 means that more than one group was drawn.
    EXPECT_GT(drawn, 12) << "the body and the wheels facing the camera";
    TruckAnim_t* none = nullptr;
    // The triangles of the first drawing are still in the trace and would hide that nothing was
    // added.
    glidesim_ClearTrace();
    tranim_RenderTruck(none, &ob, nullptr, 0);
    EXPECT_EQ(0, glidesim_TraceCount("grDrawTriangle"));
    ob.Orient.Pos = {{0, 0, -40}};
    EXPECT_EQ(0, Draw(nullptr)) << "behind the camera";
}

TEST_F(TranimOnTheBoard, ADentedTruckDrawsItsCopyAndLeavesTheMeshAsLoaded)
{
    void* damage = nullptr;
    ASSERT_EQ(0, damage_InitMeshDamage(mesh, &damage, 2));
    // Comparing the bytes of the mesh record also covers its pointers, so a drawing that left the
    // mesh pointing at the dented copy would be noticed. The vertices lie outside the record and
    // need their own copy.
    const Mesh3d_t before = *mesh;
    std::vector<Mesh3dVtxDef_t> vertices((Mesh3dVtxDef_t*)mesh->pVtx, mesh->pVtx + mesh->nVtxCount);
    // The blow lands on the top edge of the body at z = -9, the end that faces the camera.
    const Vec3_t at = {{0, 3, -9}}, impact = {{0, -4, 4}};
    damage_Damage(mesh, damage, &at, &impact, 6.0f);
    const int drawn = Draw(damage);
    EXPECT_GT(drawn, 12);
    EXPECT_EQ(0, memcmp(&before, mesh, sizeof before));
    // The drawing keeps its cache keys in the vertex records; the points are as loaded.
    for (size_t v = 0; v < vertices.size(); v++)
        EXPECT_EQ(0, memcmp(&vertices[v].Point, &mesh->pVtx[v].Point, sizeof(Vec3_t))) << v;
}
} // namespace
