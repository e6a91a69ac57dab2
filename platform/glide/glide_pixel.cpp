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
#include <emmintrin.h>

FxU8 Glide_dither5[3][4][4][256];
FxU8 Glide_dither6[3][4][4][256];
alignas(16) static FxU16 _aDitherLanes[3][4][4][8]; // c = 255 t / 16 for eight pixels from x & 3 on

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
                    _aDitherLanes[mode][y][x][k] = (FxU16)(_Threshold(mode, x + k, y) * 255 / 16);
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
                _BlendGeneral(p, pc[i], ca, cr, cg, cb, pr, pg, pb);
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
    __m128 x = _mm_set_ss(v * 256.0f);
    x = _mm_max_ss(x, _mm_set_ss(-0x1p30f)); // NaN gives the second operand
    x = _mm_min_ss(x, _mm_set_ss(0x1p30f));
    return _mm_cvttss_si32(x);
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

// _Lerp8888(_Lerp8888(t00, t10, fx), _Lerp8888(t01, t11, fx), fy), both rows at once in 16-bit lanes.
static inline FxU32 _Bilerp(FxU32 t00, FxU32 t10, FxU32 t01, FxU32 t11, int fx, int fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i left =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)t00), _mm_cvtsi32_si128((int)t01)), zero);
    const __m128i right =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)t10), _mm_cvtsi32_si128((int)t11)), zero);
    const __m128i rows =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16((short)(256 - fx))),
                                     _mm_mullo_epi16(right, _mm_set1_epi16((short)fx))),
                       8);
    const __m128i v = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(rows, _mm_set1_epi16((short)(256 - fy))),
                      _mm_mullo_epi16(_mm_unpackhi_epi64(rows, rows), _mm_set1_epi16((short)fy))),
        8);
    return (FxU32)_mm_cvtsi128_si32(_mm_packus_epi16(v, v));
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
__attribute__((always_inline)) static inline FxU32 _TexturePixel(const GlidePipe_t* p, const GlideSpan_t* s,
                                                                 int i)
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

// ---------------------------------------------------------------------------------------------------
// Runs of texels from one unit's single level (no level of detail), four pixels at a time. Each lane
// takes the same float operations in the same order as _TexturePixel and _Fetch (packed SSE operations
// round per lane as the scalar ones do), so the texels are the same.
// ---------------------------------------------------------------------------------------------------

enum _TexFetch_e
{
    _TF_PIXEL,    // per pixel through _TexturePixel
    _TF_POINT,    // one unit's one level, point sampled
    _TF_BILINEAR, // one unit's one level, bilinear
    _TF_LOD,      // one unit with the level of detail, or a split chain blended by the LOD fraction
    _TF_NONE,     // no texture: the iterated colour
};

#define _TEX_RUN 64 // pixels fetched ahead of the colour stage

// _Address on four lanes; nMinus1 holds the level's side minus one.
static inline __m128i _Address4(__m128i x, __m128i nMinus1, int bClamp)
{
    if (!bClamp)
        return _mm_and_si128(x, nMinus1);
    x = _mm_and_si128(x, _mm_cmpgt_epi32(x, _mm_set1_epi32(-1)));
    const __m128i over = _mm_cmpgt_epi32(x, nMinus1);
    return _mm_or_si128(_mm_and_si128(over, nMinus1), _mm_andnot_si128(over, x));
}

// _TexelPos on four lanes.
static inline __m128i _TexelPos4(__m128 v)
{
    __m128 x = _mm_mul_ps(v, _mm_set1_ps(256.0f));
    x = _mm_max_ps(x, _mm_set1_ps(-0x1p30f));
    x = _mm_min_ps(x, _mm_set1_ps(0x1p30f));
    return _mm_cvttps_epi32(x);
}

// _Lerp8888 of four pixels (f 0..256 in four lanes): per pixel a's and b's bytes interleaved as 16-bit
// pairs, multiplied and summed with the pair (256 - f, f) by one multiply-add. Every sum stays below
// 2^16, so the results are _Lerp8888's.
static inline __m128i _Lerp4(__m128i a, __m128i b, __m128i f)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), f), _mm_slli_epi32(f, 16));
    const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
    const __m128i s0 =
        _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), _mm_shuffle_epi32(w, 0x00)), 8);
    const __m128i s1 =
        _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), _mm_shuffle_epi32(w, 0x55)), 8);
    const __m128i s2 =
        _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), _mm_shuffle_epi32(w, 0xAA)), 8);
    const __m128i s3 =
        _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), _mm_shuffle_epi32(w, 0xFF)), 8);
    return _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
}

// _Bilerp of four pixels (weights 0..255): both rows, then between them; each step exact as above.
static inline __m128i _Bilerp4(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i fx, __m128i fy)
{
    return _Lerp4(_Lerp4(t00, t10, fx), _Lerp4(t01, t11, fx), fy);
}

// w = 1 / oow of four pixels at fi, oow held as in _TexturePixel (*pOow gets it).
static inline __m128 _W4(__m128 oow0, __m128 doow, __m128 fi, __m128* pOow)
{
    const __m128 oow = _mm_add_ps(oow0, _mm_mul_ps(doow, fi));
    *pOow = _mm_min_ps(_mm_max_ps(oow, _mm_set1_ps(0x1p-60f)), _mm_set1_ps(0x1p60f));
    return _mm_div_ps(_mm_set1_ps(1.0f), *pOow);
}

// Stores the first n (1.., at most 4) of four texels.
static inline void _StoreTexels(FxU32* p, __m128i v, int n)
{
    if (n >= 4)
    {
        _mm_storeu_si128((__m128i*)p, v);
        return;
    }
    alignas(16) FxU32 tail[4];
    _mm_store_si128((__m128i*)tail, v);
    memcpy(p, tail, (size_t)n * sizeof(*p));
}

// _Bilerp4 of four pixels whose right texels follow their left ones in memory: i0, i1 the indices of the
// left texels in the two rows. Per pixel one 8-byte load per row brings both texels; two pixels' channels
// fill a register of 16-bit lanes, each lane a (256 - f) + b f as _Lerp8888 takes it (below 2^16), then
// >> 8: first along both rows, then between them.
static inline __m128i _BilerpPairs4(const FxU32* pTexels, __m128i i0, __m128i i1, __m128i fx, __m128i fy)
{
    const __m128i zero = _mm_setzero_si128(), c256 = _mm_set1_epi16(256);
    // Each pixel's weight over its four channels: pixels 0 and 1 in one register, 2 and 3 in another.
    const __m128i f16 = _mm_packs_epi32(fx, fy); // fx0..fx3 fy0..fy3
    const __m128i wx = _mm_unpacklo_epi16(f16, f16), wy = _mm_unpackhi_epi16(f16, f16);
    const __m128i fx01 = _mm_unpacklo_epi32(wx, wx), fx23 = _mm_unpackhi_epi32(wx, wx);
    const __m128i fy01 = _mm_unpacklo_epi32(wy, wy), fy23 = _mm_unpackhi_epi32(wy, wy);
    alignas(16) int32_t a[4], b[4];
    _mm_store_si128((__m128i*)a, i0);
    _mm_store_si128((__m128i*)b, i1);
    auto lerp = [](__m128i l, __m128i r, __m128i f, __m128i g) // l (256 - f) + r f, >> 8; g = 256 - f
    { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, g), _mm_mullo_epi16(r, f)), 8); };
    auto row = [&](const int32_t* idx, int k, __m128i f, __m128i g) // pixels k, k + 1 of one row
    {
        const __m128i t = _mm_unpacklo_epi32(_mm_loadl_epi64((const __m128i*)(pTexels + idx[k])),
                                             _mm_loadl_epi64((const __m128i*)(pTexels + idx[k + 1])));
        return lerp(_mm_unpacklo_epi8(t, zero), _mm_unpackhi_epi8(t, zero), f, g);
    };
    auto pair = [&](int k, __m128i f, __m128i g)
    {
        const __m128i gx = _mm_sub_epi16(c256, f), gy = _mm_sub_epi16(c256, g);
        return lerp(row(a, k, f, gx), row(b, k, f, gx), g, gy);
    };
    return _mm_packus_epi16(pair(0, fx01, fy01), pair(2, fx23, fy23));
}

