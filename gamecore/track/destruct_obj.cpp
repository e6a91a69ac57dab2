// Destructible free objects: their bodies, shocks, liberation, death and drawing.
//
// Destructible free objects: pooled records, the rigid body of the parts still carried, shocks through the
// part tree, liberation of a part as a new object, death after enough hits, gravity per sphere and drawing.
#include "gamecore/track/destruct.h"

#include "gamecore/physics/surface.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/worldcoll.h"

#include <cmath>
#include <cstring>

// clang-format off
// An object of the handler matrix (class 0) at collision level 2, so that the trucks (level 5 and 4) strike it.
//                                          flags id  class group level arg impulse restitution spin
static const CollClass_t _DestructSysCollInfo = { 0,    0,  0,    255,  2,    0,  0.75f,  0.05f,      0.05f };
// clang-format on

#define _SPEED_WOBBLE 3.0f
// Share of the angular momentum that one ground contact takes away at friction 1; destruct_Collide
// scales it by the surface's friction.
#define _FRICTION_SPIN 0.25f
// Starts each mass sum, so a new body's mass is above zero even with no part present. It is also
// the bound a remaining mass must exceed before destruct_LiberateSection writes it back to the
// body.
#define _MIN_MASS 0.01f
// Floor for the sum of sphere radii before it is inverted; an object with no usable sphere would
// otherwise divide by zero.
#define _MIN_WEIGHT 1e-20f

// State of the generator in _Random. Setting it to the same value repeats the same sequence of
// particle directions and speeds.
uint32_t Destruct_nRandom = 0x5EED1234u;

// The three pools are taken from separately, so one object's record, state and body may sit at
// different indices. They are tied together by pointers: the state's pRecord, and the record's
// Wob.pUserObject and Wob.pMotion.
static ActsysDynamic_t _aObj[DESTRUCT_POOL_SIZE];
static DestructState_t _aState[DESTRUCT_POOL_SIZE];
static Motion_t _aBody[DESTRUCT_POOL_SIZE];
static uint8_t _abObjUsed[DESTRUCT_POOL_SIZE], _abStateUsed[DESTRUCT_POOL_SIZE],
    _abBodyUsed[DESTRUCT_POOL_SIZE];

// Only the used marks are cleared. Nothing is unlinked from the world or the actor system here, so
// no object from the pools may still be in use when this runs.
void destruct_ResetPools(void)
{
    memset(_abObjUsed, 0, sizeof _abObjUsed);
    memset(_abStateUsed, 0, sizeof _abStateUsed);
    memset(_abBodyUsed, 0, sizeof _abBodyUsed);
}

// The first free index of a pool, taken; -1 when it is empty.
static int _Take(uint8_t* used)
{
    for (int i = 0; i < DESTRUCT_POOL_SIZE; i++)
        if (!used[i])
        {
            used[i] = 1;
            return i;
        }
    return -1;
}

static float _Random(void)
{
    // The multiplication and addition wrap modulo 2^32. Dropping the low 8 bits leaves 24, which a
    // float holds exactly, so the result runs from 0 to 16777215/16777216 and never reaches 1.
    Destruct_nRandom = Destruct_nRandom * 1664525u + 1013904223u;
    return (float)(Destruct_nRandom >> 8) * (1.0f / 16777216.0f);
}

static uint32_t _Bit(int part)
{
    // A part index must lie in 0 to 31, since the masks are 32 bits wide and a larger or negative
    // shift is undefined. Callers check the range first.
    return 1u << part;
}

// A part's centre in its object's frame (the top part's centre at the origin).
static void _PartInFrame(const DestructState_t* st, int part, Vec3_t* out)
{
    // Both centres are in the mesh's own coordinates. With a part's centre at height 5 and the top
    // part's at 2, the part lies at height 3 in the object's frame.
    const DestructPart_t* p = &st->pType->aPart[part];
    const DestructPart_t* top = &st->pType->aPart[st->nTop];
    for (int c = 0; c < 3; c++)
        out->p[c] = p->Centre.p[c] - top->Centre.p[c];
}

