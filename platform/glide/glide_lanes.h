// Vector operations on eight pixels at once, one definition per instruction set, each giving the same bits.
//
// Vector lanes of the software 3D board's pixel code, one definition of each operation per instruction set:
// eight pixels' 32-bit values and floats as two SSE2 registers of four lanes, or one AVX2 register of eight,
// as the flags of the file that includes this one choose; eight pixels' 16-bit channels in one register of
// eight lanes on both. Each operation gives the same bits on either set. Included by one file per set, in an
// unnamed namespace: each file's copies are compiled for its own processors, and none is shared.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(GLIDE_LANES_AVX2)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

namespace
{

// ---------------------------------------------------------------------------------------------------
// Four lanes of 32 bits, the same on both sets
// ---------------------------------------------------------------------------------------------------

// The w-buffer words of four lanes of w below 2^31 (see _WFloat in glide_pixel.cpp) in 32-bit lanes, through
// the exact conversion to double: its exponent gives the count of leading zeros, the top of its mantissa the
// 12 bits after the leading one; expBias holds 1023 + 31 + wExp per lane. Lanes of w below wFar (both moved
// down by 2^31: unsigned) give 0xFFFF.
static inline __m128i _WFloat4(__m128i w, __m128i expBias, __m128i wFarBiased)
{
    const __m128 lo = _mm_castpd_ps(_mm_cvtepi32_pd(w));
    const __m128 hi = _mm_castpd_ps(_mm_cvtepi32_pd(_mm_unpackhi_epi64(w, w)));
    const __m128i top = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))); // high words
    const __m128i lz = _mm_sub_epi32(expBias, _mm_srli_epi32(top, 20));
    const __m128i frac = _mm_andnot_si128(_mm_srli_epi32(top, 8), _mm_set1_epi32(0xFFF));
    const __m128i wf = _mm_or_si128(_mm_slli_epi32(lz, 12), frac);
    const __m128i far = _mm_cmplt_epi32(_mm_xor_si128(w, _mm_set1_epi32((int)0x80000000)), wFarBiased);
    return _mm_and_si128(_mm_or_si128(far, wf), _mm_set1_epi32(0xFFFF));
}

// ---------------------------------------------------------------------------------------------------
// Eight lanes of 32 bits
// ---------------------------------------------------------------------------------------------------

#if defined(GLIDE_LANES_AVX2)

typedef __m256i I8;
typedef __m256 F8;

static inline I8 _Set(int v)
{
    return _mm256_set1_epi32(v);
}
static inline F8 _SetF(float v)
{
    return _mm256_set1_ps(v);
}
// 0, 1, ... 7.
static inline I8 _Ramp(void)
{
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}
static inline I8 _Add(I8 a, I8 b)
{
    return _mm256_add_epi32(a, b);
}
static inline I8 _Sub(I8 a, I8 b)
{
    return _mm256_sub_epi32(a, b);
}
static inline I8 _And(I8 a, I8 b)
{
    return _mm256_and_si256(a, b);
}
static inline I8 _Or(I8 a, I8 b)
{
    return _mm256_or_si256(a, b);
}
static inline I8 _Xor(I8 a, I8 b)
{
    return _mm256_xor_si256(a, b);
}
// ~a & b.
static inline I8 _AndNot(I8 a, I8 b)
{
    return _mm256_andnot_si256(a, b);
}
template <int N> static inline I8 _Slli(I8 a)
{
    return _mm256_slli_epi32(a, N);
}
template <int N> static inline I8 _Srli(I8 a)
{
    return _mm256_srli_epi32(a, N);
}
template <int N> static inline I8 _Srai(I8 a)
{
    return _mm256_srai_epi32(a, N);
}
// Every lane shifted left by n (0..31).
static inline I8 _SllCount(I8 a, int n)
{
    return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n));
}
static inline I8 _CmpEq(I8 a, I8 b)
{
    return _mm256_cmpeq_epi32(a, b);
}
static inline I8 _CmpGt(I8 a, I8 b)
{
    return _mm256_cmpgt_epi32(a, b);
}
// mask ? a : b per lane (mask lanes all ones or zero).
static inline I8 _Select(I8 mask, I8 a, I8 b)
{
    return _mm256_blendv_epi8(b, a, mask);
}
// Bit k set when lane k's mask is set.
static inline unsigned _Bits(I8 mask)
{
    return (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(mask));
}
static inline void _Store(int32_t* p, I8 v)
{
    _mm256_storeu_si256((__m256i*)p, v);
}
static inline I8 _Load(const int32_t* p)
{
    return _mm256_loadu_si256((const __m256i*)p);
}

static inline F8 _CvtF(I8 a)
{
    return _mm256_cvtepi32_ps(a);
}
// Truncated toward zero (0x80000000 for NaN and beyond the range, as SSE's conversion).
static inline I8 _CvttI(F8 a)
{
    return _mm256_cvttps_epi32(a);
}
static inline F8 _AddF(F8 a, F8 b)
{
    return _mm256_add_ps(a, b);
}
static inline F8 _MulF(F8 a, F8 b)
{
    return _mm256_mul_ps(a, b);
}
static inline F8 _DivF(F8 a, F8 b)
{
    return _mm256_div_ps(a, b);
}
// a > b ? a : b and a < b ? a : b per lane: b when either is NaN.
static inline F8 _MaxF(F8 a, F8 b)
{
    return _mm256_max_ps(a, b);
}
static inline F8 _MinF(F8 a, F8 b)
{
    return _mm256_min_ps(a, b);
}
static inline I8 _CastI(F8 a)
{
    return _mm256_castps_si256(a);
}
static inline F8 _CastF(I8 a)
{
    return _mm256_castsi256_ps(a);
}

