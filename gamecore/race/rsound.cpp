// The trucks' race sounds: engine, ground, shock and nitro.
//
// Race sounds of the trucks: engine bands and cross-fades, ground sounds as sustainable records that compete
// for voice slots, the shock sound and the nitro sound.
#include "gamecore/race/rsound.h"

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/race.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Turns the state of a truck's physics into sounds that start, follow the truck and stop.
// rsound_DoSound is the regular entry: it sets the truck's level of detail, lets the tires submit
// or release ground records, updates the engine samples, and last gives voices to the records, so
// a new submission can sound in the same call. Records move between one shared free list and a
// list per racer. The sound system reports back through callbacks, which clear the racer's handles
// when a sound ends. rsound_Reset must fill the free list before a racer can submit, and
// rsound_StopRacerSound gives its records back.
RsoundSustainable_t Rsound_aPool[RSOUND_POOL_SIZE];
// Records that no racer holds. A record is either here or in one racer's Sustainable list, both
// chained through the same link member, so it must leave one list before it joins the other.
LinkRoot_t Rsound_FreeList;
int Rsound_bModuleOn;

// Numbers the records submitted without a key of their own. It has 16 bits and wraps from 65535 to
// 0, so such a key can come round again after 65536 submissions.
static uint16_t _nKeyCounter;

// Bits 0, 1 and 19 are clear here, and bits 0 to 5 and 19 in the mask for the other trucks.
// _DoEngineSounds adds bits 0 and 1 back for the player's engine alone, outside demo mode.
#define _RSOUND_PLAYER_MASK 0xfff7fffcu
#define _RSOUND_OTHER_MASK 0xfff7ffc0u
// The limit is compared with a squared distance, so no root is needed; it comes to about 387 feet.
#define _RSOUND_FAR_DISTANCE 149999.0f // squared feet from the camera beyond which a truck is silent
#define _RSOUND_MIN_SPEED 0.02f
#define _RSOUND_FADE 15
#define _RSOUND_KIND_MASK 0xFFFFFF00u // the four tires share one record per surface and kind
#define _RSOUND_CAT_ENGINE 0
#define _RSOUND_CAT_NITRO 1
#define _RSOUND_CAT_SHOCK 2
#define _RSOUND_CAR_DEFAULT_SHOCK 0x800
#define _RSOUND_ENGINE_VOLUME 0 // the engines' volume category, alone or cross-faded in a pair

// clang-format off
// The shock table of trucks without their own: suspension rise from which it plays, sample, volume, pitch,
// priority.
static TSTableEntry_t _aDefaultShock[] = {
    //  sample       rise   vol  pitch pri  pan
    {0x5C0C0001u,  0.15f, 140, 128, 120, 200},
    {0x5C0C0002u,  0.30f, 200, 120, 140, 200},
    {0x5C0C0003u,  0.50f, 255, 110, 160, 200},
};
// clang-format on
static const TruckSoundCategory_t _DefaultShock = {3, 0, _aDefaultShock};

static RsoundSustainable_t* _Rec(void* p)
{
    return (RsoundSustainable_t*)p;
}

// Returns 1 even when sound is off. The module then stays switched off, and rsound_InitRacerSound,
// rsound_DoSound and rsound_Nitro return early without touching the pool.
int rsound_ModuleInit(void)
{
    Rsound_bModuleOn = 0;
    if (Sound_bModuleInitialized && sound_bEnabled)
    {
        rsound_Reset();
        Rsound_bModuleOn = 1;
    }
    return 1;
}

static int _EngineSoundCallback(Sound_t* s);
static int _ShockCallback(Sound_t* s);
static int _SustainableSoundCallback(Sound_t* s);
static int _NitroCallback(Sound_t* s);

// Rebuilds the free list from the whole pool, whoever held the records. Racers' lists and slots
// are not touched here, so each racer needs rsound_InitRacerSound afterwards, before its old list
// is used again.
void rsound_Reset(void)
{
    // No sound of the last race may call back into records that are about to be reused or released.
    for (int n = 0; n < SOUND_POOL_SIZE; n++)
    {
        Sound_t* s = sound_GetListed(n);
        if (!s)
            break;
        SoundCallbackFunc_t cb = s->pCallback;
        if (cb == _EngineSoundCallback || cb == _ShockCallback || cb == _SustainableSoundCallback ||
            cb == _NitroCallback)
        {
            // The sound itself plays on; it only loses its tie to this module. The callbacks also
            // return at once on null user data.
            s->pCallback = nullptr;
            s->pUserData = nullptr;
        }
    }
    linklist_InitRoot(&Rsound_FreeList, offsetof(RsoundSustainable_t, link));
    memset(Rsound_aPool, 0, sizeof Rsound_aPool);
    for (RsoundSustainable_t& r : Rsound_aPool)
        linklist_AddTail(&Rsound_FreeList, &r);
}

// Gives null for a truck number out of range, a truck without tables, and a table that is empty,
// so callers need only the one null check before they read entries.
static const TruckSoundCategory_t* _Category(int truck, int category)
{
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS || !Trucks_aInfo[truck].aTruckSoundCategory)
        return nullptr;
    const TruckSoundCategory_t* c = &Trucks_aInfo[truck].aTruckSoundCategory[category];
    return c->aTableEntry && c->nNumEntries ? c : nullptr;
}

static int _IsPlayer(const Racer_t* racer)
{
    return racer == Racer_pPlayer;
}

// The hook is optional; without it the game counts as not being in demo mode.
static int _Demo(void)
{
    return Race_Hooks.pfnDemoMode ? Race_Hooks.pfnDemoMode() : 0;
}

