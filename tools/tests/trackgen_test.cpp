// Tests of the track generator: layouts, shortcuts, floors, display lists, paths and records.
//
// Track generator: the layout of a loop and its mirror, shortcuts forking from the loop and joining it, jumps
// and water in the floor, booster strips and metal plates on it, display lists that walls block, the path
// network, the descriptions it refuses, the letter's records, the sound list entry and the procedural
// textures.
#include "testsupport/buildpaths.h"
#include "tools/texgen.h"
#include "tools/trackgen.h"
#include "gamecore/race/carai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using trackgen::Layout;
using trackgen::Track;

// A stadium: 600-ft straights at x = 0 (travelled up) and x = -500, half circles of 250 ft between them;
// point 0 half way up the right straight.
Track Stadium()
{
    Track t;
    t.letter = 'Q';
    t.width = 40;
    const float kR = 250, kPi = 3.14159265f;
    for (float z : {0.0f, 150.0f, 300.0f})
        t.points.push_back({0, z});
    for (int i = 1; i < 6; i++)
        t.points.push_back(
            {-kR + kR * std::cos(kPi * (float)i / 6), 300 + kR * std::sin(kPi * (float)i / 6)});
    for (float z : {300.0f, 150.0f, 0.0f, -150.0f, -300.0f})
        t.points.push_back({-2 * kR, z});
    for (int i = 1; i < 6; i++)
        t.points.push_back(
            {-kR - kR * std::cos(kPi * (float)i / 6), -300 - kR * std::sin(kPi * (float)i / 6)});
    for (float z : {-300.0f, -150.0f})
        t.points.push_back({0, z});
    return t;
}

// The loop's sector whose middle lies nearest (x, z).
int SectorNear(const Layout& l, float x, float z)
{
    int best = 0;
    float nearest = 1e30f;
    for (int k = 0; k < l.loopSectors; k++)
    {
        const trackgen::P3 p = trackgen::FloorPoint(l, l.sectors[(size_t)k], 0.5f, 0.5f);
        const float d = std::hypot(p[0] - x, p[2] - z);
        if (d < nearest)
            nearest = d, best = k;
    }
    return best;
}

