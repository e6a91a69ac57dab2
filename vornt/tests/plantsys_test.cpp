// Tests of plant packages.
//
// Plant packages: parsing within the object's size with every count and index checked, textures loaded only
// for a sound package, poster preparation, and the precalculated segment trees.
#include "archive_fixture.h"
#include "tools/plantgen.h"
#include "vornt/engine3d/plantsys.h"

#include <cmath>
#include <functional>

namespace
{
using plantgen::Package;

unsigned char PlantArena[1u << 18];
unsigned PlantArenaUsed, PlantArenaLimit;

// Hands out consecutive pieces of the arena, with no way to free one. Sizes are rounded up to
// multiples of 8, so 13 takes 16 bytes and the next offset stays a multiple of 8. A request that
// would pass PlantArenaLimit returns null and leaves the used count unchanged.
void* PlantAlloc(unsigned size)
{
    size = (size + 7u) & ~7u;
    if (PlantArenaUsed + size > PlantArenaLimit)
        return nullptr;
    void* p = PlantArena + PlantArenaUsed;
    PlantArenaUsed += size;
    return p;
}

std::vector<std::string> TexturesAsked;

class Plantsys : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        plantsys_ModuleInit();
        plantsys_MemoryAlloc = PlantAlloc;
        PlantArenaUsed = 0;
        PlantArenaLimit = sizeof PlantArena;
        TexturesAsked.clear();
        // No texture is ever found already loaded, so each one the package needs reaches the load
        // hook below. That hook records the name and returns null, and a sound package is still
        // expected to load.
        Obsys_Hooks.pfnFindTexture = [](const char*) -> void* { return nullptr; };
        Obsys_Hooks.pfnLoadTexture = [](const char* name, unsigned, unsigned, int, const void*, int,
                                        const unsigned*) -> void*
        {
            TexturesAsked.push_back(name);
            return nullptr;
        };
        r2gen::Archive a;
        for (const char* t : {"TPLBARKMA00", "TPLLEAFMA00"})
            a.texture(t, 1, 1, 5, {3}, {0x123456});
        ASSERT_EQ(0, Open(a));
    }
    void TearDown() override
    {
        // The current package lies in the arena, which the next SetUp starts filling from the
        // beginning again. Leaving the pointer set would carry a stale package into the next test.
        plantsys_pCurrentPackage = nullptr;
        ArchiveTest::TearDown();
    }
    // Parses a static copy of the bytes, which outlives the call but is overwritten by the next
    // Load.
    static PlantsysPackage_t* Load(const std::vector<uint8_t>& bytes)
    {
        // The bytes on their own, so that reading past them is seen.
        static std::vector<uint8_t> copy;
        copy = bytes;
        return plantsys_LoadPackageFromBuffer(copy.data(), (unsigned)copy.size());
    }
};

// A plant of one trunk segment with a child segment 4 feet up.
Package TwoSegments()
{
    // The card spans x 0..1 and y 0..2. The root therefore covers y 0..2 and the child, attached
    // at 4, covers y 4..6, which is where the heights and the bound expected further down come
    // from.
    Package p;
    p.textures = {"TPLBARKMA00"};
    p.shapes = {plantgen::Card(1, 2, 0)};
    plantgen::Plant plant;
    plant.top = {0, 6, 0};
    plantgen::Segment child;
    child.attach = {0, 4, 0};
    plant.root.children = {child};
    p.plants = {plant};
    return p;
}

TEST_F(Plantsys, TheDemoPackageLoadsWithItsTexturesAndBecomesCurrent)
{
    PlantsysPackage_t* pkg = Load(plantgen::Write(plantgen::Demo('M')));
    ASSERT_NE(nullptr, pkg);
    EXPECT_EQ(pkg, plantsys_pCurrentPackage);
    EXPECT_EQ(0, plantsys_bUseHomeRotation) << "a load draws with the current angles";
    EXPECT_EQ((std::vector<std::string>{"TPLBARKMA00", "TPLLEAFMA00"}), TexturesAsked);
    ASSERT_EQ(2u, pkg->nPlants);
    ASSERT_EQ(3u, pkg->nShapes);
    const PlantsysSegment_t* root = pkg->ppPlants[0]->pRoot;
    ASSERT_EQ(2u, root->nChildren);
    EXPECT_EQ(6000.0f, root->pFirstChild->RestAngles.p[2]);
    EXPECT_EQ(-6000.0f, root->pFirstChild->pNext->RestAngles.p[2]) << "children in file order";
    EXPECT_EQ(6000.0f, root->pFirstChild->CurAngles.p[2]) << "current angles start at rest";
    const PlantsysSegment_t* leaf = root->pFirstChild->pFirstChild;
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ((uint32_t)PLANTSYS_SEG_POSTER, leaf->nFlags);
    EXPECT_EQ(4.0f, leaf->fPosterHeight);
    EXPECT_EQ(2.0f, leaf->fPosterHalfWidth);
    // The half width is 2, so a shift of -2 puts the card's middle at x = 0.
    EXPECT_EQ(-2.0f, leaf->ShapeOffset.p[0]) << "the card centred on its axis";
    EXPECT_EQ(0.2f, leaf->Extra.p[1]) << "the vector the drawing leaves carries the stiffness";
}

