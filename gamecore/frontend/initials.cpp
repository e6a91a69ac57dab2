// Initials entry after a high-score race, with its wheel, time limit and leader board.
//
// Initials entry: the tyre of symbols rolled with the wheel, the entry with its time limit, the word check,
// the store into the high-score tables and to the linked cabinets, the ending countdown and the leader board.
#include "gamecore/frontend/initials.h"

#include "console/network.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/marquis.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"
#include "gamecore/text/text.h"
#include "gamecore/track/tracks.h"
#include "platform/win32/win32.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#define INITIALS_ZFAR 12000.0f
#define INITIALS_FOV 14563
// One symbol spacing is 1/46 of the wheel position: 46 * INITIALS_SPACING = 161000. A full circle
// is 65536 units, so the symbols go round the tread almost two and a half times and those not near
// the front have to stay undrawn.
#define INITIALS_TURN 161000.0f // angle units the tyre turns over the whole wheel (46 symbol spacings)
#define INITIALS_SPACING 3500   // angle units between two symbols on the tread
// Twelve letters at this spacing take 31500 units and fit the half circle of 32768, while thirteen
// would need 34125.
#define INITIALS_MESSAGE_SPACING 2625
#define INITIALS_TREAD 5.046f // the tread's radius
#define INITIALS_TYRE_Z (-10.0f)
#define INITIALS_LETTER_SCALE 0.45f
// Nine symbols span 8 * 3500 = 28000 units, which stays inside the visible half circle of 32768
// when the middle one faces the camera.
#define INITIALS_DRAWN 9 // symbols drawn around the front
#define INITIALS_START_POSITION 0.73f
#define INITIALS_COUNTDOWN_Y 330.0f // the time left, y up from the bottom
#define INITIALS_FADE 15
// This and the next two values are points on the ending countdown, which runs downwards, so the
// larger number comes first.
#define INITIALS_PRAISE_AT 190
#define INITIALS_FADE_OUT_AT 170
#define INITIALS_LAST_FADE_AT 30
// Frames left, shown divided by 30: yellow begins below 180, when the number drops to 5, and red
// below 120, when it drops to 3.
#define INITIALS_BLINK_YELLOW 180
#define INITIALS_BLINK_RED 120
#define INITIALS_BACK_FRAMES 240
#define INITIALS_LETTER_FRAMES 150
#define INITIALS_SEND_SECONDS 0.25
#define INITIALS_SEND_PERIOD 0.025
#define INITIALS_GROUP 0x10000
#define INITIALS_TABLE_SNAG 18
#define INITIALS_TABLE_BOMBS 19
#define INITIALS_TABLE_DERBY 20
#define INITIALS_BOARD_LETTERS 32
#define INITIALS_BOARD_DEPTH 250.0f
#define INITIALS_BULB_TILES 12 // the bulb border: the bulb picture repeated across and down

// Sounds.
#define INITIALS_MUSIC 0xB272BBF0u
#define INITIALS_TICK 0x54F188E4u
#define INITIALS_NOTHING_TO_TAKE 0x63D31E0Au
#define INITIALS_ACCEPT 0x262A03B1u
#define INITIALS_END 0x797601FEu
#define INITIALS_LETTER 0x6E67FF6Fu

char Initials_szInitials[4] = "AAA";
// Runs from 1.0 at symbol 0 down to 0.0 at symbol 46 while entering. Once the ending starts it is
// reset to 0 and reused as the extra roll of the tyre, from 0 to 0.2.
float Initials_fWheelPosition = INITIALS_START_POSITION;
int Initials_nLettersTaken;
int Initials_nTimeLeft;
// Doubles as the mode's state: INITIALS_ENTERING while symbols are taken, otherwise the frames
// left of the ending. Drawing, work and the master process all branch on it.
int Initials_nEndingCountdown = INITIALS_ENTERING;
// Row of the new entry on the leader board, which blinks. A negative value makes the board run a
// moving gap through the rows instead.
int Initials_nSlot = -1;
// Index into _aTitleArt: 0 best race, 1 best laps, 2 flag points, 3 derby points.
int Initials_nDisplayMode;
int Initials_nPraise;
// 0.5 is the centre for the wheel's force. While the wheel is turned the position moves off it by
// the current step, and it returns there when the wheel is let go.
float Initials_fForcePosition = 0.5f, Initials_fForceStrength;
// Row 0 is the title and row i + 1 holds entry i, so the text of the board can be read without the
// marquis objects.
char Initials_aszBoard[11][40];

