// Tests of the world collision passes on a generated loop.
//
// World collision passes on a generated loop: object pairs found through the sectors once per frame and only
// as the levels and query callbacks allow, flat objects, deletions by handlers in the middle of the walk,
// dispatch through the class-pair matrix and the default responses, the terrain pass with sector spheres,
// walls and ground, the records' pools and building, a sphere transform that finds no memory, and copies a
// transform leaves unfilled, which meet nothing whatever the frame memory held.
#include "world_fixture.h"

#include "vornt/base/blkalloc.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct Thing
{
    WorldOb_t ob;
    CollSphere_t spheres[2];
    CollSphereList_t list;
    Motion_t body;
    SysColl_t* rec;
};

Thing T[8];

int Index(const WorldColl_t* wc)
{
    for (int i = 0; i < 8; i++)
        if (wc->pWorldOb == &T[i].ob)
            return i;
    return -1;
}

struct Contact
{
    int a, b;
    Vec3_t normal, push;
};
std::vector<Contact> Log;
std::vector<std::pair<int, int>> Classes; // the class pair of each logged contact
int Result;                               // what the logging handler answers for one pair
std::pair<int, int> ResultPair;           // that pair (source, other)

int _Log(WorldColl_t* a, WorldColl_t* b, Vec3_t*, Vec3_t* normal, Vec3_t* push)
{
    Log.push_back({Index(a), Index(b), *normal, *push});
    const SysColl_t* sa = (const SysColl_t*)a->pGameData;
    const SysColl_t* sb = (const SysColl_t*)b->pGameData;
    Classes.push_back({sa->Class.nClass, sb->Class.nClass});
    return std::pair<int, int>{Index(a), Index(b)} == ResultPair ? Result : 0;
}

std::vector<int> TerrainIds;
int TerrainResult;
int _Terrain(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal, int id)
{
    TerrainIds.push_back(id);
    int r = TerrainResult;
    syscoll_WorldCollObjectToTerrainHandler(wc, point, push, normal, id);
    return r;
}

// A transform that fills the first copy only, as one that leaves out spheres does.
int _FirstCopyOnly(WorldOb_t* ob, CollSphereList_t* spheres, CollSphere_t* out)
{
    CollSphereList_t first = {1, spheres->pCollSphereArray};
    return worldcoll_TransformWorldCollSphereListCallBack(ob, &first, out);
}

int _RefuseThree(SysColl_t*, SysColl_t* other)
{
    return Index(other->pWorldColl) != 3;
}

WorldCollObjectToObjectHandler_t Matrix[25];

CollClass_t Class(uint8_t level, uint16_t flags = 0, uint8_t cls = 0)
{
    CollClass_t c{};
    c.nFlags = flags;
    c.nClass = cls;
    c.nLevel = level;
    c.fImpulseScale = 1;
    c.fRestitution = 0.2f;
    c.fSpin = 0.1f;
    return c;
}

