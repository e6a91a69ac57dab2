// Fuzz target for meshes and world blocks: the loader's mesh check and fix-up, then a passed mesh's uses.
//
// Fuzz target: meshes and world blocks from an archive: the loader's mesh check and fix-up, with textures in
// texture memory on the software board, then what a mesh that passed the check is used for: every corner
// lit under a light, triangle areas, resting surfaces and pieces cut from every group with their lower
// levels.
#include "fuzz/fuzz_archive.h"
#include "tools/meshgen.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xfm.h"

namespace
{
constexpr int kMaxObjects = 32;
// The resting-surface search tests every triangle against every vertex: meshes beyond this product are not
// searched, so that a large valid mesh is not taken for a hang.
constexpr uint64_t kMaxRestingWork = 1u << 18;

unsigned Fuzz_nSink;

// The camera the lights and the lower levels of detail are taken from.
void _StartCamera()
{
    static XfmCamera_t s_camera;
    Vec3_t eye = {{0, 10, -10}}, target = {{0, 0, 0}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&s_camera.Xfm, &eye, &target, &up);
    xfm_InitStack(&s_camera);
}

// A white omni light at the origin reaching every mesh, its caches stale.
void _AddLight()
{
    static Light_t s_light;
    s_light = Light_t{};
    s_light.fWorldSpaceRadius = 1000.0f;
    s_light.fRadialAttenuation = 0.5f;
    material_SetRGBf(&s_light.Color, 1.0f, 1.0f, 1.0f);
    s_light.ScaledColor = s_light.Color;
    s_light.fSpecIntensity = 1.0f;
    s_light.fIntensity = 1.0f;
    s_light.nFlags = LIGHT_FLAG_ON;
    s_light.nType = LIGHT_TYPE_OMNI;
    s_light.nMotif = 1;
    s_light.nCamSpaceStackKeyPos = s_light.nCamSpaceStackKeyDir = Xfm_nCameraKey - 1;
    s_light.nModSpaceStackKey = Xfm_nStackKey - 1;
    mesh3d_ClearLightList();
    FUZZ_CHECK(mesh3d_AddLight(&s_light) == 1);
}

// Lights every corner of every triangle list of the group as drawing does, and measures each triangle.
void _LightGroup(const Mesh3d_t* mesh, const Mesh3dGrpDef_t* group)
{
    mesh3d_BuildGroupLightList(mesh, group);
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &group->pTl[l];
        Mesh3d_pCurrentMaterial = tl->pMtl;
        for (uint32_t t = 0; t < tl->nTriCount; t++)
        {
            const Mesh3dTriDef_t* tri = &tl->pTri[t];
            Fuzz_nSink += mesh3d_AreaOfPolygon(mesh, tri) > 0.0f;
            for (const Mesh3dTriVtx_t& c : tri->TriVtx)
            {
                const Mesh3dVlDef_t* vl = mesh->pVl ? &mesh->pVl[c.nVlIndex] : nullptr;
                const Mesh3dVnDef_t* vn = vl && mesh->pVn ? &mesh->pVn[vl->nVnIndex] : nullptr;
                GrVertex out{};
                mesh3d_ComputeVtxLighting(group, &out, &mesh->pVtx[c.nVtxIndex], vl, vn);
                FUZZ_CHECK(!(out.r < 0.0f) && !(out.r > 255.0f) && !(out.a < 0.0f) && !(out.a > 255.0f));
            }
        }
    }
    Mesh3d_pCurrentMaterial = nullptr;
}

