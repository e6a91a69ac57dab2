// Computer drivers' speed regulation against the humans and the pack.
//
// Computer drivers' speed regulation: a target race distance for every computer truck set against the lead
// human and the pack, the throttle moved toward it, the game modes' chases, and the steering adds.
#include "gamecore/race/carai_local.h"

#include "gamecore/framework/race.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/track/powerup.h"
#include "vornt/engine3d/glcount.h"

#include <cfloat>
#include <cmath>

// Sets how hard a computer truck drives and trims its steering, through carAI_HighLevelAdjustment.
// A call finds the lead human and the truck's rank in the pack, turns them into a target race
// distance, lets a game mode or a chase replace that distance, and walks the stored throttle
// toward it. Steering comes last: a pull toward a powerup or else the chase, then avoidance of the
// truck ahead. The position lists, the re-sort counter and the lead score are shared between
// trucks, while target, mode, timer and throttle level stay with the racer from call to call.
#define CARAI_RESORT_FRAMES 20
#define CARAI_FLOOR_FRAMES 90
#define CARAI_NEAR_HUMAN 500.0f
#define CARAI_NEAR_FLOOR 0.6f
#define CARAI_THROTTLE_GAIN (0.0078125f * 0.05f)
#define CARAI_NO_TARGET (-1000.0f)
#define CARAI_MPH_TO_FTS 1.4666667f

int carai_GameType(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    return d && (d->nFlags & RACE_FLAG_GAME_TYPE) ? d->nGameType : RACE_GAME_RACE;
}

// Returns 0 while no start frame is set, so a caller that divides by the result has to test it
// first.
unsigned carai_FramesSinceStart(void)
{
    return Race_nStartGameFrame ? Gameloop_nFrameCounter - Race_nStartGameFrame : 0;
}

// The result is feet per frame at 30 frames a second, the unit the odometer average is compared
// with. A total of 100 mph gives 100 * 1.125 * 1.4667 / 30 = 5.5. The nitro bonus is counted
// whether or not nitro is running.
float carAI_GetTopSpeed(PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    if (!d)
        return 1.0f;
    float mph = d->TOP_SPEED_MPH + ((car->nFlags & PHYSICS_FLAG_MANUAL) ? d->MANUAL_MPH_BONUS : 0.0f) +
                d->NITRO_BONUS_MPH;
    return mph * 1.125f * CARAI_MPH_TO_FTS * (1.0f / 30.0f);
}

// The result is signed, positive when the racer is ahead, and FLT_MAX when there is no human. Both
// ways round the lap are tried: on a 5000 long path, a racer at 100 and a human at 4900 give -4800
// and +200, and 200 wins.
float carAI_DetermineNearestHumanDist(Racer_t* racer)
{
    float best = FLT_MAX;
    float L = paths_TrackPathGetLength(0);
    for (int i = 0; i < carai_NumHuman; i++)
    {
        const Racer_t* h = carAI_HumanPositions[i];
        float a = racer->fLapDistance - h->fLapDistance;
        float b = racer->fLapDistance > h->fLapDistance ? a - L : a + L;
        if (fabsf(b) < fabsf(a))
            a = b;
        if (fabsf(a) < fabsf(best))
            best = a;
    }
    return best;
}

// Maps the distance to the nearest human onto a scale that reaches 1 at 625 and 2 beyond 1500. A
// racer behind gets an extra share e, never under 0.275. At 300 behind with a target gap of 50, e
// is 0.5 and the result is 0.48 + 0.28 = 0.76.
float carAI_DetermineStageVal(Racer_t* racer)
{
    float b = carAI_DetermineNearestHumanDist(racer);
    float gap = racer->Ai.fTargetGap;
    float d, e;
    if (b >= 0.0f)
    {
        // A racer ahead counts the smaller of its lead and its target gap. The gap goes negative
        // when the racer is past its target, and d follows it.
        d = fminf(b, gap);
        e = 0.0f;
    }
    else
    {
        d = -b;
        e = d < 20.0f ? d / 20.0f : fminf(gap * 0.01f, 1.0f);
        e = fmaxf(e, 0.275f);
    }
    float v;
    if (d >= 625.0f)
    {
        v = (d - 625.0f) / 875.0f;
        if (v > 1.0f)
            return 2.0f;
        v += 1.0f;
        if (e != 0.0f)
            v += 0.44f * e;
    }
    else
    {
        v = 0.0016f * d;
        if (e != 0.0f)
            v += 0.561f * e;
    }
    int type = carai_GameType();
    // Runs only for a racer that is level or ahead, because e is 0 just in that branch.
    if ((type == RACE_GAME_DERBY || type == RACE_GAME_SNAG_THE_FLAG) && e == 0.0f)
        v = fminf(fmaxf(v + gap * 0.01f * 0.8125f, 0.0f), 1.3125f);
    return v;
}

