// Developer slider pages for the sound profiles.
#pragma once

#define GAMESLID_PAGES 7         // one page per sound profile
#define GAMESLID_KEY_NEXT 93     // ']': the next page
#define GAMESLID_KEY_PREVIOUS 91 // '[': the previous page

// The slider facility's calls the pages need; it sits above the game library and fills this table when it
// starts. The pages do nothing while a member is null.
typedef struct
{
    int (*pfnResetAll)(int show);
    int (*pfnAddChar)(char* pnValue, char* pszFormat, int nMin, int nMax, int nStep);
    int (*pfnAddFloat)(float* pfValue, char* pszFormat, float fMin, float fMax, float fStep);
    int (*pfnSetMessageString)(char* pszMessage);
    int (*pfnIsActive)(void);
} GameslidHooks_t;

extern GameslidHooks_t Gameslid_Hooks;

// Resets the slider pages and shows page 0.
void gameslid_Init(void);
// ']' shows the next page, '[' the previous one (wrapping); any other key, while the sliders are visible,
// applies the shown profile's edited values.
void gameslid_Work(int nKey);
// The page shown (0..6), -1 before the first.
int gameslid_PageGet(void);
