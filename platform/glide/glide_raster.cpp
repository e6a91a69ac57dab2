// The software 3D board's triangle and line set-up, which turns each primitive into rows of pixel spans.
//
// Triangle and line set-up of the software 3D board: fixed-point edges with an exact fill rule, attribute
// planes, and rows handed to the pixel pipe one span at a time.
//
// Positions are taken in 28.4 fixed point (the engine snaps them to 1/16 pixel). A pixel is drawn when its
// centre (x + 0.5, y + 0.5) lies inside; a centre exactly on an edge belongs to the triangle on the edge's
// right (x grows) or above it (y grows), so triangles sharing an edge draw each of its pixels once. Edges
// are walked with exact integer steps, rows are independent: any band of rows can be drawn on its own.
#include "platform/glide/glide_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cfenv>
#include <cstring>
#include <thread>
#include <vector>
#if GLIDE_LANES
#include <emmintrin.h>
#endif

enum
{
    _ATTR_R,
    _ATTR_G,
    _ATTR_B,
    _ATTR_A,
    _ATTR_W,
    _ATTR_COUNT,
};

// Attribute over the triangle: value at the centre of pixel (xref + i, yref + j) = base + dx * i + dy * j.
struct _Plane_t
{
    int64_t base, dx, dy;
};

// Texture attribute over the triangle, in floating point: oow, then s/w and t/w per coordinate set.
struct _FPlane_t
{
    double base, dx, dy;
};
enum
{
    _TEX_OOW,
    _TEX_SOW0,
    _TEX_TOW0,
    _TEX_SOW1,
    _TEX_TOW1,
    _TEX_COUNT,
};

struct _Tri_t
{
    int X[3], Y[3]; // 28.4, sorted by Y (0 lowest)
    int bLongLeft;  // the edge 0-2 is the left one
    int jLo, jMid, jHi;
    int xref, yref, xEnd; // xEnd: right of every pixel drawn
    _Plane_t planes[_ATTR_COUNT];
    _FPlane_t tex[_TEX_COUNT];
    // With the pipe's rows function: the colour planes stay within 2^30 over the triangle, so their values
    // are taken in 32-bit arithmetic (modulo 2^32: exact); the w plane stays within 2^52, so its values are
    // taken in doubles (exact).
    int bColor32, bWDouble;
    // bSpan32: the pipe takes the iterated colour and the r, g, b and a planes (a constant alpha as a flat
    // plane) stay within 2^30 over the triangle; their base, dx and dy modulo 2^32, r, g, b, a in lanes, in
    // color32 (the spans' colour taken in 32-bit lanes).
    int bSpan32;
    alignas(16) int32_t color32[3][4];
};

// Edge boundary on the current row: the first pixel whose centre is at or right of the edge,
// ceil(N / D) kept as q + (r > 0) with 0 <= r < D.
struct _Edge_t
{
    int q, r, qStep, rStep, D;
};

// floor(n / d) for d > 0; in 32 bits when n fits them (a small triangle's edges): the wide division is a
// library call in a 32-bit build.
static inline int64_t _FloorDiv(int64_t n, int d)
{
    if (n == (int32_t)n)
    {
        const int n32 = (int)n, q = n32 / d;
        return (n32 % d != 0 && n32 < 0) ? q - 1 : q;
    }
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

static inline int _CeilDiv16(int n)
{
    return (n + 15) >> 4;
}

[[maybe_unused]] static int _Fix4(float v)
{
    // Positions beyond this range cannot touch the screen; NaN lands on the lower bound.
    if (!(v > -8192.0f))
        v = -8192.0f;
    if (v > 8192.0f)
        v = 8192.0f;
    float f = v * 16.0f + 0.5f;
    int i = (int)f;
    return (float)i > f ? i - 1 : i; // floor
}

// The three vertices' positions in 28.4 as _Fix4 takes each, into X and Y.
static inline void _Fix4x3(const GrVertex* const v[3], int X[3], int Y[3])
{
#if GLIDE_LANES
    // x and y of the vertices in lanes (x0, y0, x1, y1) and (x2, y2), each lane through _Fix4's operations.
    auto xy = [](const GrVertex* a)
    {
        double d;
        memcpy(&d, &a->x, sizeof d);
        return d;
    };
    auto fix = [](__m128 f)
    {
        f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-8192.0f)), _mm_set1_ps(8192.0f)); // max takes -8192 for NaN
        f = _mm_add_ps(_mm_mul_ps(f, _mm_set1_ps(16.0f)), _mm_set1_ps(0.5f));
        const __m128i i = _mm_cvttps_epi32(f);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f))); // floor
    };
    alignas(16) int lanes[8];
    _mm_store_si128((__m128i*)lanes, fix(_mm_castpd_ps(_mm_setr_pd(xy(v[0]), xy(v[1])))));
    _mm_storel_epi64((__m128i*)(lanes + 4), fix(_mm_castpd_ps(_mm_set_sd(xy(v[2])))));
    for (int k = 0; k < 3; ++k)
        X[k] = lanes[2 * k], Y[k] = lanes[2 * k + 1];
#else
    for (int k = 0; k < 3; ++k)
        X[k] = _Fix4(v[k]->x), Y[k] = _Fix4(v[k]->y);
#endif
}

// Edge from (X0, Y0) up to (X1, Y1), Y1 > Y0, positioned on row j (centre 16 j + 8).
static void _EdgeInit(_Edge_t* e, int X0, int Y0, int X1, int Y1, int j)
{
    const int dy = Y1 - Y0, dx = X1 - X0;
    e->D = 16 * dy;
    const int64_t n = (int64_t)(X0 - 8) * dy + (int64_t)(16 * j + 8 - Y0) * dx;
    const int64_t q = _FloorDiv(n, e->D);
    e->q = (int)q;
    e->r = (int)(n - q * e->D);
    const int step = 16 * dx;
    e->qStep = (int)_FloorDiv(step, e->D);
    e->rStep = step - e->qStep * e->D;
}

static inline int _EdgeX(const _Edge_t* e)
{
    return e->q + (e->r > 0);
}

static inline void _EdgeStep(_Edge_t* e)
{
    e->q += e->qStep;
    e->r += e->rStep;
    if (e->r >= e->D)
    {
        e->r -= e->D;
        ++e->q;
    }
}

// Two values in fixed point, one per lane: held inside -limit..limit (NaN at -limit) and truncated
// toward zero, into *pLo and *pHi.
//
// A 32-bit build converts a double to 64 bits on the x87 unit, switching its rounding mode twice a
// conversion, and moves 64-bit integers between register pairs and SSE registers through memory, in
// halves that stall the wide read after them: together slower than the rest of a small triangle's set-up.
// So below 2^51 the conversion stays in an SSE register: adding 1.5 * 2^52 leaves the integer nearest v in
// the low bits of the sum (in any rounding mode: one of the two integers around v), which is stepped
// toward zero when it lies beyond v. The wider values take the x87 conversion out of line, where the
// compiler cannot make it on every call in place of a branch.
#if defined(__i386__)
__attribute__((noinline)) static int64_t _Trunc64Wide(double v)
{
    return (int64_t)v;
}

