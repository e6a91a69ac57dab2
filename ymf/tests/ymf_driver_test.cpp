// Tests of the DS-1 driver on the simulated chip, frame by frame.
//
// The DS-1 driver on the simulated chip, frame by frame: start-up, interrupts, slots, the command ring
// and playback as the chip plays it.
#include "ymf/ymf.h"

#include "platform/ets/ets.h"
#include "platform/hw/mmio.h"
#include "platform/hw/msr.h"
#include "testsupport/ds1bench.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
const uint32_t kFullGain = 0x7FFE0000; // gain 65535 at master 65535

struct YmfDriver : ::testing::Test
{
    std::unique_ptr<Ds1Bench> bench;

    void Install(const Ds1Config_t* config = nullptr)
    {
        bench.reset();
        bench.reset(new Ds1Bench(config));
        audiolib_ymf_ModuleOpen();
    }
    // Installs the default chip, starts the driver at full master volume and lets the voices' quarantine
    // after the start pass.
    void Start()
    {
        Install();
        ASSERT_EQ(0, audiolib_Init());
        audiolib_MasterVolumeSet(65535, 65535);
        bench->Frames(11);
        bench->out.clear();
    }
    void TearDown() override
    {
        audiolib_UnInit();
        bench.reset();
    }
    // A voice on samples, full gains, not yet playing.
    int Voice(const Ds1Samples& samples, int rate, int loops, long loopStart = 0)
    {
        audiolib_Attr_t a = {};
        a.rate = rate;
        a.volLeft = a.volRight = 65535;
        a.soundStart = (void*)samples.data();
        a.numSamples = (long)samples.size();
        a.loopCount = loops;
        a.loopStart = loopStart;
        return audiolib_AllocateSound(&a);
    }
    static void Set(int voice, int mask, int value)
    {
        audiolib_Attr_t a = {};
        a.rate = a.volLeft = a.volRight = a.loopCount = a.isPlaying = value;
        a.loopStart = a.curSample = value;
        EXPECT_EQ(0, audiolib_SetSampleAttr(voice, &a, mask));
    }
    static audiolib_Attr_t Get(int voice)
    {
        audiolib_Attr_t a = {};
        EXPECT_EQ(0, audiolib_GetSampleAttr(voice, &a));
        return a;
    }
};

Ds1Samples Ramp(int n, int first = 1000, int step = 7)
{
    Ds1Samples r(n);
    for (int i = 0; i < n; i++)
        r[i] = (int16_t)(first + step * i);
    return r;
}

} // namespace

TEST_F(YmfDriver, StartsOnlyOnAChipThatWorks)
{
    struct Case
    {
        const char* what;
        void (*configure)(Ds1Config_t*);
        int initCode; // ymf_init
        int result;   // Init
    } cases[] = {
        {"device 0x000A", [](Ds1Config_t*) {}, 0, 0},
        {"device 0x000C", [](Ds1Config_t* c) { c->deviceId = 0x000C; }, 0, 0},
        {"device 0x0004", [](Ds1Config_t* c) { c->deviceId = 0x0004; }, 0, 0},
        {"device 0x000B", [](Ds1Config_t* c) { c->deviceId = 0x000B; }, 2, 1},
        {"no codec", [](Ds1Config_t* c) { c->bCodecAbsent = 1; }, 4, 1},
        {"bank of 65 words", [](Ds1Config_t* c) { c->bankWords = 65; }, 0, 1},
    };
    for (const Case& c : cases)
    {
        Ds1Config_t config;
        plat_Ds1DefaultConfig(&config);
        c.configure(&config);
        Install(&config);
        EXPECT_EQ(c.initCode, ymf_init(audiolib_ymf_Frame)) << c.what;
        ymf_dma_stop();
        EXPECT_EQ(c.result, audiolib_Init()) << c.what;
        int16_t frame[512];
        EXPECT_EQ(c.result == 0 ? 1 : 0, plat_Ds1Step(frame)) << c.what << ": chip running";
        EXPECT_EQ(c.result == 0 ? 0 : 1, audiolib_UnInit()) << c.what;
        EXPECT_EQ(0u, plat_MsrRead(PLAT_MSR_MTRR_PHYSBASE0 + 3)) << c.what << ": range given back";
    }
}

