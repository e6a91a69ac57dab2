// Tests a lit, fogged scene drawn by the engine on the software 3D board.
//
// A lit, fogged scene on the software 3D board: ground and posts lit vertex by vertex by the engine's vertex
// lighting (ambient, a sun, a red omni light and a blue spot), projected through the viewport and drawn with
// grDrawTriangle under table fog; the picture is written as a PNG and its pixels checked.
#include "testsupport/buildpaths.h"
#include "vornt/tests/board_fixture.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace
{
constexpr float kFogNear = 20, kFogFar = 150; // fog from none to full between these distances
const float kFogColour[3] = {0.55f, 0.6f, 0.7f};

struct Corner
{
    Vec3_t p, n;
};

class LitScene : public BoardTest
{
  protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        gutil_ModuleInit();
        fog_ModuleInit();
        viewport_InitToFullScreen(400.0f, 0x38E3);
        Vec3_t eye = {{0, 5, -10}}, target = {{0, 1, 40}}, up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
        xfm_InitStack(&cam);

        mesh.nFlags = MESH3D_FLAG_WORLDSPACE;
        mesh.nGrpCount = 1;
        mesh.pGrp = &group;
        mesh.Bound.fBoundRadius = group.Bound.fBoundRadius = 1000;
        mtl.fShininess = 0.2f;
        mtl.fShinyStrength = 0.3f;
        Mesh3d_pCurrentMaterial = &mtl;
        mesh3d_ClearLightList();
        mesh3d_SetWhiteSat(0);
        mesh3d_SetAmbientLight2(0, 0, 0, 0);
        mesh3d_SetAmbientLight(0.15f, 0.15f, 0.18f, 1);
    }
    void TearDown() override
    {
        Mesh3d_pCurrentMaterial = nullptr;
        mesh3d_ClearLightList();
        fog_Enable(0);
        BoardTest::TearDown();
    }

    // A light on, of colour (r, g, b), with its caches stale.
    static Light_t MakeLight(int type, Vec3_t pos, Vec3_t dir, float radius, float r, float g, float b)
    {
        Light_t l{};
        l.WorldSpacePos = pos;
        vec3_CalcUnit(&l.WorldSpaceDir, &dir);
        l.fWorldSpaceRadius = radius;
        l.fRadialAttenuation = 0.9f;
        material_SetRGBf(&l.Color, r, g, b);
        l.ScaledColor = l.Color;
        l.fSpecIntensity = gutil_RgbToIntensity(r, g, b);
        l.fIntensity = 1;
        l.nFlags = LIGHT_FLAG_ON;
        l.nType = (uint8_t)type;
        l.nMotif = 1;
        l.nSpotFocusCode = 3;
        l.nCamSpaceStackKeyPos = l.nCamSpaceStackKeyDir = Xfm_nCameraKey - 1;
        l.nModSpaceStackKey = Xfm_nStackKey - 1;
        return l;
    }

    // Fog levels by the board's table positions: none before kFogNear, full from kFogFar.
    static FogTable_t FogTable()
    {
        FogTable_t t;
        t.fUnitRed = kFogColour[0], t.fUnitGreen = kFogColour[1], t.fUnitBlue = kFogColour[2];
        for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
        {
            float w = std::ldexp(1.0f, 3 + i / 4) / (float)(8 - i % 4);
            float z = w * Viewport_zclip, f = (z - kFogNear) / (kFogFar - kFogNear);
            t.aFogTable[i] = (GrFog_t)(255.0f * (f < 0 ? 0 : f > 1 ? 1 : f));
        }
        return t;
    }

    // The screen vertex of a world-space corner, lit.
    GrVertex Project(const Corner& c)
    {
        Mesh3dVtxDef_t vtx{};
        vtx.Point = c.p;
        vtx.fVtxIntensity = 1.0f;
        Mesh3dVnDef_t vn = {c.n};
        Mesh3dVlDef_t vl{};
        GrVertex v{};
        mesh3d_ComputeVtxLighting(&group, &v, &vtx, &vl, &vn);
        Vec3_t camera, screen;
        gutil_TransformWorldPointToCamera(&camera, &c.p);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        v.x = (float)xmath_Trunc(16.0f * screen.p[0] + 0.5f) / 16.0f;
        v.y = (float)xmath_Trunc(16.0f * screen.p[1] + 0.5f) / 16.0f;
        v.oow = screen.p[2];
        return v;
    }

    void Triangle(const Corner& a, const Corner& b, const Corner& c)
    {
        GrVertex va = Project(a), vb = Project(b), vc = Project(c);
        grDrawTriangle(&va, &vb, &vc);
    }

    // A quad p0 p1 p2 p3 with one normal, as two triangles.
    void Quad(Vec3_t p0, Vec3_t p1, Vec3_t p2, Vec3_t p3, Vec3_t n)
    {
        Triangle({p0, n}, {p1, n}, {p2, n});
        Triangle({p0, n}, {p2, n}, {p3, n});
    }

    // The screen pixel of a world point, and its colour in 0..255 per channel from the front buffer.
    std::vector<int> Pixel(Vec3_t world)
    {
        Vec3_t camera, screen;
        gutil_TransformWorldPointToCamera(&camera, &world);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        FxU16 v = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, (int)screen.p[0], (int)screen.p[1]);
        return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
    }

    // Clears to the fog colour, draws the ground and the posts, and shows the picture.
    void DrawScene(const Vec3_t (&posts)[5])
    {
        gutil_ClearFrameBuffer3((int)(kFogColour[0] * 255), (int)(kFogColour[1] * 255),
                                (int)(kFogColour[2] * 255));
        // Ground: tiles of 4 ft (the lighting is per vertex) from x -24 to 24 and z 0 to 160.
        const Vec3_t up = {{0, 1, 0}}, toCamera = {{0, 0, -1}};
        for (float z = 0; z < 160; z += 4)
            for (float x = -24; x < 24; x += 4)
                Quad({{x, 0, z}}, {{x, 0, z + 4}}, {{x + 4, 0, z + 4}}, {{x + 4, 0, z}}, up);
        for (const Vec3_t& c : posts)
        {
            const float x = c.p[0], z = c.p[2];
            Quad({{x - 1.5f, 0, z}}, {{x - 1.5f, 4, z}}, {{x + 1.5f, 4, z}}, {{x + 1.5f, 0, z}}, toCamera);
        }
        grBufferSwap(0);
    }

    static int FogDistance(const std::vector<int>& c)
    {
        int d = 0;
        for (int i = 0; i < 3; i++)
            d += std::abs(c[i] - (int)(kFogColour[i] * 255));
        return d;
    }

    XfmCamera_t cam;
    Mesh3d_t mesh{};
    Mesh3dGrpDef_t group{};
    Mesh3dMtlDef_t mtl{};
};

