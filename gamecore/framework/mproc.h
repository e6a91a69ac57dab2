// Cooperative processes: the system, game and draw lists the main loop runs once per frame.
#pragma once

#include <cstdint>

#define MPROC_MAX_PROCS 50
#define MPROC_FLAG_KILLED 0x1u // bits from 0x100 upward are class bits chosen by the creator

// Class bits used by the game's modes.
#define MPROC_CLASS_WRAPPER 0x200u // selection screens and initials entry
#define MPROC_CLASS_ATTRACT 0x800u
#define MPROC_CLASS_RACE 0x4000u
#define MPROC_CLASS_MASTER 0x8000u
#define MPROC_CLASS_PRERACE 0xD000u

typedef void (*MprocFunc_t)(void);

typedef struct MprocProcess_s
{
    struct MprocProcess_s* pNext;   // next in the same list, or in the free list
    struct MprocProcess_s** ppPrev; // the pointer that points to this record
    MprocFunc_t pStartFunc;
    MprocFunc_t pCurrentFunc; // called at the next run
    uint16_t nWait;           // frames until the next run; 1 = next frame
    uint8_t nHold;            // while nonzero a killed process is not freed
    uint32_t nFlags;
} MprocProcess_t;

extern MprocProcess_t* Mproc_pSystemList;
extern MprocProcess_t* Mproc_pGameList;
extern MprocProcess_t* Mproc_pDrawList;
extern MprocProcess_t* Mproc_pFreeList;
extern MprocProcess_t* Mproc_pCurrent; // the process being run; null between dispatches
extern uint16_t Mproc_nActive;

// The main loop's flags, kept here below every module that sets or reads them; the loop clears them at its
// module start.
extern int Gameloop_bKill; // set to leave the loop (game close, the return-to-menus switch)
extern int Gameloop_bPause;
extern int Gameloop_bStep;
extern int Gameloop_bFPS; // frame-rate display, from the host settings

// Takes the 50 records from system memory into the free list and empties the three lists; 1, or 0 when
// system memory cannot hold them.
int mproc_ModuleInit(void);
// A new process at the head of *ppList, running func from the next dispatch of that list on; null when
// all 50 records are in use.
MprocProcess_t* mproc_Create(MprocProcess_t** ppList, MprocFunc_t func, uint32_t classFlags);
// The current process continues in func after frames frames (1 = next frame, 0 = 65,536 frames).
void mproc_Sleep(MprocFunc_t func, uint16_t frames);
// Marks the current process killed.
void mproc_Suicide(void);
// Marks a process killed.
void mproc_Kill(MprocProcess_t* pProc);
// Kills every process of the system, game and draw lists whose flags & mask equal value & mask, except
// the current process.
void mproc_KillAll(uint32_t value, uint32_t mask);
// The same for the list starting at pFirst.
void mproc_KillAllInList(MprocProcess_t* pFirst, uint32_t value, uint32_t mask);
// Runs one list: frees killed records, counts down the others' waits and calls those that are due.
void mproc_Dispatch(MprocProcess_t** ppList);
