// Track generator, the writing: the terrain mesh, the world block's records and the letter's records.
//
// Track generator, the writing: the terrain mesh (floors by zone, walls, fences, tunnel roofs, the ground
// beyond the walls, scenery and lamps), the world block's records, its collision surface and path, the start
// gantry, and the track letter's surfaces, checkpoints and cameras.
#include "tools/trackgen.h"

#include "vornt/base/xmath.h"
#include "tools/collgen.h"
#include "tools/kingen.h"
#include "tools/plantgen.h"
#include "tools/trackgen_objsound.h"
#include "tools/trackgen_particles.h"
#include "tools/trackgen_powerup.h"
#include "tools/trackobjgen.h"
#include "tools/worldgen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace trackgen
{
namespace
{
using meshgen::V3;

constexpr float kRoadRepeat = 32;   // feet of road per texture length
constexpr float kWallRepeat = 16;   // feet of wall per texture width and height
constexpr float kGroundRepeat = 48; // feet of ground per texture
constexpr float kWrap = 384;        // texture coordinates start again every so many feet
constexpr float kSightFog = 1.1f;   // sectors are listed out to this much of the fog's far distance
constexpr float kGantryHeight = 20, kGantryBeam = 4;
constexpr float kGridCells = 8000;  // the collision grid's cells, about, at most
constexpr float kRoofLight = 0.55f; // the light under a roof, of the open sky's

V3 V(const P3& p)
{
    return {p[0], p[1], p[2]};
}

V3 Up(V3 p, float dy)
{
    return {p.x, p.y + dy, p.z};
}

V3 Minus(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Unit3(V3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 1, 0};
}

// The terrain mesh being built: one group per sector, materials by role.
struct Terrain
{
    meshgen::Mesh m;
    std::array<int, kRoles> role{};
    int lamp = 0, roof = 0;

    // A triangle of corners p with texture coordinates st, facing the side towards points to.
    void tri(int group, int material, const std::array<V3, 3>& p,
             const std::array<std::array<float, 2>, 3>& st, V3 towards)
    {
        quad(group, material, {p[0], p[1], p[2], p[2]}, {st[0], st[1], st[2], st[2]}, towards, 1);
    }

    // A quad of two triangles from corners p (in turn round it) with texture coordinates st, facing the
    // side towards points to; its first triangles only when asked for.
    void quad(int group, int material, const std::array<V3, 4>& p,
              const std::array<std::array<float, 2>, 4>& st, V3 towards, int triangles = 2)
    {
        V3 u = Minus(p[1], p[0]), v = Minus(p[2], p[0]);
        V3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const bool flip = n.x * towards.x + n.y * towards.y + n.z * towards.z < 0;
        n = Unit3(flip ? V3{-n.x, -n.y, -n.z} : n);
        const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
        for (int t = 0; t < triangles; t++)
        {
            meshgen::Triangle tri;
            tri.material = material;
            for (int c = 0; c < 3; c++)
            {
                const int k = order[flip][3 * t + c];
                tri.c[(size_t)c] = {p[(size_t)k], n, st[(size_t)k][0], st[(size_t)k][1]};
            }
            m.groups[(size_t)group].tris.push_back(tri);
        }
    }
};

// Texture coordinates that start again every kWrap feet, so that they stay small far from the origin.
float Start(float a, float b)
{
    return std::floor(std::min(a, b) / kWrap) * kWrap;
}

Role RoleOf(Surface s)
{
    // clang-format off
    static const Role kRoles[kSurfaceKinds] = {
        kRoadTex, kDirtTex, kMudTex, kGravelTex, kWaterTex, kRampTex, kWallTex, kWallTex, kRockTex, kWallTex,
        kGroundTex, kGroundTex, kGroundTex, kGroundTex, // kinds the generator does not lay
        kRampTex, kRampTex,                             // the booster strip and the metal plate
    };
    // clang-format on
    return kRoles[s];
}

// One piece of scenery standing at p, of its kind and size, into group g; a lamp also lights the terrain.
void Place(Terrain& t, const Track& track, int g, V3 p, const Scenery& s, uint32_t n)
{
    meshgen::Group& grp = t.m.groups[(size_t)g];
    const float k = s.size, jitter = 0.75f + 0.5f * (float)((n * 2654435761u) >> 24) / 255.0f;
    auto box = [&](int material, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        meshgen::AddBox(grp, material, {p.x + x0, p.y + y0, p.z + z0}, {p.x + x1, p.y + y1, p.z + z1},
                        meshgen::kAllFaces & ~meshgen::kMinusY);
    };
    if (s.kind == "tree")
    {
        const float h = 8 * k * jitter;
        box(t.role[kBarkTex], -0.7f * k, 0, -0.7f * k, 0.7f * k, h, 0.7f * k);
        for (int layer = 0; layer < 2; layer++)
        {
            const float r = (6 - 2.2f * (float)layer) * k * jitter, y = h * (0.6f + 0.6f * (float)layer);
            box(t.role[kFoliageTex], -r, y, -r, r, y + 5 * k * jitter, r);
        }
    }
    else if (s.kind == "rock")
    {
        const float w = 7 * k * jitter, d = 5 * k * (2 - jitter), h = 4 * k * jitter;
        box(t.role[kRockTex], -w, -1, -d, w, h, d);
        box(t.role[kRockTex], -w * 0.5f, h - 0.5f, -d * 0.6f, w * 0.4f, h * 1.7f, d * 0.5f);
    }
    else if (s.kind == "post" || s.kind == "lamp")
    {
        box(t.role[kWallTex], -0.5f, 0, -0.5f, 0.5f, 14 * k, 0.5f);
        if (s.kind == "lamp")
        {
            box(t.lamp, -1.2f, 14 * k, -1.2f, 1.2f, 15.5f * k, 1.2f);
            meshgen::Light light;
            light.position = Up(p, 14 * k);
            light.direction = {0, -1, 0};
            light.radius = track.lampRadius;
            light.red = track.lampColour[0], light.green = track.lampColour[1],
            light.blue = track.lampColour[2];
            light.id = (uint32_t)t.m.lights.size() + 1;
            light.flags = 0x2; // lights its owner, the terrain
            t.m.lights.push_back(light);
        }
    }
    else if (s.kind == "tower")
    {
        box(t.role[kRampTex], -5 * k, 0, -5 * k, 5 * k, 30 * k * jitter, 5 * k);
        box(t.role[kBannerTex], -6 * k, 30 * k * jitter, -6 * k, 6 * k, 33 * k * jitter, 6 * k);
    }
    else if (s.kind == "tyres")
    {
        for (int i = 0; i < 3; i++)
            meshgen::AddCylinder(grp, t.role[kBarkTex], t.role[kBarkTex], Up(p, 1.3f * (float)i), 2 * k, 1.3f,
                                 6);
    }
    else if (s.kind == "chimney") // a brick chimney whose smoke leaves its top, kChimneyHeight at size 1
    {
        const float h = kChimneyHeight * k;
        box(t.role[kWallTex], -2.2f, 0, -2.2f, 2.2f, h - 1.5f, 2.2f);
        box(t.role[kRockTex], -2.7f, h - 1.5f, -2.7f, 2.7f, h, 2.7f);
    }
    else if (s.kind == "vent") // a steam vent: a pipe out of a pump house
    {
        box(t.role[kWallTex], -3, 0, -3, 3, 3.5f, 3);
        meshgen::AddCylinder(grp, t.role[kRockTex], t.role[kRockTex], Up(p, 3.5f), 0.9f,
                             kVentHeight * k - 3.5f, 8);
    }
    else if (s.kind == "heap") // a heap of gravel the wind blows dust off
    {
        for (int layer = 0; layer < 3; layer++)
        {
            const float r = (9 - 3 * (float)layer) * k, y = 2 * (float)layer * k;
            box(t.role[kGravelTex], -r, y, -r * 0.8f, r, y + 2 * k, r * 0.8f);
        }
    }
    else
        throw std::invalid_argument("unknown scenery " + s.kind);
}

// The intensity word of a sector's ground vertices: the track's ground light (dimmer under a roof, as the
// sectors' ambient is) as a packed colour the vertex lighting adds.
uint32_t GroundLight(const Track& track, bool roof)
{
    constexpr uint32_t kPacked = 0x80000000u; // the word is a packed colour, added
    uint32_t word = kPacked;
    for (int c = 0; c < 3; c++)
    {
        const float v = std::clamp(track.groundLight[(size_t)c] * (roof ? kRoofLight : 1.0f), 0.0f, 1.0f);
        word |= (uint32_t)std::lround(v * 255) << (16 - 8 * c);
    }
    return word;
}

// A gore's floor and its wall's nose as triangles, each with its surface and the side it faces (up for the
// floor, toward its road for each face of the nose), given to add in the order the side asks for.
template <typename Add> void GoreShape(const Gore& g, Add add)
{
    auto facing = [&](V3 a, V3 b, V3 c, Surface kind, V3 towards)
    {
        const V3 u = Minus(b, a), v = Minus(c, a);
        const V3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float dot = n.x * towards.x + n.y * towards.y + n.z * towards.z;
        if (n.x * n.x + n.y * n.y + n.z * n.z < 1e-3f) // the tip, where both roads' edges meet
            return;
        add(dot < 0 ? std::array<V3, 3>{a, c, b} : std::array<V3, 3>{a, b, c}, kind, towards);
    };
    const V3 up = {0, 1, 0}, nose = V(g.nose);
    const size_t last = g.loop.size() - 1, back = g.noseAt;
    // Between the roads' edges row by row up to the nose's point, then round the point to the wall's start.
    for (size_t i = 0; i < back; i++)
    {
        facing(V(g.loop[i]), V(g.loop[i + 1]), V(g.cut[i + 1]), g.loopGround[i], up);
        facing(V(g.loop[i]), V(g.cut[i + 1]), V(g.cut[i]), g.cutGround[i], up);
    }
    for (size_t i = back; i < last; i++)
    {
        facing(nose, V(g.loop[i]), V(g.loop[i + 1]), g.loopGround[i], up);
        facing(nose, V(g.cut[i]), V(g.cut[i + 1]), g.cutGround[i], up);
    }
    // The nose: a face from its point to either road's wall, facing that road.
    const V3 a = V(g.loop[last]), c = V(g.cut[last]);
    const V3 toLoop = Minus(a, c), toCut = Minus(c, a);
    facing(nose, a, Up(a, g.loopHeight), g.loopWall, toLoop);
    facing(nose, Up(a, g.loopHeight), Up(nose, g.loopHeight), g.loopWall, toLoop);
    facing(nose, c, Up(c, g.cutHeight), g.cutWall, toCut);
    facing(nose, Up(c, g.cutHeight), Up(nose, g.cutHeight), g.cutWall, toCut);
}

// How far the ground beyond a wall reaches from its foot p along out (in lengths of out): kApron, or less
// where the edge of another road near its height lies in the way (a shortcut beside the loop, a road that
// comes back past this one), so that the ground stops at that road's edge rather than covering it. A road
// passing over or under this one more than kApronClear feet away leaves the ground whole.
float ApronReach(const Layout& l, V3 p, V3 out)
{
    constexpr float kApronClear = 24, kOwnEdge = 0.5f;
    float reach = kApron;
    for (const Sector& s : l.sectors)
        for (float v : {0.0f, 1.0f})
        {
            const V3 a = V(FloorPoint(l, s, 0, v)), b = V(FloorPoint(l, s, 1, v));
            // p + t out = a + u (b - a), across (x, z).
            const float ex = b.x - a.x, ez = b.z - a.z, dx = a.x - p.x, dz = a.z - p.z;
            const float det = ex * out.z - ez * out.x;
            if (std::fabs(det) < 1e-6f)
                continue;
            const float t = (ex * dz - ez * dx) / det, u = (out.x * dz - out.z * dx) / det;
            if (!(t > kOwnEdge && t < reach && u >= 0 && u <= 1))
                continue;
            if (std::fabs(a.y + (b.y - a.y) * u - p.y) < kApronClear)
                reach = t;
        }
    return reach;
}

// The terrain of the layout: per sector its floor, walls, roof and the ground beyond; then scenery and lamps.
meshgen::Mesh BuildTerrain(const Track& track, const Layout& l)
{
    Terrain t;
    t.m.flags = 1; // model space is world space
    for (int r = 0; r < kRoles; r++)
    {
        t.role[(size_t)r] = (int)t.m.materials.size();
        const bool fence = r == kFenceTex;
        t.m.materials.push_back({(uint16_t)(meshgen::kTextured | (fence ? meshgen::kTwoSided : 0)),
                                 track.textures[(size_t)r], 1, 1, 1, 1, 0, 0, 0, (uint32_t)r + 1});
    }
    t.lamp = (int)t.m.materials.size();
    t.m.materials.push_back({meshgen::kFullBright, "", track.lampColour[0], track.lampColour[1],
                             track.lampColour[2], 1, 0, 0, 0, kRoles + 1});
    t.roof = (int)t.m.materials.size();
    t.m.materials.push_back(
        {meshgen::kTextured, track.textures[kWallTex], 0.45f, 0.45f, 0.5f, 1, 0, 0, 0, kRoles + 2});
    t.m.groups.resize(l.sectors.size());
    for (size_t i = 0; i < l.sectors.size(); i++)
    {
        const Sector& s = l.sectors[i];
        const int g = (int)i;
        t.m.groups[i].id = (uint16_t)(i + 1);
        t.m.groups[i].vertexIntensity = GroundLight(track, s.roof);
        const float len = s.s1 - s.s0, base = std::fmod(s.s0, kWrap);
        auto at = [&](float u, float v) { return V(FloorPoint(l, s, u, v)); };
        auto across = [&](float v) { return s.leadSpan[0] + (s.leadSpan[1] - s.leadSpan[0]) * v; };
        // The floor, row by row, each row of its zone's texture.
        for (int r = 0; r < kRows; r++)
            for (int c = 0; c < kColumns; c++)
            {
                const float u0 = (float)r / kRows, u1 = (float)(r + 1) / kRows;
                const float v0 = (float)c / kColumns, v1 = (float)(c + 1) / kColumns;
                const float t0 = (base + len * u0) / kRoadRepeat, t1 = (base + len * u1) / kRoadRepeat;
                t.quad(g, t.role[RoleOf(s.ground[(size_t)r])],
                       {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)},
                       {{{across(v0), t0}, {across(v0), t1}, {across(v1), t1}, {across(v1), t0}}}, {0, 1, 0});
            }
        // The walls, facing into the track, in rows only where the road is not straight between its edges;
        // a fence stands on a low barrier; the ground beyond reaches out from the walls' feet.
        const std::array<float, 2> whole{0, 1};
        const bool bumpy = std::any_of(s.bump.begin(), s.bump.end(), [](float b) { return b != 0; });
        const int rows = bumpy || s.leftWalled != whole || s.rightWalled != whole ? kRows : 1;
        for (int side = 0; side < 2; side++)
        {
            const float v = side ? 1.0f : 0.0f;
            const std::array<float, 2>& walled = side ? s.rightWalled : s.leftWalled;
            const Surface kind = side ? s.rightWall : s.leftWall;
            const float height = side ? s.rightHeight : s.leftHeight;
            const V3 in = Unit3(Minus(at(0.5f, 1 - v), at(0.5f, v))), out = {-in.x, 0, -in.z};
            for (int r = 0; r < rows; r++)
            {
                const float u0 = std::max((float)r / (float)rows, walled[0]),
                            u1 = std::min((float)(r + 1) / (float)rows, walled[1]);
                if (!(u0 < u1))
                    continue;
                const V3 a = at(u0, v), b = at(u1, v);
                const float w0 = (base + len * u0) / kWallRepeat, w1 = (base + len * u1) / kWallRepeat;
                auto wall = [&](int material, float y0, float y1)
                {
                    t.quad(g, material, {Up(a, y0), Up(b, y0), Up(b, y1), Up(a, y1)},
                           {{{w0, y0 / kWallRepeat},
                             {w1, y0 / kWallRepeat},
                             {w1, y1 / kWallRepeat},
                             {w0, y1 / kWallRepeat}}},
                           in);
                };
                if (kind == kFence)
                {
                    wall(t.role[kWallTex], 0, kFenceBase);
                    wall(t.role[kFenceTex], kFenceBase, height);
                }
                else
                    wall(t.role[RoleOf(kind)], 0, height);
            }
            // None where the side opens into a gore: the other road lies there.
            if (!(walled[0] < walled[1]))
                continue;
            const V3 a = at(walled[0], v), b = at(walled[1], v);
            const float ra = ApronReach(l, a, out), rb = ApronReach(l, b, out);
            const V3 a2 = {a.x + out.x * ra, a.y - 0.25f, a.z + out.z * ra};
            const V3 b2 = {b.x + out.x * rb, b.y - 0.25f, b.z + out.z * rb};
            const float x0 = Start(a.x, a2.x), z0 = Start(a.z, a2.z);
            auto ground = [&](V3 p) {
                return std::array<float, 2>{(p.x - x0) / kGroundRepeat, (p.z - z0) / kGroundRepeat};
            };
            t.quad(g, t.role[kGroundTex], {Up(a, -0.25f), Up(b, -0.25f), b2, a2},
                   {ground(a), ground(b), ground(b2), ground(a2)}, {0, 1, 0});
        }
        if (s.roof)
            for (int r = 0; r < rows; r++)
            {
                const float u0 = (float)r / (float)rows, u1 = (float)(r + 1) / (float)rows;
                const V3 a = Up(at(u0, 0), s.leftHeight), b = Up(at(u1, 0), s.leftHeight);
                const V3 c = Up(at(u1, 1), s.rightHeight), d = Up(at(u0, 1), s.rightHeight);
                const float x0 = Start(a.x, c.x), z0 = Start(a.z, c.z);
                auto st = [&](V3 p) {
                    return std::array<float, 2>{(p.x - x0) / kWallRepeat, (p.z - z0) / kWallRepeat};
                };
                t.quad(g, t.roof, {a, b, c, d}, {st(a), st(b), st(c), st(d)}, {0, -1, 0});
            }
    }
    // The gores' floors, drawn as road, and their walls' noses, with the loop's sector beside each tip.
    for (const Gore& g : l.gores)
        GoreShape(g,
                  [&](const std::array<V3, 3>& p, Surface kind, V3 towards)
                  {
                      const bool floor = towards.y > 0;
                      const float x0 = Start(p[0].x, p[1].x), z0 = Start(p[0].z, p[1].z);
                      std::array<std::array<float, 2>, 3> st;
                      for (size_t c = 0; c < 3; c++)
                          st[c] = floor ? std::array<float, 2>{(p[c].x - x0) / kRoadRepeat,
                                                               (p[c].z - z0) / kRoadRepeat}
                                        : std::array<float, 2>{
                                              (std::fabs(p[c].x - x0) + std::fabs(p[c].z - z0)) / kWallRepeat,
                                              (p[c].y - p[0].y) / kWallRepeat};
                      t.tri(g.loopSector, t.role[RoleOf(kind)], p, st, towards);
                  });
    uint32_t placed = 0;
    for (const Prop& p : l.props)
        Place(t, track, p.sector, V(p.at), p.kind, placed++);
    for (const Lamp& lamp : l.lamps)
    {
        const V3 p = V(lamp.at);
        meshgen::AddBox(t.m.groups[(size_t)lamp.sector], t.lamp, {p.x - 0.6f, p.y - 0.4f, p.z - 0.6f},
                        {p.x + 0.6f, p.y + 0.4f, p.z + 0.6f});
        meshgen::Light light;
        light.position = V(lamp.at);
        light.direction = {0, -1, 0};
        light.radius = track.lampRadius;
        light.red = track.lampColour[0], light.green = track.lampColour[1], light.blue = track.lampColour[2];
        light.id = (uint32_t)t.m.lights.size() + 1;
        light.flags = 0x2;
        t.m.lights.push_back(light);
    }
    return t.m;
}

// The test track reads the 20 default surfaces as its track surfaces, in their own order: the entry there of
// each kind of the letters' surfaces (asphalt, dirt, mud, gravel, water, ramp, wall, fence, rock, tunnel,
// grass, sand, snow, ice, booster, metal plate, wooden bridge, tyre barrier, crowd barrier, below the track).
constexpr uint8_t kDefaultSurfaceOf[20] = {4, 1, 2,  3,  7,  12, 8,  8, 9,  8,
                                           5, 6, 14, 15, 10, 13, 12, 8, 18, 19};
static_assert(kSurfaceKinds <= 20, "every kind has its default surface");

// The collision surface: the floors and the walls to their full height, each of its surface type; with the
// default surfaces (the test track's), the type of the same kind among them.
collgen::Surface BuildCollision(const Layout& l, bool defaultSurfaces)
{
    collgen::SurfaceBuilder b;
    auto quad = [&](V3 p0, V3 p1, V3 p2, V3 p3, Surface kind)
    {
        const uint8_t type =
            (uint8_t)(kTrackSurface + (defaultSurfaces ? kDefaultSurfaceOf[kind] : (uint8_t)kind));
        b.add({p0, p1, p2}, type);
        b.add({p0, p2, p3}, type);
    };
    for (const Sector& s : l.sectors)
    {
        auto at = [&](float u, float v) { return V(FloorPoint(l, s, u, v)); };
        for (int r = 0; r < kRows; r++)
            for (int c = 0; c < kColumns; c++)
            {
                const float u0 = (float)r / kRows, u1 = (float)(r + 1) / kRows;
                const float v0 = (float)c / kColumns, v1 = (float)(c + 1) / kColumns;
                quad(at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), s.ground[(size_t)r]); // facing up
            }
        for (int r = 0; r < kRows; r++)
        {
            const float u0 = (float)r / kRows, u1 = (float)(r + 1) / kRows;
            const float a0 = std::max(u0, s.leftWalled[0]), a1 = std::min(u1, s.leftWalled[1]);
            const float b0 = std::max(u0, s.rightWalled[0]), b1 = std::min(u1, s.rightWalled[1]);
            if (a0 < a1)
                quad(at(a0, 0), Up(at(a0, 0), s.leftHeight), Up(at(a1, 0), s.leftHeight), at(a1, 0),
                     s.leftWall);
            if (b0 < b1)
                quad(at(b0, 1), at(b1, 1), Up(at(b1, 1), s.rightHeight), Up(at(b0, 1), s.rightHeight),
                     s.rightWall);
        }
    }
    for (const Gore& g : l.gores)
        GoreShape(g,
                  [&](const std::array<V3, 3>& p, Surface kind, V3)
                  {
                      const uint8_t type =
                          (uint8_t)(kTrackSurface +
                                    (defaultSurfaces ? kDefaultSurfaceOf[kind] : (uint8_t)kind));
                      b.add(p, type);
                  });
    return b.surface;
}