static inline void _ToFixed2(int64_t* pLo, int64_t* pHi, __m128d v, __m128d limit)
{
    const __m128d zero = _mm_setzero_pd(), magic = _mm_set1_pd(0x1.8p52);
    v = _mm_min_pd(_mm_max_pd(v, _mm_sub_pd(zero, limit)), limit); // max takes -limit for NaN
    const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    if (_mm_movemask_pd(_mm_cmplt_pd(size, _mm_set1_pd(0x1p51))) != 3)
    {
        *pLo = _Trunc64Wide(_mm_cvtsd_f64(v));
        *pHi = _Trunc64Wide(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
        return;
    }
    const __m128d sum = _mm_add_pd(v, magic), nearest = _mm_sub_pd(sum, magic); // exact: integers below 2^53
    const __m128d over = _mm_and_pd(_mm_cmpgt_pd(nearest, v), _mm_cmpge_pd(v, zero));  // all ones: -1
    const __m128d under = _mm_and_pd(_mm_cmplt_pd(nearest, v), _mm_cmplt_pd(v, zero)); // all ones: +1
    __m128i n = _mm_sub_epi64(_mm_castpd_si128(sum), _mm_castpd_si128(magic));
    n = _mm_sub_epi64(_mm_add_epi64(n, _mm_castpd_si128(over)), _mm_castpd_si128(under));
    _mm_storel_epi64((__m128i*)pLo, n);
    _mm_storel_epi64((__m128i*)pHi, _mm_unpackhi_epi64(n, n));
}
#elif GLIDE_LANES
static inline void _ToFixed2(int64_t* pLo, int64_t* pHi, __m128d v, __m128d limit)
{
    v = _mm_min_pd(_mm_max_pd(v, _mm_sub_pd(_mm_setzero_pd(), limit)), limit); // max takes -limit for NaN
    *pLo = (int64_t)_mm_cvtsd_f64(v);
    *pHi = (int64_t)_mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
#else
// One value as a lane of _ToFixed2 takes it.
static inline int64_t _ToFixed(double v, double limit)
{
    v = v > -limit ? v : -limit; // -limit for NaN
    return (int64_t)(v < limit ? v : limit);
}
#endif

static inline int64_t _At(const _Plane_t& pl, int di, int dj)
{
    return pl.base + pl.dx * di + pl.dy * dj;
}

// Value and step of an attribute over a span of n pixels from value v on by steps of dx, held inside
// 0..hi at both ends.
static inline void _SpanAttr(int64_t v, int64_t dx, int n, int64_t hi, int64_t* pValue, int64_t* pStep)
{
    if (n == 1)
    {
        *pValue = std::clamp<int64_t>(v, 0, hi);
        *pStep = 0;
        return;
    }
    int64_t step = dx;
    int64_t end = v + step * (n - 1);
    if (v < 0 || v > hi || end < 0 || end > hi)
    {
        v = std::clamp<int64_t>(v, 0, hi);
        end = std::clamp<int64_t>(end, 0, hi);
        // Colour values fit 32 bits, and so does their division (the wider one is slower).
        step = hi <= INT32_MAX ? (int32_t)(end - v) / (n - 1) : (end - v) / (n - 1);
    }
    *pValue = v;
    *pStep = step;
}

static inline void _SpanColor(int64_t v, int64_t dx, int n, int32_t* pValue, int32_t* pStep)
{
    int64_t step;
    _SpanAttr(v, dx, n, (256 << 16) - 1, &v, &step);
    *pValue = (int32_t)v;
    *pStep = (int32_t)step;
}

// The low 32 bits of v >> shift, 0 < shift < 32: one shift of the 64-bit register, or in a 32-bit build two
// 32-bit shifts (the compiler's 64-bit shift there also handles counts of 32 and more).
static inline int32_t _Shr32(int64_t v, int shift)
{
#if defined(__x86_64__) || defined(__aarch64__)
    return (int32_t)(uint32_t)((uint64_t)v >> shift);
#else
    const uint32_t lo = (uint32_t)v, hi = (uint32_t)((uint64_t)v >> 32);
    return (int32_t)((lo >> shift) | (hi << (32 - shift)));
#endif
}

// oow over the span (v at its first pixel, steps of dx), scaled into 32 bits: shifted so that its larger
// end is just below 2^31 (wExp from -1 near oow = 1 up to 15 far away). The step is the scaled step
// rounded down; should that carry the last pixel below zero, it is taken from the two ends instead.
static inline void _SpanW(int64_t v, int64_t dx, int n, uint32_t* pW, int32_t* pDw, int* pWExp)
{
    int64_t w, step;
    _SpanAttr(v, dx, n, ((int64_t)1 << 48) - 1, &w, &step);
    const int64_t end = w + step * (n - 1);
    const uint64_t top = (uint64_t)(w > end ? w : end) | 1;
    int wExp = __builtin_clzll(top) - 17;
    wExp = wExp < -1 ? -1 : (wExp > 15 ? 15 : wExp);
    const int shift = 16 - wExp;
    const int32_t first = _Shr32(w, shift), last = _Shr32(end, shift); // both below 2^31
    int32_t dw = _Shr32(step, shift);
    if (n > 1 && dw < 0 && (int64_t)first + (int64_t)dw * (n - 1) < 0)
        dw = (last - first) / (n - 1);
    *pW = (uint32_t)first;
    *pDw = dw;
    *pWExp = wExp;
}

// What the spans of a triangle share, set up once for the triangle: the span record with the values that
// stay the same over it filled in (the texture terms' steps along a row, the constant colour and alpha, no
// w), and the texture planes in lanes. Each span then fills in only what changes along the triangle.
struct _SpanSetup_t
{
    GlideSpan_t s;
#if GLIDE_LANES
    // Per coordinate set, s/w in lane 0, t/w in lane 1: base, dx and dy.
    __m128d texBase[2], texDx[2], texDy[2];
#endif
};

// The triangle's texture terms that stay the same over every span: the steps of oow, s/w and t/w along a
// row and, when bLod, of ks and kt (see GlideSpan_t).
static void _SpanTexSetup(const _Tri_t* t, int nSets, int bLod, _SpanSetup_t* u)
{
    GlideSpan_t* s = &u->s;
    const _FPlane_t& W = t->tex[_TEX_OOW];
    s->doow = (float)W.dx;
    for (int c = 0; c < nSets; ++c)
    {
        const _FPlane_t& S = t->tex[_TEX_SOW0 + 2 * c];
        const _FPlane_t& T = t->tex[_TEX_TOW0 + 2 * c];
        s->dsow[c] = (float)S.dx, s->dtow[c] = (float)T.dx;
        if (bLod)
            s->dks[c] = (float)(S.dy * W.dx - S.dx * W.dy), s->dkt[c] = (float)(T.dy * W.dx - T.dx * W.dy);
#if GLIDE_LANES
        u->texBase[c] = _mm_setr_pd(S.base, T.base);
        u->texDx[c] = _mm_setr_pd(S.dx, T.dx);
        u->texDy[c] = _mm_setr_pd(S.dy, T.dy);
#endif
    }
}

// Texture coordinates of the span and, when bLod, the level of detail's terms (see GlideSpan_t; nothing
// reads them without a unit that needs the level of detail); their steps are the triangle's (_SpanTexSetup).
static void _SpanTex(const _Tri_t* t, const _SpanSetup_t* u, int nSets, int bLod, int di, int dj,
                     GlideSpan_t* s)
{
    const _FPlane_t& W = t->tex[_TEX_OOW];
    const double w0 = W.base + W.dx * di + W.dy * dj;
    s->oow = (float)w0;
#if GLIDE_LANES
    // s/w in lane 0, t/w in lane 1: each lane takes the same operations in the same order as one value
    // would (no fused products), so the same bits.
    const __m128d vi = _mm_set1_pd((double)di), vj = _mm_set1_pd((double)dj), vw0 = _mm_set1_pd(w0);
    const __m128d wdx = _mm_set1_pd(W.dx), wdy = _mm_set1_pd(W.dy);
    for (int c = 0; c < nSets; ++c)
    {
        const __m128d dx = u->texDx[c], dy = u->texDy[c];
        const __m128d v = _mm_add_pd(_mm_add_pd(u->texBase[c], _mm_mul_pd(dx, vi)), _mm_mul_pd(dy, vj));
        const __m128 fv = _mm_cvtpd_ps(v);
        s->sow[c] = _mm_cvtss_f32(fv), s->tow[c] = _mm_cvtss_f32(_mm_shuffle_ps(fv, fv, 1));
        if (!bLod)
            continue;
        const __m128d kx = _mm_sub_pd(_mm_mul_pd(dx, vw0), _mm_mul_pd(v, wdx));
        const __m128d kx2 = _mm_mul_pd(kx, kx);
        s->kx2[c] = (float)std::min(_mm_cvtsd_f64(kx2) + _mm_cvtsd_f64(_mm_unpackhi_pd(kx2, kx2)), 0x1p120);
        const __m128 k = _mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(dy, vw0), _mm_mul_pd(v, wdy)));
        s->ks[c] = _mm_cvtss_f32(k), s->kt[c] = _mm_cvtss_f32(_mm_shuffle_ps(k, k, 1));
    }
#else
    (void)u;
    for (int c = 0; c < nSets; ++c)
    {
        const _FPlane_t& S = t->tex[_TEX_SOW0 + 2 * c];
        const _FPlane_t& T = t->tex[_TEX_TOW0 + 2 * c];
        const double s0 = S.base + S.dx * di + S.dy * dj, t0 = T.base + T.dx * di + T.dy * dj;
        s->sow[c] = (float)s0, s->tow[c] = (float)t0;
        if (!bLod)
            continue;
        const double ksx = S.dx * w0 - s0 * W.dx, ktx = T.dx * w0 - t0 * W.dx;
        s->kx2[c] = (float)std::min(ksx * ksx + ktx * ktx, 0x1p120);
        s->ks[c] = (float)(S.dy * w0 - s0 * W.dy), s->kt[c] = (float)(T.dy * w0 - t0 * W.dy);
    }
#endif
}

