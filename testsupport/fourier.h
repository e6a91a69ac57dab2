// Frequency content of recorded sound for tests that listen to it: a fast transform and the energy of a band.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// In-place radix-2 discrete Fourier transform; the size is a power of two.
void fourier_Transform(std::vector<std::complex<double>>& a);
// The transform of n samples of side from first on (n a power of two), shaped by a Hann window.
std::vector<std::complex<double>> fourier_Windowed(const std::vector<int16_t>& side, size_t first, size_t n);
// The energy of a windowed transform of n points from frequency from to frequency to (Hz, both bins
// included) at a sample rate.
double fourier_BandEnergy(const std::vector<std::complex<double>>& x, double rate, double from, double to);
