// Tests of demo scripts and the camera moves they make.
//
// Demo scripts: the keyframe object's checks, keyframe flags turned into demo-camera settings, the racer
// followed and its number clamped, the heading the shorter way round, and the keyframes stepped by the
// frame counter with their signals.
#include "gamecore/frontend/demscript.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/framework/race.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/race/race.h"
#include "platform/sys/le.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// A keyframe as the tests fill it in, which ScriptObject turns into bytes. Its fields default to
// zero, so a test sets just the ones it is about. Two untouched keys both stand at frame 0, and
// the check accepts that.
struct ScriptKey_s
{
    int32_t frame = 0;
    uint32_t flags = 0;
    float lookAt[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float distance = 0, heading = 0, elevation = 0, smoothing = 0;
    int32_t lock[3] = {0, 0, 0};
    int32_t signal = 0, a = 0, b = 0;
};

// The float travels as its bit pattern, so NaN, infinity and the follow-racer marker reach the
// object unchanged.
void PutFloat(uint8_t* p, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    le_Put32(p, bits);
}

// A script object as the archive holds it.
std::vector<uint8_t> ScriptObject(const std::vector<ScriptKey_s>& keys)
{
    // A 32-bit count comes first, then one block of DEMSCRIPT_KEYFRAME_BYTES per key. The zero
    // fill matters, because bytes between the fields written below are never set otherwise.
    std::vector<uint8_t> b(4 + DEMSCRIPT_KEYFRAME_BYTES * keys.size(), 0);
    le_Put32(b.data(), (uint32_t)keys.size());
    for (size_t k = 0; k < keys.size(); k++)
    {
        uint8_t* p = b.data() + 4 + DEMSCRIPT_KEYFRAME_BYTES * k;
        const ScriptKey_s& s = keys[k];
        le_Put32(p, (uint32_t)s.frame);
        le_Put32(p + 4, s.flags);
        // Three vectors are written in one pass: look-at at bytes 8 to 19, offset at 24 to 35,
        // locks at 44 to 55. The words at 20 and 40 belong to none of them and stay zero.
        for (int i = 0; i < 3; i++)
        {
            PutFloat(p + 8 + 4 * i, s.lookAt[i]);
            PutFloat(p + 24 + 4 * i, s.offset[i]);
            le_Put32(p + 44 + 4 * i, (uint32_t)s.lock[i]);
        }
        PutFloat(p + 36, s.distance);
        PutFloat(p + 56, s.heading);
        PutFloat(p + 60, s.elevation);
        PutFloat(p + 68, s.smoothing);
        le_Put32(p + 76, (uint32_t)s.signal);
        le_Put32(p + 80, (uint32_t)s.a);
        le_Put32(p + 84, (uint32_t)s.b);
    }
    return b;
}

// The marker that goes into lookAt[0] in place of an x coordinate. It is a bit pattern, not a
// number, so it must be copied and not converted.
float FollowRacer()
{
    float f;
    uint32_t bits = DEMSCRIPT_FOLLOW_RACER;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// Global because the callback gets no context pointer to reach the fixture through. SetUp empties
// it for each test.
std::vector<std::vector<int>> g_ScriptSignals;

// The frame counter is stored beside the signal, so a test can tell on which frame it was sent and
// not just that it was.
void _OnScriptSignal(int code, int a, int b)
{
    g_ScriptSignals.push_back({code, a, b, (int)Gameloop_nFrameCounter});
}

class Demscript : public LowTest
{
  protected:
    void SetUp() override
    {
        // The arena is static and outlives each test, while the heap on it is started afresh here,
        // before the object system and the camera.
        static LowVector<uint8_t> s_arena(1u << 20);
        gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0);
        obsys_ModuleInit();
        democam_ModuleInit();
        democam_demoMode = 1;
        race = RaceDescription_t{};
        race.nNumContestants = 3;
        for (int i = 0; i < 3; i++)
        {
            worldob_Init(&obs[i]);
            // The racers stand at x 0, 10 and 20, so an x coordinate alone tells which of them the
            // camera took.
            obs[i].Orient.Pos = {{10.0f * (float)i, 0.0f, 5.0f}};
            obs[i].Orient.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            racers[i] = Racer_t{};
            racers[i].pWorldOb = &obs[i];
            race.aContestants[i].pRacer = &racers[i];
        }
        // The race lives in the fixture and dies with the test, so TearDown must put the earlier
        // pointer back.
        saved = Race_pCurrentRace;
        Race_pCurrentRace = &race;
        g_ScriptSignals.clear();
        Gameloop_nFrameCounter = 0;
    }
    void TearDown() override
    {
        Race_pCurrentRace = saved;
        democam_demoMode = 0; // the demo camera's module start's mode: the tests after run no demo race
    }
    void Load(const std::vector<ScriptKey_s>& keys)
    {
        // The bytes are kept in the fixture, so they last for the whole test even if the loader
        // points into them.
        object = ScriptObject(keys);
        // A failed ASSERT leaves this helper only. The test that called Load still goes on.
        ASSERT_EQ((int)keys.size(), demscript_LoadScript(object.data(), (unsigned)object.size()));
    }
    static DemocamSetting_t& Setting(int n)
    {
        return Democam_aSetting[n];
    }

    RaceDescription_t race;
    Racer_t racers[3];
    WorldOb_t obs[3];
    RaceDescription_t* saved = nullptr;
    std::vector<uint8_t> object;
};
} // namespace

