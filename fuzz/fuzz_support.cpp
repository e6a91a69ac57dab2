// Shared parts of the fuzz targets; the seed writer behind the -write_seeds=DIR option of every target.
#include "fuzz/fuzz_support.h"

#include "platform/fs/fs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/time.h>
#include <unistd.h>

void fuzz_AddText(std::vector<FuzzSeed_t>* seeds, const std::string& name, const std::string& text)
{
    seeds->push_back({name, FuzzBytes_t(text.begin(), text.end())});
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

// The sanitizers' defaults for the fuzz programs. The 32-bit programs run under qemu here, whose user-mode
// address space is small and not reused once unmapped: AddressSanitizer's usual quarantine of freed memory
// exhausts it within minutes, so a small one is kept. Leaks are not looked for (qemu runs no leak checker).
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

#ifdef FUZZ_LIBFUZZER
// Under qemu-i386 a signal handler leaves the thread it interrupted changed in two ways. Every thread's TLS
// segment comes from one descriptor table shared by all threads, whose entry holds the thread-locals of the
// thread started last, and the return from the handler reloads the segment from there: with another thread
// running, the interrupted thread goes on with that thread's thread-locals (pthread identity, errno,
// libFuzzer's mark of the fuzzing thread). And the x87 register stack is not given back: a value the code
// held there (a double being returned, libm's work) reads as garbage. libFuzzer by default runs an RSS
// watcher thread and, for -timeout, a SIGALRM every timeout/2+1 seconds into the fuzzing thread: after the
// first one a recursive mutex held across it could never be taken again (the run hung), libFuzzer's time-out
// no longer knew the fuzzing thread (the hang went unreported), and a lost x87 value could end a run with a
// false finding. So the fuzzing process keeps one thread, and no signal reaches it unless an input overran.

// -timeout in seconds (libFuzzer's default until the flags say otherwise).
static int Fuzz_nTimeoutSec = 1200;

// Takes the flags that would start the watcher thread and puts in their place those that keep its limit:
// -rss_limit_mb=0 first (so that no flag after it is dropped), and the RSS limit asked for (libFuzzer's
// 2048 MB by default) as the limit of one allocation, unless a -malloc_limit_mb was given.
static void _LibFuzzerFlags(std::vector<char*>* args)
{
    static const char kRss[] = "-rss_limit_mb=", kMalloc[] = "-malloc_limit_mb=", kTimeout[] = "-timeout=";
    static char s_noWatcher[] = "-rss_limit_mb=0";
    static std::string s_malloc;
    std::string limit = "2048";
    bool mallocGiven = false;
    size_t kept = 1;
    for (size_t i = 1; i < args->size(); i++)
    {
        char* a = (*args)[i];
        if (strncmp(a, kRss, sizeof kRss - 1) == 0)
        {
            limit = a + sizeof kRss - 1;
            continue;
        }
        if (strncmp(a, kTimeout, sizeof kTimeout - 1) == 0)
            Fuzz_nTimeoutSec = atoi(a + sizeof kTimeout - 1);
        mallocGiven |= strncmp(a, kMalloc, sizeof kMalloc - 1) == 0;
        (*args)[kept++] = a;
    }
    args->resize(kept);
    args->insert(args->begin() + 1, s_noWatcher);
    if (!mallocGiven && atoi(limit.c_str()) > 0)
    {
        s_malloc = kMalloc + limit;
        args->insert(args->begin() + 2, s_malloc.data());
    }
}

// Sets the alarm to go off once after the given seconds; 0 stops it.
static void _Alarm(int seconds)
{
    struct itimerval once = {{0, 0}, {seconds, 0}};
    setitimer(ITIMER_REAL, &once, nullptr);
}

// Every input runs through here (the link wraps the target's entry): the alarm, in place of libFuzzer's
// periodic one, goes off only once the input has run a second past the time-out, and libFuzzer's handler
// then reports the hang as usual: its message, the stack where it stands, the input saved as timeout-*.
extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Fuzz_nTimeoutSec > 0)
        _Alarm(Fuzz_nTimeoutSec + 1);
    int result = __real_LLVMFuzzerTestOneInput(data, size);
    _Alarm(0);
    return result;
}
#endif

// libFuzzer calls this before it reads its own flags: -write_seeds=DIR writes the seeds and, when it is the
// only argument, ends the program; otherwise the flag is taken out and the run goes on.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const char kFlag[] = "-write_seeds=";
    static std::vector<char*> s_args;
    bool wrote = false;
    for (int i = 0; i < *argc; i++)
    {
        char* a = (*argv)[i];
        if (i > 0 && strncmp(a, kFlag, sizeof kFlag - 1) == 0)
        {
            _WriteSeeds(a + sizeof kFlag - 1);
            wrote = true;
            continue;
        }
        s_args.push_back(a);
    }
    if (wrote && s_args.size() == 1)
    {
        // Straight out: libFuzzer's own exit handling is not set up yet and hangs when run from here.
        fflush(stdout);
        _exit(0);
    }
#ifdef FUZZ_LIBFUZZER
    _LibFuzzerFlags(&s_args);
#endif
    *argc = (int)s_args.size();
    s_args.push_back(nullptr);
    *argv = s_args.data();
    return 0;
}
