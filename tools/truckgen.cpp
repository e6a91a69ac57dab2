// Truck generator: the truck models built from extruded outlines, boxes and wheels, their animation data,
// sounds, cameras, shadow and flame frames, the shared tyre, mud and flame-trail textures, the prediction
// data's byte layout, and the archive builder's entries that make them.
#include "tools/truckgen.h"

#include "gamecore/track/trucks.h"
#include "vornt/base/xmath.h"
#include "platform/glide/glide.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <tuple>

namespace truckgen
{
namespace
{
using meshgen::Corner;
using meshgen::Group;
using meshgen::Material;
using meshgen::Mesh;
using meshgen::Triangle;
using meshgen::V3;

constexpr float kPi = 3.14159265f;
constexpr float kLowSwitchDistance = 150; // feet beyond which the low-detail companion is drawn
constexpr int kFullWheelSegments = 14, kLowWheelSegments = 8;
constexpr uint32_t kShadowWidth = 32, kShadowHeight = 64;
constexpr uint32_t kTireWidth = 64, kTireHeight = 16; // around the tread, across it
constexpr uint32_t kMudSide = 64, kFlameTrailSide = 32;
constexpr uint32_t kMudInfoId = 0x2000;       // the body's mud mapping, an extra-information record
constexpr float kMudUnmapped = 3.4028235e38f; // a mud-mapping record the mud pass skips
constexpr float kMudRepeat = 4;               // feet the mud texture spans once
constexpr float kBodyClearance =
    0.25f; // feet between the body's spheres and the ground at the wheels' highest

// Sample ids of the general engine bank: an engine family's three loops ("ENA1".."ENC3"), the nitro burst,
// two suspension thumps, and the two crashes of the impacts bank.
constexpr uint32_t kEngineIdBase = 0x454E4131;
constexpr uint32_t kNitroId = 0x4E495452;
constexpr uint32_t kThumpIds[2] = {0x53484B31, 0x53484B32};
constexpr uint32_t kCrashIds[2] = {0x82CCD5DC, 0xFFE89DBF};

// The materials of a model, in this order.
enum Mat
{
    kBody,
    kTrim,
    kGlass,
    kFrame,
    kChrome,
    kTread,
    kHub,
    kHeadlamp,
    kTaillamp,
    kMatCount
};

V3 Add(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

V3 Sub(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 Unit(V3 a)
{
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{};
}

// A flat triangle facing outward (its corners reordered when they wind the other way).
void Face(Group& g, int material, V3 a, V3 b, V3 c, V3 outward)
{
    V3 n = Unit(outward);
    Triangle t{material, {Corner{a, n, 0, 0}, Corner{b, n, 0, 0}, Corner{c, n, 0, 0}}};
    if (Dot(Cross(Sub(b, a), Sub(c, a)), outward) < 0)
        std::swap(t.c[1], t.c[2]);
    g.tris.push_back(t);
}

void Quad(Group& g, int material, V3 a, V3 b, V3 c, V3 d, V3 outward)
{
    Face(g, material, a, b, c, outward);
    Face(g, material, a, c, d, outward);
}

// A convex outline in the (z, y) plane, listed round its edge, drawn out across x from x0 to x1.
void Extrude(Group& g, int material, const std::vector<std::array<float, 2>>& outline, float x0, float x1)
{
    float cz = 0, cy = 0;
    for (auto [z, y] : outline)
        cz += z / (float)outline.size(), cy += y / (float)outline.size();
    for (size_t i = 1; i + 1 < outline.size(); i++)
        for (float x : {x0, x1})
            Face(g, material, {x, outline[0][1], outline[0][0]}, {x, outline[i][1], outline[i][0]},
                 {x, outline[i + 1][1], outline[i + 1][0]}, {x == x0 ? -1.0f : 1.0f, 0, 0});
    for (size_t i = 0; i < outline.size(); i++)
    {
        auto [za, ya] = outline[i];
        auto [zb, yb] = outline[(i + 1) % outline.size()];
        // Outward: across the edge, away from the outline's middle.
        V3 out{0, za - zb, yb - ya};
        if (out.y * ((ya + yb) / 2 - cy) + out.z * ((za + zb) / 2 - cz) < 0)
            out = {0, -out.y, -out.z};
        Quad(g, material, {x0, ya, za}, {x1, ya, za}, {x1, yb, zb}, {x0, yb, zb}, out);
    }
}

void Box(Group& g, int material, V3 lo, V3 hi)
{
    meshgen::AddBox(g, material, {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)},
                    {std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)});
}

Material Flat(Colour c, uint32_t id, float shininess = 0)
{
    Material m;
    m.red = c.r, m.green = c.g, m.blue = c.b;
    m.id = id;
    m.shininess = shininess;
    m.shinyStrength = shininess > 0 ? 0.5f : 0;
    return m;
}

Colour Scaled(Colour c, float k, Colour plus = {0, 0, 0})
{
    return {std::min(1.0f, c.r * k + plus.r), std::min(1.0f, c.g * k + plus.g),
            std::min(1.0f, c.b * k + plus.b)};
}

// Where the body's parts stand, from the truck's numbers.
struct Frame
{
    float w;                 // the body's half width
    float floor, top, roof;  // heights: the body's floor, the hood, the cab's roof
    float front, back;       // the body's ends along z
    float cabFront, cabBack; // the cab's ends
    float wheelTop;          // the highest wheel top
};

Frame FrameOf(const Truck& t)
{
    Frame f;
    float outer = 0, wheelY = 0, front = -1e9f, back = 1e9f;
    f.wheelTop = -1e9f;
    for (const Wheel& w : t.wheels)
    {
        outer = std::max(outer, std::fabs(w.x));
        wheelY += w.y / 4;
        f.wheelTop = std::max(f.wheelTop, w.y + w.radius);
        front = std::max(front, w.z + w.radius);
        back = std::min(back, w.z - w.radius);
    }
    f.w = t.width > 0 ? t.width : outer - 1.4f;
    f.floor = wheelY + t.ride;
    f.top = f.floor + t.height;
    f.roof = f.top + t.cabHeight;
    f.front = front + t.nose;
    f.back = back - t.tail;
    f.cabFront = t.cabFront;
    f.cabBack = t.style == Style::kWagon ? f.back + 0.6f : t.cabBack;
    return f;
}

// The highest the bottom of a tyre's contact reaches with its wheel pushed up as far as the suspension lets
// it (the physics' tyre sphere reaches 0.95 of the radius below the wheel's centre).
float TyreReach(const Truck& t)
{
    float reach = -1e9f;
    for (const Wheel& w : t.wheels)
        reach = std::max(reach, w.y + std::max(w.up, w.down) - 0.95f * w.radius);
    return reach;
}

// Where the exhaust stacks end (their flames start there): behind the cab, or over a buggy's engine.
std::array<V3, 2> StackTips(const Truck& t, const Frame& f)
{
    float x = f.w - 0.7f;
    float z = t.style == Style::kBuggy ? f.back + 1.4f : f.cabBack - 0.6f;
    float y = (t.style == Style::kBuggy ? f.top : f.roof) + 1.2f;
    return {V3{-x, y, z}, V3{x, y, z}};
}

// The cab: a lower part in the body colour, a band of glass under the roof, the windshield leaning back.
void AddCab(Group& g, const Truck& t, const Frame& f, float roof)
{
    const float lean = 0.35f * (roof - f.top), belt = f.top + 0.3f * (roof - f.top);
    const float glassTop = roof - 0.6f;
    auto at = [&](float y) { return f.cabFront - lean * (y - f.top) / (roof - f.top); };
    Extrude(g, kBody, {{f.cabBack, f.floor}, {f.cabFront, f.floor}, {at(belt), belt}, {f.cabBack, belt}},
            -f.w, f.w);
    Extrude(g, kGlass, {{f.cabBack, belt}, {at(belt), belt}, {at(glassTop), glassTop}, {f.cabBack, glassTop}},
            -f.w + 0.15f, f.w - 0.15f);
    Extrude(g, t.style == Style::kWagon ? kTrim : kBody,
            {{f.cabBack, glassTop}, {at(glassTop), glassTop}, {at(roof), roof}, {f.cabBack, roof}}, -f.w,
            f.w);
}

// A buggy's roll cage: four posts and the bars over them.
void AddCage(Group& g, const Frame& f)
{
    const float r = 0.18f, x = f.w - 0.3f;
    for (float sx : {-x, x})
        for (float z : {f.cabFront, f.cabBack})
            Box(g, kTrim, {sx - r, f.top, z - r}, {sx + r, f.roof, z + r});
    for (float z : {f.cabFront, f.cabBack})
        Box(g, kTrim, {-x - r, f.roof - r, z - r}, {x + r, f.roof, z + r});
    for (float sx : {-x, x})
        Box(g, kTrim, {sx - r, f.roof - r, f.cabBack}, {sx + r, f.roof, f.cabFront});
    Box(g, kFrame, {-1.2f, f.floor, f.cabBack + 0.4f}, {1.2f, f.top + 1.2f, f.cabFront - 0.6f}); // the seat
}

// The body group: frame, hood, cab, bed or engine, and at full detail bumpers, fenders, lamps and stacks.
void AddBody(Group& g, const Truck& t, const Frame& f, bool full, float roof)
{
    Box(g, kFrame, {-0.6f * f.w, f.floor - 1.0f, f.back + 1.0f}, {0.6f * f.w, f.floor, f.front - 1.0f});
    const float hoodTop = t.style == Style::kBuggy ? f.floor + 0.6f * (f.top - f.floor) : f.top;
    Extrude(g, kBody,
            {{f.cabFront, f.floor},
             {f.front, f.floor},
             {f.front, hoodTop - 0.7f},
             {f.front - 1.2f, hoodTop},
             {f.cabFront, hoodTop}},
            -f.w, f.w);
    if (t.style == Style::kBuggy)
    {
        Extrude(g, kBody, {{f.back, f.floor}, {f.cabBack, f.floor}, {f.cabBack, hoodTop}, {f.back, hoodTop}},
                -f.w, f.w);
        Box(g, kChrome, {-1.6f, hoodTop, f.back + 0.6f},
            {1.6f, f.top + 0.6f, f.cabBack - 0.4f}); // the engine
        AddCage(g, f);
    }
    else
    {
        AddCab(g, t, f, roof);
        if (t.style != Style::kWagon)
        {
            // The open bed: its floor, two sides and the tailgate.
            Box(g, kBody, {-f.w, f.floor, f.back}, {f.w, f.floor + 0.5f, f.cabBack});
            for (float s : {-1.0f, 1.0f})
                Box(g, kBody, {s * f.w, f.floor + 0.5f, f.back}, {s * (f.w - 0.35f), f.top, f.cabBack});
            Box(g, kTrim, {-f.w + 0.35f, f.floor + 0.5f, f.back},
                {f.w - 0.35f, f.top - 0.2f, f.back + 0.35f});
        }
    }
    if (t.style == Style::kHotRod)
    {
        const float z = 0.5f * (f.front + f.cabFront);
        Box(g, kChrome, {-1.1f, hoodTop, z - 1.4f}, {1.1f, hoodTop + 1.3f, z + 1.4f}); // the blower
        Box(g, kFrame, {-0.8f, hoodTop + 1.3f, z - 1.0f}, {0.8f, hoodTop + 2.0f, z + 0.6f});
    }
    if (!full)
        return;
    for (const Wheel& w : t.wheels)
    {
        // A fender arching over each wheel.
        const float s = w.x < 0 ? -1.0f : 1.0f, in = std::fabs(w.x) - 0.5f * w.width - 0.1f;
        const float y = std::max(w.y + w.radius + 0.25f, f.floor + 0.2f);
        Box(g, kTrim, {s * std::min(in, f.w), y, w.z - 0.9f * w.radius},
            {s * (std::fabs(w.x) + 0.5f * w.width + 0.15f), y + 0.35f, w.z + 0.9f * w.radius});
    }
    Box(g, kTrim, {-f.w - 0.3f, f.floor - 0.6f, f.front}, {f.w + 0.3f, f.floor + 0.4f, f.front + 0.6f});
    Box(g, kTrim, {-f.w - 0.3f, f.floor - 0.6f, f.back - 0.6f}, {f.w + 0.3f, f.floor + 0.4f, f.back});
    for (float s : {-1.0f, 1.0f})
    {
        const float x = s * (f.w - 0.9f);
        Box(g, kHeadlamp, {x - 0.45f, hoodTop - 1.2f, f.front},
            {x + 0.45f, hoodTop - 0.75f, f.front + 0.12f});
        Box(g, kTaillamp, {x - 0.4f, f.top - 0.9f, f.back - 0.12f}, {x + 0.4f, f.top - 0.5f, f.back});
    }
    for (V3 tip : StackTips(t, f))
        meshgen::AddCylinder(g, kChrome, kFrame, {tip.x, tip.y - 2.4f, tip.z}, 0.3f, 2.4f, 8);
}

std::vector<Material> Materials(const Truck& t, const Paint& p, bool wreck)
{
    const Colour soot{0.10f, 0.07f, 0.05f};
    auto paint = [&](Colour c) { return wreck ? Scaled(c, 0.25f, soot) : c; };
    std::vector<Material> m(kMatCount);
    m[kBody] = Flat(paint(p.body), 0, 0.6f);
    m[kTrim] = Flat(paint(p.trim), 0, 0.4f);
    m[kGlass] = Flat(wreck ? Colour{0.05f, 0.05f, 0.05f} : Colour{0.16f, 0.22f, 0.30f}, 1, 0.9f);
    m[kFrame] = Flat({0.16f, 0.16f, 0.17f}, 0);
    m[kChrome] = Flat(paint({0.80f, 0.80f, 0.84f}), 2, 0.9f);
    m[kTread] = Flat(wreck ? Colour{0.35f, 0.35f, 0.35f} : Colour{1, 1, 1}, 0);
    m[kTread].flags = meshgen::kTextured;
    m[kTread].texture = t.tire;
    m[kHub] = Flat(paint(p.trim), 0, 0.5f);
    m[kHeadlamp] = Flat(wreck ? soot : Colour{1.0f, 0.97f, 0.80f}, 3);
    m[kTaillamp] = Flat(wreck ? soot : Colour{0.95f, 0.10f, 0.08f}, 4);
    if (!wreck)
        m[kHeadlamp].flags = m[kTaillamp].flags = meshgen::kFullBright;
    return m;
}

void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::invalid_argument(what);
}

void CheckTruck(const Truck& t)
{
    Check(t.stem.size() == 6, "a truck's stem is six characters: " + t.stem);
    Check(t.flame.size() == 3, "a truck's flame letters are three: " + t.flame);
    Check(t.tire.size() == 11 && t.tire[9] >= 'A' && t.tire[9] <= 'J',
          "a tyre texture is 11 characters with character 9 in A-J: " + t.tire);
    Check(!t.paints.empty() && t.paints.size() <= 10, "a truck has 1-10 paints");
    Check(t.engine >= 0 && t.engine <= 2, "engine families are 0-2");
    for (int n = 0; n < 4; n++)
    {
        const Wheel& w = t.wheels[(size_t)n];
        Check(w.radius > 0 && w.width > 0 && w.up >= 0 && w.down >= 0,
              "wheel radius and width are above 0, travel at least 0");
        Check((n == 1 || n == 2) == (w.x > 0) && (n < 2) == (w.z > 0),
              "wheels 0, 1 are in front, 1, 2 on +x");
    }
    Frame f = FrameOf(t);
    Check(f.w > 0.5f && t.height > 0.5f && t.cabHeight > 0.9f, "the body has room");
    Check(f.back < f.cabBack && f.cabBack < f.cabFront && f.cabFront < f.front - 1.2f,
          "the cab stands between the body's ends, behind the hood");
}

// A texel of ARGB 4444 from parts 0..1.
uint32_t Argb4444(float a, float r, float g, float b)
{
    auto q = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 15.0f); };
    return q(a) << 12 | q(r) << 8 | q(g) << 4 | q(b);
}