// The wheel's symbols: the characters entered, then back and end.
static const char _SelectionToAscii[INITIALS_NUM_SYMBOLS + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$!-+#?/*_fe";

static const char* const _apszBanks[] = {"DW_SOUND200", "DW_SOUND701", "DW_SOUND500"};
// Played in rotation, one for an ending. Initials_nPraise keeps the place between entries and is
// reset by initials_ModuleInit.
static const uint32_t _anPraise[3] = {0x3D41E803u, 0xCD95A1C0u, 0xF630D610u};
static const char* const _apszWords[] = {"FUK", "FUC", "ASS", "A$$"};

// A picture slot. pTexture may be used only while bit 0 of nFlags is set, because a picture that
// is absent or has no usable aspect leaves the slot empty.
typedef struct
{
    // Holds 11 characters and the terminator, which the names in the table below fill exactly.
    char szName[12];
    uint16_t nAspect;
    uint16_t nFlags; // bit 0 loaded
    TexDef_t* pTexture;
} InitialsAsset_t;

// clang-format off
static InitialsAsset_t _aAsset[INITIALS_NUM_ASSETS] = {
    {"T_WINI3_A10", 0, 0, nullptr}, {"T_WINI4_A10", 0, 0, nullptr}, // 0-3 the tyre's background
    {"T_WINI1_A10", 0, 0, nullptr}, {"T_WINI2_A10", 0, 0, nullptr},
    {"TW_HSBRDA10", 0, 0, nullptr},                                  // 4 board
    {"TW_BULB_A10", 0, 0, nullptr},                                  // 5 bulb border
    {"TW_SCBG_A10", 0, 0, nullptr}, {"TW_SCBG_A11", 0, 0, nullptr}, // 6-9 the board's background
    {"TW_SCBG_A12", 0, 0, nullptr}, {"TW_SCBG_A13", 0, 0, nullptr},
    {"TW_CHMP_A10", 0, 0, nullptr}, {"TW_CHMP_A11", 0, 0, nullptr}, // 10, 11 best race
    {"TW_LAPS_A10", 0, 0, nullptr}, {"TW_LAPS_A11", 0, 0, nullptr}, // 12, 13 best laps
    {"TW_HSPB_A10", 0, 0, nullptr},                                  // 14 flag points heading
    {"TW_HSPC_A10", 0, 0, nullptr},                                  // 15 derby points heading
    {"TW_WNGL_A10", 0, 0, nullptr}, {"TW_WNGR_A10", 0, 0, nullptr}, // 16, 17 wings
    {"TW_HSG1_A10", 0, 0, nullptr}, {"TW_HSG2_A10", 0, 0, nullptr}, // 18, 19 ornaments
};

// Title art of each display mode: asset, x, y, placed by its centre.
static const struct { int nAsset; float fX, fY; int bCentred; } _aTitleArt[4][3] = {
    {{10, 0.0f, 400.0f, 0},  {11, 256.0f, 400.0f, 0}, {-1, 0.0f, 0.0f, 0}},
    {{12, 0.0f, 400.0f, 0},  {13, 256.0f, 400.0f, 0}, {-1, 0.0f, 0.0f, 0}},
    {{16, 24.0f, 389.0f, 0}, {17, 360.0f, 389.0f, 0}, {14, 256.0f, 335.0f, 1}},
    {{16, 24.0f, 389.0f, 0}, {17, 360.0f, 389.0f, 0}, {15, 256.0f, 335.0f, 1}},
};
// clang-format on

static Camera_t _initials_Camera = {0,
                                    nullptr,
                                    {{0.0f, -48.6f, -9.66f}},
                                    nullptr,
                                    {{0.0f, 8.09f, 0.0f}},
                                    {{0.0f, 0.0f, 1.0f}},
                                    0.75f,
                                    0.1f,
                                    0.5f,
                                    0.5f,
                                    1.0f,
                                    0.0f,
                                    0};

// The mode's state.
static int _nRaceValue, _nLapTime, _nTable, _nTruck;
// Sampled at launch, and decides at the end whether the game state or the attract mode follows.
static int _bFreeRace;
static int _bCursor;
static int _nFrontSymbol;
static int _nSavedGroupMask;
// Parallel to _apszBanks. A bank that failed to load stays 0, so that cleanup unloads just what
// was loaded.
static int _abBankLoaded[3];
static void* _apLetter[INITIALS_NUM_SYMBOLS];
static void* _pTyre;
static Light_t _aLight[4]; // omni, spot A, spot B, spot C
static int _nLightAngle;
static int _nTyreAngle; // the tyre's last angle while entering
// Angle and visibility of the symbols in the last frame drawn while entering. The ending rolls
// these same symbols away from where they stood.
static uint16_t _anSymbolAngle[INITIALS_NUM_SYMBOLS];
static uint8_t _abSymbolShown[INITIALS_NUM_SYMBOLS];
static char _szMessage[16];
static GameText_t* _pCountdownText;
// Cleared by _initials_ForgetMusic through the sound callback, so the fade at the end does not
// touch a sound that is gone.
static Sound_t* _pMusic;
static Marquis_t* _pInitialsBoard;
static Marquis_t* _pBoardTitle;
// The lines are made when first needed and then reused. They are forgotten at launch and cleanup,
// as their memory does not outlast the mode's frames.
static Marquis_t* _apBoardRow[HIGHSCORE_NUM_ENTRIES];
static char _szBoardTitle[40];
static int _bBoardMirrored;
static int _nGapRow;
// Set while the two memory marks below are open, so that a second cleanup does not release them
// again.
static int _bFramesOpen;
static void* _pSysmemFrame;
static unsigned _nObsysFrame;
static int _bSendRace, _bSendLap;      // tables still being sent to the linked cabinets
static double _fSendStart, _fSendLast; // network clock at the first and the last send

// Symbols and the wheel
// ---------------------------------------------------------------------------------------------------------

char initials_SelectionToAscii(int symbol)
{
    return symbol >= 0 && symbol < INITIALS_NUM_SYMBOLS ? _SelectionToAscii[symbol] : 0;
}

// Position runs against the symbol index. At 0.73 the sum is 46 - 33.58 - 0.5 = 11.92, rounded up
// to 12, the M. Position 1.0 gives 0 and 0.0 gives 46, and the clamp keeps the result usable as an
// index.
int initials_FrontSymbol(float position)
{
    // The nearest symbol, a half rounding down.
    int s = (int)ceilf(46.0f - position * 46.0f - 0.5f);
    return s < 0 ? 0 : s > INITIALS_SYMBOL_END ? INITIALS_SYMBOL_END : s;
}

// Starts four symbols before the front one, so the nine drawn are centred on it: at 0.73, 12 - 4 =
// 8, and 8 to 16 are drawn. Near the ends the window stops at 0 or at 47 - 9 = 38, which keeps the
// caller's loop inside the symbol arrays.
int initials_FirstDrawnSymbol(float position)
{
    int first = (int)((1.0f - position) * 47.0f) - 4;
    if (first > INITIALS_NUM_SYMBOLS - INITIALS_DRAWN)
        first = INITIALS_NUM_SYMBOLS - INITIALS_DRAWN;
    return first < 0 ? 0 : first;
}

// Moves the position by one frame of wheel input and returns it within 0 to 1. Beyond the dead
// zone of 0.3 it runs at one of three speeds, and inside it the position is drawn to the nearest
// symbol. settled may be null, and is set to 1 when a symbol can be taken.
float initials_WheelStep(float position, float wheel, int* settled)
{
    float w = fabsf(wheel);
    int turning = 0;
    if (w > 0.3f)
    {
        // Three speeds: per call the position moves 0.0045, 0.0075 or 0.0105. A symbol spacing is
        // about 0.0217, so a symbol passes in about five calls at the slowest and two at the
        // fastest.
        float step = w < 0.5f ? 0.3f : w < 0.7f ? 0.5f : 0.7f;
        // A positive wheel lowers the position, which moves on to later symbols.
        if (wheel > 0.0f)
            step = -step;
        position += step * 0.015f;
        Initials_fForcePosition = step + 0.5f;
        turning = 1;
    }
    else
    {
        // Rounds to the nearest of the 46 steps. A position half way, such as 33.5 steps, goes up
        // to 34, which is symbol 12, the same one initials_FrontSymbol names, so easing never
        // pulls the wheel to another symbol than the one in front.
        float target = floorf(position * 46.0f + 0.5f) / 46.0f;
        // Closing a tenth of the distance per call would never quite arrive, so within a fifth of
        // a spacing the position jumps onto the symbol.
        if (fabsf(target - position) < 0.2f / 46.0f)
            position = target;
        else
            position += (target - position) / 10.0f;
        Initials_fForcePosition = 0.5f;
    }
    Initials_fForceStrength = 0.2f;
    // At either end the wheel counts as settled even while held over, so the first and the last
    // symbol can be taken without letting go.
    if (position <= 0.0f)
        position = 0.0f, turning = 0;
    if (position >= 1.0f)
        position = 1.0f, turning = 0;
    // Settled means not turning. It is already true while the position still eases towards its
    // symbol.
    if (settled)
        *settled = !turning;
    return position;
}

// Compares exactly three characters without a terminator and replaces a listed word with AAA in
// place. The caller's buffer must hold at least three characters.
void initials_Validate(char initials[3])
{
    for (const char* word : _apszWords)
        if (!memcmp(initials, word, 3))
        {
            memcpy(initials, "AAA", 3);
            return;
        }
}

// The EZ settings are shared by all callers of sound_PlayEZ, so they are reset before the sound to
// drop what others left and after it to leave nothing behind.
static void _initials_Play(uint32_t sample, int loops)
{
    sound_SetEZToDefaults();
    sound_PlayEZ(sample, 255, 128, 255, loops, nullptr);
    sound_SetEZToDefaults();
}

// The front symbol is worked out before the step, so it belongs to the position the previous call
// left. It ticks once when it changes, and _initials_TakeSymbol and the initials board both use
// it.
static void _initials_WorkSelectionWheel(int* settled)
{
    int front = initials_FrontSymbol(Initials_fWheelPosition);
    if (front != _nFrontSymbol)
        _initials_Play(INITIALS_TICK, 1);
    _nFrontSymbol = front;
    Initials_fWheelPosition =
        initials_WheelStep(Initials_fWheelPosition, Controls_InputState.fWheel, settled);
}

// Assets
// ---------------------------------------------------------------------------------------------------------

int initials_LoadAssets(void)
{
    // The result counts the pictures that can be drawn. A missing one is no failure, since the
    // drawing functions skip empty slots.
    int loaded = 0;
    for (InitialsAsset_t& a : _aAsset)
    {
        a.nFlags = 0;
        a.pTexture = nullptr;
        if (a.szName[0] != 'T' && a.szName[0] != 't')
            continue;
        // A picture the archive lacks is not drawn.
        TexDef_t* t = obsys_ObjectExists(a.szName) ? (TexDef_t*)obsys_Load(a.szName) : nullptr;
        if (!t)
            continue;
        // A texture whose proportions have no aspect code cannot be queued as a quad, so its slot
        // stays empty.
        a.nAspect = attract_AspectCode(t->nWidth, t->nHeight);
        if (a.nAspect == ATTRACT_ASPECT_NONE)
            continue;
        a.pTexture = t;
        a.nFlags = 1;
        loaded++;
    }
    return loaded;
}

// Gives -1 for an index out of range or an empty slot, which _initials_DrawTiled uses as its test
// for a drawable picture.
int initials_AssetAspect(int n)
{
    return n >= 0 && n < INITIALS_NUM_ASSETS && (_aAsset[n].nFlags & 1) ? _aAsset[n].nAspect : -1;
}

// Without centred, (x, y) is the top left corner, with y counted upwards. An index of -1 is
// accepted and draws nothing, which the unused places in _aTitleArt rely on.
void initials_DrawAsset(int n, float x, float y, float scale, int centred)
{
    if (n < 0 || n >= INITIALS_NUM_ASSETS || !(_aAsset[n].nFlags & 1))
        return;
    const InitialsAsset_t* a = &_aAsset[n];
    text_QueueQuad(x, y, a->pTexture, (float)a->pTexture->nWidth * scale, (float)a->pTexture->nHeight * scale,
                   a->nAspect, 0xFFFFFFu, 255, centred, 0);
    // The queue is flushed for this picture at once, so pictures appear in the order of the calls
    // and later ones cover earlier ones.
    text_DrawQueuedQuads();
}

// Draws a loaded picture at scale centred at (x, y) as tiles x tiles copies of itself.
static void _initials_DrawTiled(int n, float x, float y, float scale, int tiles)
{
    if (initials_AssetAspect(n) < 0)
        return;
    const TexDef_t* t = _aAsset[n].pTexture;
    const float w = (float)t->nWidth * scale, h = (float)t->nHeight * scale;
    // The tiles go from the top row down, each at scale / tiles. The bulb border at scale 8 with
    // 12 tiles draws 144 copies at two thirds of the picture's own size.
    for (int j = 0; j < tiles; j++)
        for (int i = 0; i < tiles; i++)
            initials_DrawAsset(n, x - w / 2 + w * (float)i / (float)tiles,
                               y + h / 2 - h * (float)j / (float)tiles, scale / (float)tiles, 0);
}

// Draws four consecutive pictures from first as one background: top left, top right, bottom left,
// bottom right, with corners 256 apart.
static void _initials_DrawQuarters(int first)
{
    static const float corners[4][2] = {{0.0f, 399.0f}, {256.0f, 399.0f}, {0.0f, 143.0f}, {256.0f, 143.0f}};
    for (int i = 0; i < 4; i++)
        initials_DrawAsset(first + i, corners[i][0], corners[i][1], 1.0f, 0);
}

// Loads the letters, sound banks and tyre, and sets up the lights. It returns 0 as soon as a
// letter or the tyre is missing and leaves what it loaded to initials_Cleanup. A missing sound
// bank is accepted.
static int _initials_LoadScene(void)
{
    for (int i = 0; i < INITIALS_NUM_SYMBOLS; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "GWWINIT%02dP0", i);
        _apLetter[i] = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
        if (!_apLetter[i])
            return 0;
    }
    for (int i = 0; i < 3; i++)
        _abBankLoaded[i] = sample_Load(_apszBanks[i]) > 0;
    _pTyre = obsys_ObjectExists("GWWWHEEL_P0") ? obsys_Load("GWWWHEEL_P0") : nullptr;
    if (!_pTyre)
        return 0;
    // The omni light is used throughout. Spot A pulses while entering, and spots B and C sweep
    // over the tread during the ending.
    light_InitOmniLight(&_aLight[0], 0.0f, 2.0f, 20.0f, 100.0f, 1.0f);
    light_SetColor(&_aLight[0], 1.0f, 1.0f, 1.0f);
    light_SetIntensity(&_aLight[0], 0.5f);
    light_InitSpotLight(&_aLight[1], 0.0f, 4.0f, -5.0f, 0.0f, 1.0f, 0.0f, 90.0f, 0.0f);
    light_SetColor(&_aLight[1], 1.0f, 0.0f, 0.0f);
    for (int i = 2; i < 4; i++)
    {
        light_InitSpotLight(&_aLight[i], 0.0f, 5.0f, -10.0f, 0.0f, 1.0f, 0.0f, 40.0f, 0.0f);
        light_SetColor(&_aLight[i], 1.0f, 1.0f, i == 2 ? 1.0f : 0.0f);
    }
    light_SetColor(&_aLight[3], 0.0f, 0.0f, 1.0f);
    return 1;
}

