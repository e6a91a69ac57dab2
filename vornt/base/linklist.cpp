// Intrusive doubly linked lists: constant-time insertion and removal by element pointer, no allocation.
#include "vornt/base/linklist.h"

#include <cstddef>

// Callers deal in element pointers; each operation adds the root's nStructOffset to reach the
// embedded link, rewires neighbours, and subtracts the offset again for what it returns. The
// root's head, tail and count must always change together with the links, so insertions and
// removals outside the end cases only touch neighbours and the count. A root needs
// linklist_InitRoot before its first use, because the offset is read on every conversion. Element
// removals all end in linklist_RemoveLocal.
int linklist_doChecks = 0;

static Link_t* _LinkOf(const LinkRoot_t* root, void* e)
{
    return (Link_t*)((char*)e + root->nStructOffset);
}

// Null stays null instead of becoming a small bogus address, which is how empty lists and the ends
// of a walk reach callers as null. With offset 16, a link at 1016 gives element 1000.
static void* _ElementOf(const LinkRoot_t* root, Link_t* link)
{
    return link ? (char*)link - root->nStructOffset : NULL;
}

LinkRoot_t* linklist_InitRoot(LinkRoot_t* root, int offset)
{
    root->nStructOffset = offset;
    return linklist_ClearList(root);
}

LinkRoot_t* linklist_ClearList(LinkRoot_t* root)
{
    root->pHeadLink = NULL;
    root->pTailLink = NULL;
    root->nCount = 0;
    return root;
}

// The element's link must not be in a list already: its old pointers are overwritten without
// unhooking the old neighbours.
void* linklist_AddHead(LinkRoot_t* root, void* e)
{
    if (!e)
        return NULL;
    Link_t* link = _LinkOf(root, e);
    link->pPrevLink = NULL;
    link->pNextLink = root->pHeadLink;
    // In an empty list there is no old head to point back, and the new link becomes the tail as
    // well.
    if (root->pHeadLink)
        root->pHeadLink->pPrevLink = link;
    else
        root->pTailLink = link;
    root->pHeadLink = link;
    root->nCount++;
    return e;
}

void* linklist_AddTail(LinkRoot_t* root, void* e)
{
    if (!e)
        return NULL;
    Link_t* link = _LinkOf(root, e);
    link->pNextLink = NULL;
    link->pPrevLink = root->pTailLink;
    if (root->pTailLink)
        root->pTailLink->pNextLink = link;
    else
        root->pHeadLink = link;
    root->pTailLink = link;
    root->nCount++;
    return e;
}

// Links link in between two neighbouring links of the list.
static void _LinkBetween(LinkRoot_t* root, Link_t* prev, Link_t* link, Link_t* next)
{
    link->pPrevLink = prev;
    link->pNextLink = next;
    prev->pNextLink = link;
    next->pPrevLink = link;
    root->nCount++;
}

void linklist_AddRel(LinkRoot_t* root, void* member, void* e, int where)
{
    if (!e)
        return;
    // A null member has no neighbours: e goes to the head or the tail.
    Link_t* mlink = member ? _LinkOf(root, member) : NULL;
    if (where < 0)
    {
        // Only a member with a neighbour on that side can use _LinkBetween, which never updates
        // the root's head or tail; the end cases go through linklist_AddHead or linklist_AddTail.
        if (mlink && mlink->pPrevLink)
            _LinkBetween(root, mlink->pPrevLink, _LinkOf(root, e), mlink);
        else
            linklist_AddHead(root, e);
    }
    else
    {
        if (mlink && mlink->pNextLink)
            _LinkBetween(root, mlink, _LinkOf(root, e), mlink->pNextLink);
        else
            linklist_AddTail(root, e);
    }
}

void* linklist_Remove(LinkRoot_t* root, void* e)
{
    if (!e)
        return NULL;
    linklist_RemoveLocal(root, _LinkOf(root, e));
    return e;
}

