// Frequency content of recorded sound, for tests that listen to it.
//
// A radix-2 transform, a Hann-windowed one of a stretch of samples, band energies.
#include "testsupport/fourier.h"

#include <cmath>
#include <utility>

// Turns a stretch of recorded samples into frequency bins and sums the energy of a band. The
// transform first swaps elements into bit-reversed order, then merges blocks of 2, 4, 8 and so on
// in place, which needs a power-of-two size. Windowed output goes to fourier_BandEnergy with the
// recording's sample rate.
void fourier_Transform(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; k++, w *= step)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::vector<std::complex<double>> fourier_Windowed(const std::vector<int16_t>& side, size_t first, size_t n)
{
    std::vector<std::complex<double>> x(n);
    // Samples past the end of side stay zero.
    for (size_t k = 0; k < n && first + k < side.size(); k++)
        x[k] = side[first + k] * (0.5 - 0.5 * std::cos(2.0 * M_PI * (double)k / (double)(n - 1)));
    fourier_Transform(x);
    return x;
}

double fourier_BandEnergy(const std::vector<std::complex<double>>& x, double rate, double from, double to)
{
    const size_t n = x.size();
    double e = 0.0;
    // Converts Hz to bins: with n = 1024 at rate 8192, 1000 to 2000 Hz is bins 125 to 250. Bins
    // above n / 2 mirror the lower ones for real input, so they are left out.
    const double lo = from * (double)n / rate, hi = to * (double)n / rate;
    for (size_t k = lo > 0.0 ? (size_t)std::ceil(lo) : 0; (double)k <= hi && k <= n / 2; k++)
        e += std::norm(x[k]);
    return e;
}
