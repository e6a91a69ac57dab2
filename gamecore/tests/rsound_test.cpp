// Tests of the trucks' race sounds.
//
// Tests of the trucks' race sounds on the sound manager and a simulated chip: engine bands and their pairs,
// the engine table's sizes, the sustainable records' merging, ordering and pool, the shock's 40 % rule.
#include "gamecore/race/rsound.h"

#include "testsupport/lowtest.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/trucks.h"
#include "vornt/tests/sound_fixture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kRsTruck = 3;
constexpr uint32_t kEngine0 = 0x6111, kShockSmall = 0x6221, kShockBig = 0x6222, kRoll = 0x6331;

class Rsound : public LowTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        Start();
        for (uint32_t id :
             {kEngine0, kEngine0 + 1, kEngine0 + 2, kEngine0 + 3, kShockSmall, kShockBig, kRoll})
            AddSample(id, data, 22050);
        savedCats = Trucks_aInfo[kRsTruck].aTruckSoundCategory;
        memset(cats, 0, sizeof cats);
        for (int i = 0; i < 4; i++)
            engine[i] =
                TSTableEntry_t{kEngine0 + (uint32_t)i, 0.0f, (uint8_t)(100 + i), 128, 200, (uint8_t)(10 * i)};
        shock[0] = TSTableEntry_t{kShockSmall, 0.1f, 100, 128, 100, 200};
        shock[1] = TSTableEntry_t{kShockBig, 0.5f, 200, 128, 100, 200};
        cats[0] = {4, 0, engine};
        cats[2] = {2, 0, shock};
        Trucks_aInfo[kRsTruck].aTruckSoundCategory = cats;
        ASSERT_EQ(1, rsound_ModuleInit());
        ASSERT_EQ(1, Rsound_bModuleOn);
        mtx3_Identity(&orient.Rot);
        car->Body.pOrient = &orient;
        car->fEngineVolume = 1.0f;
        racer->pCar = car.get();
        racer->nWobId = kRsTruck;
        racer->nFlags = RACER_FLAG_PLAYER | RACER_FLAG_HUMAN;
        savedPlayer = Racer_pPlayer;
        Racer_pPlayer = racer.get();
    }
    void TearDown() override
    {
        rsound_Reset();
        Racer_pPlayer = savedPlayer;
        Trucks_aInfo[kRsTruck].aTruckSoundCategory = savedCats;
        Stop();
    }
    Sound_t* Engine(int i)
    {
        return (Sound_t*)racer->Sound.aEngine[i].pSound;
    }

    LowVector<int16_t> data = LowVector<int16_t>(22050, 500);
    TruckSoundCategory_t cats[4];
    TruckSoundCategory_t* savedCats = nullptr;
    TSTableEntry_t engine[4], shock[2];
    LowBox<Racer_t> racer;
    LowBox<PhysicsCar_t> car;
    Orient_t orient{};
    Racer_t* savedPlayer = nullptr;
};

TEST_F(Rsound, EngineBandsPairNeighbouringSamples)
{
    struct
    {
        int v;
        float s0, s1, s2, s3;
        int pair;
    } cases[] = {
        {0, 0, 0, 0, 0, -1},         {20, 50, 0, 0, 0, -1},       {51, 127.5f, 0, 0, 0, -1},
        {52, 130, 2.5f, 0, 0, 0},    {102, 255, 127.5f, 0, 0, 0}, {103, 0, 130, 2.5f, 0, 1},
        {153, 0, 255, 127.5f, 0, 1}, {154, 0, 0, 130, 2.5f, 2},   {204, 0, 0, 255, 127.5f, 2},
        {205, 0, 0, 0, 130, -1},     {255, 0, 0, 0, 255, -1},     {256, 0, 0, 0, 256, -1},
        {511, 0, 0, 0, 511, -1},
    };
    for (auto& c : cases)
    {
        float out[4];
        EXPECT_EQ(c.pair, rsound_EngineBands(c.v, out)) << c.v;
        EXPECT_EQ((std::vector<float>{c.s0, c.s1, c.s2, c.s3}), std::vector<float>(out, out + 4)) << c.v;
    }
}

