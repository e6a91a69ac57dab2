// The demo camera, which moves toward its script's settings on a spring-damped body.
//
// Demo camera: the settings and their eased moves, the look-at point and eye destination, the camera body on
// its springs, and the camera record and listener it hands on each frame.
#include "gamecore/frontend/democam.h"

#include "gamecore/track/terrain.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Drives a scripted camera. democam_SetState writes the settings, at once or as moves over a
// number of frames, and democam_Work turns them into an eye and a look-at point. Work advances the
// moves, copies the spring settings, aims, applies the hold and wall flags, then lets a damped
// body chase the eye destination. The body's position, lifted off the ground where needed, becomes
// the camera's eye and feeds the next frame's aim. Settings, springs, body and last positions are
// module-wide state, so democam_Reset has to run before the first frame.
int democam_demoMode;
DemocamSetting_t Democam_aSetting[DEMOCAM_NUM_SETTINGS];
DemocamSpring_t DemocamXZSpring, DemocamYSpring, DemocamYSpringFall;
static DemocamPhys_t _DemoCamPhysState;
Vec3_t Democam_CameraPos, Democam_CameraTarget;
static Vec3_t _DemocamLastCameraPos, _DemocamLastCameraTarget;
Camera_t Democam_Camera;

// Has static lifetime because the look-at setting keeps a pointer to it after a reset.
static const Vec3_t Democam_Origin = {{0.0f, 0.0f, 0.0f}};
// democam_Reset leaves this count alone, so a later reset does not bring back the start-up delay
// of the wall test.
static int Democam_nWorkCalls; // calls of democam_Work since the module started

// clang-format off
static const struct
{
    // Byte offset into DemocamState_t. Row i also belongs to bit i of democam_SetState's mask, and
    // democam_Work reads the springs by literal row number, so rows cannot be reordered freely.
    uint32_t nField;
    uint8_t nType;
    float fReset; // floats; integers and angles take it truncated
} Democam_aTable[DEMOCAM_NUM_SETTINGS] = {
    // field                                   type             reset
    {offsetof(DemocamState_t, nFlags),    DEMOCAM_AT_ONCE, 0.0f},
    {offsetof(DemocamState_t, nCurve),    DEMOCAM_AT_ONCE, 0.0f},
    {offsetof(DemocamState_t, pLookAt),   DEMOCAM_ANCHOR,  0.0f},
    {offsetof(DemocamState_t, pEye),      DEMOCAM_ANCHOR,  0.0f},
    {offsetof(DemocamState_t, nHeading),  DEMOCAM_ANGLE,   0.0f},
    {offsetof(DemocamState_t, nPitch),    DEMOCAM_ANGLE,   8192.0f},
    {offsetof(DemocamState_t, fDistance), DEMOCAM_FLOAT,   30.0f},
    {offsetof(DemocamState_t, fUnused),   DEMOCAM_FLOAT,   1.0f},
    {offsetof(DemocamState_t, fFollow),   DEMOCAM_FLOAT,   0.5f},
    {offsetof(DemocamState_t, fXZk),      DEMOCAM_FLOAT,   140.0f},
    {offsetof(DemocamState_t, fXZq),      DEMOCAM_FLOAT,   0.2f},
    {offsetof(DemocamState_t, fXZc),      DEMOCAM_FLOAT,   15.0f},
    {offsetof(DemocamState_t, fYk),       DEMOCAM_FLOAT,   90.0f},
    {offsetof(DemocamState_t, fYq),       DEMOCAM_FLOAT,   0.0f},
    {offsetof(DemocamState_t, fYc),       DEMOCAM_FLOAT,   15.0f},
    {offsetof(DemocamState_t, fFallK),    DEMOCAM_FLOAT,   140.0f},
    {offsetof(DemocamState_t, fFallQ),    DEMOCAM_FLOAT,   0.0f},
    {offsetof(DemocamState_t, fFallC),    DEMOCAM_FLOAT,   15.0f},
};
// clang-format on

static int _DemoMode(void)
{
    return democam_demoMode;
}

int democam_ModuleInit(void)
{
    democam_demoMode = 0;
    // The terrain code gets a function, not a value, so it reads democam_demoMode as it stands at
    // the moment of the call.
    Terrain_Hooks.pfnDemoMode = _DemoMode;
    democam_Reset();
    return 1;
}

