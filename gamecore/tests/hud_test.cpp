// Tests of the race HUD's pieces and pictures.
//
// The race HUD: its setters' codes, the movements, the nitro fill's fan and colour, the digit sheet's cells,
// the read-outs' codes and words, and the pictures it draws on the software board.
#include "gamecore/hud/hud.h"

#include "console/ledpanel.h"
#include "console/network.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/tests/text_fixture.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const float kHudNaN = std::nanf("");

// Each digit's cell on the 256 x 256 sheet: left, right, top, bottom in texels, rows counted from the
// sheet's bottom, so that 0-3 fill the top row.
const float kHudDigitCells[10][4] = {{0, 64, 256, 192},    {64, 128, 256, 192},  {128, 192, 256, 192},
                                     {192, 256, 256, 192}, {0, 64, 192, 128},    {64, 128, 192, 128},
                                     {128, 192, 192, 128}, {192, 256, 192, 128}, {0, 64, 128, 64},
                                     {64, 128, 128, 64}};

// A HUD freshly reset (and started when asked): its setters and values from their start.
void HudFresh(bool started)
{
    hud_Reset();
    Hud_bHudInitialized = started ? 1 : 0;
}
} // namespace

TEST(HudSetters, EachRefusesWhatIsOutsideItsRangeAndKeepsTheOldValue)
{
    struct Case
    {
        const char* pszCall;
        int (*pfn)(float);
        float fValue;
        int nCode;
    } cases[] = {
        {"rpm inside", hud_SetRPM, 0.5f, 0},
        {"rpm above", hud_SetRPM, 1.01f, -1},
        {"rpm below", hud_SetRPM, -0.01f, -1},
        {"rpm NaN", hud_SetRPM, kHudNaN, -1},
        {"nitro inside", hud_SetNitro, 1.0f, 0},
        {"nitro above", hud_SetNitro, 1.5f, -2},
        {"nitro NaN", hud_SetNitro, kHudNaN, -2},
        {"shock inside", hud_SetUnitNitroShock, 0.0f, 0},
        {"shock above", hud_SetUnitNitroShock, 2.0f, -1},
        {"shock NaN", hud_SetUnitNitroShock, kHudNaN, -1},
        {"damage above is full", hud_SetDamage, 1.5f, 0},
        {"damage negative", hud_SetDamage, -0.1f, -1},
        {"damage NaN", hud_SetDamage, kHudNaN, -1},
        {"rpm scale inside", hud_SetRPMGaugeScale, 0.5f, 0},
        {"rpm scale above", hud_SetRPMGaugeScale, 1.5f, -1},
        {"place scale NaN", hud_SetPlaceGaugeScale, kHudNaN, -1},
        {"clock scale below", hud_SetClockGaugeScale, -0.5f, -1},
        {"nitro scale inside", hud_SetNitroGaugeScale, 1.0f, 0},
        {"flag scale any", hud_SetFlag3DScale, 25.0f, 0},
        {"flag scale NaN", hud_SetFlag3DScale, kHudNaN, -1},
    };
    for (const Case& c : cases)
    {
        HudFresh(true);
        EXPECT_EQ(c.nCode, c.pfn(c.fValue)) << c.pszCall;
    }

    // A refused value leaves the one before: the damage moves half-way to the last target taken.
    HudFresh(true);
    EXPECT_EQ(0, hud_SetDamage(1.5f));
    EXPECT_EQ(-1, hud_SetDamage(kHudNaN));
    hud_Work();
    EXPECT_FLOAT_EQ(0.5f, Hud_fDamagePercent);

    struct IntCase
    {
        const char* pszCall;
        bool bStarted, bAutomatic;
        int (*pfn)(int);
        int nValue;
        int nCode;
    } ints[] = {
        {"gear while automatic", true, true, hud_SetGear, 2, -1},
        {"gear manual", true, false, hud_SetGear, 3, 0},
        {"gear reverse", true, false, hud_SetGear, -1, 0},
        {"gear too high", true, false, hud_SetGear, 4, -2},
        {"gear too low", true, false, hud_SetGear, -2, -2},
        {"pulse while automatic", true, true, [](int v) { return hud_SetShiftNowPulse((unsigned)v); }, 3, -1},
        {"pulse 8", true, false, [](int v) { return hud_SetShiftNowPulse((unsigned)v); }, 8, 0},
        {"pulse 9", true, false, [](int v) { return hud_SetShiftNowPulse((unsigned)v); }, 9, -2},
        {"flash before the HUD", false, true, [](int v) { return hud_SetDamageFlashRate((unsigned)v); }, 2,
         -1},
        {"flash 6", true, true, [](int v) { return hud_SetDamageFlashRate((unsigned)v); }, 6, 0},
        {"flash 7", true, true, [](int v) { return hud_SetDamageFlashRate((unsigned)v); }, 7, -2},
        {"holder 3", true, true, [](int v) { return hud_SetPlayerWithCTFFlag((unsigned)v); }, 3, 0},
        {"holder 4", true, true, [](int v) { return hud_SetPlayerWithCTFFlag((unsigned)v); }, 4, -1},
    };
    for (const IntCase& c : ints)
    {
        HudFresh(c.bStarted);
        hud_SetAutoTrans(c.bAutomatic);
        EXPECT_EQ(c.nCode, c.pfn(c.nValue)) << c.pszCall;
    }

    // The speed shows three digits: outside 0..999 it is held at the ends.
    for (auto [in, shown] : {std::pair{-5, 0}, {57, 57}, {999, 999}, {1234, 999}})
    {
        hud_SetMPH(in);
        EXPECT_EQ(shown, Hud_nMPH) << in;
    }
}