// Bilinear texels of four pixels from one level: x, y the texels left of and below the sample points (in
// the lanes), fx, fy the weights. When no lane's right texel wraps or is held at an edge, both texels of a
// row are read at once.
struct _LevelLanes_t
{
    const FxU32* pTexels;
    __m128i wMask, hMask, rowShift; // sides minus one; log2 of the width
};
static inline _LevelLanes_t _LevelLanes(const GlideLevel_t& v)
{
    return _LevelLanes_t{v.pTexels, _mm_set1_epi32(v.w - 1), _mm_set1_epi32(v.h - 1),
                         _mm_cvtsi32_si128(__builtin_ctz((unsigned)v.w))}; // sides are powers of two
}
__attribute__((always_inline)) static inline __m128i
_Bilinear4(const _LevelLanes_t& v, __m128i x, __m128i y, __m128i fx, __m128i fy, int bClampS, int bClampT)
{
    const __m128i one = _mm_set1_epi32(1);
    const __m128i x0 = _Address4(x, v.wMask, bClampS),
                  x1 = _Address4(_mm_add_epi32(x, one), v.wMask, bClampS);
    const __m128i r0 = _mm_sll_epi32(_Address4(y, v.hMask, bClampT), v.rowShift);
    const __m128i r1 = _mm_sll_epi32(_Address4(_mm_add_epi32(y, one), v.hMask, bClampT), v.rowShift);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one))) == 0xFFFF)
        return _BilerpPairs4(v.pTexels, _mm_add_epi32(r0, x0), _mm_add_epi32(r1, x0), fx, fy);
    alignas(16) int32_t i00[4], i10[4], i01[4], i11[4];
    _mm_store_si128((__m128i*)i00, _mm_add_epi32(r0, x0));
    _mm_store_si128((__m128i*)i10, _mm_add_epi32(r0, x1));
    _mm_store_si128((__m128i*)i01, _mm_add_epi32(r1, x0));
    _mm_store_si128((__m128i*)i11, _mm_add_epi32(r1, x1));
    auto gather = [&](const int32_t* idx)
    {
        return _mm_set_epi32((int)v.pTexels[idx[3]], (int)v.pTexels[idx[2]], (int)v.pTexels[idx[1]],
                             (int)v.pTexels[idx[0]]);
    };
    return _Bilerp4(gather(i00), gather(i10), gather(i01), gather(i11), fx, fy);
}

// Four lanes of what _TexturePixel computes before sampling: texture coordinates and levels of detail.
struct _Coords4_t
{
    __m128 s[2], t[2];
    __m128i lod[2];
};

// _Lod on four lanes (oow held as in _TexturePixel); a / 2 rounds toward zero as in C.
static inline __m128i _Lod4(const GlideSpan_t* s, int c, __m128 fi, __m128 oow)
{
    const __m128 ks = _mm_add_ps(_mm_set1_ps(s->ks[c]), _mm_mul_ps(_mm_set1_ps(s->dks[c]), fi));
    const __m128 kt = _mm_add_ps(_mm_set1_ps(s->kt[c]), _mm_mul_ps(_mm_set1_ps(s->dkt[c]), fi));
    const __m128 m = _mm_max_ps(_mm_set1_ps(s->kx2[c]), _mm_add_ps(_mm_mul_ps(ks, ks), _mm_mul_ps(kt, kt)));
    const __m128i one = _mm_set1_epi32(0x3F800000);
    const __m128i a = _mm_sub_epi32(_mm_and_si128(_mm_castps_si128(m), _mm_set1_epi32(0x7FFFFFFF)), one);
    const __m128i half = _mm_srai_epi32(_mm_add_epi32(a, _mm_srli_epi32(a, 31)), 1);
    return _mm_sub_epi32(half, _mm_slli_epi32(_mm_sub_epi32(_mm_castps_si128(oow), one), 1));
}

// A unit's registers in lanes, as _SampleUnit4 reads them: built once per run of pixels.
struct _UnitLanes_t
{
    const GlideTmuPipe_t* u;
    __m128i first, last, bilinearMin, bilinearMag, lodBias, lo, hi, firstLod23, halfStep;
};

static inline _UnitLanes_t _UnitLanes(const GlideTmuPipe_t& u)
{
    _UnitLanes_t k = {};
    k.u = &u;
    const GlideTexture_t* tex = u.pTex;
    if (!tex)
        return k;
    k.first = _mm_set1_epi32(tex->firstLod), k.last = _mm_set1_epi32(tex->lastLod);
    k.bilinearMin = _mm_set1_epi32(u.bBilinearMin ? -1 : 0),
    k.bilinearMag = _mm_set1_epi32(u.bBilinearMag ? -1 : 0);
    k.lodBias = _mm_set1_epi32(u.lodBias);
    k.lo = _mm_set1_epi32(tex->largeLod << 23), k.hi = _mm_set1_epi32(tex->smallLod << 23);
    k.firstLod23 = _mm_set1_epi32(tex->firstLod << 23), k.halfStep = _mm_set1_epi32(tex->lodStep << 22);
    return k;
}

// v held to lo..hi in four lanes.
static inline __m128i _Clamp4(__m128i v, __m128i lo, __m128i hi)
{
    const __m128i below = _mm_cmplt_epi32(v, lo), above = _mm_cmpgt_epi32(v, hi);
    v = _mm_or_si128(_mm_and_si128(below, lo), _mm_andnot_si128(below, v));
    return _mm_or_si128(_mm_and_si128(above, hi), _mm_andnot_si128(above, v));
}

// A unit's level of detail in four lanes as _SampleUnit takes it: lod biased and held to the unit's chain
// (l), the level it falls in (n) and the odd level's weight (fraction).
struct _UnitLod4_t
{
    __m128i l, n, fraction;
};
static inline _UnitLod4_t _UnitLod4(const _UnitLanes_t& k, __m128i lod)
{
    const __m128i l = _Clamp4(_mm_add_epi32(lod, k.lodBias), k.lo, k.hi);
    const __m128i n = _mm_srai_epi32(l, 23), f = _mm_and_si128(_mm_srai_epi32(l, 15), _mm_set1_epi32(0xFF));
    const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(n, _mm_set1_epi32(1)));
    return _UnitLod4_t{
        l, n,
        _mm_or_si128(_mm_and_si128(odd, _mm_sub_epi32(_mm_set1_epi32(255), f)), _mm_andnot_si128(odd, f))};
}

// The stored level a split chain's unit reads at level n: n, or the next one when n is not among its
// levels, held to the levels it stores.
static inline __m128i _SplitLevel4(const _UnitLanes_t& k, __m128i n)
{
    const __m128i oddFromFirst = _mm_and_si128(_mm_sub_epi32(n, k.first), _mm_set1_epi32(1));
    return _Clamp4(_mm_add_epi32(n, oddFromFirst), k.first, k.last);
}

// A unit's texels of four pixels at (sc, tc) from the lanes' levels, bilinear in the lanes whose mask is
// set, as _Fetch takes them.
__attribute__((always_inline)) static inline __m128i _LevelTexels4(const GlideTmuPipe_t& u, __m128i level,
                                                                   __m128i bilinear, __m128 sc, __m128 tc)
{
    const GlideTexture_t* tex = u.pTex;
    // Texel positions in the lanes' levels: scaled by 2^-level, exactly as by _aLevelScale.
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127), level), 23));
    __m128i x = _TexelPos4(_mm_mul_ps(sc, scale)), y = _TexelPos4(_mm_mul_ps(tc, scale));
    // Point-sampled lanes take the texel under the position with weights 0: the same texel.
    const __m128i half = _mm_and_si128(bilinear, _mm_set1_epi32(128));
    x = _mm_sub_epi32(x, half), y = _mm_sub_epi32(y, half);
    const __m128i fx = _mm_and_si128(_mm_and_si128(x, bilinear), _mm_set1_epi32(0xFF));
    const __m128i fy = _mm_and_si128(_mm_and_si128(y, bilinear), _mm_set1_epi32(0xFF));
    x = _mm_srai_epi32(x, 8), y = _mm_srai_epi32(y, 8);
    alignas(16) int32_t xi[4], yi[4], lv[4];
    _mm_store_si128((__m128i*)lv, level);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(level, _mm_shuffle_epi32(level, 0))) == 0xFFFF)
        return _Bilinear4(_LevelLanes(tex->level[lv[0]]), x, y, fx, fy, u.bClampS,
                          u.bClampT); // one level: the common case
    alignas(16) FxU32 t00[4], t10[4], t01[4], t11[4];
    _mm_store_si128((__m128i*)xi, x);
    _mm_store_si128((__m128i*)yi, y);
    for (int j = 0; j < 4; ++j)
    {
        const GlideLevel_t& v = tex->level[lv[j]];
        const int x0 = _Address(xi[j], v.w, u.bClampS), x1 = _Address(xi[j] + 1, v.w, u.bClampS);
        const FxU32* r0 = v.pTexels + _Address(yi[j], v.h, u.bClampT) * v.w;
        const FxU32* r1 = v.pTexels + _Address(yi[j] + 1, v.h, u.bClampT) * v.w;
        t00[j] = r0[x0], t10[j] = r0[x1], t01[j] = r1[x0], t11[j] = r1[x1];
    }
    auto load = [](const FxU32* v) { return _mm_load_si128((const __m128i*)v); };
    return _Bilerp4(load(t00), load(t10), load(t01), load(t11), fx, fy);
}

