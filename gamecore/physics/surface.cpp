// Surface types: the table, its reading and the particles tires throw up.
//
// Surface types: the 40-entry table with its default and track groups read from tagged records, skid
// textures, the spawn formulas and the particles tires throw up.
#include "gamecore/physics/surface.h"

#include "gamecore/physics/physics.h"
#include "vornt/engine3d/collide.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/world.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#define SURFACE_UNUSED_NAME "Unused"
#define SURFACE_FFB_DEFAULT 1.0f
#define SURFACE_TIRE_CONTACT 0xA0000000u // tire flags: on the ground with its primary or secondary sphere
#define SURFACE_TIRE_MIRRORED 0x800      // tire flag: the spray angle is turned the other way
#define SURFACE_PARTICLE_FLAGS 0x40030   // drag, gravity, translucent card
#define SURFACE_SPRAY_ANGLE 8192.0f      // 16-bit angle units per unit of spray (45 degrees)
#define SURFACE_MIN_ALPHA 20.0f          // a fainter particle is removed
#define SURFACE_DIAG_PERIOD 32           // frames between two reports of a missing particle type

static Surface_t _SurfaceTable[SURFACE_NUM_TYPES];
char surface_CurrentTrackSpecificFile[12];
int Surface_nDefaultCount, Surface_nTrackCount;
static int _nGroup;     // 0 default, 1 track
static int _nHandedOut; // records the tagged-record reader took during the current read
static Surface_t* _pGroupEnd;

// clang-format off
#define _SURF_F32(key, field) {key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(Surface_t, field)}
#define _SURF_INT(key, store, field) {key, GAMETAG_TYPE_INT, store, 0, offsetof(Surface_t, field)}
#define _SURF_STR(key, size, field) {key, GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, size, offsetof(Surface_t, field)}
#define _SURF_PARAM(P, key, k, field) \
    _SURF_F32(P key, aSpawn[k].field.fBase), _SURF_STR(P key "_FORMULA", SURFACE_FORMULA_LEN, aSpawn[k].field.szFormula)
#define _SURF_PARAM16(P, key, k, field) \
    _SURF_INT(P key, GAMETAG_STORE_S16, aSpawn[k].field.nBase), \
    _SURF_STR(P key "_FORMULA", SURFACE_FORMULA_LEN, aSpawn[k].field.szFormula)
#define _SURF_SPAWN(P, k) \
    _SURF_INT(P "TYPE", GAMETAG_STORE_U16, aSpawn[k].nType), \
    _SURF_INT(P "TYPEID", GAMETAG_STORE_U32, aSpawn[k].nTypeId), \
    _SURF_INT(P "FLAGS", GAMETAG_STORE_U8, aSpawn[k].nFlags), \
    _SURF_INT(P "DIRECTION", GAMETAG_STORE_U8, aSpawn[k].nDirection), \
    _SURF_PARAM(P, "OUTWARD_SPRAY", k, OutwardSpray), \
    _SURF_PARAM(P, "UPWARD_PUSH", k, UpwardPush), \
    _SURF_PARAM(P, "OUTWARD_PUSH", k, OutwardPush), \
    _SURF_PARAM(P, "VOLUME", k, Volume), \
    _SURF_PARAM(P, "SIZE", k, Size), \
    _SURF_PARAM(P, "DELTA_SIZE", k, DeltaSize), \
    _SURF_PARAM(P, "ALPHA", k, Alpha), \
    _SURF_PARAM(P, "DELTA_ALPHA", k, DeltaAlpha), \
    _SURF_PARAM(P, "TURBULENCE", k, Turbulence), \
    _SURF_PARAM(P, "GRAVITY_DELTA", k, GravityDelta), \
    _SURF_PARAM(P, "GRAVITY_LIMIT", k, GravityLimit), \
    _SURF_PARAM16(P, "FRAME_ADVANCE", k, FrameAdvance), \
    _SURF_PARAM16(P, "LIFESPAN", k, Lifespan), \
    _SURF_F32(P "COLOR_OVERRIDE_R", aSpawn[k].afColor[0]), \
    _SURF_F32(P "COLOR_OVERRIDE_G", aSpawn[k].afColor[1]), \
    _SURF_F32(P "COLOR_OVERRIDE_B", aSpawn[k].afColor[2])
