// Particles: their records, pools, emitters, spawn calls, function tables and drawing.
//
// Particles: the particle type, particle, emitter and trail records, the pools and the per-frame walk, the
// emitters, the EZ spawn calls, the four named function tables and the card and mesh drawing.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"

#include <cstdint>

struct _WorldOb_s;
typedef struct TexDef_s TexDef_t;
typedef struct _Mesh3d_s Mesh3d_t;
typedef struct Mesh3dVtxCache_s Mesh3dVtxCache_t;

// Particle flags (nFlags; from the type, an emitter or the caller).
#define PARTICLE_FLAG_COLLIDE 0x1            // collide with world walls
#define PARTICLE_FLAG_OB_COLLIDE 0x6         // carry a collision world object
#define PARTICLE_FLAG_BOUNCE 0x8             // a wall hit negates the vertical velocity
#define PARTICLE_FLAG_DRAG 0x10              // acceleration -Velocity x type fDrag
#define PARTICLE_FLAG_GRAVITY 0x20           // acceleration (0, -fGravity, 0)
#define PARTICLE_FLAG_DIE_ON_HIT 0x40        // removed on a wall hit
#define PARTICLE_FLAG_REF_POS 0x100          // moves with the reference frame's position
#define PARTICLE_FLAG_REF_ROT 0x200          // moves with the reference frame's rotation
#define PARTICLE_FLAG_SPIN 0x400             // the rotation follows AngularVelocity
#define PARTICLE_FLAG_POSTER_Y 0x800         // full-rotate cards turn about y toward the viewer
#define PARTICLE_FLAG_RANDOM_FRAME 0x1000    // a random frame at each step
#define PARTICLE_FLAG_PINGPONG 0x2000        // the frames run forth and back
#define PARTICLE_FLAG_PINGPONG_DIE 0x4000    // ... and the particle ends at the last frame
#define PARTICLE_FLAG_LIT 0x10000            // lit cards
#define PARTICLE_FLAG_TRIANGLE 0x20000       // single-triangle card
#define PARTICLE_FLAG_CARD_XLUCENT 0x40000   // card material flags 0x603 instead of 3
#define PARTICLE_FLAG_WHITE_BOTTOM 0x80000   // full-white bottom-centred cards
#define PARTICLE_FLAG_ALPHA_FACTOR 0x100000  // alpha rate is a factor
#define PARTICLE_FLAG_SIZE_FACTOR 0x200000   // size rate is a factor
#define PARTICLE_FLAG_ROLL_VELOCITY 0x400000 // card roll follows the screen direction of the velocity
#define PARTICLE_FLAG_ROLL 0x800000          // card roll animated
#define PARTICLE_FLAG_SIZE2_FACTOR 0x4000000 // second-size rate is a factor
#define PARTICLE_FLAG_XLUCENT_4 0x8000000    // translucency flag 4 with the card's triangles
#define PARTICLE_FLAG_XLUCENT_2 0x10000000   // translucency flag 2 (depth test only)
#define PARTICLE_FLAG_OWN_COLOR 0x20000000   // the particle's own Color

// Bookkeeping bits (nInternal).
#define PARTICLE_INTERNAL_BACKWARD 0x1
#define PARTICLE_INTERNAL_REMOVING 0x2
#define PARTICLE_INTERNAL_POOLED 0x4
#define PARTICLE_INTERNAL_COLLIDING 0x10
#define PARTICLE_INTERNAL_DEAD 0x8000

#define PARTICLE_LIFE_ENDLESS (-32768)

// Emitter flags (nFlags).
#define PEMIT_FLAG_RANDOM_EMIT 0x1
#define PEMIT_FLAG_RANDOM_COUNT 0x2
#define PEMIT_FLAG_FALL 0x10
#define PEMIT_FLAG_RANDOM_SIZE 0x100
#define PEMIT_FLAG_RANDOM_ALPHA 0x200
#define PEMIT_FLAG_RANDOM_LIFE 0x800
#define PEMIT_FLAG_RANDOM_PERIOD 0x1000 // the frame period and the speed
#define PEMIT_FLAG_RANDOM_FRAME 0x2000
#define PEMIT_FLAG_OWN_FLAGS 0x10000
#define PEMIT_FLAG_LIMIT 0x20000
#define PEMIT_FLAG_LIMIT_FRAMES 0x40000
#define PEMIT_FLAG_REF_FRAME 0x80000
#define PEMIT_FLAG_RANDOM_SPIN 0x100000
#define PEMIT_FLAG_RANDOM_AXIS 0x200000
#define PEMIT_FLAG_CROSS_AXIS 0x400000
#define PEMIT_FLAG_ALWAYS 0x1000000

