// Race description: what a mode hands to the race launch.
#pragma once

#include "gamecore/framework/racer.h"

#include <cstdint>

#define RACE_MAX_CONTESTANTS 16
// The tracks a race may run on (nTrack): 0-8, their mirrors 9-17, and 18; the operator settings, the audits,
// the link's start data, the track table and the start banners hold one entry each.
#define RACE_NUM_TRACKS 19

// Race description flags.
#define RACE_FLAG_NO_CATCHUP 0x0002
#define RACE_FLAG_TRACK 0x0004 // the track table's race flag (TRACKS_FLAG_RACE_FLAG), however the race starts
#define RACE_FLAG_NO_POWERUPS 0x0008
#define RACE_FLAG_GAME_TYPE 0x0100 // nGameType applies

// Contestant flags.
#define RACE_CONTESTANT_HUMAN 0x8000
#define RACE_CONTESTANT_PLAYER 0x4000 // this cabinet's player
#define RACE_CONTESTANT_MANUAL 0x0800

// Game types.
#define RACE_GAME_TEAM 0
#define RACE_GAME_DERBY 1
#define RACE_GAME_RACE 2
#define RACE_GAME_SNAG_THE_FLAG 3
#define RACE_GAME_BOMBS_AWAY 4

typedef struct RaceContestant_s
{
    uint16_t nFlags;
    uint8_t nPaint;
    uint8_t nTruck;
    uint8_t nGridSlot;
    Racer_t* pRacer;
} RaceContestant_t;

typedef struct RaceDescription_s
{
    uint16_t nFlags;
    uint8_t nTrack;
    uint8_t nLaps;
    float fDifficulty;
    uint8_t nNumContestants;
    uint8_t nNumHumans;
    uint8_t nNumShown;
    uint8_t nNumLinkedUnits; // other linked cabinets in the race, 0 = not linked
    uint16_t nState;
    uint16_t nRequestedState;
    RaceContestant_t aContestants[RACE_MAX_CONTESTANTS];
    int8_t nGameType;
    uint8_t nNumAddedDrones;
    uint8_t nNumRanked;
    Racer_t* apTeamRacers[4];
    Racer_t* pFlagHolder;
    Racer_t* pBombHolder;
} RaceDescription_t;
