// Power-up visuals on trucks: timers and flame sets.
//
// Power-up visuals on trucks: the timers' defaults and steps, the flame sets loaded by name and drawn over
// the truck with their ambient effects level running from first to last frame.
#include "gamecore/track/truckpup.h"

#include "gamecore/framework/racer.h"
#include "gamecore/track/cardanim.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/mesh3d.h"

#include <cstring>

// Keeps a block of timers for each truck and draws the flame meshes hung on them.
// truckpup_InitGeneric allocates the block, sets the defaults and loads the flames;
// truckpup_BindTimer then ties a timer to bits of a flags word. truckpup_UBERWork starts, steps
// and stops timers by those bits and reports each finished run back into the same word.
// truckpup_UBERDrawPost only reads the result, using a timer's current value as the frame number
// of its flame set.
#define TRUCKPUP_FLAME_MODE_FLAG 0x2 // the racer's first flags byte: the player's truck
#define TRUCKPUP_LONG_END 199.0f
#define TRUCKPUP_SHORT_END 99.0f
#define TRUCKPUP_FADE_EFFECTS 0.25f // the third set fades out

static const char _kFrameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int truckpup_FlameFrameCount(const char* name)
{
    size_t n = strlen(name);
    return n ? cardanim_FrameCountOf(name[n - 1]) : 0;
}

static void _SetFrames(PupTimer_t* t, float start, float end)
{
    t->fStart = start, t->fEnd = end, t->fCurrent = start;
}

static void _Defaults(PupTimer_t* timers)
{
    memset(timers, 0, TRUCKPUP_TIMERS * sizeof(PupTimer_t));
    for (uint32_t k = 0; k < TRUCKPUP_TIMERS; k++)
    {
        timers[k].nKind = k;
        timers[k].fStep = 1.0f;
    }
    for (int k = 0; k <= 4; k++)
        _SetFrames(&timers[k], TRUCKPUP_LONG_END, TRUCKPUP_LONG_END);
    timers[5].fEnd = TRUCKPUP_SHORT_END;
    // Start and end are equal, so a step of 1 always passes the end and falls back to 99. The
    // timer is active from the outset and, while unbound, nothing stops it.
    _SetFrames(&timers[6], TRUCKPUP_SHORT_END, TRUCKPUP_SHORT_END);
    timers[6].bActive = 1;
}

// Closes a flame set of count frames onto its timer; 0 when memory is short.
static int _CloseSet(PupTimer_t* timers, int set, Mesh3d_t* const* frames, int count, uint32_t mode)
{
    if (!count)
        return 1;
    PupDrawItem_t* item = (PupDrawItem_t*)obsys_Alloc(sizeof(PupDrawItem_t));
    Mesh3d_t** array = (Mesh3d_t**)obsys_Alloc((unsigned)count * sizeof(Mesh3d_t*));
    if (!item || !array)
        return 0;
    // Copied because the caller's array is on its stack and is refilled for the next set.
    memcpy(array, frames, (size_t)count * sizeof(Mesh3d_t*));
    *item = PupDrawItem_t{
        1,     (uint32_t)count, mode, 1.0f, set == TRUCKPUP_FLAME_SETS - 1 ? TRUCKPUP_FADE_EFFECTS : 1.0f,
        array, nullptr};
    PupTimer_t* t = &timers[TRUCKPUP_FLAME_TIMER + set];
    t->nItems = 1;
    t->pItems = item;
    _SetFrames(t, 0.0f, (float)(count - 1));
    return 1;
}

static int _LoadFlames(PupTimer_t* timers, const char* flameName, uint32_t mode)
{
    char name[TRUCKS_NAME_LEN];
    memcpy(name, flameName, sizeof name);
    name[TRUCKS_NAME_LEN - 1] = 0;
    const int n = truckpup_FlameFrameCount(name);
    // Characters 9 and 10 are overwritten below with set and frame, so the name must reach that
    // far. The count is read first, as in an eleven-character name its character is the one
    // overwritten.
    if (strlen(name) < 11 || !n)
        return -1;
    // Marked after the timer block was allocated, so a failed load releases meshes and items but
    // leaves the timers usable.
    unsigned mark = obsys_StartFrame();
    Mesh3d_t* frames[TRUCKPUP_MAX_FLAME_FRAMES];
    int set = 0, count = 0, ok = 1;
    // Only a loaded frame advances i; a missing one advances the set. If set 0 holds frames 0 to
    // 4, frame 5 is tried again as the first of set 1. A frame missing from the last set as well
    // fails the load, which also ends the loop.
    for (int i = 0; i < n && ok;)
    {
        name[9] = (char)('0' + set);
        name[10] = _kFrameChars[i];
        Mesh3d_t* mesh = obsys_ObjectExists(name) ? (Mesh3d_t*)obsys_Load(name) : nullptr;
        if (mesh)
        {
            frames[count++] = mesh;
            i++;
            continue;
        }
        // A missing frame closes the set; the next set starts with the same frame.
        if (set == TRUCKPUP_FLAME_SETS - 1 || !_CloseSet(timers, set, frames, count, mode))
            ok = 0;
        set++, count = 0;
    }
    if (ok && !_CloseSet(timers, set, frames, count, mode))
        ok = 0;
    if (ok)
        return 0;
    obsys_ReleaseFrame(mark);
    // The released sets are forgotten.
    for (int k = TRUCKPUP_FLAME_TIMER; k < TRUCKPUP_FLAME_TIMER + TRUCKPUP_FLAME_SETS; k++)
    {
        timers[k].nItems = 0;
        timers[k].pItems = nullptr;
        _SetFrames(&timers[k], TRUCKPUP_LONG_END, TRUCKPUP_LONG_END);
    }
    return -1;
}

