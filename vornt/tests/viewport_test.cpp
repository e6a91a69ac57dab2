// Tests of the viewport and scissor.
//
// Viewport and scissor: the projection's constants at the arcade mode, camera points to screen coordinates
// (the centre at column 255, the last column and row undrawn), spheres against the world-space frustum.
#include "vornt/engine3d/viewport.h"

#include "board_fixture.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/base/xfm.h"

#include <cmath>

namespace
{
// The track view at 512 x 400.
void TrackView()
{
    // The resolution is set first because the projection is built from it. The angle 0x38E3 is
    // 14563/65536 of a turn, about 80 degrees across the full width, and 55000 is the far depth.
    Init3dfx_nHorizontalPixels = 512;
    Init3dfx_nVerticalPixels = 400;
    viewport_InitToFullScreen(55000.0f, 0x38E3);
}

// A camera at eye looking along +z.
void LookAlongZ(XfmCamera_t* cam, Vec3_t eye)
{
    Vec3_t target = eye, up = {{0, 1, 0}};
    target.p[2] += 100.0f;
    xfm_BuildLookat(&cam->Xfm, &eye, &target, &up);
    xfm_InitStack(cam);
}

TEST(Viewport, TheTrackViewsConstantsAt512By400)
{
    TrackView();
    EXPECT_EQ(55000.0f / 65535.0f, Viewport_zclip);
    // The limits are not symmetric: with the centre at column 255, 255 columns lie to its left and
    // 256 to its right, and the rows split 199 to 200 in the same way.
    EXPECT_EQ((std::vector<float>{-255, 256, -199, 200, Viewport_zclip, 55000}),
              std::vector<float>(Viewport_frustum_limit, Viewport_frustum_limit + 6));
    EXPECT_EQ((std::vector<float>{0, 511, 0, 399, Viewport_zclip, 55000}),
              std::vector<float>(Viewport_screen_limit, Viewport_screen_limit + 6));
    EXPECT_EQ(256, Viewport_half_hres);
    EXPECT_EQ(200.0f, Viewport_half_vres_f);
    EXPECT_EQ(1.0f / 55000.0f, Viewport_oozclip[1]);
    // Half the view angle is 0x38E3 * pi / 65536, about 40 degrees, so the screen plane lies 256 /
    // tan 40, or roughly 305 pixels, from the eye.
    EXPECT_NEAR(256.0f / std::tan(0x38E3 * 3.14159265f / 65536.0f), Viewport_zscreen, 0.05f);
    EXPECT_NEAR(Viewport_zscreen * 65535.0f / 55000.0f, Viewport_f3DfxDepthConst3, 1e-3f);
    EXPECT_FLOAT_EQ(std::sqrt(256.0f * 256.0f + 200.0f * 200.0f), Viewport_radius[2]);
    EXPECT_NEAR(2 * std::atan(200.0f / Viewport_zscreen) * 65536.0f / 6.2831853f, (float)Viewport_fovy, 8.0f);
    // Unit length lets a dot product with a normal serve directly as a distance to compare with a
    // sphere's radius.
    for (int i = 0; i < 6; i++)
    {
        const Vec3_t& n = Viewport_rect_norm[i];
        EXPECT_NEAR(1.0f, n.p[0] * n.p[0] + n.p[1] * n.p[1] + n.p[2] * n.p[2], 1e-6f) << i;
    }
}

TEST(Viewport, CameraPointsProjectToTheScreenWithTheCentreAtColumn255)
{
    TrackView();
    // A point at x = z * tx is on the right plane and lands at 255 + 256 = 511; the left plane
    // gives 255 - 256 = -1. The third output is zclip / z, falling from 1 at zclip to 1/65535 at
    // 55000.
    const float tx = Viewport_slope[0], ty = Viewport_slope[1], zc = Viewport_zclip;
    struct Case
    {
        const char* what;
        Vec3_t camera;
        float x, y, oow;
    } cases[] = {
        {"straight ahead", {{0, 0, 100}}, 255, 199, zc / 100},
        {"on the right plane", {{100 * tx, 0, 100}}, 511, 199, zc / 100},
        {"on the left plane", {{-50 * tx, 0, 50}}, -1, 199, zc / 50},
        {"on the top plane", {{0, 20 * ty, 20}}, 255, 399, zc / 20},
        {"at the near depth", {{0, 0, zc}}, 255, 199, 1},
        {"at the far depth", {{0, 0, 55000}}, 255, 199, 1.0f / 65535},
    };
    for (const Case& c : cases)
    {
        Vec3_t s;
        gutil_TransformCameraPointToScreen(&s, &c.camera);
        EXPECT_NEAR(c.x, s.p[0], 1e-3f) << c.what;
        EXPECT_NEAR(c.y, s.p[1], 1e-3f) << c.what;
        // The tolerance scales with the expected value, since a fixed one fit for 1 would hide an
        // error near 1/65535.
        EXPECT_NEAR(c.oow, s.p[2], c.oow * 1e-5f) << c.what;
    }
}

TEST(Viewport, SpheresAgainstTheFrustumInWorldSpace)
{
    TrackView();
    XfmCamera_t cam;
    LookAlongZ(&cam, {{10, 2, -5}});
    const Vec3_t& left = Viewport_aRectNorm_WS[VIEWPORT_LEFT];
    EXPECT_EQ(0, memcmp(&left, &Viewport_rect_norm[VIEWPORT_LEFT], sizeof left)) << "a camera without a turn";
    const float ahead = 100.0f;
    // This is about 64.3, more than the 54.8 or so to the top and bottom planes. The sphere
    // therefore crosses those two, giving 0x0C, while merely touching the side planes sets neither
    // of their bits.
    const float touching = left.p[2] * ahead; // the distance of the axis point from both side planes
    struct Case
    {
        const char* what;
        Vec3_t centre;
        float radius;
        uint8_t mask;
    } cases[] = {
        {"small, straight ahead", {{10, 2, 95}}, 1, 0},
        {"touching both side planes from inside", {{10, 2, 95}}, touching, 0x0C},
        {"across the left plane", {{10 - ahead * Viewport_slope[0], 2, 95}}, 5, 0x01},
        {"far left", {{-500, 2, 95}}, 5, VIEWPORT_OUTSIDE},
        {"behind the camera", {{10, 2, -200}}, 5, VIEWPORT_OUTSIDE},
        {"around the camera", {{10, 2, -5}}, 5, 0x0F},
    };
    // A bit is set for each of the four planes a sphere crosses. One centred on the eye is at
    // distance 0 from all four, hence 0x0F.
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, viewport_TestSphereVsFrustum(&c.centre, c.radius)) << c.what;

