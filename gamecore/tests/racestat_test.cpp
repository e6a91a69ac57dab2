// Tests of race history.
//
// Race history: the two copies checked and repaired at start-up, damaged copies of every kind, the ring of
// races, the laps of a race, the humans' share of recent wins, and what a power cycle reads back.
#include "gamecore/race/racestat.h"

#include "testsupport/lowtest.h"
#include "console/nvram2.h"
#include "gamecore/framework/audits.h"
#include "gamecore/race/carai.h"
#include "gamecore/framework/racer.h"
#include "gamecore/race/race.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/framework/operator.h"
#include "testsupport/nvrm_bytes.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace
{
// Runs the race history on real files under a temporary root and compares them byte for byte with
// files built by History, a separate writer of the same layout. The fixture supplies heap, CRC
// routines and the race globals; write() lays down the two copies, racestat_InitStats checks,
// repairs and loads them, and runRace records a race through start, laps and end. Recording needs
// a loaded history, so tests call racestat_InitStats(0) first. Its status says which copies were
// good: 0 both, 1 only C:, 2 only D:, 3 neither, and 4 that a CRC routine is missing.
constexpr size_t kSize = 38548;
constexpr size_t kRecords = 28;
// The sizes must agree: 28 + 180 * 214 = 38548. Within a record six bytes come before the laps,
// and eight laps of 24 end at 6 + 192 = 198.
constexpr size_t kRecord = 214;

// A history file written from its layout: 28-byte header, 180 records of 214 bytes, lap entries of 24.
struct History
{
    // Zero filled, so that unused records match those of a freshly created file byte for byte.
    std::string bytes = std::string(kSize, '\0');

    History()
    {
        // Offset 4 holds the version, which happens to equal the number of records. The CRC is not
        // set here: a history is valid only after race() or seal().
        put16(4, 180);
    }
    void put16(size_t at, unsigned v)
    {
        // Low byte first, written by hand so that the layout does not depend on the host's byte
        // order.
        bytes[at] = (char)v;
        bytes[at + 1] = (char)(v >> 8);
    }
    void put32(size_t at, uint32_t v)
    {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    unsigned get16(size_t at) const
    {
        // The casts matter where char is signed: the count 180 is stored as 0xB4, which would
        // otherwise widen to a negative number and spoil the upper bits.
        return (uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8;
    }
    unsigned count() const
    {
        return get16(6);
    }
    unsigned next() const
    {
        return get16(8);
    }
    size_t record(unsigned slot) const
    {
        return kRecords + slot * kRecord;
    }
    // Appends a race to the ring: laps recorded, each lap's position of the leading human.
    History& race(uint8_t track, std::vector<float> positions, uint8_t ai = 5, uint8_t humans = 1)
    {
        // Writes into the slot the header names as next. The slot is not cleared first, so going
        // round the ring would leave the longer of two races' old laps behind.
        unsigned slot = next();
        size_t r = record(slot);
        bytes[r] = (char)positions.size();
        bytes[r + 1] = (char)ai;
        bytes[r + 2] = (char)humans;
        bytes[r + 3] = (char)track;
        // At most eight positions fit; a ninth entry would start at 198, past the lap area. Frame
        // 100 + l and id 9 are filler, which a test that compares with recorded races must
        // overwrite.
        for (size_t l = 0; l < positions.size(); l++)
        {
            uint32_t bits;
            memcpy(&bits, &positions[l], 4);
            put16(r + 6 + l * 24, (unsigned)(100 + l));
            bytes[r + 6 + l * 24 + 2] = 9;
            put32(r + 6 + l * 24 + 4, bits);
        }
        // The count stops at 180 while the next slot wraps from 179 to 0, so a full ring keeps its
        // count and moves only its write position.
        put16(6, count() < 180 ? count() + 1 : 180);
        put16(8, (slot + 1) % 180);
        return seal();
    }
    History& seal()
    {
        // The CRC covers everything from byte 4 to the end and is stored in the first four bytes,
        // so it has to be computed after the last change.
        put32(0, nvrmCrc(bytes.substr(4)));
        return *this;
    }
};

// 1 when the host file holds exactly the bytes; read through a fixed buffer, so that long sweeps allocate
// nothing per step.
bool Holds(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    static char buf[4096];
    size_t at = 0, n;
    bool same = true;
    while (same && (n = fread(buf, 1, sizeof buf, f)) > 0)
    {
        // The length test comes first, so that memcmp does not read past bytes when the file is
        // the longer one.
        same = at + n <= bytes.size() && memcmp(buf, bytes.data() + at, n) == 0;
        at += n;
    }
    fclose(f);
    // Catches the file that is a mere prefix of bytes: every block matched, but too few were read.
    return same && at == bytes.size();
}

// A race the humans won, and one they lost.
const std::vector<float> kWon = {0.5f, 0.8f, 1.2f};
const std::vector<float> kLost = {0.5f, 0.8f, 0.9f};

// Sets up an unlinked race of one human and five computer drivers, which is one that gets
// recorded. The history itself is not loaded here; each test chooses the files first and then
// starts up.
class Racestat : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(Arena, sizeof Arena, 0));
        racestat_SetCRCFuncs(nvram2_CrcDataPartial, nvram2_CrcDataFinal);
        // Must not be zero: with no games played the start-up takes the cabinet for a fresh one
        // and recreates even good copies.
        Audits.PlayerStats.nGamesPlayed = 12;
        carai_NumAI = 5;
        carai_NumHuman = 1;
        carAI_curLeadHuman = &Lead;
        carAI_leadHumanPosition = 0.5f;
        Lead = Racer_t{};
        // This id shows up in each lap entry the human leads, where the tests look for 7.
        Lead.nWobId = 7;
        Gamenet_bEnabled = 0;
        Gamenet_nOtherPlayersAtRaceLaunch = 0;
        OperatorSettings.bFreeRaceForFirstPlace = 0;
        OperatorSettings.nLinkFreeRaceForFirstPlace = 0;
        Desc = RaceDescription_t{};
        Desc.nTrack = 4;
        Race_pCurrentRace = &Desc;
    }
    void TearDown() override
    {
        // The routines go first: without them the start-up below returns 4 and leaves the files
        // alone.
        racestat_SetCRCFuncs(nullptr, nullptr);
        racestat_InitStats(0); // leaves the history unloaded for the next test
        carai_NumAI = carai_NumHuman = 0;
        carAI_curLeadHuman = nullptr;
        Race_pCurrentRace = nullptr;
        Audits.PlayerStats.nGamesPlayed = 0;
    }
    std::string primary() const
    {
        // A missing file reads as an empty string, so tests use "" for a copy that was not
        // created.
        return root.read("d", "racestat.pri");
    }
    std::string second() const
    {
        return root.read("c", "racestat.dec");
    }
    void write(const std::string& p, const std::string& s)
    {
        // Both files go first, so that "-" means missing even when an earlier case left a copy. An
        // empty string is different: it writes an empty file, which counts as a bad copy.
        unlink(root.host("d", "racestat.pri").c_str());
        unlink(root.host("c", "racestat.dec").c_str());
        if (p != "-")
            root.write("d", "racestat.pri", p);
        if (s != "-")
            root.write("c", "racestat.dec", s);
    }
    // A whole race: start, the laps with the leading human at each position, the end.
    void runRace(const std::vector<float>& positions)
    {
        racestat_RaceStart();
        for (size_t l = 0; l < positions.size(); l++)
        {
            // Set before the call, because racestat_AddLap takes the position from this global at
            // that moment.
            carAI_leadHumanPosition = positions[l];
            racestat_AddLap((int)l);
        }
        racestat_RaceDone();
    }
    float share(int asked, int* looked = nullptr, float* perRace = nullptr)
    {
        // The count goes in as the races asked for and comes back as the races looked at. A
        // perRace array needs room for the results, newest first.
        int n = asked;
        float s = racestat_ComputeImmediateAverage(&n, perRace);
        if (looked)
            *looked = n;
        return s;
    }

    // Static, so the megabyte is not part of each test object; SetUp hands it over as a new heap
    // for every test.
    alignas(16) static inline unsigned char Arena[1u << 20];
    TempRoot root;
    Racer_t Lead;
    RaceDescription_t Desc;
};

