// Tests of destructible objects.
//
// Destructible objects: descriptors refused when unsound, the shock through a fence's part tree with parts
// breaking off and carrying their children, death on the work step after the third strong hit, liberation
// that leaves the object as it was when the pools are empty, gravity shared among the spheres, hierarchy
// nodes and the digit reader, and the world-space spheres of a broken object, one per sphere of its type.
#include "gamecore/track/destruct.h"
#include "testsupport/lowtest.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/worldcoll.h"
#include "gamecore/tests/track_fixture.h"
#include "tools/worldgen.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// A fence: a post (0, never breaks), two rails on it (1, 2), a plank on rail 1 (3); sphere i is part i's.
std::vector<DestructDesc_t> FenceDescs()
{
    std::vector<DestructDesc_t> d(4);
    // The first part is the root, marked by parent -1. The others name the index of the part they
    // hang from.
    const int16_t parents[4] = {-1, 0, 0, 1};
    const float thresholds[4] = {100.0f, 1.5f, 1.5f, 1.0f};
    for (int i = 0; i < 4; i++)
    {
        // Zeroing the record also terminates the sphere list, of which only the first character is
        // written below.
        memset(&d[i], 0, sizeof d[i]);
        d[i].nParent = parents[i];
        d[i].nNumParts = 4;
        d[i].fSeparationThreshold = thresholds[i];
        // Masses 10, 20, 30 and 40, 100 in all, so a body's mass shows which parts it holds.
        d[i].fMass = 10.0f * (float)(i + 1);
        d[i].nParticleToSpawn = -1;
        d[i].fKillStrength = 0.5f;
        d[i].nCollisionsUntilDie = -1;
        d[i].szSphereList[0] = (char)('0' + i);
    }
    return d;
}

// At file scope, so they outlast every type built on them. SetUp fills them afresh.
CollSphere_t FenceSphereArray[4];
CollSphereList_t FenceSpheres = {4, FenceSphereArray};

class Destruct : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        // A generated world has to be attached first, because Fence reads the bounds of sector 2
        // and places the fence there.
        r2gen::Archive a;
        worldgen::Write(a, "HMTTUNNELH0", worldgen::World{});
        Start(a);
        ASSERT_EQ(1, terrain_Attach(0));
        worldcoll_ResetSystem(); // as the game collisions' reset does at every launch
        syscoll_ResetSystem();
        destruct_ModuleInit();
        destruct_Reset();
        // Sphere i has radius 1 + i and stands at x 4i: radii 1 to 4 at 0, 4, 8 and 12. The tests
        // of pieces, copied spheres and torque count on these numbers.
        for (int i = 0; i < 4; i++)
            FenceSphereArray[i] = CollSphere_t{0, (uint16_t)i, 1.0f + (float)i, {{4.0f * (float)i, 1, 0}}};
    }
    void TearDown() override
    {
        Stop();
    }
    // A live fence in the middle of sector 2.
    DestructState_t* Fence()
    {
        std::vector<DestructDesc_t> d = FenceDescs();
        DestructType_t* t = destruct_PrepareType(nullptr, &FenceSpheres, d.data(), (int)d.size());
        EXPECT_NE(nullptr, t);
        if (!t)
            return nullptr;
        // The sector's bounds are flat: their second coordinate is the world's z. The rotation is
        // the identity, so a part's offset in the type is also its offset in the world.
        const WorldSectorCache_t* c = World_pSectors[2].pSectorCache;
        Orient_t pose;
        orient_ZeroRot(&pose);
        pose.Pos = {{c->BoundCenter.p[0], 0, c->BoundCenter.p[1]}};
        // All 32 bits are asked for, but only those of parts the type has are kept: the fence
        // starts with 0xF.
        ActsysDynamic_t* rec = destruct_CreateFreeObject(t, 0, &pose, 0xFFFFFFFFu, 0, 1.0f);
        EXPECT_NE(nullptr, rec);
        return rec ? (DestructState_t*)rec->Wob.pUserObject : nullptr;
    }
    static unsigned Records()
    {
        // A piece that breaks off gets a record on this sector's list, so a growth in the count is
        // the number of pieces.
        return actsys_SectList[2].InstanceList.nCount;
    }
};

