// Tests of a computer truck's burning wreck drawn on a generated track.
//
// A computer truck's burning wreck on a generated track of the demo archive, drawn through the engine on the
// software board: its lasting flame and smoke from the block's wreck cards and the parts it threw tumbling
// round it, kept as a picture.
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/tests/track_fixture.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/worldframe.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kWreckParts = 12;
constexpr int kWreckFrames = 30;

// One frame from the camera: the track's sky and world from the sector, then (when asked) the particles'
// step, which draws them among the translucent triangles.
void WreckFrame(XfmCamera_t& cam, WorldSector_t* sector, bool particles)
{
    glcount_Advance(1, 0);
    xfm_InitStack(&cam);
    mesh3d_BeginXLucent();
    light_ResetVertexHeap();
    light_GenerateMotifs();
    actsys_PerFrameStart();
    actsys_ViewerInSector(sector, worldframe::kViewerBits);
    actsys_Work();
    fog_Enable(0);
    nusky_Draw();
    worldob_TransformAllObjectLights();
    world_DrawSectorViewDir(sector, 0);
    if (particles)
        particle_Work();
    mesh3d_EndXLucent();
    particle_FreeVertices();
    grBufferSwap(0);
}

// Pixels within half of (x, y) that differ between two pictures (rows counted up, as the board does).
int WreckChanged(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x, int y, int half)
{
    int n = 0;
    for (int yy = y - half; yy <= y + half; yy++)
        for (int xx = x - half; xx <= x + half; xx++)
            if (xx >= 0 && yy >= 0 && xx < worldframe::kWidth && yy < worldframe::kHeight)
                n += a[(size_t)yy * worldframe::kWidth + (size_t)xx] !=
                     b[(size_t)yy * worldframe::kWidth + (size_t)xx];
    return n;
}

// Pixels within half of (x, y) of a fire's colour: red well over blue.
int WreckFiery(int x, int y, int half)
{
    int n = 0;
    for (int yy = y - half; yy <= y + half; yy++)
        for (int xx = x - half; xx <= x + half; xx++)
            if (xx >= 0 && yy >= 0 && xx < worldframe::kWidth && yy < worldframe::kHeight)
            {
                const std::array<int, 3> c = worldframe::Scene::Pixel(xx, yy);
                n += c[0] > 120 && c[0] > c[2] + 60;
            }
    return n;
}

