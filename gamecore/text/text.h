// Game text: fonts, letters laid out from strings, and game text objects.
//
// Game text: bitmap fonts in a texture, strings laid out into letters (accent and small-letter escapes),
// the frame's letter buffer drawn by text_Flush, and the game text objects with their colour lights.
#pragma once

#include "gamecore/text/text_glyphs.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/material.h"

#include <cstdint>

#define TEXT_MAX_FONTS 2           // font numbers the range test takes (only font 0 exists)
#define TEXT_MAX_FONT_TEXTURES 1   // textures of one font
#define TEXT_MAX_LETTERS 1000      // letters of one frame
#define TEXT_MAX_STRING 80         // characters of one string that are laid out
#define TEXT_CHAR_BUFFER 84        // the formatter's output, with its terminator
#define TEXT_MAX_QUEUED_QUADS 8    // background quads between two sendings
#define TEXT_COLOR_ENTRIES 258     // corner colours of one object's string
#define TEXT_MAX_OBJECT_STRING 128 // characters of a text object's string that are shown
#define TEXT_GAMETEXT_POOL 128
#define TEXT_LIGHT_POOL 128
#define TEXT_SMALL_SCALE 0.6f // scale of small letters

// Text_nAttr bits; a letter keeps those of TEXT_ATTR_LETTER_BITS.
#define TEXT_ATTR_NO_CHROMAKEY 0x001
#define TEXT_ATTR_UNUSED_4 0x004 // set by the reset and text_SetFont; no drawing step reads it
#define TEXT_ATTR_QUEUE 0x100    // queue for text_Flush (clear: draw at once)
#define TEXT_ATTR_MODULATE 0x200 // colour = texture x vertex colour, alpha = texture x vertex alpha
#define TEXT_ATTR_VSCALE 0x400   // letters use Text_fVScale
#define TEXT_ATTR_SHADOW 0x800   // drop shadow
#define TEXT_ATTR_LETTER_BITS 0xE07

// Text_nStyle bits.
#define TEXT_STYLE_PROPORTIONAL 0x1
#define TEXT_STYLE_RIGHT_TO_LEFT 0x2
#define TEXT_STYLE_CENTRE 0x4
#define TEXT_STYLE_HALF_DOWN 0x8

#define TEXT_ACCENT_NONE (-1)

typedef struct TexDef_s TexDef_t;

typedef struct
{
    char szObName[12];
    TexDef_t* pTexture; // filled by text_LoadFont
} TextFontTexture_t;

typedef struct
{
    uint32_t bLoaded;
    uint32_t nTextures;
    TextFontTexture_t aTextures[TEXT_MAX_FONT_TEXTURES];
    const TextGlyph_t* pGlyphs;
    const TextFontMetrics_t* pMetrics;
    int32_t nTexHeight; // the texture's T extent in texel units
} TextFont_t;

// One laid-out letter.
typedef struct
{
    uint32_t nAttr;  // Text_nAttr & TEXT_ATTR_LETTER_BITS
    float fX, fY;    // top-left corner (origin at the lower left, y up)
    uint8_t nWidth;  // glyph width in texels
    uint8_t nHeight; // font height
    uint16_t nTexel; // glyph column in the low byte, row in the high byte
    float fScale;
    TexDef_t* pTexture;
    int32_t nTexHeight;
    int32_t nAccent; // TEXT_ACCENT_NONE or 0..3
    float fVScale;
    float fOow;
    int32_t bAccentString; // the string holds escapes and accents are available: the letter is squashed
    uint8_t cChar;
    uint8_t aColor[4][4]; // red, green, blue, alpha of the top-left, top-right, bottom-left, bottom-right
} TextLetter_t;

// A background quad waiting for the next sending (the arguments of _TextDrawQuad).
typedef struct
{
    float fX, fY;
    TexDef_t* pTexture;
    float fWidth, fHeight;
    int32_t nAspect;
    uint32_t nColor, nAlpha; // ARGB word for the colour; alpha 0..255
    int32_t bCentre;
    int32_t nAngle; // 16-bit angle
} TextQueuedQuad_t;

