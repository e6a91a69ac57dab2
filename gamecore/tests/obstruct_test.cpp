// Tests of obstructions.
//
// Obstructions: refused set-ups, the faces each type rests on, the touch and rest thresholds, the parent
// ignored and other objects waking it, an object at rest left still, and the ground friction capped to stop
// a slide within one frame.
#include "gamecore/track/obstruct.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Drives a single world object with hand-wired collision records, so a test can call the
// obstruction's contact and work functions directly and in its own order. A test makes the object,
// reports contacts to it, runs its work where a frame must pass, then reads the flags and the
// motion.
class Obstruct : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        mesh.Bound.fBoundRadius = 1.0f;
        // The frame time is a global that outlives the test, so it is saved here and put back in
        // TearDown. The friction figures below count on 1/30 second.
        savedFrameTime = Gameloop_fTargetFrameTime;
        Gameloop_fTargetFrameTime = 1.0f / 30.0f;
    }
    void TearDown() override
    {
        Gameloop_fTargetFrameTime = savedFrameTime;
    }
    // An obstruction of the type with its collision records, turned by (yaw, pitch, roll).
    ObstructData_t* Make(uint32_t type, float gravity, int pitch = 0, int roll = 0)
    {
        // Tests call this once per case on the same members, so this set-up must undo the last
        // case: an object left at rest has to be awake again here, or the cases that expect no
        // rest would fail.
        worldob_InitMesh(&ob, &mesh);
        ob.fScale = 1.0f;
        orient_BuildRotYXZ(&ob.Orient, 0, pitch, roll);
        // Both records are blanked before the pointers go in; the other way round would wipe the
        // links.
        wc = WorldColl_t{};
        sc = SysColl_t{};
        wc.pWorldOb = &ob;
        wc.pGameData = &sc;
        ob.pWorldColl = &wc;
        ObstructData_t* rec = obstruct_Create(&ob, 10.0f, gravity, type);
        ob.pUserObject = rec;
        // A refused set-up gives no record and leaves nothing to hook up; the null goes back to
        // the caller, which asserts on it.
        if (rec)
            obstruct_SetWorkInfo(&ob);
        return rec;
    }
    int Ground(const Vec3_t& normal, const Vec3_t& point = {{0, -1, 0}})
    {
        // The callback takes pointers it may write through, so it gets copies. The null second
        // record stands for the terrain, as opposed to another object.
        Vec3_t n = normal, p = point, push = {{0, 0, 0}};
        return obstruct_Collide(&wc, nullptr, &p, &n, &push, 0);
    }
    bool AtRest() const
    {
        return (ob.nFlags & WORLDOB_FLAG_AT_REST) != 0;
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    Mesh3d_t mesh{};
    WorldOb_t ob{};
    WorldColl_t wc{};
    SysColl_t sc{};
    float savedFrameTime = 0;
};

const Vec3_t kObUp = {{0, 1, 0}};

// Types 0 to 6 are accepted and 7 is the first beyond them. The two values with the top bit set
// would be negative as signed numbers and so slip under a signed upper limit. A mass must be above
// zero.
TEST_F(Obstruct, BadTypesAndMassesAreRefused)
{
    struct Case
    {
        uint32_t type;
        float mass;
        bool made;
    };
    const Case cases[] = {
        {0, 10, true}, {6, 10, true}, {7, 10, false}, {0xFFFFFFFFu, 10, false}, {0x80000003u, 10, false},
        {3, 0, false}, {3, -5, false}};
    for (const Case& c : cases)
    {
        WorldOb_t o{};
        worldob_InitMesh(&o, &mesh);
        o.fScale = 1.0f;
        ObstructData_t* rec = obstruct_Create(&o, c.mass, 300, c.type);
        EXPECT_EQ(c.made, rec != nullptr) << c.type << " " << c.mass;
        if (rec)
        {
            EXPECT_EQ(&Obstruct_aPhysData[c.type], rec->pPhys);
            ASSERT_NE(nullptr, o.pMotion);
            // Gravity is given as a positive size and kept as a downward acceleration, so 300
            // becomes -300.
            EXPECT_FLOAT_EQ(-300.0f, o.pMotion->fGravity);
            EXPECT_FLOAT_EQ(c.mass, o.pMotion->fMass);
            EXPECT_NE(0u, o.nFlags & WORLDOB_FLAG_NO_BODY) << "the module integrates its body";
        }
    }
    // The mass of 5 is valid, so the refusal comes from 9, which is past the last type.
    WorldInstance_t in{};
    in.args = 9, in.mass = 5;
    WorldOb_t o{};
    worldob_InitMesh(&o, &mesh);
    obstruct_Init(&o, &in);
    EXPECT_EQ(nullptr, o.pUserObject);
    obstruct_Work(&o); // without its record: nothing
    EXPECT_EQ(0, obstruct_SetPhysicsInfo(&o, 5, 300, 1));
}