float Gap(const trackgen::P3& a, const trackgen::P3& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(TrackGen, ALoopLaysOutAsAClosedChainOfSectorsFromTheLapLine)
{
    const Track t = Stadium();
    const Layout l = trackgen::Lay(t);
    ASSERT_GE(l.loopSectors, 12);
    EXPECT_EQ((size_t)l.loopSectors, l.sectors.size());
    EXPECT_NEAR(l.loopLength / (float)l.loopSectors, t.sectorLength, 5);
    // Edge 0 crosses the road at point 0, the lap line, at the track's width.
    const trackgen::Edge& e = l.edges[0];
    EXPECT_NEAR(0, (e.left[0] + e.right[0]) / 2, 0.01f);
    EXPECT_NEAR(0, (e.left[2] + e.right[2]) / 2, 0.01f);
    EXPECT_NEAR(t.width, std::hypot(e.right[0] - e.left[0], e.right[2] - e.left[2]), 0.01f);
    for (int k = 0; k < l.loopSectors; k++)
    {
        const trackgen::Sector& s = l.sectors[(size_t)k];
        EXPECT_EQ(std::vector<int>{(k + 1) % l.loopSectors}, s.next) << k;
        EXPECT_EQ(s.trail, l.sectors[(size_t)s.next[0]].lead) << "neighbours share their edge";
        // The floor's corners are the edges' ends.
        EXPECT_LT(Gap(trackgen::FloorPoint(l, s, 1, 0), l.edges[(size_t)s.trail].left), 1e-3f);
    }
    // The path: a chain through the same sectors, open at the lap line where the loop closes.
    const pathgen::Network net = trackgen::Path(l);
    ASSERT_EQ(l.sectors.size(), net.sectors.size());
    EXPECT_EQ(-1, net.sectors.back().next);
    EXPECT_EQ(trackgen::kLapTripwire, net.edges[(size_t)net.sectors[0].front].tripwire);
    EXPECT_EQ(0, net.edges[(size_t)net.sectors[0].back].tripwire);
}

TEST(TrackGen, TheMirrorIsTheTrackReflectedWithItsSidesSwapped)
{
    Track t = Stadium();
    t.points[4].bank = 8;
    t.walls.push_back({{3, 5}, true, false, trackgen::kRock, 20, 0});
    const Layout l = trackgen::Lay(t), m = trackgen::Lay(trackgen::Mirrored(t));
    ASSERT_EQ(l.edges.size(), m.edges.size());
    for (size_t k = 0; k < l.edges.size(); k++)
    {
        const trackgen::Edge &a = l.edges[k], &b = m.edges[k];
        EXPECT_NEAR(-a.right[0], b.left[0], 0.05f) << k;
        EXPECT_NEAR(a.right[1], b.left[1], 0.05f) << "banking turns over with the road";
        EXPECT_NEAR(a.left[2], b.right[2], 0.05f) << k;
    }
    for (size_t k = 0; k < l.sectors.size(); k++)
    {
        EXPECT_EQ(l.sectors[k].leftWall, m.sectors[k].rightWall) << k;
        EXPECT_EQ(l.sectors[k].leftHeight, m.sectors[k].rightHeight) << k;
    }
}

TEST(TrackGen, AShortcutForksFromTheLoopWhereItWidensAndJoinsItAgain)
{
    Track t = Stadium();
    // Across the top half circle's infield, from the right straight to the left one.
    t.shortcuts.push_back({{1, 9}, true, 30, {{-150, 420}, {-350, 420}}});
    const Layout l = trackgen::Lay(t);
    ASSERT_EQ(1u, l.forks.size());
    const int before = l.forks[0][0], after = l.forks[0][1], f = before + 1;
    ASSERT_GT((int)l.sectors.size(), l.loopSectors);
    const trackgen::Sector& first = l.sectors[(size_t)l.loopSectors];
    const trackgen::Sector& last = l.sectors.back();
    EXPECT_EQ((std::vector<int>{f, l.loopSectors}), l.sectors[(size_t)before].next) << "the loop first";
    EXPECT_EQ((std::vector<int>{after - 1, (int)l.sectors.size() - 1}), l.sectors[(size_t)after].prev);
    EXPECT_EQ(std::vector<int>{after}, last.next);
    EXPECT_EQ(1, first.chain);
    // The fork's edge holds the shortcut's 30 ft on the left and the loop's 40 ft; the loop widens to it.
    const auto width = [&](int e)
    {
        const trackgen::Edge& x = l.edges[(size_t)e];
        return std::hypot(x.right[0] - x.left[0], x.right[2] - x.left[2]);
    };
    EXPECT_NEAR(40 + 10, width(f - 2), 0.1f);
    EXPECT_NEAR(40 + 20, width(f - 1), 0.1f);
    EXPECT_NEAR(70, width(f), 0.1f);
    EXPECT_EQ(f, first.lead);
    EXPECT_NEAR(30.0f / 70, first.leadSpan[1], 1e-4f);
    EXPECT_FLOAT_EQ(first.leadSpan[1], l.sectors[(size_t)f].leadSpan[0]) << "side by side at the fork";
    EXPECT_EQ(after, last.trail);
    EXPECT_FLOAT_EQ(last.trailSpan[1], l.sectors[(size_t)after - 1].trailSpan[0]);
    // The path forks and joins the same way, the loop as branch 0.
    const pathgen::Network net = trackgen::Path(l);
    EXPECT_EQ(l.sectors[(size_t)before].next, net.sectors[(size_t)before].forks);
    EXPECT_EQ(l.sectors[(size_t)after].prev, net.sectors[(size_t)after].joins);
    EXPECT_TRUE(net.sectors[(size_t)f].branchStart);
    EXPECT_TRUE(net.sectors[(size_t)l.loopSectors].branchStart);
    EXPECT_EQ(0x4000u, net.sectors[(size_t)after + 1].racer[0] & 0x4000) << "nitro after the join";
}

// The tracks of the game's descriptions that have shortcuts, their mirrors too: the described tracks of a
// file by world block name.
std::vector<std::pair<std::string, Track>> TracksWithShortcuts(const char* file)
{
    std::vector<r2gen::Entry> entries, kept;
    entries = r2gen::ReadDescription(buildpaths_Source(std::string("tools/data/") + file));
    for (const r2gen::Entry& e : entries)
        if (e.kind() == "texture" || e.kind() == "track")
            kept.push_back(e);
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(kept, a, files);
    std::vector<std::pair<std::string, Track>> tracks;
    for (const r2gen::Entry& e : kept)
        for (const std::string& word : e.head.words)
            if (e.kind() == "track" && (&word == &e.head.words[1] || word.rfind("mirror=", 0) == 0))
            {
                const std::string name = word.rfind("mirror=", 0) == 0 ? word.substr(7) : word;
                const Track* t = trackgen::Described(name);
                if (t && !t->shortcuts.empty())
                    tracks.push_back({name, *t});
            }
    return tracks;
}

// The distance across (x, z) from p to the nearest point of the line through q.
float AcrossTo(const trackgen::P3& p, const std::vector<trackgen::P3>& q)
{
    float best = 1e30f;
    for (size_t i = 0; i + 1 < q.size(); i++)
    {
        const float dx = q[i + 1][0] - q[i][0], dz = q[i + 1][2] - q[i][2], ex = p[0] - q[i][0],
                    ez = p[2] - q[i][2], dd = dx * dx + dz * dz;
        const float u = dd > 0 ? std::clamp((ex * dx + ez * dz) / dd, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, std::hypot(ex - dx * u, ez - dz * u));
    }
    return best;
}

// The height of the floor of the collision surface at (x, z) within reach of y, or NAN where none lies: a
// triangle facing up over the point.
float FloorAt(const collgen::Surface& s, float x, float z, float y)
{
    float found = NAN;
    for (size_t i = 0; i < s.tris.size(); i++)
    {
        const meshgen::V3 &a = s.vertices[s.tris[i][0]], &b = s.vertices[s.tris[i][1]],
                          &c = s.vertices[s.tris[i][2]];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y,
                    vz = c.z - a.z;
        const float ny = uz * vx - ux * vz;
        const float len =
            std::sqrt(std::pow(uy * vz - uz * vy, 2.0f) + ny * ny + std::pow(ux * vy - uy * vx, 2.0f));
        if (!(ny > 0.7f * len))
            continue;
        // Barycentric in (x, z).
        const float d = ux * vz - uz * vx, px = x - a.x, pz = z - a.z;
        const float bu = (px * vz - pz * vx) / d, bv = (ux * pz - uz * px) / d;
        if (bu < -1e-4f || bv < -1e-4f || bu + bv > 1 + 1e-4f)
            continue;
        const float h = a.y + uy * bu + vy * bv;
        if (std::fabs(h - y) < 5 && (std::isnan(found) || std::fabs(h - y) < std::fabs(found - y)))
            found = h;
    }
    return found;
}

// Where a shortcut leaves the loop and where it meets it again, the wall between them begins only where the
// two roads' edges lie the wall's thickness and a margin apart; before that the floor runs on between them
// from one road to the other, with no hole and no step; and the wall's nose turns slanting faces to the
// roads, never a square end to a truck coming along either of them. On every track with a shortcut, both ways
// round.
TEST(TrackGen, AShortcutsDividingWallBeginsWhereTheRoadsArePartedWithOpenFloorAndANoseBeforeIt)
{
    int gores = 0;
    for (const char* file : {"tracks_a.r2d", "tracks_d.r2d", "tracks_e.r2d"})
        for (const auto& [name, t] : TracksWithShortcuts(file))
        {
            SCOPED_TRACE(name);
            const Layout l = trackgen::Lay(t);
            const collgen::Surface coll = trackgen::Collision(l);
            ASSERT_EQ(2 * t.shortcuts.size(), l.gores.size());
            for (size_t k = 0; k < t.shortcuts.size(); k++)
            {
                SCOPED_TRACE("shortcut " + std::to_string(k));
                const bool left = t.shortcuts[k].left;
                const auto [before, after] = l.forks[k];
                // Each road's edge on the gore's side, all the way beside the other.
                std::vector<trackgen::P3> loopEdge, cutEdge;
                std::vector<int> loopSectors, cutSectors;
                for (int i = before + 1; i < after; i++)
                    loopSectors.push_back(i);
                for (size_t i = (size_t)l.loopSectors; i < l.sectors.size(); i++)
                    if (l.sectors[i].chain == (int)k + 1)
                        cutSectors.push_back((int)i);
                for (int i : loopSectors)
                    for (int r = 0; r <= trackgen::kRows; r++)
                        loopEdge.push_back(trackgen::FloorPoint(
                            l, l.sectors[(size_t)i], (float)r / trackgen::kRows, left ? 0.0f : 1.0f));
                for (int i : cutSectors)
                    for (int r = 0; r <= trackgen::kRows; r++)
                        cutEdge.push_back(trackgen::FloorPoint(
                            l, l.sectors[(size_t)i], (float)r / trackgen::kRows, left ? 1.0f : 0.0f));
                // Every walled sector side between the roads stands where they are parted.
                auto walled = [&](const std::vector<int>& sectors, bool leftSide,
                                  const std::vector<trackgen::P3>& other)
                {
                    int open = 0;
                    for (int i : sectors)
                    {
                        const trackgen::Sector& s = l.sectors[(size_t)i];
                        const std::array<float, 2>& w = leftSide ? s.leftWalled : s.rightWalled;
                        open += w[0] > 0 || w[1] < 1;
                        if (!(w[0] < w[1]))
                            continue;
                        for (float u : w)
                            EXPECT_GE(AcrossTo(trackgen::FloorPoint(l, s, u, leftSide ? 0.0f : 1.0f), other),
                                      trackgen::kGoreGap - 0.01f)
                                << "sector " << i << " is walled where the roads lie closer";
                    }
                    return open;
                };
                EXPECT_GT(walled(loopSectors, left, cutEdge), 0)
                    << "the loop's side opens at the fork and join";
                EXPECT_GT(walled(cutSectors, !left, loopEdge), 0);
                // And so does every wall of the collision surface on either road's edge there.
                int onEdges = 0;
                for (const auto& tri : coll.tris)
                {
                    const meshgen::V3 &a = coll.vertices[tri[0]], &b = coll.vertices[tri[1]],
                                      &c = coll.vertices[tri[2]];
                    const float ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
                    if (std::fabs(ny) > 1e-3f)
                        continue; // not upright
                    const trackgen::P3 mid = {(a.x + b.x + c.x) / 3, 0, (a.z + b.z + c.z) / 3};
                    for (int side = 0; side < 2; side++)
                        if (AcrossTo(mid, side ? cutEdge : loopEdge) < 0.05f)
                        {
                            onEdges++;
                            EXPECT_GE(AcrossTo(mid, side ? loopEdge : cutEdge), trackgen::kGoreGap - 0.01f)
                                << "a wall on the " << (side ? "shortcut's" : "loop's") << " edge at ("
                                << mid[0] << ", " << mid[2] << ") where the roads lie closer";
                        }
                }
                EXPECT_GT(onEdges, 0);
                for (int end = 0; end < 2; end++)
                {
                    SCOPED_TRACE(end ? "join" : "fork");
                    const trackgen::Gore& g = l.gores[2 * k + (size_t)end];
                    gores++;
                    ASSERT_EQ(g.loop.size(), g.cut.size());
                    ASSERT_GT(g.noseAt, 0u) << "the nose's point lies beyond the tip";
                    ASSERT_LT(g.noseAt, g.loop.size() - 1);
                    // The floor: across the gore at every row up to the nose's point, and round it.
                    const size_t back = g.noseAt;
                    for (size_t i = 0; i <= back; i++)
                        for (float across : {0.02f, 0.25f, 0.5f, 0.75f, 0.98f})
                        {
                            const trackgen::P3 &a = g.loop[i], &c = g.cut[i];
                            const float x = a[0] + (c[0] - a[0]) * across, z = a[2] + (c[2] - a[2]) * across,
                                        y = a[1] + (c[1] - a[1]) * across;
                            const float h = FloorAt(coll, x, z, y);
                            EXPECT_FALSE(std::isnan(h))
                                << "a hole at row " << i << ", " << across << " across";
                            EXPECT_NEAR(y, h, 0.5f) << "a step at row " << i << ", " << across << " across";
                        }
                    // The nose: every wall face near it slants away from the roads' way.
                    const trackgen::P3 &la = g.loop.back(), &ca = g.cut.back();
                    const float fx = la[0] + ca[0] - 2 * g.nose[0], fz = la[2] + ca[2] - 2 * g.nose[2],
                                fl = std::hypot(fx, fz);
                    int faces = 0;
                    for (const auto& tri : coll.tris)
                    {
                        const meshgen::V3 &a = coll.vertices[tri[0]], &b = coll.vertices[tri[1]],
                                          &c = coll.vertices[tri[2]];
                        const float cx = (a.x + b.x + c.x) / 3, cz = (a.z + b.z + c.z) / 3;
                        if (std::hypot(cx - g.nose[0], cz - g.nose[2]) > 0.6f * fl)
                            continue;
                        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x,
                                    vy = c.y - a.y, vz = c.z - a.z;
                        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                        if (std::fabs(ny) > 0.5f * len)
                            continue; // floor
                        faces++;
                        EXPECT_LT(std::fabs(nx * fx + nz * fz) / (len * fl), 0.6f)
                            << "a wall face near the nose turns toward the roads' way";
                    }
                    EXPECT_GE(faces, 4) << "the nose's two faces";
                    // Its point lies between the roads, on the gore's floor.
                    EXPECT_FALSE(std::isnan(FloorAt(coll, g.nose[0], g.nose[2], g.nose[1])));
                }
            }
        }
    EXPECT_EQ(2 * 2 * 4, gores) << "tracks 3, 5 and 6 and their mirrors: four shortcuts, each with two gores";
}

// The ground the terrain lays beyond the walls never lies over a road, nor just under it where the drawing
// cannot tell the two apart: where a shortcut runs beside the loop, at its fork and join and all the way
// between, every point of either road's floor and of the gores' is road from above. On every track with a
// shortcut, both ways round.
TEST(TrackGen, TheGroundBeyondTheWallsNeverCoversARoadBesideIt)
{
    constexpr float kBelow = 1, kAbove = 24;
    int tracks = 0;
    for (const char* file : {"tracks_a.r2d", "tracks_d.r2d", "tracks_e.r2d"})
        for (const auto& [name, t] : TracksWithShortcuts(file))
        {
            SCOPED_TRACE(name);
            tracks++;
            const Layout l = trackgen::Lay(t);
            const meshgen::Mesh m = trackgen::Terrain(t, l);
            // The ground's triangles, with their boxes across.
            struct Flat
            {
                meshgen::V3 a, b, c;
                float lo[2], hi[2];
            };
            std::vector<Flat> ground;
            for (const meshgen::Group& g : m.groups)
                for (const meshgen::Triangle& tri : g.tris)
                    if (m.materials[(size_t)tri.material].texture == t.textures[trackgen::kGroundTex])
                    {
                        Flat f{tri.c[0].p, tri.c[1].p, tri.c[2].p, {}, {}};
                        f.lo[0] = std::min({f.a.x, f.b.x, f.c.x}), f.hi[0] = std::max({f.a.x, f.b.x, f.c.x});
                        f.lo[1] = std::min({f.a.z, f.b.z, f.c.z}), f.hi[1] = std::max({f.a.z, f.b.z, f.c.z});
                        ground.push_back(f);
                    }
            ASSERT_FALSE(ground.empty());
            // The road's floor: each row of every sector at five places across, and each gore's rows.
            std::vector<trackgen::P3> floor;
            for (const trackgen::Sector& s : l.sectors)
                for (int r = 0; r < trackgen::kRows; r++)
                    for (float across : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f})
                        floor.push_back(trackgen::FloorPoint(l, s, (r + 0.5f) / trackgen::kRows, across));
            for (const trackgen::Gore& g : l.gores)
                for (size_t i = 0; i < g.noseAt; i++)
                    for (float across : {0.25f, 0.5f, 0.75f})
                        floor.push_back({g.loop[i][0] + (g.cut[i][0] - g.loop[i][0]) * across,
                                         g.loop[i][1] + (g.cut[i][1] - g.loop[i][1]) * across,
                                         g.loop[i][2] + (g.cut[i][2] - g.loop[i][2]) * across});
            int covered = 0;
            for (const trackgen::P3& p : floor)
                for (const Flat& f : ground)
                {
                    if (p[0] < f.lo[0] || p[0] > f.hi[0] || p[2] < f.lo[1] || p[2] > f.hi[1])
                        continue;
                    const float ux = f.b.x - f.a.x, uz = f.b.z - f.a.z, vx = f.c.x - f.a.x,
                                vz = f.c.z - f.a.z;
                    const float d = ux * vz - uz * vx;
                    if (std::fabs(d) < 1e-6f)
                        continue;
                    const float px = p[0] - f.a.x, pz = p[2] - f.a.z;
                    const float bu = (px * vz - pz * vx) / d, bv = (ux * pz - uz * px) / d;
                    if (bu < 0 || bv < 0 || bu + bv > 1)
                        continue;
                    const float h = f.a.y + (f.b.y - f.a.y) * bu + (f.c.y - f.a.y) * bv;
                    if (h > p[1] - kBelow && h < p[1] + kAbove && covered++ < 5)
                        ADD_FAILURE() << "ground " << h - p[1] << " ft over the road at (" << p[0] << ", "
                                      << p[2] << ")";
                }
            EXPECT_EQ(0, covered) << "road points under the ground";
        }
    EXPECT_EQ(6, tracks) << "tracks 3, 5 and 6 and their mirrors";
}

