// Racers' part of the alternate game types, their tags and their performance rating.
//
// Racers' part of the alternate game types (flag and bomb carriers with their hand-overs and immunities,
// holding and derby scores, the bomb's explosion), the tag textures and carried models they load, and the
// driving statistics that give the end-of-race performance rating.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/race.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

#define RACER_KEEP_IMMUNITY 60  // frames the new carrier keeps the flag
#define RACER_LOST_IMMUNITY 150 // frames the old carrier cannot take it back
#define RACER_BOMB_IMMUNITY 60  // frames the giver cannot get the bomb back
#define RACER_SNATCH_NITRO_HUMAN 60
#define RACER_SNATCH_NITRO_COMPUTER 19
#define RACER_HIGHLIGHT_SECONDS 6.0f
#define RACER_HOLD_PERIOD 30 // frames per holding score
#define RACER_FLAG_POINTS 200
#define RACER_BOMB_POINTS 100
#define RACER_SNATCH_POINTS 500
#define RACER_DERBY_POINTS 100
#define RACER_KILL_POINTS 2000
#define RACER_EXPLOSION_PARTICLE 81
#define RACER_EXPLOSION_SAMPLE 0x7376DFABu
#define RACER_EXPLOSION_SOUND_FLAGS 0x202Cu
#define RACER_EXPLOSION_LIFE 25
#define RACER_BOMB_SCALE 1.6f
#define RACER_BOMB_AMBIENT 0.85f
#define RACER_NUM_CATEGORIES 8
#define RACER_TAG_CELLS 16
#define RACER_MAX_FRAMES 36 // base-36 digits

// The calls made here test each hook for null first, so an unset hook just skips its announcement,
// model setup or scaling.
RacerHooks_t Racer_Hooks;

// The tags and the carried models.
static void* _pTagTexture;
// Parallel to _nFlagFrames: both are replaced by _LoadFrames, and the flag and the bomb use the
// same pair, so one carried model is held at a time.
static void** _apFlagFrames;
static int _nFlagFrames;
// Animation position in frames, kept within the frame count. It is shared by the module, not kept
// per racer, and moves on whenever a flag is drawn.
static float _fFlagClock;

// With the frame array cleared, racer_DrawCarried draws nothing until a model is loaded again.
void racer_ResetTags(void)
{
    _pTagTexture = nullptr;
    _apFlagFrames = nullptr;
    _nFlagFrames = 0;
    _fFlagClock = 0.0f;
    racer_ResetTagDrawing();
}

void* racer_TagTexture(void)
{
    return _pTagTexture;
}

// Both bits are masked but only STARTED may remain, so this holds strictly between the start and
// the finish of the racer.
static int _Running(const Racer_t* racer)
{
    return (racer->nFlags & (RACER_FLAG_STARTED | RACER_FLAG_FINISHED)) == RACER_FLAG_STARTED;
}

// With no current race the type counts as a plain race, which keeps the derby scoring off.
static int _GameType(void)
{
    return Race_pCurrentRace ? Race_pCurrentRace->nGameType : RACE_GAME_RACE;
}

static void _Announce(const uint32_t* samples, int priority)
{
    // The sample table must hold four entries, since one of four is drawn. The draw uses
    // xmath_RandomChoice, not the sync generator that _Tumble uses, because the callers announce
    // only for the local player.
    if (Racer_Hooks.pfnAnnounce)
        Racer_Hooks.pfnAnnounce(2, 0, 0, priority, samples[xmath_RandomChoice(4)]);
}