// The ending message in capitals; one that does not fit on the upper half of the tread is refused.
static int _initials_SetEndingMessage(const char* message)
{
    size_t n = strlen(message);
    if (n >= 15 || n * INITIALS_MESSAGE_SPACING > 0x8000)
        return 0;
    // Runs to n inclusive so that the terminator is copied too.
    for (size_t i = 0; i <= n; i++)
        _szMessage[i] = (char)toupper((unsigned char)message[i]);
    return 1;
}

// The leader board
// ---------------------------------------------------------------------------------------------------------

static Marquis_t* _initials_NewBoardLine(float top, float height, float letter)
{
    Vec3_t c[4] = {{{-100.8f, top, INITIALS_BOARD_DEPTH}},
                   {{92.2f, top, INITIALS_BOARD_DEPTH}},
                   {{92.2f, top - height, INITIALS_BOARD_DEPTH}},
                   {{-100.8f, top - height, INITIALS_BOARD_DEPTH}}};
    Marquis_t* m = marquis_New(c, letter, INITIALS_BOARD_LETTERS);
    if (m)
        marquis_Camspace(m);
    return m;
}

static void _initials_ShowLine(Marquis_t* m, const char* text)
{
    if (!m)
        return;
    // The text has to be set before the position, because the centring is worked out from the text
    // the marquis holds.
    marquis_SetText(m, text);
    marquis_SetPos(m, marquis_GetPosToCenter(m));
}

