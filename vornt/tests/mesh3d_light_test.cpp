// Tests of vertex lighting.
//
// Vertex lighting: one vertex lit by each light type (falloff, incidence, fill, spot cones, flash and dark
// lights, highlights), the vertex's own intensity, lights culled by bounds, the same light in model space,
// the light stack and its frames, light sensors, and the ambient state.
#include "vornt/engine3d/mesh3d.h"

#include "testsupport/lowtest.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/tests/print_log.h"
#include "vornt/tests/vec3_helpers.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// Gives a test one vertex at the origin with its normal along +Y, in a world-space mesh of one
// group. A test adds lights by address, then calls Lit, which gathers the group's lights and
// returns the colour on a 0 to 255 scale. The light list, ambients, camera keys, spot factor and
// current material are globals that outlive a test, so SetUp puts them in a known state first.
class Lighting : public LowTest
{
  protected:
    void SetUp() override
    {
        // The log is shared between tests, and the light stack test counts its lines, so old ones
        // must go first.
        PrintLog::Lines().clear();
        Mesh3d_pfnPrint = PrintLog::Collect;
        // Frame 100 is the base for the repeated warning in the light stack test: silent at 129,
        // printed again at 130.
        glcount_Set(100);
        mesh3d_ClearLightList();
        mesh3d_SetAmbientLight(0, 0, 0, 0);
        mesh3d_SetAmbientLight2(0, 0, 0, 0);
        mesh3d_SetWhiteSat(0);
        // At 5 the cone term of a spot aimed straight at the vertex is held at 1: the spot in
        // front gives 255 * 0.75 = 191.25, with no factor of 5 in it. The cone test sets 0.2 to
        // stay below that limit.
        mesh3d_SetSpotAttenuationFactor(5);
        // The eye stands 1 unit off the vertical axis, as a view straight down would be parallel
        // to the up vector and leave the look-at matrix without a side direction.
        Look(V3(0, 10, -1), V3(0, 0, 0));
        mesh.nFlags = MESH3D_FLAG_WORLDSPACE;
        mesh.nGrpCount = 1;
        mesh.pGrp = &group;
        // A bound of 100 about the origin keeps the bounds check from dropping a light that a test
        // wants judged at the vertex.
        for (Mesh3dBound_t* b : {&mesh.Bound, &group.Bound})
            b->fBoundRadius = 100;
        // Shares its word with nVtxPackedColor, where this same 1.0 reads 0x3F800000. Left at zero
        // it would scale the ambient and motif light to nothing.
        vtx.fVtxIntensity = 1.0f;
        vn.UnitNorm = V3(0, 1, 0);
        Mesh3d_pCurrentMaterial = &mtl;
    }
    void TearDown() override
    {
        // The global points into this fixture object, which is destroyed after the test, so it
        // must not keep the address.
        Mesh3d_pCurrentMaterial = nullptr;
        Mesh3d_pfnPrint = PrintLog::Ignore;
        mesh3d_ClearLightList();
    }

    // Sets the eye that highlights are measured from and restarts the transform stack on the new
    // camera. Make reads the current camera and stack keys, so lights are built after this call.
    void Look(Vec3_t eye, Vec3_t target)
    {
        Vec3_t up = V3(0, 1, 0);
        xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
        xfm_InitStack(&cam);
    }

    // A light of colour (r, g, b), intensity 1, on, with every cache stale.
    static Light_t Make(int type, Vec3_t pos, Vec3_t dir, float radius, float atten, float r, float g,
                        float b)
    {
        Light_t l{};
        l.WorldSpacePos = pos;
        // Points from the lit surface back to the light: (0, 1, 0) on a directional light falls
        // fully on the upward normal, and on a spot above the vertex it shines down.
        l.WorldSpaceDir = dir;
        l.fWorldSpaceRadius = radius;
        l.fRadialAttenuation = atten;
        material_SetRGBf(&l.Color, r, g, b);
        // Lighting works from the scaled colour, which equals the plain one at intensity 1. A
        // light whose scaled colour is black adds nothing.
        l.ScaledColor = l.Color;
        l.fSpecIntensity = (r + g + b) / 3;
        l.fIntensity = 1;
        l.nFlags = LIGHT_FLAG_ON;
        l.nType = (uint8_t)type;
        l.nMotif = 1;
        // One less than the current key cannot match it, so the first use has to work out the
        // cached positions and directions instead of reading the zeros left here.
        l.nCamSpaceStackKeyPos = l.nCamSpaceStackKeyDir = Xfm_nCameraKey - 1;
        l.nModSpaceStackKey = Xfm_nStackKey - 1;
        return l;
    }

