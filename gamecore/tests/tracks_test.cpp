// Tests of the track table and the tracks' sounds and music.
//
// Tracks: the track table against its rows, the track sound lists, the track's samples and song bank, the
// race music and the finish stinger.
#include "gamecore/frontend/democam.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "tools/r2gen.h"
#include "vornt/tests/archive_fixture.h"
#include "vornt/tests/sound_fixture.h"
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Rows 0 to 8 are the tracks, and row n + 9 is the mirror of row n: same letter and difficulty, a
// world name ending in 1 instead of 0, and flag 0x2 added. Row 3 has 0x1 and row 12 has 0x3, for
// example. Row 18, the test track, has no mirror. Code that indexes the table by number depends on
// this order.
TEST(TrackTable, EveryRowAsTheTableGivesIt)
{
    struct Row
    {
        const char* name;
        char letter;
        float difficulty;
        const char* world;
        uint32_t flags;
    };
    // clang-format off
    const Row rows[RACE_NUM_TRACKS] = {
        {"Tunnel Vision",          'M', 0.0f, "hmttunnelh0", 0},
        {"Over 'N' Under",         'O', 0.2f, "hotovrundh0", 0},
        {"Airtime",                'I', 0.4f, "hitairtimh0", 0},
        {"High Octane",            'D', 0.2f, "hdtsplitsh0", 0x1},
        {"Carnie o' Chaos",        'F', 0.4f, "hftrngofrh0", 0x1},
        {"Cliffhanger",            'A', 0.4f, "hatcutcrnh0", 0},
        {"Double Barrel",          'E', 0.6f, "hetdoubleh0", 0},
        {"Alpine Air",             'J', 0.6f, "HJTCNNBALH0", 0},
        {"Eight Bowl",             'L', 0.8f, "hlt8ballsh0", 0x8000},
        {"Tunnel Vision Mirror",   'M', 0.0f, "hmttunnelh1", 0x2},
        {"Over 'N' Under Mirror",  'O', 0.2f, "hotovrundh1", 0x2},
        {"Airtime Mirror",         'I', 0.4f, "hitairtimh1", 0x2},
        {"High Octane Mirror",     'D', 0.2f, "hdtsplitsh1", 0x3},
        {"Carnie o' Chaos Mirror", 'F', 0.4f, "hftrngofrh1", 0x3},
        {"Cliffhanger Mirror",     'A', 0.4f, "hatcutcrnh1", 0x2},
        {"Double Barrel Mirror",   'E', 0.6f, "hetdoubleh1", 0x2},
        {"Alpine Air Mirror",      'J', 0.6f, "HJTCNNBALH1", 0x2},
        {"Eight Bowl Mirror",      'L', 0.8f, "hlt8ballsh1", 0x8002},
        {"AI Test",                '_', 0.4f, "hmticela3h0", 0x8000},
    };
    // clang-format on
    for (int t = 0; t < RACE_NUM_TRACKS; t++)
    {
        // The trace adds the row's name to a failure message, since the checks below are the same
        // lines for each track.
        const struct _TrackInfo_s& d = Tracks_aInfo[t];
        SCOPED_TRACE(rows[t].name);
        EXPECT_STREQ(rows[t].name, d.pszTrackName);
        EXPECT_EQ(rows[t].letter, d.cTexChar);
        EXPECT_FLOAT_EQ(rows[t].difficulty, d.fDifficulty);
        EXPECT_EQ(3, d.nLapCount);
        EXPECT_STREQ(rows[t].world, d.pszTrackObName);
        EXPECT_STREQ("", d.pszLoadingScreenObName);
        EXPECT_EQ(rows[t].flags, d.nFlags);
        EXPECT_EQ(nullptr, d.pInit);
        // The world object carries the track's letter (the test track's is track 0's).
        EXPECT_EQ(t == 18 ? 'M' : d.cTexChar, toupper((unsigned char)d.pszTrackObName[1]));
    }
}

