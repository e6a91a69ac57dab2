// Truck drawing with blur, mud, dents, glow cards and flames.
//
// Truck drawing: the posed groups of the level in view, tyres blurred by their speed, the mud pass, the
// dented body, glow cards and the power-up flames.
#include "gamecore/track/tranim.h"

#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/damage.h"
#include "gamecore/track/meshmp.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/truckpup.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"

#include <cmath>

// Draws a truck at the level of detail picked for the view, group by group, each under its joint
// matrix from tranim_JOI. tranim_RenderTruck sets the state the groups share, then _DrawGroup runs
// a plain pass, a blur overlay on some wheels and a mud pass. The overlay's strength travels
// through the global tranim_blurAmt, which must be set before the pass that reads it. The body
// group goes last, because its triangles may be exchanged for the dented copy while it is drawn.
#define TRANIM_MUD_FLAGS 0xC041 // textured, nearer, repeating
#define TRANIM_MUD_BIAS 10
#define TRANIM_PANEL_GREY 96 // alpha-lit materials 1 and 2
#define TRANIM_MAP_SIZE 5

// What the mud pass's triangle callback needs.
typedef struct TranimMudPass_s
{
    const TruckAnim_t* pAnim;
    const Mesh3d_t* pMesh;
    uint32_t nTriStart; // the body copy's first triangle in the mesh's triangle array
    // Triangle pointers are counted from here: the mesh's own array, or the dented copy while that
    // is swapped in.
    const Mesh3dTriDef_t* pBase;
} TranimMudPass_t;

// Returns 1 when the tyre is to show the blurred texture outright, with amount left at 0, so a
// caller never gets both. Otherwise amount is the strength of an overlay, nonzero only with
// shiftedName and growing with the square of the speed: half of TRANIM_BLUR_SPEED gives 0.25,
// exactly TRANIM_BLUR_SPEED gives 1.
int tranim_BlurDecision(float v, int shiftedName, float* amount)
{
    *amount = 0.0f;
    float speed = fabsf(v);
    if (speed > TRANIM_BLUR_SPEED)
        return 1;
    if (shiftedName)
    {
        float x = speed / TRANIM_BLUR_SPEED;
        *amount = x >= 1.0f ? 1.0f : x * x;
    }
    return 0;
}

static void _MudTmuFunc(const Mesh3dMtlDef_t* mtl, void* user)
{
    (void)user;
    // Added to the level in force, because the mud covers the very triangles the plain pass drew
    // and would otherwise tie with them in depth.
    gutil_SetDepthBiasLevel(gutil_GetDepthBiasLevel() + TRANIM_MUD_BIAS);
    if (mtl->pTexDef)
        tmem_Select(mtl->pTexDef);
    tmem_TexCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_LOCAL,
                    GR_COMBINE_FACTOR_ONE, 0, 0);
    material_AlphaTestFunction(GR_CMP_GEQUAL);
    material_AlphaTestReferenceValue(1);
    material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, 0);
    material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, 0);
}

static int _MudTriFunc(Mesh3dMPPolyInfo_t* poly, void* user)
{
    const TranimMudPass_t* pass = (const TranimMudPass_t*)user;
    // The distance from pBase is the triangle's place in the drawn array; nTriStart shifts it to
    // the place the mud data uses. With a start of 300 the copy's triangle 5 becomes 305: its
    // texture coordinates are floats 1830 to 1835, its levels 915 to 917.
    uint32_t t = (uint32_t)(poly->pTri - pass->pBase) + pass->nTriStart;
    if (t >= pass->pMesh->nTriCount)
        return 1;
    const float* rec = pass->pAnim->pMudData + 6 * t;
    if (rec[0] == TRANIM_MUD_SKIP)
        return 1;
    float effects = mesh3d_Ambient.fEffects;
    int bMud = 0;
    for (int c = 0; c < 3; c++)
    {
        poly->s[c] = rec[2 * c];
        poly->t[c] = rec[2 * c + 1];
        poly->apVtx[c]->Vtx.a = pass->pAnim->pMudLevels[3 * t + c] * effects;
        bMud |= poly->apVtx[c]->Vtx.a != 0.0f;
    }
    // With no mud at any corner every pixel's alpha is 0, which the pass's alpha test (at least 1) keeps
    // off the screen and out of the depth buffer: such a triangle is not sent at all.
    return !bMud;
}

