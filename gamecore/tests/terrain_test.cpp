// Tests of the terrain's track attach and detach.
//
// Terrain: the attach's order and its failure without a world block, what becomes of each placed instance,
// waterfalls, starts, the detach, and a track's water textures.
#include "gamecore/physics/physics.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/powerup.h"
#include "tools/meshgen.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/spark.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/waterfall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds a small generated track in memory, attaches it and checks what the attach, the instance
// loader, the waterfalls, the starts and the detach leave behind in the engine's globals. A test
// starts the rig with an archive, usually attaches track 0 through the fixture, calls one loader,
// and compares lists, flags and pointers with what it expects. Printed lines and recorded calls
// gather in shared lists, so they are emptied before the step under test. Where a test swaps the
// world's own arrays for local ones, it puts them back before it checks anything.
constexpr const char* kTerrBall = "GSPHERE__00";  // a mesh with a collision sphere
constexpr const char* kTerrPlain = "GPLAIN___00"; // and one without

// Global because the print hook is a plain function pointer and carries no fixture with it. Lines
// stay until cleared, which SetUp and Attach both do.
std::vector<std::string> TerrPrinted;
void TerrWatch(const char* text)
{
    TerrPrinted.push_back(text);
}

bool TerrWasPrinted(const std::string& text)
{
    for (const std::string& line : TerrPrinted)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// A box of side 4 with or without a sphere round it; the box with the sphere is also a destructible of one
// part (its group the part's).
meshgen::Mesh TerrBox(bool sphere)
{
    meshgen::Mesh m;
    m.materials.push_back({});
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-2, 0, -2}, {2, 4, 2});
    if (sphere)
    {
        m.groups[0].id = DESTRUCT_GROUP_BASE;
        // The sphere is worked out from the mesh, so the box has to be in the group before this.
        m.spheres.push_back(meshgen::BoundingSphere(m, 1));
    }
    return m;
}

// The generated world of track 0 (an eight-sector loop with its path, or a strip without one) and the two
// meshes.
r2gen::Archive TerrArchive(bool loop = true)
{
    r2gen::Archive a;
    worldgen::World w;
    w.loop = loop;
    worldgen::Write(a, "HMTTUNNELH0", w);
    meshgen::Write(a, kTerrBall, TerrBox(true));
    meshgen::Write(a, kTerrPlain, TerrBox(false));
    // The destructibles' part map of track letter M and the one descriptor it names.
    a.tagged("DMXDESC_AX0", r2gen::Tagged().record().str("DESCRIPTOR_FILENAME", "DTERRBOX_00"));
    a.tagged("DTERRBOX_00", r2gen::Tagged()
                                .record()
                                .i("PARENT", 0xFFFF)
                                .i("NUM_PARTS", 1)
                                .f("SEPARATION_THRESHHOLD", 1)
                                .f("MASS", 10)
                                .str("COLLISION_SPHERE_LIST", "1"));
    return a;
}

class Terrain : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        TerrPrinted.clear();
        Dbgprint_pfnWatch = TerrWatch;
    }
    void TearDown() override
    {
        // The rig stops while the watch is still set, so lines printed during the detach still go
        // to TerrPrinted.
        Stop();
        Dbgprint_pfnWatch = nullptr;
    }
    // Track 0 attached; the calls recorded from then on.
    void Attach()
    {
        // The meshes are loaded after the attach, and both lists are emptied last so that nothing
        // the attach printed or called counts in a test. An ASSERT here returns from Attach alone,
        // not from the test that called it.
        ASSERT_EQ(1, terrain_Attach(0));
        ball = (Mesh3d_t*)obsys_Load(kTerrBall);
        plain = (Mesh3d_t*)obsys_Load(kTerrPlain);
        ASSERT_TRUE(ball && plain);
        RecordedCalls.clear();
        TerrPrinted.clear();
    }
    // An instance of type id with flags at the middle of sector 2 (or far outside the track).
    WorldInstance_t Instance(uint16_t id, uint16_t flags, Mesh3d_t* mesh, bool inside = true)
    {
        // Needs an attached world, since the position comes from sector 2's cache. BoundCenter
        // holds two coordinates, which become x and z with the height left at 0. Fields not set
        // here stay zero, so an instance has no collision record until a test gives it one.
        WorldInstance_t in = {};
        const WorldSectorCache_t* c = World_pSectors[2].pSectorCache;
        in.pos = inside ? Vec3_t{{c->BoundCenter.p[0], 0, c->BoundCenter.p[1]}} : Vec3_t{{1e5f, 0, 1e5f}};
        in.id = id;
        in.flags = flags;
        in.scale = 1;
        in.mass = 100;
        in.mesh = mesh;
        return in;
    }
    // Relies on new objects going to the tail of the list. After a load that placed nothing it
    // returns an older object, so check the count first.
    static WorldOb_t* LastObject()
    {
        return (WorldOb_t*)linklist_GetTail(&Worldob_List);
    }

    Mesh3d_t* ball = nullptr;
    Mesh3d_t* plain = nullptr;
};

