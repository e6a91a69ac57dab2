// Tests of world drawing and sector lighting on a generated loop.
//
// World drawing and sector lighting on a generated loop: the display list by view direction, the sectors
// entering and leaving it with their emitters, skid chains and sparks, hidden sectors, the display-list
// capacity, the object ambient and celestial blends, edge fog, sector light lists and terrain lights, and the
// drawing rules of world objects.
#include "world_fixture.h"
#include "platform/sys/lowmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"
#include "vornt/base/sysmem.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/spark.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> StandInCalls; // stand-in calls seen

int _Trace(const char* call)
{
    StandInCalls.push_back(call);
    return 1;
}

class WorldDraw : public WorldOn<MeshDrawTest>
{
  protected:
    void SetUp() override
    {
        WorldOn<MeshDrawTest>::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        Worldob_pfnPrint = PrintLog::Collect;
        Attach(w);
        ASSERT_NE(nullptr, block);
        StandInCalls.clear();
        Calltrace_pHook = _Trace;
        mesh3d_SetAmbientLight2(0, 0, 0, 0);
        spark_ModuleInit();
        ASSERT_EQ(1, spark_Init(8));
        skid_ModuleInit();
        ASSERT_EQ(1, skid_Init(8, 32, 1.0f));
    }
    void TearDown() override
    {
        spark_Reset();
        skid_Reset();
        Calltrace_pHook = nullptr;
        worldob_Free();
        Worldob_pfnPrint = PrintLog::Ignore;
        WorldOn<MeshDrawTest>::TearDown();
    }
    Vec3_t Point(float s, float lateral = 0, float y = 0)
    {
        auto p = worldgen::WorldPoint(w, s, lateral, y);
        return Vec3_t{{p[0], p[1], p[2]}};
    }
    // A spark cluster of the life at s sectors along, 3 ft up, in the sector's list.
    SparkCluster_t* Sparks(int sector, float s, int life = 30)
    {
        const Vec3_t at = Point(s, 0, 3), dir = {{0, 1, 0}};
        SparkCluster_t* c =
            spark_LaunchCluster(nullptr, &at, &dir, nullptr, nullptr, (int16_t)life, 1, 0.2f, 0, 0.5f, 0);
        if (c)
            linklist_AddTail(&Sector(sector)->pSectorCache->SparkClusterLinkRoot, c);
        return c;
    }
    // The camera at s sectors along the centre line, 5 ft up, looking toward a point of the track.
    void LookFrom(float s, float toward)
    {
        Look(Point(s, 0, 5), Point(toward, 0, 3));
    }
    // A frame drawn from the sector holding the camera's point s.
    void Draw(int sector)
    {
        glcount_Advance(1, 0);
        xfm_InitStack(&cam);
        mesh3d_BeginXLucent();
        world_DrawSectorViewDir(Sector(sector), 0);
        mesh3d_EndXLucent();
    }
    // A listed object counting its draws, at s sectors along, 1 ft up, of bound radius r.
    WorldOb_t* Place(WorldOb_t* ob, float s, float r, uint32_t flags = 0);
    // The light the sensor senses at p facing normal n, with no ambient: blue, green, red, white.
    static std::array<float, 4> Sense(const Vec3_t& p, const Vec3_t& n)
    {
        float out[4];
        mesh3d_LightSensorUnitized(&p, &n, out, 1);
        return {out[0], out[1], out[2], out[3]};
    }
    worldgen::World w;
};

// ---- Display lists ----

TEST_F(WorldDraw, TheBackwardListIsUsedOnlyWhenTheViewPointsAgainstTheSector)
{
    WorldSector_t* s = Sector(2);
    ref32_t<WorldSector_t> backward[2] = {Sector(2), Sector(1)};
    s->forward = XZ_t{0.0f, 1.0f};
    const Vec3_t eye = Point(2.5f, 0, 5);
    struct Case
    {
        float dx, dz;
        uint32_t backwardCount;
        bool usesBackward;
    };
    // clang-format off
    const Case cases[] = {
        //  view x  view z  list 1  uses it
        {   0,      1,      2,      false },  // along the sector
        {   0,     -1,      2,      true  },  // against it
        {   1,      0,      2,      false },  // across it: the product is 0, not below
        {  -1,     -0.2f,   2,      true  },
        {   0,     -1,      0,      false },  // against it, but there is no backward list
    };
    // clang-format on
    for (const Case& c : cases)
    {
        s->display[1] = WorldSectorList_t{backward, c.backwardCount};
        Look(eye, Vec3_t{{eye.p[0] + c.dx, eye.p[1], eye.p[2] + c.dz}});
        Draw(2);
        EXPECT_EQ(c.usesBackward ? backward : (ref32_t<WorldSector_t>*)s->display[0].ppSectors,
                  World_ppDisplayList)
            << c.dx << " " << c.dz;
        EXPECT_EQ(c.usesBackward ? 2u : s->display[0].nCount, World_nDisplayCount);
    }
    EXPECT_EQ(s, World_pDisplaySector);
    world_DrawSectorViewDir(nullptr, 0);
    EXPECT_EQ(nullptr, World_pDisplaySector);
    EXPECT_EQ(0u, World_nDisplayCount);
}

