// Tests a player's whole cycle from power-on through a race back to attract mode in one cabinet run.
//
// A player's whole cycle in one cabinet run in simulated time: power-on, attract mode, coins, the start
// button through the credit gate, the selection screens, a three-lap race against eleven computer trucks, its
// end, and back to attract mode; what the screen showed, what the speaker played and what the records hold
// after a restart in the same root. A step whose front-end content the archive lacks fails, naming what is
// missing: the demo archive carries all of it.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/track/tracks.h"
#include "platform/fs/fs.h"
#include "platform/sys/sanitizer.h"
#include "testsupport/wavfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// Coins into the left slot: one credit, one game. With none left the continue screen and attract mode let
// the pedal's presses pass, which initials entry takes.
constexpr int kCyCoins = 1;
constexpr double kCyCoinAt = 13.0;  // after the power-on screens
constexpr double kCyStartAt = 15.0; // the start button, then again through the selection screens
constexpr double kCyChoicesTo = 27.0;
// The wheel turned full left after the truck is chosen: the transmission screen's left choice, the automatic.
// A wheel left at rest points between its two choices and takes the manual one, which nobody shifts.
constexpr double kCyAutomaticAt = 22.5;
constexpr double kCyGasAt = 30.0; // full gas from here; the stand-in driver steers and works the pedals
constexpr double kCyRunSeconds = 330.0;
// From a while after the green light the gas pedal is pressed in bursts, three presses a second apart every
// ten seconds. In the race the stand-in keeps its own pedal; after the finish the presses take the symbols of
// initials entry (two bursts at most, within its time limit), and in the quiet after them its ending runs
// to the high-score board, which stays up to its end.
constexpr double kCyPumpFrom = 45.0;
constexpr double kCyBurstEvery = 10.0;
constexpr int kCyBurstPresses = 3;
// The full field: the player starts at the back of twelve trucks.
constexpr int kCyDrones = 11;
// The operator's older tables in the root before the run: every race and lap time this slow, so that a
// finished race takes a place on its track's boards.
constexpr uint32_t kCyOldHundredths = 50 * 60 * 100;
const char kCyOldInitials[3] = {'O', 'L', 'D'};
constexpr int kCyShotEvery = 90;   // a picture every three seconds
constexpr int kCyDialPixels = 150; // the rev counter's white ring and marks in the top-left corner

std::string _CyFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t _CyWord(const std::string& s, size_t at)
{
    if (at + 4 > s.size())
        return 0xFFFFFFFFu;
    return (unsigned char)s[at] | (unsigned char)s[at + 1] << 8 | (unsigned char)s[at + 2] << 16 |
           (uint32_t)(unsigned char)s[at + 3] << 24;
}

// The first word after a record array's header ("name", version, count, size) in a record file; the audits
// keep the player statistics' games played there. 0xFFFFFFFF when the array is not found.
uint32_t _CyFirstWordOf(const std::string& file, const char* name)
{
    size_t at = file.find(name);
    return at == std::string::npos ? 0xFFFFFFFFu : _CyWord(file, at + 16);
}

// A picture's share of pixels that are not black, 0..1 (negative when the picture cannot be read), and the
// white pixels in its top-left corner, where a race's HUD shows the rev counter's dial.
struct CyPicture
{
    double lit = -1.0;
    unsigned width = 0, height = 0;
    int dial = 0;
    bool Race() const
    {
        return dial >= kCyDialPixels;
    }
};

CyPicture _CyLook(const std::string& path)
{
    CyPicture p;
    const std::vector<uint8_t> rgb = ReadPng(path, &p.width, &p.height);
    if (rgb.empty())
        return p;
    size_t lit = 0, n = (size_t)p.width * p.height;
    for (size_t i = 0; i < n; i++)
    {
        const uint8_t* px = &rgb[i * 3];
        lit += (px[0] | px[1] | px[2]) > 16;
        p.dial += i % p.width < 128 && i / p.width < 110 && px[0] > 200 && px[1] > 200 && px[2] > 200;
    }
    p.lit = (double)lit / (double)n;
    return p;
}

