// Track generator, the description: the track and sound list entries read into a track and its records.
//
// Track generator, the description: the archive builder's track and sound list entries read into a track, its
// mirror, and the track letter's tagged records (surfaces, checkpoints, cameras, sound lists).
#include "tools/trackgen.h"

#include "vornt/base/xmath.h"
#include "tools/trackgen_particles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace trackgen
{
namespace
{
using r2gen::DescError;
using r2gen::DescLine;
using r2gen::Params;

// A lap's checkpoint time allows for this many feet a second, about three fifths of race pace, and at least
// kMinLapSeconds on a short track.
constexpr float kLapSpeed = 250;
constexpr uint32_t kMinLapSeconds = 40;

// clang-format off
const struct { const char* name; Surface kind; bool road, wall; } kKinds[] = {
    {"asphalt", kAsphalt, true,  false}, {"dirt",   kDirt,   true,  false}, {"mud",    kMud,    true,  false},
    {"gravel",  kGravel,  true,  false}, {"water",  kWater,  true,  false}, {"wall",   kWall,   false, true},
    {"fence",   kFence,   false, true},  {"rock",   kRock,   false, true},  {"tunnel", kTunnel, false, true},
    {"booster", kBooster, true,  false}, {"plate",  kPlate,  true,  false},
};
const char* const kRoleKeys[kRoles] = {
    "road", "dirt", "mud", "gravel", "water", "ramp", "wall", "rock", "fence", "ground", "foliage", "bark", "banner",
};
// clang-format on

Surface KindOf(const std::string& word, bool wall, const std::string& where)
{
    for (const auto& k : kKinds)
        if (word == k.name && (wall ? k.wall : k.road))
            return k.kind;
    throw DescError(where, wall ? "walls are wall, fence, rock or tunnel"
                                : "a road is asphalt, dirt, mud, gravel, water, booster or plate");
}

// left, right or both: which sides.
void Sides(const std::string& word, bool& left, bool& right, const std::string& where)
{
    if (word != "left" && word != "right" && word != "both")
        throw DescError(where, "a side is left, right or both");
    left = word != "right";
    right = word != "left";
}

float Number(const DescLine& l, size_t i)
{
    return (float)r2gen::ParseNumber(l.words[i], l.where);
}

Stretch StretchOf(const DescLine& l, size_t i)
{
    return {Number(l, i), Number(l, i + 1)};
}

// The words a body line must have before its parameters.
void Needs(const DescLine& l, size_t words, const char* form)
{
    if (l.words.size() < words)
        throw DescError(l.where, std::string("the line is ") + form);
}

std::array<float, 3> Colour(const Params& p, const std::string& key, std::array<float, 3> otherwise)
{
    if (!p.has(key))
        return otherwise;
    std::vector<double> c = p.numbers(key);
    if (c.size() != 3 || std::any_of(c.begin(), c.end(), [](double v) { return v < 0 || v > 1; }))
        throw DescError(p.where(), key + " is three values 0-1");
    return {(float)c[0], (float)c[1], (float)c[2]};
}

// Where the description's drawing is put in the world: scaled by scale about point 0 (about the origin
// without a lap line), then, with a lap line, point 0 moved to it at its height and the loop turned so that
// it runs along the heading there (degrees from +z toward +x).
struct Placing
{
    float scale = 1;
    bool lapLine = false;
    std::array<float, 3> at{};
    float heading = 0;
};

// Places the drawn track: its points and the shortcuts' ways moved and turned, its heights shifted; the feet
// between scenery and lamps grow with the scale, so that a track keeps its count of them.
void Place(Track& t, const Placing& p, bool sectorGiven)
{
    if (!sectorGiven)
        t.sectorLength *= p.scale;
    for (Scenery& s : t.scenery)
        s.every *= p.scale;
    for (Walls& w : t.walls)
        w.lamps *= p.scale;
    const size_t n = t.points.size();
    if (n < 3)
        return;
    const ControlPoint first = t.points[0];
    float turn = 0, h = 0;
    std::array<float, 2> origin{0, 0}, to{0, 0};
    if (p.lapLine)
    {
        // The centre line's direction at point 0 runs from the point before it to the one after.
        const float dx = t.points[1].x - t.points[n - 1].x, dz = t.points[1].z - t.points[n - 1].z;
        const float want = p.heading * 3.14159265358979f / 180;
        turn = xmath_atan2f(xmath_cosf(want), xmath_sinf(want)) - xmath_atan2f(dz, dx);
        origin = {first.x, first.z};
        to = {p.at[0], p.at[2]};
        h = p.at[1] - first.height;
    }
    const float c = xmath_cosf(turn), s = xmath_sinf(turn);
    auto move = [&](float& x, float& z)
    {
        const float u = (x - origin[0]) * p.scale, v = (z - origin[1]) * p.scale;
        x = to[0] + c * u - s * v;
        z = to[1] + s * u + c * v;
    };
    for (ControlPoint& q : t.points)
    {
        move(q.x, q.z);
        q.height += h;
    }
    for (Shortcut& sc : t.shortcuts)
        for (auto& v : sc.via)
            move(v[0], v[1]);
}

Track Read(const r2gen::Entry& e, std::string& mirror)
{
    Params head(e.head, 2);
    Track t;
    const std::string letter = head.text("letter");
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z') || letter[0] == '_'))
        throw DescError(e.head.where, "letter is one capital letter or _");
    t.letter = letter[0];
    mirror = head.text("mirror", "");
    t.sectorLength = (float)head.number("sector", t.sectorLength);
    t.width = (float)head.number("width", t.width);
    t.wallHeight = (float)head.number("wallheight", t.wallHeight);
    t.ground = KindOf(head.text("ground", "asphalt"), false, e.head.where);
    t.grip = (float)head.number("grip", t.grip);
    const bool sectorGiven = head.has("sector");
    Placing placing;
    placing.scale = (float)head.number("scale", 1);
    if (head.has("lapline"))
    {
        const std::vector<double> at = head.numbers("lapline");
        if (at.size() != 3)
            throw DescError(e.head.where, "lapline is X,Y,Z");
        placing.lapLine = true;
        placing.at = {(float)at[0], (float)at[1], (float)at[2]};
        placing.heading = (float)head.number("heading", 0);
    }
    else if (head.has("heading"))
        throw DescError(e.head.where, "a heading turns the track about its lap line: it needs lapline=");
    head.finish();
    if (!(t.grip > 0.2f && t.grip < 2))
        throw DescError(e.head.where, "grip lies between 0.2 and 2");
    if (!(placing.scale >= 0.1f && placing.scale <= 20))
        throw DescError(e.head.where, "scale lies between 0.1 and 20");
    bool textures = false;
    for (const DescLine& l : e.body)
    {
        const std::string& what = l.words[0];
        if (what == "point")
        {
            Needs(l, 3, "point X Z [width=] [bank=] [height=]");
            Params p(l, 3);
            t.points.push_back({Number(l, 1), Number(l, 2), (float)p.number("width", 0),
                                (float)p.number("bank", 0), (float)p.number("height", 0)});
            p.finish();
        }
        else if (what == "zone")
        {
            Needs(l, 4, "zone FROM TO KIND");
            Params(l, 4).finish();
            t.zones.push_back({StretchOf(l, 1), KindOf(l.words[3], false, l.where)});
        }
        else if (what == "walls")
        {
            Needs(l, 5, "walls FROM TO SIDE KIND [height=] [lamps=]");
            Walls w;
            w.at = StretchOf(l, 1);
            Sides(l.words[3], w.left, w.right, l.where);
            w.kind = KindOf(l.words[4], true, l.where);
            Params p(l, 5);
            w.height = (float)p.number("height", 0);
            w.lamps = (float)p.number("lamps", 0);
            p.finish();
            if (w.kind == kTunnel && !(w.left && w.right))
                throw DescError(l.where, "a tunnel has walls on both sides");
            t.walls.push_back(w);
        }
        else if (what == "jump")
        {
            Needs(l, 2, "jump AT [height=] [ramp=]");
            Jump j;
            j.at = Number(l, 1);
            Params p(l, 2);
            j.height = (float)p.number("height", j.height);
            j.ramp = (float)p.number("ramp", j.ramp);
            p.finish();
            if (!(j.height > 0 && j.height <= 20 && j.ramp >= 20))
                throw DescError(l.where, "a jump is 0-20 ft high with a ramp of at least 20 ft");
            t.jumps.push_back(j);
        }
        else if (what == "shortcut")
        {
            Needs(l, 4, "shortcut FROM TO SIDE [width=] via=X,Z,...");
            Shortcut s;
            s.at = StretchOf(l, 1);
            bool right;
            Sides(l.words[3], s.left, right, l.where);
            if (s.left == right)
                throw DescError(l.where, "a shortcut leaves on the left or the right");
            Params p(l, 4);
            s.width = (float)p.number("width", s.width);
            std::vector<double> via = p.has("via") ? p.numbers("via") : std::vector<double>{};
            p.finish();
            if (via.size() % 2)
                throw DescError(l.where, "via is pairs of X,Z");
            for (size_t i = 0; i < via.size(); i += 2)
                s.via.push_back({(float)via[i], (float)via[i + 1]});
            t.shortcuts.push_back(s);
        }
        else if (what == "scenery")
        {
            Needs(l, 5, "scenery KIND FROM TO SIDE [every=] [offset=] [size=]");
            Scenery s;
            s.kind = l.words[1];
            s.at = StretchOf(l, 2);
            Sides(l.words[4], s.left, s.right, l.where);
            Params p(l, 5);
            s.every = (float)p.number("every", s.every);
            s.offset = (float)p.number("offset", s.offset);
            s.size = (float)p.number("size", s.size);
            p.finish();
            static const char* const kScenery[] = {"tree", "rock", "post", "lamp", "tower", "tyres"};
            if (std::find(std::begin(kScenery), std::end(kScenery), s.kind) == std::end(kScenery))
                throw DescError(l.where, "scenery is tree, rock, post, lamp, tower or tyres");
            t.scenery.push_back(s);
        }
        else if (what == "stack")
        {
            Needs(l, 3, "stack AT SIDE [offset=] [height=]");
            Stack st;
            st.at = Number(l, 1);
            bool right;
            Sides(l.words[2], st.left, right, l.where);
            if (st.left == right)
                throw DescError(l.where, "a smoke stack stands on the left or the right");
            Params p(l, 3);
            st.offset = (float)p.number("offset", st.offset);
            st.height = (float)p.number("height", st.height);
            p.finish();
            t.stacks.push_back(st);
        }
        else if (what == "textures")
        {
            Params p(l, 1);
            for (int r = 0; r < kRoles; r++)
                t.textures[(size_t)r] = p.text(kRoleKeys[r]);
            p.finish();
            // The ground, the walls and the start banner are seen far off, minified: without mip levels
            // their fine patterns break into moire stripes.
            for (Role r : {kRoadTex, kDirtTex, kGravelTex, kWallTex, kRockTex, kGroundTex, kBannerTex})
                if (t.textures[(size_t)r].empty() || t.textures[(size_t)r][0] != 'M')
                    throw DescError(l.where, std::string("the ") + kRoleKeys[r] + " texture " +
                                                 t.textures[(size_t)r] +
                                                 " is seen far off: it needs mip levels (an M name)");
            textures = true;
        }
        else if (what == "fog")
        {
            Params p(l, 1);
            t.fogColour = Colour(p, "colour", t.fogColour);
            t.fogNear = (float)p.number("near", t.fogNear);
            t.fogFar = (float)p.number("far", t.fogFar);
            p.finish();
            if (!(t.fogNear >= 0 && t.fogFar > t.fogNear + 10))
                throw DescError(l.where, "the fog's far distance lies beyond its near one");
        }
        else if (what == "light")
        {
            Params p(l, 1);
            t.ambient = Colour(p, "ambient", t.ambient);
            t.groundLight = Colour(p, "ground", t.ambient);
            t.lampColour = Colour(p, "lamp", t.lampColour);
            t.lampRadius = (float)p.number("radius", t.lampRadius);
            p.finish();
        }
        else if (what == "water")
            ReadWater(l, t.water);
        else
            throw DescError(l.where, "unknown line " + what);
    }
    if (!textures)
        throw DescError(e.head.where, "a track needs its textures line");
    Place(t, placing, sectorGiven);
    return t;
}

// The sound keys of track surface n: its roll, slide or skid, peel-out and wall scrape samples (the general
// bank DG_SOUND300) with their thresholds, and a scraping wall's four impacts; 0 is no sound.
static void _SurfaceSounds(r2gen::Tagged& tag, size_t n)
{
    enum : uint32_t
    {
        DIRT = 0x524F4C31,
        GRAVEL = 0x524F4C32,
        ROAD = 0x524F4C33,
        WATER = 0x524F4C34
    };
    enum : uint32_t
    {
        SLIDE = 0x534C4431,
        SKID = 0x534B4431,
        PEEL = 0x50454C31,
        SCRAPE = 0x53435231
    };
    // clang-format off
    static const struct { uint32_t roll, pitch, slide, skid, peel, scrape; } kSounds[20] = {
        { ROAD,   110, 0,     SKID, SKID, 0      }, // 20 asphalt
        { DIRT,   115, SLIDE, 0,    PEEL, 0      }, // 21 dirt
        { DIRT,   90,  SLIDE, 0,    PEEL, 0      }, // 22 mud
        { GRAVEL, 110, SLIDE, 0,    PEEL, 0      }, // 23 gravel
        { WATER,  110, SLIDE, 0,    0,    0      }, // 24 water
        { ROAD,   130, 0,     SKID, SKID, 0      }, // 25 ramp
        { 0,      0,   0,     0,    0,    SCRAPE }, // 26 walls
        { 0,      0,   0,     0,    0,    SCRAPE }, // 27 fences
        { 0,      0,   0,     0,    0,    0      }, // 28 rock faces, silent
        { 0,      0,   0,     0,    0,    SCRAPE }, // 29 tunnel walls
        { DIRT,   125, SLIDE, 0,    PEEL, 0      }, // 30 grass
        { DIRT,   100, SLIDE, 0,    PEEL, 0      }, // 31 sand
        { DIRT,   130, SLIDE, 0,    PEEL, 0      }, // 32 snow
        { ROAD,   100, 0,     SKID, 0,    0      }, // 33 ice
        { ROAD,   120, 0,     SKID, SKID, 0      }, // 34 booster
        { ROAD,   160, 0,     SKID, SKID, 0      }, // 35 metal plate
        { ROAD,   140, 0,     SKID, SKID, 0      }, // 36 wooden bridge
        { 0,      0,   0,     0,    0,    SCRAPE }, // 37 tyre barriers
        { 0,      0,   0,     0,    0,    SCRAPE }, // 38 crowd barriers
        { 0,      0,   0,     0,    0,    0      }, // 39 below the track
    };
    // clang-format on
    const auto& k = kSounds[n];
    auto sound = [&](const std::string& key, uint32_t id, uint32_t vol, uint32_t pitch, uint32_t priority,
                     uint32_t deltaVol, uint32_t deltaPitch)
    {
        tag.i(key + "_ID", id)
            .i(key + "_VOL", vol)
            .i(key + "_PITCH", pitch)
            .i(key + "_PRIORITY", priority)
            .i(key + "_DELTA_VOL", deltaVol)
            .i(key + "_DELTA_PITCH", deltaPitch);
    };
    if (k.roll)
        sound("SOUND", k.roll, 35, k.pitch, 60, 145, 50);
    if (k.slide)
        sound("SLIDE_SOUND", k.slide, 70, 110, 80, 185, 40);
    if (k.skid)
        sound("SKID_SOUND", k.skid, 70, 118, 90, 185, 20);
    if (k.peel)
        sound("PEELOUT_SOUND", k.peel, 60, 115, 85, 195, 25);
    if (k.roll)
        tag.f("SLIDE_MIN_SLIDE", 0.35f)
            .f("SLIDE_MIN_SPEED", 0.05f)
            .f("SLIDE_MAX_SLIDE", 1)
            .f("SLIDE_OO_SLIDE_RANGE", 1 / 0.65f)
            .f("SKID_MIN_SLIDE", 0.25f)
            .f("SKID_MIN_SPEED", 0.05f)
            .f("SKID_OO_SKID_RANGE", 2)
            .f("PEELOUT_MIN_PEELOUT", 0.3f);
    if (k.scrape)
        sound("SCRAPE_SOUND", k.scrape, 90, 110, 100, 165, 60);
    // A wall's first touch: tap, knock, bang or crash by the hit's strength, silent below the first.
    // clang-format off
    static const struct { uint32_t id, vol, pitch, priority; float argument; } kImpacts[4] = {
        { 0x494D5730, 130, 128, 70,  0.03f },
        { 0x494D5731, 200, 124, 90,  0.1f  },
        { 0x494D5732, 235, 120, 110, 0.25f },
        { 0x494D5733, 255, 116, 130, 0.5f  },
    };
    // clang-format on
    if (k.scrape)
        for (int j = 0; j < 4; j++)
        {
            const std::string key = "IMPACT" + std::to_string(j) + "_SOUND";
            tag.i(key + "_ID", kImpacts[j].id)
                .i(key + "_VOL", kImpacts[j].vol)
                .i(key + "_PITCH", kImpacts[j].pitch)
                .i(key + "_PRIORITY", kImpacts[j].priority)
                .f(key + "_ARGUMENT", kImpacts[j].argument);
        }
}

// The track's 20 surface types: friction scaled by its grip; dust thrown up from the loose ones when a tyre
// lands, slides, locks or spins, spray from the water, smoke from sliding tyres on asphalt and from the
// booster strip, sparks when a tyre slides or locks on a metal plate.
r2gen::Tagged Surfaces(const Track& t)
{
    // Particle ids, from the generated world block's types.
    constexpr uint32_t kDust = 0x100, kMud = 0x101, kGravel = 0x102, kSpray = 0x104, kSnow = 0x105,
                       kSmoke = 0x106, kSparks = 0x107;
    // clang-format off
    // dust: thrown when the tyre lands or runs through water (slot 0); slide: when it locks (1), slides
    // (2) or spins (3).
    static const struct { uint32_t flags; float peak, slip, resistance, spray; uint32_t dust, slide; } kSurfaces[20] = {
        //   flags   peak  slip  drag   spray dust    slide
        {    0,      1.05f, 0.9f,  0.015f, 0,    0,      kSmoke  }, // 20 asphalt
        {    0,      0.9f,  0.72f, 0.035f, 1,    kDust,  kDust   }, // 21 dirt
        {    0x8,    0.68f, 0.5f,  0.09f,  1.6f, kMud,   kMud    }, // 22 mud
        {    0,      0.82f, 0.62f, 0.045f, 0.8f, kGravel, kGravel }, // 23 gravel
        {    0x4,    0.62f, 0.48f, 0.13f,  0,    kSpray, kSpray  }, // 24 a water crossing: spray
        {    0,      0.95f, 0.8f,  0.02f,  0,    0,      0       }, // 25 a jump's ramp
        {    0x10,   0.3f,  0.2f,  0,      0,    0,      0       }, // 26 walls
        {    0x10,   0.35f, 0.25f, 0,      0,    0,      0       }, // 27 fences on their barrier
        {    0x20,   0.4f,  0.3f,  0,      0,    0,      0       }, // 28 rock faces, silent
        {    0x10,   0.3f,  0.2f,  0,      0,    0,      0       }, // 29 tunnel walls
        {    0,      0.75f, 0.6f,  0.06f,  0.6f, kDust,  kDust   }, // 30 grass
        {    0,      0.7f,  0.55f, 0.08f,  1.2f, kDust,  kDust   }, // 31 sand
        {    0,      0.6f,  0.45f, 0.05f,  0.7f, kSnow,  kSnow   }, // 32 snow
        {    0,      0.25f, 0.15f, 0.004f, 0,    0,      0       }, // 33 ice
        {    0x40,   1,     0.85f, 0.01f,  0,    kSmoke, kSmoke  }, // 34 booster: smoke
        {    0,      0.85f, 0.7f,  0.01f,  0,    0,      kSparks }, // 35 metal plate: sparks
        {    0,      0.9f,  0.75f, 0.02f,  0,    0,      0       }, // 36 wooden bridge
        {    0x10,   0.5f,  0.4f,  0,      0,    0,      0       }, // 37 tyre barriers
        {    0x2010, 0.3f,  0.2f,  0,      0,    0,      0       }, // 38 crowd barriers: a fast hit crashes
        {    0x4000, 0,     0,     0,      0,    0,      0       }, // 39 below the track
    };
    // clang-format on
    r2gen::Tagged tag;
    auto spawn = [&tag](const std::string& slot, uint32_t id)
    {
        const bool sparks = id == kSparks; // small, bright, short-lived and falling
        tag.i(slot + "TYPEID", id)
            .i(slot + "FLAGS", 2)
            .f(slot + "VOLUME", 0.5f) // a particle a frame from about 1 ft a frame over the ground
            .str(slot + "VOLUME_FORMULA", "s")
            .f(slot + "SIZE", sparks ? 0.6f : 1.5f)
            .str(slot + "SIZE_FORMULA", "+r")
            .f(slot + "ALPHA", sparks ? 255 : 180)
            .f(slot + "UPWARD_PUSH", 0.3f)
            .str(slot + "UPWARD_PUSH_FORMULA", "p")
            .f(slot + "OUTWARD_PUSH", 0.5f)
            .str(slot + "OUTWARD_PUSH_FORMULA", "v")
            .f(slot + "DELTA_SIZE", sparks ? 0.01f : 0.08f)
            .f(slot + "DELTA_ALPHA", sparks ? -12 : -6)
            .i(slot + "LIFESPAN", sparks ? 16 : 30);
    };
    for (const auto& s : kSurfaces)
    {
        tag.record();
        if (s.flags)
            tag.i("FLAGS", s.flags);
        tag.f("PEAK_FRICTION", s.peak * t.grip)
            .f("SLIP_FRICTION", s.slip * t.grip)
            .f("RESISTANCE", s.resistance);
        if (s.spray > 0)
            tag.f("DIRT_SPRAY_SCALE", s.spray);
        if (s.flags & 0x40) // each tire on the strip pushes the truck on, up to 30 mph past its gear's top
            tag.f("BOOSTER_PATCH", 0.005f).f("BOOSTER_MAX_VEL", 30);
        if (s.dust)
            spawn("SPAWN_PARTICLE_", s.dust);
        if (s.slide)
            for (const char* slot : {"SPAWN1_PARTICLE_", "SPAWN2_PARTICLE_", "SPAWN3_PARTICLE_"})
                spawn(slot, s.slide);
        _SurfaceSounds(tag, (size_t)(&s - kSurfaces));
        SkidKeys(tag, (size_t)(&s - kSurfaces));
    }
    return tag;
}

// A track camera record: its name, tether, pitch and yaw, and where it looks.
void Camera(r2gen::Tagged& tag, const char* id, float length, float height, float angle, float offsetZ)
{
    tag.record()
        .str("CAMERA_ID", id)
        .f("TETHER_ELASTICITY", 0.075f)
        .f("TETHER_LENGTH", length)
        .f("ROLL_DAMPENING", 1)
        .f("POSITION_INTERPOLATION", 0.85f)
        .f("TARGET_INTERPOLATION", 0.85f)
        .f("POSITION_Y_INTERPOLATION", 0.7f)
        .f("TARGET_Y_INTERPOLATION", 0.7f)
        .f("ANGLE_INTERPOLATION", 0.75f)
        .f("ROLL_INTERPOLATION", 0.75f)
        .f("HEIGHT", height)
        .f("ANGLE", angle)
        .f("LOCAL_TETHER_X", 0)
        .f("LOCAL_TETHER_Y", 0)
        .f("LOCAL_TETHER_Z", 0)
        .f("LOCAL_OFFSET_X", 0)
        .f("LOCAL_OFFSET_Y", 0)
        .f("LOCAL_OFFSET_Z", offsetZ)
        .f("LOCAL_OFFSET_WEIGHT", 1)
        .f("LOOKAHEAD_POINT_WEIGHT", 0.5f)
        .f("LOOKAHEAD_DIST", 100)
        .f("LOOKAHEAD_BASE_DIST", 20)
        .i("LOOKAHEAD_TLPF", 2)
        .f("VELOCITY_LOOKAHEAD_DIST", 100)
        .f("VELOCITY_LOOKAHEAD_WEIGHT", 0);
}
} // namespace

Track Mirrored(const Track& t)
{
    Track m = t;
    for (ControlPoint& p : m.points)
        p.x = -p.x, p.bank = -p.bank;
    for (Walls& w : m.walls)
        std::swap(w.left, w.right);
    for (Shortcut& s : m.shortcuts)
    {
        s.left = !s.left;
        for (auto& v : s.via)
            v[0] = -v[0];
    }
    for (Scenery& s : m.scenery)
        std::swap(s.left, s.right);
    for (Stack& s : m.stacks)
        s.left = !s.left;
    MirrorWater(m.water);
    return m;
}

void WriteLetter(r2gen::Archive& archive, const Track& t, const Layout& l)
{
    const std::string letter(1, t.letter);
    // Track '_' reads "D_TSURFACE0", the default surfaces, as its own.
    if (t.letter != '_')
    {
        archive.tagged("D" + letter + "TSURFACE0", Surfaces(t));
        WriteSkidTextures(archive);
    }
    // The start, then three laps; the last record gives no time.
    const uint32_t lap = std::max((uint32_t)std::ceil(l.loopLength / kLapSpeed), kMinLapSeconds) + 5;
    r2gen::Tagged checkpoints;
    checkpoints.record().i("FLAGS", 0).i("TIME", lap + 20);
    checkpoints.record().i("FLAGS", 0).i("TIME", lap);
    checkpoints.record().i("FLAGS", 0).i("TIME", lap);
    checkpoints.record().i("FLAGS", 1).i("TIME", lap);
    archive.tagged("D" + letter + "TCHECKPT0", checkpoints);
    // The finish camera swings round in front of the truck; the others show the field from the side, from
    // behind and above, and from high over the track; wider tracks are watched from further away.
    const float reach = t.width / 40;
    r2gen::Tagged cameras;
    Camera(cameras, "GAMEOVER", 45 * reach, 12500, 32768, 10);
    Camera(cameras, "STARTLINE", 90 * reach, 11000, 0, 60);
    Camera(cameras, "FLYBY", 60 * reach, 13000, 16384, 15);
    Camera(cameras, "BLIMP", 200 * reach, 6000, 0, 40);
    archive.tagged("D_TRAKCAM_" + letter, cameras);
    r2gen::Tagged confine;
    for (int i = 0; i < 4; i++)
        confine.record()
            .i("FLAGS", 0)
            .f("Y_RESTORATION", 0.1f)
            .f("Y_ADDITIONAL", 2)
            .f("MAX_Y", t.wallHeight + 30)
            .f("BASE_CONFINEMENT_RADIUS", t.width / 2)
            .f("CONF_RAD_SPEED_SCALAR", 0.05f)
            .f("CONF_RAD_ANG_VEL_SCALAR", 0.02f)
            .f("PATH_LOOKAHEAD_DELTA", 40)
            .f("SPRINGINESS", 0.5f);
    archive.tagged("D_" + letter + "CONFINE1", confine);
    // One spring record per truck view: stiffer close up, softer far out.
    r2gen::Tagged springs;
    for (int i = 0; i < 4; i++)
        springs.record()
            .i("FLAGS", 0)
            .f("XZ_SPRING_TENSION", 140 - 15 * (float)i)
            .f("XZ_SPRING_DAMPER", 15)
            .f("XZ_SPRING_TENSION2", 0.2f)
            .f("Y_SPRING_TENSION", 90 - 10 * (float)i)
            .f("Y_SPRING_DAMPER", 15)
            .f("Y_SPRING_TENSION2", 0)
            .f("Y_SPRING_FALL_TENSION", 140)
            .f("Y_SPRING_FALL_DAMPER", 15)
            .f("Y_SPRING_FALL_TENSION2", 0)
            .f("LOOKAHEAD_FACTOR", 1.5f);
    archive.tagged("D_" + letter + "SPRINGC1", springs);
}

// The tracks written so far, by world block name.
static std::map<std::string, Track> s_described;

const Track* Described(const std::string& name)
{
    auto found = s_described.find(name);
    return found == s_described.end() ? nullptr : &found->second;
}

void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    std::string mirror;
    const Track t = Read(e, mirror);
    const std::string& name = e.name();
    if (name.size() != 11 || name[0] != 'H' || (!mirror.empty() && (mirror.size() != 11 || mirror[0] != 'H')))
        throw DescError(e.head.where, "world blocks have 11-character H names");
    try
    {
        WriteWorld(archive, name, t);
        s_described[name] = t;
        if (!mirror.empty())
        {
            WriteWorld(archive, mirror, Mirrored(t));
            s_described[mirror] = Mirrored(t);
        }
        WriteLetter(archive, t, Lay(t));
    }
    catch (const std::invalid_argument& x)
    {
        throw DescError(e.head.where, x.what());
    }
}

