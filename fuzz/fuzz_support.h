// Shared parts of the fuzz targets: the input taken in pieces, a cabinet root for files, the seeds.
//
// Every target is one file <name>.cpp here defining LLVMFuzzerTestOneInput and fuzz_Seeds, plus one line in
// targets.txt. The same file builds into a replay program that ctest runs over the seeds and the kept corpus
// and, in the sanitizer build (TRELVANE_SANITIZE), into a libFuzzer program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> FuzzBytes_t;

// One seed: a file name and its bytes.
typedef struct FuzzSeed_s
{
    std::string name;
    FuzzBytes_t bytes;
} FuzzSeed_t;

// Each target fills in its seeds, made with the project's own writers.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds);

// A seed of text.
void fuzz_AddText(std::vector<FuzzSeed_t>* seeds, const std::string& name, const std::string& text);

// Stops the run with a report when a property every input must keep is broken.
#define FUZZ_CHECK(cond)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            fuzz_Fail(__FILE__, __LINE__, #cond);                                                            \
    } while (0)
[[noreturn]] void fuzz_Fail(const char* file, int line, const char* what);

// Runs target(data, size) on a stack in low memory and returns its result: the targets keep records in their
// locals that other records point at by their 32-bit fields, as the tests do on theirs.
int fuzz_RunOnLowStack(int (*target)(const uint8_t*, size_t), const uint8_t* data, size_t size);

// Reads an input from the front: values past its end read as zero.
class FuzzReader
{
  public:
    FuzzReader(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}
    bool empty() const
    {
        return m_n == 0;
    }
    size_t left() const
    {
        return m_n;
    }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // Up to n bytes (fewer at the end).
    FuzzBytes_t take(size_t n);
    // What is left.
    FuzzBytes_t rest();

  private:
    const uint8_t* m_p;
    size_t m_n;
};

// Little-endian words appended to a seed.
void fuzz_Put8(FuzzBytes_t* b, uint32_t v);
void fuzz_Put16(FuzzBytes_t* b, uint32_t v);
void fuzz_Put32(FuzzBytes_t* b, uint32_t v);

// A cabinet root folder made once for the whole run (on a RAM disk when there is one) and set as the
// platform's root; removed at exit.
const std::string& fuzz_Root(void);
// Replaces a host file with the bytes.
void fuzz_WriteFile(const std::string& hostPath, const uint8_t* data, size_t size);

// Takes -write_seeds=DIR out of the command line and writes the target's seeds there; when it was the only
// argument, ends the program. Both kinds of program call it first (libFuzzer's through LLVMFuzzerInitialize).
void fuzz_TakeSeedsFlag(int* argc, char*** argv);
