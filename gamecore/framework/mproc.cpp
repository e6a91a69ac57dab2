// Cooperative processes: a pool of 50 records, three lists run newest first, sleeping and killing by class.
#include "gamecore/framework/mproc.h"

#include "vornt/base/sysmem.h"

#include <cstddef>

// Runs functions as cooperative processes that give up control by returning. Creation moves a
// record from the free list to the head of a run list, and each dispatch of that list counts down
// the waits and calls what is due. Killing only sets a flag; the dispatcher alone unlinks records,
// so a list stays intact while its processes run.
MprocProcess_t* Mproc_pSystemList;
MprocProcess_t* Mproc_pGameList;
MprocProcess_t* Mproc_pDrawList;
MprocProcess_t* Mproc_pFreeList;
MprocProcess_t* Mproc_pCurrent;
uint16_t Mproc_nActive;
int Gameloop_bKill;
int Gameloop_bPause;
int Gameloop_bStep;
int Gameloop_bFPS;

int mproc_ModuleInit(void)
{
    Mproc_pSystemList = nullptr;
    Mproc_pGameList = nullptr;
    Mproc_pDrawList = nullptr;
    Mproc_pCurrent = nullptr;
    Mproc_pFreeList = nullptr;
    Mproc_nActive = 0;

    MprocProcess_t* pPool = (MprocProcess_t*)sysmem_fSafeAlloc(MPROC_MAX_PROCS * sizeof(MprocProcess_t));
    if (!pPool)
        return 0;
    // The free list in address order, each record's back link at the one before it.
    MprocProcess_t** ppLink = &Mproc_pFreeList;
    for (int i = 0; i < MPROC_MAX_PROCS; i++)
    {
        MprocProcess_t* p = &pPool[i];
        p->ppPrev = i ? &pPool[i - 1].pNext : nullptr;
        p->pStartFunc = p->pCurrentFunc = nullptr;
        p->nWait = 0;
        p->nHold = 0;
        p->nFlags = 0;
        *ppLink = p;
        ppLink = &p->pNext;
    }
    *ppLink = nullptr;
    return 1;
}

MprocProcess_t* mproc_Create(MprocProcess_t** ppList, MprocFunc_t func, uint32_t classFlags)
{
    MprocProcess_t* p = Mproc_pFreeList;
    if (!p)
        return nullptr;
    Mproc_pFreeList = p->pNext;

    p->pStartFunc = func;
    p->pCurrentFunc = func;
    // A wait of 1 makes the process due at the next dispatch of its list. One created at the head
    // of the list being dispatched lies behind the walk and first runs in the following pass.
    p->nWait = 1;
    p->nHold = 0;
    p->nFlags = classFlags;
    Mproc_nActive++;

    p->pNext = *ppList;
    if (p->pNext)
        p->pNext->ppPrev = &p->pNext;
    p->ppPrev = ppList;
    *ppList = p;
    return p;
}

void mproc_Sleep(MprocFunc_t func, uint16_t frames)
{
    if (!Mproc_pCurrent)
        return;
    // The running function still has to return; func is entered afresh, with no locals kept. With
    // frames at 3 it runs on the third dispatch from now.
    Mproc_pCurrent->pCurrentFunc = func;
    Mproc_pCurrent->nWait = frames;
}

void mproc_Suicide(void)
{
    if (Mproc_pCurrent)
        Mproc_pCurrent->nFlags |= MPROC_FLAG_KILLED;
}

void mproc_Kill(MprocProcess_t* pProc)
{
    pProc->nFlags |= MPROC_FLAG_KILLED;
}

void mproc_KillAllInList(MprocProcess_t* pFirst, uint32_t value, uint32_t mask)
{
    for (MprocProcess_t* p = pFirst; p; p = p->pNext)
    {
        // Only bits in mask are compared: value 0x10 with mask 0xF0 matches flags 0x12, and a zero
        // mask matches every process. The running process is spared, so it can clear its own
        // class.
        if (p != Mproc_pCurrent && (p->nFlags & mask) == (value & mask))
            p->nFlags |= MPROC_FLAG_KILLED;
    }
}

void mproc_KillAll(uint32_t value, uint32_t mask)
{
    mproc_KillAllInList(Mproc_pSystemList, value, mask);
    mproc_KillAllInList(Mproc_pGameList, value, mask);
    mproc_KillAllInList(Mproc_pDrawList, value, mask);
}

void mproc_Dispatch(MprocProcess_t** ppList)
{
    MprocProcess_t** ppLink = ppList;
    MprocProcess_t* p = *ppLink;
    while (p)
    {
        Mproc_pCurrent = p;
        if (p->nFlags & MPROC_FLAG_KILLED)
        {
            // A held record stays linked but no longer runs, and is freed in the first pass that
            // finds the hold at zero.
            if (p->nHold == 0)
            {
                // Unlink, back to the front of the free list; the link before it now leads on.
                MprocProcess_t* pNext = p->pNext;
                *ppLink = pNext;
                if (pNext)
                    pNext->ppPrev = ppLink;
                Mproc_nActive--;
                p->pNext = Mproc_pFreeList;
                Mproc_pFreeList = p;
                p = pNext;
                continue;
            }
        }
        else
        {
            p->nWait--;
            if (p->nWait == 0)
            {
                // Set before the call so that mproc_Sleep can override it; a function that returns
                // without sleeping runs again next pass.
                p->nWait = 1;
                p->pCurrentFunc();
            }
        }
        ppLink = &p->pNext;
        p = p->pNext;
    }
    Mproc_pCurrent = nullptr;
}
