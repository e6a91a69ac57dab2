// Tests of plants that sway and are crushed.
//
// Plants that sway and are crushed: the version list, the damped sway and its stiffness, and a placement
// crushed by the player's truck, bent while touched and standing again 120 frames after.
#include "gamecore/track/plant.h"
#include "testsupport/lowtest.h"
#include "tools/plantgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Every test lays its heap over this same megabyte, so whatever an earlier test loaded is gone
// once SetUp has run.
unsigned char PlantTestArena[1u << 20];
// These are globals because the crush hook is a lambda without captures, which can reach only
// static data.
WorldOb_t PlantTruck;
bool PlantTruckThere;

// A bush of a stem and one leaf card, with the stiffness on every axis of both segments.
std::vector<uint8_t> PlantBushes(int plants, float stiffness)
{
    // The stem is 4 high with the leaf halfway up. All the bushes are copies of one, so any
    // difference between plants in a test comes from the module.
    plantgen::Package p;
    p.textures = {"TPLBARKMA00"};
    p.shapes = {plantgen::Card(1, 2, 0)};
    plantgen::Plant bush;
    bush.top = {0, 4, 0};
    bush.root.stiffness = {stiffness, stiffness, stiffness};
    plantgen::Segment leaf;
    leaf.attach = {0, 2, 0};
    leaf.stiffness = bush.root.stiffness;
    bush.root.children = {leaf};
    p.plants.assign((size_t)plants, bush);
    return plantgen::Write(p);
}

