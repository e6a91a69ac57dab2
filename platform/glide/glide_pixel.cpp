// Per-pixel pipeline of the software 3D board: combine, chroma key, alpha test, depth, fog, blend, dither.
//
// Rounding rules (one rule everywhere): an 8-bit factor f scales by (f + (f >> 7)) / 256, so 255 scales
// by exactly one and 0 by zero; products are truncated. Iterated colours are 16.16 and truncated to
// their integer part. Without dithering 8-bit channels truncate to 5-6-5.
#include "platform/glide/glide_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

FxU8 Glide_dither5[3][4][4][256];
FxU8 Glide_dither6[3][4][4][256];
alignas(16) FxU16 Glide_ditherLanes[3][4][4][8];

static const int _aBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
static const int _aBayer2[2][2] = {{0, 2}, {3, 1}};

static int _Threshold(int mode, int x, int y)
{
    return mode == GR_DITHER_4x4 ? _aBayer4[y & 3][x & 3] : _aBayer2[y & 1][x & 1] * 4 + 2;
}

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
                    const int t = _Threshold(mode, x, y);
                    Glide_dither5[mode][y][x][v] = (FxU8)((v * 31 * 16 + t * 255) / (255 * 16));
                    Glide_dither6[mode][y][x][v] = (FxU8)((v * 63 * 16 + t * 255) / (255 * 16));
                }
    for (int mode = GR_DITHER_2x2; mode < 3; ++mode)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int k = 0; k < 8; ++k)
                    Glide_ditherLanes[mode][y][x][k] = (FxU16)(_Threshold(mode, x + k, y) * 255 / 16);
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

void glide_BlendGeneral(const GlidePipe_t* p, FxU16 dst, int a, int& r, int& g, int& b, int pr, int pg,
                        int pb)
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

// Iterated (or constant) colour and alpha with every test, fog and blend the state selects, one pixel at a
// time: for spans too short for eight lanes to pay. The loop is compiled once with depth writes and once
// without, and finds each column's dither entries at an offset that walks the row's tables.
template <bool DEPTH, bool FOG, int BLEND, bool ATEST>
static void _SpanIter(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const FxU8* d5 = p->dither5[s->y & 3][0]; // [x & 3][value] of the row, 256 values per column
    const FxU8* d6 = p->dither6[s->y & 3][0];
    const int n = s->n;
    int32_t r = s->r, g = s->g, b = s->b, a = s->a;
    const int32_t dr = s->dr, dg = s->dg, db = s->db, da = s->da;
    uint32_t w = s->w;
    const int32_t dw = s->dw;
    const int wExp = s->wExp, depthBias = p->depthBias, depthFunction = p->depthFunction;
    const int alphaTestFunction = p->alphaTestFunction, alphaTestRef = p->alphaTestRef;
    const uint32_t wFar = s->wFar;
    auto draw = [&](auto depthWrite)
    {
        int column = (s->x & 3) << 8;
        for (int i = 0; i < n;
             ++i, r += dr, g += dg, b += db, a += da, w += dw, column = (column + 256) & 0x300)
        {
            int wf = 0, d = 0;
            if (DEPTH || FOG)
                wf = _WFloat(w, wExp, wFar);
            if (DEPTH)
            {
                d = _Biased(wf, depthBias);
                if (!(depthFunction & _CmpBit(d, pz[i])))
                    continue;
            }
            const int ca = a >> 16;
            if (ATEST && !(alphaTestFunction & _CmpBit(ca, alphaTestRef)))
                continue;
            int cr = r >> 16, cg = g >> 16, cb = b >> 16;
            const int pr = cr, pg = cg, pb = cb;
            if (FOG)
                _Fog(p, wf, cr, cg, cb);
            if (BLEND == GLIDE_BLEND_ALPHA)
                _BlendAlpha(pc[i], ca, cr, cg, cb);
            else if (BLEND == GLIDE_BLEND_GENERAL)
                glide_BlendGeneral(p, pc[i], ca, cr, cg, cb, pr, pg, pb);
            pc[i] = (FxU16)((d5[column + cr] << 11) | (d6[column + cg] << 5) | d5[column + cb]);
            if constexpr (decltype(depthWrite)::value)
                pz[i] = (FxU16)d;
        }
    };
    if (DEPTH && p->depthMask)
        draw(std::true_type());
    else
        draw(std::false_type());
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

// Factor input of a combine unit before "one minus": local is the unit's own local value; code 4 is the
// texture alpha in the colour and alpha combines and the detail factor in a texture unit's; the LOD
// fraction belongs to the texture units.
static inline int _FactorInput(int factor, int local, int otherAlpha, int localAlpha, int factor4,
                               int lodFraction = 0)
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
            return factor4;
        case GR_COMBINE_FACTOR_LOD_FRACTION:
            return lodFraction;
        default: // zero (one after "one minus")
            return 0;
    }
}