// Writes at most size - 1 characters and always a terminator, so size must be at least 1. A track
// out of range gives an empty title.
static void _initials_TrackTitle(int track, char* out, unsigned size)
{
    unsigned n = 0;
    if (track >= 0 && track < RACE_NUM_TRACKS)
    {
        const char* name = Tracks_aInfo[track].pszTrackName;
        for (unsigned i = 0; i < sizeof Tracks_aInfo[track].pszTrackName && name[i] && n + 1 < size; i++)
            out[n++] = (char)toupper((unsigned char)name[i]);
    }
    out[n] = '\0';
}

// Fills Initials_aszBoard and the marquis lines from one high-score table. attract_ExportHSOptions
// may swap the key and supply the title track and flags, so the table is fetched by key and not by
// the number passed in.
static void _initials_BuildHighScores(int table, int bLap)
{
    int key = table, title = -1, flags = 0;
    if (attract_ExportHSOptions(table, &key, &title, &flags) != 0)
    {
        // A table without an option row: its own key, titled by its track, points from the score tables on.
        key = table;
        // Tables come in groups of nine tracks: table 10 is titled by track 1.
        title = table % 9;
        flags = table >= HIGHSCORE_FIRST_SCORE_TABLE ? ATTRACT_HS_SCORE : 0;
    }
    HighScoreTable_t* t = bLap ? highscore_GetLapTimes(key) : highscore_GetTrackTimes(key);
    // Cleared before the null test, so that a missing table leaves an empty board and not the text
    // of an earlier one.
    memset(Initials_aszBoard, 0, sizeof Initials_aszBoard);
    if (!t)
        return;
    if (key == INITIALS_TABLE_SNAG)
        snprintf(_szBoardTitle, sizeof _szBoardTitle, "SNAG THE FLAG");
    else if (key == INITIALS_TABLE_DERBY)
        snprintf(_szBoardTitle, sizeof _szBoardTitle, "DEMOLITION DERBY");
    else if (key == INITIALS_TABLE_BOMBS)
        snprintf(_szBoardTitle, sizeof _szBoardTitle, "BOMBS AWAY");
    else
        _initials_TrackTitle(title, _szBoardTitle, sizeof _szBoardTitle);
    _bBoardMirrored = (flags & ATTRACT_HS_MIRRORED) != 0;
    float letter = (flags & ATTRACT_HS_SMALL_TITLE) ? 12.0f : 13.5f;
    // The letter size counts only when the line is made. A later call in the same mode reuses the
    // line with its first size.
    if (!_pBoardTitle)
        _pBoardTitle = _initials_NewBoardLine(62.0f, 20.0f, letter);
    _initials_ShowLine(_pBoardTitle, _szBoardTitle);
    snprintf(Initials_aszBoard[0], sizeof Initials_aszBoard[0], "%s", _szBoardTitle);
    const int score = (flags & ATTRACT_HS_SCORE) != 0;
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
    {
        // Rows are 15 apart, with their tops at 40, 25, 10 and so on down the board.
        if (!_apBoardRow[i])
            _apBoardRow[i] = _initials_NewBoardLine(40.0f - 15.0f * (float)i, 15.0f, 12.0f);
        const HighScoreEntry_t* e = &t->aHotTimes[i];
        char* line = Initials_aszBoard[i + 1];
        attract_FormatHSLine(line, sizeof Initials_aszBoard[i + 1], i + 1, e->aInitials, e->nTimeHundredths,
                             score);
        _initials_ShowLine(_apBoardRow[i], line);
    }
}

// Storing
// ---------------------------------------------------------------------------------------------------------

// The changed tables go to the linked cabinets for a quarter of a second on the network clock, again every
// 25 ms, a frame at a time beside the mode's other work: the frame that stores them does not wait for it.
static void _initials_SendTables(void)
{
    if (!_bSendRace && !_bSendLap)
        return;
    const double now = network_UpdateNetworkTimer();
    // When the network is off or the quarter second is over, both flags are cleared and later
    // calls return at once.
    if (!Network_bEnabled || now - _fSendStart >= INITIALS_SEND_SECONDS)
    {
        _bSendRace = _bSendLap = 0;
        return;
    }
    // A negative _fSendLast means nothing was sent yet, so the first send does not wait. With 0.25
    // seconds in all and 0.025 between sends, a table goes out ten times at most.
    if (_fSendLast >= 0.0 && now - _fSendLast < INITIALS_SEND_PERIOD)
        return;
    if (_bSendRace)
        gamenet_AnnounceHighScores(15, 1, _nTable, 0);
    if (_bSendLap)
        gamenet_AnnounceHighScores(15, 1, _nTable, 1);
    _fSendLast = now;
}

static void _initials_StartSending(int race, int lap)
{
    _bSendRace = race;
    _bSendLap = lap;
    // The start time has to be set before the call below, which measures the quarter second from
    // it and does the first send straight away.
    _fSendStart = network_UpdateNetworkTimer();
    _fSendLast = -1.0;
    _initials_SendTables();
}

