// Tests of the path network.
//
// The path network: the generated loop loaded with its world block and registered as the track loader does
// (distances around the loop, the guide point ahead, the fork's callback, the fallback search, damaged
// networks dropped), and hand-built paths for the rest: fractions, walks, the curve, substitutes and the
// back-link repair, 3-D sectors and heights, shadow cut-outs, and walks that cannot end on their own.
#include "mesh3d_fixture.h"
#include "platform/sys/lowmem.h"
#include "tools/pathgen.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/paths.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <random>

namespace
{
constexpr const char* kWorld = "HPATHS___00";

// Registers path 0 of a block the way the track loader does.
void RegisterAsTheLoaderDoes(WorldBlock_t* block)
{
    paths_Reset();
    if (!block->nPathSectors)
        return;
    paths_CalcEdgeAngles((PathEdge_t*)block->pPathEdges, (int)block->nPathEdges);
    paths_FixWrongNullPointers((PathSector_t*)block->pPathSectors, (int)block->nPathSectors);
    paths_TrackPathSet((PathSector_t*)block->pPathSectors, (int)block->nPathSectors, 0);
}

float Dist(Vec2_t a, Vec2_t b)
{
    return std::hypot(a.p[0] - b.p[0], a.p[1] - b.p[1]);
}

bool Same(Vec2_t a, Vec2_t b)
{
    return a.p[0] == b.p[0] && a.p[1] == b.p[1];
}

class PathsOnLoop : public MeshTest
{
  protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        world_ModuleInit();
        World_pfnPrint = PrintLog::Collect;
        Paths_pfnPrint = PrintLog::Collect;
        shape = pathgen::Plan(w);
    }
    void TearDown() override
    {
        paths_Reset();
        paths_SetSectorChoicesNextCB(NULL);
        paths_SetSectorChoicesPrevCB(NULL);
        world_Deattach();
        World_pfnPrint = PrintLog::Ignore;
        Paths_pfnPrint = PrintLog::Ignore;
        MeshTest::TearDown();
    }
    // Loads the generated world with options, attaches and registers it; the block (null when refused).
    WorldBlock_t* Load(const r2gen::WriteOptions& options = {})
    {
        r2gen::Archive a;
        worldgen::Write(a, kWorld, w);
        EXPECT_EQ(0, Open(a, options));
        block = (WorldBlock_t*)obsys_Load(kWorld);
        if (!block)
            return nullptr;
        EXPECT_EQ(1, world_Attach(block));
        RegisterAsTheLoaderDoes(block);
        sectors = (PathSector_t*)block->pPathSectors;
        return block;
    }
    PathSector_t* Sector(int i)
    {
        return &sectors[i];
    }
    // Distance along the path from its start to (x, z) in sector s.
    float Along(PathSector_t* s, Vec2_t p)
    {
        float f = paths_CalcUnitPercentageIntoPathSector(s, p.p[0], p.p[1]);
        return paths_TrackPathGetLength(0) - (s->pFrontEdge->fLengthToGo - f * paths_GetPathSectorLength(s));
    }
    // The path sector of world sector k in a branch's lane (the sector itself outside the split).
    int Lane(int k, int branch)
    {
        return k > shape.fork && k < shape.join ? shape.branch[branch][k - shape.fork - 1] : k;
    }
    Vec2_t OnRoad(float s, float lateral)
    {
        auto p = worldgen::CentrePoint(w, std::fmod(s, (float)w.sectors), lateral);
        return Vec2_t{{p[0], p[1]}};
    }

    worldgen::World w;
    pathgen::Shape shape;
    WorldBlock_t* block = nullptr;
    PathSector_t* sectors = nullptr;
};

