// Tests of the operator's menu tree driven by scripted buttons.
//
// The operator's menu tree driven by scripted buttons and read back from the console: the operator menu in
// normal and forced mode, the diagnostics menu's build mark, adjustments written when left, the track
// table from the visible tracks, the volume screen and the programmer's editor.
#include "gamecore/track/tracks.h"
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/menusound.h"
#include "menus/tests/audio_recorder.h"
#include "menus/tests/menus_fixture.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
using B = ScriptedBoard;

// Drives the menus with scripted button presses and checks the console's text and colours, the
// live OperatorSettings and the settings as stored. A test opens an entry screen, walks the cursor
// with Choose or MoveTo, which press volume-up until the marker stands on the wanted row, and then
// edits a value. Live settings change as the value is stepped, while Stored shows what leaving a
// screen has written, so the two can be compared at any point. A test that closes the menus by
// hand must also clear open, because TearDown closes them whenever that flag is set.
class MenuTree : public MenusTest
{
  protected:
    // The base closes the menus first, so the driver hook that the volume test replaces is put
    // back only once they are closed.
    void TearDown() override
    {
        MenusTest::TearDown();
        Menusound_pfnDriverOpen = audiolib_ymf_ModuleOpen;
    }
    // The stored settings as a fresh read finds them; the live ones stay as they are.
    static OperatorSettings_s Stored()
    {
        // The defaults go in before the read, so a live value cannot pass for a stored one. The
        // live copy is put back last, and an edit in progress carries on undisturbed.
        const OperatorSettings_s live = OperatorSettings;
        operator_RestoreDefaults();
        operator_ModuleInit();
        const OperatorSettings_s stored = OperatorSettings;
        OperatorSettings = live;
        return stored;
    }
    // Returns track indices in table order, which is the order the track table lists its rows in.
    static std::vector<int> VisibleTracks()
    {
        std::vector<int> v;
        for (int t = 0; t < RACE_NUM_TRACKS; t++)
            if (!(Tracks_aInfo[t].nFlags & TRACKS_FLAG_HIDDEN))
                v.push_back(t);
        return v;
    }
};

TEST_F(MenuTree, TheOperatorMenuShowsItsLinesAndLaterScreensDark)
{
    Open(0);
    const struct
    {
        const char* text;
        int row;
        bool reachable;
    } lines[] = {
        {"DIAGNOSTICS MENU", 10, true},  {"AUDITS MENU", 11, true},
        {"ADJUSTMENTS MENU", 12, true},  {"UTILITIES MENU", 13, true},
        {"VOLUME ADJUSTMENT", 14, true}, {"CALIBRATE STEERING, GAS AND BRAKE", 15, true},
        {"LANGUAGE", 16, true},          {"START THE GAME", 17, true},
    };
    for (const auto& l : lines)
    {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(l.text, screen_Row(l.row).substr(4, strlen(l.text)));
        // Text starts at column 4 and the marker stands at column 2. The line under the cursor is
        // green and the other reachable ones are grey, so both colours count as reachable.
        const int fg = screen_Fg(4, l.row);
        if (l.reachable)
            EXPECT_TRUE(fg == MENUUTIL_GREY || fg == MENUUTIL_GREEN) << fg;
        else
            EXPECT_EQ(MENUUTIL_DARK_GREY, fg);
    }
    EXPECT_NE(std::string::npos, screen_Row(16).find("ENGLISH"));
    EXPECT_FALSE(screen_Find("PROGRAMMER ADJUSTMENTS MENU")) << "behind the advanced break";
    EXPECT_TRUE(screen_Find("Copyright (c) Trelvane Grimeworks."));
    EXPECT_FALSE(screen_Find("FORCED OPERATOR MENU MODE"));

    // Setting the mode directly does not redraw the screen here, so the test queues a draw message
    // and runs a frame to deliver it.
    menuutil_AdvancedModeSet(1);
    mess_QueueAdd(MESS_DRAW, 0);
    Frame();
    EXPECT_EQ("===== ADVANCED MENU =====", screen_Row(19).substr(4, 25));
    EXPECT_EQ("FORCE FEEDBACK ADJUSTMENT", screen_Row(20).substr(4, 25));
    EXPECT_EQ("PROGRAMMER ADJUSTMENTS MENU", screen_Row(21).substr(4, 27));
}

