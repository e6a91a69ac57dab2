// Tests of the mesh records' check and preparation after a load.
//
// Mesh records after a load: generated meshes read back field by field, the material fix-up (fallbacks,
// texel units, repeat flags, run once), world blocks' terrain meshes, and damaged meshes refused.
#include "mesh3d_fixture.h"

#include "vornt/engine3d/glcount.h"

#include <cstring>
#include <functional>

namespace
{
using meshgen::Layout;
using r2gen::Archive;

// Reads a float from the archive's raw bytes. Copying avoids casting a byte pointer to a float
// pointer; the offset must leave four bytes in the data.
float F32(const std::vector<uint8_t>& d, uint32_t at)
{
    float f;
    memcpy(&f, &d[at], 4);
    return f;
}

uint32_t U32(const std::vector<uint8_t>& d, uint32_t at)
{
    uint32_t w;
    memcpy(&w, &d[at], 4);
    return w;
}

uint16_t U16(const std::vector<uint8_t>& d, uint32_t at)
{
    // Put together low byte first, the order in which the object's words are stored.
    return (uint16_t)(d[at] | d[at + 1] << 8);
}

// Compares exactly, not within a tolerance: loading has to carry the stored floats over bit for
// bit.
void ExpectVec(const std::vector<uint8_t>& d, uint32_t at, const Vec3_t& v)
{
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(F32(d, at + 4 * i), v.p[i]) << "at " << at << " component " << i;
}

// A stored bound is a centre, a radius at 12, a point count at 16 and the points from 20 on, 12
// bytes each. The count is asserted first, so the loop runs only on a number that both sides agree
// on.
void ExpectBound(const std::vector<uint8_t>& d, uint32_t at, const Mesh3dBound_t& b)
{
    ExpectVec(d, at, b.BoundCenter);
    EXPECT_EQ(F32(d, at + 12), b.fBoundRadius);
    ASSERT_EQ(U32(d, at + 16), b.nNumBoundPoints);
    for (uint32_t i = 0; i < b.nNumBoundPoints; i++)
        ExpectVec(d, at + 20 + 12 * i, b.aBoundPoints[i]);
}

class Mesh3dLoad : public MeshTest
{
};

// Compares the loaded records with the bytes that went into the archive, using the offsets and
// counts that the generator returned. Plain values must be equal, stored offsets must have become
// the load address plus the offset, and the fields that the fix-up rewrites are checked against
// their new values.
TEST_F(Mesh3dLoad, GeneratedMeshesLoadAndReadBackFieldByField)
{
    Archive a;
    AddTexture(a, "TCRATE___A0");
    meshgen::Mesh m = Truck("TCRATE___A0");
    m.lights.push_back({{0, 3, 0}, {0, -1, 0}, 20, 0.5f, 1, 0.8f, 0.6f, 2, 77, 0x12, 2, 3, 4});
    m.collisionSurface = true;
    m.surfaceType = 2;
    m.lowerDetail = "GTRUCK___L0";
    // Kept in the mesh as a square, 50 * 50 = 2500, which is the value expected below.
    m.switchDistance = 50;
    const Layout l = meshgen::Write(a, "GTRUCK___H0", m);
    meshgen::Write(a, "GTRUCK___L0", meshgen::LowDetailOf(m));
    ASSERT_EQ(0, Open(a));
    // The frame number and cache key must be set before the load, because the fix-up stamps the
    // records with one less than each: 39 for the groups, and 8 for the vertices and lighting
    // records.
    glcount_Set(40);
    Mesh3d_nCacheKey = 9;

    const Mesh3d_t* mesh = (const Mesh3d_t*)obsys_Load("GTRUCK___H0");
    ASSERT_NE(nullptr, mesh) << (Messages().empty() ? "" : Messages().back());
    // The archive's copy still holds offsets, while the loaded copy at base holds pointers, so
    // adding base to an offset from here gives the address expected there.
    const std::vector<uint8_t>& d = a.find("GTRUCK___H0")->data;
    const char* base = (const char*)mesh;
    EXPECT_EQ((std::vector<uint32_t>{l.groups, l.lists, l.tris, l.materials, l.vertices, l.coords,
                                     l.vertexLights, l.normals, l.lights}),
              (std::vector<uint32_t>{mesh->nGrpCount, mesh->nTlCount, mesh->nTriCount, mesh->nMtlCount,
                                     mesh->nVtxCount, mesh->nTcCount, mesh->nVlCount, mesh->nVnCount,
                                     mesh->nLtCount}));
    EXPECT_EQ(base + l.group, (const char*)mesh->pGrp);
    EXPECT_EQ(base + l.list, (const char*)mesh->pTl);
    EXPECT_EQ(base + l.tri, (const char*)mesh->pTri);
    EXPECT_EQ(base + l.material, (const char*)mesh->pMtl);
    EXPECT_EQ(base + l.vertex, (const char*)mesh->pVtx);
    EXPECT_EQ(base + l.coord, (const char*)mesh->pTc);
    EXPECT_EQ(base + l.vertexLight, (const char*)mesh->pVl);
    EXPECT_EQ(base + l.normal, (const char*)mesh->pVn);
    EXPECT_EQ(base + l.light, (const char*)mesh->pLt);
    ExpectBound(d, 76, mesh->Bound);
    EXPECT_EQ(2500.0f, mesh->fSwitchInCamDist2);
    // The lower level was not asked for by name; loading the mesh that refers to it brought it
    // into memory.
    EXPECT_EQ(obsys_FindObjectInMemory("GTRUCK___L0"), mesh->pLowerLodMesh);
    EXPECT_EQ(nullptr, mesh->pLowerLodMesh->pLowerLodMesh);
    EXPECT_EQ(0u, mesh->nGlowCardArrayCount);
    EXPECT_EQ(nullptr, mesh->infoHeader);

    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
    {
        const Mesh3dGrpDef_t& grp = mesh->pGrp[g];
        // Group records are 196 bytes apart: the id at 0, list count at 4, list offset at 8, bound
        // at 12 and four motif numbers from 132.
        const uint32_t at = l.group + 196 * g;
        EXPECT_EQ(U16(d, at), grp.nID);
        EXPECT_EQ(U32(d, at + 4), grp.nTlCount);
        EXPECT_EQ(base + U32(d, at + 8), (const char*)grp.pTl);
        ExpectBound(d, at + 12, grp.Bound);
        // A frame number one behind the current 40 keeps a freshly loaded group from passing as
        // already drawn in this frame.
        EXPECT_EQ(39u, grp.nFrameNumLastDrawn) << "made stale";
        for (int c = 0; c < 4; c++)
            EXPECT_EQ((int)U32(d, at + 132 + 4 * c), grp.anMotif[c]);
    }
    EXPECT_EQ(1.0f, mesh->pGrp[0].aMotifConstColor[0].r);
    EXPECT_EQ(0.25f, mesh->pGrp[0].aMotifConstColor[0].b);
    // A triangle list is 12 bytes: a count, then offsets of its first triangle and of its
    // material, both turned into pointers by the load.
    for (uint32_t i = 0; i < mesh->nTlCount; i++)
    {
        EXPECT_EQ(U32(d, l.list + 12 * i), mesh->pTl[i].nTriCount);
        EXPECT_EQ(base + U32(d, l.list + 12 * i + 4), (const char*)mesh->pTl[i].pTri);
        EXPECT_EQ(base + U32(d, l.list + 12 * i + 8), (const char*)mesh->pTl[i].pMtl);
    }
    for (uint32_t i = 0; i < mesh->nTriCount; i++)
    {
        const Mesh3dTriDef_t& t = mesh->pTri[i];
        // A triangle takes 48 bytes. Its corners start at 28 and are 6 bytes each, holding the
        // vertex, lighting and coordinate indices in that order.
        const uint32_t at = l.tri + 48 * i;
        ExpectVec(d, at, t.BoundCenter);
        EXPECT_EQ(F32(d, at + 12), t.fBoundRadius);
        ExpectVec(d, at + 16, t.FaceUnitNorm);
        for (int c = 0; c < 3; c++)
        {
            EXPECT_EQ(U16(d, at + 28 + 6 * c), t.TriVtx[c].nVtxIndex);
            EXPECT_EQ(U16(d, at + 30 + 6 * c), t.TriVtx[c].nVlIndex);
            EXPECT_EQ(U16(d, at + 32 + 6 * c), t.TriVtx[c].nTcIndex);
        }
    }
    // Material 0 is textured by the 64 x 32 texture: its coordinates in texel units (256 by 128), no repeat.
    const Mesh3dMtlDef_t* mtl = mesh->pMtl;
    EXPECT_EQ(tmem_FindTexture("TCRATE___A0"), mtl[0].pTexDef);
    // An exact match, so a repeat flag set for coordinates that stay within 0 to 1 would fail here
    // too.
    EXPECT_EQ(MESH3D_MTL_TEXTURED | MESH3D_MTL_FIXED_UP, mtl[0].nFlags);
    EXPECT_EQ(nullptr, mtl[1].pTexDef);
    // The fix-up mark is put on the textured material only; the flat one comes through with no
    // flags.
    EXPECT_EQ(0, mtl[1].nFlags);
    for (int i = 0; i < 2; i++)
    {
        const uint32_t at = l.material + 44 * i;
        EXPECT_EQ(U16(d, at + 2), mtl[i].nTcIndex);
        EXPECT_EQ(U32(d, at + 4), mtl[i].nTcCount);
        EXPECT_EQ(U32(d, at + 8), mtl[i].nID);
        EXPECT_EQ(F32(d, at + 12), mtl[i].fShininess);
        EXPECT_EQ(F32(d, at + 16), mtl[i].fShinyStrength);
        // Colours are stored blue first, so blue is at 24 and red at 32.
        EXPECT_EQ(F32(d, at + 24), mtl[i].ConstColor.b);
        EXPECT_EQ(F32(d, at + 32), mtl[i].ConstColor.r);
        EXPECT_EQ(F32(d, at + 40), mtl[i].chrome);
    }
    for (uint32_t i = 0; i < mesh->nTcCount; i++)
    {
        // Scaling covers just the range of coordinates that material 0 claims; those of the flat
        // material stay as stored. The longer side of a texture spans 256 units in Glide whatever
        // its size, so a 2:1 texture gets 256 by 128.
        int textured = i >= mtl[0].nTcIndex && i < mtl[0].nTcIndex + mtl[0].nTcCount;
        EXPECT_EQ(F32(d, l.coord + 8 * i) * (textured ? 256.0f : 1.0f), mesh->pTc[i].s) << i;
        EXPECT_EQ(F32(d, l.coord + 8 * i + 4) * (textured ? 128.0f : 1.0f), mesh->pTc[i].t) << i;
    }
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        ExpectVec(d, l.vertex + 24 * i, mesh->pVtx[i].Point);
        EXPECT_EQ(1.0f, mesh->pVtx[i].fVtxIntensity);
        // One behind the key of 9 set above, so the first draw cannot take the vertex for one
        // already transformed.
        EXPECT_EQ(8u, mesh->pVtx[i].nVtxCacheKey) << "made stale";
    }
    for (uint32_t i = 0; i < mesh->nVlCount; i++)
    {
        EXPECT_EQ(U16(d, l.vertexLight + 24 * i), mesh->pVl[i].nVnIndex);
        EXPECT_EQ(8u, mesh->pVl[i].nVlCacheKey);
        // The second of the motif weights given by Truck, the same for all lighting records.
        EXPECT_EQ(0.5f, mesh->pVl[i].afMotifIntensity[1]);
    }
    for (uint32_t i = 0; i < mesh->nVnCount; i++)
        ExpectVec(d, l.normal + 12 * i, mesh->pVn[i].UnitNorm);
    const Mesh3dLightDef_t& lt = mesh->pLt[0];
    ExpectVec(d, l.light, lt.MeshspacePos);
    ExpectVec(d, l.light + 12, lt.MeshspaceDir);
    // The generator takes red, green, blue as 1, 0.8, 0.6, while the record holds them blue first.
    EXPECT_EQ((std::vector<float>{20, 0.5f, 0.6f, 0.8f, 1, 2}),
              (std::vector<float>{lt.fWorldspaceRadius, lt.fRadialAttenuation, lt.Color.b, lt.Color.g,
                                  lt.Color.r, lt.fIntensity}));
    EXPECT_EQ((std::vector<unsigned>{77, 0x12, 2, 3, 4}),
              (std::vector<unsigned>{lt.nId, lt.nFlags, lt.nType, lt.nMotif, lt.nSpotFocusCode}));
    EXPECT_EQ(nullptr, lt.pLightRender);

