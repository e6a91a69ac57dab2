// Cabinet options from the command line and the settings file.
#include "cabinet/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Runs option text through the cabinet's two parsers, one for argument lists and one for settings
// text, and compares the returned error string and the option fields with expected values. An
// empty string means the text was accepted. _Args supplies the program name and forwards to the
// command-line parser. Some tests pass one CabinetOptions_s through several parses, because a
// later parse overrides what an earlier one set. The resolved drawing-thread count and the
// escaping of echoed text are checked as well.
static std::string _Args(std::vector<const char*> args, CabinetOptions_s* opt)
{
    // The parser gets an argv as main would, so a program name has to fill index 0 and the first
    // real option lands at index 1. The list is taken by value, which leaves the caller's rows
    // unchanged.
    args.insert(args.begin(), "cabinet");
    return cabinet_ParseArgs((int)args.size(), args.data(), opt);
}

TEST(CabinetOptions, CommandLineSetsEveryOption)
{
    CabinetOptions_s opt;
    // clang-format off
    EXPECT_EQ("", _Args({"--root", "/tmp/r", "--headless", "--fast", "--frames", "90", "--seconds=2.5", "--shots",
                         "out", "--shot-every", "30", "--script", "s.txt", "--unit", "3", "--sound", "wav:x.wav",
                         "--net-pattern", "127.0.9.%d", "--cpu", "host", "--cpu-vendor-check", "--archive",
                         "x.r2", "--draw-threads", "3", "--race-log", "sums.txt", "--draw-shots-only",
                         "--autodrive", "--drones", "1", "--laps", "2", "--debug-prints"},
                        &opt));
    // clang-format on
    EXPECT_EQ("/tmp/r", opt.root);
    EXPECT_EQ(1, opt.headless);
    EXPECT_TRUE(opt.fast);
    EXPECT_EQ(90, opt.frames);
    // This value came in as "--seconds=2.5" while its neighbours used a separate argument, so both
    // spellings are covered by one command line.
    EXPECT_DOUBLE_EQ(2.5, opt.seconds);
    EXPECT_EQ("out", opt.shotsDir);
    EXPECT_EQ(30, opt.shotEvery);
    EXPECT_EQ("s.txt", opt.script);
    EXPECT_EQ(3, opt.unit);
    EXPECT_EQ("wav:x.wav", opt.sound);
    EXPECT_EQ("127.0.9.%d", opt.netPattern);
    EXPECT_EQ("host", opt.cpu);
    EXPECT_TRUE(opt.cpuVendorCheck);
    EXPECT_EQ("x.r2", opt.archive);
    EXPECT_EQ(3, opt.drawThreads);
    EXPECT_EQ(3, cabinet_DrawThreads(opt));
    EXPECT_EQ("sums.txt", opt.raceLog);
    EXPECT_TRUE(opt.drawShotsOnly);
    EXPECT_TRUE(opt.autodrive);
    EXPECT_TRUE(opt.debugPrints);
    EXPECT_EQ(1, opt.drones);
    EXPECT_EQ(2, opt.laps);
}

TEST(CabinetOptions, TheBoardDrawsOnThreadsByDefaultAndOneKeepsOne)
{
    CabinetOptions_s opt;
    // The standard library may report 0 when the number of cores is unknown; the clamp below then
    // expects one thread. With 2 cores it expects 2, with 8 it expects 4.
    const int cores = (int)std::thread::hardware_concurrency();
    EXPECT_EQ(std::clamp(cores, 1, 4), cabinet_DrawThreads(opt));
    EXPECT_EQ("", cabinet_ParseSettings("draw-threads 1\n", &opt));
    EXPECT_EQ(1, cabinet_DrawThreads(opt));
    // An explicit count is not held to the default's limit of 4. The command line also replaces
    // the 1 that the settings text left in the same struct.
    EXPECT_EQ("", _Args({"--draw-threads=16"}, &opt));
    EXPECT_EQ(16, cabinet_DrawThreads(opt));
}

