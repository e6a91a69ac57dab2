// Game text objects, worked and drawn once a frame.
//
// Game text objects: pooled or caller-owned strings on screen with motion, blinking, limited life, callbacks
// and colour lights, worked and drawn once a frame through the letter layer.
#include "gamecore/text/text.h"

#include "gamecore/text/text_internal.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xmath.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Keeps text objects on one active list, taken from a fixed pool or supplied by the caller, with
// colour lights hanging off them. text_ResetGameTextLists builds the lists, so it has to run
// before anything is added. text_gametext_AddString links an object, text_gametext_Work then
// advances its motion and life, and text_gametext_Draw builds its corner colours and prints it.
// Work and Draw both set _nWalking, so a removal made from a callback just marks the object and
// _EndWalk unlinks it afterwards. That flag is not a counter, so callbacks must not call Work or
// Draw themselves.
#define GAMETEXT_MIN_CAPACITY 64 // characters an own string copy holds at least
#define GAMETEXT_QUARTER_TURN 16384
#define GAMETEXT_HALF_TURN 32768

// Template behind text_gametext_AddStringEZ, which overwrites its string and position on each
// call; the other fields keep what text_gametext_SetEZDefaults or the caller last put there.
GameText_t Text_EZDefaults;
GameTextLight_t Text_aStockLight = {
    {255.0f, 255.0f, 255.0f, 255.0f}, 1.25f, 0, 0.05f, 0, 0.0f, 0.0f, 0.0f, {}};

// New objects join at the tail, so they are worked and drawn in the order they were added.
static LinkRoot_t _ActiveGameText;
static LinkRoot_t _GameTextPool;
static GameText_t _aGameTextHeap[TEXT_GAMETEXT_POOL];
static LinkRoot_t _GameTextLightPool;
static GameTextLight_t _aGameTextLightHeap[TEXT_LIGHT_POOL];
static int _nWalking;      // the active list is being walked: removals are marked, and swept afterwards
static int _nMarkedRemove; // objects marked while walking

void text_ResetGameTextLists(void)
{
    linklist_InitRoot(&_ActiveGameText, offsetof(GameText_t, Link));
    linklist_InitRoot(&_GameTextPool, offsetof(GameText_t, Link));
    linklist_InitRoot(&_GameTextLightPool, offsetof(GameTextLight_t, Link));
    // The storage is cleared before linklist_InitPool threads it into the pools; clearing it later
    // would wipe the links.
    memset(_aGameTextHeap, 0, sizeof _aGameTextHeap);
    memset(_aGameTextLightHeap, 0, sizeof _aGameTextLightHeap);
    linklist_InitPool(&_GameTextPool, _aGameTextHeap, sizeof(GameText_t), TEXT_GAMETEXT_POOL);
    linklist_InitPool(&_GameTextLightPool, _aGameTextLightHeap, sizeof(GameTextLight_t), TEXT_LIGHT_POOL);
    _nWalking = 0;
    _nMarkedRemove = 0;
}

void text_gametext_SetEZDefaults(void)
{
    GameText_t* t = &Text_EZDefaults;
    memset(t, 0, sizeof *t);
    // Awake and without motion or limited life: an object made from these defaults stays where it
    // was put until it is removed.
    t->nFlags = GAMETEXT_FLAG_AWAKE | GAMETEXT_FLAG_NO_MOTION;
    t->nTabShift = 6;
    t->fScale = 0.75f;
    t->nAttr = TEXT_ATTR_QUEUE | TEXT_ATTR_MODULATE | TEXT_ATTR_UNUSED_4;
    t->nStyle = TEXT_STYLE_PROPORTIONAL;
    t->fVScale = 1.0f;
    // Starting at 128 leaves lights room to brighten the letters before _BuildTextColor clamps at
    // 255.
    material_SetARGBf(&t->Color, 128.0f, 128.0f, 128.0f, 255.0f);
    t->fX = 256.0f;
    t->fY = 200.0f;
}