uint32_t Rgb565(float r, float g, float b)
{
    auto q = [](float v, float n) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * n); };
    return q(r, 31) << 11 | q(g, 63) << 5 | q(b, 31);
}

// A value 0..1 hashed from whole numbers: the same for the same arguments on every run.
float Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (float)(h & 0xFFFF) / 65535.0f;
}

// Smooth value noise of a tiling grid of cells cells across.
float Noise(float x, float y, uint32_t cells, uint32_t seed)
{
    float fx = x * (float)cells, fy = y * (float)cells;
    uint32_t x0 = (uint32_t)std::floor(fx), y0 = (uint32_t)std::floor(fy);
    float ux = fx - (float)x0, uy = fy - (float)y0;
    ux = ux * ux * (3 - 2 * ux), uy = uy * uy * (3 - 2 * uy);
    auto at = [&](uint32_t i, uint32_t j) { return Hash((x0 + i) % cells, (y0 + j) % cells, seed); };
    return (at(0, 0) * (1 - ux) + at(1, 0) * ux) * (1 - uy) + (at(0, 1) * (1 - ux) + at(1, 1) * ux) * uy;
}

// How much tread lug covers a point of a tyre (u around, v across, both 0..1) for each pattern.
float Lug(int pattern, float u, float v)
{
    const float c = std::fabs(v - 0.5f); // from the tread's middle
    switch (pattern)
    {
        case 0: // chevrons
            return std::fmod(u * 12 + c * 2.4f, 1.0f) < 0.45f ? 1.0f : 0.0f;
        case 1: // blocks in two staggered rows
            return std::fmod(u * 10 + (v < 0.5f ? 0 : 0.5f), 1.0f) < 0.55f && c > 0.06f ? 1.0f : 0.0f;
        case 2: // diagonal bars
            return std::fmod(u * 9 + v * 0.8f, 1.0f) < 0.4f ? 1.0f : 0.0f;
        default: // paddles straight across
            return std::fmod(u * 8, 1.0f) < 0.3f ? 1.0f : 0.0f;
    }
}

