// Tests the whole sound path in simulated time, sample by sample.
//
// The whole sound path under simulated time: voices -> DS-1 driver -> simulated chip on its own clock,
// interrupts on the platform's interrupt thread -> WAV file, checked sample by sample.
#include "vornt/tests/integration/sound_path_fixture.h"

#include "platform/win32/win32.h"
#include "ymf/ymf.h"

namespace
{
Ds1Samples Ramp(int n)
{
    Ds1Samples r(n);
    for (int i = 0; i < n; i++)
        r[i] = (int16_t)(-9000 + 7 * i);
    return r;
}

// What one side plays for the given sample indices (-1: silence) at a voice gain and master volume.
std::vector<int16_t> Played(const Ds1Samples& s, const std::vector<int>& indices, int gain,
                            int master = 65535)
{
    return PlayedAt(s, indices, ymf_Gain(gain, master));
}

// Two voices' output on one side, added as the chip mixes them.
std::vector<int16_t> Sum(std::vector<int16_t> a, const std::vector<int16_t>& b)
{
    for (size_t i = 0; i < a.size(); i++)
        a[i] = (int16_t)(a[i] + b[i]);
    return a;
}
} // namespace

TEST_F(SoundPath, OneShotPlaysEachSampleOnceOnBothSides)
{
    Ds1Samples s = Ramp(3000);
    dsound_Cookie_t* c = Cookie(1, s, 48000);
    dsound_PlayCookie(c, 1);
    Sleep(100);
    EXPECT_EQ(0, dsound_IsCookiePLaying(c));
    EXPECT_EQ(3000, dsound_GetCookiePos(c));
    Finish();
    std::vector<int> expected = SampleRun(0, 3000) + std::vector<int>(1000, -1);
    EXPECT_TRUE(SameSamples(Played(s, expected, 65535), First(left, 4000)));
    EXPECT_TRUE(SameSamples(Played(s, expected, 65535), First(right, 4000)));
}

TEST_F(SoundPath, CountedLoopsAndLoopsForEver)
{
    Ds1Samples s = Ramp(1000);
    dsound_Cookie_t* c = Cookie(1, s, 48000);
    dsound_SetCookieAttrs(c, 255, 0, -1); // counted loops on the left only
    dsound_Cookie_t* e = Cookie(2, s, 48000);
    dsound_SetCookieAttrs(e, 255, 255, -1); // the endless one on the right, and at 1/256 on the left
    dsound_PlayCookie(c, 3);
    dsound_PlayCookie(e, 0);
    Sleep(150);
    EXPECT_EQ(0, dsound_IsCookiePLaying(c));
    EXPECT_EQ(0, dsound_GetCookieLoopsLeft(c)) << "3 passes of 3 made";
    EXPECT_EQ(1, dsound_IsCookiePLaying(e));
    EXPECT_EQ(32767, dsound_GetCookieLoopsLeft(e));
    Finish();
    std::vector<int> three =
        SampleRun(0, 1000) + SampleRun(0, 1000) + SampleRun(0, 1000) + std::vector<int>(3000, -1);
    std::vector<int> endless;
    for (int pass = 0; pass < 6; pass++)
        endless = endless + SampleRun(0, 1000);
    EXPECT_TRUE(SameSamples(Sum(Played(s, three, 65280), Played(s, endless, 255)), First(left, 6000)));
    EXPECT_TRUE(SameSamples(Played(s, endless, 65280), First(right, 6000)));
}

TEST_F(SoundPath, LoopStartRepeatsTheTail)
{
    Ds1Samples s = Ramp(1000);
    dsound_Cookie_t* c = Cookie(1, s, 48000);
    ASSERT_EQ(0, dsound_SetCookieLoopPoint(c, 300));
    dsound_PlayCookie(c, 0);
    Sleep(100);
    Finish();
    std::vector<int> expected =
        SampleRun(0, 1000) + SampleRun(300, 1000) + SampleRun(300, 1000) + SampleRun(300, 1000);
    EXPECT_TRUE(SameSamples(Played(s, expected, 65535), First(left, expected.size())));
}

// Pitch 0 plays the buffer at half its rate, pitch 255 at twice it (one-octave table). A 96 kHz buffer plays
// at 48 and 192 kHz, one sample and four a step, where the chip's filter is open: sample for sample.
TEST_F(SoundPath, PitchHalvesAndDoublesTheRate)
{
    Ds1Samples s = Ramp(4000);
    dsound_Cookie_t* low = Cookie(1, s, 96000);
    dsound_SetCookieAttrs(low, 255, 0, 0);
    dsound_Cookie_t* high = Cookie(2, s, 96000);
    dsound_SetCookieAttrs(high, 255, 255, 255);
    dsound_PlayCookie(low, 1);
    dsound_PlayCookie(high, 1);
    Sleep(120);
    Finish();
    std::vector<int> half, twice;
    for (int i = 0; i < 4000; i++)
        half.push_back(i);
    for (int i = 0; i < 4000; i += 4)
        twice.push_back(i);
    twice = twice + std::vector<int>(3000, -1);
    EXPECT_TRUE(SameSamples(Sum(Played(s, half, 65280), Played(s, twice, 255)), First(left, 4000)));
    EXPECT_TRUE(SameSamples(Played(s, twice, 65280), First(right, 4000)));
}

