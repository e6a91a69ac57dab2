// Aims the demo scripts' turn shots by running each demo race through the game itself.
//
// Demo scripts aimed by their races: the game powered on over the archive built so far, as a fresh cabinet
// on its own, each demo race launched as attract mode launches it and run undrawn through the main loop, a
// watcher taking the trucks' places at the turn shots' cuts; then the scripts made again with the turn shots
// at those places.
#include "tools/demoaim.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "platform/glide/glidesim.h"
#include "platform/sys/lowmem.h"
#include "tools/gamerig.h"
#include "tools/truckgen.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/particle.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <pthread.h>
#include <stdexcept>

namespace demoaim
{
namespace
{
using r2gen::DescError;
using r2gen::Params;

constexpr unsigned kArenaBytes = 16u << 20;
constexpr size_t kStackBytes = 64u << 20;
constexpr const char* kArchive = "PZ3.R2"; // on drive C:, where the game opens it
constexpr int kLoadFrames = 600;           // main-loop frames a demo race may take before it runs

// What the watcher process looks for and what it found: the frames still to take, the field at each, and
// the main loop's frames since the launch.
struct Watching
{
    std::vector<int> frames;
    std::vector<demogen::Field> field;
    int loopFrames = 0;
} s_watching;

// The racing trucks' places: every contestant's truck but the held-out player's.
std::vector<std::array<float, 3>> _Trucks()
{
    std::vector<std::array<float, 3>> trucks;
    const RaceDescription_t* race = Race_pCurrentRace;
    for (int i = 0; race && i < race->nNumContestants; i++)
    {
        const Racer_t* r = race->aContestants[i].pRacer;
        if (r && r != Racer_pPlayer && r->pWorldOb)
        {
            const Vec3_t& p = r->pWorldOb->Orient.Pos;
            trucks.push_back({p.p[0], p.p[1], p.p[2]});
        }
    }
    return trucks;
}

// Each frame after the game's work (in the draw list): the field at the frames watched, the loop stopped
// after the last one, or when the race never came.
void _Watch(void)
{
    Watching& w = s_watching;
    if (++w.loopFrames > kLoadFrames && !(Race_pCurrentRace && democam_demoMode))
        Gameloop_bKill = 1;
    if (!Race_pCurrentRace || !democam_demoMode || w.field.size() == w.frames.size())
        return;
    const int counter = (int)Gameloop_nFrameCounter;
    const int next = w.frames[w.field.size()];
    if (counter == next)
        w.field.push_back(demogen::Field{counter, _Trucks()});
    // Past the last frame, or past one not taken (the counter never skips one in a race that runs).
    if (w.field.size() == w.frames.size() || counter > next)
        Gameloop_bKill = 1;
}

void _StartWatch(void)
{
    mproc_Create(&Mproc_pDrawList, _Watch, 0);
    mproc_Suicide();
}

// The game's modules started as at power-on over the archive on drive C: of the root, the clock simulated,
// the link off; the drawing left out of races.
void _PowerOn(LowVector<unsigned char>& arena)
{
    plat_ClockInit(PLATCLOCK_SIMULATED);
    cpuspeed_Init();
    std::fill(arena.begin(), arena.end(), 0);
    if (!gameinit_StartEngine(arena.data(), (unsigned)arena.size()))
        throw std::runtime_error("the 3D board does not open");
    particle_ModuleInit();
    network_Enable(0);
    if (r2file_OpenForRead((std::string("c:\\") + kArchive).c_str()) != 0 || gameinit_ModuleInit() != 1)
        throw std::runtime_error("the game does not start on the archive");
    audits_SetCriticalData(0, 0, 0, 0);
}

// The game's modules let go of the archive, the link and the board again.
void _PowerOff(void)
{
    r2file_Close();
    network_Enable(1);
    glidesim_Reset();
}

// A demo race of track run until its watched frames have passed; their field.
std::vector<demogen::Field> _Run(const Watch& watch)
{
    s_watching = Watching();
    s_watching.frames = watch.frames;
    std::sort(s_watching.frames.begin(), s_watching.frames.end());
    attract_Launch(ATTRACT_MODE_DEMO, watch.track);
    gamerig_Run(_StartWatch);
    gamerig_ReleaseRace();
    democam_demoMode = 0;
    if (s_watching.field.size() != s_watching.frames.size())
        throw std::runtime_error("the demo race of track " + std::to_string(watch.track) +
                                 " did not run to frame " + std::to_string(s_watching.frames.back()));
    return s_watching.field;
}

struct Job
{
    const std::vector<Watch>* watches;
    std::vector<std::vector<demogen::Field>> out;
    std::exception_ptr error;
};

// Each race on a cabinet powered on afresh: a demo's race does not depend on what ran before it.
void* _RunAll(void* arg)
{
    Job* job = (Job*)arg;
    try
    {
        LowVector<unsigned char> arena(kArenaBytes);
        for (const Watch& w : *job->watches)
        {
            try
            {
                _PowerOn(arena);
                // Nothing is looked at: the race runs quicker undrawn (the game's modules set the hook).
                Race_Hooks.pfnCameraDrawWorld = nullptr;
                job->out.push_back(_Run(w));
            }
            catch (...)
            {
                _PowerOff();
                throw;
            }
            _PowerOff();
        }
    }
    catch (...)
    {
        job->error = std::current_exception();
    }
    fesetround(FE_TONEAREST);
    return nullptr;
}

// The game's track whose world block is named world, or -1.
int _TrackOf(const std::string& world)
{
    for (int t = 0; t < RACE_NUM_TRACKS; t++)
        if (r2gen::Upper(Tracks_aInfo[t].pszTrackObName) == world)
            return t;
    return -1;
}

// The seconds of a script: its last keyframe's frame over 30.
int _Seconds(const r2gen::Object& script)
{
    const std::vector<uint8_t>& d = script.data;
    if (d.size() < 4 + (size_t)demogen::kKeyframeBytes)
        throw std::invalid_argument("a demo script without keyframes");
    const size_t count = d[0] | d[1] << 8 | d[2] << 16 | (size_t)d[3] << 24;
    if (d.size() != 4 + count * demogen::kKeyframeBytes)
        throw std::invalid_argument("a demo script of the wrong size");
    const uint8_t* last = &d[4 + (count - 1) * demogen::kKeyframeBytes];
    return (int)(last[0] | last[1] << 8 | last[2] << 16 | (uint32_t)last[3] << 24) / 30;
}

// A script to aim: its object, track and length.
struct Aim
{
    std::string name;
    const trackgen::Track* track;
    int seconds;
};
} // namespace

std::vector<std::vector<demogen::Field>> RunDemos(const std::string& path, const std::vector<Watch>& watches)
{
    for (const Watch& w : watches)
        if (w.frames.empty() || w.track < 0 || w.track >= RACE_NUM_TRACKS)
            throw std::invalid_argument("a demo race is watched at some frames on a track of the game");
    truckgen::ScratchFolder folder;
    std::filesystem::create_directories(folder.path() + "/c");
    std::filesystem::copy_file(path, folder.path() + "/c/" + kArchive);
    const std::string root = plat_FsRoot() ? plat_FsRoot() : "";
    if (plat_FsSetRoot(folder.path().c_str()) != 0)
        throw std::runtime_error("cannot set the root folder");
    const auto start = std::chrono::steady_clock::now();
    Job job{&watches, {}, nullptr};
    void* stack = lowmem_Alloc(kStackBytes);
    pthread_attr_t attr;
    pthread_t thread;
    const bool started = stack && !pthread_attr_init(&attr) &&
                         !pthread_attr_setstack(&attr, stack, kStackBytes) &&
                         !pthread_create(&thread, &attr, _RunAll, &job);
    if (started)
        pthread_join(thread, nullptr);
    if (stack)
        lowmem_Free(stack, kStackBytes);
    std::error_code ec;
    if (!root.empty() && std::filesystem::is_directory(root, ec))
        plat_FsSetRoot(root.c_str());
    if (!started)
        throw std::runtime_error("cannot start the demo races on a low stack");
    if (job.error)
        std::rethrow_exception(job.error);
    printf("demoaim: %zu demo races run in %.1f s\n", watches.size(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return job.out;
}

void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "demoaim has no body lines");
    Params p(e.head, 2);
    const bool check = p.integer("check", 1) != 0;
    p.finish();
    std::vector<Aim> aims;
    std::vector<Watch> watches;
    for (int t = 0; t < RACE_NUM_TRACKS; t++)
    {
        const std::string world = r2gen::Upper(Tracks_aInfo[t].pszTrackObName);
        if (world.size() < 2 || _TrackOf(world) != t)
            continue;
        const std::string name = "O" + world.substr(1);
        const r2gen::Object* script = archive.find(name);
        const trackgen::Track* track = trackgen::Described(world);
        if (!script || !track)
            continue;
        try
        {
            aims.push_back(Aim{name, track, _Seconds(*script)});
        }
        catch (const std::invalid_argument& x)
        {
            throw DescError(e.head.where, name + ": " + x.what());
        }
        Watch w{t, demogen::TurnFrames(aims.back().seconds)};
        for (int& f : w.frames)
            f += demogen::kCutSeen;
        watches.push_back(w);
    }
    if (aims.empty())
        throw DescError(e.head.where, "no demo script of a generated track before it");
    truckgen::ScratchFolder folder;
    const std::string path = folder.path() + "/aim.r2";
    auto run = [&]()
    {
        archive.write(path);
        try
        {
            return RunDemos(path, watches);
        }
        catch (const std::exception& x)
        {
            throw DescError(e.head.where, x.what());
        }
    };
    const std::vector<std::vector<demogen::Field>> fields = run();
    std::vector<std::vector<demogen::Keyframe>> scripts;
    for (size_t i = 0; i < aims.size(); i++)
    {
        const Aim& a = aims[i];
        // The leaders only stand in for a turn shot without a field, which none has here.
        scripts.push_back(
            demogen::Script(*a.track, a.seconds, demogen::SteadyLeaders(a.seconds, 1), fields[i]));
        archive.find(a.name)->data = demogen::Bytes(scripts.back());
    }
    // The aimed races again: the camera looks elsewhere, the race is the same.
    const std::vector<std::vector<demogen::Field>> seen = check ? run() : fields;
    std::string faults;
    for (size_t i = 0; i < aims.size(); i++)
    {
        std::string line =
            "demoaim: " + aims[i].name + ": frame, aimed at, then seen (feet to the nearest truck):";
        for (const demogen::Keyframe& k : scripts[i])
        {
            auto cut = [&k](const demogen::Field& f) { return f.frame == k.frame + demogen::kCutSeen; };
            const auto aimed = std::find_if(fields[i].begin(), fields[i].end(), cut);
            const auto at = std::find_if(seen[i].begin(), seen[i].end(), cut);
            if (!demogen::IsTurnShot(k) || aimed == fields[i].end() || at == seen[i].end())
                continue;
            const float away = demogen::NearestTruck(at->trucks, k.lookAt);
            line += " " + std::to_string(k.frame) + ": " +
                    std::to_string((int)std::lround(demogen::NearestTruck(aimed->trucks, k.lookAt))) + ", " +
                    std::to_string((int)std::lround(away));
            if (check && !(away <= demogen::kNearCut))
                faults += " " + aims[i].name + " at frame " + std::to_string(k.frame);
        }
        printf("%s\n", line.c_str());
    }
    if (!faults.empty())
        throw DescError(e.head.where, "no truck within " + std::to_string((int)demogen::kNearCut) +
                                          " ft of the turn when the camera cuts to it:" + faults);
}
} // namespace demoaim