    const CollSphereList_t* spheres = mesh->pCollSphereList;
    ASSERT_EQ(base + l.sphereList, (const char*)spheres);
    ASSERT_EQ(2u, spheres->nCollSphereArrayCount);
    EXPECT_EQ(4, spheres->pCollSphereArray[1].nFlags);
    EXPECT_EQ(2, spheres->pCollSphereArray[1].nId);
    EXPECT_EQ(1.0f, spheres->pCollSphereArray[1].fRadius);
    // Sphere records are 28 bytes with the centre in front, so this is the second sphere's centre.
    ExpectVec(d, l.sphere + 28, spheres->pCollSphereArray[1].Center);
    const Mesh3dCollSurface_t* surface = mesh->pCollSurface;
    ASSERT_EQ(base + l.collSurface, (const char*)surface);
    EXPECT_EQ(l.collVertices, surface->nVtxCount);
    ASSERT_EQ(l.collTris, surface->nTriCount);
    for (uint32_t i = 0; i < surface->nTriCount; i++)
    {
        const CollTri_t& t = surface->pTri[i];
        // Collision triangles are 80 bytes each. The checks take the last element of the index,
        // edge and length arrays, which a wrong size earlier in the record would shift.
        const uint32_t at = l.collTri + 80 * i;
        ExpectVec(d, at + 4, t.UnitNorm);
        EXPECT_EQ(F32(d, at + 16), t.fPlaneD);
        EXPECT_EQ(F32(d, at + 20), t.fDet);
        EXPECT_EQ(d[at + 24], t.nAxis);
        EXPECT_EQ(2, t.nType);
        EXPECT_EQ(U16(d, at + 30), t.anVtx[2]);
        ExpectVec(d, at + 56, t.aEdgeVec[2]);
        EXPECT_EQ(F32(d, at + 76), t.aEdgeLength2[2]);
    }
    // The message is read only if the check fails, when the list has a first entry; a clean load
    // prints nothing.
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

// A mesh of one material and one triangle with the given coordinates.
meshgen::Mesh OneTriangle(uint16_t flags, const std::string& texture, float s[3], float t[3])
{
    // Only the flags and texture name are given; the material's other fields keep the generator's
    // defaults. Entry k of s and t belongs to corner k.
    meshgen::Mesh m;
    m.materials.push_back({flags, texture});
    m.groups.emplace_back();
    meshgen::Triangle tri;
    const meshgen::V3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; k++)
        tri.c[k] = {p[k], {0, 0, -1}, s[k], t[k]};
    m.groups[0].tris.push_back(tri);
    return m;
}

