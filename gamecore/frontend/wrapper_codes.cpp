// The selection screens' secret codes, typed on the view buttons.
//
// Selection screens' secret codes: three digits typed on the view buttons into a scrolling marquee panel,
// switching race options, unlocking the locked track or showing a truck's hidden twin; the view buttons.
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/link/gamenet.h"

#include <cstdio>
#include <cstring>

// Runs a small state machine that lets a player type three digits on the view buttons and have the
// matching code change the race or the menus. The screen's view-button call opens the panel by
// setting state 0, and wrapper_DrawSecretCodes, called once a frame, steps it: 0 opens, 1 scrolls
// the prompt in, 2 waits for digits, 3 scrolls it out, 4 brings the answer in, 5 holds it, 6
// closes and -1 is shut. All working state lives in Wrapper_Game and is reached through
// references. wrapper_InitSecretCodes must have succeeded first, since the panel cannot open
// without its marquee.
#define WRAPPER_CODE_OPEN_FRAMES 7
#define WRAPPER_CODE_SHOW_FRAMES 12
// Counted from the last accepted digit, or from the end of the opening if none came. The test is
// "greater than", so the 91st frame closes the panel. Scrolling out, scrolling in and holding the
// answer share this budget.
#define WRAPPER_CODE_IDLE_FRAMES 90
// Step per frame on the 0 to 0xFFFF scroll range. The whole range takes 14 steps: 13 make 65000
// and the last is clamped.
#define WRAPPER_CODE_SCROLL 5000
#define WRAPPER_CODE_LETTERS 32
#define WRAPPER_PHRASE_PROMPT 58
#define WRAPPER_CLICK_VOLUME 212

// The three NO effects flip a flag each time they are entered, UNLOCK works in one direction, and
// TWIN flips one truck menu entry.
enum WrapperCodeEffect
{
    WRAPPER_CODE_NO_DRONES,
    WRAPPER_CODE_NO_CATCHUP,
    WRAPPER_CODE_NO_NITRO,
    WRAPPER_CODE_UNLOCK,
    WRAPPER_CODE_TWIN,
};

// One row of the code table. Only the twin path reads nTwin and the two answers, so other effects
// leave them at -1 and null.
typedef struct
{
    const char* pszCode;
    int nEffect;
    int nTwin;          // the twin's truck (the choice's alternate value)
    const char* pszOn;  // answer when the twin now shows
    const char* pszOff; // and when the first choice shows again
} WrapperSecretCode_t;

// clang-format off
static const WrapperSecretCode_t _wrapper_aSecretCodes[8] = {
    // code   effect                   twin  answers
    {"123", WRAPPER_CODE_NO_DRONES,  -1, nullptr,      nullptr},
    {"312", WRAPPER_CODE_NO_CATCHUP, -1, nullptr,      nullptr},
    {"231", WRAPPER_CODE_NO_NITRO,   -1, nullptr,      nullptr},
    {"213", WRAPPER_CODE_UNLOCK,     -1, nullptr,      nullptr},
    {"321", WRAPPER_CODE_TWIN,        6, "CHIEFTAIN",  "GENERAL"},
    {"132", WRAPPER_CODE_TWIN,        9, "WILDCAT",    "THRASHER"},
    {"111", WRAPPER_CODE_TWIN,        0, "HYENA",      "BAD OMEN"},
    {"333", WRAPPER_CODE_TWIN,       10, "DUST DEVIL", "SILVER STREAK"},
};
// clang-format on

const char* const Wrapper_apszSecretCodes[8] = {
    _wrapper_aSecretCodes[0].pszCode, _wrapper_aSecretCodes[1].pszCode, _wrapper_aSecretCodes[2].pszCode,
    _wrapper_aSecretCodes[3].pszCode, _wrapper_aSecretCodes[4].pszCode, _wrapper_aSecretCodes[5].pszCode,
    _wrapper_aSecretCodes[6].pszCode, _wrapper_aSecretCodes[7].pszCode,
};