class Worldcoll : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        collide_ModuleInit();
        worldcoll_ModuleInit();
        syscoll_ModuleInit();
        Syscoll_pfnPrint = PrintLog::Collect;
        Attach(w);
        ASSERT_NE(nullptr, block);
        worldcoll_ResetSystem();
        syscoll_ResetSystem();
        for (auto& m : Matrix)
            m = _Log;
        syscoll_HookCollisionHandlers(nullptr);
        syscoll_SetMappingFunctions(nullptr, 30, Matrix, 5);
        Log.clear();
        Classes.clear();
        TerrainIds.clear();
        Result = TerrainResult = 0;
        ResultPair = {-1, -1};
        glcount_Set(100);
    }
    void TearDown() override
    {
        Syscoll_pfnPrint = PrintLog::Ignore;
        WorldFixture::TearDown();
    }
    // Thing i: a sphere of radius r at pos (two spheres when second), listed in the world with the class.
    Thing& Make(int i, Vec3_t pos, float r, CollClass_t cls, bool body = false)
    {
        Thing& t = T[i];
        worldob_Init(&t.ob);
        t.ob.Orient.Pos = pos;
        t.ob.fModelBoundRadius = r;
        t.spheres[0] = {0, (uint16_t)i, r, {{0, 0, 0}}};
        t.list = {1, t.spheres};
        if (body)
        {
            Mtx3_t inertia = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            motion_InitializeBody(&t.body, &t.ob.Orient, &inertia, 10, MOTION_NO_GRAVITY, 0);
            t.ob.pMotion = &t.body;
        }
        worldob_Add(&t.ob, nullptr);
        t.rec = syscoll_Alloc(1);
        EXPECT_NE(nullptr, t.rec);
        EXPECT_EQ(1, syscoll_BuildCollisionObject(t.rec, &cls, nullptr, nullptr, &t.ob, &t.list, nullptr));
        return t;
    }
    // The centre of the loop at s sectors, at height y.
    Vec3_t At(float s, float y = 2, float lateral = 0)
    {
        auto p = worldgen::CentrePoint(w, s, lateral);
        return Vec3_t{{p[0], y, p[1]}};
    }
    static void NextFrame()
    {
        glcount_Advance(1, 0);
    }
    static std::set<std::pair<int, int>> Pairs()
    {
        std::set<std::pair<int, int>> s;
        for (const Contact& c : Log)
            s.insert({std::min(c.a, c.b), std::max(c.a, c.b)});
        return s;
    }
    worldgen::World w;
};

// ---- Object pairs ----

TEST_F(Worldcoll, PairsMeetOncePerFrameAndOnlyAsTheLevelsAndQueriesAllow)
{
    // Five overlapping things on a sector boundary, so that each touches two sectors.
    const uint8_t levels[] = {3, 3, 2, 4, 0};
    for (int i = 0; i < 5; i++)
        Make(i, At(1.0f, 2, -0.025f + 0.0125f * (float)i), 1.5f, Class(levels[i]));
    ASSERT_EQ(2u, T[0].ob.Tws.IntersectList.nCount);
    for (int frame = 0; frame < 2; frame++)
    {
        Log.clear();
        worldcoll_Work();
        // 3+3, 3+4, 3+4, 2+4 add up to more than 5; 2+3 and anything with 0 do not.
        EXPECT_EQ((std::set<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 3}, {2, 3}}), Pairs());
        EXPECT_EQ(4u, Log.size()) << "each pair once, though they share two sectors";
        for (const Contact& c : Log)
            EXPECT_LT(c.a, c.b) << "from the one that comes first in the list";
        EXPECT_EQ(WORLDCOLL_STATUS_OBJECT, T[0].rec->pWorldColl->nStatusBits & WORLDCOLL_STATUS_OBJECT);
        EXPECT_EQ(0, T[4].rec->pWorldColl->nStatusBits & WORLDCOLL_STATUS_OBJECT);
        NextFrame();
    }
    // A query callback that refuses thing 3 removes its pairs.
    T[0].rec->pQuery = _RefuseThree;
    Log.clear();
    worldcoll_Work();
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 1}, {1, 3}, {2, 3}}), Pairs());
    EXPECT_EQ(WORLDCOLL_FLAG_OBJECTS, T[0].rec->pWorldColl->nFlags & WORLDCOLL_FLAG_OBJECTS);
    EXPECT_EQ(WORLDCOLL_FLAG_INACTIVE, T[4].rec->pWorldColl->nFlags & WORLDCOLL_FLAG_INACTIVE);
}

