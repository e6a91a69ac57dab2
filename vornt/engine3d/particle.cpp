// Particles: pools, emitters, spawning and the per-frame walk.
//
// Particles: the pools and live lists, adding and removing, the emitters, the EZ spawn calls and the
// per-frame walk (collide, work, draw, life and animation).
#include "vornt/engine3d/particle.h"

#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <cstddef>
#include <cstring>

// Pooled records live in fixed static arrays and move between a pool list and a live list through
// the Link embedded in them. particle_Work drives a frame: it runs trails and emitters, copies the
// live pointers into _apWalk and passes each through _WorkOne, whose nonzero answer leads to
// particle_Remove. Emitters build a particle in _aEmitting, show it to their callback and hand it
// to particle_Add, which copies it into a pooled record; particle_SpawnEZ does the same from a
// template. particle_ModuleInit must run before particle_Work does anything, and
// particle_AttachTypes drops whatever is live before it takes a new type table.
ParticleType_t** Particle_TypeTable;
uint32_t Particle_nNumParticleTypes;
Particle_t Particle_EZParticle;
uint32_t Particle_nFrameCounter;
int particle_bPerFrameCallback;
// Starts at 1 so that emitters worked before the first particle_Work still count down a frame
// limit.
int Particle_nDeltaFrames = 1;

static int Particle_bInitialised;
static Particle_t _ParticleHeap[PARTICLE_POOL_SIZE];
static ParticleEmitter_t _ParticleEmitterHeap[PARTICLE_EMITTER_POOL_SIZE];
static ParticleTrail_t _ParticleTrailHeap[PARTICLE_TRAIL_POOL_SIZE];
static WorldOb_t _ParticleWobHeap[PARTICLE_COLLISION_OBS];
static LinkRoot_t _ParticlePool, _ActiveParticles, _ParticleEmitterPool, _ActiveEmitters, _ParticleWobPool;
LinkRoot_t Particle_TrailPool, Particle_ActiveTrails;
// Scratch copy of the live list, filled again by each particle_Work; its size is why particle_Add
// refuses to link more than PARTICLE_MAX_LIVE.
static Particle_t* _apWalk[PARTICLE_MAX_LIVE];
// The mesh of collision objects of types without meshes: one empty group, bound radius 1.
static Mesh3dGrpDef_t _MinimalGroup;
static Mesh3d_t _MinimalMesh;

// The lists are intrusive: each root is told the byte offset of the Link inside its record type,
// so a root must only ever hold records of that one type.
#define _LINK(type) ((int)offsetof(type, Link))

// A value times 0.25 + 0.75 r: somewhere in [v/4, v).
static float _Randomise(float v)
{
    return v * (0.25f + 0.75f * xmath_RandomFloat());
}

// A random frame of n: truncate(r n - 1), 0 for a type without frames; never the last of several.
static int16_t _RandomFrame(int n)
{
    if (n <= 0)
        return 0;
    // With n = 4 a draw of 0.9 gives 2.6 and so frame 2, while draws below 0.5 all fall on frame
    // 0.
    int f = xmath_Trunc(xmath_RandomFloat() * (float)n - 1.0f);
    return (int16_t)(f < 0 ? 0 : f);
}

// A negative index, such as -1, counts as "none", so a type can leave out a function or a mesh.
static int _Valid(int16_t index, int count)
{
    return index >= 0 && index < count;
}

void particle_SetEZDefaults(void)
{
    Particle_t* p = &Particle_EZParticle;
    memset(p, 0, sizeof(*p));
    // The template borrows the first type of the table, so this has to run again whenever the
    // table changes.
    p->pType = Particle_TypeTable && Particle_nNumParticleTypes ? Particle_TypeTable[0] : NULL;
    // Holds only until the template is added: particle_Add overwrites the gravity with that of the
    // particle's type.
    p->fGravity = p->pType ? p->pType->fGravity : 0.0f;
    p->nFlags = PARTICLE_FLAG_GRAVITY | PARTICLE_FLAG_CARD_XLUCENT;
    p->nLife = 30;
    p->nFramePeriod = 3;
    p->fSize = p->fSize2 = 1.0f;
    p->fSizeRate = p->fSize2Rate = 0.1f;
    p->fAlpha = 255.0f;
    p->fAlphaRate = -2.0f;
    orient_ZeroRotAndPos(&p->Orient);
    xfm_Identity(&p->WorldXfm);
}

