// Fuzz target for the surface types in an archive: read, evaluated, thrown and driven on.
//
// Fuzz target: the surface types in an archive: the default set read at every mode's start and a track's
// set read at its attach, with the skid textures they name, then every spawn formula evaluated and the
// particles of the first surface of each group thrown (the world's particle types stand in a small table);
// last a truck drives on each of the first few different records, and stays finite.
#include "fuzz/fuzz_archive.h"
#include "fuzz/fuzz_drive.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "testsupport/buildpaths.h"
#include "tools/r2build.h"
#include "tools/trackgen.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// How many different surface records a truck drives on, and for how many frames: a record that would poison
// the step does so within a few frames.
constexpr int kDrivenSurfaces = 3;
constexpr int kDriveFrames = 12;

// The particle type ids the demo archive's surfaces name, and one more.
constexpr uint32_t kTypeIds[] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0};

const SurfaceParam_t* _Params(const SurfaceSpawn_t* s, int i)
{
    const SurfaceParam_t* all[] = {&s->OutwardSpray, &s->UpwardPush,   &s->OutwardPush, &s->Volume,
                                   &s->Size,         &s->DeltaSize,    &s->Alpha,       &s->DeltaAlpha,
                                   &s->Turbulence,   &s->GravityDelta, &s->GravityLimit};
    return i < (int)(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/SURFACES.R2";
    static ParticleType_t s_types[sizeof kTypeIds / sizeof kTypeIds[0]];
    static void* s_table[sizeof kTypeIds / sizeof kTypeIds[0]];
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartLoader();
    r2file_ModuleInit();
    for (size_t i = 0; i < sizeof kTypeIds / sizeof kTypeIds[0]; i++)
    {
        s_types[i] = ParticleType_t{};
        s_types[i].nId = kTypeIds[i];
        s_types[i].nFrames = (uint16_t)i;
        s_table[i] = &s_types[i];
    }
    World_ppParticleTypes = s_table;
    World_nParticleTypes = sizeof kTypeIds / sizeof kTypeIds[0];
    const bool opened = r2file_OpenForRead("c:\\surfaces.r2") == 0;
    if (opened)
    {
        surface_Reset();
        surface_LoadTrack('M');
        FUZZ_CHECK(Surface_nDefaultCount >= 0 && Surface_nDefaultCount <= SURFACE_GROUP_SIZE);
        FUZZ_CHECK(Surface_nTrackCount >= SURFACE_GROUP_SIZE && Surface_nTrackCount <= SURFACE_NUM_TYPES);
        auto car = std::make_unique<PhysicsCar_t>();
        memset(car.get(), 0, sizeof *car);
        for (int n = 0; n < SURFACE_NUM_TYPES; n++)
        {
            Surface_t* s = surface_GetSurface(n);
            FUZZ_CHECK(s != nullptr);
            FUZZ_CHECK(surface_IsUsable(s)); // what the physics divides by or scales with is never taken bad
            for (int k = 0; k < SURFACE_NUM_SPAWNS; k++)
                for (int i = 0; _Params(&s->aSpawn[k], i); i++)
                {
                    const SurfaceParam_t* p = _Params(&s->aSpawn[k], i);
                    (void)surface_EvaluateFormula(p->szFormula, p->fBase, car.get(), 0);
                }
            (void)surface_GetSkidType(n);
        }
        for (int n : {0, SURFACE_GROUP_SIZE})
        {
            car->aTire[0].nFlags = TIRE_FLAG_TOUCHING;
            car->aTire[0].nSurface = (uint8_t)n;
            surface_SpawnParticlesFromPhysicsCar(car.get(), 0, 0xF);
        }
    }
    World_ppParticleTypes = nullptr;
    World_nParticleTypes = 0;
    r2file_Close();
    obsys_Reset();

    // Whatever record was accepted, a truck on it stays finite: each different one in turn is the plane's.
    std::vector<Surface_t> driven;
    for (int n = 0; opened && n < SURFACE_NUM_TYPES && (int)driven.size() < kDrivenSurfaces; n++)
    {
        const Surface_t* s = surface_GetSurface(n);
        bool seen = false;
        for (const Surface_t& d : driven)
            seen = seen || memcmp(&d, s, sizeof d) == 0;
        if (!seen)
            driven.push_back(*s);
    }
    physdata_ModuleInit(); // the built-in tuning: no archive is open
    Surface_t ground = *surface_GetSurface(0);
    for (const Surface_t& d : driven)
    {
        *surface_GetSurface(0) = d;
        FUZZ_CHECK(fuzz_DriveStaysFinite(4, kDriveFrames));
    }
    *surface_GetSurface(0) = ground;
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // The demo archive's default surfaces as the archive builder makes them, alone and with the surfaces the
    // track generator writes for a track letter.
    r2gen::Archive defaults;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ReadDescription(buildpaths_Source("tools/data/surfaces.r2d")), defaults,
                        files);
    seeds->push_back({"defaults", fuzz_ArchiveInput(defaults)});
    trackgen::Track t;
    t.letter = 'M';
    for (auto [x, z] : {std::array<float, 2>{0, 0}, {0, 400}, {-400, 400}, {-400, 0}})
        t.points.push_back({x, z});
    r2gen::Archive all = defaults;
    trackgen::WriteLetter(all, t, trackgen::Lay(t));
    seeds->push_back({"all", fuzz_ArchiveInput(all)});
}
