// Tests of the player's engine heard through its gears.
//
// The player's truck heard through its gears: a development race on the demo archive's generated track with
// the simulated sound chip, the truck driven from rest at full throttle; the chip's output is written as a
// WAV file and read back, and a pitch estimate per 50 ms window of it climbs through each gear, falls at each
// upshift and stays in the top band at the top speed; and a race's impact and announcer stand out of its mix.
#include "gamecore/race/race.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/tests/race_launch.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/glide/glidesim.h"
#include "platform/host/sound.h"
#include "platform/hw/ds1.h"
#include "platform/hw/msr.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/fourier.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int EsRate = 48000;
const int EsWindow = EsRate / 20; // 50 ms
int EsFrameCap;                   // frames of race at most
int EsFramesInTopGear;            // the drive ends this long into the top gear
const int EsTopGear = 3;          // the automatic box's top gear
const double EsSettle = 0.25;     // seconds around a shift in which its low and high points are looked for

// The drive's log: a frame's time on the cabinet's clock, the player's gear and speed then, whether the
// engine's top sample (3) played alone and whether its samples playing held voices.
struct EsFrame
{
    uint64_t ns;
    int gear;
    float speed;
    bool topAlone, voiced;
};
std::vector<EsFrame> EsLog;
int EsTopGearFrames;

// The player: full throttle once the race is green, the steering of the guide driver.
void _EsDrive(void)
{
    Racer_t* player = Racer_pPlayer;
    if (!Race_pCurrentRace || !player)
        return;
    RacerControls_t c = player->Controls;
    carai_GuideControls(player, &c);
    Controls_InputState.fWheel = c.fWheel;
    Controls_InputState.fThrottle = race_TestState(RACE_STATE_GREEN) ? 1.0f : 0.0f;
    Controls_InputState.fBrake = 0.0f;
    // Whether the top sample plays alone (the others silent), at its own pitch or above, and whether every
    // engine sample that plays holds a voice.
    const RacerEngineSound_t* e = player->Sound.aEngine;
    const Sound_t* top = (const Sound_t*)e[3].pSound;
    const bool topAlone = top && top->nHomePitch >= 127 && !e[0].pSound && !e[1].pSound && !e[2].pSound;
    bool voiced = top != nullptr;
    for (int i = 0; i < 4; i++)
        if (const Sound_t* s = (const Sound_t*)e[i].pSound)
            voiced = voiced && (s->nInternalFlags & SOUND_INT_HAS_VOICE);
    EsLog.push_back({plat_ClockNowNs(), player->Controls.nGear, player->pCar->fSpeed, topAlone, voiced});
    if (player->Controls.nGear == EsTopGear)
        EsTopGearFrames++;
    if ((int)EsLog.size() >= EsFrameCap || EsTopGearFrames >= EsFramesInTopGear)
        Gameloop_bKill = 1;
}

// The scripted collision: the player driven flat out by the guide steering until MxSteerAt frames after the
// green light, then with the wheel hard over into a wall; the race ends a second and a half after the truck's
// first impact sound. Each frame notes when the player's own impacts (heard on the seat, pan 200, at least
// priority 254) and the announcer's lines (the voice category) started.
int MxFrames, MxGreen, MxSteerAt, MxImpactFrame;
uint64_t MxGreenNs, MxEndNs;
std::vector<uint64_t> MxImpactNs, MxVoiceNs;
std::vector<const Sound_t*> MxSeen;

