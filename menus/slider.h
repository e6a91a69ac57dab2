// Developer slider facility: named values tuned live over the running game with the PC keyboard.
#pragma once

#define SLIDER_MAX 40 // sliders a page can register

// Key codes slider_Work acts on: plain keys are their byte, extended keys 0xE000 | scan code.
#define SLIDER_KEY_TOGGLE 0x20
#define SLIDER_KEY_UP 0xE048
#define SLIDER_KEY_DOWN 0xE050
#define SLIDER_KEY_PAGE_UP 0xE049
#define SLIDER_KEY_PAGE_DOWN 0xE051
#define SLIDER_KEY_LEFT 0xE04B
#define SLIDER_KEY_RIGHT 0xE04D
#define SLIDER_KEY_CTRL_LEFT 0xE073
#define SLIDER_KEY_CTRL_RIGHT 0xE074

// Starts the console in overlay mode, empties the list and fills the game's slider hooks; returns 0.
int slider_Init(void);
// Switches the console's overlay mode off when started and marks the facility not started; returns 0.
int slider_UnInit(void);
// Empties the list and the message, highlights the first slider and sets the visibility; returns 0.
int slider_ResetAll(int show);
// Registers a slider at the end of the list (the value and format stay the caller's until the next reset):
// 0, or 1 when all SLIDER_MAX are used (nothing added).
// A float slider moved by fStep within fMin..fMax.
int slider_AddFloat(float* pfValue, char* pszFormat, float fMin, float fMax, float fStep);
// An int slider moved by nStep within nMin..nMax.
int slider_AddInt(int* pnValue, char* pszFormat, int nMin, int nMax, int nStep);
// A byte slider on a char moved by nStep within nMin..nMax.
int slider_AddChar(char* pnValue, char* pszFormat, int nMin, int nMax, int nStep);
// Sets the message line (the pointer is kept, not the text; null for none); returns 0.
int slider_SetMessageString(char* pszMessage);
// The visibility flag.
int slider_IsActive(void);
// Handles every key waiting on the PC keyboard; the last key handled, 0 when none was waiting.
int slider_Work(void);
// Paints the sliders over the game when visible; returns 0.
int slider_Draw(void);
