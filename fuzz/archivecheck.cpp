// Fuzz target: the archive checker (r2dump), which lists and checks an archive without the game's reader.
#include "fuzz/fuzz_archive.h"
#include "tools/demogen.h"
#include "tools/r2check.h"

#include <cstring>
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
    // A demo script of two keyframes, the first following a racer with a signal.
    std::vector<demogen::Keyframe> keys(2);
    keys[0].flags = demogen::kLookAt | demogen::kSignal;
    const uint32_t follow = demogen::kFollowRacer;
    memcpy(&keys[0].lookAt[0], &follow, sizeof follow);
    keys[0].signalA = 5;
    keys[1].frame = 90;
    r2gen::Archive script;
    script.object("OSCRIPT__H0", demogen::Bytes(keys));
    seeds->push_back({"script", fuzz_ArchiveInput(script)});
}
