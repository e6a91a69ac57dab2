// Tests of truck mesh damage.
//
// Truck mesh damage: the body's copy, dents limited in reach and per axis, the struck side only, the copy
// swapped in and out leaving the mesh as loaded, and glow cards following their vertices.
#include "gamecore/track/damage.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A body (group 5096) of four triangles: two on the +x side, two on the -x side, around the origin; a wheel
// group before it; a third material that never moves on the top triangle's list.
struct DmMesh
{
    // Wires the arrays into one mesh whose pointers lead back into this same object, so a DmMesh
    // must stay where it was built; a plain copy would still point at the first one's arrays.
    DmMesh()
    {
        const float pts[][3] = {{4, 0, -2}, {4, 0, 2},  {4, 2, 0}, {-4, 0, -2}, {-4, 0, 2},
                                {-4, 2, 0}, {0, 3, -1}, {0, 3, 1}, {1, 3, 0},   {9, 9, 9}};
        // Every vertex gets its own intensity, 0.50 to 0.59, so a test can tell which source
        // vertex a copied one came from.
        for (int i = 0; i < 10; i++)
            memcpy(vtx[i].Point.p, pts[i], sizeof pts[i]), vtx[i].fVtxIntensity = 0.5f + 0.01f * (float)i;
        // Triangle 0 is the wheel's, with all its corners on vertex 9. Triangles 1 and 2 share
        // vertices 0, 1 and 2 in opposite order, so the body's twelve corners use nine distinct
        // vertices.
        const uint16_t corners[][3] = {{9, 9, 9}, {0, 1, 2}, {2, 1, 0}, {3, 4, 5}, {6, 7, 8}};
        for (int t = 0; t < 5; t++)
            for (int c = 0; c < 3; c++)
            {
                tri[t].TriVtx[c].nVtxIndex = corners[t][c];
                // Each corner has a corner record and a normal of its own, numbered 3t + c: corner
                // 2 of triangle 4 uses record 14, the last of the 15.
                tri[t].TriVtx[c].nVlIndex = (uint16_t)(3 * t + c);
                vl[3 * t + c].nVnIndex = (uint16_t)(3 * t + c);
                vn[3 * t + c].UnitNorm = {{0, 1, 0}};
            }
        // Opposite windings with the same stored normal: the first points against it.
        tri[1].FaceUnitNorm = {{1, 0, 0}};
        tri[2].FaceUnitNorm = {{1, 0, 0}};
        mtl[2].nFlags = DAMAGE_MTL_FIXED;
        tl[0] = {1, &tri[0], &mtl[0]};
        // Three triangles starting at the second: the body's first list follows the wheel's single
        // triangle, which is why the body's triangles start at index 1.
        tl[1] = {3, &tri[1], &mtl[1]};
        tl[2] = {1, &tri[4], &mtl[2]};
        grp[0].nID = 0, grp[0].nTlCount = 1, grp[0].pTl = &tl[0];
        grp[1].nID = DAMAGE_BODY_ID, grp[1].nTlCount = 2, grp[1].pTl = &tl[1];
        // About a quarter of a foot from vertex 1 at (4, 0, 2), so that vertex is the one it
        // follows. The other card sits by the -x side, which the glow test does not hit.
        card[0].Position_MS = {{4.2f, 0.1f, 1.9f}};
        card[1].Position_MS = {{-4.2f, 0, 0}};
        mesh.nGrpCount = 2, mesh.pGrp = grp;
        mesh.nTlCount = 3, mesh.pTl = tl;
        mesh.nTriCount = 5, mesh.pTri = tri;
        mesh.nMtlCount = 3, mesh.pMtl = mtl;
        mesh.nVtxCount = 10, mesh.pVtx = vtx;
        mesh.nVlCount = 15, mesh.pVl = vl;
        mesh.nVnCount = 15, mesh.pVn = vn;
        mesh.nGlowCardArrayCount = 2, mesh.pGlowCardArray = card;
        // Half of this, 5 feet, is the limit the damage code puts on the reach of a hit.
        mesh.Bound.fBoundRadius = 10.0f;
    }
    Mesh3dVtxDef_t vtx[10] = {};
    Mesh3dTriDef_t tri[5] = {};
    Mesh3dVlDef_t vl[15] = {};
    Mesh3dVnDef_t vn[15] = {};
    Mesh3dMtlDef_t mtl[3] = {};
    Mesh3dTlDef_t tl[3] = {};
    Mesh3dGrpDef_t grp[2] = {};
    LightGlowCard_t card[2] = {};
    Mesh3d_t mesh = {};
};

