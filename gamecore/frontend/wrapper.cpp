// The selection screens' states and their game, track, truck and transmission screens.
//
// Selection screens: the launch, the screen states, the wheel to choice with its detents, the time-outs, and
// the game, track, truck and transmission screens with their bulbs, caution text and flames.
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/frontend/announce.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

#define WRAPPER_ZFAR 12000.0f
#define WRAPPER_FOV 14563
#define WRAPPER_GAME_SECONDS 25
#define WRAPPER_TRANNY_SECONDS 15
#define WRAPPER_VOICE_FRAMES 120
#define WRAPPER_TEASER_FRAMES 170
// The doors move 0.05 of their travel a frame, so 20 frames cover exactly 1.0. Changing this count
// means changing the 0.05 factors in _SelectTruck and _SelectTranny with it.
#define WRAPPER_DOOR_FRAMES 20
#define WRAPPER_TRANNY_Z                                                                                     \
    213.0f // the transmission screen's truck: its targets x -80 and 80 stand under the arrows
#define WRAPPER_PHRASE_CAUTION 59
#define WRAPPER_PHRASE_RISKY 60
#define WRAPPER_PHRASE_WAITING 61
#define WRAPPER_GREETING 0x63E151FAu
#define WRAPPER_GAME_VOICE 0x052141F7u
#define WRAPPER_TRACK_VOICE 0x4C12D691u
#define WRAPPER_TRUCK_VOICE 0xF548E3DEu
#define WRAPPER_DOORS_SOUND 0x42CF990Au
#define WRAPPER_TRANNY_SOUND 0x967EBA6Eu
#define WRAPPER_AUTOMATIC_VOICE 0x7D36E788u
#define WRAPPER_MANUAL_VOICE 0xC97CC3BEu
// The per-frame read and _wrapper_DropConfirms share this mask, so the presses dropped at a change
// of screen are the same ones that would have confirmed.
#define WRAPPER_CONFIRM_MASK (CONTROLS_THROTTLE_PRESSED | 0x800u | 0x1000u)

// The module's state and the start values it is put back to at each game start.
WrapperGame_t Wrapper_Game;
// Assigned over Wrapper_Game as a whole by wrapper_ModuleInit, which is how a new game gets its
// start values.
static const WrapperGame_t Wrapper_GameStart = {};

// These names are references into Wrapper_Game, so one assignment of the structure resets them
// all. State added as a separate static variable would survive that reset and carry over into the
// next game.
int& Wrapper_nState = Wrapper_Game.nState;
int& Wrapper_nGameSelected = Wrapper_Game.nGameSelected;
int& Wrapper_nTrackSelected = Wrapper_Game.nTrackSelected;
int& Wrapper_nTruckSelected = Wrapper_Game.nTruckSelected;
int& Wrapper_bAutomatic = Wrapper_Game.bAutomatic;
int& Wrapper_bNoAi = Wrapper_Game.bNoAi;
int& Wrapper_bNoCatchup = Wrapper_Game.bNoCatchup;
int& Wrapper_bNoNitro = Wrapper_Game.bNoNitro;

// clang-format off
const AltgameMenuRow_t Wrapper_aAltgameMenu[WRAPPER_NUM_GAMES] = {
    // large   x       y       z     game type          announcer     button
    {16, 137.0f, 206.0f, 0.0f, RACE_GAME_DERBY,         0x32331F47u, 19},
    {17, 260.0f, 237.0f, 0.0f, RACE_GAME_RACE,          0x06B2FCD0u, 20},
    {18, 376.0f, 206.0f, 0.0f, RACE_GAME_SNAG_THE_FLAG, 0x85BF3E66u, 21},
};
// The three description phrases of each game row.
static const int _wrapper_anGamePhrases[WRAPPER_NUM_GAMES][3] = {{71, 72, 73}, {65, 66, 67}, {68, 69, 70}};
// Name plate of tracks 0..7 (their mirrors 9..16 too).
static const int _wrapper_anTrackName[8] = {114, 108, 107, 109, 111, 110, 112, 113};
// clang-format on

static const uint8_t _wrapper_aRed[4] = {4, 4, 220, 255};
// The bytes run blue, green, red, alpha: 4, 240, 240 gives yellow, and 0, 0, 255 below gives red.
static const uint8_t _wrapper_aYellow[4] = {4, 240, 240, 255};
static const uint8_t _wrapper_aGreen[4] = {4, 220, 4, 255};
static const uint8_t _wrapper_aGlowRed[4] = {0, 0, 255, 255};

// Frames during which confirms are refused. wrapper_Draw lowers it once a frame and
// _wrapper_LockedOut once more, so a lock-out of 4 goes 4, 2, 0 and refuses two frames, not four.
static int& _wrapper_nLockout = Wrapper_Game.nLockout;
static int& _wrapper_nFrame = Wrapper_Game.nFrame;
int& Wrapper_nCursor = Wrapper_Game.nCursor;
int& Wrapper_nChosen = Wrapper_Game.nChosen;
static int& _wrapper_bConfirm = Wrapper_Game.bConfirm;
// The entry a time-out takes on the track and truck screens: the last selectable one the cursor
// stood on, or -1 when there was none.
static int& _wrapper_nDefault = Wrapper_Game.nDefault;
static float& _wrapper_fWheelSmooth = Wrapper_Game.fWheelSmooth;
static float& _wrapper_fWheelRaw = Wrapper_Game.fWheelRaw;
int& Wrapper_nNumSelections = Wrapper_Game.nNumSelections;
int& Wrapper_nMirroredTrack = Wrapper_Game.nMirroredTrack;
int& Wrapper_nSteeringStrength = Wrapper_Game.nSteeringStrength;
int& Wrapper_nAssertedGame = Wrapper_Game.nAssertedGame;
int& Wrapper_nAssertedTrack = Wrapper_Game.nAssertedTrack;
int& Wrapper_bLoading = Wrapper_Game.bLoading;
static GameText_t*& _wrapper_pTimeoutText = Wrapper_Game.pTimeoutText;
static GameText_t*& _wrapper_pWaitingText = Wrapper_Game.pWaitingText;

static GameText_t* (&_wrapper_apDescription)[3] = Wrapper_Game.apDescription;
static GameText_t*& _wrapper_pCautionText = Wrapper_Game.pCautionText;
// The cursor of the frame before, or -1 on a new screen, which keeps the first frame from sounding
// a move.
static int& _wrapper_nPrevCursor = Wrapper_Game.nPrevCursor;
// Frames left before the confirmed screen gives way to the next one; 0 while no choice has been
// made.
static int& _wrapper_nLeaving = Wrapper_Game.nLeaving;
static int& _wrapper_bFromLink = Wrapper_Game.bFromLink;
static double& _wrapper_fDeadline = Wrapper_Game.fDeadline;
// Seconds left while the timer is held, or -1 while it runs. Zero is a valid held value, so tests
// must compare with 0 and not just check for non-zero.
static double& _wrapper_fSuspended = Wrapper_Game.fSuspended;
static int& _wrapper_bTimeoutFired = Wrapper_Game.bTimeoutFired;
// Door frames left. The truck screen counts them down while the doors close, the transmission
// screen while they open again.
static int& _wrapper_nDoors = Wrapper_Game.nDoors;
static int& _wrapper_nVoiceCountdown = Wrapper_Game.nVoiceCountdown;
// The rating whose caution is now shown, or -1 for none; _wrapper_SetCaution compares against it
// to act on changes alone.
static int& _wrapper_nCaution = Wrapper_Game.nCaution;
static Sound_t*& _wrapper_pCautionSound = Wrapper_Game.pCautionSound;
static int& _wrapper_nFlameSteps = Wrapper_Game.nFlameSteps;
static int& _wrapper_nBulbCounter = Wrapper_Game.nBulbCounter;
static float& _wrapper_fMirrorScale = Wrapper_Game.fMirrorScale;
static int& _wrapper_nTruckAngle = Wrapper_Game.nTruckAngle;
// The model of the confirmed truck, kept for the transmission screen, which no longer looks at the
// truck menu; -1 draws no truck.
static int& _wrapper_nKeptModel = Wrapper_Game.nKeptModel;
static float& _wrapper_fTrannyX = Wrapper_Game.fTrannyX;
static float& _wrapper_fTrannyTarget = Wrapper_Game.fTrannyTarget;
static int& _wrapper_bTrannyConfirmed = Wrapper_Game.bTrannyConfirmed;
static double& _wrapper_fClock = Wrapper_Game.fClock;
static uint64_t& _wrapper_nLastStamp = Wrapper_Game.nLastStamp;
static int& _wrapper_bClockStarted = Wrapper_Game.bClockStarted;
// Not part of Wrapper_Game, so the assignment in wrapper_ModuleInit does not put it back to these
// values.
static Camera_t _wrapper_Camera = {0,
                                   nullptr,
                                   {{0.0f, 0.0f, 0.0f}},
                                   nullptr,
                                   {{0.0f, 0.0f, 1.0f}},
                                   {{0.0f, 1.0f, 0.0f}},
                                   0.75f,
                                   0.75f,
                                   0.5f,
                                   0.5f,
                                   1.0f,
                                   0.0f,
                                   0};

