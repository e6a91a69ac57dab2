// Tests of value fields edited through scripted buttons.
//
// Value fields edited through scripted buttons: stepping rules, accept and cancel, the shown text, the
// one-shot callback and the bar graph.
#include "menus/fields.h"
#include "menus/tests/menus_fixture.h"
#include "platform/glide/glide.h"
#include "textlib/textlib.h"

#include <cstdint>

static int _nValue;
static fields_Int_t _int = {FIELDS_INT, "%3i", 0, 10, 2, 0, NULL};
static const fields_StringVal_t _aColours[] = {{"RED", 3}, {"GREEN", 5}, {"BLUE", 9}, {NULL, 0}};
static fields_StringList_t _colours = {FIELDS_LIST, "%-5s", _aColours};
static const fields_StringVal_t _aNone[] = {{NULL, 0}};
static fields_StringList_t _empty = {FIELDS_LIST, "%s", _aNone};

// clang-format off
static menuutil_BodyLine_t _aLines[] = {
    {MENUUTIL_FIELD, "VALUE", fields_Edit, "value help", &_int, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on
static menuutil_Header_t _header = {"FIELDS", _aLines, 0, NULL, NULL};

static void _FieldScreen(int nMessage, int x)
{
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(&_header, nMessage, x);
}

static std::vector<int> Notes;
static void _Note(int nMessage, menuutil_BodyLine_t*)
{
    Notes.push_back(nMessage);
}
static void _NoteAndRearm(int nMessage, menuutil_BodyLine_t* pLine)
{
    _Note(nMessage, pLine);
    Fields_Callback = _NoteAndRearm;
}

class FieldsTest : public MenusTest
{
  protected:
    // Shows the screen with its field on the description, the value at start.
    void Show(void* pField, int start)
    {
        Open(0);
        _nValue = start;
        _aLines[0].pUser = pField;
        _aLines[0].nUser = (int)(intptr_t)&_nValue;
        _header.nCurrentLine = 0;
        mess_HandlerSet(_FieldScreen);
        Frame(0);
        Notes.clear();
    }
    std::string Row()
    {
        return screen_Row(MENUUTIL_FIRST_LINE_ROW);
    }
};

TEST_F(FieldsTest, SteppingTable)
{
    const struct
    {
        const char* name;
        void* field;
        int start;
        std::vector<unsigned> presses;
        int end;
    } cases[] = {
        {"integers step by their increment", &_int, 4, {ScriptedBoard::kVolUp, ScriptedBoard::kVolUp}, 8},
        {"integers stop at the top", &_int, 9, {ScriptedBoard::kVolUp, ScriptedBoard::kVolUp}, 10},
        {"integers stop at the bottom", &_int, 1, {ScriptedBoard::kVolDown}, 0},
        {"an integer outside is clamped by the first step", &_int, 50, {ScriptedBoard::kVolDown}, 10},
        {"lists move on", &_colours, 3, {ScriptedBoard::kVolUp}, 5},
        {"lists wrap from the last to the first", &_colours, 9, {ScriptedBoard::kVolUp}, 3},
        {"lists wrap from the first to the last", &_colours, 3, {ScriptedBoard::kVolDown}, 9},
        {"a value outside steps up to the first", &_colours, 4, {ScriptedBoard::kVolUp}, 3},
        {"a value outside steps down to the last", &_colours, 4, {ScriptedBoard::kVolDown}, 9},
        {"an empty list changes nothing", &_empty, 7, {ScriptedBoard::kVolUp}, 7},
    };
    for (const auto& c : cases)
    {
        Show(c.field, c.start);
        Press(ScriptedBoard::kTest); // edit
        EXPECT_EQ(fields_Edit, mess_HandlerGet()) << c.name;
        for (unsigned raw : c.presses)
            Press(raw);
        EXPECT_EQ(c.end, _nValue) << c.name;
        Press(ScriptedBoard::kTest); // accept
        EXPECT_EQ(c.end, _nValue) << c.name;
        EXPECT_EQ(_FieldScreen, mess_HandlerGet()) << c.name;
        menus_Close();
        open = false;
    }
}

TEST_F(FieldsTest, CancelRestoresTheValueFromBeforeEditing)
{
    Show(&_int, 4);
    Press(ScriptedBoard::kTest);
    Press(ScriptedBoard::kVolUp);
    Press(ScriptedBoard::kVolUp);
    EXPECT_EQ(8, _nValue); // written while stepping
    Press(ScriptedBoard::kCredit);
    EXPECT_EQ(4, _nValue);
    EXPECT_EQ(_FieldScreen, mess_HandlerGet());
}

TEST_F(FieldsTest, ShownTextColoursAndHelp)
{
    Show(&_colours, 5);
    EXPECT_EQ("> VALUE   GREEN", Row().substr(2, 15));
    Press(ScriptedBoard::kTest);
    EXPECT_EQ("  VALUE > GREEN", Row().substr(2, 15)) << "the marker moves to the value while editing";
    EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(12, MENUUTIL_FIRST_LINE_ROW));
    EXPECT_TRUE(screen_Find("Use VOL- and VOL+ to change this value;"));
    // Only the value's text is on blue, also after a step redraws the row; the help rows stay black past
    // their letters.
    Press(ScriptedBoard::kVolUp);
    for (int x : {0, 2, 8, 40, 63})
        EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(x, MENUUTIL_FIRST_LINE_ROW)) << x;
    EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(12, MENUUTIL_FIRST_LINE_ROW));
    int w, h;
    textlib_DimensionsGet(&w, &h);
    for (int y : {h - 3, h - 2})
        for (int x : {0, 1, w - 2, w - 1})
            EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(x, y)) << x << ", " << y;
    Press(ScriptedBoard::kCredit);
    menus_Close();
    open = false;

    Show(&_colours, 4);
    EXPECT_EQ("<INVALID: 4>", Row().substr(12, 12));
    EXPECT_EQ(MENUUTIL_RED, screen_Fg(12, MENUUTIL_FIRST_LINE_ROW));
    menus_Close();
    open = false;

    // A right-aligned number's padding stands on blue with its digits: the whole shown text is edited.
    Show(&_int, 4);
    Press(ScriptedBoard::kTest);
    EXPECT_EQ("  4", Row().substr(12, 3));
    for (int x : {12, 13, 14})
        EXPECT_EQ(MENUUTIL_BLUE, screen_Bg(x, MENUUTIL_FIRST_LINE_ROW)) << x;
    EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(15, MENUUTIL_FIRST_LINE_ROW)) << "the row on after the text";
    Press(ScriptedBoard::kCredit);
    menus_Close();
    open = false;

    fields_Int_t shifted = {FIELDS_INT, "%i", 0, 3, 1, 1, NULL};
    Show(&shifted, 0);
    EXPECT_EQ("1", Row().substr(12, 1)) << "nAddThis shows 0 as 1";
    Press(ScriptedBoard::kTest);
    for (int i = 0; i < 5; i++)
        Press(ScriptedBoard::kVolUp);
    EXPECT_EQ(3, _nValue) << "the stored value stays within its limits";
    EXPECT_EQ("4", Row().substr(12, 1));
}

