// Fuzz target for an archive's sound data: sample lists, sample data and volume profiles.
//
// Fuzz target: the sound data of an archive: sample lists with the sample data they name, loaded into the
// sample bank (and unloaded again), and the sound system's volume profiles.
#include "fuzz/fuzz_archive.h"
#include "testsupport/ds1bench.h"
#include "vornt/sound/dsound.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <cmath>

namespace
{
constexpr int kMaxObjects = 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/SOUND.R2";
    static Ds1Bench* s_pBench = new Ds1Bench();
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    obsys_ModuleInit();
    r2file_ModuleInit();
    FUZZ_CHECK(dsound_InitDS(8192, 44100, 0) == 0);
    s_pBench->Frames(1);
    sample_ModuleInit();
    sound_ModuleInit();
    sound_Enable(1);
    if (r2file_OpenForRead("c:\\sound.r2") == 0)
    {
        const std::vector<std::string> names = fuzz_ArchiveNames(kMaxObjects);
        for (const std::string& object : names)
        {
            const char* name = object.c_str();
            sample_Load(name);
            SoundSysinfo_t profile = {};
            if (sound_LoadSysinfo(name, &profile))
                FUZZ_CHECK(std::isfinite(profile.fMicRadius) && std::isfinite(profile.fMicFwdBias) &&
                           std::isfinite(profile.fMicRearBias));
        }
        for (const std::string& object : names)
            sample_Unload(object.c_str());
    }
    r2file_Close();
    obsys_Reset();
    dsound_UnInitDS();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_ArchiveSeeds(seeds);
}
