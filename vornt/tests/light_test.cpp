// Tests of lights, light motifs and glow cards.
//
// Lights: motif values against their formulas frame by frame (also after days of frames), phase-shifted
// copies, lightning, a motif's brightness on screen, the light initialisers and setters, and glow cards.
#include "mesh3d_draw_fixture.h"

#include <cmath>
#include <set>

namespace
{
// The sine of a 16-bit angle, computed independently of the engine's table.
double S(uint64_t angle)
{
    return std::sin((double)(angle & 0xFFFF) * 2.0 * M_PI / 65536.0);
}

// What the formulas give for a motif at frame f: {blue, green, red, intensity}.
std::array<double, 4> Expected(int motif, uint64_t f)
{
    switch (motif)
    {
        case 2:
        {
            double l = std::min(1.0, 0.7 + 0.1 * (S(17940 * f) + S(8580 * f) + S(10620 * f) + S(12180 * f) +
                                                  S(5820 * f) + S(6660 * f)));
            return {0, 0.4 * l, l, l};
        }
        case 14:
        {
            double c = S((uint64_t)std::trunc(259.5 * (double)f)),
                   e = S((uint64_t)std::trunc(33288.5 * (double)f)), h = S(51870 * f);
            double g = std::min(1.0, 0.65 + 0.45 * (0.55 * e * e + 0.55 * c * c + 0.35 * h));
            return {0.38 * g, 0.84 * g, g, g};
        }
        case 18:
        {
            double x = std::fabs(S(f * 1024));
            return {0, 0, x, x};
        }
        case 30:
        {
            uint64_t b = (f * 512) & 0xFFFF;
            return {std::max(0.0, S(b - 21846)), std::max(0.0, S(b + 21845)), std::max(0.0, S(b)), 1};
        }
    }
    return {};
}

class Motifs : public MeshDrawTest
{
  protected:
    // Runs the generators from frame first to frame last.
    static void Run(uint32_t first, uint32_t last)
    {
        for (uint32_t f = first;; f++)
        {
            glcount_Set(f);
            light_GenerateMotifs();
            if (f == last)
                break;
        }
    }
    static std::array<double, 4> Now(int motif)
    {
        const LightMotif_t& m = Light_aLightMotifTable[motif];
        return {m.b, m.g, m.r, m.fIntensity};
    }
};

TEST_F(Motifs, GeneratedMotifsFollowTheirFormulasFrameByFrameEvenAfterDays)
{
    // Frames from the start, past the point where 51870 f leaves 31 bits, and after days of attract mode.
    for (uint32_t start : {1u, 41390u, 7776000u, 0xFFFFFFF0u})
        for (uint32_t f = start; f != start + 12; f++)
        {
            Run(f, f);
            for (int motif : {2, 14, 18, 30})
            {
                std::array<double, 4> want = Expected(motif, f), got = Now(motif);
                for (int k = 0; k < 4; k++)
                    EXPECT_NEAR(want[k], got[k], 2e-3)
                        << "motif " << motif << " frame " << f << " part " << k;
            }
        }
}

TEST_F(Motifs, FlickerKeepsMovingAfterDaysOfFrames)
{
    // Motif 14 over consecutive frames long after its products passed 31 bits: its values still change.
    Run(7776000u, 7776000u + 20);
    std::set<float> seen;
    for (uint32_t f = 7776100u; f < 7776130u; f++)
    {
        Run(f, f);
        seen.insert(Light_aLightMotifTable[14].fIntensity);
    }
    EXPECT_LT(10u, seen.size()); // some frames reach the ceiling of 1
}

TEST_F(Motifs, PhaseShiftedMotifsRepeatTheirSourceLate)
{
    light_InitMotifTable();
    std::vector<std::array<double, 4>> history(400);
    for (uint32_t f = 0; f < 400; f++)
    {
        Run(f, f);
        history[f] = Now(18);
        // Offsets 30, 60, 90 of a 120-frame cycle: (cycle - offset - 1) frames late, dark before that.
        const std::pair<int, uint32_t> copies[] = {{19, 89}, {20, 59}, {21, 29}};
        for (const auto& [motif, late] : copies)
        {
            std::array<double, 4> want = f >= late ? history[f - late] : std::array<double, 4>{};
            EXPECT_EQ(want, Now(motif)) << "motif " << motif << " frame " << f;
        }
    }
    // The flicker motifs copy motif 2's flicker value.
    EXPECT_EQ(Light_aLightMotifTable[39].fIntensity, Light_aLightMotifTable[2].fIntensity);
    EXPECT_EQ(Light_aLightMotifTable[37].b, Light_aLightMotifTable[2].fIntensity);
    EXPECT_EQ(Light_aLightMotifTable[38].g, Light_aLightMotifTable[2].fIntensity);
}

TEST_F(Motifs, LightningFlashesOnOddFramesAndFades)
{
    xmath_ModuleInit();
    light_SetMotifLightningWhiteSat(2.0f);
    light_SetLightningMotifFreqDur(5, 5, 4, 4);
    // No level: motif 36 stays dark and the countdown waits.
    light_SetMotifLightningIntensity(0.0f);
    Run(1000, 1100);
    EXPECT_EQ(0.0f, Light_aLightMotifTable[LIGHT_MOTIF_LIGHTNING].fIntensity);
    light_SetMotifLightningIntensity(1.0f);
    std::vector<float> values;
    for (uint32_t f = 2000; f < 2060; f++)
    {
        Run(f, f);
        values.push_back(Light_aLightMotifTable[LIGHT_MOTIF_LIGHTNING].r);
        EXPECT_FLOAT_EQ(2.0f * values.back(), Light_fLightningWhiteSat);
        if (f % 2 == 0)
        {
            EXPECT_EQ(0.0f, values.back()) << f;
        }
    }
    // The countdown left from start-up (30) ran out only now: one flash of 4 frames every 5 frames after.
    int lit = 0;
    for (float v : values)
        lit += v > 0.0f;
    EXPECT_LT(0, lit);
    Light_bLightningEnabled = 0;
    Run(2060, 2100);
    EXPECT_EQ(0.0f, Light_fLightningWhiteSat);
    Light_bLightningEnabled = 1;
}

TEST_F(Motifs, AMotifsBrightnessOnScreenFollowsItsTable)
{
    r2gen::Archive a;
    meshgen::Mesh m;
    m.materials.push_back({0, "", 1, 1, 1, 1, 0, 0, 0, 1}); // lit, untextured white
    m.groups.resize(1);
    m.groups[0].motif = {18, 0, 0, 0};
    meshgen::AddBox(m.groups[0], 0, {-1, -1, 0}, {1, 1, 0}, meshgen::kMinusZ);
    m.motifWeights = {1, 0, 0, 0};
    meshgen::Write(a, "GPULSE___00", m);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = Load("GPULSE___00");
    ASSERT_TRUE(mesh);
    mesh3d_SetAmbientLight(0, 0, 0, 0);
    // Motif 18 is |sin(1024 f)|: dark at 32 frames, full at 16, 0.707 at 8, 0.383 at 4.
    const struct
    {
        uint32_t frame;
        int red;
    } rows[] = {{32, 0}, {16, 255}, {8, 180}, {4, 98}, {48, 255}};
    for (const auto& row : rows)
    {
        glcount_Set(row.frame - 1);
        BeginFrame();
        light_GenerateMotifs();
        mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
        EndFrame();
        Rgb c = At({{0, 0, 0}});
        EXPECT_NEAR(row.red, c[0], 10) << row.frame;
        EXPECT_EQ(0, c[1]) << row.frame;
    }
}

TEST(Light, InitialisersAndSetters)
{
    Light_t l{};
    light_InitDirLight(&l, 0, 0, 2);
    EXPECT_EQ(0.0f, l.WorldSpaceDir.p[0]);
    EXPECT_EQ(1.0f, l.WorldSpaceDir.p[2]);
    EXPECT_EQ(LIGHT_TYPE_DIRECTIONAL, l.nType);
    light_InitDirLight(&l, 0.6f, 0, 0.8f);
    EXPECT_EQ(0.6f, l.WorldSpaceDir.p[0]) << "a unit direction is kept as it is";

    light_InitSpotLight(&l, 1, 2, 3, 0, -4, 0, 50, 0.5f);
    EXPECT_EQ(LIGHT_TYPE_SPOT, l.nType);
    EXPECT_EQ(4, l.nSpotFocusCode);
    EXPECT_EQ(-1.0f, l.WorldSpaceDir.p[1]);
    EXPECT_EQ(1.0f, l.ScaledColor.r);
    light_SetColorAndIntensity(&l, 0.5f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(0.5f, l.ScaledColor.r);
    EXPECT_EQ(0.25f, l.ScaledColor.g);
    EXPECT_FLOAT_EQ(0.25f, l.fSpecIntensity);
    light_SetSpotLightTarget(&l, 1, 2, 13);
    EXPECT_EQ(-1.0f, l.WorldSpaceDir.p[2]);
    light_TurnOn(&l, 0);
    EXPECT_EQ(0, l.nFlags & LIGHT_FLAG_ON);

    EXPECT_EQ(0.5f, light_GetMotifIntensity(1, 0.5f));
    RGBf_t red = {0, 0, 1}, other = {0, 1, 1};
    EXPECT_EQ(1, light_CompareMotifColor(1, 1, &red, 1, 1, &red));
    EXPECT_EQ(0, light_CompareMotifColor(1, 1, &red, 1, 1, &other));
    EXPECT_EQ(1, light_CompareMotifColor(5, 1, &red, 5, 1, &other));

    Mesh3dLightDef_t def{};
    LightRender_t render{};
    def.nType = LIGHT_TYPE_SPOT;
    def.fWorldspaceRadius = 30;
    def.nMotif = 6;
    def.nSpotFocusCode = 2;
    def.nId = 99;
    def.pLightRender = &render;
    EXPECT_EQ(&render, light_InitFromMeshLightDef(nullptr, &l, &def));
    EXPECT_EQ(&l, render.pLight);
    EXPECT_EQ(&render, l.pLightRender);
    EXPECT_EQ(6, l.nMotif);
    EXPECT_EQ(99u, l.nId);
    def.nType = LIGHT_TYPE_FLASH;
    EXPECT_EQ(nullptr, light_InitFromMeshLightDef(nullptr, &l, &def));
}

class GlowCards : public MeshDrawTest
{
  protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        r2gen::Archive a;
        a.texture("TGLOW____A0", 8, 8, GR_TEXFMT_RGB_565, std::vector<uint8_t>(8 * 8 * 2, 0xFF));
        ASSERT_EQ(0, Open(a));
        light_InitGlowTexture(nullptr, "TGLOW____A0");
    }
    void TearDown() override
    {
        light_DropGlowTexture();
        MeshDrawTest::TearDown();
    }
    static LightGlowCard_t Card(Vec3_t at, uint32_t flags = 0, Vec3_t direction = {{0, 0, 0}})
    {
        LightGlowCard_t c{};
        c.nFlags = flags;
        c.Position_MS = at;
        c.UnitDirection_MS = direction;
        c.UnitColor = {1, 1, 1, 1};
        c.fScale = 1;
        return c;
    }
};

TEST_F(GlowCards, SeenCardsDrawAsTexturedQuadsAndHiddenOnesNot)
{
    const struct
    {
        const char* what;
        LightGlowCard_t card;
        bool drawn;
    } rows[] = {
        {"plain", Card({{0, 0, 0}}), true},
        {"behind the camera", Card({{0, 0, -20}}), false},
        {"outside the frustum", Card({{-40, 0, 0}}), false},
        {"facing the viewer", Card({{0, 0, 0}}, LIGHT_GLOWCARD_DIRECTIONAL, {{0, 0, -1}}), true},
        {"facing away", Card({{0, 0, 0}}, LIGHT_GLOWCARD_DIRECTIONAL, {{0, 0, 1}}), false},
        {"edge-on", Card({{0, 0, 0}}, LIGHT_GLOWCARD_DIRECTIONAL, {{1, 0, 0}}), false},
    };
    for (const auto& row : rows)
    {
        LightGlowCard_t card = row.card;
        BeginFrame();
        light_RenderGlowCards(&card, 1);
        EndFrame();
        Rgb c = At(card.Position_MS);
        EXPECT_EQ(row.drawn, c[0] > 200 && c[1] > 200 && c[2] > 200) << row.what << ": " << c[0];
    }
    EXPECT_EQ(-1, mesh3d_AssignMaterialStatePreset);
    EXPECT_EQ(0u, Mesh3d_nXLucentFlags);
}

// The engine's next start forgets the glow texture: its texture memory is filled anew, and a card drawn
// before a race loads its own texture would take whatever lies there now.
TEST_F(GlowCards, TheEnginesNextStartForgetsTheGlowTexture)
{
    ASSERT_EQ(1, mesh3d_ModuleInit());
    ASSERT_EQ(1, light_ModuleInit());
    EXPECT_EQ(nullptr, light_InitGlowTexture(nullptr, nullptr));
    LightGlowCard_t card = Card({{0, 0, 0}});
    BeginFrame();
    light_RenderGlowCards(&card, 1);
    EndFrame();
    const Rgb c = At(card.Position_MS);
    EXPECT_FALSE(c[0] > 200 && c[1] > 200 && c[2] > 200) << "no card drawn: " << c[0];
}

TEST_F(GlowCards, ATwinklingCardRestsThenGrowsAndRestsAgain)
{
    LightGlowCard_t card = Card({{0, 0, 0}});
    card.nId = 1500;
    card.fWhiteSat = -3;
    BeginFrame();
    light_RenderGlowCards(&card, 1); // resting: -3 + 1 = -2
    EXPECT_EQ(-2.0f, card.fWhiteSat);
    light_RenderGlowCards(&card, 1); // -1 is above -2: rest ends
    EXPECT_EQ(0.0f, card.fWhiteSat);
    card.fWhiteSat = 0.5f;
    light_RenderGlowCards(&card, 1);
    EXPECT_EQ(0.8f, card.fWhiteSat);
    light_RenderGlowCards(&card, 1); // 1.28: over, a new rest
    EXPECT_GE(0.0f, card.fWhiteSat);
    EXPECT_LE(-300.0f, card.fWhiteSat);
    EndFrame();
}
} // namespace