void democam_Reset(void)
{
    for (int i = 0; i < DEMOCAM_NUM_SETTINGS; i++)
    {
        DemocamSetting_t* s = &Democam_aSetting[i];
        memset(s, 0, sizeof *s);
        s->nNumber = (uint8_t)i;
        s->nType = Democam_aTable[i].nType;
        // No curve has this number, so _Ease falls to its linear default until a move copies the
        // curve setting in.
        s->nCurve = 0xFF;
        s->nField = Democam_aTable[i].nField;
        // The type picks the union member: floats go in as they are, integers and angles are
        // truncated, and anchors keep the null pointer left by memset.
        if (s->nType == DEMOCAM_FLOAT)
            s->Cur.f = Democam_aTable[i].fReset;
        else if (s->nType != DEMOCAM_ANCHOR)
            s->Cur.i = (int32_t)Democam_aTable[i].fReset;
    }
    // The eye anchor stays null, so after a reset the eye is placed by heading, pitch and distance
    // around the origin.
    Democam_aSetting[DEMOCAM_LOOKAT].Cur.p = &Democam_Origin;
    Democam_CameraPos = Democam_CameraTarget = _DemocamLastCameraPos = _DemocamLastCameraTarget =
        Democam_Origin;
    memset(&_DemoCamPhysState, 0, sizeof _DemoCamPhysState);
}

// Applies the record's fields whose mask bits are set and returns the bits of those that were
// still moving when the call came. With frames above 0 the settings start a move from their
// present value; otherwise they take the new value now.
uint32_t democam_SetState(uint32_t mask, const DemocamState_t* record, int frames)
{
    uint32_t running = 0;
    for (int i = 0; i < DEMOCAM_NUM_SETTINGS; i++)
    {
        if (!(mask & (1u << i)))
            continue;
        DemocamSetting_t* s = &Democam_aSetting[i];
        if (s->nState & 1)
            running |= 1u << i;
        if (frames > 0)
        {
            s->nState |= 1;
            s->fStep = 1.0f / (float)frames;
            s->fT = 0.0f;
            s->nDuration = frames;
            s->nElapsed = 0;
            // The curve is copied per move, so changing the setting later does not bend a move
            // under way. The curve's row comes before the movable rows, so a curve given in the
            // same call already counts.
            s->nCurve = (uint8_t)Democam_aSetting[DEMOCAM_CURVE].Cur.i;
        }
        else if (record->nFlags)
        {
            // A non-zero nFlags makes this a cut: the move stops, the step is marked for _Follow,
            // and the body will restart on its destination instead of springing there.
            s->nState &= (uint8_t)~1;
            s->fStep = DEMOCAM_SNAP;
            _DemoCamPhysState.bStarted = 0;
        }
        DemocamValue_t value;
        memcpy(&value, (const char*)record + s->nField, sizeof value);
        switch (s->nType)
        {
            case DEMOCAM_ANGLE:
                if (frames <= 0)
                    s->Cur.i = value.i & 0xFFFF;
                else
                {
                    s->Start.i = s->Cur.i & 0xFFFF;
                    s->End.i = value.i & 0xFFFF;
                    // The shorter way round: the difference as a signed 16-bit angle.
                    int16_t step = (int16_t)(uint16_t)(s->End.i - s->Start.i);
                    // Packs the angle in the low half and the signed step in the high half. From
                    // 0xF000 to 0x1000 the step is +0x2000, not -0xE000, and Cur becomes
                    // 0x2000F000. Readers must mask with 0xFFFF.
                    s->Cur.i = (s->Cur.i & 0xFFFF) | (int32_t)((uint32_t)(uint16_t)step << 16);
                }
                break;
            case DEMOCAM_ANCHOR:
                if (frames <= 0)
                {
                    s->Cur.p = value.p;
                    if (value.p)
                        s->CurVec = *value.p;
                }
                else
                {
                    // A null Cur.p together with the moving bit tells _Aim to blend. StartVec
                    // keeps the present place for a start that has no anchor.
                    s->Start.p = s->Cur.p;
                    s->StartVec = s->CurVec;
                    s->Cur.p = nullptr;
                    s->End.p = value.p;
                    if (value.p)
                        s->EndVec = *value.p;
                }
                break;
            case DEMOCAM_AT_ONCE:
                s->Cur = value;
                // These settings have no in-between values, so the moving bit set above is dropped
                // again and democam_Interpolate passes them by.
                s->nState &= (uint8_t)~1;
                break;
            default:
                if (frames <= 0)
                    s->Cur = value;
                else
                {
                    s->Start = s->Cur;
                    s->End = value;
                }
                break;
        }
    }
    return running;
}

