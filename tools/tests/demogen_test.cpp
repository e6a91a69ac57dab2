// Tests of the demo script generator and of the game's and the checker's reading of its scripts.
//
// Demo script generator: a script's keyframes in order over its length, every signal switched on and off
// again, turn shots on the road ahead of the leaders or of a race's field, the leaders driven round a
// generated track by the game's physics, the bytes the game's own check accepts, the entries it refuses, and
// the archive checker's listing and refusal of a script.
#include "gamecore/framework/race.h"
#include "platform/sys/lowmem.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demorace.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/race/race.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "tools/demogen.h"
#include "tools/r2build.h"
#include "tools/r2check.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// An oval: straights of 800 ft along z at x = 0 and x = -400, half circles of 200 ft between them.
trackgen::Track DemoOval()
{
    trackgen::Track t;
    t.letter = 'Q';
    t.width = 40;
    const float r = 200, pi = 3.14159265f;
    for (float z : {0.0f, 200.0f, 400.0f})
        t.points.push_back({0, z});
    for (int i = 1; i < 6; i++)
        t.points.push_back({-r + r * std::cos(pi * (float)i / 6), 400 + r * std::sin(pi * (float)i / 6)});
    for (float z : {400.0f, 200.0f, 0.0f, -200.0f, -400.0f})
        t.points.push_back({-2 * r, z});
    for (int i = 1; i < 6; i++)
        t.points.push_back({-r - r * std::cos(pi * (float)i / 6), -400 - r * std::sin(pi * (float)i / 6)});
    for (float z : {-400.0f, -200.0f})
        t.points.push_back({0, z});
    return t;
}

bool DemoFollows(const demogen::Keyframe& k)
{
    uint32_t bits;
    memcpy(&bits, &k.lookAt[0], sizeof bits);
    return bits == demogen::kFollowRacer;
}

// A turn shot: a keyframe that looks at a point and sets the shot (not the hold before a cut or the snap).
bool DemoTurnShot(const demogen::Keyframe& k)
{
    return !DemoFollows(k) && (k.flags & demogen::kSmoothing) && (k.flags & demogen::kDistance);
}

// The oval's track entry (HQTDEMOGNH0 and its mirror HQTDEMOGNH1), its thirteen textures first, as a track
// entry needs them.
std::string DemoTrackEntry()
{
    static const char* const roles[13] = {"road", "dirt",  "mud",    "gravel",  "water", "ramp",  "wall",
                                          "rock", "fence", "ground", "foliage", "bark",  "banner"};
    const char kinds[] = "MMTMTTMMTMTTM";
    std::string track, line = "    textures";
    for (int r = 0; r < 13; r++)
    {
        const std::string name =
            std::string(1, kinds[r]) + "QDEM" + std::string(1, (char)('A' + r)) + "___A0";
        track += "texture " + name + " pattern=ground size=8\n";
        line += std::string(" ") + roles[r] + "=" + name;
    }
    track += "track HQTDEMOGNH0 letter=Q mirror=HQTDEMOGNH1\n" + line + "\n";
    for (const trackgen::ControlPoint& p : DemoOval().points)
        track += "    point " + std::to_string(p.x) + " " + std::to_string(p.z) + "\n";
    return track;
}

TEST(DemoScriptGen, KeyframesRunInOrderOverTheLengthAndEverySignalGoesOnAndOff)
{
    for (int seconds : {45, 50, 60})
    {
        const std::vector<demogen::Keyframe> keys =
            demogen::Script(DemoOval(), seconds, demogen::SteadyLeaders(seconds, 80));
        ASSERT_GE(keys.size(), 10u);
        EXPECT_EQ(0, keys.front().frame);
        EXPECT_EQ(seconds * 30, keys.back().frame);
        std::map<int, int> on, off; // code -> the frame it acts at
        for (size_t i = 0; i < keys.size(); i++)
        {
            if (i > 0)
            {
                EXPECT_GT(keys[i].frame, keys[i - 1].frame) << "keyframe " << i;
            }
            if (!(keys[i].flags & demogen::kSignal))
                continue;
            const int at = (int16_t)(keys[i].signalA & 0xFFFF);
            EXPECT_GE(std::abs(at), keys[i].frame) << "a signal acts at or after its keyframe";
            (at > 0 ? on : off)[keys[i].signal] = std::abs(at);
        }
        // The last keyframe only ends the script: its event part never runs.
        EXPECT_FALSE(keys.back().flags & demogen::kSignal);
        for (int code : {demogen::kAllOut, demogen::kRaceBoard, demogen::kLapBoard, demogen::kFreeze,
                         demogen::kScrollSlogan, demogen::kWordSlogan})
        {
            ASSERT_TRUE(on.count(code) && off.count(code)) << "signal " << code;
            EXPECT_LT(on[code], off[code]) << "signal " << code;
            EXPECT_LT(off[code], seconds * 30 - 30) << "off before the end's fade, signal " << code;
        }
    }
}

