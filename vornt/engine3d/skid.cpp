// Skid marks: chain pools, laying and merging segments, fading and drawing.
//
// Skid marks: the segment and chain pools, appending with breaks and merges, closing, validating and
// recycling chains, the per-draw fade and growth, and the strip drawn and clipped at once.
#include "vornt/engine3d/skid.h"

#include "platform/glide/glide.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstddef>

// Skid marks are strips stretched between ground cross-sections: two neighbouring segments of a
// chain span one textured quad. skid_Init carves two fixed pools, and a chain in use hangs in the
// list of the sector it started in. A caller makes a segment with skid_New, hands it to
// skid_AddToChain, then lets skid_ValidateChain close a chain that was not extended that frame.
// Closed chains also queue in a second list, whose oldest entry is given up when either pool runs
// dry. skid_DrawChain ages a chain before drawing it and belongs between skid_SetMaterialState and
// skid_RestoreMaterialState, because it trusts the bias, depth mode and texture remembered there.
#define SKID_MERGE_DOT 0.99f
// For unit vectors 0.966 is a turn of about 15 degrees, looser than the roughly 8 degrees of 0.99,
// because joining spans while drawing frees no segment.
#define SKID_SPAN_DOT 0.966f
#define SKID_SPAN_STRENGTH 0.125f
#define SKID_T_WRAP 4096.0f

static int _bSkidsOn;
// The square is kept so that the spacing test can compare squared distances without a root.
static float _fSpacing, _fSpacing2;
static LinkRoot_t _FreeSegments, _FreeChains, _ClosedChains;
static SkidChain_t* _pChainPool;
static int _nChainPool;
// Offset from the bias level found by skid_SetMaterialState, not an absolute level.
static int _nCurBias;
static int _nCurZMode = -1;
static TexDef_t* _pCurTexture;
static int _nSavedBias;
static Mesh3dMtlDef_t _SkidMaterial;

static void _EmptyLists(void)
{
    linklist_InitRoot(&_FreeSegments, (int)offsetof(SkidSegment_t, Link));
    linklist_InitRoot(&_FreeChains, (int)offsetof(SkidChain_t, Link));
    // The closed list runs through its own link, so a closed chain can stay in its sector's list,
    // and be drawn, while it waits to be recycled.
    linklist_InitRoot(&_ClosedChains, (int)offsetof(SkidChain_t, ClosedLink));
}

int skid_ModuleInit(void)
{
    skid_Reset();
    return 1;
}

void skid_Reset(void)
{
    _EmptyLists();
    _fSpacing = _fSpacing2 = 0.0f;
    _bSkidsOn = 0;
    // With no pool, _IsLiveChain refuses chain pointers that callers still hold from before the
    // reset.
    _pChainPool = NULL;
    _nChainPool = 0;
}

int skid_Init(int nChains, int nSegments, float spacing)
{
    sysmem_StartFrame();
    skid_Reset();
    if (nChains <= 0 || nSegments <= 0)
        return 0;
    // Both pools are sized together before either is taken: 100 chains and 2000 segments need 100
    // x 52 + 2000 x 100 = 205200 bytes.
    unsigned need = (unsigned)nChains * sizeof(SkidChain_t) + (unsigned)nSegments * sizeof(SkidSegment_t);
    if (sysmem_GetSize() < need)
        return 0;
    SkidChain_t* chains = (SkidChain_t*)sysmem_fAllocAndZero((unsigned)nChains * sizeof(SkidChain_t));
    SkidSegment_t* segs = (SkidSegment_t*)sysmem_fAllocAndZero((unsigned)nSegments * sizeof(SkidSegment_t));
    if (!chains || !segs)
        return 0;
    linklist_InitPool(&_FreeChains, chains, sizeof(SkidChain_t), nChains);
    linklist_InitPool(&_FreeSegments, segs, sizeof(SkidSegment_t), nSegments);
    _pChainPool = chains;
    _nChainPool = nChains;
    _fSpacing = spacing;
    _fSpacing2 = spacing * spacing;
    // The sector lists may still link chains of an earlier pool, so they are emptied before skids
    // go on. The offset is 0 because Link is the first member of a chain. Without a world the loop
    // does nothing.
    for (uint32_t i = 0; World_pWorld && i < World_nSectors; i++)
        if (World_pWorld->pSectors[i].pSectorCache)
            linklist_InitRoot(&World_pWorld->pSectors[i].pSectorCache->SkidChainLinkRoot, 0);
    _bSkidsOn = 1;
    return 1;
}

