// Runs a program of the build as a shell command and collects what it prints.
#include "testsupport/runprogram.h"

#include <cstdio>
#include <sys/wait.h>

int RunProgram(const std::string& command, std::string* output)
{
    output->clear();
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        *output += buf;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