void _MxDrive(void)
{
    Racer_t* player = Racer_pPlayer;
    if (++MxFrames > 1800)
        Gameloop_bKill = 1;
    if (!Race_pCurrentRace || !player)
        return;
    const bool green = race_TestState(RACE_STATE_GREEN);
    if (green && MxGreen < 0)
        MxGreen = MxFrames, MxGreenNs = plat_ClockNowNs();
    RacerControls_t c = player->Controls;
    carai_GuideControls(player, &c);
    const bool steer = green && MxFrames - MxGreen >= MxSteerAt;
    Controls_InputState.fWheel = steer ? -1.0f : c.fWheel;
    Controls_InputState.fThrottle = green ? 1.0f : 0.0f;
    Controls_InputState.fBrake = 0.0f;
    std::vector<const Sound_t*> now;
    for (int n = 0; const Sound_t* s = sound_GetListed(n); n++)
    {
        now.push_back(s);
        if (std::find(MxSeen.begin(), MxSeen.end(), s) != MxSeen.end() || !green)
            continue;
        if (s->nSysvolCategory == 5)
            MxVoiceNs.push_back(plat_ClockNowNs());
        else if (steer && s->nSysvolCategory == 2 && s->nPriority >= 254 &&
                 (s->nFlags & SOUND_FLAG_OWN_PAN) && s->nPan == 200)
            MxImpactNs.push_back(plat_ClockNowNs());
    }
    MxSeen = now;
    if (!MxImpactNs.empty() && MxImpactFrame < 0)
        MxImpactFrame = MxFrames;
    if (MxImpactFrame >= 0 && MxFrames - MxImpactFrame >= 45)
    {
        MxEndNs = plat_ClockNowNs();
        Gameloop_bKill = 1;
    }
}

// The pitch of the 50 ms window from sample first of a side: the fundamental whose first three harmonics
// stand highest together in the window's frequencies (the sum of their logarithms), searched from 40 to 600
// Hz in 96 steps an octave. The engine's samples are harmonic loops, so this follows their playback pitch.
double _EsPitch(const std::vector<int16_t>& side, size_t first)
{
    const size_t n = 8192; // the window, Hann-shaped, padded with silence
    std::vector<std::complex<double>> x(n);
    for (int k = 0; k < EsWindow; k++)
        x[k] = side[first + k] * (0.5 - 0.5 * std::cos(2.0 * M_PI * k / (EsWindow - 1)));
    fourier_Transform(x);
    auto magnitude = [&](double hz)
    {
        const double bin = hz * (double)n / EsRate;
        const size_t k = (size_t)bin;
        const double f = bin - (double)k;
        return std::abs(x[k]) * (1.0 - f) + std::abs(x[k + 1]) * f;
    };
    double best = 0.0, bestScore = -1e300;
    for (double f0 = 40.0; f0 < 600.0; f0 *= std::pow(2.0, 1.0 / 96.0))
    {
        double score = 0.0;
        for (int h = 1; h <= 3; h++)
            score += std::log(magnitude(h * f0) + 1.0);
        if (score > bestScore)
        {
            bestScore = score;
            best = f0;
        }
    }
    return best;
}

// A window that catches a voice starting or the pitch sweeping can be taken an octave off; a running median
// of three windows sets such a lone window right before the pitch is judged.
std::vector<double> _EsMedianOfThree(const std::vector<double>& hz)
{
    std::vector<double> out = hz;
    for (size_t i = 1; i + 1 < hz.size(); i++)
    {
        double three[3] = {hz[i - 1], hz[i], hz[i + 1]};
        std::sort(three, three + 3);
        out[i] = three[1];
    }
    return out;
}

