// Operator settings: the stored layout and defaults, two copies, older files, and values clamped on reading.
#include "gamecore/framework/operator.h"
#include "platform/fs/fs.h"
#include "testsupport/nvrm_bytes.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// The built-in defaults, value by value from the settings table.
OperatorSettings_s expectedDefaults()
{
    OperatorSettings_s s;
    // expectSettings compares whole structures byte by byte, so padding needs a known value as
    // well as the fields. memset clears both, and a field not set below is thereby expected to be
    // 0.
    memset(&s, 0, sizeof s);
    s.nVersionId = 3;
    s.PricingInfo.nTableIndex = 2;
    s.nFFBTension = 60;
    // One row each for minimum, center and maximum, with one column per analog input. The element
    // type has to match the fields, because the rows are copied as raw bytes: input 0 gets 25, 128
    // and 230.
    unsigned analog[3][3] = {{25, 100, 100}, {128, 100, 100}, {230, 175, 175}};
    memcpy(s.anAnalogMin, analog[0], sizeof analog[0]);
    memcpy(s.anAnalogCenter, analog[1], sizeof analog[1]);
    memcpy(s.anAnalogMax, analog[2], sizeof analog[2]);
    s.nMasterVolume = 60;
    s.nAttractVolume = 50;
    s.nMinVolume = 20;
    s.bFreeRaceForFirstPlace = 1;
    s.bShowMilesPerHour = 1;
    s.nFreePlayTargetPercentage = 10;
    s.bAdultMode = 1;
    for (auto& t : s.aTrackSettings)
        t.nBaseDifficulty = 20;
    return s;
}

// The data part of an "Oper" record of the given type version, in the settings table's field order.
std::string operData(const OperatorSettings_s& s, uint32_t version)
{
    NvrmBytes b;
    // The arguments are name, type version, element count and element size. The size stays 456 for
    // every version, although an older record writes fewer bytes.
    b.array("Oper", version, 1, 456);
    // Versions only add fields: 3 brings these two values and 2 brings the unlock flag further
    // down. A version-1 record is therefore 9 bytes shorter (4 + 4 + 1), and everything after a
    // left-out field moves up.
    if (version >= 3)
        b.u32(s.nVersionId).u32(s.nLanguage);
    b.u32(s.nFreePlay);
    const PricingInfo_t& p = s.PricingInfo;
    // The declared 92 is not the number of bytes that follow: the flag takes one byte here, so the
    // data is 1 + 19 * 4 + 3 * 4 = 89 bytes.
    b.array("Pric", 1, 1, 92).u8((uint8_t)p.bCustomPricingOn);
    // The order of this list is the stored order. The values are signed and the cast keeps their
    // bits, so -5 units per credit goes out as 0xFFFFFFFB and must come back as -5.
    for (int v : {p.nCP_LeftUnits, p.nCP_RightUnits, p.nCP_CenterUnits, p.nCP_ExtraUnits, p.nCP_DBVUnits,
                  p.nCP_UnitsPerCredit, p.nCP_UnitsPerBonus, p.nCP_MinUnits, p.nCP_CreditsToStart,
                  p.nCP_CreditsToContinue, p.nCP_MaxCredits, p.nCP_CoinsPerBill, p.nCP_ShowCreditFractions,
                  p.nCP_LeftCoinCount, p.nCP_RightCoinCount, p.nCP_CenterCoinCount, p.nCP_ExtraCoinCount,
                  p.nCP_DBVCoinCount, p.nCP_Currency})
        b.u32((uint32_t)v);
    b.u32(p.nContinentCode).u32(p.nCountryCode).u32(p.nTableIndex);
    b.u32(s.nFFBTension);
    // Each of the three arrays carries its own header, so they can't be merged into one run of
    // nine values.
    for (const unsigned* a : {s.anAnalogMin, s.anAnalogCenter, s.anAnalogMax})
        b.array("_int", 1, 3, 4).u32(a[0]).u32(a[1]).u32(a[2]);
    b.u32(s.nMasterVolume).u32(s.nAttractVolume).u32(s.nMinVolume);
    b.u8((uint8_t)s.bNetDisabled).u32(s.nNetUnitId).u8((uint8_t)s.bFreeRaceForFirstPlace);
    b.u32(s.nLinkFreeRaceForFirstPlace).u8((uint8_t)s.bShowMilesPerHour).u32(s.nFreePlayTargetPercentage);
    b.u32(s.nBonusStartTime).u32(s.nBonusCheckpointTime).u8((uint8_t)s.bAdultMode);
    if (version >= 2)
        b.u8((uint8_t)s.bUnlockAll);
    // 19 tracks of three 4-byte values each, which gives the element size of 12; the last track
    // has index 18.
    b.array("OTrk", 1, 19, 12);
    for (const auto& t : s.aTrackSettings)
        b.u32(t.nBaseDifficulty).u32(t.nBonusStartTime).u32(t.nBonusCheckpointTime);
    b.array("_int", 1, 8, 4);
    for (int v : s.anDebugInt)
        b.u32((uint32_t)v);
    return b.str();
}

