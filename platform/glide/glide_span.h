// The software 3D board's fast pixel code, which draws spans eight pixels at a time.
//
// The software 3D board's eight-lane pixel code: spans eight pixels at a time (texel fetch, bilinear
// filtering in integer arithmetic, colour and alpha combine, alpha test, chroma key, fog, alpha blend,
// depth test, dither and writes in lanes; the combines onwards sixteen pixels a register on AVX2) and the
// plain Gouraud rows. Included once by a file per instruction set (glide_span_sse2.cpp,
// glide_span_avx2.cpp), whose flags choose the lanes of glide_lanes.h; every lane takes the operations of
// the simple path (glide_pixel.cpp) in the same order, so every set draws the same pixels. Everything here
// has internal linkage: only the including file's table leaves it.
#pragma once

#include "platform/glide/glide_internal.h"
#include "platform/glide/glide_lanes.h"

namespace
{

// ---------------------------------------------------------------------------------------------------
// Pixels' channels and words in 16-bit lanes: eight (__m128i) or sixteen (__m256i, AVX2) a register
// ---------------------------------------------------------------------------------------------------

// The factor 0..255 on the 0..256 scale: f + (f >> 7).
template <class V> static inline V _Scale8(V f)
{
    return _WAdd(f, _WSrli<7>(f));
}

// (v f) >> 8, v and f 0..256 and their product below 2^16.
template <class V> static inline V _MulShift8(V v, V f)
{
    return _WSrli<8>(_WMullo(v, f));
}

// d + (((s - d) f) >> 8) = (s f + d (256 - f)) >> 8 (d and s 0..255, f 0..256), whose sum stays below 2^16.
template <class V> static inline V _Lerp8(V d, V s, V f)
{
    const V g = _WSub(_Wide<sizeof(V)>::Set(256), f);
    return _WSrli<8>(_WAdd(_WMullo(s, f), _WMullo(d, g)));
}

// A register of 16-bit values from p, the lanes from count on zero (count 1..lanes). With bRoom the row
// holds a register's words from p on (all of them drawn by this thread) and they are read at once.
template <int BYTES> static inline typename _Wide<BYTES>::V _LoadLanes(const FxU16* p, int count, int bRoom)
{
    typedef _Wide<BYTES> V;
    constexpr int N = V::N;
    if (count == N || bRoom)
        return V::Load(p);
    alignas(32) FxU16 tail[N] = {};
    for (int j = 0; j < count; ++j)
        tail[j] = p[j];
    return V::Load(tail);
}
static inline __m128i _Load8(const FxU16* p, int count, int bRoom)
{
    return _LoadLanes<16>(p, count, bRoom);
}

// The lanes of v whose bit is set in bits, the others from old.
template <class V> static inline V _Select8(V v, V old, unsigned bits)
{
    const V lane = _Wide<sizeof(V)>::LaneBits();
    const V m = _WCmpEq(_WAnd(_Wide<sizeof(V)>::Set((int)bits), lane), lane);
    return _WOr(_WAnd(m, v), _WAndNot(m, old));
}

// Writes the lanes of v to p: count of them (1..lanes), or all the register's with bRoom (as _LoadLanes).
template <class V> static inline void _StoreLanes(FxU16* p, V v, int count, int bRoom)
{
    constexpr int N = _Wide<sizeof(V)>::N;
    if (count == N || bRoom)
    {
        _Wide<sizeof(V)>::Store(p, v);
        return;
    }
    alignas(32) FxU16 tail[N];
    _Wide<sizeof(V)>::Store(tail, v);
    for (int j = 0; j < count; ++j)
        p[j] = tail[j];
}

// Writes the lanes of v whose bit is set in bits to p (count lanes there, 1..lanes); the others keep old,
// the words p held (all of the register's with bRoom, as _LoadLanes).
template <class V> static inline void _Store8(FxU16* p, V v, V old, unsigned bits, int count, int bRoom)
{
    constexpr int N = _Wide<sizeof(V)>::N;
    if (bits != (1u << N) - 1)
        v = _Select8(v, old, bits);
    _StoreLanes(p, v, count, bRoom);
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

// The depth bias added to eight words with unsigned saturation, up or down.
struct _Bias8_t
{
    __m128i up, down;
};
static inline _Bias8_t _BiasLanes(int bias)
{
    bias = bias < -0xFFFF ? -0xFFFF : (bias > 0xFFFF ? 0xFFFF : bias); // beyond, every word saturates alike
    return _Bias8_t{_mm_set1_epi16((short)(bias > 0 ? bias : 0)),
                    _mm_set1_epi16((short)(bias < 0 ? -bias : 0))};
}
template <class V> static inline V _Biased8(V wf, const _Bias8_t& bias)
{
    return _WSubsU(_WAddsU(wf, _Wide<sizeof(V)>::Eight(&bias.up)), _Wide<sizeof(V)>::Eight(&bias.down));
}

// A compare function's bits (1 less, 2 equal, 4 greater) as lane masks, per function.
struct _CmpMasks_t
{
    alignas(16) int16_t less[8], equal[8], greater[8];
};
#define _X8(v) v, v, v, v, v, v, v, v
#define _CMP_MASKS(f)                                                                                        \
    {                                                                                                        \
        {_X8((f)&1 ? -1 : 0)}, {_X8((f)&2 ? -1 : 0)},                                                        \
        {                                                                                                    \
            _X8((f)&4 ? -1 : 0)                                                                              \
        }                                                                                                    \
    }
static const _CmpMasks_t _aCmpMasks[8] = {_CMP_MASKS(0), _CMP_MASKS(1), _CMP_MASKS(2), _CMP_MASKS(3),
                                          _CMP_MASKS(4), _CMP_MASKS(5), _CMP_MASKS(6), _CMP_MASKS(7)};
#undef _CMP_MASKS

// The compare of new words v against words ref (depth words, or alpha and its reference): bit k set when
// lane k passes. The words are unsigned: both are moved down by 0x8000 for the signed compares.
template <class V> static inline unsigned _Compare8(V v, V ref, const _CmpMasks_t& m)
{
    auto mask = [](const int16_t* w) { return _Wide<sizeof(V)>::Eight(w); };
    const V sign = _Wide<sizeof(V)>::Set(-0x8000);
    const V vs = _WXor(v, sign), rs = _WXor(ref, sign);
    const V bits = _WOr(_WOr(_WAnd(_WCmpGt(rs, vs), mask(m.less)), _WAnd(_WCmpEq(v, ref), mask(m.equal))),
                        _WAnd(_WCmpGt(vs, rs), mask(m.greater)));
    return _Wide<sizeof(V)>::Bits(bits);
}

// A depth test's compare, chosen once per span: the ordered functions by one unsigned saturated difference
// (v <= ref where v - ref saturates to 0, and the other way round), their opposites by inverting its bits;
// the others as _Compare8.
struct _DepthCmp_t
{
    const _CmpMasks_t* m;
    int order;       // 1: v <= ref, 2: ref <= v, 0: _Compare8
    unsigned invert; // every lane's bit (sixteen) for the opposite function
};
static inline _DepthCmp_t _DepthCmp(int function)
{
    const int le = function == GR_CMP_LEQUAL || function == GR_CMP_GREATER;
    const int ge = function == GR_CMP_GEQUAL || function == GR_CMP_LESS;
    const unsigned invert = function == GR_CMP_GREATER || function == GR_CMP_LESS ? 0xFFFFu : 0u;
    return _DepthCmp_t{&_aCmpMasks[function], le ? 1 : (ge ? 2 : 0), invert};
}
template <class V>
static inline __attribute__((always_inline)) unsigned _DepthCompare8(V v, V ref, const _DepthCmp_t& c)
{
    typedef _Wide<sizeof(V)> W;
    const V zero = W::Set(0);
    const unsigned invert = c.invert & ((1u << W::N) - 1);
    if (c.order == 1)
        return W::Bits(_WCmpEq(_WSubsU(v, ref), zero)) ^ invert;
    if (c.order == 2)
        return W::Bits(_WCmpEq(_WSubsU(ref, v), zero)) ^ invert;
    return _Compare8(v, ref, *c.m);
}

// The alpha blend of pixels over their 565 destinations.
template <class V>
static inline __attribute__((always_inline)) void _BlendAlpha8(V dst, V alpha, V& r, V& g, V& b)
{
    typedef _Wide<sizeof(V)> W;
    const V f = _Scale8(alpha);
    // The destination's channels widened to 8 bits, (c << 3) | (c >> 2) = 33 c / 4 and (c << 2) | (c >> 4)
    // = 65 c / 16 rounded down, each by one high product of the channel at the top of its word, or where it
    // stands in the word: (c 2^11) 264 / 2^16 and (c 2^5) 8320 / 2^16.
    const V dr = _WMulhiU(_WAnd(dst, W::Set(0xF800)), W::Set(264));
    const V dg = _WMulhiU(_WAnd(dst, W::Set(0x07E0)), W::Set(8320));
    const V db = _WMulhiU(_WSlli<11>(dst), W::Set(264));
    r = _Lerp8(dr, r, f);
    g = _Lerp8(dg, g, f);
    b = _Lerp8(db, b, f);
}

// Dithering of pixels, the same as the tables: with a threshold t (sixteenths of an output step) at the
// pixel's 4x4 position, v to 5 bits is (496 v + 255 t) / 4080 = (31 v + c) / 255 with c = 255 t / 16
// (both divisions rounding down), and (31 v + c) / 255 = ((31 v + c) 0x8081 >> 16) >> 7 for every value up
// to 2^16; 6 bits the same with 63. Without dithering v >> 3 = v 2^13 >> 16 (and v >> 2).
struct _DitherMode_t
{
    alignas(16) FxU16 mul5[8], mul6[8], recip5[8], recip6[8];
    alignas(16) int32_t shift[4];
};
#define _DITHER_ON                                                                                           \
    {                                                                                                        \
        {_X8(31)}, {_X8(63)}, {_X8(0x8081)}, {_X8(0x8081)},                                                  \
        {                                                                                                    \
            7                                                                                                \
        }                                                                                                    \
    }
static const _DitherMode_t _aDitherModes[3] = {
    {{_X8(1)}, {_X8(1)}, {_X8(0x2000)}, {_X8(0x4000)}, {0}}, _DITHER_ON, _DITHER_ON};
#undef _DITHER_ON
#undef _X8
// A row's dither: the mode and the thresholds of eight pixels from a position (the pattern repeats every
// four pixels, so every eight lanes take the same).
struct _Dither8_t
{
    const _DitherMode_t* m;
    __m128i c;
};

static inline _Dither8_t _DitherLanes(int mode, int x, int y)
{
    return _Dither8_t{&_aDitherModes[mode],
                      _mm_loadu_si128((const __m128i*)Glide_ditherLanes[mode][y & 3][x & 3])};
}

// Pixels dithered in mode m with the thresholds c of each lane.
template <class V> static inline V _DitherWith(const _DitherMode_t* m, V c, V r, V g, V b)
{
    auto lanes = [](const void* v) { return _Wide<sizeof(V)>::Eight(v); };
    const __m128i shift = _mm_load_si128((const __m128i*)m->shift);
    auto q = [&](V v, const FxU16* mul, const FxU16* recip)
    { return _WSrl(_WMulhiU(_WAdd(_WMullo(v, lanes(mul)), c), lanes(recip)), shift); };
    return _WOr(_WOr(_WSlli<11>(q(r, m->mul5, m->recip5)), _WSlli<5>(q(g, m->mul6, m->recip6))),
                q(b, m->mul5, m->recip5));
}

template <class V> static inline V _Dither8(const _Dither8_t& d, V r, V g, V b)
{
    return _DitherWith(d.m, _Wide<sizeof(V)>::Eight(&d.c), r, g, b);
}

// The pixel of 8-bit channels dithered by the tables (the general blend's pixels, one at a time).
static inline FxU16 _DitherOne(const FxU8 (*d5)[256], const FxU8 (*d6)[256], int x, int r, int g, int b)
{
    x &= 3;
    return (FxU16)((d5[x][r] << 11) | (d6[x][g] << 5) | d5[x][b]);
}

// ---------------------------------------------------------------------------------------------------
// Eight pixels' iterated values
// ---------------------------------------------------------------------------------------------------

// The values of eight pixels from v on by steps of step, stepped as the scalar iterators are: modulo 2^32.
static inline I8 _Ramp8(uint32_t v, int32_t step)
{
    const I8 d1 = _Set(step), d2 = _Add(d1, d1), d4 = _Add(d2, d2), k = _Ramp();
    const I8 zero = _Set(0);
    const I8 ramp =
        _Add(_Add(_And(d1, _CmpGt(_And(k, _Set(1)), zero)), _And(d2, _CmpGt(_And(k, _Set(2)), zero))),
             _And(d4, _CmpGt(_And(k, _Set(4)), zero)));
    return _Add(_Set((int)v), ramp);
}

// The integer parts of eight iterated 16.16 values (0..255) in 16-bit lanes.
static inline __m128i _Integer8(I8 v)
{
    return _Pack16(_Srai<16>(v));
}

// ---------------------------------------------------------------------------------------------------
// Texel fetch
//
// Each lane takes the float operations of glide_TexturePixel in the same order (packed operations round
// per lane as the scalar ones do), so the texels are the simple path's.
// ---------------------------------------------------------------------------------------------------

// Position in 1/256 texel of v, a position already scaled by 256 (NaN and beyond +-2^30 held to +-2^30).
// The simple path scales by powers of two one after another: (c w) 2^a 2^b. Taken in one product,
// c (w 2^(a + b)), it is the same value, both exact scalings of one rounded product (w and its scaled
// value lie well inside the normal range), except where c w falls below 2^-118, which any order truncates
// to 0.
static inline I8 _TexelPos8(F8 v)
{
    F8 x = _MaxF(v, _SetF(-0x1p30f)); // NaN gives the second operand
    x = _MinF(x, _SetF(0x1p30f));
    return _CvttI(x);
}

// A texel address along one side: wrapped by the mask (the side minus one), or held at its ends.
static inline I8 _Address8(I8 x, I8 nMinus1, int bClamp)
{
    if (!bClamp)
        return _And(x, nMinus1);
    x = _And(x, _CmpGt(x, _Set(-1)));
    return _Select(_CmpGt(x, nMinus1), nMinus1, x);
}

// w = 1 / oow of eight pixels at fi, oow held to 2^-60..2^60 (*pOow gets it).
static inline F8 _W8(F8 oow0, F8 doow, F8 fi, F8* pOow)
{
    const F8 oow = _AddF(oow0, _MulF(doow, fi));
    *pOow = _MinF(_MaxF(oow, _SetF(0x1p-60f)), _SetF(0x1p60f));
    return _DivF(_SetF(1.0f), *pOow);
}

// One level's texels and sides in lanes.
struct _Level8_t
{
    const uint32_t* pTexels;
    const uint32_t* pRows; // GlideLevel_t::pRows of the unit's way along s (held or wrapped)
    I8 wMask, hMask;       // sides minus one
    int rowShift;          // log2 of the width
    int rowStride;         // the padded rows' w + 2
};
static inline _Level8_t _Level8(const GlideLevel_t& v, int bClampS)
{
    return _Level8_t{v.pTexels,     v.pRows[bClampS != 0],        _Set(v.w - 1),
                     _Set(v.h - 1), __builtin_ctz((unsigned)v.w), v.w + 2}; // powers of two
}

// v * k per lane for 0 <= v, k and v * k < 2^31 (SSE2 has no 32-bit product): a row's padded offset.
static inline I8 _RowOffset8(I8 row, const _Level8_t& v)
{
    // (row << shift) + 2 row: the padded rows are w + 2 texels long, w a power of two.
    return _Add(_SllCount(row, v.rowShift), _Add(row, row));
}

// Bilinear texels of eight pixels from one level: x, y the texels left of and below the sample points, fx,
// fy the weights. The padded rows hold each left texel's right neighbour, wrapped or held at the end,
// beside it, so both texels of a row are read at once. With ALPHA only their alpha is sure (the top byte).
// With *pNear the pixels' texels are looked for close together first (see _NearTexels), and *pNear is
// cleared, for the rest of the span, where they are not: a texture magnified on the span.
template <bool ALPHA = false>
static inline __attribute__((always_inline)) I8 _Bilinear8(const _Level8_t& v, I8 x, I8 y, I8 fx, I8 fy,
                                                           int bClampS, int bClampT, int* pNear = nullptr)
{
    const I8 one = _Set(1);
    // Held: from the texel before the row (texel 0 again) to the last one (its right neighbour itself).
    const I8 x0 = bClampS ? _Clamp(x, _Set(-1), v.wMask) : _And(x, v.wMask);
    const I8 y0 = _Address8(y, v.hMask, bClampT);
    const I8 i0 = _Add(_RowOffset8(y0, v), x0);
    const uint32_t* rows = v.pRows;
    // Where no lane's upper row is held or wrapped, each lane's upper row follows its lower one: the same
    // indices from the next row on.
    const I8 inside = bClampT ? _And(_CmpGt(y, _Set(-1)), _CmpGt(v.hMask, y)) : _CmpGt(v.hMask, y0);
    if (__builtin_expect(_Bits(inside) == 0xFF, 1))
    {
        // A magnified texture's pixels share their few texels: read at once.
        I8 t00, t10, t01, t11;
        if (pNear && *pNear)
        {
            if (_NearTexels(rows, rows + v.rowStride, i0, &t00, &t10, &t01, &t11))
                return _Bilerp(t00, t10, t01, t11, fx, fy);
            *pNear = 0;
        }
        if (ALPHA)
            return _BilerpRowsAlpha(rows, rows + v.rowStride, i0, fx, fy);
        return _BilerpRows(rows, rows + v.rowStride, i0, fx, fy);
    }
    const I8 i1 = _Add(_RowOffset8(_Address8(_Add(y, one), v.hMask, bClampT), v), x0);
    if (ALPHA)
        return _BilerpPairsAlpha(rows, i0, rows, i1, fx, fy);
    return _BilerpPairs(rows, i0, rows, i1, fx, fy);
}

// A span's single-level fetch: its unit's level and coordinates in lanes.
struct _Single8_t
{
    _Level8_t level;
    F8 scale256, oow0, doow, sow, dsow, tow, dtow; // scale256: 256 / 2^first
    int bClampS, bClampT;
    const GlideLevel_t* pLevel;
    int bNear; // the texels of the span's runs may lie close together (see _Bilinear8)
};
static inline _Single8_t _Single8(const GlideTmuPipe_t& u, const GlideSpan_t* s)
{
    const int c = u.coordSet, first = u.pTex->firstLod;
    return _Single8_t{_Level8(u.pTex->level[first], u.bClampS),
                      _SetF(256.0f / (float)(1 << first)),
                      _SetF(s->oow),
                      _SetF(s->doow),
                      _SetF(s->sow[c]),
                      _SetF(s->dsow[c]),
                      _SetF(s->tow[c]),
                      _SetF(s->dtow[c]),
                      u.bClampS,
                      u.bClampT,
                      &u.pTex->level[first],
                      1};
}

// Texel positions of the eight pixels iv of the span in one unit's single level, in 1/256 texel; a bilinear
// fetch's half a texel back, at the texels left of and below its sample points.
template <int FETCH> static inline void _SinglePos8(const _Single8_t& k, I8 iv, I8* pX, I8* pY)
{
    const F8 fi = _CvtF(iv);
    F8 oow;
    const F8 w = _W8(k.oow0, k.doow, fi, &oow);
    const F8 ws = _MulF(w, k.scale256);
    const I8 x = _TexelPos8(_MulF(_AddF(k.sow, _MulF(k.dsow, fi)), ws));
    const I8 y = _TexelPos8(_MulF(_AddF(k.tow, _MulF(k.dtow, fi)), ws));
    const I8 half = _Set(FETCH == GLIDE_TF_POINT ? 0 : 128);
    *pX = _Sub(x, half);
    *pY = _Sub(y, half);
}

// Texels of eight pixels at positions from _SinglePos8; with ALPHA (bilinear) only their alpha is sure.
template <int FETCH, bool ALPHA = false>
static inline __attribute__((always_inline)) I8 _SingleTexels8(_Single8_t& k, I8 x, I8 y)
{
    if (FETCH == GLIDE_TF_POINT)
    {
        const I8 row = _SllCount(_Address8(_Srai<8>(y), k.level.hMask, k.bClampT), k.level.rowShift);
        return _Gather(k.level.pTexels, _Add(row, _Address8(_Srai<8>(x), k.level.wMask, k.bClampS)));
    }
    const I8 byte = _Set(0xFF);
    return _Bilinear8<ALPHA>(k.level, _Srai<8>(x), _Srai<8>(y), _And(x, byte), _And(y, byte), k.bClampS,
                             k.bClampT, &k.bNear);
}

// Texels of the eight pixels iv of the span from one unit's single level; with ALPHA (bilinear) only their
// alpha is sure.
template <int FETCH, bool ALPHA = false>
static inline __attribute__((always_inline)) I8 _FetchSingle8(_Single8_t& k, I8 iv)
{
    I8 x, y;
    _SinglePos8<FETCH>(k, iv, &x, &y);
    return _SingleTexels8<FETCH, ALPHA>(k, x, y);
}

// The texels lo .. hi along a side of n texels read, held at its ends or wrapped: those between *pLo and
// *pHi (the whole side when the wrapped ones do not follow each other).
static inline void _TexelRange(int lo, int hi, int n, int bClamp, int* pLo, int* pHi)
{
    if (bClamp)
    {
        *pLo = lo < 0 ? 0 : (lo > n - 1 ? n - 1 : lo);
        *pHi = hi < 0 ? 0 : (hi > n - 1 ? n - 1 : hi);
    }
    else if (((lo ^ hi) & ~(n - 1)) == 0) // the same repeat
        *pLo = lo & (n - 1), *pHi = hi & (n - 1);
    else
        *pLo = 0, *pHi = n - 1;
}

// An alpha no texel that _SingleTexels8 reads exceeds, and so none it filters, for positions from
// _SinglePos8 whose extents e are the least and largest x and y (as _Extents8 gives them): the largest of
// the level's alpha maxima over the few blocks that hold every texel read.
template <int FETCH> static inline int _AlphaBound(const _Single8_t& k, const int32_t* e)
{
    const GlideLevel_t& lv = *k.pLevel;
    const int next = FETCH != GLIDE_TF_POINT; // bilinear: the texels right of and above them too
    int c0, c1, r0, r1;
    _TexelRange(e[0] >> 8, (e[1] >> 8) + next, lv.w, k.bClampS, &c0, &c1);
    _TexelRange(e[2] >> 8, (e[3] >> 8) + next, lv.h, k.bClampT, &r0, &r1);
    // Blocks of 2^g texels a side larger than the range: it touches two of them at most each way.
    const unsigned d = (unsigned)((c1 - c0) | (r1 - r0));
    const int g = d ? 32 - __builtin_clz(d) : 0;
    const int cells = ((lv.w - 1) >> g) + 1;
    const FxU8* row0 = lv.pAlphaMax[g] + (r0 >> g) * cells;
    const FxU8* row1 = lv.pAlphaMax[g] + (r1 >> g) * cells;
    const int a0 = row0[c0 >> g] > row0[c1 >> g] ? row0[c0 >> g] : row0[c1 >> g];
    const int a1 = row1[c0 >> g] > row1[c1 >> g] ? row1[c0 >> g] : row1[c1 >> g];
    return a0 > a1 ? a0 : a1;
}

// A unit's registers in lanes for the level of detail, built once per span.
struct _Unit8_t
{
    const GlideTmuPipe_t* u;
    I8 first, last, bilinearMin, bilinearMag, lodBias, lo, hi, firstLod23, halfStep;
};

static inline _Unit8_t _Unit8(const GlideTmuPipe_t& u)
{
    _Unit8_t k = {};
    k.u = &u;
    const GlideTexture_t* tex = u.pTex;
    if (!tex)
        return k;
    k.first = _Set(tex->firstLod), k.last = _Set(tex->lastLod);
    k.bilinearMin = _Set(u.bBilinearMin ? -1 : 0), k.bilinearMag = _Set(u.bBilinearMag ? -1 : 0);
    k.lodBias = _Set(u.lodBias);
    k.lo = _Set(tex->largeLod << 23), k.hi = _Set(tex->smallLod << 23);
    k.firstLod23 = _Set(tex->firstLod << 23), k.halfStep = _Set(tex->lodStep << 22);
    return k;
}

// The level of detail of coordinate set c in lanes (oow held as for w); a / 2 rounds toward zero as in C.
static inline I8 _Lod8(const GlideSpan_t* s, int c, F8 fi, F8 oow)
{
    const F8 ks = _AddF(_SetF(s->ks[c]), _MulF(_SetF(s->dks[c]), fi));
    const F8 kt = _AddF(_SetF(s->kt[c]), _MulF(_SetF(s->dkt[c]), fi));
    const F8 m = _MaxF(_SetF(s->kx2[c]), _AddF(_MulF(ks, ks), _MulF(kt, kt)));
    const I8 one = _Set(0x3F800000);
    const I8 a = _Sub(_And(_CastI(m), _Set(0x7FFFFFFF)), one);
    const I8 half = _Srai<1>(_Add(a, _Srli<31>(a)));
    return _Sub(half, _Slli<1>(_Sub(_CastI(oow), one)));
}

// A unit's level of detail as the simple path takes it: lod biased and held to the unit's chain (l), the
// level it falls in (n) and the odd level's weight (fraction).
struct _UnitLod8_t
{
    I8 l, n, fraction;
};
static inline _UnitLod8_t _UnitLod8(const _Unit8_t& k, I8 lod)
{
    const I8 l = _Clamp(_Add(lod, k.lodBias), k.lo, k.hi);
    const I8 n = _Srai<23>(l), f = _And(_Srai<15>(l), _Set(0xFF));
    const I8 odd = _Sub(_Set(0), _And(n, _Set(1)));
    return _UnitLod8_t{l, n, _Select(odd, _Sub(_Set(255), f), f)};
}

// The stored level a split chain's unit reads at level n: n, or the next one when n is not among its
// levels, held to the levels it stores.
static inline I8 _SplitLevel8(const _Unit8_t& k, I8 n)
{
    return _Clamp(_Add(n, _And(_Sub(n, k.first), _Set(1))), k.first, k.last);
}

// _LevelTexels8 where the lanes read more than one level (lv: each lane's), pixel by pixel; out of line,
// so that the common case keeps its registers.
static __attribute__((noinline)) I8 _MixedLevelTexels8(const GlideTmuPipe_t& u, const int32_t* lv, I8 x, I8 y,
                                                       I8 fx, I8 fy)
{
    const GlideTexture_t* tex = u.pTex;
    alignas(32) int32_t xi[8], yi[8];
    alignas(32) uint32_t t00[8], t10[8], t01[8], t11[8];
    _Store(xi, x);
    _Store(yi, y);
    for (int j = 0; j < 8; ++j)
    {
        const GlideLevel_t& v = tex->level[lv[j]];
        auto address = [](int a, int n, int bClamp)
        { return !bClamp ? a & (n - 1) : (a < 0 ? 0 : (a >= n ? n - 1 : a)); };
        const int x0 = address(xi[j], v.w, u.bClampS), x1 = address(xi[j] + 1, v.w, u.bClampS);
        const uint32_t* r0 = v.pTexels + address(yi[j], v.h, u.bClampT) * v.w;
        const uint32_t* r1 = v.pTexels + address(yi[j] + 1, v.h, u.bClampT) * v.w;
        t00[j] = r0[x0], t10[j] = r0[x1], t01[j] = r1[x0], t11[j] = r1[x1];
    }
    auto load = [](const uint32_t* v) { return _Load((const int32_t*)v); };
    return _Bilerp(load(t00), load(t10), load(t01), load(t11), fx, fy);
}

// A unit's texels of eight pixels at (sc, tc) from the lanes' levels, bilinear in the lanes whose mask is
// set. Lanes of one level (the common case) take the single-level fetch's filter.
static inline __attribute__((always_inline)) I8 _LevelTexels8(const GlideTmuPipe_t& u, I8 level, I8 bilinear,
                                                              F8 sc, F8 tc)
{
    const GlideTexture_t* tex = u.pTex;
    // Texel positions in the lanes' levels, in 1/256 texel: scaled by 2^(8 - level) exactly.
    const F8 scale = _CastF(_Slli<23>(_Sub(_Set(127 + 8), level)));
    I8 x = _TexelPos8(_MulF(sc, scale)), y = _TexelPos8(_MulF(tc, scale));
    // Point-sampled lanes take the texel under the position with weights 0: the same texel.
    const I8 half = _And(bilinear, _Set(128)), byte = _Set(0xFF);
    x = _Sub(x, half), y = _Sub(y, half);
    const I8 fx = _And(_And(x, bilinear), byte), fy = _And(_And(y, bilinear), byte);
    x = _Srai<8>(x), y = _Srai<8>(y);
    alignas(32) int32_t lv[8];
    _Store(lv, level);
    if (__builtin_expect(_Bits(_CmpEq(level, _Set(lv[0]))) == 0xFF, 1)) // one level: the common case
        return _Bilinear8(_Level8(tex->level[lv[0]], u.bClampS), x, y, fx, fy, u.bClampS, u.bClampT);
    return _MixedLevelTexels8(u, lv, x, y, fx, fy);
}

// A unit's texels of eight pixels as the simple path samples them; *pFraction gets the odd level's weights.
static inline __attribute__((always_inline)) I8 _SampleUnit8(const _Unit8_t& k, F8 sc, F8 tc, I8 lod,
                                                             I8* pFraction)
{
    const GlideTmuPipe_t& u = *k.u;
    const GlideTexture_t* tex = u.pTex;
    if (!tex)
        return _Set(-1);
    I8 level = k.first;
    I8 bilinear = k.bilinearMin;
    if (u.bNeedLod)
    {
        const _UnitLod8_t d = _UnitLod8(k, lod);
        const I8 minified = _CmpGt(_Add(lod, k.lodBias), k.lo);
        bilinear = _Select(minified, k.bilinearMin, k.bilinearMag);
        *pFraction = d.fraction;
        if (u.bMipmap && u.bLodBlend && tex->lodStep == 2)
            level = _SplitLevel8(k, d.n);
        else if (u.bMipmap)
        {
            const I8 nearest = _Sub(_Add(d.l, k.halfStep), k.firstLod23);
            const I8 steps = tex->lodStep == 2 ? _Srai<24>(nearest) : _Srai<23>(nearest);
            level = _Clamp(tex->lodStep == 2 ? _Add(level, _Slli<1>(steps)) : _Add(level, steps), k.first,
                           k.last);
        }
    }
    return _LevelTexels8(u, level, bilinear, sc, tc);
}

// The level-of-detail fetch of a span: both units' lanes, its coordinates.
struct _Lod8_t
{
    _Unit8_t u0, u1;
    F8 oow0, doow;
};

// Texels of the eight pixels iv of the span from one unit with the level of detail in use, or from both
// units combined: the cases other than unit 0 alone and a split chain (see _FetchLod8).
static __attribute__((noinline)) I8 _FetchLodOther8(const GlidePipe_t* p, const GlideSpan_t* s,
                                                    const _Lod8_t& k, I8 iv)
{
    const F8 fi = _CvtF(iv);
    F8 oow;
    const F8 w = _W8(k.oow0, k.doow, fi, &oow);
    F8 sc[2], tc[2];
    I8 lod[2] = {_Set(0), _Set(0)};
    for (int set = 0; set < p->nCoordSets; ++set)
    {
        sc[set] = _MulF(_AddF(_SetF(s->sow[set]), _MulF(_SetF(s->dsow[set]), fi)), w);
        tc[set] = _MulF(_AddF(_SetF(s->tow[set]), _MulF(_SetF(s->dtow[set]), fi)), w);
        if (p->bNeedLod)
            lod[set] = _Lod8(s, set, fi, oow);
    }
    I8 f0 = _Set(0), f1 = _Set(0);
    const int c1 = p->tmu[1].coordSet;
    if (p->texKind == GLIDE_TEX_UNIT1)
        return _SampleUnit8(k.u1, sc[c1], tc[c1], lod[c1], &f1);
    const I8 texel0 = _SampleUnit8(k.u0, sc[0], tc[0], lod[0], &f0);
    const I8 texel1 = _SampleUnit8(k.u1, sc[c1], tc[c1], lod[c1], &f1);
    if (p->tmu[0].rgb.oneMinus)
        f0 = _Sub(_Set(255), f0);
    return _Lerp(texel0, texel1, _Add(f0, _Srli<7>(f0)));
}

// Texels of the eight pixels iv of the span with the level of detail in use. A chain split over two units
// blended by the LOD fraction (the game's mip-mapped surfaces) and unit 0 alone in the span's loop, with no
// call; the other cases by _FetchLodOther8.
static inline __attribute__((always_inline)) I8 _FetchLod8(const GlidePipe_t* p, const GlideSpan_t* s,
                                                           const _Lod8_t& k, I8 iv)
{
    if (!p->bSplitTwins && p->texKind != GLIDE_TEX_UNIT0)
        return _FetchLodOther8(p, s, k, iv);
    const F8 fi = _CvtF(iv);
    F8 oow;
    const F8 w = _W8(k.oow0, k.doow, fi, &oow);
    if (p->bSplitTwins) // one coordinate set, one level of detail for both units
    {
        const int c = p->tmu[0].coordSet;
        const F8 sc = _MulF(_AddF(_SetF(s->sow[c]), _MulF(_SetF(s->dsow[c]), fi)), w);
        const F8 tc = _MulF(_AddF(_SetF(s->tow[c]), _MulF(_SetF(s->dtow[c]), fi)), w);
        const _UnitLod8_t d = _UnitLod8(k.u0, _Lod8(s, c, fi, oow));
        const I8 all = _Set(-1);
        const I8 texel0 = _LevelTexels8(p->tmu[0], _SplitLevel8(k.u0, d.n), all, sc, tc);
        const I8 texel1 = _LevelTexels8(p->tmu[1], _SplitLevel8(k.u1, d.n), all, sc, tc);
        const I8 f0 = p->tmu[0].rgb.oneMinus ? _Sub(_Set(255), d.fraction) : d.fraction;
        return _Lerp(texel0, texel1, _Add(f0, _Srli<7>(f0)));
    }
    const F8 sc = _MulF(_AddF(_SetF(s->sow[0]), _MulF(_SetF(s->dsow[0]), fi)), w);
    const F8 tc = _MulF(_AddF(_SetF(s->tow[0]), _MulF(_SetF(s->dtow[0]), fi)), w);
    I8 fraction;
    return _SampleUnit8(k.u0, sc, tc, p->bNeedLod ? _Lod8(s, 0, fi, oow) : _Set(0), &fraction);
}

// ---------------------------------------------------------------------------------------------------
// Spans
// ---------------------------------------------------------------------------------------------------

// A span eight pixels at a time: per eight pixels the w-buffer words and the depth test; the texels of the
// pixels that passed (texture as the colour combine's other input), the constant colour as that input
// (FETCH GLIDE_TF_NONE with another TC than GLIDE_TC_ITER), or the iterated colour alone (TC GLIDE_TC_ITER);
// the combines, the alpha test and chroma key, fog and the alpha blend, dither and writes in lanes; the
// general blend, dither and writes one pixel at a time.
// SKIP: the span's texels may fail the alpha test as a whole (1), or over whole runs (2), and it looks for
// them (see below).
template <bool FOG, int BLEND, int TC, int FETCH, int SKIP = 0>
static void _Span8(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const int bDepth = p->bDepth, bDepthWrite = p->bDepth && p->depthMask;
    const int bAlphaTest = p->alphaTestFunction != GR_CMP_ALWAYS;
    const _CmpMasks_t& alphaMasks = _aCmpMasks[p->alphaTestFunction];
    const __m128i alphaRef = _mm_set1_epi16((short)p->alphaTestRef);
    const W16 alphaRefW = _W16_t::Set(p->alphaTestRef);
    const int bChromakey = FETCH != GLIDE_TF_NONE && p->bChromakey; // untextured: decided with the pipe
    const I8 keyRgb = _Set((int)p->chromakeyRgb), rgbMask = _Set(0xFFFFFF);
    const int alphaKind = p->texAlphaKind;
    const FxU16* pFogLevels = p->pFogLevels;
    const int x = s->x, n = s->n;
    const GlideTmuPipe_t& unit = p->tmu[p->texKind == GLIDE_TEX_UNIT1];
    const _Dither8_t dither = _DitherLanes(p->ditherMode, x, s->y);
    const int rowEnd = p->stride; // rows of other bands, maybe drawn by other threads, follow

    I8 rv = _Ramp8((uint32_t)s->r, s->dr), gv = _Ramp8((uint32_t)s->g, s->dg);
    I8 bv = _Ramp8((uint32_t)s->b, s->db), av = _Ramp8((uint32_t)s->a, s->da);
    I8 wv = _Ramp8(s->w, s->dw);
    const I8 dr8 = _Set((int)((uint32_t)s->dr << 3)), dg8 = _Set((int)((uint32_t)s->dg << 3));
    const I8 db8 = _Set((int)((uint32_t)s->db << 3)), da8 = _Set((int)((uint32_t)s->da << 3));
    const I8 dw8 = _Set((int)((uint32_t)s->dw << 3));
    const int wExp = s->wExp;
    const I8 wFarBiased = _Set((int)(s->wFar ^ 0x80000000u));
    const _Bias8_t depthBias = _BiasLanes(p->depthBias);
    const _DepthCmp_t depthCmp = _DepthCmp(p->depthFunction);
    // Sixteen pixels a register where the set has them (AVX2), eight on SSE2: the combines' lanes.
    constexpr int N = _W16_t::N;
    const I8 drN = W16_RUNS == 2 ? _Add(dr8, dr8) : dr8, dgN = W16_RUNS == 2 ? _Add(dg8, dg8) : dg8;
    const I8 dbN = W16_RUNS == 2 ? _Add(db8, db8) : db8, daN = W16_RUNS == 2 ? _Add(da8, da8) : da8;
    const W16 fogR = _W16_t::Set(p->fogR), fogG = _W16_t::Set(p->fogG);
    const W16 fogB = _W16_t::Set(p->fogB), c255 = _W16_t::Set(255);
    const W16 constR = _W16_t::Set(p->constR), constG = _W16_t::Set(p->constG);
    const W16 constB = _W16_t::Set(p->constB), constA = _W16_t::Set(p->constA);
    const int constA1 = p->constA, fixedA1 = p->texFixedAlpha;

    // The alpha combine of the texture's alpha ta and the local alpha la (in lanes of either width).
    auto alphaOf = [&](auto ta, auto la) __attribute__((always_inline))
    {
        typedef decltype(ta) V;
        switch (alphaKind)
        {
            case GLIDE_TA_TEX:
                return ta;
            case GLIDE_TA_TEX_X_LOCAL:
                return _MulShift8(ta, _Scale8(la));
            case GLIDE_TA_CONST_X_TEX:
                return _MulShift8(_Wide<sizeof(V)>::Set(constA1), _Scale8(ta));
            case GLIDE_TA_LOCAL:
                return la;
            case GLIDE_TA_TEX_SUB_LOCAL:
                return _WMax(_WSub(ta, la), _Wide<sizeof(V)>::Set(0));
            default:
                return _Wide<sizeof(V)>::Set(fixedA1);
        }
    };

    _Single8_t single;
    _Lod8_t lod;
    if (FETCH == GLIDE_TF_POINT || FETCH == GLIDE_TF_BILINEAR)
        single = _Single8(unit, s);
    if (FETCH == GLIDE_TF_LOD)
        lod = _Lod8_t{_Unit8(p->tmu[0]), _Unit8(p->tmu[1]), _SetF(s->oow), _SetF(s->doow)};
    // Spans, and runs of eight pixels, whose texels cannot give an alpha that passes the test are passed
    // over before the depth test and the fetch: where the test passes from a reference up, every combine
    // grows with the texture's alpha, and the largest alpha of the texels read bounds the alpha filtered
    // from them. Worth its cost over the span where many of the level's blocks fail the test, or its sides
    // do and coordinates are held (a shadow's or a sprite's clear surroundings); over each run only in the
    // first case: where most blocks pass (a puff of smoke, clear only towards its sides), few runs fail
    // whole, and their bounds cost more than the fetches they save.
    constexpr bool SINGLE = FETCH == GLIDE_TF_POINT || FETCH == GLIDE_TF_BILINEAR;
    I8 posX[SKIP ? (GLIDE_MAX_WIDTH + 7) / 8 : 1], posY[SKIP ? (GLIDE_MAX_WIDTH + 7) / 8 : 1];
    if (SINGLE && (p->alphaTestFunction == GR_CMP_GREATER || p->alphaTestFunction == GR_CMP_GEQUAL) &&
        alphaKind != GLIDE_TA_LOCAL && alphaKind != GLIDE_TA_FIXED)
    {
        // Every combine grows with the local alpha or falls with it: its values at the span's ends bound
        // it (it is held inside 0..255 over the span). Both stand in each pair of lanes.
        const int laFirst = s->a >> 16, laLast = (int32_t)((uint32_t)s->a + (uint32_t)s->da * (n - 1)) >> 16;
        const __m128i laEnds = _mm_set1_epi32(laFirst | laLast << 16);
        auto fails = [&](int bound) __attribute__((always_inline))
        {
            return _Compare8(alphaOf(_mm_set1_epi16((short)bound), laEnds), alphaRef, alphaMasks) == 0;
        };
        if constexpr (SINGLE && !SKIP)
        {
            if (fails(255))
                return;
            const GlideLevel_t& lv = *single.pLevel;
            if (fails(lv.alphaMedian))
                return _Span8<FOG, BLEND, TC, FETCH, 2>(p, s);
            if ((single.bClampS || single.bClampT) && fails(lv.alphaEdge))
                return _Span8<FOG, BLEND, TC, FETCH, 1>(p, s);
        }
        // The whole span's texel positions, and their extents: a span whose texels cannot pass is done.
        if constexpr (SKIP)
        {
            // Lanes never live keep values beyond any position's (+-2^30 and half a texel), which lane 0's
            // pass in every reduction.
            I8 xLo = _Set(0x40000000), xHi = _Set(-0x40000000 - 256), yLo = xLo, yHi = xHi;
            I8 jv = _Ramp();
            for (int i = 0, g = 0; i < n; i += 8, ++g, jv = _Add(jv, _Set(8)))
            {
                _SinglePos8<FETCH>(single, jv, &posX[g], &posY[g]);
                const I8 live = _CmpGt(_Set(n - i), _Ramp());
                xLo = _MinI(xLo, _Select(live, posX[g], xLo)), xHi = _MaxI(xHi, _Select(live, posX[g], xHi));
                yLo = _MinI(yLo, _Select(live, posY[g], yLo)), yHi = _MaxI(yHi, _Select(live, posY[g], yHi));
            }
            alignas(16) int32_t e[4];
            _Extents8(xLo, xHi, yLo, yHi, e);
            if (fails(_AlphaBound<FETCH>(single, e)))
                return;
        }
    }

    // Per run of eight pixels: the depth test (its w-buffer words, the lanes that pass), the texels of the
    // pixels that passed, then the combines and writes. Textured spans take the first two over the whole
    // span before the rest, so that neither loop keeps the other's values in registers.
    auto test = [&](int i, I8 wv, I8 av, __m128i* pWf) __attribute__((always_inline))
    {
        const int count = n - i < 8 ? n - i : 8, bRoom = x + i + 8 <= rowEnd;
        unsigned bits = (1u << count) - 1;
        // A run whose texels cannot pass the alpha test is passed over before the depth test too.
        if constexpr (SKIP == 2)
        {
            alignas(16) int32_t e[4];
            _Extents8(posX[i / 8], posX[i / 8], posY[i / 8], posY[i / 8], e);
            const __m128i bound = _mm_set1_epi16((short)_AlphaBound<FETCH>(single, e));
            if (!(_Compare8(alphaOf(bound, _Integer8(av)), alphaRef, alphaMasks) & bits))
                return 0u;
        }
        *pWf = _mm_setzero_si128();
        if (FOG || bDepth)
        {
            *pWf = _WFloat(wv, wExp, wFarBiased);
            if (bDepth)
                bits &= _DepthCompare8(_Biased8(*pWf, depthBias), _Load8(pz + i, count, bRoom), depthCmp);
        }
        return bits;
    };
    auto fetch = [&](int i, I8 iv, unsigned bits) __attribute__((always_inline))
    {
        I8 texels = _Set(0);
        if (FETCH == GLIDE_TF_PIXEL)
        {
            alignas(32) uint32_t t[8] = {};
            for (unsigned b = bits; b; b &= b - 1)
            {
                const int j = __builtin_ctz(b);
                t[j] = glide_TexturePixel(p, s, i + j);
            }
            texels = _Load((const int32_t*)t);
        }
        else if (FETCH == GLIDE_TF_POINT || FETCH == GLIDE_TF_BILINEAR)
        {
            const int bAlphaAlone = FETCH == GLIDE_TF_BILINEAR && TC == GLIDE_TC_ITER && !bChromakey;
            if (SKIP && bAlphaAlone) // the positions are at hand
                texels = _SingleTexels8<FETCH, true>(single, posX[i / 8], posY[i / 8]);
            else if (SKIP)
                texels = _SingleTexels8<FETCH>(single, posX[i / 8], posY[i / 8]);
            else if (bAlphaAlone) // texture alpha alone
                texels = _FetchSingle8<FETCH, true>(single, iv);
            else
                texels = _FetchSingle8<FETCH>(single, _Add(iv, _Set(0)));
        }
        else if (FETCH == GLIDE_TF_LOD)
            texels = _FetchLod8(p, s, lod, iv);
        return texels;
    };
    // The combines, the alpha test and chroma key, fog, the blend and the writes of the runs from pixel i on
    // (W16_RUNS of them): their lanes that passed (bits, eight a run), w-buffer words, texels, and the
    // iterated values at pixel i.
    auto shade = [&](int i, unsigned bits, const __m128i* wf, const I8* texels, I8 rv, I8 gv, I8 bv, I8 av)
        __attribute__((always_inline))
    {
        const int count = n - i < N ? n - i : N, bRoom = x + i + N <= rowEnd;
        // Each value at the runs' first pixels.
        auto runs = [](I8 v, I8 d8, I8 * out) __attribute__((always_inline))
        {
            out[0] = v;
            if (W16_RUNS == 2)
                out[W16_RUNS - 1] = _Add(v, d8);
        };
        const W16 depth = _Biased8(_W16Join(wf), depthBias); // written with bDepthWrite alone
        W16 cr, cg, cb, ta = _W16_t::Set(0);
        if (TC != GLIDE_TC_ITER && FETCH == GLIDE_TF_NONE) // the constant colour as the other input
            cr = constR, cg = constG, cb = constB, ta = constA;
        else if (TC == GLIDE_TC_ITER && FETCH != GLIDE_TF_NONE) // the texture's alpha alone
            ta = _W16Alpha(texels);
        else if (TC != GLIDE_TC_ITER)
            _W16Channels(texels, &cr, &cg, &cb, &ta);
        I8 a8[W16_RUNS];
        runs(av, da8, a8);
        const W16 la = _W16Integer(a8);
        const W16 alpha = alphaOf(ta, la);
        if (bAlphaTest)
            bits &= _Compare8(alpha, alphaRefW, alphaMasks);
        if (bChromakey)
            for (int k = 0; k < W16_RUNS; ++k)
                bits &= ~(_Bits(_CmpEq(_And(texels[k], rgbMask), keyRgb)) << 8 * k);
        if (!bits)
            return;
        if (TC != GLIDE_TC_TEX)
        {
            I8 r8[W16_RUNS], g8[W16_RUNS], b8[W16_RUNS];
            runs(rv, dr8, r8), runs(gv, dg8, g8), runs(bv, db8, b8);
            const W16 ir = _W16Integer(r8), ig = _W16Integer(g8), ib = _W16Integer(b8);
            if (TC == GLIDE_TC_ITER)
                cr = ir, cg = ig, cb = ib;
            if (TC == GLIDE_TC_TEX_X_LOCAL || TC == GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA)
            {
                cr = _MulShift8(cr, _Scale8(ir));
                cg = _MulShift8(cg, _Scale8(ig));
                cb = _MulShift8(cb, _Scale8(ib));
            }
            if (TC == GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA)
            {
                cr = _WMin(_WAdd(cr, la), c255);
                cg = _WMin(_WAdd(cg, la), c255);
                cb = _WMin(_WAdd(cb, la), c255);
            }
            if (TC == GLIDE_TC_TEX_ADD_LOCAL)
            {
                cr = _WMin(_WAdd(cr, ir), c255);
                cg = _WMin(_WAdd(cg, ig), c255);
                cb = _WMin(_WAdd(cb, ib), c255);
            }
        }
        const W16 preR = cr, preG = cg, preB = cb;
        if (FOG)
        {
            __m128i levels[W16_RUNS];
            for (int k = 0; k < W16_RUNS; ++k)
                levels[k] = _FogLevels(pFogLevels, wf[k]);
            const W16 f = _W16Join(levels);
            cr = _Lerp8(cr, fogR, f);
            cg = _Lerp8(cg, fogG, f);
            cb = _Lerp8(cb, fogB, f);
        }
        // The alpha blend of opaque pixels (alpha 255: the factor 256) leaves them as they are.
        const int bOpaque = BLEND == GLIDE_BLEND_ALPHA && _W16_t::All(_WCmpEq(alpha, c255));
        const unsigned all = (1u << N) - 1;
        const W16 dst = (BLEND != GLIDE_BLEND_OFF && !bOpaque) || bits != all
                            ? _LoadLanes<sizeof(W16)>(pc + i, count, bRoom)
                            : cr;
        if (BLEND == GLIDE_BLEND_ALPHA && !bOpaque)
            _BlendAlpha8(dst, alpha, cr, cg, cb);
        if (BLEND != GLIDE_BLEND_GENERAL)
        {
            _Store8(pc + i, _Dither8(dither, cr, cg, cb), dst, bits, count, bRoom);
            if (bDepthWrite)
                _Store8(pz + i, depth, _LoadLanes<sizeof(W16)>(pz + i, count, bRoom), bits, count, bRoom);
            return;
        }

        // The general blend, dither and the writes, one pixel at a time.
        const FxU8(*d5)[256] = p->dither5[s->y & 3];
        const FxU8(*d6)[256] = p->dither6[s->y & 3];
        alignas(32) FxU16 outR[N], outG[N], outB[N], outA[N], pre[3][N], old[N], words[N];
        _W16_t::Store(outR, cr);
        _W16_t::Store(outG, cg);
        _W16_t::Store(outB, cb);
        _W16_t::Store(outA, alpha);
        _W16_t::Store(pre[0], preR);
        _W16_t::Store(pre[1], preG);
        _W16_t::Store(pre[2], preB);
        _W16_t::Store(old, dst);
        _W16_t::Store(words, depth);
        for (; bits; bits &= bits - 1)
        {
            const int j = __builtin_ctz(bits);
            int r = outR[j], g = outG[j], b = outB[j];
            glide_BlendGeneral(p, old[j], outA[j], r, g, b, pre[0][j], pre[1][j], pre[2][j]);
            pc[i + j] = _DitherOne(d5, d6, x + i + j, r, g, b);
            if (bDepthWrite)
                pz[i + j] = words[j];
        }
    };

    I8 iv = _Ramp();
    const I8 zero = _Set(0);
    const I8 noTexels[W16_RUNS] = {};
    if constexpr (FETCH == GLIDE_TF_NONE)
    {
        // Per register of runs: the depth test of each run, then the rest.
        for (int i = 0; i < n; i += N, rv = _Add(rv, drN), gv = _Add(gv, dgN), bv = _Add(bv, dbN),
                 av = _Add(av, daN), wv = _Add(wv, _Add(dw8, W16_RUNS == 2 ? dw8 : zero)))
        {
            unsigned bits = 0;
            __m128i wf[W16_RUNS];
            I8 wk = wv, ak = av;
            for (int k = 0; k < W16_RUNS; ++k, wk = _Add(wk, dw8), ak = _Add(ak, da8))
            {
                wf[k] = _mm_setzero_si128();
                if (i + 8 * k < n)
                    bits |= test(i + 8 * k, wk, ak, &wf[k]) << 8 * k;
            }
            if (bits)
                shade(i, bits, wf, noTexels, rv, gv, bv, av);
        }
        return;
    }
    // One run more than a span holds: the runs past the end stand empty for the last register.
    constexpr int RUNS = (GLIDE_MAX_WIDTH + 7) / 8 + 1;
    I8 runTexels[RUNS];
    __m128i runWf[RUNS];
    unsigned char runBits[RUNS];
    {
        I8 wv1 = wv, av1 = av;
        int g = 0;
        for (int i = 0; i < n;
             i += 8, ++g, iv = _Add(iv, _Set(8)), wv1 = _Add(wv1, dw8), av1 = _Add(av1, da8))
        {
            runWf[g] = _mm_setzero_si128();
            runBits[g] = (unsigned char)test(i, wv1, av1, &runWf[g]);
            runTexels[g] = runBits[g] ? fetch(i, iv, runBits[g]) : zero;
        }
        for (; g % W16_RUNS; ++g)
            runBits[g] = 0, runWf[g] = _mm_setzero_si128(), runTexels[g] = zero;
    }
    for (int i = 0, g = 0; i < n; i += N, g += W16_RUNS, rv = _Add(rv, drN), gv = _Add(gv, dgN),
             bv = _Add(bv, dbN), av = _Add(av, daN))
    {
        const unsigned bits = runBits[g] | (W16_RUNS == 2 ? (unsigned)runBits[g + W16_RUNS - 1] << 8 : 0u);
        if (bits)
            shade(i, bits, &runWf[g], &runTexels[g], rv, gv, bv, av);
    }
}

// A span of the constant colour (the pipe's dithered flat pixels) with the depth test, eight pixels at a
// time: w, the depth words and their test in lanes as _Span8 takes them.
static void _SpanFlatDepth8(const GlidePipe_t* p, const GlideSpan_t* s)
{
    const int offset = s->y * p->stride + s->x;
    FxU16* pc = p->pColor + offset;
    FxU16* pz = p->pDepth + offset;
    const int x = s->x, n = s->n, wExp = s->wExp, bDepthWrite = p->depthMask;
    const int rowEnd = p->stride; // rows of other bands, maybe drawn by other threads, follow
    const FxU16* pattern = p->flatPixel[s->y & 3];
    alignas(16) FxU16 eight[8];
    for (int k = 0; k < 8; ++k)
        eight[k] = pattern[(x + k) & 3];
    const __m128i color = _mm_load_si128((const __m128i*)eight); // the same at every eighth pixel
    const I8 dw8 = _Set((int)((uint32_t)s->dw << 3)), wFarBiased = _Set((int)(s->wFar ^ 0x80000000u));
    const _Bias8_t depthBias = _BiasLanes(p->depthBias);
    const _DepthCmp_t depthCmp = _DepthCmp(p->depthFunction);
    I8 wv = _Ramp8(s->w, s->dw);
    for (int i = 0; i < n; i += 8, wv = _Add(wv, dw8))
    {
        const int count = n - i < 8 ? n - i : 8, bRoom = x + i + 8 <= rowEnd;
        const __m128i z = _Load8(pz + i, count, bRoom);
        const __m128i depth = _Biased8(_WFloat(wv, wExp, wFarBiased), depthBias);
        const unsigned bits = ((1u << count) - 1) & _DepthCompare8(depth, z, depthCmp);
        if (!bits)
            continue;
        _Store8(pc + i, color, bits != 0xFF ? _Load8(pc + i, count, bRoom) : color, bits, count, bRoom);
        if (bDepthWrite)
            _Store8(pz + i, depth, z, bits, count, bRoom);
    }
}

// ---------------------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------------------

// a b in each 32-bit lane, modulo 2^32.
static inline I8 _MulLo8(I8 a, I8 b)
{
#if defined(GLIDE_LANES_AVX2)
    return _mm256_mullo_epi32(a, b);
#else
    auto mul4 = [](__m128i u, __m128i v)
    {
        const __m128i even = _mm_mul_epu32(u, v),
                      odd = _mm_mul_epu32(_mm_srli_epi64(u, 32), _mm_srli_epi64(v, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    };
    return I8{mul4(a.lo, b.lo), mul4(a.hi, b.hi)};
#endif
}

// The integer parts of r, g and b in the 16-bit lanes of a V from their iterated 16.16 values in 32-bit
// lanes (v[R c + r]: channel c's values of run r); the lanes whose value leaves 0..255.99 in outside (bit k
// for lane k).
template <int BYTES> struct _RowColors_t
{
    typename _Wide<BYTES>::V r, g, b;
    unsigned outside;
};
template <int BYTES> static inline _RowColors_t<BYTES> _RowColors(const I8* v)
{
    typedef _Wide<BYTES> W;
    constexpr int R = _Runs<BYTES>::R;
    const typename W::V r = _Runs<BYTES>::Integer(v), g = _Runs<BYTES>::Integer(v + R),
                        b = _Runs<BYTES>::Integer(v + 2 * R);
    // Inside 0..255 after the shift (no saturation: the values stay within 2^31) when no bit of 0xFF00.
    const typename W::V high = _WAnd(_WOr(_WOr(r, g), b), W::Set(-256));
    const unsigned inside = W::Bits(_WCmpEq(high, W::Set(0)));
    return _RowColors_t<BYTES>{r, g, b, ~inside & ((1u << W::N) - 1)};
}

// The w-buffer words of eight lanes of w: lanes 0..3 scaled by wExp0, 4..7 by wExp1.
static inline __m128i _RowsWFloat8(I8 w, int wExp0, int wExp1)
{
    auto far = [](int wExp) { return _mm_set1_epi32((int)(((uint32_t)1 << (16 + wExp)) ^ 0x80000000u)); };
    return _WFloatLanes(w, _Join(_mm_set1_epi32(1023 + 31 + wExp0), _mm_set1_epi32(1023 + 31 + wExp1)),
                        _Join(far(wExp0), far(wExp1)));
}

// Each row's w at its first pixel, its step and exponent into pW, pDw and pWExp, as _SpanW in
// glide_raster.cpp gives them, from the plane in doubles (see GlideRows_t), four rows at a time: exact sums
// and products, shifts as multiplications by powers of two, the leading bit from the exponent. Returns the
// rows set up (bit k for row k): not those whose ends lie outside 0..2^48 - 1, which _SpanW holds in range.
static inline unsigned _RowsW(const GlideRows_t* rows, int32_t* pW, int32_t* pDw, int32_t* pWExp)
{
    const __m128i one = _mm_set1_epi32(1), xref = _mm_set1_epi32(rows->xref),
                  yref = _mm_set1_epi32(rows->yref);
    const D4 w = _D4Set(rows->wBase), wdx = _D4Set(rows->wdx), wdy = _D4Set(rows->wdy);
    const int count = rows->count;
    unsigned done = 0;
    for (int k = 0; k < count; k += 4)
    {
        const __m128i n = _mm_load_si128((const __m128i*)&rows->n[k]);
        const D4 di = _D4FromI(_mm_sub_epi32(_mm_load_si128((const __m128i*)&rows->x[k]), xref));
        const D4 dj = _D4FromI(_mm_sub_epi32(_mm_load_si128((const __m128i*)&rows->y[k]), yref));
        const D4 v = _D4Add(_D4Add(w, _D4Mul(wdy, dj)), _D4Mul(wdx, di));
        const D4 end = _D4Add(v, _D4Mul(wdx, _D4FromI(_mm_sub_epi32(n, one))));
        const D4 top = _D4Max(v, end);
        const unsigned bits = _D4Within(_D4Min(v, end), top, 0x1p48 - 1);
        // wExp = 46 - (exponent of top) = 1069 - (its exponent field), 15 at most (top = 0 included); at
        // least -1 as top < 2^48. The 16-bit minimum leaves a -1 whole. The scale 2^(wExp - 16) is exact
        // as a float.
        const __m128i wExp = _mm_min_epi16(
            _mm_sub_epi32(_mm_set1_epi32(1069), _mm_srli_epi32(_D4High(top), 20)), _mm_set1_epi32(15));
        const D4 scale =
            _D4FromF(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(wExp, _mm_set1_epi32(127 - 16)), 23)));
        const __m128i first = _D4Trunc(_D4Mul(v, scale)), last = _D4Trunc(_D4Mul(end, scale));
        // The step rounded down (below 2^31 in size: the ends differ by no more than top); none for one
        // pixel.
        const __m128i dw = _mm_and_si128(_D4Floor(_D4Mul(wdx, scale)), _mm_cmpgt_epi32(n, one));
        _mm_storeu_si128((__m128i*)&pW[k], first);
        _mm_storeu_si128((__m128i*)&pDw[k], dw);
        _mm_storeu_si128((__m128i*)&pWExp[k], wExp);
        // first + dw * (n - 1) >= end * scale - n >= last - n: below zero only when last < n, and then the
        // step is taken from the two ends.
        unsigned fix = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(last, n))) & bits;
        if (fix)
        {
            alignas(16) int32_t aLast[4];
            _mm_store_si128((__m128i*)aLast, last);
            for (; fix; fix &= fix - 1)
            {
                const int lane = __builtin_ctz(fix), i = k + lane, m = rows->n[i] - 1;
                if (pDw[i] < 0 && (double)pW[i] + (double)pDw[i] * m < 0)
                    pDw[i] = (aLast[lane] - pW[i]) / m;
            }
        }
        done |= bits << k;
    }
    return done & ((1u << count) - 1);
}

