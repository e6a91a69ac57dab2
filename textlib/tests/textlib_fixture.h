// A test fixture that starts the text console on a fresh software 3D board.
//
// Test fixture for the text console: the software 3D board reset, the embedded variant installed and
// started on a fresh 512 x 400 screen, and helpers that read the board's pixels from the top-left.
#pragma once

#include "testsupport/lowtest.h"
#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"
#include "textlib/textlib.h"

#include <gtest/gtest.h>

class ConsoleTest : public LowTest
{
  public:
    void SetUp() override
    {
        glidesim_Reset();
        textlib_glide_tnt_ModuleOpen();
        ASSERT_EQ(0, textlib_Init());
        textlib_ColorSet(-1, 0);
    }
    void TearDown() override
    {
        textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0);
        textlib_ModeSet(TEXTLIB_MODE_HOLD, 0);
        textlib_UnInit();
        glidesim_Reset();
    }
    // Pixel (x, y) of a buffer counted from the screen's top-left corner.
    static FxU16 Pixel(GrBuffer_t buffer, int x, int y)
    {
        return glidesim_ReadPixel(buffer, x, (int)grSstScreenHeight() - 1 - y);
    }
    static textlib_cell_t Cell(int x, int y)
    {
        textlib_cell_t cell = {};
        textlib_glide_CellGet(x, y, &cell);
        return cell;
    }
    static void Cursor(int* pX, int* pY)
    {
        textlib_PosGet(pX, pY);
    }
};