class RaceEngineSound : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        plat_PciReset();
        plat_IrqReset();
        plat_IrqSetManualDelivery(0);
        plat_MsrReset(1);
        cpuspeed_Init();
        // The sound chip plays into a WAV file from its first frame on.
        ASSERT_EQ(0, plat_Ds1Install(nullptr));
        const std::string dir = ::testing::TempDir() + "trelvane_race_sounds";
        std::filesystem::create_directories(dir);
        wavPath = dir + "/engine_through_the_gears.wav";
        ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + wavPath).c_str()));
        plat_Ds1StartClock();
        chipStartNs = plat_ClockNowNs();
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        arena.assign(16u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
        network_Enable(0);
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit()); // the general sample banks load here
        audits_SetCriticalData(0, 0, 0, 0);
        ASSERT_EQ(0, sound_LoadAllSysinfo());
        // Every volume profile turned down but for the engines: the truck's engine is heard alone.
        for (SoundSysinfo_t& profile : Sound_aSysinfoProfile)
            for (int category = 1; category < 7; category++)
                profile.aVolume[1 + category] = profile.aVolume[9 + category] = 0;
        // Nothing to see here: the world is not drawn, which keeps the race quick.
        savedDrawWorld = Race_Hooks.pfnCameraDrawWorld;
        Race_Hooks.pfnCameraDrawWorld = nullptr;
        EsLog.clear();
        EsTopGearFrames = 0;
    }
    void TearDown() override
    {
        Race_Hooks.pfnCameraDrawWorld = savedDrawWorld;
        // The race was stopped, not ended: its modules and the world let go of the arena before it goes, and
        // nothing may reach its records afterwards.
        racelaunch_ReleaseRace();
        Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
        sound_Enable(0); // the next test may have no chip: nothing plays into a closed driver
        if (dsound_isInited)
            dsound_UnInitDS();
        plat_Ds1StopClock();
        plat_SoundOutClose();
        plat_Ds1Remove();
        plat_IrqReset();
        plat_PciReset();
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // The first sample of the window around a moment of the cabinet's clock.
    size_t Sample(uint64_t ns) const
    {
        return (size_t)((double)(ns - chipStartNs) * 1e-9 * EsRate);
    }
    TempRoot root;
    LowVector<unsigned char> arena;
    std::string wavPath;
    uint64_t chipStartNs = 0;
    void (*savedDrawWorld)(void) = nullptr;
};

