// The credits screen's script, rising text, music and backdrop.
//
// The credits screen: the script parsed from bounded copies of its lines as lines leave the screen, the
// rising text objects and the hold, the music read in pieces and played once, the four-picture backdrop.
#include "gamecore/frontend/credits.h"

#include "gamecore/frontend/camera.h"
#include "gamecore/text/text.h"
#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Runs a rising text roll over a four-picture backdrop, with its own music. credits_CreditsInit
// loads script, table and pictures into one memory frame, and credits_Work then advances
// everything a frame at a time: a piece of music, the removal of arrived lines, then the parser,
// which refills the table from the script. Commands change credits_creditState, and each text line
// takes its look and path from the values in force when it is added. credits_Work returning 1 ends
// the showing, and credits_UnInit must follow to give back text, voice and frame.
#define CREDITS_SCRIPT_NAME "X_CREDITS__"
#define CREDITS_MUSIC_NAME "S_CREDITS2_"
#define CREDITS_MUSIC_RATE 44100
// Height at which a line has left the screen; it is also the top edge of the backdrop in
// credits_Draw, with y growing upward.
#define CREDITS_SCREEN_TOP 400
#define CREDITS_HOLDING 1 // owner word of a line that holds at its end
#define CREDITS_NUM_IMAGES 4
#define CREDITS_BACKDROP_GREY 94.0f

CreditsState_t credits_creditState;
// -1 while no hold has begun, above 0 while the hold counts down, 0 once it is over.
int credits_holdTimer = -1;
// Equals the number of filled slots in credits_text; the parser relies on it to know that a slot
// is free.
int credits_numUsedText;

// The script, the text table and the music buffer live in this frame, so their pointers die with
// it.
static void* credits_memFrame;
static const char* credits_credits; // the part of the script not yet parsed
static unsigned credits_creditsSize;
static int credits_bScriptDone;
static GameText_t** credits_text;
// Slot of the line added last, which the next one is placed under; -1 when that line is gone or
// none was added.
static int credits_lastUsedIndex = -1;
static char credits_lineStr[CREDITS_LINE];
// The 8 extra bytes leave room for the four spaces that _AddTextLine appends, plus the terminator.
static char credits_tempLineStr[CREDITS_LINE + 8];
static TexDef_t* credits_images[CREDITS_NUM_IMAGES];
static uint8_t* credits_soundData;
static unsigned credits_soundDataTotal;
// Bytes still to be read; total minus left is the offset of the next piece.
static unsigned credits_soundDataLeft;
static dsound_Cookie_t* credits_PCMCookie;
static float credits_fVolume = 255.0f;
static float credits_fPan = 127.5f;
static int credits_nFrame; // frames of this showing

static const char* const _apCreditsImages[CREDITS_NUM_IMAGES] = {"TW_CRS1_A10", "TW_CRS2_A10", "TW_CRS3_A10",
                                                                 "TW_CRS4_A10"};

// Forgets all pointers without releasing anything, so it belongs before the first showing, not
// between two. Returns 1 for success, unlike credits_CreditsInit, where 1 means failure.
int credits_ModuleInit(void)
{
    credits_PCMCookie = nullptr;
    credits_memFrame = nullptr;
    credits_text = nullptr;
    credits_credits = nullptr;
    credits_creditsSize = 0;
    credits_soundData = nullptr;
    credits_soundDataTotal = credits_soundDataLeft = 0;
    memset(credits_images, 0, sizeof credits_images);
    credits_holdTimer = -1;
    credits_numUsedText = 0;
    credits_lastUsedIndex = -1;
    credits_fVolume = 255.0f;
    credits_fPan = 127.5f;
    return 1;
}

// The look of lines that come before any command. The cleared signals mean that lines run off the
// top and are centred.
static void _SetStartValues(void)
{
    CreditsState_t* s = &credits_creditState;
    memset(s, 0, sizeof *s);
    s->nRed = s->nGreen = s->nBlue = 128;
    s->nAlpha = 255;
    s->nSeparation = 10;
    s->nSpeed = 300;
    s->fSize = 0.5f;
}

