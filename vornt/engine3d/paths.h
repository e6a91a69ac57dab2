// The path-sector network along each track's course: registration, load check and queries.
//
// Path-sector network: the chains of quadrilateral sectors laid along each track's course, their forks and
// joins, registration (loop closure, distances to go, substitutes, axis, 3-D and shadow cut-out records),
// the check of a loaded network, and the queries of drivers, physics, cameras and effects.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define PATHS_MAX_PATHS 10
#define PATHS_NUM_RACERS 16
#define PATHS_UNSET_LENGTH 1e9f  // length of a path that is not registered
#define PATHS_HINT_REACH 5       // sectors each way a hinted search looks at
#define PATHS_FUZZY_HINT_WALK 6  // sectors the nearest-sector fallback walks from a hint
#define PATHS_3D_DEFAULT_RANGE 5 // sectors each way of the 3-D search when no range is given
#define PATHS_CUTOUT_GROW 1.05f  // mesh group bound radius scale for the cut-out test
#define PATHS_NARROWEST_START 1000.0f
#define PATHS_MAX_CHOICES 16 // branches a choice list may have
#define PATHS_WALK_LAPS 16   // a walk ahead passes every sector at most this often

// Sector flags.
#define PATH_SECTOR_NEXT_CHOICES 0x1 // pNext is a PathSectorChoices_t (a fork)
#define PATH_SECTOR_PREV_CHOICES 0x2 // pPrev is a PathSectorChoices_t (a join)
#define PATH_SECTOR_SUBSTITUTE 0x4   // gets a substitute successor at registration
#define PATH_SECTOR_BRANCH_START 0x8 // first sector of a branch after a fork
#define PATH_SECTOR_LENGTHS 0x1000   // distances to go computed
#define PATH_SECTOR_3D 0x400000      // both edges have 3-D data
#define PATH_SECTOR_CUTOUT 0x800000  // takes part in shadow cut-outs
// Edge flags.
#define PATH_EDGE_3D 0x80 // leftPointY, unitDir3D and unitScaler are set

// One cross-section of the course from its left end to its right end (68 bytes).
typedef struct PathEdge_s
{
    Vec2_t LeftPoint; // (x, z)
    Vec2_t UnitDir;   // left to right
    float fLength;
    float fLengthToGo;               // path distance from here to the end of the path
    float fGuideStart, fGuideLength; // the span travellers aim at
    float fFlowStart, fFlowLength;   // positions of the left and right flow points
    uint8_t nCamFlags;
    uint8_t nFlags;  // PATH_EDGE_*
    uint16_t nAngle; // heading of the edge
    uint16_t aTripIds[2];
    float leftPointY;
    Vec3_t unitDir3D;
    float unitScaler;
} PathEdge_t;

typedef struct PathSector_s PathSector_t;

// A fork (in pNext) or a join (in pPrev): nCount branches.
typedef struct PathSectorChoices_s
{
    uint32_t nCount;
    ref32_t<uint8_t> pnFlags;
    ref32_t<uint32_t> pnExtraFlags;
    ref32_t<ref32_t<PathSector_t>> ppPathSectors;
} PathSectorChoices_t;

// The course between two edges; travel goes from the front edge to the back edge (88 bytes).
struct PathSector_s
{
    uint32_t nFlags;                       // PATH_SECTOR_*
    uint32_t racerFlags[PATHS_NUM_RACERS]; // per racer, read by the computer drivers
    uint32_t nSearchKey;
    ref32_t<PathEdge_t> pBackEdge;
    ref32_t<PathEdge_t> pFrontEdge;
    ref32_t<void> pPrev; // a PathSector_t, a PathSectorChoices_t with flag 2, or NULL at the start
    ref32_t<void> pNext; // a PathSector_t, a PathSectorChoices_t with flag 1, or NULL at the end
};

// Picks the branch of a choice list that a traveller coming from a sector takes.
typedef int (*PathsChoiceCB_t)(PathSectorChoices_t* choices, PathSector_t* from);

// A sector's axis between the 3-D midpoints of its edges (40 bytes).
typedef struct PathAxis_s
{
    float fLength;
    Vec3_t FrontMid;
    Vec3_t BackMid;
    Vec3_t UnitDir; // front to back
} PathAxis_t;

// The surface of a 3-D sector of path 0 (52 words). FL, FR, BL, BR are its 3-D corners.
typedef struct Paths3DSector_s
{
    float fFrontHeight, fBackHeight; // heights of the edges' midpoints
    Vec2_t aTri1[3];                 // BL, FR, FL
    Vec2_t aTri2[3];                 // FR, BL, BR
    Vec2_t aQuad[4];                 // FL, FR, BR, BL
    uint32_t anUnused[20];
    Vec3_t PlanePoint; // FR
    Vec3_t Normal1, Normal2;
    ref32_t<PathSector_t> pSector;
} Paths3DSector_t;

