// Tests of the race HUD drawn over a generated track, checked by its pixels.
//
// The race HUD over a generated track of the demo archive the build writes: every piece shown at once over
// the view from the start (rev counter, speed, gear and shift lamps, nitro gauge and fill, nitro shock,
// damage gauge, place, racers ahead, lap lines, clock, bomb clock, the carried flag and its holder, winner
// banner, score box and endgame grid) kept as a picture, and the pieces' pixels checked: the needle along its
// angle, each speed digit read back from the sheet, the nitro fill's sweep and colour, the clock's colours
// and blink.
#include "console/network.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/hud/hud.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/race/race_local.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/text/text.h"
#include "testsupport/buildpaths.h"
#include "testsupport/worldframe.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using HudRgb = std::array<int, 3>;

// Where a race puts the pieces (race control's HUD start) and where this picture puts the rest.
constexpr float kHudDialX = 0, kHudDialY = 399;       // the rev counter, scale 1: its centre (64, 335)
constexpr float kHudNitroX = 384, kHudNitroY = 399;   // the nitro gauge, scale 0.75: its centre (432, 351)
constexpr float kHudBannerX = 256, kHudBannerY = 120; // the winner banner's centre
constexpr float kHudDialCX = 64, kHudDialCY = 335, kHudNitroCX = 432, kHudNitroCY = 351;

bool HudNear(const HudRgb& a, const HudRgb& b, int tolerance)
{
    for (int i = 0; i < 3; i++)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// The back buffer's pixel at (x, y), y up from the bottom, channels 0..255.
HudRgb HudBack(int x, int y)
{
    const FxU16 p = glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
    return {(p >> 11) * 255 / 31, (p >> 5 & 63) * 255 / 63, (p & 31) * 255 / 31};
}

// The texels of a 256 x 256 texture of 16-bit texels as the open archive stores them, row 0 the picture's
// bottom: empty when it is not such a texture.
std::vector<uint16_t> HudSheet(const char* name)
{
    const R2DirEntry_t* entry = r2file_FindObjectNameInDir(name);
    if (!entry)
        return {};
    R2XDirEntry_t x;
    r2file_ExpandDirEntry(entry, &x);
    std::vector<uint8_t> data(x.nDataSize);
    if (x.nDataSize < 36 || !r2file_ReadRaw(data.data(), x.nDataSize, (long)x.nDiskLoc + 4))
        return {};
    auto word = [&](size_t at)
    { return (uint32_t)data[at] | data[at + 1] << 8 | data[at + 2] << 16 | (uint32_t)data[at + 3] << 24; };
    const size_t start = 36 + 4 * (size_t)word(4);
    if (word(12) != GR_TEXFMT_ARGB_4444 || word(16) != 256 || word(20) != 256 ||
        data.size() < start + 2 * 256 * 256)
        return {};
    std::vector<uint16_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); i++)
        texels[i] = (uint16_t)(data[start + 2 * i] | data[start + 2 * i + 1] << 8);
    return texels;
}