// ---- Start-up: checking and repairing the two copies ----

TEST_F(Racestat, EachPairOfCopiesIsRepairedFromTheGoodOneOrRecreated)
{
    const std::string a = History().race(1, kWon).race(2, kLost).bytes;
    const std::string fresh = History().seal().bytes;
    // Each damaged copy starts from the good bytes. Those that seal again have a correct CRC, so
    // only the check of the field concerned can reject them.
    auto damaged = [&](auto change)
    {
        History h;
        h.bytes = a;
        change(h);
        return h.bytes;
    };
    // Byte 500 lies in slot 2 (456 to 669), which this history of two races does not use: the CRC
    // must cover unused records too.
    const std::string badCrc = damaged([](History& h) { h.bytes[500] ^= 0x40; });
    const std::string badVersion = damaged([](History& h) { h.put16(4, 179), h.seal(); });
    const std::string countTooBig = damaged([](History& h) { h.put16(6, 181), h.seal(); });
    // Slots run from 0 to 179, so 180 is the first value outside, even with a full count.
    const std::string nextOutside = damaged([](History& h) { h.put16(6, 180), h.put16(8, 180), h.seal(); });
    // While the ring is not full the next slot must equal the count: two races need 2 here, not 7.
    const std::string nextNotAfterLast = damaged([](History& h) { h.put16(8, 7), h.seal(); });
    // The size has to be exact; one byte less or more already makes a copy bad.
    const std::string shortCopy = a.substr(0, kSize - 1);
    const std::string longCopy = a + '\0';
    struct Case
    {
        const char* what;
        std::string primary, second; // "-": missing
        unsigned gamesPlayed;
        int status;
        std::string result; // both copies afterwards
        int races;
    } cases[] = {
        {"both good and alike", a, a, 12, 0, a, 2},
        {"only the C: copy", "-", a, 12, 1, a, 2},
        {"only the D: copy", a, "-", 12, 2, a, 2},
        {"neither", "-", "-", 12, 3, fresh, 0},
        {"D: with a wrong CRC", badCrc, a, 12, 1, a, 2},
        {"D: of another version, sealed", badVersion, a, 12, 1, a, 2},
        {"C: of another version, sealed", a, badVersion, 12, 2, a, 2},
        {"D: counting 181 races", countTooBig, a, 12, 1, a, 2},
        {"D: with the next slot outside the ring", nextOutside, a, 12, 1, a, 2},
        {"C: with the next slot not after the last race", a, nextNotAfterLast, 12, 2, a, 2},
        {"D: a byte short", shortCopy, a, 12, 1, a, 2},
        {"C: a byte long", a, longCopy, 12, 2, a, 2},
        {"both damaged", badVersion, countTooBig, 12, 3, fresh, 0},
        {"a fresh cabinet with good copies", a, a, 0, 3, fresh, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write(c.primary, c.second);
        Audits.PlayerStats.nGamesPlayed = c.gamesPlayed;
        EXPECT_EQ(c.status, racestat_InitStats(0));
        // Compared as a bool, so that a failure does not print two strings of 38548 bytes.
        EXPECT_TRUE(primary() == c.result);
        EXPECT_TRUE(second() == c.result);
        EXPECT_EQ(c.races, racestat_GetNumCurrentRaces());
    }
}

TEST_F(Racestat, OfTwoGoodButDifferentCopiesTheOneWrittenLastWins)
{
    const std::string older = History().race(1, kWon).bytes;
    const std::string newer = History().race(1, kWon).race(2, kLost).race(3, kLost).bytes;
    // Tried both ways round, since a start-up that simply preferred one drive would pass one of
    // them.
    for (int newerOnD : {0, 1})
    {
        SCOPED_TRACE(newerOnD ? "newer on D:" : "newer on C:");
        write(newerOnD ? newer : older, newerOnD ? older : newer);
        // Both files were written moments apart, so the older one's time is moved far back to
        // leave no doubt which came last.
        struct utimbuf past = {1000000000, 1000000000};
        utime(root.host(newerOnD ? "c" : "d", newerOnD ? "racestat.dec" : "racestat.pri").c_str(), &past);
        EXPECT_EQ(0, racestat_InitStats(0));
        EXPECT_TRUE(primary() == newer);
        EXPECT_TRUE(second() == newer);
        EXPECT_EQ(3, racestat_GetNumCurrentRaces());
    }
}

TEST_F(Racestat, ACheckOnlyChangesNothingAndLoadsNothing)
{
    const std::string a = History().race(1, kWon).bytes;
    write("-", a);
    // A non-zero argument asks for the check alone. It still reports status 1 for the good C:
    // copy, but must neither rebuild D: nor load the races.
    EXPECT_EQ(1, racestat_InitStats(1));
    EXPECT_EQ("", primary());
    EXPECT_TRUE(second() == a);
    EXPECT_EQ(0, racestat_GetNumCurrentRaces());
    runRace(kWon);
    EXPECT_TRUE(second() == a) << "nothing is recorded before the history is loaded";
}

TEST_F(Racestat, WithoutCrcRoutinesNothingIsTouched)
{
    // One missing routine of the two is enough to stop the start-up, even with both files absent
    // and due to be created.
    racestat_SetCRCFuncs(nvram2_CrcDataPartial, nullptr);
    write("-", "-");
    EXPECT_EQ(4, racestat_InitStats(0));
    EXPECT_EQ("", primary());
    EXPECT_EQ("", second());
}

// The damages of one copy for the sweeps below: cut to a length, or one byte changed.
enum Damage
{
    kCut,
    kChangedByte,
};

// Damages the copy behind fd at position at; Undamage puts it right again.
void Damage(int fd, const std::string& good, enum Damage d, size_t at)
{
    if (d == kCut)
    {
        ASSERT_EQ(0, ftruncate(fd, (off_t)at));
        return;
    }
    // The mask runs from 1 to 255 and is never 0, so the byte really changes: position 254 gives
    // 255, position 255 gives 1.
    const char changed = (char)(good[at] ^ (1 + at % 255));
    ASSERT_EQ(1, pwrite(fd, &changed, 1, (off_t)at));
}

void Undamage(int fd, const std::string& good, enum Damage d, size_t at)
{
    // A cut lost everything from at on, so the whole tail is written back; cut to 38540, that is 8
    // bytes. A changed byte needs just itself.
    size_t n = d == kCut ? kSize - at : 1;
    ASSERT_EQ((ssize_t)n, pwrite(fd, good.data() + at, n, (off_t)at));
}

// Every length a copy can be cut to and every single byte changed makes the copy bad. Each copy is checked
// alone (the other empty), so that the start-up's status says what the check made of it: 3, both bad. One
// test per drive, damage and quarter of the file, so that they run side by side.
class RacestatSweep : public Racestat,
                      public ::testing::WithParamInterface<std::tuple<bool, enum Damage, int>>
{
};

TEST_P(RacestatSweep, EveryCutOrChangedByteMakesTheCopyBad)
{
    const auto [onD, damage, quarter] = GetParam();
    const std::string a = History().race(1, kWon).race(2, kLost).race(3, kWon).bytes;
    const char* drive = onD ? "d" : "c";
    const char* name = onD ? "racestat.pri" : "racestat.dec";
    // The other copy is empty and so bad in itself; status 3 then means that the copy under test
    // was rejected.
    write(onD ? a : "", onD ? "" : a);
    ASSERT_EQ(onD ? 2 : 1, racestat_InitStats(1)) << "the copy is good undamaged";
    // One descriptor serves the whole sweep. That works because a check only start-up does not
    // rewrite or replace the file.
    const int fd = open(root.host(drive, name).c_str(), O_RDWR);
    ASSERT_LE(0, fd);
    int failures = 0;
    // A quarter is 9637 positions, with no remainder: quarter 0 covers 0 to 9636, quarter 3 ends
    // at 38547. Five failures end the loop, so a broken check does not flood the report.
    for (size_t at = quarter * kSize / 4; at < (quarter + 1) * kSize / 4 && failures < 5; at++)
    {
        Damage(fd, a, damage, at);
        int status = racestat_InitStats(1);
        if (status != 3)
            ADD_FAILURE() << (damage == kCut ? "cut to " : "byte changed at ") << at << ": " << status,
                failures++;
        Undamage(fd, a, damage, at);
    }
    close(fd);
    // Shows that every damage was undone, so each step tested one fault and not a pile of them.
    EXPECT_TRUE(Holds(root.host(drive, name), a));
}

INSTANTIATE_TEST_SUITE_P(Copies, RacestatSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(kCut, kChangedByte),
                                            ::testing::Range(0, 4)),
                         [](const auto& info)
                         {
                             // Builds names such as DCutQuarter1. GoogleTest needs them unique and
                             // made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param) ? "D" : "C") +
                                    (std::get<1>(info.param) == kCut ? "Cut" : "ChangedByte") + "Quarter" +
                                    std::to_string(std::get<2>(info.param) + 1);
                         });

