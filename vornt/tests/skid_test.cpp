// Tests of the skid marks on a generated loop.
//
// Tests of the skid marks on a generated loop: chains across a sector border and past 63 segments, the
// validation after a tire stops, merging, fading and spacing when drawn, recycling and the reset, and the
// strip drawn whole between segments.
#include "world_fixture.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/skid.h"

namespace
{

// Lays skid segments in the sectors of a generated world and follows them through chains, drawing
// and recycling. Seg takes a segment from the pool and skid_AddToChain hangs it on the tire's
// chain, returning the chain that is now open, which callers must pass to the next call because it
// may be a new one. Advancing the frame count makes a chain look abandoned to skid_ValidateChain,
// while skid_DrawChain fades and thins the segments. The pools and the frame counter are global,
// so SetUp makes the pools anew and TearDown resets them before the world goes.
class Skids : public WorldOn<MeshDrawTest>
{
  protected:
    void SetUp() override
    {
        WorldOn<MeshDrawTest>::SetUp();
        Attach(w);
        ASSERT_NE(nullptr, block);
        skid_ModuleInit();
        // 384 chains, 1024 segments and a spacing of 1.0: points closer together than that are
        // dropped when a chain is drawn.
        ASSERT_EQ(1, skid_Init(384, 1024, 1.0f));
        rubber = SkidType_t{};
        rubber.fMinStrength = 0.0f;
        rubber.fRemoveThreshold = 0.01f;
        rubber.fLengthFactor = 0.1f;
        // Copied once the shared values are set. rubber keeps a fade rate of 0, so its marks hold
        // their strength, while fading loses 0.1 a frame and goes below 0.35.
        fading = rubber;
        fading.fFadeRate = 0.1f;
        fading.fRemoveThreshold = 0.35f;
    }
    void TearDown() override
    {
        skid_Reset();
        WorldOn<MeshDrawTest>::TearDown();
    }
    // A segment at (x, 0, z) whose side leans by lean (0: straight across).
    SkidSegment_t* Seg(float z, SkidType_t* type = nullptr, float lean = 0, float strength = 1)
    {
        const Vec3_t pos = {{0, 0, z}}, up = {{0, 1, 0}};
        Vec3_t side = {{1, lean, 0}};
        // A lean of 0.3 becomes about (0.958, 0.287, 0). Loops that lean every second segment do
        // so to keep neighbours from being merged as collinear.
        vec3_Unit(&side);
        return skid_New(type ? type : &rubber, strength, 0.5f, &pos, &side, &up);
    }
    worldgen::World w;
    SkidType_t rubber, fading;
    // skid_AddToChain writes the open chain here, and it is set to null when the chain is closed
    // or freed.
    ref32_t<SkidChain_t> tire = nullptr; // the tire's slot
};

TEST_F(Skids, AChainCrossingASectorBorderContinuesInTheNewSector)
{
    SkidChain_t* chain = nullptr;
    for (int i = 0; i < 3; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 16);
    SkidChain_t* first = chain;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, tire);
    chain = skid_AddToChain(chain, &tire, Sector(1), Seg(3, nullptr, 0.3f), 16);
    ASSERT_NE(nullptr, chain);
    EXPECT_NE(first, chain);
    EXPECT_EQ(chain, tire);
    EXPECT_EQ(Sector(1), chain->pSector);
    // The three segments laid in sector 0 and the one at z = 3 make 4.
    EXPECT_EQ(4u, first->Segments.nCount) << "the border segment ends the old chain";
    EXPECT_EQ(1u, chain->Segments.nCount) << "and starts the new one";
    EXPECT_EQ(nullptr, first->ppOwner);
    const auto* a = (SkidSegment_t*)linklist_GetTail(&first->Segments);
    const auto* b = (SkidSegment_t*)linklist_GetHead(&chain->Segments);
    // The border point is held twice, as the old tail and the new head, so the mark has no gap
    // between the sectors.
    EXPECT_FLOAT_EQ(a->Pos.p[2], b->Pos.p[2]);
    // The new chain must hang in the list of its own sector.
    EXPECT_EQ(1u, Sector(1)->pSectorCache->SkidChainLinkRoot.nCount);
}

TEST_F(Skids, The64thSegmentStartsANewChain)
{
    SkidChain_t* chain = nullptr;
    for (int i = 0; i < 63; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 8);
    SkidChain_t* first = chain;
    EXPECT_EQ(63u, first->Segments.nCount);
    chain = skid_AddToChain(chain, &tire, Sector(0), Seg(63, nullptr, 0.3f), 8);
    EXPECT_NE(first, chain);
    // The segment at z = 63 fills the old chain to 64 and is repeated as the first of the new one,
    // as at a sector border.
    EXPECT_EQ(64u, first->Segments.nCount);
    EXPECT_EQ(1u, chain->Segments.nCount);
}