TEST_F(Terrain, AttachRunsItsPartsInOrderAndDoneUndoesIt)
{
    Start(TerrArchive());
    // A value the attach should not leave there: finding 1 in the first and last entry afterwards
    // shows that the attach wrote them.
    physics_aWheelGround[0] = physics_aWheelGround[SURFACE_NUM_TYPES - 1] = 7;
    // The race cameras' loader, seen through the track's hook.
    Terrain_Hooks.pfnLoadCameras = [](int kind, char letter)
    {
        // Notes the call among the others and then forwards it, so its place in the order can be
        // checked while the cameras are still loaded.
        calltrace_Note("racecam_LoadCameras(%d,%c)", kind, letter);
        racecam_LoadCameras(kind, letter);
    };
    ASSERT_EQ(1, terrain_Attach(0));
    Terrain_Hooks.pfnLoadCameras = racecam_LoadCameras;
    // The wheels learnt the surfaces (all ordinary ground without a track set).
    EXPECT_EQ(1u, physics_aWheelGround[0]);
    EXPECT_EQ(1u, physics_aWheelGround[SURFACE_NUM_TYPES - 1]);
    ExpectCallOrder(
        RecordedCalls,
        {"waterfall_SpecifyDefaultTextures(4,0)", "race_LoadTrackCheckPoints(M)", "racecam_LoadCameras(1,M)"},
        {"racecam_LoadCameras(1,M)"});
    // The destructibles read the part map of the track's letter.
    ASSERT_EQ(1, Destruct_nCountPartmapEntries);
    EXPECT_STREQ("DTERRBOX_00", pPartMapFileList[0]);
    // The skid marks and the sparks have their pools.
    EXPECT_EQ(384u, skid_CountFreeChains());
    EXPECT_EQ(1024u, skid_CountFreeSegments());
    EXPECT_EQ(256u, spark_CountFree());
    EXPECT_EQ(0, Terrain_nCurrentTrack);
    EXPECT_STREQ("hmttunnelh0", Terrain_szTrackName);
    EXPECT_EQ(1, Terrain_bWorldAttached);
    ASSERT_NE(nullptr, World_pWorld);
    EXPECT_EQ((uint32_t)World_pWorld->nSectors, actsys_nSectors);
    EXPECT_EQ(terrain_WobTable, actsys_WobTable);
    EXPECT_NE(nullptr, paths_GetPathSector(0)) << "the loop has a path";
    EXPECT_EQ(TERRAIN_FOV, Viewport_fov);
    EXPECT_NE(nullptr, Worldob_pTripwireCallbackFcn) << "tripwires on";

    RecordedCalls.clear();
    terrain_Done();
    EXPECT_EQ(std::vector<std::string>{}, RecordedCalls);
    EXPECT_EQ(0u, skid_CountFreeChains()) << "skids off";
    EXPECT_EQ(0u, spark_CountFree()) << "sparks off";
    for (const Waterfall_t& wf : Waterfall_aTable)
        EXPECT_EQ(0, wf.bInUse); // the waterfalls went with the world
    EXPECT_EQ(nullptr, World_pWorld);
    EXPECT_EQ(-1, Terrain_nCurrentTrack);
    EXPECT_STREQ("", Terrain_szTrackName);
    EXPECT_EQ(0, Terrain_bWorldAttached);
    EXPECT_EQ(nullptr, paths_GetPathSector(0));
    EXPECT_EQ(nullptr, Worldob_pTripwireCallbackFcn) << "tripwires off";

    // Done again, without a world, only resets.
    RecordedCalls.clear();
    // With World_pWorld already null there is nothing left to detach, so a second call makes no
    // recorded call and leaves the pools empty.
    terrain_Done();
    EXPECT_EQ((std::vector<std::string>{}), RecordedCalls);
    EXPECT_EQ(0u, skid_CountFreeChains());
}