static int _NetworkOn(void)
{
    return Network_bEnabled != 0;
}

// A missing phrase becomes an empty string, so callers can hand the result straight to a "%s"
// format.
static const char* _Phrase(int n)
{
    const char* const* p = stringtab_GetPhrase((unsigned)n);
    return p && *p ? *p : "";
}

// Clock and time-out
// ---------------------------------------------------------------------------------------------------------

double wrapper_Seconds(void)
{
    unsigned hi = 0, lo = 0;
    cpuTimeStamp(&hi, &lo);
    uint64_t now = ((uint64_t)hi << 32) | lo;
    // The first call takes the current stamp as its starting point, so the time the counter ran
    // before it is not added.
    if (!_wrapper_bClockStarted)
    {
        _wrapper_bClockStarted = 1;
        _wrapper_nLastStamp = now;
    }
    // A counter that restarted (a reset processor, a restarted simulation) adds nothing: the seconds
    // never go backwards.
    if (now > _wrapper_nLastStamp)
    {
        // When the clock rate is unknown (0), 400 MHz is assumed, which also avoids a division by
        // zero. At that rate 4,000,000 counts add 0.01 seconds.
        double perClock = HardwareCaps_Data.nClock ? 1.0 / (double)HardwareCaps_Data.nClock : 1.0 / 400e6;
        _wrapper_fClock += (double)(now - _wrapper_nLastStamp) * perClock;
    }
    // Stored after a backward jump too, so counting goes on from the restarted counter at the next
    // call.
    _wrapper_nLastStamp = now;
    return _wrapper_fClock;
}

// The deadline is counted from the whole second already begun. At 10.7 seconds a time-out of 25
// ends at 35.0, so 24.3 seconds are left and the counter starts at 24. Setting a time-out also
// ends a suspension and lets the truck screen's one-time default pick fire again.
static void _wrapper_SetTimeout(int seconds)
{
    _wrapper_fDeadline = std::floor(wrapper_Seconds()) + seconds;
    _wrapper_fSuspended = -1.0;
    _wrapper_bTimeoutFired = 0;
}

static int _wrapper_Remainder(void)
{
    double left = _wrapper_fSuspended >= 0.0 ? _wrapper_fSuspended : _wrapper_fDeadline - wrapper_Seconds();
    return (int)std::floor(left);
}

void wrapper_SuspendTimer(int suspend)
{
    // The time left is kept to the fraction, so the screen goes on with the same remainder.
    if (suspend)
    {
        // A second suspend in a row keeps the remainder of the first.
        if (_wrapper_fSuspended < 0.0)
        {
            double left = _wrapper_fDeadline - wrapper_Seconds();
            // An overdue timer is held at 0, because a negative value would mean that the timer is
            // running.
            _wrapper_fSuspended = left > 0.0 ? left : 0.0;
        }
    }
    else if (_wrapper_fSuspended >= 0.0)
    {
        // Moves the deadline instead of the clock: 7.4 seconds held and resumed at 100.0 give a
        // deadline of 107.4.
        _wrapper_fDeadline = wrapper_Seconds() + _wrapper_fSuspended;
        _wrapper_fSuspended = -1.0;
    }
}

// Returns the remainder even when show is 0 or the text could not be made, so a screen's time-out
// does not depend on the display. The counter sleeps once the remainder is negative and blinks
// during its last five values, 4 to 0.
int wrapper_TimeoutCounter(float y, int show)
{
    int r = _wrapper_Remainder();
    GameText_t* t = _wrapper_pTimeoutText;
    if (t)
    {
        if (show && r >= 0)
        {
            // Held to two digits; the position is worked out after the text is set because it
            // depends on the new text.
            text_gametext_SetText(t, "%02d", r > 99 ? 99 : r);
            t->fX = (float)text_gametext_CalcXToCenter(t);
            t->fY = y;
            if (r < 5)
                t->nFlags |= GAMETEXT_FLAG_BLINK;
            else
                t->nFlags &= ~(uint32_t)GAMETEXT_FLAG_BLINK;
            text_gametext_WakeString(t);
        }
        else
            text_gametext_SleepString(t);
    }
    return r;
}

// Wheel to choice
// ---------------------------------------------------------------------------------------------------------

static void _UpdateSelectionControls(void)
{
    // Turns the wheel into a place from 0 to 1 and derives two indices from it: the cursor from a
    // smoothed copy, the choice from the raw value. The screens call this through wrapper_Draw
    // before they draw, so the cursor, choice and confirm they see belong to the same frame.
    controls_CheckControls();
    float u = (Controls_InputState.fWheel.load() + 1.0f) / 2.0f;
    // Written as a negated comparison so that a value that is not a number also ends up as 0.
    if (!(u >= 0.0f))
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    _wrapper_fWheelRaw = u;
    // One detent per choice, in the middle of the choice's own slot of the wheel, counted over every choice
    // the wheel spreads over, a locked one too. (At (k + 1) / (n + 1) of n selectable choices a detent stood
    // on a slot's border when a choice was locked, and within the servo's dead band of it at the ends: a
    // wheel let go could rest in the neighbouring choice.)
    int n = Wrapper_nNumSelections;
    if (n > 0)
    {
        // With three choices and the wheel in the middle, trunc(1.5) is slot 1 and the detent
        // stands at 1.5 / 3 = 0.5. With the wheel at its right end trunc gives 3, which is limited
        // to slot 2, with its detent at 2.5 / 3 = 0.83.
        const float slot = std::fmin(std::trunc((float)n * u), (float)(n - 1));
        ffbnew_SetFFBPosition((slot + 0.5f) / (float)n, 0.3f);
    }
    // The smoothed place jumps to the wheel when it is within 0.1; otherwise it moves 0.1 towards
    // it and then a tenth of what remains. From 0.5 with the wheel at 1.0 it goes to 0.6 and then
    // 0.64.
    float s = _wrapper_fWheelSmooth;
    if (std::fabs(u - s) < 0.1f)
        s = u;
    else
        s += u > s ? 0.1f : -0.1f;
    s += 0.1f * (u - s);
    _wrapper_fWheelSmooth = s;
    int N = Wrapper_nNumSelections > 0 ? Wrapper_nNumSelections : 1;
    // For three choices, a smoothed place of 0.64 puts the cursor on 1 while a wheel at 1.0
    // already chooses 2. A confirm therefore takes where the wheel is, not where the cursor has
    // got to. The limits below matter at 1.0, where the product equals N.
    int cursor = (int)((float)N * s), chosen = (int)((float)N * u);
    Wrapper_nCursor = cursor < 0 ? 0 : cursor > N - 1 ? N - 1 : cursor;
    Wrapper_nChosen = chosen < 0 ? 0 : chosen > N - 1 ? N - 1 : chosen;
    _wrapper_bConfirm = controls_Click(&Controls_InputState.nEdges, WRAPPER_CONFIRM_MASK) != 0;
}

