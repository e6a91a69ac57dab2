// Tests of linkbot processes racing in lockstep on loopback.
//
// Four linkbot processes on loopback find each other, refuse another build, drop a unit that goes quiet,
// agree on a race and run it in lockstep through lost datagrams and a unit killed in the middle; two race
// the demo archive's trucks on a generated track in lockstep, one sending hostile control words, and a
// dropped unit's truck drives on under a computer driver.
#include "testsupport/buildpaths.h"
#include "testsupport/lowtest.h"
#include "testsupport/linkrig.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const std::string kLinkbot = buildpaths_Binary("linkbot");
const double kTimeLimit = 90.0; // seconds a scenario may take before its children are killed

struct Child
{
    pid_t pid = -1;
    int fd = -1;
    std::string out;
    int status = -1;
    int exitRank = -1; // 0 for the first child to end, 1 for the next, ...
};

// Starts the linkbot with its standard output on a pipe.
Child _Spawn(const std::vector<std::string>& args)
{
    Child c;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return c;
    std::vector<char*> argv;
    argv.push_back((char*)kLinkbot.c_str());
    for (const std::string& a : args)
        argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (posix_spawn(&c.pid, kLinkbot.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    c.fd = fds[0];
    return c;
}

// Runs one linkbot per unit with its own options; kills (only) these children when the time limit passes.
// With killUnit set, that unit is killed (SIGKILL) as soon as its output holds killAt.
std::vector<Child> _RunFour(const std::vector<std::vector<std::string>>& options, int killUnit = -1,
                            const std::string& killAt = "")
{
    std::string pattern = linkrig_FreeLoopbackPattern();
    std::vector<Child> children;
    for (size_t u = 0; u < options.size(); u++)
    {
        // Each run's times count from when it has heard of the three others, however slowly they start.
        std::vector<std::string> args = {"--unit", std::to_string(u), "--addr-format", pattern, "--wait-all"};
        args.insert(args.end(), options[u].begin(), options[u].end());
        children.push_back(_Spawn(args));
        EXPECT_GT(children.back().pid, 0) << "cannot start " << kLinkbot;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeLimit);
    size_t running = children.size();
    int ended = 0;
    while (running > 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            for (Child& c : children)
                if (c.pid > 0 && c.status == -1)
                    kill(c.pid, SIGKILL);
            ADD_FAILURE() << "linkbots still running after " << kTimeLimit << " s; killed";
        }
        for (Child& c : children)
        {
            if (c.pid <= 0 || c.status != -1)
                continue;
            struct pollfd p = {c.fd, POLLIN, 0};
            char buf[512];
            ssize_t n;
            while (poll(&p, 1, 0) > 0 && (n = read(c.fd, buf, sizeof buf)) > 0)
                c.out.append(buf, n);
            if (&c - &children[0] == killUnit && c.out.find(killAt) != std::string::npos)
            {
                kill(c.pid, SIGKILL);
                killUnit = -1;
            }
            int status;
            if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            {
                while ((n = read(c.fd, buf, sizeof buf)) > 0)
                    c.out.append(buf, n);
                c.status = status;
                c.exitRank = ended++;
                running--;
            }
        }
        usleep(20000);
    }
    for (Child& c : children)
        if (c.fd >= 0)
            close(c.fd);
    return children;
}

// The report line's key=value pairs.
std::map<std::string, unsigned long> _Report(const Child& c)
{
    std::map<std::string, unsigned long> values;
    std::istringstream in(c.out);
    std::string field;
    while (in >> field)
    {
        size_t eq = field.find('=');
        if (eq != std::string::npos)
            values[field.substr(0, eq)] = strtoul(field.c_str() + eq + 1, nullptr, 0);
    }
    return values;
}

void _ExpectExitedCleanly(const std::vector<Child>& children)
{
    for (size_t u = 0; u < children.size(); u++)
        EXPECT_TRUE(WIFEXITED(children[u].status) && WEXITSTATUS(children[u].status) == 0) << "unit " << u;
}
} // namespace