int& Wrapper_nSecretCodeState = Wrapper_Game.nSecretCodeState;
int& Wrapper_nSecretCodesRemaining = Wrapper_Game.nSecretCodesRemaining;
static int& _bSecretCodesEnabled = Wrapper_Game.bSecretCodesEnabled;
Marquis_t*& Wrapper_pSecretCodeMarquis = Wrapper_Game.pSecretCodeMarquis;

static char (&_wrapper_szTyped)[4] = Wrapper_Game.szTyped;
static int& _wrapper_nTyped = Wrapper_Game.nTyped;
static char (&_wrapper_szAnswer)[WRAPPER_ANSWER_SIZE] = Wrapper_Game.szAnswer;
// Return value of the last wrapper_EnterSecretCode, kept from state 2 until state 4 decides
// whether to play the confirm sound.
static int& _wrapper_nCodeResult = Wrapper_Game.nCodeResult;
// Set when a code is refused for being typed on the wrong screen. State 6 then leaves the attempt
// count alone.
static int& _wrapper_bGiveBack = Wrapper_Game.bGiveBack;
// Shared by states 0, 5 and 6, so whoever enters one of them must zero it first.
static int& _wrapper_nCodeFrames = Wrapper_Game.nCodeFrames;
static int& _wrapper_nIdle = Wrapper_Game.nIdle;
static uint16_t& _wrapper_nScrollPos = Wrapper_Game.nScrollPos;
static uint16_t& _wrapper_nScrollTarget = Wrapper_Game.nScrollTarget;
static int& _wrapper_bTakingDigits = Wrapper_Game.bTakingDigits;

// Gives an empty string for a phrase that is missing, so the result can go straight to "%s" and to
// marquis_SetText.
static const char* _Phrase(int n)
{
    const char* const* p = stringtab_GetPhrase((unsigned)n);
    return p && *p ? *p : "";
}

// Leaves the marquee, the frame counters and the scroll position alone. The last two are set again
// when a panel opens.
void wrapper_ResetSecretCodes(void)
{
    Wrapper_nSecretCodeState = -1;
    Wrapper_nSecretCodesRemaining = WRAPPER_CODE_ATTEMPTS;
    _bSecretCodesEnabled = 1;
    _wrapper_nTyped = 0;
    _wrapper_szTyped[0] = 0;
    _wrapper_szAnswer[0] = 0;
    _wrapper_bTakingDigits = 0;
}

int wrapper_InitSecretCodes(void)
{
    if (Wrapper_pSecretCodeMarquis)
        return -1;
    // A rectangle 70 units wide and 10 high at depth 100.
    static const Vec3_t corners[4] = {{{-35.0f, -13.0f, 100.0f}},
                                      {{35.0f, -13.0f, 100.0f}},
                                      {{35.0f, -23.0f, 100.0f}},
                                      {{-35.0f, -23.0f, 100.0f}}};
    Marquis_t* m = marquis_New(corners, 3.7f, WRAPPER_CODE_LETTERS);
    if (!m)
        return -2;
    if (marquis_SetText(m, _Phrase(WRAPPER_PHRASE_PROMPT)) != 0)
        return -3;
    if (marquis_SetPos(m, marquis_GetPosToCenter(m)) != 0)
        return -4;
    if (marquis_Camspace(m) != 0)
        return -5;
    // Stored only after every step has succeeded, because a non-null pointer is what lets the
    // panel open.
    Wrapper_pSecretCodeMarquis = m;
    return 0;
}

static int _wrapper_OthersLinked(void)
{
    return Network_bEnabled && Gamenet_nOtherPlayers != 0;
}

// Flips the flag and returns its new value, so callers can choose the phrase from the result. With
// the network enabled it also passes on one of two hint numbers. For code 123, the first entry
// turns 0 into 1 and sends hint 0, and the second turns it back and sends hint 3.
static int _wrapper_Toggle(int* flag, int hintOn, int hintOff)
{
    *flag = !*flag;
    if (Network_bEnabled)
        gamenet_Hint(*flag ? hintOn : hintOff);
    return *flag;
}