void destruct_PartWorldPos(const DestructState_t* st, int part, Vec3_t* out)
{
    // This works because the record's pose holds the world position of the top part's centre, not
    // of the mesh origin. The present mask is not tested, so a part that has just broken off can
    // still be located.
    Vec3_t local;
    _PartInFrame(st, part, &local);
    orient_TransformModelPointToWorldspace(out, &local, &st->pRecord->Wob.Orient);
}

// The part a sphere id names, or -1.
static int _SpherePart(const DestructType_t* t, uint32_t id)
{
    return id < DESTRUCT_MAX_SPHERE_IDS && t->anSpherePart[id] != DESTRUCT_NO_PART ? t->anSpherePart[id] : -1;
}

// Takes the three records, sums the mass and sphere box of the parts present, then sets up the
// body and callbacks. The pose must be placed at the top part's centre. The object is linked
// nowhere yet; the caller does that. Returns NULL for a bad top index or when a pool is empty.
ActsysDynamic_t* destruct_CreateFreeObject(DestructType_t* type, int top, const Orient_t* pose,
                                           uint32_t present, uint32_t damaged, float mass)
{
    if (!type || top < 0 || top >= type->nParts)
        return NULL;
    // All three are taken before any check, so the failure branch must give back whichever
    // succeeded; an index of 0 or more marks those.
    const int o = _Take(_abObjUsed), s = _Take(_abStateUsed), b = _Take(_abBodyUsed);
    if (o < 0 || s < 0 || b < 0)
    {
        Destruct_pfnPrint(o < 0   ? "Destruct: Failed to allocate new DWOB\n"
                          : s < 0 ? "Destruct: Failed to alloc instance data\n"
                                  : "Destruct: Failed to alloc motion data\n");
        if (o >= 0)
            _abObjUsed[o] = 0;
        if (s >= 0)
            _abStateUsed[s] = 0;
        if (b >= 0)
            _abBodyUsed[b] = 0;
        return NULL;
    }
    ActsysDynamic_t* d = &_aObj[o];
    DestructState_t* st = &_aState[s];
    Motion_t* body = &_aBody[b];
    memset(d, 0, sizeof *d);
    memset(st, 0, sizeof *st);
    st->pType = type;
    st->nTop = (uint16_t)top;
    // The mask limits the object to what hangs below its top part, so a caller that wants
    // everything can pass all ones.
    st->nPresent = present & type->aPart[top].nDownMask;
    st->nDamaged = damaged;
    st->fMass = mass;
    st->pRecord = d;
    // Parts of mass 2 and 3 give a body mass of 5.01, the extra 0.01 being the starting value.
    float summed = _MIN_MASS, weight = 0.0f;
    Vec3_t lo = {{0, 0, 0}}, hi = {{0, 0, 0}};
    int any = 0;
    for (int i = 0; i < type->nParts; i++)
        if (st->nPresent & _Bit(i))
            summed += type->aPart[i].fMass;
    const CollSphereList_t* spheres = type->pSpheres;
    const Vec3_t* topCentre = &type->aPart[top].Centre;
    for (uint32_t i = 0; spheres && i < spheres->nCollSphereArrayCount; i++)
    {
        const CollSphere_t* sp = &spheres->pCollSphereArray[i];
        const int part = _SpherePart(type, sp->nId);
        if (part < 0 || !(st->nPresent & _Bit(part)))
            continue;
        // The radii are the weights by which destruct_Work spreads gravity. Radii of 1 and 3 sum
        // to 4, giving those spheres a quarter and three quarters of the weight.
        weight += sp->fRadius;
        for (int c = 0; c < 3; c++)
        {
            const float v = sp->Center.p[c] - topCentre->p[c];
            // The first sphere sets both corners whatever its sign, because the zeros they start
            // with are not a measured point. The box spans sphere centres only; radii do not widen
            // it.
            lo.p[c] = any && lo.p[c] < v ? lo.p[c] : v;
            hi.p[c] = any && hi.p[c] > v ? hi.p[c] : v;
        }
        any = 1;
    }
    st->fBodyMass = summed;
    st->fOOWeight = 1.0f / (weight > _MIN_WEIGHT ? weight : _MIN_WEIGHT);
    WorldOb_t* ob = &d->Wob;
    worldob_Init(ob);
    ob->Orient = *pose;
    ob->fScale = 1.0f;
    ob->pMesh = type->pMesh;
    float extent = 0.0f;
    for (int c = 0; c < 3; c++)
    {
        // Centre and extent are taken before a thin edge is widened below. An axis from -1 to 3
        // gives centre 1 and extent 4.
        ob->ModelBoundCenter.p[c] = (lo.p[c] + hi.p[c]) / 2.0f;
        extent = std::fmax(extent, hi.p[c] - lo.p[c]);
        // A box of no size still gets a body: half a foot about the middle.
        if (hi.p[c] - lo.p[c] < 1.0f)
            lo.p[c] -= 0.5f, hi.p[c] += 0.5f;
    }
    // The whole longest edge serves as the radius, with a floor of 1. Half the diagonal of a box
    // is at most 0.87 of its longest edge, so every sphere centre counted lies inside.
    ob->fModelBoundRadius = extent > 1.0f ? extent : 1.0f;
    Mtx3_t tensor;
    // The caller's mass scales only this inertia term; the body's own mass is the sum over the
    // parts. A sum of 5 and a mass of 2 give a term of 5.
    const float term = summed * mass * 0.5f;
    motion_ComputeInertiaTensorForBox(&tensor, &lo, &hi, term, term);
    motion_InitializeBody(body, &ob->Orient, &tensor, summed, 0, DESTRUCT_GRAVITY);
    // Gravity is switched off in the body because destruct_Work applies the weight itself, sphere
    // by sphere.
    body->nFlags |= MOTION_NO_GRAVITY;
    ob->pMotion = body;
    ob->nFlags &= ~(uint32_t)WORLDOB_FLAG_NO_BODY;
    // Work, drawing and collision all find the state through this pointer, and treat a null one as
    // an object that has none.
    ob->pUserObject = st;
    ob->pDrawFcn = destruct_Draw;
    ob->pWorkFcn = destruct_Work;
    d->Head.nState = ACTSYS_STATE_IMMEDIATE;
    // A negative sector means the record is not in the actor system; destruct_Work tests for it
    // before calling actsys_Remove.
    d->Head.nSector = -1;
    d->nCountdown = ACTSYS_NO_COUNTDOWN;
    return d;
}