TEST(LinkbotProcesses, FindEachOtherAndSeeEachOthersModes)
{
    std::vector<Child> children = _RunFour({{"--state", "attract", "--seconds", "1.5"},
                                            {"--state", "join", "--seconds", "1.5"},
                                            {"--state", "postrace", "--seconds", "1.5"},
                                            {"--state", "initials", "--seconds", "1.5"}});
    _ExpectExitedCleanly(children);
    for (int u = 0; u < 4; u++)
    {
        std::map<std::string, unsigned long> r = _Report(children[u]);
        EXPECT_EQ((unsigned long)u, r["unit"]) << children[u].out;
        EXPECT_EQ(0xFul & ~(1ul << u), r["heard"]) << children[u].out;
        EXPECT_EQ(0x1ul, r["attract"]) << children[u].out;
        EXPECT_EQ(0x2ul, r["join"]) << children[u].out;
        EXPECT_EQ(0x4ul, r["postrace"]) << children[u].out;
        EXPECT_EQ(0x8ul, r["initials"]) << children[u].out;
    }
}

TEST(LinkbotProcesses, AnotherProgramOrArchiveIsNotTaken)
{
    std::vector<Child> children = _RunFour({{"--seconds", "1.5"},
                                            {"--archive-xor", "1", "--seconds", "1.5"},
                                            {"--code-xor", "1", "--seconds", "1.5"},
                                            {"--seconds", "1.5"}});
    _ExpectExitedCleanly(children);
    const unsigned long aHeard[4] = {0x8, 0x0, 0x0, 0x1};
    for (int u = 0; u < 4; u++)
        EXPECT_EQ(aHeard[u], _Report(children[u])["heard"]) << children[u].out;
    for (int u : {0, 3})
    {
        std::map<std::string, unsigned long> r = _Report(children[u]);
        EXPECT_EQ(0x4ul, r["code-incompatible"]) << children[u].out;
        EXPECT_EQ(0x2ul, r["archive-incompatible"]) << children[u].out;
    }
    // Each announces the program's own code checksum (the one posing as another build, it with 1 flipped).
    unsigned long code = _Report(children[0])["code"];
    EXPECT_NE(0ul, code) << children[0].out;
    EXPECT_EQ(code, _Report(children[1])["code"]) << children[1].out;
    EXPECT_EQ(code ^ 1, _Report(children[2])["code"]) << children[2].out;
}

TEST(LinkbotProcesses, UnitThatGoesQuietIsDropped)
{
    const std::vector<std::string> rollCall = {"--seconds",         "4.0", "--roll-call-at", "0.5",
                                               "--roll-call-delay", "1.5"};
    std::vector<Child> children = _RunFour({rollCall, rollCall, rollCall, {"--exit-at", "1.0"}});
    _ExpectExitedCleanly(children);
    for (int u = 0; u < 3; u++)
    {
        std::map<std::string, unsigned long> r = _Report(children[u]);
        EXPECT_EQ(0x8ul, r["dropped"]) << children[u].out;
        EXPECT_EQ(0x7ul & ~(1ul << u), r["heard"] & 0x7) << children[u].out;
    }
}

namespace
{
// The lines "f COUNTER FOLD RACESTATE DROPPED" a racing linkbot writes after each frame.
std::vector<std::string> _Frames(const Child& c)
{
    std::vector<std::string> frames;
    std::istringstream in(c.out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("f ", 0) == 0)
            frames.push_back(line);
    return frames;
}

// The report line that starts with word ("race" or "end").
std::map<std::string, unsigned long> _Line(const Child& c, const std::string& word)
{
    std::istringstream in(c.out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(word + " ", 0) == 0)
        {
            Child one;
            one.out = line;
            return _Report(one);
        }
    return {};
}

const std::vector<std::string> kRace = {"--race", "3000", "--loss", "0.02", "--roll-call-delay", "2"};
} // namespace

