// Tests of the sound manager.
//
// Sound manager on the voice layer and the simulated chip: channels by priority, EZ channel mask, waiting
// sounds, groups and block masks, queue order, and what the chip plays.
#include "vornt/tests/sound_fixture.h"

#include "platform/clock/clock.h"

namespace
{
TEST_F(SoundTest, EzSoundsUseChannelsSixToEighteenAndWaitForAFreeOne)
{
    std::vector<Sound_t*> loops;
    for (int i = 0; i < 12; i++)
        loops.push_back(sound_PlayEZ(kSilence, 200, 127, 100, 0, nullptr));
    Sound_t* once = sound_PlayEZ(kTone, 200, 127, 100, 1, nullptr);
    Sound_t* waiting = sound_PlayEZ(kLongTone, 200, 127, 50, 1, nullptr);
    ASSERT_TRUE(once && waiting);
    sound_Work();
    EXPECT_EQ(0x7FFC0u, HeldChannels()) << "13 EZ channels, never 0..5 or 19";
    EXPECT_TRUE(once->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_TRUE(waiting->nInternalFlags & SOUND_INT_ASLEEP) << "no usable channel left";
    EXPECT_EQ(1, sound_CheckCurrentPlayList());
    EXPECT_GT(Loudest(4), 5000) << "the tone plays";

    // The one-pass tone ends: the frame that notices it stops it, the next one starts the waiting sound on
    // its channel.
    int channel = once->nChannelAssigned;
    Loudest(30);
    sound_Work();
    EXPECT_EQ(nullptr, Sound_apChannel[channel]);
    sound_Work();
    EXPECT_EQ(waiting, Sound_apChannel[channel]);
    EXPECT_FALSE(waiting->nInternalFlags & SOUND_INT_ASLEEP);
    EXPECT_GT(Loudest(4), 4000);
    EXPECT_EQ(1, sound_CheckCurrentPlayList());
}

TEST_F(SoundTest, AHigherPrioritySoundTakesTheChannelOfTheTwentiethPlace)
{
    sound_PlayEZ_DefaultChannelMask = SOUND_CHANNEL_BITS;
    std::vector<Sound_t*> low;
    for (int i = 0; i < SOUND_NUM_CHANNELS; i++)
        low.push_back(sound_PlayEZ(kSilence, 200, 127, 10, 0, nullptr));
    sound_Work();
    EXPECT_EQ((uint32_t)SOUND_CHANNEL_BITS, HeldChannels());
    EXPECT_LT(Loudest(4), 100) << "only silence plays";

    // A newer sound of equal priority goes right behind the first one: the second one played is last.
    EXPECT_EQ(low[1], sound_GetListed(SOUND_NUM_CHANNELS - 1));
    Sound_t* high = sound_PlayEZ(kLongTone, 200, 127, 200, 0, nullptr);
    sound_SetEZToDefaults();
    ASSERT_TRUE(high);
    EXPECT_EQ(high, sound_GetListed(0));
    Sound_t* last = sound_GetListed(SOUND_NUM_CHANNELS);
    EXPECT_EQ(low[1], last);
    sound_Work();
    EXPECT_TRUE(high->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_TRUE(last->nInternalFlags & SOUND_INT_ASLEEP);
    EXPECT_FALSE(last->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_EQ(high, Sound_apChannel[high->nChannelAssigned]);
    EXPECT_GT(Loudest(4), 4000) << "the tone took a channel";
    EXPECT_EQ(1, sound_CheckCurrentPlayList());

    // Sleep kill: off, a sleeper at place 20 stays however long it sleeps; on, it goes once its limit passes.
    sound_SetMaxSleepTimeScaler(0.0f);
    sound_Work();
    EXPECT_EQ(last, sound_GetListed(SOUND_NUM_CHANNELS));
    sound_EnableSleepKill(1);
    if (plat_ClockMode() == PLATCLOCK_MANUAL)
        plat_ClockAdvanceNs(1000000);
    sound_Work();
    EXPECT_EQ(nullptr, sound_GetListed(SOUND_NUM_CHANNELS));
    sound_EnableSleepKill(0);
    sound_SetMaxSleepTimeScaler(1.0f);

    // When the high one stops its channel goes free and only silence plays.
    int channel = high->nChannelAssigned;
    sound_StopSound(high);
    sound_Work();
    EXPECT_EQ(SOUND_CHANNEL_BITS & ~(1u << channel), HeldChannels());
    Loudest(2);
    EXPECT_LT(Loudest(4), 100);
}

// A sound that keeps its voice holds its channel when it falls below the twentieth place; the higher sound
// waits for a free one.
TEST_F(SoundTest, ASoundThatKeepsItsVoiceHoldsItsChannelBelowTheTwentiethPlace)
{
    sound_PlayEZ_DefaultChannelMask = SOUND_CHANNEL_BITS;
    for (int i = 0; i < SOUND_NUM_CHANNELS; i++)
        sound_PlayEZ(kSilence, 200, 127, 10, 0, nullptr);
    sound_Work();
    Sound_t* last = sound_GetListed(SOUND_NUM_CHANNELS - 1);
    last->nFlags |= SOUND_FLAG_KEEP_VOICE;
    Sound_t* high = sound_PlayEZ(kLongTone, 200, 127, 200, 0, nullptr);
    sound_SetEZToDefaults();
    ASSERT_TRUE(high);
    sound_Work();
    EXPECT_EQ(last, sound_GetListed(SOUND_NUM_CHANNELS));
    EXPECT_TRUE(last->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_EQ(last, Sound_apChannel[last->nChannelAssigned]);
    EXPECT_FALSE(high->nInternalFlags & SOUND_INT_HAS_VOICE);

    // Without the flag it gives its channel up to the higher sound.
    last->nFlags &= ~SOUND_FLAG_KEEP_VOICE;
    sound_Work();
    sound_Work();
    EXPECT_TRUE(high->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_FALSE(last->nInternalFlags & SOUND_INT_HAS_VOICE);
}

TEST_F(SoundTest, GroupsAndBlockMasks)
{
    Sound_t* a = sound_PlayEZ(kLongTone, 200, 127, 10, 0, nullptr);
    sound_PlayEZ_nSoundGroupMask = 2;
    Sound_t* b = sound_PlayEZ(kLongTone, 200, 127, 10, 0, nullptr);
    sound_SetEZToDefaults();
    sound_Work();
    ASSERT_TRUE(a && b);

    EXPECT_EQ(-1, sound_SetBlockMask(0));
    EXPECT_EQ(nullptr, sound_PlayEZ(kTone, 200, 127, 10, 1, nullptr)) << "mask 0 blocks everything";
    EXPECT_GT(Loudest(4), 4000) << "sounds already playing go on";
    sound_SetBlockMask(2);
    EXPECT_EQ(nullptr, sound_PlayEZ(kTone, 200, 127, 10, 1, nullptr)) << "group 1 blocked";
    sound_PlayEZ_nSoundGroupMask = 3;
    EXPECT_NE(nullptr, sound_PlayEZ(kTone, 200, 127, 10, 1, nullptr)) << "shares bit 2";
    sound_SetEZToDefaults();
    sound_SetBlockMask(-1);
    EXPECT_EQ(nullptr, sound_PlayEZ(0xDEAD, 200, 127, 10, 1, nullptr)) << "no such sample";

    EXPECT_EQ(0, sound_KillSoundsByGroupMask(2, 0));
    EXPECT_EQ(a, sound_GetListed(0)) << "only group 1 is left";
    EXPECT_EQ(nullptr, sound_GetListed(1));
    sound_Work();
    EXPECT_EQ(1, sound_CheckCurrentPlayList());
    sound_KillSoundsByGroupMask(1, 0);
    EXPECT_EQ(nullptr, sound_GetListed(0));
    EXPECT_EQ(0u, HeldChannels());
    Loudest(2);
    EXPECT_LT(Loudest(4), 100) << "silent once killed";
}

int g_stops;
int CountStops(Sound_t* s)
{
    if (s->nInternalFlags & SOUND_INT_ENDED)
        g_stops++;
    return 0;
}

TEST_F(SoundTest, QueueOrderStopOnceAndTimeLeft)
{
    Vec3_t at = {};
    Sound_t* first = sound_PlayEZ(kTone, 255, 127, 100, 1, &at); // positional: yields to newer equals
    Sound_t* plain = sound_PlayEZ(kTone, 255, 127, 100, 1, nullptr);
    Sound_t* newer = sound_PlayEZ(kTone, 255, 127, 100, 1, &at);
    // Adjusted priorities: 100 x 255 x 255 >> 16 = 99 for the positional ones, 100 for the plain one.
    EXPECT_EQ(99, first->nAdjustedPriority);
    EXPECT_EQ(plain, sound_GetListed(0));
    EXPECT_EQ(newer, sound_GetListed(1));
    EXPECT_EQ(first, sound_GetListed(2));

    sound_PlayEZ_pCallbackFunc = CountStops;
    Sound_t* forever = sound_PlayEZ(kLongTone, 255, 127, 200, 0, nullptr);
    sound_SetEZToDefaults();
    sound_Work();
    float played = 0;
    EXPECT_FLOAT_EQ(0.0f, sound_PercentComplete(forever, &played));
    EXPECT_FLOAT_EQ(-10000.0f, played) << "10000 s still to play";
    EXPECT_FLOAT_EQ(1.0f, sound_PercentComplete(plain, nullptr)) << "nothing played yet";

    g_stops = 0;
    sound_StopSound(forever);
    sound_StopSound(forever);
    EXPECT_EQ(1, g_stops);
    EXPECT_EQ(plain, sound_GetListed(0));
}
} // namespace
