// Call log of the stand-ins for modules not built yet: lets tests see, and steer, the calls they receive.
#pragma once

// Receives the text of each stand-in call (its name, with arguments where they matter); its result is what
// a stand-in that returns a success flag returns.
typedef int (*PlaceholderTraceHook_t)(const char* call);
extern PlaceholderTraceHook_t Placeholder_pTraceHook;

// Hands the formatted call to the hook; returns the hook's answer, or 1 without a hook.
int placeholder_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
