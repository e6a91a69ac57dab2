// Stand-in header of the particles until their module exists: the particle type and particle records, the
// world drawing's call on a sector's emitters, and the calls of callers that build whole particles.
#pragma once

#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"

#include <cstdint>

struct ParticleEmitter_s;
struct _WorldOb_s;
typedef struct TexDef_s TexDef_t;
typedef struct _Mesh3d_s Mesh3d_t;

// Particle flags the track content sets on the particles it builds.
#define PARTICLE_FLAG_DRAG 0x10
#define PARTICLE_FLAG_GRAVITY 0x20
#define PARTICLE_FLAG_CARD_XLUCENT 0x40000
#define PARTICLE_FLAG_OWN_COLOR 0x20000000
// Bookkeeping bits (nInternal).
#define PARTICLE_INTERNAL_REMOVING 0x2

// A particle type of the attached world block (88 bytes); the world's type table points at them.
typedef struct ParticleType_s
{
    uint8_t aLead[40];
    uint32_t nId;
    uint32_t nDefaultFlags;
    uint16_t nFrames;
    int16_t nCollisionMesh;
    TexDef_t** ppCardTextures;
    Mesh3d_t** ppMeshes;
    float fGravity;
    float fDrag;
    float fAlphaLimit;
    float fSizeLimit;
    float fSize2Limit;
    int16_t nDrawCardFcn;
    int16_t nDrawMeshFcn;
    int16_t nWorkFcn;
    int16_t nCollideFcn;
} ParticleType_t;

typedef struct Particle_s Particle_t;
// A particle's callback; 1 from a work callback asks for the particle's removal.
typedef int (*ParticleFcn_t)(Particle_t* p);

// One particle, built whole by a caller and copied into a pooled record by particle_Add.
struct Particle_s
{
    ParticleType_t* pType;
    uint32_t nFlags;
    int16_t nLife; // frames left
    int16_t nFrame;
    int16_t nFramePeriod;
    int16_t nFrameTimer;
    float fSize;
    float fSizeRate;
    float fSize2;
    float fSize2Rate;
    float fAlpha;
    float fAlphaRate;
    float fGravity;
    Orient_t* pRefFrame;
    void* pOwner;
    float fSpin;
    ParticleFcn_t pWorkFcn;
    ParticleFcn_t pFrameFcn;
    ParticleFcn_t pCollideFcn;
    uint16_t nInternal;
    int16_t nRoll;
    Orient_t Orient;
    struct _WorldOb_s* pCollisionWob;
    Xfm_t WorldXfm;
    Vec3_t AngularVelocity;
    Vec3_t Velocity;
    Vec3_t LastWorldPos;
    uint32_t aLink[2];
    float fStartSize;
    float fPixels;
    float fGravityDelta; // the first reserved words: a surface particle's gravity step and its limit,
    float fGravityLimit; // and its turbulence
    float fTurbulence;
    void* pCollideInfo;
    uint32_t aReserved[2];
    void* pUserData;
    uint32_t nUserState;
    float afColor[3]; // red, green, blue 0..1
};

static_assert(sizeof(ParticleType_t) == 88, "a particle type is 88 bytes");

// Works each of count consecutive emitters of a sector once.
void particle_WorkEmitterList(struct ParticleEmitter_s* emitters, int count);
// The first particle type of the attached world whose id is id, or NULL.
ParticleType_t* particle_FindById(uint32_t id);
// A temporary mesh vertex for this frame's cards and streaks, or NULL when none are left.
struct Mesh3dVtxCache_s* particle_GetMesh3dVtx(void);
// Draws a camera-space triangle of three temporary vertices with the current material: clipped to the planes
// of mask now, or queued for the translucent pass when mask is 0; -1 computes the mask, 0xFF (outside a
// plane) draws nothing. 1 drawn or queued, 0 not.
int particle_DrawTri(struct Mesh3dVtxCache_s* vertices[3], int mask);
// Adds a particle built from the record (copied into a pooled one when pooled); the live record, or NULL
// when none is free.
Particle_t* particle_Add(Particle_t* p, int pooled);