TEST(TrackGen, EverySectorOfAShortcutAndOnlyThoseCarryTheShortcutFlag)
{
    Track t = Stadium();
    // Across both half circles' infields; a tunnel over the loop where the first one forks.
    t.shortcuts.push_back({{1, 9}, true, 30, {{-150, 420}, {-350, 420}}});
    t.shortcuts.push_back({{11, 18}, true, 30, {{-350, -420}, {-150, -420}}});
    t.walls.push_back({{0, 3}, true, true, trackgen::kTunnel, 0, 0});
    const Layout l = trackgen::Lay(t);
    ASSERT_EQ(2u, l.forks.size());
    const pathgen::Network net = trackgen::Path(l);
    ASSERT_EQ(l.sectors.size(), net.sectors.size());
    std::vector<int> flagged(t.shortcuts.size() + 1);
    int roofs = 0;
    for (size_t k = 0; k < l.sectors.size(); k++)
    {
        const trackgen::Sector& s = l.sectors[k];
        const uint32_t flags = net.sectors[k].flags;
        EXPECT_EQ(s.chain != 0, (flags & pathgen::kFlagShortcut) != 0)
            << "sector " << k << " chain " << s.chain;
        EXPECT_EQ(s.roof, (flags & pathgen::kFlagNoRain) != 0) << "sector " << k;
        flagged[(size_t)s.chain] += (flags & pathgen::kFlagShortcut) != 0;
        roofs += s.roof;
    }
    EXPECT_EQ(0, flagged[0]) << "no sector of the loop";
    EXPECT_GT(flagged[1], 0);
    EXPECT_GT(flagged[2], 0);
    EXPECT_EQ((int)l.sectors.size() - l.loopSectors, flagged[1] + flagged[2]);
    EXPECT_GT(roofs, 0) << "the tunnel keeps its own flag beside the shortcut's";
    // The loop's sectors on either side of each shortcut are the loop's, not the shortcut's.
    for (const auto& [before, after] : l.forks)
        for (int k : {before, before + 1, after - 1, after})
        {
            EXPECT_FALSE(net.sectors[(size_t)k].flags & pathgen::kFlagShortcut) << "loop sector " << k;
        }
}

