// Tests of the sample bank.
//
// Sample bank: sample lists from a written archive, shared loads, buffer indices, the byte-count header of
// "s" objects, and refused samples.
#include "vornt/sound/sample.h"

#include "testsupport/ds1bench.h"
#include "vornt/sound/dsound.h"
#include "vornt/tests/archive_fixture.h"

#include <cstdarg>
#include <memory>

namespace
{
// Runs the sample bank on top of a sound layer backed by Ds1Bench, with samples and lists read
// from archives written by each test. A list load finds or adds a sample for each good record, and
// the tests follow its load count, use count, buffer index and data pointer until the last unload
// frees it. The layer must be up before sample_ModuleInit, or the bank stays off, which the last
// test checks. Messages the bank prints through Sample_pfnPrint are gathered in this vector.
std::vector<std::string> g_diagnostics;

// Formats as printf does; text beyond 511 characters is cut off by vsnprintf.
void CollectSampleMessage(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_diagnostics.push_back(text);
}

// Takes the place of the collector after each test, so the bank still has a function to call and
// nothing more is gathered.
void Quiet(const char*, ...) {}

class SampleBank : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The bench is made before the sound layer starts, and TearDown drops it only after
        // dsound_UnInitDS, so it outlives the layer.
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        // A result of 1 does not show that the bank is on: it is also 1 when the sound layer is
        // down.
        ASSERT_EQ(1, sample_ModuleInit());
        g_diagnostics.clear();
        Sample_pfnPrint = CollectSampleMessage;
    }
    void TearDown() override
    {
        Sample_pfnPrint = Quiet;
        dsound_UnInitDS();
        bench.reset();
        ArchiveTest::TearDown();
    }

    std::unique_ptr<Ds1Bench> bench;
    // 1000 samples of 16 bits make 2000 bytes of data.
    const std::vector<int16_t> tone = r2gen::Tone(440, 22050, 1000, 8000);
    const std::vector<int16_t> noise = r2gen::Noise(501, 7, 3000); // odd: the object is padded by 2 bytes
};

TEST_F(SampleBank, ListsLoadSharedAndUnloadByCount)
{
    r2gen::Archive a;
    a.object("SNDTONE0001", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
    a.object("WNOISE00001", r2gen::SampleData(noise));
    a.tagged("LSTBANK0001", r2gen::SampleList({
                                {"d:\\snd\\SNDTONE0001.wav", "tone", 0x101, {}, 22050, 0, {}},
                                {"d:\\snd\\WNOISE00001.wav", "noise", 0x302, {}, 11025, {}, {}},
                                {"d:\\snd\\WNOISE00001.wav", {}, 0, {}, {}, {}, {}}, // id 0 ends the list
                            }));
    ASSERT_EQ(0, Open(a));

    // The result counts list records, the closing one with id 0 included, so it is 3 for two
    // samples.
    EXPECT_EQ(3, sample_Load("LSTBANK0001"));
    EXPECT_EQ(2, Sample_nNumSamplesLoaded);
    Sample_t* t = sample_GetSampleById(0x101);
    Sample_t* n = sample_GetSampleById(0x302);
    ASSERT_TRUE(t && n);
    EXPECT_EQ(8191, t->nDsoundId) << "the first sample takes the top buffer";
    EXPECT_EQ(8190, n->nDsoundId);
    EXPECT_EQ(2000u, t->nSampleSize) << "header count";
    EXPECT_EQ(1000u, t->nNumSamples);
    EXPECT_EQ(0, memcmp(t->pRawData, tone.data(), 2000)) << "data start after the header";
    EXPECT_EQ(1004u, n->nSampleSize) << "whole padded object";
    // Compares 501 x 2 = 1002 bytes; the last 2 of the 1004 are padding.
    EXPECT_EQ(0, memcmp(n->pRawData, noise.data(), 1002));
    EXPECT_EQ(n, Sample_pLastSampleLoaded);
    // 2000 + 1004: the 4-byte count in front of the tone is left out.
    EXPECT_EQ(3004, Sample_nBytesLoaded);
    EXPECT_FLOAT_EQ(1000.0f / 22050.0f, sample_CalcTotalTime(t, 127));
    // 127 plays at the sample's own rate, and 254 doubles it and halves the time.
    EXPECT_FLOAT_EQ(1000.0f / 44100.0f, sample_CalcTotalTime(t, 254));

    EXPECT_EQ(3, sample_Load("LSTBANK0001"));
    EXPECT_EQ(2, t->nTimesLoaded);
    Sample_t again = *t;
    // Adding a copy with a known id makes no second sample but raises the tone's count from 2 to
    // 3. sample_Remove then returns the 2 loads left, and the first unload leaves 1, which is why
    // the tone is still found after it.
    EXPECT_EQ(0, sample_Add(&again, 1, nullptr));
    EXPECT_EQ(t, Sample_pLastSampleLoaded) << "the sample just named, though loaded before";
    EXPECT_EQ(2, sample_Remove(t));
    EXPECT_EQ(2, Sample_nNumSamplesLoaded);
    EXPECT_EQ(3, sample_Unload("LSTBANK0001"));
    EXPECT_EQ(t, sample_GetSampleById(0x101));
    EXPECT_EQ(0, sample_Use(t));
    // The refused removal leaves the count at 1, so the unload after sample_Disuse is the one that
    // frees the sample.
    EXPECT_EQ(-2, sample_Remove(t)) << "a voice still plays it";
    EXPECT_EQ(0, sample_Disuse(t));
    EXPECT_EQ(3, sample_Unload("LSTBANK0001"));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x101));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x302));
    EXPECT_EQ(0, Sample_nNumSamplesLoaded);
    EXPECT_EQ(0, Sample_nBytesLoaded);

    // Freed buffer indices are handed out again, last freed first.
    EXPECT_EQ(3, sample_Load("LSTBANK0001"));
    // The unload freed the tone's 8191 first and the noise's 8190 second, so the tone, loaded
    // first again, now gets 8190.
    EXPECT_EQ(8190, sample_GetSampleById(0x101)->nDsoundId);
}

