// The particles' named function tables and the work and collide functions in them.
//
// The particles' named function tables and their work and collide functions: the generic, smoke and
// streamlined dust work, and the wall collision with its callback and bounce.
#include "vornt/engine3d/particle.h"

#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/worldob.h"

#include <cstring>

// clang-format off
const ParticleFcnRow_t particle_DrawCardFunctionList[PARTICLE_DRAW_CARD_FCNS] = {
    {"Generic draw card function", particle_GenericDrawCard},
    {"Streamlined dust draw func", particle_DustDrawStreamlined},
    {"Generic draw + full rotate", particle_GenericDrawCardFullRot},
    {"Gen draw, Y rot, Bot, NonU", particle_GenericDrawCardFullRotBottomCenterNonUniform},
};
const ParticleFcnRow_t particle_DrawMeshFunctionList[PARTICLE_DRAW_MESH_FCNS] = {
    {"Generic draw mesh function", particle_GenericDrawMesh},
};
// Each row returns 1 for a particle already marked PARTICLE_INTERNAL_REMOVING, and otherwise the
// answer of the particle's pWorkFcn, or 0 without one.
const ParticleFcnRow_t particle_WorkFunctionList[PARTICLE_WORK_FCNS] = {
    {"Generic work function",  particle_GenericWork},
    {"Streamlined dust work",  particle_DustWorkStreamlined},
    {"Streamlined smoke work", particle_GenericWorkSmoke},
};
const ParticleFcnRow_t particle_CollideFunctionList[PARTICLE_COLLIDE_FCNS] = {
    {"Generic collide function", particle_GenericCollide},
};
// clang-format on

// The collision report a collide callback sees: five reserved words, then the worst impact as a 32-bit word.
static uint32_t _aCollideReport[6];

// Drag and gravity into the velocity (once per call).
static void _Accelerate(Particle_t* p, int always)
{
    // Both terms are gathered first, so drag acts on the velocity as it was before gravity. A y
    // velocity of 10 with drag 0.1 and gravity 0.5 becomes 10 - 1 - 0.5 = 8.5.
    Vec3_t a = {{0.0f, 0.0f, 0.0f}};
    const float drag = p->pType ? p->pType->fDrag : 0.0f;
    if (always || (p->nFlags & PARTICLE_FLAG_DRAG))
        vec3_CalcScale1(&a, &p->Velocity, -drag);
    if (always || (p->nFlags & PARTICLE_FLAG_GRAVITY))
        a.p[1] -= p->fGravity;
    vec3_Add(&p->Velocity, &a);
}

// One animated value: additive, or a factor (rate, rate squared or cubed by the elapsed frames); held at the
// bound it moves toward.
static void _Animate(float* value, float rate, float bound, int factor, int frames)
{
    // Zero means no animation in both modes; as a factor it would otherwise wipe the value.
    if (rate == 0.0f)
        return;
    if (!factor)
    {
        *value += rate * (float)frames;
        // Adding 0.5 for 2 frames to 1 gives 2, which a bound of 1.8 holds at 1.8.
        if ((rate > 0.0f && *value > bound) || (rate < 0.0f && *value < bound))
            *value = bound;
        return;
    }
    float f = frames == 1 ? rate : frames == 2 ? rate * rate : rate * rate * rate;
    *value *= f;
    // A factor of 0.5 takes 8 to 4 and then to 2, which a bound of 3 lifts back to 3.
    if ((rate > 1.0f && *value > bound) || (rate <= 1.0f && *value < bound))
        *value = bound;
}

// factors = 0 makes the steps additive whatever the flags say, and second = 0 leaves fSize2 alone.
// Without a type the limits are 0.
static void _AnimateValues(Particle_t* p, int factors, int second)
{
    const ParticleType_t* t = p->pType;
    const int d = Particle_nDeltaFrames;
    const float sizeLimit = t ? t->fSizeLimit : 0.0f, size2Limit = t ? t->fSize2Limit : 0.0f;
    const float alphaLimit = t ? t->fAlphaLimit : 0.0f;
    _Animate(&p->fSize, p->fSizeRate, sizeLimit, factors && (p->nFlags & PARTICLE_FLAG_SIZE_FACTOR), d);
    if (second)
        _Animate(&p->fSize2, p->fSize2Rate, size2Limit, factors && (p->nFlags & PARTICLE_FLAG_SIZE2_FACTOR),
                 d);
    _Animate(&p->fAlpha, p->fAlphaRate, alphaLimit, factors && (p->nFlags & PARTICLE_FLAG_ALPHA_FACTOR), d);
}

