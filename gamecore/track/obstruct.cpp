// Obstructions' physics, set-up, collisions, ground response and rest.
//
// Obstructions: the types' physics, set-up of the body, the collision callback, the ground response
// (friction capped to stop the slide within a frame, the resting face, righting) and rest and wake.
#include "gamecore/track/obstruct.h"

#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/motion.h"

#include <cmath>
#include <cstring>

// clang-format off
const ObstructPhys_t Obstruct_aPhysData[OBSTRUCT_NUM_TYPES] = {
    // rest  friction  faces +x, -x, +y, -y, +z, -z         box             righting        turning                 braking
    { 0.06f, 0.9f,  {1, -1, 0.3f, -0.3f, 1, -1},          {2, 1, 2},      {4, 0.65f, 4},  {0.03f, 0.03f, 0.03f},  {0.2f, 0.2f, 0.2f} },
    { 0.1f,  1.2f,  {0.4f, -0.4f, 1, -1, 0.1f, -0.1f},    {3, 1.5f, 3},   {5, 1, 5},      {0.05f, 0.08f, 0.05f},  {0.4f, 0.4f, 0.4f} },
    { 0.1f,  0.8f,  {0.3f, -0.3f, 1, 0, 0.3f, -0.3f},     {1, 1.5f, 1},   {5, 1, 5},      {0.05f, 0.08f, 0.05f},  {0.4f, 0.4f, 0.4f} },
    { 0.2f,  1.0f,  {0, 0, 1, 0, 0, 0},                   {1.5f, 8, 1.5f}, {1, 1, 1},     {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f} },
    { 0.2f,  1.0f,  {0, 0, 0, -1, 0, 0},                  {1.5f, 8, 1.5f}, {1, 1, 1},     {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f} },
    { 0.2f,  1.0f,  {0, 0, 1, -1, 0, 0},                  {1.5f, 8, 1.5f}, {1, 1, 1},     {0.08f, 0.001f, 0.08f}, {0.2f, 0.001f, 0.2f} },
    { 0.06f, 0.8f,  {1, -1, 1, -1, 1, -1},                {1, 1, 1},      {2, 2, 2},      {0.03f, 0.03f, 0.03f},  {0.2f, 0.2f, 0.2f} },
};
// clang-format on

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

static Vec3_t _Cross(const Vec3_t* a, const Vec3_t* b)
{
    return {{a->p[1] * b->p[2] - a->p[2] * b->p[1], a->p[2] * b->p[0] - a->p[0] * b->p[2],
             a->p[0] * b->p[1] - a->p[1] * b->p[0]}};
}

// Falls back to MOTION_TICK when the target frame time is zero or negative, so that
// _GroundResponse can divide a speed by the result.
static float _FrameTime(void)
{
    return Gameloop_fTargetFrameTime > 0.0f ? Gameloop_fTargetFrameTime : MOTION_TICK;
}

// The axis of a face: its row of the object's rotation, negated for a negative weight.
static Vec3_t _FaceAxis(const WorldOb_t* ob, const ObstructPhys_t* phys, int face)
{
    // Faces come in pairs, so the integer division finds the axis: faces 2 and 3 both take row 1.
    // The sign comes from the weight, not from the face's index.
    const float* row = ob->Orient.Rot.m[face / 2];
    const float s = phys->afFaceWeight[face] < 0.0f ? -1.0f : 1.0f;
    return {{row[0] * s, row[1] * s, row[2] * s}};
}

// 1 when the body is slow enough to rest.
static int _Slow(const Motion_t* body)
{
    // Both sides are squares, which spares the roots: the spin must be below about 0.32 and the
    // speed below about 2.24, both at once.
    return _Dot(&body->AngularVelocity_WS, &body->AngularVelocity_WS) < OBSTRUCT_SLOW_SPIN2 &&
           _Dot(&body->LinearVelocity_WS, &body->LinearVelocity_WS) < OBSTRUCT_SLOW_SPEED2;
}

