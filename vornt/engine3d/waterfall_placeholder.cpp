// Stand-in for the waterfalls until their module exists: no waterfall is made, so none is drawn.
#include "vornt/engine3d/waterfall_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the waterfalls replace these; the white saturation is kept, the rest reports its call.
static float Waterfall_fWhiteSat;

float waterfall_GetWhiteSat(void)
{
    return Waterfall_fWhiteSat;
}

void waterfall_SetWhiteSat(float value)
{
    Waterfall_fWhiteSat = value;
}

void waterfall_Draw(struct Waterfall_s* waterfall)
{
    (void)waterfall;
    placeholder_Trace("waterfall_Draw");
}

void waterfall_DrawWaterfallMist(void)
{
    placeholder_Trace("waterfall_DrawWaterfallMist");
}

// PLACEHOLDER: the textures are not kept; the call and how many textures were given are reported.
void waterfall_SpecifyDefaultTextures(TexDef_t** list, int count)
{
    int given = 0;
    for (int i = 0; list && i < count; i++)
        given += list[i] != nullptr;
    placeholder_Trace("waterfall_SpecifyDefaultTextures(%d,%d)", count, given);
}

// PLACEHOLDER: no waterfall is made; the call is reported with its width, height and flags.
struct Waterfall_s* waterfall_InitInstance(const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                                           uint32_t flags)
{
    (void)pos, (void)dir;
    placeholder_Trace("waterfall_InitInstance(%g,%g,%u)", width, height, (unsigned)flags);
    return nullptr;
}