TEST(HudMovement, EachTypeAtTheStartTheMiddleAndTheEnd)
{
    // From x = 0 to x = 100 over 10 frames: the position after 0, 5 and 10 steps.
    struct Case
    {
        uint32_t nType;
        float afAt[3];
    } cases[] = {
        {HUD_MOVE_LINEAR, {0.0f, 50.0f, 100.0f}},
        {HUD_MOVE_EASE_IN_OUT, {0.0f, 50.0f, 100.0f}},
        {HUD_MOVE_EASE_OUT, {0.0f, 70.710678f, 100.0f}},
        {HUD_MOVE_EASE_IN, {0.0f, 29.289322f, 100.0f}},
    };
    const Vec3_t from = {{0, 0, 0}}, to = {{100, 0, 0}};
    for (const Case& c : cases)
    {
        HudMovement_t m = {};
        ASSERT_EQ(0, hud_SetMovement(&m, &from, 0, HUD_MOVE_STILL));
        ASSERT_EQ(0, hud_SetMovement(&m, &to, 10, c.nType));
        EXPECT_FLOAT_EQ(c.afAt[0], m.Current.p[0]) << c.nType;
        for (int i = 0; i < 5; i++)
            hud_WorkMovement(&m);
        EXPECT_NEAR(c.afAt[1], m.Current.p[0], 0.05f) << c.nType;
        for (int i = 0; i < 5; i++)
            hud_WorkMovement(&m);
        EXPECT_FLOAT_EQ(c.afAt[2], m.Current.p[0]) << c.nType;
        EXPECT_EQ((uint32_t)HUD_MOVE_STILL, m.nType) << "it snaps to the target and stops";
    }

    // No frames jumps; type 0 with frames stops the piece where it is; types above 4 are refused.
    HudMovement_t m = {};
    hud_SetMovement(&m, &to, 0, HUD_MOVE_LINEAR);
    EXPECT_FLOAT_EQ(100.0f, m.Current.p[0]);
    hud_SetMovement(&m, &from, 10, HUD_MOVE_LINEAR);
    hud_WorkMovement(&m);
    hud_SetMovement(&m, &to, 10, HUD_MOVE_STILL);
    for (int i = 0; i < 20; i++)
        hud_WorkMovement(&m);
    EXPECT_FLOAT_EQ(90.0f, m.Current.p[0]);
    EXPECT_EQ(-3, hud_SetMovement(&m, &to, 10, 5));
}