// 1 when the object is on the active list.
static int _IsActive(const GameText_t* text)
{
    // Compares addresses and does not read the record passed in, so a caller's record that was
    // never added can be tested too.
    for (GameText_t* t = (GameText_t*)linklist_GetHead(&_ActiveGameText); t;
         t = (GameText_t*)linklist_GetNext(&_ActiveGameText, t))
        if (t == text)
            return 1;
    return 0;
}

// Length that gets stored and drawn: null counts as 0, and longer strings are cut to
// TEXT_MAX_OBJECT_STRING.
static size_t _ShownLength(const char* s)
{
    size_t n = s ? strlen(s) : 0;
    return n > TEXT_MAX_OBJECT_STRING ? TEXT_MAX_OBJECT_STRING : n;
}

// With pooled set, the template is copied into a pool slot and stays the caller's; otherwise the
// template itself is linked and must stay alive while it is active. With ownString set, the text
// is copied to a new buffer; otherwise the object borrows the caller's pointer. Returns null for a
// null template, an empty pool, a caller's record already active, a failed allocation or a
// borrowed null string.
GameText_t* text_gametext_AddString(GameText_t* templ, int pooled, int ownString)
{
    if (!templ)
        return nullptr;
    GameText_t* t;
    if (pooled)
    {
        t = (GameText_t*)linklist_RemoveHead(&_GameTextPool);
        if (!t)
            return nullptr;
        *t = *templ;
        // Assigned rather than or-ed in, so finished, arrived or blink bits copied from the
        // template do not carry over.
        t->nState = GAMETEXT_STATE_POOLED;
    }
    else
    {
        // A caller's record shown twice would be linked into the list twice.
        if (_IsActive(templ))
            return nullptr;
        t = templ;
        // Clears the bits of an earlier showing, so a finished record can be added again.
        t->nState = 0;
    }
    if (ownString)
    {
        size_t length = _ShownLength(templ->pszString);
        // The minimum leaves room for text_gametext_SetText to write longer text later: a string
        // of 5 characters gets capacity 64 and a buffer of 65 bytes, the extra one being the
        // terminator that nCapacity leaves out.
        size_t capacity = length > GAMETEXT_MIN_CAPACITY ? length : GAMETEXT_MIN_CAPACITY;
        char* copy = (char*)sysmem_fSafeAlloc((unsigned)capacity + 1);
        if (!copy)
        {
            // The slot has already left the pool, so a failure here has to put it back.
            if (pooled)
                linklist_AddHead(&_GameTextPool, t);
            return nullptr;
        }
        // A null template string is allowed with ownString and has length 0; it becomes an empty
        // copy, which Draw skips until text is set.
        if (length)
            memcpy(copy, templ->pszString, length);
        copy[length] = '\0';
        t->pszString = copy;
        t->nLength = (uint16_t)length;
        t->nCapacity = (uint16_t)capacity;
    }
    else
    {
        if (!t->pszString)
        {
            // "Gametext: ?? MaxStringLength ??\n"
            if (pooled)
                linklist_AddHead(&_GameTextPool, t);
            return nullptr;
        }
        // A borrowed string's capacity is its present length, so text_gametext_SetText can rewrite
        // "abc" with at most 3 characters, and the memory must then be writable.
        t->nLength = t->nCapacity = (uint16_t)_ShownLength(t->pszString);
    }
    t->Link.pNextLink = t->Link.pPrevLink = nullptr;
    linklist_AddTail(&_ActiveGameText, t);
    // Starts with an empty light list, whatever the template held, so lights must be attached
    // after the object is added.
    linklist_InitRoot(&t->Lights, offsetof(GameTextLight_t, Link));
    return t;
}

