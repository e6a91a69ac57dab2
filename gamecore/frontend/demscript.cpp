// The demo script's keyframes, checked and turned into demo-camera moves and signals.
//
// Demo scripts: the keyframe object checked and taken in, camera moves and event parts handed to the demo
// camera, and the heading kept relative to the followed racer.
#include "gamecore/frontend/demscript.h"

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

// Turns a demo script into an array of keyframes and plays it against the game's frame counter.
// demscript_PreRaceInit loads it; demscript_Work then steps through it, and on reaching a keyframe
// runs that keyframe's events and starts the camera's move toward the following one. Between
// keyframes it keeps rewriting the look-at vectors that the camera was given by address, so the
// view stays on moving racers. Loading clears all of this state, the signal callback included, so
// demscript_RegisterSignalCB has to be called after it.
DemoKeyframe_t* demscript_Frames;
int demscript_numFrames;
int demscript_curFramesIndex;
// The racer the current look-at follows, or null while it is a fixed point.
Racer_t* demscript_curTarget;
Vec3_t demscript_curTargetOffset;
uint32_t demscript_demoCamFlags;
// The camera is given the address of one of these, and each look-at move switches to the other, so
// the vector being left is not overwritten while the camera moves away from it.
Vec3_t demscript_posVecs[2];
Vec3_t* demscript_proxyPosVec;
DemscriptSignalCB_t demscript_curSignalCB;

static int Demscript_nPosVec; // the look-at buffer in use
// The racer a look-at move leaves, and its offset: the other buffer keeps following it, so that the move runs
// from where that truck is, not from where it was when the move began (trucks leave that place behind by
// hundreds of feet over a move's seconds, and the camera looked at the empty ground they left).
static Racer_t* Demscript_pLeftTarget;
static Vec3_t Demscript_LeftOffset;

// Offsets of the keyframe's floats in the object's records.
static const unsigned Demscript_anFloat[] = {8, 12, 16, 24, 28, 32, 36, 56, 60, 68};

