// Projected shadows: casters, receiver groups, cut-outs and the shadow pass.
//
// Projected shadows: the caster pool, the casters and cut-outs of each receiver group, the per-triangle
// filters and the shadow pass over the receiver's cached vertices.
#include "vornt/engine3d/shadow.h"

#include "platform/glide/glide.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Compared with the y of a unit face normal, and only for triangles that reach partly above a
// caster's top.
#define SHADOW_STEEP_NORMAL_Y 0.1736f // about 80 degrees from level

// Number of valid entries in shadow_aToCast; rebuilt for each receiver group.
int shadow_numToCast;
int shadow_numShadowPolygons;
// Next free entry of shadow_DrawVerts. It runs on across receivers and goes back to 0 only in
// shadow_PerFrameStart.
int shadow_curDrawVert;
int shadow_presetIndex = -1;
// The casters near the current receiver group. An entry's index is also its bit in the cut-outs'
// nCasterMask.
ShadowCaster_t* shadow_aToCast[SHADOW_MAX_CASTERS];
ShadowPoly_t shadow_ShadowPolys[SHADOW_MAX_POLYS];
Mesh3dVtxCache_t shadow_DrawVerts[SHADOW_MAX_VERTS];
// NULL unless a cut-out of the current group blocks at least one of its casters.
PathsCutoutGroup_t* shadow_cutoutGroup;
static ShadowCaster_t shadow_CastersBlock[SHADOW_MAX_CASTERS];
// A caster is linked in one of these two lists: free in the pool, or in use in the list.
static LinkRoot_t shadow_casterPool, shadow_casterList;
static MaterialState_t shadow_matPreset;
static Mesh3dMtlDef_t shadow_Material;
static Vec3_t shadow_LightDir;
static int shadow_nLightHeading, shadow_nLightPitch;

void shadow_SetLightDirection(const Vec3_t* dir)
{
    if (!dir)
        return;
    shadow_LightDir = *dir;
    shadow_nLightHeading = xmath_atan(dir->p[0], dir->p[2]);
    shadow_nLightPitch = xmath_atan(dir->p[1], sqrtf(dir->p[0] * dir->p[0] + dir->p[2] * dir->p[2]));
}

// Needs the mesh module ready to register presets. If it has no room the index stays -1, the value
// that also means no preset is assigned.
int shadow_ModuleInit(void)
{
    material_SetStateToDefaults(&shadow_matPreset);
    // The result is source x alpha + background x (1 - alpha). As shadow_Cast makes the vertices
    // black, the background is only darkened: alpha 0.25 leaves 75% of it.
    shadow_matPreset.nBlendSrc = GR_BLEND_SRC_ALPHA,
    shadow_matPreset.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    // The colour is the vertex colour alone; the texture contributes only its alpha.
    shadow_matPreset.nColorFunction = GR_COMBINE_FUNCTION_LOCAL,
    shadow_matPreset.nColorFactor = GR_COMBINE_FACTOR_ONE;
    shadow_matPreset.nColorLocal = GR_COMBINE_LOCAL_ITERATED,
    shadow_matPreset.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    // Alpha is the texture's minus the vertex's, so a larger vertex alpha makes a fainter shadow:
    // texture 200 and vertex 100 give 100.
    shadow_matPreset.nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL;
    shadow_matPreset.nAlphaFactor = GR_COMBINE_FACTOR_ONE;
    shadow_matPreset.nAlphaLocal = GR_COMBINE_LOCAL_ITERATED,
    shadow_matPreset.nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    // Drops the pixels whose alpha difference comes out as 0, such as those around the silhouette.
    shadow_matPreset.nAlphaTestFunction = GR_CMP_GEQUAL, shadow_matPreset.nAlphaTestReference = 1;
    shadow_matPreset.nConstantColor = 0xFFFFFFFFu;
    shadow_matPreset.pTexture = NULL;
    int index = mesh3d_RegisterPreset(&shadow_matPreset);
    shadow_presetIndex = index == MESH3D_NO_PRESET ? -1 : index;
    shadow_cutoutGroup = NULL;
    const Vec3_t light = {{0.7071f, 0.7071f, 0.0f}};
    shadow_SetLightDirection(&light);
    shadow_Reset();
    return 1;
}