    // The vertex lit by the frame's lights: r, g, b, a.
    std::vector<float> Lit()
    {
        // Gathered again on each call, since tests change lights, bounds and flags in between. The
        // lighting call below depends on this list being current.
        mesh3d_BuildGroupLightList(&mesh, &group);
        GrVertex out{};
        mesh3d_ComputeVtxLighting(&group, &out, &vtx, &vl, &vn);
        // The fourth value is the white term, which carries highlights and flashes; the other
        // lights' diffuse colour goes into the first three.
        return {out.r, out.g, out.b, out.a};
    }

    XfmCamera_t cam;
    Mesh3d_t mesh{};
    Mesh3dGrpDef_t group{};
    Mesh3dVtxDef_t vtx{};
    Mesh3dVlDef_t vl{};
    Mesh3dVnDef_t vn{};
    Mesh3dMtlDef_t mtl{};
};

void ExpectNear(const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    // A failed ASSERT leaves this helper only, before the loop can index past the shorter vector;
    // the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(expected[i], actual[i], 0.02f) << what << " component " << i;
}

// Expected values are 255 * colour * falloff * incidence, with falloff 1 - attenuation * d * d /
// (r * r). The light at (3, 4, 0) is 5 away in direction (0.6, 0.8, 0), so incidence is 0.8 and
// white gives 255 * 0.75 * 0.8 = 153. At the radius itself with attenuation 0.5 half remains,
// 127.5.
TEST_F(Lighting, OneVertexLitByEachKindOfLight)
{
    const Vec3_t up = V3(0, 1, 0), slant = V3(0.6f, 0.8f, 0);
    struct Case
    {
        const char* what;
        // A flash takes its white term from the blue channel: (1, 1, 0.5) along the slant gives
        // 255 * 0.5 * 0.8 = 102.
        Light_t light;
        // Joined to the flags from Make by OR, so a case can set bits here but not clear them.
        uint8_t extraFlags;
        std::vector<float> rgba;
    } cases[] = {
        // Omni at 5 ft of radius 10, attenuation 1: falloff (100 - 25) / 100 = 0.75, straight on.
        {"omni above", Make(0, V3(0, 5, 0), up, 10, 1, 1, 0.5f, 0.25f), 0, {191.25f, 95.625f, 47.8125f, 0}},
        {"omni slanting: incidence 0.8", Make(0, V3(3, 4, 0), up, 10, 1, 1, 1, 1), 0, {153, 153, 153, 0}},
        {"omni at its radius: 1 - attenuation",
         Make(0, V3(0, 10, 0), up, 10, 0.5f, 1, 1, 1),
         0,
         {127.5f, 127.5f, 127.5f, 0}},
        {"omni just beyond its radius", Make(0, V3(0, 10.01f, 0), up, 10, 0.5f, 1, 1, 1), 0, {0, 0, 0, 0}},
        {"omni behind the face", Make(0, V3(3, -4, 0), up, 10, 1, 1, 1, 1), 0, {0, 0, 0, 0}},
        {"fill omni behind: as in front, flat",
         Make(0, V3(3, -4, 0), up, 10, 1, 1, 1, 1),
         LIGHT_FLAG_FILL,
         {191.25f, 191.25f, 191.25f, 0}},
        {"omni without incidence",
         Make(0, V3(3, 4, 0), up, 10, 1, 1, 1, 1),
         LIGHT_FLAG_NO_INCIDENCE,
         {191.25f, 191.25f, 191.25f, 0}},
        {"dark omni", Make(0, V3(0, 5, 0), up, 10, 1, 1, 1, 1), LIGHT_FLAG_DARK, {0, 0, 0, 0}},
        {"light switched off", Make(0, V3(0, 5, 0), up, 10, 1, 1, 1, 1), (uint8_t)0, {0, 0, 0, 0}},
        {"directional straight on", Make(1, V3(0, 0, 0), up, 0, 0, 0.2f, 0.4f, 0.6f), 0, {51, 102, 153, 0}},
        {"directional slanting", Make(1, V3(0, 0, 0), slant, 0, 0, 1, 1, 1), 0, {204, 204, 204, 0}},
        {"directional from below", Make(1, V3(0, 0, 0), V3(0, -1, 0), 0, 0, 1, 1, 1), 0, {0, 0, 0, 0}},
        // A spot below the face shining up at the vertex, in reach and in its cone: the face turns away.
        {"spot behind the face", Make(2, V3(3, -4, 0), V3(0.6f, -0.8f, 0), 10, 1, 1, 1, 1), 0, {0, 0, 0, 0}},
        {"spot without incidence behind the face",
         Make(2, V3(3, -4, 0), V3(0.6f, -0.8f, 0), 10, 1, 1, 1, 1),
         LIGHT_FLAG_NO_INCIDENCE,
         {0, 0, 0, 0}},
        {"spot without incidence in front: the cone and falloff only",
         Make(2, V3(3, 4, 0), V3(0.6f, 0.8f, 0), 10, 1, 1, 1, 1),
         LIGHT_FLAG_NO_INCIDENCE,
         {191.25f, 191.25f, 191.25f, 0}},
        {"flash: the white term", Make(3, V3(0, 0, 0), slant, 0, 0, 1, 1, 0.5f), 0, {0, 0, 0, 102}},
        {"flash without incidence",
         Make(3, V3(0, 0, 0), slant, 0, 0, 1, 1, 0.5f),
         LIGHT_FLAG_NO_INCIDENCE,
         {0, 0, 0, 127.5f}},
    };
    for (Case& c : cases)
    {
        mesh3d_ClearLightList();
        // Clearing the on flag is beyond extraFlags, so this case is picked out by its text, which
        // must match the table entry. mesh3d_AddLight still answers 1 for a light that is off.
        if (strcmp(c.what, "light switched off") == 0)
            c.light.nFlags = 0;
        c.light.nFlags |= c.extraFlags;
        ASSERT_EQ(1, mesh3d_AddLight(&c.light));
        ExpectNear(c.rgba, Lit(), c.what);
    }
}