// Gives an object's three records back to their pools.
static void _Release(ActsysDynamic_t* d, DestructState_t* st)
{
    // The pool index is recovered by subtracting the array's start, so only records taken from
    // these pools may be passed. Wob.pMotion must still point at the object's body.
    if (st)
        _abStateUsed[st - _aState] = 0;
    if (d->Wob.pMotion)
        _abBodyUsed[d->Wob.pMotion - _aBody] = 0;
    _abObjUsed[d - _aObj] = 0;
}

// Splits the part and what it still carries off into a new object. Every test and the creation
// come before the first change to the old object, so a NULL return leaves it as it was.
ActsysDynamic_t* destruct_LiberateSection(DestructState_t* st, int part)
{
    const DestructType_t* t = st->pType;
    // The top part cannot leave its own object, and a part without a parent has nothing to break
    // from. The range tests stand before the table reads they protect.
    if (part == st->nTop || part < 0 || part >= t->nParts || t->aPart[part].nParent < 0 ||
        !(st->nPresent & _Bit(part)))
        return NULL;
    Vec3_t pos;
    destruct_PartWorldPos(st, part, &pos);
    // The sector is looked up before anything is taken from the pools, so a part outside the world
    // costs no records.
    WorldSector_t* sector = World_pSectors ? world_FindSectorContainingPoint(NULL, pos.p[0], pos.p[2]) : NULL;
    if (!sector)
        return NULL;
    const int parent = t->aPart[part].nParent;
    const uint32_t down = t->aPart[part].nDownMask;
    // The new object keeps the old rotation, but its origin moves to the centre of the part, which
    // is now the top of its own tree.
    Orient_t pose = st->pRecord->Wob.Orient;
    pose.Pos = pos;
    ActsysDynamic_t* n =
        destruct_CreateFreeObject(st->pType, part, &pose, down & st->nPresent,
                                  _Bit(part) | _Bit(parent) | (down & st->nDamaged), st->fMass);
    if (!n)
        return NULL; // the part stays where it was, the object unchanged
    // The parent now shows its broken mesh. The present bits are cleared only after the new object
    // has copied them; parts lost earlier are already gone from the mask, so they are not created
    // twice.
    st->nDamaged |= _Bit(parent);
    st->nPresent &= ~down;
    DestructState_t* ns = (DestructState_t*)n->Wob.pUserObject;
    n->Head.nType = st->pRecord->Head.nType;
    n->Head.nActivation = DESTRUCT_ACTIVITY;
    n->Wob.nUserId = st->pRecord->Wob.nUserId;
    // Liberated pieces work at once, unlike placed objects, which rest until struck.
    n->Wob.nFlags &= ~(uint32_t)WORLDOB_FLAG_NO_WORK;
    // The piece leaves with the velocity its place had.
    Motion_t* old = st->pRecord->Wob.pMotion;
    if (old)
    {
        Vec3_t v;
        // A part away from the centre of a spinning body moves differently from the body itself,
        // so the velocity is taken at the part's place. The spin is passed on unchanged.
        motion_ComputeWorldPointVelocityInWorldspace(&v, old, &pos);
        motion_SetInitialConditions(n->Wob.pMotion, &v, &old->AngularVelocity_WS);
    }
    if (World_pSectors)
        actsys_Add(n, (int)(sector - World_pSectors));
    // The piece's mass includes its own 0.01. An object of 5.01 that loses a part of mass 2 gives
    // up 2.01 and keeps 3.00.
    st->fBodyMass -= ns->fBodyMass;
    if (old && st->fBodyMass > _MIN_MASS)
    {
        // The mass and its reciprocal must change together. The test above keeps a remainder near
        // or below zero from being inverted.
        old->fMass = st->fBodyMass;
        old->fOOMass = 1.0f / st->fBodyMass;
    }
    return n;
}

