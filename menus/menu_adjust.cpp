// The operator menus' adjustment screens, which edit the operator settings in place.
//
// The adjustment screens: general, linked play, difficulty with the per-track table, volume with its test
// sound, and the programmer's debug ints. They edit the operator settings in place.
#include "menus/menu.h"

#include "gamecore/track/tracks.h"
#include "gamecore/framework/operator.h"
#include "menus/fields.h"
#include "menus/menusound.h"
#include "textlib/textlib.h"

#include <climits>

// Turns tables of menu lines into screens whose fields change OperatorSettings directly, through
// addresses stored in the lines. Each screen function passes its messages to the shared line
// handler, and leaving a screen writes the settings. The track table's lines are built on enter,
// because they depend on which tracks are visible. The volume screen hooks the field editor's
// one-shot callback to play a test sound during an edit, while the debug ints have their own
// editor, whose step grows as input events keep coming.
#define _FULL_GAIN 65535
// Must match the number of lines _BuildTrackBody emits per track, since _PlaceTrackLine derives
// row and column from it.
#define _TRACK_FIELDS 3 // base difficulty, start bonus, checkpoint bonus
#define _TRACK_HEAD_ROW 10
// The heading printed at row 10 takes five lines, so the first track name lands on row 15.
// Heading, head row and this row have to change together.
#define _TRACK_FIRST_ROW 15
#define _TRACK_FIRST_COLUMN 25
#define _TRACK_COLUMN_STEP 10
// Added to the number of tracks: eight tracks fill rows 15 to 22 and the return line stands on row
// 24, after one blank row.
#define _TRACK_RETURN_ROW 16 // below the rows of the tracks

// clang-format off
static const fields_StringVal_t _aFreePlay[] = {{"OFF", 0}, {"ON", (int)OPERATOR_FREE_PLAY_MARKER}, {NULL, 0}};
// The stored number is one less than the players shown, and 0 means no free race.
static const fields_StringVal_t _aLinkFree[] = {
    {"NO", 0}, {"2 PLAYERS", 1}, {"3 PLAYERS", 2}, {"4 PLAYERS", 3}, {NULL, 0}};
static const fields_StringVal_t _aSpeed[] = {{"KM", 0}, {"MILES", 1}, {NULL, 0}};
// Stored from 0 although shown from 1: UNIT #1 is 0.
static const fields_StringVal_t _aUnits[] = {
    {"UNIT #1", 0}, {"UNIT #2", 1}, {"UNIT #3", 2}, {"UNIT #4", 3}, {NULL, 0}};
static const fields_StringVal_t _aSamples[] = {{"MUSIC 1", 0}, {"MUSIC 2", 1}, {NULL, 0}};
// clang-format on

static fields_StringList_t _freePlay = {FIELDS_LIST, "%-3s", _aFreePlay};
// Pads NO to the nine characters of 2 PLAYERS, so the blue behind an edited value keeps its width.
static fields_StringList_t _linkFree = {FIELDS_LIST, "%-9s", _aLinkFree};
static fields_StringList_t _speed = {FIELDS_LIST, "%-5s", _aSpeed};
static fields_StringList_t _units = {FIELDS_LIST, "%s", _aUnits};
static fields_StringList_t _samples = {FIELDS_LIST, "%s", _aSamples};
static fields_Int_t _percent = {FIELDS_INT, "%i%%", 0, 100, 1, 0, NULL};
// One descriptor can serve several lines, because the value is found through the line's nUser and
// not kept here.
static fields_Int_t _bonusSeconds = {FIELDS_INT, "%i sec.", 0, 10, 1, 0, NULL};
// Kept apart from _volume because _VolumeCallback rewrites its nMin. Sharing one descriptor would
// put the same lower limit on the attract and minimum volumes.
static fields_Int_t _masterVolume = {FIELDS_INT_BAR, "%3i", 0, 100, 1, 0, NULL};
static fields_Int_t _volume = {FIELDS_INT_BAR, "%3i", 0, 100, 1, 0, NULL};

