// Attract mode's demo races, from their launch to their end.
//
// Attract mode's demo races: the launch of a twelve-truck race watched by the scripted camera, the script's
// signals (boards, freeze, the wide picture, the all-out drivers, slogans), the slogans drawn across the
// linked screens, the frame lock of linked demos and the ways a demo ends.
#include "gamecore/frontend/attract_movie.h"

#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demorace.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/text/text.h"
#include "gamecore/track/tracks.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/world.h"
#include "vornt/sound/sound.h"

#include <cstring>

#define ATTRACT_DEMO_FRAME 1
#define ATTRACT_NUM_SHOUTS 6
#define ATTRACT_SCREEN_WIDTH 512.0f
#define ATTRACT_SCREEN_HEIGHT 400.0f
#define ATTRACT_LOCK_FIRST_WAIT 10.0 // seconds a linked demo waits for its peers in its first frames
#define ATTRACT_LOCK_WAIT 0.5        // and later
// While a cabinet waits for its peers it repeats its own state at this interval in seconds, so
// that a peer waiting on its counter can see it.
#define ATTRACT_LOCK_ANNOUNCE 0.01
#define ATTRACT_BOARD_FADE 128
#define ATTRACT_SIGNAL_FADE 15

// A slogan's colours, blue, green, red, alpha as the text objects keep them, and whether it clears first.
typedef struct
{
    const char* pszText;
    float afColor[4];
    int bClear;
    float afClearColor[4];
} AttractShoutDef_t;

// clang-format off
static const AttractShoutDef_t _attract_aShoutDef[ATTRACT_NUM_SHOUTS] = {
    {"Lets get muddy!",             {0, 0, 0, 255},       0, {255, 255, 255, 255}}, // over the race
    {"Can you handle this",         {0, 0, 255, 255},     0, {0, 0, 0, 255}},
    {"Sit down!",                   {255, 255, 255, 255}, 0, {0, 0, 0, 255}},
    {"Mix it up!!!",                {255, 255, 255, 255}, 0, {0, 0, 0, 255}},
    {"Free race for first!!",       {255, 255, 255, 255}, 0, {0, 0, 0, 255}},
    {"Hey you! Sit down and play!", {255, 255, 255, 255}, 0, {0, 0, 0, 255}},
};
// clang-format on

static RaceDescription_t _attract_DemoRace;
// The track being raced, after attract_LaunchDemo has replaced an out-of-range one with 0.
// _attract_Board looks up its high-score board from it.
static int _attract_nTrackToDemo;
// Frames left of the closing fade, or -1 while no fade runs. While it is 0 or more,
// attract_mode_Demo does nothing but count it down after its signals, message and volume.
static int _attract_nCountdownToAbortDemo = -1;
// Set at launch on a linked cabinet. The first timeout in _attract_LockstepWait clears it, and the
// rest of that demo then runs without waiting.
static int _attract_bFrameLockDemo;
// One bit a unit, this cabinet's own included at launch. The master waits only for units in this
// mask, and a timeout takes the late ones out.
static uint32_t _attract_nEveryoneInDemo;
// The launch-time copy of the mask above. It stays as it was when the lock drops a peer, so the
// layout of the shared picture does not shift in mid-demo.
static uint32_t _attract_nUnitsInVirtualScreen;
// Written by the post-fade callback and read by attract_draw_Demo: the logo gives way while a
// high-score board is visible.
static int _attract_bDisplayLogoInDemo;
// The operator volume last seen, so that a change made during the demo gets the half-volume
// scaling applied again.
static unsigned _attract_nCachedOperatorCurVol;
static CameraCallbackNode_t* _attract_pCallbackCookie;
static ShoutString_t _attract_ShoutString[ATTRACT_NUM_SHOUTS];
static GameText_t* _attract_apShoutText[ATTRACT_NUM_SHOUTS]; // one text object a slogan, reused
// Widths measured at scale 1; users multiply by the slogan's current fScale. A width of
// practically nothing is stored as 1.
static float _attract_afShoutWidth[ATTRACT_NUM_SHOUTS];
static float _attract_fShoutHeight;

int attract_CountDemoScripts(void)
{
    return demorace_FindDemoScripts();
}

int attract_DemoableTrack(int index)
{
    return demorace_TrackToDemo(index);
}