TEST_F(MenuTree, ForcedModeKeepsTheMenusOpenAndCreditGoesToTheLastReachableLine)
{
    Open(1);
    int x, y;
    ASSERT_TRUE(screen_Find("START THE GAME", &x, &y));
    EXPECT_EQ(MENUUTIL_DARK_GREY, screen_Fg(x, y));
    ASSERT_TRUE(screen_Find("THIS GAME IS IN FORCED OPERATOR MENU MODE.", &x, &y));
    EXPECT_EQ(MENUUTIL_YELLOW, screen_Fg(x, y));
    EXPECT_EQ(28, y);
    // CREDIT moves the cursor to the last line it can reach. START THE GAME on row 17 is disabled
    // in forced mode, so the cursor lands on row 16.
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(16, CurrentRow()) << "LANGUAGE, the last line the cursor reaches";
    // Volume-up sends the cursor down: from row 16 it skips row 17 and wraps to row 10.
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_EQ(10, CurrentRow()) << "down wraps past the disabled line";
    menus_Close();
    open = false;

    Open(0);
    ASSERT_TRUE(screen_Find("START THE GAME", &x, &y));
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(y, CurrentRow());
    EXPECT_EQ(MENUUTIL_GREEN, screen_Fg(x, y)) << "selectable again out of forced mode";
    // A true result means the menus ended. Frame has then already closed them and cleared open, so
    // nothing is left for TearDown to close.
    EXPECT_TRUE(Press(B::kTest));
}

TEST_F(MenuTree, TheLanguageComesFromTheGameLanguageNames)
{
    Open(0);
    ASSERT_TRUE(Choose("LANGUAGE"));
    // The setting starts at 0 and runs through indices 0 to 4, so the fifth step wraps back to 0
    // and the sixth shows 1 again.
    for (unsigned expect : {1u, 2u, 3u, 4u, 0u, 1u})
    {
        EXPECT_FALSE(Press(B::kVolUp));
        EXPECT_EQ(expect, OperatorSettings.nLanguage);
        EXPECT_NE(std::string::npos, screen_Row(16).find(Operator_pszLanguageNames[expect]));
    }
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(1u, OperatorSettings.nLanguage);
}

TEST_F(MenuTree, TheDiagnosticsMenuShowsItsBuildMarkOnlyAsTheEntryScreen)
{
    // The decision about the mark outlives menus_Close, so it is cleared here to make the result
    // independent of tests that ran earlier.
    menu_diag_Reset();
    Open(0);
    ASSERT_TRUE(Choose("DIAGNOSTICS MENU"));
    ASSERT_TRUE(screen_Find("SWITCH TEST"));
    EXPECT_FALSE(screen_Find("diag #4"));
    menus_Close();
    open = false;
    Open(2);
    EXPECT_FALSE(screen_Find("diag #4")) << "decided at the first enter for the power-on";
    menus_Close();
    open = false;

    // After this reset the diagnostics menu is itself the first screen entered, which is the case
    // that shows the mark.
    menu_diag_Reset();
    Open(2);
    int x, y;
    ASSERT_TRUE(screen_Find("diag #4; 990423", &x, &y));
    EXPECT_EQ(20, x);
    EXPECT_EQ(1, y);
    EXPECT_EQ(MENUUTIL_GREY, screen_Fg(x, y));
    menuutil_AdvancedModeSet(1);
    mess_QueueAdd(MESS_DRAW, 0);
    Frame();
    ASSERT_TRUE(screen_Find("WATCHDOG TIMER TEST", &x, &y));
    EXPECT_EQ(MENUUTIL_DARK_GREY, screen_Fg(x, y));
    // y still holds the row of WATCHDOG TIMER TEST, found just above, and no step of the cursor
    // may stop there.
    for (int i = 0; i < 12; i++)
    {
        EXPECT_FALSE(Press(B::kVolUp));
        EXPECT_NE(y, CurrentRow()) << "the cursor passes the line without a handler";
    }
}