class HudFrame : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
        LaunchResets();
        objects = obsys_StartFrame();
        system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(0));
        mproc_ModuleInit();
        text_ModuleInit();
        stringtab_SetLanguage(0);
        savedMph = OperatorSettings.bShowMilesPerHour;
        savedLanguage = OperatorSettings.nLanguage;
        savedFov = Racer_fBaseFOV;
        savedUnit = Network_nUnitId;
        memcpy(savedMap, Gamenet_anContestantMap, sizeof savedMap);
        OperatorSettings.bShowMilesPerHour = 1;
        OperatorSettings.nLanguage = 0;
        Racer_fBaseFOV = 80.0f;
        Network_nUnitId = 0;
        viewport_InitToFullScreen(3000.0f, (int)(80.0f * 182.04445f));
        hud_ModuleInit();
        ASSERT_EQ(0, hud_InitHud());
        ASSERT_EQ(0, hud_InitLapDisplay(3));
        // The view from between the two front starts, a cab high, down the road.
        const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
        const float yaw = (float)a.nYaw * (2.0f * 3.14159265f / 65536.0f);
        eye = {{(a.Pos.p[0] + b.Pos.p[0]) / 2, (a.Pos.p[1] + b.Pos.p[1]) / 2 + 7,
                (a.Pos.p[2] + b.Pos.p[2]) / 2}};
        const Vec3_t to = {{eye.p[0] + 100 * std::sin(yaw), eye.p[1], eye.p[2] + 100 * std::cos(yaw)}};
        const Vec3_t up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &to, &up);
        mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
    }
    void TearDown() override
    {
        mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
        hud_Reset();
        race_AltGameReset();
        Race_pCurrentRace = nullptr;
        Racer_pPlayer = nullptr;
        OperatorSettings.bShowMilesPerHour = savedMph;
        OperatorSettings.nLanguage = savedLanguage;
        Racer_fBaseFOV = savedFov;
        Network_nUnitId = savedUnit;
        memcpy(Gamenet_anContestantMap, savedMap, sizeof savedMap);
        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
        Stop();
    }

    // The world from the start, then what the main loop draws over it: the draw list (the score and endgame
    // boxes), the HUD, the game texts and the queued quads (unless bare); shown when swap.
    void Frame(bool world, bool swap = true, bool bare = false)
    {
        gutil_ClearFrameBuffer3(0, 0, 0);
        if (world)
        {
            DrawWorld(cam, eye, true);
            fog_Enable(0);
        }
        if (!bare)
        {
            mproc_Dispatch(&Mproc_pDrawList);
            hud_Draw();
            text_gametext_Draw(0);
            text_gametext_Draw(1);
            text_Flush();
        }
        Gameloop_nFrameCounter++;
        if (swap)
            grBufferSwap(0);
    }

    // An alternate game (bombs away) of four humans, the player first with points earned.
    void BombsAway()
    {
        race = {};
        race.nFlags = RACE_FLAG_GAME_TYPE;
        race.nGameType = RACE_GAME_BOMBS_AWAY;
        race.nNumContestants = race.nNumRanked = 4;
        for (int i = 0; i < 4; i++)
        {
            racers[i] = {};
            racers[i].nSlot = (uint8_t)i;
            racers[i].nPlace = racers[i].nRaceByte = (uint8_t)i;
            racers[i].nFlags = RACER_FLAG_HUMAN | RACER_FLAG_STARTED;
            racers[i].nSnatches = (uint16_t)(3 - i);
            race.aContestants[i].pRacer = &racers[i];
            Gamenet_anContestantMap[i] = (uint8_t)i; // contestant i drives at unit i
        }
        Race_pCurrentRace = &race;
        Racer_pPlayer = &racers[0];
        race_AltGameReset();
        race_AddCTFPoints(race_CalcBombPoints(&racers[0]));
    }

    // Pixels of the back buffer's box (x0, y0)-(x1, y1) whose colour is within tolerance of colour.
    static int CountNear(int x0, int y0, int x1, int y1, const HudRgb& colour, int tolerance)
    {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                n += HudNear(HudBack(x, y), colour, tolerance);
        return n;
    }

    unsigned objects = 0;
    void* system = nullptr;
    XfmCamera_t cam{};
    Vec3_t eye{};
    RaceDescription_t race{};
    Racer_t racers[4]{};
    int savedMph = 1, savedLanguage = 0;
    float savedFov = 80.0f;
    uint32_t savedUnit = 0;
    uint8_t savedMap[16] = {};
};

