// Fuzz target for demo scripts: checked, taken in and stepped through a small race.
//
// Fuzz target: a demo script object checked and taken in, then stepped frame by frame through a small race
// whose racers it may follow, moving the demo camera.
#include "fuzz/fuzz_archive.h"
#include "gamecore/framework/race.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/race/race.h"
#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr unsigned kFrames = 2000;

void _Signal(int code, int a, int b)
{
    (void)code;
    (void)a;
    (void)b;
}

FuzzBytes_t _Script(const std::vector<std::vector<uint32_t>>& keys)
{
    FuzzBytes_t b(4 + DEMSCRIPT_KEYFRAME_BYTES * keys.size(), 0);
    le_Put32(b.data(), (uint32_t)keys.size());
    for (size_t k = 0; k < keys.size(); k++)
        for (size_t w = 0; w < keys[k].size(); w++)
            le_Put32(b.data() + 4 + DEMSCRIPT_KEYFRAME_BYTES * k + 4 * w, keys[k][w]);
    return b;
}

uint32_t _Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RaceDescription_t s_race;
    static Racer_t s_racers[3];
    static WorldOb_t s_obs[3];
    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    obsys_ModuleInit();
    democam_ModuleInit();
    democam_demoMode = 1;
    Gameloop_fTargetFrameTime = 1.0f / 30.0f;
    s_race = RaceDescription_t{};
    s_race.nNumContestants = 3;
    for (int i = 0; i < 3; i++)
    {
        worldob_Init(&s_obs[i]);
        s_obs[i].Orient.Pos = {{30.0f * (float)i, 0.0f, 10.0f}};
        s_obs[i].Orient.Rot = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
        s_racers[i] = Racer_t{};
        s_racers[i].pWorldOb = &s_obs[i];
        s_race.aContestants[i].pRacer = &s_racers[i];
    }
    Race_pCurrentRace = &s_race;
    const int count = demscript_LoadScript(data, (unsigned)size);
    const int checked = demscript_Check(data, (unsigned)size);
    FUZZ_CHECK(count == (checked > 0 ? checked : -1)); // a script without keyframes is no script
    if (count < 0)
        FUZZ_CHECK(democam_demoMode == 2);
    demscript_RegisterSignalCB(_Signal);
    for (unsigned f = 0; f < kFrames && democam_demoMode == 1; f++)
    {
        Gameloop_nFrameCounter = f;
        demscript_Work();
        democam_Work();
        for (const DemocamSetting_t& s : Democam_aSetting)
            FUZZ_CHECK(s.nType != DEMOCAM_FLOAT || std::isfinite(s.Cur.f));
    }
    Race_pCurrentRace = nullptr;
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    const uint32_t follow = 0x7F7FFFFFu;
    // frame, flags, look-at x y z, pad, offset x y z, distance, pad, locks x y z, heading, elevation, pad,
    // smoothing, pad, signal, a, b
    const std::vector<uint32_t> first = {
        0, 0x2B0D,        follow,       _Bits(1.0f), 0,           0, 0, _Bits(2.0f), 0, _Bits(40.0f), 0, 0, 1,
        0, _Bits(350.0f), _Bits(20.0f), 0,           _Bits(1.0f), 0, 3, 5,           0};
    const std::vector<uint32_t> second = {
        45, 0x0309, _Bits(5.0f), _Bits(1.0f), _Bits(-3.0f), 0,           0, 0, 0, _Bits(60.0f),
        0,  0,      0,           0,           _Bits(10.0f), _Bits(45.0f)};
    const std::vector<uint32_t> third = {90, 0x2101, follow, _Bits(2.0f),  0, 0, 0, 0, 0, 0, 0,
                                         0,  0,      0,      _Bits(90.0f), 0, 0, 0, 0, 1, 0, 0};
    seeds->push_back({"three_keys", _Script({first, second, third})});
    seeds->push_back({"one_key", _Script({first})});
    seeds->push_back({"empty", _Script({})});
}