TEST_F(MenuTree, AnAdjustmentIsWrittenWhenItsScreenIsLeft)
{
    Open(0);
    ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("GENERAL ADJUSTMENTS MENU"));
    int x, y;
    ASSERT_TRUE(screen_Find("UNLOCK ALL TRACKS", &x, &y));
    EXPECT_EQ("NO", screen_Row(y).substr(37, 2));
    ASSERT_TRUE(Choose("UNLOCK ALL TRACKS"));
    EXPECT_FALSE(Press(B::kVolUp));
    // TEST has two roles on a value line: the first press, made by Choose, starts the edit and
    // this one accepts it. Accepting changes the live setting but stores nothing yet.
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("YES", screen_Row(y).substr(37, 3));
    EXPECT_EQ(1, OperatorSettings.bUnlockAll);
    EXPECT_EQ(0, Stored().bUnlockAll) << "not written while the screen is up";

    ASSERT_TRUE(Choose("FREE PLAY"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(OPERATOR_FREE_PLAY_MARKER, OperatorSettings.nFreePlay);
    EXPECT_EQ("FREE PLAY", screen_Row(2).substr(20, 9)) << "the information box says so";

    // No value is being edited now, so CREDIT leaves the screen, and that is the moment the
    // settings are written.
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_TRUE(screen_Find("ADJUSTMENTS MENU"));
    const OperatorSettings_s stored = Stored();
    EXPECT_EQ(1, stored.bUnlockAll);
    EXPECT_EQ(OPERATOR_FREE_PLAY_MARKER, stored.nFreePlay);
}

// While a value is edited its whole shown text stands on blue, the blanks its format pads it with among it:
// "2 PLAYERS" stepped down to "NO" keeps the field's width on blue, and nothing past it.
TEST_F(MenuTree, AnEditedValueStandsOnBlueOverItsWholePaddedText)
{
    Open(0);
    OperatorSettings.nLinkFreeRaceForFirstPlace = 1;
    ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("GENERAL ADJUSTMENTS MENU"));
    ASSERT_TRUE(MoveTo("FREE RACE FOR 1ST (LINKED)"));
    // The row is taken from the cursor before the edit starts, and later checks of text and
    // background rely on it.
    const int y = CurrentRow();
    EXPECT_FALSE(Press(B::kTest));
    ASSERT_EQ("2 PLAYERS", screen_Row(y).substr(37, 9));
    // "2 PLAYERS" is nine characters, so the field covers columns 37 to 45 and column 46 is the
    // first one outside it.
    for (int x = 37; x <= 45; x++)
        EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(x, y)) << "column " << x;
    EXPECT_FALSE(Press(B::kVolDown));
    ASSERT_EQ("NO       ", screen_Row(y).substr(37, 9));
    for (int x = 37; x <= 45; x++)
        EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(x, y)) << "column " << x;
    EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(46, y));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(0u, OperatorSettings.nLinkFreeRaceForFirstPlace);
    for (int x = 37; x <= 46; x++)
        EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(x, y)) << "column " << x << " once accepted";
    EXPECT_FALSE(Press(B::kCredit));
}

