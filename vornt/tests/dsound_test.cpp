// Tests of the voice layer over the DS-1 driver on the simulated chip.
//
// The voice layer over the DS-1 driver on the simulated chip: start, buffers, cookie slots, and the game's
// volume, pan and pitch as driver gains and rates.
#include "vornt/sound/dsound.h"

#include "testsupport/lowtest.h"
#include "testsupport/ds1bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Starts the layer on a simulated chip with two buffers: entry 10 is mono with 4096 samples at
// 44100, entry 11 is stereo with 1024 pairs at 22050. The sample arrays belong to the fixture, so
// tests can look straight at what the layer wrote.
struct Dsound : LowTest
{
    std::unique_ptr<Ds1Bench> bench;
    std::vector<int16_t> mono = std::vector<int16_t>(4096, 100);
    std::vector<int16_t> stereo = std::vector<int16_t>(2 * 1024, 100);

    void SetUp() override
    {
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11); // voices become available after the driver's start
        // Sizes are given in bytes, two for each 16-bit value: 8192 for the mono buffer and 4096
        // for the stereo one.
        ASSERT_EQ(0, dsound_AllocateSoundBuffer(mono.data(), 2 * (int)mono.size(), 44100, 0, 0, 10));
        ASSERT_EQ(0, dsound_AllocateSoundBuffer(stereo.data(), 2 * (int)stereo.size(), 22050, 0, 1, 11));
    }
    void TearDown() override
    {
        // The layer is stopped before the bench goes, because it works through the driver on the
        // bench's chip. After a test that left the layer stopped, this call just returns -1.
        dsound_UnInitDS();
        bench.reset();
    }
    // Reads the driver's view of a cookie's voice, so tests check what reached the driver and not
    // what the cookie remembers.
    static audiolib_Attr_t Voice(const dsound_Cookie_t* c)
    {
        audiolib_Attr_t a = {};
        EXPECT_EQ(0, audiolib_GetSampleAttr(c->nVoice, &a));
        return a;
    }
};
} // namespace

TEST_F(Dsound, StartsOnceAndOnlyWithAWorkingDriver)
{
    EXPECT_EQ(-1, dsound_InitDS(8192, 44100, 0));
    EXPECT_EQ(0, dsound_UnInitDS());
    EXPECT_EQ(-1, dsound_UnInitDS());
    // Tried while stopped, because a running layer answers -1 whatever the arguments are.
    EXPECT_EQ(-2, dsound_InitDS(8193, 44100, 0));
    EXPECT_EQ(-1, dsound_AllocateSoundBuffer(mono.data(), 2, 44100, 0, 0, 1)) << "stopped";
    EXPECT_EQ(nullptr, dsound_GetPlayableCookie(10, -1)) << "stopped";

    // The old bench is destroyed first: reset(new ...) alone would build the second one while the
    // first still existed.
    bench.reset();
    Ds1Config_t noCodec;
    plat_Ds1DefaultConfig(&noCodec);
    noCodec.bCodecAbsent = 1;
    bench.reset(new Ds1Bench(&noCodec));
    EXPECT_EQ(-3, dsound_InitDS(8192, 44100, 0));
    EXPECT_EQ(0, dsound_isInited);
}