// A sample list of one sample (its data object named by the id), as the archive builder writes a bank.
void TrkAddBank(r2gen::Archive& a, const std::string& name, const std::vector<uint32_t>& ids)
{
    std::vector<r2gen::SampleEntry> entries;
    // 200 values of 16 bits make 400 bytes, the figure written into each list entry below.
    const std::vector<int16_t> samples(200, 1000);
    for (uint32_t id : ids)
    {
        // One letter, eight hex digits and two underscores make 11 characters, which with the
        // terminator fill the buffer exactly. Id 0x501 becomes S00000501__.
        char object[12];
        snprintf(object, sizeof object, "S%08X__", id);
        // An id that an earlier bank already brought in keeps its one data object, and the new
        // bank just lists it again.
        if (!a.find(object))
            a.object(object, r2gen::SampleData(samples, r2gen::SampleBytes(samples)));
        entries.push_back({std::string("C:\\SOUNDS\\") + object + ".RAW", "t", id, 400u, 22050u, 0u, 0u});
    }
    a.tagged(name, r2gen::SampleList(entries));
}

// A record of a track's sound list.
r2gen::Tagged& TrkRecord(r2gen::Tagged& t, int what, int data1)
{
    // Returning the record lets the caller chain further fields onto it. A negative DATA1 is
    // stored as its 32-bit two's complement, so -1 is written as 0xFFFFFFFF.
    return t.record().i("WHAT", (uint32_t)what).i("DATA1", (uint32_t)data1);
}

// The track sounds in an archive, with the voice layer, the sample bank and the sound manager running.
class TrackSounds : public ArchiveTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        Start();
        R2file_pfnPrint = PrintLog::Ignore; // only the console's lines are collected
        // The lines are shared between tests, so they are emptied before collecting begins.
        // Otherwise an earlier test's messages would count here.
        Console().clear();
        Trucks_pfnConsole = PrintLog::Collect;
        tracks_Reset();
        democam_ModuleInit(); // the demo camera hands the track its mode
        democam_demoMode = 0;
    }
    void TearDown() override
    {
        // The music goes first, while the sound system still runs; Stop comes after everything
        // that needs it. The demo mode, seed and console hook are globals that outlive the
        // fixture, so they are put back for the next test.
        tracks_KillMusic();
        tracks_Reset();
        democam_demoMode = 0;
        Trucks_nTruckpickRandomSeed = 0;
        Trucks_pfnConsole = PrintLog::Ignore;
        Stop();
        ArchiveTest::TearDown();
    }
    static std::vector<std::string>& Console()
    {
        return PrintLog::Lines();
    }
    // Index errors the console received.
    static int IndexErrors()
    {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test whose result adds 1 or 0.
        for (const std::string& line : Console())
            n += line.rfind("Index error line ", 0) == 0;
        return n;
    }

    // As a member, the sample data outlives the test body and is still there when TearDown stops
    // the sound system.
    LowVector<int16_t> samples = LowVector<int16_t>(1000, 3000);
};

