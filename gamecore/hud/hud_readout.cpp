// The race HUD's text read-outs: place, laps, clocks and the flag's holder.
//
// The race HUD's read-outs: the player's place, racers ahead, the lap lines, the race and bomb clocks and the
// carried flag's holder, as game text objects placed by the HUD each frame.
#include "console/network.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/racer.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/hud/hud_local.h"
#include "gamecore/text/text.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns race values into positioned text, plus one mesh for the carried flag. The setters only
// store numbers; the draw functions read them later, format the strings and place the objects.
// Text objects persist between frames, so a frame hides them first with hud_HideReadouts, and each
// draw function then unhides what it places. hud_InitReadouts and hud_InitLapDisplay must both
// have succeeded before the place block appears, while the clocks need only their own text.
// hud_WorkReadouts advances the lap slides and the flag's spin separately from drawing.
#define HUD_LAP_SLIDE_FRAMES 30
// Angles run 65536 to a full turn, so a turnover takes 65536 / 2048 = 32 steps of
// hud_WorkReadouts.
#define HUD_TURNOVER_STEP 2048
#define HUD_MAX_PLACE 12

HudMovement_t* Hud_LapTimePos;
GameText_t** Hud_apLapTimeText;
GameText_t *Hud_pNth1Text, *Hud_pNth3Text, *Hud_pRacersAheadText, *Hud_pClockText, *Hud_pBombClockText,
    *Hud_pPlayerWithFlagText;
// The highest lap given a time so far, 0-based. At -1 the loops that run up to it do nothing, so
// no lap line is stepped or shown.
int Hud_nLastLapToDisplay = -1;
int Hud_bFlagTurnover;
int Hud_nFlagXRot;
// While 0, hud_LapTime refuses times and hud_DrawPlaceInfo leaves out the lap lines.
static int _hud_bDisplayPlace = 1;

static int _hud_nPlaceRank, _hud_nNumRacers, _hud_nRacersAhead, _hud_nClockSeconds, _hud_nBombClockSeconds;
static unsigned _hud_nPlayerWithFlag;
// Borrowed from the caller of hud_Init3dFlag, not copied: the array and its meshes must outlive
// their use here.
static void** _hud_apFlagMesh;
static int _hud_nNumFlagFrames;
static int _hud_nFlagFrame;
// Length of both lap arrays; it is set only once both have been allocated.
static int _hud_nNumLaps;
// Flag-holder text scale by language.
static const float Hud_afIconTextScale[5] = {0.5f, 0.5f, 0.3f, 0.5f, 0.4f};

// Pointers are dropped here, not freed. They must become null, because hud_InitReadouts skips any
// text whose pointer is still set and would otherwise keep an object from before the reset.
void hud_ResetReadouts(void)
{
    _hud_nPlaceRank = _hud_nNumRacers = _hud_nRacersAhead = _hud_nClockSeconds = _hud_nBombClockSeconds = 0;
    _hud_nPlayerWithFlag = 0;
    Hud_bFlagTurnover = 0;
    Hud_nFlagXRot = 0;
    _hud_apFlagMesh = nullptr;
    _hud_nNumFlagFrames = _hud_nFlagFrame = 0;
    _hud_bDisplayPlace = 1;
    _hud_nNumLaps = 0;
    Hud_nLastLapToDisplay = -1;
    Hud_LapTimePos = nullptr;
    Hud_apLapTimeText = nullptr;
    Hud_pNth1Text = Hud_pNth3Text = Hud_pRacersAheadText = nullptr;
    Hud_pClockText = Hud_pBombClockText = Hud_pPlayerWithFlagText = nullptr;
}

// A hidden text object from a template string in a colour (blue, green, red, alpha), with a shadow.
static GameText_t* _NewText(const char* templ, float b, float g, float r)
{
    // Works on a local copy, so the shared defaults stay as they are. The object starts hidden so
    // that its template string is not seen before a draw function fills in real text. The result
    // can be null, and callers check for that.
    GameText_t t = Text_EZDefaults;
    t.pszString = (char*)templ;
    t.nFlags |= GAMETEXT_FLAG_SHADOW | GAMETEXT_FLAG_HIDDEN;
    t.Color = {b, g, r, 255.0f};
    return text_gametext_AddString(&t, 1, 1);
}

// clang-format off
typedef struct
{
    // Address of the global pointer rather than the object, since the objects are made after this
    // table is initialised and may be made again after a reset.
    GameText_t** ppText;
    const char* pszTemplate;
    float fB, fG, fR;
    int bPlace; // a place text: without it the place display is off
} _HudText_t;

