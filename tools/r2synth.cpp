// Sound synthesis for archive samples: oscillators, noise, a low-pass filter, an envelope and quantizing.
#include "tools/r2synth.h"

#include "vornt/base/xmath.h"

#include <algorithm>
#include <cmath>

namespace r2gen
{
// Generates mono waveforms as vectors of doubles and shapes them for storage. SineSweep, Notes,
// WhiteNoise and EngineLoop make a wave; LowPass returns a filtered copy, while Envelope and
// Saturate change theirs in place. Quantize comes last, turning the result into 16-bit samples.
// Nothing is kept between calls, so equal arguments give equal waves.
static const double kTwoPi = 2.0 * M_PI;

Wave SineSweep(double fromHz, double toHz, uint32_t count, uint32_t rate)
{
    Wave w(count);
    double phase = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        w[i] = xmath_dsin(phase);
        double t = count > 1 ? (double)i / (count - 1) : 0;
        // Phase is accumulated from the current frequency, so the glide never jumps. From 100 to
        // 400 Hz, t = 0.5 gives 200 Hz. The ratio needs fromHz to be nonzero.
        phase += kTwoPi * fromHz * xmath_dpow(toHz / fromHz, t) / rate;
    }
    return w;
}

Wave Notes(const std::vector<double>& hz, uint32_t noteCount, uint32_t rate)
{
    Wave w;
    // Notes under 8 samples get a fade of 0, which Envelope takes as no fade.
    uint32_t fade = std::min<uint32_t>(noteCount / 8, rate / 200); // at most 5 ms
    for (double f : hz)
    {
        Wave note = SineSweep(f, f, noteCount, rate);
        Envelope(note, rate, 0, fade);
        w.insert(w.end(), note.begin(), note.end());
    }
    return w;
}

Wave WhiteNoise(uint32_t count, uint32_t seed)
{
    Wave w(count);
    // A zero state would stay zero through every shift and xor.
    uint32_t x = seed ? seed : 1;
    for (double& v : w)
    {
        // xorshift32: the same bytes on every machine.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = (double)x / 2147483648.0 - 1.0;
    }
    return w;
}

Wave LowPass(const Wave& w, double hz, uint32_t rate)
{
    // Each step closes the fraction a of the gap to the input; a corner at rate / 2 pi gives about
    // 0.63.
    double a = 1.0 - xmath_dexp(-kTwoPi * hz / rate), y = 0, peak = 0;
    Wave out(w.size());
    for (size_t i = 0; i < w.size(); i++)
    {
        y += a * (w[i] - y);
        out[i] = y;
        peak = std::max(peak, std::fabs(y));
    }
    // Back to full scale: filtering takes most of the noise's energy away.
    if (peak > 0)
        for (double& v : out)
            v /= peak;
    return out;
}

Wave EngineLoop(double hz, uint32_t count, uint32_t rate)
{
    // One cycle of the fundamental is a whole number of samples; the firing beat takes two.
    uint32_t cycle = std::max<uint32_t>(2, (uint32_t)std::lround(rate / hz));
    uint32_t beat = 2 * cycle;
    // Rounds up to whole beats, at least one: 100 Hz at 22050 gives cycle 221 and beat 442, so a
    // count of 1000 becomes 1326.
    uint32_t total = std::max<uint32_t>(1, (count + beat - 1) / beat) * beat;
    static const double kHarmonic[] = {1.0, 0.7, 0.5, 0.45, 0.3, 0.2, 0.15, 0.1};
    static const double kPhase[] = {0.0, 0.9, 2.1, 0.4, 1.7, 2.8, 0.6, 1.3};
    Wave w(total);
    double peak = 0;
    for (uint32_t i = 0; i < total; i++)
    {
        double p = kTwoPi * (i % cycle) / cycle, b = kTwoPi * (i % beat) / beat, v = 0;
        for (int k = 0; k < 8; k++)
            v += kHarmonic[k] * xmath_dsin((k + 1) * p + kPhase[k]);
        v = v * (1.0 + 0.35 * xmath_dsin(b)) + 0.4 * xmath_dsin(b);
        w[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    for (double& v : w)
        v /= peak;
    return w;
}

void Envelope(Wave& w, uint32_t rate, double decayPerSecond, uint32_t fadeSamples)
{
    size_t n = w.size();
    for (size_t i = 0; i < n; i++)
    {
        double g = decayPerSecond > 0 ? xmath_dexp(-decayPerSecond * (double)i / rate) : 1.0;
        if (fadeSamples)
        {
            g *= std::min(1.0, (double)i / fadeSamples);
            // Counts from n - 1 so that the last sample reaches exactly zero, like the first.
            g *= std::min(1.0, (double)(n - 1 - i) / fadeSamples);
        }
        w[i] *= g;
    }
}

void Saturate(Wave& w, double drive)
{
    if (!(drive > 0))
        return;
    auto tanh = [](double x) { return 1.0 - 2.0 / (xmath_dexp(2.0 * x) + 1.0); };
    // Dividing by this keeps an input of 1 or -1 at its value.
    const double top = tanh(drive);
    for (double& v : w)
        v = tanh(drive * v) / top;
}

std::vector<int16_t> Quantize(const Wave& w, double amp)
{
    std::vector<int16_t> s(w.size());
    // Clamping precedes the cast so loud samples cannot wrap; the range is -32767 to 32767.
    for (size_t i = 0; i < w.size(); i++)
        s[i] = (int16_t)std::lround(std::clamp(w[i] * amp, -1.0, 1.0) * 32767.0);
    return s;
}
} // namespace r2gen
