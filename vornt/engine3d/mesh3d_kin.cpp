// Draws kin meshes and collects triangles for multi-pass drawing.
//
// Kin meshes (a shared skin whose vertices follow the parts, and groups posed each by its part) and the
// collection of triangles for multi-pass drawing.
#include "vornt/engine3d/mesh3d.h"

#include "vornt/engine3d/mesh3d_internal.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

#define MESH3D_KIN_NOT_COMPUTED 2.0f // in a cached transform's second row, first element

static Xfm_t mesh3d_kinMatCache[MESH3D_MAX_KIN_GROUPS];
Mesh3dMPPolyInfo_t mesh3d_MPPolyInfo[MESH3D_MAX_MP_POLYS];
Mesh3dMPPolyInfo_t* mesh3d_curMPPolyInfo = mesh3d_MPPolyInfo;

// The transform of a pose: rotation rows then position, and its inverse.
static Xfm_t* _XfmFromOrient(Xfm_t* x, const Orient_t* o)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
        {
            x->fwd[r][c] = o->Rot.m[r][c];
            x->inv[c][r] = o->Rot.m[r][c];
        }
    for (int c = 0; c < 3; c++)
    {
        x->fwd[3][c] = o->Pos.p[c];
        x->inv[3][c] =
            -(o->Pos.p[0] * o->Rot.m[c][0] + o->Pos.p[1] * o->Rot.m[c][1] + o->Pos.p[2] * o->Rot.m[c][2]);
    }
    x->fScale = x->fInvScale = 1.0f;
    x->type = XFM_TYPE_GENERAL;
    return x;
}

static int _IsComputed(int slot)
{
    return mesh3d_kinMatCache[slot].fwd[1][0] != MESH3D_KIN_NOT_COMPUTED;
}

// The cache slot of a part's group: indexes below 1 share slot 0; -1 beyond the cache.
static int _Slot(const Mesh3dKinPart_t* part)
{
    int slot = part->nGroupIndex < 1 ? 0 : part->nGroupIndex;
    if (slot >= MESH3D_MAX_KIN_GROUPS)
    {
        Mesh3d_Dropped.nKinGroups++;
        return -1;
    }
    return slot;
}

// 1 when the triangle, in camera space, lies outside a plane of *mask; planes it lies inside of are dropped.
// Its bound is recomputed in camera space from its corners' box and written back.
static int _CullCameraSpace(Mesh3dTriDef_t* tri, Mesh3dVtxCache_t* e[3], int* mask)
{
    Vec3_t lo = e[0]->CamPos, hi = e[0]->CamPos;
    for (int c = 1; c < 3; c++)
        for (int a = 0; a < 3; a++)
        {
            float v = e[c]->CamPos.p[a];
            lo.p[a] = v < lo.p[a] ? v : lo.p[a];
            hi.p[a] = v > hi.p[a] ? v : hi.p[a];
        }
    float extent = 0.0f;
    for (int a = 0; a < 3; a++)
    {
        tri->BoundCenter.p[a] = (lo.p[a] + hi.p[a]) * 0.5f;
        float d = hi.p[a] - lo.p[a];
        extent = d > extent ? d : extent;
    }
    tri->fBoundRadius = extent * 0.5f * 1.4142135f;
    for (int i = 0; i < 4 && *mask; i++)
    {
        if (!(*mask & (1 << i)))
            continue;
        const Vec3_t* n = &Viewport_rect_norm[i];
        float d = -(n->p[0] * tri->BoundCenter.p[0] + n->p[1] * tri->BoundCenter.p[1] +
                    n->p[2] * tri->BoundCenter.p[2]);
        if (d > tri->fBoundRadius)
            return 1;
        if (d < -tri->fBoundRadius)
            *mask &= ~(1 << i);
    }
    return 0;
}

// v0 . ((v1 - v0) x (v2 - v1)) < 0 for the camera-space corners.
static int _FacesAway(Mesh3dVtxCache_t* e[3])
{
    const float* v0 = e[0]->CamPos.p;
    const float* v1 = e[1]->CamPos.p;
    const float* v2 = e[2]->CamPos.p;
    float a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    float b[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return v0[0] * n[0] + v0[1] * n[1] + v0[2] * n[2] < 0.0f;
}

// The shared skin: each share record's vertices transformed by its part, then group 0's triangles.
static void _DrawSharedSkin(Mesh3d_t* mesh, int mask, const Mesh3dKinShareList_t* shares,
                            Mesh3dKinPart_t* const* parts)
{
    Mesh3dGrpDef_t* group = &mesh->pGrp[0];
    mesh3d_StartGroupCaches(group);
    group->nFrameNumLastDrawn--; // the skin's own draw below keeps these entries
    for (uint32_t i = 0; shares && i < shares->nCount; i++)
    {
        const Mesh3dKinShare_t* s = &shares->aShare[i];
        const Mesh3dKinPart_t* part = parts[s->nPartIndex + 1];
        int slot = _Slot(part);
        if (slot < 0 || s->nFirstVtx > mesh->nVtxCount || s->nVtxCount > mesh->nVtxCount - s->nFirstVtx)
            continue;
        xfm_Push(_XfmFromOrient(&mesh3d_kinMatCache[slot], &part->Orient));
        for (uint32_t v = 0; v < s->nVtxCount; v++)
            mesh3d_CacheVertex(&mesh->pVtx[s->nFirstVtx + v]);
        xfm_Pop();
    }
    mesh3d_BeginGroupDraw(mesh, group, 0, 0);
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &group->pTl[l];
        mesh3d_SetCurrentMaterial(tl->pMtl);
        Mesh3d_Current.bXLucent = 0; // kin draws are opaque
        mesh3d_SetMaterial(tl->pMtl);
        const int cull = !(Mesh3d_Current.nFlags & MESH3D_MTL_TWO_SIDED);
        for (uint32_t t = 0; t < tl->nTriCount; t++)
        {
            Mesh3dTriDef_t* tri = &tl->pTri[t];
            Mesh3dVtxCache_t* e[3];
            int triMask = mask;
            if (!mesh3d_PrepareCorners(mesh, group, tri, e) || (cull && _FacesAway(e)) ||
                (triMask && _CullCameraSpace(tri, e, &triMask)))
                continue;
            mesh3d_DrawPreparedTriangle(mesh, tri, e, triMask);
        }
    }
    mesh3d_EndGroupDraw();
}

