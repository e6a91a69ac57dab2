// The software 3D board's fast pixel code built for AVX2 processors.
//
// The software 3D board's eight-lane pixel code on AVX2, chosen at run time when the processor has it. The
// build compiles this file alone for AVX2 (on x86); nothing it defines is shared with the other files.
#if defined(__AVX2__)
#define GLIDE_LANES_AVX2
#include "platform/glide/glide_span.h"

const GlideSpanTable_t* glide_SpanTableAvx2(void)
{
    return &_spanTable;
}
#else
#include "platform/glide/glide_internal.h"

const GlideSpanTable_t* glide_SpanTableAvx2(void)
{
    return NULL;
}
#endif