#define PEMIT_INTERNAL_REMOVING 0x1
#define PEMIT_INTERNAL_POOLED 0x2

#define PARTICLE_POOL_SIZE 1024
#define PARTICLE_EMITTER_POOL_SIZE 32
#define PARTICLE_TRAIL_POOL_SIZE 16
#define PARTICLE_COLLISION_OBS 4
#define PARTICLE_MAX_LIVE 2048 // the walk's copy; caller-owned particles past it are refused
#define PARTICLE_TEMP_VERTICES 1536
#define PARTICLE_FILL_BUDGET 750000.0f

// Draw results.
#define PARTICLE_DRAWN 0
#define PARTICLE_REMOVE 1
#define PARTICLE_NOT_DRAWN 4

// A particle type of the attached world block (88 bytes); the type table points at them.
typedef struct ParticleType_s
{
    uint8_t aLead[40];
    uint32_t nId;
    uint32_t nDefaultFlags;
    uint16_t nFrames;       // 0: never drawn
    int16_t nCollisionMesh; // index into ppMeshes of the collision object's mesh
    ref32_t<ref32_t<TexDef_t>> ppCardTextures;
    ref32_t<ref32_t<Mesh3d_t>> ppMeshes;
    float fGravity;
    float fDrag;
    float fAlphaLimit;
    float fSizeLimit;
    float fSize2Limit;
    int16_t nDrawCardFcn; // valid 0..3
    int16_t nDrawMeshFcn; // valid 0
    int16_t nWorkFcn;     // valid 0..2
    int16_t nCollideFcn;  // valid 0
} ParticleType_t;

typedef struct Particle_s Particle_t;
// A particle's function; bit 0 of the answer asks for its removal.
typedef int (*ParticleFcn_t)(Particle_t* p);

struct Particle_s
{
    ParticleType_t* pType;
    uint32_t nFlags;
    int16_t nLife; // frames left; PARTICLE_LIFE_ENDLESS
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
    Orient_t* pRefFrame; // NULL: world
    void* pOwner;
    float fSpin;
    ParticleFcn_t pWorkFcn;    // the generic work functions' last call; the removal notice without a type one
    ParticleFcn_t pFrameFcn;   // every frame after drawing
    ParticleFcn_t pCollideFcn; // on a wall hit
    uint16_t nInternal;        // PARTICLE_INTERNAL_*
    int16_t nRoll;
    Orient_t Orient;
    struct _WorldOb_s* pCollisionWob;
    Xfm_t WorldXfm; // its forward translation is the world position
    Vec3_t AngularVelocity;
    Vec3_t Velocity;
    Vec3_t LastWorldPos;
    Link_t Link;
    float fStartSize;
    float fPixels;
    float fGravityDelta; // the first reserved words: a surface particle's gravity step and its limit,
    float fGravityLimit; // and its turbulence
    float fTurbulence;
    void* pCollideInfo; // during a collision callback: the report
    uint32_t aReserved[2];
    void* pUserData;
    uint32_t nUserState;
    float afColor[3]; // red, green, blue 0..1
};

typedef struct ParticleEmitter_s ParticleEmitter_t;
typedef int (*ParticleEmitterFcn_t)(struct ParticleEmitter_s* e);