// While the lock-out runs the screen lowers it once more and refuses confirms; 1 when refused.
static int _wrapper_LockedOut(void)
{
    // Lowers the count as a side effect, so a screen must call it at most once a frame; clearing
    // the confirm flag here keeps later code in the same frame from acting on it.
    if (_wrapper_nLockout > 0)
    {
        _wrapper_nLockout--;
        _wrapper_bConfirm = 0;
        return 1;
    }
    return 0;
}

// Makes the same click call as the per-frame read and ignores the answer, for presses left from
// before a launch or a change of screen.
static void _wrapper_DropConfirms(void)
{
    controls_Click(&Controls_InputState.nEdges, WRAPPER_CONFIRM_MASK);
}

// Texts
// ---------------------------------------------------------------------------------------------------------

static GameText_t* _wrapper_NewText(float x, float y, float scale, float red, float green, float blue,
                                    uint32_t flags, int on, int off)
{
    // The EZ defaults are shared by the whole text module: they are reset before use so nothing of
    // an earlier caller gets in, and again after it so that nothing of this text gets out.
    text_gametext_SetEZDefaults();
    Text_EZDefaults.nFlags |= flags;
    Text_EZDefaults.nBlinkOn = (uint16_t)on;
    Text_EZDefaults.nBlinkOff = (uint16_t)off;
    Text_EZDefaults.fScale = scale;
    material_SetARGBf(&Text_EZDefaults.Color, red, green, blue, 255.0f);
    GameText_t* t = text_gametext_AddStringEZ("                                        ", x, y);
    text_gametext_SetEZDefaults();
    // The texts are made once per launch and sleep until a screen sets and wakes them. A null
    // result is passed on, and the users in these screens test for it.
    if (t)
        text_gametext_SleepString(t);
    return t;
}

// Overwrites the text pointers without removing what they held, so wrapper_RemoveTexts must have
// run first, as it does at the top of wrapper_Launch.
static void _wrapper_BuildTexts(void)
{
    // Languages other than 0 get smaller description text.
    float scale = OperatorSettings.nLanguage == 0 ? 0.4f : 0.3f;
    static const float ys[3] = {100.0f, 78.0f, 56.0f};
    for (int i = 0; i < 3; i++)
        _wrapper_apDescription[i] = _wrapper_NewText(70.0f, ys[i], scale, 200.0f, 200.0f, 64.0f, 0, 0, 0);
    _wrapper_pCautionText = _wrapper_NewText(256.0f, 115.0f, 0.5f, 255.0f, 0.0f, 0.0f,
                                             GAMETEXT_FLAG_PULSE | GAMETEXT_FLAG_BLINK, 14, 4);
    if (_wrapper_pCautionText)
        text_gametext_SetText(_wrapper_pCautionText, "CAUTION!!!!!       ");
    _wrapper_pWaitingText =
        _wrapper_NewText(256.0f, 50.0f, 0.6f, 200.0f, 200.0f, 64.0f, GAMETEXT_FLAG_BLINK, 14, 4);
    if (_wrapper_pWaitingText)
    {
        // The phrase goes through "%s" so that a percent sign in it is not read as a format.
        text_gametext_SetText(_wrapper_pWaitingText, "%s", _Phrase(WRAPPER_PHRASE_WAITING));
        _wrapper_pWaitingText->fX = (float)text_gametext_CalcXToCenter(_wrapper_pWaitingText);
    }
    // Made without the blink flag; wrapper_TimeoutCounter sets and clears it, and the 10 and 3
    // given here are the blink times it then uses.
    _wrapper_pTimeoutText = _wrapper_NewText(256.0f, 45.0f, 0.7f, 249.0f, 249.0f, 19.0f, 0, 10, 3);
    if (_wrapper_pTimeoutText)
        text_gametext_SetText(_wrapper_pTimeoutText, "99");
}

// Clears each pointer after removing its text, so a second call finds nothing to remove.
void wrapper_RemoveTexts(void)
{
    GameText_t** all[] = {&_wrapper_apDescription[0], &_wrapper_apDescription[1], &_wrapper_apDescription[2],
                          &_wrapper_pCautionText,     &_wrapper_pWaitingText,     &_wrapper_pTimeoutText};
    for (GameText_t** t : all)
    {
        if (*t)
            text_gametext_RemoveString(*t);
        *t = nullptr;
    }
}

// Called each frame by _wrapper_DrawRating, but does its work when the rating changes, so the
// sound is not restarted and the text not rewritten while the cursor stays on one entry. Rating 0
// brings the warning sound and a fast red blink, 1 a slower yellow text, and other ratings silence
// and no text.
static void _wrapper_SetCaution(int rating)
{
    if (rating == _wrapper_nCaution)
        return;
    _wrapper_nCaution = rating;
    GameText_t* t = _wrapper_pCautionText;
    if (rating == 0)
    {
        // A caution sound still held is kept, so one handle is enough to stop it later.
        if (!_wrapper_pCautionSound)
        {
            sound_SetEZToDefaults();
            _wrapper_pCautionSound = sound_PlayEZ(WRAPPER_SAMPLE_CAUTION, 255, 128, 255, 0, nullptr);
            sound_SetEZToDefaults();
        }
    }
    else if (_wrapper_pCautionSound)
    {
        sound_StopSound(_wrapper_pCautionSound);
        _wrapper_pCautionSound = nullptr;
    }
    // Tested after the sound is handled, so a missing text does not keep the sound from starting
    // or stopping.
    if (!t)
        return;
    if (rating == 0)
    {
        text_gametext_SetText(t, "%s!", _Phrase(WRAPPER_PHRASE_CAUTION));
        material_SetARGBf(&t->Color, 255.0f, 0.0f, 0.0f, 255.0f);
        t->nBlinkOn = t->nBlinkOff = 5;
        text_gametext_WakeString(t);
    }
    else if (rating == 1)
    {
        text_gametext_SetText(t, "%s", _Phrase(WRAPPER_PHRASE_RISKY));
        material_SetARGBf(&t->Color, 243.0f, 243.0f, 19.0f, 255.0f);
        t->nBlinkOn = 14;
        t->nBlinkOff = 4;
        text_gametext_WakeString(t);
    }
    else
        text_gametext_SleepString(t);
    t->fX = (float)text_gametext_CalcXToCenter(t);
}

// Setting the rating back to -1 makes the next rating of 0 count as a change, so sound and text
// start again on a later visit.
static void _wrapper_StopCaution(void)
{
    _wrapper_nCaution = -1;
    if (_wrapper_pCautionSound)
        sound_StopSound(_wrapper_pCautionSound);
    _wrapper_pCautionSound = nullptr;
    if (_wrapper_pCautionText)
        text_gametext_SleepString(_wrapper_pCautionText);
}

// Launch and states
// ---------------------------------------------------------------------------------------------------------

