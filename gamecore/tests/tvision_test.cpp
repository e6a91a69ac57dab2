// Tests of the scripted storm.
//
// The scripted storm with its offsets at 0: the event times, the darkening from 20 to 35 s, the identifier
// sequence, the rain loop from event 5, no storm sound after event 4, the stepping's clamp, the pool across
// many resets, object wind and fog held, and the debris table filled on the first frame.
#include "gamecore/track/tvision.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/weather.h"
#include "track_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
float _Zero(void)
{
    return 0.0f;
}
float _Never(void)
{
    return 0.99f; // above every chance: only the rain loop starts
}
float _Always(void)
{
    return 0.0f;
}

// The storm's sounds as launched: sample, volume, loops; each gets a sound record of its own.
struct Launch
{
    uint32_t sample;
    int volume, loops;
};
std::vector<Launch> Launches;
Sound_t StormSounds[64];

Sound_t* _Record(uint32_t sample, int volume, int loops)
{
    Launches.push_back({sample, volume, loops});
    Sound_t* s = &StormSounds[(Launches.size() - 1) % 64];
    *s = Sound_t{};
    s->nSampleId = sample;
    return s;
}

class Storm : public LowTest
{
  protected:
    void SetUp() override
    {
        rig.Start(r2gen::Archive{});
        Tvision_pfnRandomSigned = _Zero;
        Tvision_pfnRandomFloat = _Never;
        saved = Tvision_pfnLaunch;
        Tvision_pfnLaunch = _Record;
        Launches.clear();
        weather_ModuleInit();
        tvision_ModuleInit();
    }
    void TearDown() override
    {
        Tvision_pfnRandomSigned = xmath_RandomSignedFloat;
        Tvision_pfnRandomFloat = xmath_RandomFloat;
        Tvision_pfnLaunch = saved;
        rig.Stop();
    }
    // Runs storm frames until the elapsed time reaches t seconds.
    void RunTo(float t)
    {
        while (Tvision_fTimeElapsed < t - 1e-4f)
            tvision_Work();
    }
    TrackRig rig;
    Sound_t* (*saved)(uint32_t, int, int) = nullptr;
};

TEST_F(Storm, WithoutRandomnessTheEventsStartOnTheirSchedule)
{
    std::vector<float> starts;
    for (StormEvent_t* e = (StormEvent_t*)linklist_GetHead(&Tvision_EventQueue); e;
         e = (StormEvent_t*)linklist_GetNext(&Tvision_EventQueue, e))
        starts.push_back(e->fStartTime);
    std::vector<float> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<float>{20, 25, 35, 45, 45, 55, 55, 65}), sorted);
    EXPECT_EQ(8u, Tvision_EventQueue.nCount);
}

TEST_F(Storm, TheSkyDarkensFromFullToFourTenthsBetween20And35Seconds)
{
    RunTo(19.9f);
    EXPECT_EQ(1.0f, Tvision_Current.fAmbientIntensity);
    RunTo(27.5f);
    EXPECT_NEAR(0.7f, Tvision_Current.fAmbientIntensity, 0.01f);
    RunTo(35.0f);
    EXPECT_NEAR(0.4f, Tvision_Current.fAmbientIntensity, 1e-3f);
    EXPECT_EQ(Weather_Levels.afAmbient[3], Tvision_Current.fAmbientIntensity); // handed over
}

