// Fuzz target for attract mode's state messages from the link.
//
// Fuzz target: attract mode's state messages from the link: any unit number, length and bytes handed to the
// reliable channel 0 handler; the sequencer's mode always stays one of its screens.
#include "fuzz/fuzz_support.h"
#include "gamecore/frontend/attract_internal.h"
#include "vornt/base/gameheap.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static unsigned char s_arena[64 * 1024];
    gameheap_ModuleInit(s_arena, sizeof s_arena, 0);
    attract_ModuleInit();
    Attract_bMessageBlock = 0;
    Attract_nCurrentMode = ATTRACT_MODE_TITLE;
    Attract_nCurrentModeArg = -1;
    FuzzReader in(data, size);
    // Messages of any length from any unit, one after the other.
    while (!in.empty())
    {
        int unit = (int)(int8_t)in.u8();
        unsigned length = in.u8();
        FuzzBytes_t payload = in.take(length);
        attract_StateCallback(unit, (int)payload.size(), payload.data());
        FUZZ_CHECK(Attract_nCurrentMode >= 0 && Attract_nCurrentMode <= ATTRACT_MODE_SELECTION);
    }
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // A master's switch to a high-score screen, a follow-up next mode, and a message too short.
    const uint8_t sw[] = {0, 12, 1, 0, 0, 0, 3, 0, 5, 0, 1, 0, 0xFF, 0xFF};
    const uint8_t next[] = {0, 12, 0, 0, 40, 0, 3, 0, 5, 0, 12, 0, 2, 0};
    const uint8_t shorter[] = {0, 11, 1, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0};
    seeds->push_back({"switch", FuzzBytes_t(sw, sw + sizeof sw)});
    seeds->push_back({"next", FuzzBytes_t(next, next + sizeof next)});
    seeds->push_back({"short", FuzzBytes_t(shorter, shorter + sizeof shorter)});
}