// Looks the code up and applies it for the screen now showing. An unknown code is refused and
// costs an attempt, while a known code on the wrong screen sets the give-back flag. The flag is
// cleared at each call with valid arguments, so an earlier refusal cannot carry over.
int wrapper_EnterSecretCode(const char* code, char* answer)
{
    if (!code || !answer)
        return -1;
    _wrapper_bGiveBack = 0;
    const WrapperSecretCode_t* c = nullptr;
    for (const WrapperSecretCode_t& k : _wrapper_aSecretCodes)
        if (!strcmp(k.pszCode, code))
            c = &k;
    int truckScreen = Wrapper_nState == WRAPPER_STATE_TRUCK;
    if (!c)
    {
        snprintf(answer, WRAPPER_ANSWER_SIZE, "%s", _Phrase(57));
        return 1;
    }
    switch (c->nEffect)
    {
        case WRAPPER_CODE_NO_DRONES:
            // Refused unless another linked player is present. This refusal does not set the
            // give-back flag, so it costs an attempt.
            if (!_wrapper_OthersLinked())
            {
                snprintf(answer, WRAPPER_ANSWER_SIZE, "MUST BE MULTIPLAYER");
                return 1;
            }
            snprintf(answer, WRAPPER_ANSWER_SIZE, "%s",
                     _Phrase(_wrapper_Toggle(&Wrapper_bNoAi, 0, 3) ? 47 : 48));
            return 0;
        case WRAPPER_CODE_NO_CATCHUP:
            snprintf(answer, WRAPPER_ANSWER_SIZE, "%s",
                     _Phrase(_wrapper_Toggle(&Wrapper_bNoCatchup, 2, 5) ? 49 : 50));
            return 0;
        case WRAPPER_CODE_NO_NITRO:
            snprintf(answer, WRAPPER_ANSWER_SIZE, "%s",
                     _Phrase(_wrapper_Toggle(&Wrapper_bNoNitro, 1, 4) ? 51 : 52));
            return 0;
        case WRAPPER_CODE_UNLOCK:
            if (truckScreen)
            {
                snprintf(answer, WRAPPER_ANSWER_SIZE, "%s", _Phrase(54));
                _wrapper_bGiveBack = 1;
                return 1;
            }
            wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 0);
            // The loop covers the whole array, so the index test keeps it to the entries in use.
            // An entry blinks if the track is either its first or its alternate choice.
            for (RectFanMenuEntry_t& e : Wrapper_TrackMenu.aEntries)
                if (&e - Wrapper_TrackMenu.aEntries < Wrapper_TrackMenu.nCount &&
                    (e.nValue == WRAPPER_LOCKED_TRACK || e.nAltValue == WRAPPER_LOCKED_TRACK))
                    e.nBlink = 30;
            snprintf(answer, WRAPPER_ANSWER_SIZE, "%s CLIFFHANGER", _Phrase(55));
            return 0;
        default:
            break;
    }
    // Only twin codes get this far, and they need the truck menu.
    if (!truckScreen)
    {
        snprintf(answer, WRAPPER_ANSWER_SIZE, "%s", _Phrase(53));
        _wrapper_bGiveBack = 1;
        return 1;
    }
    for (int i = 0; i < Wrapper_TruckMenu.nCount && i < WRAPPER_MENU_ROOM; i++)
    {
        RectFanMenuEntry_t* e = &Wrapper_TruckMenu.aEntries[i];
        // Skips entries without this twin, and those whose two values are the same, where a switch
        // would show nothing new. Code 321 looks for alternate value 6: the first entry shows the
        // twin and answers CHIEFTAIN, the next restores the first choice and answers GENERAL.
        if (e->nAltValue != c->nTwin || e->nValue == c->nTwin)
            continue;
        e->bAltShown = !e->bAltShown;
        e->nBlink = 30;
        snprintf(answer, WRAPPER_ANSWER_SIZE, "%s", e->bAltShown ? c->pszOn : c->pszOff);
        return 0;
    }
    // No entry in the menu offers this twin. The code counts as refused and the attempt is spent.
    snprintf(answer, WRAPPER_ANSWER_SIZE, "%s", _Phrase(56));
    return 1;
}

