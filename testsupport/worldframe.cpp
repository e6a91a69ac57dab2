// The world frame harness: engine start-up on the software board, the archive built and loaded, frames drawn.
#include "testsupport/worldframe.h"

#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "tools/r2build.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xmath.h"

#include <cmath>
#include <stdexcept>

namespace worldframe
{
namespace
{
// The standard conversions for every object type of the first track.
// clang-format off
const WobTableEntry_t kTable[] = {
    // flags work     draw     init     inst -> immd           immd -> dynamic        dynamic -> immd        release
    { 0,    nullptr, nullptr, nullptr, actsys_instToImmdFunc, actsys_immdToDWOBFunc, actsys_dwobToImmdFunc, nullptr },
};
// clang-format on
constexpr unsigned kArenaBytes = 8u << 20;
} // namespace

// Only the fields below are set; the rest keep the defaults of worldgen::World, so changing those
// defaults changes this track too.
worldgen::World FirstTrack()
{
    worldgen::World w;
    w.sectors = 8;
    w.width = 40;
    w.wallHeight = 10;
    w.floorRows = 8, w.floorColumns = 4;
    w.red = 0.45f, w.green = 0.5f, w.blue = 0.3f; // olive ground
    w.wallColour = {0.6f, 0.25f, 0.2f};           // brick-red walls
    w.fogEdge = 1;
    w.fenceSectors = 3;
    w.lightSector = 1, w.lightAt = 0.15f, w.lightLateral = -0.2f, w.lightHeight = 4, w.lightRadius = 36;
    w.crateSector = 1, w.crateAt = 0.3f, w.crateLateral = 0.05f;
    w.glassSector = 1, w.glassAt = 0.55f;
    return w;
}

void AddBuiltSky(r2gen::Archive& a)
{
    r2gen::SideFiles files;
    // The builder also fills a set of side files, which is dropped on return; only the archive
    // entries are kept.
    r2gen::BuildEntries(r2gen::ReadDescription(buildpaths_Source("tools/data/sky.r2d")), a, files);
}

Scene::Scene(const worldgen::World& w, const std::function<void(r2gen::Archive&)>& more)
    : world(w), m_arena(kArenaBytes)
{
    // Failures throw, so a Scene that exists is fully loaded and needs no ready check by its user.
    if (!enginerig_Start(m_arena))
        throw std::runtime_error("the board did not open");
    world_ModuleInit();
    worldob_ModuleInit();
    worldlt_ModuleInit();
    viewport_InitToFullScreen(55000.0f, 0x38E3);
    glcount_Set(10);

    r2gen::Archive a;
    layout = worldgen::Write(a, "HWORLD___00", world);
    // The extra objects go in after the world and before the archive is written; anything added to
    // a later would not reach the file.
    if (more)
        more(a);
    a.write(m_root.host("c", "WORLD.R2"));
    if (r2file_OpenForRead("c:\\world.r2") != 0)
        throw std::runtime_error("the archive did not open");
    block = (WorldBlock_t*)obsys_Load("HWORLD___00");
    if (!block || !world_Attach(block))
        throw std::runtime_error("the world did not load");
    // The sector count comes from the attached world, so this must follow world_Attach. The table
    // has one entry, hence the 1.
    actsys_ModuleInit((int)World_nSectors, kTable, 1);
    for (uint32_t k = 0; k < World_nSectors; k++)
        for (uint32_t i = 0; i < World_pSectors[k].instance_count; i++)
        {
            WorldInstance_t* in = &World_pSectors[k].instances[i];
            // An instance with at least one of the crate flag bits is turned into an activation
            // record filed under its own sector k; the others are not handed to the activation
            // system.
            if (in->flags & worldgen::kCrateInstanceFlags)
                actsys_Add(actsys_instToImmdFunc(in), (int)k);
        }
    mesh3d_SetAmbientLight(0.7f, 0.7f, 0.7f, 1.0f);
    mesh3d_SetAmbientLight2(0, 0, 0, 0);
    mesh3d_SetWhiteSat(0);
    // This reads block, so it needs the loaded world; it leaves cam and eye set, and Frame can be
    // called without a Look first.
    AtStart(13);
}

Scene::~Scene()
{
    // Teardown runs from the users to what they use: the world objects and the world go while
    // block is still loaded, then the archive, the loaded objects and the board.
    worldob_Free();
    world_Deattach();
    r2file_Close();
    obsys_Reset();
    init3dfx_Shutdown();
    glidesim_Reset();
}

void Scene::Look(const Vec3_t& from, const Vec3_t& target)
{
    eye = from;
    Vec3_t up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);
}

