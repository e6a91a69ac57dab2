// The empty debug print: module debug and progress messages are written to it and show nothing.
#pragma once

// Null: the messages go nowhere. Tests may set it to watch them.
extern void (*Dbgprint_pfnWatch)(const char* text);

// Takes a format and arguments like printf and does nothing (but hand the text to a watcher).
void _printfEmpty(const char* format, ...) __attribute__((format(printf, 1, 2)));