// Stores the initials for the lap time and the race value, where zero means there is nothing to
// store, then writes the tables, starts the sending and builds the board. The flag set first makes
// a later launch reuse these initials without showing the wheel.
static void _initials_StoreResults(const char initials[3])
{
    Race_PlayerInfo.nFlags |= RACE_PLAYER_INITIALS;
    HighScoreEntry_t e;
    e.nTruckId = (uint8_t)_nTruck;
    memcpy(e.aInitials, initials, 3);
    // The lap goes first because the race overwrites the slot and display mode. When both are
    // stored the race result is what the board shows, matching the table chosen in the last line
    // of this function.
    if (_nLapTime)
    {
        memcpy(Race_PlayerInfo.aInitials, initials, 3);
        e.nTimeHundredths = (uint32_t)_nLapTime;
        Initials_nSlot = highscore_InsertBestLap(&e, _nTable);
        attract_SetHSDisplayInfo(_nTable, Initials_nSlot, 1);
        Initials_nDisplayMode = 1;
    }
    if (_nRaceValue)
    {
        memcpy(Race_PlayerInfo.aInitials, initials, 3);
        e.nTimeHundredths = (uint32_t)_nRaceValue;
        Initials_nSlot = highscore_InsertBestRace(&e, _nTable);
        attract_SetHSDisplayInfo(_nTable, Initials_nSlot, 0);
        // The bombs table has no heading of its own here and takes mode 0, the best race art.
        Initials_nDisplayMode = _nTable == INITIALS_TABLE_SNAG ? 2 : _nTable == INITIALS_TABLE_DERBY ? 3 : 0;
    }
    highscore_Write();
    Attract_nHighScoreTrackToXmit = _nTable;
    _initials_StartSending(_nRaceValue != 0, _nLapTime != 0);
    _initials_BuildHighScores(_nTable, _nRaceValue == 0);
}

// Ends the entry. It is reached by the end symbol, by the third letter and by running out of time,
// and moves the state to the ending before the results are stored.
static void _initials_AcceptInitials(void)
{
    initials_Validate(Initials_szInitials);
    // One or two letters are padded with spaces: after J and B the result is J, B, space. With
    // none taken the buffer is stored as it stands, which is AAA when nothing was entered.
    if (Initials_nLettersTaken == 1 || Initials_nLettersTaken == 2)
        for (int i = Initials_nLettersTaken; i < 3; i++)
            Initials_szInitials[i] = ' ';
    Initials_nEndingCountdown = INITIALS_ENDING;
    // From here the position measures the roll since the end of the entry. _initials_DrawTyre adds
    // it to the last angle, so starting from 0 keeps the tyre from jumping.
    Initials_fWheelPosition = 0.0f;
    _bCursor = 0;
    // The pointer is cleared right after the removal, because cleanup would otherwise remove the
    // same text again.
    if (_pCountdownText)
        text_gametext_RemoveString(_pCountdownText);
    _pCountdownText = nullptr;
    _initials_StoreResults(Initials_szInitials);
}

// Entering
// ---------------------------------------------------------------------------------------------------------

static void _initials_TakeSymbol(void)
{
    int symbol = _nFrontSymbol;
    if (symbol == INITIALS_SYMBOL_BACK)
    {
        if (Initials_nLettersTaken == 0)
            _initials_Play(INITIALS_NOTHING_TO_TAKE, 1);
        else
        {
            _initials_Play(INITIALS_ACCEPT, 1);
            Initials_nLettersTaken--;
        }
        Initials_nTimeLeft += INITIALS_BACK_FRAMES;
        return;
    }
    if (symbol == INITIALS_SYMBOL_END)
    {
        _initials_Play(INITIALS_END, 1);
        _initials_AcceptInitials();
        return;
    }
    // The index stays within 0 to 2, because the third letter accepts the entry just below and no
    // more symbols are taken.
    Initials_szInitials[Initials_nLettersTaken++] = _SelectionToAscii[symbol];
    _initials_Play(INITIALS_LETTER, 1);
    Initials_nTimeLeft += INITIALS_LETTER_FRAMES;
    if (Initials_nLettersTaken == 3)
    {
        _initials_Play(INITIALS_ACCEPT, 1);
        _initials_AcceptInitials();
    }
}

static void _initials_ShowTimeLeft(void)
{
    GameText_t* t = _pCountdownText;
    if (!t)
        return;
    // Whole seconds at 30 frames each, rounded down: 179 frames show as 5.
    text_gametext_SetText(t, "%d", Initials_nTimeLeft / 30);
    // The width changes with the digits, so the text is centred again after it is set.
    t->fX = (float)text_gametext_CalcXToCenter(t);
    // Red is tested first because a time below 120 is also below the yellow limit.
    if (Initials_nTimeLeft < INITIALS_BLINK_RED)
    {
        t->nFlags |= GAMETEXT_FLAG_PULSE | GAMETEXT_FLAG_BLINK;
        material_SetARGBf(&t->Color, 255.0f, 0.0f, 0.0f, 255.0f);
        t->nBlinkOn = t->nBlinkOff = 5;
    }
    else if (Initials_nTimeLeft < INITIALS_BLINK_YELLOW)
    {
        t->nFlags |= GAMETEXT_FLAG_PULSE | GAMETEXT_FLAG_BLINK;
        material_SetARGBf(&t->Color, 225.0f, 225.0f, 32.0f, 255.0f);
        t->nBlinkOn = 15;
        t->nBlinkOff = 5;
    }
}

// One frame of the entry: turn the wheel, take a press if the wheel is settled, then count the
// time down.
static void _initials_Enter(void)
{
    int settled = 0;
    _initials_WorkSelectionWheel(&settled);
    // Presses are taken every frame, so that one made while the wheel turns is not kept for later.
    unsigned presses = controls_Click(&Controls_InputState.nEdges, INITIALS_BUTTONS);
    if (settled && presses)
    {
        _initials_TakeSymbol();
        // The symbol may have accepted the entry. Going on would count the time down and could
        // accept and store it a second time.
        if (Initials_nEndingCountdown != INITIALS_ENTERING)
            return;
    }
    // Limits the time added by symbols before it is counted down, so quick presses cannot build up
    // more than the full allowance.
    if (Initials_nTimeLeft > INITIALS_MAX_FRAMES)
        Initials_nTimeLeft = INITIALS_MAX_FRAMES;
    Initials_nTimeLeft--;
    _initials_ShowTimeLeft();
    if (Initials_nTimeLeft <= 0)
    {
        _initials_Play(INITIALS_NOTHING_TO_TAKE, 1);
        _initials_AcceptInitials();
    }
}

void initials_Work(void)
{
    if (Initials_nEndingCountdown == INITIALS_ENTERING)
    {
        _initials_Enter();
        return;
    }
    // _initials_Master lowers the countdown. A button press there can jump past this value, and
    // then no praise is played and the same one stays next in the rotation.
    if (Initials_nEndingCountdown == INITIALS_PRAISE_AT)
    {
        _initials_Play(_anPraise[Initials_nPraise], 1);
        Initials_nPraise = (Initials_nPraise + 1) % 3;
    }
    // Rolls the tyre by 0.006 a call and stops at 0.2 after 34 calls. That is 0.2 * 161000 = 32200
    // units, just under half a turn, which takes the entered symbols to the far side and brings
    // the message round to the front.
    if (Initials_fWheelPosition < 0.2f)
    {
        Initials_fWheelPosition += 0.006f;
        if (Initials_fWheelPosition > 0.2f)
            Initials_fWheelPosition = 0.2f;
    }
}

// Drawing
// ---------------------------------------------------------------------------------------------------------

