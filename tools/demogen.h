// Demo script generator: a demo race's camera script for a generated track.
//
// Demo script generator: a demo race's camera script for a generated track, its keyframes made from the
// track's centre line: following racers from every side, looking at the turns the leaders come to, and the
// signals attract mode answers (the all-out drivers, both score boards, a freeze, both kinds of slogan).
#pragma once

#include "tools/r2build.h"
#include "tools/trackgen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demogen
{
constexpr int kKeyframeBytes = 152;
constexpr uint32_t kFollowRacer = 0x7F7FFFFF; // look-at x's bits: follow the racer numbered by look-at y

// Keyframe flags.
enum : uint32_t
{
    kLookAt = 0x0001,
    kOffset = 0x0004,
    kDistance = 0x0008,
    kHeading = 0x0100,
    kElevation = 0x0200,
    kSmoothing = 0x0800,
    kSignal = 0x2000,
};

// Signal codes.
enum : int32_t
{
    kAllOut = 0,
    kRaceBoard = 1,
    kLapBoard = 2,
    kFreeze = 3,
    kScrollSlogan = 6,
    kWordSlogan = 7,
};

struct Keyframe
{
    int32_t frame = 0;
    uint32_t flags = 0;
    std::array<float, 3> lookAt{}; // or x's bits kFollowRacer and y the racer number
    std::array<float, 3> offset{};
    float distance = 0;
    std::array<int32_t, 3> lock{};
    float heading = 0, elevation = 0, smoothing = 0;
    int32_t signal = 0;
    int32_t signalA = 0; // the frame it acts at (low 16 bits, signed: negative turns it off) and p1 (high)
    int32_t signalB = 0; // p2 (low) and p3 (high)
};

// Where the demo race's trucks are at a value of the game's frame counter: the racing trucks' places (x, y,
// z; the held-out player's truck left out).
struct Field
{
    int frame = 0;
    std::vector<std::array<float, 3>> trucks;
};

// A turn shot whose keyframe is at frame f shows on the screen from the frame counter's value f on (the
// keyframe before it moves the camera there at once); the field is taken for it at f + kCutSeen, when the
// keyframe itself has become the script's current one.
constexpr int kCutSeen = 2;

// The script for the track: seconds long (30 frames each), its turn shots placed ahead of where the leaders
// are, leaders[f] being their distance along the loop from the lap line at frame f (0..seconds x 30, counting
// on past the line lap by lap). Throws std::invalid_argument when the track cannot be laid out, the length is
// not 45 to 60 seconds or a place is missing, negative or not finite.
std::vector<Keyframe> Script(const trackgen::Track& track, int seconds, const std::vector<float>& leaders);
// The same script with its turn shots aimed at the race's field: a turn shot at keyframe frame f whose field
// (the entry of frame f + kCutSeen) has trucks looks at the sharpest turn just ahead of the pack's front (the
// pack: the trucks near the truck with the most others near it along the loop), within kNearCut feet of a
// truck, or else at the road nearest a truck; a turn shot without such an entry is aimed by the leaders.
// Throws as Script.
std::vector<Keyframe> Script(const trackgen::Track& track, int seconds, const std::vector<float>& leaders,
                             const std::vector<Field>& field);
// The keyframe frames of the turn shots in a script of seconds (the field the aimed script wants is at these
// plus kCutSeen).
std::vector<int> TurnFrames(int seconds);
// The farthest a turn shot aimed at the field looks from the nearest truck (feet, in space).
constexpr float kNearCut = 200;
// Whether the keyframe is a turn shot's (it looks at a point from its own distance, not at a racer).
bool IsTurnShot(const Keyframe& k);
// The distance in space from the point to the nearest of the trucks (a huge one without trucks).
float NearestTruck(const std::vector<std::array<float, 3>>& trucks, const std::array<float, 3>& p);
// Leaders at a steady speed from the lap line, for seconds: the places Script takes.
std::vector<float> SteadyLeaders(int seconds, float speed);
// The leaders' places for Script, driven: the demo race's truck of grid slot 1 set down on its start in the
// world block, released at the launch and driven with the game's physics toward path 0 ahead, cruising at
// speed feet a second or the pace the track's hints allow in bends, seconds long; once the truck has left the
// road (fallen below it or a road's width beside it) its places go on along the loop at the hints' pace, as a
// picked-up truck goes on with the field. Reads the world, the truck's model, animation data and tuning, and
// the default surfaces from archive (the textures are not needed). Deterministic: the same archive gives the
// same places, bit for bit. Throws std::invalid_argument when something it reads is missing or the truck
// cannot be set up.
std::vector<float> DriveLeaders(r2gen::Archive& archive, const std::string& world,
                                const trackgen::Track& track, int seconds, float speed);
// The script object's bytes: the count, then each keyframe's 152-byte record, little-endian.
std::vector<uint8_t> Bytes(const std::vector<Keyframe>& keys);
// The archive builder's demo script entry: "demoscript ONAME world=HNAME [seconds=50] [speed=608] [drive=1]",
// the script of a world block a track entry wrote before it, named O and the world block's name from its
// second letter; its leaders driven (DriveLeaders: the trucks and surfaces come first) or, with drive=0, at a
// steady speed. The speed's default is the computer drivers' top pace, so that the turn shots are aimed where
// the demo race's trucks really are.
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace demogen
