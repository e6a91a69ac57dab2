// Race history, from which the computer drivers learn how often the humans win.
//
// Race history: the last 180 races with computer drivers, kept in two files with a CRC-32, from which the
// computer drivers take the share of recent races that the humans won.
#pragma once

#include <cstdint>

// The history file, both copies alike (little-endian).
#define RACESTAT_VERSION 180
#define RACESTAT_MAX_RACES 180
#define RACESTAT_MAX_LAPS 8
#define RACESTAT_HEADER_SIZE 28
#define RACESTAT_RECORD_SIZE 214
#define RACESTAT_LAP_SIZE 24
#define RACESTAT_FILE_SIZE (RACESTAT_HEADER_SIZE + RACESTAT_MAX_RACES * RACESTAT_RECORD_SIZE) // 38,548
// Header: CRC-32 of the bytes after it, version, races stored, the ring slot written next.
#define RACESTAT_HDR_CRC 0
#define RACESTAT_HDR_VERSION 4
#define RACESTAT_HDR_COUNT 6
#define RACESTAT_HDR_NEXT 8
// Race record: laps recorded, computer and human drivers at the start, track, then the lap entries.
#define RACESTAT_REC_LAPS 0
#define RACESTAT_REC_NUM_AI 1
#define RACESTAT_REC_NUM_HUMAN 2
#define RACESTAT_REC_TRACK 3
#define RACESTAT_REC_LAP0 6
// Lap entry: frame counter (low 16 bits), the leading human's identifier byte and position.
#define RACESTAT_LAP_FRAME 0
#define RACESTAT_LAP_LEAD_ID 2
#define RACESTAT_LAP_POSITION 4
// The leading human's identifier byte when the race had none.
#define RACESTAT_NO_LEAD_HUMAN 0xFF

// The copies: the one on D: is read first.
#define RACESTAT_PRIMARY_FILE "D:\\racestat.pri"
#define RACESTAT_SECOND_FILE "C:\\racestat.dec"

// Results of racestat_InitStats.
enum RacestatStatus_e
{
    RACESTAT_BOTH_GOOD = 0,
    RACESTAT_PRIMARY_REBUILT = 1, // the D: copy was rebuilt from the C: copy
    RACESTAT_SECOND_REBUILT = 2,  // the C: copy was rebuilt from the D: copy
    RACESTAT_BOTH_RECREATED = 3,  // neither was usable (or no game was ever played): both made empty
    RACESTAT_NO_CRC = 4,          // no CRC routines were given
    RACESTAT_NO_MEMORY = -100,    // the running average could not be allocated
};

// CRC routine: runs data of length bytes through the register starting from crc.
typedef unsigned (*RacestatCrcFunc_t)(const void* data, unsigned length, unsigned crc);

// Keeps the partial and final CRC routines the history files are checked with.
void racestat_SetCRCFuncs(RacestatCrcFunc_t partial, RacestatCrcFunc_t final);
// Checks, repairs and loads the history (only checks with checkOnly nonzero); returns a RacestatStatus_e.
int racestat_InitStats(int checkOnly);
// At a race launch (not a demo): a race with computer drivers takes the next ring slot.
void racestat_RaceStart(void);
// A lap completed (0 the first): the leading human's standing is recorded once per lap, up to 8.
void racestat_AddLap(int lap);
// At the end of a recorded race: the header and its record written to both copies.
void racestat_RaceDone(void);
// Races stored; 0 before the history is loaded.
int racestat_GetNumCurrentRaces(void);
// The share of the *n newest races that the humans won (wins / *n); *n becomes the races looked at. With
// perRace each one's 1.0 or 0.0, newest first.
float racestat_ComputeImmediateAverage(int* n, float* perRace);