TEST(DemoScriptGen, TurnShotsLookAtTheRoadAtATurnAndTheRestFollowRacers)
{
    const trackgen::Track t = DemoOval();
    const trackgen::Layout l = trackgen::Lay(t);
    int turns = 0;
    for (const demogen::Keyframe& k : demogen::Script(t, 50, demogen::SteadyLeaders(50, 80)))
    {
        ASSERT_TRUE(k.flags & demogen::kLookAt);
        if (DemoFollows(k))
        {
            EXPECT_GE(k.lookAt[1], 1.0f) << "a computer driver, never the player held out";
            EXPECT_LE(k.lookAt[1], 11.0f);
            continue;
        }
        if (!DemoTurnShot(k))
            continue;
        turns++;
        // On the road: within half its width of a loop sector's middle, in one of the half circles.
        float nearest = 1e30f;
        for (int s = 0; s < l.loopSectors; s++)
        {
            const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[(size_t)s], 0.5f, 0.5f);
            nearest = std::min(nearest, std::hypot(p[0] - k.lookAt[0], p[2] - k.lookAt[2]));
        }
        EXPECT_LT(nearest, t.width / 2) << "frame " << k.frame;
        EXPECT_TRUE(k.lookAt[2] > 350 || k.lookAt[2] < -350) << "a turn, frame " << k.frame;
        EXPECT_GE(k.smoothing, 1.0f) << "a turn shot cuts";
    }
    EXPECT_EQ(3, turns);
}

// The arc length along the oval's loop of the road nearest (x, z): its nearest loop sector's.
float DemoLoopPlace(const trackgen::Layout& l, float x, float z)
{
    float nearest = 1e30f, place = 0;
    for (int s = 0; s < l.loopSectors; s++)
    {
        const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[(size_t)s], 0.5f, 0.5f);
        const float d = std::hypot(p[0] - x, p[2] - z);
        if (d < nearest)
            nearest = d, place = 0.5f * (l.sectors[(size_t)s].s0 + l.sectors[(size_t)s].s1);
    }
    return place;
}

// How far along the loop b lies ahead of a.
float DemoAhead(const trackgen::Layout& l, float a, float b)
{
    return std::fmod(std::fmod(b - a, l.loopLength) + l.loopLength, l.loopLength);
}

// Leaders held on either straight: every turn shot looks at the half circle that straight leads into.
TEST(DemoScriptGen, TurnShotsLookAtTheTurnAheadOfWhereTheLeadersAre)
{
    const trackgen::Track t = DemoOval();
    const trackgen::Layout l = trackgen::Lay(t);
    struct Case
    {
        trackgen::ControlPoint at; // a control point on a straight
        bool north;                // the turn ahead is the half circle at the far end in +z
    } cases[] = {{t.points[1], true}, {t.points[11], false}};
    for (const Case& c : cases)
    {
        const float place = DemoLoopPlace(l, c.at.x, c.at.z);
        const std::vector<float> leaders((size_t)50 * 30 + 1, place);
        int turns = 0;
        for (const demogen::Keyframe& k : demogen::Script(t, 50, leaders))
        {
            if (!DemoTurnShot(k))
                continue;
            turns++;
            EXPECT_EQ(c.north, k.lookAt[2] > 0) << "frame " << k.frame << ", leaders at " << place;
            EXPECT_LT(DemoAhead(l, place, DemoLoopPlace(l, k.lookAt[0], k.lookAt[2])), 400.0f)
                << "frame " << k.frame;
        }
        EXPECT_EQ(3, turns);
    }
}

// The point of the oval's centre line at arc length s along the loop (wrapped).
Vec3_t DemoCentre(const trackgen::Layout& l, float s)
{
    s = std::fmod(s, l.loopLength);
    for (int i = 0; i < l.loopSectors; i++)
    {
        const trackgen::Sector& sec = l.sectors[(size_t)i];
        if (s >= sec.s0 && s < sec.s1)
        {
            const trackgen::P3 p = trackgen::FloorPoint(l, sec, (s - sec.s0) / (sec.s1 - sec.s0), 0.5f);
            return {{p[0], p[1], p[2]}};
        }
    }
    const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[0], 0.0f, 0.5f);
    return {{p[0], p[1], p[2]}};
}