// A unit's texels of four pixels, as _SampleUnit gives them; *pFraction gets the odd level's weights.
__attribute__((always_inline)) static inline __m128i _SampleUnit4(const _UnitLanes_t& k, __m128 sc, __m128 tc,
                                                                  __m128i lod, __m128i* pFraction)
{
    const GlideTmuPipe_t& u = *k.u;
    const GlideTexture_t* tex = u.pTex;
    if (!tex)
        return _mm_set1_epi32(-1);
    __m128i level = k.first;
    __m128i bilinear = k.bilinearMin;
    if (u.bNeedLod)
    {
        const _UnitLod4_t d = _UnitLod4(k, lod);
        const __m128i minified = _mm_cmpgt_epi32(_mm_add_epi32(lod, k.lodBias), k.lo);
        bilinear =
            _mm_or_si128(_mm_and_si128(minified, k.bilinearMin), _mm_andnot_si128(minified, k.bilinearMag));
        *pFraction = d.fraction;
        if (u.bMipmap && u.bLodBlend && tex->lodStep == 2)
            level = _SplitLevel4(k, d.n);
        else if (u.bMipmap)
        {
            const int step = tex->lodStep;
            const __m128i nearest =
                _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(d.l, k.firstLod23), k.halfStep), 22 + step);
            level = _Clamp4(_mm_add_epi32(level, _mm_slli_epi32(nearest, step - 1)), k.first, k.last);
        }
    }
    return _LevelTexels4(u, level, bilinear, sc, tc);
}

// Texels of a run as _FetchRunLod takes them from a chain split over the two units (even levels on one,
// odd ones on the other) that both read one coordinate set with one bias and chain, filtered bilinear
// (bSplitTwins): the coordinates, the level of detail, its fraction and both units' levels are taken once.
static void _FetchRunSplit(const GlidePipe_t* p, const GlideSpan_t* s, int i0, int m, FxU32* pOut)
{
    const _UnitLanes_t u0 = _UnitLanes(p->tmu[0]), u1 = _UnitLanes(p->tmu[1]);
    const int c = p->tmu[0].coordSet;
    const __m128 oow0 = _mm_set1_ps(s->oow), doow = _mm_set1_ps(s->doow);
    const __m128 sow = _mm_set1_ps(s->sow[c]), dsow = _mm_set1_ps(s->dsow[c]);
    const __m128 tow = _mm_set1_ps(s->tow[c]), dtow = _mm_set1_ps(s->dtow[c]);
    const __m128i bilinear = _mm_set1_epi32(-1), c255 = _mm_set1_epi32(255);
    const int bOneMinus = p->tmu[0].rgb.oneMinus;
    __m128i iv = _mm_add_epi32(_mm_set1_epi32(i0), _mm_set_epi32(3, 2, 1, 0));
    for (int k = 0; k < m; k += 4, iv = _mm_add_epi32(iv, _mm_set1_epi32(4)))
    {
        const __m128 fi = _mm_cvtepi32_ps(iv);
        __m128 oow;
        const __m128 w = _W4(oow0, doow, fi, &oow);
        const __m128 sc = _mm_mul_ps(_mm_add_ps(sow, _mm_mul_ps(dsow, fi)), w);
        const __m128 tc = _mm_mul_ps(_mm_add_ps(tow, _mm_mul_ps(dtow, fi)), w);
        const _UnitLod4_t d = _UnitLod4(u0, _Lod4(s, c, fi, oow));
        const __m128i texel0 = _LevelTexels4(p->tmu[0], _SplitLevel4(u0, d.n), bilinear, sc, tc);
        const __m128i texel1 = _LevelTexels4(p->tmu[1], _SplitLevel4(u1, d.n), bilinear, sc, tc);
        const __m128i f0 = bOneMinus ? _mm_sub_epi32(c255, d.fraction) : d.fraction;
        _StoreTexels(pOut + k, _Lerp4(texel0, texel1, _mm_add_epi32(f0, _mm_srli_epi32(f0, 7))), m - k);
    }
}

// Texels of pixels i0 .. i0 + m - 1 of the span (m <= _TEX_RUN) from one unit with the level of detail in
// use, or from a chain split over two units blended by the LOD fraction, four pixels at a time.
static void _FetchRunLod(const GlidePipe_t* p, const GlideSpan_t* s, int i0, int m, FxU32* pOut)
{
    if (p->bSplitTwins)
    {
        _FetchRunSplit(p, s, i0, m, pOut);
        return;
    }
    const __m128 oow0 = _mm_set1_ps(s->oow), doow = _mm_set1_ps(s->doow);
    const _UnitLanes_t u0 = _UnitLanes(p->tmu[0]), u1 = _UnitLanes(p->tmu[1]);
    __m128i iv = _mm_add_epi32(_mm_set1_epi32(i0), _mm_set_epi32(3, 2, 1, 0));
    for (int k = 0; k < m; k += 4, iv = _mm_add_epi32(iv, _mm_set1_epi32(4)))
    {
        const __m128 fi = _mm_cvtepi32_ps(iv);
        __m128 oow;
        const __m128 w = _W4(oow0, doow, fi, &oow);
        _Coords4_t c;
        for (int set = 0; set < p->nCoordSets; ++set)
        {
            c.s[set] = _mm_mul_ps(
                _mm_add_ps(_mm_set1_ps(s->sow[set]), _mm_mul_ps(_mm_set1_ps(s->dsow[set]), fi)), w);
            c.t[set] = _mm_mul_ps(
                _mm_add_ps(_mm_set1_ps(s->tow[set]), _mm_mul_ps(_mm_set1_ps(s->dtow[set]), fi)), w);
            c.lod[set] = p->bNeedLod ? _Lod4(s, set, fi, oow) : _mm_setzero_si128();
        }
        __m128i f0 = _mm_setzero_si128(), f1 = _mm_setzero_si128(), v;
        const int c1 = p->tmu[1].coordSet;
        if (p->texKind == GLIDE_TEX_UNIT0)
            v = _SampleUnit4(u0, c.s[0], c.t[0], c.lod[0], &f0);
        else if (p->texKind == GLIDE_TEX_UNIT1)
            v = _SampleUnit4(u1, c.s[c1], c.t[c1], c.lod[c1], &f1);
        else
        {
            const __m128i texel0 = _SampleUnit4(u0, c.s[0], c.t[0], c.lod[0], &f0);
            const __m128i texel1 = _SampleUnit4(u1, c.s[c1], c.t[c1], c.lod[c1], &f1);
            if (p->tmu[0].rgb.oneMinus)
                f0 = _mm_sub_epi32(_mm_set1_epi32(255), f0);
            v = _Lerp4(texel0, texel1, _mm_add_epi32(f0, _mm_srli_epi32(f0, 7)));
        }
        _StoreTexels(pOut + k, v, m - k);
    }
}