TEST_F(PathsOnLoop, TheGeneratedLoopRegistersWithItsShortcut)
{
    ASSERT_NE(nullptr, Load());
    ASSERT_EQ((uint32_t)shape.sectors, block->nPathSectors);
    ASSERT_EQ(sectors, paths_GetPathSector(0));
    EXPECT_FALSE(Printed("required correction")) << "the generated links are whole";
    PathSector_t* end = paths_TrackPathGetEndPos(0);
    ASSERT_EQ(Sector(w.sectors - 1), end);
    // The loop closes on the first sector's front edge, and the distances count down to the end.
    const PathEdge_t *first = sectors->pFrontEdge, *last = end->pBackEdge;
    EXPECT_NE(first, last);
    EXPECT_TRUE(Same(first->LeftPoint, last->LeftPoint));
    EXPECT_TRUE(Same(first->UnitDir, last->UnitDir));
    EXPECT_EQ(first->nAngle, last->nAngle);
    EXPECT_EQ(0.0f, last->fLengthToGo);
    const float length = paths_TrackPathGetLength(0);
    const float chord = 2 * std::sin(3.14159265f / (float)w.sectors) * (float)w.sectors;
    EXPECT_GT(length, chord * (w.radius - w.width / 4));
    EXPECT_LT(length, chord * (w.radius + w.width / 4));
    // A plain sector is as long as the way between its guide midpoints.
    for (int i : {0, shape.join + 1})
        EXPECT_NEAR(Dist(paths_GetPathEdgeGuidePoint(Sector(i)->pFrontEdge, 0.5f),
                         paths_GetPathEdgeGuidePoint(Sector(i)->pBackEdge, 0.5f)),
                    paths_GetPathSectorLength(Sector(i)), 0.01f)
            << i;
    // Before the fork the distance to go is the longer branch's: the outer (right) lane.
    PathSector_t *fork = Sector(shape.fork), *inner = Sector(shape.branch[0][0]),
                 *outer = Sector(shape.branch[1][0]);
    EXPECT_EQ((uint32_t)PATH_SECTOR_NEXT_CHOICES, fork->nFlags & 0xF);
    EXPECT_EQ(outer->pFrontEdge->fLengthToGo, fork->pBackEdge->fLengthToGo);
    EXPECT_GT(outer->pFrontEdge->fLengthToGo, inner->pFrontEdge->fLengthToGo + 5.0f);
    for (int i = 0; i < shape.sectors; i++)
    {
        EXPECT_TRUE(Sector(i)->nFlags & PATH_SECTOR_LENGTHS) << i;
        EXPECT_TRUE(Sector(i)->nFlags & PATH_SECTOR_3D) << i;
        EXPECT_EQ(pathgen::RacerWord(shape, i, 5), Sector(i)->racerFlags[5]) << i;
    }
    EXPECT_EQ(shape.sectors, paths_3DCount);
    EXPECT_EQ(0, paths_cutoutCount);
    // Headings: the edge at the start runs along +x, the one a quarter round along +z.
    EXPECT_EQ(0, sectors->pFrontEdge->nAngle);
    EXPECT_EQ(0xC000, Sector(w.sectors / 4)->pFrontEdge->nAngle);
}

TEST_F(PathsOnLoop, APointMovedAroundGetsADistanceThatGrowsAndWrapsAtTheTrackLength)
{
    ASSERT_NE(nullptr, Load());
    const float length = paths_TrackPathGetLength(0);
    PathSector_t* hint = nullptr;
    float before = -1;
    int wraps = 0;
    // Two laps in the right lane, the longer branch, a tenth of a sector at a time.
    for (int j = 0; j < 20 * w.sectors; j++)
    {
        float s = 0.05f + 0.1f * (float)j;
        Vec2_t p = OnRoad(s, 0.25f);
        PathSector_t* found = nullptr;
        ASSERT_EQ(1, paths_GetPathSectorFromWorldPos(&found, p.p, hint, 0)) << s;
        EXPECT_EQ(Sector(Lane((int)std::fmod(s, (float)w.sectors), 1)), found) << s;
        float along = Along(found, p);
        EXPECT_GE(along, 0.0f) << s;
        EXPECT_LT(along, length) << s;
        if (before >= 0 && along < before)
        {
            wraps++;
            EXPECT_LT(std::fmod(s, (float)w.sectors), 0.1f) << "wraps only at the lap line";
            EXPECT_GT(before - along, length - 30.0f) << s;
        }
        before = along;
        hint = found;
    }
    EXPECT_EQ(1, wraps);
}

TEST_F(PathsOnLoop, TheGuidePointAheadStaysOnTheRoad)
{
    ASSERT_NE(nullptr, Load());
    const float length = paths_TrackPathGetLength(0);
    const float distances[] = {0, 10, 75, 150, 300, 600, 1000, 1.5f * length};
    for (int start = 0; start < shape.sectors; start++)
        for (float fraction : {0.0f, 0.4f, 0.95f})
            for (float d : distances)
                for (float t : {0.0f, 0.5f, 1.0f})
                {
                    PathSector_t* s = Sector(start);
                    Vec2_t p = paths_GetTravelPointFromDistance(&s, fraction, d, t);
                    ASSERT_NE(nullptr, s);
                    EXPECT_NE(nullptr, world_FindSectorContainingPoint(NULL, p.p[0], p.p[1]))
                        << start << " " << fraction << " " << d << " " << t;
                    if (d > 0) // at distance 0 the point lies on the front edge itself
                    {
                        EXPECT_TRUE(paths_IsThisPointInThisPathSector(s, p.p[0], p.p[1]))
                            << start << " " << fraction << " " << d << " " << t;
                    }
                }
    // Distance 0 at fraction 0 is the front guide point, and the sector stays.
    PathSector_t* s = Sector(3);
    Vec2_t p = paths_GetTravelPointFromDistance(&s, 0, 0, 0.25f);
    EXPECT_EQ(Sector(3), s);
    EXPECT_TRUE(Same(paths_GetFrontEdgeGuidePoint(s, 0.25f), p));
    // Farther ahead is farther round the loop (counter-clockwise from the start).
    float last = -1;
    for (float d : {20.0f, 200.0f, 400.0f, 800.0f})
    {
        PathSector_t* from = Sector(0);
        Vec2_t q = paths_GetTravelPointFromDistance(&from, 0, d, 0.5f);
        float angle = std::atan2(q.p[1], q.p[0]);
        angle += angle < 0 ? 2 * 3.14159265f : 0;
        EXPECT_GT(angle, last) << d;
        EXPECT_NEAR(d / w.radius, angle, 0.1f * angle) << d;
        last = angle;
    }
}

