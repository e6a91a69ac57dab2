// Tests of the game's collision objects and their tables.
//
// Game collision objects: the id, class and matrix tables, the builders' refusals, the power-up query and
// the plain objects' terrain response.
#include "gamecore/track/gamecoll.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/track/powerup.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sound.h"
#include "vornt/tests/sound_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The fixture gives each test its own heap arena and one mesh made of a single collision sphere of
// radius 2. The tests put world objects on that mesh, have gamecoll build a collision object from
// an instance record or an id, then call the query or the terrain handler directly and delete the
// result. Objects of one test share the mesh, so a change to its bounds shows in every one of
// them. The heap has to be up before a builder is called.
class GameColl : public LowTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no builder runs on a heap
        // that did not start.
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        gamecoll_Reset();
        sphere.fRadius = 2.0f;
        spheres.nCollSphereArrayCount = 1;
        spheres.pCollSphereArray = &sphere;
        mesh.pCollSphereList = &spheres;
        mesh.Bound.fBoundRadius = 2.0f;
    }
    // A world object of the mesh at height y, with a rigid body when body is set.
    void MakeObject(WorldOb_t* o, Motion_t* m, bool body, float y = 0.0f)
    {
        worldob_InitMesh(o, &mesh);
        o->fScale = 1.0f;
        o->Orient.Pos.p[1] = y;
        // Without a body the motion argument is left untouched and pMotion is not set here, which
        // is why callers may pass a dummy.
        if (body)
        {
            Mtx3_t ooI;
            mtx3_Identity(&ooI);
            motion_InitializeBody(m, &o->Orient, &ooI, 100.0f, 0, -32.0f);
            o->pMotion = m;
        }
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    CollSphere_t sphere{};
    CollSphereList_t spheres{};
    Mesh3d_t mesh{};
};

