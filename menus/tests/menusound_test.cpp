// Tests of the menu sounds on a recording audio driver, and of the minimal archive reader.
//
// Menu sounds on a recording audio driver: the click, the test tone, the volume test with its samples from
// a written archive or the sine tone, and the minimal archive reader's walk of header and directory.
#include "menus/menusound.h"

#include "testsupport/lowtest.h"
#include "gamecore/framework/operator.h"
#include "menus/menuutil.h"
#include "menus/minir2.h"
#include "menus/tests/audio_recorder.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"
#include "ymf/audiolib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies the samples out of the buffer that the recorded attributes point to. The record holds
// only the address, so the sound's memory has to be in place still when this is called.
std::vector<int16_t> Samples(const audiolib_Attr_t& a)
{
    const int16_t* p = (const int16_t*)a.soundStart;
    return std::vector<int16_t>(p, p + a.numSamples);
}

class MenuSound : public LowTest
{
  protected:
    TempRoot root;
    // One megabyte that stands in for the menu heap. The vector owns it and Menuutil_Settings only
    // borrows the address, which is why TearDown clears that pointer before the fixture goes.
    std::vector<unsigned char> heap = std::vector<unsigned char>(1 << 20);

    // The recorder has to be in place before a test calls menusound_Init, so it is installed here,
    // while the call to menusound_Init is left to each test. That lets a test first write an
    // archive, shrink the heap or change the master volume.
    void SetUp() override
    {
        g_audioCalls.clear();
        g_nInitResult = 0;
        // Voices are numbered upward from here, one more for each allocation, so the voice before
        // the current one is simply its number minus 1.
        g_nNextVoice = 10;
        Menusound_pfnDriverOpen = InstallRecorder;
        UseHeap(heap.size());
        OperatorSettings.nMasterVolume = 100;
    }
    void TearDown() override
    {
        // The module is ended while the recorder and the heap are still in place. Only then are
        // the real driver and an empty heap put back for the tests that follow.
        menusound_Term();
        Menusound_pfnDriverOpen = audiolib_ymf_ModuleOpen;
        Menuutil_Settings.pHeap = nullptr;
        Menuutil_Settings.nHeapMax = Menuutil_Settings.nHeapAlloced = 0;
    }
    // Offers only the first bytes of the vector as the menu heap, so a test can run out of room on
    // purpose. The size must not exceed heap.size(). Setting nHeapAlloced to 0 gives up the blocks
    // handed out before.
    void UseHeap(size_t bytes)
    {
        Menuutil_Settings.pHeap = heap.data();
        Menuutil_Settings.nHeapMax = (int)bytes;
        Menuutil_Settings.nHeapAlloced = 0;
    }
    // The calls after the last allocation of a voice, which starts the sound: its record and what followed.
    const AudioCall& LastAlloc()
    {
        // Searches from the newest call backward. The result refers into g_audioCalls, so it must
        // be copied if the log is cleared or grows while it is still needed.
        for (auto it = g_audioCalls.rbegin(); it != g_audioCalls.rend(); ++it)
            if (it->what == "alloc")
                return *it;
        // With no allocation in the log the caller gets a record with voice -1 and zeroed
        // attributes, so its expectations fail instead of reading a missing element.
        static AudioCall none{"none", -1, {}, 0};
        return none;
    }
    // Turns the log into short strings that can be compared as one list: a set with mask 32 on
    // voice 11 becomes "set:32@11", an allocation "alloc@11", and a master call just "master".
    std::vector<std::string> Trace()
    {
        std::vector<std::string> t;
        for (const AudioCall& c : g_audioCalls)
            t.push_back(c.what + (c.what == "set" ? ":" + std::to_string(c.mask) : "") +
                        (c.what == "master" ? "" : "@" + std::to_string(c.voice)));
        return t;
    }
};

// The lengths of 600 and 301 samples differ from each other and from the 50 samples of the sine
// tone, so numSamples alone shows which sound was started.
const std::vector<int16_t> kMusic1 = r2gen::Tone(300, 44100, 600, 9000);
const std::vector<int16_t> kMusic2 = r2gen::Tone(500, 44100, 301, 7000); // odd: the object is padded

