// Tests of the graphics utilities.
//
// Graphics utilities: depth states with the fewest board calls (and a state past the table refused), the
// depth bias saved and restored by level, vertex checks, clipped 2D polygons, 2D tests, screen coverage,
// camera transforms and segment clipping, and the blitted circle inside the scissor rectangle.
#include "vornt/engine3d/gutil.h"

#include "board_fixture.h"
#include "vornt/engine3d/blit.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

namespace
{
// Drives the graphics utilities and reads back what reached the simulated board, as a trace of
// call strings or as back-buffer pixels; the point, area and transform checks compare returned
// values instead. SetUp empties the trace as its last step, so a test begins without the start-up
// calls in it. Calls() hands over the trace and empties it, so a list expected from it covers the
// calls since the last time, while glidesim_TraceCount leaves the trace as it was. The depth bias,
// scissor and coverage limit are shared state, which the tests that change them put back at the
// end.
class Gutil : public BoardTest
{
  protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        Init3dfx_nHorizontalPixels = 512;
        Init3dfx_nVerticalPixels = 400;
        viewport_InitToFullScreen(55000.0f, 0x38E3);
        gutil_ModuleInit();
        Calls();
    }
};

// A state pairs a depth function with a write mask, and a change sends just the half that differs.
// By the calls below, ON is 3 and 1, TEST_ONLY 3 and 0, OFF 7 and 0, WRITE_ONLY 7 and 1. So
// TEST_ONLY to OFF changes the function alone, and WRITE_ONLY to TEST_ONLY needs both.
TEST_F(Gutil, DepthStatesMakeOnlyTheCallsThatDiffer)
{
    struct Case
    {
        int to;
        std::vector<std::string> calls;
        // The expected return value: the state in force before the call. The steps form a chain,
        // so a row depends on the ones above it; after the refused 4 and -1 it is still TEST_ONLY.
        int previous;
    } steps[] = {
        {GUTIL_ZBUFFER_ON, {}, GUTIL_ZBUFFER_ON},
        {GUTIL_ZBUFFER_TEST_ONLY, {"grDepthMask(0)"}, GUTIL_ZBUFFER_ON},
        {GUTIL_ZBUFFER_OFF, {"grDepthBufferFunction(7)"}, GUTIL_ZBUFFER_TEST_ONLY},
        {GUTIL_ZBUFFER_WRITE_ONLY, {"grDepthMask(1)"}, GUTIL_ZBUFFER_OFF},
        {GUTIL_ZBUFFER_TEST_ONLY, {"grDepthBufferFunction(3)", "grDepthMask(0)"}, GUTIL_ZBUFFER_WRITE_ONLY},
        {4, {}, GUTIL_ZBUFFER_TEST_ONLY},  // past the table: refused
        {-1, {}, GUTIL_ZBUFFER_TEST_ONLY}, // likewise
        {GUTIL_ZBUFFER_ON, {"grDepthMask(1)"}, GUTIL_ZBUFFER_TEST_ONLY},
    };
    for (const Case& c : steps)
    {
        EXPECT_EQ(c.previous, gutil_ZbufferSetState(c.to)) << c.to;
        EXPECT_EQ(c.calls, Calls()) << c.to;
    }
    EXPECT_EQ(GUTIL_ZBUFFER_ON, gutil_ZbufferGetState());
}

// The board gets the level with its sign turned, 7 as -7 and -3 as 3. The setter returns the level
// it replaced, so a caller can save and restore in one step.
TEST_F(Gutil, TheDepthBiasIsSavedAndRestoredByLevel)
{
    EXPECT_EQ(0, gutil_SetDepthBiasLevel(7));
    EXPECT_EQ(std::vector<std::string>{"grDepthBiasLevel(-7)"}, Calls());
    int saved = gutil_GetDepthBiasLevel();
    EXPECT_EQ(7, saved);
    EXPECT_EQ(7, gutil_SetDepthBiasLevel(-3));
    EXPECT_EQ(-3, gutil_SetDepthBiasLevel(saved)) << "the previous level, ready to restore";
    EXPECT_EQ((std::vector<std::string>{"grDepthBiasLevel(3)", "grDepthBiasLevel(-7)"}), Calls());
    EXPECT_EQ(7, gutil_SetDepthBiasLevel(7));
    EXPECT_TRUE(Calls().empty()) << "the same level again";
    // Unlike the setter, the delta call returns the new level: 7 + 2 = 9.
    EXPECT_EQ(9, gutil_DeltaDepthBiasLevel(2));
    EXPECT_EQ(std::vector<std::string>{"grDepthBiasLevel(-9)"}, Calls());
    gutil_SetDepthBiasLevel(0);
}