// Takes back every caster at once, so pointers from shadow_AllocCaster must not be used
// afterwards.
void shadow_Reset(void)
{
    linklist_InitRoot(&shadow_casterPool, (int)offsetof(ShadowCaster_t, Link));
    linklist_InitRoot(&shadow_casterList, (int)offsetof(ShadowCaster_t, Link));
    // Must come before the pool is built, because it clears the Link fields too.
    memset(shadow_CastersBlock, 0, sizeof(shadow_CastersBlock));
    linklist_InitPool(&shadow_casterPool, shadow_CastersBlock, sizeof(ShadowCaster_t), SHADOW_MAX_CASTERS);
    shadow_numToCast = shadow_numShadowPolygons = 0;
    shadow_cutoutGroup = NULL;
}

int shadow_CountCasters(void)
{
    return (int)shadow_casterList.nCount;
}

// Returns NULL without an object or a loadable texture, or when all SHADOW_MAX_CASTERS are in use.
// The texture is loaded first, so a bad name takes nothing from the pool.
ShadowCaster_t* shadow_AllocCaster(WorldOb_t* ob, const char* textureName, float scaleU, float scaleV,
                                   float offsetU, float offsetV)
{
    if (!ob)
        return NULL;
    TexDef_t* texture = textureName ? (TexDef_t*)obsys_Load(textureName) : NULL;
    if (!texture)
    {
        dbgprint_Printf("Invalid Shadow name! %s\n", textureName ? textureName : "(null)");
        return NULL;
    }
    ShadowCaster_t* c = (ShadowCaster_t*)linklist_RemoveHead(&shadow_casterPool);
    if (!c)
        return NULL;
    // Wipes what the previous user left, Link included, so it has to precede the linking.
    memset(c, 0, sizeof(*c));
    linklist_AddTail(&shadow_casterList, c);
    ob->nFlags |= SHADOW_OB_FLAG;
    c->pWob = ob;
    c->pTexture = texture;
    c->fScaleU = scaleU, c->fScaleV = scaleV, c->fOffsetU = offsetU, c->fOffsetV = offsetV;
    float size = ob->fScale * ob->fModelBoundRadius;
    // Reciprocal of the scaled bound radius: scale 2 and radius 2 give 0.25. A size of 0 gives 0
    // instead of a division by zero.
    c->fOoSize = size > 0.0f ? 1.0f / size : 0.0f;
    c->fTopY = 0.0f;
    const Mesh3d_t* mesh = ob->pMesh;
    // Finds the highest vertex in model space. Taking vertex 0 unconditionally lets a mesh wholly
    // below its origin get a negative top: heights -3 and -1 give -1. It is measured once, so
    // later changes to the vertices are not followed.
    for (uint32_t i = 0; mesh && mesh->pVtx && i < mesh->nVtxCount; i++)
        if (i == 0 || mesh->pVtx[i].Point.p[1] > c->fTopY)
            c->fTopY = mesh->pVtx[i].Point.p[1];
    return c;
}

// The caster must be in the active list. Don't call it between shadow_CastOnPoly and shadow_Cast,
// since queued polygons still point to their casters.
void shadow_DeallocCaster(ShadowCaster_t* caster)
{
    if (!caster)
        return;
    if (caster->pWob)
        caster->pWob->nFlags &= ~(uint32_t)SHADOW_OB_FLAG;
    linklist_Remove(&shadow_casterList, caster);
    linklist_AddHead(&shadow_casterPool, caster);
}

