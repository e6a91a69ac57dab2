// Trucks on a generated track of the demo archive drawn through the engine as the racers draw them.
#include "testsupport/truckscene.h"

#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/damage.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/truckpup.h"
#include "gamecore/track/trucks.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/viewport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace truckscene
{
namespace
{
// Starts the engine on the software board over a demo archive copied into a temporary root,
// attaches one track, then loads, poses and draws trucks on it. The constructor sets m_ready as
// its last step, and AddTruck loads nothing until then. Pose only stores wheel values in a Truck;
// DrawTruck reads them back at every draw, so a pose holds until the next one. Frame draws the
// world and the trucks through the cam and eye that Look sets together.
constexpr unsigned kArenaBytes = 24u << 20;
// A full turn is 65536 units, so 7281 is about 40 degrees; half lock gives 3640 units, about 20
// degrees.
constexpr float kSteerAngle = 7281.0f; // 16-bit angle units at full lock, as the racers turn the wheels
constexpr std::array<int, 3> kSky = {90, 140, 220};
} // namespace

Scene::Scene(int track) : m_arena(kArenaBytes)
{
    std::error_code ec;
    // The engine opens the archive by its drive path below, so the copy has to stand under the
    // root's c folder first. With ec a failed copy is reported through Ready() rather than thrown.
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), m_root.host("c", "PZ3.R2"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    // An early return still completes the construction: the object exists with m_ready false, and
    // its destructor will run.
    if (ec || !enginerig_Start(m_arena))
        return;
    world_ModuleInit();
    worldob_ModuleInit();
    worldlt_ModuleInit();
    motion_ModuleInit();
    tripwire_ModuleInit();
    surface_ModuleInit();
    nusky_ModuleInit();
    camera_ModuleInit();
    trucks_ModuleInit();
    tracks_ModuleInit();
    terrain_ModuleInit();
    race_ModuleInit();
    racecam_ModuleInit();
    democam_ModuleInit();
    tranim_ModuleInit();
    powerup_ModuleInit();
    genanim_ModuleInit();
    viewport_InitToFullScreen(55000.0f, 0x38E3);
    glcount_Set(10);
    // Success is 0 here, while terrain_Attach below answers 1 for success.
    if (r2file_OpenForRead("c:\\pz3.r2") != 0)
        return;
    surface_Reset();
    gamecoll_Reset();
    nusky_Reset();
    camera_Reset();
    trucks_Reset();
    tracks_Reset();
    terrain_Reset();
    powerup_Reset();
    if (terrain_Attach(track) != 1)
        return;
    mesh3d_SetAmbientLight(0.8f, 0.8f, 0.8f, 1.0f);
    mesh3d_SetAmbientLight2(0, 0, 0, 0);
    mesh3d_SetWhiteSat(0);
    m_ready = true;
}

Scene::~Scene()
{
    // This frees the Truck records only; anim, damage and timers are plain pointers that Truck
    // does not release itself.
    trucks.clear();
    genanim_Reset(); // the animated objects the attach listed go with the track
    terrain_Done();
    r2file_Close();
    obsys_Reset();
    init3dfx_Shutdown();
    glidesim_Reset();
}

Truck* Scene::AddTruck(int truck, int start)
{
    // m_ready ensures a track is attached before World_pWorld is read below, and the ranges keep
    // both table indexes inside their arrays.
    if (!m_ready || truck < 0 || truck >= TRUCKS_NUM_TRUCKS || start < 0 || start >= WORLD_MAX_STARTS)
        return nullptr;
    const TruckData_s& info = Trucks_aInfo[truck];
    // The tyre texture and its blurred companion first, as the racers find them in texture memory.
    obsys_Load(info.pszTireSwapTex);
    // Each truck gets its own heap block because the racer, car and world object are linked by
    // address below; those addresses must survive the vector growing.
    auto t = std::make_unique<Truck>();
    t->index = truck;
    if (!trucks_Init(truck, 0, &t->ob, 0) || !t->ob.pMesh)
        return nullptr;
    tranim_LoadTruckAnimData(truck, &t->anim, t->ob.pMesh);
    if (!t->anim)
        return nullptr;
    tranim_SetPhysicsInfo(t->anim, &t->wheels, t->ob.pMesh);
    damage_InitMeshDamage(t->ob.pMesh, &t->damage, 2);
    t->racer.nWobId = (uint8_t)truck;
    truckpup_InitGeneric(&t->racer, &t->timers);
    t->racer.pPowerUpVisuals = t->timers;
    t->racer.pCar = &t->car;
    t->racer.pAnim = t->anim;
    t->racer.pWorldOb = &t->ob;
    t->racer.nFlags = RACER_FLAG_HUMAN;
    // The truck is appended only at the end, so the present size is the index it will get: 0 for
    // the first one.
    t->racer.nSlot = (uint8_t)trucks.size();
    t->car.pControls = &t->controls;
    t->ob.pUserObject = &t->racer;
    // Standing at the start, the wheels' lowest points on its floor.
    const WorldStart_t& s = World_pWorld->aStart[start];
    // low is the lowest tyre point relative to the body's origin, at most 0. With axles at origin
    // height and radius 2.5 it is -2.5, so subtracting it below lifts the origin 2.5 above the
    // start. Wheels 0 and 1 take the first radius, 2 and 3 the second.
    float low = 0;
    for (int w = 0; w < 4; w++)
        low = std::min(low, t->wheels.aWheelPos[w].p[1] - t->wheels.afRadius[w < 2 ? 0 : 1]);
    orient_BuildRotY(&t->ob.Orient, s.nYaw);
    t->ob.Orient.Pos = s.Pos;
    t->ob.Orient.Pos.p[1] -= low;
    Pose(*t, {0, 0, 0, 0}, 0, 0);
    trucks.push_back(std::move(t));
    return trucks.back().get();
}

void Scene::Pose(Truck& t, const std::array<float, 4>& suspension, float steering, float spin)
{
    t.controls.fWheel = steering;
    for (int w = 0; w < 4; w++)
    {
        // Only the suspension and spin change; the roll angle DrawTruck passes on is nRollAngle,
        // which stays as it was.
        t.car.aTire[w].fSuspensionUnit = suspension[(size_t)w];
        t.car.aTire[w].fSpin = spin;
    }
}

void Scene::Look(const Vec3_t& from, const Vec3_t& target)
{
    // Frame looks up the sector to draw from by eye, so eye must change together with the camera
    // transform.
    eye = from;
    Vec3_t up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);
}