// A plain TEST without the fixture: the lookups and the matrix are read with no heap or reset set
// up by this test.
TEST(GameCollTables, NamesIdsClassesAndTheMatrix)
{
    struct Case
    {
        const char* name;
        // A name that is not found expects id 0, so its remaining columns repeat the NONE____
        // record.
        int id, kind, group, level, flags;
        float impulse;
    };
    // clang-format off
    const Case cases[] = {
        {"NONE____",  0, 255, 255, 0, 0x00, 0.0f},
        {"SMLNITRO",  1,   4, 255, 2, 0x10, 0.0f},
        {"SFLTNTRO",  4,   4,   1, 2, 0x10, 0.0f},
        {"LEXTSTIR", 18,   4,   2, 2, 0x00, 0.0f},
        {"HUMRACER", 19,   2, 255, 5, 0x01, 0.85f},
        {"AI_RACER", 20,   3, 255, 4, 0x01, 0.85f},
        {"BARREL__", 23,   0, 255, 3, 0x01, 0.9f},
        {"WRECK___", 28,   0, 255, 3, 0x07, 0.7f},
        {"PARTS___", 29,   0, 255, 2, 0x01, 0.1f},
        {"BARREL__X", 23,  0, 255, 3, 0x01, 0.9f}, // only the first 8 bytes count
        {"BARREL_", 0,   255, 255, 0, 0x00, 0.0f}, // a shorter name is no name
        {"barrel__",  0, 255, 255, 0, 0x00, 0.0f},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The zeroed 16 bytes hold the longest name, 9 characters, with its terminator, and let an
        // 8-byte compare of the 7-character BARREL_ stay inside the buffer.
        char name[16] = {};
        memcpy(name, c.name, strlen(c.name));
        EXPECT_EQ(c.id, gamecoll_MapObjectNameToId(name));
        // Looked up by the expected id, not the returned one, so a wrong name lookup does not also
        // upset the record checks.
        const SysCollInfo_t* info = gamecoll_MapObjectIdToInfo((int16_t)c.id);
        EXPECT_EQ(c.id, info->nId);
        EXPECT_EQ(c.kind, info->nClass);
        EXPECT_EQ(c.group, info->nGroup);
        EXPECT_EQ(c.level, info->nLevel);
        EXPECT_EQ(c.flags, info->nFlags);
        EXPECT_FLOAT_EQ(c.impulse, info->fImpulseScale);
        // Id 0 is left out because names that are not found share it and have no name to give
        // back. For the others 8 bytes are compared, so BARREL__X still matches id 23.
        if (c.id)
        {
            EXPECT_EQ(0, memcmp(c.name, gamecoll_MapObjectIdToName((int16_t)c.id), 8));
        }
    }
    // Ids outside the table: the default record, no name.
    for (int16_t id : {30, 31, 1000, -1})
    {
        // The default record is not the record of id 0: both carry nId 0, but this one has class
        // 0, the barrel's class, where NONE____ has 255. An unknown id is thus a plain object,
        // while an unknown name is no object at all.
        const SysCollInfo_t* info = gamecoll_MapObjectIdToInfo(id);
        EXPECT_EQ(0, info->nClass) << id;
        EXPECT_EQ(0, info->nId);
        EXPECT_EQ(255, info->nGroup);
        EXPECT_FLOAT_EQ(0.75f, info->fImpulseScale);
        EXPECT_FLOAT_EQ(0.05f, info->fRestitution);
        EXPECT_STREQ("UNKNOWN", gamecoll_MapObjectIdToName(id));
    }
    EXPECT_EQ(0, gamecoll_MapObjectNameToId(nullptr));

    // The matrix: row the first object's kind, column the second's.
    auto cell = [](int row, int col) { return aGameCollHandler[row * GAMECOLL_NUM_KINDS + col]; };
    // An object of no kind has no handler on either side, so the whole row and the whole column
    // must be empty.
    for (int k = 0; k < GAMECOLL_NUM_KINDS; k++)
    {
        EXPECT_EQ(nullptr, cell(GAMECOLL_KIND_NONE, k)) << k;
        EXPECT_EQ(nullptr, cell(k, GAMECOLL_KIND_NONE)) << k;
    }
    // Kinds are written as the class numbers of the cases above: 0 a plain object, 2 the human
    // racer, 3 the computer racer, 4 a power-up.
    EXPECT_EQ(nullptr, cell(4, 4)) << "two power-ups never meet";
    EXPECT_EQ(nullptr, cell(0, 4));
    EXPECT_EQ(nullptr, cell(4, 0));
    EXPECT_EQ(gamecoll_CollideObToOb, cell(0, 0));
    // Swapping the two objects swaps the handler too, since each one expects its arguments in a
    // fixed order. Against a plain object, both kinds of racer use the same pair.
    EXPECT_EQ(physcoll_CollideObToHuman, cell(0, 2));
    EXPECT_EQ(physcoll_CollideObToHuman, cell(0, 3));
    EXPECT_EQ(physcoll_CollideHumanToOb, cell(2, 0));
    EXPECT_EQ(physcoll_CollideHumanToOb, cell(3, 0));
    EXPECT_EQ(physcoll_HumanToHuman, cell(2, 2));
    EXPECT_EQ(physcoll_HumanToAI, cell(2, 3));
    EXPECT_EQ(physcoll_AIToHuman, cell(3, 2));
    EXPECT_EQ(physcoll_AIToAI, cell(3, 3));
    // Checked for null first, as four empty cells would also compare equal in the loop below.
    ASSERT_NE(nullptr, cell(2, 4));
    for (auto c : {cell(3, 4), cell(4, 2), cell(4, 3)})
        EXPECT_EQ(cell(2, 4), c) << "every truck and power-up pair meets the power-ups' handler";
}