// A shadow cut-out of a 3-D sector (53 words).
typedef struct PathsCutout_s
{
    float fFrontHeight, fBackHeight;
    uint32_t nCasterMask; // filled by the shadows per receiver group
    Vec2_t aTri1[3];      // BL, FR, FL
    Vec2_t aTri2[3];      // FR, BL, BR
    Vec2_t aQuad[4];      // BL, BR, FR, FL
    uint32_t anUnused[20];
    Vec3_t PlanePoint;
    Vec3_t Normal1, Normal2;
    ref32_t<PathSector_t> pSector;
} PathsCutout_t;

// A terrain mesh group with the cut-outs over it (12 bytes).
typedef struct PathsCutoutGroup_s
{
    uint32_t nCount;
    ref32_t<Mesh3dGrpDef_t> pGroup;
    ref32_t<ref32_t<PathsCutout_t>> ppCutouts;
} PathsCutoutGroup_t;

extern PathsChoiceCB_t paths_sectorChoicesNextCB;
extern PathsChoiceCB_t paths_sectorChoicesPrevCB;
// The substitutes of the latest registration.
extern PathSector_t* paths_substituteSectors;
extern int paths_substituteCount;
// Path 0's 3-D sectors and shadow cut-outs.
extern Paths3DSector_t* paths_3DList;
extern int paths_3DCount;
extern PathsCutout_t* paths_cutoutList;
extern int paths_cutoutCount;
extern PathsCutoutGroup_t* paths_cutoutInfo;
extern int paths_numCutoutGroups;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Paths_pfnPrint)(const char* format, ...);

// Forgets every path, the 3-D records and the cut-out data.
void paths_Reset(void);
// Sets every edge's heading angle from its direction.
void paths_CalcEdgeAngles(PathEdge_t* edges, int count);
// Fills a NULL pNext of a sector that another names as its pPrev, and a NULL pPrev likewise.
void paths_FixWrongNullPointers(PathSector_t* sectors, int count);
// Registers path 0..9: loop closure, distances to go, substitutes, axis records (and for path 0 the cut-out
// and 3-D records). The substitute array; NULL for no sectors, a bad path number, a chain without end or
// memory short (the path is then not set).
PathSector_t* paths_TrackPathSet(PathSector_t* sectors, int count, int path);
// 1 when the count sectors at sectors and count edges at edges, all inside the object of size bytes, form a
// network that registration and the queries can walk: every edge and link a record of its array, every
// choice list inside the object with 1..PATHS_MAX_CHOICES branches, a fork before every branch start, and no
// cycle through pNext or pPrev once the missing back links are filled. Else 0 with a diagnostic naming the
// object. Takes scratch from system memory and gives it back.
int paths_ValidateNetwork(const void* object, unsigned size, const char* name, const void* sectors,
                          uint32_t sectorCount, const void* edges, uint32_t edgeCount);

// The path's sector array, or NULL.
PathSector_t* paths_GetPathSector(int path);
// The path's end sector, or NULL.
PathSector_t* paths_TrackPathGetEndPos(int path);
// The path's length (PATHS_UNSET_LENGTH when not set).
float paths_TrackPathGetLength(int path);
// Installs the forward choice callback (NULL: branch 0); returns the previous one.
PathsChoiceCB_t paths_SetSectorChoicesNextCB(PathsChoiceCB_t callback);
// Installs the backward choice callback (NULL: branch 0); returns the previous one.
PathsChoiceCB_t paths_SetSectorChoicesPrevCB(PathsChoiceCB_t callback);
// The next sector (a fork's branch by the callback; path 0's first sector after an end).
void paths_GetNextPathSector(PathSector_t** out, PathSector_t* from);
// The previous sector (a join's branch by the callback; path 0's end sector before a start).
void paths_GetPrevPathSector(PathSector_t** out, PathSector_t* from);
// Front edge's distance to go minus the back edge's.
float paths_GetPathSectorLength(const PathSector_t* sector);

