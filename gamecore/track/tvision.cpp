// The scripted storm's schedule, stepping, hand-over and sounds.
//
// The scripted storm: its schedule of events, the stepping of its values toward their targets, the hand-over
// to the weather and the sky, and the storm's sounds by its state.
#include "gamecore/track/tvision.h"

#include "gamecore/track/nusky.h"
#include "gamecore/track/weather.h"
#include "vornt/base/obsys.h"
#include "vornt/base/xmath.h"

#include <cstring>

// Runs a storm as a timed queue. tvision_Reset fills the queue from a fixed table and four random
// offsets; tvision_Work then advances a clock by a thirtieth of a second, moves twelve values
// toward their targets, hands them to the weather and the sky, and starts the events that are due.
// An event writes targets and per-frame steps, so its effect first reaches the weather one frame
// later. The identifier of the last event applied picks the sounds, whose handles a callback
// clears when they end. tvision_Reset has to run before tvision_Work, since it builds the pool and
// the queue.
#define TVISION_FRAME 0.033333335f

float Tvision_fTimeElapsed;
// _DoSounds has no case for -1, so no sound starts until an event with another identifier is
// applied.
int Tvision_nIdentifier = -1;
// Value now, target and step per frame, matched index by index; a step of 0 leaves a value at
// rest.
StormParameters_t Tvision_Current, Tvision_Dest, Tvision_Delta;
LinkRoot_t Tvision_EventQueue;
Sound_t *Tvision_pWindSound, *Tvision_pCrashSound, *Tvision_pRainSound;
float (*Tvision_pfnRandomSigned)(void) = xmath_RandomSignedFloat;
float (*Tvision_pfnRandomFloat)(void) = xmath_RandomFloat;

const char* const Tvision_apDebrisTable[TVISION_NUM_DEBRIS] = {
    "GGT_LEAF_P0", "GGT_PALM_P0", "GGTCRIPAPP0", "GGTPAPER_P0", "GGTCHPBOXP0", "GGT_CUP0_P0",
    "GGT_CUP1_P0", "GGTDOGBN_P0", "GGT_CUP2_P0", "GGT_CUP3_P0", "GGTPRETZ_P0", "GGT_CAN0_P0",
    "GGT_CAN1_P0", "GGT_CAN2_P0", "GGT_HDOG_P0", "GGT_CAN3_P0", "GGT_CAN4_P0"};