// Pan 0 is the cabinet's front speakers (left), 255 the seat speaker (right); the far side gets 1/256.
// The master volume scales both.
struct PanCase
{
    float volume, pan;
    int master; // operator's 0..48; -1: full
    int gainLeft, gainRight, masterGain;
};

struct SoundPathPan : SoundPath, ::testing::WithParamInterface<PanCase>
{
};

TEST_P(SoundPathPan, GainsFollowVolumePanAndMasterVolume)
{
    const PanCase& k = GetParam();
    Ds1Samples s = Ramp(2000);
    if (k.master >= 0)
        dsound_SetMasterVol(k.master);
    dsound_Cookie_t* c = Cookie(1, s, 48000);
    dsound_SetCookieAttrs(c, k.volume, k.pan, -1);
    dsound_PlayCookie(c, 1);
    Sleep(60);
    Finish();
    std::vector<int> once = SampleRun(0, 2000);
    EXPECT_TRUE(SameSamples(Played(s, once, k.gainLeft, k.masterGain), First(left, 2000)));
    EXPECT_TRUE(SameSamples(Played(s, once, k.gainRight, k.masterGain), First(right, 2000)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundPathPan,
                         ::testing::Values(PanCase{255, 0, -1, 65280, 0, 65535},
                                           PanCase{255, 255, -1, 255, 65280, 65535},
                                           PanCase{100, 127.5f, -1, 12850, 25600, 65535},
                                           PanCase{255, 0, 24, 65280, 0, 24 * 256 + 255}));

// A stopped voice falls silent at a frame boundary and keeps reporting where it stopped.
TEST_F(SoundPath, StopAndPositionReadBack)
{
    Ds1Samples s = Ramp(30000);
    dsound_Cookie_t* c = Cookie(1, s, 48000);
    dsound_PlayCookie(c, 1);
    Sleep(40);
    int p1 = dsound_GetCookiePos(c);
    Sleep(40);
    int p2 = dsound_GetCookiePos(c);
    EXPECT_EQ(0, (p2 - p1) % PLAT_DS1_FRAME_SAMPLES) << "whole frames";
    EXPECT_NEAR(40 * 48, p2 - p1, PLAT_DS1_FRAME_SAMPLES);
    dsound_StopCookie(c);
    EXPECT_EQ(0, dsound_IsCookiePLaying(c));
    Sleep(40);
    int p3 = dsound_GetCookiePos(c);
    Sleep(40);
    EXPECT_EQ(p3, dsound_GetCookiePos(c));
    EXPECT_GE(p3, p2);
    Finish();
    size_t played = 0;
    while (played < left.size() && left[played])
        played++;
    EXPECT_EQ(0u, played % PLAT_DS1_FRAME_SAMPLES);
    EXPECT_LE((size_t)p3, played);
    EXPECT_GT((size_t)p3 + 3 * PLAT_DS1_FRAME_SAMPLES, played);
    EXPECT_TRUE(SameSamples(Played(s, SampleRun(0, (int)played), 65535), First(left, played)));
    for (size_t i = played; i < left.size(); i++)
        ASSERT_EQ(0, left[i]) << i;
}

TEST_F(SoundPath, ThirtyTwoVoicesAtOnce)
{
    std::vector<Ds1Samples> sounds;
    for (int v = 0; v < 32; v++)
        sounds.push_back(Ds1Samples(4000, (int16_t)(v % 2 ? 30 * v : -25 * v - 1)));
    std::vector<dsound_Cookie_t*> cookies;
    for (int v = 0; v < 32; v++)
        cookies.push_back(Cookie(v + 1, sounds[v], 48000));
    EXPECT_EQ(nullptr, dsound_GetPlayableCookie(1, -1)) << "every slot in use";
    for (dsound_Cookie_t* c : cookies)
        dsound_PlayCookie(c, 1);
    Sleep(120);
    Finish();
    int expected = 0;
    for (int v = 0; v < 32; v++)
        expected += Ds1Bench::Scaled(sounds[v][0], ymf_Gain(65535, 65535));
    std::vector<int16_t> all(4000, (int16_t)expected);
    all.resize(5000, 0);
    EXPECT_TRUE(SameSamples(all, First(left, 5000)));
    EXPECT_TRUE(SameSamples(all, First(right, 5000)));
}