static void _initials_DrawLetter(int symbol, int angle)
{
    if (symbol < 0 || symbol >= INITIALS_NUM_SYMBOLS || !_apLetter[symbol])
        return;
    uint16_t a = (uint16_t)angle;
    if (!(a > 0xC000 || a < 0x4000))
        return; // only the upper half of the tread faces the camera
    Xfm_t at, scale;
    // Places the letter on the tread's circle around the tyre's centre: sine gives the sideways
    // offset and cosine the height towards the camera. Both pushed transforms are taken off
    // together at the end.
    xfm_Push(xfm_BuildRotY_XlatFromPoint(&at, a, INITIALS_TREAD * xmath_sin(a), 0.0f,
                                         INITIALS_TYRE_Z + INITIALS_TREAD * xmath_cos(a)));
    xfm_Push(xfm_BuildScale1(&scale, INITIALS_LETTER_SCALE));
    mesh3d_Draw((Mesh3d_t*)_apLetter[symbol], MESH3D_ALL_PLANES, 0);
    xfm_PopN(2);
}

static void _initials_DrawTyre(void)
{
    // The tyre turns by the same angle per position as the letters do, so they seem fixed to its
    // tread.
    const int turn = (int)(Initials_fWheelPosition * INITIALS_TURN);
    int tyre;
    if (Initials_nEndingCountdown == INITIALS_ENTERING)
    {
        tyre = _nTyreAngle = turn;
        memset(_abSymbolShown, 0, sizeof _abSymbolShown);
        // Puts the front symbol at angle 0. With the wheel at rest on symbol 12 the position is
        // 34/46 and the base about -42000, which 12 * 3500 cancels. Symbols 8 and 16 then stand at
        // about -14000 and 14000.
        const int base = -(int)((1.0f - Initials_fWheelPosition) * INITIALS_TURN);
        const int first = initials_FirstDrawnSymbol(Initials_fWheelPosition);
        for (int i = first; i < first + INITIALS_DRAWN; i++)
        {
            // A negative angle wraps here: -14000 becomes 51536, which is above 0xC000 and so
            // counts as visible.
            uint16_t a = (uint16_t)(base + INITIALS_SPACING * i);
            if (a > 0xC000 || a < 0x4000)
            {
                _anSymbolAngle[i] = a;
                _abSymbolShown[i] = 1;
                _initials_DrawLetter(i, a);
            }
        }
    }
    else
    {
        // The ending starts from the last angle of the entry and adds the roll. The symbols kept
        // from that frame move with it until _initials_DrawLetter drops them on the far side.
        tyre = _nTyreAngle + turn;
        for (int i = 0; i < INITIALS_NUM_SYMBOLS; i++)
            if (_abSymbolShown[i])
                _initials_DrawLetter(i, _anSymbolAngle[i] + turn);
        const int n = (int)strlen(_szMessage);
        for (int k = 0; k < n; k++)
        {
            const char* p = strchr(_SelectionToAscii, _szMessage[k]);
            // Characters that are not on the wheel leave a gap, and so do the last two symbols,
            // which are commands and not letters.
            if (_szMessage[k] == ' ' || !p || p - _SelectionToAscii > 44)
                continue;
            // Centres the message on the hidden half. Eight letters take 21000 units, leaving a
            // margin of 5884, so they start at 24893 to 43268. The full roll of 32200 brings them
            // to about -8443 to 9932 around the front.
            int a = (k + 1) * INITIALS_MESSAGE_SPACING + 0x4000 + (0x8000 - n * INITIALS_MESSAGE_SPACING) / 2;
            _initials_DrawLetter((int)(p - _SelectionToAscii), a + turn);
        }
    }
    if (!_pTyre)
        return;
    Xfm_t at;
    xfm_Push(xfm_BuildRotY_XlatFromPoint(&at, (uint16_t)tyre, 0.0f, 0.0f, INITIALS_TYRE_Z));
    mesh3d_Draw((Mesh3d_t*)_pTyre, MESH3D_ALL_PLANES, 0);
    xfm_Pop();
}

// While entering, the next place blinks the front symbol and the other places show the buffer, so
// letters not yet entered read A at first. After that the accepted initials blink as a whole,
// twice as fast.
static void _initials_DrawInitialsBoard(void)
{
    if (!_pInitialsBoard)
        return;
    char text[4] = "   ";
    if (Initials_nEndingCountdown == INITIALS_ENTERING)
    {
        for (int i = 0; i < 3; i++)
        {
            if (i == Initials_nLettersTaken)
                text[i] = (Gameloop_nFrameCounter & 8) ? _SelectionToAscii[_nFrontSymbol] : ' ';
            else
                text[i] = Initials_szInitials[i];
        }
    }
    else if (Gameloop_nFrameCounter & 4)
        memcpy(text, Initials_szInitials, 3);
    else
        text[0] = '\0';
    _initials_ShowLine(_pInitialsBoard, text);
    marquis_Draw(_pInitialsBoard);
}

// Draws the entry and ending scene. It changes the ambient light and opens a light frame, and both
// are put back before it returns so that other drawing is not affected.
static void _initials_DrawScene(void)
{
    gutil_ClearFrameBuffer3(0, 0, 0);
    // The background leaves the depth buffer clear, so that the tyre and the letters are drawn over it.
    const int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    _initials_DrawQuarters(0);
    gutil_ZbufferSetState(depth);
    Mesh3dAmbient_t ambient, ambient2;
    mesh3d_GetAmbientLightState(&ambient);
    mesh3d_GetAmbientLightState2(&ambient2);
    mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 0.15f);
    mesh3d_SetAmbientLight2(1.0f, 1.0f, 1.0f, 0.15f);
    uint32_t frame = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    mesh3d_AddLight(&_aLight[0]);
    if (Initials_nEndingCountdown == INITIALS_ENTERING)
    {
        // A sixteenth of a circle per call, so the spot goes from dark to full and back in 16
        // calls.
        _nLightAngle += 4096;
        light_SetIntensity(&_aLight[1], (xmath_sin(_nLightAngle & 0xFFFF) + 1.0f) / 2.0f);
        mesh3d_AddLight(&_aLight[1]);
    }
    else
    {
        _nLightAngle += 2048;
        // b runs backwards at twice the speed of a, so the two spots sweep in opposite directions,
        // one turn in 32 calls and the other in 16.
        int a = _nLightAngle & 0xFFFF, b = (0xFFFF - 2 * a) & 0xFFFF;
        light_SetSpotLightTarget(&_aLight[2], 10.092f * xmath_sin(a), 0.0f, -10.0f + 10.092f * xmath_cos(a));
        light_SetSpotLightTarget(&_aLight[3], 5.046f * xmath_sin(b), 0.0f, -10.0f + 5.046f * xmath_cos(b));
        mesh3d_AddLight(&_aLight[2]);
        mesh3d_AddLight(&_aLight[3]);
    }
    _initials_DrawInitialsBoard();
    _initials_DrawTyre();
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
    mesh3d_SetAmbientLightState2(&ambient2);
}

