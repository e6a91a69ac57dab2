// Fuzz target for the selection screens' archive objects and the volumes record.
//
// Fuzz target: the selection screens' archive objects: every picture and display model of their table loaded
// by group with its aspect code, each drawn once, and the volumes record read and checked.
#include "fuzz/fuzz_archive.h"
#include "tools/r2build.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/WRAPPER.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartMeshLoader();
    // The vertex caches the display models are drawn through (in this input's heap).
    FUZZ_CHECK(mesh3d_ModuleInit() == 1);
    material_ModuleInit();
    gutil_ModuleInit();
    viewport_InitToFullScreen(12000.0f, 14563);
    r2file_ModuleInit();
    if (r2file_OpenForRead("c:\\wrapper.r2") == 0)
    {
        OperatorSettings.bAdultMode = size & 1;
        Wrapper_cNationality = wrapper_NationalityFor((unsigned)(size % 7));
        wrapper_ForgetSlots();
        wrapper_InitDrawing();
        for (int group : {4, 0, 1, 2, 3})
            wrapper_LoadAssets(group);
        const float* v = &WrapperInfo.fMusic;
        for (int i = 0; i < 7; i++)
            FUZZ_CHECK(std::isfinite(v[i]) && v[i] >= 0.0f && v[i] <= 255.0f);
        for (int row = 0; row < WRAPPER_NUM_ASSETS; row++)
        {
            const WrapperAsset_t* a = &Wrapper_aAsset[row];
            FUZZ_CHECK(!(a->nFlags & WRAPPER_ASSET_LOADED) || a->pObject);
            FUZZ_CHECK(a->szName[0] != 'T' || !(a->nFlags & WRAPPER_ASSET_LOADED) || a->nAspect <= 6 ||
                       a->nAspect == 0xFFFFu);
            wrapper_DrawAsset(row, 10.0f, 390.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
            wrapper_DrawAsset(row, 256.0f, 200.0f, 1.3f, 0.7f, 128, 200, 1, 8192, nullptr);
            wrapper_DrawModel(row, 0.0f, -4.0f, 60.0f, 512, 0.8f);
        }
        wrapper_UnloadAssets(WRAPPER_ASSETS_TRANNY);
        wrapper_UnloadAssets(WRAPPER_ASSETS_TRACKS);
        wrapper_UnloadAssets(WRAPPER_ASSETS_SCREEN);
        wrapper_UnloadAssets(WRAPPER_ASSETS_SOUNDS);
        wrapper_UnloadAssets(WRAPPER_ASSETS_MUSIC);
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // A background, a wide and a tall picture, the volumes record.
    r2gen::Archive a;
    a.texture("TW_BG01_A10", 256, 256, GR_TEXFMT_RGB_565, std::vector<uint8_t>(256 * 256 * 2, 0x40));
    a.texture("TW_TRAR_A10", 64, 16, GR_TEXFMT_RGB_565, std::vector<uint8_t>(64 * 16 * 2, 0x21));
    a.texture("TW_LOCK_A10", 16, 64, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(16 * 64 * 2, 0xF1));
    r2gen::Tagged info;
    info.record()
        .f("SELECTION_MUSIC_VOL", 200.0f)
        .f("TITLE_VOL", 255.0f)
        .f("SELECT_A_COURSE_VOL", 255.0f)
        .f("SELECT_A_TRUCK_VOL", 255.0f)
        .f("SELECT_A_TRANNY_VOL", 255.0f)
        .f("SELECTION_PING_VOL", 180.0f)
        .f("SELECTION_CONFIRM_VOL", 220.0f);
    a.tagged("DWS_WRAPINF", info);
    seeds->push_back({"wrapper", fuzz_ArchiveInput(a)});
    // A volume out of range and a record whose value has the wrong type.
    r2gen::Archive odd;
    r2gen::Tagged bad;
    bad.record().f("SELECTION_MUSIC_VOL", 1e9f).i("SELECTION_CONFIRM_VOL", 7);
    odd.tagged("DWS_WRAPINF", bad);
    odd.object("TW_MODE_A10", std::vector<uint8_t>{1, 2, 3, 4});
    seeds->push_back({"odd", fuzz_ArchiveInput(odd)});
    // The pictures as the demo archive draws them: a background tile through its palette in five languages,
    // a button with alpha, a display model.
    r2gen::Archive drawn;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription("picture TW_BG01_A10 size=64,64 national\n"
                                                "    gradient 182050 000010\n"
                                                "    text 32 32 14 F0C020 \"RACE\" de=\"RENNEN\"\n"
                                                "picture TW_BTN1_A10 size=32,32\n"
                                                "    disc 16 16 14 C02020\n"
                                                "tyre GWSEL_T00P0 segments=8\n",
                                                "seed.r2d", "."),
                        drawn, files);
    seeds->push_back({"drawn", fuzz_ArchiveInput(drawn)});
}