// An emitter (216 bytes; world blocks hold arrays of them in this layout).
struct ParticleEmitter_s
{
    uint32_t nId;
    uint32_t nFlags;
    uint32_t nParticleFlags;
    ref32_t<ParticleType_t> pType;
    Vec3_t Pos;
    Vec3_t Vel;
    uint16_t nCount;
    uint16_t nInternal; // PEMIT_INTERNAL_*
    float fGravity;
    float fRate;
    float fSpin;
    int16_t nLimit;
    int16_t nReserved;
    Vec3_t SpinAxis;
    ref32fn_t<ParticleEmitterFcn_t> pCallback;
    ref32_t<void> pUserData;
    ref32_t<Orient_t> pRefFrame;
    uint32_t anReserved[14];
    Vec3_t Dir;
    float fSpeed;
    float fSpread; // cone angle as a fraction of a half turn
    float fSize, fSizeRate, fSize2, fSize2Rate;
    float fAlpha, fAlphaRate;
    int16_t nFramePeriod;
    int16_t nLife;
    ref32fn_t<ParticleFcn_t> pWorkFcn, pFrameFcn, pCollideFcn;
    uint16_t nCountdown;
    uint16_t nEmitted;
    Link_t Link;
    ref32_t<Particle_t> pCurrent;
};

// A trail: a fading card at a fixed point.
typedef struct ParticleTrail_s
{
    uint16_t nFlags;    // 0x2 random frame steps
    uint16_t nInternal; // 0x1 taken from the pool
    ParticleType_t* pType;
    int16_t nLife;
    int16_t nFramePeriod;
    float fAlpha, fAlphaRate;
    float fSize, fSizeRate;
    Vec3_t Pos;
    Link_t Link;
    int16_t nFrameTimer;
    int16_t nFrame;
    uint32_t nReserved;
} ParticleTrail_t;

// A row of a named function table.
typedef struct ParticleFcnRow_s
{
    char szName[32];
    ParticleFcn_t pFcn;
} ParticleFcnRow_t;

#define PARTICLE_DRAW_CARD_FCNS 4
#define PARTICLE_DRAW_MESH_FCNS 1
#define PARTICLE_WORK_FCNS 3
#define PARTICLE_COLLIDE_FCNS 1

extern const ParticleFcnRow_t particle_DrawCardFunctionList[PARTICLE_DRAW_CARD_FCNS];
extern const ParticleFcnRow_t particle_DrawMeshFunctionList[PARTICLE_DRAW_MESH_FCNS];
extern const ParticleFcnRow_t particle_WorkFunctionList[PARTICLE_WORK_FCNS];
extern const ParticleFcnRow_t particle_CollideFunctionList[PARTICLE_COLLIDE_FCNS];

// The attached world's type table (world_Attach sets it) and its count.
extern ParticleType_t** Particle_TypeTable;
extern uint32_t Particle_nNumParticleTypes;
extern Particle_t Particle_EZParticle; // the EZ spawn's template
extern uint32_t Particle_nFrameCounter;
extern int particle_bPerFrameCallback; // 1 while an emitter's per-frame callback runs
extern int Particle_nDeltaFrames;      // the frame's elapsed frames, stored by particle_Work
extern float Particle_fFramePixels;    // screen pixels of the frame's cards so far
extern int Particle_nCardPreset;       // the card preset's index, -1 none
// The fill budget's make-room hook: asked to free the given pixels, answers what it freed (negative: remove
// the particle being drawn). The default frees nothing and answers the whole excess.
extern int (*Particle_pfnMakeRoom)(int pixels);

