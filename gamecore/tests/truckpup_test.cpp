// Tests of power-up visuals on trucks.
//
// Power-up visuals on trucks: the timers' defaults, steps, wraps, starts and stops; the rows; the flame sets
// split by missing frames, the frame count of a name, and a failed load that forgets what it released.
#include "gamecore/track/truckpup.h"

#include "gamecore/framework/racer.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/trucks.h"
#include "tools/meshgen.h"
#include "vornt/tests/archive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Gives each test a racer whose truck is row 0 of Trucks_aInfo and an archive to load flames from.
// That table is global, so the row's flame name is saved before each test and put back after it.
class Truckpup : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The full field is copied, not just the text up to its terminator, so the restore brings
        // back each byte that Name() cleared.
        memcpy(savedFlame, Trucks_aInfo[0].pszFlameName, sizeof savedFlame);
        racer.nWobId = 0;
    }
    void TearDown() override
    {
        memcpy(Trucks_aInfo[0].pszFlameName, savedFlame, sizeof savedFlame);
        ArchiveTest::TearDown();
    }
    // An archive of flame frames named GVV_TSTFL + set digit + frame character.
    void WriteFrames(const std::vector<std::string>& suffixes)
    {
        // Every frame is the same one-box mesh; the tests depend only on which names exist in the
        // archive.
        r2gen::Archive a;
        meshgen::Mesh mesh;
        mesh.materials.push_back(meshgen::Material{});
        meshgen::Group g;
        meshgen::AddBox(g, 0, {0, 0, 0}, {1, 1, 1});
        mesh.groups.push_back(g);
        for (const std::string& s : suffixes)
            meshgen::Write(a, "GVV_TSTFL" + s, mesh);
        ASSERT_EQ(0, Open(a));
    }
    void Name(const char* flame)
    {
        // Clearing the whole field first keeps the tail of a longer earlier name from surviving
        // and also supplies the terminator, so flame must be shorter than TRUCKS_NAME_LEN.
        memset(Trucks_aInfo[0].pszFlameName, 0, TRUCKS_NAME_LEN);
        memcpy(Trucks_aInfo[0].pszFlameName, flame, strlen(flame));
    }
    Racer_t racer = {};
    char savedFlame[TRUCKS_NAME_LEN];
};

TEST_F(Truckpup, TimersStartWithTheirDefaults)
{
    // With an empty name no flames are loaded and the call still succeeds, so kinds 2 to 4 show
    // their defaults rather than a frame range.
    Name("");
    void* out = nullptr;
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    ASSERT_TRUE(out);
    const struct
    {
        float start, end, current;
        uint32_t active;
    } expected[TRUCKPUP_KINDS] = {{199, 199, 199, 0}, {199, 199, 199, 0}, {199, 199, 199, 0},
                                  {199, 199, 199, 0}, {199, 199, 199, 0}, {0, 99, 0, 0},
                                  {99, 99, 99, 1}};
    for (int row = 0; row < TRUCKPUP_ROWS; row++)
        for (int k = 0; k < TRUCKPUP_KINDS; k++)
        {
            PupTimer_t* t = truckpup_GetUBERPup(out, k, row);
            ASSERT_TRUE(t);
            // Kinds count on through the rows: kind 2 of row 1 is 1 * 7 + 2 = 9.
            EXPECT_EQ((uint32_t)(row * 7 + k), t->nKind);
            // The second row keeps everything but its kind and step at 0.
            EXPECT_EQ(row ? 0.0f : expected[k].start, t->fStart) << k;
            EXPECT_EQ(row ? 0.0f : expected[k].end, t->fEnd) << k;
            EXPECT_EQ(row ? 0.0f : expected[k].current, t->fCurrent) << k;
            EXPECT_EQ(row ? 0u : expected[k].active, t->bActive) << k;
            EXPECT_EQ(1.0f, t->fStep);
            EXPECT_EQ(nullptr, t->pItems);
        }
    // Each pair is kind, then row. {7, 0} matters most: as a plain index it would be 7, the first
    // timer of row 1, so the kind needs its own bounds check.
    const int outside[][2] = {{-1, 0}, {7, 0}, {0, 2}, {0, -1}, {6, 5}};
    for (const auto& o : outside)
        EXPECT_EQ(nullptr, truckpup_GetUBERPup(out, o[0], o[1])) << o[0] << "," << o[1];
    EXPECT_EQ(nullptr, truckpup_GetUBERPup(nullptr, 0, 0));
}