class Damage : public LowTest
{
  protected:
    void SetUp() override
    {
        // The heap must be up before the damage record is made. Success is 1 here, but 0 from
        // damage_InitMeshDamage.
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        void* out = nullptr;
        ASSERT_EQ(0, damage_InitMeshDamage(&m.mesh, &out, 2));
        d = (MeshDamage_t*)out;
        ASSERT_TRUE(d);
    }
    // The damage vertex copied from mesh vertex v.
    Vec3_t& Copy(uint16_t v)
    {
        for (uint32_t i = 0; i < d->nVtx; i++)
            if (d->pSrcVtx[i] == v)
                return d->pVtx[i].Point;
        // The failure is recorded without leaving the function, so a valid reference still has to
        // be returned; the first vertex serves.
        ADD_FAILURE() << "vertex " << v << " not in the copy";
        return d->pVtx[0].Point;
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    DmMesh m;
    MeshDamage_t* d = nullptr;
};

TEST_F(Damage, TheCopyHoldsTheBodysDistinctVerticesPerCornerRecordsAndFixedOnes)
{
    EXPECT_EQ(1u, d->nBodyGroup);
    EXPECT_EQ(4u, d->nTri);
    EXPECT_EQ(9u, d->nVtx) << "vertex 9 belongs to the wheel only; 0, 1, 2 are shared";
    EXPECT_EQ(1u, d->nTriStart);
    EXPECT_EQ(nullptr, d->pNext) << "the mesh has no lower level";
    // Triangle 1 runs (4,0,-2), (4,0,2), (4,2,0), whose cross product is (-8, 0, 0) against a
    // stored normal of (1, 0, 0). Triangle 2 has the reverse order and agrees with it.
    EXPECT_EQ(1, d->pInvert[0] + d->pInvert[1]) << "one of the opposite windings points against its normal";
    int fixed = 0;
    for (uint32_t i = 0; i < d->nVtx; i++)
        fixed += d->pVtxMap[i] == DAMAGE_FIXED_VERTEX;
    EXPECT_EQ(3, fixed) << "the top triangle's material holds its vertices";
    // The first body triangle lists vertices 0, 1 and 2, so copy 2 is source vertex 2, with
    // intensity 0.52.
    EXPECT_FLOAT_EQ(m.vtx[2].fVtxIntensity, d->pVtx[2].fVtxIntensity);
    // The copy's twelve corner records count their normals from 0, although the body's normals
    // begin at 3 in the mesh.
    for (uint32_t k = 0; k < 3 * d->nTri; k++)
        EXPECT_EQ(k, d->pVl[k].nVnIndex);
    EXPECT_EQ(1u, damage_GetDamageTriStart(d, &m.mesh));
    DmMesh other;
    // A record belongs to the mesh it was made from; with another mesh, even one of the same
    // shape, the answer is 0.
    EXPECT_EQ(0u, damage_GetDamageTriStart(d, &other.mesh));
}

TEST_F(Damage, ADentMovesTheStruckVertexByItsShareCappedAtFiveFeet)
{
    // Exactly where vertex 1 lies, so it takes the full dent with no loss for distance.
    const Vec3_t at = {{4, 0, 2}};
    struct Case
    {
        const char* what;
        float radius, impact, moved; // impact along -x; the vertex at the point moves by moved
    } cases[] = {
        {"0.25 x radius x impact", 1.0f, 2.0f, -0.5f},
        {"a radius past half the bound radius is clamped there", 40.0f, 0.5f, -5.0f},
        {"never past five feet", 8.0f, 10.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dents add up in a record, so each row needs a mesh and record with no earlier hit.
        // Copy() searches the fixture's record, hence the separate search below.
        DmMesh fresh;
        void* out = nullptr;
        ASSERT_EQ(0, damage_InitMeshDamage(&fresh.mesh, &out, 2));
        MeshDamage_t* rec = (MeshDamage_t*)out;
        const Vec3_t impact = {{-c.impact, 0, 0}};
        damage_Damage(&fresh.mesh, rec, &at, &impact, c.radius);
        float x = 0;
        for (uint32_t i = 0; i < rec->nVtx; i++)
            if (rec->pSrcVtx[i] == 1)
                x = rec->pVtx[i].Point.p[0];
        EXPECT_FLOAT_EQ(4.0f + c.moved, x);
        EXPECT_FLOAT_EQ(4.0f, fresh.vtx[1].Point.p[0]) << "the mesh stays as loaded";
    }
    // Repeated hits never take it further than five feet from where it was loaded.
    const Vec3_t impact = {{-3, 0, 0}};
    // The first hit alone asks for 0.25 x 5 x 3 = 3.75 feet. The limit is measured from the loaded
    // position, so ten hits end at 4 - 5 = -1.
    for (int i = 0; i < 10; i++)
        damage_Damage(&m.mesh, d, &at, &impact, 5.0f);
    EXPECT_FLOAT_EQ(-1.0f, Copy(1).p[0]);
}

TEST_F(Damage, TheFarSideFixedVerticesAndOtherMeshesNeverMove)
{
    // The far vertices are more than 8 feet from this point, past the reach of 5. Vertex 8 at (1,
    // 3, 0) is about 4.2 feet away, so its fixed material is what holds it. The upward part of the
    // impact would show in y if it gave way.
    const Vec3_t at = {{4, 0, 0}}, impact = {{-1, 1, 0}};
    damage_Damage(&m.mesh, d, &at, &impact, 5.0f);
    for (uint16_t v : {3, 4, 5})
        EXPECT_FLOAT_EQ(-4.0f, Copy(v).p[0]) << "far side vertex " << v;
    for (uint16_t v : {6, 7, 8})
        EXPECT_FLOAT_EQ(3.0f, Copy(v).p[1]) << "fixed vertex " << v;
    EXPECT_NE(4.0f, Copy(0).p[0]) << "the near side moved";
    // A record offered with another mesh does nothing.
    const Vec3_t before = Copy(0);
    DmMesh other;
    damage_Damage(&other.mesh, d, &at, &impact, 5.0f);
    EXPECT_EQ(0, memcmp(&before, &Copy(0), sizeof before));
}

TEST_F(Damage, ADentedTriangleGetsANewNormalAndBoundAndACollapsedOneKeepsItsNormal)
{
    // The point is vertex 2 and the reach is 1 foot, so vertices 0 and 1 stay, being 2.8 feet
    // away. The top corner moves in by 0.25 x 1 x 0.5 = 0.125, which tilts the triangle.
    const Vec3_t at = {{4, 2, 0}}, impact = {{-0.5f, 0, 0}};
    const Vec3_t before = d->pTri[0].FaceUnitNorm;
    damage_Damage(&m.mesh, d, &at, &impact, 1.0f);
    const Mesh3dTriDef_t& t = d->pTri[0];
    EXPECT_NEAR(1.0f,
                t.FaceUnitNorm.p[0] * t.FaceUnitNorm.p[0] + t.FaceUnitNorm.p[1] * t.FaceUnitNorm.p[1] +
                    t.FaceUnitNorm.p[2] * t.FaceUnitNorm.p[2],
                1e-5f);
    EXPECT_NE(before.p[0], t.FaceUnitNorm.p[0]);
    // This triangle's winding runs against its normal. The new cross product is (-8, -0.5, 0), so
    // the x part would come out near -1 if the inversion noted at the start were not applied.
    EXPECT_GT(t.FaceUnitNorm.p[0] * before.p[0], 0.0f) << "it keeps facing the way it faced";
    EXPECT_NEAR(4.0f * 0.70710677f, t.fBoundRadius, 1e-5f) << "the box's largest extent is 4";
    // All three corners pushed into one point: the normal stays as it was.
    Copy(0) = Copy(1) = Copy(2) = Vec3_t{{4, 1, 0}};
    const Vec3_t kept = d->pTri[0].FaceUnitNorm, middle = {{4, 1, 0}};
    // The three corners move together by 0.125 and the triangle keeps zero area. Its cross product
    // is zero and cannot be scaled to unit length, so the old normal has to stay.
    damage_Damage(&m.mesh, d, &middle, &impact, 1.0f);
    EXPECT_FLOAT_EQ(3.875f, Copy(1).p[0]) << "the corners moved";
    EXPECT_EQ(0, memcmp(&kept, &d->pTri[0].FaceUnitNorm, sizeof kept));
    // A NaN is the one value that differs from itself.
    EXPECT_FALSE(d->pTri[0].FaceUnitNorm.p[0] != d->pTri[0].FaceUnitNorm.p[0]) << "no NaN";
}

TEST_F(Damage, BeginAndEndRenderLeaveTheMeshByteForByteAsLoaded)
{
    const Vec3_t at = {{4, 0, 0}}, impact = {{-1, 0, 0}};
    damage_Damage(&m.mesh, d, &at, &impact, 3.0f);
    DmMesh pristine;
    // A copy of the mesh's own record, pointers and counts included, for the byte comparison after
    // EndRender.
    const Mesh3d_t record = m.mesh;
    ASSERT_EQ(d, damage_BeginRender(&m.mesh, d));
    EXPECT_NE(record.pVtx, m.mesh.pVtx);
    EXPECT_EQ(m.mesh.pTri, m.grp[1].pTl[0].pTri) << "the body draws from the copy";
    // Corner 1 of the first body triangle is vertex 1, reached here through the swapped arrays, as
    // a renderer would.
    EXPECT_LT(m.mesh.pVtx[m.grp[1].pTl[0].pTri[0].TriVtx[1].nVtxIndex].Point.p[0], 4.0f) << "dented";
    ASSERT_EQ(d, damage_EndRender(&m.mesh, d));
    EXPECT_EQ(0, memcmp(&record, &m.mesh, sizeof record));
    EXPECT_EQ(0, memcmp(pristine.vtx, m.vtx, sizeof m.vtx));
    EXPECT_EQ(0, memcmp(pristine.tri, m.tri, sizeof m.tri));
    EXPECT_EQ(0, memcmp(pristine.vl, m.vl, sizeof m.vl));
    // The triangle lists hold addresses, which differ between two DmMesh objects, so they are
    // checked by pointer and not against the pristine mesh.
    EXPECT_EQ(&m.tri[1], m.tl[1].pTri);
    DmMesh other;
    EXPECT_EQ(nullptr, damage_BeginRender(&other.mesh, d));
}

TEST_F(Damage, GlowCardsFollowTheirNearestMovingVertexAndGoBack)
{
    ASSERT_TRUE(d->pGlowMap);
    // Vertex 1 moves by 0.25 x 1 x 2 = 0.5 feet, and its card should move by the same amount.
    const Vec3_t at = {{4, 0, 2}}, impact = {{-2, 0, 0}};
    damage_Damage(&m.mesh, d, &at, &impact, 1.0f);
    ASSERT_EQ(0, damage_DoGlowDamage(d));
    EXPECT_FLOAT_EQ(4.2f - 0.5f, m.card[0].Position_MS.p[0]) << "vertex 1 moved half a foot";
    EXPECT_FLOAT_EQ(-4.2f, m.card[1].Position_MS.p[0]);
    ASSERT_EQ(0, damage_UndoGlowDamage(d));
    EXPECT_FLOAT_EQ(4.2f, m.card[0].Position_MS.p[0]);
    // A mesh whose body cannot move has no glow tables.
    DmMesh still;
    // The top triangle's material is fixed already, so this leaves no body vertex that can move.
    // The record is still made, but both glow calls then return -1.
    still.mtl[1].nFlags = DAMAGE_MTL_FIXED;
    void* out = nullptr;
    ASSERT_EQ(0, damage_InitMeshDamage(&still.mesh, &out, 2));
    EXPECT_EQ(nullptr, ((MeshDamage_t*)out)->pGlowMap);
    EXPECT_EQ(-1, damage_DoGlowDamage(out));
    EXPECT_EQ(-1, damage_UndoGlowDamage(out));
}
} // namespace
