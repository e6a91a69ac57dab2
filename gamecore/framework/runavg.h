// Running averages: the sum of the last count values of a series, kept in a ring.
#pragma once

// The float maximum as an initial value: the average starts empty.
#define RUNAVG_EMPTY 3.4028235e38f

typedef struct RunAvg_s
{
    int bFull;           // every slot holds a value
    int nCount;          // slots
    int nPos;            // the slot the next value goes to
    float* pfValues;     // nCount values
    float fOneOverCount; // 1 / nCount
    float fSum;          // sum of the values held
} RunAvg_t;

// A record with count slots from system memory, reset to initial; null when count is not positive or the
// memory is short.
RunAvg_t* runavg_NewRunAverages(int count, float initial);
// Every slot set to initial (full), or with RUNAVG_EMPTY no value held.
void runavg_ResetAverages(RunAvg_t* avg, float initial);
// Adds a value, replacing the oldest once the ring is full.
void runavg_AddValue(RunAvg_t* avg, float value);