static void _BlurTmuFunc(const Mesh3dMtlDef_t* mtl, void* user)
{
    (void)mtl, (void)user;
    material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
    material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, 0);
    // The strength goes in the top byte: 0.25 gives 63, so the value is 0x3FFFFFFF.
    material_ConstantColorValue((uint32_t)(tranim_blurAmt * 255.0f) << 24 | 0xFFFFFFu);
}

// Every material of the group showing from as to.
static void _SwapTexture(Mesh3dGrpDef_t* group, TexDef_t* from, TexDef_t* to)
{
    // This changes the mesh's own materials, not a copy, so each swap has to be undone before the
    // group is drawn again.
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        Mesh3dMtlDef_t* mtl = (Mesh3dMtlDef_t*)group->pTl[l].pMtl;
        if (mtl && mtl->pTexDef == from)
            mtl->pTexDef = to;
    }
}

static int _WheelOf(const TruckAnim_t* anim, int group)
{
    for (int w = 0; w < TRANIM_NUM_WHEELS; w++)
        if (anim->anWheelGroup[w] == group)
            return w;
    return -1;
}

static void _DrawGroup(TruckAnim_t* anim, Mesh3d_t* mesh, int g, const Racer_t* racer, int mask,
                       const TranimMudPass_t* mud, const Mesh3dMtlDef_t* mudMtl)
{
    Mesh3dGrpDef_t* group = &mesh->pGrp[g];
    Xfm_t x;
    xfm_BuildFrom4x4(&x, &tranim_JOI[g].Mtx);
    xfm_Push(&x);
    int groupMask = mesh3d_TestBoundWithFrustum(&group->Bound, mask);
    if (groupMask >= 0)
    {
        int wheel = _WheelOf(anim, g);
        int swapped = 0;
        tranim_blurAmt = 0.0f;
        if (wheel >= 0 && racer && racer->pCar && anim->pTireTex && anim->pBlurTireTex)
        {
            // The tenth character of the blurred texture's name picks the mode: past 'J' the blur
            // fades in below the blur speed, else the texture changes at once.
            int shifted = anim->pBlurTireTex->szObName[9] > 'J';
            if (tranim_BlurDecision(racer->pCar->aTire[wheel].fSpin, shifted, &tranim_blurAmt))
            {
                _SwapTexture(group, anim->pTireTex, anim->pBlurTireTex);
                swapped = 1;
            }
        }
        mesh3d_SetSpherical();
        mesh3d_DrawGroupMP_NoFrustumTest(mesh, group, groupMask, 0);
        meshmp_PolyPass(NULL, NULL, NULL, NULL);
        if (tranim_blurAmt != 0.0f)
        {
            // Reached only when the texture was not replaced above, since tranim_BlurDecision then
            // leaves the amount at 0. The blurred texture is in place for this pass alone, blended
            // over the sharp one.
            _SwapTexture(group, anim->pTireTex, anim->pBlurTireTex);
            meshmp_PolyPass(_BlurTmuFunc, NULL, NULL, NULL);
            _SwapTexture(group, anim->pBlurTireTex, anim->pTireTex);
        }
        if (swapped)
            _SwapTexture(group, anim->pBlurTireTex, anim->pTireTex);
        if (mud && anim->pMudData)
            meshmp_PolyPass(_MudTmuFunc, _MudTriFunc, (void*)mud, mudMtl);
    }
    xfm_Pop();
}

// The grey of alpha-lit materials 3 and 4: how far the racer's tail lights are on.
static uint8_t _TailGrey(const Racer_t* racer)
{
    // Without a racer the lights are off. The product is truncated, so a level of 0.5 gives 127.
    float v = racer ? racer->fTailLevel : 0.0f;
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return (uint8_t)(255.0f * v);
}

