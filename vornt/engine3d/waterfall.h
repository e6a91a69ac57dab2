// Waterfalls: procedural sheets of falling water, drawn once a frame with the sectors they touch.
//
// Waterfalls: procedural sheets of water falling along a parabola from a lip, with two scrolling texture
// layers, a whitening toward the foot and a row of mist puffs there; tracked through the sectors so the
// world drawing draws each once with the sectors it touches.
#pragma once

#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct TexDef_s TexDef_t;

#define WATERFALL_MAX 15         // records in the table
#define WATERFALL_MAX_COLUMNS 20 // a wider sheet is cut to this
#define WATERFALL_MAX_ROWS 64    // a fall that needs more rows is refused
#define WATERFALL_MAX_PUFFS 100  // a wider foot gets no mist
#define WATERFALL_NUM_RANDOM 100 // random offsets of the mist puffs

// Waterfall flags.
#define WATERFALL_FLAG_HIDDEN 0x1
#define WATERFALL_FLAG_NO_MIST 0x2
#define WATERFALL_FLAG_CURTAIN 0x4 // the sheet widens by 30 ft toward the bottom

// Texture slots.
#define WATERFALL_TEX_SHEET 0
#define WATERFALL_TEX_LEFT 1
#define WATERFALL_TEX_RIGHT 2
#define WATERFALL_TEX_MIST 3

typedef struct Waterfall_s
{
    uint32_t nLastDrawn; // frame counter at the last draw
    Xfm_t Xfm;           // x across the fall, y up, z against the horizontal flow; at the lip's centre
    Tws_t Tws;           // intersect type waterfall, owner = this record
    Mesh3dBound_t Bound; // of the sheet in the local frame
    Vec2_t LaunchVel;    // (vertical, horizontal) in the local frame, 40 ft/s long
    float fFallTime;
    uint8_t bInUse;
    uint8_t nColumns;
    uint16_t nRows;
    float fColumnWidth;
    float fRowTime; // D
    float fScroll1, fScroll2;
    float fOOHeight;
    float fUnitPos; // across its centre sector, for lighting
    float fBottomDist;
    TexDef_t* apTex[4]; // WATERFALL_TEX_*
    Vec3_t Pos;
    Vec3_t Dir;
    float fWidth;
    float fHeight;
    uint32_t nFlags;                           // WATERFALL_FLAG_*
    ARGBf_t BottomLeftColor, BottomRightColor; // 0..255, filled while the sheet is drawn
    Vec3_t BottomLeftPos, BottomRightPos;      // local
} Waterfall_t;

extern Waterfall_t Waterfall_aTable[WATERFALL_MAX];
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Waterfall_pfnPrint)(const char* format, ...);

// Every record free, no mist list, no default textures, white saturation 0, the mist's share of the screen;
// 1.
int waterfall_ModuleInit(void);
// Sets the white saturation of the sheets and mist.
void waterfall_SetWhiteSat(float value);
// The white saturation of the sheets and mist.
float waterfall_GetWhiteSat(void);
// Up to four default textures (sheet, left edge, right edge, mist) from list (count of them; the edges fall
// back to the sheet's).
void waterfall_SpecifyDefaultTextures(TexDef_t** list, int count);
// A waterfall at the lip's centre pos of that width and height flowing along dir: the record, or NULL when
// the size is not positive, the fall cannot be built (no horizontal flow, too many rows, non-finite values)
// or every record is in use.
Waterfall_t* waterfall_InitInstance(const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                                    uint32_t flags);
// Builds the record's frame, fall, rows, columns, tracking sphere and bound; 1, or 0 (a diagnostic) when the
// fall cannot be built.
int waterfall_SetupGeometry(Waterfall_t* wf, const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                            uint32_t flags);
// Frees a record and its sector intersections (NULL ignored); every record in use.
void waterfall_Delete(Waterfall_t* wf);
// Frees every record and forgets the mist.
void waterfall_DeleteAll(void);
// Every record free without touching its sector intersections: for a world attached in place of one never
// detached, whose intersection pool the new world's replaces.
void waterfall_Forget(void);
// Draws the sheet once per frame when visible, listing it for the mist.
void waterfall_Draw(Waterfall_t* wf);
// Draws one sheet under its pushed transform.
void waterfall_DrawSheet(Waterfall_t* wf);
// Adds the world lights near the sheet and its sector's ambient and celestial light to the light frame.
void waterfall_LightInstance(Waterfall_t* wf);
// Draws the mist of the waterfalls drawn this frame and empties the list.
void waterfall_DrawWaterfallMist(void);
// Draws the mist puffs at the foot of one waterfall under its pushed transform.
void waterfall_DrawMistPuffs(Waterfall_t* wf, const Vec3_t* unitEdge, float edgeLength);
// The waterfalls drawn this frame with mist.
int waterfall_GetMistCount(void);
