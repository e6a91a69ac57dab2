// Game text letters: fonts, the formatter, layout and drawing.
//
// Game text letters: fonts, the formatter, laying strings out into letters, and drawing the letters and the
// background quads on the 3D board.
#include "gamecore/text/text.h"

#include "gamecore/text/text_internal.h"
#include "platform/glide/glide.h"
#include "platform/sys/le.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/xfile.h"
#include "vornt/base/xmath.h"

#include <cfloat>
#include <cstdarg>
#include <cstring>

// Turns strings into letter records and draws them as textured quads through Glide. text_PrintStr
// reads the current font, scale, style and attributes from globals, splits the string into pieces,
// places them and either leaves the letters in a shared buffer or sends them at once; text_PrintF
// formats into a shared character buffer first. text_Flush sends the buffered letters, and a send
// draws the waiting background quads first, so text lies over its boxes. text_ResetSystem has to
// run before printing, since it selects the metrics and loads font 0.
#define TEXT_ACCENT_FILE "NEWFONT.RAW"
#define TEXT_ACCENT_FILE_BYTES (256 * 256 * 4) // rows of 256 entries of 4 bytes
#define TEXT_ACCENT_IMAGE_BYTES (256 * 256 * 2)
#define TEXT_OOW_NO_OVERRIDE FLT_MIN // the smallest positive normal float stands for a depth of 1.0
#define TEXT_ACCENT_SQUASH 0.15f     // the top of an accent-string letter's box left for the mark
#define TEXT_SHADOW_DX 0.15f
#define TEXT_SHADOW_DY 0.13f
// The plain shadow offset times the part of the box left after the squash: 0.13 * 0.85 = 0.1105.
#define TEXT_SHADOW_DY_ACCENT 0.1105f
// Leaves one byte of the buffer for the closing zero.
#define TEXT_MAX_FORMATTED (TEXT_CHAR_BUFFER - 1)

// clang-format off
TextFont_t Text_aFont[] = {
    // loaded, textures, glyph table, metrics, texture height
    {0, 1, {{TEXT_FONT0_NAME, nullptr}}, Text_aFont0Glyphs, &Text_Font0Metrics, 0},
};
// clang-format on
#define TEXT_NUM_FONTS ((unsigned)(sizeof Text_aFont / sizeof Text_aFont[0]))