// The register writes of a start and a stop, in order.
TEST_F(YmfDriver, StartAndStopProgramTheChipInOrder)
{
    Install();
    plat_Ds1TraceBegin();
    ASSERT_EQ(0, audiolib_Init());
    std::string start = plat_Ds1TraceEnd();
    char table[64];
    uint32_t tableAddress = plat_MmioRead32(Ymf_info.nRegBase + 0x158);
    ASSERT_NE(0u, tableAddress);
    snprintf(table, sizeof table, "W32 0158 %08X\n", (unsigned)tableAddress);
    EXPECT_EQ(std::string("C16 04 0002\n"
                          "W32 0084 00000000\n"
                          "W32 0108 00010000\n"
                          "W32 0108 00000000\n"
                          "W32 0150 00000000\n"
                          "W32 0154 00000000\n"
                          "W32 0158 00000000\n"
                          "W32 015C 00000000\n"
                          "W32 0160 00000000\n"
                          "W16 0062 8002\n"
                          "W32 1000..107C 32 words\n"
                          "W32 4000..6FFC 3072 words\n"
                          "W32 0114 00000001\n"
                          "W16 0062 0002\n"
                          "W16 0060 0000\n"
                          "W16 0062 0018\n"
                          "W16 0060 0808\n") +
                  table +
                  "W32 0108 00000003\n"
                  "W32 0084 3FFF3FFF\n",
              start);
    plat_Ds1TraceBegin();
    ASSERT_EQ(0, audiolib_UnInit());
    EXPECT_EQ("W32 0084 00000000\n"
              "W32 0108 00000000\n"
              "W32 0158 00000000\n"
              "W32 0114 00000000\n",
              plat_Ds1TraceEnd());
    EXPECT_EQ(0x0808, plat_Ds1CodecRegister(0x18));
    EXPECT_EQ(0x0000, plat_Ds1CodecRegister(0x02));
}