// The words of 32-bit lanes (each 0..0xFFFF) in eight 16-bit lanes.
static inline __m128i _PackU16(I8 v)
{
    const __m256i packed = _mm256_packus_epi32(v, v); // per half: lanes 0-3, 0-3 | 4-7, 4-7
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}
// Signed values in -32768..32767 in eight 16-bit lanes.
static inline __m128i _Pack16(I8 v)
{
    const __m256i packed = _mm256_packs_epi32(v, v);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}
// Eight 16-bit lanes widened to 32 bits, zero-extended.
static inline I8 _Widen(__m128i v)
{
    return _mm256_cvtepu16_epi32(v);
}
// Lanes 0..3 from lo, 4..7 from hi.
static inline I8 _Join(__m128i lo, __m128i hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
// Lanes 0..3 p[0], 4..7 p[1].
static inline I8 _SetPair(const int32_t* p)
{
    return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(_mm_loadl_epi64((const __m128i*)p)),
                                       _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
}

// Texel k of base at idx[k].
static inline I8 _Gather(const uint32_t* base, I8 idx)
{
    return _mm256_i32gather_epi32((const int*)base, idx, 4);
}

// Four pixels' two texels from base at idx[k] and idx[k] + 1: the low (half 0) or high (half 1) four lanes
// of idx, in each 128-bit half the left texels of two pixels, then their right ones (pixels 0, 1 | 2, 3).
// (Loads one by one: faster here than a gather.)
template <int HALF> static inline __m256i _Pairs(const uint32_t* base, I8 idx)
{
    // The indices two at a time from 64-bit words (the low one sign-extended, the high one shifted down).
    const __m128i half = HALF ? _mm256_extracti128_si256(idx, 1) : _mm256_castsi256_si128(idx);
    const int64_t k01 = _mm_cvtsi128_si64(half), k23 = _mm_extract_epi64(half, 1);
    auto pair = [base](int64_t k) { return _mm_loadl_epi64((const __m128i*)(base + k)); };
    const __m128i p01 = _mm_unpacklo_epi32(pair((int32_t)k01), pair(k01 >> 32));
    const __m128i p23 = _mm_unpacklo_epi32(pair((int32_t)k23), pair(k23 >> 32));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(p01), p23, 1);
}

// Each 32-bit lane's pair (256 - f, f) as two 16-bit words, replicated for the four channels of pixels
// (HALF: 0 for pixels 0, 2 | 4, 6 ... see _Lerp2): the multiplier of a channel pair (a, b).
static inline I8 _WeightPairs(I8 f)
{
    return _Or(_Sub(_Set(256), f), _Slli<16>(f));
}

// a (256 - f) + b f >> 8 = a + ((b - a) f >> 8) per 16-bit lane (a, b 0..255, f 0..255), the product's
// floor taken by the signed high product of (b - a) 2^7 and 2 f (both within 16 bits): f2 holds 2 f.
static inline __m256i _LerpWords(__m256i a, __m256i b, __m256i f2)
{
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), f2));
}

// Bilinear texels of eight pixels whose right texels follow their left ones in memory: the left texels of
// the lower row at row0 + i0[k], of the upper row at row1 + i1[k], fx, fy the weights 0..255. Four pixels at
// a time, their channels in 16-bit lanes: the left texels of pixels 0, 1 | 2, 3 in one register and the
// right ones in another, lerped along both rows, then between the rows.
static inline __attribute__((always_inline)) I8 _BilerpPairs(const uint32_t* row0, I8 i0,
                                                             const uint32_t* row1, I8 i1, I8 fx, I8 fy)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i f2 = _mm256_slli_epi16(_mm256_or_si256(fx, _mm256_slli_epi32(fy, 16)), 1); // 2 fx | 2 fy
    // Each pixel's weight in the four words of its channels.
    const __m256i wordsX = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1,
                                            0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    const __m256i wordsY = _mm256_add_epi8(wordsX, _mm256_set1_epi8(2));
    auto half = [&](__m256i q0, __m256i q1, __m256i lanes) // L L R R per half
    {
        const __m256i w = _mm256_permutevar8x32_epi32(f2, lanes);
        const __m256i wx = _mm256_shuffle_epi8(w, wordsX), wy = _mm256_shuffle_epi8(w, wordsY);
        const __m256i h0 = _LerpWords(_mm256_unpacklo_epi8(q0, zero), _mm256_unpackhi_epi8(q0, zero), wx);
        const __m256i h1 = _LerpWords(_mm256_unpacklo_epi8(q1, zero), _mm256_unpackhi_epi8(q1, zero), wx);
        return _LerpWords(h0, h1, wy); // pixels 0, 1 | 2, 3
    };
    const __m256i lo =
        half(_Pairs<0>(row0, i0), _Pairs<0>(row1, i1), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    const __m256i hi =
        half(_Pairs<1>(row0, i0), _Pairs<1>(row1, i1), _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
    // Per half pixels 0, 1, 4, 5 | 2, 3, 6, 7: in order.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}
// _BilerpPairs where both rows take the same indices (one set of index extractions).
static inline __attribute__((always_inline)) I8 _BilerpRows(const uint32_t* row0, const uint32_t* row1, I8 i,
                                                            I8 fx, I8 fy)
{
    return _BilerpPairs(row0, i, row1, i, fx, fy);
}

// The alpha of _BilerpPairs alone, in the top byte of each lane (the other bytes 0): the same sums on one
// channel. Per half of a pair of pixels' loads, the two rows' alphas stand as 16-bit pairs (left, right):
// row 0's two pixels in lanes 0 and 1, row 1's in lanes 2 and 3; one multiply-add lerps all four along
// their rows, a second the rows' results into each other.
static inline I8 _BilerpPairsAlpha(const uint32_t* row0, I8 i0, const uint32_t* row1, I8 i1, I8 fx, I8 fy)
{
    const I8 wx = _WeightPairs(fx), wy = _WeightPairs(fy);
    // The loads hold L0 L1 R0 R1: alpha bytes 3, 11 (pixel 0), 7, 15 (pixel 1).
    const __m256i row0a = _mm256_setr_epi8(3, -128, 11, -128, 7, -128, 15, -128, -128, -128, -128, -128, -128,
                                           -128, -128, -128, 3, -128, 11, -128, 7, -128, 15, -128, -128, -128,
                                           -128, -128, -128, -128, -128, -128);
    const __m256i row1a = _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, 3, -128, 11, -128,
                                           7, -128, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                           3, -128, 11, -128, 7, -128, 15, -128);
    auto half = [&](__m256i p0, __m256i p1, __m256i lanes)
    {
        const __m256i wxh = _mm256_permutevar8x32_epi32(wx, lanes),
                      wyh = _mm256_permutevar8x32_epi32(wy, lanes);
        const __m256i a = _mm256_or_si256(_mm256_shuffle_epi8(p0, row0a), _mm256_shuffle_epi8(p1, row1a));
        const __m256i h = _mm256_srli_epi32(_mm256_madd_epi16(a, wxh), 8);
        const __m256i v = _mm256_or_si256(h, _mm256_slli_epi32(_mm256_shuffle_epi32(h, 0xEE), 16));
        return _mm256_srli_epi32(_mm256_madd_epi16(v, wyh), 8); // pixels in lanes 0, 1 of each half
    };
    const __m256i lo =
        half(_Pairs<0>(row0, i0), _Pairs<0>(row1, i1), _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3));
    const __m256i hi =
        half(_Pairs<1>(row0, i0), _Pairs<1>(row1, i1), _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7));
    // Per half pixels 0, 1, 4, 5 | 2, 3, 6, 7: their pairs in order.
    return _mm256_slli_epi32(_mm256_permute4x64_epi64(_mm256_unpacklo_epi64(lo, hi), 0xD8), 24);
}
static inline I8 _BilerpRowsAlpha(const uint32_t* row0, const uint32_t* row1, I8 i, I8 fx, I8 fy)
{
    return _BilerpPairsAlpha(row0, i, row1, i, fx, fy);
}

