// The announcer's line queue, its choice of lines and its race commentary.
//
// The announcer: the line queue and its sound, the choice by recency, and the race commentary (hits, wall
// hits in turns, turn praise, passes).
#include "gamecore/frontend/announce.h"

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/race.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/paths.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstddef>

// Speaks queued lines one at a time and watches the race's motion to decide which lines to queue.
// The records of one fixed array move between a free list and the queue, and only the queue's head
// is ever started. The frame work samples the racers, runs the turn and pass logic, starts the
// head when it is due, then ages the entries; the sound's end callback frees the record. Collision
// callbacks and race control add lines through hooks. The reset builds both lists, so it has to
// run before a line is queued.
AnnounceSound_t announce_soundBase[ANNOUNCE_QUEUE_SIZE];
// Both lists thread through the same link field, so a record may be on one of them at a time.
LinkRoot_t announce_SoundFreeList;
LinkRoot_t announce_SoundQueueList;
// Indexed like the race's contestants: entry i belongs to aContestants[i].
AnnounceState_t announce_announceStates[ANNOUNCE_NUM_STATES];
AnnounceLocalState_t announce_announceLocalState;
// Squared horizontal speeds, oldest first, so they compare with the squared turn threshold without
// a root.
float announce_lastVelocity[5];
uint32_t announce_lastTurnOrCollideSpeech;
int announce_InitThisRace;

// clang-format off
AnnouncePlayInfo_t announcePlayInfo[ANNOUNCE_NUM_ROWS] = {
    //  sample id   last  times  factor
    {0xB4584F2Fu, 0, 0, 1.0f}, {0xBAC76AF3u, 0, 0, 1.0f}, {0xC51A41EEu, 0, 0, 1.0f},
    {0xBD5282F6u, 0, 0, 1.0f}, {0xA343D860u, 0, 0, 1.0f}, {0xA4F7C8E9u, 0, 0, 1.0f},
    {0x53C26B82u, 0, 0, 1.0f}, {0x84347C78u, 0, 0, 1.0f}, {0x6DB5ADF2u, 0, 0, 1.0f},
    {0xCEE76E40u, 0, 0, 1.0f}, {0xFA2A4306u, 0, 0, 1.0f}, {0xD61C1350u, 0, 0, 1.0f},
    {0x61FF8776u, 0, 0, 1.0f}, {0xAA139279u, 0, 0, 1.0f},
};

// The candidate lists: hard truck hits, other truck hits, passes.
static const AnnounceChoice_t _aHardHit[] = {{0, 0.17f}, {2, 0.29f}, {13, 0.37f}, {9, 0.47f}, {10, 0.57f}, {12, 0.67f}};
// Each pair is a row of announcePlayInfo and its weight in the score, so reordering that table
// changes what these lists say.
static const AnnounceChoice_t _aHit[] = {{0, 0.17f}, {2, 0.29f}, {13, 0.37f}};
static const AnnounceChoice_t _aPass[] = {{1, 0.05f}, {3, 0.15f}, {4, 1.0f}};
// clang-format on

#define _ANNOUNCE_HARD_IMPACT 240.0f
// How long the pass logic ignores a racer after a stamped hit or an announced pass.
#define _ANNOUNCE_QUIET_FRAMES 150
// A squared speed, about 374 before squaring.
#define _ANNOUNCE_TURN_SPEED2 140000.0f
// These are also rows 2, 0 and 5 of the play table, but the wall code queues them directly, so the
// table's stamps and counts do not see them.
#define _ANNOUNCE_SAMPLE_WALL 0xC51A41EEu
#define _ANNOUNCE_SAMPLE_WALL_HARD 0xB4584F2Fu
#define _ANNOUNCE_SAMPLE_WALL_GLANCE 0xA4F7C8E9u
#define _ANNOUNCE_PATH_TWIN 0x100000u // path sectors where a pass cannot be told from the other branch

// Race control's and the racers' calls.
static void _RaceAnnounce(uint32_t phrase, int priority, int replace, int delay, int deadline)
{
    announce_Announce(priority, replace, delay, deadline, phrase);
}
static void _RacerAnnounce(int priority, int flush, int earliest, int latest, uint32_t sample)
{
    announce_Announce(priority, flush, earliest, latest, sample);
}