// 1 when the current resting face lies on the ground of the last contact.
static int _OnRestingFace(const WorldOb_t* ob, const ObstructData_t* rec)
{
    // After obstruct_SetPhysicsInfo the remembered face may be one the new type does not allow;
    // the zero weight then keeps the body awake until _GroundResponse picks another.
    if (rec->pPhys->afFaceWeight[rec->nFace] == 0.0f)
        return 0;
    const Vec3_t axis = _FaceAxis(ob, rec->pPhys, rec->nFace);
    // Between unit vectors 0.98 allows a tilt of about 11.5 degrees.
    return _Dot(&axis, &rec->GroundNormal) > OBSTRUCT_FACE_ALIGNED;
}

// The body from the mesh's bound; 0 when refused.
static int _SetUpBody(WorldOb_t* ob, ObstructData_t* rec, float mass, float gravity, uint32_t type,
                      const char* who)
{
    if (type >= OBSTRUCT_NUM_TYPES)
    {
        dbgprint_Printf("%s: Illegal obstruct type index %d\n", who, (int)type);
        return 0;
    }
    // The negated comparison also refuses NaN, which compares false with everything; infinity
    // needs the second test.
    if (!(mass > 0.0f) || !std::isfinite(mass))
    {
        dbgprint_Printf("%s: Illegal mass\n", who);
        return 0;
    }
    const ObstructPhys_t* phys = &Obstruct_aPhysData[type];
    rec->pPhys = phys;
    Mtx3_t tensor;
    // An object without a mesh keeps this identity tensor, whatever its type's box factors.
    mtx3_Identity(&tensor);
    if (ob->pMesh)
        motion_ComputeInertiaTensorForMeshBoundWithScale(
            &tensor, ob->pMesh, ob->fScale * phys->afBox[0], ob->fScale * phys->afBox[1],
            ob->fScale * phys->afBox[2], mass * 0.5f, mass * 0.5f);
    // Gravity arrives as a positive size and is handed on negated; _GroundResponse takes the
    // absolute value of the body's own.
    motion_InitializeBody(ob->pMotion, &ob->Orient, &tensor, mass, 0, -gravity);
    ob->nFlags |= WORLDOB_FLAG_NO_BODY; // this module integrates the body, not the world objects' pass
    return 1;
}

ObstructData_t* obstruct_Create(WorldOb_t* ob, float mass, float gravity, uint32_t type)
{
    if (!ob)
        return NULL;
    if (type >= OBSTRUCT_NUM_TYPES)
    {
        dbgprint_Printf("Obstruct_Create: Illegal obstruct type index %d\n", (int)type);
        return NULL;
    }
    if (!(mass > 0.0f))
    {
        dbgprint_Printf("Obstruct_Create: Illegal mass\n");
        return NULL;
    }
    // A body the object already has is reused, so its size counts only when one must be allocated.
    const unsigned need = sizeof(ObstructData_t) + (ob->pMotion ? 0 : sizeof(Motion_t));
    if (need > sysmem_GetSize())
    {
        dbgprint_Printf("Obstruct_Create: Not enough memory to init phys data\n");
        return NULL;
    }
    // The zeroed record starts with no contact flags, no parent and face 0, from which the search
    // for the first allowed face sets out.
    ObstructData_t* rec = (ObstructData_t*)sysmem_fSafeAllocAndZero(sizeof(ObstructData_t));
    if (!ob->pMotion)
        ob->pMotion = (Motion_t*)sysmem_fSafeAllocAndZero(sizeof(Motion_t));
    if (!rec || !ob->pMotion)
    {
        dbgprint_Printf("Obstruct_Create: Not enough memory to init phys data\n");
        return NULL;
    }
    _SetUpBody(ob, rec, mass, gravity, type, "Obstruct_Create");
    // It starts on the first face it may rest on.
    while (rec->nFace < 5 && rec->pPhys->afFaceWeight[rec->nFace] == 0.0f)
        rec->nFace++;
    // Type 3 has its one weight at +y, so the search above stops at face 2; type 4 stops at face
    // 3.
    return rec;
}

void obstruct_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    ob->pUserObject = obstruct_Create(ob, instance->mass, OBSTRUCT_INSTANCE_GRAVITY, instance->args);
}

int obstruct_SetPhysicsInfo(WorldOb_t* ob, float mass, float gravity, uint32_t type)
{
    ObstructData_t* rec = (ObstructData_t*)ob->pUserObject;
    if (!rec || !ob->pMotion)
        return 0;
    // The record keeps its flags, parent and resting face; just the physics pointer and the body
    // are set up anew.
    return _SetUpBody(ob, rec, mass, gravity, type, "obstruct_SetPhysicsInfo");
}

