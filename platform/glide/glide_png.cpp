// Pictures of the software 3D board: the front buffer, or any frame of its pixels, as an 8-bit RGB PNG.
#include "platform/glide/glide_internal.h"

#include <png.h>

#include <cstdio>
#include <vector>

// Converts 16-bit 5-6-5 pixels to RGB one row at a time and returns 0, or -1 on any failure, which
// can leave a partial file behind. nStride counts pixels, not bytes.
int glidesim_WritePngFrame(const char* pszPath, const FxU16* pPixels, int nWidth, int nHeight, int nStride,
                           int nOrigin)
{
    if (!pPixels || nWidth <= 0 || nHeight <= 0)
        return -1;
    FILE* f = fopen(pszPath, "wb");
    if (!f)
        return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    std::vector<png_byte> row((size_t)nWidth * 3);
    int result = -1;
    // A libpng error jumps back here with a nonzero value, so the block is skipped with result
    // still -1 and the clean-up below runs.
    if (info && !setjmp(png_jmpbuf(png)))
    {
        png_init_io(png, f);
        png_set_IHDR(png, info, (png_uint_32)nWidth, (png_uint_32)nHeight, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < nHeight; ++y)
        {
            // PNG stores the top row first: with a lower-left origin and 480 rows, y = 0 reads
            // frame row 479.
            const int frameRow = nOrigin == GR_ORIGIN_LOWER_LEFT ? nHeight - 1 - y : y;
            const FxU16* src = pPixels + (size_t)frameRow * nStride;
            for (int x = 0; x < nWidth; ++x)
            {
                row[x * 3 + 0] = (png_byte)glide_Expand5(src[x] >> 11);
                row[x * 3 + 1] = (png_byte)glide_Expand6((src[x] >> 5) & 63);
                row[x * 3 + 2] = (png_byte)glide_Expand5(src[x] & 31);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, NULL);
        result = 0;
    }
    png_destroy_write_struct(&png, info ? &info : NULL);
    // Closing writes out buffered data, so a full disk may show only here.
    if (fclose(f) != 0)
        result = -1;
    return result;
}

int glidesim_WritePng(const char* pszPath)
{
    const GlideBoard_t* bd = &Glide_board;
    if (!bd->bWasOpen)
        return -1;
    // Queued triangles may still be undrawn by the worker threads, so the pixels are read only
    // after this.
    glide_Flush(); // the front buffer's frame drawn
    return glidesim_WritePngFrame(pszPath, glide_Buffer(GR_BUFFER_FRONTBUFFER), bd->width, bd->height,
                                  bd->width, bd->origin);
}
