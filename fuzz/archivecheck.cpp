// Fuzz target: the archive checker (r2dump), which lists and checks an archive without the game's reader.
#include "fuzz/fuzz_archive.h"
#include "tools/r2check.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/check.r2";
    fuzz_WriteArchive(s_path, data, size);
    std::ostringstream out;
    r2gen::CheckOptions options;
    options.listRefs = options.listTagged = true;
    r2gen::CheckReport report = r2gen::CheckArchive(s_path, out, options);
    FUZZ_CHECK(report.errors >= 0 && report.warnings >= 0 && report.used >= 0);
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_ArchiveSeeds(seeds);
}
