// Tests that the front end's content in the demo archive loads with the game's own loaders.
//
// The front end's content in the demo archive the build writes: attract mode's pictures, the selection
// screens' models and pictures in every language with their volumes and sounds, and initials entry's
// symbols, tyre and sounds, and the race HUD's pictures and sounds, each loaded by the game's own loaders.
#include "gamecore/frontend/attract_internal.h"
#include "testsupport/lowtest.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/hud/hud.h"
#include "gamecore/text/text.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
alignas(16) unsigned char FrontArena[24u << 20];

class DemoFrontEnd : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        glidesim_Reset();
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        ASSERT_EQ(1, gameheap_ModuleInit(FrontArena, sizeof FrontArena, 0));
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
    }

    // A texture the board can draw as a quad: sides of 8 to 256 texels at most 8:1 apart.
    static ::testing::AssertionResult Drawable(const char* name)
    {
        if (!obsys_ObjectExists(name))
            return ::testing::AssertionFailure() << name << " is not in the archive";
        const TexDef_t* t = (const TexDef_t*)obsys_Load(name);
        if (!t)
            return ::testing::AssertionFailure() << name << " does not load as a texture";
        const unsigned w = t->nWidth, h = t->nHeight, lo = w < h ? w : h, hi = w < h ? h : w;
        if (lo < 8 || hi > 256 || hi / lo > 8 || (w & (w - 1)) || (h & (h - 1)))
            return ::testing::AssertionFailure() << name << " is " << w << "x" << h;
        return ::testing::AssertionSuccess();
    }
    TempRoot root;
};

TEST_F(DemoFrontEnd, EveryAttractPictureLoadsWithAnAspectTheScreensDraw)
{
    attract_UnloadAssets(0xFFFF, -1);
    unsigned mark = obsys_StartFrame();
    ASSERT_EQ(1, attract_LoadAssets(ATTRACT_GROUP_SCREENS | ATTRACT_GROUP_DEMO | ATTRACT_GROUP_CHROMA, -1));
    for (int i = 0; i < ATTRACT_NUM_ASSETS; i++)
    {
        const AttractAsset_t& a = Attract_aAsset[i];
        EXPECT_TRUE(a.nFlags & 1) << "row " << i << " " << a.szName;
        EXPECT_LT(a.nAspect, 7) << "row " << i << " " << a.szName;
    }
    attract_UnloadAssets(0xFFFF, -1);
    obsys_ReleaseFrame(mark);
    // The marquee's font: the 256 x 256 sheet of 32 x 32 cells.
    const TexDef_t* font = (const TexDef_t*)obsys_Load("MSTSTAR1T20");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(256u, font->nWidth);
    EXPECT_EQ(256u, font->nHeight);
}

TEST_F(DemoFrontEnd, TheTitleScreenIsDrawnWholeAcrossItsFourTiles)
{
    attract_ScreensInit();
    attract_UnloadAssets(0xFFFF, -1);
    ASSERT_EQ(1, attract_LoadAssets(ATTRACT_GROUP_SCREENS, -1));
    attract_DrawBackground(1, 255, 255, 1);
    grBufferSwap(0);
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/attract_title.png";
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    attract_UnloadAssets(0xFFFF, -1);
    // The road's white dashes lie across the two lower tiles, which run off the screen's bottom and right
    // edges: each dash where it was drawn, the road dark around it.
    // Rows count from the top of the picture; the board's from the bottom of the 400-row screen.
    auto white = [](int x, int row)
    {
        const unsigned p = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - row);
        return (p >> 11) >= 28 && ((p >> 5) & 63) >= 56 && (p & 31) >= 28;
    };
    for (int x0 : {40, 160, 292, 412})
    {
        EXPECT_TRUE(white(x0 + 30, 343)) << "dash at " << x0 << ", picture in " << path;
        EXPECT_FALSE(white(x0 + 30, 330)) << "road above the dash at " << x0;
        EXPECT_FALSE(white(x0 - 10, 343)) << "road before the dash at " << x0;
    }
}

