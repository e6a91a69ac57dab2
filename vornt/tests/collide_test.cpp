// Tests of the collision geometry queries and the load check of collision data.
//
// Collision geometry: the sphere-triangle tests (face, edges, corners, misses, a moving sphere and its path),
// impact records and their modes, the grid against a brute-force search over a generated track, ground
// height, object queries, full lists, and the load check of a block's collision data.
#include "world_fixture.h"

#include "platform/sys/lowmem.h"
#include "tools/collgen.h"
#include "vornt/engine3d/collide.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/worldob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace
{
using V = meshgen::V3;

// Collision triangles made by the generator from corners, in one vertex array.
struct Tris
{
    // This vector has no reserve, so its storage can move while triangles are added. Only Use
    // takes its address, once the array is complete.
    LowVector<Vec3_t> vertices;
    LowVector<CollTri_t> tris;

    Tris()
    {
        tris.reserve(kMax); // the triangles handed out stay where they are
    }
    // Also the size of the constructor's reserve: past this count the vector would reallocate and
    // the pointers returned by Add would dangle. The largest test here adds 150 triangles.
    static constexpr size_t kMax = 256;

    // Builds the record through the generator's byte layout instead of filling in CollTri_t by
    // hand, so the normal and the axis are the ones the generator derives from the corners. The
    // order of the corners decides which way the triangle faces.
    CollTri_t* Add(V a, V b, V c, uint8_t type = 0)
    {
        EXPECT_LT(tris.size(), kMax);
        // Worked out before the corners are pushed, while size() is still the index of the first
        // new vertex: the second triangle gets 3, 4 and 5. Triangles do not share vertices, even
        // where their corners coincide.
        std::array<uint16_t, 3> idx;
        for (int k = 0; k < 3; k++)
            idx[k] = (uint16_t)(vertices.size() + (size_t)k);
        for (V p : {a, b, c})
            vertices.push_back(Vec3_t{{p.x, p.y, p.z}});
        r2gen::Bytes bytes;
        collgen::WriteTri(bytes, {a, b, c}, idx, type);
        CollTri_t t;
        // The generator writes into a plain byte buffer, so the record is copied out rather than
        // read through a cast pointer, which could be misaligned.
        std::memcpy(&t, bytes.v.data(), sizeof t);
        tris.push_back(t);
        return &tris.back();
    }
    // The arrays in use by the tests (call after the last Add).
    void Use()
    {
        // The counts are passed by value, so a triangle added afterwards would not be covered by
        // them, and the vertex address could be out of date as well.
        collide_SetArrays(tris.data(), (uint32_t)tris.size(), vertices.data(), (uint32_t)vertices.size());
    }
};

Vec3_t P(float x, float y, float z)
{
    return Vec3_t{{x, y, z}};
}

Vec3_t Motion; // what the test callback hands out
// Ignores its other arguments, so whatever the query asks about moves by the same amount. A test
// sets Motion before the query that will read it.
void _Moving(Vec3_t* out, const Vec3_t*, int)
{
    *out = Motion;
}

// A sphere at rest: a plane far behind it is no contact.
void _Still(Vec3_t* out, const Vec3_t*, int)
{
    *out = Vec3_t{{0, 0, 0}};
}

// Runs each test on freshly initialised collision, object and light modules above the world
// fixture. Tests of single triangles hand in their own arrays through Tris; tests of a world
// adjust w and then call Attach. ThroughGrid and BruteForce answer the same question in two ways
// so that their results can be compared.
class Collide : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        collide_ModuleInit();
        collide_ClearImpactList();
        worldob_ModuleInit();
        worldlt_ModuleInit();
    }
    // Undoes SetUp in reverse: the collision module is reset while the world fixture is still up.
    void TearDown() override
    {
        collide_Reset();
        WorldFixture::TearDown();
    }
    // The world's arrays in use, a new query, spheres at rest, no candidates.
    static void StartWorldQuery()
    {
        // Needs an attached world, because World_pWorld is dereferenced here. Both searches below
        // begin with this call, so neither inherits candidates from the other and both run with
        // the same arrays and callback.
        Mesh3dCollSurface_t* s = &World_pWorld->CollSurface;
        collide_SetArrays(s->pTri, s->nTriCount, s->pVtx, s->nVtxCount);
        collide_NewQuery();
        collide_SetVelocityCallback(_Still);
        collide_ClearCandidateList();
    }
    // The world triangles the sphere test passes, found through the grid cells around the sphere.
    static std::set<const CollTri_t*> ThroughGrid(const Vec3_t& c, float r)
    {
        StartWorldQuery();
        // The centre is passed as both start and end, which makes the sweep a sphere standing
        // still. The count returned here is replaced by the one from collide_GetGridList, which
        // goes with the cell array.
        int n = collide_BuildGridList(&c, &c, r);
        CollTList_t* const* cells = collide_GetGridList(&n);
        // A triangle can be listed in more than one cell; the set built by Candidates holds it
        // once however often it turns up.
        for (int i = 0; i < n; i++)
            collide_SphereVsTriList(nullptr, &c, r, cells[i]);
        return Candidates();
    }
    // The same found by testing every triangle of the world.
    static std::set<const CollTri_t*> BruteForce(const Vec3_t& c, float r)
    {
        StartWorldQuery();
        collide_SphereVsTriArray(nullptr, &c, r, World_pWorld->CollSurface.pTri,
                                 World_pWorld->CollSurface.nTriCount);
        return Candidates();
    }
    // Keys the result by triangle address, so two searches compare equal whatever order they met
    // the triangles in, while identical triangles at different places in the array still count
    // separately.
    static std::set<const CollTri_t*> Candidates()
    {
        int n = 0;
        CollTri_t* const* c = collide_GetCandidates(&n);
        return std::set<const CollTri_t*>(c, c + n);
    }
    // The description of the world to generate. Changes to it must come before Attach, which
    // builds from it.
    worldgen::World w;
};