// Only queues the signal. attract_mode_Demo takes it out and acts on it once the game loop's frame
// counter makes it due.
void attract_DemoScriptCallback(int code, int a, int b)
{
    demorace_QueueSignal(code, a, b);
}

// The mask keeps the result in 0-3, so it can serve as a shift count for the unit masks and be
// compared with the indices of the per-unit arrays.
static int _OwnUnit(void)
{
    return (int)(Network_nUnitId & 3);
}

// Slogans
// ---------------------------------------------------------------------------------------------------------

static void _attract_InitShoutStrings(void)
{
    // The font has to be chosen before the loop, because text_StrWidth measures the slogans there.
    text_SetFont(0);
    _attract_fShoutHeight = 0.0f;
    for (int i = 0; i < ATTRACT_NUM_SHOUTS; i++)
    {
        ShoutString_t* s = &_attract_ShoutString[i];
        memset(s, 0, sizeof *s);
        // Copying one byte less than the buffer holds, after the memset, keeps the text terminated
        // even if a slogan is cut short.
        strncpy(s->szText, _attract_aShoutDef[i].pszText, sizeof s->szText - 1);
        demorace_InitShoutString(s);
        float w = text_StrWidth(s->szText);
        _attract_afShoutWidth[i] = w > 0.0001f ? w : 1.0f;
        // The text object is made by _attract_ShowShout when the slogan is first shown.
        _attract_apShoutText[i] = nullptr;
    }
    _attract_fShoutHeight = 16.0f;
}

// Shows text on this cabinet at x with the slogan's scale and colour, through the slogan's own text object.
static void _attract_ShowShout(int i, const char* text, float x, float y)
{
    const ShoutString_t* s = &_attract_ShoutString[i];
    const AttractShoutDef_t* d = &_attract_aShoutDef[i];
    if (d->bClear)
        gutil_ClearFrameBuffer3((int)d->afClearColor[2], (int)d->afClearColor[1], (int)d->afClearColor[0]);
    GameText_t* t = _attract_apShoutText[i];
    if (!t)
    {
        text_gametext_SetEZDefaults();
        // This changes the defaults shared by all EZ texts, so they are set back right after the
        // object is made; otherwise later texts would land on this layer too.
        Text_EZDefaults.nFlags |= GAMETEXT_FLAG_LAYER1;
        t = text_gametext_AddStringEZ("                                                                ", x,
                                      y);
        text_gametext_SetEZDefaults();
        // A failed creation leaves null here, so the slogan is skipped for this frame and creation
        // is tried again at the next one.
        _attract_apShoutText[i] = t;
        if (!t)
            return;
    }
    text_gametext_SetText(t, "%s", text);
    t->fScale = s->fScale;
    // The table keeps blue first, so the indices run backwards to pass red, green, blue, alpha.
    // The second slogan's {0, 0, 255, 255} goes out as 255, 0, 0, 255, which is red.
    material_SetARGBf(&t->Color, d->afColor[2], d->afColor[1], d->afColor[0], d->afColor[3]);
    t->fX = x;
    t->fY = y;
    // The object may have been put to sleep by _attract_HideShout since it was last shown.
    text_gametext_WakeString(t);
}

// Returns 1 and the x last given to the slogan's text object. For a bad index, an inactive slogan
// or one not yet shown it returns 0 and leaves *pfX untouched.
int attract_ShoutX(int i, float* pfX)
{
    if (i < 0 || i >= ATTRACT_NUM_SHOUTS || !_attract_ShoutString[i].bActive || !_attract_apShoutText[i])
        return 0;
    *pfX = _attract_apShoutText[i]->fX;
    return 1;
}

static void _attract_HideShout(int i)
{
    if (_attract_apShoutText[i])
        text_gametext_SleepString(_attract_apShoutText[i]);
}

