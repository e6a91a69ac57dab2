#!/bin/sh
# Builds bench_glide_fill natively for x86-64 (this machine runs the 32-bit build only through qemu): the
# software 3D board and its benchmark alone, with the project's float flags and the release build's -O2.
# The platform clock is 32-bit only (its fibers), so the two clock calls the board's swap makes come from
# a small host-clock file written beside the program.
# Usage: bench/glide_native.sh OUTDIR [SOURCEDIR]   (SOURCEDIR: another checkout, for a before/after pair)
set -eu
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
out=$1
mkdir -p "$out"
cat >"$out/host_clock.cpp" <<'END'
// The board's clock calls on the host's monotonic clock, for the native benchmark build.
#include "platform/clock/clock.h"
#include "platform/win32/win32.h"
#include <time.h>
PlatClockMode_e plat_ClockMode(void) { return PLATCLOCK_REAL; }
uint64_t plat_ClockNowNs(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}
void Sleep(DWORD ms)
{
    const timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}
END
g++ -std=gnu++20 -O2 -g -DNDEBUG -m64 -msse2 -mfpmath=sse -ffp-contract=off -frounding-math -fno-pie -no-pie \
    -Wall -Wextra -I"$src" "$src"/platform/glide/*.cpp "$out/host_clock.cpp" "$(dirname "$0")/glide_fill.cpp" \
    -o "$out/bench_glide_fill" -lbenchmark_main -lbenchmark -lpng -lpthread
echo "$out/bench_glide_fill"