// The collision grid's cell side for the surface: the default, or larger for a wide track, so that the grid
// holds at most about kGridCells cells whatever the track's extent.
float GridCell(const collgen::Surface& s)
{
    if (s.vertices.empty())
        return collgen::kCellFeet;
    float lo[2] = {s.vertices[0].x, s.vertices[0].z}, hi[2] = {lo[0], lo[1]};
    for (const meshgen::V3& v : s.vertices)
    {
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.z), hi[1] = std::max(hi[1], v.z);
    }
    return std::max(collgen::kCellFeet, std::ceil(std::sqrt((hi[0] - lo[0]) * (hi[1] - lo[1]) / kGridCells)));
}

// The start gantry: two posts beside the road and a chequered beam over it, spanning width along x.
meshgen::Mesh Gantry(const Track& t, float width)
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, t.textures[kWallTex], 1, 1, 1, 1, 0, 0, 0, 1});
    m.materials.push_back({meshgen::kTextured, t.textures[kBannerTex], 1, 1, 1, 1, 0, 0, 0, 2});
    m.groups.resize(1);
    m.groups[0].id = 1;
    const float x = width / 2 + 2;
    meshgen::AddBox(m.groups[0], 0, {-x - 1, 0, -1}, {-x + 1, kGantryHeight, 1});
    meshgen::AddBox(m.groups[0], 0, {x - 1, 0, -1}, {x + 1, kGantryHeight, 1});
    meshgen::AddBox(m.groups[0], 1, {-x, kGantryHeight - kGantryBeam, -0.5f}, {x, kGantryHeight, 0.5f},
                    meshgen::kAllFaces, 4);
    return m;
}

