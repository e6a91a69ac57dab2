// The audits menu: the audit pages, their viewer and the audit report on floppy drive A:.
//
// The audits menu: the critical, system, player, per-track and per-truck audit pages, their page viewer,
// and the audit report written to the floppy drive A: from the pages as the console shows them.
#include "menus/menu.h"

#include "gamecore/framework/audits.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "gamecore/framework/operator.h"
#include "platform/fs/fs.h"
#include "textlib/textlib.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

// Turns the audit records into text on the console through one routine, _DrawAuditPage, which
// serves both the interactive viewer and the disk report. On screen, a selected menu line reaches
// _OpenPage, which gives its page type and page count to _PageViewer before pushing it as the
// handler; after that, messages move the page number and queue redraws. For the report,
// menu_audits_SaveToDisk has the pages drawn one after another and reads the characters back from
// the console after each, so a change to a page's layout changes the report too. Much of the page
// text comes from constant row tables that pair a label with a field offset.
#define _PAGE_CRITICAL 0
#define _PAGE_SYSTEM 1
#define _PAGE_PLAYER 2
#define _PAGE_TRACK 3
#define _PAGE_TRUCK 4
#define _PAGE_ROW 10
#define _REPORT_FIRST_ROW 7 // the title row; the half-block rows above it are no text
// File numbers run from 00 to 99, so two digits are enough in the report's name.
#define _REPORT_NUMBERS 100
#define _BIG_PERCENT_NUM 20000000 // above it, num x 100 would not fit an int

static const char* const _pszReturn = "Press TEST or CREDIT to return to previous menu";
static const char* const _pszNextPage =
    "Use VOL+ or TEST to view next page;\nCREDIT to return to previous menu";

// Declared ahead because the line table takes its address, while its body needs the viewer defined
// further down.
static void _OpenPage(int nMessage, int x);

