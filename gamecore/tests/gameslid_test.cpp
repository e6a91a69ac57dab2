// Tests of the sound-profile slider pages through recording slider hooks and the running sound layer.
#include "gamecore/framework/gameslid.h"

#include "testsupport/ds1bench.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/tests/archive_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// What the pages registered, as the slider facility would hold it.
struct Recorded
{
    int nResets = 0;
    int bShow = 0;
    std::vector<std::string> formats;
    std::vector<void*> values;
    std::vector<float> limits; // min, max, step per slider
    const char* pszMessage = nullptr;
};
Recorded g_rec;

int _ResetAll(int show)
{
    g_rec.nResets++;
    g_rec.bShow = show;
    g_rec.formats.clear();
    g_rec.values.clear();
    g_rec.limits.clear();
    g_rec.pszMessage = nullptr;
    return 0;
}
int _AddChar(char* pnValue, char* pszFormat, int nMin, int nMax, int nStep)
{
    g_rec.formats.push_back(pszFormat);
    g_rec.values.push_back(pnValue);
    g_rec.limits.insert(g_rec.limits.end(), {(float)nMin, (float)nMax, (float)nStep});
    return 0;
}
int _AddFloat(float* pfValue, char* pszFormat, float fMin, float fMax, float fStep)
{
    g_rec.formats.push_back(pszFormat);
    g_rec.values.push_back(pfValue);
    g_rec.limits.insert(g_rec.limits.end(), {fMin, fMax, fStep});
    return 0;
}
int _SetMessageString(char* pszMessage)
{
    g_rec.pszMessage = pszMessage;
    return 0;
}
int _IsActive(void)
{
    return g_rec.bShow;
}

class Gameslid : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
        g_rec = Recorded{};
        Gameslid_Hooks = {_ResetAll, _AddChar, _AddFloat, _SetMessageString, _IsActive};
    }
    void TearDown() override
    {
        Gameslid_Hooks = GameslidHooks_t{};
        dsound_UnInitDS();
        bench.reset();
        ArchiveTest::TearDown();
    }
    std::unique_ptr<Ds1Bench> bench;
};

TEST_F(Gameslid, InitShowsTheFirstPageWithTheProfilesSliders)
{
    g_rec.bShow = 1;
    gameslid_Init();
    EXPECT_EQ(0, gameslid_PageGet());
    EXPECT_EQ(2, g_rec.nResets) << "reset hidden, then the page keeps the visibility it finds";
    EXPECT_EQ(0, g_rec.bShow);
    EXPECT_STREQ("Wrapper", g_rec.pszMessage);
    ASSERT_EQ(20u, g_rec.formats.size());
    EXPECT_EQ("%3d - MainVolumeHigh", g_rec.formats[0]);
    EXPECT_EQ("%3d - EngineHigh", g_rec.formats[1]);
    EXPECT_EQ("%3d - FXLow", g_rec.formats[15]);
    EXPECT_EQ("%3d - ", g_rec.formats[16]);
    EXPECT_EQ("%.f - Default Mic Radius", g_rec.formats[17]);
    EXPECT_EQ("%.2f - Default Mic Fwd Bias", g_rec.formats[18]);
    EXPECT_EQ("%.2f - Default Mic Rear Bias", g_rec.formats[19]);
    SoundSysinfo_t& p = Sound_aSysinfoProfile[0];
    for (int i = 0; i < 17; i++)
        EXPECT_EQ((void*)&p.aVolume[i], g_rec.values[i]) << i;
    EXPECT_EQ((void*)&p.fMicRadius, g_rec.values[17]);
    EXPECT_EQ((void*)&p.fMicFwdBias, g_rec.values[18]);
    EXPECT_EQ((void*)&p.fMicRearBias, g_rec.values[19]);
    const std::vector<float> tail(g_rec.limits.end() - 9, g_rec.limits.end());
    EXPECT_EQ((std::vector<float>{0, 2000, 10, 0, 1, 0.01f, -1, 0, 0.01f}), tail);
    EXPECT_EQ((std::vector<float>{0, 255, 1}),
              std::vector<float>(g_rec.limits.begin(), g_rec.limits.begin() + 3));
}

TEST_F(Gameslid, BracketKeysStepThroughThePagesAndWrap)
{
    gameslid_Init();
    struct Step
    {
        int nKey;
        int nPage;
        const char* pszTitle;
    };
    const Step steps[] = {
        {GAMESLID_KEY_PREVIOUS, 6, "End Game"}, {GAMESLID_KEY_NEXT, 0, "Wrapper"},
        {GAMESLID_KEY_NEXT, 1, "Attract"},      {GAMESLID_KEY_NEXT, 2, "Demo"},
        {GAMESLID_KEY_PREVIOUS, 1, "Attract"},  {GAMESLID_KEY_PREVIOUS, 0, "Wrapper"},
    };
    for (const Step& s : steps)
    {
        gameslid_Work(s.nKey);
        EXPECT_EQ(s.nPage, gameslid_PageGet());
        EXPECT_STREQ(s.pszTitle, g_rec.pszMessage);
        EXPECT_EQ((void*)&Sound_aSysinfoProfile[s.nPage].fMicRadius, g_rec.values[17]);
    }
    for (int i = 0; i < 3; i++)
        gameslid_Work(GAMESLID_KEY_PREVIOUS);
    for (int i = 0; i < 3; i++)
        gameslid_Work(GAMESLID_KEY_NEXT);
    EXPECT_EQ(0, gameslid_PageGet());
    gameslid_Work(GAMESLID_KEY_PREVIOUS);
    gameslid_Work(GAMESLID_KEY_NEXT);
    EXPECT_STREQ("Wrapper", g_rec.pszMessage) << "6 wraps to 0";
}

TEST_F(Gameslid, OtherKeysApplyTheShownProfileOnlyWhileVisible)
{
    sound_SetSysinfoProfile(2);
    gameslid_Init();
    gameslid_Work(GAMESLID_KEY_NEXT);
    gameslid_Work(GAMESLID_KEY_NEXT);
    ASSERT_EQ(2, gameslid_PageGet());
    *(float*)g_rec.values[17] = 1234.0f;

    gameslid_Work('x');
    EXPECT_NE(1234.0f, sound_SysInfo.fMicRadius) << "hidden: nothing applied";

    g_rec.bShow = 1;
    gameslid_Work('x');
    EXPECT_FLOAT_EQ(1234.0f, sound_SysInfo.fMicRadius) << "the profile in use takes the edit at once";
    EXPECT_EQ(2, sound_SetSysinfoProfile(2));
}

TEST_F(Gameslid, ApplyingAnotherProfileKeepsTheOneInUse)
{
    sound_SetSysinfoProfile(4);
    const float radius = sound_SysInfo.fMicRadius;
    gameslid_Init();
    g_rec.bShow = 1;
    *(float*)g_rec.values[17] = radius + 100.0f;
    gameslid_Work('x');
    EXPECT_EQ(4, sound_SetSysinfoProfile(4)) << "profile 4 is current again";
    EXPECT_FLOAT_EQ(radius, sound_SysInfo.fMicRadius);
    EXPECT_FLOAT_EQ(radius + 100.0f, Sound_aSysinfoProfile[0].fMicRadius) << "kept for when it is selected";
}

TEST_F(Gameslid, WithoutTheSliderFacilityThePagesDoNothing)
{
    Gameslid_Hooks = GameslidHooks_t{};
    gameslid_Init();
    gameslid_Work('x');
    EXPECT_EQ(0, gameslid_PageGet());
    EXPECT_EQ(0, g_rec.nResets);
}

} // namespace
