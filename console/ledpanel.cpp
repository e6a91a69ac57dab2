// LED panel: the arc in LED word A, the three characters in LED word B.
#include "console/ledpanel.h"

#include "console/controldriver.h"
#include "platform/win32/win32.h"

#include <cctype>
#include <cstring>

#define LEDPANEL_WORK_SECS 0.03f

const unsigned Ledpanel_anArcPatterns[LEDPANEL_ARC_SEGMENTS + 1] = {
    0,      0x100,  0x300,     0x700,     0xF00,     0x1F00,    0x3F00,
    0x7F00, 0xFF00, 0x100FF00, 0x300FF00, 0x700FF00, 0xF00FF00, 0x1F00FF00,
};

const unsigned char Ledpanel_anDigitFont[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x67};

const unsigned char Ledpanel_anLetterFont[26] = {
    0x77, 0x7F, 0x39, 0x3F, 0x79, 0x71, 0x3D, 0x76, 0x06, 0x1E, 0x76, 0x38, 0x27,
    0x37, 0x3F, 0x73, 0x3F, 0x77, 0x6D, 0x07, 0x3E, 0x3E, 0x1E, 0x76, 0x66, 0x5B,
};

static int Ledpanel_nMode;
static char Ledpanel_szText[LEDPANEL_TEXT_SIZE];
static int Ledpanel_nTextLength;
static int Ledpanel_nFirstShown;
// The loop flag and the panel clock would drive scrolling and blinking of the text, which nothing uses.
static int Ledpanel_bLoop;
static float Ledpanel_fClock;
// The text is set on the game thread and shown again by the work on the I/O thread.
static CRITICAL_SECTION Ledpanel_Lock;

unsigned char ledpanel_CharSegments(char c)
{
    if (c >= '0' && c <= '9')
        return Ledpanel_anDigitFont[c - '0'];
    c = (char)toupper((unsigned char)c);
    if (c >= 'A' && c <= 'Z')
        return Ledpanel_anLetterFont[c - 'A'];
    return 0;
}

// Lights the three characters' segments (left, middle, right) and darkens the rest of the digits.
static void _ShowDigits(unsigned char left, unsigned char middle, unsigned char right)
{
    unsigned bits = ((unsigned)left << 16) | ((unsigned)middle << 8) | right;
    controldriver_LEDsChange(0, 0, bits, ~bits & LEDPANEL_DIGIT_BITS);
}

// The three characters of the text from the first one shown; past its end they are blank.
static void _ShowText(void)
{
    unsigned char seg[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
    {
        int at = Ledpanel_nFirstShown + i;
        if (at < Ledpanel_nTextLength)
            seg[i] = ledpanel_CharSegments(Ledpanel_szText[at]);
    }
    _ShowDigits(seg[0], seg[1], seg[2]);
}

void ledpanel_ArcSet(float value)
{
    float scaled = value * (float)LEDPANEL_ARC_SEGMENTS + 0.03846154f;
    int n =
        scaled >= (float)LEDPANEL_ARC_SEGMENTS ? LEDPANEL_ARC_SEGMENTS : (scaled > 0.0f ? (int)scaled : 0);
    unsigned pattern = Ledpanel_anArcPatterns[n];
    controldriver_LEDsChange(pattern, ~pattern & LEDPANEL_ARC_BITS, 0, 0);
}

void ledpanel_DigitsIntegerSet(int number, int bLeadingZeros)
{
    if (number < 0)
        number = 0;
    if (number > 999)
        number = 999;
    const int digits[3] = {number / 100, number / 10 % 10, number % 10};
    unsigned char seg[3] = {0, 0, 0};
    int shown = 0;
    for (int i = 0; i < 3; i++)
    {
        if (digits[i] != 0 || shown || bLeadingZeros || i == 2)
        {
            seg[i] = Ledpanel_anDigitFont[digits[i]];
            shown = 1;
        }
    }
    EnterCriticalSection(&Ledpanel_Lock);
    _ShowDigits(seg[0], seg[1], seg[2]);
    Ledpanel_nMode = LEDPANEL_MODE_NUMBER;
    LeaveCriticalSection(&Ledpanel_Lock);
}

void ledpanel_DigitsStringSet(const char* text, int bLoop)
{
    EnterCriticalSection(&Ledpanel_Lock);
    int n = 0;
    // Longer texts are cut to the buffer.
    for (; text && text[n] && n < LEDPANEL_TEXT_SIZE - 1; n++)
        Ledpanel_szText[n] = (char)toupper((unsigned char)text[n]);
    Ledpanel_szText[n] = 0;
    Ledpanel_nTextLength = n;
    Ledpanel_bLoop = bLoop;
    Ledpanel_nFirstShown = 0;
    _ShowText();
    Ledpanel_nMode = LEDPANEL_MODE_TEXT;
    Ledpanel_fClock = 0.0f;
    LeaveCriticalSection(&Ledpanel_Lock);
}

void ledpanel_DigitsClear(void)
{
    EnterCriticalSection(&Ledpanel_Lock);
    ledpanel_DigitsStringSet("", 0);
    Ledpanel_nMode = LEDPANEL_MODE_CLEAR;
    LeaveCriticalSection(&Ledpanel_Lock);
}

void ledpanel_Work(void)
{
    EnterCriticalSection(&Ledpanel_Lock);
    Ledpanel_fClock += LEDPANEL_WORK_SECS;
    if (Ledpanel_nMode == LEDPANEL_MODE_TEXT)
        _ShowText();
    LeaveCriticalSection(&Ledpanel_Lock);
}

int ledpanel_ModeGet(void)
{
    return Ledpanel_nMode;
}