// Shows one word of the slogan centred on this cabinet's own screen, with no regard to the linked
// ones. It does not advance nCurrentWord; once that has passed the last word the slogan is hidden.
static void _attract_DisplayShoutStringSingle(int i)
{
    const ShoutString_t* s = &_attract_ShoutString[i];
    if (s->nCurrentWord >= s->nWords)
    {
        _attract_HideShout(i);
        return;
    }
    char word[DEMORACE_SHOUT_TEXT];
    unsigned n = s->anWordLength[s->nCurrentWord];
    if (n >= sizeof word)
        n = sizeof word - 1;
    memcpy(word, s->szText + s->anWordStart[s->nCurrentWord], n);
    word[n] = '\0';
    float w = text_StrWidth(word) * s->fScale;
    // A word 100 wide at scale 2 measures 200, so x is (512 - 200) / 2 = 156. With the height of
    // 16, y is (400 + 32) / 2 = 216.
    _attract_ShowShout(i, word, (ATTRACT_SCREEN_WIDTH - w) * 0.5f,
                       (ATTRACT_SCREEN_HEIGHT + _attract_fShoutHeight * s->fScale) * 0.5f);
}

// Places the whole slogan across the row of linked screens. Each cabinet sets the same full text
// at an x worked out for its own place in the row. A negative position means the slogan is not
// scrolling.
static void _attract_DisplayShoutStringDistributed(int i, int position)
{
    const ShoutString_t* s = &_attract_ShoutString[i];
    int above = 0, below = 0, units = 1;
    // With one cabinet above and two below, the row is 4 screens and this one has 2 below it. If
    // no run is found, the slogan is laid out for a single screen.
    uint32_t run = network_ContiguousUnitList(_OwnUnit(), _attract_nUnitsInVirtualScreen, &above, &below);
    if (run)
        units = above + below + 1;
    else
        below = 0;
    float w = _attract_afShoutWidth[i] * s->fScale;
    float x = demorace_DistributedX(w, units, below, ATTRACT_SCREEN_WIDTH, position < 0,
                                    position < 0 ? 0 : position);
    _attract_ShowShout(i, s->szText, x, (ATTRACT_SCREEN_HEIGHT + _attract_fShoutHeight * s->fScale) * 0.5f);
}

static void _attract_WorkShoutStrings(void)
{
    for (int i = 0; i < ATTRACT_NUM_SHOUTS; i++)
    {
        ShoutString_t* s = &_attract_ShoutString[i];
        if (!s->bActive)
        {
            _attract_HideShout(i);
            continue;
        }
        if (s->nMode == 1)
            _attract_DisplayShoutStringSingle(i);
        else if (s->nSpeed == 0)
            _attract_DisplayShoutStringDistributed(i, -1);
        else
        {
            // nPosition counts up while the layout receives its mirror image, so a slogan starting
            // at 0 passes 65535 first and then falls. The mask wraps the count: at a speed of 512
            // a full pass takes 65536 / 512 = 128 frames.
            _attract_DisplayShoutStringDistributed(i, 65535 - s->nPosition);
            s->nPosition = (s->nPosition + s->nSpeed) & 0xFFFF;
        }
    }
}

// Signals
// ---------------------------------------------------------------------------------------------------------

static void _attract_Board(int on, int laps)
{
    if (on)
    {
        camera_FadeTo(ATTRACT_BOARD_FADE, ATTRACT_SIGNAL_FADE);
        // A demo has no new entry to point out, so a highlight left from an earlier request is
        // cleared before the board is built.
        Attract_nScoreToHighlight = -1;
        Attract_bHSHalfHeightRequest = 0;
        // The track is first turned into its high-score row. The scores are told to come in only
        // if the build returned 0; the picture is dimmed in either case.
        if (attract_BuildHighScores(attract_FindHSIndexFor(_attract_nTrackToDemo), laps) == 0)
            Attract_bHSScoresIn = 1;
        return;
    }
    if (Attract_bHSBuilt)
        Attract_bHSScoresIn = 0;
    camera_FadeTo(0, ATTRACT_SIGNAL_FADE);
}