// Where the eight pixels' left texels lie within three of lane 0's either way (a magnified texture), the
// texels of both rows at i[k] and i[k] + 1 from one load of eight texels per row: lane 0's index less three
// on (the rows hold three texels beyond their ends either way), each pixel's two by one permute each. False,
// and nothing read, where they do not.
static inline __attribute__((always_inline)) bool _NearTexels(const uint32_t* row0, const uint32_t* row1,
                                                              I8 i, I8* t00, I8* t10, I8* t01, I8* t11)
{
    const int base = _mm256_cvtsi256_si32(i) - 3;
    const __m256i d = _mm256_sub_epi32(i, _mm256_set1_epi32(base)), six = _mm256_set1_epi32(6);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(d, six), d)) != -1)
        return false;
    const __m256i d1 = _mm256_add_epi32(d, _mm256_set1_epi32(1));
    const __m256i r0 = _mm256_loadu_si256((const __m256i*)(row0 + base));
    const __m256i r1 = _mm256_loadu_si256((const __m256i*)(row1 + base));
    *t00 = _mm256_permutevar8x32_epi32(r0, d), *t10 = _mm256_permutevar8x32_epi32(r0, d1);
    *t01 = _mm256_permutevar8x32_epi32(r1, d), *t11 = _mm256_permutevar8x32_epi32(r1, d1);
    return true;
}

// (a (256 - f) + b f) >> 8 = a + ((b - a) f >> 8) per channel of eight ARGB words, f 0..256 per lane: the
// channels in 16-bit lanes, two pixels a half, lerped as _LerpWords does (2 f up to 512 stays within 16
// bits).
static inline I8 _Lerp(I8 a, I8 b, I8 f)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i f2 = _mm256_slli_epi32(f, 1);
    // Each pixel's 2 f in the four words of its channels: pixels 0, 1 | 2, 3 of each half.
    const __m256i w01 =
        _mm256_shuffle_epi8(f2, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1,
                                                 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
    const __m256i w23 =
        _mm256_shuffle_epi8(f2, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9,
                                                 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
    const __m256i lo = _LerpWords(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w01);
    const __m256i hi = _LerpWords(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w23);
    return _mm256_packus_epi16(lo, hi);
}

// Channels of eight ARGB words in 16-bit lanes.
static inline void _Channels(I8 argb, __m128i* pR, __m128i* pG, __m128i* pB, __m128i* pA)
{
    // Per half: b of its four pixels, then g, r, a; then the halves' b and g, r and a side by side.
    const __m256i group =
        _mm256_shuffle_epi8(argb, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                                   8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m256i v = _mm256_permutevar8x32_epi32(group, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i bg = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
    const __m256i ra = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
    *pB = _mm256_castsi256_si128(bg), *pG = _mm256_extracti128_si256(bg, 1);
    *pR = _mm256_castsi256_si128(ra), *pA = _mm256_extracti128_si256(ra, 1);
}

// The w-buffer words of eight lanes of w below 2^31 (see _WFloat4) in 16-bit lanes, through the exact
// conversion to double: its exponent gives the count of leading zeros, the top of its mantissa the 12 bits
// after the leading one; expBias holds 1023 + 31 + wExp per lane. Lanes of w below wFar (both moved down by
// 2^31: unsigned) give 0xFFFF.
static inline __m128i _WFloatLanes(I8 w, I8 expBias, I8 wFarBiased)
{
    const __m256d lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(w));
    const __m256d hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(w, 1));
    // The high words of the eight doubles in order.
    const __m256i top =
        _mm256_permutevar8x32_epi32(_mm256_castps_si256(_mm256_shuffle_ps(
                                        _mm256_castpd_ps(lo), _mm256_castpd_ps(hi), _MM_SHUFFLE(3, 1, 3, 1))),
                                    _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i lz = _mm256_sub_epi32(expBias, _mm256_srli_epi32(top, 20));
    const __m256i frac = _mm256_andnot_si256(_mm256_srli_epi32(top, 8), _mm256_set1_epi32(0xFFF));
    const __m256i wf = _mm256_or_si256(_mm256_slli_epi32(lz, 12), frac);
    const __m256i far =
        _mm256_cmpgt_epi32(wFarBiased, _mm256_xor_si256(w, _mm256_set1_epi32((int)0x80000000)));
    // Lanes past a span's end may hold any w: the mask keeps their words (fog indices) in range.
    return _PackU16(_mm256_and_si256(_mm256_or_si256(far, wf), _mm256_set1_epi32(0xFFFF)));
}

// The least lane of xLo, the largest of xHi, the least of yLo and the largest of yHi, values within
// +-2^30, into e[0..3]. The maxima as the minima of the negated lanes, all four reduced together.
static inline void _Extents8(I8 xLo, I8 xHi, I8 yLo, I8 yHi, int32_t* e)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i nx = _mm256_sub_epi32(zero, xHi), ny = _mm256_sub_epi32(zero, yHi);
    const __m256i a = _mm256_min_epi32(_mm256_permute2x128_si256(xLo, nx, 0x20),
                                       _mm256_permute2x128_si256(xLo, nx, 0x31)); // x | -x, four lanes each
    const __m256i b = _mm256_min_epi32(_mm256_permute2x128_si256(yLo, ny, 0x20),
                                       _mm256_permute2x128_si256(yLo, ny, 0x31));           // y | -y
    __m256i m = _mm256_min_epi32(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)); // x x y y | ...
    m = _mm256_min_epi32(m, _mm256_shuffle_epi32(m, 0xB1));
    alignas(32) int32_t v[8];
    _mm256_store_si256((__m256i*)v, m);
    e[0] = v[0], e[1] = -v[4], e[2] = v[2], e[3] = -v[6];
}
static inline I8 _MinI(I8 a, I8 b)
{
    return _mm256_min_epi32(a, b);
}
static inline I8 _MaxI(I8 a, I8 b)
{
    return _mm256_max_epi32(a, b);
}