static const _HudText_t Hud_aText[] = {
    // object                   template            blue green red  place
    {&Hud_pNth1Text,           "12",               24,  255,  0,   1},
    {&Hud_pNth3Text,           "/ 12",             232, 216,  36,  1},
    {&Hud_pRacersAheadText,    "10 Racers ahead",  32,  196,  196, 1},
    {&Hud_pClockText,          "000",              32,  196,  196, 0},
    {&Hud_pBombClockText,      "000",              32,  196,  196, 0},
    {&Hud_pPlayerWithFlagText, "Car 4",            32,  196,  196, 0},
};
// clang-format on

void hud_InitReadouts(void)
{
    for (const _HudText_t& t : Hud_aText)
    {
        // Texts that already exist are kept, so a second call fills only the gaps.
        if (*t.ppText)
            continue;
        *t.ppText = _NewText(t.pszTemplate, t.fB, t.fG, t.fR);
        // A missing place text turns the place display off; a missing clock or holder text needs
        // no flag because its draw function checks the pointer itself.
        if (!*t.ppText && t.bPlace)
        {
            _hud_bDisplayPlace = 0;
            dbgprint_Printf("HUD: Failed to alloc string. Place gauge disabled\n");
        }
    }
}

void hud_WorkReadouts(void)
{
    // Only laps already given a time are stepped, so a later lap's slide cannot run before its
    // line appears.
    if (Hud_LapTimePos)
        for (int i = 0; i <= Hud_nLastLapToDisplay && i < _hud_nNumLaps; i++)
            hud_WorkMovement(&Hud_LapTimePos[i]);
    if (Hud_bFlagTurnover)
    {
        Hud_nFlagXRot += HUD_TURNOVER_STEP;
        // Ends exactly on a full turn and returns to 0, leaving the flag at rest in its usual
        // pose.
        if (Hud_nFlagXRot >= 65536)
        {
            Hud_nFlagXRot = 0;
            Hud_bFlagTurnover = 0;
        }
    }
}

static void _Hide(GameText_t* t)
{
    if (t)
        t->nFlags |= GAMETEXT_FLAG_HIDDEN;
}

// Shows a text object at (x, y) at a scale this frame.
static void _Show(GameText_t* t, float x, float y, float scale)
{
    // The text must not be null, unlike in _Hide. Current, start and end positions are set alike
    // so the object has no travel of its own: any sliding comes from the HUD's movement records.
    t->nFlags &= ~(uint32_t)GAMETEXT_FLAG_HIDDEN;
    t->fX = t->fStartX = t->fEndX = x;
    t->fY = t->fStartY = t->fEndY = y;
    t->fScale = scale;
}

void hud_HideReadouts(void)
{
    // Has to run before the frame's draw functions, as it would undo their _Show calls. Null texts
    // are skipped, so it can also run before the texts are made.
    for (const _HudText_t& t : Hud_aText)
        _Hide(*t.ppText);
    if (Hud_apLapTimeText)
        for (int i = 0; i < _hud_nNumLaps; i++)
            _Hide(Hud_apLapTimeText[i]);
}

// Setters ------------------------------------------------------------------------------------------------

int hud_SetRank(int place)
{
    // Stored unchecked: outside 1..12 hud_PlaceText gives null and the place is drawn as an empty
    // string.
    _hud_nPlaceRank = place;
    return 0;
}
int hud_SetNumRacers(int count)
{
    _hud_nNumRacers = count;
    return 0;
}
int hud_SetRacersAhead(int count)
{
    _hud_nRacersAhead = count;
    return 0;
}
int hud_SetClockSeconds(int seconds)
{
    _hud_nClockSeconds = seconds;
    return 0;
}
int hud_SetBombClockSeconds(int seconds)
{
    _hud_nBombClockSeconds = seconds;
    return 0;
}