// clang-format off
static menuutil_BodyLine_t _aAuditLines[] = {
    {MENUUTIL_COMMAND, "CRITICAL AUDITS", _OpenPage, Mt_execute, NULL, _PAGE_CRITICAL, 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "SYSTEM AUDITS", _OpenPage, Mt_execute, NULL, _PAGE_SYSTEM, 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "PLAYER AUDITS", _OpenPage, Mt_execute, NULL, _PAGE_PLAYER, 1, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "AUDITS BY TRACK", _OpenPage, Mt_execute, NULL, _PAGE_TRACK, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "AUDITS BY TRUCK", _OpenPage, Mt_execute, NULL, _PAGE_TRUCK, AUDITS_NUM_TRUCKS, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _audits = {"AUDITS MENU", _aAuditLines, 999, NULL, NULL};

// The page viewer: where it returns to, and the pages it shows.
static mess_Handler_t _pViewerPrev;
// Set from the chosen menu line. _nPage counts from 0 and may stand one step outside the range
// between an input and the next draw, which wraps it.
static int _nPageType, _nPageCount, _nPage;

// Gives nNum as a whole percentage of nDen. Ordinary values are rounded to nearest by adding half
// the whole first: 2 of 3 gives (200 + 1) / 3 = 67. The path for big parts cuts off instead:
// 30000000 of 60000000 gives 30000000 / 600000 = 50.
int menu_audits_CalcPercent(int nNum, int nDen)
{
    // An empty whole counts as 0 percent, so the pages can pass their counters before anything has
    // been played.
    if (nDen == 0)
        return 0;
    // A big part over its whole's hundredth, also when the whole's counter went past 2^31 and reads negative.
    if (nNum > _BIG_PERCENT_NUM && nDen / 100 != 0)
        return nNum / (nDen / 100);
    // Small numbers, and a big one of a whole whose hundredth is 0, in 64 bits.
    const long long percent = ((long long)nNum * 100 + nDen / 2) / nDen;
    // A tiny whole can push the result past an int: 25000000 of 1 is 2500000000 percent, which is
    // held at INT_MAX.
    return percent > INT_MAX ? INT_MAX : percent < INT_MIN ? INT_MIN : (int)percent;
}

// A line of a page: a label and the record's field after it, as a count or a time; no label: a blank line.
typedef struct
{
    // NULL marks a blank line; the other two members are then not used.
    const char* pszLabel;
    size_t nOffset; // of an unsigned field in the record
    // Three values: 0 prints a count, 1 prints seconds as a time, and -1 prints the label alone as
    // a heading, with no field read.
    int bTime;
} _Row_t;

// The macros build one row each. The record type is part of the macro, so a table filled with one
// macro has offsets into one record type, and a field name that is not in it fails to compile.
#define _BLANK                                                                                               \
    {                                                                                                        \
        NULL, 0, 0                                                                                           \
    }
#define _SYS(label, field)                                                                                   \
    {                                                                                                        \
        label, offsetof(AuditsSystemStats_t, field), 0                                                       \
    }
#define _SYS_TIME(label, field)                                                                              \
    {                                                                                                        \
        label, offsetof(AuditsSystemStats_t, field), 1                                                       \
    }
#define _PLAYER(label, field)                                                                                \
    {                                                                                                        \
        label, offsetof(AuditsPlayerStats_t, field), 0                                                       \
    }
#define _TRACK(label, field)                                                                                 \
    {                                                                                                        \
        label, offsetof(AuditsTrackStats_t, field), 0                                                        \
    }
#define _TRUCK(label, field)                                                                                 \
    {                                                                                                        \
        label, offsetof(AuditsTruckStats_t, field), 0                                                        \
    }
// clang-format off
static const _Row_t _aSystemRows[] = {
    _SYS_TIME("    POWER ON TIME                   ", nPowerOnSecs),
    _SYS_TIME("    RACE TIME                       ", nRaceSecs),
    _SYS_TIME("    LINKED RACE TIME                ", nLinkedRaceSecs),
    _SYS_TIME("    POWER ON TIME SINCE LAST RESET  ", nPowerOnSecsSinceLastReset),
    _SYS_TIME("    RACE TIME SINCE LAST RESET      ", nRaceSecsSinceLastReset),
    _BLANK,
    _SYS("    NUMBER OF RESETS                              ", nNumResets),
    _SYS("    NUMBER OF WATCHDOG RESETS                     ", nNumWatchDogResets),
    _SYS("    NUMBER OF GAMES SINCE WATCHDOG RESET          ", nGamesPlayedSinceLastWatchdog),
    _SYS("    NUMBER OF GAMES SINCE PREVIOUS WATCHDOG RESET ", nGamesPlayedSinceLastWatchdogPrevious),
    _SYS("    NUMBER OF DEMOS SINCE LAST GAME               ", nNumDemosSinceLastGame),
    _BLANK,
    _SYS("    NUMBER OF LOST PLAYERS DURING A RACE  ", nNumLostPlayersDuringARace),
    _SYS("    NUMBER OF LOST LINKS DURING A RACE    ", nNumLostLinksDuringARace),
    _SYS("    NUMBER OF RE-LINKS                    ", nNumRelinks),
    _SYS("    NUMBER OF OUT OF SYNC GAMES           ", nOutOfSyncGames),
    _BLANK,
    _SYS("    LEFT COIN COUNT                 ", nCoinCount[0]),
    _SYS("    RIGHT COIN COUNT                ", nCoinCount[1]),
    _SYS("    THIRD COIN COUNT                ", nCoinCount[2]),
    _SYS("    FOURTH COIN COUNT               ", nCoinCount[3]),
    _SYS("    BILL COUNT                      ", nCoinCount[4]),
    _BLANK,
    _SYS("    SERVICE CREDITS                 ", nServiceCredits),
    _SYS("    FREE CREDITS                    ", nFreeCredits),
};
// The player rows are split into two tables because _DrawPlayer prints the view times, which need
// percentages, between them.
static const _Row_t _aPlayerCountRows[] = {
    _PLAYER("      STARTS                    ", nStarts),
    _PLAYER("      CONTINUES                 ", nContinues),
    _PLAYER("      FREE GAMES WON            ", nFreeGamesWon),
    _PLAYER("      TIME EXPIRES              ", nTimeExpires),
    _PLAYER("      EXPIRES THAT CONTINUED    ", nExpiresThatContinued),
    _PLAYER("      1 PLAYER RACES            ", n1PlayerRaces),
    _PLAYER("      2 PLAYER RACES            ", n2PlayerRaces),
    _PLAYER("      3 PLAYER RACES            ", n3PlayerRaces),
    _PLAYER("      4 PLAYER RACES            ", n4PlayerRaces),
};
// The two headings are written out without the macro, as they have no field: their offset of 0 is
// a filler and the -1 keeps it from being read.
static const _Row_t _aPlayerRaceRows[] = {
    _PLAYER("      MANUAL SELECTED           ", nManualSelected),
    _BLANK,
    {"    SINGLE-PLAYER RACE STATS", 0, -1},
    _PLAYER("      FINISHES          ", nUnlinkedFinishes),
    _PLAYER("      WINNERS           ", nUnlinkedWinners),
    _PLAYER("      TIME TRIALS       ", nTimeTrials),
    _BLANK,
    {"    LINKED-PLAY STATS", 0, -1},
    _PLAYER("      FINISHES          ", nLinkedFinishes),
    _PLAYER("      DID NOT FINISH    ", nLinkedDidNotFinish),
    _PLAYER("      WINNERS           ", nLinkedWinners),
    _PLAYER("      HUMAN-ONLY RACES  ", nHumanOnlyRaces),
};
static const _Row_t _aTrackRows[] = {
    _TRACK("    SELECTED         ", nSelected),
    _TRACK("    LINKED SELECTED  ", nLinkedSelected),
    _TRACK("    FINISHES         ", nFinishes),
    _TRACK("    WINNERS          ", nWinners),
    _TRACK("    TOP TEN          ", nTopTen),
    _TRACK("    LAP TOP TEN      ", nLapTopTen),
    _TRACK("    MANUAL           ", nManual),
};
// The nitro time row comes last so that the line for nitro time used, which _DrawTruck prints
// itself, stands directly below it.
static const _Row_t _aTruckRows[] = {
    _TRUCK("    SELECTED         ", nSelected),
    _TRUCK("    LINKED SELECTED  ", nLinkedSelected),
    _TRUCK("    MANUAL           ", nManual),
    _TRUCK("    FINISHES         ", nFinishes),
    _TRUCK("    WINNERS          ", nWinners),
    _TRUCK("    TRACK RECORDS    ", nTrackRecords),
    _TRUCK("    TRACK TOP TEN    ", nTrackTopTen),
    _TRUCK("    LAP RECORDS      ", nLapRecords),
    _TRUCK("    LAP TOP TEN      ", nLapTopTen),
    {"    NITRO TIME       ", offsetof(AuditsTruckStats_t, nNitroSecs), 1},
};
// clang-format on
#undef _BLANK
#undef _SYS
#undef _SYS_TIME
#undef _PLAYER
#undef _TRACK
#undef _TRUCK

// Prints the rows of a record: a count with "%6i", a time, a heading alone (bTime -1), or a blank line.
static void _DrawRows(const _Row_t* pRows, size_t nRows, const void* pRecord)
{
    // pRecord is untyped, so the compiler cannot tell whether the record matches the table. The
    // caller has to pair them, for instance _aTruckRows with an AuditsTruckStats_t; otherwise the
    // offsets pick unrelated fields.
    for (size_t i = 0; i < nRows; i++)
    {
        const _Row_t* r = &pRows[i];
        unsigned value = 0;
        // Only count and time rows read the record. The copy takes exactly one unsigned, so a
        // field named in a table must have that type and size.
        if (r->pszLabel && r->bTime >= 0)
            memcpy(&value, (const unsigned char*)pRecord + r->nOffset, sizeof value);
        // The label is tested before bTime because a blank row also has bTime 0 and would
        // otherwise reach the count branch with a NULL string.
        if (!r->pszLabel)
            textlib_PutString("\n");
        else if (r->bTime < 0)
            textlib_printf("%s\n", r->pszLabel);
        else if (r->bTime)
            textlib_printf("%s%s\n", r->pszLabel, menuutil_SecondsString((int)value));
        else
            textlib_printf("%s%6i\n", r->pszLabel, (int)value);
    }
}

// Takes the row count from the array itself, so rows can be added to a table without changing a
// number elsewhere. It needs the real array: with a pointer the division would give a wrong count.
#define _DRAW_ROWS(rows, record) _DrawRows(rows, sizeof rows / sizeof rows[0], record)

static void _DrawCritical(void)
{
    textlib_PutString("CRITICAL AUDITS\n\n");
    textlib_printf("    CREDITS           %6i\n\n", CriticalAudits.nNumCredits);
    textlib_printf("    PARTIAL CREDITS   %6i\n\n", CriticalAudits.nNumPartialCredits);
    textlib_printf("    BONUS CREDITS     %6i\n\n", CriticalAudits.nNumBonusCredits);
    textlib_printf("    GAME IN PROGRESS DURING LAST SHUTDOWN:  %s\n\n",
                   Menuutil_Settings.bGameInProgressOnPowerup ? "YES" : "NO ");
    // The difference is kept in 64 bits and then limited to what an int holds. A current time
    // earlier than the stored power-up time shows as zero seconds.
    const long long since = menuutil_CalendarNow() - Menuutil_Settings.nPowerupTime;
    textlib_printf("    TIME SINCE LAST POWER-ON:  %s\n",
                   menuutil_SecondsString(since < 0         ? 0
                                          : since > INT_MAX ? INT_MAX
                                                            : (int)since));
}

static void _DrawSystem(void)
{
    textlib_PutString("SYSTEM AUDITS\n\n");
    _DRAW_ROWS(_aSystemRows, &Audits.SystemStats);
}

static void _DrawPlayer(void)
{
    const AuditsPlayerStats_t* p = &Audits.PlayerStats;
    // The whole for both game mode percentages below; while it is 0 they print as 0%.
    const int games = (int)p->nGamesPlayed;
    textlib_PutString("PLAYER AUDITS\n\n    GENERAL STATS\n");
    textlib_printf("      GAMES PLAYED              %6i\n", games);
    textlib_printf("      SNAG THE FLAG SELECTED    %6i  (%3i%%)\n", (int)p->nSnagTheFlagSelected,
                   menu_audits_CalcPercent((int)p->nSnagTheFlagSelected, games));
    textlib_printf("      DEMOLITION DERBY SELECTED %6i  (%3i%%)\n", (int)p->nDerbySelected,
                   menu_audits_CalcPercent((int)p->nDerbySelected, games));
    _DRAW_ROWS(_aPlayerCountRows, p);
    const unsigned views[3] = {p->nView1Secs, p->nView2Secs, p->nView3Secs};
    // The percentages are shares of the three view times together, not of the race time. Each is
    // rounded on its own, so they need not add up to 100: three equal times show 33% each.
    const int sum = (int)(views[0] + views[1] + views[2]);
    for (int i = 0; i < 3; i++)
        textlib_printf("      VIEW %i TIME               %-20s (%3i%%)\n", i + 1,
                       menuutil_SecondsString((int)views[i]), menu_audits_CalcPercent((int)views[i], sum));
    _DRAW_ROWS(_aPlayerRaceRows, p);
}

// "<kind> AUDITS", the page number and the name the page is about.
static void _DrawPageHead(const char* pszKind, int nPage, int nCount, const char* pszName)
{
    // Pages are counted from 0 inside and from 1 on the screen: page 0 of 4 prints as PAGE 1 OF 4.
    textlib_printf("%s AUDITS\n\n    PAGE %i OF %i\n\n    %s\n\n", pszKind, nPage + 1, nCount, pszName);
}

static void _DrawTrack(int nPage, int nCount)
{
    // The page number counts visible tracks only, while the audit records and the track names are
    // indexed by the track's own number, so it has to be translated first.
    const int track = menu_VisibleTrack(nPage);
    // Must come before both array accesses. A page without a valid track prints nothing of its
    // own; the title, the background and the help text drawn by _DrawAuditPage remain.
    if (track < 0 || track >= RACE_NUM_TRACKS)
        return;
    const AuditsTrackStats_t* t = &Audits.TrackStats[track];
    _DrawPageHead("TRACK", nPage, nCount, Tracks_aInfo[track].pszTrackName);
    _DRAW_ROWS(_aTrackRows, t);
    textlib_PutString("\n      TRUCK               SELECTED  WINNER\n");
    // The trucks' names and the two counter arrays share one index, so one loop prints how often
    // each truck was selected and won on this track.
    for (int i = 0; i < AUDITS_NUM_TRUCKS; i++)
        textlib_printf("      %-20s  %6i  %6i\n", Trucks_aInfo[i].pszTruckName, (int)t->anTruckSelected[i],
                       (int)t->anTruckWinner[i]);
}

static void _DrawTruck(int nPage, int nCount)
{
    // Here the page number is the truck's index itself, with no translation as for tracks, so the
    // check directly guards the record and name arrays.
    if (nPage < 0 || nPage >= AUDITS_NUM_TRUCKS)
        return;
    const AuditsTruckStats_t* t = &Audits.TruckStats[nPage];
    _DrawPageHead("TRUCK", nPage, nCount, Trucks_aInfo[nPage].pszTruckName);
    _DRAW_ROWS(_aTruckRows, t);
    // The percentage is the part of nNitroSecs that was used; that whole is the time printed by
    // the last table row just above.
    textlib_printf("    NITRO TIME USED  %s  (%i%%)\n", menuutil_SecondsString((int)t->nNitroSecsUsed),
                   menu_audits_CalcPercent((int)t->nNitroSecsUsed, (int)t->nNitroSecs));
}

// Draws one page on the console: the title and standard background, the page from row 10 and its help.
static void _DrawAuditPage(int nType, int nPage, int nCount)
{
    menuutil_Title("AUDITS MENU");
    menuutil_PaintStandardBackground();
    // The position and colour are set after the background is painted, and the page functions
    // print from there without setting them again.
    textlib_PosSet(MENUUTIL_LINE_COLUMN, _PAGE_ROW);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    switch (nType)
    {
        case _PAGE_CRITICAL:
            // The critical page is drawn without a help message, unlike the other four.
            _DrawCritical();
            break;
        case _PAGE_SYSTEM:
            _DrawSystem();
            menuutil_DrawMessage(_pszReturn);
            break;
        case _PAGE_PLAYER:
            _DrawPlayer();
            menuutil_DrawMessage(_pszReturn);
            break;
        case _PAGE_TRACK:
            // Tracks and trucks have several pages, so their help speaks of the next page; the
            // single system and player pages only offer the return.
            _DrawTrack(nPage, nCount);
            menuutil_DrawMessage(_pszNextPage);
            break;
        case _PAGE_TRUCK:
            _DrawTruck(nPage, nCount);
            menuutil_DrawMessage(_pszNextPage);
            break;
        default:
            break;
    }
}

static void _PageViewer(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            // A zero x leaves the stored handler alone, so entering without one does not lose the
            // way back.
            if (x)
                _pViewerPrev = (mess_Handler_t)(intptr_t)x;
            break;
        case MESS_CONFIRM_DATA:
        {
            // Here x carries the menu line. _OpenPage sends this message by a direct call, and the
            // values are copied at once, so the line is not needed afterwards.
            const menuutil_BodyLine_t* pLine = (const menuutil_BodyLine_t*)(intptr_t)x;
            _nPageType = pLine->nUser;
            _nPageCount = pLine->nUser2;
            _nPage = 0;
            break;
        }
        case MESS_DRAW:
            // Wrapping is left to the draw, so the input code can simply step. From the first of 4
            // pages, up gives -1 and shows page index 3; down from the last gives 4 and shows
            // index 0.
            if (_nPage < 0)
                _nPage = _nPageCount - 1;
            else if (_nPage >= _nPageCount)
                _nPage = 0;
            _DrawAuditPage(_nPageType, _nPage, _nPageCount);
            break;
        case MESS_SLOW_TICK:
            // Redrawing on the slow tick keeps running values, such as the time since power-on,
            // current while the page stays open.
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        case MESS_INPUT:
            if (x == BUTTONLIB_EVENT_UP)
                _nPage--;
            else if (x == BUTTONLIB_EVENT_DOWN)
                _nPage++;
            else if (x == BUTTONLIB_EVENT_SELECT && ++_nPage >= _nPageCount)
            {
                mess_HandlerSet(_pViewerPrev);
                // Returning here skips the redraw request below, which is meant for a viewer that
                // is still on the screen.
                return;
            }
            else if (x == BUTTONLIB_EVENT_BACK)
            {
                mess_HandlerSet(_pViewerPrev);
                return;
            }
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        default:
            break;
    }
}

// A page line selected: the viewer takes the line's pages and becomes the screen.
static void _OpenPage(int nMessage, int x)
{
    // x is a menu line only with the enter message, so nothing else may go on to the viewer.
    if (nMessage != MESS_ENTER)
        return;
    // The page type, count and number have to be in place before the push, since the viewer draws
    // from them once it is the handler.
    _PageViewer(MESS_CONFIRM_DATA, x);
    mess_HandlerPush(_PageViewer);
}

void menu_audits(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
    {
        // The table starts with 0 track pages, as the number of visible tracks is known only at
        // run time. It is refreshed on each entry, before a line can be selected.
        menuutil_FindLineBynUser(_aAuditLines, MENUUTIL_COMMAND, _PAGE_TRACK)->nUser2 =
            menu_VisibleTrackCount();
        // Entered for the audits, the menu is the entry screen: its return line leaves the menus, even when
        // an earlier run of the menus came here from the operator menu.
        const int bEntry = Menuutil_Settings.nStartMode == 5;
        // The line type is needed in this search because the critical audits line also has nUser
        // 0. The text is set in both cases, since the table is static and keeps what an earlier
        // entry wrote.
        menuutil_FindLineBynUser(_aAuditLines, MENUUTIL_RETURN, 0)->pszText =
            bEntry ? "START THE GAME" : "RETURN TO PREVIOUS MENU";
        // Cleared before menu_Screen gets the enter message below, so that it starts without an
        // older return target.
        if (bEntry)
            _audits.pPrevHandler = NULL;
    }
    menu_Screen(&_audits, nMessage, x);
}

// The floppy report ----------------------------------------------------------------------------------

// Writes text with PC line ends (the disk is read on PCs): 1 when every byte went into the stream.
static int _Write(FILE* f, const char* pszText)
{
    // Each newline is preceded by a carriage return, so "A\nB" goes out as A, CR, LF, B. The first
    // failed character ends the write; characters before it may already be in the stream.
    for (const char* p = pszText; *p; p++)
        if ((*p == '\n' && fputc('\r', f) == EOF) || fputc(*p, f) == EOF)
            return 0;
    return 1;
}

// Copies the console's rows from the title row down: the characters 32-127 of each row, without the
// trailing blanks, one line a row that is not empty; then an empty line.
static int _WriteScreen(FILE* f)
{
    int width, height;
    // The size is asked for on each call, so the copy follows the console's current dimensions.
    textlib_DimensionsGet(&width, &height);
    char row[256];
    for (int y = _REPORT_FIRST_ROW; y < height; y++)
    {
        int n = 0;
        // Stopping at 254 characters leaves room for the newline and the terminating zero in the
        // 256-byte row, however wide the console is.
        for (int x = 0; x < width && n < (int)sizeof row - 2; x++)
        {
            const int c = textlib_Get(x, y);
            // Other characters are dropped, not replaced by a blank, so the text after one moves
            // left in the report.
            if (c >= 32 && c <= 127)
                row[n++] = (char)c;
        }
        while (n > 0 && row[n - 1] == ' ')
            n--;
        // Skipped rows make the report denser than the screen: the blank lines within a page
        // vanish, and the single empty line written at the end separates it from the next page.
        if (n == 0)
            continue;
        row[n++] = '\n';
        row[n] = 0;
        if (!_Write(f, row))
            return 0;
    }
    return _Write(f, "\n");
}

// Every page in the report's order: critical, system, player, each visible track, each main truck.
static int _WritePages(FILE* f)
{
    // Counted once, so the loop and the "PAGE x OF n" heading use the same number throughout the
    // report.
    const int tracks = menu_VisibleTrackCount();
    const struct
    {
        int nType, nCount;
    } aPages[] = {{_PAGE_CRITICAL, 1},
                  {_PAGE_SYSTEM, 1},
                  {_PAGE_PLAYER, 1},
                  {_PAGE_TRACK, tracks},
                  {_PAGE_TRUCK, AUDITS_NUM_TRUCKS}};
    for (const auto& p : aPages)
        for (int page = 0; page < p.nCount; page++)
        {
            // The page must be on the console before _WriteScreen runs, as that reads the cells
            // back and knows nothing of the audit records. The pages therefore really appear on
            // the screen during the report.
            _DrawAuditPage(p.nType, page, p.nCount);
            if (!_WriteScreen(f))
                return 0;
        }
    return 1;
}

// Returns 0 when the whole report was written and 1 on failure. The name tried stays in
// Menuutil_Settings.szDumpFilename in both cases.
int menu_audits_SaveToDisk(void)
{
    menuutil_Settings_t* s = &Menuutil_Settings;
    const int unit = (int)OperatorSettings.nNetUnitId;
    int number = 0;
    for (; number < _REPORT_NUMBERS; number++)
    {
        // Unit 0 with files 00 and 01 present ends at aud_1_02.txt. The remainder keeps the unit
        // to one digit, so the name has 8 characters before the dot and fits the 8.3 form.
        snprintf(s->szDumpFilename, sizeof s->szDumpFilename, "a:\\aud_%i_%02i.txt", (unit + 1) % 10, number);
        FILE* probe = plat_fopen(s->szDumpFilename, "r");
        // Any failure to open counts as a free number, a missing disk included. That case is
        // caught when the open for writing fails as well.
        if (!probe)
            break;
        fclose(probe);
    }
    if (number == _REPORT_NUMBERS) // all taken: the last one is written again
        snprintf(s->szDumpFilename, sizeof s->szDumpFilename, "a:\\aud_%i_%02i.txt", (unit + 1) % 10,
                 _REPORT_NUMBERS - 1);
    // Opening for writing empties an existing file, which matters only when all the numbers were
    // taken and 99 is used again.
    FILE* f = plat_fopen(s->szDumpFilename, "w");
    if (!f)
        return 1;

    // The cabinet's clock runs in the local time the operator set.
    struct tm local;
    char szWhen[80] = "";
    menuutil_BreakDownSeconds(menuutil_CalendarNow(), &local); // past 2038 too, which a 32-bit time_t is not
    strftime(szWhen, sizeof szWhen, "%I:%M:%S %p, %a, %d %b, %Y", &local);
    char szHeader[256];
    snprintf(szHeader, sizeof szHeader, "Trelvane Grimeworks\nAudits report\n%s\nNet Unit ID (1-4): %i\n\n",
             szWhen, unit + 1);

    // Drawing the pages sets the menu title, so the caller's title is kept here and put back
    // afterwards. The copy takes its size from the field and follows it if that changes.
    char szTitle[sizeof s->szTitle];
    memcpy(szTitle, s->szTitle, sizeof szTitle);
    textlib_SettingsPush();
    // The pages are not drawn if the header already fails. The result is held in ok instead of
    // returning, so the console settings and title below are restored on failure too.
    int ok = _Write(f, szHeader) && _WritePages(f);
    textlib_SettingsPop();
    memcpy(s->szTitle, szTitle, sizeof szTitle);
    // A full or failing disk shows only when the buffered bytes reach it.
    if (fflush(f) != 0 || ferror(f))
        ok = 0;
    // The file is closed whatever happened before, and a failed close also makes the report a
    // failure, since the last data may be written only then.
    if (fclose(f) != 0)
        ok = 0;
    // The console still shows the last report page, so a redraw is requested after success and
    // failure alike.
    mess_QueueAdd(MESS_DRAW, 0);
    return ok ? 0 : 1;
}
