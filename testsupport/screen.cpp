// Screen scraper: reads the text console's cells back as text for tests.
#include "testsupport/screen.h"

#include "textlib/textlib.h"

// Turns the console's cells into plain strings: each cell becomes one ASCII character, the
// characters are joined into rows, and the search and the whole-screen text work on those rows.
// Nothing is kept between calls, so a result shows the screen as it was when it was read. The two
// colour readers go to the cell record instead.
char screen_Ascii(int nChar)
{
    // The mask also brings a negative value, as from a signed char, back into the code page: -60
    // becomes 0xC4 and reads as '-'.
    const int c = nChar & 0xFF;
    if (c >= 0x20 && c < 0x7F)
        return (char)c;
    switch (c)
    {
        case 0:
            return ' ';
        case 0x10:
            return '>';
        case 0xC4:
        case 0xCD:
            return '-';
        case 0xB3:
        case 0xBA:
            return '|';
        case 0xDB:
        case 0xDC:
        case 0xDF:
            return '#';
        default:
            break;
    }
    // Corners, tees and crossings of single and double lines.
    if ((c >= 0xB4 && c <= 0xB9) || (c >= 0xBB && c <= 0xC3) || (c >= 0xC5 && c <= 0xCC) ||
        (c >= 0xCE && c <= 0xDA))
        return '+';
    return '~';
}

std::string screen_Row(int y)
{
    int width = 0;
    textlib_DimensionsGet(&width, nullptr);
    std::string row;
    for (int x = 0; x < width; x++)
        row += screen_Ascii(textlib_Get(x, y));
    return row;
}

std::vector<std::string> screen_Rows(void)
{
    int height = 0;
    textlib_DimensionsGet(nullptr, &height);
    std::vector<std::string> rows;
    for (int y = 0; y < height; y++)
        rows.push_back(screen_Row(y));
    return rows;
}

std::string screen_Text(void)
{
    std::string text;
    for (const std::string& row : screen_Rows())
        text += row + "\n";
    return text;
}

bool screen_Find(const std::string& text, int* pX, int* pY)
{
    const std::vector<std::string> rows = screen_Rows();
    for (size_t y = 0; y < rows.size(); y++)
    {
        // One character per cell makes the string index the column. Text that runs on into the
        // next row is not found.
        const size_t x = rows[y].find(text);
        if (x == std::string::npos)
            continue;
        if (pX)
            *pX = (int)x;
        if (pY)
            *pY = (int)y;
        return true;
    }
    // Without a match *pX and *pY keep the caller's values.
    return false;
}

int screen_Fg(int x, int y)
{
    textlib_cell_t cell;
    return textlib_glide_CellGet(x, y, &cell) ? cell.nFGColor : -2;
}

int screen_Bg(int x, int y)
{
    textlib_cell_t cell;
    return textlib_glide_CellGet(x, y, &cell) ? cell.nBGColor : -2;
}
