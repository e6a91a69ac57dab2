// Tests of marquees.
//
// Marquees: the tick arithmetic, the text with its escapes, the letters' cases at the panel's sides, and
// the refusals that keep the arithmetic sound.
#include "gamecore/frontend/marquis.h"

#include "testsupport/lowtest.h"
#include "vornt/base/gameheap.h"

#include <gtest/gtest.h>

namespace
{
// Static storage for the heap, given over afresh by each SetUp; the tests free none of the
// marquees they make.
alignas(16) unsigned char MarquisArena[64 * 1024];

class Marquis : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(MarquisArena, sizeof MarquisArena, 0));
        // Set by hand so that the calls work without loading a font. TearDown clears it again, as
        // the flag outlives the test.
        Marquis_bModuleInitialized = 1; // as when the font loaded
    }
    void TearDown() override
    {
        Marquis_bModuleInitialized = 0;
    }
    // A panel along x from 0 to edge, 10 high.
    static Marquis_t* Panel(float edge, float letter, int max)
    {
        // The corners go round from the top left: top right, bottom right, bottom left.
        const Vec3_t c[4] = {
            {{0.0f, 10.0f, 0.0f}}, {{edge, 10.0f, 0.0f}}, {{edge, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}};
        return marquis_New(c, letter, max);
    }
};

TEST_F(Marquis, WithoutTheFontEveryCallFails)
{
    // Made while the flag is still set, so the failures below come from the flag and not from a
    // null marquee.
    Marquis_t* m = Panel(100.0f, 10.0f, 10);
    ASSERT_NE(nullptr, m);
    Marquis_bModuleInitialized = 0;
    EXPECT_EQ(nullptr, Panel(100.0f, 10.0f, 10));
    EXPECT_EQ(-1, marquis_SetText(m, "A"));
    EXPECT_EQ(-1, marquis_SetPos(m, 5));
    // Positions are unsigned 16-bit ticks, so failure is 0xFFFF where the other calls return -1.
    EXPECT_EQ(0xFFFF, marquis_GetPos(m));
    EXPECT_EQ(0xFFFF, marquis_GetPosToCenter(m));
    EXPECT_EQ(-1, marquis_Draw(m));
    EXPECT_EQ(-1, marquis_Camspace(m));
}

TEST_F(Marquis, TicksOfFiveLettersAndTheCentredTextsMiddleAtThePanelsMiddle)
{
    Marquis_t* m = Panel(100.0f, 10.0f, 10);
    ASSERT_NE(nullptr, m);
    // The starting position, before there is a text.
    EXPECT_EQ(16000, marquis_GetPos(m));
    ASSERT_EQ(0, marquis_SetText(m, "ABCDE"));
    // Scroll length 2 x 5 x 10 + 100 = 200 over 65536 ticks.
    EXPECT_EQ(3276, m->nTicksPerLetter);
    EXPECT_EQ(5 * 3276, marquis_GetTextWidthInTicks(m));
    // The panel's 100 is half of the scroll length of 200, hence 32768 ticks. The end is 16380 +
    // 32768 = 49148, and one tick further the text is out of sight.
    EXPECT_EQ(5 * 3276 + 32768, m->nEndPos);
    EXPECT_EQ(0, marquis_GetPosOffscreenLeft(m));
    EXPECT_EQ(5 * 3276 + 32768 + 1, marquis_GetPosOffscreenRight(m));
    uint16_t centre = marquis_GetPosToCenter(m);
    // 32767 - 8190 = 24577, which puts the text's left edge at about 25 and its right edge at
    // about 75.
    EXPECT_EQ(0x7FFF - 5 * 3276 / 2, centre);
    // Letter i's left edge lies at -50 + (pos + i x T) x tick along the panel.
    const float tick = 200.0f / 65536.0f;
    float left = -50.0f + (float)centre * tick;
    // The last letter starts four letters on, and its own width of 10 is added to reach the text's
    // right edge.
    float right = -50.0f + (float)(centre + 4 * 3276) * tick + 10.0f;
    EXPECT_NEAR(50.0f, (left + right) / 2, 0.1f);
}