// What the passes over a batch of rows take, once for the batch (see _RowsQuad).
struct _RowsPass_t
{
    FxU16 *pColor, *pDepth;
    int stride, bDepthWrite, ditherMode;
    const _DitherMode_t* pDitherMode;
    _DepthCmp_t depthCmp;
    _Bias8_t depthBias;
    // The colour's steps along a row in every lane, times the lane (0..7) and times the lane's place in
    // its four (0..3), and each row's r, g and b at its first pixel (16.16, modulo 2^32).
    I8 dx[3], dxRamp[3], dxRamp4[3];
    const int32_t* pStart[3];
    // Each row's w, its step and exponent (only the depth test reads them); the rows whose w is not set
    // up in wLeft.
    const int32_t *pW, *pDw, *pWExp;
    unsigned wLeft;
    // Each row's offset in the buffers (y stride + x); the rows that hold four and eight words from their
    // first pixel on (bit k for row k).
    const int32_t* pOffset;
    unsigned room4, room8;
};

// A pass of rows k .. k + ROWS - 1 (ROWS = 2 R, R the runs of V) of four pixels or fewer, two to each run
// of eight lanes: row k + 2 r in lanes 0..3 of run r, row k + 2 r + 1 in lanes 4..7. Returns whether it
// drew them: not when a row's w is not set up or the colour of a lane leaves the range. ROOM: every row of
// the batch has the room of four words (room4).
template <bool DEPTH, int BYTES, bool ROOM>
static inline __attribute__((always_inline)) bool _RowsShort(const _RowsPass_t& s, const GlideRows_t* rows,
                                                             int k)
{
    typedef _Runs<BYTES> R;
    typedef typename _Wide<BYTES>::V V;
    constexpr int ROWS = 2 * R::R;
    if (DEPTH && (s.wLeft >> k & ((1u << ROWS) - 1)))
        return false;
    // Row k + i's words, pixels and room.
    auto pc = [&](int i) { return s.pColor + s.pOffset[k + i]; };
    auto pz = [&](int i) { return s.pDepth + s.pOffset[k + i]; };
    auto n = [&](int i) { return rows->n[k + i]; };
    auto room = [&](int i) { return ROOM || (s.room4 >> (k + i) & 1); };
    unsigned bits = 0;
    for (int i = 0; i < ROWS; ++i)
        bits |= ((1u << n(i)) - 1) << 4 * i;
    const I8 ramp4 = _Join(_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(0, 1, 2, 3));
    I8 v[3 * R::R];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < R::R; ++r)
            v[R::R * c + r] = _Add(_SetPair(s.pStart[c] + k + 2 * r), s.dxRamp4[c]);
    const _RowColors_t<BYTES> c = _RowColors<BYTES>(v);
    if (c.outside & bits)
        return false;
    __m128i runs[R::R];
    V depth = _Wide<sizeof(V)>::Set(0), z = depth;
    if (DEPTH)
    {
        __m128i wf[R::R];
        for (int r = 0; r < R::R; ++r)
        {
            const I8 w = _Add(_SetPair(s.pW + k + 2 * r), _MulLo8(_SetPair(s.pDw + k + 2 * r), ramp4));
            wf[r] = _RowsWFloat8(w, s.pWExp[k + 2 * r], s.pWExp[k + 2 * r + 1]);
            runs[r] = _mm_unpacklo_epi64(_Load4(pz(2 * r), n(2 * r), room(2 * r)),
                                         _Load4(pz(2 * r + 1), n(2 * r + 1), room(2 * r + 1)));
        }
        z = R::Join(runs);
        depth = _Biased8(R::Join(wf), s.depthBias);
        bits &= _DepthCompare8(depth, z, s.depthCmp);
    }
    if (!bits)
        return true;
    auto ditherLanes = [&](int i)
    {
        const int x = rows->x[k + i], y = rows->y[k + i];
        return _mm_loadl_epi64((const __m128i*)Glide_ditherLanes[s.ditherMode][y & 3][x & 3]);
    };
    __m128i thresholds[R::R];
    for (int r = 0; r < R::R; ++r)
    {
        thresholds[r] = _mm_unpacklo_epi64(ditherLanes(2 * r), ditherLanes(2 * r + 1));
        runs[r] = _mm_unpacklo_epi64(_Load4(pc(2 * r), n(2 * r), room(2 * r)),
                                     _Load4(pc(2 * r + 1), n(2 * r + 1), room(2 * r + 1)));
    }
    const V color =
        _Select8(_DitherWith(s.pDitherMode, R::Join(thresholds), c.r, c.g, c.b), R::Join(runs), bits);
    for (int r = 0; r < R::R; ++r)
    {
        const __m128i run = R::Run(color, r);
        _Store4(pc(2 * r), run, n(2 * r), room(2 * r));
        _Store4(pc(2 * r + 1), _mm_unpackhi_epi64(run, run), n(2 * r + 1), room(2 * r + 1));
    }
    if (DEPTH && s.bDepthWrite)
    {
        const V words = _Select8(depth, z, bits);
        for (int r = 0; r < R::R; ++r)
        {
            const __m128i run = R::Run(words, r);
            _Store4(pz(2 * r), run, n(2 * r), room(2 * r));
            _Store4(pz(2 * r + 1), _mm_unpackhi_epi64(run, run), n(2 * r + 1), room(2 * r + 1));
        }
    }
    return true;
}