// ---- One sphere, one triangle ----

TEST_F(Collide, SphereAgainstATriangleFindsTheFaceEachEdgeAndCorner)
{
    Tris t;
    // The facing follows from the corner order: (corner 1 - corner 0) x (corner 2 - corner 0) =
    // (0, 0, 10) x (10, 0, 0) = (0, 100, 0), which points up. Swapping two corners would turn the
    // face over.
    CollTri_t* floor = t.Add({0, 0, 0}, {0, 0, 10}, {10, 0, 0}); // faces up; edge 0 along z, 1 along x
    CollTri_t* wallX = t.Add({0, 0, 0}, {0, 10, 0}, {0, 0, 10}); // faces +x: tested in y/z
    CollTri_t* wallZ = t.Add({0, 0, 0}, {10, 0, 0}, {0, 10, 0}); // faces +z: tested in x/y
    t.Use();
    // nAxis is the coordinate left out when the triangle is tested in two dimensions: 1 drops y
    // for the floor, 0 drops x and 2 drops z for the walls.
    ASSERT_EQ(1, floor->nAxis);
    ASSERT_EQ(0, wallX->nAxis);
    ASSERT_EQ(2, wallZ->nAxis);
    // The results to expect: -1 for the face, 0 for a miss, and 2, 1 and 3 for edges 0, 1 and 2; a
    // corner is reported as one of its edges. Edge 2 of the floor is the line x + z = 10. From
    // (5.5, 0.3, 5.5) it is 0.71 away in the plane and 0.77 with the height, inside the radius of
    // 1; from (6.5, 0.3, 6.5) it is over 2.1 away.
    const struct
    {
        const char* what;
        CollTri_t* tri;
        Vec3_t c;
        float r;
        int want;
    } rows[] = {
        // clang-format off
        //  what                              triangle  centre                  r     result
        {"the face from above",               floor, P(2, 0.5f, 2),           1,    -1},
        {"the face from just below",          floor, P(2, -0.5f, 2),          1,    -1},
        {"above by more than the radius",     floor, P(2, 1.5f, 2),           1,     0},
        {"beside edge 0",                     floor, P(-0.5f, 0.3f, 5),       1,     2},
        {"beside edge 1",                     floor, P(5, 0.3f, -0.5f),       1,     1},
        {"beside edge 2",                     floor, P(5.5f, 0.3f, 5.5f),     1,     3},
        {"at corner 0",                       floor, P(-0.5f, 0.3f, -0.5f),   1,     2},
        {"past corner 1 along edge 0",        floor, P(0, 0.3f, 10.6f),       1,     2},
        {"past corner 2 along edge 1",        floor, P(10.6f, 0.3f, 0),       1,     1},
        {"beside the triangle, too far",      floor, P(-2, 0.3f, 5),          1,     0},
        {"past the far edge, too far",        floor, P(6.5f, 0.3f, 6.5f),     1,     0},
        {"a wall facing x",                   wallX, P(0.5f, 2, 2),           1,    -1},
        {"a wall facing x, beside it",        wallX, P(0.5f, 2, 11.5f),       1,     0},
        {"a wall facing z",                   wallZ, P(2, 2, 0.5f),           1,    -1},
        {"a wall facing z, past its top",     wallZ, P(0.5f, 10.5f, 0.5f),    1,     1},
        {"a wall facing z, above its edge",   wallZ, P(2, 10.5f, 0.5f),       1,     0},
        // clang-format on
    };
    // A last argument of 0 leaves out the impact test, so only the position of the sphere counts
    // here and no motion is involved.
    for (const auto& row : rows)
        EXPECT_EQ(row.want, collide_SphereVsTri(-1, &row.c, row.r, row.tri, 0)) << row.what;
}

