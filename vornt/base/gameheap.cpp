// The game arena: pointer-bump allocation from both ends of one block, released by rolling back to marks.
#include "vornt/base/gameheap.h"

#include "platform/sys/ref32.h"

#include <cstddef>
#include <cstdint>

void* gameheap_SetAsidePtrOrg = NULL;
unsigned gameheap_SetAsideOrgAmt = 0;
void* gameheap_SetAsidePtrCurrent = NULL;
unsigned gameheap_SetAsideCurrentAmt = 0;

// The system side hands out blocks aligned for the machine's pointers, which the records made there hold
// (4 bytes on a 32-bit build, as on the cabinet; 8 on a 64-bit one); the object side keeps the archive's 4.
#define GAMEHEAP_SYSTEM_ALIGN ((unsigned)alignof(void*))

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
    _pHeapOrigin[1] = (char*)((uintptr_t)end & ~(uintptr_t)(GAMEHEAP_SYSTEM_ALIGN - 1));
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

// Bytes between the two ends.
static unsigned _Gap(void)
{
    return (unsigned)(_nHeapPtr[1] - _nHeapPtr[0]);
}

unsigned gameheap_GetSize(void)
{
    // What the system side can take whole: the gap less the part a pointer-aligned block cannot use.
    return _Gap() & ~(GAMEHEAP_SYSTEM_ALIGN - 1);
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
    // Each side's room is a multiple of its rounding, so a size that fits also fits once rounded up.
    if (!_IsSide(side) || size > (side == GAMEHEAP_SYSTEM ? gameheap_GetSize() : _Gap()))
        return NULL;
    if (side == GAMEHEAP_SYSTEM)
    {
        _nHeapPtr[1] -= (size + GAMEHEAP_SYSTEM_ALIGN - 1) & ~(GAMEHEAP_SYSTEM_ALIGN - 1);
        return _nHeapPtr[1];
    }
    unsigned n = (size + 3) & ~3u;
    char* p = _nHeapPtr[0];
    _nHeapPtr[0] += n;
    return p;
}