// The limits of 0 and 1 are inclusive and are judged on the stored coordinates, before scaling.
// Each mesh is stored with the T repeat flag already set, so the first two cases also show that
// the fix-up clears a flag the coordinates do not need.
TEST_F(Mesh3dLoad, TheFixUpScalesCoordinatesOnceAndSetsRepeatFlagsBeyondZeroToOne)
{
    struct Case
    {
        const char* what;
        float s[3], t[3];
        uint16_t repeat;
    } cases[] = {
        {"exactly 0 and 1", {0, 1, 0}, {0, 0, 1}, 0},
        {"s below 0", {-0.001f, 1, 0}, {0, 0, 1}, MESH3D_MTL_REPEAT_S},
        {"t above 1", {0, 1, 0}, {0, 0, 1.001f}, MESH3D_MTL_REPEAT_T},
        {"both", {0, 2, 0}, {-1, 0, 1}, MESH3D_MTL_REPEAT_S | MESH3D_MTL_REPEAT_T},
    };
    Archive a;
    AddTexture(a, "TSKIN____A0");
    for (size_t i = 0; i < std::size(cases); i++)
        meshgen::Write(
            a, "GFIXUP___P" + std::to_string(i),
            OneTriangle(MESH3D_MTL_TEXTURED | MESH3D_MTL_REPEAT_T, "TSKIN____A0", cases[i].s, cases[i].t));
    ASSERT_EQ(0, Open(a));
    for (size_t i = 0; i < std::size(cases); i++)
    {
        SCOPED_TRACE(cases[i].what);
        Mesh3d_t* mesh = (Mesh3d_t*)obsys_Load(("GFIXUP___P" + std::to_string(i)).c_str());
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(MESH3D_MTL_TEXTURED | MESH3D_MTL_FIXED_UP | cases[i].repeat, mesh->pMtl->nFlags)
            << "the stored repeat flag is replaced";
        for (int k = 0; k < 3; k++)
        {
            // Goes through the corner's index, since the order in which the generator stores
            // coordinates is not part of the test.
            const Mesh3dTcDef_t& tc = mesh->pTc[mesh->pTri->TriVtx[k].nTcIndex];
            EXPECT_EQ(cases[i].s[k] * 256.0f, tc.s);
            EXPECT_EQ(cases[i].t[k] * 128.0f, tc.t);
        }
        Mesh3dTcDef_t before[3];
        memcpy(before, mesh->pTc, sizeof before);
        // The load has already run the fix-up once. The mark on the material makes this second
        // call leave it alone and still report success; without it a coordinate of 1 would go from
        // 256 to 65536.
        EXPECT_EQ(1, mesh3d_FixupMeshPointers(mesh));
        EXPECT_EQ(0, memcmp(before, mesh->pTc, sizeof before)) << "a second fix-up leaves the coordinates";
    }
}

