// The choice of a race's computer-driven trucks within a texture budget.
//
// The computer-driven trucks of a race: picked from the trucks the drivers can drive, near the drone
// difficulty, each used truck costing texture pages out of a budget, with paints spread over the schemes.
#include "gamecore/track/trucks.h"

#include "vornt/base/dbgprint.h"
#include "vornt/base/xmath.h"

#include <cmath>
#include <cstring>

#define TRUCKS_MAX_PAINTS 4
#define TRUCKS_MAIN_PAGES 2.0f  // texture pages a main truck costs
#define TRUCKS_EXTRA_PAGES 1.0f // and an extra truck
#define TRUCKS_HARD 200         // a truck at least this hard takes part once at most

uint32_t Trucks_nTruckpickRandomSeed;
static float _fTexturePageBudget = 17.0f;
static int _nDroneDifficulty = 128;
static int _nMainTruckLimit = 4;

// What the generator knows of one truck while it picks.
typedef struct
{
    int nInstances;
    int nPresetInstances;
    int anPaintUse[TRUCKS_MAX_PAINTS];
    int nPaintsLeft;
    float fCost;
} TruckPick_t;

float trucks_SetTruckTexturePageBudget(float budget)
{
    float previous = _fTexturePageBudget;
    _fTexturePageBudget = budget;
    return previous;
}

int trucks_SetDroneSetDifficulty(int difficulty)
{
    int previous = _nDroneDifficulty;
    _nDroneDifficulty = difficulty;
    return previous;
}

int trucks_SetMainTruckLimit(int limit)
{
    int previous = _nMainTruckLimit;
    _nMainTruckLimit = limit;
    return previous;
}

// A paint of the truck is used once more; its first use leaves one scheme fewer unused.
static void _UsePaint(TruckPick_t* p, int paint)
{
    if (p->anPaintUse[paint]++ == 0)
        p->nPaintsLeft--;
}

// How well truck t suits the next drone; the candidate is left out (false) when it cannot be one.
static bool _Score(const TruckPick_t* pick, int t, float pagesLeft, float* score)
{
    const TruckPick_t* p = &pick[t];
    const struct TruckData_s* d = &Trucks_aInfo[t];
    if ((pagesLeft < p->fCost && p->nInstances == 0) || !d->bCanBeAI ||
        (d->nDifficulty >= TRUCKS_HARD && p->nInstances > 0))
        return false;
    float preset = 1.0f - 0.7f * (float)p->nPresetInstances;
    float used = 1.0f - 0.4f * (float)p->nInstances;
    float near = 1.0f - std::fabs((float)(_nDroneDifficulty - d->nDifficulty)) / 256.0f * 0.2f;
    *score =
        (preset > 0 ? preset : 0) * (used > 0 ? used : 0) * near + 0.3f * (xmath_RandomComboFloat() - 0.5f);
    return true;
}

// The paint for another instance of truck t: an unused scheme while the budget lets the truck have its own,
// else the least-used one.
static int _PickPaint(TruckPick_t* p, int t, float pagesLeft)
{
    const int paints = Trucks_aInfo[t].nNumPaintSchemes < TRUCKS_MAX_PAINTS ? Trucks_aInfo[t].nNumPaintSchemes
                                                                            : TRUCKS_MAX_PAINTS;
    if (paints < 1)
        return 0;
    if (pagesLeft >= p->fCost && p->nPaintsLeft > 0)
    {
        const int start = (int)(xmath_RandomComboFloat() * (float)(paints - 1));
        int paint = start;
        for (int k = 0; k < paints; k++)
            if (p->anPaintUse[(start + k) % paints] == 0)
            {
                paint = (start + k) % paints;
                break;
            }
        p->nPaintsLeft--;
        return paint;
    }
    int least = 0;
    for (int paint = 1; paint < paints; paint++)
        if (p->anPaintUse[paint] < p->anPaintUse[least])
            least = paint;
    return least;
}

// The first -1 entry after slot when stepping by step (wrapping); else the first after slot; else slot.
static int _NextSlot(const int16_t* trucks, int n, int slot, int step)
{
    for (int k = 0; k < n; k++)
    {
        const int j = (slot + step + k) % n;
        if (j == slot)
            break;
        if (trucks[j] == -1)
            return j;
    }
    for (int k = 1; k < n; k++)
        if (trucks[(slot + k) % n] == -1)
            return (slot + k) % n;
    return slot;
}

