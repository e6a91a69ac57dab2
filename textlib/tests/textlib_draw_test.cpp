// Tests of the text console drawn on the software 3D board.
//
// Drawing the console on the software 3D board: glyph pixels, redraw counts, painters, overlay
// transparency, the render state around the lock, the two start-up variants, and a picture of a screen.
#include "testsupport/buildpaths.h"
#include "testsupport/lowtest.h"
#include "textlib/font8x8.h"
#include "textlib/textlib_glide.h"
#include "textlib/tests/textlib_fixture.h"
#include "platform/tests/glide_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Expects the 8 x 8 glyph of c at cell (cx, cy) of the buffer, fg on the set bits and bg on the others.
static void ExpectGlyph(GrBuffer_t buffer, int cx, int cy, int c, FxU16 fg, FxU16 bg)
{
    const unsigned char* glyph = font8x8_get_char(c);
    for (int row = 0; row < 8; row++)
        for (int bit = 0; bit < 8; bit++)
        {
            const FxU16 want = (glyph[row] >> (7 - bit)) & 1 ? fg : bg;
            ASSERT_EQ(want, ConsoleTest::Pixel(buffer, cx * 8 + bit, cy * 8 + row))
                << "char " << c << " row " << row << " bit " << bit;
        }
}

TEST_F(ConsoleTest, DrawPaintsGlyphsIntoBothBuffers)
{
    textlib_ColorSet(0xF800, 0x001F);
    textlib_PosSet(3, 2);
    textlib_PutString("A\xC9");
    const int swaps = glidesim_SwapCount();
    textlib_Draw();
    EXPECT_EQ(swaps + 1, glidesim_SwapCount());
    EXPECT_EQ(1, Cell(3, 2).nRedraw);
    ExpectGlyph(GR_BUFFER_FRONTBUFFER, 3, 2, 'A', 0xF800, 0x001F);
    ExpectGlyph(GR_BUFFER_FRONTBUFFER, 4, 2, 0xC9, 0xF800, 0x001F); // the code page's corner
    textlib_Draw();
    EXPECT_EQ(0, Cell(3, 2).nRedraw);
    ExpectGlyph(GR_BUFFER_FRONTBUFFER, 3, 2, 'A', 0xF800, 0x001F);
    ExpectGlyph(GR_BUFFER_BACKBUFFER, 3, 2, 'A', 0xF800, 0x001F);
}

TEST_F(ConsoleTest, CellsWithoutARedrawCountAreLeftAlone)
{
    textlib_Put('B');
    textlib_Draw();
    textlib_Draw(); // both buffers have it; the count is spent
    grBufferClear(0x00FF00FF, 0, 0);
    textlib_Draw();
    EXPECT_NE(0xFFFF, Pixel(GR_BUFFER_FRONTBUFFER, 2, 1)) << "the cell was painted again";
    EXPECT_EQ(0, Cell(0, 0).nRedraw);
}

static std::vector<std::string> Painted;

// Paints its cell's 8 x 8 pixels with the character as the colour, one row of the buffer at a time.
static void _Painter(int x, int y, int nChar, unsigned short* pPixel)
{
    Painted.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(nChar));
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++)
            pPixel[row * (TEXTLIB_LINE_BYTES / 2) + col] = (unsigned short)nChar;
}

TEST_F(ConsoleTest, PaintersGetTheirCellAndPixelTwice)
{
    Painted.clear();
    textlib_PosSet(10, 20);
    textlib_CallbackSet(0x1234, _Painter);
    textlib_Draw();
    textlib_Draw();
    textlib_Draw();
    ASSERT_EQ((std::vector<std::string>{"10,20:4660", "10,20:4660"}), Painted);
    for (GrBuffer_t buffer : {GR_BUFFER_FRONTBUFFER, GR_BUFFER_BACKBUFFER})
    {
        EXPECT_EQ(0x1234, Pixel(buffer, 80, 160));
        EXPECT_EQ(0x1234, Pixel(buffer, 87, 167));
        EXPECT_NE(0x1234, Pixel(buffer, 88, 160));
    }
}