// Run it once the objects have their positions for the frame and before any receiver:
// shadow_CastOnPoly relies on the world centre and top stored here. Each listed caster's object
// must still exist.
void shadow_PerFrameStart(void)
{
    for (void* e = linklist_GetHead(&shadow_casterList); e; e = linklist_GetNext(&shadow_casterList, e))
    {
        ShadowCaster_t* c = (ShadowCaster_t*)e;
        WorldOb_t* ob = c->pWob;
        orient_TransformScaledModelPointToWorldspace(&c->CentreWorld, &ob->ModelBoundCenter, ob->fScale,
                                                     &ob->Orient);
        // Only the point above the model's origin is transformed. Upright at height 10 with scale
        // 1.5, a top of 2 gives 13; a tilted object gets a lower top.
        const Vec3_t top = {{0.0f, c->fTopY, 0.0f}};
        Vec3_t world;
        orient_TransformScaledModelPointToWorldspace(&world, &top, ob->fScale, &ob->Orient);
        c->fTopWorldY = world.p[1];
    }
    shadow_curDrawVert = 0;
}

// Starts a new polygon list. shadow_InitReceiverGroup does not clear it, so the polygons of
// several groups can gather for one shadow_Cast.
void shadow_InitReceiver(void)
{
    shadow_numToCast = 0;
    shadow_numShadowPolygons = 0;
}

// ---- Cut-outs ----

static int _InPolygon(const Vec2_t* poly, int n, float x, float z)
{
    // Counts the edges crossed by a ray from the point towards +x; an odd count means inside. In
    // the square 0..4, the point (1, 2) crosses only the edge x = 4.
    int inside = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        float xi = poly[i].p[0], zi = poly[i].p[1], xj = poly[j].p[0], zj = poly[j].p[1];
        // Comparing with > at both ends counts a shared corner once and skips edges of constant z,
        // which keeps the divisor from being 0.
        if ((zi > z) != (zj > z) && x < (xj - xi) * (z - zi) / (zj - zi) + xi)
            inside = !inside;
    }
    return inside;
}

// 1 when a circle touches the polygon: its centre inside, or an edge nearer than the radius.
static int _CircleInPolygon(const Vec2_t* poly, int n, float x, float z, float r)
{
    if (_InPolygon(poly, n, x, z))
        return 1;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        float ex = poly[i].p[0] - poly[j].p[0], ez = poly[i].p[1] - poly[j].p[1];
        float len2 = ex * ex + ez * ez;
        // Position along the edge of the point nearest the centre; an edge without length uses its
        // one point.
        float t = len2 > 0.0f ? ((x - poly[j].p[0]) * ex + (z - poly[j].p[1]) * ez) / len2 : 0.0f;
        // Clamping keeps that point on the edge. For the edge (0, 0) to (4, 0) and the centre (6,
        // 1), t = 1.5 becomes 1, and the squared distance to (4, 0) is 5.
        t = fminf(fmaxf(t, 0.0f), 1.0f);
        float dx = x - (poly[j].p[0] + t * ex), dz = z - (poly[j].p[1] + t * ez);
        if (dx * dx + dz * dz < r * r)
            return 1;
    }
    return 0;
}

// Returns 1 when the caster is beneath the cut-out's surface, so that its shadow must not appear
// there. The height is that of the object's origin; the outline is tested with its bound circle.
int shadow_setupBlockerMask(const PathsCutout_t* cut, const ShadowCaster_t* caster)
{
    const WorldOb_t* ob = caster->pWob;
    const float x = ob->Orient.Pos.p[0], y = ob->Orient.Pos.p[1], z = ob->Orient.Pos.p[2];
    const float r = ob->fScale * ob->fModelBoundRadius;
    const float bottom = fminf(cut->fFrontHeight, cut->fBackHeight),
                top = fmaxf(cut->fFrontHeight, cut->fBackHeight);
    // Below both ends of the surface, touching the outline is enough.
    if (y < bottom)
        return _CircleInPolygon(cut->aQuad, 4, x, z, r);
    // Above both ends the caster is over the surface and may cast on it.
    if (y > top)
        return 0;
    // Within the height range: under the surface on the side of the outline it stands in.
    Vec3_t d;
    vec3_CalcSub(&d, &ob->Orient.Pos, &cut->PlanePoint);
    // A negative dot product puts the origin behind the plane: normal (0, 1, 0), plane height 5
    // and caster height 4 give -1, so blocked. A circle touching both triangles is judged by the
    // first.
    if (_CircleInPolygon(cut->aTri1, 3, x, z, r))
        return d.p[0] * cut->Normal1.p[0] + d.p[1] * cut->Normal1.p[1] + d.p[2] * cut->Normal1.p[2] < 0.0f;
    if (_CircleInPolygon(cut->aTri2, 3, x, z, r))
        return d.p[0] * cut->Normal2.p[0] + d.p[1] * cut->Normal2.p[1] + d.p[2] * cut->Normal2.p[2] < 0.0f;
    return 0;
}