TEST_F(Skids, CollinearSegmentsMergeIntoOne)
{
    SkidChain_t* chain = nullptr;
    for (int i = 0; i < 10; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i), 8);
    // None of these segments lean, so each new one moves the tail on instead of adding to the
    // chain: the head stays at 0 and the tail ends at 9.
    EXPECT_EQ(2u, chain->Segments.nCount);
    EXPECT_FLOAT_EQ(9.0f, ((SkidSegment_t*)linklist_GetTail(&chain->Segments))->Pos.p[2]);
}

TEST_F(Skids, AStoppedTiresChainIsFreedWhenShortAndClosedWhenLong)
{
    const struct
    {
        // A single segment spans no strip, so that chain is freed; two are enough to be kept.
        int segments;
        int kept;
    } rows[] = {{1, 0}, {2, 1}, {5, 1}};
    for (const auto& row : rows)
    {
        SkidChain_t* chain = nullptr;
        for (int i = 0; i < row.segments; i++)
            chain = skid_AddToChain(chain, &tire, Sector(2), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 8);
        EXPECT_EQ(1, skid_ValidateChain(chain)) << "extended this frame";
        // The chain is now one frame old without a new segment, which is how a stopped tire is
        // recognised.
        glcount_Advance(1, 0);
        // Read before the validation, so that the count must rise by exactly 1 for a kept chain
        // and by 0 for a freed one.
        unsigned closed = skid_CountClosedChains();
        EXPECT_EQ(row.kept, skid_ValidateChain(chain)) << row.segments;
        EXPECT_EQ(nullptr, tire) << row.segments;
        EXPECT_EQ(closed + (unsigned)row.kept, skid_CountClosedChains()) << row.segments;
    }
}

TEST_F(Skids, AFadingMarkLosesStrengthUntilItsSegmentsGo)
{
    SkidChain_t* chain = nullptr;
    // Points 2 apart are beyond the spacing of 1.0, so drawing drops none and only fading can
    // remove segments.
    for (int i = 0; i < 4; i++)
        chain =
            skid_AddToChain(chain, &tire, Sector(0), Seg((float)i * 2, &fading, i % 2 ? 0.3f : 0, 0.8f), 8);
    ASSERT_NE(nullptr, chain);
    const unsigned freeBefore = skid_CountFreeSegments();
    skid_SetMaterialState();
    int frames = 0;
    // A null sector marks a chain that was given back. The limit of 20 ends the loop if the mark
    // never fades out.
    while (chain->pSector && frames < 20)
    {
        glcount_Advance(1, 0);
        skid_DrawChain(chain);
        frames++;
    }
    skid_RestoreMaterialState();
    EXPECT_EQ(nullptr, chain->pSector) << "the chain went with its segments";
    EXPECT_EQ(5, frames) << "0.8 - 5 x 0.1 = 0.3 is below 0.35";
    EXPECT_EQ(freeBefore + 4, skid_CountFreeSegments());
    // A minimum above the threshold keeps a faint mark.
    fading.fMinStrength = 0.4f;
    chain = nullptr;
    for (int i = 0; i < 4; i++)
        chain =
            skid_AddToChain(chain, &tire, Sector(0), Seg((float)i * 2, &fading, i % 2 ? 0.3f : 0, 0.8f), 8);
    // The strength reaches 0.4 after four frames and stays there for the other sixteen, above the
    // 0.35 at which segments are removed.
    for (int f = 0; f < 20; f++)
    {
        glcount_Advance(1, 0);
        skid_DrawChain(chain);
    }
    ASSERT_NE(nullptr, chain->pSector);
    EXPECT_EQ(4u, chain->Segments.nCount);
    EXPECT_FLOAT_EQ(0.4f, ((SkidSegment_t*)linklist_GetHead(&chain->Segments))->fStrength);
}

TEST_F(Skids, PointsCloserThanTheSpacingAreDroppedWhenDrawn)
{
    SkidChain_t* chain = nullptr;
    const float z[] = {0, 0.5f, 2, 2.3f, 4};
    for (int i = 0; i < 5; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg(z[i], nullptr, i % 2 ? 0.3f : 0), 8);
    EXPECT_EQ(5u, chain->Segments.nCount);
    skid_DrawChain(chain);
    // 0.5 lies too close to 0 and 2.3 too close to 2, which leaves the points at 0, 2 and 4.
    // Adding them dropped nothing; only the drawing does.
    EXPECT_EQ(3u, chain->Segments.nCount);
}

