// A test fixture that opens the software 3D board and offers drawing and texturing helpers.
//
// Test fixture for the software 3D board: a 512x400 lower-left screen, dithering off, and drawing and
// texturing helpers.
#pragma once

#include "testsupport/lowtest.h"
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

class GlideBoardTest : public LowTest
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
    // Textured vertex: s and t in 256 units at the vertex, stored as s/w and t/w for both units.
    static GrVertex TexVtx(float x, float y, float s, float t, float oow = 1.0f, FxU32 argb = 0xFFFFFFFF)
    {
        GrVertex v = Vtx(x, y, oow, argb);
        for (GrTmuVertex& u : v.tmuvtx)
            u.sow = s * oow, u.tow = t * oow;
        return v;
    }
    // Rectangle x0 <= x < x1, y0 <= y < y1 with s from s0 to s1 across and t from t0 to t1 up.
    static void TexRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                        float oow = 1.0f)
    {
        GrVertex a = TexVtx(x0, y0, s0, t0, oow), b = TexVtx(x1, y0, s1, t0, oow);
        GrVertex c = TexVtx(x1, y1, s1, t1, oow), d = TexVtx(x0, y1, s0, t1, oow);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
    // Downloads a chain (all levels of info, largest first) to unit tmu at start and makes it the source.
    static void LoadTexture(GrChipID_t tmu, FxU32 start, GrTexInfo info, const void* data,
                            FxU32 evenOdd = GR_MIPMAPLEVELMASK_BOTH)
    {
        info.data = const_cast<void*>(data);
        grTexDownloadMipMap(tmu, start, evenOdd, &info);
        grTexSource(tmu, start, evenOdd, &info);
    }
    // Colour and alpha straight from the texture.
    static void TextureColor()
    {
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    // W-buffer with the given compare function and writes on.
    static void WBuffer(GrCmpFnc_t function)
    {
        grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
        grDepthBufferFunction(function);
        grDepthMask(FXTRUE);
    }
};