// Covers two fallbacks that work differently. Without a texture, the mesh's own material is
// rewritten and its list keeps pointing at it. Without coordinates, the list is pointed at a
// shared fallback material instead.
TEST_F(Mesh3dLoad, MaterialsThatCannotBeTexturedFallBack)
{
    float s[3] = {0, 1, 0}, t[3] = {0, 0, 1};
    Archive a;
    AddTexture(a, "TSKIN____A0");
    meshgen::Write(a, "GNOTEX___P0", OneTriangle(MESH3D_MTL_TEXTURED | MESH3D_MTL_TWO_SIDED, "", s, t));
    // The offset found here serves for GNOTC____P1 too, as the two meshes differ only in their
    // flags.
    Layout l = meshgen::Write(a, "GNOTC____P0", OneTriangle(MESH3D_MTL_TEXTURED, "TSKIN____A0", s, t));
    meshgen::Write(a, "GNOTC____P1",
                   OneTriangle(MESH3D_MTL_TEXTURED | MESH3D_MTL_TWO_SIDED, "TSKIN____A0", s, t));
    // Clears the coordinate count in the stored material. It has to happen after the mesh is
    // written and before the archive is opened.
    for (const char* name : {"GNOTC____P0", "GNOTC____P1"})
        memset(&a.find(name)->data[l.material + 4], 0, 4); // the material has no coordinates
    ASSERT_EQ(0, Open(a));

    // No texture: drawn flat opaque red, untextured.
    const Mesh3d_t* mesh = (const Mesh3d_t*)obsys_Load("GNOTEX___P0");
    ASSERT_NE(nullptr, mesh);
    // The textured flag is gone but two-sided stays, so the red triangle still shows from behind.
    EXPECT_EQ(MESH3D_MTL_TWO_SIDED, mesh->pMtl->nFlags);
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}),
              (std::vector<float>{mesh->pMtl->ConstColor.b, mesh->pMtl->ConstColor.g,
                                  mesh->pMtl->ConstColor.r, mesh->pMtl->ConstColor.a}));
    EXPECT_EQ(mesh->pMtl, mesh->pTl->pMtl);
    // No coordinates: the list draws the yellow fallback, two-sided when the material was.
    for (int twoSided = 0; twoSided < 2; twoSided++)
    {
        mesh = (const Mesh3d_t*)obsys_Load(twoSided ? "GNOTC____P1" : "GNOTC____P0");
        ASSERT_NE(nullptr, mesh);
        const Mesh3dMtlDef_t* fallback = mesh->pTl->pMtl;
        // The two fallbacks are picked by whether the material was two-sided, entry 0 for one side
        // and entry 1 for both.
        EXPECT_EQ(&Mesh3d_aFallbackMaterial[twoSided], fallback);
        EXPECT_EQ(twoSided ? MESH3D_MTL_TWO_SIDED : 0, fallback->nFlags);
        EXPECT_EQ(nullptr, fallback->pTexDef);
        EXPECT_EQ((std::vector<float>{0, 1, 1, 1}),
                  (std::vector<float>{fallback->ConstColor.b, fallback->ConstColor.g, fallback->ConstColor.r,
                                      fallback->ConstColor.a}));
        // The s values are 0, 1 and 0 and add up to 1; after scaling they would add up to 256.
        EXPECT_EQ(0.0f, mesh->pTc[0].s + mesh->pTc[1].s + mesh->pTc[2].s - 1.0f) << "left in 0..1 units";
    }
}