#else // SSE2

struct I8
{
    __m128i lo, hi;
};
struct F8
{
    __m128 lo, hi;
};

static inline I8 _Set(int v)
{
    return I8{_mm_set1_epi32(v), _mm_set1_epi32(v)};
}
static inline F8 _SetF(float v)
{
    return F8{_mm_set1_ps(v), _mm_set1_ps(v)};
}
static inline I8 _Ramp(void)
{
    return I8{_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(4, 5, 6, 7)};
}
#define _LANES_I2(name, op)                                                                                  \
    static inline I8 name(I8 a, I8 b)                                                                        \
    {                                                                                                        \
        return I8{op(a.lo, b.lo), op(a.hi, b.hi)};                                                           \
    }
_LANES_I2(_Add, _mm_add_epi32)
_LANES_I2(_Sub, _mm_sub_epi32)
_LANES_I2(_And, _mm_and_si128)
_LANES_I2(_Or, _mm_or_si128)
_LANES_I2(_Xor, _mm_xor_si128)
_LANES_I2(_AndNot, _mm_andnot_si128)
_LANES_I2(_CmpEq, _mm_cmpeq_epi32)
_LANES_I2(_CmpGt, _mm_cmpgt_epi32)
#undef _LANES_I2
template <int N> static inline I8 _Slli(I8 a)
{
    return I8{_mm_slli_epi32(a.lo, N), _mm_slli_epi32(a.hi, N)};
}
template <int N> static inline I8 _Srli(I8 a)
{
    return I8{_mm_srli_epi32(a.lo, N), _mm_srli_epi32(a.hi, N)};
}
template <int N> static inline I8 _Srai(I8 a)
{
    return I8{_mm_srai_epi32(a.lo, N), _mm_srai_epi32(a.hi, N)};
}
static inline I8 _SllCount(I8 a, int n)
{
    const __m128i count = _mm_cvtsi32_si128(n);
    return I8{_mm_sll_epi32(a.lo, count), _mm_sll_epi32(a.hi, count)};
}
static inline I8 _Select(I8 mask, I8 a, I8 b)
{
    return _Or(_And(mask, a), _AndNot(mask, b));
}
static inline unsigned _Bits(I8 mask)
{
    return (unsigned)(_mm_movemask_ps(_mm_castsi128_ps(mask.lo)) | _mm_movemask_ps(_mm_castsi128_ps(mask.hi))
                                                                       << 4);
}
static inline void _Store(int32_t* p, I8 v)
{
    _mm_storeu_si128((__m128i*)p, v.lo);
    _mm_storeu_si128((__m128i*)(p + 4), v.hi);
}
static inline I8 _Load(const int32_t* p)
{
    return I8{_mm_loadu_si128((const __m128i*)p), _mm_loadu_si128((const __m128i*)(p + 4))};
}

static inline F8 _CvtF(I8 a)
{
    return F8{_mm_cvtepi32_ps(a.lo), _mm_cvtepi32_ps(a.hi)};
}
static inline I8 _CvttI(F8 a)
{
    return I8{_mm_cvttps_epi32(a.lo), _mm_cvttps_epi32(a.hi)};
}
#define _LANES_F2(name, op)                                                                                  \
    static inline F8 name(F8 a, F8 b)                                                                        \
    {                                                                                                        \
        return F8{op(a.lo, b.lo), op(a.hi, b.hi)};                                                           \
    }