// A cut or changed copy is rebuilt from the good other one, for every header byte and every 61st position
// after the header, on either drive; the history loaded is the good one's.
TEST_F(Racestat, ADamagedCopyIsRebuiltFromTheOther)
{
    const std::string a = History().race(1, kWon).race(2, kLost).race(3, kWon).bytes;
    // Marks the system memory before the sweep of some 2,600 start-ups; going back to the mark
    // after each keeps their use from adding up.
    void* mark = sysmem_StartFrame();
    for (int damagedOnD : {1, 0})
    {
        SCOPED_TRACE(damagedOnD ? "D: damaged" : "C: damaged");
        const char* drive = damagedOnD ? "d" : "c";
        const char* name = damagedOnD ? "racestat.pri" : "racestat.dec";
        int failures = 0;
        for (enum Damage d : {kCut, kChangedByte})
            for (size_t at = 0; at < kSize && failures < 5; at += at < kRecords ? 1 : 61)
            {
                // Both copies are written anew each time, because the start-up before may have
                // rewritten either of them.
                write(a, a);
                const int fd = open(root.host(drive, name).c_str(), O_RDWR);
                ASSERT_LE(0, fd);
                Damage(fd, a, d, at);
                // Closed before the start-up, which repairs the file by itself.
                close(fd);
                int status = racestat_InitStats(0);
                sysmem_fReleaseFrame(mark);
                // The status alone is not enough: both files must equal the good copy, and its
                // three races must be the ones loaded.
                const bool repaired =
                    status == (damagedOnD ? 1 : 2) && Holds(root.host("d", "racestat.pri"), a) &&
                    Holds(root.host("c", "racestat.dec"), a) && racestat_GetNumCurrentRaces() == 3;
                if (!repaired)
                    ADD_FAILURE() << (d == kCut ? "cut to " : "byte changed at ") << at << ": " << status,
                        failures++;
            }
    }
}