static void _SetWorldPos(Particle_t* p)
{
    xfm_BuildXlatFromVec(&p->WorldXfm, &p->Orient.Pos);
}

int particle_GenericWork(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        return 1;
    // Saved before WorldXfm is rebuilt, so LastWorldPos holds the position from before this step.
    for (int a = 0; a < 3; a++)
        p->LastWorldPos.p[a] = p->WorldXfm.fwd[3][a];
    _Accelerate(p, 0);
    if (p->nFlags & PARTICLE_FLAG_SPIN)
    {
        // Angular velocity is per second at 30 frames a second: 3 over one frame turns by 0.1
        // radian.
        const float t = (float)Particle_nDeltaFrames * (1.0f / 30.0f);
        const float wx = p->AngularVelocity.p[0] * t, wy = p->AngularVelocity.p[1] * t;
        const float wz = p->AngularVelocity.p[2] * t;
        const float w[3][3] = {{0.0f, -wz, wy}, {wz, 0.0f, -wx}, {-wy, wx, 0.0f}};
        // The copy is needed because the loop overwrites the rotation it reads. Adding w times r
        // is a small-angle step that distorts the matrix a little, which the reorthogonalizing
        // below takes out.
        Mtx3_t r = p->Orient.Rot;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                p->Orient.Rot.m[i][j] += w[i][0] * r.m[0][j] + w[i][1] * r.m[1][j] + w[i][2] * r.m[2][j];
        mtx3_SO_ReOrthogonalize(&p->Orient.Rot);
    }
    // The reference frame: its rotation, its position, or both.
    Xfm_t f;
    // Stays the identity without a reference frame, so the particle's own transform becomes the
    // world transform.
    xfm_Identity(&f);
    Vec3_t move = p->Velocity;
    if (p->pRefFrame)
    {
        if (p->nFlags & PARTICLE_FLAG_REF_ROT)
        {
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    f.fwd[i][j] = p->pRefFrame->Rot.m[i][j], f.inv[j][i] = p->pRefFrame->Rot.m[i][j];
            f.type = XFM_TYPE_NOXLAT;
            for (int a = 0; a < 3; a++)
                move.p[a] = p->Velocity.p[0] * f.fwd[0][a] + p->Velocity.p[1] * f.fwd[1][a] +
                            p->Velocity.p[2] * f.fwd[2][a];
        }
        if (p->nFlags & PARTICLE_FLAG_REF_POS)
        {
            for (int a = 0; a < 3; a++)
                f.fwd[3][a] = p->pRefFrame->Pos.p[a];
            // Has to follow the rotation step, as it uses the inverse axes. With no rotation, a
            // position of (5, 0, 0) gives an inverse translation of (-5, 0, 0).
            for (int a = 0; a < 3; a++)
                f.inv[3][a] = -(p->pRefFrame->Pos.p[0] * f.inv[0][a] + p->pRefFrame->Pos.p[1] * f.inv[1][a] +
                                p->pRefFrame->Pos.p[2] * f.inv[2][a]);
            f.type = XFM_TYPE_GENERAL;
        }
    }
    vec3_Add(&p->Orient.Pos, &move);
    Xfm_t own;
    orient_BuildXfm(&own, &p->Orient);
    xfm_Mult(&p->WorldXfm, &own, &f);
    if (p->pCollisionWob)
    {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                p->pCollisionWob->Orient.Rot.m[i][j] = p->WorldXfm.fwd[i][j];
        for (int a = 0; a < 3; a++)
            p->pCollisionWob->Orient.Pos.p[a] = p->WorldXfm.fwd[3][a];
    }
    _AnimateValues(p, 1, 1);
    if (p->nFlags & PARTICLE_FLAG_ROLL)
    {
        if (p->nFlags & PARTICLE_FLAG_ROLL_VELOCITY)
        {
            float sx = 0.0f, sy = 0.0f;
            if (Xfm_pStackTop)
                for (int a = 0; a < 3; a++)
                    sx += Xfm_aStack[0].fwd[a][0] * p->Velocity.p[a],
                        sy += Xfm_aStack[0].fwd[a][1] * p->Velocity.p[a];
            // Subtracting a quarter turn makes roll 0 mean movement along the camera's +y, where
            // the arctangent is 0x4000.
            p->nRoll = (int16_t)((xmath_atan(sy, sx) - 0x4000) & 0xFFFF);
        }
        else
            p->nRoll = (int16_t)(p->nRoll + xmath_Trunc(p->fSpin));
    }
    return p->pWorkFcn ? p->pWorkFcn(p) : 0;
}

