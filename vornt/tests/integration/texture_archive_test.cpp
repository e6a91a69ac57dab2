// Tests textures loaded from a written archive and drawn.
//
// Textures from a written archive: the object loader hands T and M objects to texture memory, they draw as
// stored, and a texture the board cannot take is left out while everything else loads.
#include "vornt/tests/archive_fixture.h"
#include "vornt/tests/board_fixture.h"

#include <cstring>

namespace
{
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

// Board and archive together: the engine's start-up opens the board, texture memory takes the loads.
class TextureArchive : public ArchiveTest, protected Board
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        Stop();
        ArchiveTest::TearDown();
    }
    // The screen square [x0, x1) x [y0, y1) drawn with the texture.
    static void Draw(TexDef_t* tex, float x0, float y0, float x1, float y1)
    {
        material_PushState();
        tmem_Select(tex);
        tmem_SetTileMode(tex, 0, 0);
        DrawSquare(x0, y0, x1, y1);
        material_PopState(1);
    }
    static FxU16 Pixel(int x, int y)
    {
        return glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
    }
};

// Quadrants of a square texture: red, green along s; blue, white above them.
uint32_t _Quadrants(uint32_t, uint32_t x, uint32_t y, uint32_t side)
{
    static const uint16_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    return colours[(y >= side / 2) * 2 + (x >= side / 2)];
}

TEST_F(TextureArchive, TexturesLoadFromTheArchiveIntoTextureMemoryAndDraw)
{
    r2gen::Archive a;
    a.texture("TQUAD____A0", 8, 8, GR_TEXFMT_RGB_565,
              r2gen::Texels('T', 8, 8, GR_TEXFMT_RGB_565,
                            [](uint32_t l, uint32_t x, uint32_t y) { return _Quadrants(l, x, y, 8); }));
    static const uint16_t levelColour[] = {kRed, kGreen, kBlue, kWhite, kRed};
    a.texture("MLEVELS__A0", 16, 16, GR_TEXFMT_RGB_565,
              r2gen::Texels('M', 16, 16, GR_TEXFMT_RGB_565,
                            [](uint32_t level, uint32_t, uint32_t) { return levelColour[level]; }));
    a.texture("TPAL_____K0", 4, 4, GR_TEXFMT_P_8, std::vector<uint8_t>(16, 1), {0xFF000000, 0xFF00FF00});
    ASSERT_EQ(0, ArchiveTest::Open(a));

    TexDef_t* quad = (TexDef_t*)obsys_Load("TQUAD____A0");
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(quad, tmem_FindTexture("TQUAD____A0"));
    EXPECT_EQ(0, quad->nTmuLoadIndex); // 'A' in place 9: unit 0
    TexDef_t* levels = (TexDef_t*)obsys_Load("MLEVELS__A0");
    ASSERT_NE(nullptr, levels);
    EXPECT_EQ(TMEM_SPLIT, levels->nTmuLoadIndex);
    TexDef_t* pal = (TexDef_t*)obsys_Load("TPAL_____K0");
    ASSERT_NE(nullptr, pal);
    EXPECT_EQ(1, pal->nTmuLoadIndex);

    Draw(quad, 0, 0, 32, 32);
    EXPECT_EQ(kRed, Pixel(4, 4));
    EXPECT_EQ(kGreen, Pixel(28, 4));
    EXPECT_EQ(kBlue, Pixel(4, 28));
    EXPECT_EQ(kWhite, Pixel(28, 28));
    Draw(levels, 64, 0, 96, 32); // magnified: the largest level
    EXPECT_EQ(kRed, Pixel(80, 16));
    Draw(pal, 128, 0, 136, 8);
    EXPECT_EQ(kGreen, Pixel(132, 4));
}

TEST_F(TextureArchive, ATextureTheBoardCannotTakeIsLeftOutAndTheRestLoads)
{
    r2gen::Archive a;
    a.texture("TGOOD____A0", 2, 2, GR_TEXFMT_RGB_565, std::vector<uint8_t>(8, 0xFF));
    // Written past the writer's checks: an NCC format the board does not decode, and a size it cannot take.
    a.object("TYIQ_____A0", r2gen::TextureData(2, 2, GR_TEXFMT_AYIQ_8422, std::vector<uint8_t>(8)));
    a.object("TWIDE____A0", r2gen::TextureData(16, 1, GR_TEXFMT_RGB_565, std::vector<uint8_t>(32)));
    a.object("XUSES____00", r2gen::Bytes().u32(0).u32(0).u32(0).v)
        .ref("TGOOD____A0", 0)
        .ref("TYIQ_____A0", 4)
        .ref("TWIDE____A0", 8);
    ASSERT_EQ(0, ArchiveTest::Open(a));
    const int mark = tmem_obsys_GetBlock();
    const char* user = (const char*)obsys_Load("XUSES____00");
    ASSERT_NE(nullptr, user);
    EXPECT_EQ((unsigned)(uintptr_t)tmem_FindTexture("TGOOD____A0"), Word(user, 0));
    EXPECT_NE(0u, Word(user, 0));
    EXPECT_EQ(0u, Word(user, 4));
    EXPECT_EQ(0u, Word(user, 8));
    EXPECT_TRUE(PrintLog::Printed("TYIQ_____A0 has texel format 9"));
    EXPECT_TRUE(PrintLog::Printed("TWIDE____A0 is not a valid texture"));
    EXPECT_EQ(mark + 1, tmem_obsys_GetBlock());
}
} // namespace