// Texels of pixels i0 .. i0 + m - 1 of the span (m <= _TEX_RUN) from unit u, reading coordinate set c.
template <int FETCH>
static void _FetchRun(const GlideTmuPipe_t& u, int c, const GlideSpan_t* s, int i0, int m, FxU32* pOut)
{
    const int level = u.pTex->firstLod;
    const GlideLevel_t& lv = u.pTex->level[level];
    const FxU32* texels = lv.pTexels;
    const _LevelLanes_t level4 = _LevelLanes(lv);
    const __m128 scale = _mm_set1_ps(_aLevelScale[level]);
    const __m128 oow0 = _mm_set1_ps(s->oow), doow = _mm_set1_ps(s->doow);
    const __m128 sow = _mm_set1_ps(s->sow[c]), dsow = _mm_set1_ps(s->dsow[c]);
    const __m128 tow = _mm_set1_ps(s->tow[c]), dtow = _mm_set1_ps(s->dtow[c]);
    const int bClampS = u.bClampS, bClampT = u.bClampT;
    __m128i iv = _mm_add_epi32(_mm_set1_epi32(i0), _mm_set_epi32(3, 2, 1, 0));
    for (int k = 0; k < m; k += 4, iv = _mm_add_epi32(iv, _mm_set1_epi32(4)))
    {
        const __m128 fi = _mm_cvtepi32_ps(iv);
        __m128 oow;
        const __m128 w = _W4(oow0, doow, fi, &oow);
        __m128i x = _TexelPos4(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(sow, _mm_mul_ps(dsow, fi)), w), scale));
        __m128i y = _TexelPos4(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(tow, _mm_mul_ps(dtow, fi)), w), scale));
        const int lanes = m - k < 4 ? m - k : 4;
        if (FETCH == _TF_POINT)
        {
            alignas(16) int32_t idx[4];
            const __m128i row =
                _mm_sll_epi32(_Address4(_mm_srai_epi32(y, 8), level4.hMask, bClampT), level4.rowShift);
            _mm_store_si128((__m128i*)idx,
                            _mm_add_epi32(row, _Address4(_mm_srai_epi32(x, 8), level4.wMask, bClampS)));
            for (int j = 0; j < lanes; ++j)
                pOut[k + j] = texels[idx[j]];
            continue;
        }
        x = _mm_sub_epi32(x, _mm_set1_epi32(128));
        y = _mm_sub_epi32(y, _mm_set1_epi32(128));
        const __m128i fx = _mm_and_si128(x, _mm_set1_epi32(0xFF)),
                      fy = _mm_and_si128(y, _mm_set1_epi32(0xFF));
        const __m128i v =
            _Bilinear4(level4, _mm_srai_epi32(x, 8), _mm_srai_epi32(y, 8), fx, fy, bClampS, bClampT);
        _StoreTexels(pOut + k, v, lanes);
    }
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
        const FxU32 texel = p->bUsesTexture ? _TexturePixel(p, s, i) : 0xFFFFFFFFu;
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
            _BlendGeneral(p, pc[i], alpha, cr, cg, cb, rgb[0], rgb[1], rgb[2]);
        if (p->bColorMask)
            pc[i] = _Dither(d5, d6, s->x + i, cr, cg, cb);
        if (p->bDepth && p->depthMask)
            pz[i] = (FxU16)d;
    }
}

// ---------------------------------------------------------------------------------------------------
// Textured spans: the combines in use with texture as the colour combine's other input. The span's
// iterated colour and alpha hold the combines' local values (constant ones with zero steps).
// ---------------------------------------------------------------------------------------------------

enum _TexColor_e
{
    _TC_TEX,                   // texture
    _TC_TEX_X_LOCAL,           // texture x local
    _TC_TEX_X_LOCAL_ADD_ALPHA, // texture x local + local alpha
    _TC_TEX_ADD_LOCAL,         // texture + local
    _TC_ITER,                  // the iterated (or constant) colour; texture, if fetched, for alpha alone
};

enum _TexAlpha_e
{
    _TA_TEX,           // texture alpha
    _TA_TEX_X_LOCAL,   // texture alpha x local alpha
    _TA_CONST_X_TEX,   // constant alpha x texture alpha
    _TA_LOCAL,         // local alpha
    _TA_FIXED,         // texFixedAlpha
    _TA_TEX_SUB_LOCAL, // texture alpha - local alpha, held at 0
};

// The channels of eight ARGB words (two registers of four) in 16-bit lanes, by three rounds of byte
// interleaving: b, g, r and a of the eight pixels in order.
static inline void _Channels8(__m128i argb0, __m128i argb1, __m128i* pR, __m128i* pG, __m128i* pB,
                              __m128i* pA)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(argb0, argb1), b = _mm_unpackhi_epi8(argb0, argb1);
    const __m128i c = _mm_unpacklo_epi8(a, b), d = _mm_unpackhi_epi8(a, b);
    const __m128i bg = _mm_unpacklo_epi8(c, d), ra = _mm_unpackhi_epi8(c, d);
    *pB = _mm_unpacklo_epi8(bg, zero), *pG = _mm_unpackhi_epi8(bg, zero);
    *pR = _mm_unpacklo_epi8(ra, zero), *pA = _mm_unpackhi_epi8(ra, zero);
}

// The integer parts of eight iterated 16.16 values (two registers of four, 0..255) in 16-bit lanes.
static inline __m128i _Integer8(__m128i v0, __m128i v1)
{
    return _mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16));
}

// Eight values 0..0xFFFF (two registers of four) in 16-bit lanes.
static inline __m128i _PackU16(__m128i v0, __m128i v1)
{
    const __m128i half = _mm_set1_epi32(0x8000);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(v0, half), _mm_sub_epi32(v1, half)),
                         _mm_set1_epi16(-0x8000));
}

// _Scale on 16-bit lanes.
static inline __m128i _Scale8(__m128i f)
{
    return _mm_add_epi16(f, _mm_srli_epi16(f, 7));
}

// (v f) >> 8 on 16-bit lanes, v and f 0..256 and their product below 2^16.
static inline __m128i _MulShift8(__m128i v, __m128i f)
{
    return _mm_srli_epi16(_mm_mullo_epi16(v, f), 8);
}

// _Lerp on 16-bit lanes (d and s 0..255, f 0..256): d + (((s - d) f) >> 8) = (s f + d (256 - f)) >> 8, whose
// sum stays below 2^16.
static inline __m128i _Lerp8(__m128i d, __m128i s, __m128i f)
{
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, f), _mm_mullo_epi16(d, g)), 8);
}

// Eight 16-bit values from p, the lanes from count on zero (count 1..8). With bRoom the row holds eight
// words from p on (all of them drawn by this thread) and they are read at once.
static inline __m128i _Load8(const FxU16* p, int count, int bRoom)
{
    if (count == 8 || bRoom)
        return _mm_loadu_si128((const __m128i*)p);
    alignas(16) FxU16 tail[8] = {};
    for (int j = 0; j < count; ++j)
        tail[j] = p[j];
    return _mm_load_si128((const __m128i*)tail);
}

// _WFloat on four lanes of w below 2^31, through the exact conversion to double: its exponent gives the
// count of leading zeros, the top of its mantissa the 12 bits after the leading one.
static inline __m128i _WFloat4(__m128i w, int wExp, __m128i wFarBiased)
{
    const __m128 lo = _mm_castpd_ps(_mm_cvtepi32_pd(w));
    const __m128 hi = _mm_castpd_ps(_mm_cvtepi32_pd(_mm_unpackhi_epi64(w, w)));
    const __m128i top = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))); // high words
    const __m128i lz = _mm_sub_epi32(_mm_set1_epi32(1023 + 31 + wExp), _mm_srli_epi32(top, 20));
    const __m128i frac = _mm_andnot_si128(_mm_srli_epi32(top, 8), _mm_set1_epi32(0xFFF));
    const __m128i wf = _mm_or_si128(_mm_slli_epi32(lz, 12), frac);
    const __m128i bias = _mm_set1_epi32((int)0x80000000);
    const __m128i far = _mm_cmplt_epi32(_mm_xor_si128(w, bias), wFarBiased); // unsigned w < wFar
    // Lanes past a span's end may hold any w: the mask keeps their words (fog indices) in range.
    return _mm_and_si128(_mm_or_si128(far, wf), _mm_set1_epi32(0xFFFF));
}

// _Biased on eight words in 16-bit lanes: the bias added with unsigned saturation, up or down.
struct _Bias8_t
{
    __m128i up, down;
};
static inline _Bias8_t _BiasLanes(int bias)
{
    bias = std::clamp(bias, -0xFFFF, 0xFFFF); // beyond, every word saturates all the same
    return _Bias8_t{_mm_set1_epi16((short)(bias > 0 ? bias : 0)),
                    _mm_set1_epi16((short)(bias < 0 ? -bias : 0))};
}
static inline __m128i _Biased8(__m128i wf, const _Bias8_t& bias)
{
    return _mm_subs_epu16(_mm_adds_epu16(wf, bias.up), bias.down);
}

// A depth function's bits as lane masks, per function.
struct _DepthMasks_t
{
    alignas(16) int32_t less[4], equal[4], greater[4];
};
#define _X4(v) v, v, v, v
#define _DEPTH_MASKS(f)                                                                                      \
    {                                                                                                        \
        {_X4((f)&1 ? -1 : 0)}, {_X4((f)&2 ? -1 : 0)},                                                        \
        {                                                                                                    \
            _X4((f)&4 ? -1 : 0)                                                                              \
        }                                                                                                    \
    }
