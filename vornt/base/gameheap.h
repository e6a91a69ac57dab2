// The game arena: one block with an object side growing up and a system side growing down, freed by marks.
#pragma once

// Arena sides.
#define GAMEHEAP_OBJECT 0 // grows up from the bottom: archive objects
#define GAMEHEAP_SYSTEM 1 // grows down from the top: everything else (sysmem)

// The set-aside block at the start of the game block (all 0 when none was asked for) and its fill cursor.
extern void* gameheap_SetAsidePtrOrg;
extern unsigned gameheap_SetAsideOrgAmt;
extern void* gameheap_SetAsidePtrCurrent;
extern unsigned gameheap_SetAsideCurrentAmt;

// Makes the block an arena; its first setAside bytes become the set-aside block when 0 < setAside < size.
// Returns 1, or 0 when base is null. A block that does not lie low (lowmem.h) stops the program.
int gameheap_ModuleInit(void* base, unsigned size, unsigned setAside);
// Rolls both sides back to their origins.
void gameheap_FreeAll(void);
// Rolls one side back to its origin; returns side.
int gameheap_Free(int side);
// Free bytes between the two ends that the system side can take (all of them on a 32-bit build; a 64-bit one
// leaves out what its pointer-aligned blocks cannot use).
unsigned gameheap_GetSize(void);
// The current end of a side, as a mark for gameheap_ReleaseFrame.
void* gameheap_StartFrame(int side);
// Rolls a side back to a mark taken earlier (releasing every later mark too); a mark outside the side's
// used range is ignored. Returns side.
int gameheap_ReleaseFrame(void* mark, int side);
// Takes size bytes (rounded up to 4) from a side; null, and nothing taken, when the gap is too small. The
// system side's blocks are aligned for a pointer.
void* gameheap_Alloc(unsigned size, int side);