int rsound_InitRacerSound(Racer_t* racer, int truck)
{
    if (!Rsound_bModuleOn || !racer)
        return 0;
    RacerSound_t* rs = &racer->Sound;
    // The old handles and list are forgotten here, not stopped or given back. Any records the
    // racer still held must have gone back to the pool before, through rsound_StopRacerSound or
    // rsound_Reset, or the pool would lose them.
    memset(rs, 0, sizeof *rs);
    linklist_InitRoot(&rs->Sustainable, offsetof(RsoundSustainable_t, link));
    // Full engine detail takes a table of three or four samples; a three-sample table repeats its last.
    const TruckSoundCategory_t* engine = _Category(truck, _RSOUND_CAT_ENGINE);
    int n = engine ? (int)engine->nNumEntries : 0;
    rs->nEngineLod = (n == 3 || n == 4) ? 2 : 0;
    // This flag, not the level, keeps a truck without a usable table silent, because
    // rsound_DoSound sets the level anew on each call.
    if (!rs->nEngineLod)
        rs->nSoundFlags |= RSOUND_NO_ENGINE;
    // The owner is set even without samples. With three entries, i = 3 reads entry 2 again, so the
    // fourth band still has a sample.
    for (int i = 0; i < 4; i++)
    {
        RacerEngineSound_t* e = &rs->aEngine[i];
        e->pOwner = racer;
        if (rs->nEngineLod)
        {
            const TSTableEntry_t* t = &engine->aTableEntry[i < n ? i : n - 1];
            e->nSampleId = t->nSampleId;
            e->nPan = t->nPan;
            e->nVolume = t->nVolume;
        }
    }
    rs->nMaxSustainable = 1;
    rs->nChannelMask = (racer->nFlags & RACER_FLAG_PLAYER) ? _RSOUND_PLAYER_MASK : _RSOUND_OTHER_MASK;
    return 1;
}

// A level outside 0 to 2 changes nothing, so such a call just reads the present level.
int rsound_SetEngineType(Racer_t* racer, int lod)
{
    int old = racer->Sound.nEngineLod;
    if (lod >= 0 && lod <= 2)
        racer->Sound.nEngineLod = (uint16_t)lod;
    return old;
}

// Both the handle and the callback are cleared before the stop, so that ending the sound cannot
// run _SustainableSoundCallback and send the record to the pool while the caller still works with
// it. The record stays in its list and its slot; the caller decides about those.
static void _StopVoice(RsoundSustainable_t* r)
{
    if (r->pSound)
    {
        Sound_t* s = r->pSound;
        r->pSound = nullptr;
        s->pCallback = nullptr;
        sound_StopSound(s);
    }
    r->nFlags &= (uint16_t) ~(RSOUND_HAS_VOICE | RSOUND_JUST_STARTED);
}

static void _Unslot(Racer_t* racer, RsoundSustainable_t* r)
{
    RacerSound_t* rs = &racer->Sound;
    for (ref32_t<void>& slot : rs->apSlots)
        if (slot == r)
            slot = nullptr;
}

// Takes a record out of everything that refers to it: voice, slot, racer's list. Only then may it
// join the free list, since the next submission can take it from the head at once. The record must
// be in this racer's list.
static void _ToPool(Racer_t* racer, RsoundSustainable_t* r)
{
    _StopVoice(r);
    _Unslot(racer, r);
    linklist_Remove(&racer->Sound.Sustainable, r);
    linklist_AddHead(&Rsound_FreeList, r);
}

// Sets how many voice slots the racer may use, clamped to 0 to RSOUND_MAX_SLOTS, and returns the
// old number. Records that lose their slot are not released: they stay in the list without a voice
// and can get one later when slots are free.
int rsound_SetMaxSustainableSounds(Racer_t* racer, int n)
{
    RacerSound_t* rs = &racer->Sound;
    int old = rs->nMaxSustainable;
    if (n < 0)
        n = 0;
    if (n > RSOUND_MAX_SLOTS)
        n = RSOUND_MAX_SLOTS;
    for (int i = n; i < RSOUND_MAX_SLOTS; i++)
        if (rs->apSlots[i])
        {
            RsoundSustainable_t* r = _Rec(rs->apSlots[i]);
            _StopVoice(r);
            rs->apSlots[i] = nullptr;
        }
    for (int i = old; i < n; i++)
        rs->apSlots[i] = nullptr;
    rs->nMaxSustainable = (uint16_t)n;
    return old;
}

// Only the bits in the mask are compared. With all bits set it finds one tire's own record; with
// the kind mask it would find the record that the tires share. The first match in list order is
// returned, or null.
RsoundSustainable_t* rsound_FindById(Racer_t* racer, uint32_t key, uint32_t mask)
{
    for (RsoundSustainable_t* r = _Rec(linklist_GetHead(&racer->Sound.Sustainable)); r;
         r = _Rec(linklist_GetNext(&racer->Sound.Sustainable, r)))
        if ((r->nKey & mask) == (key & mask))
            return r;
    return nullptr;
}

int rsound_CountSustainable(const Racer_t* racer)
{
    return (int)racer->Sound.Sustainable.nCount;
}