TEST_F(Mesh3dLoad, AWorldBlocksTerrainMeshIsCheckedWithinTheBlock)
{
    Archive a;
    AddTexture(a, "TGROUND__A0");
    meshgen::Mesh terrain = Truck("TGROUND__A0");
    terrain.flags = MESH3D_FLAG_WORLDSPACE;
    // The mesh sits at a fixed offset inside the block, but the layout's offsets count from the
    // start of the block, so they are added to world and not to the mesh below.
    Layout l = meshgen::Embed(a.object("HWORLD___00"), OBSYS_WORLD_MESH_OFFSET, terrain);
    meshgen::Embed(a.object("HBROKEN__00"), OBSYS_WORLD_MESH_OFFSET, terrain);
    // The broken block's list points at its header area, inside the block but not at a triangle list.
    r2gen::Object& broken = *a.find("HBROKEN__00");
    // The word at 8 in the group record is the offset of its triangle lists. It is still patched
    // on loading, so the pointer lands inside the block and a plain range check would accept it.
    const uint32_t word = l.group + 8;
    broken.data[word] = 0x40, broken.data[word + 1] = 0, broken.data[word + 2] = 0, broken.data[word + 3] = 0;
    ASSERT_EQ(0, Open(a));
    const char* world = (const char*)obsys_Load("HWORLD___00");
    ASSERT_NE(nullptr, world);
    const Mesh3d_t* mesh = (const Mesh3d_t*)(world + OBSYS_WORLD_MESH_OFFSET);
    EXPECT_EQ(MESH3D_FLAG_WORLDSPACE, mesh->nFlags);
    EXPECT_EQ(world + l.tri, (const char*)mesh->pTri);
    EXPECT_EQ(MESH3D_MTL_TEXTURED | MESH3D_MTL_FIXED_UP, mesh->pMtl->nFlags);

    // Taken before the failing load: the arena must end at the same place afterwards, with the
    // good block still in memory.
    char* end = ObjectEnd();
    EXPECT_EQ(nullptr, obsys_Load("HBROKEN__00"));
    EXPECT_EQ(end, ObjectEnd());
    EXPECT_TRUE(Printed(">>> Mesh HBROKEN__00: group 0's triangle lists are not lists of the mesh."));
}