TEST_F(Dsound, BuffersHoldSamplesTheLayerDoesNotOwn)
{
    EXPECT_EQ(4096, dsound_GetBufferNumSamples(10));
    EXPECT_EQ(1024, dsound_GetBufferNumSamples(11)) << "stereo pairs";
    // The shift turns bytes into samples: 4096 bytes >> 2 gives the 1024 pairs.
    EXPECT_EQ(2, dsound_bufferMap[11].nShift);
    EXPECT_EQ(1, dsound_bufferMap[11].bStereo);

    int16_t src[4] = {1, 2, 3, 4};
    // 4093 + 4 = 4097 exceeds 4096. The whole copy is refused, not cut short; starting at 4092 it
    // fits exactly.
    EXPECT_EQ(-3, dsound_FillBufferData(10, 4093, 4, src)) << "one sample past the end";
    EXPECT_EQ(100, mono[4093]) << "nothing copied";
    EXPECT_EQ(0, dsound_FillBufferData(10, 4092, 4, src));
    EXPECT_EQ(1, mono[4092]);
    EXPECT_EQ(4, mono[4095]);
    EXPECT_EQ(-3, dsound_FillBufferData(10, -1, 1, src));
    EXPECT_EQ(-3, dsound_FillBufferData(10, 0x7FFFFFFF, 2, src)) << "no overflow";
    // Positions and counts of a stereo buffer are in pairs, so pair 1023 is written to values 2046
    // and 2047.
    EXPECT_EQ(0, dsound_FillBufferData(11, 1023, 1, src)) << "one stereo pair";
    EXPECT_EQ(1, stereo[2046]);
    EXPECT_EQ(2, stereo[2047]);

    EXPECT_EQ(-2, dsound_FillBufferData(12, 0, 1, src)) << "empty entry";
    EXPECT_EQ(0, dsound_DeallocateSoundBuffer(11));
    EXPECT_EQ(-2, dsound_DeallocateSoundBuffer(11));
    // The nearest indexes outside the table on either side: entries run from 0 to 8191.
    for (int index : {-1, 8192})
    {
        EXPECT_EQ(-2, dsound_AllocateSoundBuffer(mono.data(), 2, 44100, 0, 0, index)) << index;
        EXPECT_EQ(-2, dsound_DeallocateSoundBuffer(index)) << index;
        EXPECT_EQ(nullptr, dsound_GetPlayableCookie(index, 0)) << index;
    }
}

TEST_F(Dsound, CookieSlotsAreTakenFreeAskedForOrSlot31)
{
    dsound_Cookie_t* c31 = dsound_GetPlayableCookie(10, DSOUND_COOKIE_SLOT_31);
    ASSERT_EQ(&dsound_dsCookies[31], c31);
    EXPECT_EQ(127, c31->nPan);
    EXPECT_EQ(127, c31->nPitch);
    EXPECT_EQ(10, c31->nBufferIndex);
    audiolib_Attr_t a = Voice(c31);
    EXPECT_EQ(44100, a.rate);
    EXPECT_EQ(65535, a.volLeft);
    EXPECT_EQ(4096, a.numSamples);
    EXPECT_EQ(0, a.isPlaying);

    // Asked for again while in use: the slot's old voice is freed, not left allocated.
    int before = audiolib_GetNumAllocatedSounds();
    int oldVoice = c31->nVoice;
    ASSERT_EQ(c31, dsound_GetPlayableCookie(10, DSOUND_COOKIE_SLOT_31));
    EXPECT_NE(oldVoice, c31->nVoice);
    // An unchanged count shows that the slot's former voice went back to the driver when the new
    // one was taken.
    EXPECT_EQ(before, audiolib_GetNumAllocatedSounds());

    // A negative slot takes the lowest free one, whatever the negative value: -1 gets slot 0, then
    // -7 gets slot 1.
    EXPECT_EQ(&dsound_dsCookies[0], dsound_GetPlayableCookie(10, -1));
    EXPECT_EQ(&dsound_dsCookies[1], dsound_GetPlayableCookie(10, -7));
    EXPECT_EQ(&dsound_dsCookies[5], dsound_GetPlayableCookie(10, 5));
    EXPECT_EQ(nullptr, dsound_GetPlayableCookie(10, 32));
    uint32_t mask = 0;
    EXPECT_EQ(0, dsound_GetAllocatedMask(&mask));
    // One bit for each slot in use: 0, 1 and 5 make 0x23, and slot 31 is the top bit.
    EXPECT_EQ(0x80000023u, mask);

    EXPECT_EQ(0, dsound_ReleasePlayableCookie(&dsound_dsCookies[1]));
    EXPECT_EQ(-1, dsound_dsCookies[1].nBufferIndex);
    EXPECT_EQ(-1, dsound_PlayCookie(&dsound_dsCookies[1], 1)) << "released";
    EXPECT_EQ(-1, dsound_GetCookiePos(&dsound_dsCookies[1]));
    EXPECT_EQ(&dsound_dsCookies[1], dsound_GetPlayableCookie(10, -1));
}