// Settings that differ from the defaults in every group of fields.
OperatorSettings_s someSettings()
{
    // Every value set here must lie within the limits applied on reading, or the round-trip tests
    // would get back something other than what they stored. Bonus time 5, for example, stays below
    // the limit of 10.
    OperatorSettings_s s = expectedDefaults();
    s.nLanguage = 2;
    s.nFreePlay = OPERATOR_FREE_PLAY_MARKER;
    s.PricingInfo.bCustomPricingOn = 1;
    s.PricingInfo.nCP_UnitsPerCredit = 4;
    s.PricingInfo.nCP_Currency = 12;
    // These three belong together: preset 12 is the last one of country 4 on continent 2, so a
    // higher index would be reset on reading.
    s.PricingInfo.nContinentCode = 2;
    s.PricingInfo.nCountryCode = 4;
    s.PricingInfo.nTableIndex = 12;
    s.nFFBTension = 72;
    s.anAnalogCenter[0] = 131;
    s.anAnalogMax[2] = 190;
    s.nMasterVolume = 80;
    s.nNetUnitId = 3;
    s.bFreeRaceForFirstPlace = 0;
    s.nLinkFreeRaceForFirstPlace = 2;
    s.bShowMilesPerHour = 0;
    s.nFreePlayTargetPercentage = 25;
    s.nBonusStartTime = 5;
    s.bUnlockAll = 1;
    s.aTrackSettings[0].nBaseDifficulty = 40;
    // The first and the last track are both changed, so an array read with a wrong start or length
    // shows up.
    s.aTrackSettings[18].nBonusCheckpointTime = 3;
    s.anDebugInt[1] = -7;
    return s;
}

void expectSettings(const OperatorSettings_s& expect, const char* what)
{
    // A mismatch reports only the text in what, not the field that differs, so each call needs its
    // own wording.
    EXPECT_EQ(0, memcmp(&expect, &OperatorSettings, sizeof expect)) << what;
}
} // namespace

TEST(Operator, NoFilesGiveTheDefaultsWrittenToBothCopies)
{
    // The temporary root has to exist before the init, which already reads and writes the settings
    // files.
    TempRoot root;
    ASSERT_EQ(1, operator_ModuleInit());
    expectSettings(expectedDefaults(), "defaults");
    // One expected image serves both copies: they are byte for byte the same and hold nothing that
    // tells the first from the second.
    const std::string golden = nvrmFile(operData(expectedDefaults(), 3));
    EXPECT_EQ(golden, root.read("d", "Oper1.nvr"));
    EXPECT_EQ(golden, root.read("d", "Oper2.nvr"));
}

TEST(Operator, SettingsSurviveAPowerCycle)
{
    TempRoot root;
    operator_ModuleInit();
    const OperatorSettings_s saved = someSettings();
    OperatorSettings = saved;
    ASSERT_EQ(1, operator_Write());
    EXPECT_EQ(nvrmFile(operData(saved, 3)), root.read("d", "Oper1.nvr"));

    // Overwrites the settings in memory, so that the values checked below can only have come from
    // the files.
    memset(&OperatorSettings, 0xEE, sizeof OperatorSettings);
    ASSERT_EQ(0, plat_FsSetRoot(root.path().c_str()));
    operator_ModuleInit();
    expectSettings(saved, "after power cycle");
}

TEST(Operator, TheUnitOverrideReplacesTheStoredUnitOnEveryRead)
{
    TempRoot root;
    operator_ModuleInit();
    OperatorSettings = someSettings(); // stores unit 3
    ASSERT_EQ(1, operator_Write());
    // The order matters. After unit 1 the next read yields 3 again, which shows that the override
    // never reached the files. Ending on -1 leaves the global without an override for later tests.
    for (int unit : {1, 4, -1}) // 4 is no unit: the stored one stands, as without an override
    {
        Operator_nUnitOverride = unit;
        EXPECT_EQ(1, operator_Read());
        EXPECT_EQ(unit == 1 ? 1u : 3u, OperatorSettings.nNetUnitId) << unit;
    }
}