// Near where a shortcut forks and joins every truck holds the middle of the road, on both roads; further off
// they spread over their lanes again.
TEST(TrackGen, EveryTruckHoldsTheMiddleNearAShortcutsForkAndJoin)
{
    Track t = Stadium();
    t.shortcuts.push_back({{1, 9}, true, 30, {{-150, 420}, {-350, 420}}});
    const Layout l = trackgen::Lay(t);
    ASSERT_EQ(1u, l.forks.size());
    const pathgen::Network net = trackgen::Path(l);
    const auto [before, after] = l.forks[0];
    const auto lanes = [&](int k)
    {
        uint32_t any = 0;
        for (uint32_t r = 0; r < pathgen::kRacers; r++)
            any |= net.sectors[(size_t)k].racer[r] & 3;
        return any;
    };
    const int shortcut = l.sectors[(size_t)before].next[1];
    for (int k : {before, before + 1, after, after - 1, shortcut, l.sectors[(size_t)after].prev[1]})
        EXPECT_EQ(0u, lanes(k)) << "sector " << k << " holds the middle";
    // The loop's sectors further than the reach from both ends.
    int spread = 0;
    for (int k = 0; k < l.loopSectors; k++)
    {
        const trackgen::Sector& s = l.sectors[(size_t)k];
        const float fork = l.sectors[(size_t)before].s1, join = l.sectors[(size_t)after].s0;
        if (std::min(std::fabs(s.s0 - fork), std::fabs(s.s0 - join)) > 2 * trackgen::kForkReach &&
            std::min(std::fabs(s.s1 - fork), std::fabs(s.s1 - join)) > 2 * trackgen::kForkReach)
            spread += lanes(k) != 0;
    }
    EXPECT_GT(spread, 0) << "the trucks spread away from the shortcut";
}

// A throttle level is chosen by the speed a truck settles at on it: in a bend, where the trucks settle lower
// on a throttle, the level for a pace is no lower than on the straight, and each level chosen settles a truck
// no faster than the pace (the next one up would).
TEST(TrackGen, AThrottleLevelSettlesATruckAtNoMoreThanThePaceStraightOrInABend)
{
    for (float pace : {230.0f, 260.0f, 300.0f, 350.0f, 400.0f, 450.0f, 550.0f})
    {
        const int straight = trackgen::PaceThrottle(pace, false), bend = trackgen::PaceThrottle(pace, true);
        EXPECT_GE(bend, straight) << pace;
        for (bool inBend : {false, true})
        {
            const int level = inBend ? bend : straight;
            float lane, slip, throttle, above;
            carai_DecodeHints((uint32_t)level << trackgen::kHintThrottleShift, pace, &lane, &slip, &throttle);
            carai_DecodeHints((uint32_t)(level + 1) << trackgen::kHintThrottleShift, pace, &lane, &slip,
                              &above);
            if (level > 1)
            {
                EXPECT_LE(trackgen::SettleSpeed(throttle, inBend), pace) << pace << (inBend ? " bend" : "");
            }
            EXPECT_GT(trackgen::SettleSpeed(above, inBend), pace) << pace << (inBend ? " bend" : "");
        }
    }
    EXPECT_GT(trackgen::PaceThrottle(350, true), trackgen::PaceThrottle(350, false))
        << "a bend's 350 ft/s asks for more throttle";
    EXPECT_EQ(0, trackgen::PaceThrottle(trackgen::kPaceTopSpeed, true));
}

