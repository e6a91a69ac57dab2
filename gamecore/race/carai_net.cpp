// Computer drivers' adaptive difficulty, collision damage and explosions.
//
// Computer drivers' adaptive difficulty (the cabinet's figures, those of the link, the score scale), the
// damage and explosions their collisions cause, and the trucks' voice slot.
#include "gamecore/race/carai_local.h"

#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/race.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racestat.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sound.h"

#include <cfloat>
#include <cmath>

// Weights of the last results, element 0 counting most. With all five values at 1 the sum is
// 0.6545, and 5 x 0.6545 = 3.27 picks entry 3 of carAI_ExciteScale, 0.1.
const float carAI_ExciteWeights[CARAI_NUM_EXCITE] = {0.2999f, 0.2301f, 0.0777f, 0.0334f, 0.0134f, 0.0f};
// Keep this falling from first to last: carai_SanitizeNetInfo takes the first entry as the upper
// limit of a cabinet's excite and the last as the lower.
const float carAI_ExciteScale[CARAI_NUM_EXCITE] = {1.0f, 0.8f, 0.3f, 0.1f, 0.01f, 1e-7f};

#define CARAI_DEFAULT_BASE_DIFFICULTY 50u // the operator's default when a stored value is out of range
// The limits are what base difficulties 100 and 0 give: 1.75 - 1.00 and 1.75 - 0.
#define CARAI_TRACK_FACTOR_MIN 0.75f
#define CARAI_TRACK_FACTOR_MAX 1.75f
#define CARAI_HISTORY 5

float carAI_leadScore = 1.0f;
float carAI_curScoreScale;
CarAINetInfo_t carAI_netInfo = {0.0f, 0.0f, 1.0f,
                                CARAI_TRACK_FACTOR_MAX - 0.01f * CARAI_DEFAULT_BASE_DIFFICULTY};
Racer_t* carAI_curLeadHuman;
float carAI_leadHumanPosition;
int carAI_numExplodedCars;
int carAI_curExplodeIndex;
// Four explosion samples of the general bank, played in turn.
uint32_t carAI_explodeSounds[CARAI_NUM_EXPLODE_SOUNDS] = {0xC4A10001u, 0xC4A10002u, 0xC4A10003u, 0xC4A10004u};
int carAI_blowUpHuman;
int carAI_quarleMode;

// Figures ------------------------------------------------------------------------------------------------

void carAI_FillLocalNetInfo(uint8_t track)
{
    // An unknown track becomes 101, which fails the test below just as a stored value above 100
    // does; trackFactor then keeps its previous value.
    unsigned base = track < RACE_NUM_TRACKS ? OperatorSettings.aTrackSettings[track].nBaseDifficulty : 101u;
    if (base <= 100u)
        carAI_netInfo.trackFactor = CARAI_TRACK_FACTOR_MAX - 0.01f * (float)base;
    carAI_netInfo.targetRate = 0.01f * (float)OperatorSettings.nFreePlayTargetPercentage;
    const AuditsPlayerStats_t* p = &Audits.PlayerStats;
    unsigned played = p->nUnlinkedFinishes + p->nLinkedFinishes + p->nTimeExpires;
    carAI_netInfo.winRate = p->nGamesPlayed && played ? (float)p->nOverallFirsts / (float)played : 0.0f;
    // With no race behind it the cabinet counts as exactly on target, so the win rate moves the
    // score scale neither way.
    if (racestat_GetNumCurrentRaces() < 1 && played < 1)
        carAI_netInfo.winRate = carAI_netInfo.targetRate;
    // n goes in as the room in values and is read back as the number of results, which is why the
    // loop below checks both limits.
    int n = CARAI_HISTORY;
    float values[CARAI_HISTORY] = {0.0f};
    racestat_ComputeImmediateAverage(&n, values);
    carAI_netInfo.excite = 1.0f;
    if (n >= 1 && played > 0)
    {
        float sum = 0.0f;
        for (int i = 0; i < n && i < CARAI_HISTORY; i++)
            sum += carAI_ExciteWeights[i] * fminf(fmaxf(values[i], 0.0f), 1.0f);
        // High recent values lower the excitement scale: a single result of 1 gives 5 x 0.2999 =
        // 1.4995, entry 1, so 0.8.
        int index = (int)(5.0f * sum);
        index = index < 0 ? 0 : index >= CARAI_NUM_EXCITE ? CARAI_NUM_EXCITE - 1 : index;
        carAI_netInfo.excite = carAI_ExciteScale[index];
    }
    gamenet_SetLocalAIData(&carAI_netInfo);
}