int announce_ModuleInit(void)
{
    // The sound manager's start, which runs before this module's at every game start, dropped every sound
    // without calling its callback: a line the game before left speaking (the test switch pressed during
    // it) names a record the manager has freed or handed on. Forgotten here, not stopped.
    for (AnnounceSound_t& e : announce_soundBase)
        e.pSound = nullptr;
    // Has to follow the loop above: the reset stops every queued entry that still names a sound.
    announce_Reset();
    Race_Hooks.pfnAnnounce = _RaceAnnounce;
    Race_Hooks.pfnAnnounceWork = announce_Work;
    Racer_Hooks.pfnAnnounce = _RacerAnnounce;
    Racer_Hooks.pfnCollideAnnounce = announce_CollideCB;
    return 1;
}

static int _IsQueued(const AnnounceSound_t* e)
{
    for (AnnounceSound_t* q = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList); q;
         q = (AnnounceSound_t*)linklist_GetNext(&announce_SoundQueueList, q))
        if (q == e)
            return 1;
    return 0;
}

// Unties record and sound in both directions before the stop, so the stop cannot lead back into
// announce_SoundCB and free the record. The record stays on its list; the caller decides what
// becomes of it.
static void _StopSound(AnnounceSound_t* e)
{
    if (!e->pSound)
        return;
    Sound_t* s = e->pSound;
    e->pSound = nullptr;
    s->pCallback = nullptr;
    sound_StopSound(s);
}

void announce_Reset(void)
{
    // A line still speaking is stopped without its callback, so that no entry is handed back twice.
    if (announce_SoundQueueList.nStructOffset == offsetof(AnnounceSound_t, link))
        for (AnnounceSound_t* q = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList); q;
             q = (AnnounceSound_t*)linklist_GetNext(&announce_SoundQueueList, q))
            _StopSound(q);
    linklist_InitRoot(&announce_SoundFreeList, offsetof(AnnounceSound_t, link));
    linklist_InitRoot(&announce_SoundQueueList, offsetof(AnnounceSound_t, link));
    // Every record goes to the free list wherever it was before; the roots are new, so the old
    // links are cleared rather than unlinked.
    for (AnnounceSound_t& e : announce_soundBase)
    {
        e.link = Link_t{};
        e.pSound = nullptr;
        linklist_AddHead(&announce_SoundFreeList, &e);
    }
    announce_InitThisRace = 0;
    // Negating the stamp turns the spacing test's now - stamp into now + old stamp: with an old
    // stamp of 1000, frame 50 reads as 1050 frames apart.
    announce_lastTurnOrCollideSpeech = 0u - announce_lastTurnOrCollideSpeech;
}

// The record must be on the queue. Its sound is only forgotten, not stopped, so a caller that
// wants silence calls _StopSound first.
static void _Free(AnnounceSound_t* e)
{
    linklist_Remove(&announce_SoundQueueList, e);
    e->pSound = nullptr;
    linklist_AddHead(&announce_SoundFreeList, e);
}