// A pass of rows k .. k + R - 1 (R the runs of V) of eight pixels or fewer, one to each run of eight lanes.
// Returns whether it drew them, as _RowsShort. ROOM: every row of the batch has the room of eight words
// (room8).
template <bool DEPTH, int BYTES, bool ROOM>
static inline __attribute__((always_inline)) bool _RowsEight(const _RowsPass_t& s, const GlideRows_t* rows,
                                                             int k)
{
    typedef _Runs<BYTES> R;
    typedef typename _Wide<BYTES>::V V;
    if (DEPTH && (s.wLeft >> k & ((1u << R::R) - 1)))
        return false;
    const I8 ramp = _Ramp();
    auto pc = [&](int r) { return s.pColor + s.pOffset[k + r]; };
    auto pz = [&](int r) { return s.pDepth + s.pOffset[k + r]; };
    auto n = [&](int r) { return rows->n[k + r]; };
    auto room = [&](int r) { return ROOM || (s.room8 >> (k + r) & 1); };
    unsigned bits = 0;
    I8 v[3 * R::R];
    for (int r = 0; r < R::R; ++r)
    {
        bits |= ((1u << n(r)) - 1) << 8 * r;
        for (int c = 0; c < 3; ++c)
            v[R::R * c + r] = _Add(_Set(s.pStart[c][k + r]), s.dxRamp[c]);
    }
    const _RowColors_t<BYTES> c = _RowColors<BYTES>(v);
    if (c.outside & bits)
        return false;
    __m128i runs[R::R];
    V depth = _Wide<sizeof(V)>::Set(0), z = depth;
    if (DEPTH)
    {
        __m128i wf[R::R];
        for (int r = 0; r < R::R; ++r)
        {
            const int i = k + r;
            const I8 w = _Add(_Set(s.pW[i]), _MulLo8(_Set(s.pDw[i]), ramp));
            const int wExp = s.pWExp[i];
            wf[r] = _WFloat(w, wExp, _Set((int)(((uint32_t)1 << (16 + wExp)) ^ 0x80000000u)));
            runs[r] = _Load8(pz(r), n(r), room(r));
        }
        z = R::Join(runs);
        depth = _Biased8(R::Join(wf), s.depthBias);
        bits &= _DepthCompare8(depth, z, s.depthCmp);
    }
    if (!bits)
        return true;
    __m128i thresholds[R::R];
    for (int r = 0; r < R::R; ++r)
    {
        thresholds[r] = _DitherLanes(s.ditherMode, rows->x[k + r], rows->y[k + r]).c;
        runs[r] = _Load8(pc(r), n(r), room(r));
    }
    const V color =
        _Select8(_DitherWith(s.pDitherMode, R::Join(thresholds), c.r, c.g, c.b), R::Join(runs), bits);
    for (int r = 0; r < R::R; ++r)
        _StoreLanes(pc(r), R::Run(color, r), n(r), room(r));
    if (DEPTH && s.bDepthWrite)
    {
        const V words = _Select8(depth, z, bits);
        for (int r = 0; r < R::R; ++r)
            _StoreLanes(pz(r), R::Run(words, r), n(r), room(r));
    }
    return true;
}

