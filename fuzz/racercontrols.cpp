// Fuzz target for control words from the game link taken and driven by a racer.
//
// Fuzz target: control words from the game link, six words a frame, taken by a racer's control step and
// driven by its drive step on a flat plane; whatever the words, the car stays finite.
#include "fuzz/fuzz_drive.h"
#include "fuzz/fuzz_support.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/racer_local.h"
#include "testsupport/truckrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kPlaneHalf = 4000.0f;
constexpr int kMaxFrames = 240;

// The truck on the plane, set up once; each input starts from its saved state.
struct Rig
{
    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    LowVector<uint32_t> plane;
    TruckRig_t rig;
    TruckRigState_t start;
    Racer_t racer;
    bool ok = false;

    Rig()
    {
        truckrig_StartEngine(arena);
        WorldBlock_t* block = truckrig_MakePlane(plane, kPlaneHalf);
        if (!world_Attach(block))
            return;
        truckrig_PrepareWorld(block);
        glcount_Set(10);
        Vec3_t pos = {{0.0f, 5.0f, 0.0f}};
        ok = truckrig_Start(&rig, 4, &pos, 0, &Truckrig_kWheels) == 1;
        truckrig_Release(&rig);
        truckrig_Save(&rig, &start);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig s_rig;
    FUZZ_CHECK(s_rig.ok);
    truckrig_Restore(&s_rig.rig, &s_rig.start);
    glcount_Set(10);
    Racer_t* racer = &s_rig.racer;
    racer_Clear(racer, &s_rig.rig.Ob, 0, '0', 1);
    racer->pCar = &s_rig.rig.Car;
    s_rig.rig.Car.pControls = &racer->Controls;
    FuzzReader in(data, size);
    // The first byte: started, manual gearbox, nitro in the slot.
    uint8_t mode = in.u8();
    racer->nFlags =
        RACER_FLAG_HUMAN | ((mode & 1) ? RACER_FLAG_STARTED : 0) | ((mode & 2) ? RACER_FLAG_MANUAL : 0);
    if (mode & 4)
        racer_PowerUpAddPower(&racer->Nitro, 5.0f);
    for (int frame = 0; frame < kMaxFrames && !in.empty(); frame++)
    {
        uint32_t words[6];
        for (uint32_t& w : words)
            w = in.u32();
        racer_ManagePowerUps(racer);
        racer_TakeControlWords(racer, words);
        const RacerControls_t& c = racer->Controls;
        FUZZ_CHECK(c.fWheel >= -1.0f && c.fWheel <= 1.0f);
        FUZZ_CHECK(c.fThrottle >= 0.0f && c.fThrottle <= 1.0f && c.fBrake >= 0.0f && c.fBrake <= 1.0f);
        FUZZ_CHECK(c.nGear >= 0 && c.nGear <= 3 && c.nLastGear >= 0 && c.nLastGear <= 3);
        glcount_Advance(1, 0);
        racer_DriveCar(racer);
        truckrig_TrackPath(&s_rig.rig);
        FUZZ_CHECK(fuzz_CarFinite(s_rig.rig.Car));
    }
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // A start with full throttle and the wheel to one side, the words of a hostile cabinet (NaN, infinities,
    // out-of-range gears), and a manual truck running through its gears with nitro.
    auto frames = [](uint8_t mode, int n, RacerControls_t c)
    {
        FuzzBytes_t bytes = {mode};
        for (int i = 0; i < n; i++)
        {
            const uint8_t* p = (const uint8_t*)&c;
            bytes.insert(bytes.end(), p, p + sizeof c);
        }
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    seeds->push_back({"drive", frames(1, 90, {0.3f, 1.0f, 0.0f, 0, 0, 1, 1})});
    seeds->push_back({"hostile", frames(1, 60, {nan, inf, -inf, 0xFFFFFFFF, 0xFFFFFFFF, 32767, -32768})});
    seeds->push_back({"manual", frames(7, 60, {-1.0f, 1.0f, 0.0f, 0x4000 | 0x1800, 0x800, 2, 1})});
}