int hud_InitLapDisplay(int laps)
{
    // Off until everything below has succeeded, so after any failure hud_LapTime answers -1.
    _hud_bDisplayPlace = 0;
    if (laps <= 0 || laps > 255)
        return -1;
    Hud_LapTimePos = (HudMovement_t*)sysmem_fSafeAllocAndZero((unsigned)laps * sizeof(HudMovement_t));
    if (!Hud_LapTimePos)
        return -1;
    // The zeroed slots matter: if making a text fails part-way, the rest stay null, which _Hide
    // skips and hud_DrawPlaceInfo takes as a reason to draw nothing.
    Hud_apLapTimeText = (GameText_t**)sysmem_fSafeAllocAndZero((unsigned)laps * sizeof(GameText_t*));
    if (!Hud_apLapTimeText)
    {
        // Drops the first array too, so that no code finds movements without texts.
        Hud_LapTimePos = nullptr;
        return -2;
    }
    _hud_nNumLaps = laps;
    const Vec3_t origin = {0, 0, 0};
    for (int i = 0; i < laps; i++)
    {
        Hud_apLapTimeText[i] = _NewText("10:12:23", 85, 245, 202);
        if (!Hud_apLapTimeText[i])
            return -3;
        hud_SetMovement(&Hud_LapTimePos[i], &origin, 0, HUD_MOVE_STILL);
    }
    Hud_nLastLapToDisplay = -1;
    _hud_bDisplayPlace = 1;
    return 0;
}

int hud_LapTime(unsigned lap, const int* time)
{
    if (!_hud_bDisplayPlace)
        return -1;
    if (lap >= (unsigned)_hud_nNumLaps)
        return -2;
    if (!Hud_LapTimePos)
        return -3;
    if (!Hud_apLapTimeText || !Hud_apLapTimeText[lap])
        return -4;
    if (!time)
        return -5;
    // Only a lap beyond the last one shown slides in. A repeated or earlier lap just has its text
    // rewritten in place.
    if ((int)lap > Hud_nLastLapToDisplay)
    {
        Hud_nLastLapToDisplay = (int)lap;
        HudMovement_t* move = &Hud_LapTimePos[lap];
        // The movement's x is a factor from 0 to 1, not a screen position; hud_DrawPlaceInfo
        // multiplies it by the line's resting x.
        const Vec3_t zero = {0, 0, 0}, one = {1, 0, 0};
        hud_SetMovement(move, &zero, 0, HUD_MOVE_STILL);
        hud_SetMovement(move, &one, HUD_LAP_SLIDE_FRAMES, HUD_MOVE_EASE_OUT);
    }
    int minutes = time[0], seconds = time[1], hundredths = time[2];
    if (minutes > 99 || minutes < 0 || seconds < 0 || seconds > 59 || hundredths < 0 || hundredths > 99)
    {
        // Out of what two digits each can show: the longest time the line holds.
        if (minutes > 99)
            minutes = 99, seconds = 59, hundredths = 99;
        // Negative parts become 0 and large ones their maximum, each on its own: 5, 75, 20 shows
        // as 05:59.20, while 120 minutes has already become 99:59.99.
        minutes = minutes < 0 ? 0 : minutes;
        seconds = seconds < 0 ? 0 : seconds > 59 ? 59 : seconds;
        hundredths = hundredths < 0 ? 0 : hundredths > 99 ? 99 : hundredths;
    }
    text_gametext_SetText(Hud_apLapTimeText[lap], "%02d:%02d.%02d", minutes, seconds, hundredths);
    return 0;
}

int hud_Init3dFlag(void** meshes, int count)
{
    if (!meshes)
        return -1;
    // Checked in full before anything is stored, so a refused call leaves the earlier flag in use.
    // A count of 0 or less is accepted, but hud_DrawFlagIcon then draws nothing.
    for (int i = 0; i < count; i++)
        if (!meshes[i])
            return -2;
    _hud_apFlagMesh = meshes;
    _hud_nNumFlagFrames = count;
    _hud_nFlagFrame = 0;
    Hud_bDisplayFlag = 1;
    return 0;
}

int hud_SetPlayerWithCTFFlag(unsigned unit)
{
    // Being unsigned, a negative number passed in turns into a huge one and is refused as well.
    if (unit > 3)
        return -1;
    // A change during a spin does not restart it: the angle carries on and the flag stops at the
    // end of that same turn. The holder is 0 after a reset, so naming unit 0 first causes no spin.
    if (unit != _hud_nPlayerWithFlag)
        Hud_bFlagTurnover = 1;
    _hud_nPlayerWithFlag = unit;
    return 0;
}

// Pure parts ---------------------------------------------------------------------------------------------