// A rigid group under its part's transform (pushed by the caller), opaque.
static void _DrawKinGroup(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask)
{
    mesh3d_BeginGroupDraw(mesh, group, mask, 0);
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &group->pTl[l];
        mesh3d_SetCurrentMaterial(tl->pMtl);
        Mesh3d_Current.bXLucent = 0;
        mesh3d_SetMaterial(tl->pMtl);
        const int cull = !(Mesh3d_Current.nFlags & MESH3D_MTL_TWO_SIDED);
        for (uint32_t t = 0; t < tl->nTriCount; t++)
        {
            const Mesh3dTriDef_t* tri = &tl->pTri[t];
            int triMask = mask;
            if (!mesh3d_TriangleSurvives(mesh, tri, cull, &triMask))
                continue;
            Mesh3dVtxCache_t* e[3];
            if (mesh3d_PrepareCorners(mesh, group, tri, e))
                mesh3d_DrawPreparedTriangle(mesh, tri, e, triMask);
        }
    }
    mesh3d_EndGroupDraw();
}

int temp3d_DrawKinShared(Mesh3d_t* mesh, int mask, int flags, const Mesh3dKinShareList_t* shares,
                         Mesh3dKinPart_t* const* parts)
{
    (void)flags;
    if (mesh->nGrpCount <= 1 || !parts)
        return mask;
    for (Xfm_t& x : mesh3d_kinMatCache)
        x.fwd[1][0] = MESH3D_KIN_NOT_COMPUTED;
    _DrawSharedSkin(mesh, mask, shares, parts);
    // The run of part records holds one record per group of the mesh.
    const Mesh3dKinPart_t* run = parts[0];
    for (uint32_t g = 1; g < mesh->nGrpCount; g++)
    {
        if (g >= MESH3D_MAX_KIN_GROUPS)
        {
            Mesh3d_Dropped.nKinGroups++;
            break;
        }
        Xfm_t* x = &mesh3d_kinMatCache[g];
        if (!_IsComputed((int)g))
        {
            const Mesh3dKinPart_t* part = NULL;
            for (uint32_t k = 0; run && k < mesh->nGrpCount && !part; k++)
                if (run[k].nGroupIndex == (int32_t)g)
                    part = &run[k];
            if (!part)
                continue; // neither computed nor listed: not drawn
            _XfmFromOrient(x, &part->Orient);
        }
        Mesh3dGrpDef_t* group = &mesh->pGrp[g];
        xfm_Push(x);
        int groupMask = mesh3d_TestBoundWithFrustum(&group->Bound, mask);
        if (groupMask >= 0)
            _DrawKinGroup(mesh, group, groupMask);
        xfm_Pop();
    }
    return mask;
}

// ---- Multi-pass collection ----

void mesh3d_SetSpherical(void)
{
    mesh3d_curMPPolyInfo = mesh3d_MPPolyInfo;
}

int mesh3d_DrawGroupMP_NoFrustumTest(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags)
{
    (void)flags;
    mask &= MESH3D_ALL_PLANES;
    mesh3d_BeginGroupDraw(mesh, group, mask, 0);
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &group->pTl[l];
        mesh3d_SetCurrentMaterial(tl->pMtl);
        const int cull = !(Mesh3d_Current.nFlags & MESH3D_MTL_TWO_SIDED);
        for (uint32_t t = 0; t < tl->nTriCount; t++)
        {
            const Mesh3dTriDef_t* tri = &tl->pTri[t];
            int triMask = mask;
            if (!mesh3d_TriangleSurvives(mesh, tri, cull, &triMask))
                continue;
            if (mesh3d_curMPPolyInfo >= mesh3d_MPPolyInfo + MESH3D_MAX_MP_POLYS)
            {
                Mesh3d_Dropped.nMPPolys++;
                continue;
            }
            Mesh3dMPPolyInfo_t* r = mesh3d_curMPPolyInfo;
            Mesh3dVtxCache_t* corners[3];
            if (!mesh3d_PrepareCorners(mesh, group, tri, corners))
                continue;
            mesh3d_curMPPolyInfo++;
            for (int c = 0; c < 3; c++)
                r->apVtx[c] = corners[c];
            r->nClipMask = (uint32_t)triMask;
            r->pTri = tri;
            r->pMtl = tl->pMtl;
            for (int c = 0; c < 3; c++)
            {
                const Mesh3dTriVtx_t* corner = &tri->TriVtx[c];
                const Mesh3dTcDef_t* tc = mesh3d_CornerCoord(mesh, corner);
                r->s[c] = Mesh3d_Current.pTexDef ? tc->s : 0.0f;
                r->t[c] = Mesh3d_Current.pTexDef ? tc->t : 0.0f;
                r->apVn[c] = mesh->pVl && mesh->pVn ? &mesh->pVn[mesh->pVl[corner->nVlIndex].nVnIndex] : NULL;
                if (!triMask && r->apVtx[c]->Vtx.z != 0.0f)
                    mesh3d_ProjectVertex(r->apVtx[c]);
            }
        }
    }
    mesh3d_EndGroupDraw();
    return mask;
}