Paint ParsePaint(const std::string& word, const std::string& where)
{
    auto colour = [&](const std::string& hex)
    {
        uint32_t v = r2gen::ParseInteger("0x" + hex, where);
        if (hex.size() != 6)
            throw r2gen::DescError(where, "a colour is six hexadecimal digits: \"" + hex + "\"");
        return Colour{(float)(v >> 16 & 255) / 255, (float)(v >> 8 & 255) / 255, (float)(v & 255) / 255};
    };
    size_t slash = word.find('/');
    if (slash == std::string::npos)
        throw r2gen::DescError(where, "a paint is BODY/TRIM: \"" + word + "\"");
    return {colour(word.substr(0, slash)), colour(word.substr(slash + 1))};
}

} // namespace

// Names -------------------------------------------------------------------------------------------------

std::string ModelName(const Truck& t, Level level, int paint)
{
    const char letter = level == Level::kFull ? 'P' : level == Level::kLow ? 'H' : 'D';
    return "GVV" + t.stem + letter + (char)('0' + paint);
}

std::string AnimName(const Truck& t, Level level)
{
    return "XTA" + t.stem + (level == Level::kLow ? 'H' : 'P') + '0';
}

std::string ShadowName(const Truck& t)
{
    return "TVV" + t.stem + "00";
}