TEST(TrackGen, ThePathHintsSlowTheTrucksForBendsHoldTheInsideAndSendNitroDownStraights)
{
    // The stadium's straights run up the right (x = 0) and down the left; its half circles of 250 ft bend
    // left, toward the infield, on the way round.
    struct Case
    {
        const char* what;
        float x, z;    // a sector's middle
        bool slowed;   // a throttle level below full
        uint32_t lane; // the inside lane in a bend, else the trucks' spread
        bool nitro;
    } cases[] = {
        {"the top bend's apex", -250, 550, true, trackgen::kHintLaneLeft, false},
        {"the bottom bend's apex", -250, -550, true, trackgen::kHintLaneLeft, false},
        {"the left straight's start, 450 ft of it ahead but the next bend too close for full throttle, and "
         "for the boosted top speed nitro would bring",
         -500, 250, true, 0, false},
        {"the right straight, its bend beyond the nitro reach but within the road a truck needs to slow for "
         "it",
         0, -176, true, 0, false},
        {"the straight's end, the bend close", 0, 126, true, 0, false},
    };
    Track t = Stadium();
    const Layout l = trackgen::Lay(t);
    const pathgen::Network net = trackgen::Path(l);
    for (const Case& c : cases)
    {
        const int k = SectorNear(l, c.x, c.z);
        const uint32_t w = net.sectors[(size_t)k].racer[0];
        const uint32_t level = w >> trackgen::kHintThrottleShift & 31;
        EXPECT_EQ(c.slowed, level != 0) << c.what << ": level " << level;
        EXPECT_EQ(c.lane, w & 3) << c.what;
        EXPECT_EQ(c.nitro, (w & trackgen::kHintNitro) != 0) << c.what;
        if (c.lane)
        {
            for (uint32_t r = 1; r < pathgen::kRacers; r++)
                EXPECT_EQ(c.lane, net.sectors[(size_t)k].racer[r] & 3) << c.what << ": every truck";
        }
    }
    // Through the bend the level is the one the bend's radius and roll limit allow: no higher than on the
    // straight before it, where a slipperier road slows the trucks no later, and the mirrored track holds
    // the other side.
    const int apex = SectorNear(l, -250, 550), straight = SectorNear(l, 0, -176);
    const auto level = [](const pathgen::Network& n, int k)
    { return (int)(n.sectors[(size_t)k].racer[0] >> trackgen::kHintThrottleShift & 31); };
    EXPECT_LE(level(net, apex), level(net, straight));
    // A 250-ft bend's pace lies between what its roll limit and the tires' grip allow, read as a bend.
    EXPECT_GE(level(net, apex), trackgen::PaceThrottle(std::sqrt(trackgen::kRollLateral * 250), true));
    EXPECT_LE(level(net, apex), trackgen::PaceThrottle(std::sqrt(trackgen::kLateralGrip * 250), true));
    EXPECT_LE(level(trackgen::Path(l, 0.5f), straight), level(net, straight));
    const Layout m = trackgen::Lay(trackgen::Mirrored(t));
    const pathgen::Network mirrored = trackgen::Path(m);
    EXPECT_EQ(trackgen::kHintLaneRight, mirrored.sectors[(size_t)apex].racer[0] & 3);
    EXPECT_EQ(level(net, apex), level(mirrored, apex));
}

// Wide bends that the tires would hold flat out: an even circle is taken flat out without nitro, but where
// straights meet bends of the same radius the roll limit eases the throttle; banked toward the inside
// they are taken faster, banked the other way slower.
TEST(TrackGen, ABendsRollLimitEasesTheThrottleWhereTheTurnTightensUnlessBankedTowardItsInside)
{
    // The radius whose roll limit on the level allows a little under the top speed.
    const float kPi = 3.14159265f, kR = 0.92f * 0.92f * trackgen::kPaceTopSpeed * trackgen::kPaceTopSpeed /
                                        trackgen::kRollLateral;
    ASSERT_GT(std::sqrt(trackgen::kLateralGrip * kR), trackgen::kPaceTopSpeed)
        << "the grip alone allows full";
    // The slowest hint round the loop: its throttle level, 31 where every sector is flat out.
    auto slowest = [&](float straight, float bank, bool mirrored)
    {
        Track t;
        t.letter = 'Q';
        t.width = 40;
        // Two half circles of radius kR, their centres straight apart.
        for (int half = 0; half < 2; half++)
        {
            const float cx = half ? -straight / 2 : straight / 2, turn = half ? kPi : 0;
            if (straight > 0)
                for (int i = 0; i < 4; i++)
                {
                    const float x = (half ? 1.0f : -1.0f) * straight * (0.5f - (float)i / 4);
                    t.points.push_back({x, (half ? 1.0f : -1.0f) * kR, 0, bank});
                }
            for (int i = 0; i < 12; i++)
            {
                const float a = turn - kPi / 2 + kPi * (float)i / 12;
                t.points.push_back({cx + kR * std::cos(a), kR * std::sin(a), 0, bank});
            }
        }
        const Layout l = trackgen::Lay(mirrored ? trackgen::Mirrored(t) : t);
        const pathgen::Network net = trackgen::Path(l);
        int low = 31;
        for (int k = 0; k < l.loopSectors; k++)
        {
            const uint32_t w = net.sectors[(size_t)k].racer[0];
            const int level = (int)(w >> trackgen::kHintThrottleShift & 31);
            if (level > 0)
                low = std::min(low, level);
            if (straight == 0)
            {
                EXPECT_EQ(0u, w & trackgen::kHintNitro) << "no nitro in a bend, sector " << k;
            }
        }
        return low;
    };
    EXPECT_EQ(31, slowest(0, 0, false)) << "an even circle flat out: only the grip holds it";
    const float straight = 2 * kR;
    const int level0 = slowest(straight, 0, false), up = slowest(straight, 10, false),
              down = slowest(straight, -10, false);
    EXPECT_LT(level0, 31) << "eased where straights meet the bends";
    EXPECT_GT(std::max(up, down), level0) << "faster banked toward the inside";
    EXPECT_LT(std::min(up, down), level0) << "slower banked away from it";
    EXPECT_EQ(up, slowest(straight, 10, true)) << "the mirror alike";
}

TEST(TrackGen, JumpsAndWaterCrossingsShapeTheFloorAndItsSurfaces)
{
    Track t = Stadium();
    t.jumps.push_back({1, 6, 60});
    t.zones.push_back({{9, 10}, trackgen::kWater});
    const Layout l = trackgen::Lay(t);
    float highest = -1e9f, lowest = 1e9f;
    bool ramp = false, water = false;
    for (const trackgen::Sector& s : l.sectors)
        for (int r = 0; r < trackgen::kRows; r++)
        {
            const float y = trackgen::FloorPoint(l, s, ((float)r + 0.5f) / trackgen::kRows, 0.5f)[1];
            highest = std::max(highest, y), lowest = std::min(lowest, y);
            ramp |= s.ground[(size_t)r] == trackgen::kRamp;
            water |= s.ground[(size_t)r] == trackgen::kWater;
        }
    EXPECT_NEAR(6, highest, 1.5f) << "up the ramp to the lip";
    EXPECT_NEAR(-1.5f, lowest, 0.3f) << "down into the water";
    EXPECT_TRUE(ramp);
    EXPECT_TRUE(water);
}