// Each row breaks one rule at most. Coordinates must be multiples of 1/16: 10.0625 is 161/16, but
// 10.01 x 16 is 160.16. A vertex may lie up to 500 pixels off the 512x400 screen, so (1012, 900)
// passes while -501 and 901 fail. An oow of exactly 1 is still valid.
TEST_F(Gutil, BoardVerticesAreCheckedAndBoxesOfBadOnesNotDrawn)
{
    struct Case
    {
        float x, y, oow;
        int code;
    } cases[] = {
        {10.0625f, 20.5f, 0.5f, GUTIL_VERTEX_VALID},  {10.01f, 20, 0.5f, GUTIL_VERTEX_X_UNSNAPPED},
        {10, 20.01f, 0.5f, GUTIL_VERTEX_Y_UNSNAPPED}, {10, 20, 0.00001f, GUTIL_VERTEX_OOW_LOW},
        {10, 20, 1.01f, GUTIL_VERTEX_OOW_HIGH},       {-501, 20, 0.5f, GUTIL_VERTEX_OFF_SCREEN},
        {10, 901, 0.5f, GUTIL_VERTEX_OFF_SCREEN},     {1012, 900, 1.0f, GUTIL_VERTEX_VALID},
    };
    for (const Case& c : cases)
    {
        GrVertex v{};
        v.x = c.x, v.y = c.y, v.oow = c.oow;
        EXPECT_EQ(c.code, gutil_CheckValidGrVertex(&v)) << c.x << "," << c.y << "," << c.oow;
    }
    // 0.5 lies on the 1/16 grid and 10.01 does not; one bad coordinate keeps both triangles of the
    // box from the board.
    gutil_DrawSolidBox(0.5f, 10.01f, 0, 10);
    EXPECT_EQ(0, glidesim_TraceCount("grDrawTriangle"));
    gutil_DrawSolidBox(0, 10, 0, 10);
    EXPECT_EQ((std::vector<std::string>{"grDrawTriangle(0,0 0,10 10,10)", "grDrawTriangle(0,0 10,10 10,0)"}),
              Calls());
    gutil_DrawSolidLine(1, 2, 30, 2);
    EXPECT_EQ(1, glidesim_TraceCount("grDrawLine"));
}

TEST_F(Gutil, APolygonIsClippedToTheScreenSnappedAndDrawnAsAFan)
{
    GrVertex tri[3] = {};
    const float xy[3][2] = {{-20.3f, 10}, {40, 10}, {40, 50.04f}};
    for (int i = 0; i < 3; i++)
    {
        tri[i].x = xy[i][0], tri[i].y = xy[i][1];
        tri[i].r = 255.0f * i;
        tri[i].oow = i == 0 ? 2.0f : 0.25f; // the first vertex's oow, held to 1, goes to all
        tri[i].tmuvtx[0].sow = 10.0f * i;
    }
    // The edge from (40, 50.04) back to (-20.3, 10) crosses x = 0 after 40 / 60.3 of its length,
    // at y of about 23.48, which snaps to 23.5.
    gutil_DrawClippedConvexPolygon_2D(tri, 3, GUTIL_CLIP_LEFT | GUTIL_CLIP_TOP, 0);
    // The left corner cut at x = 0: a quad, drawn as two triangles; 50.04 snapped to 50.0625 on 1/16.
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("grDrawTriangle(0,10 40,10 40,50.0625)", calls[0]);
    EXPECT_EQ("grDrawTriangle(0,10 40,50.0625 0,23.5)", calls[1]);
    // A polygon wholly outside an edge in the mask draws nothing; outside an edge not in it, everything.
    for (GrVertex& v : tri)
        v.x -= 200.0f;
    gutil_DrawClippedConvexPolygon_2D(tri, 3, GUTIL_CLIP_LEFT, -1);
    EXPECT_TRUE(Calls().empty());
    // The x values now run from about -220 to -160, so nothing passes the right edge and the
    // triangle goes out uncut, at negative x.
    gutil_DrawClippedConvexPolygon_2D(tri, 3, GUTIL_CLIP_RIGHT, -1);
    EXPECT_EQ(1u, Calls().size());
}