// A destructible fence of three parts, each an intact and a damaged group (ids 0x1000 + 2k and + 2k + 1): a
// post, a rail on it and a plank on the rail, with collision spheres 0, 1 and 2.
meshgen::Mesh Fence(const Track& t)
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, t.textures[kWallTex], 1, 1, 1, 1, 0, 0, 0, 1});
    const std::array<meshgen::V3, 3> lo = {meshgen::V3{-0.5f, 0, -0.5f}, meshgen::V3{0.5f, 2, -0.25f},
                                           meshgen::V3{0.5f, 3.5f, -0.25f}};
    const std::array<meshgen::V3, 3> hi = {meshgen::V3{0.5f, 5, 0.5f}, meshgen::V3{8, 2.5f, 0.25f},
                                           meshgen::V3{8, 4, 0.25f}};
    m.groups.resize(6);
    for (size_t k = 0; k < 3; k++)
    {
        m.groups[2 * k].id = (uint16_t)(0x1000 + 2 * k);
        m.groups[2 * k + 1].id = (uint16_t)(0x1000 + 2 * k + 1);
        meshgen::AddBox(m.groups[2 * k], 0, lo[k], hi[k]);
        // The damaged part: the same board, its far end broken away.
        meshgen::V3 broken = hi[k];
        broken.x = k ? (lo[k].x + hi[k].x) / 2 : hi[k].x;
        broken.y = k ? hi[k].y : hi[k].y * 0.7f;
        meshgen::AddBox(m.groups[2 * k + 1], 0, lo[k], broken);
        meshgen::Sphere sphere;
        sphere.id = (uint16_t)k;
        sphere.centre = {(lo[k].x + hi[k].x) / 2, (lo[k].y + hi[k].y) / 2, 0};
        sphere.radius = std::max(hi[k].x - lo[k].x, hi[k].y - lo[k].y) / 2;
        m.spheres.push_back(sphere);
    }
    return m;
}