// One way to damage a generated mesh's object.
struct MeshDamage
{
    const char* what;
    // Runs on the finished object before the archive is opened. The layout gives the offsets, so
    // an entry stays right when the test mesh changes size.
    std::function<void(r2gen::Object&, const Layout&)> apply;
    // The start of the expected message after its common prefix; several entries stop short of the
    // part that carries numbers.
    const char* diagnostic;
};

void Put32(r2gen::Object& o, uint32_t at, uint32_t v)
{
    // The offset is not checked, so it must lie at least four bytes before the end of the data.
    memcpy(&o.data[at], &v, 4);
}

void Put16(r2gen::Object& o, uint32_t at, uint16_t v)
{
    memcpy(&o.data[at], &v, 2);
}

// The reference at offset no longer patched: the word keeps its stored offset, an address far below the
// arena.
void Unpatch(r2gen::Object& o, uint32_t at)
{
    for (size_t i = 0; i < o.refs.size(); i++)
        if (o.refs[i].offset == at)
            o.refs.erase(o.refs.begin() + (long)i);
}

// Each entry makes one change to a good mesh, and the load must fail with the message for that
// change. Offsets add up from record sizes: l.tri + 48 + 36 is triangle 1, whose corners start at
// 28, so 28 + 6 + 2 is corner 1's lighting index. In the mesh record itself, 20 is the vertex
// count, 56, 60 and 72 are the vertices, coordinates and lights, 92 is the bound point count and
// 216 the lower level of detail.
TEST_F(Mesh3dLoad, DamagedMeshesAreRefusedAndTheLoadReleased)
{
    // clang-format off
    const MeshDamage damages[] = {
        {"vertex index past its count", [](r2gen::Object& o, const Layout& l) { Put16(o, l.tri + 28, (uint16_t)l.vertices); }, "GBROKEN__P0: triangle 0 corner 0 indexes vertex"},
        {"lighting index past its count", [](r2gen::Object& o, const Layout& l) { Put16(o, l.tri + 48 + 36, (uint16_t)l.vertexLights); }, "GBROKEN__P0: triangle 1 corner 1 indexes"},
        {"coordinate index past its count", [](r2gen::Object& o, const Layout& l) { Put16(o, l.tri + 44, 0xFFFF); }, "GBROKEN__P0: triangle 0 corner 2 indexes"},
        {"normal index past its count", [](r2gen::Object& o, const Layout& l) { Put16(o, l.vertexLight + 24 * 3, (uint16_t)l.normals); }, "GBROKEN__P0: vertex-lighting record 3 indexes normal"},
        {"material's coordinates past the count", [](r2gen::Object& o, const Layout& l) { Put16(o, l.material + 44 + 2, (uint16_t)(l.coords - 1)); }, "GBROKEN__P0: material 1 uses coordinates"},
        {"coordinates on the triangles", [](r2gen::Object& o, const Layout& l) { Put32(o, 60, l.tri); }, "GBROKEN__P0: triangles overlap texture coordinates"},
        {"lights on the mesh record", [](r2gen::Object& o, const Layout&) { Put32(o, 72, 0); }, "GBROKEN__P0: lights overlap the mesh record"},
        {"vertices pointer outside the object", [](r2gen::Object& o, const Layout&) { Unpatch(o, 56); }, "GBROKEN__P0: vertices: "},
        {"vertex count over the object", [](r2gen::Object& o, const Layout&) { Put32(o, 20, 0x10000000); }, "GBROKEN__P0: vertices: "},
        {"triangle list count over the mesh's", [](r2gen::Object& o, const Layout& l) { Put32(o, l.group + 4, l.lists + 1); }, "GBROKEN__P0: group 0's triangle lists"},
        {"list's triangles past the array", [](r2gen::Object& o, const Layout& l) { Put32(o, l.list, l.tris + 1); }, "GBROKEN__P0: triangle list 0's triangles"},
        {"list's material inside a triangle", [](r2gen::Object& o, const Layout& l) { Put32(o, l.list + 8, l.tri + 4); }, "GBROKEN__P0: triangle list 0's material"},
        {"group's lists off their records", [](r2gen::Object& o, const Layout& l) { Put32(o, l.group + 8, l.list + 4); }, "GBROKEN__P0: group 0's triangle lists"},
        {"texture pointer inside the object", [](r2gen::Object& o, const Layout& l) { Unpatch(o, l.material + 20), o.internal(l.material + 20); }, "GBROKEN__P0: material 0's texture is not a loaded texture"},
        {"nine bound points", [](r2gen::Object& o, const Layout&) { Put32(o, 92, 9); }, "GBROKEN__P0: 9 bound points"},
        {"group motif past the table", [](r2gen::Object& o, const Layout& l) { Put32(o, l.group + 196 + 136, LIGHT_NUM_MOTIFS); }, "GBROKEN__P0: group 1 has motif 45"},
        {"negative group motif", [](r2gen::Object& o, const Layout& l) { Put32(o, l.group + 140, 0xFFFFFFFF); }, "GBROKEN__P0: group 0 has motif -1"},
        {"light's spot focus past the table", [](r2gen::Object& o, const Layout& l) { o.data[l.light + 55] = 7; }, "GBROKEN__P0: light 0 has motif 1 and spot focus 7"},
        {"directional light", [](r2gen::Object& o, const Layout& l) { o.data[l.light + 53] = LIGHT_TYPE_DIRECTIONAL; }, "GBROKEN__P0: light 0 has type 1"},
        {"flash light", [](r2gen::Object& o, const Layout& l) { o.data[l.light + 53] = LIGHT_TYPE_FLASH; }, "GBROKEN__P0: light 0 has type 3"},
        {"light render outside", [](r2gen::Object& o, const Layout& l) { Put32(o, l.light + 56, 0x1000); }, "GBROKEN__P0: light 0's render record"},
        {"sphere count over the object", [](r2gen::Object& o, const Layout& l) { Put32(o, l.sphereList, 1000); }, "GBROKEN__P0: the collision spheres do not lie"},
        {"collision triangle past its vertices", [](r2gen::Object& o, const Layout& l) { Put16(o, l.collTri + 80 * 5 + 28, (uint16_t)l.collVertices); }, "GBROKEN__P0: collision triangle 5 indexes"},
        {"collision triangle axis 3", [](r2gen::Object& o, const Layout& l) { o.data[l.collTri + 24] = 3; }, "GBROKEN__P0: collision triangle 0"},
        {"lower detail not a mesh", [](r2gen::Object& o, const Layout&) { o.refs.push_back({"APLAIN_____", 216, false}); }, "GBROKEN__P0: a lower level of detail is not a loaded mesh"},
        {"lower detail is itself", [](r2gen::Object& o, const Layout&) { o.refs.push_back({"GBROKEN__P0", 216, false}); }, "GBROKEN__P0: its levels of detail loop"},
        {"lower detail loops back", [](r2gen::Object& o, const Layout&) { o.refs.push_back({"GLOOP____L0", 216, false}); }, "GLOOP____L0: its levels of detail loop"},
        {"lower detail a special key", [](r2gen::Object& o, const Layout&) { o.refs.push_back({"GXXMODEL_P0", 216, false}); }, "GBROKEN__P0: a lower level of detail is not a loaded mesh"},
    };
    // clang-format on
    for (const MeshDamage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        // A new archive for each entry keeps one damage from hiding behind another.
        Archive a;
        AddTexture(a, "TCRATE___A0");
        meshgen::Mesh m = Truck("TCRATE___A0");
        // A default light and a collision surface are there for the entries that damage them. Both
        // must be valid as generated, or the other entries would fail with the wrong message.
        m.lights.push_back({});
        m.collisionSurface = true;
        Layout l = meshgen::Write(a, "GBROKEN__P0", m);
        meshgen::Mesh loop = meshgen::LowDetailOf(m);
        // Points back at the mesh under test. This matters only for the entry that makes
        // GBROKEN__P0 refer to this one, which closes a loop of two.
        loop.lowerDetail = "GBROKEN__P0";
        meshgen::Write(a, "GLOOP____L0", loop);
        // Two wrong targets for a lower level of detail: an object of another kind, and one whose
        // name starts with G like a mesh but is entered as special. The second shows that the
        // letter alone is not enough.
        a.object("APLAIN_____", std::vector<uint8_t>(256));
        a.object("GXXMODEL_P0", std::vector<uint8_t>(220)).asSpecial();
        damage.apply(*a.find("GBROKEN__P0"), l);
        // Messages pile up from entry to entry, and a line left by an earlier one could satisfy
        // the checks below.
        Messages().clear();
        ASSERT_EQ(0, Open(a));
        // Both marks are taken after opening and before loading, so what they are compared with
        // later is the effect of the failed load alone.
        char* end = ObjectEnd();
        unsigned textures = (unsigned)tmem_obsys_GetBlock();
        EXPECT_EQ(nullptr, obsys_Load("GBROKEN__P0"));
        EXPECT_EQ(end, ObjectEnd()) << "everything the load took is released";
        // The crate's texture is loaded along with the mesh, so its texture memory must be given
        // back as well.
        EXPECT_EQ(textures, (unsigned)tmem_obsys_GetBlock());
        EXPECT_TRUE(Printed(std::string(">>> Mesh ") + damage.diagnostic))
            << (Messages().empty() ? "" : Messages().front());
        // A second line follows the detailed one and reports that the object was not loaded.
        EXPECT_TRUE(Printed(" holds a damaged mesh; not loaded."));
        // Closed here so that the next entry can open its own archive.
        r2file_Close();
    }
}

