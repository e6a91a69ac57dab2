// Tests of sound volume profiles.
//
// Sound volume profiles: loading the seven profiles from a written archive, refusing incomplete or
// out-of-range profile objects, selecting a profile and the master-volume scaler between floor and full.
#include "vornt/sound/sound.h"

#include "testsupport/ds1bench.h"
#include "vornt/tests/archive_fixture.h"

#include <cmath>
#include <memory>

namespace
{
// A complete profile object with distinct values; callers blank or change keys.
r2gen::SoundProfileEntry GoodProfile(uint32_t base)
{
    // Each number is chosen so that a mixed-up byte shows: category byte k is base + 10 * k, so
    // base 7 gives 7, 17, 27 and so on up to 157 for k = 15. The name is not set here, since the
    // loaded profiles get theirs by number.
    r2gen::SoundProfileEntry e;
    e.mainVolume = 200;
    for (uint32_t k = 0; k < 16; k++)
        e.categoryVolume[k] = (base + 10 * k) & 0xFF;
    e.midRadius = 500.0f;
    e.fwdBias = 0.1f;
    e.rearBias = -0.3f;
    e.flags = 0x100;
    return e;
}

// The manager is started on a simulated chip beside the archive fixture, so a test can write an
// archive, open it and load profiles through the real calls.
class SoundProfiles : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The chip has to exist before the voice layer starts on it, and the bank and the manager
        // start after that layer.
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        // While the manager is off, loading and selecting return 0 and change nothing these tests
        // could check.
        sound_Enable(1);
    }
    void TearDown() override
    {
        // Undone in reverse order: the voice layer is shut down while the chip it runs on still
        // exists.
        dsound_UnInitDS();
        bench.reset();
        ArchiveTest::TearDown();
    }
    static void ExpectDefault(const SoundSysinfo_t& p, const char* what)
    {
        // Byte 0 is the main volume, 1..7 the full volumes of categories 0..6, 8 the main floor,
        // 9..15 the category floors and 16 the spare byte. The zeros from byte 13 on are therefore
        // the floors of categories 4..6 and the spare.
        const uint8_t volumes[17] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 0,   0,   0,   0};
        EXPECT_STREQ("Default", p.szName) << what;
        EXPECT_EQ(0, memcmp(volumes, p.aVolume, sizeof volumes)) << what;
        EXPECT_FLOAT_EQ(800.0f, p.fMicRadius) << what;
        EXPECT_FLOAT_EQ(0.0f, p.fMicFwdBias) << what;
        EXPECT_FLOAT_EQ(-0.4f, p.fMicRearBias) << what;
        EXPECT_EQ(0u, p.nFlags) << what;
    }

    std::unique_ptr<Ds1Bench> bench;
};

TEST_F(SoundProfiles, WithoutProfileObjectsAllSevenAreTheDefault)
{
    r2gen::Archive a;
    // An unrelated object gives the archive something to open while no profile name is found in
    // it.
    a.tagged("D_OTHERDAT0", r2gen::SoundProfile(GoodProfile(1)));
    ASSERT_EQ(0, Open(a));
    // The result counts the profiles that could not be loaded, so 7 means that all of them fell
    // back to the default.
    EXPECT_EQ(7, sound_LoadAllSysinfo());
    for (const SoundSysinfo_t& p : Sound_aSysinfoProfile)
        ExpectDefault(p, "no object");
    ExpectDefault(sound_SysInfo, "current after start");

    sound_Enable(0);
    EXPECT_EQ(0, sound_LoadAllSysinfo()) << "off";
    EXPECT_EQ(0, sound_SetSysinfoProfile(1));
    EXPECT_FLOAT_EQ(0.0f, sound_SetMasterVolumeScaler(0.5f));
}