TEST_F(RaceEngineSound, ThePitchClimbsThroughEachGearAndFallsAtEachUpshift)
{
    EsFrameCap = 240; // eight seconds of race at most
    EsFramesInTopGear = 30;
    ASSERT_EQ(1, racelaunch_Start(0, 0, 0));
    racelaunch_Run(_EsDrive);
    dsound_UnInitDS();
    plat_Ds1StopClock();
    plat_SoundOutClose();

    // The gears: from rest (0) to 1 at the green light, then each upshift once, none down.
    std::vector<size_t> changes; // frames at which the gear changed
    for (size_t i = 1; i < EsLog.size(); i++)
        if (EsLog[i].gear != EsLog[i - 1].gear)
        {
            EXPECT_EQ(EsLog[i - 1].gear + 1, EsLog[i].gear) << "frame " << i;
            changes.push_back(i);
        }
    ASSERT_EQ((size_t)EsTopGear, changes.size()) << "the truck went through its gears";
    ASSERT_EQ(EsTopGearFrames, EsFramesInTopGear);

    WavFile wav;
    ASSERT_TRUE(ReadWavFile(wavPath, &wav));
    ASSERT_EQ(EsRate, wav.rate);
    ASSERT_EQ(2, wav.channels);
    std::vector<int16_t> front; // the cabinet's front speakers
    for (size_t i = 0; i < wav.samples.size(); i += 2)
        front.push_back(wav.samples[i]);
    // The chip's output runs up to a chip frame behind the cabinet's clock.
    const size_t end = std::min(front.size(), Sample(EsLog.back().ns));
    ASSERT_GT(front.size() + EsWindow, Sample(EsLog.back().ns)) << "the chip played the whole drive";

    // A pitch per window from the green light to the end of the drive, with the window's centre in seconds.
    struct Window
    {
        double t, hz;
    };
    std::vector<Window> windows;
    std::string seen;
    const double green = (double)(EsLog[changes[0]].ns - chipStartNs) * 1e-9;
    for (size_t first = Sample(EsLog[changes[0]].ns); first + EsWindow <= end; first += EsWindow)
    {
        Window w = {(double)(first + EsWindow / 2) / EsRate, _EsPitch(front, first)};
        windows.push_back(w);
        seen += std::to_string(w.t - green).substr(0, 5) + "s:" + std::to_string((int)w.hz) + " ";
    }
    RecordProperty("pitches", seen);
    std::vector<double> raw;
    for (const Window& w : windows)
        raw.push_back(w.hz);
    raw = _EsMedianOfThree(raw);
    for (size_t i = 0; i < windows.size(); i++)
        windows[i].hz = raw[i];
    auto inSpan = [&](double from, double to)
    {
        std::vector<double> hz;
        for (const Window& w : windows)
            if (w.t >= from && w.t < to)
                hz.push_back(w.hz);
        return hz;
    };

    for (int gear = 1; gear <= EsTopGear; gear++)
    {
        const double from = (double)(EsLog[changes[gear - 1]].ns - chipStartNs) * 1e-9;
        const double to = gear < EsTopGear ? (double)(EsLog[changes[gear]].ns - chipStartNs) * 1e-9
                                           : (double)(EsLog.back().ns - chipStartNs) * 1e-9;
        const std::vector<double> gearHz = inSpan(from, to);
        ASSERT_GE(gearHz.size(), 6u) << "gear " << gear;
        // Through the gear the pitch climbs from its low point after the gear went in to its high point
        // before the gear ends: by more than half an octave, with more steps up than down between them, and
        // each third of the climb higher on average than the one before.
        const auto low =
            std::min_element(gearHz.begin(), gearHz.begin() + std::min<size_t>(gearHz.size(), 6));
        const auto high = std::max_element(low, gearHz.end());
        EXPECT_GT(*high, 1.41 * *low) << "gear " << gear << ": " << seen;
        const std::vector<double> climb(low, high + 1);
        ASSERT_GE(climb.size(), 6u) << "gear " << gear << ": " << seen;
        int up = 0, down = 0;
        for (size_t i = 1; i < climb.size(); i++)
        {
            up += climb[i] > climb[i - 1];
            down += climb[i] < climb[i - 1];
        }
        EXPECT_GT(up, down) << "gear " << gear << ": " << seen;
        double thirds[3] = {0, 0, 0};
        const size_t third = climb.size() / 3;
        for (int k = 0; k < 3; k++)
        {
            const size_t a = k * third, b = k == 2 ? climb.size() : a + third;
            for (size_t i = a; i < b; i++)
                thirds[k] += climb[i] / (double)(b - a);
        }
        EXPECT_LT(thirds[0], thirds[1]) << "gear " << gear << ": " << seen;
        EXPECT_LT(thirds[1], thirds[2]) << "gear " << gear << ": " << seen;
        if (gear == EsTopGear)
            break;
        // At the upshift the pitch falls: the lowest just after it is well under the highest just before.
        const std::vector<double> before = inSpan(to - EsSettle, to), after = inSpan(to, to + EsSettle);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        EXPECT_LT(*std::min_element(after.begin(), after.end()),
                  0.75 * *std::max_element(before.begin(), before.end()))
            << "upshift to " << gear + 1 << ": " << seen;
    }
}
} // namespace

