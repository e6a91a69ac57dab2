// Tests of the projected shadows cast by world objects.
//
// Tests of the projected shadows: the caster pool, the per-triangle filters, the path network's cut-outs,
// the polygon list and vertex heap limits, and the texture mapping by the caster's heading and the texture's
// shape.
#include "mesh3d_draw_fixture.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/worldob.h"

extern Mesh3dVtxCache_t shadow_DrawVerts[SHADOW_MAX_VERTS];

namespace
{

// Shadow textures that are not square: wide, tall and long.
struct ShadowShape
{
    const char* name;
    unsigned w, h;
};
constexpr ShadowShape kShapes[] = {{"TSHADOWW_00", 16, 8}, {"TSHADOWT_00", 8, 16}, {"TSHADOWL_00", 8, 64}};

class Shadows : public MeshDrawTest
{
  protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        r2gen::Archive a;
        a.texture("TSHADOW__00", 8, 8, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(8 * 8 * 2, 0xFF));
        // A shadow whose texels show only in the middle 4 x 4 of 16 x 16 (opaque there, clear around).
        std::vector<uint8_t> blob(16 * 16 * 2, 0);
        for (int y = 6; y < 10; y++)
            for (int x = 6; x < 10; x++)
                blob[(y * 16 + x) * 2 + 1] = 0xF0;
        a.texture("TSHADOWB_00", 16, 16, GR_TEXFMT_ARGB_4444, blob);
        for (const auto& [name, w, h] : kShapes)
            a.texture(name, w, h, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(w * h * 2, 0xFF));
        ASSERT_EQ(0, Open(a));
        ASSERT_EQ(1, shadow_ModuleInit());
        worldob_Init(&truck);
        truck.fScale = 1;
        truck.fModelBoundRadius = 2;
        caster = shadow_AllocCaster(&truck, "TSHADOW__00", 0.25f, 0.25f, 128, 128);
        ASSERT_NE(nullptr, caster);
        caster->fTopY = 2;
        group = Mesh3dGrpDef_t{};
        group.Bound.fBoundRadius = 10;
        mesh3d_BeginXLucent();
    }
    void TearDown() override
    {
        paths_cutoutInfo = nullptr;
        paths_numCutoutGroups = 0;
        shadow_Reset();
        MeshDrawTest::TearDown();
    }
    // A triangle of three world points (the camera draws world space) with its face normal.
    struct Tri
    {
        Mesh3dTriDef_t def{};
        Mesh3dVtxCache_t v[3]{};
        Mesh3dVtxCache_t* e[3] = {&v[0], &v[1], &v[2]};
    };
    static void Make(Tri& t, Vec3_t a, Vec3_t b, Vec3_t c, Vec3_t normal)
    {
        const Vec3_t p[3] = {a, b, c};
        for (int k = 0; k < 3; k++)
        {
            gutil_TransformWorldPointToCamera(&t.v[k].CamPos, &p[k]);
            mesh3d_ProjectVertex(&t.v[k]);
        }
        t.def.FaceUnitNorm = normal;
    }
    // Starts a frame and a receiver group; the number of polygons the triangle gives.
    int Collect(Tri& t)
    {
        shadow_PerFrameStart();
        shadow_InitReceiver();
        shadow_InitReceiverGroup(&group);
        shadow_CastOnPoly(&t.def, 0, t.e);
        return shadow_numShadowPolygons;
    }
    WorldOb_t truck;
    ShadowCaster_t* caster = nullptr;
    Mesh3dGrpDef_t group;
};

