// Truck generator: the prediction data's byte layout and its refusals, the models' groups and collision
// spheres per level, the mud mapping and lamp glow cards of the drawn levels, paints that change colours
// only, names, and descriptions the builder refuses.
#include "tools/truckgen.h"

#include "tools/r2build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
// Copies the four bytes out instead of casting the pointer, so the offset needs no alignment.
// There is no bounds check, so the tests assert the buffer's size before they read from it.
uint32_t TgWord(const std::vector<uint8_t>& d, size_t at)
{
    uint32_t v;
    memcpy(&v, d.data() + at, 4);
    return v;
}

// Keeps the stored bits as they are, so results can be compared exactly, as the mud test does with
// its marker value.
float TgFloat(const std::vector<uint8_t>& d, size_t at)
{
    float v;
    memcpy(&v, d.data() + at, 4);
    return v;
}

// The wheels run round the truck: the front pair at z 8.5, then the slightly larger rear pair at z
// -7. The two paints differ in the red of both their colours, 1 against 0, which the paint test
// relies on. Changing a wheel here also moves the limit the sphere test works out.
truckgen::Truck TgTruck()
{
    truckgen::Truck t;
    t.stem = "TESTER";
    t.id = 'Q';
    t.flame = "TST";
    t.tire = "TVVTIRMONB0";
    t.paints = {{{1, 0, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 0, 0}}};
    t.wheels = {{{-5.2f, -3, 8.5f, 2.5f, 2.2f, 1.25f, 1.5f},
                 {5.2f, -3, 8.5f, 2.5f, 2.2f, 1.25f, 1.5f},
                 {5.2f, -3, -7, 2.6f, 2.4f, 1.25f, 1.5f},
                 {-5.2f, -3, -7, 2.6f, 2.4f, 1.25f, 1.5f}}};
    return t;
}

// Samples are ordered by speed, then setting, then angle, twelve bytes each behind four header
// words: 2 speeds x 2 settings x 3 angles is 12 samples, so 16 + 144 = 160 bytes.
TEST(TruckgenPrediction, HeaderThenSamplesSpeedMajor)
{
    truckgen::Prediction p;
    p.step = 60; // three samples per setting
    p.settings = 2;
    p.speeds = 2;
    // Sample i holds i, 100 + i and i / 2, so a value read back tells both which sample and which
    // of its three fields it came from. Floats hold all of these exactly, which makes the equality
    // checks valid.
    for (int i = 0; i < 12; i++)
        p.samples.push_back({(float)i, 100.0f + (float)i, 0.5f * (float)i});
    const std::vector<uint8_t> d = truckgen::PredictionData(p);
    ASSERT_EQ(16u + 12u * 12u, d.size());
    EXPECT_EQ(60u, TgWord(d, 0));
    EXPECT_EQ(2u, TgWord(d, 4));
    EXPECT_EQ(2u, TgWord(d, 8));
    EXPECT_EQ(0u, TgWord(d, 12));
    // Speed 1, setting 0, the second angle: sample (1 x 2 + 0) x 3 + 1 = 7, 16 bytes past the start.
    EXPECT_EQ(7.0f, TgFloat(d, 16 + 7 * 12));
    EXPECT_EQ(107.0f, TgFloat(d, 16 + 7 * 12 + 4));
    EXPECT_EQ(3.5f, TgFloat(d, 16 + 7 * 12 + 8));
    r2gen::Archive a;
    // The caller passes the truck's model name and the entry lands under the same name with GVV
    // replaced by XVD.
    truckgen::WritePrediction(a, "GVVRUMBLRP0", p);
    ASSERT_TRUE(a.find("XVDRUMBLRP0"));
    EXPECT_EQ(d, a.find("XVDRUMBLRP0")->data);
}