TEST_F(Demscript, RefusesAnObjectThatBreaksARule)
{
    const std::vector<uint8_t> good = ScriptObject({ScriptKey_s{}, ScriptKey_s{}});
    EXPECT_EQ(2, demscript_Check(good.data(), (unsigned)good.size()));
    EXPECT_EQ(-1, demscript_Check(good.data(), 4)) << "count 2 in a 4-byte object";
    std::vector<uint8_t> longer = good;
    // One spare byte is enough for a refusal: the size must match the count exactly.
    longer.push_back(0);
    EXPECT_EQ(-1, demscript_Check(longer.data(), (unsigned)longer.size()));
    std::vector<uint8_t> huge = good;
    le_Put32(huge.data(), 0x01AF286Cu); // 4 + 152 x count wraps to the size in 32 bits
    EXPECT_EQ(-1, demscript_Check(huge.data(), (unsigned)huge.size()));
    // Three bytes cannot even hold the count.
    EXPECT_EQ(-1, demscript_Check(good.data(), 3));

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row_s
    {
        // Each row spoils one field of the second key. No row sets a flag, so the check must judge
        // the values even where no flag puts them to use.
        ScriptKey_s second;
    } rows[5];
    rows[0].second.frame = -1;                      // before the first
    rows[1].second.frame = DEMSCRIPT_MAX_FRAME + 1; // over ten minutes
    rows[2].second.lookAt[1] = nan;                 // the racer number
    rows[3].second.heading = inf;
    rows[4].second.distance = 3e38f; // finite, but the camera's sums would overflow
    ScriptKey_s first;
    first.frame = 0;
    for (const Row_s& r : rows)
    {
        const std::vector<uint8_t> bad = ScriptObject({first, r.second});
        EXPECT_EQ(-1, demscript_Check(bad.data(), (unsigned)bad.size()));
    }
    // The mode is put at 1 so that the 2 below can only come from the refused load.
    democam_demoMode = 1;
    const std::vector<uint8_t> bad = ScriptObject({first, rows[2].second});
    EXPECT_EQ(-1, demscript_LoadScript(bad.data(), (unsigned)bad.size()));
    EXPECT_EQ(2, democam_demoMode) << "a refused script counts as missing";
    EXPECT_EQ(nullptr, demscript_Frames);
}

