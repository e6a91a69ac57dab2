// The operator menus' character-cell text console, reached through an exchangeable driver table.
//
// Character-cell text console of the operator menus: 8 x 8 cells on the 3D board's frame buffer, reached
// through one exchangeable driver table.
#pragma once

#include <cstdarg>

// Paints one cell in place of a glyph: its column and row, its character and the address of its top-left
// pixel in the locked back buffer (16-bit 5-6-5 pixels, rows TEXTLIB_LINE_BYTES apart).
typedef void (*textlib_painter_t)(int x, int y, int nChar, unsigned short* pPixel);

#define TEXTLIB_LINE_BYTES 2048 // bytes between two rows of the locked frame buffer
#define TEXTLIB_MODE_OVERLAY 0  // no buffer swap in Draw; blank cells are transparent
#define TEXTLIB_MODE_HOLD 1     // the frame buffer stays locked; ModeSet returns its address

// One character cell.
typedef struct
{
    int nChar;    // character (sign-extended from a string); 0: nothing is drawn
    int nFGColor; // 5-6-5 colours
    int nBGColor;
    int nRedraw;                 // frames still to draw: 2 after a change, one per buffer
    textlib_painter_t pCallback; // painter, or null for the glyph
} textlib_cell_t;

// The driver table, 18 slots in this order; Init and UnInit come from the start-up variant.
typedef struct
{
    int (*Init)(void);
    int (*UnInit)(void);
    void (*DimensionsGet)(int* pnWidth, int* pnHeight);
    void (*ColorSet)(int nFg, int nBg);
    void (*PosSet)(int nX, int nY);
    void (*PosGet)(int* pnX, int* pnY);
    void (*Put)(int nChar);
    void (*PutRepeat)(int nChar, int nCount);
    void (*PutString)(const char* pszString);
    void (*vprintf)(const char* pszFormat, va_list args);
    void (*Clear)(void);
    void (*Draw)(void);
    void (*ScrollRegionSet)(int nLeft, int nTop, int nWidth, int nHeight);
    int (*Get)(int nX, int nY);
    void (*CallbackSet)(int nChar, textlib_painter_t pPainter);
    void (*SettingsPush)(void);
    void (*SettingsPop)(void);
    int (*ModeSet)(int nMode, int nOn);
} textlib_jumptable_t;

// The active driver table (empty until a variant's ModuleOpen).
extern textlib_jumptable_t Textlib_jumptable;

// Starts the console (cells allocated and cleared): 0, or non-zero when the 3D board cannot be started.
int textlib_Init(void);
// Releases the cells; the 3D board's screen stays open. Returns 0.
int textlib_UnInit(void);
// Cells across and down (null pointers skipped).
void textlib_DimensionsGet(int* pnWidth, int* pnHeight);
// Colours of the cells written from now on (16-bit 5-6-5; -1 is white).
void textlib_ColorSet(int nFg, int nBg);
// Moves the cursor to cell (nX, nY) from the screen's top-left corner.
void textlib_PosSet(int nX, int nY);
// The cursor's cell, from the screen's top-left corner, into *pnX and *pnY.
void textlib_PosGet(int* pnX, int* pnY);
// Puts one character at the cursor: 10 starts a new row, 8 steps back; the cursor wraps and scrolls within
// the scroll region.
void textlib_Put(int nChar);
// Puts the character nCount times (nothing for nCount <= 0).
void textlib_PutRepeat(int nChar, int nCount);
// Puts each byte of the string, sign-extended.
void textlib_PutString(const char* pszString);
// Formats (at most 1,023 characters are kept) and puts the text.
void textlib_printf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// textlib_printf with its arguments as a va_list.
void textlib_vprintf(const char* pszFormat, va_list args);
// Every cell blank; the scroll region is the whole screen again, cursor at 0,0.
void textlib_Clear(void);
// Paints the changed cells into the back buffer and, unless in overlay mode, swaps the buffers.
void textlib_Draw(void);
// Scroll region: columns nLeft..nLeft+nWidth-1, rows nTop..nTop+nHeight-1; the cursor goes to its corner.
void textlib_ScrollRegionSet(int nLeft, int nTop, int nWidth, int nHeight);
// The cell's character, 0 outside the screen.
int textlib_Get(int nX, int nY);
// Puts a painted cell at the cursor: sets its character and painter (the colours stay); the cursor moves on.
void textlib_CallbackSet(int nChar, textlib_painter_t pPainter);
// Saves the cursor, colours and scroll region (a ring of 4: pushes and pops go in pairs).
void textlib_SettingsPush(void);
// Restores the cursor, colours and scroll region last saved by textlib_SettingsPush.
void textlib_SettingsPop(void);
// Turns mode 0 (overlay) or 1 (frame buffer held) on or off (nOn 0 or 1; other values change nothing);
// returns the mode's previous value, for mode 1 on the locked buffer's address (0 for other modes).
int textlib_ModeSet(int nMode, int nOn);

// Installs the console driver for the cabinet's embedded screen, 512 x 400 pixels (64 x 50 cells).
void textlib_glide_tnt_ModuleOpen(void);
// Installs the console driver for a 512 x 384 window (64 x 48 cells).
void textlib_glide_win32_ModuleOpen(void);

// Tests: copies the cell at (nX, nY) into *pCell; 0 when there is none (outside the screen, not started).
int textlib_glide_CellGet(int nX, int nY, textlib_cell_t* pCell);
