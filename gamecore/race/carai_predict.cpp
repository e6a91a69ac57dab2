// Computer drivers' predictive steering from recorded trajectories.
//
// Computer drivers' predictive steering: the recorded trajectories of a truck checked and searched for the
// steering that carries it through the path sections ahead without leaving their edges.
#include "gamecore/race/carai_local.h"

#include "gamecore/physics/physics.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/gutil.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// Picks a computer truck's steering by trying recorded turning trajectories against the path
// sections ahead. carAI_GenerateAlternateSteer turns the sectors into the truck's own frame,
// chooses the two speed sets nearest its speed and has carAI_GenerateAlternateSteer3 solve each,
// then blends the two answers. The solver cuts every steering setting's trajectory at the turn's
// angle, classifies each with carAI_DetermineBoundsIntersection and bisects for the hardest and
// gentlest steering that stay on the road. The solver and the set choice divide by header fields
// and sample times without checking them, so the data needs to have passed
// carAI_CheckPredictionData first.
#define CARAI_MAX_SETTINGS 64
#define CARAI_MAX_SPEEDS 64
#define CARAI_DEG_PER_ANGLE 0.005493248f // degrees per 16-bit angle unit
#define CARAI_ANGLE_PER_DEG 182.04167f
// Length in feet of the straight line added after a turn, long enough to run out of the sections
// ahead so that the edge it leaves by can be read off.
#define CARAI_EXTEND 100000.0f
#define CARAI_SECTION_REACH 1000.0f
// Squared speed, about 44.7 ft/s; a slower truck gets no predicted steering.
#define CARAI_MIN_SPEED_SQ 2000.0f
// Ten halvings narrow the blend weight between two settings to about 1/1000.
#define CARAI_BISECT_ROUNDS 10
#define CARAI_MAX_SAMPLE_REACH 100000.0f  // ft: a sample lies within this of the turn's start, either way
#define CARAI_MAX_SAMPLE_FRAMES 100000.0f // frames: a sample is reached within this
#define CARAI_MAX_SET_SPEED 10000.0f      // ft/s: a speed set's speed, whose square the set choice compares

// Returns 1 only when the block is a header followed by exactly the samples the header promises.
// The layout is speed sets, each holding its settings, each holding 180 / step samples, one per
// step of turned angle.
int carAI_CheckPredictionData(const void* data, unsigned size)
{
    if (!data || size < sizeof(CarAIPredictHeader_t))
        return 0;
    // Copied out rather than read through a cast pointer, so the block needs no particular
    // alignment.
    CarAIPredictHeader_t h;
    memcpy(&h, data, sizeof h);
    // The step has to divide 180 evenly, because the sample count and every index into the table
    // use 180 / step. A step of 5 gives 36 samples per setting.
    if (h.step < 1 || h.step > 180 || 180 % h.step || h.settings < 1 || h.settings > CARAI_MAX_SETTINGS ||
        h.speeds < 1 || h.speeds > CARAI_MAX_SPEEDS)
        return 0;
    // The limits above keep this at or below 64 * 64 * 180 = 737280, so the product cannot wrap.
    unsigned count = (unsigned)h.speeds * (unsigned)h.settings * (unsigned)(180 / h.step);
    if (size != sizeof h + count * sizeof(CarAIPoint_t))
        return 0;
    const uint8_t* p = (const uint8_t*)data + sizeof h;
    for (unsigned i = 0; i < count; i++)
    {
        CarAIPoint_t s;
        memcpy(&s, p + i * sizeof s, sizeof s);
        // The comparisons are written as negated passes so that a NaN, which fails every
        // comparison, is rejected too. The time has to be above zero because it is divided by
        // later.
        if (!(fabsf(s.x) <= CARAI_MAX_SAMPLE_REACH) || !(fabsf(s.z) <= CARAI_MAX_SAMPLE_REACH) ||
            !(s.t > 0.0f && s.t <= CARAI_MAX_SAMPLE_FRAMES))
            return 0;
    }
    // Each set's speed, its first sample's distance over its time, is squared and weighed against the truck's
    // own: out of bounds it would overflow and the blend of two sets' steering would be no number.
    const unsigned perSet = (unsigned)h.settings * (unsigned)(180 / h.step);
    for (int k = 0; k < h.speeds; k++)
    {
        CarAIPoint_t s;
        memcpy(&s, p + (unsigned)k * perSet * sizeof s, sizeof s);
        // Times are in frames at 30 a second: a first sample 10 ft away at frame 3 means 100 ft/s.
        if (!(sqrtf(s.x * s.x + s.z * s.z) / s.t * 30.0f <= CARAI_MAX_SET_SPEED))
            return 0;
    }
    return 1;
}

