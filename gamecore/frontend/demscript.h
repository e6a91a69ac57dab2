// Demo scripts, which drive the demo camera and signal attract mode frame by frame.
//
// Demo scripts: a demo race's keyframes from the data archive, stepped once a frame to move the demo camera
// and to send attract mode its signals.
#pragma once

#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct Racer_s Racer_t;

#define DEMSCRIPT_KEYFRAME_BYTES 152
#define DEMSCRIPT_MAX_FRAME (10 * 60 * 30) // ten minutes of frames
#define DEMSCRIPT_FOLLOW_RACER 0x7F7FFFFFu // look-at x: follow a racer
#define DEMSCRIPT_DEGREES 182.04445f       // 16-bit angle units per degree
#define DEMSCRIPT_MAX_VALUE 1.0e6f         // the largest magnitude of a keyframe's float

// Keyframe flags.
#define DEMSCRIPT_LOOKAT 0x0001
#define DEMSCRIPT_OFFSET 0x0004
#define DEMSCRIPT_DISTANCE 0x0008
#define DEMSCRIPT_LOCK_X 0x0020
#define DEMSCRIPT_LOCK_Y 0x0040
#define DEMSCRIPT_LOCK_Z 0x0080
#define DEMSCRIPT_HEADING 0x0100
#define DEMSCRIPT_ELEVATION 0x0200
#define DEMSCRIPT_SMOOTHING 0x0800
#define DEMSCRIPT_SIGNAL 0x2000

// One keyframe as read from the script (the object's 152-byte records, little-endian).
typedef struct DemoKeyframe_s
{
    int32_t nFrame; // the game's frame counter at which it is reached
    uint32_t nFlags;
    float afLookAt[3]; // or x = the largest float and y = the racer number
    float afOffset[3]; // added to a followed racer's position
    float fDistance;
    int32_t anLock[3]; // eye x, y, z held when non-zero
    float fHeading;    // degrees
    float fElevation;  // degrees above the horizontal
    float fSmoothing;  // the move's follow factor; for the event part >= 1 snaps
    int32_t nSignal;
    int32_t nSignalA; // frame (signed low 16 bits), p1 (high 16)
    int32_t nSignalB; // p2 (low), p3 (high)
} DemoKeyframe_t;

typedef void (*DemscriptSignalCB_t)(int code, int a, int b);

extern DemoKeyframe_t* demscript_Frames; // the script's keyframes, or null
extern int demscript_numFrames;
extern int demscript_curFramesIndex;
extern Racer_t* demscript_curTarget;
extern Vec3_t demscript_curTargetOffset;
extern uint32_t demscript_demoCamFlags; // 0x1, 0x2, 0x4 hold the eye's axes; 0x80 snap
extern Vec3_t demscript_posVecs[2];
extern Vec3_t* demscript_proxyPosVec;
extern DemscriptSignalCB_t demscript_curSignalCB;

// Checks a script object of size bytes: its keyframe count (4 + 152 x count = size exactly), frames in
// order from 0 to ten minutes, every float finite and within DEMSCRIPT_MAX_VALUE; the count, or -1 when
// refused.
int demscript_Check(const void* data, unsigned size);
// Takes a checked script's keyframes into memory from the object side (null data: no script) and clears the
// state; the keyframe count, or -1 (no script, demo mode 2) when refused.
int demscript_LoadScript(const void* data, unsigned size);
// Loads the script of the current race's track ('O' for the world block's first letter); no script or a
// refused one sets the demo mode to 2.
void demscript_PreRaceInit(void);
// The callback signal keyframes call.
void demscript_RegisterSignalCB(DemscriptSignalCB_t callback);
// frames >= 0: a camera move toward the keyframe over frames (0 and 1 at once); frames < 0: its event part
// (locks, snap, signal). democam_SetState's result.
uint32_t demscript_SetCamState(const DemoKeyframe_t* keyframe, int frames);
// The demo process, once a frame.
void demscript_Work(void);
// A heading from h0 toward h1 (degrees) the shorter way round, elapsed frames of span; 0..360.
float demscript_InterpolateHeading(float h0, float h1, int elapsed, int span);
// The contestant a keyframe follows for a racer number r in a race of count contestants: 1 for r out of
// 1..count-1, 0 without contestants; never count or above.
int demscript_RacerIndex(float r, int count);