TEST_F(MenuTree, TheUnitIdIsChosenAsUnitOneToFour)
{
    Open(0);
    ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("LINKED-PLAY ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("UNIT ID (1-4)   "));
    // The setting counts from 0 and the screen from 1: steps from 0 give 1, 2, 3 and then 0 again,
    // shown as UNIT #2, #3, #4 and #1.
    for (unsigned unit : {1u, 2u, 3u, 0u})
    {
        EXPECT_FALSE(Press(B::kVolUp));
        EXPECT_TRUE(screen_Find("UNIT #" + std::to_string(unit + 1))) << unit;
    }
    // Stepping down from 0 wraps to 3, the last unit.
    EXPECT_FALSE(Press(B::kVolDown));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(3u, OperatorSettings.nNetUnitId);
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(3u, Stored().nNetUnitId);
}

TEST_F(MenuTree, TheTrackTableHasARowPerVisibleTrack)
{
    const std::vector<int> visible = VisibleTracks();
    ASSERT_FALSE(visible.empty());
    Open(0);
    // The three fields get different patterns so that swapped columns or rows show up: track 0
    // gets 10, 0 and 10, track 1 gets 11, 1 and 9. The remainder by 11 keeps both bonus values
    // within 0 to 10.
    for (size_t k = 0; k < visible.size(); k++)
        OperatorSettings.aTrackSettings[visible[k]] = {(unsigned)(10 + k), (unsigned)(k % 11),
                                                       (unsigned)(10 - k % 11)};
    ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("TRACK DIFFICULTY ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("ADJUST TRACK DIFFICULTIES MENU"));
    EXPECT_TRUE(screen_Find("  TRACK               DIFFICULTY   BONUS       BONUS"));
    const int rows = (int)visible.size();
    for (int k = 0; k < rows; k++)
    {
        const std::string row = screen_Row(15 + k);
        const OperatorSettingsTrack_s& s = OperatorSettings.aTrackSettings[visible[k]];
        SCOPED_TRACE(row);
        EXPECT_EQ(std::string("    ") + Tracks_aInfo[visible[k]].pszTrackName,
                  row.substr(0, 4 + strlen(Tracks_aInfo[visible[k]].pszTrackName)));
        const unsigned shown[] = {s.nBaseDifficulty, s.nBonusStartTime, s.nBonusCheckpointTime};
        for (int f = 0; f < 3; f++)
        {
            char value[8];
            // Values are right-aligned in three characters, starting at columns 27, 37 and 47, two
            // past the marker column of each field.
            snprintf(value, sizeof value, "%3u", shown[f]);
            EXPECT_EQ(value, row.substr(27 + 10 * f, 3)) << "columns 25, 35 and 45, after the marker";
        }
    }
    int x, y;
    ASSERT_TRUE(screen_Find("RETURN TO PREVIOUS MENU", &x, &y));
    // The tracks fill rows 15 to rows + 14, one row stays free, and the return line follows at
    // rows + 16.
    EXPECT_EQ(rows + 16, y);
    // On a track's fields the marker is not in the line column, so CurrentRow gives -1 and MoveTo
    // keeps pressing until the cursor reaches the return line.
    ASSERT_TRUE(MoveTo("RETURN TO PREVIOUS MENU"));

    // Down wraps to the first track's base difficulty, shown in green beside its marker.
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_EQ(MENUUTIL_POINTER, textlib_Get(25, 15));
    // The edit starts at 10, the value set above for the first visible track, and two steps up
    // make 12.
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(12u, OperatorSettings.aTrackSettings[visible[0]].nBaseDifficulty);
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(12u, Stored().aTrackSettings[visible[0]].nBaseDifficulty);

    // Hiding a track takes its row away at the next enter.
    const uint32_t flags = Tracks_aInfo[visible[0]].nFlags;
    Tracks_aInfo[visible[0]].nFlags |= TRACKS_FLAG_HIDDEN;
    ASSERT_TRUE(Choose("ADJUST TRACK DIFFICULTIES MENU"));
    // The track table is global, so the flags go back at once. No frame runs before the checks
    // below, and the console still shows the shortened table.
    Tracks_aInfo[visible[0]].nFlags = flags;
    ASSERT_TRUE(screen_Find("RETURN TO PREVIOUS MENU", &x, &y));
    // One row fewer moves the return line up by one, from rows + 16 to rows + 15.
    EXPECT_EQ(rows + 15, y);
    if (rows > 1)
    {
        EXPECT_EQ(Tracks_aInfo[visible[1]].pszTrackName,
                  screen_Row(15).substr(4, strlen(Tracks_aInfo[visible[1]].pszTrackName)));
    }
}

TEST_F(MenuTree, TheMasterVolumeNeverStaysBelowTheMinimum)
{
    // The recorder has to be in place before the menus open, so that their sound calls end up in
    // g_audioCalls.
    Menusound_pfnDriverOpen = InstallRecorder;
    g_nInitResult = 0;
    Open(0);
    OperatorSettings.nMinVolume = 40;
    OperatorSettings.nMasterVolume = 42;
    ASSERT_TRUE(Choose("VOLUME ADJUSTMENT"));
    ASSERT_TRUE(MoveTo("MASTER VOLUME"));
    // Clearing the log here makes sure the allocation found below comes from starting the edit and
    // not from earlier clicks.
    g_audioCalls.clear();
    EXPECT_FALSE(Press(B::kTest));
    const auto music =
        std::find_if(g_audioCalls.begin(), g_audioCalls.end(),
                     [](const AudioCall& c) { return c.what == "alloc" && c.attr.rate == 44100; });
    ASSERT_NE(g_audioCalls.end(), music) << "the test sound plays while the value is edited";
    // A percentage is scaled to 65535 with integer division: 42 gives 27524, and the minimum of 40
    // gives 26214.
    EXPECT_EQ(42 * 65535 / 100, music->attr.volLeft);
    // Two presses take 42 down to 40 and the other three must change nothing.
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(Press(B::kVolDown));
    EXPECT_EQ(40u, OperatorSettings.nMasterVolume) << "stepping stops at the minimum";
    EXPECT_EQ(AUDIOLIB_ATTR_VOLUME, g_audioCalls.back().mask);
    EXPECT_EQ(40 * 65535 / 100, g_audioCalls.back().attr.volLeft);
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ("free", g_audioCalls.back().what) << "the test sound stops";

    // A higher minimum raises the master volume when it is accepted.
    ASSERT_TRUE(Choose("MINIMUM VOLUME"));
    // The minimum goes from 40 to 45 while the master volume stays at 40. It is raised only when
    // the new minimum is accepted.
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_EQ(45u, OperatorSettings.nMinVolume);
    EXPECT_EQ(40u, OperatorSettings.nMasterVolume);
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(45u, OperatorSettings.nMasterVolume);

    // The click follows the master volume as it was accepted.
    g_audioCalls.clear();
    menusound_Play(0);
    // The click uses a scale of 65280, so 40 percent gives 26112. It still plays at the 40
    // accepted on the master volume line, although the setting has since been raised to 45.
    EXPECT_EQ(40 * 65280 / 100, g_audioCalls[1].attr.volLeft);
    EXPECT_FALSE(Press(B::kCredit));
    EXPECT_EQ(45u, Stored().nMasterVolume);
}

TEST_F(MenuTree, TheProgrammerEditorStepsFasterWhileHeldAndStaysAnInt)
{
    Open(0);
    menuutil_AdvancedModeSet(1);
    mess_QueueAdd(MESS_DRAW, 0);
    Frame();
    ASSERT_TRUE(Choose("PROGRAMMER ADJUSTMENTS MENU"));
    ASSERT_TRUE(Choose("DEBUG INT 3"));
    int* value = &OperatorSettings.anDebugInt[3];
    *value = 0;
    // Events are dispatched directly because Press runs several frames, whose ticks would count
    // towards the release that resets the step. A down event adds to the value.
    for (int i = 0; i < 25; i++)
        mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_DOWN);
    EXPECT_EQ(25, *value);
    mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_DOWN);
    EXPECT_EQ(27, *value) << "the 26th event doubles the step";
    // The step doubles again after 25 more events: events 27 to 51 add 2 each and event 52 adds 4,
    // so 27 + 50 + 4 = 81.
    for (int i = 0; i < 26; i++)
        mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_DOWN);
    EXPECT_EQ(27 + 25 * 2 + 4, *value);
    mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_UP);
    EXPECT_EQ(27 + 25 * 2 + 4 - 1, *value) << "a change of direction starts at 1";
    for (int i = 0; i < 24; i++)
        mess_Dispatch(MESS_TICK, 0);
    // The reversing event already counted as the first in this direction. The next 24 therefore
    // subtract 1 each and the last one, the 26th, subtracts 2: 80 - 24 - 2 = 54.
    for (int i = 0; i < 25; i++)
        mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_UP);
    EXPECT_EQ(80 - 24 - 2, *value) << "24 ticks are not a release: the 26th event doubles the step";
    for (int i = 0; i < 25; i++)
        mess_Dispatch(MESS_TICK, 0);
    mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_UP);
    EXPECT_EQ(80 - 24 - 2 - 1, *value) << "25 ticks without an event: back to 1";

    // While a value is being edited CREDIT sets it to 0 and the editor stays open. Only after the
    // edit is accepted does CREDIT leave the screen.
    mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_BACK);
    EXPECT_EQ(0, *value) << "CREDIT clears the value";
    *value = INT_MAX - 1;
    // Eighty events are enough for the step to grow past 1, so steps larger than the remaining
    // distance also meet the limit and must stop there without overflowing.
    for (int i = 0; i < 80; i++)
        mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_DOWN);
    EXPECT_EQ(INT_MAX, *value);
    *value = INT_MIN + 1;
    for (int i = 0; i < 80; i++)
        mess_Dispatch(MESS_INPUT, BUTTONLIB_EVENT_UP);
    EXPECT_EQ(INT_MIN, *value);
    EXPECT_TRUE(screen_Find("-2147483648"));
    // The column is looked up while the value is on blue, and the same cell is checked again once
    // the edit is accepted.
    const int column = (int)screen_Row(13).find("-2147483648");
    EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(column, 13)) << "on blue while edited";
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(column, 13));
    EXPECT_FALSE(Press(B::kCredit));
    // The most negative int has to survive both the write and the fresh read with its sign.
    EXPECT_EQ(INT_MIN, Stored().anDebugInt[3]);
}
} // namespace
