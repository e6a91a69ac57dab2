// The cabinet program runs the start-up cycle in simulated time and powers off cleanly when told to.
#include "cabinet/tests/e2e/cabinet_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace
{
TEST(CabinetRun, StartsTheGameAndPowersOffAfterFiveSeconds)
{
    RunResult r = RunCabinet("--headless --fast --sound none --seconds 5");
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    // Menus, hardware check and game start, then frames until the power-off (the game ends only when the
    // switch that returns to the menus is pressed).
    EXPECT_GT(p.frames, 30u) << r.output;
    EXPECT_LT(p.frames, 150u) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("stays down")) << r.output;
}

// On the host's own clock the I/O board's link comes up and the game loop runs: the UART's interrupts are
// served on the threads that raise them (the I/O thread, the device models' pump) and the sound chip's on
// its clock's thread, with the interrupt thread asleep.
TEST(CabinetRun, InRealTimeTheBoardsInterruptsBringTheLinkUpAndTheGameRuns)
{
    RunResult r = RunCabinet("--headless --sound none --seconds 8");
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_GT(p.frames, 0u) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("stays down")) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("Timed out")) << r.output;
}

// A new or erased EEPROM reads 0xFF everywhere; its critical block passes its CRC but holds nothing.
TEST(CabinetRun, AnErasedEepromGrantsNoCreditsAndGetsTheDefaultsWritten)
{
    RunResult r =
        RunCabinet("--headless --fast --sound none --seconds 5", std::string(IOB_EEPROM_SIZE, '\xFF'));
    EXPECT_EQ(0, r.status) << r.output;
    ASSERT_EQ((size_t)IOB_EEPROM_SIZE, r.eeprom.size());
    // CRC-32 of four zero bytes, then credits, partial credits, bonus credits, game in progress.
    EXPECT_EQ(std::string("\x1C\xDF\x44\x21\0\0\0\0", 8), r.eeprom.substr(0x30, 8));
}

// Ctrl-C and SIGTERM power the cabinet off as Escape does: frame statistics, the last picture, status 0.
TEST(CabinetRun, InterruptAndTerminatePowerOffCleanlyAndWriteTheLastPicture)
{
    // The signal comes once the run shows frames (its 20th is written), at most a minute in.
    const std::string frames = "i=0; until ls \"$r/shots\" 2>/dev/null | grep -q png || [ $i -ge 600 ]; do "
                               "sleep 0.1; i=$((i+1)); done; kill -";
    // A cabinet that does not stop within a minute is killed, and the test fails.
    const std::string bound = "i=0; while kill -0 $p 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; "
                              "i=$((i+1)); done; kill -9 $p 2>/dev/null";
    for (const char* sig : {"INT", "TERM"})
    {
        RunResult r = RunCabinet("--headless --fast --sound none --shot-every 20", "", "",
                                 frames + sig + " $p; " + bound);
        EXPECT_EQ(0, r.status) << sig << "\n" << r.output;
        EXPECT_TRUE(ReadPowerOff(r.output).found) << sig << "\n" << r.output;
        EXPECT_NE(std::string::npos, r.output.find("powering off")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("frame work mean")) << r.output;
        ASSERT_FALSE(r.shots.empty()) << r.output;
        std::sort(r.shots.begin(), r.shots.end());
        EXPECT_NE(std::string::npos, r.output.find("the last picture is")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(r.shots.back())) << r.output;
    }
}