// The span's r, g, b and a and their steps, those the pipe iterates; the constant ones are the triangle's
// (_SpanSetup).
static void _SpanColors(const _Tri_t* t, const GlidePipe_t* p, int di, int dj, GlideSpan_t* s)
{
    if (p->bNeedRgb)
    {
        for (int k = _ATTR_R; k <= _ATTR_B; ++k)
        {
            const _Plane_t& pl = t->planes[k];
            _SpanColor(_At(pl, di, dj), pl.dx, s->n, &s->r + k - _ATTR_R, &s->dr + k - _ATTR_R);
        }
    }
    if (p->bNeedAlpha)
        _SpanColor(_At(t->planes[_ATTR_A], di, dj), t->planes[_ATTR_A].dx, s->n, &s->a, &s->da);
}

#if GLIDE_LANES
// The low 32 bits of each lane of a times m.
static inline __m128i _MulLo32(__m128i a, int m)
{
    const __m128i vm = _mm_set1_epi32(m);
    const __m128i even = _mm_mul_epu32(a, vm), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), vm);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// With bSpan32, the span's r, g, b and a and their steps as _SpanColor gives them when every one stays
// inside 0..255.99 at both ends (then neither is held): whether they do.
static inline int _SpanColor32(const _Tri_t* t, int di, int dj, int n, GlideSpan_t* s)
{
    const __m128i dx = _mm_load_si128((const __m128i*)t->color32[1]);
    const __m128i v =
        _mm_add_epi32(_mm_add_epi32(_mm_load_si128((const __m128i*)t->color32[0]), _MulLo32(dx, di)),
                      _MulLo32(_mm_load_si128((const __m128i*)t->color32[2]), dj));
    const __m128i end = _mm_add_epi32(v, _MulLo32(dx, n - 1));
    const __m128i out = _mm_and_si128(_mm_or_si128(v, end), _mm_set1_epi32((int)0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(out, _mm_setzero_si128())) != 0xFFFF)
        return 0;
    _mm_storeu_si128((__m128i*)&s->r, v);
    _mm_storeu_si128((__m128i*)&s->dr, n > 1 ? dx : _mm_setzero_si128());
    return 1;
}
#endif

// Sets up what a triangle's spans share (see _SpanSetup_t).
static void _SpanSetup(const _Tri_t* t, const GlidePipe_t* p, _SpanSetup_t* u)
{
    GlideSpan_t* s = &u->s;
    if (!p->bNeedRgb)
    {
        s->r = p->constR << 16, s->g = p->constG << 16, s->b = p->constB << 16;
        s->dr = s->dg = s->db = 0;
    }
    if (!p->bNeedAlpha)
        s->a = p->constA << 16, s->da = 0;
    if (!p->bNeedW)
        s->w = 0, s->dw = 0, s->wExp = 0, s->wFar = 0;
    if (p->nCoordSets)
        _SpanTexSetup(t, p->nCoordSets, p->bNeedLod, u);
}

// Draws pixels xs <= x < xe of row j with the triangle's spans' shared values in u, whose span record it
// fills in (the span functions only read it). In the rows' walk: a call of its own would save and restore
// the registers the set-up takes on every row.
static inline __attribute__((always_inline)) void _Span(const _Tri_t* t, const GlidePipe_t* p,
                                                        _SpanSetup_t* u, int j, int xs, int xe)
{
    if (xs >= xe)
        return;
    GlideSpan_t& s = u->s;
    s.x = xs, s.y = j, s.n = xe - xs;
    const int di = xs - t->xref, dj = j - t->yref;
#if GLIDE_LANES
    if (!t->bSpan32 || !_SpanColor32(t, di, dj, s.n, &s))
#endif
        _SpanColors(t, p, di, dj, &s);
    if (p->bNeedW)
    {
        _SpanW(_At(t->planes[_ATTR_W], di, dj), t->planes[_ATTR_W].dx, s.n, &s.w, &s.dw, &s.wExp);
        s.wFar = (uint32_t)1 << (16 + s.wExp);
    }
    if (p->nCoordSets)
        _SpanTex(t, u, p->nCoordSets, p->bNeedLod, di, dj, &s);
    (s.n < GLIDE_SHORT_SPAN ? p->pfnShortSpan : p->pfnSpan)(p, &s);
}

// Calls row(j, xs, xe) for rows j0 <= j < j1 of the triangle with their pixels xs <= x < xe, held inside
// the clip window (maybe empty). Any band: the edges are positioned on its first row.
template <class Row> static void _WalkRows(const _Tri_t* t, const GlidePipe_t* p, int j0, int j1, Row row)
{
    const int minX = p->clipMinX, maxX = p->clipMaxX;
    _Edge_t eLong, eShort;
    _EdgeInit(&eLong, t->X[0], t->Y[0], t->X[2], t->Y[2], j0);
    const _Edge_t* left = t->bLongLeft ? &eLong : &eShort;
    const _Edge_t* right = t->bLongLeft ? &eShort : &eLong;
    int j = j0;
    for (int part = 0; part < 2; ++part)
    {
        const int end = part == 0 ? std::min(j1, t->jMid) : j1;
        if (j >= end)
            continue;
        _EdgeInit(&eShort, t->X[part], t->Y[part], t->X[part + 1], t->Y[part + 1], j);
        // Both edges in registers from here (the row function's writes could be taken to touch them in
        // memory), copied field by field: a whole copy of fields just written would read them back at once
        // before the writes reach the cache, and wait for them. The long edge goes on into the next part.
        _Edge_t l, r;
        l.q = left->q, l.r = left->r, l.qStep = left->qStep, l.rStep = left->rStep, l.D = left->D;
        r.q = right->q, r.r = right->r, r.qStep = right->qStep, r.rStep = right->rStep, r.D = right->D;
        for (; j < end; ++j)
        {
            row(j, std::max(_EdgeX(&l), minX), std::min(_EdgeX(&r), maxX));
            _EdgeStep(&l);
            _EdgeStep(&r);
        }
        if (t->bLongLeft)
            eLong = l;
        else
            eLong = r;
    }
}

#if GLIDE_LANES
// Draws the batch's rows with the pipe's rows function, their w set up first when the rows function cannot
// (bWSet); the rows it leaves (their colour leaves the range, which _SpanColor holds it in, or their w)
// go span by span.
static void _FlushRows(const _Tri_t* t, const GlidePipe_t* p, GlideRows_t* rows)
{
    if (rows->bWSet)
    {
        const _Plane_t& pw = t->planes[_ATTR_W];
        for (int k = 0; k < rows->count; ++k)
            _SpanW(_At(pw, rows->x[k] - t->xref, rows->y[k] - t->yref), pw.dx, rows->n[k], &rows->w[k],
                   &rows->dw[k], &rows->wExp[k]);
    }
    unsigned left = p->pfnRows(p, rows);
    if (left)
    {
        _SpanSetup_t u;
        _SpanSetup(t, p, &u);
        for (; left; left &= left - 1)
        {
            const int k = __builtin_ctz(left);
            _Span(t, p, &u, rows->y[k], rows->x[k], rows->x[k] + rows->n[k]);
        }
    }
    rows->count = 0;
}
#endif