TEST_F(ConsoleTest, OverlayLeavesWhatIsUnderneathAndDoesNotSwap)
{
    textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 1);
    textlib_Clear();
    grBufferClear(0x0000FF00, 0, 0); // the game's picture: green
    const FxU16 green = Pixel(GR_BUFFER_BACKBUFFER, 0, 0);
    textlib_PosSet(1, 1);
    textlib_ColorSet(0xFFFF, 0x0000);
    textlib_Put('X');
    const int swaps = glidesim_SwapCount();
    textlib_Draw();
    EXPECT_EQ(swaps, glidesim_SwapCount());
    ExpectGlyph(GR_BUFFER_BACKBUFFER, 1, 1, 'X', 0xFFFF, 0x0000);
    EXPECT_EQ(green, Pixel(GR_BUFFER_BACKBUFFER, 0, 0));
    EXPECT_EQ(green, Pixel(GR_BUFFER_BACKBUFFER, 511, 399));
    EXPECT_EQ(green, Pixel(GR_BUFFER_BACKBUFFER, 16, 8));
}

TEST_F(ConsoleTest, DrawKeepsTheRenderState)
{
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grConstantColorValue(0x12345678);
    grDepthMask(FXFALSE);
    GrState before, after;
    grGlideGetState(&before);
    textlib_Put('s');
    textlib_Draw();
    grGlideGetState(&after);
    EXPECT_EQ(0, memcmp(&before, &after, sizeof before));
}

TEST_F(ConsoleTest, NoLockNoDrawing)
{
    textlib_Put('n');
    grSstWinClose();
    const int swaps = glidesim_SwapCount();
    textlib_Draw();
    EXPECT_EQ(swaps, glidesim_SwapCount());
    EXPECT_EQ(2, Cell(0, 0).nRedraw);
}

TEST_F(ConsoleTest, CellsBelowTheScreenAreNotDrawn)
{
    // A console of 60 rows on the 400-pixel screen: rows 50-59 have no pixels and keep their count.
    textlib_glide_SetScreenSize(64, 60, 1024);
    textlib_PosSet(0, 49);
    textlib_PutString("on");
    textlib_PosSet(0, 55);
    textlib_PutString("off");
    textlib_Draw();
    EXPECT_EQ(1, Cell(0, 49).nRedraw);
    EXPECT_EQ(2, Cell(0, 55).nRedraw);
}

TEST_F(ConsoleTest, HoldingTheBufferLocksItUntilReleased)
{
    const int address = textlib_ModeSet(TEXTLIB_MODE_HOLD, 1);
    ASSERT_NE(0, address);
    EXPECT_EQ(address, textlib_ModeSet(TEXTLIB_MODE_HOLD, 1)); // already held: the same address
    unsigned short* pPixels = (unsigned short*)(intptr_t)address;
    pPixels[5 * (TEXTLIB_LINE_BYTES / 2) + 7] = 0xABCD;
    EXPECT_EQ(address, textlib_ModeSet(TEXTLIB_MODE_HOLD, 0));
    EXPECT_EQ(0xABCD, Pixel(GR_BUFFER_BACKBUFFER, 7, 5));
    EXPECT_EQ(0, textlib_ModeSet(TEXTLIB_MODE_HOLD, 0));
}

// Start-up of the variants on a board in each state.
class ConsoleStartTest : public LowTest
{
  protected:
    void SetUp() override
    {
        glidesim_Reset();
        glidesim_SetTrace(1);
    }
    void TearDown() override
    {
        textlib_UnInit();
        glidesim_Reset();
    }
};

TEST_F(ConsoleStartTest, EmbeddedVariantOpensTheCabinetScreen)
{
    textlib_glide_tnt_ModuleOpen();
    ASSERT_EQ(0, textlib_Init());
    EXPECT_EQ(1, glidesim_TraceCount("grSstVidMode"));
    EXPECT_EQ(1, glidesim_TraceCount("grSstWinOpen"));
    EXPECT_EQ(512u, grSstScreenWidth());
    EXPECT_EQ(400u, grSstScreenHeight());
    int w, h;
    textlib_DimensionsGet(&w, &h);
    EXPECT_EQ(50, h);
    // Rows 48 and 49 are on the screen.
    textlib_PosSet(0, 49);
    textlib_ColorSet(0xFFFF, 0);
    textlib_Put(0xDB);
    textlib_Draw();
    EXPECT_EQ(0xFFFF, glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 0, 0));
    EXPECT_EQ(0, textlib_Init()); // started already: nothing happens
    EXPECT_EQ(1, glidesim_TraceCount("grSstWinOpen"));
}