TEST_F(Terrain, AWorldWithoutAPathAttachesWithNoPath)
{
    Start(TerrArchive(false));
    ASSERT_EQ(1, terrain_Attach(0));
    EXPECT_EQ(nullptr, paths_GetPathSector(0));
}

TEST_F(Terrain, AMissingWorldBlockFailsTheAttachWithNothingAttached)
{
    Start(r2gen::Archive());
    // The first and last valid numbers, then one past the end and -1. The archive is empty, so the
    // valid ones fail for want of their block, and the bad numbers must come back the same way,
    // with 0 and the globals reset.
    for (int track : {0, RACE_NUM_TRACKS - 1, RACE_NUM_TRACKS, -1})
    {
        RecordedCalls.clear();
        EXPECT_EQ(0, terrain_Attach(track)) << track;
        EXPECT_EQ(nullptr, World_pWorld);
        EXPECT_EQ(0, Terrain_bWorldAttached);
        EXPECT_STREQ("", Terrain_szTrackName);
        EXPECT_EQ(-1, Terrain_nCurrentTrack);
        // rfind from position 0 matches just a prefix, so this forbids calls whose name begins
        // with race_. A racecam_ call would pass, as its fifth character is c and not an
        // underscore.
        for (const std::string& call : RecordedCalls)
            EXPECT_TRUE(call.rfind("race_", 0) != 0) << call;
        EXPECT_EQ(0u, skid_CountFreeChains()) << "no skid pools";
    }
    // The track attaches once its block is there.
    Stop();
    Start(TerrArchive());
    EXPECT_EQ(1, terrain_Attach(0));
}