// The most runs of bright yellow-white pixels along one row of the strip left of the high-score board
// (x 0..127, y 120..199 from the top), where its border of bulbs stands: several across its width.
int _CyBulbRuns(const std::vector<uint8_t>& rgb, unsigned width, unsigned height)
{
    int most = 0;
    for (unsigned y = 120; y < 200 && y < height && width >= 128; y++)
    {
        int runs = 0;
        bool inside = false;
        for (unsigned x = 0; x < 128; x++)
        {
            const uint8_t* px = &rgb[((size_t)y * width + x) * 3];
            const bool bright = px[0] >= 192 && px[1] >= 192;
            runs += bright && !inside;
            inside = bright;
        }
        most = std::max(most, runs);
    }
    return most;
}

// A band of lines with white text inside the high-score board (x 136..375, y 120..359 from the top): its
// first line and the line after its last.
struct CyBand
{
    int top = 0, bottom = 0;
};

std::vector<CyBand> _CyTextBands(const std::vector<uint8_t>& rgb, unsigned width, unsigned height)
{
    std::vector<CyBand> bands;
    bool inside = false;
    for (unsigned y = 120; y < 360 && y < height && width >= 376; y++)
    {
        int white = 0;
        for (unsigned x = 136; x < 376; x++)
        {
            const uint8_t* px = &rgb[((size_t)y * width + x) * 3];
            white += std::min({px[0], px[1], px[2]}) > 160;
        }
        const bool text = white >= 8;
        if (text && !inside)
            bands.push_back({(int)y, (int)y + 1});
        if (text)
            bands.back().bottom = (int)y + 1;
        inside = text;
    }
    return bands;
}

// The frame number of a picture's name "frame-NNNNNN.png".
int _CyFrameOf(const std::string& name)
{
    return std::atoi(name.c_str() + 6);
}

// Root-mean-square level of a stretch of a WAV's samples, seconds from..to.
double _CyLevel(const WavFile& wav, double from, double to)
{
    size_t a = (size_t)(from * wav.rate) * wav.channels, b = (size_t)(to * wav.rate) * wav.channels;
    b = std::min(b, wav.samples.size());
    double sum = 0.0;
    for (size_t i = a; i < b; i++)
        sum += (double)wav.samples[i] * wav.samples[i];
    return b > a ? std::sqrt(sum / (double)(b - a)) : 0.0;
}

// The object names of an archive's directory, upper case: read on their own here (the entry count in the
// header at 0x2C, entries of 76 bytes at 2 MB, a size at 4 and an 11-character name at 12; a size of 0 is an
// empty slot), apart from the game's archive reader.
std::set<std::string> _CyObjectNames(const std::string& path)
{
    std::set<std::string> names;
    const std::string file = _CyFile(path);
    const uint32_t count = _CyWord(file, 0x2C);
    const size_t dir = 0x200000, size = 76;
    for (uint32_t i = 0; count != 0xFFFFFFFFu && i < count && dir + (i + 1) * size <= file.size(); i++)
    {
        const size_t e = dir + i * size;
        if (_CyWord(file, e + 4) == 0)
            continue;
        std::string name = file.substr(e + 12, 11);
        name = name.substr(0, name.find('\0'));
        for (char& ch : name)
            ch = (char)toupper((unsigned char)ch);
        names.insert(name);
    }
    return names;
}

// What the archive installed in a root carries of the front end's content, by the objects' names.
struct CyContent
{
    bool opened = false;
    std::string missingAttract, missingSelection, missingInitials, missingDemo;
};

