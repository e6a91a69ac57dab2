// Tests the demo archive's settings, volume profiles, sample banks and truck records with the game's loaders.
//
// The demo archive the build writes, read by the game's own loaders: the game settings, the seven volume
// profiles and the general sample banks load whole, a dropped coin sounds, and every truck has its own
// tuning record and wheels a car can be set up on.
#include "gamecore/framework/coins.h"
#include "testsupport/lowtest.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/operator.h"
#include "gamecore/physics/physics.h"
#include "testsupport/truckwheels.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/temproot.h"
#include "vornt/sound/dsound.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/gametag.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/base/vecmath.h"
#include "vornt/tests/print_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The 8 MiB block (8 << 20 bytes) that SetUp hands to the game heap anew for each test. It is
// static and shared, so a pointer into it must not be carried from one test to the next.
alignas(16) unsigned char Arena[8u << 20];

// Every diagnostic the loaders printed, in one string.
std::string Printed()
{
    // Lines are joined without a separator, so comparing the result with "" checks that no loader
    // printed any text.
    std::string s;
    for (const std::string& line : PrintLog::Lines())
        s += line;
    return s;
}

// Fixture that opens the built archive under a temporary root, with the sound system running on a
// bench whose output the tests can measure. The loaders' print hooks are pointed at PrintLog, so a
// test can also check that loading was silent.
class DemoArchiveLoad : public LowTest
{
  protected:
    void SetUp() override
    {
        // The copy has to be in place before r2file_OpenForRead, which opens it by its game path,
        // c:\pz3.r2.
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        // Drops lines left by earlier tests, which would otherwise make the checks for empty
        // output fail.
        PrintLog::Lines().clear();
        oldR2Print = R2file_pfnPrint;
        oldSamplePrint = Sample_pfnPrint;
        // Both hooks are set before the modules start and the archive opens, so complaints from
        // those steps are collected as well.
        R2file_pfnPrint = PrintLog::Collect;
        Sample_pfnPrint = PrintLog::Collect;
        ASSERT_EQ(1, gameheap_ModuleInit(Arena, sizeof Arena, 0));
        ASSERT_EQ(1, obsys_ModuleInit());
        ASSERT_EQ(1, r2file_ModuleInit());
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
    }
    void TearDown() override
    {
        // The sound system is shut down while the bench still exists, the reverse of SetUp, which
        // creates the bench first.
        r2file_Close();
        dsound_UnInitDS();
        bench.reset();
        R2file_pfnPrint = oldR2Print;
        Sample_pfnPrint = oldSamplePrint;
    }
    TempRoot root;
    std::unique_ptr<Ds1Bench> bench;
    void (*oldR2Print)(const char*, ...);
    void (*oldSamplePrint)(const char*, ...);
};

TEST_F(DemoArchiveLoad, TheGameSettingsRecordSetsEveryField)
{
    // Read over two different fillings: a field the record left out would keep its filling.
    GameInitData_t a, b;
    memset(&a, 0x00, sizeof a);
    memset(&b, 0xFF, sizeof b);
    ASSERT_EQ(GAMETAG_OK,
              gametag_ReadGameTagFile("D_GAME_DATA", gameinit_SettingsReadWriteTemplate, &a, nullptr));
    ASSERT_EQ(GAMETAG_OK,
              gametag_ReadGameTagFile("D_GAME_DATA", gameinit_SettingsReadWriteTemplate, &b, nullptr));
    // Compares raw bytes, padding included: a byte the template never writes stays 0x00 in a and
    // 0xFF in b, so a field added to the struct but not to the record fails here.
    EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
    EXPECT_GT(a.aVolume[0], 0);
    EXPECT_GT(a.fMicRadius, 0.0f);
    EXPECT_EQ("", Printed());
}

TEST_F(DemoArchiveLoad, EveryVolumeProfileLoads)
{
    EXPECT_EQ(0, sound_LoadAllSysinfo()) << "profiles that fell back to the default";
    // Names stand in profile index order. If SOUND_NUM_PROFILES grows without a name here, the
    // extra entry is null and its comparison fails.
    const char* names[SOUND_NUM_PROFILES] = {"Wrapper",       "Attract",      "Demo",   "Race-Driver",
                                             "Race-Overhead", "Race-Chopper", "Endgame"};
    for (int i = 0; i < SOUND_NUM_PROFILES; i++)
        EXPECT_STREQ(names[i], Sound_aSysinfoProfile[i].szName);
}