// Prepares a showing: 0 when it can run, 1 when the script or the text table cannot be had, in
// which case the frame is already released. Missing pictures or music do not fail it; the roll
// then runs without them.
int credits_CreditsInit(void)
{
    credits_holdTimer = -1;
    credits_numUsedText = 0;
    credits_lastUsedIndex = -1;
    credits_bScriptDone = 0;
    credits_nFrame = 0;
    credits_soundData = nullptr;
    credits_soundDataTotal = credits_soundDataLeft = 0;
    // A showing that was never closed still holds its frame, texts and perhaps a voice; they go
    // before a new frame is started.
    if (credits_memFrame)
        credits_UnInit();
    credits_memFrame = sysmem_StartFrame();
    credits_credits = obsys_ObjectExists(CREDITS_SCRIPT_NAME)
                          ? (const char*)obsys_LoadR2ObjectIntoSysmem(CREDITS_SCRIPT_NAME)
                          : nullptr;
    if (!credits_credits)
    {
        sysmem_fReleaseFrame(credits_memFrame);
        credits_memFrame = nullptr;
        return 1;
    }
    credits_creditsSize = obsys_GetObjectSize(CREDITS_SCRIPT_NAME);
    credits_text = (GameText_t**)sysmem_fSafeAllocAndZero(sizeof(GameText_t*) * CREDITS_NUM_TEXT);
    if (!credits_text)
    {
        sysmem_fReleaseFrame(credits_memFrame);
        credits_memFrame = nullptr;
        credits_credits = nullptr;
        return 1;
    }
    text_gametext_SetEZDefaults();
    _SetStartValues();
    for (int i = 0; i < CREDITS_NUM_IMAGES; i++)
        credits_images[i] =
            obsys_ObjectExists(_apCreditsImages[i]) ? (TexDef_t*)obsys_Load(_apCreditsImages[i]) : nullptr;
    // A size of 0, with sound off or no music object, leaves credits_soundData null and the roll
    // silent. Here only the buffer is reserved; credits_Work fills it piece by piece.
    unsigned size = sound_bEnabled && obsys_ObjectExists(CREDITS_MUSIC_NAME)
                        ? obsys_GetObjectSize(CREDITS_MUSIC_NAME)
                        : 0;
    if (size)
    {
        credits_soundData = (uint8_t*)sysmem_fSafeAlloc(size);
        if (credits_soundData)
            credits_soundDataTotal = credits_soundDataLeft = size;
    }
    return 0;
}

