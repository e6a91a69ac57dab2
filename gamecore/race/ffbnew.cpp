// Steering force feedback on the I/O thread, fed by the game thread.
//
// Steering force feedback: the servo and the race force on the I/O thread, fed by a per-frame snapshot the
// game thread publishes, and the collision entry points on the game thread.
#include "gamecore/race/ffbnew.h"

#include "vornt/base/xmath.h"
#include "console/controldriver.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"

#include <cmath>

// Computes the steering motor's force on the I/O thread from the wheel position and a copy of the
// player truck's state. The game thread publishes that copy once a frame under a sequence counter,
// and ffbnew_DoFFB reads it each tick and runs either the position servo or the race force.
// Collisions take another path: the game thread stores a signed strength in one atomic, and the
// next race tick takes it and turns it into a short jolt. Mode, servo target and force type are
// atomics too, so they can be set from outside the tick.
std::atomic<int> ffbnew_curMode{FFBNEW_MODE_RACE};
std::atomic<int> ffbnew_curForceType{1};
std::atomic<float> ffbnew_VIFYPos{0.5f};
std::atomic<float> ffbnew_VIFYForce{0.5f};
std::atomic<float> ffbnew_CurHitVal{0.0f};
FfbJolt_t ffbnew_tireJolts[FFBNEW_NUM_JOLTS];
int ffbnew_time;
float ffbnew_lastDirAdd;
uint32_t ffbnew_lastRecFrame;
int ffbnew_nNitroTimer;

static uint8_t _adc0Smooth[2]; // the current and the previous wheel position

// The snapshot under a sequence lock: odd while the game thread writes it.
static std::atomic<uint32_t> _nSnapSeq{0};
static FfbSnapshot_t _Snap;

#define _FFB_PI 3.14159265f

int feedback_ModuleInit(void)
{
    Controls_Hooks.pfnDoFFB = ffbnew_DoFFB;
    Controls_Hooks.pfnResetFeedback = feedback_Reset;
    feedback_Reset();
    return 1;
}

// Mode, servo target, force type and the tick counter keep their values.
void feedback_Reset(void)
{
    for (FfbJolt_t& j : ffbnew_tireJolts)
        j = FfbJolt_t{};
    ffbnew_CurHitVal = 0.0f;
    ffbnew_nNitroTimer = 0;
    ffbnew_lastDirAdd = 0.0f;
}

int ffbnew_SetFFBMode(int mode)
{
    if (mode != FFBNEW_MODE_SERVO && mode != FFBNEW_MODE_RACE)
        return -1;
    ffbnew_curMode = mode;
    return 0;
}

int ffbnew_SetFFBPosition(float position, float force)
{
    // Written as a negated range test so that a NaN is refused as well.
    if (!(position >= 0.0f && position <= 1.0f))
        return -1;
    if (!(force >= 0.0f && force <= 1.0f))
        return -2;
    ffbnew_VIFYPos = position;
    ffbnew_VIFYForce = force;
    return 0;
}

int ffbnew_WheelHold(float* pfPull, float* pfDetent)
{
    if (!controls_Is60HzThreadEnabled() || ffbnew_curMode != FFBNEW_MODE_SERVO || !(ffbnew_VIFYForce > 0.0f))
        return 0;
    // The wheel's -1..1 is brought to 0..1 before the subtraction. A detent at 0.75 with the wheel
    // centred gives a pull of 0.25. When the result is 0, neither output is written.
    const float detent = ffbnew_VIFYPos;
    *pfPull = detent - (Controls_RawState.fWheel.load() + 1.0f) * 0.5f;
    *pfDetent = detent;
    return 1;
}

int ffbnew_SetFFBForceType(int type)
{
    if (type < 0 || type > 2)
        return -1;
    ffbnew_curForceType = type;
    return 0;
}

// The sign of a - b carries through to the result. With a 100, b 127, c 5 and d 0.5, the error is
// -27, then -22 past the dead band, or -0.086 of full scale, and the curve lifts it to -0.29.
// Taking the dead band off first makes the force start from zero at its edge.
float vify(float a, float b, float c, float d, float e, float f, float g)
{
    if (d < 0.0f)
        d = 0.0f;
    float m = a - b;
    if (fabsf(m) < c)
        return 0.0f;
    if (m > 0.0f)
    {
        m -= c;
        if (m > 255.0f)
            m = 255.0f;
    }
    else
    {
        m += c;
        if (m < -255.0f)
            m = -255.0f;
    }
    m /= 255.0f;
    float mag = fabsf(m);
    float v = powf(mag, d);
    if (m < 0.0f)
        v = -v;
    if (mag > e)
    {
        // With e 0.15, f 0.25 and g 0.9, an error of 0.2 lands halfway between its curve value
        // 0.53 and 0.9, at 0.71. If e equals f the first case applies, so there is no division by
        // zero.
        float w = mag >= f ? 1.0f : (mag - e) / (f - e);
        float target = m < 0.0f ? -g : g;
        v += w * (target - v);
    }
    return v;
}

