// Stand-in header of the spark clusters until their module exists: the calls the world drawing and the track
// attach make.
#pragma once

struct SparkCluster_s;

// The sparks' render state pushed and set, and popped.
void spark_SetMaterialState(void);
void spark_RestoreMaterialState(void);
// Updates and draws a cluster; non-zero when it is finished (an owned one is then unlinked and freed).
int spark_DrawObCluster(struct SparkCluster_s* cluster);
// Returns a cluster to the free list (it is not unlinked from other lists).
void spark_FreeCluster(struct SparkCluster_s* cluster);
// The pool of n spark clusters for a track: 1 when sparks are on.
int spark_Init(int n);
// The pool emptied.
void spark_Reset(void);
