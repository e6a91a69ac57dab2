// Fuzz target for the two race-history copies as the start-up checks, repairs and loads them.
//
// Fuzz target: the two race-history copies ("D:\racestat.pri", "C:\racestat.dec") as the start-up checks,
// repairs and loads them, then a race recorded and the history read back. Byte 0 says how the input becomes
// the copies: bit 0 fits the D: copy to the file's size, bit 1 makes its CRC fit (so that mutations reach the
// header checks and the records), bits 2-3 pick the C: copy (missing, the same bytes, a good history, or
// the input's second half treated like the first), bit 4 makes the cabinet fresh (no game played).
#include "console/nvram2.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/framework/audits.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/racestat.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#define RACESTAT_FUZZ_FIT 0x01
#define RACESTAT_FUZZ_SEAL 0x02
#define RACESTAT_FUZZ_SECOND 0x0C // 0 missing, 4 the same, 8 a good history, 12 the second half
#define RACESTAT_FUZZ_FRESH 0x10

static unsigned char _Arena[1u << 20];
static FuzzBytes_t _GoodHistory; // a history the game wrote, for bit pattern 8

static std::string _Path(const char* drive, const char* name)
{
    return fuzz_Root() + "/" + drive + "/" + name;
}

static FuzzBytes_t _ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return FuzzBytes_t(std::istreambuf_iterator<char>(f), {});
}

// Runs a race with computer drivers and laps at the given positions of the leading human.
static void _Race(const float* positions, int laps)
{
    static Racer_t s_lead;
    s_lead.nWobId = 3;
    carai_NumAI = 4;
    carai_NumHuman = 1;
    carAI_curLeadHuman = &s_lead;
    racestat_RaceStart();
    for (int l = 0; l < laps; l++)
    {
        carAI_leadHumanPosition = positions[l];
        racestat_AddLap(l);
    }
    racestat_RaceDone();
}

static void _Start(void)
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    fuzz_Root();
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    racestat_SetCRCFuncs(nvram2_CrcDataPartial, nvram2_CrcDataFinal);
    // A good history as the game writes it: three races, the humans winning the second.
    Audits.PlayerStats.nGamesPlayed = 1;
    remove(_Path("d", "racestat.pri").c_str());
    remove(_Path("c", "racestat.dec").c_str());
    racestat_InitStats(0);
    const float lost[3] = {0.2f, 0.5f, 0.9f}, won[3] = {0.8f, 1.1f, 1.4f};
    _Race(lost, 3);
    _Race(won, 3);
    _Race(lost, 2);
    _GoodHistory = _ReadFile(_Path("d", "racestat.pri"));
}

// Fits a copy to the file's size and its CRC to its bytes, as the flags ask.
static void _Shape(FuzzBytes_t* copy, uint8_t how)
{
    if (how & RACESTAT_FUZZ_FIT)
        copy->resize(RACESTAT_FILE_SIZE);
    if ((how & RACESTAT_FUZZ_SEAL) && copy->size() > 4)
    {
        unsigned crc = nvram2_CrcData(copy->data() + 4, (unsigned)copy->size() - 4);
        for (int i = 0; i < 4; i++)
            (*copy)[i] = (uint8_t)(crc >> 8 * i);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _Start();
    void* mark = sysmem_StartFrame();
    FuzzReader in(data, size);
    const uint8_t how = in.u8();
    FuzzBytes_t primary = in.rest(), second;
    switch (how & RACESTAT_FUZZ_SECOND)
    {
        case 0x08:
            second = _GoodHistory;
            break;
        case 0x0C:
            second.assign(primary.begin() + (long)(primary.size() / 2), primary.end());
            primary.resize(primary.size() / 2);
            _Shape(&second, how);
            break;
    }
    _Shape(&primary, how);
    if ((how & RACESTAT_FUZZ_SECOND) == 0x04)
        second = primary;
    fuzz_WriteFile(_Path("d", "racestat.pri"), primary.data(), primary.size());
    if (how & RACESTAT_FUZZ_SECOND)
        fuzz_WriteFile(_Path("c", "racestat.dec"), second.data(), second.size());
    else
        remove(_Path("c", "racestat.dec").c_str());
    Audits.PlayerStats.nGamesPlayed = (how & RACESTAT_FUZZ_FRESH) ? 0 : 1;

    int status = racestat_InitStats(0);
    FUZZ_CHECK(status >= 0 && status <= 3);
    int races = racestat_GetNumCurrentRaces();
    FUZZ_CHECK(races >= 0 && races <= RACESTAT_MAX_RACES);
    // What the computer drivers are promised: a share of 0..1 over at most the races stored.
    float perRace[RACESTAT_MAX_RACES];
    int n = RACESTAT_MAX_RACES;
    float share = racestat_ComputeImmediateAverage(&n, perRace);
    FUZZ_CHECK(n == races);
    FUZZ_CHECK(share >= 0.0f && share <= 1.0f);
    for (int i = 0; i < n; i++)
        FUZZ_CHECK(perRace[i] == 0.0f || perRace[i] == 1.0f);
    // Both copies now hold the loaded history: a race recorded on top of it reads back, good in both.
    const float positions[9] = {0.3f, 0.9f, 1.2f, 1.0f, 0.1f, 2.0f, 0.0f, 1.0f, 5.0f};
    _Race(positions, (int)(how >> 5) + 2);
    FUZZ_CHECK(racestat_GetNumCurrentRaces() == (races < RACESTAT_MAX_RACES ? races + 1 : races));
    FUZZ_CHECK(racestat_InitStats(0) == ((how & RACESTAT_FUZZ_FRESH) ? 3 : 0));
    FUZZ_CHECK(_ReadFile(_Path("d", "racestat.pri")) == _ReadFile(_Path("c", "racestat.dec")));
    sysmem_fReleaseFrame(mark);
    return 0;
}

// Histories the game wrote: fresh, three races, and a full ring; each as both copies and as one alone.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    _Start();
    auto add = [&](const char* name, uint8_t how, const FuzzBytes_t& file)
    {
        FuzzBytes_t bytes = {how};
        bytes.insert(bytes.end(), file.begin(), file.end());
        seeds->push_back({name, bytes});
    };
    add("three-races-both", 0x04, _GoodHistory);
    add("three-races-d-only", 0x00, _GoodHistory);
    add("three-races-sealed-fresh", RACESTAT_FUZZ_SEAL | RACESTAT_FUZZ_FRESH | 0x08, _GoodHistory);
    void* mark = sysmem_StartFrame();
    Audits.PlayerStats.nGamesPlayed = 1;
    remove(_Path("d", "racestat.pri").c_str());
    racestat_InitStats(0);
    add("empty", 0x04, _ReadFile(_Path("d", "racestat.pri")));
    const float won[4] = {0.5f, 1.0f, 1.5f, 2.0f}; // races of three and of four laps
    for (int r = 0; r < RACESTAT_MAX_RACES + 7; r++)
        _Race(won, 3 + r % 2);
    add("full-ring", 0x04 | RACESTAT_FUZZ_FIT, _ReadFile(_Path("d", "racestat.pri")));
    sysmem_fReleaseFrame(mark);
}
