// Demo script generator: the shot sequence and signals, and the leaders found by driving a demo truck.
//
// Demo script generator: a fixed sequence of shots over the script's length (behind, beside and ahead of
// racers, turns ahead of the leaders from a camera beyond them), with the signals at their places; where the
// leaders are found by driving a demo truck round the track with the game's physics.
#include "tools/demogen.h"

#include "vornt/base/xmath.h"
#include "gamecore/frontend/demorace.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/carai.h"
#include "gamecore/track/trucks.h"
#include "platform/sys/le.h"
#include "tools/truckgen.h"
#include "tools/truckrig.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>

namespace demogen
{
namespace
{
using r2gen::DescError;
using r2gen::Params;

constexpr float kLookAhead = 360;      // feet ahead of the leaders' place searched for a turn
constexpr float kTurnSpan = 3;         // sectors over which a turn's sharpness is measured
constexpr float kPackSpan = 600;       // feet along the loop within which trucks count to the pack
constexpr float kFieldLookAhead = 150; // feet ahead of the pack's truck searched for a turn of the field

// The leaders' drive.
constexpr int kLeaderSlot = 1;              // the grid slot (and racer) of the truck driven
constexpr float kGuideAhead = 40;           // feet ahead on the path the driver steers toward
constexpr float kGuideAheadPerSpeed = 0.5f; // and more feet per ft/s of speed
constexpr float kSetDown = 10;              // the truck is set down from this high above its start
constexpr int kSearchSectors = 6;           // sectors either side of the last one searched for the truck
constexpr float kOffRoadBelow = 30;         // feet below the road's centre line a truck has fallen off it
constexpr unsigned kDriveArenaBytes = 32u << 20;
constexpr const char* kSurfaces = "D_TSURFACE0";

float FollowMark()
{
    float f;
    memcpy(&f, &kFollowRacer, sizeof f);
    return f;
}

// A shot following racer from heading (degrees about it), distance and elevation.
Keyframe Follow(int frame, int racer, float heading, float distance, float elevation)
{
    Keyframe k;
    k.frame = frame;
    k.flags = kLookAt | kOffset | kDistance | kHeading | kElevation | kSmoothing;
    k.lookAt = {FollowMark(), (float)racer, 0};
    k.offset = {0, 4, 0};
    k.distance = distance;
    k.heading = heading;
    k.elevation = elevation;
    k.smoothing = 0.25f;
    return k;
}

// The signal part of a keyframe: on at frame (off: at -frame), with its parameters.
void Signal(Keyframe* k, int32_t code, int frame, bool on, int p1, int p2, int p3)
{
    k->flags |= kSignal;
    k->signal = code;
    const int32_t at = on ? frame : -frame;
    k->signalA = (int32_t)((uint32_t)(uint16_t)(int16_t)at | (uint32_t)(uint16_t)p1 << 16);
    k->signalB = (int32_t)((uint32_t)(uint16_t)p2 | (uint32_t)(uint16_t)p3 << 16);
}

struct Turn
{
    std::array<float, 3> at;
    float heading; // degrees: the direction the road leaves the turn in, as the camera's heading
};

// How sharply the loop turns from sector i over the next kTurnSpan sectors: 0 straight on, up to 2.
float Sharpness(const trackgen::Layout& l, int i)
{
    const int n = l.loopSectors;
    const auto a = trackgen::Forward(l, l.sectors[(size_t)i]);
    const auto b = trackgen::Forward(l, l.sectors[(size_t)((i + (int)kTurnSpan) % n)]);
    return 1.0f - (a[0] * b[0] + a[1] * b[1]);
}

// The turn at sector i: its middle, a little above the road, and the direction the road leaves it in (for
// a sector off the loop, on a shortcut, its own direction).
Turn TurnAt(const trackgen::Layout& l, int i)
{
    const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[(size_t)i], 0.5f, 0.5f);
    const int leave = i < l.loopSectors ? (i + (int)kTurnSpan) % l.loopSectors : i;
    const auto f = trackgen::Forward(l, l.sectors[(size_t)leave]);
    float h = xmath_atan2f(f[1], f[0]) * 180.0f / (float)M_PI;
    if (h < 0)
        h += 360;
    return Turn{{p[0], p[1] + 3, p[2]}, h};
}

// How far along the loop b lies ahead of a (both arc lengths), wrapped into 0..the loop's length.
float AheadOf(const trackgen::Layout& l, float a, float b)
{
    const float d = std::fmod(b - a, l.loopLength);
    return d < 0 ? d + l.loopLength : d;
}

// The sharpest turn of the loop within kLookAhead feet after arc length s (wrapped to the loop).
Turn TurnAhead(const trackgen::Layout& l, float s)
{
    int best = 0;
    float sharpest = -1;
    for (int i = 0; i < l.loopSectors; i++)
    {
        if (AheadOf(l, s, l.sectors[(size_t)i].s0) > kLookAhead)
            continue;
        const float turn = Sharpness(l, i);
        if (turn > sharpest)
            sharpest = turn, best = i;
    }
    return TurnAt(l, best);
}

// A shot of a turn at frame: the camera beyond it, looking back at the trucks coming.
Keyframe TurnShot(int frame, const Turn& t)
{
    Keyframe k;
    k.frame = frame;
    k.flags = kLookAt | kDistance | kHeading | kElevation | kSmoothing;
    k.lookAt = t.at;
    k.distance = 110;
    k.heading = t.heading;
    k.elevation = 22;
    k.smoothing = 1.0f; // a cut
    return k;
}

// Before a cut at frame: a keyframe's move runs over the whole span since the keyframe before, so the shot
// before is held to two frames before the cut (its settings again, its smoothing left alone); the frame
// before the cut snaps the camera body (smoothing 1.0, its event part), and the cut's own move then takes one
// frame, which is at once.
void CutTo(std::vector<Keyframe>* keys, int frame)
{
    if (keys->empty() || keys->back().frame >= frame - 2)
        throw std::invalid_argument("a cut comes at least three frames after the shot before it");
    Keyframe hold = keys->back();
    hold.frame = frame - 2;
    hold.flags &= ~(kSmoothing | kSignal);
    hold.signal = hold.signalA = hold.signalB = 0;
    Keyframe snap = hold;
    snap.frame = frame - 1;
    snap.flags = kLookAt | kSmoothing | (hold.flags & kOffset);
    snap.smoothing = 1.0f;
    keys->push_back(hold);
    keys->push_back(snap);
}

// One shot of the script: where it starts (a fraction of the script's length), a racer followed (racer 0: the
// turn ahead of the leaders) from heading, distance and elevation, and a signal switched at a fraction.
struct Shot
{
    float part;
    int racer;
    float heading, distance, elevation;
    int32_t signal; // -1: none
    float signalPart;
    bool on;
    int p1, p2, p3;
};

// clang-format off
const Shot kShots[] = {
    {0.00f, 1, 180, 55, 14, kAllOut,       0.00f, true,  0, 0,   0},      // behind the leader, all out
    {0.08f, 2, 100, 40, 10, kWordSlogan,   0.09f, true,  0, 0,   0x8000}, // beside the second
    {0.16f, 2,  60, 45, 12, kWordSlogan,   0.16f, false, 0, 0,   0},
    {0.22f, 0,   0,  0,  0, -1,            0.00f, false, 0, 0,   0},
    {0.32f, 3,   0, 50, 18, kRaceBoard,    0.34f, true,  0, 0,   0},      // ahead of the third, looking back
    {0.42f, 3, 330, 50, 20, kRaceBoard,    0.42f, false, 0, 0,   0},
    {0.48f, 0,   0,  0,  0, -1,            0.00f, false, 0, 0,   0},
    {0.56f, 1, 270, 60, 25, kFreeze,       0.58f, true,  0, 0,   0},      // the world frozen a moment
    {0.62f, 1, 200, 60, 25, kFreeze,       0.62f, false, 0, 0,   0},
    {0.66f, 4, 150, 70, 30, kScrollSlogan, 0.67f, true,  5, 512, 0x8000}, // across the linked screens
    {0.74f, 0,   0,  0,  0, kScrollSlogan, 0.78f, false, 5, 0,   0},
    {0.82f, 1, 180, 80, 35, kLapBoard,     0.84f, true,  0, 0,   0},      // high behind the leader
    {0.94f, 1, 180, 90, 40, kLapBoard,     0.94f, false, 0, 0,   0},
    {0.97f, 1, 180, 90, 40, kAllOut,       0.97f, false, 0, 0,   0},      // usual pace before the end
    {1.00f, 1, 180, 90, 40, -1,            0.00f, false, 0, 0,   0},      // the end: no event part runs
};
// clang-format on

// The pace a hint holds a truck to at speed (ft/s), as the computer drivers read its throttle level.
float PaceOf(const trackgen::Pace& hint, float speed)
{
    float lane, slip, throttle;
    carai_DecodeHints((uint32_t)hint.throttle << trackgen::kHintThrottleShift, speed, &lane, &slip,
                      &throttle);
    return trackgen::SettleSpeed(throttle, hint.bend);
}

// Where a truck is along the loop, followed from frame to frame: the distance from the lap line, counting on
// past it lap by lap.
class LoopPlace
{
  public:
    explicit LoopPlace(const trackgen::Layout& l) : m_l(l) {}
    float At(float x, float z)
    {
        const int n = m_l.loopSectors;
        int best = m_sector;
        float bestS = 0, nearest = 1e30f;
        const int from = m_sector < 0 ? 0 : m_sector - kSearchSectors;
        const int to = m_sector < 0 ? n - 1 : m_sector + kSearchSectors;
        for (int k = from; k <= to; k++)
        {
            const int i = ((k % n) + n) % n;
            const trackgen::Sector& sec = m_l.sectors[(size_t)i];
            const trackgen::P3 a = trackgen::FloorPoint(m_l, sec, 0, 0.5f),
                               b = trackgen::FloorPoint(m_l, sec, 1, 0.5f);
            const float ex = b[0] - a[0], ez = b[2] - a[2], len2 = ex * ex + ez * ez;
            const float t =
                len2 > 0 ? std::clamp(((x - a[0]) * ex + (z - a[2]) * ez) / len2, 0.0f, 1.0f) : 0.0f;
            const float dx = x - (a[0] + t * ex), dz = z - (a[2] + t * ez), d = dx * dx + dz * dz;
            if (d < nearest)
                nearest = d, best = i, bestS = sec.s0 + t * (sec.s1 - sec.s0),
                m_floor = a[1] + t * (b[1] - a[1]);
        }
        m_away = std::sqrt(nearest);
        const trackgen::Sector& at = m_l.sectors[(size_t)best];
        const trackgen::P3 left = trackgen::FloorPoint(m_l, at, 0.5f, 0),
                           right = trackgen::FloorPoint(m_l, at, 0.5f, 1);
        m_width = xmath_hypotf(right[0] - left[0], right[2] - left[2]);
        // Over the lap line forward (from the last sectors to the first) or back.
        if (m_sector >= 0 && best < m_sector - n / 2)
            m_laps++;
        else if (m_sector >= 0 && best > m_sector + n / 2)
            m_laps--;
        m_sector = best;
        return (float)m_laps * m_l.loopLength + bestS;
    }
    int Sector() const
    {
        return m_sector;
    }
    // Whether a truck at height y, where At last found it, has left the road: fallen well below its centre
    // line or a road's width from it.
    bool OffRoad(float y) const
    {
        return y < m_floor - kOffRoadBelow || m_away > m_width;
    }
    // The loop's sector at arc length s (wrapped to the loop).
    int SectorAt(float s) const
    {
        s = std::fmod(s, m_l.loopLength);
        for (int i = 0; i < m_l.loopSectors; i++)
            if (s < m_l.sectors[(size_t)i].s1)
                return i;
        return m_l.loopSectors - 1;
    }