// Does not test whether a panel is already up.
static int _wrapper_CanOpen(void)
{
    return _bSecretCodesEnabled && Wrapper_pSecretCodeMarquis && Wrapper_nSecretCodesRemaining > 0;
}

static void _wrapper_StrengthButton(void)
{
    if (controls_Click(&Controls_InputState.nEdges, 0x100))
    {
        // Cycles 0, 1, 2 and back to 0.
        Wrapper_nSteeringStrength = (Wrapper_nSteeringStrength + 1) % 3;
        wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CLICK, WRAPPER_CLICK_VOLUME, 0);
    }
    static const int rows[3] = {38, 37, 36};
    // A value out of range is drawn as 1 but is not corrected in the variable.
    int s = Wrapper_nSteeringStrength >= 0 && Wrapper_nSteeringStrength < 3 ? Wrapper_nSteeringStrength : 1;
    wrapper_DrawAsset(rows[s], 41.0f, 39.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
}

// Opens the panel at state 0. With codes enabled but no attempt left or no marquee, a click plays
// the refusal sound instead. The attempt is not taken here but when the panel finishes closing.
static void _wrapper_CodeButton(void)
{
    if (controls_Click(&Controls_InputState.nEdges, 0x400) && _bSecretCodesEnabled)
    {
        if (_wrapper_CanOpen())
        {
            Wrapper_nSecretCodeState = 0;
            _wrapper_nCodeFrames = 0;
            _wrapper_nIdle = 0;
            _wrapper_nTyped = 0;
            _wrapper_szTyped[0] = 0;
            _wrapper_bTakingDigits = 1;
            _wrapper_bGiveBack = 0;
            wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CLICK, WrapperInfo.fConfirm, 0);
            // Holds the screen's time-out while the player types. State 6 starts it again.
            wrapper_SuspendTimer(1);
        }
        else
            wrapper_PlayOnce(WRAPPER_SAMPLE_REFUSE, 255);
    }
    wrapper_DrawAsset(47, 165.0f, 39.0f, 1.0f, 1.0f, _wrapper_CanOpen() ? 255 : 96, 255, 1, 0, nullptr);
}

void wrapper_DrawTrackViewButtons(void)
{
    _wrapper_StrengthButton();
    if (controls_Click(&Controls_InputState.nEdges, 0x200))
    {
        Wrapper_nMirroredTrack = !Wrapper_nMirroredTrack;
        wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CLICK, WRAPPER_CLICK_VOLUME, 0);
    }
    wrapper_DrawAsset(Wrapper_nMirroredTrack ? WRAPPER_ROW_MIRROR : 49, 103.0f, 39.0f, 1.0f, 1.0f, 255, 255,
                      1, 0, nullptr);
    _wrapper_CodeButton();
}