// The centre in a row is where the sphere ends up, and the motion is the step that brought it
// there: (-1.5, 2, 2) after a step of -3 along x began at x = 1.5, in front of the wall.
TEST_F(Collide, AMovingSphereIsTestedAlongItsPath)
{
    Tris t;
    CollTri_t* wall = t.Add({0, -10, -10}, {0, 20, -10}, {0, -10, 20}); // a thin wall at x = 0 facing +x
    t.Use();
    collide_SetVelocityCallback(_Moving);
    // Distances are measured from the plane to the sphere's deepest point, with radius 0.5: a
    // centre at -1.5 gives -1.5 - 0.5 = -2.0, and one at 0.2 gives -0.3. The push of 2.0 undoes
    // the first of these. It appears only with the path interrupt on and the centre through the
    // wall; in the other contacts the kind and the push stay 0.
    const struct
    {
        const char* what;
        Vec3_t c, motion;
        int interrupt;
        int want;     // the triangle test with the impact test
        uint8_t kind; // of the impact recorded
        float dist;   // its distance
        float pushX;  // its push along x
    } rows[] = {
        // clang-format off
        //  what                                        centre            motion            int  test kind dist   push
        {"through the wall, path interrupt on",        P(-1.5f, 2, 2),   P(-3, 0, 0),       1,  -1,  1,   -2.0f, 2.0f},
        {"through the wall, path interrupt off",       P(-1.5f, 2, 2),   P(-3, 0, 0),       0,  -1,  0,   -2.0f, 0.0f},
        {"into the wall",                              P(0.2f, 2, 2),    P(-1, 0, 0),       1,  -1,  0,   -0.3f, 0.0f},
        {"moving away from the wall",                  P(0.2f, 2, 2),    P(1, 0, 0),        1,   0,  0,    0.0f, 0.0f},
        {"behind the wall all along",                  P(-2, 2, 2),      P(-0.5f, 0, 0),    1,   0,  0,    0.0f, 0.0f},
        // clang-format on
    };
    for (const auto& row : rows)
    {
        Motion = row.motion;
        collide_SetInteruptPathMode(row.interrupt);
        collide_SetVelocityCallback(_Moving);
        collide_ClearImpactList();
        // The last argument of 1 adds the impact test to the sphere test. That is why the sphere
        // moving away yields 0, although at x = 0.2 it overlaps the wall.
        EXPECT_EQ(row.want, collide_SphereVsTri(0, &row.c, 0.5f, wall, 1)) << row.what;
        collide_SetVelocityCallback(_Moving);
        // Must agree with the combined test above: it returns 1 exactly for the rows that have a
        // contact.
        EXPECT_EQ(row.want != 0, collide_ImpactSphereVsTri(0, &row.c, 0.5f, wall) == 1) << row.what;
        if (!row.want)
            continue;
        // The list was cleared before both calls, and together they leave one entry.
        ASSERT_EQ(1, Collide_nImpacts) << row.what;
        const CollImpact_t& imp = Collide_aImpact[0];
        EXPECT_EQ(row.kind, imp.nKind) << row.what;
        EXPECT_NEAR(row.dist, imp.fDist, 1e-5f) << row.what;
        EXPECT_NEAR(row.pushX, imp.Push.p[0], 1e-5f) << row.what; // back along the path, out of the wall
        EXPECT_EQ(&imp, Collide_pWorstImpact);
        EXPECT_EQ(wall, imp.pTri);
        // The point is the sphere's own deepest point and is not moved onto the wall: for the
        // first row it is -1.5 - 0.5 = -2.0, two units behind the plane.
        EXPECT_NEAR(row.c.p[0] - 0.5f, imp.Point.p[0], 1e-5f) << "centre - r N";
    }
}

// Offers one triangle the same sphere at three depths, with the mode off and then on. Off, each
// contact becomes an entry; on, a deeper contact replaces the triangle's entry and a shallower one
// is turned away.
TEST_F(Collide, WorstOnlyModeKeepsEachTriangleOnceAtItsDeepest)
{
    Tris t;
    CollTri_t* floor = t.Add({-10, 0, -10}, {-10, 0, 10}, {10, 0, -10});
    t.Use();
    for (int worstOnly : {0, 1})
    {
        collide_SetWorstOnlyMode(worstOnly);
        collide_ClearImpactList();
        // The order matters: the second contact must be deeper than the first to show a
        // replacement, and the third must lie between them to show a refusal.
        const float heights[] = {0.8f, 0.2f, 0.5f}; // distances -0.2, -0.8, -0.5
        int recorded = 0;
        for (float y : heights)
        {
            Vec3_t c = P(-2, y, -2);
            recorded += collide_ImpactSphereVsTri(2, &c, 1, floor);
        }
        if (worstOnly)
        {
            // A replacement returns 1 just as a new entry does, so two calls report success
            // although the list holds one impact.
            EXPECT_EQ(2, recorded) << "the shallower third contact is refused";
            ASSERT_EQ(1, Collide_nImpacts);
        }
        else
            EXPECT_EQ(3, Collide_nImpacts);
        // The worst impact is tracked in both modes, and Collide_fDist holds the same distance as
        // the entry that Collide_pWorstImpact points to.
        EXPECT_NEAR(-0.8f, Collide_pWorstImpact->fDist, 1e-6f);
        EXPECT_NEAR(-0.8f, Collide_fDist, 1e-6f);
        EXPECT_EQ(2, Collide_pWorstImpact->nSphere);
    }
}