_LANES_F2(_AddF, _mm_add_ps)
_LANES_F2(_MulF, _mm_mul_ps)
_LANES_F2(_DivF, _mm_div_ps)
_LANES_F2(_MaxF, _mm_max_ps)
_LANES_F2(_MinF, _mm_min_ps)
#undef _LANES_F2
static inline I8 _CastI(F8 a)
{
    return I8{_mm_castps_si128(a.lo), _mm_castps_si128(a.hi)};
}
static inline F8 _CastF(I8 a)
{
    return F8{_mm_castsi128_ps(a.lo), _mm_castsi128_ps(a.hi)};
}

static inline __m128i _PackU16(I8 v)
{
    const __m128i half = _mm_set1_epi32(0x8000);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(v.lo, half), _mm_sub_epi32(v.hi, half)),
                         _mm_set1_epi16(-0x8000));
}
static inline __m128i _Pack16(I8 v)
{
    return _mm_packs_epi32(v.lo, v.hi);
}
static inline I8 _Widen(__m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return I8{_mm_unpacklo_epi16(v, zero), _mm_unpackhi_epi16(v, zero)};
}
static inline I8 _Join(__m128i lo, __m128i hi)
{
    return I8{lo, hi};
}
static inline I8 _SetPair(const int32_t* p)
{
    return I8{_mm_set1_epi32(p[0]), _mm_set1_epi32(p[1])};
}

static inline I8 _Gather(const uint32_t* base, I8 idx)
{
    alignas(16) int32_t i[8];
    _Store(i, idx);
    return I8{_mm_setr_epi32((int)base[i[0]], (int)base[i[1]], (int)base[i[2]], (int)base[i[3]]),
              _mm_setr_epi32((int)base[i[4]], (int)base[i[5]], (int)base[i[6]], (int)base[i[7]])};
}

// Four pixels whose right texels follow their left ones: per pixel one 8-byte load per row brings both
// texels; two pixels' channels fill a register of 16-bit lanes, each lane a (256 - f) + b f (below 2^16),
// then >> 8: first along both rows, then between them.
static inline __m128i _BilerpPairs4(const uint32_t* row0, const int32_t* a, const uint32_t* row1,
                                    const int32_t* b, __m128i fx, __m128i fy)
{
    const __m128i zero = _mm_setzero_si128(), c256 = _mm_set1_epi16(256);
    const __m128i f16 = _mm_packs_epi32(fx, fy); // fx0..fx3 fy0..fy3
    const __m128i wx = _mm_unpacklo_epi16(f16, f16), wy = _mm_unpackhi_epi16(f16, f16);
    const __m128i fx01 = _mm_unpacklo_epi32(wx, wx), fx23 = _mm_unpackhi_epi32(wx, wx);
    const __m128i fy01 = _mm_unpacklo_epi32(wy, wy), fy23 = _mm_unpackhi_epi32(wy, wy);
    auto lerp = [](__m128i l, __m128i r, __m128i f, __m128i g) // l (256 - f) + r f, >> 8; g = 256 - f
    { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, g), _mm_mullo_epi16(r, f)), 8); };
    auto row = [&](const uint32_t* base, const int32_t* idx, int k, __m128i f, __m128i g) // pixels k, k + 1
    {
        const __m128i t = _mm_unpacklo_epi32(_mm_loadl_epi64((const __m128i*)(base + idx[k])),
                                             _mm_loadl_epi64((const __m128i*)(base + idx[k + 1])));
        return lerp(_mm_unpacklo_epi8(t, zero), _mm_unpackhi_epi8(t, zero), f, g);
    };
    auto pair = [&](int k, __m128i f, __m128i g)
    {
        const __m128i gx = _mm_sub_epi16(c256, f), gy = _mm_sub_epi16(c256, g);
        return lerp(row(row0, a, k, f, gx), row(row1, b, k, f, gx), g, gy);
    };
    return _mm_packus_epi16(pair(0, fx01, fy01), pair(2, fx23, fy23));
}
static inline I8 _BilerpPairs(const uint32_t* row0, I8 i0, const uint32_t* row1, I8 i1, I8 fx, I8 fy)
{
    alignas(16) int32_t a[8], b[8];
    _Store(a, i0);
    _Store(b, i1);
    return I8{_BilerpPairs4(row0, a, row1, b, fx.lo, fy.lo),
              _BilerpPairs4(row0, a + 4, row1, b + 4, fx.hi, fy.hi)};
}
static inline I8 _BilerpRows(const uint32_t* row0, const uint32_t* row1, I8 i, I8 fx, I8 fy)
{
    alignas(16) int32_t a[8];
    _Store(a, i);
    return I8{_BilerpPairs4(row0, a, row1, a, fx.lo, fy.lo),
              _BilerpPairs4(row0, a + 4, row1, a + 4, fx.hi, fy.hi)};
}

// The alpha of _BilerpPairs (here the whole texels, whose alpha is the same).
static inline I8 _BilerpPairsAlpha(const uint32_t* row0, I8 i0, const uint32_t* row1, I8 i1, I8 fx, I8 fy)
{
    return _BilerpPairs(row0, i0, row1, i1, fx, fy);
}
static inline I8 _BilerpRowsAlpha(const uint32_t* row0, const uint32_t* row1, I8 i, I8 fx, I8 fy)
{
    return _BilerpRows(row0, row1, i, fx, fy);
}

// SSE2 has no permute of lanes by index: the texels are fetched pair by pair.
static inline bool _NearTexels(const uint32_t*, const uint32_t*, I8, I8*, I8*, I8*, I8*)
{
    return false;
}

// (a (256 - f) + b f) >> 8 per channel of four ARGB words: per pixel a's and b's bytes interleaved as 16-bit
// pairs, multiplied and summed with the pair (256 - f, f) by one multiply-add (every sum below 2^16).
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
static inline I8 _Lerp(I8 a, I8 b, I8 f)
{
    return I8{_Lerp4(a.lo, b.lo, f.lo), _Lerp4(a.hi, b.hi, f.hi)};
}