TEST_F(Lighting, SpotConesSharpenWithTheirFocusCode)
{
    // Keeps factor times cone below 1, where the sharpening shows. The expected red is 38.25 * 0.8
    // ^ power: 19.58 at focus 0, falling to about 0.09 at focus 4.
    mesh3d_SetSpotAttenuationFactor(0.2f);
    const int powers[] = {3, 6, 9, 18, 27, 54, 81};
    for (int focus = 0; focus <= 6; focus++)
    {
        // d . u / D = 0.8; falloff 0.75; incidence 1.
        Light_t spot = Make(2, V3(0, 5, 0), V3(0.6f, 0.8f, 0), 10, 1, 1, 1, 1);
        spot.nSpotFocusCode = (uint8_t)focus;
        mesh3d_ClearLightList();
        mesh3d_AddLight(&spot);
        float expected = 255.0f * 0.2f * 0.75f * (float)std::pow(0.8, powers[focus]);
        EXPECT_NEAR(expected, Lit()[0], 0.01f) << "focus " << focus;
    }
    // Lit from behind its cone (d . u <= 0) or beyond its radius: nothing.
    Light_t away = Make(2, V3(0, 5, 0), V3(0, -1, 0), 10, 1, 1, 1, 1),
            far = Make(2, V3(0, 11, 0), V3(0, 1, 0), 10, 0, 1, 1, 1);
    // Attenuation 0 leaves the far spot at full strength up to its radius, so being 11 away with a
    // radius of 10 is the one thing that can darken it. Both lights are listed together, and a
    // zero sum clears both.
    mesh3d_ClearLightList();
    mesh3d_AddLight(&away);
    mesh3d_AddLight(&far);
    ExpectNear({0, 0, 0, 0}, Lit(), "outside the cone or the radius");
}