TEST(HudNitroFill, TheFanSweepsHalfATurnAndTheColourRunsRedYellowGreen)
{
    // The square of side 128 at (0, 128): centre (64, 64), bottom edge y = 0.
    struct Case
    {
        float fNitro;
        int nTriangles;
        float afLastPoint[2]; // the moving point of the last triangle
        float afColor[4];     // blue, green, red, alpha
    } cases[] = {
        {0.0f, 1, {64, 0}, {0, 0, 255, 255}},    {0.125f, 1, {37.490332f, 0}, {0, 0, 255, 255}},
        {0.25f, 1, {0, 0}, {0, 85, 255, 255}},   {0.5f, 2, {0, 64}, {0, 255, 255, 255}},
        {0.75f, 3, {0, 128}, {0, 255, 85, 255}}, {1.0f, 4, {64, 128}, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        float tris[4][3][2];
        ASSERT_EQ(c.nTriangles, hud_NitroFillTriangles(c.fNitro, 0, 128, 1.0f, tris)) << c.fNitro;
        const int last = c.nTriangles - 1, p = last == 0 ? 2 : last == 3 ? 0 : 2;
        EXPECT_NEAR(c.afLastPoint[0], tris[last][p][0], 0.3f) << c.fNitro;
        EXPECT_NEAR(c.afLastPoint[1], tris[last][p][1], 0.3f) << c.fNitro;
        float color[4];
        hud_NitroFillColor(c.fNitro, color);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(c.afColor[i], color[i], 0.6f) << c.fNitro << " component " << i;
    }
    // Every triangle turns about the centre.
    float tris[4][3][2];
    hud_NitroFillTriangles(1.0f, 0, 128, 1.0f, tris);
    for (int t = 0; t < 4; t++)
    {
        bool centre = false;
        for (int p = 0; p < 3; p++)
            centre |= tris[t][p][0] == 64.0f && tris[t][p][1] == 64.0f;
        EXPECT_TRUE(centre) << t;
    }
}

TEST(HudDigits, EachDigitsCellCountsRowsFromTheSheetsBottomByItsTopEdge)
{
    const auto& expected = kHudDigitCells;
    for (int d = 0; d < 10; d++)
    {
        float rect[4];
        hud_DigitCell(d, rect);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(expected[d][i], rect[i]) << d << " " << i;
    }
    // The needle turns half a turn across the range.
    EXPECT_EQ(0xE38F, hud_NeedleAngle(0.0f));
    EXPECT_EQ(0xE38F - 16384, hud_NeedleAngle(0.5f));
    EXPECT_EQ(0xE38F - 32768, hud_NeedleAngle(1.0f));
}

TEST(HudReadoutWords, PlacesRacersAheadAndClockColours)
{
    stringtab_SetLanguage(0);
    EXPECT_STREQ("1^SST^S", hud_PlaceText(1));
    EXPECT_STREQ("12^STH^S", hud_PlaceText(12));
    EXPECT_EQ(nullptr, hud_PlaceText(0)) << "no place text outside 1-12";
    EXPECT_EQ(nullptr, hud_PlaceText(13));

    char line[64];
    for (auto [count, text] : {std::pair{0, "0 CAR ahead"}, {1, "1 CAR ahead"}, {2, "2 CARS ahead"}})
    {
        hud_RacersAheadText(line, sizeof line, count, 0);
        EXPECT_STREQ(text, line);
    }
    stringtab_SetLanguage(1);
    hud_RacersAheadText(line, sizeof line, 3, 1);
    EXPECT_EQ(std::string("3 ") + *stringtab_GetPhrase(64), line);
    stringtab_SetLanguage(0);

    struct Case
    {
        int nSeconds;
        float afColor[3]; // blue, green, red
        int anBlink[2];
    } cases[] = {
        {11, {16, 220, 16}, {0, 0}}, {10, {16, 220, 220}, {20, 10}}, {6, {16, 220, 220}, {20, 10}},
        {5, {16, 16, 230}, {8, 8}},  {0, {16, 16, 230}, {8, 8}},
    };
    for (const Case& c : cases)
    {
        float color[3];
        int blink[2];
        hud_ClockLook(c.nSeconds, color, blink);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.afColor[i], color[i]) << c.nSeconds;
        EXPECT_EQ(c.anBlink[0], blink[0]) << c.nSeconds;
        EXPECT_EQ(c.anBlink[1], blink[1]) << c.nSeconds;
    }
}

// The HUD on the software board
// ------------------------------------------------------------------------------

class HudBoard : public TextBoard
{
  protected:
    static constexpr uint16_t kHudWhite = 0xFFFF;

