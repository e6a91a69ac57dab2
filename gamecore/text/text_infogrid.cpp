// Info grids: small tables of text with a background.
//
// Info grids: small tables of text with a title, per-cell colour, justification and flashing, fitted or fixed
// column widths and a background quad behind them.
#include "gamecore/text/text_internal.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/tmem.h"

#include <cfloat>
#include <cstring>

// The bit of the frame counter that flashes titles and cells: 8 frames shown, 8 hidden.
#define INFOGRID_FLASH_BIT 3

// Bounds check shared by the cell setters, which turn a null result into -2.
static InfoGridCell_t* _Cell(InfoGrid_t* grid, int row, int column)
{
    if (row < 0 || row >= grid->nRows || column < 0 || column >= grid->nColumns)
        return nullptr;
    return &grid->pRows[row].pCells[column];
}

static void _White(ARGBf_t* color)
{
    *color = {255.0f, 255.0f, 255.0f, 255.0f};
}

// Builds the grid, its rows, column widths and cells from four zeroed blocks. Zero already means
// no text, no flags and fitted columns, so just the scales, colours, sizes and justification need
// setting. Returns null for a bad size or a failed allocation.
InfoGrid_t* text_infogrid_New(int rows, int columns)
{
    if (rows < 1 || rows > INFOGRID_MAX_ROWS || columns < 1 || columns > INFOGRID_MAX_COLUMNS)
    {
        dbgprint_Printf("Text/Infogrid: Invalid size\n");
        return nullptr;
    }
    // Marks the allocator before the four requests, so a partial failure can give back whatever
    // succeeded with one release. On success the frame is not released here, as the grid lives in
    // it.
    void* mark = sysmem_StartFrame();
    if (!mark)
    {
        dbgprint_Printf("Text/Infogrid: Space alloc failed\n");
        return nullptr;
    }
    InfoGrid_t* grid = (InfoGrid_t*)sysmem_fSafeAllocAndZero(sizeof(InfoGrid_t));
    InfoGridRow_t* rowRecs = (InfoGridRow_t*)sysmem_fSafeAllocAndZero((unsigned)rows * sizeof(InfoGridRow_t));
    float* widths = (float*)sysmem_fSafeAllocAndZero((unsigned)columns * sizeof(float));
    InfoGridCell_t* cells =
        (InfoGridCell_t*)sysmem_fSafeAllocAndZero((unsigned)(rows * columns) * sizeof(InfoGridCell_t));
    if (!grid || !rowRecs || !widths || !cells)
    {
        sysmem_fReleaseFrame(mark);
        dbgprint_Printf("Text/Infogrid: Space alloc failed\n");
        return nullptr;
    }
    grid->fScale = 1.0f;
    _White(&grid->TitleColor);
    grid->fTitleScale = 1.0f;
    grid->nRows = (uint16_t)rows;
    grid->nColumns = (uint16_t)columns;
    grid->pRows = rowRecs;
    grid->pfColumnWidths = widths;
    for (int r = 0; r < rows; r++)
    {
        rowRecs[r].fScale = 1.0f;
        rowRecs[r].nColumns = (uint16_t)columns;
        // The cells are one block, sliced by row: with 3 columns, row 2 starts at cell 6.
        rowRecs[r].pCells = &cells[r * columns];
        for (int c = 0; c < columns; c++)
        {
            rowRecs[r].pCells[c].nJustify = INFOGRID_JUSTIFY_CENTRE;
            _White(&rowRecs[r].pCells[c].Color);
        }
    }
    return grid;
}

// Returns 0, or -1 for no grid, -2 for a cell out of range and -3 when allocation fails, in which
// case the old text stays. Null text empties the cell and forgets its buffer.
int text_infogrid_SetCellData(InfoGrid_t* grid, int row, int column, const char* text)
{
    if (!grid)
        return -1;
    InfoGridCell_t* cell = _Cell(grid, row, column);
    if (!cell)
        return -2;
    if (!text)
    {
        cell->pszText = nullptr;
        cell->nCapacity = 0;
        return 0;
    }
    size_t length = strlen(text);
    // nCapacity has 16 bits, so longer text is cut to 65535 characters.
    if (length > 0xFFFF)
        length = 0xFFFF;
    // Text that fits reuses the buffer and leaves nCapacity alone: after "HELLO", setting "HI"
    // keeps capacity 5, so a later word of 5 letters needs no allocation.
    if (!cell->pszText || cell->nCapacity < length)
    {
        char* buffer = (char*)sysmem_fSafeAlloc((unsigned)length + 1);
        if (!buffer)
            return -3;
        cell->pszText = buffer;
        cell->nCapacity = (uint16_t)length;
    }
    memcpy(cell->pszText, text, length);
    cell->pszText[length] = '\0';
    return 0;
}

