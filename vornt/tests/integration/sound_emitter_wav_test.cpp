// Tests a positional sound emitter all the way to the WAV output.
//
// A positional sound emitter through the whole path to the WAV sink: silent while the listener is out of
// range, sounding from the frame it comes in, quieter step by step as it walks away, silent once it leaves.
#include "vornt/tests/integration/sound_path_fixture.h"

#include "platform/sys/lowmem.h"
#include "vornt/tests/sound_fixture.h"
#include "ymf/ymf.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kHum = 0x301;
constexpr int16_t kHumLevel = 3000;

struct SoundEmitterWav : SoundPath
{
    LowVector<int16_t> hum = LowVector<int16_t>(4000, kHumLevel);
    SoundMicrophone_t mic = {};
    SoundEmitter_t emitter;

    void SetUp() override
    {
        SoundPath::SetUp();
        StartManager();
        AddSample(kHum, hum, 48000);
        mic.fRadius = 800.0f;
        mic.fFacingZ = 1.0f; // facing the emitter: the front bias 0.2 applies
        sound_SetMicrophone(&mic);
        // A hum at the origin, endless, heard within 100 ft of its own radius plus the microphone's.
        memset(&emitter, 0, sizeof emitter);
        emitter.nFlags = SOUND_EMITTER_ACTIVE | 0x800;
        emitter.nEligibleChannelMask = 0xFFFFFFFFu;
        emitter.nNumSounds = 1;
        emitter.nPriority = 100;
        emitter.nSysvolCategory = 4;
        emitter.fRadius = 100.0f;
        emitter.aSound[0] = {kHum, SOUND_FLAG_POSITIONAL, 200, 128, 0, 8};
    }
    // Frames of 40 ms with the listener d ft in front of the emitter: the world drawing works the emitter,
    // then the manager works the channels.
    void Walk(float d, int frames = 3)
    {
        mic.Position = {{0, 0, -d}};
        for (int i = 0; i < frames; i++)
        {
            sound_WorkEmitters(&emitter, 1);
            sound_Work();
            Sleep(40);
        }
    }
    // What the front speakers play for the hum with the listener d ft away: 200 x (1 - d / 900) x 1.2
    // through category 4 and the main volume.
    static int16_t Level(float d)
    {
        float volume = 200.0f * (1.0f - d / 900.0f) * 1.2f;
        float v = volume * (float)sound_GetCategoryVolume(4) * (float)sound_GetMainVolume() / 65536.0f;
        return Ds1Bench::Scaled(kHumLevel, ymf_Gain((int)(v * 256.0f), 65535));
    }
};

TEST_F(SoundEmitterWav, StartsInRangeFadesWithDistanceAndStopsWhenTheListenerLeaves)
{
    Walk(1000); // out of range (806 ft)
    Walk(850);
    const float steps[] = {200, 400, 600, 800};
    for (float d : steps)
        Walk(d);
    Walk(850); // out of range again: stopped at once
    Walk(1000);
    Finish();

    // Nothing before the listener came into range: 240 ms of frames, to the chip frame it started in.
    EXPECT_GE(nLead + PLAT_DS1_FRAME_SAMPLES, (size_t)(0.24 * 48000)) << "silent out of range";
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](int16_t v) { return v == 0; }))
        << "the seat speaker stays silent (pan 0)";

    // The front speakers play the hum in four steps, each quieter than the last, then nothing.
    std::vector<std::pair<int16_t, size_t>> runs;
    for (int16_t v : left)
    {
        if (runs.empty() || runs.back().first != v)
            runs.push_back({v, 0});
        runs.back().second++;
    }
    ASSERT_EQ(5u, runs.size()) << "four levels, then silence";
    for (size_t i = 0; i < 4; i++)
    {
        EXPECT_EQ(Level(steps[i]), runs[i].first) << steps[i] << " ft";
        EXPECT_NEAR(0.12 * 48000, (double)runs[i].second, PLAT_DS1_FRAME_SAMPLES) << steps[i] << " ft";
        if (i > 0)
        {
            EXPECT_LT(runs[i].first, runs[i - 1].first) << "fades with distance";
        }
    }
    EXPECT_EQ(0, runs[4].first);
    EXPECT_GE(runs[4].second + PLAT_DS1_FRAME_SAMPLES, (size_t)(0.24 * 48000)) << "silent after it left";
}
} // namespace