    // Opens an archive with the font, the HUD's rows that are given (every other row missing) and runs the
    // resets a race launch runs, then starts the HUD.
    void StartHud(bool digits, bool needle, bool fill)
    {
        r2gen::Archive a;
        a.texture(TEXT_FONT0_NAME, 256, 256, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(SolidFont(false)));
        const std::vector<uint16_t> clear128x64(128 * 64, 0), clear64(64 * 64, 0);
        a.texture("TH_RPMS_A20", 128, 64, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(clear128x64));
        a.texture("TH_RPMS_A21", 128, 64, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(clear128x64));
        for (const char* name :
             {"TH_SHFT_A20", "TH_SHFT_A21", "TH_SHFT_A22", "TH_SHFT_A23", "TH_SHFT_B20", "TH_SHFT_C20"})
            a.texture(name, 64, 64, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(clear64));
        if (digits)
            a.texture("TH_NUMS_A20", 256, 256, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(DigitSheet()));
        if (needle)
        {
            // A line from the picture's centre to its right edge.
            std::vector<uint16_t> t(128 * 128, 0);
            for (int y = 62; y < 66; y++)
                for (int x = 64; x < 128; x++)
                    t[y * 128 + x] = kHudWhite;
            a.texture("TH_NEDL_A20", 128, 128, GR_TEXFMT_ARGB_4444, r2gen::FontTexelBytes(t));
        }
        if (fill)
            a.texture("TH_NITR_A41", 128, 128, GR_TEXFMT_ARGB_4444,
                      r2gen::FontTexelBytes(std::vector<uint16_t>(128 * 128, kHudWhite)));
        Open(a);
        text_ResetSystem();
        OperatorSettings.bShowMilesPerHour = 1;
        hud_Reset();
        ASSERT_EQ(0, hud_InitHud());
        Clear();
    }

    // The level (0 none, 1 half, 2 full) of each channel of a digit's code d + 1 in base 3: red, green, blue.
    static int Level(int d, int channel)
    {
        int code = d + 1;
        for (int i = 0; i < channel; i++)
            code /= 3;
        return code % 3;
    }

    // The digit sheet: each digit's cell filled with its code's colour, opaque.
    static std::vector<uint16_t> DigitSheet()
    {
        std::vector<uint16_t> t(256 * 256, 0);
        static const int kNibble[3] = {0, 7, 15};
        for (int d = 0; d < 10; d++)
        {
            const float* rect = kHudDigitCells[d];
            const uint16_t texel = (uint16_t)(0xF000 | kNibble[Level(d, 0)] << 8 | kNibble[Level(d, 1)] << 4 |
                                              kNibble[Level(d, 2)]);
            for (int y = (int)rect[3]; y < (int)rect[2]; y++)
                for (int x = (int)rect[0]; x < (int)rect[1]; x++)
                    t[y * 256 + x] = texel;
        }
        return t;
    }

    // A channel's level on the screen (red, green, blue), whatever the alpha did to it.
    static int ScreenLevel(int x, int y, int channel)
    {
        const FxU16 p = glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
        const int v = channel == 0   ? (p >> 11) * 255 / 31
                      : channel == 1 ? (p >> 5 & 63) * 255 / 63
                                     : (p & 31) * 255 / 31;
        return v < 30 ? 0 : v < 140 ? 1 : 2;
    }

    static int Green(int x, int y)
    {
        return (glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y) >> 5 & 63) * 255 / 63;
    }
};

TEST_F(HudBoard, TheNeedlesTipStandsAtItsAngleForEachRevFraction)
{
    StartHud(false, true, false);
    hud_RPMGaugeGoTo(100, 300, 0, HUD_MOVE_STILL);
    const float cx = 164, cy = 236; // (x + 64 s, y - 64 s)
    for (float rev : {0.0f, 0.5f, 1.0f})
    {
        Clear();
        Hud_fRPMPercent = rev;
        hud_Draw();
        const double a = (double)((0xE38F - (int)(rev * 32768)) & 0xFFFF) * 2 * M_PI / 65536.0;
        auto at = [&](double angle, double r) {
            return Lit((int)std::lround(cx + r * std::cos(angle)),
                       (int)std::lround(cy + r * std::sin(angle)));
        };
        EXPECT_TRUE(at(a, 50)) << rev;
        EXPECT_TRUE(at(a, 20)) << rev;
        EXPECT_FALSE(at(a + M_PI, 40)) << rev;
        EXPECT_FALSE(at(a + M_PI / 2, 40)) << rev;
        EXPECT_FALSE(at(a - M_PI / 2, 40)) << rev;
    }
}

