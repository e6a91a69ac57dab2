// The engine's math base: geometry types, table trigonometry, square root and random generators.
//
// Engine math base: the geometry value types, table trigonometry on 16-bit angles, square root and the
// random generators (plain, synchronised between linked cabinets, and two combo generators).
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Geometry value types. y is up, distances are in feet; x right, z forward (a left-handed frame).
typedef struct Vec3_s
{
    float p[3];
} Vec3_t;

// A point or direction on the track plane: p[0] is world x, p[1] is world z.
typedef struct Vec2_s
{
    float p[2];
} Vec2_t;

typedef struct XZ_s
{
    float x;
    float z;
} XZ_t;

// Row-major; each row is one local axis (X, Y, Z) expressed in the parent frame.
typedef struct Mtx3_s
{
    float m[3][3];
} Mtx3_t;

// Vector part p[0..2], scalar part p[3]. As a rotator: unit axis in p[0..2], angle in radians in p[3].
typedef struct Quat_s
{
    float p[4];
} Quat_t;

// A pose: model space to world is Rot applied (local to world), then Pos added.
typedef struct Orient_s
{
    Vec3_t Pos;
    Mtx3_t Rot;
} Orient_t;

// Angles are plain ints whose low 16 bits count 0x10000 units a turn (0x4000 = 90 degrees).
#define XMATH_RADIANS_TO_ANGLE 10430.378f
#define XMATH_SINTBL_SIZE 4097
#define XMATH_ATANTBL_SIZE 129

// sin(i * pi / 8192) for i = 0..4096: a quarter wave in steps of four angle units.
extern const float sintbl[XMATH_SINTBL_SIZE];
// atan(i / 128) in angle units, rounded to whole units, i = 0..128.
extern const float Xmath_afAtanTable[XMATH_ATANTBL_SIZE];

// Float to int truncating toward zero as the x86 processor does: out of range or NaN gives INT32_MIN.
static inline int xmath_Trunc(float f)
{
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(f));
#else
    return f >= -2147483648.0f && f < 2147483648.0f ? (int)f : INT32_MIN;
#endif
}

// Square root of one float in a single instruction (current rounding mode; NaN for negative input).
float xmath_sqrt(float x);

// Sine of a 16-bit angle from the quarter-wave table, interpolated over the four sub-steps.
float xmath_sin(int angle);
// Cosine of a 16-bit angle: the sine of angle + 0x4000.
float xmath_cos(int angle);
// Sine and cosine together; a NULL output is skipped.
void xmath_sincos(int angle, float* sinOut, float* cosOut);
// Returns the sine and stores the cosine.
float xmath_Trig(int angle, float* cosOut);
// Angle of the direction (x, y) from +x toward +y, in 0..0x10000 (0x10000 just below a full turn); 0 for (0,
// 0).
int xmath_atan(float y, float x);
// trunc(d * t + a) with d = b - a the short way round and a taken as signed 16 bits; not wrapped.
int xmath_AngleInterpolate(int a, int b, float t);
// Elementary functions that give the same bits on every build and processor (our own code from the basic
// operations; a C library's differ between builds): within about an ulp of the true value, with the C
// library's answers for zeros, infinities and NaNs. Use them wherever a race step or the archive builder
// needs one.
double xmath_dsin(double x);
// Cosine of x (radians).
double xmath_dcos(double x);
// Sine and cosine of x together.
void xmath_dsincos(double x, double* sinOut, double* cosOut);
// Tangent of x (radians).
double xmath_dtan(double x);
// Arctangent of x, in -pi/2..pi/2.
double xmath_datan(double x);
// The angle of (x, y) in -pi..pi, as atan2.
double xmath_datan2(double y, double x);
// e to the power x.
double xmath_dexp(double x);
// Natural logarithm; NaN below 0, -infinity at 0.
double xmath_dlog(double x);
// x to the power y, as pow for the finite cases.
double xmath_dpow(double x, double y);
// The float forms, rounded from the double ones.
float xmath_sinf(float x);
// Cosine of x, rounded from xmath_dcos.
float xmath_cosf(float x);
// Sine and cosine of x together, rounded from xmath_dsincos.
void xmath_sincosf(float x, float* sinOut, float* cosOut);
// Tangent of x, rounded from xmath_dtan.
float xmath_tanf(float x);
// The angle of (x, y) in -pi..pi, rounded from xmath_datan2.
float xmath_atan2f(float y, float x);
// Arc cosine in 0..pi; NaN outside -1..1.
float xmath_acosf(float x);
// The length of (x, y), as hypotf.
float xmath_hypotf(float x, float y);
// Linear interpolation in table at position x, clamped to table[0] and table[n - 1].
float xmath_TableLookup_f32(const float* table, float x, int n);
// The smallest of n values, the index of its first occurrence to indexOut; n <= 0 gives FLT_MAX and -1.
float xmath_SmallestFloat(const float* values, int n, int* indexOut);

// The start seed of the plain, the synchronised and the computer drivers' generators; a race launch seeds the
// last two with it again. The combo generator starts from its own.
#define XMATH_START_SEED 0x789ABCDEu
#define XMATH_COMBO_START_SEED 0x7ABEFEFEu

// Seeds every generator with its start value; returns 1.
int xmath_ModuleInit(void);

// Plain generator (local effects; may differ between cabinets): state = 5 * state + 1.
uint32_t xmath_RandomInt(void);
// In [0, 1), 20 bits.
float xmath_RandomFloat(void);
// In [-1, 1), 20 bits.
float xmath_RandomSignedFloat(void);
// In [0, n) for 0 < n <= 65536.
int xmath_RandomChoice(int n);
// In [lo, hi], both included.
int xmath_RandomRange(int lo, int hi);

// Synchronised generator (decisions every linked cabinet must agree on). Sets the state, returns the old one.
uint32_t xmath_sync_Seed(uint32_t seed);
// Three steps of the 214013 / 2531011 generator folded into one 32-bit value.
uint32_t xmath_sync_RandomInt(void);
// A float in [0, 1) from the synchronised generator.
float xmath_sync_RandomFloat(void);
// A float in [-1, 1) from the synchronised generator.
float xmath_sync_RandomSignedFloat(void);
// A choice in 0..n-1 (n up to 65536) from the synchronised generator.
int xmath_sync_RandomChoice(int n);

// Combo generator (front end and track content): X = 8s + 3, Y = 2s + 1, Z = s | 1.
void xmath_SeedRandomCombo(uint32_t seed);
// Next combo value: the X * Y product sequence plus the 30903 multiply-with-carry.
uint32_t xmath_RandomCombo(void);
// In [0, 1) from the combo generator.
float xmath_RandomComboFloat(void);
// In [lo, hi] from the combo generator.
int xmath_RandomComboRange(int lo, int hi);

// Second combo generator, used by the computer drivers alone; same seeding and step.
void seed_rand_combo(uint32_t seed);
// The second combo generator's next value.
uint32_t rand_combo(void);
// In [0, 1) from the computer drivers' combo generator.
float xmath_RandomFloatCAI(void);