TEST_F(HudFrame, EveryPieceShowsOverTheViewFromTheStart)
{
    BombsAway();
    race_InitScoreBox();
    for (int i = 0; i < 40; i++)
        race_UpdateScoreBox();
    race_BuildEndgameStats();
    // The carried flag's frames as the racers hand them over, and its holder: this cabinet's player.
    void* frames[12];
    for (int k = 0; k < 12; k++)
    {
        char name[12];
        snprintf(name, sizeof name, "GGF_FLAG_H%c", "0123456789AB"[k]);
        ASSERT_TRUE(obsys_ObjectExists(name)) << name;
        frames[k] = obsys_Load(name);
        ASSERT_NE(nullptr, frames[k]) << name;
    }
    ASSERT_EQ(0, hud_Init3dFlag(frames, 12));
    hud_SetPlayerWithCTFFlag(0);

    hud_RPMGaugeGoTo(kHudDialX, kHudDialY, 0, HUD_MOVE_STILL);
    hud_NitroGaugeGoTo(kHudNitroX, kHudNitroY, 0, HUD_MOVE_STILL);
    hud_PlaceGaugeGoTo(392, 285, 0, HUD_MOVE_STILL);
    hud_SetPlaceGaugeScale(0.6f);
    hud_ClockGaugeGoTo(245, 395, 0, HUD_MOVE_STILL);
    hud_FlagIconGoTo(5.6f, -1.0f, 9.0f, 0, HUD_MOVE_STILL);
    hud_WinnerBannerGoTo(kHudBannerX, kHudBannerY, 0, HUD_MOVE_STILL);
    hud_NitroShockGaugeGoTo(300, 240, 0, HUD_MOVE_STILL);
    hud_SetAutoTrans(0);
    hud_SetGear(2);
    hud_SetShiftNowPulse(2);
    hud_SetMPH(88);
    hud_SetRPM(0.6f);
    hud_SetNitro(0.75f);
    hud_SetUnitNitroShock(0.35f);
    hud_SetDamage(0.5f);
    hud_EnableDamageGaugeDisplay(1);
    hud_EnableBombClockDisplay(1);
    hud_SetBombClockSeconds(7);
    hud_SetClockSeconds(42);
    hud_SetRank(1);
    hud_SetNumRacers(12);
    hud_SetRacersAhead(0);
    const int laps[3][3] = {{1, 2, 3}, {0, 59, 87}, {1, 0, 4}};
    for (unsigned lap = 0; lap < 3; lap++)
        ASSERT_EQ(0, hud_LapTime(lap, laps[lap]));
    for (int i = 0; i < 45; i++)
    {
        hud_Work(); // values half-way each frame, the lap lines slide in, the endgame grid grows
        Frame(false, false);
    }
    ASSERT_NE(nullptr, race_ScoreBox());
    ASSERT_NE(nullptr, race_EndgameBox());

    // Each piece's own colour where it stands, counted over the bare view and over the view with the HUD.
    struct Piece
    {
        const char* pszName;
        int anBox[4]; // x0, y0, x1, y1, y up
        HudRgb colour;
        int nTolerance, nAtLeast; // pixels of the colour the piece adds
    } pieces[] = {
        {"the dial's rim", {10, 385, 118, 399}, {192, 192, 200}, 30, 60},
        {"the needle", {40, 340, 64, 390}, {240, 32, 32}, 40, 20},
        {"the speed's digits", {42, 288, 80, 309}, {170, 170, 170}, 50, 40},
        {"the gear lamp 2", {19, 258, 43, 282}, {32, 192, 64}, 50, 20},
        {"the nitro fill at 0.75", {384, 330, 420, 399}, {85, 255, 0}, 50, 150},
        {"the damage fill", {16, 134, 30, 180}, {240, 90, 32}, 60, 80},
        {"the place 1ST", {400, 250, 460, 290}, {0, 255, 24}, 50, 30},
        {"of 12", {450, 250, 505, 280}, {36, 216, 232}, 50, 15},
        {"the last lap line", {420, 180, 510, 215}, {245, 161, 51}, 50, 20},
        {"the earlier lap lines", {420, 190, 510, 235}, {202, 245, 85}, 50, 30},
        {"the racers ahead", {400, 225, 505, 250}, {196, 196, 32}, 50, 20},
        {"the clock at 42", {235, 340, 310, 399}, {16, 220, 16}, 40, 40},
        {"the winner banner", {128, 88, 384, 152}, {240, 192, 32}, 40, 400},
        {"the score box and endgame grid's text", {200, 215, 312, 305}, {255, 255, 255}, 30, 80},
        {"the score box's text", {380, 20, 500, 60}, {255, 255, 255}, 30, 40},
    };
    Frame(true, false, true);
    std::vector<int> bare;
    for (const Piece& p : pieces)
        bare.push_back(CountNear(p.anBox[0], p.anBox[1], p.anBox[2], p.anBox[3], p.colour, p.nTolerance));
    Frame(true, false);
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/race_hud_frame.png";
    for (size_t i = 0; i < std::size(pieces); i++)
    {
        const Piece& p = pieces[i];
        const int shown = CountNear(p.anBox[0], p.anBox[1], p.anBox[2], p.anBox[3], p.colour, p.nTolerance);
        EXPECT_GE(shown - bare[i], p.nAtLeast) << p.pszName << ", picture in " << path;
    }
    grBufferSwap(0);
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    RecordProperty("picture", path);

    // The read-outs' texts as they stand in the picture.
    EXPECT_STREQ("1^SST^S", Hud_pNth1Text->pszString);
    EXPECT_STREQ("/ 12", Hud_pNth3Text->pszString);
    EXPECT_STREQ("0 CAR ahead", Hud_pRacersAheadText->pszString);
    EXPECT_STREQ("01:00.04", Hud_apLapTimeText[2]->pszString);
    EXPECT_STREQ("YOU!", Hud_pPlayerWithFlagText->pszString);
    EXPECT_STREQ("07", Hud_pBombClockText->pszString);
    EXPECT_EQ(race_GetCTFPoints(), race_ShownPoints()) << "the score box caught up with the points";

    // The carried flag: its model drawn where the icon stands, beside its holder's label. The same frame with
    // frames that hold no triangles shows the label alone.
    const int fx = (int)std::lround(256.0f + 5.6f / 9.0f * 256.0f / std::tan(40.0f * 3.14159265f / 180.0f));
    const int fy = (int)std::lround(200.0f - 1.0f / 9.0f * 256.0f / std::tan(40.0f * 3.14159265f / 180.0f));
    Frame(false, false);
    std::vector<HudRgb> withFlag;
    for (int y = fy - 15; y <= fy + 15; y++)
        for (int x = fx - 15; x <= fx + 15; x++)
            withFlag.push_back(HudBack(x, y));
    Mesh3d_t empty[12] = {};
    void* none[12];
    for (int k = 0; k < 12; k++)
        none[k] = &empty[k];
    ASSERT_EQ(0, hud_Init3dFlag(none, 12));
    Frame(false, false);
    int flagPixels = 0;
    size_t at = 0;
    for (int y = fy - 15; y <= fy + 15; y++)
        for (int x = fx - 15; x <= fx + 15; x++)
            flagPixels += !HudNear(withFlag[at++], HudBack(x, y), 8);
    EXPECT_GT(flagPixels, 40) << "the flag's model at (" << fx << ", " << fy << ")";
}