// Returns a wheel change toward the nearest powerup on the ground plane, or 0. Only that nearest
// one is tested, so if it is too far, too high or too far off the heading, no other is tried. The
// heading has to be a unit vector for the cosine to hold.
float carAI_DetermineNitroAdjust(const Vec2_t* heading, const Vec3_t* position)
{
    const Powerup_t* best = nullptr;
    float bestSq = FLT_MAX;
    for (const Powerup_t* pup = powerup_pupHead; pup; pup = pup->pNext)
    {
        const WorldOb_t* ob = pup->pWorldOb;
        if (!ob)
            continue;
        float dx = ob->Orient.Pos.p[0] - position->p[0], dz = ob->Orient.Pos.p[2] - position->p[2];
        float sq = dx * dx + dz * dz;
        if (sq < bestSq)
            bestSq = sq, best = pup;
    }
    if (!best || bestSq >= 600.0f * 600.0f)
        return 0.0f;
    const Vec3_t* p = &best->pWorldOb->Orient.Pos;
    if (p->p[1] - position->p[1] > 100.0f)
        return 0.0f;
    float dx = p->p[0] - position->p[0], dz = p->p[2] - position->p[2];
    float dist = sqrtf(bestSq);
    if (dist <= 0.0f)
        return 0.0f;
    float cosine = (dx * heading->p[0] + dz * heading->p[1]) / dist;
    if (cosine < 0.819f)
        return 0.0f;
    float q = bestSq / 360000.0f;
    // The pull grows with the angle off the heading, and beyond about 190 units with distance too.
    // At 300 units and a cosine of 0.95, q is 0.25, so v = 4 * 0.05 * 2.5 = 0.5 and the wheel
    // moves by 0.225. Dead ahead gives 0, which the caller takes as no pull.
    float v = fminf(4.0f * (1.0f - cosine) * (q > 0.1f ? 10.0f * q : 1.0f), 1.0f);
    return heading->p[0] * dz - heading->p[1] * dx > 0.0f ? -0.45f * v : 0.45f * v;
}

// The unit facing of a racer's truck.
static Vec2_t _Facing(const Racer_t* r)
{
    return r->pCar->Facing;
}

// Adds to the racer's wheel, kept in -1..1.
static void _AddWheel(Racer_t* racer, float add)
{
    racer->Controls.fWheel = fminf(fmaxf(racer->Controls.fWheel + add, -1.0f), 1.0f);
}

// Picks the closest truck within 200 units in front of the racer's facing, then measures how far
// it lies off the line of travel. The racer's own target is skipped, since swerving from it would
// work against the chase.
void carAI_InlineAvoid(Racer_t* racer)
{
    Racer_t** lists[3] = {carAI_AIPositions, carAI_PseudoHumanPositions, carAI_HumanPositions};
    int counts[3] = {carai_NumAI, carai_NumPseudoHuman, carai_NumHuman};
    const Vec3_t* pos = &racer->pWorldOb->Orient.Pos;
    Vec2_t F = _Facing(racer);
    const Racer_t* near = nullptr;
    float nearSq = 200.0f * 200.0f, nx = 0.0f, nz = 0.0f;
    for (int l = 0; l < 3; l++)
        for (int i = 0; i < counts[l]; i++)
        {
            const Racer_t* o = lists[l][i];
            if (o == racer || o == racer->Ai.pTarget || (o->nFlags & RACER_FLAG_REMOVED))
                continue;
            float dx = o->pWorldOb->Orient.Pos.p[0] - pos->p[0],
                  dz = o->pWorldOb->Orient.Pos.p[2] - pos->p[2];
            float sq = dx * dx + dz * dz;
            // nearSq shrinks with every hit, so one test serves as both the range limit and the
            // search for the nearest.
            if (sq > nearSq || dx * F.p[0] + dz * F.p[1] <= 0.0f)
                continue;
            near = o, nearSq = sq, nx = dx, nz = dz;
        }
    if (!near)
        return;
    const Vec3_t* v = &racer->pCar->Body.LinearVelocity_WS;
    Vec2_t flat = {{v->p[0], v->p[2]}}, dir;
    vec2_CalcSafeUnit(&dir, &flat, F.p[0], F.p[1]);
    float g = nx * dir.p[1] - nz * dir.p[0]; // across the travel, toward the side a positive wheel turns to
    if (fabsf(g) > 120.0f)
        return;
    // The swerve: a fifth of the wheel's travel at most. At racing speed a larger one asks for more sideways
    // grip than keeps a truck upright, and it throws the wheel from one lock to the other as the truck ahead
    // crosses the middle.
    _AddWheel(racer, g >= 0.0f ? -0.2f * (1.0f - g / 120.0f) : 0.2f * (1.0f + g / 120.0f));
}