void wrapper_DrawTruckViewButtons(void)
{
    _wrapper_StrengthButton();
    // The result is dropped: the middle button has no action on this screen.
    controls_Click(&Controls_InputState.nEdges, 0x200);
    wrapper_DrawAsset(50, 103.0f, 39.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    _wrapper_CodeButton();
}

// Reads the same three button bits as the view buttons. Presses in one frame are stored in the
// order 1, 2, 3. The limit of three keeps the terminator within the four-byte buffer.
static void _wrapper_TakeDigits(void)
{
    static const struct
    {
        unsigned nBit;
        char cDigit;
    } keys[3] = {{0x100, '1'}, {0x200, '2'}, {0x400, '3'}};
    for (const auto& k : keys)
        if (controls_Click(&Controls_InputState.nEdges, k.nBit) && _wrapper_nTyped < 3)
        {
            _wrapper_szTyped[_wrapper_nTyped++] = k.cDigit;
            _wrapper_szTyped[_wrapper_nTyped] = 0;
            _wrapper_nIdle = 0;
            wrapper_PlaySelectionSound(WRAPPER_SAMPLE_DIGIT, WrapperInfo.fConfirm, 0);
        }
}

// Moves the scroll toward its target; 1 once there.
static int _wrapper_Scroll(void)
{
    // Worked in int because a 16-bit position would wrap: 63000 plus 5000 is 68000, which is
    // clamped to the target. From 0 to 12000 the steps are 5000, 10000 and 12000, and the third
    // call returns 1.
    int p = _wrapper_nScrollPos, t = _wrapper_nScrollTarget;
    if (p < t)
        p = p + WRAPPER_CODE_SCROLL > t ? t : p + WRAPPER_CODE_SCROLL;
    else if (p > t)
        p = p - WRAPPER_CODE_SCROLL < t ? t : p - WRAPPER_CODE_SCROLL;
    _wrapper_nScrollPos = (uint16_t)p;
    marquis_SetPos(Wrapper_pSecretCodeMarquis, _wrapper_nScrollPos);
    return p == t;
}

// Rebuilds the text from the prompt and the digits so far, cut to the marquee's 32 letters. The
// target is the new text's width, so it must be measured after the text is set, and the scroll
// follows each added digit.
static void _wrapper_ShowPrompt(void)
{
    char text[WRAPPER_CODE_LETTERS + 1];
    snprintf(text, sizeof text, "%s%s", _Phrase(WRAPPER_PHRASE_PROMPT), _wrapper_szTyped);
    marquis_SetText(Wrapper_pSecretCodeMarquis, text);
    _wrapper_nScrollTarget = marquis_GetTextWidthInTicks(Wrapper_pSecretCodeMarquis);
}

// Starts the closing animation only. The attempt, the timer and the final shut state are settled
// at the end of state 6.
static void _wrapper_Close(void)
{
    Wrapper_nSecretCodeState = 6;
    _wrapper_nCodeFrames = 0;
    _wrapper_bTakingDigits = 0;
}

// Shuts the panel without going through state 6, so no attempt is taken and the screen's time-out
// is left as it stands. Does nothing when already shut.
void wrapper_EndSecretCodes(void)
{
    if (Wrapper_nSecretCodeState < 0)
        return;
    Wrapper_nSecretCodeState = -1;
    _wrapper_bTakingDigits = 0;
    if (Wrapper_pSecretCodeMarquis)
        marquis_SetText(Wrapper_pSecretCodeMarquis, "");
}

// k is the open fraction from 0 to 1 and scales both backing pictures. The marquee has a fixed
// size, so it is drawn only when the panel is fully open.
static void _wrapper_DrawPanel(float k)
{
    if (k <= 0.0f)
        return;
    wrapper_DrawAsset(46, 255.0f, 146.0f, 7.2f * k, 1.5f * k, 255, 210, 1, 0, nullptr);
    wrapper_DrawAsset(45, 255.0f, 146.0f, 3.6f * k, 0.75f * k, 255, 255, 1, 0, nullptr);
    if (k >= 1.0f)
        marquis_Draw(Wrapper_pSecretCodeMarquis);
}

void wrapper_DrawSecretCodes(void)
{
    if (Wrapper_nSecretCodeState < 0 || !Wrapper_pSecretCodeMarquis)
        return;
    // Comes before the state step, so a digit pressed this frame is shown and counted in the same
    // frame.
    if (_wrapper_bTakingDigits)
        _wrapper_TakeDigits();
    // Timing out before a code is entered still costs an attempt, as the give-back flag was
    // cleared at opening. State 6 then runs in this same call.
    if (Wrapper_nSecretCodeState >= 1 && Wrapper_nSecretCodeState <= 5 &&
        ++_wrapper_nIdle > WRAPPER_CODE_IDLE_FRAMES)
        _wrapper_Close();
    float k = 1.0f;
    switch (Wrapper_nSecretCodeState)
    {
        case 0:
            // k runs 0, 1/7, up to 6/7, and the frame that would make the count 7 is drawn fully
            // open.
            k = (float)_wrapper_nCodeFrames / (float)WRAPPER_CODE_OPEN_FRAMES;
            if (++_wrapper_nCodeFrames >= WRAPPER_CODE_OPEN_FRAMES)
            {
                Wrapper_nSecretCodeState = 1;
                // Digits pressed while the panel was opening are thrown away.
                _wrapper_nTyped = 0;
                _wrapper_szTyped[0] = 0;
                _wrapper_nIdle = 0;
                _wrapper_nScrollPos = 0;
                k = 1.0f;
            }
            break;
        case 1:
            _wrapper_ShowPrompt();
            if (_wrapper_Scroll())
                Wrapper_nSecretCodeState = 2;
            break;
        case 2:
            _wrapper_ShowPrompt();
            _wrapper_Scroll();
            // Does not wait for the scroll to catch up. Taking digits stops here, so later presses
            // cannot alter the code.
            if (_wrapper_nTyped >= 3)
            {
                _wrapper_nCodeResult = wrapper_EnterSecretCode(_wrapper_szTyped, _wrapper_szAnswer);
                _wrapper_bTakingDigits = 0;
                Wrapper_nSecretCodeState = 3;
            }
            break;
        case 3:
            // Runs the prompt to the far end of the range, so that the text is swapped for the
            // answer there and the answer starts again from 0.
            _wrapper_nScrollTarget = 0xFFFF;
            if (_wrapper_Scroll())
            {
                _wrapper_nScrollPos = 0;
                marquis_SetText(Wrapper_pSecretCodeMarquis, _wrapper_szAnswer);
                marquis_SetPos(Wrapper_pSecretCodeMarquis, 0);
                Wrapper_nSecretCodeState = 4;
            }
            break;
        case 4:
            // Measured after the answer was set in state 3, since the centre position is asked of
            // the marquee as it now stands.
            _wrapper_nScrollTarget = marquis_GetPosToCenter(Wrapper_pSecretCodeMarquis);
            if (_wrapper_Scroll())
            {
                Wrapper_nSecretCodeState = 5;
                _wrapper_nCodeFrames = 0;
                if (_wrapper_nCodeResult == 0)
                    wrapper_PlaySelectionSound(WRAPPER_SAMPLE_CONFIRM, WrapperInfo.fConfirm, 0);
            }
            break;
        case 5:
            if (++_wrapper_nCodeFrames >= WRAPPER_CODE_SHOW_FRAMES)
            {
                marquis_SetText(Wrapper_pSecretCodeMarquis, "");
                _wrapper_Close();
            }
            break;
        case 6:
            // The reverse of opening: 7/7, 6/7 and so on. The seventh frame sets k to 0 and draws
            // nothing.
            k = (float)(WRAPPER_CODE_OPEN_FRAMES - _wrapper_nCodeFrames) / (float)WRAPPER_CODE_OPEN_FRAMES;
            if (++_wrapper_nCodeFrames >= WRAPPER_CODE_OPEN_FRAMES)
            {
                Wrapper_nSecretCodeState = -1;
                // Each panel that closes by this path uses one attempt unless the code was refused
                // for the wrong screen. The count does not go below 0.
                if (!_wrapper_bGiveBack && Wrapper_nSecretCodesRemaining > 0)
                    Wrapper_nSecretCodesRemaining--;
                _wrapper_bGiveBack = 0;
                controls_Click(&Controls_InputState.nEdges, CONTROLS_VIEWS);
                wrapper_SuspendTimer(0);
                k = 0.0f;
            }
            break;
    }
    // Uses the positions of the three view buttons, which type digits while the panel is up. After
    // the last closing frame both tests fail and these pictures are gone.
    if (Wrapper_nSecretCodeState >= 0 || k > 0.0f)
    {
        static const int open[3] = {42, 43, 44};
        static const float xs[3] = {41.0f, 103.0f, 165.0f};
        for (int i = 0; i < 3; i++)
            wrapper_DrawAsset(open[i], xs[i], 39.0f, 1.0f, 1.0f, 255, 255, 1, 0, nullptr);
    }
    _wrapper_DrawPanel(k);
}