TEST_F(Destruct, AHitShocksTheTreeAndBreaksPartsOffWithWhatHangsFromThem)
{
    // A part breaks at its threshold, not only above it: 1.5 breaks a rail, 1.49 does not. In the
    // third row the post holds and passes 2.2 / 2 = 1.1 to each rail. That is under a rail's 1.5,
    // but rail 1 hands it on to the plank, which breaks at 1.0.
    struct Case
    {
        const char* what;
        int part;
        float strength;
        // Bit i stands for part i of the struck object after the hit. The damaged bit marks the
        // part something broke away from: losing rail 1 and its plank leaves 0xF - 0xA = 0x5
        // present and the post, 0x1, damaged.
        uint32_t present, damaged;
        unsigned broken; // new free objects
    };
    // clang-format off
    const Case cases[] = {
        //  what                                        part  strength  present  damaged  broken
        {"just below a rail's threshold: nothing",       1,    1.49f,    0xF,     0x0,     0},
        {"a rail breaks off and carries its plank",      1,    1.5f,     0x5,     0x1,     1},
        {"the post passes half to each rail: the plank", 0,    2.2f,     0x7,     0x2,     1},
        {"the plank, its rail, then the other rail",     3,    3.0f,     0x1,     0x3,     3},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a whole fence and full pools, so the pieces of the case before are
        // dropped.
        destruct_Reset();
        DestructState_t* st = Fence();
        ASSERT_NE(nullptr, st);
        const float mass = st->fBodyMass;
        // Counted after the fence is made, so the difference is the pieces alone.
        const unsigned records = Records();
        destruct_Hit(st, c.part, c.strength);
        EXPECT_EQ(c.present, st->nPresent);
        EXPECT_EQ(c.damaged, st->nDamaged);
        EXPECT_EQ(records + c.broken, Records());
        // The parts still present are summed anew from the descriptors' masses. For the broken
        // rail 40 remain: 100.01 for the whole fence less 60.01 for the piece.
        float parts = 0.0f;
        for (int i = 0; i < 4; i++)
            if (st->nPresent & (1u << i))
                parts += 10.0f * (float)(i + 1);
        // Each piece took its parts' mass and the least mass every free object has.
        EXPECT_NEAR(parts + 0.01f - 0.01f * (float)c.broken, st->fBodyMass, 1e-3f)
            << "the mass went with the pieces";
        if (c.broken)
        {
            EXPECT_LT(st->fBodyMass, mass);
        }
    }
}

TEST_F(Destruct, TheBrokenPieceIsAFreeObjectOfItsPartsAndShowsTheDamage)
{
    DestructState_t* st = Fence();
    ASSERT_NE(nullptr, st);
    destruct_Hit(st, 1, 1.5f);
    // A new record is added at the tail of the sector's list, so the last one is the piece just
    // broken off.
    const ActsysDynamic_t* piece = (const ActsysDynamic_t*)linklist_GetTail(&actsys_SectList[2].InstanceList);
    ASSERT_NE(nullptr, piece);
    const DestructState_t* ps = (const DestructState_t*)piece->Wob.pUserObject;
    ASSERT_NE(nullptr, ps);
    // The piece keeps the part numbers of the whole type. Its top is part 1, not a part renumbered
    // to 0.
    EXPECT_EQ(1, ps->nTop);
    EXPECT_EQ(0xAu, ps->nPresent) << "the rail and its plank";
    EXPECT_EQ(0x3u, ps->nDamaged) << "the rail and the post it left";
    EXPECT_EQ(DESTRUCT_ACTIVITY, piece->Head.nActivation);
    EXPECT_EQ(0u, piece->Wob.nFlags & WORLDOB_FLAG_NO_WORK) << "the piece is live at once";
    EXPECT_NEAR(4.0f, piece->Wob.Orient.Pos.p[0] - st->pRecord->Wob.Orient.Pos.p[0], 1e-4f)
        << "where the rail was";
    // Rail 20 and plank 40, and the 0.01 each free object has.
    EXPECT_NEAR(60.01f, ps->fBodyMass, 1e-3f);
}