// Finds where a trajectory has turned by angle a, blending the two samples around it; samples[i]
// belongs to the angle (i + 1) * step. The size of the result is how many leading samples to keep.
// Zero or negative means out has to be appended after them, positive means out is already among
// them or, for 10000, was not written.
int carAI_GetPredictedAnglePoint(float a, const CarAIPredictHeader_t* header, const CarAIPoint_t* samples,
                                 CarAIPoint_t* out, float ooStep)
{
    float step = (float)header->step;
    if (a <= step)
    {
        // Below the first sample the blend starts at the origin, where the truck stands, so d is
        // simply a / step.
        float d = 1.0f - (step - a) * ooStep;
        if (d < 0.001f)
            return 10000;
        out->x = d * samples[0].x;
        out->z = d * samples[0].z;
        out->t = d * samples[0].t;
        return 0;
    }
    int n = 0;
    // Leaves e at the first sample angle above a, with samples[n] one step before it. For step 5
    // and a = 12, e ends at 15 and n at 1, d becomes 0.4 between the 10 and 15 degree samples, and
    // the result is -2: keep two samples, then append out.
    float e = 2.0f * step;
    while (e < 181.0f && a >= e)
    {
        e += step;
        n++;
    }
    int last = 180 / header->step - 1;
    if (n + 1 > last)
        n = last - 1; // an angle of half a turn or more ends in the last sample
    float d = 1.0f - (e - a) * ooStep;
    // Within a thousandth of a sample the sample itself is used, which avoids two nearly equal
    // points in a row that would give the edge test a segment of almost no length.
    if (d < 0.001f)
    {
        *out = samples[n];
        return -n;
    }
    if (d > 0.999f)
    {
        *out = samples[n + 1];
        return n + 2;
    }
    out->x = samples[n].x + d * (samples[n + 1].x - samples[n].x);
    out->z = samples[n].z + d * (samples[n + 1].z - samples[n].z);
    out->t = samples[n].t + d * (samples[n + 1].t - samples[n].t);
    return -(n + 1);
}

// Weight 1 gives a and weight 0 gives b. Points are paired by index, which is valid because both
// trajectories are cut at the same angle and so have the same count.
void carAI_GetInterpolatedSet(const CarAIPoint_t* a, const CarAIPoint_t* b, CarAIPoint_t* out, float w,
                              int count)
{
    for (int i = 0; i < count; i++)
    {
        out[i].x = b[i].x + w * (a[i].x - b[i].x);
        out[i].z = b[i].z + w * (a[i].z - b[i].z);
        out[i].t = b[i].t + w * (a[i].t - b[i].t);
    }
}

// The exact and the tolerant segment test share this signature and return 0 for a crossing, so the
// passes below can swap one for the other.
typedef int (*CaiSegTest_t)(const Vec2_t*, const Vec2_t*, const Vec2_t*, const Vec2_t*, Vec2_t*);

// 1 when segment p0-p1 crosses the edge from a to b.
static int _Crosses(CaiSegTest_t test, const Vec2_t* p0, const Vec2_t* p1, const Vec2_t* a, const Vec2_t* b)
{
    return test(p0, p1, a, b, nullptr) == 0;
}