TEST(TrackGen, BoosterStripsAndMetalPlatesAreRoadZonesOfSurfaces34And35)
{
    Track t = Stadium();
    t.zones.push_back({{2, 3}, trackgen::kBooster});
    t.zones.push_back({{9, 10}, trackgen::kPlate});
    const Layout l = trackgen::Lay(t);
    std::set<int> types;
    for (const trackgen::Sector& s : l.sectors)
        for (int r = 0; r < trackgen::kRows; r++)
            types.insert(trackgen::kTrackSurface + s.ground[(size_t)r]);
    EXPECT_EQ(1u, types.count(34)) << "the booster strip";
    EXPECT_EQ(1u, types.count(35)) << "the metal plate";
}

// A smoke stack stands beside the sector at its place, its top its height over the road's edge and its
// offset beyond it, on its side; the mirror's on the other side.
TEST(TrackGen, ASmokeStackStandsBesideTheRoadOnItsSide)
{
    const struct
    {
        const char* what;
        bool left, mirrored;
        float wantX; // the stack's x on the stadium's right straight (x = 0, the road 40 wide)
    } cases[] = {
        {"left", true, false, -20 - 15},
        {"right", false, false, 20 + 15},
        {"left, mirrored", true, true, 20 + 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Track t = Stadium();
        trackgen::Stack st;
        st.at = 1;
        st.left = c.left;
        st.offset = 15;
        st.height = 30;
        t.stacks.push_back(st);
        const Layout l = trackgen::Lay(c.mirrored ? trackgen::Mirrored(t) : t);
        ASSERT_EQ(1u, l.stacks.size());
        const trackgen::Lamp& top = l.stacks[0];
        EXPECT_NEAR(c.wantX, top.at[0], 1.0f);
        EXPECT_NEAR(150.0f, top.at[2], 1.0f) << "at point 1";
        EXPECT_EQ(SectorNear(l, 0, 150), top.sector);
        const trackgen::P3 floor = trackgen::FloorPoint(l, l.sectors[(size_t)top.sector], 0.5f, 0.5f);
        EXPECT_NEAR(floor[1] + 30.0f, top.at[1], 1.0f) << "its top over the road";
    }
}

TEST(TrackGen, HighWallsHideTheFarSideFromTheDisplayLists)
{
    Track open = Stadium(), walled = Stadium();
    walled.walls.push_back({{0, (float)walled.points.size() - 0.01f}, true, true, trackgen::kRock, 20, 0});
    const Layout a = trackgen::Lay(open), b = trackgen::Lay(walled);
    const auto seen = trackgen::DisplayLists(a, 3000), hidden = trackgen::DisplayLists(b, 3000);
    for (size_t k = 0; k < a.sectors.size(); k++)
        for (int d = 0; d < 2; d++)
        {
            EXPECT_EQ((int)k, seen[k][(size_t)d][0]) << "the sector itself first";
            EXPECT_LE(hidden[k][(size_t)d].size(), seen[k][(size_t)d].size());
        }
    // From the foot of the right straight the top of the left straight lies ahead across the infield.
    const auto& ahead = seen[1][0];
    const int across = SectorNear(a, -500, 250);
    EXPECT_NE(ahead.end(), std::find(ahead.begin(), ahead.end(), across));
    EXPECT_EQ(hidden[1][0].end(), std::find(hidden[1][0].begin(), hidden[1][0].end(), across));
    // Neighbours stay listed behind walls: the tracking of things needs them.
    EXPECT_NE(hidden[1][0].end(), std::find(hidden[1][0].begin(), hidden[1][0].end(), 2));
    EXPECT_NE(hidden[1][1].end(), std::find(hidden[1][1].begin(), hidden[1][1].end(), 0));
}

// A track description's text with every texture it needs made before it (but the first when asked): the
// textures seen far off with their mip levels (M names), the others without (T names); kind changes the
// first one's.
std::string TrackText(const std::string& head, const std::string& body, bool withoutFirst = false,
                      char kind = 'M')
{
    const char* roles[] = {"road", "dirt",  "mud",    "gravel",  "water", "ramp",  "wall",
                           "rock", "fence", "ground", "foliage", "bark",  "banner"};
    const char kinds[] = "MMTMTTMMTMTTM";
    std::string text, line = "    textures";
    for (int r = 0; r < 13; r++)
    {
        const std::string name =
            std::string(1, r == 0 ? kind : kinds[r]) + "QTEX" + std::string(1, (char)('A' + r)) + "___A0";
        if (r > 0 || !withoutFirst)
            text += "texture " + name + " pattern=ground size=8\n";
        line += std::string(" ") + roles[r] + "=" + name;
    }
    return text + head + "\n" + line + "\n" + body;
}

const char* const kSquare = "    point 0 0\n    point 0 400\n    point -400 400\n    point -400 0\n";

std::string TrackFault(const std::string& text)
{
    try
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(text, "t.r2d", "."), a, files);
    }
    catch (const r2gen::DescError& e)
    {
        return e.what();
    }
    return "";
}

TEST(TrackGen, TheTrackEntryWritesTheWorldsAndTheLettersRecords)
{
    const std::string text = TrackText("track HQTSQUAREH0 letter=Q mirror=HQTSQUAREH1 width=40", kSquare);
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription(text, "t.r2d", "."), a, files);
    for (const char* name : {"HQTSQUAREH0", "HQTSQUAREH1", "GQTGANTRYP0", "DQTSURFACE0", "DQTCHECKPT0",
                             "D_TRAKCAM_Q", "D_QCONFINE1", "D_QSPRINGC1"})
        EXPECT_NE(nullptr, a.find(name)) << name;
    // The test track's letter reads the default surfaces: it writes none of its own.
    r2gen::Archive b;
    r2gen::BuildEntries(
        r2gen::ParseDescription(TrackText("track HQTSQUAREH0 letter=_", kSquare), "t.r2d", "."), b, files);
    EXPECT_EQ(nullptr, b.find("D_TSURFACE0"));
    EXPECT_NE(nullptr, b.find("D_TCHECKPT0"));
}

// A little-endian word of bytes at offset.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
                                    (uint32_t)b[at + 3] << 24
                              : 0xFFFFFFFFu;
}

