// The empty debug print: module debug and progress messages are written to it and show nothing.
#pragma once

// Takes a format and arguments like printf and does nothing.
void _printfEmpty(const char* format, ...) __attribute__((format(printf, 1, 2)));
