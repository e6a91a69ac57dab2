// Track generator, water and sky objects: the "water" line read and its objects written.
//
// Track generator, water and sky objects: the "water" line read, and the puddles, lake, waterfalls and clouds
// written into the world block with their meshes, texture frames and wave generators.
#include "tools/trackgen_water.h"

#include "vornt/base/xmath.h"
#include "tools/texgen.h"
#include "tools/trackgen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace trackgen
{
namespace
{
using r2gen::DescError;

constexpr int kSheetCells = 8;        // quads along each side of a water sheet
constexpr float kPuddleLength = 36;   // feet along the road
constexpr float kPuddleShare = 0.8f;  // of the road's width
constexpr float kPuddleLift = 0.4f;   // above the floor
constexpr float kLakeSize = 90;       // feet square
constexpr float kFallWidth = 24;      // feet across the sheet
constexpr float kFallAbove = 10;      // the lip stands this far above the wall's top
constexpr uint32_t kPuddleFrames = 4; // texture frames, the mesh's own the last
constexpr uint32_t kCloudArgs = 4u | 2u << 5 | 4u << 10 | 20u << 15 | 12u << 23 | 2u << 29;
constexpr uint32_t kPuddleArgs = 6u | 4u << 18 | 4u << 24 | 0x80000000u; // delay, shimmer, ping-pong
constexpr uint16_t kPuddleArgs2 = 30 | 2 << 9;                           // drift 30 degrees, 1 ft a frame

// A spot on the loop: the sector nearest the position's place between its control points, and how far
// along that sector the place lies.
struct Spot
{
    const Sector* sector = nullptr;
    float along = 0.5f;
};

// Splits the position into a control point and a fraction, places it on the straight line between
// that point and the next, then takes the loop sector whose middle is nearest in plan. So 2.25 is
// a quarter of the way from point 2 to point 3. The layout needs at least one loop sector, since
// the result is dereferenced straight after the search.
Spot SpotOf(const Track& t, const Layout& l, float c)
{
    const int n = (int)t.points.size();
    // Written as a negated range so that NaN is refused too. The point count itself is also
    // refused, as the loop closes on position 0.
    if (!(c >= 0 && c < (float)n))
        throw std::invalid_argument("a water position " + std::to_string(c) + " lies outside points 0-" +
                                    std::to_string(n));
    const int i = (int)c;
    const float f = c - (float)i;
    // The modulo closes the loop: with 12 points, 11.5 lies halfway between point 11 and point 0.
    const ControlPoint &a = t.points[(size_t)i], &b = t.points[(size_t)((i + 1) % n)];
    const float x = a.x + (b.x - a.x) * f, z = a.z + (b.z - a.z) * f;
    Spot best;
    float nearest = INFINITY;
    // Sectors after the loop's own are no candidates, however near they lie. Squared distances are
    // enough for comparing, and on a tie the earlier sector stays.
    for (int k = 0; k < l.loopSectors; k++)
    {
        const Sector& s = l.sectors[(size_t)k];
        const P3 m = FloorPoint(l, s, 0.5f, 0.5f);
        const float d = (m[0] - x) * (m[0] - x) + (m[2] - z) * (m[2] - z);
        if (d < nearest)
            nearest = d, best.sector = &s;
    }
    const P3 lead = FloorPoint(l, *best.sector, 0, 0.5f), trail = FloorPoint(l, *best.sector, 1, 0.5f);
    const float ax = trail[0] - lead[0], az = trail[2] - lead[2];
    // Projects the place onto the line from the middle of the leading edge to that of the trailing
    // one. On a 40 foot sector, 30 feet in gives 0.75, while 38 feet gives 0.95 and is held to
    // 0.8. The nearest middle need not belong to the sector holding the place, so the raw share
    // can even fall outside 0 to 1.
    best.along = std::clamp(((x - lead[0]) * ax + (z - lead[2]) * az) / (ax * ax + az * az), 0.2f, 0.8f);
    return best;
}

uint16_t YawOf(const Layout& l, const Sector& s)
{
    const std::array<float, 2> f = Forward(l, s);
    // Radians become 16-bit angle units, 65536 to a full turn, and the mask wraps negative angles:
    // minus a quarter turn is -16384, stored as 49152. Yaw in trackgen_write.cpp uses the same
    // formula, so the two must change together.
    return (uint16_t)((uint32_t)std::lround(xmath_atan2f(f[0], f[1]) * 10430.378f) & 0xFFFF);
}

// A wave generator appended to the block, tapered to its edges; its offset.
uint32_t WaveGen(worldgen::BlockWriter& w, uint16_t mode, float intensity, float period, float scroll)
{
    const uint32_t at = w.grow(kWaveGenSize);
    // Flags go in the low half and the mode in the high half: mode 2 with both tapers gives
    // 0x00020006.
    w.u32(at, (uint32_t)(kWaveTaperX | kWaveTaperZ) | (uint32_t)mode << 16);
    w.f32(at + 4, intensity);
    w.f32(at + 8, intensity);
    w.f32(at + 12, intensity);
    w.f32(at + 16, period);
    w.f32(at + 20, scroll);
    w.u32(at + 24, mode); // the last mode the same: no blend
    return at;
}

// One instance at the point, turned to yaw.
void Instance(r2gen::Object& object, worldgen::BlockWriter& w, uint32_t at, const P3& p, uint16_t yaw,
              uint16_t type, uint16_t args2, uint32_t args, const std::string& mesh)
{
    // The record has the layout PutInstance writes in trackgen_write.cpp, but the words for flags,
    // sound and collision record (+16, +40, +44) are not written here. Callers add the wave
    // generator's pointer at +48 themselves.
    for (uint32_t c = 0; c < 3; c++)
        w.f32(at + 4 * c, p[c]);
    w.u32(at + 12, (uint32_t)yaw << 16);
    w.u32(at + 20, type | (uint32_t)args2 << 16);
    w.u32(at + 24, args);
    w.f32(at + 28, 1.0f);
    w.f32(at + 32, 1.0f);
    object.ref(mesh, at + 36);
}

// The puddles' texture frames ("..W0" to "..W3", each mesh named for the last), once per letter, and puddle
// k's mesh: every puddle has its own, since a puddle turns its mesh's texture to its first frame.
std::string PuddleMesh(r2gen::Archive& archive, char letter, float width, size_t k)
{
    // ReadWater's limit of 10 puddles keeps k to one digit, and so the name to 11 characters like
    // the other meshes' names.
    const std::string mesh = std::string("G") + letter + "TPUDDLEP" + std::to_string(k);
    if (archive.find(mesh))
        return mesh;
    const std::string frames = std::string("T") + letter + "TPUDDL_W";
    // Looked up once before the loop, because frame 0 stands for the whole set. Tested inside the
    // loop, it would turn true after the first frame and leave the other three unmade.
    const bool made = archive.find(frames + "0") != nullptr;
    for (uint32_t f = 0; f < kPuddleFrames && !made; f++)
    {
        texgen::Recipe r;
        r.pattern = texgen::Pattern::Water;
        r.colour = {0.2f, 0.32f, 0.4f};
        r.accent = {0.55f, 0.65f, 0.72f};
        r.seed = 91 + (uint32_t)letter;
        r.frame = (int)f;
        archive.texture(frames + std::to_string(f), r.width, r.height, texgen::Format(r),
                        texgen::Texels(r, 'T'));
    }
    meshgen::Write(archive, mesh,
                   WaterSheet(frames + std::to_string(kPuddleFrames - 1), width / 2, kPuddleLength / 2, 2));
    return mesh;
}
} // namespace

meshgen::Mesh WaterSheet(const std::string& texture, float halfX, float halfZ, float repeat)
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, texture, 1, 1, 1, 1, 0, 0, 0, 1});
    m.groups.resize(1);
    m.groups[0].id = 1;
    // For the 90 foot lake with 4 repeats, each quad is 11.25 feet wide and covers half a texture;
    // corner 8 then lands on +45 feet with coordinate 4.
    const float dx = 2 * halfX / kSheetCells, dz = 2 * halfZ / kSheetCells, ds = repeat / kSheetCells;
    auto corner = [&](int i, int j)
    {
        meshgen::Corner c;
        c.p = {-halfX + dx * (float)i, 0, -halfZ + dz * (float)j};
        c.n = {0, 1, 0};
        c.s = ds * (float)i, c.t = ds * (float)j;
        return c;
    };
    for (int i = 0; i < kSheetCells; i++)
        for (int j = 0; j < kSheetCells; j++)
        {
            // Both triangles of a quad are wound so that their edges' cross product points up, in
            // line with the corner normals.
            m.groups[0].tris.push_back({0, {corner(i, j), corner(i, j + 1), corner(i + 1, j)}});
            m.groups[0].tris.push_back({0, {corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)}});
        }
    return m;
}