// Runs once per frame for a racer that has started and not finished; outside that span scores and
// immunities stand still.
void racer_UpdateMultiPlayerModes(Racer_t* racer)
{
    if (!_Running(racer))
        return;
    int local = racer == Racer_pPlayer;
    if (racer->nFlags & (RACER_FLAG_FLAG_HOLDER | RACER_FLAG_BOMB_HOLDER))
    {
        // The hold score rises by one per frame for each racer, but points go only to the local
        // player, on each 30th count: 200 for the flag, 100 for the bomb.
        racer->nHoldScore++;
        if (local && racer->nHoldScore % RACER_HOLD_PERIOD == 0)
            race_AddCTFPoints((racer->nFlags & RACER_FLAG_FLAG_HOLDER) ? RACER_FLAG_POINTS
                                                                       : RACER_BOMB_POINTS);
    }
    // Whole points move from the fractional derby total to the hold score, and the remainder waits
    // for later hits. A total of 3.7 adds 3 to the score, leaves 0.7 and gives the local player
    // 300 points. A total of exactly 1.0 stays until more is added.
    if (_GameType() == RACE_GAME_DERBY && racer->fDerbyPoints > 1.0f)
    {
        int n = (int)racer->fDerbyPoints;
        racer->fDerbyPoints -= (float)n;
        racer->nHoldScore = (uint16_t)(racer->nHoldScore + n);
        if (local)
            race_AddCTFPoints(n * RACER_DERBY_POINTS);
    }
    if (racer->nKeepImmunity > 0)
        racer->nKeepImmunity--;
    if (racer->nHandoffImmunity > 0)
        racer->nHandoffImmunity--;
}

// Announcement samples: got the flag, lost the flag, the bomb blew up.
static const uint32_t _aGotTheFlagSampleId[4] = {0x6A1F3C01, 0x6A1F3C02, 0x6A1F3C03, 0x6A1F3C04};
static const uint32_t _aLostTheFlagSampleId[4] = {0x6A1F3D01, 0x6A1F3D02, 0x6A1F3D03, 0x6A1F3D04};
static const uint32_t _aBombBlowupSampleId[4] = {0x6A1F3E01, 0x6A1F3E02, 0x6A1F3E03, 0x6A1F3E04};

// The heavy-hit tumble of a carrier, launched at share of its forward speed.
static void _Tumble(Racer_t* racer, float share)
{
    // The first strength grows with a random share and the truck's unit speed: a draw of -0.4 at
    // unit speed 0.8 gives 1 + 0.5 * 1.2 = 1.6. The sign of the draw has no effect.
    PhysicsCar_t* car = racer->pCar;
    float r = xmath_sync_RandomSignedFloat();
    physics_HeavyHitTumbleCar(car, 1.0f + 0.5f * (fabsf(r) + car->fUnitSpeed), car->fFwdSpeed * share);
}

// Moves the flag from carrier to taker and returns 1, or returns 0 with nothing changed when an
// immunity is still running or the carrier has finished. Both racers must be non-null.
int racer_SnagTheFlag(Racer_t* carrier, Racer_t* taker, int hardHit)
{
    if (carrier->nKeepImmunity > 0 || taker->nHandoffImmunity > 0 || (carrier->nFlags & RACER_FLAG_FINISHED))
        return 0;
    taker->nFlags |= RACER_FLAG_FLAG_HOLDER;
    carrier->nFlags &= ~RACER_FLAG_FLAG_HOLDER;
    // The new carrier cannot lose the flag for 60 frames and the old one cannot take it for 150,
    // so two touching trucks do not pass it back and forth every frame.
    taker->nKeepImmunity = RACER_KEEP_IMMUNITY;
    // Forced nitro is cleared on both sides first; the branches below then give it to just one of
    // them. The flag's spring angles restart from zero so that it does not swing in from an
    // earlier carry.
    taker->nForcedNitroFrames = 0;
    taker->fFlagYaw = taker->fFlagPitch = 0.0f;
    carrier->nForcedNitroFrames = 0;
    carrier->nHandoffImmunity = RACER_LOST_IMMUNITY;
    int16_t highlight = (int16_t)racer_FramesOf(RACER_HIGHLIGHT_SECONDS);
    taker->nTagHighlightFrames = carrier->nTagHighlightFrames = highlight;
    // A hard hit tumbles the carrier and boosts the taker, and only this case counts as a snatch.
    // A soft touch instead boosts the truck that lost the flag, which helps it catch up.
    if (hardHit)
    {
        _Tumble(carrier, 0.75f);
        taker->nForcedNitroFrames =
            (taker->nFlags & RACER_FLAG_HUMAN) ? RACER_SNATCH_NITRO_HUMAN : RACER_SNATCH_NITRO_COMPUTER;
        taker->nSnatches++;
        if (taker == Racer_pPlayer)
        {
            race_AddCTFPoints(RACER_SNATCH_POINTS);
            _Announce(_aGotTheFlagSampleId, 30);
        }
        if (carrier == Racer_pPlayer)
            _Announce(_aLostTheFlagSampleId, 30);
    }
    else
        carrier->nForcedNitroFrames = RACER_SNATCH_NITRO_HUMAN;
    // The holder is stored before the message goes out, as race_SendFlagMessage is given no racer.
    if (Race_pCurrentRace)
        Race_pCurrentRace->pFlagHolder = taker;
    race_SendFlagMessage();
    return 1;
}