// How far (x, z) lies from the oval's centre line, to within a sector's sampling.
float DemoOffRoad(const trackgen::Layout& l, float x, float z)
{
    float nearest = 1e30f;
    for (int i = 0; i < l.loopSectors; i++)
        for (float along : {0.0f, 0.25f, 0.5f, 0.75f})
        {
            const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[(size_t)i], along, 0.5f);
            nearest = std::min(nearest, std::hypot(p[0] - x, p[2] - z));
        }
    return nearest;
}

// The field of a demo race at every turn shot's cut: a pack of trucks 30 ft apart on the oval's centre line
// from arc length pack backwards, and one truck left behind at arc length straggler.
std::vector<demogen::Field> DemoField(const trackgen::Layout& l, int seconds, float pack, float straggler)
{
    std::vector<demogen::Field> field;
    for (int frame : demogen::TurnFrames(seconds))
    {
        demogen::Field f;
        f.frame = frame + demogen::kCutSeen;
        for (int i = 0; i < 8; i++)
        {
            const Vec3_t p = DemoCentre(l, pack + l.loopLength - 30.0f * (float)i);
            f.trucks.push_back({p.p[0], p.p[1] + 2, p.p[2]});
        }
        const Vec3_t p = DemoCentre(l, straggler);
        f.trucks.push_back({p.p[0], p.p[1] + 2, p.p[2]});
        field.push_back(f);
    }
    return field;
}