// ---- Recording races ----

TEST_F(Racestat, APowerCycleReadsBackTheRacesWritten)
{
    write("-", "-");
    ASSERT_EQ(3, racestat_InitStats(0));
    const std::vector<std::vector<float>> races = {kWon, kLost, {1.5f, 2.0f}, kWon, {0.2f, 0.4f, 1.0f, 3.0f}};
    // Wider than 16 bits on purpose: the lap entries keep only the low half, 0x2345.
    Gameloop_nFrameCounter = 0x12345;
    for (size_t r = 0; r < races.size(); r++)
    {
        Desc.nTrack = (uint8_t)(10 + r);
        runRace(races[r]);
    }
    float before[5];
    int n = 5;
    float shareBefore = racestat_ComputeImmediateAverage(&n, before);

    // The files hold exactly what an independent writer makes of the same races.
    History expected;
    for (size_t r = 0; r < races.size(); r++)
        expected.race((uint8_t)(10 + r), races[r]);
    for (size_t r = 0; r < races.size(); r++)
        for (size_t l = 0; l < races[r].size(); l++)
        {
            // Replaces the filler of History::race with what the module saw: the frame counter's
            // low half and the leading human's id 7.
            size_t entry = expected.record((unsigned)r) + 6 + l * 24;
            expected.put16(entry, 0x2345);
            expected.bytes[entry + 2] = 7;
        }
    // race() sealed the file before those changes, so the CRC has to be computed again.
    expected.seal();
    EXPECT_TRUE(primary() == expected.bytes);
    EXPECT_TRUE(second() == expected.bytes);

    // Power cycle: a new start-up reads back the same history.
    EXPECT_EQ(0, racestat_InitStats(0));
    EXPECT_EQ(5, racestat_GetNumCurrentRaces());
    float after[5];
    n = 5;
    EXPECT_FLOAT_EQ(shareBefore, racestat_ComputeImmediateAverage(&n, after));
    // Two wins in five races. The race of two laps and the one of four do not count as won,
    // although their positions reach 1.0.
    EXPECT_FLOAT_EQ(0.4f, shareBefore);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(before[i], after[i]);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0, 1}), std::vector<float>(after, after + 5)) << "newest first";
}

