// Tests of the mesh utilities.
//
// Mesh utilities: pieces cut from a group (renumbered, re-centred, with their lower levels and spheres,
// within the byte budget), resting surfaces of boxes, outside triangles and areas, and the box of a bound.
#include "mesh3d_fixture.h"

#include "vornt/base/sysmem.h"

#include <cmath>

namespace
{
class Mesh3dUtil : public MeshTest
{
  protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        m_nMark = obsys_StartFrame();
    }

    // Loads the generated mesh (and its lower level when named) from a fresh archive, in place of what an
    // earlier archive loaded.
    Mesh3d_t* Load(const meshgen::Mesh& m, const meshgen::Mesh* low = nullptr)
    {
        r2file_Close();
        obsys_ReleaseFrame(m_nMark);
        r2gen::Archive a;
        AddTexture(a, "TCRATE___A0");
        meshgen::Write(a, "GPIECES__P0", m);
        if (low)
            meshgen::Write(a, "GPIECES__L0", *low);
        EXPECT_EQ(0, Open(a));
        return (Mesh3d_t*)obsys_Load("GPIECES__P0");
    }

    unsigned m_nMark = 0;

    // A box mesh of one group and one material.
    static meshgen::Mesh Box(meshgen::V3 lo, meshgen::V3 hi, unsigned faces = meshgen::kAllFaces)
    {
        meshgen::Mesh m;
        m.materials.resize(1);
        m.groups.emplace_back();
        meshgen::AddBox(m.groups[0], 0, lo, hi, faces);
        return m;
    }
};