// The highlight is 255 * strength * s ^ power, with the power stepping by shininess rather than
// blending: 0.3 and 0.59 both use 60, and 0.6 jumps to 80. At strength 0.5 and s = 0.995, power 27
// gives about 111.5 and power 100 about 77.5.
TEST_F(Lighting, HighlightsFollowTheShininessTableAndSkipFillLights)
{
    // The camera at (0, 10, -1) sees the vertex's mirror direction (0, 1, 0) at cos = 10 / sqrt(101).
    const double s = 10.0 / std::sqrt(101.0);
    struct Case
    {
        float shininess;
        int power;
    } cases[] = {{0.1f, 27}, {0.3f, 60}, {0.59f, 60}, {0.6f, 80}, {0.8f, 100}, {1.0f, 100}};
    Light_t sun = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 1, 1, 1);
    for (const Case& c : cases)
    {
        mtl.fShininess = c.shininess;
        mtl.fShinyStrength = 0.5f;
        mesh3d_ClearLightList();
        mesh3d_AddLight(&sun);
        EXPECT_NEAR(255.0 * 0.5 * std::pow(s, c.power), Lit()[3], 0.02) << c.shininess;
    }
    // The sun from the last case is still listed, so zero strength alone removes the highlight.
    mtl.fShinyStrength = 0;
    EXPECT_EQ(0.0f, Lit()[3]) << "no strength, no highlight";
    // Full strength, so that a highlight from the fill light would show plainly if one were
    // computed.
    mtl.fShinyStrength = 1;
    Light_t fill = Make(0, V3(0, 5, 0), V3(0, 1, 0), 10, 0, 1, 1, 1);
    fill.nFlags |= LIGHT_FLAG_FILL;
    mesh3d_ClearLightList();
    mesh3d_AddLight(&fill);
    EXPECT_EQ(0.0f, Lit()[3]);
    // The fill light stays in the list and would add 255 to each colour; getting the bare ambient,
    // 0.1 * 255 = 25.5 in red, shows that it was ignored.
    mtl.nFlags = MESH3D_MTL_NO_DYNAMIC_LIGHTS;
    mesh3d_SetAmbientLight(0.1f, 0.2f, 0.3f, 1);
    ExpectNear({25.5f, 51, 76.5f, 0}, Lit(), "a material that ignores dynamic lights");
}

TEST_F(Lighting, TheVertexIntensityScalesAmbientAndMotifsOnly)
{
    // Ambient 0.2 and a constant motif channel of 0.4 make 153; the second ambient and a light add 38.25.
    mesh3d_SetAmbientLight(0.2f, 0.2f, 0.2f, 1);
    mesh3d_SetAmbientLight2(0.05f, 0.05f, 0.05f, 1);
    // Motif 1 sits in the first of the group's slots with its own constant colour, and the
    // vertex's weight of 1 for that slot lets all of it through.
    group.anMotif[0] = 1;
    material_SetRGBf(&group.aMotifConstColor[0], 0.4f, 0.4f, 0.4f);
    vl.afMotifIntensity[0] = 1;
    Light_t sun = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 0.1f, 0.1f, 0.1f);
    mesh3d_AddLight(&sun);
    struct Case
    {
        const char* what;
        uint32_t word;
        std::vector<float> rgb;
    } cases[] = {
        {"1.0: unchanged", 0x3F800000u, {191.25f, 191.25f, 191.25f}},
        {"0.5: ambient and motif halved", 0x3F000000u, {76.5f + 38.25f, 76.5f + 38.25f, 76.5f + 38.25f}},
        {"packed, multiplying", 0x81804020u, {76.8f + 38.25f, 38.4f + 38.25f, 19.2f + 38.25f}},
        {"packed, adding", 0x80102030u, {153 + 16 + 38.25f, 153 + 32 + 38.25f, 153 + 48 + 38.25f}},
    };
    for (const Case& c : cases)
    {
        // The top bit tells the forms apart: it is clear in a float of zero or more and set in
        // both packed words. With 0x81 on top the bytes multiply as fractions of 255, so 0x80
        // turns 153 into 153 * 128 / 255 = 76.8; with 0x80 on top they are added, 0x10 giving 16.
        vtx.nVtxPackedColor = c.word;
        std::vector<float> lit = Lit();
        ExpectNear(c.rgb, {lit[0], lit[1], lit[2]}, c.what);
    }
}