// Returns 0 when queued, -1 for an unknown sample, and -2 when no record is free and no queued
// line has a lower priority. The two times are countdowns in calls of announce_Work, not frame
// numbers.
int announce_Announce(int priority, int flush, int earliest, int latest, uint32_t sampleId)
{
    if (!sample_GetSampleById(sampleId))
        return -1;
    // The line needs one call in which it is due but not yet expired. With both times at 10, the
    // tenth call would age it to zero and drop it before it could start; with 11 it starts on the
    // eleventh.
    if (latest <= earliest)
        latest = earliest + 1;
    int n = 0;
    AnnounceSound_t* found = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList);
    // Stops at the first entry of lower priority. Equal priorities are passed over, so they keep
    // their order of arrival, and n counts the entries that stay ahead.
    while (found && found->nPriority >= priority)
    {
        n++;
        found = (AnnounceSound_t*)linklist_GetNext(&announce_SoundQueueList, found);
    }
    AnnounceSound_t* e;
    // Also taken when the queue is empty. Nothing here ranks below the new line, so a full queue
    // refuses it instead of dropping another.
    if (!found)
    {
        e = (AnnounceSound_t*)linklist_RemoveHead(&announce_SoundFreeList);
        if (!e)
            return -2;
        linklist_AddTail(&announce_SoundQueueList, e);
    }
    else if (n == 0)
    {
        if (flush)
        {
            e = found; // the head takes the new line at once
            // The record keeps its place at the head and is refilled below; the lines behind it
            // stay queued.
            _StopSound(e);
        }
        else
        {
            // The head finishes first: the new line goes directly behind it.
            e = (AnnounceSound_t*)linklist_RemoveHead(&announce_SoundFreeList);
            // With no free record, the last line in the queue gives up its own.
            if (!e)
                e = (AnnounceSound_t*)linklist_RemoveTail(&announce_SoundQueueList);
            linklist_AddRel(&announce_SoundQueueList, found, e, 1);
        }
    }
    else
    {
        e = (AnnounceSound_t*)linklist_RemoveHead(&announce_SoundFreeList);
        if (e)
            linklist_AddRel(&announce_SoundQueueList, found, e, -1);
        else
        {
            // The queue is full, so its last line is dropped and its record reused. When that line
            // is the one to insert before, it already has the right place and is simply
            // overwritten.
            e = (AnnounceSound_t*)linklist_GetTail(&announce_SoundQueueList);
            if (e != found)
            {
                linklist_Remove(&announce_SoundQueueList, e);
                linklist_AddRel(&announce_SoundQueueList, found, e, -1);
            }
        }
    }
    e->nPriority = priority;
    e->nEarliest = earliest;
    e->nLatest = latest;
    e->nSampleId = sampleId;
    // A null sound marks the line as not started, which is what announce_Work looks for.
    e->pSound = nullptr;
    return 0;
}

// With stopCurrent zero, a head that is already speaking survives and the rest goes, taken from
// the tail. A head that has not started is cleared with the others either way.
void announce_ClearAnnounceQueue(int stopCurrent)
{
    AnnounceSound_t* head = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList);
    if (!head)
        return;
    if (head->pSound && !stopCurrent)
    {
        while (linklist_GetTail(&announce_SoundQueueList) != head)
            _Free((AnnounceSound_t*)linklist_GetTail(&announce_SoundQueueList));
        return;
    }
    // The stop comes before the frees, because _Free drops the pointer that the stop needs.
    _StopSound(head);
    while ((head = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList)) != nullptr)
        _Free(head);
}

int announce_GetAnnounceQueueLength(void)
{
    return (int)announce_SoundQueueList.nCount;
}

// Does nothing until the sound carries its ended flag, so calls during playback leave the queue
// alone.
int announce_SoundCB(Sound_t* sound)
{
    if (!sound || !(sound->nInternalFlags & SOUND_INT_ENDED))
        return 0;
    AnnounceSound_t* e = (AnnounceSound_t*)sound->pUserData;
    // Only a queued entry still speaking this sound leaves; anything else was handed back already.
    if (e >= announce_soundBase && e < announce_soundBase + ANNOUNCE_QUEUE_SIZE && e->pSound == sound &&
        _IsQueued(e))
        _Free(e);
    return 0;
}

// A frame stamp from before the frame counter went back (a demo restarts it) counts as never.
static uint32_t _FrameOf(uint32_t stamp)
{
    // Zero stands for never: a stamp of 5000 while the counter reads 12 gives 0.
    return stamp > Gameloop_nFrameCounter ? 0u : stamp;
}