TEST_F(Truckpup, ATimerStepsAtOnceWrapsWithItsOvershootAndStopsWhenItsMaskClears)
{
    PupTimer_t timers[TRUCKPUP_TIMERS] = {};
    uint32_t word = 0;
    // The timer watches word: it runs while both bits of 0x18 are set, puts 0x100 there on
    // starting and 0x200 on wrapping, and goes from 0 to 9 in steps of 1.
    PupTimer_t* t = &timers[3];
    *t = PupTimer_t{3, 0, nullptr, &word, 0x18, 0x100, 0x200, 0, 0.0f, 9.0f, 1.0f, 0.0f};
    truckpup_UBERWork(timers);
    EXPECT_EQ(0u, t->bActive) << "its mask is not all set";
    word = 0x08;
    truckpup_UBERWork(timers);
    EXPECT_EQ(0u, t->bActive);
    word = 0x18;
    // The first value is 1, not 0, because the call that starts the timer also steps it. The end
    // value 9 is still shown; the next step reaches 10, one past the end, and wraps to 0 + 1 = 1.
    const float frames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2};
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; i++)
    {
        truckpup_UBERWork(timers);
        EXPECT_EQ(frames[i], t->fCurrent) << "step " << i;
        EXPECT_EQ(0x100u, word & 0x100) << "the start bits";
        EXPECT_EQ(i >= 9 ? 0x200u : 0u, word & 0x200) << "the end bits from the wrap on, step " << i;
    }
    // Losing one bit of the mask is enough to stop the timer.
    word &= ~0x10u;
    truckpup_UBERWork(timers);
    EXPECT_EQ(0u, t->bActive);
    EXPECT_EQ(0.0f, t->fCurrent) << "rewound to its start";
    // Assigning the whole word also wipes 0x100 and 0x200, so the 0x118 below proves that the
    // restart set the start bits anew and no wrap was signalled.
    word = 0x18;
    truckpup_UBERWork(timers);
    EXPECT_EQ(1u, t->bActive);
    EXPECT_EQ(0x118u, word) << "the start bits again";
    EXPECT_EQ(1.0f, t->fCurrent);
    // A step longer than the whole span lands on the start.
    t->fStep = 20.0f;
    // From 1 the step reaches 21, which is 12 past the end and more than the span of 9, so
    // carrying the overshoot over would leave the range again.
    truckpup_UBERWork(timers);
    EXPECT_EQ(0.0f, t->fCurrent);
}

