// The game font's fixed glyph tables, shared with the archive builder.
//
// The game font's fixed tables: where each glyph sits in the 256 x 256 font texture, which glyph each
// character shows, and where the accent marks sit; shared with the archive builder that draws the font.
#pragma once

#include <cstdint>

typedef struct
{
    uint32_t nPosition; // bits 0-7 texel column of the left edge, 8-15 glyph row, 16 up the texture index
    uint32_t nWidth;    // texels
} TextGlyph_t;

typedef struct
{
    uint8_t nWidth;    // cell width
    uint8_t nHeight;   // font height: the texel rows of one glyph row
    uint8_t nSpacing;  // fixed-pitch advance
    uint8_t nYSpacing; // line spacing
} TextFontMetrics_t;

#define TEXT_FONT0_NAME "TGWFONTAI40"
#define TEXT_FONT0_GLYPHS 52
#define TEXT_GLYPH_BLANK 50 // the blank every unmapped character shows
#define TEXT_GLYPH_TAB 51   // the tab ('~')
#define TEXT_FIRST_CHAR 32  // the character map covers 32..127
#define TEXT_LAST_CHAR 127
#define TEXT_ACCENT_MARKS 4
#define TEXT_ACCENT_WIDTH 23 // texels of an accent mark
#define TEXT_ACCENT_TOP 42   // the texel row holding an accent mark's top (its cell runs down from here)
#define TEXT_FONT_TEXTURE_SIDE 256

static const TextFontMetrics_t Text_Font0Metrics = {32, 42, 31, 43};

// clang-format off
static const TextGlyph_t Text_aFont0Glyphs[TEXT_FONT0_GLYPHS] = {
    // glyph: position, width
    {2, 26},    {30, 24},   {56, 25},   {83, 24},   {109, 17},  {128, 18},  {148, 24},  {174, 25},  //  0- 7 A-H
    {200, 10},  {212, 14},  {228, 25},  {258, 17},  {277, 32},  {311, 24},  {336, 24},  {362, 22},  //  8-15 I-P
    {386, 24},  {412, 23},  {437, 24},  {463, 22},  {513, 24},  {540, 27},  {569, 40},  {613, 25},  // 16-23 Q-X
    {639, 25},  {666, 19},  {711, 16},  {728, 23},  {770, 24},  {795, 24},  {821, 25},  {847, 25},  // 24-31 Y Z 1-6
    {873, 20},  {894, 23},  {919, 25},  {686, 23},  {990, 11},  {945, 23},  {1102, 23}, {1127, 19}, // 32-39 7 8 9 0 ! ? + -
    {1160, 7},  {1284, 6},  {1290, 15}, {1148, 10}, {1076, 24}, {970, 18},  {1051, 23}, {1026, 23}, // 40-47 : ' " . * / # $
    {1500, 10}, {1500, 10}, {1500, 10}, {1500, 10},                                                 // 48-51 ( ) blank tab
};

// The glyph of each character 32..127: capitals for both cases, unmapped characters blank.
#define TEXT_B TEXT_GLYPH_BLANK
static const uint8_t Text_aCharToGlyph[TEXT_LAST_CHAR - TEXT_FIRST_CHAR + 1] = {
    //  ' '     !       "       #       $       %       &       '       (       )       *       +       ,       -       .       /
    TEXT_B, 36,     42,     46,     47,     TEXT_B, TEXT_B, 41,     48,     49,     44,     38,     TEXT_B, 39,     43,     45,
    //  0       1       2       3       4       5       6       7       8       9       :       ;       <       =       >       ?
    35,     26,     27,     28,     29,     30,     31,     32,     33,     34,     40,     TEXT_B, TEXT_B, TEXT_B, TEXT_B, 37,
    //  @       A       B       C       D       E       F       G       H       I       J       K       L       M       N       O
    TEXT_B, 0,      1,      2,      3,      4,      5,      6,      7,      8,      9,      10,     11,     12,     13,     14,
    //  P       Q       R       S       T       U       V       W       X       Y       Z       [       \       ]       ^       _
    15,     16,     17,     18,     19,     20,     21,     22,     23,     24,     25,     TEXT_B, TEXT_B, TEXT_B, TEXT_B, TEXT_B,
    //  `       a       b       c       d       e       f       g       h       i       j       k       l       m       n       o
    TEXT_B, 0,      1,      2,      3,      4,      5,      6,      7,      8,      9,      10,     11,     12,     13,     14,
    //  p       q       r       s       t       u       v       w       x       y       z       {       |       }       ~       DEL
    15,     16,     17,     18,     19,     20,     21,     22,     23,     24,     25,     TEXT_B, TEXT_B, TEXT_B, 51,     TEXT_B,
};
#undef TEXT_B

// The left texel column of accent mark 0..3 (accent 0 the umlaut, 1 the grave, 2 the circumflex, 3 the
// acute, as the escapes "^U", "^A", "^C" and "^E" choose them).
static const uint8_t Text_aAccentColumn[TEXT_ACCENT_MARKS] = {150, 84, 116, 55};
// clang-format on