TEST_F(Terrain, EachInstanceBecomesWhatItsTypeAndFlagsMake)
{
    Start(TerrArchive());
    Attach();
    static int s_notAMesh[64];
    // One row per instance: what goes in, what the load returns, where the instance ends up and
    // how the load rewrites it. A result of 1 does not mean that something was placed: "collides,
    // no record" returns 1 with to 0. In "managed, outside", type 8 with flags 0x400 lies off the
    // track, so it ends as type 0 with flags 0 and becomes a static world object.
    struct Case
    {
        const char* what;
        uint16_t id, flags;
        int mesh; // 0 none, 1 ball, 2 plain, 3 not a loaded mesh
        bool inside;
        int result;
        const char* call; // the stand-in call it makes, or ""
        int to;           // 0 nothing, 1 a world object, 2 an activation record
        uint16_t endId, endFlags;
        const char* printed;
        const char* coll = nullptr; // the name in its collision record, or none
    };
    // clang-format off
    const Case cases[] = {
        {"no mesh",                  0, 0,      0, true,  0, "", 0, 0, 0, ""},
        {"not a loaded mesh",        0, 0,      3, true,  0, "", 0, 0, 0, ""},
        {"out of range",            10, 0,      1, true,  0, "", 0, 10, 0, "Out of range object id 10, skipping"},
        {"scenery",                  0, 0,      2, true,  1, "", 1, 0, 0, ""},
        {"kinematic, not managed",   1, 0,      1, true,  0, "", 0, 1, 0, ""},
        {"power-up",                 2, 0,      1, true,  1, "", 1, 2, 0, ""},
        {"puddle",                   5, 0,      2, true,  1, "", 1, 5, 0, ""},
        {"collides",                 4, 0x4,    1, true,  1, "", 1, 4, 0x4, "", "SMLNITRO"},
        {"collides, no record",      4, 0x4,    1, true,  1, "", 0, 4, 0x4, ""},
        {"managed destructible",     7, 0x404,  1, true,  1, "", 2, 7, 0x404, ""},
        {"managed, no spheres",      7, 0x404,  2, true,  1, "", 0, 0, 0x4,
         "Mesh has no collision sphere list, making static", "SMLNITRO"},
        {"managed, outside",         8, 0x400,  1, false, 1, "", 1, 0, 0, "Dynamic object is not in world, making static"},
        {"managed scenery",          0, 0x400,  1, true,  1, "", 1, 0, 0, "Dynamic object is not in world, making static"},
        {"managed kinematic",        1, 0x400,  1, true,  1, "", 2, 1, 0x400, ""},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh3d_t* meshes[] = {nullptr, ball, plain, (Mesh3d_t*)(void*)s_notAMesh};
        WorldInstance_t* in = new (lowmem_Alloc(sizeof(WorldInstance_t)))
            WorldInstance_t(Instance(c.id, c.flags, meshes[c.mesh], c.inside)); // kept: objects point at it
        if (c.coll)
        {
            WorldObjectCollision_t* rec =
                new (lowmem_Alloc(sizeof(WorldObjectCollision_t))) WorldObjectCollision_t{0, 255, 255, {}, 0};
            // Copies eight letters and no terminator; the record was zeroed when made, so the byte
            // after them ends the name.
            memcpy(rec->szObjectId, c.coll, 8);
            in->pObjectCollision = rec;
        }
        // Taken anew for each row, because what earlier rows placed stays in the lists.
        const unsigned objects = Worldob_List.nCount, records = actsys_SectList[2].InstanceList.nCount;
        const int powerups = powerup_numPUP;
        RecordedCalls.clear();
        TerrPrinted.clear();
        EXPECT_EQ(c.result, terrain_LoadInstance(in, 0));
        EXPECT_EQ(c.endId, in->id);
        EXPECT_EQ(c.endFlags, in->flags);
        EXPECT_EQ(objects + (c.to == 1), Worldob_List.nCount);
        EXPECT_EQ(records + (c.to == 2), actsys_SectList[2].InstanceList.nCount);
        if (c.call[0])
        {
            EXPECT_NE(RecordedCalls.end(), std::find(RecordedCalls.begin(), RecordedCalls.end(), c.call));
        }
        if (c.printed[0])
        {
            EXPECT_TRUE(TerrWasPrinted(c.printed));
        }
        // A placed power-up is listed for the racers' pick-ups.
        EXPECT_EQ(powerups + (c.endId == 2 && c.to == 1), powerup_numPUP);
        if (c.to == 1)
        {
            WorldOb_t* ob = LastObject();
            EXPECT_EQ(in, ob->pInstance);
            EXPECT_EQ(in->mesh, ob->pMesh);
            EXPECT_EQ(in->pos.p[0], ob->Orient.Pos.p[0]);
            // The functions come from the table row of the final type, so an instance made static
            // gets those of type 0 and not of the type it came with.
            EXPECT_EQ(terrain_WobTable[in->id].pWorkFcn, ob->pWorkFcn);
            EXPECT_EQ(terrain_WobTable[in->id].pDrawFcn, ob->pDrawFcn);
            if (c.id == TERRAIN_TYPE_PUDDLE)
            {
                EXPECT_NE(nullptr, ob->pUserObject) << "the object became a puddle";
                EXPECT_TRUE(ob->nFlags & WORLDOB_FLAG_NO_DRAW) << "drawn from its sectors' puddle lists";
            }
        }
        if (c.to == 2)
        {
            const ActsysHeader_t* h =
                (const ActsysHeader_t*)linklist_GetTail(&actsys_SectList[2].InstanceList);
            EXPECT_EQ(in, h->pInstance);
            EXPECT_EQ(2, h->nSector);
        }
    }
}

