// Tests of the track generator's water: puddles, lake, waterfalls and clouds.
//
// Track generator, water: a track's "water" line puts its puddles, lake and clouds in the world block's
// instance array after the others, each water object with a tapered wave generator inside the block, its
// waterfalls in the block's waterfall table (the first with mist, the next a curtain), the same on the
// mirror; and the lines it refuses.
#include "tools/r2build.h"
#include "tools/trackgen.h"
#include "tools/worldgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A square track of letter Q with its textures made before it and the body lines after its points.
std::string WaterTrackText(const std::string& body)
{
    const char* roles[] = {"road", "dirt",  "mud",    "gravel",  "water", "ramp",  "wall",
                           "rock", "fence", "ground", "foliage", "bark",  "banner"};
    const char kinds[] = "MMTMTTMMTMTTM";
    std::string text, line = "    textures";
    for (int r = 0; r < 13; r++)
    {
        const std::string name =
            std::string(1, kinds[r]) + "QWAT" + std::string(1, (char)('A' + r)) + "___A0";
        text += "texture " + name + " pattern=ground size=8\n";
        line += std::string(" ") + roles[r] + "=" + name;
    }
    return text + "track HQTSQUAREH0 letter=Q mirror=HQTSQUAREH1 width=40\n" + line +
           "\n    point 0 0\n    point 0 400\n    point -400 400\n    point -400 0\n" + body;
}

uint32_t Word(const r2gen::Object& o, uint32_t at)
{
    uint32_t v = 0;
    memcpy(&v, o.data.data() + at, 4);
    return v;
}

float Float(const r2gen::Object& o, uint32_t at)
{
    float v = 0;
    memcpy(&v, o.data.data() + at, 4);
    return v;
}

// The name the word at offset refers to, or none.
const std::string* RefAt(const r2gen::Object& o, uint32_t offset)
{
    for (const r2gen::Ref& r : o.refs)
        if (r.offset == offset)
            return &r.name;
    return nullptr;
}

std::string WaterFault(const std::string& body)
{
    try
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(WaterTrackText(body), "w.r2d", "."), a, files);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

// The instances the block's sectors draw (the lap line sector's and the power-ups'), which lie together at
// the start of the instance table, before the water: their number.
uint32_t WaterTestSectorInstances(const r2gen::Object& o)
{
    const uint32_t sectors = Word(o, 376), n = Word(o, 324), table = Word(o, 388);
    EXPECT_LE(sectors + n * worldgen::kSectorSize, o.data.size());
    uint32_t owned = 0, end = table;
    for (uint32_t k = 0; k < n; k++)
    {
        const uint32_t at = sectors + k * worldgen::kSectorSize, count = Word(o, at + 88);
        if (!count)
            continue;
        const uint32_t first = Word(o, at + 92);
        EXPECT_GE(first, table) << "sector " << k;
        EXPECT_EQ(0u, (first - table) % worldgen::kInstanceSize) << "sector " << k;
        owned += count;
        end = std::max(end, first + count * worldgen::kInstanceSize);
    }
    EXPECT_EQ(table + owned * worldgen::kInstanceSize, end) << "the sectors' instances, each once, in a run";
    return owned;
}

TEST(TrackWater, TheWaterLinePutsItsObjectsInTheBlock)
{
    struct Case
    {
        const char* line;
        uint32_t puddles, lakes, clouds, falls;
        uint16_t lakeMode;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0},
        {"    water puddles=1.5,1.7\n", 2, 0, 0, 0, 0},
        {"    water lake=2.5,-0.8,2 clouds=3\n", 0, 1, 3, 0, 2},
        {"    water puddles=0.5 lake=3.2,1.9,1 falls=1.2,2.2,3.4 clouds=1\n", 1, 1, 1, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(WaterTrackText(c.line), "w.r2d", "."), a, files);
        for (const char* name : {"HQTSQUAREH0", "HQTSQUAREH1"})
        {
            SCOPED_TRACE(name);
            const r2gen::Object* o = a.find(name);
            ASSERT_NE(nullptr, o);
            const uint32_t count = Word(*o, 336), table = Word(*o, 388);
            // The start's seven and the five power-ups at the least, whatever else the lap line's sector has.
            const uint32_t others = WaterTestSectorInstances(*o);
            ASSERT_LE(12u, others);
            ASSERT_EQ(others + c.puddles + c.lakes + c.clouds, count);
            ASSERT_LE(table + count * 52, o->data.size());
            for (uint32_t i = others; i < count; i++)
            {
                const uint32_t at = table + 52 * i;
                const uint16_t id = (uint16_t)Word(*o, at + 20);
                const uint32_t wave = Word(*o, at + 48);
                const bool puddle = i < others + c.puddles,
                           lake = !puddle && i < others + c.puddles + c.lakes;
                EXPECT_EQ(puddle ? 5 : (lake ? 0 : 9), id) << "instance " << i;
                if (puddle || lake)
                {
                    ASSERT_NE(0u, wave);
                    ASSERT_LE(wave + 36, o->data.size()) << "the wave generator lies in the block";
                    EXPECT_EQ(0x6u, Word(*o, wave) & 0xFFFF) << "tapered both ways";
                    EXPECT_EQ(puddle ? 0 : c.lakeMode, Word(*o, wave) >> 16);
                    EXPECT_GT(Float(*o, wave + 4), 0.0f);
                    const std::string* mesh = RefAt(*o, at + 36);
                    ASSERT_NE(nullptr, mesh) << "its mesh";
                    EXPECT_NE(nullptr, a.find(*mesh)) << *mesh;
                }
                else
                    EXPECT_EQ(0u, wave);
            }
            ASSERT_EQ(c.falls, Word(*o, 340));
            const uint32_t falls = Word(*o, 392);
            if (!c.falls)
                continue;
            ASSERT_LE(falls + c.falls * 44, o->data.size());
            for (uint32_t k = 0; k < c.falls; k++)
            {
                const uint32_t r = falls + 44 * k;
                EXPECT_EQ(0u, Word(*o, r)) << "a waterfall record";
                EXPECT_EQ(k % 2 ? 0x6u : 0u, Word(*o, r + 40)) << "mist, then a curtain";
                EXPECT_GT(Float(*o, r + 24), 0.0f);
                const float dx = Float(*o, r + 28), dz = Float(*o, r + 36);
                EXPECT_NEAR(1.0f, dx * dx + dz * dz, 1e-4f) << "a horizontal flow";
            }
        }
    }
}

TEST(TrackWater, WaterLinesOutOfRangeAreRefused)
{
    const struct
    {
        const char* line;
        const char* fault;
    } cases[] = {
        {"    water lake=1,2\n", "w.r2d:20: lake is AT,ACROSS,MODE with a mode of 0, 1 or 2"},
        {"    water lake=1,2,3\n", "lake is AT,ACROSS,MODE"},
        {"    water puddles=9\n", "a water position 9.000000 lies outside points 0-4"},
        {"    water falls=-1\n", "a water position -1.000000 lies outside"},
        {"    water pools=1\n", "pools"},
        {"    water falls=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n", "15 waterfalls"},
        {"    water puddles=0,0,0,0,0,0,0,0,0,0,0\n", "at most 10 puddles"},
    };
    for (const auto& c : cases)
    {
        const std::string fault = WaterFault(c.line);
        EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault;
    }
}
} // namespace