TEST_F(Mesh3dLoad, ALowerDetailLoadedEarlierOrInTheSameLoadIsAccepted)
{
    Archive a;
    AddTexture(a, "TCRATE___A0");
    meshgen::Mesh m = Truck("TCRATE___A0");
    m.lowerDetail = "GCHAIN___L1";
    meshgen::Mesh mid = meshgen::LowDetailOf(m);
    // LowDetailOf returns a mesh with no lower level of its own, so the middle one is linked by
    // hand and the last one ends the chain.
    mid.lowerDetail = "GCHAIN___L2";
    meshgen::Write(a, "GCHAIN___L2", meshgen::LowDetailOf(mid));
    meshgen::Write(a, "GCHAIN___L1", mid);
    meshgen::Write(a, "GCHAIN___L0", m);
    // A block listing the middle level first: the top level is read and fixed up before the level it points
    // at is read; the lowest level is in memory already.
    a.object("XHOLDER____", std::vector<uint8_t>(8)).ref("GCHAIN___L1", 0).ref("GCHAIN___L0", 4);
    ASSERT_EQ(0, Open(a));
    // Loaded on its own first, so the chain later meets a level that is already in memory.
    const Mesh3d_t* low = (const Mesh3d_t*)obsys_Load("GCHAIN___L2");
    ASSERT_NE(nullptr, low);
    const char* holder = (const char*)obsys_Load("XHOLDER____");
    ASSERT_NE(nullptr, holder);
    // Looked up rather than loaded: it must have come in through the holder's reference.
    const Mesh3d_t* top = (const Mesh3d_t*)obsys_FindObjectInMemory("GCHAIN___L0");
    ASSERT_NE(nullptr, top);
    // The same address as the first load shows that the lowest level was reused and not read a
    // second time.
    EXPECT_EQ(low, top->pLowerLodMesh->pLowerLodMesh);
    // The answer is yes only for the exact start of an object whose key begins with the given
    // letter. The other three calls miss on the letter, on an address 4 bytes in, and on an object
    // of another kind.
    EXPECT_TRUE(obsys_IsObjectData(top, 'G'));
    EXPECT_FALSE(obsys_IsObjectData(top, 'H'));
    EXPECT_FALSE(obsys_IsObjectData((const char*)top + 4, 'G'));
    EXPECT_FALSE(obsys_IsObjectData(holder, 'G'));
}
} // namespace