TEST_F(Marquis, TheTextDropsEscapePairsAndALongOneIsRefusedWhole)
{
    Marquis_t* m = Panel(100.0f, 5.0f, 10);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0, marquis_SetText(m, "ABCDEFGHIJ"));
    EXPECT_EQ(10, m->nLetters);
    // Eleven letters against a limit of ten: nothing is cut to fit.
    EXPECT_EQ(-3, marquis_SetText(m, "ABCDEFGHIJK"));
    EXPECT_STREQ("ABCDEFGHIJ", m->pszText) << "the old text stays";
    // The caret and the character after it are both dropped, leaving two letters.
    EXPECT_EQ(0, marquis_SetText(m, "A^eB"));
    EXPECT_STREQ("AB", m->pszText);
    // Sixteen characters but ten letters: counted before copying, so it fits.
    EXPECT_EQ(0, marquis_SetText(m, "^aA^bBCD^cEFGHIJ"));
    EXPECT_STREQ("ABCDEFGHIJ", m->pszText);
    // A text of escapes alone is accepted as an empty one; it is drawing it that reports -2.
    EXPECT_EQ(0, marquis_SetText(m, "^a^b"));
    EXPECT_EQ(0, m->nLetters);
    EXPECT_EQ(-2, marquis_Draw(m));
    EXPECT_EQ(-2, marquis_SetText(nullptr, "A"));
    EXPECT_EQ(-1, marquis_SetText(m, nullptr));
}

// Walks one letter across the panel in ticks. With five letters N is 16380, P is 49148 and T is
// 3276: the letter's left edge meets the panel's left side at N and its right side at P. It is
// whole from N to P - T, partly seen for one letter's width on either side, and hidden beyond
// that.
TEST_F(Marquis, LettersAroundThePanelsSides)
{
    Marquis_t* m = Panel(100.0f, 10.0f, 10);
    ASSERT_EQ(0, marquis_SetText(m, "ABCDE"));
    const long N = m->nTextWidth, P = m->nEndPos, T = m->nTicksPerLetter;
    struct Case
    {
        // The letter's left edge in ticks, which is the marquee's position plus the letter's index
        // times T.
        long D;
        MarquisLetterCase_t kind;
        // The part of the letter inside the panel. At N - T / 2 half of it is still outside, so
        // 0.5; a hidden letter reports 1.
        float share;
    } cases[] = {
        {N - T - 1, MARQUIS_HIDDEN, 1.0f},   {N - T, MARQUIS_CUT_LEFT, 0.0f},
        {N - T / 2, MARQUIS_CUT_LEFT, 0.5f}, {N, MARQUIS_WHOLE, 1.0f},
        {P - T, MARQUIS_WHOLE, 1.0f},        {P - T / 2, MARQUIS_CUT_RIGHT, 0.5f},
        {P, MARQUIS_CUT_RIGHT, 0.0f},        {P + 1, MARQUIS_HIDDEN, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Starts at a value no case expects, so a call that leaves it unwritten is caught.
        float share = -1.0f;
        EXPECT_EQ(c.kind, marquis_LetterCase(m, c.D, &share)) << c.D;
        EXPECT_NEAR(c.share, share, 0.001f) << c.D;
    }
}

TEST_F(Marquis, LettersNarrowerThanATickAreRefusedAndTheRightEndNeverWraps)
{
    // 0.0001 x 65536 / 100 is about 0.07, which cuts down to 0 ticks.
    EXPECT_EQ(nullptr, Panel(100.0f, 0.0001f, 32)) << "ticks per letter would be 0";
    EXPECT_EQ(nullptr, Panel(100.0f, 0.0f, 4));
    EXPECT_EQ(nullptr, Panel(0.0f, 10.0f, 4)) << "a panel without width";
    // One letter exactly one tick wide: the end is 65535 and one past it would be 0.
    Marquis_t* m = Panel(65534.0f, 1.0f, 1);
    // The scroll length is 2 x 1 x 1 + 65534 = 65536, so one unit is one tick and the end is 1 +
    // 65534 = 65535.
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(0, marquis_SetText(m, "A"));
    ASSERT_EQ(65535, m->nEndPos);
    // The usual one tick past the end would not fit in 16 bits, so the end itself is returned.
    EXPECT_EQ(65535, marquis_GetPosOffscreenRight(m));
}

// Capitals take cells 0 to 25 and the digits start at 26. The lower-case letters follow no
// alphabetical order, with d at 38 before c at 39, so a cell can't be worked out from the
// character code. Characters without a cell, such as g or a code beyond ASCII, give -1.
TEST_F(Marquis, CharacterCells)
{
    EXPECT_EQ(0, marquis_CharCell('A'));
    EXPECT_EQ(25, marquis_CharCell('Z'));
    EXPECT_EQ(26, marquis_CharCell('0'));
    EXPECT_EQ(36, marquis_CharCell('a'));
    EXPECT_EQ(38, marquis_CharCell('d'));
    EXPECT_EQ(39, marquis_CharCell('c'));
    EXPECT_EQ(53, marquis_CharCell('e'));
    EXPECT_EQ(56, marquis_CharCell('\''));
    EXPECT_EQ(63, marquis_CharCell(' '));
    EXPECT_EQ(-1, marquis_CharCell('g'));
    EXPECT_EQ(-1, marquis_CharCell(0xC9));
}

} // namespace