TEST_F(Mesh3dUtil, APieceHoldsOnlyItsGroupReCentredWithItsSpheresAndLowerLevel)
{
    meshgen::Mesh m = Truck("TCRATE___A0");
    m.lights.push_back({});
    m.lowerDetail = "GPIECES__L0";
    meshgen::Mesh low = meshgen::LowDetailOf(m);
    Mesh3d_t* mesh = Load(m, &low);
    ASSERT_NE(nullptr, mesh);
    Mesh3d_nCacheKey = 5;
    const Mesh3dGrpDef_t* wheel = &mesh->pGrp[1];
    const Vec3_t c = wheel->Bound.BoundCenter; // (3, 1, 2)
    const uint16_t spheres[] = {2, 2, 9};      // sphere 2, and an id no sphere has
    Vec3_t offset;
    Mesh3d_t* piece = mesh3d_MakeFreeMeshFromGroup(mesh, 2, 1, &offset, spheres);
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(0, memcmp(&c, &offset, sizeof c));

    // The wheel alone: 8 segments -> 2 x 8 rim points and 2 hub centres; its two materials; its lists.
    EXPECT_EQ(1u, piece->nGrpCount);
    EXPECT_EQ(0, piece->pGrp->nID);
    EXPECT_EQ(wheel->nTlCount, piece->nTlCount);
    EXPECT_EQ(32u, piece->nTriCount);
    EXPECT_EQ(18u, piece->nVtxCount);
    EXPECT_EQ(2u, piece->nMtlCount);
    EXPECT_EQ(8u + 2u, piece->nVnCount) << "8 radial normals and two hub normals";
    EXPECT_EQ(mesh->nLtCount, piece->nLtCount);
    EXPECT_EQ(mesh->pLt, piece->pLt) << "lights are shared";
    EXPECT_EQ(mesh->fSwitchInCamDist2, piece->fSwitchInCamDist2);
    EXPECT_EQ(0.0f,
              piece->Bound.BoundCenter.p[0] + piece->Bound.BoundCenter.p[1] + piece->Bound.BoundCenter.p[2]);
    EXPECT_EQ(wheel->Bound.fBoundRadius, piece->Bound.fBoundRadius);
    EXPECT_EQ(wheel->Bound.aBoundPoints[7].p[1] - c.p[1], piece->pGrp->Bound.aBoundPoints[7].p[1]);
    EXPECT_EQ(wheel->anMotif[1], piece->pGrp->anMotif[1]);
    // Every piece triangle is its source triangle moved by -c, through the new numbering.
    const Mesh3dTriDef_t* src = wheel->pTl[0].pTri;
    for (uint32_t t = 0; t < piece->nTriCount; t++)
    {
        const Mesh3dTriDef_t& p = piece->pTri[t];
        EXPECT_EQ(src[t].FaceUnitNorm.p[2], p.FaceUnitNorm.p[2]);
        EXPECT_EQ(src[t].BoundCenter.p[0] - c.p[0], p.BoundCenter.p[0]);
        for (int k = 0; k < 3; k++)
        {
            const Vec3_t& from = mesh->pVtx[src[t].TriVtx[k].nVtxIndex].Point;
            const Mesh3dVtxDef_t& to = piece->pVtx[p.TriVtx[k].nVtxIndex];
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(from.p[a] - c.p[a], to.Point.p[a]);
            EXPECT_EQ(4u, to.nVtxCacheKey);
            const Mesh3dVlDef_t& vl = piece->pVl[p.TriVtx[k].nVlIndex];
            const Mesh3dVlDef_t& vlFrom = mesh->pVl[src[t].TriVtx[k].nVlIndex];
            EXPECT_EQ(0,
                      memcmp(&mesh->pVn[vlFrom.nVnIndex], &piece->pVn[vl.nVnIndex], sizeof(Mesh3dVnDef_t)));
            EXPECT_EQ(4u, vl.nVlCacheKey);
            EXPECT_EQ(0, memcmp(&mesh->pTc[src[t].TriVtx[k].nTcIndex], &piece->pTc[p.TriVtx[k].nTcIndex],
                                sizeof(Mesh3dTcDef_t)));
        }
    }
    // The lists keep their source materials, renumbered; the textured one keeps its texture and range.
    for (uint32_t i = 0; i < piece->nTlCount; i++)
    {
        EXPECT_EQ(wheel->pTl[i].pMtl->nID, piece->pTl[i].pMtl->nID);
        EXPECT_TRUE(piece->pTl[i].pMtl >= piece->pMtl && piece->pTl[i].pMtl < piece->pMtl + piece->nMtlCount);
    }
    EXPECT_EQ(tmem_FindTexture("TCRATE___A0"), piece->pMtl[0].pTexDef);
    EXPECT_LE(piece->pMtl[0].nTcIndex + piece->pMtl[0].nTcCount, piece->nTcCount);
    // The carried sphere, re-centred; the unknown id carries nothing.
    ASSERT_NE(nullptr, piece->pCollSphereList);
    ASSERT_EQ(1u, piece->pCollSphereList->nCollSphereArrayCount);
    EXPECT_EQ(2, piece->pCollSphereList->pCollSphereArray[0].nId);
    EXPECT_EQ(0.0f, piece->pCollSphereList->pCollSphereArray[0].Center.p[2]);
    // The same group of the lower level, as its own piece.
    ASSERT_NE(nullptr, piece->pLowerLodMesh);
    EXPECT_EQ(12u, piece->pLowerLodMesh->nTriCount);
    EXPECT_EQ(nullptr, piece->pLowerLodMesh->pLowerLodMesh);
    Mesh3d_t* alone = mesh3d_MakeFreeMeshFromGroup(mesh, 1, 0, nullptr, nullptr);
    ASSERT_NE(nullptr, alone);
    EXPECT_EQ(nullptr, alone->pLowerLodMesh);
    EXPECT_EQ(nullptr, alone->pCollSphereList);
    EXPECT_EQ(12u, alone->nTriCount);
    EXPECT_EQ(1u, alone->nMtlCount);
    Mesh3d_nCacheKey = 0;
}

