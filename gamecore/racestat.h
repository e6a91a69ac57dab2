// Race history: the running averages kept in two files.
#pragma once

// CRC routine: runs data of length bytes through the register starting from crc.
typedef unsigned (*RacestatCrcFunc_t)(const void* data, unsigned length, unsigned crc);

// Keeps the partial and final CRC routines the history files are checked with.
void racestat_SetCRCFuncs(RacestatCrcFunc_t partial, RacestatCrcFunc_t final);
// Checks, repairs and loads the history (only checks with checkOnly nonzero); returns a status 0-4 or
// -100.
int racestat_InitStats(int checkOnly);