    // Turned a quarter to the right (looking along +x), the camera's right is world -z: the left plane's
    // inward normal leans that way.
    Vec3_t eye = {{0, 0, 0}}, target = {{1, 0, 0}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);
    EXPECT_NEAR(-Viewport_rect_norm[VIEWPORT_LEFT].p[0], Viewport_aRectNorm_WS[VIEWPORT_LEFT].p[2], 1e-6f);
    Vec3_t ahead2 = {{100, 0, 0}}, behind = {{-100, 0, 0}};
    EXPECT_EQ(0, viewport_TestSphereVsFrustum(&ahead2, 1));
    EXPECT_EQ(VIEWPORT_OUTSIDE, viewport_TestSphereVsFrustum(&behind, 1));
}

class Scissor : public BoardTest
{
};

TEST_F(Scissor, TheViewportsClipWindowLeavesTheLastColumnAndRowUndrawn)
{
    TrackView();
    // The arguments are left, right, bottom, top, whereas grClipWindow takes both minima before
    // both maxima, so the logged call reads 10, 30, 20, 40.
    scissor_Set(10, 20, 30, 40);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40}),
              (std::vector<int>{Scissor_nLeftX, Scissor_nRightX, Scissor_nBottomY, Scissor_nTopY}));
    scissor_SetToViewport();
    EXPECT_EQ((std::vector<std::string>{"grClipWindow(10, 30, 20, 40)", "grClipWindow(0, 0, 511, 399)"}),
              Calls());
    gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    material_ConstantColorValue(0xFFFFFFFF);
    // The box covers the full 512 x 400, so a pixel left at 0 was cut by the clip window. Its
    // maxima 511 and 399 are exclusive, which makes 510 and 398 the last column and row drawn.
    gutil_DrawSolidBox(0, 512, 0, 400);
    EXPECT_EQ(0xFFFF, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 510, 398));
    EXPECT_EQ(0, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 511, 200));
    EXPECT_EQ(0, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 200, 399));
    gutil_ZbufferSetState(GUTIL_ZBUFFER_ON);
}
} // namespace