unsigned skid_CountFreeSegments(void)
{
    return _FreeSegments.nCount;
}

unsigned skid_CountFreeChains(void)
{
    return _FreeChains.nCount;
}

unsigned skid_CountClosedChains(void)
{
    return _ClosedChains.nCount;
}

// 1 when c is an open chain of the current pool owned through ppOwner (NULL: any owner).
static int _IsLiveChain(const SkidChain_t* c)
{
    // The pointer may be stale, so its address is checked before it is read: it must lie in the
    // pool on a chain boundary (offset 104 is chain 2, offset 100 is refused). pSector, read last,
    // is null in a free chain; a closed chain still passes.
    uintptr_t at = (uintptr_t)c, first = (uintptr_t)_pChainPool;
    return c && _pChainPool && at >= first && (at - first) % sizeof(SkidChain_t) == 0 &&
           (at - first) / sizeof(SkidChain_t) < (uintptr_t)_nChainPool && c->pSector;
}

static int _Animates(const SkidType_t* t)
{
    return t && (t->fFadeRate != 0.0f || t->fGrowthRate != 0.0f);
}

// Pass NULL for a segment that is in no chain yet. The caller resets the length of the segment
// before it, which was measured to the one now gone.
static void _FreeSkid(SkidChain_t* c, SkidSegment_t* s)
{
    if (c)
        linklist_Remove(&c->Segments, s);
    linklist_AddHead(&_FreeSegments, s);
}

static void _CloseChain(SkidChain_t* c)
{
    // A null ppOwner means the chain is already closed, so a second call cannot link it into the
    // closed list twice.
    if (!c->ppOwner)
        return;
    // The slot may already hold another chain, which must not be wiped.
    if (*c->ppOwner == c)
        *c->ppOwner = NULL;
    c->ppOwner = NULL;
    linklist_AddTail(&_ClosedChains, c);
}

// Out of its sector and the closed list, its segments back to the free list in one move.
static void _RemoveChain(SkidChain_t* c)
{
    linklist_AppendList(&_FreeSegments, &c->Segments);
    // The segments now belong to the free list, so the chain must stop listing them.
    linklist_InitRoot(&c->Segments, (int)offsetof(SkidSegment_t, Link));
    if (c->pSector && c->pSector->pSectorCache)
        linklist_Remove(&c->pSector->pSectorCache->SkidChainLinkRoot, c);
    // A chain can reach here without being in the closed list. One that is alone in that list may
    // have two null links, so the head is compared as well.
    if (c->ClosedLink.pPrevLink || c->ClosedLink.pNextLink || _ClosedChains.pHeadLink == &c->ClosedLink)
        linklist_Remove(&_ClosedChains, c);
    // Cleared after the sector's list has been found through it; from here _IsLiveChain treats the
    // chain as free.
    c->pSector = NULL;
}

static void _FreeChain(SkidChain_t* c)
{
    // The order matters: closing clears the owner's slot and queues the chain, removal takes it
    // out of the closed and sector lists, and then Link is unused and can join the free list.
    _CloseChain(c);
    _RemoveChain(c);
    linklist_AddTail(&_FreeChains, c);
}

// The oldest closed chain recycled; 0 when there is none.
static int _RecycleOldest(void)
{
    SkidChain_t* oldest = (SkidChain_t*)linklist_GetHead(&_ClosedChains);
    if (!oldest)
        return 0;
    _FreeChain(oldest);
    return 1;
}

static SkidChain_t* _AllocChain(WorldSector_t* sector, ref32_t<SkidChain_t>* ppOwner, uint8_t bias)
{
    if (!sector || !sector->pSectorCache)
        return NULL;
    SkidChain_t* c = (SkidChain_t*)linklist_RemoveTail(&_FreeChains);
    // Recycling puts one chain on the free list, so the second attempt finds it. When no closed
    // chain exists the allocation fails and the owner's slot is not written.
    if (!c && _RecycleOldest())
        c = (SkidChain_t*)linklist_RemoveTail(&_FreeChains);
    if (!c)
        return NULL;
    c->pSector = sector;
    c->ppOwner = ppOwner;
    if (ppOwner)
        *ppOwner = c;
    c->nBias = bias;
    c->nLastExtended = 0;
    c->nChainFlags = 0;
    // Counts as seen now, so a new chain has the full unseen allowance before its first draw.
    c->nLastSeen = Gameloop_nFrameCounter;
    // Null links are how _RemoveChain tells that the chain is not in the closed list.
    c->ClosedLink.pPrevLink = c->ClosedLink.pNextLink = NULL;
    linklist_InitRoot(&c->Segments, (int)offsetof(SkidSegment_t, Link));
    linklist_AddHead(&sector->pSectorCache->SkidChainLinkRoot, c);
    return c;
}