// The board's own fixture opens the cabinet's 512 x 400 screen, as the engine's start does.
class ConsoleOnOpenScreenTest : public GlideBoardTest
{
};

TEST_F(ConsoleOnOpenScreenTest, EmbeddedVariantReusesAnOpenCabinetScreen)
{
    glidesim_SetTrace(1);
    textlib_glide_tnt_ModuleOpen();
    ASSERT_EQ(0, textlib_Init());
    EXPECT_EQ(0, glidesim_TraceCount("grSstWinOpen"));
    EXPECT_EQ(0, glidesim_TraceCount("grSstVidMode"));
    textlib_UnInit();
}

TEST_F(ConsoleStartTest, WindowVariantIs64By48)
{
    textlib_glide_win32_ModuleOpen();
    ASSERT_EQ(0, textlib_Init());
    EXPECT_EQ(0, glidesim_TraceCount("grSstVidMode"));
    EXPECT_EQ(384u, grSstScreenHeight());
    int w, h;
    textlib_DimensionsGet(&w, &h);
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);
}

TEST_F(ConsoleStartTest, NoBoardNoConsole)
{
    glidesim_SetHardware(nullptr);
    textlib_glide_tnt_ModuleOpen();
    EXPECT_NE(0, textlib_Init());
}

TEST_F(ConsoleStartTest, AScreenThatWillNotOpenFailsTheStart)
{
    glidesim_FailNextWinOpen();
    textlib_glide_tnt_ModuleOpen();
    EXPECT_NE(0, textlib_Init());
}

// A menu-like screen drawn and written as a picture for a person to look at.
TEST_F(ConsoleTest, ConsoleScreenPicture)
{
    textlib_ColorSet(0x8410, 0);
    textlib_Clear();
    textlib_PosSet(1, 6);
    textlib_ColorSet(0xFFFF, 0);
    textlib_PutRepeat(0xDC, 62);
    textlib_PosSet(1, 7);
    textlib_ColorSet(0x001F, 0xFFFF);
    textlib_PutRepeat(' ', 62);
    textlib_PosSet(2, 7);
    textlib_PutString("OPERATOR MENU");
    textlib_PosSet(1, 8);
    textlib_ColorSet(0xFFFF, 0);
    textlib_PutRepeat(0xDF, 62);
    const char* lines[] = {"START THE GAME", "GAME ADJUSTMENTS", "AUDITS", "DIAGNOSTICS"};
    for (int i = 0; i < 4; i++)
    {
        textlib_PosSet(2, 10 + i);
        textlib_ColorSet(i == 0 ? 0x07E0 : 0x8410, 0);
        textlib_printf("%c %s", i == 0 ? 0x10 : ' ', lines[i]);
    }
    textlib_ColorSet(0xFFFF, 0x0008);
    textlib_PosSet(19, 16);
    textlib_PutString("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    textlib_PosSet(19, 17);
    textlib_PutString("\xB3 ARE YOU SURE?  \xB3");
    textlib_PosSet(19, 18);
    textlib_PutString("\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    textlib_ColorSet(0xFFE0, 0);
    textlib_PosSet(2, 47);
    textlib_PutString("Use VOL- and VOL+ to select;");
    textlib_PosSet(2, 48);
    textlib_PutString("TEST to accept; CREDIT to cancel");
    textlib_PosSet(2, 30);
    textlib_ColorSet(0xFFFF, 0);
    textlib_PutString(
        "Code page: \x80\x81\x82\x83\x84\x85\x86\x87 \x94\x99\x9A \xA4\xA5 \xE1\xE3\xEA \xF1\xF8"
        " \x10\x11\x18\x19\x1A\x1B \xB0\xB1\xB2\xDB");
    textlib_Draw();

    const std::string path = buildpaths_Binary("textlib_console_screen.png");
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_GT(st.st_size, 1000);
    printf("console picture: %s\n", path.c_str());
    ExpectGlyph(GR_BUFFER_FRONTBUFFER, 2, 10, 0x10, 0x07E0, 0);
    ExpectGlyph(GR_BUFFER_FRONTBUFFER, 4, 10, 'S', 0x07E0, 0);
}
