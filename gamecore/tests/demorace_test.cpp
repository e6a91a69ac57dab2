// Tests of attract mode's side of demo races.
//
// Demo races: the race description and seed per track, the script signals' queue, the slogans' words, speed,
// scale and placement across linked screens, and the frame at which a demo's end fade starts, with a script
// and without one.
#include "gamecore/frontend/demorace.h"

#include "gamecore/frontend/demscript.h"
#include "gamecore/track/tracks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// These tests call the demo race helpers directly, with no race or screen running. Much of what
// they touch is global, such as the track table, the list of demoable tracks, the signal queue and
// the script's keyframes, so each test sets what it needs and puts back or empties what a later
// one could trip over. Signals and slogans are fed in the packed form a script uses and read back
// decoded.
TEST(Demorace, DescribesTwelveContestantsWithThePlayerHeldInSlotZero)
{
    const uint32_t saved = Tracks_aInfo[3].nFlags;
    Tracks_aInfo[3].nFlags |= TRACKS_FLAG_RACE_FLAG;
    RaceDescription_t desc;
    // Filled with junk so that a field the builder leaves unwritten cannot pass for a zero.
    memset(&desc, 0xAB, sizeof desc);
    demorace_BuildDescription(&desc, 3, 0x10);
    EXPECT_EQ(0x10 | RACE_FLAG_TRACK, desc.nFlags);
    EXPECT_EQ(3, desc.nTrack);
    EXPECT_EQ(4, desc.nLaps);
    EXPECT_EQ(0.5f, desc.fDifficulty);
    EXPECT_EQ(12, desc.nNumContestants);
    EXPECT_EQ(RACE_GAME_RACE, desc.nGameType);
    const int trucks[12] = {1, 3, 2, 0, 4, 5, 1, 3, 4, 2, 0, 4};
    for (int i = 0; i < 12; i++)
    {
        EXPECT_EQ(trucks[i], desc.aContestants[i].nTruck) << i;
        EXPECT_EQ(i, desc.aContestants[i].nGridSlot);
        EXPECT_EQ(i ? 0 : 0xC000, desc.aContestants[i].nFlags);
    }
    // The entry after the twelfth contestant has to be cleared as well, not left as junk.
    EXPECT_EQ(nullptr, desc.aContestants[12].pRacer);
    Tracks_aInfo[3].nFlags = saved;
    demorace_BuildDescription(&desc, 5, 0);
    EXPECT_EQ(0, desc.nFlags & RACE_FLAG_TRACK) << (Tracks_aInfo[5].nFlags & TRACKS_FLAG_RACE_FLAG);
    EXPECT_EQ(0x10EAFB31u, demorace_Seed(0));
    // Tracks 0 and 8 share a seed, while 9 and 15 have others.
    EXPECT_EQ(0x10EAFB31u, demorace_Seed(8));
    EXPECT_EQ(0x95F9DED0u, demorace_Seed(9));
    EXPECT_EQ(0xF0E6B832u, demorace_Seed(15));
}

TEST(Demorace, NoDemoableTrackGivesNoDemo)
{
    Demorace_nDemoable = 0;
    EXPECT_EQ(-1, demorace_TrackToDemo(0));
    Demorace_nDemoable = 2;
    Demorace_anDemoable[0] = 4;
    Demorace_anDemoable[1] = 11;
    EXPECT_EQ(11, demorace_TrackToDemo(1));
    // An index past the end gives the first entry and does not wrap: 7 modulo 2 would be 1, which
    // is track 11.
    EXPECT_EQ(4, demorace_TrackToDemo(7));
    Demorace_nDemoable = 0;
}

TEST(Demorace, QueuesSignalsUntilTheirFrameAndDropsTheSeventeenth)
{
    demorace_ClearSignals();
    demorace_QueueSignal(3, 0xFFFF, 0);                           // frame -1: ignored
    // The second argument packs p1 above a signed 16-bit frame, the third p3 above p2. 0xFFFB is
    // -5: the signal falls due at frame 5 and keeps its minus sign in nFrame.
    demorace_QueueSignal(6, (2 << 16) | 0xFFFB, (300 << 16) | 9); // frame -5: off at 5, p1 2, p2 9, p3 300
    demorace_QueueSignal(1, 7, 0);
    PendingDemoSignal_t s;
    EXPECT_EQ(0, demorace_TakeDueSignal(4, &s));
    ASSERT_EQ(1, demorace_TakeDueSignal(5, &s));
    EXPECT_EQ(6, s.nCode);
    EXPECT_EQ(-5, s.nFrame);
    EXPECT_EQ(2, s.p1);
    EXPECT_EQ(9, s.p2);
    EXPECT_EQ(300, s.p3);
    // Taking a signal removes it. The other one was queued later and waits for frame 7, so the
    // queue is not emptied early.
    EXPECT_EQ(0, demorace_TakeDueSignal(6, &s));
    ASSERT_EQ(1, demorace_TakeDueSignal(7, &s));
    EXPECT_EQ(1, s.nCode);
    // Even far ahead nothing is left, which shows that the signal with frame -1 was never stored.
    EXPECT_EQ(0, demorace_TakeDueSignal(1000, &s));

    for (int i = 0; i < 17; i++)
        demorace_QueueSignal(i, 10, 0);
    std::vector<int> codes;
    // Each call hands out one signal, so several due at the same frame need a loop. They come in
    // the order queued, 0 to 15; number 16 found the queue full.
    while (demorace_TakeDueSignal(10, &s))
        codes.push_back(s.nCode);
    ASSERT_EQ(16u, codes.size());
    EXPECT_EQ(15, codes.back());
}

