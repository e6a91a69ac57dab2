// Sound outputs: choosing one by name, the WAV file's contents, SDL on its dummy device.
#include "platform/host/sound.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Opens outputs by name, writes interleaved 16-bit stereo and closes them, checking return codes
// and, for the WAV output, the samples read back. The calls pass no handle, so each write or close
// acts on whatever the last open left.
TEST(SoundOut, WavFileHoldsEverySamplePairInOrder)
{
    TempRoot root;
    std::string path = root.path() + "/out.wav";
    ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + path).c_str()));
    std::vector<int16_t> frames;
    // The 1,400 values run from -20000 to 31763 in steps of 37, so none wraps or repeats and a
    // lost or swapped sample shows.
    for (int i = 0; i < 2 * 700; i++)
        frames.push_back((int16_t)(i * 37 - 20000));
    plat_SoundOutWrite(frames.data(), 300);
    // The length counts pairs but the pointer steps by samples: 300 pairs are 600 values.
    plat_SoundOutWrite(frames.data() + 600, 400);
    plat_SoundOutClose();
    plat_SoundOutWrite(frames.data(), 300); // after close: nowhere

    WavFile wav;
    ASSERT_TRUE(ReadWavFile(path, &wav));
    EXPECT_EQ(48000, wav.rate);
    EXPECT_EQ(2, wav.channels);
    EXPECT_EQ(frames, wav.samples);
}

TEST(SoundOut, ChoicesByName)
{
    TempRoot root;
    struct Case
    {
        std::string choice;
        int result;
    } cases[] = {
        {"none", 0},  {"wav:" + root.path() + "/a.wav", 0},
        {"wav:", -1}, {"wav:" + root.path() + "/missing/a.wav", -1},
        {"alsa", -1}, {"nonesuch", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, plat_SoundOutOpen(c.choice.c_str())) << c.choice;
        int16_t pair[2] = {1, 2};
        // Also runs after a refused open, when write and close must cope without an output.
        plat_SoundOutWrite(pair, 1);
        plat_SoundOutClose();
    }
    EXPECT_EQ(-1, plat_SoundOutOpen(nullptr));
}

TEST(SoundOut, SdlOpensOnTheDummyDevice)
{
    // Must precede the open, as SDL reads it when audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(0, plat_SoundOutOpen("sdl"));
    std::vector<int16_t> frames(2 * 48000, 100); // a second: more than the queue keeps
    plat_SoundOutWrite(frames.data(), 48000);
    plat_SoundOutWrite(frames.data(), 48000);
    plat_SoundOutClose();
    ASSERT_EQ(0, plat_SoundOutOpen("sdl")); // and again after a close
    plat_SoundOutClose();
}
