// The multipass drawer: prepared triangles drawn again per material with the pass's own state.
#include "gamecore/track/meshmp.h"

#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d_internal.h"

#define MESHMP_BIAS_STEP 5 // materials that ask for it are drawn this much nearer

// Only the pointer is kept, so the map must stay valid for as long as passes may read it.
static const MeshmpAlphaMap_t* _pAlphaMap;

void meshmp_SetAlphaIntensityIDMaps(const MeshmpAlphaMap_t* map)
{
    _pAlphaMap = map;
}

// Scales a 0..1 level to a byte, dropping the fraction and clamping both ends: 0.5 gives 127.5, so
// 127.
static uint32_t _Trunc255(float level)
{
    float v = 255.0f * level;
    return v <= 0.0f ? 0u : v >= 255.0f ? 255u : (uint32_t)v;
}

// The caller keeps constant across materials: an alpha-lit id outside the map leaves it as the
// previous one set it, or at the pass's initial white.
static void _SetUpMaterial(const Mesh3dMtlDef_t* mtl, int bias, uint32_t* constant)
{
    mesh3d_SetCurrentMaterial(mtl);
    mesh3d_SetMaterial(mtl);
    // The step is added to the pass's starting bias, not the current one, so it never accumulates:
    // from 2, a flagged material gets 7 and the next unflagged one 2 again.
    gutil_SetDepthBiasLevel((mtl->nFlags & MESH3D_MTL_DEPTH_BIAS) ? bias + MESHMP_BIAS_STEP : bias);
    if (!(mtl->nFlags & MESH3D_MTL_ALPHA_LIT))
    {
        material_AlphaControlsITRGBLighting(0);
        return;
    }
    material_AlphaControlsITRGBLighting(1);
    uint32_t alpha = _Trunc255(mesh3d_Ambient.fEffects) << 24;
    if (!_pAlphaMap)
        *constant = alpha | 0xFFFFFFu;
    else if (mtl->nID < _pAlphaMap->nCount && mtl->nID < MESHMP_MAX_MAP)
    {
        // Alpha 127 with grey 128 packs to 0x7F808080.
        uint32_t g = _pAlphaMap->aGrey[mtl->nID];
        *constant = alpha | g << 16 | g << 8 | g;
    }
    material_ConstantColorValue(*constant);
}

void meshmp_ClipTriToFrustumAndDrawMP(Mesh3dVtxCache_t* vertices[3], int mask)
{
    mesh3d_ClipTriToFrustumAndDraw(vertices, mask);
}

int meshmp_PolyPass(MeshmpMtlFcn_t materialFcn, MeshmpTriFcn_t triangleFcn, void* user,
                    const Mesh3dMtlDef_t* singleMaterial)
{
    const int bias = gutil_GetDepthBiasLevel();
    const Mesh3dMtlDef_t* saved = Mesh3d_pCurrentMaterial;
    material_PushState();
    uint32_t constant = 0xFFFFFFFFu;
    const Mesh3dMtlDef_t* current = NULL;
    // _SetUpMaterial never runs in this mode, so neither the bias step nor the alpha-lit constant
    // is applied here.
    if (singleMaterial)
    {
        mesh3d_SetCurrentMaterial(singleMaterial);
        if (materialFcn)
            materialFcn(singleMaterial, user);
    }
    int drawn = 0;
    for (Mesh3dMPPolyInfo_t* r = mesh3d_MPPolyInfo; r < mesh3d_curMPPolyInfo; r++)
    {
        if (!singleMaterial && r->pMtl != current)
        {
            current = r->pMtl;
            _SetUpMaterial(current, bias, &constant);
            if (materialFcn)
                materialFcn(current, user);
        }
        // Runs before the coordinates are copied, so its edits to the record take effect; skipped
        // triangles are not counted.
        if (triangleFcn && triangleFcn(r, user))
            continue;
        const int textured = Mesh3d_Current.pTexDef != NULL;
        // The clipper receives only the corners, so they must carry this record's coordinates.
        for (int c = 0; c < 3; c++)
            r->apVtx[c]->s = r->s[c], r->apVtx[c]->t = r->t[c];
        if (r->nClipMask)
        {
            Mesh3dVtxCache_t* corners[3] = {r->apVtx[0], r->apVtx[1], r->apVtx[2]};
            meshmp_ClipTriToFrustumAndDrawMP(corners, (int)r->nClipMask);
        }
        else
        {
            if (textured)
                for (int c = 0; c < 3; c++)
                    mesh3d_SetTexCoords(&r->apVtx[c]->Vtx, r->s[c], r->t[c]);
            grDrawTriangle(&r->apVtx[0]->Vtx, &r->apVtx[1]->Vtx, &r->apVtx[2]->Vtx);
        }
        // Clipped triangles count even if nothing of them remains.
        drawn++;
    }
    material_PopState(1);
    gutil_SetDepthBiasLevel(bias);
    mesh3d_SetCurrentMaterial(saved);
    return drawn;
}