TEST(CabinetOptions, BadOptionsAreRefused)
{
    // Each row is one command line that must fail. Several values sit just past a limit: unit 4
    // after 3, draw-threads 0 and 17 around the accepted 1 and 16. The net patterns show that
    // exactly one %d is wanted and no other conversion, and that the row with the long tail fails
    // although it has its single %d.
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "1.5"},
        {"--seconds", "x"},
        {"--unit", "4"},
        {"--sound", "loud"},
        {"--sound", "wav:"},
        {"--fast=1"},
        {"--net-pattern", "x"},
        {"--net-pattern", "%s%d"},
        {"--net-pattern", "%d.%d"},
        {"--net-pattern", "127.0.0.%d.000000000000000000000000"},
        {"--bogus"},
        {"stray"},
        {"--cpu", "amd"},
        {"--draw-threads", "0"},
        {"--draw-threads", "17"},
        {"--race-log"},
        {"--race-log", ""},
        {"--drones", "16"},
        {"--drones", "-1"},
        {"--laps", "0"},
        {"--laps", "10"},
    };
    for (const auto& args : bad)
    {
        // A new struct for each row keeps one row's leftovers from affecting the next. The check
        // asks for some error text, not for its wording.
        CabinetOptions_s opt;
        EXPECT_NE("", _Args(args, &opt)) << args[0];
    }
    CabinetOptions_s opt;
    // Help comes back through the same string as errors, so a caller must tell "help" apart from a
    // real message.
    EXPECT_EQ("help", _Args({"--help"}, &opt));
    // The help lists the options and the window's controls.
    std::string usage = cabinet_Usage();
    EXPECT_NE(std::string::npos, usage.find("--script FILE"));
    EXPECT_NE(std::string::npos, usage.find("coin in slot 1"));
}

// Numbers too large for what keeps them are refused by their range before any conversion (a double that
// a long cannot hold was once converted anyway), from the command line and the settings file alike.
TEST(CabinetOptions, NumbersOutOfRangeAreRefused)
{
    // The settings have no newline at their end, so these rows also show that a last line without
    // one is still parsed.
    struct Case
    {
        const char* setting;
        const char* error;
    } cases[] = {
        {"frames 2147483648", "line 1: frames must be below 2147483648"},
        {"frames 1e300", "line 1: frames must be below 2147483648"},
        {"frames inf", "line 1: frames must be below 2147483648"},
        {"shot-every 4294967296", "line 1: shot-every must be below 2147483648"},
        {"unit 2147483648", "line 1: unit must be 0-3"},
        {"unit 1e300", "line 1: unit must be 0-3"},
        {"seconds 4294968", "line 1: seconds must be at most 4294967"},
        {"seconds inf", "line 1: seconds must be at most 4294967"},
        {"frames nan", "line 1: frames needs a number, not \"nan\""},
        {"frames 0", "line 1: frames must be above 0"}, // 0 would mean no limit: a run without end
        {"seconds 0", "line 1: seconds must be above 0"},
        {"seconds 0.0", "line 1: seconds must be above 0"},
    };
    for (const Case& c : cases)
    {
        CabinetOptions_s opt;
        EXPECT_EQ(c.error, cabinet_ParseSettings(c.setting, &opt)) << c.setting;
        // A refused number must leave its field as it was. For unit that is -1, since 0 is a valid
        // unit.
        EXPECT_EQ(0, opt.frames);
        EXPECT_EQ(0, opt.shotEvery);
        EXPECT_EQ(-1, opt.unit);
        EXPECT_EQ(0, opt.seconds);
    }
    CabinetOptions_s opt;
    EXPECT_EQ("frames must be below 2147483648", _Args({"--frames", "1e300"}, &opt));
    EXPECT_EQ("frames must be above 0", _Args({"--frames", "0"}, &opt));
    EXPECT_EQ("seconds must be above 0", _Args({"--seconds=0"}, &opt));
    // These are the largest accepted values: one more frame, 2147483648, or one more second,
    // 4294968, is refused above. Exponent form passes when the result is whole, so 1e3 gives 1000,
    // whereas 1.5 frames is an error.
    EXPECT_EQ("", _Args({"--frames", "2147483647", "--shot-every=1e3", "--seconds", "4294967"}, &opt));
    EXPECT_EQ(2147483647, opt.frames);
    EXPECT_EQ(1000, opt.shotEvery);
    EXPECT_DOUBLE_EQ(4294967.0, opt.seconds);
}

