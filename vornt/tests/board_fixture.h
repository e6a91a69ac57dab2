// A test fixture that starts the software 3D board and texture memory for the render-state tests.
//
// Test fixture for the render-state and texture modules: the software 3D board opened by the engine's own
// start-up in the arcade mode, texture memory set up, board calls traced and diagnostics collected.
#pragma once

#include "testsupport/lowtest.h"
#include "platform/glide/glidesim.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/tests/print_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The board's helpers, for fixtures of their own.
struct Board : PrintLog
{
    // Starts the board (hw: its description, NULL for the default board) and texture memory, then traces.
    static void Open(const GrHwConfiguration* hw = nullptr)
    {
        if (hw)
            glidesim_SetHardware(hw);
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        tmem_ModuleInit();
        tmem_Init();
        glidesim_SetTrace(1);
        glidesim_ClearTrace();
    }

    // A fresh board with diagnostics collected, opened.
    static void Start()
    {
        glidesim_Reset();
        Lines().clear();
        Tmem_pfnPrint = PrintLog::Collect;
        Open();
    }

    static void Stop()
    {
        init3dfx_Shutdown();
        Obsys_Hooks = ObsysHooks_t{};
        Tmem_pfnPrint = PrintLog::Ignore;
        glidesim_Reset();
    }

    // The trace since the last look, then cleared.
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls = glidesim_Trace();
        glidesim_ClearTrace();
        return calls;
    }

    // A vertex at a pixel with texture coordinates in 256 units, white, depth 1.
    static GrVertex Vertex(float x, float y, float s = 0.0f, float t = 0.0f)
    {
        GrVertex v{};
        v.x = x, v.y = y;
        v.r = v.g = v.b = 255.0f; // no iterated alpha: the default combine then shows the texel itself
        v.oow = 1.0f;
        v.tmuvtx[0].sow = v.tmuvtx[1].sow = s;
        v.tmuvtx[0].tow = v.tmuvtx[1].tow = t;
        return v;
    }

    // Two triangles over the square [x0, x1) x [y0, y1), texture corners (0, 0) .. (256, 256).
    static void DrawSquare(float x0, float y0, float x1, float y1)
    {
        GrVertex a = Vertex(x0, y0, 0, 0), b = Vertex(x1, y0, 256, 0), c = Vertex(x1, y1, 256, 256),
                 d = Vertex(x0, y1, 0, 256);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
};

class BoardTest : public LowTest, protected Board
{
  protected:
    void SetUp() override
    {
        Start();
    }

    void TearDown() override
    {
        Stop();
    }
};
