// Path-sector network: the per-path tables and helpers shared by registration, the check and the queries.
#pragma once

#include "vornt/engine3d/paths.h"

// Per path: first sector, count, end sector, axis records (one per sector, then one per substitute), its
// substitutes, and 1 when every sector has 3-D data.
extern PathSector_t* Paths_apSectors[PATHS_MAX_PATHS];
extern int Paths_anCount[PATHS_MAX_PATHS];
extern PathSector_t* Paths_apEnd[PATHS_MAX_PATHS];
extern PathAxis_t* Paths_apAxis[PATHS_MAX_PATHS];
extern PathSector_t* Paths_apSubstitutes[PATHS_MAX_PATHS];
extern int Paths_anSubstitutes[PATHS_MAX_PATHS];
extern int Paths_abAll3D[PATHS_MAX_PATHS];
// Path 0's 3-D record of each sector position (count, then substitutes), NULL where it has none.
extern Paths3DSector_t** Paths_ap3DOf;

// 1 when path is 0..9 and registered.
static inline int paths_IsSet(int path)
{
    return path >= 0 && path < PATHS_MAX_PATHS && Paths_apSectors[path] != nullptr;
}

// Sectors of every registered path and their substitutes: what bounds the walks ahead.
int paths_WalkBound(void);
// The sector's position in the path (0..count-1, then count + substitute index), or -1.
int paths_Position(int path, const PathSector_t* sector);
// The plain next neighbour, or branch 0 of a choice list (NULL for an empty one): links as stored.
PathSector_t* paths_Branch0Next(const PathSector_t* sector);
// The plain previous neighbour, or branch 0 of a choice list (NULL for an empty one).
PathSector_t* paths_Branch0Prev(const PathSector_t* sector);
// The guide point at 0.5.
Vec2_t paths_GuideMid(const PathEdge_t* edge);