// The const cast holds because the object gets its own copy of the string. The pointer is cleared
// afterwards so the shared template does not keep a reference to the caller's text.
// text_gametext_SetEZDefaults must have run, or the copy lacks the awake flag and is not drawn.
GameText_t* text_gametext_AddStringEZ(const char* string, float x, float y)
{
    Text_EZDefaults.pszString = (char*)string;
    Text_EZDefaults.fX = x;
    Text_EZDefaults.fY = y;
    GameText_t* t = text_gametext_AddString(&Text_EZDefaults, 1, 1);
    Text_EZDefaults.pszString = nullptr;
    return t;
}

// Formats into the existing buffer and cuts what does not fit: with capacity 64, a result of 70
// characters keeps the first 64 and the call still returns 1. The arguments must not point into
// the object's own string, since source and target would overlap.
int text_gametext_SetText(GameText_t* text, const char* format, ...)
{
    if (!text || !format || !text->pszString)
        return 0;
    va_list args;
    va_start(args, format);
    vsnprintf(text->pszString, (size_t)text->nCapacity + 1, format, args);
    va_end(args);
    text->nLength = (uint16_t)_ShownLength(text->pszString);
    return 1;
}

// Takes the object off the active list, its lights back to their pool and a pooled object back to its pool.
static void _Unlink(GameText_t* text)
{
    linklist_Remove(&_ActiveGameText, text);
    // Lights the caller owns are just unlinked; bit 0 of nPooled tells which ones go back to the
    // pool.
    while (GameTextLight_t* light = (GameTextLight_t*)linklist_RemoveHead(&text->Lights))
        if (light->nPooled & 1)
            linklist_AddTail(&_GameTextLightPool, light);
    if (text->nState & GAMETEXT_STATE_POOLED)
        linklist_AddTail(&_GameTextPool, text);
}

// Returns 1 when the object was unlinked or marked, and 0 when it is null, already marked or not
// on the active list. A marked object stays linked, and counted by text_gametext_ActiveCount,
// until the walk ends.
int text_gametext_RemoveString(GameText_t* text)
{
    if (!text || (text->nState & GAMETEXT_STATE_REMOVED) || !_IsActive(text))
        return 0;
    if (_nWalking)
    {
        // A callback removing an object while the list is walked: the walk may hold it as its next one.
        text->nState |= GAMETEXT_STATE_REMOVED;
        _nMarkedRemove++;
        return 1;
    }
    _Unlink(text);
    return 1;
}

// Unlinks the objects marked during a walk.
static void _EndWalk(void)
{
    _nWalking = 0;
    if (!_nMarkedRemove)
        return;
    GameText_t* next;
    for (GameText_t* t = (GameText_t*)linklist_GetHead(&_ActiveGameText); t; t = next)
    {
        // Read before _Unlink, which may hand the object's link over to the pool list.
        next = (GameText_t*)linklist_GetNext(&_ActiveGameText, t);
        if (t->nState & GAMETEXT_STATE_REMOVED)
        {
            // Dropped before unlinking so that a caller's record does not leave the list still
            // marked as removed.
            t->nState &= ~GAMETEXT_STATE_REMOVED;
            _Unlink(t);
        }
    }
    _nMarkedRemove = 0;
}

// Returns the former awake bit, not a plain 1, so a caller can tell whether the object was asleep.
// A sleeping object stays on the list with its motion, life and blinking stopped.
uint32_t text_gametext_WakeString(GameText_t* text)
{
    uint32_t previous = text->nFlags & GAMETEXT_FLAG_AWAKE;
    text->nFlags |= GAMETEXT_FLAG_AWAKE;
    return previous;
}

uint32_t text_gametext_SleepString(GameText_t* text)
{
    uint32_t previous = text->nFlags & GAMETEXT_FLAG_AWAKE;
    text->nFlags &= ~GAMETEXT_FLAG_AWAKE;
    return previous;
}

