// Sky generator: the dome's rings and shading, and the suns, flare sprites and clouds drawn as textures.
#include "tools/skygen.h"

#include "vornt/base/xmath.h"
#include "platform/glide/glide.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace skygen
{
namespace
{
// Builds a sky dome and computes sky textures texel by texel. WriteDome stores the mesh from
// DomeMesh and, if needed, the gradient from ShadeTexels. PictureTexels has r2gen::Texels call
// back for every texel: Sample gives alpha and brightness, and Argb4444 packs them with the tint.
// Clouds also go through Noise, which blends hashed Lattice values. No state is shared, so a seed
// always gives the same clouds.
constexpr float kPi = 3.14159265f;

float Clamp01(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Eases from 0 at lo to 1 at hi with flat ends; halfway gives 0.5. lo and hi must differ, as their
// difference is the divisor.
float Smooth(float lo, float hi, float v)
{
    float t = Clamp01((v - lo) / (hi - lo));
    return t * t * (3 - 2 * t);
}

// A 4444 texel from 0..1 values.
uint32_t Argb4444(float a, float r, float g, float b)
{
    // Rounds to the nearest of 16 steps, so 0.75 becomes 11 and 1 becomes 15.
    auto n = [](float v) { return (uint32_t)std::lround(Clamp01(v) * 15.0f); };
    return n(a) << 12 | n(r) << 8 | n(g) << 4 | n(b);
}

// Lattice value 0..1 at integer (x, y) of a lattice that repeats every period points.
float Lattice(int x, int y, int period, uint32_t seed)
{
    // The second modulo brings negative coordinates into range: with period 4, -1 becomes 3. The
    // unsigned products may wrap, which is harmless in a hash.
    uint32_t h = (uint32_t)((x % period + period) % period) * 73856093u ^
                 (uint32_t)((y % period + period) % period) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float)(h & 0xFFFF) / 65535.0f;
}

// Smoothly interpolated value noise at (u, v) in lattice units, repeating every period.
float Noise(float u, float v, int period, uint32_t seed)
{
    // floor, unlike a cast, keeps the fractions in 0..1 for negative coordinates too.
    int x = (int)std::floor(u), y = (int)std::floor(v);
    float fx = u - (float)x, fy = v - (float)y;
    // Easing the fractions flattens the slope at lattice points, so cell borders show no crease.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(x, y, period, seed), b = Lattice(x + 1, y, period, seed);
    float c = Lattice(x, y + 1, period, seed), d = Lattice(x + 1, y + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Alpha and brightness of a picture at (u, v) in 0..1 across it.
std::array<float, 2> Sample(Picture p, float u, float v, uint32_t seed)
{
    float dx = u - 0.5f, dy = v - 0.5f, r = 2 * std::sqrt(dx * dx + dy * dy); // 1 at the edge's middle
    switch (p)
    {
        case Picture::Sun:
            // The larger of disc and halo wins: at r = 0.6 the disc gives 0.5 against about 0.1,
            // and from 0.65 outwards only the halo is left. Clamping r keeps the halo from rising
            // again in the corners, where r reaches 1.41.
            return {std::max(1 - Smooth(0.55f, 0.65f, r), 0.6f * (1 - Clamp01(r)) * (1 - Clamp01(r))), 1.0f};
        case Picture::Glow:
            return {0.7f * (1 - Clamp01(r)) * (1 - Clamp01(r)), 1.0f};
        case Picture::Ring:
            // The band spans r from 0.68 to 0.92, so it ends before the texture's edge.
            return {0.6f * (1 - Smooth(0.0f, 0.12f, std::fabs(r - 0.8f))), 1.0f};
        case Picture::Spot:
            return {0.4f * (1 - Smooth(0.7f, 0.95f, r)), 1.0f};
        case Picture::Clouds:
        {
            float n = 0, weight = 0, amplitude = 1;
            for (int octave = 0, period = 4; octave < 3; octave++, period *= 2, amplitude *= 0.5f)
            {
                // Each octave spans exactly one period (4, 8, then 16 cells), so the right edge
                // meets the left. Changing the scale without the period would open a seam.
                n += amplitude * Noise(u * (float)period, v * (float)period, period, seed + (uint32_t)octave);
                weight += amplitude;
            }
            n /= weight;
            // Noise up to 0.42 is clear sky and from 0.7 fully opaque; 0.56 gives alpha 0.5 and
            // brightness 0.89.
            return {Smooth(0.42f, 0.7f, n), 0.75f + 0.25f * n};
        }
    }
    return {0, 0};
}
} // namespace

meshgen::Mesh DomeMesh(const Dome& d)
{
    // The negated comparisons also reject NaN. 180 degrees is excluded because the lowest ring
    // would shrink to a point.
    if (!(d.radius > 0) || d.rings < 1 || d.segments < 3 || !(d.lowest > 0 && d.lowest < 180))
        throw std::invalid_argument(
            "a dome needs a radius, 1 ring, 3 segments and its lowest ring 0-180 degrees");
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, d.texture, 1, 1, 1, 1, 0, 0, 0, 1});
    meshgen::Group g;
    g.id = 1;
    auto corner = [&](int ring, int segment)
    {
        float theta = d.lowest * kPi / 180.0f * (float)ring / (float)d.rings;
        float phi = 2 * kPi * (float)segment / (float)d.segments;
        meshgen::V3 n = {xmath_sinf(theta) * xmath_cosf(phi), xmath_cosf(theta),
                         xmath_sinf(theta) * xmath_sinf(phi)};
        meshgen::Corner c;
        c.p = {n.x * d.radius, n.y * d.radius, n.z * d.radius};
        // Normals point to the centre, since the dome is seen from inside.
        c.n = {-n.x, -n.y, -n.z};
        // The closing segment gets s = 1 rather than wrapping to 0, which would squeeze the whole
        // texture backwards into the last quad.
        c.s = (float)segment / (float)d.segments;
        // t reaches 1 at 90 degrees and stays there, so rings below the horizon keep the last
        // row's shade.
        c.t = std::min(1.0f, theta / (kPi / 2));
        return c;
    };
    for (int k = 0; k < d.rings; k++)
        for (int j = 0; j < d.segments; j++)
        {
            meshgen::Corner a = corner(k, j), b = corner(k, j + 1), c = corner(k + 1, j),
                            e = corner(k + 1, j + 1);
            // At the zenith a and b coincide, so this triangle would have no area. 8 rings of 16
            // segments thus give 240 triangles, not 256.
            if (k > 0) // the zenith's ring is one point
                g.tris.push_back({0, {a, c, b}});
            g.tris.push_back({0, {b, c, e}});
        }
    m.groups.push_back(g);
    return m;
}

std::vector<uint8_t> ShadeTexels()
{
    return r2gen::Texels('T', kShadeWidth, kShadeHeight, GR_TEXFMT_ARGB_4444,
                         [](uint32_t, uint32_t, uint32_t y)
                         {
                             // Dividing by the height less one puts the horizon shade exactly in
                             // the last row. Four bits per channel leave five greys, 11 to 15.
                             float v = kZenithShade +
                                       (kHorizonShade - kZenithShade) * (float)y / (float)(kShadeHeight - 1);
                             return Argb4444(1, v, v, v);
                         });
}

void WriteDome(r2gen::Archive& archive, const std::string& name, const Dome& d)
{
    // Domes may share one texture: an object already under that name is kept, as adding a name
    // twice throws.
    if (!d.texture.empty() && !archive.find(d.texture))
        archive.texture(d.texture, kShadeWidth, kShadeHeight, GR_TEXFMT_ARGB_4444, ShadeTexels());
    meshgen::Write(archive, name, DomeMesh(d));
}

std::vector<uint8_t> PictureTexels(Picture p, char kind, uint32_t size, std::array<float, 3> colour,
                                   uint32_t seed)
{
    return r2gen::Texels(kind, size, size, GR_TEXFMT_ARGB_4444,
                         [&](uint32_t level, uint32_t x, uint32_t y)
                         {
                             // Every level is drawn afresh at its own side, not averaged from the
                             // one above. The half-texel offset samples texel centres, so a 1x1
                             // level reads the picture's middle.
                             float side = (float)(size >> level);
                             auto s = Sample(p, ((float)x + 0.5f) / side, ((float)y + 0.5f) / side, seed);
                             return Argb4444(s[0], colour[0] * s[1], colour[1] * s[1], colour[2] * s[1]);
                         });
}
} // namespace skygen
