// Tests that the cabinet program's sound output holds its sounds the same however slowly the host runs.
//
// The cabinet program is heard: a coin inserted by a script sounds in the WAV file of its sound output, the
// same samples however slowly the host runs the program; unheard, it shows the same pictures.
#include "cabinet/tests/e2e/cabinet_runner.h"
#include "testsupport/wavfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int kRate = 48000;
constexpr double kCoinAt = 5.0; // seconds of cabinet time: the game runs by then

// The loudest sample of both sides in the pairs from..to (seconds), cut to the file.
int Loudest(const WavFile& wav, double from, double to)
{
    size_t pairs = wav.samples.size() / 2;
    size_t a = std::min(pairs, (size_t)(from * kRate)), b = std::min(pairs, (size_t)(to * kRate));
    int peak = 0;
    for (size_t i = 2 * a; i < 2 * b; i++)
        peak = std::max(peak, std::abs((int)wav.samples[i]));
    return peak;
}

TEST(CabinetSound, ACoinIsHeardWithinASecondAndNothingBeforeIt)
{
    std::string dir = (std::filesystem::temp_directory_path() / "trelvane-sound-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    std::string script = dir + "/coin.script", wav = dir + "/out.wav";
    std::ofstream(script) << kCoinAt << "s coin 0\n";
    RunResult r = RunCabinet("--headless --fast --seconds 7 --sound wav:" + wav + " --script " + script);
    EXPECT_EQ(0, r.status) << r.output;

    WavFile w;
    ASSERT_TRUE(ReadWavFile(wav, &w)) << r.output;
    std::filesystem::remove_all(dir);
    EXPECT_EQ(kRate, w.rate);
    EXPECT_EQ(2, w.channels);
    ASSERT_GT(w.samples.size() / 2, (size_t)(6.5 * kRate)) << "the chip played the whole run";
    EXPECT_EQ(0, Loudest(w, 0, kCoinAt)) << "silent before the coin";
    EXPECT_GT(Loudest(w, kCoinAt, kCoinAt + 1), 1000) << "the coin sounds within a second";
}

// A fast run keeps simulated time: what it writes does not follow the host's pace. The same run again with
// the host side slowed (the program stopped for 0.1 s every 0.15 s, four drawing threads, every frame written
// as a picture) writes the same sound, sample for sample.
TEST(CabinetSound, AFastRunWritesTheSameSoundHoweverSlowlyTheHostRunsIt)
{
    std::string dir = (std::filesystem::temp_directory_path() / "trelvane-sound-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    std::string script = dir + "/coin.script";
    std::ofstream(script) << "3s coin 0\n";
    const std::string args = "--headless --fast --seconds 5 --script " + script + " --sound wav:" + dir;
    RunResult plain = RunCabinet(args + "/plain.wav");
    const std::string pauses = "i=0; while kill -STOP $p 2>/dev/null && [ $i -lt 2000 ]; do sleep 0.1; "
                               "kill -CONT $p; sleep 0.05; i=$((i+1)); done; kill -CONT $p 2>/dev/null";
    RunResult slowed = RunCabinet(args + "/slowed.wav --draw-threads 4 --shot-every 1", "", "", pauses);
    EXPECT_EQ(0, plain.status) << plain.output;
    EXPECT_EQ(0, slowed.status) << slowed.output;
    WavFile a, b;
    ASSERT_TRUE(ReadWavFile(dir + "/plain.wav", &a)) << plain.output;
    ASSERT_TRUE(ReadWavFile(dir + "/slowed.wav", &b)) << slowed.output;
    std::filesystem::remove_all(dir);
    EXPECT_GT(Loudest(a, 3.0, 4.0), 1000) << "the coin sounds";
    ASSERT_EQ(a.samples.size(), b.samples.size());
    EXPECT_TRUE(a.samples == b.samples) << "the slowed run's sound differs";
}

// Root-mean-square of one side of the pairs from..to (seconds).
double Level(const WavFile& wav, double from, double to)
{
    size_t pairs = wav.samples.size() / 2;
    size_t a = std::min(pairs, (size_t)(from * kRate)), b = std::min(pairs, (size_t)(to * kRate));
    double sum = 0.0;
    for (size_t i = a; i < b; i++)
        sum += (double)wav.samples[2 * i] * wav.samples[2 * i];
    return b > a ? std::sqrt(sum / (double)(b - a)) : 0.0;
}

// The test switch pressed while the selection screens' greeting speaks ends the game in the operator menus;
// START THE GAME starts the next one. Its selection screens are heard as the first game's were: the
// greeting and then the music in every quarter second, and the run powers off when its time is up.
TEST(CabinetSound, TheTestSwitchDuringTheGreetingLeavesTheNextGameItsSelectionSounds)
{
    std::string dir = (std::filesystem::temp_directory_path() / "trelvane-sound-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    const double start = 15.0, menus = 15.4, again = 40.0; // after the power-on screens; in the greeting
    std::ofstream(dir + "/greeting.script") << "13s coin 0 2\n"
                                            << start << "s press 0x800\n"
                                            << start + 0.1 << "s release 0x800\n"
                                            << menus << "s press 0x80\n"
                                            << menus + 0.5 << "s release 0x80\n"
                                            << menus + 1.1 << "s press 0x80\n" // START THE GAME
                                            << menus + 1.15 << "s release 0x80\n"
                                            << again << "s press 0x800\n"
                                            << again + 0.1 << "s release 0x800\n";
    RunResult r = RunCabinet("--headless --fast --seconds 48 --sound wav:" + dir + "/out.wav --script " +
                             dir + "/greeting.script");
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("1 games ended in the operator menus")) << r.output;
    WavFile w;
    ASSERT_TRUE(ReadWavFile(dir + "/out.wav", &w)) << r.output;
    std::filesystem::remove_all(dir);
    EXPECT_GT(Loudest(w, menus - 0.25, menus), 1000) << "the greeting speaks when the test switch closes";
    EXPECT_GT(Loudest(w, again, again + 0.5), 1000) << "the next game's greeting";
    for (double t = again + 1.0; t + 0.25 <= 48.0; t += 0.25)
        EXPECT_GT(Level(w, t, t + 0.25), 300.0) << "the next game's selection music at " << t << " s";
}

// The bytes of a file, empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// With its output going nowhere the chip makes no samples, yet the game reads back the same voices: a run
// through attract mode, a coin and the selection screens shows the same pictures as the run heard in a file.
TEST(CabinetSound, ARunHeardNowhereShowsThePicturesOfARunHeardInAFile)
{
    std::string dir = (std::filesystem::temp_directory_path() / "trelvane-sound-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    std::string script = dir + "/coin.script";
    std::ofstream(script) << "3s coin 0 2\nf200 press 0x800\nf202 release 0x800\n";
    const std::string args = "--headless --fast --seconds 12 --shot-every 20 --script " + script;
    RunResult heard = RunCabinet(args + " --sound wav:" + dir + "/out.wav --shots " + dir + "/heard");
    RunResult nowhere = RunCabinet(args + " --sound none --shots " + dir + "/nowhere");
    EXPECT_EQ(0, heard.status) << heard.output;
    EXPECT_EQ(0, nowhere.status) << nowhere.output;
    WavFile w;
    ASSERT_TRUE(ReadWavFile(dir + "/out.wav", &w)) << heard.output;
    EXPECT_GT(Loudest(w, 3.0, 12.0), 1000) << "the heard run sounds";
    int pictures = 0;
    for (const auto& shot : std::filesystem::directory_iterator(dir + "/heard"))
    {
        const std::filesystem::path other = dir + "/nowhere/" + shot.path().filename().string();
        EXPECT_TRUE(FileBytes(shot.path()) == FileBytes(other)) << other;
        pictures++;
    }
    std::filesystem::remove_all(dir);
    EXPECT_GE(pictures, 18);
}
} // namespace
