// Tests of the truck table, drones, sounds and models.
//
// Trucks: the truck table against its rows, the drone list's choices and result bits, the truck sound
// categories read from tagged records, the truck model on a world object and its shadow.
#include "gamecore/framework/racer.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/trucks.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/sound.h"
#include "vornt/tests/archive_fixture.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/shadow.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string TrkLower(const char* s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

TEST(TruckTable, EveryRowAsTheTableGivesIt)
{
    struct Row
    {
        const char* name;
        char id;
        int difficulty, paints;
        const char* tire;
        float caster[4];
        float flagY, flagZ, upY, upZ;
    };
    // clang-format off
    const Row rows[TRUCKS_NUM_TRUCKS] = {
        {"Hyena",         'H',  32, 1, "TVVTIRMONB0", {4.2f, 4.6f, 128, 128},  1.19f,  -21.07f,  1,          0},
        {"Outlaw",        'O', 220, 1, "TVVTIRMONB0", {4.4f, 4.4f, 128, 128},  8.22f,  -17.05f,  1,          0},
        {"General",       'F', 128, 1, "TVVTIRMONB0", {2.9f, 3.4f, 128, 135},  12.63f, -6.65f,   0.8944272f, -0.4472136f},
        {"Thrasher",      'R',  48, 1, "TVVTIRMONB0", {3.8f, 4.2f, 128, 118},  3.31f,  -25.23f,  0.9246367f, -0.3808504f},
        {"Silver Streak", 'S', 160, 1, "TVVTIRMONB0", {3.0f, 3.7f, 118, 127},  11.38f, -4.71f,   0.8944272f, -0.4472136f},
        {"Snake Eyes",    'G', 200, 1, "TVV_TIRE_B0", {2.2f, 2.9f, 128, 108},  13.68f, -30.35f,  0.8944272f, -0.4472136f},
        {"Chieftain",     'C', 110, 1, "TVVTIRMONB0", {3.5f, 3.6f, 128, 128},  16.08f, -3.71f,   0.8944272f, -0.4472136f},
        {"Bad Omen",      'D', 230, 1, "TVVDTIRE_B0", {2.8f, 2.8f, 128, 128},  9.54f,  -4.2f,    0.8944272f, -0.4472136f},
        {"Nitro Ninja",   'I', 190, 1, "TVVITIRE_B0", {4.4f, 4.4f, 128, 128},  1.87f,  -23.99f,  0.9591103f, -0.2830326f},
        {"Wildcat",       'P', 160, 1, "TVVTIRMONB0", {3.4f, 3.6f, 128, 124},  1.87f,  -23.98f,  0.9591103f, -0.2830326f},
        {"Dust Devil",    'B', 100, 1, "TVVTIRMONB0", {4.0f, 4.2f, 128, 124},  4.38f,  -16.55f,  1,          0},
        {"Stinger",       'V', 100, 1, "TVVTIRMONB0", {4.0f, 4.2f, 128, 128},  4.38f,  -16.55f,  1,          0},
        {"Stonejaw",      'K', 110, 4, "TVVTIRMONB0", {3.9f, 4.3f, 128, 128},  11.5f,  -17.877f, 1,          0},
        {"Ironmark",      'A', 220, 4, "TVVTIRMONB0", {3.9f, 4.3f, 128, 128},  8.997f, -8.62f,   1,          0},
        {"Cragmoor",      'E',  80, 4, "TVVTIRMONB0", {3.9f, 4.3f, 128, 128},  9.984f, -3.436f,  1,          0},
        {"Rally",         'J', 180, 4, "TVVITIRE_B0", {3.9f, 4.3f, 128, 128},  10.331f, -17.127f, 1,         0},
    };
    // clang-format on
    std::set<std::string> stems;
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        const struct TruckData_s& d = Trucks_aInfo[t];
        const Row& r = rows[t];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.name, d.pszTruckName);
        EXPECT_EQ(r.id, d.cIdChar);
        EXPECT_EQ(r.difficulty, d.nDifficulty);
        EXPECT_EQ(r.paints, d.nNumPaintSchemes);
        EXPECT_STREQ(r.tire, d.pszTireSwapTex);
        EXPECT_STREQ("tvv___mud20", d.pszDirtName);
        EXPECT_STREQ("", d.pszChromeName);
        for (int k = 0; k < 4; k++)
            EXPECT_FLOAT_EQ(r.caster[k], Trucks_casterInfo[t][k]);
        EXPECT_EQ(0.0f, Trucks_aFlagPos_MS[t].p[0]);
        EXPECT_FLOAT_EQ(r.flagY, Trucks_aFlagPos_MS[t].p[1]);
        EXPECT_FLOAT_EQ(r.flagZ, Trucks_aFlagPos_MS[t].p[2]);
        EXPECT_EQ(0.0f, Trucks_aUnitFlagUpVec_MS[t].p[0]);
        EXPECT_FLOAT_EQ(r.upY, Trucks_aUnitFlagUpVec_MS[t].p[1]);
        EXPECT_FLOAT_EQ(r.upZ, Trucks_aUnitFlagUpVec_MS[t].p[2]);
        // The object names follow their patterns on the truck's own six-character stem.
        const std::string model = TrkLower(d.pszTruckObName), stem = model.substr(3, 6);
        EXPECT_TRUE(stems.insert(stem).second) << stem;
        EXPECT_EQ("gvv" + stem + "p0", model);
        EXPECT_EQ("xta" + stem + "p0", TrkLower(d.pszAnimName));
        EXPECT_EQ("dvs" + stem + "10", TrkLower(d.pszSoundName));
        const std::string shadow = TrkLower(d.pszShadowName), flame = d.pszFlameName;
        EXPECT_TRUE(shadow.size() == 11 && shadow.rfind("tvv", 0) == 0 && shadow.substr(9) == "00") << shadow;
        EXPECT_TRUE(flame.size() == 11 && flame.rfind("GVV_", 0) == 0 && flame.substr(7) == "FL2Z") << flame;
    }
}