static void _Spawn(const DestructState_t* st, const DestructPart_t* p, float s)
{
    if (!p->pParticleType)
        return;
    // Condition 0 gives the full number at the break threshold; 1 and 2 grow with the shock above
    // 0.05 and 0.5. A shock of 0.25 with 10 particles under condition 1 gives 2 + 1 = 3. Any other
    // condition gives none.
    int count = 0;
    if (p->nSpawnConditions == 0)
        count = s >= p->fSeparationThreshold ? p->nNumParticles : 0;
    else if (p->nSpawnConditions == 1 && s > 0.05f)
        count = (int)(s * p->nNumParticles) + 1;
    else if (p->nSpawnConditions == 2 && s > 0.5f)
        count = (int)(s * p->nNumParticles) + 1;
    count = count > 255 ? 255 : count;
    Vec3_t at;
    destruct_PartWorldPos(st, p->nIndex, &at);
    for (int i = 0; i < count; i++)
    {
        // One angle turns in the x-z plane and the other tilts toward y, so the vector's length
        // equals the speed. At a shock of 0.5 the speed runs from 1 to just under 2.5.
        const int a = (int)(_Random() * 65536.0f), e = (int)(_Random() * 65536.0f);
        const float speed = 1.0f + _SPEED_WOBBLE * s * _Random();
        Vec3_t v = {
            {xmath_cos(a) * xmath_cos(e) * speed, xmath_sin(e) * speed, xmath_sin(a) * xmath_cos(e) * speed}};
        Particle_t* pt = particle_SpawnEZ(p->pParticleType, &at, &v);
        if (pt)
            pt->fSizeRate = p->fParticleSizeDelta, pt->fAlpha = p->fParticleSizeAlpha;
    }
}

// A part of the object shocked: a part other than the top breaks off at its threshold; its particles.
static void _ShockPart(DestructState_t* st, int part, float s)
{
    // An earlier step of the same hit may have carried this part away with a part above it, so
    // presence is tested again here.
    if (!(st->nPresent & _Bit(part)))
        return;
    const DestructPart_t* p = &st->pType->aPart[part];
    // The outcome of the liberation is not needed: if it fails the part stays on, and the
    // particles appear in both cases.
    if (part != st->nTop && s >= p->fSeparationThreshold)
        destruct_LiberateSection(st, part);
    _Spawn(st, p, s);
}

