// Whether this build runs under AddressSanitizer: GCC says so with a macro, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PLAT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_ASAN 1
#endif
#endif
#ifndef PLAT_ASAN
#define PLAT_ASAN 0
#endif