// Draws rows j0 <= j < j1 of the triangle: span by span, or a batch of rows at a time with the pipe's rows
// function (the rows' extents first, then their values: apart, each loop keeps its values in registers).
// The rows function takes the colour in 32 bits, which bColor32 allows.
static void _DrawRows(const _Tri_t* t, const GlidePipe_t* p, int j0, int j1)
{
    j0 = std::max(j0, t->jLo);
    j1 = std::min(j1, t->jHi);
    if (j0 >= j1)
        return;
    if (!GLIDE_LANES || !p->pfnRows || !t->bColor32)
    {
        _SpanSetup_t u;
        _SpanSetup(t, p, &u);
        _WalkRows(t, p, j0, j1, [&](int j, int xs, int xe) { _Span(t, p, &u, j, xs, xe); });
        return;
    }
#if GLIDE_LANES
    GlideRows_t rows;
    // The colour planes from pixel (0, 0), modulo 2^32.
    for (int c = 0; c < 3; ++c)
    {
        const _Plane_t& pl = t->planes[_ATTR_R + c];
        rows.dx[c] = (int32_t)pl.dx, rows.dy[c] = (int32_t)pl.dy;
        rows.base[c] = (int32_t)((uint32_t)pl.base - (uint32_t)pl.dx * (uint32_t)t->xref -
                                 (uint32_t)pl.dy * (uint32_t)t->yref);
    }
    rows.base[3] = rows.dx[3] = rows.dy[3] = 0;
    // The w plane in doubles (exact with bWDouble) for the rows function's set-up.
    const _Plane_t& pw = t->planes[_ATTR_W];
    rows.wBase = (double)pw.base, rows.wdx = (double)pw.dx, rows.wdy = (double)pw.dy;
    rows.xref = t->xref, rows.yref = t->yref;
    rows.bWSet = p->bNeedW && !t->bWDouble;
    // The count in a register: the rows' records escape to the rows function.
    int count = 0;
    _WalkRows(t, p, j0, j1,
              [&](int j, int xs, int xe)
              {
                  if (xs >= xe)
                      return;
                  rows.x[count] = xs, rows.y[count] = j, rows.n[count] = xe - xs;
                  if (++count == GLIDE_ROW_BATCH)
                  {
                      rows.count = count;
                      _FlushRows(t, p, &rows);
                      count = 0;
                  }
              });
    if (count)
    {
        rows.count = count;
        _FlushRows(t, p, &rows);
    }
#endif
}

// Sets the triangle's positions up: sorted by y (s gets the vertices in that order), its rows and edges and
// the reference pixel. 0 when it draws nothing (no area, culled, outside the clip window).
static int _SetupEdges(_Tri_t* t, const GrVertex* const v[3], const GlidePipe_t* p, int cullMode,
                       const GrVertex* s[3])
{
    int X[3], Y[3];
    _Fix4x3(v, X, Y);
    const int64_t area = (int64_t)(X[1] - X[0]) * (Y[2] - Y[0]) - (int64_t)(X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0 || (cullMode == GR_CULL_NEGATIVE && area < 0) || (cullMode == GR_CULL_POSITIVE && area > 0))
        return 0;

    // Sorted by y in three swaps; each swap turns the winding, so the sorted vertices' cross product is
    // the area with the sign of the swaps made.
    int order[3] = {0, 1, 2};
    int bTurned = 0;
    if (Y[order[1]] < Y[order[0]])
        std::swap(order[0], order[1]), bTurned ^= 1;
    if (Y[order[2]] < Y[order[1]])
        std::swap(order[1], order[2]), bTurned ^= 1;
    if (Y[order[1]] < Y[order[0]])
        std::swap(order[0], order[1]), bTurned ^= 1;
    for (int k = 0; k < 3; ++k)
        t->X[k] = X[order[k]], t->Y[k] = Y[order[k]], s[k] = v[order[k]];
    t->bLongLeft = (area > 0) != bTurned;

    t->jLo = std::max(_CeilDiv16(t->Y[0] - 8), p->clipMinY);
    t->jMid = _CeilDiv16(t->Y[1] - 8);
    t->jHi = std::min(_CeilDiv16(t->Y[2] - 8), p->clipMaxY);
    const int xMin = std::min({t->X[0], t->X[1], t->X[2]}) >> 4;
    const int xMax = _CeilDiv16(std::max({t->X[0], t->X[1], t->X[2]}));
    if (t->jLo >= t->jHi || xMax <= p->clipMinX || xMin >= p->clipMaxX)
        return 0;
    t->xref = std::clamp(xMin, p->clipMinX, p->clipMaxX);
    t->yref = t->jLo;
    t->xEnd = std::min(xMax, p->clipMaxX);
    return 1;
}

// Sets the triangle's attribute planes up from its vertices in the order of its positions.
static void _SetupPlanes(_Tri_t* t, const GrVertex* const s[3], const GlidePipe_t* p)
{
    // Gradients from the snapped positions; base values at the reference pixel's centre.
    double g[6];
    g[0] = (t->X[1] - t->X[0]) / 16.0, g[1] = (t->Y[1] - t->Y[0]) / 16.0;
    g[2] = (t->X[2] - t->X[0]) / 16.0, g[3] = (t->Y[2] - t->Y[0]) / 16.0;
    g[4] = 1.0 / (g[0] * g[3] - g[2] * g[1]);
    const double ox = t->xref + 0.5 - t->X[0] / 16.0, oy = t->yref + 0.5 - t->Y[0] / 16.0;

    // The fixed-point planes in use, two at a time (one per lane of the same operations). Offsets from
    // the reference pixel stay below 2^11, so steps below 2^50 cannot overflow. With each plane, the
    // largest size its values reach over the rows and columns the triangle touches, from the values before
    // they were held in range and truncated: no smaller than from the fixed-point ones, within a relative
    // 2^-50 of rounding (NaN for NaN).
#if GLIDE_LANES
    const __m128d g0 = _mm_set1_pd(g[0]), g1 = _mm_set1_pd(g[1]), g2 = _mm_set1_pd(g[2]);
    const __m128d g3 = _mm_set1_pd(g[3]), g4 = _mm_set1_pd(g[4]), vox = _mm_set1_pd(ox),
                  voy = _mm_set1_pd(oy);
    const __m128d width = _mm_set1_pd(t->xEnd - t->xref), height = _mm_set1_pd(t->jHi - t->jLo);
    const __m128d sign = _mm_set1_pd(-0.0);
#endif
    double reach[_ATTR_COUNT] = {};
    auto value = [&](int k, int v) -> float
    {
        switch (k)
        {
            case _ATTR_R:
                return s[v]->r;
            case _ATTR_G:
                return s[v]->g;
            case _ATTR_B:
                return s[v]->b;
            case _ATTR_A:
                return s[v]->a;
            default:
                return s[v]->oow;
        }
    };
#if GLIDE_LANES
    // Planes lo and hi (the same for one alone).
    auto pair = [&](int lo, int hi) __attribute__((always_inline))
    {
        const __m128d a0 = _mm_setr_pd(value(lo, 0), value(hi, 0)),
                      a1 = _mm_setr_pd(value(lo, 1), value(hi, 1));
        const __m128d a2 = _mm_setr_pd(value(lo, 2), value(hi, 2));
        const __m128d scale = _mm_setr_pd(lo == _ATTR_W ? 0x1p48 : 0x1p16, hi == _ATTR_W ? 0x1p48 : 0x1p16);
        const __m128d gradLimit =
            _mm_setr_pd(lo == _ATTR_W ? 0x1p50 : 0x1p40, hi == _ATTR_W ? 0x1p50 : 0x1p40);
        const __m128d dA1 = _mm_sub_pd(a1, a0), dA2 = _mm_sub_pd(a2, a0);
        const __m128d gx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(dA1, g3), _mm_mul_pd(dA2, g1)), g4);
        const __m128d gy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(dA2, g0), _mm_mul_pd(dA1, g2)), g4);
        const __m128d dx = _mm_mul_pd(gx, scale), dy = _mm_mul_pd(gy, scale);
        const __m128d base =
            _mm_mul_pd(_mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(gx, vox)), _mm_mul_pd(gy, voy)), scale);
        _Plane_t *pLo = &t->planes[lo], *pHi = &t->planes[hi];
        _ToFixed2(&pLo->dx, &pHi->dx, dx, gradLimit);
        _ToFixed2(&pLo->dy, &pHi->dy, dy, gradLimit);
        _ToFixed2(&pLo->base, &pHi->base, base, _mm_set1_pd(0x1p60));
        const __m128d r =
            _mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, base), _mm_mul_pd(_mm_andnot_pd(sign, dx), width)),
                       _mm_mul_pd(_mm_andnot_pd(sign, dy), height));
        reach[lo] = _mm_cvtsd_f64(r);
        reach[hi] = _mm_cvtsd_f64(_mm_unpackhi_pd(r, r));
    };