// The fork's callback: what it was asked and the branch it returns.
PathSectorChoices_t* g_asked;
PathSector_t* g_from;
int g_choice;
int Choose(PathSectorChoices_t* choices, PathSector_t* from)
{
    g_asked = choices;
    g_from = from;
    return g_choice;
}

TEST_F(PathsOnLoop, TheForkOffersBothBranchesThroughItsCallback)
{
    ASSERT_NE(nullptr, Load());
    PathSector_t *fork = Sector(shape.fork), *join = Sector(shape.join);
    const struct
    {
        int choice; // what the callback returns (-2: no callback)
        int branch; // the branch taken
    } rows[] = {{-2, 0}, {0, 0}, {1, 1}, {2, 0}, {-1, 0}};
    for (const auto& row : rows)
    {
        paths_SetSectorChoicesNextCB(row.choice == -2 ? NULL : Choose);
        paths_SetSectorChoicesPrevCB(row.choice == -2 ? NULL : Choose);
        g_asked = nullptr;
        g_choice = row.choice;
        PathSector_t* next = nullptr;
        paths_GetNextPathSector(&next, fork);
        EXPECT_EQ(Sector(shape.branch[row.branch].front()), next) << row.choice;
        if (row.choice != -2)
        {
            ASSERT_NE(nullptr, g_asked);
            EXPECT_EQ(fork->pNext, g_asked);
            EXPECT_EQ(2u, g_asked->nCount);
            EXPECT_EQ(fork, g_from);
        }
        PathSector_t* prev = nullptr;
        paths_GetPrevPathSector(&prev, join);
        EXPECT_EQ(Sector(shape.branch[row.branch].back()), prev) << row.choice;
        // The guide points across the fork and the join lie on the branch taken.
        Vec2_t out = paths_GetBackEdgeGuidePoint(fork, 0.5f), in = paths_GetFrontEdgeGuidePoint(join, 0.5f);
        EXPECT_TRUE(Same(paths_GetPathEdgeGuidePoint(next->pFrontEdge, 0.5f), out));
        EXPECT_TRUE(Same(paths_GetPathEdgeGuidePoint(prev->pBackEdge, 0.5f), in));
        // Walking on through the fork follows the branch: a sector's length on lies in that lane.
        PathSector_t* s = fork;
        Vec2_t p = paths_GetTravelPointFromDistance(&s, 0.5f, paths_GetPathSectorLength(fork), 0.5f);
        EXPECT_EQ(next, s);
        EXPECT_TRUE(paths_IsThisPointInThisPathSector(next, p.p[0], p.p[1])) << row.choice;
    }
    // Across the fork the flow points span both lanes: the left lane's left and the right lane's right.
    Vec2_t left, right;
    paths_GetBackEdgeFlowPoints(fork, &left, &right);
    EXPECT_LT(Dist(left, paths_GetPathEdgeLeftFlowPoint(Sector(shape.branch[0][0])->pFrontEdge)), 1e-3f);
    EXPECT_LT(Dist(right, paths_GetPathEdgeRightFlowPoint(Sector(shape.branch[1][0])->pFrontEdge)), 1e-3f);
}

TEST_F(PathsOnLoop, APointOffThePathIsFoundByTheFallbackSearch)
{
    ASSERT_NE(nullptr, Load());
    const int n = w.sectors;
    const float split = (float)shape.fork + 1.5f;
    const struct
    {
        float s, lateral; // where the point is: past the walls or on the road
        int hint;         // -1 none
        int found, sector;
    } rows[] = {
        {0.5f, 0.8f, -1, 0, 0},                        // outside the outer wall
        {split, 0.9f, -1, 0, Lane(shape.fork + 1, 0)}, // outside the right lane: the walk takes branch 0
        {split, 0.9f, Lane(shape.fork + 1, 1), 0, Lane(shape.fork + 1, 1)}, // unless it starts in the lane
        {split, -0.9f, -1, 0, Lane(shape.fork + 1, 0)}, // in the infield, by the left lane
        {split, -0.9f, shape.fork, 0, Lane(shape.fork + 1, 0)},
        {(float)n - 0.5f, -1.2f, n - 2, 0, n - 1},        // in the infield, hinted from the sector before
        {(float)n - 0.5f, 0.0f, 1, 1, n - 1},             // on the road, within the hint's reach back
        {split, 0.3f, n - 1, 1, Lane(shape.fork + 1, 1)}, // on the road, out of the hint's reach
    };
    for (const auto& row : rows)
    {
        Vec2_t p = OnRoad(row.s, row.lateral);
        PathSector_t* out = nullptr;
        EXPECT_EQ(row.found,
                  paths_GetPathSectorFromWorldPos(&out, p.p, row.hint < 0 ? NULL : Sector(row.hint), 0))
            << row.s << " " << row.lateral;
        EXPECT_EQ(Sector(row.sector), out) << row.s << " " << row.lateral;
    }
    // An unset path answers nothing.
    PathSector_t* untouched = Sector(2);
    Vec2_t p = OnRoad(0.5f, 0);
    EXPECT_EQ(0, paths_GetPathSectorFromWorldPos(&untouched, p.p, NULL, 3));
    EXPECT_EQ(Sector(2), untouched);
}

