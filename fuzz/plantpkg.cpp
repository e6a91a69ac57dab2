// Fuzz target for plant packages: parsed, precalculated and made the swaying plants' list.
//
// Fuzz target: a plant package parsed within its size, then, when it loads, precalculated, bounded and made
// the swaying plants' version list with a placement crushed, so that every index the parse let through is
// used.
#include "fuzz/fuzz_support.h"
#include "gamecore/track/plant.h"
#include "tools/plantgen.h"
#include "vornt/base/gameheap.h"

#include <cmath>

static unsigned char _Arena[1u << 20];

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    seeds->push_back({"demo", plantgen::Write(plantgen::Demo('M'))});
    plantgen::Package one;
    one.textures = {"TPLBARKMA00"};
    one.shapes = {plantgen::Card(1, 2, 0)};
    one.plants = {plantgen::Plant{}};
    one.plants[0].root.flags = 0x1;
    seeds->push_back({"poster", plantgen::Write(one)});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    plantsys_ModuleInit();
    // The data on its own in a buffer of its size, so that reading past it is seen.
    std::vector<uint8_t> copy(data, data + size);
    PlantsysPackage_t* pkg = plantsys_LoadPackageFromBuffer(copy.data(), (unsigned)copy.size());
    FUZZ_CHECK(!pkg == !plantsys_CheckPackage(copy.data(), (unsigned)copy.size()));
    if (!pkg)
        return 0;
    for (uint32_t s = 0; s < pkg->nShapes; s++)
        FUZZ_CHECK(pkg->ppShapes[s]->nPoints <= PLANTSYS_MAX_POINTS);
    plantsys_PrecalcPlants(pkg);
    for (uint32_t p = 0; p < pkg->nPlants; p++)
    {
        Vec3_t centre;
        float radius;
        plantsys_CalcPlantBound(pkg->ppPlants[p], &centre, &radius);
        FUZZ_CHECK(!(radius < 0.0f));
    }
    if (plant_Init(pkg))
    {
        PLInstance_t place{};
        plant_CollideInstancesWithCrushSphere(&place, 1, &place.WorldLocation, PLANT_CRUSH_RADIUS);
        for (int f = 0; f < 3; f++)
            plant_Update();
        Plant_bRunning = 0;
    }
    plantsys_pCurrentPackage = nullptr;
    return 0;
}