TEST_F(HudBoard, EachSpeedDigitShowsItsSheetCellAndTheLedPanelFollows)
{
    StartHud(true, false, false);
    hud_RPMGaugeGoTo(100, 300, 0, HUD_MOVE_STILL);
    for (auto [speed, text] : {std::pair{907, "907"}, {45, "045"}, {1234, "999"}})
    {
        Clear();
        ledpanel_DigitsClear();
        hud_SetMPH(speed);
        hud_Draw();
        EXPECT_EQ(LEDPANEL_MODE_NUMBER, ledpanel_ModeGet()) << speed;
        const float size = 64 * 0.32f;
        for (int i = 0; i < 3; i++)
        {
            const int d = text[i] - '0';
            const int x = (int)(100 + 42 + i * 0.6f * size + size / 2), y = (int)(300 - 90 - size / 2);
            for (int channel = 0; channel < 3; channel++)
                EXPECT_EQ(Level(d, channel), ScreenLevel(x, y, channel)) << speed << " digit " << i;
        }
    }
}

TEST_F(HudBoard, TheNitroFillCoversItsSweepInItsColour)
{
    StartHud(false, false, true);
    hud_NitroGaugeGoTo(300, 200, 0, HUD_MOVE_STILL); // scale 0.75: the square 300..396 x 104..200
    struct Case
    {
        float fNitro;
        bool bBottom, bLeft, bTop; // lit below the centre, left of it, above it
        int nRed, nGreen;
    } cases[] = {
        {0.25f, true, false, false, 255, 85},
        {0.5f, true, true, false, 255, 255},
        {1.0f, true, true, true, 0, 255},
    };
    for (const Case& c : cases)
    {
        Clear();
        Hud_fNitro = c.fNitro;
        hud_Draw();
        EXPECT_EQ(c.bBottom, Lit(330, 110)) << c.fNitro;
        EXPECT_EQ(c.bLeft, Lit(304, 140)) << c.fNitro;
        EXPECT_EQ(c.bTop, Lit(320, 190)) << c.fNitro;
        EXPECT_FALSE(Lit(380, 150)) << "nothing right of the centre";
        EXPECT_NEAR(c.nRed, Red(330, 110), 20) << c.fNitro;
        EXPECT_NEAR(c.nGreen, Green(330, 110), 20) << c.fNitro;
    }
}

