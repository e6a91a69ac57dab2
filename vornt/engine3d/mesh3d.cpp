// Checks each loaded mesh and prepares its materials once after a load.
//
// Mesh records after a load: the check of every count, pointer and index of a loaded mesh, and the one-time
// preparation of its materials (fallbacks, texture coordinates in texel units, repeat flags).
#include "vornt/engine3d/mesh3d.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/base/objcheck.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/tmem.h"

#include <cstddef>
#include <cstring>

static_assert(offsetof(Mesh3d_t, pLowerLodMesh) == OBSYS_LOWER_LOD_OFFSET, "the loader patches this word");
static_assert(sizeof(Mesh3d_t) == OBSYS_MESH_SIZE, "the loader checks a mesh's size");

static void _PrintNothing(const char*, ...) {}

void (*Mesh3d_pfnPrint)(const char* format, ...) = _PrintNothing;
uint32_t Mesh3d_nCacheKey;

// clang-format off
Mesh3dMtlDef_t Mesh3d_aFallbackMaterial[2] = {
    {0,                    0, 0, 0, 0.0f, 0.0f, NULL, {0.0f, 1.0f, 1.0f, 1.0f}, 0.0f},
    {MESH3D_MTL_TWO_SIDED, 0, 0, 0, 0.0f, 0.0f, NULL, {0.0f, 1.0f, 1.0f, 1.0f}, 0.0f},
};
// clang-format on

// ---- The fix-up ----

// Scales the material's coordinates to texel units of its texture once and sets its repeat flags.
static void _ScaleCoordinates(Mesh3d_t* mesh, Mesh3dMtlDef_t* mtl)
{
    int aspect = mtl->pTexDef->TexInfo.aspectRatio;
    float scaleS = Tmem_afTexScale_S[aspect], scaleT = Tmem_afTexScale_T[aspect];
    int repeatS = 0, repeatT = 0;
    mtl->nFlags |= MESH3D_MTL_FIXED_UP;
    for (uint32_t i = 0; i < mtl->nTcCount; i++)
    {
        Mesh3dTcDef_t* tc = &mesh->pTc[mtl->nTcIndex + i];
        repeatS |= tc->s < 0.0f || tc->s > 1.0f;
        repeatT |= tc->t < 0.0f || tc->t > 1.0f;
        tc->s *= scaleS;
        tc->t *= scaleT;
    }
    mtl->nFlags &= (uint16_t) ~(MESH3D_MTL_REPEAT_S | MESH3D_MTL_REPEAT_T);
    if (repeatS)
        mtl->nFlags |= MESH3D_MTL_REPEAT_S;
    if (repeatT)
        mtl->nFlags |= MESH3D_MTL_REPEAT_T;
}

int mesh3d_FixupMeshPointers(Mesh3d_t* mesh)
{
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
    {
        Mesh3dGrpDef_t* grp = &mesh->pGrp[g];
        for (uint32_t l = 0; l < grp->nTlCount; l++)
        {
            Mesh3dTlDef_t* tl = &grp->pTl[l];
            Mesh3dMtlDef_t* mtl = tl->pMtl;
            if (!(mtl->nFlags & MESH3D_MTL_TEXTURED))
                continue;
            if (!mtl->pTexDef)
            {
                // The fallback texture's colour: the material draws flat red.
                mtl->nFlags &= (uint16_t)~MESH3D_MTL_TEXTURED;
                material_SetARGBf(&mtl->ConstColor, 1.0f, 0.0f, 0.0f, 1.0f);
            }
            else if (mtl->nTcCount == 0 || !mesh->pTc)
                tl->pMtl = &Mesh3d_aFallbackMaterial[(mtl->nFlags & MESH3D_MTL_TWO_SIDED) ? 1 : 0];
            else if (!(mtl->nFlags & MESH3D_MTL_FIXED_UP))
                _ScaleCoordinates(mesh, mtl);
        }
    }
    return 1;
}

// ---- The check ----

typedef ObjCheck_t MeshObject_t;

// 1 when the n records at sub are records of array (total of them), or sub holds none and is NULL or inside
// the object.
static int _InArray(const MeshObject_t* o, const void* sub, uint32_t n, const void* array, uint32_t total,
                    unsigned size)
{
    if (n == 0)
        return objcheck_InObject(o, sub, 0, size);
    uintptr_t at = (uintptr_t)sub, first = (uintptr_t)array;
    if (!sub || !array || at < first || (at - first) % size)
        return 0;
    uintptr_t index = (at - first) / size;
    return index <= total && n <= total - index;
}

