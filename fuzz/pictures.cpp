// Fuzz target for the archive builder's front-end entries built from description text.
//
// Fuzz target: the archive builder's front-end entries (pictures, block-built symbols, tyres, model copies,
// scripts read from their files), built from description text into an archive in memory.
#include "fuzz/fuzz_support.h"
#include "tools/r2build.h"
#include "tools/r2gen.h"

#include <set>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Files a script names are looked up in a folder holding one short text.
    static const std::string s_dir = fuzz_Root() + "/a";
    static const bool s_bFile = []
    {
        static const char roll[] = "Speed 20\nText THE END\n";
        fuzz_WriteFile(s_dir + "/roll.txt", reinterpret_cast<const uint8_t*>(roll), sizeof roll - 1);
        return true;
    }();
    (void)s_bFile;
    static const std::set<std::string> s_kinds = {"picture", "glyphmodel", "tyre", "modelcopy", "script"};
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        std::vector<r2gen::Entry> entries;
        for (const r2gen::Entry& e : r2gen::ParseDescription(text, "fuzz", s_dir))
            if (s_kinds.count(e.kind()) && entries.size() < 8)
                entries.push_back(e);
        r2gen::Archive archive;
        r2gen::SideFiles files;
        r2gen::BuildEntries(entries, archive, files);
        for (const r2gen::Entry& e : entries)
            FUZZ_CHECK(e.kind() == "picture" || archive.find(e.name()) != nullptr);
    }
    catch (const std::exception&)
    {
        // Refused descriptions (DescError) and unreadable font files (runtime_error) end the input.
    }
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_AddText(seeds, "picture",
                 "picture TW_TEST_A10 size=64,32 national tiles=TW_TEST_A11\n"
                 "    gradient 000000 FFC020 across\n"
                 "    frame 2 F0C020\n"
                 "    bar 4 4 8 8 80FF0000\n"
                 "    disc 40 16 6 0000FF\n"
                 "    ring 80 16 10 2 00FF00\n"
                 "    arrow 100 16 6 left FFFFFF\n"
                 "    text 64 16 12 FFFFFF \"RACE\" de=\"RENNEN\" shadow=000000\n");
    fuzz_AddText(seeds, "mip", "picture MTESTMIPT20 size=32,16\n    text 4 8 10 FFFFFF \"AB\" left\n");
    fuzz_AddText(seeds, "models",
                 "glyphmodel GTESTSYMAP0 symbol=A height=2\n"
                 "tyre GTESTTYREP0 segments=8\n"
                 "modelcopy GTESTCOPYP0 from=GTESTTYREP0\n"
                 "script X_CREDITS__ file=roll.txt\n");
}