// Rebuilds the lists from nothing, so live particles and emitters vanish without a removal notice.
// Each root gets its link offset before linklist_InitPool threads the zeroed records onto it.
static void _BuildPools(void)
{
    linklist_InitRoot(&_ActiveParticles, _LINK(Particle_t));
    linklist_InitRoot(&_ParticlePool, _LINK(Particle_t));
    memset(_ParticleHeap, 0, sizeof(_ParticleHeap));
    linklist_InitPool(&_ParticlePool, _ParticleHeap, sizeof(Particle_t), PARTICLE_POOL_SIZE);
    linklist_InitRoot(&_ActiveEmitters, _LINK(ParticleEmitter_t));
    linklist_InitRoot(&_ParticleEmitterPool, _LINK(ParticleEmitter_t));
    memset(_ParticleEmitterHeap, 0, sizeof(_ParticleEmitterHeap));
    linklist_InitPool(&_ParticleEmitterPool, _ParticleEmitterHeap, sizeof(ParticleEmitter_t),
                      PARTICLE_EMITTER_POOL_SIZE);
    linklist_InitRoot(&Particle_ActiveTrails, _LINK(ParticleTrail_t));
    linklist_InitRoot(&Particle_TrailPool, _LINK(ParticleTrail_t));
    memset(_ParticleTrailHeap, 0, sizeof(_ParticleTrailHeap));
    linklist_InitPool(&Particle_TrailPool, _ParticleTrailHeap, sizeof(ParticleTrail_t),
                      PARTICLE_TRAIL_POOL_SIZE);
    linklist_InitRoot(&_ParticleWobPool, (int)offsetof(WorldOb_t, Link));
    memset(_ParticleWobHeap, 0, sizeof(_ParticleWobHeap));
    linklist_InitPool(&_ParticleWobPool, _ParticleWobHeap, sizeof(WorldOb_t), PARTICLE_COLLISION_OBS);
}

void particle_Reset(void)
{
    // The table is cleared before particle_SetEZDefaults runs below; otherwise the template would
    // take a type from the old world.
    Particle_TypeTable = NULL;
    Particle_nNumParticleTypes = 0;
    _BuildPools();
    particle_RegisterCardPreset();
    memset(&_MinimalGroup, 0, sizeof(_MinimalGroup));
    memset(&_MinimalMesh, 0, sizeof(_MinimalMesh));
    // One group and a nonzero bound make this a complete mesh for worldob_InitMesh;
    // _AttachCollisionOb falls back on it.
    _MinimalMesh.nGrpCount = 1;
    _MinimalMesh.pGrp = &_MinimalGroup;
    _MinimalMesh.Bound.fBoundRadius = 1.0f;
    particle_SetEZDefaults();
    particle_bPerFrameCallback = 0;
    particle_FreeVertices();
}

int particle_ModuleInit(void)
{
    particle_Reset();
    Particle_bInitialised = 1;
    return 1;
}

void particle_AttachTypes(ParticleType_t** table, uint32_t count)
{
    // The pools go first because live particles and emitters point at types of the table being
    // replaced.
    _BuildPools();
    particle_FreeVertices();
    // A null table or a zero count leaves both variables empty, so a count never stands without a
    // table.
    Particle_TypeTable = count ? table : NULL;
    Particle_nNumParticleTypes = table ? count : 0;
    particle_SetEZDefaults();
}