TEST_F(HudFrame, TheNeedleTurnsToItsAngleAndEachSpeedDigitIsItsSheetCell)
{
    hud_RPMGaugeGoTo(kHudDialX, kHudDialY, 0, HUD_MOVE_STILL);
    hud_SetAutoTrans(1);
    // The needle's picture points down from its centre, so that turned by the needle's angle its tip stands a
    // quarter turn before that angle.
    auto red = [](int x, int y)
    {
        const HudRgb p = HudBack(x, y);
        return p[0] > 180 && p[1] < 100 && p[2] < 100;
    };
    for (float rev : {0.0f, 0.5f, 1.0f})
    {
        Hud_fRPMPercent = rev;
        Frame(false, false);
        const double a = (double)((0xE38F - (int)(rev * 32768)) & 0xFFFF) * 2 * M_PI / 65536.0 - M_PI / 2;
        auto along = [&](double angle, double r)
        {
            return red((int)std::lround(kHudDialCX + r * std::cos(angle)),
                       (int)std::lround(kHudDialCY + r * std::sin(angle)));
        };
        EXPECT_TRUE(along(a, 20)) << rev;
        EXPECT_TRUE(along(a, 45)) << rev;
        EXPECT_FALSE(along(a + M_PI, 40)) << rev;
        EXPECT_FALSE(along(a + M_PI / 2, 40)) << rev;
        EXPECT_FALSE(along(a - M_PI / 2, 40)) << rev;
    }

    // Each digit read back: the drawn pixels of a digit's middle against every cell of the sheet, the best
    // match the digit shown.
    const std::vector<uint16_t> texels = HudSheet("TH_NUMS_A20");
    ASSERT_EQ(256u * 256u, texels.size());
    auto ink = [&](float s, float t)
    {
        const int col = std::clamp((int)s, 0, 255), row = std::clamp((int)t, 0, 255);
        const uint16_t v = texels[(size_t)row * 256 + (size_t)col];
        return (v >> 12) >= 8 && ((v >> 8) & 15) >= 8;
    };
    Hud_fRPMPercent = 0.6f; // the needle up and left, clear of the digits
    const float size = 64 * 0.32f, left = kHudDialX + 42, top = kHudDialY - 90;
    for (int speed : {907, 123, 456, 780})
    {
        hud_SetMPH(speed);
        Frame(false, false);
        char text[4];
        snprintf(text, sizeof text, "%03d", speed);
        for (int i = 0; i < 3; i++)
        {
            const float pen = left + (float)i * 0.6f * size;
            int best = -1, bestAgree = -1, total = 0;
            for (int d = 0; d < 10; d++)
            {
                float cell[4];
                hud_DigitCell(d, cell);
                int agree = 0;
                total = 0;
                for (int y = (int)(top - size) + 1; y < (int)top; y++)
                    for (int x = (int)(pen + 5); x <= (int)(pen + 15); x++)
                    {
                        const float s = cell[0] + ((float)x + 0.5f - pen) / size * 64.0f;
                        const float t = cell[3] + ((float)y + 0.5f - (top - size)) / size * 64.0f;
                        const HudRgb p = HudBack(x, y);
                        const bool drawn = std::max({p[0], p[1], p[2]}) > 90;
                        agree += drawn == ink(s, t);
                        total++;
                    }
                if (agree > bestAgree)
                    best = d, bestAgree = agree;
            }
            EXPECT_EQ(text[i] - '0', best) << speed << " digit " << i;
            EXPECT_GE(bestAgree * 100, total * 85) << speed << " digit " << i;
        }
    }
}

