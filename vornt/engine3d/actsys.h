// Object activation: the track's movable objects made live near the viewer and dormant away from it.
//
// Object activation: the track's movable instances kept dormant, as small immediate records or as live
// world objects, converted as the sectors around the viewer come into range and drop out of it.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/blkalloc.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define ACTSYS_STATE_INSTANCE 0
#define ACTSYS_STATE_DYNAMIC 1
#define ACTSYS_STATE_IMMEDIATE 2
#define ACTSYS_STATE_MASK 0x7FFF
#define ACTSYS_ON_CONVERSION_LIST 0x8000
#define ACTSYS_RELEASE_PATH 0x400  // activation-word bit: leaving range releases the object
#define ACTSYS_NO_COUNTDOWN 12345  // a countdown of this value means none
#define ACTSYS_IMMEDIATE_COUNT 100 // immediate records at once
#define ACTSYS_RECORD_SIZE 304     // immediate and dynamic records share one block size

// The head shared by immediate and dynamic records.
typedef struct ActsysHeader_s
{
    Link_t Link; // in a sector's instance or dynamic list
    ref32_t<WorldInstance_t> pInstance;
    uint16_t nState;      // ACTSYS_STATE_*, ACTSYS_ON_CONVERSION_LIST
    int16_t nSector;      // index into the world's sectors, -1 none
    uint16_t nActivation; // the instance's args2: bits 13-15 the activation class
    int16_t nType;        // the instance's id: the row of the object-type table
} ActsysHeader_t;

// An instance in cheap form: its rotation, no world presence.
typedef struct ActsysImmd_s
{
    ActsysHeader_t Head;
    Mtx3_t Rot;
} ActsysImmd_t;

// An instance as a live world object.
typedef struct ActsysDynamic_s
{
    ActsysHeader_t Head;
    WorldOb_t Wob;
    int16_t nCountdown; // passes to wait before leaving; ACTSYS_NO_COUNTDOWN none; negative: one attempt
    uint8_t anPad[6];
    Link_t ConvLink; // in the conversion list
} ActsysDynamic_t;

// The activation state of one world sector.
typedef struct ActsysSector_s
{
    Link_t Link; // in the active-this-key or active-last-key list
    uint16_t nPrevBits, nCurBits, nViewerBits;
    uint16_t nPad;
    uint32_t nKey; // the key at which the viewer last reached it
    LinkRoot_t DynamicList;
    LinkRoot_t InstanceList;
} ActsysSector_t;

// An object type's set-up of a world object made from an instance (a row with a non-zero flags word is
// handed the instance's mesh in place of an object).
typedef void (*ActsysInitFcn_t)(WorldOb_t* ob, WorldInstance_t* instance);
typedef ActsysImmd_t* (*ActsysInstToImmdFcn_t)(WorldInstance_t* instance);
typedef ActsysDynamic_t* (*ActsysImmdToDwobFcn_t)(ActsysImmd_t* immediate);
typedef ActsysImmd_t* (*ActsysDwobToImmdFcn_t)(ActsysDynamic_t* dynamic);
typedef int (*ActsysReleaseFcn_t)(ActsysDynamic_t* dynamic, int arg);

// One object type's row of the game's table (32 bytes).
typedef struct WobTableEntry_s
{
    uint32_t nFlags;
    ref32fn_t<WorldObFcn_t> pWorkFcn;
    ref32fn_t<WorldObFcn_t> pDrawFcn;
    ref32fn_t<ActsysInitFcn_t> pInitFcn;
    ref32fn_t<ActsysInstToImmdFcn_t> pInstToImmdFcn;
    ref32fn_t<ActsysImmdToDwobFcn_t> pImmdToDwobFcn;
    ref32fn_t<ActsysDwobToImmdFcn_t> pDwobToImmdFcn;
    ref32fn_t<ActsysReleaseFcn_t> pReleaseFcn;
} WobTableEntry_t;

extern ActsysSector_t* actsys_SectList;
extern uint32_t actsys_nSectors;
extern uint32_t actsys_SectorKey;
extern const WobTableEntry_t* actsys_WobTable;
extern int actsys_numWobTableEntries;
extern BlockAlloc_t* actsys_dynamicIMMD;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Actsys_pfnPrint)(const char* format, ...);

// Sector states for sectorCount sectors, the game's table, empty lists, key 2, the immediate pool; 1, or 0
// when memory is short.
int actsys_ModuleInit(int sectorCount, const WobTableEntry_t* wobTable, int wobTableEntries);
// Files the record in the instance list of sector index; 0.
int actsys_Add(void* record, int sectorIndex);
// Takes the record off its sector's list and the conversion list; 0.
int actsys_Remove(void* record);
// A dynamic record's object moved to sector index newSector (-1 none).
void actsys_InstanceSectorChange(void* record, int newSector);
// The next sector key.
void actsys_PerFrameStart(void);
// The viewer stands in sector: it and its display list 0 are active for bits this key.
void actsys_ViewerInSector(WorldSector_t* sector, uint16_t bits);
// The conversions of one frame.
void actsys_Work(void);
// Makes an immediate record of a dormant instance; NULL when the immediate pool is used up.
ActsysImmd_t* actsys_instToImmdFunc(WorldInstance_t* instance);
// Makes a live world object of an immediate record; NULL when the dynamic pool is used up.
ActsysDynamic_t* actsys_immdToDWOBFunc(ActsysImmd_t* immediate);
// Makes an immediate record of a live object; NULL when the immediate pool is used up.
ActsysImmd_t* actsys_dwobToImmdFunc(ActsysDynamic_t* dynamic);
// Builds ob from the instance (its rotation only with buildRotation).
void actsys_StdWOBInit(WorldOb_t* ob, WorldInstance_t* instance, int buildRotation);
// The world-object flags an instance's flags give.
uint32_t actsys_ConvertInstanceFlagsToWorldobFlags(uint32_t flags);
// A record from the immediate pool; NULL when it is used up or there is none.
void* actsys_DynamicAllocIMMD(void);
// Returns a record to the immediate pool (nothing when there is no pool).
void actsys_DynamicFreeIMMD(void* record);

static_assert(sizeof(ActsysHeader_t) == 20, "the record head is 20 bytes");
static_assert(sizeof(WobTableEntry_t) == 32, "a table row is 32 bytes");
static_assert(__builtin_offsetof(ActsysDynamic_t, ConvLink) == 296, "the conversion link sits at 296");
static_assert(sizeof(ActsysDynamic_t) == ACTSYS_RECORD_SIZE, "a dynamic record is one block");
static_assert(sizeof(ActsysImmd_t) <= ACTSYS_RECORD_SIZE, "an immediate record fits a block");
