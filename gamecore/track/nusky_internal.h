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

extern NuskyFlare_t Nusky_aLensFlare[NUSKY_NUM_FLARES];
extern TexDef_t* Nusky_pSunTexture;
extern NuskyGridEntry_t* Nusky_pGrid; // NUSKY_GRID_SIDE x NUSKY_GRID_SIDE entries, or null
extern int Nusky_nGridSide;           // the side in use, 1..NUSKY_GRID_SIDE
extern float Nusky_fTanHalfView;      // tan of half the view's width with a margin
extern Xfm_t Nusky_Xfm;               // the dome's scale
extern float Nusky_afRecip[64];       // 1 / n
extern uint16_t Nusky_nScroll;
extern uint16_t Nusky_nFrameKey;
extern float Nusky_fSunTime; // seconds of the sun's cycle so far
extern int Nusky_bAmbientOverride;
extern float Nusky_afAmbientOverride[4]; // red, green, blue, intensity
extern Mesh3dVtxCache_t Nusky_aVtxPool[NUSKY_MAX_CLOUD_VERTICES];
extern int Nusky_nVtxUsed; // records of the pool taken this frame

// The definitions' read: the compiled ones written into list.
void nusky_GetCompiledDefinitions(NuskyDef_t list[NUSKY_NUM_SKIES]);
// Builds the sky material's render state, its texture left to each draw.
void nusky_BuildMaterial(void);
// Applies the sky material with the texture and its repeat flags (the previous state pushed) and makes it
// the engine's current material for clipped triangles.
void nusky_PushMaterial(TexDef_t* texture, int tileS, int tileT);
// Draws a camera-space triangle of vertex records (s, t in texel units, colour in the board vertex): nothing
// when it lies outside a side plane, clipped when it crosses one, else straight to the board.
void nusky_DrawTri(Mesh3dVtxCache_t* v[3]);
// A float as an int, held to +-2^30 (NaN gives 0).
int nusky_ToInt(float f);
// The cloud layer of the sky for the camera at eye.
void nusky_DrawCloudLayer(NuskyDef_t* sky, const Vec3_t* eye);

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