// A result of -1 can still come with a valid block in *out: the flames failed, but the timers
// work. No racer, a truck number out of range or an empty flame name gives 0 and timers without
// flames.
int truckpup_InitGeneric(Racer_t* racer, void** out)
{
    *out = nullptr;
    PupTimer_t* timers = (PupTimer_t*)obsys_Alloc(TRUCKPUP_TIMERS * sizeof(PupTimer_t));
    if (!timers)
        return -1;
    _Defaults(timers);
    *out = timers;
    int truck = racer ? racer->nWobId : -1;
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS || !Trucks_aInfo[truck].pszFlameName[0])
        return 0;
    uint32_t mode = (racer->nFlags & TRUCKPUP_FLAME_MODE_FLAG) ? 1u : 0u;
    int result = _LoadFlames(timers, Trucks_aInfo[truck].pszFlameName, mode);
    flame_NoteLoad(Trucks_aInfo[truck].pszFlameName, result == 0);
    return result;
}

int truckpup_InitUBERTypes(Racer_t* racer, void** out)
{
    // The result is dropped, so a caller learns of missing memory only from a null *out.
    truckpup_InitGeneric(racer, out);
    return 0;
}

PupTimer_t* truckpup_GetUBERPup(void* timers, int kind, int row)
{
    if (!timers || kind < 0 || kind >= TRUCKPUP_KINDS || row < 0 || row >= TRUCKPUP_ROWS)
        return nullptr;
    return &((PupTimer_t*)timers)[row * TRUCKPUP_KINDS + kind];
}

void truckpup_BindTimer(void* timer, uint32_t* flags, uint32_t mask, uint32_t endBits)
{
    PupTimer_t* t = (PupTimer_t*)timer;
    t->pFlags = flags;
    t->nMask = mask;
    t->nEndBits = endBits;
    // The active state is left alone; truckpup_UBERWork loads the start value once all mask bits
    // are set.
    t->fCurrent = 0.0f;
}

int truckpup_UBERWork(void* timers)
{
    if (!timers)
        return 0;
    for (int k = 0; k < TRUCKPUP_TIMERS; k++)
    {
        PupTimer_t* t = &((PupTimer_t*)timers)[k];
        if (t->pFlags)
        {
            // All the mask's bits are needed, and a mask of 0 counts as on. A timer started here
            // is also stepped in the same call.
            int on = (*t->pFlags & t->nMask) == t->nMask;
            if (!t->bActive && on)
            {
                t->fCurrent = t->fStart;
                t->bActive = 1;
                *t->pFlags |= t->nStartBits;
            }
            else if (t->bActive && !on)
            {
                t->bActive = 0;
                t->fCurrent = t->fStart;
                continue;
            }
        }
        if (!t->bActive)
            continue;
        float n = t->fCurrent + t->fStep;
        if (n > t->fEnd)
        {
            // Carries the overshoot into the next run: with 0 to 4 and step 1, a current value of
            // 4 goes to 1. A range too short for that restarts at fStart. The timer keeps looping,
            // setting its end bits each time, until its mask bits drop.
            float wrapped = t->fStart + t->fStep - (t->fEnd - t->fCurrent);
            t->fCurrent = wrapped > t->fEnd ? t->fStart : wrapped;
            if (t->pFlags)
                *t->pFlags |= t->nEndBits;
        }
        else
            t->fCurrent = n;
    }
    return 0;
}

static void _DrawItem(const PupDrawItem_t* item, float current)
{
    if (!item->nFrames || !item->apFrame)
        return;
    uint32_t lights = mesh3d_StartLightFrame();
    Mesh3dAmbient_t a1, a2;
    mesh3d_GetAmbientLightState(&a1);
    mesh3d_GetAmbientLightState2(&a2);
    mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 1.0f);
    mesh3d_SetAmbientLight2(1.0f, 1.0f, 1.0f, 1.0f);
    float whiteSat = mesh3d_GetWhiteSat();
    mesh3d_SetWhiteSat(0.0f);
    float e = (float)(item->nFrames - 1);
    Mesh3d_t* mesh;
    if (current <= e && current >= 0.0f)
    {
        // A one-frame set shows its first level.
        float x = e > 0.0f ? current / e : 0.0f;
        // Blends by position in the set: from 1.0 to 0.25 over seven frames, a current value of 3
        // gives 0.625.
        mesh3d_SetAmbientEffects(item->fFirstEffects * (1.0f - x) + item->fLastEffects * x);
        mesh = item->apFrame[(int)current];
    }
    else
    {
        // A value outside the set, such as 199 on a short one, holds the last frame.
        mesh3d_SetAmbientEffects(item->fLastEffects);
        mesh = item->apFrame[item->nFrames - 1];
    }
    if (mesh)
    {
        if (item->nMode == 1)
            mesh3d_Draw(mesh, MESH3D_ALL_PLANES, 0);
        else
            mesh3d_DrawWithLod(mesh, MESH3D_ALL_PLANES, 0, 0);
    }
    mesh3d_SetWhiteSat(whiteSat);
    mesh3d_SetAmbientLightState(&a1);
    mesh3d_SetAmbientLightState2(&a2);
    mesh3d_ReleaseLightFrame(lights);
}

void truckpup_UBERDrawPost(void* anim, void* timers)
{
    if (!anim || !timers)
        return;
    for (int k = 0; k < TRUCKPUP_TIMERS; k++)
    {
        const PupTimer_t* t = &((PupTimer_t*)timers)[k];
        if (!t->bActive)
            continue;
        for (const PupDrawItem_t* item = t->pItems; item; item = item->pNext)
            _DrawItem(item, t->fCurrent);
    }
}