TEST(CabinetOptions, SettingsFileThenCommandLine)
{
    CabinetOptions_s opt;
    // One text covers a comment line, an empty line, a flag without a value and a comment after a
    // value.
    EXPECT_EQ("", cabinet_ParseSettings("# cabinet settings\n\nfast\nunit 2  # second cabinet\nsound none\n",
                                        &opt));
    EXPECT_TRUE(opt.fast);
    EXPECT_EQ(2, opt.unit);
    EXPECT_EQ("none", opt.sound);
    // Order decides: the settings gave unit 2, and the command line parsed afterwards makes it 1.
    EXPECT_EQ("", _Args({"--unit", "1"}, &opt));
    EXPECT_EQ(1, opt.unit);

    // The line number points at the offending line, here the second, after a valid first one.
    EXPECT_EQ("line 2: fast takes no value", cabinet_ParseSettings("headless\nfast yes\n", &opt));
    EXPECT_EQ("line 1: unit takes one value", cabinet_ParseSettings("unit\n", &opt));
    EXPECT_EQ("line 1: unknown setting colour", cabinet_ParseSettings("colour red\n", &opt));
}

TEST(CabinetOptions, ADevelopmentRaceNamesTrackTruckAndComputerTrucks)
{
    // A track of -1 marks a refused value, and the two zeros beside it are fillers that are not
    // compared. The rows bracket the limits: track 18 passes and 19 fails, while 15 passes and 16
    // fails for both truck and drones.
    struct Case
    {
        const char* value;
        int track, truck, drones; // -1: refused
    } cases[] = {
        {"4,0,3", 4, 0, 3},   {"18,15,15", 18, 15, 15}, {"0,0,0", 0, 0, 0},   {"19,0,3", -1, 0, 0},
        {"4,16,3", -1, 0, 0}, {"4,0,16", -1, 0, 0},     {"-1,0,3", -1, 0, 0}, {"4,0", -1, 0, 0},
        {"4,0,3x", -1, 0, 0}, {"a,b,c", -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        CabinetOptions_s opt;
        std::string err = _Args({"--race", c.value}, &opt);
        EXPECT_EQ(c.track >= 0, err.empty()) << c.value << ": " << err;
        // This holds for refused rows too, because raceTrack must then still be -1.
        EXPECT_EQ(c.track, opt.raceTrack) << c.value;
        if (c.track >= 0)
        {
            EXPECT_EQ(c.truck, opt.raceTruck) << c.value;
            EXPECT_EQ(c.drones, opt.raceDrones) << c.value;
        }
    }
}

TEST(CabinetOptions, EchoedTextHasItsControlBytesEscapedAndIsCutToALine)
{
    // Both members are std::string because the third input contains a zero byte. Its explicit
    // length of 6 counts a, zero, b, newline, c and 0x7F; a plain C string would end after the a.
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"plain /tmp/root", "plain /tmp/root"},
        {"\x1b[2J\x1b]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},
        {std::string("a\0b\nc\x7f", 6), "a\\x00b\\x0Ac\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // other bytes (UTF-8 names) stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, cabinet_Printable(c.in));
    // A megabyte of text must come back as 240 characters and three dots, 243 in all.
    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(std::string(240, 'x') + "...", cabinet_Printable(huge));
    // The dots are added on top of the limit: with 2, the result has five characters and the
    // escape byte does not appear.
    EXPECT_EQ("ab...", cabinet_Printable("ab\x1b", 2));
}