ParticleType_t* particle_FindById(uint32_t id)
{
    if (!Particle_bInitialised || !Particle_TypeTable)
        return NULL;
    // Empty slots in the table are skipped, and of several types with one id the lowest index
    // wins.
    for (uint32_t i = 0; i < Particle_nNumParticleTypes; i++)
        if (Particle_TypeTable[i] && Particle_TypeTable[i]->nId == id)
            return Particle_TypeTable[i];
    return NULL;
}

unsigned particle_CountLive(void)
{
    return _ActiveParticles.nCount;
}

Particle_t* particle_NextLive(Particle_t* p)
{
    return (Particle_t*)linklist_GetNext(&_ActiveParticles, p);
}

// Gives the particle a collision world object when its flags ask for one.
static void _AttachCollisionOb(Particle_t* p)
{
    // A pooled particle was just copied from its source record, so this drops any pointer copied
    // along; two particles must not release the same object.
    p->pCollisionWob = NULL;
    if (!(p->nFlags & 0x7) || !(p->nFlags & PARTICLE_FLAG_OB_COLLIDE))
        return;
    WorldOb_t* ob = (WorldOb_t*)linklist_RemoveTail(&_ParticleWobPool);
    if (!ob)
    {
        dbgprint_Printf("Particle: Unable to allocate WorldOb for object-to-object collision\n");
        // Only PARTICLE_COLLISION_OBS objects exist. Clearing the flag keeps it in step with the
        // null pointer, and the particle lives on without object collision.
        p->nFlags &= ~(uint32_t)PARTICLE_FLAG_OB_COLLIDE;
        return;
    }
    const ParticleType_t* t = p->pType;
    Mesh3d_t* mesh = &_MinimalMesh;
    // The mesh index is checked against nFrames, the length used for the type's frame lists; an
    // index out of range or an empty slot keeps the minimal mesh.
    if (t && t->ppMeshes && _Valid(t->nCollisionMesh, t->nFrames) && t->ppMeshes[t->nCollisionMesh])
        mesh = t->ppMeshes[t->nCollisionMesh];
    worldob_InitMesh(ob, mesh);
    // The back pointer leads from the world object to its particle; _ReleaseCollisionOb clears it
    // before the object returns to the pool.
    ob->pUserObject = p;
    p->pCollisionWob = ob;
}

static void _ReleaseCollisionOb(Particle_t* p)
{
    // The pointer is cleared after the release, so a second call does nothing and the object
    // cannot enter the pool twice.
    if (p->pCollisionWob)
    {
        p->pCollisionWob->pUserObject = NULL;
        linklist_AddTail(&_ParticleWobPool, p->pCollisionWob);
        p->pCollisionWob = NULL;
    }
}

// With pooled set the caller's record is only read and may be reused at once. Otherwise the record
// itself is linked, so it must stay in place until the particle is removed.
Particle_t* particle_Add(Particle_t* p, int pooled)
{
    // The walk copies at most PARTICLE_MAX_LIVE pointers: no particle is linked past that.
    if (!p || _ActiveParticles.nCount >= PARTICLE_MAX_LIVE)
        return NULL;
    Particle_t* r = p;
    if (pooled)
    {
        r = (Particle_t*)linklist_RemoveTail(&_ParticlePool);
        if (!r)
            return NULL;
        *r = *p;
        // Assigned rather than combined, so copied bits such as REMOVING or DEAD do not carry over
        // into the new life of the record.
        r->nInternal = PARTICLE_INTERNAL_POOLED;
    }
    else
        r->nInternal = 0;
    // The links came along with the copy and belong to some other position, or to none, so they
    // are cleared before the record is linked.
    r->Link.pPrevLink = r->Link.pNextLink = NULL;
    _AttachCollisionOb(r);
    r->fStartSize = r->fSize;
    r->fPixels = 0.0f;
    r->nRoll = 0;
    if (r->pType)
        r->fGravity = r->pType->fGravity;
    // New particles go to the head, so a walk of the live list meets the newest first.
    linklist_AddHead(&_ActiveParticles, r);
    return r;
}