TEST_F(Lighting, LightsThatCannotReachTheGroupAreDropped)
{
    mesh.nGrpCount = 2;
    // The bound is moved away while the vertex stays at the origin, inside the reach of the lights
    // below. A result of 0 can therefore come only from dropping the light by the group's bound.
    group.Bound.BoundCenter = V3(0, 20, 0);
    group.Bound.fBoundRadius = 1;
    // A spot pointing down at the origin, the group's bound above it: dropped for the group.
    Light_t spot = Make(2, V3(0, 5, 0), V3(0, 1, 0), 50, 0, 1, 1, 1);
    // The bound is 15 from the spot, well within its radius of 50, so it is the cone's direction
    // that rules the light out.
    mesh3d_AddLight(&spot);
    EXPECT_EQ(0.0f, Lit()[0]);
    // An omni whose reach stops short of the group's bound.
    Light_t omni = Make(0, V3(0, 5, 0), V3(0, 1, 0), 10, 0, 1, 1, 1);
    mesh3d_ClearLightList();
    mesh3d_AddLight(&omni);
    EXPECT_EQ(0.0f, Lit()[0]);
    // The omni and the bound's centre are 15 apart. Reach plus bound radius was 10 + 1 = 11, too
    // short; now it is 10 + 6 = 16 and they overlap.
    group.Bound.fBoundRadius = 6;
    EXPECT_NE(0.0f, Lit()[0]);
    // No colour (intensity 0): nothing.
    material_SetRGBf(&omni.ScaledColor, 0, 0, 0);
    // The list holds the light's address, so blackening the colour in place takes effect without
    // adding the light again.
    EXPECT_EQ(0.0f, Lit()[0]);
}

TEST_F(Lighting, AModelSpaceMeshIsLitAsTheSameGeometryInWorldSpace)
{
    const Vec3_t eye = V3(3, 8, -12);
    Look(eye, V3(1, 0, 4));
    // The model: turned and placed; a vertex and its normal in model space, and the same in world space.
    Xfm_t model;
    Vec3_t at = V3(2, 1, 3);
    xfm_BuildRotYXZ_XlatFromVec(&model, 0x1800, 0x0400, -0x0200, &at);
    const Vec3_t p = V3(0.5f, 0.25f, -0.5f), n = V3(0.28f, 0.96f, 0);
    Vec3_t pw, nw, view, mirror;
    for (int a = 0; a < 3; a++)
    {
        // The transform is written out by hand to have a result independent of the library: the
        // first three rows are the model's axes and the fourth its position. The normal below
        // leaves out the position, as a direction does not move.
        pw.p[a] =
            p.p[0] * model.fwd[0][a] + p.p[1] * model.fwd[1][a] + p.p[2] * model.fwd[2][a] + model.fwd[3][a];
        nw.p[a] = n.p[0] * model.fwd[0][a] + n.p[1] * model.fwd[1][a] + n.p[2] * model.fwd[2][a];
    }
    // The sun stands where the vertex mirrors the eye: a highlight.
    vec3_Unit(vec3_CalcSub(&view, &eye, &pw));
    // Mirroring the view about the normal is 2 (n . v) n - v; the result has unit length because
    // both inputs do.
    float nv = nw.p[0] * view.p[0] + nw.p[1] * view.p[1] + nw.p[2] * view.p[2];
    for (int a = 0; a < 3; a++)
        mirror.p[a] = 2 * nv * nw.p[a] - view.p[a];
    Light_t omni = Make(0, V3(4, 3, 2), V3(0, 1, 0), 20, 0.6f, 1, 0.8f, 0.6f);
    Light_t spot = Make(2, V3(2, 6, 1), V3(0.2f, 0.9f, 0.1f), 30, 0.3f, 0.5f, 0.5f, 1);
    Light_t sun = Make(1, V3(0, 0, 0), mirror, 0, 0, 0.2f, 0.3f, 0.1f);
    // The cone is judged by a cosine, which needs a unit direction; (0.2, 0.9, 0.1) is about 0.93
    // long.
    vec3_Unit(&spot.WorldSpaceDir);
    spot.nSpotFocusCode = 2;
    mtl.fShininess = 0.5f;
    mtl.fShinyStrength = 0.7f;
    for (Light_t* l : {&omni, &spot, &sun})
        mesh3d_AddLight(l);
    vtx.Point = pw;
    vn.UnitNorm = nw;
    const std::vector<float> world = Lit();

    // The model has to be on the stack while the flag is clear and the vertex is in model space.
    // The same three lights are still listed, so values cached for the world pass must not be
    // reused here.
    xfm_Push(&model);
    mesh.nFlags = 0;
    vtx.Point = p;
    vn.UnitNorm = n;
    const std::vector<float> local = Lit();
    xfm_Pop();
    ExpectNear(world, local, "model space");
    // Two black results would also agree, so the common value must be bright too.
    EXPECT_GT(world[0], 50.0f);
    EXPECT_GT(world[3], 30.0f) << "a highlight";
}

