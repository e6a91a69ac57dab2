// Test fixture for the menus on a fresh cabinet root with a scripted I/O board.
//
// Test fixture for the menus: a fresh cabinet root, the software 3D board, a scripted I/O board under the
// button driver and the menus opened on the cabinet's console; helpers to press buttons, run frames and
// record what a screen receives.
#pragma once

#include "testsupport/lowtest.h"
#include "menus/menus.h"
#include "menus/menuutil.h"
#include "menus/mess.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/screen.h"
#include "testsupport/scripted_board.h"
#include "testsupport/temproot.h"
#include "textlib/textlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What recording handlers received, as "name:message,param".
inline std::vector<std::string>& Received()
{
    static std::vector<std::string> log;
    return log;
}

template <int N> void Recorder(int nMessage, int nParam)
{
    Received().push_back("R" + std::to_string(N) + ":" + std::to_string(nMessage) + "," +
                         std::to_string(nParam));
}

class MenusTest : public LowTest
{
  protected:
    TempRoot root;
    ScriptedBoard board;

    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        glidesim_Reset();
        Menuutil_Settings = menuutil_Settings_t{}; // each test a power-on: the menus take its flags anew
        Received().clear();
    }
    void TearDown() override
    {
        if (open)
            menus_Close();
        mess_HandlerSetRaw(nullptr);
        menuutil_AdvancedModeSet(0);
        glidesim_Reset();
    }
    void Open(int entry)
    {
        ASSERT_EQ(0, menus_Open(1, 1, entry));
        open = true;
    }
    // One frame with the raw switches held; 1 when the menus ended.
    int Frame(unsigned raw = 0)
    {
        board.nButtons = raw;
        const int done = menus_Frame();
        if (done)
        {
            menus_Close();
            open = false;
        }
        return done;
    }
    // A frame without buttons, a press, its release and the frame that hands the event to the screen.
    int Press(unsigned raw)
    {
        return Frame(0) || Frame(raw) || Frame(0) || Frame(0);
    }
    // The row whose line carries the current line's marker at column 2, or -1.
    static int CurrentRow()
    {
        for (int y = MENUUTIL_FIRST_LINE_ROW; y < 50; y++)
            if (textlib_Get(MENUUTIL_LINE_COLUMN, y) == MENUUTIL_POINTER)
                return y;
        return -1;
    }
    // Moves the cursor down (wrapping) until isCurrent() holds; false when it never does.
    template <typename F> bool MoveUntil(F isCurrent)
    {
        for (int i = 0; i < 100; i++)
        {
            if (isCurrent())
                return true;
            if (Press(ScriptedBoard::kVolUp))
                return false;
        }
        return false;
    }
    // Moves the cursor to the line showing text (the first place on the screen that shows it).
    bool MoveTo(const std::string& text)
    {
        return MoveUntil(
            [&]
            {
                int x, y;
                return screen_Find(text, &x, &y) && CurrentRow() == y;
            });
    }
    // The row of the body line whose text starts with text (where a title says the same words), or -1.
    static int LineRow(const std::string& text)
    {
        for (int y = MENUUTIL_FIRST_LINE_ROW; y < 46; y++)
            if (screen_Row(y).compare(4, text.size(), text) == 0)
                return y;
        return -1;
    }
    bool MoveToLine(const std::string& text)
    {
        return MoveUntil(
            [&]
            {
                const int y = LineRow(text);
                return y >= 0 && CurrentRow() == y;
            });
    }
    bool ChooseLine(const std::string& text)
    {
        return MoveToLine(text) && !Press(ScriptedBoard::kTest);
    }
    // Moves to the line and selects it.
    bool Choose(const std::string& text)
    {
        return MoveTo(text) && !Press(ScriptedBoard::kTest);
    }
    bool open = false;
};