static const _DepthMasks_t _aDepthMasks[8] = {_DEPTH_MASKS(0), _DEPTH_MASKS(1), _DEPTH_MASKS(2),
                                              _DEPTH_MASKS(3), _DEPTH_MASKS(4), _DEPTH_MASKS(5),
                                              _DEPTH_MASKS(6), _DEPTH_MASKS(7)};

// The depth test of eight pixels (biased words d in 16-bit lanes) against the stored words in z: bit k
// set when pixel k passes. The words are unsigned: both are moved down by 0x8000 for the signed compares.
static inline unsigned _DepthTest8(__m128i d, __m128i z, const _DepthMasks_t& m)
{
    auto mask = [](const int32_t* v) { return _mm_load_si128((const __m128i*)v); };
    const __m128i sign = _mm_set1_epi16(-0x8000);
    const __m128i ds = _mm_xor_si128(d, sign), zs = _mm_xor_si128(z, sign);
    const __m128i bits = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(zs, ds), mask(m.less)),
                                                   _mm_and_si128(_mm_cmpeq_epi16(d, z), mask(m.equal))),
                                      _mm_and_si128(_mm_cmpgt_epi16(ds, zs), mask(m.greater)));
    return (unsigned)_mm_movemask_epi8(_mm_packs_epi16(bits, bits)) & 0xFF;
}

// The fog levels of eight w-buffer words in 16-bit lanes.
static inline __m128i _FogLevels8(const FxU16* pFogLevels, __m128i wf)
{
    const __m128i q = _mm_srli_epi16(wf, 2);
    __m128i f = _mm_cvtsi32_si128(pFogLevels[_mm_extract_epi16(q, 0)]);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 1)], 1);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 2)], 2);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 3)], 3);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 4)], 4);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 5)], 5);
    f = _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 6)], 6);
    return _mm_insert_epi16(f, pFogLevels[_mm_extract_epi16(q, 7)], 7);
}

// _BlendAlpha of eight pixels over their 565 destinations.
static inline void _BlendAlpha8(__m128i dst, __m128i alpha, __m128i& r, __m128i& g, __m128i& b)
{
    const __m128i f = _Scale8(alpha);
    const __m128i d5r = _mm_srli_epi16(dst, 11);
    const __m128i d6g = _mm_and_si128(_mm_srli_epi16(dst, 5), _mm_set1_epi16(63));
    const __m128i d5b = _mm_and_si128(dst, _mm_set1_epi16(31));
    r = _Lerp8(_mm_or_si128(_mm_slli_epi16(d5r, 3), _mm_srli_epi16(d5r, 2)), r, f);
    g = _Lerp8(_mm_or_si128(_mm_slli_epi16(d6g, 2), _mm_srli_epi16(d6g, 4)), g, f);
    b = _Lerp8(_mm_or_si128(_mm_slli_epi16(d5b, 3), _mm_srli_epi16(d5b, 2)), b, f);
}

// Dithering of eight pixels in 16-bit lanes, the same as the tables: with a threshold t (sixteenths of an
// output step) at the pixel's 4x4 position, v to 5 bits is (496 v + 255 t) / 4080 = (31 v + c) / 255 with
// c = 255 t / 16 (both divisions rounding down), and (31 v + c) / 255 = ((31 v + c) 0x8081 >> 16) >> 7 for
// every value up to 2^16; 6 bits the same with 63. Without dithering v >> 3 = v 2^13 >> 16 (and v >> 2).
struct _DitherMode_t
{
    alignas(16) FxU16 mul5[8], mul6[8], recip5[8], recip6[8];
    alignas(16) int32_t shift[4];
};
#define _X8(v) v, v, v, v, v, v, v, v
#define _DITHER_ON                                                                                           \
    {                                                                                                        \
        {_X8(31)}, {_X8(63)}, {_X8(0x8081)}, {_X8(0x8081)},                                                  \
        {                                                                                                    \
            7                                                                                                \
        }                                                                                                    \
    }
static const _DitherMode_t _aDitherModes[3] = {
    {{_X8(1)}, {_X8(1)}, {_X8(0x2000)}, {_X8(0x4000)}, {0}}, _DITHER_ON, _DITHER_ON};
struct _Dither8_t
{
    const _DitherMode_t* m;
    __m128i c;
};

static inline _Dither8_t _DitherLanes(int mode, int x, int y)
{
    return _Dither8_t{&_aDitherModes[mode],
                      _mm_load_si128((const __m128i*)_aDitherLanes[mode][y & 3][x & 3])};
}

static inline __m128i _Dither8(const _Dither8_t& d, __m128i r, __m128i g, __m128i b)
{
    auto lanes = [](const void* v) { return _mm_load_si128((const __m128i*)v); };
    const __m128i shift = lanes(d.m->shift);
    auto q = [&](__m128i v, const FxU16* mul, const FxU16* recip)
    {
        return _mm_srl_epi16(
            _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(v, lanes(mul)), d.c), lanes(recip)), shift);
    };
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(q(r, d.m->mul5, d.m->recip5), 11),
                                     _mm_slli_epi16(q(g, d.m->mul6, d.m->recip6), 5)),
                        q(b, d.m->mul5, d.m->recip5));
}

void glide_Dither8(int mode, int x, int y, const FxU16* r, const FxU16* g, const FxU16* b, FxU16* out)
{
    const __m128i v = _Dither8(_DitherLanes(mode, x, y), _mm_loadu_si128((const __m128i*)r),
                               _mm_loadu_si128((const __m128i*)g), _mm_loadu_si128((const __m128i*)b));
    _mm_storeu_si128((__m128i*)out, v);
}

// The lanes of v whose bit is set in bits, the others from old.
static inline __m128i _Select8(__m128i v, __m128i old, unsigned bits)
{
    const __m128i lane = _mm_set_epi16(128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i m = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16((short)bits), lane), lane);
    return _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, old));
}

// Writes the lanes of v whose bit is set in bits to p (count lanes there, 1..8); the others keep old, the
// words p held (all eight with bRoom, as _Load8).
static inline void _Store8(FxU16* p, __m128i v, __m128i old, unsigned bits, int count, int bRoom)
{
    if (bits != 0xFF)
        v = _Select8(v, old, bits);
    if (count == 8 || bRoom)
    {
        _mm_storeu_si128((__m128i*)p, v);
        return;
    }
    alignas(16) FxU16 tail[8];
    _mm_store_si128((__m128i*)tail, v);
    for (int j = 0; j < count; ++j)
        p[j] = tail[j];
}

// Four 16-bit values from p in the low lanes, the lanes from count on zero (count 1..4); with bRoom the
// row holds four words from p on and they are read at once.
static inline __m128i _Load4(const FxU16* p, int count, int bRoom)
{
    if (bRoom)
        return _mm_loadl_epi64((const __m128i*)p);
    alignas(16) FxU16 tail[8] = {};
    for (int j = 0; j < count; ++j)
        tail[j] = p[j];
    return _mm_load_si128((const __m128i*)tail);
}

// Writes the low four lanes of v to p: all four with bRoom, else count of them.
static inline void _Store4(FxU16* p, __m128i v, int count, int bRoom)
{
    if (bRoom)
    {
        _mm_storel_epi64((__m128i*)p, v);
        return;
    }
    alignas(16) FxU16 tail[8];
    _mm_store_si128((__m128i*)tail, v);
    for (int j = 0; j < count; ++j)
        p[j] = tail[j];
}

// An iterated value of four pixels from v on by steps of step, and the step of four pixels, stepped as the
// scalar iterators are: modulo 2^32.
static inline void _Ramp4(uint32_t v, int32_t step, __m128i* pV, __m128i* pStep)
{
    const __m128i d = _mm_set1_epi32(step), d2 = _mm_add_epi32(d, d);
    const __m128i ramp = _mm_add_epi32(_mm_and_si128(d, _mm_set_epi32(-1, 0, -1, 0)),
                                       _mm_and_si128(d2, _mm_set_epi32(-1, -1, 0, 0))); // 0, d, 2d, 3d
    *pV = _mm_add_epi32(_mm_set1_epi32((int)v), ramp);
    *pStep = _mm_add_epi32(d2, d2);
}