#define _SURF_SOUND(P, field) \
    _SURF_INT(P "_ID", GAMETAG_STORE_U32, field.nId), \
    _SURF_INT(P "_VOL", GAMETAG_STORE_U8, field.nVol), \
    _SURF_INT(P "_PITCH", GAMETAG_STORE_U8, field.nPitch), \
    _SURF_INT(P "_PRIORITY", GAMETAG_STORE_U8, field.nPriority), \
    _SURF_INT(P "_DELTA_VOL", GAMETAG_STORE_U8, field.nDeltaVol), \
    _SURF_INT(P "_DELTA_PITCH", GAMETAG_STORE_U8, field.nDeltaPitch)
#define _SURF_IMPACT(P, j) \
    _SURF_INT(P "_ID", GAMETAG_STORE_U32, aImpact[j].nId), \
    _SURF_INT(P "_VOL", GAMETAG_STORE_U8, aImpact[j].nVol), \
    _SURF_INT(P "_PITCH", GAMETAG_STORE_U8, aImpact[j].nPitch), \
    _SURF_INT(P "_PRIORITY", GAMETAG_STORE_U8, aImpact[j].nPriority), \
    _SURF_F32(P "_ARGUMENT", aImpact[j].fArgument)

const GameTagTemplateField_t Surface_aReadWriteTemplate[] = {
    _SURF_INT("FLAGS", GAMETAG_STORE_U32, nFlags),
    _SURF_F32("PEAK_FRICTION", fPeakFriction),
    _SURF_F32("SLIP_FRICTION", fSlipFriction),
    _SURF_F32("RESISTANCE", fResistance),
    _SURF_F32("BOOSTER_PATCH", fBoosterPatch),
    _SURF_F32("BOOSTER_MAX_VEL", fBoosterMaxVel),
    _SURF_F32("ANTI_GRAVITY", fAntiGravity),
    _SURF_F32("GRAVITY_RESTORE", fGravityRestore),
    _SURF_F32("FFB_WHEEL_SCALE", fFfbWheelScale),
    _SURF_F32("SLIDE_DRAG", fSlideDrag),
    _SURF_F32("MIN_CRASH_SPEED", fMinCrashSpeed),
    _SURF_F32("DIRT_SPRAY_SCALE", fDirtSprayScale),
    _SURF_SPAWN("SPAWN_PARTICLE_", 0),
    _SURF_SPAWN("SPAWN1_PARTICLE_", 1),
    _SURF_SPAWN("SPAWN2_PARTICLE_", 2),
    _SURF_SPAWN("SPAWN3_PARTICLE_", 3),
    _SURF_SOUND("SOUND", Sound),
    _SURF_SOUND("SLIDE_SOUND", SlideSound),
    _SURF_SOUND("SKID_SOUND", SkidSound),
    _SURF_SOUND("PEELOUT_SOUND", PeeloutSound),
    _SURF_F32("SLIDE_MIN_SLIDE", fSlideMinSlide),
    _SURF_F32("SLIDE_MIN_SPEED", fSlideMinSpeed),
    _SURF_F32("SLIDE_MAX_SLIDE", fSlideMaxSlide),
    _SURF_F32("SLIDE_OO_SLIDE_RANGE", fSlideOoSlideRange),
    _SURF_F32("SKID_MIN_SLIDE", fSkidMinSlide),
    _SURF_F32("SKID_MIN_SPEED", fSkidMinSpeed),
    _SURF_F32("SKID_OO_SKID_RANGE", fSkidOoSkidRange),
    _SURF_F32("PEELOUT_MIN_PEELOUT", fPeeloutMinPeelout),
    _SURF_SOUND("SCRAPE_SOUND", ScrapeSound),
    _SURF_IMPACT("IMPACT0_SOUND", 0),
    _SURF_IMPACT("IMPACT1_SOUND", 1),
    _SURF_IMPACT("IMPACT2_SOUND", 2),
    _SURF_IMPACT("IMPACT3_SOUND", 3),
    _SURF_STR("SKID_TEXTURE_NAME", SURFACE_SKID_NAME_LEN, Skid.szTextureName),
    _SURF_INT("SKID_FLAGS", GAMETAG_STORE_U32, Skid.nFlags),
    _SURF_F32("SKID_TEXTPERFEET", Skid.fTextPerFeet),
    _SURF_F32("SKID_X_SCALE", Skid.fXScale),
    _SURF_F32("SKID_BASE_ALPHA", Skid.fBaseAlpha),
    _SURF_F32("SKID_FADE_FACTOR", Skid.fFadeFactor),
    _SURF_F32("SKID_FADE_MIN", Skid.fFadeMin),
    _SURF_F32("SKID_FADE_KILL", Skid.fFadeKill),
    {"", 0, 0, 0, 0},
};
// clang-format on