int wrapper_ModuleInit(void)
{
    Wrapper_Game = Wrapper_GameStart; // nothing of a closed game's selection screens reaches this one
    // The link code reaches the selection screens through these hooks: a choice made on another
    // machine arrives as an asserted game or track, which the screens pick up in their next frame.
    Gamenet_Hooks.pfnAssertTrackSelection = wrapper_AssertTrackSelection;
    Gamenet_Hooks.pfnAssertGameSelection = wrapper_AssertGameSelection;
    Gamenet_Hooks.pfnNetLaunch = wrapper_NetLaunch;
    wrapper_ForgetSlots(); // the asset table's rows
    wrapper_ResetMenus();
    wrapper_InitDrawing();
    wrapper_ReadInfo();
    return 1;
}

void wrapper_Reset(void)
{
    wrapper_InitDrawing();
    wrapper_ResetMenus();
    camera_SetFadeColor(nullptr, 0, 0, 0);
    Wrapper_pSecretCodeMarquis = nullptr;
}

static void _WrapperInitDisplay(void)
{
    viewport_InitToFullScreen(WRAPPER_ZFAR, WRAPPER_FOV);
    camera_SetFadeLevel(0);
    camera_SetCamera(&_wrapper_Camera);
    scissor_SetToViewport();
}

// Runs as a process of its own, created as the last step of wrapper_Launch, and sets up the
// drawing and working processes of the selection screens. The link's work process joins them when
// the network is on, and wrapper_Master is handed to mproc_Sleep at the end.
static void _WrapperInit(void)
{
    mproc_Create(&Mproc_pDrawList, wrapper_Draw, WRAPPER_CLASS);
    mproc_Create(&Mproc_pDrawList, camera_DrawWorld, WRAPPER_CLASS);
    mproc_Create(&Mproc_pGameList, sound_Work, WRAPPER_CLASS);
    mproc_Create(&Mproc_pGameList, text_gametext_Work, WRAPPER_CLASS);
    mproc_Create(&Mproc_pGameList, announce_Work, WRAPPER_CLASS);
    mproc_Create(&Mproc_pGameList, camera_Work, WRAPPER_CLASS);
    mproc_Create(&Mproc_pGameList, clock_Update, WRAPPER_CLASS);
    if (_NetworkOn())
        mproc_Create(&Mproc_pGameList, gamenet_Work, WRAPPER_CLASS);
    clock_StartClock();
    mproc_Sleep(wrapper_Master, 1);
}

// Starts the selection screens at the given state. Texts and assets of an earlier visit go first,
// then the new ones are loaded and the choices cleared, and the first screen is set before the
// processes that draw it are created.
void wrapper_Launch(int state)
{
    wrapper_RemoveTexts();
    // A launch that follows screens that never started a race takes its slots afresh.
    wrapper_UnloadEverything();
    Wrapper_pSecretCodeMarquis = nullptr;
    Wrapper_cNationality = wrapper_NationalityFor(OperatorSettings.nLanguage);
    wrapper_LoadAssets(WRAPPER_ASSETS_MUSIC);
    wrapper_LoadAssets(WRAPPER_ASSETS_SOUNDS);
    wrapper_LoadAssets(WRAPPER_ASSETS_SCREEN);
    if (Attract_Hooks.pfnResetSystems)
        Attract_Hooks.pfnResetSystems();
    // Comes after the reset hook, so the new texts are not exposed to whatever that hook resets.
    _wrapper_BuildTexts();
    wrapper_ResetSecretCodes();
    wrapper_InitSecretCodes();
    wrapper_LoadAssets(WRAPPER_ASSETS_TRACKS);
    sound_SetBlockMask(-1);
    Race_pCurrentRace = nullptr;

    // -1 stands for not chosen yet; 0 is an ordinary value for a track or truck.
    Wrapper_nGameSelected = Wrapper_nTrackSelected = Wrapper_nTruckSelected = -1;
    Wrapper_bAutomatic = 1;
    Wrapper_bNoAi = Wrapper_bNoCatchup = Wrapper_bNoNitro = 0;
    Wrapper_nMirroredTrack = 0;
    Wrapper_nSteeringStrength = 1;
    _wrapper_fMirrorScale = 1.0f;
    _wrapper_nLockout = 0;
    _wrapper_nLeaving = 0;
    _wrapper_bFromLink = 0;
    // A value left from an earlier visit would be taken as a choice from the link and would leave
    // the game or track screen at once.
    Wrapper_nAssertedGame = Wrapper_nAssertedTrack = -1;
    _wrapper_nPrevCursor = -1;
    _wrapper_fWheelSmooth = _wrapper_fWheelRaw = 0.5f;
    _wrapper_nCaution = -1;
    _wrapper_nFlameSteps = 0;
    _wrapper_nKeptModel = -1;
    _wrapper_bTrannyConfirmed = 0;
    _wrapper_fSuspended = -1.0;
    wrapper_ResetStart();

    _WrapperInitDisplay();
    coins_SetGameInProgress(1);
    // Has to come before wrapper_SetState, which puts the track or truck menu on this list.
    wrapper_ClearMenuList();
    _wrapper_DropConfirms();
    sound_PlayEZ_nSoundGroupMask = 2;
    sound_SetSysinfoProfile(0);
    // -1 matches no case in wrapper_Draw, so a launch with a state out of range, which
    // wrapper_SetState refuses, runs no selection screen.
    Wrapper_nState = -1;
    wrapper_SetState(state);
    static const WrapperAnim_t gas[2] = {
        {4, 5, 1.0f, 2, 423.0f, 68.0f, {53, 54, 55, 56}, 0, 0, 1},
        {4, 5, 1.2f, 2, 392.0f, 327.0f, {53, 54, 55, 56}, 0, 0, 1},
    };
    // Copied from the constant table at each launch, so the animations begin at their start
    // values. The game screen uses the second, the track and truck screens the first.
    Wrapper_aGasAnim[0] = gas[0];
    Wrapper_aGasAnim[1] = gas[1];
    sound_EnableSleepKill(0);
    ffbnew_SetFFBMode(0);
    ffbnew_SetFFBPosition(0.5f, 0.3f);
    mesh3d_SetWhiteSat(0.0f);
    if (_NetworkOn())
    {
        // Placed after wrapper_SetState, which has already set a sub-state of its own for the
        // screen; the launch is to end with 10.
        gamenet_SetState(GAMENET_JOIN);
        gamenet_SetSubState(10);
        network_ResetDropList();
    }
    mproc_Create(&Mproc_pSystemList, _WrapperInit, WRAPPER_MASTER_CLASS);
}