TEST_F(FieldsTest, CallbackIsOneShotUnlessItRearms)
{
    Show(&_int, 4);
    Fields_Callback = _Note;
    Press(ScriptedBoard::kTest);
    Press(ScriptedBoard::kVolUp);
    Press(ScriptedBoard::kTest);
    EXPECT_EQ((std::vector<int>{FIELDS_NOTE_START}), Notes);

    Notes.clear();
    Fields_Callback = _NoteAndRearm;
    Press(ScriptedBoard::kTest);
    Press(ScriptedBoard::kVolUp);
    Press(ScriptedBoard::kCredit);
    EXPECT_EQ((std::vector<int>{FIELDS_NOTE_START, FIELDS_NOTE_STEP, FIELDS_NOTE_CANCEL}), Notes);
    Fields_Callback = nullptr;
}

TEST(Fields, SharedListsAndInvalidText)
{
    EXPECT_STREQ("ON ", fields_GetStringFromList(1, &Fields_OffOn));
    EXPECT_STREQ("OFF", fields_GetStringFromList(1, &Fields_OnOffReversed));
    EXPECT_STREQ("YES", fields_GetStringFromList(1, &Fields_NoYes));
    EXPECT_STREQ("NO ", fields_GetStringFromList(0, &Fields_NoYes));
    EXPECT_STREQ("<INVALID: -3>", fields_GetStringFromList(-3, &Fields_OffOn));
}

// The bar's pixels on row y of the front buffer from the screen's top-left: how many are green.
static int GreenPixels(int x0, int y)
{
    int n = 0;
    for (int x = x0; x < x0 + 200; x++)
        n += glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - y) == MENUUTIL_GREEN;
    return n;
}

TEST_F(FieldsTest, BarFollowsTheValueAndStaysInItsBox)
{
    const struct
    {
        int min, max, value, green;
    } cases[] = {
        {0, 100, 50, 52}, // 13 cells: (50 x 104 + 50) / 100
        {0, 100, 0, 0},     {0, 100, 100, 104},
        {0, 100, 300, 104},               // outside its range: the fill is held to the box
        {0, 100, -20, 0},   {0, 0, 5, 0}, // an empty range: no division by zero, an empty bar
    };
    for (const auto& c : cases)
    {
        fields_Int_t bar = {FIELDS_INT_BAR, "%i", c.min, c.max, 1, 0, NULL};
        Show(&bar, c.value);
        Frame(0);
        Frame(0);
        // The bar's first cell is at column 13 (label "VALUE" ends at 9, its marker cell, then the box).
        EXPECT_EQ(c.green, GreenPixels(13 * 8, MENUUTIL_FIRST_LINE_ROW * 8 + 3))
            << c.max << " " << c.value << "\n"
            << screen_Text();
        menus_Close();
        open = false;
    }
}

TEST_F(FieldsTest, BarRepaintsEveryFrame)
{
    fields_Int_t bar = {FIELDS_INT_BAR, "%i", 0, 80, 10, 0, NULL};
    Show(&bar, 40);
    Frame(0);
    Frame(0);
    EXPECT_EQ(40, GreenPixels(13 * 8, MENUUTIL_FIRST_LINE_ROW * 8 + 3));
    _nValue = 80; // changed behind the editor's back: the painter follows
    Frame(0);
    Frame(0);
    EXPECT_EQ(80, GreenPixels(13 * 8, MENUUTIL_FIRST_LINE_ROW * 8 + 3));
}