// The type's work function, or NULL.
static ParticleFcn_t _TypeWork(const Particle_t* p)
{
    const ParticleType_t* t = p->pType;
    return t && _Valid(t->nWorkFcn, PARTICLE_WORK_FCNS) ? particle_WorkFunctionList[t->nWorkFcn].pFcn : NULL;
}

// Unlinks the particle, then asks its work function for consent. The type's function is asked
// first and pWorkFcn only when there is none, the same choice as in _WorkOne.
int particle_Remove(Particle_t* p)
{
    // A dead particle answers 1 without a second notice, which also keeps a pooled record from
    // being returned to its pool twice.
    if (!p || (p->nInternal & PARTICLE_INTERNAL_DEAD))
        return 1;
    // The notice is an ordinary call of the work function; this bit is how that function can tell
    // it from a frame's work.
    p->nInternal |= PARTICLE_INTERNAL_REMOVING;
    linklist_Remove(&_ActiveParticles, p);
    ParticleFcn_t notice = _TypeWork(p);
    if (!notice)
        notice = p->pWorkFcn;
    // A particle nobody is asked about is released: a refusal would keep it for good.
    int answer = notice ? notice(p) : 1;
    if (!(answer & 1))
    {
        // A refused particle goes back at the tail, not to its former place, and will be asked
        // again when something next wants it removed.
        p->nInternal &= (uint16_t)~PARTICLE_INTERNAL_REMOVING;
        linklist_AddTail(&_ActiveParticles, p);
        return 0;
    }
    // particle_Work may still hold this pointer in its copy of the list; the bit makes it pass
    // over the record.
    p->nInternal |= PARTICLE_INTERNAL_DEAD;
    _ReleaseCollisionOb(p);
    if (p->nInternal & PARTICLE_INTERNAL_POOLED)
        linklist_AddTail(&_ParticlePool, p);
    return 1;
}

Particle_t* particle_SpawnEZ(ParticleType_t* type, const Vec3_t* pos, const Vec3_t* vel)
{
    if (!type || !pos)
        return NULL;
    Particle_t p = Particle_EZParticle;
    p.pType = type;
    mtx3_Identity(&p.Orient.Rot);
    p.Orient.Pos = *pos;
    if (vel)
        p.Velocity = *vel;
    else
        vec3_Zero(&p.Velocity);
    orient_BuildXfm(&p.WorldXfm, &p.Orient);
    // Starts equal to the position, since the template's own value is the origin by default.
    p.LastWorldPos = *pos;
    return particle_Add(&p, 1);
}

// ---- Emitters ----

static uint16_t _Countdown(float rate)
{
    int n = xmath_Trunc(rate);
    // The clamp keeps the cast in range: -3.0 gives 0 and 70000.0 gives 65535 instead of a wrapped
    // count.
    return (uint16_t)(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n);
}

ParticleEmitter_t* particle_AddEmitter(ParticleEmitter_t* e, int pooled)
{
    if (!e)
        return NULL;
    ParticleEmitter_t* r = e;
    if (pooled)
    {
        r = (ParticleEmitter_t*)linklist_RemoveTail(&_ParticleEmitterPool);
        if (!r)
            return NULL;
        *r = *e;
        r->nInternal = PEMIT_INTERNAL_POOLED;
    }
    else
        r->nInternal = 0;
    r->Link.pPrevLink = r->Link.pNextLink = NULL;
    r->nEmitted = 0;
    r->nCountdown = _Countdown(r->fRate);
    linklist_AddTail(&_ActiveEmitters, r);
    return r;
}

