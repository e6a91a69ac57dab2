// Weather: levels, wind, lightning, clouds, fog, storm waves and what the weather draws.
//
// Weather: the weather levels and the ambient light they set, the global and turbulent sector wind, wind
// generators and wind sampling, lightning and cloud passes, fog flicker, storm waves, wind-bent trees, and
// what the weather draws: rain streaks, flying debris and ortho cloud objects.
#pragma once

#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define WEATHER_NUM_WINDGENS 64
#define WEATHER_NUM_TREES 100
#define WEATHER_FIRST_TREE_ID 100
#define WEATHER_LAST_TREE_ID 200
#define WEATHER_NUM_ERRORS 32
#define WEATHER_NUM_RAINDROPS 512
#define WEATHER_NUM_NOSPAWN 5
#define WEATHER_NUM_DEBRIS 64
#define WEATHER_MAX_DEBRIS_MESHES 32
#define WEATHER_NUM_CLOUD_TEXTURES 16
#define WEATHER_NOSPAWN_FLAG 0x100000 // path-sector flag: no rain spawns over it (a tunnel)
#define WEATHER_LIGHTNING_MOTIF 36
#define WEATHER_KEEP 1.17549435e-38f // a radius or strength given as this leaves the old value

// Wind generator kinds.
#define WEATHER_WIND_DIRECTIONAL 0
#define WEATHER_WIND_RADIAL 1
#define WEATHER_WIND_WAKE 2

// Error codes of the error history.
#define WEATHER_ERR_NOT_INIT 1
#define WEATHER_ERR_HINT 2
#define WEATHER_ERR_OTHER 3
#define WEATHER_ERR_NULL_POINT 4
#define WEATHER_ERR_NULL_OB 5
#define WEATHER_ERR_POOL 6
#define WEATHER_ERR_NULL_RECORD 8
#define WEATHER_ERR_RANGE 9
#define WEATHER_ERR_RAIN_TEXTURE 11

typedef struct WindgenWob_s WindgenWob_t;
// A generator's per-frame callback (its result is the caller's; the weather does not read it).
typedef int (*WindgenCallback_t)(WorldOb_t* ob);

struct WindgenWob_s
{
    WorldOb_t* pWob;
    uint16_t nKind;
    uint16_t nPad;
    Vec3_t Dir;
    float fRadius;
    float fStrength;
    WindgenCallback_t pCallback;
    float fReach2;   // radius^2 + R^2
    float fOOReach2; // its inverse
    Link_t Link;
};

// The weather levels, each 0..1.
typedef struct WeatherLevels_s
{
    float fSectorWind, fTurbulence, fObjectWind, fRain, fFog, fCloudiness, fLightning, fDebris;
    float afAmbient[4]; // red, green, blue, intensity
} WeatherLevels_t;

// One ortho cloud: turning camera-facing cards on an ellipsoid.
typedef struct OrthoCloud_s
{
    Vec3_t Centre;
    float fRadiusX, fRadiusY, fRadiusZ;
    float fCardSize;
    uint32_t nCards;
    uint16_t nTurn;
    uint16_t nTurnStep;
} OrthoCloud_t;

extern WeatherLevels_t Weather_Levels;
extern int Weather_bRainEnabled;
extern float Weather_fUnitSectorWindWithTurbulence;
extern Vec2_t Weather_UnitXZGlobalWind; // (x, z)
extern float Weather_fGlobalWindSpeed;
extern float Weather_fVerticalViewSlope;
extern Vec3_t Weather_AmbientLight2; // the second ambient term's colour of the last frame
extern float Weather_fAmbientLight2Intensity;
extern int Weather_anErrors[WEATHER_NUM_ERRORS];
extern int Weather_nNextError;
// What the weather asks of the rooms above it; a member left null answers nothing.
typedef struct
{
    float (*pfnCameraSpeed)(void); // the camera: its speed, ft per frame (0 without)
    void (*pfnDrawPoint)(const Vec3_t* point, float radius); // the race cameras: a diagnostic point
    PathSector_t* (*pfnPlayerPathSector)(void); // the race: the player's path sector (no rain zones
                                                // without one)
} WeatherHooks_t;

extern WeatherHooks_t Weather_Hooks;

