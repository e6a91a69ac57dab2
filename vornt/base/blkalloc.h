// Block pools: fixed-size blocks carved from system memory, handed out and taken back through a free list.
#pragma once

#include "vornt/base/linklist.h"

// A pool: this header, then the blocks.
typedef struct _BlockAlloc_s
{
    int nFree;             // free blocks
    int nUsed;             // blocks handed out (never below 0)
    unsigned nBlockSize;   // stride of the blocks
    ref32_t<char> pBlocks; // first block, right after the header (a word: the pool lies in the arena)
    LinkRoot_t FreeList;   // the free blocks
    int nBlocks;           // blocks carved for the pool
} BlockAlloc_t;

// A pool of count blocks of size bytes from system memory; with ownLink each block keeps its free-list link
// in its last 8 bytes, else the link overlays a free block's first 8 bytes. Null when memory is short.
BlockAlloc_t* InitBlockAlloc(unsigned size, int count, int ownLink);
// The block AllocBlock would hand out next, without taking it; null when none is free.
void* GetFreeBlockHead(BlockAlloc_t* pool);
// Takes a free block (contents not cleared); null when the pool is empty.
void* AllocBlock(BlockAlloc_t* pool);
// Puts block at the head of the free list, so it is handed out next; null block is ignored. Returns block.
void* FreeBlock(BlockAlloc_t* pool, void* block);
// Number of free blocks.
int blkalloc_GetNumFreeBlocks(const BlockAlloc_t* pool);
// Index of a block of the pool.
int blkalloc_GetLinkIndex(const BlockAlloc_t* pool, const void* block);
// Block i of the pool; null when i is not below both the blocks counted in and the blocks carved.
void* blkalloc_GetLinkFromIndex(const BlockAlloc_t* pool, int i);
