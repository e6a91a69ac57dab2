// Tests of the sound values.
//
// Sound values: distance and direction attenuation, fall-off by place, pan, Doppler bend, fades and fade
// kills, constant-power pairs, priority by nearness and the microphones.
#include "vornt/tests/sound_fixture.h"

#include "vornt/base/xfm.h"

#include <cfloat>
#include <cstring>

namespace
{
// A sound record as the manager holds it after play, for the value computation alone.
Sound_t Listed(uint32_t flags, Vec3_t at, int volume = 200)
{
    // A zeroed record with just what sound_ComputeValues needs, so no channel, chip or queue takes
    // part. Pan starts at 200, a value the computation has to replace with 0 unless the sound
    // keeps its own, and the modifier list starts empty.
    Sound_t s = {};
    s.nFlags = flags;
    s.Position = at;
    s.nHomeVolume = (uint8_t)volume;
    s.nHomePitch = 128;
    s.nMaxDopplerBend = 8;
    s.fRadius = 200.0f;
    s.fVolume = (float)volume;
    s.fPitch = 128.0f;
    // FLT_MAX stands for "no distance measured yet". Rows that skip the distance still read it
    // afterwards, and a Doppler sound with it gets no bend on its first frame.
    s.fDistance = FLT_MAX;
    s.nPan = 200;
    linklist_InitRoot(&s.Modifiers, offsetof(SoundModifier_t, link));
    return s;
}

// The voice's volume (its louder gain / 256).
int VoiceVolume(Sound_t* s)
{
    // Starts at -1, which is no volume, so an attribute that was not filled in can't pass for a
    // silent voice, which reads 0.
    int volume = -1;
    dsound_GetCookieAttrs(s->pCookie, &volume, nullptr, nullptr, nullptr, 0);
    return volume;
}

// Short name for the flag nearly every row below carries; without it distance, direction and place
// are left out.
constexpr uint32_t kPos = SOUND_FLAG_POSITIONAL;

// One row is one call on a fresh record. Half the radius ahead gives (1 - 400/800) x 1.2 x 200 =
// 120. With squared distances the same place gives (1 - 160000/640000) x 1.2 x 200 = 180. Against
// both radii the divisor is 800 + 200, or 640000 + 40000 when squared.
struct ValueCase
{
    const char* what;
    uint32_t flags;
    Vec3_t at;
    // Places up to 10 cost nothing, then each one takes off another 0.05: place 11 gives 120 x
    // 0.95 = 114 and place 19 gives 120 x 0.55 = 66. Place 20 drops straight to 0, not to half.
    int place;
    float volume; // fVolume after the computation
    int pan;
    float distance; // fDistance after it (FLT_MAX: untouched)
};

// Microphone at the origin facing +z, radius 800, biases 0.2 ahead and -0.2 behind; base volume 200, the
// sound's own radius 200 and pan 200.
const ValueCase kValueCases[] = {
    {"not positional: base volume, pan 0", 0, {{0, 0, 5000}}, 30, 200, 0, FLT_MAX},
    {"own pan kept", SOUND_FLAG_OWN_PAN, {{0, 0, 0}}, 0, 200, 200, FLT_MAX},
    {"at the radius: silent", kPos, {{0, 0, 800}}, 0, 0, 0, 800},
    {"half the radius ahead: x1.2", kPos, {{0, 0, 400}}, 0, 120, 0, 400},
    {"half the radius behind: x0.8", kPos | SOUND_FLAG_OWN_PAN, {{0, 0, -400}}, 0, 80, 200, 400},
    {"to the side: no bias", kPos, {{400, 0, 0}}, 0, 100, 0, 400},
    {"straight above: no bias", kPos, {{0, 400, 0}}, 0, 100, 0, 400},
    {"squared distances", kPos | SOUND_FLAG_KEEP_VOICE, {{0, 0, 400}}, 0, 180, 0, 160000},
    {"against both radii", kPos | SOUND_FLAG_BOTH_RADII, {{0, 0, 500}}, 0, 120, 0, 500},
    {"both radii squared",
     kPos | SOUND_FLAG_BOTH_RADII | SOUND_FLAG_KEEP_VOICE,
     {{0, 0, 500}},
     0,
     (1.0f - 250000.0f / 680000.0f) * 1.2f * 200,
     0,
     250000},
    {"place 10: no fall-off", kPos, {{0, 0, 400}}, 10, 120, 0, 400},
    {"place 11: x0.95", kPos, {{0, 0, 400}}, 11, 114, 0, 400},
    {"place 19: x0.55", kPos, {{0, 0, 400}}, 19, 66, 0, 400},
    {"place 20: silent", kPos, {{0, 0, 400}}, 20, 0, 0, 400},
    {"place 20, exempt", kPos | SOUND_FLAG_NO_FALLOFF, {{0, 0, 400}}, 20, 120, 0, 400},
    {"distance only", kPos | SOUND_FLAG_DISTANCE_ONLY, {{0, 0, 400}}, 0, 200, 0, 160000},
    {"values kept", kPos | SOUND_FLAG_VALUES_KEPT, {{0, 0, 400}}, 0, 200, 0, FLT_MAX},
};

TEST_F(SoundTest, DistanceDirectionPlaceAndPan)
{
    // The table's numbers hold only for this microphone and these biases, so they are checked
    // first; a changed default then shows here and not as a row of odd volumes.
    ASSERT_EQ(&Sound_DefaultMicrophone, sound_GetMicrophone());
    EXPECT_FLOAT_EQ(800.0f, Sound_DefaultMicrophone.fRadius);
    EXPECT_FLOAT_EQ(0.2f, Sound_DefaultMicrophone.fFwdBias);
    EXPECT_FLOAT_EQ(-0.2f, Sound_DefaultMicrophone.fRearBias);
    for (const ValueCase& k : kValueCases)
    {
        Sound_t s = Listed(k.flags, k.at);
        // The place is written by hand because the record is in no play list that could number it.
        s.nPositionInQueue = (uint16_t)k.place;
        EXPECT_EQ(0, sound_ComputeValues(&s)) << k.what;
        EXPECT_NEAR(k.volume, s.fVolume, 1e-3f) << k.what;
        EXPECT_EQ(k.pan, s.nPan) << k.what;
        EXPECT_FLOAT_EQ(k.distance, s.fDistance) << k.what;
    }
    // One foot ahead the formula gives (1 - 1/800) x 1.2 x 255, about 305.6, so the forward bias
    // alone can push a loud sound over the top of the range.
    Sound_t loud = Listed(kPos, {{0, 0, 1}}, 255);
    sound_ComputeValues(&loud);
    EXPECT_FLOAT_EQ(255.0f, loud.fVolume) << "held to 255";
}

// Two frames of one sound straight ahead of the microphone. The two ratios named in the rows fit a
// sound speed of 36.4 ft a frame: 36.4 / (36.4 - 9.1) = 4/3 when approaching and 36.4 / (36.4 +
// 12.1333) = 0.75 when leaving.
struct DopplerCase
{
    const char* what;
    uint32_t flags;
    float from, to; // distances ahead on two frames
    // The bend is added to or taken from the home pitch, so 8 around 128 spans 120 to 136. A home
    // pitch of 5 would end at -3 and is held at 0; a bend of 200 is cut to 127, giving 255.
    int maxBend, homePitch;
    float pitch; // on the second frame
};

// In the squared row a single foot counts as 160000 - 159201 = 799, far more than sound travels in
// a frame, so even slow movement gives the full rise.
const DopplerCase kDopplerCases[] = {
    {"still", 0, 400, 400, 8, 128, 128},
    {"approaching 9.1 ft a frame: r 4/3", 0, 400, 390.9f, 8, 128, 130},
    {"approaching 20 ft a frame: full rise", 0, 400, 380, 8, 128, 136},
    {"approaching faster than sound: full rise", 0, 400, 300, 8, 128, 136},
    {"leaving 12.13 ft a frame: r 0.75", 0, 400, 412.1333f, 8, 128, 124},
    {"leaving fast: full fall", 0, 400, 600, 8, 128, 120},
    {"never below 0", 0, 400, 600, 8, 5, 0},
    {"upward bends above 127 stop at 127", 0, 400, 300, 200, 128, 255},
    {"squared: 400 to 399 ft", SOUND_FLAG_KEEP_VOICE, 400, 399, 8, 128, 136},
};

TEST_F(SoundTest, DopplerRisesWhenApproachingAndFallsWhenLeaving)
{
    for (const DopplerCase& k : kDopplerCases)
    {
        Sound_t s = Listed(kPos | SOUND_FLAG_DOPPLER | k.flags, {{0, 0, k.from}});
        s.nMaxDopplerBend = (uint16_t)k.maxBend;
        s.nHomePitch = (uint16_t)k.homePitch;
        sound_ComputeValues(&s);
        EXPECT_FLOAT_EQ((float)k.homePitch, s.fPitch) << k.what << ": no bend on the first frame";
        // Only the position changes between the calls. The record must stay the same one, because
        // the distance left in it by the first call is what the second measures the movement
        // against.
        s.Position.p[2] = k.to;
        sound_ComputeValues(&s);
        EXPECT_NEAR(k.pitch, s.fPitch, 1e-3f) << k.what;
    }
    // Coming 300 ft nearer in one frame would be a full rise with the flag set.
    Sound_t plain = Listed(kPos, {{0, 0, 400}});
    sound_ComputeValues(&plain);
    plain.Position.p[2] = 100;
    sound_ComputeValues(&plain);
    EXPECT_FLOAT_EQ(128.0f, plain.fPitch) << "no bend without the Doppler flag";
}

// Global because the callback receives nothing but the sound. A test that uses it has to clear it
// first.
std::vector<unsigned> g_flagsSeen;
int RecordFlags(Sound_t* s)
{
    // Keeps the two bits of interest, so voice or sleep bits in the same word don't upset the
    // comparison with the expected list.
    g_flagsSeen.push_back(s->nInternalFlags & (SOUND_INT_MODIFIER_DONE | SOUND_INT_ENDED));
    return 0;
}

TEST_F(SoundTest, FadesRunFrameByFrameAndMayStopTheSound)
{
    // The EZ globals apply to the sounds played after them, so the callback is set before the play
    // and the defaults are put back right after, leaving the later sound without it.
    sound_PlayEZ_pCallbackFunc = RecordFlags;
    Sound_t* s = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    sound_SetEZToDefaults();
    sound_Work();
    ASSERT_TRUE(s->nInternalFlags & SOUND_INT_HAS_VOICE);
    // Drops whatever was recorded while the sound started, so the list covers the fade alone.
    g_flagsSeen.clear();

    // From 200 to 0 in 4 frames is 50 a frame: 150, 100 and 50 are heard, and the fourth frame
    // reaches 0 and ends the fade.
    SoundModifier_t* fade = sound_Fade(s, 0.0f, 4);
    ASSERT_NE(nullptr, fade);
    EXPECT_EQ(fade, sound_GetModifier(s, SOUND_MODIFIER_FADE));
    fade->nFlags |= SOUND_MODIFIER_STOP_AT_END;
    // Category 4 and the main volume at 255: the voice gets fVolume x 255 x 255 / 65536.
    for (float expected : {150.0f, 100.0f, 50.0f})
    {
        sound_Work();
        EXPECT_FLOAT_EQ(expected, s->fVolume);
        // At 150 this is 150 x 255 x 255 / 65536 = 148.8, and the cast drops the fraction as the
        // voice does.
        EXPECT_EQ((int)(expected * 255 * 255 / 65536), VoiceVolume(s));
    }
    EXPECT_TRUE(g_flagsSeen.empty());
    sound_Work();
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "stopped when the fade ran out";
    EXPECT_EQ((std::vector<unsigned>{SOUND_INT_MODIFIER_DONE, SOUND_INT_ENDED}), g_flagsSeen)
        << "the callback sees the fade's end, then the stop";

    // A fade of 0 frames runs for one frame; without the stop flag its end becomes the base volume.
    Sound_t* t = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    sound_Work();
    sound_Fade(t, 60.0f, 0);
    sound_Work();
    EXPECT_FLOAT_EQ(60.0f, t->fVolume);
    // The base volume has to move along with the fade; if it stayed at 200 the sound would jump
    // back up once the modifier is gone.
    EXPECT_EQ(60, t->nHomeVolume);
    EXPECT_EQ(nullptr, sound_GetModifier(t, SOUND_MODIFIER_FADE));
    sound_Work();
    EXPECT_FLOAT_EQ(60.0f, t->fVolume) << "stays at the fade's end";
    EXPECT_TRUE(t->nInternalFlags & SOUND_INT_HAS_VOICE);
}

TEST_F(SoundTest, KillingAGroupFadesSoundsWithAVoiceAndStopsTheRest)
{
    Sound_t* playing = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    // The mask is read at play time, so each of the three sounds gets its own channels and group
    // from the globals as they stand at its call.
    sound_PlayEZ_DefaultChannelMask = 0; // never gets a channel
    Sound_t* waiting = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    sound_PlayEZ_nSoundGroupMask = 2;
    // Allows channels 6 to 18 again, so the sound in group 2 gets a voice and can be seen to
    // survive the kill.
    sound_PlayEZ_DefaultChannelMask = 0xfff7ffc0u;
    Sound_t* other = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    sound_SetEZToDefaults();
    sound_Work();
    ASSERT_TRUE(playing->nInternalFlags & SOUND_INT_HAS_VOICE);
    ASSERT_FALSE(waiting->nInternalFlags & SOUND_INT_HAS_VOICE);

    EXPECT_EQ(0, sound_KillSoundsByGroupMask(1, 3));
    EXPECT_EQ(playing, sound_GetListed(0));
    EXPECT_EQ(other, sound_GetListed(1)) << "the silent waiting one stopped at once";
    EXPECT_EQ(nullptr, sound_GetListed(2));
    // Two of the three frames leave a third of 200, which is 66.67; the volume comes out as the
    // whole number 66.
    sound_Work();
    sound_Work();
    EXPECT_FLOAT_EQ(66.0f, playing->fVolume) << "two thirds of the way down";
    sound_Work();
    EXPECT_EQ(other, sound_GetListed(0)) << "faded out in 3 frames and stopped";
    EXPECT_FLOAT_EQ(200.0f, other->fVolume);

    // No modifier free: stopped at once.
    while (sound_Fade(other, 200.0f, 1000))
        ;
    // The loop above has used up the pool with fades from 200 to 200, which change nothing
    // audible. This sound is in group 1, so the kill below asks for a 30-frame fade it can't get.
    Sound_t* next = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    sound_Work();
    sound_KillSoundsByGroupMask(1, 30);
    EXPECT_EQ(other, sound_GetListed(0));
    EXPECT_EQ(nullptr, sound_GetListed(1)) << next;
    // Stopping this sound hands back all the modifiers the loop took, which the last fade of the
    // test relies on.
    sound_KillSoundsByGroupMask(2, 0);
    EXPECT_EQ(nullptr, sound_GetListed(0));
    Sound_t* last = sound_PlayEZ(kTone, 1, 128, 1, 0, nullptr);
    EXPECT_NE(nullptr, sound_Fade(last, 0.0f, 1)) << "a stopped sound's modifiers went back to the pool";
}

TEST_F(SoundTest, APairCrossFadesAtConstantPower)
{
    sound_PlayEZ_DefaultChannelMask = SOUND_CHANNEL_BITS;
    Sound_t* low = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    Sound_t* high = sound_PlayEZ(kTone, 200, 128, 100, 0, nullptr);
    sound_SetEZToDefaults();
    // Paired before the first frame, so neither sound is heard at its full volume on its own. The
    // first sound passed becomes the leader.
    sound_CPC(0.0f, low, high);
    sound_Work();
    ASSERT_TRUE((low->nInternalFlags & SOUND_INT_HAS_VOICE) && (high->nInternalFlags & SOUND_INT_HAS_VOICE));
    EXPECT_EQ(SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER,
              low->nInternalFlags & (SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER));
    EXPECT_EQ(SOUND_INT_PAIRED, high->nInternalFlags & (SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER));

    // Main 255 x category 0 at 255 x 200 / 65536 = 198, split by the sine curve.
    const int whole = 255 * 255 * 200 / 65536;
    for (int blend : {0, 64, 128, 200, 255})
    {
        sound_CPC((float)blend, low, high);
        sound_Work();
        int a = VoiceVolume(low), b = VoiceVolume(high);
        EXPECT_EQ((int)(whole * dsound_cfTab[blend]), a) << blend;
        EXPECT_EQ((int)(whole * dsound_cfTab[255 - blend]), b) << blend;
        // Cutting each volume to a whole number loses less than 1, so the sum of squares is off by
        // less than 2 x (a + b), at most about 2.83 x whole. The tolerance of 3 x whole covers
        // just that.
        EXPECT_NEAR((double)whole * whole, (double)a * a + (double)b * b, 3.0 * whole) << blend;
    }

    // The partner stops: the leader no longer points at it and its voice keeps its last setting.
    int before = VoiceVolume(low);
    sound_StopSound(high);
    // The link must be cut when the partner stops, or the leader's next frame would set volumes
    // through a sound that is no longer playing.
    EXPECT_EQ(nullptr, low->pCPCData);
    sound_Work();
    EXPECT_EQ(before, VoiceVolume(low));
}

TEST_F(SoundTest, APairWithoutThePartnersVoiceChangesNothing)
{
    sound_PlayEZ_DefaultChannelMask = SOUND_CHANNEL_BITS;
    Sound_t* leader = sound_PlayEZ(kLongTone, 200, 128, 100, 0, nullptr);
    // An empty mask keeps the partner from ever getting a channel, while the leader was played
    // with all of them.
    sound_PlayEZ_DefaultChannelMask = 0;
    Sound_t* partner = sound_PlayEZ(kTone, 200, 128, 100, 0, nullptr);
    sound_SetEZToDefaults();
    sound_CPC(128.0f, leader, partner);
    sound_Work();
    sound_Work();
    ASSERT_TRUE(leader->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_EQ(0, VoiceVolume(leader)) << "a pair member comes in silent and stays so";
    EXPECT_LT(Loudest(4), 100);
}

TEST_F(SoundTest, MicrophonesAndPriorityByNearness)
{
    // Positional EZ sounds: priority 100 x volume 255 x nearness, two bytes shifted off.
    Vec3_t atMic = {{0, 0, 0}}, half = {{0, 0, 400}}, edge = {{0, 0, 800}};
    // 100 x 255 x 255 is 6502500, and shifting off 16 bits leaves 99, so even a sound right at the
    // microphone ends one below its own priority.
    EXPECT_EQ(99, sound_PlayEZ(kTone, 255, 128, 100, 1, &atMic)->nAdjustedPriority);
    // Halfway out the nearness is still 239 of 255, so priority drops slowly at first: 6094500 >>
    // 16 = 92. At the radius it reaches 0.
    EXPECT_EQ(100 * 255 * 239 >> 16, sound_PlayEZ(kTone, 255, 128, 100, 1, &half)->nAdjustedPriority);
    EXPECT_EQ(0, sound_PlayEZ(kTone, 255, 128, 100, 1, &edge)->nAdjustedPriority);

    // A race's own microphone: current until replaced, heard through, never moved by the manager.
    SoundMicrophone_t race = {};
    race.Position = {{0, 0, 1000}};
    race.fRadius = 400.0f;
    race.fFacingZ = 1.0f;
    // Returns the microphone it replaces. The inverse squared radius, 1 / (400 x 400), and the
    // bias are filled in by this call, since the record started out zeroed.
    EXPECT_EQ(&Sound_DefaultMicrophone, sound_SetMicrophone(&race));
    EXPECT_EQ(&race, sound_GetMicrophone());
    EXPECT_FLOAT_EQ(1.0f / 160000.0f, race.fOoRadius2);
    EXPECT_FLOAT_EQ(0.2f, race.fFwdBias);
    Vec3_t nearRace = {{0, 0, 1000}};
    // This spot lies beyond the default microphone's radius of 800, where priority would be 0, so
    // 99 shows that the new one is used.
    EXPECT_EQ(99, sound_PlayEZ(kTone, 255, 128, 100, 1, &nearRace)->nAdjustedPriority);
    Sound_t s = Listed(kPos, {{0, 0, 1200}});
    sound_ComputeValues(&s);
    EXPECT_FLOAT_EQ(120.0f, s.fVolume) << "half the race microphone's radius ahead";
    sound_Work();
    EXPECT_FLOAT_EQ(1000.0f, race.Position.p[2]);

    // With none current the manager takes the default one back, which follows the camera.
    sound_SetMicrophone(nullptr);
    XfmCamera_t cam;
    xfm_InitCameraLook(&cam, 10, 5, 20, 110, 5, 20); // looking along +x
    xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
    // The camera has to be built and put on the stack before sound_Work, which takes the
    // microphone's position and facing from it.
    xfm_InitStack(&cam);
    sound_Work();
    const SoundMicrophone_t& mic = Sound_DefaultMicrophone;
    EXPECT_EQ(&mic, sound_GetMicrophone());
    EXPECT_NEAR(10.0f, mic.Position.p[0], 1e-4f);
    EXPECT_NEAR(5.0f, mic.Position.p[1], 1e-4f);
    EXPECT_NEAR(20.0f, mic.Position.p[2], 1e-4f);
    EXPECT_NEAR(1.0f, mic.fFacingX, 1e-5f);
    EXPECT_NEAR(0.0f, mic.fFacingZ, 1e-5f);
    // The default profile's biases: none ahead, -0.4 behind.
    EXPECT_FLOAT_EQ(0.0f, mic.fFwdBias);
    EXPECT_FLOAT_EQ(-0.4f, mic.fRearBias);
    xfm_Reset();
}
} // namespace