// Draws the leader board from the background forwards: bulbs, then the board picture over them,
// the ornaments, and last the text lines.
static void _initials_DrawBoard(void)
{
    gutil_ClearFrameBuffer3(0, 0, 0);
    _initials_DrawQuarters(6);
    if (Initials_nDisplayMode >= 0 && Initials_nDisplayMode < 4)
        for (const auto& art : _aTitleArt[Initials_nDisplayMode])
            initials_DrawAsset(art.nAsset, art.fX, art.fY, 1.0f, art.bCentred);
    _initials_DrawTiled(5, 256.0f, 155.0f, 8.0f, INITIALS_BULB_TILES);
    initials_DrawAsset(4, 256.0f, 155.0f, 1.0f, 1);
    initials_DrawAsset(18, 64.0f, 155.0f, 1.0f, 1);
    initials_DrawAsset(19, 448.0f, 155.0f, 1.0f, 1);
    // Without a title line no board was built, and the pictures are shown alone.
    if (!_pBoardTitle)
        return;
    if (_bBoardMirrored)
        _initials_ShowLine(_pBoardTitle, (Gameloop_nFrameCounter & 32) ? _szBoardTitle : "MIRRORED");
    marquis_Draw(_pBoardTitle);
    int skip;
    // With a new entry its row is left out for 8 frames of every 16, so it blinks.
    if (Initials_nSlot >= 0)
        skip = (Gameloop_nFrameCounter & 8) ? -1 : Initials_nSlot;
    else
    {
        // With no new entry one missing row moves down the board every fourth frame and starts
        // again at the top.
        if (Gameloop_nFrameCounter % 4 == 0)
            _nGapRow = (_nGapRow + 1) % HIGHSCORE_NUM_ENTRIES;
        skip = _nGapRow;
    }
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
        if (i != skip && _apBoardRow[i])
            marquis_Draw(_apBoardRow[i]);
}

void initials_Draw(void)
{
    // Entering is tested by itself because it is a state and not a place on the countdown. The
    // board takes over when the countdown reaches INITIALS_BOARD.
    if (Initials_nEndingCountdown == INITIALS_ENTERING || Initials_nEndingCountdown > INITIALS_BOARD)
        _initials_DrawScene();
    else
        _initials_DrawBoard();
}

// The mode's life
// ---------------------------------------------------------------------------------------------------------

void initials_ForgetAssets(void)
{
    for (InitialsAsset_t& a : _aAsset)
        a.nFlags = 0, a.pTexture = nullptr;
}

int initials_ModuleInit(void)
{
    memcpy(Initials_szInitials, "AAA", 4);
    initials_ForgetAssets();
    memset(_apLetter, 0, sizeof _apLetter);
    _pTyre = nullptr;
    _bFramesOpen = 0; // a game closed during initials entry left marks of its own arena
    Initials_nPraise = 0;
    Initials_nEndingCountdown = INITIALS_ENTERING;
    _bSendRace = _bSendLap = 0;
    return 1;
}

// Sound callback for the music. The comparison keeps another sound from clearing the pointer.
static int _initials_ForgetMusic(Sound_t* sound)
{
    if (sound == _pMusic)
        _pMusic = nullptr;
    return 0;
}

// Ends the mode, and also serves a launch that failed halfway. Sounds are stopped before their
// banks are unloaded, and pointers are forgotten before the memory they point to is released.
void initials_Cleanup(void)
{
    sound_KillSoundsByGroupMask(INITIALS_GROUP, 0);
    // Puts back the mask saved by initials_Launch, which therefore has to save it before any step
    // that can lead here.
    Sound_PlayEZDefaultGroupMask = _nSavedGroupMask;
    for (int i = 0; i < 3; i++)
        if (_abBankLoaded[i])
            sample_Unload(_apszBanks[i]);
    memset(_abBankLoaded, 0, sizeof _abBankLoaded);
    Initials_fForcePosition = 0.5f;
    Initials_fForceStrength = 0.25f;
    // The master process is created under a class of its own, so it can still launch the next mode
    // after this call.
    mproc_KillAll(INITIALS_CLASS, INITIALS_CLASS);
    if (_pCountdownText)
        text_gametext_RemoveString(_pCountdownText);
    _pCountdownText = nullptr;
    _pInitialsBoard = _pBoardTitle = nullptr;
    memset(_apBoardRow, 0, sizeof _apBoardRow);
    _pMusic = nullptr;
    _bSendRace = _bSendLap = 0;
    memset(_apLetter, 0, sizeof _apLetter);
    _pTyre = nullptr;
    initials_ForgetAssets();
    if (_bFramesOpen)
    {
        // The frames are released in the reverse of the order in which initials_Launch opened
        // them.
        obsys_ReleaseFrame(_nObsysFrame);
        sysmem_fReleaseFrame(_pSysmemFrame);
        _bFramesOpen = 0;
    }
}

// Runs the ending by counting down and starting a fade at each mark. While entering it returns
// before reading the buttons, which leaves the presses to _initials_Enter.
static void _initials_Master(void)
{
    if (Initials_nEndingCountdown == INITIALS_ENTERING)
        return;
    int n = Initials_nEndingCountdown - 1;
    // A press skips to the next mark and lands on it exactly, so the equality tests below still
    // start its fade. From 200 it goes to 170, the next press to INITIALS_BOARD, then to 30. From
    // 30 down a press changes nothing.
    if (controls_Click(&Controls_InputState.nEdges, INITIALS_BUTTONS))
        n = n > INITIALS_FADE_OUT_AT    ? INITIALS_FADE_OUT_AT
            : n > INITIALS_BOARD        ? INITIALS_BOARD
            : n > INITIALS_LAST_FADE_AT ? INITIALS_LAST_FADE_AT
                                        : n;
    Initials_nEndingCountdown = n;
    if (n == INITIALS_FADE_OUT_AT)
        camera_FadeOut(INITIALS_FADE);
    else if (n == INITIALS_BOARD)
        camera_FadeIn(INITIALS_FADE);
    else if (n == INITIALS_LAST_FADE_AT)
    {
        camera_FadeOut(INITIALS_LAST_FADE_AT);
        if (_pMusic)
        {
            // One frame shorter than the picture's fade, so the music has stopped before cleanup
            // comes at zero.
            SoundModifier_t* fade = sound_Fade(_pMusic, 0.0f, INITIALS_LAST_FADE_AT - 1);
            if (fade)
                fade->nFlags |= SOUND_MODIFIER_STOP_AT_END;
        }
    }
    else if (n <= 0)
    {
        // The mode is torn down before the next one is launched, and this process ends itself last
        // because nothing after that call should run.
        initials_Cleanup();
        if (_bFreeRace)
            wrapper_Launch(WRAPPER_STATE_GAME);
        else
            attract_Launch(ATTRACT_MODE_CONTINUE, 0);
        mproc_Suicide();
    }
}