// Returns the new record's key, 0 when the pool is empty, or -1 when the racer already has the
// sound and the submission was merged into it. The new record gets no voice here;
// _WorkSustainableSounds sees to that.
int32_t rsound_AddSustainableSound(Racer_t* racer, const RsoundSustainable_t* record, uint32_t mask)
{
    RsoundSustainable_t* n = _Rec(linklist_RemoveHead(&Rsound_FreeList));
    if (!n)
        return 0;
    // The assignment below overwrites the whole record with the caller's, link included, so the
    // pool record's own link is kept aside and put back.
    Link_t link = n->link;
    *n = *record;
    n->link = link;
    n->pOwner = racer;
    n->pSound = nullptr;
    // Of the caller's flags only the fixed pan is taken over; a new record must not claim a voice
    // or a fade that it does not have.
    n->nFlags &= RSOUND_FIXED_PAN;
    if (n->nKey == 0xFFFFFFFFu)
        n->nKey = (uint32_t)n->nType << 16 | ++_nKeyCounter;
    LinkRoot_t* list = &racer->Sound.Sustainable;
    RsoundSustainable_t* before = nullptr;
    for (RsoundSustainable_t* r = _Rec(linklist_GetHead(list)); r; r = _Rec(linklist_GetNext(list, r)))
    {
        if ((r->nKey & mask) == (n->nKey & mask))
        {
            // The same sound: a fade is cancelled, and the louder submission wins.
            if (r->nFlags & RSOUND_FADING)
            {
                r->nFlags &= (uint16_t)~RSOUND_FADING;
                if (r->pSound)
                    while (SoundModifier_t* m = sound_GetModifier(r->pSound, SOUND_MODIFIER_FADE))
                        sound_KillModifier(r->pSound, m, 0);
            }
            // The key passes to the louder submission too. Releases ask for the exact key, so from
            // then on the record answers to the tire that was louder and no longer to the one that
            // began it.
            if (r->nVolume < n->nVolume)
            {
                r->nVolume = n->nVolume;
                r->nPitch = n->nPitch;
                r->nKey = n->nKey;
            }
            linklist_AddHead(&Rsound_FreeList, n);
            return -1;
        }
        // Remembers the first record that ranks below the new one, by priority and then by volume,
        // which keeps the strongest records at the front. The search still runs to the end,
        // because a match for the key may come later in the list. Equal records keep their order
        // of arrival.
        if (!before &&
            (r->nPriority < n->nPriority || (r->nPriority == n->nPriority && r->nVolume < n->nVolume)))
            before = r;
    }
    if (before)
        linklist_AddRel(list, before, n, -1);
    else
        linklist_AddTail(list, n);
    n->nFrameStamp = Gameloop_nFrameCounter;
    return (int32_t)n->nKey;
}

// Needs the exact key, so a tire cannot release a shared record that carries another tire's
// number. With a fade the record keeps its slot until _WorkSustainableSounds has counted the fade
// down, and a repeated release does not restart it. Without a voice, or with no fade frames, the
// record goes back at once.
void rsound_ReleaseSustainableSound(Racer_t* racer, uint32_t key, int fadeFrames)
{
    RsoundSustainable_t* r = rsound_FindById(racer, key, 0xFFFFFFFFu);
    if (!r)
        return;
    if (fadeFrames > 0 && (r->nFlags & RSOUND_HAS_VOICE) && r->pSound)
    {
        if (!(r->nFlags & RSOUND_FADING))
        {
            sound_Fade(r->pSound, 0.0f, fadeFrames);
            r->nFlags |= RSOUND_FADING;
            r->nFadeFrames = fadeFrames;
        }
        return;
    }
    _ToPool(racer, r);
}

// Engine
// ------------------------------------------------------------------------------------------------------

int rsound_EngineBands(int v, float out[4])
{
    // Each entry is the pitch of one sample, and 0 means that it is silent. The result is the
    // lower sample of a sounding pair, or -1 when at most one sounds. At v = 0 all four are 0.
    for (int i = 0; i < 4; i++)
        out[i] = 0.0f;
    if (v < 0)
        v = 0;
    if (v <= 51)
    {
        out[0] = 2.5f * (float)v;
        return -1;
    }
    if (v >= 256)
    {
        out[3] = (float)v;
        return -1;
    }
    // Carries on where the last pair ends: at 204 the top sample is at 127.5, at 205 it is at 130,
    // and at 255 it reaches 255, from where the branch above goes on with v itself.
    if (v > 204)
    {
        out[3] = 127.5f + 2.5f * (float)(v - 204);
        return -1;
    }
    int lo = (v - 52) / 51; // 52..102 -> 0, 103..153 -> 1, 154..204 -> 2
    int base = 51 * (lo + 1);
    // The lower sample rises from 130 to 255 while the upper one starts at 2.5 and reaches 127.5.
    // For v = 77, lo is 0 and base is 51, so sample 0 gets 192.5 and sample 1 gets 65. At 103
    // sample 1 goes on with 130 as the lower of the next pair, without a jump.
    out[lo] = 127.5f + 2.5f * (float)(v - base);
    out[lo + 1] = 2.5f * (float)(v - base);
    return lo;
}

static int _EngineSoundCallback(Sound_t* s)
{
    RacerEngineSound_t* e = (RacerEngineSound_t*)s->pUserData;
    if (!e)
        return 0;
    if (s->nInternalFlags & SOUND_INT_ENDED)
    {
        // The handle is cleared only if it still names this sound, so that a late end cannot wipe
        // out the handle of a newer one. With the handle empty, _StartEngine can start the sample
        // again.
        if (e->pSound == s)
            e->pSound = nullptr;
    }
    else if ((s->nInternalFlags & SOUND_INT_ASLEEP) && e->pOwner == Racer_pPlayer)
        dbgprint_Printf("RSOUND Warning: Local racer engine sound put to sleep\n");
    return 0;
}

static void _StopEngine(RacerEngineSound_t* e)
{
    if (!e->pSound)
        return;
    Sound_t* s = (Sound_t*)e->pSound;
    e->pSound = nullptr;
    s->pCallback = nullptr;
    sound_StopSound(s);
}

static const Vec3_t* _TruckPos(const Racer_t* racer)
{
    return racer->pCar && racer->pCar->Body.pOrient ? &racer->pCar->Body.pOrient->Pos : nullptr;
}