TEST_F(WorldDraw, SectorsEnteringAndLeavingTheListReleaseAndFlagTheirWork)
{
    // The sound manager is off here, so the emitters keep what the drawing gives them (their work with the
    // manager on is in world_sound_test).
    const int soundWas = sound_bEnabled;
    sound_Enable(0);
    SoundEmitter_t leaving[2]{}, entering[3]{};
    Sector(0)->pSoundEmitterArray = leaving, Sector(0)->nSoundEmitters = 2;
    Sector(5)->pSoundEmitterArray = entering, Sector(5)->nSoundEmitters = 3;
    LookFrom(2.5f, 3.5f);
    Draw(2); // the first draw after attach: the whole list enters
    EXPECT_EQ(5u, World_nSectorsAddedThisFrame);
    EXPECT_EQ(0u, World_nSectorsRemovedThisFrame);
    EXPECT_EQ(SOUND_EMITTER_INT_CAME_INTO_VIEW, leaving[1].nInternalFlags);
    StandInCalls.clear();
    Draw(2);
    EXPECT_EQ(0u, World_nSectorsAddedThisFrame + World_nSectorsRemovedThisFrame);
    for (int i = 0; i < 2; i++)
        ASSERT_NE(nullptr, Sparks(0, 0.5f));
    const unsigned freeSparks = spark_CountFree();
    // A skid chain of two segments in sector 0.
    SkidType_t rubber{};
    rubber.fRemoveThreshold = 0.01f;
    ref32_t<SkidChain_t> tire = nullptr;
    const Vec3_t up = {{0, 1, 0}}, side = {{1, 0, 0}};
    for (float f : {0.2f, 0.4f})
    {
        const Vec3_t at = Point(f);
        skid_AddToChain(tire, &tire, Sector(0), skid_New(&rubber, 1, 0.5f, &at, &side, &up), 8);
    }
    ASSERT_NE(nullptr, tire);
    const unsigned freeChains = skid_CountFreeChains();

    LookFrom(3.5f, 4.5f);
    Draw(3); // sectors 1..5 instead of 0..4
    ASSERT_EQ(1u, World_nSectorsAddedThisFrame);
    EXPECT_EQ(Sector(5), World_apSectorsAddedThisFrame[0]);
    ASSERT_EQ(1u, World_nSectorsRemovedThisFrame);
    EXPECT_EQ(Sector(0), World_apSectorsRemovedThisFrame[0]);
    EXPECT_EQ(freeChains + 1, skid_CountFreeChains()) << "the leaving sector's chain is freed";
    EXPECT_EQ(nullptr, tire);
    EXPECT_EQ(0u, Sector(0)->pSectorCache->SkidChainLinkRoot.nCount);
    EXPECT_EQ(freeSparks + 2, spark_CountFree());
    EXPECT_EQ(0u, Sector(0)->pSectorCache->SparkClusterLinkRoot.nCount);
    for (const SoundEmitter_t& e : entering)
        EXPECT_EQ(SOUND_EMITTER_INT_CAME_INTO_VIEW, e.nInternalFlags);
    Sector(0)->nSoundEmitters = Sector(5)->nSoundEmitters = 0;
    sound_Enable(soundWas);
}

