// Tests of mesh drawing on the software board.
//
// Mesh drawing on the software board: depth-sorted translucent triangles, the clipper at the side planes
// and behind the camera, levels of detail by distance, frustum tests of bounds, a group drawn twice, kin
// meshes, presets across mode changes, and every fixed capacity dropping what it cannot hold.
#include "mesh3d_draw_fixture.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/worldob.h"

#include "vornt/engine3d/world.h"
#include "testsupport/calltrace.h"
#include "vornt/base/vecmath.h"

#include <functional>

using meshgen::Mesh;

namespace
{
bool Near(const std::array<int, 3>& c, int r, int g, int b, int tolerance = 24)
{
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance &&
           std::abs(c[2] - b) <= tolerance;
}

std::string Show(const std::array<int, 3>& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class MeshDraw : public MeshDrawTest
{
};

TEST_F(MeshDraw, ATranslucentTriangleBehindAnOpaqueOneIsHiddenAndOneInFrontBlends)
{
    r2gen::Archive a;
    meshgen::Write(a, "GOPAQUE__00", Quad(0, 0, 0, 1.5f, 1, 0, 0));
    meshgen::Write(a, "GBEHIND__00", Quad(0, 0, 3, 4, 0, 0, 1, 0.5f, meshgen::kTranslucent));
    meshgen::Write(a, "GFRONT___00", Quad(1, 0, -2, 0.6f, 0, 1, 0, 0.5f, meshgen::kTranslucent));
    ASSERT_EQ(0, Open(a));
    Mesh3d_t *opaque = Load("GOPAQUE__00"), *behind = Load("GBEHIND__00"), *front = Load("GFRONT___00");
    ASSERT_TRUE(opaque && behind && front);

    BeginFrame();
    // The translucent ones are drawn first and wait for the end of the frame.
    EXPECT_EQ(0, mesh3d_Draw(behind, MESH3D_ALL_PLANES, 0));
    EXPECT_EQ(0, mesh3d_Draw(front, MESH3D_ALL_PLANES, 0));
    EXPECT_EQ(0, mesh3d_Draw(opaque, MESH3D_ALL_PLANES, 0));
    EXPECT_EQ(mesh3d_XLucentTris + 4, mesh3d_curXLucentTri);
    EndFrame();

    Rgb centre = At({{-0.5f, 0, 0}}), rim = At({{3, 0, 3}}), blended = At({{1, 0, -2}});
    EXPECT_TRUE(Near(centre, 255, 0, 0)) << Show(centre);     // the blue one behind is hidden
    EXPECT_TRUE(Near(rim, 0, 0, 128)) << Show(rim);           // half blue over black
    EXPECT_TRUE(Near(blended, 128, 128, 0)) << Show(blended); // half green over red
}

TEST_F(MeshDraw, TheClipperKeepsTheVisiblePartOfATriangleAcrossASidePlane)
{
    r2gen::Archive a;
    // From far beyond the left edge of the screen to just right of its centre.
    Mesh wideQuad = Quad(0, 0, 0, 1, 1, 1, 0);
    wideQuad.groups[0].tris.clear();
    meshgen::AddBox(wideQuad.groups[0], 0, {-30, -1, 0}, {1, 1, 0}, meshgen::kMinusZ);
    meshgen::Write(a, "GWIDE____00", wideQuad);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* wide = Load("GWIDE____00");
    ASSERT_TRUE(wide);
    BeginFrame();
    glidesim_SetTrace(1);
    glidesim_ClearTrace();
    EXPECT_NE(0, mesh3d_Draw(wide, MESH3D_ALL_PLANES, 0) & (1 << VIEWPORT_LEFT));
    EXPECT_LE(3, glidesim_TraceCount("grDrawTriangle")); // clipped into fans
    EndFrame();
    EXPECT_TRUE(Near(Pixel(0, 199), 255, 255, 0)) << Show(Pixel(0, 199));
    EXPECT_TRUE(Near(At({{0.9f, 0, 0}}), 255, 255, 0));
    EXPECT_TRUE(Near(At({{1.2f, 0, 0}}), 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(100, 250), 0, 0, 0)); // above the quad
    EXPECT_EQ(0u, Mesh3d_Dropped.nClipVertices);
}

TEST_F(MeshDraw, TheClipperHandlesATrianglePartlyBehindTheCamera)
{
    r2gen::Archive a;
    Mesh floor;
    floor.materials.push_back(
        {(uint16_t)(meshgen::kFullBright | meshgen::kTwoSided), "", 0, 1, 1, 1, 0, 0, 0, 1});
    floor.groups.resize(1);
    meshgen::Triangle t;
    t.c[0].p = {-5, 0, -5}, t.c[1].p = {5, 0, -5}, t.c[2].p = {0, 0, 20};
    for (auto& c : t.c)
        c.n = {0, 1, 0};
    floor.groups[0].tris.push_back(t);
    meshgen::Write(a, "GFLOOR___00", floor);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = Load("GFLOOR___00");
    ASSERT_TRUE(mesh);
    Look({{0, 2, 0}}, {{0, 2, 10}});
    BeginFrame();
    EXPECT_NE(-1, mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0));
    EndFrame();
    // The floor fills the bottom rows and narrows to its far corner below the horizon.
    for (int x : {2, 255, 500})
        EXPECT_TRUE(Near(Pixel(x, 2), 0, 255, 255)) << x << ": " << Show(Pixel(x, 2));
    EXPECT_TRUE(Near(Pixel(255, 160), 0, 255, 255)) << Show(Pixel(255, 160));
    EXPECT_TRUE(Near(Pixel(255, 180), 0, 0, 0)) << Show(Pixel(255, 180));
    EXPECT_TRUE(Near(Pixel(10, 160), 0, 0, 0)) << Show(Pixel(10, 160));
}

TEST_F(MeshDraw, ATriangleExactlyOnASidePlaneCountsAsOutsideForClipping)
{
    // Camera-space corners: one on the left plane, two inside; and all three on it.
    const Vec3_t& n = Viewport_rect_norm[VIEWPORT_LEFT];
    Vec3_t onPlane = {{-n.p[2] * 10, 0, n.p[0] * 10}}; // n . p = 0
    static Mesh3dVtxCache_t e[3];
    auto run = [&](int inside)
    {
        for (int i = 0; i < 3; i++)
        {
            e[i] = Mesh3dVtxCache_t{};
            e[i].CamPos = i < inside ? Vec3_t{{(float)i, (float)i, 10}} : onPlane;
            e[i].CamPos.p[1] += (float)i;
        }
        Mesh3dVtxCache_t* v[3] = {&e[0], &e[1], &e[2]};
        glidesim_ClearTrace();
        mesh3d_SetCurrentMaterial(&Mesh3d_aFallbackMaterial[1]);
        mesh3d_ClipTriToFrustumAndDraw(v, 1 << VIEWPORT_LEFT);
        return glidesim_TraceCount("grDrawTriangle");
    };
    glidesim_SetTrace(1);
    EXPECT_EQ(2, run(2)); // the corner on the plane is cut twice, at itself: a fan of two
    EXPECT_EQ(0, run(0)); // wholly on the plane: nothing
    mesh3d_SetCurrentMaterial(nullptr);
}

TEST_F(MeshDraw, ALowerLevelOfDetailIsChosenByDistance)
{
    r2gen::Archive a;
    Mesh high = Quad(0, 0, 0, 1, 1, 0, 0), low = Quad(0, 0, 0, 1, 0, 1, 0);
    high.lowerDetail = "GLOD_____L0";
    high.switchDistance = 20;
    meshgen::Write(a, "GLOD_____L0", low);
    meshgen::Write(a, "GLOD_____H0", high);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = Load("GLOD_____H0");
    ASSERT_TRUE(mesh);
    const struct
    {
        float distance;
        int level;
        Rgb colour;
    } rows[] = {{10, 0, {255, 0, 0}}, {19.5f, 0, {255, 0, 0}}, {20.5f, 1, {0, 255, 0}}, {60, 1, {0, 255, 0}}};
    for (const auto& row : rows)
    {
        Look({{0, 0, -row.distance}}, {{0, 0, 0}});
        int level = -1;
        Mesh3d_t* chosen = mesh3d_DetermineLod(mesh, &level);
        EXPECT_EQ(row.level, level) << row.distance;
        EXPECT_EQ(row.level ? (Mesh3d_t*)mesh->pLowerLodMesh : mesh, chosen);
        BeginFrame();
        mesh3d_DrawWithLod(mesh, MESH3D_ALL_PLANES, 0, 0);
        EndFrame();
        Rgb c = At({{0, 0, 0}});
        EXPECT_TRUE(Near(c, row.colour[0], row.colour[1], row.colour[2])) << row.distance << ": " << Show(c);
    }
}

TEST_F(MeshDraw, BoundsAreTestedAgainstTheSidePlanes)
{
    Mesh3dBound_t b{};
    b.fBoundRadius = 1;
    const struct
    {
        Vec3_t centre;
        int mask, result;
    } rows[] = {
        {{{0, 0, 10}}, MESH3D_ALL_PLANES, 0},
        {{{-100, 0, 10}}, MESH3D_ALL_PLANES, -1},
        {{{-100, 0, 10}}, 1 << VIEWPORT_RIGHT, 0}, // the left plane is not asked
        {{{0, 0, -30}}, MESH3D_ALL_PLANES, -1},    // behind the camera
        {{{-8.4f, 0, 0}}, MESH3D_ALL_PLANES, 1 << VIEWPORT_LEFT},
    };
    for (const auto& row : rows)
    {
        b.BoundCenter = row.centre;
        EXPECT_EQ(row.result, mesh3d_TestBoundWithFrustum(&b, row.mask)) << row.centre.p[0];
    }
    // Box points: a sphere crossing the left plane whose corners all lie inside drops the plane.
    b.BoundCenter = {{-7.4f, 0, 0}};
    b.fBoundRadius = 2;
    b.nNumBoundPoints = 2;
    b.aBoundPoints[0] = {{-7, 0, 0}};
    b.aBoundPoints[1] = {{-6, 0, 0}};
    EXPECT_EQ(0, mesh3d_TestBoundWithFrustum(&b, MESH3D_ALL_PLANES));
}

TEST_F(MeshDraw, AGroupDrawnTwiceInAFrameIsTransformedAgain)
{
    r2gen::Archive a;
    meshgen::Write(a, "GTWICE___00", Quad(0, 0, 0, 0.5f, 1, 1, 1));
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = Load("GTWICE___00");
    ASSERT_TRUE(mesh);
    BeginFrame();
    for (float x : {-3.0f, 3.0f})
    {
        Xfm_t move;
        Vec3_t by = {{x, 0, 0}};
        xfm_Push(xfm_BuildXlatFromVec(&move, &by));
        mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
        xfm_Pop();
    }
    EndFrame();
    EXPECT_TRUE(Near(At({{-3, 0, 0}}), 255, 255, 255));
    EXPECT_TRUE(Near(At({{3, 0, 0}}), 255, 255, 255));
    EXPECT_TRUE(Near(At({{0, 0, 0}}), 0, 0, 0));
}

TEST_F(MeshDraw, KinGroupsArePosedByTheirParts)
{
    r2gen::Archive a;
    Mesh kin = Quad(0, 0, 0, 0.5f, 1, 0, 0); // group 0: the skin
    // The skin is culled by the turn of its camera-space corners, not by its face normals: wound the other
    // way round from the generator's outward rule.
    for (meshgen::Triangle& t : kin.groups[0].tris)
        std::swap(t.c[1], t.c[2]);
    kin.groups.resize(2);
    kin.groups[1].id = 2;
    meshgen::AddBox(kin.groups[1], 0, {-0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, meshgen::kMinusZ);
    meshgen::Write(a, "GKIN_____00", kin);
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* mesh = Load("GKIN_____00");
    ASSERT_TRUE(mesh);
    Mesh3dKinPart_t run[2] = {};
    for (int i = 0; i < 2; i++)
    {
        run[i].nGroupIndex = i;
        orient_ZeroRot(&run[i].Orient);
    }
    run[0].Orient.Pos = {{-3, 0, 0}}; // the skin's vertices follow part 0
    run[1].Orient.Pos = {{3, 2, 0}};  // group 1 is posed by part 1
    Mesh3dKinPart_t* parts[3] = {run, &run[0], &run[1]};
    Mesh3dKinShareList_t shares = {1, {{0, 4, 0}}}; // the skin's four corners come first
    BeginFrame();
    EXPECT_EQ(MESH3D_ALL_PLANES, temp3d_DrawKinShared(mesh, MESH3D_ALL_PLANES, 0, &shares, parts));
    EndFrame();
    EXPECT_TRUE(Near(At({{-3, 0, 0}}), 255, 0, 0)) << Show(At({{-3, 0, 0}}));
    EXPECT_TRUE(Near(At({{3, 2, 0}}), 255, 0, 0)) << Show(At({{3, 2, 0}}));
    EXPECT_TRUE(Near(At({{0, 0, 0}}), 0, 0, 0));
}

TEST_F(MeshDraw, PresetsRegisteredAtStartSurviveModeChanges)
{
    // The light module registered three at its start; a game module registers one more before the first
    // mode change.
    MaterialState_t game{}, mode{}, other{};
    const int gameIndex = mesh3d_RegisterPreset(&game);
    EXPECT_EQ(3, gameIndex);
    MaterialState_t* glow = mesh3d_GetPreset(2);
    ASSERT_NE(nullptr, glow);
    for (int change = 0; change < 3; change++)
    {
        mesh3d_Reset(); // a mode change
        EXPECT_EQ(glow, mesh3d_GetPreset(2));
        EXPECT_EQ(&game, mesh3d_GetPreset(gameIndex));
        EXPECT_EQ(nullptr, mesh3d_GetPreset(4)) << "a mode's own preset is forgotten";
        EXPECT_EQ(4, mesh3d_RegisterPreset(&mode)); // a module registering in its reset gets the same slot
    }
    for (int i = 5; i < MESH3D_MAX_PRESETS; i++)
        EXPECT_EQ(i, mesh3d_RegisterPreset(&other));
    EXPECT_EQ(MESH3D_NO_PRESET, mesh3d_RegisterPreset(&other)); // the 17th
    EXPECT_EQ(&other, mesh3d_GetPreset(MESH3D_MAX_PRESETS - 1));
}

// Each fixed capacity filled to its end: the next item is dropped and counted, nothing written past it.
TEST_F(MeshDraw, EveryCapacityDropsWhatItCannotHold)
{
    r2gen::Archive a;
    meshgen::Write(a, "GSOLID___00", Quad(0, 0, 0, 1, 1, 1, 1));
    meshgen::Write(a, "GGLASS___00", Quad(0, 0, 0, 1, 1, 1, 1, 0.5f, meshgen::kTranslucent));
    a.texture("TGLOW____A0", 8, 8, GR_TEXFMT_RGB_565, std::vector<uint8_t>(8 * 8 * 2, 0xFF));
    ASSERT_EQ(0, Open(a));
    Mesh3d_t *solid = Load("GSOLID___00"), *glass = Load("GGLASS___00");
    ASSERT_TRUE(solid && glass);
    light_InitGlowTexture(nullptr, "TGLOW____A0");

    // Draws the solid mesh again and again in one frame.
    auto again = [&](Mesh3d_t* mesh, int times)
    {
        for (int i = 0; i < times; i++)
            mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
    };
    static Mesh3dVtxCache_t e[3];
    const struct
    {
        const char* what;
        uint32_t* counter;
        std::function<void()> fill;
    } rows[] = {
        {"vertex cache", &Mesh3d_Dropped.nVertices, [&] { again(solid, MESH3D_VTX_CACHE_SIZE / 4 + 10); }},
        {"light cache", &Mesh3d_Dropped.nLitVertices,
         [&]
         {
             again(solid, 1);
             Mesh3d_nNextAvailVlCacheIndex = MESH3D_VL_CACHE_SIZE - 1;
             again(solid, 1);
         }},
        {"translucent queue", &Mesh3d_Dropped.nXLucentTris,
         [&] { again(glass, MESH3D_MAX_XLUCENT_TRIS / 2 + 5); }},
        {"clipped vertices", &Mesh3d_Dropped.nClipVertices,
         [&]
         {
             // Cut by the left plane, then wholly above the top one: two pool vertices each, nothing queued.
             mesh3d_SetCurrentMaterial(glass->pGrp[0].pTl[0].pMtl);
             for (int i = 0; i < MESH3D_MAX_XLUCENT_CLIPPED / 2 + 5; i++)
             {
                 e[0].CamPos = {{-100, 90, 10}}, e[1].CamPos = {{1, 90, 10}}, e[2].CamPos = {{1, 95, 10}};
                 Mesh3dVtxCache_t* v[3] = {&e[0], &e[1], &e[2]};
                 mesh3d_ClipTriToFrustumAndDraw(v, MESH3D_ALL_PLANES);
             }
             mesh3d_SetCurrentMaterial(nullptr);
         }},
        {"multi-pass records", &Mesh3d_Dropped.nMPPolys,
         [&]
         {
             mesh3d_SetSpherical();
             for (int i = 0; i < MESH3D_MAX_MP_POLYS / 2 + 5; i++)
                 mesh3d_DrawGroupMP_NoFrustumTest(solid, &solid->pGrp[0], 0, 0);
             EXPECT_EQ(mesh3d_MPPolyInfo + MESH3D_MAX_MP_POLYS, mesh3d_curMPPolyInfo);
         }},
        {"glow heap", &Mesh3d_Dropped.nGlowCards,
         [&]
         {
             std::vector<LightGlowCard_t> cards(LIGHT_GLOW_HEAP_SIZE / 4 + 3);
             for (LightGlowCard_t& c : cards)
             {
                 c.UnitColor = {1, 1, 1, 1};
                 c.fScale = 0.2f;
             }
             light_RenderGlowCards(cards.data(), (int)cards.size());
         }},
    };
    for (const auto& row : rows)
    {
        BeginFrame();
        uint32_t before = *row.counter;
        row.fill();
        EXPECT_LT(before, *row.counter) << row.what;
        EndFrame();
    }
    EXPECT_LE(Mesh3d_nNextAvailVtxCacheIndex, (uint32_t)MESH3D_VTX_CACHE_SIZE);
    EXPECT_LE(Mesh3d_nNextAvailVlCacheIndex, (uint32_t)MESH3D_VL_CACHE_SIZE);
}

TEST_F(MeshDraw, OnlyTheWorldsTerrainGroupsReceiveShadows)
{
    r2gen::Archive a;
    meshgen::Write(a, "GTERRAIN_00", Quad(0, 0, 0, 1, 1, 1, 1));
    a.texture("TSHADOW__00", 8, 8, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(8 * 8 * 2, 0xFF));
    ASSERT_EQ(0, Open(a));
    Mesh3d_t* terrain = Load("GTERRAIN_00");
    ASSERT_TRUE(terrain);
    ASSERT_EQ(1, shadow_ModuleInit());
    WorldOb_t ob;
    worldob_Init(&ob);
    ob.fScale = 1, ob.fModelBoundRadius = 2;
    ShadowCaster_t* caster = shadow_AllocCaster(&ob, "TSHADOW__00", 0.5f, 0.5f, 4, 4);
    ASSERT_NE(nullptr, caster);
    caster->fTopY = 5; // above the whole quad
    BeginFrame();
    shadow_PerFrameStart();
    Mesh3dXLucentTri_t* first = mesh3d_curXLucentTri;
    mesh3d_DrawGroup(terrain, &terrain->pGrp[0], MESH3D_ALL_PLANES, 0); // not the world's: no receiver
    EXPECT_EQ(first, mesh3d_curXLucentTri);
    EXPECT_EQ(0, shadow_numShadowPolygons);
    World_pMesh = terrain;
    mesh3d_DrawGroup(terrain, &terrain->pGrp[0], MESH3D_ALL_PLANES, 0);
    World_pMesh = nullptr;
    EXPECT_EQ(2, shadow_numShadowPolygons) << "both triangles of the quad";
    ASSERT_EQ(2, mesh3d_curXLucentTri - first);
    EXPECT_EQ(shadow_presetIndex, first->nPreset);
    EndFrame();
    shadow_Reset();
}
} // namespace