TEST_F(YmfDriver, WindowIsMadeUncachedWithAFreeRangeAndGivenBack)
{
    const uint32_t base = PLAT_MSR_MTRR_PHYSBASE0;
    struct Case
    {
        const char* what;
        int bMtrr;
        int leftover; // pair already holding the window's range (-1: none)
        int taken;    // pair the driver takes (-1: none)
    } cases[] = {
        {"first free pair", 1, -1, 1},
        {"left-over range cleared first", 1, 3, 1},
        {"processor without range registers", 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        Install();
        plat_MsrReset(c.bMtrr);
        if (c.leftover >= 0)
        {
            plat_MsrWrite(base + 2 * c.leftover, 0xFEB00000);
            plat_MsrWrite(base + 2 * c.leftover + 1, 0xFFFFF8800ull);
        }
        ASSERT_EQ(0, audiolib_Init()) << c.what;
        for (int pair = 0; pair < PLAT_MSR_MTRR_VARIABLE_PAIRS; pair++)
        {
            bool bOurs = pair == c.taken;
            bool bRam = pair == 0 && c.bMtrr;
            EXPECT_EQ(bOurs ? 0xFEB00000u : bRam ? 6u : 0u, plat_MsrRead(base + 2 * pair)) << c.what << pair;
            EXPECT_EQ(bOurs  ? 0xFFFFF8800ull
                      : bRam ? 0xFF0000800ull
                             : 0u,
                      plat_MsrRead(base + 2 * pair + 1))
                << c.what << pair;
        }
        audiolib_UnInit();
        EXPECT_EQ(0u, plat_MsrRead(base + 3)) << c.what;
    }
}

TEST_F(YmfDriver, HandlerGoesOnTheLinesVectorAndComesOffAtTheStop)
{
    for (uint8_t line : {11, 5})
    {
        Ds1Config_t config;
        plat_Ds1DefaultConfig(&config);
        config.irqLine = line;
        Install(&config);
        ASSERT_EQ(0, audiolib_Init());
        int vector = line < 8 ? line + 8 : line + 0x68;
        EXPECT_EQ((uint32_t)vector, Ymf_info.nIrqVector);
        EtsSavedHandler_t saved;
        EtsSaveInterruptHandler(&saved, vector);
        EXPECT_EQ(ymf_InterruptHandler, saved.pfnHandler) << (int)line;
        audiolib_UnInit();
        EtsSaveInterruptHandler(&saved, vector);
        EXPECT_EQ(nullptr, saved.pfnHandler) << (int)line;
    }
}

// An interrupt on the line that the chip did not raise must be ended, or the line stays in service and
// the chip's own interrupts never arrive again.
TEST_F(YmfDriver, SpuriousInterruptIsEndedAndFramesGoOn)
{
    Start();
    Ds1Samples s = Ramp(10000);
    int v = Voice(s, 48000, 1);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(2);
    plat_IrqAssert(11);
    EXPECT_EQ(1, plat_IrqDeliverPending());
    plat_IrqDeassert(11);
    long before = Get(v).curSample;
    bench->Frames(2);
    EXPECT_EQ(before + 512, Get(v).curSample);
}

TEST_F(YmfDriver, VoiceNumbersOutsideTheChipAreRefused)
{
    Start();
    audiolib_Attr_t a = {};
    for (int voice : {-1, 32, 1000})
    {
        EXPECT_EQ(1, audiolib_SetSampleAttr(voice, &a, 0x7F)) << voice;
        EXPECT_EQ(1, audiolib_GetSampleAttr(voice, &a)) << voice;
        EXPECT_EQ(1, audiolib_DeAllocateSound(voice)) << voice;
    }
    EXPECT_EQ(1, audiolib_DeAllocateSound(5)) << "not allocated";
    EXPECT_EQ(0, audiolib_GetSampleAttr(0, nullptr));
}

TEST_F(YmfDriver, SetUpWritesBothBanksInTheChipsUnits)
{
    Start();
    Ds1Samples s = Ramp(100);
    audiolib_Attr_t a = {};
    a.rate = 44100;
    a.volLeft = 65535;
    a.volRight = 32768;
    a.soundStart = s.data();
    a.numSamples = 100;
    a.loopCount = -3;
    int v = audiolib_AllocateSound(&a);
    ASSERT_EQ(0, v);
    bench->Frames(1);
    for (int bank = 0; bank < 2; bank++)
    {
        const uint32_t* slot = ymf_get_slot_addr(v, bank);
        EXPECT_EQ(0u, YMF_SLOT(slot, YMF_SLOT_PASS_COUNT)) << "for ever";
        EXPECT_EQ(ref32_Word(s.data()), YMF_SLOT(slot, YMF_SLOT_BASE));
        EXPECT_EQ(100u, YMF_SLOT(slot, YMF_SLOT_LOOP_END));
        EXPECT_EQ(0x0EB33300u, YMF_SLOT(slot, YMF_SLOT_DELTA));
        EXPECT_EQ(0x0EB33300u, YMF_SLOT(slot, YMF_SLOT_DELTA_END));
        EXPECT_EQ(0x46460000u, YMF_SLOT(slot, YMF_SLOT_K_END));
        EXPECT_EQ(0x370A0000u, YMF_SLOT(slot, YMF_SLOT_Q));
        EXPECT_EQ(0x40000000u, YMF_SLOT(slot, YMF_SLOT_ENV_END));
        EXPECT_EQ(kFullGain, YMF_SLOT(slot, YMF_SLOT_LEFT_END));
        EXPECT_EQ(0x3FFF8000u, YMF_SLOT(slot, YMF_SLOT_RIGHT_END));
    }
    // A new master volume re-sends the gains of every allocated voice.
    audiolib_MasterVolumeSet(32768, 65535);
    bench->Frames(1);
    EXPECT_EQ(0x3FFF8000u, YMF_SLOT(ymf_get_slot_addr(v, 0), YMF_SLOT_LEFT_END));
    EXPECT_EQ(0x3FFF8000u, YMF_SLOT(ymf_get_slot_addr(v, 1), YMF_SLOT_LEFT));
    int left, right;
    Audiolib_jump_table.MasterVolumeGet(&left, &right);
    EXPECT_EQ(32768, left);
    EXPECT_EQ(65535, right);
    Audiolib_jump_table.MasterVolumeGet(nullptr, nullptr);
}

TEST_F(YmfDriver, FreedVoicesWaitMoreThanTenFramesBeforeReuse)
{
    Install();
    ASSERT_EQ(0, audiolib_Init());
    Ds1Samples s = Ramp(100);
    for (int frame = 0; frame < 10; frame++)
    {
        EXPECT_EQ(-1, Voice(s, 48000, 1)) << "frame " << frame;
        bench->Frames(1);
    }
    bench->Frames(1);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(i, Voice(s, 48000, 1));
    EXPECT_EQ(32, audiolib_GetNumAllocatedSounds());
    EXPECT_EQ(0, Audiolib_jump_table.GetNumFreeSounds());
    EXPECT_EQ(-1, Voice(s, 48000, 1));

    EXPECT_EQ(0, audiolib_DeAllocateSound(7));
    for (int frame = 0; frame < 11; frame++)
    {
        EXPECT_EQ(-1, Voice(s, 48000, 1)) << "frame " << frame;
        bench->Frames(1);
    }
    EXPECT_EQ(7, Voice(s, 48000, 1));
}

TEST_F(YmfDriver, RingHolds255CommandsAndDropsTheRest)
{
    Start();
    Ds1Samples s = Ramp(100);
    int v = Voice(s, 48000, 1);
    bench->Frames(2);
    for (int i = 0; i < 300; i++)
        Set(v, AUDIOLIB_ATTR_RATE, 1000 + i);
    bench->Frames(3);
    EXPECT_EQ(ymf_PitchDelta(1000 + 254), YMF_SLOT(ymf_get_slot_addr(v, 0), YMF_SLOT_DELTA_END));
    EXPECT_EQ(ymf_PitchDelta(1000 + 254), YMF_SLOT(ymf_get_slot_addr(v, 1), YMF_SLOT_DELTA_END));
    Set(v, AUDIOLIB_ATTR_RATE, 48000); // the ring drained: room again
    bench->Frames(2);
    EXPECT_EQ(0x10000000u, YMF_SLOT(ymf_get_slot_addr(v, 1), YMF_SLOT_DELTA_END));
}

// The voice is set up and started before a frame; the chip plays it from the next frame on. Every sample
// plays once: the set-up is not applied again a frame later (which would rewind the voice).
TEST_F(YmfDriver, OneShotPlaysEverySampleOnceThenReportsItsEnd)
{
    Start();
    Ds1Samples s = Ramp(700);
    int v = Voice(s, 48000, 1);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    EXPECT_EQ(1, Get(v).isPlaying) << "at once";
    bench->Frames(8);
    std::vector<int> expected = std::vector<int>(256, -1) + SampleRun(0, 700);
    expected.resize(8 * 256, -1);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
    audiolib_Attr_t a = Get(v);
    EXPECT_EQ(0, a.isPlaying);
    EXPECT_EQ(1, a.numLoopsSoFar);
    EXPECT_EQ(700, a.curSample);
}

// Loop counts: three passes of a sound shorter than a frame are three, not four (the pass count set at
// play time is not reset again a frame later); a voice that repeats for ever keeps going.
TEST_F(YmfDriver, LoopsPlayTheirCountedPasses)
{
    Start();
    Ds1Samples s = Ramp(200);
    int once = Voice(s, 48000, 1);
    int forever = Voice(s, 48000, 1);
    Set(once, AUDIOLIB_ATTR_LOOPCOUNT, 3);
    Set(once, AUDIOLIB_ATTR_PLAYING, 1);
    Set(forever, AUDIOLIB_ATTR_LOOPCOUNT, 0);
    Set(forever, AUDIOLIB_ATTR_PLAYING, 1);
    EXPECT_EQ(3, Get(once).loopCount);
    bench->Frames(8);
    std::vector<int> passes = SampleRun(0, 200) + SampleRun(0, 200) + SampleRun(0, 200);
    std::vector<int16_t> left = bench->Channel(0, 256);
    for (int i = 0; i < 7 * 256; i++)
    {
        int a = i < 600 ? passes[i] : -1;
        int b = i % 200;
        int expected = (a < 0 ? 0 : Ds1Bench::Scaled(s[a], kFullGain)) + Ds1Bench::Scaled(s[b], kFullGain);
        ASSERT_EQ(expected, left[i]) << "sample " << i;
    }
    EXPECT_EQ(0, Get(once).isPlaying);
    EXPECT_EQ(3, Get(once).numLoopsSoFar);
    EXPECT_EQ(1, Get(forever).isPlaying);
}

// A loop start applies once the position has passed it; later passes restart there, without
// repeating the frame before the change.
TEST_F(YmfDriver, LoopStartTakesEffectOncePassed)
{
    Start();
    Ds1Samples s = Ramp(1000);
    int v = Voice(s, 48000, 0, 300);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(10);
    std::vector<int> expected =
        std::vector<int>(256, -1) + SampleRun(0, 1000) + SampleRun(300, 1000) + SampleRun(300, 1000);
    expected.resize(10 * 256);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
    EXPECT_EQ(2, Get(v).numLoopsSoFar);
}

// Moving the position: a jump lands at the next frame, reads back at once; moving back before an
// applied loop start plays the whole sound again; a voice that ended plays again when restarted.
TEST_F(YmfDriver, PositionMovesJumpAndRestart)
{
    Start();
    Ds1Samples s = Ramp(3000);
    int v = Voice(s, 48000, 1, 600);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(4); // plays 0..767 and re-bases at 600
    Set(v, AUDIOLIB_ATTR_POSITION, 2000);
    EXPECT_EQ(2000, Get(v).curSample);
    bench->Frames(2);
    Set(v, AUDIOLIB_ATTR_POSITION, 100);
    bench->Frames(2);
    std::vector<int> expected = std::vector<int>(256, -1) + SampleRun(0, 768) + SampleRun(768, 1024) +
                                SampleRun(2000, 2256) + SampleRun(2256, 2512) + SampleRun(100, 356);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));

    bench->Frames(12); // to the end
    ASSERT_EQ(0, Get(v).isPlaying);
    bench->out.clear();
    Set(v, AUDIOLIB_ATTR_POSITION, 0);
    Set(v, AUDIOLIB_ATTR_LOOPCOUNT, 1);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(3);
    expected = std::vector<int>(256, -1) + SampleRun(0, 512);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
}