TEST_F(Rsound, TheEngineTableDecidesTheDetailAndFillsFourSamples)
{
    struct
    {
        uint32_t entries;
        int lod;
        uint32_t slot3;
    } cases[] = {{4, 2, kEngine0 + 3}, {3, 2, kEngine0 + 2}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (auto& c : cases)
    {
        cats[0].nNumEntries = c.entries;
        ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
        EXPECT_EQ(c.lod, racer->Sound.nEngineLod) << c.entries;
        EXPECT_EQ(c.slot3, racer->Sound.aEngine[3].nSampleId) << c.entries;
        EXPECT_EQ(0xfff7fffcu, racer->Sound.nChannelMask);
        EXPECT_EQ(1, racer->Sound.nMaxSustainable);
    }
    // A truck without engine sound plays none.
    car->fRpm = 0.1f;
    rsound_DoSound(racer.get());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(nullptr, Engine(i));
}

TEST_F(Rsound, AtValue51OnlyTheFirstSampleSoundsAndAt52ThePairCrossFades)
{
    ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
    car->fRpm = 51.5f / 255.0f;
    rsound_DoSound(racer.get());
    ASSERT_NE(nullptr, Engine(0));
    EXPECT_EQ(nullptr, Engine(1));
    EXPECT_EQ(127, Engine(0)->nHomePitch);
    EXPECT_EQ(100, Engine(0)->nHomeVolume);
    car->fRpm = 52.5f / 255.0f;
    rsound_DoSound(racer.get());
    ASSERT_NE(nullptr, Engine(0));
    ASSERT_NE(nullptr, Engine(1));
    EXPECT_TRUE(Engine(0)->nInternalFlags & SOUND_INT_PAIR_LEADER);
    EXPECT_EQ(Engine(1), Engine(0)->pCPCData);
    EXPECT_FLOAT_EQ(5.0f, Engine(0)->fCPCData);
    EXPECT_EQ(130, Engine(0)->nHomePitch);
    // Climbing into sample 2's band stops sample 0; at the top only sample 3 is left.
    car->fRpm = 120.0f / 255.0f;
    rsound_DoSound(racer.get());
    EXPECT_EQ(nullptr, Engine(0));
    EXPECT_NE(nullptr, Engine(2));
    car->fRpm = 1.5f;
    rsound_DoSound(racer.get());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(nullptr, Engine(i)) << i;
    ASSERT_NE(nullptr, Engine(3));
    EXPECT_EQ(382, Engine(3)->nHomePitch);
    EXPECT_EQ(30, Engine(3)->nPan);
    // Level 0 silences the engine.
    rsound_SetEngineType(racer.get(), 0);
    racer->nFlags = 0;
    Racer_pPlayer = nullptr;
    car->fRpm = 0.1f;
    orient.Pos.p[0] = 1e6f; // far from the microphone
    rsound_DoSound(racer.get());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(nullptr, Engine(i)) << i;
    // Near the microphone again it is heard with one sample, the band's.
    orient.Pos.p[0] = 10.0f;
    rsound_DoSound(racer.get());
    EXPECT_EQ(1, racer->Sound.nEngineLod);
    ASSERT_NE(nullptr, Engine(0));
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(nullptr, Engine(i)) << i;
    // The race's end stops everything and hands the records back.
    Sound_t* last = Engine(0);
    rsound_StopRacerSound(racer.get());
    EXPECT_EQ(nullptr, Engine(0));
    EXPECT_TRUE(last->nInternalFlags & SOUND_INT_ENDED);
}

TEST_F(Rsound, ASampleLeftAloneInItsBandLeavesThePairAndFollowsTheEngineAgain)
{
    ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
    // Down from a paired band to the idle band, and up from one into the top band: the sample left playing
    // is no pair member any more, so its own pitch reaches its voice; every sample is an engine's volume.
    struct
    {
        float from, to;
        int left;
    } cases[] = {{80.0f, 30.0f, 0}, {180.0f, 230.0f, 3}};
    for (auto& c : cases)
    {
        car->fRpm = c.from / 255.0f;
        rsound_DoSound(racer.get());
        ASSERT_NE(nullptr, Engine(c.left));
        EXPECT_TRUE(Engine(c.left)->nInternalFlags & SOUND_INT_PAIRED) << c.from;
        car->fRpm = c.to / 255.0f;
        rsound_DoSound(racer.get());
        ASSERT_NE(nullptr, Engine(c.left));
        EXPECT_FALSE(Engine(c.left)->nInternalFlags & (SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER)) << c.to;
        EXPECT_EQ(nullptr, Engine(c.left)->pCPCData) << c.to;
        EXPECT_EQ(0, Engine(c.left)->nSysvolCategory) << c.to;
        EXPECT_EQ(0, sound_ComputeValues(Engine(c.left))) << "sets its own voice, " << c.to;
    }
}

TEST_F(Rsound, SustainableSoundsMergeByMaskedKeyAndKeepPriorityOrder)
{
    ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
    Vec3_t pos{};
    auto rec = [&](uint32_t key, uint8_t volume, uint32_t priority)
    {
        RsoundSustainable_t r{};
        r.nKey = key;
        r.nSample = kRoll;
        r.nVolume = volume;
        r.nPitch = 100;
        r.nPriority = priority;
        r.pPosition = &pos;
        return r;
    };
    // Tires 0 and 1 on surface 5: one roll record, the louder tire's volume and key.
    RsoundSustainable_t a = rec(0x0500, 80, 10), b = rec(0x0501, 120, 10), c = rec(0x0502, 60, 10);
    EXPECT_EQ(0x0500, rsound_AddSustainableSound(racer.get(), &a, 0xFFFFFF00u));
    EXPECT_EQ(-1, rsound_AddSustainableSound(racer.get(), &b, 0xFFFFFF00u));
    EXPECT_EQ(-1, rsound_AddSustainableSound(racer.get(), &c, 0xFFFFFF00u));
    ASSERT_EQ(1, rsound_CountSustainable(racer.get()));
    RsoundSustainable_t* r = rsound_FindById(racer.get(), 0x0500, 0xFFFFFF00u);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(120, r->nVolume);
    EXPECT_EQ(0x0501u, r->nKey);
    // Higher priority goes first; equal priority by volume.
    RsoundSustainable_t hi = rec(0x20700, 10, 50), mid = rec(0x30700, 200, 10);
    rsound_AddSustainableSound(racer.get(), &hi, 0xFFFFFF00u);
    rsound_AddSustainableSound(racer.get(), &mid, 0xFFFFFF00u);
    std::vector<uint32_t> keys;
    for (void* p = linklist_GetHead(&racer->Sound.Sustainable); p;
         p = linklist_GetNext(&racer->Sound.Sustainable, p))
        keys.push_back(((RsoundSustainable_t*)p)->nKey);
    EXPECT_EQ((std::vector<uint32_t>{0x20700, 0x30700, 0x0501}), keys);
    // The player's truck has two voices: the first two records take them.
    rsound_DoSound(racer.get());
    EXPECT_EQ(2, racer->Sound.nMaxSustainable);
    EXPECT_TRUE(rsound_FindById(racer.get(), 0x20700, ~0u)->nFlags & RSOUND_HAS_VOICE);
    EXPECT_TRUE(rsound_FindById(racer.get(), 0x30700, ~0u)->nFlags & RSOUND_HAS_VOICE);
    EXPECT_FALSE(rsound_FindById(racer.get(), 0x0501, ~0u)->nFlags & RSOUND_HAS_VOICE);
    // Released with a fade a voiced record stays until the fade has run; without a voice it goes at once.
    rsound_ReleaseSustainableSound(racer.get(), 0x20700, 3);
    EXPECT_TRUE(rsound_FindById(racer.get(), 0x20700, ~0u)->nFlags & RSOUND_FADING);
    rsound_ReleaseSustainableSound(racer.get(), 0x0501, 3);
    EXPECT_EQ(nullptr, rsound_FindById(racer.get(), 0x0501, ~0u));
    for (int i = 0; i < 3; i++)
        rsound_DoSound(racer.get());
    EXPECT_EQ(nullptr, rsound_FindById(racer.get(), 0x20700, ~0u));
    EXPECT_EQ(RSOUND_POOL_SIZE - 1, (int)Rsound_FreeList.nCount);
}

TEST_F(Rsound, AnEmptyPoolDropsNewSoundsSilently)
{
    ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
    RsoundSustainable_t r{};
    r.nSample = kRoll;
    for (uint32_t i = 0; i < RSOUND_POOL_SIZE; i++)
    {
        r.nKey = 0x10000u + (i << 8);
        ASSERT_EQ((int32_t)r.nKey, rsound_AddSustainableSound(racer.get(), &r, 0xFFFFFF00u));
    }
    r.nKey = 0x3FF00;
    EXPECT_EQ(0, rsound_AddSustainableSound(racer.get(), &r, 0xFFFFFF00u));
    EXPECT_EQ(RSOUND_POOL_SIZE, rsound_CountSustainable(racer.get()));
    rsound_DoSound(racer.get()); // still works with every record taken
    EXPECT_EQ(0u, Rsound_FreeList.nCount);
}

TEST_F(Rsound, AShockLessThan40PercentThroughKeepsPlaying)
{
    ASSERT_EQ(1, rsound_InitRacerSound(racer.get(), kRsTruck));
    racer->nFlags |= RACER_FLAG_STARTED;
    car->aTire[0].fShock = 0.2f; // a rise of 0.2: the small shock
    rsound_DoSound(racer.get());
    Sound_t* first = (Sound_t*)racer->Sound.pShockSound;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(kShockSmall, first->nSampleId);
    sound_Work();
    bench->Frames(2);
    car->aTire[0].fShock = 0.9f; // a bigger rise at once: the first shock is barely under way
    rsound_DoSound(racer.get());
    EXPECT_EQ(first, racer->Sound.pShockSound);
    EXPECT_EQ(kShockSmall, first->nSampleId);
    // Once the first has played more than 40 %, a new hit replaces it.
    for (int i = 0; i < 60 && sound_PercentComplete(first, nullptr) >= 0.6f; i++)
    {
        sound_Work();
        bench->Frames(2);
    }
    ASSERT_LT(sound_PercentComplete(first, nullptr), 0.6f);
    car->aTire[0].fShock = 0.2f;
    rsound_DoSound(racer.get());
    car->aTire[0].fShock = 0.8f;
    rsound_DoSound(racer.get());
    ASSERT_NE(nullptr, racer->Sound.pShockSound);
    EXPECT_EQ(kShockBig, ((Sound_t*)racer->Sound.pShockSound)->nSampleId);
}
} // namespace