int trucks_GenerateDroneList(int16_t* trucks, int16_t* paints, int n)
{
    TruckPick_t pick[TRUCKS_NUM_TRUCKS];
    memset(pick, 0, sizeof pick);
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        pick[t].nPaintsLeft = Trucks_aInfo[t].nNumPaintSchemes;
        pick[t].fCost = t < TRUCKS_NUM_MAIN ? TRUCKS_MAIN_PAGES : TRUCKS_EXTRA_PAGES;
    }
    int bits = 0, placed = 0, lastValid = -1;
    float usedPages = 0;
    uint32_t s = TRUCKS_SEED_START;
    for (int i = 0; i < n; i++)
        paints[i] = -1;

    // The trucks the humans (and any other preset entries) bring, and the seed they make.
    for (int i = 0; i < n; i++)
    {
        if (trucks[i] < -1)
        {
            dbgprint_Printf("Drone list: entry %d is %d\n", i, trucks[i]);
            bits |= TRUCKS_DRONES_BELOW_MINUS_ONE;
            trucks[i] = -1;
            continue;
        }
        if (trucks[i] >= TRUCKS_NUM_TRUCKS)
        {
            dbgprint_Printf("Drone list: entry %d is %d\n", i, trucks[i]);
            bits |= TRUCKS_DRONES_ABOVE_LAST;
            trucks[i] = 0;
        }
        const int t = trucks[i];
        if (t >= 0)
        {
            TruckPick_t* p = &pick[t];
            _UsePaint(p, 0);
            if (p->nInstances++ == 0)
                usedPages += p->fCost;
            p->nPresetInstances++;
            paints[i] = 0;
            lastValid = t;
            placed++;
        }
        s = (uint32_t)((i + 1) * (i + 1)) ^ ((uint32_t)(t + 1) * s);
    }

    xmath_SeedRandomCombo(s);
    float pagesLeft = _fTexturePageBudget - (usedPages + 1.0f);
    if (pagesLeft < TRUCKS_MAIN_PAGES)
    {
        dbgprint_Printf("Warning: Allocated vehicle texture space consumed by human players. Drones will be "
                        "duplicates!\n");
        bits |= TRUCKS_DRONES_HUMANS_OVER;
    }

    // Drones: main trucks first, four slots apart, up to the limit, then the extra trucks in every slot.
    int slot = 0;
    while (slot < n && trucks[slot] != -1)
        slot++;
    int first = 0, last = TRUCKS_NUM_MAIN - 1, step = 4;
    bool progress = true;
    while (placed < n && progress && slot < n)
    {
        int best = -1, runnerUp = -1;
        float bestScore = 0;
        for (int t = first; t <= last; t++)
        {
            float score;
            if (!_Score(pick, t, pagesLeft, &score))
                continue;
            if (best < 0 || score >= bestScore)
            {
                runnerUp = best;
                best = t;
                bestScore = score;
            }
        }
        progress = false;
        if (best >= 0)
        {
            if (runnerUp >= 0 && (xmath_RandomCombo() & 1))
                best = runnerUp;
            TruckPick_t* p = &pick[best];
            const int paint = _PickPaint(p, best, pagesLeft);
            trucks[slot] = (int16_t)best;
            paints[slot] = (int16_t)paint;
            p->anPaintUse[paint]++;
            if (p->nInstances++ == 0)
                pagesLeft -= p->fCost;
            placed++;
            progress = true;
        }
        if (first == 0 && (placed >= _nMainTruckLimit || best < 0))
        {
            first = TRUCKS_NUM_MAIN, last = TRUCKS_NUM_TRUCKS - 1, step = 1;
            progress = true;
        }
        slot = _NextSlot(trucks, n, slot, step);
    }

    // What could not be resolved repeats the last preset truck; with none, truck 0.
    for (int i = 0; i < n; i++)
        if (trucks[i] == -1)
        {
            dbgprint_Printf("Error generating drone list: Couldn't resolve constraints\n");
            bits |= TRUCKS_DRONES_UNRESOLVED;
            trucks[i] = (int16_t)(lastValid >= 0 ? lastValid : 0);
            paints[i] = 0;
        }
    if (pagesLeft < 0)
        bits |= TRUCKS_DRONES_OVER_BUDGET;
    Trucks_nTruckpickRandomSeed = s;
    return bits;
}
