// Shared parts of the fuzz targets; the seed writer behind the -write_seeds=DIR option of every target.
#include "fuzz/fuzz_support.h"

#include "platform/clock/fiber.h"
#include "platform/fs/fs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

void fuzz_AddText(std::vector<FuzzSeed_t>* seeds, const std::string& name, const std::string& text)
{
    seeds->push_back({name, FuzzBytes_t(text.begin(), text.end())});
}

#define FUZZ_STACK_BYTES (64u << 20)

// The low stack and the call it runs: made at the first input, then resumed for each one.
static Fiber_t Fuzz_Caller, Fuzz_Low;
static struct
{
    int (*pfnTarget)(const uint8_t*, size_t);
    const uint8_t* pData;
    size_t nSize;
    int nResult;
} Fuzz_Call;

static void _LowStackMain(void)
{
    fiber_Begin();
    for (;;)
    {
        Fuzz_Call.nResult = Fuzz_Call.pfnTarget(Fuzz_Call.pData, Fuzz_Call.nSize);
        fiber_Switch(&Fuzz_Low, &Fuzz_Caller);
    }
}

int fuzz_RunOnLowStack(int (*target)(const uint8_t*, size_t), const uint8_t* data, size_t size)
{
    if (!Fuzz_Low.pStack && fiber_MakeLow(&Fuzz_Low, FUZZ_STACK_BYTES, _LowStackMain) != 0)
    {
        fprintf(stderr, "fuzz: no low stack\n");
        abort();
    }
    Fuzz_Call = {target, data, size, 0};
    fiber_Switch(&Fuzz_Caller, &Fuzz_Low);
    return Fuzz_Call.nResult;
}

void fuzz_Fail(const char* file, int line, const char* what)
{
    fprintf(stderr, "fuzz: %s:%d: property broken: %s\n", file, line, what);
    abort();
}

uint8_t FuzzReader::u8()
{
    if (m_n == 0)
        return 0;
    m_n--;
    return *m_p++;
}

uint16_t FuzzReader::u16()
{
    uint16_t lo = u8();
    return (uint16_t)(lo | u8() << 8);
}

uint32_t FuzzReader::u32()
{
    uint32_t lo = u16();
    return lo | (uint32_t)u16() << 16;
}

FuzzBytes_t FuzzReader::take(size_t n)
{
    if (n > m_n)
        n = m_n;
    FuzzBytes_t out(m_p, m_p + n);
    m_p += n;
    m_n -= n;
    return out;
}

FuzzBytes_t FuzzReader::rest()
{
    return take(m_n);
}

void fuzz_Put8(FuzzBytes_t* b, uint32_t v)
{
    b->push_back((uint8_t)v);
}

void fuzz_Put16(FuzzBytes_t* b, uint32_t v)
{
    fuzz_Put8(b, v);
    fuzz_Put8(b, v >> 8);
}

void fuzz_Put32(FuzzBytes_t* b, uint32_t v)
{
    fuzz_Put16(b, v);
    fuzz_Put16(b, v >> 16);
}

namespace
{
struct FuzzRoot_s
{
    std::string path;
    FuzzRoot_s()
    {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "trelvane-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()) || plat_FsSetRoot(tmpl.c_str()) != 0)
        {
            fprintf(stderr, "fuzz: cannot make a cabinet root in %s\n", base.c_str());
            abort();
        }
        path = tmpl;
    }
    ~FuzzRoot_s()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
} // namespace

const std::string& fuzz_Root(void)
{
    static FuzzRoot_s s_root;
    return s_root.path;
}

void fuzz_WriteFile(const std::string& hostPath, const uint8_t* data, size_t size)
{
    FILE* f = fopen(hostPath.c_str(), "wb");
    if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0)
    {
        fprintf(stderr, "fuzz: cannot write %s\n", hostPath.c_str());
        abort();
    }
}

// The sanitizers' defaults for the fuzz programs: a small quarantine of freed memory, so that the campaign's
// many programs side by side stay small; leaks are not looked for (the modules keep what they take).
extern "C" const char* __asan_default_options(void)
{
    return "quarantine_size_mb=16:detect_leaks=0";
}

// Writes the target's seeds into dir, one file each.
static int _WriteSeeds(const char* dir)
{
    std::vector<FuzzSeed_t> seeds;
    fuzz_Seeds(&seeds);
    std::filesystem::create_directories(dir);
    for (const FuzzSeed_t& s : seeds)
        fuzz_WriteFile(std::string(dir) + "/" + s.name, s.bytes.data(), s.bytes.size());
    printf("fuzz: %zu seeds written to %s\n", seeds.size(), dir);
    return 0;
}

void fuzz_TakeSeedsFlag(int* argc, char*** argv)
{
    static const char kFlag[] = "-write_seeds=";
    int kept = 0;
    bool wrote = false;
    for (int i = 0; i < *argc; i++)
    {
        const char* a = (*argv)[i];
        if (i > 0 && strncmp(a, kFlag, sizeof kFlag - 1) == 0)
        {
            _WriteSeeds(a + sizeof kFlag - 1);
            wrote = true;
            continue;
        }
        (*argv)[kept++] = (*argv)[i];
    }
    *argc = kept;
    if (wrote && kept == 1)
    {
        // Straight out: libFuzzer's own exit handling is not set up yet and hangs when run from here.
        fflush(stdout);
        _exit(0);
    }
}
