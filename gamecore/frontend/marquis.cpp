// Marquees' scroll arithmetic, letter cells and drawing.
//
// Marquees: tick arithmetic of the scroll range, the letter cells of the marquee font, and the letters drawn
// whole or cut at the panel's sides through the engine's clipped triangles.
#include "gamecore/frontend/marquis.h"

#include "gamecore/race/race.h"

#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <cmath>
#include <cstring>

// Places a line of text along a four-cornered panel by a 16-bit scroll position and draws the
// letters that show, cut at the panel's sides. A marquee is created, given text, then moved and
// drawn; race control makes the same calls through hooks set at init. Setting the text measures it
// in ticks, and the position getters and the letter cases work from those measures. Drawing turns
// a letter's tick position into two edges, brings them to camera space through a per-edge cache
// and clips two triangles. Marquees share one font texture, one material and four scratch
// vertices.
#define MARQUIS_FONT_NAME "MSTSTAR1T20"
#define MARQUIS_TICKS 65536.0f
#define MARQUIS_FRUSTUM_MASK 15
#define MARQUIS_BLANK_CELL 63

int Marquis_bModuleInitialized;
static TexDef_t* _pMarquisTex;
static MaterialState_t _MarquisMaterialState;
static Mesh3dMtlDef_t _MarquisMtl;
static Mesh3dVtxCache_t _marquis_Vertex[4];

// clang-format off
// The symbol cells after the letters and digits: character, cell.
static const struct { char c; uint8_t cell; } _aMarquisSymbols[] = {
    {'a', 36}, {'b', 37}, {'d', 38}, {'c', 39}, {'!', 40}, {'.', 41}, {':', 42}, {'&', 43},
    {'"', 44}, {'/', 45}, {',', 46}, {'-', 47}, {'*', 48}, {'+', 49}, {'$', 50}, {'?', 51},
    {'#', 52}, {'e', 53}, {'f', 54}, {'_', 55}, {'\'', 56}, {' ', MARQUIS_BLANK_CELL},
};
// clang-format on

int marquis_CharCell(int c)
{
    // Only capitals are letters here: the lower-case characters in the table select symbols, and
    // one that is not in it, such as 'g', gives -1. 'K' gives cell 10 and '9' gives 26 + 9 = 35.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return 26 + c - '0';
    for (const auto& s : _aMarquisSymbols)
        if (s.c == c)
            return s.cell;
    return -1;
}

// Texel corner of a cell: its left s and its top t.
static void _marquis_GetCharST(int cell, float* s, float* t)
{
    *s = (float)((cell % 8) * MARQUIS_CELL);
    *t = (float)(256 - (cell / 8) * MARQUIS_CELL);
}

static void _BuildMaterialState(void)
{
    // The font texel is multiplied by the iterated vertex colour, for colour and alpha alike, then
    // blended over the picture. The texture itself is left out, since a reset can replace it;
    // marquis_Draw fills it in.
    MaterialState_t* s = &_MarquisMaterialState;
    material_SetStateToDefaults(s);
    s->nBlendSrc = GR_BLEND_SRC_ALPHA;
    s->nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    s->nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    s->nColorFactor = GR_COMBINE_FACTOR_LOCAL;
    s->nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    s->nColorOther = GR_COMBINE_OTHER_TEXTURE;
    s->nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    s->nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    s->nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    s->nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    s->nAlphaTestReference = 1;
    s->bTileS = s->bTileT = 0;
}

// Race control's start banner reaches the marquees through its hooks.
static void _HookRaceControl(void)
{
    // The hooks carry a marquee as void*, so each one casts back to Marquis_t. A pointer passed to
    // them must come from marquis_New.
    RaceMarquisHooks_t& h = Race_MarquisHooks;
    h.pfnNew = [](const Vec3_t* corners, float width, int letters) -> void*
    { return marquis_New(corners, width, letters); };
    h.pfnSetText = [](void* m, const char* text) { return marquis_SetText((Marquis_t*)m, text); };
    h.pfnSetPos = [](void* m, uint16_t ticks) { return marquis_SetPos((Marquis_t*)m, ticks); };
    h.pfnGetPosToCenter = [](void* m) { return marquis_GetPosToCenter((Marquis_t*)m); };
    h.pfnDraw = [](void* m) { return marquis_Draw((Marquis_t*)m); };
}

