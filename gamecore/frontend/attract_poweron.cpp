// Attract mode's power-on, continue and join-now screens.
//
// Attract mode's screens outside the cycle: the power-on screen with each linked unit's state, the continue
// countdown over a half-height board, and the join-now screen while another cabinet chooses its race.
#include "console/network.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/link/gamenet.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/material.h"

#include <cstdio>

// Runs the three screens that lie outside the attract cycle, each with a handler that steps it and
// a draw call. The continue and join-now screens share one countdown in ticks, one pair of texts
// and one price state, so a continue can go on while another cabinet chooses its race.
// attract_MonitorContinueCountdown alone counts the ticks down, and the screens turn them into
// seconds and act when they run out. Text pointers are null whenever no text exists, and building
// and removing both rely on that.
#define ATTRACT_VIEW_BUTTONS 0x700u
#define ATTRACT_POWER_ON_TEXT_FRAMES 100
#define ATTRACT_POWER_ON_RESTART_FRAME 31
// Turns frames into seconds at 30 frames a second. Results are cut to whole seconds, so 30 frames
// give 1 and 29 give 0.
#define ATTRACT_FRAME_SECONDS 0.033333335f
#define ATTRACT_COIN_FRAMES 150
#define ATTRACT_MAX_CONTINUE_FRAMES 600
#define ATTRACT_BUTTON_FRAMES 30
// With 60 ticks or fewer left, which is two seconds, the join-now screen does not go back to the
// continue screen.
#define ATTRACT_JOIN_KEEP_FRAMES 60
#define ATTRACT_PHRASE_CONTINUE 45
#define ATTRACT_HEARD_SECONDS 1.0f

int Attract_nContinueCountownTicks;
int Attract_nCoinCount;
int Attract_bPowerOnText;
GameText_t* Attract_pContinueGametext[2];

static GameText_t* _attract_pPowerOnTitle;
static GameText_t* _attract_pPowerOnVersion;
static GameText_t* _attract_pPowerOnCounter;
static GameText_t* _attract_pPowerOnNetlink;
static GameText_t* _attract_pPowerOnNetunit[ATTRACT_NUM_UNITS];
static GameText_t* _attract_pPowerOnNetunitWhat[ATTRACT_NUM_UNITS];
static GameText_t* _attract_pPowerOnNetunitStatus[ATTRACT_NUM_UNITS];
static int _attract_bContinueInfoArmed; // the gate holds the continue price while the join screen shows it

// A text object from the template defaults; x < 0 centres it.
static GameText_t* _NewText(const char* s, float x, float y, float scale, const int colour[4])
{
    // The shared defaults are reset before and after, so this text's scale and colour do not reach
    // the next one. A null colour keeps the default colour.
    text_gametext_SetEZDefaults();
    Text_EZDefaults.fScale = scale;
    if (colour)
        material_SetARGBf(&Text_EZDefaults.Color, (float)colour[0], (float)colour[1], (float)colour[2],
                          (float)colour[3]);
    GameText_t* t = text_gametext_AddStringEZ(s, x < 0.0f ? 0.0f : x, y);
    text_gametext_SetEZDefaults();
    // Centring needs the finished text's width, so it is done after the text is added at x 0.
    if (t && x < 0.0f)
        t->fX = (float)text_gametext_CalcXToCenter(t);
    return t;
}

// Takes the address of the pointer so that it can be cleared. A second call then does nothing, and
// partly built screens can be removed the same way as whole ones.
static void _Remove(GameText_t** t)
{
    if (*t)
        text_gametext_RemoveString(*t);
    *t = nullptr;
}

// Power-on screen
// ---------------------------------------------------------------------------------------------------------

// The power-on countdown's seconds at a frame of the screen.
static int _attract_PowerOnSeconds(int frame)
{
    // Frame 0 gives 10, frame 31 gives 8 (269 frames are 8.97 seconds) and frame 300 gives 0.
    return (int)((float)(ATTRACT_POWER_ON_FRAMES - frame) * ATTRACT_FRAME_SECONDS);
}

