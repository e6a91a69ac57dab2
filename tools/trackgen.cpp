// Track generator, the layout: centre line, sectors, shortcuts, their checks, path 0 and display lists.
//
// Track generator, the layout: the centre line's spline and profiles, the loop's cross-sections and
// sectors, the shortcuts forking from the loop and joining it, the checks that every sector is convex and no
// two overlap, path 0, and the display lists from sight lines between sectors.
#include "tools/trackgen.h"

#include "vornt/base/xmath.h"
#include "gamecore/race/carai.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace trackgen
{
namespace
{
constexpr float kPi = 3.14159265f;
constexpr int kSamplesPerSpan = 32;       // spline samples between two control points, for arc lengths
constexpr float kWaterDip = 1.5f;         // a water crossing lies this much below the road
constexpr float kWaterSlope = 12;         // feet of slope into and out of it
constexpr float kOverlapMargin = 0.5f;    // sectors may touch; overlapping by more than this is refused
constexpr float kBeside = 40;             // feet behind a sector that still count as ahead of it, and back
constexpr float kLeadAngle = 0.35f;       // radians a shortcut leaves and meets the loop at
constexpr size_t kListReferences = 11800; // of an object's 16384 references, those its display lists take
// A racer refuses a path sector 2,100 ft or more along the lap from its own, so a shortcut saves less than
// that over the loop it cuts (less a margin for the edges' midpoints, which the distances to go follow).
constexpr float kShortcutSaving = 1800;
// The stations of the lap's objects: about this many feet apart, within these counts; a station under a roof
// moves on at most so many sectors; an emitter's model stands this far beyond the road's edge (and a quarter
// of the wall's height more).
constexpr float kStationSpacing = 1300;
constexpr int kMinStations = 8, kMaxStations = 24, kStationMoves = 12;
constexpr float kEmitterOffset = 9;

using V2 = std::array<float, 2>;

V2 Sub(V2 a, V2 b)
{
    return {a[0] - b[0], a[1] - b[1]};
}

float Cross(V2 a, V2 b)
{
    return a[0] * b[1] - a[1] * b[0];
}

float Dot(V2 a, V2 b)
{
    return a[0] * b[0] + a[1] * b[1];
}

V2 Unit(V2 a)
{
    float l = xmath_hypotf(a[0], a[1]);
    if (!(l > 0))
        throw std::invalid_argument("a track's centre line stands still at a point");
    return {a[0] / l, a[1] / l};
}

// Catmull-Rom through four values, at t between the middle two; and its slope.
float Spline(float p0, float p1, float p2, float p3, float t)
{
    return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

float Slope(float p0, float p1, float p2, float p3, float t)
{
    return 0.5f *
           ((p2 - p0) + 2 * (2 * p0 - 5 * p1 + 4 * p2 - p3) * t + 3 * (3 * p1 - p0 - 3 * p2 + p3) * t * t);
}

// A centre line through points, closed into a loop or open (its ends continued by phantom points), with its
// arc length sampled so that positions can be found by distance along it.
class Line
{
  public:
    Line(std::vector<V2> points, bool closed) : m_p(std::move(points)), m_closed(closed)
    {
        const int spans = closed ? (int)m_p.size() : (int)m_p.size() - 1;
        float s = 0;
        V2 last = at(0);
        m_c.push_back(0);
        m_s.push_back(0);
        for (int i = 1; i <= spans * kSamplesPerSpan; i++)
        {
            float c = (float)i / (float)kSamplesPerSpan;
            V2 p = at(c);
            s += xmath_hypotf(p[0] - last[0], p[1] - last[1]);
            last = p;
            m_c.push_back(c);
            m_s.push_back(s);
        }
    }
    float length() const
    {
        return m_s.back();
    }
    float spans() const
    {
        return m_c.back();
    }
    // The control-point position c of arc length s, and back.
    float cOf(float s) const
    {
        return Map(m_s, m_c, s);
    }
    float sOf(float c) const
    {
        return Map(m_c, m_s, c);
    }
    V2 at(float c) const
    {
        return Eval(c, Spline);
    }
    V2 tangent(float c) const
    {
        return Unit(Eval(c, Slope));
    }
    // A value per control point taken along the spline (closed lines only).
    float profile(const std::vector<float>& v, float c) const
    {
        int i;
        float t;
        Span(c, i, t);
        return Spline(v[Wrap(i - 1)], v[Wrap(i)], v[Wrap(i + 1)], v[Wrap(i + 2)], t);
    }

  private:
    static float Map(const std::vector<float>& from, const std::vector<float>& to, float v)
    {
        auto it = std::upper_bound(from.begin(), from.end(), v);
        if (it == from.begin())
            return to.front();
        if (it == from.end())
            return to.back();
        size_t i = (size_t)(it - from.begin());
        float t = (v - from[i - 1]) / (from[i] - from[i - 1]);
        return to[i - 1] + (to[i] - to[i - 1]) * t;
    }
    int Wrap(int i) const
    {
        int n = (int)m_p.size();
        return m_closed ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
    }
    void Span(float c, int& i, float& t) const
    {
        const float spans = m_closed ? (float)m_p.size() : (float)m_p.size() - 1;
        c = std::clamp(c, 0.0f, spans);
        i = std::min((int)c, (int)spans - 1);
        t = c - (float)i;
    }
    // A point of an open line beyond its ends continues its first and last steps.
    V2 Point(int i) const
    {
        int n = (int)m_p.size();
        if (m_closed || (i >= 0 && i < n))
            return m_p[(size_t)Wrap(i)];
        V2 a = i < 0 ? m_p[0] : m_p[n - 1], b = i < 0 ? m_p[1] : m_p[n - 2];
        return {2 * a[0] - b[0], 2 * a[1] - b[1]};
    }
    V2 Eval(float c, float (*f)(float, float, float, float, float)) const
    {
        int i;
        float t;
        Span(c, i, t);
        V2 p0 = Point(i - 1), p1 = Point(i), p2 = Point(i + 1), p3 = Point(i + 2);
        return {f(p0[0], p1[0], p2[0], p3[0], t), f(p0[1], p1[1], p2[1], p3[1], t)};
    }

    std::vector<V2> m_p;
    bool m_closed;
    std::vector<float> m_c, m_s;
};

// Whether arc length s lies in the stretch from a to b of a loop of length len (wrapping when b < a).
bool Within(float s, float a, float b)
{
    return a <= b ? s >= a && s < b : s >= a || s < b;
}

V2 Xz(const P3& p)
{
    return {p[0], p[2]};
}

P3 Lerp(const P3& a, const P3& b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

P3 EdgePoint(const Edge& e, float t)
{
    return Lerp(e.left, e.right, t);
}

// The sector's outline in x, z: lead left, trail left, trail right, lead right.
std::array<V2, 4> Outline(const Layout& l, const Sector& s)
{
    const Edge &a = l.edges[(size_t)s.lead], &b = l.edges[(size_t)s.trail];
    return {Xz(EdgePoint(a, s.leadSpan[0])), Xz(EdgePoint(b, s.trailSpan[0])),
            Xz(EdgePoint(b, s.trailSpan[1])), Xz(EdgePoint(a, s.leadSpan[1]))};
}

V2 Centre(const std::array<V2, 4>& q)
{
    return {(q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4};
}

float Radius(const std::array<V2, 4>& q)
{
    V2 c = Centre(q);
    float r = 0;
    for (const V2& p : q)
        r = std::max(r, xmath_hypotf(p[0] - c[0], p[1] - c[1]));
    return r;
}

// Whether two convex outlines overlap by more than the margin: no side of either separates them.
bool Overlap(const std::array<V2, 4>& a, const std::array<V2, 4>& b)
{
    for (const std::array<V2, 4>* q : {&a, &b})
        for (int k = 0; k < 4; k++)
        {
            V2 side = Unit(Sub((*q)[(k + 1) % 4], (*q)[k])), n = {side[1], -side[0]};
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (int w = 0; w < 2; w++)
                for (const V2& p : w ? b : a)
                {
                    float d = Dot(n, p);
                    lo[w] = std::min(lo[w], d), hi[w] = std::max(hi[w], d);
                }
            if (hi[0] <= lo[1] + kOverlapMargin || hi[1] <= lo[0] + kOverlapMargin)
                return false;
        }
    return true;
}

// Whether segments ab and cd cross.
bool Crosses(V2 a, V2 b, V2 c, V2 d)
{
    float d1 = Cross(Sub(b, a), Sub(c, a)), d2 = Cross(Sub(b, a), Sub(d, a));
    float d3 = Cross(Sub(d, c), Sub(a, c)), d4 = Cross(Sub(d, c), Sub(b, c));
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

std::string Where(const char* what, int index)
{
    return std::string(what) + " " + std::to_string(index);
}

// Where a point lies, in words: "(x, z)" in whole feet.
std::string At(V2 p)
{
    return "(" + std::to_string((int)std::lround(p[0])) + ", " + std::to_string((int)std::lround(p[1])) + ")";
}

// The loop's height along it: the profile, the jumps and the water crossings.
struct Heights
{
    const Line* line;
    float length;
    std::vector<float> profile;
    std::vector<std::array<float, 3>> jumps; // arc length of the lip, height, ramp
    std::vector<std::array<float, 2>> water; // stretches

    float at(float s) const
    {
        s = std::fmod(std::fmod(s, length) + length, length);
        float h = line->profile(profile, line->cOf(s));
        for (const auto& [lip, height, ramp] : jumps)
        {
            // Up the ramp to the lip, then a steep landing back down to the road.
            const float land = std::max(10.0f, height * 1.8f);
            const float before = std::fmod(lip - s + length, length),
                        after = std::fmod(s - lip + length, length);
            if (before < ramp)
                h += height * (1 - before / ramp);
            else if (after < land)
                h += height * (1 - after / land);
        }
        for (const auto& [a, b] : water)
        {
            const float in = std::fmod(s - a + length, length), out = std::fmod(b - s + length, length);
            if (Within(s, a, b))
                h -= kWaterDip * std::min(1.0f, std::min(in, out) / kWaterSlope);
        }
        return h;
    }
};
} // namespace

P3 FloorPoint(const Layout& l, const Sector& s, float along, float across)
{
    const Edge &a = l.edges[(size_t)s.lead], &b = l.edges[(size_t)s.trail];
    P3 left = Lerp(EdgePoint(a, s.leadSpan[0]), EdgePoint(b, s.trailSpan[0]), along);
    P3 right = Lerp(EdgePoint(a, s.leadSpan[1]), EdgePoint(b, s.trailSpan[1]), along);
    P3 p = Lerp(left, right, across);
    // The height profile between the rows' lines.
    float row = along * kRows;
    int r = std::min((int)row, kRows - 1);
    p[1] += s.bump[(size_t)r] + (s.bump[(size_t)r + 1] - s.bump[(size_t)r]) * (row - (float)r);
    return p;
}

std::array<float, 2> Forward(const Layout& l, const Sector& s)
{
    std::array<V2, 4> q = Outline(l, s);
    V2 from = {(q[0][0] + q[3][0]) / 2, (q[0][1] + q[3][1]) / 2},
       to = {(q[1][0] + q[2][0]) / 2, (q[1][1] + q[2][1]) / 2};
    return Unit(Sub(to, from));
}

namespace
{
// The distance across (x, z) from p to the nearest point of the line through points q.
float Apart(const P3& p, const std::vector<P3>& q)
{
    float best = 1e30f;
    for (size_t i = 0; i + 1 < q.size(); i++)
    {
        const V2 a = Xz(q[i]), d = Sub(Xz(q[i + 1]), a), e = Sub(Xz(p), a);
        const float dd = Dot(d, d), u = dd > 0 ? std::clamp(Dot(e, d) / dd, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, xmath_hypotf(e[0] - d[0] * u, e[1] - d[1] * u));
    }
    return best;
}

// The gores of a shortcut (on the loop's left or not) that leaves the loop at edge ends[0] and meets it at
// edge ends[1], its own sectors chain[1] from chain[0]: at either end, both roads' sides toward each other
// lose their walls from the tip on, to the first place (in steps of a sixteenth of a sector) where each
// road's edge lies kGoreGap or more from the other's; the gore's floor and the wall's nose fill the space
// between.
void LayGores(Layout& l, int index, bool left, std::array<int, 2> ends, std::array<int, 2> chain)
{
    constexpr int kSteps = 16;
    const float loopSide = left ? 0.0f : 1.0f, cutSide = left ? 1.0f : 0.0f;
    const int span = std::min(ends[1] - ends[0], chain[1]); // sectors beside each other, at most
    int used = 0;                                           // sectors of that the fork's gore reaches into
    for (int end = 0; end < 2; end++)
    {
        Gore g;
        g.left = left;
        g.loopSector = end ? ends[1] - 1 : ends[0];
        // The two roads' sectors k from the tip, and the place a share of the way along one from the tip.
        auto loopSector = [&](int k) -> Sector&
        { return l.sectors[(size_t)(end ? ends[1] - 1 - k : ends[0] + k)]; };
        auto cutSector = [&](int k) -> Sector&
        { return l.sectors[(size_t)(end ? chain[0] + chain[1] - 1 - k : chain[0] + k)]; };
        auto along = [&](float share) { return end ? 1 - share : share; };
        // Each road's side from the tip to step n (of kSteps a sector).
        auto side = [&](int n, bool cut)
        {
            std::vector<P3> q;
            for (int i = 0; i <= n; i++)
                q.push_back(FloorPoint(l, cut ? cutSector(i / kSteps) : loopSector(i / kSteps),
                                       along((float)(i % kSteps) / kSteps), cut ? cutSide : loopSide));
            return q;
        };
        int n = 1;
        for (;; n++)
        {
            if (n / kSteps + 1 + used >= span)
                throw std::invalid_argument(Where("shortcut", index) + " stays within " +
                                            std::to_string((int)kGoreGap) + " ft of the loop beside its " +
                                            (end ? "join" : "fork") + ": there is no room for a wall");
            const std::vector<P3> loopOn = side(n + kSteps, false), cutOn = side(n + kSteps, true);
            if (Apart(loopOn[(size_t)n], cutOn) >= kGoreGap && Apart(cutOn[(size_t)n], loopOn) >= kGoreGap)
                break;
        }
        const int sector = n / kSteps;
        used += sector + 1;
        const float wall = along((float)(n % kSteps) / kSteps);
        for (int k = 0; k <= sector; k++)
        {
            Sector &ls = loopSector(k), &cs = cutSector(k);
            const std::array<float, 2> walled = k < sector ? std::array<float, 2>{0, 0}
                                                : end      ? std::array<float, 2>{0, wall}
                                                           : std::array<float, 2>{wall, 1};
            (left ? ls.leftWalled : ls.rightWalled) = walled;
            (left ? cs.rightWalled : cs.leftWalled) = walled;
        }
        // The sides' points: every floor row's end up to where the wall begins, and the nose's base.
        const float length = std::max(loopSector(0).s1 - loopSector(0).s0, 1.0f);
        const float nose = std::max((float)n / kSteps - kNoseLength / length, (float)n / kSteps / 2);
        std::vector<float> at;
        for (int r = 0; r * kSteps < n * kRows; r++)
            if ((float)r / kRows < nose)
                at.push_back((float)r / kRows);
        g.noseAt = at.size();
        at.push_back(nose);
        for (int r = 0; r * kSteps < n * kRows; r++)
            if ((float)r / kRows > nose)
                at.push_back((float)r / kRows);
        for (size_t i = 0; i < at.size(); i++)
        {
            const int k = std::min((int)at[i], sector);
            const float u = along(at[i] - (float)k);
            g.loop.push_back(FloorPoint(l, loopSector(k), u, loopSide));
            g.cut.push_back(FloorPoint(l, cutSector(k), u, cutSide));
            const float next = i + 1 < at.size() ? at[i + 1] : (float)n / kSteps;
            const float mid = (at[i] + next) / 2 - (float)k;
            const size_t row = (size_t)std::clamp((int)(along(mid) * kRows), 0, kRows - 1);
            g.loopGround.push_back(loopSector(k).ground[row]);
            g.cutGround.push_back(cutSector(k).ground[row]);
        }
        g.loop.push_back(FloorPoint(l, loopSector(sector), wall, loopSide));
        g.cut.push_back(FloorPoint(l, cutSector(sector), wall, cutSide));
        const Sector &lw = loopSector(sector), &cw = cutSector(sector);
        g.loopWall = left ? lw.leftWall : lw.rightWall, g.loopHeight = left ? lw.leftHeight : lw.rightHeight;
        g.cutWall = left ? cw.rightWall : cw.leftWall, g.cutHeight = left ? cw.rightHeight : cw.leftHeight;
        g.nose = Lerp(g.loop[g.noseAt], g.cut[g.noseAt], 0.5f);
        l.gores.push_back(g);
    }
}
} // namespace

// The stations of the lap's objects, kStationSpacing feet apart round the loop from half that past the lap
// line, their kinds in the turn of kStationKinds and their sides alternating; a station that would stand
// under a roof moves on to the next open sector. Each emitter station's emitter (steam, dust, smoke in turn)
// stands on its model beyond the wall.
namespace
{
void PlaceStations(Layout& l, int count)
{
    static const StationKind kStationKinds[] = {kTreeStation, kEmitterStation, kTreeStation,    kSignStation,
                                                kTreeStation, kFigureStation,  kEmitterStation, kSignStation};
    const int n = std::clamp((int)std::lround(l.loopLength / kStationSpacing), kMinStations, kMaxStations);
    int emitters = 0;
    for (int i = 0; i < n; i++)
    {
        int k = std::min((int)(((float)i + 0.5f) / (float)n * (float)count), count - 1);
        for (int tries = 0; tries < kStationMoves && (k == 0 || l.sectors[(size_t)k].roof); tries++)
            k = (k + 1) % count;
        if (k == 0 || l.sectors[(size_t)k].roof)
            continue;
        const Station st{kStationKinds[(size_t)i % (sizeof kStationKinds / sizeof kStationKinds[0])], k,
                         i % 2 == 0};
        l.stations.push_back(st);
        if (st.kind != kEmitterStation)
            continue;
        // Beyond the wall, half way along the sector; the model a prop of the sector's terrain.
        static const EmitterKind kEmitterKinds[3] = {kSteamEmitter, kDustEmitter, kSmokeEmitter};
        static const char* const kModels[3] = {"vent", "heap", "chimney"};
        const float kTops[3] = {kVentHeight, kHeapHeight, kChimneyHeight};
        const int e = emitters++ % 3;
        const Sector& sec = l.sectors[(size_t)k];
        const P3 edge = FloorPoint(l, sec, 0.5f, st.left ? 0.0f : 1.0f),
                 other = FloorPoint(l, sec, 0.5f, st.left ? 1.0f : 0.0f);
        const V2 out = Unit({edge[0] - other[0], edge[2] - other[2]});
        const float wall = st.left ? sec.leftHeight : sec.rightHeight;
        const float offset = kEmitterOffset + 0.25f * wall;
        const P3 base = {edge[0] + out[0] * offset, edge[1] - 0.25f, edge[2] + out[1] * offset};
        l.emitters.push_back({kEmitterKinds[e], {base[0], base[1] + kTops[e], base[2]}, k});
        l.props.push_back({Scenery{kModels[e], {}, true, true, 80, 0, 1}, base, k});
    }
}
} // namespace

Layout Lay(const Track& t)
{
    const int n = (int)t.points.size();
    if (n < 4)
        throw std::invalid_argument("a track needs at least four points");
    if (!(t.sectorLength >= 10 && t.width >= 10 && t.wallHeight > 0))
        throw std::invalid_argument("sectors are at least 10 ft long, the road 10 ft wide, walls above 0");
    std::vector<V2> points;
    std::vector<float> width, bank, height;
    for (const ControlPoint& p : t.points)
    {
        points.push_back({p.x, p.z});
        width.push_back(p.width > 0 ? p.width : t.width);
        bank.push_back(p.bank * kPi / 180);
        height.push_back(p.height);
    }
    const Line loop(points, true);
    Layout l;
    l.loopLength = loop.length();
    const float len = l.loopLength;
    const int count = std::max(12, (int)std::lround(len / t.sectorLength));
    l.loopSectors = count;
    auto arc = [&](float c)
    {
        if (!(c >= 0 && c < (float)n))
            throw std::invalid_argument("a position " + std::to_string(c) + " lies outside points 0-" +
                                        std::to_string(n));
        return loop.sOf(c);
    };
    auto edgeOf = [&](float s) { return (int)std::lround(s / len * (float)count) % count; };

    Heights h{&loop, len, height, {}, {}};
    for (const Jump& j : t.jumps)
        h.jumps.push_back({arc(j.at), j.height, j.ramp});
    for (const Zone& z : t.zones)
        if (z.ground == kWater)
            h.water.push_back({arc(z.at.from), arc(z.at.to)});

    // The shortcuts' forks and joins and the widening of the loop toward them.
    std::vector<std::array<float, 2>> extra((size_t)count, {0, 0}); // left, right
    std::vector<std::array<int, 2>> ends;
    for (size_t k = 0; k < t.shortcuts.size(); k++)
    {
        const Shortcut& sc = t.shortcuts[k];
        int f = edgeOf(arc(sc.at.from)), j = edgeOf(arc(sc.at.to));
        if (f < 3 || j > count - 6 || j - f < 4 || !(sc.width >= 10))
            throw std::invalid_argument(
                Where("shortcut", (int)k) +
                " forks before the loop's fourth sector, joins within its last six or "
                "runs fewer than four sectors, or is narrower than 10 ft");
        const float share[] = {1.0f / 3, 2.0f / 3, 1, 1, 2.0f / 3, 1.0f / 3};
        const int at[] = {f - 2, f - 1, f, j, j + 1, j + 2};
        for (int i = 0; i < 6; i++)
        {
            float& e = extra[(size_t)at[i]][sc.left ? 0 : 1];
            if (e > 0)
                throw std::invalid_argument(Where("shortcut", (int)k) +
                                            " widens the road where another does");
            e = sc.width * share[i];
        }
        ends.push_back({f, j});
    }

    // The loop's cross-sections: edge k lies k / count of the way round, edge 0 on point 0 (the lap line).
    std::vector<float> at((size_t)count + 1);
    for (int k = 0; k <= count; k++)
        at[(size_t)k] = len * (float)k / (float)count;
    for (int k = 0; k < count; k++)
    {
        const float s = at[(size_t)k], c = loop.cOf(s);
        const V2 centre = loop.at(c), tangent = loop.tangent(c), right = {tangent[1], -tangent[0]};
        const float w = loop.profile(width, c) / 2, slope = xmath_tanf(loop.profile(bank, c)), y = h.at(s);
        const float wl = w + extra[(size_t)k][0], wr = w + extra[(size_t)k][1];
        Edge e;
        e.left = {centre[0] - right[0] * wl, y - slope * wl, centre[1] - right[1] * wl};
        e.right = {centre[0] + right[0] * wr, y + slope * wr, centre[1] + right[1] * wr};
        l.edges.push_back(e);
    }
    auto zoneAt = [&](float s)
    {
        Surface g = t.ground;
        for (const Zone& z : t.zones)
            if (Within(s, arc(z.at.from), arc(z.at.to)))
                g = z.ground;
        for (const auto& [lip, hgt, ramp] : h.jumps)
            if (std::fmod(lip - s + len, len) < ramp)
                g = kRamp;
        return g;
    };
    // The walls of a stretch of the loop, the last line naming it deciding.
    auto wallsAt = [&](Sector& sec, float s)
    {
        for (const Walls& w : t.walls)
            if (Within(s, arc(w.at.from), arc(w.at.to)))
            {
                const float height = w.height > 0 ? w.height : t.wallHeight;
                if (w.left)
                    sec.leftWall = w.kind, sec.leftHeight = height;
                if (w.right)
                    sec.rightWall = w.kind, sec.rightHeight = height;
            }
        sec.roof = sec.leftWall == kTunnel && sec.rightWall == kTunnel;
    };
    for (int k = 0; k < count; k++)
    {
        Sector sec;
        sec.lead = k;
        sec.trail = (k + 1) % count;
        sec.s0 = at[(size_t)k];
        sec.s1 = at[(size_t)k + 1];
        sec.leftHeight = sec.rightHeight = t.wallHeight;
        const float h0 = h.at(sec.s0), h1 = h.at(sec.s1);
        for (int r = 0; r <= kRows; r++)
        {
            const float u = (float)r / kRows, s = sec.s0 + (sec.s1 - sec.s0) * u;
            sec.bump[(size_t)r] = r == 0 || r == kRows ? 0 : h.at(s) - (h0 + (h1 - h0) * u);
            if (r < kRows)
                sec.ground[(size_t)r] = zoneAt(s + (sec.s1 - sec.s0) / (2 * kRows));
        }
        wallsAt(sec, (sec.s0 + sec.s1) / 2);
        sec.next = {(k + 1) % count};
        sec.prev = {(k + count - 1) % count};
        l.sectors.push_back(sec);
    }

    // Each shortcut: its own chain of sectors from its part of the fork's edge to its part of the join's.
    std::vector<std::array<int, 2>> chains; // per shortcut: its first sector and its count
    for (size_t k = 0; k < t.shortcuts.size(); k++)
    {
        const Shortcut& sc = t.shortcuts[k];
        const int f = ends[k][0], j = ends[k][1];
        auto share = [&](int e)
        {
            const Edge& edge = l.edges[(size_t)e];
            float full = xmath_hypotf(edge.right[0] - edge.left[0], edge.right[2] - edge.left[2]);
            float a = sc.width / full;
            return sc.left ? std::array<float, 2>{0, a} : std::array<float, 2>{1 - a, 1};
        };
        const std::array<float, 2> fs = share(f), js = share(j);
        l.sectors[(size_t)f].leadSpan =
            sc.left ? std::array<float, 2>{fs[1], 1} : std::array<float, 2>{0, fs[0]};
        l.sectors[(size_t)j - 1].trailSpan =
            sc.left ? std::array<float, 2>{js[1], 1} : std::array<float, 2>{0, js[0]};
        const P3 a = EdgePoint(l.edges[(size_t)f], (fs[0] + fs[1]) / 2);
        const P3 b = EdgePoint(l.edges[(size_t)j], (js[0] + js[1]) / 2);
        // It leaves and meets the loop for two sectors' length at a slight angle, the loop's bends aside.
        const V2 tf = loop.tangent(loop.cOf(at[(size_t)f])), tj = loop.tangent(loop.cOf(at[(size_t)j]));
        const float lead = 2 * std::max(t.sectorLength, sc.width), along = lead * xmath_cosf(kLeadAngle),
                    aside = lead * xmath_sinf(kLeadAngle) * (sc.left ? 1.0f : -1.0f);
        std::vector<V2> way = {Xz(a),
                               {a[0] + tf[0] * along - tf[1] * aside, a[2] + tf[1] * along + tf[0] * aside}};
        way.insert(way.end(), sc.via.begin(), sc.via.end());
        way.push_back({b[0] - tj[0] * along - tj[1] * aside, b[2] - tj[1] * along + tj[0] * aside});
        way.push_back(Xz(b));
        const Line line(way, false);
        const float slen = line.length();
        const float saving = at[(size_t)j] - at[(size_t)f] - slen;
        if (!(saving < kShortcutSaving))
            throw std::invalid_argument(Where("shortcut", (int)k) + " saves " + std::to_string((int)saving) +
                                        " ft over the loop: a racer taking it would lose its path");
        const int m = std::max(3, (int)std::lround(slen / t.sectorLength));
        const int first = (int)l.sectors.size(), firstEdge = (int)l.edges.size();
        for (int i = 1; i < m; i++)
        {
            const float s = slen * (float)i / (float)m, c = line.cOf(s);
            const V2 centre = line.at(c), tangent = line.tangent(c), right = {tangent[1], -tangent[0]};
            const float y = a[1] + (b[1] - a[1]) * s / slen, w = sc.width / 2;
            l.edges.push_back({{centre[0] - right[0] * w, y, centre[1] - right[1] * w},
                               {centre[0] + right[0] * w, y, centre[1] + right[1] * w}});
        }
        for (int i = 0; i < m; i++)
        {
            Sector sec;
            sec.chain = (int)k + 1;
            sec.lead = i == 0 ? f : firstEdge + i - 1;
            sec.trail = i == m - 1 ? j : firstEdge + i;
            if (i == 0)
                sec.leadSpan = fs;
            if (i == m - 1)
                sec.trailSpan = js;
            sec.s0 = slen * (float)i / (float)m;
            sec.s1 = slen * (float)(i + 1) / (float)m;
            sec.ground.fill(kDirt);
            sec.leftHeight = sec.rightHeight = t.wallHeight;
            sec.prev = {i == 0 ? f - 1 : first + i - 1};
            sec.next = {i == m - 1 ? j : first + i + 1};
            l.sectors.push_back(sec);
        }
        l.sectors[(size_t)f - 1].next.push_back(first);
        l.sectors[(size_t)j].prev.push_back(first + m - 1);
        l.forks.push_back({f - 1, j});
        chains.push_back({first, m});
    }
    for (size_t k = 0; k < t.shortcuts.size(); k++)
        LayGores(l, (int)k, t.shortcuts[k].left, ends[k], chains[k]);

    // Every sector convex and turning the same way; no two overlapping.
    std::vector<std::array<V2, 4>> outline;
    for (size_t i = 0; i < l.sectors.size(); i++)
    {
        std::array<V2, 4> q = Outline(l, l.sectors[i]);
        for (int k = 0; k < 4; k++)
        {
            const float turn = Cross(Sub(q[(k + 1) % 4], q[k]), Sub(q[(k + 2) % 4], q[(k + 1) % 4]));
            if (!(turn < -0.01f))
                throw std::invalid_argument(Where("sector", (int)i) + " at " + At(Centre(q)) +
                                            " is not convex (the road turns too tightly for its width)");
        }
        outline.push_back(q);
    }
    for (size_t i = 0; i < outline.size(); i++)
        for (size_t k = i + 1; k < outline.size(); k++)
        {
            V2 d = Sub(Centre(outline[i]), Centre(outline[k]));
            if (xmath_hypotf(d[0], d[1]) < Radius(outline[i]) + Radius(outline[k]) &&
                Overlap(outline[i], outline[k]))
                throw std::invalid_argument(Where("sector", (int)i) + " at " + At(Centre(outline[i])) +
                                            " overlaps " + Where("sector", (int)k) + " at " +
                                            At(Centre(outline[k])));
        }

    // Lamps along the walls that ask for them.
    for (const Walls& w : t.walls)
    {
        if (!(w.lamps > 0))
            continue;
        const float a = arc(w.at.from), b = arc(w.at.to), span = std::fmod(b - a + len, len);
        for (float d = w.lamps / 2; d < span; d += w.lamps)
        {
            const float s = std::fmod(a + d, len);
            const int k = std::min((int)(s / len * (float)count), count - 1);
            const Sector& sec = l.sectors[(size_t)k];
            const float u = (s - sec.s0) / (sec.s1 - sec.s0);
            const bool left = w.left;
            const std::array<float, 2>& walled = left ? sec.leftWalled : sec.rightWalled;
            if (u < walled[0] || u > walled[1])
                continue;
            P3 p = FloorPoint(l, sec, u, left ? 0.05f : 0.95f);
            p[1] += (left ? sec.leftHeight : sec.rightHeight) - 1.5f;
            l.lamps.push_back({p, k});
        }
    }
    // Scenery beyond the loop's walls, each piece drawn with the sector it stands beside.
    for (const Scenery& sc : t.scenery)
    {
        const float a = arc(sc.at.from), b = arc(sc.at.to), span = std::fmod(b - a + len, len);
        if (!(sc.every >= 5 && sc.offset >= 0 && sc.size > 0))
            throw std::invalid_argument("scenery stands at least 5 ft apart, at or beyond the wall");
        for (float d = sc.every / 2; d < span; d += sc.every)
        {
            const float s = std::fmod(a + d, len);
            const int k = std::min((int)(s / len * (float)count), count - 1);
            const Sector& sec = l.sectors[(size_t)k];
            const float u = std::clamp((s - sec.s0) / (sec.s1 - sec.s0), 0.0f, 1.0f);
            for (int side = 0; side < 2; side++)
            {
                if (!(side ? sc.right : sc.left))
                    continue;
                const P3 edge = FloorPoint(l, sec, u, side ? 1.0f : 0.0f),
                         other = FloorPoint(l, sec, u, side ? 0.0f : 1.0f);
                const V2 out = Unit({edge[0] - other[0], edge[2] - other[2]});
                l.props.push_back(
                    {sc, {edge[0] + out[0] * sc.offset, edge[1] - 0.25f, edge[2] + out[1] * sc.offset}, k});
            }
        }
    }
    // Smoke stacks beside the road: the tops their smoke leaves.
    for (const Stack& st : t.stacks)
    {
        if (!(st.offset >= 0 && st.height > 0))
            throw std::invalid_argument(
                "a smoke stack stands at or beyond the road's edge, its top above it");
        const float s = arc(st.at);
        const int k = std::min((int)(s / len * (float)count), count - 1);
        const Sector& sec = l.sectors[(size_t)k];
        const float u = std::clamp((s - sec.s0) / (sec.s1 - sec.s0), 0.0f, 1.0f);
        const P3 edge = FloorPoint(l, sec, u, st.left ? 0.0f : 1.0f),
                 other = FloorPoint(l, sec, u, st.left ? 1.0f : 0.0f);
        const V2 out = Unit({edge[0] - other[0], edge[2] - other[2]});
        const P3 base = {edge[0] + out[0] * st.offset, edge[1] - 0.25f, edge[2] + out[1] * st.offset};
        l.stacks.push_back({{base[0], edge[1] + st.height, base[2]}, k});
        l.emitters.push_back({kSmokeEmitter, l.stacks.back().at, k});
        l.props.push_back(
            {Scenery{"chimney", {}, true, true, 80, 0, (st.height + 0.25f) / kChimneyHeight}, base, k});
    }
    PlaceStations(l, count);
    return l;
}

// The pace hints --------------------------------------------------------------------------------------

namespace
{
// The sector the chain leads into (branch 0 at a fork), or -1 at the end of a chain that stops.
int _Ahead(const Layout& l, int k)
{
    const Sector& s = l.sectors[(size_t)k];
    return s.next.empty() ? -1 : s.next[0];
}
// The sector the chain comes from (branch 0 at a join), or -1 at the start of a chain.
int _Behind(const Layout& l, int k)
{
    const Sector& s = l.sectors[(size_t)k];
    return s.prev.empty() ? -1 : s.prev[0];
}
} // namespace

float SettleSpeed(float throttle, bool bend)
{
    const Settle* table = bend ? kSettleBend : kSettleStraight;
    const size_t n = bend ? std::size(kSettleBend) : std::size(kSettleStraight);
    size_t i = 1;
    while (i + 1 < n && table[i].throttle < throttle)
        i++;
    const Settle &a = table[i - 1], &b = table[i];
    return a.speed + (b.speed - a.speed) * (throttle - a.throttle) / (b.throttle - a.throttle);
}

uint8_t PaceThrottle(float pace, bool bend)
{
    if (!(pace < kPaceTopSpeed))
        return 0;
    for (int j = 30; j > 1; j--)
    {
        float lane, slip, throttle;
        carai_DecodeHints((uint32_t)j << kHintThrottleShift, pace, &lane, &slip, &throttle);
        if (SettleSpeed(throttle, bend) <= pace)
            return (uint8_t)j;
    }
    return 1;
}

std::vector<Pace> PaceHints(const Layout& l, float grip)
{
    const size_t n = l.sectors.size();
    std::vector<V2> fwd(n);
    std::vector<float> len(n);
    for (size_t k = 0; k < n; k++)
    {
        fwd[k] = Forward(l, l.sectors[k]);
        len[k] = std::max(l.sectors[k].s1 - l.sectors[k].s0, 1.0f);
    }
    // Each sector's bend: its turn over the next kBendArc feet as a radius, and the side the road turns to
    // (+1 toward the edges' right ends).
    std::vector<float> radius(n, kStraightRadius), inward(n, 0);
    std::vector<int> side(n, 0);
    for (size_t k = 0; k < n; k++)
    {
        float arc = 0;
        int m = (int)k;
        for (int step = 0; step < 64 && arc < kBendArc; step++)
        {
            const int next = _Ahead(l, m);
            if (next < 0)
                break;
            arc += len[(size_t)m];
            m = next;
        }
        const V2 a = fwd[k], b = fwd[(size_t)m];
        const float turn = std::fabs(xmath_atan2f(a[0] * b[1] - a[1] * b[0], a[0] * b[0] + a[1] * b[1]));
        if (arc > 0 && turn > 1e-4f)
            radius[k] = std::min(arc / turn, kStraightRadius);
        const Edge& e = l.edges[(size_t)l.sectors[k].lead];
        const V2 across = {e.right[0] - e.left[0], e.right[2] - e.left[2]};
        side[k] = (b[0] - a[0]) * across[0] + (b[1] - a[1]) * across[1] > 0 ? 1 : -1;
        // The slope across the road toward the bend's inside.
        const float width = std::max(xmath_hypotf(across[0], across[1]), 1.0f);
        inward[k] = (e.left[1] - e.right[1]) / width * (float)side[k];
    }
    // How unsteady each bend is: how much gentler the road's turn gets within kSteadyReach before or after
    // it, as a share of its own turn (0 in the middle of an even arc, 1 where a straight meets the bend).
    std::vector<float> unsteady(n, 0);
    for (size_t k = 0; k < n; k++)
    {
        const float bend = 1 / radius[k];
        float gentlest = bend;
        for (int dir = 0; dir < 2; dir++)
        {
            float d = 0;
            int m = (int)k;
            for (int step = 0; step < 64 && d < kSteadyReach; step++)
            {
                m = dir ? _Ahead(l, m) : _Behind(l, m);
                if (m < 0)
                    break;
                d += len[(size_t)m];
                gentlest = std::min(gentlest, 1 / radius[(size_t)m]);
            }
        }
        unsteady[k] = 1 - gentlest / bend;
    }
    // The pace at a sector: the slowest the bends within reach ahead allow, after the speed given up on the
    // way to them. A bend allows what the tires hold and no more than its roll limit: a truck sways most
    // where the turn tightens or eases, so an even arc allows up to the grip and the limit falls to
    // kRollLateral as the turn around it grows unsteady.
    const float lateral = kLateralGrip * grip, top = kPaceTopSpeed;
    auto corner = [&](size_t k)
    {
        const float steady = std::max(0.0f, 1 - unsteady[k] / kSteadySpread);
        const float level = kRollLateral + std::max(lateral - kRollLateral, 0.0f) * steady;
        const float roll = std::max(level + kPaceGravity * inward[k], 0.5f * kRollLateral);
        return std::sqrt(std::min(lateral, roll) * radius[k]);
    };
    std::vector<Pace> pace(n);
    for (size_t k = 0; k < n; k++)
    {
        float allowed = top, d = 0, clear = 0;
        bool straight = true;
        int m = (int)k;
        for (size_t step = 0; step < 4 * n && m >= 0 && d < kPaceReach; step++)
        {
            const float v = corner((size_t)m);
            allowed = std::min(allowed, std::sqrt(v * v + 2 * kLiftDecel * d));
            if (d < kNitroReach)
            {
                straight &= v >= kPaceBoostSpeed;
                clear = d + len[(size_t)m];
            }
            d += len[(size_t)m];
            m = _Ahead(l, m);
        }
        Pace& p = pace[k];
        p.bend = corner(k) < top;
        p.throttle = PaceThrottle(allowed, p.bend);
        if (corner(k) < kLaneShare * top)
            p.lane = side[k] > 0 ? kHintLaneRight : kHintLaneLeft;
        p.nitro = straight && clear >= kNitroReach;
    }
    return pace;
}

namespace
{
// Marks the sectors that lie within reach feet of the road from sector k on, walking ahead (every branch) or
// behind (every road that joins).
void _MarkReach(const Layout& l, int k, float reach, bool ahead, std::vector<char>& near)
{
    while (k >= 0 && reach > 0 && !near[(size_t)k])
    {
        near[(size_t)k] = 1;
        const Sector& s = l.sectors[(size_t)k];
        reach -= std::max(s.s1 - s.s0, 1.0f);
        const std::vector<int>& on = ahead ? s.next : s.prev;
        for (size_t b = 1; b < on.size(); b++)
            _MarkReach(l, on[b], reach, ahead, near);
        k = on.empty() ? -1 : on[0];
    }
}
// The sectors within kForkReach of where a shortcut forks from the road or joins it.
std::vector<char> _NearForks(const Layout& l)
{
    std::vector<char> near(l.sectors.size(), 0);
    std::vector<char> seen(l.sectors.size(), 0);
    // The road within reach of sector k going one way (forward for a join's, back for a fork's own road),
    // and of the other roads that meet it there going the other way.
    auto mark = [&](int k, const std::vector<int>& others, bool forward)
    {
        std::fill(seen.begin(), seen.end(), 0);
        _MarkReach(l, k, kForkReach, forward, seen);
        for (int b : others)
            _MarkReach(l, b, kForkReach, !forward, seen);
        for (size_t i = 0; i < near.size(); i++)
            near[i] |= seen[i];
    };
    for (size_t k = 0; k < l.sectors.size(); k++)
    {
        const Sector& s = l.sectors[k];
        if (s.next.size() > 1) // it forks at its end
            mark((int)k, s.next, false);
        if (s.prev.size() > 1) // roads join at its start
            mark((int)k, s.prev, true);
    }
    return near;
}
} // namespace

pathgen::Network Path(const Layout& l, float grip)
{
    pathgen::Network net;
    // The loop's last sector ends on an edge record of its own at the lap line (closing): the path
    // registration copies the first edge's place onto it and measures the distances to go from it, 0 there;
    // one record shared with the first sector would give the last sector a length of minus the lap.
    std::map<std::tuple<int, float, float, bool>, int> index;
    auto edge = [&](int e, const std::array<float, 2>& span, bool closing = false)
    {
        auto [it, added] =
            index.emplace(std::make_tuple(e, span[0], span[1], closing), (int)net.edges.size());
        if (added)
        {
            pathgen::Edge p;
            p.left = EdgePoint(l.edges[(size_t)e], span[0]);
            p.right = EdgePoint(l.edges[(size_t)e], span[1]);
            p.tripwire = e == 0 ? (uint16_t)kLapTripwire : 0;
            net.edges.push_back(p);
        }
        return it->second;
    };
    // Lanes by truck (middle, 0.2, 0.8) where the road lets them spread (the middle near a shortcut's ends),
    // a slip index by sector, and the pace the road ahead allows (PaceHints): a throttle level, the inside
    // lane, nitro.
    static const uint32_t kLanes[3] = {0, 0x2, 0x1};
    const std::vector<Pace> pace = PaceHints(l, grip);
    const std::vector<char> nearFork = _NearForks(l);
    for (size_t i = 0; i < l.sectors.size(); i++)
    {
        const Sector& s = l.sectors[i];
        pathgen::Sector p;
        p.front = edge(s.lead, s.leadSpan);
        p.back = edge(s.trail, s.trailSpan, (int)i + 1 == l.loopSectors);
        const bool loop = (int)i < l.loopSectors;
        // Every sector of a shortcut's own chain counts as the shortcut; the loop's sectors at its fork and
        // join do not.
        p.flags = (s.roof ? pathgen::kFlagNoRain : 0) | (loop ? 0 : pathgen::kFlagShortcut);
        p.prev = loop ? (int)i - 1 : s.prev[0];
        p.next = loop ? ((int)i + 1 < l.loopSectors ? (int)i + 1 : -1) : s.next[0];
        if (s.next.size() > 1)
            p.forks = s.next;
        if (s.prev.size() > 1)
            p.joins = s.prev;
        bool nitro = false;
        for (const auto& [before, after] : l.forks)
        {
            p.branchStart |= (int)i == before + 1 || (!loop && s.prev[0] == before);
            nitro |= (int)i == after + 1;
        }
        const Pace& at = pace[i];
        nitro |= at.nitro;
        for (uint32_t k = 0; k < pathgen::kRacers; k++)
            p.racer[k] = (nearFork[i] ? 0u
                          : at.lane   ? at.lane
                                      : kLanes[k % 3]) |
                         (uint32_t)(i % 4) << 3 | (uint32_t)at.throttle << kHintThrottleShift |
                         (nitro ? kHintNitro : 0u);
        net.sectors.push_back(p);
    }
    return net;
}

std::vector<std::array<std::vector<int>, 2>> DisplayLists(const Layout& l, float sight)
{
    const size_t n = l.sectors.size();
    std::vector<std::array<V2, 4>> outline;
    for (const Sector& s : l.sectors)
        outline.push_back(Outline(l, s));
    // The view blockers: the sides of sectors walled high enough.
    std::vector<std::array<V2, 2>> walls;
    for (size_t i = 0; i < n; i++)
    {
        const Sector& s = l.sectors[i];
        const std::array<float, 2> whole{0, 1};
        if (s.leftWalled == whole &&
            (s.leftWall == kTunnel || (s.leftWall == kRock && s.leftHeight >= kSightHeight)))
            walls.push_back({outline[i][0], outline[i][1]});
        if (s.rightWalled == whole &&
            (s.rightWall == kTunnel || (s.rightWall == kRock && s.rightHeight >= kSightHeight)))
            walls.push_back({outline[i][3], outline[i][2]});
    }
    auto seen = [&](V2 a, V2 b)
    {
        for (const auto& w : walls)
            if (Crosses(a, b, w[0], w[1]))
                return false;
        return true;
    };
    // The nearest first, as many as the block's references allow.
    const size_t cap = std::clamp(kListReferences / (2 * n), (size_t)16, (size_t)256);
    std::vector<std::array<std::vector<int>, 2>> lists(n);
    for (size_t i = 0; i < n; i++)
    {
        const std::array<V2, 4>& q = outline[i];
        const V2 c = Centre(q), fwd = Forward(l, l.sectors[i]);
        // Eyes at the middle of its edges and its centre, shrunk a little into it.
        const V2 eyes[3] = {{(q[0][0] + q[3][0] + 2 * c[0]) / 4, (q[0][1] + q[3][1] + 2 * c[1]) / 4},
                            c,
                            {(q[1][0] + q[2][0] + 2 * c[0]) / 4, (q[1][1] + q[2][1] + 2 * c[1]) / 4}};
        std::vector<std::pair<float, int>> ahead, behind;
        for (size_t k = 0; k < n; k++)
        {
            if (k == i)
                continue;
            const std::array<V2, 4>& o = outline[k];
            const V2 d = Sub(Centre(o), c);
            const float dist = xmath_hypotf(d[0], d[1]);
            const bool near = std::find(l.sectors[i].next.begin(), l.sectors[i].next.end(), (int)k) !=
                                  l.sectors[i].next.end() ||
                              std::find(l.sectors[i].prev.begin(), l.sectors[i].prev.end(), (int)k) !=
                                  l.sectors[i].prev.end();
            if (!near && dist > sight + Radius(o))
                continue;
            bool visible = near;
            float front = -1e30f, back = 1e30f;
            const V2 targets[5] = {o[0], o[1], o[2], o[3], Centre(o)};
            for (const V2& p : targets)
            {
                const float along = Dot(Sub(p, c), fwd);
                front = std::max(front, along), back = std::min(back, along);
                for (const V2& e : eyes)
                    visible = visible || seen(e, p);
            }
            if (!visible)
                continue;
            if (front > -kBeside)
                ahead.push_back({dist, (int)k});
            if (back < kBeside)
                behind.push_back({dist, (int)k});
        }
        for (int side = 0; side < 2; side++)
        {
            std::vector<std::pair<float, int>>& v = side ? behind : ahead;
            std::sort(v.begin(), v.end());
            lists[i][(size_t)side].push_back((int)i);
            for (const auto& [dist, k] : v)
                if (lists[i][(size_t)side].size() < cap)
                    lists[i][(size_t)side].push_back(k);
        }
    }
    return lists;
}
} // namespace trackgen