// The fence's part map and descriptor: the post never breaks, the rail at a middling hit, the plank easily;
// the fence dies after five strong hits on its post.
void WriteFenceRecords(r2gen::Archive& archive, char letter)
{
    const std::string desc = std::string("D") + letter + "FENCE__00";
    archive.tagged(std::string("D") + letter + "XDESC_AX0",
                   r2gen::Tagged().record().str("DESCRIPTOR_FILENAME", desc));
    const int parents[3] = {-1, 0, 1};
    const float thresholds[3] = {1000.0f, 0.3f, 0.15f};
    r2gen::Tagged t;
    for (int k = 0; k < 3; k++)
        t.record()
            .i("PARENT", (uint32_t)(uint16_t)parents[k])
            .i("NUM_PARTS", 3)
            .i("PARTA_GROUPID", (uint32_t)(2 * k))
            .i("PARTB_GROUPID", (uint32_t)(2 * k + 1))
            .f("SHOCK_TRANSMISSION", 1.0f)
            .f("SEPARATION_THRESHHOLD", thresholds[k])
            .f("MASS", k ? 20.0f : 60.0f)
            .f("MIN_COLLISION_STRENGTH_FOR_KILL", 0.4f)
            .i("COLLISIONS_UNTIL_DIE", k ? 0xFFFF : 5)
            .str("COLLISION_SPHERE_LIST", std::to_string(k));
    archive.tagged(desc, t);
}