// Force starts just above one half, with nothing between that and zero. At tension 50 the types 0,
// 1 and 2 give 0.6, 0.75 and 0.91.
float ffbnew_Strength(int type, unsigned tension)
{
    float s = (float)tension * 0.01f;
    if (type == 0)
        s -= 0.3f;
    else if (type == 2)
        s += 0.325f;
    if (s <= 0.0f)
        return 0.0f;
    if (s > 1.0f)
        return 1.0f;
    return 0.5f + 0.5f * s;
}

// The two 255 limits lie above any normalised error, so the blend toward g never starts and only
// the square root curve shapes the force. Position 152 against a target of 127 at half strength
// gives 0.28 * 127.5, cut to 35.
int ffbnew_ServoForce(int p)
{
    return (int)(vify((float)p, ffbnew_VIFYPos * 254.0f, 5.0f, 0.5f, 255.0f, 255.0f, 255.0f) *
                 ffbnew_VIFYForce * 255.0f);
}

static void _StartJolt(FfbJolt_t* j, float amp, int count, float step)
{
    j->nCount = count;
    j->fAmp = amp;
    // The phase starts one step in, since a first tick at phase 0 would have no force.
    j->fPhase = step;
    j->fStep = step;
}

// Runs once per I/O tick and carries state between ticks: the jolts, the last wheel position, the
// nitro timer and the last force. Outside a race it returns before the jolts, so they stand still
// and a pending hit waits.
int ffbnew_RaceForce(int p, const FfbSnapshot_t* snap)
{
    float S = ffbnew_Strength(ffbnew_curForceType, OperatorSettings.nFFBTension);
    ffbnew_time++;
    if (!snap->bRace)
    {
        ffbnew_lastDirAdd = 0.0f;
        return 0;
    }

    // Collision jolt: a running jolt at least as strong keeps its slot.
    float hit = ffbnew_CurHitVal.exchange(0.0f);
    FfbJolt_t* h = &ffbnew_tireJolts[FFBNEW_JOLT_HIT];
    // Four steps of 45 degrees make half a sine, a push to one side only: 0.71, 1, 0.71, 0.
    if (hit != 0.0f && !(h->nCount > 0 && fabsf(h->fAmp) >= fabsf(hit)))
        _StartJolt(h, hit, 4, _FFB_PI / 4.0f);
    for (int i = 0; i < 4; i++)
    {
        FfbJolt_t* t = &ffbnew_tireJolts[FFBNEW_JOLT_TIRE + i];
        // The impact only triggers the jolt and does not set its size. Six steps of 60 degrees
        // swing the wheel once each way, and a running jolt is not restarted.
        if (snap->afLandingImpact[i] != 0.0f && t->nCount <= 0)
            _StartJolt(t, 1.0f, 6, 2.0f * _FFB_PI / 6.0f);
    }
    for (FfbJolt_t& j : ffbnew_tireJolts)
    {
        if (j.nCount > 0)
        {
            j.fVal = j.fAmp * xmath_sinf(j.fPhase);
            j.nCount--;
            j.fPhase += j.fStep;
        }
        else
            j.fVal = 0.0f;
    }

    // Smoothed position: fast moves count fully, slow ones are halved toward the last position.
    int prev = _adc0Smooth[1];
    int diff = abs(p - prev);
    // From 100 to 132 the move is 32, so k is 0.75 and q becomes 124. Moves of 64 or more pass
    // unchanged.
    float k = 0.5f + 0.5f * (float)(diff < 64 ? diff : 64) / 64.0f;
    int q = (uint8_t)(int)((float)p * k + (1.0f - k) * (float)prev);
    _adc0Smooth[0] = (uint8_t)p;
    _adc0Smooth[1] = (uint8_t)p;

    float N = 0.0f;
    if (snap->bNitro)
    {
        ffbnew_nNitroTimer++;
        // The buzz fades from 98.4 to 60 over its first 25 ticks, then holds. Its sign flips every
        // two ticks.
        N = ffbnew_nNitroTimer <= 25 ? 100.0f - 1.6f * (float)ffbnew_nNitroTimer : 60.0f;
        if (ffbnew_time & 2)
            N = -N;
    }
    else
        ffbnew_nNitroTimer = 0;

    float E, D;
    // The first front tire alone decides between the ground force and the air force.
    if (snap->anAirSteps[0] <= 1)
    {
        Vec3_t v = snap->LocalVel;
        v.p[1] = 0.0f;
        float mag = sqrtf(v.p[0] * v.p[0] + v.p[2] * v.p[2]);
        float dx = mag > 0.0f ? v.p[0] / mag : 0.0f;
        float sum = 0.0f;
        for (int i = 0; i < 2; i++)
            sum += snap->anAirSteps[i] > 1 ? 1.0f : snap->afSecondaryRatio[i];
        // An airborne front tire counts as a full ratio of 1. As g goes from 0 to 1, the ceiling
        // of the centring force drops from 0.9 to 0.275 and the curve flattens to a straight line,
        // so the wheel goes light.
        float g = (sum / 2.0f) * (sum / 2.0f);
        E = vify((float)q, 127.0f + 20.0f * dx, 5.0f, 0.4f + 0.6f * g, 0.15f - 0.15f * g, 0.25f - 0.175f * g,
                 0.9f - 0.625f * g) *
            103.0f * S;
        D = 10.0f;
    }
    else
    {
        float d = (float)(prev - p);
        E = fabsf(d) > 3.0f ? 3.35f * d : 0.0f;
        int n = snap->anAirSteps[0] < snap->anAirSteps[1] ? snap->anAirSteps[0] : snap->anAirSteps[1];
        // The last force fades out after take-off: with two steps in the air a quarter of it is
        // added, with three none.
        if (n < 4)
            E += (1.0f - (float)(n + 1) / 4.0f) * ffbnew_lastDirAdd;
        D = 0.0f;
    }

    float F = E + S * N;
    float H = ffbnew_tireJolts[FFBNEW_JOLT_HIT].fVal;
    float T = 0.0f;
    for (int i = 0; i < 4; i++)
        T += ffbnew_tireJolts[FFBNEW_JOLT_TIRE + i].fVal;
    // Four tires landing together peak at about 3.46, which this brings to 0.95, near one full
    // collision jolt.
    T *= 0.275f;
    if (snap->bNitro)
        F += 450.0f * S * S * (H + T);
    else
        F += 300.0f * S * S * S * (H + T);
    // A small force that changes sign every tick, present only on the ground because D is 0 in the
    // air.
    F += (ffbnew_time & 1) ? -S * D : S * D;
    if (F < -128.0f)
        F = -128.0f;
    if (F > 127.0f)
        F = 127.0f;
    ffbnew_lastDirAdd = F;
    ffbnew_lastRecFrame = snap->nFrame;
    return (int)F;
}