// Starts engine sample i when silent; a failure ends the engine sound for the race. 1 when it plays.
static int _StartEngine(Racer_t* racer, int i, float value, float H, uint32_t mask)
{
    RacerSound_t* rs = &racer->Sound;
    RacerEngineSound_t* e = &rs->aEngine[i];
    if (e->pSound)
        return 1;
    sound_PlayEZ_pCallbackFunc = _EngineSoundCallback;
    sound_PlayEZ_pUserData = e;
    sound_PlayEZ_DefaultChannelMask = mask;
    // The engines' volume, whether the sample plays alone or in a pair (a pair always sounds at it): the
    // easy-play default would put a lone sample among the ambient sounds, a jump in loudness at each band.
    sound_PlayEZ_SysvolCategory = _RSOUND_ENGINE_VOLUME;
    Sound_t* s =
        sound_PlayEZ(e->nSampleId, (int)((float)e->nVolume * H), (int)value, 255, 0, _TruckPos(racer));
    // The easy-play settings are shared globals. Unless they are put back, the next easy-play
    // sound would inherit this callback, user data, mask and volume category.
    sound_SetEZToDefaults();
    if (!s)
    {
        rs->nSoundFlags |= RSOUND_ENGINE_FAILED;
        return 0;
    }
    s->nFlags |= 0x20A;
    e->pSound = s;
    // Each sample silences the ones that cannot sound with it.
    static const uint8_t kStops[4] = {0xC, 0x8, 0x1, 0x3};
    // Bit j of kStops[i] stands for sample j. Neighbours may sound together, the others may not:
    // starting sample 0 stops 2 and 3 (0xC), and starting sample 3 stops 0 and 1 (0x3).
    for (int j = 0; j < 4; j++)
        if (kStops[i] & (1 << j))
            _StopEngine(&rs->aEngine[j]);
    return 1;
}

static void _UpdateEngine(Racer_t* racer, RacerEngineSound_t* e, float value, float H, int clear40)
{
    Sound_t* s = (Sound_t*)e->pSound;
    if (!s)
        return;
    // Limited to 255 before the cast, because the volume field has eight bits and a larger value
    // would not fit.
    float vol = (float)e->nVolume * H;
    s->nHomeVolume = (uint8_t)(vol > 255.0f ? 255.0f : vol);
    s->nHomePitch = (uint16_t)value;
    if (clear40)
    {
        s->nFlags &= ~(uint32_t)SOUND_FLAG_YIELD_TO_NEWER;
        // Alone in its band the sample leaves the last band's pair: a pair member sets no voice of its own,
        // so it would keep the pair's last pitch and volume for as long as it played.
        sound_EndCPC(s);
    }
    if (const Vec3_t* p = _TruckPos(racer))
        s->Position = *p;
}

static void _DoEngineSounds(Racer_t* racer)
{
    RacerSound_t* rs = &racer->Sound;
    if (!sound_bEnabled)
    {
        for (RacerEngineSound_t& e : rs->aEngine)
            e.pSound = nullptr;
        return;
    }
    if ((rs->nSoundFlags & (RSOUND_ENGINE_FAILED | RSOUND_NO_ENGINE)) || !racer->pCar)
        return;
    int player = _IsPlayer(racer), demo = _Demo();
    // The engine speed unit (1 at the gear's top speed, above it when over-revving) chooses the band: at the
    // top speed the engine sounds in its top band, and over-revving above its top sample's own pitch.
    float unit = racer->pCar->fRpm * 255.0f;
    // At fRpm 1.0 this gives 255, the top of the highest band; at 1.2 it gives 306, which becomes
    // the top sample's pitch. Negative speeds count as 0 and the upper limit is 511.
    int v = unit > 511.0f ? 511 : (unit > 0.0f ? (int)unit : 0);
    float H = racer->pCar->fEngineVolume * (player ? 1.0f : 0.75f);
    uint32_t mask = rs->nChannelMask | (player && !demo ? 0x3u : 0u);
    float val[4];
    int pair = rsound_EngineBands(v, val);
    if (rs->nEngineLod == 2)
    {
        for (int i = 0; i < 4; i++)
        {
            // Samples with a pitch are started if silent and the rest are stopped, so the playing
            // set follows the band. At v = 0 no sample is left playing.
            if (val[i] != 0.0f)
            {
                if (!_StartEngine(racer, i, val[i], H, mask))
                    return;
            }
            else
                _StopEngine(&rs->aEngine[i]);
        }
        // Doubling the upper sample's 2.5 to 127.5 spreads the cross-fade over 5 to 255. At v = 77
        // the upper pitch is 65, so the position is 130, about half way.
        if (pair >= 0 && rs->aEngine[pair].pSound && rs->aEngine[pair + 1].pSound)
            sound_CPC(2.0f * val[pair + 1], (Sound_t*)rs->aEngine[pair].pSound,
                      (Sound_t*)rs->aEngine[pair + 1].pSound);
        for (int i = 0; i < 4; i++)
            _UpdateEngine(racer, &rs->aEngine[i], val[i], H, pair < 0);
    }
    else if (rs->nEngineLod == 1)
    {
        // One sample per band here, with no cross-fade. Between 52 and 204 this picks the upper
        // sample of the pair: v = 60 takes sample 1 with pitch 22.5. Only at v = 0 is the band's
        // value 0, and then v itself is used.
        int band = v <= 51 ? 0 : (v <= 102 ? 1 : (v <= 153 ? 2 : 3));
        for (int i = 0; i < 4; i++)
            if (i != band)
                _StopEngine(&rs->aEngine[i]);
        float value = val[band] != 0.0f ? val[band] : (float)v;
        if (!_StartEngine(racer, band, value, H, mask))
            return;
        _UpdateEngine(racer, &rs->aEngine[band], value, H, 1);
    }
    else
        for (RacerEngineSound_t& e : rs->aEngine)
            _StopEngine(&e);
    for (RacerEngineSound_t& e : rs->aEngine)
    {
        Sound_t* s = (Sound_t*)e.pSound;
        if (!s)
            continue;
        if (player && !demo)
            s->nFlags |= 0x10008;
        // The trucks other than the player's get three quarters of the table's pan, for example
        // 150 for 200. The product is computed as an int, so it cannot overflow the byte.
        s->nPan = player ? e.nPan : (uint8_t)((e.nPan * 3) / 4);
        s->nFlags |= SOUND_FLAG_OWN_PAN;
    }
}