// The heap has to be ready before a package is loaded, and the hook reports no truck until a test
// sets PlantTruckThere.
class Plant : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(PlantTestArena, sizeof PlantTestArena, 0));
        plantsys_ModuleInit();
        PlantTruckThere = false;
        Plant_Hooks.pfnCrushObject = []() -> const WorldOb_t*
        { return PlantTruckThere ? &PlantTruck : nullptr; };
        World_ppDisplayList = nullptr;
        World_nDisplayCount = 0;
    }
    void TearDown() override
    {
        // The display list may point at an array local to the test that has just ended, so it is
        // cleared here together with the hooks and the running flag.
        Plant_Hooks = PlantHooks_t{};
        Plant_bRunning = 0;
        plantsys_pCurrentPackage = nullptr;
        World_ppDisplayList = nullptr;
        World_nDisplayCount = 0;
    }
    PlantsysPackage_t* Start(int plants, float stiffness)
    {
        // The buffer is kept in a member so that it outlives this call while the test works on the
        // package. The checks below are EXPECTs because fatal assertions cannot be used in a
        // function that returns a value.
        bytes = PlantBushes(plants, stiffness);
        PlantsysPackage_t* pkg = plantsys_LoadPackageFromBuffer(bytes.data(), (unsigned)bytes.size());
        EXPECT_NE(nullptr, pkg);
        EXPECT_EQ(1, plant_Init(pkg));
        return pkg;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(Plant, WithoutPlantsOrWithTooManyTheModuleStaysIdle)
{
    bytes = PlantBushes(1, 0.5f);
    // Loaded first so that there is an earlier track's package for plant_Init(nullptr) to let go
    // of.
    ASSERT_NE(nullptr, plantsys_LoadPackageFromBuffer(bytes.data(), (unsigned)bytes.size()));
    EXPECT_EQ(0, plant_Init(nullptr));
    EXPECT_EQ(0, Plant_bRunning);
    EXPECT_EQ(nullptr, plantsys_pCurrentPackage) << "a world without plants draws none of an earlier track's";
    plant_Update(); // idle: nothing to move, nothing read
    bytes = PlantBushes(51, 0.5f);
    PlantsysPackage_t* pkg = plantsys_LoadPackageFromBuffer(bytes.data(), (unsigned)bytes.size());
    ASSERT_NE(nullptr, pkg);
    EXPECT_EQ(0, plant_Init(pkg)) << "51 world plants do not fit the 50 versions";
    EXPECT_EQ(51u, pkg->nPlants) << "the package keeps drawing its plants as they are";
}

TEST_F(Plant, TheVersionListIsThePackagesTableWithTheWorldPlantsFirst)
{
    PlantsysPackage_t* pkg = Start(2, 0.5f);
    // After a successful start nPlants is the length of the version table, not the number of
    // bushes, which moves to Plant_nWorldPlants. The null entries after the world plants are the
    // free slots for crushed copies.
    ASSERT_EQ((uint32_t)PLANT_MAX_VERSIONS, pkg->nPlants);
    EXPECT_EQ(2u, Plant_nWorldPlants);
    for (int i = 0; i < 2; i++)
    {
        ASSERT_NE(nullptr, pkg->ppPlants[i]);
        EXPECT_EQ(PLANT_VERSION_WORLD, pkg->ppPlants[i]->Work.nFlags);
        // Half of the stem's height of 4.
        EXPECT_NEAR(2.0f, pkg->ppPlants[i]->Work.CentreOffset.p[1], 1e-5f);
        EXPECT_GT(pkg->ppPlants[i]->Work.afTaken[3], 2.0f) << "the bound radius";
    }
    for (int i = 2; i < PLANT_MAX_VERSIONS; i++)
        EXPECT_EQ(nullptr, pkg->ppPlants[i]) << i;
}

// Sway over many frames for each stiffness, from rest and from a bent start.
TEST_F(Plant, StiffnessOneNeverSwaysButStillSpringsBack)
{
    struct Case
    {
        float stiffness;
        bool sways;
    };
    // A stiffness of 1 must give a largest deviation of exactly zero, not merely a small one. The
    // spring back toward rest is tested separately because it has to work at every stiffness.
    const Case cases[] = {{1.0f, false}, {0.5f, true}, {0.0f, true}};
    for (const Case& c : cases)
    {
        PlantsysPackage_t* pkg = Start(1, c.stiffness);
        PlantsysSegment_t* root = pkg->ppPlants[0]->pRoot;
        PlantsysSegment_t* leaf = root->pFirstChild;
        float most = 0.0f;
        for (int f = 0; f < 200; f++)
        {
            plant_Update();
            most = std::fmax(most, std::fabs(leaf->CurAngles.p[0] - leaf->RestAngles.p[0]));
        }
        EXPECT_EQ(c.sways, most > 0.0f) << c.stiffness;
        root->CurAngles.p[2] = root->RestAngles.p[2] + 8000.0f;
        // The speed left from the frames before is cleared, so the return starts from the bend
        // alone.
        root->AngleDelta = Vec3_t{};
        for (int f = 0; f < 400; f++)
            plant_Update();
        // A bush that does not sway must come within 80 of rest, a hundredth of the 8000 it was
        // bent by. The others keep swaying around rest, so they are only held to a quarter of it.
        EXPECT_LT(std::fabs(root->CurAngles.p[2] - root->RestAngles.p[2]), c.sways ? 2000.0f : 80.0f)
            << c.stiffness << ": springs back toward rest";
    }
}

TEST_F(Plant, ThePlayersTruckCrushesABushWhichStandsAgain120FramesAfter)
{
    PlantsysPackage_t* pkg = Start(1, 0.5f);
    // Both placements keep the default plant 0, the package's only bush. They stand 30 apart, so
    // the truck touches one at a time.
    PLInstance_t places[2] = {};
    places[0].WorldLocation = {{0, 0, 0}};
    places[1].WorldLocation = {{30, 0, 0}};
    WorldSector_t sector{};
    sector.nPLInstanceArrayCount = 2;
    sector.pPLInstanceArray = places;
    ref32_t<WorldSector_t> list[1] = {&sector};
    World_ppDisplayList = list;
    World_nDisplayCount = 1;
    const int depth = material_GetStackDepth();

    // The truck 5 feet to the -z side of the first bush.
    PlantTruckThere = true;
    // The bush lies on the +z side of the truck, hence the push of +1 along z expected below.
    PlantTruck.Orient.Pos = {{0, 1, -5}};
    plant_Update();
    EXPECT_EQ(PLANT_PLACE_OWN_COPY | PLANT_PLACE_CONTACT, places[0].nFlags);
    EXPECT_EQ(1, places[0].nOverridePlant) << "the first free slot after the world plants";
    PlantsysPlant_t* copy = pkg->ppPlants[1];
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(1, copy->Work.nUseCount);
    EXPECT_EQ(PLANT_VERSION_CONTACT, copy->Work.nFlags);
    EXPECT_FLOAT_EQ(1.0f, copy->Work.fCrushZ) << "away from the truck";
    EXPECT_EQ(0.0f, copy->Work.CentreOffset.p[1]) << "a copy's offset is zero";
    EXPECT_NE(pkg->ppPlants[0]->pRoot, copy->pRoot) << "its own segments";
    EXPECT_EQ(0, places[1].nFlags);
    EXPECT_EQ(list, World_ppDisplayList) << "the drawing's display list is left alone";
    EXPECT_EQ(depth, material_GetStackDepth()) << "nothing popped that was not pushed";

    // Bent away from the truck a step each frame of contact, never past a quarter turn.
    const float start = copy->pRoot->CurAngles.p[0];
    plant_Update();
    EXPECT_NEAR(start + PLANT_BEND_STEP, copy->pRoot->CurAngles.p[0], 1e-3f);
    for (int f = 0; f < 20; f++)
        plant_Update();
    EXPECT_NEAR(PLANT_BEND_LIMIT, copy->pRoot->CurAngles.p[0], 1e-3f);
    const PlantsysSegment_t* world = pkg->ppPlants[0]->pRoot;
    EXPECT_LT(std::fabs(world->CurAngles.p[0] - world->RestAngles.p[0]), PLANT_BEND_LIMIT / 4)
        << "the world plant only sways";

    // The truck moves on to the second bush: the first contact ends, the second finds no free copy.
    PlantTruck.Orient.Pos = {{30, 1, -5}};
    plant_Update();
    EXPECT_EQ(PLANT_PLACE_OWN_COPY, places[0].nFlags);
    EXPECT_EQ(PLANT_RELEASE_FRAMES, places[0].nCountdown);
    EXPECT_EQ(0, places[1].nFlags) << "the one copy is still held: the second bush stays unbent";
    EXPECT_EQ(0, copy->Work.nFlags & PLANT_VERSION_CONTACT);

    PlantTruckThere = false;
    // Runs 119 updates, since the countdown is already full when the contact ends. The single
    // update after the loop is the 120th, which gives the copy back.
    for (int f = 1; f < PLANT_RELEASE_FRAMES; f++)
        plant_Update();
    EXPECT_EQ(PLANT_PLACE_OWN_COPY, places[0].nFlags) << "still its copy on frame 119";
    plant_Update();
    EXPECT_EQ(0, places[0].nFlags) << "the bush stands again 120 frames after";
    EXPECT_EQ(nullptr, pkg->ppPlants[1]) << "the slot emptied";

    // The freed copy serves the next bush touched.
    PlantTruckThere = true;
    plant_Update();
    EXPECT_EQ(PLANT_PLACE_OWN_COPY | PLANT_PLACE_CONTACT, places[1].nFlags);
    EXPECT_EQ(1, places[1].nOverridePlant);
}

TEST_F(Plant, PlacementsNamingNoWorldPlantAreLeftAlone)
{
    // With one world plant the only valid number is 0, so 1 is the first one past it and 0xFFFF
    // the largest the field is tested with. Slot 1 is empty in the table, so using it would follow
    // a null pointer.
    Start(1, 0.5f);
    PLInstance_t places[2] = {};
    places[0].nDefaultPlant = 1; // past the world plants
    places[1].nDefaultPlant = 0xFFFF;
    // Both placements lie at the sphere's own centre, so distance cannot be what leaves them
    // alone.
    plant_CollideInstancesWithCrushSphere(places, 2, &places[0].WorldLocation, PLANT_CRUSH_RADIUS);
    EXPECT_EQ(0, places[0].nFlags);
    EXPECT_EQ(0, places[1].nFlags);
}
} // namespace