static inline int _Channel(FxU32 argb, int shift)
{
    return (int)((argb >> shift) & 0xFF);
}

// ---------------------------------------------------------------------------------------------------
// Texture stage
//
// Per pixel: w = 1 / oow, s = (s/w) w and t = (t/w) w in 256 units, so level n (256 >> n texels across)
// has s / 2^n texels per unit. The level of detail is log2 of the larger footprint of a screen pixel in
// 256 units, taken from the bit patterns of the squared footprint and of oow (a piecewise-linear log2,
// exact at powers of two), in 2^-23 levels. Texel positions are taken in 1/256 texel, truncated; bilinear
// weights have 8 bits and fall on texel centres.
// ---------------------------------------------------------------------------------------------------

static const float _aLevelScale[GLIDE_LODS] = {1.0f,     0.5f,      0.25f,      0.125f,     0.0625f,
                                               0.03125f, 0.015625f, 0.0078125f, 0.00390625f};

static inline int32_t _FloatBits(float v)
{
    int32_t bits;
    memcpy(&bits, &v, sizeof(bits));
    return bits;
}

// Level of detail of coordinate set c at pixel i (oow held to 2^-60..2^60).
static inline int32_t _Lod(const GlideSpan_t* s, int c, float fi, float oow)
{
    const float ks = s->ks[c] + s->dks[c] * fi, kt = s->kt[c] + s->dkt[c] * fi;
    float m = ks * ks + kt * kt;
    if (s->kx2[c] > m)
        m = s->kx2[c];
    const int32_t one = 0x3F800000;
    return ((_FloatBits(m) & 0x7FFFFFFF) - one) / 2 - 2 * (_FloatBits(oow) - one);
}

// Position in 1/256 texel of v texels (NaN and beyond +-2^30 held to +-2^30).
static inline int32_t _TexelPos(float v)
{
    float x = v * 256.0f;
    x = x > -0x1p30f ? x : -0x1p30f; // NaN gives the bound
    x = x < 0x1p30f ? x : 0x1p30f;
    return (int32_t)x;
}

static inline int _Address(int x, int n, int bClamp)
{
    if (!bClamp)
        return x & (n - 1);
    return x < 0 ? 0 : (x >= n ? n - 1 : x);
}

// a (256 - f) + b f, per channel, >> 8.
static inline FxU32 _Lerp8888(FxU32 a, FxU32 b, int f)
{
    const FxU32 fa = (FxU32)(256 - f), fb = (FxU32)f;
    const FxU32 rb = ((a & 0xFF00FF) * fa + (b & 0xFF00FF) * fb) >> 8;
    const FxU32 ag = ((a >> 8) & 0xFF00FF) * fa + ((b >> 8) & 0xFF00FF) * fb;
    return (rb & 0xFF00FF) | (ag & 0xFF00FF00);
}

// Bilinear: both rows, then between them.
static inline FxU32 _Bilerp(FxU32 t00, FxU32 t10, FxU32 t01, FxU32 t11, int fx, int fy)
{
    return _Lerp8888(_Lerp8888(t00, t10, fx), _Lerp8888(t01, t11, fx), fy);
}

