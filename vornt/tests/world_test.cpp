// Tests of the world block.
//
// The world block: a generated loop and strip loaded, checked and attached; points and circles in sectors,
// how far into a sector, a tracking sphere driven around the loop with its lap tripwire, tripwire routes,
// damaged blocks refused and an attach without memory refused.
#include "world_fixture.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

#include <map>

namespace
{
using World = WorldFixture;

// Attaches the generator's default loop of eight sectors and compares it with points computed by
// the same generator, so a wrong edge, index or sector order shows up as a mismatch for some k.
TEST_F(World, AGeneratedLoopLoadsAttachesAndFindsItsSectors)
{
    worldgen::World w;
    // Only edge 2 gets a fog table; edge 0 is looked at further down to show that the others can
    // stay null.
    w.fogEdge = 2;
    Attach(w);
    ASSERT_NE(nullptr, block) << (Messages().empty() ? "" : Messages().back());
    EXPECT_EQ(8u, World_nSectors);
    EXPECT_EQ(8u, World_nConnections);
    EXPECT_EQ(&block->TerrainMesh, World_pMesh);
    EXPECT_EQ(16u, block->nStarts);
    for (uint32_t i = 0; i < block->nStarts; i++)
        EXPECT_TRUE(world_IsPointInSector(Sector(0), block->aStart[i].Pos.p[0], block->aStart[i].Pos.p[2]))
            << i;
    for (int k = 0; k < 8; k++)
    {
        // The last argument moves the point sideways from the centre line, halfway along sector k.
        // At 0.45 it is still inside and at 0.6 it is outside, so the side lies between the two.
        auto in = worldgen::CentrePoint(w, (float)k + 0.5f), edge = worldgen::CentrePoint(w, k + 0.5f, 0.45f),
             out = worldgen::CentrePoint(w, k + 0.5f, 0.6f);
        EXPECT_EQ(Sector(k), world_FindSectorContainingPoint(nullptr, in[0], in[1])) << k;
        // The search starts three sectors away, for k = 6 at sector 1, so a wrong starting sector
        // must not change the answer.
        EXPECT_EQ(Sector(k), world_FindSectorContainingPoint(Sector((k + 3) % 8), edge[0], edge[1])) << k;
        EXPECT_EQ(nullptr, world_FindSectorContainingPoint(Sector(k), out[0], out[1])) << k;
        // The outside point lies more than 1 and less than 5 units beyond the side: a circle of
        // radius 5 reaches back into the sector and one of radius 1 does not.
        EXPECT_TRUE(world_IsCircleInSector(Sector(k), out[0], out[1], 5)) << k;
        EXPECT_FALSE(world_IsCircleInSector(Sector(k), out[0], out[1], 1)) << k;
        EXPECT_NEAR(0.5f, world_CalcUnitPercentageIntoSector(Sector(k), in[0], in[1]), 0.01f) << k;
        // The sector's own terrain group and its display list with itself first.
        EXPECT_EQ(&World_pMesh->pGrp[k], Sector(k)->groups);
        EXPECT_EQ(Sector(k), Sector(k)->display[0].ppSectors[0]);
    }
    EXPECT_EQ(nullptr, block->pEdges[0].pFogTable);
    ASSERT_NE(nullptr, block->pEdges[2].pFogTable);
    EXPECT_EQ(40, block->pEdges[2].pFogTable->aFogTable[10]);
}

// In this strip sector 1 covers z from 100 to 200, so z = 130 gives (130 - 100) / 100 = 0.3.
// Points before or behind the sector are clamped: 60 gives 0 and 260 gives 1.
TEST_F(World, UnitPercentageRunsFromTheLeadingToTheTrailingSide)
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 4;
    Attach(w);
    ASSERT_NE(nullptr, block);
    const struct
    {
        float z, percentage;
    } rows[] = {{100, 0}, {130, 0.3f}, {199, 0.99f}, {200, 1}, {260, 1}, {60, 0}};
    for (const auto& row : rows)
        EXPECT_NEAR(row.percentage, world_CalcUnitPercentageIntoSector(Sector(1), 3, row.z), 1e-4f) << row.z;
    EXPECT_FLOAT_EQ(0.0f, Sector(1)->pSectorCache->HeightInfo.fDeltaHeight);
}

