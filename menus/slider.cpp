// Developer slider facility: a list of registered values, their keyboard handling and their overlay.
#include "menus/slider.h"

#include "gamecore/framework/gameslid.h"
#include "platform/host/keys.h"
#include "textlib/textlib.h"

#include <cstdarg>
#include <cstdint>

#define SLIDER_INT 0
#define SLIDER_FLOAT 1
#define SLIDER_BYTE 2

#define SLIDER_TRACK_PIXELS 160 // knob travel in pixels
// Pixels are written as unsigned short, so the byte length of a line is halved to step down one
// row.
#define SLIDER_PIXEL_STRIDE (TEXTLIB_LINE_BYTES / 2)
#define SLIDER_GREY 0xC618
#define SLIDER_WHITE (-1)

// One registered slider. nType decides how pData is cast and which limits count: the f fields for
// SLIDER_FLOAT, the n fields for the int and byte types. The unused group stays zero from _Add.
typedef struct
{
    int nType;
    char* pszFormat;
    void* pData;
    float fMin, fMax, fStep;
    int nMin, nMax, nStep;
} _Info_t;

static _Info_t Slider_aList[SLIDER_MAX];
static int Slider_nCount;
// Index of the highlighted slider: below Slider_nCount, or 0 when the list is empty.
static int Slider_nCurrentPos;
static int Slider_bShow;
static char* Slider_pszMessage;
static int Slider_nLastKey;
static int Slider_bInited;
static int Slider_nWidth;
static int Slider_nHeight;

// The old records are not wiped. A count of 0 puts them out of reach, and _Add zeroes each one
// before it is used again.
int slider_ResetAll(int show)
{
    Slider_nCount = 0;
    Slider_nCurrentPos = 0;
    Slider_bShow = show;
    Slider_pszMessage = nullptr;
    return 0;
}

int slider_Init(void)
{
    textlib_Init();
    textlib_DimensionsGet(&Slider_nWidth, &Slider_nHeight);
    textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 1);
    slider_ResetAll(0);
    // The hooks are filled after the reset, so the first registration through them starts from an
    // empty list.
    Gameslid_Hooks.pfnResetAll = slider_ResetAll;
    Gameslid_Hooks.pfnAddChar = slider_AddChar;
    Gameslid_Hooks.pfnAddFloat = slider_AddFloat;
    Gameslid_Hooks.pfnSetMessageString = slider_SetMessageString;
    Gameslid_Hooks.pfnIsActive = slider_IsActive;
    Slider_bInited = 1;
    return 0;
}

int slider_UnInit(void)
{
    // The flag makes a repeated call, or one without slider_Init, leave the console's mode alone.
    if (Slider_bInited)
    {
        textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0);
        Slider_bInited = 0;
    }
    return 0;
}

// The next free record, or null when the list is full.
static _Info_t* _Add(int nType, void* pData, char* pszFormat)
{
    // Tested before the index is used: with SLIDER_MAX at 40 the last record handed out is 39.
    if (Slider_nCount >= SLIDER_MAX)
        return nullptr;
    _Info_t* p = &Slider_aList[Slider_nCount++];
    *p = _Info_t{};
    p->nType = nType;
    p->pData = pData;
    p->pszFormat = pszFormat;
    return p;
}

int slider_AddFloat(float* pfValue, char* pszFormat, float fMin, float fMax, float fStep)
{
    _Info_t* p = _Add(SLIDER_FLOAT, pfValue, pszFormat);
    if (!p)
        return 1;
    // Neither the limits nor the present value are checked here. A value outside them stays as it
    // is until _Change first moves it.
    p->fMin = fMin;
    p->fMax = fMax;
    p->fStep = fStep;
    return 0;
}

// Shared by the int and byte sliders.
static int _AddWhole(int nType, void* pData, char* pszFormat, int nMin, int nMax, int nStep)
{
    _Info_t* p = _Add(nType, pData, pszFormat);
    if (!p)
        return 1;
    p->nMin = nMin;
    p->nMax = nMax;
    p->nStep = nStep;
    return 0;
}

int slider_AddInt(int* pnValue, char* pszFormat, int nMin, int nMax, int nStep)
{
    return _AddWhole(SLIDER_INT, pnValue, pszFormat, nMin, nMax, nStep);
}

int slider_AddChar(char* pnValue, char* pszFormat, int nMin, int nMax, int nStep)
{
    return _AddWhole(SLIDER_BYTE, pnValue, pszFormat, nMin, nMax, nStep);
}