// A row's r, g, b and w at its pixels 0..3, a register per value (from one register per pixel), and
// their steps over four pixels.
struct _RowQuad_t
{
    __m128i r, g, b, w, dr4, dg4, db4, dw4;
};
static inline _RowQuad_t _RowQuad(const GlideRow_t* row)
{
    const __m128i step = _mm_loadu_si128((const __m128i*)&row->dr);
    const __m128i v0 = _mm_loadu_si128((const __m128i*)&row->r), v1 = _mm_add_epi32(v0, step);
    const __m128i v2 = _mm_add_epi32(v1, step), v3 = _mm_add_epi32(v2, step);
    const __m128i rg01 = _mm_unpacklo_epi32(v0, v1), rg23 = _mm_unpacklo_epi32(v2, v3);
    const __m128i bw01 = _mm_unpackhi_epi32(v0, v1), bw23 = _mm_unpackhi_epi32(v2, v3);
    const __m128i step4 = _mm_slli_epi32(step, 2);
    return _RowQuad_t{_mm_unpacklo_epi64(rg01, rg23), _mm_unpackhi_epi64(rg01, rg23),
                      _mm_unpacklo_epi64(bw01, bw23), _mm_unpackhi_epi64(bw01, bw23),
                      _mm_shuffle_epi32(step4, 0x00), _mm_shuffle_epi32(step4, 0x55),
                      _mm_shuffle_epi32(step4, 0xAA), _mm_shuffle_epi32(step4, 0xFF)};
}

// The w-buffer words of four pixels of a row (w scaled by wExp) in 32-bit lanes.
static inline __m128i _RowWFloat4(__m128i w, int wExp)
{
    return _WFloat4(w, wExp, _mm_set1_epi32((int)(((uint32_t)1 << (16 + wExp)) ^ 0x80000000u)));
}

// The rows of a triangle in the plain Gouraud state (iterated colour without fog, blending or alpha test),
// with or without the depth test: eight lanes at a time, from one row or from two rows of four pixels or
// fewer (the short rows of small triangles), with the pipe's constants taken once for all rows. Each lane
// takes what _SpanIter takes; the words beside a row's last pixels are read and written back unchanged
// when the row holds them (the row is drawn by this thread alone).
template <bool DEPTH> static void _RowsQuad(const GlidePipe_t* p, const GlideRows_t* rows)
{
    const int stride = p->stride, bDepthWrite = DEPTH && p->depthMask, ditherMode = p->ditherMode;
    const _DepthMasks_t& depthMasks = _aDepthMasks[p->depthFunction];
    const _Bias8_t depthBias = _BiasLanes(p->depthBias);
    const _DitherMode_t* pDitherMode = &_aDitherModes[ditherMode];
    auto ditherLanes = [&](const GlideRow_t* row)
    { return _mm_loadl_epi64((const __m128i*)_aDitherLanes[ditherMode][row->y & 3][row->x & 3]); };
    for (int k = 0; k < rows->count; ++k)
    {
        const GlideRow_t* row = &rows->row[k];
        const int offset = row->y * stride + row->x;
        FxU16* pc = p->pColor + offset;
        FxU16* pz = p->pDepth + offset;
        const int n = row->n;
        _RowQuad_t q = _RowQuad(row);
        if (n <= 4 && k + 1 < rows->count && rows->row[k + 1].n <= 4)
        {
            // Two short rows: this one in lanes 0..3, the next in 4..7.
            const GlideRow_t* next = &rows->row[++k];
            const int offset1 = next->y * stride + next->x, n1 = next->n;
            FxU16* pc1 = p->pColor + offset1;
            FxU16* pz1 = p->pDepth + offset1;
            const int bRoom = row->x + 4 <= stride, bRoom1 = next->x + 4 <= stride;
            const _RowQuad_t q1 = _RowQuad(next);
            unsigned bits = ((1u << n) - 1) | ((1u << n1) - 1) << 4;
            __m128i depth = _mm_setzero_si128(), z = depth;
            if (DEPTH)
            {
                z = _mm_unpacklo_epi64(_Load4(pz, n, bRoom), _Load4(pz1, n1, bRoom1));
                depth =
                    _Biased8(_PackU16(_RowWFloat4(q.w, row->wExp), _RowWFloat4(q1.w, next->wExp)), depthBias);
                bits &= _DepthTest8(depth, z, depthMasks);
            }
            if (!bits)
                continue;
            const _Dither8_t dither{pDitherMode, _mm_unpacklo_epi64(ditherLanes(row), ditherLanes(next))};
            const __m128i dst = _mm_unpacklo_epi64(_Load4(pc, n, bRoom), _Load4(pc1, n1, bRoom1));
            const __m128i color =
                _Select8(_Dither8(dither, _Integer8(q.r, q1.r), _Integer8(q.g, q1.g), _Integer8(q.b, q1.b)),
                         dst, bits);
            _Store4(pc, color, n, bRoom);
            _Store4(pc1, _mm_unpackhi_epi64(color, color), n1, bRoom1);
            if (bDepthWrite)
            {
                const __m128i words = _Select8(depth, z, bits);
                _Store4(pz, words, n, bRoom);
                _Store4(pz1, _mm_unpackhi_epi64(words, words), n1, bRoom1);
            }
            continue;
        }
        const int room = stride - row->x; // words of the row from pc on
        const _Dither8_t dither = _DitherLanes(ditherMode, row->x, row->y);
        // Pixels i .. i + 7 from the values of pixels i .. i + 3; w and the depth test first, which leaves
        // fewer values live at once (a 32-bit build has eight SSE registers).
        auto eight = [&](int i, __m128i r, __m128i g, __m128i b, __m128i w) __attribute__((always_inline))
        {
            const int count = n - i < 8 ? n - i : 8, bRoom = i + 8 <= room;
            unsigned bits = (1u << count) - 1;
            __m128i depth = _mm_setzero_si128(), z = depth;
            if (DEPTH)
            {
                z = _Load8(pz + i, count, bRoom);
                depth = _Biased8(
                    _PackU16(_RowWFloat4(w, row->wExp), _RowWFloat4(_mm_add_epi32(w, q.dw4), row->wExp)),
                    depthBias);
                bits &= _DepthTest8(depth, z, depthMasks);
            }
            if (!bits)
                return;
            const __m128i dst = _Load8(pc + i, count, bRoom);
            const __m128i color =
                _Dither8(dither, _Integer8(r, _mm_add_epi32(r, q.dr4)), _Integer8(g, _mm_add_epi32(g, q.dg4)),
                         _Integer8(b, _mm_add_epi32(b, q.db4)));
            _Store8(pc + i, color, dst, bits, count, bRoom);
            if (bDepthWrite)
                _Store8(pz + i, depth, z, bits, count, bRoom);
        };
        if (n <= 8)
        {
            eight(0, q.r, q.g, q.b, q.w);
            continue;
        }
        for (int i = 0; i < n; i += 8)
        {
            eight(i, q.r, q.g, q.b, q.w);
            q.r = _mm_add_epi32(_mm_add_epi32(q.r, q.dr4), q.dr4),
            q.g = _mm_add_epi32(_mm_add_epi32(q.g, q.dg4), q.dg4);
            q.b = _mm_add_epi32(_mm_add_epi32(q.b, q.db4), q.db4),
            q.w = _mm_add_epi32(_mm_add_epi32(q.w, q.dw4), q.dw4);
        }
    }
}