// Gravity is zero so that the work between contacts doesn't make the object fall. Angles are parts
// of a 0x10000 turn: 0x8000 is upside down and 0x4000 on its side.
TEST_F(Obstruct, EachTypeRestsOnlyOnItsFaces)
{
    struct Case
    {
        const char* name;
        uint32_t type;
        int pitch, roll;
        bool rests;
    };
    // clang-format off
    const Case cases[] = {
        {"type 3 upright",          3, 0,      0,      true},
        {"type 3 upside down",      3, 0x8000, 0,      false},
        {"type 3 on its side",      3, 0,      0x4000, false},
        {"type 4 upright",          4, 0,      0,      false},
        {"type 4 upside down",      4, 0x8000, 0,      true},
        {"type 5 upright",          5, 0,      0,      true},
        {"type 5 upside down",      5, 0x8000, 0,      true},
        {"type 6 on its side",      6, 0,      0x4000, true},
        {"type 2 upside down",      2, 0x8000, 0,      false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, Make(c.type, 0.0f, c.pitch, c.roll)) << c.name;
        // Up to three rounds of contact and work, ending as soon as it rests. A case that must not
        // rest goes through all three, so one refused contact isn't taken as proof.
        for (int i = 0; i < 3 && !AtRest(); i++)
        {
            Ground(kObUp);
            if (!AtRest())
                obstruct_Work(&ob);
        }
        EXPECT_EQ(c.rests, AtRest()) << c.name;
    }
}

// The cases lie one degree to either side of each limit, which keeps rounding from deciding them.
TEST_F(Obstruct, TheGroundTouchesWithin75DegreesAndRestsWithin15)
{
    struct Case
    {
        float degrees;
        uint32_t flags;
    };
    const Case cases[] = {{80, 0},
                          {76, 0},
                          {74, OBSTRUCT_FLAG_TOUCHING},
                          {16, OBSTRUCT_FLAG_TOUCHING},
                          {14, OBSTRUCT_FLAG_TOUCHING | OBSTRUCT_FLAG_RESTING},
                          {0, OBSTRUCT_FLAG_TOUCHING | OBSTRUCT_FLAG_RESTING}};
    for (const Case& c : cases)
    {
        // A new record for each angle, so flags from the last contact can't carry over into the
        // exact comparison below.
        ObstructData_t* rec = Make(1, 0.0f);
        ASSERT_NE(nullptr, rec);
        const float a = c.degrees * 3.14159265f / 180.0f;
        // The normal keeps unit length and its upward part is the cosine: 0.276 at 74 degrees
        // touches, 0.242 at 76 does not; 0.970 at 14 rests, 0.961 at 16 does not.
        Ground({{std::sin(a), std::cos(a), 0}});
        EXPECT_EQ(c.flags, rec->nFlags) << c.degrees;
    }
}

