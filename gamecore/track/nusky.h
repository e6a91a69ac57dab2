// The sky: dome, sun, clouds, sky lights, ambient light and lens flare.
//
// Sky: the definitions read from the archive, the dome that follows the camera, the sun, the scrolling cloud
// layer lit by up to three moving sky lights, the sky's ambient light and the lens flare.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define NUSKY_NUM_SKIES 15
#define NUSKY_NUM_LIGHTS 3
#define NUSKY_NUM_FLARES 7
#define NUSKY_NO_SKY 0xFFFF // nusky_SetSky's answer when no sky was current

// Definition flags.
#define NUSKY_FLAG_LENS_FLARE 0x1
#define NUSKY_FLAG_SUN 0x2
#define NUSKY_FLAG_CLOUDS 0x4
#define NUSKY_FLAG_LOADED 0x8 // set at run time once the dome and the cloud texture are loaded

// Sky-light flags.
#define NUSKY_LIGHT_USE_MOTIF 0x1

#define NUSKY_SUN_ELEVATION 13652 // 16-bit angle from the vertical at which the sun is drawn
#define NUSKY_SUN_MIN_SIZE 3      // feet, half the side of the sun sprite
#define NUSKY_SUN_MAX_SIZE 10
#define NUSKY_FLARE_MAX 0.1f // the flare level's top
#define NUSKY_GRID_SIDE 389  // cells along each side of the cloud grid cache at most
#define NUSKY_MAX_CLOUD_VERTICES 2000

// A sky light: moves from its start to its end elevation and angle (16-bit angles, elevation from the
// vertical) in SPEED seconds; lights the cloud layer.
typedef struct NuskyLight_s
{
    uint16_t nStartElev;
    uint16_t nStartAng;
    uint16_t nEndElev;
    uint16_t nEndAng;
    uint16_t nSpeed; // seconds from start to end
    uint16_t nMotif;
    uint16_t nFlags;  // NUSKY_LIGHT_*
    uint16_t nPower;  // 0: the light is off
    float afColor[3]; // red, green, blue 0..1
    float fIntensity;
    float fRadialAttenuation;
    float fRadius;
    // Run time.
    float fCurElev;
    float fCurAng;
    float fOOSpeedTicks; // 1 / (SPEED x 60), 0 for SPEED 0
    uint32_t nTicks;     // 60 Hz ticks since the start
    Vec3_t CloudPos_WS;  // where it lights the cloud layer from, in world space
    float fRadialAttenuation2;
    Vec3_t CloudPos_PS; // the same in the cloud plane's frame
} NuskyLight_t;

// A sky definition, one tagged record of "D_SKYDEFS01".
typedef struct NuskyDef_s
{
    char szName[30];
    char szDomeMeshName[12];
    char szCloudTextureName[12];
    uint16_t nFlags;        // NUSKY_FLAG_*
    uint16_t nBlockSizeLB2; // log2 of the cloud block's side in feet
    float fSkyHeight;       // of the cloud plane above the camera
    float fTileFactor;      // texels of the cloud texture across one block
    float fViewableDistance;
    uint16_t nScrollSpeed;     // the scroll grows by 2^SCROLL_SPEED a drawn frame
    uint16_t nScrollDirection; // 16-bit angle of the scroll and of the cloud plane
    float fAlphaScale;
    float afAmbient[3]; // red, green, blue
    NuskyLight_t aLight[NUSKY_NUM_LIGHTS];
    uint16_t bControlsWorldAmbient;
    uint16_t nSunStartAng;
    uint16_t nSunStartElev; // stored only: the sun stands at NUSKY_SUN_ELEVATION
    uint16_t nSunEndAng;
    uint16_t nSunEndElev; // stored only
    float fSunCycleTime;  // seconds of the sun's move from its start to its end angle
    // Run time.
    float fBlockSize;
    Mesh3d_t* pDomeMesh;
    TexDef_t* pCloudTexture;
    uint16_t nBlockMask;
    float fOOSunCycleTime;         // 1 / SUN_CYCLE_TIME above 1 second, else 0
    char szDefaultTrackSkyMap[32]; // first definition only: character (letter - 'A') is 'A' + the sky
} NuskyDef_t;

// The tagged-record template of a definition, ended by a row with an empty name.
extern const GameTagTemplateField_t nusky_SkyReadWriteTemplate[];
// The sky being drawn, or null.
extern NuskyDef_t* nusky_pCurrentSky;
// The lens flare's level, 0..NUSKY_FLARE_MAX.
extern float nusky_fWhiteSat;

// Module state the drawing keeps between frames.
extern int Nusky_bSkyReady;          // a sky's dome and cloud texture are loaded
extern int Nusky_bFlareMissing;      // the sun or a flare texture did not load: no lens flare
extern uint16_t Nusky_nSunAngle;     // the sun's azimuth
extern int Nusky_nSunSize;           // NUSKY_SUN_MIN_SIZE..NUSKY_SUN_MAX_SIZE feet
extern int Nusky_nSunSizeDelta;      // -3, 0 or +3 a frame
extern int Nusky_anSunScreen[2];     // the sun's screen centre, (-1, -1) while it is behind the camera
extern float Nusky_fWhiteSatDelta;   // the flare level's change a frame
extern float Nusky_fCloudAlphaScale; // the weather's opacity of the cloud layer, 0..1

// Game module start: switches cleared, no sun texture, the reciprocal table, the sky material, an identity
// sky transform, sun size 3, no flare; 1.
int nusky_ModuleInit(void);
// Every mode launch: the definitions read again ("D_SKYDEFS01", else the compiled ones), none loaded, no
// current sky, no sun or flare textures, the cloud vertices free, no ambient override, cloud alpha 1 and the
// world's white saturation 0.
void nusky_Reset(void);
// Reads the definitions from the tagged-record object: 1 when it read cleanly (else the compiled
// definitions are kept); a definition without a track map gets one that gives every track sky 0.
int nusky_LoadSkies(const char* objectName);
// The sky of a track letter by the first definition's map: 0..NUSKY_NUM_SKIES - 1, 0 for a letter or a map
// character out of range.
int nusky_GetTrackSky(char trackLetter);
// Track attach: the track's sky loaded (nusky_Init), its sun texture and the flare textures; the sky number.
int nusky_LoadTrack(char trackLetter);
// Loads a definition's dome mesh and cloud texture and makes the grid cache: 1 when the sky is ready, 0
// (with a diagnostic) when something is missing.
int nusky_Init(int sky);
// Makes a sky current (loading it first when needed); the previous sky's number, NUSKY_NO_SKY when none.
int nusky_SetSky(int sky);
// The weather's opacity of the cloud layer; values outside 0..1 are ignored. The previous value.
float nusky_SetCloudPlaneAlphaScale(float scale);
// While on, the colour and intensity light the sky in place of the definition's ambient.
void nusky_AmbientOverride(int on, float red, float green, float blue, float intensity);
// Draws the sky behind the world for the camera on the transform stack (the screen is cleared first).
void nusky_Draw(void);
// After the world: the lens flare when the sun shows, and the world's white saturation from it.
void nusky_LensFlare(void);
// The definition of a sky number (0..NUSKY_NUM_SKIES - 1), or null.
NuskyDef_t* nusky_GetSkyDef(int sky);