TEST_F(PathsOnLoop, DamagedNetworksAreDroppedAndTheWorldStillLoads)
{
    r2gen::Archive probe;
    worldgen::Write(probe, kWorld, w);
    const std::vector<uint8_t>& data = probe.find(kWorld)->data;
    auto word = [&](uint32_t at)
    { return (uint32_t)data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24; };
    const uint32_t at = word(pathgen::kSectorsWord), edges = word(pathgen::kEdgesWord);
    const uint32_t count = word(pathgen::kCountWord), edgeCount = word(pathgen::kEdgeCountWord);
    const uint32_t lists = edges + edgeCount * pathgen::kEdgeSize;
    auto sector = [&](int i, uint32_t field) { return at + (uint32_t)i * pathgen::kSectorSize + field; };
    auto poke = [](uint32_t dataOffset, uint32_t v) { return PokeWord(kWorld, dataOffset, v); };
    const int last = w.sectors - 1;
    const struct
    {
        const char* what;
        r2gen::Poke poke;
        const char* message;
    } rows[] = {
        {"the sector before the last leads back to the first",
         poke(sector(last - 1, pathgen::kSectorNext), at), "next links run in a circle"},
        {"a sector names the last as its previous (the repair would close a circle)",
         poke(sector(1, pathgen::kSectorPrev), sector(last, 0)), "next links run in a circle"},
        {"two sectors name each other as previous", poke(sector(1, pathgen::kSectorPrev), sector(2, 0)),
         "previous links run in a circle"},
        {"a next link past the count", poke(sector(1, pathgen::kSectorNext), sector((int)count, 0)),
         "sector 1's next link"},
        {"a link into the middle of a sector", poke(sector(2, pathgen::kSectorPrev), sector(1, 4)),
         "sector 2's previous link"},
        {"an edge past the edge count", poke(sector(0, pathgen::kSectorFrontEdge), lists),
         "sector 0's edges"},
        {"a fork of no branches", poke(lists, 0), "has 0 branches"},
        {"a fork of too many branches", poke(lists, 1000), "has 1000 branches"},
        {"a fork's branch past the count", poke(lists + 28, sector((int)count + 3, 0)), "branch 0"},
        {"a fork's list off its alignment", poke(sector(shape.fork, pathgen::kSectorNext), lists + 2),
         "list does not lie inside"},
        {"a fork marked on a plain sector", poke(sector(0, pathgen::kSectorFlags), PATH_SECTOR_NEXT_CHOICES),
         "sector 0's next list"},
        {"a branch start after a plain sector",
         poke(sector(1, pathgen::kSectorFlags), PATH_SECTOR_BRANCH_START), "starts a branch"},
        {"more sectors than the object holds", poke(pathgen::kCountWord, 1000000), "do not lie inside"},
    };
    const unsigned mark = obsys_StartFrame();
    for (const auto& row : rows)
    {
        r2gen::WriteOptions options;
        options.pokes.push_back(row.poke);
        Messages().clear();
        ASSERT_NE(nullptr, Load(options)) << row.what;
        EXPECT_EQ(0u, block->nPathSectors) << row.what;
        EXPECT_EQ(nullptr, block->pPathSectors) << row.what;
        EXPECT_EQ(nullptr, paths_GetPathSector(0)) << row.what;
        EXPECT_EQ(PATHS_UNSET_LENGTH, paths_TrackPathGetLength(0)) << row.what;
        EXPECT_TRUE(Printed(row.message)) << row.what;
        EXPECT_TRUE(Printed("its path network is dropped")) << row.what;
        EXPECT_EQ((uint32_t)w.sectors, World_nSectors) << row.what;
        world_Deattach();
        obsys_ReleaseFrame(mark);
        r2file_Close();
    }
}