// Four identical triangles differ only in type, so whichever are missing from the candidates were
// dropped for their type and not for their position.
TEST_F(Collide, SurfaceTypesAboveTheLimitOrSwitchedOffAreNeverCandidates)
{
    Tris t;
    for (uint8_t type = 0; type < 4; type++)
        t.Add({-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}, type);
    t.Use();
    // A zero entry switches its type off. The count of 3 passed with the table covers types 0 to
    // 2, so the table has no say over type 3, which the last row still finds.
    const uint32_t enable[] = {1, 0, 1}; // type 1 off; type 3 lies beyond the table
    const struct
    {
        // The limit is inclusive: with 2, type 2 is still found and type 3 is not.
        uint8_t highest;
        const uint32_t* table;
        std::vector<uint8_t> want;
    } rows[] = {
        {0, nullptr, {0}},
        {3, nullptr, {0, 1, 2, 3}},
        {2, enable, {0, 2}},
        {3, enable, {0, 2, 3}},
    };
    Vec3_t c = P(-2, 0.5f, -2);
    for (const auto& row : rows)
    {
        collide_SetSpecialCollisionTypeStart(row.highest);
        collide_SetSurfaceEnable(row.table, 3);
        collide_NewQuery();
        collide_ClearCandidateList();
        collide_SphereVsTriArray(nullptr, &c, 1, t.tris.data(), (uint32_t)t.tris.size());
        std::vector<uint8_t> got;
        for (const CollTri_t* tri : Candidates())
            got.push_back(tri->nType);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(row.want, got) << (int)row.highest;
    }
    // The setter returns the value it replaces, 3 from the last row, and this call leaves the
    // limit at 0.
    EXPECT_EQ(3, collide_SetSpecialCollisionTypeStart(0));
}

// ---- Full lists ----

TEST_F(Collide, FullListsDropWhatDoesNotFit)
{
    Tris t;
    for (int i = 0; i < 150; i++) // small triangles under one sphere
    {
        // A patch of 15 by 10 triangles, with x from -0.7 to 0.7 and z from -0.5 to 0.4. Its
        // furthest corner is about 1 from the centre at (0, 0.5, 0), so a sphere of radius 2
        // reaches all 150.
        float x = (float)(i % 15) * 0.1f - 0.7f, z = (float)(i / 15) * 0.1f - 0.5f;
        t.Add({x, 0, z}, {x, 0, z + 0.05f}, {x + 0.05f, 0, z});
    }
    t.Use();
    Vec3_t c = P(0, 0.5f, 0);
    // The drop counters are compared by difference, so drops counted before this point do not
    // matter.
    unsigned candidatesBefore = Collide_nDroppedCandidates, impactsBefore = Collide_nDroppedImpacts;
    collide_NewQuery();
    collide_ClearCandidateList();
    collide_SphereVsTriArray(nullptr, &c, 2, t.tris.data(), (uint32_t)t.tris.size());
    int n = 0;
    collide_GetCandidates(&n);
    EXPECT_EQ(COLLIDE_MAX_CANDIDATES, n);
    EXPECT_EQ(150u - COLLIDE_MAX_CANDIDATES, Collide_nDroppedCandidates - candidatesBefore);

    collide_ClearImpactList();
    int recorded = 0;
    for (CollTri_t& tri : t.tris)
        recorded += collide_ImpactSphereVsTri(0, &c, 2, &tri);
    // An impact that finds the list full returns 0, so the sum of the results equals the number of
    // entries stored.
    EXPECT_EQ(COLLIDE_MAX_IMPACTS, recorded);
    EXPECT_EQ(COLLIDE_MAX_IMPACTS, Collide_nImpacts);
    EXPECT_EQ(150u - COLLIDE_MAX_IMPACTS, Collide_nDroppedImpacts - impactsBefore);
}

// ---- The world's grid ----