TEST_F(Shadows, TheCasterPoolHolds31AndAMissingTextureMakesNone)
{
    WorldOb_t obs[32];
    for (WorldOb_t& ob : obs)
        worldob_Init(&ob);
    EXPECT_EQ(nullptr, shadow_AllocCaster(&obs[0], "TNOSUCH__00", 1, 1, 0, 0));
    for (int i = 1; i < 31; i++)
    {
        ASSERT_NE(nullptr, shadow_AllocCaster(&obs[i], "TSHADOW__00", 1, 1, 0, 0)) << i;
        EXPECT_NE(0u, obs[i].nFlags & SHADOW_OB_FLAG);
    }
    EXPECT_EQ(nullptr, shadow_AllocCaster(&obs[31], "TSHADOW__00", 1, 1, 0, 0)) << "the 32nd";
    shadow_DeallocCaster(caster);
    EXPECT_EQ(0u, truck.nFlags & SHADOW_OB_FLAG);
    EXPECT_NE(nullptr, shadow_AllocCaster(&obs[31], "TSHADOW__00", 1, 1, 0, 0));
    shadow_DeallocCaster(nullptr);
}

TEST_F(Shadows, TrianglesUnderTheCasterAreCollectedAndOthersFiltered)
{
    const Vec3_t up = {{0, 1, 0}};
    const struct
    {
        const char* what;
        Vec3_t a, b, c, normal;
        float truckY;
        int polys;
    } rows[] = {
        {"ground under it", {{-1, 0, -1}}, {{1, 0, -1}}, {{0, 0, 1}}, up, 0, 1},
        {"all above its top", {{-1, 3, -1}}, {{1, 3, -1}}, {{0, 3, 1}}, up, 0, 0},
        {"too far", {{20, 0, -1}}, {{22, 0, -1}}, {{21, 0, 1}}, up, 0, 0},
        {"facing down", {{-1, 0, -1}}, {{1, 0, -1}}, {{0, 0, 1}}, {{0, -1, 0}}, 0, 0},
        {"steep, rising above the top", {{1, 0, -1}}, {{1, 0, 1}}, {{1.2f, 3, 0}}, {{0.99f, 0.14f, 0}}, 0, 0},
        {"steep, below the top", {{1, 0, -1}}, {{1, 0, 1}}, {{1.1f, 1.5f, 0}}, {{0.99f, 0.14f, 0}}, 0, 1},
        {"airborne high above", {{-1, 0, -1}}, {{1, 0, -1}}, {{0, 0, 1}}, up, 50, 1},
    };
    for (const auto& row : rows)
    {
        truck.Orient.Pos = {{0, row.truckY, 0}};
        Tri t;
        Make(t, row.a, row.b, row.c, row.normal);
        EXPECT_EQ(row.polys, Collect(t)) << row.what;
    }
}

TEST_F(Shadows, ThePolygonListAndTheVertexHeapStopAtTheirSizes)
{
    Tri t;
    Make(t, {{-1, 0, -1}}, {{1, 0, -1}}, {{0, 0, 1}}, {{0, 1, 0}});
    ASSERT_EQ(1, Collect(t));
    for (int i = 0; i < 600; i++)
        shadow_CastOnPoly(&t.def, 0, t.e);
    EXPECT_EQ(SHADOW_MAX_POLYS, shadow_numShadowPolygons);
    // Two vertices left: the polygon is not drawn and the heap is not overrun.
    shadow_curDrawVert = SHADOW_MAX_VERTS - 2;
    Mesh3dXLucentTri_t* first = mesh3d_curXLucentTri;
    shadow_Cast();
    EXPECT_EQ(SHADOW_MAX_VERTS - 2, shadow_curDrawVert);
    EXPECT_EQ(first, mesh3d_curXLucentTri);
    // A fresh frame: 500 polygons take exactly the 1500 vertices.
    shadow_PerFrameStart();
    shadow_Cast();
    EXPECT_EQ(SHADOW_MAX_VERTS, shadow_curDrawVert);
    EXPECT_EQ(SHADOW_MAX_POLYS, mesh3d_curXLucentTri - first);
    EXPECT_EQ(shadow_presetIndex, first->nPreset);
    EXPECT_EQ(0x641, first->nMtlFlags);
}