// The drone list with every truck drivable by a computer, and the generator's settings at their defaults.
class DroneList : public LowTest
{
  protected:
    void SetUp() override
    {
        trucks_Reset(); // no archive: no computer-driver data
        for (struct TruckData_s& t : Trucks_aInfo)
            t.bCanBeAI = 1;
    }
    void TearDown() override
    {
        trucks_Reset();
    }

    // Runs the generator on wished (its size the entry count); the result bits.
    int Run(std::vector<int16_t>& wished)
    {
        paints.assign(wished.size(), 7);
        return trucks_GenerateDroneList(wished.data(), paints.data(), (int)wished.size());
    }
    // The seed word of a list, as the preset entries make it.
    static uint32_t Seed(const std::vector<int16_t>& wished)
    {
        uint32_t s = TRUCKS_SEED_START;
        for (size_t i = 0; i < wished.size(); i++)
            if (wished[i] >= -1)
                s = (uint32_t)((i + 1) * (i + 1)) ^ ((uint32_t)(wished[i] + 1) * s);
        return s;
    }

    std::vector<int16_t> paints;
};

TEST_F(DroneList, HumansInEverySlotKeepTheirTrucksAndOnlyTheSeedChanges)
{
    struct Case
    {
        std::vector<int16_t> trucks;
        int bits;
    };
    const Case cases[] = {
        {{3, 3, 12, 0}, 0},
        // Eight main trucks use 16 of the 17 pages: less than a truck's two are left.
        {{0, 1, 2, 3, 4, 5, 6, 7}, TRUCKS_DRONES_HUMANS_OVER},
        // Nine overrun the budget.
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, TRUCKS_DRONES_HUMANS_OVER | TRUCKS_DRONES_OVER_BUDGET},
    };
    for (const Case& c : cases)
    {
        std::vector<int16_t> t = c.trucks;
        EXPECT_EQ(c.bits, Run(t));
        EXPECT_EQ(c.trucks, t);
        EXPECT_EQ(std::vector<int16_t>(t.size(), 0), paints);
        EXPECT_EQ(Seed(c.trucks), Trucks_nTruckpickRandomSeed);
    }
}

