// Fuzz target for the race HUD's pictures and the score box from an archive.
//
// Fuzz target: the race HUD's pictures and the score box's background from an archive: every row loaded with
// its aspect code and every piece drawn, and an alternate game's score box and info grid drawn over its
// background.
#include "fuzz/fuzz_archive.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "gamecore/text/text.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/HUD.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartPictureLoader();
    mproc_ModuleInit();
    text_ModuleInit();
    if (r2file_OpenForRead("c:\\hud.r2") == 0)
    {
        unsigned mark = obsys_StartFrame();
        void* memory = sysmem_StartFrame();
        hud_ModuleInit();
        hud_InitHud();
        hud_InitLapDisplay(3);
        for (int row = 0; row < HUD_NUM_ASSETS; row++)
            FUZZ_CHECK(!(Hud_Asset[row].nFlags & HUD_ASSET_LOADED) ||
                       (Hud_Asset[row].nAspect >= 0 && Hud_Asset[row].nAspect <= 6));
        hud_SetAutoTrans(0);
        hud_SetGear(2);
        hud_SetShiftNowPulse(1);
        hud_EnableDamageGaugeDisplay(1);
        hud_EnableBombClockDisplay(1);
        hud_SetMPH(88);
        for (float v : {0.0f, 0.3f, 0.6f, 1.0f})
        {
            hud_SetRPM(v);
            hud_SetNitro(v);
            hud_SetDamage(v);
            hud_SetUnitNitroShock(v);
            hud_Work();
            hud_Draw();
            text_Flush();
        }
        RaceDescription_t race = {};
        race.nFlags = RACE_FLAG_GAME_TYPE;
        race.nGameType = RACE_GAME_BOMBS_AWAY;
        Race_pCurrentRace = &race;
        race_AltGameReset();
        race_InitScoreBox();
        if (InfoGrid_t* box = race_ScoreBox())
        {
            race_AddCTFPoints(1234);
            race_UpdateScoreBox();
            text_infogrid_Draw(box);
            text_Flush();
        }
        mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
        race_AltGameReset();
        Race_pCurrentRace = nullptr;
        hud_Reset();
        sysmem_fReleaseFrame(memory);
        obsys_ReleaseFrame(mark);
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // Every HUD row and the score box's background as small textures, and one with odd sizes.
    r2gen::Archive a;
    for (const char* name :
         {"TH_RPMS_A20", "TH_RPMS_A21", "TH_SHFT_A20", "TH_SHFT_A21", "TH_SHFT_A22", "TH_SHFT_A23",
          "TH_SHFT_B20", "TH_SHFT_C20", "TH_NUMS_A20", "TH_NITR_A20", "TH_NITR_A41", "TH_NEDL_A20",
          "TW_SHOK_A20", "TW_DAMG_A20", "TW_DAMA_A20", "TW_WIN3_A20", "TW_STATBX20"})
        a.texture(name, 64, 64, GR_TEXFMT_ARGB_4444,
                  std::vector<uint8_t>(r2gen::TexelBytes('T', 64, 64, GR_TEXFMT_ARGB_4444), 0xFF));
    seeds->push_back({"hud", fuzz_ArchiveInput(a)});
    r2gen::Archive odd;
    odd.texture("TH_NITR_A41", 256, 32, GR_TEXFMT_RGB_565, std::vector<uint8_t>(256 * 32 * 2, 0x40));
    odd.object("TW_STATBX20", std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4});
    seeds->push_back({"odd", fuzz_ArchiveInput(odd)});
}
