// Plant packages: trees and bushes built of small shapes and drawn per sector.
//
// Plant packages: trees and bushes as trees of small shapes, parsed from the archive, precalculated once a
// frame in camera orientation and drawn per sector from their instances.
#pragma once

#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/tmem.h"

#include <cstdint>

#define PLANTSYS_MAGIC 0x556Fu
#define PLANTSYS_MAX_POINTS 6     // points of a shape
#define PLANTSYS_MAX_DEPTH 16     // nesting of a plant's segments
#define PLANTSYS_MAX_TEXTURES 256 // textures of a package
#define PLANTSYS_NAME_SIZE 12     // a texture name in the file: 11 characters and a zero
#define PLANTSYS_TRI_FILE_SIZE 96 // a triangle in the file
#define PLANTSYS_PARAMS 10        // parameters of a shape or a plant, carried but not drawn with

// Segment flags: only the poster bit comes from the file; the others are set at run time.
#define PLANTSYS_SEG_POSTER 0x1   // a card that turns about its own axis toward the viewer
#define PLANTSYS_SEG_HIDDEN 0x2   // not drawn; its children are
#define PLANTSYS_SEG_AXES 0x4     // draws its axes (debugging)
#define PLANTSYS_SEG_EXPORT_A 0x8 // copies its transform to the export matrices (tools)
#define PLANTSYS_SEG_EXPORT_B 0x10

// Instance flags.
#define PLANTSYS_INSTANCE_OVERRIDE 0x1 // draws nOverridePlant in place of nDefaultPlant

// A placed plant of a world sector (20 bytes, in the world block).
typedef struct _PLInstance_s
{
    Vec3_t WorldLocation;
    uint16_t nFlags;
    uint16_t nDefaultPlant;
    uint16_t nOverridePlant;
    uint16_t nCountdown; // the plant module's release countdown
} PLInstance_t;
static_assert(sizeof(PLInstance_t) == 20, "a plant instance is 20 bytes");

typedef struct PlantsysTri_s
{
    uint32_t anVtx[3];
    float afS[3], afT[3];
    Vec3_t Normal; // in the shape's space
    uint32_t nTexIndex;
    TexDef_t* pTexDef; // resolved from nTexIndex after the textures loaded
} PlantsysTri_t;

typedef struct PlantsysShape_s
{
    Vec3_t aPoint[PLANTSYS_MAX_POINTS];
    uint32_t nPoints;
    PlantsysTri_t* pTris;
    uint32_t nTris;
    uint32_t anParam[PLANTSYS_PARAMS];
} PlantsysShape_t;

typedef struct PlantsysSegment_s
{
    struct PlantsysSegment_s* pNext;       // the next child of its parent
    struct PlantsysSegment_s* pFirstChild; // its children in file order
    uint32_t nChildren;
    uint32_t nShape;
    uint32_t nFlags;     // PLANTSYS_SEG_*
    Vec3_t AttachOffset; // in the parent's frame
    Vec3_t RestAngles;   // 16-bit angle units X, Y, Z
    Vec3_t ShapeOffset;
    Vec3_t ShapeScale;
    Vec3_t Extra;      // not read by the drawing; the module that moves plants keeps its stiffnesses here
    Vec3_t CurAngles;  // drawn with unless plantsys_bUseHomeRotation
    Vec3_t AngleDelta; // angular velocity of the module that moves plants
    float fPosterHeight, fPosterHalfWidth;
    float aXfm[4]
              [3]; // the last precalculation: rows X, Y, Z and the translation, in the package's model space
    Vec3_t aCamPt[PLANTSYS_MAX_POINTS];   // the last precalculation: camera orientation
    Vec3_t aWorldPt[PLANTSYS_MAX_POINTS]; // ... the package's model space
} PlantsysSegment_t;

// Work space of the module that moves plants (a copy takes afTaken over; afTaken[3] is the bound radius).
typedef struct PlantsysWork_s
{
    uint16_t nUseCount;
    uint16_t nFlags;
    float afTaken[4];
    Vec3_t CentreOffset;
    float fCrushZ, fCrushX; // horizontal unit direction away from what crushes it
} PlantsysWork_t;

typedef struct PlantsysPlant_s
{
    uint32_t anParam[PLANTSYS_PARAMS];
    PlantsysSegment_t* pRoot;
    Vec3_t RefPoint; // the plant's top
    uint32_t nParam;
    Vec3_t XfRefPoint; // the top turned by the root's current angles
    PlantsysWork_t Work;
} PlantsysPlant_t;

typedef struct PlantsysPackage_s
{
    PlantsysPlant_t** ppPlants;
    uint32_t nPlants;
    PlantsysShape_t** ppShapes;
    uint32_t nShapes;
} PlantsysPackage_t;

// The system memory the records come from (sysmem_fSafeAlloc); NULL when the track's frame is full.
extern void* (*plantsys_MemoryAlloc)(unsigned size);
// 0: plants are drawn with their current angles; 1: with their rest angles. Every package load clears it.
extern int plantsys_bUseHomeRotation;
extern uint32_t plantsys_HighlightColor;
extern const PLInstance_t* plantsys_ActiveInstance; // drawn highlighted
extern int plantsys_bExportMatrices;
extern float ExportMatrixA[4][3], ExportMatrixB[4][3], ExportMatrixC[4][3];
extern int plantsys_CounterToUse; // segments precalculated by the last precalculation
extern PlantsysPackage_t* plantsys_pCurrentPackage;

// Counters and flags cleared, hooks set to their defaults, home rotation on; installs the loader's plant
// hook; 1.
int plantsys_ModuleInit(void);
// Parses a package of size bytes (textures loaded through the object loader first, only once the whole
// package checked); it becomes the current package. NULL when the magic, a count, an index or the size is
// wrong, or memory is short.
PlantsysPackage_t* plantsys_LoadPackageFromBuffer(const void* buffer, unsigned size);
// 1 when the package of size bytes is sound (every count and index within bounds).
int plantsys_CheckPackage(const void* buffer, unsigned size);
// Precalculates every plant of the package (NULL: the current one) for the current camera; 0 without one.
int plantsys_PrecalcPlants(PlantsysPackage_t* package);
// Precalculates one segment tree under the parent transform (3 x 4 rows, the translation last).
void plantsys_PrecalcTree(PlantsysSegment_t* segment, const float parent[4][3]);
// Draws count instances of a sector; 0 when no package is loaded.
int plantsys_RenderList(int count, const PLInstance_t* instances);
// Prepares a poster segment from its shape's points; 0 (left unprepared) when they do not lie in a plane of
// constant z.
int plantsys_PosterPrep(PlantsysSegment_t* segment, const PlantsysShape_t* shape);
// The shape of an index in the current package, or NULL.
PlantsysShape_t* plantsys_GetSegmentNumbered(uint32_t index);
// The bounding sphere of a plant's points at its rest angles, relative to its root.
void plantsys_CalcPlantBound(PlantsysPlant_t* plant, Vec3_t* centre, float* radius);