// The point at t of the edge's length, (x, z).
Vec2_t paths_GetPathEdgePoint(const PathEdge_t* edge, float t);
// The edge's right end, (x, z).
Vec2_t paths_GetPathEdgeRightPoint(const PathEdge_t* edge);
// The point at t along the edge's guide span, (x, z).
Vec2_t paths_GetPathEdgeGuidePoint(const PathEdge_t* edge, float t);
// The edge's left flow point, (x, z).
Vec2_t paths_GetPathEdgeLeftFlowPoint(const PathEdge_t* edge);
// The edge's right flow point, (x, z).
Vec2_t paths_GetPathEdgeRightFlowPoint(const PathEdge_t* edge);
// The 3-D point at t of the edge's length.
void paths_GetPathEdgePoint3d(Vec3_t* out, const PathEdge_t* edge, float t);
// Guide point on the front edge (a join: on the back edge of the branch the callback picks).
Vec2_t paths_GetFrontEdgeGuidePoint(PathSector_t* sector, float t);
// Guide point on the back edge (a fork: on the front edge of the branch the callback picks).
Vec2_t paths_GetBackEdgeGuidePoint(PathSector_t* sector, float t);
// Flow points of the front edge (a join: left of the first branch, right of the last).
void paths_GetFrontEdgeFlowPoints(const PathSector_t* sector, Vec2_t* left, Vec2_t* right);
// Flow points of the back edge (a fork: left of the first branch, right of the last).
void paths_GetBackEdgeFlowPoints(const PathSector_t* sector, Vec2_t* left, Vec2_t* right);
// The back guide point minus the front guide point at t.
Vec2_t paths_GetPathSectorTravelVector(PathSector_t* sector, float t);
// The back edge's point minus the front edge's point at t.
Vec2_t paths_GetPathSectorTargetVector(const PathSector_t* sector, float t);

// 1 when (x, z) lies in the sector's quad.
int paths_IsThisPointInThisPathSector(const PathSector_t* sector, float x, float z);
// 0 at the front edge .. 1 at and beyond the back edge.
float paths_CalcUnitPercentageIntoPathSector(const PathSector_t* sector, float x, float z);
// 0 at the left side .. 1 at the right side.
float paths_CalcUnitPercentageAcrossPathSector(const PathSector_t* sector, float x, float z);
// 0 on the line through the left flow points .. 1 on the line through the right ones.
float paths_CalcUnitPercentageAcrossFlowPoints(const PathSector_t* sector, float x, float z);
// Unit normals of the left and right sides, pointing into the sector.
void paths_GetPathSectorLeftRightInwardUnitNormals(Vec2_t* left, Vec2_t* right, const PathSector_t* sector);

// The sector of the path holding point (x, z): around hint, then the whole path: 1. Else 0 with the sector
// whose edge midpoints are nearest; 0 without output when the path is not set.
int paths_GetPathSectorFromWorldPos(PathSector_t** out, const float point[2], PathSector_t* hint, int path);
// The 3-D sector under or nearest the point: 1 near hint, 2 among all, 0 nearest by axis (out NULL without
// 3-D records). Any float output may be NULL.
int paths_GetClosest3DPathSectorFromWorldPos(PathSector_t** out, const Vec3_t* point, PathSector_t* hint,
                                             int path, int range, float* squaredDistanceOut, float* heightOut,
                                             float* fuzzyOut);
// Height of the point above the sector's surface; 0 for a sector without a 3-D record.
float paths_GetDistAbovePath(int ignored, const PathSector_t* sector, const Vec3_t* point);
// The sector distance ahead of fraction into sector; the sectors stepped to steps. NULL when the path ends
// without path 0 to wrap to.
PathSector_t* paths_GetPathSectorFromDistance2(PathSector_t* sector, float fraction, float distance,
                                               int* steps);
// The guide point at t distance ahead; *sector moves to the sector it lies in. (0, 0) when none.
Vec2_t paths_GetTravelPointFromDistance(PathSector_t** sector, float fraction, float distance, float t);
// The edge point at t distance ahead (full width); *sector moves. (0, 0) when none.
Vec2_t paths_GetTargetPointFromDistance(PathSector_t** sector, float fraction, float distance, float t);
// Signed sum of the heading changes over d2 from the point d1 ahead (angle units); narrowest gets the
// narrowest edge met. *sector moves to the sector of the d1 point.
int paths_GetCurveEstimate(float* narrowest, PathSector_t** sector, float fraction, float d1, float d2);

static_assert(sizeof(PathEdge_t) == 68, "a path edge is 68 bytes");
static_assert(sizeof(PathSector_t) == 88, "a path sector is 88 bytes");
static_assert(sizeof(PathSectorChoices_t) == 16, "a choice list is 16 bytes");
static_assert(sizeof(PathAxis_t) == 40, "an axis record is 40 bytes");
static_assert(sizeof(Paths3DSector_t) == 52 * 4, "a 3-D sector record is 52 words");
static_assert(sizeof(PathsCutout_t) == 53 * 4, "a cut-out record is 53 words");
static_assert(sizeof(PathsCutoutGroup_t) == 12, "a cut-out group is 12 bytes");