TEST(Demorace, SplitsASloganIntoUpperCaseWords)
{
    ShoutString_t shout = {};
    strcpy(shout.szText, "Hey you!  Sit down and play!");
    // A stale scroll position, which the set-up must clear.
    shout.nPosition = 77;
    demorace_InitShoutString(&shout);
    EXPECT_STREQ("HEY YOU!  SIT DOWN AND PLAY!", shout.szText);
    ASSERT_EQ(6, shout.nWords);
    // HEY is at 0, YOU! at 4, and two blanks follow it, so SIT starts at 10; a double blank makes
    // no empty word. The letters are 3 + 4 + 3 + 4 + 3 + 5 = 22, counting punctuation but not
    // blanks.
    EXPECT_EQ(10, shout.anWordStart[2]);
    EXPECT_EQ(3, shout.anWordLength[2]);
    EXPECT_EQ(5, shout.anWordLength[5]);
    EXPECT_EQ(22, shout.nLetters);
    EXPECT_EQ(0, shout.nPosition);

    ShoutString_t many = {};
    for (int i = 0; i < 40; i++)
        strcat(many.szText, "a ");
    demorace_InitShoutString(&many);
    // Forty words are offered; those beyond the size of the word arrays are left out.
    EXPECT_EQ(DEMORACE_SHOUT_WORDS, many.nWords);
}

TEST(Demorace, DecodesSloganSpeedScaleAndFirstWord)
{
    ShoutString_t shout = {};
    strcpy(shout.szText, "Mix it up!!!");
    demorace_InitShoutString(&shout);
    struct Row_s
    {
        uint16_t speed;
        int expected, position;
    } rows[] = {{0x8000, 512, 0}, {9000, 8192, 0}, {8192, 8192, 0}, {100, 100, 0}, {0, 0, -1}};
    for (const Row_s& r : rows)
    {
        demorace_Marquis(&shout, 1, r.speed, 2048);
        EXPECT_EQ(r.expected, shout.nSpeed) << r.speed;
        EXPECT_EQ(r.position, shout.nPosition) << r.speed;
        EXPECT_EQ(2.0f, shout.fScale);
        EXPECT_EQ(0, shout.nMode);
    }
    demorace_BurmaShave(&shout, 1, 2, 0x8000);
    EXPECT_EQ(1, shout.nMode);
    // The slogan has three words, 0 to 2, so 2 is still valid and 3 falls back to the first. Here
    // 0x8000 is the default scale, 1.0.
    EXPECT_EQ(2, shout.nCurrentWord);
    EXPECT_EQ(1.0f, shout.fScale);
    demorace_BurmaShave(&shout, 1, 3, 512);
    EXPECT_EQ(0, shout.nCurrentWord) << "past the last word";
    demorace_BurmaShave(&shout, 0, 1, 512);
    EXPECT_EQ(0, shout.bActive);
}

TEST(Demorace, SplitsAScrollingSloganAcrossTwoLinkedScreens)
{
    const float w = 300.0f, width = 512.0f;
    for (int p : {0, 20000, 65535})
    {
        const float unit1 = demorace_DistributedX(w, 2, 0, width, 0, p);
        const float unit2 = demorace_DistributedX(w, 2, 1, width, 0, p);
        // Both screens share one wide line, so the second sees the slogan one screen width further
        // left, at the start, the middle and the end of the scroll.
        EXPECT_FLOAT_EQ(unit1 - width, unit2) << p;
    }
    EXPECT_FLOAT_EQ(-w, demorace_DistributedX(w, 2, 0, width, 0, 0)) << "starts just off the left";
    // Centred over both screens: (1024 - 300) / 2 = 362. On a single screen it is 106.
    EXPECT_FLOAT_EQ((1024.0f - w) * 0.5f, demorace_DistributedX(w, 2, 0, width, 1, 0));
    EXPECT_FLOAT_EQ((512.0f - w) * 0.5f, demorace_DistributedX(w, 1, 0, width, 1, 0));
}

TEST(Demorace, TheEndFadeStartsThirtyFramesBeforeTheLastKeyframe)
{
    demscript_LoadScript(nullptr, 0);
    EXPECT_EQ(DEMORACE_NO_SCRIPT_FRAMES, demorace_LastFrame()) << "no script: the demo still ends";
    EXPECT_EQ(1, demorace_EndFadeStarts(DEMORACE_NO_SCRIPT_FRAMES - 30));
    DemoKeyframe_t keys[2] = {};
    keys[1].nFrame = 1500;
    demscript_Frames = keys;
    demscript_numFrames = 2;
    EXPECT_EQ(0, demorace_EndFadeStarts(1469));
    EXPECT_EQ(1, demorace_EndFadeStarts(1470));
    // True on frame 1470 = 1500 - 30 alone, so a caller that skips that frame gets no second
    // chance.
    EXPECT_EQ(0, demorace_EndFadeStarts(1471));
    // The keyframes are a local array, so the global pointer must be cleared before it goes out of
    // scope.
    demscript_Frames = nullptr;
    demscript_numFrames = 0;
}