// Follows a trajectory through the sections and reports in out how and where it first leaves them.
// Codes: -1 ends inside nSection, 0 leaves over the outer edge, 1 over the inner edge, 2 through
// the last exit, 3 back through the entry, 4 undecided. A side of 1.0 makes the left edge the
// outer one. The return value is 0 in each case; the answer is in out.
int carAI_DetermineBoundsIntersection(const CarAISection_t* sections, int count, const CarAIPoint_t* points,
                                      int pointCount, CarAIBounds_t* out, float side)
{
    const int wideOnLeft = side == 1.0f;
    // The exact test runs first; if an outside point's segment crosses no edge, the whole walk
    // starts over with the fuzzy test, and only a second failure gives code 4.
    for (int pass = 0; pass < 2; pass++)
    {
        CaiSegTest_t test = pass ? vec2_DoLineSegmentsIntersectFuzzy : vec2_DoLineSegmentsIntersect;
        int cur = 0;
        int restart = 0;
        for (int i = 0; i < pointCount && !restart; i++)
        {
            int inside = 0;
            // The search starts at the section of the previous point, so a trajectory can only
            // move forward through the sections.
            for (int j = cur; j < count && !inside; j++)
                if (gutil_PointInConvexPoly_2D(4, sections[j].aCorner, points[i].x, points[i].z))
                    cur = j, inside = 1;
            if (inside)
                continue;
            // The first point's segment starts at the origin, the truck's own position in this
            // frame.
            Vec2_t p0 = {{0.0f, 0.0f}};
            if (i > 0)
                p0 = {{points[i - 1].x, points[i - 1].z}};
            // The segment is drawn to twice its length so that a point lying barely past an edge
            // still gives a clear crossing.
            Vec2_t p1 = {
                {p0.p[0] + 2.0f * (points[i].x - p0.p[0]), p0.p[1] + 2.0f * (points[i].z - p0.p[1])}};
            for (int j = cur; j < count; j++)
            {
                const Vec2_t* c = sections[j].aCorner; // entry-left, entry-right, exit-right, exit-left
                out->nSection = j;
                if (_Crosses(test, &p0, &p1, &c[3], &c[0]))
                {
                    out->nCode = wideOnLeft ? 0 : 1;
                    return 0;
                }
                if (_Crosses(test, &p0, &p1, &c[1], &c[2]))
                {
                    out->nCode = wideOnLeft ? 1 : 0;
                    return 0;
                }
                if (_Crosses(test, &p0, &p1, &c[2], &c[3]))
                {
                    if (j == count - 1)
                    {
                        out->nCode = 2;
                        return 0;
                    }
                    // Leaving through an inner exit only leads into the next section, whose edges
                    // are then tested with the same segment.
                    continue;
                }
                if (_Crosses(test, &p0, &p1, &c[0], &c[1]))
                {
                    out->nCode = 3;
                    return 0;
                }
                if (pass == 0)
                {
                    restart = 1;
                    break;
                }
                out->nCode = 4;
                return 0;
            }
            if (!restart)
            {
                out->nSection = count - 1; // out through every exit: the last one's
                out->nCode = 2;
                return 0;
            }
        }
        if (!restart)
        {
            out->nSection = cur;
            out->nCode = -1;
            return 0;
        }
    }
    out->nSection = 0;
    out->nCode = 4;
    return 0;
}

// The solver's view of one speed set for one section.
typedef struct CaiSolve_s
{
    const CarAISection_t* pSections;
    int nSections;
    float fSide;
    Vec2_t Exit; // exit direction X
    int nPoints; // points of every trajectory at the angle
} CaiSolve_t;

// A tested trajectory: its result, whether it was extended and its end point.
typedef struct CaiTest_s
{
    CarAIBounds_t R;
    int bExtended;
    CarAIPoint_t End;
} CaiTest_t;

// Running total of trajectories tested; the straight extensions of a trajectory are not counted
// separately.
unsigned carAI_numTrajectoryTests;

// Classifies one trajectory. When the turn ends inside a section before the last, it is continued
// straight along the exit direction until it leaves the road or reaches the end. End stays the end
// of the turn itself, since that point is later measured against the guide line.
static CaiTest_t _Test(const CaiSolve_t* s, const CarAIPoint_t* pts)
{
    carAI_numTrajectoryTests++;
    CaiTest_t r;
    r.bExtended = 0;
    r.End = pts[s->nPoints - 1];
    carAI_DetermineBoundsIntersection(s->pSections, s->nSections, pts, s->nPoints, &r.R, s->fSide);
    int last = s->nSections - 1;
    while (r.R.nCode == -1 && r.R.nSection < last)
    {
        int from = r.R.nSection;
        CarAIPoint_t line[2] = {
            {r.End.x, r.End.z, 0.0f},
            {r.End.x + CARAI_EXTEND * s->Exit.p[0], r.End.z + CARAI_EXTEND * s->Exit.p[1], 1.0f}};
        CarAIBounds_t e;
        // The walk begins at the section the turn ended in, so the index it gives counts from
        // there and is shifted back below.
        carAI_DetermineBoundsIntersection(s->pSections + from, s->nSections - from, line, 2, &e, s->fSide);
        e.nSection += from; // counted from the first section, as every result is compared
        r.R = e;
        r.bExtended = 1;
        if (e.nCode == -1 && e.nSection <= from)
            break; // no progress: the extension ends where it started
    }
    return r;
}