// Every track letter's plant package holds a tree and a bush of the letter's bark and a leaf texture drawn
// from its foliage: leaves of the foliage's colours with the key colour (black, which the plant drawing
// leaves out) round them; and every triangle's texture coordinates run over its texture's extent (256
// texels), as the drawing takes them, not over a single texel.
TEST(TrackGen, EachLettersPlantsAreATreeAndABushOfItsBarkAndLeaves)
{
    int letters = 0;
    for (const char* file :
         {"tracks_a.r2d", "tracks_d.r2d", "tracks_e.r2d", "tracks_f.r2d", "tracks_i.r2d", "tracks_j.r2d",
          "tracks_l.r2d", "tracks_m.r2d", "tracks_o.r2d", "tracks_test.r2d"})
    {
        SCOPED_TRACE(file);
        std::vector<r2gen::Entry> kept;
        for (const r2gen::Entry& e :
             r2gen::ReadDescription(buildpaths_Source(std::string("tools/data/") + file)))
            if (e.kind() == "texture" || e.kind() == "track")
                kept.push_back(e);
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(kept, a, files);
        const Track* t = nullptr;
        for (const r2gen::Entry& e : kept)
            if (e.kind() == "track" && !t)
                t = trackgen::Described(e.head.words[1]);
        ASSERT_NE(nullptr, t);
        letters++;
        const r2gen::Object* pkg = a.find(std::string("F") + t->letter + "PLANTS_00");
        ASSERT_NE(nullptr, pkg);
        const std::vector<uint8_t>& p = pkg->data;
        ASSERT_EQ(0x556Fu, WordAt(p, 0));
        ASSERT_EQ(2u, WordAt(p, 8)) << "two textures";
        auto name = [&](size_t i) { return std::string((const char*)p.data() + 12 + 12 * i); };
        EXPECT_EQ(t->textures[trackgen::kBarkTex], name(0)) << "the bark";
        const std::string leaves = name(1);
        EXPECT_EQ(std::string("TPLLEAF") + t->letter + "A00", leaves);
        // The leaf texture: RGB 565, keyed round its leaves, the leaves green.
        const r2gen::Object* tex = a.find(leaves);
        ASSERT_NE(nullptr, tex);
        ASSERT_EQ(0xAu, WordAt(tex->data, 12)) << "RGB 565";
        const uint32_t w = WordAt(tex->data, 16), h = WordAt(tex->data, 20);
        ASSERT_EQ(36 + 2 * (size_t)w * h, tex->data.size());
        int keyed = 0, green = 0;
        for (size_t i = 0; i < (size_t)w * h; i++)
        {
            const uint32_t c = tex->data[36 + 2 * i] | tex->data[37 + 2 * i] << 8;
            keyed += c == 0;
            green += c != 0 && ((c >> 5) & 63) / 2 > (c >> 11) && ((c >> 5) & 63) / 2 > (c & 31);
        }
        EXPECT_GT(keyed, (int)(w * h / 5)) << "the view shows round and between the leaves";
        EXPECT_LT(keyed, (int)(w * h * 4 / 5));
        EXPECT_GT(green, (int)(w * h - keyed) * 9 / 10) << "green leaves";
        // The shapes: each triangle's coordinates reach its texture's far side.
        size_t at = 12 + 12 * 2;
        const uint32_t shapes = WordAt(p, at);
        ASSERT_GE(shapes, 2u);
        at += 4;
        for (uint32_t k = 0; k < shapes; k++)
        {
            at += 40;
            at += 4 + 12 * (size_t)WordAt(p, at);
            const uint32_t tris = WordAt(p, at);
            ASSERT_LT(tris, 100u);
            at += 4;
            for (uint32_t i = 0; i < tris; i++, at += 96)
            {
                float most = 0;
                for (size_t c = 0; c < 6; c++)
                {
                    float v;
                    const uint32_t bits = WordAt(p, at + 12 + 4 * c);
                    memcpy(&v, &bits, sizeof v);
                    most = std::max(most, v);
                }
                EXPECT_FLOAT_EQ(256.0f, most) << "shape " << k << ", triangle " << i;
            }
        }
        // The plants: a tree whose top (after its ten words) stands over a truck, then the bush.
        ASSERT_EQ(2u, WordAt(p, at)) << "a tree and a bush";
        float treeTop = 0;
        const uint32_t bits = WordAt(p, at + 4 + 40 + 4);
        memcpy(&treeTop, &bits, sizeof treeTop);
        EXPECT_GT(treeTop, 10.0f) << "the tree's top";
    }
    EXPECT_EQ(10, letters);
}

TEST(TrackGen, ATrackLineScalesTheDrawingAndPutsItsLapLineAtAPlaceHeightAndHeading)
{
    // The square's direction at point 0 runs from point 3 to point 1: (400, 400).
    const struct
    {
        std::string head;
        float x0, z0, y0;    // point 0 placed
        float dirX, dirZ;    // the loop's direction there
        float side;          // feet from point 0 to point 1
        float sector, every; // sector length, feet between the posts
    } cases[] = {
        {"", 0, 0, 3, 0.7071f, 0.7071f, 400, 50, 80},
        {" scale=2", 0, 0, 3, 0.7071f, 0.7071f, 800, 100, 160},
        {" scale=3 lapline=1000,50,-200 heading=90", 1000, -200, 50, 1, 0, 1200, 150, 240},
        {" lapline=10,-5,20 heading=180 sector=60", 10, 20, -5, 0, -1, 400, 60, 80},
        {" scale=0.5 lapline=0,0,0 heading=-45", 0, 0, 0, -0.7071f, 0.7071f, 200, 25, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.head);
        const std::string text = TrackText(
            "track HQTSQUAREH0 letter=Q mirror=HQTSQUAREH1" + c.head,
            "    point 0 0 height=3\n    point 0 400 height=3\n    point -400 400\n    point -400 0\n"
            "    scenery post 0 3.9 right every=80\n");
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(text, "t.r2d", "."), a, files);
        const trackgen::Track* t = trackgen::Described("HQTSQUAREH0");
        const trackgen::Track* m = trackgen::Described("HQTSQUAREH1");
        ASSERT_TRUE(t && m);
        const auto& p = t->points;
        ASSERT_EQ(4u, p.size());
        EXPECT_NEAR(c.x0, p[0].x, 0.01f);
        EXPECT_NEAR(c.z0, p[0].z, 0.01f);
        EXPECT_NEAR(c.y0, p[0].height, 0.01f);
        EXPECT_NEAR(c.y0 - 3, p[2].height, 0.01f) << "the heights shift with point 0's";
        const float dx = p[1].x - p[3].x, dz = p[1].z - p[3].z, len = std::hypot(dx, dz);
        EXPECT_NEAR(c.dirX, dx / len, 1e-4f);
        EXPECT_NEAR(c.dirZ, dz / len, 1e-4f);
        EXPECT_NEAR(c.side, std::hypot(p[1].x - p[0].x, p[1].z - p[0].z), 0.05f);
        // A square stays a square: its diagonal is the side times the root of two.
        EXPECT_NEAR(c.side * 1.41421f, std::hypot(p[2].x - p[0].x, p[2].z - p[0].z), 0.1f);
        EXPECT_FLOAT_EQ(c.sector, t->sectorLength);
        ASSERT_EQ(1u, t->scenery.size());
        EXPECT_FLOAT_EQ(c.every, t->scenery[0].every);
        // The mirror is the placed track reflected in x.
        for (size_t i = 0; i < p.size(); i++)
        {
            EXPECT_FLOAT_EQ(-p[i].x, m->points[i].x);
            EXPECT_FLOAT_EQ(p[i].z, m->points[i].z);
        }
    }
}

