// Runs a program of the build as a shell command and collects what it prints.
#pragma once

#include <string>

// Runs command through the shell with its error output joined to its output; returns its exit status (-1
// when it could not run or did not exit) and sets *output to everything it printed.
int RunProgram(const std::string& command, std::string* output);
