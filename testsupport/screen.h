// Screen scraper for tests: the text console's cells read back as text, and the colours of a cell.
#pragma once

#include <string>
#include <vector>

// The character a cell shows as plain text: printable ASCII as it is, the code page's box and line
// characters as '+', '-', '|', the pointer 0x10 as '>', blocks as '#', an undrawn cell (0) as a blank,
// any other character as '~'.
char screen_Ascii(int nChar);
// Row y of the console as text, one character per cell.
std::string screen_Row(int y);
// Every row of the console.
std::vector<std::string> screen_Rows(void);
// The rows joined by newlines, for failure messages.
std::string screen_Text(void);
// The first cell (rows top to bottom, left to right) where text starts: true with its column and row.
bool screen_Find(const std::string& text, int* pX = nullptr, int* pY = nullptr);
// A cell's foreground colour (-2 outside the screen).
int screen_Fg(int x, int y);
// A cell's background colour (-2 outside the screen).
int screen_Bg(int x, int y);
