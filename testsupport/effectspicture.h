// Pixel facts of pictures of 3D effects drawn on the software board, for the tire effects' tests.
//
// Pixel facts of pictures of 3D effects drawn on the software board: a pixel's brightness, the pixel where a
// world point shows, how many world points show differently on two pictures, and points along the skid marks
// of every sector of the attached world. Shared by the tests that draw tire effects.
#pragma once

#include "vornt/base/vecmath.h"
#include "vornt/engine3d/skid.h"

#include <array>
#include <cstdint>
#include <vector>

namespace effectspicture
{
// Brightness of a 565 pixel: its three channels summed, each 0..255.
int Light(int v);
// The picture's pixel at a screen point (rows as the board counts them), -1 off the picture.
int At(const std::vector<uint16_t>& picture, const std::array<float, 2>& s);
// How many of the points that show on both pictures show differently; *shown counts those that show.
int Changed(const std::vector<Vec3_t>& points, const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
            int* shown);

// A point on a mark, with the skid type of its span.
struct Spot
{
    Vec3_t pos;
    const SkidType_t* type;
};
// Points a foot apart along every sector's marks, on the spans between neighbouring segments (marks in line
// merge into long spans).
std::vector<Spot> Marks();
} // namespace effectspicture
