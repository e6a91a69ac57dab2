// Fuzz target for the operator menus' own archive reader as the menu sounds use it.
//
// Fuzz target: the operator menus' own archive reader, as the menu sounds use it at start-up: the header,
// the directory walk for the game sounds and their data read into the menu heap.
#include "fuzz/fuzz_archive.h"
#include "menus/menusound.h"
#include "menus/menuutil.h"

namespace
{
constexpr int kHeapSize = 1 << 20;

void _NoDriver(void) {} // the audio driver stays closed: only the reading is under test
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/PZ3.R2";
    static unsigned char* s_pHeap = new unsigned char[kHeapSize];
    fuzz_WriteArchive(s_path, data, size);
    Menusound_pfnDriverOpen = _NoDriver;
    Menuutil_Settings.pHeap = s_pHeap;
    Menuutil_Settings.nHeapMax = kHeapSize;
    Menuutil_Settings.nHeapAlloced = 0;
    menusound_Init();
    FUZZ_CHECK(Menuutil_Settings.nHeapAlloced <= Menuutil_Settings.nHeapMax);
    menusound_Term();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    using r2gen::Archive;
    const std::vector<int16_t> tone = r2gen::Tone(300, 44100, 600, 9000);
    Archive sounds;
    sounds.object("SW_SELECT--", r2gen::SampleData(tone, r2gen::SampleBytes(tone))); // with its count word
    sounds.object("SL_STADIUM3", r2gen::SampleData(r2gen::Tone(500, 44100, 301, 7000)));
    sounds.object("SDODGE_2---", r2gen::SampleData(tone, 0xFFFFFFFFu)); // a count that does not fit
    seeds->push_back({"menusounds", fuzz_ArchiveInput(sounds)});
    fuzz_ArchiveSeeds(seeds);
}