TEST_F(Worldcoll, ContactsGoToTheMatrixCellOfTheirClassesOrTheDefaultResponse)
{
    for (auto& m : Matrix)
        m = nullptr;
    Matrix[2 * 5 + 3] = _Log; // first object of class 2 against one of class 3
    Make(0, At(2.5f), 1.5f, Class(3, 0, 2), true);
    Make(1, At(2.5f, 2, 0.05f), 1.5f, Class(3, 0, 3), true);
    Make(2, At(4.5f), 1.5f, Class(3, 0, 0), true);
    Make(3, At(4.5f, 2, 0.05f), 1.5f, Class(3, 0, 0), true);
    T[3].body.LinearVelocity_WS = Vec3_t{{-5, 0, 0}};
    Vec3_t before2 = T[2].ob.Orient.Pos, before3 = T[3].ob.Orient.Pos;
    worldcoll_Work();
    ASSERT_EQ(1u, Log.size());
    EXPECT_EQ((std::pair<int, int>{2, 3}), Classes[0]);
    // Classes 0 and 0 have no cell: the bodies are pushed apart along the normal and take an impulse.
    Vec3_t n;
    vec3_CalcSub(&n, &T[2].ob.Orient.Pos, &before2);
    Vec3_t m;
    vec3_CalcSub(&m, &T[3].ob.Orient.Pos, &before3);
    EXPECT_GT(vec3_CalcMag(&n), 0.0f);
    EXPECT_NEAR(0.0f, n.p[0] + m.p[0], 1e-5f) << "the push shared out in opposite directions";
    EXPECT_NE(-5.0f, T[3].body.LinearVelocity_WS.p[0]);
}

TEST_F(Worldcoll, FlatObjectsMeetAtAnyHeightAlongAHorizontalNormal)
{
    for (uint16_t flags : {0, SYSCOLL_CLASS_FLAT})
    {
        worldcoll_RemoveAll();
        worldob_Free();
        Log.clear();
        Make(0, At(3.5f, 0), 1, Class(3, flags));
        Make(1, At(3.5f, 10, 0.02f), 1, Class(3, flags));
        worldcoll_Work(); // no last positions yet: the previous positions coincide
        if (!flags)
        {
            EXPECT_TRUE(Log.empty()) << "ten feet apart in height";
            NextFrame();
            continue;
        }
        ASSERT_EQ(1u, Log.size());
        EXPECT_EQ(0.0f, Log[0].normal.p[1]);
        EXPECT_EQ(-1.0f, Log[0].normal.p[2]) << "coincident previous positions";
        EXPECT_EQ(WORLDCOLL_FLAG_FLAT, T[0].rec->pWorldColl->nFlags & WORLDCOLL_FLAG_FLAT);
        NextFrame();
        // Now with last positions: the normal points from the second toward the first, still level.
        Log.clear();
        worldcoll_Work();
        ASSERT_EQ(1u, Log.size());
        Vec3_t want;
        vec3_CalcSub(&want, &T[0].ob.Orient.Pos, &T[1].ob.Orient.Pos);
        want.p[1] = 0;
        vec3_Unit(&want);
        EXPECT_NEAR(want.p[0], Log[0].normal.p[0], 1e-5f);
        EXPECT_NEAR(want.p[2], Log[0].normal.p[2], 1e-5f);
        EXPECT_EQ(0.0f, Log[0].normal.p[1]);
        Vec3_t apart;
        vec3_CalcSub(&apart, &T[0].ob.Orient.Pos, &T[1].ob.Orient.Pos);
        apart.p[1] = 0;
        EXPECT_NEAR(0.5f * (2.0f - vec3_CalcMag(&apart)), vec3_CalcMag(&Log[0].push), 1e-5f)
            << "half the overlap";
    }
}

