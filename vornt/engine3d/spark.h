// Spark clusters: bright streaks thrown from a point and drawn with the world.
//
// Spark clusters: twelve bright streaks thrown from a point, falling, slowing and changing colour along a
// ramp, drawn with the world as thin screen triangles straight to the board.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"

#include <cstdint>

struct _WorldOb_s;

#define SPARK_PER_CLUSTER 12
#define SPARK_RAMPS 5
#define SPARK_CLUSTER_SIZE 408

// One spark (28 bytes): world position (offset from the owner's position when owned), streak length,
// velocity in feet per second.
typedef struct Spark_s
{
    Vec3_t Pos;
    float fLength;
    Vec3_t Vel;
} Spark_t;

// A cluster (408 bytes).
typedef struct SparkCluster_s
{
    Link_t Link; // pool, owner or sector list
    uint32_t nLastFrame;
    int16_t nLife;
    int16_t nRemaining; // counts down once per draw
    uint8_t nRamp;
    uint8_t anPad[3];
    float fDrag;
    Vec3_t Accel; // feet per second squared
    Spark_t aSpark[SPARK_PER_CLUSTER];
    ref32_t<struct _WorldOb_s> pOwner;
    Vec3_t CarrierVel;
    float fOoLife;
    Vec3_t Centre;
    float fRadius2;
} SparkCluster_t;

// The ramps' colours (r, g, b, a 0..255; the alpha is not used).
typedef struct SparkRamp_s
{
    int nKeys;
    float aafKey[5][4];
} SparkRamp_t;

extern const SparkRamp_t spark_aRamp[SPARK_RAMPS];

// Sparks off, no pool; 1.
int spark_ModuleInit(void);
// The pool emptied (track unload).
void spark_Reset(void);
// Carves n clusters from system memory and turns sparks on: 1, or 0 when memory is short (sparks stay off).
int spark_Init(int n);
// Launches a cluster (see the contract of each argument in spark.cpp); NULL when sparks are off, no cluster
// is free, the life is not positive or the ramp is above 4.
SparkCluster_t* spark_LaunchCluster(struct _WorldOb_s* owner, const Vec3_t* start, const Vec3_t* dir,
                                    const Vec3_t* accel, const Vec3_t* carrierVel, int16_t life, uint8_t ramp,
                                    float spread, float drag, float length, float lengthJitter);
// Returns a cluster to the head of the free list (it is not unlinked from other lists).
void spark_FreeCluster(SparkCluster_t* c);
// Updates and draws a cluster; non-zero when finished (an owned one is then unlinked and freed).
int spark_DrawObCluster(SparkCluster_t* c);
// Updates (once a frame) and draws a cluster; 1 when it is finished.
int spark_DrawCluster(SparkCluster_t* c);
// The ramp's colour at t in [0, 1] into rgb.
void spark_RampColour(int ramp, float t, float rgb[3]);
// Pushes the sparks' render state and sets it.
void spark_SetMaterialState(void);
// Pops the sparks' render state and takes back their depth bias.
void spark_RestoreMaterialState(void);
// Free clusters in the pool.
unsigned spark_CountFree(void);

static_assert(sizeof(SparkCluster_t) == SPARK_CLUSTER_SIZE, "a spark cluster is 408 bytes");
