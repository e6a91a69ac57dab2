// The DS-1 test bench: chip on a fresh bus, frames and interrupts run by the test.
#include "testsupport/ds1bench.h"

#include "platform/ets/ets.h"
#include "platform/hw/msr.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

// Puts a simulated sound chip on emptied bus and interrupt state, steps it by hand and collects
// its stereo output in out. Tests pick one side with Channel and compare it with the samples
// PlayedAt predicts through Scaled. The bus, interrupts and registers are reset before the chip is
// installed.
Ds1Bench::Ds1Bench(const Ds1Config_t* config)
{
    plat_PciReset();
    plat_IrqReset();
    plat_IrqSetManualDelivery(1);
    plat_MsrReset(1);
    plat_Ds1Install(config);
}

// Removes the chip before the interrupt controller and bus are reset.
Ds1Bench::~Ds1Bench()
{
    plat_Ds1Remove();
    plat_IrqReset();
    plat_PciReset();
}

void Ds1Bench::Frames(int n)
{
    for (int i = 0; i < n; i++)
    {
        int16_t frame[2 * PLAT_DS1_FRAME_SAMPLES];
        plat_Ds1Step(frame);
        out.insert(out.end(), frame, frame + 2 * PLAT_DS1_FRAME_SAMPLES);
        plat_IrqDeliverPending();
    }
}

// Pairs are interleaved, so first = 3 on the right side reads out[7], out[9] and so on.
std::vector<int16_t> Ds1Bench::Channel(int channel, size_t first) const
{
    std::vector<int16_t> side;
    for (size_t i = 2 * first + channel; i < out.size(); i += 2)
        side.push_back(out[i]);
    return side;
}

// The two shifts divide by 2^31 in all: gain 0x40000000 becomes 32768, and sample 1000 plays as
// 500. The 64-bit product cannot overflow.
int16_t Ds1Bench::Scaled(int s, uint32_t slotGain)
{
    return (int16_t)(((int64_t)s * ((int32_t)slotGain >> 15)) >> 16);
}

::testing::AssertionResult SameSamples(const std::vector<int16_t>& expected,
                                       const std::vector<int16_t>& actual)
{
    // The common stretch is compared first, so a wrong sample is reported ahead of a wrong length.
    size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < n; i++)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure()
                   << "sample " << i << ": expected " << expected[i] << ", played " << actual[i];
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << expected.size() << " samples expected, " << actual.size() << " played";
    return ::testing::AssertionSuccess();
}

std::vector<int> SampleRun(int from, int to)
{
    std::vector<int> r;
    for (int i = from; i < to; i++)
        r.push_back(i);
    return r;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int16_t> PlayedAt(const Ds1Samples& samples, const std::vector<int>& indices, uint32_t slotGain)
{
    std::vector<int16_t> out;
    for (int i : indices)
        out.push_back(i < 0 ? 0 : Ds1Bench::Scaled(samples[i], slotGain));
    return out;
}

std::unique_ptr<Ds1Bench> ds1bench_StartSound(void)
{
    std::unique_ptr<Ds1Bench> chip(new Ds1Bench());
    if (dsound_InitDS(8192, 44100, 0) != 0)
        return nullptr;
    chip->Frames(11);
    if (sample_ModuleInit() != 1 || sound_ModuleInit() != 1)
    {
        // The driver is closed before the return destroys the chip under it.
        dsound_UnInitDS();
        return nullptr;
    }
    sound_Enable(1);
    return chip;
}