TEST_F(Lighting, TheStackRefusesThe51stLightAndKeepsOuterFramesWhole)
{
    // One more than the stack holds, so the last light is the one refused.
    static Light_t lights[MESH3D_MAX_LIGHTS + 1];
    for (Light_t& l : lights)
        l = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 0.01f, 0.01f, 0.01f);
    for (int i = 0; i < MESH3D_MAX_LIGHTS; i++)
        ASSERT_EQ(1, mesh3d_AddLight(&lights[i]));
    // A light already listed answers 1 even when the stack is full, and takes no second slot.
    EXPECT_EQ(1, mesh3d_AddLight(&lights[3])) << "already there";
    EXPECT_EQ(0, mesh3d_AddLight(&lights[MESH3D_MAX_LIGHTS]));
    EXPECT_EQ(0, mesh3d_AddLight(&lights[MESH3D_MAX_LIGHTS]));
    // The first refusal printed at frame 100 and the second, in the same frame, did not. Frame 129
    // is 29 later and still silent; 130 completes the 30.
    glcount_Set(129);
    EXPECT_EQ(0, mesh3d_AddLight(&lights[MESH3D_MAX_LIGHTS]));
    EXPECT_EQ(1u, PrintLog::Lines().size()) << "once in 30 frames";
    glcount_Set(130);
    mesh3d_AddLight(&lights[MESH3D_MAX_LIGHTS]);
    ASSERT_EQ(2u, PrintLog::Lines().size());
    EXPECT_EQ("WARNING: More than 50 dynamic lights\nlighting an object.\n", PrintLog::Lines()[1]);
    EXPECT_EQ(MESH3D_MAX_LIGHTS, mesh3d_BuildGroupLightList(&mesh, &group));

    // Frames: two nested frames above two lights leave those two as they were.
    Light_t red = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 1, 0, 0),
            green = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 0, 1, 0);
    Light_t blue = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 0, 0, 1),
            white = Make(1, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 1, 1, 1);
    mesh3d_ClearLightList();
    mesh3d_AddLight(&red);
    mesh3d_AddLight(&green);
    // The returned value must be kept for mesh3d_ReleaseLightFrame. Clearing the frame empties
    // this level only, leaving red and green below it.
    uint32_t outer = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    mesh3d_AddLight(&blue);
    ExpectNear({0, 0, 255, 0}, Lit(), "the first inner frame");
    uint32_t inner = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    mesh3d_AddLight(&white);
    ExpectNear({255, 255, 255, 0}, Lit(), "the second inner frame");
    // Frames are released in the reverse order of their start. The answer 2 equals the number of
    // lights below the frame returned to, red and green; for the outermost it is 0.
    EXPECT_EQ(2, mesh3d_ReleaseLightFrame(inner));
    ExpectNear({0, 0, 255, 0}, Lit(), "back in the first inner frame");
    EXPECT_EQ(0, mesh3d_ReleaseLightFrame(outer));
    ExpectNear({255, 255, 0, 0}, Lit(), "the outer frame, whole");
}

// Refused without the answer of a full stack (0), which would stop a caller adding further lights.
TEST_F(Lighting, AnInvalidLightTypeIsRefused)
{
    // Type 4 is the first past the four kinds, 0 to 3. The message cuts 1.5 to 1.
    Light_t odd = Make(4, V3(1.5f, -2, 3), V3(0, 1, 0), 10, 0, 1, 1, 1);
    EXPECT_EQ(1, mesh3d_AddLight(&odd));
    EXPECT_TRUE(PrintLog::Printed("mesh3d_AddLight: Invalid light type 4 at (1, -2, 3)"));
    EXPECT_EQ(0, mesh3d_BuildGroupLightList(&mesh, &group));
}