TEST_F(DemoArchiveLoad, TheGeneralBanksLoadWholeAndADroppedCoinSounds)
{
    gameloop_LoadGeneralSoundBanks();
    EXPECT_EQ("", Printed());
    EXPECT_GE(Sample_nNumSamplesLoaded, 20);
    Sample_t* coin = sample_GetSampleById(0x6E67FF6F);
    ASSERT_NE(nullptr, coin);
    EXPECT_EQ(1u, coin->nBankId);
    EXPECT_GT(coin->nNumSamples, 1000u);

    // The coin goes in on the I/O thread; the main loop plays its sound.
    InitializeCriticalSection(&Coins_CriticalSection);
    operator_RestoreDefaults();
    coins_ModuleInit();
    coins_CoinDrop(0);
    coins_PlaySound();
    sound_Work(); // the sound manager's frame gives it a voice
    // Marks the end of the output so far, so that only what the next 20 frames produce is
    // measured.
    size_t from = bench->out.size();
    bench->Frames(20);
    // Peak of the absolute values, so a swing to -1500 counts as 1500. It stays 0 if the bench
    // adds no output, which fails the check.
    int loudest = 0;
    for (size_t i = from; i < bench->out.size(); i++)
        loudest = std::max(loudest, std::abs((int)bench->out[i]));
    EXPECT_GT(loudest, 1000) << "the chip plays the coin sound";
    // Every ASSERT in this test comes before the critical section is initialised. One placed in
    // between would return early and skip this delete.
    DeleteCriticalSection(&Coins_CriticalSection);
}

TEST_F(DemoArchiveLoad, EveryTruckHasItsOwnTuningAndWheelsACarSetsUpOn)
{
    ASSERT_EQ(1, physdata_ModuleInit());
    EXPECT_EQ("", Printed());
    for (int i = 0; i < PHYSDATA_NUM_TRUCKS; i++)
    {
        const TruckPhysData_t& live = Physdata_aTruck[i];
        const TruckPhysData_t& base = Physdata_aDefaultTruck[i];
        EXPECT_EQ(i, live.TRUCK_ID);
        // A truck whose entry still equals its default byte for byte fails, as it would if no
        // record had been applied over it.
        EXPECT_NE(0, memcmp(&live, &base, sizeof live)) << "truck " << i << " has its own record";
        // With j < i each pair is compared once, truck 3 against 0, 1 and 2. The comparison runs
        // from GRAVITY_FPS to the end of the struct, so a difference in earlier fields does not
        // count. Trucks 10 and 11 are the one pair allowed to match.
        for (int j = 0; j < i; j++)
            EXPECT_TRUE((i == 11 && j == 10) || memcmp(&live.GRAVITY_FPS, &Physdata_aTruck[j].GRAVITY_FPS,
                                                       sizeof live - offsetof(TruckPhysData_t, GRAVITY_FPS)))
                << "trucks " << j << " and " << i << " differ";
        // Trucks 1 and 13 keep their lighter, faster handling.
        bool alternative = i == 1 || i == 13;
        EXPECT_EQ(alternative ? 28000.0f : 33000.0f, base.MASS);
        if (alternative)
        {
            // The records of these two trucks must differ from their defaults somewhere, but not
            // in these three values.
            EXPECT_EQ(base.MASS, live.MASS);
            EXPECT_EQ(base.TOP_SPEED_MPH, live.TOP_SPEED_MPH);
            EXPECT_EQ(base.IMPACT_YAW_DECAY, live.IMPACT_YAW_DECAY);
        }
    }

    // Indexed by truck number, in the same order as Physdata_aTruck; a swapped pair would set a
    // car up with another truck's wheels.
    const char* stems[PHYSDATA_NUM_TRUCKS] = {"RUMBLR", "GRIZLY", "DIGGER", "TWISTR", "BANDIT", "COBALT",
                                              "RAPTOR", "BOULDR", "MAULER", "VIPERS", "TITANA", "TITANB",
                                              "SCRAPR", "BRUISR", "GOBLIN", "WRAITH"};
    for (int i = 0; i < PHYSDATA_NUM_TRUCKS; i++)
    {
        // Truck 2, for example, gives "XTADIGGERP0".
        std::string name = std::string("XTA") + stems[i] + "P0";
        TruckWheelInfo_t wheels;
        ASSERT_EQ(1, truckwheels_Load(name.c_str(), &wheels)) << name;
        Mesh3d_t mesh = {};
        mesh.Bound.fBoundRadius = 18.0f;
        WorldOb_t ob = {};
        // The object's user id carries the truck number, and the top speed check below expects the
        // car to have taken its tuning from that entry.
        ob.nUserId = (uint16_t)i;
        ob.pMesh = &mesh;
        orient_ZeroRotAndPos(&ob.Orient);
        ob.fModelBoundRadius = ob.Tws.fCurrentRadius = 18.0f;
        PhysicsCar_t car = {};
        ASSERT_EQ(1, physics_InitCar(&car, &ob, &wheels)) << name;
        EXPECT_GT(car.fWheelbase, 10.0f);
        EXPECT_LT(car.aTire[0].fShockMin, car.aTire[0].fShockMax);
        // Exact float equality holds only while the car's top speed is the same product of the
        // live record's value and the conversion factor.
        EXPECT_EQ(Physdata_aTruck[i].TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS, car.fTopSpeed);
    }
}
} // namespace