WorldOb_t* obstruct_SetParent(WorldOb_t* ob, WorldOb_t* parent)
{
    ObstructData_t* rec = (ObstructData_t*)ob->pUserObject;
    if (!rec)
        return NULL;
    WorldOb_t* previous = rec->pParent;
    // A null parent ends the ignoring, since obstruct_Collide tests the pointer before it
    // compares.
    rec->pParent = parent;
    return previous;
}

void obstruct_SetWorkInfo(WorldOb_t* ob)
{
    ob->pWorkFcn = obstruct_Work;
    // The collision record must be in place by now, otherwise this call marks the object inactive
    // instead of waking it.
    obstruct_EnableWork(ob, 1);
}

int obstruct_EnableWork(WorldOb_t* ob, int on)
{
    WorldColl_t* wc = ob->pWorldColl;
    if (!wc)
    {
        ob->nFlags |= WORLDOB_FLAG_INACTIVE;
        return 0;
    }
    if (on)
    {
        // Waking restores the terrain test together with the work, because a body that is stepped
        // needs the ground to hold it up. Its velocity is left as it is.
        ob->nFlags &= ~WORLDOB_FLAG_AT_REST;
        wc->nFlags = (wc->nFlags & ~WORLDCOLL_FLAG_INACTIVE) | WORLDCOLL_FLAG_TERRAIN;
        return 0;
    }
    // Without a body there is nothing to stop, so the object is not marked as resting.
    if (!ob->pMotion)
        return 0;
    ob->nFlags |= WORLDOB_FLAG_AT_REST;
    wc->nFlags &= ~WORLDCOLL_FLAG_TERRAIN;
    motion_StopMotion(ob->pMotion);
    return 1;
}

int obstruct_Collide(WorldColl_t* self, WorldColl_t* other, Vec3_t* point, Vec3_t* normal, Vec3_t* push,
                     int arg)
{
    (void)push, (void)arg;
    WorldOb_t* ob = self ? self->pWorldOb : NULL;
    ObstructData_t* rec = ob ? (ObstructData_t*)ob->pUserObject : NULL;
    if (!rec || !ob->pMotion)
        return 0;
    // A null other means the terrain was hit. Another object just wakes this one; its point and
    // normal are not remembered as ground.
    if (other)
    {
        if (rec->pParent && other->pWorldOb == rec->pParent)
            return -1;
        obstruct_EnableWork(ob, 1);
        return 0;
    }
    Motion_t* body = ob->pMotion;
    rec->GroundNormal = *normal;
    // Kept in the object's own coordinates, the contact moves with the body until _GroundResponse
    // turns it back to world space.
    orient_TransformWorldPointToModelspace(&rec->ContactPoint_MS, point, &ob->Orient);
    // The flags gather until obstruct_Work clears them. A slope of 60 degrees has a normal y of
    // 0.5: it counts as touching, which gives friction, but not as resting, which righting needs.
    if (normal->p[1] >= OBSTRUCT_TOUCH_Y)
        rec->nFlags |= OBSTRUCT_FLAG_TOUCHING;
    if (normal->p[1] >= OBSTRUCT_REST_Y)
        rec->nFlags |= OBSTRUCT_FLAG_RESTING;
    // A body already leaving the surface is left alone, so the contact does not hold it back.
    if (_Dot(&body->LinearVelocity_WS, normal) < 0.0f)
    {
        // The part taken out is that of the velocity before the last step. On flat ground, 10 down
        // before the step and 15 down now leaves 5 down.
        const float into = _Dot(&rec->PrevVelocity, normal);
        for (int i = 0; i < 3; i++)
            body->LinearVelocity_WS.p[i] -= into * normal->p[i];
    }
    if (_Slow(body) && _OnRestingFace(ob, rec))
        obstruct_EnableWork(ob, 0);
    return 0;
}

