// Plant-package generator: trees and bushes written as the package object the plant module parses.
//
// Plant-package generator: trees and bushes of segments written as the package object the plant module
// parses (magic, texture names, shapes, plants with their segment trees), little-endian.
#pragma once

#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plantgen
{
using V3 = std::array<float, 3>;

struct Tri
{
    std::array<uint32_t, 3> v{};
    std::array<float, 3> s{}, t{};
    V3 normal{0, 0, 1};
    uint32_t texture = 0;
};

struct Shape
{
    std::vector<V3> points; // at most 6
    std::vector<Tri> tris;
};

struct Segment
{
    uint32_t shape = 0;
    uint32_t flags = 0; // 0x1 poster
    V3 attach{}, angles{}, offset{}, scale{1, 1, 1};
    V3 stiffness{}; // the vector the drawing does not read
    std::vector<Segment> children;
};

struct Plant
{
    V3 top{};
    Segment root;
};

struct Package
{
    std::vector<std::string> textures; // 11 characters at most
    std::vector<Shape> shapes;
    std::vector<Plant> plants;
};

// The package's bytes.
std::vector<uint8_t> Write(const Package& package);
// A quad of width w and height h standing on its base at x 0..w in the plane z = 0, two triangles of texture.
Shape Card(float w, float h, uint32_t texture);
// The demo package: plant 0 a tree (trunk, two branches, leaf posters), plant 1 a bush (a stem and three
// leaf cards), their textures named after the track letter ("TPLBARK?A00" ...).
Package Demo(char letter);
// A track's plants, texture 0 bark and 1 leaves: plant 0 a tree (a bark poster for its trunk, three leaf
// posters leaning apart for its crown), plant 1 a bush (three leaf posters leaning apart on the ground).
Package TrackPlants(const std::string& bark, const std::string& leaves);
// The plants' leaf texture, size x size texels of RGB 565 (size a power of two, 8-256): round clumps of
// leaves, lit from above, in the colours of a foliage texture (its top level's RGB 565 texels, width x
// height), inside a crown's outline; black, the key colour the plant drawing leaves out, between and round
// them. The same seed gives the same leaves.
std::vector<uint8_t> LeafTexels(const std::vector<uint16_t>& foliage, uint32_t width, uint32_t height,
                                uint32_t size, uint32_t seed);
// Writes the plant package of a track letter ("F" letter "PLANTS_00") and its leaf texture ("TPLLEAF" letter
// "A00", drawn from the foliage texture, a T or M texture of RGB 565 already in the archive) once; the
// package's name. Throws std::invalid_argument when the foliage texture is missing or of another format.
std::string WriteTrackPlants(r2gen::Archive& archive, char letter, const std::string& bark,
                             const std::string& foliage);
} // namespace plantgen