constexpr uint16_t kFenceType = 7;          // the game's destructible objects
constexpr uint16_t kFigureType = 1;         // the game's kinematic figures
constexpr uint16_t kActivated = 1u << 13;   // the activation word of an activation-managed instance
constexpr uint16_t kInstCollides = 0x4;     // instance flags: a game collision object
constexpr uint16_t kInstRigidBody = 0x8;    // ... a rigid body
constexpr uint32_t kPlantOffset = 504;      // the world block's plant-package word
constexpr uint32_t kPlantInstanceSize = 20; // a placed plant

uint16_t Yaw(std::array<float, 2> forward)
{
    return (uint16_t)((uint32_t)std::lround(xmath_atan2f(forward[0], forward[1]) * 10430.378f) & 0xFFFF);
}

// What sound a placed object carries: none, a loose barrel's or box's knocks, the windmill's sails.
enum class ObjectSound
{
    kNone,
    kBarrel,
    kBox,
    kWindmill,
};

// One instance of the block: where it stands and how it is turned, its flags, object type and arguments,
// scale and mass, its mesh (by name), the collision record's id name (8 characters) for a loose object, its
// sound; and the loop's sector it stands in.
struct Instance
{
    P3 at{};
    uint16_t yaw = 0, flags = 0, type = 0, args2 = 0;
    uint32_t args = 0;
    float scale = 1, mass = 1;
    std::string mesh;
    const char* collision = nullptr;
    ObjectSound sound = ObjectSound::kNone;
    int sector = 0;
};

void PutInstance(r2gen::Object& object, worldgen::BlockWriter& w, uint32_t at, const Instance& in)
{
    for (uint32_t c = 0; c < 3; c++)
        w.f32(at + 4 * c, in.at[c]);
    w.u32(at + 12, (uint32_t)in.yaw << 16);             // angle x 0, angle y
    w.u32(at + 16, (uint32_t)in.flags << 16);           // angle z 0, flags
    w.u32(at + 20, in.type | (uint32_t)in.args2 << 16); // object type, its second argument
    w.u32(at + 24, in.args);
    w.f32(at + 28, in.scale);
    w.f32(at + 32, in.mass);
    object.ref(in.mesh, at + 36);
    if (in.sound == ObjectSound::kWindmill)
        w.ptr(at + 40, WriteWindmillSound(w));
    else if (in.sound != ObjectSound::kNone)
        w.ptr(at + 40, WriteObjectSound(w, in.sound == ObjectSound::kBox));
    if (in.collision)
    {
        // Its collision record: no flags, the id's own class and terrain contact, the id by name.
        const uint32_t coll = w.grow(16);
        w.u32(coll, 0xFFFFu << 16);
        const char* id = in.collision;
        for (uint32_t c = 0; c < 8; c += 4)
            w.u32(coll + 4 + c, (uint32_t)(uint8_t)id[c] | (uint32_t)(uint8_t)id[c + 1] << 8 |
                                    (uint32_t)(uint8_t)id[c + 2] << 16 | (uint32_t)(uint8_t)id[c + 3] << 24);
        w.ptr(at + 44, coll);
    }
}

// Writes the fence, with its records, when missing; its name.
std::string FenceMesh(r2gen::Archive& archive, const Track& t)
{
    const std::string fence = std::string("G") + t.letter + "FENCE__P0";
    if (!archive.find(fence))
    {
        meshgen::Write(archive, fence, Fence(t));
        WriteFenceRecords(archive, t.letter);
    }
    return fence;
}

// A loose barrel (or box) at p: it tumbles when hit and settles again, and knocks as it does.
Instance Loose(const std::array<std::string, 2>& meshes, bool box, const P3& p, int sector)
{
    Instance in;
    in.at = p;
    in.flags = kInstCollides | kInstRigidBody;
    in.type = trackobjgen::kObstructionType;
    in.args = box ? trackobjgen::kBoxKind : trackobjgen::kBarrelKind;
    in.mass = box ? 30.0f : 40.0f;
    in.mesh = meshes[box ? 1 : 0];
    in.collision = box ? "PYLON___" : "BARREL__";
    in.sound = box ? ObjectSound::kBox : ObjectSound::kBarrel;
    in.sector = sector;
    return in;
}