void ffbnew_DoFFB(void)
{
    FfbSnapshot_t snap;
    ffbnew_ReadSnapshot(&snap);
    if (snap.bDemo)
    {
        // The zero is sent, not just skipped, so that a demo does not leave an earlier force on
        // the wheel.
        controldriver_SetSteeringFeedbackRAW(0);
        return;
    }
    // A race takes the wheel back from the servo without the caller having to change the mode.
    if (snap.nFrame > 3 && snap.bRace && ffbnew_curMode != FFBNEW_MODE_RACE)
        ffbnew_curMode = FFBNEW_MODE_RACE;
    float x = (Controls_RawState.fWheel.load() + 1.0f) * 127.5f;
    // The nudge toward zero makes a wheel at full right, 255, truncate to 254, the top of the
    // position range.
    if (x < 0.0f)
        x += 1.0f / 512.0f;
    else if (x > 0.0f)
        x -= 1.0f / 512.0f;
    int p = (int)x;
    p = p < 0 ? 0 : (p > 254 ? 254 : p);
    int force = 0;
    int mode = ffbnew_curMode;
    if (mode == FFBNEW_MODE_SERVO)
        force = ffbnew_ServoForce(p);
    else if (mode == FFBNEW_MODE_RACE)
        force = ffbnew_RaceForce(p, &snap);
    // A negative force goes out as a two's complement byte, so -40 is sent as 216.
    controldriver_SetSteeringFeedbackRAW(force & 0xFF);
}