TEST_F(DemoFrontEnd, EverySelectionRowIsThereInEachLanguageWithAndWithoutAdultMode)
{
    int models = 0, pictures = 0;
    for (unsigned language = 0; language < 5; language++)
        for (int adult = 0; adult < 2; adult++)
        {
            // One screen set at a time, as the selection screens load them.
            unsigned mark = obsys_StartFrame();
            for (int row = 0; row < WRAPPER_NUM_ASSETS; row++)
            {
                char name[12];
                wrapper_AssetName(row, wrapper_NationalityFor(language), adult, name);
                if (name[0] == 'G')
                {
                    void* ob = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
                    ASSERT_NE(nullptr, ob) << name;
                    EXPECT_TRUE(obsys_IsObjectData(ob, 'G')) << name;
                    models++;
                }
                else
                {
                    EXPECT_TRUE(Drawable(name)) << "row " << row << " language " << language;
                    pictures++;
                }
            }
            obsys_ReleaseFrame(mark);
        }
    EXPECT_EQ(5 * 2 * 12, models);
    EXPECT_EQ(5 * 2 * (WRAPPER_NUM_ASSETS - 12), pictures);
}

// The track and truck screens' pieces where the selection screens put them: each choice's button (and the
// lock) centred at the fan menu's slots, the rating bulbs at (200, 284), (257, 284) and (315, 284), the
// highlight frame at a slot. On the screen, and no two neighbours over each other.
TEST_F(DemoFrontEnd, TheFanMenusButtonsBulbsAndHighlightFitTheirPlaces)
{
    struct Box
    {
        float x0, y0, x1, y1;
        std::string what;
    };
    auto at = [](int row, float x, float y, const std::string& what)
    {
        char name[12];
        wrapper_AssetName(row, wrapper_NationalityFor(0), 1, name);
        const TexDef_t* t = (const TexDef_t*)obsys_Load(name);
        EXPECT_NE(nullptr, t) << name;
        const float w = t ? (float)t->nWidth : 0.0f, h = t ? (float)t->nHeight : 0.0f;
        return Box{x - w / 2, y - h / 2, x + w / 2, y + h / 2, what + " (" + name + ")"};
    };
    auto over = [](const Box& a, const Box& b)
    { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; };
    unsigned mark = obsys_StartFrame();
    std::vector<int> buttons{32}; // the lock
    for (int row = 57; row <= 68; row++)
        buttons.push_back(row);
    for (int row = 77; row <= 84; row++)
        buttons.push_back(row);
    const float(*slot)[2] = Wrapper_afMenuChoicePosition;
    for (int s = 0; s < 8; s++)
        for (int row : buttons)
        {
            const Box b = at(row, slot[s][0], slot[s][1], "slot " + std::to_string(s));
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= 512 && b.y1 <= 400)
                << b.what << " leaves the screen";
            if (s < 7)
                for (int next : buttons)
                {
                    const Box n = at(next, slot[s + 1][0], slot[s + 1][1], "slot " + std::to_string(s + 1));
                    EXPECT_FALSE(over(b, n)) << b.what << " over " << n.what;
                }
            for (auto [bulb, x] : {std::pair{33, 315.0f}, {34, 257.0f}, {35, 200.0f}})
            {
                const Box l = at(bulb, x, 284.0f, "bulb");
                EXPECT_FALSE(over(b, l)) << b.what << " under " << l.what;
            }
            for (int other = 0; other < 8; other++)
                if (other == s - 1 || other == s + 1)
                {
                    const Box h = at(52, slot[other][0], slot[other][1], "highlight");
                    EXPECT_FALSE(over(b, h)) << b.what << " under the " << h.what << " of slot " << other;
                }
        }
    obsys_ReleaseFrame(mark);
}