TEST_F(SoundProfiles, ProfilesLoadByNumberWithTheirFixedNames)
{
    r2gen::Archive a;
    // Each profile gets its own base, so one loaded into the wrong slot would differ in its
    // category bytes. Number 5 is left out to show that a gap does not stop number 6 from loading.
    for (int i = 0; i < 7; i++)
        if (i != 5)
            a.tagged("D_SOUNDSYS" + std::to_string(i), r2gen::SoundProfile(GoodProfile(i)));
    ASSERT_EQ(0, Open(a));
    EXPECT_EQ(1, sound_LoadAllSysinfo()) << "profile 5 is missing";
    const char* names[] = {"Wrapper",       "Attract",      "Demo",   "Race-Driver",
                           "Race-Overhead", "Race-Chopper", "Endgame"};
    for (int i = 0; i < 7; i++)
    {
        const SoundSysinfo_t& p = Sound_aSysinfoProfile[i];
        if (i == 5)
        {
            ExpectDefault(p, "missing");
            continue;
        }
        EXPECT_STREQ(names[i], p.szName);
        EXPECT_EQ(200, p.aVolume[0]);
        for (int k = 0; k < 16; k++)
            EXPECT_EQ((i + 10 * k) & 0xFF, p.aVolume[k + 1]) << i << " " << k;
        EXPECT_FLOAT_EQ(500.0f, p.fMicRadius);
        EXPECT_FLOAT_EQ(0.1f, p.fMicFwdBias);
        EXPECT_FLOAT_EQ(-0.3f, p.fMicRearBias);
        EXPECT_EQ(0x100u, p.nFlags);
    }

    // Selecting profile 3: full scale gives the table's volumes; the current microphone takes the radius,
    // which resets its biases, and a second selection gives it the profile's biases.
    EXPECT_EQ(-1, sound_SetSysinfoProfile(3));
    // With the scaler at 1, floor + 1 x (full - floor) is just full, so all 17 bytes come through
    // unchanged whatever the floors are.
    EXPECT_EQ(0, memcmp(Sound_aSysinfoProfile[3].aVolume, sound_SysInfo.aVolume, 17));
    EXPECT_EQ(&Sound_DefaultMicrophone, sound_GetMicrophone());
    EXPECT_FLOAT_EQ(500.0f, Sound_DefaultMicrophone.fRadius);
    EXPECT_FLOAT_EQ(1.0f / 250000.0f, Sound_DefaultMicrophone.fOoRadius2);
    // 0.2 is neither this profile's 0.1 nor the default profile's 0, so it can only come from the
    // reset that the new radius causes.
    EXPECT_FLOAT_EQ(0.2f, Sound_DefaultMicrophone.fFwdBias);
    // The result is the profile selected before the call: -1 at first, now 3.
    EXPECT_EQ(3, sound_SetSysinfoProfile(3));
    EXPECT_FLOAT_EQ(0.1f, Sound_DefaultMicrophone.fFwdBias);
    EXPECT_FLOAT_EQ(-0.3f, Sound_DefaultMicrophone.fRearBias);
    EXPECT_EQ(3, sound_SetSysinfoProfile(7)) << "no profile 7: nothing changes";
    EXPECT_EQ(3, sound_SetSysinfoProfile(-1));
    // Getting 3 back shows that neither refused number was remembered as the selection.
    EXPECT_EQ(3, sound_SetSysinfoProfile(0));
}

struct BadProfile
{
    const char* what;
    // Damages a fresh good profile, so each row differs from an accepted one only in what it
    // names.
    void (*damage)(r2gen::SoundProfileEntry& e);
    bool accepted;
};

