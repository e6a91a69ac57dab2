// Movie generator: the attract movies' scenes and sounds, computed from closed formulas.
//
// Movie generator: three scenes drawn pixel by pixel from closed formulas (a road at sunset, a chequered
// flag, hills passing) and three synthesized sounds (an engine climbing over a beat, a fanfare, a cruise).
#include "tools/moviegen.h"

#include "vornt/base/xmath.h"

#include <cmath>
#include <cstring>

namespace moviegen
{
namespace
{
using r2gen::DescError;
using r2gen::Params;

constexpr int kWidth = 512, kHeight = 384;
constexpr int kHorizon = 170;
constexpr double kRate = 44100.0;

// A sine from a table of one turn, for the pixels and samples: one call of a sine a pixel is slow.
constexpr int kSineSteps = 4096;
double Sine(double radians)
{
    static double s_table[kSineSteps];
    static bool s_bFilled = false;
    if (!s_bFilled)
    {
        for (int i = 0; i < kSineSteps; i++)
            s_table[i] = xmath_dsin(2 * M_PI * i / kSineSteps);
        s_bFilled = true;
    }
    const long step = lrint(radians * (kSineSteps / (2 * M_PI)));
    return s_table[(unsigned long)step & (kSineSteps - 1)];
}

double Cosine(double radians)
{
    return Sine(radians + M_PI / 2);
}

uint16_t Rgb(double r, double g, double b)
{
    auto c = [](double v) { return (int)(v < 0 ? 0 : v > 1 ? 31 : v * 31.0 + 0.5); };
    return (uint16_t)(0x8000 | c(r) << 10 | c(g) << 5 | c(b));
}

// The road: a sky from orange to violet with a sun sinking, the road running to the horizon with its stripes
// and the verge's bands coming toward the viewer.
uint16_t RoadPixel(int x, int y, int frame)
{
    if (y < kHorizon)
    {
        const double t = (double)y / kHorizon;
        const double sx = 256 + 40 * Sine(frame * 0.02), sy = 110 + frame * 0.25;
        const double d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
        if (d2 < 40 * 40)
            return Rgb(1.0, 0.9 - 0.2 * t, 0.4);
        const double glow = 900.0 / (d2 + 900.0);
        return Rgb(0.35 + 0.6 * t + glow * 0.4, 0.15 + 0.35 * t + glow * 0.3, 0.45 - 0.25 * t + glow * 0.1);
    }
    const double depth = y - kHorizon + 1;                // 1 at the horizon, growing toward the viewer
    const double half = 6 + depth * 1.25;                 // the road's half width on this row
    const int band = (int)(2400.0 / depth + frame * 3.0); // distance along the road
    const double dx = fabs(x - 256.0);
    const double shade = 0.45 + 0.55 * depth / (kHeight - kHorizon);
    if (dx < half)
    {
        if (dx < half * 0.03 && (band / 24) % 2 == 0)
            return Rgb(0.95 * shade, 0.9 * shade, 0.3 * shade);
        if (dx > half * 0.9)
            return (band / 12) % 2 ? Rgb(0.9 * shade, 0.1, 0.1)
                                   : Rgb(0.95 * shade, 0.95 * shade, 0.95 * shade);
        return Rgb(0.3 * shade, 0.3 * shade, 0.33 * shade);
    }
    return (band / 30) % 2 ? Rgb(0.35 * shade, 0.55 * shade, 0.2 * shade)
                           : Rgb(0.3 * shade, 0.48 * shade, 0.16 * shade);
}

// The flag: a chequer of 48-pixel squares rippling; the index is the square's colour (bit 7) and the ripple's
// light (0-127).
uint8_t FlagIndex(int x, int y, int frame)
{
    const double phase = x * 0.03 + y * 0.01 - frame * 0.2;
    const double wave = 14 * Sine(phase);
    const int cx = (int)floor((x + 64) / 48.0), cy = (int)floor((y + wave + 48) / 48.0);
    const double light = 0.5 + 0.5 * Cosine(phase);
    return (uint8_t)(((cx + cy) & 1) << 7 | (int)(light * 127.0));
}

// Its palette: black and white squares lit by the ripple, tinted by a hue that turns slowly.
uint32_t FlagPalette(int index, int frame)
{
    const double light = 0.35 + 0.65 * (index & 127) / 127.0;
    const double base = index & 128 ? 0.95 : 0.12;
    const double hue = frame * 0.05;
    const double tint[3] = {0.5 + 0.5 * Sine(hue), 0.5 + 0.5 * Sine(hue + 2.1), 0.5 + 0.5 * Sine(hue + 4.2)};
    uint32_t rgb = 0;
    for (int k = 0; k < 3; k++)
    {
        const double v = light * (base * 0.85 + 0.15 * tint[k]);
        rgb = rgb << 8 | (uint32_t)(v > 1 ? 255 : v * 255.0);
    }
    return rgb;
}

// Hills: three ridges of summed waves drifting past at their own speeds under a blue sky, the nearest
// darkest.
uint16_t HillsPixel(int x, int y, int frame)
{
    static const double kSpeed[3] = {0.5, 1.5, 4.0}, kBase[3] = {170, 230, 300};
    // The ridges' heights of the frame, column by column, worked out once a picture.
    static double s_ridge[3][kWidth];
    static int s_nFrame = -1;
    if (frame != s_nFrame)
    {
        for (int k = 0; k < 3; k++)
            for (int c = 0; c < kWidth; c++)
            {
                const double u = c + frame * kSpeed[k] + k * 137;
                s_ridge[k][c] = kBase[k] - 40 * Sine(u * 0.011 + k) - 18 * Sine(u * 0.037 + 2 * k);
            }
        s_nFrame = frame;
    }
    for (int k = 2; k >= 0; k--)
    {
        if (y >= s_ridge[k][x & (kWidth - 1)])
        {
            const double d = 1.0 - k * 0.3;
            return Rgb(0.25 * d + 0.1, 0.45 * d + 0.15, 0.3 * d + 0.2);
        }
    }
    const double t = (double)y / kHeight;
    return Rgb(0.35 + 0.4 * t, 0.55 + 0.35 * t, 0.95);
}

// The drive: an engine's hum climbing from 55 Hz to 110 Hz over eight seconds with its harmonics, and a
// kick drum on every half second.
int16_t DriveSample(uint32_t n)
{
    const double t = fmod(n / kRate, 8.0);
    const double phase = 2 * M_PI * (55 * t + 55.0 / 16.0 * t * t);
    const double hum = 0.5 * Sine(phase) + 0.25 * Sine(2 * phase) + 0.12 * Sine(3 * phase);
    const double k = fmod(t, 0.5);
    const double kick =
        xmath_dexp(-k * 18) * Sine(2 * M_PI * (50 * k + 60 * (1 - xmath_dexp(-k * 30)) / 30.0));
    return (int16_t)lrint(9000 * hum + 12000 * kick);
}

// The fanfare: C, E, G and the octave above, a quarter second each, each with its own decay, over and over.
int16_t FanfareSample(uint32_t n)
{
    static const double kNotes[4] = {523.25, 659.25, 783.99, 1046.5};
    const double t = n / kRate;
    const int note = (int)(t / 0.25) % 4;
    const double in = fmod(t, 0.25);
    const double tone = Sine(2 * M_PI * kNotes[note] * t) + 0.3 * Sine(4 * M_PI * kNotes[note] * t);
    return (int16_t)lrint(11000 * tone * xmath_dexp(-in * 6) * (in < 0.005 ? in / 0.005 : 1.0));
}

// The cruise: a low drone under a rising and falling arpeggio of A minor, a note every 0.3 s, each plucked
// and dying away.
int16_t CruiseSample(uint32_t n)
{
    static const double kNotes[6] = {220.0, 261.63, 329.63, 392.0, 329.63, 261.63};
    const double t = n / kRate;
    const int note = (int)(t / 0.3) % 6;
    const double in = fmod(t, 0.3);
    const double pluck = Sine(2 * M_PI * kNotes[note] * t) + 0.25 * Sine(4 * M_PI * kNotes[note] * t);
    const double drone = Sine(2 * M_PI * 110.0 * t) + 0.4 * Sine(2 * M_PI * 165.0 * t);
    return (int16_t)lrint(9000 * pluck * xmath_dexp(-in * 5) * (in < 0.01 ? in / 0.01 : 1.0) + 3500 * drone);
}

struct Scene
{
    const char* scene;
    const char* sound;
    OmfContent_t content;
};

// clang-format off
const Scene kScenes[] = {
    {"road",  "drive",   {RoadPixel,  nullptr,   nullptr,     DriveSample}},
    {"road",  "fanfare", {RoadPixel,  nullptr,   nullptr,     FanfareSample}},
    {"road",  "cruise",  {RoadPixel,  nullptr,   nullptr,     CruiseSample}},
    {"road",  "none",    {RoadPixel,  nullptr,   nullptr,     nullptr}},
    {"flag",  "drive",   {nullptr,    FlagIndex, FlagPalette, DriveSample}},
    {"flag",  "fanfare", {nullptr,    FlagIndex, FlagPalette, FanfareSample}},
    {"flag",  "cruise",  {nullptr,    FlagIndex, FlagPalette, CruiseSample}},
    {"flag",  "none",    {nullptr,    FlagIndex, FlagPalette, nullptr}},
    {"hills", "drive",   {HillsPixel, nullptr,   nullptr,     DriveSample}},
    {"hills", "fanfare", {HillsPixel, nullptr,   nullptr,     FanfareSample}},
    {"hills", "cruise",  {HillsPixel, nullptr,   nullptr,     CruiseSample}},
    {"hills", "none",    {HillsPixel, nullptr,   nullptr,     nullptr}},
};
// clang-format on
} // namespace

const OmfContent_t* Content(const std::string& scene, const std::string& sound)
{
    for (const Scene& s : kScenes)
        if (scene == s.scene && sound == s.sound)
            return &s.content;
    return nullptr;
}

OmfMovieSpec_t Spec(const OmfContent_t* content, int bits, int seconds, bool sound)
{
    OmfMovieSpec_t spec;
    spec.streams.push_back(OmfStreamSpec_t{bits == 8 ? OMF_PICTURE8 : OMF_PICTURE16});
    if (sound)
        spec.streams.push_back(OmfStreamSpec_t{OMF_SOUND});
    spec.frames = seconds * 30;
    spec.pictureEvery = 3;
    spec.content = content;
    return spec;
}

void Make(const r2gen::Entry& e, r2gen::Archive&, r2gen::SideFiles& files)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a movie has no body lines");
    const std::string& name = e.name();
    if (name.size() < 5 || name.size() > 12 || name.compare(name.size() - 4, 4, ".omf") != 0 ||
        name.find_first_of("/\\") != std::string::npos)
        throw DescError(e.head.where, "a movie's name is a file name of at most 8 letters and .omf");
    Params p(e.head, 2);
    const std::string scene = p.text("scene"), sound = p.text("sound", "none");
    const uint32_t bits = p.integer("bits", 16), seconds = p.integer("seconds", 4);
    p.finish();
    const OmfContent_t* content = Content(scene, sound);
    if (!content)
        throw DescError(e.head.where, "scene is road, flag or hills; sound drive, fanfare, cruise or none");
    if (bits != 8 && bits != 16)
        throw DescError(e.head.where, "bits is 8 or 16");
    if (seconds < 1 || seconds > 60)
        throw DescError(e.head.where, "seconds is 1 to 60");
    if (files.count(name))
        throw DescError(e.head.where, name + " is written already");
    files[name] = omfwrite_Movie(Spec(content, (int)bits, (int)seconds, sound != "none"));
}
} // namespace moviegen