TEST_F(DemoFrontEnd, TheCreditsRollHasItsScriptBackdropAndMusic)
{
    for (const char* name : {"TW_CRS1_A10", "TW_CRS2_A10", "TW_CRS3_A10", "TW_CRS4_A10"})
        EXPECT_TRUE(Drawable(name));
    ASSERT_TRUE(obsys_ObjectExists("X_CREDITS__"));
    const unsigned scriptSize = obsys_GetObjectSize("X_CREDITS__");
    const char* script = (const char*)obsys_Load("X_CREDITS__");
    ASSERT_NE(nullptr, script);
    const std::string text(script, scriptSize);
    for (const char* keyword :
         {"Speed ", "Color ", "Size ", "Separation ", "Signal 0 ", "Signal 1 ", "Text "})
        EXPECT_NE(std::string::npos, text.find(keyword)) << keyword;
    // The music: its byte count, even and the rest of the object, then at most 30 s of 16-bit mono at 44,100
    // Hz.
    const unsigned size = obsys_GetObjectSize("S_CREDITS2_");
    const uint8_t* music = (const uint8_t*)obsys_Load("S_CREDITS2_");
    ASSERT_NE(nullptr, music);
    const unsigned bytes = music[0] | music[1] << 8 | music[2] << 16 | (unsigned)music[3] << 24;
    EXPECT_EQ(0u, bytes % 2);
    EXPECT_LE(bytes, size - 4);
    EXPECT_GT(bytes, 44100u * 2 * 5);
    EXPECT_LE(bytes, 44100u * 2 * 30);
}

TEST_F(DemoFrontEnd, TheSelectionVolumesReadFromTheirRecord)
{
    ASSERT_EQ(1, wrapper_ReadInfo());
    EXPECT_EQ(200.0f, WrapperInfo.fMusic);
    EXPECT_EQ(255.0f, WrapperInfo.fConfirm);
    EXPECT_EQ(220.0f, WrapperInfo.fPing);
}

TEST_F(DemoFrontEnd, InitialsEntryFindsEveryDistinctSymbolAndItsTyre)
{
    std::string previous;
    for (int i = 0; i < 47; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "GWWINIT%02dP0", i);
        void* ob = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
        ASSERT_NE(nullptr, ob) << name;
        EXPECT_TRUE(obsys_IsObjectData(ob, 'G')) << name;
    }
    void* tyre = obsys_ObjectExists("GWWWHEEL_P0") ? obsys_Load("GWWWHEEL_P0") : nullptr;
    ASSERT_NE(nullptr, tyre);
    EXPECT_TRUE(obsys_IsObjectData(tyre, 'G'));
    for (const char* name : {"T_WINI1_A10", "T_WINI2_A10", "T_WINI3_A10", "T_WINI4_A10", "TW_CHMP_A10",
                             "TW_CHMP_A11", "TW_LAPS_A10", "TW_LAPS_A11", "TW_HSPB_A10", "TW_HSPC_A10"})
        EXPECT_TRUE(Drawable(name));
}

TEST_F(DemoFrontEnd, EveryHudRowLoadsWithItsAspectInMilesAndInKilometres)
{
    mproc_ModuleInit();
    text_ModuleInit();
    const int savedMph = OperatorSettings.bShowMilesPerHour;
    for (int mph : {1, 0})
    {
        OperatorSettings.bShowMilesPerHour = mph;
        unsigned mark = obsys_StartFrame();
        void* memory = sysmem_StartFrame();
        hud_ModuleInit();
        hud_InitHud();
        for (int row = 0; row < HUD_NUM_ASSETS; row++)
        {
            const HudAsset_t& a = Hud_Asset[row];
            EXPECT_TRUE(a.nFlags & HUD_ASSET_LOADED) << "row " << row << " " << a.szName << " mph " << mph;
            EXPECT_GE(a.nAspect, 0) << a.szName;
            EXPECT_LE(a.nAspect, 6) << a.szName;
        }
        EXPECT_STREQ(mph ? "TH_RPMS_A20" : "TH_RPMK_A20", Hud_Asset[HUD_ASSET_DIAL].szName);
        // The speed's digit sheet is cut in cells of 64 texels, four across.
        const TexDef_t* digits = (const TexDef_t*)Hud_Asset[HUD_ASSET_DIGITS].pObject;
        ASSERT_NE(nullptr, digits);
        EXPECT_EQ(256u, digits->nWidth);
        EXPECT_EQ(256u, digits->nHeight);
        mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
        hud_Reset();
        sysmem_fReleaseFrame(memory);
        obsys_ReleaseFrame(mark);
    }
    OperatorSettings.bShowMilesPerHour = savedMph;
    // The alternate games' score box background.
    EXPECT_TRUE(Drawable("TW_STATBX20"));
}

