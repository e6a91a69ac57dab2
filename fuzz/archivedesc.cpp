// Fuzz target: the archive builder's description text (r2build's .r2d files), parsed into entries.
#include "fuzz/fuzz_support.h"
#include "testsupport/buildpaths.h"
#include "tools/r2build.h"

#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Includes are looked up in an empty folder: the text alone is the input.
    static const std::string s_dir = fuzz_Root() + "/a";
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        for (const r2gen::Entry& e : r2gen::ParseDescription(text, "fuzz", s_dir))
            FUZZ_CHECK(e.head.words.size() >= 2 && !e.head.where.empty());
    }
    catch (const r2gen::DescError&)
    {
    }
    return 0;
}

// The demo archive's own description, whole and as its entries one by one.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    std::ifstream f(buildpaths_Source("tools/data/pz3.r2d"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    fuzz_AddText(seeds, "pz3", text);
    size_t from = 0;
    for (int n = 0; from < text.size() && n < 40; n++)
    {
        size_t next = text.find("\n\n", from);
        next = next == std::string::npos ? text.size() : next + 2;
        fuzz_AddText(seeds, "pz3-" + std::to_string(n), text.substr(from, next - from));
        from = next;
    }
}