static_assert(sizeof(SurfaceSpawn_t) == 176, "a spawn slot is 176 bytes");
static_assert(offsetof(SurfaceSpawn_t, FrameAdvance) == 144 && offsetof(SurfaceSpawn_t, Lifespan) == 154 &&
                  offsetof(SurfaceSpawn_t, afColor) == 164,
              "the slot's 16-bit parameters and colours keep their places");
static_assert(offsetof(Surface_t, aSpawn) == 88 && offsetof(Surface_t, Skid) == 968 &&
                  sizeof(Surface_t) == 1012,
              "a surface record keeps its layout");

int surface_ModuleInit(void)
{
    surface_Reset();
    return 1;
}

void surface_Reset(void)
{
    memset(_SurfaceTable, 0, sizeof _SurfaceTable);
    Surface_nDefaultCount = Surface_nTrackCount = 0;
    surface_CurrentTrackSpecificFile[0] = '\0';
    collide_SetSpecialCollisionTypeStart(SURFACE_NUM_TYPES);
    surface_SetSurfaceGroup(0);
    surface_LoadTrackSurfaces(SURFACE_DEFAULT_FILE);
    surface_SetSurfaceGroup(1);
}

void surface_SetSurfaceGroup(int group)
{
    _nGroup = group == 1 ? 1 : 0;
}

int surface_LoadTrack(char letter)
{
    char name[] = SURFACE_DEFAULT_FILE;
    name[1] = letter;
    surface_SetSurfaceGroup(1);
    surface_LoadTrackSurfaces(name);
    surface_LoadSkidTextures();
    return 1;
}

// The tagged-record reader's next record: the group's records in order, none once its 20 are used.
static void* _NextSurface(void* current)
{
    Surface_t* next = (Surface_t*)current + 1;
    _nHandedOut++;
    return next < _pGroupEnd ? next : NULL;
}

// The group's record before a read: every field cleared, so that nothing of an earlier read stays, the
// name "Unused", the wheel force scale 1 and each slot naming no particle type by index.
static void _Preset(Surface_t* s)
{
    memset(s, 0, sizeof *s);
    strcpy(s->szName, SURFACE_UNUSED_NAME);
    s->fFfbWheelScale = SURFACE_FFB_DEFAULT;
    for (int k = 0; k < SURFACE_NUM_SPAWNS; k++)
        s->aSpawn[k].nType = SURFACE_SPAWN_NO_TYPE;
}

// Slots that name their particle type by its index in the attached world's table name it by its id.
static void _ConvertParticleTypes(void)
{
    for (int i = 0; i < SURFACE_NUM_TYPES; i++)
        for (int k = 0; k < SURFACE_NUM_SPAWNS; k++)
        {
            SurfaceSpawn_t* slot = &_SurfaceTable[i].aSpawn[k];
            if (World_ppParticleTypes && slot->nType < World_nParticleTypes)
            {
                slot->nTypeId = ((const ParticleType_t*)World_ppParticleTypes[slot->nType])->nId;
                slot->nType = SURFACE_SPAWN_NO_TYPE;
            }
        }
}

// The values the drive step scales forces, gravity and speed limits with, and the ranges it stays finite in:
// far wider than any ground, not so wide that a step's forces overflow.
typedef struct
{
    size_t nOffset;
    float fLow, fHigh;
} _SurfaceRange_t;
static const _SurfaceRange_t _aPhysicsRanges[] = {
    {offsetof(Surface_t, fPeakFriction), 0.0f, 16.0f},
    {offsetof(Surface_t, fSlipFriction), 0.0f, 16.0f},
    {offsetof(Surface_t, fResistance), 0.0f, 1.0f},
    {offsetof(Surface_t, fBoosterPatch), -16.0f, 16.0f},
    {offsetof(Surface_t, fBoosterMaxVel), -1000.0f, 1000.0f},
    {offsetof(Surface_t, fAntiGravity), -16.0f, 16.0f},
    {offsetof(Surface_t, fGravityRestore), -16.0f, 16.0f},
    {offsetof(Surface_t, fSlideDrag), -16.0f, 16.0f},
};