TEST_F(Destruct, ABrokenObjectsSpheresKeepTheirPlacesAndThoseOfPartsGoneReachNothing)
{
    DestructState_t* st = Fence();
    ASSERT_NE(nullptr, st);
    destruct_Hit(st, 1, 1.5f); // the rail and its plank break off: the post and the other rail stay
    ASSERT_EQ(0x5u, st->nPresent);
    // The transform below needs the world collision data, so the fence is made dynamic before it
    // is read.
    ASSERT_NE(nullptr, destruct_ImmdToDynamic((ActsysImmd_t*)st->pRecord));
    WorldColl_t* wc = st->pRecord->Wob.pWorldColl;
    ASSERT_NE(nullptr, wc);
    // The frame memory the copies take holds spheres that would meet anything near the fence.
    void* mark = sysmem_StartFrame();
    // These spheres have radius 50 and id 9 and sit on the fence. Releasing the frame does not
    // clear them, so the next allocation finds them in its memory.
    CollSphere_t* stale = (CollSphere_t*)sysmem_fSafeAlloc(4 * sizeof(CollSphere_t));
    ASSERT_NE(nullptr, stale);
    for (int i = 0; i < 4; i++)
        stale[i] = CollSphere_t{0, 9, 50.0f, st->pRecord->Wob.Orient.Pos};
    sysmem_fReleaseFrame(mark);
    ASSERT_EQ(1, worldcoll_TransformWorldCollSphereList(wc));
    // Proves that the copies lie over the stale spheres. Without it, an entry left unwritten for a
    // missing part might go unnoticed below.
    ASSERT_EQ(stale, (CollSphere_t*)wc->pTransformedCollSphereList);
    const Vec3_t* pos = &st->pRecord->Wob.Orient.Pos;
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        const CollSphere_t& c = wc->pTransformedCollSphereList[i];
        // The copies are not closed up when parts are gone. Spheres 1 and 3 keep their places, so
        // index and id still agree.
        EXPECT_EQ(i, c.nId) << "copy i stands for sphere i";
        if (st->nPresent & (1u << i))
        {
            EXPECT_EQ(1.0f + (float)i, c.fRadius);
            EXPECT_NEAR(pos->p[0] + 4.0f * (float)i, c.Center.p[0], 1e-3f);
        }
        else
            EXPECT_EQ(COLLSPHERE_NO_REACH, c.fRadius) << "a part gone reaches nothing";
    }
    // Released last, because the copies just checked lie in this frame.
    sysmem_fReleaseFrame(mark);
}

TEST_F(Destruct, WithThePoolsEmptyNothingBreaksAndTheObjectStaysWhole)
{
    DestructState_t* st = Fence();
    ASSERT_NE(nullptr, st);
    Orient_t pose = st->pRecord->Wob.Orient;
    // Starts at 1 because the fence itself already holds a place in the pool.
    int made = 1;
    while (destruct_CreateFreeObject(st->pType, 0, &pose, 0xF, 0, 1.0f))
        made++;
    EXPECT_EQ(DESTRUCT_POOL_SIZE, made);
    const float mass = st->fBodyMass;
    // Five is far above the rail's 1.5, so only the lack of a free record can stop the break.
    destruct_Hit(st, 1, 5.0f);
    EXPECT_EQ(0xFu, st->nPresent);
    EXPECT_EQ(0u, st->nDamaged);
    // Compared exactly: the mass must not have been taken off and added back.
    EXPECT_EQ(mass, st->fBodyMass);
}

TEST_F(Destruct, ThreeStrongHitsKillItOnTheNextWorkStep)
{
    DestructState_t* st = Fence();
    ASSERT_NE(nullptr, st);
    // The limit belongs to the type's part, not to this object, so each object of the type would
    // share it.
    st->pType->aPart[2].nCollisionsUntilDie = 3;
    // Live as the activation makes it: in the world, on its sector's list of live records.
    ActsysDynamic_t* rec = destruct_ImmdToDynamic((ActsysImmd_t*)st->pRecord);
    // The record is converted in place, so the state's pointer to it stays good.
    ASSERT_EQ(st->pRecord, rec);
    EXPECT_EQ(ACTSYS_STATE_DYNAMIC, rec->Head.nState);
    ASSERT_NE(nullptr, rec->Wob.pWorldColl) << "its spheres collide";
    // The test does the activation's part by hand: the record needs its sector number and a place
    // on that sector's live list, which its death takes it off again.
    rec->Head.nSector = 2;
    linklist_AddTail(&actsys_SectList[2].DynamicList, rec);
    const unsigned objects = Worldob_List.nCount;
    // A hit at exactly the kill strength of 0.5 counts, so two of the three do. All are below the
    // thresholds of the rails and the plank, so nothing breaks off meanwhile.
    const float hits[] = {0.6f, 0.4f, 0.5f};
    for (float s : hits)
        destruct_Hit(st, 2, s);
    EXPECT_EQ(2, st->nHits) << "0.4 is below the kill strength";
    EXPECT_EQ(0, st->nFlags & DESTRUCT_FLAG_DEAD);
    // A work step with two counted hits must leave the object active.
    destruct_Work(&rec->Wob);
    EXPECT_EQ(0u, rec->Wob.nFlags & WORLDOB_FLAG_INACTIVE);
    destruct_Hit(st, 2, 1.0f);
    // The third counted hit only sets the flag. The object stays on its lists until the work step
    // below takes it off.
    EXPECT_EQ(DESTRUCT_FLAG_DEAD, st->nFlags & DESTRUCT_FLAG_DEAD);
    const unsigned live = actsys_SectList[2].DynamicList.nCount;
    destruct_Work(&rec->Wob);
    EXPECT_EQ(WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_AT_REST,
              rec->Wob.nFlags & (WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_AT_REST));
    EXPECT_EQ(live - 1, actsys_SectList[2].DynamicList.nCount) << "it left the activation";
    EXPECT_EQ(objects - 1, Worldob_List.nCount) << "and the world";
    // The record no longer leads to its state, so nothing may be read through it from here on.
    EXPECT_EQ(nullptr, rec->Wob.pUserObject);
}