// particle_Reset; marks the module initialised; 1.
int particle_ModuleInit(void);
// Empties the type table, rebuilds every pool and list, the card preset and the EZ template; drops all.
void particle_Reset(void);
// Drops everything live and takes the type table and count of a newly attached world.
void particle_AttachTypes(ParticleType_t** table, uint32_t count);
// The first type of the table with the id, or NULL (also before init or without a table).
ParticleType_t* particle_FindById(uint32_t id);
// Resets the EZ template.
void particle_SetEZDefaults(void);
// A pooled copy of the template with the type, at pos with vel (zero when NULL); NULL for no type or pool.
Particle_t* particle_SpawnEZ(ParticleType_t* type, const Vec3_t* pos, const Vec3_t* vel);
// Adds a particle (copied into a pooled record when pooled, else the caller's record); the live record, or
// NULL when none is free or the live list is full.
Particle_t* particle_Add(Particle_t* p, int pooled);
// Removes a particle after its notice; 1 when gone, 0 when its work function refused.
int particle_Remove(Particle_t* p);
// Adds an emitter (copied when pooled) at the tail of the live list; the linked record, or NULL.
ParticleEmitter_t* particle_AddEmitter(ParticleEmitter_t* e, int pooled);
// Removes an emitter after its callback's notice; 1 when gone, 0 when refused.
int particle_RemoveEmitter(ParticleEmitter_t* e);
// One frame of one emitter; bit 0 of the answer: finished.
int particle_WorkSingleEmitter(ParticleEmitter_t* e);
// Works each of count consecutive emitters of a sector once.
void particle_WorkEmitterList(ParticleEmitter_t* emitters, int count);
// Works every live emitter, removing the finished ones.
void particle_WorkEmitters(void);
// Builds and adds one particle of the emitter; bit 0 of the answer: stop emitting this frame.
int particle_Emit(ParticleEmitter_t* e);
// The frame's step: trails, emitters, then every live particle collided, worked, drawn, aged and animated.
void particle_Work(void);
// The generic work function of the tables.
int particle_GenericWork(Particle_t* p);
// The smoke work function of the tables.
int particle_GenericWorkSmoke(Particle_t* p);
// The streamlined dust work function of the tables.
int particle_DustWorkStreamlined(Particle_t* p);
// The wall collision function of the tables.
int particle_GenericCollide(Particle_t* p);
// 1 when the block's particle types keep their frame lists inside the object and its emitters are plain
// records of the file of the block's types; else refused with a line (0).
int particle_CheckWorldBlock(const struct ObjCheck_s* o, const struct WorldBlock_s* b);
// Number of live particles.
unsigned particle_CountLive(void);
// The live particle after p (the newest for NULL); NULL after the last.
Particle_t* particle_NextLive(Particle_t* p);

// ---- Drawing ----

// A temporary mesh vertex valid until particle_FreeVertices; NULL when all are handed out this frame.
Mesh3dVtxCache_t* particle_GetMesh3dVtx(void);
// Returns every temporary vertex of the frame.
void particle_FreeVertices(void);
// Draws a triangle of temporary vertices: mask the planes it may cross, -1 to test; 0 when not drawn.
int particle_DrawTri(Mesh3dVtxCache_t* v[3], int mask);
// The side planes the camera-space triangle crosses; 0xFF when it lies outside one.
uint8_t particle_TestTriVsFrustum(const Vec3_t v[3]);
// Draws a camera-facing card: PARTICLE_DRAWN, PARTICLE_NOT_DRAWN or PARTICLE_REMOVE.
int particle_GenericDrawCard(Particle_t* p);
// Draws a streamlined dust card: PARTICLE_DRAWN, PARTICLE_NOT_DRAWN or PARTICLE_REMOVE.
int particle_DustDrawStreamlined(Particle_t* p);
// Draws a full-rotate card: PARTICLE_DRAWN, PARTICLE_NOT_DRAWN or PARTICLE_REMOVE.
int particle_GenericDrawCardFullRot(Particle_t* p);
// Draws a bottom-centred, unevenly scaled full-rotate card, with the same results.
int particle_GenericDrawCardFullRotBottomCenterNonUniform(Particle_t* p);
// Draws a mesh particle: PARTICLE_DRAWN, PARTICLE_NOT_DRAWN or PARTICLE_REMOVE.
int particle_GenericDrawMesh(Particle_t* p);
// Registers the card preset again when the renderer forgot it.
void particle_RegisterCardPreset(void);
// Works and draws every trail; the number drawn.
int particle_WorkTrails(void);
// Unlinks a trail (a pooled one back to its pool).
void particle_RemoveTrail(ParticleTrail_t* t);
// Draws one trail card.
void particle_DrawTrail(ParticleTrail_t* t);

static_assert(sizeof(ParticleType_t) == 88, "a particle type is 88 bytes");
static_assert(sizeof(ParticleEmitter_t) == 216, "an emitter is 216 bytes");