// The player's truck held at full throttle until it has run at its top speed for some seconds, alone on the
// track and then among the cabinet's full field of eleven computer trucks. At the top speed the engine runs
// at the rev limiter of the automatic box's top gear: with the rear tyres on the ground its speed swings by
// 0.16 six times a second about a centre above the top band's lower edge (0.8), so of the five frames of a
// swing three at least sound in the top band, the top sample alone, and at most two dip into the cross-fade
// of the two upper samples, heard at one pitch, 0.86 of the top sample's own at the swing's lowest. So the
// top sample plays alone most of the time, the median pitch is at or above the top sample's own and never
// down at an idle pitch (heard in the chip's output from the race alone); and among the field its samples
// keep their voices, the other trucks' sounds and the thumps and impacts of every truck notwithstanding.
TEST_F(RaceEngineSound, AtTopSpeedTheEngineSoundsInItsTopBandAloneAndAmongAFullField)
{
    const double topSampleHz = 170.0; // the demo archive's top engine loop of truck 0's family
    for (const int drones : {0, 11})
    {
        SCOPED_TRACE(std::to_string(drones) + " computer trucks");
        EsLog.clear();
        EsTopGearFrames = 0;
        EsFrameCap = 900;
        EsFramesInTopGear = 330; // eleven seconds in the top gear, most of them at the top speed
        ASSERT_EQ(1, racelaunch_Start(0, 0, drones));
        racelaunch_Run(_EsDrive);
        racelaunch_ReleaseRace();
        ASSERT_EQ(EsTopGearFrames, EsFramesInTopGear) << "the truck reached its top gear";

        // The frames at the top speed: from a second after the truck first came within 2 % of the fastest it
        // held for two seconds (a shove from another truck or a landing is not its top speed).
        const size_t hold = 60;
        float fastest = 0.0f;
        for (size_t i = 0; i + hold <= EsLog.size(); i++)
        {
            float held = EsLog[i].speed;
            for (size_t k = i; k < i + hold; k++)
                held = std::min(held, EsLog[k].speed);
            fastest = std::max(fastest, held);
        }
        size_t first = 0;
        while (first < EsLog.size() && EsLog[first].speed < 0.98f * fastest)
            first++;
        first += 30;
        ASSERT_LT(first + 150, EsLog.size()) << "five seconds at the top speed";
        int frames = 0, alone = 0, voiced = 0;
        for (size_t i = first; i < EsLog.size(); i++)
            frames++, alone += EsLog[i].topAlone, voiced += EsLog[i].voiced;
        EXPECT_GT(2 * alone, frames) << "the top sample alone in " << alone << " of " << frames;
        EXPECT_GE(20 * voiced, 19 * frames)
            << "the engine's samples hold voices in " << voiced << " of " << frames;
        if (drones)
            break;

        // Heard alone: the pitch of the chip's output.
        plat_SoundOutClose();
        WavFile wav;
        ASSERT_TRUE(ReadWavFile(wavPath, &wav));
        ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + wavPath + ".2").c_str()));
        std::vector<int16_t> front;
        for (size_t i = 0; i < wav.samples.size(); i += 2)
            front.push_back(wav.samples[i]);
        std::vector<double> hz;
        std::string seen;
        const size_t end = std::min(front.size(), Sample(EsLog.back().ns));
        for (size_t at = Sample(EsLog[first].ns); at + EsWindow <= end; at += EsWindow)
        {
            hz.push_back(_EsPitch(front, at));
            seen += std::to_string((int)hz.back()) + " ";
        }
        RecordProperty("pitches", seen);
        ASSERT_GE(hz.size(), 50u);
        // Each dip of the swing starts the lower sample of the cross-fade again.
        hz = _EsMedianOfThree(hz);
        std::sort(hz.begin(), hz.end());
        EXPECT_GT(hz[hz.size() / 2], 0.97 * topSampleHz) << "the median window in the top band: " << seen;
        EXPECT_GT(hz[hz.size() / 10], 0.75 * topSampleHz) << "nine windows of ten far above idle: " << seen;
    }
}