// A pooled light is a copy, so one source can serve many objects. Otherwise the caller's record
// itself is linked: it must outlive its stay and can sit on one object at a time. Returns null
// when the light pool is empty.
GameTextLight_t* text_gametext_AttachLight(GameText_t* text, GameTextLight_t* light, int pooled)
{
    if (!text || !light)
        return nullptr;
    GameTextLight_t* l = light;
    if (pooled)
    {
        l = (GameTextLight_t*)linklist_RemoveHead(&_GameTextLightPool);
        if (!l)
            return nullptr;
        *l = *light;
        l->nPooled = 1;
    }
    else
        l->nPooled = 0;
    l->Link.pNextLink = l->Link.pPrevLink = nullptr;
    linklist_AddTail(&text->Lights, l);
    return l;
}

// Widths
// -----------------------------------------------------------------------------------------------------

int text_gametext_CalcWidthCurrentFont(const char* string, float scale)
{
    // Measuring reads the global scale, so it is swapped for the call and put back.
    float saved = Text_fScale;
    Text_fScale = scale;
    int width = (int)text_StrWidth(string);
    Text_fScale = saved;
    return width;
}

int text_gametext_CalcWidth(GameText_t* text)
{
    uint8_t font = Text_nCurFont;
    float scale = Text_fScale;
    // The scale is written after text_SetFont, here and when restoring, so whatever scale the font
    // switch leaves is overridden.
    text_SetFont(text->nFont);
    Text_fScale = text->fScale;
    int width = (int)text_StrWidth(text->pszString);
    text_SetFont(font);
    Text_fScale = scale;
    return width;
}

// If the object's font cannot be set, the height of the current font is used. The result is
// truncated: height 42 at scale 0.75 is 31.5 and returns 31.
int text_gametext_CalcHeight(GameText_t* text)
{
    float h = (float)Text_nHeight;
    uint8_t font = Text_nCurFont;
    if (text_SetFont(text->nFont))
        h = (float)Text_nHeight;
    text_SetFont(font);
    return (int)(h * (text->nFlags & GAMETEXT_FLAG_VSCALE ? text->fVScale : text->fScale));
}

// Returns the position without storing it in the object. On a 640 wide viewport a width of 101
// gives 320 - 50.5 = 269.5, so 269; text wider than the viewport gives a negative value.
int text_gametext_CalcXToCenter(GameText_t* text)
{
    return (int)((float)Viewport_hres / 2 - (float)text_gametext_CalcWidth(text) / 2);
}

int text_gametext_CalcXToRJust(GameText_t* text)
{
    return (int)((float)Viewport_hres - (float)text_gametext_CalcWidth(text));
}

// Work
// ---------------------------------------------------------------------------------------------------------

// The share of the way from start to end at parameter t, by motion type.
static float _MotionShare(int type, float t)
{
    switch (type)
    {
        case 1:
            return t;
        case 2:
            // Fast start, slow end. Angles count 16384 to a quarter turn, so t = 0.5 gives the
            // cosine of -8192, about 0.71 of the way.
            return xmath_cos((int)(t * GAMETEXT_QUARTER_TURN) - GAMETEXT_QUARTER_TURN);
        case 3:
            // Slow start, fast end: t = 0.5 gives 1 - 0.71, about 0.29.
            return 1.0f - xmath_cos((int)(t * GAMETEXT_QUARTER_TURN));
        case 4:
            // Slow at both ends: t = 0.25 gives about 0.15 and t = 0.5 exactly half.
            return (1.0f - xmath_cos((int)(t * GAMETEXT_HALF_TURN))) / 2;
        default:
            return -1.0f; // no change of position
    }
}

// Finishes an object: state finished, its callback, off the screen.
static void _Finish(GameText_t* t)
{
    // Set before the callback, which also serves arrival and drawing, so that it can tell this
    // call from those. The callback may remove the object itself; the removal below then does
    // nothing.
    t->nState |= GAMETEXT_STATE_FINISHED;
    if (t->pfnCallback)
        t->pfnCallback(t);
    text_gametext_RemoveString(t);
}