// A span eight pixels at a time: the texels of a run of _TEX_RUN pixels first (texture as the colour
// combine's other input), the constant colour as that input (FETCH _TF_NONE with another TC than
// _TC_ITER), or the iterated colour alone (TC _TC_ITER); per eight pixels the w-buffer words,
// depth test, combines, fog and alpha blend; then, without chroma key, alpha test or the general blend,
// dither and writes in lanes, else per pixel that passed the depth test the chroma key, alpha test,
// general blend, dither and writes.
template <bool FOG, int BLEND, int TC, int FETCH>
static void _Span8(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const FxU8(*d5)[256] = p->dither5[s->y & 3];
    const FxU8(*d6)[256] = p->dither6[s->y & 3];
    const int bDepth = p->bDepth, bDepthWrite = p->bDepth && p->depthMask;
    const int bAlphaTest = p->alphaTestFunction != GR_CMP_ALWAYS;
    const int alphaTestFunction = p->alphaTestFunction, alphaTestRef = p->alphaTestRef;
    const int bChromakey = FETCH != _TF_NONE && p->bChromakey; // untextured: decided when the pipe was built
    const FxU32 chromakeyRgb = p->chromakeyRgb;
    const int bLaneWrites = !bChromakey && !bAlphaTest && BLEND != GLIDE_BLEND_GENERAL;
    const int alphaKind = p->texAlphaKind;
    const FxU16* pFogLevels = p->pFogLevels;
    const int x = s->x, n = s->n;
    const GlideTmuPipe_t& unit = p->tmu[p->texKind == GLIDE_TEX_UNIT1];
    const int coordSet = unit.coordSet;
    const _Dither8_t dither = _DitherLanes(p->ditherMode, x, s->y);
    const int rowEnd = p->stride; // rows of other bands, maybe drawn by other threads, follow

    // Iterated values, four pixels per register (two registers per eight pixels), stepped as the scalar
    // iterators are: modulo 2^32.
    auto iter = _Ramp4;
    __m128i rv, gv, bv, av, wv, dr4, dg4, db4, da4, dw4;
    iter((uint32_t)s->r, s->dr, &rv, &dr4);
    iter((uint32_t)s->g, s->dg, &gv, &dg4);
    iter((uint32_t)s->b, s->db, &bv, &db4);
    iter((uint32_t)s->a, s->da, &av, &da4);
    iter(s->w, s->dw, &wv, &dw4);
    const int wExp = s->wExp;
    const __m128i wFarBiased = _mm_set1_epi32((int)(s->wFar ^ 0x80000000u));
    const _Bias8_t depthBias = _BiasLanes(p->depthBias);
    const int depthFunction = p->depthFunction;
    const __m128i fogR = _mm_set1_epi16((short)p->fogR), fogG = _mm_set1_epi16((short)p->fogG);
    const __m128i fogB = _mm_set1_epi16((short)p->fogB), c255 = _mm_set1_epi16(255);
    const __m128i constA = _mm_set1_epi16((short)p->constA), fixedA = _mm_set1_epi16((short)p->texFixedAlpha);
    const __m128i constR = _mm_set1_epi16((short)p->constR), constG = _mm_set1_epi16((short)p->constG);
    const __m128i constB = _mm_set1_epi16((short)p->constB);

    alignas(16) FxU32 run[_TEX_RUN];
    for (int i0 = 0; i0 < n; i0 += _TEX_RUN)
    {
        const int m = n - i0 < _TEX_RUN ? n - i0 : _TEX_RUN;
        if (FETCH == _TF_POINT || FETCH == _TF_BILINEAR)
            _FetchRun<FETCH>(unit, coordSet, s, i0, m, run);
        if (FETCH == _TF_LOD)
            _FetchRunLod(p, s, i0, m, run);
        for (int k = 0; k < m; k += 8)
        {
            const int i = i0 + k, count = m - k < 8 ? m - k : 8, bRoom = x + i + 8 <= rowEnd;
            unsigned bits = (1u << count) - 1;
            __m128i depth = _mm_setzero_si128(), z = depth, wf = depth;
            if (FOG || bDepth)
            {
                wf = _PackU16(_WFloat4(wv, wExp, wFarBiased),
                              _WFloat4(_mm_add_epi32(wv, dw4), wExp, wFarBiased));
                if (bDepth)
                {
                    z = _Load8(pz + i, count, bRoom);
                    depth = _Biased8(wf, depthBias);
                    bits &= _DepthTest8(depth, z, _aDepthMasks[depthFunction]);
                }
            }
            wv = _mm_add_epi32(wv, _mm_slli_epi32(dw4, 1));
            if (FETCH == _TF_PIXEL)
                for (int j = 0; j < 8; ++j)
                    run[k + j] = bits >> j & 1 ? _TexturePixel(p, s, i + j) : 0;
            else if (FETCH != _TF_NONE && count < 8)
                for (int j = count; j < 8; ++j)
                    run[k + j] = 0;

            // Combines, fog and the alpha blend.
            __m128i cr, cg, cb, ta = _mm_setzero_si128();
            if (TC != _TC_ITER && FETCH == _TF_NONE) // the constant colour as the other input
                cr = constR, cg = constG, cb = constB, ta = constA;
            else if (TC != _TC_ITER || FETCH != _TF_NONE)
            {
                const __m128i t0 = _mm_load_si128((const __m128i*)(run + k));
                const __m128i t1 = _mm_load_si128((const __m128i*)(run + k + 4));
                _Channels8(t0, t1, &cr, &cg, &cb, &ta);
            }
            const __m128i la = _Integer8(av, _mm_add_epi32(av, da4));
            av = _mm_add_epi32(av, _mm_slli_epi32(da4, 1));
            __m128i alpha;
            switch (alphaKind)
            {
                case _TA_TEX:
                    alpha = ta;
                    break;
                case _TA_TEX_X_LOCAL:
                    alpha = _MulShift8(ta, _Scale8(la));
                    break;
                case _TA_CONST_X_TEX:
                    alpha = _MulShift8(constA, _Scale8(ta));
                    break;
                case _TA_LOCAL:
                    alpha = la;
                    break;
                case _TA_TEX_SUB_LOCAL:
                    alpha = _mm_max_epi16(_mm_sub_epi16(ta, la), _mm_setzero_si128());
                    break;
                default:
                    alpha = fixedA;
                    break;
            }
            if (TC != _TC_TEX)
            {
                const __m128i ir = _Integer8(rv, _mm_add_epi32(rv, dr4));
                const __m128i ig = _Integer8(gv, _mm_add_epi32(gv, dg4));
                const __m128i ib = _Integer8(bv, _mm_add_epi32(bv, db4));
                rv = _mm_add_epi32(rv, _mm_slli_epi32(dr4, 1));
                gv = _mm_add_epi32(gv, _mm_slli_epi32(dg4, 1));
                bv = _mm_add_epi32(bv, _mm_slli_epi32(db4, 1));
                if (TC == _TC_ITER)
                    cr = ir, cg = ig, cb = ib;
                if (TC == _TC_TEX_X_LOCAL || TC == _TC_TEX_X_LOCAL_ADD_ALPHA)
                {
                    cr = _MulShift8(cr, _Scale8(ir));
                    cg = _MulShift8(cg, _Scale8(ig));
                    cb = _MulShift8(cb, _Scale8(ib));
                }
                if (TC == _TC_TEX_X_LOCAL_ADD_ALPHA)
                {
                    cr = _mm_min_epi16(_mm_add_epi16(cr, la), c255);
                    cg = _mm_min_epi16(_mm_add_epi16(cg, la), c255);
                    cb = _mm_min_epi16(_mm_add_epi16(cb, la), c255);
                }
                if (TC == _TC_TEX_ADD_LOCAL)
                {
                    cr = _mm_min_epi16(_mm_add_epi16(cr, ir), c255);
                    cg = _mm_min_epi16(_mm_add_epi16(cg, ig), c255);
                    cb = _mm_min_epi16(_mm_add_epi16(cb, ib), c255);
                }
            }
            if (!bits)
                continue;
            const __m128i preR = cr, preG = cg, preB = cb;
            if (FOG)
            {
                const __m128i f = _FogLevels8(pFogLevels, wf);
                cr = _Lerp8(cr, fogR, f);
                cg = _Lerp8(cg, fogG, f);
                cb = _Lerp8(cb, fogB, f);
            }
            const __m128i dst = BLEND != GLIDE_BLEND_OFF || bits != 0xFF ? _Load8(pc + i, count, bRoom) : cr;
            if (BLEND == GLIDE_BLEND_ALPHA)
                _BlendAlpha8(dst, alpha, cr, cg, cb);
            if (bLaneWrites)
            {
                _Store8(pc + i, _Dither8(dither, cr, cg, cb), dst, bits, count, bRoom);
                if (bDepthWrite)
                    _Store8(pz + i, depth, z, bits, count, bRoom);
                continue;
            }

            // Chroma key, alpha test, the general blend, dither and the writes, for the pixels that passed.
            alignas(16) FxU16 outR[8], outG[8], outB[8], outA[8], pre[3][8], old[8], words[8];
            _mm_store_si128((__m128i*)outR, cr);
            _mm_store_si128((__m128i*)outG, cg);
            _mm_store_si128((__m128i*)outB, cb);
            _mm_store_si128((__m128i*)outA, alpha);
            _mm_store_si128((__m128i*)pre[0], preR);
            _mm_store_si128((__m128i*)pre[1], preG);
            _mm_store_si128((__m128i*)pre[2], preB);
            _mm_store_si128((__m128i*)old, dst);
            _mm_store_si128((__m128i*)words, depth);
            for (; bits; bits &= bits - 1)
            {
                const int j = __builtin_ctz(bits);
                if (bChromakey && (run[k + j] & 0xFFFFFF) == chromakeyRgb)
                    continue;
                if (bAlphaTest && !(alphaTestFunction & _CmpBit(outA[j], alphaTestRef)))
                    continue;
                int cr1 = outR[j], cg1 = outG[j], cb1 = outB[j];
                if (BLEND == GLIDE_BLEND_GENERAL)
                    _BlendGeneral(p, old[j], outA[j], cr1, cg1, cb1, pre[0][j], pre[1][j], pre[2][j]);
                pc[i + j] = _Dither(d5, d6, x + i + j, cr1, cg1, cb1);
                if (bDepthWrite)
                    pz[i + j] = words[j];
            }
        }
    }
}