// Returns 1 where the shadow is to be left out: the point lies, seen from above, in a cut-out that
// blocks the caster of this bit. Its height is not looked at.
int shadow_isPointInShadow(const Vec3_t* point, uint32_t bit)
{
    if (!shadow_cutoutGroup || !shadow_cutoutGroup->ppCutouts)
        return 0;
    for (uint32_t i = 0; i < shadow_cutoutGroup->nCount; i++)
    {
        const PathsCutout_t* cut = shadow_cutoutGroup->ppCutouts[i];
        if (cut && (cut->nCasterMask & bit) && _InPolygon(cut->aQuad, 4, point->p[0], point->p[2]))
            return 1;
    }
    return 0;
}

// Call it before the group's triangles go to shadow_CastOnPoly: it picks their casters and
// cut-outs. Returns 1 when there is at least one caster; with no group, none remain.
int shadow_InitReceiverGroup(Mesh3dGrpDef_t* group)
{
    shadow_numToCast = 0;
    shadow_cutoutGroup = NULL;
    if (!group)
        return 0;
    const Vec3_t* gc = &group->Bound.BoundCenter;
    const float gr = group->Bound.fBoundRadius;
    for (void* e = linklist_GetHead(&shadow_casterList); e && shadow_numToCast < SHADOW_MAX_CASTERS;
         e = linklist_GetNext(&shadow_casterList, e))
    {
        ShadowCaster_t* c = (ShadowCaster_t*)e;
        const WorldOb_t* ob = c->pWob;
        // Distance is measured in x and z only, so a caster high above the group still counts.
        float dx = ob->Orient.Pos.p[0] - gc->p[0], dz = ob->Orient.Pos.p[2] - gc->p[2];
        float r = ob->fModelBoundRadius * ob->fScale;
        if (dx * dx + dz * dz < r * r + gr * gr)
            shadow_aToCast[shadow_numToCast++] = c;
    }
    for (int g = 0; paths_cutoutInfo && g < paths_numCutoutGroups; g++)
    {
        PathsCutoutGroup_t* info = &paths_cutoutInfo[g];
        if (info->pGroup != group || !info->ppCutouts)
            continue;
        int blocks = 0;
        for (uint32_t k = 0; k < info->nCount; k++)
        {
            PathsCutout_t* cut = info->ppCutouts[k];
            if (!cut)
                continue;
            // The bits are indices into this group's caster list and would mean other casters if
            // kept from an earlier group.
            cut->nCasterMask = 0;
            // Casters 0 and 2 blocked give mask 5. One bit per index means SHADOW_MAX_CASTERS must
            // not exceed 32.
            for (int i = 0; i < shadow_numToCast; i++)
                if (shadow_setupBlockerMask(cut, shadow_aToCast[i]))
                    cut->nCasterMask |= 1u << i, blocks = 1;
        }
        // Left NULL when nothing is blocked, which spares shadow_CastOnPoly the outline tests.
        if (blocks)
            shadow_cutoutGroup = info;
        break;
    }
    return shadow_numToCast > 0;
}

// The world position of a cache entry (camera space back through the camera).
static void _ToWorld(Vec3_t* out, const Vec3_t* cam)
{
    // Entry 0 of the transform stack holds the camera; row 3 of its inverse is the translation.
    const float(*m)[3] = Xfm_aStack[0].inv;
    for (int a = 0; a < 3; a++)
        out->p[a] = cam->p[0] * m[0][a] + cam->p[1] * m[1][a] + cam->p[2] * m[2][a] + m[3][a];
}