// The passes over a batch of rows set up in s (see _RowsQuad), the rows of four and eight pixels or fewer in
// le4 and le8 (bit k for row k); ROOM: every row has the room of eight words. Returns the rows left undrawn.
// Out of line, both ways: the batch's set-up before it keeps its own registers, and the caller stays small.
template <bool DEPTH, bool ROOM>
__attribute__((noinline)) static unsigned _RowsDraw(const _RowsPass_t& s, const GlideRows_t* rows,
                                                    unsigned le4, unsigned le8)
{
    const int nRows = rows->count;
    const I8 ramp = _Ramp();
    const _DepthCmp_t& depthCmp = s.depthCmp;
    const _Bias8_t& depthBias = s.depthBias;
    unsigned left = 0;
    for (int k = 0; k < nRows; ++k)
    {
        const int rx = rows->x[k], ry = rows->y[k], n = rows->n[k];
        // The rows from k on of four and eight pixels or fewer, up to most.
        auto shortRows = [&](unsigned le, int most)
        {
            const int m = __builtin_ctz(~(le >> k));
            return m < most ? m : most;
        };
        if (n <= 8)
        {
            const int short4 = shortRows(le4, 2 * W16_RUNS), short8 = shortRows(le8, W16_RUNS);
            // The widest pass the rows fill, each as one pass that either draws all its rows or none.
            int pass = 0;
            bool bDrawn = false;
            if (W16_RUNS == 2 && short4 == 4)
                pass = 4, bDrawn = _RowsShort<DEPTH, sizeof(W16), ROOM>(s, rows, k);
            else if (W16_RUNS == 2 && short8 == 2 && short4 < 2)
                pass = 2, bDrawn = _RowsEight<DEPTH, sizeof(W16), ROOM>(s, rows, k);
            else if (short4 >= 2)
                pass = 2, bDrawn = _RowsShort<DEPTH, 16, ROOM>(s, rows, k);
            else if (W16_RUNS == 2 && short8 == 2)
                pass = 2, bDrawn = _RowsEight<DEPTH, sizeof(W16), ROOM>(s, rows, k);
            else
                pass = 1, bDrawn = _RowsEight<DEPTH, 16, ROOM>(s, rows, k);
            if (!bDrawn)
                left |= ((1u << pass) - 1) << k;
            k += pass - 1;
            continue;
        }
        if (DEPTH && (s.wLeft >> k & 1))
        {
            left |= 1u << k;
            continue;
        }
        FxU16* pc = s.pColor + s.pOffset[k];
        FxU16* pz = s.pDepth + s.pOffset[k];
        // The row's first and last pixels first: the whole row or none of it.
        const __m128i ends = _mm_setr_epi32(0, n - 1, 0, 0);
        const I8 xEnds = _Join(ends, ends);
        I8 v[3], dx8[3];
        for (int c = 0; c < 3; ++c)
            v[c] = _Add(_Set(s.pStart[c][k]), _MulLo8(s.dx[c], xEnds));
        if (_RowColors<16>(v).outside & 3)
        {
            left |= 1u << k;
            continue;
        }
        const int room = s.stride - rx; // words of the row from pc on
        for (int c = 0; c < 3; ++c)
            v[c] = _Add(_Set(s.pStart[c][k]), s.dxRamp[c]), dx8[c] = _Slli<3>(s.dx[c]);
        const _Dither8_t dither = _DitherLanes(s.ditherMode, rx, ry);
        I8 w = _Set(0), dw8 = w;
        if (DEPTH)
            w = _Add(_Set(s.pW[k]), _MulLo8(_Set(s.pDw[k]), ramp)),
            dw8 = _Set((int)((uint32_t)s.pDw[k] << 3));
        for (int i = 0; i < n; i += 8)
        {
            const int count = n - i < 8 ? n - i : 8, bRoom = i + 8 <= room;
            unsigned bits = (1u << count) - 1;
            const _RowColors_t<16> c = _RowColors<16>(v);
            for (int c = 0; c < 3; ++c)
                v[c] = _Add(v[c], dx8[c]);
            __m128i depth = _mm_setzero_si128(), z = depth;
            if (DEPTH)
            {
                z = _Load8(pz + i, count, bRoom);
                depth = _Biased8(_RowsWFloat8(w, s.pWExp[k], s.pWExp[k]), depthBias);
                bits &= _DepthCompare8(depth, z, depthCmp);
                w = _Add(w, dw8);
            }
            if (!bits)
                continue;
            const __m128i dst = _Load8(pc + i, count, bRoom);
            _Store8(pc + i, _Dither8(dither, c.r, c.g, c.b), dst, bits, count, bRoom);
            if (s.bDepthWrite)
                _Store8(pz + i, depth, z, bits, count, bRoom);
        }
    }
    return left;
}

