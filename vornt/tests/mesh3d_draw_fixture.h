// A test fixture for mesh drawing on the software board.
//
// Test fixture for mesh drawing: generated meshes loaded on the software board, the engine's mesh and light
// modules started, a camera on the stack, and pixels read back after a frame.
#pragma once

#include "mesh3d_fixture.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

#include <array>
#include <string>

class MeshDrawTest : public MeshTest
{
  protected:
    using Rgb = std::array<int, 3>;

    void SetUp() override
    {
        MeshTest::SetUp();
        ASSERT_EQ(1, mesh3d_ModuleInit());
        ASSERT_EQ(1, light_ModuleInit());
        gutil_ModuleInit();
        fog_ModuleInit();
        viewport_InitToFullScreen(1000.0f, 0x38E3);
        Look({{0, 0, -10}}, {{0, 0, 0}});
        glcount_Set(10);
        glidesim_SetTrace(0);
    }

    void Look(Vec3_t eye, Vec3_t target)
    {
        Vec3_t up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
        xfm_InitStack(&cam);
    }

    // A flat quad facing the camera (normal -z) at depth z around (cx, cy), half size h, of one untextured
    // full-bright material of colour (r, g, b, a) and the extra flags.
    static meshgen::Mesh Quad(float cx, float cy, float z, float h, float r, float g, float b, float a = 1,
                              uint16_t flags = 0)
    {
        meshgen::Mesh m;
        m.materials.push_back({(uint16_t)(meshgen::kFullBright | flags), "", r, g, b, a, 0, 0, 0, 1});
        m.groups.resize(1);
        m.groups[0].id = 1;
        meshgen::AddBox(m.groups[0], 0, {cx - h, cy - h, z}, {cx + h, cy + h, z}, meshgen::kMinusZ);
        return m;
    }

    // Opens the archive and loads the named mesh.
    Mesh3d_t* Load(const std::string& name)
    {
        Mesh3d_t* mesh = (Mesh3d_t*)obsys_Load(name.c_str());
        EXPECT_NE(nullptr, mesh) << name;
        return mesh;
    }

    // Starts a frame: the next frame number, a black screen, an empty translucent queue and glow heap.
    void BeginFrame()
    {
        glcount_Advance(1, 0);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        gutil_ClearFrameBuffer3(0, 0, 0);
    }

    // Ends it: the translucent triangles drawn, the picture shown.
    static void EndFrame()
    {
        mesh3d_EndXLucent();
        grBufferSwap(0);
    }

    // The colour at a pixel of the shown picture, 0..255 per channel.
    static Rgb Pixel(int x, int y)
    {
        FxU16 v = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y);
        return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
    }

    // The colour where a world point shows.
    static Rgb At(Vec3_t world)
    {
        Vec3_t camera, screen;
        gutil_TransformWorldPointToCamera(&camera, &world);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        return Pixel((int)screen.p[0], (int)screen.p[1]);
    }

    XfmCamera_t cam{};
};