void hud_ClockLook(int seconds, float color[3], int blink[2])
{
    // 11 seconds is steady green, 10 down to 6 is yellow with 20 frames on and 10 off, and 5 or
    // less, negatives included, is red with 8 on and 8 off.
    if (seconds > 10)
    {
        color[0] = 16, color[1] = 220, color[2] = 16;
        blink[0] = blink[1] = 0;
    }
    else if (seconds > 5)
    {
        color[0] = 16, color[1] = 220, color[2] = 220;
        blink[0] = 20, blink[1] = 10;
    }
    else
    {
        color[0] = 16, color[1] = 16, color[2] = 230;
        blink[0] = 8, blink[1] = 8;
    }
}

const char* hud_PlaceText(int place)
{
    if (place < 1 || place > HUD_MAX_PLACE)
        return nullptr;
    // Places 1..12 map to phrases 28..39. The table hands back a pointer to the string pointer, so
    // both levels are checked.
    const char* const* phrase = stringtab_GetPhrase(27u + (unsigned)place);
    return phrase ? *phrase : nullptr;
}

void hud_RacersAheadText(char* buffer, unsigned size, int count, unsigned language)
{
    // Language 0 uses fixed words with a plural, as in "1 CAR ahead" and "3 CARS ahead"; other
    // languages put the count before one phrase whatever the number. Either way the line is cut to
    // fit size.
    if (language == 0)
    {
        snprintf(buffer, size, "%d %s ahead", count, count >= 2 ? "CARS" : "CAR");
        return;
    }
    const char* const* phrase = stringtab_GetPhrase(64);
    snprintf(buffer, size, "%d %s", count, phrase && *phrase ? *phrase : "");
}

// Drawing ------------------------------------------------------------------------------------------------

void hud_DrawPlaceInfo(void)
{
    // The lap arrays are required even for the place itself, so nothing here shows until
    // hud_InitLapDisplay has made them.
    if (!Hud_pNth1Text || !Hud_pNth3Text || !Hud_pRacersAheadText || !Hud_LapTimePos || !Hud_apLapTimeText)
        return;
    for (int i = 0; i < _hud_nNumLaps; i++)
        if (!Hud_apLapTimeText[i])
            return;
    const float x = Hud_PlaceGaugePos.Current.p[0], y = Hud_PlaceGaugePos.Current.p[1],
                s = Hud_fPlaceGaugeScale;
    const char* place = hud_PlaceText(_hud_nPlaceRank);
    text_gametext_SetText(Hud_pNth1Text, "%s", place ? place : "");
    // Text and scale are set before measuring, because the layout below needs the sizes as they
    // will be drawn.
    Hud_pNth1Text->fScale = 1.5f * s;
    const float wp = (float)text_gametext_CalcWidth(Hud_pNth1Text);
    const float hp = (float)text_gametext_CalcHeight(Hud_pNth1Text);
    text_gametext_SetText(Hud_pNth3Text, "/ %d", _hud_nNumRacers);
    Hud_pNth3Text->fScale = 0.75f * s;
    const float wn = (float)text_gametext_CalcWidth(Hud_pNth3Text);
    const float hn = (float)text_gametext_CalcHeight(Hud_pNth3Text);
    // Sets the pair against a right edge 180 units from x, with a tenth of its width to spare.
    // With x 300, s 1 and widths 60 and 40, px is 300 + 180 - 110 = 370, so the pair ends at 470,
    // 10 short of the edge at 480.
    const float px = x + 180 * s - (wp + wn) * 1.1f;
    _Show(Hud_pNth1Text, px, y, 1.5f * s);
    // Makes ny - hn equal y - hp, so the small count shares that edge with the taller place text.
    const float ny = y - hp + hn;
    _Show(Hud_pNth3Text, px + wp, ny, 0.75f * s);

    char line[TEXT_MAX_OBJECT_STRING];
    hud_RacersAheadText(line, sizeof line, _hud_nRacersAhead, OperatorSettings.nLanguage);
    text_gametext_SetText(Hud_pRacersAheadText, "%s", line);
    Hud_pRacersAheadText->fScale = 0.5f * s;
    const float wa = (float)text_gametext_CalcWidth(Hud_pRacersAheadText);
    float lineY = ny - 1.1f * hn;
    _Show(Hud_pRacersAheadText, x + 180 * s - wa, lineY, 0.5f * s);
    float above = (float)text_gametext_CalcHeight(Hud_pRacersAheadText);

    if (!_hud_bDisplayPlace)
        return;
    for (int i = 0; i <= Hud_nLastLapToDisplay && i < _hud_nNumLaps; i++)
    {
        GameText_t* t = Hud_apLapTimeText[i];
        // Steps by 1.1 times the height of the line before, since the racers-ahead line and the
        // lap lines differ in scale. From 60 with a height of 10, the next line is at 49.
        lineY -= 1.1f * above;
        // With x 300 and s 1 the line travels from 0 to 372 as the factor goes from 0 to 1.
        _Show(t, Hud_LapTimePos[i].Current.p[0] * (x + 72 * s), lineY, 0.55f * s);
        // The newest lap is orange. Older ones must be set back each frame, as a line keeps its
        // colour once it has stopped being the newest.
        if (i == Hud_nLastLapToDisplay)
            t->Color = {51, 161, 245, 255};
        else
            t->Color = {85, 245, 202, 255};
        above = (float)text_gametext_CalcHeight(t);
    }
}