TEST_F(PathsOnLoop, RandomDamageIsRefusedOrWalkedSafely)
{
    ASSERT_NE(nullptr, Load());
    // The network's bytes as loaded (pointers already addresses), damaged again and again from a fixed seed.
    char* first = (char*)block->pPathSectors;
    const uint32_t count = block->nPathSectors, edgeCount = block->nPathEdges;
    char* stop = (char*)block->pPathEdges + edgeCount * sizeof(PathEdge_t) + 2 * 36; // and the two lists
    const size_t span = (size_t)(stop - first);
    const std::vector<char> clean(first, first + span);
    const unsigned size = (unsigned)(stop - (char*)block);
    std::mt19937 random(1234);
    int accepted = 0;
    for (int round = 0; round < 300; round++)
    {
        std::memcpy(first, clean.data(), span);
        for (int k = (int)(random() % 3) + 1; k-- > 0;)
        {
            size_t at = (random() % (span / 4)) * 4;
            uint32_t v;
            switch (random() % 4)
            {
                case 0:
                    v = (uint32_t)random();
                    break; // anything
                case 1:
                    v = (uint32_t)(uintptr_t)(first + (random() % count) * sizeof(PathSector_t));
                    break; // a sector
                case 2:
                    v = (uint32_t)(random() % 4);
                    break; // a small number
                default:
                    v = 0;
                    break;
            }
            std::memcpy(first + at, &v, 4);
        }
        if (!paths_ValidateNetwork(block, size, kWorld, first, count, block->pPathEdges, edgeCount))
            continue;
        accepted++;
        void* mark = sysmem_StartFrame();
        RegisterAsTheLoaderDoes(block);
        PathSector_t* s = paths_GetPathSector(0);
        if (s)
        {
            Vec2_t p = OnRoad(2.5f, 0.1f);
            PathSector_t* out = nullptr;
            paths_GetPathSectorFromWorldPos(&out, p.p, s, 0);
            paths_GetTravelPointFromDistance(&s, 0.5f, 3000.0f, 0.5f);
            float narrowest;
            PathSector_t* c = paths_GetPathSector(0);
            paths_GetCurveEstimate(&narrowest, &c, 0.0f, 100.0f, 500.0f);
            Vec3_t q = {{p.p[0], 3.0f, p.p[1]}};
            paths_GetClosest3DPathSectorFromWorldPos(&out, &q, NULL, 0, -1, NULL, NULL, NULL);
        }
        paths_Reset();
        sysmem_fReleaseFrame(mark);
    }
    std::memcpy(first, clean.data(), span);
    EXPECT_GT(accepted, 10);
}

// ---- Hand-built paths ----

// n sectors of a straight road along +z from z = 0, length long and width wide, rising by rise per sector;
// sector i runs from edge i to edge i + 1. Registration moves the last sector's back edge onto the first's
// front edge (the loop closure), so the last sector runs back to the start.
struct Straight
{
    LowVector<PathEdge_t> edges;
    LowVector<PathSector_t> sectors;
    Straight(int n, float length = 10, float width = 8, float rise = 0, float y = 0, float z0 = 0)
        : edges((size_t)n + 1), sectors((size_t)n)
    {
        for (int e = 0; e <= n; e++)
        {
            PathEdge_t& d = edges[(size_t)e];
            d.LeftPoint = {{-width / 2, z0 + length * (float)e}};
            d.UnitDir = {{1, 0}};
            d.fLength = width;
            d.fGuideStart = width / 4;
            d.fGuideLength = width / 2;
            d.fFlowStart = width / 8;
            d.fFlowLength = width * 7 / 8;
            d.nFlags = PATH_EDGE_3D;
            d.leftPointY = y + rise * (float)e;
            d.unitDir3D = {{1, 0, 0}};
            d.unitScaler = 1;
        }
        for (int i = 0; i < n; i++)
        {
            PathSector_t& s = sectors[(size_t)i];
            s.pFrontEdge = &edges[(size_t)i];
            s.pBackEdge = &edges[(size_t)i + 1];
            s.pPrev = i > 0 ? &sectors[(size_t)i - 1] : nullptr;
            s.pNext = i + 1 < n ? &sectors[(size_t)i + 1] : nullptr;
        }
        paths_CalcEdgeAngles(edges.data(), n + 1);
    }
    PathSector_t* Register(int path = 0)
    {
        return paths_TrackPathSet(sectors.data(), (int)sectors.size(), path);
    }
    PathSector_t* S(int i)
    {
        return &sectors[(size_t)i];
    }
};

class Paths : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        Paths_pfnPrint = PrintLog::Collect;
        paths_Reset();
    }
    void TearDown() override
    {
        paths_Reset();
        Paths_pfnPrint = PrintLog::Ignore;
        ArchiveTest::TearDown();
    }
};

TEST_F(Paths, EndsWrapToPathZeroAndAnUnsetPathIsLong)
{
    EXPECT_EQ(PATHS_UNSET_LENGTH, paths_TrackPathGetLength(0));
    EXPECT_EQ(PATHS_UNSET_LENGTH, paths_TrackPathGetLength(10));
    EXPECT_EQ(nullptr, paths_TrackPathSet(nullptr, 3, 0));
    Straight road(4);
    EXPECT_EQ(nullptr, road.Register(PATHS_MAX_PATHS));
    road.Register();
    EXPECT_EQ(road.S(3), paths_TrackPathGetEndPos(0));
    EXPECT_FLOAT_EQ(60.0f, paths_TrackPathGetLength(0)); // three sectors, and the last back to the start
    PathSector_t* s = nullptr;
    paths_GetNextPathSector(&s, road.S(3));
    EXPECT_EQ(road.S(0), s);
    paths_GetPrevPathSector(&s, road.S(0));
    EXPECT_EQ(road.S(3), s);
    EXPECT_FLOAT_EQ(10.0f, paths_GetPathSectorLength(road.S(1)));
}