TEST_F(DemoFrontEnd, TheHudIsDrawnOverAFrameWithItsGaugesWhereTheRaceMovesThem)
{
    mproc_ModuleInit();
    text_ModuleInit();
    unsigned mark = obsys_StartFrame();
    void* memory = sysmem_StartFrame();
    hud_ModuleInit();
    hud_InitHud();
    hud_InitLapDisplay(3);
    // The gauges where a race puts them: the rev counter top left, the nitro gauge top right.
    hud_RPMGaugeGoTo(0, 399, 0, HUD_MOVE_STILL);
    hud_NitroGaugeGoTo(384, 399, 0, HUD_MOVE_STILL);
    hud_EnableDamageGaugeDisplay(1);
    hud_SetAutoTrans(1);
    hud_SetMPH(88);
    hud_SetRPM(0.6f);
    hud_SetNitro(1.0f);
    hud_SetDamage(0.5f);
    for (int i = 0; i < 24; i++)
        hud_Work();
    gutil_ClearFrameBuffer3(40, 60, 40);
    hud_Draw();
    text_Flush();
    grBufferSwap(0);
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/race_hud.png";
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
    hud_Reset();
    sysmem_fReleaseFrame(memory);
    obsys_ReleaseFrame(mark);
    // Channels of the 565 pixel at (x, y), y up from the screen's bottom, each scaled to 0..255.
    auto channels = [](int x, int y)
    {
        const unsigned p = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y);
        return std::array<int, 3>{(int)(p >> 11) * 255 / 31, (int)(p >> 5 & 63) * 255 / 63,
                                  (int)(p & 31) * 255 / 31};
    };
    // The dial's light rim, 60 pixels above its centre (64, 335), and its dark face inside.
    const auto rim = channels(64, 395), face = channels(64, 375);
    EXPECT_GT(rim[0], 150) << "picture in " << path;
    EXPECT_LT(face[0], 60) << "picture in " << path;
    // A full tank's fill is green in the nitro ring's left half around the gauge's centre (432, 351) at scale
    // 0.75.
    const auto fill = channels(432 - 30, 351);
    EXPECT_GT(fill[1], 150) << "picture in " << path;
    EXPECT_LT(fill[0], 80) << "picture in " << path;
}

// The front end's sample banks hold every sound the front end plays.
class DemoFrontEndSounds : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        ASSERT_EQ(1, gameheap_ModuleInit(FrontArena, sizeof FrontArena, 0));
        ASSERT_EQ(1, obsys_ModuleInit());
        ASSERT_EQ(1, r2file_ModuleInit());
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
    }
    void TearDown() override
    {
        r2file_Close();
        dsound_UnInitDS();
        bench.reset();
    }
    TempRoot root;
    std::unique_ptr<Ds1Bench> bench;
};