// Skips blanks and line ends, lowering n with each character so that nothing is read past the end.
// When lines is given it counts carriage returns only: a CR LF pair adds one, a lone LF none.
const char* credits_EatWhite(const char* p, unsigned* n, int* lines)
{
    while (*n && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
    {
        if (*p == '\r' && lines)
            (*lines)++;
        p++;
        (*n)--;
    }
    return p;
}

// Stops on the line end without consuming it; the next credits_EatWhite skips it, along with empty
// lines and indentation.
const char* credits_EatUntilNextLine(const char* p, unsigned* n)
{
    while (*n && *p != '\n' && *p != '\r')
    {
        p++;
        (*n)--;
    }
    return p;
}

static int _Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Width of the first count characters of s at scale with the current font.
static int _PrefixWidth(const char* s, size_t count, float scale)
{
    // A longer prefix is measured cut to the buffer, with one byte kept for the terminator.
    if (count >= sizeof credits_tempLineStr)
        count = sizeof credits_tempLineStr - 1;
    memcpy(credits_tempLineStr, s, count);
    credits_tempLineStr[count] = '\0';
    return text_gametext_CalcWidthCurrentFont(credits_tempLineStr, scale);
}

// Adds the line in credits_lineStr: 1, or 0 when no text object can be had.
static int _AddTextLine(void)
{
    int slot = -1;
    for (int i = 0; i < CREDITS_NUM_TEXT && slot < 0; i++)
        if (!credits_text[i])
            slot = i;
    if (slot < 0)
        return 0;
    GameText_t* t = text_gametext_AddStringEZ(credits_lineStr, 0.0f, 0.0f);
    if (!t)
        return 0;
    const CreditsState_t* s = &credits_creditState;
    t->fScale = s->fSize;
    float h = (float)text_gametext_CalcHeight(t);
    float signal0 = s->afSignal[0];
    float endY;
    // Signal 0 between 0 and 400 gives the height where the line stops and holds: 120.7 with a 20
    // high line ends at 120 + 20 = 140. Otherwise the line goes on until it has wholly passed the
    // top, at 420. The signal stays in force for later lines until the script changes it.
    if (signal0 > 0.0f && signal0 < (float)CREDITS_SCREEN_TOP)
    {
        endY = h + (float)(int)signal0;
        t->nOwnerWord = CREDITS_HOLDING;
    }
    else
    {
        endY = h + (float)CREDITS_SCREEN_TOP;
        t->nOwnerWord = 0;
    }
    float startY = 0.0f;
    float step = 1.0f / (float)s->nSpeed;
    GameText_t* newest = credits_lastUsedIndex >= 0 ? credits_text[credits_lastUsedIndex] : nullptr;
    if (newest)
    {
        // The new line goes below the newest one's present position, by that line's height and the
        // separation. With a full table waiting, starts run far below 0.
        startY = newest->fY - (float)text_gametext_CalcHeight(newest) - (float)s->nSeparation;
        // A line whose end lies at or below its start would never arrive, and the roll would never end:
        // it starts just below its end instead.
        if (endY - startY < 1.0f)
            startY = endY - 1.0f;
        // Keeps the pace of a line starting at 0, which covers endY in nSpeed steps. With endY
        // 420, startY -30 and speed 300 the step is 420 / (450 * 300), about 0.00311, and 450
        // times that is 1.4 a step, the same as 420 / 300.
        step = endY / ((endY - startY) * (float)s->nSpeed);
    }
    // Eight spaces in a row split a line into two columns. Measuring up to four spaces into the
    // gap puts the middle of the gap at the screen's centre, whatever the lengths of the two
    // sides.
    const char* gap = strstr(credits_lineStr, "        ");
    float x;
    if (gap)
        x = (float)Viewport_hres / 2 -
            (float)_PrefixWidth(credits_lineStr, (size_t)(gap - credits_lineStr) + 4, s->fSize);
    else if (s->afSignal[1] != 0.0f)
    {
        // With signal 1 set, a line without a gap ends four spaces left of the centre, where a
        // left column would end.
        snprintf(credits_tempLineStr, sizeof credits_tempLineStr, "%s    ", credits_lineStr);
        x = (float)Viewport_hres / 2 -
            (float)text_gametext_CalcWidthCurrentFont(credits_tempLineStr, s->fSize);
    }
    else
        x = (float)text_gametext_CalcXToCenter(t);
    t->fX = t->fStartX = t->fEndX = x;
    t->fY = t->fStartY = startY;
    t->fEndY = endY;
    t->nMotionType = 1;
    t->fT = 0.0f;
    t->fStep = step;
    t->nFlags &= ~GAMETEXT_FLAG_NO_MOTION;
    t->nFlags |= GAMETEXT_FLAG_AT_ONCE;
    material_SetARGBf(&t->Color, (float)s->nRed, (float)s->nGreen, (float)s->nBlue, (float)s->nAlpha);
    credits_text[slot] = t;
    credits_lastUsedIndex = slot;
    credits_numUsedText++;
    return 1;
}

// Carries out one command line (keyword, its argument in credits_lineStr): 0 when a text line must wait.
static int _Command(const char* keyword)
{
    CreditsState_t* s = &credits_creditState;
    const char* a = credits_lineStr;
    int i1, i2, i3, i4;
    float f;
    // Keywords match in any case. An unknown keyword or a bad argument changes nothing and still
    // returns 1, so the line is consumed and the roll goes on.
    if (!strcasecmp(keyword, "Speed"))
    {
        // Must stay above 0, as _AddTextLine divides by it.
        if (sscanf(a, "%d", &i1) == 1 && i1 > 0)
            s->nSpeed = i1;
    }
    else if (!strcasecmp(keyword, "Color"))
    {
        // All four numbers are needed; with fewer the old colour stays whole.
        if (sscanf(a, "%d %d %d %d", &i1, &i2, &i3, &i4) == 4)
        {
            s->nRed = _Clamp255(i1);
            s->nGreen = _Clamp255(i2);
            s->nBlue = _Clamp255(i3);
            s->nAlpha = _Clamp255(i4);
        }
    }
    else if (!strcasecmp(keyword, "Size"))
    {
        if (sscanf(a, "%f", &f) == 1 && std::isfinite(f) && f > 0.0f)
            s->fSize = f;
    }
    else if (!strcasecmp(keyword, "Separation"))
    {
        if (sscanf(a, "%d", &i1) == 1 && i1 > 0)
            s->nSeparation = i1;
    }
    else if (!strcasecmp(keyword, "Signal"))
    {
        // The index is checked before it reaches the array, and infinite, NaN or negative values
        // are refused.
        if (sscanf(a, "%d %f", &i1, &f) == 2 && i1 >= 0 && i1 < CREDITS_NUM_SIGNALS && std::isfinite(f) &&
            f >= 0.0f)
            s->afSignal[i1] = f;
    }
    else if (!strcasecmp(keyword, "Text"))
        return _AddTextLine();
    return 1;
}

// Takes lines until the table is full or the script ends, so one call can add many lines that wait
// below the screen. The read position moves on only after a line is dealt with.
void credits_ParseAndAddText(void)
{
    while (!credits_bScriptDone && credits_numUsedText < CREDITS_NUM_TEXT && credits_credits)
    {
        unsigned n = credits_creditsSize;
        const char* p = credits_EatWhite(credits_credits, &n, nullptr);
        // Only white space was left: the script is finished, and the lines still rising play out.
        if (!n)
        {
            credits_credits = p;
            credits_creditsSize = 0;
            credits_bScriptDone = 1;
            break;
        }
        const char* line = p;
        unsigned rest = n;
        const char* end = credits_EatUntilNextLine(p, &rest);
        size_t length = (size_t)(end - line);
        if (*line != '#')
        {
            // The keyword and its argument are taken from bounded, terminated copies, never from the object.
            char keyword[CREDITS_MAX_KEYWORD + 1];
            size_t k = 0;
            // For "Speed 200" the keyword ends at k = 5, the argument starts at a = 6, and 9 - 6 =
            // 3 characters are copied.
            while (k < length && line[k] != ' ' && line[k] != '\t')
                k++;
            size_t a = k;
            while (a < length && (line[a] == ' ' || line[a] == '\t'))
                a++;
            // A line with no argument, or with a keyword or argument over its limit, is dropped
            // whole rather than cut. CREDITS_MAX_ARGUMENT must stay below CREDITS_LINE, or the
            // terminator would not fit.
            if (k <= CREDITS_MAX_KEYWORD && a < length && length - a <= CREDITS_MAX_ARGUMENT)
            {
                memcpy(keyword, line, k);
                keyword[k] = '\0';
                memcpy(credits_lineStr, line + a, length - a);
                credits_lineStr[length - a] = '\0';
                if (!_Command(keyword))
                    return; // the line is given back: it is read again next frame
            }
        }
        credits_credits = end;
        credits_creditsSize = rest;
    }
}

// Reads the next piece of the music; with the last one, the voice starts.
static void _LoadMusic(void)
{
    unsigned offset = credits_soundDataTotal - credits_soundDataLeft;
    unsigned count =
        credits_soundDataLeft < CREDITS_MUSIC_PIECE ? credits_soundDataLeft : CREDITS_MUSIC_PIECE;
    // A failed read gives the music up for this showing; the buffer itself goes with the frame.
    if (obsys_LoadR2ObjectIntoSysmemPartial(CREDITS_MUSIC_NAME, credits_soundData + offset, offset, count) !=
        0)
    {
        credits_soundData = nullptr;
        credits_soundDataLeft = 0;
        return;
    }
    credits_soundDataLeft -= count;
    if (credits_soundDataLeft)
        return;
    // The object opens with a little-endian count of sample bytes; the samples start at byte 4.
    // From here on a failure is not retried, because nothing is left to load and credits_Work no
    // longer calls this.
    uint32_t bytes = credits_soundDataTotal >= 4 ? le_Get32(credits_soundData) : 0;
    // The count must lie inside the object and cover whole samples, or the voice would read past it.
    if (!bytes || (bytes & 1) || bytes > credits_soundDataTotal - 4)
        return;
    if (dsound_AllocateSoundBuffer(credits_soundData + 4, (int)bytes, CREDITS_MUSIC_RATE, 0, 0, 0) != 0)
        return;
    credits_PCMCookie = dsound_GetPlayableCookie(0, DSOUND_COOKIE_SLOT_31);
    if (!credits_PCMCookie)
    {
        dsound_DeallocateSoundBuffer(0);
        return;
    }
    dsound_SetCookieAttrs(credits_PCMCookie, credits_fVolume, credits_fPan, -1.0f);
    dsound_PlayCookie(credits_PCMCookie, 1);
    // Held at 1 while the credits have their own voice; credits_UnInit clears it.
    Sound_bSuspendCheckCurrentPlaylist = 1;
}

// One frame of the showing; 1 when it is over, either because the hold ran out or because no line
// is left after parsing.
int credits_Work(void)
{
    if (credits_holdTimer == 0)
        return 1;
    if (credits_soundData && credits_soundDataLeft)
        _LoadMusic();
    // The count rises on each call that gets here, quiet or not; credits_Draw reads the same count
    // to know when to show the backdrop.
    if (credits_nFrame++ < CREDITS_QUIET_FRAMES || !credits_text)
        return 0;
    for (int i = 0; i < CREDITS_NUM_TEXT; i++)
    {
        GameText_t* t = credits_text[i];
        if (!t)
            continue;
        const int holding = t->nOwnerWord == CREDITS_HOLDING;
        if (t->nState & GAMETEXT_STATE_ARRIVED)
        {
            if (holding)
            {
                // Only the first holding line to arrive starts the timer; later ones must not
                // restart it.
                if (credits_holdTimer < 0)
                    credits_holdTimer = CREDITS_HOLD_FRAMES;
                t->nFlags |= GAMETEXT_FLAG_NO_MOTION;
            }
            else
            {
                text_gametext_RemoveString(t);
                credits_text[i] = nullptr;
                credits_numUsedText--;
                // The newest line itself has left, so the next one has nothing to follow and
                // starts at 0.
                if (credits_lastUsedIndex == i)
                    credits_lastUsedIndex = -1;
            }
        }
        else if (holding && credits_holdTimer >= 0)
            t->nFlags |= GAMETEXT_FLAG_NO_MOTION;
    }
    // During the hold no new lines are parsed. The timer already drops by one in the call that set
    // it.
    if (credits_holdTimer < 0)
        credits_ParseAndAddText();
    else
    {
        credits_holdTimer--;
        if (credits_holdTimer == CREDITS_FADE_FRAMES)
            camera_FadeOut(CREDITS_FADE_FRAMES);
        else if (credits_holdTimer < CREDITS_FADE_FRAMES)
        {
            // Drops to a whole number each frame, in step with the picture's fade: 255 becomes
            // 248, then 241.
            credits_fVolume = (float)(int)(credits_fVolume * 0.975f);
            if (credits_PCMCookie)
                dsound_SetCookieAttrs(credits_PCMCookie, credits_fVolume, -1.0f, -1.0f);
        }
    }
    return credits_numUsedText == 0 || credits_holdTimer == 0;
}

// Draws one picture as two triangles sharing the diagonal from v[0] to v[2]. Texture row 0 lies at
// y1, the upper edge, and t1 at the lower one. The same oow on all corners keeps the mapping flat.
static void _BackdropQuad(TexDef_t* tex, float x0, float x1, float y0, float y1, float t1)
{
    tmem_Select(tex);
    GrVertex v[4];
    memset(v, 0, sizeof v);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y1, y1, y0, y0};
    const float ss[4] = {0.0f, 256.0f, 256.0f, 0.0f}, ts[4] = {0.0f, 0.0f, t1, t1};
    for (int i = 0; i < 4; i++)
    {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].oow = 1.0f;
        v[i].r = v[i].g = v[i].b = CREDITS_BACKDROP_GREY;
        v[i].a = 0.0f;
        for (GrTmuVertex& unit : v[i].tmuvtx)
            unit.sow = ss[i], unit.tow = ts[i];
    }
    grDrawTriangle(&v[0], &v[1], &v[2]);
    grDrawTriangle(&v[0], &v[2], &v[3]);
}