TEST(Operator, ADamagedFirstCopyIsReadFromTheSecondAndRepairedByTheNextWrite)
{
    TempRoot root;
    std::string damaged = nvrmFile(operData(expectedDefaults(), 3));
    // A single flipped bit with the length unchanged must be enough to reject the copy. The
    // damaged copy holds the defaults and the second one other values, so the result tells which
    // was read.
    damaged[40] ^= 1;
    root.write("d", "Oper1.nvr", damaged);
    root.write("d", "Oper2.nvr", nvrmFile(operData(someSettings(), 3)));
    operator_ModuleInit();
    expectSettings(someSettings(), "second copy");
    // Reading from the second copy leaves the damaged file as it was; only operator_Write replaces
    // it.
    EXPECT_EQ(damaged, root.read("d", "Oper1.nvr"));
    ASSERT_EQ(1, operator_Write());
    EXPECT_EQ(root.read("d", "Oper2.nvr"), root.read("d", "Oper1.nvr"));
}

TEST(Operator, OlderAndForeignRecords)
{
    TempRoot root;
    // A version-1 record lacks the version id, the language and the unlock flag: they keep their defaults.
    OperatorSettings_s v1 = someSettings();
    // Only the first copy exists here, and that is enough: a missing second one does not lead to
    // the defaults.
    root.write("d", "Oper1.nvr", nvrmFile(operData(v1, 1)));
    operator_ModuleInit();
    v1.nVersionId = 3;
    // v1 held language 2 and the unlock flag 1, but operData left both out of the version-1
    // record, so the defaults of 0 are expected.
    v1.nLanguage = 0;
    v1.bUnlockAll = 0;
    expectSettings(v1, "version 1");

    // A record whose version id is not 3 is replaced by the defaults, and both files with them.
    OperatorSettings_s other = someSettings();
    // This is the stored field, not the type version in the record header, which stays 3. The
    // record is thus well formed and gets rejected for its content alone.
    other.nVersionId = 2;
    root.write("d", "Oper1.nvr", nvrmFile(operData(other, 3)));
    // The result is 1 although the settings end up as the defaults, because a copy could be read.
    // It is 0 only further down, where neither can.
    EXPECT_EQ(1, operator_Read());
    expectSettings(expectedDefaults(), "version id 2");
    EXPECT_EQ(nvrmFile(operData(expectedDefaults(), 3)), root.read("d", "Oper2.nvr"));

    // Neither copy readable: defaults, both written.
    root.write("d", "Oper1.nvr", "x");
    root.write("d", "Oper2.nvr", "");
    // Puts other values in memory first, so the defaults found afterwards must have been set by
    // the failed read.
    OperatorSettings = someSettings();
    EXPECT_EQ(0, operator_Read());
    expectSettings(expectedDefaults(), "no copy");
    EXPECT_EQ(nvrmFile(operData(expectedDefaults(), 3)), root.read("d", "Oper1.nvr"));
}