TEST_F(WorldDraw, ASectorBehindTheCameraIsMarkedHiddenAndItsSparksFreedWhileVisibleOnesAreDrawn)
{
    ASSERT_NE(nullptr, Sparks(0, 0.5f));
    SparkCluster_t* ahead[2] = {Sparks(3, 3.5f, 1), Sparks(3, 3.5f, 1)};
    const unsigned freeSparks = spark_CountFree();
    LookFrom(2.5f, 3.5f);
    Draw(2);
    EXPECT_TRUE(Sector(0)->flags & WORLD_SECTOR_DRAWN_NONE) << "behind the camera";
    EXPECT_FALSE(Sector(3)->flags & WORLD_SECTOR_DRAWN_NONE);
    EXPECT_FALSE(Sector(2)->flags & WORLD_SECTOR_DRAWN_NONE);
    EXPECT_EQ(0u, Sector(0)->pSectorCache->SparkClusterLinkRoot.nCount);
    for (SparkCluster_t* c : ahead)
        EXPECT_EQ(0, c->nRemaining) << "the visible sector's clusters are drawn";
    EXPECT_EQ(freeSparks + 1, spark_CountFree());
    EXPECT_EQ(2u, Sector(3)->pSectorCache->SparkClusterLinkRoot.nCount);
    Draw(2); // their life is over: they leave the list and are freed
    EXPECT_EQ(0u, Sector(3)->pSectorCache->SparkClusterLinkRoot.nCount);
    EXPECT_EQ(freeSparks + 3, spark_CountFree());
    // A sector seen again is drawn again.
    LookFrom(2.5f, 1.5f);
    Draw(2);
    EXPECT_FALSE(Sector(0)->flags & WORLD_SECTOR_DRAWN_NONE);
}

TEST_F(WorldDraw, AListLongerThanTheArraysIsDrawnOnlyUpToTheirCapacity)
{
    LowVector<ref32_t<WorldSector_t>> many(WORLD_MAX_DISPLAY + 44);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = Sector((int)(i % World_nSectors));
    Sector(2)->display[0] = WorldSectorList_t{many.data(), (uint32_t)many.size()};
    LookFrom(2.5f, 3.5f);
    Draw(2);
    EXPECT_EQ((uint32_t)WORLD_MAX_DISPLAY, World_nDisplayCount);
    EXPECT_EQ((uint32_t)WORLD_MAX_DISPLAY, World_nSectorsAddedThisFrame);
}

// ---- Object lighting ----

TEST_F(WorldDraw, ObjectAmbientIsTheLeadingLightWhenBothAgreeAndBlendsAcrossTheSectorWhenNot)
{
    struct Case
    {
        WorldAmbientLight_t leading, trailing;
        float t;
        RGBf_t colour; // b, g, r
        float intensity;
    };
    // clang-format off
    const Case cases[] = {
        //  leading: motif, intensity, colour b g r    trailing                          t      ambient b g r             intensity
        { { 1, 0.8f, {0.25f, 0.5f, 1} },          { 1, 0.8f, {0.25f, 0.5f, 1} },     0.1f,  {0.2f, 0.4f, 0.8f},       1 },
        { { 1, 0.8f, {0.25f, 0.5f, 1} },          { 1, 0.8f, {0.25f, 0.5f, 1} },     0.9f,  {0.2f, 0.4f, 0.8f},       1 },
        { { 1, 1.0f, {1, 1, 1} },                 { 1, 0.5f, {0, 0, 1} },            0.25f, {0.75f, 0.75f, 0.875f},   1 },
        { { 1, 1.0f, {1, 1, 1} },                 { 1, 0.5f, {0, 0, 1} },            0.75f, {0.25f, 0.25f, 0.625f},   1 },
        { { 1, 0.0f, {1, 1, 1} },                 { 1, 0.0f, {0, 0, 1} },            0.5f,  {0, 0, 0},                0 },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        Sector(2)->ObjectAmbientLight = c.leading;
        Sector(3)->ObjectAmbientLight = c.trailing;
        world_ComputeObjectSectorLightInfo();
        const Vec3_t p = Point(2 + c.t);
        world_BuildObjectAmbientAndCelestials(Sector(2), p.p[0], p.p[2], 1);
        EXPECT_NEAR(c.colour.r, mesh3d_Ambient.Color.r, 1e-3) << c.t;
        EXPECT_NEAR(c.colour.g, mesh3d_Ambient.Color.g, 1e-3) << c.t;
        EXPECT_NEAR(c.colour.b, mesh3d_Ambient.Color.b, 1e-3) << c.t;
        EXPECT_EQ(c.intensity, mesh3d_Ambient.fIntensity);
    }
}