TEST_F(Demscript, TurnsKeyframeFlagsIntoDemoCameraSettings)
{
    ScriptKey_s k;
    k.flags =
        DEMSCRIPT_LOOKAT | DEMSCRIPT_DISTANCE | DEMSCRIPT_ELEVATION | DEMSCRIPT_HEADING | DEMSCRIPT_SMOOTHING;
    k.lookAt[0] = 7.0f;
    k.distance = 44.0f;
    k.elevation = 30.0f;
    k.heading = 90.0f;
    k.smoothing = 0.25f;
    Load({k});
    demscript_SetCamState(&demscript_Frames[0], 1); // one frame is at once
    EXPECT_EQ(44.0f, Setting(DEMOCAM_DISTANCE).Cur.f);
    // Elevation 30 becomes pitch 90 - 30 = 60 degrees. Angles are held in 65536ths of a turn,
    // 182.04445 to a degree, so 60 degrees gives 10922 after truncation and a heading of 90 gives
    // 16384.
    EXPECT_EQ((int)(60.0f * 182.04445f), Setting(DEMOCAM_PITCH).Cur.i);
    EXPECT_EQ(16384, Setting(DEMOCAM_HEADING).Cur.i);
    EXPECT_EQ(0.25f, Setting(DEMOCAM_FOLLOW).Cur.f);
    // The look-at setting holds a pointer to a position, not the position itself, so it is tested
    // for null before it is read.
    ASSERT_NE(nullptr, Setting(DEMOCAM_LOOKAT).Cur.p);
    EXPECT_EQ(7.0f, Setting(DEMOCAM_LOOKAT).Cur.p->p[0]);
    EXPECT_EQ(nullptr, demscript_curTarget);

    // Both the Y and Z lock flags are set but only lock[1] is non-zero, so Y is held and Z is not:
    // the flag selects the lock, the value switches it.
    k.flags = DEMSCRIPT_LOCK_Y | DEMSCRIPT_LOCK_Z | DEMSCRIPT_SMOOTHING;
    k.lock[1] = 1;
    k.smoothing = 1.0f;
    Load({k});
    demscript_SetCamState(&demscript_Frames[0], -1);
    EXPECT_EQ(DEMOCAM_HOLD_EYE_Y | DEMOCAM_RESTART_BODY, demscript_demoCamFlags);
    EXPECT_EQ((int)demscript_demoCamFlags, Setting(DEMOCAM_FLAGS).Cur.i);
}

TEST_F(Demscript, FollowsTheRacerItNamesWithinTheRace)
{
    // The rows fit one rule: a number above 0 and up to count - 1 is truncated, so 0.5 gives 0.
    // Anything else becomes 1, then is limited to the last racer. Thus 2.9 of 3 is over 2 and
    // gives 1, 1.0 of 1 gives 0, and an empty race gives 0.
    struct Row_s
    {
        float r;
        int count, index;
    } rows[] = {{2.0f, 3, 2},  {2.9f, 3, 1}, {0.0f, 3, 1}, {-4.0f, 3, 1}, {3.0f, 3, 1},
                {1e30f, 3, 1}, {5.0f, 0, 0}, {0.5f, 3, 0}, {1.0f, 1, 0}};
    for (const Row_s& r : rows)
        EXPECT_EQ(r.index, demscript_RacerIndex(r.r, r.count)) << r.r << " of " << r.count;

    ScriptKey_s k;
    k.flags = DEMSCRIPT_LOOKAT | DEMSCRIPT_OFFSET | DEMSCRIPT_HEADING;
    k.lookAt[0] = FollowRacer();
    // With the marker in lookAt[0], this field is the racer number: racer 2, who stands at x 20.
    k.lookAt[1] = 2.0f;
    k.offset[1] = 3.0f;
    Load({k});
    const uint32_t headingBefore = (uint32_t)Setting(DEMOCAM_HEADING).Cur.i;
    demscript_SetCamState(&demscript_Frames[0], 0);
    EXPECT_EQ(&racers[2], demscript_curTarget);
    ASSERT_NE(nullptr, Setting(DEMOCAM_LOOKAT).Cur.p);
    EXPECT_EQ(20.0f, Setting(DEMOCAM_LOOKAT).Cur.p->p[0]);
    EXPECT_EQ(3.0f, demscript_curTargetOffset.p[1]);
    EXPECT_EQ(headingBefore, (uint32_t)Setting(DEMOCAM_HEADING).Cur.i)
        << "a followed racer sets it each frame";
}