std::string SoundName(const Truck& t)
{
    return "DVS" + t.stem + "10";
}

std::string CameraName(const Truck& t)
{
    return std::string("D_TRUKCAM_") + t.id;
}

int FlameSet(int frame)
{
    return frame / kFlameSetFrames;
}

std::string FlameName(const Truck& t, int frame)
{
    static const char kFrameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return "GVV_" + t.flame + "FL" + (char)('0' + FlameSet(frame)) + kFrameChars[frame];
}

std::string BlurredTireName(const std::string& tire)
{
    std::string s = tire;
    s[9] = (char)(s[9] + 10);
    s[10] = '1';
    return s;
}

std::string PredictionName(const std::string& modelName)
{
    return "XVD" + modelName.substr(3);
}

// Models --------------------------------------------------------------------------------------------------

// Glow cards on the body at the head and tail lamps, each seen from its own side only.
void AddLampGlow(Mesh& m, const Frame& f)
{
    constexpr uint32_t kFacing = 0x3; // shown from the front of the lamp, fading with the angle
    for (float s : {-1.0f, 1.0f})
    {
        meshgen::GlowCard head;
        head.flags = kFacing, head.id = kBodyGroup;
        head.position = {s * (f.w - 0.9f), f.top - 1.0f, f.front + 0.25f};
        head.direction = {0, 0, 1};
        head.red = 1, head.green = 0.95f, head.blue = 0.75f, head.scale = 1.4f;
        meshgen::GlowCard tail = head;
        tail.position = {s * (f.w - 0.9f), f.top - 0.7f, f.back - 0.25f};
        tail.direction = {0, 0, -1};
        tail.green = 0.15f, tail.blue = 0.1f, tail.scale = 0.9f;
        m.glowCards.push_back(head);
        m.glowCards.push_back(tail);
    }
}

// The mud mapping: three (s, t) pairs per stored triangle, the body's projected along its face's main axis
// (the texture once every kMudRepeat feet), every other group's marked unmapped.
std::vector<uint8_t> MudMapping(const Mesh& m)
{
    r2gen::Bytes b;
    const std::vector<Triangle> tris = meshgen::StoredTriangles(m);
    const size_t body = m.groups.empty() || m.groups[0].id != kBodyGroup ? 0 : m.groups[0].tris.size();
    for (size_t i = 0; i < tris.size(); i++)
    {
        if (i >= body)
        {
            for (int k = 0; k < 6; k++)
                b.f32(kMudUnmapped);
            continue;
        }
        const Triangle& t = tris[i];
        const V3 a = t.c[0].p, e1 = {t.c[1].p.x - a.x, t.c[1].p.y - a.y, t.c[1].p.z - a.z},
                 e2 = {t.c[2].p.x - a.x, t.c[2].p.y - a.y, t.c[2].p.z - a.z};
        const V3 n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        for (const Corner& c : t.c)
        {
            const float u = ax >= ay && ax >= az ? c.p.z : c.p.x;
            const float v = ay >= ax && ay >= az ? c.p.z : c.p.y;
            b.f32(u / kMudRepeat).f32(v / kMudRepeat);
        }
    }
    return b.v;
}

Mesh Model(const Truck& t, Level level, int paint)
{
    CheckTruck(t);
    Check(paint >= 0 && (size_t)paint < t.paints.size(), "no such paint");
    const bool full = level == Level::kFull, wreck = level == Level::kWreck;
    const Frame f = FrameOf(t);
    Mesh m;
    m.materials = Materials(t, t.paints[(size_t)paint], wreck);
    // A wreck is one group with its roof crushed; the others pose their wheels and axles as groups.
    Group body;
    body.id = kBodyGroup;
    AddBody(body, t, f, !wreck && full, wreck ? f.top + 0.45f * (f.roof - f.top) : f.roof);
    m.groups.push_back(body);
    for (int n = 0; n < 4; n++)
    {
        const Wheel& w = t.wheels[(size_t)n];
        Group wheel;
        wheel.id = (uint16_t)(n * kWheelGroupStep);
        meshgen::AddWheel(wheel, kTread, kHub, {w.x, wreck ? w.y + 0.3f * w.radius : w.y, w.z}, w.radius,
                          w.width, full ? kFullWheelSegments : kLowWheelSegments);
        if (wreck)
            m.groups[0].tris.insert(m.groups[0].tris.end(), wheel.tris.begin(), wheel.tris.end());
        else
            m.groups.push_back(wheel);
    }
    if (!wreck)
        for (auto [id, a, b] : {std::tuple{kFrontAxleGroup, 0, 1}, std::tuple{kRearAxleGroup, 3, 2}})
        {
            const Wheel &wa = t.wheels[(size_t)a], &wb = t.wheels[(size_t)b];
            Group axle;
            axle.id = id;
            Box(axle, kFrame, {wa.x + 0.5f * wa.width, wa.y - 0.3f, wa.z - 0.3f},
                {wb.x - 0.5f * wb.width, wb.y + 0.3f, wb.z + 0.3f});
            m.groups.push_back(axle);
        }
    // Collision: three spheres along the body. A racing truck's wheels meet the world through the physics'
    // tyre spheres and the wheel spheres the game adds after the model's, which follow the suspension; a
    // wheel sphere of the model's own would stay at the wheel's rest, reach below the tyre and hold the
    // truck off its tyres. The body's spheres stay clear of the ground while the tyres stand on it, however
    // far the wheels are pushed up. The wreck has no suspension: it stands on its wheels, in tire order,
    // last.
    const float r = f.w + 0.5f, mid = std::max(0.5f * (f.floor + f.top), TyreReach(t) + kBodyClearance + r);
    uint16_t sid = 0;
    for (float z : {f.front - r, 0.5f * (f.front + f.back), f.back + r})
        m.spheres.push_back({sid++, 0, r, {0, mid, z}});
    if (wreck)
        for (const Wheel& w : t.wheels)
            m.spheres.push_back({sid++, 0, w.radius, {w.x, w.y, w.z}});
    if (full)
    {
        m.switchDistance = kLowSwitchDistance;
        for (float s : {-1.0f, 1.0f})
        {
            meshgen::Light head;
            head.position = {s * (f.w - 0.9f), f.top - 1.0f, f.front + 0.2f};
            head.direction = {0, -0.15f, 1};
            head.radius = 120, head.id = kHeadlightId, head.type = 2, head.focus = 4;
            head.red = 1, head.green = 0.95f, head.blue = 0.8f;
            meshgen::Light tail;
            tail.position = {s * (f.w - 0.9f), f.top - 0.7f, f.back - 0.2f};
            tail.direction = {0, 0, -1};
            tail.radius = 12, tail.id = kTailLightId, tail.intensity = 0.6f;
            tail.red = 1, tail.green = 0.1f, tail.blue = 0.1f;
            m.lights.push_back(head);
            m.lights.push_back(tail);
        }
    }
    if (!wreck)
    {
        AddLampGlow(m, f);
        m.extraInfo.push_back({kMudInfoId, MudMapping(m)});
    }
    return m;
}