// The texel of a unit's level at (s, t).
__attribute__((always_inline)) static inline FxU32 _Fetch(const GlideTmuPipe_t& u, int level, int bBilinear,
                                                          float s, float t)
{
    const GlideLevel_t& lv = u.pTex->level[level];
    int32_t x = _TexelPos(s * _aLevelScale[level]), y = _TexelPos(t * _aLevelScale[level]);
    if (!bBilinear)
        return lv.pTexels[_Address(y >> 8, lv.h, u.bClampT) * lv.w + _Address(x >> 8, lv.w, u.bClampS)];
    x -= 128, y -= 128;
    const int fx = x & 0xFF, fy = y & 0xFF;
    x >>= 8, y >>= 8;
    const int x0 = _Address(x, lv.w, u.bClampS), x1 = _Address(x + 1, lv.w, u.bClampS);
    const FxU32* r0 = lv.pTexels + _Address(y, lv.h, u.bClampT) * lv.w;
    const FxU32* r1 = lv.pTexels + _Address(y + 1, lv.h, u.bClampT) * lv.w;
    return _Bilerp(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
}

// A unit's texel at (s, t); with the level of detail in use *pFraction gets the weight of the odd level
// of the two around it (0..255).
static inline FxU32 _SampleUnit(const GlideTmuPipe_t& u, float s, float t, int32_t lod, int* pFraction)
{
    const GlideTexture_t* tex = u.pTex;
    if (!tex)
        return 0xFFFFFFFFu;
    if (!u.bNeedLod)
        return _Fetch(u, tex->firstLod, u.bBilinearMin, s, t);
    int32_t l = lod + u.lodBias;
    const int32_t lo = tex->largeLod << 23, hi = tex->smallLod << 23;
    const int bBilinear = l <= lo ? u.bBilinearMag : u.bBilinearMin;
    l = l < lo ? lo : (l > hi ? hi : l);
    const int n = l >> 23, f = (l >> 15) & 0xFF;
    *pFraction = n & 1 ? 255 - f : f;
    int level = tex->firstLod;
    if (u.bMipmap)
    {
        const int step = tex->lodStep;
        if (u.bLodBlend && step == 2)
            level = (n - tex->firstLod) & 1 ? n + 1 : n;
        else // the nearest stored level
            level = tex->firstLod + step * ((l - (tex->firstLod << 23) + (step << 22)) >> (22 + step));
        level = level < tex->firstLod ? tex->firstLod : (level > tex->lastLod ? tex->lastLod : level);
    }
    return _Fetch(u, level, bBilinear, s, t);
}

// A unit's texture combine of its own texel (local) and the next unit's output (other).
static FxU32 _UnitCombine(const GlideTmuPipe_t& u, FxU32 local, FxU32 other, int32_t lod, int fraction)
{
    const int la = (int)(local >> 24), oa = (int)(other >> 24);
    int detail = 0;
    if (u.bNeedLod)
    {
        const int64_t d = ((((int64_t)u.detailBias << 23) - lod - u.lodBias) << u.detailScale) >> 23;
        detail = d < 0 ? 0 : (d > u.detailMax ? u.detailMax : (int)d);
    }
    FxU32 out =
        (FxU32)_Combine(u.alpha, oa, la, la, _FactorInput(u.alpha.factor, la, oa, la, detail, fraction))
        << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int lc = _Channel(local, shift);
        out |= (FxU32)_Combine(u.rgb, _Channel(other, shift), lc, la,
                               _FactorInput(u.rgb.factor, lc, oa, la, detail, fraction))
               << shift;
    }
    return out;
}

