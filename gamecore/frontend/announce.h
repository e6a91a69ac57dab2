// The announcer, who speaks recorded lines one at a time and comments on the player's race.
//
// The announcer: a queue of four recorded lines spoken one at a time by priority, line choice by recency,
// and the race commentary on the player's hits, wall hits in marked turns, clean fast turns and passes.
#pragma once

#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct Racer_s Racer_t;
struct Sound_s;

#define ANNOUNCE_QUEUE_SIZE 4
#define ANNOUNCE_NUM_ROWS 14
#define ANNOUNCE_NUM_STATES 16
#define ANNOUNCE_TRAIL 7     // samples in a racer's trail
#define ANNOUNCE_SPACING 210 // frames a wall or turn line keeps the next one back (it must exceed this)

// A queued line.
typedef struct AnnounceSound_s
{
    Link_t link;
    int32_t nPriority; // higher speaks first
    int32_t nEarliest; // frames before it may start
    int32_t nLatest;   // frames it may wait
    uint32_t nSampleId;
    struct Sound_s* pSound; // speaking; null while waiting
} AnnounceSound_t;

// A line's bookkeeping for the choices.
typedef struct AnnouncePlayInfo_s
{
    uint32_t nSampleId;
    uint32_t nLastPlayed; // frame; 0 never
    uint32_t nTimesPlayed;
    float fFactor;
} AnnouncePlayInfo_t;

// One candidate of a choice: a row of announcePlayInfo and its weight.
typedef struct AnnounceChoice_s
{
    uint32_t nRow;
    float fWeight;
} AnnounceChoice_t;

// Per contestant slot: the quiet stamp and the trail the player is followed along.
typedef struct AnnounceState_s
{
    uint32_t nQuietStamp; // frame of the last hit or pass concerning this racer
    int32_t nSegment;     // trail segment the player is tracked in, -1 none
    int32_t nTrailIndex;  // negative while filling; then the slot written next (the oldest)
    Vec3_t aTrailPos[ANNOUNCE_TRAIL];
    Vec2_t aTrailDir[ANNOUNCE_TRAIL];
} AnnounceState_t;

// The player's turn.
typedef struct AnnounceLocalState_s
{
    int bTurnActive;
    uint32_t nWallMark;  // frame of a wall hit in this turn, 0 none
    uint32_t nSpoilMark; // frame the turn was spoiled, 0 none
} AnnounceLocalState_t;

extern AnnounceSound_t announce_soundBase[ANNOUNCE_QUEUE_SIZE];
extern LinkRoot_t announce_SoundFreeList;
extern LinkRoot_t announce_SoundQueueList;
extern AnnouncePlayInfo_t announcePlayInfo[ANNOUNCE_NUM_ROWS];
extern AnnounceState_t announce_announceStates[ANNOUNCE_NUM_STATES];
extern AnnounceLocalState_t announce_announceLocalState;
extern float announce_lastVelocity[5];
extern uint32_t announce_lastTurnOrCollideSpeech;
extern int announce_InitThisRace;

// Module table row "ANNOUNCE": resets and hands race control and the racers their announcement calls; 1.
int announce_ModuleInit(void);
// Reset list row: four free entries, an empty queue (a speaking line is stopped first), a new race start.
void announce_Reset(void);
// Queues a line: 0 queued, -1 the sample is not in the bank, -2 no entry could be had.
int announce_Announce(int priority, int flush, int earliest, int latest, uint32_t sampleId);
// Empties the queue; a speaking head stays unless stopCurrent.
void announce_ClearAnnounceQueue(int stopCurrent);
// Queued lines, a speaking head included.
int announce_GetAnnounceQueueLength(void);
// Per frame: the race commentary, then the head starts when due and every entry ages.
void announce_Work(void);
// The speaking sound's callback: an ended line leaves the queue. 0.
int announce_SoundCB(struct Sound_s* sound);
// Says the best of count candidates (window: repeat window, negative asks only for a fresh line): 0 when a
// line was chosen, -1 when none was.
int announce_AnnounceChoice(int priority, int flush, int earliest, int latest, int window, int count,
                            const AnnounceChoice_t* choices);
// A hit between two trucks, one of them a human's.
void announce_CollideCB(Racer_t* a, Racer_t* b, const Vec3_t* velA, const Vec3_t* velB, int sideA, int sideB,
                        float impactA, float impactB);
// A truck hit a wall (installed for every race but demos).
void announce_WallCollideCB(Racer_t* racer, const Vec3_t* contact, const Vec3_t* normal,
                            const Vec3_t* velBefore);
// Trail sample k (0 the oldest .. 6 the newest) of a full trail: its slot.
int announce_TrailSlot(const AnnounceState_t* state, int k);
