// What the libFuzzer programs add to a target: the seeds flag, libFuzzer's flags and the time-out's alarm.
//
// libFuzzer by default runs an RSS watcher thread and, for -timeout, sends a SIGALRM every timeout/2+1
// seconds into the fuzzing thread. The targets run the platform's threads as fibers on the fuzzing thread in
// simulated time, and a signal landing in the middle of a fiber switch or a held lock is a finding of the
// harness, not of the code. So the fuzzing process keeps one thread, and no signal reaches it unless an
// input overran.
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <vector>

// -timeout in seconds (libFuzzer's default until the flags say otherwise).
static int Fuzz_nTimeoutSec = 1200;

// Takes the flags that would start the watcher thread and puts in their place those that keep its limit:
// -rss_limit_mb=0 first (so that no flag after it is dropped), and the RSS limit asked for (libFuzzer's
// 2048 MB by default) as the limit of one allocation, unless a -malloc_limit_mb was given.
static void _LibFuzzerFlags(int* argc, char*** argv)
{
    static const char kRss[] = "-rss_limit_mb=", kMalloc[] = "-malloc_limit_mb=", kTimeout[] = "-timeout=";
    static char s_noWatcher[] = "-rss_limit_mb=0";
    static std::string s_malloc;
    static std::vector<char*> s_args;
    std::string limit = "2048";
    bool mallocGiven = false;
    s_args.assign({(*argv)[0], s_noWatcher});
    for (int i = 1; i < *argc; i++)
    {
        char* a = (*argv)[i];
        if (strncmp(a, kRss, sizeof kRss - 1) == 0)
        {
            limit = a + sizeof kRss - 1;
            continue;
        }
        if (strncmp(a, kTimeout, sizeof kTimeout - 1) == 0)
            Fuzz_nTimeoutSec = atoi(a + sizeof kTimeout - 1);
        mallocGiven |= strncmp(a, kMalloc, sizeof kMalloc - 1) == 0;
        s_args.push_back(a);
    }
    if (!mallocGiven && atoi(limit.c_str()) > 0)
    {
        s_malloc = kMalloc + limit;
        s_args.insert(s_args.begin() + 2, s_malloc.data());
    }
    *argc = (int)s_args.size();
    s_args.push_back(nullptr);
    *argv = s_args.data();
}

// libFuzzer calls this before it reads its own flags.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_TakeSeedsFlag(argc, argv);
    _LibFuzzerFlags(argc, argv);
    return 0;
}

// Sets the alarm to go off once after the given seconds; 0 stops it.
static void _Alarm(int seconds)
{
    struct itimerval once = {{0, 0}, {seconds, 0}};
    setitimer(ITIMER_REAL, &once, nullptr);
}

// Every input runs through here (the link wraps the target's entry): the alarm, in place of libFuzzer's
// periodic one, goes off only once the input has run a second past the time-out, and libFuzzer's handler
// then reports the hang as usual: its message, the stack where it stands, the input saved as timeout-*. The
// input runs on the low stack.
extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Fuzz_nTimeoutSec > 0)
        _Alarm(Fuzz_nTimeoutSec + 1);
    int result = fuzz_RunOnLowStack(__real_LLVMFuzzerTestOneInput, data, size);
    _Alarm(0);
    return result;
}