TEST(Operator, ValuesThatWouldBreakTheGameAreClampedOnReading)
{
    TempRoot root;
    struct Case
    {
        const char* what;
        // Applied to the defaults before the record is written, so a case names only what it
        // changes. An empty expect function means that the stored values come back untouched.
        std::function<void(OperatorSettings_s&)> stored;
        std::function<void(OperatorSettings_s&)> expect; // applied to the stored settings
    } cases[] = {
        {"language 7", [](auto& s) { s.nLanguage = 7; }, [](auto& s) { s.nLanguage = 0; }},
        {"unit 9", [](auto& s) { s.nNetUnitId = 9; }, [](auto& s) { s.nNetUnitId = 0; }},
        {"volumes and force past full scale",
         [](auto& s)
         { s.nMasterVolume = 250, s.nAttractVolume = 101, s.nMinVolume = 1000, s.nFFBTension = 500; },
         [](auto& s) { s.nMasterVolume = s.nAttractVolume = s.nMinVolume = s.nFFBTension = 100; }},
        {"full scale itself", [](auto& s) { s.nMasterVolume = 100, s.nFFBTension = 100; }, [](auto&) {}},
        {"bonus times",
         [](auto& s)
         {
             // 0xFFFFFFFF would be -1 as a signed number and pass under a limit of 10, so the
             // comparison has to be unsigned. 11 is the first value above the limit.
             s.nBonusStartTime = 0xFFFFFFFF, s.nBonusCheckpointTime = 11;
             s.aTrackSettings[5].nBonusStartTime = 60000, s.aTrackSettings[18].nBonusCheckpointTime = 99;
         },
         [](auto& s)
         {
             s.nBonusStartTime = s.nBonusCheckpointTime = 10;
             s.aTrackSettings[5].nBonusStartTime = s.aTrackSettings[18].nBonusCheckpointTime = 10;
         }},
        {"custom units per credit 0",
         [](auto& s) { s.PricingInfo.bCustomPricingOn = 1, s.PricingInfo.nCP_UnitsPerCredit = 0; },
         [](auto& s) { s.PricingInfo.nCP_UnitsPerCredit = 1; }},
        {"custom units per credit -5",
         [](auto& s) { s.PricingInfo.bCustomPricingOn = 1, s.PricingInfo.nCP_UnitsPerCredit = -5; },
         [](auto& s) { s.PricingInfo.nCP_UnitsPerCredit = 1; }},
        {"custom continent with units per credit 0",
         [](auto& s) { s.PricingInfo.nContinentCode = 6, s.PricingInfo.nTableIndex = 0; },
         [](auto& s) { s.PricingInfo.nCP_UnitsPerCredit = 1; }},
        {"unused custom units per credit 0 stays", [](auto& s) { s.PricingInfo.nCP_UnitsPerCredit = 0; },
         [](auto&) {}},
        {"preset index past the country's list", [](auto& s) { s.PricingInfo.nTableIndex = 14; },
         [](auto& s) { s.PricingInfo.nTableIndex = 2; }},
        {"country past the continent's list",
         [](auto& s)
         { s.PricingInfo.nContinentCode = 0, s.PricingInfo.nCountryCode = 2, s.PricingInfo.nTableIndex = 0; },
         [](auto& s) { s.PricingInfo.nCountryCode = 0, s.PricingInfo.nTableIndex = 2; }},
        {"continent 9, custom values kept",
         [](auto& s)
         {
             // Only the continent is corrected: the custom flag, the 3 units per credit and the
             // preset index survive.
             s.PricingInfo.bCustomPricingOn = 1, s.PricingInfo.nCP_UnitsPerCredit = 3,
             s.PricingInfo.nContinentCode = 9;
         },
         [](auto& s) { s.PricingInfo.nContinentCode = 0; }},
        {"the last French preset stays",
         [](auto& s) {
             s.PricingInfo.nContinentCode = 2, s.PricingInfo.nCountryCode = 4, s.PricingInfo.nTableIndex = 12;
         },
         [](auto&) {}},
    };
    // Only the first copy is rewritten for each case; it is readable, so it is the one that
    // counts, whatever the second still holds from before.
    for (const Case& c : cases)
    {
        OperatorSettings_s stored = expectedDefaults();
        c.stored(stored);
        root.write("d", "Oper1.nvr", nvrmFile(operData(stored, 3)));
        operator_ModuleInit();
        OperatorSettings_s expect = stored;
        c.expect(expect);
        expectSettings(expect, c.what);
    }
}

TEST(Operator, VolumeModes)
{
    TempRoot root;
    operator_ModuleInit();
    // The mode decides which of the two volumes the get and set calls work on: 50 is the attract
    // default, 60 the master default.
    EXPECT_EQ(50u, operator_GetCurVolume()); // attract at module start
    operator_SetVolumeMode(1);
    EXPECT_EQ(60u, operator_GetCurVolume());
    operator_SetCurVolume(10); // below the minimum of 20
    EXPECT_EQ(20u, OperatorSettings.nMasterVolume);
    operator_SetCurVolume(35);
    EXPECT_EQ(35u, operator_GetCurVolume());
    operator_SetVolumeMode(7); // any mode but 1 is attract
    // The minimum of 20 holds for the master volume only, so 10 stands here, while the master
    // volume keeps its 35.
    operator_SetCurVolume(10);
    EXPECT_EQ(10u, OperatorSettings.nAttractVolume);
    EXPECT_EQ(35u, OperatorSettings.nMasterVolume);

    // The call returns the language that was set before it: 0 at first, then 4. A refused value
    // changes nothing, so 4 also remains the setting.
    EXPECT_EQ(0u, operator_SetLanguage(4));
    EXPECT_EQ(4u, operator_SetLanguage(5)); // refused
    EXPECT_EQ(4u, OperatorSettings.nLanguage);
    // The names are padded, and the trailing blank is part of the comparison.
    EXPECT_STREQ("ESPANOL ", Operator_pszLanguageNames[OperatorSettings.nLanguage]);
}