// The lap line's objects, in sector 0 so many feet past the lap line: the start gantry over it, a
// destructible fence on the right verge, a walking figure on the left, two strobes at the road's sides, a
// barrel and a box, and the animated objects (windmill, flag, cards, beacon).
std::vector<Instance> LapLineInstances(r2gen::Archive& archive, const Track& t, const Layout& l)
{
    std::vector<Instance> out;
    const Sector& first = l.sectors[0];
    // Sector 0's things stand so many feet past the lap line, whatever the sector's length.
    auto past = [&](float feet) { return std::min(1.0f, feet / (first.s1 - first.s0)); };
    const uint16_t yaw = Yaw(Forward(l, first));
    // The start gantry over the lap line, an instance of the letter's mesh drawn with sector 0.
    const std::string gantry = std::string("G") + t.letter + "TGANTRYP0";
    if (!archive.find(gantry))
    {
        const Edge& e = l.edges[0];
        meshgen::Write(archive, gantry,
                       Gantry(t, xmath_hypotf(e.right[0] - e.left[0], e.right[2] - e.left[2])));
    }
    Instance in;
    in.at = FloorPoint(l, first, past(2), 0.5f);
    in.yaw = yaw;
    in.mesh = gantry;
    out.push_back(in);
    // A destructible fence beside the road after the lap line, activation-managed (class 1), along the verge.
    in = Instance{};
    in.at = FloorPoint(l, first, past(25), 0.92f);
    in.yaw = (uint16_t)(yaw + 0x4000);
    in.flags = worldgen::kCrateInstanceFlags;
    in.type = kFenceType, in.args2 = kActivated;
    in.mass = 50;
    in.mesh = FenceMesh(archive, t);
    out.push_back(in);
    // A kinematic figure on the left verge opposite the fence, walking in place; its mesh word names its
    // model (meander mode, path 0, class 0).
    in = Instance{};
    in.at = FloorPoint(l, first, past(25), 0.06f);
    in.yaw = yaw;
    in.flags = worldgen::kCrateInstanceFlags;
    in.type = kFigureType, in.args2 = kActivated;
    in.mesh = kingen::WriteDemo(archive, t.letter);
    out.push_back(in);
    // Two strobe lamps at the road's sides after the lap line: on 10 frames and off 20, and a slower one.
    const std::string strobe = trackobjgen::WriteStrobeLamp(archive, t.letter);
    const uint32_t strobeArgs[2] = {trackobjgen::StrobeArgs(10, 20, 0, 0),
                                    trackobjgen::StrobeArgs(30, 30, 5, 2)};
    for (uint32_t k = 0; k < 2; k++)
    {
        in = Instance{};
        in.at = FloorPoint(l, first, past(7.5f), k ? 0.98f : 0.02f);
        in.type = trackobjgen::kStrobeType;
        in.args = strobeArgs[k];
        in.mesh = strobe;
        out.push_back(in);
    }
    // A barrel and a box on the right verge past the fence.
    const std::array<std::string, 2> loose = trackobjgen::WriteObstructions(archive, t.letter);
    for (int k = 0; k < 2; k++)
        out.push_back(Loose(loose, k != 0, FloorPoint(l, first, past(k ? 42.5f : 37.5f), 0.93f), 0));
    // The animated objects: windmill, flag, cards and beacon.
    for (const trackobjgen::Placement& a : trackobjgen::WriteAnimatedObjects(archive, t.letter))
    {
        in = Instance{};
        in.at = FloorPoint(l, first, past(a.feet), a.across);
        in.yaw = yaw;
        in.type = a.type, in.args2 = a.args2;
        in.args = a.args;
        in.mesh = a.mesh;
        in.sound = a.sound ? ObjectSound::kWindmill : ObjectSound::kNone;
        out.push_back(in);
    }
    return out;
}

// The stations' objects along the lap, in the loop's order: per station, on its side of the road (across
// from that side's edge), at shares along its sector:
// - trees: three wind-bent trees at the wall's foot, their crowns over the road;
// - an emitter: its model and emitter are the terrain's and the sector's;
// - signs: three animated cards in a group and two strobes across the road from each other;
// - a figure walking on the verge.
// None of them is an object a truck hits.
std::vector<Instance> StationInstances(r2gen::Archive& archive, const Track& t, const Layout& l)
{
    std::vector<Instance> out;
    const std::string tree =
        trackobjgen::WriteTree(archive, t.letter, t.textures[kBarkTex], t.textures[kFoliageTex]);
    const std::string figure = kingen::WriteDemo(archive, t.letter);
    const std::string strobe = trackobjgen::WriteStrobeLamp(archive, t.letter);
    const std::vector<trackobjgen::Placement> signs = trackobjgen::WriteAnimatedObjects(archive, t.letter);
    int trees = 0, station = 0;
    for (const Station& st : l.stations)
    {
        const Sector& sec = l.sectors[(size_t)st.sector];
        // across from the station's own side's edge
        auto at = [&](float along, float across)
        { return FloorPoint(l, sec, along, st.left ? across : 1 - across); };
        const uint16_t yaw = Yaw(Forward(l, sec));
        const uint32_t n = (uint32_t)station++;
        Instance in;
        in.sector = st.sector;
        switch (st.kind)
        {
            case kTreeStation:
                for (float along : {0.2f, 0.5f, 0.8f})
                {
                    if (trees >= trackobjgen::kMaxTrees)
                        break;
                    in.at = at(along, 0.015f);
                    in.yaw = (uint16_t)(yaw + 0x2400 * (uint32_t)trees);
                    in.type = trackobjgen::kAnimatedType;
                    in.args2 = (uint16_t)(trackobjgen::kFirstTreeId + trees++);
                    in.scale = 0.85f + 0.1f * (float)(trees % 4);
                    in.mesh = tree;
                    out.push_back(in);
                }
                break;
            case kEmitterStation: // the model and the emitter are the terrain's and the sector's
                break;
            case kSignStation:
                // The lap line's cards, the frame cards' group or the alpha cards' in turn.
                for (const trackobjgen::Placement& a : signs)
                    if (a.type == trackobjgen::kCardType && ((a.args >> 22) & 0xFF) == (n / 2 % 2 ? 2u : 1u))
                    {
                        in.at = at(0.25f + 0.25f * (float)(out.size() % 3), 0.03f);
                        in.yaw = yaw;
                        in.type = a.type, in.args2 = a.args2;
                        in.args = a.args;
                        in.mesh = a.mesh;
                        out.push_back(in);
                    }
                for (uint32_t k = 0; k < 2; k++)
                {
                    in = Instance{};
                    in.sector = st.sector;
                    in.at = FloorPoint(l, sec, 0.1f, k ? 0.98f : 0.02f);
                    in.type = trackobjgen::kStrobeType;
                    in.args = trackobjgen::StrobeArgs(10 + 10 * k, 20, n % 5, 1);
                    in.mesh = strobe;
                    out.push_back(in);
                }
                break;
            case kFigureStation:
                in.at = at(0.5f, 0.04f);
                in.yaw = yaw;
                in.flags = worldgen::kCrateInstanceFlags;
                in.type = kFigureType, in.args2 = kActivated;
                in.mesh = figure;
                out.push_back(in);
                break;
        }
    }
    return out;
}
} // namespace