int particle_RemoveEmitter(ParticleEmitter_t* e)
{
    if (!e)
        return 1;
    // Unlinked before the callback is asked, so during the notice the emitter is already off the
    // live list; a refusal links it again at the tail.
    linklist_Remove(&_ActiveEmitters, e);
    if (e->pCallback)
    {
        e->nInternal |= PEMIT_INTERNAL_REMOVING;
        if (!(e->pCallback(e) & 1))
        {
            e->nInternal &= (uint16_t)~PEMIT_INTERNAL_REMOVING;
            linklist_AddTail(&_ActiveEmitters, e);
            return 0;
        }
    }
    if (e->nInternal & PEMIT_INTERNAL_POOLED)
    {
        // Clears POOLED and REMOVING together, so the record lies in the pool without any
        // bookkeeping of its last use.
        e->nInternal = 0;
        linklist_AddTail(&_ParticleEmitterPool, e);
    }
    return 1;
}

// A unit direction in a cone of spread (fraction of a half turn) around +y, from two random angles.
static void _ConeDirection(Vec3_t* out, float spread)
{
    float s = spread * 32767.0f;
    // The pitch spreads evenly to both sides of zero: spread 1 gives s = 32767 and a pitch from
    // about -16383 to 16383, a quarter turn each way.
    int pitch = xmath_Trunc(xmath_RandomFloat() * s - s * 0.5f);
    int heading = xmath_Trunc(xmath_RandomFloat() * 65535.0f);
    float sp, cp, sh, ch;
    xmath_sincos(pitch & 0xFFFF, &sp, &cp);
    xmath_sincos(heading & 0xFFFF, &sh, &ch);
    vec3_Set(out, sp * ch, cp, sp * sh);
}

// The particles being emitted, one per emission in progress (an emitter's callback may emit from another):
// the emitter's current particle points at one while its callback runs, so they lie in the program's data
// rather than on the stack.
#define PARTICLE_EMIT_DEPTH 4
static Particle_t _aEmitting[PARTICLE_EMIT_DEPTH];
static int _nEmitDepth;

static int _Emit(ParticleEmitter_t* e, Particle_t& p);

int particle_Emit(ParticleEmitter_t* e)
{
    // At the depth limit the answer 1 also ends the burst in particle_WorkSingleEmitter, so
    // emitters that emit from each other cannot recurse without end.
    if (_nEmitDepth >= PARTICLE_EMIT_DEPTH)
        return 1;
    Particle_t& p = _aEmitting[_nEmitDepth++];
    // The slot still holds the last particle built at this depth, and _Emit does not set every
    // field.
    memset(&p, 0, sizeof(p));
    const int result = _Emit(e, p);
    _nEmitDepth--;
    return result;
}