extern TextFont_t Text_aFont[];
extern uint8_t Text_nCurFont;
extern float Text_fScale, Text_fVScale;
extern float Text_fX, Text_fY;
extern uint32_t Text_nAttr;
extern uint32_t Text_nStyle;
extern uint8_t Text_nWidth, Text_nHeight, Text_nSpacing, Text_nYSpacing;
extern TextLetter_t* Text_pBuffer;
extern uint16_t Text_nLetters;
extern char Text_aCharBuffer[TEXT_CHAR_BUFFER];
extern float Text_fOverrideOow;
extern const char Text_aHexChar[16];
extern int Text_bAccentsAvailable;

// Runs text_ResetSystem; returns 1.
int text_ModuleInit(void);
// Back to the defaults, lists and pools emptied, font 0 loaded and the accent image read; the accents-
// available flag.
int text_ResetSystem(void);
// Loads a font's textures: 1 loaded (or already), 0 refused or failed.
int text_LoadFont(unsigned font);
// Makes a loaded font current (attributes 0x304, scale 1, its style and metrics): 1, or 0 changing nothing.
int text_SetFont(unsigned font);
// Tab stops every 1 << shift pixels (shift 0..15; others change nothing); the previous shift.
int text_SetTabStops(unsigned shift);
// Width in pixels of a string with the current font and Text_fScale.
float text_StrWidth(const char* string);
// Lays out a string at (x, y) (its top-left) and queues or draws its letters.
void text_PrintStr(float x, float y, const char* string);
// Formats into Text_aCharBuffer (at most 83 characters) and prints the result.
void text_PrintF(float x, float y, const char* format, ...);
// End of frame: draws the queued letters and empties the buffer.
void text_Flush(void);
// "0X" and eight upper-case hexadecimal digits into buffer (11 bytes); returns buffer.
char* text_BuildHexString(uint32_t value, char* buffer);
// Queues a background quad for the next sending; refused when the queue is full.
void text_QueueQuad(float x, float y, TexDef_t* texture, float width, float height, int aspect,
                    uint32_t color, uint32_t alpha, int centre, int angle);
// Draws and empties the background queue.
void text_DrawQueuedQuads(void);

// ---------------------------------------------------------------------------------------------------------
// Game text objects
// ---------------------------------------------------------------------------------------------------------

// GameText_t flags.
#define GAMETEXT_FLAG_DRAW_CALLBACK 0x0001
#define GAMETEXT_FLAG_ARRIVED_CALLBACK 0x0002
#define GAMETEXT_FLAG_NO_MOTION 0x0004
#define GAMETEXT_FLAG_HIDDEN 0x0008
#define GAMETEXT_FLAG_BLINK 0x0010
#define GAMETEXT_FLAG_AWAKE 0x0020
#define GAMETEXT_FLAG_LAYER1 0x0040
#define GAMETEXT_FLAG_LIFE 0x0080
#define GAMETEXT_FLAG_VSCALE 0x0100
#define GAMETEXT_FLAG_SHADOW 0x0200
#define GAMETEXT_FLAG_ONE_SHOT 0x0400
#define GAMETEXT_FLAG_PULSE 0x1000
#define GAMETEXT_FLAG_AT_ONCE 0x2000

// GameText_t state bits.
#define GAMETEXT_STATE_POOLED 0x1
#define GAMETEXT_STATE_ARRIVED 0x2
#define GAMETEXT_STATE_BLINK_ON 0x4
#define GAMETEXT_STATE_FINISHED 0x8
#define GAMETEXT_STATE_REMOVED 0x100 // removed while the list was walked; unlinked after the walk

typedef struct _GameText_s GameText_t;
typedef void (*GameTextCallback_t)(GameText_t* text);

struct _GameText_s
{
    char* pszString;
    uint32_t nFlags;
    uint32_t nState;
    uint8_t nFont;
    uint8_t nMotionType; // 0..4
    uint8_t nTabShift;
    float fScale;
    uint32_t nAttr; // Text_nAttr bits without 0x100
    uint32_t nStyle;
    uint16_t nBlinkOn, nBlinkOff;
    int32_t nLife;
    float fVScale;
    GameTextCallback_t pfnCallback;
    uint32_t nOwnerWord; // the owner's, never read here
    ARGBf_t Color;       // blue, green, red, alpha 0..255
    uint16_t nLength, nCapacity;
    float fStartX, fStartY, fEndX, fEndY, fT, fStep;
    int32_t nBlinkCounter;
    float fX, fY;
    LinkRoot_t Lights;
    Link_t Link;
};

