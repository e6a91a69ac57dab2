// Intrusive lists: insertion, removal, walks both ways, appending, with the link inside the element.
#include "testsupport/lowtest.h"
#include "vornt/base/linklist.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{
// The list's link sits in the middle of the element, a second link lets it sit in another list too.
struct Item
{
    int nValue;
    // Members sit on both sides of the links, so Link has a non-zero offset and code that mistook
    // a link's address for its element's would fail the pointer comparisons below.
    char aPad[6];
    Link_t Link;
    Link_t OtherLink;
    int nTail;
};

class LinkList : public LowTest
{
  protected:
    void SetUp() override
    {
        // The switch is global and starts the checker for Order: while it is 0,
        // linklist_Debug_CheckLinkIntegrity returns 0 even for a broken list, so Order's call to
        // it would prove nothing.
        linklist_doChecks = 1;
        for (int i = 0; i < 8; i++)
            items[i].nValue = i;
        // The root holds no usable values before this call. The offset given here is what lets the
        // list turn a link back into the Item around it.
        linklist_InitRoot(&root, offsetof(Item, Link));
    }
    void TearDown() override
    {
        linklist_doChecks = 0;
    }

    // Values from head to tail; checks that the backward walk, the count and the links agree with it.
    std::vector<int> Order(const LinkRoot_t* r)
    {
        std::vector<int> fwd, back;
        // NULL asks for the first element; after that each element is passed back to get its
        // successor, until null ends the walk.
        for (void* e = linklist_GetNext(r, NULL); e; e = linklist_GetNext(r, e))
            fwd.push_back(((Item*)e)->nValue);
        // This walk starts at the tail, so each value goes in at the front of the vector. That
        // puts them back in head-to-tail order, and a wrong pPrevLink shows as a difference from
        // fwd.
        for (void* e = linklist_GetPrev(r, NULL); e; e = linklist_GetPrev(r, e))
            back.insert(back.begin(), ((Item*)e)->nValue);
        EXPECT_EQ(fwd, back);
        EXPECT_EQ(fwd.size(), r->nCount);
        EXPECT_EQ(0, linklist_Debug_CheckLinkIntegrity(r));
        return fwd;
    }
    std::vector<int> Order()
    {
        return Order(&root);
    }

    Item items[8] = {};
    LinkRoot_t root;
};

TEST_F(LinkList, AddsAtBothEndsAndNextToMembers)
{
    EXPECT_EQ(&items[1], linklist_AddTail(&root, &items[1]));
    EXPECT_EQ(&items[0], linklist_AddHead(&root, &items[0]));
    linklist_AddTail(&root, &items[3]);
    // The sign of the last argument picks the side: -1 links before the member, while 0 and 1 both
    // link after it. The list grows from 0 1 3 to 0 1 2 3, then gets 4 at the end, 5 at the front
    // and 6 behind 0.
    linklist_AddRel(&root, &items[3], &items[2], -1); // before a middle member
    linklist_AddRel(&root, &items[3], &items[4], 0);  // after the tail: appended
    linklist_AddRel(&root, &items[0], &items[5], -1); // before the head: prepended
    linklist_AddRel(&root, &items[0], &items[6], 1);  // after a middle member
    EXPECT_EQ((std::vector<int>{5, 0, 6, 1, 2, 3, 4}), Order());
    EXPECT_EQ(&items[5], linklist_GetHead(&root));
    EXPECT_EQ(&items[4], linklist_GetTail(&root));
    EXPECT_EQ(nullptr, items[5].Link.pPrevLink);
    EXPECT_EQ(&items[0].Link, items[5].Link.pNextLink) << "links point at links, not elements";

    // Null elements are ignored.
    EXPECT_EQ(nullptr, linklist_AddHead(&root, NULL));
    EXPECT_EQ(nullptr, linklist_AddTail(&root, NULL));
    // A null element is refused even next to a valid member, so the count stays at the seven
    // linked above.
    linklist_AddRel(&root, &items[0], NULL, 0);
    EXPECT_EQ(7u, root.nCount);
}

TEST_F(LinkList, WalksOfEmptyAndSingleLists)
{
    EXPECT_EQ(nullptr, linklist_GetNext(&root, NULL));
    EXPECT_EQ(nullptr, linklist_GetPrev(&root, NULL));
    EXPECT_EQ(nullptr, linklist_GetHead(&root));
    EXPECT_EQ(nullptr, linklist_RemoveHead(&root));
    EXPECT_EQ(nullptr, linklist_RemoveTail(&root));

    linklist_AddRel(&root, NULL, &items[2], 0); // no member: the element starts the list
    EXPECT_EQ(&items[2], linklist_GetNext(&root, NULL));
    EXPECT_EQ(nullptr, linklist_GetNext(&root, &items[2]));
    EXPECT_EQ(&items[2], linklist_RemoveHead(&root));
    EXPECT_EQ(nullptr, root.pHeadLink);
    EXPECT_EQ(nullptr, root.pTailLink);
    EXPECT_EQ(0u, root.nCount);
    // Removal also clears the element's own links, so it keeps no pointer into a list it has left.
    EXPECT_EQ(nullptr, items[2].Link.pPrevLink);
    EXPECT_EQ(nullptr, items[2].Link.pNextLink);
}