// Shows nothing during the quiet frames, or when even one of the four pictures is missing, so the
// backdrop never appears in part.
int credits_Draw(void)
{
    if (credits_nFrame < CREDITS_QUIET_FRAMES)
        return 0;
    for (TexDef_t* image : credits_images)
        if (!image)
            return 0;
    material_PushState();
    material_Defaults();
    // The upper pair stretches 256 texture rows over 272 lines (128 to 400); the lower pair maps
    // 128 rows onto 128 lines.
    _BackdropQuad(credits_images[0], 0.0f, 256.0f, 128.0f, 400.0f, 256.0f);
    _BackdropQuad(credits_images[1], 256.0f, 512.0f, 128.0f, 400.0f, 256.0f);
    _BackdropQuad(credits_images[2], 0.0f, 256.0f, 0.0f, 128.0f, 128.0f);
    _BackdropQuad(credits_images[3], 256.0f, 512.0f, 0.0f, 128.0f, 128.0f);
    material_PopState(1);
    return 0;
}

// Ends a showing at any point, including one cut short. Each part is checked and then forgotten,
// so a second call finds nothing to release.
int credits_UnInit(void)
{
    // The texts must be removed first: the table that names them lies in the frame released below.
    if (credits_text)
        for (int i = 0; i < CREDITS_NUM_TEXT; i++)
            if (credits_text[i])
                text_gametext_RemoveString(credits_text[i]);
    credits_text = nullptr;
    credits_numUsedText = 0;
    credits_lastUsedIndex = -1;
    // The voice is stopped and its buffer given back before the frame holding the samples is
    // released.
    if (credits_PCMCookie)
    {
        dsound_StopCookie(credits_PCMCookie);
        dsound_ReleasePlayableCookie(credits_PCMCookie);
        credits_PCMCookie = nullptr;
        dsound_DeallocateSoundBuffer(0);
    }
    if (credits_memFrame)
        sysmem_fReleaseFrame(credits_memFrame);
    credits_memFrame = nullptr;
    credits_credits = nullptr;
    credits_creditsSize = 0;
    credits_soundData = nullptr;
    credits_soundDataLeft = credits_soundDataTotal = 0;
    memset(credits_images, 0, sizeof credits_images);
    Sound_bSuspendCheckCurrentPlaylist = 0;
    return 0;
}