// The eased fraction of progress t by curve.
static float _Ease(int curve, float t)
{
    switch (curve)
    {
        // A full turn is 65536, so 16384 is a quarter. At t = 0.5 curve 1 gives about 0.71 (quick
        // start), curve 2 about 0.29 (slow start) and curve 3 gives 0.5, slow at both ends.
        case 1:
            return xmath_sin((int)(16384.0f * t));
        case 2:
            return 1.0f - xmath_cos((int)(16384.0f * t));
        case 3:
            return (1.0f - xmath_cos((int)(32768.0f * t))) * 0.5f;
        default:
            return t;
    }
}

static Vec3_t _Lerp(const Vec3_t* a, const Vec3_t* b, float f)
{
    Vec3_t r;
    for (int k = 0; k < 3; k++)
        r.p[k] = a->p[k] + (b->p[k] - a->p[k]) * f;
    return r;
}

void democam_Interpolate(void)
{
    for (DemocamSetting_t& s : Democam_aSetting)
    {
        if (!(s.nState & 1))
            continue;
        s.nElapsed++;
        s.fT += s.fStep;
        int ended = s.nElapsed >= s.nDuration;
        if (ended)
        {
            // Summed steps such as 30 times 1/30 need not reach 1 exactly in floats, so the frame
            // count decides the end and the progress is set by hand.
            s.fT = 1.0f; // the move ends exactly on its end value
            s.nState &= (uint8_t)~1;
        }
        // The fraction is also stored in fF, because _Aim needs it later in the frame to blend the
        // anchors.
        float f = s.fF = _Ease(s.nCurve, s.fT);
        switch (s.nType)
        {
            case DEMOCAM_FLOAT:
                s.Cur.f = s.Start.f + (s.End.f - s.Start.f) * f;
                break;
            case DEMOCAM_INT1:
            case DEMOCAM_INT2:
                s.Cur.i = s.Start.i + (int32_t)((float)(s.End.i - s.Start.i) * f);
                break;
            case DEMOCAM_ANGLE:
            {
                int32_t step = (int16_t)(uint16_t)((uint32_t)s.Cur.i >> 16);
                // The step is scaled from the fixed start, so rounding does not pile up. With
                // start 0xF000, step 0x2000 and f = 0.5 the sum is 0x10000, which the mask wraps
                // to 0.
                int32_t angle = (s.Start.i + (int32_t)((float)step * f)) & 0xFFFF;
                s.Cur.i = angle | (int32_t)((uint32_t)(uint16_t)step << 16);
                break;
            }
            case DEMOCAM_ANCHOR:
                // Anchors are read again on each frame of the move, so a point that itself travels
                // is followed.
                if (s.Start.p)
                    s.StartVec = *s.Start.p;
                if (s.End.p)
                    s.EndVec = *s.End.p;
                s.CurVec = _Lerp(&s.StartVec, &s.EndVec, f);
                s.Cur.p = ended ? s.End.p : nullptr;
                if (ended)
                    s.nState |= 2;
                break;
            default:
                break;
        }
    }
}

static float _Axis(const DemocamSpring_t* spring, float d, float v)
{
    // d * |d| keeps the sign of d, so the quadratic part also pulls toward the destination. With k
    // 140, q 0.2, c 15, d 2 and v 4 the result is 280 - 60 + 0.8 = 220.8.
    return spring->k * d - spring->c * v + spring->q * d * fabsf(d);
}

void democam_CalcForces(DemocamPhys_t* body, const Vec3_t* d)
{
    // The vertical spring blends the rising and the falling one by the blend count (0: the falling one).
    float b = (float)body->nBlend / 30.0f;
    // With a blend count of 15 and the reset values, k is halfway between 90 and 140, which is
    // 115.
    DemocamSpring_t y = {DemocamYSpring.k * b + DemocamYSpringFall.k * (1.0f - b),
                         DemocamYSpring.c * b + DemocamYSpringFall.c * (1.0f - b), DemocamXZSpring.q};
    body->Force.p[0] = _Axis(&DemocamXZSpring, d->p[0], body->Vel.p[0]);
    body->Force.p[1] = _Axis(&y, d->p[1], body->Vel.p[1]);
    body->Force.p[2] = _Axis(&DemocamXZSpring, d->p[2], body->Vel.p[2]);
}