TEST_F(YmfDriver, StoppedVoiceFallsSilentAndKeepsItsPosition)
{
    Start();
    Ds1Samples s = Ramp(5000);
    int v = Voice(s, 48000, 1);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(4);
    EXPECT_EQ(512, Get(v).curSample) << "the position at the start of the last frame";
    Set(v, AUDIOLIB_ATTR_PLAYING, 0);
    EXPECT_EQ(0, Get(v).isPlaying);
    bench->Frames(4);
    std::vector<int> expected = std::vector<int>(256, -1) + SampleRun(0, 1024);
    expected.resize(8 * 256, -1);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
    EXPECT_EQ(512, Get(v).curSample);
    EXPECT_EQ(0, audiolib_DeAllocateSound(v));
}

// A rate given with the start plays from the first frame; a later change, like any other, is applied at
// the next interrupt and heard from the frame after it. (Rates of 48 kHz and above, whose filter the chip
// leaves open, play sample for sample.)
TEST_F(YmfDriver, RateChangesTakeEffectAtTheNextFrame)
{
    Start();
    Ds1Samples s = Ramp(4000);
    int v = Voice(s, 48000, 1);
    Set(v, AUDIOLIB_ATTR_RATE, 96000);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(3);
    Set(v, AUDIOLIB_ATTR_RATE, 192000);
    bench->Frames(2);
    std::vector<int> expected(256, -1);
    for (int i = 0; i < 768; i++)
        expected.push_back(2 * i);
    for (int i = 0; i < 256; i++)
        expected.push_back(1536 + 4 * i);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
}