// Animation data --------------------------------------------------------------------------------------

std::vector<uint8_t> AnimData(const Wheels& wheels, bool axlesAndBody)
{
    r2gen::Bytes b;
    // Entries: the wheels, the axles (pivot at their middle, half the track), the body.
    b.u32(axlesAndBody ? 7 : 4);
    auto entry = [&b](uint16_t id, V3 pivot, float radius, float half)
    { b.u16(id).u16(4 + 28).u32(0).f32(pivot.x).f32(pivot.y).f32(pivot.z).f32(radius).f32(half).f32(0.0f); };
    for (uint32_t n = 0; n < 4; n++)
    {
        const Wheel& w = wheels[n];
        entry((uint16_t)(n * kWheelGroupStep), {w.x, w.y, w.z}, w.radius,
              (n == 1 || n == 2) ? 0.5f * w.width : -0.5f * w.width);
    }
    if (axlesAndBody)
    {
        for (auto [id, a, c] : {std::tuple{kFrontAxleGroup, 0, 1}, std::tuple{kRearAxleGroup, 3, 2}})
        {
            const Wheel &wa = wheels[(size_t)a], &wc = wheels[(size_t)c];
            entry(id, {0.5f * (wa.x + wc.x), 0.5f * (wa.y + wc.y), 0.5f * (wa.z + wc.z)}, 0.0f,
                  0.5f * (wc.x - wa.x));
        }
        entry(kBodyGroup, {}, 0.0f, 0.0f);
    }
    // A track per wheel: frames 0..99 rise to up feet at suspension -1 (frame 99), frames 100..199 fall to
    // down feet below the pivot at suspension +1 (frame 199).
    b.u32(4);
    for (uint32_t n = 0; n < 4; n++)
    {
        b.u32(2).u32(0).u32(n * kWheelGroupStep).u32(0).u32(0);
        auto key = [&](int first, int last, float slope)
        { b.u16(first).u16(last).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(slope).f32(0.0f); };
        key(0, 99, (float)(wheels[n].up / 99.0));
        key(100, 199, (float)(-wheels[n].down / 99.0));
    }
    return b.v;
}

// Sounds and cameras -------------------------------------------------------------------------------------

r2gen::Tagged Sounds(const Truck& t)
{
    r2gen::Tagged s;
    auto header = [&s](int category, int count)
    { s.record().i("WHAT", 1).i("CATEGORY", (uint32_t)category).i("FLAGS", 0).i("NUMBER", (uint32_t)count); };
    auto entry = [&s](int category, int n, uint32_t id, float argument, int volume, int pitch, int priority)
    {
        s.record()
            .i("WHAT", 2)
            .i("CATEGORY", (uint32_t)category)
            .i("NUMBER", (uint32_t)n)
            .i("SAMPLE_ID", id)
            .f("ARGUMENT", argument)
            .i("VOLUME", (uint32_t)volume)
            .i("PITCH", (uint32_t)pitch)
            .i("PRIORITY", (uint32_t)priority)
            .i("PAN", 128);
    };
    // Category 0, the engine: idle, mid, high and top loops of the truck's family, half an octave apart.
    header(0, 4);
    for (int n = 0; n < 4; n++)
        entry(0, n, kEngineIdBase + 0x100u * (uint32_t)t.engine + (uint32_t)n, 0.5f * (float)n, 200 - 20 * n,
              t.pitch, 200);
    // Category 1, the nitro: its third entry plays.
    header(1, 3);
    for (int n = 0; n < 3; n++)
        entry(1, n, kNitroId, 0.0f, 230, 128, 220);
    // Category 3, the shock table: the rise of a wheel's suspension in a frame from which each thump plays,
    // in the physics' suspension units (inches: the spring scale is 12). Driving flat out over the tracks'
    // bumps the suspension rises by up to 3 or 4 inches a frame; the thumps start above that, at the landing
    // of a fall of about 1.5 ft (4 inches a frame), 3 ft and 5 ft.
    header(3, 3);
    entry(3, 0, kThumpIds[0], 4.0f, 150, 128, 120);
    entry(3, 1, kThumpIds[0], 5.5f, 210, 118, 140);
    entry(3, 2, kThumpIds[1], 7.0f, 255, 110, 160);
    // Category 4, the impacts: the first entry whose threshold (a share of the top speed) the closing speed
    // does not pass plays. The body touches the ground at up to a tenth of its top speed as it drives over
    // bumps, every frame somewhere: that is silent (sample 0); harder landings and hits thump and crash.
    header(4, 4);
    entry(4, 0, 0, 0.1f, 0, 128, 0);
    entry(4, 1, kThumpIds[1], 0.2f, 180, 128, 150);
    entry(4, 2, kCrashIds[0], 0.45f, 230, 128, 180);
    entry(4, 3, kCrashIds[1], 1.0f, 255, 120, 210);
    return s;
}