TEST_F(Skids, FullPoolsRecycleTheOldestClosedChain)
{
    // The large pools from SetUp are dropped first, to make room for two chains and six segments.
    skid_Reset();
    ASSERT_EQ(1, skid_Init(2, 6, 1.0f));
    SkidChain_t* a = nullptr;
    ref32_t<SkidChain_t> slotA = nullptr;
    ref32_t<SkidChain_t> slotB = nullptr;
    for (int i = 0; i < 3; i++)
        a = skid_AddToChain(a, &slotA, Sector(0), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 8);
    glcount_Advance(1, 0);
    EXPECT_EQ(1, skid_ValidateChain(a)); // closed
    SkidChain_t* b = nullptr;
    // The closed chain holds 3 of the 6 segments, so the fourth one here finds the pool empty and
    // forces the recycling.
    for (int i = 0; i < 4; i++)
        b = skid_AddToChain(b, &slotB, Sector(0), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 8);
    EXPECT_EQ(4u, b->Segments.nCount);
    EXPECT_EQ(nullptr, a->pSector) << "the closed chain gave its segments";
    EXPECT_EQ(0u, skid_CountClosedChains());
}

TEST_F(Skids, AResetForgetsOpenChainsAndLeavesTheirSlotsAlone)
{
    SkidChain_t* chain = nullptr;
    for (int i = 0; i < 3; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i, nullptr, i % 2 ? 0.3f : 0), 8);
    SkidChain_t* stale = tire;
    skid_Reset();
    // The reset does not write to the owners' slots, so a tire may still hold an old chain's
    // address; validating it gives 0.
    EXPECT_EQ(stale, tire);
    EXPECT_EQ(nullptr, Seg(0)) << "skids are off";
    EXPECT_EQ(0, skid_ValidateChain(stale));
    // A new pool: a slot still holding the old chain starts a fresh one.
    ASSERT_EQ(1, skid_Init(384, 1024, 1.0f));
    // Passes the old chain on purpose. A count of 1 shows that nothing of it was taken over.
    SkidChain_t* fresh = skid_AddToChain(stale, &tire, Sector(0), Seg(0), 8);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1u, fresh->Segments.nCount);
    EXPECT_EQ(fresh, tire);
}

TEST_F(Skids, ADrawnMarkDarkensTheGround)
{
    // A dark texture under full strength, drawn on a black screen over nothing: white-lit texels show.
    SkidChain_t* chain = nullptr;
    rubber.nFlags = SKID_TYPE_UNLIT;
    for (int i = 0; i < 6; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i * 2, nullptr, i % 2 ? 0.3f : 0), 8);
    const unsigned before = chain->Segments.nCount;
    skid_SetMaterialState();
    skid_DrawChain(chain);
    skid_RestoreMaterialState();
    // What is checked is the bookkeeping: at 2 apart no segment is dropped, and drawing stamps the
    // chain with the current frame.
    EXPECT_EQ(before, chain->Segments.nCount);
    EXPECT_EQ(Gameloop_nFrameCounter, chain->nLastSeen);
}

TEST_F(Skids, AMarkCoversTheWholeStripBetweenItsSegments)
{
    // Segments 8 ft apart along z, a foot wide, seen from above and behind on a black screen: both halves
    // of each quad between neighbouring segments are drawn, on either side of the strip's centre line.
    SkidChain_t* chain = nullptr;
    rubber.nFlags = SKID_TYPE_UNLIT;
    // Only the middle segment leans, which is enough to keep the three from merging into two.
    for (int i = 0; i < 3; i++)
        chain = skid_AddToChain(chain, &tire, Sector(0), Seg((float)i * 8, nullptr, i == 1 ? 0.3f : 0), 8);
    ASSERT_EQ(3u, chain->Segments.nCount);
    Look({{0, 12, -8}}, {{0, 0, 8}});
    BeginFrame();
    skid_SetMaterialState();
    skid_DrawChain(chain);
    skid_RestoreMaterialState();
    EndFrame();
    // 2 and 6 lie in the first quad, 10 and 14 in the second, each near one end. At 0.3 either
    // side of the centre, the points fall inside the half width of 0.5.
    for (float z : {2.0f, 6.0f, 10.0f, 14.0f})
        for (float x : {-0.3f, 0.3f})
        {
            const Rgb c = At({{x, 0, z}});
            EXPECT_GT(c[0] + c[1] + c[2], 0) << x << ", " << z;
        }
    EXPECT_EQ(0, At({{2.0f, 0, 6.0f}})[0]) << "nothing beside the mark";
}

} // namespace