TEST_F(Racestat, TheRingKeepsTheLast180RacesAndOverwritesTheOldest)
{
    write("-", "-");
    ASSERT_EQ(3, racestat_InitStats(0));
    for (int r = 0; r < 181; r++)
    {
        // The track doubles as the race's number; 0 to 180 fits in its byte.
        Desc.nTrack = (uint8_t)r;
        runRace(r == 180 ? kWon : kLost);
    }
    EXPECT_EQ(180, racestat_GetNumCurrentRaces());
    History h;
    h.bytes = primary();
    EXPECT_EQ(180u, h.count());
    // After 181 races the next slot is 181 % 180 = 1, which now holds the oldest race.
    EXPECT_EQ(1u, h.next());
    EXPECT_EQ(180, (uint8_t)h.bytes[h.record(0) + 3]) << "race 181 took the oldest slot";
    EXPECT_EQ(1, (uint8_t)h.bytes[h.record(1) + 3]);
    EXPECT_TRUE(second() == h.bytes);
    EXPECT_EQ(0, racestat_InitStats(0));
    int n = 2;
    float per[2];
    // Looks back across the wrap: the newest race is in slot 0 and was won, the one before is in
    // slot 179 and was lost, so one of two.
    EXPECT_FLOAT_EQ(0.5f, racestat_ComputeImmediateAverage(&n, per));
    EXPECT_EQ(1.0f, per[0]);
    EXPECT_EQ(0.0f, per[1]);
}

