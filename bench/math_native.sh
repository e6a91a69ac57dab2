#!/bin/sh
# Builds bench_vornt_math natively for x86-64 (this machine runs the 32-bit build only through qemu): the
# engine's vector, matrix, quaternion, transform and table-trigonometry code and its benchmark alone, with the
# project's float flags and the release build's -O2. Its figures beside the emulated ones show how much slower
# the emulator runs this kind of code, for benchmarks of 32-bit-only code (such as the truck physics, whose
# records hold 32-bit pointers) that cannot be built natively.
# Usage: bench/math_native.sh OUTDIR [SOURCEDIR]
set -eu
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
out=$1
mkdir -p "$out"
g++ -std=gnu++20 -O2 -g -DNDEBUG -m64 -msse2 -mfpmath=sse -ffp-contract=off -frounding-math -fno-pie -no-pie \
    -Wall -Wextra -I"$src" "$src"/vornt/base/mtx3.cpp "$src"/vornt/base/mtx4.cpp "$src"/vornt/base/orient.cpp "$src"/vornt/base/quat.cpp \
    "$src"/vornt/base/vec2.cpp "$src"/vornt/base/vec3.cpp "$src"/vornt/base/xfm.cpp "$src"/vornt/base/xfm_mult.cpp "$src"/vornt/base/xmath.cpp \
    "$src"/vornt/base/xmath_random.cpp "$src"/vornt/base/xmath_tables.cpp "$src/bench/vornt_math.cpp" \
    -o "$out/bench_vornt_math" -lbenchmark_main -lbenchmark -lpthread
echo "$out/bench_vornt_math"
