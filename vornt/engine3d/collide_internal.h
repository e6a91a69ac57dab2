// The collide module's own state, shared by its files.
#pragma once

#include "vornt/engine3d/collide.h"

typedef struct CollideState_s
{
    uint32_t nQuery; // the query number: a triangle whose key equals it was visited in this query
    CollTri_t* pTris;
    uint32_t nTris;
    Vec3_t* pVtx;
    uint32_t nVtx;
    CollideVelocityFcn_t pVelocity;
    int bArmed;        // the velocity callback is asked again at the next sphere test
    Vec3_t Motion;     // the current sphere's displacement over the frame
    Vec3_t PrevCentre; // and its centre before it
    Vec3_t StaticMotion;
    int bCrossed; // the last test found the centre crossing the plane along its path
    float fCrossT, fCrossRp;
    CollTri_t* apCandidate[COLLIDE_MAX_CANDIDATES];
    int nCandidates, nSavedCandidates;
    CollTList_t* apCell[COLLIDE_MAX_CELLS];
    int nCells;
    int bWorstOnly, bInterruptPath;
    uint8_t nHighestType;
    const uint32_t* pEnable;
    uint32_t nEnable;
} CollideState_t;

extern CollideState_t Collide_State;