int surface_IsUsable(const Surface_t* s)
{
    for (const GameTagTemplateField_t* row = Surface_aReadWriteTemplate; row->szName[0]; row++)
        if (row->nType == GAMETAG_TYPE_FLOAT)
        {
            float f;
            memcpy(&f, (const char*)s + row->nOffset, sizeof f);
            if (!std::isfinite(f))
                return 0;
        }
    for (const _SurfaceRange_t& range : _aPhysicsRanges)
    {
        float f;
        memcpy(&f, (const char*)s + range.nOffset, sizeof f);
        if (f < range.fLow || f > range.fHigh)
            return 0;
    }
    const float r = s->fResistance;
    return r < 1.0f && r * s->fSlipFriction < 1.0f;
}

// Records of the read the physics cannot use take the preset again: a bad record of the archive must not
// turn a linked race's trucks to NaN.
static void _RefuseUnusable(Surface_t* first, int count, const char* name)
{
    for (int i = 0; i < count && i < SURFACE_GROUP_SIZE; i++)
        if (!surface_IsUsable(&first[i]))
        {
            dbgprint_Printf("Surface: record %d of %s refused: a value the physics cannot use\n", i,
                            name ? name : "(none)");
            _Preset(&first[i]);
        }
}

int surface_LoadTrackSurfaces(const char* name)
{
    Surface_t* first = &_SurfaceTable[_nGroup * SURFACE_GROUP_SIZE];
    if (_nGroup == 1)
    {
        strncpy(surface_CurrentTrackSpecificFile, name ? name : "",
                sizeof surface_CurrentTrackSpecificFile - 1);
        surface_CurrentTrackSpecificFile[sizeof surface_CurrentTrackSpecificFile - 1] = '\0';
        Surface_nTrackCount = 0;
    }
    for (int i = 0; i < SURFACE_GROUP_SIZE; i++)
        _Preset(&first[i]);
    _pGroupEnd = first + SURFACE_GROUP_SIZE;
    _nHandedOut = 0;
    int rc = gametag_ReadGameTagFile(name, Surface_aReadWriteTemplate, first, _NextSurface);
    if (rc != GAMETAG_OK)
        dbgprint_Printf("Surface: %s read with result %d\n", name ? name : "(none)", rc);
    _RefuseUnusable(first, SURFACE_GROUP_SIZE, name);
    if (_nGroup == 1)
        Surface_nTrackCount = SURFACE_GROUP_SIZE + _nHandedOut;
    else
        Surface_nDefaultCount = _nHandedOut;
    _ConvertParticleTypes();
    return 1;
}

// Loads the skid texture a record names; its name is read within its field.
static void _LoadSkid(Surface_t* s)
{
    char name[SURFACE_SKID_NAME_LEN + 1];
    memcpy(name, s->Skid.szTextureName, SURFACE_SKID_NAME_LEN);
    name[SURFACE_SKID_NAME_LEN] = '\0';
    if (name[0])
        s->Skid.pTexture = (TexDef_t*)obsys_Load(name);
}

void surface_LoadSkidTextures(void)
{
    for (int i = 0; i < SURFACE_NUM_TYPES; i++)
        _SurfaceTable[i].Skid.pTexture = NULL;
    for (int i = 0; i < Surface_nDefaultCount && i < SURFACE_GROUP_SIZE; i++)
        _LoadSkid(&_SurfaceTable[i]);
    for (int i = SURFACE_GROUP_SIZE; i < Surface_nTrackCount && i < SURFACE_NUM_TYPES; i++)
        _LoadSkid(&_SurfaceTable[i]);
}

Surface_t* surface_GetSurface(int n)
{
    // Surface types come from collision triangles of the archive: one outside the table names none.
    if (n < 0 || n >= SURFACE_NUM_TYPES)
        return NULL;
    return &_SurfaceTable[n];
}

SurfaceSkid_t* surface_GetSkidType(int n)
{
    Surface_t* s = surface_GetSurface(n);
    return s && s->Skid.pTexture ? &s->Skid : NULL;
}

// ---- Spawn formulas ----

