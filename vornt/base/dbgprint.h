// The modules' debug print: their debug and progress messages, shown only where a watcher takes them.
#pragma once

// Null: the messages go nowhere. Tests set it to watch them; the cabinet's --debug-prints to print them.
extern void (*Dbgprint_pfnWatch)(const char* text);

// Takes a format and arguments like printf and does nothing (but hand the text to a watcher).
void dbgprint_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