TEST_F(Paths, FractionsIntoAndAcrossASector)
{
    Straight road(4, 10, 8);
    road.Register();
    PathSector_t* s = road.S(1); // z 10..20, x -4..4, flow points at -3 and 3
    const struct
    {
        float x, z, into, across, flow;
        int inside; // -1: on the outline
    } rows[] = {
        {0, 10, 0, 0.5f, 0.5f, -1},   // on the front edge
        {0, 15, 0.5f, 0.5f, 0.5f, 1}, //
        {0, 25, 1, 0.5f, 0.5f, 0},    // beyond the back edge
        {0, 5, 0, 0.5f, 0.5f, 0},     // before the front edge
        {-4, 12, 0.2f, 0, 0, -1},     // on the left side
        {4, 12, 0.2f, 1, 1, -1},      // on the right side
        {-3, 12, 0.2f, 0.125f, 0, 1}, // on the left flow line
        {1.5f, 18, 0.8f, 0.6875f, 0.75f, 1},
        {6, 12, 0.2f, 1, 1, 0}, // past the right side
    };
    for (const auto& r : rows)
    {
        EXPECT_NEAR(r.into, paths_CalcUnitPercentageIntoPathSector(s, r.x, r.z), 1e-6f) << r.x << "," << r.z;
        EXPECT_NEAR(r.across, paths_CalcUnitPercentageAcrossPathSector(s, r.x, r.z), 1e-6f)
            << r.x << "," << r.z;
        EXPECT_NEAR(r.flow, paths_CalcUnitPercentageAcrossFlowPoints(s, r.x, r.z), 1e-6f)
            << r.x << "," << r.z;
        if (r.inside >= 0)
        {
            EXPECT_EQ(r.inside, paths_IsThisPointInThisPathSector(s, r.x, r.z)) << r.x << "," << r.z;
        }
    }
    Vec2_t left, right;
    paths_GetPathSectorLeftRightInwardUnitNormals(&left, &right, s);
    EXPECT_FLOAT_EQ(1.0f, left.p[0]);
    EXPECT_FLOAT_EQ(-1.0f, right.p[0]);
}

TEST_F(Paths, WalksAheadAndTheCurve)
{
    Straight road(6, 10, 8);
    road.Register();
    const struct
    {
        int from;
        float fraction, distance;
        int to, steps;
        float z; // of the travel point at t = 0.5
    } rows[] = {
        {0, 0, 0, 0, 0, 0},     {0, 0.5f, 3, 0, 0, 8},   {0, 0, 10, 0, 0, 10},
        {0, 0.5f, 7, 1, 1, 12}, {1, 0.2f, 23, 3, 2, 35},
    };
    for (const auto& r : rows)
    {
        int steps = -1;
        EXPECT_EQ(road.S(r.to),
                  paths_GetPathSectorFromDistance2(road.S(r.from), r.fraction, r.distance, &steps));
        EXPECT_EQ(r.steps, steps);
        PathSector_t* s = road.S(r.from);
        Vec2_t p = paths_GetTravelPointFromDistance(&s, r.fraction, r.distance, 0.5f);
        EXPECT_EQ(road.S(r.to), s);
        EXPECT_NEAR(0.0f, p.p[0], 1e-5f);
        EXPECT_NEAR(r.z, p.p[1], 1e-4f);
        s = road.S(r.from);
        Vec2_t q = paths_GetTargetPointFromDistance(&s, r.fraction, r.distance, 0.0f);
        EXPECT_NEAR(-4.0f, q.p[0], 1e-5f); // the full width: the left end
        EXPECT_NEAR(r.z, q.p[1], 1e-4f);
    }
    // A straight road does not turn; the narrowest edge is the road's width.
    float narrowest = 0;
    PathSector_t* s = road.S(0);
    EXPECT_EQ(0, paths_GetCurveEstimate(&narrowest, &s, 0.0f, 5.0f, 30.0f));
    EXPECT_EQ(8.0f, narrowest);
    EXPECT_EQ(road.S(0), s);
}

TEST_F(PathsOnLoop, TheCurveOfTheLoopTurnsOneWay)
{
    ASSERT_NE(nullptr, Load());
    // One sector's length from the middle of a sector turns by an eighth of a turn (0x2000), always the same
    // way; the sector pointer moves to the sector of the first point.
    for (int k : {0, shape.join, w.sectors - 1})
    {
        PathSector_t* s = Sector(k);
        float narrowest = 0;
        float length = paths_GetPathSectorLength(s);
        int sum = paths_GetCurveEstimate(&narrowest, &s, 0.5f, 0.0f, length);
        EXPECT_NEAR(-0x2000, sum, 0x200) << k;
        EXPECT_EQ(Sector(k), s);
        EXPECT_NEAR(w.width, narrowest, 0.01f);
        s = Sector(k);
        paths_GetCurveEstimate(&narrowest, &s, 0.5f, length, 10.0f);
        PathSector_t* next = nullptr;
        paths_GetNextPathSector(&next, Sector(k));
        EXPECT_EQ(next, s) << k;
    }
    // Through the left lane the narrowest edge is the lane's.
    PathSector_t* s = Sector(shape.fork);
    float narrowest = 0;
    paths_GetCurveEstimate(&narrowest, &s, 0.5f, 0.0f, 300.0f);
    EXPECT_NEAR(w.width / 2, narrowest, 0.01f);
}