TEST_F(Terrain, KinematicAndDestructibleInstancesComeUnderTheActivation)
{
    Start(TerrArchive());
    Attach();
    // Types 1 and 7 carry no 0x400 flag here. In the table above terrain_LoadInstance refuses an
    // unmanaged type 1, but terrain_LoadObjects adds the flag, so both become activation records;
    // type 3 goes into the world.
    WorldInstance_t placed[3] = {Instance(1, 0, ball), Instance(7, 0, ball), Instance(3, 0, ball)};
    placed[0].args2 = 0xFFFF;
    placed[1].args2 = 0x0123;
    WorldInstance_t* saved = World_pInstances;
    const uint32_t savedCount = World_nInstances;
    // The world's array is swapped for the local one so that the load sees just these three. It
    // goes back at once, since the detach in TearDown must find the world's own data.
    World_pInstances = placed, World_nInstances = 3;
    const unsigned records = actsys_SectList[2].InstanceList.nCount, objects = Worldob_List.nCount;
    terrain_LoadObjects(0);
    World_pInstances = saved, World_nInstances = savedCount;
    // Both values fit keeping the low ten bits and setting 0x2000: 0xFFFF gives 0x3FF and so
    // 0x23FF, and 0x0123 gives 0x2123.
    EXPECT_EQ(0x2000 | 0x3FF, placed[0].args2);
    EXPECT_EQ(0x2123, placed[1].args2);
    EXPECT_EQ(0x400, placed[0].flags);
    EXPECT_EQ(0x400, placed[1].flags);
    EXPECT_EQ(0, placed[2].flags) << "a card stays a world object";
    EXPECT_EQ(records + 2, actsys_SectList[2].InstanceList.nCount);
    EXPECT_EQ(objects + 1, Worldob_List.nCount);
    EXPECT_TRUE(RecordedCalls.empty());
    EXPECT_EQ(nullptr, LastObject()->pUserObject) << "a card whose texture is no 2-D animation's stays plain";
}

TEST_F(Terrain, RigidBodiesFromTheBoundAndMassAndNoneWhenMemoryIsShort)
{
    Start(TerrArchive());
    Attach();
    WorldInstance_t body = Instance(0, 0x8, ball);
    body.mass = 250;
    body.scale = 2;
    ASSERT_EQ(1, terrain_LoadInstance(&body, 0));
    WorldOb_t* ob = LastObject();
    ASSERT_NE(nullptr, ob->pMotion);
    EXPECT_FLOAT_EQ(250, ob->pMotion->fMass);
    EXPECT_FLOAT_EQ(-200, ob->pMotion->fGravity);
    // The body points at the object's own Orient rather than holding a copy, so the two cannot
    // drift apart.
    EXPECT_EQ(&ob->Orient, ob->pMotion->pOrient);
    EXPECT_EQ(0u, ob->nFlags & WORLDOB_FLAG_NO_BODY);

    // Room for the object but not its body: the object stands without one.
    void* mark = sysmem_StartFrame();
    // Uses up the arena until one WorldOb_t and 16 bytes remain, enough for the object but not for
    // its body.
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize() - (unsigned)sizeof(WorldOb_t) - 16));
    WorldInstance_t noBody = Instance(0, 0x8, ball);
    EXPECT_EQ(1, terrain_LoadInstance(&noBody, 0));
    EXPECT_EQ(&noBody, LastObject()->pInstance);
    EXPECT_EQ(nullptr, LastObject()->pMotion);
    EXPECT_NE(0u, LastObject()->nFlags & WORLDOB_FLAG_NO_BODY);
    // No room for the object: the instance is skipped.
    ASSERT_NE(nullptr, sysmem_fSafeAlloc(sysmem_GetSize() - 8));
    WorldInstance_t skipped = Instance(0, 0, ball);
    EXPECT_EQ(0, terrain_LoadInstance(&skipped, 0));
    // The object without a body lives in the frame released next, and the skipped instance added
    // nothing after it, so it is still the tail. It must leave the list before its memory goes, or
    // the list would keep a dangling entry.
    worldob_Delete(LastObject());
    sysmem_fReleaseFrame(mark);
}