TEST_F(DroneList, AFullFieldTakesFourMainTrucksFourSlotsApartThenTheExtraTrucks)
{
    std::vector<int16_t> t(16, -1);
    EXPECT_EQ(0, Run(t));
    std::map<int, std::vector<int>> paintsOf;
    for (int i = 0; i < 16; i++)
    {
        ASSERT_GE(t[i], 0);
        ASSERT_LT(t[i], TRUCKS_NUM_TRUCKS);
        // Slots 0, 4, 8 and 12 hold the main trucks, the others the extra trucks.
        EXPECT_EQ(i % 4 == 0, t[i] < TRUCKS_NUM_MAIN) << "slot " << i << " truck " << t[i];
        ASSERT_GE(paints[i], 0);
        ASSERT_LT(paints[i], Trucks_aInfo[t[i]].nNumPaintSchemes);
        paintsOf[t[i]].push_back(paints[i]);
    }
    for (const auto& [truck, list] : paintsOf)
    {
        if (Trucks_aInfo[truck].nDifficulty >= 200)
        {
            EXPECT_EQ(1u, list.size()) << "hard truck " << truck;
        }
        // The budget leaves room for each truck's own textures: its first four paints differ.
        std::set<int> first(list.begin(), list.begin() + std::min<size_t>(list.size(), 4));
        EXPECT_EQ(std::min<size_t>(list.size(), 4), first.size()) << "truck " << truck;
    }
    EXPECT_EQ(Seed(std::vector<int16_t>(16, -1)), Trucks_nTruckpickRandomSeed);
}