// Returns 1 even when the font is not found; Marquis_bModuleInitialized is what tells whether
// marquees work.
int marquis_ModuleInit(void)
{
    marquis_Reset();
    _BuildMaterialState();
    _HookRaceControl();
    return 1;
}

void marquis_Reset(void)
{
    // The flag drops first and rises only at the end, so the early return for a missing font
    // leaves the module off.
    Marquis_bModuleInitialized = 0;
    _pMarquisTex = obsys_ObjectExists(MARQUIS_FONT_NAME) ? (TexDef_t*)obsys_Load(MARQUIS_FONT_NAME) : nullptr;
    if (!_pMarquisTex)
    {
        // "MARQUIS: Could not locate texture. Marquis disabld\n"
        return;
    }
    memset(_marquis_Vertex, 0, sizeof _marquis_Vertex);
    for (Mesh3dVtxCache_t& v : _marquis_Vertex)
        v.r = v.g = v.b = v.a = 255.0f;
    Marquis_bModuleInitialized = 1;
}

static float _Length(const Vec3_t* v)
{
    return sqrtf(v->p[0] * v->p[0] + v->p[1] * v->p[1] + v->p[2] * v->p[2]);
}

// Ticks in a letter of width w when the scroll range holds letters of them beside an edge of length e.
static float _TicksPerLetter(float w, float e, int letters)
{
    // The same tick size as in _marquis_Recalc, worked out before a marquee exists so that
    // marquis_New can refuse it.
    return w / ((2.0f * (float)letters * w + e) / MARQUIS_TICKS);
}

static void _marquis_Recalc(Marquis_t* m)
{
    // The scroll range is the panel with one text length on either side. With 5 letters of width 1
    // and an edge of 10 it is 20 long, so a letter gets 65536 / 20 = 3276 ticks after truncation,
    // the text 16380, and the panel runs from tick 16380 to 16380 + 32768 = 49148. These fields
    // depend on nLetters and must be worked out again whenever it changes.
    Vec3_t d;
    for (int i = 0; i < 3; i++)
        d.p[i] = m->aCorner[1].p[i] - m->aCorner[0].p[i];
    m->fEdgeLength = _Length(&d);
    for (int i = 0; i < 3; i++)
        m->Dir.p[i] = m->fEdgeLength > 0.0f ? d.p[i] / m->fEdgeLength : 0.0f;
    m->fScrollLength = 2.0f * (float)m->nLetters * m->fLetterWidth + m->fEdgeLength;
    float tick = m->fScrollLength / MARQUIS_TICKS;
    m->nTicksPerLetter = (uint16_t)(m->fLetterWidth / tick);
    m->nTextWidth = (uint16_t)(m->nLetters * m->nTicksPerLetter);
    m->nEndPos = (uint16_t)(m->nTextWidth + (unsigned)(m->fEdgeLength / tick));
    m->fOoTicksPerLetter = m->nTicksPerLetter ? 1.0f / (float)m->nTicksPerLetter : 0.0f;
}

Marquis_t* marquis_New(const Vec3_t* corners, float letterWidth, int maxLetters)
{
    if (!corners || !Marquis_bModuleInitialized)
        return nullptr;
    // The count must fit nMaxLetters, and the negated comparison also turns away a width that is
    // not a number.
    if (maxLetters <= 0 || maxLetters > 0xFFFE || !(letterWidth > 0.0f))
        return nullptr;
    Vec3_t d;
    for (int i = 0; i < 3; i++)
        d.p[i] = corners[1].p[i] - corners[0].p[i];
    // With width 1 and an edge of 10, 32763 letters still get exactly one tick each (65536 /
    // 65536), and 32764 are refused. Shorter texts get more ticks, so testing the maximum covers
    // them.
    float edge = _Length(&d);
    // The fewest ticks a letter gets is with every letter in: less than one would divide by zero.
    if (!(edge > 0.0f) || _TicksPerLetter(letterWidth, edge, maxLetters) < 1.0f)
        return nullptr;
    // The frame is a mark for failure only: if one of the three allocations fails, releasing it
    // gives back those before it. On success nothing is released here.
    void* frame = sysmem_StartFrame();
    Marquis_t* m = (Marquis_t*)sysmem_fSafeAllocAndZero(sizeof(Marquis_t));
    MarquisEdge_t* edges =
        m ? (MarquisEdge_t*)sysmem_fSafeAllocAndZero(sizeof(MarquisEdge_t) * (unsigned)(maxLetters + 1))
          : nullptr;
    char* text = edges ? (char*)sysmem_fSafeAllocAndZero((unsigned)maxLetters + 1) : nullptr;
    if (!text)
    {
        // "MARQUIS: New() failed. No memory\n"
        sysmem_fReleaseFrame(frame);
        return nullptr;
    }
    m->nMaxLetters = (uint16_t)maxLetters;
    m->fLetterWidth = letterWidth;
    m->pszText = text;
    m->pEdges = edges;
    memcpy(m->aCorner, corners, sizeof m->aCorner);
    for (int i = 0; i < 3; i++)
        m->Centre.p[i] = (corners[0].p[i] + corners[1].p[i] + corners[2].p[i] + corners[3].p[i]) * 0.25f;
    m->nPos = MARQUIS_START_POS;
    _marquis_Recalc(m);
    return m;
}