// Picks one candidate, queues its sample and updates its row. Rows played within the window are
// passed over as long as a fresher one exists. The sign of window decides what happens when none
// does: negative gives up with -1, otherwise the best score among the recent ones plays.
int announce_AnnounceChoice(int priority, int flush, int earliest, int latest, int window, int count,
                            const AnnounceChoice_t* choices)
{
    if (count < 1 || !choices)
        return -1;
    // The negative form is offset by one so that -1 can mean a window of zero: -30 gives 29
    // frames, -500 gives 499.
    uint32_t w = window >= 0 ? (uint32_t)window : (uint32_t)(-1 - window);
    uint32_t now = Gameloop_nFrameCounter;
    // The newest stamp among the candidates, the scale for the ages in the score.
    uint32_t M = 0;
    int fresh = 0;
    for (int i = 0; i < count; i++)
    {
        if (choices[i].nRow >= ANNOUNCE_NUM_ROWS)
            continue;
        uint32_t last = _FrameOf(announcePlayInfo[choices[i].nRow].nLastPlayed);
        if (last > M)
            M = last;
        // Fresh means never played, or last played more than w frames ago.
        if (!(last != 0 && now <= last + w))
            fresh++;
    }
    if (!fresh && window < 0)
        return -1;
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < count; i++)
    {
        if (choices[i].nRow >= ANNOUNCE_NUM_ROWS)
            continue;
        const AnnouncePlayInfo_t* row = &announcePlayInfo[choices[i].nRow];
        uint32_t last = _FrameOf(row->nLastPlayed);
        if (fresh && last != 0 && now <= last + w)
            continue; // recent rows sit this one out
        // The first factor is 1 for a row never played and nearly 0 for the newest. With M = 999,
        // stamps 0, 500 and 999 give 1, 0.5 and 0.001. When nothing has played yet, the weights
        // alone decide, so _aHit starts with row 13 at 0.37.
        float score = (1.0f - (float)last * (1.0f / ((float)M + 1.0f))) * choices[i].fWeight * row->fFactor;
        // A tie keeps the earlier candidate, and the first usable one is taken even with a score
        // of zero.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0)
        return -1;
    AnnouncePlayInfo_t* row = &announcePlayInfo[choices[best].nRow];
    announce_Announce(priority, flush, earliest, latest, row->nSampleId);
    row->nTimesPlayed++;
    // Each play lowers the row's later scores: 1/2 after one, 1/3 after two.
    row->fFactor = 1.0f / (float)(row->nTimesPlayed + 1);
    row->nLastPlayed = now;
    return 0;
}

// Null without a race or a racer, or when the racer is not among the contestants that have a
// state.
static AnnounceState_t* _StateOf(const Racer_t* racer)
{
    RaceDescription_t* race = Race_pCurrentRace;
    if (!race || !racer)
        return nullptr;
    int n = race->nNumContestants < ANNOUNCE_NUM_STATES ? race->nNumContestants : ANNOUNCE_NUM_STATES;
    for (int i = 0; i < n; i++)
        if (race->aContestants[i].pRacer == racer)
            return &announce_announceStates[i];
    return nullptr;
}

// Starts the quiet time in which the pass logic skips this racer, so that a bump is not followed
// at once by a pass line.
static void _Stamp(const Racer_t* racer)
{
    AnnounceState_t* s = _StateOf(racer);
    if (s)
        s->nQuietStamp = Gameloop_nFrameCounter;
}