// Refuses when the receiver gave the bomb away less than 60 frames ago or when either racer has
// finished. Unlike the flag, the bomb gives its new holder no protection time, and the hand-over
// causes no tumble or boost.
int racer_BombHandoff(Racer_t* receiver, Racer_t* giver)
{
    if (receiver->nHandoffImmunity > 0 || ((receiver->nFlags | giver->nFlags) & RACER_FLAG_FINISHED))
        return 0;
    receiver->nFlags |= RACER_FLAG_BOMB_HOLDER;
    giver->nFlags &= ~RACER_FLAG_BOMB_HOLDER;
    receiver->nForcedNitroFrames = giver->nForcedNitroFrames = 0;
    giver->nHandoffImmunity = RACER_BOMB_IMMUNITY;
    if (Race_pCurrentRace)
        Race_pCurrentRace->pBombHolder = receiver;
    race_SendBombMessage();
    return 1;
}

// Plays the effects of the blast only; the holder flag and the race's holder pointer are left as
// they are.
void racer_BombExplode(Racer_t* racer)
{
    _Tumble(racer, 0.95f);
    if (racer == Racer_pPlayer)
        _Announce(_aBombBlowupSampleId, 220);
    racer_PlayExplosion(racer);
}

// Returns the spawned particle, or null, with no sound either, when the particle type or the
// truck's world object is missing.
void* racer_PlayExplosion(Racer_t* racer)
{
    ParticleType_t* type = particle_FindById(RACER_EXPLOSION_PARTICLE);
    if (!type || !racer->pWorldOb)
        return nullptr;
    Vec3_t model, at;
    // The same point racer_DrawCarried uses for the bomb, taken to world space, so that sound and
    // blast start where the bomb was seen.
    racer_CalcBombPos(&model, racer);
    orient_TransformModelPointToWorldspace(&at, &model, &racer->pWorldOb->Orient);
    // The category is a global setting for the next simple sound. sound_SetEZToDefaults puts it
    // back, or later sounds would inherit it.
    sound_PlayEZ_SysvolCategory = 0;
    Sound_t* boom = sound_PlayEZ(RACER_EXPLOSION_SAMPLE, 255, 128, 240, 1, &at);
    if (boom)
        boom->nFlags |= RACER_EXPLOSION_SOUND_FLAGS;
    sound_SetEZToDefaults();
    // The blast drifts with the truck, barely rising.
    Vec3_t vel = {{0.0f, 0.0f, 0.0f}};
    // The particle's velocity is per frame, so feet per second are multiplied by the frame time:
    // 120 ft/s at 60 frames a second is 2 feet a frame.
    if (racer->pCar)
        vec3_CalcScale1(&vel, &racer->pCar->Body.LinearVelocity_WS, Gameloop_fTargetFrameTime);
    vel.p[1] *= 0.1f;
    // The shared template must be filled before the spawn and reset after it, or the next particle
    // spawned from it would carry these settings.
    Particle_t* t = &Particle_EZParticle;
    t->nFlags = PARTICLE_FLAG_CARD_XLUCENT;
    t->fAlpha = 255.0f;
    // Starts on the type's last frame, or on frame 0 for a type that reports none.
    t->nFrame = (int16_t)(type->nFrames ? type->nFrames - 1 : 0);
    t->nLife = RACER_EXPLOSION_LIFE;
    t->fSizeRate = 0.1f;
    Particle_t* p = particle_SpawnEZ(type, &at, &vel);
    particle_SetEZDefaults();
    return p;
}