// Channels of eight ARGB words in 16-bit lanes, by three rounds of byte interleaving.
static inline void _Channels(I8 argb, __m128i* pR, __m128i* pG, __m128i* pB, __m128i* pA)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(argb.lo, argb.hi), b = _mm_unpackhi_epi8(argb.lo, argb.hi);
    const __m128i c = _mm_unpacklo_epi8(a, b), d = _mm_unpackhi_epi8(a, b);
    const __m128i bg = _mm_unpacklo_epi8(c, d), ra = _mm_unpackhi_epi8(c, d);
    *pB = _mm_unpacklo_epi8(bg, zero), *pG = _mm_unpackhi_epi8(bg, zero);
    *pR = _mm_unpacklo_epi8(ra, zero), *pA = _mm_unpackhi_epi8(ra, zero);
}

static inline __m128i _WFloatLanes(I8 w, I8 expBias, I8 wFarBiased)
{
    return _PackU16(I8{_WFloat4(w.lo, expBias.lo, wFarBiased.lo), _WFloat4(w.hi, expBias.hi, wFarBiased.hi)});
}

// The signed minimum and maximum of each lane of a and b (SSE2 has no such operations).
static inline __m128i _Min4(__m128i a, __m128i b)
{
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}
static inline __m128i _Max4(__m128i a, __m128i b)
{
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
}

// The least lane of xLo, the largest of xHi, the least of yLo and the largest of yHi, values within
// +-2^30, into e[0..3]. The maxima as the minima of the negated lanes, all four reduced together.
static inline void _Extents8(I8 xLo, I8 xHi, I8 yLo, I8 yHi, int32_t* e)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ax = _Min4(xLo.lo, xLo.hi), ay = _Min4(yLo.lo, yLo.hi);
    const __m128i nx = _Min4(_mm_sub_epi32(zero, xHi.lo), _mm_sub_epi32(zero, xHi.hi));
    const __m128i ny = _Min4(_mm_sub_epi32(zero, yHi.lo), _mm_sub_epi32(zero, yHi.hi));
    __m128i lo = _Min4(_mm_unpacklo_epi64(ax, ay), _mm_unpackhi_epi64(ax, ay)); // x x y y
    __m128i hi = _Min4(_mm_unpacklo_epi64(nx, ny), _mm_unpackhi_epi64(nx, ny)); // -x -x -y -y
    lo = _Min4(lo, _mm_shuffle_epi32(lo, 0xB1));
    hi = _Min4(hi, _mm_shuffle_epi32(hi, 0xB1));
    alignas(16) int32_t v[8];
    _mm_store_si128((__m128i*)v, lo);
    _mm_store_si128((__m128i*)(v + 4), hi);
    e[0] = v[0], e[1] = -v[4], e[2] = v[2], e[3] = -v[6];
}
static inline I8 _MinI(I8 a, I8 b)
{
    return I8{_Min4(a.lo, b.lo), _Min4(a.hi, b.hi)};
}
static inline I8 _MaxI(I8 a, I8 b)
{
    return I8{_Max4(a.lo, b.lo), _Max4(a.hi, b.hi)};
}

#endif

// ---------------------------------------------------------------------------------------------------
// Pixels' channels and words in 16-bit lanes: eight in an SSE register, sixteen in an AVX2 one
//
// The same operations on both widths (by overloads), so that the channel arithmetic is written once; W16
// is the widest register of the set, the one a span's combines take.
// ---------------------------------------------------------------------------------------------------

#if defined(GLIDE_LANES_AVX2)
#define _W16_256(name, op256)                                                                                \
    static inline __m256i name(__m256i a, __m256i b)                                                         \
    {                                                                                                        \
        return op256(a, b);                                                                                  \
    }
#define _W16_SHIFT_256(name, op)                                                                             \
    template <int N> static inline __m256i name(__m256i a)                                                   \
    {                                                                                                        \
        return _mm256_##op(a, N);                                                                            \
    }