// Down from a part: every child takes the shock divided among the children, level by level.
static void _ShockDown(DestructState_t* st, int part, float s)
{
    const HNode_t* node = &st->pType->aPart[part].Node;
    // The count is capped to keep the index within the reciprocal table. It is the type's count,
    // so children already lost still use up their share: 0.6 over three children is 0.2 each, even
    // if one is gone.
    const int n = node->nChildren <= DESTRUCT_MAX_CHILDREN ? node->nChildren : DESTRUCT_MAX_CHILDREN;
    const float share = s * Destruct_afReciprocal[n];
    for (const HNode_t* c = node->pFirstChild; c; c = c->pNext)
    {
        // The cast from node to part relies on Node being the first member of DestructPart_t.
        const int child = ((const DestructPart_t*)c)->nIndex;
        _ShockPart(st, child, share);
        // A child that has just broken off took its branch along, so the shock does not follow it.
        if (st->nPresent & _Bit(child))
            _ShockDown(st, child, share);
    }
}

// Spreads one shock of strength s through the object and counts it toward death. The object may
// lose parts on the way, and can be marked dead, but its records stay valid until destruct_Work
// runs.
void destruct_Hit(DestructState_t* st, int part, float s)
{
    const DestructType_t* t = st->pType;
    if (part < 0 || part >= t->nParts || !(st->nPresent & _Bit(part)))
        return;
    const DestructPart_t* p = &t->aPart[part];
    // 1. The part struck breaks off at its own threshold, and shows its particles either way.
    _ShockPart(st, part, s);
    // 2. The shock runs up to the top with its strength, then down the tree shared among the children.
    int at = part;
    // The climb uses the type's parent links, which stay intact when the struck part has left. The
    // step limit ends the loop should the links not lead to this object's top part.
    for (int steps = 0; at != st->nTop && steps < DESTRUCT_MAX_PARTS; steps++)
    {
        at = t->aPart[at].nParent;
        if (at < 0)
            break;
        if (at != part)
            _ShockPart(st, at, s);
    }
    // When the top itself was struck the loop above does not run and the shock goes straight down.
    // A climb that ended without a parent leaves -1, which fails the first test before _Bit sees
    // it.
    if (at == st->nTop && (st->nPresent & _Bit(at)))
        _ShockDown(st, at, s);
    // 3. A strong hit counts toward death.
    if (s >= p->fKillStrength)
    {
        st->nHits++;
        // Hits are counted per object, while the limit belongs to the part struck; a negative
        // limit never kills. With a limit of 3, the third strong hit sets the flag. Removal waits
        // for destruct_Work, because destruct_Collide still uses the body after this returns.
        if (p->nCollisionsUntilDie >= 0 && st->nHits >= p->nCollisionsUntilDie)
            st->nFlags |= DESTRUCT_FLAG_DEAD;
    }
}

// Makes a resting destructible live: work on, terrain collisions on.
static void _Wake(WorldOb_t* ob)
{
    // The terrain flag was left off for a resting object in destruct_ImmdToDynamic; without it a
    // woken object would not be tested against the ground.
    ob->nFlags &= ~(uint32_t)WORLDOB_FLAG_NO_WORK;
    if (ob->pWorldColl)
        ob->pWorldColl->nFlags |= WORLDCOLL_FLAG_TERRAIN;
}