// Each unit asserts another track (3 + unit); all race on the lowest unit's. Every frame ends with the
// same fold of every racer on every unit, though 2% of the datagrams are lost: a frame driven with a
// lost or late controls message, or another seed, would change every later line.
TEST(LinkbotRace, FourUnitsRaceInLockstepThroughLostDatagrams)
{
    std::vector<Child> children = _RunFour({kRace, kRace, kRace, kRace});
    _ExpectExitedCleanly(children);
    std::vector<std::string> frames0 = _Frames(children[0]);
    ASSERT_EQ(3000u, frames0.size()) << children[0].out.substr(0, 200);
    EXPECT_EQ("f 3000", frames0.back().substr(0, 6));
    // Race-state bits: 0x02 asked by all from frame 50, 0x10 by unit 1 alone from 100 (taken), 0x01 by
    // unit 0 alone from 150 to 179 (not taken).
    EXPECT_EQ("0002", frames0[60].substr(frames0[60].size() - 6, 4));
    EXPECT_EQ("0012", frames0.back().substr(frames0.back().size() - 6, 4));
    for (int u = 0; u < 4; u++)
    {
        EXPECT_EQ(0xFul, _Line(children[u], "race")["units"]) << u;
        EXPECT_EQ(3ul, _Line(children[u], "race")["track"]) << u;
        std::map<std::string, unsigned long> end = _Line(children[u], "end");
        EXPECT_EQ(0ul, end["out-of-sync"]) << u;
        EXPECT_EQ(0ul, end["dropped"]) << u;
        EXPECT_TRUE(frames0 == _Frames(children[u])) << "unit " << u << " differs from unit 0";
    }
}

// A unit killed in the middle of the race, unit 0 (whose checksum seeds the shared generator) included:
// the others stall for the roll call's time, drop it at the same frame, and go on with equal folds.
class LinkbotKilled : public LowTestWithParam<int>
{
};

TEST_P(LinkbotKilled, SurvivorsDropTheUnitAtOneFrameAndStayInStep)
{
    const int killed = GetParam();
    std::vector<Child> children = _RunFour({kRace, kRace, kRace, kRace}, killed, "\nf 1000 ");
    ASSERT_TRUE(WIFSIGNALED(children[killed].status)) << "unit " << killed << " was not killed";
    std::vector<std::string> reference;
    for (int u = 0; u < 4; u++)
    {
        if (u == killed)
            continue;
        EXPECT_TRUE(WIFEXITED(children[u].status) && WEXITSTATUS(children[u].status) == 0) << u;
        std::map<std::string, unsigned long> end = _Line(children[u], "end");
        EXPECT_EQ(3000ul, end["frames"]) << u;
        EXPECT_EQ(1ul << killed, end["dropped"]) << u;
        EXPECT_EQ(1ul, end["lost-links"]) << u;
        EXPECT_EQ(0ul, end["out-of-sync"]) << u;
        std::vector<std::string> frames = _Frames(children[u]);
        ASSERT_EQ(3000u, frames.size()) << u;
        if (reference.empty())
            reference = frames;
        EXPECT_TRUE(reference == frames) << "unit " << u << " differs from the first survivor";
    }
    // The drop shows first in one frame's line, after the frame at which the unit was killed.
    int firstDropped = -1;
    for (size_t i = 0; i < reference.size() && firstDropped < 0; i++)
        if (reference[i].back() != '0')
            firstDropped = (int)i;
    EXPECT_GE(firstDropped, 999);
}

INSTANTIATE_TEST_SUITE_P(Unit, LinkbotKilled, ::testing::Values(0, 2));

