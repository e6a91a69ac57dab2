// Block pools: constant-time handing out and taking back of fixed-size records.
#include "vornt/base/blkalloc.h"

#include "vornt/base/sysmem.h"

#include <cstddef>
#include <cstdint>

static_assert(sizeof(Link_t) == 8, "pool layouts keep a link in 8 bytes");

BlockAlloc_t* InitBlockAlloc(unsigned size, int count, int ownLink)
{
    if (count < 0)
        return NULL;
    // A free block must hold its link: blocks without an own link are at least 8 bytes.
    uint64_t blockSize = size;
    if (ownLink)
        blockSize += sizeof(Link_t);
    else if (blockSize < sizeof(Link_t))
        blockSize = sizeof(Link_t);
    // Blocks, and the first one after the header, are aligned for the pointers the records in them hold.
    const uint64_t align = alignof(void*);
    const uint64_t header = (sizeof(BlockAlloc_t) + align - 1) & ~(align - 1);
    blockSize = (blockSize + align - 1) & ~(align - 1);
    uint64_t total = blockSize * (unsigned)count + header;
    BlockAlloc_t* pool = total > UINT32_MAX ? NULL : (BlockAlloc_t*)sysmem_fSafeAlloc((unsigned)total);
    if (!pool)
        return NULL;
    pool->nFree = count;
    pool->nUsed = 0;
    pool->nBlockSize = (unsigned)blockSize;
    pool->pBlocks = (char*)pool + header;
    pool->nBlocks = count;
    linklist_InitRoot(&pool->FreeList, ownLink ? (int)(blockSize - sizeof(Link_t)) : 0);
    linklist_InitPool(&pool->FreeList, pool->pBlocks, pool->nBlockSize, count);
    return pool;
}

void* GetFreeBlockHead(BlockAlloc_t* pool)
{
    return pool->nFree > 0 ? linklist_GetHead(&pool->FreeList) : NULL;
}

void* AllocBlock(BlockAlloc_t* pool)
{
    if (pool->nFree <= 0)
        return NULL;
    pool->nFree--;
    pool->nUsed++;
    return linklist_RemoveHead(&pool->FreeList);
}

void* FreeBlock(BlockAlloc_t* pool, void* block)
{
    if (!block)
        return NULL;
    pool->nFree++;
    if (pool->nUsed > 0)
        pool->nUsed--;
    return linklist_AddHead(&pool->FreeList, block);
}

int blkalloc_GetNumFreeBlocks(const BlockAlloc_t* pool)
{
    return pool->nFree;
}

int blkalloc_GetLinkIndex(const BlockAlloc_t* pool, const void* block)
{
    return (int)(((const char*)block - pool->pBlocks) / (ptrdiff_t)pool->nBlockSize);
}

void* blkalloc_GetLinkFromIndex(const BlockAlloc_t* pool, int i)
{
    // Blocks freed into the pool from elsewhere raise nFree + nUsed above the blocks carved; those indices
    // would point past the pool's storage.
    if (i < 0 || i >= pool->nFree + pool->nUsed || i >= pool->nBlocks)
        return NULL;
    return pool->pBlocks + (size_t)i * pool->nBlockSize;
}