// The rows of a triangle in the plain Gouraud state (iterated colour without fog, blending or alpha test),
// with or without the depth test, in passes of eight lanes, or sixteen on AVX2, with the pipe's constants
// taken once for all rows: short rows (those of small triangles) share a pass, four pixels or fewer two to
// eight lanes, eight or fewer one to eight lanes; a longer row goes eight pixels at a time. Colours come
// from the planes at each lane's pixel, so a row is set up by its position alone; a row whose colour leaves
// the range (which the simple path holds in it over the span) is left to the caller, with the rows that
// share its pass. Each lane takes what the simple path takes; the words beside a row's last pixels are read
// and written back unchanged when the row holds them (the row is drawn by this thread alone).
template <bool DEPTH> static unsigned _RowsQuad(const GlidePipe_t* p, const GlideRows_t* rows)
{
    _RowsPass_t s;
    // Taken once: the vector writes below could be taken to touch anything.
    s.pColor = p->pColor, s.pDepth = p->pDepth;
    s.stride = p->stride, s.bDepthWrite = DEPTH && p->depthMask, s.ditherMode = p->ditherMode;
    s.pDitherMode = &_aDitherModes[s.ditherMode];
    s.depthCmp = _DepthCmp(p->depthFunction);
    s.depthBias = _BiasLanes(p->depthBias);
    const int nRows = rows->count;
    // Each row's w, set up here unless the caller did; the rows whose w this leaves go back to the caller.
    alignas(16) int32_t aW[GLIDE_ROW_WORDS], aDw[GLIDE_ROW_WORDS], aWExp[GLIDE_ROW_WORDS];
    s.pW = (const int32_t*)rows->w, s.pDw = rows->dw, s.pWExp = rows->wExp;
    s.wLeft = 0;
    if (DEPTH && !rows->bWSet)
    {
        s.wLeft = ~_RowsW(rows, aW, aDw, aWExp);
        s.pW = aW, s.pDw = aDw, s.pWExp = aWExp;
    }
    // The rows' offsets, rooms, and those of four and eight pixels or fewer, eight rows at a time (the
    // arrays' words past the count are read, not used).
    static_assert(GLIDE_ROW_WORDS % 8 == 0, "the rows' arrays are read eight words at a time");
    const I8 ramp = _Ramp(), ramp4 = _Join(_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(0, 1, 2, 3));
    for (int c = 0; c < 3; ++c)
    {
        s.dx[c] = _Set(rows->dx[c]);
        s.dxRamp[c] = _MulLo8(s.dx[c], ramp), s.dxRamp4[c] = _MulLo8(s.dx[c], ramp4);
    }
    alignas(32) int32_t aOffset[GLIDE_ROW_WORDS], aStart[3][GLIDE_ROW_WORDS];
    unsigned le4 = 0, le8 = 0;
    s.room4 = s.room8 = 0;
    for (int k = 0; k < nRows; k += 8)
    {
        const I8 x = _Load(rows->x + k), y = _Load(rows->y + k), n = _Load(rows->n + k);
        _Store(aOffset + k, _Add(_MulLo8(y, _Set(s.stride)), x));
        for (int c = 0; c < 3; ++c)
            _Store(aStart[c] + k,
                   _Add(_Add(_Set(rows->base[c]), _MulLo8(s.dx[c], x)), _MulLo8(_Set(rows->dy[c]), y)));
        s.room4 |= _Bits(_CmpGt(_Set(s.stride - 3), x)) << k, s.room8 |= _Bits(_CmpGt(_Set(s.stride - 7), x))
                                                                         << k;
        le4 |= _Bits(_CmpGt(_Set(5), n)) << k, le8 |= _Bits(_CmpGt(_Set(9), n)) << k;
    }
    le4 &= (1u << nRows) - 1, le8 &= (1u << nRows) - 1;
    s.pOffset = aOffset;
    for (int c = 0; c < 3; ++c)
        s.pStart[c] = aStart[c];
    // Every row with the room of eight words (so of four): the common case, whose passes test no row's room.
    const unsigned all = (1u << nRows) - 1;
    return (s.room8 & all) == all ? _RowsDraw<DEPTH, true>(s, rows, le4, le8)
                                  : _RowsDraw<DEPTH, false>(s, rows, le4, le8);
}

