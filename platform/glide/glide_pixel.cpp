// Per-pixel pipeline of the software 3D board: combine, chroma key, alpha test, depth, fog, blend, dither.
//
// Rounding rules (one rule everywhere): an 8-bit factor f scales by (f + (f >> 7)) / 256, so 255 scales
// by exactly one and 0 by zero; products are truncated. Iterated colours are 16.16 and truncated to
// their integer part. Without dithering 8-bit channels truncate to 5-6-5.
#include "platform/glide/glide_internal.h"

#include <cstring>

FxU8 Glide_dither5[3][4][4][256];
FxU8 Glide_dither6[3][4][4][256];

static const int _aBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
static const int _aBayer2[2][2] = {{0, 2}, {3, 1}};

void glide_InitTables(void)
{
    for (int mode = 0; mode < 3; ++mode)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int v = 0; v < 256; ++v)
                {
                    if (mode == GR_DITHER_DISABLE)
                    {
                        Glide_dither5[mode][y][x][v] = (FxU8)(v >> 3);
                        Glide_dither6[mode][y][x][v] = (FxU8)(v >> 2);
                        continue;
                    }
                    // Threshold 0..15 sixteenths of one output step; 0 and 255 stay exact.
                    int t = mode == GR_DITHER_4x4 ? _aBayer4[y][x] : _aBayer2[y & 1][x & 1] * 4 + 2;
                    Glide_dither5[mode][y][x][v] = (FxU8)((v * 31 * 16 + t * 255) / (255 * 16));
                    Glide_dither6[mode][y][x][v] = (FxU8)((v * 63 * 16 + t * 255) / (255 * 16));
                }
}

// ---------------------------------------------------------------------------------------------------
// Small pieces shared by every span function
// ---------------------------------------------------------------------------------------------------

// Compare-function bit of a against b: 1 less, 2 equal, 4 greater.
static inline int _CmpBit(int a, int b)
{
    return 1 << ((a >= b) + (a > b));
}

// 8-bit factor to the 0..256 scale.
static inline int _Scale(int f)
{
    return f + (f >> 7);
}

static inline int _Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The w-buffer word of oow: the count of leading zeros of oow as a 0.32 fraction (4 bits), then the 12
// bits after the leading one, inverted. 0 at oow = 1, growing with w; 0xFFFF from oow < 2^-16 on. Fog
// reads its level index from the top 6 bits and the blend fraction from the next 8. w is the span's
// scaled oow (see GlideSpan_t).
static inline int _WFloat(uint32_t w, int wExp, uint32_t wFar)
{
    if (w < wFar)
        return 0xFFFF;
    const int lz = __builtin_clz(w);
    return ((lz + wExp) << 12) | (int)((~(w << lz) >> 19) & 0xFFF);
}

static inline int _Biased(int wf, int bias)
{
    int d = wf + bias;
    return d < 0 ? 0 : (d > 0xFFFF ? 0xFFFF : d);
}

// (s f + d (256 - f)) >> 8 with one product: d + (((s - d) f) >> 8).
static inline int _Lerp(int d, int s, int f)
{
    return d + (((s - d) * f) >> 8);
}

void glide_BuildFogLevels(FxU16* pLevels, const FxU8* pTable)
{
    for (int q = 0; q < GLIDE_FOG_LEVELS; ++q)
    {
        const int i = q >> 8;
        const int next = i + 1 < GR_FOG_TABLE_SIZE ? pTable[i + 1] : pTable[i];
        pLevels[q] = (FxU16)_Scale(pTable[i] + (((next - pTable[i]) * (q & 0xFF)) >> 8));
    }
}

static inline void _Fog(const GlidePipe_t* p, int wf, int& r, int& g, int& b)
{
    const int f = p->pFogLevels[wf >> 2];
    r = _Lerp(r, p->fogR, f);
    g = _Lerp(g, p->fogG, f);
    b = _Lerp(b, p->fogB, f);
}

