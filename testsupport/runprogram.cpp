// Runs a program of the build as a shell command and collects what it prints, within a bound of host time.
#include "testsupport/runprogram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
std::mutex g_runningLock;
std::vector<pid_t> g_running; // process groups of the commands running now

void KillAtExit()
{
    RunProgram_KillAll();
}

void Track(pid_t group, bool running)
{
    static std::once_flag once;
    std::call_once(once, [] { at_quick_exit(KillAtExit); });
    std::lock_guard<std::mutex> hold(g_runningLock);
    if (running)
        g_running.push_back(group);
    else
        g_running.erase(std::remove(g_running.begin(), g_running.end(), group), g_running.end());
}

// Waits for pid, at most until deadline when the clock is given; true when it has exited.
bool WaitUntil(pid_t pid, int* status, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(20000);
    }
}
} // namespace

void RunProgram_KillAll()
{
    std::lock_guard<std::mutex> hold(g_runningLock);
    for (pid_t group : g_running)
        kill(-group, SIGKILL);
}

int RunProgram(const std::string& command, std::string* output, int seconds)
{
    output->clear();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, (char**)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return -1;
    }
    Track(pid, true);

    // The output is read until every process of the group has closed it, or the bound is reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool timedOut = false;
    char buf[4096];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            timedOut = true;
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, (int)std::min<long long>(left.count(), 1000));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output->append(buf, (size_t)n);
    }

    int status = 0;
    if (timedOut)
    {
        // A hung program may not heed SIGTERM: what is still there after a grace is killed.
        kill(-pid, SIGTERM);
        if (!WaitUntil(pid, &status, std::chrono::steady_clock::now() + std::chrono::seconds(5)))
            kill(-pid, SIGKILL);
        kill(-pid, SIGKILL);
        WaitUntil(pid, &status, std::chrono::steady_clock::time_point::max());
        *output +=
            "\nRunProgram: ended after " + std::to_string(seconds) + " s, its bound: " + command + "\n";
    }
    else
        WaitUntil(pid, &status, std::chrono::steady_clock::time_point::max());
    close(fds[0]);
    Track(pid, false);
    if (timedOut)
        return RUNPROGRAM_TIMED_OUT;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