static void _DrawClock(GameText_t* t, const HudMovement_t* pos, float scale, int seconds)
{
    if (!t)
        return;
    // At least two digits, not at most: 7 shows as "07" and 125 as "125".
    text_gametext_SetText(t, "%02d", seconds);
    _Show(t, pos->Current.p[0], pos->Current.p[1], scale);
    float color[3];
    int blink[2];
    hud_ClockLook(seconds, color, blink);
    t->Color = {color[0], color[1], color[2], 255};
    // Both branches are needed because the flags stay on the object: a clock raised above 10
    // seconds again would otherwise go on blinking.
    if (blink[0])
    {
        t->nFlags |= GAMETEXT_FLAG_BLINK | GAMETEXT_FLAG_PULSE;
        t->nBlinkOn = (uint16_t)blink[0];
        t->nBlinkOff = (uint16_t)blink[1];
    }
    else
        t->nFlags &= ~(uint32_t)(GAMETEXT_FLAG_BLINK | GAMETEXT_FLAG_PULSE);
}

void hud_DrawClockGauge(void)
{
    _DrawClock(Hud_pClockText, &Hud_ClockGaugePos, Hud_fClockGaugeScale, _hud_nClockSeconds);
}

void hud_DrawBombClockGauge(void)
{
    _DrawClock(Hud_pBombClockText, &Hud_BombClockGaugePos, Hud_fBombClockGaugeScale, _hud_nBombClockSeconds);
}

// The race's field of view in degrees, or 60 when it is not a usable angle.
static float _IconFieldOfView(void)
{
    // The ends are excluded because the projection breaks down near 0 and 180 degrees. NaN fails
    // both comparisons and also gives 60.
    return Racer_fBaseFOV > 1.0f && Racer_fBaseFOV < 179.0f ? Racer_fBaseFOV : 60.0f;
}

// The icon's model in the camera's own frame at point at, seen through the race's field of view: centred on
// the first frame's centre, a quarter turn about Y, the turnover about X, scaled, in a grey light of its own.
// The viewport and the camera on the transform stack are put back afterwards.
static void _DrawFlagMesh(Mesh3d_t* mesh, const Vec3_t& at)
{
    // Every animation frame is centred on the first one's centre, so the flag does not jump about
    // as the frames change.
    const Mesh3d_t* first = (const Mesh3d_t*)_hud_apFlagMesh[0];
    const float scale = Hud_fFlag3dScale * Hud_fFlagIconScale * 0.1f;
    // xfm_InitStack below starts the stack afresh and only the camera is put back, so with further
    // transforms already pushed the icon is skipped.
    if (!mesh || !first || !std::isfinite(scale) || scale <= 0.0f || Xfm_nStackElements > 1)
        return;
    const int savedFov = Viewport_fov;
    // Only the reciprocal of the far distance is held, so it is inverted here; 1000 stands in when
    // it is not positive.
    const float zfar = Viewport_oneOverZfar > 0.0f ? 1.0f / Viewport_oneOverZfar : 1000.0f;
    XfmCamera_t* savedCam = Xfm_pStackCam;
    // Static so that its address stays valid after the return, as the stack is left on this camera
    // when there was no earlier one to restore.
    static XfmCamera_t eye;
    xfm_Identity(&eye.Xfm);
    // 182.04445 is 65536 / 360, degrees to angle units: 60 degrees becomes 10922.
    viewport_InitToFullScreen(zfar, (int)(_IconFieldOfView() * 182.04445f));
    xfm_InitStack(&eye);

    const Vec3_t centre = {
        {-first->Bound.BoundCenter.p[0], -first->Bound.BoundCenter.p[1], -first->Bound.BoundCenter.p[2]}};
    Xfm_t place, size, turnover, quarter, middle;
    // The last transform pushed acts on the model first, so the centring comes before the turns
    // and the flag spins about its own middle. The five pushes must match the xfm_PopN(5) below.
    xfm_Push(xfm_BuildXlatFromVec(&place, &at));
    xfm_Push(xfm_BuildScale1(&size, scale));
    xfm_Push(xfm_BuildRotX(&turnover, Hud_nFlagXRot & 0xFFFF));
    // 0xC000 is three quarters of 65536, so 270 degrees, the same as a quarter turn the other way.
    xfm_Push(xfm_BuildRotY(&quarter, 0xC000));
    xfm_Push(xfm_BuildXlatFromVec(&middle, &centre));
    // The model draws in the board's ordinary state, not the HUD pictures' blend; the HUD sets its own again
    // for each piece.
    MaterialState_t plain;
    material_SetState(material_SetStateToDefaults(&plain));
    Mesh3dAmbient_t ambient;
    mesh3d_GetAmbientLightState(&ambient);
    mesh3d_SetAmbientLight(0.8f, 0.8f, 0.8f, 1.0f);
    // A light frame of its own, emptied, keeps the race's lights off the icon. The returned value
    // is needed to release it afterwards.
    const uint32_t lights = mesh3d_StartLightFrame();
    mesh3d_ClearLightFrame();
    // The HUD's pictures before it stand nearest on the depth buffer: the icon is drawn over them without the
    // depth test, its frames being closed models whose back faces are culled.
    const int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
    gutil_ZbufferSetState(depth);
    mesh3d_ReleaseLightFrame(lights);
    mesh3d_SetAmbientLightState(&ambient);
    xfm_PopN(5);

    viewport_InitToFullScreen(zfar, savedFov);
    if (savedCam)
        xfm_InitStack(savedCam);
}

