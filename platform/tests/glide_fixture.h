// Test fixture for the software 3D board: a 512x400 lower-left screen, dithering off, and drawing helpers.
#pragma once

#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"

#include <gtest/gtest.h>

struct Rgb
{
    int r, g, b; // 5-6-5 fields
    bool operator==(const Rgb& o) const
    {
        return r == o.r && g == o.g && b == o.b;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

class GlideBoardTest : public ::testing::Test
{
  public:
    void SetUp() override
    {
        glidesim_Reset();
        grGlideInit();
        sst1VideoTimingStruct_Voodoo2 timing = {};
        timing.xDimension = 512;
        timing.yDimension = 400;
        grSstVidMode(0, &timing);
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        grDitherMode(GR_DITHER_DISABLE);
    }
    void TearDown() override
    {
        glidesim_Reset();
    }

    static GrVertex Vtx(float x, float y, float oow = 1.0f, FxU32 argb = 0xFFFFFFFF)
    {
        GrVertex v = {};
        v.x = x, v.y = y, v.oow = oow;
        v.a = (float)(argb >> 24), v.r = (float)((argb >> 16) & 0xFF);
        v.g = (float)((argb >> 8) & 0xFF), v.b = (float)(argb & 0xFF);
        return v;
    }
    // Axis-aligned rectangle x0 <= x < x1, y0 <= y < y1 as two triangles, one oow and colour.
    static void Rect(float x0, float y0, float x1, float y1, float oow = 1.0f, FxU32 argb = 0xFFFFFFFF)
    {
        GrVertex a = Vtx(x0, y0, oow, argb), b = Vtx(x1, y0, oow, argb), c = Vtx(x1, y1, oow, argb),
                 d = Vtx(x0, y1, oow, argb);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
    static FxU16 Px(int x, int y)
    {
        return glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
    }
    static Rgb RgbAt(int x, int y)
    {
        const FxU16 p = Px(x, y);
        return Rgb{p >> 11, (p >> 5) & 63, p & 31};
    }
    static FxU16 Depth(int x, int y)
    {
        return glidesim_ReadPixel(GR_BUFFER_AUXBUFFER, x, y);
    }
    // Colour from the constant colour alone.
    static void ConstantColor(FxU32 argb)
    {
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grConstantColorValue(argb);
    }
    // W-buffer with the given compare function and writes on.
    static void WBuffer(GrCmpFnc_t function)
    {
        grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
        grDepthBufferFunction(function);
        grDepthMask(FXTRUE);
    }
};