int particle_GenericWorkSmoke(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        return 1;
    for (int a = 0; a < 3; a++)
        p->LastWorldPos.p[a] = p->WorldXfm.fwd[3][a];
    _Accelerate(p, 0);
    vec3_Add(&p->Orient.Pos, &p->Velocity);
    _AnimateValues(p, 0, 0);
    // The callback runs before the world position is rebuilt, so a change it makes to Orient.Pos
    // counts in the same call.
    int r = p->pWorkFcn ? p->pWorkFcn(p) : 0;
    _SetWorldPos(p);
    return r;
}

int particle_DustWorkStreamlined(Particle_t* p)
{
    if (p->nInternal & PARTICLE_INTERNAL_REMOVING)
        return 1;
    // Passing 1 applies drag and gravity whatever the flags say.
    _Accelerate(p, 1);
    // The world position is taken before the velocity is added, so it trails Orient.Pos by one
    // step. The reference frame contributes its position but no rotation.
    Vec3_t at = p->Orient.Pos;
    if (p->pRefFrame)
        vec3_Add(&at, &p->pRefFrame->Pos);
    xfm_BuildXlatFromVec(&p->WorldXfm, &at);
    vec3_Add(&p->Orient.Pos, &p->Velocity);
    _AnimateValues(p, 1, 1);
    return p->pWorkFcn ? p->pWorkFcn(p) : 0;
}

int particle_GenericCollide(Particle_t* p)
{
    if (!(p->nFlags & PARTICLE_FLAG_COLLIDE))
        return 0;
    Vec3_t to;
    // Looks one velocity step ahead of the current world position; the test below uses fSize2 as
    // the sphere's radius.
    for (int a = 0; a < 3; a++)
        to.p[a] = p->WorldXfm.fwd[3][a] + p->Velocity.p[a];
    collide_ClearImpactList();
    if (!collide_SphereVsWallsNoTws(&to, &p->Velocity, p->fSize2, collide_SphereVsWallsVelCallback))
        return 0;
    // The flag gives just the default answer; a callback's result replaces it.
    int result = (p->nFlags & PARTICLE_FLAG_DIE_ON_HIT) ? 1 : 0;
    if (p->pCollideFcn)
    {
        p->nInternal |= PARTICLE_INTERNAL_COLLIDING;
        memset(_aCollideReport, 0, sizeof(_aCollideReport));
        _aCollideReport[5] = ref32_Word(Collide_pWorstImpact);
        p->pCollideInfo = _aCollideReport;
        result = p->pCollideFcn(p);
        // The report is one static buffer shared between particles, so its address is withdrawn
        // once the callback returns.
        p->pCollideInfo = NULL;
    }
    // Bit 0 asks for removal, so a particle on its way out does not bounce. Only y is reversed:
    // (3, -4, 0) becomes (3, 4, 0).
    if (!(result & 1) && (p->nFlags & PARTICLE_FLAG_BOUNCE))
        p->Velocity.p[1] = -p->Velocity.p[1];
    p->nInternal &= (uint16_t)~PARTICLE_INTERNAL_COLLIDING;
    return result;
}