// Enters a screen: clears the counters the screens share, then sets the number of choices, the
// time-out and the link's sub-state for the new one. Returns the state before the call; a state
// out of range changes nothing.
int wrapper_SetState(int state)
{
    int previous = Wrapper_nState;
    if (state < 0 || state > WRAPPER_STATE_WAIT)
        return previous;
    Wrapper_nState = state;
    _wrapper_nFrame = 0;
    _wrapper_nDoors = 0;
    // The countdowns are shared between screens, so one left running would end the new screen or
    // move its doors.
    _wrapper_nLeaving = 0;
    _wrapper_bFromLink = 0;
    Wrapper_nTitleCounter = 0;
    _wrapper_nPrevCursor = -1;
    wrapper_StopSelectionSound();
    switch (state)
    {
        case WRAPPER_STATE_GAME:
            wrapper_StartMusic();
            // The game screen has no confirm before it to start a lock-out, so it is started here;
            // the later screens inherit the one set by the confirm that led to them.
            _wrapper_nLockout = WRAPPER_LOCKOUT;
            if (_NetworkOn())
                gamenet_SetSubState(7);
            _wrapper_nVoiceCountdown = WRAPPER_VOICE_FRAMES;
            announce_Announce(128, 0, 0, 30, WRAPPER_GREETING);
            ffbnew_SetFFBPosition(0.5f, 0.3f);
            Wrapper_nNumSelections = WRAPPER_NUM_GAMES;
            _wrapper_SetTimeout(WRAPPER_GAME_SECONDS);
            break;
        case WRAPPER_STATE_TRACK:
        case WRAPPER_STATE_TRUCK:
        {
            RectFanMenu_t* menu = state == WRAPPER_STATE_TRACK ? &Wrapper_TrackMenu : &Wrapper_TruckMenu;
            for (GameText_t* t : _wrapper_apDescription)
                if (t)
                    text_gametext_SleepString(t);
            if (_NetworkOn())
                gamenet_SetSubState(state == WRAPPER_STATE_TRACK ? 6 : 8);
            _wrapper_nVoiceCountdown = WRAPPER_VOICE_FRAMES;
            Wrapper_nNumSelections = menu->nCount;
            // Gives the time-out an entry to take before the cursor has settled on one; -1 when
            // nothing can be selected.
            int first = wrapper_NearestEnabled(menu, 0);
            _wrapper_nDefault = first;
            _wrapper_SetTimeout((int)menu->nTimeout);
            wrapper_ResetMenu(menu);
            wrapper_AddMenu(menu);
            ffbnew_SetFFBPosition(0.5f, 0.3f);
            break;
        }
        case WRAPPER_STATE_TRANNY:
            Wrapper_nNumSelections = 2;
            _wrapper_SetTimeout(WRAPPER_TRANNY_SECONDS);
            if (_NetworkOn())
                gamenet_SetSubState(9);
            ffbnew_SetFFBPosition(0.5f, 0.3f);
            // The truck starts in the middle and rolls to the side the wheel points at.
            _wrapper_fTrannyX = 0.0f;
            _wrapper_bTrannyConfirmed = 0;
            break;
        case WRAPPER_STATE_WAIT:
            // The waiting text makes sense only with other players on the link; alone, the wait
            // screen shows just the track and game.
            if (_NetworkOn() && Gamenet_nOtherPlayers && _wrapper_pWaitingText)
                text_gametext_WakeString(_wrapper_pWaitingText);
            if (_wrapper_pTimeoutText)
                text_gametext_SleepString(_wrapper_pTimeoutText);
            break;
    }
    sound_SetEZToDefaults();
    return previous;
}

// Sets the locked word of the entries whose value or alternate value is a bit of mask up to lastBit.
static void _wrapper_LockMenu(RectFanMenu_t* menu, int mask, int lock, int lastBit)
{
    for (int i = 0; i < WRAPPER_MENU_COUNT; i++)
    {
        RectFanMenuEntry_t* e = &menu->aEntries[i];
        // Mask 5 has bits 0 and 2, so it reaches entries whose value or alternate value is 0 or 2.
        // One lock word covers both views, so a match on either locks the entry as a whole, and a
        // lock of 0 opens it again.
        for (int bit = 0; bit <= lastBit; bit++)
            if (((mask >> bit) & 1) && (e->nValue == bit || e->nAltValue == bit))
                e->bLocked = (uint32_t)lock;
    }
}

void wrapper_LockTrack(int mask, int lock)
{
    // Bits above 18 are ignored; the range takes in the mirrored tracks, which are found through
    // the entries' alternate values.
    _wrapper_LockMenu(&Wrapper_TrackMenu, mask, lock, 18);
}

void wrapper_LockTruck(int mask, int lock)
{
    _wrapper_LockMenu(&Wrapper_TruckMenu, mask, lock, 11);
}

// Rating bulbs, flames
// ---------------------------------------------------------------------------------------------------------

static void _wrapper_DrawRating(int rating)
{
    _wrapper_nBulbCounter++;
    // Bit 2 of the counter changes every 4 frames and bit 3 every 8, so the red bulb flashes twice
    // as fast as the yellow one. The green bulb is steady.
    int redLit = rating == 0 && ((_wrapper_nBulbCounter >> 2) & 1);
    int yellowLit = rating == 1 && ((_wrapper_nBulbCounter >> 3) & 1);
    wrapper_DrawAsset(33, 315.0f, 284.0f, 1.0f, 1.0f, redLit ? 255 : 128, 255, 1, 0, nullptr);
    wrapper_DrawAsset(34, 257.0f, 284.0f, 1.0f, 1.0f, yellowLit ? 255 : 128, 255, 1, 0, nullptr);
    wrapper_DrawAsset(35, 200.0f, 284.0f, 1.0f, 1.0f, rating == 2 ? 255 : 128, 255, 1, 0, nullptr);
    _wrapper_SetCaution(rating);
    if (rating == 0)
    {
        // The flames build up over nine frames and die down over nine, so passing briefly over a
        // rating of 0 does not make them jump in or out.
        if (_wrapper_nFlameSteps < 9)
            _wrapper_nFlameSteps++;
    }
    else if (_wrapper_nFlameSteps > 0)
        _wrapper_nFlameSteps--;
    if (_wrapper_nFlameSteps > 0)
    {
        // Each of the eight pictures stays for two frames: frames 0 and 1 use row 69, frames 14
        // and 15 row 76, and frame 16 starts again at 69.
        int row = 69 + (_wrapper_nFrame / 2) % 8;
        float scale = 2.1f + 0.0125f * (float)_wrapper_nFlameSteps;
        wrapper_DrawAsset(row, 256.0f, 156.0f, scale, scale, 32 * _wrapper_nFlameSteps - 1, 255, 1, 0,
                          nullptr);
    }
}

// Any rating other than 0 and 1 is shown as green.
static const uint8_t* _wrapper_RatingTint(int rating)
{
    return rating == 0 ? _wrapper_aRed : rating == 1 ? _wrapper_aYellow : _wrapper_aGreen;
}

// Game screen
// ---------------------------------------------------------------------------------------------------------

static void _wrapper_ShowDescription(int row)
{
    // Each line is centred afresh because its width changes with the phrase; a line that could not
    // be made is passed over.
    for (int i = 0; i < 3; i++)
    {
        GameText_t* t = _wrapper_apDescription[i];
        if (!t)
            continue;
        text_gametext_SetText(t, "%s", _Phrase(_wrapper_anGamePhrases[row][i]));
        t->fX = (float)text_gametext_CalcXToCenter(t);
        text_gametext_WakeString(t);
    }
}

