// Water waves: generators that move the vertices of water meshes every drawn frame.
//
// Water waves: wave generators that move the vertices of water meshes every drawn frame with two crossing
// sine waves, their ramps, edge tapers, mode switches and the storm's waves.
#pragma once

#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct _WorldOb_s WorldOb_t;

// Generator flag bits (nFlags).
#define WAVEGEN_FLAG_MODELSPACE 0x1 // waves in model space, not across world position
#define WAVEGEN_FLAG_TAPER_X 0x2    // amplitude 0 at the left and right edges
#define WAVEGEN_FLAG_TAPER_Z 0x4    // amplitude 0 at the near and far edges
#define WAVEGEN_FLAG_VERTICAL 0x8   // the height goes into z, the wave plane is x, y (model space)
#define WAVEGEN_FLAG_RAMP 0x8000    // amplitude ramps toward the right and bottom intensities
#define WAVEGEN_FLAGS_ACROSS 0x8006 // flags that need the position across the mesh

// One water instance's wave generator (36 bytes, in the world block).
typedef struct WaveGen_s
{
    uint16_t nFlags;
    uint16_t nMode; // 0, 1 or 2 (storm waves)
    float fUnitIntensity;
    float fUnitRightIntensity;
    float fUnitBottomIntensity;
    float fPeriod;
    float fScrollRate;
    uint16_t nLastMode;
    uint16_t nModeSwitchTicks; // drawn frames left of a blend from nLastMode to nMode
    float fOOModeSwitchLength;
    uint32_t nGameFrameLastUpdated;
} WaveGen_t;

static_assert(sizeof(WaveGen_t) == 36, "a wave generator is 36 bytes");

// Stores the storm intensity s (mode 2 scales by s x 48); the previous value.
float wavegen_SetStormIntensity(float s);
// Makes the generator current (NULL: none; every height is then 0).
void wavegen_SetWaveGen(WaveGen_t* wavegen);
// The current generator's constants for mode at the current frame counter.
void wavegen_SetWaveModeParams(uint16_t mode);
// The height of mode's waves at (x, z) with amplitude a; 0 for an unknown mode.
float wavegen_CalcWaveModeHeight(float x, float z, int mode, float a);
// The current generator's height at (x, z), u and v (0..1) across the mesh, blended toward the last mode's
// by blend (0..1).
float wavegen_CalcWaveHeight(float x, float z, float u, float v, float blend);
// Moves the mesh's vertices by the generator's waves: in world space at where (NULL or with the model-space
// flags: in model space); rebuilds its bounds.
void wavegen_AnimateMesh(WaveGen_t* wavegen, Mesh3d_t* mesh, const Orient_t* where);
// Animates the level of detail of the object's mesh that is drawn, at the object; copies the new sphere into
// the object's model bound.
void wavegen_AnimateOb(WaveGen_t* wavegen, WorldOb_t* ob);
// The mesh's sphere from its eight bound points (with bMeshBound) and every triangle's sphere (with
// bTriBounds).
void wavegen_UpdateMesh(Mesh3d_t* mesh, int bMeshBound, int bTriBounds);
