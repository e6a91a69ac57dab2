// Fuzz target for the system clock's offset file on drive D:.
//
// Fuzz target: the system clock's offset file on drive D: ("SYSCLOCK.OFS", milliseconds as text), read back
// as the calendar time the game and the audits see.
#include "fuzz/fuzz_support.h"
#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <fstream>
#include <iterator>

static void _CheckTime(const SYSTEMTIME& t)
{
    FUZZ_CHECK(t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wDayOfWeek <= 6);
    FUZZ_CHECK(t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_WriteFile(fuzz_Root() + "/d/SYSCLOCK.OFS", data, size);
    plat_ClockInit(PLATCLOCK_MANUAL); // a new clock start: the offset is read again
    SYSTEMTIME t;
    GetSystemTime(&t);
    _CheckTime(t);
    GetLocalTime(&t);
    _CheckTime(t);
    return 0;
}

// Offsets as the clock writes them when the time is set.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_Root();
    plat_ClockInit(PLATCLOCK_MANUAL);
    const SYSTEMTIME times[] = {
        {2001, 6, 0, 15, 12, 30, 5, 250}, {1980, 1, 0, 1, 0, 0, 0, 0}, {2099, 12, 0, 31, 23, 59, 59, 999}};
    int n = 0;
    for (const SYSTEMTIME& t : times)
    {
        if (!SetSystemTime(&t))
            continue;
        std::ifstream f(fuzz_Root() + "/d/SYSCLOCK.OFS", std::ios::binary);
        seeds->push_back({"set-" + std::to_string(n++), FuzzBytes_t(std::istreambuf_iterator<char>(f), {})});
    }
    fuzz_AddText(seeds, "negative", "-86400000\r\n");
}
