// Tests of the camera without a world: fades, callbacks and following.
//
// The camera without a world: the fade steps and the box they draw, the post-fade callbacks, following the
// destinations axis by axis, the forced view and the sideways shift.
#include "gamecore/frontend/camera.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/race/race.h"
#include "gamecore/framework/racer.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
class Camera : public LowTest
{
  protected:
    // One board for the suite: the tests draw on it in turn.
    static void SetUpTestSuite()
    {
        static LowVector<unsigned char> s_arena(4u << 20);
        s_bBoard = enginerig_Start(s_arena);
    }
    static void TearDownTestSuite()
    {
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_bBoard);
        viewport_InitToFullScreen(12000.0f, 14563);
        Racer_pPlayer = nullptr;
        Race_pCurrentRace = nullptr;
        ASSERT_EQ(1, camera_ModuleInit());
    }

    // The colour 0..255 of a pixel of the back buffer, where the fade draws.
    static std::array<int, 3> Pixel(int x, int y)
    {
        FxU16 v = glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y);
        return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
    }

    static Vec3_t Eye()
    {
        return Xfm_pStackCam->Eye;
    }

    static bool s_bBoard;
};
bool Camera::s_bBoard;

TEST_F(Camera, FadeStepsReachTheirLevelAndStay)
{
    struct Case
    {
        const char* what;
        int start; // level set first
        char call; // 'i' in, 'o' out, 't' to
        int frames;
        int level;                 // for 't'
        std::vector<float> levels; // after each fade step
    };
    // clang-format off
    const Case cases[] = {
        {"out in 30 from clear",  0,   'o', 30, 0,   {8.5f, 17, 25.5f}},
        {"in in 30 from opaque",  255, 'i', 30, 0,   {246.5f, 238, 229.5f}},
        {"to 128 in no frames",   0,   't', 0,  128, {128, 128}},
        {"to 100 in 10 from 200", 200, 't', 10, 100, {190, 180, 170, 160, 150, 140, 130, 120, 110, 100, 100}},
        {"to 50 from 50",         50,  't', 5,  50,  {50, 50}},
        {"in with no frames",     0,   'i', 0,  0,   {0, 0}},
        {"out with no frames",    255, 'o', 0,  0,   {255, 255}},
        {"out in no frames",      40,  'o', 0,  0,   {255, 255}},
        {"in in no frames",       40,  'i', -3, 0,   {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        camera_Reset();
        camera_SetFadeLevel(c.start);
        if (c.call == 'o')
            camera_FadeOut(c.frames);
        else if (c.call == 'i')
            camera_FadeIn(c.frames);
        else
            camera_FadeTo(c.level, c.frames);
        for (size_t i = 0; i < c.levels.size(); i++)
        {
            camera_DoFade();
            EXPECT_EQ((int)c.levels[i], camera_GetFadeLevel()) << c.what << ", step " << i + 1;
        }
    }

    // A whole fade of 30 steps: 30 steps out, then 30 back in, each ending exactly.
    camera_Reset();
    camera_FadeOut(30);
    for (int i = 0; i < 29; i++)
        camera_DoFade();
    EXPECT_LT(camera_GetFadeLevel(), 255);
    camera_DoFade();
    EXPECT_EQ(255, camera_GetFadeLevel());
    camera_DoFade();
    EXPECT_EQ(255, camera_GetFadeLevel()) << "a finished fade keeps its level";
    camera_FadeIn(30);
    for (int i = 0; i < 29; i++)
        camera_DoFade();
    EXPECT_GT(camera_GetFadeLevel(), 0);
    camera_DoFade();
    EXPECT_EQ(0, camera_GetFadeLevel());
}

TEST_F(Camera, SetFadeLevelTakesOneByteAndColoursSwap)
{
    EXPECT_EQ(0, camera_SetFadeLevel(300)); // 300 as one byte: 44
    EXPECT_EQ(44, camera_GetFadeLevel());
    EXPECT_EQ(44, camera_SetFadeLevel(0));
    uint8_t previous[3] = {9, 9, 9};
    camera_SetFadeColor(previous, 10, 20, 30);
    EXPECT_EQ((std::array<uint8_t, 3>{0, 0, 0}),
              (std::array<uint8_t, 3>{previous[0], previous[1], previous[2]}));
    camera_SetFadeColor(previous, 1, 2, 3);
    EXPECT_EQ((std::array<uint8_t, 3>{30, 20, 10}),
              (std::array<uint8_t, 3>{previous[0], previous[1], previous[2]}))
        << "blue, green, red";
    camera_SetFadeColor(nullptr, 0, 0, 0);
}

std::vector<std::string>& CameraCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

TEST_F(Camera, TheBoxCoversTheScreenAtTheLevelAndCallbacksRunAboveIt)
{
    // No fade, or a fade at level 0: no box, and the callbacks all the same, in registration order.
    CameraCalls().clear();
    camera_RegisterForPostFadeCallback([] { CameraCalls().push_back("a"); });
    CameraCallbackNode_t* b = camera_RegisterForPostFadeCallback([] { CameraCalls().push_back("b"); });
    camera_RegisterForPostFadeCallback([] { CameraCalls().push_back("c"); });
    gutil_ClearFrameBuffer3(0, 255, 0);
    camera_SetFadeColor(nullptr, 255, 0, 0);
    camera_DoFade();
    camera_FadeTo(0, 3);
    camera_DoFade();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "a", "b", "c"}), CameraCalls());
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(256, 200));
    camera_UnregisterPostFadeCallback(b);
    camera_UnregisterPostFadeCallback(nullptr);
    CameraCalls().clear();
    camera_DoFade();
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), CameraCalls());

    // At full level the box covers every pixel in the fade colour; half way it mixes with what is below.
    camera_Reset();
    camera_SetFadeColor(nullptr, 255, 0, 0);
    camera_SetFadeLevel(255);
    camera_DoFade();
    for (auto [x, y] : {std::pair{0, 0}, {511, 399}, {256, 200}, {0, 399}, {511, 0}})
        EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(x, y)) << x << "," << y;
    gutil_ClearFrameBuffer3(0, 255, 0);
    camera_SetFadeLevel(128);
    camera_DoFade();
    std::array<int, 3> half = Pixel(100, 100);
    EXPECT_NEAR(128, half[0], 8);
    EXPECT_NEAR(127, half[1], 8);
    EXPECT_EQ(0, half[2]);

    // A callback draws after the box: what it draws stays uncovered.
    camera_RegisterForPostFadeCallback([] { gutil_ClearFrameBuffer3(0, 0, 255); });
    camera_SetFadeLevel(255);
    camera_DoFade();
    EXPECT_EQ((std::array<int, 3>{0, 0, 255}), Pixel(256, 200));
}