// Turn shots aimed at a race's field: the sharpest turn just ahead of the pack, near its trucks, whatever the
// leaders' places say and wherever a straggler is; a shot whose cut has no field is aimed by the leaders.
TEST(DemoScriptGen, TurnShotsAimedAtTheFieldLookJustAheadOfThePack)
{
    const trackgen::Track t = DemoOval();
    const trackgen::Layout l = trackgen::Lay(t);
    const int seconds = 50;
    const float north = DemoLoopPlace(l, 0, 380);   // the pack about to enter the half circle at +z
    const float middle = DemoLoopPlace(l, -400, 0); // the pack halfway down the other straight
    const float south = DemoLoopPlace(l, 0, -390);  // the straggler at the half circle's end at -z
    const std::vector<float> leaders((size_t)seconds * 30 + 1, south); // the leaders say: the south turn
    struct Case
    {
        const char* what;
        float pack;
        bool inTurn; // the pack is at a turn: the shot looks into the half circle
    } cases[] = {{"the pack at the north turn", north, true}, {"the pack on a straight", middle, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<demogen::Field> field = DemoField(l, seconds, c.pack, south);
        int turns = 0;
        for (const demogen::Keyframe& k : demogen::Script(t, seconds, leaders, field))
        {
            if (!DemoTurnShot(k))
                continue;
            turns++;
            const auto& trucks = field[(size_t)turns - 1].trucks;
            const std::vector<std::array<float, 3>> pack(trucks.begin(), trucks.end() - 1);
            EXPECT_LE(demogen::NearestTruck(pack, k.lookAt), demogen::kNearCut) << "frame " << k.frame;
            const float ahead = DemoAhead(l, c.pack, DemoLoopPlace(l, k.lookAt[0], k.lookAt[2]));
            EXPECT_LT(ahead, 200.0f) << "ahead of the pack's first truck, frame " << k.frame;
            if (c.inTurn)
            {
                EXPECT_GT(k.lookAt[2], 400.0f) << "in the half circle, frame " << k.frame;
            }
            else
            {
                EXPECT_LT(std::fabs(k.lookAt[2]), 400.0f) << "on the straight, frame " << k.frame;
            }
        }
        EXPECT_EQ(3, turns);
    }
    // Without a field at the cuts (taken at the keyframes' own frames, not kCutSeen after), the leaders aim.
    std::vector<demogen::Field> early = DemoField(l, seconds, north, south);
    for (demogen::Field& f : early)
        f.frame -= demogen::kCutSeen;
    EXPECT_EQ(demogen::Bytes(demogen::Script(t, seconds, leaders)),
              demogen::Bytes(demogen::Script(t, seconds, leaders, early)));
}

// The script played by the game's demo script and demo camera, the racers strung out behind the leaders'
// places on the oval: up to each turn shot the camera looks at the road (the shot before it is held, no pan
// over the land beside it), and in the turn shot's first frame the eye is already at its place.
TEST(DemoScriptGen, EachTurnShotIsACutFromTheShotBeforeItAndToTheShotAfterIt)
{
    const trackgen::Track t = DemoOval();
    const trackgen::Layout l = trackgen::Lay(t);
    const int seconds = 50;
    const std::vector<float> leaders = demogen::SteadyLeaders(seconds, 80);
    const std::vector<demogen::Keyframe> keys = demogen::Script(t, seconds, leaders);
    const std::vector<uint8_t> bytes = demogen::Bytes(keys);

    static LowVector<uint8_t> s_arena(1u << 20);
    ASSERT_EQ(1, gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0));
    ASSERT_EQ(1, obsys_ModuleInit());
    democam_ModuleInit();
    democam_demoMode = 1;
    Gameloop_fTargetFrameTime = 1.0f / 30.0f;
    static RaceDescription_t race;
    static Racer_t racers[12];
    static WorldOb_t obs[12];
    race = RaceDescription_t{};
    race.nNumContestants = 12;
    for (int i = 0; i < 12; i++)
    {
        worldob_Init(&obs[i]);
        obs[i].Orient.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        racers[i] = Racer_t{};
        racers[i].pWorldOb = &obs[i];
        race.aContestants[i].pRacer = &racers[i];
    }
    RaceDescription_t* kept = Race_pCurrentRace;
    Race_pCurrentRace = &race;
    ASSERT_EQ((int)keys.size(), demscript_LoadScript(bytes.data(), (unsigned)bytes.size()));

    // Per frame: the look-at point's distance from the road and the eye.
    std::vector<float> offRoad(leaders.size(), 0.0f);
    std::vector<Vec3_t> eye(leaders.size());
    for (unsigned f = 0; f < leaders.size(); f++)
    {
        for (int i = 1; i < 12; i++)
            obs[i].Orient.Pos = DemoCentre(l, leaders[f] + 3 * l.loopLength - 30.0f * (float)(i - 1));
        Gameloop_nFrameCounter = f;
        demscript_Work();
        democam_Work();
        offRoad[f] = DemoOffRoad(l, Democam_CameraTarget.p[0], Democam_CameraTarget.p[2]);
        eye[f] = Democam_CameraPos;
    }
    Race_pCurrentRace = kept;

    int turns = 0;
    for (size_t k = 1; k < keys.size(); k++)
    {
        if (!DemoTurnShot(keys[k]))
            continue;
        turns++;
        // The frame counter at the keyframe's frame already shows the shot.
        const int cut = keys[k].frame;
        int shotBefore = (int)k - 1;
        while (shotBefore > 0 && keys[(size_t)shotBefore].frame >= keys[k].frame - 2)
            shotBefore--;
        for (int f = keys[(size_t)shotBefore].frame + 2; f < cut; f++)
            EXPECT_LT(offRoad[(size_t)f], t.width) << "frame " << f << " before the cut at " << cut;
        EXPECT_LT(offRoad[(size_t)cut], 1.0f) << "the turn's road, frame " << cut;
        const Vec3_t& e = eye[(size_t)cut];
        const float d = std::sqrt((e.p[0] - keys[k].lookAt[0]) * (e.p[0] - keys[k].lookAt[0]) +
                                  (e.p[1] - keys[k].lookAt[1]) * (e.p[1] - keys[k].lookAt[1]) +
                                  (e.p[2] - keys[k].lookAt[2]) * (e.p[2] - keys[k].lookAt[2]));
        EXPECT_NEAR(keys[k].distance, d, 1.0f) << "the eye at its place in the first frame, " << cut;
        const Vec3_t& before = eye[(size_t)cut - 1];
        EXPECT_GT(std::hypot(before.p[0] - e.p[0], before.p[2] - e.p[2]), keys[k].distance)
            << "a jump, not a move, frame " << cut;
        // And the racer shot after it is cut to: no pan from the turn across the land to a truck far along.
        size_t next = k + 1;
        while (next < keys.size() && !DemoFollows(keys[next]))
            next++;
        ASSERT_LT(next, keys.size());
        for (int f = cut; f < keys[next].frame; f++)
            EXPECT_LT(offRoad[(size_t)f], t.width) << "frame " << f << " after the cut at " << cut;
        EXPECT_GE(keys[next].smoothing, 1.0f) << "the racer shot after the turn at " << cut << " cuts";
    }
    EXPECT_EQ(3, turns);
}