// Each row breaks the layout in one call: a step of zero, no settings, or a sample count that does
// not match the step and the counts. In the row 10, 2, 1, for instance, 19 samples cannot be
// shared equally between two settings.
TEST(TruckgenPrediction, RefusesAStepOrCountThatDoesNotFit)
{
    const struct
    {
        int32_t step, settings, speeds;
        size_t samples;
    } rows[] = {{7, 1, 1, 25}, {0, 1, 1, 0}, {10, 1, 1, 17}, {10, 0, 1, 0}, {10, 2, 1, 19}, {200, 1, 1, 0}};
    for (const auto& r : rows)
    {
        truckgen::Prediction p;
        p.step = r.step, p.settings = r.settings, p.speeds = r.speeds;
        p.samples.resize(r.samples);
        EXPECT_THROW(truckgen::PredictionData(p), std::invalid_argument) << r.step << " " << r.samples;
    }
}

// A racing truck's wheels meet the ground through the physics' tyre spheres: no sphere of the drawn levels
// reaches below a tyre (0.95 of its radius below the wheel's centre) even with its wheel pushed up as far as
// the suspension goes, else the world's collision pass holds the truck off its tyres. The wreck, which has
// no suspension, stands on its wheels' spheres, last.
TEST(TruckgenModel, LevelsKeepTheAnimatedGroupsAndOnlyTheWreckCollidesWithItsWheels)
{
    const truckgen::Truck t = TgTruck();
    // Group ids the drawn levels must have, no more and no fewer; 5096 is the body, the one group
    // the wreck keeps.
    const std::set<int> animated = {0, 100, 200, 300, 400, 500, 5096};
    size_t tris[3] = {};
    for (truckgen::Level level : {truckgen::Level::kFull, truckgen::Level::kLow, truckgen::Level::kWreck})
    {
        const meshgen::Mesh m = truckgen::Model(t, level, 0);
        std::set<int> ids;
        for (const meshgen::Group& g : m.groups)
        {
            ids.insert(g.id);
            // The level's enum value is the index here, so the three levels must stay within 0 to
            // 2, and the last check of the test takes 0 as the full level and 1 as the low one.
            tris[(int)level] += g.tris.size();
        }
        EXPECT_EQ(level == truckgen::Level::kWreck ? std::set<int>{5096} : animated, ids);
        SCOPED_TRACE((int)level);
        if (level == truckgen::Level::kWreck)
        {
            // Four wheel spheres and at least one for the rest. The check also keeps the size() -
            // 4 below from wrapping round.
            ASSERT_GE(m.spheres.size(), 5u);
            for (int w = 0; w < 4; w++)
            {
                // The wheels' spheres are the last four, in the order of the truck's wheels, so a
                // sphere added to the wreck has to go before them.
                const meshgen::Sphere& s = m.spheres[m.spheres.size() - 4 + (size_t)w];
                EXPECT_EQ(t.wheels[(size_t)w].x, s.centre.x);
                EXPECT_EQ(t.wheels[(size_t)w].z, s.centre.z);
                EXPECT_EQ(t.wheels[(size_t)w].radius, s.radius);
            }
        }
        else
        {
            ASSERT_GE(m.spheres.size(), 1u);
            // Every sphere is held against every wheel, wherever it lies along the truck. The
            // front wheels set the tighter limit: -3 + 1.5 - 0.95 x 2.5 = -3.875, against -3.97 at
            // the rear, so a sphere's lowest point must stay above -3.875.
            for (const meshgen::Sphere& s : m.spheres)
                for (const truckgen::Wheel& w : t.wheels)
                    EXPECT_GT(s.centre.y - s.radius, w.y + std::max(w.up, w.down) - 0.95f * w.radius)
                        << "a sphere reaching below the tyre at (" << w.x << ", " << w.z << ")";
        }
        // Only the full level carries lights; the low level still shows its lamps through the glow
        // cards checked in the next test.
        EXPECT_EQ(level == truckgen::Level::kFull ? 4u : 0u, m.lights.size());
    }
    EXPECT_LT(tris[1], tris[0]) << "the companion is lighter";
}