// The first two rows must stay first, because the test loads them again by number as D_SYSBAD000
// and D_SYSBAD001. Only the spare byte and the flags may be missing. The radius 1e20 is finite
// itself, but its square, 1e40, is beyond the range of a float.
const BadProfile kBadProfiles[] = {
    {"complete", [](r2gen::SoundProfileEntry&) {}, true},
    {"no spare byte and no flags: 0",
     [](r2gen::SoundProfileEntry& e)
     {
         e.categoryVolume[15].reset();
         e.flags.reset();
     },
     true},
    {"no MAIN_VOLUME", [](r2gen::SoundProfileEntry& e) { e.mainVolume.reset(); }, false},
    {"no CATEGORY_VOL_0", [](r2gen::SoundProfileEntry& e) { e.categoryVolume[0].reset(); }, false},
    {"no CATEGORY_VOL_14", [](r2gen::SoundProfileEntry& e) { e.categoryVolume[14].reset(); }, false},
    {"no DEFAULT_MID_RAD", [](r2gen::SoundProfileEntry& e) { e.midRadius.reset(); }, false},
    {"no DEFAULT_FWD_BIAS", [](r2gen::SoundProfileEntry& e) { e.fwdBias.reset(); }, false},
    {"no DEFAULT_REAR_BIAS", [](r2gen::SoundProfileEntry& e) { e.rearBias.reset(); }, false},
    {"MAIN_VOLUME 256", [](r2gen::SoundProfileEntry& e) { e.mainVolume = 256; }, false},
    {"CATEGORY_VOL_3 -1", [](r2gen::SoundProfileEntry& e) { e.categoryVolume[3] = 0xFFFFFFFFu; }, false},
    {"spare byte 300", [](r2gen::SoundProfileEntry& e) { e.categoryVolume[15] = 300; }, false},
    {"radius 0", [](r2gen::SoundProfileEntry& e) { e.midRadius = 0.0f; }, false},
    {"radius -5", [](r2gen::SoundProfileEntry& e) { e.midRadius = -5.0f; }, false},
    {"radius whose square overflows", [](r2gen::SoundProfileEntry& e) { e.midRadius = 1e20f; }, false},
    {"radius not a number", [](r2gen::SoundProfileEntry& e) { e.midRadius = NAN; }, false},
    {"bias infinite", [](r2gen::SoundProfileEntry& e) { e.rearBias = -INFINITY; }, false},
};

TEST_F(SoundProfiles, IncompleteOrOutOfRangeProfilesAreRefused)
{
    r2gen::Archive a;
    // Eight letters, three digits and the terminating zero fill the 12 bytes exactly, so a longer
    // prefix would be cut short.
    char name[12];
    for (size_t i = 0; i < std::size(kBadProfiles); i++)
    {
        r2gen::SoundProfileEntry e = GoodProfile(7);
        kBadProfiles[i].damage(e);
        snprintf(name, sizeof name, "D_SYSBAD%03zu", i);
        a.tagged(name, r2gen::SoundProfile(e));
    }
    // Two records in one object, and a volume written as a float.
    r2gen::Tagged two = r2gen::SoundProfile(GoodProfile(7));
    two.record().i("MAIN_VOLUME", 100);
    a.tagged("D_SYSTWO000", two);
    r2gen::Tagged wrongType = r2gen::SoundProfile(GoodProfile(7));
    wrongType.f("CATEGORY_VOL_2", 10.0f);
    a.tagged("D_SYSTYPE00", wrongType);
    ASSERT_EQ(0, Open(a));

    for (size_t i = 0; i < std::size(kBadProfiles); i++)
    {
        const BadProfile& k = kBadProfiles[i];
        // Cleared for every row, so a main volume still 0 afterwards proves that a refused load
        // wrote nothing there, while an accepted one leaves 200.
        SoundSysinfo_t p = {};
        snprintf(name, sizeof name, "D_SYSBAD%03zu", i);
        SoundSysinfo_t* got = sound_LoadSysinfo(name, &p);
        EXPECT_EQ(k.accepted ? &p : nullptr, got) << k.what;
        EXPECT_EQ(k.accepted ? 200 : 0, p.aVolume[0]) << k.what << ": a refused profile is left as it was";
    }
    SoundSysinfo_t p = {};
    ASSERT_EQ(&p, sound_LoadSysinfo("D_SYSBAD000", &p));
    EXPECT_EQ(157, p.aVolume[16]);
    EXPECT_EQ(0x100u, p.nFlags);
    ASSERT_EQ(&p, sound_LoadSysinfo("D_SYSBAD001", &p));
    // The same record held 157 here from the load before, so the loader must write the 0 itself
    // and not merely skip a missing key.
    EXPECT_EQ(0, p.aVolume[16]) << "spare left out";
    EXPECT_EQ(0u, p.nFlags) << "flags left out";
    EXPECT_EQ(nullptr, sound_LoadSysinfo("D_SYSTWO000", &p)) << "one record only";
    EXPECT_EQ(nullptr, sound_LoadSysinfo("D_SYSTYPE00", &p)) << "volumes are integers";
    EXPECT_EQ(nullptr, sound_LoadSysinfo("D_NOTTHERE0", &p));
}