// 0 wide, 1 through, 2 cut inside (or out backwards).
static int _Category(const CaiTest_t* t, int last)
{
    switch (t->R.nCode)
    {
        case 0:
            return 0;
        case 1:
        case 3:
            return 2;
        default:
            return 1;
    }
    (void)last;
}

// Through means the turn ends in the last section, or its straight continuation leaves by the last
// exit. A trajectory that passes the last exit while still turning does not count.
static int _Through(const CaiTest_t* t, int last)
{
    return (t->R.nCode == -1 && t->R.nSection == last) || (t->R.nCode == 2 && t->bExtended);
}

// Solves one speed set for one turn and returns steering from -1 to 1, negative when side is 0.
// Results below -1 are failures: -1001 when found is zero, -1000 and -2000 for an angle outside 5
// to 180, -101 when the settings cut inside, -103 and -104 when bisection finds no hard or gentle
// limit, -105 otherwise. Setting k stands for a steering of (k + 1) * u.
float carAI_GenerateAlternateSteer3(const Vec2_t* D, const Vec2_t* P, const CarAISection_t* sections,
                                    float angle, float u, const CarAIPredictHeader_t* header,
                                    const CarAIPoint_t* table, float side, int found, int unused0,
                                    int unused1, int* count, float g, float slip)
{
    (void)unused0, (void)unused1;
    if (!found)
        return -1001.0f;
    // Written as a negated test so that an angle that is no number is refused as well.
    if (!(angle >= 5.0f))
        return -1000.0f;
    if (angle >= 180.0f)
        return -2000.0f;
    const int K = header->settings;
    const int perSetting = 180 / header->step;
    const int nSec = *count;
    if (nSec < 1)
        return -105.0f;
    // The scratch arrays live in an obsys frame, so each exit after this point has to release the
    // mark; the failures further down do it by jumping to done.
    const unsigned mark = obsys_StartFrame();
    float result = -105.0f;
    CaiSolve_t s;
    float sn, cs;
    // Sine and cosine of 90 - angle are the cosine and sine of the angle, giving the heading after
    // the turn. For 30 degrees that is 0.5 across and 0.866 ahead.
    xmath_sincos((int)((90.0f - angle) * CARAI_ANGLE_PER_DEG), &sn, &cs);
    s.Exit.p[0] = cs; // sin a
    s.Exit.p[1] = sn; // cos a
    s.fSide = side;
    s.nSections = nSec;
    CarAISection_t* secs = (CarAISection_t*)obsys_Alloc((unsigned)nSec * sizeof(CarAISection_t));
    // One row per setting plus a last row for blended trajectories; each row has one spare place
    // for the interpolated end point.
    CarAIPoint_t* traj =
        (CarAIPoint_t*)obsys_Alloc((unsigned)(K + 1) * (unsigned)(perSetting + 1) * sizeof(CarAIPoint_t));
    if (!secs || !traj)
    {
        obsys_ReleaseFrame(mark);
        return -105.0f;
    }
    memcpy(secs, sections, (size_t)nSec * sizeof *secs);
    // The table is used for turns toward positive x, so the road is mirrored for the other side.
    // Corners keep their order, which lets fSide still tell the outer edge from the inner one.
    if (side == 0.0f)
        for (int i = 0; i < nSec; i++)
            for (int k = 0; k < 4; k++)
                secs[i].aCorner[k].p[0] = -secs[i].aCorner[k].p[0];
    s.pSections = secs;
    const int last = nSec - 1;

    // Every setting's trajectory for the angle; the points are the same count for each.
    const float ooStep = 1.0f / (float)header->step;
    int nPts = 0;
    for (int k = 0; k < K; k++)
    {
        const CarAIPoint_t* samples = table + (size_t)k * perSetting;
        CarAIPoint_t* t = traj + (size_t)k * (perSetting + 1);
        CarAIPoint_t at;
        int r = carAI_GetPredictedAnglePoint(angle, header, samples, &at, ooStep);
        int whole = r < 0 ? -r : r;
        if (whole > perSetting)
            whole = perSetting;
        memcpy(t, samples, (size_t)whole * sizeof *t);
        nPts = whole;
        if (r <= 0)
            t[nPts++] = at;
    }
    if (nPts < 1)
    {
        obsys_ReleaseFrame(mark);
        return -105.0f;
    }
    s.nPoints = nPts;
    CarAIPoint_t* blend = traj + (size_t)K * (perSetting + 1);
#define CAI_TRAJ(k) (traj + (size_t)(k) * (perSetting + 1))

    // The hardest setting that does not cut inside.
    int A = -1, C = -1;
    CaiTest_t tA = {}, tC = {};
    // Runs from the hardest setting down. C ends as the gentlest cutting setting met before A, so
    // the hard limit lies between the two.
    for (int k = K - 1; k >= 0; k--)
    {
        CaiTest_t t = _Test(&s, CAI_TRAJ(k));
        if (t.R.nCode == 1 || t.R.nCode == 3)
            C = k, tC = t;
        else if (t.R.nCode == 0 || _Through(&t, last))
        {
            A = k, tA = t;
            break;
        }
        else if (t.R.nCode == 4)
            goto done;
    }
    if (A < 0)
    {
        result = C < 0 ? -105.0f : -101.0f;
        goto done;
    }
    {
        float H, L;
        CarAIPoint_t EH, EL;
        // Nothing cuts inside and the hardest usable setting still runs wide, so full steering is
        // the best there is and both limits become 1.
        if (C < 0 && tA.R.nCode == 0)
        {
            H = L = 1.0f;
            EH = EL = tA.End;
        }
        else
        {
            // The gentlest setting that does not run wide.
            int W = -1, B = -1;
            CaiTest_t tB = {};
            // Runs from the gentlest setting up. W ends as the hardest wide setting met before B,
            // so the gentle limit lies between the two.
            for (int k = 0; k < K; k++)
            {
                CaiTest_t t = _Test(&s, CAI_TRAJ(k));
                if (t.R.nCode == 0)
                    W = k;
                else if (t.R.nCode == 1 || _Through(&t, last))
                {
                    B = k, tB = t;
                    break;
                }
                else if (t.R.nCode == 3)
                {
                    if (k == 0)
                    {
                        result = -101.0f;
                        goto done;
                    }
                    B = k, tB = t;
                    break;
                }
                else if (t.R.nCode == 4)
                    goto done;
            }
            if (B < 0)
                goto done;

            // Hard limit: bisection between the cutting and the clear setting.
            if (C < 0)
            {
                H = (float)(A + 1) * u;
                EH = tA.End;
            }
            else
            {
                // Weight 0 is the cutting setting C and weight 1 the clear setting A; e0 and e4
                // hold the categories at those ends. A blend that cuts moves the search toward A,
                // another result moves it toward C, so H settles on the hardest steering that gets
                // through.
                int e0 = 2, e4 = tA.R.nCode == 0 ? 0 : 1;
                float hi = 1.0f, w = 0.5f, lo = 0.0f;
                H = -100.0f;
                EH = tA.End;
                for (int round = 0; round < CARAI_BISECT_ROUNDS; round++)
                {
                    carAI_GetInterpolatedSet(CAI_TRAJ(A), CAI_TRAJ(C), blend, w, nPts);
                    CaiTest_t t = _Test(&s, blend);
                    if (t.R.nCode == 4)
                        goto done;
                    int c = _Category(&t, last);
                    if ((t.R.nCode == 2 || t.R.nCode == -1) && t.R.nSection == last)
                    {
                        // The blend's place between the settings turned into steering. With K =
                        // 10, C = 6, A = 5 and w = 0.5 it is (6 - 0.5 + 1) * 0.1 = 0.65.
                        H = ((float)C + w * (float)(A - C) + 1.0f) * u;
                        EH = t.End;
                    }
                    if (c < e4)
                    {
                        hi = w, H = -100.0f, w = lo + (w - lo) / 2.0f, e4 = c;
                    }
                    if (c == e0)
                        lo = w, w = w + (hi - w) / 2.0f, e0 = c;
                    else
                        hi = w, w = lo + (w - lo) / 2.0f, e4 = c;
                }
                // H still at its -100 marker means no blend got through the last section.
                if (H < -1.0f)
                {
                    result = -103.0f;
                    goto done;
                }
            }

            // Gentle limit: bisection between the wide and the bounding setting.
            if (W < 0)
            {
                L = (float)(B + 1) * u;
                EL = tB.End;
            }
            else
            {
                // The same search from the other end: weight 0 is the wide setting W and weight 1
                // is B. Wide blends move it toward B, so L settles on the gentlest steering that
                // gets through. With K = 10, W = 2, B = 3 and w = 0.75, L is 0.375.
                int e0 = 0, e4 = (tB.R.nCode == 1 || tB.R.nCode == 3) ? 2 : 1;
                float hi = 1.0f, w = 0.5f, lo = 0.0f;
                L = -100.0f;
                EL = tB.End;
                for (int round = 0; round < CARAI_BISECT_ROUNDS; round++)
                {
                    carAI_GetInterpolatedSet(CAI_TRAJ(B), CAI_TRAJ(W), blend, w, nPts);
                    CaiTest_t t = _Test(&s, blend);
                    if (t.R.nCode == 4 || (t.bExtended && t.R.nSection == 4))
                        goto done;
                    int c = _Category(&t, last);
                    if ((t.R.nCode == 2 || t.R.nCode == -1) && t.R.nSection == last)
                    {
                        L = ((float)W + w * (float)(B - W) + 1.0f) * u;
                        EL = t.End;
                    }
                    if (c > e4)
                        hi = w, L = -100.0f, w = lo + (w - lo) / 2.0f, e4 = c;
                    else if (c == e0)
                        lo = w, w = w + (hi - w) / 2.0f, e0 = c;
                    else
                        hi = w, w = lo + (w - lo) / 2.0f, e4 = c;
                }
                if (L < -1.0f)
                {
                    result = -104.0f;
                    goto done;
                }
                if (L <= u)
                {
                    result = -101.0f;
                    goto done;
                }
            }
        }

        // The slip shift, then the steering whose end lies on the guide line.
        if (slip >= 0.0f)
        {
            H = fminf(H + slip * g, 1.0f);
            L = fminf(L + slip * g, 1.0f);
        }
        else
        {
            H = fmaxf(H + slip * g, 0.0f);
            L = fmaxf(L + slip * g, 0.0f);
        }
        // The guide line was never mirrored, so the end points have to be turned back before they
        // are measured against it.
        if (side == 0.0f)
        {
            EH.x = -EH.x;
            EL.x = -EL.x;
        }
        // Signed distances of the hard and the gentle end from the guide line through P, with D as
        // its normal; positive is to the left of the direction of travel.
        float f1 = (EH.x - P->p[0]) * D->p[0] + (EH.z - P->p[1]) * D->p[1];
        float f2 = (EL.x - P->p[0]) * D->p[0] + (EL.z - P->p[1]) * D->p[1];
        if (side != 0.0f)
        {
            // When the ends lie on opposite sides of the line, the steering is interpolated to
            // distance zero: f1 = -2, f2 = 6, H = 0.8 and L = 0.4 give 0.8 - 0.4 * 0.25 = 0.7.
            // When both lie on one side, the limit that ends closer to the line is taken. The
            // branch for the other side is the mirror image with the sign turned.
            if (f2 > 0.0f)
                result = f1 < 0.0f ? H + (L - H) * f1 / (f1 - f2) : H;
            else
                result = L;
        }
        else
        {
            if (f2 >= 0.0f)
                result = -L;
            else
                result = f1 > 0.0f ? -(H + (L - H) * f1 / (f1 - f2)) : -H;
        }
    }
done:
#undef CAI_TRAJ
    obsys_ReleaseFrame(mark);
    return result;
}