TEST(TruckgenModel, BothDrawnLevelsCarryTheBodysMudMappingAndLampGlowCards)
{
    const truckgen::Truck t = TgTruck();
    for (truckgen::Level level : {truckgen::Level::kFull, truckgen::Level::kLow, truckgen::Level::kWreck})
    {
        SCOPED_TRACE((int)level);
        const meshgen::Mesh m = truckgen::Model(t, level, 0);
        if (level == truckgen::Level::kWreck)
        {
            EXPECT_TRUE(m.extraInfo.empty() && m.glowCards.empty()) << "the wreck is drawn plain";
            continue;
        }
        // Six floats per stored triangle: the body's (stored first) mapped, every other group's marked.
        ASSERT_EQ(1u, m.extraInfo.size());
        EXPECT_EQ(0x2000u, m.extraInfo[0].id);
        const std::vector<meshgen::Triangle> stored = meshgen::StoredTriangles(m);
        const std::vector<uint8_t>& mud = m.extraInfo[0].payload;
        // Six floats of four bytes make 24 bytes per triangle, so triangle i starts at byte 24 x
        // i. The order is that of StoredTriangles, not that of the mesh's groups as such.
        ASSERT_EQ(stored.size() * 24, mud.size());
        // Being stored first, the body takes the indices below this count. That holds only while
        // it is group 0, which the next line asserts.
        const size_t body = m.groups[0].tris.size();
        ASSERT_EQ(5096, m.groups[0].id);
        for (size_t i = 0; i < stored.size(); i++)
            for (int k = 0; k < 6; k++)
            {
                // Body values must be ordinary coordinates. The marker on all other triangles is
                // the largest finite float, compared exactly because it is stored and never
                // computed.
                const float v = TgFloat(mud, 24 * i + 4 * (size_t)k);
                if (i < body)
                    EXPECT_LT(std::fabs(v), 100.0f) << i;
                else
                    EXPECT_EQ(3.4028235e38f, v) << i;
            }
        // The texture runs across the hood: two corners of a level face differ in s or t.
        int spread = 0;
        // The floats are s, t pairs, so offsets 0 and 4 are the first corner and 8 and 12 the
        // second. Each triangle adds one when those two corners differ, and the total must reach
        // the body's triangle count.
        for (size_t i = 0; i < body; i++)
            spread += TgFloat(mud, 24 * i) != TgFloat(mud, 24 * i + 8) ||
                      TgFloat(mud, 24 * i + 4) != TgFloat(mud, 24 * i + 12);
        EXPECT_EQ(body, (size_t)spread) << "no triangle maps to a point";
        // Two head lamps facing ahead at the front, two tail lamps facing back at the tail, on the body.
        ASSERT_EQ(4u, m.glowCards.size());
        int ahead = 0;
        for (const meshgen::GlowCard& c : m.glowCards)
        {
            EXPECT_EQ(5096u, c.id);
            // A head lamp must both face ahead and lie beyond z 8. A card that faces ahead from
            // further back passes the next check but is not counted, so the total of two catches
            // it.
            ahead += c.direction.z > 0 && c.position.z > 8;
            EXPECT_TRUE(c.direction.z > 0 || c.position.z < -7);
        }
        EXPECT_EQ(2, ahead);
    }
}