CyContent _CyArchiveContent(const std::string& root)
{
    CyContent c;
    const std::set<std::string> names = _CyObjectNames(root + "/c/pz3.r2");
    c.opened = !names.empty();
    auto need = [&names](std::string* missing, std::initializer_list<std::string> wanted)
    {
        for (const std::string& name : wanted)
            if (!names.count(name))
                *missing += (missing->empty() ? "" : ", ") + name;
    };
    need(&c.missingAttract, {"TW_LOGO_A10", "TW_STR1_A90", "TW_CHMP_A90"});
    need(&c.missingSelection, {"DWS_WRAPINF", "TW_MODE_A10"});
    need(&c.missingInitials, {"GWWWHEEL_P0", "GWWINIT00P0", "TW_HSBRDA10"});
    // A demo race's script is the track's world's name with an O in front.
    std::string demo = Tracks_aInfo[0].pszTrackObName;
    for (char& ch : demo)
        ch = (char)toupper((unsigned char)ch);
    if (!demo.empty())
        demo[0] = 'O';
    need(&c.missingDemo, {demo});
    return c;
}

// The content check reads the archive the cabinet installs: it opens it and finds what the archive has (the
// first track's world), so that a failure names only what is really missing.
TEST(CabinetCycleContent, TheContentCheckReadsTheInstalledArchive)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    std::filesystem::create_directories(root.path + "/c");
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.path + "/c/pz3.r2");
    const std::set<std::string> names = _CyObjectNames(root.path + "/c/pz3.r2");
    std::string world = Tracks_aInfo[0].pszTrackObName;
    for (char& ch : world)
        ch = (char)toupper((unsigned char)ch);
    EXPECT_EQ(1u, names.count(world)) << "the first track's world is there";
    EXPECT_EQ(1u, names.count("D_GAME_DATA"));
    EXPECT_EQ(0u, names.count("NO_SUCH_OBJ"));
    EXPECT_TRUE(_CyArchiveContent(root.path).opened);
    EXPECT_FALSE(_CyArchiveContent(root.path + "/nowhere").opened);
}

// Presses and releases the start button at time t.
std::string _CyStart(double t)
{
    return std::to_string(t) + "s press 0x800\n" + std::to_string(t + 0.1) + "s release 0x800\n";
}

// Writes high-score tables into a root's files with the game's own module: every race and lap table full of
// old, slow entries. The tables of the game types scored by points are left as they are.
void _CySeedOldTables(const std::string& root)
{
    ASSERT_EQ(0, plat_FsSetRoot(root.c_str()));
    highscore_ModuleInit();
    for (int n = 0; n < HIGHSCORE_NUM_TRACK_TABLES + HIGHSCORE_NUM_LAP_TABLES; n++)
    {
        const bool lap = n >= HIGHSCORE_NUM_TRACK_TABLES;
        const int table = lap ? n - HIGHSCORE_NUM_TRACK_TABLES : n;
        HighScoreTable_t* t = lap ? highscore_GetLapTimes(table) : highscore_GetTrackTimes(table);
        if (!lap && table >= HIGHSCORE_FIRST_SCORE_TABLE)
            continue;
        for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
        {
            t->aHotTimes[i].nTimeHundredths = kCyOldHundredths + (uint32_t)i;
            t->aHotTimes[i].nTruckId = 0;
            memcpy(t->aHotTimes[i].aInitials, kCyOldInitials, 3);
        }
    }
    ASSERT_EQ(1, highscore_Write());
}

// The entries of the race and lap tables in a root's files that are not the old ones seeded before the run,
// and in *pTables the number of tables holding them (-1 when the files cannot be read).
std::vector<HighScoreEntry_t> _CyNewEntries(const std::string& root, int* pTables)
{
    std::vector<HighScoreEntry_t> found;
    *pTables = -1;
    if (plat_FsSetRoot(root.c_str()) != 0 || !highscore_Read())
        return found;
    *pTables = 0;
    for (int n = 0; n < HIGHSCORE_FIRST_SCORE_TABLE + HIGHSCORE_NUM_LAP_TABLES; n++)
    {
        const bool lap = n >= HIGHSCORE_FIRST_SCORE_TABLE;
        const HighScoreTable_t* t =
            lap ? highscore_GetLapTimes(n - HIGHSCORE_FIRST_SCORE_TABLE) : highscore_GetTrackTimes(n);
        bool changed = false;
        for (const HighScoreEntry_t& e : t->aHotTimes)
            if (memcmp(e.aInitials, kCyOldInitials, 3) != 0)
            {
                found.push_back(e);
                changed = true;
            }
        *pTables += changed;
    }
    return found;
}