// 1 for NULL or a texture definition of texture memory.
static int _IsTexture(const TexDef_t* def)
{
    uintptr_t at = (uintptr_t)def, first = (uintptr_t)Tmem_aTexDef;
    return !def || (at >= first && at < (uintptr_t)(Tmem_aTexDef + TMEM_MAX_TEXDEFS) &&
                    (at - first) % sizeof(TexDef_t) == 0);
}

// The bytes of the extra information: its header and the records after it, each {u32 id, u32 size with this
// head (at least 8, whole words), payload}; 0 when a record does not lie inside the object.
static unsigned _ExtraInfoSpan(const MeshObject_t* o, const Mesh3d_t* m)
{
    const Mesh3dExtraInfoHeader_t* h = m->infoHeader;
    if (!h || !objcheck_InObject(o, h, 1, sizeof *h))
        return sizeof(Mesh3dExtraInfoHeader_t);
    const char* at = (const char*)(h + 1);
    for (uint32_t i = 0; i < h->numExtraInfo; i++)
    {
        uint32_t head[2];
        if (!objcheck_InObject(o, at, 2, 4))
            return 0;
        memcpy(head, at, sizeof head);
        if (head[1] < sizeof head || head[1] % 4 || !objcheck_InObject(o, at, head[1] / 4, 4))
            return 0;
        at += head[1];
    }
    return (unsigned)(at - (const char*)h);
}

static int _CheckArrays(const MeshObject_t* o, const Mesh3d_t* m)
{
    const unsigned infoSpan = _ExtraInfoSpan(o, m);
    if (!infoSpan)
        return objcheck_Refuse(o, "extra information records do not lie inside the object");
    // clang-format off
    const struct { const void* p; uint32_t n; unsigned size; const char* what; } arrays[] = {
        {m->pGrp,           m->nGrpCount,           sizeof(Mesh3dGrpDef_t),   "groups"},
        {m->pTl,            m->nTlCount,            sizeof(Mesh3dTlDef_t),    "triangle lists"},
        {m->pTri,           m->nTriCount,           sizeof(Mesh3dTriDef_t),   "triangles"},
        {m->pMtl,           m->nMtlCount,           sizeof(Mesh3dMtlDef_t),   "materials"},
        {m->pVtx,           m->nVtxCount,           sizeof(Mesh3dVtxDef_t),   "vertices"},
        {m->pTc,            m->nTcCount,            sizeof(Mesh3dTcDef_t),    "texture coordinates"},
        {m->pVl,            m->nVlCount,            sizeof(Mesh3dVlDef_t),    "vertex-lighting records"},
        {m->pVn,            m->nVnCount,            sizeof(Mesh3dVnDef_t),    "normals"},
        {m->pLt,            m->nLtCount,            sizeof(Mesh3dLightDef_t), "lights"},
        {m->pGlowCardArray, m->nGlowCardArrayCount, sizeof(LightGlowCard_t),  "glow cards"},
        {m->infoHeader,     m->infoHeader ? 1u : 0u, infoSpan,                        "extra information"},
    };
    // clang-format on
    const size_t count = sizeof arrays / sizeof arrays[0];
    for (size_t i = 0; i < count; i++)
        if (!objcheck_InObject(o, arrays[i].p, arrays[i].n, arrays[i].size))
            return objcheck_Refuse(o, "%s: %u do not lie inside the object", arrays[i].what,
                                   (unsigned)arrays[i].n);
    // No array shares bytes with another or with the mesh record: the load writes into vertices, lighting
    // records, groups and coordinates, which would otherwise change indexes, counts or pointers checked here.
    for (size_t i = 0; i <= count; i++)
    {
        const uintptr_t at = i < count ? (uintptr_t)arrays[i].p : (uintptr_t)m;
        const uintptr_t end = at + (i < count ? (uintptr_t)arrays[i].n * arrays[i].size : sizeof *m);
        for (size_t k = 0; k < i && at < end; k++)
        {
            const uintptr_t at2 = (uintptr_t)arrays[k].p,
                            end2 = at2 + (uintptr_t)arrays[k].n * arrays[k].size;
            if (at2 < end2 && at < end2 && at2 < end)
                return objcheck_Refuse(o, "%s overlap %s", arrays[k].what,
                                       i < count ? arrays[i].what : "the mesh record");
        }
    }
    if (m->Bound.nNumBoundPoints > MESH3D_MAX_BOUND_POINTS)
        return objcheck_Refuse(o, "%u bound points", (unsigned)m->Bound.nNumBoundPoints);
    return 1;
}

