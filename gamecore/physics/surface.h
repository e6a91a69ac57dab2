// The surface types every collision triangle names, and the particles tires throw up on them.
//
// Surface types: the table of the 40 surface types that every collision triangle names (20 defaults and
// 20 of the attached track), read from tagged records, and the particles tires throw up on them.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/gametag.h"
#include "vornt/engine3d/particle.h"

#include <cstdint>

#define SURFACE_NUM_TYPES 40
#define SURFACE_GROUP_SIZE 20
#define SURFACE_NUM_SPAWNS 4
#define SURFACE_FORMULA_LEN 8 // 7 characters and a terminator
#define SURFACE_SKID_NAME_LEN 12
#define SURFACE_MAX_SPAWN 1024             // particles one slot throws at once: the particle pool's size
#define SURFACE_DEFAULT_FILE "D_TSURFACE0" // character 1 becomes the track letter for a track's set

// Surface flags.
#define SURFACE_FLAG_CAMERA 0x20         // copied into the camera's surface table
#define SURFACE_FLAG_NOT_GROUND 0x6030   // not ordinary ground for wheels
#define SURFACE_FLAG_OBJECT_TERRAIN 0x30 // selects the object-terrain collision response

// Spawn slot flags.
#define SURFACE_SPAWN_OFF 0x1
#define SURFACE_SPAWN_ON 0x2
#define SURFACE_SPAWN_TURBULENCE 0x4
#define SURFACE_SPAWN_JITTER 0x8
#define SURFACE_SPAWN_COLOR 0x10
#define SURFACE_SPAWN_NO_TYPE 0xFFFF

// A spawn parameter: its base value and the formula that scales it per particle.
typedef struct SurfaceParam_s
{
    float fBase;
    char szFormula[SURFACE_FORMULA_LEN];
} SurfaceParam_t;

// The same with a 16-bit base.
typedef struct SurfaceParam16_s
{
    int16_t nBase;
    char szFormula[SURFACE_FORMULA_LEN];
} SurfaceParam16_t;

// One kind of particle thrown up by tires (176 bytes).
typedef struct SurfaceSpawn_s
{
    uint16_t nType; // particle type index, SURFACE_SPAWN_NO_TYPE when named by id
    uint16_t nPad2;
    uint32_t nTypeId;
    uint8_t nFlags; // SURFACE_SPAWN_*
    uint8_t nDirection;
    uint16_t nPad10;
    SurfaceParam_t OutwardSpray;
    SurfaceParam_t UpwardPush;
    SurfaceParam_t OutwardPush;
    SurfaceParam_t Volume;
    SurfaceParam_t Size;
    SurfaceParam_t DeltaSize;
    SurfaceParam_t Alpha;
    SurfaceParam_t DeltaAlpha;
    SurfaceParam_t Turbulence;
    SurfaceParam_t GravityDelta;
    SurfaceParam_t GravityLimit;
    SurfaceParam16_t FrameAdvance;
    SurfaceParam16_t Lifespan;
    float afColor[3]; // red, green, blue override
} SurfaceSpawn_t;

// A sound of the surface; the byte values each take two bytes of the record (16 bytes).
typedef struct SurfaceSound_s
{
    uint32_t nId;
    uint8_t nVol, nPad5;
    uint8_t nPitch, nPad7;
    uint8_t nPriority, nPad9;
    uint8_t nDeltaVol, nPad11;
    uint8_t nDeltaPitch, nPad13;
    uint16_t nPad14;
} SurfaceSound_t;

// An impact sound and the strength from which it plays (16 bytes).
typedef struct SurfaceImpact_s
{
    uint32_t nId;
    uint8_t nVol, nPad5;
    uint8_t nPitch, nPad7;
    uint8_t nPriority, nPad9;
    uint16_t nPad10;
    float fArgument;
} SurfaceImpact_t;

// What the skid marks take of a surface: the run of fields from the texture name on (44 bytes).
typedef struct SurfaceSkid_s
{
    char szTextureName[SURFACE_SKID_NAME_LEN];
    uint32_t nFlags;
    ref32_t<TexDef_t> pTexture;
    float fTextPerFeet;
    float fXScale;
    float fBaseAlpha;
    float fFadeFactor;
    float fFadeMin;
    float fFadeKill;
} SurfaceSkid_t;

// One surface type (1012 bytes).
typedef struct _Surface_s
{
    char szName[40];
    uint32_t nFlags;
    float fPeakFriction;
    float fSlipFriction;
    float fResistance;
    float fBoosterPatch;
    float fBoosterMaxVel;
    float fAntiGravity;
    float fGravityRestore;
    float fFfbWheelScale;
    float fSlideDrag;
    float fMinCrashSpeed;
    float fDirtSprayScale;
    SurfaceSpawn_t aSpawn[SURFACE_NUM_SPAWNS];
    SurfaceSound_t Sound;
    SurfaceSound_t SlideSound;
    SurfaceSound_t SkidSound;
    SurfaceSound_t PeeloutSound;
    float fSlideMinSlide;
    float fSlideMinSpeed;
    float fSlideMaxSlide;
    float fSlideOoSlideRange;
    float fSkidMinSlide;
    float fSkidMinSpeed;
    float fSkidOoSkidRange;
    float fPeeloutMinPeelout;
    SurfaceSound_t ScrapeSound;
    SurfaceImpact_t aImpact[4];
    SurfaceSkid_t Skid;
} Surface_t;

typedef struct PhysicsCar_s PhysicsCar_t;

// The template of a surface record's keys.
extern const GameTagTemplateField_t Surface_aReadWriteTemplate[];
// The file name of the track's set (empty before a track's set was read).
extern char surface_CurrentTrackSpecificFile[12];
// Records each group received: the default group's, and 20 + the track group's.
extern int Surface_nDefaultCount, Surface_nTrackCount;

// surface_Reset; 1.
int surface_ModuleInit(void);
// Every record and count zeroed, the collision types above the surfaces set aside, the default group read.
void surface_Reset(void);
// The group later reads fill: 1 the track group (entries 20-39), anything else the default group (0-19).
void surface_SetSurfaceGroup(int group);
// The track group read from the track's set (character 1 of "D_TSURFACE0" the letter), then the skid
// textures loaded; 1.
int surface_LoadTrack(char letter);
// The current group preset and filled from the tagged-record object name (up to 20 records); a record the
// physics cannot use (surface_IsUsable) is preset again, with a diagnostic; 1.
int surface_LoadTrackSurfaces(const char* name);
// 1 when every float of the record is finite, the frictions (0 to 16), boosters, gravity and slide drag lie
// where the drive step stays finite, and the resistance, also times the slip friction of a locked wheel, lies
// in 0 up to below 1 (the top speed stays positive).
int surface_IsUsable(const Surface_t* s);
// Loads the skid texture of every record received; records without one get none.
void surface_LoadSkidTextures(void);
// Surface type n (0-39), or NULL outside that range.
Surface_t* surface_GetSurface(int n);
// The skid description of surface n when its skid texture is loaded, else NULL.
SurfaceSkid_t* surface_GetSkidType(int n);
// The value of a spawn formula (at most its 8 bytes read) on base for the tire's surface particles.
float surface_EvaluateFormula(const char* formula, float base, const PhysicsCar_t* car, int tire);
// Throws up the particles of each spawn slot of the tire's surface whose bit is set in mask.
void surface_SpawnParticlesFromPhysicsCar(PhysicsCar_t* car, int tire, int mask);
// The work callback of a surface particle (its user data the spawn slot); 1 when it is to be removed.
int surface_ParticleWork(Particle_t* p);