void ReadWater(const r2gen::DescLine& l, Water& w)
{
    r2gen::Params p(l, 1);
    // Puddles and falls are appended to what w already holds, while the cloud count is replaced.
    // Positions are not checked here; SpotOf refuses bad ones when the track is written.
    for (double v : p.has("puddles") ? p.numbers("puddles") : std::vector<double>{})
        w.puddles.push_back((float)v);
    if (p.has("lake"))
    {
        const std::vector<double> v = p.numbers("lake");
        // The mode is compared before its conversion to an integer, so 1.5 is an error rather than
        // being cut to 1.
        if (v.size() != 3 || !(v[2] == 0 || v[2] == 1 || v[2] == 2))
            throw DescError(l.where, "lake is AT,ACROSS,MODE with a mode of 0, 1 or 2");
        w.lake = true;
        w.lakeAt = (float)v[0], w.lakeAcross = (float)v[1], w.lakeMode = (uint16_t)v[2];
    }
    for (double v : p.has("falls") ? p.numbers("falls") : std::vector<double>{})
        w.falls.push_back((float)v);
    w.clouds = (int)p.integer("clouds", 0);
    p.finish();
    if (w.puddles.size() > 10 || w.falls.size() > 15 || w.clouds > 32)
        throw DescError(l.where, "a track has at most 10 puddles, 15 waterfalls and 32 clouds");
}