void tranim_RenderTruck(TruckAnim_t* anim, WorldOb_t* worldOb, void* damage, int resetHints)
{
    if (!anim || !worldOb || !worldOb->pMesh)
        return;
    const Racer_t* racer = (const Racer_t*)worldOb->pUserObject;
    if (racer && (racer->nFlags & RACER_FLAG_PLAYER) && Terrain_Hooks.pfnDemoMode &&
        Terrain_Hooks.pfnDemoMode())
        return;
    Mesh3d_t* mesh = mesh3d_DetermineLod(worldOb->pMesh, NULL);
    // Wheel groups, body group and mud data are kept per level, so they must match the mesh just
    // picked; without a match nothing is drawn.
    TruckAnim_t* level = tranim_FindLevel(anim, mesh);
    if (!level)
        return;
    mesh3d_SetAlphaLightColor(1.0f, 1.0f, 1.0f, 1.0f);
    MeshmpAlphaMap_t map = {};
    map.nCount = TRANIM_MAP_SIZE;
    map.aGrey[0] = 255;
    map.aGrey[1] = map.aGrey[2] = TRANIM_PANEL_GREY;
    map.aGrey[3] = map.aGrey[4] = _TailGrey(racer);
    // Stays in force until cleared with NULL, which both the early return below and the end of the
    // groups do.
    meshmp_SetAlphaIntensityIDMaps(&map);
    int mask = mesh3d_TestBoundWithFrustum(&mesh->Bound, MESH3D_ALL_PLANES);
    if (mask < 0)
    {
        meshmp_SetAlphaIntensityIDMaps(NULL);
        return;
    }
    if (damage)
        damage_DoGlowDamage(damage);
    // The glow cards are drawn here, with the dents, rather than by the world after the truck.
    worldOb->nFlags |= WORLDOB_FLAG_NO_GLOW_CARDS;
    if (mesh->nGlowCardArrayCount && mesh->pGlowCardArray)
        light_RenderGlowCards(mesh->pGlowCardArray, (int)mesh->nGlowCardArrayCount);
    Mesh3dMtlDef_t mudMtl = {};
    mudMtl.nFlags = TRANIM_MUD_FLAGS;
    mudMtl.pTexDef = level->pMudTex;
    TranimMudPass_t mud = {level, mesh, 0, mesh->pTri};
    for (uint32_t g = 0; g < mesh->nGrpCount && g < TRANIM_MAX_GROUPS; g++)
        if ((int)g != level->nBodyGroup)
            _DrawGroup(level, mesh, (int)g, racer, mask, &mud, &mudMtl);
    if (level->nBodyGroup >= 0 && (uint32_t)level->nBodyGroup < mesh->nGrpCount)
    {
        mud.nTriStart = damage ? damage_GetDamageTriStart(damage, mesh) : 0;
        // pBase is read after this call because mesh->pTri is the dented copy while the swap
        // lasts. Without a copy the body counts from 0 like the other groups.
        MeshDamage_t* swapped = damage ? damage_BeginRender(mesh, damage) : NULL;
        mud.pBase = swapped ? (Mesh3dTriDef_t*)mesh->pTri : mesh->pTri + mud.nTriStart;
        if (!swapped)
            mud.nTriStart = 0, mud.pBase = mesh->pTri;
        _DrawGroup(level, mesh, level->nBodyGroup, racer, mask, &mud, &mudMtl);
        if (swapped)
            damage_EndRender(mesh, damage);
    }
    meshmp_SetAlphaIntensityIDMaps(NULL);
    if (resetHints)
    {
        grHints(GR_HINT_STWHINT, 0);
        material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_NONE, 0);
    }
    truckpup_UBERDrawPost(level, racer ? racer->pPowerUpVisuals : NULL);
    if (damage)
        damage_UndoGlowDamage(damage);
}