// A path sector seen from the truck: corners, guide line, turn angle and side.
typedef struct CaiSection_s
{
    CarAISection_t Corners;
    Vec2_t P, V;
    float fAngle;
    float fSide;
} CaiSection_t;

// Moves a world ground point into the truck's frame, with the truck at the origin. F has to be of
// unit length, or distances would no longer match the table's feet.
static Vec2_t _Local(const Vec2_t& w, const Vec3_t* pos, const Vec2_t* F)
{
    float dx = w.p[0] - pos->p[0], dz = w.p[1] - pos->p[2];
    // x across the facing (toward the side a positive wheel turns to), z along it
    return {{dx * F->p[1] - dz * F->p[0], dx * F->p[0] + dz * F->p[1]}};
}

static void _MakeSection(CaiSection_t* s, const PathSector_t* sector, const Vec3_t* pos, const Vec2_t* F,
                         float lane)
{
    const PathEdge_t* front = sector->pFrontEdge;
    const PathEdge_t* back = sector->pBackEdge;
    // The corners go round the section, entry left, entry right, exit right, exit left; the edge
    // tests pick their edges by these indices.
    s->Corners.aCorner[0] = _Local(paths_GetPathEdgePoint(front, 0.0f), pos, F);
    s->Corners.aCorner[1] = _Local(paths_GetPathEdgePoint(front, 1.0f), pos, F);
    s->Corners.aCorner[2] = _Local(paths_GetPathEdgePoint(back, 1.0f), pos, F);
    s->Corners.aCorner[3] = _Local(paths_GetPathEdgePoint(back, 0.0f), pos, F);
    s->P = _Local(paths_GetPathEdgeGuidePoint(front, lane), pos, F);
    Vec2_t e = _Local(paths_GetPathEdgeGuidePoint(back, lane), pos, F);
    s->V.p[0] = e.p[0] - s->P.p[0];
    s->V.p[1] = e.p[1] - s->P.p[1];
    // Angle between the facing and the guide line's direction without its sign, which fSide holds;
    // a line going 10 across and 10 ahead gives 45 degrees.
    s->fAngle = (float)xmath_atan(fabsf(s->V.p[0]), s->V.p[1]) * CARAI_DEG_PER_ANGLE;
    s->fSide = s->V.p[0] >= 0.0f ? 1.0f : 0.0f;
}