TEST_F(HudBoard, LapTimesPlacesClocksAndTheFlagsHolder)
{
    StartHud(false, false, false);
    const int time[3] = {1, 2, 3};
    // Before the lap lines exist.
    EXPECT_EQ(-2, hud_LapTime(0, time));
    ASSERT_EQ(0, hud_InitLapDisplay(3));
    struct Case
    {
        unsigned nLap;
        bool bTime;
        int nCode;
    } cases[] = {
        {3, true, -2},
        {0xFFFFFFFFu, true, -2}, // a negative lap is out of range too
        {0, false, -5},
        {0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nCode, hud_LapTime(c.nLap, c.bTime ? time : nullptr)) << c.nLap;
    EXPECT_STREQ("01:02.03", Hud_apLapTimeText[0]->pszString);
    EXPECT_EQ(0, Hud_nLastLapToDisplay);
    // The new line slides in over 30 frames; a time for it again changes its text without sliding it again.
    for (int i = 0; i < 10; i++)
        hud_Work();
    const float part = Hud_LapTimePos[0].Current.p[0];
    EXPECT_GT(part, 0.0f);
    EXPECT_LT(part, 1.0f);
    const int again[3] = {120, 5, 6};
    EXPECT_EQ(0, hud_LapTime(0, again));
    EXPECT_STREQ("99:59.99", Hud_apLapTimeText[0]->pszString) << "100 minutes or more";
    EXPECT_FLOAT_EQ(part, Hud_LapTimePos[0].Current.p[0]);
    for (int i = 0; i < 30; i++)
        hud_Work();
    EXPECT_FLOAT_EQ(1.0f, Hud_LapTimePos[0].Current.p[0]);

    // The place read-out: "1ST" and "/ 12"; a place outside 1-12 shows no place text.
    hud_SetRank(1);
    hud_SetNumRacers(12);
    hud_SetRacersAhead(0);
    hud_Draw();
    EXPECT_STREQ("1^SST^S", Hud_pNth1Text->pszString);
    EXPECT_STREQ("/ 12", Hud_pNth3Text->pszString);
    EXPECT_STREQ("0 CAR ahead", Hud_pRacersAheadText->pszString);
    EXPECT_FALSE(Hud_pNth1Text->nFlags & GAMETEXT_FLAG_HIDDEN);
    hud_SetRank(13);
    hud_Draw();
    EXPECT_STREQ("", Hud_pNth1Text->pszString);

    // The clock: green at 11, yellow and blinking at 10, red at 5; the bomb clock only when shown.
    for (auto [seconds, red, blink] : {std::tuple{11, 16.0f, false}, {10, 220.0f, true}, {5, 230.0f, true}})
    {
        hud_SetClockSeconds(seconds);
        hud_Draw();
        EXPECT_EQ(red, Hud_pClockText->Color.r) << seconds;
        EXPECT_EQ(blink, (Hud_pClockText->nFlags & GAMETEXT_FLAG_BLINK) != 0) << seconds;
    }
    EXPECT_TRUE(Hud_pBombClockText->nFlags & GAMETEXT_FLAG_HIDDEN);
    hud_EnableBombClockDisplay(1);
    hud_SetBombClockSeconds(7);
    hud_Draw();
    EXPECT_STREQ("07", Hud_pBombClockText->pszString);
    EXPECT_FALSE(Hud_pBombClockText->nFlags & GAMETEXT_FLAG_HIDDEN);

    // The flag: from unit 1 to unit 2 spins once (32 steps of 2048) and reads CAR 3.
    Mesh3d_t flagMeshes[2] = {}; // frames without triangles: the icon draws nothing but its label
    void* frames[2] = {&flagMeshes[0], &flagMeshes[1]};
    EXPECT_EQ(-1, hud_Init3dFlag(nullptr, 2));
    void* holes[2] = {&frames[0], nullptr};
    EXPECT_EQ(-2, hud_Init3dFlag(holes, 2));
    ASSERT_EQ(0, hud_Init3dFlag(frames, 2));
    Network_nUnitId = 0;
    hud_SetPlayerWithCTFFlag(1);
    for (int i = 0; i < 40; i++)
        hud_Work();
    ASSERT_EQ(0, Hud_bFlagTurnover);
    hud_SetPlayerWithCTFFlag(2);
    int steps = 0;
    while (Hud_bFlagTurnover && steps < 100)
    {
        hud_Work();
        steps++;
    }
    EXPECT_EQ(32, steps);
    EXPECT_EQ(0, Hud_nFlagXRot);
    hud_Draw();
    EXPECT_STREQ("CAR 3", Hud_pPlayerWithFlagText->pszString);
    hud_SetPlayerWithCTFFlag(0);
    hud_Draw();
    EXPECT_STREQ("YOU!", Hud_pPlayerWithFlagText->pszString);
}

TEST_F(HudBoard, NothingIsDrawnBeforeTheHudStarts)
{
    StartHud(false, true, true);
    hud_Reset();
    ledpanel_DigitsClear();
    Hud_fNitro = 1.0f;
    hud_Draw();
    EXPECT_EQ(LEDPANEL_MODE_CLEAR, ledpanel_ModeGet());
    EXPECT_FALSE(Lit(330, 110));
}

TEST_F(HudBoard, TheDialInKilometresAndTheRowsThatFailStayUnloaded)
{
    StartHud(true, false, false);
    EXPECT_STREQ("TH_RPMS_A20", Hud_Asset[HUD_ASSET_DIAL].szName);
    EXPECT_TRUE(Hud_Asset[HUD_ASSET_DIGITS].nFlags & HUD_ASSET_LOADED);
    EXPECT_EQ(GR_ASPECT_1x1, Hud_Asset[HUD_ASSET_DIGITS].nAspect);
    EXPECT_EQ(GR_ASPECT_2x1, Hud_Asset[HUD_ASSET_DIAL].nAspect);
    EXPECT_FALSE(Hud_Asset[HUD_ASSET_NEEDLE].nFlags & HUD_ASSET_LOADED);
    // With the speed in km/h the dial's row names the km/h dial, which this archive lacks.
    OperatorSettings.bShowMilesPerHour = 0;
    hud_Reset();
    hud_InitHud();
    EXPECT_STREQ("TH_RPMK_A20", Hud_Asset[HUD_ASSET_DIAL].szName);
    EXPECT_FALSE(Hud_Asset[HUD_ASSET_DIAL].nFlags & HUD_ASSET_LOADED);
    OperatorSettings.bShowMilesPerHour = 1;
}