int obstruct_ChooseRestingFace(const WorldOb_t* ob)
{
    const ObstructData_t* rec = (const ObstructData_t*)ob->pUserObject;
    int best = -1;
    // Lower than a score can get: the table's weights reach 1 in size and an axis's y is at least
    // -1, so the first allowed face is always taken.
    float bestScore = -2.0f;
    for (int face = 0; face < 6; face++)
    {
        const float w = rec->pPhys->afFaceWeight[face];
        if (w == 0.0f)
            continue;
        const Vec3_t axis = _FaceAxis(ob, rec->pPhys, face);
        // The weight can outvote the tilt. For type 1, +x with y 0.9 scores 0.9 * 0.4 = 0.36 and
        // loses to +y with y 0.4, which scores 0.4. On a tie the lower face stays.
        const float score = axis.p[1] * std::fabs(w);
        if (score > bestScore)
            best = face, bestScore = score;
    }
    return best;
}

static Vec3_t _ToFrame(const Vec3_t frame[3], const Vec3_t* v)
{
    return {{_Dot(&frame[0], v), _Dot(&frame[1], v), _Dot(&frame[2], v)}};
}

// Undoes _ToFrame as long as the three axes are unit length and perpendicular to one another.
static Vec3_t _FromFrame(const Vec3_t frame[3], const Vec3_t* v)
{
    Vec3_t out;
    for (int i = 0; i < 3; i++)
        out.p[i] = v->p[0] * frame[0].p[i] + v->p[1] * frame[1].p[i] + v->p[2] * frame[2].p[i];
    return out;
}

// Needs the normal and contact point that obstruct_Collide stored. It leaves a force and a torque
// on the body, so it has to run before obstruct_Work integrates the motion.
static void _GroundResponse(WorldOb_t* ob, ObstructData_t* rec)
{
    Motion_t* body = ob->pMotion;
    const ObstructPhys_t* phys = rec->pPhys;
    const Vec3_t n = rec->GroundNormal;
    const float dt = _FrameTime();
    // The ground frame: across the motion, the normal, along it.
    Vec3_t across = _Cross(&n, &body->LinearVelocity_WS);
    // The length is near zero when the body stands still or moves straight along the normal; the x
    // axis then stands in, which avoids a division by zero.
    float len = xmath_sqrt(_Dot(&across, &across));
    if (len > 1e-6f)
        across = {{across.p[0] / len, across.p[1] / len, across.p[2] / len}};
    else
        across = {{1.0f, 0.0f, 0.0f}};
    rec->aGroundFrame[0] = across;
    rec->aGroundFrame[1] = n;
    // With the normal (0, 1, 0) and a motion along +z, across is (1, 0, 0) and this product (0, 0,
    // 1), the direction of motion.
    rec->aGroundFrame[2] = _Cross(&across, &n);

    // Friction against the slide at the contact, no more than stops it within one frame.
    Vec3_t point, pv;
    orient_TransformModelPointToWorldspace(&point, &rec->ContactPoint_MS, &ob->Orient);
    // The velocity of the contact point includes the spin, so a body that rolls without slipping
    // gets no friction here.
    motion_ComputeWorldPointVelocityInWorldspace(&pv, body, &point);
    Vec3_t slide = _ToFrame(rec->aGroundFrame, &pv);
    slide.p[1] = 0.0f;
    const float speed = xmath_sqrt(_Dot(&slide, &slide));
    if (speed > 0.0f)
    {
        // The squared normal y weakens friction on slopes: at 60 degrees a quarter is left. For
        // type 0 with mass 2 and gravity 300 on flat ground the force is 0.9 * 300 * 2 = 540.
        float force = phys->fFriction * std::fabs(body->fGravity) * body->fMass * n.p[1] * n.p[1];
        // At a slide of 3 and a frame of 1/60 the cap is 3 * 60 * 2 = 360 for that mass, so 360 is
        // applied. More would drive the contact backwards.
        const float cap = speed / dt * body->fMass;
        if (force > cap)
            force = cap;
        const Vec3_t f = {{-slide.p[0] / speed * force, 0.0f, -slide.p[2] / speed * force}};
        const Vec3_t fw = _FromFrame(rec->aGroundFrame, &f);
        motion_ApplyForceInWorldspace(body, &point, &fw);
    }
    if (!(rec->nFlags & OBSTRUCT_FLAG_RESTING))
        return;

    // Righting toward the face that points most nearly up.
    const int face = obstruct_ChooseRestingFace(ob);
    if (face < 0)
        return;
    // Remembered for _OnRestingFace, which obstruct_Collide and the next obstruct_Work use to
    // decide on rest.
    rec->nFace = (uint8_t)face;
    const float weight = std::fabs(phys->afFaceWeight[face]);
    Vec3_t a = _FaceAxis(ob, phys, face);
    float k = 1.0f;
    if (a.p[1] < 0.0f)
    {
        a = {{-a.p[0], -a.p[1], -a.p[2]}};
        k = 1.0f + _Dot(&n, &a);
    }
    // For a face axis that points upward this is the axis that turns it toward the normal. Its
    // length is the sine of the angle between them: 0.5 at 30 degrees, and 0 once aligned.
    Vec3_t turn = _Cross(&a, &n);
    turn = {{turn.p[0] * k, turn.p[1] * k, turn.p[2] * k}};
    Vec3_t target = _ToFrame(rec->aGroundFrame, &turn);
    const Vec3_t w = _ToFrame(rec->aGroundFrame, &body->AngularVelocity_WS);
    // Part of the present spin is taken off as damping. For type 1 on face +y, a turn of 0.5 and a
    // spin of 1 about the across axis give (0.5 - 0.1 * 1) * 5 = 2.
    for (int i = 0; i < 3; i++)
        target.p[i] = (target.p[i] - phys->fRestitution * w.p[i]) * phys->afRighting[i] * weight;
    const Vec3_t targetWs = _FromFrame(rec->aGroundFrame, &target);
    // A spin that already agrees with the target gets the turning friction, one that opposes it
    // the braking friction. Only the braking values are scaled by the face's weight.
    if (_Dot(&targetWs, &body->AngularVelocity_WS) >= 0.0f)
        memcpy(body->AngularFriction_BS.p, phys->afTurning, sizeof phys->afTurning);
    else
        for (int i = 0; i < 3; i++)
            body->AngularFriction_BS.p[i] = phys->afBraking[i] * weight;
    Vec3_t torque;
    motion_ComputeTorqueFromAngularVelocityInWorldspace(&torque, body, &targetWs, dt);
    motion_ApplyPureTorqueInWorldspace(body, &torque);
}