// WHAT selects the kind of record: 0, 2 and 3 give the number of sample lists, music sounds and
// voices, while 1, 4 and 5 fill one of them at the index in DATA1. Each count stands before the
// records it bounds, because an index is judged against it.
TEST_F(TrackSounds, TheSoundListFillsFilesMusicAndVoices)
{
    r2gen::Tagged t;
    TrkRecord(t, 0, 3); // three sample lists
    TrkRecord(t, 1, 0).str("FILENAME", "DMTRKSND_A1");
    TrkRecord(t, 1, 2).str("FILENAME", "DMTRKSND_A3");  // slot 1 is never named
    TrkRecord(t, 1, -1).str("FILENAME", "DMNEGATIVE1"); // a negative index: reported, ignored
    TrkRecord(t, 1, 3).str("FILENAME", "DMBEYOND__1");  // beyond the count
    TrkRecord(t, 2, 2);                                 // two music sounds
    // DATA5 is packed from the low byte up: 0x04030201 gives volume 1, pitch 2 and priority 3.
    // DATA3 is the sample id and DATA4 the sound's own id.
    TrkRecord(t, 4, 1).i("DATA3", 0x77).i("DATA4", 5).i("DATA5", 0x04030201).f("DATA2", 9.5f);
    TrkRecord(t, 4, -2);                                                // reported
    TrkRecord(t, 3, -4);                                                // a negative count: no voices
    TrkRecord(t, 5, 0);                                                 // reported: there are none
    TrkRecord(t, 9, 0);                                                 // not a record kind: ignored
    TrkRecord(t, 4, 0).i("DATA3", 0x66).i("DATA4", 6).i("DATA5", 0x80); // the last, filed after the read
    r2gen::Archive a;
    a.tagged("DMSLIST_A11", t);
    ASSERT_EQ(0, Open(a));

    ASSERT_EQ(1, tracks_LoadSoundListForTrack(0));
    const TrackSoundInfo_t& s = Tracks_aInfo[0].Sound;
    ASSERT_EQ(3, s.nNumSoundListFiles);
    EXPECT_STREQ("DMTRKSND_A1", s.SoundListFilename[0]);
    EXPECT_EQ(nullptr, s.SoundListFilename[1]);
    EXPECT_STREQ("DMTRKSND_A3", s.SoundListFilename[2]);
    ASSERT_EQ(2, s.nNumMusicSounds);
    // DATA1 decides the slot, not the place in the list: slot 0 comes from the last record and
    // slot 1 from an earlier one.
    EXPECT_EQ(0x66u, s.aMusic[0].nSampleId);
    EXPECT_EQ(6u, s.aMusic[0].nId);
    EXPECT_EQ(0x80u, s.aMusic[0].nData);
    EXPECT_EQ(0x77u, s.aMusic[1].nSampleId);
    EXPECT_EQ(5u, s.aMusic[1].nId);
    EXPECT_EQ(1, s.aMusic[1].nVolume);
    EXPECT_EQ(2, s.aMusic[1].nPitch);
    EXPECT_EQ(3, s.aMusic[1].nPriority);
    EXPECT_EQ(0, s.nNumVoiceSounds);
    EXPECT_EQ(nullptr, s.aVoice);
    // The four are file index -1, file index 3 against a count of 3, music index -2, and voice
    // index 0 with no voices. The next check shows that the negative voice count and the unknown
    // kind 9 print nothing.
    EXPECT_EQ(4, IndexErrors());
    EXPECT_EQ((int)Console().size(), IndexErrors());
}

TEST_F(TrackSounds, MirroredAndHiddenTracksReadTheirOwnListsAndADamagedOneListsNothing)
{
    r2gen::Archive a;
    r2gen::Tagged l2;
    TrkRecord(l2, 0, 1);
    TrkRecord(l2, 1, 0).str("FILENAME", "DLTRKSND_A1");
    // The list name takes the track's letter, and its last digit is 2 for a mirrored track and 1
    // otherwise. Track 17 therefore finds DLSLIST_A12, while track 8, with the same letter, asks
    // for DLSLIST_A11, which this archive does not have.
    a.tagged("DLSLIST_A12", l2);
    r2gen::Tagged damaged;
    TrkRecord(damaged, 0, 2);
    TrkRecord(damaged, 1, 0).str("FILENAME", "DMTOOLONGNAME"); // longer than a name: the read stops
    a.tagged("DMSLIST_A11", damaged);
    ASSERT_EQ(0, Open(a));

    EXPECT_EQ(1, tracks_LoadSoundListForTrack(17));
    EXPECT_STREQ("DLTRKSND_A1", Tracks_aInfo[17].Sound.SoundListFilename[0]);
    EXPECT_EQ(0, tracks_LoadSoundListForTrack(8)) << "track 8 reads DLSLIST_A11";
    EXPECT_EQ(0, tracks_LoadSoundListForTrack(0));
    // The count of 2 was read before the bad name stopped the read, yet none of it remains. A
    // failed list leaves the track with zero files, so loading its sounds fails as well.
    EXPECT_EQ(0, Tracks_aInfo[0].Sound.nNumSoundListFiles);
    EXPECT_EQ(0, tracks_LoadTrackSounds(0));
    // Valid tracks run from 0 to RACE_NUM_TRACKS - 1, so this is the first index that must be
    // refused.
    EXPECT_EQ(0, tracks_LoadSoundListForTrack(RACE_NUM_TRACKS));
    // The next reset forgets what the race's memory held.
    tracks_Reset();
    EXPECT_EQ(0, Tracks_aInfo[17].Sound.nNumSoundListFiles);
    EXPECT_EQ(nullptr, Tracks_aInfo[17].Sound.SoundListFilename);
}