uint8_t Text_nCurFont;
float Text_fScale = 1.0f, Text_fVScale = 1.0f;
float Text_fX, Text_fY;
// These bits are copied into each letter as it is laid out, so a later change does not touch
// letters already queued. The queue bit itself decides whether text_PrintStr keeps or sends them.
uint32_t Text_nAttr;
uint32_t Text_nStyle;
uint8_t Text_nWidth, Text_nHeight, Text_nSpacing, Text_nYSpacing;
static TextLetter_t _aLetters[TEXT_MAX_LETTERS];
TextLetter_t* Text_pBuffer = _aLetters;
// Counts only the letters kept for text_Flush. Letters sent at once are written behind them and
// never counted.
uint16_t Text_nLetters;
char Text_aCharBuffer[TEXT_CHAR_BUFFER];
float Text_fOverrideOow = TEXT_OOW_NO_OVERRIDE;
const char Text_aHexChar[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
// Set by text_ResetSystem when the accent image replaced font 0's texture. Without it no letter is
// squashed and no mark is drawn.
int Text_bAccentsAvailable;
static MaterialState_t _InfoboxBGMaterialState;

int Text_bUseColorArray;
// Holds the corners of a string's letters as one loop: L + 1 entries along the top from left to
// right, then L + 1 along the bottom from right to left, so neighbouring letters share corners.
ARGBf_t Text_aVertexColor[TEXT_COLOR_ENTRIES];
int Text_nVertexColorLength;
ARGBf_t Text_DefaultColor = {128.0f, 128.0f, 128.0f, 255.0f};

// Null until a font's metrics are selected; measuring and printing do nothing before that.
static const TextGlyph_t* _pCurGlyphs;
static const TextFontMetrics_t* _pCurMetrics;
// The shift, the spacing and the mask describe the same tab stop and must change together, through
// text_SetTabStops.
static unsigned _nTabLB2;
static int _nTabSpace;
static int _nTabSpaceMask;
static TextQueuedQuad_t _aQueuedQuad[TEXT_MAX_QUEUED_QUADS];
static int _nNextQueuedQuad;

// Fonts ----------------------------------------------------------------------------------------------------

static void _UseMetrics(const TextFont_t* font)
{
    _pCurGlyphs = font->pGlyphs;
    _pCurMetrics = font->pMetrics;
    Text_nWidth = _pCurMetrics->nWidth;
    Text_nHeight = _pCurMetrics->nHeight;
    Text_nSpacing = _pCurMetrics->nSpacing;
    Text_nYSpacing = _pCurMetrics->nYSpacing;
}

// Loads a font's textures once and returns 1 straight away when they are already in. If a texture
// fails, the font stays marked as not loaded, so a later call tries all of them again.
int text_LoadFont(unsigned font)
{
    if (font >= TEXT_MAX_FONTS || font >= TEXT_NUM_FONTS)
        return 0;
    TextFont_t* f = &Text_aFont[font];
    if (f->bLoaded)
        return 1;
    for (uint32_t i = 0; i < f->nTextures; i++)
    {
        f->aTextures[i].pTexture = (TexDef_t*)obsys_Load(f->aTextures[i].szObName);
        if (!f->aTextures[i].pTexture)
            return 0;
    }
    // The first texture's height stands for the whole font. _SendLetter needs it because it counts
    // glyph rows down from the top of the texture.
    unsigned aspect = (unsigned)f->aTextures[0].pTexture->TexInfo.aspectRatio;
    f->nTexHeight = aspect <= GR_ASPECT_1x8 ? (int32_t)Tmem_afTexScale_T[aspect] : 0;
    f->bLoaded = 1;
    return 1;
}

// Selects a font that is already loaded. It also resets the attributes, the scale and the style,
// so callers must set their own after this call; the vertical scale keeps its value.
int text_SetFont(unsigned font)
{
    if (font >= TEXT_MAX_FONTS || font >= TEXT_NUM_FONTS || !Text_aFont[font].bLoaded)
        return 0;
    _UseMetrics(&Text_aFont[font]);
    Text_nAttr = TEXT_ATTR_QUEUE | TEXT_ATTR_MODULATE | TEXT_ATTR_UNUSED_4;
    Text_nCurFont = (uint8_t)font;
    Text_fScale = 1.0f;
    Text_nStyle = Text_aFont[font].pGlyphs ? TEXT_STYLE_PROPORTIONAL : 0;
    return 1;
}

// Stops lie 2^shift pixels apart: 6 gives 64, with a mask of -64 that rounds down to a multiple of
// it. The previous shift is returned even when the new one is refused, so a shift above 15 just
// reads it.
int text_SetTabStops(unsigned shift)
{
    int previous = (int)_nTabLB2;
    if (shift <= 15)
    {
        _nTabLB2 = shift;
        _nTabSpace = 1 << shift;
        _nTabSpaceMask = -(1 << shift);
    }
    return previous;
}

// Reads an accent image file into the font texture: 1 replaced, 0 not (wrong size, missing, or a texture
// that is not 256 x 256 at 16 bits).
static int _SubstituteInFontWithAccents(const char* file, TexDef_t* texture)
{
    if (!file || !texture)
        return 0;
    // The image replaces the whole texture: only a single 256 x 256 level of 16-bit texels takes it.
    const GrTexInfo* info = &texture->TexInfo;
    if (texture->nWidth != TEXT_FONT_TEXTURE_SIDE || texture->nHeight != TEXT_FONT_TEXTURE_SIDE ||
        info->format < GR_TEXFMT_ARGB_8332 || info->smallLod != info->largeLod)
        return 0;
    XfileStat_t stat;
    if (!xfile_stat(file, &stat) || stat.nSize != TEXT_ACCENT_FILE_BYTES)
        return 0;
    // Both the raw file and the converted image live in this memory frame, so one release frees
    // them on every path below.
    void* mark = sysmem_StartFrame();
    if (!mark)
        return 0;
    void* raw = nullptr;
    uint16_t* image = nullptr;
    // A short or failed read leaves the image null, which skips the conversion and makes the
    // function return 0.
    if (xfile_LoadRawFromDisk(file, &raw) == TEXT_ACCENT_FILE_BYTES)
        image = (uint16_t*)sysmem_fSafeAlloc(TEXT_ACCENT_IMAGE_BYTES);
    if (image)
    {
        // File row i is image row 255 - i; each entry's first two bytes are the pixel.
        const uint8_t* in = (const uint8_t*)raw;
        for (int row = 0; row < TEXT_FONT_TEXTURE_SIDE; row++)
            for (int col = 0; col < TEXT_FONT_TEXTURE_SIDE; col++)
                image[(TEXT_FONT_TEXTURE_SIDE - 1 - row) * TEXT_FONT_TEXTURE_SIDE + col] =
                    le_Get16(in + (row * TEXT_FONT_TEXTURE_SIDE + col) * 4);
        // The board holds the image now; the definition keeps pointing at data that stays in memory.
        void* kept = texture->TexInfo.data;
        tmem_Replace(texture, image);
        texture->TexInfo.data = kept;
    }
    sysmem_fReleaseFrame(mark);
    // The image's memory is already released here; the pointer only tells whether the replacement
    // took place.
    return image != nullptr;
}

// Returns whether accents are available, not whether the font loaded.
int text_ResetSystem(void)
{
    Text_nCurFont = 0;
    Text_nAttr = TEXT_ATTR_QUEUE | TEXT_ATTR_UNUSED_4;
    Text_nStyle = TEXT_STYLE_PROPORTIONAL;
    Text_fScale = Text_fVScale = 1.0f;
    Text_fX = Text_fY = 0.0f;
    Text_fOverrideOow = TEXT_OOW_NO_OVERRIDE;
    for (unsigned f = 0; f < TEXT_NUM_FONTS; f++)
    {
        // The flags and pointers are cleared before text_LoadFont runs, which would otherwise
        // return early and keep the old textures.
        Text_aFont[f].bLoaded = 0;
        for (uint32_t i = 0; i < Text_aFont[f].nTextures; i++)
            Text_aFont[f].aTextures[i].pTexture = nullptr;
    }
    text_ResetGameTextLists();
    // Selected before the textures load, so strings can still be measured if loading fails;
    // text_PrintStr then moves its pen without producing letters.
    _UseMetrics(&Text_aFont[0]);
    material_SetStateToDefaults(&_InfoboxBGMaterialState);
    _InfoboxBGMaterialState.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _InfoboxBGMaterialState.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    _nNextQueuedQuad = 0;
    Text_nLetters = 0; // letters a frame queued but never sent: a game ended in the middle of its frame
    text_SetTabStops(6);
    text_gametext_SetEZDefaults();
    text_LoadFont(0);
    // Must follow the font load, because the accent image goes into font 0's texture. If that load
    // failed, the texture is null and the answer is 0.
    Text_bAccentsAvailable =
        _SubstituteInFontWithAccents(TEXT_ACCENT_FILE, Text_aFont[0].aTextures[0].pTexture);
    return Text_bAccentsAvailable;
}

int text_ModuleInit(void)
{
    text_ResetSystem();
    return 1;
}

// Widths and layout ----------------------------------------------------------------------------------------

static int _Printable(char c)
{
    // Plain char may be signed, so the cast keeps bytes above 127 from turning negative.
    return (unsigned char)c >= TEXT_FIRST_CHAR && (unsigned char)c <= TEXT_LAST_CHAR;
}

static int _GlyphOf(char c)
{
    // The character must have passed _Printable, or the index falls outside the table.
    return Text_aCharToGlyph[(unsigned char)c - TEXT_FIRST_CHAR];
}

// Measures up to the first unprintable character. An escape costs nothing, and each other
// character adds its scaled glyph width plus 1.5 pixels that do not scale: a glyph 20 wide at
// scale 1 adds 21.5, or 13.5 when small.
float text_StrWidth(const char* string)
{
    float width = 0.0f;
    int small = 0;
    if (!string || !_pCurGlyphs)
        return 0.0f;
    for (const char* p = string; *p && _Printable(*p); p++)
    {
        if (*p == '^')
        {
            // A caret at the very end stops the loop here; otherwise the loop's own step would run
            // past the closing zero.
            if (!*++p)
                break;
            if (*p == 'S' || *p == 's')
                small = !small;
            continue;
        }
        width +=
            (float)_pCurGlyphs[_GlyphOf(*p)].nWidth * Text_fScale * (small ? TEXT_SMALL_SCALE : 1.0f) + 1.5f;
    }
    return width;
}

// One piece of a laid-out string: a letter or a tab.
typedef struct
{
    uint8_t bTab;
    uint8_t nGlyph;
    uint8_t bSmall;
    // The mark's number, 0 to 3, or TEXT_ACCENT_NONE.
    int8_t nAccent;
    // Counts carets and escape letters too, so these take up places in the colour array.
    uint8_t nPos; // index of its character in the string
} _Piece_t;

// Splits the first n characters into pieces, reading the escapes from left to right whichever way the
// string is laid out afterwards; the number of pieces.
static int _Pieces(const char* chars, int n, _Piece_t* pieces)
{
    // An accent waits for the next letter, while the small switch holds until the next one. In
    // "^AB" the caret and the A make no piece; the B becomes a single piece with accent 1 and
    // position 2.
    int count = 0, escape = 0, small = 0, accent = TEXT_ACCENT_NONE;
    for (int p = 0; p < n; p++)
    {
        char c = chars[p];
        // Tested before the caret, so in "^^" the second one is used up as an unknown escape and
        // draws nothing.
        if (escape)
        {
            escape = 0;
            switch (c)
            {
                case 'A':
                case 'a':
                    accent = 1;
                    break;
                case 'C':
                case 'c':
                    accent = 2;
                    break;
                case 'E':
                case 'e':
                    accent = 3;
                    break;
                case 'U':
                case 'u':
                    accent = 0;
                    break;
                case 'S':
                case 's':
                    small = !small;
                    break;
                default:
                    accent = TEXT_ACCENT_NONE;
                    break; // "Unrecognized accent escape sequence\n"
            }
            continue;
        }
        if (c == '^')
        {
            escape = 1;
            continue;
        }
        _Piece_t* piece = &pieces[count++];
        piece->nGlyph = (uint8_t)_GlyphOf(c);
        piece->bTab = piece->nGlyph == TEXT_GLYPH_TAB;
        piece->bSmall = (uint8_t)small;
        piece->nAccent = (int8_t)(piece->bTab ? TEXT_ACCENT_NONE : accent);
        piece->nPos = (uint8_t)p;
        // The accent is spent on one letter. A tab does not use it up, so it passes over to the
        // letter after the tab.
        if (!piece->bTab)
            accent = TEXT_ACCENT_NONE;
    }
    return count;
}

static uint8_t _ColorByte(float v)
{
    return (uint8_t)(v <= 0.0f ? 0 : v >= 255.0f ? 255 : (int)v);
}

static void _SetCorner(uint8_t* out, const ARGBf_t* c)
{
    out[0] = _ColorByte(c->r);
    out[1] = _ColorByte(c->g);
    out[2] = _ColorByte(c->b);
    out[3] = _ColorByte(c->a);
}

// The corner colours of the letter at string position p: from the colour array when it is in use and
// holds the position, else the default colour.
static void _LetterColors(TextLetter_t* letter, int p)
{
    const int L = Text_nVertexColorLength;
    // The highest index used is 2L + 1, at position 0, so checking that one covers the other
    // three. With L = 3, letter 0 takes entries 0 and 1 for its top corners, and 7 and 6 for its
    // bottom ones.
    if (Text_bUseColorArray && p < L && 2 * L + 1 < TEXT_COLOR_ENTRIES)
    {
        _SetCorner(letter->aColor[0], &Text_aVertexColor[p]);
        _SetCorner(letter->aColor[1], &Text_aVertexColor[p + 1]);
        _SetCorner(letter->aColor[2], &Text_aVertexColor[2 * L + 1 - p]);
        _SetCorner(letter->aColor[3], &Text_aVertexColor[2 * L - p]);
        return;
    }
    for (int corner = 0; corner < 4; corner++)
        _SetCorner(letter->aColor[corner], &Text_DefaultColor);
}

static void _SendAll(int first, int count);

// The width a centred string is measured at: at fixed pitch every character taken counts a cell; in
// proportion each character counts its glyph's width (small letters 0.6 of it) and one pixel, a '^' and a
// small-letter switch after it nothing, and the character after any other '^' like any character.
static float _CentreWidth(const char* chars, int n, int proportional)
{
    // The result is not scaled yet; text_PrintStr applies the scale and takes half of it. In
    // proportion, "^SAB" with glyphs 20 wide gives 2 * (12 + 1) = 26.
    if (!proportional)
        return (float)n * (float)Text_nSpacing;
    float width = 0.0f;
    int small = 0;
    for (int p = 0; p < n; p++)
    {
        if (chars[p] == '^')
        {
            if (p + 1 < n && (chars[p + 1] == 'S' || chars[p + 1] == 's'))
            {
                small = !small;
                p++;
            }
            continue;
        }
        width += (float)_pCurGlyphs[_GlyphOf(chars[p])].nWidth * (small ? TEXT_SMALL_SCALE : 1.0f) + 1.0f;
    }
    return width;
}

// Lays out one string from x, y, where y is the top of the letters and grows upward. The pen is
// left behind the last piece, but a string refused by the checks leaves it at x, y.
void text_PrintStr(float x, float y, const char* string)
{
    Text_fX = x;
    Text_fY = y;
    if (!string || !_pCurGlyphs || Text_nCurFont >= TEXT_NUM_FONTS)
        return;
    int n = 0, bCaret = 0;
    while (n < TEXT_MAX_STRING && string[n] && _Printable(string[n]))
        bCaret |= string[n++] == '^';
    // Counts every character, escapes included, so the loop below cannot overrun the buffer. A
    // string that does not fit is dropped whole rather than cut.
    if (Text_nLetters + n >= TEXT_MAX_LETTERS)
        return;

    _Piece_t pieces[TEXT_MAX_STRING];
    int count = _Pieces(string, n, pieces);
    const int proportional = (Text_nStyle & TEXT_STYLE_PROPORTIONAL) != 0;
    if (Text_nStyle & TEXT_STYLE_CENTRE)
        Text_fX -= _CentreWidth(string, n, proportional) * Text_fScale * 0.5f;
    if (Text_nStyle & TEXT_STYLE_HALF_DOWN)
        Text_fY -= (float)Text_nHeight * Text_fScale * 0.5f;

    const TextFont_t* font = &Text_aFont[Text_nCurFont];
    const int leftwards = (Text_nStyle & TEXT_STYLE_RIGHT_TO_LEFT) != 0;
    // Also the first slot for a string sent at once. Since the count is not raised in that case,
    // the next string reuses the same slots and the queued letters stay untouched.
    const int start = Text_nLetters;
    int written = 0;
    for (int k = 0; k < count; k++)
    {
        const _Piece_t* piece = &pieces[leftwards ? count - 1 - k : k];
        if (piece->bTab)
        {
            // Steps one stop on and rounds down to a multiple of it. With stops of 64, x = 70
            // gives 134 and then 128 going right; going left, 200 gives 136 and then 128.
            float to = leftwards ? Text_fX - (float)_nTabSpace : Text_fX + (float)_nTabSpace;
            Text_fX = (float)((int)to & _nTabSpaceMask);
            continue;
        }
        const TextGlyph_t* glyph = &_pCurGlyphs[piece->nGlyph];
        const float w = (float)glyph->nWidth;
        // At fixed pitch the inset d is what the glyph leaves free of its cell; in proportion the
        // cell is the glyph itself and d is 0.
        const float cell = proportional ? w : (float)Text_nSpacing;
        const float d = proportional ? 0.0f : cell - w;
        const float s = Text_fScale * (piece->bSmall ? TEXT_SMALL_SCALE : 1.0f);
        // Each letter is set in by half its inset at fixed pitch; going right the pen moves on by the cell,
        // the half inset and one pixel.
        float letterX;
        if (leftwards)
        {
            // The pen marks the right edge here. With a cell of 24, a glyph of 20 and scale 1, d
            // is 4: the letter starts 22 to the left, its right edge is 2 short of the pen, and
            // the pen moves 25 in all.
            letterX = Text_fX - (cell - d / 2) * s;
            Text_fX = letterX - s * d / 2 - 1.0f;
        }
        else
        {
            letterX = Text_fX + Text_fScale * d / 2;
            Text_fX += (cell + d / 2) * s + 1.0f;
        }
        // A glyph on a texture that is not there (the font did not load) is not drawn.
        const unsigned textureIndex = glyph->nPosition >> 16;
        TexDef_t* texture = textureIndex < font->nTextures ? font->aTextures[textureIndex].pTexture : nullptr;
        // The pen has already moved, so a missing glyph leaves a gap and the rest of the string
        // keeps its place.
        if (!texture)
            continue;
        TextLetter_t* letter = &Text_pBuffer[start + written++];
        letter->nAttr = Text_nAttr & TEXT_ATTR_LETTER_BITS;
        letter->fX = letterX;
        letter->fY = Text_fY;
        letter->nWidth = (uint8_t)glyph->nWidth;
        letter->nHeight = Text_nHeight;
        // The low byte is the glyph's column in texels, the high byte its row of glyphs.
        letter->nTexel = (uint16_t)(glyph->nPosition & 0xFFFF);
        letter->fScale = s;
        letter->fVScale = Text_fVScale * (piece->bSmall ? TEXT_SMALL_SCALE : 1.0f);
        letter->pTexture = texture;
        letter->nTexHeight = font->nTexHeight;
        letter->nAccent = piece->nAccent;
        letter->fOow = Text_fOverrideOow;
        // One caret anywhere marks every letter of the string, so plain letters are squashed like
        // the accented ones and all of them stay the same height.
        letter->bAccentString = bCaret && Text_bAccentsAvailable;
        letter->cChar = (uint8_t)string[piece->nPos];
        _LetterColors(letter, piece->nPos);
    }
    // Only now do the new letters join the queue; otherwise they are drawn before this function
    // returns.
    if (Text_nAttr & TEXT_ATTR_QUEUE)
        Text_nLetters = (uint16_t)(Text_nLetters + written);
    else
        _SendAll(start, written);
}

// The formatter ---------------------------------------------------------------------------------------------

// Appends characters to the formatter's output, never past its last character.
typedef struct
{
    char* pOut;
    int nLen;
} _Out_t;

static void _Put(_Out_t* out, char c)
{
    // Characters beyond the limit are dropped silently, which always leaves room for the closing
    // zero.
    if (out->nLen < TEXT_MAX_FORMATTED)
        out->pOut[out->nLen++] = c;
}

// A decimal number padded on the left to width with blanks or zeros (after the sign).
static void _PutDecimal(_Out_t* out, uint32_t magnitude, int negative, int width, char pad)
{
    // Twelve places are enough for the ten digits of the largest 32-bit value. The buffer is
    // static, so this is not safe to enter from two threads.
    static char digits[12]; // built backwards
    int n = 0;
    // The body runs at least once, so that 0 prints one digit.
    do
    {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = n + negative;
    // The sign goes before zeros but after blanks, and it counts towards the width: -5 at width 4
    // gives "-005" or "  -5".
    if (negative && pad == '0')
        _Put(out, '-');
    for (; length < width; length++)
        _Put(out, pad);
    if (negative && pad != '0')
        _Put(out, '-');
    while (n)
        _Put(out, digits[--n]);
}

static void _PutSigned(_Out_t* out, int32_t v, int width, char pad)
{
    // Negating as unsigned avoids overflow for the lowest value, whose magnitude 2147483648 does
    // not fit a signed 32-bit integer.
    _PutDecimal(out, v < 0 ? 0u - (uint32_t)v : (uint32_t)v, v < 0, width, pad);
}

static void _PutHex(_Out_t* out, uint32_t v)
{
    // Two characters of prefix, eight digits and the closing zero.
    char text[11];
    for (const char* p = text_BuildHexString(v, text); *p; p++)
        _Put(out, *p);
}

// The C formats this module knows: %[0][width]d, u, x, s, f; anything else prints nothing.
static void _SPrintF(const char* format, va_list args)
{
    _Out_t out = {Text_aCharBuffer, 0};
    for (const char* p = format; p && *p; p++)
    {
        if (*p != '%')
        {
            _Put(&out, *p);
            continue;
        }
        char pad = ' ';
        int width = 0;
        if (*++p == '0')
        {
            pad = '0';
            p++;
        }
        while (*p >= '1' && *p <= '8')
            width = width * 10 + (*p++ - '0');
        if (width > TEXT_MAX_FORMATTED)
            width = TEXT_MAX_FORMATTED;
        // A format that ends inside a conversion stops here, before the loop's step can pass its
        // closing zero.
        if (!*p)
            break;
        switch (*p)
        {
            case 'd':
                _PutSigned(&out, va_arg(args, int32_t), width, pad);
                break;
            case 'u':
                _PutDecimal(&out, va_arg(args, uint32_t), 0, width, pad);
                break;
            case 'x':
                _PutHex(&out, va_arg(args, uint32_t));
                break;
            case 's':
                // A null string prints nothing.
                for (const char* s = va_arg(args, const char*); s && *s; s++)
                    _Put(&out, *s);
                break;
            case 'f':
            {
                double v = va_arg(args, double);
                int32_t whole = (int32_t)v;
                double fraction = v - whole;
                // The hundredths are cut off, not rounded, so 2.999 prints as 2.99. The width
                // applies to the whole part alone.
                int hundredths = (int)((fraction < 0 ? -fraction : fraction) * 100.0);
                _PutSigned(&out, whole, width, pad);
                _Put(&out, '.');
                _Put(&out, (char)('0' + hundredths / 10));
                _Put(&out, (char)('0' + hundredths % 10));
                break;
            }
            default:
                break;
        }
    }
    Text_aCharBuffer[out.nLen] = '\0';
}

// The result stays in Text_aCharBuffer until the next call. That buffer must not be passed as an
// argument for %s, since it would be overwritten while being read.
void text_PrintF(float x, float y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _SPrintF(format, args);
    va_end(args);
    text_PrintStr(x, y, Text_aCharBuffer);
}

// The buffer must hold 11 bytes. All eight digits are written, so 0x1F becomes "0X0000001F".
char* text_BuildHexString(uint32_t value, char* buffer)
{
    buffer[0] = '0';
    buffer[1] = 'X';
    for (int i = 0; i < 8; i++)
        buffer[2 + i] = Text_aHexChar[(value >> (28 - 4 * i)) & 0xF];
    buffer[10] = '\0';
    return buffer;
}

// Drawing --------------------------------------------------------------------------------------------------

static float _Snap(float v)
{
    // Rounds to the nearest sixteenth of a pixel: 10.04 becomes 161 / 16 = 10.0625.
    return (float)(int)(16.0f * v + 0.5f) / 16.0f;
}

// A quad's screen box and texel box, and its corner colours (red, green, blue, alpha).
typedef struct
{
    // Screen y grows upward, so the top is the larger value.
    float fLeft, fRight, fTop, fBottom;
    float fS0, fS1, fTTop, fTBottom;
    float fOow;
    // Points at four colours owned by the caller, which must outlive the drawing: top left, top
    // right, bottom left, bottom right.
    const uint8_t (*pColor)[4];
    int bBlack; // red, green and blue 0 (a shadow)
} _Quad_t;

static void _Corner(GrVertex* v, const _Quad_t* q, int right, int bottom, int corner)
{
    memset(v, 0, sizeof *v);
    v->x = _Snap(right ? q->fRight : q->fLeft);
    v->y = _Snap(bottom ? q->fBottom : q->fTop);
    v->oow = q->fOow;
    const uint8_t* c = q->pColor[corner];
    v->r = q->bBlack ? 0.0f : (float)c[0];
    v->g = q->bBlack ? 0.0f : (float)c[1];
    v->b = q->bBlack ? 0.0f : (float)c[2];
    // A shadow keeps the letter's alpha, so both fade together.
    v->a = (float)c[3];
    for (int tmu = 0; tmu < GLIDE_NUM_TMU; tmu++)
    {
        // Glide takes texture coordinates already multiplied by 1/w, so a change of depth has to
        // go into them too.
        v->tmuvtx[tmu].sow = (right ? q->fS1 : q->fS0) * q->fOow;
        v->tmuvtx[tmu].tow = (bottom ? q->fTBottom : q->fTTop) * q->fOow;
    }
}

// The two triangles (top-left, top-right, bottom-left) and (top-right, bottom-left, bottom-right).
static void _DrawQuad(const _Quad_t* q, int tmu)
{
    GrVertex v[4];
    _Corner(&v[0], q, 0, 0, 0);
    _Corner(&v[1], q, 1, 0, 1);
    _Corner(&v[2], q, 0, 1, 2);
    _Corner(&v[3], q, 1, 1, 3);
    const int mask = GUTIL_CLIP_LEFT | GUTIL_CLIP_RIGHT | GUTIL_CLIP_BOTTOM | GUTIL_CLIP_TOP;
    // The corners are ordered so that vertices 0 to 2 and 1 to 3 form the two triangles, sharing
    // the diagonal.
    gutil_DrawClippedConvexPolygon_2D(&v[0], 3, mask, tmu);
    gutil_DrawClippedConvexPolygon_2D(&v[1], 3, mask, tmu);
}

static void _SendLetter(const TextLetter_t* l, int tmu)
{
    const float sx = l->fScale, vy = l->fVScale, w = (float)l->nWidth, h = (float)l->nHeight;
    const int vscale = (l->nAttr & TEXT_ATTR_VSCALE) != 0;
    _Quad_t q;
    q.fOow = l->fOow == TEXT_OOW_NO_OVERRIDE ? 1.0f : l->fOow;
    q.pColor = l->aColor;
    q.bBlack = 0;
    q.fLeft = l->fX;
    q.fRight = l->fX + sx * w;
    if (l->bAccentString)
    {
        // Only the top is lowered. A letter 20 high at y = 100 and scale 1 runs from 97 down to
        // 80, leaving 3 pixels for the mark.
        q.fTop = l->fY - TEXT_ACCENT_SQUASH * sx * h;
        q.fBottom = l->fY - sx * h;
    }
    else
    {
        q.fTop = l->fY;
        q.fBottom = vscale ? l->fY - vy * sx * h : l->fY - sx * h;
    }
    const float column = (float)(l->nTexel & 0xFF), row = (float)(l->nTexel >> 8);
    // Texture rows count up from the bottom, so glyph rows are taken off the height. Texel 0x0228
    // is column 40, row 2: with a texture of 256 and a glyph of 20 by 20, s runs from 40.5 to 59.5
    // and t from 215.5 down to 196.5. The half texel keeps neighbouring glyphs out.
    const float V = (float)l->nTexHeight - row * h;
    q.fS0 = column + 0.5f;
    q.fS1 = column + w - 0.5f;
    q.fTTop = V - 0.5f;
    q.fTBottom = V - h + 0.5f;

    const int shadow = (l->nAttr & TEXT_ATTR_SHADOW) != 0;
    const float shadowDx = TEXT_SHADOW_DX * sx * w, shadowDy = TEXT_SHADOW_DY * sx * h;
    // Drawn first, so the letter covers it; it is moved to the right and up.
    if (shadow)
    {
        _Quad_t s = q;
        s.bBlack = 1;
        s.fLeft += shadowDx;
        s.fRight += shadowDx;
        if (l->bAccentString)
        {
            s.fTop = q.fTop + TEXT_SHADOW_DY_ACCENT * sx * h;
            s.fBottom = s.fTop - (1.0f - TEXT_ACCENT_SQUASH) * sx * h;
        }
        else if (vscale)
        {
            s.fTop = q.fTop + TEXT_SHADOW_DY * vy * h;
            s.fBottom = s.fTop - vy * sx * h;
        }
        else
        {
            s.fTop = q.fTop + shadowDy;
            s.fBottom = s.fTop - sx * h;
        }
        _DrawQuad(&s, tmu);
    }
    _DrawQuad(&q, tmu);

    if (l->nAccent == TEXT_ACCENT_NONE || !Text_bAccentsAvailable)
        return;
    // One mark, over the whole (unsquashed) box of the letter, or of its shadow when the letter has one.
    const unsigned accent = (unsigned)l->nAccent < TEXT_ACCENT_MARKS ? (unsigned)l->nAccent : 0;
    _Quad_t a = q;
    a.fTop = l->fY;
    a.fBottom = l->fY - sx * h;
    a.fS0 = (float)Text_aAccentColumn[accent] + 0.5f;
    a.fS1 = (float)Text_aAccentColumn[accent] + TEXT_ACCENT_WIDTH + 0.5f;
    a.fTTop = (float)TEXT_ACCENT_TOP + 0.5f;
    // The mark spans h - 1 texels, like a letter, so it appears at the same scale.
    a.fTBottom = (float)TEXT_ACCENT_TOP + 1.5f - h;
    if (shadow)
    {
        a.fLeft += shadowDx;
        a.fRight += shadowDx;
        a.fTop += shadowDy;
        a.fBottom += shadowDy;
    }
    _DrawQuad(&a, tmu);
}

// Draws a range of the letter buffer. Letters next to each other that modulate share one pushed
// material state, which saves setting the combine modes for each of them.
static void _SendAll(int first, int count)
{
    // The boxes have to be drawn before any letter, or they would cover the text.
    text_DrawQueuedQuads();
    material_PushState();
    material_Defaults();
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE,
                          GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    material_AlphaTestReferenceValue(1);
    int inRun = 0;
    for (int i = first; i < first + count; i++)
    {
        const TextLetter_t* l = &Text_pBuffer[i];
        const int modulate = (l->nAttr & TEXT_ATTR_MODULATE) != 0;
        if (modulate && !inRun)
        {
            material_PushState();
            material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                                  GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                                  GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            inRun = 1;
        }
        else if (!modulate && inRun)
        {
            material_PopState(1);
            inRun = 0;
        }
        // Skipped only after the run's state is settled, so the pushes and pops still match.
        if (!l->pTexture)
            continue;
        const int tmu = tmem_Select(l->pTexture) == TMEM_TMU1 ? TMEM_TMU1 : TMEM_TMU0;
        tmem_SetTileMode(l->pTexture, 0, 0);
        material_ChromakeyMode(l->nAttr & TEXT_ATTR_NO_CHROMAKEY ? GR_CHROMAKEY_DISABLE
                                                                 : GR_CHROMAKEY_ENABLE);
        _SendLetter(l, tmu);
    }
    // Takes off the state pushed at the start, and also the run's when the last letter was
    // modulated.
    material_PopState(inRun ? 2 : 1);
}

// Sends the queued letters and empties the queue. The queue attribute must still be set at this
// point, or the letters are discarded undrawn. With no letters waiting, the background quads stay
// queued too, until a later send or a direct text_DrawQueuedQuads.
void text_Flush(void)
{
    if ((Text_nAttr & TEXT_ATTR_QUEUE) && Text_nLetters)
        _SendAll(0, Text_nLetters);
    Text_nLetters = 0;
}

// Background quads -----------------------------------------------------------------------------------------

void text_QueueQuad(float x, float y, TexDef_t* texture, float width, float height, int aspect,
                    uint32_t color, uint32_t alpha, int centre, int angle)
{
    // When the table is full, further quads are dropped without notice.
    if (_nNextQueuedQuad >= TEXT_MAX_QUEUED_QUADS)
        return;
    // Only the texture's pointer is kept, so the texture must still be there when the quads are
    // drawn.
    _aQueuedQuad[_nNextQueuedQuad++] = {x, y, texture, width, height, aspect, color, alpha, centre, angle};
}

static void _TextDrawQuad(const TextQueuedQuad_t* q)
{
    // The aspect indexes the scale tables below; the cast turns a negative value into a large one,
    // so this single test refuses both sides.
    if ((unsigned)q->nAspect > GR_ASPECT_1x8)
        return;
    material_SetState(&_InfoboxBGMaterialState);
    int tmu = TMEM_TMU0;
    if (q->pTexture)
    {
        tmu = tmem_Select(q->pTexture) == TMEM_TMU1 ? TMEM_TMU1 : TMEM_TMU0;
        tmem_SetTileMode(q->pTexture, 0, 0);
    }
    uint8_t colors[4][4];
    for (int corner = 0; corner < 4; corner++)
    {
        // The colour is packed as red, green and blue from the top: 0x102030 gives 16, 32 and 48.
        // The alpha is held at 255, as 300 would otherwise wrap round to 44.
        colors[corner][0] = (uint8_t)(q->nColor >> 16);
        colors[corner][1] = (uint8_t)(q->nColor >> 8);
        colors[corner][2] = (uint8_t)q->nColor;
        colors[corner][3] = (uint8_t)(q->nAlpha > 255 ? 255 : q->nAlpha);
    }
    _Quad_t box = {};
    box.fOow = 1.0f;
    box.pColor = colors;
    box.fS0 = 0.0f;
    box.fS1 = Tmem_afTexScale_S[q->nAspect];
    box.fTTop = Tmem_afTexScale_T[q->nAspect];
    box.fTBottom = 0.0f;
    // Without centring, x and y are the top left corner and the angle is ignored.
    if (!q->bCentre)
    {
        box.fLeft = q->fX, box.fRight = q->fX + q->fWidth;
        box.fTop = q->fY, box.fBottom = q->fY - q->fHeight;
        _DrawQuad(&box, tmu);
        return;
    }
    const float hw = q->fWidth / 2, hh = q->fHeight / 2;
    box.fLeft = q->fX - hw, box.fRight = q->fX + hw;
    box.fTop = q->fY + hh, box.fBottom = q->fY - hh;
    if (!q->nAngle)
    {
        _DrawQuad(&box, tmu);
        return;
    }
    // Turned about the centre: the corners one by one.
    float sn, cs;
    xmath_sincos(q->nAngle, &sn, &cs);
    GrVertex v[4];
    static const float kCorner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int corner = 0; corner < 4; corner++)
    {
        // Bit 0 of the corner number means right and bit 1 means bottom, the same order as in
        // kCorner. The colours and texels set here stay; only the position is replaced.
        _Corner(&v[corner], &box, corner & 1, corner >> 1, corner);
        const float dx = kCorner[corner][0] * hw, dy = kCorner[corner][1] * hh;
        // Turns anticlockwise for a positive sine. With half sizes 30 and 10 and a quarter turn,
        // the top left corner (-30, 10) goes to (-10, -30).
        v[corner].x = q->fX + dx * cs - dy * sn;
        v[corner].y = q->fY + dx * sn + dy * cs;
    }
    const int mask = GUTIL_CLIP_LEFT | GUTIL_CLIP_RIGHT | GUTIL_CLIP_BOTTOM | GUTIL_CLIP_TOP;
    gutil_DrawClippedConvexPolygon_2D(&v[0], 3, mask, tmu);
    gutil_DrawClippedConvexPolygon_2D(&v[1], 3, mask, tmu);
}

// Draws in the order of queueing, so a later quad covers an earlier one, and then empties the
// queue so that the next send does not repeat them.
void text_DrawQueuedQuads(void)
{
    for (int i = 0; i < _nNextQueuedQuad; i++)
        _TextDrawQuad(&_aQueuedQuad[i]);
    _nNextQueuedQuad = 0;
}