// The trucks' tuning, tyres and the demo leader's truck, and the default surfaces.
std::vector<r2gen::Entry> DemoTruckEntries()
{
    const std::string model = Trucks_aInfo[Demorace_anDroneTruck[1]].pszTruckObName;
    std::string stem = model.substr(3, 6);
    for (char& ch : stem)
        ch = (char)toupper((unsigned char)ch);
    std::vector<r2gen::Entry> entries;
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/trucks.r2d")))
        if (e.kind() == "truckphys" || e.kind() == "trucktire" || (e.kind() == "truck" && e.name() == stem))
            entries.push_back(e);
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/surfaces.r2d")))
        if (e.name() == "D_TSURFACE0")
            entries.push_back(e);
    return entries;
}

// A demo truck driven round the generated oval from its start: it pulls away from standstill, goes on round
// without a jump either way, laps the oval, and the same archive drives it the same way, bit for bit; the
// driven script's turn shots look at the turn ahead of it.
TEST(DemoScriptGen, TheLeadersAreADemoTruckDrivenRoundTheTrackFromItsStart)
{
    r2gen::Archive a;
    r2gen::SideFiles files;
    std::vector<r2gen::Entry> entries = r2gen::ParseDescription(DemoTrackEntry(), "demo.r2d", ".");
    for (const r2gen::Entry& e : DemoTruckEntries())
        entries.push_back(e);
    for (const r2gen::Entry& e : r2gen::ParseDescription(
             "demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 seconds=45 speed=80\n", "demo.r2d", "."))
        entries.push_back(e);
    ASSERT_NO_THROW(r2gen::BuildEntries(entries, a, files));
    const r2gen::Object* script = a.find("OQTDEMOGNH0");
    ASSERT_NE(nullptr, script);

    const trackgen::Track t = DemoOval();
    const trackgen::Layout l = trackgen::Lay(t);
    const float speed = 80;
    const std::vector<float> leaders = demogen::DriveLeaders(a, "HQTDEMOGNH0", t, 45, speed);
    ASSERT_EQ((size_t)45 * 30 + 1, leaders.size());
    const float perFrame = speed / 30;
    for (size_t f = 1; f < leaders.size(); f++)
    {
        ASSERT_GT(leaders[f], leaders[f - 1] - 0.5f) << "frame " << f;
        ASSERT_LT(leaders[f], leaders[f - 1] + 2 * perFrame) << "frame " << f;
    }
    EXPECT_LT(leaders[1] - leaders[0], 0.5f * perFrame) << "from standstill";
    EXPECT_GT(leaders.back() - leaders[0], l.loopLength) << "round the oval";
    EXPECT_GT(leaders.back() - leaders[0], 0.6f * 45 * 30 * perFrame);

    // The entry wrote the script of this drive.
    const std::vector<demogen::Keyframe> keys = demogen::Script(t, 45, leaders);
    EXPECT_EQ(demogen::Bytes(keys), script->data) << "the same drive twice";
    for (const demogen::Keyframe& k : keys)
        if (DemoTurnShot(k))
        {
            const float at = leaders[(size_t)k.frame];
            EXPECT_LT(DemoAhead(l, at, DemoLoopPlace(l, k.lookAt[0], k.lookAt[2])), 400.0f)
                << "frame " << k.frame << ", leader at " << at;
        }
}

TEST(DemoScriptGen, TheGamesCheckAcceptsTheBytesAndTakesEveryField)
{
    const std::vector<demogen::Keyframe> keys =
        demogen::Script(DemoOval(), 52, demogen::SteadyLeaders(52, 80));
    const std::vector<uint8_t> bytes = demogen::Bytes(keys);
    ASSERT_EQ(4 + 152 * keys.size(), bytes.size());
    ASSERT_EQ((int)keys.size(), demscript_Check(bytes.data(), (unsigned)bytes.size()));
    // The fields land where the game reads them: the record's frame, flags, distance and signal words.
    for (size_t i = 0; i < keys.size(); i++)
    {
        const uint8_t* r = bytes.data() + 4 + 152 * i;
        int32_t frame, signalA;
        float distance, heading;
        memcpy(&frame, r, 4);
        memcpy(&distance, r + 36, 4);
        memcpy(&heading, r + 56, 4);
        memcpy(&signalA, r + 80, 4);
        EXPECT_EQ(keys[i].frame, frame);
        EXPECT_EQ(keys[i].distance, distance);
        EXPECT_EQ(keys[i].heading, heading);
        EXPECT_EQ(keys[i].signalA, signalA);
    }
    // One byte short is refused.
    EXPECT_EQ(-1, demscript_Check(bytes.data(), (unsigned)bytes.size() - 1));
}