void Scene::DrawTruck(Truck& t)
{
    Mesh3d_t* mesh = mesh3d_DetermineLod(t.ob.pMesh, nullptr);
    tranim_InitFrameAnim(t.anim, mesh);
    Vec3_t hubs[4] = {};
    for (int w = 0; w < 4; w++)
    {
        // Only wheels 0 and 1 steer. The cast goes through int because a negative float cannot be
        // converted straight to an unsigned type; full lock the other way, -7281, wraps to 58255.
        const int steer = w < 2 ? (int)(uint16_t)(int)(t.controls.fWheel * kSteerAngle) : 0;
        tranim_SetWheelInfo(t.anim, w, t.car.aTire[w].fSuspensionUnit, steer,
                            (uint16_t)t.car.aTire[w].nRollAngle, mesh, &hubs[w], nullptr);
    }
    // The axles are set from the hub positions the loop has just filled in, so this has to follow
    // all four wheels.
    tranim_HandleAxles(t.anim, &hubs[0], &hubs[1], &hubs[2], &hubs[3], mesh);
    Xfm_t pose;
    xfm_Push(orient_BuildXfm(&pose, &t.ob.Orient));
    tranim_RenderTruck(t.anim, &t.ob, t.damage, 0);
    xfm_Pop();
}

void Scene::DrawTrucks()
{
    for (auto& t : trucks)
        DrawTruck(*t);
}

void Scene::Frame()
{
    glcount_Advance(1, 0);
    xfm_InitStack(&cam);
    mesh3d_BeginXLucent();
    light_ResetVertexHeap();
    light_GenerateMotifs();
    gutil_ClearFrameBuffer3(kSky[0], kSky[1], kSky[2]);
    worldob_CallAllWorkFcns(1);
    // The stack is set up again so that the lights and the world start from the camera, whatever
    // the work functions did to it.
    xfm_InitStack(&cam);
    worldob_TransformAllObjectLights();
    // With the eye outside every sector the world is skipped, and the trucks are drawn over the
    // clear colour alone.
    WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2]);
    if (sector)
        world_DrawSectorViewDir(sector, 0);
    DrawTrucks();
    mesh3d_EndXLucent();
    if (overlay)
        overlay();
    grBufferSwap(0);
}

int Scene::Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x0, int y0, int x1,
                   int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kHeight, y1); y++)
        for (int x = std::max(0, x0); x < std::min(kWidth, x1); x++)
        {
            const size_t i = (size_t)y * kWidth + (size_t)x;
            // The box is clipped to the screen, and a pixel that either picture is too short to
            // hold counts as unchanged, so two empty pictures give 0.
            n += i < a.size() && i < b.size() && a[i] != b[i];
        }
    return n;
}
} // namespace truckscene