// The texture colour at pixel i of the span: unit 0's output.
FxU32 glide_TexturePixel(const GlidePipe_t* p, const GlideSpan_t* s, int i)
{
    const float fi = (float)i;
    float oow = s->oow + s->doow * fi;
    oow = !(oow > 0x1p-60f) ? 0x1p-60f : (oow > 0x1p60f ? 0x1p60f : oow);
    const float w = 1.0f / oow;
    const GlideTmuPipe_t& u0 = p->tmu[0];
    if (p->texKind == GLIDE_TEX_UNIT0 && !p->bNeedLod && u0.pTex) // one unit, one level: the common case
        return _Fetch(u0, u0.pTex->firstLod, u0.bBilinearMin, (s->sow[0] + s->dsow[0] * fi) * w,
                      (s->tow[0] + s->dtow[0] * fi) * w);
    float sc[2], tc[2];
    int32_t lod[2] = {0, 0};
    for (int c = 0; c < p->nCoordSets; ++c)
    {
        sc[c] = (s->sow[c] + s->dsow[c] * fi) * w;
        tc[c] = (s->tow[c] + s->dtow[c] * fi) * w;
        if (p->bNeedLod)
            lod[c] = _Lod(s, c, fi, oow);
    }
    const GlideTmuPipe_t& u1 = p->tmu[1];
    int f0 = 0, f1 = 0;
    if (p->texKind == GLIDE_TEX_UNIT0)
        return _SampleUnit(u0, sc[0], tc[0], lod[0], &f0);
    const int c1 = u1.coordSet;
    if (p->texKind == GLIDE_TEX_UNIT1)
        return _SampleUnit(u1, sc[c1], tc[c1], lod[c1], &f1);
    if (p->texKind == GLIDE_TEX_LODBLEND) // the general combine's result, in one step
    {
        const FxU32 texel0 = _SampleUnit(u0, sc[0], tc[0], lod[0], &f0);
        const FxU32 texel1 = _SampleUnit(u1, sc[c1], tc[c1], lod[c1], &f1);
        return _Lerp8888(texel0, texel1, _Scale(u0.rgb.oneMinus ? 255 - f0 : f0));
    }
    FxU32 other = 0;
    if (p->nUnits > 1)
    {
        const FxU32 texel1 = u1.bReadsLocal ? _SampleUnit(u1, sc[c1], tc[c1], lod[c1], &f1) : 0;
        other = _UnitCombine(u1, texel1, 0, lod[c1], f1);
    }
    const FxU32 texel0 = u0.bReadsLocal ? _SampleUnit(u0, sc[0], tc[0], lod[0], &f0) : 0;
    return _UnitCombine(u0, texel0, other, lod[0], f0);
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
        const FxU32 texel = p->bUsesTexture ? glide_TexturePixel(p, s, i) : 0xFFFFFFFFu;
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
        const int bLocalConst =
            p->bAlphaItrgb ? (texel & 0x80000000u) != 0 : cc.localSel == GR_COMBINE_LOCAL_CONSTANT;
        const FxU32 cLocal = bLocalConst ? cons : iter;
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
            glide_BlendGeneral(p, pc[i], alpha, cr, cg, cb, rgb[0], rgb[1], rgb[2]);
        if (p->bColorMask)
            pc[i] = _Dither(d5, d6, s->x + i, cr, cg, cb);
        if (p->bDepth && p->depthMask)
            pz[i] = (FxU16)d;
    }
}

// Short untextured spans one pixel at a time, by [depth][fog][blend][alpha test].
#define _SHORT_TEST(D, F, B)                                                                                 \
    {                                                                                                        \
        _SpanIter<D, F, B, false>, _SpanIter<D, F, B, true>                                                  \
    }
#define _SHORT_BLEND(D, F)                                                                                   \
    {                                                                                                        \
        _SHORT_TEST(D, F, GLIDE_BLEND_OFF), _SHORT_TEST(D, F, GLIDE_BLEND_ALPHA),                            \
            _SHORT_TEST(D, F, GLIDE_BLEND_GENERAL)                                                           \
    }
static const GlideSpanFn_t _aShortSpans[2][2][3][2] = {
    {_SHORT_BLEND(false, false), _SHORT_BLEND(false, true)},
    {_SHORT_BLEND(true, false), _SHORT_BLEND(true, true)}};
#undef _SHORT_TEST
#undef _SHORT_BLEND

// ---------------------------------------------------------------------------------------------------
// Building the pipe
// ---------------------------------------------------------------------------------------------------

GlideCombine_t glide_CompileCombine(int function, int factor, int local, int other, int invert)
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