TEST_F(Dsound, CookiesNeedFreeDriverVoicesAndStereoNeedsTwo)
{
    // Thirty mono cookies leave two of the driver's 32 voices free.
    for (int i = 0; i < 30; i++)
        ASSERT_NE(nullptr, dsound_GetPlayableCookie(10, -1)) << i;
    ASSERT_NE(nullptr, dsound_GetPlayableCookie(11, -1)) << "two free voices: stereo may";
    EXPECT_EQ(nullptr, dsound_GetPlayableCookie(11, -1)) << "one free voice: stereo may not";
    ASSERT_NE(nullptr, dsound_GetPlayableCookie(10, -1));
    // 30 + 1 + 1: the stereo cookie needs two free voices to be granted but adds one to this
    // count.
    EXPECT_EQ(32, audiolib_GetNumAllocatedSounds());
    EXPECT_EQ(nullptr, dsound_GetPlayableCookie(10, -1)) << "every slot in use";
}

// Volume, pan and pitch as the driver's gains and rate.
TEST_F(Dsound, VolumePanAndPitchBecomeGainsAndRates)
{
    dsound_Cookie_t* c = dsound_GetPlayableCookie(10, -1);
    ASSERT_NE(nullptr, c);
    // The louder side gets volume * 256. The other gets volume * pan left of the middle and volume
    // * (256 - pan) right of it: volume 100 at pan 64 gives 25600 and 6400. The rate is the
    // buffer's times 2^((pitch - 127.5) / 127.5), so 128 gives 44220; the second setter spans half
    // an octave each way instead of a whole one. A pitch of 600 is stored as 511 while the rate
    // stops at 88200.
    struct Case
    {
        float volume, pan, pitch;
        bool bHalfOctave;
        int left, right, rate, storedPan, storedPitch;
    } cases[] = {
        {255, 127.5f, 127.5f, false, 32767, 65280, 44100, 127, 127},
        {255, 0, 0, false, 65280, 0, 22050, 0, 0},
        {255, 255, 255, false, 255, 65280, 88200, 255, 255},
        {100, 64, 128, false, 25600, 6400, 44220, 64, 128},
        {300, 300, 600, false, 255, 65280, 88200, 255, 511},  // clamped
        {-1, -1, -1, false, 255, 65280, 88200, 255, 511},     // kept
        {-1, 0, -1, false, 65280, 0, 88200, 0, 511},          // volume from the louder gain
        {255, 127, 0, true, 65280, 32385, 31183, 127, 0},     // 1/sqrt(2)
        {255, 127, 255, true, 65280, 32385, 62366, 127, 255}, // sqrt(2)
    };
    // The rows share one cookie and must stay in order, because a negative value keeps what an
    // earlier row set.
    for (const Case& k : cases)
    {
        if (k.bHalfOctave)
            EXPECT_EQ(0, dsound_SetCookieAttrs2(c, k.volume, k.pan, k.pitch));
        else
            EXPECT_EQ(0, dsound_SetCookieAttrs(c, k.volume, k.pan, k.pitch));
        audiolib_Attr_t a = Voice(c);
        std::string what =
            std::to_string(k.volume) + "/" + std::to_string(k.pan) + "/" + std::to_string(k.pitch);
        EXPECT_EQ(k.left, a.volLeft) << what;
        EXPECT_EQ(k.right, a.volRight) << what;
        EXPECT_EQ(k.rate, a.rate) << what;
        EXPECT_EQ(k.storedPan, c->nPan) << what;
        EXPECT_EQ(k.storedPitch, c->nPitch) << what;
    }
    int volume, pan, pitch, rate;
    // The last argument chooses what the pitch output receives: 0 gives the stored pitch, 1 the
    // driver's current rate. The separate rate output gives the buffer's 44100, not the shifted
    // rate. Outputs that are not wanted may be null.
    EXPECT_EQ(0, dsound_GetCookieAttrs(c, &volume, &pan, &pitch, &rate, 0));
    EXPECT_EQ(255, volume);
    EXPECT_EQ(127, pan);
    EXPECT_EQ(255, pitch);
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(0, dsound_GetCookieAttrs(c, nullptr, nullptr, &pitch, nullptr, 1));
    EXPECT_EQ(62366, pitch) << "the driver's rate";
}