// Makes the emitter's next particle in p and adds it to the live ones unless the callback refuses it.
static int _Emit(ParticleEmitter_t* e, Particle_t& p)
{
    e->pCurrent = &p;
    const ParticleType_t* t = e->pType;
    p.pType = e->pType;
    // The emitter's flags replace the type's defaults rather than adding to them.
    p.nFlags = (e->nFlags & PEMIT_FLAG_OWN_FLAGS) ? e->nParticleFlags : t ? t->nDefaultFlags : 0;
    int life = e->nLife;
    // A quarter of the life is kept and the rest drawn: life 40 gives 10 plus 0 to 29, so 10 to 39
    // frames.
    if (e->nFlags & PEMIT_FLAG_RANDOM_LIFE)
        life = (life >> 2) + xmath_Trunc(xmath_RandomFloat() * (float)life * 0.75f);
    p.nLife = (int16_t)life;
    p.nFrame = (e->nFlags & PEMIT_FLAG_RANDOM_FRAME) && t ? _RandomFrame(t->nFrames) : 0;
    p.nFramePeriod = (e->nFlags & PEMIT_FLAG_RANDOM_PERIOD)
                         ? (int16_t)xmath_Trunc(xmath_RandomFloat() * (float)e->nFramePeriod)
                         : e->nFramePeriod;
    const int sizes = e->nFlags & PEMIT_FLAG_RANDOM_SIZE, alphas = e->nFlags & PEMIT_FLAG_RANDOM_ALPHA;
    p.fSize = sizes ? _Randomise(e->fSize) : e->fSize;
    p.fSizeRate = sizes ? _Randomise(e->fSizeRate) : e->fSizeRate;
    p.fSize2 = sizes ? _Randomise(e->fSize2) : e->fSize2;
    p.fSize2Rate = sizes ? _Randomise(e->fSize2Rate) : e->fSize2Rate;
    p.fAlpha = alphas ? _Randomise(e->fAlpha) : e->fAlpha;
    p.fAlphaRate = alphas ? _Randomise(e->fAlphaRate) : e->fAlphaRate;
    p.fSpin = (e->nFlags & PEMIT_FLAG_RANDOM_SPIN) ? _Randomise(e->fSpin) : e->fSpin;
    p.pWorkFcn = e->pWorkFcn, p.pFrameFcn = e->pFrameFcn, p.pCollideFcn = e->pCollideFcn;
    p.pRefFrame = (e->nFlags & PEMIT_FLAG_REF_FRAME) ? e->pRefFrame : NULL;
    mtx3_Identity(&p.Orient.Rot);
    p.Orient.Pos = e->Pos;
    xfm_BuildXlatFromVec(&p.WorldXfm, &e->Pos);
    p.LastWorldPos = e->Pos;
    // The velocity: a cone around the emitter's axis.
    Vec3_t local, axis = e->Dir;
    _ConeDirection(&local, e->fSpread);
    Mtx3_t m;
    const Vec3_t zHint = {{0.0f, 0.0f, 1.0f}};
    // Turns the cone from +y onto Dir, with the hint settling the roll about it. With spread 0 the
    // local direction is (0, 1, 0), so the velocity is column 1 of m times the speed.
    mtx3_BuildFromYZVec(&m, &axis, &zHint);
    // The frame-period flag randomises the emission's speed as well as its frame period: one flag for both.
    float speed = (e->nFlags & PEMIT_FLAG_RANDOM_PERIOD) ? _Randomise(e->fSpeed) : e->fSpeed;
    for (int a = 0; a < 3; a++)
        p.Velocity.p[a] = (local.p[0] * m.m[a][0] + local.p[1] * m.m[a][1] + local.p[2] * m.m[a][2]) * speed;
    if (p.nFlags & PARTICLE_FLAG_SPIN)
    {
        Vec3_t spinAxis = e->SpinAxis;
        // Spread 2 lets the pitch run half a turn each way, so the axis can point in any
        // direction.
        if (e->nFlags & PEMIT_FLAG_RANDOM_AXIS)
            _ConeDirection(&spinAxis, 2.0f);
        else if (e->nFlags & PEMIT_FLAG_CROSS_AXIS)
            vec3_SafeUnit(vec3_Set(&spinAxis, p.Velocity.p[2], 0.0f, -p.Velocity.p[0]), 1.0f, 0.0f, 0.0f);
        vec3_CalcScale1(&p.AngularVelocity, &spinAxis, p.fSpin);
    }
    int result = 0;
    if (e->pCallback)
    {
        // The callback sees the finished particle through pCurrent and may still change it, as
        // particle_Add copies it only afterwards. Bit 0 refuses this particle and also stops the
        // rest of the burst.
        result = e->pCallback(e);
        if (result & 1)
        {
            e->pCurrent = NULL;
            return result;
        }
    }
    Particle_t* added = particle_Add(&p, 1);
    if (!added)
        result |= 1;
    e->nEmitted++;
    // From here pCurrent names the live record, no longer the scratch one, or is NULL when none
    // was free.
    e->pCurrent = added;
    return result;
}

