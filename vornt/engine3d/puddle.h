// Puddles: the track's water objects with waves and animated, shimmering textures.
//
// Puddles: water objects of the track with a wave generator, animated texture frames and a shimmer of their
// texture coordinates; tires sink to their wave surface and marks laid on them follow it.
#pragma once

#include "vornt/engine3d/wavegen.h"
#include "vornt/engine3d/world.h"

#include <cstdint>

typedef struct TexDef_s TexDef_t;

#define PUDDLE_ANIM_PINGPONG 0x1 // the frames run back and forth
#define PUDDLE_ANIM_BACKWARD 0x2 // running backward now

// One puddle, in the track's system memory.
typedef struct Puddle_s
{
    WorldOb_t* pWob;
    WaveGen_t* pWaveGen;      // taken over from the instance
    float fFactorA, fFactorB; // two factors of the argument word, kept for other users
    float fShimmerSpeed;
    float fShimmerAmplitude;
    float fDriftSpeed;
    uint16_t nDriftAngle;
    uint8_t nAnimFlags; // PUDDLE_ANIM_*
    uint8_t nFrameDelay;
    uint8_t nCountdown;
    uint8_t nFrame;
    uint16_t nPad;
    uint32_t nFrames;
    TexDef_t** ppFrames;
    Mesh3dTcDef_t* pSavedTc; // the mesh's own texture coordinates while a shimmered copy is drawn
    void* pTcMark;           // the system-memory mark of that copy
} Puddle_t;

// A puddle's record in a sector's puddle list (12 bytes).
typedef struct PuddleLink_s
{
    Link_t Link;
    Puddle_t* pPuddle;
} PuddleLink_t;

// Makes the world object of a puddle instance a puddle (the object-type init of puddles); on short memory the
// object stays plain water.
void puddle_Add(WorldOb_t* ob, WorldInstance_t* instance);
// The puddle under the point among those of the sectors the tracking sphere touches, with the point's height
// set to its surface; NULL (the point unchanged) when there is none.
Puddle_t* puddle_PointIntersectFromTws(Vec3_t* point, Tws_t* tws);
// Sets the point's height to the puddle's wave surface at its x, z.
void puddle_PointIntersect(Puddle_t* puddle, Vec3_t* point);
// Draws the puddle, once per frame.
void puddle_Draw(Puddle_t* puddle);
// Moves the mesh's vertices to the puddle's waves and draws it with shimmered texture coordinates from a copy
// in system memory for this frame; 0 (nothing changed) when memory is short.
int puddle_Animate(Puddle_t* puddle, Mesh3d_t* mesh);
// Puts back the mesh's own texture coordinates and releases the copy.
void puddle_RestoreMappingCoords(Puddle_t* puddle, Mesh3d_t* mesh);