// The run draws only the frames it writes as pictures: drawing is most of a race frame of twelve trucks, the
// game's own work a tenth of it.
class CabinetCycle : public LowTest
{
  protected:
    static void SetUpTestSuite()
    {
        // The sanitized cabinet would take a large share of CI's time for minutes of race; the
        // normal build runs the cycle, the sanitizer build runs the race's modules in their own tests.
        if (PLAT_ASAN)
            return;
        s_root = new RunRoot();
        _CySeedOldTables(s_root->path);
        std::string script = std::to_string(kCyCoinAt) + "s coin 0 " + std::to_string(kCyCoins) + "\n";
        for (double t = kCyStartAt; t <= kCyChoicesTo; t += 2.0)
        {
            script += _CyStart(t);
            if (t < kCyAutomaticAt && kCyAutomaticAt < t + 2.0)
                script += std::to_string(kCyAutomaticAt) + "s analog 0 0\n";
        }
        script += std::to_string(kCyGasAt) + "s analog 1 255\n";
        for (double burst = kCyPumpFrom; burst < kCyRunSeconds; burst += kCyBurstEvery)
            for (double t = burst; t < burst + kCyBurstPresses; t += 1.0)
                script += std::to_string(t) + "s analog 1 0\n" + std::to_string(t + 0.5) + "s analog 1 255\n";
        std::string file = WriteScript("trelvane-cycle.script", script);
        s_run = new RunResult(RunCabinetIn(
            s_root->path, "--headless --fast --draw-shots-only --seconds " + std::to_string(kCyRunSeconds) +
                              " --shot-every " + std::to_string(kCyShotEvery) + " --autodrive --drones " +
                              std::to_string(kCyDrones) + " --sound wav:'" + s_root->path +
                              "/speaker.wav' --script '" + file + "'"));
        std::filesystem::remove(file);
        std::error_code ec;
        for (const auto& shot : std::filesystem::directory_iterator(s_root->path + "/shots", ec))
            s_shots.push_back(shot.path().filename().string());
        std::sort(s_shots.begin(), s_shots.end());
    }
    void SetUp() override
    {
        if (!s_run)
            GTEST_SKIP() << "the whole cycle is run by the build without the sanitizer";
    }
    static void TearDownTestSuite()
    {
        delete s_run;
        delete s_root;
        s_run = nullptr;
        s_root = nullptr;
        s_shots.clear();
    }
    static std::string Shot(const std::string& name)
    {
        return s_root->path + "/shots/" + name;
    }
    static RunRoot* s_root;
    static RunResult* s_run;
    static std::vector<std::string> s_shots;
};
RunRoot* CabinetCycle::s_root;
RunResult* CabinetCycle::s_run;
std::vector<std::string> CabinetCycle::s_shots;

TEST_F(CabinetCycle, TheRunPowersOffCleanlyAfterTheWholeCycle)
{
    ASSERT_EQ(0, s_run->status) << s_run->output;
    PowerOff p = ReadPowerOff(s_run->output);
    ASSERT_TRUE(p.found) << s_run->output;
    EXPECT_GT(p.frames, (unsigned)(kCyRunSeconds * 30 * 0.8)) << "the game loop ran the whole time";
}

