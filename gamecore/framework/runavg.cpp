// Running averages over a ring of values taken from system memory.
#include "gamecore/framework/runavg.h"

#include "vornt/base/sysmem.h"

// Keeps a running sum at a fixed cost per value: each add subtracts the slot it overwrites instead
// of summing the ring again. The reset decides whether the ring starts full or empty, and fills by
// the slot count, so creation sets that count first.
RunAvg_t* runavg_NewRunAverages(int count, float initial)
{
    if (count <= 0)
        return nullptr;
    RunAvg_t* avg = (RunAvg_t*)sysmem_fSafeAlloc(sizeof(RunAvg_t));
    if (!avg)
        return nullptr;
    avg->pfValues = (float*)sysmem_fSafeAlloc((unsigned)count * sizeof(float));
    if (!avg->pfValues)
        return nullptr;
    avg->nCount = count;
    avg->fOneOverCount = 1.0f / (float)count;
    runavg_ResetAverages(avg, initial);
    return avg;
}

void runavg_ResetAverages(RunAvg_t* avg, float initial)
{
    avg->nPos = 0;
    if (initial == RUNAVG_EMPTY)
    {
        avg->bFull = 0;
        avg->fSum = 0.0f;
        return;
    }
    for (int i = 0; i < avg->nCount; i++)
        avg->pfValues[i] = initial;
    avg->bFull = 1;
    avg->fSum = initial * (float)avg->nCount;
}

void runavg_AddValue(RunAvg_t* avg, float value)
{
    // An unfilled slot was never summed, so nothing is subtracted for it. With 3 slots full of 2,
    // adding 5 moves the sum from 6 to 9.
    if (avg->bFull)
        avg->fSum += value - avg->pfValues[avg->nPos];
    else
        avg->fSum += value;
    avg->pfValues[avg->nPos] = value;
    if (++avg->nPos == avg->nCount)
    {
        avg->nPos = 0;
        avg->bFull = 1;
    }
}