r2gen::Tagged Cameras(const Truck& t)
{
    const Frame f = FrameOf(t);
    const float length = f.front - f.back;
    r2gen::Tagged c;
    struct View
    {
        const char* name;
        float tether, height;
        V3 at, look;
        float positionLerp;
        float offsetWeight, pathWeight; // the look-at: the point in the truck's frame, the road ahead
    };
    // The race camera keeps its eye 20 ft from every wall and the ground, so no view's eye comes nearer.
    // The slam camera (view 0, in which the game hides the player's own truck): over the back of the truck,
    // looking down the road 30 ft ahead of it, its eye some 21 ft above the hood and 15 ft behind the truck's
    // middle whatever the truck. A chase camera behind; a high chase (the chopper view) farther back. The
    // chase cameras look at the road ahead along the path at the truck's lane; the point in the truck's
    // frame, which the camera moves farther ahead on a slope, weighs little, so a banked bowl (its sides
    // slope all the way round) looks as a flat track does.
    const View views[3] = {
        {"SLAM", 26.0f, 6300, {0, f.top, 0}, {0, f.top, 30}, 0.85f, 1.0f, 0.0f},
        {"CHASE", 1.6f * length + 12, 12900, {0, f.top, 0}, {0, f.top, 0.6f * length}, 0.85f, 0.02f, 0.98f},
        {"HIGH_CHASE",
         2.4f * length + 20,
         10800,
         {0, f.top, 0},
         {0, f.floor, 0.8f * length},
         0.8f,
         0.02f,
         0.98f},
    };
    for (const View& v : views)
        c.record()
            .str("CAMERA_ID", v.name)
            .f("TETHER_ELASTICITY", 0.075f)
            .f("TETHER_LENGTH", v.tether)
            .f("ROLL_DAMPENING", 1.0f)
            .f("POSITION_INTERPOLATION", v.positionLerp)
            .f("TARGET_INTERPOLATION", v.positionLerp)
            .f("POSITION_Y_INTERPOLATION", 0.7f)
            .f("TARGET_Y_INTERPOLATION", 0.7f)
            .f("ANGLE_INTERPOLATION", 0.75f)
            .f("ROLL_INTERPOLATION", 0.75f)
            .f("HEIGHT", v.height)
            .f("ANGLE", 0)
            .f("LOCAL_TETHER_X", v.at.x)
            .f("LOCAL_TETHER_Y", v.at.y)
            .f("LOCAL_TETHER_Z", v.at.z)
            .f("LOCAL_OFFSET_X", v.look.x)
            .f("LOCAL_OFFSET_Y", v.look.y)
            .f("LOCAL_OFFSET_Z", v.look.z)
            .f("LOCAL_OFFSET_WEIGHT", v.offsetWeight)
            .f("LOOKAHEAD_POINT_WEIGHT", v.pathWeight)
            .f("LOOKAHEAD_DIST", 0)
            .f("LOOKAHEAD_BASE_DIST", v.look.z)
            .i("LOOKAHEAD_TLPF", 2)
            .f("VELOCITY_LOOKAHEAD_DIST", 100.0f)
            .f("VELOCITY_LOOKAHEAD_WEIGHT", 0);
    return c;
}

// Textures and flames ----------------------------------------------------------------------------------

namespace
{
// The game's shadow mapping of a truck: across and along, the feet to texture units (the texture's sides
// span 0..256 each) and the units where the truck's origin lies; the caster table's entry of the truck whose
// shadow texture this is. A truck the game casts no shadow of gets a mapping whose texture spans its
// footprint.
std::array<float, 4> ShadowMapping(const Truck& t, float halfX, float back, float front)
{
    const std::string name = ShadowName(t);
    for (int n = 0; n < TRUCKS_NUM_TRUCKS; n++)
        if (r2gen::Upper(Trucks_aInfo[n].pszShadowName) == name)
            return {Trucks_casterInfo[n][0], Trucks_casterInfo[n][1], Trucks_casterInfo[n][2],
                    Trucks_casterInfo[n][3]};
    const float across = 256 / (2 * halfX), along = 256 / (front - back);
    return {across, along, 128, -back * along};
}

// The shadow: a soft dark rounded rectangle of the truck's footprint (x across, z along), drawn where the
// caster's mapping puts the truck and at its scale, so that it lies under the truck and clear texels surround
// it. The wheels round the corners: the bigger the wheels, the rounder.
void WriteShadow(r2gen::Archive& archive, const Truck& t)
{
    const Frame f = FrameOf(t);
    float radius = 0, halfX = f.w, back = f.back, front = f.front;
    for (const Wheel& w : t.wheels)
    {
        radius = std::max(radius, w.radius);
        halfX = std::max(halfX, std::fabs(w.x) + w.width / 2);
        back = std::min(back, w.z - w.radius), front = std::max(front, w.z + w.radius);
    }
    const float halfZ = (front - back) / 2, middleZ = (front + back) / 2;
    const float round = std::min({radius, halfX, halfZ});
    const std::array<float, 4> map = ShadowMapping(t, halfX, back, front);
    // The edge fades over a few feet, and over at least a texel's span either way. The drawing darkens by the
    // texels' alpha less a constant, and draws nothing below it: half dark at the footprint's edge, full a
    // third of the fade inside it, nothing drawn a third beyond it.
    const float soft = std::max({2.0f, 256 / (map[0] * kShadowWidth), 256 / (map[1] * kShadowHeight)});
    auto texel = [&](uint32_t, uint32_t x, uint32_t y)
    {
        const float u = 256 * ((float)x + 0.5f) / kShadowWidth, v = 256 * ((float)y + 0.5f) / kShadowHeight;
        const float across = (u - map[2]) / map[0], along = (v - map[3]) / map[1];
        // The distance in feet beyond the rounded rectangle's edge (below 0 inside).
        const float qx = std::fabs(across) - (halfX - round),
                    qz = std::fabs(along - middleZ) - (halfZ - round);
        const float out = std::hypot(std::max(qx, 0.0f), std::max(qz, 0.0f));
        const float d = out + std::min(std::max(qx, qz), 0.0f) - round;
        return Argb4444(0.85f * std::clamp(0.66f - d / soft, 0.0f, 1.0f), 0, 0, 0);
    };
    archive.texture(ShadowName(t), kShadowWidth, kShadowHeight, GR_TEXFMT_ARGB_4444,
                    r2gen::Texels('T', kShadowWidth, kShadowHeight, GR_TEXFMT_ARGB_4444, texel));
}

// One flame frame: from each stack tip an outer orange cone and an inner yellow one, leaning back, their
// length flickering with the frame.
Mesh FlameFrame(const Truck& t, int frame)
{
    Mesh m;
    const uint16_t flags = meshgen::kTranslucent | meshgen::kFullBright | meshgen::kTwoSided;
    for (auto [colour, alpha] :
         {std::pair{Colour{1.0f, 0.45f, 0.08f}, 0.55f}, std::pair{Colour{1, 0.9f, 0.35f}, 0.85f}})
    {
        Material mt = Flat(colour, 0);
        mt.flags = flags;
        mt.alpha = alpha;
        m.materials.push_back(mt);
    }
    Group g;
    g.id = kBodyGroup;
    const float flicker = 0.5f + 0.5f * xmath_sinf(0.9f * (float)frame) * xmath_cosf(0.37f * (float)frame);
    // The burst grows out of the stacks, the loop flickers at full length, the fade dies down.
    const float along = (float)(frame % kFlameSetFrames) / (float)(kFlameSetFrames - 1);
    const float grow = FlameSet(frame) == 0   ? 0.4f + 0.8f * along
                       : FlameSet(frame) == 1 ? 1.0f
                                              : 1.0f - 0.8f * along;
    for (V3 tip : StackTips(t, FrameOf(t)))
        for (int layer = 0; layer < 2; layer++)
        {
            const float length = grow * (layer ? 1.4f : 2.4f) * (0.7f + 0.6f * flicker);
            const float radius = layer ? 0.22f : 0.4f;
            const V3 apex = Add(tip, {0, length, -0.45f * length});
            const int segments = 6;
            for (int k = 0; k < segments; k++)
            {
                const float a0 = 2 * kPi * (float)k / segments, a1 = 2 * kPi * (float)(k + 1) / segments;
                const V3 p0 = Add(tip, {radius * xmath_cosf(a0), 0, radius * xmath_sinf(a0)});
                const V3 p1 = Add(tip, {radius * xmath_cosf(a1), 0, radius * xmath_sinf(a1)});
                Face(g, layer, p0, p1, apex, Sub(Add(p0, p1), Add(tip, tip)));
            }
        }
    m.groups.push_back(g);
    return m;
}
} // namespace