// The textured spans' colour kind for the colour combine, -1 when they cannot run it.
static int _TexColorKind(const GlidePipe_t* p, int otherSel)
{
    const GlideCombine_t& c = p->cc;
    if (c.otherSel != otherSel || c.invert || c.subLocal || p->bAlphaItrgb ||
        (c.localSel != GR_COMBINE_LOCAL_ITERATED && c.localSel != GR_COMBINE_LOCAL_CONSTANT))
        return -1;
    if (c.zeroOther) // "local": the texture feeds the alpha combine alone
        return c.add == 1 && otherSel == GR_COMBINE_OTHER_TEXTURE ? GLIDE_TC_ITER : -1;
    const int bOne = c.factor == 0 && c.oneMinus, bLocal = c.factor == GR_COMBINE_FACTOR_LOCAL && !c.oneMinus;
    if (bOne && c.add == 0)
        return GLIDE_TC_TEX;
    if (bOne && c.add == 1)
        return GLIDE_TC_TEX_ADD_LOCAL;
    if (bLocal && c.add == 0)
        return GLIDE_TC_TEX_X_LOCAL;
    if (bLocal && c.add == 2)
        return GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA;
    return -1;
}

// The textured spans' alpha kind for the alpha combine (with texFixedAlpha), -1 when they cannot run it.
static int _TexAlphaKind(GlidePipe_t* p, int bAlphaUsed)
{
    const GlideCombine_t& c = p->ac;
    int value = -1;
    if (!bAlphaUsed || _CombineKind(c, &value) == GLIDE_SRC_CONSTANT)
    {
        p->texFixedAlpha = value >= 0 ? value : p->constA;
        return GLIDE_TA_FIXED;
    }
    if (c.invert || (c.localSel != GR_COMBINE_LOCAL_ITERATED && c.localSel != GR_COMBINE_LOCAL_CONSTANT))
        return -1;
    const int bOne = c.factor == 0 && c.oneMinus, bFactor = !c.oneMinus && c.add == 0;
    if (c.subLocal) // (other - local) x one: a difference of 0..255 values, held at 0 from below
        return c.otherSel == GR_COMBINE_OTHER_TEXTURE && !c.zeroOther && bOne && c.add == 0
                   ? GLIDE_TA_TEX_SUB_LOCAL
                   : -1;
    if (c.zeroOther)
        return c.add == 1 ? GLIDE_TA_LOCAL : -1;
    if (c.otherSel == GR_COMBINE_OTHER_TEXTURE && bOne && c.add == 0)
        return GLIDE_TA_TEX;
    if (c.otherSel == GR_COMBINE_OTHER_TEXTURE && bFactor &&
        (c.factor == GR_COMBINE_FACTOR_LOCAL || c.factor == GR_COMBINE_FACTOR_LOCAL_ALPHA))
        return GLIDE_TA_TEX_X_LOCAL;
    if (c.otherSel == GR_COMBINE_OTHER_CONSTANT && bFactor && c.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA)
        return GLIDE_TA_CONST_X_TEX;
    return -1;
}

// How the textured spans fetch their texels: in runs when one unit's single level delivers them.
static int _TexFetchKind(const GlidePipe_t* p)
{
    if (p->texKind == GLIDE_TEX_LODBLEND)
        return GLIDE_TF_LOD;
    if (p->texKind != GLIDE_TEX_UNIT0 && p->texKind != GLIDE_TEX_UNIT1)
        return GLIDE_TF_PIXEL;
    const GlideTmuPipe_t& u = p->tmu[p->texKind == GLIDE_TEX_UNIT1];
    if (!u.pTex)
        return GLIDE_TF_PIXEL;
    if (u.bNeedLod)
        return GLIDE_TF_LOD;
    return u.bBilinearMin ? GLIDE_TF_BILINEAR : GLIDE_TF_POINT;
}

static int _BlendUsesSourceAlpha(int code)
{
    return code == GR_BLEND_SRC_ALPHA || code == GR_BLEND_ONE_MINUS_SRC_ALPHA;
}