TEST_F(Collide, TheGridFindsExactlyWhatABruteForceSearchFinds)
{
    w.sectors = 12;
    w.radius = 160;
    Attach(w);
    ASSERT_NE(nullptr, block);
    const CollideGrid_t& g = World_pWorld->CollGrid;
    ASSERT_GT(g.nx * g.nz, 100);
    // The fixed seed gives the same sequence of random numbers on every run, so a failing sphere
    // can be found again by its number.
    std::mt19937 rng(20240611);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // The grid's scale is the reciprocal of its whole width, not of one cell: with a width of 320,
    // sx would be 1/320 and 1/sx leads from x0 to the far side.
    const float x1 = g.x0 + 1 / g.sx, z1 = g.z0 + 1 / g.sz;
    size_t found = 0;
    for (int i = 0; i < 4000; i++)
    {
        // Centres go up to 10 units past the grid on each side while radii stay below 9, so some
        // spheres straddle the border and others can lie wholly outside it.
        Vec3_t c = P(uniform(g.x0 - 10, x1 + 10), uniform(-2, 8), uniform(g.z0 - 10, z1 + 10));
        float r = uniform(0.25f, 9);
        std::set<const CollTri_t*> want = BruteForce(c, r);
        ASSERT_EQ(want, ThroughGrid(c, r))
            << "sphere " << i << " at " << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << " radius " << r;
        found += want.size();
    }
    // Two empty sets compare equal as well, so the comparison proves something only if enough
    // triangles were found.
    EXPECT_GT(found, 1000u) << "the spheres met the track";
}

// Sweeps from one side of the loop to the other, which covers more cells than a query may take,
// and checks that the range kept is the part around the start.
TEST_F(Collide, ALongSweepIsCutToTheCellsNearestItsStart)
{
    w.sectors = 12;
    w.radius = 160;
    Attach(w);
    ASSERT_NE(nullptr, block);
    const CollideGrid_t& g = World_pWorld->CollGrid;
    Vec3_t start = P(150, 0, 10), far = P(-150, 0, -150);
    int c0, c1, r0, r1;
    ASSERT_EQ(1, collide_CalcWorldGridExtents(&start, &far, 2, &c0, &c1, &r0, &r1));
    // Both ends of each range are included, hence the added ones.
    int cells = (c1 - c0 + 1) * (r1 - r0 + 1);
    EXPECT_LE(cells, COLLIDE_CUT_CELLS);
    EXPECT_GE(cells, 12);
    // Uses the generator's own mapping from position to cell as an independent check on the
    // module's.
    int col = collgen::CellOf(150, g.x0, g.nx, g.sx), row = collgen::CellOf(10, g.z0, g.nz, g.sz);
    EXPECT_TRUE(col >= c0 && col <= c1 && row >= r0 && row <= r1) << "the start's cell is kept";
    EXPECT_LE(collide_BuildGridList(&start, &far, 2), COLLIDE_MAX_CELLS);
    // A short sweep keeps its whole range.
    Vec3_t near = P(130, 0, 10);
    // From x = 150 to 130 with radius 2 the sweep spans 128 to 152, and the columns must be
    // exactly those of these two positions.
    collide_CalcWorldGridExtents(&start, &near, 2, &c0, &c1, &r0, &r1);
    EXPECT_EQ(collgen::CellOf(128, g.x0, g.nx, g.sx), c0);
    EXPECT_EQ(collgen::CellOf(152, g.x0, g.nx, g.sx), c1);
}

// ---- Ground ----

TEST_F(Collide, ASphereDroppedOntoTheTrackLandsAtTheFloor)
{
    Attach(w);
    ASSERT_NE(nullptr, block);
    for (float s : {0.3f, 2.5f, 5.9f})
        for (float lateral : {-0.3f, 0.0f, 0.4f})
        {
            auto xz = worldgen::CentrePoint(w, s, lateral);
            Vec3_t p = P(xz[0], 40, xz[1]);
            ASSERT_EQ(1, collide_FindDestinationY(&p, 1.5f)) << s << " " << lateral;
            // The height written is that of the ground itself: 0, and not the 1.5 at which a
            // sphere of this radius would rest. x and z come back bit for bit, which is why they
            // are compared exactly below.
            EXPECT_NEAR(0.0f, p.p[1], 1e-4f);
            EXPECT_EQ(xz[0], p.p[0]);
            EXPECT_EQ(xz[1], p.p[2]);
        }
    // Nothing but empty cells around the loop's middle: a miss, and the point keeps its height.
    Vec3_t middle = P(0, 25, 0);
    EXPECT_EQ(0, collide_FindDestinationY(&middle, 1.5f));
    EXPECT_EQ(25.0f, middle.p[1]);
    EXPECT_EQ(0, collide_FindDestinationMinY(&middle, 1.5f));
    EXPECT_EQ(25.0f, middle.p[1]);
    // The nearest ground above a sphere sunk into the floor.
    auto xz = worldgen::CentrePoint(w, 1.5f);
    Vec3_t sunk = P(xz[0], -0.5f, xz[1]);
    ASSERT_EQ(1, collide_FindDestinationMinY(&sunk, 1.0f));
    EXPECT_NEAR(0.0f, sunk.p[1], 1e-5f);
}