TEST_F(LinkList, RemovesFromEveryPosition)
{
    linklist_InitPool(&root, items, sizeof(Item), 5);
    EXPECT_EQ(&items[2], linklist_Remove(&root, &items[2]));
    EXPECT_EQ(nullptr, items[2].Link.pNextLink);
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), Order());
    EXPECT_EQ(&items[0], linklist_RemoveHead(&root));
    EXPECT_EQ(&items[4], linklist_RemoveTail(&root));
    EXPECT_EQ((std::vector<int>{1, 3}), Order());
    EXPECT_EQ(nullptr, linklist_Remove(&root, NULL));

    // Removing an element a second time leaves the list as it is.
    linklist_Remove(&root, &items[2]);
    // Item 2 left from the middle and item 0 as the head; neither is a member now, so neither call
    // may touch 1 and 3 or lower the count.
    linklist_Remove(&root, &items[0]);
    EXPECT_EQ((std::vector<int>{1, 3}), Order());
    linklist_Remove(&root, &items[3]);
    // The only member left is item 1, whose links are both null, just like those of the removed
    // item 3. Code that took two null links to mean the sole member would empty the list here.
    linklist_Remove(&root, &items[3]);
    EXPECT_EQ((std::vector<int>{1}), Order());
}

TEST_F(LinkList, ElementInTwoListsThroughTwoLinks)
{
    LinkRoot_t other;
    linklist_InitRoot(&other, offsetof(Item, OtherLink));
    linklist_InitPool(&root, items, sizeof(Item), 4);
    // Only items 3 and 1 are added, in that order, so the second list runs against the order of
    // the first.
    for (int i = 3; i >= 0; i -= 2)
        linklist_AddTail(&other, &items[i]);
    // This clears only Link of item 1. Its OtherLink is untouched, which is why it is still found
    // in the other list.
    linklist_Remove(&root, &items[1]);
    EXPECT_EQ((std::vector<int>{0, 2, 3}), Order());
    EXPECT_EQ((std::vector<int>{3, 1}), Order(&other));
}

TEST_F(LinkList, InitPoolAppendsInAddressOrder)
{
    linklist_AddTail(&root, &items[7]);
    // The pool goes behind what the list already holds, and the return value is the last element
    // added, here item 3. A count of 0 adds nothing and returns null.
    EXPECT_EQ(&items[3], linklist_InitPool(&root, items, sizeof(Item), 4));
    EXPECT_EQ((std::vector<int>{7, 0, 1, 2, 3}), Order());
    EXPECT_EQ(nullptr, linklist_InitPool(&root, items + 4, sizeof(Item), 0));
}

TEST_F(LinkList, AppendList)
{
    LinkRoot_t src;
    linklist_InitRoot(&src, offsetof(Item, Link));
    linklist_InitPool(&root, items, sizeof(Item), 2);

    // Null tells the caller that nothing was moved; a successful append returns the destination
    // root instead.
    EXPECT_EQ(nullptr, linklist_AppendList(&root, &src)) << "empty src";
    EXPECT_EQ((std::vector<int>{0, 1}), Order());

    linklist_InitPool(&src, items + 2, sizeof(Item), 3);
    EXPECT_EQ(&root, linklist_AppendList(&root, &src));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Order());
    EXPECT_EQ(0u, src.nCount);
    EXPECT_EQ(nullptr, src.pHeadLink);
    EXPECT_EQ(nullptr, src.pTailLink);
    // The emptied source keeps its offset, so it can take elements again without another
    // linklist_InitRoot.
    EXPECT_EQ((int)offsetof(Item, Link), src.nStructOffset);

    // Into an empty root of any offset: it takes src's elements and offset.
    LinkRoot_t dst;
    linklist_InitRoot(&dst, 0);
    EXPECT_EQ(&dst, linklist_AppendList(&dst, &root));
    EXPECT_EQ((int)offsetof(Item, Link), dst.nStructOffset);
    // The walk depends on the adopted offset: with the 0 that dst began with, each link's address
    // would be read as the start of an Item.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Order(&dst));
}

TEST_F(LinkList, ClearListKeepsTheElementsLinked)
{
    linklist_InitPool(&root, items, sizeof(Item), 3);
    EXPECT_EQ(&root, linklist_ClearList(&root));
    EXPECT_EQ(0u, root.nCount);
    EXPECT_EQ(nullptr, linklist_GetHead(&root));
    EXPECT_EQ((int)offsetof(Item, Link), root.nStructOffset);
    // Clearing resets the root alone and does not visit the elements, so their old links still
    // point at each other.
    EXPECT_EQ(&items[1].Link, items[0].Link.pNextLink);
    EXPECT_EQ(&items[1].Link, items[2].Link.pPrevLink);
}

TEST_F(LinkList, IntegrityCheckFindsBrokenLinksOnlyWhenAsked)
{
    linklist_InitPool(&root, items, sizeof(Item), 3);
    // Only the backward link is wrong here, skipping item 1; a check that followed just the
    // forward links would miss it.
    items[2].Link.pPrevLink = &items[0].Link;
    EXPECT_EQ(1, linklist_Debug_CheckLinkIntegrity(&root));
    items[2].Link.pPrevLink = &items[1].Link;
    // The links are whole again, so only the count disagrees with the three linked elements: first
    // one too high, then one too low.
    root.nCount = 4;
    EXPECT_EQ(1, linklist_Debug_CheckLinkIntegrity(&root));
    root.nCount = 2;
    EXPECT_EQ(1, linklist_Debug_CheckLinkIntegrity(&root));
    // The count is still wrong at 2, yet the result is 0, because the switch turns the check off.
    linklist_doChecks = 0;
    EXPECT_EQ(0, linklist_Debug_CheckLinkIntegrity(&root));
}
} // namespace
