// Sky: what the definitions, the drawing and the cloud layer share inside the module.
#pragma once

#include "gamecore/track/nusky.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/xfm.h"

// One cell of the cloud grid cache: the vertex record of a grid point and the frame it was made in.
typedef struct NuskyGridEntry_s
{
    uint16_t nVtxIndex;
    uint16_t nFrameKey;
} NuskyGridEntry_t;

#define NUSKY_STALE_KEY 0xFFFF // a grid entry's key that no frame has

// A lens-flare sprite: its texture, where it lies on the line from the screen centre through the sun, and
// its size in pixels at the largest sun.
typedef struct NuskyFlare_s
{
    const char* pszTexture;
    float fPosition;
    float fSize;
    TexDef_t* pTexture;
} NuskyFlare_t;

extern NuskyFlare_t _LensFlare[NUSKY_NUM_FLARES];
extern TexDef_t* _pSunTexture;
extern NuskyGridEntry_t* _pSkyGrid; // NUSKY_GRID_SIDE x NUSKY_GRID_SIDE entries, or null
extern int _nSkyGridSide;           // the side in use, 1..NUSKY_GRID_SIDE
extern float _fSkyTanHalfView;      // tan of half the view's width with a margin
extern Xfm_t _SkyXfm;               // the dome's scale
extern float _afSkyRecip[64];       // 1 / n
extern uint16_t _nSkyScroll;
extern uint16_t _nSkyFrameKey;
extern float _fSkySunTime; // seconds of the sun's cycle so far
extern int _bSkyAmbientOverride;
extern float _afSkyAmbientOverride[4]; // red, green, blue, intensity
extern Mesh3dVtxCache_t _aSkyVtxPool[NUSKY_MAX_CLOUD_VERTICES];
extern int _nSkyVtxUsed; // records of the pool taken this frame

// The definitions' read: the compiled ones written into list.
void _SkyCompiledDefinitions(NuskyDef_t list[NUSKY_NUM_SKIES]);
// Builds the sky material's render state, its texture left to each draw.
void _SkyBuildMaterial(void);
// Applies the sky material with the texture and its repeat flags (the previous state pushed) and makes it
// the engine's current material for clipped triangles.
void _SkyPushMaterial(TexDef_t* texture, int tileS, int tileT);
// Draws a camera-space triangle of vertex records (s, t in texel units, colour in the board vertex): nothing
// when it lies outside a side plane, clipped when it crosses one, else straight to the board.
void _SkyDrawTri(Mesh3dVtxCache_t* v[3]);
// A float as an int, held to +-2^30 (NaN gives 0).
int _SkyInt(float f);
// The camera's eye in world space.
void _SkyCameraPos(Vec3_t* out);
// The cloud layer of the sky for the camera at eye.
void _SkyDrawCloudLayer(NuskyDef_t* sky, const Vec3_t* eye);

// How finely the cloud block at (x, z) of the plane's frame is cut for the camera at (camX, camZ) and the
// sky's lights: 0..3, the block then being cut into 2^level x 2^level cells.
int nusky_CloudBlockLevel(const NuskyDef_t* sky, float camX, float camZ, float x, float z);
// Lights the cloud vertex at (x, z) of the plane's frame for the camera there: r, g, b from 32 plus each
// powered light by its distance, a the layer's opacity faded with the distance from the camera; each 0..255.
void nusky_LightCloudLayerVertex(const NuskyDef_t* sky, const Vec3_t* camera, float x, float z,
                                 GrVertex* out);
// The side of the cloud grid cache a definition uses, 1..NUSKY_GRID_SIDE.
int nusky_GridSide(const NuskyDef_t* sky);
// A drawn frame's step of the sky's lights (by the game's 60 Hz ticks) and of the sun's azimuth (by the
// frames counted).
void nusky_WorkLightsAndSun(NuskyDef_t* sky);
