// Intrusive doubly linked lists: the links live inside the elements, the root knows where.
#pragma once

#include "platform/sys/ref32.h"

// One link inside an element; both pointers are null while the element is in no list.
typedef struct _Link_s
{
    ref32_t<struct _Link_s> pPrevLink; // link of the previous element, null at the head
    ref32_t<struct _Link_s> pNextLink; // link of the next element, null at the tail
} Link_t;

// A list root; every operation takes and returns element pointers (link = element + nStructOffset).
typedef struct _LinkRoot_s
{
    ref32_t<Link_t> pHeadLink; // link of the first element, null when empty
    ref32_t<Link_t> pTailLink; // link of the last element, null when empty
    int nStructOffset;         // byte offset of this list's link inside the element
    unsigned nCount;           // number of elements
} LinkRoot_t;

// Nonzero turns on the walk of linklist_Debug_CheckLinkIntegrity (0 normally).
extern int linklist_doChecks;

// Empties root and sets the link offset of its elements; returns root.
LinkRoot_t* linklist_InitRoot(LinkRoot_t* root, int offset);
// Forgets every element (offset kept, the elements' links untouched); returns root.
LinkRoot_t* linklist_ClearList(LinkRoot_t* root);
// Makes e the first element; null e is ignored; returns e.
void* linklist_AddHead(LinkRoot_t* root, void* e);
// Makes e the last element; null e is ignored; returns e.
void* linklist_AddTail(LinkRoot_t* root, void* e);
// Inserts e before member (where < 0) or after it (where >= 0); null e is ignored.
void linklist_AddRel(LinkRoot_t* root, void* member, void* e, int where);
// Unlinks member e and clears its link; null e is ignored; returns e.
void* linklist_Remove(LinkRoot_t* root, void* e);
// Unlinks a member's link and counts it out; a link that is not in the list only has its pointers cleared.
void linklist_RemoveLocal(LinkRoot_t* root, Link_t* link);
// Removes and returns the first element; null when empty.
void* linklist_RemoveHead(LinkRoot_t* root);
// Removes and returns the last element; null when empty.
void* linklist_RemoveTail(LinkRoot_t* root);
// First element, or null.
void* linklist_GetHead(const LinkRoot_t* root);
// Last element, or null.
void* linklist_GetTail(const LinkRoot_t* root);
// Element after e (null after the last); for null e the first element, so a walk starts with null.
void* linklist_GetNext(const LinkRoot_t* root, void* e);
// Element before e (null before the first); for null e the last element, so a backward walk starts with null.
void* linklist_GetPrev(const LinkRoot_t* root, void* e);
// Moves all of src to the end of dst in constant time; returns dst, or null (nothing done) for an empty src.
LinkRoot_t* linklist_AppendList(LinkRoot_t* dst, LinkRoot_t* src);
// Appends count elements base, base + size, ... in address order; returns the last one (null for count 0).
void* linklist_InitPool(LinkRoot_t* root, void* base, unsigned size, int count);
// With linklist_doChecks set, walks the list and returns 1 when a link or the count is wrong; else 0.
int linklist_Debug_CheckLinkIntegrity(const LinkRoot_t* root);