void WriteTire(r2gen::Archive& archive, const std::string& name, int pattern)
{
    Check(name.size() == 11 && name[9] >= 'A' && name[9] <= 'J', "a tyre texture's character 9 lies in A-J");
    auto tread = [pattern](float u, float v)
    {
        const float grit = 0.06f * Hash((uint32_t)(u * kTireWidth), (uint32_t)(v * kTireHeight), 7);
        const float edge = std::fabs(v - 0.5f) > 0.44f ? 0.05f : 0.0f; // the sidewall's rim
        return 0.09f + 0.13f * Lug(pattern, u, v) + grit + edge;
    };
    archive.texture(name, kTireWidth, kTireHeight, GR_TEXFMT_RGB_565,
                    r2gen::Texels('T', kTireWidth, kTireHeight, GR_TEXFMT_RGB_565,
                                  [&](uint32_t, uint32_t x, uint32_t y)
                                  {
                                      float g = tread(((float)x + 0.5f) / kTireWidth,
                                                      ((float)y + 0.5f) / kTireHeight);
                                      return Rgb565(g, g, g * 1.05f);
                                  }));
    // Blurred: the tread averaged along its turn, streaks where the lugs were.
    archive.texture(BlurredTireName(name), kTireWidth, kTireHeight, GR_TEXFMT_RGB_565,
                    r2gen::Texels('T', kTireWidth, kTireHeight, GR_TEXFMT_RGB_565,
                                  [&](uint32_t, uint32_t, uint32_t y)
                                  {
                                      float g = 0;
                                      for (uint32_t x = 0; x < kTireWidth; x++)
                                          g += tread(((float)x + 0.5f) / kTireWidth,
                                                     ((float)y + 0.5f) / kTireHeight) /
                                               kTireWidth;
                                      return Rgb565(g, g, g * 1.05f);
                                  }));
}

void WriteMud(r2gen::Archive& archive, const std::string& name)
{
    // Brown splatters: clumps of noise, opaque where thick, fading out at their edges.
    archive.texture(name, kMudSide, kMudSide, GR_TEXFMT_ARGB_4444,
                    r2gen::Texels('T', kMudSide, kMudSide, GR_TEXFMT_ARGB_4444,
                                  [](uint32_t, uint32_t x, uint32_t y)
                                  {
                                      const float u = ((float)x + 0.5f) / kMudSide,
                                                  v = ((float)y + 0.5f) / kMudSide;
                                      const float n = 0.65f * Noise(u, v, 8, 3) + 0.35f * Noise(u, v, 16, 5);
                                      const float dark = 0.8f + 0.2f * Noise(u, v, 32, 9);
                                      return Argb4444(std::clamp((n - 0.35f) * 3.0f, 0.0f, 1.0f),
                                                      0.36f * dark, 0.24f * dark, 0.12f * dark);
                                  }));
}

void WriteFlameTrail(r2gen::Archive& archive, const std::string& name)
{
    Check(name.size() == 11, "a flame trail's name is 11 characters");
    // Flames licking along the trail (u across, v along it), the noise moving on by frame.
    for (int frame = 0; frame < kFlameTrailFrames; frame++)
    {
        std::string frameName = name;
        frameName[10] = (char)('0' + frame);
        archive.texture(
            frameName, kFlameTrailSide, kFlameTrailSide, GR_TEXFMT_ARGB_4444,
            r2gen::Texels('T', kFlameTrailSide, kFlameTrailSide, GR_TEXFMT_ARGB_4444,
                          [frame](uint32_t, uint32_t x, uint32_t y)
                          {
                              const float u = ((float)x + 0.5f) / kFlameTrailSide;
                              const float v =
                                  std::fmod(((float)y + 0.5f) / kFlameTrailSide + 0.1f * (float)frame, 1.0f);
                              const float heat =
                                  (1 - std::fabs(2 * u - 1)) * (0.55f + 0.45f * Noise(u, v, 4, 11));
                              return Argb4444(std::clamp(heat * 1.6f - 0.2f, 0.0f, 1.0f), 1.0f,
                                              std::clamp(heat * 1.2f, 0.2f, 1.0f),
                                              std::clamp(heat * heat, 0.0f, 1.0f));
                          }));
    }
}

void Write(r2gen::Archive& archive, const Truck& t)
{
    CheckTruck(t);
    for (size_t p = 0; p < t.paints.size(); p++)
        for (Level level : {Level::kFull, Level::kLow, Level::kWreck})
            meshgen::Write(archive, ModelName(t, level, (int)p), Model(t, level, (int)p));
    for (Level level : {Level::kFull, Level::kLow})
        archive.object(AnimName(t, level), AnimData(t.wheels));
    WriteShadow(archive, t);
    archive.tagged(SoundName(t), Sounds(t));
    archive.tagged(CameraName(t), Cameras(t));
    for (int frame = 0; frame < kFlameFrames; frame++)
        meshgen::Write(archive, FlameName(t, frame), FlameFrame(t, frame));
}