// ---------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------

#define _SPAN_FETCH(F, B, C)                                                                                 \
    {                                                                                                        \
        _Span8<F, B, C, GLIDE_TF_PIXEL>, _Span8<F, B, C, GLIDE_TF_POINT>,                                    \
            _Span8<F, B, C, GLIDE_TF_BILINEAR>, _Span8<F, B, C, GLIDE_TF_LOD>                                \
    }
#define _SPAN_COLOR(F, B)                                                                                    \
    {                                                                                                        \
        _SPAN_FETCH(F, B, GLIDE_TC_TEX), _SPAN_FETCH(F, B, GLIDE_TC_TEX_X_LOCAL),                            \
            _SPAN_FETCH(F, B, GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA), _SPAN_FETCH(F, B, GLIDE_TC_TEX_ADD_LOCAL),    \
            _SPAN_FETCH(F, B, GLIDE_TC_ITER)                                                                 \
    }
#define _SPAN_BLEND(F)                                                                                       \
    {                                                                                                        \
        _SPAN_COLOR(F, GLIDE_BLEND_OFF), _SPAN_COLOR(F, GLIDE_BLEND_ALPHA),                                  \
            _SPAN_COLOR(F, GLIDE_BLEND_GENERAL)                                                              \
    }
#define _CONST_COLOR(F, B)                                                                                   \
    {                                                                                                        \
        _Span8<F, B, GLIDE_TC_TEX, GLIDE_TF_NONE>, _Span8<F, B, GLIDE_TC_TEX_X_LOCAL, GLIDE_TF_NONE>,        \
            _Span8<F, B, GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA, GLIDE_TF_NONE>,                                     \
            _Span8<F, B, GLIDE_TC_TEX_ADD_LOCAL, GLIDE_TF_NONE>                                              \
    }
