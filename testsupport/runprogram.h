// Runs a program of the build as a shell command and collects what it prints, within a bound of host time.
#pragma once

#include <string>

// The bound of a RunProgram call that names none, in host seconds.
#define RUNPROGRAM_DEFAULT_SECONDS 900

// The exit status RunProgram returns for a command it ended because it ran over its bound.
#define RUNPROGRAM_TIMED_OUT -2

// Runs command through the shell, in a process group of its own, with its error output joined to its output;
// returns its exit status (-1 when it could not run or did not exit) and sets *output to everything it
// printed. A command still running after seconds of host time is ended, with every process it started
// (SIGTERM, SIGKILL 5 s later): then the status is RUNPROGRAM_TIMED_OUT and the output ends with a line that
// says so.
int RunProgram(const std::string& command, std::string* output, int seconds = RUNPROGRAM_DEFAULT_SECONDS);

// Ends every command RunProgram is running now, with the processes it started (a test program that is about
// to exit leaves none of them behind).
void RunProgram_KillAll();
