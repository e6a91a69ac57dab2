// A truck driven on a flat plane, for the targets whose records the drive step reads.
#include "fuzz/fuzz_drive.h"

#include "platform/sys/lowmem.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/physics_local.h"
#include "testsupport/truckrig.h"
#include "vornt/engine3d/glcount.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Steps one truck's physics frame by frame and stops at the first frame whose numbers go bad.
// fuzz_DriveStaysFinite starts the engine, attaches a plane, sets the truck down and runs the
// frames; after each one fuzz_CarFinite scans the car. The plane and the rig are locals, so the
// world is detached on both ways out before they are freed.
constexpr float kPlaneHalf = 2000.0f;
} // namespace

bool fuzz_CarFinite(const PhysicsCar_t& car)
{
    // Reads the pose through pWorldOb without a null check, so the car must already have its world
    // object.
    const float values[] = {car.fSpeed,
                            car.fFwdSpeed,
                            car.fUnitSpeed,
                            car.fRpm,
                            car.fPedal,
                            car.fSteerAngle,
                            car.fWeightShift,
                            car.Body.LinearVelocity_WS.p[0],
                            car.Body.LinearVelocity_WS.p[1],
                            car.Body.LinearVelocity_WS.p[2],
                            car.Body.AngularVelocity_WS.p[0],
                            car.Body.AngularVelocity_WS.p[1],
                            car.Body.AngularVelocity_WS.p[2],
                            car.Body.Quat.p[0],
                            car.Body.Quat.p[1],
                            car.Body.Quat.p[2],
                            car.Body.Quat.p[3],
                            car.pWorldOb->Orient.Pos.p[0],
                            car.pWorldOb->Orient.Pos.p[1],
                            car.pWorldOb->Orient.Pos.p[2],
                            car.fYawFriction,
                            car.fSlideRatio};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    for (const PhysicsTire_t& t : car.aTire)
        if (!std::isfinite(t.fSpin) || !std::isfinite(t.fShock) || !std::isfinite(t.fSuspensionUnit) ||
            !std::isfinite(t.fSlipState))
            return false;
    return true;
}

bool fuzz_DriveStaysFinite(int truck, int frames)
{
    // Kept between calls: the 4 MB are allocated once and handed to the engine again at each
    // start.
    static LowVector<unsigned char> s_arena(4u << 20);
    LowVector<uint32_t> plane;
    truckrig_StartEngine(s_arena);
    WorldBlock_t* block = truckrig_MakePlane(plane, kPlaneHalf);
    FUZZ_CHECK(world_Attach(block));
    physics_InitWheelSurfaceTypeInfo();
    glcount_SetTargetFrameRate(2);
    glcount_Set(10);
    LowBox<TruckRig_t> rig;
    Vec3_t pos = {{0.0f, 5.0f, 0.0f}};
    // A surface that is no ground (its flag) leaves the truck nothing to stand on: nothing is driven then.
    if (truckrig_Start(rig.get(), truck, &pos, 0, &Truckrig_kWheels) != 1)
    {
        world_Deattach();
        // A truck that was never driven counts as a pass, so true alone does not prove that frames
        // ran.
        return true;
    }
    truckrig_Release(rig.get());
    rig->Controls.nGear = 1;
    rig->Controls.fThrottle = 1.0f;
    rig->Controls.fWheel = 1.0f;
    bool finite = true;
    // With frames at 0 or below the body never runs and the result stays true.
    for (int f = 0; f < frames && finite; f++)
    {
        glcount_Advance(1, 0);
        truckrig_Frame(rig.get());
        // A NaN top speed fails the comparison too, while an infinite one passes it, since
        // fuzz_CarFinite does not look at fTopSpeed.
        finite = rig->Car.fTopSpeed > 0.0f && fuzz_CarFinite(rig->Car);
    }
    truckrig_Stop(rig.get());
    world_Deattach();
    return finite;
}