static void _attract_DoSignal(const PendingDemoSignal_t* s)
{
    // The sign of nFrame carries the switch: above 0 turns the effect on, 0 or below turns it off.
    const int on = s->nFrame > 0;
    switch (s->nCode)
    {
        case DEMORACE_SIG_ALL_OUT:
            carAI_ballsOutAI = on;
            break;
        case DEMORACE_SIG_RACE_BOARD:
        case DEMORACE_SIG_LAP_BOARD:
            _attract_Board(on, s->nCode == DEMORACE_SIG_LAP_BOARD);
            break;
        case DEMORACE_SIG_FREEZE:
            World_bFreeze = on;
            break;
        case DEMORACE_SIG_PANORAMA:
        case DEMORACE_SIG_PANORAMA2:
            // Switching off puts the camera back on any cabinet, while switching on needs a link,
            // since the offset comes from the cabinet's place among the screens of the shared
            // picture.
            if (!on)
                camera_SetDisplacement(0, 0.0f);
            else if (Network_bEnabled)
                camera_SetDisplacement(1, gamenet_CalcDemocamXOffsetScaler(_attract_nUnitsInVirtualScreen));
            break;
        case DEMORACE_SIG_SCROLL_SLOGAN:
            // p1 selects the slogan, and a value of 6 or more is ignored.
            if (s->p1 < ATTRACT_NUM_SHOUTS)
                demorace_Marquis(&_attract_ShoutString[s->p1], on, s->p2, s->p3);
            break;
        case DEMORACE_SIG_WORD_SLOGAN:
            if (s->p1 < ATTRACT_NUM_SHOUTS)
                demorace_BurmaShave(&_attract_ShoutString[s->p1], on, s->p2, s->p3);
            break;
        default:
            break;
    }
}

// Post-fade drawing
// ---------------------------------------------------------------------------------------------------------

static void _attract_PostFadeCallback(void)
{
    if (Attract_bHSVisible)
    {
        // The board takes the logo's place. The flag is renewed at every call, so the logo returns
        // once the board is no longer visible.
        _attract_bDisplayLogoInDemo = 0;
        const int laps = Attract_nHSWhat == 1;
        attract_Draw2DAssetEZ(laps ? 17 : 15, 0.0f, 400.0f);
        attract_Draw2DAssetEZ(laps ? 18 : 16, 256.0f, 400.0f);
        attract_DrawAsset(23, 256.0f, 155.0f, nullptr, 8.0f, 8.0f, 255, 128, 1);
        attract_DrawAsset(24, 256.0f, 155.0f, nullptr, 1.0f, 1.0f, 255, 255, 1);
    }
    else
        _attract_bDisplayLogoInDemo = 1;
    attract_DrawHighScores();
    _attract_WorkShoutStrings();
}

void attract_UnregisterDemoPostFade(void)
{
    // The camera ignores a node that is no longer in its list (its reset empties the list).
    camera_UnregisterPostFadeCallback(_attract_pCallbackCookie);
    _attract_pCallbackCookie = nullptr;
}

// The launch
// ---------------------------------------------------------------------------------------------------------