TEST_F(Terrain, AnObjectWhoseCollisionFailsStaysOutOfTheWorld)
{
    Start(TerrArchive());
    Attach();
    // A barrel needs a rigid body to collide: without one its collision fails and it stays out.
    WorldObjectCollision_t barrel = {0, 255, 255, {'B', 'A', 'R', 'R', 'E', 'L', '_', '_', 0}, 0};
    WorldInstance_t in = Instance(0, 0x4, ball);
    in.pObjectCollision = &barrel;
    const unsigned objects = Worldob_List.nCount;
    // Returns 1 although the object is not kept, so the unchanged list count below is the real
    // check.
    EXPECT_EQ(1, terrain_LoadInstance(&in, 0));
    EXPECT_EQ(objects, Worldob_List.nCount);
    // With its body it stands in the world, at rest until something hits it.
    WorldInstance_t withBody = Instance(0, 0x4 | 0x8, ball);
    withBody.pObjectCollision = &barrel;
    EXPECT_EQ(1, terrain_LoadInstance(&withBody, 0));
    ASSERT_EQ(objects + 1, Worldob_List.nCount);
    WorldOb_t* ob = LastObject();
    ASSERT_NE(nullptr, ob->pWorldColl);
    EXPECT_NE(0u, ob->nFlags & WORLDOB_FLAG_AT_REST);
    EXPECT_EQ(0, ob->pWorldColl->nFlags & WORLDCOLL_FLAG_TERRAIN) << "a resting object meets no terrain";
    // Its instance and collision record are locals of this test, so the object goes while they
    // still exist.
    worldob_Delete(ob);
}

TEST_F(Terrain, WaterfallsOnlyFromRecordsOfKindZero)
{
    Start(TerrArchive());
    Attach();
    // Lays out a waterfall record as the loader reads it: eleven four-byte fields, 44 bytes.
    struct Record
    {
        uint32_t kind, spare;
        float pos[3], width, height, dir[3];
        uint32_t type;
    };
    static_assert(sizeof(Record) == TERRAIN_WATERFALL_SIZE, "a waterfall record");
    // Every record has its own width and height, so the result shows which were used; the middle
    // one is of kind 1 and must be passed over.
    Record records[3] = {{0, 0, {1, 2, 3}, 10, 20, {0, 0, 1}, 4},
                         {1, 0, {1, 2, 3}, 30, 40, {0, 0, 1}, 2},
                         {0, 0, {4, 5, 6}, 5, 6, {1, 0, 0}, 1}};
    void* saved = World_pWaterfalls;
    const uint32_t savedCount = World_nWaterfalls;
    World_pWaterfalls = records, World_nWaterfalls = 3;
    // Empties the table first, so that the waterfalls found later come from these records.
    waterfall_DeleteAll();
    terrain_LoadWaterfalls();
    World_pWaterfalls = saved, World_nWaterfalls = savedCount;
    std::vector<std::string> made;
    for (const Waterfall_t& wf : Waterfall_aTable)
        if (wf.bInUse)
            made.push_back(std::to_string((int)wf.fWidth) + "," + std::to_string((int)wf.fHeight) + "," +
                           std::to_string(wf.nFlags));
    // The table is read in slot order, so this also checks that the records keep their order: 10
    // by 20, then 5 by 6, and no 30 by 40. The record's type arrives in nFlags.
    EXPECT_EQ((std::vector<std::string>{"10,20,4", "5,6,1"}), made);
}