// The force acts as an acceleration, as for a mass of 1. Velocity is updated first and the
// position uses the new velocity. Force is cleared at the end, so democam_CalcForces must run
// before each step.
void democam_CalcMotion(DemocamPhys_t* body, float dt)
{
    for (int k = 0; k < 3; k++)
    {
        body->Vel.p[k] += body->Force.p[k] * dt;
        body->Pos.p[k] += body->Vel.p[k] * dt;
        body->Force.p[k] = 0.0f;
    }
}

static Vec3_t _Sub(const Vec3_t* a, const Vec3_t* b)
{
    Vec3_t r;
    for (int k = 0; k < 3; k++)
        r.p[k] = a->p[k] - b->p[k];
    return r;
}

// Moves the body one frame toward the destination using the mean of two forces, one at the present
// state and one half a frame ahead. This keeps stiff springs steadier than a single force would.
void democam_PhysSimulate(DemocamPhys_t* body, const Vec3_t* destination)
{
    const float dt = Gameloop_fTargetFrameTime;
    if (!body->bStarted)
    {
        body->Pos = *destination;
        body->Vel = Democam_Origin;
        body->Force = Democam_Origin;
        body->bStarted = 1;
    }
    Vec3_t d = _Sub(destination, &body->Pos);
    democam_CalcForces(body, &d);
    // Saved here because democam_CalcMotion zeroes the body's force.
    Vec3_t f0 = body->Force;
    DemocamPhys_t copy = *body;
    democam_CalcMotion(body, dt * 0.5f);
    d = _Sub(destination, &body->Pos);
    democam_CalcForces(body, &d);
    Vec3_t f1 = body->Force;
    // The half step was just a probe. The real step starts again from the saved position and
    // velocity.
    body->Pos = copy.Pos;
    body->Vel = copy.Vel;
    for (int k = 0; k < 3; k++)
        body->Force.p[k] = (f0.p[k] + f1.p[k]) * 0.5f;
    democam_CalcMotion(body, dt);
}

// Pushes the destination out of the wall that was hit. Returns 0 when there is no impact or no
// usable direction.
int democam_ConfineDestination(const CollImpact_t* impact, Vec3_t* destination)
{
    if (!impact)
        return 0;
    const float depth = impact->fDist;
    Vec3_t normal;
    if (impact->pTri)
        normal = impact->pTri->UnitNorm;
    else
    {
        // The push vector over the depth gives the wall's direction; a depth near 0 gives none.
        if (!(fabsf(depth) > 1e-4f))
            return 0;
        // The minus cancels against the subtraction below: at full strength the destination moves
        // by exactly the push vector.
        for (int k = 0; k < 3; k++)
            normal.p[k] = impact->Push.p[k] / -depth;
    }
    float push = depth;
    // Depths above 10 are undone in full. Smaller ones are softened by the squared share: with
    // Camera_fPercentPenetration at 0.25 the share is 0.5, so a depth of 4 pushes by 1.
    if (!(fabsf(depth) * 0.05f > 0.5f))
    {
        float share = fminf(2.0f * Camera_fPercentPenetration, 1.0f);
        push = share * share * depth;
    }
    for (int k = 0; k < 3; k++)
        destination->p[k] -= normal.p[k] * push;
    for (float v : destination->p)
        if (!std::isfinite(v))
            return 0;
    return 1;
}