#define _CONST_BLEND(F)                                                                                      \
    {                                                                                                        \
        _CONST_COLOR(F, GLIDE_BLEND_OFF), _CONST_COLOR(F, GLIDE_BLEND_ALPHA),                                \
            _CONST_COLOR(F, GLIDE_BLEND_GENERAL)                                                             \
    }
#define _ITER_BLEND(F)                                                                                       \
    {                                                                                                        \
        _Span8<F, GLIDE_BLEND_OFF, GLIDE_TC_ITER, GLIDE_TF_NONE>,                                            \
            _Span8<F, GLIDE_BLEND_ALPHA, GLIDE_TC_ITER, GLIDE_TF_NONE>,                                      \
            _Span8<F, GLIDE_BLEND_GENERAL, GLIDE_TC_ITER, GLIDE_TF_NONE>                                     \
    }
static const GlideSpanTable_t _spanTable = {{_SPAN_BLEND(false), _SPAN_BLEND(true)},
                                            {_CONST_BLEND(false), _CONST_BLEND(true)},
                                            {_ITER_BLEND(false), _ITER_BLEND(true)},
                                            {_RowsQuad<false>, _RowsQuad<true>},
                                            _SpanFlatDepth8};
#undef _SPAN_FETCH
#undef _SPAN_COLOR
#undef _SPAN_BLEND
#undef _CONST_COLOR
#undef _CONST_BLEND
#undef _ITER_BLEND

} // namespace