TEST_F(World, ASphereDrivenAroundTheLoopCrossesEveryConnectionOnceALapAndTheLapTripwireOnce)
{
    worldgen::World w;
    w.lapSector = 3;
    Attach(w);
    ASSERT_NE(nullptr, block);
    // Static because the callback below captures nothing and can only name variables with static
    // storage; it is cleared since its contents outlive one run of the test.
    static std::vector<std::pair<WorldConnection_t*, int>> fired;
    fired.clear();
    Tws_t tws;
    tws_Init(&tws, nullptr, TWS_TYPE_LIGHT);
    std::map<std::pair<WorldSector_t*, WorldSector_t*>, int> crossings;
    WorldSector_t* previous = nullptr;
    // Ten steps per sector over eight sectors and two laps make 160 steps, each a tenth of a
    // sector long.
    const int laps = 2, steps = 8 * 10 * laps;
    for (int i = 0; i <= steps; i++)
    {
        // Starting at 0.45 keeps the steps off the sector borders: the sphere goes from 0.95 to
        // 1.05, never to 1.0. The sine sways it at most 0.2 sideways, well within the track.
        auto p = worldgen::CentrePoint(w, 0.45f + (float)i / 10, 0.2f * std::sin((float)i));
        tws.CurrentWorldPos = {{p[0], 0, p[1]}};
        tws.fCurrentRadius = 3;
        EXPECT_EQ(1, tws_UpdateIfModified(&tws));
        EXPECT_EQ(0, tws_UpdateIfModified(&tws)) << "unmoved";
        ASSERT_NE(nullptr, tws.pCenterSector) << i;
        EXPECT_LE(1u, tws.IntersectList.nCount);
        if (previous && previous != tws.pCenterSector)
        {
            // The key is ordered, so a step backward over a border would add a ninth entry instead
            // of hiding in the forward count.
            crossings[{previous, tws.pCenterSector}]++;
            world_CallTripwires(previous, tws.pCenterSector,
                                [](WorldConnection_t* c, int direction) {
                                    fired.push_back({c, direction});
                                });
        }
        previous = tws.pCenterSector;
    }
    // The size is checked before the loop below, because indexing a map adds any key that is
    // missing.
    EXPECT_EQ(8u, crossings.size());
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(laps, (crossings[{Sector(c), Sector((c + 1) % 8)}])) << c;
    ASSERT_EQ((size_t)laps, fired.size());
    for (auto& f : fired)
    {
        // Connection 2 joins sectors 2 and 3, the way into the lap sector; direction 1 means it
        // was crossed forward.
        EXPECT_EQ(&World_pConnections[2], f.first);
        EXPECT_EQ(1, f.second);
        EXPECT_EQ(1u, f.first->tripwire_id_array[0].id);
    }
    // The sphere's intersect entries are counted in a shared total, which must be back at zero
    // once its list is deleted.
    tws_DeleteIntersectListFromTws(&tws);
    EXPECT_EQ(0, Tws_nIntersectsInUse);
    // Off the track: no centre, the last valid one kept.
    tws.CurrentWorldPos = {{0, 0, 0}};
    tws_Update(&tws);
    EXPECT_EQ(nullptr, tws.pCenterSector);
    EXPECT_EQ(previous, tws.pLastValidCenterSector);
}

// Each row names a start and an end sector and the connections expected to fire, in route order,
// with direction 1 for forward and 0 for backward. Going from 2 to 5 passes connections 2, 3 and
// 4. Nine connections, from 1 to 10, still fire; ten, from 0 to 10, fire nothing.
TEST_F(World, TripwiresFireAlongTheRouteInOrderUpToNineConnections)
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 12;
    w.lapSector = -1;
    Attach(w);
    ASSERT_NE(nullptr, block);
    static std::vector<std::pair<int, int>> fired;
    auto fn = [](WorldConnection_t* c, int direction) {
        fired.push_back({(int)(c - World_pConnections), direction});
    };
    const struct
    {
        int from, to;
        bool wired;
        std::vector<std::pair<int, int>> want;
    } rows[] = {
        {2, 3, false, {}},
        {2, 3, true, {{2, 1}}},
        {3, 2, true, {{2, 0}}},
        {2, 5, true, {{2, 1}, {3, 1}, {4, 1}}},
        {5, 2, true, {}}, // the forward search also walks backward and finds it first, collecting nothing
        {1, 10, true, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {0, 10, true, {}}, // ten connections apart
        {0, 11, true, {}}, // beyond the search
    };
    for (const auto& row : rows)
    {
        // Sets the count on every connection by hand, so a row does not depend on where the
        // generator puts a lap tripwire or on the row before it.
        for (uint32_t c = 0; c < World_nConnections; c++)
            World_pConnections[c].tripwire_count = row.wired ? 1 : 0;
        fired.clear();
        world_CallTripwires(Sector(row.from), Sector(row.to), fn);
        EXPECT_EQ(row.want, fired) << row.from << " -> " << row.to;
    }
    // Looked for once after all rows, so it shows that some row printed the message, not which
    // one.
    EXPECT_TRUE(Printed("World: Sector skip occurred, tripwires missed!"));
}