int slider_SetMessageString(char* pszMessage)
{
    Slider_pszMessage = pszMessage;
    return 0;
}

int slider_IsActive(void)
{
    // This is the value last given to slider_ResetAll, so it can be any int; the toggle key turns
    // it into 0 or 1.
    return Slider_bShow;
}

// Moves the highlighted value by n steps and holds it within its limits. Whole values are summed in 64 bits
// so that a wide range or a large step cannot overflow.
static void _Change(int n)
{
    // With an empty list the position is still 0 and would reach a record left from before the
    // reset, whose pointer may be stale.
    if (Slider_nCount == 0)
        return;
    _Info_t* p = &Slider_aList[Slider_nCurrentPos];
    if (p->nType == SLIDER_FLOAT)
    {
        float* pf = (float*)p->pData;
        float f = *pf + (float)n * p->fStep;
        // The negated test also catches a NaN, which fails every comparison, and so brings it back
        // to fMin.
        if (!(f >= p->fMin))
            f = p->fMin;
        if (f > p->fMax)
            f = p->fMax;
        *pf = f;
        return;
    }
    if (p->nType == SLIDER_BYTE)
    {
        // The char is taken as 0..255, never negative. Clamping comes before the narrowing store:
        // 250 plus 10 steps of 1 is 260 and becomes 255 with nMax 255, where a bare cast would
        // give 4. The limits must lie within 0..255 for the same reason.
        unsigned char* pb = (unsigned char*)p->pData;
        int64_t t = (int64_t)*pb + (int64_t)n * p->nStep;
        if (t > p->nMax)
            t = p->nMax;
        else if (t < p->nMin)
            t = p->nMin;
        *pb = (unsigned char)t;
        return;
    }
    int* pn = (int*)p->pData;
    int64_t t = (int64_t)*pn + (int64_t)n * p->nStep;
    if (t < p->nMin)
        t = p->nMin;
    if (t > p->nMax)
        t = p->nMax;
    *pn = (int)t;
}

static void _Key(int nKey)
{
    // This is -1 for an empty list, which is why the cases that may store it test the count first.
    // Up and down wrap: with three sliders, up from 0 goes to 2 and down from 2 goes to 0.
    const int nLast = Slider_nCount - 1;
    switch (nKey)
    {
        case SLIDER_KEY_TOGGLE:
            Slider_bShow = !Slider_bShow;
            break;
        case SLIDER_KEY_UP:
            if (Slider_nCount)
                Slider_nCurrentPos = Slider_nCurrentPos > 0 ? Slider_nCurrentPos - 1 : nLast;
            break;
        case SLIDER_KEY_DOWN:
            if (Slider_nCount)
                Slider_nCurrentPos = Slider_nCurrentPos < nLast ? Slider_nCurrentPos + 1 : 0;
            break;
        case SLIDER_KEY_PAGE_UP:
            Slider_nCurrentPos = 0;
            break;
        case SLIDER_KEY_PAGE_DOWN:
            if (Slider_nCount)
                Slider_nCurrentPos = nLast;
            break;
        case SLIDER_KEY_LEFT:
            _Change(-1);
            break;
        case SLIDER_KEY_RIGHT:
            _Change(1);
            break;
        case SLIDER_KEY_CTRL_LEFT:
            _Change(-10);
            break;
        case SLIDER_KEY_CTRL_RIGHT:
            _Change(10);
            break;
        default:
            break;
    }
}

int slider_Work(void)
{
    int nKey = 0;
    while (plat_KeysHit())
    {
        nKey = plat_KeysGet();
        // An extended key takes two reads, a prefix and then its scan code. Either prefix gives
        // the same code: a scan code of 0x48 becomes 0xE048, SLIDER_KEY_UP.
        if (nKey == 0 || nKey == PLAT_KEY_EXTENDED)
            nKey = 0xE000 | plat_KeysGet();
        Slider_nLastKey = nKey;
        _Key(nKey);
    }
    return nKey;
}

// Fills a w x h block at (x, y) from the cell's top-left pixel with grey level c.
static void _Block(unsigned short* pPixel, int x, int y, int w, int h, int c)
{
    // Packs an 8-bit grey into 5-6-5 bits: 128 gives 16, 32, 16, or 0x8410, and 255 gives 0xFFFF.
    // c must stay within 0..255.
    const unsigned short nColour = (unsigned short)(((c >> 3) << 11) | ((c >> 2) << 5) | (c >> 3));
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            pPixel[(y + j) * SLIDER_PIXEL_STRIDE + x + i] = nColour;
}