// Collects derby credit for the racer who dealt the damage; racer_UpdateMultiPlayerModes later
// turns fDerbyPoints into score.
void racer_TrackDamageIDid(Racer_t* racer, float hit, int destroyed, Racer_t* other)
{
    if (_GameType() != RACE_GAME_DERBY)
        return;
    // Hits of 0.05 or less earn nothing and the rest are capped at 1.5, so one hit is worth at
    // most 15. A hit of 0.5 adds 5.
    if (hit > 0.05f)
        racer->fDerbyPoints += 10.0f * fminf(hit, 1.5f);
    if (destroyed)
    {
        // Wrecking a human-like racer counts double, 4000 points against 2000. A null other counts
        // as a single kill.
        int kills = (other && (other->nFlags & RACER_FLAGS_HUMANISH)) ? 2 : 1;
        racer->nSnatches = (uint16_t)(racer->nSnatches + kills);
        if (racer == Racer_pPlayer)
            race_AddCTFPoints(kills * RACER_KILL_POINTS);
    }
}

// Tags and carried models ----------------------------------------------------------------------------------

// The value of a base-36 digit, -1 for any other character.
static int _Base36(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}

// The frames named from last: the last character, a base-36 digit, is the last frame's index.
static void _LoadFrames(const char* last)
{
    // Cleared first, so that every early return leaves the empty state that racer_DrawCarried
    // tests for.
    _apFlagFrames = nullptr;
    _nFlagFrames = 0;
    char name[12];
    // The buffer holds 11 characters and the terminator, which the two names passed in fill
    // exactly. A longer name would lose its frame digit.
    strncpy(name, last, sizeof name - 1);
    name[sizeof name - 1] = 0;
    size_t at = strlen(name) - 1;
    // A character that is no digit gives -1 + 1 = 0 and is refused below.
    int count = _Base36(name[at]) + 1;
    if (count <= 0 || count > RACER_MAX_FRAMES)
        return;
    void** frames = (void**)sysmem_fSafeAllocAndZero((unsigned)count * sizeof(void*));
    if (!frames)
        return;
    for (int k = 0; k < count; k++)
    {
        name[at] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k];
        // A missing frame stays null and keeps its place; _DrawCarriedModel skips it, so the
        // animation keeps its timing.
        frames[k] = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
    }
    _apFlagFrames = frames;
    _nFlagFrames = count;
}

void racer_Load3dFlag(void)
{
    // The final B is digit 11, so twelve frames are loaded, 0 to B.
    _LoadFrames("GGF_FLAG_HB");
}

void racer_Load3dBomb(void)
{
    // The final 0 makes a single frame, the one racer_DrawCarried always uses for the bomb.
    _LoadFrames("GGTBOMBERH0");
}

// Lends the module's own array, which the next load or reset replaces; null and 0 when nothing is
// loaded.
int racer_CarriedFrames(void*** frames)
{
    *frames = _apFlagFrames;
    return _nFlagFrames;
}

