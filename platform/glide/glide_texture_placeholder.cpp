// Texture stage of the software 3D board's pixel pipeline.
#include "platform/glide/glide_internal.h"

// PLACEHOLDER: the texture stage (per-TMU sampling, filtering and the texture combine) replaces this;
// until then a combine that reads the texture sees opaque white.
FxU32 glide_SampleTexel(const GlidePipe_t* p, const GlideSpan_t* s, int i)
{
    (void)p, (void)s, (void)i;
    return 0xFFFFFFFFu;
}