TEST_F(Terrain, StartsPlaceTheRacerOnlyOnStartsTheTrackHas)
{
    Start(TerrArchive());
    WorldOb_t ob;
    worldob_Init(&ob);
    Racer_t racer = {};
    racer.pWorldOb = &ob;
    // No Attach has run yet, so the call must print its message and leave the zeroed racer without
    // a sector.
    terrain_SetStartPositions(&racer, 0);
    EXPECT_TRUE(TerrWasPrinted("NO TRACK LOADED"));
    EXPECT_EQ(nullptr, racer.pPlaceSector);

    Attach();
    const WorldBlock_t* b = World_pWorld;
    // 256 + 3 shows that the low byte alone picks the start: 259 & 0xFF is 3.
    for (int n : {5, 15, 256 + 3})
    {
        const WorldStart_t& s = b->aStart[n & 0xFF];
        terrain_SetStartPositions(&racer, n);
        EXPECT_EQ(&World_pSectors[s.nSector], racer.pPlaceSector) << n;
        EXPECT_EQ(0, memcmp(&s.Pos, &ob.Orient.Pos, sizeof s.Pos)) << n;
        Orient_t turned;
        orient_BuildRotYXZ(&turned, s.nYaw, 0, 0);
        EXPECT_EQ(0, memcmp(&turned.Rot, &ob.Orient.Rot, sizeof turned.Rot)) << n;
    }
    // Beyond the track's starts nothing moves.
    const Vec3_t before = ob.Orient.Pos;
    WorldSector_t* sector = racer.pPlaceSector;
    // The starts count from 0, so nStarts is the first number past the last one.
    terrain_SetStartPositions(&racer, (int)b->nStarts);
    EXPECT_EQ(0, memcmp(&before, &ob.Orient.Pos, sizeof before));
    EXPECT_EQ(sector, racer.pPlaceSector);
}

TEST_F(Terrain, WaterTexturesOfTheTrackLetterGoToTheWaterfalls)
{
    r2gen::Archive a;
    auto texels =
        r2gen::Texels('T', 8, 8, GR_TEXFMT_RGB_565, [](uint32_t, uint32_t, uint32_t) { return 0x1234u; });
    // Chosen for their gaps: the M set lacks W22, the L set has W22 and no sheet, and W23 is a
    // name the loader must not ask for.
    for (const char* name : {"TMTWATR_W20", "TMTWATR_W21", "TMTWATR_W03", "TMTWATR_W23", "TLTWATR_W22"})
        a.texture(name, 8, 8, GR_TEXFMT_RGB_565, texels);
    Start(a);
    // The defaults a new waterfall takes: sheet, left and right edge (the sheet's when missing), mist.
    auto defaults = []()
    {
        const Vec3_t pos = {{0, 10, 0}}, dir = {{0, 0, 1}};
        // Reads the defaults through a new waterfall's apTex. It is deleted again once the names
        // are copied, so repeated calls do not fill the table.
        Waterfall_t* wf = waterfall_InitInstance(&pos, 20.0f, 10.0f, &dir, 0);
        std::vector<std::string> names;
        for (TexDef_t* t : wf->apTex)
            names.push_back(t ? std::string(t->szObName, 11) : "");
        waterfall_Delete(wf);
        return names;
    };
    tracks_LoadWaterTextures(9); // Tunnel Vision mirrored: letter M
    // In order: sheet W20, left edge W21, right edge W22, which is missing and so falls back to
    // the sheet, then mist W03.
    EXPECT_EQ((std::vector<std::string>{"TMTWATR_W20", "TMTWATR_W21", "TMTWATR_W20", "TMTWATR_W03"}),
              defaults());
    // This set has an edge texture but no sheet. The edge is still loaded, as checked below, yet
    // all four defaults are cleared, so nothing of the previous track's set is left in use.
    tracks_LoadWaterTextures(17); // no sheet: no defaults at all
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), defaults());
    // Sets the defaults again first; otherwise they would be empty already and the next call could
    // not show that it leaves them alone.
    tracks_LoadWaterTextures(9);
    tracks_LoadWaterTextures(RACE_NUM_TRACKS); // no such track: the defaults stay
    EXPECT_EQ("TMTWATR_W20", defaults()[0]);
    // Each on both texture units of the two-unit board.
    const TexDef_t* t = (const TexDef_t*)obsys_FindObjectInMemory("TMTWATR_W21");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(TMEM_TWINS, t->nTmuLoadIndex);
    EXPECT_NE(nullptr, obsys_FindObjectInMemory("TLTWATR_W22"));
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("TMTWATR_W23")) << "the four are W20, W21, W22 and W03";
}
} // namespace