static void _SetColour(int c[4], int r, int g, int b, int a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

// The status text and colour of a unit on the power-on screen.
static const char* _attract_UnitStatus(int unit, const NetDiagStats_t* s, char* buffer, unsigned size,
                                       int colour[4])
{
    // The order of the tests matters. This cabinet is online whatever its statistics say, a unit
    // without an address is offline however long it has been silent, and compatibility is judged
    // only for a unit heard within the last second.
    if (unit == (int)(Network_nUnitId & 3))
    {
        _SetColour(colour, 16, 200, 16, 255);
        snprintf(buffer, size, "online");
    }
    else if (s->nIPv4 == 0)
    {
        _SetColour(colour, 128, 128, 128, 255);
        snprintf(buffer, size, "offline");
    }
    else if (s->fSecondsSinceHeard > ATTRACT_HEARD_SECONDS)
    {
        _SetColour(colour, 200, 200, 16, 255);
        snprintf(buffer, size, "????");
    }
    else if (s->bCodeCompatible && s->bArchiveCompatible)
    {
        _SetColour(colour, 16, 200, 16, 255);
        // Only the low 16 bits of the message count are shown: 70000 is 0x11170 and appears as
        // 1170.
        snprintf(buffer, size, "online: %04x", (unsigned)s->nMessageCount & 0xFFFF);
    }
    else
    {
        _SetColour(colour, 200, 16, 16, 255);
        snprintf(buffer, size, "R2 %s/Code: %s", s->bArchiveCompatible ? "Ok" : "Err",
                 s->bCodeCompatible ? "Ok" : "Err");
    }
    return buffer;
}

void attract_RemovePowerOnText(void)
{
    _Remove(&_attract_pPowerOnTitle);
    _Remove(&_attract_pPowerOnVersion);
    _Remove(&_attract_pPowerOnCounter);
    _Remove(&_attract_pPowerOnNetlink);
    for (int i = 0; i < ATTRACT_NUM_UNITS; i++)
    {
        _Remove(&_attract_pPowerOnNetunit[i]);
        _Remove(&_attract_pPowerOnNetunitWhat[i]);
        _Remove(&_attract_pPowerOnNetunitStatus[i]);
    }
    Attract_bPowerOnText = 0;
}

static int _attract_BuildPowerOnText(void)
{
    // Gives 0 when built, -1 when the texts are already up and -2 when one of the three main texts
    // fails. Attract_bPowerOnText is set only at the end, so after a failure the handler tries
    // again on the next frame, up to frame 99.
    if (Attract_bPowerOnText)
        return -1;
    static const int title[4] = {220, 16, 16, 255}, grey[4] = {128, 128, 128, 255},
                     count[4] = {227, 193, 33, 255}, blue[4] = {16, 16, 200, 255},
                     green[4] = {16, 220, 16, 255};
    _attract_pPowerOnTitle = _NewText("Trelvane", -1.0f, 380.0f, 1.0f, title);
    if (!_attract_pPowerOnTitle)
        return -2;
    text_gametext_AttachLight(_attract_pPowerOnTitle, &Text_aStockLight, 1);
    uint32_t code = 0, archive = 0, version = 0;
    network_GetVersion(&code, &archive, &version);
    char line[96];
    // The code and archive values are split into two groups of four hex digits. The version's
    // upper and lower 16 bits are printed as two decimal digits each, so 0x00010005 reads 0105,
    // and the same version follows both values.
    snprintf(line, sizeof line, "Code version: %04x-%04x-%02d%02d    Data version: %04x-%04x-%02d%02d",
             (unsigned)(code >> 16), (unsigned)(code & 0xFFFF), (int)(version >> 16), (int)(version & 0xFFFF),
             (unsigned)(archive >> 16), (unsigned)(archive & 0xFFFF), (int)(version >> 16),
             (int)(version & 0xFFFF));
    _attract_pPowerOnVersion = _NewText(line, -1.0f, 330.0f, 0.3f, grey);
    _attract_pPowerOnCounter = _NewText("15", -1.0f, 105.0f, 0.7f, count);
    if (!_attract_pPowerOnVersion || !_attract_pPowerOnCounter)
    {
        attract_RemovePowerOnText();
        return -2;
    }
    if (Network_bEnabled)
    {
        _attract_pPowerOnNetlink = _NewText("Establishing network link", -1.0f, 280.0f, 0.7f, blue);
        for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
        {
            // Rows go down the screen by 35 for each unit: 240, 205, 170 and so on. Units count
            // from 0 in the code and from 1 on screen.
            float y = 240.0f - 35.0f * (float)u;
            snprintf(line, sizeof line, "Unit %d", u + 1);
            _attract_pPowerOnNetunit[u] = _NewText(line, 130.0f, y, 0.5f, nullptr);
            _attract_pPowerOnNetunitWhat[u] = _NewText(
                u == (int)(Network_nUnitId & 3) ? "- local : " : "- remote: ", 200.0f, y, 0.5f, nullptr);
            _attract_pPowerOnNetunitStatus[u] = _NewText("online              ", 310.0f, y, 0.5f, nullptr);
        }
    }
    else
        _attract_pPowerOnNetlink = _NewText("Initializing non-linked unit", -1.0f, 280.0f, 0.6f, green);
    Attract_bPowerOnText = 1;
    return 0;
}

static void _attract_UpdateUnitStatus(void)
{
    NetDiagStats_t stats[ATTRACT_NUM_UNITS];
    // If the statistics cannot be had, the last status texts stay as they are.
    if (network_GetDiagStats(stats) != 0)
        return;
    for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
    {
        // The unit texts are not checked when they are built, so a missing one is skipped here.
        GameText_t* t = _attract_pPowerOnNetunitStatus[u];
        if (!t)
            continue;
        char status[32];
        int c[4];
        _attract_UnitStatus(u, &stats[u], status, sizeof status, c);
        text_gametext_SetText(t, "%s", status);
        material_SetARGBf(&t->Color, (float)c[0], (float)c[1], (float)c[2], (float)c[3]);
    }
}

int attract_mode_PowerOn(void)
{
    // Frame 31 is one past the start of the fade-in, so a press restarts the countdown without
    // repeating the fades. The seconds then go on from 8, not 10.
    if (controls_Click(&Controls_InputState.nEdges, ATTRACT_VIEW_BUTTONS))
        Attract_nCounter = ATTRACT_POWER_ON_RESTART_FRAME;
    if (Attract_nCounter == 0)
        camera_FadeOut(ATTRACT_FADE_FRAMES);
    else if (Attract_nCounter == ATTRACT_FADE_FRAMES)
        camera_FadeIn(ATTRACT_FADE_FRAMES);
    if (Attract_nCounter >= ATTRACT_FADE_FRAMES)
        Attract_nBackgroundImage = ATTRACT_BG_CLEAR;
    attract_MonitorHighScoreUpdating();
    if (Attract_nCounter < ATTRACT_POWER_ON_TEXT_FRAMES && !Attract_bPowerOnText)
        _attract_BuildPowerOnText();
    network_ResetDropList();
    // The screen lasts through frame 300 and ends on 301. Its texts go before the switch, because
    // the title screen has no use for them.
    if (Attract_nCounter > ATTRACT_POWER_ON_FRAMES)
    {
        attract_RemovePowerOnText();
        Attract_bMessageBlock = 0;
        attract_SetMode(ATTRACT_MODE_TITLE, 0);
        return 1;
    }
    if (Network_bEnabled)
        _attract_UpdateUnitStatus();
    if (_attract_pPowerOnCounter)
    {
        // This replaces the built text of 15 within the same call. The width changes with the
        // digits, so the text is centred again on each frame.
        text_gametext_SetText(_attract_pPowerOnCounter, "%d", _attract_PowerOnSeconds(Attract_nCounter));
        _attract_pPowerOnCounter->fX = (float)text_gametext_CalcXToCenter(_attract_pPowerOnCounter);
    }
    return 0;
}

void attract_draw_PowerOn(void)
{
    attract_DrawBackground(1, 255, 64, 1);
}

// Continue screen
// ---------------------------------------------------------------------------------------------------------

static int _attract_GetCoinCount(void)
{
    // Counts in coin units so that part of a credit shows as well. With 4 units to a credit, 2
    // credits and 3 units give 11.
    int units = 0, perCredit = 0;
    coins_GetCurrentPartialCreditsFraction(&units, &perCredit);
    return coins_GetCurrentFullCredits() * perCredit + units;
}

void attract_FreeContinueText(void)
{
    _Remove(&Attract_pContinueGametext[0]);
    _Remove(&Attract_pContinueGametext[1]);
}

static int _attract_BuildContinueTextAt(float wordY, float numberY)
{
    // The two texts exist as a pair, so if either is already there nothing is built. When only one
    // can be made, it is freed again and -2 is returned.
    if (Attract_pContinueGametext[0] || Attract_pContinueGametext[1])
        return -1;
    static const int orange[4] = {255, 115, 0, 255};
    const char* const* word = stringtab_GetPhrase(ATTRACT_PHRASE_CONTINUE);
    // A phrase missing from the string table becomes an empty string, so no null pointer is passed
    // on as text.
    Attract_pContinueGametext[0] = _NewText(word && *word ? *word : "", -1.0f, wordY, 1.0f, orange);
    Attract_pContinueGametext[1] = _NewText("15", -1.0f, numberY, 1.4f, orange);
    if (!Attract_pContinueGametext[0] || !Attract_pContinueGametext[1])
    {
        attract_FreeContinueText();
        return -2;
    }
    return 0;
}

static int _attract_BuildContinueText(void)
{
    return _attract_BuildContinueTextAt(120.0f, 80.0f);
}

static void _attract_ShowContinueSeconds(int seconds)
{
    GameText_t* t = Attract_pContinueGametext[1];
    if (!t)
        return;
    text_gametext_SetText(t, "%d", seconds);
    t->fX = (float)text_gametext_CalcXToCenter(t);
}

void attract_MonitorContinueCountdown(void)
{
    // Zero ticks means that no continue is running, so neither coins nor buttons can start one
    // from here.
    if (Attract_nContinueCountownTicks <= 0)
        return;
    int coins = _attract_GetCoinCount();
    if (coins != Attract_nCoinCount)
    {
        // A coin adds 5 seconds, up to 20 in all: 400 ticks become 550, and 500 become 600. The
        // new coin count is then kept, so the same coin is not counted again on the next frame.
        Attract_nContinueCountownTicks += ATTRACT_COIN_FRAMES;
        if (Attract_nContinueCountownTicks > ATTRACT_MAX_CONTINUE_FRAMES)
            Attract_nContinueCountownTicks = ATTRACT_MAX_CONTINUE_FRAMES;
        Attract_nCoinCount = coins;
    }
    if (controls_Click(&Controls_InputState.nEdges, ATTRACT_VIEW_BUTTONS))
        Attract_nContinueCountownTicks -= ATTRACT_BUTTON_FRAMES;
    // The frame's own tick comes off last. With 20 ticks left, a button press gives -10 and this
    // makes it -11, which is set back to 0. A countdown that lands exactly on 0 leaves its texts
    // for _attract_EndContinue to free.
    if (--Attract_nContinueCountownTicks < 0)
    {
        Attract_nContinueCountownTicks = 0;
        attract_FreeContinueText();
    }
}

// Back to the start price: the continue is over.
static void _attract_EndContinue(void)
{
    // Both screens end a continue through here, so the texts, the price, the money display and the
    // countdown go back together. Clearing the armed flag lets a later join-now screen set the
    // continue price again.
    attract_FreeContinueText();
    Attract_nCreditsToPlay = coins_CreditsToStart();
    money_SetInfoStart();
    _attract_bContinueInfoArmed = 0;
    // A start after this is a full-price start, never a continue.
    Attract_nContinueCountownTicks = 0;
}

int attract_mode_Continue(void)
{
    if (Attract_nCounter == 0)
        camera_FadeOut(ATTRACT_FADE_FRAMES);
    else if (Attract_nCounter == ATTRACT_FADE_FRAMES)
        camera_FadeIn(ATTRACT_FADE_FRAMES);
    attract_InsertCoinsMessage(1);
    attract_MonitorHighScoreUpdating();
    if (Attract_nCounter >= ATTRACT_FADE_FRAMES)
    {
        Attract_nBackgroundImage = 5;
        // The half-height request is raised only around this build, so boards built elsewhere are
        // not affected. While the board stays unbuilt, the build is tried again on each frame.
        if (!Attract_bHSBuilt)
        {
            Attract_bHSHalfHeightRequest = 1;
            if (attract_BuildHighScores(Attract_nHighScoreTrack, Attract_nRaceOrLaps) == 0)
                Attract_bHSScoresIn = 1;
            Attract_bHSHalfHeightRequest = 0;
        }
        attract_WorkHighScores();
        if (!Attract_pContinueGametext[0])
            _attract_BuildContinueText();
        int seconds = (int)((float)Attract_nContinueCountownTicks * ATTRACT_FRAME_SECONDS);
        // Less than one whole second ends the screen, so it closes at 29 ticks and a zero is never
        // shown.
        if (seconds < 1)
        {
            _attract_EndContinue();
            attract_SetMode(ATTRACT_MODE_TITLE, -1);
            return 1;
        }
        _attract_ShowContinueSeconds(seconds);
    }
    // When a unit joins, the countdown and the continue price are left alone here, so the join-now
    // screen can take them over.
    return attract_SomeoneJoining();
}

void attract_draw_Continue(void)
{
    // The board is not built before frame 30, so until then there is nothing to draw.
    if (Attract_nCounter < ATTRACT_FADE_FRAMES)
        return;
    int laps = Attract_nRaceOrLaps == 1;
    attract_Draw2DAssetEZ(laps ? 17 : 15, 0.0f, 400.0f);
    attract_Draw2DAssetEZ(laps ? 18 : 16, 256.0f, 400.0f);
    // The enlarged picture at half alpha is drawn first, so that it lies behind the opaque one at
    // the same place.
    attract_DrawAsset(23, 128.0f, 280.0f, nullptr, 8.0f, 4.8f, 255, 128, 0);
    attract_DrawAsset(24, 128.0f, 280.0f, nullptr, 1.0f, 0.6f, 255, 255, 0);
    attract_DrawHighScores();
}

// Join-now screen
// ---------------------------------------------------------------------------------------------------------

int attract_mode_JoinNow(void)
{
    Attract_nBackgroundImage = 2;
    attract_InsertCoinsMessage(1);
    if (attract_SomeoneJoining())
        return 0;
    if (Attract_nContinueCountownTicks <= ATTRACT_JOIN_KEEP_FRAMES)
    {
        attract_FreeContinueText();
        return 1;
    }
    // The count is saved across the switch, so the continue goes on from where it stood whatever
    // entering the mode does to it.
    int keep = Attract_nContinueCountownTicks;
    attract_SetMode(ATTRACT_MODE_CONTINUE, 0);
    Attract_nContinueCountownTicks = keep;
    return 0;
}

void attract_draw_JoinNow(void)
{
    // Without a link the count is 1, which is below the 2 needed for a picture of the linked
    // players.
    int units = Network_bEnabled ? network_CountUnits(gamenet_WhoIsInMode(0x33, -1)) : 1;
    if (Attract_nContinueCountownTicks > 0)
    {
        if (!Attract_pContinueGametext[0])
            _attract_BuildContinueTextAt(95.0f, 55.0f);
        if (!_attract_bContinueInfoArmed)
        {
            // Armed once: arming again every frame would throw away start presses.
            Attract_nCreditsToPlay = coins_CreditsToContinue();
            money_SetInfoContinue();
            _attract_bContinueInfoArmed = 1;
        }
        _attract_ShowContinueSeconds((int)((float)Attract_nContinueCountownTicks * ATTRACT_FRAME_SECONDS));
    }
    else if (Attract_pContinueGametext[0] || _attract_bContinueInfoArmed)
        _attract_EndContinue();
    // Bit 16 of the frame counter makes the picture blink, 16 frames on and 16 off. Rows 33, 34
    // and 35 stand for 2, 3 and 4 units, and the range test keeps other counts from picking a
    // wrong row.
    if (units >= 2 && units <= 4 && (Gameloop_nFrameCounter & 16))
        attract_DrawAsset(33 + units - 2, 256.0f, 200.0f, nullptr, 1.3f, 1.3f, 255, 255, 1);
}