void MakeSoundList(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a sound list has no body lines");
    if (e.name()[0] != 'D')
        throw DescError(e.head.where, "a sound list's name begins with D");
    Params p(e.head, 2);
    auto split = [](const std::string& text, char by)
    {
        std::vector<std::string> parts(1);
        for (char c : text)
            if (c == by)
                parts.emplace_back();
            else
                parts.back().push_back(c);
        return parts;
    };
    const std::vector<std::string> files = split(p.text("files"), ',');
    const std::string music = p.text("music", ""), voices = p.text("voices", "");
    p.finish();
    r2gen::Tagged tag;
    tag.record().i("WHAT", 0).i("DATA1", (uint32_t)files.size());
    for (size_t i = 0; i < files.size(); i++)
    {
        if (!archive.find(files[i]))
            throw DescError(e.head.where, "the sample list " + files[i] + " is not made yet");
        tag.record().i("WHAT", 1).i("DATA1", (uint32_t)i).str("FILENAME", files[i]);
    }
    // Music (count 2, entries 4) and voices (3, 5): ID:VOLUME:PITCH:PRIORITY, numbered in turn.
    for (const auto& [list, what] : {std::pair{music, 2u}, std::pair{voices, 3u}})
    {
        const std::vector<std::string> sounds = list.empty() ? std::vector<std::string>{} : split(list, ',');
        tag.record().i("WHAT", what).i("DATA1", (uint32_t)sounds.size());
        for (size_t i = 0; i < sounds.size(); i++)
        {
            const std::vector<std::string> f = split(sounds[i], ':');
            if (f.size() != 4)
                throw DescError(e.head.where, "a sound is ID:VOLUME:PITCH:PRIORITY");
            uint32_t data = 0;
            for (int k = 0; k < 3; k++)
            {
                const uint32_t v = r2gen::ParseInteger(f[(size_t)k + 1], e.head.where);
                if (v > 255)
                    throw DescError(e.head.where, "volume, pitch and priority are 0-255");
                data |= v << (8 * k);
            }
            tag.record()
                .i("WHAT", what + 2)
                .i("DATA1", (uint32_t)i)
                .i("DATA3", r2gen::ParseInteger(f[0], e.head.where))
                .i("DATA4", (uint32_t)i + 1)
                .i("DATA5", data);
        }
    }
    archive.tagged(e.name(), tag);
}
} // namespace trackgen
