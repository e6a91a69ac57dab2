// Audits: the stored layout, two copies, older records, race and time counting, and the critical data.
#include "gamecore/framework/audits.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/racer.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "testsupport/nvrm_bytes.h"
#include "testsupport/temproot.h"
#include "vornt/base/xclib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// The data part of an "Audt" record in the stored field order, with a "Syst" record of systVersion.
std::string audtData(const Audits_t& a, uint32_t systVersion)
{
    NvrmBytes b;
    b.array("Audt", 1, 1, 3068);
    const AuditsSystemStats_t& s = a.SystemStats;
    b.array("Syst", systVersion, 1, 88);
    b.u32(s.nPowerOnSecs).u32(s.nRaceSecs).u32(s.nLinkedRaceSecs).u32(s.nPowerOnSecsSinceLastReset);
    b.u32(s.nRaceSecsSinceLastReset).u32(s.nNumResets).u32(s.nNumWatchDogResets);
    if (systVersion >= 2)
        b.u32(s.nNumWatchDogResetsEver)
            .u32(s.nGamesPlayedSinceLastWatchdog)
            .u32(s.nGamesPlayedSinceLastWatchdogPrevious);
    b.u32(s.nNumLostPlayersDuringARace)
        .u32(s.nNumLostLinksDuringARace)
        .u32(s.nNumRelinks)
        .u32(s.nOutOfSyncGames);
    b.array("_int", 1, 5, 4);
    for (unsigned c : s.nCoinCount)
        b.u32(c);
    b.u32(s.nServiceCredits).u32(s.nFreeCredits);
    if (systVersion >= 3)
        b.u32(s.nNumDemosSinceLastGame);
    const AuditsPlayerStats_t& p = a.PlayerStats;
    b.array("Play", 3, 1, 96);
    for (unsigned v : {p.nGamesPlayed,         p.nStarts,         p.nContinues,
                       p.nFreeGamesWon,        p.nTimeExpires,    p.nExpiresThatContinued,
                       p.n1PlayerRaces,        p.n2PlayerRaces,   p.n3PlayerRaces,
                       p.n4PlayerRaces,        p.nView1Secs,      p.nView2Secs,
                       p.nView3Secs,           p.nManualSelected, p.nOverallFirsts,
                       p.nSnagTheFlagSelected, p.nDerbySelected,  p.nUnlinkedFinishes,
                       p.nUnlinkedWinners,     p.nTimeTrials,     p.nLinkedFinishes,
                       p.nLinkedDidNotFinish,  p.nLinkedWinners,  p.nHumanOnlyRaces})
        b.u32(v);
    b.array("Trak", 1, 19, 124);
    for (const AuditsTrackStats_t& t : a.TrackStats)
    {
        b.u32(t.nSelected).u32(t.nLinkedSelected).u32(t.nFinishes).u32(t.nWinners).u32(t.nTopTen);
        b.u32(t.nLapTopTen).u32(t.nManual);
        for (const unsigned* counts : {t.anTruckSelected, t.anTruckWinner})
        {
            b.array("_int", 1, 12, 4);
            for (int i = 0; i < 12; i++)
                b.u32(counts[i]);
        }
    }
    b.array("Truk", 1, 12, 44);
    for (const AuditsTruckStats_t& t : a.TruckStats)
    {
        b.u32(t.nSelected).u32(t.nManual).u32(t.nFinishes).u32(t.nWinners).u32(t.nTrackRecords);
        b.u32(t.nTrackTopTen).u32(t.nLapTopTen).u32(t.nNitroSecs).u32(t.nNitroSecsUsed);
    }
    return b.str();
}

// Every counter a different value.
Audits_t someAudits()
{
    Audits_t a;
    unsigned* words = (unsigned*)&a;
    for (size_t i = 0; i < sizeof a / sizeof *words; i++)
        words[i] = 0x1000 + 7 * (unsigned)i;
    return a;
}