TEST_F(Paths, SubstitutesAndTheBackLinkRepair)
{
    Straight road(4, 10, 8);
    // Sector 2 starts a foot after sector 1 ends: sector 1 takes a substitute that bridges the gap.
    PathEdge_t gap = road.edges[2];
    gap.LeftPoint.p[1] += 1;
    road.S(2)->pFrontEdge = &gap;
    road.S(1)->nFlags |= PATH_SECTOR_SUBSTITUTE;
    // Sector 0 has lost its next link and sector 3 its previous one.
    road.S(0)->pNext = nullptr;
    road.S(3)->pPrev = nullptr;
    paths_FixWrongNullPointers(road.sectors.data(), 4);
    EXPECT_EQ(road.S(1), road.S(0)->pNext);
    EXPECT_EQ(road.S(2), road.S(3)->pPrev);
    EXPECT_TRUE(Printed(">>> A Path Sector pNext was NULL and required correction."));
    EXPECT_TRUE(Printed(">>> A Path Sector pPrev was NULL and required correction."));
    PathSector_t* subs = road.Register();
    ASSERT_NE(nullptr, subs);
    EXPECT_EQ(subs, paths_substituteSectors);
    EXPECT_EQ(1, paths_substituteCount);
    EXPECT_EQ(subs, road.S(1)->pNext);
    EXPECT_EQ(road.S(1)->pBackEdge, subs->pFrontEdge);
    EXPECT_EQ(road.S(2)->pBackEdge, subs->pBackEdge);
    EXPECT_EQ(road.S(2)->pNext, subs->pNext);
    EXPECT_EQ(road.S(1), subs->pPrev);
    EXPECT_TRUE(subs->nFlags & PATH_SECTOR_3D); // it has its own axis
    // A walk from sector 1 crosses the substitute, 10 feet long, not sector 2.
    PathSector_t* s = road.S(1);
    paths_GetTravelPointFromDistance(&s, 0.5f, 10.0f, 0.5f);
    EXPECT_EQ(subs, s);
}

TEST_F(Paths, AChainWithoutEndIsNotRegisteredAndWalksOnEmptySectorsEnd)
{
    Straight ring(3);
    ring.S(2)->pNext = ring.S(0); // a circle the check would refuse
    EXPECT_EQ(nullptr, ring.Register());
    EXPECT_EQ(nullptr, paths_GetPathSector(0));
    EXPECT_TRUE(Printed("path 0 does not end"));
    // A registered path whose sectors all have no length: walks stop instead of circling for ever.
    Straight flat(3);
    flat.Register();
    for (PathEdge_t& e : flat.edges)
        e.fLengthToGo = 0;
    PathSector_t* s = flat.S(0);
    paths_GetTravelPointFromDistance(&s, 0.0f, 50.0f, 0.5f);
    EXPECT_NE(nullptr, s);
    float narrowest;
    s = flat.S(1);
    paths_GetCurveEstimate(&narrowest, &s, 0.0f, 10.0f, 10.0f);
    int steps = 0;
    EXPECT_NE(nullptr, paths_GetPathSectorFromDistance2(flat.S(0), 0.0f, 1.0f, &steps));
    EXPECT_EQ(PATHS_WALK_LAPS * (3 + 1), steps);
}

TEST_F(Paths, ARegistrationWithoutMemoryLeavesThePathUnset)
{
    Straight road(4);
    void* mark = sysmem_StartFrame();
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize() - 100)); // room for the walk, not for the axes
    EXPECT_EQ(nullptr, road.Register());
    EXPECT_EQ(nullptr, paths_GetPathSector(0));
    EXPECT_EQ(PATHS_UNSET_LENGTH, paths_TrackPathGetLength(0));
    EXPECT_TRUE(Printed("path 0 found no memory"));
    sysmem_fReleaseFrame(mark);
    EXPECT_NE(nullptr, road.Register());
    EXPECT_EQ(road.S(0), paths_GetPathSector(0));
}

TEST_F(Paths, TheNearestSectorOnTiesIsTheEarlierOne)
{
    Straight road(5, 10, 8);
    road.Register();
    // Off to the side, as far from the midpoints of sector 1's edges as from sector 2's.
    const float point[2] = {20.0f, 20.0f};
    PathSector_t* out = nullptr;
    EXPECT_EQ(0, paths_GetPathSectorFromWorldPos(&out, point, NULL, 0));
    EXPECT_EQ(road.S(1), out);
    EXPECT_EQ(0, paths_GetPathSectorFromWorldPos(&out, point, road.S(2), 0));
    EXPECT_EQ(road.S(2), out) << "the walk from a hint starts at the hint";
}

