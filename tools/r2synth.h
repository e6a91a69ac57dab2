// Sound synthesis for archive samples, deterministic: tones, sweeps, noise and engine loops.
//
// Sound synthesis for archive samples: tones, sweeps, note runs, filtered noise and an engine-like loop,
// shaped by an envelope and turned into signed 16-bit samples. Deterministic: no clock, seeded noise.
#pragma once

#include <cstdint>
#include <vector>

namespace r2gen
{
// A waveform of samples in -1..1.
using Wave = std::vector<double>;

// count samples of a sine whose frequency glides exponentially from fromHz to toHz (a steady tone when they
// are equal).
Wave SineSweep(double fromHz, double toHz, uint32_t count, uint32_t rate);
// Sine notes of noteCount samples each, one after another, each with its own short fade in and out.
Wave Notes(const std::vector<double>& hz, uint32_t noteCount, uint32_t rate);
// count samples of white noise from seed (0 counts as 1).
Wave WhiteNoise(uint32_t count, uint32_t seed);
// The wave through a one-pole low-pass filter with its corner at hz.
Wave LowPass(const Wave& w, double hz, uint32_t rate);
// An engine-like hum: a fundamental near hz with falling harmonics and a firing beat at half its frequency,
// made of whole cycles of both, so that it loops without a seam. At least count samples.
Wave EngineLoop(double hz, uint32_t count, uint32_t rate);
// Shapes the wave in place: an exponential decay of decayPerSecond (0: none) and linear fades of fadeSamples
// at both ends (0: none).
void Envelope(Wave& w, uint32_t rate, double decayPerSecond, uint32_t fadeSamples);
// Drives the wave into a soft limit: tanh(drive x) / tanh(drive), peaks kept, quieter parts raised, so that a
// short burst carries more of its loudness; a drive of 0 leaves it as it is.
void Saturate(Wave& w, double drive);
// The wave as signed 16-bit samples at the peak amplitude amp (0..1 of full scale), clipped.
std::vector<int16_t> Quantize(const Wave& w, double amp);
} // namespace r2gen