TEST_F(Destruct, GravityIsSharedAmongTheSpheresByRadius)
{
    DestructState_t* st = Fence();
    ASSERT_NE(nullptr, st);
    WorldOb_t* ob = &st->pRecord->Wob;
    // The sums are cleared so that they hold just what this one work step adds.
    ob->pMotion->ForceSum_WS = Vec3_t{};
    ob->pMotion->TorqueSum_WS = Vec3_t{};
    destruct_Work(ob);
    EXPECT_NEAR(st->fBodyMass * DESTRUCT_GRAVITY, ob->pMotion->ForceSum_WS.p[1], 1e-2f);
    // Radii 1, 2, 3, 4 at x 0, 4, 8, 12 about the post: the torque of the weight shared by radius.
    const float share = st->fBodyMass * DESTRUCT_GRAVITY / 10.0f;
    // Each term is distance times radius: 8 + 24 + 48 = 80. The sphere at the post has no lever
    // arm and adds nothing.
    const float arm = 4.0f * 2 + 8.0f * 3 + 12.0f * 4;
    // Only the size of the torque is compared, within a thousandth of it, not its sign.
    EXPECT_NEAR(std::fabs(share * arm), std::fabs(ob->pMotion->TorqueSum_WS.p[2]),
                std::fabs(share * arm) * 1e-3f);
}

TEST_F(Destruct, UnsoundDescriptorsAreRefused)
{
    struct Case
    {
        const char* what;
        // Each case spoils a fresh copy of the sound fence in one respect, so a refusal can have
        // only that cause.
        std::function<void(std::vector<DestructDesc_t>&)> spoil;
    };
    const Case cases[] = {
        {"more parts than records", [](std::vector<DestructDesc_t>& d) { d[0].nNumParts = 5; }},
        {"33 parts",
         [](std::vector<DestructDesc_t>& d)
         {
             // The added records copy rail 1 and hang from the post, so the tree itself is sound
             // and only the number of parts is at fault.
             d.resize(33, d[1]);
             d[0].nNumParts = 33;
         }},
        {"a parent out of range", [](std::vector<DestructDesc_t>& d) { d[3].nParent = 4; }},
        {"a cycle", [](std::vector<DestructDesc_t>& d) { d[1].nParent = 3; }},
        {"its own parent", [](std::vector<DestructDesc_t>& d) { d[2].nParent = 2; }},
        {"two roots", [](std::vector<DestructDesc_t>& d) { d[2].nParent = -1; }},
        {"sphere id 64", [](std::vector<DestructDesc_t>& d) { strcpy(d[2].szSphereList, "2, 64"); }},
        {"a NaN mass", [](std::vector<DestructDesc_t>& d) { d[1].fMass = NAN; }},
    };
    for (const Case& c : cases)
    {
        std::vector<DestructDesc_t> d = FenceDescs();
        c.spoil(d);
        // A refused type must not use up a place in the type table.
        const int types = Destruct_nNumObjectTypes;
        EXPECT_EQ(nullptr, destruct_PrepareType(nullptr, &FenceSpheres, d.data(), (int)d.size())) << c.what;
        EXPECT_EQ(types, Destruct_nNumObjectTypes) << c.what;
    }
    // 31 children is the most, and two ids in one list are two ids.
    std::vector<DestructDesc_t> d = FenceDescs();
    // Parts 4 to 31 are copies of rail 1 and hang from the post. With rails 1 and 2 that makes 30
    // children, while the plank stays on rail 1.
    d.resize(32, d[1]);
    for (auto& r : d)
        r.nNumParts = 32;
    d[3].nParent = 1;
    strcpy(d[2].szSphereList, "2,63");
    DestructType_t* t = destruct_PrepareType(nullptr, &FenceSpheres, d.data(), (int)d.size());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(30, hnode_GetNumChildren(&t->aPart[0].Node));
    // The map goes from sphere id to part: ids 2 and 63 of the one list both lead to part 2. 63 is
    // the highest id taken, as 64 is refused above.
    EXPECT_EQ(2, t->anSpherePart[63]);
    EXPECT_EQ(2, t->anSpherePart[2]);
    // A down mask holds the part itself and all that hangs below it. With 32 parts the root's
    // fills the word, and rail 1 has bits 1 and 3, 0xA.
    EXPECT_EQ(0xFFFFFFFFu, t->aPart[0].nDownMask);
    EXPECT_EQ(0xAu, t->aPart[1].nDownMask);
}