void text_gametext_Work(void)
{
    _nWalking = 1;
    GameText_t* next;
    for (GameText_t* t = (GameText_t*)linklist_GetHead(&_ActiveGameText); t; t = next)
    {
        // Taken before any callback runs. It stays valid because removals are just marked during
        // the walk. An object added by the last one's callback is first worked on the next call.
        next = (GameText_t*)linklist_GetNext(&_ActiveGameText, t);
        if ((t->nState & GAMETEXT_STATE_REMOVED) || !(t->nFlags & GAMETEXT_FLAG_AWAKE))
            continue;
        if (!(t->nFlags & GAMETEXT_FLAG_NO_MOTION))
        {
            // The step comes before the position, so the first call already moves the object one
            // step from its start.
            t->fT += t->fStep;
            float f = _MotionShare(t->nMotionType, t->fT);
            // Other motion types leave the position alone, but their time still runs, so they
            // arrive too and can serve as a plain delay.
            if (t->nMotionType >= 1 && t->nMotionType <= 4)
            {
                t->fX = t->fStartX + f * (t->fEndX - t->fStartX);
                t->fY = t->fStartY + f * (t->fEndY - t->fStartY);
            }
            if (t->fT >= 1.0f)
            {
                t->nState |= GAMETEXT_STATE_ARRIVED;
                // A zero step holds the object at its final position on later calls.
                t->fStep = 0.0f;
            }
        }
        // Runs on every call once the object has arrived, not just the first, until the object is
        // removed, put to sleep or loses this flag.
        if ((t->nFlags & GAMETEXT_FLAG_ARRIVED_CALLBACK) && (t->nState & GAMETEXT_STATE_ARRIVED) &&
            t->pfnCallback)
            t->pfnCallback(t);
        if (t->nState & GAMETEXT_STATE_REMOVED)
            continue;
        // Life is tested after the decrement: nLife 2 goes to 1, then 0, and the third call
        // finishes the object.
        if ((t->nFlags & GAMETEXT_FLAG_LIFE) && --t->nLife < 0)
            _Finish(t);
        else
            t->nLength = (uint16_t)_ShownLength(t->pszString);
    }
    _EndWalk();
}

// Drawing
// ----------------------------------------------------------------------------------------------------

static void _AddLight(ARGBf_t* entry, const ARGBf_t* k, float weight)
{
    entry->b += k->b * weight;
    entry->g += k->g * weight;
    entry->r += k->r * weight;
    entry->a += k->a * weight;
}

// Adds a band of width W centred at c over entries first..last (weight 1 - d/W, twice q for a glint); top
// entries may mirror to the bottom entry below them.
static void _Band(ARGBf_t* e, int first, int last, float c, float W, const ARGBf_t* k, float factor, int L,
                  int mirror)
{
    // Written this way round to refuse a NaN width as well as zero, which would divide by zero
    // below.
    if (!(W > 0.0f))
        return;
    for (int i = first; i <= last; i++)
    {
        float d = (float)i - c;
        d = d < 0 ? -d : d;
        if (d > W)
            continue;
        // With W = 2 and c = 3, entry 3 gets the full factor, entries 2 and 4 half of it, and
        // entries 1 and 5 nothing.
        float weight = (1.0f - d / W) * factor;
        _AddLight(&e[i], k, weight);
        // The bottom row is numbered backwards here: for L = 4, top entry 0 pairs with 9 and top
        // entry 4 with 5.
        if (mirror)
            _AddLight(&e[2 * L + 1 - i], k, weight);
    }
}

