// Trucks on a generated track drawn through the engine as the racers draw them, for tests and benchmarks.
//
// Trucks on a generated track of the demo archive, drawn through the engine the way the racers draw them: the
// track attached as a race attaches it, each truck's model, animation, damage and power-up timers loaded,
// the wheels posed from a car's suspension, steering and spin, and frames of the world with the trucks on the
// software 3D board at 512 x 400. Shared by tests and benchmarks.
#pragma once

#include "platform/sys/lowmem.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/tranim.h"
#include "testsupport/temproot.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace truckscene
{
constexpr int kWidth = 512, kHeight = 400;

// One truck as a racer holds it: its world object, its animation chain, its damage, its power-up timers and
// the car its wheels are posed from; in low memory, as its records point into it.
struct Truck : LowAllocated
{
    int index = 0;
    WorldOb_t ob{};
    TruckAnim_t* anim = nullptr;
    void* damage = nullptr;
    void* timers = nullptr;
    Racer_t racer{};
    PhysicsCar_t car{};
    RacerControls_t controls{};
    TruckWheelInfo_t wheels{}; // the wheel data of its top level
    uint32_t nitroFlags = 0;   // the word its flame timers watch
};

class Scene : public LowAllocated
{
  public:
    // The engine and the game modules the attach needs started over the demo archive, and track attached;
    // false from Ready() when any of it failed.
    explicit Scene(int track);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Whether the archive opened and the track attached.
    bool Ready() const
    {
        return m_ready;
    }

    // Loads truck (its first paint) as a racer does and stands it at start record start, its wheels on the
    // floor; null when it did not load.
    Truck* AddTruck(int truck, int start);
    // Poses the truck's wheels for the next frame: suspension -1..1 per wheel, the steering wheel -1..1 and
    // the tyres' spin in rad/s.
    static void Pose(Truck& t, const std::array<float, 4>& suspension, float steering, float spin);
    // The eye and a point it looks at.
    void Look(const Vec3_t& eye, const Vec3_t& target);
    // One frame: the world's objects worked, the world drawn from the camera's sector, then every truck
    // posed and drawn under its world transform, the translucent triangles, the overlay, the swap.
    void Frame();
    // The trucks alone, drawn as in Frame (no clear, world or swap): for timing the truck drawing.
    void DrawTrucks();

    // (The shown picture and where a world point shows: worldframe::Scene::Picture and Screen.)
    // Pixels that differ between two pictures within the box [x0, x1) x [y0, y1).
    static int Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x0, int y0, int x1,
                       int y1);

    std::vector<std::unique_ptr<Truck>> trucks;
    std::function<void()> overlay; // drawn over the frame before the swap (such as the racers' tags)
    XfmCamera_t cam{};
    Vec3_t eye{};

  private:
    void DrawTruck(Truck& t);
    TempRoot m_root;
    LowVector<unsigned char> m_arena;
    bool m_ready = false;
};
} // namespace truckscene