// The result tells only whether the tag texture loaded; a missing flag or bomb model does not
// change it.
int racer_LoadRacerTags(uint8_t gameType)
{
    const char* name;
    if (gameType == RACE_GAME_TEAM)
        name = "TGTAGTEAM20";
    else if (gameType <= RACE_GAME_BOMBS_AWAY)
        name = "TW_RTAG_A20";
    else
    {
        dbgprint_Printf("Racer: Invalid altgame\n");
        _pTagTexture = nullptr;
        return 0;
    }
    _pTagTexture = obsys_ObjectExists(name) ? obsys_Load(name) : nullptr;
    if (gameType == RACE_GAME_SNAG_THE_FLAG)
        racer_Load3dFlag();
    else if (gameType == RACE_GAME_BOMBS_AWAY)
        racer_Load3dBomb();
    // The hook is called after loading and also when that failed, so it must accept a null array
    // with a count of 0.
    if ((gameType == RACE_GAME_SNAG_THE_FLAG || gameType == RACE_GAME_BOMBS_AWAY) &&
        Racer_Hooks.pfnInit3dFlag)
        Racer_Hooks.pfnInit3dFlag(_apFlagFrames, _nFlagFrames);
    return _pTagTexture != nullptr;
}

// A spring angle (16-bit units as a float) moved by gain of the wrapped way to its target.
static float _Spring(float angle, float target, float gain)
{
    float diff = target - angle;
    // Wraps the difference into -32768 up to just under 32768, so the angle takes the short way
    // round. From 1000 to 64536 the difference of 63536 becomes -2000; with a gain of 0.4 the
    // result is 200.
    diff -= 65536.0f * floorf((diff + 32768.0f) / 65536.0f);
    float out = angle + gain * diff;
    return out - 65536.0f * floorf(out / 65536.0f);
}

void racer_SpringFlag(Racer_t* racer, float lateral, float forward, float top)
{
    // The yaw gain follows the sideways share of top speed, so a truck that does not slide leaves
    // the yaw where it is. At 22 of 110 ft/s the share is 0.2 and the gain 0.08. A top speed of
    // zero counts as standing still.
    float lat = top > 0.0f ? fminf(fabsf(lateral) / top, 1.0f) : 0.0f;
    racer->fFlagYaw = _Spring(racer->fFlagYaw, lateral > 0.0f ? 32768.0f : 0.0f, 0.4f * lat);
    float s = top > 0.0f ? fminf(fmaxf(forward / top, -1.0f), 1.0f) : 0.0f;
    // An odd curve, steep near zero and flat at full speed: 0.5 gives 0.75 and -0.5 gives -0.75.
    // With 8192, an eighth of a turn, the pitch target is then 6144 or -6144.
    float shaped = s >= 0.0f ? 2.0f * s - s * s : (s + 2.0f) * s;
    float a = fabsf(s);
    // The gain runs from 0.1 at rest to 0.6 at top speed, so the pitch settles slowly once the
    // truck stops.
    racer->fFlagPitch = _Spring(racer->fFlagPitch, 8192.0f * shaped, 0.6f * a + 0.1f * (1.0f - a));
}

// Draws a carried model at the truck-frame point, turned by yaw then pitch.
static void _DrawCarriedModel(Mesh3d_t* mesh, const Vec3_t* at, int yaw, int pitch)
{
    if (!mesh)
        return;
    Xfm_t x;
    xfm_BuildRotYXZ_XlatFromVec(&x, yaw, pitch, 0, at);
    // The new transform is stacked on the current one, so the truck's own must already be in
    // place. Each push needs its pop, or later drawing would be displaced.
    xfm_Push(&x);
    mesh3d_DrawWithLod(mesh, 0xF, 1, 0);
    xfm_Pop();
}

