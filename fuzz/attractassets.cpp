// Fuzz target for attract mode's and initials entry's archive objects.
//
// Fuzz target: attract mode's and initials entry's archive objects: every picture of their tables with its
// aspect code, the marquee font with a marquee drawn, the credits script parsed and rolled and the credits
// music read and checked.
#include "fuzz/fuzz_archive.h"
#include "tools/r2build.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/credits.h"
#include "gamecore/frontend/initials.h"
#include "gamecore/frontend/marquis.h"
#include "gamecore/text/text.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/ATTRACT.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartPictureLoader();
    text_ModuleInit();
    camera_ModuleInit();
    credits_ModuleInit();
    if (r2file_OpenForRead("c:\\attract.r2") == 0)
    {
        unsigned mark = obsys_StartFrame();
        void* memory = sysmem_StartFrame();
        attract_ClearAssetFlags();
        attract_LoadAssets(0xF, -1);
        for (int row = 0; row < ATTRACT_NUM_ASSETS; row++)
        {
            FUZZ_CHECK(Attract_aAsset[row].nAspect <= 6 ||
                       Attract_aAsset[row].nAspect == ATTRACT_ASPECT_NONE);
            attract_Draw2DAssetEZ(row, 0.0f, 399.0f);
        }
        initials_LoadAssets();
        for (int n = 0; n < INITIALS_NUM_ASSETS; n++)
        {
            FUZZ_CHECK(initials_AssetAspect(n) >= -1 && initials_AssetAspect(n) <= 6);
            initials_DrawAsset(n, 256.0f, 155.0f, 8.0f, 1);
        }
        initials_ForgetAssets();
        marquis_ModuleInit();
        const Vec3_t corners[4] = {{{-99.0f, 60.0f, 250.0f}},
                                   {{98.0f, 60.0f, 250.0f}},
                                   {{98.0f, 40.0f, 250.0f}},
                                   {{-99.0f, 40.0f, 250.0f}}};
        Marquis_t* m = marquis_New(corners, 13.5f, 32);
        if (m)
        {
            marquis_Camspace(m);
            marquis_SetText(m, "BEST ^eTIMES 1a");
            marquis_SetPos(m, marquis_GetPosToCenter(m));
            marquis_Draw(m);
        }
        if (credits_CreditsInit() == 0)
        {
            for (int frame = 0; frame < 400 && !credits_Work(); frame++)
                text_gametext_Work();
            credits_UnInit();
        }
        attract_UnloadAssets(0xF, -1);
        sysmem_fReleaseFrame(memory);
        obsys_ReleaseFrame(mark);
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // A credits script using every keyword, a short music object, a picture and the marquee font.
    r2gen::Archive a;
    std::string script = "# credits\nSpeed 20\nColor 300 -5 128 255\nSize 0.5\nSeparation 4\nSignal 1 1\n"
                         "Text TRELVANE        CREW\nSignal 0 200\nText THE END\n";
    a.object("X_CREDITS__", std::vector<uint8_t>(script.begin(), script.end())).asText();
    std::vector<int16_t> tone = r2gen::Tone(440.0, 44100, 2000, 8000);
    a.object("S_CREDITS2_", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
    a.texture("TW_STR1_A90", 256, 256, GR_TEXFMT_RGB_565, std::vector<uint8_t>(256 * 256 * 2, 0x40));
    a.texture("TW_BULB_A10", 16, 16, GR_TEXFMT_RGB_565, std::vector<uint8_t>(16 * 16 * 2, 0x21));
    a.texture("T_WINI1_A10", 64, 32, GR_TEXFMT_RGB_565, std::vector<uint8_t>(64 * 32 * 2, 0x30));
    a.texture("MSTSTAR1T20", 256, 256, GR_TEXFMT_ARGB_4444,
              std::vector<uint8_t>(r2gen::TexelBytes('M', 256, 256, GR_TEXFMT_ARGB_4444), 0xFF));
    seeds->push_back({"attract", fuzz_ArchiveInput(a)});
    r2gen::Archive odd;
    odd.object("X_CREDITS__", std::vector<uint8_t>{'T', 'e', 'x', 't', ' ', '%', 's'});
    odd.object("S_CREDITS2_", std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4});
    seeds->push_back({"odd", fuzz_ArchiveInput(odd)});
    // The pictures as the demo archive draws them: an opaque title tile through its palette, a logo with
    // alpha, the marquee font with its mip chain, a symbol of blocks and the tyre.
    r2gen::Archive drawn;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription("picture TW_STR1_A90 size=64,64\n"
                                                "    gradient E07020 301050\n"
                                                "    text 32 32 20 F0C020 \"TRELVANE\"\n"
                                                "picture TW_LOGO_A10 size=64,16\n"
                                                "    bar 0 2 64 12 A0000000\n"
                                                "picture MSTSTAR1T20 size=256,256\n"
                                                "    text 16 16 26 FFFFFF \"A\"\n"
                                                "glyphmodel GWWINIT00P0 symbol=A\n"
                                                "tyre GWWWHEEL_P0 segments=8\n",
                                                "seed.r2d", "."),
                        drawn, files);
    seeds->push_back({"drawn", fuzz_ArchiveInput(drawn)});
}