TEST_F(WorldDraw, TheCelestialLightBlendsDirectionAndColourAcrossTheSector)
{
    WorldLightDef_t sun{}, blue{};
    sun.WorldspaceDir = Vec3_t{{0, 1, 0}}, sun.Color = {1, 1, 1}, sun.fIntensity = 1, sun.nMotif = 1;
    blue.WorldspaceDir = Vec3_t{{1, 0, 0}}, blue.Color = {1, 0, 0}, blue.fIntensity = 1, blue.nMotif = 1;
    const Vec3_t p = Point(2.5f), up = {{0, 1, 0}}, side = {{1, 0, 0}};
    mesh3d_SetAmbientLight(0, 0, 0, 0);
    struct Case
    {
        WorldLightDef_t *leading, *trailing;
        float t;
        int added;
        std::array<float, 3> facingUp, facingSide; // blue, green, red sensed
    };
    const float h = 0.70710677f;
    // clang-format off
    const Case cases[] = {
        //  leading trailing  t      added  facing up (b, g, r)           facing +x (b, g, r)
        {   &sun,   &sun,     0.7f,  1,     {1, 1, 1},                    {0, 0, 0}             },
        {   &sun,   &blue,    0.5f,  1,     {h, 0.5f * h, 0.5f * h},      {h, 0.5f * h, 0.5f * h} },
        {   &sun,   nullptr,  0.5f,  1,     {0.5f, 0.5f, 0.5f},           {0, 0, 0}             },
        {   nullptr, nullptr, 0.5f,  0,     {0, 0, 0},                    {0, 0, 0}             },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        Sector(2)->ObjectCelestialLight = WorldCelestialLight_t{c.leading ? 1u : 0u, c.leading};
        Sector(3)->ObjectCelestialLight = WorldCelestialLight_t{c.trailing ? 1u : 0u, c.trailing};
        world_ComputeObjectSectorLightInfo();
        const uint32_t frame = mesh3d_StartLightFrame();
        EXPECT_EQ(c.added, world_BuildObjectCelestial(Sector(2)->pSectorCache, c.t));
        const auto u = Sense(p, up), s = Sense(p, side);
        for (int k = 0; k < 3; k++)
        {
            EXPECT_NEAR(c.facingUp[(size_t)k], u[(size_t)k], 0.02f) << c.t << " " << k;
            EXPECT_NEAR(c.facingSide[(size_t)k], s[(size_t)k], 0.02f) << c.t << " " << k;
        }
        mesh3d_ReleaseLightFrame(frame);
    }
    EXPECT_EQ(1u, Sector(2)->pSectorCache->bObjectCelestialIsConstant) << "both empty";
}

