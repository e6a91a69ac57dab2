// Elementary math functions of our own, which give the same bits on every build and processor.
//
// Elementary functions of our own: built from +, -, *, / and the square root alone, in double precision, so
// that a race step and the archive builder compute the same bits on every build and processor, whatever code
// the C library runs (a 32-bit one computes several of them on the x87 unit). Each is within about an ulp.
#include "vornt/base/xmath.h"

#include <cmath>
#include <cstdint>

#define XMATH_PIO2_1 1.57079632673412561417e+00  // the first 33 bits of pi/2
#define XMATH_PIO2_1T 6.07710050650619224932e-11 // pi/2 - XMATH_PIO2_1
#define XMATH_PIO2_2 6.07710050630396597660e-11  // the next 33 bits
#define XMATH_PIO2_2T 2.02226624879595063154e-21 // pi/2 - (XMATH_PIO2_1 + XMATH_PIO2_2)
#define XMATH_INVPIO2 6.36619772367581382433e-01 // 2/pi
#define XMATH_PI 3.14159265358979311600e+00
#define XMATH_PI_LO 1.2246467991473531772e-16 // pi - XMATH_PI
#define XMATH_LN2_HI 6.93147180369123816490e-01
#define XMATH_LN2_LO 1.90821492927058770002e-10
#define XMATH_INVLN2 1.44269504088896338700e+00
#define XMATH_REDUCE_LIMIT 1.0e9 // beyond it the quadrant is found by a coarser reduction

// sin(r) and cos(r) for |r| <= pi/4: minimax polynomials in r * r.
static double _KernelSin(double r)
{
    const double z = r * r;
    const double p = -1.66666666666666324348e-01 +
                     z * (8.33333333332248946124e-03 +
                          z * (-1.98412698298579493134e-04 +
                               z * (2.75573137070700676789e-06 +
                                    z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return r + r * z * p;
}

static double _KernelCos(double r)
{
    const double z = r * r;
    const double p = 4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * z * p);
}

// x = n * pi/2 + r with |r| about <= pi/4; returns n mod 4 and r.
static int _ReducePio2(double x, double* r)
{
    if (!(fabs(x) < XMATH_REDUCE_LIMIT))
        x = fmod(x, 8.0 * XMATH_PIO2_1); // exact; keeps the quadrant count small for huge inputs
    const double n = nearbyint(x * XMATH_INVPIO2);
    const double a = x - n * XMATH_PIO2_1;
    const double b = n * XMATH_PIO2_1T;
    double y = a - b;
    // Where the first step cancelled many bits, the second part of pi/2 gets its own step.
    if (fabs(y) < 1.0e-3)
    {
        const double t = a - n * XMATH_PIO2_2;
        y = t - (n * XMATH_PIO2_2T - ((a - t) - n * XMATH_PIO2_2));
    }
    *r = y;
    return (int)((int64_t)n & 3);
}

void xmath_dsincos(double x, double* sinOut, double* cosOut)
{
    if (std::isnan(x) || std::isinf(x))
    {
        *sinOut = *cosOut = x - x;
        return;
    }
    double r;
    const int q = _ReducePio2(x, &r);
    const double s = _KernelSin(r), c = _KernelCos(r);
    switch (q)
    {
        case 0:
            *sinOut = s, *cosOut = c;
            break;
        case 1:
            *sinOut = c, *cosOut = -s;
            break;
        case 2:
            *sinOut = -s, *cosOut = -c;
            break;
        default:
            *sinOut = -c, *cosOut = s;
            break;
    }
}

double xmath_dsin(double x)
{
    double s, c;
    xmath_dsincos(x, &s, &c);
    return s;
}

double xmath_dcos(double x)
{
    double s, c;
    xmath_dsincos(x, &s, &c);
    return c;
}

double xmath_dtan(double x)
{
    double s, c;
    xmath_dsincos(x, &s, &c);
    return s / c;
}

double xmath_datan(double x)
{
    static const double hi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                 9.82793723247329054082e-01, 1.57079632679489655800e+00};
    static const double lo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                 1.39033110312309984516e-17, 6.12323399573676603587e-17};
    if (std::isnan(x))
        return x + x;
    const double ax = fabs(x);
    int id;
    double t;
    if (ax < 0.4375)
        id = -1, t = ax;
    else if (ax < 0.6875)
        id = 0, t = (2.0 * ax - 1.0) / (2.0 + ax);
    else if (ax < 1.1875)
        id = 1, t = (ax - 1.0) / (ax + 1.0);
    else if (ax < 2.4375)
        id = 2, t = (ax - 1.5) / (1.0 + 1.5 * ax);
    else if (ax < 1.0e17)
        id = 3, t = -1.0 / ax;
    else
        return x > 0 ? hi[3] + lo[3] : -hi[3] - lo[3];
    const double z = t * t, w = z * z;
    const double s1 =
        z * (3.33333333333329318027e-01 +
             w * (1.42857142725034663711e-01 +
                  w * (9.09088713343650656196e-02 +
                       w * (6.66107313738753120669e-02 +
                            w * (4.97687799461593236017e-02 + w * 1.62858201153657823623e-02)))));
    const double s2 = w * (-1.99999999998764832476e-01 +
                           w * (-1.11111104054623557880e-01 +
                                w * (-7.69187620504482999495e-02 +
                                     w * (-5.83357013379057348645e-02 + w * -3.65315727442169155270e-02))));
    double r;
    if (id < 0)
        r = t - t * (s1 + s2);
    else
        r = hi[id] - ((t * (s1 + s2) - lo[id]) - t);
    return x < 0 ? -r : r;
}