TEST_F(Destruct, TheSixteenthTypeIsTheLast)
{
    std::vector<DestructDesc_t> d = FenceDescs();
    // The same descriptors give a new type each time. If equal ones were shared, the table would
    // never fill and the call after the loop would succeed.
    for (int i = 0; i < DESTRUCT_MAX_TYPES; i++)
        EXPECT_NE(nullptr, destruct_PrepareType(nullptr, &FenceSpheres, d.data(), 4)) << i;
    EXPECT_EQ(nullptr, destruct_PrepareType(nullptr, &FenceSpheres, d.data(), 4));
}

TEST_F(Destruct, AStaticDestructibleBeyondThePartMapIsKeptOutOfSight)
{
    // A precondition: without a part map, instance 7 has no entry that would give it a type.
    ASSERT_EQ(0, Destruct_nCountPartmapEntries) << "this track has no part map";
    WorldOb_t ob;
    worldob_Init(&ob);
    WorldInstance_t in{};
    in.id = 7;
    const unsigned objects = Worldob_List.nCount;
    destruct_Init(&ob, &in);
    EXPECT_EQ(WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_NO_DRAW,
              ob.nFlags & (WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_NO_DRAW));
    EXPECT_EQ(objects, Worldob_List.nCount) << "nothing unlinked that was never linked";
    EXPECT_EQ(nullptr, destruct_instToImmdFunc(&in)) << "no record: the instance stays ordinary scenery";
}

TEST(DestructNodes, LinkUnlinkAndTheMarker)
{
    HNode_t a, b, c;
    // The nodes start as garbage, not zeros. Linking has to notice the missing marker and set a
    // node up before it follows any of its pointers.
    memset(&a, 0xAB, sizeof a);
    memset(&b, 0xAB, sizeof b);
    memset(&c, 0xAB, sizeof c);
    EXPECT_EQ(&b, hnode_Link(&a, &b)) << "both initialised on the way";
    EXPECT_EQ(HNODE_MARKER, a.nMarker);
    hnode_Link(&a, &c);
    EXPECT_EQ(2, hnode_GetNumChildren(&a));
    EXPECT_EQ(&a, hnode_GetParent(&c));
    EXPECT_EQ(&b, a.pFirstChild);
    EXPECT_EQ(&c, b.pNext) << "appended in order";
    // No unlink is needed first: linking a node that has a parent takes it out of the old parent's
    // children.
    hnode_Link(&b, &c); // moves from a to b
    EXPECT_EQ(1, hnode_GetNumChildren(&a));
    EXPECT_EQ(1, hnode_GetNumChildren(&b));
    EXPECT_EQ(&b, hnode_GetParent(&c));
    hnode_Unlink(&b);
    EXPECT_EQ(0, hnode_GetNumChildren(&a));
    EXPECT_EQ(nullptr, hnode_GetParent(&b));
    EXPECT_EQ(1, hnode_GetNumChildren(&b)) << "its own children stay";
}

TEST(DestructNodes, TheDigitReaderTakesEveryDigit)
{
    // Characters that are not digits are skipped and do not end the number: 3, then 31, then 312.
    // A list must therefore be split at its commas before its ids are read.
    EXPECT_EQ(312, destruct_Atoi("3,12"));
    EXPECT_EQ(7, destruct_Atoi("x7"));
    EXPECT_EQ(0, destruct_Atoi(""));
    char buf[8];
    // The copy returns its destination, as strcpy does.
    EXPECT_EQ(buf, destruct_StrCpy(buf, "fence"));
    EXPECT_STREQ("fence", buf);
}
} // namespace