// Ground
// ------------------------------------------------------------------------------------------------------

static uint8_t _Byte(float v)
{
    // A float outside the byte's range must not be cast directly, since the result is undefined.
    // Both comparisons fail for a NaN, which therefore gives 0.
    return (uint8_t)(v > 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f));
}

// The skid strength of a tire on its surface; 0 when it does not skid.
static float _CalcSkidUnitStrength(const PhysicsCar_t* car, const PhysicsTire_t* tire, Racer_t* racer,
                                   uint32_t key, int findExisting)
{
    const Surface_t* s = tire->pSurface;
    // The strongest of three causes wins: a locked wheel gives the full unit speed, a negative
    // side slip gives speed times slip, and a long slip above the surface's minimum is scaled by
    // its range. With u = 0.8, a side slip of -0.5 gives 0.4, while a locked wheel gives 0.8.
    float u = car->fUnitSpeed, r = 0.0f;
    if ((tire->nFlags & TIRE_FLAG_LOCKED) && u > _RSOUND_MIN_SPEED)
        r = u;
    if (tire->fSideSlip < -0.1f && -(u * tire->fSideSlip) > r)
        r = -(u * tire->fSideSlip);
    if (s && tire->fLongSlip > s->fSkidMinSlide && u > s->fSkidMinSpeed)
    {
        float k = u * (tire->fLongSlip - s->fSkidMinSlide) * s->fSkidOoSkidRange;
        if (k > r)
            r = k;
    }
    if (r != 0.0f)
        return r;
    // Wheelspin alone counts as a skid only while this tire's skid record exists, when
    // findExisting is set. A skid already heard thus carries on, while fresh wheelspin falls
    // through to the spin sound.
    if (s && (!findExisting || rsound_FindById(racer, key | 0x20000u, 0xFFFFFFFFu)) &&
        tire->fLongSlip > s->fPeeloutMinPeelout && u > s->fSlideMinSpeed)
        r = u * (tire->fLongSlip - s->fPeeloutMinPeelout) * s->fSkidOoSkidRange;
    return r;
}

static void _Submit(Racer_t* racer, int type, uint32_t key, const SurfaceSound_t* snd, float level,
                    const Vec3_t* pos, int fixedPan)
{
    RsoundSustainable_t r = {};
    r.nType = (uint16_t)type;
    r.nKey = key;
    r.nSample = snd->nId;
    // The level moves volume and pitch away from their base values: a base of 100 with a delta of
    // 80 gives 140 at level 0.5.
    r.nVolume = _Byte(level * (float)snd->nDeltaVol + (float)snd->nVol);
    r.nPitch = _Byte(level * (float)snd->nDeltaPitch + (float)snd->nPitch);
    r.nLoops = 1;
    r.nPriority = snd->nPriority;
    // The position is kept as a pointer and read again while the record sounds, so the tire it
    // points into must outlive the record.
    r.pPosition = pos;
    r.nFlags = fixedPan ? RSOUND_FIXED_PAN : 0;
    rsound_AddSustainableSound(racer, &r, _RSOUND_KIND_MASK);
}

static void _ReleaseSurface(Racer_t* racer, uint32_t g)
{
    // Bits 16 and 17 hold the kind: 0 roll, 1 spin, 2 skid, 3 slide. Leaving the ground cuts them
    // without a fade.
    for (uint32_t kind = 0; kind < 4; kind++)
        rsound_ReleaseSustainableSound(racer, g | kind << 16, 0);
}

static void _ShockCallbackEnd(Racer_t* racer, Sound_t* s)
{
    if (racer->Sound.pShockSound == s)
        racer->Sound.pShockSound = nullptr;
}

static int _ShockCallback(Sound_t* s)
{
    Racer_t* racer = (Racer_t*)s->pUserData;
    if (!racer)
        return 0;
    if (s->nInternalFlags & SOUND_INT_ENDED)
        _ShockCallbackEnd(racer, s);
    else if (const Vec3_t* p = _TruckPos(racer))
        s->Position = *p;
    return 0;
}

static void _DoShock(Racer_t* racer, int truck, float rise)
{
    const TruckSoundCategory_t* table = (racer->pCar->nFlags & _RSOUND_CAR_DEFAULT_SHOCK)
                                            ? &_DefaultShock
                                            : _Category(truck, _RSOUND_CAT_SHOCK);
    if (!table)
        return;
    // The last entry whose threshold is reached wins, so a table must be sorted by rising
    // threshold. With the default table a rise of 0.35 picks the second sample, and below 0.15
    // nothing plays.
    const TSTableEntry_t* hit = nullptr;
    for (uint32_t i = 0; i < table->nNumEntries; i++)
        if (table->aTableEntry[i].fArgument <= rise)
            hit = &table->aTableEntry[i];
    if (!hit)
        return;
    Sound_t* old = (Sound_t*)racer->Sound.pShockSound;
    if (old)
    {
        if (!(sound_PercentComplete(old, nullptr) < 0.6f))
            return; // less than 40 % through: the running shock goes on
        racer->Sound.pShockSound = nullptr;
        old->pCallback = nullptr;
        sound_StopSound(old);
    }
    sound_PlayEZ_pCallbackFunc = _ShockCallback;
    sound_PlayEZ_pUserData = racer;
    sound_PlayEZ_DefaultChannelMask = racer->Sound.nChannelMask;
    Sound_t* s = sound_PlayEZ(hit->nSampleId, hit->nVolume, hit->nPitch, hit->nPriority, 1, _TruckPos(racer));
    sound_SetEZToDefaults();
    if (!s)
        return;
    s->nFlags |= 0x11 | SOUND_FLAG_OWN_PAN;
    s->nPan = 200;
    racer->Sound.pShockSound = s;
}