// The lead human: the human with the smallest place; null without one.
static Racer_t* _LeadHuman(void)
{
    Racer_t* lead = nullptr;
    // On equal places the human found first stays the lead.
    for (int i = 0; i < carai_NumHuman; i++)
        if (!lead || carAI_HumanPositions[i]->nPlace < lead->nPlace)
            lead = carAI_HumanPositions[i];
    return lead;
}

// The chase of the racer's target: following its steering and ramming it.
static void _Chase(Racer_t* racer)
{
    // Mode 2 follows from up to 200 units of race distance and mode 3 hunts from up to 75. The
    // effect c falls from 1 alongside the target to 0 at that range, because l is the inverse of
    // m.
    CarAIInfo_t* ai = &racer->Ai;
    Racer_t* target = ai->pTarget;
    float strength = ai->fChaseStrength + ai->fChaseBias;
    if (!target || (ai->nMode != 2 && ai->nMode != 3) || strength == 0.0f)
        return;
    int hunt = ai->nMode == 3;
    float e = fabsf(racer->fRaceDistance - target->fRaceDistance);
    float m = hunt ? 75.0f : 200.0f;
    if (e > m)
        return;
    if (hunt && e < 50.0f)
        racer->Controls.nButtons |= CARAI_NITRO_BUTTON;
    float l = hunt ? 0.013333f : 0.005f;
    float c = (m - e) * l;
    // Copies part of the difference between the two wheels, so the racer turns in when its target
    // does.
    float g = (target->Controls.fWheel - racer->Controls.fWheel) * strength * c;
    if (!hunt && carai_NumHuman > 1)
    {
        int w = 0;
        for (int i = 0; i < carai_NumHuman; i++)
            if (carAI_HumanPositions[i] != target &&
                carAI_HumanPositions[i]->fRaceDistance > target->fRaceDistance)
                w++;
        // Following weakens with the number of other humans ahead of the target: with four humans
        // and two of them ahead, half remains.
        g *= 1.0f - (float)w / (float)carai_NumHuman;
    }
    racer->Controls.fWheel += fminf(g, 1.0f) * 0.9f;
    const Vec3_t* tv = &target->pCar->Body.LinearVelocity_WS;
    Vec2_t flat = {{tv->p[0], tv->p[2]}}, u;
    vec2_CalcSafeUnit(&u, &flat, target->pCar->Facing.p[0], target->pCar->Facing.p[1]);
    float dx = racer->pWorldOb->Orient.Pos.p[0] - target->pWorldOb->Orient.Pos.p[0];
    float dz = racer->pWorldOb->Orient.Pos.p[2] - target->pWorldOb->Orient.Pos.p[2];
    // f is the racer's offset across the target's line of travel, and the wheel is turned to close
    // it. In mode 2 at a distance of 100 and an offset of 50, strength 0.4125 gives 0.5 * 0.005 *
    // 150 * 0.4125 = 0.155 of wheel.
    float f = dx * u.p[1] - dz * u.p[0];
    if (f > 0.0f)
        racer->Controls.fWheel =
            fmaxf(racer->Controls.fWheel - fminf(c * l * (m - fminf(f, m)) * strength, 1.0f), -1.0f);
    else
        racer->Controls.fWheel =
            fminf(racer->Controls.fWheel + fminf(c * l * (m - fmaxf(f, -m)) * strength, 1.0f), 1.0f);
}