// Handles contacts with objects and, when other is null, with the terrain, where arg is the
// surface type. It finds the touched part, shocks it, and adds ground friction.
int destruct_Collide(WorldColl_t* self, WorldColl_t* other, Vec3_t* point, Vec3_t* normal, Vec3_t* push,
                     int arg)
{
    (void)push;
    WorldOb_t* ob = self ? self->pWorldOb : NULL;
    DestructState_t* st = ob ? (DestructState_t*)ob->pUserObject : NULL;
    if (!st || !self->pTransformedCollSphereList)
        return 0;
    int part = -1;
    const uint32_t count = self->pCollSphereList ? self->pCollSphereList->nCollSphereArrayCount : 0;
    // The transformed copies keep the order of the source list, so one index serves both. Only the
    // first touched sphere that names a part is used.
    for (uint32_t i = 0; i < count && part < 0; i++)
        if (self->pTransformedCollSphereList[i].nFlags & COLLSPHERE_FLAG_TOUCHED)
            part = _SpherePart(st->pType, self->pTransformedCollSphereList[i].nId);
    if (part < 0)
        return 0;
    Vec3_t va, vb = {{0, 0, 0}};
    worldcoll_ComputeWorldPointVelocityInWorldspace_FeetPerSecond(&va, self, point);
    if (other)
        worldcoll_ComputeWorldPointVelocityInWorldspace_FeetPerSecond(&vb, other, point);
    float rel = 0.0f;
    for (int c = 0; c < 3; c++)
        rel += (va.p[c] - vb.p[c]) * normal->p[c];
    // The sign is dropped, so the strength does not depend on which way the normal points. Against
    // terrain the other velocity is zero.
    const float s = std::fabs(rel) * DESTRUCT_STRENGTH_SCALE;
    // Waking comes before the hit, since a death mark takes effect only when the object's work
    // runs. Touching the terrain does not wake a resting object.
    if (other)
        _Wake(ob);
    destruct_Hit(st, part, s);
    Motion_t* body = ob->pMotion;
    if (!other && body)
    {
        // Ground friction against the slide, and the spin slowed.
        const Surface_t* surf = surface_GetSurface(arg);
        // A surface that is absent or has a friction that is not finite counts as frictionless, so
        // it neither drags nor slows the spin.
        const float f = surf && std::isfinite(surf->fSlipFriction) ? surf->fSlipFriction : 0.0f;
        Vec3_t slide;
        float along = 0.0f;
        for (int c = 0; c < 3; c++)
            along += va.p[c] * normal->p[c];
        float len2 = 0.0f;
        for (int c = 0; c < 3; c++)
        {
            // Removing the part along the unit normal leaves the slide: a velocity of (3, -4, 0)
            // on flat ground leaves (3, 0, 0).
            slide.p[c] = va.p[c] - along * normal->p[c];
            len2 += slide.p[c] * slide.p[c];
        }
        if (len2 > 1e-12f)
        {
            // Dividing by the slide's length makes the force depend on mass, gravity and friction
            // but not on speed. With a negative DESTRUCT_GRAVITY the factor is negative, so the
            // force points against the slide.
            const float k = -body->fMass * -DESTRUCT_GRAVITY * f / std::sqrt(len2);
            for (int c = 0; c < 3; c++)
                slide.p[c] *= k;
            motion_ApplyForceInWorldspace(body, point, &slide);
        }
        for (int c = 0; c < 3; c++)
            body->AngularMomentum_WS.p[c] *= 1.0f - _FRICTION_SPIN * f;
    }
    // gamecoll_WorldCollObjectToTerrainHandler stops at -1, so 0 lets its usual bounce and push
    // follow.
    return 0;
}

// The world-space spheres, one copy per sphere in the type's order (a touched copy names its sphere by its
// place); the sphere of a part the object no longer carries gets a copy that reaches nothing.
static int _TransformSpheres(WorldOb_t* ob, CollSphereList_t* spheres, CollSphere_t* out)
{
    const DestructState_t* st = (const DestructState_t*)ob->pUserObject;
    const uint32_t n = st && spheres ? spheres->nCollSphereArrayCount : 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const CollSphere_t* sp = &spheres->pCollSphereArray[i];
        const int part = _SpherePart(st->pType, sp->nId);
        out[i] = *sp;
        // The copy starts untouched; a mark carried over from the source would make
        // destruct_Collide pick the wrong part.
        out[i].nFlags &= (uint16_t)~COLLSPHERE_FLAG_TOUCHED;
        if (part < 0 || !(st->nPresent & _Bit(part)))
        {
            out[i].fRadius = COLLSPHERE_NO_REACH;
            out[i].Center = ob->Orient.Pos;
            continue;
        }
        Vec3_t local;
        for (int c = 0; c < 3; c++)
            local.p[c] = sp->Center.p[c] - st->pType->aPart[st->nTop].Centre.p[c];
        orient_TransformModelPointToWorldspace(&out[i].Center, &local, &ob->Orient);
    }
    return (int)n;
}

// ---- Object type 7 ----