TEST_F(Dsound, MasterVolumeAndConstantPowerPairs)
{
    EXPECT_EQ(0, dsound_SetMasterVol(48));
    int left, right;
    Audiolib_jump_table.MasterVolumeGet(&left, &right);
    EXPECT_EQ(12543, left);
    EXPECT_EQ(12543, right);

    dsound_Cookie_t* a = dsound_GetPlayableCookie(10, -1);
    dsound_Cookie_t* b = dsound_GetPlayableCookie(10, -1);
    // The two cookies are panned to opposite sides, so each one's volume can be read from a single
    // gain.
    dsound_SetCookieAttrs(a, 255, 0, -1);
    dsound_SetCookieAttrs(b, 255, 255, -1);
    // The squares of the two volumes add up to nearly the same at each blend: 199 * 199 = 39601 at
    // the ends and 141 * 141 + 140 * 140 = 39481 in the middle. Blends outside 0 to 255 act like
    // the nearer end.
    struct Case
    {
        int blend, volA, volB;
    } cases[] = {{0, 0, 199}, {255, 199, 0}, {128, 141, 140}, {-5, 0, 199}, {300, 199, 0}};
    for (const Case& k : cases)
    {
        EXPECT_EQ(0, dsound_ConstantPowerCookies(200, k.blend, a, b));
        EXPECT_EQ(k.volA * 256, Voice(a).volLeft) << k.blend << ": pan kept, full left";
        EXPECT_EQ(k.volB * 256, Voice(b).volRight) << k.blend;
        EXPECT_EQ(0, Voice(a).volRight) << k.blend;
    }
}

TEST_F(Dsound, LoopPointsAndLoopsLeft)
{
    dsound_Cookie_t* c = dsound_GetPlayableCookie(10, -1);
    // A loop must start at least 256 samples after the beginning and 256 before the end, so with
    // 4096 samples the range is 256 to 3840. Each side has its own error code.
    EXPECT_EQ(-2, dsound_SetCookieLoopPoint(c, 255));
    EXPECT_EQ(-3, dsound_SetCookieLoopPoint(c, 4096 - 255));
    EXPECT_EQ(0, dsound_SetCookieLoopPoint(c, 4096 - 256));
    EXPECT_EQ(0, dsound_SetCookieLoopPoint(c, 256));
    EXPECT_EQ(256, Voice(c).loopStart);

    // A count of 0 loops without a set end and reads back as 32767. A count of 1 plays once with
    // no loops left, while 3 reads back as 3.
    EXPECT_EQ(0, dsound_PlayCookie(c, 0));
    EXPECT_EQ(32767, dsound_GetCookieLoopsLeft(c));
    EXPECT_EQ(1, dsound_IsCookiePLaying(c));
    EXPECT_EQ(0, dsound_PlayCookie(c, 1));
    EXPECT_EQ(0, dsound_GetCookieLoopsLeft(c));
    EXPECT_EQ(0, dsound_PlayCookie(c, 3));
    EXPECT_EQ(3, dsound_GetCookieLoopsLeft(c));
    EXPECT_EQ(0, dsound_SetCookiePos(c, 1234));
    // The bench runs no frames in between, so the position is read back exactly as set.
    EXPECT_EQ(1234, dsound_GetCookiePos(c));
    EXPECT_EQ(0, dsound_StopCookie(c));
    EXPECT_EQ(0, dsound_IsCookiePLaying(c));
}
