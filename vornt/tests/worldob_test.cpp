// Tests of world objects on a generated loop.
//
// World objects on a generated loop: the work walk surviving deletions, adding and deleting, lights taken
// from a mesh and moved with their object, the light pool running out, light lists and tripwires.
#include "world_fixture.h"
#include "platform/sys/lowmem.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> WorkLog; // the work functions run, in order

class Worldob : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        Worldob_pfnPrint = PrintLog::Collect;
        Attach(w);
        ASSERT_NE(nullptr, block);
        WorkLog.clear();
    }
    void TearDown() override
    {
        Worldob_pfnPrint = PrintLog::Ignore;
        Worldob_pTripwireCallbackFcn = nullptr;
        WorldFixture::TearDown();
    }
    // An object standing on the centre line at s sectors along the loop, bound radius r.
    WorldOb_t* Place(WorldOb_t* ob, float s, float r = 1.0f)
    {
        worldob_Init(ob);
        auto p = worldgen::CentrePoint(w, s);
        ob->Orient.Pos = Vec3_t{{p[0], 1.0f, p[1]}};
        ob->fModelBoundRadius = r;
        return ob;
    }
    static int FreeLights()
    {
        return (int)Worldlt_FreeList.nCount;
    }
    worldgen::World w;
};

// ---- The work walk ----

WorldOb_t Obs[4];
int DeleteIndex = -1; // the object the first object's work deletes

void _Work(WorldOb_t* ob)
{
    int i = (int)(ob - Obs);
    WorkLog.push_back(std::to_string(i));
    if (i == 0 && DeleteIndex >= 0)
    {
        worldob_Delete(&Obs[DeleteIndex]);
        Obs[DeleteIndex].nFlags |= WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_AT_REST;
    }
}

TEST_F(Worldob, TheWorkWalkSurvivesTheDeletionOfTheCurrentOrAnyLaterObject)
{
    struct Case
    {
        int remove;
        std::vector<std::string> work;
    };
    // clang-format off
    const Case cases[] = {
        //   deleted   work run
        {   -1,       {"0", "1", "2", "3"} },
        {    0,       {"0", "1", "2", "3"} }, // itself
        {    1,       {"0", "2", "3"} },      // the next object
        {    2,       {"0", "1", "3"} },
        {    3,       {"0", "1", "2"} },      // the last object
    };
    // clang-format on
    for (const Case& c : cases)
    {
        for (int i = 0; i < 4; i++)
        {
            Place(&Obs[i], 0.5f + (float)i)->pWorkFcn = _Work;
            EXPECT_EQ(1, worldob_Add(&Obs[i], nullptr));
        }
        DeleteIndex = c.remove;
        WorkLog.clear();
        worldob_CallAllWorkFcns(1);
        EXPECT_EQ(c.work, WorkLog) << "deleting " << c.remove;
        EXPECT_EQ(c.remove < 0 ? 4u : 3u, Worldob_List.nCount);
        worldob_Free();
        EXPECT_EQ(0u, Worldob_List.nCount);
        EXPECT_EQ(0, Tws_nIntersectsInUse);
    }
    DeleteIndex = -1;
}

TEST_F(Worldob, ASelfDeletedObjectIsNotSimulatedAndInactiveOrWorklessObjectsAreSkipped)
{
    Motion_t bodies[3];
    const Mtx3_t unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const uint32_t flags[3] = {0, WORLDOB_FLAG_INACTIVE, WORLDOB_FLAG_NO_WORK};
    for (int i = 0; i < 3; i++)
    {
        Place(&Obs[i], 0.5f + (float)i)->pWorkFcn = _Work;
        motion_InitializeBody(&bodies[i], &Obs[i].Orient, &unit, 1.0f, MOTION_NO_ROTATION, -10.0f);
        const Vec3_t v = {{0.0f, -3.0f, 0.0f}};
        motion_SetInitialConditions(&bodies[i], &v, nullptr);
        Obs[i].pMotion = &bodies[i];
        Obs[i].nFlags = flags[i];
        worldob_Add(&Obs[i], nullptr);
    }
    const float y[3] = {Obs[0].Orient.Pos.p[1], Obs[1].Orient.Pos.p[1], Obs[2].Orient.Pos.p[1]};
    DeleteIndex = 0;
    worldob_CallAllWorkFcns(1);
    DeleteIndex = -1;
    EXPECT_EQ(std::vector<std::string>{"0"}, WorkLog);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(y[i], Obs[i].Orient.Pos.p[1]) << i;

    // A body that is allowed to move falls and its sphere follows.
    Obs[1].nFlags = 0;
    Obs[1].pWorkFcn = nullptr;
    worldob_CallAllWorkFcns(1);
    EXPECT_LT(Obs[1].Orient.Pos.p[1], y[1]);
    EXPECT_EQ(Obs[1].Orient.Pos.p[1], Obs[1].Tws.CurrentWorldPos.p[1]);
    worldob_Free();
}