TEST_F(Obstruct, TheParentIsIgnoredAndAnyOtherObjectWakesIt)
{
    ASSERT_NE(nullptr, Make(3, 0.0f));
    Ground(kObUp);
    ASSERT_TRUE(AtRest());
    // Going to rest drops the terrain flag and waking sets it again, as checked further down.
    EXPECT_EQ(0, wc.nFlags & WORLDCOLL_FLAG_TERRAIN);
    WorldOb_t parent{}, other{};
    WorldColl_t parentColl{}, otherColl{};
    parentColl.pWorldOb = &parent, otherColl.pWorldOb = &other;
    // Returns the parent before this one: null here, and the parent itself when it is cleared
    // below.
    EXPECT_EQ(nullptr, obstruct_SetParent(&ob, &parent));
    Vec3_t p = {{0, 0, 0}}, n = kObUp, push = {{0, 0, 0}};
    // -1 reports an ignored contact and 0 a handled one. The same contact is then given by another
    // object, so only who touches differs.
    EXPECT_EQ(-1, obstruct_Collide(&wc, &parentColl, &p, &n, &push, 0));
    EXPECT_TRUE(AtRest()) << "the parent does not wake it";
    EXPECT_EQ(0, obstruct_Collide(&wc, &otherColl, &p, &n, &push, 0));
    EXPECT_FALSE(AtRest());
    EXPECT_NE(0, wc.nFlags & WORLDCOLL_FLAG_TERRAIN);
    EXPECT_EQ(&parent, obstruct_SetParent(&ob, nullptr));

    // Without a collision record the object is hidden.
    ob.pWorldColl = nullptr;
    EXPECT_EQ(0, obstruct_EnableWork(&ob, 1));
    EXPECT_NE(0u, ob.nFlags & WORLDOB_FLAG_INACTIVE);
}

TEST_F(Obstruct, AtRestItStaysPutUnderGravityUntilSomethingWakesIt)
{
    // At rest the terrain no longer holds it up: its work must not step the body, or it sinks. Put to rest
    // by the ground, or placed at rest as a track's loose objects are, with no ground contact yet.
    for (bool placedAtRest : {false, true})
    {
        ASSERT_NE(nullptr, Make(3, 300.0f));
        if (placedAtRest)
            obstruct_EnableWork(&ob, 0);
        else
            Ground(kObUp);
        ASSERT_TRUE(AtRest());
        const Vec3_t before = ob.Orient.Pos;
        for (int f = 0; f < 5; f++)
            obstruct_Work(&ob);
        EXPECT_TRUE(AtRest()) << placedAtRest;
        // Compared exactly, because a body that isn't stepped keeps its position to the last bit.
        EXPECT_EQ(before.p[1], ob.Orient.Pos.p[1]) << "it did not sink; placed at rest " << placedAtRest;
        EXPECT_EQ(0.0f, ob.pMotion->LinearVelocity_WS.p[1]) << placedAtRest;
        EXPECT_EQ(obstruct_Collide, sc.pCollide) << "its callback is there for the hit that wakes it";
    }
    const Vec3_t placed = ob.Orient.Pos;

    // Woken by another object that sends it sideways, its body steps again: it moves and gravity takes it.
    WorldOb_t other{};
    WorldColl_t otherColl{};
    otherColl.pWorldOb = &other;
    Vec3_t p = {{0, 0, 0}}, n = kObUp, push = {{0, 0, 0}};
    EXPECT_EQ(0, obstruct_Collide(&wc, &otherColl, &p, &n, &push, 0));
    const Vec3_t sent = {{20, 0, 0}};
    motion_SetInitialConditions(ob.pMotion, &sent, nullptr);
    obstruct_Work(&ob);
    EXPECT_FALSE(AtRest());
    EXPECT_GT(ob.Orient.Pos.p[0], placed.p[0]) << "awake, it moves";
    EXPECT_LT(ob.pMotion->LinearVelocity_WS.p[1], 0.0f) << "and falls";
}

// The friction could take 1.2 x 300 / 30 = 12 ft/s in a frame. Speeds 1 and 4 must end at 0, where
// uncapped friction would give -11 and -8; 40 keeps 28.
TEST_F(Obstruct, FrictionStopsASlideWithinOneFrameButNeverTurnsItBack)
{
    for (float speed : {1.0f, 4.0f, 40.0f})
    {
        ASSERT_NE(nullptr, Make(1, 300.0f));
        const Vec3_t v = {{speed, 0, 0}};
        motion_SetInitialConditions(ob.pMotion, &v, nullptr);
        // The contact has to come before the work, which applies its friction to the body in that
        // frame.
        Ground(kObUp, {{0, 0, 0}}); // at the centre: no turn from the friction
        obstruct_Work(&ob);
        const float after = ob.pMotion->LinearVelocity_WS.p[0];
        const float full = 1.2f * 300.0f / 30.0f; // what the whole friction takes in a frame: 12 ft/s
        EXPECT_GE(after, -1e-3f) << speed;
        EXPECT_NEAR(speed > full ? speed - full : 0.0f, after, 1e-3f) << speed;
    }
}
} // namespace