// Checks the whole path from a wall query to the push: the centre ends behind the wall, where only
// the step it made tells that it came from the front.
TEST_F(Collide, ASphereThroughAWallInOneFrameIsPushedBackAlongItsPath)
{
    w.loop = false; // a straight strip along +z: walls at x = -20 and x = 20
    Attach(w);
    ASSERT_NE(nullptr, block);
    collide_SetInteruptPathMode(1);
    collide_SetWorstOnlyMode(1);
    collide_ClearImpactList();
    Vec3_t beyond = P(22, 2, 150), move = P(6, 0, 0); // from x = 16 to 22 in one frame
    ASSERT_EQ(1, collide_SphereVsWallsNoTws(&beyond, &move, 1, nullptr));
    // From here on w is the impact and hides the fixture's world of the same name.
    const CollImpact_t* w = Collide_pWorstImpact;
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(COLLIDE_IMPACT_CROSSING, w->nKind);
    EXPECT_NEAR(-1.0f, w->pTri->UnitNorm.p[0], 1e-6f);
    // The wall at x = 20 faces -x, so the centre at 22 is 2 behind it, and the radius of 1 makes
    // the distance -3. The push of -3 puts the centre at 19, one radius in front of the wall.
    EXPECT_NEAR(-3.0f, w->Push.p[0], 1e-4f) << "back to the wall, then the radius";
    EXPECT_NEAR(-3.0f, w->fDist, 1e-4f);
    collide_SetInteruptPathMode(0);
    collide_SetWorstOnlyMode(0);
}

// ---- Objects ----

TEST_F(Collide, AnObjectsSpheresMeetTheWallsAndAgainOnRecolide)
{
    w.loop = false;
    Attach(w);
    ASSERT_NE(nullptr, block);
    WorldOb_t ob;
    worldob_Init(&ob);
    ob.Orient.Pos = P(19.5f, 2, 250);
    // Large enough for both spheres: the second reaches 2 + 1 = 3 from the object's centre.
    ob.fModelBoundRadius = 3;
    ob.fScale = 1;
    worldob_Add(&ob, nullptr);
    CollSphere_t spheres[2] = {{0, 1, 1, {{0, 0, 0}}}, {0, 2, 1, {{-2, 0, 0}}}};
    CollSphereList_t list = {2, spheres};
    Vec3_t still = P(0, 0, 0);
    collide_ClearImpactList();
    EXPECT_EQ(1, collide_ObVsWalls(&ob, &still, &list, 0, nullptr));
    // Sphere 0 reaches 19.5 + 1 = 20.5 and touches the wall; sphere 1 ends at 17.5 + 1 = 18.5 and
    // does not. The flag is set on the sphere that touched.
    EXPECT_EQ(COLLSPHERE_FLAG_TOUCHED, spheres[0].nFlags) << "0.5 into the wall at x = 20";
    EXPECT_EQ(0, spheres[1].nFlags);
    EXPECT_NEAR(-0.5f, Collide_pWorstImpact->fDist, 1e-5f);
    // nSphere is the sphere's place in the list, counted from 0, and not the second value of its
    // record, which is 1 here.
    EXPECT_EQ(0, Collide_pWorstImpact->nSphere);
    // The same candidates for other spheres: a wider one reaches the wall from further in.
    CollSphere_t wide[1] = {{0, 3, 2.5f, {{-1, 0, 0}}}};
    CollSphereList_t wideList = {1, wide};
    // Clears the impacts but leaves the candidates from collide_ObVsWalls, which collide_Recolide
    // depends on. The wide sphere reaches 19.5 - 1 + 2.5 = 21, hence -1.0.
    collide_ClearImpactList();
    EXPECT_EQ(1, collide_Recolide(&ob, &wideList, 0, nullptr));
    EXPECT_NEAR(-1.0f, Collide_pWorstImpact->fDist, 1e-5f);
    // The object lives on the stack and was added to the world, so it has to be taken out before
    // the test returns.
    worldob_Delete(&ob);
}