TEST_F(Worldob, AnObjectWithoutAMeshIsAddedWithSuccessAndFindsItsSectors)
{
    WorldOb_t ob;
    Place(&ob, 2.5f, 3.0f);
    EXPECT_EQ(1, worldob_Add(&ob, nullptr));
    EXPECT_EQ(Sector(2), ob.Tws.pCenterSector);
    EXPECT_EQ(1u, ob.Tws.IntersectList.nCount);
    // Near the end of its sector the sphere reaches the next one too.
    ob.Orient.Pos = Vec3_t{{worldgen::CentrePoint(w, 2.98f)[0], 1.0f, worldgen::CentrePoint(w, 2.98f)[1]}};
    EXPECT_EQ(2, worldob_UpdateTrackingWorldSphere(&ob, 0));
    worldob_Delete(&ob);
    EXPECT_EQ(0u, Worldob_List.nCount);
    EXPECT_EQ(0, Tws_nIntersectsInUse);
}

// ---- Lights ----

// A mesh of no triangles that holds light definitions.
struct LightMesh
{
    explicit LightMesh(int count)
    {
        defs.resize(count);
        mesh.nLtCount = (uint32_t)count;
        mesh.pLt = defs.data();
        mesh.Bound.BoundCenter = Vec3_t{{0.0f, 1.0f, 0.0f}};
        mesh.Bound.fBoundRadius = 2.0f;
        for (int i = 0; i < count; i++)
        {
            defs[i] = Mesh3dLightDef_t{};
            defs[i].fWorldspaceRadius = 5.0f;
            defs[i].fIntensity = 1.0f;
            defs[i].nId = 100 + (uint32_t)i;
            defs[i].nMotif = LIGHT_MOTIF_CONSTANT;
        }
    }
    Mesh3d_t mesh{};
    LowVector<Mesh3dLightDef_t> defs;
};