// Blend factor on the 0..256 scale. There is no alpha buffer: destination alpha reads as 255.
static inline int _BlendFactor(int code, int bSource, int srcA, int srcC, int dstC, int prefogC)
{
    switch (code)
    {
        case GR_BLEND_SRC_ALPHA:
            return _Scale(srcA);
        case GR_BLEND_SRC_COLOR: // destination colour as a source factor
            return _Scale(bSource ? dstC : srcC);
        case GR_BLEND_DST_ALPHA:
        case GR_BLEND_ONE:
            return 256;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA:
            return 256 - _Scale(srcA);
        case GR_BLEND_ONE_MINUS_SRC_COLOR:
            return 256 - _Scale(bSource ? dstC : srcC);
        case GR_BLEND_ALPHA_SATURATE: // source: min(srcA, 1 - dstA) = 0; destination: pre-fog colour
            return bSource ? 0 : _Scale(prefogC);
        default: // zero, one minus destination alpha
            return 0;
    }
}

static inline int _BlendChannel(const GlidePipe_t* p, int s, int d, int a, int prefog)
{
    int v = (s * _BlendFactor(p->blendSf, 1, a, s, d, prefog) +
             d * _BlendFactor(p->blendDf, 0, a, s, d, prefog)) >>
            8;
    return v > 255 ? 255 : v;
}

static inline void _BlendGeneral(const GlidePipe_t* p, FxU16 dst, int a, int& r, int& g, int& b, int pr,
                                 int pg, int pb)
{
    r = _BlendChannel(p, r, glide_Expand5(dst >> 11), a, pr);
    g = _BlendChannel(p, g, glide_Expand6((dst >> 5) & 63), a, pg);
    b = _BlendChannel(p, b, glide_Expand5(dst & 31), a, pb);
}

static inline void _BlendAlpha(FxU16 dst, int a, int& r, int& g, int& b)
{
    const int f = _Scale(a);
    r = _Lerp(glide_Expand5(dst >> 11), r, f);
    g = _Lerp(glide_Expand6((dst >> 5) & 63), g, f);
    b = _Lerp(glide_Expand5(dst & 31), b, f);
}

static inline FxU16 _Dither(const FxU8 (*d5)[256], const FxU8 (*d6)[256], int x, int r, int g, int b)
{
    x &= 3;
    return (FxU16)((d5[x][r] << 11) | (d6[x][g] << 5) | d5[x][b]);
}

// ---------------------------------------------------------------------------------------------------
// Span functions
// ---------------------------------------------------------------------------------------------------

// Constant colour without fog or blending: the dithered pixels are precomputed.
template <bool DEPTH> static void _SpanFlat(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    const FxU16* pattern = p->flatPixel[s->y & 3];
    const int x = s->x, n = s->n;
    if (!DEPTH)
    {
        for (int i = 0; i < n; ++i)
            pc[i] = pattern[(x + i) & 3];
        return;
    }
    FxU16* pz = p->pDepth + offset;
    const int function = p->depthFunction, bias = p->depthBias, bMask = p->depthMask;
    uint32_t w = s->w;
    const int32_t dw = s->dw;
    const int wExp = s->wExp;
    const uint32_t wFar = s->wFar;
    for (int i = 0; i < n; ++i, w += dw)
    {
        int d = _Biased(_WFloat(w, wExp, wFar), bias);
        if (!(function & _CmpBit(d, pz[i])))
            continue;
        pc[i] = pattern[(x + i) & 3];
        if (bMask)
            pz[i] = (FxU16)d;
    }
}