// Gives a ball and a turned, scaled crate a contact with known numbers. The test for contact
// happens in the crate's space, and the impact must come back in the world's axes.
TEST_F(Collide, AnObjectAgainstAnotherObjectsSurfaceGetsWorldSpaceImpacts)
{
    meshgen::Mesh box;
    box.materials.push_back({});
    box.groups.resize(1);
    meshgen::AddBox(box.groups[0], 0, {-1, 0, -1}, {1, 1, 1});
    box.collisionSurface = true;
    r2gen::Archive a;
    meshgen::Write(a, "GCRATE___00", box);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = (Mesh3d_t*)obsys_Load("GCRATE___00");
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->pCollSurface);
    WorldOb_t crate, ball;
    worldob_InitMesh(&crate, mesh);
    crate.fScale = 2; // a 4 x 2 x 4 crate
    orient_BuildRotY(&crate.Orient, 0x2000);
    crate.Orient.Pos = P(100, 0, 100);
    worldob_Init(&ball);
    ball.fModelBoundRadius = 1;
    ball.Orient.Pos = P(100.5f, 2.7f, 100.5f); // 0.3 into the crate's top, 0.15 in the crate's own space
    CollSphere_t s[1] = {{0, 0, 1, {{0, 0, 0}}}};
    CollSphereList_t list = {1, s};
    Vec3_t down = P(0, -1, 0);
    collide_SetWorstOnlyMode(1);
    collide_ClearImpactList();
    Motion = P(0, -0.1f, 0); // falling: faces the ball sits far behind are no contact
    ASSERT_EQ(1, collide_ObVsOb(&ball, &down, &list, 0, _Moving, &crate));
    const CollImpact_t* imp = Collide_pWorstImpact;
    // A contact between objects carries no triangle, unlike one with the world's walls, so a
    // reader of impacts must check pTri before using it.
    EXPECT_EQ(nullptr, imp->pTri);
    // The crate is turned about y, which leaves the normal of its top face on y, so the push has
    // no part along x.
    EXPECT_NEAR(0.0f, imp->Push.p[0], 1e-5f);
    EXPECT_NEAR(0.15f, imp->Push.p[1], 1e-5f) << "the crate's own depth, turned into the world unscaled";
    // The ball's lowest point: 2.7 - 1 = 1.7, below the crate's top at 2. Unlike the push, it is
    // at full world scale.
    EXPECT_NEAR(1.7f, imp->Point.p[1], 1e-4f) << "the contact point in world space";
    EXPECT_NEAR(100.5f, imp->Point.p[0], 1e-4f);
    collide_SetWorstOnlyMode(0);
    // A crate without a surface is never met.
    Mesh3dCollSurface_t* kept = mesh->pCollSurface;
    mesh->pCollSurface = nullptr;
    EXPECT_EQ(0, collide_ObVsOb(&ball, &down, &list, 0, _Moving, &crate));
    // The mesh belongs to the object system, so its pointer is put back before the fixture takes
    // things down.
    mesh->pCollSurface = kept;
}

// ---- The load check ----

