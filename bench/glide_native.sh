#!/bin/sh
# Builds bench_glide_fill natively for x86-64 (this machine runs the 32-bit build only through qemu): the
# software 3D board and its benchmark alone, with the project's float flags and the release build's -O2.
# Usage: bench/glide_native.sh OUTDIR [SOURCEDIR]   (SOURCEDIR: another checkout, for a before/after pair)
set -eu
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
out=$1
mkdir -p "$out"
g++ -std=gnu++20 -O2 -g -DNDEBUG -m64 -msse2 -mfpmath=sse -ffp-contract=off -frounding-math -fno-pie -no-pie \
    -Wall -Wextra -I"$src" "$src"/platform/glide/*.cpp "$(dirname "$0")/glide_fill.cpp" \
    -o "$out/bench_glide_fill" -lbenchmark_main -lbenchmark -lpng -lpthread
echo "$out/bench_glide_fill"
