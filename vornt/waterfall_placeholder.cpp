// Stand-in for the waterfalls until their module exists: no waterfall is made, so none is drawn.
#include "vornt/waterfall_placeholder.h"

#include "vornt/trace_placeholder.h"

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