// In simulated time a frame's work takes time only where the game waits (a sleep, a busy wait on the clock):
// no frame of the whole game, initials entry among them, holds the cabinet past a few frames.
TEST_F(CabinetCycle, NoFrameOfTheGameWaitsInSimulatedTime)
{
    unsigned frames = 0, over = 0;
    double mean = -1.0, worst = -1.0;
    const size_t mean_at = s_run->output.find(", frame work mean");
    ASSERT_NE(std::string::npos, mean_at) << s_run->output;
    const size_t at = s_run->output.rfind("frames ", mean_at);
    ASSERT_NE(std::string::npos, at) << s_run->output;
    ASSERT_EQ(4, sscanf(s_run->output.c_str() + at,
                        "frames %u, over 1/30 s %u, frame work mean %lf ms, worst %lf ms", &frames, &over,
                        &mean, &worst))
        << s_run->output.substr(at, 120);
    EXPECT_GT(frames, (unsigned)(kCyRunSeconds * 30 * 0.8));
    EXPECT_EQ(0u, over) << s_run->output.substr(at, 120);
    EXPECT_LT(worst, 1000.0 / 30) << s_run->output.substr(at, 120);
}

TEST_F(CabinetCycle, TheScreenShowsAttractModeThenTheRaceThenAttractModeAgain)
{
    ASSERT_FALSE(s_shots.empty()) << s_run->output;
    // Attract mode before the coins: something is drawn, never a race's HUD. The player's race is the first
    // stretch of pictures with the HUD's rev counter after the start button.
    bool attractShown = false;
    int raceFrame = -1, raceEnd = -1;
    for (const std::string& name : s_shots)
    {
        CyPicture p = _CyLook(Shot(name));
        ASSERT_EQ(512u, p.width) << name;
        ASSERT_EQ(400u, p.height) << name;
        const int frame = _CyFrameOf(name);
        if (frame < kCyCoinAt * 30)
        {
            attractShown |= p.lit > 0.2;
            EXPECT_FALSE(p.Race()) << name << " is before the coins";
        }
        if (p.Race() && raceFrame < 0)
            raceFrame = frame;
        if (!p.Race() && raceFrame >= 0 && raceEnd < 0)
            raceEnd = frame;
    }
    EXPECT_TRUE(attractShown) << "attract mode drew its screens before the coins";
    ASSERT_GE(raceFrame, 0) << "a race was drawn";
    EXPECT_GT(raceFrame, kCyStartAt * 30) << "the race comes after the start button";
    // The race ran to its end, then attract mode came back.
    ASSERT_GT(raceEnd, 0) << "the race is over by the power-off";
    EXPECT_GT(raceEnd - raceFrame, 20 * 30) << "a race of more than 20 s";
    const CyPicture last = _CyLook(Shot(s_shots.back()));
    EXPECT_FALSE(last.Race()) << s_shots.back() << " is attract mode";
    EXPECT_GT(last.lit, 0.2) << s_shots.back() << " is attract mode";
}

TEST_F(CabinetCycle, TheSpeakerPlaysDuringTheRace)
{
    WavFile wav;
    ASSERT_TRUE(ReadWavFile(s_root->path + "/speaker.wav", &wav)) << s_run->output;
    ASSERT_GT(wav.rate, 0);
    // Engines and the announcer in the race's first half minute, once the green light is long past.
    const double raceLevel = _CyLevel(wav, kCyGasAt + 20.0, kCyGasAt + 50.0);
    EXPECT_GT(raceLevel, 100.0) << "the race is heard";
}