// Writes an archive with up to two of the samples the volume test looks for, and one unrelated
// object of 64 bytes. The third sample, SDODGE_2---, is left out on purpose, so that id 2 has to
// fall back to the sine.
void WriteArchive(const TempRoot& root, const char* file, bool withSecond = true,
                  const r2gen::WriteOptions& options = {})
{
    r2gen::Archive a;
    a.object("SW_SELECT--", r2gen::SampleData(kMusic1, r2gen::SampleBytes(kMusic1)));
    if (withSecond)
        a.object("SL_STADIUM3", r2gen::SampleData(kMusic2, r2gen::SampleBytes(kMusic2)));
    a.object("ZOTHER00001", std::vector<uint8_t>(64, 1));
    a.write(root.host("c", file), options);
}
} // namespace

TEST_F(MenuSound, TheClickIsADecayingSineAtTheButtonVolume)
{
    menusound_Init();
    ASSERT_FALSE(g_audioCalls.empty());
    EXPECT_EQ("master", g_audioCalls[0].what);
    // A master entry belongs to no voice: its voice and mask fields both hold 0x4000 here.
    EXPECT_EQ(0x4000, g_audioCalls[0].voice);
    EXPECT_EQ(0x4000, g_audioCalls[0].mask);

    // The gain is 65280 x volume / 100, cut to a whole number: 50 gives 32640, and 1 gives 652
    // from 652.8.
    const struct
    {
        int volume, gain;
    } cases[] = {{100, 65280}, {0, 0}, {50, 32640}, {1, 652}};
    // Starts a first click, so that even the first case of the loop has an earlier voice to cut.
    menusound_Play(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.volume);
        menusound_SetButtonVolume(c.volume);
        // Cleared after the volume is set, so that the trace holds the calls of menusound_Play
        // alone.
        g_audioCalls.clear();
        menusound_Play(7);
        const AudioCall& click = LastAlloc();
        EXPECT_EQ(22050, click.attr.rate);
        EXPECT_EQ(c.gain, click.attr.volLeft);
        EXPECT_EQ(c.gain, click.attr.volRight);
        EXPECT_EQ(2500, click.attr.numSamples);
        EXPECT_EQ(1, click.attr.loopCount);
        // The previous click is cut: its voice is freed first; the new one is stopped, rewound and started.
        const std::string v = "@" + std::to_string(click.voice);
        // The freed voice is the one allocated just before, hence the number minus 1. It has to go
        // first, or clicks in quick succession would each hold on to a voice.
        EXPECT_EQ((std::vector<std::string>{"free@" + std::to_string(click.voice - 1), "alloc" + v,
                                            "set:32" + v, "set:64" + v, "set:32" + v}),
                  Trace());
        EXPECT_EQ(1, g_audioCalls.back().attr.isPlaying);
    }
    // The last case ran at volume 1, yet the samples below have their full height: the volume goes
    // into the driver's gain and not into the buffer.
    const std::vector<int16_t> click = Samples(LastAlloc().attr);
    // The sine falling linearly to nothing over 2,500 samples.
    EXPECT_EQ(0, click[0]);
    // The factor at index i is 1 - i / 2500, so index 1 gives 2053 x 0.9996 = 2052.2, cut to 2052.
    EXPECT_EQ(2052, click[1]);   // 2053 x 0.9996
    EXPECT_EQ(16271, click[12]); // 16350 x 0.9952
    // The sine has a period of 50 samples, so index 51 has the same sine value as index 1 and
    // differs only by the decay.
    EXPECT_EQ(2011, click[51]);  // 2053 x 0.9796
    // The whole-number division accepts whatever lies between -99 and 99, so the check does not
    // depend on the exact last value.
    EXPECT_EQ(0, click[2499] / 100) << "nearly silent at the end";
}