// In the order of StormParameters_t: cloudiness starts at 0.2, the four ambient values at 1 and
// the rest at 0.
static const StormParameters_t Tvision_Default = {0.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
static StormEvent_t Tvision_aPool[TVISION_NUM_EVENTS];
static LinkRoot_t Tvision_FreeEvents;
static int Tvision_bPoolBuilt, Tvision_bFirstFrame;

// The value groups: the flag that drives each of the twelve values.
static const uint32_t Tvision_anGroupOf[TVISION_NUM_PARAMS] = {
    TVISION_FLAG_SECTOR_WIND, 0,
    TVISION_FLAG_RAIN,        TVISION_FLAG_CLOUDINESS,
    TVISION_FLAG_DEBRIS,      TVISION_FLAG_TURBULENCE,
    TVISION_FLAG_FOG,         TVISION_FLAG_LIGHTNING,
    TVISION_FLAG_AMBIENT,     TVISION_FLAG_AMBIENT,
    TVISION_FLAG_AMBIENT,     TVISION_FLAG_AMBIENT};

// Views the structure as an array of twelve floats. Tvision_anGroupOf and the P_ indices use the
// same order, so a field moved or inserted in StormParameters_t has to move in both of them too.
static float* _Values(StormParameters_t* p)
{
    return &p->fSectorWind;
}

// One row of the schedule: its start, duration, identifier, flags and the values it sets in the template.
typedef struct
{
    int nIdentifier;
    // Selects the groups _Apply drives, independently of aSet: a value set in the template without
    // its flag is carried along but not acted on.
    uint32_t nFlags;
    int nCount;
    struct
    {
        // A P_ index into the twelve values; nCount says how many of the ten pairs are used.
        int nIndex;
        float fValue;
    } aSet[10];
} StormRow_t;

enum
{
    P_SECTOR_WIND,
    P_OBJECT_WIND,
    P_RAIN,
    P_CLOUDINESS,
    P_DEBRIS,
    P_TURBULENCE,
    P_FOG,
    P_LIGHTNING,
    P_RED,
    P_GREEN,
    P_BLUE,
    P_INTENSITY
};

// clang-format off
static const StormRow_t Tvision_aSchedule[8] = {
    // id  flags  n   values
    { 0,  0x183, 7, {{P_SECTOR_WIND, 0.1f}, {P_DEBRIS, 0.1f}, {P_CLOUDINESS, 0.4f}, {P_RED, 1.0f}, {P_GREEN, 1.0f},
                     {P_BLUE, 1.0f}, {P_INTENSITY, 0.4f}}},
    { 1,  0x86,  3, {{P_SECTOR_WIND, 0.25f}, {P_TURBULENCE, 0.4f}, {P_DEBRIS, 0.2f}}},
    { 2,  0x1A1, 7, {{P_CLOUDINESS, 0.7f}, {P_DEBRIS, 0.5f}, {P_FOG, 0.5f}, {P_RED, 1.0f}, {P_GREEN, 1.0f},
                     {P_BLUE, 1.0f}, {P_INTENSITY, 0.2f}}},
    {-1,  0x08,  1, {{P_LIGHTNING, 0.2f}}},
    { 3,  0xFE,  6, {{P_SECTOR_WIND, 0.6f}, {P_RAIN, 0.45f}, {P_DEBRIS, 0.4f}, {P_TURBULENCE, 0.6f}, {P_FOG, 0.5f},
                     {P_LIGHTNING, 0.45f}}},
    { 4,  0x09,  5, {{P_LIGHTNING, 0.2f}, {P_RED, 1.0f}, {P_GREEN, 1.0f}, {P_BLUE, 1.0f}, {P_INTENSITY, 0.15f}}},
    { 5,  0xBF, 10, {{P_SECTOR_WIND, 1.0f}, {P_RAIN, 1.0f}, {P_DEBRIS, 0.7f}, {P_TURBULENCE, 1.0f}, {P_FOG, 1.0f},
                     {P_LIGHTNING, 1.0f}, {P_RED, 1.0f}, {P_GREEN, 1.0f}, {P_BLUE, 1.0f}, {P_INTENSITY, 0.09f}}},
    { 6,  0,     0, {}},
};
// clang-format on

// Queues the schedule: the times from four offsets, each event's values from the running template.
static void _QueueStormEvents(void)
{
    // Offsets in [-1, 1) put s1 within 5 seconds of 20, e1 of 35, e3 of 55 and e7 of 85, so e1, e3
    // and e7 keep their order whatever is drawn.
    const float r1 = Tvision_pfnRandomSigned(), r2 = Tvision_pfnRandomSigned(),
                r3 = Tvision_pfnRandomSigned(), r4 = Tvision_pfnRandomSigned();
    const float s1 = 20.0f + 5.0f * r1, e1 = 35.0f + 5.0f * r2, e3 = 55.0f + 5.0f * r3,
                e7 = 85.0f + 5.0f * r4;
    // Start and duration in seconds, one pair per row of the table. With all offsets 0 the rows
    // start at 20, 25, 35, 65, 45, 45, 55 and 55: table order is not time order, and two pairs of
    // rows share a start.
    const float times[8][2] = {
        {s1, e1 - s1},       {e1 - 10.0f, 10.0f}, {e1, e3 - e1}, {e3 + (e3 - e1) / 2.0f, 0.1f},
        {e3 - 10.0f, 10.0f}, {e3 - 10.0f, 0.1f},  {e3, e7 - e3}, {e3, 200.0f}};
    StormParameters_t templ = Tvision_Default;
    for (int i = 0; i < 8; i++)
    {
        const StormRow_t* row = &Tvision_aSchedule[i];
        // The template is not cleared between rows, so a value a row leaves out keeps what an
        // earlier row gave it.
        for (int k = 0; k < row->nCount; k++)
            _Values(&templ)[row->aSet[k].nIndex] = row->aSet[k].fValue;
        // An empty pool ends the loop early and leaves a shorter schedule.
        StormEvent_t* e = (StormEvent_t*)linklist_RemoveHead(&Tvision_FreeEvents);
        if (!e)
            return;
        e->Params = templ;
        e->nIdentifier = row->nIdentifier;
        e->nFlags = row->nFlags;
        e->nState = TVISION_WAITING;
        e->fStartTime = times[i][0];
        e->fDuration = times[i][1];
        // Queue order decides between events that start in the same frame: the later one
        // overwrites the targets they share.
        linklist_AddTail(&Tvision_EventQueue, e);
    }
}

int tvision_ModuleInit(void)
{
    tvision_Reset();
    return 1;
}

void tvision_Reset(void)
{
    const int link = (int)__builtin_offsetof(StormEvent_t, Link);
    if (!Tvision_bPoolBuilt)
    {
        // Done once. Later resets recycle the records through the free list instead of building
        // the pool again.
        memset(Tvision_aPool, 0, sizeof Tvision_aPool);
        linklist_InitRoot(&Tvision_FreeEvents, link);
        linklist_InitRoot(&Tvision_EventQueue, link);
        linklist_InitPool(&Tvision_FreeEvents, Tvision_aPool, sizeof(StormEvent_t), TVISION_NUM_EVENTS);
        Tvision_bPoolBuilt = 1;
    }
    // The last schedule's events go back first, or the pool runs dry after four launches.
    while (void* e = linklist_RemoveHead(&Tvision_EventQueue))
        linklist_AddTail(&Tvision_FreeEvents, e);
    _QueueStormEvents();
    // Current equal to target with zero steps keeps _Step from moving anything until the first
    // event is applied.
    Tvision_Current = Tvision_Dest = Tvision_Default;
    memset(&Tvision_Delta, 0, sizeof Tvision_Delta);
    Tvision_fTimeElapsed = 0.0f;
    Tvision_pWindSound = Tvision_pCrashSound = Tvision_pRainSound = NULL;
    // Makes the next tvision_Work load the debris meshes again.
    Tvision_bFirstFrame = 1;
    Tvision_nIdentifier = -1;
}

static void _Apply(const StormEvent_t* e)
{
    // Set even when the flags are 0; the last row of the table changes nothing but the identifier.
    Tvision_nIdentifier = e->nIdentifier;
    // Seconds to frames at 30 a second: the 0.1 second rows take about three frames.
    const float frames = e->fDuration * 30.0f;
    float* cur = _Values(&Tvision_Current);
    float* dest = _Values(&Tvision_Dest);
    float* delta = _Values(&Tvision_Delta);
    const float* value = &e->Params.fSectorWind;
    for (int i = 0; i < TVISION_NUM_PARAMS; i++)
    {
        // Object wind has group 0, so no flag can select it and it keeps its default of 0.
        if (!(e->nFlags & Tvision_anGroupOf[i]))
            continue;
        dest[i] = value[i];
        // The step starts from the present value, so an event that interrupts an earlier ramp
        // continues without a jump. Going from 0 to 0.1 over 15 seconds is 450 frames of about
        // 0.00022.
        if (frames >= 1.0f)
            delta[i] = (dest[i] - cur[i]) / frames;
        else
            cur[i] = dest[i], delta[i] = 0.0f; // no duration: straight to the target
    }
}

static void _Step(void)
{
    float* cur = _Values(&Tvision_Current);
    float* dest = _Values(&Tvision_Dest);
    float* delta = _Values(&Tvision_Delta);
    for (int i = 0; i < TVISION_NUM_PARAMS; i++)
    {
        cur[i] += delta[i];
        // The sign of the step tells which side of the target counts as overshoot. A value that
        // lands exactly on the target keeps its step for one more frame, then is clamped back and
        // stopped. This clamp ends a ramp, not the event's finished state, so rounding in the step
        // cannot leave a value short.
        if ((delta[i] > 0.0f && cur[i] > dest[i]) || (delta[i] <= 0.0f && cur[i] < dest[i]))
            cur[i] = dest[i], delta[i] = 0.0f;
    }
}

static void _HandOver(void)
{
    // The weather setters refuse anything outside 0..1. The table's targets lie in that range and
    // _Step clamps at them, so the ramps stay inside it.
    const StormParameters_t* c = &Tvision_Current;
    weather_SetSectorWind(c->fSectorWind);
    weather_SetObjectWind(c->fObjectWind);
    weather_SetRain(c->fRain);
    weather_SetCloudiness(c->fCloudiness);
    weather_SetDebris(c->fDebris);
    weather_SetLightning(c->fLightning);
    weather_SetSectorWindTurbulence(c->fTurbulence);
    weather_SetFog(c->fFog);
    weather_SetAmbientLight(0, c->fAmbientRed);
    weather_SetAmbientLight(1, c->fAmbientGreen);
    weather_SetAmbientLight(2, c->fAmbientBlue);
    weather_SetAmbientLight(3, c->fAmbientIntensity);
    nusky_AmbientOverride(1, c->fAmbientRed, c->fAmbientGreen, c->fAmbientBlue, c->fAmbientIntensity);
}

int tvision_SoundCallback(Sound_t* sound)
{
    // Clearing the handle is what lets _DoSounds start that sound again; a sound that has not
    // ended is left alone.
    if (sound && (sound->nInternalFlags & SOUND_INT_ENDED))
    {
        if (Tvision_pWindSound == sound)
            Tvision_pWindSound = NULL;
        if (Tvision_pCrashSound == sound)
            Tvision_pCrashSound = NULL;
        if (Tvision_pRainSound == sound)
            Tvision_pRainSound = NULL;
    }
    return 0;
}

static Sound_t* _PlayEZ(uint32_t sample, int volume, int loops)
{
    // The callback is a global that sound_PlayEZ picks up, so it is set just around the call and
    // cleared afterwards to keep it off other sounds.
    sound_PlayEZ_pCallbackFunc = tvision_SoundCallback;
    Sound_t* s = sound_PlayEZ(sample, volume, 128, 255, loops, NULL);
    sound_PlayEZ_pCallbackFunc = NULL;
    return s;
}

Sound_t* (*Tvision_pfnLaunch)(uint32_t sample, int volume, int loops) = _PlayEZ;

static Sound_t* _Launch(uint32_t sample, int volume, int loops)
{
    return Tvision_pfnLaunch ? Tvision_pfnLaunch(sample, volume, loops) : NULL;
}

static void _Crash(void)
{
    // The caller checks that no crash is playing; this overwrites the handle without looking.
    Tvision_pCrashSound =
        _Launch(xmath_RandomRange(0, 1) ? TVISION_SAMPLE_CRASH1 : TVISION_SAMPLE_CRASH2, 255, 1);
    if (Tvision_pCrashSound)
        Tvision_pCrashSound->nFlags |= SOUND_FLAG_OWN_PAN, Tvision_pCrashSound->nPan = 200;
}

// The sound actions of one identifier.
static void _DoSounds(int identifier)
{
    switch (identifier)
    {
        case 1:
            // Rolled once per call while no wind plays, so at 30 frames a second the wait averages
            // ten frames. With a handle held, no random number is drawn.
            if (!Tvision_pWindSound && Tvision_pfnRandomFloat() < 0.1f)
                Tvision_pWindSound = _Launch(TVISION_SAMPLE_WIND1, 255, 1);
            break;
        case 2:
            if (!Tvision_pCrashSound && Tvision_pfnRandomFloat() < 0.3f)
            {
                Tvision_pCrashSound = _Launch(TVISION_SAMPLE_CRASH1, 255, 1);
                if (Tvision_pCrashSound)
                    Tvision_pCrashSound->nFlags |= SOUND_FLAG_OWN_PAN, Tvision_pCrashSound->nPan = 200;
            }
            break;
        case 3:
            // Zero loops means the rain plays on after the identifier moves on. It starts at
            // volume 0 and is faded up, but just for sounds made by _PlayEZ, since a replaced
            // launcher need not return one the sound manager can fade.
            if (!Tvision_pRainSound)
            {
                Tvision_pRainSound = _Launch(TVISION_SAMPLE_RAIN, 0, 0);
                if (Tvision_pRainSound && Tvision_pfnLaunch == _PlayEZ)
                    sound_Fade(Tvision_pRainSound, 255.0f, 1200);
            }
            // Identifier 3 also gets the thunder and wind of 4.
            _DoSounds(4);
            break;
        case 4:
        case 5:
        case 6:
            if (!Tvision_pCrashSound && Tvision_pfnRandomFloat() < 0.3f)
                _Crash();
            if (!Tvision_pWindSound && Tvision_pfnRandomFloat() < 0.3f)
                Tvision_pWindSound =
                    _Launch(xmath_RandomRange(0, 1) ? TVISION_SAMPLE_WIND2 : TVISION_SAMPLE_WIND1, 255, 1);
            break;
        default:
            break;
    }
}

void tvision_Work(void)
{
    // Waits for the first frame after a reset; the 17 meshes go into the weather's table of 32.
    if (Tvision_bFirstFrame)
        for (const char* name : Tvision_apDebrisTable)
            weather_AddDebris((Mesh3d_t*)obsys_Load(name));
    Tvision_fTimeElapsed += TVISION_FRAME;
    // Values step and are handed over before the events are looked at, so the first frame passes
    // on the defaults.
    _Step();
    _HandOver();
    // Events in queue order; the sound actions run for every identifier applied this frame, in that order, so
    // an identifier replaced within its starting frame still starts its sounds.
    int applied[TVISION_NUM_EVENTS], nApplied = 0;
    for (StormEvent_t* e = (StormEvent_t*)linklist_GetHead(&Tvision_EventQueue); e;
         e = (StormEvent_t*)linklist_GetNext(&Tvision_EventQueue, e))
    {
        if (e->nState == TVISION_WAITING && e->fStartTime <= Tvision_fTimeElapsed)
        {
            e->nState = TVISION_RUNNING;
            _Apply(e);
            if (nApplied < TVISION_NUM_EVENTS)
                applied[nApplied++] = e->nIdentifier;
        }
        // A separate test rather than an else, so an event without duration starts and finishes in
        // the same frame.
        if (e->nState == TVISION_RUNNING && e->fStartTime + e->fDuration <= Tvision_fTimeElapsed)
            e->nState = TVISION_FINISHED;
    }
    // On a frame with no new event the current identifier gets its sound actions, which is how the
    // chances are rolled again each frame.
    if (!nApplied)
        applied[nApplied++] = Tvision_nIdentifier;
    // With all offsets 0, identifiers 3 and 4 both start at 45 seconds. Going through the list
    // gives 3 its one chance to start the rain before 4 takes over.
    for (int i = 0; i < nApplied; i++)
        _DoSounds(applied[i]);
    Tvision_bFirstFrame = 0;
}