#else
    // Planes lo and hi (the same for one alone), each alone in the same operations as the lanes above.
    auto pair = [&](int lo, int hi)
    {
        for (int k : {lo, hi})
        {
            const double scale = k == _ATTR_W ? 0x1p48 : 0x1p16, gradLimit = k == _ATTR_W ? 0x1p50 : 0x1p40;
            const double a0 = value(k, 0), dA1 = value(k, 1) - a0, dA2 = value(k, 2) - a0;
            const double gx = (dA1 * g[3] - dA2 * g[1]) * g[4], gy = (dA2 * g[0] - dA1 * g[2]) * g[4];
            const double dx = gx * scale, dy = gy * scale, base = (a0 + gx * ox + gy * oy) * scale;
            _Plane_t* pl = &t->planes[k];
            pl->dx = _ToFixed(dx, gradLimit);
            pl->dy = _ToFixed(dy, gradLimit);
            pl->base = _ToFixed(base, 0x1p60);
            reach[k] =
                std::fabs(base) + std::fabs(dx) * (t->xEnd - t->xref) + std::fabs(dy) * (t->jHi - t->jLo);
        }
    };
#endif
    // The planes in use in pairs, each call with its own constants: (r, g), then b with alpha or w, and
    // what is left alone.
    const int bRgb = p->bNeedRgb, bAlpha = p->bNeedAlpha, bW = p->bNeedW;
    if (bRgb)
    {
        pair(_ATTR_R, _ATTR_G);
        if (bAlpha)
            pair(_ATTR_B, _ATTR_A);
        else if (bW)
            pair(_ATTR_B, _ATTR_W);
        else
            pair(_ATTR_B, _ATTR_B);
        if (bAlpha && bW)
            pair(_ATTR_W, _ATTR_W);
    }
    else if (bAlpha)
        bW ? pair(_ATTR_A, _ATTR_W) : pair(_ATTR_A, _ATTR_A);
    else if (bW)
        pair(_ATTR_W, _ATTR_W);
    if (!bW)
        t->planes[_ATTR_W] = _Plane_t{0, 0, 0};
    t->bColor32 =
        p->bNeedRgb && p->pfnRows && std::max({reach[_ATTR_R], reach[_ATTR_G], reach[_ATTR_B]}) < 0x1p30 - 1;
    t->bWDouble = p->bNeedW && reach[_ATTR_W] < 0x1p52 - 16;
    // (Not with a rows function: the rows it hands back are those whose colour leaves the range.)
    t->bSpan32 = p->bNeedRgb && !p->pfnRows &&
                 std::max({reach[_ATTR_R], reach[_ATTR_G], reach[_ATTR_B], bAlpha ? reach[_ATTR_A] : 0.0}) <
                     0x1p30 - 1;
    if (t->bSpan32)
    {
        for (int k = _ATTR_R; k <= _ATTR_A; ++k)
        {
            const _Plane_t pl =
                k == _ATTR_A && !bAlpha ? _Plane_t{(int64_t)p->constA << 16, 0, 0} : t->planes[k];
            t->color32[0][k] = (int32_t)pl.base, t->color32[1][k] = (int32_t)pl.dx;
            t->color32[2][k] = (int32_t)pl.dy;
        }
    }
    // Texture planes: values beyond these limits are no texture coordinates anyone draws with.
    auto fplane = [&](int k, float a0, float a1, float a2)
    {
        _FPlane_t* pl = &t->tex[k];
        const double dA1 = (double)a1 - a0, dA2 = (double)a2 - a0;
        pl->dx = std::clamp((dA1 * g[3] - dA2 * g[1]) * g[4], -0x1p40, 0x1p40);
        pl->dy = std::clamp((dA2 * g[0] - dA1 * g[2]) * g[4], -0x1p40, 0x1p40);
        pl->base = std::clamp(a0 + pl->dx * ox + pl->dy * oy, -0x1p60, 0x1p60);
    };
    if (p->nCoordSets)
        fplane(_TEX_OOW, s[0]->oow, s[1]->oow, s[2]->oow);
    for (int c = 0; c < p->nCoordSets; ++c)
    {
        fplane(_TEX_SOW0 + 2 * c, s[0]->tmuvtx[c].sow, s[1]->tmuvtx[c].sow, s[2]->tmuvtx[c].sow);
        fplane(_TEX_TOW0 + 2 * c, s[0]->tmuvtx[c].tow, s[1]->tmuvtx[c].tow, s[2]->tmuvtx[c].tow);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drawing threads and the queue: with more than one thread a triangle is set up when it comes and
// appended to the bin of every band of rows it covers, with a pointer to an unchanging copy of the pipe
// taken when the pipe changed; a buffer clear is appended to the bins of the bands it covers as well. The
// bins are drawn by the threads: each has its own run of bands, the same one every time, and claims whole
// bands of it from the front; one that has drawn its run helps with the others' from their back. A band's
// rows of the frame and depth buffers so stay in one core's cache from frame to frame (claimed from one
// counter, half of them moved between cores every frame and the grid of mid-sized triangles drew no faster
// on two threads than 1.7 times one). Each band of a sealed queue is claimed on its own (a word per band),
// so that a read-back of a few rows draws just their bands, in every sealed queue in turn, and leaves the
// rest to the workers. Each band's triangles and clears are drawn in the order they came, so every pixel
// sees the same operations in the same order as on one thread.
//
// The workers draw behind the caller. A queue being filled is sealed and handed to the workers once it
// holds _BATCH_MIN triangles and they have nothing to draw, and at every swap: the caller goes on filling
// another one meanwhile. Sealed queues (two at most) are drawn in the order they were filled, band by band:
// a band's pixels depend only on the same band of the queues before, so a thread takes band b of a queue as
// soon as band b of every queue sealed before it is drawn, not once the whole queue before is (the threads
// that finish their share of a frame start on the next frame's instead of waiting for the last band). A
// swap seals its frame before it waits for the frame before to be shown, for the same reason. So the game
// computes and queues frame N + 1 while the workers finish frame N: the swap does not wait for it. The frame
// swapped is shown (the presenter called, on the caller's thread) once it is drawn: when the caller next
// finds it drawn, and at the latest before the next swap returns, so that no triangle of frame N + 2, which
// draws into frame N's buffer, is queued before frame N was shown: two frames in flight at most. Whatever
// reads the buffers (a frame-buffer lock, a picture) or changes what queued triangles read first flushes:
// every queued triangle and clear is drawn, the caller drawing beside the workers, and the frame swapped is
// shown. A read-back of a few rows (the sky's look at the depth under the sun, late in the frame) seals what
// is queued and waits only for those rows' bands: the workers keep the rest of the frame, and the game goes
// on with the next one beside them instead of finding them idle. A thread with nothing to draw sleeps: it
// never spins, so drawing threads take no processor time from the other processes of a loaded machine
// (several linked cabinets on one host) while they wait.
// ---------------------------------------------------------------------------------------------------

#define _BAND_SHIFT_MIN 3 // bands of 8 rows at least
#define _BAND_SHIFT_MAX 5 // and 32 at most
#define _BANDS ((GLIDE_MAX_HEIGHT >> _BAND_SHIFT_MIN) + 1)
#define _QUEUE_MAX 65536       // triangles queued before the queue is drawn anyway
#define _BATCH_MIN 32          // triangles queued before the workers start drawing them behind the caller
#define _SEALED_MAX 2          // queues sealed and not yet drawn, at most
#define _CLEAR_BIT 0x80000000u // a bin's entry for a clear: the clear's index with this bit

struct _Queued_t
{
    _Tri_t tri; // set up when queued
    const GlidePipe_t* pPipe;
};

// A band's claim word: the queue's seal number << 2 | _BAND_FREE, _BAND_CLAIMED or _BAND_DRAWN. A word of an
// older seal counts as drawn (a queue is sealed again only once every band of it was drawn).
enum
{
    _BAND_FREE,
    _BAND_CLAIMED,
    _BAND_DRAWN,
};

struct _Queue_t
{
    std::vector<_Queued_t> tris; // the first nTris queued; the records beyond are kept for the next ones
    size_t nTris = 0;
    std::vector<GlideClear_t> clears;
    std::vector<uint32_t> bins[_BANDS]; // indices into tris (or clears, with _CLEAR_BIT), in order
    int nBands = 0;                     // bands with anything in them: 0 .. nBands - 1 at most
    int bandShift = _BAND_SHIFT_MIN;    // rows per band: 1 << bandShift
    std::vector<std::unique_ptr<GlidePipe_t>> pipes; // copies of the pipe; the first nPipes in use
    size_t nPipes = 0;
    unsigned pipeSerial = 0; // the board's pipe serial when pipes[nPipes - 1] was copied
    // The caller's floating-point environment when the queue was sealed: taken by every thread that draws
    // it, so that triangles are drawn under the same rounding on every thread and no pixel depends on the
    // thread that drew it.
    fenv_t env;
    // While sealed: its seal number, its bands' claim words, the bands drawn, and whether all are (set
    // under the pool's lock).
    uint64_t stamp = 0;
    std::atomic<uint64_t> claims[_BANDS];
    std::atomic<int> nDrawn{0};
    int bDrawn = 0;

    bool Empty() const
    {
        return nBands == 0;
    }
    void Clear()
    {
        for (int b = 0; b < nBands; ++b)
            bins[b].clear();
        nTris = 0;
        clears.clear();
        nBands = 0;
        nPipes = 0;
    }
    // The queue's copy of the board's current pipe.
    const GlidePipe_t* Pipe()
    {
        const GlideBoard_t* bd = &Glide_board;
        if (nPipes > 0 && pipeSerial == bd->pipeSerial)
            return pipes[nPipes - 1].get();
        if (nPipes == pipes.size())
            pipes.push_back(std::make_unique<GlidePipe_t>());
        *pipes[nPipes] = bd->pipe;
        pipeSerial = bd->pipeSerial;
        return pipes[nPipes++].get();
    }
    // The record the next triangle is set up in, in place: no copy of the whole record is made for each
    // triangle queued.
    _Tri_t* Next()
    {
        if (nTris == tris.size())
            tris.resize(std::max<size_t>(256, 2 * tris.size()));
        return &tris[nTris].tri;
    }
    // Appends entry to the bins of rows j0 .. j1 - 1 (j1 > j0) for nThreads drawing threads. The first
    // entry of a queue chooses the bands: about six per thread over the screen, so that the threads'
    // shares even out while a band holds whole triangles more often (taller bands draw faster).
    void Bin(uint32_t entry, int j0, int j1, int nThreads)
    {
        if (Empty())
            for (bandShift = _BAND_SHIFT_MIN;
                 bandShift < _BAND_SHIFT_MAX && (Glide_board.height >> (bandShift + 1)) >= 6 * nThreads;)
                ++bandShift;
        const int last = (j1 - 1) >> bandShift;
        for (int b = j0 >> bandShift; b <= last; ++b)
            bins[b].push_back(entry);
        nBands = std::max(nBands, last + 1);
    }
    // Queues the triangle set up in Next().
    void Add(const GlidePipe_t* p, int nThreads)
    {
        const uint32_t index = (uint32_t)nTris++;
        tris[index].pPipe = p;
        Bin(index, tris[index].tri.jLo, tris[index].tri.jHi, nThreads);
    }
    // Queues a clear of a window that is not empty.
    void AddClear(const GlideClear_t& c, int nThreads)
    {
        clears.push_back(c);
        Bin((uint32_t)(clears.size() - 1) | _CLEAR_BIT, c.minY, c.maxY, nThreads);
    }
    void DrawBand(int b) const
    {
        const int j0 = b << bandShift, j1 = j0 + (1 << bandShift);
        for (uint32_t index : bins[b])
            if (index & _CLEAR_BIT)
                glide_ClearRows(&clears[index & ~_CLEAR_BIT], j0, j1);
            else
                _DrawRows(&tris[index].tri, tris[index].pPipe, j0, j1);
    }
};
// The queues: one being filled, the others sealed (drawn or being drawn) or free.
static _Queue_t _queues[_SEALED_MAX + 1];
static _Queue_t* _pFill = &_queues[0];
// Called around each band drawn (tests).
static GlideSimBandHook_t _pfnBandHook = nullptr;

// A sealed queue as a drawing thread saw it: the queue, its seal number, its bands and their height.
struct _Job_t
{
    _Queue_t* q;
    uint64_t stamp;
    int nBands, bandShift;
};

struct _Pool_t
{
    std::mutex lock;
    std::condition_variable work, done;
    std::vector<std::thread> workers;
    unsigned generation = 0; // one per queue sealed
    int bStop = 0;
    int bHold = 0;                 // the workers start no queue (glidesim_HoldDrawingThreads)
    _Queue_t* sealed[_SEALED_MAX]; // sealed and not drawn, in the order they were sealed
    int nSealed = 0;
    uint64_t nSealedEver = 0;            // the caller's: queues sealed so far
    std::atomic<uint64_t> nDrawnEver{0}; // queues sealed and drawn so far
    std::atomic<uint64_t> nBandsEver{0}; // bands drawn so far
    std::atomic<int> nBandWaiters{0};    // threads asleep until a band is drawn

    ~_Pool_t()
    {
        Resize(1);
    }
    int Threads() const
    {
        return (int)workers.size() + 1;
    }
    // The sealed queues, in order (lock held): those sealed as number n at most.
    int Jobs(_Job_t* jobs, uint64_t n) const
    {
        int k = 0;
        for (; k < nSealed && sealed[k]->stamp <= n; ++k)
            jobs[k] = {sealed[k], sealed[k]->stamp, sealed[k]->nBands, sealed[k]->bandShift};
        return k;
    }
    // Draws band b of sealed queue q (seal number stamp) if nobody claimed it: whether it did.
    bool TryDraw(_Queue_t* q, uint64_t stamp, int b)
    {
        uint64_t v = stamp << 2 | _BAND_FREE;
        if (q->claims[b].load(std::memory_order_relaxed) != v ||
            !q->claims[b].compare_exchange_strong(v, v + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
            return false;
        // Read while the band is claimed and not yet counted: once the last band is counted the queue may be
        // retired and filled again.
        const int nBands = q->nBands;
        if (_pfnBandHook)
            _pfnBandHook(stamp, b, 1);
        q->DrawBand(b);
        if (_pfnBandHook)
            _pfnBandHook(stamp, b, 0);
        // Published before anyone can see the count grow: a thread that finds the band drawn, or finds the
        // count changed after it went to sleep on it, sees the band's pixels.
        q->claims[b].store(stamp << 2 | _BAND_DRAWN, std::memory_order_seq_cst);
        nBandsEver.fetch_add(1, std::memory_order_seq_cst);
        if (nBandWaiters.load(std::memory_order_seq_cst) > 0)
        {
            std::lock_guard<std::mutex> guard(lock);
            done.notify_all();
        }
        if (q->nDrawn.fetch_add(1, std::memory_order_acq_rel) + 1 == nBands)
            Retire(q);
        return true;
    }
    // Whether band b of queue q, sealed as stamp, is drawn.
    static bool BandDrawn(const _Queue_t* q, uint64_t stamp, int b)
    {
        const uint64_t v = q->claims[b].load(std::memory_order_seq_cst);
        return (v >> 2) != stamp || (v & 3) == _BAND_DRAWN;
    }
    // Whether band b of jobs[k] may be drawn: the same band of every queue sealed before it is drawn (the
    // band's rows see their operations in the order they were queued), or, with bands of another height in
    // an earlier queue, that whole queue.
    bool Ready(const _Job_t* jobs, int k, int b) const
    {
        for (int e = 0; e < k; ++e)
            if (nDrawnEver.load(std::memory_order_acquire) < jobs[e].stamp &&
                (jobs[e].bandShift != jobs[k].bandShift || !BandDrawn(jobs[e].q, jobs[e].stamp, b)))
                return false;
        return true;
    }
    // One pass over the bands of jobs[0 .. n - 1] that nobody claimed, queue by queue: in each the thread's
    // own run first (worker k: run k - 1 of Threads() - 1; the caller has none), then the others' from their
    // back, drawing those whose earlier queues drew the band (under the queue's floating-point environment).
    // Returns whether a band was left because an earlier queue's band is still being drawn. A thread that
    // comes late finds its queues' bands drawn (or a queue sealed again under another number) and touches
    // nothing, so nobody waits for a thread that did not start.
    bool DrawPass(const _Job_t* jobs, int n, int self)
    {
        const int nThreads = Threads(), nRuns = nThreads - 1;
        bool bBlocked = false;
        const fenv_t* env = nullptr;
        for (int j = 0; j < n; ++j)
        {
            _Queue_t* q = jobs[j].q;
            const uint64_t stamp = jobs[j].stamp;
            for (int k = 0; k < nThreads; ++k)
            {
                const int r = (self + k) % nThreads;
                if (r == 0)
                    continue;
                const int first = RunStart(r - 1, nRuns, jobs[j].nBands),
                          end = RunStart(r, nRuns, jobs[j].nBands);
                for (int i = 0; i < end - first; ++i)
                {
                    const int b = k == 0 ? first + i : end - 1 - i;
                    if (q->claims[b].load(std::memory_order_relaxed) != (stamp << 2 | _BAND_FREE))
                        continue;
                    if (!Ready(jobs, j, b))
                    {
                        bBlocked = true;
                        continue;
                    }
                    if (env != &q->env)
                        fesetenv(env = &q->env);
                    TryDraw(q, stamp, b);
                }
            }
        }
        return bBlocked;
    }
    // Sleeps until a band is drawn after the count stood at seen, or until done() holds (lock held through
    // guard).
    template <class Done> void WaitBand(std::unique_lock<std::mutex>& guard, uint64_t seen, Done doneFn)
    {
        nBandWaiters.fetch_add(1, std::memory_order_seq_cst);
        done.wait(guard, [&] { return doneFn() || nBandsEver.load(std::memory_order_seq_cst) != seen; });
        nBandWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    // Makes sure band b of sealed queue q is drawn, drawing it when nobody claimed it, asleep while another
    // thread draws it. Every queue sealed before q must have drawn the band.
    void EnsureDrawn(_Queue_t* q, uint64_t stamp, int b)
    {
        while (!BandDrawn(q, stamp, b) && !TryDraw(q, stamp, b))
        {
            std::unique_lock<std::mutex> guard(lock);
            nBandWaiters.fetch_add(1, std::memory_order_seq_cst);
            done.wait(guard, [&] { return BandDrawn(q, stamp, b); });
            nBandWaiters.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    // Every band of queue q is drawn: it and the ones drawn after it are retired in the order they were
    // sealed.
    void Retire(_Queue_t* q)
    {
        std::lock_guard<std::mutex> guard(lock);
        q->bDrawn = 1;
        int n = 0;
        while (n < nSealed && sealed[n]->bDrawn)
            ++n;
        for (int k = n; k < nSealed; ++k)
            sealed[k - n] = sealed[k];
        nSealed -= n;
        nDrawnEver.fetch_add((uint64_t)n, std::memory_order_release);
        done.notify_all();
    }
    // The first band of run k of nRuns.
    static int RunStart(int k, int nRuns, int nBands)
    {
        return k * nBands / nRuns;
    }
    // A worker draws the bands of every sealed queue it may, the next queue's band as soon as the queue
    // before drew it, and sleeps when none is left: until a band it waits for is drawn, or a queue is sealed.
    void Worker(unsigned seen, int self)
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            work.wait(guard, [&] { return bStop || (generation != seen && !bHold); });
            if (bStop)
                return;
            seen = generation;
            _Job_t jobs[_SEALED_MAX];
            const int n = Jobs(jobs, UINT64_MAX);
            for (;;)
            {
                const uint64_t bands = nBandsEver.load(std::memory_order_seq_cst);
                guard.unlock();
                const bool bBlocked = DrawPass(jobs, n, self);
                guard.lock();
                if (!bBlocked || bStop || generation != seen)
                    break;
                WaitBand(guard, bands, [&] { return bStop || generation != seen; });
                if (bStop || generation != seen)
                    break;
            }
        }
    }
    // Seals queue q (not empty): the workers draw it after those sealed before it, band by band. With
    // _SEALED_MAX queues sealed already, the caller first helps with the first one until it is drawn.
    void Seal(_Queue_t* q)
    {
        fegetenv(&q->env);
        if (nSealedEver - nDrawnEver.load(std::memory_order_acquire) >= _SEALED_MAX)
            WaitDrawn(nSealedEver - _SEALED_MAX + 1);
        const uint64_t stamp = nSealedEver + 1;
        for (int b = 0; b < q->nBands; ++b)
            q->claims[b].store(stamp << 2 | _BAND_FREE, std::memory_order_relaxed);
        q->nDrawn.store(0, std::memory_order_relaxed);
        std::lock_guard<std::mutex> guard(lock);
        q->stamp = stamp;
        q->bDrawn = 0;
        sealed[nSealed++] = q;
        ++nSealedEver;
        ++generation;
        work.notify_all();
    }
    // Returns once rows j0 .. j1 - 1 of every queue sealed so far are drawn, the caller drawing those of
    // their bands nobody claimed yet (under each queue's floating-point environment), queue by queue in
    // the order they were sealed.
    void WaitRowsDrawn(int j0, int j1)
    {
        _Job_t jobs[_SEALED_MAX];
        int n;
        {
            std::lock_guard<std::mutex> guard(lock);
            n = Jobs(jobs, UINT64_MAX);
        }
        // A band of one queue waits for the same band of those before it: with bands of another height in
        // one of them (the threads or the screen changed), everything is drawn.
        for (int k = 1; k < n; ++k)
            if (jobs[k].bandShift != jobs[0].bandShift)
            {
                WaitDrawn(nSealedEver);
                return;
            }
        fenv_t own;
        fegetenv(&own);
        // Only the caller seals: these queues stay sealed under the same numbers until they are drawn.
        for (int k = 0; k < n; ++k)
        {
            _Queue_t* q = jobs[k].q;
            const int last = std::min((j1 - 1) >> jobs[k].bandShift, jobs[k].nBands - 1);
            fesetenv(&q->env);
            for (int b = std::max(j0, 0) >> jobs[k].bandShift; b <= last; ++b)
                EnsureDrawn(q, jobs[k].stamp, b);
        }
        fesetenv(&own);
    }
    // Whether queue q is sealed and not yet drawn.
    bool IsSealed(const _Queue_t* q)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (int k = 0; k < nSealed; ++k)
            if (sealed[k] == q)
                return true;
        return false;
    }
    // Whether every queue sealed so far is drawn (the caller's view).
    bool Idle() const
    {
        return nDrawnEver.load(std::memory_order_acquire) == nSealedEver;
    }
    // Returns once the first n queues ever sealed are drawn, the caller drawing bands beside the workers
    // (under each queue's floating-point environment): theirs, and those of every queue sealed after them
    // that may be drawn already, so that while the workers finish their last bands of the first n the
    // caller draws the next frame's instead of sleeping. That drawing would otherwise fall to the workers
    // later, from triangle records that must then cross to their cores, while the caller set them up just
    // now and has them in its cache; and a caller that sleeps comes back to caches other processes used.
    // With nothing left it may draw, it waits asleep. While the workers are held it draws only the first n
    // queues, so that a frame's drawing stays behind the caller for certain.
    void WaitDrawn(uint64_t n)
    {
        fenv_t own;
        fegetenv(&own);
        std::unique_lock<std::mutex> guard(lock);
        while (nDrawnEver.load(std::memory_order_acquire) < n)
        {
            _Job_t jobs[_SEALED_MAX];
            const int nJobs = Jobs(jobs, bHold ? n : UINT64_MAX);
            const uint64_t bands = nBandsEver.load(std::memory_order_seq_cst);
            guard.unlock();
            const bool bBlocked = DrawPass(jobs, nJobs, 0);
            guard.lock();
            auto drawn = [&] { return nDrawnEver.load(std::memory_order_acquire) >= n; };
            if (bBlocked)
                WaitBand(guard, bands, drawn);
            else
                done.wait(guard, drawn);
        }
        guard.unlock();
        fesetenv(&own);
    }
    // Returns once the first n queues ever sealed are drawn, drawing nothing: for another thread than the
    // caller's.
    void WaitDrawnAsleep(uint64_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [&] { return nDrawnEver.load(std::memory_order_acquire) >= n; });
    }
    void Hold(int bOn)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            bHold = bOn;
        }
        work.notify_all();
    }
    // Stops the workers and starts nThreads - 1 (nothing sealed and not drawn).
    void Resize(int nThreads)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            bStop = 1;
        }
        work.notify_all();
        done.notify_all();
        for (std::thread& w : workers)
            w.join();
        workers.clear();
        bStop = 0;
        for (int k = 1; k < nThreads; ++k)
            workers.emplace_back(&_Pool_t::Worker, this, generation, k);
    }
};
static _Pool_t _pool;