void linklist_RemoveLocal(LinkRoot_t* root, Link_t* link)
{
    // A member without a previous link is the head, one without a next link the tail; a link that fails
    // this test (an element removed twice) would otherwise cut the list off at its head or tail.
    int bMember = root->nCount != 0 && (link->pPrevLink || root->pHeadLink == link) &&
                  (link->pNextLink || root->pTailLink == link);
    if (bMember)
    {
        if (link->pPrevLink)
            link->pPrevLink->pNextLink = link->pNextLink;
        else
            root->pHeadLink = link->pNextLink;
        if (link->pNextLink)
            link->pNextLink->pPrevLink = link->pPrevLink;
        else
            root->pTailLink = link->pPrevLink;
        root->nCount--;
    }
    // Cleared only after the neighbours were joined through these pointers. A second removal then
    // finds both null and fails the membership test, so the count drops once.
    link->pPrevLink = NULL;
    link->pNextLink = NULL;
}

void* linklist_RemoveHead(LinkRoot_t* root)
{
    return linklist_Remove(root, linklist_GetHead(root));
}

void* linklist_RemoveTail(LinkRoot_t* root)
{
    return linklist_Remove(root, linklist_GetTail(root));
}

void* linklist_GetHead(const LinkRoot_t* root)
{
    return _ElementOf(root, root->pHeadLink);
}

void* linklist_GetTail(const LinkRoot_t* root)
{
    return _ElementOf(root, root->pTailLink);
}

// The step reads e's own link, so a walk that removes e must fetch the next element first;
// afterwards the cleared link would end the walk.
void* linklist_GetNext(const LinkRoot_t* root, void* e)
{
    if (!e)
        return linklist_GetHead(root);
    return _ElementOf(root, _LinkOf(root, e)->pNextLink);
}

void* linklist_GetPrev(const LinkRoot_t* root, void* e)
{
    if (!e)
        return linklist_GetTail(root);
    return _ElementOf(root, _LinkOf(root, e)->pPrevLink);
}

LinkRoot_t* linklist_AppendList(LinkRoot_t* dst, LinkRoot_t* src)
{
    if (src->nCount == 0)
        return NULL;
    // Joining keeps dst's offset, so both lists must embed their links at the same place; an empty
    // dst takes over src's offset.
    if (dst->nCount != 0)
    {
        dst->pTailLink->pNextLink = src->pHeadLink;
        src->pHeadLink->pPrevLink = dst->pTailLink;
        dst->pTailLink = src->pTailLink;
        dst->nCount += src->nCount;
    }
    else
    {
        dst->pHeadLink = src->pHeadLink;
        dst->pTailLink = src->pTailLink;
        dst->nStructOffset = src->nStructOffset;
        dst->nCount = src->nCount;
    }
    linklist_ClearList(src);
    return dst;
}

// Appends to what root already holds. For size 24 and offset 16, the links lie at base + 16, base
// + 40 and so on.
void* linklist_InitPool(LinkRoot_t* root, void* base, unsigned size, int count)
{
    void* last = NULL;
    for (int i = 0; i < count; i++)
        last = linklist_AddTail(root, (char*)base + (size_t)i * size);
    return last;
}

int linklist_Debug_CheckLinkIntegrity(const LinkRoot_t* root)
{
    if (!linklist_doChecks)
        return 0;
    // Forward walk bounded by the count, so a cycle cannot hang the check.
    const Link_t* prev = NULL;
    const Link_t* link = root->pHeadLink;
    unsigned n = 0;
    while (link && n < root->nCount)
    {
        if (link->pPrevLink != prev)
            return 1;
        prev = link;
        link = link->pNextLink;
        n++;
    }
    // A leftover link means more links than counted, or a cycle; a smaller n means fewer.
    if (link || n != root->nCount || root->pTailLink != prev)
        return 1;
    return 0;
}
