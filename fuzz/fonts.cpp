// Fuzz target for the game font from an archive, loaded and printed with.
//
// Fuzz target: the game font from an archive: its texture loaded into texture memory on the software board,
// replaced by the accent image beside the archive when it fits, and letters printed with it.
#include "fuzz/fuzz_archive.h"
#include "gamecore/text/text.h"
#include "gamecore/text/text_glyphs.h"
#include "tools/fontgen.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

namespace
{
constexpr uint16_t kOpaqueWhite = 0xFFFF; // ARGB 4444

// Every texel of a font texture opaque white.
std::vector<uint16_t> _SolidTexels()
{
    return std::vector<uint16_t>(r2gen::kFontSide * r2gen::kFontSide, kOpaqueWhite);
}

// The board, and the accent image the archive writer makes, once for the run. The image file has one fixed
// size and no structure of its own: what varies is the font texture it has to fit.
void _Start()
{
    init3dfx_ModuleInit();
    FUZZ_CHECK(init3dfx_Init(1, nullptr, 0) == 0);
    std::vector<uint8_t> accents = r2gen::FontAccentFile(_SolidTexels());
    fuzz_WriteFile(fuzz_Root() + "/c/NEWFONT.RAW", accents.data(), accents.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/FONT.R2";
    static bool s_bStarted = (_Start(), true);
    (void)s_bStarted;
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    obsys_ModuleInit();
    obsys_ClearLoadInterrupt();
    tmem_ModuleInit();
    tmem_Init();
    material_ModuleInit();
    gutil_ModuleInit();
    viewport_InitToFullScreen(400.0f, 0x38E3);
    r2file_ModuleInit();
    if (r2file_OpenForRead("c:\\font.r2") == 0)
    {
        unsigned mark = obsys_StartFrame();
        text_ResetSystem();
        if (text_SetFont(0))
        {
            text_PrintStr(10.0f, 10.0f, "Fuzz 0123 \xC9t\xE9!");
            text_Flush();
        }
        obsys_ReleaseFrame(mark);
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // The font texture as the archive builder writes it, and one of another size the accent image does not
    // fit.
    r2gen::Archive font;
    font.texture(TEXT_FONT0_NAME, 256, 256, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(_SolidTexels()));
    seeds->push_back({"font", fuzz_ArchiveInput(font)});
    r2gen::Archive small;
    small.texture(TEXT_FONT0_NAME, 64, 64, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(64 * 64 * 2, 0xFF));
    seeds->push_back({"small", fuzz_ArchiveInput(small)});
}