// Draws with the smoothed cursor but confirms with the raw choice. A choice from the link comes
// before the player's own, and after either one the screen goes on drawing through a short
// countdown before the track screen follows.
static void _SelectGame(void)
{
    _wrapper_nFrame++;
    wrapper_DrawBackground(12);
    wrapper_RunAnim(&Wrapper_aGasAnim[1]);
    wrapper_RunSteeringWheel(83.0f, 292.0f, 1.3f);
    int cursor = Wrapper_nCursor;
    wrapper_DrawAsset((int)Wrapper_aAltgameMenu[cursor].nLarge, 256.0f, 138.0f, 1.0f, 1.0f, 255, 255, 1, 0,
                      nullptr);
    for (int i = 0; i < WRAPPER_NUM_GAMES; i++)
    {
        const AltgameMenuRow_t* g = &Wrapper_aAltgameMenu[i];
        float glow = i == 1 ? 1.3f : 1.1f, plain = i == 1 ? 1.07f : 1.0f;
        if (i == cursor)
            wrapper_DrawAsset(WRAPPER_ROW_GLOW, g->fX, g->fY, glow, glow, 255, 255, 1, 0, _wrapper_aGlowRed);
        else
            wrapper_DrawAsset((int)g->nButton, g->fX, g->fY, plain, plain, 255, 255, 1, 0, nullptr);
    }
    _wrapper_ShowDescription(cursor);
    if (cursor != _wrapper_nPrevCursor && _wrapper_nPrevCursor >= 0)
        wrapper_PlaySelectionSound(WRAPPER_SAMPLE_PING, WrapperInfo.fPing, 0);
    _wrapper_nPrevCursor = cursor;

    int remainder = wrapper_TimeoutCounter(28.0f, 1);
    if (_wrapper_nLeaving)
    {
        if (--_wrapper_nLeaving == 0)
            wrapper_SetState(WRAPPER_STATE_TRACK);
        return;
    }
    int choice = -1, fromLink = 0;
    // The number comes from outside this screen and is used to index the game table, so it is
    // checked against both ends.
    if (Wrapper_nAssertedGame >= 0 && Wrapper_nAssertedGame < WRAPPER_NUM_GAMES)
    {
        choice = Wrapper_nAssertedGame;
        fromLink = 1;
    }
    else if (!_wrapper_LockedOut())
    {
        // A remainder below -1 means more than one second past the deadline, so the counter has
        // shown 00 for a full second and then gone. This screen has no default entry; the time-out
        // takes the row the wheel points at.
        if (_wrapper_bConfirm || remainder < -1)
            choice = Wrapper_nChosen;
    }
    if (choice < 0)
        return;
    wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CONFIRM, WrapperInfo.fConfirm, 0);
    _wrapper_nLockout = WRAPPER_LOCKOUT;
    announce_Announce(130, 1, 0, 30, Wrapper_aAltgameMenu[choice].nAnnounce);
    announce_Announce(128, 0, 0, 30, WRAPPER_GAME_VOICE);
    // The row number is turned into the game type here; from now on the type is what is kept, sent
    // over the link and compared by wrapper_DrawTrackName.
    Wrapper_nGameSelected = (int)Wrapper_aAltgameMenu[choice].nGameType;
    _wrapper_nPrevCursor = choice;
    // A choice that came from the link is not sent back to it.
    if (!fromLink && _NetworkOn())
        gamenet_AssertGameSelection(Wrapper_nGameSelected);
    _wrapper_bFromLink = fromLink;
    // A choice made here leaves on the second frame after it; one from the link stays for 40
    // frames, long enough to be seen.
    _wrapper_nLeaving = fromLink ? 40 : 2;
}

// Track and truck screens
// ---------------------------------------------------------------------------------------------------------

static void _wrapper_DrawHighlight(RectFanMenu_t* menu, int chosen, int cursor)
{
    float x, y;
    // The marker follows the raw choice along the menu's path while its tint comes from the
    // cursor's entry, so during a quick turn the two can belong to different entries.
    wrapper_PathPosition((unsigned)chosen * WRAPPER_SLOT_UNITS, &x, &y);
    int rating = menu->aEntries[cursor].nRating;
    wrapper_DrawAsset(WRAPPER_ROW_HIGHLIGHT, x, y, 1.0f, 1.0f, 128, 255, 1, 0, _wrapper_RatingTint(rating));
}

static void _wrapper_MaybeTease(int remainder)
{
    if (_wrapper_nVoiceCountdown > 0)
    {
        _wrapper_nVoiceCountdown--;
        return;
    }
    // A teaser chance every 170 frames; the teaser itself says nothing.
    if (remainder > 3)
        _wrapper_nVoiceCountdown = WRAPPER_TEASER_FRAMES;
}

// The pieces the track and truck screens share: bulbs, title, view buttons, gas hint, wheel, highlight and
// the time-out; the remainder.
static int _wrapper_MenuScreenPieces(RectFanMenu_t* menu, int titleLimit, void (*buttons)(void))
{
    // Uses the cursor as an index into the entries, so _wrapper_SnapChoices has to run first in
    // the frame.
    _wrapper_DrawRating(menu->aEntries[Wrapper_nCursor].nRating);
    wrapper_DrawSelectionTitle(titleLimit);
    // A secret code state of 0 or more means a code is being entered, and the view buttons are
    // then left out.
    if (Wrapper_nSecretCodeState < 0)
        buttons();
    wrapper_RunAnim(&Wrapper_aGasAnim[0]);
    wrapper_RunSteeringWheel(387.0f, 35.0f, 1.0f);
    _wrapper_DrawHighlight(menu, Wrapper_nChosen, Wrapper_nCursor);
    int remainder = wrapper_TimeoutCounter(45.0f, 1);
    _wrapper_MaybeTease(remainder);
    return remainder;
}

// Sends all entries towards the end of the path, eight slots along. The menu stays on the list
// meanwhile, so it goes on moving while the next screen is already shown.
static void _wrapper_FlyOut(RectFanMenu_t* menu)
{
    for (int i = 0; i < menu->nCount && i < WRAPPER_MENU_ROOM; i++)
    {
        menu->aEntries[i].nSpeed = 196;
        menu->aEntries[i].nTarget = (uint16_t)(8 * WRAPPER_SLOT_UNITS);
    }
    menu->nCountdown = 90;
}

// Cursor and choice snapped to selectable entries; the entry confirmed or -1.
static void _wrapper_SnapChoices(RectFanMenu_t* menu)
{
    // Locked entries still take up room on the wheel, so both indices are moved to the nearest
    // selectable entry. When none exists the result is -1 and the wheel's own index stays.
    int c = wrapper_NearestEnabled(menu, Wrapper_nCursor);
    int k = wrapper_NearestEnabled(menu, Wrapper_nChosen);
    if (c >= 0)
        Wrapper_nCursor = c;
    if (k >= 0)
        Wrapper_nChosen = k;
    if (c >= 0)
        menu->nCurrent = (uint16_t)c;
    // Compared after snapping, so turning across a locked entry without changing the resulting
    // cursor makes no sound.
    if (Wrapper_nCursor != _wrapper_nPrevCursor && _wrapper_nPrevCursor >= 0)
        wrapper_PlaySelectionSound(WRAPPER_SAMPLE_PING, WrapperInfo.fPing, 0);
    // The cursor may still stand on a locked entry when nothing is selectable; the default is then
    // left as it was.
    if (Wrapper_nCursor >= 0 && wrapper_NearestEnabled(menu, Wrapper_nCursor) == Wrapper_nCursor)
        _wrapper_nDefault = Wrapper_nCursor;
    _wrapper_nPrevCursor = Wrapper_nCursor;
}