TEST_F(Racestat, ARaceWithoutComputerDriversOrOneThatCanEarnALinkedFreeRaceIsNotRecorded)
{
    struct Case
    {
        const char* what;
        int ai, humans;
        uint32_t linkedAtLaunch;
        int freeRace;
        // The number of humans a linked free race needs, with 0 for none. A race goes unrecorded
        // for this reason only if it was linked at the launch, first place earns a free race and
        // the number is met; the first case meets it with one human but is not linked.
        unsigned linkFreeRace;
        int recorded;
    } cases[] = {
        {"computer drivers", 5, 1, 0, 1, 1, 1},
        {"no computer drivers", 0, 2, 0, 0, 0, 0},
        {"linked, free race for 2 humans, 2 humans", 3, 2, 0x2, 1, 2, 0},
        {"linked, free race for 3 humans, 2 humans", 3, 2, 0x2, 1, 3, 1},
        {"linked, no free race for first place", 3, 2, 0x2, 0, 2, 1},
        {"linked, no linked free race", 3, 2, 0x2, 1, 0, 1},
        {"not linked at the launch", 3, 2, 0, 1, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("-", "-");
        ASSERT_EQ(3, racestat_InitStats(0));
        // Taken after the start-up created the file, so any difference later comes from the race
        // alone.
        const std::string before = primary();
        carai_NumAI = c.ai;
        carai_NumHuman = c.humans;
        Gamenet_bEnabled = c.linkedAtLaunch != 0;
        Gamenet_nOtherPlayersAtRaceLaunch = c.linkedAtLaunch;
        OperatorSettings.bFreeRaceForFirstPlace = c.freeRace;
        OperatorSettings.nLinkFreeRaceForFirstPlace = c.linkFreeRace;
        runRace(kWon);
        EXPECT_EQ(c.recorded, racestat_GetNumCurrentRaces()) << "in memory";
        EXPECT_EQ(c.recorded != 0, primary() != before) << "on disk";
        // The start and the end agree: a reload finds what memory holds.
        EXPECT_EQ(0, racestat_InitStats(0));
        EXPECT_EQ(c.recorded, racestat_GetNumCurrentRaces());
    }
}

TEST_F(Racestat, LapsAreRecordedOnceEachUpToEightAndARaceEndsOnce)
{
    write("-", "-");
    ASSERT_EQ(3, racestat_InitStats(0));
    racestat_RaceStart();
    // The low 16 bits are 2, which the first lap's entry must show.
    Gameloop_nFrameCounter = 0x10002;
    carAI_leadHumanPosition = 1.25f;
    racestat_AddLap(0);
    racestat_AddLap(0);  // the same lap again
    racestat_AddLap(-1); // before it
    carAI_curLeadHuman = nullptr;
    // The lap still takes its entry, with id 0xFF and position 0, so that later laps keep their
    // places.
    racestat_AddLap(1); // no leading human
    carAI_curLeadHuman = &Lead;
    // Laps 2 to 11: six of them fill the record up to eight, the last four must be dropped.
    for (int lap = 2; lap < 12; lap++)
        racestat_AddLap(lap);
    racestat_RaceDone();
    const std::string once = primary();
    racestat_RaceDone();
    EXPECT_TRUE(primary() == once) << "a second end writes nothing";

    History h;
    h.bytes = once;
    size_t r = h.record(0);
    EXPECT_EQ(8, h.bytes[r]);
    EXPECT_EQ(5, h.bytes[r + 1]);
    EXPECT_EQ(1, h.bytes[r + 2]);
    EXPECT_EQ(4, h.bytes[r + 3]);
    EXPECT_EQ(2u, h.get16(r + 6)) << "the frame counter's low 16 bits";
    EXPECT_EQ(7, h.bytes[r + 6 + 2]);
    EXPECT_EQ(1.25f,
              [&]
              {
                  float f;
                  // The float is put together from its two halves, low half at entry offset 4 and
                  // high half at 6.
                  uint32_t bits = h.get16(r + 6 + 4) | h.get16(r + 6 + 6) << 16;
                  memcpy(&f, &bits, 4);
                  return f;
              }());
    // The second lap's entry starts at 6 + 24 = 30.
    EXPECT_EQ(0xFF, (uint8_t)h.bytes[r + 30 + 2]) << "no leading human";
    EXPECT_EQ(0u, h.get16(r + 30 + 4) | h.get16(r + 30 + 6));
    // 198 is the first byte after eight entries, so a ninth lap would show here.
    EXPECT_EQ(0, h.bytes[r + 198]) << "the ninth lap and later are not recorded";
    EXPECT_EQ(1, racestat_GetNumCurrentRaces());
}

TEST_F(Racestat, TheHumansWinARaceWhenTheyLedThePackOnTheThirdOfThreeLaps)
{
    struct Case
    {
        std::vector<float> positions;
        float won;
    } cases[] = {
        {{0.1f, 0.2f, 1.0f}, 1},
        {{2.0f, 2.0f, 0.99f}, 0},
        {{1.5f, 1.5f}, 0},
        {{1.5f, 1.5f, 1.5f, 1.5f}, 0},
        {{}, 0},
    };
    // The edge is 1.0 on the third lap: 1.0 wins and 0.99 does not, whatever the earlier laps
    // were. Two or four laps never win, even at 1.5 throughout, and a race with no laps counts as
    // lost.
    for (const Case& c : cases)
    {
        write("-", "-");
        ASSERT_EQ(3, racestat_InitStats(0));
        runRace(c.positions);
        EXPECT_EQ(c.won, share(1)) << c.positions.size() << " laps";
    }
}

TEST_F(Racestat, TheShareIsTheWinsOverTheRacesAskedFor)
{
    int n = 3;
    // Asked before any start-up, so the result is 0 and the count asked for is set to 0 as well.
    EXPECT_EQ(0.0f, racestat_ComputeImmediateAverage(&n, nullptr));
    EXPECT_EQ(0, n) << "not loaded";

    write(History().race(1, kWon).race(2, kLost).race(3, kWon).race(4, kLost).bytes, "-");
    ASSERT_EQ(2, racestat_InitStats(0));
    int looked = -1;
    float per[10] = {};
    // The divisor is the number asked for, not the number found: 2 wins / 10 = 0.2, though only
    // four races were looked at.
    EXPECT_FLOAT_EQ(0.2f, share(10, &looked, per));
    EXPECT_EQ(4, looked);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), std::vector<float>(per, per + 4));
    // The two newest are a loss and a win, so 1 / 2.
    EXPECT_FLOAT_EQ(0.5f, share(2, &looked));
    EXPECT_EQ(2, looked);
    // Zero or a negative number asked for gives a share of 0 and a count of 0, not a division by
    // zero.
    EXPECT_EQ(0.0f, share(0, &looked));
    EXPECT_EQ(0, looked);
    EXPECT_EQ(0.0f, share(-3, &looked));
    EXPECT_EQ(0, looked);
}
} // namespace