TEST_F(LitScene, TrianglesLitByEachLightAndFoggedByDistance)
{
    Light_t sun =
        MakeLight(LIGHT_TYPE_DIRECTIONAL, {{0, 0, 0}}, {{-0.5f, 0.8f, -0.33f}}, 0, 0.8f, 0.72f, 0.56f);
    Light_t red = MakeLight(LIGHT_TYPE_OMNI, {{-3, 2, 4}}, {{0, 1, 0}}, 9, 1, 0.1f, 0.1f);
    Light_t blue = MakeLight(LIGHT_TYPE_SPOT, {{16, 9, 28}}, {{0, 1, 0}}, 14, 0.2f, 0.3f, 1);
    for (Light_t* l : {&sun, &red, &blue})
        ASSERT_EQ(1, mesh3d_AddLight(l));
    mesh3d_BuildGroupLightList(&mesh, &group);
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_ONE,
                          GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_ITERATED, FXFALSE);
    material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_ITERATED, FXFALSE);
    material_AlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO);
    material_AlphaTestFunction(GR_CMP_ALWAYS); // the alpha carries the white term, not coverage
    FogTable_t table = FogTable();
    fog_SetTable(&table, 1);

    // Posts facing the camera: a pair at 6 ft (the left one by the red light), and others ever farther,
    // placed so that none hides another. The same picture without fog and with it.
    const Vec3_t posts[] = {{{-3, 2, 6}}, {{3, 2, 6}}, {{-12, 2, 40}}, {{12, 2, 80}}, {{-20, 2, 140}}};
    std::vector<std::vector<int>> clear, fogged;
    for (int fog = 0; fog < 2; fog++)
    {
        fog_Enable(fog);
        DrawScene(posts);
        for (const Vec3_t& p : posts)
            (fog ? fogged : clear).push_back(Pixel(p));
    }
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/lit_fogged_triangles.png";
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));

    // The red light reddens the post beside it; its twin, away from it, stays as the sun leaves it.
    EXPECT_GT(clear[0][0] - clear[0][2], clear[1][0] - clear[1][2] + 60) << "picture in " << path;
    // The blue spot brightens the ground under it in blue.
    std::vector<int> underSpot = Pixel({{16, 0, 28}}), beside = Pixel({{-16, 0, 28}});
    EXPECT_GT(underSpot[2], beside[2] + 40);
    // Each post has gone toward the fog colour by the table's level at its distance.
    for (size_t i = 1; i < std::size(posts); i++)
    {
        Vec3_t camera;
        gutil_TransformWorldPointToCamera(&camera, &posts[i]);
        float f = (camera.p[2] - kFogNear) / (kFogFar - kFogNear);
        f = f < 0 ? 0 : f > 1 ? 1 : f;
        for (int c = 0; c < 3; c++)
        {
            const int fog = (int)(kFogColour[c] * 255);
            EXPECT_NEAR(clear[i][c] + f * (fog - clear[i][c]), fogged[i][c], 16)
                << "post " << i << " channel " << c;
        }
    }
    EXPECT_LT(FogDistance(fogged[4]), 12) << "the farthest post is lost in the fog";
}
} // namespace
