// Fuzz target: the cabinet's options, as cabinet.cfg text and as a command line (one argument a line).
#include "cabinet/options.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstring>

// What every accepted set of options keeps.
static void _CheckOptions(const CabinetOptions_s& opt)
{
    FUZZ_CHECK(opt.frames >= 0 && opt.shotEvery >= 0);
    // Infinity would pass the sign test alone, so finiteness is tested as well.
    FUZZ_CHECK(std::isfinite(opt.seconds) && opt.seconds >= 0);
    FUZZ_CHECK(opt.unit >= -1 && opt.unit <= 3);
    FUZZ_CHECK(opt.headless >= -1 && opt.headless <= 1);
    const char* pct = strchr(opt.netPattern.c_str(), '%');
    // Exactly one '%' may occur, and it must start "%d", as in 127.0.9.%d. The 'd' test comes
    // first, so pct + 2 is at most the terminator.
    FUZZ_CHECK(pct && pct[1] == 'd' && !strchr(pct + 2, '%'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CabinetOptions_s opt;
    if (cabinet_ParseSettings(text, &opt).empty())
        _CheckOptions(opt);

    std::vector<std::string> args = {"cabinet"};
    // from may equal the size: "a\n" gives "a" and then an empty argument, and empty input gives
    // one empty argument.
    for (size_t from = 0; from <= text.size();)
    {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos)
            nl = text.size();
        args.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    // The pointers are taken once args is complete, since growth could move its strings. A zero
    // byte in the input ends its argument here.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CabinetOptions_s fromArgs;
    if (cabinet_ParseArgs((int)argv.size(), argv.data(), &fromArgs).empty())
        _CheckOptions(fromArgs);
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_AddText(seeds, "cfg",
                 "# cabinet settings\n\nfast\nunit 2  # second cabinet\nsound none\nframes 900\n"
                 "seconds 2.5\nshots out\nshot-every 30\nnet-pattern 127.0.9.%d\ncpu host\n");
    // Values come both after '=' and on the next line; without a final newline, no empty argument
    // follows --window.
    fuzz_AddText(seeds, "args",
                 "--root\n/tmp/r\n--headless\n--frames=90\n--seconds\n2.5\n--shot-every\n30\n"
                 "--script\ns.txt\n--unit\n3\n--sound\nwav:x.wav\n--cpu-vendor-check\n--window");
    fuzz_AddText(seeds, "numbers", "frames 2147483647\nshot-every 0x10\nseconds 1e3\nunit 3.0\n");
}