void Scene::AtStart(int start, float height)
{
    const WorldStart_t& s = block->aStart[start];
    // A turn is 65536 yaw units: yaw 0 looks along +z, and 16384 is a quarter turn, which looks
    // along +x.
    const float a = (float)s.nYaw * (2.0f * 3.14159265f / 65536.0f);
    Vec3_t from = {{s.Pos.p[0], height, s.Pos.p[2]}};
    // The target is 100 ft ahead and 4 ft below the eye, a downward tilt of about 2.3 degrees.
    // height is used as the world y itself; the start record's own y is not added.
    Vec3_t to = {{from.p[0] + 100.0f * std::sin(a), height - 4.0f, from.p[2] + 100.0f * std::cos(a)}};
    Look(from, to);
}

WorldSector_t* Scene::CameraSector() const
{
    return world_FindSectorContainingPoint(NULL, eye.p[0], eye.p[2]);
}

void Scene::Frame(bool fog)
{
    glcount_Advance(1, 0);
    xfm_InitStack(&cam);
    mesh3d_BeginXLucent();
    light_ResetVertexHeap();
    light_GenerateMotifs();
    WorldSector_t* sector = CameraSector();
    actsys_PerFrameStart();
    actsys_ViewerInSector(sector, kViewerBits);
    actsys_Work();
    // A background replaces the clear altogether, so it has to cover the whole picture or the
    // buffer's old pixels stay.
    if (background)
        background();
    else
        gutil_ClearFrameBuffer3(kSky[0], kSky[1], kSky[2]);
    if (fog)
        world_SetFog(sector, eye.p[0], eye.p[2]);
    else
        fog_Enable(0);
    // The fog state outlasts a frame, which is why the branch above turns it off explicitly
    // instead of just not setting it.
    worldob_TransformAllObjectLights();
    world_DrawSectorViewDir(sector, 0);
    mesh3d_EndXLucent();
    if (overlay)
        overlay();
    grBufferSwap(0);
}

std::vector<uint16_t> Scene::Picture()
{
    std::vector<uint16_t> p;
    p.reserve((size_t)kWidth * kHeight);
    // Rows are the outer loop, so pixel (x, y) lands at index y * 512 + x, the layout
    // truckscene::Scene::Changed indexes by.
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            p.push_back(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y));
    return p;
}

std::array<int, 3> Scene::Pixel(int x, int y)
{
    FxU16 v = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y);
    // Each 565 field is scaled by its own maximum, 31 or 63, so a full field gives exactly 255.
    // Division rounds down: a green field of 35 gives 141.
    return {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
}

std::array<float, 2> Scene::Screen(const Vec3_t& world)
{
    Vec3_t camera, screen;
    // The projection uses the transform stack as the last Look or Frame left it, not a camera of
    // its own.
    gutil_TransformWorldPointToCamera(&camera, &world);
    gutil_TransformCameraPointToScreen(&screen, &camera);
    return {screen.p[0], screen.p[1]};
}

ActsysHeader_t* Scene::Crate() const
{
    for (uint32_t k = 0; k < World_nSectors; k++)
    {
        ActsysSector_t* s = &actsys_SectList[k];
        // A crate's record can be in either list, depending on whether it is live, so both are
        // searched. The first record found is returned, which is the crate as long as the world
        // has only one.
        for (LinkRoot_t* list : {&s->InstanceList, &s->DynamicList})
            if (list->nCount)
                return (ActsysHeader_t*)linklist_GetHead(list);
    }
    return nullptr;
}
} // namespace worldframe