TEST_F(Paths, HeightsAboveThreeDSectors)
{
    // A ramp rising 2 feet per sector, with a bridge deck over its sector 1 at 20 feet put between its
    // sectors 3 and 4. The last sector, which the loop closure stretches back to the start, has no 3-D data.
    Straight ramp(5, 10, 8, 2);
    Straight bridge(1, 10, 8, 0, 20, 10);
    PathEdge_t lastFront = ramp.edges[4];
    lastFront.nFlags = 0;
    LowVector<PathSector_t> all = {ramp.sectors[0], ramp.sectors[1],   ramp.sectors[2],
                                   ramp.sectors[3], bridge.sectors[0], ramp.sectors[4]};
    all[5].pFrontEdge = &lastFront;
    for (size_t i = 0; i < all.size(); i++)
    {
        all[i].pPrev = i ? &all[i - 1] : nullptr;
        all[i].pNext = i + 1 < all.size() ? &all[i + 1] : nullptr;
    }
    ASSERT_NE(nullptr, paths_TrackPathSet(all.data(), (int)all.size(), 0));
    ASSERT_EQ(5, paths_3DCount);
    EXPECT_FALSE(all[5].nFlags & PATH_SECTOR_3D);
    PathSector_t* rampMid = &all[1];
    PathSector_t* deck = &all[4];
    // On the ramp (z 10..20, y 2..4) a point at y 10 above z 15 is 7 feet above the surface (along the
    // normal of the slope).
    Vec3_t p = {{0, 10, 15}};
    float slope = 2.0f / 10.0f, cosine = 1 / std::sqrt(1 + slope * slope);
    EXPECT_NEAR((10 - 3) * cosine, paths_GetDistAbovePath(0, rampMid, &p), 1e-4f);
    EXPECT_NEAR(-10.0f, paths_GetDistAbovePath(0, deck, &p), 1e-4f);
    PathSector_t outside;
    outside.nFlags = 0;
    EXPECT_EQ(0.0f, paths_GetDistAbovePath(0, &outside, &p));
    // Under and over the bridge: the surface just below the point wins.
    const struct
    {
        float y;
        PathSector_t* hint;
        int result;
        PathSector_t* sector;
    } rows[] = {
        {25, nullptr, 2, deck}, {10, nullptr, 2, rampMid}, {-5, nullptr, 2, rampMid},
        {25, rampMid, 1, deck}, {10, &all[0], 1, rampMid},
    };
    for (const auto& r : rows)
    {
        Vec3_t q = {{1, r.y, 15}};
        PathSector_t* out = nullptr;
        float squared = -1, height = -1;
        EXPECT_EQ(r.result,
                  paths_GetClosest3DPathSectorFromWorldPos(&out, &q, r.hint, 0, -1, &squared, &height, NULL))
            << r.y;
        EXPECT_EQ(r.sector, out) << r.y;
        EXPECT_NEAR(height * height, squared, 1e-3f) << r.y;
    }
    // Off every sector: the nearest by the axes, with the fuzzy distance.
    Vec3_t far = {{100, 4, 15}};
    PathSector_t* out = nullptr;
    float fuzzy = -1, height = 0;
    EXPECT_EQ(0, paths_GetClosest3DPathSectorFromWorldPos(&out, &far, NULL, 0, -1, NULL, &height, &fuzzy));
    EXPECT_NE(nullptr, out);
    EXPECT_GT(fuzzy, 100.0f * 100.0f);
    // Without 3-D data there is nothing to find.
    paths_Reset();
    Straight plain(3);
    for (PathEdge_t& e : plain.edges)
        e.nFlags = 0;
    plain.Register();
    EXPECT_EQ(0, paths_3DCount);
    EXPECT_FALSE(plain.S(0)->nFlags & PATH_SECTOR_3D);
    out = plain.S(0);
    EXPECT_EQ(0, paths_GetClosest3DPathSectorFromWorldPos(&out, &far, plain.S(0), 0, 2, NULL, NULL, NULL));
    EXPECT_EQ(nullptr, out);
}

TEST_F(PathsOnLoop, CutoutsListTheTerrainGroupsUnderThem)
{
    r2gen::Archive a;
    worldgen::Write(a, kWorld, w);
    ASSERT_EQ(0, Open(a));
    block = (WorldBlock_t*)obsys_Load(kWorld);
    ASSERT_NE(nullptr, block);
    ASSERT_EQ(1, world_Attach(block));
    sectors = (PathSector_t*)block->pPathSectors;
    const int k = shape.join + 1;
    Sector(k)->nFlags |= PATH_SECTOR_CUTOUT;
    RegisterAsTheLoaderDoes(block);
    ASSERT_EQ(1, paths_cutoutCount);
    EXPECT_EQ(Sector(k), paths_cutoutList[0].pSector);
    EXPECT_TRUE(Same(paths_GetPathEdgePoint(Sector(k)->pBackEdge, 0), paths_cutoutList[0].aQuad[0]));
    ASSERT_GE(paths_numCutoutGroups, 1);
    bool own = false;
    for (int g = 0; g < paths_numCutoutGroups; g++)
    {
        const PathsCutoutGroup_t& e = paths_cutoutInfo[g];
        EXPECT_EQ(1u, e.nCount);
        EXPECT_EQ(&paths_cutoutList[0], e.ppCutouts[0]);
        own |= e.pGroup == World_pSectors[k].groups;
        EXPECT_NE(World_pSectors[(k + w.sectors / 2) % w.sectors].groups, e.pGroup) << "the far side";
    }
    EXPECT_TRUE(own) << "the group of the world sector under the cut-out";
    paths_Reset();
    EXPECT_EQ(0, paths_numCutoutGroups);
    EXPECT_EQ(nullptr, paths_cutoutInfo);
    EXPECT_EQ(0, paths_3DCount);
}
} // namespace