TEST_F(MenuSound, TheSpeakerTestSoundsOnOneSideForEver)
{
    OperatorSettings.nMasterVolume = 40;
    menusound_Init();
    for (int channel : {0, 1})
    {
        SCOPED_TRACE(channel);
        g_audioCalls.clear();
        menusound_SpeakerTest(channel);
        const AudioCall tone = LastAlloc(); // a copy: the end of the test adds calls
        EXPECT_EQ(22050, tone.attr.rate);
        // The gain follows the master volume: 65280 x 40 / 100 = 26112 on the tested side, and 0
        // on the other.
        EXPECT_EQ(channel == 0 ? 26112 : 0, tone.attr.volLeft);
        EXPECT_EQ(channel == 1 ? 26112 : 0, tone.attr.volRight);
        // One period of 50 samples at 22050 per second, repeated without a gap, sounds as a tone
        // of 441 Hz.
        EXPECT_EQ(50, tone.attr.numSamples);
        EXPECT_EQ(0, tone.attr.loopCount) << "for ever";
        menusound_SpeakerTestEnd();
        EXPECT_EQ("free", g_audioCalls.back().what);
        EXPECT_EQ(tone.voice, g_audioCalls.back().voice);
    }
}

TEST_F(MenuSound, WithoutAnArchiveTheMusicIsTheOnePeriodSine)
{
    // Nothing has been written below root, so no archive can be opened and each id gets the
    // generated tone.
    menusound_Init();
    for (int id : {0, 1, 2})
    {
        menusound_VolumeTest(id, 1000);
        const AudioCall& music = LastAlloc();
        EXPECT_EQ(44100, music.attr.rate);
        EXPECT_EQ(50, music.attr.numSamples);
        const std::vector<int16_t> sine = Samples(music.attr);
        // One period of 16383 sin, truncated toward zero.
        EXPECT_EQ((std::vector<int16_t>{0, 2053, 4074}),
                  std::vector<int16_t>(sine.begin(), sine.begin() + 3));
        // A quarter of the 50-sample period is 12.5, so the peak falls between indices 12 and 13
        // and both hold 16383 x 0.99803 = 16350.7, cut to 16350. Index 25 is the half period, and
        // index 49 mirrors index 1.
        EXPECT_EQ(16350, sine[12]);
        EXPECT_EQ(16350, sine[13]);
        EXPECT_EQ(0, sine[25]);
        EXPECT_EQ(-2053, sine[49]);
    }
    // Valid ids run from 0 to 2. An id on either side of that range is refused with 1.
    EXPECT_EQ(1, menusound_VolumeTest(3, 1000)) << "no such sample";
    EXPECT_EQ(1, menusound_VolumeTest(-1, 1000));
}

TEST_F(MenuSound, TheSameSampleChangesOnlyItsGainAnotherRestarts)
{
    WriteArchive(root, "pz3.r2");
    menusound_Init();
    // Drops the calls made by menusound_Init, so that what follows belongs to the volume test
    // alone.
    g_audioCalls.clear();
    menusound_VolumeTest(0, 20000);
    const int voice = LastAlloc().voice;
    EXPECT_EQ(20000, LastAlloc().attr.volLeft);
    EXPECT_EQ(0, LastAlloc().attr.loopCount);

    g_audioCalls.clear();
    menusound_VolumeTest(0, 30000);
    ASSERT_EQ(1u, g_audioCalls.size()) << "no new voice: the loop goes on";
    EXPECT_EQ("set", g_audioCalls[0].what);
    EXPECT_EQ(AUDIOLIB_ATTR_VOLUME, g_audioCalls[0].mask);
    EXPECT_EQ(voice, g_audioCalls[0].voice);
    EXPECT_EQ(30000, g_audioCalls[0].attr.volLeft);
    EXPECT_EQ(30000, g_audioCalls[0].attr.volRight);

    g_audioCalls.clear();
    menusound_VolumeTest(1, 30000);
    EXPECT_EQ("free", g_audioCalls[0].what);
    EXPECT_EQ(voice, g_audioCalls[0].voice);
    EXPECT_EQ(kMusic2, Samples(LastAlloc().attr)) << "from the start of the other sample";

    // Ending the test also forgets which sample was playing. Without that, the next call with id 1
    // would only set the gain of a voice that is gone.
    menusound_VolumeTestEnd();
    g_audioCalls.clear();
    menusound_VolumeTest(1, 5);
    EXPECT_EQ("alloc", g_audioCalls[0].what) << "after the end it starts again";
}