static int _SetScale(InfoGrid_t* grid, float* scale, float value)
{
    if (!grid)
        return -1;
    // Phrased as a negated range so that NaN is refused too; 0 and 10 themselves are accepted.
    if (!(value >= 0.0f && value <= 10.0f))
        return -2;
    *scale = value;
    return 0;
}

int text_infogrid_SetScale(InfoGrid_t* grid, float scale)
{
    // The conditional avoids taking a member's address through a null grid; _SetScale then returns
    // -1 before using the pointer.
    return _SetScale(grid, grid ? &grid->fScale : nullptr, scale);
}

int text_infogrid_SetTitleScale(InfoGrid_t* grid, float scale)
{
    return _SetScale(grid, grid ? &grid->fTitleScale : nullptr, scale);
}

// Keeps the texture pointer, so the texture must outlive its use here; null turns the background
// off. The margin is a fraction of the size: 0.1 draws the quad 1.1 times as wide and high as the
// grid.
int text_infogrid_SetBackground(InfoGrid_t* grid, TexDef_t* texture, float margin)
{
    if (!grid)
        return -1;
    grid->pBackground = texture;
    grid->fBackgroundMargin = margin;
    return 0;
}

// Copies the text into a new buffer on each call. If that fails, the old title and font both stay.
// Null removes the title but still stores the font.
int text_infogrid_SetTitle(InfoGrid_t* grid, const char* text, int font)
{
    if (!grid)
        return -1;
    if (text)
    {
        const size_t length = strlen(text);
        char* copy = (char*)sysmem_fSafeAlloc((unsigned)length + 1);
        if (!copy)
            return -3;
        memcpy(copy, text, length + 1);
        grid->pszTitle = copy;
    }
    else
        grid->pszTitle = nullptr;
    grid->nTitleFont = (uint16_t)font;
    return 0;
}

// The point is the grid's centre, or the middle of its right edge once
// text_infogrid_EnableRightJustify is on.
int text_infogrid_SetPos(InfoGrid_t* grid, float x, float y)
{
    if (!grid)
        return -1;
    grid->fX = x;
    grid->fY = y;
    return 0;
}

int text_infogrid_SetTitleColor(InfoGrid_t* grid, float r, float g, float b, float a)
{
    if (!grid)
        return -1;
    // ARGBf_t starts with blue, so the arguments are reordered here and in
    // text_infogrid_SetCellColor.
    grid->TitleColor = {b, g, r, a};
    return 0;
}

int text_infogrid_SetCellColor(InfoGrid_t* grid, int row, int column, float r, float g, float b, float a)
{
    if (!grid)
        return -1;
    InfoGridCell_t* cell = _Cell(grid, row, column);
    if (!cell)
        return -2;
    cell->Color = {b, g, r, a};
    return 0;
}

int text_infogrid_SetCellFlash(InfoGrid_t* grid, int row, int column, int on)
{
    if (!grid)
        return -1;
    InfoGridCell_t* cell = _Cell(grid, row, column);
    if (!cell)
        return -2;
    if (on)
        cell->nFlags |= INFOGRID_CELL_FLASH;
    else
        cell->nFlags &= (uint16_t)~INFOGRID_CELL_FLASH;
    return 0;
}

int text_infogrid_SetCellJustify(InfoGrid_t* grid, int row, int column, unsigned justify)
{
    if (!grid)
        return -1;
    InfoGridCell_t* cell = _Cell(grid, row, column);
    if (!cell)
        return -2;
    // The argument is unsigned, so checking the upper bound also refuses negative values passed
    // in.
    if (justify > INFOGRID_JUSTIFY_RIGHT)
        return -3;
    cell->nJustify = (uint8_t)justify;
    return 0;
}

// A hidden grid is still measured by text_infogrid_Draw, so its column widths stay current.
int text_infogrid_EnableDraw(InfoGrid_t* grid, int on)
{
    if (!grid)
        return -1;
    if (on)
        grid->nFlags &= ~(uint32_t)INFOGRID_FLAG_HIDDEN;
    else
        grid->nFlags |= INFOGRID_FLAG_HIDDEN;
    return 0;
}

int text_infogrid_EnableRightJustify(InfoGrid_t* grid, int on)
{
    if (!grid)
        return -1;
    if (on)
        grid->nFlags |= INFOGRID_FLAG_RIGHT;
    else
        grid->nFlags &= ~(uint32_t)INFOGRID_FLAG_RIGHT;
    return 0;
}