TEST_F(World, DamagedBlocksAreRefusedAsMissing)
{
    worldgen::World w;
    r2gen::Archive probe;
    // This archive is never opened; it is written only to learn the offsets. They fit the block
    // under test because ExpectRefused writes the same w again.
    const worldgen::Layout l = worldgen::Write(probe, "HWORLD___00", w);
    auto word = [](uint32_t dataOffset, uint32_t v) { return PokeWord("HWORLD___00", dataOffset, v); };
    // The bad values sit just past the limit where there is one: with eight sectors, index 8 is
    // the first invalid start, and the connection is pointed at the place where a ninth sector
    // record would begin.
    const struct
    {
        const char* what;
        r2gen::Poke poke;
        const char* message;
    } rows[] = {
        {"a connection to a sector past the count",
         word(l.connections + 4, l.sectors + 8 * worldgen::kSectorSize), "connection 0 joins"},
        {"a display list past the limit", word(l.sectors + 100, WORLD_MAX_DISPLAY + 1), "display list 0"},
        {"more sectors than the object holds", word(324, 100000), "sectors"},
        {"a start in a sector past the count", word(4, 8), "start 0"},
        {"an edge that is a connection", word(l.sectors, l.connections), "sector 0's edges"},
        {"sky lights outside the object", word(l.sectors + 192, 100000), "sector 0's records"},
    };
    for (const auto& row : rows)
        ExpectRefused(w, row.poke, row.message, row.what);
}

