// A generated track's world frame drawn through the real engine, for tests and benchmarks.
//
// A world frame drawn through the real engine on the software 3D board: the generated track world of the
// first drawn frame (ground, walls, a fence with cut-outs, a fogged edge, a terrain light, a translucent
// panel and an activation-managed crate), loaded from an archive in a temporary root, and frames drawn from
// a camera the way the camera's world drawing does it. Shared by tests and benchmarks.
#pragma once

#include "platform/sys/lowmem.h"
#include "testsupport/temproot.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xfm.h"

#include <array>
#include <functional>
#include <vector>

namespace worldframe
{
constexpr int kWidth = 512, kHeight = 400;
constexpr std::array<int, 3> kSky = {90, 140, 220}; // the clear colour
constexpr uint16_t kViewerBits = 1;                 // activation bits the camera grants

// The first drawn track: an eight-sector loop with a fence along the first three sectors' outer side,
// fog at the trailing edge of sector 0, a terrain light, a translucent panel and the crate in sector 1.
worldgen::World FirstTrack();
// Adds the archive builder's sky objects (definitions, dome, clouds, suns and flares) to an archive.
void AddBuiltSky(r2gen::Archive& a);

// The engine and the board started, the world of w loaded from an archive and attached, its
// activation-managed instances filed for activation. more, when given, adds further objects to the archive.
class Scene : public LowAllocated
{
  public:
    explicit Scene(const worldgen::World& w, const std::function<void(r2gen::Archive&)>& more = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The eye at start record i of the block, looking along the start's heading, height feet up.
    void AtStart(int start, float height = 5);
    // The eye and a point it looks at.
    void Look(const Vec3_t& eye, const Vec3_t& target);
    // One frame: activation for the camera's sector, the clear (or the background), fog, object lights and
    // the world drawn from the camera's sector, the translucent triangles, the overlay, the swap. With fog
    // false the fog stays off.
    void Frame(bool fog = true);
    // The shown picture, one 565 word per pixel, top row first.
    static std::vector<uint16_t> Picture();
    // The colour 0..255 of a pixel of the shown picture.
    static std::array<int, 3> Pixel(int x, int y);
    // Where a world point shows: its screen x and y through the current camera.
    static std::array<float, 2> Screen(const Vec3_t& world);
    // The sector holding the camera, or NULL.
    WorldSector_t* CameraSector() const;
    // The crate's activation record: its sector's instance record or live record, NULL when none.
    ActsysHeader_t* Crate() const;

    // The temporary root folder the archive stands in; tests may leave their pictures there.
    const TempRoot& Root() const
    {
        return m_root;
    }

    worldgen::World world;
    worldgen::Layout layout;
    WorldBlock_t* block = nullptr;
    XfmCamera_t cam{};
    Vec3_t eye{};
    // Drawn in place of the clear colour (such as the sky), and after the translucent triangles.
    std::function<void()> background, overlay;

  private:
    TempRoot m_root;
    LowVector<unsigned char> m_arena;
};
} // namespace worldframe
