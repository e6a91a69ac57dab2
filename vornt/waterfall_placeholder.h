// Stand-in header of the waterfalls until their module exists: the calls the world drawing makes.
#pragma once

struct Waterfall_s;

// The white saturation of the sheets and mist.
float waterfall_GetWhiteSat(void);
void waterfall_SetWhiteSat(float value);
// Draws a waterfall's sheet, once per frame.
void waterfall_Draw(struct Waterfall_s* waterfall);
// Draws the mist of the waterfalls drawn this frame.
void waterfall_DrawWaterfallMist(void);
