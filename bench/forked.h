// Runs a benchmark's measurement in a forked process, so that every run starts from the same state.
//
// Runs a measurement in a forked process of its own and hands its result back through a pipe: for benchmarks
// that must start from the same state every run (a race from its start, a library that reads its settings
// once per process).
#pragma once

#include <cstdio>
#include <sys/types.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// Calls fn() in a child process and stores what it returned (a plain record) in *pOut; false when the child
// did not hand a whole record back (it crashed, or no process or pipe could be made).
template <class Result, class Fn> bool bench_RunForked(Result* pOut, Fn fn)
{
    static_assert(std::is_trivially_copyable<Result>::value, "the result crosses a pipe");
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const Result r = fn();
        _exit(write(fds[1], &r, sizeof(r)) == (ssize_t)sizeof(r) ? 0 : 1);
    }
    close(fds[1]);
    ssize_t got = 0;
    while (pid > 0 && got < (ssize_t)sizeof(Result))
    {
        const ssize_t k = read(fds[0], (char*)pOut + got, sizeof(Result) - (size_t)got);
        if (k <= 0)
            break;
        got += k;
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return got == (ssize_t)sizeof(Result);
}