TEST(WreckFrame, ABurningWreckSmokesAndFlamesAmongThePartsItThrew)
{
    DemoTracks rig;
    TrackRig::LaunchResets();
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    ASSERT_EQ(1, terrain_Attach(0));
    aixplode_Reset(); // the part pool and meshes, as the race launch's resets do
    ASSERT_TRUE(aixplode_PartsInfo[0].pMesh) << "the part meshes are in the archive";

    // The wreck where the front starts are, turned as they are.
    const WorldStart_t& start = World_pWorld->aStart[0];
    WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, start.Pos.p[0], start.Pos.p[2]);
    ASSERT_NE(nullptr, sector);
    Mesh3d_t* wreckMesh = (Mesh3d_t*)obsys_Load("GVVRUMBLRD0");
    ASSERT_NE(nullptr, wreckMesh);
    Racer_t racer{};
    WorldOb_t truck{};
    PhysicsCar_t car{};
    WorldOb_t& wreck = racer.Ai.Wreck;
    worldob_InitMesh(&wreck, wreckMesh);
    orient_BuildRotY(&wreck.Orient, (int)start.nYaw);
    wreck.Orient.Pos = start.Pos;
    wreck.Tws.pCenterSector = sector;
    worldob_UpdateTrackingWorldSphere(&wreck, 1);
    ASSERT_EQ(1, worldob_Add(&wreck, sector));
    truck.Orient = wreck.Orient; // the truck is gone; the parts fly from where it was
    truck.Tws.pCenterSector = sector;
    racer.pWorldOb = &truck;
    racer.pCar = &car;
    racer.nWobId = 0; // the first layout

    // From the side and a little behind, above a truck's cab, looking at the wreck.
    const Vec3_t at = {{start.Pos.p[0], start.Pos.p[1] + 6.0f, start.Pos.p[2]}};
    const Vec3_t eye = {{at.p[0] + 30.0f, at.p[1] + 10.0f, at.p[2] - 25.0f}}, up = {{0, 1, 0}};
    XfmCamera_t cam{};
    xfm_BuildLookat(&cam.Xfm, &eye, &at, &up);
    mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
    WorldSector_t* eyeSector = world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2]);
    WreckFrame(cam, eyeSector ? eyeSector : sector, false);
    const std::vector<uint16_t> bare = worldframe::Scene::Picture();

    // The explosion: the parts thrown, then caught in mid-flight in a ring round the wreck; its emitters set
    // up on the placed wreck.
    ASSERT_EQ(kWreckParts, aixplode_SpewParts(kWreckParts, &racer));
    std::vector<Vec3_t> partAt;
    int k = 0;
    for (AixplodePart_t* p = (AixplodePart_t*)linklist_GetHead(&aixplode_activeParts); p;
         p = (AixplodePart_t*)linklist_GetNext(&aixplode_activeParts, p), k++)
    {
        const float a = 6.2831853f * (float)k / kWreckParts;
        orient_BuildRotYXZ(&p->Wob.Orient, 5461 * k, 9000 * k, 3000 * k);
        p->Wob.Orient.Pos = Vec3_t{{start.Pos.p[0] + (9.0f + (float)(k % 3) * 4.0f) * std::cos(a),
                                    start.Pos.p[1] + 3.0f + (float)(k % 4) * 3.0f,
                                    start.Pos.p[2] + (9.0f + (float)(k % 3) * 4.0f) * std::sin(a)}};
        worldob_UpdateTrackingWorldSphere(&p->Wob, 1);
        partAt.push_back(p->Wob.Orient.Pos);
    }
    racer.Ai.nExplodePhase = AIXPLODE_EXPLODED;
    ASSERT_EQ(0, aixplode_emittersInit(&racer));
    for (int f = 0; f < kWreckFrames; f++)
        WreckFrame(cam, eyeSector ? eyeSector : sector, true);
    const std::vector<uint16_t> burning = worldframe::Scene::Picture();
    const std::string dir = ::testing::TempDir() + "trelvane_wrecks";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(0, glidesim_WritePng((dir + "/burning_wreck.png").c_str()));

    EXPECT_EQ(AIXPLODE_FLAME_LIT, racer.Ai.nExplodePhase) << "its flame was lit";
    EXPECT_GT(particle_CountLive(), 10u) << "smoke and flame";
    // The flame stands over the wreck's burning row, five feet up.
    const AixplodeEmitterRow_t* row = &aixplode_trucksEmmiterInfo[0].pRows[2];
    Vec3_t flame;
    orient_TransformModelPointToWorldspace(&flame, &row->Pos, &wreck.Orient);
    flame.p[1] += 5.0f;
    const std::array<float, 2> f = worldframe::Scene::Screen(flame);
    EXPECT_GT(WreckFiery((int)f[0], (int)f[1], 12), 20) << "fire over the wreck";
    EXPECT_GT(WreckChanged(bare, burning, (int)f[0], (int)f[1] + 20, 12), 50) << "smoke above it";
    int seen = 0;
    for (const Vec3_t& p : partAt)
    {
        const std::array<float, 2> s = worldframe::Scene::Screen(p);
        seen += WreckChanged(bare, burning, (int)s[0], (int)s[1], 3) > 10;
    }
    EXPECT_GE(seen, kWreckParts / 2) << "the parts are seen round it";

    // The parts go back to the pool and the module lets go of the pool and meshes before their memory does.
    Gameloop_nFrameCounter += AIXPLODE_PART_LIFE + 1;
    aixplode_Work();
    EXPECT_EQ(0, aixplode_CountParts());
    for (AixplodePartInfo_t& info : aixplode_PartsInfo)
        info.pMesh = nullptr;
    aixplode_partsBlock = nullptr;
    particle_Reset();
    worldob_Delete(&wreck);
    terrain_Done();
    obsys_ReleaseFrame(objects);
    sysmem_fReleaseFrame(system);
}
} // namespace