TEST_F(DroneList, TheSamePresetsAlwaysGiveTheSameDronesAndPaints)
{
    const std::vector<int16_t> presets = {-1, -1, 4, -1, -1, -1, -1, 13, -1, -1, -1, -1};
    std::vector<int16_t> first = presets, second = presets;
    const int bits = Run(first);
    const std::vector<int16_t> firstPaints = paints;
    const uint32_t seed = Trucks_nTruckpickRandomSeed;
    EXPECT_EQ(bits, Run(second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstPaints, paints);
    EXPECT_EQ(seed, Trucks_nTruckpickRandomSeed);
    EXPECT_EQ(4, first[2]);
    EXPECT_EQ(13, first[7]);
}

TEST_F(DroneList, WhatCannotBeResolvedRepeatsTheLastPresetTruck)
{
    struct Case
    {
        std::vector<int> drivable; // trucks with computer-driver data
        std::vector<int16_t> wished, expect;
        int bits;
    };
    const Case cases[] = {
        // No computer driver at all: every drone repeats the last preset, in paint 0.
        {{}, {-1, 5, -1, 9, -1}, {9, 5, 9, 9, 9}, TRUCKS_DRONES_UNRESOLVED},
        // Without a preset truck they take truck 0 rather than stay -1.
        {{}, {-1, -1, -1}, {0, 0, 0}, TRUCKS_DRONES_UNRESOLVED},
        // Only hard trucks: each takes part once, and no more can be found.
        {{1, 5, 7, 13}, {-1, -1, -1, -1, -1, -1}, {}, TRUCKS_DRONES_UNRESOLVED},
        // Entries out of range: below -1 becomes a drone, above 15 truck 0.
        {{},
         {-5, 20, -1},
         {0, 0, 0},
         TRUCKS_DRONES_BELOW_MINUS_ONE | TRUCKS_DRONES_ABOVE_LAST | TRUCKS_DRONES_UNRESOLVED},
    };
    for (const Case& c : cases)
    {
        for (struct TruckData_s& t : Trucks_aInfo)
            t.bCanBeAI = 0;
        for (int t : c.drivable)
            Trucks_aInfo[t].bCanBeAI = 1;
        std::vector<int16_t> t = c.wished;
        EXPECT_EQ(c.bits, Run(t));
        if (!c.expect.empty())
        {
            EXPECT_EQ(c.expect, t);
            EXPECT_EQ(std::vector<int16_t>(t.size(), 0), paints);
            continue;
        }
        std::map<int, int> uses;
        for (int16_t truck : t)
            uses[truck]++;
        for (int hard : c.drivable)
            EXPECT_EQ(1, uses[hard]) << "truck " << hard;
        EXPECT_EQ(2, uses[0]) << "the two left over";
    }
}

TEST_F(DroneList, AnExhaustedBudgetRepeatsTrucksAlreadyInTheRace)
{
    trucks_SetTruckTexturePageBudget(4.0f);
    Trucks_aInfo[13].bCanBeAI = 0; // the one hard extra truck, which could take part only once
    std::vector<int16_t> t = {3, -1, -1, -1, -1, -1, -1, -1};
    const int bits = Run(t);
    EXPECT_EQ(TRUCKS_DRONES_HUMANS_OVER, bits);
    // The human's truck is the only main truck with its textures loaded; then one extra truck fits the page
    // left.
    std::set<int> extras;
    for (int16_t truck : t)
    {
        EXPECT_TRUE(truck == 3 || truck >= TRUCKS_NUM_MAIN) << truck;
        if (truck >= TRUCKS_NUM_MAIN)
            extras.insert(truck);
    }
    EXPECT_EQ(1u, extras.size());
    EXPECT_FLOAT_EQ(4.0f, trucks_SetTruckTexturePageBudget(17.0f));
    EXPECT_EQ(4, trucks_SetMainTruckLimit(4));
    EXPECT_EQ(128, trucks_SetDroneSetDifficulty(128));
}

// The truck sound records and truck models in an archive; the console's messages collected.
class TruckArchive : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        R2file_pfnPrint = PrintLog::Ignore; // only the console's lines are collected
        Console().clear();
        Trucks_pfnConsole = PrintLog::Collect;
        trucks_Reset();
        wasEnabled = sound_bEnabled, wasStarted = Sound_bModuleInitialized;
        sound_bEnabled = Sound_bModuleInitialized = 1; // the categories are read only with sound on
    }
    void TearDown() override
    {
        sound_bEnabled = wasEnabled, Sound_bModuleInitialized = wasStarted;
        trucks_Reset();
        Calltrace_pHook = nullptr;
        Trucks_pfnConsole = PrintLog::Ignore;
        ArchiveTest::TearDown();
    }
    static std::vector<std::string>& Console()
    {
        return PrintLog::Lines();
    }
    static r2gen::Tagged& Entry(r2gen::Tagged& t, int what, int category, int number, uint32_t id = 0)
    {
        return t.record()
            .i("WHAT", (uint32_t)what)
            .i("CATEGORY", (uint32_t)category)
            .i("NUMBER", (uint32_t)number)
            .i("SAMPLE_ID", id);
    }

    int wasEnabled = 0, wasStarted = 0;
};