// Iterated (or constant) colour and alpha with every test, fog and blend the state selects.
template <bool DEPTH, bool FOG, int BLEND, bool ATEST>
static void _SpanIter(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const FxU8(*d5)[256] = p->dither5[s->y & 3];
    const FxU8(*d6)[256] = p->dither6[s->y & 3];
    const int x = s->x, n = s->n;
    int32_t r = s->r, g = s->g, b = s->b, a = s->a;
    const int32_t dr = s->dr, dg = s->dg, db = s->db, da = s->da;
    uint32_t w = s->w;
    const int32_t dw = s->dw;
    for (int i = 0; i < n; ++i, r += dr, g += dg, b += db, a += da, w += dw)
    {
        int wf = 0, d = 0;
        if (DEPTH || FOG)
            wf = _WFloat(w, s->wExp, s->wFar);
        if (DEPTH)
        {
            d = _Biased(wf, p->depthBias);
            if (!(p->depthFunction & _CmpBit(d, pz[i])))
                continue;
        }
        const int ca = a >> 16;
        if (ATEST && !(p->alphaTestFunction & _CmpBit(ca, p->alphaTestRef)))
            continue;
        int cr = r >> 16, cg = g >> 16, cb = b >> 16;
        const int pr = cr, pg = cg, pb = cb;
        if (FOG)
            _Fog(p, wf, cr, cg, cb);
        if (BLEND == GLIDE_BLEND_ALPHA)
            _BlendAlpha(pc[i], ca, cr, cg, cb);
        else if (BLEND == GLIDE_BLEND_GENERAL)
            _BlendGeneral(p, pc[i], ca, cr, cg, cb, pr, pg, pb);
        pc[i] = _Dither(d5, d6, x + i, cr, cg, cb);
        if (DEPTH && p->depthMask)
            pz[i] = (FxU16)d;
    }
}

// One combine unit on one channel: (other - local) scaled, plus local or local alpha, clamped, inverted.
static inline int _Combine(const GlideCombine_t& c, int other, int local, int localAlpha, int f)
{
    int v = c.zeroOther ? 0 : other;
    if (c.subLocal)
        v -= local;
    v = (v * _Scale(c.oneMinus ? 255 - f : f)) >> 8;
    if (c.add == 1)
        v += local;
    else if (c.add == 2)
        v += localAlpha;
    v = _Clamp255(v);
    return c.invert ? 255 - v : v;
}

// Factor input of a combine unit before "one minus": local is the unit's own local value.
static inline int _FactorInput(int factor, int local, int otherAlpha, int localAlpha, int texAlpha)
{
    switch (factor)
    {
        case GR_COMBINE_FACTOR_LOCAL:
            return local;
        case GR_COMBINE_FACTOR_OTHER_ALPHA:
            return otherAlpha;
        case GR_COMBINE_FACTOR_LOCAL_ALPHA:
            return localAlpha;
        case GR_COMBINE_FACTOR_TEXTURE_ALPHA:
            return texAlpha;
        default: // zero (one after "one minus"); the LOD fraction belongs to the texture units
            return 0;
    }
}

static inline int _Channel(FxU32 argb, int shift)
{
    return (int)((argb >> shift) & 0xFF);
}