double xmath_datan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (y == 0.0)
    {
        if (std::signbit(x))
            return std::signbit(y) ? -XMATH_PI : XMATH_PI;
        return y; // +-0
    }
    if (x == 0.0)
        return y > 0 ? XMATH_PI / 2 : -XMATH_PI / 2;
    if (std::isinf(x) || std::isinf(y))
    {
        const double a = std::isinf(x) ? (std::isinf(y) ? (x > 0 ? XMATH_PI / 4 : 3 * XMATH_PI / 4)
                                                        : (x > 0 ? 0.0 : XMATH_PI))
                                       : XMATH_PI / 2;
        return y < 0 ? -a : a;
    }
    const double a = xmath_datan(fabs(y / x));
    double r = x > 0 ? a : (XMATH_PI - (a - XMATH_PI_LO));
    return y < 0 ? -r : r;
}

double xmath_dexp(double x)
{
    if (std::isnan(x))
        return x + x;
    if (x > 709.78)
        return HUGE_VAL;
    if (x < -745.2)
        return 0.0;
    const double k = nearbyint(x * XMATH_INVLN2);
    const double hi = x - k * XMATH_LN2_HI, lo = k * XMATH_LN2_LO;
    const double r = hi - lo;
    const double z = r * r;
    const double c = r - z * (1.66666666666666019037e-01 +
                              z * (-2.77777777770155933842e-03 +
                                   z * (6.61375632143793436117e-05 +
                                        z * (-1.65339022054652515390e-06 + z * 4.13813679705723846039e-08))));
    const double e = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    return ldexp(e, (int)k);
}

double xmath_dlog(double x)
{
    if (std::isnan(x) || x < 0.0)
        return NAN;
    if (x == 0.0)
        return -HUGE_VAL;
    if (std::isinf(x))
        return x;
    int k;
    double m = frexp(x, &k); // x = m * 2^k, 0.5 <= m < 1
    if (m < 0.70710678118654752440)
        m *= 2.0, k--;
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s, w = z * z;
    const double t1 =
        w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
    const double t2 =
        z * (6.666666666666735130e-01 +
             w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
    const double rr = t2 + t1;
    const double hfsq = 0.5 * f * f;
    return k * XMATH_LN2_HI - ((hfsq - (s * (hfsq + rr) + k * XMATH_LN2_LO)) - f);
}

double xmath_dpow(double x, double y)
{
    if (y == 0.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (x == 0.0)
        return y > 0 ? 0.0 : HUGE_VAL;
    if (x < 0.0)
    {
        if (y != nearbyint(y))
            return NAN;
        const double r = xmath_dexp(y * xmath_dlog(-x));
        return fmod(y, 2.0) != 0.0 ? -r : r;
    }
    return xmath_dexp(y * xmath_dlog(x));
}

float xmath_sinf(float x)
{
    return (float)xmath_dsin(x);
}

float xmath_cosf(float x)
{
    return (float)xmath_dcos(x);
}

void xmath_sincosf(float x, float* sinOut, float* cosOut)
{
    double s, c;
    xmath_dsincos(x, &s, &c);
    *sinOut = (float)s;
    *cosOut = (float)c;
}

float xmath_tanf(float x)
{
    return (float)xmath_dtan(x);
}

float xmath_atan2f(float y, float x)
{
    return (float)xmath_datan2(y, x);
}

float xmath_acosf(float x)
{
    if (!(fabsf(x) <= 1.0f))
        return NAN;
    // (1 - x)(1 + x) of a float is exact in double: no loss near +-1.
    return (float)xmath_datan2(sqrt((1.0 - x) * (1.0 + x)), x);
}

float xmath_hypotf(float x, float y)
{
    // The squares of floats and their sum are exact or rounded once in double: one rounding to float after.
    return (float)sqrt((double)x * x + (double)y * y);
}