TEST_F(Gutil, PointsAndCirclesAgainstConvexPolygons)
{
    // A unit square, clockwise with y up.
    const Vec2_t square[4] = {{{0, 0}}, {{0, 1}}, {{1, 1}}, {{1, 0}}};
    const Vec2_t ccw[3] = {{{0, 0}}, {{2, 0}}, {{0, 2}}}; // the other winding
    struct Case
    {
        float x, y;
        // The triangle's long side is x + y = 2: (1.4, 0.5) sums to 1.9 and is inside, (0.9, 1.2)
        // sums to 2.1 and is outside.
        int inSquare, inTri;
    } points[] = {
        {0.5f, 0.5f, 1, 1}, {1.4f, 0.5f, 0, 1}, {-0.1f, 0.5f, 0, 0},
        {0.9f, 1.2f, 0, 0}, {0, 0, 1, 0}, // a corner: a zero product sides with the clockwise inside

    };
    for (const Case& c : points)
    {
        EXPECT_EQ(c.inSquare, gutil_PointInConvexPoly_2D(4, square, c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.inSquare, gutil_PointInConvexQuad_2D(square, c.x, c.y));
        EXPECT_EQ(c.inTri, gutil_PointInTri_2D(ccw, c.x, c.y)) << c.x << "," << c.y;
    }
    const Vec2_t near = {{1.4f, 0.5f}}, far = {{1.6f, 0.5f}}, corner = {{1.3f, 1.3f}};
    // The centre's distance past the edge x = 1 is held against the radius 0.5: 0.4 for near, 0.6
    // for far. The corner point is 0.3 past two edges.
    EXPECT_EQ(1, gutil_DoesCircleIntersectConvexPoly(0.5f, &near, 4, square));
    EXPECT_EQ(0, gutil_DoesCircleIntersectConvexPoly(0.5f, &far, 4, square));
    EXPECT_EQ(1, gutil_DoesCircleIntersectConvexPoly(0.5f, &corner, 4, square)) << "edges as infinite lines";
}

TEST_F(Gutil, ScreenCoverageDrawsUpToItsLimit)
{
    GrVertex a{}, b{}, c{};
    a.oow = b.oow = c.oow = 1.0f;
    b.x = 10, c.y = 10;
    EXPECT_EQ(50.0f, gutil_CalcGrTriangleArea(&a, &c, &b));
    gutil_ScreenCoverage_ResetTotal();
    Gutil_fScreenCoverageLimit = 0.0f; // as before the waterfalls' start, which an earlier test may have run
    // An area of 50 does not fit a limit of 0. The refused triangle must not count toward the
    // total, or the one without area after it would be refused too.
    EXPECT_EQ(0, gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a, &b, &c)) << "no limit, nothing drawn";
    EXPECT_EQ(1, gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a, &a, &b)) << "no area fits";
    Gutil_fScreenCoverageLimit = 120.0f;
    // The total goes to 50, then 100; a third 50 would pass 120 and is refused. The three draws
    // counted below are these two and the triangle without area.
    EXPECT_EQ(1, gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a, &b, &c));
    EXPECT_EQ(1, gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a, &b, &c));
    EXPECT_EQ(0, gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a, &b, &c));
    EXPECT_EQ(3, glidesim_TraceCount("grDrawTriangle"));
    Gutil_fScreenCoverageLimit = 0.0f;
}

TEST_F(Gutil, CameraTransformsAndSegmentsCutToTheFrustum)
{
    XfmCamera_t cam;
    Vec3_t eye = {{5, 1, 0}}, target = {{5, 1, 10}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    // The transforms below take no camera argument, so the stack has to be set up first. The
    // camera looks straight along z, which leaves just the eye to subtract: (6, 3, 20) - (5, 1, 0)
    // = (1, 2, 20).
    xfm_InitStack(&cam);
    Vec3_t world = {{6, 3, 20}}, camera, back;
    gutil_TransformWorldPointToCamera(&camera, &world);
    EXPECT_EQ((std::vector<float>{1, 2, 20}), std::vector<float>(camera.p, camera.p + 3));
    gutil_TransformCameraPointToWorld(&back, &camera);
    EXPECT_EQ(0, memcmp(&world, &back, sizeof world));

    // From far left of the frustum to straight ahead: the left end moves onto the left plane.
    Vec3_t segment[2] = {{{-100, 0, 10}}, {{0, 0, 10}}};
    // The segment is cut in place, and the result tells whether any of it is left to draw. At
    // depth 10 the left plane stands at x = -10 times the slope.
    EXPECT_EQ(1, gutil_ClipLineInCameraSpace(segment));
    EXPECT_NEAR(-10 * Viewport_slope[0], segment[0].p[0], 1e-4f);
    EXPECT_EQ(0.0f, segment[1].p[0]);
    Vec3_t behind[2] = {{{0, 0, -5}}, {{1, 0, -10}}};
    EXPECT_EQ(0, gutil_ClipLineInCameraSpace(behind));
}

TEST_F(Gutil, ACircleIsPlottedOnlyInsideTheScissorRectangle)
{
    // The limits are left, right, top, bottom. The circle's centre sits on the left limit, so half
    // of the outline is cut, and column 100 itself still counts as inside.
    scissor_Set(100, 200, 50, 150);
    blit_DrawCircle(10, 100, 100, 0x7C00);
    int inside = 0, outside = 0;
    for (int y = 85; y <= 115; y++)
        for (int x = 85; x <= 115; x++)
            if (glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y))
                ++(x < 100 ? outside : inside);
    EXPECT_EQ(0, outside);
    EXPECT_GT(inside, 20);
    EXPECT_NE(0, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 110, 100));
    EXPECT_NE(0, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 100, 110));
    EXPECT_EQ(0, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 100, 100)) << "an outline";
    Calls();
    // This circle's leftmost point, 290, is past the right limit of 200; the next one is centred
    // inside but has a negative radius.
    blit_DrawCircle(10, 300, 100, 0x7C00);
    blit_DrawCircle(-1, 150, 100, 0x7C00);
    EXPECT_EQ(0, glidesim_TraceCount("grLfbLock")) << "outside, or no radius: no lock";
    scissor_SetToViewport();
}
} // namespace