// Every state the fast spans leave out: any combine, texture as a source, chroma key, colour mask.
static void _SpanGeneral(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const FxU8(*d5)[256] = p->dither5[s->y & 3];
    const FxU8(*d6)[256] = p->dither6[s->y & 3];
    const GlideCombine_t& cc = p->cc;
    const GlideCombine_t& ac = p->ac;
    int32_t r = s->r, g = s->g, b = s->b, a = s->a;
    uint32_t w = s->w;
    for (int i = 0; i < s->n; ++i, r += s->dr, g += s->dg, b += s->db, a += s->da, w += s->dw)
    {
        const int wf = p->bNeedW ? _WFloat(w, s->wExp, s->wFar) : 0;
        const int d = _Biased(wf, p->depthBias);
        if (p->bDepth && !(p->depthFunction & _CmpBit(d, pz[i])))
            continue;
        const FxU32 texel = p->bUsesTexture ? glide_SampleTexel(p, s, i) : 0xFFFFFFFFu;
        const FxU32 iter =
            (FxU32)(a >> 16) << 24 | (FxU32)(r >> 16) << 16 | (FxU32)(g >> 16) << 8 | (FxU32)(b >> 16);
        const FxU32 cons =
            (FxU32)p->constA << 24 | (FxU32)p->constR << 16 | (FxU32)p->constG << 8 | (FxU32)p->constB;
        const int texA = _Channel(texel, 24);

        // Alpha combine first: the colour combine reads its local and other alpha.
        const FxU32 aOtherSrc = ac.otherSel == GR_COMBINE_OTHER_TEXTURE    ? texel
                                : ac.otherSel == GR_COMBINE_OTHER_CONSTANT ? cons
                                                                           : iter;
        const int aOther = _Channel(aOtherSrc, 24);
        const int aLocal = _Channel(ac.localSel == GR_COMBINE_LOCAL_CONSTANT ? cons : iter, 24);
        const int alpha =
            _Combine(ac, aOther, aLocal, aLocal, _FactorInput(ac.factor, aLocal, aOther, aLocal, texA));

        const FxU32 cOther = cc.otherSel == GR_COMBINE_OTHER_TEXTURE    ? texel
                             : cc.otherSel == GR_COMBINE_OTHER_CONSTANT ? cons
                                                                        : iter;
        if (p->bChromakey && (cOther & 0xFFFFFF) == p->chromakeyRgb)
            continue;
        if (!(p->alphaTestFunction & _CmpBit(alpha, p->alphaTestRef)))
            continue;
        const FxU32 cLocal = cc.localSel == GR_COMBINE_LOCAL_CONSTANT ? cons : iter;
        int rgb[3];
        for (int k = 0; k < 3; ++k)
        {
            const int shift = 16 - 8 * k;
            const int local = _Channel(cLocal, shift);
            rgb[k] = _Combine(cc, _Channel(cOther, shift), local, aLocal,
                              _FactorInput(cc.factor, local, aOther, aLocal, texA));
        }
        int cr = rgb[0], cg = rgb[1], cb = rgb[2];
        if (p->bFog)
            _Fog(p, wf, cr, cg, cb);
        if (p->blendSf != GR_BLEND_ONE || p->blendDf != GR_BLEND_ZERO)
            _BlendGeneral(p, pc[i], alpha, cr, cg, cb, rgb[0], rgb[1], rgb[2]);
        if (p->bColorMask)
            pc[i] = _Dither(d5, d6, s->x + i, cr, cg, cb);
        if (p->bDepth && p->depthMask)
            pz[i] = (FxU16)d;
    }
}

#define _ITER_ATEST(D, F, B)                                                                                 \
    {                                                                                                        \
        _SpanIter<D, F, B, false>, _SpanIter<D, F, B, true>                                                  \
    }
#define _ITER_BLEND(D, F)                                                                                    \
    {                                                                                                        \
        _ITER_ATEST(D, F, GLIDE_BLEND_OFF), _ITER_ATEST(D, F, GLIDE_BLEND_ALPHA),                            \
            _ITER_ATEST(D, F, GLIDE_BLEND_GENERAL)                                                           \
    }
static const GlideSpanFn_t _aIterSpans[2][2][3][2] = {
    {_ITER_BLEND(false, false), _ITER_BLEND(false, true)},
    {_ITER_BLEND(true, false), _ITER_BLEND(true, true)},
};

// ---------------------------------------------------------------------------------------------------
// Building the pipe
// ---------------------------------------------------------------------------------------------------

