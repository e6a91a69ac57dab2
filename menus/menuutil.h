// The table-driven menu framework every operator screen is built on.
//
// The table-driven menu framework: screens built from static tables of lines, the standard screen layout,
// boxes, messages and the yes/no box, the settings record, the input snapshot and the scratch heap.
#pragma once

#include <ctime>

#include "buttonlib/buttonlib.h"
#include "menus/mess.h"

// Line types.
#define MENUUTIL_END 0
#define MENUUTIL_SUBMENU 1 // select pushes pNewHandler
#define MENUUTIL_RETURN 2  // select goes back, or leaves the menus from the entry screen
#define MENUUTIL_FIELD 3   // a value edited by pNewHandler (the field editor)
#define MENUUTIL_COMMAND 4 // select calls pNewHandler(1, &line)
#define MENUUTIL_LABEL 5
#define MENUUTIL_DISABLED 6
#define MENUUTIL_ADVANCED 7 // the end of the list while the advanced mode is off
#define MENUUTIL_LIVE 8     // a command that also paints itself and hears the cursor and the ticks
#define MENUUTIL_GAP 9

// 5-6-5 colours.
#define MENUUTIL_GREY 0x8410
#define MENUUTIL_GREEN 0x07E0
#define MENUUTIL_DARK_GREY 0x4208
#define MENUUTIL_YELLOW 0xFFE0
#define MENUUTIL_WHITE 0xFFFF
#define MENUUTIL_BLUE 0x001F
#define MENUUTIL_RED 0xF800
#define MENUUTIL_BOX_BLUE 0x0008
#define MENUUTIL_BLACK 0

#define MENUUTIL_FIRST_LINE_ROW 10 // body line i is painted at row 10 + i
#define MENUUTIL_LINE_COLUMN 2
#define MENUUTIL_POINTER 0x10 // the marker of the current line

typedef struct menuutil_BodyLine_s
{
    int nType;
    const char* pszText;
    mess_Handler_t pNewHandler;
    const char* pszMessage; // help text while the line is current
    void* pUser;            // a field line's description
    int nUser;              // a field line's edited int (its address); a command's selector
    int nUser2;
    int bIsCurrent;
} menuutil_BodyLine_t;

typedef struct
{
    const char* pszTitle;
    menuutil_BodyLine_t* pBody;
    int nCurrentLine; // 999 at first: the last line
    int (*DrawCallback)(menuutil_BodyLine_t* pLine);
    mess_Handler_t pPrevHandler; // the screen to go back to; null on the entry screen
} menuutil_Header_t;

typedef struct
{
    int bAdvancedMode;
    const char* pszProgramVersion;
    const char* pszLibraryVersion;
    int nWidth, nHeight; // console cells
    int nHPixels, nVPixels;
    int bPollingDipSwitches;
    int nPollingCounter;
    int nDipValue; // EEPROM byte 0 in bits 0-7, byte 1 in bits 8-15
    int bMenusOnly;
    char szTitle[64];
    char szDumpFilename[64];
    int bModuleInited;
    int bGameInProgressOnPowerup;
    long long nPowerupTime; // seconds of the calendar clock (64 bits: the clock runs past 2038)
    void* pHeap;
    int nHeapMax;
    int nHeapAlloced;
    int nStartMode;
} menuutil_Settings_t;

extern menuutil_Settings_t Menuutil_Settings;
// The menus' shared buffer: a screen's lines built at run time, or the data one screen gathers.
#define MENUUTIL_BIG_BUF_BYTES 65536
extern unsigned char Menuutil_aBigBuf[MENUUTIL_BIG_BUF_BYTES];
// The controls, refreshed every frame; screens write lamps, dials and calibration into it.
extern buttonlib_info_t Menuutil_Buttons;