TEST_F(Shadows, TheTextureFollowsTheCastersHeading)
{
    const struct
    {
        int heading;
        Vec3_t point;
        float u, v;
    } rows[] = {
        {0, {{1, 0, 0}}, 128.25f, 128},
        {0, {{0, 0, 1}}, 128, 128.25f},
        {0x4000, {{1, 0, 0}}, 128, 128.25f}, // facing +x: x is along
        {0x4000, {{0, 0, 1}}, 127.75f, 128}, // and +z is to its left
    };
    for (const auto& row : rows)
    {
        orient_BuildRotY(&truck.Orient, row.heading);
        truck.Orient.Pos = {{0, 0, 0}};
        Tri t;
        Make(t, row.point, {{1, 0, 1}}, {{-1, 0, 1}}, {{0, 1, 0}});
        ASSERT_EQ(1, Collect(t));
        shadow_Cast();
        EXPECT_NEAR(row.u, shadow_DrawVerts[0].s, 0.01f) << row.heading;
        EXPECT_NEAR(row.v, shadow_DrawVerts[0].t, 0.01f) << row.heading;
        EXPECT_FLOAT_EQ(SHADOW_ALPHA, shadow_DrawVerts[0].Vtx.a);
        EXPECT_FLOAT_EQ(0.0f, shadow_DrawVerts[0].Vtx.r);
    }
}

// The mapping values place the caster in a texture whose sides both span 0..256: in a texture of any shape
// the caster's own position falls on the texture's centre and the mapping's span covers the texture, so the
// shadow lies around the caster and the clamped sides lie beyond it.
TEST_F(Shadows, TheCasterFallsOnTheCentreOfATextureOfAnyShape)
{
    const struct
    {
        const char* texture;
        Vec3_t point;
        float s, t;
    } rows[] = {
        {"TSHADOW__00", {{0, 0, 0}}, 128, 128},  {"TSHADOW__00", {{512, 0, 0}}, 256, 128},
        {"TSHADOWW_00", {{0, 0, 0}}, 128, 64},   {"TSHADOWW_00", {{0, 0, 512}}, 128, 128},
        {"TSHADOWT_00", {{0, 0, 0}}, 64, 128},   {"TSHADOWT_00", {{512, 0, 0}}, 128, 128},
        {"TSHADOWT_00", {{-512, 0, 0}}, 0, 128}, {"TSHADOWT_00", {{0, 0, -512}}, 64, 0},
        {"TSHADOWL_00", {{0, 0, 0}}, 16, 128},   {"TSHADOWL_00", {{512, 0, 0}}, 32, 128},
    };
    orient_BuildRotY(&truck.Orient, 0);
    truck.Orient.Pos = {{0, 0, 0}};
    for (const auto& row : rows)
    {
        shadow_DeallocCaster(caster);
        caster = shadow_AllocCaster(&truck, row.texture, 0.25f, 0.25f, 128, 128);
        ASSERT_NE(nullptr, caster) << row.texture;
        caster->fTopY = 2;
        Tri t;
        Make(t, row.point, {{1, 0, 1}}, {{-1, 0, 1}}, {{0, 1, 0}});
        ASSERT_EQ(1, Collect(t)) << row.texture;
        shadow_Cast();
        EXPECT_NEAR(row.s, shadow_DrawVerts[0].s, 0.05f) << row.texture << " " << row.point.p[0];
        EXPECT_NEAR(row.t, shadow_DrawVerts[0].t, 0.05f) << row.texture << " " << row.point.p[2];
    }
}