int text_infogrid_FixColumnWidth(InfoGrid_t* grid, int column, float width)
{
    if (!grid)
        return -1;
    if (column < 0 || column >= grid->nColumns)
        return -2;
    // The sign carries the mode: 80 is stored as -80, meaning fixed at 80, while values of 0 or
    // more are fitted to the text. Passing 0 therefore makes the column fitted again.
    grid->pfColumnWidths[column] = -width;
    return 0;
}

// Returns the stored value as it is, so a fixed column reads negative. A fitted one is 0 until its
// rows have been measured. Failure gives FLT_MIN, a tiny positive number, which a test for
// negative results would miss.
float text_infogrid_GetColumnWidth(InfoGrid_t* grid, int column)
{
    if (!grid || column < 0 || column >= grid->nColumns)
        return FLT_MIN;
    return grid->pfColumnWidths[column];
}

// Makes a font current without touching the attribute and style words the caller chose.
static void _UseFont(unsigned font)
{
    if (font == Text_nCurFont)
        return;
    const uint32_t attr = Text_nAttr, style = Text_nStyle;
    const float scale = Text_fScale;
    text_SetFont(font);
    Text_nAttr = attr;
    Text_nStyle = style;
    Text_fScale = scale;
}

// An unknown or empty font slot counts as height 0, so rows using it take no vertical space.
static float _FontHeight(unsigned font)
{
    if (font >= TEXT_MAX_FONTS || !Text_aFont[font].pMetrics)
        return 0.0f;
    return (float)Text_aFont[font].pMetrics->nHeight;
}

// Measures a row, or the title for r = -1, and returns -1 or -2 on bad arguments. For a row it
// also stores each cell's width and widens the fitted columns, which text_infogrid_Draw relies on.
// A fitted cell 40 wide beside a filled one in a column fixed at 60 gives 100.
float text_infogrid_CalcRawRowWidth(InfoGrid_t* grid, int r)
{
    if (!grid)
        return -1.0f;
    if (r < -1 || r >= grid->nRows)
        return -2.0f;
    const unsigned font = Text_nCurFont;
    const float scale = Text_fScale;
    float width = 0.0f;
    if (r == -1)
    {
        _UseFont(grid->nTitleFont);
        Text_fScale = grid->fScale * grid->fTitleScale;
        width = grid->pszTitle ? text_StrWidth(grid->pszTitle) : 0.0f;
    }
    else
    {
        InfoGridRow_t* row = &grid->pRows[r];
        _UseFont(row->nFont);
        Text_fScale = row->fScale * grid->fScale;
        for (int c = 0; c < row->nColumns && c < grid->nColumns; c++)
        {
            InfoGridCell_t* cell = &row->pCells[c];
            float* column = &grid->pfColumnWidths[c];
            // An empty cell adds nothing to the sum, even in a fixed column.
            if (!cell->pszText)
            {
                cell->fWidth = 0.0f;
                continue;
            }
            cell->fWidth = text_StrWidth(cell->pszText);
            if (*column >= 0.0f)
            {
                // Fitted widths can just grow here; Draw zeroes them before measuring so that
                // columns can shrink again.
                if (cell->fWidth > *column)
                    *column = cell->fWidth;
                width += cell->fWidth;
            }
            else
                width += -*column;
        }
    }
    _UseFont(font);
    Text_fScale = scale;
    return width;
}

// Height without line spacing: font height 42 at row scale 0.5 and grid scale 1 gives 21. A
// missing title has height 0.
float text_infogrid_CalcRawRowHeight(InfoGrid_t* grid, int r)
{
    if (!grid)
        return -1.0f;
    if (r < -1 || r >= grid->nRows)
        return -2.0f;
    if (r == -1)
        return grid->pszTitle ? grid->fTitleScale * grid->fScale * _FontHeight(grid->nTitleFont) : 0.0f;
    const InfoGridRow_t* row = &grid->pRows[r];
    return row->fScale * grid->fScale * _FontHeight(row->nFont);
}

static int _FlashHidden(void)
{
    // Hidden while the bit is clear: frame 5 gives 0 and hides, frame 9 gives 1 and shows.
    // Flashing cells and titles share the counter, so they blink together.
    return ((Gameloop_nFrameCounter >> INFOGRID_FLASH_BIT) & 1) == 0;
}