TEST_F(Worldcoll, AHandlerMayDeleteEitherObjectInTheMiddleOfTheWalk)
{
    struct Case
    {
        int result;
        std::pair<int, int> pair;              // the contact that answers with the result
        std::vector<std::pair<int, int>> want; // contacts in order
        std::vector<int> gone;
    };
    const Case cases[] = {
        {WORLDCOLL_DELETE_OTHER,
         {0, 1},
         {{0, 1}, {0, 2}, {0, 3}, {2, 3}},
         {1}}, // 1 is the walk's next record
        {WORLDCOLL_DELETE_SOURCE, {0, 1}, {{0, 1}, {1, 2}, {1, 3}, {2, 3}}, {0}},
        {WORLDCOLL_DELETE_OTHER, {2, 3}, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, {3}}, // the last
        {WORLDCOLL_DELETE_OTHER | WORLDCOLL_DELETE_SOURCE, {1, 2}, {{0, 1}, {0, 2}, {0, 3}, {1, 2}}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        worldcoll_RemoveAll();
        worldob_Free();
        int freeBefore = blkalloc_GetNumFreeBlocks(worldcoll_pBlockAllocHead);
        for (int i = 0; i < 4; i++)
            Make(i, At(5.5f, 2, 0.015f * (float)i), 1.5f, Class(3));
        Log.clear();
        Result = c.result;
        ResultPair = c.pair;
        worldcoll_Work();
        std::vector<std::pair<int, int>> got;
        for (const Contact& k : Log)
            got.push_back({k.a, k.b});
        EXPECT_EQ(c.want, got) << c.result << " from " << c.pair.first;
        for (int i : c.gone)
        {
            EXPECT_EQ(nullptr, T[i].ob.pWorldColl);
            EXPECT_EQ(0u, T[i].ob.Tws.IntersectList.nCount);
        }
        EXPECT_EQ(4u - c.gone.size(), worldcoll_LinkRoot.nCount);
        EXPECT_EQ(4u - c.gone.size(), Worldob_List.nCount);
        EXPECT_EQ(freeBefore - 4 + (int)c.gone.size(), blkalloc_GetNumFreeBlocks(worldcoll_pBlockAllocHead));
        EXPECT_EQ(freeBefore - 4 + (int)c.gone.size(), blkalloc_GetNumFreeBlocks(syscoll_pBlockAllocHead));
        NextFrame();
        Result = 0;
    }
}

// ---- Terrain ----

TEST_F(Worldcoll, AnObjectSunkIntoTheFloorIsPushedOutOfIt)
{
    syscoll_HookCollisionHandlers(_Terrain);
    Make(0, At(6.5f, 0.6f), 1, Class(0, SYSCOLL_CLASS_TERRAIN), true);
    T[0].body.LinearVelocity_WS = Vec3_t{{0, -3, 0}};
    worldcoll_Work();
    ASSERT_EQ((std::vector<int>{0}), TerrainIds) << "the floor's surface type";
    EXPECT_NEAR(1.0f, T[0].ob.Orient.Pos.p[1], 1e-4f);
    EXPECT_GE(T[0].body.LinearVelocity_WS.p[1], 0.0f) << "the wall impulse stopped the fall";
    EXPECT_EQ(WORLDCOLL_STATUS_TERRAIN, T[0].rec->pWorldColl->nStatusBits & WORLDCOLL_STATUS_TERRAIN);
    // A terrain answer with a delete bit deletes the object.
    NextFrame();
    T[0].ob.Orient.Pos.p[1] = 0.6f;
    T[0].body.LinearVelocity_WS = Vec3_t{{0, -3, 0}}; // falling again: a rising object is not tested
    TerrainResult = WORLDCOLL_DELETE_SOURCE;
    worldcoll_Work();
    EXPECT_EQ(nullptr, T[0].ob.pWorldColl);
    EXPECT_EQ(0u, worldcoll_LinkRoot.nCount);
    EXPECT_EQ(0u, Worldob_List.nCount);
}

TEST_F(Worldcoll, SectorSpheresComeBeforeTheWallsAndGround)
{
    syscoll_HookCollisionHandlers(_Terrain);
    // Two terrain spheres in sector 3 (a post and a boulder); the thing stands against the boulder.
    static CollSphere_t terrainSpheres[2] = {{0, 41, 1, {{0, 0, 0}}}, {0, 42, 2, {{0, 0, 0}}}};
    terrainSpheres[0].Center = At(3.2f, 1);
    terrainSpheres[1].Center = At(3.5f, 1, 0.2f);
    static CollSphereList_t list = {2, terrainSpheres};
    static uint16_t indexes[2] = {0, 1};
    CollSphereList_t* kept = World_pMesh->pCollSphereList;
    World_pMesh->pCollSphereList = &list;
    Sector(3)->SectorCollide.spheres = {2, indexes};
    Vec3_t pos = terrainSpheres[1].Center;
    pos.p[0] += 2.5f;
    Make(0, pos, 1, Class(0, SYSCOLL_CLASS_TERRAIN), true); // a body: its previous position is known
    worldcoll_Work();
    EXPECT_EQ((std::vector<int>{42}), TerrainIds) << "the boulder, and the floor it does not reach";
    EXPECT_NEAR(pos.p[0] + 0.5f, T[0].ob.Orient.Pos.p[0], 1e-4f) << "pushed out of the boulder";
    EXPECT_EQ(COLLSPHERE_FLAG_TOUCHED, terrainSpheres[1].nFlags & COLLSPHERE_FLAG_TOUCHED);
    EXPECT_EQ(0, terrainSpheres[0].nFlags & COLLSPHERE_FLAG_TOUCHED);
    Sector(3)->SectorCollide.spheres = {0, nullptr};
    World_pMesh->pCollSphereList = kept;
}

// ---- Records ----

TEST_F(Worldcoll, ClassFlagsBecomeTheRecordsFlags)
{
    const struct
    {
        uint16_t classFlags;
        uint8_t level;
        int want;
    } rows[] = {
        // clang-format off
        //  class flags                               level  record flags
        {0,                                           0,     WORLDCOLL_FLAG_INACTIVE},
        {SYSCOLL_CLASS_TERRAIN,                       0,     WORLDCOLL_FLAG_TERRAIN},
        {0,                                           2,     WORLDCOLL_FLAG_OBJECTS},
        {SYSCOLL_CLASS_FLAT | SYSCOLL_CLASS_TERRAIN,  1,     WORLDCOLL_FLAG_FLAT | WORLDCOLL_FLAG_TERRAIN | WORLDCOLL_FLAG_OBJECTS},
        {SYSCOLL_CLASS_SURFACE,                       3,     WORLDCOLL_FLAG_OBJECTS}, // no mesh, so no surface
        // clang-format on
    };
    for (const auto& row : rows)
    {
        Thing& t = Make(0, At(1.5f), 1, Class(row.level, row.classFlags));
        EXPECT_EQ(row.want | WORLDCOLL_FLAG_LISTED | WORLDCOLL_FLAG_POOLED, t.rec->pWorldColl->nFlags);
        EXPECT_EQ(SYSCOLL_CLASS_POOLED | row.classFlags, t.rec->Class.nFlags) << "the pool bit kept";
        worldob_Delete(&t.ob);
    }
    // No spheres and no transform, or the class of no collision: no collision object, the record freed.
    int freeBefore = blkalloc_GetNumFreeBlocks(syscoll_pBlockAllocHead);
    CollClass_t cls = Class(3);
    cls.nId = 7;
    SysColl_t* rec = syscoll_Alloc(1);
    EXPECT_EQ(0, syscoll_BuildCollisionObject(rec, &cls, nullptr, nullptr, &T[1].ob, nullptr, nullptr));
    EXPECT_TRUE(Printed("syscoll_Init: Object Id UNKNOWN (7)"));
    EXPECT_TRUE(Printed("Collisions disabled for this object"));
    cls.nClass = SYSCOLL_CLASS_NONE;
    rec = syscoll_Alloc(1);
    EXPECT_EQ(0, syscoll_BuildCollisionObject(rec, &cls, nullptr, nullptr, &T[1].ob, &T[1].list, nullptr));
    EXPECT_EQ(freeBefore, blkalloc_GetNumFreeBlocks(syscoll_pBlockAllocHead));
    EXPECT_EQ(0u, worldcoll_LinkRoot.nCount);
}

TEST_F(Worldcoll, PoolsOfAHundredRecordsThenSystemMemory)
{
    std::vector<SysColl_t*> taken;
    while (SysColl_t* rec = syscoll_Alloc(1))
        taken.push_back(rec);
    EXPECT_EQ((size_t)SYSCOLL_POOL_COUNT, taken.size());
    EXPECT_EQ(nullptr, worldcoll_Alloc(1)) << "its pool is empty too";
    SysColl_t* loose = syscoll_Alloc(0);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(0, loose->Class.nFlags & SYSCOLL_CLASS_POOLED);
    EXPECT_EQ(0, loose->pWorldColl->nFlags & WORLDCOLL_FLAG_POOLED);
    EXPECT_EQ(loose, loose->pWorldColl->pGameData);
    syscoll_Delete(taken.back());
    EXPECT_EQ(1, blkalloc_GetNumFreeBlocks(syscoll_pBlockAllocHead));
    EXPECT_EQ(1, blkalloc_GetNumFreeBlocks(worldcoll_pBlockAllocHead));
    // With system memory gone, neither kind can be made, and nothing is kept.
    void* mark = sysmem_StartFrame();
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize()));
    EXPECT_EQ(nullptr, syscoll_Alloc(0));
    sysmem_fReleaseFrame(mark);
}