// First step of the process made by initials_Launch: it fills the draw and game lists, then sleeps
// and carries on as _initials_Master.
static void _initials_InitProc(void)
{
    mproc_Create(&Mproc_pDrawList, initials_Draw, INITIALS_CLASS);
    mproc_Create(&Mproc_pDrawList, camera_DrawWorld, INITIALS_CLASS);
    mproc_Create(&Mproc_pDrawList, initials_Work, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, sound_Work, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, text_gametext_Work, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, camera_Work, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, clock_Update, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, _initials_SendTables, INITIALS_CLASS);
    mproc_Create(&Mproc_pGameList, gamenet_Work, INITIALS_CLASS);
    clock_StartClock();
    mproc_Sleep(_initials_Master, 1);
}

// Resets the entry to its start, on symbol 12 with the full time, then starts the music and makes
// the initials board. The letters and lights must be loaded already.
static void _initials_StartEntry(void)
{
    Initials_fWheelPosition = INITIALS_START_POSITION;
    _nFrontSymbol = initials_FrontSymbol(INITIALS_START_POSITION);
    _bCursor = 1;
    Initials_nLettersTaken = 0;
    Initials_nTimeLeft = INITIALS_MAX_FRAMES;
    Initials_nSlot = -1;
    camera_SetFadeLevel(255);
    camera_FadeIn(INITIALS_FADE);
    memcpy(Initials_szInitials, "AAA", 4);
    sound_SetEZToDefaults();
    // These settings apply to the next sound_PlayEZ, so they stand between the two resets and
    // reach the music alone.
    sound_PlayEZ_SysvolCategory = 3;
    sound_PlayEZ_pCallbackFunc = _initials_ForgetMusic;
    _pMusic = sound_PlayEZ(INITIALS_MUSIC, 255, 128, 255, 0, nullptr);
    sound_SetEZToDefaults();
    _initials_SetEndingMessage("AWESOME!");
    Vec3_t c[4] = {{{-7.84474f, 1.99f, 20.0f}},
                   {{7.63726f, 1.99f, 20.0f}},
                   {{7.63726f, -3.01f, 20.0f}},
                   {{-7.84474f, -3.01f, 20.0f}}};
    _pInitialsBoard = marquis_New(c, 3.0f, 10);
    if (_pInitialsBoard)
        marquis_Camspace(_pInitialsBoard);
    Initials_fForcePosition = 0.5f;
    Initials_fForceStrength = 0.2f;
}

// 1 when the archive holds every letter and the tyre.
static int _initials_SceneInArchive(void)
{
    for (int i = 0; i < INITIALS_NUM_SYMBOLS; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "GWWINIT%02dP0", i);
        if (!obsys_ObjectExists(name))
            return 0;
    }
    return obsys_ObjectExists("GWWWHEEL_P0");
}

// Starts the mode and returns 1, or 0 when the entry cannot be shown. A zero raceValue or lapTime
// means that result has no place to be stored. With initials already known from this game the
// wheel is left out.
int initials_Launch(int raceValue, int lapTime, int tableIndex, int truck)
{
    // An entry that cannot be shown is refused before anything changes: race control goes on without it.
    if (!(Race_PlayerInfo.nFlags & RACE_PLAYER_INITIALS) && !_initials_SceneInArchive())
        return 0;
    _nRaceValue = raceValue;
    _nLapTime = lapTime;
    _nTable = tableIndex;
    _nTruck = truck;
    _bFreeRace = race_CheckForFreeRace();
    _nSavedGroupMask = Sound_PlayEZDefaultGroupMask;
    const int known = (Race_PlayerInfo.nFlags & RACE_PLAYER_INITIALS) != 0;
    Initials_nEndingCountdown = known ? INITIALS_BOARD : INITIALS_ENTERING;
    Initials_nSlot = -1;
    Initials_nDisplayMode = 0;

    if (Race_Hooks.pfnResetSystems)
        Race_Hooks.pfnResetSystems();
    // Pointers of an earlier run are dropped before the new frames are opened, so the lines are
    // made afresh in the new memory.
    _pCountdownText = nullptr;
    _pInitialsBoard = _pBoardTitle = nullptr;
    memset(_apBoardRow, 0, sizeof _apBoardRow);
    // What the mode loads from here on lies inside these two frames and goes away in one step at
    // cleanup.
    _pSysmemFrame = sysmem_StartFrame();
    _nObsysFrame = obsys_StartFrame();
    _bFramesOpen = 1;
    initials_LoadAssets();
    viewport_InitToFullScreen(INITIALS_ZFAR, INITIALS_FOV);
    scissor_SetToViewport();
    camera_SetFadeLevel(0);
    camera_SetCamera(&_initials_Camera);

    if (known)
    {
        // The initials of this game's first entry: stored at once, straight to the leader board.
        char initials[3];
        // A local copy is passed because _initials_StoreResults copies the initials back into
        // Race_PlayerInfo, and source and target must not be the same memory.
        memcpy(initials, Race_PlayerInfo.aInitials, 3);
        memcpy(Initials_szInitials, initials, 3);
        _initials_StoreResults(initials);
        // The countdown starts at INITIALS_BOARD here and is lowered before it is compared, so the
        // master never starts this fade in and it is done now.
        camera_SetFadeLevel(255);
        camera_FadeIn(INITIALS_FADE);
    }
    else
    {
        // The names were found earlier but loading can still fail. Cleanup then undoes the frames
        // and the banks, and the caller gets 0.
        if (!_initials_LoadScene())
        {
            initials_Cleanup();
            return 0;
        }
        text_gametext_SetEZDefaults();
        Text_EZDefaults.fScale = 0.7f;
        material_SetARGBf(&Text_EZDefaults.Color, 255.0f, 255.0f, 255.0f, 255.0f);
        // Under the screen's title, clear of the initials board and the tyre.
        _pCountdownText = text_gametext_AddStringEZ("15", 0.0f, INITIALS_COUNTDOWN_Y);
        text_gametext_SetEZDefaults();
        // The text may be missing when it could not be added. The entry still runs its time limit,
        // just without showing it.
        if (_pCountdownText)
            _pCountdownText->fX = (float)text_gametext_CalcXToCenter(_pCountdownText);
        _initials_StartEntry();
    }
    if (Network_bEnabled)
    {
        gamenet_ClearRace();
        gamenet_SetState(GAMENET_INITIALS);
    }
    sound_SetSysinfoProfile(4);
    sound_SetBlockMask(-1);
    // Sounds played from now on carry this group, which is how cleanup stops them together.
    Sound_PlayEZDefaultGroupMask = INITIALS_GROUP;
    mproc_Create(&Mproc_pSystemList, _initials_InitProc, INITIALS_MASTER_CLASS);
    return 1;
}
