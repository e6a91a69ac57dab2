// Track generator: turns a track description into a track's world block and its letter's records.
//
// Track generator: turns a track description (a centre line of control points closing into a loop, width,
// banking and height profiles, surface zones, walls and fences, shortcuts that fork from the road and join it
// again, jumps, scenery, fog and light) into a track's world block: sectors with display lists computed from
// visibility along the track, the terrain mesh, the collision surface and grid, path 0, the lap tripwire and
// the starts; and the track letter's surfaces, checkpoints and cameras.
#pragma once

#include "tools/collgen.h"
#include "tools/meshgen.h"
#include "tools/pathgen.h"
#include "tools/r2build.h"
#include "tools/r2gen.h"
#include "tools/trackgen_water.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trackgen
{
constexpr int kRows = 4;                // floor rows along a sector (the height profile's resolution)
constexpr int kColumns = 1;             // floor columns across it (a cross-section is straight)
constexpr float kApron = 110;           // feet of ground beyond the walls
constexpr float kFenceBase = 3;         // the solid barrier under a fence
constexpr float kSightHeight = 12;      // walls this high or higher block the view
constexpr uint32_t kLapTripwire = 1;    // the lap line's tripwire id
constexpr uint8_t kLapCondition = 0x1F; // both directions, every kind of racer
constexpr uint8_t kTrackSurface = 20;   // the first track surface type

// The road's surfaces and the walls' kinds, in the order of the track's surface types (20 + this).
enum Surface : uint8_t
{
    kAsphalt,
    kDirt,
    kMud,
    kGravel,
    kWater,
    kRamp,
    kWall,
    kFence,
    kRock,
    kTunnel,
    kBooster = 14, // a booster strip across the road
    kPlate,        // a metal plate
    kSurfaceKinds
};

// The textures the terrain is drawn with, by role.
enum Role
{
    kRoadTex,
    kDirtTex,
    kMudTex,
    kGravelTex,
    kWaterTex,
    kRampTex,
    kWallTex,
    kRockTex,
    kFenceTex,
    kGroundTex,
    kFoliageTex,
    kBarkTex,
    kBannerTex,
    kRoles
};

struct ControlPoint
{
    float x = 0, z = 0;
    float width = 0;  // 0: the track's width
    float bank = 0;   // degrees, the right side up
    float height = 0; // feet
};

// A stretch of the main loop from one position to another, in control points (3.5 lies half way from
// point 3 to point 4); a stretch whose end lies before its start runs through point 0.
struct Stretch
{
    float from = 0, to = 0;
};

struct Zone
{
    Stretch at;
    Surface ground = kDirt;
};

struct Walls
{
    Stretch at;
    bool left = true, right = true;
    Surface kind = kWall; // kWall, kFence, kRock or kTunnel (walls and a roof)
    float height = 0;     // 0: the track's wall height
    float lamps = 0;      // a lamp every this many feet along it, 0 none
};

struct Jump
{
    float at = 0;     // the lip, in control points
    float height = 6; // above the road
    float ramp = 60;  // feet of ramp up to it
};

struct Shortcut
{
    Stretch at; // where it forks from the loop and joins it again
    bool left = true;
    float width = 30;
    std::vector<std::array<float, 2>> via; // its centre line's points between
};

struct Scenery
{
    std::string kind; // tree, rock, post, lamp, tower, tyres
    Stretch at;
    bool left = true, right = true;
    float every = 80;  // feet between them along the loop
    float offset = 25; // feet beyond the wall
    float size = 1;    // scale
};

// A smoke stack beside the road: its smoke leaves its top.
struct Stack
{
    float at = 0;      // in control points
    bool left = true;  // the side it stands on
    float offset = 15; // feet beyond the road's edge
    float height = 30; // its top above the road
};

struct Track
{
    char letter = 'M';
    float sectorLength = 50, width = 40, wallHeight = 6;
    Surface ground = kAsphalt; // the road outside every zone
    float grip = 1;            // the track's surfaces' friction scale
    std::array<std::string, kRoles> textures;
    std::array<float, 3> fogColour{0.6f, 0.65f, 0.7f};
    float fogNear = 400, fogFar = 2400;
    std::array<float, 3> ambient{1, 1, 1}; // the sectors' ambient light
    // The light the ground's vertices carry (the sectors' ambient unless the light line gives it): the game
    // draws the ground under the ambient the sky leaves, black but where the sky lights the track.
    std::array<float, 3> groundLight{1, 1, 1};
    float lampRadius = 60;
    std::array<float, 3> lampColour{1.0f, 0.85f, 0.55f};
    std::vector<ControlPoint> points;
    std::vector<Zone> zones;
    std::vector<Walls> walls;
    std::vector<Jump> jumps;
    std::vector<Shortcut> shortcuts;
    std::vector<Scenery> scenery;
    std::vector<Stack> stacks;
    Water water; // puddles, a lake, waterfalls and clouds
};

// The track driven the other way round the mirror: x negated, left and right swapped.
Track Mirrored(const Track& t);

// The laid-out track --------------------------------------------------------------------------------------

using P3 = std::array<float, 3>; // x, y, z

// A cross-section of the road from its left end to its right end.
struct Edge
{
    P3 left{}, right{};
};

struct Sector
{
    int lead = 0, trail = 0; // edges
    std::array<float, 2> leadSpan{0, 1},
        trailSpan{0, 1};                 // the parts of the edges it spans, 0 left .. 1 right
    int chain = 0;                       // 0 the loop, 1.. the shortcuts
    float s0 = 0, s1 = 0;                // its chain's arc length at its edges
    std::array<float, kRows + 1> bump{}; // the height profile above the straight line between edges
    std::array<Surface, kRows> ground{}; // the road's surface of each row
    Surface leftWall = kWall, rightWall = kWall;
    float leftHeight = 6, rightHeight = 6;
    // The part of each side (0 lead .. 1 trail) a wall stands on; beyond it the floor goes on into a gore.
    std::array<float, 2> leftWalled{0, 1}, rightWalled{0, 1};
    bool roof = false;
    std::vector<int> next, prev; // the sectors it leads into and comes from
};

struct Lamp
{
    P3 at{};
    int sector = 0;
};

// A piece of scenery placed beside the loop.
struct Prop
{
    Scenery kind;
    P3 at{};
    int sector = 0; // the loop's sector it stands beside
};

// What an emitter beside the loop gives off: a smoke stack's or chimney's smoke, a vent's steam, the dust
// blowing off a heap of gravel.
enum EmitterKind
{
    kSmokeEmitter,
    kSteamEmitter,
    kDustEmitter,
};

// An emitter: its kind, the point it gives off from and the loop's sector it stands beside.
struct Emitter
{
    EmitterKind kind = kSmokeEmitter;
    P3 at{};
    int sector = 0;
};

// The emitters' models, at size 1: the heights their emitters give off from.
constexpr float kChimneyHeight = 30, kVentHeight = 7, kHeapHeight = 6;

// The lap's objects stand in stations spread round the loop, each of one kind: wind-bent trees, an emitter
// on its model, signs (animated cards and strobes), a walking figure. None is an object a truck hits: the
// road runs from wall to wall and the field uses all of it, so the breakables and loose objects stay at the
// lap line, where the grid's trucks pass them slowly.
enum StationKind
{
    kTreeStation,
    kEmitterStation,
    kSignStation,
    kFigureStation,
};

struct Station
{
    StationKind kind = kTreeStation;
    int sector = 0;   // the loop's sector it stands in
    bool left = true; // the side of the road it keeps to
};

// Where a shortcut and the loop part at a fork or meet at a join, the floor between them is open road (a
// gore) until their edges on that side lie kGoreGap feet apart: the wall that divides them (kDividerWall
// thick where it begins, plus a margin either side for a truck's lean) starts there. Its nose is a wedge
// whose point lies half way across the gore kNoseLength feet nearer the tip (at most half way to it), so
// that a truck that swerves into the gore glances off one of its two slanting faces rather than striking a
// square end.
constexpr float kDividerWall = 4, kGoreMargin = 4, kGoreGap = kDividerWall + 2 * kGoreMargin,
                kNoseLength = 24;

// A gore: both roads' edges on its side, from the tip they share to where the wall begins (the same number
// of points, across from each other), the wedge's point, and the walls its faces continue.
struct Gore
{
    std::vector<P3> loop, cut; // [0] the tip, back() where the loop's and the shortcut's walls begin
    size_t noseAt = 0;         // the points the wedge's point lies half way between
    P3 nose{};                 // the wedge's point, on the floor
    bool left = true;          // the shortcut lies on the loop's left
    int loopSector = 0;        // the loop's sector beside the tip (its terrain draws the gore)
    std::vector<Surface> loopGround, cutGround; // the floor's surface from each point to the next
    Surface loopWall = kWall, cutWall = kWall;
    float loopHeight = 6, cutHeight = 6;
};

struct Layout
{
    std::vector<Edge> edges;
    std::vector<Sector> sectors; // the loop's sectors first, sector 0 beyond the lap line
    int loopSectors = 0;
    float loopLength = 0;
    std::vector<std::array<int, 2>> forks; // per shortcut: the loop's sector before it and after it
    std::vector<Gore> gores;               // per shortcut: its fork's, then its join's
    std::vector<Lamp> lamps;
    std::vector<Prop> props;
    std::vector<Lamp> stacks;      // the smoke stacks' tops, with the sectors they stand beside
    std::vector<Emitter> emitters; // the stacks' smoke first, then the stations' emitters
    std::vector<Station> stations; // the lap's objects, in the loop's order
};

// The corner of a sector at along (0 lead .. 1 trail) and across (0 left .. 1 right), on its floor.
P3 FloorPoint(const Layout& l, const Sector& s, float along, float across);
// The sector's forward unit vector (x, z).
std::array<float, 2> Forward(const Layout& l, const Sector& s);
// Lays the track out. Throws std::invalid_argument for a description that cannot be laid out: too few
// points, a sector that is not convex, sectors that overlap, a shortcut or stretch out of range.
Layout Lay(const Track& t);
// The computer drivers' hints for one sector (the words of every truck alike but for the spread of lanes).
struct Pace
{
    uint8_t throttle = 0; // 0 full throttle, else 1..30 of 31: the pace the bends ahead allow
    uint32_t lane = 0;    // kHintLaneLeft or kHintLaneRight toward the inside of a bend, 0 free
    bool nitro = false;   // a straight for kNitroReach feet ahead
    bool bend = false; // the sector's own bend holds the pace (the throttle is read by a bend's settle speed)
};
// The hint word's fields (the game's computer drivers read them).
constexpr uint32_t kHintLaneRight = 0x1, kHintLaneLeft = 0x2, kHintThrottleShift = 9, kHintNitro = 0x4000;
// The pace figures: the fastest truck's top speed (415 mph in ft/s), the sideways grip of a truck on a road
// of grip 1 (ft/s^2), the rate at which the slowest-shedding truck gives up speed on an eased throttle
// without braking (ft/s^2: the computer drivers never brake, and the engine holds a truck back only
// gently; a lower figure eases the throttle thousands of feet before each bend and keeps it shut between
// bends), the arc a sector's bend is measured over, the radius counted as straight, the straight nitro
// needs, and the share of the top speed below which a bend's pace sends the trucks to its inside.
constexpr float kPaceTopSpeed = 608, kLateralGrip = 272, kLiftDecel = 45, kBendArc = 100,
                kStraightRadius = 1e5f, kNitroReach = 450, kLaneShare = 0.75f;
// The roll limit: the sideways acceleration (ft/s^2, along a level road) past which a truck leaning out of a
// bend at speed tips over, well under what its tires hold; a bend banked toward its inside raises it by
// the share of gravity (kPaceGravity, the trucks' ft/s^2) its slope takes, one banked the other way lowers
// it. And the speed the fastest truck reaches flat out with the catch-up boost and nitro: nitro is asked
// for only where the bends ahead let that speed through.
constexpr float kRollLateral = 200, kPaceGravity = 340, kPaceBoostSpeed = 800;
// An even arc sways a truck less than a turn that tightens or eases: the road within kSteadyReach feet
// either side of a bend is looked at, and a bend whose turn there eases by kSteadySpread of its own or more
// gets the roll limit above; an even arc is held only by the grip.
constexpr float kSteadyReach = 150, kSteadySpread = 0.3f;
// The speeds the fastest truck settles at on an eased throttle (ft/s), by the throttle the computer drivers
// make of a hint. Driven straight on a level road (measured with the truck rig) it settles at about 220 ft/s
// at 0.45, 310 at 0.51 and 385 at 0.64, and from about 0.65 on, once the gearbox has made its last shift, at
// 480-507 (and from 0.62 on a truck lifting from 500 ft/s sheds its speed too slowly to count on); in a
// race's bends the tires' scrub, the slopes and the other trucks hold it at about 250 ft/s at 0.5, 335 at 0.6
// and 400 at 0.7. A hint for the road before a bend is read by the straight figures, one for the bend itself
// by the bend's. (Read as 720 ft/s times the throttle, every bend was taken 70-100 ft/s under the pace its
// roll limit allows, and the pack fell behind.)
struct Settle
{
    float throttle, speed;
};
constexpr Settle kSettleStraight[] = {{0, 0},      {0.45f, 220}, {0.49f, 236}, {0.51f, 310},
                                      {0.6f, 360}, {0.62f, 480}, {0.7f, 507},  {1, 720}};
constexpr Settle kSettleBend[] = {{0, 0}, {0.4f, 170}, {0.5f, 250}, {0.6f, 335}, {0.7f, 400}, {1, 620}};
// How far ahead a bend can slow the trucks: the road over which the top speed is shed at kLiftDecel.
constexpr float kPaceReach = kPaceTopSpeed * kPaceTopSpeed / (2 * kLiftDecel);
// The road either side of a shortcut's fork and join (feet) on which every truck holds the middle of the
// road: a truck sent to a bend's inside or spread to a side there can meet the wall between the two roads.
constexpr float kForkReach = 300;
// The speed the fastest truck settles at on a throttle (0..1), straight or in a bend.
float SettleSpeed(float throttle, bool bend);
// The throttle level of a hint (1..30) that holds the fastest truck to pace ft/s: the highest whose throttle,
// as the computer drivers make it of the level at that speed, settles the truck no faster (straight or in a
// bend; the lowest level where even that is too fast); 0 (full throttle) at the top speed.
uint8_t PaceThrottle(float pace, bool bend = false);
// The hints of every sector of the layout on a road of that grip (the track's surfaces' friction scale).
std::vector<Pace> PaceHints(const Layout& l, float grip = 1);
// The path network of the layout: one path sector per world sector, the loop first, each shortcut a branch,
// with the pace hints for a road of that grip.
pathgen::Network Path(const Layout& l, float grip = 1);
// The display lists of each sector: [0] looking forward, [1] looking back; each the sector first, then the
// sectors seen from it within sight (walls of kSightHeight and over block the view), nearest first.
std::vector<std::array<std::vector<int>, 2>> DisplayLists(const Layout& l, float sight);

// Writing ------------------------------------------------------------------------------------------------

// Byte positions in a written world block.
struct BlockLayout
{
    uint32_t sectors = 0, edges = 0, connections = 0, tripwires = 0, fog = 0, instances = 0;
    uint32_t sectorCount = 0, edgeCount = 0, connectionCount = 0, instanceCount = 0;
    meshgen::Layout mesh;
    pathgen::Layout path;
    uint32_t collisionTris = 0;
};

// The collision surface of the layout: every floor, the gores' among them, and every wall to its full height,
// each of its surface type (with the default surfaces, the type of the same kind among them).
collgen::Surface Collision(const Layout& l, bool defaultSurfaces = false);
// The terrain mesh of the layout as the world block draws it, a group per sector: floors, walls, roofs, the
// ground beyond the walls, the gores, scenery and lamps.
meshgen::Mesh Terrain(const Track& t, const Layout& l);
// Writes the track's world block as object name (an H name) with its start gantry; the textures it names
// must be in the archive already. Throws std::invalid_argument as Lay does.
BlockLayout WriteWorld(r2gen::Archive& archive, const std::string& name, const Track& t);
// Writes the track letter's surfaces ("D" letter "TSURFACE0", none for '_', whose name is the default
// surfaces'), checkpoints ("D" letter "TCHECKPT0") and cameras ("D_TRAKCAM_" letter, "D_" letter "CONFINE1",
// "D_" letter "SPRINGC1").
void WriteLetter(r2gen::Archive& archive, const Track& t, const Layout& l);
// The track a track entry wrote under a world block's name (its mirror's too), for the entries that follow
// it; null when none did.
const Track* Described(const std::string& name);
// The archive builder's track entry: the description, its mirror when named, and the letter's records.
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// The archive builder's sound list entry: "soundlist NAME files=A,B music=ID:VOL:PITCH:PRIORITY,..
// [voices=...]", a track's sound list.
void MakeSoundList(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace trackgen