TEST(WorldLightFlags, DefinitionFlagsSetTheLightsIncidenceDarkAndFillFlags)
{
    // clang-format off
    const struct { unsigned def; uint8_t light; } cases[] = {
        { 0x04, LIGHT_FLAG_NO_INCIDENCE },
        { 0x08, LIGHT_FLAG_DARK },
        { 0x20, LIGHT_FLAG_FILL },
        { 0x7F, LIGHT_FLAG_NO_INCIDENCE | LIGHT_FLAG_DARK | LIGHT_FLAG_FILL },
        { 0x53, 0 }, // at the object, lights its owner, a render, not on the terrain
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(c.light, worldlt_LightFlagsOfDef(c.def)) << c.def;
}

// ---- Fog ----

TEST_F(WorldDraw, FogFadesInAndOutAcrossASectorByItsEdgesFogTables)
{
    FogTable_t red{}, blue{};
    red.fUnitRed = 1;
    blue.fUnitBlue = 1;
    for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
        red.aFogTable[i] = 200, blue.aFogTable[i] = 100;
    WorldEdge_t* lead = Sector(2)->leading_edge;
    WorldEdge_t* trail = Sector(2)->trailing_edge;
    struct Case
    {
        FogTable_t *leading, *trailing;
        uint32_t leadingFlags;
        int result, on, level;
        float red, blue;
    };
    // clang-format off
    const Case cases[] = {
        //  leading trailing  flags  result on  level at t = 0.25   colour red, blue
        {   nullptr, nullptr, 0,     0,     0,  0,                  0,    0    },
        {   nullptr, &blue,   0,     0,     1,  25,                 0,    1    },  // fades in toward the trailing edge
        {   &red,    nullptr, 0,     0,     1,  150,                1,    0    },  // fades out from the leading edge
        {   &red,    &blue,   8,     1,     1,  175,                0.75f, 0.25f },
        {   nullptr, &blue,   8,     0,     1,  25,                 0,    1    },  // flag 8 of an edge without fog
    };
    // clang-format on
    const Vec3_t p = Point(2.25f);
    for (const Case& c : cases)
    {
        lead->pFogTable = c.leading, trail->pFogTable = c.trailing;
        lead->nEdgeFlags = c.leadingFlags;
        EXPECT_EQ(c.result, world_SetFog(Sector(2), p.p[0], p.p[2]));
        EXPECT_EQ(c.on, fog_GetEnableState());
        if (!c.on)
            continue;
        const FogTable_t* now = fog_GetCurrentTable();
        EXPECT_NEAR(c.level, now->aFogTable[10], 1) << c.level;
        EXPECT_NEAR(c.red, now->fUnitRed, 1e-4);
        EXPECT_NEAR(c.blue, now->fUnitBlue, 1e-4);
    }
    lead->pFogTable = trail->pFogTable = nullptr;
    lead->nEdgeFlags = 0;
    fog_Enable(1);
    EXPECT_EQ(0, world_SetFog(nullptr, 0, 0));
    EXPECT_EQ(0, fog_GetEnableState());
}

// ---- Sector light lists and terrain lights ----

class WorldTerrainLight : public WorldDraw
{
  protected:
    void SetUp() override
    {
        w.lightSector = 2, w.lightAt = 0.5f, w.lightRadius = 30;
        WorldDraw::SetUp();
    }
    // Lights the sector's list adds for mesh.
    static int Offered(WorldSector_t* s, const Mesh3d_t* mesh)
    {
        const uint32_t frame = mesh3d_StartLightFrame();
        mesh3d_ClearLightFrame();
        world_BuildSectorLightList(s, mesh);
        const int n = (int)(mesh3d_StartLightFrame() & 0xFFFF);
        mesh3d_ReleaseLightFrame(frame);
        return n;
    }
    static WorldLight_t* TerrainLight(WorldSector_t* s)
    {
        auto* r = (TwsIntersect_t*)linklist_GetHead(&s->pSectorCache->aIntersectList[TWS_TYPE_LIGHT]);
        return r ? (WorldLight_t*)r->pTws->pOwner : nullptr;
    }
};

TEST_F(WorldTerrainLight, TheTerrainLightStandsInTheSectorsItReachesAndLightsTheTerrainWhenItLightsItsOwner)
{
    WorldLight_t* light = TerrainLight(Sector(2));
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(World_pMesh, light->pOwner);
    EXPECT_EQ(light->Tws.pCenterSector, Sector(2));
    EXPECT_EQ(1u, Sector(2)->pSectorCache->aIntersectList[TWS_TYPE_LIGHT].nCount);
    EXPECT_EQ(0u, Sector(0)->pSectorCache->aIntersectList[TWS_TYPE_LIGHT].nCount) << "beyond its reach";
    const Vec3_t at = Point(2.5f, 0, w.lightHeight);
    EXPECT_EQ(at.p[0], light->Light.WorldSpacePos.p[0]);
    EXPECT_EQ(at.p[2], light->Light.WorldSpacePos.p[2]);

    struct Case
    {
        uint8_t defFlags;
        bool terrainMesh;
        int offered;
    };
    // clang-format off
    const Case cases[] = {
        //  definition flags  for the terrain  offered
        {   0x2,              true,            1 },  // lights its owner
        {   0x0,              true,            0 },  // the terrain's own light, not lighting its owner
        {   0x0,              false,           1 },  // anything else (no mesh) gets every light
        {   0x42,             true,            1 },  // kept off the terrain, but lighting its owner
    };
    // clang-format on
    for (const Case& c : cases)
    {
        light->nDefFlags = c.defFlags;
        EXPECT_EQ(c.offered, Offered(Sector(2), c.terrainMesh ? World_pMesh : nullptr)) << (int)c.defFlags;
    }
    // An object's light kept off the terrain is offered to everything but the terrain.
    light->pOwner = &w;
    light->nDefFlags = 0x40;
    EXPECT_EQ(0, Offered(Sector(2), World_pMesh));
    EXPECT_EQ(1, Offered(Sector(2), nullptr));
    light->pOwner = World_pMesh;
}

TEST_F(WorldTerrainLight, WithoutMemoryTheTerrainLightsAreNotMadeAndTheWorldStillDraws)
{
    void* mark = sysmem_StartFrame();
    sysmem_fAlloc(sysmem_GetSize() - 100);
    Messages().clear();
    world_BuildTerrainLights();
    EXPECT_TRUE(Printed("Not enough memory for terrain light objects.\n"));
    sysmem_fReleaseFrame(mark);
    LookFrom(2.5f, 3.5f);
    Draw(2);
    EXPECT_EQ(Sector(2), World_pDisplaySector);
}

// ---- Objects ----

int DrawCalls, StackDepth;

void _CountDraw(WorldOb_t*)
{
    DrawCalls++;
    StackDepth = Xfm_nStackElements;
}

WorldOb_t* WorldDraw::Place(WorldOb_t* ob, float s, float r, uint32_t flags)
{
    worldob_Init(ob);
    ob->Orient.Pos = Point(s, 0, 1);
    ob->fModelBoundRadius = r;
    ob->pDrawFcn = _CountDraw;
    ob->nFlags = flags;
    worldob_Add(ob, nullptr);
    return ob;
}

TEST_F(WorldDraw, AnObjectIsDrawnOnceAFrameFromEverySectorItTouches)
{
    WorldOb_t ob;
    Place(&ob, 3.0f, 2); // on the edge between sectors 2 and 3
    ASSERT_EQ(2u, ob.Tws.IntersectList.nCount);
    DrawCalls = 0;
    LookFrom(2.5f, 3.5f);
    Draw(2);
    EXPECT_EQ(1, DrawCalls);
    EXPECT_EQ(Gameloop_nFrameCounter, ob.nGameFrameDrawn);
    Draw(2);
    EXPECT_EQ(2, DrawCalls);
    worldob_Delete(&ob);
}

TEST_F(WorldDraw, AHiddenObjectWithALightSensorSamplesItsLightWithoutBeingDrawn)
{
    WorldOb_t ob;
    Place(&ob, 2.5f, 1);
    struct Case
    {
        uint32_t flags;
        int drawn;
        bool sensed;
    };
    // clang-format off
    const Case cases[] = {
        //  flags                                                 drawn  sensed
        {   0,                                                    1,     false },
        {   WORLDOB_FLAG_NO_DRAW,                                 0,     false },
        {   WORLDOB_FLAG_NO_DRAW | WORLDOB_FLAG_LIGHT_SENSOR,     0,     true  },
        {   WORLDOB_FLAG_LIGHT_SENSOR,                            1,     true  },
        {   WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_LIGHT_SENSOR,    0,     false },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        ob.nFlags = c.flags;
        ob.SensedLight = ARGBf_t{};
        DrawCalls = 0;
        glcount_Advance(1, 0);
        worldob_Draw(&ob);
        EXPECT_EQ(c.drawn, DrawCalls) << c.flags;
        // The sector's object ambient is white at full intensity.
        EXPECT_EQ(c.sensed ? 1.0f : 0.0f, ob.SensedLight.r) << c.flags;
    }
    worldob_Delete(&ob);
}

TEST_F(WorldDraw, AFacingObjectTurnsTowardTheViewerExceptFromStraightAbove)
{
    WorldOb_t ob;
    Place(&ob, 2.5f, 1, WORLDOB_FLAG_FACE_VIEWER);
    struct Case
    {
        Vec3_t eye;
        int depth; // camera, pose, and the facing turn when pushed
    };
    const Vec3_t at = ob.Orient.Pos;
    const Case cases[] = {
        {{{at.p[0] + 10, at.p[1] + 2, at.p[2]}}, 3},
        {{{at.p[0], at.p[1] + 20, at.p[2]}}, 2},
    };
    for (const Case& c : cases)
    {
        Vec3_t up = {{0, 0, 1}}, eye = c.eye;
        xfm_BuildLookat(&cam.Xfm, &eye, &at, &up);
        xfm_InitStack(&cam);
        glcount_Advance(1, 0);
        worldob_Draw(&ob);
        EXPECT_EQ(c.depth, StackDepth);
        EXPECT_EQ(1, Xfm_nStackElements) << "every transform popped";
    }
    worldob_Delete(&ob);
}
} // namespace
