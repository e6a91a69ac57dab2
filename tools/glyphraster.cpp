// The glyph rasterizer: coverage of an outline's pixels by signed areas, the same on every build.
//
// The glyph rasterizer: the outline's curves cut into lines, and each line's signed area spread over the
// pixels it crosses; a running sum along each row gives every pixel's coverage (non-zero winding, as the font
// library fills). Plain double arithmetic throughout, so every build draws the same coverage.
#include "tools/glyphraster.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace glyphraster
{
namespace
{
// The accumulation buffer of one glyph: a row has one spare cell on the right for a line's spill.
struct Raster
{
    int width = 0, height = 0;
    double originX = 0, originY = 0; // the bitmap's left and top in outline pixels (y upward)
    std::vector<double> acc;
    double penX = 0, penY = 0; // in bitmap pixels, y downward

    void to(double x, double y)
    {
        penX = x - originX, penY = originY - y;
    }

    // Adds the signed area of the line from the pen to (x, y), both in outline pixels; moves the pen.
    void line(double x, double y)
    {
        double x0 = penX, y0 = penY;
        to(x, y);
        double x1 = penX, y1 = penY;
        if (y0 == y1)
            return;
        double dir = 1.0;
        if (y0 > y1)
            std::swap(x0, x1), std::swap(y0, y1), dir = -1.0;
        const double dxdy = (x1 - x0) / (y1 - y0);
        double xAt = y0 < 0 ? x0 - y0 * dxdy : x0;
        const int first = std::max(0, (int)std::floor(y0));
        const int end = std::min(height, (int)std::ceil(y1));
        for (int row = first; row < end; row++)
        {
            const double dy = std::min((double)row + 1, y1) - std::max((double)row, y0);
            const double xNext = xAt + dxdy * dy;
            const double d = dy * dir;
            double* cells = &acc[(size_t)row * (size_t)(width + 2)];
            const double lo = std::min(xAt, xNext), hi = std::max(xAt, xNext);
            const double loFloor = std::floor(lo), hiCeil = std::ceil(hi);
            const int i0 = std::clamp((int)loFloor, 0, width), i1 = std::clamp((int)hiCeil, 0, width + 1);
            if (i1 <= i0 + 1)
            {
                // Within one cell: the share right of the line's mean x goes to the next cell.
                const double mid = std::clamp(0.5 * (xAt + xNext) - loFloor, 0.0, 1.0);
                cells[i0] += d - d * mid;
                cells[std::min(i0 + 1, width + 1)] += d * mid;
            }
            else
            {
                const double s = 1.0 / (hi - lo);
                const double f0 = lo - loFloor, f1 = hi - hiCeil + 1.0;
                const double a0 = 0.5 * s * (1.0 - f0) * (1.0 - f0), am = 0.5 * s * f1 * f1;
                cells[i0] += d * a0;
                if (i1 == i0 + 2)
                    cells[i0 + 1] += d * (1.0 - a0 - am);
                else
                {
                    const double a1 = s * (1.5 - f0);
                    cells[i0 + 1] += d * (a1 - a0);
                    for (int i = i0 + 2; i < i1 - 1; i++)
                        cells[i] += d * s;
                    const double a2 = a1 + (double)(i1 - i0 - 3) * s;
                    cells[i1 - 1] += d * (1.0 - a2 - am);
                }
                cells[i1] += d * am;
            }
            xAt = xNext;
        }
    }
};

// Points of the outline in 1/64 pixels to outline pixels.
double _Px(FT_Pos v)
{
    return (double)v / 64.0;
}

// Lines a curve is cut into for the second difference (dx, dy) of its control points: enough that none strays
// a tenth of a pixel from the curve.
int _Pieces(double dx, double dy)
{
    return std::clamp(1 + (int)std::sqrt(std::sqrt(dx * dx + dy * dy) * 2.5), 1, 64);
}

int _MoveTo(const FT_Vector* to, void* user)
{
    Raster* r = (Raster*)user;
    r->to(_Px(to->x), _Px(to->y));
    return 0;
}

int _LineTo(const FT_Vector* to, void* user)
{
    ((Raster*)user)->line(_Px(to->x), _Px(to->y));
    return 0;
}

int _ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    Raster* r = (Raster*)user;
    const double x0 = r->penX + r->originX, y0 = r->originY - r->penY;
    const double cx = _Px(control->x), cy = _Px(control->y), x2 = _Px(to->x), y2 = _Px(to->y);
    const int n = _Pieces(x0 - 2 * cx + x2, y0 - 2 * cy + y2);
    for (int i = 1; i <= n; i++)
    {
        const double t = (double)i / n, u = 1.0 - t;
        r->line(u * u * x0 + 2 * u * t * cx + t * t * x2, u * u * y0 + 2 * u * t * cy + t * t * y2);
    }
    return 0;
}

int _CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    Raster* r = (Raster*)user;
    const double x0 = r->penX + r->originX, y0 = r->originY - r->penY;
    const double ax = _Px(c1->x), ay = _Px(c1->y), bx = _Px(c2->x), by = _Px(c2->y);
    const double x3 = _Px(to->x), y3 = _Px(to->y);
    const double dx0 = x0 - 2 * ax + bx, dy0 = y0 - 2 * ay + by, dx1 = ax - 2 * bx + x3,
                 dy1 = ay - 2 * by + y3;
    const bool first = dx0 * dx0 + dy0 * dy0 > dx1 * dx1 + dy1 * dy1;
    const int n = _Pieces(1.5 * (first ? dx0 : dx1), 1.5 * (first ? dy0 : dy1));
    for (int i = 1; i <= n; i++)
    {
        const double t = (double)i / n, u = 1.0 - t;
        const double k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
        r->line(k0 * x0 + k1 * ax + k2 * bx + k3 * x3, k0 * y0 + k1 * ay + k2 * by + k3 * y3);
    }
    return 0;
}
} // namespace

bool Draw(FT_Face face, unsigned long c, Bitmap* out)
{
    *out = Bitmap{};
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP) || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline* outline = &face->glyph->outline;
    out->advance = face->glyph->advance.x;
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // The bitmap covers the control box on whole pixels, as the font library's does.
    const FT_Pos left = box.xMin & ~63, bottom = box.yMin & ~63;
    const FT_Pos right = (box.xMax + 63) & ~63, top = (box.yMax + 63) & ~63;
    out->left = (int)(left >> 6);
    out->top = (int)(top >> 6);
    out->width = (unsigned)((right - left) >> 6);
    out->rows = (unsigned)((top - bottom) >> 6);
    if (!out->width || !out->rows)
        return true;
    Raster r;
    r.width = (int)out->width, r.height = (int)out->rows;
    r.originX = (double)out->left, r.originY = (double)out->top;
    r.acc.assign((size_t)(r.width + 2) * (size_t)r.height, 0.0);
    const FT_Outline_Funcs funcs = {_MoveTo, _LineTo, _ConicTo, _CubicTo, 0, 0};
    if (FT_Outline_Decompose(outline, &funcs, &r))
        return false;
    out->coverage.resize((size_t)out->width * out->rows);
    for (int row = 0; row < r.height; row++)
    {
        double sum = 0;
        for (int x = 0; x < r.width; x++)
        {
            sum += r.acc[(size_t)row * (size_t)(r.width + 2) + (size_t)x];
            out->coverage[(size_t)row * out->width + (size_t)x] =
                (uint8_t)std::lround(std::min(std::fabs(sum), 1.0) * 255.0);
        }
    }
    return true;
}
} // namespace glyphraster