  private:
    const trackgen::Layout& m_l;
    float m_floor = 0, m_away = 0, m_width = 0;
    int m_sector = -1;
    int m_laps = 0;
};

// The turn a shot of the field looks at: the sharpest within kFieldLookAhead feet ahead of the pack's front
// along the loop whose point lies within kNearCut feet of a truck; without one (a field on a shortcut, off
// the loop), the road's point nearest a truck, on the loop or a shortcut.
Turn TurnAtField(const trackgen::Layout& l, const std::vector<std::array<float, 3>>& trucks)
{
    std::vector<float> s;
    for (const std::array<float, 3>& t : trucks)
    {
        LoopPlace place(l);
        s.push_back(std::fmod(place.At(t[0], t[2]), l.loopLength));
    }
    // The pack's truck: the one with the most others within kPackSpan feet of it along the loop.
    size_t pack = 0;
    int most = -1;
    for (size_t i = 0; i < s.size(); i++)
    {
        int near = 0;
        for (float other : s)
            near += std::min(AheadOf(l, s[i], other), AheadOf(l, other, s[i])) <= kPackSpan;
        if (near > most)
            most = near, pack = i;
    }
    // Its front: the truck farthest ahead of it within kPackSpan feet, so that the pack comes to the turn.
    size_t front = pack;
    for (size_t i = 0; i < s.size(); i++)
        if (AheadOf(l, s[pack], s[i]) <= kPackSpan &&
            AheadOf(l, s[pack], s[i]) > AheadOf(l, s[pack], s[front]))
            front = i;
    int best = -1, nearest = 0;
    float sharpest = -1, closest = 1e30f;
    for (int i = 0; i < (int)l.sectors.size(); i++)
    {
        const float away = NearestTruck(trucks, TurnAt(l, i).at);
        if (away < closest)
            closest = away, nearest = i;
        if (i >= l.loopSectors || AheadOf(l, s[front], l.sectors[(size_t)i].s0) > kFieldLookAhead ||
            away > kNearCut)
            continue;
        const float turn = Sharpness(l, i);
        if (turn > sharpest)
            sharpest = turn, best = i;
    }
    return TurnAt(l, best >= 0 ? best : nearest);
}

// Copies the object and every object it references, but the textures (the drive loads none), into to.
void CopyWithReferences(r2gen::Archive& from, r2gen::Archive& to, const std::string& name)
{
    std::deque<std::string> todo = {name};
    std::vector<std::string> copied;
    std::set<std::string> seen = {name};
    for (; !todo.empty(); todo.pop_front())
    {
        const r2gen::Object* o = from.find(todo.front());
        if (!o || to.find(todo.front()))
            continue;
        truckgen::CopyObject(from, to, todo.front());
        copied.push_back(todo.front());
        for (const r2gen::Ref& r : o->refs)
            if (!r.name.empty() && !r.missing && !r2file_GetDestMemTypeFromName(r.name.c_str()) &&
                seen.insert(r.name).second)
                todo.push_back(r.name);
    }
    // The references copied after their owner are resolved after all.
    for (const std::string& n : copied)
        for (r2gen::Ref& r : to.find(n)->refs)
            r.missing = !r.name.empty() && !to.find(r.name);
}
} // namespace