void hud_DrawFlagIcon(void)
{
    if (!_hud_apFlagMesh || _hud_nNumFlagFrames <= 0)
        return;
    // Advances before drawing, so three frames play as 1, 2, 0 after hud_Init3dFlag. The pace
    // follows the draw calls, not hud_WorkReadouts.
    _hud_nFlagFrame = (_hud_nFlagFrame + 1) % _hud_nNumFlagFrames;
    const Vec3_t& p = Hud_FlagGaugePos.Current;
    _DrawFlagMesh((Mesh3d_t*)_hud_apFlagMesh[_hud_nFlagFrame], p);
    if (!Hud_pPlayerWithFlagText)
        return;
    // The holder's label stands where the icon's point falls on the screen, seen through the race's field of
    // view, 18 x icon scale to its left.
    float fov = _IconFieldOfView();
    float sn, cs;
    xmath_sincos((int)(fov * 0.5f * 182.04445f), &sn, &cs);
    // Half the screen width over the tangent of half the angle: at 60 degrees, 256 x 0.866 / 0.5
    // is about 443.
    const float focal = sn > 0 ? 256.0f * cs / sn : 256.0f;
    // Held to at least 0.1 so that a point at or behind the eye neither divides by zero nor flips
    // the label to the other side.
    const float z = p.p[2] > 0.1f ? p.p[2] : 0.1f;
    // 256 and 200 are the screen's centre. At (1, -0.5, 10) with 60 degrees and icon scale 1, sx
    // is 256 + 44.3 - 18 = 282.3 and sy is 200 - 22.2 = 177.8.
    const float sx = 256.0f + p.p[0] / z * focal - 18.0f * Hud_fFlagIconScale;
    const float sy = 200.0f + p.p[1] / z * focal;
    const unsigned language = OperatorSettings.nLanguage;
    // A language beyond the five-entry table takes 0.5 instead of reading past its end.
    const float scale = (language < 5 ? Hud_afIconTextScale[language] : 0.5f) * Hud_fFlagIconScale;
    // The holder's own cabinet shows phrase 62 alone; the others show phrase 63 with the unit
    // counted from 1, so unit 3 reads as 4.
    if (_hud_nPlayerWithFlag == Network_nUnitId)
    {
        const char* const* you = stringtab_GetPhrase(62);
        text_gametext_SetText(Hud_pPlayerWithFlagText, "%s", you && *you ? *you : "");
    }
    else
    {
        const char* const* car = stringtab_GetPhrase(63);
        text_gametext_SetText(Hud_pPlayerWithFlagText, "%s %d", car && *car ? *car : "",
                              _hud_nPlayerWithFlag + 1);
    }
    _Show(Hud_pPlayerWithFlagText, sx, sy, scale);
}