bool sameAudits(const Audits_t& a, const Audits_t& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

RaceDescription_t race(int track, int truck, int linkedUnits, int contestants, int humans,
                       uint16_t playerFlags)
{
    RaceDescription_t d;
    memset(&d, 0, sizeof d);
    d.nTrack = (uint8_t)track;
    d.nNumLinkedUnits = (uint8_t)linkedUnits;
    d.nNumContestants = (uint8_t)contestants;
    d.nNumHumans = (uint8_t)humans;
    d.nGameType = RACE_GAME_RACE;
    d.aContestants[0].nFlags = 0x8000; // another human ahead of the player in the list
    d.aContestants[1].nFlags = playerFlags;
    d.aContestants[1].nTruck = (uint8_t)truck;
    return d;
}

class AuditsTest : public LowTest
{
  protected:
    void SetUp() override
    {
        // The cabinet's real clock, whatever clock a test before left: the time counting and the wait for
        // the critical data need time to pass while they poll the time-stamp counter.
        plat_ClockInit(PLATCLOCK_REAL);
        xclib_SetSecsPerCycle(1.0f / PLAT_TIMESTAMP_HZ); // as the start-up sets it from the measured clock
        audits_ModuleInit();
        audits_RestoreDefaults();
    }
    TempRoot root;
};
} // namespace

TEST_F(AuditsTest, WritesTheStoredLayoutAndSurvivesAPowerCycle)
{
    const Audits_t saved = someAudits();
    Audits = saved;
    ASSERT_EQ(1, audits_Write());
    const std::string golden = nvrmFile(audtData(saved, 3));
    EXPECT_EQ(golden, root.read("d", "audt1.nvr"));
    EXPECT_EQ(golden, root.read("d", "audt2.nvr"));

    memset(&Audits, 0, sizeof Audits);
    ASSERT_EQ(0, plat_FsSetRoot(root.path().c_str()));
    audits_ModuleInit();
    Audits_t expect = saved;
    for (AuditsTruckStats_t& t : expect.TruckStats)
        t.nLinkedSelected = t.nLapRecords = 0; // counted in memory only
    EXPECT_TRUE(sameAudits(expect, Audits));
}

// Money counted (on the I/O thread, or for a free credit on the game's) is on disk after the next frame's
// look, as the credits are in the EEPROM; a frame with nothing new writes nothing.
TEST_F(AuditsTest, TheFrameAfterACoinAServiceOrAFreeCreditWritesTheAudits)
{
    audits_WriteNewCoins();
    EXPECT_EQ("", root.read("d", "audt1.nvr")) << "nothing counted, nothing written";
    const struct
    {
        const char* what;
        unsigned (*log)(void);
    } cases[] = {
        {"coin", [] { return audits_LogACoinDroppedInSlot(2); }},
        {"service credit", audits_LogAServiceCredit},
        {"free credit", audits_LogAFreeCredit},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.log();
        c.log();
        audits_WriteNewCoins();
        const std::string written = nvrmFile(audtData(Audits, 3));
        EXPECT_EQ(written, root.read("d", "audt1.nvr"));
        EXPECT_EQ(written, root.read("d", "audt2.nvr"));
        root.write("d", "audt1.nvr", "");
        audits_WriteNewCoins();
        EXPECT_EQ("", root.read("d", "audt1.nvr")) << "written once";
    }
    EXPECT_EQ(2u, Audits.SystemStats.nCoinCount[2]);
    EXPECT_EQ(2u, Audits.SystemStats.nServiceCredits);
    EXPECT_EQ(2u, Audits.SystemStats.nFreeCredits);
}

TEST_F(AuditsTest, TwoCopiesAndOlderRecords)
{
    // The first copy damaged: the second is read, and the next write repairs the first.
    std::string damaged = nvrmFile(audtData(someAudits(), 3));
    damaged[1000] ^= 0x10;
    root.write("d", "audt1.nvr", damaged);
    root.write("d", "audt2.nvr", nvrmFile(audtData(someAudits(), 3)));
    Audits_t expect = someAudits();
    Audits = expect; // the memory-only counters keep their values across a read
    memset(&Audits, 0, sizeof Audits.SystemStats);
    EXPECT_EQ(1, audits_Read());
    EXPECT_TRUE(sameAudits(expect, Audits));
    EXPECT_EQ(damaged, root.read("d", "audt1.nvr"));
    audits_Write();
    EXPECT_EQ(root.read("d", "audt2.nvr"), root.read("d", "audt1.nvr"));

    // A version-2 system record lacks the demo counter, which keeps its value.
    Audits_t older = someAudits();
    root.write("d", "audt1.nvr", nvrmFile(audtData(older, 2)));
    memset(&Audits, 0, sizeof Audits);
    Audits.SystemStats.nNumDemosSinceLastGame = 5;
    EXPECT_EQ(1, audits_Read());
    EXPECT_EQ(5u, Audits.SystemStats.nNumDemosSinceLastGame);
    EXPECT_EQ(older.SystemStats.nFreeCredits, Audits.SystemStats.nFreeCredits);

    // Neither copy readable: a zeroed record, and nothing is written.
    root.write("d", "audt1.nvr", "");
    root.write("d", "audt2.nvr", damaged);
    Audits = someAudits();
    EXPECT_EQ(0, audits_Read());
    EXPECT_TRUE(sameAudits(Audits_t{}, Audits));
    EXPECT_EQ(damaged, root.read("d", "audt2.nvr"));
}