// A formula operand for the tire's surface particles.
static float _Operand(char c, const PhysicsCar_t* car, int tire)
{
    if (c >= '1' && c <= '9')
        return (float)(c - '0');
    if (c == 'r')
        return xmath_RandomFloat();
    if (!car || tire < 0 || tire >= PHYSICS_NUM_TIRES)
        return 0.0f;
    const PhysicsTire_t* t = &car->aTire[tire];
    switch (c)
    {
        case 'p':
            return fabsf(t->fSideSlip);
        case 'l':
            return t->fLongSlip;
        case 'g':
            return t->fSlipState;
        case 's':
            return t->fGroundSpeed;
        default: // 'v'
            return car->fUnitSpeed;
    }
}

float surface_EvaluateFormula(const char* formula, float base, const PhysicsCar_t* car, int tire)
{
    float acc = base;
    int sign = 0, invert = 0, oneMinus = 0;
    // A field of 8 bytes: read no further even when it holds no terminator.
    for (int i = 0; i < SURFACE_FORMULA_LEN && formula[i]; i++)
    {
        char c = formula[i];
        if (c == '+' || c == '-')
        {
            sign = c == '+' ? 1 : -1;
            continue;
        }
        if (c == 'i' || c == 'o')
        {
            (c == 'i' ? invert : oneMinus) = 1;
            continue;
        }
        if (!((c >= '1' && c <= '9') || strchr("plgsvr", c)))
            continue;
        float x = _Operand(c, car, tire);
        if (invert)
            x = 1.0f / (x + 0.00000001f);
        if (oneMinus)
            x = fmaxf(0.0f, 1.0f - x);
        invert = oneMinus = 0;
        if (sign)
            acc += (float)sign * x;
        else
            acc *= x;
        sign = 0;
    }
    return acc;
}

// ---- Particles ----

// A float truncated toward zero into lo..hi; NaN gives 0.
static int _Trunc(float f, int lo, int hi)
{
    if (!(f == f))
        return 0;
    if (f <= (float)lo)
        return lo;
    if (f >= (float)hi)
        return hi;
    return (int)f;
}

static float _Eval(const SurfaceParam_t* param, const PhysicsCar_t* car, int tire)
{
    return surface_EvaluateFormula(param->szFormula, param->fBase, car, tire);
}

static const Vec3_t* _Axis(const Mtx3_t* m, int row)
{
    return (const Vec3_t*)m->m[row];
}

// One particle of the slot: its size, alpha, velocity, frames and place at the tire's contact.
static void _SpawnOne(Particle_t* p, const SurfaceSpawn_t* slot, const PhysicsCar_t* car, int tire)
{
    const PhysicsTire_t* t = &car->aTire[tire];
    const Mtx3_t* frame = &t->GroundFrame;
    p->fSize = _Eval(&slot->Size, car, tire);
    p->fSizeRate = _Eval(&slot->DeltaSize, car, tire);
    p->fAlpha = _Eval(&slot->Alpha, car, tire);
    p->fAlphaRate = _Eval(&slot->DeltaAlpha, car, tire);

    Vec3_t v;
    vec3_CalcScale1(&v, _Axis(frame, 1), _Eval(&slot->UpwardPush, car, tire) + 0.5f);
    p->nFrame = (int16_t)_Trunc(xmath_RandomFloat() * (float)(p->pType->nFrames - 1), 0, INT16_MAX);
    float advance =
        surface_EvaluateFormula(slot->FrameAdvance.szFormula, (float)slot->FrameAdvance.nBase, car, tire);
    p->nFramePeriod = (int16_t)(_Trunc(advance, INT16_MIN, INT16_MAX - 1) + 1);
    int spray = _Trunc(_Eval(&slot->OutwardSpray, car, tire) * SURFACE_SPRAY_ANGLE, -0x10000, 0x10000);
    float outward = _Eval(&slot->OutwardPush, car, tire);
    p->fGravityDelta = _Eval(&slot->GravityDelta, car, tire);
    p->fGravityLimit = _Eval(&slot->GravityLimit, car, tire);
    p->fTurbulence = _Eval(&slot->Turbulence, car, tire);

    Vec3_t push;
    switch (slot->nDirection)
    {
        case 0:
            vec3_Add(&v, vec3_CalcScale1(&push, &t->TravelDir_WS, outward));
            break;
        case 1:
            v.p[0] -= outward * car->VelDir.p[0];
            v.p[2] -= outward * car->VelDir.p[1];
            break;
        case 2:
            vec3_Sub(&v, vec3_CalcScale1(&push, _Axis(frame, 2), outward));
            break;
        default:
            break;
    }
    if (slot->nFlags & SURFACE_SPAWN_JITTER)
        for (int k = 0; k < 3; k++)
            v.p[k] += xmath_RandomSignedFloat() * outward * 0.1f;

    Mtx3_t turn;
    mtx3_SO_BuildRotY(&turn, (t->nFlags & SURFACE_TIRE_MIRRORED) ? -spray : spray);
    Vec3_t turned, local;
    mtx3_Multi3x3TimesVec3(&turned, &turn, &v);
    mtx3_MultiTranspose3x3TimesVec3(&local, frame, &turned);
    if (local.p[1] < p->fSizeRate)
        local.p[1] = p->fSizeRate;
    mtx3_Multi3x3TimesVec3(&p->Velocity, frame, &local);

    float d = 0.75f * (p->fSize + p->fSizeRate);
    const Vec3_t* c = &t->ContactPos_WS;
    vec3_Set(&p->Orient.Pos, c->p[0] - d * _Axis(frame, 2)->p[0], c->p[1] + d * _Axis(frame, 1)->p[1],
             c->p[2] - d * _Axis(frame, 2)->p[2]);
    particle_Add(p, 1);
}

