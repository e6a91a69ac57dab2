// The game arena: pointer-bump allocation from both ends of one block, released by rolling back to marks.
#include "vornt/base/gameheap.h"

#include "platform/sys/ref32.h"

#include <cstddef>
#include <cstdint>

void* gameheap_SetAsidePtrOrg = NULL;
unsigned gameheap_SetAsideOrgAmt = 0;
void* gameheap_SetAsidePtrCurrent = NULL;
unsigned gameheap_SetAsideCurrentAmt = 0;

static char* _nHeapPtr[2];    // current ends: [0] next free byte of the object side, [1] lowest used byte
static char* _pHeapOrigin[2]; // the ends after start-up

static bool _IsSide(int side)
{
    return side == GAMEHEAP_OBJECT || side == GAMEHEAP_SYSTEM;
}

int gameheap_ModuleInit(void* base, unsigned size, unsigned setAside)
{
    if (!base)
        return 0;
    char* start = (char*)base;
    char* end = start + size;
    ref32_Word(end); // records in the arena point at each other with 32-bit words: the whole block lies low
    gameheap_SetAsidePtrOrg = NULL;
    gameheap_SetAsideOrgAmt = 0;
    if (setAside > 0 && setAside < size)
    {
        gameheap_SetAsidePtrOrg = base;
        gameheap_SetAsideOrgAmt = setAside;
        start += setAside;
    }
    gameheap_SetAsidePtrCurrent = gameheap_SetAsidePtrOrg;
    gameheap_SetAsideCurrentAmt = gameheap_SetAsideOrgAmt;

    _pHeapOrigin[0] = (char*)(((uintptr_t)start + 3) & ~(uintptr_t)3);
    _pHeapOrigin[1] = (char*)((uintptr_t)end & ~(uintptr_t)3);
    if (_pHeapOrigin[1] < _pHeapOrigin[0]) // a block too small to hold one aligned word
        _pHeapOrigin[1] = _pHeapOrigin[0];
    gameheap_FreeAll();
    return 1;
}

void gameheap_FreeAll(void)
{
    gameheap_Free(GAMEHEAP_OBJECT);
    gameheap_Free(GAMEHEAP_SYSTEM);
}

int gameheap_Free(int side)
{
    if (_IsSide(side))
        _nHeapPtr[side] = _pHeapOrigin[side];
    return side;
}

unsigned gameheap_GetSize(void)
{
    return (unsigned)(_nHeapPtr[1] - _nHeapPtr[0]);
}

void* gameheap_StartFrame(int side)
{
    return _IsSide(side) ? _nHeapPtr[side] : NULL;
}

int gameheap_ReleaseFrame(void* mark, int side)
{
    // A mark can only lie between the side's origin and the other side's end; anything else (a stale mark
    // of a frame already released, or a foreign pointer) would let the two ends cross.
    char* p = (char*)mark;
    if (side == GAMEHEAP_OBJECT && p >= _pHeapOrigin[0] && p <= _nHeapPtr[1])
        _nHeapPtr[0] = p;
    else if (side == GAMEHEAP_SYSTEM && p >= _nHeapPtr[0] && p <= _pHeapOrigin[1])
        _nHeapPtr[1] = p;
    return side;
}

void* gameheap_Alloc(unsigned size, int side)
{
    // The gap is a multiple of 4, so a size that fits also fits once rounded up.
    if (!_IsSide(side) || size > gameheap_GetSize())
        return NULL;
    unsigned n = (size + 3) & ~3u;
    if (side == GAMEHEAP_SYSTEM)
    {
        _nHeapPtr[1] -= n;
        return _nHeapPtr[1];
    }
    char* p = _nHeapPtr[0];
    _nHeapPtr[0] += n;
    return p;
}