TEST_F(Lighting, LightSensorsReadBlueGreenRedAndWhite)
{
    mesh3d_SetAmbientLight(0.1f, 0.2f, 0.3f, 1);
    mesh3d_SetAmbientLight2(0.05f, 0.05f, 0.05f, 1);
    Light_t omni = Make(0, V3(3, 4, 0), V3(0, 1, 0), 10, 1, 0.5f, 0, 0);  // falloff 0.75, incidence 0.8
    Light_t flash = Make(3, V3(0, 0, 0), V3(0, 1, 0), 0, 0, 0, 0, 0.25f); // white 0.25
    flash.nFlags |= LIGHT_FLAG_DARK;
    mesh3d_AddLight(&omni);
    mesh3d_AddLight(&flash);
    float out[4];
    // The normal has length 2, yet the expected incidence is 0.8 and not 1.6, so the sensor brings
    // it to unit length.
    const Vec3_t origin = V3(0, 0, 0), up2 = V3(0, 2, 0);
    mesh3d_LightSensor(&origin, &up2, out, 1);
    EXPECT_NEAR(0.3f + 0.05f, out[0], 1e-5f) << "blue: the ambients";
    // Sensors answer on a 0 to 1 scale: 0.15 of ambient plus 0.5 * 0.8 * 0.75 = 0.3 makes 0.45.
    EXPECT_NEAR(0.15f + 0.5f * 0.8f * 0.75f, out[2], 1e-5f)
        << "red: the ambients and the omni with its incidence";
    EXPECT_EQ(0.0f, out[3]) << "the dark flash lowers the white term below 0: held";
    mesh3d_LightSensorPoint(&origin, out);
    EXPECT_NEAR(0.15f + 0.5f * 0.75f, out[2], 1e-5f) << "a point: no incidence";
    // Changed in place after being added; the sensor sees it on the next call with no group list
    // to rebuild.
    flash.nFlags &= (uint8_t)~LIGHT_FLAG_DARK;
    mesh3d_LightSensorPoint(&origin, out);
    EXPECT_NEAR(0.25f, out[3], 1e-6f);
}

TEST_F(Lighting, TheAmbientStateIsSavedAndRestoredWhole)
{
    mesh3d_SetAmbientLight(0.5f, 0.25f, 1, 0.5f);
    mesh3d_SetAmbientEffects(0.5f);
    // The factor 0.5 shows once, 0.25 * 0.5 = 0.125, although it was given both as the ambient's
    // intensity and to mesh3d_SetAmbientEffects.
    EXPECT_EQ(0.125f, mesh3d_Ambient.Scaled.g);
    EXPECT_EQ(0.5f, mesh3d_Ambient.Scaled.b);
    // 0.5 * 255 = 127.5 is cut to 127 and kept in the top byte.
    EXPECT_EQ(127u << 24, mesh3d_Ambient.nAlphaWord);
    Mesh3dAmbient_t saved;
    mesh3d_GetAmbientLightState(&saved);
    mesh3d_SetAmbientLight(0, 0, 0, 0);
    mesh3d_SetAmbientLightState(&saved);
    // The ambient was zeroed between saving and restoring, so a field left out of either step
    // would differ here.
    EXPECT_EQ(0, memcmp(&saved, &mesh3d_Ambient, sizeof saved));
    mesh3d_SetAmbientLight2(1, 1, 1, 0.25f);
    mesh3d_GetAmbientLightState2(&saved);
    mesh3d_SetAmbientLight2(0, 0, 0, 0);
    mesh3d_SetAmbientLightState2(&saved);
    EXPECT_EQ(0.25f, mesh3d_Ambient2.Scaled.r);
    mesh3d_SetWhiteSat(0.3f);
    EXPECT_EQ(0.3f, mesh3d_GetWhiteSat());
    EXPECT_EQ(5.0f, mesh3d_GetSpotAttenuationFactor());
}
} // namespace