void destruct_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    // The whole of args is the table index here, whereas destruct_instToImmdFunc uses only its low
    // 8 bits.
    if (!instance || instance->args >= (uint32_t)Destruct_nCountPartmapEntries)
    {
        Destruct_pfnPrint("Invalid destructible object descriptor table index (worldob args)");
        // Not in the world yet, so it is kept out of sight rather than unlinked.
        if (ob)
            ob->nFlags |= WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_NO_DRAW;
        return;
    }
    destruct_PreprocessMesh(instance->mesh, pPartMapFileList[instance->args]);
}

ActsysImmd_t* destruct_instToImmdFunc(WorldInstance_t* instance)
{
    if (!instance || (instance->args & 0xFF) >= (uint32_t)Destruct_nCountPartmapEntries)
    {
        Destruct_pfnPrint("Invalid destructible object descriptor table index (worldob 'args')");
        return NULL;
    }
    DestructType_t* type = destruct_PreprocessMesh(instance->mesh, pPartMapFileList[instance->args & 0xFF]);
    if (!type || type->nRoot == DESTRUCT_NO_PART)
        return NULL;
    Orient_t pose;
    orient_BuildRotYXZ(&pose, instance->angle_y, instance->angle_x, instance->angle_z);
    pose.Pos = instance->pos;
    Vec3_t rootAt;
    // The instance is placed by its mesh origin, the object by its root's centre. Unrotated at
    // (10, 0, 0) with a root centre of (0, 2, 0), the pose moves to (10, 2, 0).
    orient_TransformModelPointToWorldspace(&rootAt, &type->aPart[type->nRoot].Centre, &pose);
    pose.Pos = rootAt;
    // A mass that is zero, negative or not finite becomes 1.
    const float mass = std::isfinite(instance->mass) && instance->mass > 0.0f ? instance->mass : 1.0f;
    ActsysDynamic_t* d = destruct_CreateFreeObject(type, type->nRoot, &pose, 0xFFFFFFFFu, 0, mass);
    if (!d)
        return NULL;
    d->Head.pInstance = instance;
    d->Head.nType = (int16_t)instance->id;
    d->Head.nActivation = (uint16_t)(instance->args2 | DESTRUCT_ACTIVITY);
    d->Wob.pInstance = instance;
    d->Wob.nUserId = instance->id;
    d->Wob.nUserArg = instance->args;
    d->Wob.nFlags |= WORLDOB_FLAG_NO_WORK; // at rest until something strikes it
    return (ActsysImmd_t*)d;
}

// Turns the same record dynamic without a copy, gives it collision where possible and adds it to
// its sector. Outside every sector it returns NULL with the record unchanged.
ActsysDynamic_t* destruct_ImmdToDynamic(ActsysImmd_t* immediate)
{
    ActsysDynamic_t* d = (ActsysDynamic_t*)immediate;
    DestructState_t* st = d ? (DestructState_t*)d->Wob.pUserObject : NULL;
    if (!st)
        return NULL;
    WorldOb_t* ob = &d->Wob;
    WorldSector_t* sector = world_FindSectorContainingPoint(NULL, ob->Orient.Pos.p[0], ob->Orient.Pos.p[2]);
    if (!sector)
        return NULL;
    d->Head.nState = ACTSYS_STATE_DYNAMIC;
    ob->nFlags |= WORLDOB_FLAG_ACTIVATION;
    // Collides only once the world collision system is set up (its list rooted), as the game's collisions
    // do at every launch.
    if (!ob->pWorldColl && st->pType->pSpheres && worldcoll_LinkRoot.nStructOffset == WORLDCOLL_LINK_OFFSET)
    {
        // Without a collision record the object still enters the world, only without collisions.
        WorldColl_t* wc = worldcoll_Alloc(1);
        if (wc)
        {
            syscoll_Init(&st->SysColl, &_DestructSysCollInfo, destruct_Collide, NULL);
            // These links are set after syscoll_Init and before worldcoll_Init receives the
            // record.
            st->SysColl.pWorldColl = wc;
            st->SysColl.pUser = st;
            const int flags =
                WORLDCOLL_FLAG_OBJECTS | ((ob->nFlags & WORLDOB_FLAG_NO_WORK) ? 0 : WORLDCOLL_FLAG_TERRAIN);
            worldcoll_Init(wc, ob, st->pType->pSpheres, _TransformSpheres, flags, &st->SysColl);
            worldcoll_Add(wc);
        }
    }
    worldob_Add(ob, sector);
    return d;
}