TEST_F(TruckArchive, SoundCategoriesFillTheirSlotsByTheFixedMap)
{
    r2gen::Tagged t;
    Entry(t, 1, 0, 2).i("FLAGS", 5); // category 0 -> slot 0, two entries
    Entry(t, 2, 0, 1, 0x11)
        .f("ARGUMENT", 1.5f)
        .i("VOLUME", 200)
        .i("PITCH", 100)
        .i("PRIORITY", 50)
        .i("PAN", 64);
    Entry(t, 2, 0, 2, 0x12);                 // beyond the two: reported, ignored
    Entry(t, 1, 2, 3);                       // category 2 is not kept
    Entry(t, 1, 9, 1);                       // no category 9
    Entry(t, 1, 3, 1).i("FLAGS", 8);         // category 3 -> slot 2
    Entry(t, 2, 3, 0, 0x33).i("VOLUME", 90); // the last record, filed after the read
    r2gen::Archive a;
    a.tagged("DVSRUMBLR10", t);
    ASSERT_EQ(0, Open(a));

    ASSERT_EQ(1, trucks_LoadSounds(0));
    const TruckSoundCategory_t* c = Trucks_aInfo[0].aTruckSoundCategory;
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2u, c[0].nNumEntries);
    EXPECT_EQ(5u, c[0].nFlags);
    EXPECT_EQ(0u, c[0].aTableEntry[0].nSampleId);
    const TSTableEntry_t& e = c[0].aTableEntry[1];
    EXPECT_EQ(0x11u, e.nSampleId);
    EXPECT_FLOAT_EQ(1.5f, e.fArgument);
    EXPECT_EQ(200, e.nVolume);
    EXPECT_EQ(100, e.nPitch);
    EXPECT_EQ(50, e.nPriority);
    EXPECT_EQ(64, e.nPan);
    EXPECT_EQ(0u, c[1].nNumEntries);
    EXPECT_EQ(nullptr, c[1].aTableEntry);
    EXPECT_EQ(1u, c[2].nNumEntries);
    EXPECT_EQ(8u, c[2].nFlags);
    EXPECT_EQ(0x33u, c[2].aTableEntry[0].nSampleId);
    EXPECT_EQ(90, c[2].aTableEntry[0].nVolume);
    EXPECT_EQ(0u, c[3].nNumEntries);
    ASSERT_EQ(2u, Console().size());
    EXPECT_EQ(0u, Console()[0].find("Index error line "));
    EXPECT_EQ("trucks gametag read error -- too many categories 9\n", Console()[1]);

    // Loaded once: a second call reads nothing again.
    EXPECT_EQ(1, trucks_LoadSounds(0));
    EXPECT_EQ(c, Trucks_aInfo[0].aTruckSoundCategory);
}

TEST_F(TruckArchive, SoundsAreNotReadWithSoundOffOrWithoutTheirObject)
{
    r2gen::Tagged t;
    Entry(t, 1, 0, 1);
    r2gen::Archive a;
    a.tagged("DVSRUMBLR10", t);
    r2gen::Tagged damaged;
    Entry(damaged, 1, 1, 1).version(2);
    a.tagged("DVSGRIZLY10", damaged);
    ASSERT_EQ(0, Open(a));

    sound_bEnabled = 0;
    EXPECT_EQ(0, trucks_LoadSounds(0));
    EXPECT_EQ(nullptr, Trucks_aInfo[0].aTruckSoundCategory);
    sound_bEnabled = 1;
    EXPECT_EQ(0, trucks_LoadSounds(2)) << "no such object";
    EXPECT_EQ(0, trucks_LoadSounds(16));
    EXPECT_EQ(0, trucks_LoadSounds(-1));
    // A damaged record is told on the console; the truck keeps empty categories.
    EXPECT_EQ(1, trucks_LoadSounds(1));
    ASSERT_NE(nullptr, Trucks_aInfo[1].aTruckSoundCategory);
    EXPECT_EQ(0u, Trucks_aInfo[1].aTruckSoundCategory[1].nNumEntries);
    EXPECT_EQ(std::vector<std::string>{"Trucks load sounds: Gametag failure!\n"}, Console());
    // The next reset forgets what the race's memory held.
    trucks_Reset();
    EXPECT_EQ(nullptr, Trucks_aInfo[1].aTruckSoundCategory);
}