void attract_LaunchDemo(int track)
{
    _attract_pCallbackCookie = nullptr; // an earlier node went with the camera's reset
    sound_CheckCurrentPlayList();
    attract_AnnounceState();
    if (Network_bEnabled)
        gamenet_SetSubState(0);
    if (track < 0 || track >= RACE_NUM_TRACKS)
        track = 0;
    // Seeding follows the range check, so the seed belongs to the track that is really raced, and
    // comes before the race description is built and the race launched.
    xmath_sync_Seed(demorace_Seed(track));
    uint16_t flags = Attract_Hooks.pfnSelectFlags ? Attract_Hooks.pfnSelectFlags() : 0;
    demorace_BuildDescription(&_attract_DemoRace, track, flags);
    _attract_nTrackToDemo = track;
    Attract_nCounter = 0;
    _attract_nCountdownToAbortDemo = -1;
    Attract_bHSVisible = 0;
    _attract_nCachedOperatorCurVol = operator_GetCurVolume();
    democam_demoMode = 1;
    _attract_bFrameLockDemo = Network_bEnabled != 0;
    Gameloop_nFrameCounter = 0; // the scripts count frames from the launch
    _attract_nEveryoneInDemo = 1u << _OwnUnit();
    // A peer counts as part of this demo if it is in attract mode and was last switched by the
    // same unit as this cabinet. The cast is needed because the message carries only the low byte
    // of that unit.
    for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
        if (u != _OwnUnit() && (Attract_nWhoIsInAttract & (1u << u)) &&
            Attract_OtherUnitState[u].nLastChanger == (uint8_t)Attract_nMasterILastChangedModesWith)
            _attract_nEveryoneInDemo |= 1u << u;
    // The linked screens of one picture are those of the cabinets in this demo: in attract mode nobody has
    // joined a race, so the race's other players would leave every cabinet a screen of its own.
    _attract_nUnitsInVirtualScreen = _attract_nEveryoneInDemo;
    Race_bHUDEnabled = 0;
    _attract_bDisplayLogoInDemo = 1;
    // The frame counter has just gone back to 0, so signals left from an earlier demo could come
    // due again in this one. Clearing before race_Launch leaves alone whatever is queued from then
    // on.
    demorace_ClearSignals();
    attract_StartFrame(ATTRACT_DEMO_FRAME);
    attract_LoadAssets(ATTRACT_GROUP_DEMO, -1);
    // Track pictures repeat every nine tracks: track 11 uses picture 2.
    attract_LoadAssets(ATTRACT_GROUP_TRACK, track % 9);
    _attract_InitShoutStrings();
    sound_CheckCurrentPlayList();

    const int launched = race_Launch(&_attract_DemoRace);
    // The demo is counted whether or not the launch succeeded, which is why both ways out write
    // the audits.
    Audits.SystemStats.nNumDemosSinceLastGame++;
    if (!launched)
    {
        // A start was paid while the race loaded: straight on to the selection screens with it.
        attract_UnloadAssets(ATTRACT_GROUP_DEMO, -1);
        attract_ReleaseFrame(ATTRACT_DEMO_FRAME);
        // The demo never began, so the current mode is reset before the start button is handled
        // and the selection screens are entered.
        Attract_nCurrentMode = 0;
        Attract_nCurrentModeArg = -1;
        audits_Write();
        attract_StartButtonPushed();
        attract_Launch(ATTRACT_MODE_SELECTION, 0);
        return;
    }
    // The race's reset list emptied the texts: the slogans make theirs anew.
    for (GameText_t*& t : _attract_apShoutText)
        t = nullptr;
    sound_SetSysinfoProfile(2);
    sound_SetMaxSleepTimeScaler(0.5f);
    mproc_Create(&Mproc_pDrawList, attract_Draw, ATTRACT_CLASS);
    mproc_Create(&Mproc_pDrawList, attract_Work, ATTRACT_CLASS);
    if (!_attract_pCallbackCookie)
        _attract_pCallbackCookie = camera_RegisterForPostFadeCallback(_attract_PostFadeCallback);
    // -1 means no exit is requested. Any other value is the mode to go to next, and it stops both
    // the demo's frame work and its drawing.
    Race_nAbortAndLaunchAttract = -1;
    Race_nLaunchAttractArg = 0;
    audits_Write();
}

// Each frame
// ---------------------------------------------------------------------------------------------------------

// Holds the frame until the linked demo's peers have caught up (master) or the master is ahead (follower).
static void _attract_LockstepWait(void)
{
    const double timeout = Attract_nCounter < 3 ? ATTRACT_LOCK_FIRST_WAIT : ATTRACT_LOCK_WAIT;
    const int own = _OwnUnit();
    // The messages carry a 16-bit counter, so the own counter is cut to the same width before
    // comparing.
    const uint16_t counter = (uint16_t)Attract_nCounter;
    const double start = network_UpdateNetworkTimer();
    double last = start;
    for (;;)
    {
        double now = network_UpdateNetworkTimer();
        // The link must be worked inside the loop: the peers' states tested below change only as
        // their messages are received.
        gamenet_Work();
        // A joining player ends the wait at once. attract_mode_Demo makes the same test after the
        // wait and leaves the demo.
        if (attract_SomeoneJoining())
            break;
        if (now - last > ATTRACT_LOCK_ANNOUNCE)
        {
            attract_AnnounceState();
            last = now;
        }
        uint32_t behind = 0;
        if (Attract_bIAmMaster)
        {
            // The master needs its followers to have reached its own frame, while a follower needs
            // the master to be past its frame. At frame 100 the master goes on when the followers
            // report 100, and they go on when it reports 101, so the master leads by one frame and
            // the two sides do not block each other.
            for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
            {
                const AttractStateMsg_t* m = &Attract_OtherUnitState[u];
                if (u != own && (_attract_nEveryoneInDemo & (1u << u)) &&
                    !(m->nMode == ATTRACT_MODE_DEMO && m->nCounter >= counter))
                    behind |= 1u << u;
            }
        }
        else
        {
            const AttractStateMsg_t* m = &Attract_OtherUnitState[Attract_nMaster & 3];
            if (!(m->nMode == ATTRACT_MODE_DEMO && m->nCounter > counter))
                behind = 1u << (Attract_nMaster & 3);
        }
        if (!behind)
            break;
        if (now - start >= timeout)
        {
            // "Gave up on slaves": those not caught up leave the demo, which goes on unlocked.
            _attract_nEveryoneInDemo &= ~behind;
            _attract_bFrameLockDemo = 0;
            break;
        }
    }
}

