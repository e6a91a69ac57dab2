// A test fixture for the track attach.
//
// Test fixture for the track attach: the engine's drawing modules on a fresh software board, the world and
// world-object modules, the game modules the attach calls, an archive written by the writer in a temporary
// root, and the calls of the stand-ins recorded.
#pragma once

#include "platform/sys/lowmem.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/race/racecam.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/race/race.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/powerup.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/trucks.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/call_order.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/particle.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xfm.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class TrackRig
{
  public:
    static constexpr unsigned kArenaBytes = 16u << 20;

    // Everything started and the archive written and opened, as at a game start; then the launch's resets.
    void Start(const r2gen::Archive& archive, const r2gen::WriteOptions& options = {})
    {
        archive.write(root.host("c", "TRACKS.R2"), options);
        Open();
    }
    // The same with an archive file already written (such as the build's demo archive), copied in.
    void StartFile(const std::string& path)
    {
        std::filesystem::copy_file(path, root.host("c", "TRACKS.R2"),
                                   std::filesystem::copy_options::overwrite_existing);
        Open();
    }

    // Everything started and the archive in the root opened; the launch's resets.
    void Open()
    {
        m_arena.assign(kArenaBytes, 0);
        ASSERT_TRUE(enginerig_Start(m_arena));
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
        // race control, the race cameras and the demo camera hand the track their calls
        race_ModuleInit();
        racecam_ModuleInit();
        democam_ModuleInit();
        ASSERT_EQ(0, r2file_OpenForRead("c:\\tracks.r2"));
        LaunchResets();
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
    }

    void Stop()
    {
        Calltrace_pHook = nullptr;
        terrain_Done();
        r2file_Close();
        obsys_Reset();
        Obsys_Hooks = ObsysHooks_t{};
        init3dfx_Shutdown();
        glidesim_Reset();
    }

    // The resets of the modules the attach uses, which the race launch runs before it attaches a track.
    static void LaunchResets()
    {
        genanim_Reset(); // the animated objects listed by the last attach are gone with it
        surface_Reset();
        gamecoll_Reset();
        nusky_Reset();
        camera_Reset();
        trucks_Reset();
        tracks_Reset();
        terrain_Reset();
    }

    // The attached world from the eye as the camera draws it, unswapped: the track's sky, its fog (or none),
    // the world from the eye's sector with its activation for a viewer there (bit 1), the translucent last.
    static void DrawWorld(XfmCamera_t& cam, const Vec3_t& eye, bool fog)
    {
        xfm_InitStack(&cam);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        light_GenerateMotifs();
        WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2]);
        actsys_PerFrameStart();
        actsys_ViewerInSector(sector, 1);
        actsys_Work();
        fog_Enable(0);
        nusky_Draw();
        if (fog)
            world_SetFog(sector, eye.p[0], eye.p[2]);
        worldob_TransformAllObjectLights();
        world_DrawSectorViewDir(sector, 0);
        mesh3d_EndXLucent();
    }

    TempRoot root;

  private:
    LowVector<unsigned char> m_arena;
};

// The build's demo archive started for one test, the particles' module with it as at the game's start; at
// the end (also after a failed assertion) stopped, and the power-ups of the last track attached forgotten,
// since their records lay in the memory the detach gave back.
class DemoTracks : public TrackRig
{
  public:
    DemoTracks()
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
        particle_ModuleInit();
    }
    ~DemoTracks()
    {
        particle_Reset();
        Stop();
        powerup_Reset();
    }
    DemoTracks(const DemoTracks&) = delete;
    DemoTracks& operator=(const DemoTracks&) = delete;
};

// The attached world's objects of one kind (their user id), in the world list's order.
inline std::vector<WorldOb_t*> WorldObsOfKind(uint32_t nUserId)
{
    std::vector<WorldOb_t*> found;
    for (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List); ob;
         ob = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob))
        if (ob->nUserId == nUserId)
            found.push_back(ob);
    return found;
}

// The attached world's objects of one kind standing in the lap line's sector (sector 0), where the tracks
// keep their lap line's own set; the stations along the lap hold more of most kinds.
inline std::vector<WorldOb_t*> LapLineObsOfKind(uint32_t nUserId)
{
    std::vector<WorldOb_t*> found;
    for (WorldOb_t* ob : WorldObsOfKind(nUserId))
        if (World_pSectors && world_FindSectorContainingPoint(nullptr, ob->Orient.Pos.p[0],
                                                              ob->Orient.Pos.p[2]) == World_pSectors)
            found.push_back(ob);
    return found;
}