SkidSegment_t* skid_New(SkidType_t* type, float strength, float halfWidth, const Vec3_t* pos,
                        const Vec3_t* side, const Vec3_t* normal)
{
    if (!_bSkidsOn || !type || !pos || !side || !normal)
        return NULL;
    if (strength < type->fMinStrength)
        strength = type->fMinStrength;
    // Tested after the raise to the minimum: with a threshold of 0.05, strength 0.02 passes if the
    // minimum is 0.1 and is refused if it is 0. The negated form also refuses a NaN.
    if (!(strength > type->fRemoveThreshold))
        return NULL;
    SkidSegment_t* s = (SkidSegment_t*)linklist_RemoveHead(&_FreeSegments);
    // Recycling gives back all the segments of the oldest closed chain, so a long old mark
    // disappears to feed a new one. Open chains are not taken.
    if (!s && _RecycleOldest())
        s = (SkidSegment_t*)linklist_RemoveHead(&_FreeSegments);
    if (!s)
        return NULL;
    s->pSkidType = type;
    s->fStrength = strength;
    s->Pos = *pos;
    s->Side = *side;
    s->Normal = *normal;
    s->fHalfWidth = halfWidth;
    s->pUpdateFcn = NULL;
    s->pUpdateData = NULL;
    // Zero makes the draw measure the distance once a following segment exists.
    s->fLength = 0.0f;
    s->nLastUpdate = Gameloop_nFrameCounter;
    s->bDirty = 1;
    s->Link.pPrevLink = s->Link.pNextLink = NULL;
    return s;
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// Appends a segment; a tail that lies on the straight line between its neighbours is merged away.
static void _Add(SkidChain_t* c, SkidSegment_t* s)
{
    SkidSegment_t* tail = (SkidSegment_t*)linklist_GetTail(&c->Segments);
    // At least two segments are required so that the chain keeps its start: A, B plus a straight C
    // becomes A, C. Animating segments are not merged.
    if (c->Segments.nCount > 1 && !_Animates(s->pSkidType) && tail->pSkidType == s->pSkidType &&
        _Dot(&tail->Side, &s->Side) > SKID_MERGE_DOT && _Dot(&tail->Normal, &s->Normal) > SKID_MERGE_DOT)
    {
        // The new segment takes over the old direction, so small turns cannot add up unnoticed. In
        // a curve of 5 degrees a step, the first step merges, but the next is compared with the
        // original direction, is 10 degrees off and stays.
        s->Side = tail->Side;
        s->Normal = tail->Normal;
        SkidSegment_t* before = (SkidSegment_t*)linklist_GetPrev(&c->Segments, tail);
        _FreeSkid(c, tail);
        // Its length was measured to the tail just freed.
        if (before)
            before->fLength = 0.0f;
    }
    linklist_AddTail(&c->Segments, s);
    c->nLastExtended = Gameloop_nFrameCounter;
}

SkidChain_t* skid_AddToChain(SkidChain_t* chain, ref32_t<SkidChain_t>* ppOwner, WorldSector_t* sector,
                             SkidSegment_t* seg, uint8_t bias)
{
    if (!seg)
        return NULL;
    if (!_bSkidsOn)
        return NULL;
    // A slot left pointing at a chain of an earlier pool, or at a chain it no longer owns, starts afresh.
    if (chain && (!_IsLiveChain(chain) || chain->ppOwner != ppOwner))
        chain = NULL;
    if (!chain && !(chain = _AllocChain(sector, ppOwner, bias)))
    {
        // The segment is in no list yet and would otherwise be lost to the pool.
        _FreeSkid(NULL, seg);
        return NULL;
    }
    // True when an animating segment meets a chain not marked as animating. An empty chain simply
    // takes the mark; one that already has segments is broken, so the new part ages separately.
    const int forced = _Animates(seg->pSkidType) && !(chain->nChainFlags & SKID_CHAIN_ANIMATES);
    if (forced && chain->Segments.nCount == 0)
        chain->nChainFlags |= SKID_CHAIN_ANIMATES;
    else if (chain->pSector != sector || chain->Segments.nCount >= SKID_MAX_CHAIN || forced)
    {
        // Taken by value because the chain closed below may itself be the oldest one, and
        // allocating could recycle it together with this segment. The animation flag is read early
        // for the same reason.
        const SkidSegment_t copy = *seg;
        const int animates = forced || (chain->nChainFlags & SKID_CHAIN_ANIMATES);
        // The segment ends the old chain and its copy starts the next, so the strip has no gap at
        // the break. A chain at 63 segments can thus close with 64.
        _Add(chain, seg);
        _CloseChain(chain);
        SkidChain_t* next = _AllocChain(sector, ppOwner, bias);
        if (!next)
            return NULL;
        seg = skid_New(copy.pSkidType, copy.fStrength, copy.fHalfWidth, &copy.Pos, &copy.Side, &copy.Normal);
        if (!seg)
        {
            // Also clears the owner's slot, which the allocation had just filled.
            _FreeChain(next);
            return NULL;
        }
        // skid_New sets these two to null, so they are carried over by hand.
        seg->pUpdateFcn = copy.pUpdateFcn;
        seg->pUpdateData = copy.pUpdateData;
        if (animates)
            next->nChainFlags |= SKID_CHAIN_ANIMATES;
        chain = next;
    }
    _Add(chain, seg);
    return chain;
}

int skid_ValidateChain(SkidChain_t* chain)
{
    if (!_bSkidsOn || !_IsLiveChain(chain))
        return 0;
    if (!chain->ppOwner || chain->nLastExtended == Gameloop_nFrameCounter)
        return 1;
    // A single segment spans no quad, so an ended chain this short goes back to the pool instead
    // of the closed list.
    if (chain->Segments.nCount < 2)
    {
        _FreeChain(chain);
        return 0;
    }
    _CloseChain(chain);
    return 1;
}

void skid_FreeSectorChains(WorldSector_t* sector)
{
    if (!sector || !sector->pSectorCache)
        return;
    LinkRoot_t* chains = &sector->pSectorCache->SkidChainLinkRoot;
    while (SkidChain_t* c = (SkidChain_t*)linklist_GetHead(chains))
    {
        // With skids off the pools are no longer in use, so the chains are just unlinked and not
        // returned to the free lists.
        if (!_bSkidsOn)
        {
            linklist_RemoveHead(chains);
            continue;
        }
        // Takes the chain out of this same list, which is what moves the loop on.
        _FreeChain(c);
    }
}

// Fade, growth and age of a chain before it is drawn; 0 when it was freed.
static int _ProcessChain(SkidChain_t* c)
{
    const uint32_t now = Gameloop_nFrameCounter;
    if (!_bSkidsOn)
        return 0;
    // The age is checked when the chain comes up for drawing: last seen in frame 100, it survives
    // at 110 and is freed at 111, even if still open. Unsigned subtraction stays right when the
    // counter wraps.
    if (now - c->nLastSeen > SKID_UNSEEN_FRAMES)
    {
        _FreeChain(c);
        return 0;
    }
    c->nLastSeen = now;
    if (c->nChainFlags & SKID_CHAIN_ANIMATES)
    {
        // Cleared here and set again below by a segment that can still change. Once all have faded
        // to their minimum and none grows, later draws skip this loop.
        c->nChainFlags &= (uint16_t)~SKID_CHAIN_ANIMATES;
        SkidSegment_t* prev = NULL;
        for (void *e = linklist_GetHead(&c->Segments), *next; e; e = next)
        {
            next = linklist_GetNext(&c->Segments, e);
            SkidSegment_t* s = (SkidSegment_t*)e;
            const SkidType_t* t = s->pSkidType;
            // Steps by elapsed frames, so a chain that was out of view catches up: strength 0.5 at
            // a rate of 0.01 after 4 frames becomes 0.46.
            const float frames = (float)(now - s->nLastUpdate);
            int stepped = 0;
            if (t->fFadeRate != 0.0f && s->fStrength > t->fMinStrength)
            {
                c->nChainFlags |= SKID_CHAIN_ANIMATES;
                s->fStrength = fmaxf(s->fStrength - frames * t->fFadeRate, t->fMinStrength);
                stepped = 1;
                // Reached only by types whose minimum is at or below the threshold; with a higher
                // minimum the mark fades to that strength and stays.
                if (!(s->fStrength > t->fRemoveThreshold))
                {
                    if (prev)
                        prev->fLength = 0.0f;
                    _FreeSkid(c, s);
                    continue;
                }
            }
            if (t->fGrowthRate != 0.0f)
            {
                c->nChainFlags |= SKID_CHAIN_ANIMATES;
                // Growth is linear within one step, not compounded: 0.5 at a rate of 0.01 over 4
                // frames gives 0.52.
                s->fHalfWidth += s->fHalfWidth * t->fGrowthRate * frames;
                s->bDirty = 1;
                stepped = 1;
            }
            if (stepped)
                s->nLastUpdate = now;
            prev = s;
        }
    }
    // Counted after fading, which may have removed segments. An open chain extended this frame
    // stays even with one segment, as more may follow; otherwise two are needed, and an open chain
    // that has stopped growing is closed here.
    const unsigned n = c->Segments.nCount;
    if (c->ppOwner)
    {
        if (c->nLastExtended == now)
            return 1;
        if (n > 1)
        {
            _CloseChain(c);
            return 1;
        }
    }
    else if (n > 1)
        return 1;
    _FreeChain(c);
    return 0;
}

// ---- Drawing ----

typedef struct
{
    Mesh3dVtxCache_t v[2]; // left, right
} SkidPair_t;

static void _ToCamera(Vec3_t* out, const Vec3_t* w)
{
    // The point is a row vector: three rows rotate it and the fourth adds the translation.
    const float(*m)[3] = Xfm_aStack[0].fwd;
    for (int a = 0; a < 3; a++)
        out->p[a] = w->p[0] * m[0][a] + w->p[1] * m[1][a] + w->p[2] * m[2][a] + m[3][a];
}

// The edge pair of a segment in camera space, lit and projected.
static void _CalcSegment(SkidSegment_t* s, float strength, SkidPair_t* pair, float t, float sScale,
                         int parity)
{
    if (s->bDirty)
    {
        for (int a = 0; a < 3; a++)
        {
            s->LeftEdge.p[a] = s->Pos.p[a] - s->Side.p[a] * s->fHalfWidth;
            s->RightEdge.p[a] = s->Pos.p[a] + s->Side.p[a] * s->fHalfWidth;
        }
        s->bDirty = 0;
    }
    float rgb[3] = {255.0f, 255.0f, 255.0f};
    if (!(s->pSkidType->nFlags & SKID_TYPE_UNLIT))
    {
        float light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        mesh3d_LightSensorUnitized(&s->Pos, &s->Normal, light, 1);
        for (int i = 0; i < 3; i++)
        {
            float c = fminf(fmaxf(light[i], 0.0f), 1.0f);
            // Lifts the middle tones and leaves the ends in place: 0 stays 0, 0.5 becomes 0.75
            // (about 191 of 255) and 1 stays 1.
            rgb[i] = (2.0f * c - c * c) * 255.0f;
        }
    }
    // Edge and texture coordinate swap together, so the left edge keeps s = 0 and the right edge
    // the full scale whichever vertex comes first.
    const Vec3_t* edge[2] = {parity ? &s->RightEdge : &s->LeftEdge, parity ? &s->LeftEdge : &s->RightEdge};
    const float sCoord[2] = {parity ? sScale : 0.0f, parity ? 0.0f : sScale};
    for (int i = 0; i < 2; i++)
    {
        Mesh3dVtxCache_t* v = &pair->v[i];
        _ToCamera(&v->CamPos, edge[i]);
        v->s = sCoord[i];
        v->t = t;
        v->Vtx.r = v->r = rgb[0], v->Vtx.g = v->g = rgb[1], v->Vtx.b = v->b = rgb[2];
        v->Vtx.a = v->a = strength * 255.0f;
        // Projection divides by depth, so a vertex at or behind the eye keeps no usable screen
        // position; _DrawTri clips or drops its triangles. Texture coordinates are multiplied by
        // 1/w because Glide interpolates them in that form.
        if (v->CamPos.p[2] > 0.0f)
        {
            mesh3d_ProjectVertex(v);
            for (int u = 0; u < 2; u++)
                v->Vtx.tmuvtx[u].sow = v->s * v->Vtx.oow, v->Vtx.tmuvtx[u].tow = v->t * v->Vtx.oow;
        }
    }
}

// One triangle of the strip: tested against the masked planes, drawn at once or clipped.
static void _DrawTri(Mesh3dVtxCache_t* v[3], int mask)
{
    if (mask)
    {
        for (int p = 0; p < 4; p++)
        {
            if (!(mask & (1 << p)))
                continue;
            const Vec3_t* n = &Viewport_rect_norm[p];
            int out = 0;
            for (int k = 0; k < 3; k++)
                out += _Dot(n, &v[k]->CamPos) < 0.0f;
            // All three corners beyond one plane means nothing is visible, which saves the
            // clipper's work. A triangle beyond no single plane still goes to the clipper.
            if (out == 3)
                return;
        }
        mesh3d_ClipTriToFrustumAndDraw(v, mask);
        return;
    }
    // No clipping happens on this path, so a triangle with an unprojected corner is dropped whole.
    for (int k = 0; k < 3; k++)
        if (v[k]->CamPos.p[2] <= 0.0f)
            return;
    grDrawTriangle(&v[0]->Vtx, &v[1]->Vtx, &v[2]->Vtx);
}

static void _SetTexture(TexDef_t* tex)
{
    // Relies on skid_SetMaterialState having cleared the remembered texture, or a selection made
    // by other drawing in between would go unnoticed.
    if (tex == _pCurTexture)
        return;
    _pCurTexture = tex;
    if (tex)
    {
        tmem_Select(tex);
        tmem_SetTileMode(tex, 0, 1);
    }
    _SkidMaterial.nFlags = MESH3D_MTL_TEXTURED | MESH3D_MTL_TWO_SIDED;
    _SkidMaterial.pTexDef = tex;
    mesh3d_SetCurrentMaterial(&_SkidMaterial);
}

static void _SetZMode(int mode)
{
    if (mode == _nCurZMode)
        return;
    _nCurZMode = mode;
    grDepthBufferMode((GrDepthBufferMode_t)mode);
}

void skid_DrawChain(SkidChain_t* chain)
{
    // Ageing comes before the count because it can remove segments or free the chain; after a 0
    // the chain must not be touched.
    if (!chain || !Xfm_pStackTop || !_ProcessChain(chain) || chain->Segments.nCount < 2)
        return;
    if (chain->nBias != _nCurBias)
    {
        // Moves by the difference from the last chain: going from bias 5 to bias 2 shifts by -3.
        gutil_DeltaDepthBiasLevel(chain->nBias - _nCurBias);
        _nCurBias = chain->nBias;
    }
    float t = 0.0f;
    int parity = 0, havePair = 0;
    SkidPair_t pairs[2];
    SkidSegment_t* q = (SkidSegment_t*)linklist_GetHead(&chain->Segments);
    // The loop updates the later segment of a span, so the first one is updated here.
    if (q->pUpdateFcn)
        q->pUpdateFcn(q);
    while (q)
    {
        SkidSegment_t* s = (SkidSegment_t*)linklist_GetNext(&chain->Segments, q);
        if (!s)
            break;
        if (s->pUpdateFcn)
        {
            s->pUpdateFcn(s);
            // A moved segment changes the distance on both sides of it.
            if (s->bDirty)
                q->fLength = s->fLength = 0.0f;
        }
        if (q->fLength == 0.0f)
        {
            Vec3_t d;
            vec3_CalcSub(&d, &s->Pos, &q->Pos);
            float d2 = _Dot(&d, &d);
            // Too close to the last kept segment, so it leaves the chain for good and q is tried
            // against the one after: with spacing 2, a distance of 1.5 gives 2.25 < 4.
            if (d2 < _fSpacing2)
            {
                _FreeSkid(chain, s);
                continue;
            }
            q->fLength = sqrtf(d2);
        }
        const SkidType_t* type = s->pSkidType;
        _SetZMode((type->nFlags & SKID_TYPE_ZMODE1) ? 1 : 2);
        _SetTexture(type->pTexture);
        // An aspect outside 0 to 6 uses 256 instead of indexing the scale tables.
        const int aspect = type->pTexture ? (int)type->pTexture->TexInfo.aspectRatio : 3;
        const float tScale =
            (aspect >= 0 && aspect < 7 ? Tmem_afTexScale_T[aspect] : 256.0f) * type->fLengthFactor;
        const float sScale = aspect >= 0 && aspect < 7 ? Tmem_afTexScale_S[aspect] : 256.0f;
        // Normally the far pair of the previous span is reused as this span's near pair. It is
        // built here for the first span and after a culled one.
        if (!havePair)
        {
            _CalcSegment(q, q->fStrength, &pairs[parity], t, sScale, parity);
            havePair = 1;
        }
        // Level of detail: distant spans merge the following segments.
        Vec3_t camFirst = pairs[parity].v[0].CamPos;
        float z = camFirst.p[2];
        // The span length to aim for grows with depth: none at 50, 10 at 100 and at most 48 from
        // 290 on.
        float merge = z > 50.0f ? fminf((z - 50.0f) * 0.2f, 48.0f) : 0.0f;
        float length = q->fLength, strengthChange = 0.0f;
        SkidSegment_t* end = s;
        while (length < merge)
        {
            SkidSegment_t* after = (SkidSegment_t*)linklist_GetNext(&chain->Segments, end);
            if (!after || after->pSkidType->pTexture != type->pTexture ||
                _Dot(&after->Side, &end->Side) <= SKID_SPAN_DOT)
                break;
            // Changes are summed as absolute values, so a mark that darkens and lightens again
            // still ends the span.
            strengthChange += fabsf(after->fStrength - end->fStrength);
            if (strengthChange >= SKID_SPAN_STRENGTH)
                break;
            if (end->fLength == 0.0f)
                end->fLength = vec3_CalcDist(&after->Pos, &end->Pos);
            length += end->fLength;
            end = after;
        }
        // The merged quad runs straight from q to end, so its texture length is the straight
        // distance, not the sum along the path.
        if (end != s)
            length = vec3_CalcDist(&end->Pos, &q->Pos);
        t += length * tScale;
        if (t > SKID_T_WRAP)
            t -= SKID_T_WRAP;
        Vec3_t mid;
        for (int a = 0; a < 3; a++)
            mid.p[a] = (q->Pos.p[a] + end->Pos.p[a]) * 0.5f;
        // A corner lies at most half the length plus a half width from the middle, which cannot
        // exceed the larger of the length and twice the half width. For length 4 and half width
        // 0.5 the corner is about 2.06 away and the radius is 4.
        float radius = fmaxf(2.0f * fmaxf(q->fHalfWidth, end->fHalfWidth), length);
        int mask = viewport_TestSphereVsFrustum(&mid, radius);
        // No pair is built for a culled span, so the next visible one must make its own. t has
        // already advanced, which keeps the texture in step.
        if (mask == VIEWPORT_OUTSIDE)
            havePair = 0;
        else
        {
            // The far pair goes into the other slot, so the near pair survives until both
            // triangles are drawn.
            int next = parity ^ 1;
            _CalcSegment(end, end->fStrength, &pairs[next], t, sScale, next);
            // The strip's two triangles between the pairs, in a consistent order. The parity swaps which
            // of a pair is left, so the pairs' first vertices lie on opposite edges: both triangles share
            // the diagonal from the first pair's first vertex to the next pair's first.
            Mesh3dVtxCache_t* a[3] = {&pairs[parity].v[0], &pairs[parity].v[1], &pairs[next].v[0]};
            Mesh3dVtxCache_t* b[3] = {&pairs[parity].v[0], &pairs[next].v[0], &pairs[next].v[1]};
            _DrawTri(a, mask);
            _DrawTri(b, mask);
            parity = next;
        }
        // Merged segments are skipped for this draw only and stay in the chain, so a closer view
        // shows them again.
        q = end;
    }
}

void skid_SetMaterialState(void)
{
    material_PushState();
    _nSavedBias = gutil_GetDepthBiasLevel();
    // The remembered values must match the real state set here, since the later setters skip calls
    // that seem to change nothing.
    _nCurBias = 0;
    _nCurZMode = 2;
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    _pCurTexture = NULL;
    material_Defaults();
    material_AlphaTestReferenceValue(1);
    // Texture colour is multiplied by the vertex light, and below texture alpha by the segment's
    // strength.
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grDitherMode(GR_DITHER_2x2);
}

void skid_RestoreMaterialState(void)
{
    grDitherMode(GR_DITHER_4x4);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    // Sets the saved level outright, which undoes whatever offset the last chain left.
    gutil_SetDepthBiasLevel(_nSavedBias);
    mesh3d_SetCurrentMaterial(NULL);
    material_PopState(1);
}

void skid_ResetStats(void) {}