TEST_F(CabinetCycle, TheRecordsHoldTheCoinsAndTheRaceAfterARestart)
{
    // A restart in the same root, briefly: the records as the next power-on reads them.
    RunResult again = RunCabinetIn(s_root->path, "--headless --fast --sound none --seconds 2");
    ASSERT_EQ(0, again.status) << again.output;
    const std::string audits = _CyFile(s_root->path + "/d/audt1.nvr");
    EXPECT_EQ((uint32_t)kCyCoins, AuditsLeftSlotCoins(audits)) << "every coin counted";
    EXPECT_EQ(1u, _CyFirstWordOf(audits, "Play")) << "one game played";
    // The race history's header: CRC, version, then the races stored (16 bits).
    const std::string history = _CyFile(s_root->path + "/d/racestat.pri");
    ASSERT_GE(history.size(), 8u);
    EXPECT_EQ(1, (unsigned char)history[6] | (unsigned char)history[7] << 8) << "the race is in the history";
    // Its record, the ring's first after the 28-byte header: the laps recorded, then the computer and human
    // drivers at the start.
    ASSERT_GE(history.size(), 28u + 3u);
    EXPECT_EQ(kCyDrones, (unsigned char)history[29]) << "the full field of computer trucks";
    EXPECT_EQ(1, (unsigned char)history[30]) << "the player";
}

TEST_F(CabinetCycle, TheOperatorsOlderTablesAreTheOnesTheNewEntryJoins)
{
    // The seeded tables are the ones the cabinet used: every table the race did not enter still holds its
    // ten old entries, and one the race entered keeps nine of them below the new entry.
    int tables = 0;
    _CyNewEntries(s_root->path, &tables);
    ASSERT_GE(tables, 0) << "the high-score files are readable";
    for (int n = 0; n < HIGHSCORE_FIRST_SCORE_TABLE + HIGHSCORE_NUM_LAP_TABLES; n++)
    {
        const bool lap = n >= HIGHSCORE_FIRST_SCORE_TABLE;
        const HighScoreTable_t* t =
            lap ? highscore_GetLapTimes(n - HIGHSCORE_FIRST_SCORE_TABLE) : highscore_GetTrackTimes(n);
        int old = 0;
        for (const HighScoreEntry_t& e : t->aHotTimes)
            old += memcmp(e.aInitials, kCyOldInitials, 3) == 0 && e.nTimeHundredths >= kCyOldHundredths;
        EXPECT_TRUE(old == 10 || (old == 9 && memcmp(t->aHotTimes[0].aInitials, kCyOldInitials, 3) != 0))
            << (lap ? "lap" : "race") << " table " << (lap ? n - HIGHSCORE_FIRST_SCORE_TABLE : n);
    }
}

TEST_F(CabinetCycle, AttractModeShowsItsFullPicturesBeforeTheCoinsAndAfterTheRace)
{
    CyContent c = _CyArchiveContent(s_root->path);
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.missingAttract.empty() && c.missingDemo.empty())
        << "the archive lacks attract mode's pictures (" << c.missingAttract << ") or a demo race's script ("
        << c.missingDemo << ")";
    // With pictures, attract mode's screens fill the screen: before the coins, and again in the run's last
    // half minute, once the race is over.
    ASSERT_FALSE(s_shots.empty());
    double before = 0.0, after = 0.0;
    const int lastStretch = _CyFrameOf(s_shots.back()) - 30 * 30;
    for (const std::string& name : s_shots)
    {
        const int frame = _CyFrameOf(name);
        if (frame < kCyCoinAt * 30)
            before = std::max(before, _CyLook(Shot(name)).lit);
        else if (frame > lastStretch)
            after = std::max(after, _CyLook(Shot(name)).lit);
    }
    EXPECT_GT(before, 0.5) << "a full attract picture before the coins";
    EXPECT_GT(after, 0.5) << "a full attract picture after the race";
    // A demo race draws no HUD, so the rev counter's dial is no sign of one here: the demo races' pictures
    // are checked in their own tests, on the demo archive.
}

TEST_F(CabinetCycle, TheSelectionScreensShowTheirPictures)
{
    CyContent c = _CyArchiveContent(s_root->path);
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.missingSelection.empty())
        << "the archive lacks the selection screens' assets (" << c.missingSelection << ")";
    EXPECT_EQ(std::string::npos, s_run->output.find("Wrapper: asset")) << "every asset loaded";
}