// Headless without --shots, and with every Nth frame asked for, the last frame is written at power-off.
TEST(CabinetRun, AHeadlessRunWritesItsLastFrameWithOrWithoutShots)
{
    RunResult r = RunCabinet("--headless --fast --sound none --frames 40");
    EXPECT_EQ(0, r.status) << r.output;
    ASSERT_EQ(1u, r.shots.size()) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("/shots/" + r.shots[0])) << r.output;

    r = RunCabinet("--headless --fast --sound none --frames 40 --shot-every 7");
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    std::sort(r.shots.begin(), r.shots.end());
    ASSERT_FALSE(r.shots.empty());
    EXPECT_NE(std::string::npos, r.output.find("the last picture is")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(r.shots.back())) << "the last written is said";
    EXPECT_EQ("frame-000007.png", r.shots.front()) << "every seventh is written";
    EXPECT_EQ(40u, p.frames) << "the game loop's";
    EXPECT_EQ(p.shown, (unsigned)std::stoi(r.shots.back().substr(6))) << "the last picture's number is said";

    // The frames the board shows include the menus' before the game's: with no Nth frame due before the
    // power-off, the one picture is the last frame.
    r = RunCabinet("--headless --fast --sound none --frames 40 --shot-every 1000");
    EXPECT_EQ(0, r.status) << r.output;
    ASSERT_EQ(1u, r.shots.size()) << r.output;
    EXPECT_GT(std::stoi(r.shots[0].substr(6)), 40) << "the last frame, not a thousandth";
}

// Without a sound device the run says so in one line; the audio libraries below stay quiet.
TEST(CabinetRun, NoSoundDeviceIsOneLine)
{
    RunResult r = RunCabinet("--headless --sound sdl --seconds 1", "",
                             "env AUDIODEV=/nonexistent SDL_AUDIODRIVER=alsa ");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ALSA")) << r.output;
    std::istringstream text(r.output);
    size_t lines = 0;
    for (std::string line; std::getline(text, line);)
        lines += line.find("sound") != std::string::npos;
    EXPECT_LE(lines, 1u) << r.output;
}

TEST(CabinetRun, WithoutADisplayItRunsHeadlessAndSaysWhereThePicturesGo)
{
    RunResult r = RunCabinet("--fast --sound none --frames 3", "", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("no display, running headless; pictures go to")) << r.output;
}