TEST_F(MenuSound, MusicSamplesComeFromTheFirstArchiveThatOpens)
{
    // Sample 1 takes 4 + 2 x 600 = 1204 bytes, so a heap of 1300 leaves at most 96, too few for
    // the 606 of sample 2. Where the first archive is passed over, the second one lacks
    // SL_STADIUM3, so music2 is false although the rejected file does contain it.
    const struct
    {
        const char* what;
        bool badFirst; // pz3.r2 with another signature
        // Used only together with badFirst, and null otherwise.
        const char* second;
        size_t heapBytes;
        // Whether each sample comes from the archive. If not, the 50-sample sine is expected in
        // its place.
        bool music1, music2;
    } cases[] = {
        {"pz3.r2", false, nullptr, 1 << 20, true, true},
        {"a wrong signature is passed over", true, "trelvan3.r2", 1 << 20, true, false},
        {"the last name", true, "trelvan2.r2", 1 << 20, true, false},
        {"a heap with room for the first sample only", false, nullptr, 1300, true, false},
        {"no room at all", false, nullptr, 16, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has its own root, so that an archive written for an earlier case cannot be
        // found.
        TempRoot fresh;
        if (c.badFirst)
        {
            r2gen::WriteOptions bad;
            // Differs from an accepted signature only in its fifth character, the last one that
            // counts.
            bad.signature = std::string("Quorx") + std::string(15, '\0');
            WriteArchive(fresh, "pz3.r2", true, bad);
            WriteArchive(fresh, c.second, false);
        }
        else
            WriteArchive(fresh, "pz3.r2");
        // Set before menusound_Init and starting again at nothing allocated, so what an earlier
        // case took does not count against this one.
        UseHeap(c.heapBytes);
        menusound_Init();
        menusound_VolumeTest(0, 100);
        // When music1 is false both sides are the same samples, and the length check below decides
        // the case.
        EXPECT_EQ(c.music1 ? kMusic1 : Samples(LastAlloc().attr), Samples(LastAlloc().attr));
        EXPECT_EQ(c.music1 ? kMusic1.size() : 50u, (size_t)LastAlloc().attr.numSamples);
        menusound_VolumeTest(1, 100);
        EXPECT_EQ(c.music2 ? kMusic2.size() : 50u, (size_t)LastAlloc().attr.numSamples);
        menusound_VolumeTest(2, 100);
        EXPECT_EQ(50, LastAlloc().attr.numSamples) << "SDODGE_2--- is not in the archive";
        // The samples are read as 16-bit values, so they have to start at an even address.
        EXPECT_EQ(0, (uintptr_t)LastAlloc().attr.soundStart % 2);
        // Ends the module inside the loop, so that the next case looks for its archive afresh.
        menusound_Term();
    }
}

TEST_F(MenuSound, AStoppedDriverIsLeftAlone)
{
    // Makes the recorder's initialisation report a failure. After that not even the master call
    // may appear in the log.
    g_nInitResult = 1;
    menusound_Init();
    menusound_Play(0);
    menusound_SpeakerTest(0);
    EXPECT_EQ(1, menusound_VolumeTest(0, 100));
    EXPECT_TRUE(g_audioCalls.empty());
}

// The minimal reader --------------------------------------------------------------------------------

class MiniR2 : public LowTest
{
  protected:
    TempRoot root;
    // Only one archive can be open at a time, so one left open here would make the next test's
    // minir2_Open return 1.
    void TearDown() override
    {
        minir2_Close();
    }
};

TEST_F(MiniR2, OpensOnlyOneArchiveWithTheRightSignature)
{
    WriteArchive(root, "pz3.r2");
    r2gen::WriteOptions shortName;
    shortName.signature = std::string("Quorv") + std::string(15, '\0'); // only five characters count
    WriteArchive(root, "five.r2", true, shortName);
    r2gen::WriteOptions wrong;
    // Only the case of the first letter is wrong within the five characters that count, so the
    // comparison has to respect case.
    wrong.signature = std::string("quorvantelisk Rules") + '\0';
    WriteArchive(root, "wrong.r2", true, wrong);
    r2gen::WriteOptions cut;
    cut.truncateAt = 40;
    WriteArchive(root, "cut.r2", true, cut);

    // The results are 0 for opened, 1 for an archive already open, 2 for a missing file and 3 for
    // a bad header. The three failures leave nothing open, or five.r2 could not be opened after
    // them.
    EXPECT_EQ(2, minir2_Open("c:\\missing.r2"));
    EXPECT_EQ(3, minir2_Open("c:\\wrong.r2"));
    EXPECT_EQ(3, minir2_Open("c:\\cut.r2")) << "a header that cannot be read whole";
    EXPECT_EQ(0, minir2_Open("c:\\five.r2"));
    EXPECT_EQ(1, minir2_Open("c:\\pz3.r2"));
    minir2_Close();
    // The same file under another spelling: the case of the path and the kind of slash do not
    // matter, unlike the case of names inside the archive.
    EXPECT_EQ(0, minir2_Open("C:/PZ3.R2"));
}

TEST_F(MiniR2, LooksNamesUpExactlyAndReadsTheirData)
{
    minir2_Entry e;
    // 1 means that no archive is open, while 2 below means that the open one has no such name.
    EXPECT_EQ(1, minir2_DirLookup("SW_SELECT--", &e)) << "no archive open";
    WriteArchive(root, "pz3.r2");
    ASSERT_EQ(0, minir2_Open("c:\\pz3.r2"));
    ASSERT_EQ(0, minir2_DirLookup("SW_SELECT--", &e));
    EXPECT_STREQ("SW_SELECT--", e.szName);
    // The object is 4 bytes followed by 600 samples of 2 bytes, 1204 in all.
    EXPECT_EQ(4 + 2 * kMusic1.size(), e.nBytes);
    EXPECT_EQ(0u, e.nNumRefs);
    EXPECT_EQ(2, minir2_DirLookup("sw_select--", &e)) << "case counts";
    // One character too few here and one too many below: a common beginning is not a match.
    EXPECT_EQ(2, minir2_DirLookup("SW_SELECT-", &e));
    EXPECT_EQ(2, minir2_DirLookup("SW_SELECT--X", &e));

    ASSERT_EQ(0, minir2_DirLookup("SL_STADIUM3", &e));
    // Filled with 0xEE so that bytes the load did not write would show up in the comparison. Only
    // the 606 bytes of real content are compared, since the odd object is padded.
    std::vector<uint8_t> data(e.nBytes, 0xEE);
    EXPECT_EQ(0, minir2_Load(data.data(), &e));
    EXPECT_EQ(r2gen::SampleData(kMusic2, r2gen::SampleBytes(kMusic2)),
              std::vector<uint8_t>(data.begin(), data.begin() + 4 + 2 * kMusic2.size()));
}

TEST_F(MiniR2, DamagedDirectoriesEndTheWalk)
{
    r2gen::WriteOptions noNul;
    noNul.entries["ZOTHER00001"].name = std::string("SDODGE_2---X", 12); // no NUL in its 12 bytes
    noNul.dirCount = 0x7FFFFFFF;                                         // far beyond the file
    WriteArchive(root, "pz3.r2", true, noNul);
    ASSERT_EQ(0, minir2_Open("c:\\pz3.r2"));
    minir2_Entry e;
    // The stored name fills its field up to the last byte, so it must neither be read past its end
    // nor match its first 11 characters.
    EXPECT_EQ(2, minir2_DirLookup("SDODGE_2---", &e));
    EXPECT_EQ(2, minir2_DirLookup("NOT_THERE00", &e)) << "the walk ends at the end of the file";
    // Intact entries can still be found in spite of the damaged one and the false count.
    EXPECT_EQ(0, minir2_DirLookup("SL_STADIUM3", &e));

    // Only the position is changed, so nBytes is still the size found for SL_STADIUM3 and fits the
    // buffer.
    e.nDiskLoc = 0x300000; // past the end: nothing read, the buffer zeroed
    std::vector<uint8_t> data(e.nBytes, 0xEE);
    EXPECT_EQ(1, minir2_Load(data.data(), &e));
    EXPECT_EQ(std::vector<uint8_t>(e.nBytes, 0), data);
}