static int _PlaceTrackLine(menuutil_BodyLine_t* pLine);
// The position callback also keeps the field painter from clearing the row, which would wipe the
// track's name and its other two values.
static fields_Int_t _trackDifficulty = {FIELDS_INT, "%3i", 0, 100, 1, 0, _PlaceTrackLine};
static fields_Int_t _trackBonus = {FIELDS_INT, "%3i", 0, 10, 1, 0, _PlaceTrackLine};

// Not part of OperatorSettings, so the choice is not written with the settings.
static int _nTestSound; // the volume screen's sample choice

static void _EditInt(int nMessage, int x);

// clang-format off
static menuutil_BodyLine_t _aGenLines[] = {
    {MENUUTIL_FIELD, "FREE PLAY                     ", fields_Edit, Mt_change_value, &_freePlay, MENU_INT(OperatorSettings.nFreePlay), 0, 0},
    {MENUUTIL_LABEL, "RALLY FREE PLAY AWARDS:", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "    FREE RACE FOR 1ST         ", fields_Edit, Mt_change_value, &Fields_NoYes, MENU_INT(OperatorSettings.bFreeRaceForFirstPlace), 0, 0},
    {MENUUTIL_FIELD, "    FREE RACE FOR 1ST (LINKED)", fields_Edit, Mt_change_value, &_linkFree, MENU_INT(OperatorSettings.nLinkFreeRaceForFirstPlace), 0, 0},
    {MENUUTIL_FIELD, "SHOW MILES/KM PER HOUR        ", fields_Edit, Mt_change_value, &_speed, MENU_INT(OperatorSettings.bShowMilesPerHour), 0, 0},
    {MENUUTIL_FIELD, "ADULT MODE                    ", fields_Edit, Mt_change_value, &Fields_OffOn, MENU_INT(OperatorSettings.bAdultMode), 0, 0},
    {MENUUTIL_FIELD, "UNLOCK ALL TRACKS             ", fields_Edit, Mt_change_value, &Fields_NoYes, MENU_INT(OperatorSettings.bUnlockAll), 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

static menuutil_BodyLine_t _aNetLines[] = {
    {MENUUTIL_LABEL, "LINKED PLAY ENABLED", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "UNIT ID (1-4)   ", fields_Edit, Mt_enter_menu, &_units, MENU_INT(OperatorSettings.nNetUnitId), 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

static menuutil_BodyLine_t _aDifLines[] = {
    {MENUUTIL_FIELD, "LIMIT FREE RACES TO         ", fields_Edit, Mt_change_value, &_percent, MENU_INT(OperatorSettings.nFreePlayTargetPercentage), 0, 0},
    {MENUUTIL_FIELD, "BONUS START TIME            ", fields_Edit, Mt_change_value, &_bonusSeconds, MENU_INT(OperatorSettings.nBonusStartTime), 0, 0},
    {MENUUTIL_FIELD, "BONUS CHECKPOINT TIME       ", fields_Edit, Mt_change_value, &_bonusSeconds, MENU_INT(OperatorSettings.nBonusCheckpointTime), 0, 0},
    {MENUUTIL_SUBMENU, "ADJUST TRACK DIFFICULTIES MENU", menu_adjustment_dif_track, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

// nUser2 1: the line edits a volume; 0: the sample choice, heard at the master volume.
static menuutil_BodyLine_t _aVolumeLines[] = {
    {MENUUTIL_FIELD, "MASTER VOLUME  ", fields_Edit, Mt_change_value, &_masterVolume, MENU_INT(OperatorSettings.nMasterVolume), 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "ATTRACT VOLUME ", fields_Edit, Mt_change_value, &_volume, MENU_INT(OperatorSettings.nAttractVolume), 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "MINIMUM VOLUME ", fields_Edit, Mt_change_value, &_volume, MENU_INT(OperatorSettings.nMinVolume), 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "SOUND SAMPLE   ", fields_Edit, Mt_change_value, &_samples, MENU_INT(_nTestSound), 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

// pUser may be NULL here because _EditInt does not read it. fields_Edit would take the field type
// from it, so these lines cannot simply be switched to that handler.
static menuutil_BodyLine_t _aProgrammerLines[] = {
    {MENUUTIL_FIELD, "DEBUG INT 0    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[0]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 1    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[1]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 2    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[2]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 3    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[3]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 4    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[4]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 5    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[5]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 6    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[6]), 0, 0},
    {MENUUTIL_FIELD, "DEBUG INT 7    ", _EditInt, Mt_change_value, NULL, MENU_INT(OperatorSettings.anDebugInt[7]), 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _gen = {"GENERAL ADJUSTMENTS MENU", _aGenLines, 999, NULL, NULL};
static menuutil_Header_t _net = {"LINKED-PLAY ADJUSTMENTS MENU", _aNetLines, 999, NULL, NULL};
static menuutil_Header_t _dif = {"TRACK DIFFICULTY ADJUSTMENTS MENU", _aDifLines, 999, NULL, NULL};
// The body is NULL until _BuildTrackBody sets it on enter.
static menuutil_Header_t _difTrack = {"ADJUST TRACK DIFFICULTIES MENU", NULL, 999, _PlaceTrackLine, NULL};
static menuutil_Header_t _volumeScreen = {"VOLUME ADJUSTMENT", _aVolumeLines, 999, NULL, NULL};
static menuutil_Header_t _programmer = {"PROGRAMMER ADJUSTMENTS MENU", _aProgrammerLines, 999, NULL, NULL};

void menu_Screen(menuutil_Header_t* pHeader, int nMessage, int x)
{
    // The background goes first, so that the lines are painted on top of it.
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(pHeader, nMessage, x);
}

void menu_SettingsScreen(menuutil_Header_t* pHeader, int nMessage, int x)
{
    menu_Screen(pHeader, nMessage, x);
    // Fields change the settings in memory as they are stepped; this is where the result is
    // stored, after the line handler has seen the leave message.
    if (nMessage == MESS_LEAVE)
        menuutil_SettingsWrite();
}

void menu_adjustment_gen(int nMessage, int x)
{
    menu_SettingsScreen(&_gen, nMessage, x);
}

void menu_adjustment_net(int nMessage, int x)
{
    menu_SettingsScreen(&_net, nMessage, x);
}

void menu_adjustment_dif(int nMessage, int x)
{
    menu_SettingsScreen(&_dif, nMessage, x);
}

void menu_programmer(int nMessage, int x)
{
    menu_SettingsScreen(&_programmer, nMessage, x);
}

// The track table ------------------------------------------------------------------------------------

int menu_VisibleTrack(int n)
{
    // The count drops only at visible tracks, because && skips n-- for hidden ones. With only
    // track 1 hidden, n = 1 falls to 0 at track 0, passes track 1 and matches at track 2. A
    // negative n matches nothing and gives -1.
    for (int t = 0; t < RACE_NUM_TRACKS; t++)
        if (!(Tracks_aInfo[t].nFlags & TRACKS_FLAG_HIDDEN) && n-- == 0)
            return t;
    return -1;
}

int menu_VisibleTrackCount(void)
{
    // Probes upwards until the lookup fails, so the count and menu_VisibleTrack cannot disagree
    // about what is visible.
    int n = 0;
    while (menu_VisibleTrack(n) >= 0)
        n++;
    return n;
}

static int _nTrackRows; // visible tracks in the table shown

static menuutil_BodyLine_t* _TrackBody(void)
{
    // The lines live in menuutil's buffer and not in storage of this screen, so they are filled in
    // anew on each enter.
    return (menuutil_BodyLine_t*)Menuutil_aBigBuf;
}

// Places a line of the track table: the return line below the tracks, a track's three values in three
// columns of its name's row. Returns 0, so that painting goes on.
static int _PlaceTrackLine(menuutil_BodyLine_t* pLine)
{
    // The line must lie in the track body, as its index gives its place: index 7 is the second
    // value of the third track, column 25 + 10 * 1 = 35 and row 15 + 2 = 17.
    const int i = (int)(pLine - _TrackBody());
    if (pLine->nType == MENUUTIL_RETURN)
        textlib_PosSet(MENUUTIL_LINE_COLUMN, _nTrackRows + _TRACK_RETURN_ROW);
    else
        textlib_PosSet(_TRACK_FIRST_COLUMN + _TRACK_COLUMN_STEP * (i % _TRACK_FIELDS),
                       _TRACK_FIRST_ROW + i / _TRACK_FIELDS);
    return 0;
}

static void _BuildTrackBody(void)
{
    // Three lines are held back for the gap, the return line and the end mark. Room for 33 lines
    // would allow (33 - 3) / 3 = 10 tracks.
    const int maxRows = (int)(MENUUTIL_BIG_BUF_BYTES / sizeof(menuutil_BodyLine_t) - 3) / _TRACK_FIELDS;
    menuutil_BodyLine_t* line = _TrackBody();
    _nTrackRows = 0;
    for (int t = 0; t < RACE_NUM_TRACKS && _nTrackRows < maxRows; t++)
    {
        if (Tracks_aInfo[t].nFlags & TRACKS_FLAG_HIDDEN)
            continue;
        // Settings are indexed by the track's number and not by its row, so hiding a track does
        // not shift the values of those after it. The lines keep addresses into this array.
        OperatorSettingsTrack_s* s = &OperatorSettings.aTrackSettings[t];
        *line++ = {MENUUTIL_FIELD,
                   NULL,
                   fields_Edit,
                   Mt_change_value,
                   &_trackDifficulty,
                   MENU_INT(s->nBaseDifficulty),
                   0,
                   0};
        *line++ = {MENUUTIL_FIELD,
                   NULL,
                   fields_Edit,
                   Mt_change_value,
                   &_trackBonus,
                   MENU_INT(s->nBonusStartTime),
                   0,
                   0};
        *line++ = {MENUUTIL_FIELD,
                   NULL,
                   fields_Edit,
                   Mt_change_value,
                   &_trackBonus,
                   MENU_INT(s->nBonusCheckpointTime),
                   0,
                   0};
        _nTrackRows++;
    }
    *line++ = {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0};
    *line++ = {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0};
    *line = {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0};
    _difTrack.pBody = _TrackBody();
}

static void _DrawTrackHeads(void)
{
    textlib_SettingsPush();
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_PosSet(MENUUTIL_LINE_COLUMN, _TRACK_HEAD_ROW);
    textlib_PutString("                        BASE       START     CHECKPOINT\n"
                      "  TRACK               DIFFICULTY   BONUS       BONUS\n"
                      "   NAME                (0-100)     (sec.)      (sec.)\n"
                      "  -----               ----------   ------    ----------\n"
                      "\n");
    // Same order and same hidden test as in _BuildTrackBody, which keeps each name level with its
    // three values.
    for (int t = 0; t < RACE_NUM_TRACKS; t++)
        if (!(Tracks_aInfo[t].nFlags & TRACKS_FLAG_HIDDEN))
            textlib_printf("  %s\n", Tracks_aInfo[t].pszTrackName);
    textlib_SettingsPop();
    textlib_PosSet(MENUUTIL_LINE_COLUMN, _TRACK_HEAD_ROW);
}

void menu_adjustment_dif_track(int nMessage, int x)
{
    // The body has to exist before the line handler sees the enter message through _difTrack.
    if (nMessage == MESS_ENTER)
        _BuildTrackBody();
    menu_SettingsScreen(&_difTrack, nMessage, x);
    // Drawn after the screen, because the standard background is painted inside
    // menu_SettingsScreen.
    if (nMessage == MESS_DRAW)
        _DrawTrackHeads();
}

// Volume --------------------------------------------------------------------------------------------

static int _Gain(int nPercent)
{
    // Multiplies before dividing, as nPercent / 100 would be 0 for everything below 100. 50
    // percent gives 32767, 100 gives the full 65535.
    return nPercent * _FULL_GAIN / 100;
}

// Follows the editing: the test sound plays at the edited volume (the sample choice at the master
// volume) and stops when the edit ends; the master volume never stays below the minimum volume.
static void _VolumeCallback(int nMessage, menuutil_BodyLine_t* pLine)
{
    // The field editor clears the callback before each call, so it is armed again here; otherwise
    // only the first note of an edit would arrive.
    Fields_Callback = _VolumeCallback;
    const int value =
        pLine->nUser2 == 1 ? *(int*)(intptr_t)pLine->nUser : (int)OperatorSettings.nMasterVolume;
    switch (nMessage)
    {
        // The lower limit is set before the first step, so with a minimum of 20 the master volume
        // cannot be stepped below 20.
        case FIELDS_NOTE_START:
            menusound_VolumeTest(_nTestSound, _Gain(value));
            _masterVolume.nMin = (int)OperatorSettings.nMinVolume;
            break;
        // The editor changes the value before it sends this note, so the sound follows the new
        // volume.
        case FIELDS_NOTE_STEP:
            menusound_VolumeTest(_nTestSound, _Gain(value));
            break;
        case FIELDS_NOTE_ACCEPT:
            menusound_VolumeTestEnd();
            menusound_SetButtonVolume((int)OperatorSettings.nMasterVolume);
            // Needed when the minimum itself was raised: accepting a minimum of 60 with the master
            // at 40 lifts the master to 60. The screen is redrawn after this note and shows the
            // new value.
            if (OperatorSettings.nMasterVolume < OperatorSettings.nMinVolume)
                OperatorSettings.nMasterVolume = OperatorSettings.nMinVolume;
            break;
        // The editor has already put the old value back, so the button volume is set from the
        // restored master.
        case FIELDS_NOTE_CANCEL:
            menusound_VolumeTestEnd();
            menusound_SetButtonVolume((int)OperatorSettings.nMasterVolume);
            break;
        default:
            break;
    }
}

void menu_volume(int nMessage, int x)
{
    // Armed before the line handler runs, so the first edit on this screen already has its sound.
    if (nMessage == MESS_ENTER)
        Fields_Callback = _VolumeCallback;
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(&_volumeScreen, nMessage, x);
    // Redraws after input only while this screen still has control. If the input opened a field or
    // left the screen, another handler is installed and no draw is queued.
    if (nMessage == MESS_INPUT && mess_HandlerGet() == menu_volume)
        mess_QueueAdd(MESS_DRAW, 0);
    if (nMessage == MESS_LEAVE)
    {
        // The callback is shared by all field lines, so leaving it armed would start the test
        // sound when a field on another screen is edited.
        Fields_Callback = NULL;
        menuutil_SettingsWrite();
    }
}

// The programmer's editor ------------------------------------------------------------------------------

#define _HOLD_OFF_TICKS 25
// The step doubles on every 26th event, because the count must exceed 25 before it restarts at 0.
// From 1 to 512 takes nine doublings, or 234 events without a pause or a reversal.
#define _EVENTS_PER_DOUBLING 25
#define _MAX_STEP 512

// One state serves all eight debug lines, as one line is edited at a time.
static struct
{
    menuutil_BodyLine_t* pLine; // the line painted or edited last
    int nRow;
    mess_Handler_t pScreen;
    int nCount;   // events since the step last doubled
    int nHoldOff; // ticks until the step falls back to 1
    int nStep;
    int nDirection; // of the last step: -1 or +1
} _edit;

static void _DrawEditInt(int bEditing)
{
    menuutil_BodyLine_t* line = _edit.pLine;
    const int current = line->bIsCurrent;
    // Uses the stored row, since during an edit the cursor may stand anywhere.
    menuutil_ClearLine(_edit.nRow);
    textlib_PosSet(MENUUTIL_LINE_COLUMN, _edit.nRow);
    textlib_ColorSet(current ? MENUUTIL_GREEN : MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_printf("%c %s ", current && !bEditing ? MENUUTIL_POINTER : ' ', line->pszText);
    textlib_ColorSet(MENUUTIL_GREEN, MENUUTIL_BLACK);
    textlib_printf("%c ", bEditing ? MENUUTIL_POINTER : ' ');
    textlib_ColorSet(MENUUTIL_WHITE, bEditing ? MENUUTIL_BLUE : MENUUTIL_BLACK);
    textlib_printf("%10i", *(int*)(intptr_t)line->nUser);
}

// Steps the value; the sum stays within the range of an int.
static void _StepEditInt(int nDirection)
{
    // Reversing drops the step to 1, so an overshoot made in steps of 64 can be corrected one by
    // one. The event count carries on.
    if (nDirection != _edit.nDirection)
        _edit.nStep = 1;
    _edit.nDirection = nDirection;
    int* value = (int*)(intptr_t)_edit.pLine->nUser;
    // Summed in 64 bits, so a step past INT_MAX or INT_MIN is caught by the limits instead of
    // overflowing.
    const long long next = (long long)*value + (long long)nDirection * _edit.nStep;
    *value = next < INT_MIN ? INT_MIN : next > INT_MAX ? INT_MAX : (int)next;
}

static void _EditInt(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_DRAW:
            // A draw message without a line has nothing to paint and must not replace the
            // remembered line.
            if (!x)
                return;
            // The enter message carries the screen's handler and not the line, so line and row are
            // remembered here. The line to be edited must therefore be the last one painted.
            _edit.pLine = (menuutil_BodyLine_t*)(intptr_t)x;
            textlib_PosGet(NULL, &_edit.nRow);
            _DrawEditInt(0);
            return;
        case MESS_ENTER:
            if (!_edit.pLine)
                return;
            _edit.pScreen = (mess_Handler_t)(intptr_t)x;
            _edit.nCount = _edit.nHoldOff = 0;
            _edit.nStep = 1;
            // Neither -1 nor +1, so the first step in either direction counts as a change of
            // direction and starts at 1.
            _edit.nDirection = 0;
            _DrawEditInt(1);
            menuutil_DrawMessage(Mt_field_edit);
            return;
        case MESS_INPUT:
            if (!_edit.pLine)
                return;
            // Each input event restarts the countdown, so the grown step lasts only while events
            // come less than 25 ticks apart.
            _edit.nHoldOff = _HOLD_OFF_TICKS;
            // Counted before the step is applied, so the event that doubles the step already moves
            // by the doubled amount.
            if (++_edit.nCount > _EVENTS_PER_DOUBLING)
            {
                _edit.nCount = 0;
                if (_edit.nStep < _MAX_STEP)
                    _edit.nStep *= 2;
            }
            if (x == BUTTONLIB_EVENT_UP || x == BUTTONLIB_EVENT_DOWN)
                _StepEditInt(x == BUTTONLIB_EVENT_UP ? -1 : 1);
            else if (x == BUTTONLIB_EVENT_BACK)
                *(int*)(intptr_t)_edit.pLine->nUser = 0;
            else if (x == BUTTONLIB_EVENT_SELECT)
            {
                // Control goes back without a leave or enter message, so nothing is written here;
                // the settings are stored when the programmer screen itself is left. The draw then
                // replaces the editing colours.
                mess_HandlerSetRaw(_edit.pScreen);
                mess_Dispatch(MESS_DRAW, 0);
                return;
            }
            _DrawEditInt(1);
            return;
        case MESS_TICK:
            // Acts once, on the tick that brings the countdown to 0; after that it stays at 0
            // until the next input.
            if (_edit.nHoldOff > 0 && --_edit.nHoldOff == 0)
            {
                _edit.nCount = 0;
                _edit.nStep = 1;
            }
            return;
        default:
            return;
    }
}