TEST_F(Storm, TheIdentifierRunsThroughItsSequenceAndTheRainLoopStartsWithEvent5)
{
    std::vector<int> seen = {Tvision_nIdentifier};
    bool rainBefore45 = false;
    while (Tvision_fTimeElapsed < 80.0f)
    {
        tvision_Work();
        if (Tvision_nIdentifier != seen.back())
            seen.push_back(Tvision_nIdentifier);
        if (Tvision_fTimeElapsed < 44.9f && Tvision_pRainSound)
            rainBefore45 = true;
    }
    EXPECT_EQ((std::vector<int>{-1, 0, 1, 2, 4, 6, -1}), seen);
    EXPECT_FALSE(rainBefore45);
    ASSERT_EQ(1u, Launches.size()); // the chances never come up: only the rain loop, once
    EXPECT_EQ(TVISION_SAMPLE_RAIN, Launches[0].sample);
    EXPECT_EQ(0, Launches[0].volume); // faded in
    EXPECT_EQ(0, Launches[0].loops);  // for ever
    EXPECT_EQ(TVISION_SAMPLE_RAIN, Tvision_pRainSound->nSampleId);
    EXPECT_EQ(0.0f, Tvision_Current.fObjectWind);
}

TEST_F(Storm, NoStormSoundStartsAfterEvent4)
{
    Tvision_pfnRandomFloat = _Always;
    RunTo(65.05f);
    ASSERT_EQ(-1, Tvision_nIdentifier);
    ASSERT_GE(Launches.size(), 3u); // wind, thunder and rain while the storm built
    EXPECT_NE(nullptr, Tvision_pCrashSound);
    EXPECT_EQ(200, Tvision_pCrashSound->nPan);
    const size_t launched = Launches.size();
    // The sounds end; none starts again.
    for (Sound_t* s : {Tvision_pWindSound, Tvision_pCrashSound, Tvision_pRainSound})
        if (s)
        {
            s->nInternalFlags |= SOUND_INT_ENDED;
            tvision_SoundCallback(s);
        }
    EXPECT_EQ(nullptr, Tvision_pWindSound);
    EXPECT_EQ(nullptr, Tvision_pCrashSound);
    RunTo(90.0f);
    EXPECT_EQ(nullptr, Tvision_pWindSound);
    EXPECT_EQ(nullptr, Tvision_pCrashSound);
    EXPECT_EQ(launched, Launches.size());
}

TEST_F(Storm, FogStaysOffUntilEvent3AndLightningIsCutShortByEvent4)
{
    RunTo(34.9f);
    EXPECT_EQ(0.0f, Tvision_Current.fFog);
    RunTo(40.0f);
    EXPECT_GT(Tvision_Current.fFog, 0.0f);
    RunTo(64.9f);
    EXPECT_GT(Tvision_Current.fLightning, 0.2f);
    RunTo(65.2f);
    EXPECT_NEAR(0.2f, Tvision_Current.fLightning, 1e-4f);
}

TEST_F(Storm, AValueWithoutAStepBelowItsTargetJumpsToIt)
{
    Tvision_Dest.fRain = 0.5f;
    Tvision_Delta.fRain = 0.0f;
    Tvision_Dest.fDebris = 0.3f;
    Tvision_Delta.fDebris = 0.2f; // passes its target: held there
    tvision_Work();
    EXPECT_EQ(0.5f, Tvision_Current.fRain);
    EXPECT_EQ(0.0f, Tvision_Delta.fRain);
    EXPECT_EQ(0.2f, Tvision_Current.fDebris);
    tvision_Work();
    EXPECT_EQ(0.3f, Tvision_Current.fDebris);
    EXPECT_EQ(0.0f, Tvision_Delta.fDebris);
}

TEST_F(Storm, ResetsReturnTheirEventsToThePool)
{
    for (int launch = 0; launch < 20; launch++)
    {
        tvision_Reset();
        EXPECT_EQ(8u, Tvision_EventQueue.nCount) << launch;
    }
}

TEST_F(Storm, TheDebrisTableIsFilledOnTheFirstFrameOnly)
{
    weather_Reset();
    tvision_Work();
    EXPECT_EQ(TVISION_NUM_DEBRIS, weather_GetDebrisMeshCount()); // empty slots: the archive has none
    tvision_Work();
    EXPECT_EQ(TVISION_NUM_DEBRIS, weather_GetDebrisMeshCount());
}
} // namespace