TEST_F(Camera, TheEleventhCallbackIsRefusedAndNodesOutliveNoReset)
{
    std::vector<CameraCallbackNode_t*> nodes;
    for (int i = 0; i < CAMERA_NUM_CALLBACKS; i++)
        nodes.push_back(camera_RegisterForPostFadeCallback([] {}));
    for (CameraCallbackNode_t* node : nodes)
        EXPECT_NE(nullptr, node);
    EXPECT_EQ(nullptr, camera_RegisterForPostFadeCallback([] {}));
    camera_UnregisterPostFadeCallback(nodes[3]);
    EXPECT_EQ(nodes[3], camera_RegisterForPostFadeCallback([] {}));

    // The reset empties the list; an owner's stale node handed back afterwards changes nothing.
    camera_Reset();
    camera_UnregisterPostFadeCallback(nodes[5]);
    camera_UnregisterPostFadeCallback(nodes[5]);
    std::vector<CameraCallbackNode_t*> again;
    for (int i = 0; i < CAMERA_NUM_CALLBACKS + 1; i++)
        again.push_back(camera_RegisterForPostFadeCallback([] {}));
    EXPECT_EQ(nullptr, again.back()) << "still ten nodes, none twice";
    again.pop_back();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again.end(), std::adjacent_find(again.begin(), again.end()));
}