// A figure brought into lo..hi; 0 when it is not finite (it then keeps fallback).
static int _Clamp(float* v, float lo, float hi, float fallback)
{
    // This must come before the clamp, because fmaxf returns the other operand for a NaN and would
    // turn a missing figure into a plausible lo.
    if (!std::isfinite(*v))
    {
        *v = fallback;
        return 0;
    }
    *v = fminf(fmaxf(*v, lo), hi);
    return 1;
}

// NAN as the fallback marks a figure as missing for carAI_FillBestNetInfo. The results are joined
// with &= rather than &&, so a bad figure does not stop the later ones from being clamped.
int carai_SanitizeNetInfo(CarAINetInfo_t* info)
{
    int ok = _Clamp(&info->winRate, 0.0f, 1.0f, NAN);
    ok &= _Clamp(&info->targetRate, 0.0f, 1.0f, NAN);
    ok &= _Clamp(&info->excite, carAI_ExciteScale[CARAI_NUM_EXCITE - 1], carAI_ExciteScale[0], NAN);
    ok &= _Clamp(&info->trackFactor, CARAI_TRACK_FACTOR_MIN, CARAI_TRACK_FACTOR_MAX, NAN);
    return ok;
}

void carAI_FillBestNetInfo(void)
{
    // Start values lie outside every clamped range, so one still in place after the loop means
    // that no unit gave that figure. The highest win rate and the lowest of the other three are
    // kept, the choice that gives the smallest score before carai_ScoreScaleOf turns its sign.
    CarAINetInfo_t best = {-FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    uint32_t units = Network_nUnitIdBitmask | Gamenet_nOtherPlayers;
    for (int unit = 0; unit < 32; unit++)
    {
        if (!(units & (1u << unit)))
            continue;
        // Filled with NAN first, so a figure the call leaves unwritten counts as missing instead
        // of as zero.
        CarAINetInfo_t f = {NAN, NAN, NAN, NAN};
        gamenet_GetAIData(unit, &f);
        carai_SanitizeNetInfo(&f); // a figure that is not a number is left out; the others clamped
        if (!std::isnan(f.winRate))
            best.winRate = fmaxf(best.winRate, f.winRate);
        if (!std::isnan(f.targetRate))
            best.targetRate = fminf(best.targetRate, f.targetRate);
        if (!std::isnan(f.excite))
            best.excite = fminf(best.excite, f.excite);
        if (!std::isnan(f.trackFactor))
            best.trackFactor = fminf(best.trackFactor, f.trackFactor);
    }
    // A figure no cabinet gave: the neutral one (no advantage either way, the default track factor).
    if (best.winRate == -FLT_MAX && best.targetRate == FLT_MAX)
        best.winRate = best.targetRate = 0.0f;
    else if (best.winRate == -FLT_MAX)
        best.winRate = best.targetRate;
    else if (best.targetRate == FLT_MAX)
        best.targetRate = best.winRate;
    if (best.excite == FLT_MAX)
        best.excite = 1.0f;
    if (best.trackFactor == FLT_MAX)
        best.trackFactor = CARAI_TRACK_FACTOR_MAX - 0.01f * CARAI_DEFAULT_BASE_DIFFICULTY;
    // From here carAI_netInfo holds the link's combined figures, no longer this cabinet's own;
    // they are not published.
    carAI_netInfo = best;
}

// Below target the score gains up to 1, reached at a shortfall of 0.2. Excite 1, track factor
// 1.25, win rate 0.1 and target 0.2 give 1.25 + 5 x 0.1 = 1.75 unlinked, -1.75 linked.
float carai_ScoreScaleOf(const CarAINetInfo_t* info, int linked)
{
    float s = info->excite * info->trackFactor;
    if (info->winRate < info->targetRate)
    {
        float d = info->targetRate - info->winRate;
        s += d > 0.2f ? 1.0f : 5.0f * d;
    }
    else
    {
        float d = info->winRate - info->targetRate;
        s += d > 0.1f ? -1.0f : -20.0f * d;
    }
    // The sign carries the mode: a linked result is below zero even when the score is not
    // positive, an unlinked one is zero or more.
    if (linked)
        return s > 0.0f ? -s : -1e-7f;
    return s < 0.0f ? 0.0f : s;
}

void carAI_DetermineScoreScale(void)
{
    // Both counts must be non-zero, so a race launched linked falls back to the cabinet's own
    // figures once the other players are gone.
    int linked = Gamenet_nOtherPlayersAtRaceLaunch && Gamenet_nOtherPlayers;
    if (linked)
        carAI_FillBestNetInfo();
    else
        carAI_FillLocalNetInfo(Race_pCurrentRace ? Race_pCurrentRace->nTrack : 0);
    carAI_curScoreScale = carai_ScoreScaleOf(&carAI_netInfo, linked);
}

// Collisions ---------------------------------------------------------------------------------------------

static float _Change(const Vec3_t* before, const Racer_t* r)
{
    // The car's present velocity is compared with the one passed in, so the result is the size of
    // the change, without direction.
    const Vec3_t* v = &r->pCar->Body.LinearVelocity_WS;
    float dx = before->p[0] - v->p[0], dy = before->p[1] - v->p[1], dz = before->p[2] - v->p[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// Damage to victim from a hit of change t by other; 1 when the victim exploded now. A computer truck past
// its finish takes none: its explosion is played out by its driver, which no longer drives it, and it would
// be left flying.
static int _Damage(Racer_t* victim, Racer_t* other, float t, float share)
{
    CarAIInfo_t* ai = &victim->Ai;
    int humanish = (victim->nFlags & RACER_FLAGS_HUMANISH) != 0;
    // Only hits by a human-like truck do damage, so computer trucks never wear each other down. A
    // victim already in an explosion phase is passed over, which keeps one explosion from being
    // started or counted twice.
    if (!(other->nFlags & RACER_FLAGS_HUMANISH) || (humanish && !carAI_blowUpHuman) ||
        ai->nExplodePhase != 0 || (!humanish && (victim->nFlags & RACER_FLAG_FINISHED)))
        return 0;
    float B = fminf(t * 0.000625f, 1.0f);
    ai->fDamage += B;
    // A computer truck is 2.5 times as sensitive as a human-like one. Parts fly at any damage once
    // k passes 1, a change above 200 for a computer truck or 500 for a human-like one; weaker hits
    // need accumulated damage, at k = 0.5 about 0.67.
    float k = t * (humanish ? 0.002f : 0.005f);
    if (ai->fDamage * k * 3.0f >= 1.0f || k > 1.0f)
        aixplode_SpewParts(1, victim);
    int exploded = 0;
    if (ai->fDamage > 1.0f)
    {
        // Full damage alone is not enough: the final hit needs k above 0.4, a change over 80 for a
        // computer truck or 200 for a human-like one. If a condition fails, damage is held at 1,
        // so the next hit that is hard enough can still set it off.
        if (k > 0.4f && ai->Wreck.pMesh &&
            (humanish || carAI_numExplodedCars < CARAI_MAX_EXPLOSIONS || carAI_quarleMode))
        {
            // The category is a global read by the play call, so it is set just before and put
            // back by sound_SetEZToDefaults.
            sound_PlayEZ_SysvolCategory = 6;
            sound_PlayEZ(carAI_explodeSounds[carAI_curExplodeIndex], 255, 128, 240, 1,
                         &victim->pWorldOb->Orient.Pos);
            sound_SetEZToDefaults();
            carAI_curExplodeIndex = (carAI_curExplodeIndex + 1) % CARAI_NUM_EXPLODE_SOUNDS;
            physcoll_ExplodeAICarPhase1(victim->pCar, other->pCar);
            aixplode_SpewParts(1, victim);
            aixplode_SpewParts(1, victim);
            ai->fDamage = 0.0f;
            ai->nExplodePhase = 1;
            // Human-like trucks neither obey the explosion cap nor use it up.
            if (!humanish)
                carAI_numExplodedCars++;
            exploded = 1;
        }
        else
            ai->fDamage = 1.0f;
    }
    // The other truck is credited for hits without an explosion too, by this hit's own damage and
    // not the victim's total.
    racer_TrackDamageIDid(other, B * share, exploded, victim);
    return exploded;
}

void carAI_CollideCB(Racer_t* a, Racer_t* b, const Vec3_t* pa, const Vec3_t* pb, int aHits, int bHits,
                     float sa, float sb)
{
    if (!a || !b || !a->pCar || !b->pCar)
        return;
    // Both changes are measured before any damage is dealt, so an explosion of the first truck
    // cannot alter the figure used for the second.
    float ta = _Change(pa, a), tb = _Change(pb, b);
    // Force feedback gets the full changes; the halving below affects damage only.
    ffbnew_HumanCollide(a, b, ta, tb);
    if ((a->nFlags & RACER_FLAGS_HUMANISH) || (b->nFlags & RACER_FLAGS_HUMANISH))
    {
        if (Racer_Hooks.pfnCollideAnnounce)
            Racer_Hooks.pfnCollideAnnounce(a, b, pa, pb, aHits, bHits, bHits ? -ta : ta, aHits ? -tb : tb);
        // When just one truck has hits, its own change is halved. A computer truck with a change
        // of 100 drops from k = 0.5 to 0.25, too little to explode.
        if (aHits && !bHits)
            ta *= 0.5f;
        else if (bHits && !aHits)
            tb *= 0.5f;
    }
    _Damage(a, b, ta, sa);
    _Damage(b, a, tb, sb);
}

void carAI_CollideRacerAndWob(Racer_t* racer, WorldOb_t* ob, const Vec3_t* vr, const Vec3_t* vo)
{
    // Objects cause force feedback only, no damage, and only for trucks with RACER_FLAG_HUMAN, not
    // the wider mask used between trucks.
    if (!racer || !ob || !racer->pCar || !(racer->nFlags & RACER_FLAG_HUMAN))
        return;
    float ta = vr ? _Change(vr, racer) : 0.0f, tb = 0.0f;
    if (vo)
    {
        const Vec3_t zero = {{0.0f, 0.0f, 0.0f}};
        // An object without motion data counts as standing still, so its change is its whole
        // earlier speed.
        const Vec3_t* v = ob->pMotion ? &ob->pMotion->LinearVelocity_WS : &zero;
        float dx = vo->p[0] - v->p[0], dy = vo->p[1] - v->p[1], dz = vo->p[2] - v->p[2];
        tb = sqrtf(dx * dx + dy * dy + dz * dz);
    }
    ffbnew_HumanCollideWithWOB(racer, ob, ta, tb);
}

void carAI_CollideResponseCB(void* a, void* b, void* c, void* d, void* e, void* f, void* g)
{
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g;
}

void carAI_BlowUpHumans(int on)
{
    carAI_blowUpHuman = on != 0;
}

void carAI_QuarleMode(int on)
{
    carAI_quarleMode = on != 0;
}

// Voice --------------------------------------------------------------------------------------------------

void carAI_SoundWork(Racer_t* racer)
{
    CarAIInfo_t* ai = &racer->Ai;
    ai->fVoiceLevel = fmaxf(ai->fVoiceLevel - 10.0f, 0.0f);
    if (ai->nVoiceFrames > 0)
        ai->nVoiceFrames--;
    // nVoiceDelay is also the slot's state: positive while waiting, 0 once the line has started,
    // -1 after it ended or failed to start. Only the step from 1 to 0 plays, so a line starts
    // once.
    if (ai->nVoiceDelay >= 1 && --ai->nVoiceDelay == 0)
    {
        sound_PlayEZ_SysvolCategory = 5;
        // Callback and user data are globals too and must be set before the play call; the reset
        // afterwards keeps them from reaching the next sound.
        sound_PlayEZ_pCallbackFunc = carAI_SoundCB;
        sound_PlayEZ_pUserData = racer;
        Sound_t* s = sound_PlayEZ(ai->nVoiceSample, 255, 128, 255, 1, &racer->pWorldOb->Orient.Pos);
        sound_SetEZToDefaults();
        if (!s)
            ai->nVoiceDelay = -1;
        else
            s->nFlags = (s->nFlags | 0x2018u) & ~0x4u;
        // Stored on failure as well, so pVoice is then null and not an older sound.
        ai->pVoice = s;
    }
}

int carAI_SoundCB(struct Sound_s* sound)
{
    Racer_t* racer = (Racer_t*)sound->pUserData;
    if (!racer)
        return 0;
    // The voice has stopped: the pointer is dropped so that nothing keeps using an ended sound.
    if (sound->nInternalFlags & 0x8u)
    {
        racer->Ai.pVoice = nullptr;
        racer->Ai.nVoiceDelay = -1;
        return 0;
    }
    sound->Position = racer->pWorldOb->Orient.Pos;
    return 0;
}