TEST(TruckgenModel, PaintsChangeOnlyColours)
{
    const truckgen::Truck t = TgTruck();
    const meshgen::Mesh a = truckgen::Model(t, truckgen::Level::kFull, 0);
    const meshgen::Mesh b = truckgen::Model(t, truckgen::Level::kFull, 1);
    ASSERT_EQ(a.groups.size(), b.groups.size());
    // Compares the triangles byte by byte, so a paint may not move a corner or alter anything else
    // stored in them.
    for (size_t g = 0; g < a.groups.size(); g++)
        EXPECT_EQ(0, memcmp(a.groups[g].tris.data(), b.groups[g].tris.data(),
                            a.groups[g].tris.size() * sizeof(meshgen::Triangle)));
    // The red of material 0 is 1 under paint 0 and 0 under paint 1.
    EXPECT_NE(a.materials[0].red, b.materials[0].red);
    EXPECT_EQ(a.materials.size(), b.materials.size());
    EXPECT_EQ("GVVTESTERP1", truckgen::ModelName(t, truckgen::Level::kFull, 1));
    EXPECT_EQ("GVVTESTERD0", truckgen::ModelName(t, truckgen::Level::kWreck, 0));
    EXPECT_EQ("XTATESTERH0", truckgen::AnimName(t, truckgen::Level::kLow));
    // The last character counts in base 36, where 11 is B, 12 is C, 24 is O and 35 is Z. The digit
    // before it goes up from 0 to 1 at frame 12 and is 2 from the fade at 24 on.
    EXPECT_EQ("GVV_TSTFL2Z", truckgen::FlameName(t, 35));
    EXPECT_EQ("GVV_TSTFL0B", truckgen::FlameName(t, 11)) << "a burst";
    EXPECT_EQ("GVV_TSTFL1C", truckgen::FlameName(t, 12)) << "a loop, numbered on";
    EXPECT_EQ("GVV_TSTFL2O", truckgen::FlameName(t, 24)) << "a fade";
    // The ninth index moves ten letters on, from B to L, and the closing 0 becomes 1.
    EXPECT_EQ("TVVTIRMONL1", truckgen::BlurredTireName(t.tire));
}

// Every row is a head line followed by the same four good wheels, so a refusal comes from the head
// alone. A null message marks the row that must build.
TEST(TruckgenDescription, RefusesWhatTheObjectsCannotBeMadeOf)
{
    const std::string wheels = "    wheel 0 -5 -3 8 radius=2.5 width=2 up=1 down=1\n"
                               "    wheel 1 5 -3 8 radius=2.5 width=2 up=1 down=1\n"
                               "    wheel 2 5 -3 -7 radius=2.5 width=2 up=1 down=1\n"
                               "    wheel 3 -5 -3 -7 radius=2.5 width=2 up=1 down=1\n";
    const struct
    {
        const char* head;
        const char* message;
    } rows[] = {
        {"truck TESTER id=Q flame=TST tire=TVVTIRMONB0 paint=FF0000/FFFFFF\n", nullptr},
        {"truck TESTER id=Q flame=TST tire=TVVTIRMONL1 paint=FF0000/FFFFFF\n", "character 9 in A-J"},
        {"truck TESTER id=Q flame=TST tire=TVVTIRMONB0 paint=FF0000\n", "a paint is BODY/TRIM"},
        {"truck TESTER id=Q flame=TST tire=TVVTIRMONB0 paint=FF0000/FFFFFF style=tank\n", "style is"},
        {"truck TESTER id=Q flame=TST tire=TVVTIRMONB0 paint=FF0000/FFFFFF cab=12,8\n", "the cab stands"},
        {"truck TESTERS id=Q flame=TST tire=TVVTIRMONB0 paint=FF0000/FFFFFF\n", "six characters"},
    };
    for (const auto& r : rows)
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        // Builds into the archive and side files of the current row, so nothing carries over from
        // one row to the next.
        auto build = [&]
        { r2gen::BuildEntries(r2gen::ParseDescription(r.head + wheels, "t.r2d", "."), a, files); };
        if (!r.message)
        {
            EXPECT_NO_THROW(build());
            EXPECT_TRUE(a.find("GVVTESTERP0") && a.find("XTATESTERP0") && a.find("D_TRUKCAM_Q") &&
                        a.find("GVV_TSTFL2Z") && a.find("TVVTESTER00") && a.find("DVSTESTER10"));
            continue;
        }
        // A plain try block is used because the message itself is checked. Only DescError is
        // caught; another exception type leaves the test body and fails it.
        try
        {
            build();
            ADD_FAILURE() << r.head;
        }
        catch (const r2gen::DescError& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(r.message)) << e.what();
            EXPECT_EQ(0u, std::string(e.what()).find("t.r2d:1: ")) << e.what();
        }
    }
}
} // namespace