static GlideCombine_t _CompileCombine(int function, int factor, int local, int other, int invert)
{
    GlideCombine_t c = {};
    c.otherSel = other;
    c.localSel = local;
    c.factor = factor & 7;
    c.oneMinus = (factor & 8) != 0;
    c.invert = invert != 0;
    switch (function)
    {
        case GR_COMBINE_FUNCTION_LOCAL:
            c.zeroOther = 1, c.add = 1;
            break;
        case GR_COMBINE_FUNCTION_LOCAL_ALPHA:
            c.zeroOther = 1, c.add = 2;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER:
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL:
            c.add = 1;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA:
            c.add = 2;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL:
            c.subLocal = 1;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:
            c.subLocal = 1, c.add = 1;
            break;
        case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA:
            c.subLocal = 1, c.add = 2;
            break;
        case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL:
            c.zeroOther = 1, c.subLocal = 1, c.add = 1;
            break;
        case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:
            c.zeroOther = 1, c.subLocal = 1, c.add = 2;
            break;
        default: // zero
            c.zeroOther = 1;
            break;
    }
    return c;
}

// What a combine unit's result is when it is a plain source; *pConst gets a constant result's value
// (0, or 255 for an inverted "zero"), -1 for any other kind.
static int _CombineKind(const GlideCombine_t& c, int* pConst)
{
    *pConst = -1;
    if (c.zeroOther && !c.subLocal && c.add == 0)
    {
        *pConst = c.invert ? 255 : 0;
        return GLIDE_SRC_CONSTANT;
    }
    if (c.invert)
        return GLIDE_SRC_GENERAL;
    int sel = -1;
    if (!c.zeroOther && !c.subLocal && c.add == 0 && c.factor == 0 && c.oneMinus) // one x other
        sel = c.otherSel == GR_COMBINE_OTHER_ITERATED   ? GLIDE_SRC_ITERATED
              : c.otherSel == GR_COMBINE_OTHER_CONSTANT ? GLIDE_SRC_CONSTANT
                                                        : GLIDE_SRC_GENERAL;
    else if (c.zeroOther && !c.subLocal && c.add == 1) // local
        sel = c.localSel == GR_COMBINE_LOCAL_ITERATED   ? GLIDE_SRC_ITERATED
              : c.localSel == GR_COMBINE_LOCAL_CONSTANT ? GLIDE_SRC_CONSTANT
                                                        : GLIDE_SRC_GENERAL;
    return sel < 0 ? GLIDE_SRC_GENERAL : sel;
}

static int _BlendUsesSourceAlpha(int code)
{
    return code == GR_BLEND_SRC_ALPHA || code == GR_BLEND_ONE_MINUS_SRC_ALPHA;
}

