// Runs a fuzz target on saved inputs without libFuzzer.
//
// Replays inputs through a fuzz target without libFuzzer: every file named, and every file in the folders
// named, runs once. With -write_seeds=DIR the seeds are written first. Exits 0 when every input ran.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void _Run(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // A copy of exactly the input's size, so reads past its end show under the sanitizers.
    uint8_t* data = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), data);
    fuzz_RunOnLowStack(LLVMFuzzerTestOneInput, data, bytes.size());
    delete[] data;
}

int main(int argc, char** argv)
{
    fuzz_TakeSeedsFlag(&argc, &argv);
    int ran = 0;
    for (int i = 1; i < argc; i++)
    {
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p))
        {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
        }
        else if (std::filesystem::exists(p))
            files.push_back(p);
        else
        {
            fprintf(stderr, "replay: no such input %s\n", argv[i]);
            return 1;
        }
        for (const auto& f : files)
        {
            _Run(f);
            ran++;
        }
    }
    printf("replay: %d inputs ran\n", ran);
    return 0;
}