// Width and height from a PNG file's header; 0, 0 when it cannot be read.
std::pair<unsigned, unsigned> PngSize(const std::string& path)
{
    unsigned char h[24] = {};
    std::ifstream(path, std::ios::binary).read((char*)h, sizeof h);
    auto word = [&](int at) { return (unsigned)h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {word(16), word(20)};
}

TEST(CabinetRun, TheBoardOpensAtStartUpAndEverySwappedFrameIsAShotOfTheArcadeScreen)
{
    std::string shots = (std::filesystem::temp_directory_path() / "trelvane-shots-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(shots.data()));
    RunResult r =
        RunCabinet("--headless --fast --sound none --frames 3 --shot-every 1 --shots '" + shots + "'");
    EXPECT_EQ(0, r.status) << r.output;
    for (const char* frame : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
        EXPECT_EQ(std::make_pair(512u, 400u), PngSize(shots + "/" + frame)) << frame << "\n" << r.output;
    std::filesystem::remove_all(shots);
}

// The bytes of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The same shots on one drawing thread and on several: the attract, and the start of a race with the sun in
// view, whose depth the sky reads back every frame while the rest of the frame is still queued.
TEST(CabinetRun, AFastRunDrawsTheSameShotsOnOneAndOnSeveralDrawingThreads)
{
    const struct
    {
        const char* what;
        const char* args;
        const char* threads;
        int every; // frames between shots, three shots
    } runs[] = {
        {"attract", "--frames 45 --shot-every 15", "4", 15},
        {"race, the sun in view", "--race 0,0,11 --frames 36 --shot-every 12", "2", 12},
    };
    for (const auto& run : runs)
    {
        std::string shots[2];
        for (int k = 0; k < 2; ++k)
        {
            shots[k] = (std::filesystem::temp_directory_path() / "trelvane-shots-XXXXXX").string();
            ASSERT_NE(nullptr, mkdtemp(shots[k].data()));
            RunResult r =
                RunCabinet(std::string("--headless --fast --sound none ") + run.args + " --draw-threads " +
                           (k ? run.threads : "1") + " --shots '" + shots[k] + "'");
            EXPECT_EQ(0, r.status) << run.what << ": " << r.output;
        }
        for (int frame = run.every; frame <= 3 * run.every; frame += run.every)
        {
            char name[32];
            snprintf(name, sizeof(name), "frame-%06d.png", frame);
            const std::string one = FileBytes(shots[0] + "/" + name);
            EXPECT_FALSE(one.empty()) << run.what << ": " << name;
            EXPECT_TRUE(one == FileBytes(shots[1] + "/" + name)) << run.what << ": " << name;
        }
        for (const std::string& dir : shots)
            std::filesystem::remove_all(dir);
    }
}

// Drawing only the frames written gives the same pictures, and no last frame besides them.
TEST(CabinetRun, DrawingOnlyTheShotsWritesTheSamePicturesAndNoLastFrame)
{
    std::string shots[2];
    for (int k = 0; k < 2; ++k)
    {
        shots[k] = (std::filesystem::temp_directory_path() / "trelvane-shots-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(shots[k].data()));
        RunResult r = RunCabinet("--headless --fast --sound none --frames 45 --shot-every 15 --shots '" +
                                 shots[k] + "'" + (k ? " --draw-shots-only" : ""));
        EXPECT_EQ(0, r.status) << r.output;
    }
    for (const char* frame : {"frame-000015.png", "frame-000030.png", "frame-000045.png"})
    {
        const std::string all = FileBytes(shots[0] + "/" + frame);
        EXPECT_FALSE(all.empty()) << frame;
        EXPECT_TRUE(all == FileBytes(shots[1] + "/" + frame)) << frame;
    }
    size_t written[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(shots[k]))
            written[k]++;
    EXPECT_EQ(written[0], written[1] + 1) << "the last frame at the power-off only when every frame is drawn";
    EXPECT_EQ(3u, written[1]);
    for (const std::string& dir : shots)
        std::filesystem::remove_all(dir);
}

TEST(CabinetRun, AWindowThatCannotOpenFallsBackToHeadless)
{
    // A display that is named but not there: no window, and the frames go to pictures instead.
    RunResult r =
        RunCabinet("--window --fast --sound none --frames 3", "", "env -u WAYLAND_DISPLAY DISPLAY=:4093 ");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("no window can open; running headless; pictures go to"))
        << r.output;
}

TEST(CabinetRun, StopsAfterTheFramesAskedForWithOneCodeChecksum)
{
    PowerOff first = ReadPowerOff(RunCabinet("--headless --fast --sound none --frames 45").output);
    RunResult r = RunCabinet("--headless --fast --sound none --frames 2");
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff second = ReadPowerOff(r.output);
    ASSERT_TRUE(first.found && second.found) << r.output;
    EXPECT_EQ(45u, first.frames);
    EXPECT_EQ(2u, second.frames);
    EXPECT_EQ(first.checksum, second.checksum) << "two processes of one binary agree";
    EXPECT_NE(0xFFFFFFFFu, first.checksum);
}

// Another program holds the ports of the cabinet's unit, so its link cannot open and the game does not
// start: asked to power off after some frames, which the game would count, it powers off, and says why.
TEST(CabinetRun, AGameThatCannotOpenItsLinkStillEndsARunOfSomeFrames)
{
    // The address RunCabinet gives unit 0, and the send port of the link's port pair, taken here.
    const unsigned pid = (unsigned)getpid();
    const std::string address =
        "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".10";
    const int held = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(held, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5280);
    ASSERT_EQ(1, inet_pton(AF_INET, address.c_str(), &sa.sin_addr));
    ASSERT_EQ(0, bind(held, (const struct sockaddr*)&sa, sizeof sa));
    // A cabinet still running after a minute is killed, and the test fails.
    const std::string bound = "i=0; while kill -0 $p 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; "
                              "i=$((i+1)); done; kill -9 $p 2>/dev/null";
    RunResult r = RunCabinet("--headless --fast --sound none --frames 100", "", "", bound);
    close(held);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("cannot open its ports")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("the game did not start")) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_EQ(0u, p.frames);
}

// A word of the system statistics in an audits file: the index-th word after the record's header ("Syst",
// its version, count and size); 0xFFFFFFFF when not found.
unsigned _SystWord(const std::string& file, int index)
{
    const size_t system = file.find("Syst");
    const size_t v = system + 16 + 4 * (size_t)index;
    if (system == std::string::npos || file.size() < v + 4)
        return 0xFFFFFFFFu;
    return (unsigned char)file[v] | (unsigned char)file[v + 1] << 8 | (unsigned char)file[v + 2] << 16 |
           (unsigned)(unsigned char)file[v + 3] << 24;
}

// A cabinet that stays down at start (its processor fails the hardware check: a host processor of another
// maker, unmeasured under the board's vendor check, as its settings file asks) does not stay down for good:
// its I/O thread, no longer petted, cuts itself off; a second later the board's own watchdog counts a reset
// in its EEPROM and resets the cabinet, which starts again (its settings file emptied meanwhile), counts the
// reset in the audits and plays, its coins counted.
TEST(CabinetRun, TheBoardsWatchdogResetsACabinetThatStayedDownAndItComesBack)
{
    RunRoot root;
    const std::string settings = root.path + "/cabinet.cfg";
    std::ofstream(settings) << "cpu host\ncpu-vendor-check\n";
    const std::string eepromFile = root.path + "/" IOB_EEPROM_FILE;
    // The settings are emptied once the first start has read them: when its board is on (its EEPROM file
    // made), which is before the reset can start the program again.
    std::thread empty(
        [&]
        {
            for (int i = 0; i < 1200 && !std::filesystem::exists(eepromFile); i++)
                usleep(50000);
            std::ofstream(settings, std::ios::trunc);
        });
    const std::string script = WriteScript("trelvane-reset.script", "20s coin 0 1\n");
    const std::string bound = "i=0; while kill -0 $p 2>/dev/null && [ $i -lt 1800 ]; do sleep 0.1; "
                              "i=$((i+1)); done; kill -9 $p 2>/dev/null";
    // 80 s of cabinet time each start: the first runs past the watchdogs (24 s after the self test's last
    // pet), the second powers off.
    RunResult r = RunCabinetIn(
        root.path, "--headless --fast --sound none --seconds 80 --script '" + script + "'", "", bound);
    empty.join();
    std::filesystem::remove(script);
    if (r.output.find("stays down") == std::string::npos)
        GTEST_SKIP() << "the host's processor is a GenuineIntel one";
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("WD Kill")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("started again: the I/O board's watchdog reset the cabinet"))
        << r.output;
    // Each start powers off with its line; the second's comes after it says it started again.
    const size_t again = r.output.find("started again");
    PowerOff p = ReadPowerOff(again == std::string::npos ? r.output : r.output.substr(again));
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_GT(p.frames, 1000u) << "the game ran after the reset";
    std::ifstream in(eepromFile, std::ios::binary);
    const std::string eeprom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ((size_t)IOB_EEPROM_SIZE, eeprom.size());
    EXPECT_EQ(1, eeprom[12] | eeprom[13] << 8) << "the board counted one watchdog reset";
    EXPECT_GT((unsigned char)eeprom[0x34] + (unsigned char)eeprom[0x35], 0) << "the coin after it counted";
    std::ifstream auditsIn(root.path + "/d/audt1.nvr", std::ios::binary);
    const std::string audits((std::istreambuf_iterator<char>(auditsIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(1u, _SystWord(audits, 6)) << "the start-up counted the reset in the audits";
    EXPECT_EQ(1u, _SystWord(audits, 7)) << "and took the board's count";
}

TEST(CabinetRun, AScriptedReturnToMenusEndsTheGameAndTheCycleGoesOn)
{
    // The test switch, held from frame 60 until 8 s, ends the game; the operator menu then waits for a
    // press of its own (a switch held when the menus open is no press): TEST on START THE GAME, released
    // before the game could find it closed, starts the game, which runs on until the power-off.
    std::string script =
        WriteScript("trelvane-menus.script", "f60 press 0x80   # test switch\n8s release 0x80\n"
                                             "8.5s press 0x80\n8.55s release 0x80\n");
    RunResult r = RunCabinet("--headless --fast --sound none --seconds 12 --script '" + script + "'");
    std::filesystem::remove(script);
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_GE(p.passes, 1u) << "the game closed and the cycle started again";
    EXPECT_GT(p.frames, 90u) << "a game ran again after the release";
}

TEST(CabinetRun, ABadScriptIsRefusedWithItsLine)
{
    std::string script = WriteScript("trelvane-bad.script", "1s coin 0\nf10 jump 3\n");
    RunResult r = RunCabinet("--headless --fast --sound none --seconds 1 --script '" + script + "'");
    std::filesystem::remove(script);
    EXPECT_EQ(2, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("line 2")) << r.output;
}

TEST(CabinetRun, DipSwitch3OfBank1KeepsTheOperatorMenuOn)
{
    // The board keeps its DIP switches in its EEPROM, a switch that is on as a 0 bit.
    std::string eeprom(IOB_EEPROM_SIZE, '\0');
    eeprom[0] = (char)~0x04;
    eeprom[1] = (char)0xFF;
    RunResult r = RunCabinet("--headless --fast --sound none --seconds 3", eeprom);
    EXPECT_EQ(0, r.status) << r.output;
    PowerOff p = ReadPowerOff(r.output);
    ASSERT_TRUE(p.found) << r.output;
    EXPECT_EQ(0u, p.frames) << "the game never starts";
    EXPECT_EQ(std::string::npos, r.output.find("stays down")) << r.output;
}

TEST(CabinetRun, AProcessorThatFailsTheCheckKeepsTheCabinetDown)
{
    // A host processor of another maker goes unmeasured under the board's vendor check, so the check fails.
    RunResult r = RunCabinet("--headless --fast --sound none --seconds 3 --cpu host --cpu-vendor-check");
    if (r.output.find("stays down") == std::string::npos)
        GTEST_SKIP() << "the host's processor is a GenuineIntel one";
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_EQ(0u, ReadPowerOff(r.output).passes) << r.output;
}

// Places the records cannot be written are said at start, one line each; the cabinet still runs.
TEST(CabinetRun, RecordsThatCannotBeWrittenAreSaidAtStart)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    std::ofstream(root.path + "/d") << "a file where the records folder goes";
    std::filesystem::create_directory(root.path + "/" IOB_EEPROM_FILE);
    RunResult r = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 1");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("cannot write the records folder " + root.path + "/d"))
        << r.output;
    EXPECT_NE(std::string::npos, r.output.find("cannot write the I/O board's EEPROM file " + root.path + "/" +
                                               IOB_EEPROM_FILE + " (it is a folder)"))
        << r.output;
    EXPECT_TRUE(ReadPowerOff(r.output).found) << r.output;

    RunRoot fine;
    r = RunCabinetIn(fine.path, "--headless --fast --sound none --seconds 1");
    EXPECT_EQ(std::string::npos, r.output.find("cannot write")) << r.output;
}

// A settings file's bad line is echoed escaped and cut: no terminal control reaches the terminal.
TEST(CabinetRun, ASettingsFilesBadLineIsEchoedEscapedAndCut)
{
    RunRoot root;
    ASSERT_FALSE(root.path.empty());
    std::ofstream(root.path + "/cabinet.cfg")
        << "\x1b]0;owned\x07\x1b[2J" << std::string(1 << 20, 'x') << "\n";
    RunResult r = RunCabinetIn(root.path, "--headless --fast --sound none --seconds 1");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(std::string::npos, r.output.find('\x1b'));
    EXPECT_NE(std::string::npos, r.output.find("\\x1B]0;owned\\x07")) << r.output.substr(0, 400);
    EXPECT_LT(r.output.size(), 8000u);
}
} // namespace
