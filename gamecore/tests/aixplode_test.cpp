// Tests of the parts an exploding computer truck throws.
//
// Computer-truck explosions' flying parts: the pool's cap and the oldest part taken back, the fade over the
// last 60 frames and the end after 1060.
#include "gamecore/race/aixplode.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/obstruct.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{
// The game heap outlives the fixture: later tests in this program that reset the module (the computer
// drivers' reset does) allocate from whatever heap was set up last.
LowVector<unsigned char> AixplodeArena(4u << 20);

class Aixplode : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(AixplodeArena.data(), (unsigned)AixplodeArena.size(), 0));
        obsys_ModuleInit(); // the reset looks up the parts' models: not among objects of an arena freed
                            // before
        gamecoll_Reset();
        worldob_InitSystem();
        Gameloop_nFrameCounter = 500;
        aixplode_Reset();
        sphere.fRadius = 1.0f;
        spheres.nCollSphereArrayCount = 1;
        spheres.pCollSphereArray = &sphere;
        mesh.pCollSphereList = &spheres;
        mesh.Bound.fBoundRadius = 1.0f;
        for (AixplodePartInfo_t& info : aixplode_PartsInfo)
            info.pMesh = &mesh; // no archive here: every part is the one test mesh
        worldob_InitMesh(&truck, &mesh);
        racer.pWorldOb = &truck;
        racer.pCar = &car;
        car.Body.LinearVelocity_WS = Vec3_t{{0, 0, 100}};
    }
    // The live parts and the part meshes point into this fixture's objects: the parts are taken back while
    // they still exist and the module is left with no pool and no meshes, so that a later hit in the same
    // process throws nothing instead of reaching freed memory.
    void TearDown() override
    {
        Gameloop_nFrameCounter += AIXPLODE_PART_LIFE + 1;
        aixplode_Work();
        for (AixplodePartInfo_t& info : aixplode_PartsInfo)
            info.pMesh = nullptr;
        aixplode_partsBlock = nullptr;
        linklist_InitRoot(&aixplode_activeParts, offsetof(AixplodePart_t, Link));
    }
    CollSphere_t sphere{};
    CollSphereList_t spheres{};
    Mesh3d_t mesh{};
    WorldOb_t truck{};
    PhysicsCar_t car{};
    Racer_t racer{};
};

TEST_F(Aixplode, SpewingAHundredThrowsSeventyFiveAndTheNextTakesBackTheOldest)
{
    EXPECT_EQ(0, aixplode_SpewParts(10, nullptr));
    EXPECT_EQ(AIXPLODE_NUM_PARTS, aixplode_SpewParts(100, &racer));
    EXPECT_EQ(AIXPLODE_NUM_PARTS, aixplode_CountParts());
    AixplodePart_t* first = (AixplodePart_t*)linklist_GetHead(&aixplode_activeParts);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(500, first->nBirthFrame);
    EXPECT_GT(first->Wob.pMotion->LinearVelocity_WS.p[1], 100.0f) << "thrown up";
    EXPECT_FLOAT_EQ(95.0f, first->Wob.pMotion->LinearVelocity_WS.p[2]);
    EXPECT_NE(nullptr, first->Wob.pWorldColl);
    EXPECT_EQ(&truck, ((ObstructData_t*)first->Wob.pUserObject)->pParent) << "its own truck is ignored";

    // Later parts: the oldest goes, one at a time.
    Gameloop_nFrameCounter = 510;
    ((AixplodePart_t*)linklist_GetNext(&aixplode_activeParts, first))->nBirthFrame = 499; // now the oldest
    AixplodePart_t* second = (AixplodePart_t*)linklist_GetNext(&aixplode_activeParts, first);
    EXPECT_EQ(1, aixplode_SpewParts(1, &racer));
    EXPECT_EQ(AIXPLODE_NUM_PARTS, aixplode_CountParts());
    EXPECT_EQ(510, second->nBirthFrame) << "the oldest block was taken back";
    EXPECT_EQ(500, first->nBirthFrame);
    // A part without a mesh is not thrown.
    for (AixplodePartInfo_t& info : aixplode_PartsInfo)
        info.pMesh = nullptr;
    EXPECT_EQ(0, aixplode_SpewParts(5, &racer));
}

TEST_F(Aixplode, APartDimsFromFrameThousandAndOneAndIsGoneAfterTenSixty)
{
    ASSERT_EQ(1, aixplode_SpewParts(1, &racer));
    AixplodePart_t* p = (AixplodePart_t*)linklist_GetHead(&aixplode_activeParts);
    struct Case
    {
        int age;
        float level;
        int alive;
    };
    const Case cases[] = {{0, 1.0f, 1},    {1000, 1.0f, 1}, {1001, 59.0f / 60.0f, 1},
                          {1030, 0.5f, 1}, {1060, 0.0f, 1}, {1061, 0.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.age);
        Gameloop_nFrameCounter = 500u + (unsigned)c.age;
        if (c.alive)
        {
            EXPECT_NEAR(c.level, aixplode_PartLevel(p), 1e-6f);
        }
        aixplode_Work();
        EXPECT_EQ(c.alive, aixplode_CountParts());
    }
    // Its block is free again.
    EXPECT_EQ(AIXPLODE_NUM_PARTS, aixplode_SpewParts(AIXPLODE_NUM_PARTS, &racer));
}
} // namespace