// Works on a block already loaded and attached, changes its records in memory and calls the
// validator directly. Each group also has a case that must pass, so a refusal comes from the
// changed value and not from the setup.
TEST_F(World, WaterRecordsOutsideTheBlockOrNotFiniteAreRefused)
{
    worldgen::World w;
    w.crateSector = 1; // one instance to carry a wave generator
    Attach(w);
    ASSERT_NE(nullptr, block);
    ASSERT_GE(block->nInstances, 1u);
    const unsigned size = obsys_GetObjectSize("HWORLD___00");
    // The untouched block must pass first, otherwise the refusals below would prove nothing.
    ASSERT_EQ(1, world_ValidateBlock(block, size, "HWORLD___00"));
    // The header's unused words hold the records under test.
    WaveGen_t* g = (WaveGen_t*)(void*)block->anUnused3;
    static_assert(sizeof block->anUnused3 >= sizeof(WaveGen_t), "room for a generator");
    *g = WaveGen_t{};
    g->fUnitIntensity = 1.0f;
    static WaveGen_t s_outside;
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        WaveGen_t* gen;
        float* spoil; // set to the value below, NULL for none
        float value;
        const char* message;
    };
    const Case cases[] = {
        {"a sound generator", g, nullptr, 0, nullptr},
        {"a generator outside", &s_outside, nullptr, 0, "instance 0's wave generator does not lie inside"},
        {"an endless period", g, &g->fPeriod, INFINITY, "instance 0's wave generator holds a value"},
        {"a blend length that is not a number", g, &g->fOOModeSwitchLength, nan, "holds a value that is not"},
    };
    for (const Case& c : cases)
    {
        Messages().clear();
        *g = WaveGen_t{};
        // Spoiled only after the reset above, which would otherwise wipe the bad value out again.
        if (c.spoil)
            *c.spoil = c.value;
        block->pInstances[0].pWaveGen = c.gen;
        EXPECT_EQ(c.message ? 0 : 1, world_ValidateBlock(block, size, "HWORLD___00")) << c.what;
        if (c.message)
        {
            EXPECT_TRUE(Printed(c.message)) << c.what;
        }
    }
    // Cleared before the instance is copied below, so that restoring the copy does not bring back
    // the pointer to a test generator.
    block->pInstances[0].pWaveGen = nullptr;
    // A waterfall record over the instance's words: refused with a position that is not a number.
    float* record = (float*)(void*)&block->pInstances[0];
    // The waterfall record is written over this instance, so its contents are saved first and put
    // back when the record is no longer counted.
    const WorldInstance_t kept = block->pInstances[0];
    block->pWaterfalls = record, block->nWaterfalls = 1;
    memset(record, 0, WORLD_WATERFALL_SIZE);
    record[4] = 30.0f, record[5] = 10.0f, record[8] = 1.0f;
    // The finite record is accepted, which leaves the position set next as the only reason for the
    // refusal.
    EXPECT_EQ(1, world_ValidateBlock(block, size, "HWORLD___00"));
    record[2] = nan;
    Messages().clear();
    EXPECT_EQ(0, world_ValidateBlock(block, size, "HWORLD___00"));
    EXPECT_TRUE(Printed("waterfall 0 holds a value that is not finite"));
    block->nWaterfalls = 0;
    block->pInstances[0] = kept;

    // The game's records of an instance lie inside the object, the whole of a sound record whose head says
    // it is longer than the head too.
    alignas(4) static unsigned char s_far[80];
    // Reuses the header words that held the generator, now as the head of a sound record inside
    // the object.
    ObjectSoundEmitters_t* head = (ObjectSoundEmitters_t*)(void*)block->anUnused3;
    struct RecordCase
    {
        const char* what;
        void* collision;
        uint16_t soundSize; // 0: no sound record
        const char* message;
    };
    // The sound head itself is inside the object in both sound rows; only its stated size differs.
    // 8 bytes fit, while 0xFFF0, or 65520 bytes, run past the object's end.
    const RecordCase records[] = {
        {"a collision record inside", block->anUnused3, 0, nullptr},
        {"a collision record outside", s_far, 0, "instance 0's collision record does not lie inside"},
        {"a sound head", nullptr, 8, nullptr},
        {"sound data beyond the object", nullptr, 0xFFF0,
         "instance 0's object sound data does not lie inside"},
    };
    for (const RecordCase& c : records)
    {
        Messages().clear();
        *head = ObjectSoundEmitters_t{0, c.soundSize, nullptr};
        block->pInstances[0].pObjectCollision = c.collision;
        block->pInstances[0].pObjectSound = c.soundSize ? head : nullptr;
        EXPECT_EQ(c.message ? 0 : 1, world_ValidateBlock(block, size, "HWORLD___00")) << c.what;
        if (c.message)
        {
            EXPECT_TRUE(Printed(c.message)) << c.what;
        }
    }
    *head = ObjectSoundEmitters_t{};
    // Puts back the original pointers before TearDown detaches the block, which is still attached
    // here.
    block->pInstances[0] = kept;
}

TEST_F(World, AnAttachWithoutMemoryIsRefused)
{
    // Loads by hand because the fixture's Attach expects the attach to succeed.
    r2gen::Archive a;
    worldgen::Write(a, "HWORLD___00", worldgen::World{});
    ASSERT_EQ(0, Open(a));
    WorldBlock_t* loaded = (WorldBlock_t*)obsys_Load("HWORLD___00");
    ASSERT_NE(nullptr, loaded);
    void* mark = sysmem_StartFrame();
    // Takes all but 1000 bytes of the reported size, too little for the attach. The frame opened
    // above lets the whole allocation be given back in one call.
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize() - 1000));
    EXPECT_EQ(0, world_Attach(loaded));
    // A failed attach must leave no world behind in the globals.
    EXPECT_EQ(nullptr, World_pWorld);
    EXPECT_EQ(0u, World_nSectors);
    sysmem_fReleaseFrame(mark);
    // The same block attaches once the memory is back, so the refused attempt did not spoil it.
    EXPECT_EQ(1, world_Attach(loaded));
}
} // namespace