// Each refusal differs from an accepted case in one thing, the name or the body. A barrel needs a
// body and a power-up does not.
TEST_F(GameColl, AnInstanceCollidesOnlyWithAKnownNameAndWhatItsKindNeeds)
{
    struct Case
    {
        const char* what;
        const char* name; // nullptr: no collision record
        bool body;
        bool built;
        bool resting; // the object starts at rest, meeting no terrain
    };
    // clang-format off
    const Case cases[] = {
        {"no record",         nullptr,    true,  false, false},
        {"unknown name",      "NOSUCHOB", true,  false, false},
        {"none",              "NONE____", true,  false, false},
        {"a racer's id",      "HUMRACER", true,  false, false},
        {"barrel, no body",   "BARREL__", false, false, false},
        {"barrel",            "BARREL__", true,  true,  true},
        {"nitro, no body",    "SMLNITRO", false, true,  false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WorldOb_t ob{};
        Motion_t body{};
        MakeObject(&ob, &body, c.body);
        WorldObjectCollision_t rec = {0, GAMECOLL_NO_OVERRIDE, GAMECOLL_NO_OVERRIDE, {}, 0};
        WorldInstance_t instance{};
        if (c.name)
        {
            memcpy(rec.szObjectId, c.name, 8);
            instance.pObjectCollision = &rec;
        }
        // Taken after MakeObject and before the build, so a difference later can only come from
        // the builder.
        const uint32_t flags = ob.nFlags;
        SysColl_t* sc = gamecoll_BuildCollisionObjectFromInstance(&ob, &instance, 0);
        EXPECT_EQ(c.built, sc != nullptr);
        EXPECT_EQ(c.built ? sc->pWorldColl : nullptr, ob.pWorldColl);
        EXPECT_EQ(c.resting, (ob.nFlags & WORLDOB_FLAG_AT_REST) != 0);
        if (!c.built)
        {
            EXPECT_EQ(flags, ob.nFlags) << "a refused object is left as it was";
        }
        if (sc)
        {
            if (c.resting)
            {
                // Resting and terrain collision exclude each other here: an object that starts at
                // rest must have its terrain flag cleared.
                EXPECT_EQ(0, sc->pWorldColl->nFlags & WORLDCOLL_FLAG_TERRAIN);
            }
            // Deleted while ob is still in scope, because the world object and the collision
            // object are tied together through pWorldColl.
            syscoll_Delete(sc);
        }
    }
    // The instance's overrides: no terrain, another level, the kick-up flag.
    WorldOb_t ob{};
    Motion_t body{};
    MakeObject(&ob, &body, false);
    WorldObjectCollision_t rec = {
        GAMECOLL_INST_KICK_UP, 5, 0, {'S', 'M', 'L', 'N', 'I', 'T', 'R', 'O', 0}, 0};
    WorldInstance_t instance{};
    instance.pObjectCollision = &rec;
    SysColl_t* sc = gamecoll_BuildCollisionObjectFromInstance(&ob, &instance, 1);
    ASSERT_NE(nullptr, sc);
    // The table gives SMLNITRO level 2, so a 5 can only have come from the instance.
    EXPECT_EQ(5, sc->Class.nLevel);
    // Both bits are masked but only one is expected, so a single compare proves kick-up set and
    // terrain clear.
    EXPECT_EQ(GAMECOLL_CLASS_KICK_UP, sc->Class.nFlags & (GAMECOLL_CLASS_KICK_UP | SYSCOLL_CLASS_TERRAIN));
    EXPECT_EQ(gamecoll_PowerupSpecificObjectQuery, sc->pQuery);
    syscoll_Delete(sc);
    // By id: a part needs its body; the world object does not start at rest.
    WorldOb_t part{};
    Motion_t partBody{};
    MakeObject(&part, &partBody, false);
    EXPECT_EQ(nullptr, gamecoll_BuildCollisionObjectFromId(&part, GAMECOLL_ID_PARTS, 1));
    MakeObject(&part, &partBody, true);
    sc = gamecoll_BuildCollisionObjectFromId(&part, GAMECOLL_ID_PARTS, 1);
    ASSERT_NE(nullptr, sc);
    EXPECT_EQ(0u, part.nFlags & WORLDOB_FLAG_AT_REST);
    // Unlike the barrel built from an instance, the part does not rest, so it keeps its terrain
    // collision.
    EXPECT_NE(0, sc->pWorldColl->nFlags & WORLDCOLL_FLAG_TERRAIN);
    syscoll_Delete(sc);
}

TEST_F(GameColl, AFloatingNitroAboveATruckIsNotTaken)
{
    WorldOb_t truck{}, nitro{};
    Motion_t unused{};
    MakeObject(&truck, &unused, false, 0.0f);
    // A human racer in its first lap, and a power-up nobody has taken: only the height decides.
    static Racer_t s_racer;
    // Static storage outlives the test, so the racer is cleared by hand before its fields are set.
    s_racer = Racer_t{};
    s_racer.nFlags = RACER_FLAG_HUMAN;
    s_racer.nLap = 1;
    truck.pUserObject = &s_racer;
    Powerup_t pup{};
    mesh.Bound.nNumBoundPoints = 8;
    mesh.Bound.aBoundPoints[2].p[1] = 6.0f; // the truck's top is 6 ft up
    struct Case
    {
        const char* name;
        float height; // of the power-up's centre; its bottom 2 ft below
        int taken;
    };
    // The limit is the truck's top against the power-up's bottom. At 8.0 the bottom is 8.0 - 2 =
    // 6.0, level with the top, and still counts as reached; at 8.1 it is 6.1 and out of reach.
    // SMLNITRO has group 255 instead of 1, so height does not matter to it.
    const Case cases[] = {
        {"SFLTNTRO", 20.0f, 0},
        {"SFLTNTRO", 8.0f, 1},
        {"SFLTNTRO", 8.1f, 0},
        {"SMLNITRO", 20.0f, 1}, // only the floating group is out of reach
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        MakeObject(&nitro, &unused, false, c.height);
        nitro.fModelBoundRadius = 2.0f;
        nitro.pUserObject = &pup;
        WorldObjectCollision_t rec = {0, GAMECOLL_NO_OVERRIDE, GAMECOLL_NO_OVERRIDE, {}, 0};
        memcpy(rec.szObjectId, c.name, 8);
        WorldInstance_t instance{};
        instance.pObjectCollision = &rec;
        SysColl_t* sp = gamecoll_BuildCollisionObjectFromInstance(&nitro, &instance, 0);
        ASSERT_NE(nullptr, sp);
        // The truck's side is put together by hand, since the instance builder refuses a racer's
        // id. It lives on the stack and is not passed to syscoll_Delete.
        WorldColl_t wcTruck{};
        wcTruck.pWorldOb = &truck;
        SysColl_t st{};
        st.pWorldColl = &wcTruck;
        // The power-up goes first, the truck second. Two cases expect 1 with the same pup, so
        // asking must not use it up.
        EXPECT_EQ(c.taken, gamecoll_PowerupSpecificObjectQuery(sp, &st));
        syscoll_Delete(sp);
    }
}

TEST_F(GameColl, ALightTouchOfTheTerrainIsSilentButStillBounces)
{
    Start();
    LowVector<int16_t> samples(1000, 3000);
    AddSample(kTone, samples, 22050);
    GameObjectSound_t sound{};
    sound.Head.nReserved = sizeof sound;
    sound.TerrainImpact = {kTone, 100, 200, 100, 140, 100, 120, {}};
    struct Case
    {
        float fall; // ft/s into the ground
        int sounds;
        uint32_t recordSize;
    };
    // 0.05 of the hardest hit is 29.3 ft/s.
    const Case cases[] = {{10.0f, 0, sizeof sound},
                          {29.0f, 0, sizeof sound},
                          {300.0f, 1, sizeof sound},
                          {300.0f, 0, 8}}; // a record of the emitter head alone plays nothing
    // If 29.3 ft/s is 0.05 of the hardest hit, the hardest is 586 ft/s. So 29 falls just short of
    // the threshold, and 300, about half the hardest, is well past it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fall);
        // Clears the sounds of the case before, which would otherwise be counted again below.
        sound_Reset();
        WorldOb_t ob{};
        Motion_t body{};
        MakeObject(&ob, &body, true, 1.0f);
        WorldInstance_t instance{};
        // This field carries the record's size, which tells whether the terrain impact part after
        // the head is there to be used.
        sound.Head.nReserved = (uint16_t)c.recordSize;
        instance.pObjectSound = &sound;
        // The build by id takes no instance, so the object is linked to its sound record by hand.
        ob.pInstance = &instance;
        SysColl_t* sc = gamecoll_BuildCollisionObjectFromId(&ob, 23, 0);
        ASSERT_NE(nullptr, sc);
        body.LinearVelocity_WS = Vec3_t{{0, -c.fall, 0}};
        // The push of 0.5 lifts the object from height 1.0 to the 1.5 checked below. The normal
        // points straight up, so a bounce must turn the downward speed positive.
        Vec3_t point = {{0, 0, 0}}, push = {{0, 0.5f, 0}}, normal = {{0, 1, 0}};
        EXPECT_EQ(0, gamecoll_WorldCollObjectToTerrainHandler(sc->pWorldColl, &point, &push, &normal, 0));
        EXPECT_GT(body.LinearVelocity_WS.p[1], 0.0f) << "bounced";
        EXPECT_FLOAT_EQ(1.5f, ob.Orient.Pos.p[1]) << "pushed out";
        int listed = 0;
        // Entries are listed from index 0 without gaps, so the first null gives the count.
        while (sound_GetListed(listed))
            listed++;
        EXPECT_EQ(c.sounds, listed);
        syscoll_Delete(sc);
    }
    // A bodiless object is only pushed out.
    WorldOb_t bare{};
    Motion_t none{};
    MakeObject(&bare, &none, false, 1.0f);
    // Made by hand because the builder refuses a barrel without a body. The handler has to manage
    // with no motion to change.
    WorldColl_t wc{};
    wc.pWorldOb = &bare;
    Vec3_t point = {{0, 0, 0}}, push = {{0, 0.5f, 0}}, normal = {{0, 1, 0}};
    EXPECT_EQ(0, gamecoll_WorldCollObjectToTerrainHandler(&wc, &point, &push, &normal, 0));
    EXPECT_FLOAT_EQ(1.5f, bare.Orient.Pos.p[1]);
    Stop();
}
} // namespace