void glide_BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels)
{
    // Buffer pointers survive a rebuild: glide_PreparePipe sets them.
    FxU16* pColor = p->pColor;
    FxU16* pDepth = p->pDepth;
    const int stride = p->stride;
    memset(p, 0, sizeof(*p));
    p->pColor = pColor, p->pDepth = pDepth, p->stride = stride;

    p->cc = _CompileCombine(st->ccFunction, st->ccFactor, st->ccLocal, st->ccOther, st->ccInvert);
    p->ac = _CompileCombine(st->acFunction, st->acFactor, st->acLocal, st->acOther, st->acInvert);
    p->constA = (int)(st->constantColor >> 24), p->constR = (int)((st->constantColor >> 16) & 0xFF);
    p->constG = (int)((st->constantColor >> 8) & 0xFF), p->constB = (int)(st->constantColor & 0xFF);

    p->bDepth = st->depthMode != GR_DEPTHBUFFER_DISABLE;
    p->depthFunction = st->depthFunction & 7;
    p->depthMask = st->depthMask != 0;
    p->depthBias = st->depthBias;
    p->alphaTestFunction = st->alphaTestFunction & 7;
    p->alphaTestRef = st->alphaTestRef & 0xFF;
    p->bChromakey = st->chromakeyMode != GR_CHROMAKEY_DISABLE;
    p->chromakeyRgb = st->chromakeyValue & 0xFFFFFF;
    p->bFog = st->fogMode == GR_FOG_WITH_TABLE;
    p->pFogLevels = pFogLevels;
    p->fogR = (int)((st->fogColor >> 16) & 0xFF), p->fogG = (int)((st->fogColor >> 8) & 0xFF);
    p->fogB = (int)(st->fogColor & 0xFF);
    p->blendSf = st->blendRgbSf, p->blendDf = st->blendRgbDf;
    p->bColorMask = st->colorMaskRgb != 0;
    const int dither = st->ditherMode >= 0 && st->ditherMode <= 2 ? st->ditherMode : 0;
    p->dither5 = Glide_dither5[dither];
    p->dither6 = Glide_dither6[dither];

    int blend = GLIDE_BLEND_GENERAL;
    if (p->blendSf == GR_BLEND_ONE && p->blendDf == GR_BLEND_ZERO)
        blend = GLIDE_BLEND_OFF;
    else if (p->blendSf == GR_BLEND_SRC_ALPHA && p->blendDf == GR_BLEND_ONE_MINUS_SRC_ALPHA)
        blend = GLIDE_BLEND_ALPHA;
    const int bAlphaTest = p->alphaTestFunction != GR_CMP_ALWAYS;
    const int bAlphaUsed = bAlphaTest || blend == GLIDE_BLEND_GENERAL || _BlendUsesSourceAlpha(p->blendSf) ||
                           _BlendUsesSourceAlpha(p->blendDf);
    p->bUsesTexture =
        p->cc.otherSel == GR_COMBINE_OTHER_TEXTURE || p->ac.otherSel == GR_COMBINE_OTHER_TEXTURE ||
        p->cc.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA || p->ac.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA;

    int ccConst, acConst;
    p->ccKind = _CombineKind(p->cc, &ccConst);
    p->acKind = _CombineKind(p->ac, &acConst);
    // A combine result the fast spans take from the iterators: constant values have zero steps.
    int fastR = p->constR, fastG = p->constG, fastB = p->constB, fastA = p->constA;
    if (ccConst >= 0)
        fastR = fastG = fastB = ccConst;
    if (acConst >= 0)
        fastA = acConst;
    const int bFastColor = p->ccKind != GLIDE_SRC_GENERAL;
    const int bFastAlpha = !bAlphaUsed || p->acKind != GLIDE_SRC_GENERAL;
    // The chroma key compares the colour combine's other input; constant input decides once.
    int bChromaOnce = !p->bChromakey;
    if (p->bChromakey && p->cc.otherSel == GR_COMBINE_OTHER_CONSTANT)
    {
        bChromaOnce = 1;
        if ((st->constantColor & 0xFFFFFF) == p->chromakeyRgb)
            p->bDrawNothing = 1;
    }
    p->bNeedW = p->bDepth || p->bFog;

    if (!bFastColor || !bFastAlpha || !bChromaOnce || !p->bColorMask || p->bUsesTexture)
    {
        p->bNeedRgb = p->bNeedAlpha = 1;
        p->pfnSpan = _SpanGeneral;
        return;
    }
    p->bNeedRgb = p->ccKind == GLIDE_SRC_ITERATED;
    p->bNeedAlpha = bAlphaUsed && p->acKind == GLIDE_SRC_ITERATED;
    p->constR = fastR, p->constG = fastG, p->constB = fastB, p->constA = fastA;

    const int bConstAlpha = !p->bNeedAlpha;
    if (!p->bNeedRgb && !p->bFog && blend == GLIDE_BLEND_OFF && (!bAlphaTest || bConstAlpha))
    {
        if (bAlphaTest && !(p->alphaTestFunction & _CmpBit(fastA, p->alphaTestRef)))
            p->bDrawNothing = 1;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p->flatPixel[y][x] = _Dither(p->dither5[y], p->dither6[y], x, fastR, fastG, fastB);
        p->pfnSpan = p->bDepth ? _SpanFlat<true> : _SpanFlat<false>;
        return;
    }
    p->pfnSpan = _aIterSpans[p->bDepth][p->bFog][blend][bAlphaTest];
}