TEST_F(AuditsTest, CountsRaces)
{
    const AuditsPlayerStats_t& p = Audits.PlayerStats;
    const AuditsTrackStats_t& track = Audits.TrackStats[4];
    const AuditsTruckStats_t& truck = Audits.TruckStats[7];

    // A four-player linked race with a manual gearbox: second place with the third-best race time.
    RaceDescription_t linked = race(4, 7, 3, 8, 4, 0xc800);
    audits_StartARace(&linked, 0, 0, 0);
    EXPECT_EQ(1u, p.n4PlayerRaces);
    EXPECT_EQ(1u, p.nStarts);
    EXPECT_EQ(1u, p.nManualSelected);
    EXPECT_EQ(1u, track.nLinkedSelected);
    EXPECT_EQ(1u, truck.nLinkedSelected);
    EXPECT_EQ(1u, track.anTruckSelected[7]);
    EXPECT_EQ(0u, p.nHumanOnlyRaces);
    audits_FinishARace(1, 1, 2, -1);
    EXPECT_EQ(1u, truck.nFinishes);
    EXPECT_EQ(1u, track.nFinishes);
    EXPECT_EQ(1u, truck.nTrackTopTen);
    EXPECT_EQ(1u, track.nTopTen);
    EXPECT_EQ(0u, truck.nTrackRecords);
    EXPECT_EQ(0u, truck.nWinners);
    EXPECT_EQ(1u, p.nLinkedFinishes);
    EXPECT_EQ(0u, p.nLinkedWinners);

    // A continue after the time ran out, one human alone: a time trial, won with both records.
    RaceDescription_t alone = race(4, 7, 0, 1, 1, 0xc000);
    alone.aContestants[0] = alone.aContestants[1];
    audits_StartARace(&alone, 1, 1, 1);
    EXPECT_EQ(1u, p.nTimeTrials);
    EXPECT_EQ(1u, p.n1PlayerRaces);
    EXPECT_EQ(1u, p.nContinues);
    EXPECT_EQ(1u, p.nExpiresThatContinued);
    EXPECT_EQ(1u, p.nFreeGamesWon);
    audits_AddNitroTime(4);
    audits_UseNitroTime(1.3f);
    audits_UseNitroTime(1.3f);
    EXPECT_EQ(2u, truck.nNitroSecsUsed);
    audits_FinishARace(0, 0, 0, 0);
    EXPECT_EQ(3u, truck.nNitroSecsUsed); // the 0.6 s left at the finish counts a second
    EXPECT_EQ(4u, truck.nNitroSecs);
    EXPECT_EQ(1u, truck.nWinners);
    EXPECT_EQ(1u, track.anTruckWinner[7]);
    EXPECT_EQ(1u, truck.nTrackRecords);
    EXPECT_EQ(1u, truck.nLapRecords);
    EXPECT_EQ(1u, p.nUnlinkedWinners);
    audits_UseNitroTime(5.0f); // between races: nothing
    audits_AddNitroTime(5);
    EXPECT_EQ(3u, truck.nNitroSecsUsed);
    EXPECT_EQ(4u, truck.nNitroSecs);

    // A linked snag-the-flag game of humans only, lost on time.
    RaceDescription_t snag = race(4, 7, 1, 2, 2, 0xc000);
    snag.nFlags = RACE_FLAG_GAME_TYPE;
    snag.nGameType = RACE_GAME_SNAG_THE_FLAG;
    audits_StartARace(&snag, 0, 0, 0);
    EXPECT_EQ(1u, p.nSnagTheFlagSelected);
    EXPECT_EQ(1u, p.nHumanOnlyRaces);
    audits_FinishARace(-1, 1, -1, -1);
    EXPECT_EQ(1u, p.nTimeExpires);
    EXPECT_EQ(1u, p.nLinkedDidNotFinish);
    EXPECT_EQ(3u, p.nGamesPlayed);
    EXPECT_EQ(3u, Audits.SystemStats.nGamesPlayedSinceLastWatchdog);

    // An extra truck and a track number beyond the table have no statistics of their own.
    const Audits_t before = Audits;
    RaceDescription_t extra = race(30, 13, 0, 4, 1, 0xc800);
    audits_StartARace(&extra, 0, 0, 0);
    audits_AddNitroTime(3);
    audits_FinishARace(0, 0, 0, 0);
    EXPECT_EQ(0, memcmp(before.TrackStats, Audits.TrackStats, sizeof before.TrackStats));
    EXPECT_EQ(0, memcmp(before.TruckStats, Audits.TruckStats, sizeof before.TruckStats));
    EXPECT_EQ(4u, p.nGamesPlayed);

    EXPECT_EQ(1u, audits_LogACoinDroppedInSlot(4));
    EXPECT_EQ(1u, audits_LogACoinDroppedInSlot(7)); // counted in slot 0
    EXPECT_EQ(1u, Audits.SystemStats.nCoinCount[0]);
    EXPECT_EQ(1u, audits_LogAServiceCredit());
    EXPECT_EQ(1u, audits_LogAFreeCredit());
}