TEST_F(TrackSounds, TrackSamplesAndTheSongBankLoadAndUnload)
{
    r2gen::Archive a;
    r2gen::Tagged t;
    TrkRecord(t, 0, 3);
    TrkRecord(t, 1, 0).str("FILENAME", "DMTRKSND_A1");
    TrkRecord(t, 1, 2).str("FILENAME", "DMTRKSND_A3");
    a.tagged("DMSLIST_A11", t);
    TrkAddBank(a, "DMTRKSND_A1", {0x501});
    TrkAddBank(a, "DMTRKSND_A3", {0x503});
    // Two samples in each song bank make the choice within the bank visible: 0x610 or 0x600 would
    // mean that the first had been taken.
    TrkAddBank(a, "DM_SOUND100", {0x600, 0x601});
    TrkAddBank(a, "DM_SOUND101", {0x610, 0x611});
    ASSERT_EQ(0, Open(a));

    ASSERT_EQ(1, tracks_LoadSoundListForTrack(0));
    EXPECT_EQ(1, tracks_LoadTrackSounds(0)) << "the unnamed slot is passed over";
    EXPECT_NE(nullptr, sample_GetSampleById(0x501));
    EXPECT_NE(nullptr, sample_GetSampleById(0x503));
    // 0x12345 is odd, so the name ends in 101; an even seed would give DM_SOUND100.
    Trucks_nTruckpickRandomSeed = 0x12345;
    tracks_SelectAndLoadSong(0);
    EXPECT_STREQ("DM_SOUND101", Tracks_szSongBank) << "the seed's low bit picks the variant";
    EXPECT_EQ(0x611u, Tracks_nSongToPlay) << "the bank's last sample";
    // One call drops both the track's own banks and the song bank, and clears the bank's name.
    EXPECT_EQ(1, tracks_DumpTrackSounds(0));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x501));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x503));
    EXPECT_EQ(nullptr, sample_GetSampleById(0x611));
    EXPECT_STREQ("", Tracks_szSongBank);
}

TEST_F(TrackSounds, SongsComeFromTheTracksBankOrTrackZerosForHiddenTracks)
{
    r2gen::Archive a;
    const std::string letters = "MOIDFAEJL";
    // The letters stand in the order of rows 0 to 8, so the song id is 0x600 plus the row. Track
    // 12 has the letter D, which is at position 3, and expects 0x603.
    for (size_t k = 0; k < letters.size(); k++)
        TrkAddBank(a, std::string("D") + letters[k] + "_SOUND100", {0x600 + (uint32_t)k});
    TrkAddBank(a, "DMISC_SND01", {0x999});
    ASSERT_EQ(0, Open(a));
    struct Case
    {
        int track;
        uint32_t seed;
        const char* bank;
        uint32_t song;
    };
    // The archive holds just the 100 variants, so even seeds find a bank, and the odd seed 3 asks
    // for DM_SOUND101 and finds nothing.
    const Case cases[] = {
        {0, 2, "DM_SOUND100", 0x600},
        {10, 2, "DO_SOUND100", 0x601},
        {12, 4, "DD_SOUND100", 0x603},
        // Hidden tracks play track 0's songs.
        {17, 2, "DM_SOUND100", 0x600},
        {18, 2, "DM_SOUND100", 0x600},
        {8, 2, "DM_SOUND100", 0x600},
        // A bank that is missing gives no song, not the sample some other load left last.
        {0, 3, "", 0},
    };
    for (const Case& c : cases)
    {
        // This puts sample 0x999 in before each selection. If the last case took whatever was
        // loaded latest, it would report 0x999 instead of 0.
        sample_Load("DMISC_SND01");
        Trucks_nTruckpickRandomSeed = c.seed;
        tracks_SelectAndLoadSong(c.track);
        EXPECT_STREQ(c.bank, Tracks_szSongBank) << c.track;
        EXPECT_EQ(c.song, Tracks_nSongToPlay) << c.track;
        tracks_DumpTrackSounds(c.track);
    }
    // A demo race plays the songs of a track that the generator, seeded from the track, picks.
    democam_demoMode = 1;
    // Seed 0 is even, so the expected bank name below can end in 100 whatever track is picked.
    Trucks_nTruckpickRandomSeed = 0;
    xmath_SeedRandomCombo(5u | TRACKS_DEMO_SONG_SEED);
    // The test makes the same draw itself to predict the track. The cast drops the fraction: a
    // draw of 0.5 times 19 is 9.5, which picks track 9.
    const int picked = (int)(xmath_RandomComboFloat() * RACE_NUM_TRACKS);
    const char letter =
        (Tracks_aInfo[picked].nFlags & TRACKS_FLAG_HIDDEN) ? 'M' : Tracks_aInfo[picked].cTexChar;
    tracks_SelectAndLoadSong(5);
    EXPECT_EQ(std::string("D") + letter + "_SOUND100", std::string(Tracks_szSongBank)) << picked;
}