// Knob position 0..SLIDER_TRACK_PIXELS, 0 outside the limits; -1 when the limits leave no range to divide
// by (max not above min, or not numbers), so that nothing is drawn.
static int _KnobPosition(const _Info_t* p)
{
    if (p->nType == SLIDER_FLOAT)
    {
        const float f = *(const float*)p->pData;
        // Written as a negation so that a NaN limit also ends here.
        if (!(p->fMax > p->fMin))
            return -1;
        if (!(f >= p->fMin && f <= p->fMax))
            return 0;
        return (int)((double)(f - p->fMin) * SLIDER_TRACK_PIXELS / ((double)p->fMax - p->fMin));
    }
    if (p->nMax <= p->nMin)
        return -1;
    const int64_t v = p->nType == SLIDER_BYTE ? *(const unsigned char*)p->pData : *(const int*)p->pData;
    if (v < p->nMin || v > p->nMax)
        return 0;
    // Multiplying before dividing keeps the fraction: 64 within 0..255 gives 64 * 160 / 255 = 40,
    // while dividing first would give 0. The 64-bit operands hold the widest int range.
    return (int)((v - p->nMin) * SLIDER_TRACK_PIXELS / ((int64_t)p->nMax - p->nMin));
}

// Cell painter of slider nChar: track, knob shadow and knob.
static void _Painter(int x, int y, int nChar, unsigned short* pPixel)
{
    (void)x;
    (void)y;
    // The index was stored with the callback, so it is checked against the present count before it
    // picks a record.
    if (nChar < 0 || nChar >= Slider_nCount)
        return;
    const _Info_t* p = &Slider_aList[nChar];
    const int d = _KnobPosition(p);
    if (d < 0)
        return;
    const int bCurrent = nChar == Slider_nCurrentPos;
    // Later blocks cover earlier ones, so the order is track, shadow, knob. The track starts at 4,
    // half the knob's 8 pixels, which keeps the knob's centre on it. The shadow shows as a
    // one-pixel black edge and reaches one pixel left of and above the cell when d is 0.
    _Block(pPixel, 4, 3, SLIDER_TRACK_PIXELS, 2, bCurrent ? 64 : 0);
    _Block(pPixel, d - 1, -1, 10, 10, 0);
    _Block(pPixel, d, 0, 8, 8, bCurrent ? 255 : 128);
}

// Puts the value text through the slider's own format.
static void _PrintValue(const char* pszFormat, ...)
{
    // The format must take one argument of the slider's kind: a double for a float slider, an int
    // for the others.
    va_list args;
    va_start(args, pszFormat);
    textlib_vprintf(pszFormat, args);
    va_end(args);
}

int slider_Draw(void)
{
    // Leaves before textlib_Clear, so a hidden overlay does not touch the console's text.
    if (!Slider_bShow)
        return 0;
    textlib_Clear();
    textlib_ScrollRegionSet(2, 2, Slider_nWidth - 4, Slider_nHeight - 4);
    textlib_ColorSet(SLIDER_WHITE, 0);
    for (int i = 0; i < Slider_nCount; i++)
    {
        const _Info_t* p = &Slider_aList[i];
        textlib_Put('\n');
        if (i == Slider_nCurrentPos)
        {
            textlib_ColorSet(SLIDER_WHITE, 0);
            textlib_Put('*');
        }
        else
        {
            textlib_ColorSet(SLIDER_GREY, 0);
            textlib_Put(0);
        }
        textlib_Put(0);
        // The slider's index goes with the painter, which uses it to find the record again.
        textlib_CallbackSet(i, _Painter);
        textlib_PutRepeat(0, 21);
        if (p->nType == SLIDER_FLOAT)
            _PrintValue(p->pszFormat, (double)*(const float*)p->pData);
        else if (p->nType == SLIDER_BYTE)
            _PrintValue(p->pszFormat, (int)*(const unsigned char*)p->pData);
        else
            _PrintValue(p->pszFormat, *(const int*)p->pData);
        textlib_Put('\n');
    }
    if (Slider_pszMessage)
    {
        textlib_PosSet(2, Slider_nHeight - 3);
        textlib_ColorSet(SLIDER_WHITE, 0);
        // Printed through "%s" so that a percent sign in the message is not taken as a format.
        textlib_printf("%s", Slider_pszMessage);
    }
    textlib_Draw();
    return 0;
}