// A unit that holds the race up while it stays on the link is dropped by the others at one frame, as a
// silent one is, and they race on in step: one that sends no frame after frame 1000 but goes on answering
// for 30 s (the others end first), and one that never asks for bit 0x02, which the others ask for from
// frame 50 (held back for the roll call's 60 frames).
TEST(LinkbotRace, AUnitThatHoldsTheRaceUpIsDroppedByTheOthersAtOneFrame)
{
    const struct
    {
        const char* what;
        std::vector<std::string> held; // unit 3's options after the race's
        int from, to;                  // the first frame showing the drop lies in from..to
        bool lingers;                  // unit 3 ends after the others
    } cases[] = {
        {"unit 3 sends no frame after frame 1000, answering",
         {"--race", "1000", "--linger", "30"},
         1000,
         1100,
         true},
        {"unit 3 never asks for bit 0x02", {"--hold-back", "2"}, 50 + 60, 200, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> held = kRace;
        held.insert(held.end(), c.held.begin(), c.held.end());
        std::vector<Child> children = _RunFour({kRace, kRace, kRace, held});
        _ExpectExitedCleanly(children);
        std::vector<std::string> reference;
        for (int u = 0; u < 3; u++)
        {
            std::map<std::string, unsigned long> end = _Line(children[u], "end");
            EXPECT_EQ(3000ul, end["frames"]) << u;
            EXPECT_EQ(0x8ul, end["dropped"]) << u;
            EXPECT_EQ(0ul, end["out-of-sync"]) << u;
            std::vector<std::string> frames = _Frames(children[u]);
            ASSERT_EQ(3000u, frames.size()) << u;
            if (reference.empty())
                reference = frames;
            EXPECT_TRUE(reference == frames) << "unit " << u << " differs from unit 0";
            if (c.lingers)
            {
                EXPECT_LT(children[u].exitRank, children[3].exitRank) << "unit " << u << " ended first";
            }
        }
        int firstDropped = -1;
        for (size_t i = 0; i < reference.size() && firstDropped < 0; i++)
            if (reference[i].back() != '0')
                firstDropped = (int)i;
        EXPECT_GE(firstDropped, c.from);
        EXPECT_LE(firstDropped, c.to);
    }
}

namespace
{
// The racers of a real race's frame line "f COUNTER FOLD STATE DROPPED FLAGS{h|c}ODOMETER ...": each
// racer's flags (those all cabinets share), whether its controls came from the link, and the feet it has
// driven.
struct LbRacer
{
    unsigned long nFlags = 0;
    bool bLink = false;
    long nOdometer = 0;
};

// Word k of a line.
std::string _Word(const std::string& line, int k)
{
    std::istringstream in(line);
    std::string word;
    for (int i = 0; i <= k; i++)
        if (!(in >> word))
            return "";
    return word;
}

std::vector<LbRacer> _Racers(const std::string& line)
{
    std::vector<LbRacer> racers;
    std::istringstream in(line);
    std::string word;
    for (int i = 0; in >> word; i++)
    {
        if (i < 5)
            continue;
        const size_t at = word.find_last_of("hc"); // (the flags are hex: c is a digit there)
        if (at == std::string::npos)
            continue;
        LbRacer r;
        r.nFlags = strtoul(word.substr(0, at).c_str(), nullptr, 16);
        r.bLink = word[at] == 'h';
        r.nOdometer = strtol(word.c_str() + at + 1, nullptr, 10);
        racers.push_back(r);
    }
    return racers;
}

// A cabinet root holding the demo archive, for linkbots racing real racers.
class LinkbotRealRace : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.path() + "/c");
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<std::string> Options(int frames, const std::string& game) const
    {
        return {"--race", std::to_string(frames), "--root", root.path(), "--peers", "3", "--game",
                game,     "--roll-call-delay",    "2"};
    }
    TempRoot root;
};
} // namespace

// Unit 1 sends NaN, infinite and out-of-range words three frames of four; every cabinet brings them into
// range alike, so both run the same race: the same checksums of both racers every frame, no out-of-sync.
TEST_F(LinkbotRealRace, TwoUnitsRaceRealRacersInLockstepOneSendingHostileWords)
{
    std::vector<std::string> hostile = Options(600, "2");
    hostile.insert(hostile.end(), {"--hostile", "1"});
    std::vector<Child> children = _RunFour({Options(600, "2"), hostile});
    _ExpectExitedCleanly(children);
    std::vector<std::string> frames0 = _Frames(children[0]);
    ASSERT_EQ(600u, frames0.size()) << children[0].out.substr(0, 300);
    EXPECT_TRUE(frames0 == _Frames(children[1])) << "the units differ";
    for (int u = 0; u < 2; u++)
    {
        std::map<std::string, unsigned long> end = _Line(children[u], "end");
        EXPECT_EQ(0ul, end["out-of-sync"]) << u;
        EXPECT_EQ(0ul, end["dropped"]) << u;
    }
    const std::vector<LbRacer> last = _Racers(frames0.back());
    ASSERT_EQ(2u, last.size()) << frames0.back();
    for (const LbRacer& r : last)
    {
        EXPECT_TRUE(r.bLink) << "driven from the link";
        EXPECT_GT(r.nOdometer, 200) << "the truck drove";
    }
    // The checksums change as the trucks move.
    EXPECT_NE(_Word(frames0[100], 2), _Word(frames0[500], 2));
}