static int _TruckOf(const Racer_t* racer)
{
    return racer->nWobId;
}

static void _DoGroundSounds(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    RacerSound_t* rs = &racer->Sound;
    float u = car->fUnitSpeed, rise = 0.0f;
    int player = _IsPlayer(racer);
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        // The growth since the last call, of which the largest among the tires drives the shock
        // sound. It is stored before any of the exits below, so a tire in the air or on a silent
        // surface also keeps its last value up to date.
        float d = tire->fShock - rs->afLastCompression[i];
        if (d > rise)
            rise = d;
        rs->afLastCompression[i] = tire->fShock;
        const Surface_t* s = tire->pSurface;
        // The low byte is the tire, the next bits are the surface. Tire 2 on surface 5 gives 0x502
        // and its skid key is 0x20502; the kind mask reduces that to 0x20500, which the other
        // tires on that surface share.
        uint32_t g = (uint32_t)tire->nSurface << 8 | (uint32_t)i;
        if (!(tire->nFlags & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) || !s)
        {
            _ReleaseSurface(racer, g);
            continue;
        }
        if (s->nFlags & SURFACE_FLAG_CAMERA) // a silent surface
            continue;
        int fixedPan = 0;
        // Only the player's truck has rolling sounds. They go on beside a slide, skid or spin,
        // whereas those three exclude one another.
        if (player)
        {
            if (s->Sound.nId && u > _RSOUND_MIN_SPEED)
                _Submit(racer, RSOUND_ROLL, g, &s->Sound, u, &tire->Pos_WS, fixedPan);
            else
                rsound_ReleaseSustainableSound(racer, g, _RSOUND_FADE);
        }
        float slideT = s->fSlideMinSlide;
        float slide = tire->fSlide;
        // Slide comes before skid, and skid before spin; the first that applies releases the other
        // two. Demanding a threshold below 1 keeps the division valid: with a threshold of 0.2, a
        // slide of 0.6 gives level 0.5.
        if (s->SlideSound.nId && slideT < 1.0f && slide > slideT)
        {
            _Submit(racer, RSOUND_SLIDE, g | 0x30000u, &s->SlideSound, (slide - slideT) / (1.0f - slideT),
                    &tire->Pos_WS, fixedPan);
            rsound_ReleaseSustainableSound(racer, g | 0x20000u, 0);
            rsound_ReleaseSustainableSound(racer, g | 0x10000u, _RSOUND_FADE);
            continue;
        }
        float skid = s->SkidSound.nId ? _CalcSkidUnitStrength(car, tire, racer, g, 1) : 0.0f;
        if (skid != 0.0f)
        {
            _Submit(racer, RSOUND_SKID, g | 0x20000u, &s->SkidSound, skid, &tire->Pos_WS, fixedPan);
            rsound_ReleaseSustainableSound(racer, g | 0x30000u, 0);
            rsound_ReleaseSustainableSound(racer, g | 0x10000u, _RSOUND_FADE);
            continue;
        }
        if (s->PeeloutSound.nId && tire->fLongSlip > s->fPeeloutMinPeelout && u > s->fSlideMinSpeed)
        {
            float level = (tire->fLongSlip - s->fPeeloutMinPeelout) * s->fSkidOoSkidRange * u;
            _Submit(racer, RSOUND_SPIN, g | 0x10000u, &s->PeeloutSound, level, &tire->Pos_WS, fixedPan);
            rsound_ReleaseSustainableSound(racer, g | 0x30000u, 0);
            rsound_ReleaseSustainableSound(racer, g | 0x20000u, 0);
            continue;
        }
        rsound_ReleaseSustainableSound(racer, g | 0x30000u, 0);
        rsound_ReleaseSustainableSound(racer, g | 0x20000u, 0);
        rsound_ReleaseSustainableSound(racer, g | 0x10000u, _RSOUND_FADE);
    }
    _DoShock(racer, _TruckOf(racer), rise);
}

static int _SustainableSoundCallback(Sound_t* s)
{
    RsoundSustainable_t* r = (RsoundSustainable_t*)s->pUserData;
    // Acts only on the end of the sound that the record holds now, so a sound it has already given
    // up changes nothing.
    if (!r || !(s->nInternalFlags & SOUND_INT_ENDED) || r->pSound != s)
        return 0;
    // Cleared first, so that _ToPool finds no voice and does not stop a sound that is already
    // ending.
    r->pSound = nullptr;
    Racer_t* racer = r->pOwner;
    r->nFlags &= (uint16_t) ~(RSOUND_HAS_VOICE | RSOUND_JUST_STARTED);
    _ToPool(racer, r);
    return 0;
}