TEST_F(Worldob, MeshLightsFollowTheirObjectsPoseAndScale)
{
    LightMesh m(3);
    m.defs[0].MeshspacePos = Vec3_t{{1.0f, 0.0f, 0.0f}};
    m.defs[0].nFlags = WORLDLT_DEF_AT_OBJECT | WORLDLT_DEF_LIGHT_FLAG_2;
    m.defs[1].MeshspacePos = Vec3_t{{1.0f, 2.0f, 0.0f}};
    m.defs[1].nFlags = WORLDLT_DEF_HAS_RENDER | WORLDLT_DEF_LIGHT_FLAG_4 | WORLDLT_DEF_LIGHT_FLAG_0x10;
    m.defs[2].nType = LIGHT_TYPE_SPOT;
    m.defs[2].MeshspaceDir = Vec3_t{{0.0f, 0.0f, 1.0f}};
    WorldOb_t ob;
    Place(&ob, 1.5f);
    worldob_InitMesh(&ob, &m.mesh);
    auto p = worldgen::CentrePoint(w, 1.5f);
    ob.Orient.Pos = Vec3_t{{p[0], 0.0f, p[1]}};
    orient_BuildRotY(&ob.Orient, 0x4000); // a quarter turn about y
    ob.fScale = 2.0f;
    const int before = FreeLights();
    EXPECT_EQ(1, worldob_Add(&ob, nullptr));
    EXPECT_EQ(before - 3, FreeLights());
    EXPECT_EQ(2.0f, ob.fModelBoundRadius);
    EXPECT_TRUE(ob.nFlags & WORLDOB_FLAG_LIGHT_RENDERS);

    worldob_TransformAllObjectLights();
    WorldLight_t* at = worldob_FindLightId(&ob, 100);
    WorldLight_t* off = worldob_FindLightId(&ob, 101);
    WorldLight_t* spot = worldob_FindLightId(&ob, 102);
    ASSERT_TRUE(at && off && spot);
    EXPECT_EQ(nullptr, worldob_FindLightId(&ob, 103));
    EXPECT_EQ(&ob, at->pOwner);
    EXPECT_EQ(2, at->Light.nFlags & 2);
    EXPECT_EQ(0x14, off->Light.nFlags & 0x14);
    for (int k = 0; k < 3; k++)
    {
        // The first light ignores the rotation and the scale; the second is scaled by 2 along the rotated
        // rows; the spot's direction is rotated, not scaled.
        EXPECT_EQ(ob.Orient.Pos.p[k], at->Light.WorldSpacePos.p[k]) << k;
        const float expect = ob.Orient.Pos.p[k] + 2.0f * ob.Orient.Rot.m[0][k] + 4.0f * ob.Orient.Rot.m[1][k];
        EXPECT_NEAR(expect, off->Light.WorldSpacePos.p[k], 1e-4f) << k;
        EXPECT_NEAR(ob.Orient.Rot.m[2][k], spot->Light.WorldSpaceDir.p[k], 1e-6f) << k;
    }
    EXPECT_EQ(Sector(1), at->Tws.pCenterSector);
    EXPECT_EQ(5.0f, at->Tws.fCurrentRadius);

    // An inactive object's lights stay where they are.
    ob.nFlags |= WORLDOB_FLAG_INACTIVE;
    ob.Orient.Pos.p[1] = 3.0f;
    worldob_TransformAllObjectLights();
    EXPECT_EQ(0.0f, at->Light.WorldSpacePos.p[1]);

    worldob_Delete(&ob);
    EXPECT_EQ(before, FreeLights());
    EXPECT_EQ(0, Tws_nIntersectsInUse);
}

// Definitions of a type no light is made from (directional, flash) are not attached, even with a render
// record flagged: the records the pool hands out hold whatever was there before.
TEST_F(Worldob, OnlyDefinitionsALightIsMadeFromAreAttached)
{
    std::vector<WorldLight_t*> taken;
    while (WorldLight_t* l = worldlt_GetLightFromFreePool())
        taken.push_back(l);
    for (WorldLight_t* l : taken)
    {
        memset((void*)l, 0xCD, sizeof *l);
        worldlt_Init(l, nullptr); // an empty intersect list, so the return itself reads nothing stale
        worldlt_ReturnLightToFreePool(l);
    }
    // clang-format off
    const struct { uint8_t type; uint8_t flags; int attached; } cases[] = {
        {LIGHT_TYPE_OMNI,        0,                      1},
        {LIGHT_TYPE_DIRECTIONAL, WORLDLT_DEF_HAS_RENDER, 0},
        {LIGHT_TYPE_SPOT,        0,                      1},
        {LIGHT_TYPE_FLASH,       WORLDLT_DEF_HAS_RENDER, 0},
        {7,                      WORLDLT_DEF_HAS_RENDER, 0},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        LightMesh m(1);
        m.defs[0].nType = c.type;
        m.defs[0].nFlags = c.flags;
        WorldOb_t ob;
        Place(&ob, 1.5f);
        worldob_InitMesh(&ob, &m.mesh);
        const int before = FreeLights();
        EXPECT_EQ(1, worldob_Add(&ob, nullptr));
        EXPECT_EQ(before - c.attached, FreeLights());
        EXPECT_EQ((uint32_t)c.attached, ob.LightList.nCount);
        EXPECT_EQ(c.attached != 0, worldob_FindLightId(&ob, 100) != nullptr);
        EXPECT_FALSE(ob.nFlags & WORLDOB_FLAG_LIGHT_RENDERS);
        worldob_Delete(&ob);
        EXPECT_EQ(before, FreeLights());
    }
}