TEST_F(HudFrame, TheNitroFillSweepsFromTheBottomInItsColour)
{
    hud_NitroGaugeGoTo(kHudNitroX, kHudNitroY, 0, HUD_MOVE_STILL);
    struct Case
    {
        float fNitro;
        bool bLow, bLeft, bTop; // lit at 240, 200 and 110 degrees about the centre
        HudRgb colour;
    } cases[] = {
        {0.25f, true, false, false, {255, 85, 0}},
        {0.5f, true, true, false, {255, 255, 0}},
        {1.0f, true, true, true, {0, 255, 0}},
    };
    auto at = [](double degrees)
    {
        const double a = degrees * M_PI / 180.0;
        return HudBack((int)std::lround(kHudNitroCX + 34 * std::cos(a)),
                       (int)std::lround(kHudNitroCY + 34 * std::sin(a)));
    };
    for (const Case& c : cases)
    {
        Hud_fNitro = c.fNitro;
        Frame(false, false);
        const bool lit[3] = {c.bLow, c.bLeft, c.bTop};
        const double where[3] = {240, 200, 110};
        for (int i = 0; i < 3; i++)
        {
            const HudRgb p = at(where[i]);
            if (lit[i])
                EXPECT_TRUE(HudNear(p, c.colour, 40)) << c.fNitro << " at " << where[i] << " degrees";
            else
                EXPECT_LT(std::max({p[0], p[1], p[2]}), 110) << c.fNitro << " at " << where[i] << " degrees";
        }
        EXPECT_LT(std::max({at(330)[0], at(330)[1], at(330)[2]}), 110) << "nothing right of the centre";
    }
}

TEST_F(HudFrame, TheClockIsGreenAbove10SecondsYellowTo6AndRedFrom5AndBlinksBelow11)
{
    hud_ClockGaugeGoTo(245, 395, 0, HUD_MOVE_STILL);
    struct Case
    {
        int nSeconds;
        HudRgb colour;
        bool bBlinks;
    } cases[] = {
        {11, {16, 220, 16}, false},
        {10, {220, 220, 16}, true},
        {5, {230, 16, 16}, true},
    };
    for (const Case& c : cases)
    {
        hud_SetClockSeconds(c.nSeconds);
        int full = 0, faint = 0;
        for (int frame = 0; frame < 40; frame++)
        {
            Frame(false, false);
            const int n = CountNear(235, 340, 310, 399, c.colour, 40);
            full += n >= 40;
            faint += n < 5;
        }
        EXPECT_GT(full, 0) << c.nSeconds << " s: never in its colour";
        if (c.bBlinks)
            EXPECT_GT(faint, 0) << c.nSeconds << " s: never blinked off";
        else
            EXPECT_EQ(40, full) << c.nSeconds << " s: not steady";
    }
}
} // namespace