// Goes through the integer bits, so neither the data's alignment nor the host's byte order
// matters.
static float _Float(const uint8_t* p)
{
    uint32_t bits = le_Get32(p);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads nothing past size, and a zero count passes with 0. The float test is a negated <=, because
// a NaN fails every comparison and is refused that way.
int demscript_Check(const void* data, unsigned size)
{
    const uint8_t* bytes = (const uint8_t*)data;
    if (!bytes || size < 4)
        return -1;
    const uint32_t count = le_Get32(bytes);
    // The division comes first so that a huge count cannot wrap the product round to a matching
    // size. Three keyframes need exactly 460 bytes.
    if (count > (size - 4) / DEMSCRIPT_KEYFRAME_BYTES || 4 + DEMSCRIPT_KEYFRAME_BYTES * count != size)
        return -1;
    int32_t previous = 0;
    for (uint32_t k = 0; k < count; k++)
    {
        const uint8_t* key = bytes + 4 + DEMSCRIPT_KEYFRAME_BYTES * k;
        const int32_t frame = (int32_t)le_Get32(key);
        // Starting from 0 also refuses negative frames; equal neighbours are accepted.
        if (frame < previous || frame > DEMSCRIPT_MAX_FRAME)
            return -1;
        previous = frame;
        // Finite and within reach, so that no sum of them overflows into the camera; look-at x may be the
        // mark that follows a racer.
        for (unsigned offset : Demscript_anFloat)
            if (!(fabsf(_Float(key + offset)) <= DEMSCRIPT_MAX_VALUE) &&
                !(offset == 8 && le_Get32(key + 8) == DEMSCRIPT_FOLLOW_RACER))
                return -1;
    }
    return (int)count;
}

static void _Clear(void)
{
    demscript_Frames = nullptr;
    demscript_numFrames = 0;
    demscript_curFramesIndex = 0;
    demscript_curTarget = nullptr;
    demscript_curTargetOffset = Vec3_t{};
    demscript_demoCamFlags = 0;
    demscript_proxyPosVec = nullptr;
    demscript_curSignalCB = nullptr;
    Demscript_nPosVec = 0;
    Demscript_pLeftTarget = nullptr;
    Demscript_LeftOffset = Vec3_t{};
}

int demscript_LoadScript(const void* data, unsigned size)
{
    _Clear();
    const int count = demscript_Check(data, size);
    // A refused script, an empty one and a failed allocation all leave a null pointer here and end
    // the same way.
    DemoKeyframe_t* frames =
        count > 0 ? (DemoKeyframe_t*)obsys_Alloc(sizeof(DemoKeyframe_t) * (unsigned)count) : nullptr;
    if (!frames)
    {
        democam_demoMode = 2;
        return -1;
    }
    for (int k = 0; k < count; k++)
    {
        const uint8_t* key = (const uint8_t*)data + 4 + DEMSCRIPT_KEYFRAME_BYTES * k;
        DemoKeyframe_t* f = &frames[k];
        f->nFrame = (int32_t)le_Get32(key);
        f->nFlags = le_Get32(key + 4);
        for (int i = 0; i < 3; i++)
        {
            f->afLookAt[i] = _Float(key + 8 + 4 * i);
            f->afOffset[i] = _Float(key + 24 + 4 * i);
            f->anLock[i] = (int32_t)le_Get32(key + 44 + 4 * i);
        }
        f->fDistance = _Float(key + 36);
        f->fHeading = _Float(key + 56);
        f->fElevation = _Float(key + 60);
        f->fSmoothing = _Float(key + 68);
        f->nSignal = (int32_t)le_Get32(key + 76);
        f->nSignalA = (int32_t)le_Get32(key + 80);
        f->nSignalB = (int32_t)le_Get32(key + 84);
    }
    // Set only once every record is filled in, so demscript_Work, which tests this pointer, cannot
    // meet a partial script.
    demscript_Frames = frames;
    demscript_numFrames = count;
    return count;
}

void demscript_PreRaceInit(void)
{
    // Comes before the early return, so a race without a usable track does not keep the last
    // race's script.
    _Clear();
    const RaceDescription_t* race = Race_pCurrentRace;
    if (!race || race->nTrack >= RACE_NUM_TRACKS || !Tracks_aInfo[race->nTrack].pszTrackObName[0])
    {
        democam_demoMode = 2;
        return;
    }
    char name[TRACKS_NAME_LEN];
    memcpy(name, Tracks_aInfo[race->nTrack].pszTrackObName, sizeof name);
    name[TRACKS_NAME_LEN - 1] = 0;
    name[0] = 'O';
    // A missing object has size 0 and passes on as null data, which demscript_LoadScript refuses,
    // setting demo mode 2.
    const unsigned size = obsys_GetObjectSize(name);
    const void* data = size ? obsys_Load(name) : nullptr;
    demscript_LoadScript(data, data ? size : 0);
}

void demscript_RegisterSignalCB(DemscriptSignalCB_t callback)
{
    demscript_curSignalCB = callback;
}

static int _FollowsRacer(const DemoKeyframe_t* key)
{
    uint32_t bits;
    // Compares bits rather than floats: the mark is an exact pattern, which loading carries over
    // unchanged.
    memcpy(&bits, &key->afLookAt[0], sizeof bits);
    return (key->nFlags & DEMSCRIPT_LOOKAT) && bits == DEMSCRIPT_FOLLOW_RACER;
}

// Degrees as a 16-bit angle (any finite value, wrapped to one turn first).
static int _Angle(float degrees)
{
    // fmodf keeps the sign and the mask wraps it: -90 gives -16384, then 49152.
    return (int)(fmodf(degrees, 360.0f) * DEMSCRIPT_DEGREES) & 0xFFFF;
}

int demscript_RacerIndex(float r, int count)
{
    if (count <= 0)
        return 0;
    // Written as negations so that a NaN also becomes 1. With 12 contestants 11 is kept, while 12
    // and 0 become 1.
    if (!(r + 1.0f <= (float)count) || !(r > 0.0f))
        r = 1.0f;
    int index = (int)r;
    // Needed for a race of one, where the fallback 1 is already past the end.
    return index < count ? index : count - 1;
}

static const Vec3_t* _RacerPos(const Racer_t* racer)
{
    return racer && racer->pWorldOb ? &racer->pWorldOb->Orient.Pos : nullptr;
}

// Works in two separate halves: a move fills rec and mask from the keyframe and returns, while the
// event part changes the kept camera flags and sends the signal. Only settings whose bit is in
// mask reach the camera.
uint32_t demscript_SetCamState(const DemoKeyframe_t* key, int frames)
{
    DemocamState_t rec = {};
    uint32_t mask = 0;
    if (frames >= 0)
    {
        if (key->nFlags & DEMSCRIPT_LOOKAT)
        {
            Demscript_nPosVec ^= 1;
            Vec3_t* v = &demscript_posVecs[Demscript_nPosVec];
            // The racer and its offset are saved before the code below replaces them;
            // _FollowLeftTarget needs the old pair to keep the departing view on its truck.
            Demscript_pLeftTarget = demscript_curTarget;
            Demscript_LeftOffset = demscript_curTargetOffset;
            demscript_curTarget = nullptr;
            if (_FollowsRacer(key))
            {
                const RaceDescription_t* race = Race_pCurrentRace;
                int count = race ? race->nNumContestants : 0;
                count = count < RACE_MAX_CONTESTANTS ? count : RACE_MAX_CONTESTANTS;
                Racer_t* racer =
                    count ? race->aContestants[demscript_RacerIndex(key->afLookAt[1], count)].pRacer
                          : nullptr;
                // Without a race, racer or world object the look-at becomes the origin and nothing
                // is followed. The offset is not added here; _FollowTarget adds it from the next
                // frame on.
                const Vec3_t* pos = _RacerPos(racer);
                *v = pos ? *pos : Vec3_t{};
                demscript_curTarget = pos ? racer : nullptr;
            }
            else
                memcpy(v->p, key->afLookAt, sizeof v->p);
            demscript_proxyPosVec = v;
            rec.pLookAt = v;
            mask |= 1u << DEMOCAM_LOOKAT;
        }
        if (key->nFlags & DEMSCRIPT_DISTANCE)
        {
            rec.fDistance = key->fDistance;
            mask |= 1u << DEMOCAM_DISTANCE;
        }
        if (key->nFlags & DEMSCRIPT_ELEVATION)
        {
            // Elevation is measured from the horizontal and the camera's pitch from the vertical:
            // 30 degrees up becomes 60, or 10922 units.
            rec.nPitch = _Angle(90.0f - key->fElevation);
            mask |= 1u << DEMOCAM_PITCH;
        }
        // While a racer is followed, _FollowTarget sets the heading every frame from the truck's
        // rotation, so a move of it here would compete. This relies on the look-at block above
        // having already updated the target.
        if ((key->nFlags & DEMSCRIPT_HEADING) && !demscript_curTarget)
        {
            rec.nHeading = _Angle(key->fHeading);
            mask |= 1u << DEMOCAM_HEADING;
        }
        if (key->nFlags & DEMSCRIPT_SMOOTHING)
        {
            rec.fFollow = key->fSmoothing;
            mask |= 1u << DEMOCAM_FOLLOW;
        }
        if (key->nFlags & DEMSCRIPT_OFFSET)
            memcpy(demscript_curTargetOffset.p, key->afOffset, sizeof demscript_curTargetOffset.p);
        rec.nFlags = demscript_demoCamFlags;
        return democam_SetState(mask, &rec, frames > 1 ? frames : 0);
    }
    // Shifts the three lock flags 0x20, 0x40 and 0x80 onto the camera's hold bits 0x1, 0x2 and
    // 0x4. An axis whose flag is absent keeps its earlier state.
    for (int axis = 0; axis < 3; axis++)
        if (key->nFlags & (DEMSCRIPT_LOCK_X << axis))
        {
            if (key->anLock[axis])
                demscript_demoCamFlags |= 1u << axis;
            else
                demscript_demoCamFlags &= ~(1u << axis);
            mask |= 1u << DEMOCAM_FLAGS;
        }
    if (key->nFlags & DEMSCRIPT_SMOOTHING)
    {
        if (key->fSmoothing >= 1.0f)
            demscript_demoCamFlags |= DEMOCAM_RESTART_BODY;
        else
            demscript_demoCamFlags &= ~(uint32_t)DEMOCAM_RESTART_BODY;
    }
    if ((key->nFlags & DEMSCRIPT_SIGNAL) && demscript_curSignalCB)
        demscript_curSignalCB(key->nSignal, key->nSignalA, key->nSignalB);
    rec.nFlags = demscript_demoCamFlags;
    return democam_SetState(mask, &rec, 0);
}

float demscript_InterpolateHeading(float h0, float h1, int elapsed, int span)
{
    float d = h1 - h0;
    // Brings the difference into the shorter turn: from 350 to 10 is -340, then 20, so halfway is
    // 360.
    if (d < 0.0f)
        d += 360.0f;
    if (d > 180.0f)
        d -= 360.0f;
    float h = h0 + d * (float)elapsed / (float)(span > 0 ? span : 1);
    // Only the low side is wrapped. From 350 to 20 ends at 380, which _Angle folds back for the
    // caller.
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

// v from the racer's frame to the world (rows are its axes), and back.
static Vec3_t _ToWorld(const Mtx3_t* r, const Vec3_t* v)
{
    Vec3_t w;
    for (int k = 0; k < 3; k++)
        w.p[k] = r->m[0][k] * v->p[0] + r->m[1][k] * v->p[1] + r->m[2][k] * v->p[2];
    return w;
}

static Vec3_t _ToRacer(const Mtx3_t* r, const Vec3_t* v)
{
    Vec3_t u;
    // Dot products with the rows undo _ToWorld only while the rows are perpendicular and of unit
    // length, as in a pure rotation.
    for (int k = 0; k < 3; k++)
        u.p[k] = r->m[k][0] * v->p[0] + r->m[k][1] * v->p[1] + r->m[k][2] * v->p[2];
    return u;
}

// Keeps the camera's heading relative to the followed racer, turning toward the next keyframe's heading.
static void _FollowTarget(const DemoKeyframe_t* cur, const DemoKeyframe_t* next, int counter)
{
    // The caller has checked that the target is not null; its world object may still be missing.
    const WorldOb_t* ob = demscript_curTarget->pWorldOb;
    if (!ob || !demscript_proxyPosVec)
        return;
    // The camera holds this vector's address, so writing it moves the look-at without another
    // democam_SetState.
    for (int k = 0; k < 3; k++)
        demscript_proxyPosVec->p[k] = ob->Orient.Pos.p[k] + demscript_curTargetOffset.p[k];
    const Mtx3_t* rot = &ob->Orient.Rot;
    float h = cur->fHeading;
    if (next->nFlags & DEMSCRIPT_HEADING)
    {
        float h0 = cur->fHeading;
        // A keyframe that does not follow a racer gives its heading in world terms, while the next
        // one's is relative to the truck. The direction is therefore passed through the truck's
        // axes before the two are blended.
        if (!_FollowsRacer(cur))
        {
            const int a = _Angle(cur->fHeading);
            const Vec3_t v = {{xmath_sin(a), 0.0f, xmath_cos(a)}};
            const Vec3_t u = _ToRacer(rot, &v);
            h0 = 360.0f - (float)xmath_atan(u.p[2], u.p[0]) * 360.0f / 65536.0f;
        }
        // A move starts at counter nFrame + 1, hence the -1: between keyframes 100 and 130,
        // counter 101 gives 0 of 30 and counter 130 gives 29.
        h = demscript_InterpolateHeading(h0, next->fHeading, counter - cur->nFrame - 1,
                                         next->nFrame - cur->nFrame);
    }
    const int a = _Angle(h);
    const Vec3_t v = {{xmath_sin(a), 0.0f, xmath_cos(a)}};
    const Vec3_t w = _ToWorld(rot, &v);
    DemocamState_t rec = {};
    rec.nFlags = demscript_demoCamFlags;
    rec.nHeading = (xmath_atan(w.p[2], w.p[0]) + 0x8000) & 0xFFFF;
    // Sent at once because the blending is already done here for this frame.
    democam_SetState((1u << DEMOCAM_FLAGS) | (1u << DEMOCAM_HEADING), &rec, 0);
}

// The look-at buffer a move leaves, kept on the racer it followed.
static void _FollowLeftTarget(void)
{
    const WorldOb_t* ob = Demscript_pLeftTarget ? Demscript_pLeftTarget->pWorldOb : nullptr;
    if (!ob)
        return;
    // The buffer not in use is the one the last look-at move left.
    Vec3_t* v = &demscript_posVecs[Demscript_nPosVec ^ 1];
    for (int k = 0; k < 3; k++)
        v->p[k] = ob->Orient.Pos.p[k] + Demscript_LeftOffset.p[k];
}

void demscript_Work(void)
{
    if (!demscript_Frames)
        return;
    // The last keyframe serves only as the destination of a move: its own events are not run, and
    // a script of one keyframe ends straight away.
    if (demscript_curFramesIndex + 1 >= demscript_numFrames)
    {
        democam_demoMode = 2;
        return;
    }
    if (Racer_pPlayer)
        racer_HoldOutOfDemo(Racer_pPlayer);
    const int counter = (int)Gameloop_nFrameCounter;
    if (counter == 0)
        return;
    // Advances one keyframe a call at most. With the next at frame 120 this happens at counter
    // 121, the same call in which the nFrame + 1 test below holds for it.
    if (counter - 1 >= demscript_Frames[demscript_curFramesIndex + 1].nFrame)
    {
        demscript_curFramesIndex++;
        if (demscript_curFramesIndex + 1 >= demscript_numFrames)
            return;
    }
    const DemoKeyframe_t* cur = &demscript_Frames[demscript_curFramesIndex];
    const DemoKeyframe_t* next = cur + 1;
    // Both look-at vectors are refreshed before any new move starts, so the one it leaves already
    // has this frame's truck position.
    _FollowLeftTarget();
    if (demscript_curTarget)
        _FollowTarget(cur, next, counter);
    // No move leads to the first keyframe, so its camera settings are applied at once.
    if (demscript_curFramesIndex == 0 && counter == demscript_Frames[0].nFrame + 1)
        demscript_SetCamState(&demscript_Frames[0], 0);
    if (counter == cur->nFrame + 1)
    {
        // The events belong to the keyframe just reached and the move to the one after it. From
        // 120 to 150 the move gets 30 frames, the whole gap between them.
        demscript_SetCamState(cur, -1);
        demscript_SetCamState(next, next->nFrame - cur->nFrame);
    }
}