int marquis_Camspace(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return -1;
    // No function here clears the flag again, so a marquee stays camera-fixed once marked.
    m->nFlags |= MARQUIS_FLAG_CAMSPACE;
    return 0;
}

int marquis_SetPos(Marquis_t* m, uint16_t ticks)
{
    if (!Marquis_bModuleInitialized)
        return -1;
    if (!m)
        return -2;
    m->nPos = ticks;
    return 0;
}

uint16_t marquis_GetPos(Marquis_t* m)
{
    // 0xFFFF is also a position that marquis_SetPos accepts, so the answer alone does not prove a
    // failure.
    return m && Marquis_bModuleInitialized ? m->nPos : 0xFFFF;
}

uint16_t marquis_GetPosToCenter(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return 0xFFFF;
    // The range is symmetrical about the panel, so the panel's middle is the middle tick, and the
    // text starts half its width before it. For 5 letters of 3276 ticks that is 32767 - 8190 =
    // 24577.
    return (uint16_t)(0x7FFF - (m->nTicksPerLetter * m->nLetters) / 2);
}

uint16_t marquis_GetPosOffscreenLeft(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return 0xFFFF;
    // After a text is set both terms are equal and the result is 0. The last letter then ends
    // exactly at the panel's left side, with a visible share of 0.
    return (uint16_t)(m->nTextWidth - m->nTicksPerLetter * m->nLetters);
}

uint16_t marquis_GetPosOffscreenRight(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return 0xFFFF;
    // One past the end, held inside the range so that it never wraps to the far left.
    return m->nEndPos == 0xFFFF ? (uint16_t)0xFFFF : (uint16_t)(m->nEndPos + 1);
}

uint16_t marquis_GetTextWidthInTicks(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return 0xFFFF;
    return (uint16_t)(m->nTicksPerLetter * m->nLetters);
}

// The letters of text without its '^' escape pairs, copied to out when out is not null; their count.
static size_t _KeepLetters(const char* text, char* out)
{
    // "^1AB" keeps "AB" and counts 2. A '^' also swallows a following '^', and one at the very end
    // is dropped; the walk must stop there, or the skip would step over the terminating 0.
    size_t n = 0;
    for (const char* p = text; *p; p++)
    {
        if (*p == '^')
        {
            if (!p[1])
                break;
            p++;
            continue;
        }
        if (out)
            out[n] = *p;
        n++;
    }
    return n;
}

int marquis_SetText(Marquis_t* m, const char* text)
{
    if (!Marquis_bModuleInitialized || !text)
        return -1;
    if (!m)
        return -2;
    // Counted before anything is copied: the buffer holds only the maximum.
    if (_KeepLetters(text, nullptr) > m->nMaxLetters)
        return -3;
    // The count above used the same walk, so the letters and the 0 fit the nMaxLetters + 1
    // characters. An empty text keeps the old measures, and marquis_Draw returns -2 before it
    // reads them.
    size_t n = _KeepLetters(text, m->pszText);
    m->pszText[n] = '\0';
    m->nLetters = (uint16_t)n;
    if (n)
        _marquis_Recalc(m);
    return 0;
}