TEST_F(Camera, EachAxisFollowsByItsFactor)
{
    Vec3_t truck = {{100.0f, 10.0f, 50.0f}};
    Camera_t rec = {};
    rec.pPosAnchor = rec.pTargetAnchor = &truck;
    rec.PosOffset = Vec3_t{{0.0f, 20.0f, -40.0f}};
    rec.TargetOffset = Vec3_t{{0.0f, 0.0f, 10.0f}};
    rec.UpVec = Vec3_t{{0.0f, 1.0f, 0.0f}};
    rec.fPosXZFactor = 1.0f;
    rec.fPosYFactor = 0.0f;
    rec.fTargetXZFactor = 0.5f;
    rec.fTargetYFactor = 1.0f;
    camera_SetCamera(&rec);
    camera_Work();
    // Across at once, never up; the look-at point half way across, at once vertically.
    EXPECT_FLOAT_EQ(100.0f, Eye().p[0]);
    EXPECT_FLOAT_EQ(0.0f, Eye().p[1]);
    EXPECT_FLOAT_EQ(10.0f, Eye().p[2]);
    EXPECT_FLOAT_EQ(50.0f, Xfm_pStackCam->Target.p[0]);
    EXPECT_FLOAT_EQ(10.0f, Xfm_pStackCam->Target.p[1]);
    EXPECT_FLOAT_EQ(30.0f, Xfm_pStackCam->Target.p[2]);
    EXPECT_FLOAT_EQ(std::sqrt(50.0f * 50.0f + 10.0f * 10.0f + 20.0f * 20.0f), rec.fDistance);
    EXPECT_FLOAT_EQ(std::sqrt(100.0f * 100.0f + 10.0f * 10.0f), Camera_fCameraSpeed);
    EXPECT_FLOAT_EQ(10.0f, Camera_DeltaPos.p[2]);

    truck.p[0] += 8.0f;
    camera_Work();
    EXPECT_FLOAT_EQ(108.0f, Eye().p[0]);
    EXPECT_FLOAT_EQ(8.0f, Camera_fCameraSpeed);
    EXPECT_FLOAT_EQ(79.0f, Xfm_pStackCam->Target.p[0]); // 50 + (108 - 50) / 2

    // A forced view stands where it was put even with a slow follow.
    rec.fPosXZFactor = rec.fPosYFactor = 0.1f;
    camera_SetCamera(&rec);
    Vec3_t eye = {{108.0f, 30.0f, 10.0f}}, at = {{108.0f, 10.0f, 60.0f}};
    camera_Force(&eye, &at);
    camera_Work();
    EXPECT_FLOAT_EQ(30.0f, Eye().p[1]);
    EXPECT_FLOAT_EQ(60.0f, Xfm_pStackCam->Target.p[2]);
}

TEST_F(Camera, TheDefaultRecordFollowsThePlayersTruckAcrossOnly)
{
    WorldOb_t truck;
    worldob_Init(&truck);
    truck.Orient.Pos = Vec3_t{{100.0f, 40.0f, 200.0f}};
    Racer_t racer = {};
    racer.pWorldOb = &truck;
    Racer_pPlayer = &racer;
    for (int i = 0; i < 40; i++)
        camera_Work();
    Racer_pPlayer = nullptr;
    EXPECT_NEAR(100.0f, Eye().p[0], 1e-3f);
    EXPECT_NEAR(195.0f, Eye().p[2], 1e-3f);
    EXPECT_EQ(0.0f, Eye().p[1]) << "the default record's vertical factor is 0";
    EXPECT_NEAR(220.0f, Xfm_pStackCam->Target.p[2], 1e-3f);
    EXPECT_NEAR(40.0f, Xfm_pStackCam->Target.p[1], 1e-3f);
    EXPECT_EQ(nullptr, Camera_pSector) << "no world";
}

TEST_F(Camera, DisplacementShiftsTheViewAlongTheCamerasSide)
{
    EXPECT_EQ(1, camera_SetDisplacement(1, 0.25f));
    EXPECT_FLOAT_EQ(Viewport_slope[0] * Viewport_zscreen * 0.5f, Camera_fXDisplacement);
    Camera_t rec = {};
    rec.PosOffset = Vec3_t{{0.0f, 5.0f, 0.0f}};
    rec.TargetOffset = Vec3_t{{0.0f, 5.0f, 100.0f}}; // looking along +z: the side is +x
    rec.UpVec = Vec3_t{{0.0f, 1.0f, 0.0f}};
    rec.fPosXZFactor = rec.fPosYFactor = rec.fTargetXZFactor = rec.fTargetYFactor = 1.0f;
    camera_SetCamera(&rec);
    camera_Work();
    ASSERT_EQ(2, Xfm_nStackElements);
    // The point shifted by the displacement along the camera's side shows where the eye's own point would.
    const float d = Camera_fXDisplacement;
    const float(*m)[3] = Xfm_pStackTop->fwd;
    const float p[3] = {d, 5.0f, 20.0f};
    float c[3];
    for (int k = 0; k < 3; k++)
        c[k] = p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + m[3][k];
    EXPECT_NEAR(0.0f, c[0], 1e-3f);
    EXPECT_NEAR(0.0f, c[1], 1e-3f);
    EXPECT_NEAR(20.0f, c[2], 1e-3f);

    camera_SetDisplacement(0, 0.0f);
    camera_Work();
    EXPECT_EQ(1, Xfm_nStackElements);
}
} // namespace