// Registers the rain material, resets the weather and enables rain; 1.
int weather_ModuleInit(void);
// Every level and counter to its default, the pools rebuilt, textures loaded.
void weather_Reset(void);
// The level setters: 1, or 0 with error 9 (level unchanged) for a value outside 0..1.
// The sector wind's level: 1, or 0 with error 9 outside 0..1.
int weather_SetSectorWind(float value);
// The sector wind's turbulence level: 1, or 0 with error 9 outside 0..1.
int weather_SetSectorWindTurbulence(float value);
// The objects' wind level: 1, or 0 with error 9 outside 0..1.
int weather_SetObjectWind(float value);
// The rain's level: 1, or 0 with error 9 outside 0..1.
int weather_SetRain(float value);
// The fog's level: 1, or 0 with error 9 outside 0..1.
int weather_SetFog(float value);
// The cloudiness level: 1, or 0 with error 9 outside 0..1.
int weather_SetCloudiness(float value);
// The lightning's level: 1, or 0 with error 9 outside 0..1.
int weather_SetLightning(float value);
// The flying debris's level: 1, or 0 with error 9 outside 0..1.
int weather_SetDebris(float value);
// The lightning motif's timing for a lightning level: frames between flashes (least, most) and frames a
// flash lasts (least, most).
void weather_LightningTiming(float level, int out[4]);
// Ambient component 0..3 (red, green, blue, intensity) to value: 1, or 0 (no error code) when out of range.
int weather_SetAmbientLight(int component, float value);
// Kind 0 hint sector (value a sector pointer), 1 sampling radius, 2 sample object wind, 3 sample sector
// wind: 1, or 0 with error 2 for another kind.
int weather_Hint(int kind, uintptr_t value);
// A wind generator for the object: the record, or NULL (error 1, 5 or 6).
WindgenWob_t* weather_RegisterWindgenWorldOb(WorldOb_t* ob, float radius, float strength, int directionGiven,
                                             int kind, WindgenCallback_t callback);
// Direction (copied when given), radius and strength (WEATHER_KEEP leaves one): 1, or 0 with error 8.
int weather_SetWindgenWorldObProperties(WindgenWob_t* record, const Vec3_t* dir, float radius,
                                        float strength);
// The wind at the point (into out, or a scratch vector when out is NULL); NULL with error 1 or 4.
Vec3_t* weather_SampleWindAtPoint(Vec3_t* out, const Vec3_t* point);
// 1 when b is a or a neighbour of a (a leading connection's leading sector, a trailing one's trailing).
int weather_SectorsSameOrAdjacent(const WorldSector_t* a, const WorldSector_t* b);
// Once per frame (a race's game process): wind, light, fog, rain and debris.
void weather_Work(void);
// Once per frame (a race's draw process): rain and debris.
void weather_Draw(void);
// The tree's bend frame for a sway level, a phase, the camera's speed factor s and wind factor m.
float weather_TreeFrame(float sway, uint32_t phase, float s, float m);
// The rain drops alive.
int weather_GetRainCount(void);
// The pieces of debris alive.
int weather_GetDebrisCount(void);
// Rain drops to spawn this frame for the level (0 on a frame the level's filter skips).
int weather_RainSpawnCount(float level, uint32_t frame);
// The life of a drop spawned at camera depth z.
int weather_RainDropLife(float z);
// Appends a debris mesh (NULL: an empty slot); 0. The table holds 32.
int weather_AddDebris(Mesh3d_t* mesh);
// The debris meshes in the table (empty slots included).
int weather_GetDebrisMeshCount(void);
// Type-9 world objects: the cloud made from the instance (none on short memory), its work (nothing), its
// drawing.
// Makes the cloud of a type-9 instance (none on short memory).
void weather_InitCloud(WorldOb_t* ob, WorldInstance_t* instance);
// A cloud's work: nothing.
void weather_WorkCloud(WorldOb_t* ob);
// Draws a cloud.
void weather_DrawCloud(WorldOb_t* ob);
// The sphere's remaining clip mask against the viewport's side planes of mask, or -1 when outside one.
int weather_TestSphereAgainstFrustum(int mask, const Vec3_t* centre, float radius);
