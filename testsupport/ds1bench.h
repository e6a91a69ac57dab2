// A simulated DS-1 sound chip on a fresh bus, clocked and interrupted by hand, for driver tests.
#pragma once

#include "platform/sys/lowmem.h"
#include "platform/hw/ds1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

struct Ds1Bench
{
    // Empties the PCI bus and the interrupt controller, switches to manual interrupt delivery, powers the
    // processor's registers on and installs the chip (null: the default chip).
    explicit Ds1Bench(const Ds1Config_t* config = nullptr);
    ~Ds1Bench();
    Ds1Bench(const Ds1Bench&) = delete;
    Ds1Bench& operator=(const Ds1Bench&) = delete;

    // Runs n chip frames, delivering the pending interrupts after each; the output is appended to out.
    void Frames(int n);
    // Left (channel 0) or right (1) samples of out from sample pair first on.
    std::vector<int16_t> Channel(int channel, size_t first = 0) const;

    // What the chip plays for sample s at a slot gain (envelope at unity).
    static int16_t Scaled(int s, uint32_t slotGain);

    std::vector<int16_t> out; // stereo pairs, left first
};

// Samples a voice plays: in low memory, where the chip reads them by their 32-bit bus address.
typedef LowVector<int16_t> Ds1Samples;

// Equal sample streams, or where they first differ.
::testing::AssertionResult SameSamples(const std::vector<int16_t>& expected,
                                       const std::vector<int16_t>& actual);

// Sample indices from..to-1; two runs of indices one after the other.
std::vector<int> SampleRun(int from, int to);
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b);
// What one side of the chip plays for samples at the given indices (-1: silence) at a slot gain.
std::vector<int16_t> PlayedAt(const Ds1Samples& samples, const std::vector<int>& indices, uint32_t slotGain);

// The chip on a fresh bus with the driver over it and the sound layer started on it (sample banks, sound
// manager, sound on), as the cabinet starts them before the game's modules: the bench, or null when the
// driver or a module does not start. The caller closes the driver (dsound_UnInitDS) before freeing it.
std::unique_ptr<Ds1Bench> ds1bench_StartSound(void);