// The flag carrier presses nitro when a faster human closes in from behind.
static void _RunAway(Racer_t* racer)
{
    const Racer_t* chaser = nullptr;
    float best = FLT_MAX;
    for (int i = 0; i < carai_NumHuman; i++)
    {
        const Racer_t* h = carAI_HumanPositions[i];
        float gap = racer->fRaceDistance - h->fRaceDistance;
        if (h->fRaceDistance > 0.0f && gap > 0.0f && gap < best)
            best = gap, chaser = h;
    }
    if (!chaser || best >= 1000.0f)
        return;
    const Vec3_t* a = &racer->pCar->Body.LinearVelocity_WS;
    const Vec3_t* b = &chaser->pCar->Body.LinearVelocity_WS;
    float sa = a->p[0] * a->p[0] + a->p[2] * a->p[2];
    float sb = b->p[0] * b->p[0] + b->p[2] * b->p[2];
    // These are squared speeds, so 1.375 means the chaser is about 17 percent faster, and 6000 is
    // a speed of about 77.
    if (sa > 6000.0f && sb > 6000.0f && sa < sb && sb > 1.375f * sa)
        racer->Controls.nButtons |= CARAI_NITRO_BUTTON;
}

// T is the throttle limit for this call, and the stored level never leaves here above it. The
// return value is the target gap, or CARAI_NO_TARGET when no regulation took place.
float carAI_HighLevelAdjustment(Racer_t* racer, float T, int nitroHint, const Vec2_t* heading)
{
    CarAIInfo_t* ai = &racer->Ai;
    const float* row = carai_TrackRow();
    const float S = row[CARAI_TI_SPACING], G0 = row[CARAI_TI_GAP_AHEAD];
    const float U = row[CARAI_TI_UPPER], Lo = row[CARAI_TI_LOWER];
    const unsigned t = carai_FramesSinceStart();
    const int type = carai_GameType();

    // The counter drops once per call, not once per frame, so the more trucks call in, the sooner
    // the shared list is sorted again.
    if (carAI_ReSortInterval == 0)
    {
        carAI_AISort();
        carAI_ReSortInterval = CARAI_RESORT_FRAMES;
    }
    else
        carAI_ReSortInterval--;
    Racer_t* H = _LeadHuman();
    carAI_curLeadHuman = H;
    const int N = carai_NumAI;
    // A racer that is not in the computer list keeps rank N, one past the last place.
    int r = N;
    for (int i = 0; i < N; i++)
        if (carAI_AIPositions[i] == racer)
            r = i;
    carAI_SoundWork(racer);
    ai->fChaseStrength = 0.0f;
    if (!H)
    {
        // Without a human to measure against, the path's throttle, as before the lap line.
        ai->fThrottleLevel = T;
        ai->fTargetGap = CARAI_NO_TARGET;
        carAI_InlineAvoid(racer);
        return CARAI_NO_TARGET;
    }

    // The pack: its front, its back and the truck just ahead of the lead human. An empty list makes the
    // racer its own pack.
    float maxAI = racer->fRaceDistance, minAI = racer->fRaceDistance, nextAI;
    int k = -1;
    float candidate = 0.0f;
    if (N > 0)
    {
        maxAI = -FLT_MAX, minAI = FLT_MAX;
        for (int i = 0; i < N; i++)
        {
            float d = carAI_AIPositions[i]->fRaceDistance;
            maxAI = fmaxf(maxAI, d);
            minAI = fminf(minAI, d);
            if (d > H->fRaceDistance && (k < 0 || d - H->fRaceDistance < candidate))
                k = i, candidate = d;
        }
    }
    nextAI = k >= 0 ? candidate : maxAI;
    if (k < 0)
        k = 0;

    // F is the lowest throttle that braking for the target may reach. With eight trucks it is
    // about 0.64 for the first and 0.48 for the last. Over the first 90 frames it slides down from
    // 1, so the field leaves the start at full throttle.
    float F = 0.25f;
    if (N > 0 && type != RACE_GAME_DERBY)
    {
        float fn = (float)N, fr = (float)r;
        float A = (0.65f - 0.1f * (fr + 1.0f) / fn) * (0.14f * (fn - fr) / fn + 0.86f);
        F = t < CARAI_FLOOR_FRAMES ? A + (1.0f - A) * (1.0f - (float)t * 0.011111111f) : A;
    }
    if (fabsf(carAI_DetermineNearestHumanDist(racer)) < CARAI_NEAR_HUMAN && F < CARAI_NEAR_FLOOR)
        F = CARAI_NEAR_FLOOR;

    float length = paths_TrackPathGetLength(0);
    float laps = length > 0.0f ? fminf(H->fRaceDistance / length, 4.0f) : 0.0f;
    float scale = carAI_curScoreScale;
    // A positive scale shrinks the lead according to the human's rating, a negative one by half
    // its size. At least 30 percent of the track's gap stays.
    float kk = scale >= 0.0f ? scale * H->Ai.fLeadRating : fabsf(scale) / 2.0f;
    float gapAhead = G0 * fmaxf(1.0f - kk, 0.3f);

    // This exit also skips the steering adds and the mode timer, and leaves fTargetGap at its last
    // value.
    if (racer->nLap == 255)
    {
        ai->fThrottleLevel = T;
        return CARAI_NO_TARGET;
    }

    // The back of the pack is taken from nominal spacing, not from the last truck, so a straggler
    // does not stretch the span. Eight trucks at spacing 50 with the front at 1000 give a base of
    // 650, and a human at 825 sits at 0.5. The other case keeps the span from being zero.
    float base = maxAI == minAI ? minAI - 5.0f * S : maxAI - (float)(N - 1) * S;
    float span = maxAI - base;
    carAI_leadHumanPosition = span > 0.0f ? (H->fRaceDistance - base) / span : 0.0f;

    // The target race distance.
    float D, X = 0.0f, Q = 0.0f;
    int fromPack = 0;
    float goal = H->fRaceDistance + gapAhead;
    // The human is close to or past the front. The first truck aims beyond the human, while the
    // others line up behind a point just ahead of the present front.
    if (goal > maxAI)
        D = r == 0 ? goal : maxAI + gapAhead;
    else
    {
        float m = scale >= 0.0f ? (U - Lo) * carAI_leadScore * scale : (U - Lo) * fabsf(scale);
        // X is the share of the pack's span at which the human should run, and Q is that point on
        // the track. With base 650, span 350 and X 0.5, Q is 825. A human at 900 is 75 past it, so
        // the pack's front aims 75 further on.
        X = (m + Lo) * laps;
        Q = base + X * span;
        D = maxAI + (H->fRaceDistance - Q);
        // When the trucks ahead of the human are bunched, the pack is drawn forward, the front
        // most. With k 3, spacing 50 and a stretch of 180, 150 exceeds 135 and the first truck
        // gains 36.
        if (nextAI != maxAI && k < 10 && (float)k * S > 0.75f * (maxAI - nextAI) && N > 0)
            D += (maxAI - nextAI) * (1.0f - (float)r / (float)N) * 0.2f;
        fromPack = 1;
    }
    if (r > 0)
        D -= (float)r * S;
    else
    {
        D += gapAhead;
        // Holds back a first truck with no other truck between it and the human. At spacing 100, a
        // lead of 150 is cut to a target of 90.
        if (k == 0 && racer->fRaceDistance - 0.9f * S > H->fRaceDistance)
            D = H->fRaceDistance + 0.9f * S;
    }
    D = fmaxf(D, 0.0f);

    // The lead human's rating, measured once a frame with the leading computer truck.
    if (r == 0 && t > 0)
    {
        // Average speed as a share of top speed, less a penalty for distance driven beyond race
        // progress. An average of 4.4 against 5.5 gives 0.8, and 11000 driven for 10000 of
        // progress takes off 0.1. The rating is then (0.7 - 0.2) * 1.25 = 0.625.
        float M = (H->fOdometer / (float)t) / carAI_GetTopSpeed(H->pCar);
        if (H->fRaceDistance != 0.0f)
        {
            M += (H->fRaceDistance - H->fOdometer) / H->fRaceDistance;
            M = fminf(fmaxf(M, 0.2f), 1.0f);
        }
        if (std::isfinite(M))
        {
            H->Ai.fLeadRating = (M - 0.2f) * 1.25f;
            carAI_leadScore = 0.997f * carAI_leadScore + 0.003f * H->Ai.fLeadRating;
        }
    }

    // Game modes.
    const RaceDescription_t* desc = Race_pCurrentRace;
    if (type == RACE_GAME_SNAG_THE_FLAG && desc)
    {
        Racer_t* carrier = desc->pFlagHolder;
        if (H->fRaceDistance < 0.95f * length * (float)desc->nLaps)
        {
            if (racer == carrier)
            {
                ai->pTarget = nullptr, ai->nMode = 0, ai->nModeTimer = 0;
                D = H->fRaceDistance + 195.0f;
            }
            else if (carrier)
            {
                // The timer is set again on each call, so the chase lapses within ten calls once
                // the carrier changes or the closing part of the race begins.
                ai->pTarget = carrier, ai->nMode = 2, ai->nModeTimer = 10;
                ai->fChaseStrength = 0.4125f;
            }
        }
        else
        {
            ai->pTarget = nullptr;
            D = H->fRaceDistance + 320.0f;
        }
    }
    else if (type == RACE_GAME_DERBY && (racer->nFlags & RACER_FLAGS_HUMANISH))
    {
        // A new human is drawn while the timer still stands at 1, before the countdown below can
        // clear the target.
        if (ai->nModeTimer <= 1 && carai_NumHuman > 0)
        {
            // The small subtraction keeps a draw of exactly 1 from indexing past the last human,
            // and the floor keeps 0 from going negative.
            float x = fmaxf(xmath_RandomFloatCAI() - 1.0f / 8388608.0f, 0.0f);
            int i = (int)(x * (float)carai_NumHuman);
            ai->pTarget = carAI_HumanPositions[i < carai_NumHuman ? i : carai_NumHuman - 1];
            ai->nMode = 3, ai->nModeTimer = 500;
        }
        ai->fChaseStrength = 0.8f;
    }
    // A target replaces the pack's distance altogether. The aim lies a little ahead of it, so the
    // racer keeps closing instead of settling behind.
    if (ai->pTarget)
        D = ai->pTarget->fRaceDistance + (ai->nMode == 2 ? 45.0f : ai->nMode == 3 ? 20.0f : 0.0f);
    else if (type == RACE_GAME_RACE && r <= 5)
    {
        // R is the rank that matches the human's wanted place, and the truck just behind it takes
        // up the chase. With X 0.45 and eight trucks R is 3.4, so rank 4 is chosen. Its distance
        // follows the target from the next call on.
        float R = fmaxf((1.0f - X) * (float)N - 1.0f, 0.0f);
        if ((float)r - 1.0f < R && R < (float)r && racer->fRaceDistance < goal && !ai->nMode &&
            !ai->nModeTimer)
            ai->pTarget = H, ai->nModeTimer = 300, ai->nMode = 2;
    }

    // A lead human closing fast on the pack's point pulls the target ahead.
    if (fromPack && !(racer->nFlags & RACER_FLAG_HUMAN_LIKE) && N > 0)
    {
        const Racer_t* front = carAI_AIPositions[0];
        float h = H->fRaceDistance - H->fPrevRaceDistance;
        float a = front->fRaceDistance - front->fPrevRaceDistance;
        // Looks 15 steps ahead. A human 20 short of Q, gaining 2 a step on the front truck, would
        // end 10 past it, so the target moves on by 10 now.
        if (h > 0.0f && h > a && H->fRaceDistance < Q && H->fRaceDistance + 15.0f * h > Q + 15.0f * a)
            D += (H->fRaceDistance + 15.0f * h) - (Q + 15.0f * a);
    }

    // The throttle toward the target.
    float gap = D - racer->fRaceDistance;
    ai->fTargetGap = gap;
    if (gap > 0.0f)
    {
        // The throttle moves by about 0.00039 per unit of gap, so a gap of 100 adds 0.039 per
        // call.
        ai->fThrottleLevel = fminf(ai->fThrottleLevel + gap * CARAI_THROTTLE_GAIN, 1.0f);
        if (gap > 100.0f && ai->fThrottleLevel >= T && nitroHint)
            racer->Controls.nButtons |= CARAI_NITRO_BUTTON;
    }
    else
        ai->fThrottleLevel = fmaxf(ai->fThrottleLevel - (racer->fRaceDistance - D) * CARAI_THROTTLE_GAIN, F);
    // The limit comes after the floor, so T wins when it is lower than F.
    ai->fThrottleLevel = fminf(ai->fThrottleLevel, T);

    if (ai->nModeTimer)
    {
        // A racer more than 800 past its target drops it in this same call, because the countdown
        // takes the 1 to 0.
        if (ai->pTarget && racer->fRaceDistance - ai->pTarget->fRaceDistance > 800.0f)
            ai->nModeTimer = 1;
        if (--ai->nModeTimer == 0)
        {
            ai->pTarget = nullptr;
            ai->nMode = 0;
            carAI_AISort();
        }
    }
    else if (!ai->pTarget)
        (void)xmath_RandomFloatCAI(); // keeps every cabinet's draws in step

    float n = carAI_DetermineNitroAdjust(heading, &racer->pWorldOb->Orient.Pos);
    if (n != 0.0f)
        _AddWheel(racer, n);
    else
        _Chase(racer);
    if (type == RACE_GAME_SNAG_THE_FLAG && desc && racer == desc->pFlagHolder)
        _RunAway(racer);
    // Avoidance runs after the pull or chase, so it corrects the wheel they leave.
    carAI_InlineAvoid(racer);
    return ai->fTargetGap;
}