TEST_F(Collide, DamagedCollisionDataIsRefusedAtLoad)
{
    r2gen::Archive probe;
    const worldgen::Layout l = worldgen::Write(probe, "HWORLD___00", w);
    const collgen::Layout& c = l.collision;
    // Zero doubles as "none found yet" and ends the loop once a cell with triangles turns up. An
    // empty cell would offer no list to damage.
    uint32_t firstCell = 0;
    for (size_t i = 0; i < c.grid.cells.size() && !firstCell; i++)
        if (!c.grid.cells[i].empty())
            firstCell = c.cells + (uint32_t)i * collgen::kCellSize;
    ASSERT_NE(0u, firstCell);
    const std::vector<uint8_t>& data = probe.find("HWORLD___00")->data;
    uint32_t firstList;
    // A cell starts with its triangle count, followed by the list's offset at byte 4.
    std::memcpy(&firstList, &data[firstCell + 4],
                4); // the list's offset until the loader makes it an address
    // Table offsets count from the start of the object's data; the archive's poke offsets lie 4
    // bytes higher.
    auto poke = [](uint32_t dataOffset, std::vector<uint8_t> bytes)
    {
        r2gen::Poke p;
        p.object = "HWORLD___00";
        p.offset = 4 + dataOffset;
        p.bytes = std::move(bytes);
        return p;
    };
    // Writes the value lowest byte first: 5000 is 0x1388 and becomes 88 13 00 00.
    auto word = [&](uint32_t dataOffset, uint32_t v) {
        return poke(dataOffset, {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
    };
    // Each row spoils one field of an otherwise good world, and the message shows which check
    // caught it. 5000 columns pass the check on the grid's size and fail because the cells do not
    // fit in the object; 0x40000000 rows fail the size check itself. 0x7FC00000 is the bit pattern
    // of a float NaN.
    const struct
    {
        const char* what;
        r2gen::Poke poke;
        const char* message;
    } rows[] = {
        {"a triangle naming a vertex past the count", poke(c.tris + 26, {0xFF, 0x7F}),
         "collision triangle 0"},
        {"a triangle with no axis plane", poke(c.tris + 24, {3}), "has axis 3"},
        {"more triangles than the object holds", word(collgen::kSurfaceOffset + 4, 1000000),
         "collision surface"},
        {"a cell naming a triangle past the count", poke(firstList, {0xFF, 0xFF}), "names triangle 65535"},
        {"a cell of more triangles than the object holds", word(firstCell, 100000),
         "100000 triangles do not lie"},
        {"more cells than the object holds", word(collgen::kGridOffset, 5000), "cells do not lie"},
        {"a grid of a billion cells", word(collgen::kGridOffset + 4, 0x40000000), "collision grid has"},
        {"a grid of no columns", word(collgen::kGridOffset, 0), "collision grid has"},
        {"a grid scale that is not a number", word(collgen::kGridOffset + 8, 0x7FC00000), "not a number"},
    };
    for (const auto& row : rows)
        ExpectRefused(w, row.poke, row.message, row.what);
}

TEST_F(Collide, ASectorNamingATerrainSphereThatIsNotThereIsRefused)
{
    Attach(w);
    ASSERT_NE(nullptr, block);
    // A terrain sphere inside the block's own bytes (words no one reads), listed by sector 1.
    static_assert(sizeof(CollSphere_t) + sizeof(CollSphereList_t) + 4 <= sizeof block->anUnused3);
    // The list, its one sphere and two 16-bit indexes are laid out one after another here. They
    // must lie inside the block, since the check refuses pointers that leave the object.
    char* spare = (char*)block->anUnused3;
    CollSphereList_t* list = (CollSphereList_t*)spare;
    CollSphere_t* sphere = (CollSphere_t*)(spare + sizeof *list);
    uint16_t* indexes = (uint16_t*)(spare + sizeof *list + sizeof *sphere);
    *list = {1, sphere};
    indexes[0] = 0;
    indexes[1] = 0;
    Mesh3d_t& terrain = block->TerrainMesh;
    CollSphereList_t* kept = terrain.pCollSphereList;
    terrain.pCollSphereList = list;
    CollTList_t& own = block->pSectors[1].SectorCollide.spheres;
    own = {2, indexes};
    const unsigned size = obsys_GetObjectSize("HWORLD___00");
    // The accepted case comes first and shows that the borrowed layout is valid, so the refusals
    // below come from the one value changed each time.
    EXPECT_EQ(1, world_ValidateBlock(block, size, "HWORLD___00"));
    // With a single sphere, 1 is the first index out of range.
    indexes[1] = 1;
    Messages().clear();
    EXPECT_EQ(0, world_ValidateBlock(block, size, "HWORLD___00"));
    EXPECT_TRUE(Printed("sector 1 names collision sphere 1 of 1"));
    // Makes the index valid again, so that only the sphere array's address is wrong: it now starts
    // at the first byte past the object.
    indexes[1] = 0;
    list->pCollSphereArray = (CollSphere_t*)((char*)block + size);
    EXPECT_EQ(0, world_ValidateBlock(block, size, "HWORLD___00"));
    EXPECT_TRUE(Printed("the terrain's collision spheres do not lie inside the object"));
    // Unhooks the sector's list and gives the terrain its own list back, so the fixture takes down
    // a block without the borrowed records.
    own = {0, nullptr};
    terrain.pCollSphereList = kept;
}

// A sector's light render whose light word is not a record of the object is refused: the draw reads the
// light's intensity through it.
TEST_F(Collide, ASectorLightRenderNamingALightOutsideTheObjectIsRefused)
{
    Attach(w);
    ASSERT_NE(nullptr, block);
    // Two render records and a light laid over the terrain's vertices, words the check does not read.
    Mesh3d_t& terrain = block->TerrainMesh;
    ASSERT_GE(terrain.nVtxCount * sizeof(Mesh3dVtxDef_t), 2 * sizeof(LightRender_t) + sizeof(Light_t));
    char* spare = (char*)terrain.pVtx;
    // Saves just the bytes of the two render records: the light behind them is pointed at but not
    // written.
    const std::vector<char> kept(spare, spare + 2 * sizeof(LightRender_t));
    LightRender_t* renders = (LightRender_t*)spare;
    Light_t* inside = (Light_t*)(spare + 2 * sizeof(LightRender_t));
    // Leaves render 0 with a null light, which is accepted, so the outcome depends on render 1
    // alone.
    memset(spare, 0, 2 * sizeof(LightRender_t));
    WorldSector_t& sector = block->pSectors[2];
    sector.nLightRenderArrayCount = 2;
    sector.pLightRenderArray = renders;
    const unsigned size = obsys_GetObjectSize("HWORLD___00");
    // clang-format off
    const struct { Light_t* light; int accepted; } cases[] = {
        {nullptr,                                  1},
        {inside,                                   1},
        {(Light_t*)(uintptr_t)0xCDCDCDCDu,         0},
        {(Light_t*)((char*)block + size - 8),      0},
        {(Light_t*)((char*)inside + 1),            0},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // A null light is allowed. The address 8 bytes before the object's end starts inside but
        // is too near the end for a whole light, and the one a byte past a good light is
        // misaligned.
        SCOPED_TRACE((uintptr_t)c.light);
        renders[1].pLight = c.light;
        Messages().clear();
        EXPECT_EQ(c.accepted, world_ValidateBlock(block, size, "HWORLD___00"));
        EXPECT_EQ(!c.accepted, Printed("sector 2's light render 1 names a light outside the object"));
    }
    // The sector lets go of the records before the terrain's vertex bytes are copied back over
    // them.
    sector.nLightRenderArrayCount = 0;
    sector.pLightRenderArray = nullptr;
    memcpy(spare, kept.data(), kept.size());
}
} // namespace