TEST_F(Truckpup, AFlameNamesLastCharacterCountsItsFrames)
{
    // The last character is the highest frame number, digits first and then letters in either
    // case, and the count is one more: '9' gives 10, 'A' is 10 and gives 11, 'Z' is 35 and gives
    // 36. Any other character, or an empty name, gives 0.
    const struct
    {
        const char* name;
        int frames;
    } cases[] = {{"GVV_RUMFL20", 1},  {"GVV_RUMFL29", 10}, {"GVV_RUMFL2A", 11}, {"GVV_RUMFL2Z", 36},
                 {"GVV_RUMFL2z", 36}, {"GVV_RUMFL2a", 11}, {"GVV_RUMFL2-", 0},  {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.frames, truckpup_FlameFrameCount(c.name)) << c.name;
}

TEST_F(Truckpup, MissingFramesSplitTheFlamesIntoSetsThatGoOnCounting)
{
    // Eight frames: 0..4 in set 0, then frame 5 is missing there and set 1 goes on with 5, 6, 7.
    WriteFrames({"00", "01", "02", "03", "04", "15", "16", "17"});
    // The final 7 asks for eight frames, 0 to 7, which the two sets share as 5 + 3.
    Name("GVV_TSTFL07");
    // This flag is what makes nMode 1 below; a racer without it gets 0, as the next test checks.
    racer.nFlags = 0x2;
    void* out = nullptr;
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    // Set 0 goes to kind 2 and set 1 to kind 3. Each timer counts from 0 within its own set, so
    // its end is the frame count less one.
    const struct
    {
        int kind;
        uint32_t frames;
        float end;
    } sets[] = {{2, 5, 4}, {3, 3, 2}};
    for (const auto& s : sets)
    {
        PupTimer_t* t = truckpup_GetUBERPup(out, s.kind, 0);
        ASSERT_EQ(1u, t->nItems) << s.kind;
        ASSERT_TRUE(t->pItems);
        EXPECT_EQ(s.frames, t->pItems->nFrames);
        EXPECT_EQ(1u, t->pItems->nMode) << "the player's truck";
        EXPECT_EQ(0.0f, t->fStart);
        EXPECT_EQ(s.end, t->fEnd);
        EXPECT_EQ(1.0f, t->pItems->fLastEffects);
        for (uint32_t f = 0; f < s.frames; f++)
            EXPECT_TRUE(t->pItems->apFrame[f]);
    }
    EXPECT_EQ(nullptr, truckpup_GetUBERPup(out, 4, 0)->pItems) << "no third set";
    EXPECT_EQ(199.0f, truckpup_GetUBERPup(out, 4, 0)->fEnd);
    EXPECT_EQ(nullptr, truckpup_GetUBERPup(out, 2, 1)->pItems) << "the second row has no flames";
}

TEST_F(Truckpup, AThirdGapReleasesTheFlamesAndForgetsThem)
{
    // Six frames are asked for. Frame 2 is missing in set 0 and found in set 1, but frame 3 is in
    // neither set 1 nor set 2, and there is no further set to try.
    WriteFrames({"00", "01", "12", "24"});
    Name("GVV_TSTFL05");
    void* out = nullptr;
    char* end = ObjectEnd();
    (void)end;
    ASSERT_EQ(-1, truckpup_InitGeneric(&racer, &out));
    ASSERT_TRUE(out) << "the timers stay";
    // The sets that had already loaded frames must go back to their defaults too, or their timers
    // would point into released memory.
    for (int k = 2; k <= 4; k++)
    {
        PupTimer_t* t = truckpup_GetUBERPup(out, k, 0);
        EXPECT_EQ(nullptr, t->pItems) << k;
        EXPECT_EQ(0u, t->nItems) << k;
        EXPECT_EQ(199.0f, t->fEnd) << k;
    }
    EXPECT_EQ((char*)out + TRUCKPUP_TIMERS * sizeof(PupTimer_t), ObjectEnd()) << "only the timers are kept";
    // All frames present: set 0 only.
    r2file_Close();
    WriteFrames({"00", "01", "02"});
    Name("GVV_TSTFL02");
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    EXPECT_EQ(3u, truckpup_GetUBERPup(out, 2, 0)->pItems->nFrames);
    EXPECT_EQ(0u, truckpup_GetUBERPup(out, 2, 0)->pItems->nMode);
    EXPECT_EQ(nullptr, truckpup_GetUBERPup(out, 3, 0)->pItems);
}

TEST_F(Truckpup, TheRaceTalliesTrucksWithAndWithoutFlamesAndSaysOnceWhichAreMissing)
{
    WriteFrames({"00", "01", "02"});
    ASSERT_EQ(1, flame_ModuleInit());
    void* out = nullptr;
    // A truck whose flames load, one without a flame name (nothing to load, not counted), two whose frames
    // are missing; the first missing name is told, its control byte shown as '?'.
    Name("GVV_TSTFL02");
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    Name("");
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    // The literal is split because a hex escape takes in every hex digit that follows, and the F
    // of FL05 is one.
    Name("GVV_TS\x1b"
         "FL05");
    ASSERT_EQ(-1, truckpup_InitGeneric(&racer, &out));
    Name("GVV_NONEL05");
    ASSERT_EQ(-1, truckpup_InitGeneric(&racer, &out));
    // truckpup_InitGeneric does the counting itself; of the four calls, the one with the empty
    // name adds to neither tally.
    EXPECT_EQ(1, flame_TrucksWithFlames());
    EXPECT_EQ(2, flame_TrucksWithoutFlames());
    EXPECT_EQ(0, flame_Reported());
    testing::internal::CaptureStdout();
    // The second call must add nothing to the captured output, since the message is given once per
    // race.
    flame_Work();
    flame_Work();
    EXPECT_EQ("FLAME: 2 truck(s) race without flames (GVV_TS?FL05)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, flame_Reported());
    // The next race starts from nothing and, with every truck's flames loaded, says nothing.
    flame_Reset();
    EXPECT_EQ(0, flame_TrucksWithoutFlames());
    Name("GVV_TSTFL02");
    ASSERT_EQ(0, truckpup_InitGeneric(&racer, &out));
    testing::internal::CaptureStdout();
    flame_Work();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // The count is 1 and not 2, so the reset cleared this tally as well.
    EXPECT_EQ(1, flame_TrucksWithFlames());
}
} // namespace