TEST_F(TrackSounds, MusicAndStingerPlayWithTheirSettings)
{
    EXPECT_EQ(nullptr, tracks_StartMusic()) << "no song";
    AddSample(kTone, samples, 22050);
    Tracks_nSongToPlay = kTone;
    Sound_t* music = tracks_StartMusic();
    ASSERT_NE(nullptr, music);
    EXPECT_EQ(music, Tracks_pMusicSound);
    EXPECT_EQ(kTone, music->nSampleId);
    EXPECT_EQ(255, music->nHomeVolume);
    EXPECT_EQ(128, music->nHomePitch);
    EXPECT_EQ(255, music->nPriority);
    EXPECT_EQ(0, music->nLoops);
    EXPECT_EQ(3, music->nSysvolCategory);
    // Just bit 19 is set, so the music has a single channel open to it. The stinger below has the
    // same mask, and stops the music before it plays.
    EXPECT_EQ(0x80000u, music->nEligibleChannelMask);
    EXPECT_EQ(tracks_MusicCallback, music->pCallback);
    EXPECT_NE(0u, music->nFlags & 0x8000);
    EXPECT_EQ(100, music->nPan);
    // The callback and group mask reach sound_PlayEZ through globals. If they stayed set, the next
    // sound started by anyone would carry the music's callback.
    EXPECT_EQ(nullptr, sound_PlayEZ_pCallbackFunc) << "the defaults are back";
    EXPECT_EQ(Sound_PlayEZDefaultGroupMask, sound_PlayEZ_nSoundGroupMask);

    // The stinger stops the music and plays once.
    Sound_t* stinger = tracks_PlayFinishStinger(kTone);
    ASSERT_NE(nullptr, stinger);
    EXPECT_EQ(nullptr, Tracks_pMusicSound);
    EXPECT_EQ(200, stinger->nPriority);
    EXPECT_EQ(1, stinger->nLoops);
    EXPECT_EQ(3, stinger->nSysvolCategory);
    EXPECT_EQ(0x80000u, stinger->nEligibleChannelMask);
    EXPECT_EQ(1024, stinger->nSoundGroupMask);
    // With no callback, nothing follows the stinger's end; it is not recorded as the music either.
    EXPECT_EQ(nullptr, stinger->pCallback);
    EXPECT_EQ(Sound_PlayEZDefaultGroupMask, sound_PlayEZ_nSoundGroupMask);

    // Music that ends by itself is forgotten by its callback.
    music = tracks_StartMusic();
    ASSERT_NE(nullptr, music);
    EXPECT_EQ(0, tracks_MusicCallback(music));
    EXPECT_EQ(music, Tracks_pMusicSound) << "still playing";
    // The end is faked by setting the flag by hand. The callback returns 0 in both cases, so its
    // effect shows in Tracks_pMusicSound alone.
    music->nInternalFlags |= SOUND_INT_ENDED;
    EXPECT_EQ(0, tracks_MusicCallback(music));
    EXPECT_EQ(nullptr, Tracks_pMusicSound);
    // The sound has not really ended, so the faked flag is taken back before TearDown stops the
    // sound system.
    music->nInternalFlags &= ~SOUND_INT_ENDED;
}

TEST_F(TrackSounds, DisablingSoundKillsEverySound)
{
    AddSample(kTone, samples, 22050);
    ASSERT_NE(nullptr, sound_PlayEZ(kTone, 100, 128, 10, 0, nullptr));
    sound_Work();
    // The list is looked at after a sound_Work pass, here and again after the kill, so both checks
    // see the state that an update leaves. This first one proves there was a sound to kill.
    ASSERT_NE(nullptr, sound_GetListed(0));
    tracks_DisableSound();
    sound_Work();
    EXPECT_EQ(nullptr, sound_GetListed(0));
}
} // namespace
