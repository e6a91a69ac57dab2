// Stand-in header of the waterfalls until their module exists: the calls the world drawing and the track
// attach make.
#pragma once

#include "vornt/base/xmath.h"

#include <cstdint>

struct Waterfall_s;
typedef struct TexDef_s TexDef_t;

// The white saturation of the sheets and mist.
float waterfall_GetWhiteSat(void);
void waterfall_SetWhiteSat(float value);
// Draws a waterfall's sheet, once per frame.
void waterfall_Draw(struct Waterfall_s* waterfall);
// Draws the mist of the waterfalls drawn this frame.
void waterfall_DrawWaterfallMist(void);
// Up to four default textures of the sheets, from list (count of them; null entries allowed).
void waterfall_SpecifyDefaultTextures(TexDef_t** list, int count);
// A waterfall at the lip's centre pos of that width and height flowing along dir: the record, or NULL when
// the size is not positive or every record is in use.
struct Waterfall_s* waterfall_InitInstance(const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                                           uint32_t flags);