// 0 for a level from 0 to 255, both ends included; -1 below, -2 above.
static int _CheckLevel(float v)
{
    if (v < 0.0f)
        return -1;
    if (v > 255.0f)
        return -2;
    return 0;
}

// An out-of-range value returns its error and changes nothing. A valid one is kept even with no
// voice yet, and _LoadMusic applies it when the voice starts.
int credits_SetCreditsVol(float volume)
{
    int r = _CheckLevel(volume);
    if (r)
        return r;
    credits_fVolume = volume;
    if (credits_PCMCookie)
        dsound_SetCookieAttrs(credits_PCMCookie, volume, -1.0f, -1.0f);
    return 0;
}

// Works as credits_SetCreditsVol does; 127.5 is the middle of the range.
int credits_SetCreditsPan(float pan)
{
    int r = _CheckLevel(pan);
    if (r)
        return r;
    credits_fPan = pan;
    if (credits_PCMCookie)
        dsound_SetCookieAttrs(credits_PCMCookie, -1.0f, pan, -1.0f);
    return 0;
}

// Follows the fade as well: during the end of the hold it returns the lowered level.
float credits_GetCreditsVol(void)
{
    return credits_fVolume;
}

// Tests for a held voice, so it stays 1 from the start of the music until credits_UnInit, even
// after the last sample.
int credits_IsMusicPlaying(void)
{
    return credits_PCMCookie != nullptr;
}