static int _CheckGroups(const MeshObject_t* o, const Mesh3d_t* m)
{
    for (uint32_t g = 0; g < m->nGrpCount; g++)
    {
        const Mesh3dGrpDef_t* grp = &m->pGrp[g];
        if (!_InArray(o, grp->pTl, grp->nTlCount, m->pTl, m->nTlCount, sizeof(Mesh3dTlDef_t)))
            return objcheck_Refuse(o, "group %u's triangle lists are not lists of the mesh", (unsigned)g);
        if (grp->Bound.nNumBoundPoints > MESH3D_MAX_BOUND_POINTS)
            return objcheck_Refuse(o, "group %u has %u bound points", (unsigned)g,
                                   (unsigned)grp->Bound.nNumBoundPoints);
        for (int c = 0; c < 4; c++)
            if (grp->anMotif[c] < 0 || grp->anMotif[c] >= LIGHT_NUM_MOTIFS)
                return objcheck_Refuse(o, "group %u has motif %d", (unsigned)g, grp->anMotif[c]);
    }
    for (uint32_t l = 0; l < m->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &m->pTl[l];
        if (!_InArray(o, tl->pTri, tl->nTriCount, m->pTri, m->nTriCount, sizeof(Mesh3dTriDef_t)))
            return objcheck_Refuse(o, "triangle list %u's triangles are not triangles of the mesh",
                                   (unsigned)l);
        int fallback = tl->pMtl == &Mesh3d_aFallbackMaterial[0] || tl->pMtl == &Mesh3d_aFallbackMaterial[1];
        if (!fallback && !_InArray(o, tl->pMtl, 1, m->pMtl, m->nMtlCount, sizeof(Mesh3dMtlDef_t)))
            return objcheck_Refuse(o, "triangle list %u's material is not a material of the mesh",
                                   (unsigned)l);
    }
    return 1;
}

// An index into an array the mesh may lack: it is read only when the array is there.
static int _IndexFits(uint32_t index, const void* array, uint32_t count)
{
    return !array || index < count;
}

static int _CheckIndexes(const MeshObject_t* o, const Mesh3d_t* m)
{
    for (uint32_t t = 0; t < m->nTriCount; t++)
        for (int c = 0; c < 3; c++)
        {
            const Mesh3dTriVtx_t* v = &m->pTri[t].TriVtx[c];
            if (v->nVtxIndex >= m->nVtxCount || !_IndexFits(v->nVlIndex, m->pVl, m->nVlCount) ||
                !_IndexFits(v->nTcIndex, m->pTc, m->nTcCount))
                return objcheck_Refuse(
                    o, "triangle %u corner %d indexes vertex %u, lighting %u, coordinate %u of %u, %u, %u",
                    (unsigned)t, c, v->nVtxIndex, v->nVlIndex, v->nTcIndex, (unsigned)m->nVtxCount,
                    (unsigned)m->nVlCount, (unsigned)m->nTcCount);
        }
    for (uint32_t i = 0; i < m->nVlCount; i++)
        if (!_IndexFits(m->pVl[i].nVnIndex, m->pVn, m->nVnCount))
            return objcheck_Refuse(o, "vertex-lighting record %u indexes normal %u of %u", (unsigned)i,
                                   m->pVl[i].nVnIndex, (unsigned)m->nVnCount);
    for (uint32_t i = 0; i < m->nMtlCount; i++)
    {
        const Mesh3dMtlDef_t* mtl = &m->pMtl[i];
        if (m->pTc && mtl->nTcCount && mtl->nTcIndex + (uint64_t)mtl->nTcCount > m->nTcCount)
            return objcheck_Refuse(o, "material %u uses coordinates %u..%u of %u", (unsigned)i, mtl->nTcIndex,
                                   (unsigned)(mtl->nTcIndex + mtl->nTcCount), (unsigned)m->nTcCount);
        if (!_IsTexture(mtl->pTexDef))
            return objcheck_Refuse(o, "material %u's texture is not a loaded texture", (unsigned)i);
    }
    return 1;
}

static int _CheckLights(const MeshObject_t* o, const Mesh3d_t* m)
{
    for (uint32_t i = 0; i < m->nLtCount; i++)
    {
        const Mesh3dLightDef_t* lt = &m->pLt[i];
        if (!light_MakesMeshLight(lt))
            return objcheck_Refuse(o, "light %u has type %u", (unsigned)i, lt->nType);
        if (lt->nMotif >= LIGHT_NUM_MOTIFS || lt->nSpotFocusCode > LIGHT_MAX_SPOT_FOCUS)
            return objcheck_Refuse(o, "light %u has motif %u and spot focus %u", (unsigned)i, lt->nMotif,
                                   lt->nSpotFocusCode);
        if (!objcheck_InObject(o, lt->pLightRender, lt->pLightRender ? 1 : 0, sizeof(LightRender_t)) ||
            (lt->pLightRender && !_IsTexture(lt->pLightRender->pTexDef)))
            return objcheck_Refuse(o, "light %u's render record is not inside the object", (unsigned)i);
    }
    return 1;
}

