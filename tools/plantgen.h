// Plant-package generator: trees and bushes of segments written as the package object the plant module
// parses (magic, texture names, shapes, plants with their segment trees), little-endian.
#pragma once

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
} // namespace plantgen