// Unit 1 is killed in the race: from the frame after the one that shows it dropped, its truck drives on
// under a computer driver, which in the points games (1, 3 and 4) keeps the human-like flag 0x80.
class LinkbotRealDrop : public LinkbotRealRace, public ::testing::WithParamInterface<int>
{
};

TEST_P(LinkbotRealDrop, ADroppedUnitsTruckDrivesOnUnderAComputerDriver)
{
    const int game = GetParam();
    std::vector<Child> children =
        _RunFour({Options(600, std::to_string(game)), Options(600, std::to_string(game))}, 1, "\nf 200 ");
    ASSERT_TRUE(WIFSIGNALED(children[1].status)) << "unit 1 was not killed";
    EXPECT_TRUE(WIFEXITED(children[0].status) && WEXITSTATUS(children[0].status) == 0);
    std::map<std::string, unsigned long> end = _Line(children[0], "end");
    EXPECT_EQ(0x2ul, end["dropped"]);
    EXPECT_EQ(0ul, end["out-of-sync"]);
    std::vector<std::string> frames = _Frames(children[0]);
    ASSERT_EQ(600u, frames.size());
    int dropped = -1;
    for (size_t i = 0; i < frames.size() && dropped < 0; i++)
        if (_Word(frames[i], 4) == "2")
            dropped = (int)i;
    ASSERT_GE(dropped, 199) << "the drop shows after the kill";
    ASSERT_LT(dropped + 1, (int)frames.size());
    const bool humanLike = game == 1 || game == 3 || game == 4;
    for (size_t i = 0; i < frames.size(); i++)
    {
        const std::vector<LbRacer> r = _Racers(frames[i]);
        ASSERT_EQ(2u, r.size()) << frames[i];
        EXPECT_TRUE(r[0].bLink) << "the survivor's own player, frame " << i;
        if ((int)i <= dropped)
            EXPECT_TRUE(r[1].bLink) << "frame " << i;
        else
        {
            EXPECT_FALSE(r[1].bLink) << "a computer drives, frame " << i;
            EXPECT_EQ(humanLike, (r[1].nFlags & 0x80) != 0) << "frame " << i;
            EXPECT_EQ(0ul, r[1].nFlags & 0x1ul) << "no longer a human, frame " << i;
        }
    }
    EXPECT_GT(_Racers(frames.back())[1].nOdometer, _Racers(frames[dropped + 1])[1].nOdometer)
        << "it drove on";
}

INSTANTIATE_TEST_SUITE_P(Game, LinkbotRealDrop, ::testing::Values(1, 2, 3, 4));

// The first racer's truck is sent through the track's destructible fence, which the activation holds live on
// unit 0 only, as when only that cabinet's camera looks at it. On unit 0 the truck breaks the fence, yet
// leaves it alone, and its frames against an object count there alone, outside the sum: both units have the
// same bits of both racers every frame, and nobody is out of sync.
TEST_F(LinkbotRealRace, ATruckThroughAnObjectLiveOnOneUnitOnlyStaysTheSameOnBoth)
{
    std::vector<std::string> live = Options(80, "2"), dormant = Options(80, "2");
    live.insert(live.end(), {"--track", "0", "--ram-fence", "1"});
    dormant.insert(dormant.end(), {"--track", "0", "--ram-fence", "0"});
    std::vector<Child> children = _RunFour({live, dormant});
    _ExpectExitedCleanly(children);
    const std::vector<std::string> frames0 = _Frames(children[0]);
    ASSERT_EQ(80u, frames0.size()) << children[0].out.substr(0, 300);
    EXPECT_TRUE(frames0 == _Frames(children[1])) << "the units differ";
    std::map<std::string, unsigned long> fence[2];
    for (int u = 0; u < 2; u++)
    {
        EXPECT_EQ(0ul, _Line(children[u], "end")["out-of-sync"]) << u;
        fence[u] = _Line(children[u], "fence");
    }
    EXPECT_EQ(1ul, fence[0]["live"]);
    EXPECT_NE(0ul, fence[0]["whole"]);
    EXPECT_NE(fence[0]["whole"], fence[0]["now"]) << "the truck broke a part off the live fence";
    EXPECT_EQ(0ul, fence[1]["live"]) << "dormant on unit 1";
}