// A race among the cabinet's full field with everything heard, as the race's volume profiles mix it: the
// player drives flat out for 24 seconds, in which it picks up nitro and the announcer reminds it of the
// unused nitro, then steers hard into a wall. In the chip's output the 50 ms windows where the impact and the
// announcer's line start stand out of the race's mix by more than 6 dB over its median window, each on the
// speakers it is meant for: the player's own impacts on the seat speaker (pan 200), the announcer on the
// front speakers.
TEST_F(RaceEngineSound, AnImpactAndTheAnnouncerStandOutOfTheMix)
{
    ASSERT_EQ(0, sound_LoadAllSysinfo()); // every category heard
    MxFrames = 0;
    MxGreen = MxImpactFrame = -1;
    MxSteerAt = 720;
    MxEndNs = 0;
    MxImpactNs.clear();
    MxVoiceNs.clear();
    MxSeen.clear();
    ASSERT_EQ(1, racelaunch_Start(0, 0, 11));
    racelaunch_Run(_MxDrive);
    dsound_UnInitDS();
    plat_Ds1StopClock();
    plat_SoundOutClose();
    ASSERT_FALSE(MxImpactNs.empty()) << "the truck hit the wall";
    ASSERT_FALSE(MxVoiceNs.empty()) << "the announcer spoke";
    ASSERT_GT(MxEndNs, MxGreenNs);

    WavFile wav;
    ASSERT_TRUE(ReadWavFile(wavPath, &wav));
    // The level of each 50 ms window of a speaker's output from the green light on, in dB: the left output
    // (side 0) feeds the cabinet's front speakers, the right (1) the seat speaker.
    const size_t from = Sample(MxGreenNs), to = std::min(wav.samples.size() / 2, Sample(MxEndNs));
    auto levels = [&](int side)
    {
        std::vector<double> level;
        for (size_t at = from; at + EsWindow <= to; at += EsWindow)
        {
            double e = 0.0;
            for (size_t i = at; i < at + EsWindow; i++)
                e += (double)wav.samples[2 * i + side] * wav.samples[2 * i + side];
            level.push_back(10.0 * std::log10(e / EsWindow + 1.0));
        }
        return level;
    };
    // How far the loudest of the four windows from a sound's start on (its attack may come a chip frame late)
    // stands over the race's median window on that speaker.
    auto standOut = [&](int side, uint64_t ns)
    {
        std::vector<double> level = levels(side), sorted = level;
        std::sort(sorted.begin(), sorted.end());
        const size_t w = (Sample(ns) - from) / EsWindow;
        double best = -1e30;
        for (size_t k = w; k < w + 4 && k < level.size(); k++)
            best = std::max(best, level[k]);
        return best - sorted[sorted.size() / 2];
    };
    ASSERT_GT((to - from) / EsWindow, 200u);
    // The player's own impact on the seat speaker it is panned to; the announcer on the front speakers.
    const double impact = standOut(1, MxImpactNs.front()), voice = standOut(0, MxVoiceNs.front());
    RecordProperty("impact_over_median_dB", std::to_string(impact));
    RecordProperty("announcer_over_median_dB", std::to_string(voice));
    EXPECT_GT(impact, 6.0) << "the impact on the seat speaker";
    EXPECT_GT(voice, 6.0) << "the announcer's line on the front speakers";
}