void _UseMesh(const Mesh3d_t* mesh, bool cut)
{
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
        _LightGroup(mesh, &mesh->pGrp[g]);
    Vec3_t max, min;
    mesh3d_FindMinMaxPtsOfBoundingBox(&mesh->Bound, &max, &min);
    if ((uint64_t)mesh->nTriCount * mesh->nVtxCount <= kMaxRestingWork)
    {
        void* mark = sysmem_StartFrame();
        int count = 0;
        Vec3_t* normals = mesh3d_BuildRestingSurfaceList(mesh, 0.1f, 0.05f, &count);
        FUZZ_CHECK(count >= 0 && (count == 0 || normals));
        for (int i = 0; i < count; i++)
            Fuzz_nSink += normals[i].p[1] > 0.0f;
        sysmem_fReleaseFrame(mark);
    }
    if (!cut)
        return;
    static const uint16_t s_spheres[] = {3, 0, 1, 2};
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
    {
        void* mark = sysmem_StartFrame();
        Vec3_t offset;
        if (const Mesh3d_t* piece =
                mesh3d_MakeFreeMeshFromGroup(mesh, mesh->pGrp[g].nID, 1, &offset, s_spheres))
        {
            FUZZ_CHECK(piece->nGrpCount == 1);
            for (const Mesh3d_t* p = piece; p; p = p->pLowerLodMesh)
                _UseMesh(p, false);
        }
        sysmem_fReleaseFrame(mark);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/MESH.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartMeshLoader();
    Obsys_Hooks.pfnCheckWorldBlock = world_ValidateBlock;
    _StartCamera();
    _AddLight();
    if (r2file_OpenForRead("c:\\mesh.r2") == 0)
    {
        for (const std::string& object : fuzz_ArchiveNames(kMaxObjects))
        {
            const char* name = object.c_str();
            if (name[0] != 'G' && name[0] != 'H')
                continue;
            unsigned mark = obsys_StartFrame();
            if (const char* object = (const char*)obsys_Load(name))
            {
                const unsigned meshOffset = name[0] == 'H' ? OBSYS_WORLD_MESH_OFFSET : 0;
                FUZZ_CHECK(mesh3d_ValidateMesh(object, obsys_GetObjectSize(name), meshOffset, name));
                _UseMesh((const Mesh3d_t*)(object + meshOffset), true);
            }
            obsys_ReleaseFrame(mark);
        }
    }
    r2file_Close();
    obsys_Reset();
    mesh3d_ClearLightList();
    return 0;
}

namespace
{
// A textured crate of two groups (a box and a wheel), a flat material, spheres, a light, the triangles again
// as a collision surface.
meshgen::Mesh _Truck(const std::string& texture)
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, texture, 1, 1, 1, 1, 0.5f, 0.25f, 0.1f, 11});
    m.materials.push_back({meshgen::kTwoSided, "", 0.2f, 0.4f, 0.6f, 1, 0.7f, 0.5f, 0, 12});
    m.groups.resize(2);
    m.groups[0].id = 1;
    m.groups[0].motif = {1, 2, 0, 0};
    m.groups[0].motifColour[0] = {1, 0.5f, 0.25f};
    meshgen::AddBox(m.groups[0], 0, {-2, 0, -3}, {2, 2, 3}, meshgen::kAllFaces, 2);
    m.groups[1].id = 2;
    meshgen::AddWheel(m.groups[1], 1, 0, {3, 1, 2}, 1, 0.5f, 6);
    m.spheres.push_back({1, 0, 3, {0, 1, 0}});
    m.spheres.push_back({2, 4, 1, {3, 1, 2}});
    m.lights.push_back({});
    m.collisionSurface = true;
    m.motifWeights = {1, 0.5f, 0, 0};
    return m;
}
} // namespace

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    r2gen::Archive truck;
    truck.texture("TCRATE___A0", 64, 32, GR_TEXFMT_RGB_565, std::vector<uint8_t>(64 * 32 * 2, 0x5A));
    meshgen::Mesh m = _Truck("TCRATE___A0");
    m.lowerDetail = "GTRUCK___L0";
    m.switchDistance = 400;
    meshgen::Write(truck, "GTRUCK___H0", m);
    meshgen::Write(truck, "GTRUCK___L0", meshgen::LowDetailOf(m));
    seeds->push_back({"truck", fuzz_ArchiveInput(truck)});

    // A world block's terrain, in world space, with a mip-mapped texture; a translucent cylinder of packed
    // vertex colours beside it.
    r2gen::Archive world;
    world.texture("MGROUND__A0", 2, 2, 11, std::vector<uint8_t>(10, 3));
    meshgen::Mesh terrain = _Truck("MGROUND__A0");
    terrain.flags = MESH3D_FLAG_WORLDSPACE;
    meshgen::Embed(world.object("HWORLD___00"), OBSYS_WORLD_MESH_OFFSET, terrain);
    meshgen::Mesh post;
    post.materials.push_back({meshgen::kTranslucent, "", 1, 0, 0, 0.5f});
    post.groups.resize(1);
    meshgen::AddCylinder(post.groups[0], 0, 0, {0, 0, 0}, 1, 4, 5);
    post.vertexIntensity = MESH3D_VTX_PACKED | MESH3D_VTX_MULTIPLY | 0x00FF8040;
    post.spheres.push_back(meshgen::BoundingSphere(post, 0));
    meshgen::Write(world, "GPOST____P0", post);
    seeds->push_back({"world", fuzz_ArchiveInput(world)});

    // The same block with two particle types (card frames of the ground texture) and an emitter of the
    // first; then with the emitter carrying a callback word, and with a type's frames past the object.
    const struct
    {
        const char* name;
        uint32_t callback;
        uint16_t frames;
    } particles[] = {{"particles", 0, 2}, {"emitter callback", 0x1234, 2}, {"frames outside", 0, 60}};
    for (const auto& row : particles)
    {
        r2gen::Archive copy = world;
        r2gen::Object* block = copy.find("HWORLD___00");
        worldgen::BlockWriter b{block};
        uint32_t types = b.grow(2 * 88), frames = b.grow(2 * 4), emitters = b.grow(216);
        b.u32(516, 2);
        b.ptr(520, types);
        b.u32(524, 1);
        b.ptr(528, emitters);
        for (uint32_t t = 0; t < 2; t++)
        {
            uint32_t at = types + 88 * t;
            b.u32(at + 40, 0x100 + t);
            b.u32(at + 48, row.frames | 0xFFFF0000u); // frames, no collision mesh
            b.ptr(at + 52, frames);
            b.u32(at + 80, 0xFFFF0000u); // card routine 0, no mesh routine
            b.u32(at + 84, 0xFFFF0001u); // dust work, no collide routine
        }
        for (uint32_t f = 0; f < 2; f++)
            block->ref("MGROUND__A0", frames + 4 * f);
        b.ptr(emitters + 12, types);
        b.u32(emitters + 76, row.callback);
        seeds->push_back({row.name, fuzz_ArchiveInput(copy)});
    }
}