// Queues the triangle once for each caster that passes the filters. The result is 0 on every path;
// the outcome shows in shadow_numShadowPolygons. The vertex entries are kept by pointer, so they
// must stay unchanged until shadow_Cast.
int shadow_CastOnPoly(const Mesh3dTriDef_t* tri, int mask, Mesh3dVtxCache_t* vertices[3])
{
    if (!shadow_numToCast || !tri || !Xfm_pStackTop)
        return 0;
    Vec3_t w[3], centre = {{0.0f, 0.0f, 0.0f}};
    for (int k = 0; k < 3; k++)
    {
        _ToWorld(&w[k], &vertices[k]->CamPos);
        vec3_Add(&centre, &w[k]);
    }
    vec3_Scale1(&centre, 1.0f / 3.0f);
    // Radius of a circle around the centroid that holds all three vertices, used for the reach
    // test below.
    float radius = 0.0f;
    for (int k = 0; k < 3; k++)
        radius = fmaxf(radius, vec3_CalcDist(&w[k], &centre));
    // The face normal in world space: through the model-to-camera rotation, then back through the camera.
    Vec3_t cam, normal;
    // Only the rotation rows are used, as a direction must not be translated.
    const float(*m)[3] = Xfm_pStackTop->fwd;
    for (int a = 0; a < 3; a++)
        cam.p[a] = tri->FaceUnitNorm.p[0] * m[0][a] + tri->FaceUnitNorm.p[1] * m[1][a] +
                   tri->FaceUnitNorm.p[2] * m[2][a];
    const float(*inv)[3] = Xfm_aStack[0].inv;
    for (int a = 0; a < 3; a++)
        normal.p[a] = cam.p[0] * inv[0][a] + cam.p[1] * inv[1][a] + cam.p[2] * inv[2][a];
    // Scale in the matrix alters the length, and the steepness test needs a unit normal.
    vec3_SafeUnit(&normal, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < shadow_numToCast; i++)
    {
        ShadowCaster_t* c = shadow_aToCast[i];
        int above = 0;
        for (int k = 0; k < 3; k++)
            above += w[k].p[1] > c->fTopWorldY;
        // Shadows fall downward, so a triangle wholly above the caster's top gets none.
        if (above == 3)
            continue;
        const WorldOb_t* ob = c->pWob;
        float dx = centre.p[0] - c->CentreWorld.p[0], dz = centre.p[2] - c->CentreWorld.p[2];
        float reach = ob->fModelBoundRadius * ob->fScale + radius;
        if (dx * dx + dz * dz > reach * reach)
            continue;
        // Faces turned downward get none. A wall with normal y 0.1 is refused if one or two
        // vertices are above the caster's top, but kept if all are below.
        if (normal.p[1] < 0.0f || (above && normal.p[1] < SHADOW_STEEP_NORMAL_Y))
            continue;
        // Only the centroid is tested, so a triangle is shadowed or left out as a whole.
        if (shadow_cutoutGroup && shadow_isPointInShadow(&centre, 1u << i))
            continue;
        // With the list full, the remaining casters are skipped for this triangle.
        if (shadow_numShadowPolygons >= SHADOW_MAX_POLYS)
            return 0;
        ShadowPoly_t* p = &shadow_ShadowPolys[shadow_numShadowPolygons++];
        p->nClipMask = mask;
        p->pCaster = c;
        p->pTri = tri;
        for (int k = 0; k < 3; k++)
            p->apVtx[k] = vertices[k];
    }
    return 0;
}

// The caster's mapping values are coordinates of a texture whose sides both span 0..256; the board's
// coordinates of a texture span 0..256 along its longer side only. These are the factors from the one to the
// other, so that the caster's position falls where the mapping puts it in the texture of any shape (1, 1 for
// a square texture).
static void _MappingToTexture(const TexDef_t* texture, float* toS, float* toT)
{
    const int aspect = (int)texture->TexInfo.aspectRatio;
    // Guards the table lookups: an aspect outside the known range would index past them.
    const int known = aspect >= GR_ASPECT_8x1 && aspect <= GR_ASPECT_1x8;
    *toS = known ? Tmem_afTexScale_S[aspect] / 256.0f : 1.0f;
    *toT = known ? Tmem_afTexScale_T[aspect] / 256.0f : 1.0f;
}

