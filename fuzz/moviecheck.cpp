// Fuzz target: the movie checker (r2dump --movie), which lists and checks a movie file without the player.
#include "fuzz/fuzz_support.h"
#include "tools/omfcheck.h"
#include "tools/omfwrite.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/check.omf";
    fuzz_WriteFile(s_path, data, size);
    std::ostringstream out;
    const OmfCheckReport report = omfcheck_Dump(s_path, out, true);
    FUZZ_CHECK(report.errors >= 0 && report.length == size && report.blocks <= 4096);
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // Short movies of every stream kind, sound at every frame, and the damaged variants.
    OmfMovieSpec_t spec;
    spec.streams = {OmfStreamSpec_t{OMF_PICTURE16}, OmfStreamSpec_t{OMF_SOUND}, OmfStreamSpec_t{OMF_OTHER}};
    spec.frames = 3;
    seeds->push_back({"sound16", omfwrite_Movie(spec)});
    spec.streams = {OmfStreamSpec_t{OMF_PICTURE8}, OmfStreamSpec_t{OMF_PICTURE16, 64, 48}};
    seeds->push_back({"raw8", omfwrite_Movie(spec)});
    const OmfFault_e faults[] = {OMF_FAULT_VERSION,    OMF_FAULT_STREAMS9,      OMF_FAULT_BLOCKS4097,
                                 OMF_FAULT_SETUP6,     OMF_FAULT_TRAILING_BYTE, OMF_FAULT_UNALIGNED_BLOCK,
                                 OMF_FAULT_SHORT_SETUP};
    for (OmfFault_e fault : faults)
    {
        spec.fault = fault;
        seeds->push_back({"fault" + std::to_string((int)fault), omfwrite_Movie(spec)});
    }
}