static void _WorkSustainableSounds(Racer_t* racer)
{
    RacerSound_t* rs = &racer->Sound;
    int max = rs->nMaxSustainable;
    RsoundSustainable_t* r = _Rec(linklist_GetHead(&rs->Sustainable));
    // Looks at no more records than there are slots, from the front of the list, where the highest
    // priorities stand. At a maximum of 0 none gets a voice.
    for (int n = 0; r && n < max; n++)
    {
        // Fetched in advance, because the record may move to the free list below and its link
        // would then lead there.
        RsoundSustainable_t* next = _Rec(linklist_GetNext(&rs->Sustainable, r));
        if (!(r->nFlags & RSOUND_HAS_VOICE))
        {
            int slot = -1;
            for (int i = 0; i < max && slot < 0; i++)
                if (!rs->apSlots[i])
                    slot = i;
            // Reached without a slot only when all slots below max are taken, so each one read
            // here holds a record. A voice gives way only to a strictly higher priority, and not
            // in the pass that started it. The loser stays in the list and can compete again.
            for (int i = 0; i < max && slot < 0; i++)
            {
                RsoundSustainable_t* o = _Rec(rs->apSlots[i]);
                if (o->nPriority < r->nPriority && !(o->nFlags & RSOUND_JUST_STARTED))
                {
                    _StopVoice(o);
                    rs->apSlots[i] = nullptr;
                    slot = i;
                }
            }
            if (slot >= 0)
            {
                sound_PlayEZ_pCallbackFunc = _SustainableSoundCallback;
                sound_PlayEZ_pUserData = r;
                sound_PlayEZ_DefaultChannelMask = rs->nChannelMask;
                Sound_t* s =
                    sound_PlayEZ(r->nSample, r->nVolume, r->nPitch, (int)r->nPriority, 0, r->pPosition);
                sound_SetEZToDefaults();
                // Without a voice the record has no slot either, so it only changes lists. A tire
                // that still makes the sound submits it again on the next ground pass.
                if (!s)
                {
                    linklist_Remove(&rs->Sustainable, r);
                    linklist_AddHead(&Rsound_FreeList, r);
                }
                else
                {
                    r->pSound = s;
                    r->nSlot = (uint16_t)slot;
                    r->nFlags |= RSOUND_HAS_VOICE | RSOUND_JUST_STARTED;
                    r->nFrameStamp = Gameloop_nFrameCounter;
                    rs->apSlots[slot] = r;
                    if (r->nFlags & RSOUND_FIXED_PAN)
                    {
                        s->nPan = 200;
                        s->nFlags |= SOUND_FLAG_OWN_PAN;
                    }
                }
            }
        }
        r = next;
    }
    for (int i = 0; i < RSOUND_MAX_SLOTS; i++)
    {
        RsoundSustainable_t* o = _Rec(rs->apSlots[i]);
        if (!o)
            continue;
        if (o->nFlags & RSOUND_FADING)
        {
            // Counts one per call of this method: a fade of 15 gives the record and its slot back
            // on the fifteenth.
            if (--o->nFadeFrames <= 0)
                _ToPool(racer, o);
            continue;
        }
        if (Sound_t* s = o->pSound)
        {
            // Submissions change only the record; this is where a new volume, pitch or position
            // reaches the playing sound.
            s->nHomeVolume = o->nVolume;
            s->nHomePitch = o->nPitch;
            if (o->pPosition)
                s->Position = *o->pPosition;
        }
        o->nFlags &= (uint16_t)~RSOUND_JUST_STARTED;
    }
}