// The caster's texture coordinates at a world point.
static void _ShadowUV(const ShadowCaster_t* c, float sn, float cs, const Vec3_t* w, float* u, float* v)
{
    // The world offset is turned into the object's heading, then scaled and shifted. With sn 0, cs
    // 1, dx 2, scale 32 and offset 128, a square texture gets u = 192.
    float dx = w->p[0] - c->pWob->Orient.Pos.p[0], dz = w->p[2] - c->pWob->Orient.Pos.p[2];
    float toS, toT;
    _MappingToTexture(c->pTexture, &toS, &toT);
    *u = toS * (c->fOffsetU + c->fScaleU * (dz * sn + dx * cs));
    *v = toT * (c->fOffsetV + c->fScaleV * (dz * cs - dx * sn));
}

// Draws the polygons queued since shadow_InitReceiver. It does not empty the list, so a second
// call would draw them again.
void shadow_Cast(void)
{
    if (!shadow_numShadowPolygons)
        return;
    // Set before the materials are made current, so that they are drawn with the shadow preset.
    mesh3d_AssignMaterialStatePreset = (int16_t)shadow_presetIndex;
    for (int i = 0; i < shadow_numShadowPolygons; i++)
    {
        // Three vertices are taken only when three are free.
        if (shadow_curDrawVert + 3 > SHADOW_MAX_VERTS)
            break;
        const ShadowPoly_t* p = &shadow_ShadowPolys[i];
        const ShadowCaster_t* c = p->pCaster;
        shadow_Material.nFlags = 0x641;
        shadow_Material.pTexDef = c->pTexture;
        mesh3d_SetCurrentMaterial(&shadow_Material);
        const float* fwd = c->pWob->Orient.Rot.m[2];
        int h = xmath_atan(fwd[0], fwd[2]);
        float sn, cs;
        // ~h is -h - 1, the opposite heading to within one of 65536 steps: 16384 gives 49151. This
        // turns world offsets back into the object's frame.
        xmath_sincos((~h) & 0xFFFF, &sn, &cs);
        Mesh3dVtxCache_t* v[3];
        for (int k = 0; k < 3; k++)
        {
            v[k] = &shadow_DrawVerts[shadow_curDrawVert++];
            // Clipping makes new vertices and needs the whole entry; otherwise the board vertex is
            // enough. The copy leaves the receiver's own vertices untouched.
            if (p->nClipMask)
                *v[k] = *p->apVtx[k];
            else
                v[k]->Vtx = p->apVtx[k]->Vtx;
            Vec3_t w;
            // Read from the receiver's entry, because the unclipped copy has no CamPos of its own.
            _ToWorld(&w, &p->apVtx[k]->CamPos);
            float u, tv;
            _ShadowUV(c, sn, cs, &w, &u, &tv);
            v[k]->s = u, v[k]->t = tv;
            // Colour and alpha are set both in the board vertex and in the cache fields beside it,
            // so the two agree.
            v[k]->Vtx.r = v[k]->Vtx.g = v[k]->Vtx.b = 0.0f;
            v[k]->Vtx.a = SHADOW_ALPHA;
            v[k]->r = v[k]->g = v[k]->b = 0.0f;
            v[k]->a = SHADOW_ALPHA;
            // The board takes texture coordinates multiplied by 1/w: u 128 with oow 0.5 gives 64.
            for (int t = 0; t < 2; t++)
                v[k]->Vtx.tmuvtx[t].sow = u * v[k]->Vtx.oow, v[k]->Vtx.tmuvtx[t].tow = tv * v[k]->Vtx.oow;
        }
        if (p->nClipMask)
            mesh3d_ClipTriToFrustumAndDraw(v, p->nClipMask);
        else if (mesh3d_curXLucentTri - mesh3d_XLucentTris < SHADOW_MAX_XLUCENT)
            mesh3d_QueueXLucentTri(&v[0]->Vtx, &v[1]->Vtx, &v[2]->Vtx, shadow_presetIndex, 0, 0);
    }
    // Without this, materials set later would still be given the shadow preset.
    mesh3d_AssignMaterialStatePreset = -1;
    mesh3d_SetCurrentMaterial(NULL);
}
