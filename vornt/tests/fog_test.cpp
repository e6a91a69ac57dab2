// Tests of fog.
//
// Fog: what reaches the board and when, blends of two tables with the master level (never past a byte, never
// changing the tables given), and the fog switch.
#include "vornt/engine3d/fog.h"

#include "board_fixture.h"

#include <cstring>

namespace
{
// Each test starts with the fog module freshly started and its start-up calls already read out of
// the board's trace. Calls() hands over the trace and empties it, so a later check sees just the
// calls made since the one before.
class Fog : public BoardTest
{
  protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        EXPECT_EQ(1, fog_ModuleInit());
        EXPECT_EQ(
            (std::vector<std::string>{"grFogMode(0)", "grFogTable(0..0)", "grFogColorValue(0x00ffffff)"}),
            Calls());
    }
    void TearDown() override
    {
        // The blend test changes the master level, so it goes back to 1 here and does not carry
        // over into another test.
        fog_SetMasterScale(1.0f);
        BoardTest::TearDown();
    }

    // A table of colour (r, g, b) whose level i is first + i * step.
    static FogTable_t Table(float r, float g, float b, int first, int step)
    {
        FogTable_t t;
        t.fUnitRed = r, t.fUnitGreen = g, t.fUnitBlue = b;
        // The cast narrows to a byte, so first + 63 * step has to stay within 255; the steepest
        // table here ends at 63 * 4 = 252.
        for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
            t.aFogTable[i] = (GrFog_t)(first + i * step);
        return t;
    }

    static std::vector<int> Levels()
    {
        // Copied out as ints, so that a level compares and prints as a number and not as a
        // character.
        const FogTable_t* t = fog_GetCurrentTable();
        return std::vector<int>(t->aFogTable, t->aFogTable + GR_FOG_TABLE_SIZE);
    }
};

TEST_F(Fog, OnlyWhatChangedReachesTheBoardUnlessForced)
{
    FogTable_t a = Table(0.5f, 0.25f, 1.0f, 0, 4);
    fog_SetTable(&a, 0);
    // Colour parts are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7f and 0.25 * 255 = 63.75 gives
    // 0x3f.
    EXPECT_EQ((std::vector<std::string>{"grFogTable(0..252)", "grFogColorValue(0x007f3fff)"}), Calls());
    fog_SetTable(&a, 0);
    EXPECT_TRUE(Calls().empty());
    // The trace shows the first and last level, not the smallest and largest: level 62 is still
    // 248 when it reads 0..10.
    a.aFogTable[63] = 10;
    fog_SetTable(&a, 0);
    EXPECT_EQ((std::vector<std::string>{"grFogTable(0..10)"}), Calls());
    a.fUnitGreen = 2.0f; // held to a byte: no spill into red
    fog_SetTable(&a, 0);
    EXPECT_EQ((std::vector<std::string>{"grFogColorValue(0x007fffff)"}), Calls());
    // Nothing has changed since the last call, yet forcing sends both the table and the colour.
    fog_SetTable(&a, 1);
    EXPECT_EQ(2u, Calls().size());
    fog_ZeroTable(&a);
    EXPECT_EQ(0.0f, a.fUnitBlue);
    EXPECT_EQ(0, a.aFogTable[63]);
}

TEST_F(Fog, BlendsOfTwoTablesScaledByTheMasterLevel)
{
    const FogTable_t a = Table(1, 0, 0, 0, 2), b = Table(0, 0, 1, 100, 2);
    const FogTable_t aBefore = a, bBefore = b;
    struct Case
    {
        const char* what;
        float t, master;
        const FogTable_t* second;
        // For t 0.25 this is 20 * 0.75 + 120 * 0.25 = 45; a master level of 0.5 makes it 22.5, cut
        // to 22.
        int level10; // the blended level 10
        // The master level scales the levels alone, so red stays 0.75 in both 0.25 blends.
        float red;
    } cases[] = {
        {"t 0 takes a whole", 0, 1, &b, 20, 1},
        {"t 1 takes b whole", 1, 1, &b, 120, 0},
        {"t 0.5 of equal tables takes a unchanged", 0.5f, 1, &a, 20, 1},
        {"t 0.25 blends", 0.25f, 1, &b, 45, 0.75f},
        {"a master level below 1 scales a whole table", 1, 0.5f, &b, 60, 0},
        {"and a blend", 0.25f, 0.5f, &b, 22, 0.75f},
        {"a master level above 1 leaves a whole table", 1, 3, &b, 120, 0},
        {"and holds a blend to 255", 0.5f, 3, &b, 210, 0.5f},
    };
    for (const Case& c : cases)
    {
        fog_SetMasterScale(c.master);
        fog_BlendAndSetTable(c.t, &a, c.second, 0);
        EXPECT_EQ(c.level10, Levels()[10]) << c.what;
        EXPECT_EQ(c.red, fog_GetCurrentTable()->fUnitRed) << c.what;
        if (c.master == 3 && c.t == 0.5f)
        {
            EXPECT_EQ(255, Levels()[63]) << "(226 + 126) / 2 x 3";
        }
    }
    EXPECT_EQ(0, memcmp(&a, &aBefore, sizeof a)) << "the tables given stay as they were";
    EXPECT_EQ(0, memcmp(&b, &bBefore, sizeof b));
    // The setter returns the level it replaces, here the 3 left by the last case.
    EXPECT_EQ(3.0f, fog_SetMasterScale(1.0f));
}

TEST_F(Fog, TheSwitchCallsTheBoardOnlyOnAChange)
{
    EXPECT_EQ(0, fog_Enable(1));
    // Any non-zero value counts as on: 5 finds the fog already on, returns the earlier state and
    // sends nothing.
    EXPECT_EQ(1, fog_Enable(5));
    EXPECT_EQ(1, fog_GetEnableState());
    EXPECT_EQ(1, fog_Enable(0));
    EXPECT_EQ(0, fog_Enable(0));
    EXPECT_EQ((std::vector<std::string>{"grFogMode(2)", "grFogMode(0)"}), Calls());
}
} // namespace