// Each case spoils one thing of a sound package; every one is refused before any texture loads.
TEST_F(Plantsys, ABadPackageIsRefusedBeforeItsTexturesLoad)
{
    struct Case
    {
        const char* what;
        std::function<void(Package&)> spoil;
    };
    // The indexes are each one past the end: the card has points 0..3, and there is one texture
    // and one shape. With seven points the triangles still index valid ones, so the count itself
    // is what gets refused.
    const Case cases[] = {
        {"seven points", [](Package& p) { p.shapes[0].points.resize(7); }},
        {"a vertex past the points", [](Package& p) { p.shapes[0].tris[0].v[2] = 4; }},
        {"a texture past the list", [](Package& p) { p.shapes[0].tris[1].texture = 1; }},
        {"a shape past the list", [](Package& p) { p.plants[0].root.children[0].shape = 1; }},
        {"a NaN offset", [](Package& p) { p.plants[0].root.offset[1] = NAN; }},
        {"segments 17 deep",
         [](Package& p)
         {
             plantgen::Segment* s = &p.plants[0].root;
             // Sixteen passes each hang one new child below the last, which makes 17 levels with
             // the root. The first pass also replaces the child that TwoSegments made.
             for (int d = 1; d < 17; d++)
             {
                 s->children = {plantgen::Segment{}};
                 s = &s->children[0];
             }
         }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh sound package, so a refusal comes from that case's change
        // alone.
        Package p = TwoSegments();
        c.spoil(p);
        TexturesAsked.clear();
        EXPECT_EQ(nullptr, Load(plantgen::Write(p))) << c.what;
        EXPECT_TRUE(TexturesAsked.empty()) << c.what;
    }
    // Sixteen deep is the limit, and it loads.
    Package deep = TwoSegments();
    plantgen::Segment* s = &deep.plants[0].root;
    // Fifteen passes plus the root give 16 levels, one fewer than the refused case.
    for (int d = 1; d < 16; d++)
    {
        s->children = {plantgen::Segment{}};
        s = &s->children[0];
    }
    EXPECT_NE(nullptr, Load(plantgen::Write(deep)));
}

TEST_F(Plantsys, EveryShortenedPackageAndAWrongMagicAreRefused)
{
    const std::vector<uint8_t> good = plantgen::Write(TwoSegments());
    // The whole package must pass first, otherwise the refusals below would prove nothing about
    // the cut. The loop then tries every length from 0 to one byte short.
    ASSERT_TRUE(plantsys_CheckPackage(good.data(), (unsigned)good.size()));
    for (size_t n = 0; n < good.size(); n++)
    {
        std::vector<uint8_t> cut(good.begin(), good.begin() + (long)n);
        EXPECT_EQ(nullptr, Load(cut)) << n << " bytes";
    }
    std::vector<uint8_t> wrong = good;
    wrong[0] = 0x70;
    EXPECT_EQ(nullptr, Load(wrong));
    // A count far beyond the bytes: the shapes' count word sits after the one texture name.
    std::vector<uint8_t> many = good;
    // Offset 24 holds only while TwoSegments has exactly one texture; another name would move the
    // count word.
    many[24] = many[25] = many[26] = 0xFF;
    EXPECT_EQ(nullptr, Load(many));
    EXPECT_EQ(nullptr, plantsys_pCurrentPackage) << "nothing refused became current";
}

TEST_F(Plantsys, ShortMemoryFailsTheLoadAtEveryRecord)
{
    const std::vector<uint8_t> good = plantgen::Write(plantgen::Demo('M'));
    ASSERT_NE(nullptr, Load(good));
    // The arena was empty before this load, so the used count is what one full load takes. Any
    // smaller limit must make some allocation fail, and steps of 64 move the failure through the
    // load.
    const unsigned needed = PlantArenaUsed;
    for (unsigned limit = 0; limit < needed; limit += 64)
    {
        PlantArenaUsed = 0;
        PlantArenaLimit = limit;
        // The package from the first load is about to be overwritten in the arena, so the pointer
        // to it is dropped.
        plantsys_pCurrentPackage = nullptr;
        EXPECT_EQ(nullptr, Load(good)) << limit;
    }
}

TEST_F(Plantsys, APosterNeedsItsPointsInOnePlane)
{
    PlantsysShape_t shape{};
    shape.nPoints = 4;
    const float pts[4][3] = {{0, 0, 1}, {3, 0, 1}, {3, 5, 1.005f}, {0, 5, 1}};
    // Copying the floats in one block relies on Vec3_t being three packed floats.
    memcpy(shape.aPoint, pts, sizeof pts);
    PlantsysSegment_t seg{};
    seg.ShapeScale = {{2, 1, 1}};
    ASSERT_EQ(1, plantsys_PosterPrep(&seg, &shape));
    // Scaling x by 2 turns 0..3 into 0..6, giving a half width of 3 and a shift of -3. The z shift
    // is exactly -1, so the point at 1.005 is tolerated without being averaged in.
    EXPECT_EQ(-3.0f, seg.ShapeOffset.p[0]);
    EXPECT_EQ(-1.0f, seg.ShapeOffset.p[2]);
    EXPECT_EQ(5.0f, seg.fPosterHeight);
    EXPECT_EQ(3.0f, seg.fPosterHalfWidth);
    // Now 0.02 off the plane instead of 0.005, which is too much for a poster.
    shape.aPoint[2].p[2] = 1.02f;
    PlantsysSegment_t bent{};
    bent.ShapeScale = {{1, 1, 1}};
    EXPECT_EQ(0, plantsys_PosterPrep(&bent, &shape));
    EXPECT_EQ(0.0f, bent.fPosterHeight) << "left unprepared";
}

TEST_F(Plantsys, CurrentAnglesMoveTheSubtreeUnlessHomeRotationIsOn)
{
    PlantsysPackage_t* pkg = Load(plantgen::Write(TwoSegments()));
    ASSERT_NE(nullptr, pkg);
    PlantsysPlant_t* plant = pkg->ppPlants[0];
    PlantsysSegment_t* child = plant->pRoot->pFirstChild;
    ASSERT_EQ(1, plantsys_PrecalcPlants(nullptr));
    EXPECT_EQ(2, plantsys_CounterToUse);
    EXPECT_NEAR(4.0f, child->aWorldPt[0].p[1], 1e-5f) << "the child stands at its attach offset";
    EXPECT_NEAR(6.0f, child->aWorldPt[3].p[1], 1e-5f);

    plant->pRoot->CurAngles.p[2] = 16384.0f; // a quarter turn about z: up becomes sideways
    plantsys_bUseHomeRotation = 1;
    plantsys_PrecalcPlants(pkg);
    EXPECT_NEAR(4.0f, child->aWorldPt[0].p[1], 1e-5f) << "home rotation ignores the current angles";
    plantsys_bUseHomeRotation = 0;
    plantsys_PrecalcPlants(pkg);
    // The child's point at (0, 4, 0) swings to 4 along x with y at 0. The absolute value leaves
    // the direction of the turn open.
    EXPECT_NEAR(0.0f, child->aWorldPt[0].p[1], 1e-4f);
    EXPECT_NEAR(4.0f, std::fabs(child->aWorldPt[0].p[0]), 1e-4f) << "the child went round with its parent";
    EXPECT_NEAR(6.0f, std::fabs(plant->XfRefPoint.p[0]), 1e-4f) << "the top turned by the root's angles";
    EXPECT_EQ(1, plantsys_PrecalcPlants(nullptr)) << "the current package";
    plantsys_pCurrentPackage = nullptr;
    EXPECT_EQ(0, plantsys_PrecalcPlants(nullptr));
    EXPECT_EQ(0, plantsys_RenderList(1, nullptr)) << "no package: nothing drawn";
}

TEST_F(Plantsys, APlantsBoundHoldsEveryPointAtRest)
{
    PlantsysPackage_t* pkg = Load(plantgen::Write(TwoSegments()));
    ASSERT_NE(nullptr, pkg);
    // The quarter turn would lay the plant on its side, so an upright bound shows that the current
    // angles were not used.
    pkg->ppPlants[0]->pRoot->CurAngles.p[2] = 16384.0f;
    Vec3_t centre;
    float radius;
    plantsys_CalcPlantBound(pkg->ppPlants[0], &centre, &radius);
    EXPECT_NEAR(0.5f, centre.p[0], 1e-5f);
    EXPECT_NEAR(3.0f, centre.p[1], 1e-5f) << "from the rest angles: 0..6 up";
    // The box is 0..1 by 0..6 with no depth, so its half diagonal is sqrt(0.5² + 3²), about 3.04.
    EXPECT_NEAR(std::sqrt(0.25f + 9.0f), radius, 1e-4f);
    EXPECT_EQ(0, plantsys_bUseHomeRotation) << "left as it was";
}
} // namespace