// The highest floor (a triangle facing up) a sphere meets swept down from above over the point to below it,
// as its plane's height straight over the point: 1 with it in *height, 0 when there is none.
static int _FloorAt(const Vec3_t* point, float above, float below, float* height)
{
    // The sweep is given by its end and its movement, so it starts at the height above over the
    // point.
    const Vec3_t down = {{0.0f, -(above + below), 0.0f}};
    const Vec3_t end = {{point->p[0], point->p[1] - below, point->p[2]}};
    // The impact list is shared with the wall test in democam_Work, and old entries would be taken
    // for floors.
    collide_ClearImpactList();
    if (!collide_SphereVsWallsNoTws(&end, &down, DEMOCAM_GROUND_PROBE, nullptr))
        return 0;
    int found = 0;
    for (int i = 0; i < Collide_nImpacts && i < COLLIDE_MAX_IMPACTS; i++)
    {
        const CollTri_t* tri = Collide_aImpact[i].pTri;
        // Drops walls and ceilings, and keeps the division by n.p[1] below away from zero.
        if (!tri || !(tri->UnitNorm.p[1] > 0.5f))
            continue;
        const Vec3_t& n = tri->UnitNorm;
        // Solves the plane equation for y. With normal (0.6, 0.8, 0), plane distance 0 and x = 4
        // the height is -2.4 / 0.8 = -3.
        const float y = -(tri->fPlaneD + n.p[0] * point->p[0] + n.p[2] * point->p[2]) / n.p[1];
        // The sphere can touch a triangle beside the point, whose extended plane may lie above the
        // sweep's start there; such a height is skipped.
        if (!(y <= point->p[1] + above) || (found && y <= *height))
            continue;
        *height = y;
        found = 1;
    }
    return found;
}

// Raises the eye to the clearance over the floor and never lowers it. Returns 1 when it moved the
// eye, which democam_Work uses to stop a falling body.
int democam_KeepAboveGround(Vec3_t* eye, const Vec3_t* lookAt)
{
    float ground = 0.0f;
    // Over the road: its floor under the eye, met by a sweep that ends the clearance below the eye. Beside
    // the road the ground is drawn level with the road's edge but has no floor to meet: the floor under the
    // look-at point stands in for it.
    if (!_FloorAt(eye, DEMOCAM_GROUND_REACH, DEMOCAM_GROUND_CLEARANCE, &ground) &&
        !(lookAt && _FloorAt(lookAt, DEMOCAM_GROUND_REACH, DEMOCAM_GROUND_REACH, &ground)))
        return 0;
    if (!(eye->p[1] < ground + DEMOCAM_GROUND_CLEARANCE))
        return 0;
    eye->p[1] = ground + DEMOCAM_GROUND_CLEARANCE;
    return 1;
}

// The look-at point and eye destination from the settings (steps 3 and 4 of the frame).
static void _Aim(Vec3_t* lookAt, Vec3_t* destination)
{
    const int h = Democam_aSetting[DEMOCAM_HEADING].Cur.i & 0xFFFF;
    const int p = Democam_aSetting[DEMOCAM_PITCH].Cur.i & 0xFFFF;
    const float D = Democam_aSetting[DEMOCAM_DISTANCE].Cur.f;
    // Pitch is measured from straight up. The reset values, heading 0, pitch 8192 (45 degrees) and
    // distance 30, give about (21.2, 21.2, 0).
    const Vec3_t o = {{D * xmath_sin(p) * xmath_cos(h), D * xmath_cos(p), D * xmath_sin(p) * xmath_sin(h)}};
    Vec3_t fromEye;
    for (int k = 0; k < 3; k++)
        fromEye.p[k] = _DemocamLastCameraPos.p[k] + o.p[k];

    DemocamSetting_t* s = &Democam_aSetting[DEMOCAM_LOOKAT];
    if (s->Cur.p)
        *lookAt = *s->Cur.p;
    else if (s->nState & 1)
    {
        Vec3_t a = s->Start.p ? *s->Start.p : fromEye;
        Vec3_t b = s->End.p ? *s->End.p : fromEye;
        *lookAt = _Lerp(&a, &b, s->fF);
    }
    else
        *lookAt = fromEye;
    s->CurVec = *lookAt;

    Vec3_t P;
    for (int k = 0; k < 3; k++)
        P.p[k] = lookAt->p[k] + o.p[k];
    // The look-at point has to be settled first, since an eye without an anchor is placed relative
    // to it.
    s = &Democam_aSetting[DEMOCAM_EYE];
    if (s->Cur.p)
        *destination = *s->Cur.p;
    else if (s->nState & 1)
    {
        Vec3_t a = s->Start.p ? *s->Start.p : s->StartVec;
        Vec3_t b = s->End.p ? *s->End.p : P;
        *destination = _Lerp(&a, &b, s->fF);
    }
    else
        *destination = P;
    s->CurVec = *destination;
}

// A follow factor: the setting's, or 1 for one frame after a snap of the anchor setting.
static float _Follow(int setting)
{
    DemocamSetting_t* s = &Democam_aSetting[setting];
    // The step field doubles as a marker left by democam_SetState. Clearing it here limits the
    // full factor to one frame.
    if (s->fStep == DEMOCAM_SNAP)
    {
        s->fStep = 0.0f;
        return 1.0f;
    }
    return Democam_aSetting[DEMOCAM_FOLLOW].Cur.f;
}