TEST_F(Worldob, AnObjectIsOfferedTheLightsOfItsSectorsButItsOwnOnlyWhenTheyLightTheirOwner)
{
    LightMesh lamp(2);
    lamp.defs[1].nFlags = WORLDLT_DEF_LIGHTS_OWNER;
    WorldOb_t a, b, far;
    Place(&a, 3.5f)->pMesh = &lamp.mesh; // the lamp's lights with a small bound
    Place(&b, 3.6f);
    Place(&far, 6.5f);
    for (WorldOb_t* ob : {&a, &b, &far})
        worldob_Add(ob, nullptr);
    worldob_TransformAllObjectLights();
    // The light count of the frame each object's list fills.
    auto offered = [](WorldOb_t* ob)
    {
        mesh3d_ClearLightList();
        mesh3d_StartLightFrame();
        worldob_BuildLightList(ob);
        return (int)(mesh3d_StartLightFrame() & 0xFFFF);
    };
    EXPECT_EQ(1, offered(&a));
    EXPECT_EQ(2, offered(&b));
    EXPECT_EQ(0, offered(&far));
    mesh3d_ClearLightList();
    worldob_Free();
}

TEST_F(Worldob, WhenTheLightPoolRunsOutTheObjectIsStillAddedWithTheLightsItGot)
{
    LightMesh m(3);
    LowVector<WorldOb_t> obs(WORLDLT_POOL_COUNT / 3 + 1);
    for (size_t i = 0; i + 1 < obs.size(); i++)
    {
        worldob_InitMesh(&obs[i], &m.mesh);
        EXPECT_EQ(1, worldob_Add(&obs[i], Sector(0)));
    }
    EXPECT_EQ(WORLDLT_POOL_COUNT % 3, FreeLights());
    WorldOb_t& last = obs.back();
    worldob_InitMesh(&last, &m.mesh);
    Messages().clear();
    EXPECT_EQ(0, worldob_Add(&last, Sector(0)));
    EXPECT_EQ((unsigned)obs.size(), Worldob_List.nCount);
    EXPECT_EQ((unsigned)(WORLDLT_POOL_COUNT % 3), last.LightList.nCount);
    EXPECT_EQ(std::vector<std::string>{"Not enough memory for World Object lights.\n"}, Messages());
    worldob_Free();
    EXPECT_EQ(WORLDLT_POOL_COUNT, FreeLights());
}

// ---- Tripwires ----

struct Fired
{
    WorldOb_t* ob;
    uint32_t id;
    int direction;
};
std::vector<Fired> Tripped;

int _Tripwire(WorldOb_t* ob, WorldConnection_t* connection, int direction)
{
    Tripped.push_back({ob, connection->tripwire_id_array[0].id, direction});
    return 7;
}

TEST_F(Worldob, AnObjectThatFiresTripwiresReportsTheLapLineBothWays)
{
    WorldOb_t ob;
    Place(&ob, 7.5f)->nFlags = WORLDOB_FLAG_TRIPWIRES;
    Tripped.clear();
    EXPECT_EQ(0, worldob_TripwireCallback(&World_pConnections[0], 1)) << "no handler installed";
    worldob_Add(&ob, nullptr);
    Worldob_pTripwireCallbackFcn = _Tripwire;
    for (float s : {7.9f, 8.2f, 8.6f, 7.6f})
    {
        auto p = worldgen::CentrePoint(w, s);
        ob.Orient.Pos = Vec3_t{{p[0], 1.0f, p[1]}};
        worldob_UpdateTrackingWorldSphere(&ob, 0);
    }
    ASSERT_EQ(2u, Tripped.size());
    EXPECT_EQ(&ob, Tripped[0].ob);
    EXPECT_EQ(1u, Tripped[0].id);
    EXPECT_EQ(1, Tripped[0].direction);
    EXPECT_EQ(0, Tripped[1].direction);
    worldob_Delete(&ob);
}
} // namespace
