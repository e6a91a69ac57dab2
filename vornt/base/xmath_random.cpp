// The random generators, including the one that linked cabinets keep in step.
//
// The random generators: plain, synchronised between linked cabinets, and the two combo generators.
// Their sequences are part of what linked cabinets agree on: change no step or mapping.
#include "vornt/base/xmath.h"

// State of a combo generator: the X * Y product sequence, the multiply-with-carry word Z and the last
// product.
typedef struct ComboState_s
{
    uint32_t nX;
    uint32_t nY;
    uint32_t nZ;
    uint32_t nV;
} ComboState_t;

static uint32_t _nRandomState;
static uint32_t _nSyncState;
static ComboState_t _Combo;    // front end and track content
static ComboState_t _ComboCAI; // computer drivers only

// 20 random bits scaled into [0, 1).
static float _UnitFloat(uint32_t r)
{
    return (float)(r >> 12) * (1.0f / 1048576.0f);
}

// The top 20 bits taken as signed, scaled into [-1, 1).
static float _SignedFloat(uint32_t r)
{
    return (float)((int32_t)r >> 12) * (1.0f / 524288.0f);
}

// The low 16 bits scaled into [0, n); the 32-bit product wraps for n > 65536.
static int _Choice(uint32_t r, int n)
{
    return (int)(((uint32_t)n * (r & 0xFFFFu)) >> 16);
}

static int _Range(float f, int lo, int hi)
{
    return lo + xmath_Trunc(f * (float)(hi - lo + 1));
}

static void _ComboSeed(ComboState_t* c, uint32_t seed)
{
    c->nX = 8u * seed + 3u;
    c->nY = 2u * seed + 1u;
    c->nZ = seed | 1u;
}

static uint32_t _ComboStep(ComboState_t* c)
{
    uint32_t v = c->nX * c->nY;
    c->nX = c->nY;
    c->nY = v;
    c->nZ = 30903u * (c->nZ & 0xFFFFu) + (c->nZ >> 16);
    c->nV = v;
    return c->nZ + v;
}

// One step of the synchronised generator's underlying 15-bit sequence.
static uint32_t _SyncStep(uint32_t v)
{
    return ((214013u * v + 0x269EC3u) >> 16) & 0x7FFFu;
}

int xmath_ModuleInit(void)
{
    seed_rand_combo(XMATH_START_SEED);
    _nRandomState = XMATH_START_SEED;
    _nSyncState = XMATH_START_SEED;
    xmath_SeedRandomCombo(XMATH_COMBO_START_SEED);
    return 1;
}

uint32_t xmath_RandomInt(void)
{
    _nRandomState = 5u * _nRandomState + 1u;
    return _nRandomState;
}

float xmath_RandomFloat(void)
{
    return _UnitFloat(xmath_RandomInt());
}

float xmath_RandomSignedFloat(void)
{
    return _SignedFloat(xmath_RandomInt());
}

int xmath_RandomChoice(int n)
{
    return _Choice(xmath_RandomInt(), n);
}

int xmath_RandomRange(int lo, int hi)
{
    return _Range(xmath_RandomFloat(), lo, hi);
}

uint32_t xmath_sync_Seed(uint32_t seed)
{
    uint32_t old = _nSyncState;
    _nSyncState = seed;
    return old;
}

uint32_t xmath_sync_RandomInt(void)
{
    uint32_t r1 = _SyncStep(_nSyncState);
    uint32_t r2 = _SyncStep(r1);
    uint32_t r3 = _SyncStep(r2);
    _nSyncState = r3;
    return (r2 << 30) | (r1 << 15) | r3;
}

float xmath_sync_RandomFloat(void)
{
    return _UnitFloat(xmath_sync_RandomInt());
}

float xmath_sync_RandomSignedFloat(void)
{
    return _SignedFloat(xmath_sync_RandomInt());
}

int xmath_sync_RandomChoice(int n)
{
    return _Choice(xmath_sync_RandomInt(), n);
}

void xmath_SeedRandomCombo(uint32_t seed)
{
    _ComboSeed(&_Combo, seed);
}

uint32_t xmath_RandomCombo(void)
{
    return _ComboStep(&_Combo);
}

float xmath_RandomComboFloat(void)
{
    return _UnitFloat(xmath_RandomCombo());
}

int xmath_RandomComboRange(int lo, int hi)
{
    return _Range(xmath_RandomComboFloat(), lo, hi);
}

void seed_rand_combo(uint32_t seed)
{
    _ComboSeed(&_ComboCAI, seed);
}

uint32_t rand_combo(void)
{
    return _ComboStep(&_ComboCAI);
}

float xmath_RandomFloatCAI(void)
{
    return _UnitFloat(rand_combo());
}