#else
#define _W16_256(name, op256)
#define _W16_SHIFT_256(name, op)
#endif
// name(a, b): op of 16-bit lanes (_mm_op, _mm256_op), or bits (_mm_op_si128, _mm256_op_si256).
#define _W16(name, op)                                                                                       \
    static inline __m128i name(__m128i a, __m128i b)                                                         \
    {                                                                                                        \
        return _mm_##op(a, b);                                                                               \
    }                                                                                                        \
    _W16_256(name, _mm256_##op)
#define _W16_BITS(name, op)                                                                                  \
    static inline __m128i name(__m128i a, __m128i b)                                                         \
    {                                                                                                        \
        return _mm_##op##_si128(a, b);                                                                       \
    }                                                                                                        \
    _W16_256(name, _mm256_##op##_si256)
#define _W16_SHIFT(name, op)                                                                                 \
    template <int N> static inline __m128i name(__m128i a)                                                   \
    {                                                                                                        \
        return _mm_##op(a, N);                                                                               \
    }                                                                                                        \
    _W16_SHIFT_256(name, op)
_W16(_WAdd, add_epi16)
_W16(_WSub, sub_epi16)
_W16(_WMullo, mullo_epi16)
_W16(_WMulhiU, mulhi_epu16)
_W16(_WMin, min_epi16)
_W16(_WMax, max_epi16)
_W16(_WAddsU, adds_epu16)
_W16(_WSubsU, subs_epu16)
_W16(_WCmpEq, cmpeq_epi16)
_W16(_WCmpGt, cmpgt_epi16)
_W16_BITS(_WAnd, and)
_W16_BITS(_WOr, or)
_W16_BITS(_WXor, xor)
_W16_BITS(_WAndNot, andnot) // ~a & b
_W16_SHIFT(_WSrli, srli_epi16)
_W16_SHIFT(_WSlli, slli_epi16)
#undef _W16
#undef _W16_BITS
#undef _W16_SHIFT
// Every lane shifted right by the count in the low 64 bits of count.
static inline __m128i _WSrl(__m128i a, __m128i count)
{
    return _mm_srl_epi16(a, count);
}
#if defined(GLIDE_LANES_AVX2)
static inline __m256i _WSrl(__m256i a, __m128i count)
{
    return _mm256_srl_epi16(a, count);
}
#endif
#undef _W16_256
#undef _W16_SHIFT_256

// What depends on the width alone (by its size in bytes): lanes, constants, memory and lane bits.
template <int BYTES> struct _Wide;
template <> struct _Wide<16>
{
    typedef __m128i V;
    static constexpr int N = 8;
    static __m128i Set(int v)
    {
        return _mm_set1_epi16((short)v);
    }
    // Eight lanes from p (unaligned).
    static __m128i Load(const void* p)
    {
        return _mm_loadu_si128((const __m128i*)p);
    }
    static void Store(void* p, __m128i v)
    {
        _mm_storeu_si128((__m128i*)p, v);
    }
    // Eight 16-bit lanes from p, in every group of eight lanes.
    static __m128i Eight(const void* p)
    {
        return _mm_loadu_si128((const __m128i*)p);
    }
    // Bit k set when lane k's mask (all ones or zero) is set.
    static unsigned Bits(__m128i mask)
    {
        return (unsigned)_mm_movemask_epi8(_mm_packs_epi16(mask, mask)) & 0xFF;
    }
    // True when every lane's mask is set.
    static bool All(__m128i mask)
    {
        return _mm_movemask_epi8(mask) == 0xFFFF;
    }
    // Lane k holds 1 << k.
    static __m128i LaneBits(void)
    {
        return _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    }
};
#if defined(GLIDE_LANES_AVX2)
template <> struct _Wide<32>
{
    typedef __m256i V;
    static constexpr int N = 16;
    static __m256i Set(int v)
    {
        return _mm256_set1_epi16((short)v);
    }
    static __m256i Load(const void* p)
    {
        return _mm256_loadu_si256((const __m256i*)p);
    }
    static void Store(void* p, __m256i v)
    {
        _mm256_storeu_si256((__m256i*)p, v);
    }
    static __m256i Eight(const void* p)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)p));
    }
    static unsigned Bits(__m256i mask)
    {
        return (unsigned)_mm_movemask_epi8(
            _mm_packs_epi16(_mm256_castsi256_si128(mask), _mm256_extracti128_si256(mask, 1)));
    }
    static bool All(__m256i mask)
    {
        return _mm256_movemask_epi8(mask) == -1;
    }
    static __m256i LaneBits(void)
    {
        return _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                 (short)32768);
    }
};
typedef __m256i W16;
#else
typedef __m128i W16;
#endif
// Runs of eight pixels in a W16.
typedef _Wide<sizeof(W16)> _W16_t;
constexpr int W16_RUNS = _W16_t::N / 8;

// The runs of eight 16-bit lanes in a register of them, by its size in bytes: one in an __m128i, two in an
// __m256i.
template <int BYTES> struct _Runs;
template <> struct _Runs<16>
{
    static constexpr int R = 1;
    static __m128i Join(const __m128i* r)
    {
        return r[0];
    }
    static __m128i Run(__m128i v, int)
    {
        return v;
    }
    // The integer parts of the runs' iterated 16.16 values (0..255).
    static __m128i Integer(const I8* v)
    {
        return _Pack16(_Srai<16>(v[0]));
    }
};

#if defined(GLIDE_LANES_AVX2)
// Runs r[0] and r[1] of eight 16-bit lanes in one W16.
static inline W16 _W16Join(const __m128i* r)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(r[0]), r[1], 1);
}
// The integer parts of two runs of iterated 16.16 values (0..255).
static inline W16 _W16Integer(const I8* v)
{
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(_Srai<16>(v[0]), _Srai<16>(v[1])), 0xD8);
}
template <> struct _Runs<32>
{
    static constexpr int R = 2;
    static __m256i Join(const __m128i* r)
    {
        return _W16Join(r);
    }
    // Run r (0 or 1) of v.
    static __m128i Run(__m256i v, int r)
    {
        return r ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v);
    }
    static __m256i Integer(const I8* v)
    {
        return _W16Integer(v);
    }
};
// The alphas (top bytes) of two runs of ARGB words.
static inline W16 _W16Alpha(const I8* t)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(_Srli<24>(t[0]), _Srli<24>(t[1])), 0xD8);
}
// The channels of two runs of ARGB words.
static inline void _W16Channels(const I8* t, W16* pR, W16* pG, W16* pB, W16* pA)
{
    // Per half: b of its four pixels, then g, r, a; per run b, g, r and a of its eight pixels in order.
    const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                           1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i v0 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(t[0], group), order);
    const __m256i v1 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(t[1], group), order);
    const __m256i br = _mm256_unpacklo_epi64(v0, v1), ga = _mm256_unpackhi_epi64(v0, v1); // b | r, g | a
    *pB = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(br));
    *pR = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(br, 1));
    *pG = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ga));
    *pA = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ga, 1));
}
#else
static inline W16 _W16Join(const __m128i* r)
{
    return r[0];
}
static inline W16 _W16Integer(const I8* v)
{
    return _Pack16(_Srai<16>(v[0]));
}
static inline W16 _W16Alpha(const I8* t)
{
    return _PackU16(_Srli<24>(t[0]));
}
static inline void _W16Channels(const I8* t, W16* pR, W16* pG, W16* pB, W16* pA)
{
    _Channels(t[0], pR, pG, pB, pA);
}
#endif

// ---------------------------------------------------------------------------------------------------
// Four lanes of doubles: one AVX2 register, or two SSE2 ones
// ---------------------------------------------------------------------------------------------------