// Fills the corner-colour array for a string of L characters: the object's colour plus each light.
static void _BuildTextColor(int L, GameText_t* text)
{
    // L characters have L + 1 corner columns, stored as a top row followed by a bottom row: 10
    // entries for 4 characters.
    const int E = 2 * (L + 1);
    ARGBf_t* e = Text_aVertexColor;
    Text_nVertexColorLength = L;
    for (int i = 0; i < E; i++)
        e[i] = text->Color;
    for (GameTextLight_t* light = (GameTextLight_t*)linklist_GetHead(&text->Lights); light;
         light = (GameTextLight_t*)linklist_GetNext(&text->Lights, light))
    {
        // Phases advance when the object is printed, so lights stand still while it is hidden,
        // asleep or blinked off. One wrap per print is enough while the speed stays within -1..1:
        // 0.98 + 0.05 becomes 0.03.
        light->fPhase += light->fSpeed;
        if (light->fSpeed >= 0.0f && light->fPhase > 1.0f)
            light->fPhase -= 1.0f;
        else if (light->fSpeed < 0.0f && light->fPhase < 0.0f)
            light->fPhase += 1.0f;
        const float p = light->fPhase, W = light->fWidth, L1 = (float)(L + 1);
        const float q = p < 0.5f ? p : 1.0f - p;
        const ARGBf_t* k = &light->Color;
        switch (light->nType)
        {
            case 0:
                // One sweep along the row per cycle: with L = 9 and p = 0.5 the centre is at 5.
                _Band(e, 0, L, L1 * p, W, k, 1.0f, L, 1);
                break;
            case 1:
                // Out and back within one cycle: with L = 9 the centre is at 5 for p = 0.25, 10
                // for 0.5 and 5 again for 0.75.
                _Band(e, 0, L, p < 0.5f ? 2 * L1 * p : 2 * L1 * (1.0f - p), W, k, 1.0f, L, 1);
                break;
            case 2:
            case 3:
            {
                // Shifts the light between top and bottom rows, with W acting as strength rather
                // than width. Type 2 jumps back to the top when the phase wraps; type 3 returns
                // gradually.
                const float down = light->nType == 2 ? p : 2 * (p <= 0.5f ? p : 1.0f - p);
                for (int i = 0; i <= L; i++)
                {
                    _AddLight(&e[i], k, (1.0f - down) * W);
                    _AddLight(&e[L + 1 + i], k, down * W);
                }
                break;
            }
            case 4:
                // A drop in phase means a new cycle, so a new centre is picked. The factor 2 * q
                // is near 0 there, which hides the jump. This needs a positive speed, as a falling
                // phase would pick a centre on each print.
                if (p < light->fPrevPhase)
                    light->fRandomCentre = xmath_RandomFloat() * 2 * (float)L;
                light->fPrevPhase = p;
                _Band(e, 0, E - 1, light->fRandomCentre, W, k, 2 * q, L, 0);
                break;
            case 5:
            case 6:
                for (int i = 0; i <= L; i++)
                    _AddLight(&e[light->nType == 5 ? i : L + 1 + i], k, 1.0f);
                break;
            case 7:
                // Runs through the top row and on through the bottom one: with L = 9, p = 0.25
                // puts the centre at 5 and p = 0.75 at 15.
                _Band(e, 0, E - 1, (float)E * p, W, k, 1.0f, L, 0);
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < E; i++)
    {
        // Walks b, g, r and a as four consecutive floats, so those members must stay adjacent with
        // b first.
        float* c = &e[i].b;
        for (int j = 0; j < 4; j++)
            c[j] = c[j] > 255.0f ? 255.0f : c[j];
    }
}

static void _GameTextPrint(GameText_t* t, int length)
{
    // The font goes first so that the scale, attributes and style set below are the ones in force.
    // These text globals are not restored afterwards.
    text_SetFont(t->nFont);
    Text_fScale = t->fScale;
    Text_fVScale = t->fVScale;
    uint32_t attr = t->nAttr;
    attr = t->nFlags & GAMETEXT_FLAG_AT_ONCE ? attr & ~TEXT_ATTR_QUEUE : attr | TEXT_ATTR_QUEUE;
    if (t->nFlags & GAMETEXT_FLAG_VSCALE)
        attr |= TEXT_ATTR_VSCALE;
    if (t->nFlags & GAMETEXT_FLAG_SHADOW)
        attr |= TEXT_ATTR_SHADOW;
    Text_nAttr = attr;
    Text_nStyle = t->nStyle;
    text_SetTabStops(t->nTabShift);
    _BuildTextColor(length, t);
    // Printed as it stands: an object's string is never a format.
    text_PrintStr(t->fX, t->fY, t->pszString);
}

// Layer 0 draws the objects without GAMETEXT_FLAG_LAYER1 and any other value those with it, so a
// frame using both needs two calls.
int text_gametext_Draw(int layer)
{
    Text_bUseColorArray = 1;
    _nWalking = 1;
    GameText_t* next;
    for (GameText_t* t = (GameText_t*)linklist_GetHead(&_ActiveGameText); t; t = next)
    {
        next = (GameText_t*)linklist_GetNext(&_ActiveGameText, t);
        if (t->nState & GAMETEXT_STATE_REMOVED)
            continue;
        int length = (int)_ShownLength(t->pszString);
        // An empty string skips the rest as well: no draw callback, no blink count and no one-shot
        // finish.
        if (!length)
            continue;
        if ((layer == 0) == ((t->nFlags & GAMETEXT_FLAG_LAYER1) != 0))
            continue;
        if (t->nFlags & GAMETEXT_FLAG_DRAW_CALLBACK && t->pfnCallback)
            t->pfnCallback(t);
        // Tested after the callback, which may have removed, hidden, woken or put the object to
        // sleep.
        if ((t->nState & GAMETEXT_STATE_REMOVED) || !(t->nFlags & GAMETEXT_FLAG_AWAKE) ||
            (t->nFlags & GAMETEXT_FLAG_HIDDEN))
            continue;
        if (t->nFlags & GAMETEXT_FLAG_BLINK)
        {
            // Counts draws, not time. A new object starts with the counter's phase off, so the
            // first toggle turns it on. With nBlinkOn 8 the toggling draw and the next seven show
            // it, and the one after switches it off.
            if (--t->nBlinkCounter <= 0)
            {
                t->nState ^= GAMETEXT_STATE_BLINK_ON;
                t->nBlinkCounter = t->nState & GAMETEXT_STATE_BLINK_ON ? t->nBlinkOn : t->nBlinkOff;
            }
            const int on = (t->nState & GAMETEXT_STATE_BLINK_ON) != 0;
            if (t->nFlags & GAMETEXT_FLAG_PULSE)
            {
                const float on_ = t->nBlinkOn ? (float)t->nBlinkOn : 1.0f;
                const float off = t->nBlinkOff ? (float)t->nBlinkOff : 1.0f;
                const float alpha = t->Color.a;
                // The on phase fades out and the off phase fades in: with both set to 8, alpha
                // falls from 255 to about 32, then climbs from 0 to about 223. The object's own
                // alpha is replaced for the print and restored after it.
                t->Color.a = on ? 255.0f * (float)t->nBlinkCounter / on_
                                : 255.0f * (off - (float)t->nBlinkCounter) / off;
                _GameTextPrint(t, length);
                t->Color.a = alpha;
            }
            else if (on)
                _GameTextPrint(t, length);
        }
        else
            _GameTextPrint(t, length);
        // Reached even when blinking suppressed the print, so a one-shot object ends after its
        // first pass to this point.
        if (t->nFlags & GAMETEXT_FLAG_ONE_SHOT)
            _Finish(t);
    }
    _EndWalk();
    // Switched off so that text printed outside this walk does not pick up the last object's
    // corner colours.
    Text_bUseColorArray = 0;
    return 0;
}

unsigned text_gametext_ActiveCount(void)
{
    return _ActiveGameText.nCount;
}

// Once this is 0, text_gametext_AddString returns null for pooled objects.
unsigned text_gametext_FreeTextCount(void)
{
    return _GameTextPool.nCount;
}

unsigned text_gametext_FreeLightCount(void)
{
    return _GameTextLightPool.nCount;
}
