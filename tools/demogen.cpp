// Demo script generator: a fixed sequence of shots over the script's length (behind, beside and ahead of
// racers, turns ahead of the leaders from a camera beyond them), with the signals at their places.
#include "tools/demogen.h"

#include "platform/sys/le.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace demogen
{
namespace
{
using r2gen::DescError;
using r2gen::Params;

constexpr float kLookAhead = 360; // feet ahead of the leaders' expected place searched for a turn
constexpr float kTurnSpan = 3;    // sectors over which a turn's sharpness is measured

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

// The sharpest turn of the loop within kLookAhead feet after arc length s (wrapped to the loop).
Turn TurnAhead(const trackgen::Layout& l, float s)
{
    const int n = l.loopSectors;
    s = fmodf(s, l.loopLength);
    int best = 0;
    float sharpest = -1;
    for (int i = 0; i < n; i++)
    {
        const trackgen::Sector& sec = l.sectors[(size_t)i];
        float ahead = sec.s0 - s;
        if (ahead < 0)
            ahead += l.loopLength;
        if (ahead > kLookAhead)
            continue;
        const auto a = trackgen::Forward(l, sec);
        const auto b = trackgen::Forward(l, l.sectors[(size_t)((i + (int)kTurnSpan) % n)]);
        const float turn = 1.0f - (a[0] * b[0] + a[1] * b[1]);
        if (turn > sharpest)
            sharpest = turn, best = i;
    }
    const trackgen::Sector& sec = l.sectors[(size_t)best];
    const trackgen::P3 p = trackgen::FloorPoint(l, sec, 0.5f, 0.5f);
    const auto f = trackgen::Forward(l, l.sectors[(size_t)((best + (int)kTurnSpan) % n)]);
    float h = atan2f(f[1], f[0]) * 180.0f / (float)M_PI;
    if (h < 0)
        h += 360;
    return Turn{{p[0], p[1] + 3, p[2]}, h};
}

// A shot of the turn ahead of where the leaders are expected at frame: the camera beyond it, looking back
// at the trucks coming.
Keyframe TurnShot(const trackgen::Layout& l, int frame, float speed)
{
    const Turn t = TurnAhead(l, speed * (float)frame / 30.0f);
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
} // namespace

std::vector<Keyframe> Script(const trackgen::Track& track, int seconds, float speed)
{
    if (seconds < 45 || seconds > 60)
        throw std::invalid_argument("a demo script is 45 to 60 seconds long");
    if (!(speed > 0 && speed < 1000))
        throw std::invalid_argument("the leaders' speed is above 0 and below 1000 feet a second");
    const trackgen::Layout l = trackgen::Lay(track);
    const int end = seconds * 30;
    // The shots at fractions of the length, so that every length keeps them in order.
    auto at = [end](float part) { return (int)lrintf(part * (float)end); };
    std::vector<Keyframe> keys;
    for (const Shot& s : kShots)
    {
        const int frame = at(s.part);
        Keyframe k =
            s.racer ? Follow(frame, s.racer, s.heading, s.distance, s.elevation) : TurnShot(l, frame, speed);
        if (frame == 0)
            k.smoothing = 1.0f; // the first shot cuts in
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
    const double seconds = p.number("seconds", 50), speed = p.number("speed", 80);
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
        archive.object(name, Bytes(Script(*track, (int)seconds, (float)speed)));
    }
    catch (const std::invalid_argument& x)
    {
        throw DescError(e.head.where, x.what());
    }
}
} // namespace demogen