// Snaps the wheel to a track, draws it, and takes a choice from the link, the time-out or a
// confirm, in that order. The chosen track is held on screen while _wrapper_nLeaving runs out, and
// then the menu flies off and the truck screen starts.
static void _SelectTrack(void)
{
    RectFanMenu_t* menu = &Wrapper_TrackMenu;
    _wrapper_nFrame++;
    if (_wrapper_nFrame <= 15)
        wrapper_DrawBackground2(_wrapper_nFrame);
    wrapper_DrawBackground(23);
    wrapper_WorkRectFanMenu();
    _wrapper_SnapChoices(menu);
    int chosen = Wrapper_nChosen;
    const RectFanMenuEntry_t* ce = &menu->aEntries[chosen];
    // Turning to the mirrored view runs the horizontal scale from 1 through 0 to -1 in steps of
    // 0.1, about 20 frames, which looks like the picture being flipped. The fmin and fmax stop it
    // exactly at the target.
    float target = Wrapper_nMirroredTrack ? -1.0f : 1.0f;
    if (_wrapper_fMirrorScale < target)
        _wrapper_fMirrorScale = std::fmin(target, _wrapper_fMirrorScale + 0.1f);
    else if (_wrapper_fMirrorScale > target)
        _wrapper_fMirrorScale = std::fmax(target, _wrapper_fMirrorScale - 0.1f);
    wrapper_DrawAsset(ce->bAltShown ? ce->nAltMain : ce->nMain, 256.0f, 120.0f, _wrapper_fMirrorScale, 1.0f,
                      255, 255, 1, 0, nullptr);
    int remainder = _wrapper_MenuScreenPieces(menu, 15, wrapper_DrawTrackViewButtons);
    if (_wrapper_nLeaving)
    {
        if (--_wrapper_nLeaving == 0)
        {
            _wrapper_FlyOut(menu);
            _wrapper_DropConfirms();
            wrapper_SetState(WRAPPER_STATE_TRUCK);
        }
        return;
    }
    int pick = -1, mirrored = Wrapper_nMirroredTrack, fromLink = 0;
    // Read into a variable because the call lowers the lock-out, and both branches below need the
    // answer.
    int lockedOut = _wrapper_LockedOut();
    if (Wrapper_nAssertedTrack >= 0 && !lockedOut)
    {
        int t = Wrapper_nAssertedTrack;
        // Numbers from the menu's count upwards mean the mirrored view: with nine entries, 11 is
        // entry 2 mirrored. A number of 18 would still leave 9, which is past the last entry, so
        // it is refused.
        mirrored = t >= menu->nCount;
        pick = mirrored ? t - menu->nCount : t;
        fromLink = 1;
        if (pick >= menu->nCount)
            pick = -1;
    }
    else if (!lockedOut && Wrapper_nSecretCodeState < 0)
    {
        // The cursor already shows the default during the last second, but it is taken only when
        // the remainder falls below -1. Until then a confirm can still choose the wheel's entry.
        if (remainder <= 0 && _wrapper_nDefault >= 0)
        {
            Wrapper_nCursor = _wrapper_nDefault;
            menu->nCurrent = (uint16_t)_wrapper_nDefault;
        }
        if (remainder < -1)
            pick = _wrapper_nDefault;
        else if (_wrapper_bConfirm)
            pick = chosen;
    }
    if (pick < 0)
        return;
    RectFanMenuEntry_t* e = &menu->aEntries[pick];
    // A player's own choice must be unlocked and selectable in the view shown; one from the link
    // is accepted without this test, so that both machines end up on the same track.
    if (!fromLink &&
        (e->bLocked || !(e->nFlags & (mirrored ? WRAPPER_ENTRY_ALTERNATE : WRAPPER_ENTRY_SELECTABLE))))
        return;
    wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CONFIRM, WrapperInfo.fConfirm, 0);
    _wrapper_nLockout = WRAPPER_LOCKOUT;
    Wrapper_nTrackSelected = mirrored ? e->nAltValue : e->nValue;
    // Set from the choice itself, so the picture turns to the right view when a mirrored track
    // comes from the link.
    Wrapper_nMirroredTrack = mirrored;
    announce_Announce(130, 1, 0, 30, mirrored ? e->nAltAnnounce : e->nAnnounce);
    carAI_FillLocalNetInfo((uint8_t)Wrapper_nTrackSelected);
    announce_Announce(128, 0, 0, 30, WRAPPER_TRACK_VOICE);
    if (!fromLink && _NetworkOn())
        gamenet_AssertTrackSelection(Wrapper_nTrackSelected);
    _wrapper_bFromLink = fromLink;
    _wrapper_nLeaving = fromLink ? 35 : 5;
}

static void _wrapper_DrawTruckModel(void)
{
    const RectFanMenuEntry_t* e = &Wrapper_TruckMenu.aEntries[Wrapper_nChosen];
    // The angle wraps at 65536, a full turn; 512 a frame takes 128 frames for one turn.
    _wrapper_nTruckAngle = (_wrapper_nTruckAngle + 512) & 0xFFFF;
    if (wrapper_Enabled(e))
        wrapper_DrawModel(e->bAltShown ? e->nAltMain : e->nMain, 0.0f, -4.0f, 60.0f, _wrapper_nTruckAngle,
                          0.8f);
}

