// Call log of test doubles: lets tests see, and steer, the calls their doubles receive.
#pragma once

// Receives the text of each noted call (its name, with arguments where they matter); its result is what a
// double that returns a success flag returns.
typedef int (*CalltraceHook_t)(const char* call);
extern CalltraceHook_t Calltrace_pHook;

// Hands the formatted call to the hook; returns the hook's answer, or 1 without a hook.
int calltrace_Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