namespace
{
// The wall drive: the guide driver drives the player round Alpine Air against eleven computer trucks for a
// lap's time, or on until its third wall impact from a knock up; each frame notes the player's own wall
// impacts that started (heard on the seat, pan 200) with their sample: the surfaces' tap, knock, bang and
// crash.
const uint32_t WiTap = 0x494D5730, WiCrash = 0x494D5733;
const int WiLapFrames = 1650; // about a lap of Alpine Air
int WiFrames, WiThirdFrame;   // frames driven; the frame of the third knock up or harder, -1 before
uint64_t WiGreenNs, WiEndNs;
struct WiImpact
{
    uint64_t ns;
    uint32_t sample;
};
std::vector<WiImpact> WiImpacts;
std::vector<const Sound_t*> WiSeen;

void _WiDrive(void)
{
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (!Race_pCurrentRace || !player)
        return;
    const bool green = race_TestState(RACE_STATE_GREEN);
    if (!green)
        return;
    if (!WiGreenNs)
        WiGreenNs = plat_ClockNowNs();
    std::vector<const Sound_t*> now;
    for (int n = 0; const Sound_t* s = sound_GetListed(n); n++)
    {
        now.push_back(s);
        if (std::find(WiSeen.begin(), WiSeen.end(), s) != WiSeen.end())
            continue;
        if (s->nSampleId >= WiTap && s->nSampleId <= WiCrash && s->nPriority >= 254 &&
            (s->nFlags & SOUND_FLAG_OWN_PAN) && s->nPan == 200)
            WiImpacts.push_back({plat_ClockNowNs(), s->nSampleId});
    }
    WiSeen = now;
    // A lap's time, and on until a second after the third knock up or harder (the race's contacts decide
    // how many there are), three laps' time at most.
    const int hard = (int)std::count_if(WiImpacts.begin(), WiImpacts.end(),
                                        [](const WiImpact& hit) { return hit.sample > WiTap; });
    if (hard >= 3 && WiThirdFrame < 0)
        WiThirdFrame = WiFrames;
    ++WiFrames;
    if (WiFrames >= WiLapFrames * 3 ||
        (WiFrames >= WiLapFrames && WiThirdFrame >= 0 && WiFrames > WiThirdFrame + 30))
    {
        WiEndNs = plat_ClockNowNs();
        Gameloop_bKill = 1;
    }
}

// A lap's time (or more, until three of them are heard) of a race against the full field, every category
// heard: each of the player's wall impacts from a knock up stands out of the race's mix on the seat speaker
// by more than 6 dB over the median 50 ms window, as the announcer's lines do; a tap, the lightest touch, is
// heard over it (by more than 2 dB).
TEST_F(RaceEngineSound, EveryWallImpactFromAKnockUpStandsOutOfTheMix)
{
    ASSERT_EQ(0, sound_LoadAllSysinfo()); // every category heard
    WiFrames = 0;
    WiThirdFrame = -1;
    WiGreenNs = WiEndNs = 0;
    WiImpacts.clear();
    WiSeen.clear();
    ASSERT_EQ(1, racelaunch_Start(7, 0, 11));
    racelaunch_Run(_WiDrive);
    dsound_UnInitDS();
    plat_Ds1StopClock();
    plat_SoundOutClose();
    ASSERT_GT(WiEndNs, WiGreenNs) << "the lap's time was driven";

    WavFile wav;
    ASSERT_TRUE(ReadWavFile(wavPath, &wav));
    const size_t from = Sample(WiGreenNs), to = std::min(wav.samples.size() / 2, Sample(WiEndNs));
    std::vector<double> level;
    for (size_t at = from; at + EsWindow <= to; at += EsWindow)
    {
        double e = 0.0;
        for (size_t i = at; i < at + EsWindow; i++)
            e += (double)wav.samples[2 * i + 1] * wav.samples[2 * i + 1];
        level.push_back(10.0 * std::log10(e / EsWindow + 1.0));
    }
    ASSERT_GT(level.size(), 600u);
    std::vector<double> sorted = level;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    int heard[4] = {0, 0, 0, 0};
    std::string seen;
    for (const WiImpact& hit : WiImpacts)
    {
        const size_t w = (Sample(hit.ns) - from) / EsWindow;
        double best = -1e30;
        for (size_t k = w; k < w + 4 && k < level.size(); k++)
            best = std::max(best, level[k]);
        const int kind = (int)(hit.sample - WiTap);
        heard[kind]++;
        const double over = best - median;
        seen += " " + std::to_string(kind) + ":" + std::to_string(over).substr(0, 4);
        EXPECT_GT(over, kind == 0 ? 2.0 : 6.0)
            << "impact " << kind << " (0 tap .. 3 crash) at " << (double)(hit.ns - WiGreenNs) * 1e-9 << " s";
    }
    RecordProperty("impacts_over_median_dB", seen);
    EXPECT_GE(heard[1] + heard[2] + heard[3], 3) << "wall impacts from a knock up:" << seen;
}
} // namespace