// The frame swapped last, until it is shown: the presenter is called with the front buffer as it stood at
// the swap once every queue sealed before it is drawn. On the caller's thread, or on another one at the
// end (glidesim_FinishFrames).
static struct _Show_s
{
    std::mutex lock;
    std::atomic<int> bPending{0};
    uint64_t nSealed; // the queues sealed up to the swap
    GlidePresenter_t pfnPresent;
    const FxU16* pPixels;
    int width, height, origin;
} _show;

// Shows the frame swapped last if it is drawn, or, with bWait, once it is (the caller drawing beside the
// workers when bHelp, asleep otherwise).
static void _ShowSwapped(int bWait, int bHelp)
{
    if (!_show.bPending.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(_show.lock);
    if (!_show.bPending.load(std::memory_order_relaxed))
        return;
    if (_pool.nDrawnEver.load(std::memory_order_acquire) < _show.nSealed)
    {
        if (!bWait)
            return;
        bHelp ? _pool.WaitDrawn(_show.nSealed) : _pool.WaitDrawnAsleep(_show.nSealed);
    }
    _show.bPending.store(0, std::memory_order_relaxed);
    if (_show.pfnPresent)
        _show.pfnPresent(_show.pPixels, _show.width, _show.height, _show.width, _show.origin);
}

// Seals the queue being filled, if anything is in it, and takes a free one for filling.
static void _SealFill(void)
{
    if (_pFill->Empty())
        return;
    _pool.Seal(_pFill);
    for (_Queue_t& q : _queues)
        if (&q != _pFill && !_pool.IsSealed(&q))
        {
            _pFill = &q;
            break;
        }
    _pFill->Clear();
}

// After a triangle or clear was queued: with nothing drawing behind, a queue of _BATCH_MIN triangles or
// more goes to the workers and another one is filled from now on; a frame swapped and drawn is shown.
static void _MaybeHandOut(void)
{
    _ShowSwapped(0, 1);
    if (_pFill->nTris < _BATCH_MIN || !_pool.Idle())
        return;
    _SealFill();
}

void glide_Flush(void)
{
    _SealFill();
    _pool.WaitDrawn(_pool.nSealedEver);
    _ShowSwapped(1, 1);
}

void glide_FlushRows(int j0, int j1)
{
    if ((_pFill->Empty() && _pool.Idle()) || j1 <= j0)
        return;
    // What is queued is sealed, and the rows' bands of every sealed queue drawn in the order they were
    // sealed: the workers draw the rest, and every pixel still sees its operations in order.
    _SealFill();
    _pool.WaitRowsDrawn(j0, j1);
}

void glide_Show(GlidePresenter_t pfnPresent, const FxU16* pPixels, int width, int height, int origin)
{
    // This frame is sealed first, so that the threads go on to its bands as they finish the frame before,
    // which is shown before this one is recorded: the frame after this one draws into its buffer.
    _SealFill();
    _ShowSwapped(1, 1);
    {
        std::lock_guard<std::mutex> guard(_show.lock);
        _show.nSealed = _pool.nSealedEver;
        _show.pfnPresent = pfnPresent;
        _show.pPixels = pPixels;
        _show.width = width, _show.height = height, _show.origin = origin;
        _show.bPending.store(1, std::memory_order_release);
    }
    _ShowSwapped(0, 1);
}

void glide_Clear(const GlideClear_t* c)
{
    if (c->minX >= c->maxX || c->minY >= c->maxY || (!c->bColor && !c->bDepth))
        return;
    const int nThreads = _pool.Threads();
    if (nThreads == 1)
    {
        glide_ClearRows(c, c->minY, c->maxY);
        return;
    }
    _pFill->AddClear(*c, nThreads);
    _MaybeHandOut();
}

void glidesim_FinishFrames(void)
{
    _ShowSwapped(1, 0);
}

void glidesim_HoldDrawingThreads(int bHold)
{
    _pool.Hold(bHold != 0);
}

void glidesim_SetBandHook(GlideSimBandHook_t pfnHook)
{
    glide_Flush();
    _pfnBandHook = pfnHook;
}

int glide_Queued(void)
{
    std::lock_guard<std::mutex> guard(_pool.lock);
    size_t n = _pFill->nTris + _pFill->clears.size();
    for (int k = 0; k < _pool.nSealed; ++k)
        n += _pool.sealed[k]->nTris + _pool.sealed[k]->clears.size();
    return (int)n;
}

void glide_DropQueue(void)
{
    _pool.WaitDrawn(_pool.nSealedEver);
    _ShowSwapped(1, 1);
    _pFill->Clear();
}

void glidesim_SetDrawThreads(int nThreads)
{
    nThreads = std::clamp(nThreads, 1, GLIDESIM_MAX_THREADS);
    glide_Flush();
    if (nThreads != _pool.Threads())
        _pool.Resize(nThreads);
}

int glidesim_DrawThreads(void)
{
    return _pool.Threads();
}

static void _Triangle(const GrVertex* a, const GrVertex* b, const GrVertex* c, int cullMode)
{
    if (!Glide_board.bOpen || Glide_board.bNoFill)
        return;
    glide_PreparePipe();
    const GlidePipe_t* p = &Glide_board.pipe;
    if (p->bDrawNothing)
        return;
    const GrVertex* const v[3] = {a, b, c};
    const GrVertex* s[3];
    const int nThreads = _pool.Threads();
    _Tri_t local;
    _Tri_t* t = nThreads > 1 ? _pFill->Next() : &local;
    if (!_SetupEdges(t, v, p, cullMode, s))
        return;
    if (nThreads > 1)
    {
        const GlidePipe_t* queued = _pFill->Pipe();
        _SetupPlanes(t, s, queued);
        _pFill->Add(queued, nThreads);
        if (_pFill->nTris >= _QUEUE_MAX)
            glide_Flush();
        else
            _MaybeHandOut();
        return;
    }
    _SetupPlanes(t, s, p);
    const int bands = Glide_board.rowBands, rows = p->clipMaxY - p->clipMinY;
    for (int k = 0; k < bands; ++k)
        _DrawRows(t, p, p->clipMinY + rows * k / bands, p->clipMinY + rows * (k + 1) / bands);
}

void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    GLIDE_TRACE("grDrawTriangle(%g,%g %g,%g %g,%g)", a->x, a->y, b->x, b->y, c->x, c->y);
    _Triangle(a, b, c, Glide_board.st.cullMode);
}

void grDrawLine(const GrVertex* a, const GrVertex* b)
{
    GLIDE_TRACE("grDrawLine(%g,%g %g,%g)", a->x, a->y, b->x, b->y);
    // A parallelogram one pixel across the major axis, as two triangles, never culled.
    const float dx = b->x - a->x, dy = b->y - a->y;
    if (dx == 0.0f && dy == 0.0f)
        return;
    const int bXMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    GrVertex a0 = *a, a1 = *a, b0 = *b, b1 = *b;
    if (bXMajor)
        a0.y -= 0.5f, a1.y += 0.5f, b0.y -= 0.5f, b1.y += 0.5f;
    else
        a0.x -= 0.5f, a1.x += 0.5f, b0.x -= 0.5f, b1.x += 0.5f;
    _Triangle(&a0, &b0, &b1, GR_CULL_DISABLE);
    _Triangle(&a0, &b1, &a1, GR_CULL_DISABLE);
}