// Drawing also advances the flag's spring and clock, so each extra call in a frame moves them
// another step. A racer with both holder flags shows the flag.
void racer_DrawCarried(Racer_t* racer)
{
    if (!_apFlagFrames || _nFlagFrames <= 0 || !racer->pCar || !racer->pWorldOb)
        return;
    PhysicsCar_t* car = racer->pCar;
    if (racer->nFlags & RACER_FLAG_FLAG_HOLDER)
    {
        const TruckPhysData_t* d = car->pTruckData;
        float top = d ? d->TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS : 0.0f;
        Vec3_t v;
        // In the truck's own space component 0 is the sideways speed and component 2 the forward
        // speed.
        orient_TransformWorldVecToModelspace(&v, &car->Body.LinearVelocity_WS, &racer->pWorldOb->Orient);
        racer_SpringFlag(racer, v.p[0], v.p[2], top);
        float u = fminf(fmaxf(car->fUnitSpeed, 0.0f), 1.0f);
        float q = 2.0f * u - u * u;
        // Plays at 15 frames a second at rest and 30 at full speed. Unit speed 0.5 gives q = 0.75
        // and a rate of 26.25.
        _fFlagClock += (30.0f * q + 15.0f * (1.0f - q)) * Gameloop_fTargetFrameTime;
        _fFlagClock -= (float)_nFlagFrames * floorf(_fFlagClock / (float)_nFlagFrames);
        int frame = xmath_Trunc(_fFlagClock) % _nFlagFrames;
        // The mask keeps the index inside the table, but reaches every truck only while
        // TRUCKS_NUM_TRUCKS is a power of two.
        const Vec3_t* at = &Trucks_aFlagPos_MS[racer->nWobId & (TRUCKS_NUM_TRUCKS - 1)];
        _DrawCarriedModel((Mesh3d_t*)_apFlagFrames[frame], at, xmath_Trunc(racer->fFlagYaw),
                          xmath_Trunc(racer->fFlagPitch));
    }
    else if (racer->nFlags & RACER_FLAG_BOMB_HOLDER)
    {
        if (Racer_Hooks.pfnSetFlag3DScale)
            Racer_Hooks.pfnSetFlag3DScale(RACER_BOMB_SCALE);
        Vec3_t at;
        racer_CalcBombPos(&at, racer);
        Mesh3dAmbient_t saved;
        int local = racer == Racer_pPlayer;
        // The local player's bomb is drawn under a fixed ambient level. The old state is saved and
        // put back so that whatever is drawn next keeps its own light.
        if (local)
        {
            mesh3d_GetAmbientLightState(&saved);
            mesh3d_SetAmbientEffects(RACER_BOMB_AMBIENT);
        }
        _DrawCarriedModel((Mesh3d_t*)_apFlagFrames[0], &at, 0, 0);
        if (local)
            mesh3d_SetAmbientLightState(&saved);
    }
}

// Performance
// ------------------------------------------------------------------------------------------------

void racer_UpdatePerformanceStats(Racer_t* racer)
{
    if (!_Running(racer))
        return;
    PhysicsCar_t* car = racer->pCar;
    const TruckPhysData_t* d = car->pTruckData;
    racer->nStatFrames++;
    int g = racer->Controls.nGear;
    if (g >= 1 && g <= 3 && d)
    {
        const float share[4] = {0.0f, d->TOP_SPEED_1ST, d->TOP_SPEED_2ND, d->TOP_SPEED_3RD};
        // The gear's top speed in feet per second: a share of 0.5 with a 100 mph truck is 50 mph,
        // about 73 ft/s.
        float top = share[g] * d->TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS;
        if (top > 0.0f)
            racer->fStatSpeedRatio += fminf(car->fFwdSpeed / top, 1.0f);
    }
    const WorldColl_t* wc = racer->pWorldOb ? racer->pWorldOb->pWorldColl : nullptr;
    if (wc && (wc->nStatusBits & WORLDCOLL_STATUS_OBJECT))
        racer->nStatBit2Frames++;
    if (wc && (wc->nStatusBits & WORLDCOLL_STATUS_TERRAIN))
        racer->nStatBit1Frames++;
    // Frames in third gear or above add no urgency but still count in nStatFrames, so they lower
    // the average.
    if (g < 3)
        racer->fStatUrgency += racer_CalcUnitShiftUrgency(racer);
    racer->fStatPhysics += car->fOverSteer;
}

// Weight and threshold of each category.
static const float _afPerformanceAreaScale[RACER_NUM_CATEGORIES] = {4.0f, 1.0f, 0.5f, 1.0f,
                                                                    1.0f, 1.0f, 1.0f, 1.0f};
