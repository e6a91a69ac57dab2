// Tests of the sound synthesis for archive samples.
//
// Sound synthesis: the pitch of tones and sweeps, notes, seeded noise, the low-pass filter, the seamless
// engine loop, the envelope, the soft limit and quantizing.
#include "tools/r2synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using r2gen::Wave;

// Upward zero crossings of w[from, to).
int Crossings(const Wave& w, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; i++)
        n += w[i - 1] < 0 && w[i] >= 0;
    return n;
}

// Mean square of the difference between neighbouring samples: high for high frequencies.
double Roughness(const Wave& w)
{
    double s = 0;
    for (size_t i = 1; i < w.size(); i++)
        s += (w[i] - w[i - 1]) * (w[i] - w[i - 1]);
    return s / (w.size() - 1);
}

double Peak(const Wave& w)
{
    double peak = 0;
    for (double v : w)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST(R2synth, TonesAndSweepsHaveTheirPitch)
{
    Wave tone = r2gen::SineSweep(440, 440, 22050, 22050);
    EXPECT_NEAR(440, Crossings(tone, 0, tone.size()), 1);
    // An octave up over one second: a tenth at each end holds about 100 and 200 cycles a second.
    Wave sweep = r2gen::SineSweep(1000, 2000, 22050, 22050);
    EXPECT_NEAR(104, Crossings(sweep, 0, 2205), 3);
    EXPECT_NEAR(193, Crossings(sweep, 19845, 22050), 3);
    EXPECT_NEAR(1.0, Peak(tone), 1e-3);
}

TEST(R2synth, NotesFollowOneAnotherEachFadedAtItsEnds)
{
    Wave w = r2gen::Notes({440, 880}, 2205, 22050);
    ASSERT_EQ(4410u, w.size());
    EXPECT_NEAR(44, Crossings(w, 0, 2205), 1);
    EXPECT_NEAR(88, Crossings(w, 2205, 4410), 1);
    for (size_t at : {size_t(0), size_t(2204), size_t(2205), size_t(4409)})
        EXPECT_NEAR(0, w[at], 1e-9) << at;
}

TEST(R2synth, NoiseIsSeededAndTheFilterSmoothsIt)
{
    Wave a = r2gen::WhiteNoise(5000, 7), b = r2gen::WhiteNoise(5000, 7), c = r2gen::WhiteNoise(5000, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(r2gen::WhiteNoise(100, 0), r2gen::WhiteNoise(100, 1));
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v >= -1 && v < 1; }));
    Wave low = r2gen::LowPass(a, 500, 22050);
    EXPECT_LT(Roughness(low), Roughness(a) / 20);
    EXPECT_DOUBLE_EQ(1.0, Peak(low)) << "back to full scale";
}

TEST(R2synth, TheEngineLoopsWithoutASeam)
{
    // 22050 / 60 = 367.5: cycles of 368 samples, beats of 736, at least 3000 samples.
    Wave w = r2gen::EngineLoop(60, 3000, 22050);
    ASSERT_EQ(5u * 736, w.size());
    Wave twice = r2gen::EngineLoop(60, 2 * w.size(), 22050);
    ASSERT_EQ(2 * w.size(), twice.size());
    // Played round, the loop continues exactly as a longer one does.
    for (size_t i = 0; i < w.size(); i++)
        ASSERT_DOUBLE_EQ(twice[i], twice[i + w.size()]) << i;
    EXPECT_DOUBLE_EQ(1.0, Peak(w)) << "at full scale";
}

TEST(R2synth, TheEnvelopeDecaysAndFades)
{
    Wave w(22051, 1.0);
    r2gen::Envelope(w, 22050, std::log(2.0), 0);
    EXPECT_DOUBLE_EQ(1.0, w[0]);
    EXPECT_NEAR(0.5, w[22050], 1e-9) << "half after a second";
    Wave f(101, 1.0);
    r2gen::Envelope(f, 22050, 0, 10);
    EXPECT_EQ(0.0, f[0]);
    EXPECT_EQ(0.0, f[100]);
    EXPECT_DOUBLE_EQ(0.5, f[5]);
    EXPECT_DOUBLE_EQ(1.0, f[50]);
}

// The soft limit keeps the peaks and the sign, raises what lies below them (the more, the harder the drive)
// and so a low-passed noise burst's mean square; a drive of 0 changes nothing.
TEST(R2synth, TheSoftLimitKeepsThePeaksAndRaisesTheRest)
{
    Wave w = {0.0, 0.1, -0.25, 0.5, -1.0, 1.0};
    Wave same = w;
    r2gen::Saturate(same, 0);
    EXPECT_EQ(w, same);
    Wave soft = w, hard = w;
    r2gen::Saturate(soft, 2);
    r2gen::Saturate(hard, 5);
    EXPECT_DOUBLE_EQ(0.0, soft[0]);
    EXPECT_NEAR(1.0, hard[5], 1e-12);
    EXPECT_NEAR(-1.0, hard[4], 1e-12);
    for (size_t i = 1; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(std::fabs(soft[i]), std::fabs(w[i]));
        EXPECT_GT(std::fabs(hard[i]), std::fabs(soft[i]));
        EXPECT_EQ(w[i] < 0, hard[i] < 0);
    }
    auto meanSquare = [](const Wave& v)
    {
        double s = 0;
        for (double x : v)
            s += x * x;
        return s / (double)v.size();
    };
    Wave noise = r2gen::LowPass(r2gen::WhiteNoise(4410, 32), 1400, 22050), driven = noise;
    r2gen::Saturate(driven, 4);
    EXPECT_NEAR(1.0, Peak(driven), 1e-9);
    EXPECT_GT(meanSquare(driven), 4.0 * meanSquare(noise)) << "at least 6 dB louder";
}

TEST(R2synth, QuantizingScalesAndClips)
{
    EXPECT_EQ((std::vector<int16_t>{0, 16384, -16384, 32767, -32767}),
              r2gen::Quantize({0, 1, -1, 4, -4}, 0.5000153));
    EXPECT_EQ((std::vector<int16_t>{32767, -32767}), r2gen::Quantize({1.5, -2}, 1.0));
}
} // namespace