TEST(DemoScriptGen, LengthsSpeedsAndEntriesItRefuses)
{
    EXPECT_THROW(demogen::Script(DemoOval(), 44, demogen::SteadyLeaders(44, 80)), std::invalid_argument);
    EXPECT_THROW(demogen::Script(DemoOval(), 61, demogen::SteadyLeaders(61, 80)), std::invalid_argument);
    EXPECT_THROW(demogen::SteadyLeaders(50, 0), std::invalid_argument);
    EXPECT_THROW(demogen::SteadyLeaders(50, NAN), std::invalid_argument);
    std::vector<float> shortOne = demogen::SteadyLeaders(50, 80), nan = shortOne, negative = shortOne;
    shortOne.pop_back();
    nan[700] = NAN;
    negative[3] = -1;
    for (const std::vector<float>* leaders : {&shortOne, &nan, &negative})
        EXPECT_THROW(demogen::Script(DemoOval(), 50, *leaders), std::invalid_argument);

    const std::string track = DemoTrackEntry();
    struct Case
    {
        const char* entry;
        bool built;
    } cases[] = {
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 drive=0", true},
        {"demoscript OQTDEMOGNH1 world=HQTDEMOGNH1 seconds=45 speed=60 drive=0", true},
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0", false}, // driven: no trucks before it
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 speed=0 drive=0", false},
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH1", false}, // not the world's own name
        {"demoscript OQTOTHER_H0 world=HQTOTHER_H0", false}, // no track wrote it
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 seconds=30", false},
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 colour=1", false},
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0\n    point 1 2", false},
        // The demo races' aim needs a script of a track the game demos.
        {"demoscript OQTDEMOGNH0 world=HQTDEMOGNH0 drive=0\ndemoaim DEMORACES", false},
        {"demoaim DEMORACES check=0\n    race 1", false},
    };
    for (const Case& c : cases)
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        const std::string text = track + c.entry + "\n";
        if (!c.built)
        {
            EXPECT_THROW(r2gen::BuildEntries(r2gen::ParseDescription(text, "demo.r2d", "."), a, files),
                         r2gen::DescError)
                << c.entry;
            continue;
        }
        ASSERT_NO_THROW(r2gen::BuildEntries(r2gen::ParseDescription(text, "demo.r2d", "."), a, files))
            << c.entry;
        const std::string name = std::string(c.entry).substr(11, 11);
        const r2gen::Object* o = a.find(name);
        ASSERT_NE(nullptr, o) << name;
    }
}

TEST(DemoScriptGen, TheArchiveCheckerListsAScriptAndRefusesABrokenOne)
{
    const std::string dir = ::testing::TempDir();
    std::vector<uint8_t> good =
        demogen::Bytes(demogen::Script(DemoOval(), 50, demogen::SteadyLeaders(50, 80)));
    std::vector<uint8_t> late = good, nan = good, shortened = good;
    const int32_t pastTen = 10 * 60 * 30 + 1;
    memcpy(&late[late.size() - 152], &pastTen, 4);
    const uint32_t nanBits = 0x7FC00000;
    memcpy(&nan[4 + 152 * 1 + 36], &nanBits, 4);
    shortened.resize(shortened.size() - 4);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int errors;
    } cases[] = {{"good", &good, 0}, {"late", &late, 1}, {"nan", &nan, 1}, {"short", &shortened, 1}};
    for (const Case& c : cases)
    {
        r2gen::Archive a;
        a.object("OQTDEMOGNH0", *c.bytes);
        const std::string path = dir + "/demogen_" + c.name + ".r2";
        a.write(path);
        std::ostringstream out;
        r2gen::CheckOptions options;
        options.listScripts = true;
        EXPECT_EQ(c.errors, r2gen::CheckArchive(path, out, options).errors) << c.name << "\n" << out.str();
        if (c.errors == 0)
        {
            EXPECT_NE(std::string::npos, out.str().find("follow racer 1")) << out.str();
        }
        std::filesystem::remove(path);
    }
}
} // namespace