// Starts a menus run: console size, snapshot outputs and calibration, DIP switches, the persistent
// settings, the scratch heap (nothing allocated) and the menu sounds.
void menuutil_Init(void* pHeap, int nHeapSize);
// Stops the menu sounds.
void menuutil_UnInit(void);
// Once per frame: the snapshot exchange and the slow DIP-switch polling.
void menuutil_Work(void);
// The DIP switches are read within 15 frames (by menuutil_Work).
void menuutil_PollDipSwitchesSlowly(void);
// Reads both DIP-switch bytes from the board now into the settings record; a byte the board does not give
// keeps its last value.
void menuutil_PollDipSwitchesNow(void);
// Reads the operator settings, audits and high scores and copies the calibrations into the snapshot.
void menuutil_SettingsRead(void);
// Writes the operator settings, audits and high scores.
void menuutil_SettingsWrite(void);
// The operator settings' defaults (nothing written).
void menuutil_SettingsRestoreDefaults(void);
// The title (up to 63 characters; null: none).
void menuutil_Title(const char* pszTitle);
// Clears the screen and paints the title bar, logos and information box; the body region stays set.
void menuutil_PaintStandardBackground(void);
// Paints the title bar with the title.
void menuutil_PaintTitle(void);
// A screen's standard handling of a message: 0 when handled, else the message.
int menuutil_AutoHandler(menuutil_Header_t* pHeader, int nMessage, int x);
// Makes line nNewLine (clamped, moved on to a selectable line) the current one.
void menuutil_SetCurrentLine(menuutil_Header_t* pHeader, int nNewLine);
// Negative toggles the advanced mode; otherwise it is set on for non-zero, off for 0.
void menuutil_AdvancedModeSet(int nVal);
// 1 while the advanced mode is on (lines of type 7 shown), else 0.
int menuutil_AdvancedModeGet(void);
// 1 for the end of a list: type 0, or type 7 while the advanced mode is off.
int menuutil_LineTypeIsEnd(const menuutil_BodyLine_t* pLine);
// 1 when the cursor can stop on the line (a submenu or command only with a handler).
int menuutil_LineIsSelectable(const menuutil_BodyLine_t* pLine);
// The first line before the end with that type and nUser, or null.
menuutil_BodyLine_t* menuutil_FindLineBynUser(menuutil_BodyLine_t* pList, int nType, int nUser);
// Blanking that keeps the console's settings (colours, cursor, scroll region).
// Blanks row nLineNum across the whole screen.
void menuutil_ClearLine(int nLineNum);
// Blanks the cursor's row from the cursor to the right edge.
void menuutil_ClearToEnd(void);
// Fills every cell of the screen with character nChar.
void menuutil_ClearWithChar(int nChar);
// Blanks rows nFirstLine to nLastLine (both included) across the whole screen.
void menuutil_ClearLineRange(int nFirstLine, int nLastLine);
// The whole screen as the scroll region; the cursor goes to 0,0 unless bNoResetXY.
void menuutil_ScrollRegionSetMax(int bNoResetXY);
// A single-line frame around the interior (ticks every nTick-th cell when nTick >= 1); the interior is
// blanked and becomes the scroll region.
void menuutil_DrawBox(int nLeft, int nTop, int nWidth, int nHeight, int nTick);
// A 32-cell gauge's top or bottom edge at the cursor: the left corner, a line with nTick at its middle, the
// right corner.
void menuutil_GaugeEdge(int nLeft, int nTick, int nRight);
// The help message in yellow on the two rows above the bottom row.
void menuutil_DrawMessage(const char* pszMessage);
// Seconds of the calendar clock now (the cabinet's clock, from 1970).
long long menuutil_CalendarNow(void);
// The date and time of seconds from 1970 (no zone applied; any year a 64-bit count reaches), with the day of
// the week and of the year, as gmtime fills them; the years past a 32-bit time_t too.
void menuutil_BreakDownSeconds(long long nSeconds, struct tm* pOut);
// Blanks the box the menus ask and answer in (columns 19-44, rows 16-25) in the colours set, and makes its
// inside (columns 21-42) the scroll region, the cursor at its top.
void menuutil_DrawDialogBox(void);
// The yes/no box: func(x) is called only when the operator accepts YES.
void menuutil_AreYouSure(const char* pszString, void (*func)(int), int x);
// "[D DAY(S), ]H:MM:SS"; the text is reused by the next call.
const char* menuutil_SecondsString(int nSeconds);
// The next nBytes of the scratch heap, 16-byte aligned, or null when fewer remain.
void* menuutil_HeapAlloc(int nBytes);