MarquisLetterCase_t marquis_LetterCase(const Marquis_t* m, long D, float* share)
{
    // N is the panel's left side and P its right side, in ticks. With N 16380, P 49148 and T 3276,
    // a letter at 15561 is cut left with share 1 - 819 / 3276 = 0.75, and one at 48329 is cut
    // right with share 819 / 3276 = 0.25. It is whole from 16380 to 45872.
    long N = m->nTextWidth, P = m->nEndPos, T = m->nTicksPerLetter;
    *share = 1.0f;
    if (D < N - T || D > P || T <= 0)
        return MARQUIS_HIDDEN;
    if (D >= N && D <= P - T)
        return MARQUIS_WHOLE;
    if (D >= N)
    {
        *share = (float)(P - D) * m->fOoTicksPerLetter;
        return MARQUIS_CUT_RIGHT;
    }
    *share = 1.0f - (float)(N - D) * m->fOoTicksPerLetter;
    return MARQUIS_CUT_LEFT;
}

static int _SameVec(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] == b->p[0] && a->p[1] == b->p[1] && a->p[2] == b->p[2];
}

// Writes an edge's points; a change makes its cached camera points invalid.
static void _SetEdge(MarquisEdge_t* e, const Vec3_t* top, const Vec3_t* bottom)
{
    if (!_SameVec(&e->Top, top) || !_SameVec(&e->Bottom, bottom))
    {
        e->Top = *top;
        e->Bottom = *bottom;
        e->bValid = 0;
    }
}

static void _ToCamera(const Marquis_t* m, const Vec3_t* in, Vec3_t* out)
{
    if ((m->nFlags & MARQUIS_FLAG_CAMSPACE) || !Xfm_pStackTop)
    {
        *out = *in;
        return;
    }
    // The point is a row vector: rows 0 to 2 of the matrix turn it and row 3 moves it.
    const float(*f)[3] = Xfm_pStackTop->fwd;
    for (int i = 0; i < 3; i++)
        out->p[i] = in->p[0] * f[0][i] + in->p[1] * f[1][i] + in->p[2] * f[2][i] + f[3][i];
}

static void _TransformEdge(const Marquis_t* m, MarquisEdge_t* e)
{
    // Neighbouring letters can share the work on one edge, and the frame stamp makes a moved
    // camera count in the next frame. The matrix itself is not compared, so a marquee must be
    // drawn under one transform within a frame.
    if (e->bValid && e->nStamp == Gameloop_nFrameCounter)
        return;
    _ToCamera(m, &e->Top, &e->TopCam);
    _ToCamera(m, &e->Bottom, &e->BottomCam);
    e->nStamp = Gameloop_nFrameCounter;
    e->bValid = 1;
}

static void _SetVertex(Mesh3dVtxCache_t* v, const Vec3_t* cam, float s, float t)
{
    v->CamPos = *cam;
    v->s = s;
    v->t = t;
    v->r = v->g = v->b = v->a = 255.0f;
    // The clipper takes the lit colour from the vertex record: white and opaque, the font's own texels.
    v->Vtx.r = v->Vtx.g = v->Vtx.b = v->Vtx.a = 255.0f;
    v->Vtx.z = 1.0f; // not projected yet
}

static void _marquis_DrawLetter(const Marquis_t* m, int letter, float s0, float s1)
{
    int cell = marquis_CharCell((unsigned char)m->pszText[letter]);
    // A character without a cell draws nothing but still counts as a letter and keeps its width in
    // the line.
    if (cell < 0)
        return;
    float cs, ct;
    _marquis_GetCharST(cell, &cs, &ct);
    MarquisEdge_t* left = &m->pEdges[letter];
    MarquisEdge_t* right = &m->pEdges[letter + 1];
    _TransformEdge(m, left);
    _TransformEdge(m, right);
    Mesh3dVtxCache_t* v = _marquis_Vertex;
    // The texture's t falls towards the bottom of a letter: cell 10 lies in column 2, row 1, so
    // its top-left is s 64, t 224 and its bottom is t 192.
    _SetVertex(&v[0], &left->TopCam, cs + s0, ct);
    _SetVertex(&v[1], &right->TopCam, cs + s1, ct);
    _SetVertex(&v[2], &right->BottomCam, cs + s1, ct - MARQUIS_CELL);
    _SetVertex(&v[3], &left->BottomCam, cs + s0, ct - MARQUIS_CELL);
    Mesh3dVtxCache_t* first[3] = {&v[0], &v[1], &v[2]};
    mesh3d_ClipTriToFrustumAndDraw(first, MARQUIS_FRUSTUM_MASK);
    // Both triangles use corners 0 and 2, so these are written again and every depth is put back.
    // The second triangle then starts from unprojected points whatever the first call left in the
    // records.
    for (int i = 0; i < 4; i++)
        v[i].Vtx.z = 1.0f;
    _SetVertex(&v[0], &left->TopCam, cs + s0, ct);
    _SetVertex(&v[2], &right->BottomCam, cs + s1, ct - MARQUIS_CELL);
    Mesh3dVtxCache_t* second[3] = {&v[0], &v[2], &v[3]};
    mesh3d_ClipTriToFrustumAndDraw(second, MARQUIS_FRUSTUM_MASK);
}

