// The software 3D board's eight-lane pixel code on SSE2, which every x86-64 processor has.
#include "platform/glide/glide_internal.h"
#if GLIDE_LANES
#include "platform/glide/glide_span.h"

// Hands out the table of eight-lane pixel routines and dithers runs of eight pixels to 16-bit
// 5-6-5 colour, with a NULL table and a scalar loop when lanes are not built.
const GlideSpanTable_t* glide_SpanTableSse2(void)
{
    return &_spanTable;
}

void glide_Dither8(int mode, int x, int y, const FxU16* r, const FxU16* g, const FxU16* b, FxU16* out)
{
    // Loads and store are unaligned, so the arrays only need room for eight values.
    const __m128i v = _Dither8(_DitherLanes(mode, x, y), _mm_loadu_si128((const __m128i*)r),
                               _mm_loadu_si128((const __m128i*)g), _mm_loadu_si128((const __m128i*)b));
    _mm_storeu_si128((__m128i*)out, v);
}
#else
const GlideSpanTable_t* glide_SpanTableSse2(void)
{
    return NULL;
}

void glide_Dither8(int mode, int x, int y, const FxU16* r, const FxU16* g, const FxU16* b, FxU16* out)
{
    // A run starting at x = 6 takes matrix column (6 + 3) & 3 = 1 for its pixel 3.
    for (int k = 0; k < 8; ++k)
        out[k] = (FxU16)(Glide_dither5[mode][y & 3][(x + k) & 3][r[k]] << 11 |
                         Glide_dither6[mode][y & 3][(x + k) & 3][g[k]] << 5 |
                         Glide_dither5[mode][y & 3][(x + k) & 3][b[k]]);
}
#endif