ActsysImmd_t* destruct_DynamicToImmd(ActsysDynamic_t* dynamic)
{
    // No immediate object is handed back; the record stays dynamic and only has its countdown set.
    if (dynamic)
        dynamic->nCountdown = DESTRUCT_COUNTDOWN;
    return NULL;
}

void destruct_Work(WorldOb_t* ob)
{
    DestructState_t* st = (DestructState_t*)ob->pUserObject;
    if (!st)
        return;
    if (st->nFlags & DESTRUCT_FLAG_DEAD)
    {
        // The record is read first because the pointer to the state is cleared below, before both
        // are released.
        ActsysDynamic_t* d = st->pRecord;
        if (d->Head.nSector >= 0)
            actsys_Remove(d);
        // Only destruct_ImmdToDynamic adds the object to the world, and it sets this state, so
        // other states have nothing to delete.
        if ((d->Head.nState & ACTSYS_STATE_MASK) == ACTSYS_STATE_DYNAMIC)
            worldob_Delete(ob);
        ob->nFlags |= WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_AT_REST;
        ob->pWorkFcn = NULL;
        ob->pUserObject = NULL;
        // Release comes last: once the marks are cleared the next creation may reuse the slots,
        // and ob itself lies inside the released record.
        _Release(d, st);
        return;
    }
    Motion_t* body = ob->pMotion;
    const CollSphereList_t* spheres = st->pType->pSpheres;
    if (!body || !spheres)
        return;
    const float weight = body->fMass * DESTRUCT_GRAVITY;
    for (uint32_t i = 0; i < spheres->nCollSphereArrayCount; i++)
    {
        const CollSphere_t* sp = &spheres->pCollSphereArray[i];
        const int part = _SpherePart(st->pType, sp->nId);
        if (part < 0 || !(st->nPresent & _Bit(part)))
            continue;
        Vec3_t local, at;
        for (int c = 0; c < 3; c++)
            local.p[c] = sp->Center.p[c] - st->pType->aPart[st->nTop].Centre.p[c];
        orient_TransformModelPointToWorldspace(&at, &local, &ob->Orient);
        // Each sphere pulls at its own place in proportion to its radius, so an uneven object also
        // turns. Spheres of lost parts are skipped and add no weight.
        Vec3_t force = {{0.0f, weight * sp->fRadius * st->fOOWeight, 0.0f}};
        motion_ApplyForceInWorldspace(body, &at, &force);
    }
}

// Draws a part and every part below it that the object still carries.
static void _DrawPart(const DestructState_t* st, int part)
{
    const DestructPart_t* p = &st->pType->aPart[part];
    if (st->nPresent & _Bit(part))
    {
        Mesh3d_t* mesh = (st->nDamaged & _Bit(part)) ? p->pDamaged : p->pIntact;
        if (mesh)
        {
            // The offset is measured from the object's frame, not the parent's, so it is popped
            // before the children are drawn. Leaving it pushed would add the offsets up.
            Vec3_t local;
            _PartInFrame(st, part, &local);
            Xfm_t x;
            xfm_Identity(&x);
            xfm_Push(xfm_BuildXlatFromVec(&x, &local));
            mesh3d_DrawWithLod(mesh, MESH3D_ALL_PLANES, 1, 0);
            xfm_Pop();
        }
    }
    // The walk goes on below an absent part too; each part's own present bit decides whether it is
    // drawn.
    for (const HNode_t* c = p->Node.pFirstChild; c; c = c->pNext)
        _DrawPart(st, ((const DestructPart_t*)c)->nIndex);
}

void destruct_Draw(WorldOb_t* ob)
{
    const DestructState_t* st = (const DestructState_t*)ob->pUserObject;
    if (!st)
    {
        // Static scenery of a destructible's mesh: drawn as the engine draws any object.
        Destruct_pfnPrint("Worldob has no destructible object instance data\n");
        if (ob->pMesh)
            mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1,
                               (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
        return;
    }
    // The parts push their offsets onto the transform stack, so there must be one to build on.
    if (!Xfm_pStackTop)
        return;
    _DrawPart(st, st->nTop);
}

void destruct_GeneralWork(void) {}
