// The console's built-in 8 x 8 font in the PC code page 437 layout, and its glyph writers.
#pragma once

#include <cstdint>

// 256 glyphs of 8 bytes: one byte per pixel row from the top, the most significant bit leftmost.
extern const unsigned char font8x8_data[256][8];

// The 8 glyph bytes of character c & 0xFF.
const unsigned char* font8x8_get_char(int c);
// Writes the 8 x 8 pixels of c: fgcolor where a glyph bit is 1, bgcolor where it is 0; rows linebytes apart.
void font8x8_write(unsigned short* dest, int linebytes, int c, int fgcolor, int bgcolor);
// Writes only the background pixels of c (the foreground stays as it was).
void font8x8_write_xfg(unsigned short* dest, int linebytes, int c, int bgcolor);
// Writes only the foreground pixels of c (the background stays as it was).
void font8x8_write_xbg(unsigned short* dest, int linebytes, int c, int fgcolor);