typedef struct
{
    ARGBf_t Color;  // added to the corner colours
    float fWidth;   // in corner-colour entries
    uint16_t nType; // 0..7
    float fSpeed;   // phase per frame
    uint8_t nPooled;
    float fPhase; // 0..1
    float fRandomCentre;
    float fPrevPhase;
    Link_t Link;
} GameTextLight_t;

extern GameText_t Text_EZDefaults;
extern GameTextLight_t Text_aStockLight;

// The template of text_gametext_AddStringEZ back to its defaults.
void text_gametext_SetEZDefaults(void);
// Adds an object made from the template (pooled: a pool record receives a copy; else the template itself);
// own string: a copy of the string in system memory. The object, or null (pool empty, no memory, no string,
// or a caller's record that is already shown).
GameText_t* text_gametext_AddString(GameText_t* templ, int pooled, int ownString);
// A pooled object with its own copy of string at (x, y), from the EZ template; null when the pool is empty.
GameText_t* text_gametext_AddStringEZ(const char* string, float x, float y);
// Formats into an object's own string copy, cut at its capacity: 1, or 0 for a null object or format.
int text_gametext_SetText(GameText_t* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Takes an object off the screen, its lights back to their pool: 1, or 0 for one that is not shown.
int text_gametext_RemoveString(GameText_t* text);
// Sets or clears the awake flag; the previous awake bit (0 or 0x20).
uint32_t text_gametext_WakeString(GameText_t* text);
// Clears the awake flag, so that the object stays but is neither worked nor drawn; the previous awake bit.
uint32_t text_gametext_SleepString(GameText_t* text);
// Appends a light (pooled: a pool record receives a copy); the light attached, or null when the pool is
// empty.
GameTextLight_t* text_gametext_AttachLight(GameText_t* text, GameTextLight_t* light, int pooled);
// Pixel width of an object's string with its font and scale.
int text_gametext_CalcWidth(GameText_t* text);
// The same for a string with the current font at scale.
int text_gametext_CalcWidthCurrentFont(const char* string, float scale);
// Pixel height of an object's font at its scale (its vertical scale when it has one).
int text_gametext_CalcHeight(GameText_t* text);
// x that centres the object on the screen, and x that ends it at the right edge.
int text_gametext_CalcXToCenter(GameText_t* text);
// The x at which the object's string ends at the screen's right edge.
int text_gametext_CalcXToRJust(GameText_t* text);
// Moves, ages and removes the objects; once a frame.
void text_gametext_Work(void);
// Draws the objects of layer 0 or 1; returns 0.
int text_gametext_Draw(int layer);
// Objects shown, and free records of the object and light pools.
unsigned text_gametext_ActiveCount(void);
// The number of object records left in the pool.
unsigned text_gametext_FreeTextCount(void);
// The number of light records left in the pool.
unsigned text_gametext_FreeLightCount(void);

// ---------------------------------------------------------------------------------------------------------
// Info grids: a title over up to 16 rows of up to 8 cells, drawn each frame by text_infogrid_Draw. A grid
// and every string its setters copy live in the system-memory frame text_infogrid_New opens and leaves open;
// the caller releases an enclosing frame to free it (replaced strings are not reclaimed before that).
// ---------------------------------------------------------------------------------------------------------

#define INFOGRID_MAX_ROWS 16
#define INFOGRID_MAX_COLUMNS 8
#define INFOGRID_FLAG_TITLE_FLASH 0x1
#define INFOGRID_FLAG_HIDDEN 0x2
#define INFOGRID_FLAG_RIGHT 0x4
#define INFOGRID_CELL_FLASH 0x1
#define INFOGRID_JUSTIFY_LEFT 0
#define INFOGRID_JUSTIFY_CENTRE 1
#define INFOGRID_JUSTIFY_RIGHT 2

typedef struct
{
    uint16_t nFlags; // INFOGRID_CELL_FLASH
    uint8_t nJustify;
    ARGBf_t Color; // blue, green, red, alpha
    char* pszText;
    uint16_t nCapacity;
    float fWidth; // measured when drawn
} InfoGridCell_t;

typedef struct
{
    uint32_t nFlags;
    float fScale;
    uint16_t nFont;
    uint16_t nColumns;
    InfoGridCell_t* pCells;
} InfoGridRow_t;

typedef struct InfoGrid_s
{
    uint32_t nFlags; // INFOGRID_FLAG_*
    float fScale;
    float fX, fY; // horizontal centre (right edge when right-justified) and vertical centre
    char* pszTitle;
    ARGBf_t TitleColor;
    float fTitleScale;
    uint16_t nTitleFont;
    uint16_t nRows, nColumns;
    InfoGridRow_t* pRows;
    float* pfColumnWidths; // -w marks a fixed width w
    TexDef_t* pBackground;
    float fBackgroundMargin;
} InfoGrid_t;

// A grid of rows x columns (1..16 x 1..8) in a new system-memory frame; null for a bad size or short memory.
InfoGrid_t* text_infogrid_New(int rows, int columns);
// Setters: 0; -1 null grid; -2 row or column (or a scale outside 0..10) refused; -3 memory short or a
// justification above 2. Colours come as red, green, blue, alpha.
// Copies text into a cell: 0; -1 null grid, -2 cell out of range, -3 memory short.
int text_infogrid_SetCellData(InfoGrid_t* grid, int row, int column, const char* text);
// The grid's scale, 0..10: 0; -1 null grid, -2 out of range.
int text_infogrid_SetScale(InfoGrid_t* grid, float scale);
// The title's scale, 0..10, on top of the grid's: 0; -1 null grid, -2 out of range.
int text_infogrid_SetTitleScale(InfoGrid_t* grid, float scale);
// The background texture (null for none) and its margin around the cells: 0, -1 null grid.
int text_infogrid_SetBackground(InfoGrid_t* grid, TexDef_t* texture, float margin);
// A copy of text as the title (null for none) in font: 0; -1 null grid, -3 memory short.
int text_infogrid_SetTitle(InfoGrid_t* grid, const char* text, int font);
// The grid's place: its centre (its right edge's middle when right-justified): 0, -1 null grid.
int text_infogrid_SetPos(InfoGrid_t* grid, float x, float y);
// The title's colour: 0, -1 null grid.
int text_infogrid_SetTitleColor(InfoGrid_t* grid, float r, float g, float b, float a);
// A cell's colour: 0; -1 null grid, -2 cell out of range.
int text_infogrid_SetCellColor(InfoGrid_t* grid, int row, int column, float r, float g, float b, float a);
// Makes a cell flash (on 1) or stay lit: 0; -1 null grid, -2 cell out of range.
int text_infogrid_SetCellFlash(InfoGrid_t* grid, int row, int column, int on);
// A cell's justification (0..2): 0; -1 null grid, -2 cell out of range, -3 above 2.
int text_infogrid_SetCellJustify(InfoGrid_t* grid, int row, int column, unsigned justify);
// Shows (on 1) or hides the grid: 0, -1 null grid.
int text_infogrid_EnableDraw(InfoGrid_t* grid, int on);
// Places the grid with its right edge at its x (on 1) or centred on it: 0, -1 null grid.
int text_infogrid_EnableRightJustify(InfoGrid_t* grid, int on);
// Fixes a column's width instead of fitting it to its cells: 0; -1 null grid, -2 column out of range.
int text_infogrid_FixColumnWidth(InfoGrid_t* grid, int column, float width);
// The column's stored width (negative when fixed); the smallest positive normal float for a null grid or a
// column out of range.
float text_infogrid_GetColumnWidth(InfoGrid_t* grid, int column);
// Raw width and height of row r (-1 the title): -1.0 null grid, -2.0 row out of range. The width also widens
// the row's measured columns.
// Row r's raw width (-1 the title), widening its measured columns: -1.0 null grid, -2.0 row out of range.
float text_infogrid_CalcRawRowWidth(InfoGrid_t* grid, int r);
// Row r's raw height (-1 the title): -1.0 null grid, -2.0 row out of range.
float text_infogrid_CalcRawRowHeight(InfoGrid_t* grid, int r);
// Measures the grid and, unless hidden, prints its title and cells and queues its background: 0, -1 null.
int text_infogrid_Draw(InfoGrid_t* grid);