// Indexed by category id, not by position in pairs. A category is suggested when its value is
// strictly below its entry: 0.94 against 0.95 is listed, 0.95 is not.
static const float _afPerformanceThreshold[RACER_NUM_CATEGORIES] = {0.95f, 0.95f, 1.0f,  0.95f,
                                                                    0.95f, 0.95f, 0.95f, 0.95f};

// Returns a rating from 0 to 1 and writes to list the ids of categories that fell short, at most
// size of them.
float racer_GetPerformance(Racer_t* racer, int* list, int size)
{
    struct
    {
        int nId;
        float fValue;
    } pairs[RACER_NUM_CATEGORIES];
    int n = 0;
    // Ends the list at once, so that the early return below leaves it empty.
    if (size > 0)
        list[0] = -1;
    // Each place costs 0.01 of the rating.
    float place = (float)racer->nPlace * 0.01f;
    // Without a counted frame there is nothing to rate the driving by: the place alone, no suggestions.
    if (racer->nStatFrames == 0)
        return fminf(1.0f, fmaxf(0.0f, 1.0f - place));
    float frames = (float)racer->nStatFrames;
    // A lap count of 255 is a racer behind the lap line before its first lap, so it counts as
    // none.
    float laps = racer->nLap == 255 ? 0.0f : (float)racer->nLap;
    if (racer->fRaceDistance > 0.0f && racer->fOdometer > 0.0f)
    {
        // Full laps' length over the distance really driven; the cube punishes detours, so a ratio
        // of 0.9 scores 0.729.
        float line = laps * Race_fTrackLength / racer->fOdometer;
        pairs[n++] = {0, fminf(line * line * line, 1.0f)};
    }
    const TruckPhysData_t* d = racer->pCar ? racer->pCar->pTruckData : nullptr;
    float top = d ? d->TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS : 0.0f;
    if (top > 0.0f)
        pairs[n++] = {1, fminf(racer->fOdometer / (frames * Gameloop_fTargetFrameTime * top), 1.0f)};
    // Added only when such contact happened, so a run without it gets no perfect score to lift the
    // average. Contact in 10% of the frames scores 0.9 squared, 0.81.
    if (racer->nStatBit2Frames)
    {
        float v = 1.0f - (float)racer->nStatBit2Frames / frames;
        pairs[n++] = {3, v * v};
    }
    // Shifting is rated only for a racer still on manual at this point.
    if (racer->nFlags & RACER_FLAG_MANUAL)
        pairs[n++] = {5, 1.0f - fminf(racer->fStatUrgency / frames, 1.0f)};
    pairs[n++] = {6, 1.0f - fminf(racer->fStatPhysics / frames, 1.0f)};
    if (racer->nStatBit1Frames)
    {
        float v = 1.0f - (float)racer->nStatBit1Frames / frames;
        pairs[n++] = {7, v * v};
    }
    // Weighted average over the categories present. Category 6 is always among them, so the
    // weights are never zero. With only category 0 at 0.8 and 6 at 0.9 it is (3.2 + 0.9) / 5 =
    // 0.82, and place 2 brings it to 0.80.
    float sum = 0.0f, weights = 0.0f;
    for (int i = 0; i < n; i++)
    {
        sum += _afPerformanceAreaScale[pairs[i].nId] * pairs[i].fValue;
        weights += _afPerformanceAreaScale[pairs[i].nId];
    }
    float rating = fminf(1.0f, fmaxf(0.0f, sum / weights - place));
    for (int i = 0; i < n; i++)
    {
        int swap = -1;
        for (int j = i + 1; j < n; j++)
            if (pairs[j].fValue < pairs[i].fValue)
                swap = j;
        if (swap >= 0)
        {
            auto t = pairs[i];
            pairs[i] = pairs[swap];
            pairs[swap] = t;
        }
    }
    int written = 0;
    for (int i = 0; i < n && written < size; i++)
        if (pairs[i].fValue < _afPerformanceThreshold[pairs[i].nId])
            list[written++] = pairs[i].nId;
    // The end mark is written only if there is room, so a reader must also stop after size
    // entries.
    if (written < size)
        list[written] = -1;
    return rating;
}