TEST(TrackGen, ADescriptionLaysBoosterStripsAndMetalPlatesAsRoadZones)
{
    const std::string text =
        TrackText("track HQTSQUAREH0 letter=Q",
                  std::string(kSquare) + "    zone 1 1.5 booster\n    zone 2 2.5 plate\n");
    r2gen::Archive a;
    r2gen::SideFiles files;
    EXPECT_NO_THROW(r2gen::BuildEntries(r2gen::ParseDescription(text, "t.r2d", "."), a, files));
    EXPECT_NE(nullptr, a.find("HQTSQUAREH0"));
}

TEST(TrackGen, DescriptionsThatCannotBeLaidOutAreRefusedWithTheirLine)
{
    const struct
    {
        std::string text, fault;
    } cases[] = {
        {TrackText("track HQTSQUAREH0 letter=Q", "    point 0 0\n    point 0 100\n    point -100 50\n"),
         "t.r2d:14: a track needs at least four points"},
        {TrackText("track HQTSQUAREH0 letter=Q width=300", kSquare), "is not convex"},
        // A figure of eight crosses itself: its sectors overlap.
        {TrackText("track HQTSQUAREH0 letter=Q",
                   "    point 0 0\n    point 300 300\n    point 0 600\n    point -300 300\n    point 0 0.1\n"
                   "    point 300 -300\n    point 0 -600\n    point -300 -300\n"),
         "overlaps sector"},
        {TrackText("track HQTSQUAREH0 letter=Q",
                   std::string(kSquare) + "    shortcut 0.1 2 left via=-200,200\n"),
         "shortcut 0 forks before the loop's fourth sector"},
        // Straight across a square of 4,000 ft sides, it saves the racers about 2,300 ft: too far to follow.
        {TrackText("track HQTSQUAREH0 letter=Q",
                   "    point 0 0\n    point 0 4000\n    point -4000 4000\n"
                   "    point -4000 0\n    shortcut 0.5 2.5 left via=-2000,2000\n"),
         "shortcut 0 saves"},
        {TrackText("track HQTSQUAREH0 letter=Q", std::string(kSquare) + "    zone 1 9 mud\n"),
         "a position 9.000000 lies outside points 0-4"},
        {TrackText("track HQTSQUAREH0 letter=Q", std::string(kSquare) + "    walls 1 2 left tunnel\n"),
         "t.r2d:20: a tunnel has walls on both sides"},
        {TrackText("track HQTSQUAREH0 letter=Q", std::string(kSquare) + "    stack 1 both\n"),
         "t.r2d:20: a smoke stack stands on the left or the right"},
        {TrackText("track HQTSQUAREH0 letter=Q", std::string(kSquare) + "    stack 1 left height=0\n"),
         "a smoke stack stands at or beyond the road's edge, its top above it"},
        {TrackText("track HQTSQUAREH0 letter=Q", std::string(kSquare) + "    bridge 1 2\n"),
         "t.r2d:20: unknown line bridge"},
        {TrackText("track HQTSQUAREH0 letter=q", kSquare), "letter is one capital letter or _"},
        {TrackText("track HQTSQUAREH0 letter=Q heading=90", kSquare),
         "a heading turns the track about its lap line"},
        {TrackText("track HQTSQUAREH0 letter=Q lapline=1,2", kSquare), "lapline is X,Y,Z"},
        {TrackText("track HQTSQUAREH0 letter=Q scale=0", kSquare), "scale lies between 0.1 and 20"},
        {TrackText("track HQTSQUAREH0 letter=Q scale=25", kSquare), "scale lies between 0.1 and 20"},
        {"track HQTSQUAREH0 letter=Q\n" + std::string(kSquare), "a track needs its textures line"},
        {TrackText("track HQTSQUAREH0 letter=Q", kSquare, true),
         "the track's texture MQTEXA___A0 is not made yet"},
        {TrackText("track HQTSQUAREH0 letter=Q", kSquare, false, 'T'),
         "t.r2d:15: the road texture TQTEXA___A0 is seen far off: it needs mip levels (an M name)"},
    };
    for (const auto& c : cases)
    {
        const std::string fault = TrackFault(c.text);
        EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault << "\n" << c.text;
    }
}

TEST(TrackGen, ASoundListNamesItsSampleListsMusicAndVoices)
{
    const std::string bank = "samplebank DQTRKSND_A1\n    0x100 tone hz=440 ms=10\n";
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription(bank + "soundlist DQSLIST_A11 files=DQTRKSND_A1 "
                                                       "music=0x100:200:128:90 voices=0x100:255:140:100\n",
                                                "t.r2d", "."),
                        a, files);
    r2gen::Tagged expected;
    expected.record().i("WHAT", 0).i("DATA1", 1);
    expected.record().i("WHAT", 1).i("DATA1", 0).str("FILENAME", "DQTRKSND_A1");
    expected.record().i("WHAT", 2).i("DATA1", 1);
    expected.record().i("WHAT", 4).i("DATA1", 0).i("DATA3", 0x100).i("DATA4", 1).i("DATA5", 0x5A80C8);
    expected.record().i("WHAT", 3).i("DATA1", 1);
    expected.record().i("WHAT", 5).i("DATA1", 0).i("DATA3", 0x100).i("DATA4", 1).i("DATA5", 0x648CFF);
    ASSERT_NE(nullptr, a.find("DQSLIST_A11"));
    EXPECT_EQ(expected.bytes(), a.find("DQSLIST_A11")->data);
    EXPECT_NE(std::string::npos,
              TrackFault("soundlist DQSLIST_A11 files=DQTRKSND_A9\n").find("is not made yet"));
    EXPECT_NE(
        std::string::npos,
        TrackFault(bank + "soundlist DQSLIST_A11 files=DQTRKSND_A1 music=0x100:300:1:1\n").find("0-255"));
}

TEST(TexGen, NoiseTilesAndTexturesAreTheSameForTheSameRecipe)
{
    for (uint32_t period : {4u, 8u, 16u})
        for (uint32_t x : {0u, 5u, 13u})
            EXPECT_FLOAT_EQ(texgen::Noise(x, 7, period, 64, 3), texgen::Noise(x + 64, 7 + 64, period, 64, 3));
    texgen::Recipe r;
    r.pattern = texgen::Pattern::Dirt;
    const std::vector<uint8_t> a = texgen::Texels(r, 'T'), b = texgen::Texels(r, 'T');
    EXPECT_EQ(a, b);
    EXPECT_EQ(64u * 64 * 2, a.size());
    r.seed = 2;
    EXPECT_NE(a, texgen::Texels(r, 'T'));
    EXPECT_EQ(r2gen::TexelBytes('M', 64, 64, texgen::Format(r)), texgen::Texels(r, 'M').size());
    // The fence: holes between posts and wire, solid posts.
    r.pattern = texgen::Pattern::Fence;
    r.height = 32;
    const std::vector<uint8_t> fence = texgen::Texels(r, 'T');
    size_t holes = 0;
    for (size_t i = 0; i < fence.size(); i += 2)
        holes += (fence[i + 1] & 0x80) == 0;
    EXPECT_GT(holes, fence.size() / 8);
    EXPECT_EQ(0x80, fence[1] & 0x80) << "a post at the left edge";
}
} // namespace