void obstruct_Work(WorldOb_t* ob)
{
    ObstructData_t* rec = ob ? (ObstructData_t*)ob->pUserObject : NULL;
    if (!rec || !ob->pMotion || !rec->pPhys)
        return;
    Motion_t* body = ob->pMotion;
    // The callback is installed before the rest test, so a resting object still has the means to
    // be woken.
    SysColl_t* sc = ob->pWorldColl ? (SysColl_t*)ob->pWorldColl->pGameData : NULL;
    if (sc)
        sc->pCollide = obstruct_Collide;
    // At rest its work is off: the body is stopped and the terrain no longer holds it up, so stepping it
    // would let it sink through the ground. A hit wakes it through the callback above.
    if (ob->nFlags & WORLDOB_FLAG_AT_REST)
        return;
    if (rec->nFlags & OBSTRUCT_FLAG_TOUCHING)
    {
        // The face tested is the one chosen by an earlier ground response, so a body that has just
        // tipped over goes through righting before it can rest.
        if ((rec->nFlags & OBSTRUCT_FLAG_RESTING) && _Slow(body) && _OnRestingFace(ob, rec))
        {
            obstruct_EnableWork(ob, 0);
            // The contact flags stay set during rest. A body woken while still slow therefore goes
            // back to rest at its next work, and a faster one gets the ground response at once.
            return;
        }
        _GroundResponse(ob, rec);
        // Cleared so that the next response needs a new contact; without one the body counts as
        // airborne and spins without angular friction.
        rec->nFlags &= ~(OBSTRUCT_FLAG_TOUCHING | OBSTRUCT_FLAG_RESTING);
    }
    else
        body->AngularFriction_BS = {{0.0f, 0.0f, 0.0f}};
    // Taken before the step because obstruct_Collide removes this velocity's part along the normal
    // when the ground is hit.
    const Vec3_t before = body->LinearVelocity_WS;
    motion_CalcMotion(body, _FrameTime());
    // Must follow the step, since the sphere is to track the position the body has just reached.
    worldob_UpdateTrackingWorldSphere(ob, 0);
    rec->PrevVelocity = before;
    for (int i = 0; i < 3; i++)
        rec->DeltaVelocity.p[i] = body->LinearVelocity_WS.p[i] - before.p[i];
}