TEST_F(Worldcoll, ASphereTransformWithoutMemoryIsNotMarkedDone)
{
    Make(0, At(7.5f), 1.5f, Class(3));
    Make(1, At(7.5f, 2, 0.02f), 1.5f, Class(3));
    WorldColl_t* wc = T[0].rec->pWorldColl;
    void* mark = sysmem_StartFrame();
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize()));
    uint32_t before = wc->nTransCollSphereListGameFrame;
    EXPECT_EQ(0, worldcoll_TransformWorldCollSphereList(wc));
    EXPECT_EQ(before, wc->nTransCollSphereListGameFrame);
    worldcoll_Work(); // no memory for any sphere: no pair is tested
    EXPECT_TRUE(Log.empty());
    sysmem_fReleaseFrame(mark);
    NextFrame();
    worldcoll_Work(); // memory back: the spheres are made now
    EXPECT_EQ(1u, Log.size());
    EXPECT_EQ(1, worldcoll_TransformWorldCollSphereList(wc));
    EXPECT_EQ(Gameloop_nFrameCounter, wc->nTransCollSphereListGameFrame);
}

TEST_F(Worldcoll, CopiesATransformLeavesUnfilledMeetNothingWhateverTheFrameMemoryHeld)
{
    // Thing 0 has a second sphere 6 ft along x that its transform leaves out; thing 1 sits on that spot.
    Thing& a = Make(0, At(7.5f), 1.5f, Class(3));
    a.ob.fModelBoundRadius = 8.0f; // its bound reaches thing 1, so that the pair is tested
    worldob_UpdateTrackingWorldSphere(&a.ob, 1);
    a.spheres[1] = {0, 1, 1.5f, {{6, 0, 0}}};
    a.list.nCollSphereArrayCount = 2;
    a.rec->pWorldColl->WorldTransform = _FirstCopyOnly;
    Vec3_t at = a.ob.Orient.Pos;
    at.p[0] += 6.0f;
    Make(1, at, 1.5f, Class(3));
    worldcoll_Work();
    EXPECT_TRUE(Log.empty()) << "the left-out sphere meets nothing";

    // The frame memory the copies take next holds, in the second copy's place, a sphere on thing 1.
    NextFrame();
    void* mark = sysmem_StartFrame();
    CollSphere_t* stale = (CollSphere_t*)sysmem_fSafeAlloc(2 * sizeof(CollSphere_t));
    ASSERT_NE(nullptr, stale);
    stale[1] = {0, 1, 1.5f, at};
    sysmem_fReleaseFrame(mark);
    worldcoll_Work();
    EXPECT_TRUE(Log.empty()) << "the copy left unfilled is not what the memory held";
    WorldColl_t* wc = a.rec->pWorldColl;
    NextFrame();
    ASSERT_EQ(1, worldcoll_TransformWorldCollSphereList(wc));
    EXPECT_EQ(stale, (CollSphere_t*)wc->pTransformedCollSphereList) << "the copies took that memory";
    EXPECT_EQ(COLLSPHERE_NO_REACH, wc->pTransformedCollSphereList[1].fRadius);
    EXPECT_EQ(1.5f, wc->pTransformedCollSphereList[0].fRadius);
}
} // namespace