TEST_F(SampleBank, BadSamplesAreRefusedAndTheRestOfTheListLoads)
{
    r2gen::Archive a;
    a.object("SNDTONE0001", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
    a.object("SNDLONG0001", r2gen::SampleData(tone, r2gen::SampleBytes(tone) + 4)); // claims past the end
    a.object("WNOISE00001", r2gen::SampleData(noise));
    // A field given as {} is left out of its record and carried over from earlier ones. The last
    // rate given before the good records 0x16 and 0x17 is the 22050 of record 0x12.
    a.tagged("LSTBAD00001",
             r2gen::SampleList({
                 {"d:\\snd\\SNDLONG0001.wav", {}, 0x10, {}, 22050, 0, 0},
                 {"d:\\snd\\SNDTONE0001.wav", {}, 0x11, {}, 0, {}, {}},         // rate 0
                 {"", {}, 0x12, {}, 22050, {}, {}},                             // no file name
                 {"d:\\snd\\SHORT.wav", {}, 0x13, {}, {}, {}, {}},              // stem not 11 characters
                 {"d:\\snd\\SNDMISS0001.wav", {}, 0x14, {}, {}, {}, {}},        // no such object
                 {"d:\\snd\\SNDTONE0001.wav", {}, 0x15, {}, {}, 4, 1000},       // loop point past the end
                 {"d:\\snd\\SNDTONE0001.wav", {}, 0x16, {}, {}, 4, 999},        // good, looped
                 {"d:\\snd\\WNOISE00001.wav", {}, 0x17, 0xFFFFFFF0, {}, 0, {}}, // size not used
             }));
    ASSERT_EQ(0, Open(a));

    // Refused records count too, so the result is 8 although only two samples load.
    EXPECT_EQ(8, sample_Load("LSTBAD00001"));
    for (uint32_t id = 0x10; id <= 0x15; id++)
        EXPECT_EQ(nullptr, sample_GetSampleById(id)) << std::hex << id;
    ASSERT_NE(nullptr, sample_GetSampleById(0x16));
    // With 1000 samples, 999 is the last valid loop point and 1000 the first refused.
    EXPECT_EQ(999u, sample_GetSampleById(0x16)->nSampleToLoopTo);
    ASSERT_NE(nullptr, sample_GetSampleById(0x17));
    EXPECT_EQ(1004u, sample_GetSampleById(0x17)->nSampleSize);
    EXPECT_EQ(2, Sample_nNumSamplesLoaded);
    // Six records are refused, each with at least one message.
    EXPECT_GE(g_diagnostics.size(), 6u);

    EXPECT_EQ(0, sample_Load("LSTNONE0001")) << "a missing list adds nothing";
    EXPECT_EQ(2, Sample_nNumSamplesLoaded);
}

TEST_F(SampleBank, LoadAtAddressFillsTheCallersBlock)
{
    r2gen::Archive a;
    a.object("SNDTONE0001", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
    a.object("WNOISE00001", r2gen::SampleData(noise));
    a.tagged("LSTBANK0001", r2gen::SampleList({
                                {"SNDTONE0001.wav", {}, 0x101, {}, 22050, 0, {}},
                                {"WNOISE00001.wav", {}, 0x302, {}, {}, {}, {}},
                            }));
    ASSERT_EQ(0, Open(a));
    std::vector<char> block(2004 + 1004 + 100);
    // The result is the space left over: 3108 - 2004 - 1004 = 100.
    EXPECT_EQ(100, sample_LoadAtAddress("LSTBANK0001", block.data(), (int)block.size()));
    // The samples point into the caller's block instead of a copy, so the block must live as long
    // as they are used. The tone's data follow its 4-byte count; the noise has none and starts
    // right at 2004.
    EXPECT_EQ(block.data() + 4, sample_GetSampleById(0x101)->pRawData);
    EXPECT_EQ(block.data() + 2004, sample_GetSampleById(0x302)->pRawData);
    EXPECT_EQ(22050u, sample_GetSampleById(0x302)->nSampleRate) << "carried over from the record before";
    EXPECT_EQ(nullptr, sample_LoadLoadAddress);

    // A block too small for the next object refuses that sample only.
    sample_ModuleInit();
    // The bank was started afresh, as otherwise 0x302 from the first block would still be found.
    // The tone takes 2004 bytes, and the 100 left cannot hold the 1004 of the noise.
    std::vector<char> small(2004 + 100);
    EXPECT_EQ(100, sample_LoadAtAddress("LSTBANK0001", small.data(), (int)small.size()));
    EXPECT_NE(nullptr, sample_GetSampleById(0x101));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x302));
}

// Uses no fixture, so the sound layer is down; the first check makes sure that no earlier test
// left it up.
TEST(SampleBankOff, RefusesWithoutTheVoiceLayer)
{
    ASSERT_EQ(0, dsound_isInited);
    EXPECT_EQ(1, sample_ModuleInit());
    EXPECT_EQ(0, Sample_bModuleInitialized);
    EXPECT_EQ(-1, sample_Load("LSTBANK0001"));
    Sample_t s = {};
    // A rate other than 0 keeps the bad-rate check from being the cause of the refusal.
    s.nSampleRate = 1;
    EXPECT_EQ(-1, sample_Add(&s, 1, &s));
    EXPECT_EQ(-2, sample_Use(&s));
}
} // namespace