#define _SPAN_FETCH(F, B, C)                                                                                 \
    {                                                                                                        \
        _Span8<F, B, C, _TF_PIXEL>, _Span8<F, B, C, _TF_POINT>, _Span8<F, B, C, _TF_BILINEAR>,               \
            _Span8<F, B, C, _TF_LOD>                                                                         \
    }
#define _SPAN_COLOR(F, B)                                                                                    \
    {                                                                                                        \
        _SPAN_FETCH(F, B, _TC_TEX), _SPAN_FETCH(F, B, _TC_TEX_X_LOCAL),                                      \
            _SPAN_FETCH(F, B, _TC_TEX_X_LOCAL_ADD_ALPHA), _SPAN_FETCH(F, B, _TC_TEX_ADD_LOCAL),              \
            _SPAN_FETCH(F, B, _TC_ITER)                                                                      \
    }
#define _SPAN_BLEND(F)                                                                                       \
    {                                                                                                        \
        _SPAN_COLOR(F, GLIDE_BLEND_OFF), _SPAN_COLOR(F, GLIDE_BLEND_ALPHA),                                  \
            _SPAN_COLOR(F, GLIDE_BLEND_GENERAL)                                                              \
    }
static const GlideSpanFn_t _aTexSpans[2][3][_TC_ITER + 1][_TF_NONE] = {_SPAN_BLEND(false), _SPAN_BLEND(true)};

#define _ITER_BLEND(F)                                                                                       \
    {                                                                                                        \
        _Span8<F, GLIDE_BLEND_OFF, _TC_ITER, _TF_NONE>, _Span8<F, GLIDE_BLEND_ALPHA, _TC_ITER, _TF_NONE>,    \
            _Span8<F, GLIDE_BLEND_GENERAL, _TC_ITER, _TF_NONE>                                               \
    }
static const GlideSpanFn_t _aIterSpans[2][3] = {_ITER_BLEND(false), _ITER_BLEND(true)};

// The constant colour as the colour combine's other input, by [fog][blend][colour kind].
#define _CONST_COLOR(F, B)                                                                                   \
    {                                                                                                        \
        _Span8<F, B, _TC_TEX, _TF_NONE>, _Span8<F, B, _TC_TEX_X_LOCAL, _TF_NONE>,                            \
            _Span8<F, B, _TC_TEX_X_LOCAL_ADD_ALPHA, _TF_NONE>, _Span8<F, B, _TC_TEX_ADD_LOCAL, _TF_NONE>     \
    }
#define _CONST_BLEND(F)                                                                                      \
    {                                                                                                        \
        _CONST_COLOR(F, GLIDE_BLEND_OFF), _CONST_COLOR(F, GLIDE_BLEND_ALPHA),                                \
            _CONST_COLOR(F, GLIDE_BLEND_GENERAL)                                                             \
    }
static const GlideSpanFn_t _aConstSpans[2][3][_TC_ITER] = {_CONST_BLEND(false), _CONST_BLEND(true)};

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
        return c.add == 1 && otherSel == GR_COMBINE_OTHER_TEXTURE ? _TC_ITER : -1;
    const int bOne = c.factor == 0 && c.oneMinus, bLocal = c.factor == GR_COMBINE_FACTOR_LOCAL && !c.oneMinus;
    if (bOne && c.add == 0)
        return _TC_TEX;
    if (bOne && c.add == 1)
        return _TC_TEX_ADD_LOCAL;
    if (bLocal && c.add == 0)
        return _TC_TEX_X_LOCAL;
    if (bLocal && c.add == 2)
        return _TC_TEX_X_LOCAL_ADD_ALPHA;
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
        return _TA_FIXED;
    }
    if (c.invert || (c.localSel != GR_COMBINE_LOCAL_ITERATED && c.localSel != GR_COMBINE_LOCAL_CONSTANT))
        return -1;
    const int bOne = c.factor == 0 && c.oneMinus, bFactor = !c.oneMinus && c.add == 0;
    if (c.subLocal) // (other - local) x one: a difference of 0..255 values, held at 0 from below
        return c.otherSel == GR_COMBINE_OTHER_TEXTURE && !c.zeroOther && bOne && c.add == 0
                   ? _TA_TEX_SUB_LOCAL
                   : -1;
    if (c.zeroOther)
        return c.add == 1 ? _TA_LOCAL : -1;
    if (c.otherSel == GR_COMBINE_OTHER_TEXTURE && bOne && c.add == 0)
        return _TA_TEX;
    if (c.otherSel == GR_COMBINE_OTHER_TEXTURE && bFactor &&
        (c.factor == GR_COMBINE_FACTOR_LOCAL || c.factor == GR_COMBINE_FACTOR_LOCAL_ALPHA))
        return _TA_TEX_X_LOCAL;
    if (c.otherSel == GR_COMBINE_OTHER_CONSTANT && bFactor && c.factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA)
        return _TA_CONST_X_TEX;
    return -1;
}

// How the textured spans fetch their texels: in runs when one unit's single level delivers them.
static int _TexFetchKind(const GlidePipe_t* p)
{
    if (p->texKind == GLIDE_TEX_LODBLEND)
        return _TF_LOD;
    if (p->texKind != GLIDE_TEX_UNIT0 && p->texKind != GLIDE_TEX_UNIT1)
        return _TF_PIXEL;
    const GlideTmuPipe_t& u = p->tmu[p->texKind == GLIDE_TEX_UNIT1];
    if (!u.pTex)
        return _TF_PIXEL;
    if (u.bNeedLod)
        return _TF_LOD;
    return u.bBilinearMin ? _TF_BILINEAR : _TF_POINT;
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
    if (pixelPath == GLIDESIM_PATH_SIMPLE) // every pixel through every unit and combine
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
        p->bNeedRgb = texColor != _TC_TEX && p->cc.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->bNeedAlpha = (texAlpha == _TA_TEX_X_LOCAL || texAlpha == _TA_LOCAL ||
                         texAlpha == _TA_TEX_SUB_LOCAL || texColor == _TC_TEX_X_LOCAL_ADD_ALPHA) &&
                        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->pfnSpan = _aTexSpans[p->bFog][blend][texColor][_TexFetchKind(p)];
        return;
    }
    // The same shapes with the constant colour as the other input (the untextured mesh default), when the
    // alpha combine needs no texture either.
    const int constColor = !p->bUsesTexture && !bFastColor ? _TexColorKind(p, GR_COMBINE_OTHER_CONSTANT) : -1;
    const int constAlpha = constColor >= 0 ? _TexAlphaKind(p, bAlphaUsed) : -1;
    const int bPlainLocalAlpha =
        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED || p->ac.localSel == GR_COMBINE_LOCAL_CONSTANT;
    if ((constAlpha == _TA_LOCAL || constAlpha == _TA_FIXED) && bPlainLocalAlpha && bChromaOnce &&
        p->bColorMask)
    {
        p->texAlphaKind = constAlpha;
        p->bNeedRgb = constColor != _TC_TEX && p->cc.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->bNeedAlpha = (constAlpha == _TA_LOCAL || constColor == _TC_TEX_X_LOCAL_ADD_ALPHA) &&
                        p->ac.localSel == GR_COMBINE_LOCAL_ITERATED;
        p->pfnSpan = _aConstSpans[p->bFog][blend][constColor];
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
        p->pfnSpan = p->bDepth ? _SpanFlat<true> : _SpanFlat<false>;
        return;
    }
    p->texAlphaKind = _TA_LOCAL;
    p->pfnSpan = _aIterSpans[p->bFog][blend];
    // The plain Gouraud state (its colour is iterated: a constant one took the flat spans above) draws
    // whole rows together.
    if (!p->bFog && blend == GLIDE_BLEND_OFF && !bAlphaTest)
        p->pfnRows = p->bDepth ? _RowsQuad<true> : _RowsQuad<false>;
    else
        p->pfnShortSpan = _aShortSpans[p->bDepth][p->bFog][blend][bAlphaTest];
}

int glide_BestPixelPath(void)
{
    return GLIDESIM_PATH_SSE2;
}

void glide_BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels, int pixelPath)
{
    _BuildPipe(p, st, pFogLevels, pixelPath);
    if (!p->pfnShortSpan)
        p->pfnShortSpan = p->pfnSpan;
}