TEST_F(DemoFrontEndSounds, EveryBankLoadsAndHoldsTheSoundsPlayed)
{
    for (const char* bank : {"DG_SOUND100", "DG_SOUND200", "DW_SOUND100", "DW_SOUND700", "DW_SOUND400",
                             "DW_SOUND600", "DW_SOUND200", "DW_SOUND701", "DW_SOUND500"})
        EXPECT_GT(sample_Load(bank), 0) << bank;
    // clang-format off
    static const uint32_t ids[] = {
        0x7608683Du, 0x96C209FDu,                                           // attract: start, continue
        WRAPPER_SAMPLE_MUSIC, WRAPPER_SAMPLE_LOADING_MUSIC, WRAPPER_SAMPLE_PING, WRAPPER_SAMPLE_CONFIRM,
        WRAPPER_SAMPLE_CLICK, WRAPPER_SAMPLE_REFUSE, WRAPPER_SAMPLE_DIGIT, WRAPPER_SAMPLE_CAUTION,
        0x63E151FAu, 0x052141F7u, 0x4C12D691u, 0xF548E3DEu, 0x42CF990Au,    // greeting, voices, doors
        0x967EBA6Eu, 0x7D36E788u, 0xC97CC3BEu,                              // lever, automatic, manual
        0x32331F47u, 0x06B2FCD0u, 0x85BF3E66u,                              // the three games
        0x57D7B929u, 0x9E83D7B5u, 0xF7F39C5Eu, 0x26753AB9u, 0x326D6793u,    // the eight tracks
        0x15370AAAu, 0xE0A9CAF6u, 0x68445E9Eu,
        0x0B0A9083u, 0xE084491Cu, 0x7264CEA4u, 0x66DF27E6u, 0x9E41CCEBu,    // the twelve trucks
        0x6A263B26u, 0x38039B81u, 0x03EBB9BCu, 0x90F62C9Eu, 0x2412957Du, 0x2A1ECB0Bu, 0xB6719E49u,
        0xB272BBF0u, 0x54F188E4u, 0x262A03B1u,                              // initials: music, tick, taken
        0x3D41E803u, 0xCD95A1C0u, 0xF630D610u,                              // praise
        0xBE909A16u, 0xC1021F27u, 0x91D9CFB5u,                              // HUD: bomb clock, low nitro
    };
    // clang-format on
    for (uint32_t id : ids)
    {
        Sample_t* s = sample_GetSampleById(id);
        ASSERT_NE(nullptr, s) << std::hex << id;
        EXPECT_GT(s->nNumSamples, 500u) << std::hex << id;
    }
}

TEST_F(DemoFrontEndSounds, TheMusicAndCuesOfTheSelectionAndInitialsReachTheChip)
{
    for (const char* bank :
         {"DG_SOUND100", "DG_SOUND200", "DW_SOUND100", "DW_SOUND600", "DW_SOUND200", "DW_SOUND500"})
        ASSERT_GT(sample_Load(bank), 0) << bank;
    // clang-format off
    const struct { uint32_t id; const char* what; } sounds[] = {
        {WRAPPER_SAMPLE_MUSIC, "selection music"}, {WRAPPER_SAMPLE_CONFIRM, "confirm"},
        {WRAPPER_SAMPLE_LOADING_MUSIC, "loading music"}, {0xB272BBF0u, "initials music"},
        {0x262A03B1u, "letter taken"},
        {0xBE909A16u, "bomb clock tick"}, {0xC1021F27u, "bomb clock tock"}, {0x91D9CFB5u, "low nitro"},
    };
    // clang-format on
    for (const auto& s : sounds)
    {
        Sound_t* voice = sound_PlayEZ(s.id, 255, 128, 255, 0, nullptr);
        ASSERT_NE(nullptr, voice) << s.what;
        sound_Work();
        const size_t from = bench->out.size();
        bench->Frames(12);
        int loudest = 0;
        for (size_t i = from; i < bench->out.size(); i++)
            loudest = std::max(loudest, std::abs((int)bench->out[i]));
        EXPECT_GT(loudest, 1000) << s.what << " is heard";
        sound_StopSound(voice);
        sound_Work();
        bench->Frames(4);
    }
}
} // namespace