TEST_F(SoundProfiles, TheScalerMovesVolumesBetweenFloorAndFull)
{
    r2gen::Archive a;
    r2gen::SoundProfileEntry e = GoodProfile(0);
    e.mainVolume = 200;
    e.categoryVolume[7] = 40;  // main floor
    e.categoryVolume[1] = 250; // category 1 full
    e.categoryVolume[9] = 50;  // its floor
    a.tagged("D_SOUNDSYS1", r2gen::SoundProfile(e));
    ASSERT_EQ(0, Open(a));
    EXPECT_EQ(6, sound_LoadAllSysinfo());

    // Before any selection the default profile stands for the selected one.
    EXPECT_FLOAT_EQ(1.0f, sound_SetMasterVolumeScaler(0.5f));
    // 0.5 x (255 + 0.5 x (255 - 255)) = 127.5, cut to 127.
    EXPECT_EQ(127, sound_GetMainVolume());
    // Profile 0 is the default: categories 0..3 have floor 255, categories 4..6 floor 0.
    EXPECT_EQ(-1, sound_SetSysinfoProfile(0));
    EXPECT_EQ(127, sound_GetMainVolume());
    // A floor equal to the full volume pins categories 0..3 at 255, while 4..6 get 0 + 0.5 x 255,
    // cut to 127.
    for (int c = 0; c < 7; c++)
        EXPECT_EQ(c < 4 ? 255 : 127, sound_GetCategoryVolume(c)) << c;
    EXPECT_EQ(0, sound_SetSysinfoProfile(0));
    // Selection works from the stored profile, not from the current volumes; scaling those again
    // would give about 63.
    EXPECT_EQ(127, sound_GetMainVolume()) << "re-selecting does not scale twice";
    EXPECT_EQ(127, sound_GetCategoryVolume(4));
    // The scaler alone recomputes only the main volume.
    EXPECT_FLOAT_EQ(0.5f, sound_SetMasterVolumeScaler(1.0f));
    EXPECT_EQ(255, sound_GetMainVolume());
    EXPECT_EQ(127, sound_GetCategoryVolume(4));

    // Main: s x (floor + s x (max - floor)); categories: floor + s x (full - floor); held to floor..full.
    struct
    {
        float s;
        // For s = 0.5, main is 0.5 x (40 + 0.5 x 160) = 60 and category 1 is 50 + 0.5 x 200 = 150.
        // Main is multiplied by s once more, so it can sink below its floor to 0, while a category
        // stops at its floor.
        int main, category1;
    } cases[] = {{1.0f, 200, 250}, {0.5f, 60, 150},  {0.25f, 20, 100},
                 {0.0f, 0, 50},    {2.0f, 200, 250}, {-1.0f, 0, 50}};
    for (const auto& k : cases)
    {
        // The scaler goes first, because category volumes are recomputed only when a profile is
        // selected.
        sound_SetMasterVolumeScaler(k.s);
        sound_SetSysinfoProfile(1);
        EXPECT_EQ(k.main, sound_GetMainVolume()) << k.s;
        EXPECT_EQ(k.category1, sound_GetCategoryVolume(1)) << k.s;
        // Categories end at 6; the byte after their full volumes is the main floor, 40 here, which
        // must not be returned as a volume.
        EXPECT_EQ(0, sound_GetCategoryVolume(7)) << "no category 7";
    }
}
} // namespace