// An emitter's one callback serves three calls: for a new particle, for removal with the REMOVING
// bit set, and once a frame with particle_bPerFrameCallback set.
int particle_WorkSingleEmitter(ParticleEmitter_t* e)
{
    // Without ALWAYS an emitter out of view stands still: it neither counts down, moves nor uses
    // up its limit.
    if (!(e->nFlags & PEMIT_FLAG_ALWAYS) && viewport_TestSphereVsFrustum(&e->Pos, 100.0f) == 255)
        return 0;
    int n = 0;
    if (e->nFlags & PEMIT_FLAG_RANDOM_EMIT)
    {
        // Here fRate is a threshold, not an interval: at 0.8 about one frame in five emits, and a
        // higher rate emits less often.
        if (xmath_RandomFloat() > e->fRate)
            n = (e->nFlags & PEMIT_FLAG_RANDOM_COUNT) ? xmath_Trunc(xmath_RandomFloat() * e->nCount)
                                                      : e->nCount;
    }
    else if (e->nCountdown > 0)
        e->nCountdown--;
    else
    {
        // The countdown passes through zero before emitting: rate 2 skips two frames and emits on
        // every third, rate 0 emits each frame.
        e->nCountdown = _Countdown(e->fRate);
        n = (e->nFlags & PEMIT_FLAG_RANDOM_COUNT) ? xmath_Trunc(xmath_RandomFloat() * e->nCount) : e->nCount;
    }
    // The burst leaves from the current position; the emitter moves only afterwards.
    for (int i = 0; i < n; i++)
        if (particle_Emit(e) & 1)
            break;
    if (e->nFlags & PEMIT_FLAG_FALL)
        e->Vel.p[1] -= e->fGravity;
    vec3_Add(&e->Pos, &e->Vel);
    int result = 0;
    if (e->nFlags & PEMIT_FLAG_LIMIT)
    {
        if (e->nFlags & PEMIT_FLAG_LIMIT_FRAMES)
        {
            e->nLimit = (int16_t)(e->nLimit - Particle_nDeltaFrames);
            if (e->nLimit <= 0)
                result = 1;
        }
        else if (e->nEmitted >= e->nLimit)
            result = 1;
    }
    if ((e->nFlags & PEMIT_FLAG_ALWAYS) && e->pCallback)
    {
        particle_bPerFrameCallback = 1;
        result |= e->pCallback(e);
        particle_bPerFrameCallback = 0;
    }
    return result;
}

void particle_WorkEmitterList(ParticleEmitter_t* emitters, int count)
{
    if (!Particle_bInitialised || !emitters)
        return;
    // The answers are dropped: these records are a plain array and not links of the live list, so
    // a finished one is not unlinked here.
    for (int i = 0; i < count; i++)
        particle_WorkSingleEmitter(&emitters[i]);
}

void particle_WorkEmitters(void)
{
    for (void *e = linklist_GetHead(&_ActiveEmitters), *next; e; e = next)
    {
        // Read before the work, because removal puts the record on another list and its link no
        // longer leads onward.
        next = linklist_GetNext(&_ActiveEmitters, e);
        if (particle_WorkSingleEmitter((ParticleEmitter_t*)e) & 1)
            particle_RemoveEmitter((ParticleEmitter_t*)e);
    }
}

// ---- The frame ----

// Steps the animation frame; 1 when a ping-pong particle that dies at the end reached it.
static int _StepFrame(Particle_t* p)
{
    const int n = p->pType ? p->pType->nFrames : 0;
    if (p->nFlags & PARTICLE_FLAG_RANDOM_FRAME)
        p->nFrame = _RandomFrame(n);
    else if (p->nFlags & PARTICLE_FLAG_PINGPONG)
    {
        // Both end frames show for two steps: three frames run 0, 1, 2, 2, 1, 0, 0, 1.
        if (p->nInternal & PARTICLE_INTERNAL_BACKWARD)
        {
            if (--p->nFrame <= -1)
            {
                p->nFrame = 0;
                p->nInternal &= (uint16_t)~PARTICLE_INTERNAL_BACKWARD;
            }
        }
        else if (++p->nFrame >= n)
        {
            if (p->nFlags & PARTICLE_FLAG_PINGPONG_DIE)
                return 1;
            p->nFrame = (int16_t)(n > 0 ? n - 1 : 0);
            p->nInternal |= PARTICLE_INTERNAL_BACKWARD;
        }
    }
    else if (++p->nFrame >= n)
        p->nFrame = 0;
    return 0;
}