static void _BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels, int pixelPath)
{
    // Buffer pointers survive a rebuild: glide_PreparePipe sets them.
    FxU16* pColor = p->pColor;
    FxU16* pDepth = p->pDepth;
    const int stride = p->stride;
    memset(p, 0, sizeof(*p));
    p->pColor = pColor, p->pDepth = pDepth, p->stride = stride;

    p->cc = glide_CompileCombine(st->ccFunction, st->ccFactor, st->ccLocal, st->ccOther, st->ccInvert);
    p->ac = glide_CompileCombine(st->acFunction, st->acFactor, st->acLocal, st->acOther, st->acInvert);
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
    p->ditherMode = dither;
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
    p->bUsesTexture = p->cc.otherSel == GR_COMBINE_OTHER_TEXTURE ||
                      p->ac.otherSel == GR_COMBINE_OTHER_TEXTURE ||
                      p->cc.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA ||
                      p->ac.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA || st->bAlphaItrgb;
    glide_BuildTexturePipe(p, st);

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
    const GlideSpanTable_t* lanes = pixelPath == GLIDESIM_PATH_AVX2   ? glide_SpanTableAvx2()
                                    : pixelPath == GLIDESIM_PATH_SSE2 ? glide_SpanTableSse2()
                                                                      : NULL;
    if (!lanes) // every pixel through every unit and combine
    {
        p->bDrawNothing = 0;
        p->bNeedRgb = p->bNeedAlpha = 1;
        p->pfnSpan = _SpanGeneral;
        return;
    }

    const int texColor = p->bUsesTexture ? _TexColorKind(p, GR_COMBINE_OTHER_TEXTURE) : -1;
    const int texAlpha = p->bUsesTexture ? _TexAlphaKind(p, bAlphaUsed) : -1;
    if (texColor >= 0 && texAlpha >= 0 && p->bColorMask)
    {
        p->texAlphaKind = texAlpha;
        p->bNeedRgb = texColor != GLIDE_TC_TEX && p->cc.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->bNeedAlpha = (texAlpha == GLIDE_TA_TEX_X_LOCAL || texAlpha == GLIDE_TA_LOCAL ||
                         texAlpha == GLIDE_TA_TEX_SUB_LOCAL || texColor == GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA) &&
                        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->pfnSpan = lanes->tex[p->bFog][blend][texColor][_TexFetchKind(p)];
        return;
    }
    // The same shapes with the constant colour as the other input (the untextured mesh default), when the
    // alpha combine needs no texture either.
    const int constColor = !p->bUsesTexture && !bFastColor ? _TexColorKind(p, GR_COMBINE_OTHER_CONSTANT) : -1;
    const int constAlpha = constColor >= 0 ? _TexAlphaKind(p, bAlphaUsed) : -1;
    const int bPlainLocalAlpha =
        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED || p->ac.localSel == GR_COMBINE_LOCAL_CONSTANT;
    if ((constAlpha == GLIDE_TA_LOCAL || constAlpha == GLIDE_TA_FIXED) && bPlainLocalAlpha && bChromaOnce &&
        p->bColorMask)
    {
        p->texAlphaKind = constAlpha;
        p->bNeedRgb = constColor != GLIDE_TC_TEX && p->cc.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->bNeedAlpha = (constAlpha == GLIDE_TA_LOCAL || constColor == GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA) &&
                        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->pfnSpan = lanes->constOther[p->bFog][blend][constColor];
        return;
    }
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
        p->pfnSpan = p->bDepth ? lanes->flatDepth : _SpanFlat<false>;
        return;
    }
    p->texAlphaKind = GLIDE_TA_LOCAL;
    p->pfnSpan = lanes->iter[p->bFog][blend];
    // The plain Gouraud state (its colour is iterated: a constant one took the flat spans above) draws
    // whole rows together.
    if (!p->bFog && blend == GLIDE_BLEND_OFF && !bAlphaTest)
        p->pfnRows = lanes->rows[p->bDepth];
    else
        p->pfnShortSpan = _aShortSpans[p->bDepth][p->bFog][blend][bAlphaTest];
}

int glide_BestPixelPath(void)
{
#if defined(__x86_64__) || defined(__i386__)
    static const int best = glide_SpanTableAvx2() && __builtin_cpu_supports("avx2") ? GLIDESIM_PATH_AVX2
                            : glide_SpanTableSse2()                                 ? GLIDESIM_PATH_SSE2
                                                                                    : GLIDESIM_PATH_SIMPLE;
    return best;
#else
    return glide_SpanTableSse2() ? GLIDESIM_PATH_SSE2 : GLIDESIM_PATH_SIMPLE;
#endif
}

void glide_BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels, int pixelPath)
{
    _BuildPipe(p, st, pFogLevels, pixelPath);
    if (!p->pfnShortSpan)
        p->pfnShortSpan = p->pfnSpan;
}