static void _Along(Vec3_t* out, const Vec3_t* from, const Vec3_t* dir, float d)
{
    for (int i = 0; i < 3; i++)
        out->p[i] = from->p[i] + dir->p[i] * d;
}

int marquis_Draw(Marquis_t* m)
{
    if (!m || !Marquis_bModuleInitialized)
        return -1;
    if (!m->nLetters)
        return -2;
    const int camspace = (m->nFlags & MARQUIS_FLAG_CAMSPACE) != 0;
    // A camera-fixed panel skips the test because its corners are not scene coordinates.
    if (!camspace && !viewport_TestSphereVsFrustum(&m->Centre, m->fEdgeLength * 0.5f))
        return 0;
    const float tick = m->fScrollLength / MARQUIS_TICKS;
    // A and B are the panel's left corners moved back by the text's length, which is where tick 0
    // lies. In the example of 5 letters, tick 16380 is about 5 units on, at the left side.
    const float c = (float)m->nLetters * m->fLetterWidth;
    Vec3_t A, B;
    _Along(&A, &m->aCorner[0], &m->Dir, -c);
    _Along(&B, &m->aCorner[3], &m->Dir, -c);

    material_PushState();
    _MarquisMaterialState.pTexture = _pMarquisTex;
    material_SetState(&_MarquisMaterialState);
    tmem_SetTileMode(_pMarquisTex, 0, 0);
    _MarquisMtl.nFlags = MESH3D_MTL_TEXTURED;
    _MarquisMtl.pTexDef = _pMarquisTex;
    mesh3d_SetCurrentMaterial(&_MarquisMtl);
    int zbuffer = camspace ? gutil_ZbufferSetState(0) : 0;
    gutil_SetDepthBiasLevel(MARQUIS_DEPTH_BIAS);

    for (int i = 0; i < m->nLetters; i++)
    {
        // Held as a long because the sum can pass 65535: such a letter must compare as beyond the
        // right side and not wrap round to the left.
        long D = (long)m->nPos + (long)i * m->nTicksPerLetter;
        float S;
        MarquisLetterCase_t kind = marquis_LetterCase(m, D, &S);
        if (kind == MARQUIS_HIDDEN)
            continue;
        Vec3_t lt, lb, rt, rb;
        float s0 = 0.0f, s1 = MARQUIS_CELL;
        if (kind == MARQUIS_CUT_LEFT)
        {
            // The left edge is pinned to the panel's side and the texture starts late by the
            // hidden part. A share of 0.75 shows three quarters of the width, from texel 8 to 32.
            lt = m->aCorner[0];
            lb = m->aCorner[3];
            _Along(&rt, &lt, &m->Dir, S * m->fLetterWidth);
            _Along(&rb, &lb, &m->Dir, S * m->fLetterWidth);
            s0 = MARQUIS_CELL * (1.0f - S);
        }
        else
        {
            _Along(&lt, &A, &m->Dir, (float)D * tick);
            _Along(&lb, &B, &m->Dir, (float)D * tick);
            if (kind == MARQUIS_WHOLE)
            {
                _Along(&rt, &lt, &m->Dir, m->fLetterWidth);
                _Along(&rb, &lb, &m->Dir, m->fLetterWidth);
            }
            else
            {
                // Here the right edge is pinned and the texture stops early: a share of 0.25 ends
                // at texel 8.
                rt = m->aCorner[1];
                rb = m->aCorner[2];
                s1 = MARQUIS_CELL * S;
            }
        }
        // The next letter writes its left side over this letter's right edge, so each letter is
        // drawn before the loop moves on.
        _SetEdge(&m->pEdges[i], &lt, &lb);
        _SetEdge(&m->pEdges[i + 1], &rt, &rb);
        _marquis_DrawLetter(m, i, s0, s1);
    }

    mesh3d_SetCurrentMaterial(nullptr);
    material_PopState(1);
    if (camspace)
        gutil_ZbufferSetState(zbuffer);
    gutil_SetDepthBiasLevel(0);
    return 0;
}