// A batch holds the interrupts: the voice operations inside it take effect in the voice state at once,
// but the frame routine, which hands them to the chip, waits until the batch ends. Then the sound plays
// whole, as it would have from the start.
TEST_F(YmfDriver, ABatchHoldsTheFrameRoutineBackUntilItEnds)
{
    Start();
    Ds1Samples s = Ramp(700);
    int hold = audiolib_HoldBatch();
    int v = Voice(s, 48000, 1);
    Set(v, AUDIOLIB_ATTR_PLAYING, 1);
    bench->Frames(4);
    audiolib_Attr_t held = Get(v);
    audiolib_ReleaseBatch(hold);
    EXPECT_EQ(1, held.isPlaying);
    EXPECT_EQ(0, held.curSample);
    EXPECT_TRUE(SameSamples(std::vector<int16_t>(4 * 256, 0), bench->Channel(0))) << "silent while held";
    bench->Frames(8);
    audiolib_Attr_t a = Get(v);
    EXPECT_EQ(0, a.isPlaying);
    EXPECT_EQ(1, a.numLoopsSoFar);
    EXPECT_EQ(700, a.curSample);
    std::vector<int> expected = std::vector<int>(5 * 256, -1) + SampleRun(0, 700);
    expected.resize(12 * 256, -1);
    EXPECT_TRUE(SameSamples(PlayedAt(s, expected, kFullGain), bench->Channel(0)));
}