static int _CheckCollision(const MeshObject_t* o, const Mesh3d_t* m)
{
    const CollSphereList_t* list = m->pCollSphereList;
    if (!objcheck_InObject(o, list, list ? 1 : 0, sizeof *list) ||
        (list &&
         !objcheck_InObject(o, list->pCollSphereArray, list->nCollSphereArrayCount, sizeof(CollSphere_t))))
        return objcheck_Refuse(o, "the collision spheres do not lie inside the object");
    const Mesh3dCollSurface_t* surface = m->pCollSurface;
    if (!surface)
        return 1;
    if (!objcheck_InObject(o, surface, 1, sizeof *surface) ||
        !objcheck_InObject(o, surface->pVtx, surface->nVtxCount, sizeof(Vec3_t)) ||
        !objcheck_InObject(o, surface->pTri, surface->nTriCount, sizeof(CollTri_t)))
        return objcheck_Refuse(o, "the collision surface does not lie inside the object");
    for (uint32_t t = 0; t < surface->nTriCount; t++)
    {
        const CollTri_t* tri = &surface->pTri[t];
        if (tri->nAxis > 2 || tri->anVtx[0] >= surface->nVtxCount || tri->anVtx[1] >= surface->nVtxCount ||
            tri->anVtx[2] >= surface->nVtxCount)
            return objcheck_Refuse(o, "collision triangle %u indexes vertices beyond %u or has axis %u",
                                   (unsigned)t, (unsigned)surface->nVtxCount, tri->nAxis);
    }
    return 1;
}

// The lower levels of detail: loaded meshes, a chain of at most MESH3D_MAX_LOD_CHAIN that never returns.
static int _CheckLowerDetail(const MeshObject_t* o, const Mesh3d_t* m)
{
    const Mesh3d_t* lower = m->pLowerLodMesh;
    for (int depth = 0; lower; depth++, lower = lower->pLowerLodMesh)
    {
        if (depth == MESH3D_MAX_LOD_CHAIN || lower == m)
            return objcheck_Refuse(o, "its levels of detail loop or run deeper than %d",
                                   MESH3D_MAX_LOD_CHAIN);
        if (!obsys_IsObjectData(lower, 'G'))
            return objcheck_Refuse(o, "a lower level of detail is not a loaded mesh");
    }
    return 1;
}

int mesh3d_ValidateMesh(const void* object, unsigned size, unsigned meshOffset, const char* name)
{
    MeshObject_t o = {(const char*)object, size, name ? name : "?", "Mesh", Mesh3d_pfnPrint};
    if (!object || ((uintptr_t)object & 3) || (meshOffset & 3) || size < meshOffset ||
        size - meshOffset < sizeof(Mesh3d_t))
        return objcheck_Refuse(&o, "the object cannot hold a mesh record");
    const Mesh3d_t* m = (const Mesh3d_t*)(o.pBase + meshOffset);
    return _CheckArrays(&o, m) && _CheckGroups(&o, m) && _CheckIndexes(&o, m) && _CheckLights(&o, m) &&
           _CheckCollision(&o, m) && _CheckLowerDetail(&o, m);
}

// Run-time words come from the file: made stale so that nothing counts as cached or drawn.
static void _ClearRuntimeWords(Mesh3d_t* mesh)
{
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        mesh->pVtx[i].nVtxCacheKey = Mesh3d_nCacheKey - 1;
        mesh->pVtx[i].nVtxCacheIndex = 0;
    }
    for (uint32_t i = 0; i < mesh->nVlCount; i++)
    {
        mesh->pVl[i].nVlCacheKey = Mesh3d_nCacheKey - 1;
        mesh->pVl[i].nVlCacheIndex = 0;
    }
    for (uint32_t i = 0; i < mesh->nGrpCount; i++)
        mesh->pGrp[i].nFrameNumLastDrawn = Gameloop_nFrameCounter - 1;
}

int mesh3d_FixupLoadedMesh(void* object, unsigned size, unsigned meshOffset, const char* name)
{
    if (!mesh3d_ValidateMesh(object, size, meshOffset, name))
        return 0;
    Mesh3d_t* mesh = (Mesh3d_t*)((char*)object + meshOffset);
    _ClearRuntimeWords(mesh);
    // These writes stay inside arrays that share no bytes with each other or the mesh record; what those
    // records point on to (collision data, the extra information's records, lower-detail meshes) is not in
    // that comparison and may share bytes with them, so the whole mesh is checked again.
    return mesh3d_FixupMeshPointers(mesh) && mesh3d_ValidateMesh(object, size, meshOffset, name);
}