// A shadow is drawn over whole receiver triangles of which its texels cover a small part. Records whose
// coordinates reach only the texture's clear texels do not reach the board, and the rows above the part of a
// record that may show are left out; the picture is the one drawn from every record whole, as when the
// texture's texels are not known.
TEST_F(Shadows, RecordsThatCannotShowAreLeftOutAndThePictureStaysTheSame)
{
    shadow_DeallocCaster(caster);
    caster = shadow_AllocCaster(&truck, "TSHADOWB_00", 4, 4, 128, 128); // 64 ft of texture, 16 ft show
    ASSERT_NE(nullptr, caster);
    caster->fTopY = 2;
    truck.fModelBoundRadius = 40;
    group.Bound.fBoundRadius = 100;
    Look({{0, 50, -70}}, {{0, 0, 10}});
    Tri across, beside; // one over the shadow and far beyond it; one beside it on its clear texels
    Make(across, {{-40, 0, -20}}, {{40, 0, -20}}, {{0, 0, 90}}, {{0, 1, 0}});
    Make(beside, {{22, 0, -6}}, {{34, 0, -6}}, {{28, 0, 6}}, {{0, 1, 0}});
    scissor_SetToViewport();
    auto frame = [&](int* triangles, int* clips)
    {
        BeginFrame();
        gutil_ClearFrameBuffer3(255, 255, 255);
        shadow_PerFrameStart();
        shadow_InitReceiver();
        shadow_InitReceiverGroup(&group);
        shadow_CastOnPoly(&across.def, 0, across.e);
        shadow_CastOnPoly(&beside.def, 0, beside.e);
        EXPECT_EQ(2, shadow_numShadowPolygons);
        shadow_Cast();
        glidesim_ClearTrace();
        glidesim_SetTrace(1);
        EndFrame();
        glidesim_SetTrace(0);
        *triangles = glidesim_TraceCount("grDrawTriangle");
        *clips = glidesim_TraceCount("grClipWindow");
        std::vector<FxU16> picture;
        for (int y = 0; y < Viewport_vres; y++)
            for (int x = 0; x < Viewport_hres; x++)
                picture.push_back(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y));
        return picture;
    };
    int cutTriangles, cutClips, wholeTriangles, wholeClips;
    const std::vector<FxU16> cut = frame(&cutTriangles, &cutClips);
    tmem_Replace(caster->pTexture, nullptr); // the texels are kept, but no longer known
    const std::vector<FxU16> whole = frame(&wholeTriangles, &wholeClips);
    EXPECT_EQ(2, wholeTriangles);
    EXPECT_EQ(1, cutTriangles) << "the record beside the shadow is left out";
    EXPECT_EQ(wholeClips + 2, cutClips) << "the clip window is lowered for the record across it, and raised";
    EXPECT_LT(At({{0, 0, 0}})[0], 128) << "the shadow shows";
    EXPECT_EQ(255, At({{0, 0, 30}})[0]) << "beyond it the ground is clear";
    EXPECT_TRUE(cut == whole) << "the same picture";
}

TEST_F(Shadows, ACutOutOverTheCasterBlocksItsShadowOnTheOverhang)
{
    PathsCutout_t cut{};
    cut.fFrontHeight = 5, cut.fBackHeight = 6;
    const Vec2_t quad[4] = {{{-5, -5}}, {{5, -5}}, {{5, 5}}, {{-5, 5}}};
    for (int i = 0; i < 4; i++)
        cut.aQuad[i] = quad[i];
    ref32_t<PathsCutout_t> list[1] = {&cut};
    PathsCutoutGroup_t info = {1, &group, list};
    paths_cutoutInfo = &info;
    paths_numCutoutGroups = 1;
    caster->fTopY = 10; // a tall object: the overhang's top is below its top
    Tri top, beside;
    Make(top, {{-1, 5.5f, -1}}, {{1, 5.5f, -1}}, {{0, 5.5f, 1}}, {{0, 1, 0}});
    Make(beside, {{6, 0, -1}}, {{7, 0, -1}}, {{6.5f, 0, 1}}, {{0, 1, 0}});
    group.Bound.fBoundRadius = 20;
    truck.fModelBoundRadius = 8;
    EXPECT_EQ(0, Collect(top)) << "under the overhang";
    EXPECT_NE(0u, cut.nCasterMask);
    EXPECT_EQ(1, Collect(beside)) << "outside the cut-out";
    truck.Orient.Pos = {{0, 7, 0}}; // above it: the overhang takes its shadow
    EXPECT_EQ(1, Collect(top));
    EXPECT_EQ(0u, cut.nCasterMask);
}

} // namespace