void ffbnew_PublishFrame(void)
{
    // The copy is filled locally first, which keeps the odd phase of the counter down to one
    // assignment. Without a race or a player truck, the zeroes remain and bRace stays 0.
    FfbSnapshot_t s = {};
    s.nFrame = Gameloop_nFrameCounter;
    s.bDemo = Race_Hooks.pfnDemoMode ? Race_Hooks.pfnDemoMode() : 0;
    Racer_t* player = Racer_pPlayer;
    PhysicsCar_t* car = player ? player->pCar : nullptr;
    if (Race_pCurrentRace && car && car->Body.pOrient)
    {
        s.bRace = 1;
        mtx3_MultiTranspose3x3TimesVec3(&s.LocalVel, &car->Body.pOrient->Rot, &car->Body.LinearVelocity_WS);
        for (int i = 0; i < 2; i++)
        {
            s.anAirSteps[i] = (int16_t)car->aTire[i].nAirSteps;
            s.afSecondaryRatio[i] = car->aTire[i].fSecondaryRatio;
        }
        for (int i = 0; i < 4; i++)
            s.afLandingImpact[i] = car->aTire[i].fLandingImpact;
        s.bNitro = car->bNitro != 0;
    }
    // A plain load and store are enough because only the game thread writes. A second writer would
    // break the odd and even scheme.
    uint32_t seq = _nSnapSeq.load(std::memory_order_relaxed);
    _nSnapSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    _Snap = s;
    std::atomic_thread_fence(std::memory_order_release);
    _nSnapSeq.store(seq + 2, std::memory_order_release);
}

void ffbnew_ReadSnapshot(FfbSnapshot_t* out)
{
    for (;;)
    {
        uint32_t a = _nSnapSeq.load(std::memory_order_acquire);
        // An odd counter means a write is under way, and a changed one below means the copy may
        // mix two frames. Both cases start over.
        if (a & 1)
            continue;
        *out = _Snap;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (_nSnapSeq.load(std::memory_order_relaxed) == a)
            return;
    }
}

// The side of the player's truck a world point lies on: +1 on its +x side, else -1.
static float _Side(const PhysicsCar_t* car, const Vec3_t* point)
{
    Vec3_t rel, local;
    vec3_CalcSub(&rel, point, &car->Body.pOrient->Pos);
    mtx3_MultiTranspose3x3TimesVec3(&local, &car->Body.pOrient->Rot, &rel);
    return local.p[0] > 0.0f ? 1.0f : -1.0f;
}

static PhysicsCar_t* _PlayerCar(void)
{
    Racer_t* player = Racer_pPlayer;
    return player && player->pCar && player->pCar->Body.pOrient ? player->pCar : nullptr;
}

void ffbnew_WallCollide(const Vec3_t* contact, const Vec3_t* other)
{
    PhysicsCar_t* car = _PlayerCar();
    if (!car || !contact || !other)
        return;
    Vec3_t d;
    vec3_CalcSub(&d, &car->Body.LinearVelocity_WS, other);
    float s = vec3_CalcMag(&d);
    if (s < 30.0f)
        s = 30.0f;
    float strength = s * 0.0026666666f;
    if (strength > 1.0f)
        strength = 1.0f;
    // Each hit overwrites one not yet taken, so the latest counts, not the strongest. Speeds below
    // 30 still give 0.08, and 375 reaches full strength.
    ffbnew_CurHitVal = strength * _Side(car, contact);
}

void ffbnew_HumanCollide(Racer_t* a, Racer_t* b, float speedA, float speedB)
{
    if (!a || !b)
        return;
    // If both racers carry the player flag, b is the one that jolts.
    Racer_t* me = (b->nFlags & RACER_FLAG_PLAYER) ? b : ((a->nFlags & RACER_FLAG_PLAYER) ? a : nullptr);
    if (!me || !me->pCar || !me->pCar->Body.pOrient)
        return;
    Racer_t* other = me == b ? a : b;
    if (!other->pCar || !other->pCar->Body.pOrient)
        return;
    float s = (speedA + speedB) / 2.0f;
    if (s < 50.0f)
        s = 50.0f;
    // The mean speed gives at least 0.27 and reaches full strength at 185.
    float strength = s * 0.0054054055f;
    if (strength > 1.0f)
        strength = 1.0f;
    ffbnew_CurHitVal = strength * _Side(me->pCar, &other->pCar->Body.pOrient->Pos);
}

void ffbnew_HumanCollideWithWOB(Racer_t* racer, WorldOb_t* ob, float speed1, float speed2)
{
    if (!racer || !ob || !(racer->nFlags & RACER_FLAG_PLAYER) || !racer->pCar || !racer->pCar->Body.pOrient)
        return;
    // The first speed weighs four times the second: 100 and 50 make 90, a strength of 0.3.
    float s = 0.8f * speed1 + 0.2f * speed2;
    if (s < 20.0f)
        s = 20.0f;
    float strength = s * 0.0033333334f;
    if (strength > 1.0f)
        strength = 1.0f;
    ffbnew_CurHitVal = strength * _Side(racer->pCar, &ob->Orient.Pos);
}