// Works in two passes, since the grid is placed by its full size: the first measures rows, columns
// and title, the second prints. The background quad is queued last.
int text_infogrid_Draw(InfoGrid_t* grid)
{
    if (!grid)
        return -1;
    float maxWidth[INFOGRID_MAX_COLUMNS] = {};
    float rowHeight[INFOGRID_MAX_ROWS] = {};
    for (int c = 0; c < grid->nColumns; c++)
        if (grid->pfColumnWidths[c] >= 0.0f)
            grid->pfColumnWidths[c] = 0.0f;
    float H = 0.0f;
    for (int r = 0; r < grid->nRows; r++)
    {
        // Called for the widths it stores in cells and columns; its result is not needed.
        text_infogrid_CalcRawRowWidth(grid, r);
        const InfoGridRow_t* row = &grid->pRows[r];
        for (int c = 0; c < grid->nColumns && c < row->nColumns; c++)
        {
            const float stored = grid->pfColumnWidths[c];
            const float v = stored < 0.0f ? -stored : row->pCells[c].fWidth;
            if (v > maxWidth[c])
                maxWidth[c] = v;
        }
        // A quarter of the row's height is added as line spacing, so 21 becomes 26.25.
        rowHeight[r] = 1.25f * text_infogrid_CalcRawRowHeight(grid, r);
        H += rowHeight[r];
    }
    float W = 0.0f;
    for (int c = 0; c < grid->nColumns; c++)
        W += maxWidth[c];
    // A title wider than the columns sets the overall width, so the background covers it too.
    const float T = text_infogrid_CalcRawRowWidth(grid, -1);
    if (T > W)
        W = T;
    const float titleHeight = 1.25f * text_infogrid_CalcRawRowHeight(grid, -1);
    H += titleHeight;
    if (grid->nFlags & INFOGRID_FLAG_HIDDEN)
        return 0;

    // Printing changes these globals, so they are saved here and restored once the rows are done.
    const unsigned font = Text_nCurFont;
    const float scale = Text_fScale;
    const ARGBf_t defaultColor = Text_DefaultColor;
    const int right = (grid->nFlags & INFOGRID_FLAG_RIGHT) != 0;
    // With W = 200 and fX = 320, the left edge is 220 when centred and 120 when right-justified.
    const float L = right ? grid->fX - W : grid->fX - W * 0.5f;
    // Rows go down by subtracting from this, so larger y is higher on the screen.
    float top = grid->fY + H * 0.5f;
    if (grid->pszTitle && !((grid->nFlags & INFOGRID_FLAG_TITLE_FLASH) && _FlashHidden()))
    {
        Text_DefaultColor = grid->TitleColor;
        _UseFont(grid->nTitleFont);
        Text_fScale = grid->fTitleScale * grid->fScale;
        text_PrintStr(L + (W - T) * 0.5f, top, grid->pszTitle);
    }
    // Taken off even while the title is flashed out, so the rows do not jump.
    top -= titleHeight;
    for (int r = 0; r < grid->nRows; r++)
    {
        const InfoGridRow_t* row = &grid->pRows[r];
        float pen = L;
        _UseFont(row->nFont);
        Text_fScale = row->fScale * grid->fScale;
        for (int c = 0; c < grid->nColumns && c < row->nColumns; c++)
        {
            const InfoGridCell_t* cell = &row->pCells[c];
            const float stored = grid->pfColumnWidths[c];
            // The measuring pass is over, so a fitted column now holds its widest cell and rows
            // line up. A cell 60 wide in a column of 100 is shifted by 20 when centred and by 40
            // when right-justified.
            const float w = stored < 0.0f ? -stored : stored;
            float offset = 0.0f;
            if (cell->nJustify == INFOGRID_JUSTIFY_CENTRE)
                offset = (w - cell->fWidth) * 0.5f;
            else if (cell->nJustify == INFOGRID_JUSTIFY_RIGHT)
                offset = w - cell->fWidth;
            if (cell->pszText && !((cell->nFlags & INFOGRID_CELL_FLASH) && _FlashHidden()))
            {
                Text_DefaultColor = cell->Color;
                text_PrintStr(pen + offset, top, cell->pszText);
            }
            // Advances past empty and flashed-out cells too, keeping later columns in place.
            pen += w;
        }
        top -= rowHeight[r];
    }
    Text_DefaultColor = defaultColor;
    _UseFont(font);
    Text_fScale = scale;

    if (grid->pBackground)
    {
        const unsigned aspect = (unsigned)grid->pBackground->TexInfo.aspectRatio;
        const float m = grid->fBackgroundMargin + 1.0f;
        // The quad is positioned by its centre, which for a right-justified grid lies half the
        // width left of fX.
        text_QueueQuad(right ? grid->fX - W * 0.5f : grid->fX, grid->fY, grid->pBackground, W * m, H * m,
                       (int)aspect, 0xFFFFFFu, 255, 1, 0);
    }
    return 0;
}