TEST_F(TruckArchive, ComputerDriverDataMakesATruckDrivable)
{
    r2gen::Archive a;
    a.object("XVDDIGGERP0", r2gen::Bytes().u32(1));
    a.object("XVDWRAITHP0", r2gen::Bytes().u32(1));
    ASSERT_EQ(0, Open(a));
    trucks_Reset();
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
        EXPECT_EQ(t == 2 || t == 15, Trucks_aInfo[t].bCanBeAI != 0) << t;
}

// A box of side feet as a truck model.
meshgen::Mesh TrkBox(float side)
{
    meshgen::Mesh m;
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-side / 2, 0, -side / 2}, {side / 2, side, side / 2});
    m.materials.push_back({});
    return m;
}

TEST_F(TruckArchive, TheModelItsLowerDetailAndPaintGoOnTheWorldObject)
{
    r2gen::Archive a;
    meshgen::Write(a, "GVVRUMBLRP0", TrkBox(8));
    meshgen::Write(a, "GVVRUMBLRH0", TrkBox(6));
    meshgen::Write(a, "GVVSCRAPRP2", TrkBox(10));
    meshgen::Write(a, "GVVSCRAPRH2", TrkBox(7));
    ASSERT_EQ(0, Open(a));

    WorldOb_t ob;
    EXPECT_EQ(&ob, trucks_Init(0, 0, &ob, 0));
    const Mesh3d_t* model = (const Mesh3d_t*)obsys_FindObjectInMemory("GVVRUMBLRP0");
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(model, ob.pMesh);
    EXPECT_EQ(obsys_FindObjectInMemory("GVVRUMBLRH0"), model->pLowerLodMesh);
    EXPECT_EQ(model->Bound.fBoundRadius, ob.fModelBoundRadius);
    EXPECT_EQ(0, ob.nUserId);
    EXPECT_TRUE(ob.nFlags & TRUCKS_FLAG_IS_TRUCK);

    // A paint scheme's model, and a further copy of it.
    WorldOb_t painted, copy;
    trucks_Init(12, 2, &painted, 0);
    EXPECT_EQ(obsys_FindObjectInMemory("GVVSCRAPRP2"), painted.pMesh);
    EXPECT_EQ(obsys_FindObjectInMemory("GVVSCRAPRH2"), painted.pMesh->pLowerLodMesh);
    EXPECT_EQ(12, painted.nUserId);
    trucks_Init(12, 2, &copy, 1);
    ASSERT_NE(nullptr, copy.pMesh);
    EXPECT_NE(painted.pMesh, copy.pMesh);
    EXPECT_EQ(painted.pMesh->nTriCount, copy.pMesh->nTriCount);

    // A truck whose model is missing stands without one.
    WorldOb_t none;
    EXPECT_EQ(&none, trucks_Init(1, 0, &none, 0));
    EXPECT_EQ(nullptr, none.pMesh);
    EXPECT_EQ(1, none.nUserId);
    EXPECT_TRUE(none.nFlags & TRUCKS_FLAG_IS_TRUCK);
}

TEST_F(TruckArchive, AShadowIsAskedForOnlyOncePerObject)
{
    shadow_ModuleInit();
    WorldOb_t ob;
    worldob_Init(&ob);
    ShadowCaster_t* first = trucks_AddShadow(&ob, 7); // a caster when its texture loads
    EXPECT_EQ(first ? 1 : 0, shadow_CountCasters());
    ob.nFlags |= TRUCKS_FLAG_HAS_SHADOW;
    EXPECT_EQ(nullptr, trucks_AddShadow(&ob, 7));
    EXPECT_EQ(nullptr, trucks_AddShadow(&ob, 16));
    EXPECT_EQ(first ? 1 : 0, shadow_CountCasters()) << "asked for once";
    trucks_RemoveShadow(nullptr);
    trucks_RemoveShadow(first);
    EXPECT_EQ(0, shadow_CountCasters());
}
} // namespace