TEST_F(Demscript, TurnsTheHeadingTheShorterWay)
{
    // From 350 to 10 the shorter way is +20, not -340. A quarter of it is 5, giving 355.
    EXPECT_FLOAT_EQ(355.0f, demscript_InterpolateHeading(350.0f, 10.0f, 1, 4));
    EXPECT_FLOAT_EQ(370.0f, demscript_InterpolateHeading(350.0f, 10.0f, 4, 4)); // 10 degrees, a turn on
    EXPECT_FLOAT_EQ(5.0f, demscript_InterpolateHeading(10.0f, 350.0f, 1, 4));
    // The way is -20 and a quarter of it gives -5, which comes back as 355. A result below zero is
    // lifted by a turn, while the 370 above is left as it is.
    EXPECT_FLOAT_EQ(355.0f, demscript_InterpolateHeading(0.0f, 340.0f, 1, 4));
    EXPECT_FLOAT_EQ(135.0f, demscript_InterpolateHeading(90.0f, 180.0f, 1, 2));
}

TEST_F(Demscript, StepsTheKeyframesByTheFrameCounterAndSendsTheirSignals)
{
    ScriptKey_s k0, k1, k2;
    k0.flags = DEMSCRIPT_DISTANCE | DEMSCRIPT_SIGNAL;
    k0.distance = 40.0f;
    k0.signal = 3;
    // Two 16-bit halves in one argument, 7 and 5. The callback must receive the word whole.
    k0.a = (7 << 16) | 5;
    k0.b = 9;
    k1.frame = 30;
    k1.flags = DEMSCRIPT_DISTANCE | DEMSCRIPT_SIGNAL;
    k1.distance = 70.0f;
    k1.signal = 4;
    k2.frame = 60;
    k2.flags = DEMSCRIPT_DISTANCE;
    k2.distance = 10.0f;
    Load({k0, k1, k2});
    demscript_Work(); // frame counter 0: nothing
    EXPECT_TRUE(g_ScriptSignals.empty());
    demscript_RegisterSignalCB(_OnScriptSignal);
    // The counter runs one ahead of the script: keyframes at 0, 30 and 60 are reached at counter
    // values 1, 31 and 61.
    Gameloop_nFrameCounter = 1;
    demscript_Work();
    EXPECT_EQ((std::vector<std::vector<int>>{{3, (7 << 16) | 5, 9, 1}}), g_ScriptSignals);
    EXPECT_EQ(40.0f, Setting(DEMOCAM_DISTANCE).Start.f) << "keyframe 0 at once, then the move to keyframe 1";
    EXPECT_EQ(70.0f, Setting(DEMOCAM_DISTANCE).End.f);
    EXPECT_EQ(30, Setting(DEMOCAM_DISTANCE).nDuration);
    // The counter is fed one value at a time, as the game loop would do it.
    for (unsigned f = 2; f <= 31; f++)
    {
        Gameloop_nFrameCounter = f;
        demscript_Work();
    }
    EXPECT_EQ(1, demscript_curFramesIndex);
    // Exactly two signals also means that keyframe 0 did not send its own again on the frames
    // between.
    ASSERT_EQ(2u, g_ScriptSignals.size());
    EXPECT_EQ((std::vector<int>{4, 0, 0, 31}), g_ScriptSignals[1]);
    // Reaching keyframe 1 already starts the move to keyframe 2, so the end value is now 10.
    EXPECT_EQ(10.0f, Setting(DEMOCAM_DISTANCE).End.f);
    EXPECT_EQ(1, democam_demoMode);
    for (unsigned f = 32; f <= 61; f++)
    {
        Gameloop_nFrameCounter = f;
        demscript_Work();
    }
    // The last keyframe is reached at 61 with the mode still 1. Only the step after it ends the
    // script.
    EXPECT_EQ(2, demscript_curFramesIndex);
    EXPECT_EQ(1, democam_demoMode);
    Gameloop_nFrameCounter = 62;
    demscript_Work();
    EXPECT_EQ(2, democam_demoMode) << "the script is finished";
}

TEST_F(Demscript, WithoutAScriptTheDemoModeIsTwoAndNothingHappens)
{
    race.nTrack = 200;
    demscript_PreRaceInit();
    EXPECT_EQ(2, democam_demoMode);
    EXPECT_EQ(0, demscript_numFrames);
    // Not 0, because at 0 the work does nothing even with a script loaded.
    Gameloop_nFrameCounter = 5;
    demscript_Work();
    EXPECT_EQ(30.0f, Setting(DEMOCAM_DISTANCE).Cur.f);
}
