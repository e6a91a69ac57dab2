// Tests that the ground under the player's truck is lit on every track.
//
// The ground as a player sees it: a lap of a race the selection screens start, on every track of the demo
// archive, its chase view drawn every so many frames; the ground below the player's truck is lit in every
// picture (it once drew black wherever no headlight or lamp fell on it). One picture of each track is kept.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "platform/sys/sanitizer.h"
#include "testsupport/buildpaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr int kRgEvery = 40;        // frames between drawn pictures
constexpr int kRgSettle = 150;      // frames after the green light before the first picture counts
constexpr int kRgCap = 30 * 60 * 3; // frames at the most for the lap
constexpr int kRgTruckLeft = 170;   // the player's truck stands between these columns
constexpr int kRgTruckRight = 342;
constexpr int kRgBandTop = 300; // the band of ground below it: rows from the top
constexpr int kRgDark = 24;     // a pixel whose red, green and blue (0..255) sum to less is black

struct RgSeen
{
    int frames = 0, greenFrame = -1;
    int pictures = 0;     // pictures looked at
    int darkPictures = 0; // of which the band was more than a quarter black
    int worstDark = 0;    // the most black pixels of the band in one picture
    int worstFrame = -1;  // and its frame
    int band = 0;         // the band's pixels
    bool lapped = false;  // the player completed its first lap
    std::string kept;     // the picture kept
    std::string darkest;  // the picture of the darkest ground
    int track = 0;
    void (*drawWorld)(void) = nullptr;
} RgNow;

// The world drawn (and the board filled) on every kRgEvery-th frame only.
void _RgDrawSometimes(void)
{
    const bool draw = RgNow.frames % kRgEvery == 0;
    glidesim_SetFill(draw);
    if (draw && RgNow.drawWorld)
        RgNow.drawWorld();
}

// Black pixels of the ground band of the picture shown.
int _RgDarkInBand(void)
{
    int dark = 0;
    for (int row = kRgBandTop; row < 400; row++)
        for (int x = 0; x < 512; x++)
        {
            if (x >= kRgTruckLeft && x < kRgTruckRight)
                continue;
            const unsigned p = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - row);
            const int r = (int)((p >> 11) & 31) * 255 / 31, g = (int)((p >> 5) & 63) * 255 / 63,
                      b = (int)(p & 31) * 255 / 31;
            dark += r + g + b < kRgDark;
        }
    return dark;
}

void _RgWatch(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Hud_bHudInitialized = 0; // the HUD draws nothing over the ground
    if (++RgNow.frames >= kRgCap)
        Gameloop_bKill = 1;
    if (RgNow.greenFrame < 0 && race_TestState(RACE_STATE_GREEN))
        RgNow.greenFrame = RgNow.frames;
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (player && player->nLap == 1 && !RgNow.lapped)
    {
        RgNow.lapped = true;
        Gameloop_bKill = 1;
    }
    // The frame before was drawn: its picture is the one shown.
    if (RgNow.greenFrame < 0 || RgNow.frames - RgNow.greenFrame < kRgSettle || (RgNow.frames - 1) % kRgEvery)
        return;
    const int dark = _RgDarkInBand();
    RgNow.pictures++;
    RgNow.darkPictures += dark * 4 > RgNow.band;
    const std::string dir = buildpaths_Binary("pictures"),
                      name = "/race_ground_track" + std::to_string(RgNow.track);
    std::filesystem::create_directories(dir);
    if (dark > RgNow.worstDark)
    {
        RgNow.worstDark = dark, RgNow.worstFrame = RgNow.frames - 1;
        RgNow.darkest = dir + name + "_darkest.png";
        glidesim_WritePng(RgNow.darkest.c_str());
    }
    if (RgNow.pictures == 12)
    {
        RgNow.kept = dir + name + ".png";
        glidesim_WritePng(RgNow.kept.c_str());
    }
}

// A cabinet of its own for each track, the world view drawn now and then.
class RaceGround : public LowTestWithParam<int>
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, racelaunch_PowerOn(root, arena));
        drawWorld = Race_Hooks.pfnCameraDrawWorld;
    }
    void TearDown() override
    {
        Race_Hooks.pfnCameraDrawWorld = drawWorld;
        racelaunch_ReleaseRace();
        racelaunch_PowerOff();
    }
    TempRoot root;
    LowVector<unsigned char> arena;
    void (*drawWorld)(void) = nullptr;
};

TEST_P(RaceGround, TheGroundBelowThePlayersTruckIsLitInEveryPictureOfALap)
{
    const int track = GetParam();
    if (PLAT_ASAN && track != 2 && track != 13)
        GTEST_SKIP() << "under the sanitizer two tracks are looked at (a day's and a night's)";
    RgNow = RgSeen{};
    RgNow.track = track;
    RgNow.drawWorld = drawWorld;
    RgNow.band = (400 - kRgBandTop) * (512 - (kRgTruckRight - kRgTruckLeft));
    Race_Hooks.pfnCameraDrawWorld = _RgDrawSometimes;
    racelaunch_FromSelection(track, 0, 0); // alone: no truck comes between the camera and the ground
    racelaunch_Run(_RgWatch);
    Race_Hooks.pfnCameraDrawWorld = nullptr;
    glidesim_SetFill(1);
    EXPECT_TRUE(RgNow.lapped) << "the player lapped the track within " << kRgCap << " frames";
    EXPECT_GT(RgNow.pictures, 8);
    EXPECT_EQ(0, RgNow.darkPictures) << "pictures whose ground was more than a quarter black; the darkest "
                                     << RgNow.worstDark << " of " << RgNow.band << " pixels at frame "
                                     << RgNow.worstFrame << "; " << RgNow.darkest;
    printf("track %d: %d pictures, the darkest with %d of %d ground pixels black; %s\n", track,
           RgNow.pictures, RgNow.worstDark, RgNow.band, RgNow.kept.c_str());
}

std::string _RgTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceGround, ::testing::Range(0, RACE_NUM_TRACKS), _RgTrackName);
} // namespace