// Returns 0 with the steering in out, or leaves out untouched and returns -1 without data or a
// next sector, -7 when too slow, -6 when no turn ahead could be solved. A zero found makes the
// solver refuse every turn, so it ends in -6 at best.
int carAI_GenerateAlternateSteer(Racer_t* racer, PathSector_t* sector, const Vec3_t* position,
                                 const Vec3_t* velocity, const Vec2_t* facing, int found, int unused,
                                 CarAISteer_t* out, float lane, float slip)
{
    (void)unused;
    const CarAIPredictHeader_t* header = (const CarAIPredictHeader_t*)racer->Ai.pAiData;
    const CarAIPoint_t* points = (const CarAIPoint_t*)racer->Ai.pAiPoints;
    if (!header || !points || !sector)
        return -1;
    // The computer drivers' own fork choices steer the sector walk below. The previous callbacks
    // are put back at the end, so no return may be added between here and there.
    PathsChoiceCB_t prevNext = paths_SetSectorChoicesNextCB(carAI_DeterminPathsChoiceNext);
    PathsChoiceCB_t prevPrev = paths_SetSectorChoicesPrevCB(carAI_DeterminPathsChoicePrev);
    int rc = -6;
    PathSector_t* next = nullptr;
    paths_GetNextPathSector(&next, sector);
    float q = velocity->p[0] * velocity->p[0] + velocity->p[2] * velocity->p[2];
    if (!next)
        rc = -1;
    else if (q < CARAI_MIN_SPEED_SQ)
        rc = -7;
    else
    {
        // The two speed sets nearest the truck's speed.
        const int K = header->settings, perSetting = 180 / header->step, nSets = header->speeds;
        int set1 = 0, set2 = 0;
        float d1 = FLT_MAX, d2 = FLT_MAX;
        for (int k = 0; k < nSets; k++)
        {
            const CarAIPoint_t* p0 = points + (size_t)k * K * perSetting;
            float v = sqrtf(p0->x * p0->x + p0->z * p0->z) / p0->t * 30.0f;
            // Speeds are compared squared. For sets of 60, 90 and 120 ft/s and a truck at 100, the
            // differences are 6400, 1900 and 4400, which picks 90 and then 120.
            float d = fabsf(v * v - q);
            if (d < d1)
            {
                set2 = set1, d2 = d1;
                set1 = k, d1 = d;
            }
            else if (d < d2)
                set2 = k, d2 = d;
        }
        // With a single set the second distance would stay at FLT_MAX and spoil the blend, so the
        // set is paired with itself.
        if (nSets == 1)
            set2 = set1, d2 = d1;

        // The sections ahead, up to the first that turns the other way.
        int want = 2;
        if (found)
        {
            int steps = 0;
            paths_GetPathSectorFromDistance2(sector, racer->fPathFraction, CARAI_SECTION_REACH, &steps);
            want = (steps < 1 ? 1 : steps) + 1;
        }
        if (want > CARAI_MAX_SECTIONS)
            want = CARAI_MAX_SECTIONS;
        CaiSection_t secs[CARAI_MAX_SECTIONS];
        CarAISection_t corners[CARAI_MAX_SECTIONS];
        int G = 0;
        float lastCross = 0.0f;
        for (PathSector_t* s = sector; s && G < want;)
        {
            _MakeSection(&secs[G], s, position, facing, lane);
            if (G > 0)
            {
                const Vec2_t &a = secs[G - 1].V, &b = secs[G].V;
                float cross = a.p[0] * b.p[1] - a.p[1] * b.p[0];
                // A change of sign in the cross product means the road starts to bend the other
                // way; one trajectory turns one way only, so the list stops before that section.
                if (G > 1 && cross * lastCross < 0.0f)
                    break;
                lastCross = cross;
            }
            corners[G] = secs[G].Corners;
            G++;
            PathSector_t* n = nullptr;
            paths_GetNextPathSector(&n, s);
            s = n;
        }
        float g1 = (float)(set1 + 1) / (float)nSets, g2 = (float)(set2 + 1) / (float)nSets;
        const float u = 1.0f / (float)K;
        // Tries the farthest turn first and falls back to nearer ones until one is solved. With
        // four sections, n = 2 tests all four, n = 1 the first three and n = 0 the first two.
        for (int n = G - 2; n >= 0 && rc == -6; n--)
        {
            Vec2_t D = secs[n].V;
            vec2_Unit(&D);
            // The guide direction turned by a quarter, the normal the solver measures distances
            // along.
            Vec2_t Dq = {{-D.p[1], D.p[0]}};
            int count1 = n + 2, count2 = n + 2;
            float v1 = carAI_GenerateAlternateSteer3(&Dq, &secs[n].P, corners, secs[n].fAngle, u, header,
                                                     points + (size_t)set1 * K * perSetting, secs[n].fSide,
                                                     found, 0, 0, &count1, g1, slip);
            float v2 = carAI_GenerateAlternateSteer3(&Dq, &secs[n].P, corners, secs[n].fAngle, u, header,
                                                     points + (size_t)set2 * K * perSetting, secs[n].fSide,
                                                     found, 0, 0, &count2, g2, slip);
            if (v1 < -1.0f && v2 < -1.0f)
                continue;
            float steer;
            if (v1 < -1.0f)
                steer = v2;
            else if (v2 < -1.0f || d1 + d2 <= 0.0f)
                steer = v1;
            else
                steer = (d2 * v1 + d1 * v2) / (d1 + d2);
            // A truck already sliding toward the turn's side further than the turn asks steers straight.
            float across = velocity->p[0] * facing->p[1] - velocity->p[2] * facing->p[0];
            float along = velocity->p[0] * facing->p[0] + velocity->p[2] * facing->p[1];
            if ((across >= 0.0f) == (secs[n].fSide != 0.0f))
            {
                float va = (float)xmath_atan(fabsf(across), along) * CARAI_DEG_PER_ANGLE;
                if (va > 180.0f)
                    va = 360.0f - va;
                // The slide has to exceed the turn by 25 degrees: for a 30 degree turn, steering
                // goes to zero from 55 degrees on, or whenever the truck moves backward.
                if (along < 0.0f || va - secs[n].fAngle >= 25.0f)
                    steer = 0.0f;
            }
            out->fSteer = steer;
            rc = 0;
        }
    }
    paths_SetSectorChoicesNextCB(prevNext);
    paths_SetSectorChoicesPrevCB(prevPrev);
    return rc;
}