std::vector<float> DriveLeaders(r2gen::Archive& archive, const std::string& world,
                                const trackgen::Track& track, int seconds, float speed)
{
    if (seconds < 1 || seconds > 600 || !(speed > 0 && speed < 1000))
        throw std::invalid_argument("a drive of 1 to 600 seconds at a speed above 0 and below 1000 ft/s");
    const int truck = Demorace_anDroneTruck[kLeaderSlot];
    const std::string model = r2gen::Upper(Trucks_aInfo[truck].pszTruckObName);
    const std::string anim = r2gen::Upper(Trucks_aInfo[truck].pszAnimName);
    for (const std::string& name : {world, model, anim, std::string(kSurfaces)})
        if (!archive.find(name))
            throw std::invalid_argument("the leaders' drive needs " + name + " first");
    const trackgen::Layout l = trackgen::Lay(track);
    const std::vector<trackgen::Pace> pace = trackgen::PaceHints(l);

    r2gen::Archive scratch;
    truckgen::CopyObject(archive, scratch, kSurfaces);
    // The track letter's own surfaces, as the track loader reads them (none for the default letter).
    const std::string surfaces = std::string("D") + track.letter + "TSURFACE0";
    truckgen::CopyObject(archive, scratch, surfaces);
    for (int t = 0; t < PHYSDATA_NUM_TRUCKS; t++)
        truckgen::CopyObject(archive, scratch, Physdata_aDefaultTruck[t].szTagName);
    CopyWithReferences(archive, scratch, model);
    CopyWithReferences(archive, scratch, anim);
    CopyWithReferences(archive, scratch, world);

    truckgen::ScratchFolder folder;
    truckgen::DriveEngine engine(folder, kDriveArenaBytes);
    scratch.write(truckgen::DriveEngine::ArchivePath(folder));
    engine.Open();
    // The world and the truck's model as the race loads them for the drive: without textures.
    obsys_SetSpecialMode(1, 1);
    WorldBlock_t* block = (WorldBlock_t*)obsys_Load(world.c_str());
    Mesh3d_t* mesh = (Mesh3d_t*)obsys_Load(model.c_str());
    obsys_SetSpecialMode(0, 0);
    if (!block || block->nStarts <= (uint32_t)kLeaderSlot)
        throw std::invalid_argument("the world " + world + " does not load or has no start for the leader");
    try
    {
        engine.Attach(block);
    }
    catch (const std::runtime_error& x)
    {
        throw std::invalid_argument(x.what());
    }
    if (scratch.find(surfaces))
    {
        surface_SetSurfaceGroup(1);
        surface_LoadTrackSurfaces(surfaces.c_str());
        physics_InitWheelSurfaceTypeInfo();
    }
    TruckWheelInfo_t wheels;
    if (!mesh || !truckgen::WheelsOf(anim.c_str(), mesh, &wheels))
        throw std::invalid_argument("the leader's model or wheels do not load");

    truckgen::GameRounding rounding;
    const WorldStart_t& start = block->aStart[kLeaderSlot];
    Vec3_t at = start.Pos;
    at.p[1] += kSetDown;
    LowBox<TruckRig_t> rigBox; // the car and world object point into it
    TruckRig_t& rig = *rigBox;
    if (!truckrig_StartModel(&rig, mesh, truck, &at, start.nYaw, &wheels))
        throw std::invalid_argument("the leader cannot be set up on its start");
    // The demo's race goes green at its launch.
    truckrig_Release(&rig);
    LoopPlace place(l);
    std::vector<float> out((size_t)seconds * 30 + 1);
    // A truck that leaves the road in the race is picked up and goes on with the field; the drive's truck
    // that leaves it (it steers less well than the computer drivers at their pace) would fall or wander and
    // leave every later shot aimed at the wrong place. From there the places go on along the loop at the pace
    // the hints allow.
    bool onRoad = true;
    float v = 0;
    for (size_t f = 0;; f++)
    {
        const Vec3_t* p = &rig.Ob.Orient.Pos;
        if (onRoad)
        {
            out[f] = place.At(p->p[0], p->p[2]);
            onRoad = !place.OffRoad(p->p[1]);
            v = rig.Car.fSpeed;
        }
        if (!onRoad)
        {
            if (f + 1 == out.size())
                break;
            const trackgen::Pace& hint = pace[(size_t)place.SectorAt(out[f])];
            v = std::min(speed, hint.throttle ? PaceOf(hint, v) : speed);
            out[f + 1] = out[f] + v / 30.0f;
            continue;
        }
        if (f + 1 == out.size())
            break;
        const trackgen::Pace& hint = pace[(size_t)place.Sector()];
        const float allowed = hint.throttle ? PaceOf(hint, rig.Car.fSpeed) : speed;
        const float wheel = truckrig_GuideWheel(&rig, kGuideAhead + kGuideAheadPerSpeed * rig.Car.fSpeed);
        truckrig_Cruise(&rig, std::min(speed, allowed), wheel);
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    truckrig_Stop(&rig);
    // Backed over the lap line: whole laps on, as the turns ahead are found within a lap.
    const float lowest = *std::min_element(out.begin(), out.end());
    if (lowest < 0)
        for (float& s : out)
            s += l.loopLength * std::ceil(-lowest / l.loopLength);
    return out;
}

float NearestTruck(const std::vector<std::array<float, 3>>& trucks, const std::array<float, 3>& p)
{
    float nearest = 1e30f;
    for (const std::array<float, 3>& t : trucks)
        nearest = std::min(nearest, xmath_hypotf(xmath_hypotf(t[0] - p[0], t[1] - p[1]), t[2] - p[2]));
    return nearest;
}

bool IsTurnShot(const Keyframe& k)
{
    uint32_t x;
    memcpy(&x, &k.lookAt[0], sizeof x);
    return (k.flags & kLookAt) && (k.flags & kDistance) && x != kFollowRacer && (k.flags & kSmoothing) &&
           k.smoothing >= 1.0f;
}

std::vector<float> SteadyLeaders(int seconds, float speed)
{
    if (!(speed > 0 && speed < 1000))
        throw std::invalid_argument("the leaders' speed is above 0 and below 1000 feet a second");
    std::vector<float> at((size_t)std::max(seconds, 0) * 30 + 1);
    for (size_t f = 0; f < at.size(); f++)
        at[f] = speed * (float)f / 30.0f;
    return at;
}

std::vector<Keyframe> Script(const trackgen::Track& track, int seconds, const std::vector<float>& leaders)
{
    return Script(track, seconds, leaders, {});
}

std::vector<int> TurnFrames(int seconds)
{
    std::vector<int> frames;
    for (const Shot& s : kShots)
        if (!s.racer)
            frames.push_back((int)lrintf(s.part * (float)(seconds * 30)));
    return frames;
}

std::vector<Keyframe> Script(const trackgen::Track& track, int seconds, const std::vector<float>& leaders,
                             const std::vector<Field>& field)
{
    if (seconds < 45 || seconds > 60)
        throw std::invalid_argument("a demo script is 45 to 60 seconds long");
    if (leaders.size() != (size_t)seconds * 30 + 1 ||
        std::any_of(leaders.begin(), leaders.end(), [](float s) { return !std::isfinite(s) || s < 0; }))
        throw std::invalid_argument("the leaders' places are a finite distance for every frame");
    const trackgen::Layout l = trackgen::Lay(track);
    const int end = seconds * 30;
    // The shots at fractions of the length, so that every length keeps them in order.
    auto at = [end](float part) { return (int)lrintf(part * (float)end); };
    std::vector<Keyframe> keys;
    bool afterTurn = false;
    for (const Shot& s : kShots)
    {
        const int frame = at(s.part);
        Keyframe k;
        if (s.racer)
            k = Follow(frame, s.racer, s.heading, s.distance, s.elevation);
        else
        {
            auto seen = std::find_if(field.begin(), field.end(),
                                     [frame](const Field& f)
                                     { return f.frame == frame + kCutSeen && !f.trucks.empty(); });
            k = TurnShot(frame, seen != field.end()
                                    ? TurnAtField(l, seen->trucks)
                                    : TurnAhead(l, leaders[std::min((size_t)frame, leaders.size() - 1)]));
        }
        // The first shot cuts in; a turn shot is cut to, and so is the racer after it: a pan from the turn to
        // a truck far along the road would cross the land beside the bends, where the camera sees the sky.
        if (frame == 0 || afterTurn)
            k.smoothing = 1.0f;
        if (frame != 0 && (!s.racer || afterTurn))
            CutTo(&keys, frame);
        afterTurn = !s.racer;
        if (s.signal >= 0)
            Signal(&k, s.signal, std::max(at(s.signalPart), 1), s.on, s.p1, s.p2, s.p3);
        keys.push_back(k);
    }
    return keys;
}

std::vector<uint8_t> Bytes(const std::vector<Keyframe>& keys)
{
    std::vector<uint8_t> out(4 + (size_t)kKeyframeBytes * keys.size(), 0);
    le_Put32(&out[0], (uint32_t)keys.size());
    auto putf = [](uint8_t* p, float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        le_Put32(p, bits);
    };
    for (size_t i = 0; i < keys.size(); i++)
    {
        const Keyframe& k = keys[i];
        uint8_t* r = &out[4 + (size_t)kKeyframeBytes * i];
        le_Put32(r, (uint32_t)k.frame);
        le_Put32(r + 4, k.flags);
        for (int a = 0; a < 3; a++)
        {
            putf(r + 8 + 4 * a, k.lookAt[(size_t)a]);
            putf(r + 24 + 4 * a, k.offset[(size_t)a]);
            le_Put32(r + 44 + 4 * a, (uint32_t)k.lock[(size_t)a]);
        }
        putf(r + 36, k.distance);
        putf(r + 56, k.heading);
        putf(r + 60, k.elevation);
        putf(r + 68, k.smoothing);
        le_Put32(r + 76, (uint32_t)k.signal);
        le_Put32(r + 80, (uint32_t)k.signalA);
        le_Put32(r + 84, (uint32_t)k.signalB);
    }
    return out;
}

void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a demo script has no body lines");
    Params p(e.head, 2);
    const std::string world = p.text("world");
    // The leaders drive as the demo race's computer trucks do: flat out, slower only where the hints ask.
    const double seconds = p.number("seconds", 50), speed = p.number("speed", trackgen::kPaceTopSpeed);
    const bool drive = p.integer("drive", 1) != 0;
    p.finish();
    const std::string& name = e.name();
    if (world.size() != 11 || world[0] != 'H' || name != "O" + world.substr(1))
        throw DescError(e.head.where,
                        "a demo script is named O and its world block's name from the second letter");
    const trackgen::Track* track = trackgen::Described(world);
    if (!track)
        throw DescError(e.head.where, "no track entry before it wrote " + world);
    try
    {
        if (seconds < 45 || seconds > 60)
            throw std::invalid_argument("a demo script is 45 to 60 seconds long");
        const std::vector<float> leaders =
            drive ? DriveLeaders(archive, world, *track, (int)seconds, (float)speed)
                  : SteadyLeaders((int)seconds, (float)speed);
        archive.object(name, Bytes(Script(*track, (int)seconds, leaders)));
    }
    catch (const std::invalid_argument& x)
    {
        throw DescError(e.head.where, x.what());
    }
}
} // namespace demogen
