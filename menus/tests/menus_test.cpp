// Tests of the menus application driven frame by frame.
//
// The menus application driven frame by frame: entry screens, the ticks and events of the frame loop,
// leaving, the advanced mode, and the settings written at the end.
#include "buttonlib/buttonlib.h"
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"
#include "platform/host/keys.h"

#include <algorithm>

using Log = std::vector<std::string>;

TEST_F(MenusTest, EntryCodesChooseTheFirstScreen)
{
    const struct
    {
        int entry;
        const char* title;
        int menusOnly;
    } cases[] = {
        {0, "OPERATOR MENU", 0},  {-1, "OPERATOR MENU", 0}, {6, "OPERATOR MENU", 0},
        {99, "OPERATOR MENU", 0}, {1, "OPERATOR MENU", 1},  {2, "DIAGNOSTICS MENU", 0},
        {4, "SWITCH TEST", 0},    {5, "AUDITS MENU", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        Open(c.entry);
        EXPECT_TRUE(screen_Find(c.title)) << screen_Text();
        EXPECT_EQ(c.entry, Menuutil_Settings.nStartMode);
        EXPECT_EQ(c.menusOnly, Menuutil_Settings.bMenusOnly);
        menus_Close();
        open = false;
    }
}

TEST_F(MenusTest, SelfTestLeavesByItself)
{
    Open(3);
    int frames = 0;
    while (!Frame() && frames < 10)
        frames++;
    EXPECT_LT(frames, 10);
}

TEST_F(MenusTest, StartTheGameLeavesTheMenusAndWritesTheSettings)
{
    Open(0);
    int x, y;
    ASSERT_TRUE(screen_Find("START THE GAME", &x, &y));
    EXPECT_FALSE(Press(ScriptedBoard::kCredit));        // CREDIT puts the cursor on the last line
    EXPECT_EQ(MENUUTIL_POINTER, textlib_Get(x - 2, y)); // the current line's marker
    EXPECT_EQ(MENUUTIL_GREEN, screen_Fg(x, y));
    OperatorSettings.nMasterVolume = 77;
    EXPECT_TRUE(Press(ScriptedBoard::kTest));
    EXPECT_FALSE(open);
    operator_RestoreDefaults();
    operator_ModuleInit();
    EXPECT_EQ(77u, OperatorSettings.nMasterVolume);
}

TEST_F(MenusTest, ForcedOperatorMenuCannotBeLeft)
{
    Open(1);
    for (unsigned raw : {ScriptedBoard::kTest, ScriptedBoard::kCredit, ScriptedBoard::kStart})
        EXPECT_FALSE(Press(raw));
}

TEST_F(MenusTest, FirstFrameQueuesTickAndSlowTickThenTicksEachFrame)
{
    Open(0);
    mess_HandlerSet(Recorder<1>);
    Received().clear();
    for (int f = 0; f < 62; f++)
        Frame();
    // Frame n queues its ticks; frame n + 1 hands them over.
    ASSERT_GE(Received().size(), 3u);
    EXPECT_EQ("R1:7,0", Received()[0]);
    EXPECT_EQ("R1:8,0", Received()[1]);
    EXPECT_EQ("R1:7,1", Received()[2]);
    int slow = 0;
    for (const std::string& r : Received())
        slow += r.rfind("R1:8,", 0) == 0;
    EXPECT_EQ(2, slow); // frames 0 and 60
    EXPECT_NE(Received().end(), std::find(Received().begin(), Received().end(), "R1:8,60"));
}

TEST_F(MenusTest, ButtonEventsReachTheScreenAFrameLater)
{
    Open(0);
    mess_HandlerSet(Recorder<1>);
    Received().clear();
    Frame(0);
    Frame(ScriptedBoard::kVolDown); // the press queues its event
    auto inputs = []
    {
        Log in;
        for (const std::string& r : Received())
            if (r.rfind("R1:4,", 0) == 0)
                in.push_back(r);
        return in;
    };
    EXPECT_TRUE(inputs().empty());
    Frame(0);
    EXPECT_EQ((Log{"R1:4,27"}), inputs());
}

TEST_F(MenusTest, HiddenSequenceTogglesTheAdvancedModeAndRedraws)
{
    Open(0);
    mess_HandlerSet(Recorder<1>);
    EXPECT_EQ(0, menuutil_AdvancedModeGet());
    for (unsigned raw : {0u, 0x200u, 0x600u, 0x800u, 0x300u, 0x400u, 0x500u, 0x200u, 0xA00u})
        Frame(raw);
    Received().clear();
    Frame(0); // the toggle is read
    EXPECT_EQ(1, menuutil_AdvancedModeGet());
    Frame(0);
    EXPECT_NE(Received().end(), std::find(Received().begin(), Received().end(), "R1:2,0"));
}

TEST_F(MenusTest, EscapeLeavesWithoutTheEventsBeforeIt)
{
    ASSERT_EQ(0, menus_Open(0, 1, 0)); // the keyboard driver
    open = true;
    mess_HandlerSet(Recorder<1>);
    plat_KeysPush(0x50, 1); // down arrow: its event 28 stays queued in the driver for the next frame
    EXPECT_FALSE(Frame());
    Received().clear();
    plat_KeysPush(27, 0);
    EXPECT_TRUE(Frame()); // 28 and then 31 in one frame: 28 is never handed over
    for (const std::string& r : Received())
        EXPECT_NE("R1:4,28", r);
}

TEST_F(MenusTest, TheVersionTextIsKeptAsAPointer)
{
    static const char text[] = "Trelvane";
    menus_VersionSet(text);
    EXPECT_EQ(text, Menuutil_Settings.pszProgramVersion);
}