#if defined(GLIDE_LANES_AVX2)

typedef __m256d D4;

static inline D4 _D4Set(double v)
{
    return _mm256_set1_pd(v);
}
// The four 32-bit integers of v, exactly.
static inline D4 _D4FromI(__m128i v)
{
    return _mm256_cvtepi32_pd(v);
}
// The four floats of v, exactly.
static inline D4 _D4FromF(__m128 v)
{
    return _mm256_cvtps_pd(v);
}
static inline D4 _D4Add(D4 a, D4 b)
{
    return _mm256_add_pd(a, b);
}
static inline D4 _D4Mul(D4 a, D4 b)
{
    return _mm256_mul_pd(a, b);
}
static inline D4 _D4Min(D4 a, D4 b)
{
    return _mm256_min_pd(a, b);
}
static inline D4 _D4Max(D4 a, D4 b)
{
    return _mm256_max_pd(a, b);
}
// Bit k set where lane k of lo is at least 0 and that of hi at most max (neither for NaN).
static inline unsigned _D4Within(D4 lo, D4 hi, double max)
{
    return (unsigned)_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(lo, _mm256_setzero_pd(), _CMP_GE_OQ),
                                                      _mm256_cmp_pd(hi, _mm256_set1_pd(max), _CMP_LE_OQ)));
}
// The high 32-bit words of the four lanes (sign, exponent and the mantissa's top), in order.
static inline __m128i _D4High(D4 v)
{
    const __m128 lo = _mm_castpd_ps(_mm256_castpd256_pd128(v)),
                 hi = _mm_castpd_ps(_mm256_extractf128_pd(v, 1));
    return _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}
// The lanes truncated toward zero to 32-bit integers (0x80000000 beyond them).
static inline __m128i _D4Trunc(D4 v)
{
    return _mm256_cvttpd_epi32(v);
}
// The lanes rounded down to 32-bit integers, for lanes within +-2^31.
static inline __m128i _D4Floor(D4 v)
{
    return _mm256_cvttpd_epi32(_mm256_floor_pd(v));
}

#else // SSE2

struct D4
{
    __m128d lo, hi;
};

static inline D4 _D4Set(double v)
{
    return D4{_mm_set1_pd(v), _mm_set1_pd(v)};
}
static inline D4 _D4FromI(__m128i v)
{
    return D4{_mm_cvtepi32_pd(v), _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v))};
}
static inline D4 _D4FromF(__m128 v)
{
    return D4{_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v))};
}
static inline D4 _D4Add(D4 a, D4 b)
{
    return D4{_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
}
static inline D4 _D4Mul(D4 a, D4 b)
{
    return D4{_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
}
static inline D4 _D4Min(D4 a, D4 b)
{
    return D4{_mm_min_pd(a.lo, b.lo), _mm_min_pd(a.hi, b.hi)};
}
static inline D4 _D4Max(D4 a, D4 b)
{
    return D4{_mm_max_pd(a.lo, b.lo), _mm_max_pd(a.hi, b.hi)};
}
static inline unsigned _D4Within(D4 lo, D4 hi, double max)
{
    const __m128d zero = _mm_setzero_pd(), m = _mm_set1_pd(max);
    return (unsigned)_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(lo.lo, zero), _mm_cmple_pd(hi.lo, m))) |
           (unsigned)_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(lo.hi, zero), _mm_cmple_pd(hi.hi, m))) << 2;
}
static inline __m128i _D4High(D4 v)
{
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(v.lo), _mm_castpd_ps(v.hi), _MM_SHUFFLE(3, 1, 3, 1)));
}
static inline __m128i _D4Trunc(D4 v)
{
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(v.lo), _mm_cvttpd_epi32(v.hi));
}
// Truncated, and one less where that lies above the lane (SSE2 has no rounding down).
static inline __m128i _D4Floor(D4 v)
{
    const __m128i t = _D4Trunc(v);
    const D4 back = _D4FromI(t);
    return _mm_add_epi32(t, _D4High(D4{_mm_cmpgt_pd(back.lo, v.lo), _mm_cmpgt_pd(back.hi, v.hi)}));
}

#endif

// ---------------------------------------------------------------------------------------------------
// Built from the operations above, the same on both sets
// ---------------------------------------------------------------------------------------------------

// The fog levels of eight w-buffer words in 16-bit lanes (the table holds one word more than it uses): word
// by word, which is faster here than AVX2's gather.
static inline __m128i _FogLevels(const uint16_t* pLevels, __m128i wf)
{
    const __m128i q = _mm_srli_epi16(wf, 2);
    __m128i f = _mm_cvtsi32_si128(pLevels[_mm_extract_epi16(q, 0)]);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 1)], 1);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 2)], 2);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 3)], 3);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 4)], 4);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 5)], 5);
    f = _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 6)], 6);
    return _mm_insert_epi16(f, pLevels[_mm_extract_epi16(q, 7)], 7);
}

// The w-buffer words of eight lanes of w below 2^31, scaled by wExp, in 16-bit lanes (see _WFloatLanes).
static inline __m128i _WFloat(I8 w, int wExp, I8 wFarBiased)
{
    return _WFloatLanes(w, _Set(1023 + 31 + wExp), wFarBiased);
}

// v held to lo..hi per lane (signed).
static inline I8 _Clamp(I8 v, I8 lo, I8 hi)
{
    v = _Select(_CmpGt(lo, v), lo, v);
    return _Select(_CmpGt(v, hi), hi, v);
}

// Bilinear texels of eight pixels from the four texels around each sample (weights 0..255): both rows,
// then between them.
static inline I8 _Bilerp(I8 t00, I8 t10, I8 t01, I8 t11, I8 fx, I8 fy)
{
    return _Lerp(_Lerp(t00, t10, fx), _Lerp(t01, t11, fx), fy);
}

} // namespace