// Runs one frame of the demo. Due signals come first, then the coin message and volume, then the
// ways to end. It returns 1 only when it leaves for a joining player; the timed end returns 0 and
// works through Race_nAbortAndLaunchAttract.
int attract_mode_Demo(void)
{
    PendingDemoSignal_t signal;
    // Several signals may be due in the same frame, so the queue is drained until none is left.
    // This comes before the early returns, so signals still act during the closing fade.
    while (demorace_TakeDueSignal((int)Gameloop_nFrameCounter, &signal))
        _attract_DoSignal(&signal);
    const int ending = Race_nAbortAndLaunchAttract != -1;
    if (Attract_nCounter > 3 && !ending)
        attract_InsertCoinsMessage(1);
    if (Attract_nWhoIsRacing)
    {
        unsigned volume = operator_GetCurVolume();
        // While another cabinet is racing, the demo plays at half volume. The scaler is set again
        // only if it is not yet 0.5 or the operator volume has changed, not at every frame.
        if (Attract_fMasterVolumeScaler != 0.5f || volume != _attract_nCachedOperatorCurVol)
        {
            attract_SetMasterVolumeScaler(0.5f);
            _attract_nCachedOperatorCurVol = volume;
        }
    }
    if (ending)
        return 0;
    if (_attract_nCountdownToAbortDemo >= 0)
    {
        // The count starts on the frame after the fade begins. From a start value of 3, the third
        // such frame reaches 0 and requests the next mode, or the title if none is set.
        if (--_attract_nCountdownToAbortDemo <= 0)
        {
            Race_nLaunchAttractArg = Attract_nNextModeArg;
            Race_nAbortAndLaunchAttract = Attract_nNextMode >= 0 ? Attract_nNextMode : ATTRACT_MODE_TITLE;
        }
        return 0;
    }
    if (_attract_bFrameLockDemo)
        _attract_LockstepWait();
    // Tested after the frame lock, so that linked cabinets still in step begin their fade on the
    // same script frame.
    if (demorace_EndFadeStarts((int)Gameloop_nFrameCounter))
    {
        _attract_nCountdownToAbortDemo = DEMORACE_END_FRAMES;
        camera_FadeOut(DEMORACE_END_FRAMES);
        return 0;
    }
    attract_WorkHighScores();
    if (attract_SomeoneJoining())
    {
        // A joining player skips the closing fade, and the return value of 1 reports it.
        Race_nAbortAndLaunchAttract = ATTRACT_MODE_JOIN_NOW;
        Race_nLaunchAttractArg = 0;
        return 1;
    }
    return 0;
}

void attract_draw_Demo(void)
{
    if (Race_nAbortAndLaunchAttract != -1)
        return;
    const int frame = Attract_nCounter;
    // The background fades out over the race's first 30 frames: 255 at frame 0, 170 at frame 10, 8
    // at frame 29. Frame 30 would give 0, so drawing stops there.
    if (frame < 30)
        attract_DrawBackground(1, (int)(255.0f - (float)frame * 8.5f), 255, 0);
    if (_attract_bDisplayLogoInDemo && frame > 2)
        attract_Draw2DAssetEZ(0, 0.0f, 395.0f);
    int units = network_CountUnits(Network_nActiveUnits);
    // Bit 3 of the frame counter makes the sign blink, 8 frames off and 8 on. Two, three or four
    // active units select asset 33, 34 or 35.
    if (Network_bEnabled && units >= 2 && units <= 4 && (Gameloop_nFrameCounter & 8))
        attract_DrawAsset(31 + units, 448.0f, 335.0f, nullptr, 0.6f, 0.6f, 255, 255, 1);
}