collgen::Surface Collision(const Layout& l, bool defaultSurfaces)
{
    return BuildCollision(l, defaultSurfaces);
}

meshgen::Mesh Terrain(const Track& t, const Layout& l)
{
    return BuildTerrain(t, l);
}

BlockLayout WriteWorld(r2gen::Archive& archive, const std::string& name, const Track& t)
{
    using namespace worldgen;
    if (name.size() != 11 || name[0] != 'H')
        throw std::invalid_argument("a world block is an H object: " + name);
    for (const std::string& tex : t.textures)
        if (!archive.find(tex))
            throw std::invalid_argument("the track's texture " + tex + " is not made yet");
    const Layout l = Lay(t);
    r2gen::Object& object = archive.object(name);
    BlockLayout b;
    const meshgen::Mesh terrain = BuildTerrain(t, l);
    b.mesh = meshgen::Embed(object, kHeaderSize, terrain);
    BlockWriter w{&object};
    const uint32_t n = (uint32_t)l.sectors.size();
    std::vector<std::array<int, 2>> connections; // leading, trailing sector
    for (uint32_t i = 0; i < n; i++)
        for (int next : l.sectors[i].next)
            connections.push_back({(int)i, next});
    b.sectorCount = n;
    b.edgeCount = (uint32_t)l.edges.size();
    b.connectionCount = (uint32_t)connections.size();
    // Sector 0's instances (the gantry, the fence, the figure, two strobes, a barrel, a box and the animated
    // objects), the power-ups, the stations' along the lap (the instances sectors own, together), then the
    // water's.
    const std::vector<Instance> lapLine = LapLineInstances(archive, t, l);
    const std::vector<Instance> stations = StationInstances(archive, t, l);
    b.instanceCount =
        (uint32_t)lapLine.size() + kPowerups + WaterInstances(t.water) + (uint32_t)stations.size();
    b.sectors = w.grow(n * kSectorSize);
    b.edges = w.grow(b.edgeCount * kEdgeSize);
    b.connections = w.grow(b.connectionCount * kConnectionSize);
    b.tripwires = w.grow(2 * kTripwireSize); // the lap line's, the flag's
    b.fog = w.grow(kFogTableSize);
    b.instances = w.grow(b.instanceCount * kInstanceSize);
    for (size_t i = 0; i < lapLine.size(); i++)
        PutInstance(object, w, b.instances + (uint32_t)i * kInstanceSize, lapLine[i]);
    const uint32_t stationsAt = b.instances + ((uint32_t)lapLine.size() + kPowerups) * kInstanceSize;
    for (size_t i = 0; i < stations.size(); i++)
        PutInstance(object, w, stationsAt + (uint32_t)i * kInstanceSize, stations[i]);
    // The power-ups, one in each of their sectors, after sector 0's.
    const std::vector<PowerupPlace> powerups = PlacePowerups(l);
    WritePowerups(archive, object, w, l, powerups, b.instances + (uint32_t)lapLine.size() * kInstanceSize);
    // The water and the clouds after them, drawn from the sectors their tracking spheres touch.
    WriteWater(archive, object, w, t, l, stationsAt + (uint32_t)stations.size() * kInstanceSize);

    // The cards the tyres throw up, of the ids the surfaces name; the smoke stacks' emitters.
    const uint32_t particleTypes = WriteParticleTypes(archive, object, w);
    WriteEmitters(w, l, particleTypes, b.sectors);

    // The plant package of the letter: a tree and a bush of the track's bark and leaves.
    const std::string plants =
        plantgen::WriteTrackPlants(archive, t.letter, t.textures[kBarkTex], t.textures[kFoliageTex]);
    object.ref(plants, kPlantOffset);

    // Header: the 16 starts in pairs behind the lap line, the counts and the arrays.
    w.u32(0, kStarts);
    for (uint32_t i = 0; i < kStarts; i++)
    {
        const float s = l.loopLength - 16 - 13 * (float)i;
        int k = l.loopSectors - 1;
        while (k > 0 && l.sectors[(size_t)k].s0 > s)
            k--;
        const Sector& sec = l.sectors[(size_t)k];
        const P3 p = FloorPoint(l, sec, (s - sec.s0) / (sec.s1 - sec.s0), i % 2 ? 0.7f : 0.3f);
        const uint32_t at = 4 + 20 * i;
        w.u32(at, (uint32_t)k);
        for (int c = 0; c < 3; c++)
            w.f32(at + 4 + 4 * (uint32_t)c, p[(size_t)c]);
        w.u32(at + 16, Yaw(Forward(l, sec)));
    }
    WriteTables(w, b);

    // Every edge carries the track's fog.
    for (uint32_t e = 0; e < b.edgeCount; e++)
    {
        const Edge& edge = l.edges[e];
        const uint32_t at = b.edges + e * kEdgeSize;
        const float dx = edge.right[0] - edge.left[0], dz = edge.right[2] - edge.left[2];
        w.f32(at, edge.left[0]);
        w.f32(at + 4, edge.left[2]);
        w.f32(at + 8, dx);
        w.f32(at + 12, dz);
        w.f32(at + 16, xmath_hypotf(dx, dz));
        w.f32(at + 24, (edge.left[1] + edge.right[1]) / 2);
        w.ptr(at + 64, b.fog);
    }
    // The fog: its colour, then per level of the board's fog table (entry i at depth 2^(3 + i/4) / (8 - i%4))
    // the share of fog, nothing before the near distance rising to full at the far one.
    for (int c = 0; c < 3; c++)
        w.f32(b.fog + 4 * (uint32_t)c, t.fogColour[(size_t)c]);
    for (uint32_t i = 0; i < 64; i++)
    {
        const float depth = std::ldexp(1.0f, 3 + (int)(i / 4)) / (float)(8 - i % 4);
        const float f = std::clamp((depth - t.fogNear) / (t.fogFar - t.fogNear), 0.0f, 1.0f);
        object.data[b.fog + 12 + i] = (uint8_t)std::lround(f * 255);
    }
    // The lap tripwire.
    w.u32(b.tripwires, kLapTripwire);
    object.data[b.tripwires + 4] = 1; // function: the race's checkpoint
    object.data[b.tripwires + 6] = kLapCondition;
    // The flag's: leaving the lap line's sector sets the flag going.
    const uint32_t flagWire = b.tripwires + kTripwireSize;
    w.u32(flagWire, trackobjgen::kAnimTripwire);
    object.data[flagWire + 4] = trackobjgen::kAnimTripwireFunction;
    object.data[flagWire + 5] = trackobjgen::kAnimTripwireSetRate;
    object.data[flagWire + 6] = kLapCondition;
    w.u32(flagWire + 8, trackobjgen::kFlagId);
    w.u32(flagWire + 12, trackobjgen::kFlagRate);
    bool flagWired = false;
    for (uint32_t c = 0; c < b.connectionCount; c++)
    {
        const uint32_t at = b.connections + c * kConnectionSize;
        w.ptr(at, b.sectors + (uint32_t)connections[c][0] * kSectorSize);
        w.ptr(at + 4, b.sectors + (uint32_t)connections[c][1] * kSectorSize);
        w.f32(at + 16, 1.0f); // limit 0..1
        if (connections[c][1] == 0 && connections[c][0] == l.loopSectors - 1)
        {
            w.u32(at + 20, kLapTripwire);
            w.u32(at + 24, 1);
            w.ptr(at + 28, b.tripwires);
        }
        else if (connections[c][0] == 0 && !flagWired)
        {
            w.u32(at + 20, trackobjgen::kAnimTripwire);
            w.u32(at + 24, 1);
            w.ptr(at + 28, flagWire);
            flagWired = true;
        }
    }

    const std::vector<std::array<std::vector<int>, 2>> lists = DisplayLists(l, t.fogFar * kSightFog);
    for (uint32_t k = 0; k < n; k++)
    {
        const Sector& s = l.sectors[k];
        const uint32_t at = b.sectors + k * kSectorSize;
        w.ptr(at, b.edges + (uint32_t)s.lead * kEdgeSize);
        w.ptr(at + 4, b.edges + (uint32_t)s.trail * kEdgeSize);
        const std::array<float, 2> fwd = Forward(l, s);
        w.f32(at + 8, fwd[0]);
        w.f32(at + 12, fwd[1]);
        // Boundary, water and extent limits: the parts of the edges it spans.
        for (uint32_t limits = 16; limits < 64; limits += 16)
        {
            w.f32(at + limits, s.leadSpan[0]);
            w.f32(at + limits + 4, s.leadSpan[1]);
            w.f32(at + limits + 8, s.trailSpan[0]);
            w.f32(at + limits + 12, s.trailSpan[1]);
        }
        w.u32(at + 80, 1);
        w.ptr(at + 84, b.mesh.group + k * meshgen::kGroupSize);
        // Its run of the block's instances: sector 0's own, a power-up's, or a station's.
        if (k == 0)
        {
            w.u32(at + 88, (uint32_t)lapLine.size());
            w.ptr(at + 92, b.instances);
        }
        const auto first = std::find_if(stations.begin(), stations.end(),
                                        [k](const Instance& i) { return i.sector == (int)k; });
        if (k != 0 && first != stations.end())
        {
            w.u32(at + 88, (uint32_t)std::count_if(first, stations.end(),
                                                   [k](const Instance& i) { return i.sector == (int)k; }));
            w.ptr(at + 92, stationsAt + (uint32_t)(first - stations.begin()) * kInstanceSize);
        }
        for (size_t i = 0; i < powerups.size(); i++)
            if (powerups[i].sector == (int)k)
            {
                w.u32(at + 88, 1);
                w.ptr(at + 92, b.instances + ((uint32_t)lapLine.size() + (uint32_t)i) * kInstanceSize);
            }
        // Plants on both verges: a tree on the left, bushes on the right, far enough from the walls that
        // their leaves stay clear of them (feet from the wall to the stem).
        const uint32_t placed = w.grow(3 * kPlantInstanceSize);
        const float verge[3] = {6, 4, 4}, along[3] = {0.5f, 0.3f, 0.7f};
        for (uint32_t i = 0; i < 3; i++)
        {
            const P3 left = FloorPoint(l, s, along[i], 0), right = FloorPoint(l, s, along[i], 1);
            const float wide = std::max(xmath_hypotf(right[0] - left[0], right[2] - left[2]), 2 * verge[i]);
            const P3 p = FloorPoint(l, s, along[i], i ? 1 - verge[i] / wide : verge[i] / wide);
            for (uint32_t c = 0; c < 3; c++)
                w.f32(placed + i * kPlantInstanceSize + 4 * c, p[c]);
            w.u32(placed + i * kPlantInstanceSize + 12, (i ? 1u : 0u) << 16); // flags 0, its plant
        }
        w.u32(at + 224, 3);
        w.ptr(at + 228, placed);
        for (uint32_t d = 0; d < 2; d++)
        {
            const std::vector<int>& list = lists[k][d];
            const uint32_t array = w.grow((uint32_t)list.size() * 4);
            for (size_t i = 0; i < list.size(); i++)
                w.ptr(array + 4 * (uint32_t)i, b.sectors + (uint32_t)list[i] * kSectorSize);
            w.ptr(at + 96 + 8 * d, array);
            w.u32(at + 100 + 8 * d, (uint32_t)list.size());
        }
        // Connections: those into it lead in, those out of it lead out.
        for (int way = 0; way < 2; way++)
        {
            std::vector<uint32_t> mine;
            for (uint32_t c = 0; c < b.connectionCount; c++)
                if (connections[c][way ? 0 : 1] == (int)k)
                    mine.push_back(c);
            const uint32_t array = w.grow((uint32_t)mine.size() * 4);
            for (size_t i = 0; i < mine.size(); i++)
                w.ptr(array + 4 * (uint32_t)i, b.connections + mine[i] * kConnectionSize);
            w.u32(at + 128 + 8 * (uint32_t)way, (uint32_t)mine.size());
            w.ptr(at + 132 + 8 * (uint32_t)way, array);
        }
        // Terrain and object ambient light: the track's, dimmer under a roof.
        const float dim = s.roof ? kRoofLight : 1.0f;
        for (uint32_t light = 144; light < 184; light += 20)
        {
            w.u32(at + light, 1);
            w.f32(at + light + 4, 1.0f);
            for (uint32_t c = 0; c < 3; c++)
                w.f32(at + light + 8 + 4 * c, t.ambient[c] * dim);
        }
    }
    const collgen::Surface collision = BuildCollision(l, t.letter == '_');
    b.collisionTris = (uint32_t)collision.tris.size();
    collgen::WriteWorld(object, collision, GridCell(collision));
    b.path = pathgen::WriteNetwork(object, Path(l, t.grip));
    return b;
}
} // namespace trackgen
