// A test fixture for the game text on the software board.
//
// Test fixture for the game text: the software 3D board open at 512 x 400 with texture memory and the render
// state, an arena, and a test archive holding a font texture "TGWFONTAI40" whose glyph cells are filled
// solid (so a letter's pixels show its box), with or without an accent image beside it.
#pragma once

#include "testsupport/lowtest.h"
#include "gamecore/framework/operator.h"
#include "gamecore/text/text.h"
#include "gamecore/text/text_internal.h"
#include "platform/glide/glidesim.h"
#include "testsupport/temproot.h"
#include "tools/fontgen.h"
#include "tools/r2gen.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class TextBoard : public LowTest
{
  protected:
    static constexpr unsigned kArenaSize = 4u << 20;
    static constexpr uint16_t kOpaqueWhite = 0xFFFF; // ARGB 4444
    static constexpr int kAccentRows = 4;            // rows of a test accent mark, from its cell's top

    void SetUp() override
    {
        glidesim_Reset();
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        gameheap_ModuleInit(Arena(), kArenaSize, 0);
        obsys_ModuleInit();
        tmem_ModuleInit();
        tmem_Init();
        material_ModuleInit();
        gutil_ModuleInit();
        viewport_InitToFullScreen(400.0f, 0x38E3);
        r2file_ModuleInit();
        xfm_Reset();             // no camera on the transform stack: one an earlier test left there is gone
        operator_SetLanguage(0); // English texts, whatever language a test before chose
        mark = obsys_StartFrame();
    }

    void TearDown() override
    {
        text_ResetGameTextLists(); // a test's own records, on its stack, leave the active list with it
        r2file_Close();
        obsys_Reset();
        Obsys_Hooks = ObsysHooks_t{};
        init3dfx_Shutdown();
        glidesim_Reset();
    }

    // Texels of a font texture whose glyph cells (all but the blank's) are opaque white; with accents also
    // the top kAccentRows rows of each accent mark's cell.
    static std::vector<uint16_t> SolidFont(bool accents)
    {
        std::vector<uint16_t> t(256 * 256, 0);
        const int h = Text_Font0Metrics.nHeight;
        for (int g = 0; g < TEXT_GLYPH_BLANK - 2; g++)
        {
            int left = Text_aFont0Glyphs[g].nPosition & 0xFF,
                row = Text_aFont0Glyphs[g].nPosition >> 8 & 0xFF;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < (int)Text_aFont0Glyphs[g].nWidth; x++)
                    t[(255 - row * h - y) * 256 + left + x] = kOpaqueWhite;
        }
        for (int a = 0; accents && a < TEXT_ACCENT_MARKS; a++)
            for (int y = 0; y < kAccentRows; y++)
                for (int x = 0; x < TEXT_ACCENT_WIDTH; x++)
                    t[(TEXT_ACCENT_TOP - y) * 256 + Text_aAccentColumn[a] + x] = kOpaqueWhite;
        return t;
    }

    // Forgets what was loaded and opens this archive as C:\TEST.R2.
    void Open(const r2gen::Archive& a)
    {
        r2file_Close();
        obsys_ReleaseFrame(mark);
        a.write(root.host("c", "TEST.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\test.r2"));
    }

    // Opens an archive with this font texture (none when empty) and writes the accent file ("" none: no
    // file), then runs the text reset as a mode launch does; its result.
    int Start(const std::vector<uint16_t>& font, const std::string& accentFile)
    {
        r2gen::Archive a;
        a.object("DNOTHING___", {1, 2, 3, 4});
        if (!font.empty())
            a.texture(TEXT_FONT0_NAME, 256, 256, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(font));
        Open(a);
        std::filesystem::remove(root.host("c", "NEWFONT.RAW"));
        if (!accentFile.empty())
            root.write("c", "NEWFONT.RAW", accentFile);
        int accents = text_ResetSystem();
        text_Flush();
        Clear();
        return accents;
    }

    // The solid font with the solid accent marks available.
    int StartSolid(bool accents = true)
    {
        return Start(SolidFont(false), accents ? Bytes(r2gen::FontAccentFile(SolidFont(true))) : "");
    }

    static std::string Bytes(const std::vector<uint8_t>& v)
    {
        return std::string(v.begin(), v.end());
    }

    static void Clear()
    {
        gutil_ClearFrameBuffer3(0, 0, 0);
    }

    // The back buffer's pixel at (x, y), origin at the lower left, as 8-bit red, green, blue brightness.
    static int Red(int x, int y)
    {
        FxU16 p = glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
        return (p >> 11) * 255 / 31;
    }

    static bool Lit(int x, int y)
    {
        return glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y) != 0;
    }

    // The lit columns of row y between x0 and x1 as a string of '#' and '.'.
    static std::string Row(int y, int x0, int x1)
    {
        std::string s;
        for (int x = x0; x < x1; x++)
            s += Lit(x, y) ? '#' : '.';
        return s;
    }

    // The lit rows of column x between y0 and y1, top (y1 - 1) first.
    static std::string Column(int x, int y0, int y1)
    {
        std::string s;
        for (int y = y1 - 1; y >= y0; y--)
            s += Lit(x, y) ? '#' : '.';
        return s;
    }

    static unsigned char* Arena()
    {
        alignas(16) static unsigned char arena[kArenaSize];
        return arena;
    }

    TempRoot root;
    unsigned mark = 0;
};
