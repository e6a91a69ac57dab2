// Marquees: a line of large letters that slides across a panel in the scene or before the camera.
//
// Marquees: a line of large letters on a four-cornered panel in the scene or in front of the camera, slid
// across it by its owner through a scroll position of 65536 ticks.
#pragma once

#include "vornt/base/xmath.h"

#include <cstdint>

#define MARQUIS_FLAG_CAMSPACE 0x1 // the corners are camera coordinates: no culling, no camera transform
#define MARQUIS_START_POS 16000
#define MARQUIS_CELL 32        // texels of a letter cell
#define MARQUIS_DEPTH_BIAS 100 // depth bias level of the letters

// One vertical letter edge, shared by neighbouring letters, with its camera-space points cached per frame.
typedef struct MarquisEdge_s
{
    Vec3_t Top, Bottom;
    unsigned nStamp; // frame of the last transform
    uint32_t bValid; // the cached camera points belong to Top and Bottom of frame nStamp
    Vec3_t TopCam, BottomCam;
} MarquisEdge_t;

typedef struct Marquis_s
{
    uint16_t nFlags;
    uint16_t nMaxLetters;
    uint16_t nLetters;
    float fLetterWidth;
    float fEdgeLength;     // corner 0 to corner 1
    float fScrollLength;   // 2 x letters x letter width + edge length
    char* pszText;         // nMaxLetters + 1 characters
    Vec3_t aCorner[4];     // top-left, top-right, bottom-right, bottom-left
    Vec3_t Dir;            // unit vector from corner 0 to corner 1
    MarquisEdge_t* pEdges; // nMaxLetters + 1
    uint16_t nPos;
    uint16_t nTicksPerLetter;
    uint16_t nTextWidth; // letters x ticks per letter
    uint16_t nEndPos;    // text width + edge length in ticks
    float fOoTicksPerLetter;
    Vec3_t Centre;
} Marquis_t;

// How a letter at tick position D lies on the panel (the drawing's cases).
typedef enum
{
    MARQUIS_HIDDEN = 0,
    MARQUIS_WHOLE,
    MARQUIS_CUT_RIGHT,
    MARQUIS_CUT_LEFT,
} MarquisLetterCase_t;

extern int Marquis_bModuleInitialized;

// Module table row: marquis_Reset, then the letters' material state; 1.
int marquis_ModuleInit(void);
// Reset list row: loads the font texture; without it the module stays off and every call fails.
void marquis_Reset(void);
// A marquee over corners (four points) with letters of the given width, in the current system-memory frame;
// null when the module is off, corners is null, memory is short or the letters would be narrower than a tick.
Marquis_t* marquis_New(const Vec3_t* corners, float letterWidth, int maxLetters);
// Marks the marquee camera-fixed: 0, or -1 (module off or null).
int marquis_Camspace(Marquis_t* m);
// Sets the scroll position: 0, -1 module off, -2 null.
int marquis_SetPos(Marquis_t* m, uint16_t ticks);
// The getters return 0xFFFF while the module is off or for null.
uint16_t marquis_GetPos(Marquis_t* m);
// The position that centres the text on the panel.
uint16_t marquis_GetPosToCenter(Marquis_t* m);
// The position with the text wholly left of the panel (0).
uint16_t marquis_GetPosOffscreenLeft(Marquis_t* m);
// The position with the text wholly right of the panel (end + 1, held at 65535).
uint16_t marquis_GetPosOffscreenRight(Marquis_t* m);
// Letters x ticks per letter.
uint16_t marquis_GetTextWidthInTicks(Marquis_t* m);
// Takes text without its '^' escape pairs: 0, -1 module off or null text, -2 null marquee, -3 too long
// (nothing changes).
int marquis_SetText(Marquis_t* m, const char* text);
// Draws the letters (from a draw process): 0 (also when culled), -1 null or module off, -2 no letters.
int marquis_Draw(Marquis_t* m);

// The cell of a character (0..63), or -1 for one that is not drawn.
int marquis_CharCell(int c);
// Which part of a letter at tick position D shows, and its visible share (1 for a whole letter).
MarquisLetterCase_t marquis_LetterCase(const Marquis_t* m, long D, float* share);