// Prediction data --------------------------------------------------------------------------------------

std::vector<uint8_t> PredictionData(const Prediction& p)
{
    Check(p.step > 0 && p.step <= 180 && 180 % p.step == 0, "the angle step divides 180 degrees");
    Check(p.settings > 0 && p.speeds > 0, "prediction data has steering settings and speed sets");
    const size_t perSetting = (size_t)(180 / p.step);
    Check(p.samples.size() == (size_t)p.speeds * (size_t)p.settings * perSetting,
          "prediction data holds speeds x settings x 180 / step samples");
    r2gen::Bytes b;
    b.u32((uint32_t)p.step).u32((uint32_t)p.settings).u32((uint32_t)p.speeds).u32(0);
    for (const PredictionSample& s : p.samples)
        b.f32(s.x).f32(s.z).f32(s.t);
    return b.v;
}

void WritePrediction(r2gen::Archive& archive, const std::string& modelName, const Prediction& p)
{
    archive.object(PredictionName(modelName), PredictionData(p));
}

// Description entries ----------------------------------------------------------------------------------

void ParseWheel(const r2gen::DescLine& l, Wheels& wheels, std::array<bool, 4>& seen)
{
    if (l.words.size() < 5 || l.words[0] != "wheel")
        throw r2gen::DescError(l.where, "a wheel is wheel N X Y Z radius= width= up= down=");
    uint32_t n = r2gen::ParseInteger(l.words[1], l.where);
    if (n > 3 || seen[n])
        throw r2gen::DescError(l.where, "wheels are 0-3, each once");
    r2gen::Params p(l, 5);
    Wheel w;
    w.x = (float)r2gen::ParseNumber(l.words[2], l.where);
    w.y = (float)r2gen::ParseNumber(l.words[3], l.where);
    w.z = (float)r2gen::ParseNumber(l.words[4], l.where);
    w.radius = (float)p.number("radius");
    w.width = (float)p.number("width");
    w.up = (float)p.number("up");
    w.down = (float)p.number("down");
    p.finish();
    if (!(w.radius > 0 && w.width > 0 && w.up >= 0 && w.down >= 0))
        throw r2gen::DescError(l.where, "radius and width are above 0, up and down at least 0");
    wheels[n] = w;
    seen[n] = true;
}

void MakeTruck(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const std::string& where = e.head.where;
    r2gen::Params p(e.head, 2);
    Truck t;
    t.stem = r2gen::Upper(e.name());
    const std::string id = p.text("id");
    t.flame = r2gen::Upper(p.text("flame"));
    t.tire = r2gen::Upper(p.text("tire"));
    const std::string style = p.text("style", "pickup");
    const std::string paints = p.text("paint");
    t.ride = (float)p.number("ride", t.ride);
    t.height = (float)p.number("height", t.height);
    std::vector<double> cab = p.has("cab") ? p.numbers("cab") : std::vector<double>{t.cabFront, t.cabBack};
    t.cabHeight = (float)p.number("cabh", t.cabHeight);
    t.nose = (float)p.number("nose", t.nose);
    t.tail = (float)p.number("tail", t.tail);
    t.width = (float)p.number("width", 0);
    t.engine = (int)p.integer("engine", 0);
    t.pitch = (uint8_t)std::min<uint32_t>(255, p.integer("pitch", 128));
    p.finish();
    if (id.size() != 1)
        throw r2gen::DescError(where, "id= is the truck's camera letter");
    t.id = (char)std::toupper((unsigned char)id[0]);
    const std::pair<const char*, Style> styles[] = {{"pickup", Style::kPickup},
                                                    {"wagon", Style::kWagon},
                                                    {"buggy", Style::kBuggy},
                                                    {"hotrod", Style::kHotRod}};
    auto found =
        std::find_if(std::begin(styles), std::end(styles), [&](auto& s) { return style == s.first; });
    if (found == std::end(styles))
        throw r2gen::DescError(where, "style is pickup, wagon, buggy or hotrod");
    t.style = found->second;
    if (cab.size() != 2)
        throw r2gen::DescError(where, "cab= is the cab's front and back z");
    t.cabFront = (float)cab[0], t.cabBack = (float)cab[1];
    for (size_t at = 0; at <= paints.size();)
    {
        size_t comma = std::min(paints.find(',', at), paints.size());
        t.paints.push_back(ParsePaint(paints.substr(at, comma - at), where));
        at = comma + 1;
    }
    std::array<bool, 4> seen{};
    for (const r2gen::DescLine& l : e.body)
        ParseWheel(l, t.wheels, seen);
    if (std::count(seen.begin(), seen.end(), true) != 4)
        throw r2gen::DescError(where, "a truck needs wheels 0-3");
    try
    {
        Write(archive, t);
    }
    catch (const std::invalid_argument& x)
    {
        throw r2gen::DescError(where, x.what());
    }
}

namespace
{
// The head's name, upper-cased, with no parameters but those the caller reads; body lines refused.
std::string NameOnly(const r2gen::Entry& e)
{
    if (!e.body.empty())
        throw r2gen::DescError(e.body[0].where, e.kind() + " has no body lines");
    if (e.name().size() != 11)
        throw r2gen::DescError(e.head.where, "the name is 11 characters");
    return r2gen::Upper(e.name());
}
} // namespace

void MakeTire(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const std::string name = NameOnly(e);
    r2gen::Params p(e.head, 2);
    const uint32_t pattern = p.integer("pattern", 0);
    p.finish();
    if (pattern > 3 || name[9] < 'A' || name[9] > 'J')
        throw r2gen::DescError(e.head.where, "pattern is 0-3 and character 9 of the name lies in A-J");
    WriteTire(archive, name, (int)pattern);
}

void MakeMud(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const std::string name = NameOnly(e);
    r2gen::Params(e.head, 2).finish();
    WriteMud(archive, name);
}

void MakeFlameTrail(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const std::string name = NameOnly(e);
    r2gen::Params(e.head, 2).finish();
    WriteFlameTrail(archive, name);
}
} // namespace truckgen