void MirrorWater(Water& w)
{
    // Also holds outside the walls: -0.5 becomes 1.5, equally far beyond the other edge. The falls
    // need only the flag, since WriteWater works out their sides from their order.
    w.lakeAcross = 1 - w.lakeAcross;
    w.mirrored = !w.mirrored;
}

uint32_t WaterInstances(const Water& w)
{
    // WriteWorld sizes the instance array with this sum, so it must match what WriteWater writes
    // or the records after it are overrun. Waterfalls are left out because they have a table of
    // their own.
    return (uint32_t)w.puddles.size() + (w.lake ? 1 : 0) + (uint32_t)w.clouds;
}

void WriteWater(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w, const Track& t,
                const Layout& l, uint32_t at)
{
    const Water& water = t.water;
    // Puddles, lake and clouds take consecutive records from here. A bad position throws only when
    // its object is reached, after earlier ones have been written.
    uint32_t next = at;
    for (size_t k = 0; k < water.puddles.size(); k++)
    {
        const Spot s = SpotOf(t, l, water.puddles[k]);
        const std::string mesh = PuddleMesh(archive, t.letter, t.width * kPuddleShare, k);
        P3 p = FloorPoint(l, *s.sector, s.along, 0.5f);
        p[1] += kPuddleLift;
        Instance(object, w, next, p, YawOf(l, *s.sector), kPuddleType, kPuddleArgs2, kPuddleArgs, mesh);
        w.ptr(next + 48, WaveGen(w, 0, 0.012f, 900, 700));
        next += worldgen::kInstanceSize;
    }
    if (water.lake)
    {
        const Spot s = SpotOf(t, l, water.lakeAt);
        const std::string mesh = std::string("G") + t.letter + "TLAKE__P0";
        if (!archive.find(mesh))
            meshgen::Write(archive, mesh, WaterSheet(t.textures[kWaterTex], kLakeSize / 2, kLakeSize / 2, 4));
        P3 p = FloorPoint(l, *s.sector, s.along, water.lakeAcross);
        // The height comes from the road's middle, so the lake's level does not depend on how far
        // across it lies.
        p[1] = FloorPoint(l, *s.sector, s.along, 0.5f)[1] + 0.5f;
        Instance(object, w, next, p, YawOf(l, *s.sector), 0, 0, 0, mesh);
        w.ptr(next + 48, WaveGen(w, water.lakeMode, 0.04f, 500, 500));
        next += worldgen::kInstanceSize;
    }
    if (water.clouds)
    {
        const std::string mesh = std::string("G") + t.letter + "TCLOUD_P0";
        if (!archive.find(mesh))
        {
            meshgen::Mesh m;
            m.materials.push_back({0, "", 0.8f, 0.8f, 0.8f, 1, 0, 0, 0, 1});
            m.groups.resize(1);
            m.groups[0].id = 1;
            meshgen::AddBox(m.groups[0], 0, {-1, -1, -1}, {1, 1, 1});
            meshgen::Write(archive, mesh, m);
        }
        for (int k = 0; k < water.clouds; k++)
        {
            // Integer division spreads the clouds: 5 over 24 sectors take sectors 0, 4, 9, 14 and
            // 19. The index stays below loopSectors because k stays below the count.
            const Sector& s = l.sectors[(size_t)(k * l.loopSectors / water.clouds)];
            P3 p = FloorPoint(l, s, 0.5f, 0.5f);
            p[1] += kCloudHeight;
            Instance(object, w, next, p, 0, kCloudType, 0, kCloudArgs, mesh);
            next += worldgen::kInstanceSize;
        }
    }
    if (water.falls.empty())
        return;
    const uint32_t table = w.grow((uint32_t)water.falls.size() * kWaterfallSize);
    for (size_t k = 0; k < water.falls.size(); k++)
    {
        const Spot s = SpotOf(t, l, water.falls[k]);
        // Even falls pour from the left and odd ones from the right, and the mirror swaps them.
        const bool left = (k % 2 == 0) != water.mirrored;
        const P3 a = FloorPoint(l, *s.sector, s.along, 0), b = FloorPoint(l, *s.sector, s.along, 1);
        const float across = xmath_hypotf(b[0] - a[0], b[2] - a[2]), side = left ? 1.0f : -1.0f;
        const float wall = left ? s.sector->leftHeight : s.sector->rightHeight;
        P3 lip = FloorPoint(l, *s.sector, s.along, left ? 0.02f : 0.98f);
        // The lip's rise above the floor is also the height stored at +24, so both must change
        // together: a 12 foot wall gives 22 feet.
        lip[1] += wall + kFallAbove;
        const uint32_t r = table + (uint32_t)k * kWaterfallSize;
        for (uint32_t c = 0; c < 3; c++)
            w.f32(r + 8 + 4 * c, lip[c]);
        w.f32(r + 20, kFallWidth);
        w.f32(r + 24, wall + kFallAbove);
        // With the word at +36, a unit vector in plan pointing from the fall's wall into the road:
        // the left to right direction, negated for a right-hand fall.
        w.f32(r + 28, side * (b[0] - a[0]) / across);
        w.f32(r + 36, side * (b[2] - a[2]) / across);
        // The flags follow the order and not the side, so on a mirrored track the first fall keeps
        // its mist though it pours from the right.
        w.u32(r + 40, k % 2 ? kFallCurtain | kFallNoMist : 0);
    }
    w.u32(kWaterfallCountOffset, (uint32_t)water.falls.size());
    w.ptr(kWaterfallTableOffset, table);
}
} // namespace trackgen