void announce_CollideCB(Racer_t* a, Racer_t* b, const Vec3_t* velA, const Vec3_t* velB, int sideA, int sideB,
                        float impactA, float impactB)
{
    (void)velA;
    (void)velB;
    (void)sideA;
    (void)sideB;
    // At least one of the two must be the player, and neither may have finished.
    if (!a || !b || !((a->nFlags | b->nFlags) & RACER_FLAG_PLAYER) ||
        ((a->nFlags | b->nFlags) & RACER_FLAG_FINISHED))
        return;
    // The sign of impactA selects the longer list, which holds the rows of _aHit and three with
    // higher weights. Both lists use a negative window, so hits in quick succession fall silent
    // once their rows have all been used.
    if (impactA < 0.0f && fabsf(impactB) > _ANNOUNCE_HARD_IMPACT)
    {
        announce_AnnounceChoice(100, 0, 8, 30, -30, 6, _aHardHit);
        if (!(a->nFlags & RACER_FLAG_HUMAN))
            _Stamp(a);
    }
    else if (fabsf(impactB) > _ANNOUNCE_HARD_IMPACT || fabsf(impactA) > _ANNOUNCE_HARD_IMPACT)
    {
        announce_AnnounceChoice(100, 0, 8, 30, -30, 3, _aHit);
        _Stamp(a);
    }
    else if (!(a->nFlags & RACER_FLAG_HUMAN) && b->pCar && (b->pCar->nFlags & 0x80))
        _Stamp(a);
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// The wall and turn lines keep more than 210 frames apart; 1 when this one may speak (and is recorded).
static int _SpacedLine(void)
{
    // A yes claims the spacing, so callers ask this last, after every other condition; otherwise a
    // line that is not spoken would silence the next one.
    if (Gameloop_nFrameCounter - announce_lastTurnOrCollideSpeech <= ANNOUNCE_SPACING)
        return 0;
    announce_lastTurnOrCollideSpeech = Gameloop_nFrameCounter;
    return 1;
}

void announce_WallCollideCB(Racer_t* racer, const Vec3_t* contact, const Vec3_t* normal,
                            const Vec3_t* velBefore)
{
    if (!racer || racer != Racer_pPlayer || !velBefore)
        return;
    // Runs for every wall contact of the player that comes with a velocity, before the tests that
    // concern speech alone.
    ffbnew_WallCollide(contact, velBefore);
    AnnounceLocalState_t* t = &announce_announceLocalState;
    // Only the first contact in an active, unspoiled turn goes on from here.
    if ((racer->nFlags & RACER_FLAG_FINISHED) || !t->bTurnActive || t->nWallMark || t->nSpoilMark ||
        !racer->pCar)
        return;
    Vec3_t u0, u1;
    float s0 = vec3_CalcUnitRetMag(&u0, velBefore);
    // The body's velocity now serves as the velocity after the hit, to compare with velBefore.
    float s1 = vec3_CalcUnitRetMag(&u1, &racer->pCar->Body.LinearVelocity_WS);
    // More than 5% of the speed lost: from 100, anything below 95.
    if (s1 < 0.95f * s0)
    {
        if (_SpacedLine())
            announce_Announce(100, 0, 10, 30,
                              xmath_RandomFloat() < 0.5f ? _ANNOUNCE_SAMPLE_WALL
                                                         : _ANNOUNCE_SAMPLE_WALL_HARD);
        t->nWallMark = Gameloop_nFrameCounter;
        return;
    }
    // The cosine of the change in heading. From 0.998 up, about 3.6 degrees or less, the touch is
    // ignored. Down to 0.99, about 8 degrees, it counts only if the car was moving into the wall,
    // with over 0.05 of its unit direction against the normal; without a normal it does not count.
    float c = _Dot(&u1, &u0);
    if (c >= 0.998f)
        return;
    if (c >= 0.99f && !(normal && -_Dot(&u0, normal) > 0.05f))
        return;
    // Set even when the spacing keeps the line back, because the mark also denies the turn its
    // praise.
    t->nWallMark = Gameloop_nFrameCounter;
    if (_SpacedLine())
        announce_Announce(100, 0, 10, 30,
                          xmath_RandomFloat() < 0.5f ? _ANNOUNCE_SAMPLE_WALL : _ANNOUNCE_SAMPLE_WALL_GLANCE);
}

// Sample k of the trail, 0 the oldest: the index names the slot written next, which holds the
// oldest sample. It holds only once the index is no longer negative, that is, once the ring has
// filled.
int announce_TrailSlot(const AnnounceState_t* state, int k)
{
    int slot = state->nTrailIndex + k;
    return slot >= ANNOUNCE_TRAIL ? slot - ANNOUNCE_TRAIL : slot;
}

static const Vec3_t* _Pos(const Racer_t* racer)
{
    return racer->pCar && racer->pCar->Body.pOrient ? &racer->pCar->Body.pOrient->Pos : nullptr;
}

// Height is left out, so climbing or falling does not count as speed.
static float _Speed2(const PhysicsCar_t* car)
{
    const Vec3_t* v = &car->Body.LinearVelocity_WS;
    return v->p[0] * v->p[0] + v->p[2] * v->p[2];
}

// A band fraction of an edge from its 6-bit value, measured from the left point or the right by the turn.
static Vec2_t _BandPoint(const PathEdge_t* edge, unsigned v, float s)
{
    float t = (float)v / 63.0f;
    return paths_GetPathEdgePoint(edge, s < 0.0f ? t : 1.0f - t);
}

// Follows the player through a turn, which bit 0 of the sector's front edge marks. A turn becomes
// active once the speed is high enough, and is praised on leaving if no wall hit, slowing down or
// departure from the band marked it meanwhile.
static void _TurnLogic(Racer_t* player)
{
    PathSector_t* sector = player->pPathSector;
    if (!sector || !sector->pFrontEdge || !sector->pBackEdge || !player->pCar)
        return;
    AnnounceLocalState_t* t = &announce_announceLocalState;
    float speed2 = _Speed2(player->pCar);
    if (!(sector->pFrontEdge->nFlags & 1))
    {
        if (t->bTurnActive && !t->nWallMark && !t->nSpoilMark && _SpacedLine())
        {
            float r = xmath_RandomFloat();
            announce_Announce(100, 0, 10, 30,
                              r < 0.33f ? 0x53C26B82u : (r < 0.66f ? 0x84347C78u : 0x6DB5ADF2u));
        }
        t->bTurnActive = 0;
        return;
    }
    // Runs on every frame until the turn becomes active, so a slow entry is not held against it:
    // the marks are cleared and the speeds refilled with the current one, leaving nothing from an
    // earlier turn in the mean.
    if (!t->bTurnActive)
    {
        t->nWallMark = t->nSpoilMark = 0;
        for (float& v : announce_lastVelocity)
            v = speed2;
    }
    // One mark settles the turn, and nothing more is measured until the player leaves it.
    if (t->nWallMark || t->nSpoilMark)
        return;
    float mean = 0.0f;
    for (float v : announce_lastVelocity)
        mean += v;
    mean /= 5.0f;
    for (int i = 0; i < 4; i++)
        announce_lastVelocity[i] = announce_lastVelocity[i + 1];
    // The mean covers the frames before this one, so a single slow frame need not spoil the turn.
    if (mean < _ANNOUNCE_TURN_SPEED2)
    {
        t->nSpoilMark = Gameloop_nFrameCounter;
        return;
    }
    announce_lastVelocity[4] = speed2;
    t->bTurnActive = 1;

    PathSector_t* next = nullptr;
    paths_GetNextPathSector(&next, sector);
    if (!next || !next->pBackEdge)
        return;
    Vec2_t A = paths_GetPathEdgePoint(sector->pBackEdge, 0.5f);
    Vec2_t B = paths_GetPathEdgePoint(sector->pFrontEdge, 0.5f);
    Vec2_t C = paths_GetPathEdgePoint(next->pBackEdge, 0.5f);
    // The sign tells which way the path bends. With A (0,0), B (0,1) and C (1,2) it is 1 * -1 - 0
    // * 2 = -1; with C at (-1,2) it is +1. A straight path gives 0 and is treated like the
    // positive side.
    float s = (C.p[0] - A.p[0]) * (A.p[1] - B.p[1]) - (A.p[0] - B.p[0]) * (C.p[1] - A.p[1]);
    const PathEdge_t* f = sector->pFrontEdge;
    const PathEdge_t* b = sector->pBackEdge;
    // The corners run round the band, front, back, back, front, as the convex test needs. Each
    // fraction sits in bits 1 to 6, above the bit that marks the turn.
    Vec2_t quad[4] = {_BandPoint(f, (f->nCamFlags >> 1) & 63u, s),
                      _BandPoint(b, (b->nCamFlags >> 1) & 63u, s), _BandPoint(b, (b->nFlags >> 1) & 63u, s),
                      _BandPoint(f, (f->nFlags >> 1) & 63u, s)};
    const Vec3_t* pos = _Pos(player);
    if (pos && !gutil_PointInConvexQuad_2D(quad, pos->p[0], pos->p[2]))
        t->nSpoilMark = Gameloop_nFrameCounter;
}

// The quad of trail segment (k, k+1), the trail narrowing from 130 ft at the oldest sample to 50 at the head.
static int _InSegment(const AnnounceState_t* st, int k, float x, float z)
{
    Vec2_t c[4];
    for (int j = 0; j < 2; j++)
    {
        int slot = announce_TrailSlot(st, k + j);
        // Half the width, since the corners lie this far to either side: sample 0 gives (1 + 6 *
        // 0.2667) * 50 = 130, sample 6 gives 50.
        float w = (1.0f + (float)(6 - (k + j)) * 0.26666668f) * 50.0f;
        const Vec3_t* P = &st->aTrailPos[slot];
        const Vec2_t* D = &st->aTrailDir[slot];
        // The direction turned by 90 degrees in the ground plane and scaled to w.
        float nx = -D->p[1] * w, nz = D->p[0] * w;
        // Slots 0 and 3 take one side, 1 and 2 the other, so the four corners go round the quad
        // instead of crossing it.
        c[j == 0 ? 0 : 3] = Vec2_t{{P->p[0] + nx, P->p[2] + nz}};
        c[j == 0 ? 1 : 2] = Vec2_t{{P->p[0] - nx, P->p[2] - nz}};
    }
    return gutil_PointInConvexPoly_2D(4, c, x, z);
}

// Detects a pass by following the player along each rival's trail. The player must enter at the
// oldest segment, move up it and come out beyond the newest sample; nSegment remembers the place
// between frames, -1 meaning not on the trail. The race is not tested here, because
// _DataCollection has done so.
static void _PassLogic(Racer_t* player)
{
    RaceDescription_t* race = Race_pCurrentRace;
    const Vec3_t* me = _Pos(player);
    if (!me || !player->pCar)
        return;
    float x = me->p[0], z = me->p[2];
    int n = race->nNumContestants < ANNOUNCE_NUM_STATES ? race->nNumContestants : ANNOUNCE_NUM_STATES;
    for (int i = 0; i < n; i++)
    {
        Racer_t* r = race->aContestants[i].pRacer;
        AnnounceState_t* st = &announce_announceStates[i];
        // A negative index means the trail has not filled yet, so its segments are not complete.
        if (!r || r == player || !r->pCar || st->nTrailIndex < 0)
            continue;
        uint32_t quiet = _FrameOf(st->nQuietStamp);
        // A stamp of 0 counts from frame 0, so the first 150 frames are quiet as well.
        if (Gameloop_nFrameCounter - quiet < _ANNOUNCE_QUIET_FRAMES)
            continue;
        int d = st->nSegment;
        if (d < 0)
        {
            if (_InSegment(st, 0, x, z))
                st->nSegment = 0;
            continue;
        }
        int result = -1;
        // The player may fall back one segment. The loop below overrides this when it finds the
        // player in the same segment or up to two further on.
        if (d > 0 && _InSegment(st, d - 1, x, z))
            result = d - 1;
        int passed = 0;
        for (int e = d; e <= d + 2; e++)
        {
            if (e < ANNOUNCE_TRAIL - 1 && _InSegment(st, e, x, z))
            {
                result = e;
                break;
            }
            if (e == ANNOUNCE_TRAIL - 2)
            {
                // The pass test at the head of the trail.
                int head = announce_TrailSlot(st, ANNOUNCE_TRAIL - 1);
                const Vec3_t* P = &st->aTrailPos[head];
                const Vec2_t* D = &st->aTrailDir[head];
                // A positive projection on the rival's facing puts the player ahead of its newest
                // sample.
                if ((x - P->p[0]) * D->p[0] + (z - P->p[2]) * D->p[1] > 0.0f)
                {
                    float vr = vec3_CalcMag(&r->pCar->Body.LinearVelocity_WS);
                    float vp = vec3_CalcMag(&player->pCar->Body.LinearVelocity_WS);
                    PathSector_t* ps = player->pPathSector;
                    PathSector_t* rs = r->pPathSector;
                    int twin = (ps && (ps->nFlags & _ANNOUNCE_PATH_TWIN)) ||
                               (rs && (rs->nFlags & _ANNOUNCE_PATH_TWIN));
                    // The rival must be slower, but not nearly standing: at a player speed of 200,
                    // above 90 and up to 194. On twin sectors both must be in the same one.
                    if (0.45f * vp < vr && vr <= 0.97f * vp && (!twin || ps == rs))
                    {
                        announce_AnnounceChoice(100, 0, 8, 30, -500, 3, _aPass);
                        st->nQuietStamp = Gameloop_nFrameCounter;
                    }
                    // The trail is left even when no line was spoken, so the player has to enter
                    // it from the far end again to count once more.
                    passed = 1;
                }
                break;
            }
        }
        // Off every tested segment without a pass, result is still -1 and the tracking starts
        // over.
        st->nSegment = passed ? -1 : result;
    }
}

static void _DataCollection(void)
{
    RaceDescription_t* race = Race_pCurrentRace;
    if (!race)
        return;
    int n = race->nNumContestants < ANNOUNCE_NUM_STATES ? race->nNumContestants : ANNOUNCE_NUM_STATES;
    // Once after each reset, on the first frame that has a race.
    if (!announce_InitThisRace)
    {
        announce_announceLocalState.bTurnActive = 0;
        for (AnnounceState_t& st : announce_announceStates)
        {
            st.nQuietStamp = 0;
            st.nSegment = -1;
            // Counts up to zero while the ring fills, which tells the pass logic when the trail is
            // complete.
            st.nTrailIndex = -ANNOUNCE_TRAIL;
        }
        if (!democam_demoMode)
            physcoll_SetWallCollideCallback(announce_WallCollideCB);
        announce_InitThisRace = 1;
    }
    Racer_t* player = Racer_pPlayer;
    for (int i = 0; i < n; i++)
    {
        Racer_t* r = race->aContestants[i].pRacer;
        AnnounceState_t* st = &announce_announceStates[i];
        const Vec3_t* pos = r && r != player ? _Pos(r) : nullptr;
        if (!pos)
            continue;
        // While filling, the negative index maps onto slots from 0 upwards: -ANNOUNCE_TRAIL gives
        // 0 and -1 the last. The increment then reaches 0, the oldest sample, and the ring goes on
        // from there.
        int slot = st->nTrailIndex < 0 ? st->nTrailIndex + ANNOUNCE_TRAIL : st->nTrailIndex;
        st->aTrailPos[slot] = *pos;
        st->aTrailDir[slot] = r->pCar->Facing;
        st->nTrailIndex++;
        if (st->nTrailIndex >= ANNOUNCE_TRAIL)
            st->nTrailIndex = 0;
    }
    // Comes after the sampling, so the trails stay current while the player has no sector.
    if (!player || !player->pPathSector)
        return;
    _TurnLogic(player);
    _PassLogic(player);
}

void announce_Work(void)
{
    // Comes first, so a line queued by this frame's logic is already in the list that is started
    // and aged below.
    _DataCollection();
    AnnounceSound_t* head = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList);
    // A speaking head blocks the lines behind it, and so does one whose earliest time has not
    // come.
    if (head && !head->pSound && head->nEarliest <= 0)
    {
        sound_PlayEZ_SysvolCategory = 5;
        Sound_t* s = sound_PlayEZ(head->nSampleId, 255, 128, 255, 1, nullptr);
        sound_SetEZToDefaults();
        if (s)
        {
            s->pCallback = announce_SoundCB;
            // The frame callback is how announce_SoundCB gets to see the ended flag, and the user
            // data set next leads it back to the record.
            s->nFlags = (s->nFlags & ~(uint32_t)SOUND_FLAG_DOPPLER) | SOUND_FLAG_FRAME_CALLBACK;
            s->pUserData = head;
            head->pSound = s;
        }
        else
            _Free(head);
    }
    // Read again, because a head whose sound failed to start has just been freed.
    AnnounceSound_t* e = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList);
    while (e)
    {
        // Taken before the entry can be freed, since _Free relinks it into the other list.
        AnnounceSound_t* next = (AnnounceSound_t*)linklist_GetNext(&announce_SoundQueueList, e);
        e->nEarliest--;
        e->nLatest--;
        // Only unspoken lines expire; a speaking one stays until its callback. A line at the head
        // with times 8 and 30 can start from the ninth call to the thirtieth, at the end of which
        // it is dropped.
        if (e->nLatest <= 0 && !e->pSound)
            _Free(e);
        e = next;
    }
}