void democam_Work(void)
{
    democam_Interpolate();
    // The spring's members run k, c, q while the table rows run k, q, c, hence the order 9, 11,
    // 10.
    DemocamXZSpring = {Democam_aSetting[9].Cur.f, Democam_aSetting[11].Cur.f, Democam_aSetting[10].Cur.f};
    DemocamYSpring = {Democam_aSetting[12].Cur.f, Democam_aSetting[14].Cur.f, Democam_aSetting[13].Cur.f};
    DemocamYSpringFall = {Democam_aSetting[15].Cur.f, Democam_aSetting[17].Cur.f, Democam_aSetting[16].Cur.f};

    Vec3_t lookAt, dest;
    _Aim(&lookAt, &dest);
    const uint32_t flags = (uint32_t)Democam_aSetting[DEMOCAM_FLAGS].Cur.i;
    for (int k = 0; k < 3; k++)
    {
        // The three axis flags are neighbouring bits, x then y then z. A held axis keeps last
        // frame's value whatever the aim says.
        if (flags & (DEMOCAM_HOLD_EYE_X << k))
            dest.p[k] = _DemocamLastCameraPos.p[k];
        if (flags & (DEMOCAM_HOLD_LOOKAT_X << k))
            lookAt.p[k] = _DemocamLastCameraTarget.p[k];
    }
    // The sweep runs from last frame's eye to the new destination. The first calls go without it.
    if ((flags & DEMOCAM_CONFINE) && Democam_nWorkCalls >= DEMOCAM_CONFINE_AFTER)
    {
        Vec3_t move = _Sub(&dest, &_DemocamLastCameraPos);
        collide_ClearImpactList();
        if (collide_SphereVsWallsNoTws(&dest, &move, DEMOCAM_CONFINE_RADIUS, nullptr))
            democam_ConfineDestination(Collide_pWorstImpact, &dest);
    }
    Democam_nWorkCalls++;
    // The flag stays in the settings until it is changed, so while it is set the body lands on its
    // destination on each call. This must come before the simulation.
    if (flags & DEMOCAM_RESTART_BODY)
        _DemoCamPhysState.bStarted = 0;
    democam_PhysSimulate(&_DemoCamPhysState, &dest);
    // Low shots beside a truck on a slope would put the eye under the road: the body stays above it.
    if (democam_KeepAboveGround(&_DemoCamPhysState.Pos, &lookAt) && _DemoCamPhysState.Vel.p[1] < 0.0f)
        _DemoCamPhysState.Vel.p[1] = 0.0f;
    // The body's place, not the destination, is remembered, so holds and the next aim build on
    // where the camera really was.
    Democam_CameraPos = _DemoCamPhysState.Pos;
    Democam_CameraTarget = lookAt;
    _DemocamLastCameraPos = Democam_CameraPos;
    _DemocamLastCameraTarget = Democam_CameraTarget;

    Camera_t* c = &Democam_Camera;
    // The record keeps pointers to these module variables, so they must outlive the call.
    c->pTargetAnchor = &Democam_CameraTarget;
    c->pPosAnchor = &Democam_CameraPos;
    c->TargetOffset = c->PosOffset = Democam_Origin;
    c->UpVec = {{0.0f, 1.0f, 0.0f}};
    c->fTargetXZFactor = c->fTargetYFactor = _Follow(DEMOCAM_LOOKAT);
    c->fPosXZFactor = c->fPosYFactor = _Follow(DEMOCAM_EYE);
    c->fUpFactor = 1.0f;
    // Walls are dealt with above on the destination, under this module's own flag.
    c->nFlags &= ~(uint32_t)CAMERA_FLAG_CONFINE;
    camera_SetCamera(c);

    SoundMicrophone_t* mic = sound_GetMicrophone();
    if (mic)
    {
        mic->Position = Democam_CameraPos;
        // The listener faces the way the body travels over the ground, not the way the camera
        // looks.
        Vec2_t v = {{_DemoCamPhysState.Vel.p[0], _DemoCamPhysState.Vel.p[2]}}, unit;
        vec2_CalcUnit(&unit, &v);
        mic->fFacingX = unit.p[0];
        mic->fFacingZ = unit.p[1];
    }
}