// A closure of 0 moves each half 256 units outwards and 1 brings them together; 0.5 leaves them
// 128 units short. The depth state found on entry is put back at the end.
static void _wrapper_DrawDoors(float closure)
{
    // The left doors slide in from the left edge, the right ones from the right. Like the backgrounds they
    // leave the depth buffer clear for the truck that rolls over them.
    float shift = (1.0f - closure) * 256.0f;
    const int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    wrapper_DrawAsset(100, 0.0f - shift, 400.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    wrapper_DrawAsset(102, 0.0f - shift, 144.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    wrapper_DrawAsset(101, 256.0f + shift, 400.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    wrapper_DrawAsset(103, 256.0f + shift, 144.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    wrapper_DrawAsset(104, 225.0f + shift, 400.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    wrapper_DrawAsset(105, 225.0f + shift, 144.0f, 1.0f, 1.0f, 255, 255, 0, 0, nullptr);
    gutil_ZbufferSetState(depth);
}

// Chooses the truck and then closes the doors over the screen. The confirm does its loading at
// once and starts the door countdown; while that runs, the screen draws and returns before reading
// a choice.
static void _SelectTruck(void)
{
    RectFanMenu_t* menu = &Wrapper_TruckMenu;
    _wrapper_nFrame++;
    wrapper_DrawBackground(23);
    wrapper_WorkRectFanMenu();
    // The confirm sets 20, so the first door frame has a closure of 0 and the last, with 1 left,
    // 0.95. The transmission screen then begins with the doors fully closed.
    if (_wrapper_nDoors > 0)
    {
        // The doors close over the truck screen; then the transmission screen follows.
        _wrapper_DrawDoors(1.0f - (float)_wrapper_nDoors * 0.05f);
        if (--_wrapper_nDoors == 0)
        {
            _wrapper_StopCaution();
            wrapper_EndSecretCodes();
            wrapper_SuspendTimer(0);
            wrapper_SetState(WRAPPER_STATE_TRANNY);
        }
        return;
    }
    _wrapper_SnapChoices(menu);
    int chosen = Wrapper_nChosen;
    _wrapper_DrawTruckModel();
    int remainder = _wrapper_MenuScreenPieces(menu, 30, wrapper_DrawTruckViewButtons);
    int pick = -1;
    // The lock-out is tested first so that it is counted down even while a secret code is being
    // entered.
    if (_wrapper_LockedOut() || Wrapper_nSecretCodeState >= 0)
        return;
    // The time-out fires once when the remainder reaches 0 or less: a frame that skips the second that
    // reads 00 still ends the screen.
    if (remainder <= 0 && !_wrapper_bTimeoutFired && _wrapper_nDefault >= 0)
    {
        // Set before the entry is checked, so if the default turns out not to be selectable the
        // time-out does not try again each frame and a confirm can still be made.
        _wrapper_bTimeoutFired = 1;
        Wrapper_nCursor = _wrapper_nDefault;
        menu->nCurrent = (uint16_t)_wrapper_nDefault;
        pick = _wrapper_nDefault;
    }
    else if (_wrapper_bConfirm)
        pick = chosen;
    if (pick < 0)
        return;
    RectFanMenuEntry_t* e = &menu->aEntries[pick];
    if (!wrapper_Enabled(e))
        return;
    announce_ClearAnnounceQueue(0);
    wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CONFIRM, WrapperInfo.fConfirm, 0);
    _wrapper_nLockout = WRAPPER_LOCKOUT;
    // The view shown decides which of the entry's two trucks is taken; the model and the
    // announcement below follow the same test.
    Wrapper_nTruckSelected = e->bAltShown ? e->nAltValue : e->nValue;
    _wrapper_nKeptModel = e->bAltShown ? e->nAltMain : e->nMain;
    announce_Announce(130, 1, 0, 30, e->bAltShown ? e->nAltAnnounce : e->nAnnounce);
    announce_Announce(128, 0, 0, 30, WRAPPER_TRUCK_VOICE);
    if (_NetworkOn())
        gamenet_AssertTruckSelection(Wrapper_nTruckSelected);
    _wrapper_DropConfirms();
    _wrapper_nDoors = WRAPPER_DOOR_FRAMES;
    wrapper_PlayOnce(WRAPPER_DOORS_SOUND, 255);
    // The track menu's buttons go with group 2: a track menu still flying out leaves the list with them.
    wrapper_RemoveMenu(&Wrapper_TrackMenu);
    wrapper_UnloadAssets(WRAPPER_ASSETS_TRACKS);
    wrapper_LoadAssets(WRAPPER_ASSETS_TRANNY);
    _wrapper_FlyOut(menu);
    // Holds the time-out while the doors close; it is released when they have shut.
    wrapper_SuspendTimer(1);
}

// Transmission and wait
// ---------------------------------------------------------------------------------------------------------

void wrapper_DrawTrackName(void)
{
    int t = Wrapper_nTrackSelected;
    // Tracks 9 to 16 share the plates of 0 to 7, so 11 uses the plate of 2 and adds the mirror
    // sign. Track 8, numbers above 16 and the -1 of no choice have no plate and draw nothing.
    int base = t >= 9 ? t - 9 : t;
    if (base < 0 || base > 7)
        return;
    wrapper_DrawAsset(_wrapper_anTrackName[base], 256.0f, 200.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    if (t >= 9)
        wrapper_DrawAsset(WRAPPER_ROW_MIRROR, 256.0f, 145.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    for (const AltgameMenuRow_t& g : Wrapper_aAltgameMenu)
        if ((int)g.nGameType == Wrapper_nGameSelected)
            wrapper_DrawAsset((int)g.nLarge, 330.0f, 27.0f, 0.4f, 0.4f, 255, 255, 1, 0, nullptr);
}

// Shared by the wait state and the opening doors of the transmission screen, so the picture does
// not change when one takes over from the other.
static void _wrapper_DrawWait(void)
{
    wrapper_DrawBackground(93);
    wrapper_DrawTrackName();
}

static void _SelectTranny(void)
{
    _wrapper_nFrame++;
    // Once the doors are open the screen is finished; going on would take the door count below 0,
    // where the test for 0 further down could no longer match.
    if (_wrapper_bTrannyConfirmed && _wrapper_nDoors == 0)
        return;
    // Before the confirm the closed doors serve as the background; after it they open from 1.0 to
    // 0.05 with the wait screen behind them.
    if (_wrapper_bTrannyConfirmed)
    {
        // The doors open over the wait screen.
        _wrapper_DrawWait();
        _wrapper_DrawDoors((float)_wrapper_nDoors * 0.05f);
    }
    else
    {
        wrapper_DrawBackground(23);
        _wrapper_DrawDoors(1.0f);
    }
    // After the confirm the arrow stays on the confirmed side, whatever the wheel does.
    int choice = _wrapper_bTrannyConfirmed ? (Wrapper_bAutomatic ? 0 : 1) : Wrapper_nChosen;
    wrapper_DrawAsset(106, choice == 0 ? 128.0f : 380.0f, 260.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    float target = _wrapper_bTrannyConfirmed ? _wrapper_fTrannyTarget : (choice == 0 ? -80.0f : 80.0f);
    // Each step covers a tenth of the way left, so from 0 towards -80 the truck passes -8, -15.2
    // and -21.7 and ends the frame at -27.5. The model is drawn at all four places, and the four
    // turns of 128 add up to the truck screen's 512 a frame.
    for (int i = 0; i < 4; i++)
    {
        _wrapper_nTruckAngle = (_wrapper_nTruckAngle + 128) & 0xFFFF;
        _wrapper_fTrannyX += 0.1f * (target - _wrapper_fTrannyX);
        if (_wrapper_nKeptModel >= 0)
            wrapper_DrawModel(_wrapper_nKeptModel, _wrapper_fTrannyX, -20.0f, WRAPPER_TRANNY_Z,
                              _wrapper_nTruckAngle, 0.4f);
    }
    wrapper_DrawSelectionTitle(60);
    if (_wrapper_bTrannyConfirmed)
    {
        // When the last door frame has been drawn the launch countdown is started and the wait
        // screen takes over.
        if (--_wrapper_nDoors == 0)
        {
            Wrapper_nLaunchGameCountdown = 15;
            wrapper_SetState(WRAPPER_STATE_WAIT);
        }
        return;
    }
    // The counter stays hidden until the title has run for 45 frames, and the time-out below waits
    // for the same moment.
    int remainder = wrapper_TimeoutCounter(45.0f, Wrapper_nTitleCounter >= 45);
    if (_wrapper_LockedOut())
        return;
    int pick = -1;
    // Running out of time picks the automatic transmission, not the side the wheel points at.
    if (Wrapper_nTitleCounter >= 45 && remainder < 0)
        pick = 0;
    else if (_wrapper_bConfirm)
        pick = Wrapper_nChosen;
    if (pick < 0)
        return;
    wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CONFIRM, WrapperInfo.fConfirm, 0);
    _wrapper_nLockout = WRAPPER_LOCKOUT;
    Wrapper_bAutomatic = pick == 0;
    announce_ClearAnnounceQueue(0);
    announce_Announce(130, 1, 0, 30, Wrapper_bAutomatic ? WRAPPER_AUTOMATIC_VOICE : WRAPPER_MANUAL_VOICE);
    _wrapper_nDoors = WRAPPER_DOOR_FRAMES;
    wrapper_PlayOnce(WRAPPER_TRANNY_SOUND, 255);
    // Beyond the resting places at -80 and 80, so the confirmed truck rolls on outwards while the
    // doors open.
    _wrapper_fTrannyTarget = Wrapper_bAutomatic ? -200.0f : 200.0f;
    _wrapper_bTrannyConfirmed = 1;
    if (_wrapper_pTimeoutText)
        text_gametext_SleepString(_wrapper_pTimeoutText);
    if (_NetworkOn())
        gamenet_AssertTrannySelection(Wrapper_bAutomatic);
}

// The frame of the selection screens: clears the screen, reads the controls and runs the current
// state, which both draws and decides. Nothing is done while assets are loading, so counters and
// countdowns stand still then.
void wrapper_Draw(void)
{
    if (Wrapper_bLoading)
        return;
    gutil_ClearFrameBuffer3(0, 0, 0);
    if (_wrapper_nLockout > 0)
        _wrapper_nLockout--;
    // The track and truck screens run the fan menus over their background; the others first.
    if (Wrapper_nState != WRAPPER_STATE_TRACK && Wrapper_nState != WRAPPER_STATE_TRUCK)
        wrapper_WorkRectFanMenu();
    switch (Wrapper_nState)
    {
        case WRAPPER_STATE_TRUCK:
            _UpdateSelectionControls();
            _SelectTruck();
            // Drawn after the screen so that the code display lies over it.
            wrapper_DrawSecretCodes();
            break;
        case WRAPPER_STATE_TRACK:
            _UpdateSelectionControls();
            _SelectTrack();
            wrapper_DrawSecretCodes();
            break;
        case WRAPPER_STATE_TRANNY:
            _UpdateSelectionControls();
            _SelectTranny();
            break;
        case WRAPPER_STATE_GAME:
            _UpdateSelectionControls();
            _SelectGame();
            break;
        case WRAPPER_STATE_WAIT:
            _wrapper_DrawWait();
            break;
    }
    // Applied each frame and in every state, so a change of the steering strength takes effect by
    // the next frame.
    ffbnew_SetFFBForceType(Wrapper_nSteeringStrength);
}