TEST_F(Mesh3dUtil, ACutTakesExactlyItsBudgetOrNothing)
{
    meshgen::Mesh m = Truck("TCRATE___A0");
    Mesh3d_t* mesh = Load(m);
    ASSERT_NE(nullptr, mesh);
    // Box group: 12 triangles, 8 vertices, 24 lighting records, 6 normals, 1 list, 1 material, 4 coordinates,
    // one sphere asked for.
    // One block, rounded up to the system side's alignment (a pointer's).
    const unsigned budget = 12 * 48 + (6 + 2 * (8 + 24) + 1) * 12 + 44 + 4 * 8 + 416 + 20 + 8;
    const unsigned taken = (budget + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    const uint16_t spheres[] = {1, 1};
    void* mark = sysmem_StartFrame();
    ASSERT_NE(nullptr, sysmem_fAlloc(sysmem_GetSize() - taken + 4));
    void* short4 = sysmem_StartFrame();
    EXPECT_EQ(nullptr, mesh3d_MakeFreeMeshFromGroup(mesh, 1, 0, nullptr, spheres));
    EXPECT_EQ(short4, sysmem_StartFrame()) << "nothing taken";
    EXPECT_EQ(nullptr, mesh3d_MakeFreeMeshFromGroup(mesh, 99, 0, nullptr, spheres)) << "no such group";
    EXPECT_EQ(short4, sysmem_StartFrame());
    sysmem_fReleaseFrame(mark);
    ASSERT_NE(nullptr, sysmem_fAlloc(sysmem_GetSize() - taken));
    Mesh3d_t* piece = mesh3d_MakeFreeMeshFromGroup(mesh, 1, 0, nullptr, spheres);
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(0u, sysmem_GetSize());
    EXPECT_EQ(1u, piece->pCollSphereList->nCollSphereArrayCount);
    sysmem_fReleaseFrame(mark);
}

TEST_F(Mesh3dUtil, AGroupOfAMeshWithoutCoordinatesOrLightingMakesAPieceWithoutThem)
{
    Mesh3d_t* mesh = Load(Box({0, 0, 0}, {1, 1, 1}));
    ASSERT_NE(nullptr, mesh);
    mesh->pTc = nullptr, mesh->nTcCount = 0;
    mesh->pVl = nullptr, mesh->nVlCount = 0;
    Mesh3d_t* piece = mesh3d_MakeFreeMeshFromGroup(mesh, 0, 1, nullptr, nullptr);
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(0u, piece->nTcCount);
    EXPECT_EQ(nullptr, piece->pTc);
    EXPECT_EQ(0u, piece->nVlCount);
    EXPECT_EQ(0u, piece->nVnCount) << "normals are reached through the lighting records";
    EXPECT_EQ(8u, piece->nVtxCount);
}

TEST_F(Mesh3dUtil, AGroupIndexingBeyondTheCutsTablesMakesNoPiece)
{
    meshgen::Mesh m;
    m.materials.resize(1);
    m.groups.resize(2);
    m.groups[1].id = 1;
    meshgen::AddCylinder(m.groups[0], 0, 0, {0, 0, 0}, 10, 1, 600);
    meshgen::AddCylinder(m.groups[0], 0, 0, {0, 5, 0}, 10, 1, 600);
    meshgen::AddBox(m.groups[1], 0, {0, 20, 0}, {1, 21, 1}); // its vertices come after the first 2,404
    Mesh3d_t* mesh = Load(m);
    ASSERT_NE(nullptr, mesh);
    void* mark = sysmem_StartFrame();
    EXPECT_EQ(nullptr, mesh3d_MakeFreeMeshFromGroup(mesh, 1, 0, nullptr, nullptr));
    EXPECT_EQ(mark, sysmem_StartFrame());
    EXPECT_TRUE(Printed(">>> mesh3d: group 1 indexes elements beyond 2048; no piece cut."));
}

TEST_F(Mesh3dUtil, AClosedCubeRestsOnSixFacesAndAnOpenSlabOnItsTop)
{
    Mesh3d_t* cube = Load(Box({-1, -1, -1}, {1, 1, 1}));
    ASSERT_NE(nullptr, cube);
    int count = -1;
    Vec3_t* normals = mesh3d_BuildRestingSurfaceList(cube, 0.01f, 0.15f, &count);
    ASSERT_EQ(6, count);
    float sum[3] = {};
    for (int i = 0; i < count; i++)
        for (int a = 0; a < 3; a++)
            sum[a] += std::fabs(normals[i].p[a]);
    EXPECT_EQ((std::vector<float>{2, 2, 2}), std::vector<float>(sum, sum + 3)) << "each axis both ways";
    EXPECT_EQ(nullptr, mesh3d_BuildRestingSurfaceList(cube, 0.01f, 0.2f, &count)) << "each face holds 1/6";
    EXPECT_EQ(0, count);

    // A wide, low box without its bottom face (as crates on the ground are built): only its top holds half.
    Mesh3d_t* slab = Load(Box({-4, 0, -4}, {4, 1, 4}, meshgen::kAllFaces & ~meshgen::kMinusY));
    ASSERT_NE(nullptr, slab);
    normals = mesh3d_BuildRestingSurfaceList(slab, 0.01f, 0.5f, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ((std::vector<float>{0, 1, 0}), std::vector<float>(normals[0].p, normals[0].p + 3));
}

TEST_F(Mesh3dUtil, OutsideTrianglesFaceAwayFromTheOriginWithNothingInFront)
{
    meshgen::Mesh m = Box({-1, -1, -1}, {1, 1, 1});
    meshgen::Triangle inner;
    inner.c[0].p = {0, 0, 0}, inner.c[1].p = {0.5f, 0, 0}, inner.c[2].p = {0, 0, 0.5f}; // faces down, inside
    m.groups[0].tris.push_back(inner);
    Mesh3d_t* mesh = Load(m);
    ASSERT_NE(nullptr, mesh);
    int outside = 0;
    for (uint32_t t = 0; t < mesh->nTriCount; t++)
        outside += mesh3d_IsTriAnOutsideTri(mesh, &mesh->pTri[t]);
    EXPECT_EQ(12, outside) << "the box's faces are outside; the inner triangle has box corners in front";
    // The area: half the length of the cross-product sum along the normal.
    EXPECT_FLOAT_EQ(2.0f, mesh3d_AreaOfPolygon(mesh, &mesh->pTri[0]));
    EXPECT_FLOAT_EQ(0.125f, mesh3d_AreaOfPolygon(mesh, &mesh->pTri[12]));
}

TEST(Mesh3dBoundBox, FromPointsGrownFromTheOriginOrFromTheRadius)
{
    struct Case
    {
        const char* what;
        std::vector<Vec3_t> points;
        float radius;
        Vec3_t max, min;
    } cases[] = {
        {"no points",
         {},
         2,
         {{1.4142135f, 1.4142135f, 1.4142135f}},
         {{-1.4142135f, -1.4142135f, -1.4142135f}}},
        {"three points",
         {{{5, 5, 5}}, {{6, 6, 6}}, {{7, 7, 7}}},
         1,
         {{0.70710677f, 0.70710677f, 0.70710677f}},
         {{-0.70710677f, -0.70710677f, -0.70710677f}}},
        {"all on one side",
         {{{2, 3, 4}}, {{5, 3, 4}}, {{2, 6, 4}}, {{2, 3, 8}}},
         9,
         {{5, 6, 8}},
         {{0, 0, 0}}},
        {"around", {{{-1, -2, -3}}, {{1, 2, 3}}, {{0, 0, 0}}, {{0, 1, 0}}}, 9, {{1, 2, 3}}, {{-1, -2, -3}}},
    };
    for (const Case& c : cases)
    {
        Mesh3dBound_t b{};
        b.fBoundRadius = c.radius;
        b.nNumBoundPoints = (uint32_t)c.points.size();
        std::copy(c.points.begin(), c.points.end(), b.aBoundPoints);
        Vec3_t max, min;
        mesh3d_FindMinMaxPtsOfBoundingBox(&b, &max, &min);
        for (int a = 0; a < 3; a++)
        {
            EXPECT_FLOAT_EQ(c.max.p[a], max.p[a]) << c.what;
            EXPECT_FLOAT_EQ(c.min.p[a], min.p[a]) << c.what;
        }
    }
}
} // namespace