// The truck's rank by distance from the microphone among the race's trucks (1 the nearest) and its squared
// distance.
static int _RankFromCamera(const Racer_t* racer, float* dist2)
{
    const Vec3_t* p = _TruckPos(racer);
    SoundMicrophone_t* mic = sound_GetMicrophone();
    // Without a position or a microphone the truck counts as the nearest, at distance 0, and so
    // stays audible.
    if (!p || !mic)
    {
        *dist2 = 0.0f;
        return 1;
    }
    auto d2 = [&](const Vec3_t* q)
    {
        float x = q->p[0] - mic->Position.p[0], y = q->p[1] - mic->Position.p[1],
              z = q->p[2] - mic->Position.p[2];
        return x * x + y * y + z * z;
    };
    *dist2 = d2(p);
    int rank = 1;
    if (RaceDescription_t* race = Race_pCurrentRace)
        for (int i = 0; i < race->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
        {
            const Racer_t* o = race->aContestants[i].pRacer;
            const Vec3_t* q = o && o != racer ? _TruckPos(o) : nullptr;
            // Only strictly nearer trucks raise the rank, so two at the same distance share it.
            // Trucks without a position are left out.
            if (q && d2(q) < *dist2)
                rank++;
        }
    return rank;
}

void rsound_DoSound(Racer_t* racer)
{
    if (!Rsound_bModuleOn || !sound_bEnabled || !racer || !racer->pCar)
        return;
    int lod = 2;
    if (!_IsPlayer(racer))
    {
        // By the race's order from the camera's eye; without a camera, by distance from the microphone.
        float d2 = 0.0f;
        int index = race_RacerPositionFromCamera(racer, &d2);
        // The rank starts at 1 and the index at 0, hence the subtraction.
        if (index < 0)
            index = _RankFromCamera(racer, &d2) - 1;
        // The first four places get one engine sample and one ground voice, the rest nothing. The
        // player's truck keeps level 2, with the cross-faded engine and two ground voices.
        lod = (index > 3 || d2 > _RSOUND_FAR_DISTANCE) ? 0 : 1;
    }
    rsound_SetEngineType(racer, lod);
    rsound_SetMaxSustainableSounds(racer, lod);
    // Before the start only the engine is heard. The engine and voice steps run regardless, so
    // that they can also stop what a lower level no longer allows.
    if (racer->nFlags & RACER_FLAG_STARTED)
        _DoGroundSounds(racer);
    _DoEngineSounds(racer);
    _WorkSustainableSounds(racer);
}

// Nitro
// -------------------------------------------------------------------------------------------------------

static int _NitroCallback(Sound_t* s)
{
    Racer_t* racer = (Racer_t*)s->pUserData;
    if (!racer)
        return 0;
    if (s->nInternalFlags & SOUND_INT_ENDED)
    {
        // An older sound that ends after a restart must not reset the state of the new one, so
        // both are compared first.
        if (racer->Sound.pNitroSound == s)
        {
            racer->Sound.pNitroSound = nullptr;
            racer->Sound.nNitroState = RSOUND_NITRO_IDLE;
        }
        return 0;
    }
    if (const Vec3_t* p = _TruckPos(racer))
        s->Position = *p;
    if (racer->Sound.nNitroState == RSOUND_NITRO_FADING)
    {
        // The fade-out is done here, 10 steps of volume per callback. From 255 it takes 25
        // callbacks to reach 5, and the next one stops the sound. The callback stays attached, so
        // that the end can still set the state to idle.
        if (s->nHomeVolume < 10)
            sound_StopSound(s);
        else
            s->nHomeVolume = (uint8_t)(s->nHomeVolume - 10);
    }
    return 0;
}

// Plays only for the player's truck. Returns -1 when the truck has no nitro table and 0 in the
// other cases, a failed start included, so the result does not tell whether a sound plays.
static int _StartNitroSound(Racer_t* racer)
{
    if (!_IsPlayer(racer))
        return 0;
    RacerSound_t* rs = &racer->Sound;
    if (Sound_t* old = (Sound_t*)rs->pNitroSound)
    {
        rs->pNitroSound = nullptr;
        old->pCallback = nullptr;
        sound_StopSound(old);
    }
    const TruckSoundCategory_t* nitro = _Category(_TruckOf(racer), _RSOUND_CAT_NITRO);
    if (!nitro)
        return -1;
    if (nitro->nNumEntries < 3)
        return 0; // a table without its third entry plays nothing
    const TSTableEntry_t* e = &nitro->aTableEntry[2];
    Sound_t rec = {};
    rec.nSampleId = e->nSampleId;
    rec.nHomeVolume = e->nVolume;
    rec.nHomePitch = e->nPitch;
    rec.nPriority = e->nPriority;
    if (const Vec3_t* p = _TruckPos(racer))
        rec.Position = *p;
    rec.nLoops = 0;
    rec.nSysvolCategory = 6;
    rec.nSoundGroupMask = 1;
    rec.fMaxSleepTime = 1.0f;
    rec.nMaxDopplerBend = 8;
    rec.nPan = 200;
    rec.nFlags = 0x805D;
    rec.nEligibleChannelMask = rs->nChannelMask;
    rec.pUserData = racer;
    rec.pCallback = _NitroCallback;
    Sound_t* s = sound_Play(&rec, 1);
    if (!s)
    {
        dbgprint_Printf("Racer nitro sound failed on truck %d\n", _TruckOf(racer));
        // Back to idle, so the next rsound_Nitro call with the nitro still on tries again.
        rs->nNitroState = RSOUND_NITRO_IDLE;
        return 0;
    }
    rs->pNitroSound = s;
    rs->nNitroState = RSOUND_NITRO_PLAYING;
    return 0;
}

int rsound_Nitro(Racer_t* racer, uint32_t state)
{
    if (!Rsound_bModuleOn || !racer)
        return 0;
    RacerSound_t* rs = &racer->Sound;
    // Can be called repeatedly with the same state: while the sound plays, nothing is restarted.
    // If the nitro comes back during the fade, the fading sound is cut and a new one starts from
    // the beginning.
    if (state & (RACER_PUP_BURNING | RACER_PUP_LOCKED))
    {
        if (rs->nNitroState == RSOUND_NITRO_FADING)
        {
            if (Sound_t* s = (Sound_t*)rs->pNitroSound)
            {
                rs->pNitroSound = nullptr;
                s->pCallback = nullptr;
                sound_StopSound(s);
            }
            rs->nNitroState = RSOUND_NITRO_IDLE;
        }
        if (rs->nNitroState == RSOUND_NITRO_IDLE)
            return _StartNitroSound(racer);
        return 0;
    }
    // Only the state changes here; _NitroCallback then lowers the volume until the sound stops.
    if (rs->nNitroState == RSOUND_NITRO_PLAYING)
        rs->nNitroState = RSOUND_NITRO_FADING;
    return 0;
}

// Silences the racer and empties its list. It does not check whether the module is on, and a
// second call finds nothing left to do.
void rsound_StopRacerSound(Racer_t* racer)
{
    if (!racer)
        return;
    RacerSound_t* rs = &racer->Sound;
    for (RacerEngineSound_t& e : rs->aEngine)
        _StopEngine(&e);
    ref32_t<void>* handles[2] = {&rs->pShockSound, &rs->pNitroSound};
    for (ref32_t<void>* p : handles)
        if (Sound_t* s = (Sound_t*)*p)
        {
            *p = nullptr;
            // Detached before the stop, so that the end of the sound does not call back into a
            // racer that is being cleared.
            s->pCallback = nullptr;
            sound_StopSound(s);
        }
    rs->nNitroState = RSOUND_NITRO_IDLE;
    // The offset shows that rsound_InitRacerSound has set up this list; a racer that never got
    // that far has no list to walk. Each _ToPool removes the head, so the loop ends with the list
    // empty.
    if (rs->Sustainable.nStructOffset == offsetof(RsoundSustainable_t, link))
        while (RsoundSustainable_t* r = _Rec(linklist_GetHead(&rs->Sustainable)))
            _ToPool(racer, r);
}