// One particle's frame; 1 when it is to be removed.
static int _WorkOne(Particle_t* p)
{
    const ParticleType_t* t = p->pType;
    // Collision comes first, so a particle that dies on a hit is neither worked nor drawn this
    // frame.
    if (t && _Valid(t->nCollideFcn, PARTICLE_COLLIDE_FCNS) &&
        (particle_CollideFunctionList[t->nCollideFcn].pFcn(p) & 1))
        return 1;
    ParticleFcn_t work = _TypeWork(p);
    if (!work)
        work = p->pWorkFcn;
    if (work && (work(p) & 1))
        return 1;
    // The frame indexes both lists, so it is checked here, after the work function had its chance
    // to change it. A type without frames also skips pFrameFcn.
    if (t && t->nFrames > 0 && _Valid(p->nFrame, t->nFrames))
    {
        int r = 0;
        if (_Valid(t->nDrawMeshFcn, PARTICLE_DRAW_MESH_FCNS) && t->ppMeshes && t->ppMeshes[p->nFrame])
            r |= particle_DrawMeshFunctionList[t->nDrawMeshFcn].pFcn(p);
        if (_Valid(t->nDrawCardFcn, PARTICLE_DRAW_CARD_FCNS) && t->ppCardTextures &&
            t->ppCardTextures[p->nFrame])
            r |= particle_DrawCardFunctionList[t->nDrawCardFcn].pFcn(p);
        if (p->pFrameFcn)
            r |= p->pFrameFcn(p);
        // Only bit 0 removes: PARTICLE_NOT_DRAWN is 4, so a card that was merely not drawn lives
        // on.
        if (r & 1)
            return 1;
    }
    if (p->nLife != PARTICLE_LIFE_ENDLESS)
    {
        int life = p->nLife - Particle_nDeltaFrames;
        // The clamp at -1 keeps a large step from wrapping or landing on the endless value. If
        // removal is refused the life stays below zero, and the next frame asks again.
        p->nLife = (int16_t)(life < -1 ? -1 : life);
        // Zero still counts as alive: life 1 with a step of 1 gives 0 on the first frame and
        // removal on the second.
        if (life < 0)
            return 1;
    }
    p->nFrameTimer = (int16_t)(p->nFrameTimer + Particle_nDeltaFrames);
    if (p->nFrameTimer >= p->nFramePeriod)
    {
        p->nFrameTimer = 0;
        return _StepFrame(p);
    }
    return 0;
}

void particle_Work(void)
{
    if (!Particle_bInitialised || !Xfm_pStackTop)
        return;
    // Stored before anything runs, since the emitter limits, lives and frame timers of this frame
    // all subtract or add it.
    Particle_nDeltaFrames = (int)Gameloop_nDeltaFrames;
    Particle_nFrameCounter++;
    particle_WorkTrails();
    // Emitters run before the list is copied, so their new particles are worked and drawn in this
    // same frame.
    particle_WorkEmitters();
    unsigned n = 0;
    // The list is copied because work functions and notices may add, remove or move particles,
    // which would upset a walk along the links.
    for (void* p = linklist_GetHead(&_ActiveParticles); p && n < PARTICLE_MAX_LIVE;
         p = linklist_GetNext(&_ActiveParticles, p))
        _apWalk[n++] = (Particle_t*)p;
    for (unsigned i = 0; i < n; i++)
    {
        Particle_t* p = _apWalk[i];
        if (p->nInternal & PARTICLE_INTERNAL_DEAD)
            continue;
        if (_WorkOne(p))
            particle_Remove(p);
    }
    // Cleared after the walk, so the pixel count of the next frame starts from zero before its
    // first card is drawn.
    Particle_fFramePixels = 0.0f;
}