void surface_SpawnParticlesFromPhysicsCar(PhysicsCar_t* car, int tire, int mask)
{
    if (!car || tire < 0 || tire >= PHYSICS_NUM_TIRES)
        return;
    const PhysicsTire_t* t = &car->aTire[tire];
    // A racing tyre rides its secondary sphere on most frames (the race's collision pass lifts the truck off
    // its primary spheres' contact, and the ground pass after it finds them clear): either sphere's contact
    // is the ground, with its point, normal and surface, as the skid marks take it.
    if (!(t->nFlags & SURFACE_TIRE_CONTACT))
        return;
    Surface_t* s = surface_GetSurface(t->nSurface);
    if (!s)
        return;
    Particle_t p;
    memset(&p, 0, sizeof p);
    for (int k = 0; k < SURFACE_NUM_SPAWNS; k++)
    {
        SurfaceSpawn_t* slot = &s->aSpawn[k];
        if (!(mask & (1 << k)) || !(slot->nFlags & SURFACE_SPAWN_ON) || (slot->nFlags & SURFACE_SPAWN_OFF))
            continue;
        ParticleType_t* type = particle_FindById(slot->nTypeId);
        if (!type)
        {
            if (Gameloop_nFrameCounter % SURFACE_DIAG_PERIOD == 0)
                dbgprint_Printf("Surface: Particle type not found\n");
            continue;
        }
        p.pType = type;
        p.nFlags = SURFACE_PARTICLE_FLAGS;
        if (slot->nFlags & SURFACE_SPAWN_COLOR)
        {
            p.nFlags |= PARTICLE_FLAG_OWN_COLOR;
            memcpy(p.afColor, slot->afColor, sizeof p.afColor);
        }
        p.nLife = slot->Lifespan.nBase;
        p.pWorkFcn = surface_ParticleWork;
        p.pUserData = slot;
        // The pool holds no more than this many particles; a formula asking for more gets that many.
        int count = _Trunc(_Eval(&slot->Volume, car, tire) + 0.5f, 0, SURFACE_MAX_SPAWN);
        for (int i = 0; i < count; i++)
            _SpawnOne(&p, slot, car, tire);
    }
}

int surface_ParticleWork(Particle_t* p)
{
    if ((p->nInternal & PARTICLE_INTERNAL_REMOVING) || p->fAlpha < SURFACE_MIN_ALPHA)
        return 1;
    const SurfaceSpawn_t* slot = (const SurfaceSpawn_t*)p->pUserData;
    if (slot && (slot->nFlags & SURFACE_SPAWN_TURBULENCE))
        for (int k = 0; k < 3; k++)
            p->Orient.Pos.p[k] += p->fTurbulence * xmath_RandomSignedFloat();
    if (p->fGravityDelta != 0.0f)
    {
        p->fGravity += p->fGravityDelta;
        if ((p->fGravityDelta > 0.0f && p->fGravity > p->fGravityLimit) ||
            (p->fGravityDelta < 0.0f && p->fGravity < p->fGravityLimit))
        {
            p->fGravity = p->fGravityLimit;
            p->fGravityDelta = 0.0f;
        }
    }
    return 0;
}
