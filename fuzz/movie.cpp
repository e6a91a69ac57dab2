// Fuzz target for movie files played by the movie player to their end or their refusal.
//
// Fuzz target: a movie file opened by the movie player through the streaming thread and stepped frame by
// frame to its end or its refusal, with its pictures drawn on the software board and its sound on the chip.
#include "fuzz/fuzz_archive.h"
#include "gamecore/frontend/mvplayer.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "testsupport/ds1bench.h"
#include "tools/omfwrite.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/stream.h"

namespace
{
constexpr int kMaxFrames = 400;

void _Callback(int width, int height, int bytesPerPixel, const void* pixels)
{
    // Touch the last byte: the picture must lie wholly in the player's memory.
    volatile uint8_t last = ((const uint8_t*)pixels)[(size_t)width * height * bytesPerPixel - 1];
    (void)last;
}

void _Play(void*)
{
    FUZZ_CHECK(stream_StartThread() == 0);
    const unsigned free = sysmem_GetSize();
    const int slice = EtsGetTimeSlice();
    if (mvplayer_OpenMovie("c:\\movie.omf", 0, _Callback) != 0)
    {
        FUZZ_CHECK(sysmem_GetSize() == free);
        FUZZ_CHECK(!mvplayer_inMovie && EtsGetTimeSlice() == slice);
    }
    else if (mvplayer_Start() == 0)
        for (int f = 0; f < kMaxFrames && mvplayer_inMovie && !mvplayer_IsFinished(); f++)
            if (mvplayer_PerFrameWork() != 0)
                FUZZ_CHECK(!mvplayer_inMovie);
    mvplayer_CloseMovie();
    FUZZ_CHECK(EtsGetTimeSlice() == slice);
    stream_ShutdownThread();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/MOVIE.OMF";
    static Ds1Bench* s_pBench = new Ds1Bench();
    static bool s_bBoard = (init3dfx_ModuleInit(), init3dfx_Init(1, nullptr, 0) == 0);
    FUZZ_CHECK(s_bBoard);
    fuzz_WriteFile(s_path, data, size);

    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    obsys_ModuleInit();
    tmem_ModuleInit();
    tmem_Init();
    material_ModuleInit();
    FUZZ_CHECK(dsound_InitDS(8192, 44100, 0) == 0);
    s_pBench->Frames(1);
    mvplayer_ModuleInit();
    mvplayer_Reset();
    plat_ClockInit(PLATCLOCK_MANUAL);
    FUZZ_CHECK(plat_SimRun(_Play, nullptr) == 0);
    dsound_UnInitDS();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    auto stream = [](OmfKind_e kind, int width = 512, int height = 384)
    {
        OmfStreamSpec_t s;
        s.kind = kind;
        s.width = width;
        s.height = height;
        return s;
    };
    struct Seed_s
    {
        const char* name;
        std::vector<OmfStreamSpec_t> streams;
        int frames;
        OmfFault_e fault;
    } list[] = {
        {"picture16_sound", {stream(OMF_PICTURE16), stream(OMF_SOUND)}, 3, OMF_FAULT_NONE},
        {"picture8", {stream(OMF_PICTURE8)}, 3, OMF_FAULT_NONE},
        {"other_raw", {stream(OMF_OTHER), stream(OMF_PICTURE16, 32, 16)}, 4, OMF_FAULT_NONE},
        {"truncated_lzo", {stream(OMF_PICTURE16)}, 2, OMF_FAULT_TRUNCATED_LZO},
        {"sound_block0", {stream(OMF_SOUND)}, 2, OMF_FAULT_SOUND_BLOCK0},
    };
    for (const Seed_s& s : list)
    {
        OmfMovieSpec_t spec;
        spec.streams = s.streams;
        spec.frames = s.frames;
        spec.fault = s.fault;
        seeds->push_back({s.name, omfwrite_Movie(spec)});
    }
}
