// Tests the demo archive's game font and accent image as the game text draws them.
//
// The game font the build draws into the demo archive and its accent image, shown by the game text on the
// software board: phrase 61 and an accented phrase in each of the five languages, written as a PNG.
#include "gamecore/framework/stringtab.h"
#include "testsupport/lowtest.h"
#include "gamecore/text/text.h"
#include "gamecore/text/text_internal.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char FontArena[4u << 20];

class DemoFont : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        std::filesystem::copy_file(buildpaths_Binary("cabinet/NEWFONT.RAW"), root.host("c", "NEWFONT.RAW"));
        glidesim_Reset();
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        ASSERT_EQ(1, gameheap_ModuleInit(FontArena, sizeof FontArena, 0));
        obsys_ModuleInit();
        tmem_ModuleInit();
        tmem_Init();
        material_ModuleInit();
        gutil_ModuleInit();
        viewport_InitToFullScreen(400.0f, 0x38E3);
        r2file_ModuleInit();
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
    }
    void TearDown() override
    {
        r2file_Close();
        obsys_Reset();
        Obsys_Hooks = ObsysHooks_t{};
        init3dfx_Shutdown();
        glidesim_Reset();
        stringtab_SetLanguage(0);
    }

    // Lit pixels of the picture shown (redder than the background) in the box [x0, x1) x [y0, y1).
    static int Ink(float x0, float x1, float y0, float y1)
    {
        int n = 0;
        for (int y = (int)y0; y < (int)y1; y++)
            for (int x = (int)x0; x < (int)x1; x++)
                n += (glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y) >> 11) > 8;
        return n;
    }

    TempRoot root;
};

TEST_F(DemoFont, PhraseSixtyOneAndAccentsReadInEveryLanguage)
{
    ASSERT_EQ(1, text_ResetSystem()) << "the accent image is read";
    // Per language, a phrase with accent marks under phrase 61 (English has none).
    const unsigned accented[STRINGTAB_NUM_LANGUAGES] = {66, 7, 14, 16, 58};
    gutil_ClearFrameBuffer3(10, 20, 60);
    std::vector<TextLetter_t> marked, squashedOnly;
    for (unsigned l = 0; l < STRINGTAB_NUM_LANGUAGES; l++)
    {
        stringtab_SetLanguage(l);
        const float y = 392.0f - 78.0f * (float)l;
        GameText_t* title = text_gametext_AddStringEZ(*stringtab_GetPhrase(61), 256, y);
        GameText_t* line = text_gametext_AddStringEZ(*stringtab_GetPhrase(accented[l]), 256, y - 34);
        ASSERT_TRUE(title && line);
        for (GameText_t* t : {title, line})
        {
            t->fScale = t == title ? 0.62f : 0.5f;
            t->nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_CENTRE;
            t->nFlags |= GAMETEXT_FLAG_SHADOW;
            material_SetARGBf(&t->Color, 255, t == title ? 230 : 200, t == title ? 120 : 255, 255);
        }
    }
    text_gametext_Draw(0);
    ASSERT_GT(Text_nLetters, 200);
    for (int i = 0; i < Text_nLetters; i++)
        if (Text_pBuffer[i].bAccentString)
            (Text_pBuffer[i].nAccent == TEXT_ACCENT_NONE ? squashedOnly : marked).push_back(Text_pBuffer[i]);
    text_Flush();
    grBufferSwap(0);
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/text_phrase61.png";
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));

    // Every line carries ink over most of its width.
    for (unsigned l = 0; l < STRINGTAB_NUM_LANGUAGES; l++)
    {
        const float y = 392.0f - 78.0f * (float)l;
        EXPECT_GT(Ink(150, 360, y - 26, y), 600) << "phrase 61, language " << l << ", picture in " << path;
        EXPECT_GT(Ink(180, 330, y - 34 - 21, y - 34), 300) << "accented phrase, language " << l;
    }
    // Each marked letter carries its mark in the top of its box, above the squashed letter; letters of the
    // same strings without a mark leave that band empty.
    ASSERT_EQ(5u, marked.size()); // U umlaut, E acute twice, A grave, O acute
    ASSERT_GT(squashedOnly.size(), 20u);
    for (const TextLetter_t& l : marked)
        EXPECT_GT(Ink(l.fX, l.fX + l.fScale * l.nWidth, l.fY - 0.2f * l.fScale * 42, l.fY), 2)
            << "letter " << l.cChar << " with accent " << l.nAccent << " at " << l.fX << ", " << l.fY;
    for (const TextLetter_t& l : squashedOnly)
        EXPECT_EQ(0, Ink(l.fX + 1, l.fX + l.fScale * l.nWidth - 1, l.fY - 0.12f * l.fScale * 42, l.fY))
            << "letter " << l.cChar << " at " << l.fX << ", " << l.fY;
}
} // namespace