TEST_F(AuditsTest, CriticalData)
{
    // Module start asks for the data: not valid until the I/O thread delivers it.
    EXPECT_EQ(nullptr, audits_GetCriticalData(0, 0.0f));
    EXPECT_EQ(nullptr, audits_GetCriticalData(1, 0.05f));
    std::thread io(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            audits_CriticalDataNowValid();
        });
    EXPECT_EQ(&CriticalAudits, audits_GetCriticalData(1, 30.0f));
    io.join();

    audits_SetCriticalData(3, 2, 1, 1);
    const AuditsCritical_t* p = audits_GetCriticalData(0, 0.0f);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(3, p->nNumCredits);
    EXPECT_EQ(2, p->nNumPartialCredits);
    EXPECT_EQ(1, p->nNumBonusCredits);
    EXPECT_EQ(1, p->bGameInProgress);
    audits_ReadCritical();
    EXPECT_EQ(nullptr, audits_GetCriticalData(0, 0.0f));
    audits_RestoreCriticalDefaults();
    ASSERT_EQ(&CriticalAudits, audits_GetCriticalData(0, 0.0f));
    EXPECT_EQ(0, CriticalAudits.nNumCredits + CriticalAudits.bGameInProgress);
}

TEST_F(AuditsTest, CountsWholeSecondsOfPowerOnRaceAndViewTime)
{
    xclib_SetSecsPerCycle(1.0f); // every tick of the counter a second, so that time passes quickly
    const AuditsSystemStats_t& s = Audits.SystemStats;
    for (int i = 0; i < 1000 && s.nPowerOnSecs == 0; i++)
        audits_UpdateGameTime();
    EXPECT_GT(s.nPowerOnSecs, 0u);
    EXPECT_EQ(0u, s.nRaceSecs);

    audits_SetCriticalData(1, 0, 0, 1);
    RaceDescription_t linked = race(2, 3, 1, 2, 2, 0xc000);
    audits_StartARace(&linked, 0, 0, 0);
    racer_ModuleInit(); // the racers hand the audits the chosen view
    Racer_nCurrentCamera = 2;
    const unsigned before = s.nPowerOnSecs;
    for (int i = 0; i < 1000 && s.nPowerOnSecs == before; i++)
        audits_UpdateGameTime();
    const unsigned d = s.nPowerOnSecs - before;
    EXPECT_GT(d, 0u);
    EXPECT_EQ(d, s.nRaceSecs);
    EXPECT_EQ(d, s.nLinkedRaceSecs);
    EXPECT_EQ(d, Audits.PlayerStats.nView3Secs);
    EXPECT_EQ(0u, Audits.PlayerStats.nView2Secs);
    Racer_nCurrentCamera = 1;
    audits_FinishARace(3, 1, -1, -1);
    audits_SetCriticalData(0, 0, 0, 0);
}