TEST_F(CabinetCycle, AHighScoreGoesThroughInitialsEntryOntoTheBoard)
{
    CyContent c = _CyArchiveContent(s_root->path);
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.missingInitials.empty())
        << "the archive lacks initials entry's letters and tyre (" << c.missingInitials << ")";
    // A restart in the same root reads the tables back from the files the run left.
    RunResult again = RunCabinetIn(s_root->path, "--headless --fast --sound none --seconds 2");
    ASSERT_EQ(0, again.status) << again.output;
    int tables = 0;
    const std::vector<HighScoreEntry_t> entries = _CyNewEntries(s_root->path, &tables);
    ASSERT_GE(tables, 0) << "the high-score files are readable";
    ASSERT_FALSE(entries.empty()) << "the finished race took a place on its track's boards";
    EXPECT_LE(tables, 2) << "one track's race table and lap table";
    for (const HighScoreEntry_t& e : entries)
    {
        EXPECT_LT(e.nTimeHundredths, kCyOldHundredths) << "a new entry is faster than the old ones";
        for (char ch : e.aInitials)
            EXPECT_TRUE(ch != ' ' && ch != 0 && highscore_InitialIsSane(ch))
                << "initials from the tyre, no blanks";
    }
}

// After the finish, initials entry's ending shows the track's race board: its border of bulbs, and inside it
// the title and a row per place, evenly spaced. The new entry took the first place (the old entries are all
// slower) and its row blinks there: a picture shows ten rows, or nine with the first place's row dark, the
// old entries moved down a place below it. The board's pictures are the first with the border after the race.
TEST_F(CabinetCycle, TheHighScoreBoardShowsTheNewEntryInTheFirstPlace)
{
    CyContent c = _CyArchiveContent(s_root->path);
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.missingInitials.empty())
        << "the archive lacks initials entry's letters and tyre (" << c.missingInitials << ")";
    int raceEnd = -1;
    bool raced = false;
    for (size_t i = 0; i < s_shots.size() && raceEnd < 0; i++)
    {
        const bool race = _CyLook(Shot(s_shots[i])).Race();
        raced |= race;
        raceEnd = raced && !race ? _CyFrameOf(s_shots[i]) : -1;
    }
    ASSERT_GT(raceEnd, 0) << "the race is over by the power-off";
    std::string board;
    std::vector<uint8_t> rgb;
    unsigned width = 0, height = 0;
    for (size_t i = 0; i < s_shots.size() && board.empty(); i++)
        if (_CyFrameOf(s_shots[i]) > raceEnd)
        {
            rgb = ReadPng(Shot(s_shots[i]), &width, &height);
            if (_CyBulbRuns(rgb, width, height) >= 8)
                board = Shot(s_shots[i]);
        }
    ASSERT_FALSE(board.empty()) << "a picture of the board after the race";
    const std::vector<CyBand> bands = _CyTextBands(rgb, width, height);
    ASSERT_GE(bands.size(), 10u) << "the title and the rows: " << board;
    ASSERT_LE(bands.size(), 11u) << "the title and the rows: " << board;
    // The rows of the places below the first: evenly spaced.
    const size_t rows = bands.size() - 1;
    const int pitch = (bands.back().top - bands[bands.size() - 9].top) / 8;
    EXPECT_GT(pitch, 10) << board;
    for (size_t i = bands.size() - 8; i < bands.size(); i++)
        EXPECT_NEAR(pitch, bands[i].top - bands[i - 1].top, 3) << "row " << i << " of " << board;
    // The first place's row, between the title and the second place's: shown one pitch above the second,
    // or dark while it blinks, leaving room for a row there.
    const CyBand& second = bands[bands.size() - 9];
    if (rows == 10)
        EXPECT_NEAR(pitch, second.top - bands[1].top, 3) << "the first place's row: " << board;
    else
        EXPECT_GT(second.top - bands[0].bottom, pitch) << "the first place's row is dark: " << board;
}
} // namespace
