// System memory: the arena's downward-growing system side, with frames released by mark.
#pragma once

// Free bytes between the arena's two ends.
unsigned sysmem_GetSize(void);
// The system side's end, as a mark for sysmem_fReleaseFrame.
void* sysmem_StartFrame(void);
// Releases everything taken from the system side since mark (and every later mark).
void sysmem_fReleaseFrame(void* mark);
// Takes size bytes (rounded up to 4) for a caller that sized its need beforehand; null when they do not fit.
void* sysmem_fAlloc(unsigned size);
// sysmem_fAlloc, then the size bytes set to 0.
void* sysmem_fAllocAndZero(unsigned size);
// Takes size bytes (rounded up to 4); null when size exceeds the free gap.
void* sysmem_fSafeAlloc(unsigned size);
// sysmem_fSafeAlloc, then the size bytes set to 0.
void* sysmem_fSafeAllocAndZero(unsigned size);
