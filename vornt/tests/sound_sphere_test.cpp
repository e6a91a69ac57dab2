// Tests of the sound debugging sphere.
//
// The sound debugging sphere: drawn on the software board around a sound that asks for it, or around every
// sound when the volume profile does, sized by the sound's volume; nothing without a camera.
#include "vornt/tests/mesh3d_draw_fixture.h"
#include "platform/sys/lowmem.h"
#include "vornt/tests/sound_fixture.h"

#include "vornt/engine3d/scissor.h"

namespace
{
struct SoundSphere : MeshDrawTest, SoundRig
{
    LowVector<int16_t> loop = LowVector<int16_t>(4000, 8000);

    void SetUp() override
    {
        MeshDrawTest::SetUp();
        scissor_SetToViewport();
        Start();
        AddSample(kLongTone, loop, 22050);
    }
    void TearDown() override
    {
        sound_SysInfo.nFlags = 0;
        Stop();
        xfm_Reset();
        MeshDrawTest::TearDown();
    }
    // A frame with the manager's step in it.
    void Frame()
    {
        BeginFrame();
        sound_Work();
        EndFrame();
    }
    static bool Lit(int x, int y)
    {
        return Pixel(x, y) != Rgb{0, 0, 0};
    }
    // Pixels from the centre of where a world point shows to the first lit one on its row (-1: none within
    // 200).
    static int RingRadius(Vec3_t world)
    {
        Vec3_t camera, screen;
        gutil_TransformWorldPointToCamera(&camera, &world);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        int cx = (int)screen.p[0], cy = (int)screen.p[1];
        for (int d = 0; d < 200; d++)
            if (Lit(cx + d, cy))
                return d;
        return -1;
    }
};

TEST_F(SoundSphere, ASoundWithTheFlagIsRingedBySizeOfItsVolume)
{
    // The camera looks along +z from z = -10; the default microphone follows it.
    Vec3_t at = {{0, 0, 10}};
    Sound_t* s = sound_PlayEZ(kLongTone, 200, 128, 100, 0, &at);
    ASSERT_NE(nullptr, s);
    Frame();
    EXPECT_EQ(-1, RingRadius(at)) << "no sphere without the flag";

    s->nFlags |= SOUND_FLAG_DEBUG_SPHERE;
    Frame();
    // 20 ft ahead at radius 800: volume 200 x 0.975; the sphere is 0.05 x volume across at depth 20.
    ASSERT_NEAR(195.0f, s->fVolume, 1e-3f);
    int expected = (int)(0.05f * s->fVolume * Viewport_zscreen / 20.0f);
    ASSERT_GT(expected, 10);
    EXPECT_NEAR(expected, RingRadius(at), 1);
    EXPECT_FALSE(Lit((int)Viewport_hres / 2, (int)Viewport_vres / 2)) << "an outline, empty inside";

    // Quieter, smaller.
    s->nHomeVolume = 100;
    Frame();
    EXPECT_NEAR(expected / 2, RingRadius(at), 1);

    // The colour: red and green, no blue.
    Vec3_t camera, screen;
    gutil_TransformWorldPointToCamera(&camera, &at);
    gutil_TransformCameraPointToScreen(&screen, &camera);
    Rgb ring = Pixel((int)screen.p[0] + RingRadius(at), (int)screen.p[1]);
    EXPECT_EQ(255, ring[0]);
    EXPECT_GT(ring[1], 150);
    EXPECT_EQ(0, ring[2]);
}

TEST_F(SoundSphere, TheProfileFlagRingsEverySoundAndNoCameraDrawsNone)
{
    Vec3_t left = {{-5, 0, 10}}, right = {{5, 0, 10}};
    ASSERT_NE(nullptr, sound_PlayEZ(kLongTone, 200, 128, 100, 0, &left));
    ASSERT_NE(nullptr, sound_PlayEZ(kLongTone, 200, 128, 100, 0, &right));
    sound_SysInfo.nFlags |= SOUND_SYSINFO_DEBUG_SPHERES;
    Frame(); // the frame that starts them only sets their voices
    EXPECT_EQ(-1, RingRadius(left));
    Frame();
    EXPECT_GT(RingRadius(left), 0);
    EXPECT_GT(RingRadius(right), 0);

    xfm_Reset();
    BeginFrame();
    sound_Work();
    EndFrame();
    Look({{0, 0, -10}}, {{0, 0, 0}});
    EXPECT_EQ(-1, RingRadius(left)) << "no camera set up: nothing drawn";
}
} // namespace
