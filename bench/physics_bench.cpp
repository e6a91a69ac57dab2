// Benchmark of the truck physics' drive step on the generated loop, for one truck and for twelve.
//
// The truck physics' drive step on the generated loop: one truck, and twelve together, driven at full
// throttle round the track by the truck rig's scripted driver, timed per truck step (the drive step alone:
// the driver and the path tracking run outside the timing), with the sphere-triangle tests the ground pass
// makes per step.
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The sphere-triangle tests, counted through the linker's wraps of the collision module's entry points: the
// grid pass's test of each candidate triangle, each sphere's tests against the candidates, and the single
// tests of the ground searches.
static unsigned long Physbench_nTriTests;

extern "C" int __real__Z19collide_SphereVsTriiPK6Vec3_sfP9CollTri_si(int, const Vec3_t*, float, CollTri_t*,
                                                                     int);
extern "C" int __real__Z29collide_ImpactSphereVsTriListPK6Vec3_sfiP12CollSphere_s(const Vec3_t*, float, int,
                                                                                  CollSphere_t*);
extern "C" int __real__Z25collide_ImpactSphereVsTriiPK6Vec3_sfP9CollTri_s(int, const Vec3_t*, float,
                                                                          CollTri_t*);

extern "C" int __wrap__Z19collide_SphereVsTriiPK6Vec3_sfP9CollTri_si(int index, const Vec3_t* c, float r,
                                                                     CollTri_t* tri, int impactTest)
{
    Physbench_nTriTests++;
    return __real__Z19collide_SphereVsTriiPK6Vec3_sfP9CollTri_si(index, c, r, tri, impactTest);
}

extern "C" int __wrap__Z29collide_ImpactSphereVsTriListPK6Vec3_sfiP12CollSphere_s(const Vec3_t* c, float r,
                                                                                  int index,
                                                                                  CollSphere_t* sphere)
{
    int candidates = 0;
    collide_GetCandidates(&candidates);
    Physbench_nTriTests += (unsigned long)candidates;
    return __real__Z29collide_ImpactSphereVsTriListPK6Vec3_sfiP12CollSphere_s(c, r, index, sphere);
}

extern "C" int __wrap__Z25collide_ImpactSphereVsTriiPK6Vec3_sfP9CollTri_s(int index, const Vec3_t* c, float r,
                                                                          CollTri_t* tri)
{
    Physbench_nTriTests++;
    return __real__Z25collide_ImpactSphereVsTriiPK6Vec3_sfP9CollTri_s(index, c, r, tri);
}

namespace
{
constexpr int kTrucks = 12;
constexpr int kWarmFrames = 60; // up to speed before timing

// The loop with twelve trucks on its start records, released and driven up to speed.
struct Field
{
    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rigs[kTrucks];

    Field() : scene(std::make_unique<worldframe::Scene>(truckrig_DriveLoop()))
    {
        truckrig_PrepareWorld(scene->block);
        glcount_Set(10);
        for (int i = 0; i < kTrucks; i++)
        {
            const WorldStart_t& s = scene->block->aStart[i];
            Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
            if (!truckrig_Start(&rigs[i], 4, &pos, (int)s.nYaw, &Truckrig_kWheels))
                throw std::runtime_error("a truck could not be set down");
            truckrig_Release(&rigs[i]);
        }
        for (int f = 0; f < kWarmFrames; f++)
            Frame(kTrucks, nullptr);
    }

    // One frame of the first n trucks; the drive steps' time added to *seconds when given.
    void Frame(int n, double* seconds)
    {
        glcount_Advance(1, 0);
        for (int i = 0; i < n; i++)
        {
            truckrig_SteerToGuide(&rigs[i], 100.0f, 3);
            physics_SetOverPerformance(&rigs[i].Car, 0.0f);
        }
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; i++)
            physics_Drive(&rigs[i].Car);
        auto t1 = std::chrono::steady_clock::now();
        if (seconds)
            *seconds += std::chrono::duration<double>(t1 - t0).count();
        // The path tracking after the step, as the racer runs it (the drive step done above is not repeated).
        for (int i = 0; i < n; i++)
            truckrig_TrackPath(&rigs[i]);
    }
};

Field& TheField()
{
    static Field field;
    return field;
}

void DriveSteps(benchmark::State& state, int trucks)
{
    Field& field = TheField();
    double total = 0.0;
    unsigned long tests = Physbench_nTriTests, steps = 0;
    for (auto _ : state)
    {
        double seconds = 0.0;
        field.Frame(trucks, &seconds);
        state.SetIterationTime(seconds);
        total += seconds;
        steps += (unsigned long)trucks;
    }
    state.counters["us_per_truck_step"] = total * 1e6 / (double)steps;
    state.counters["tri_tests_per_step"] = (double)(Physbench_nTriTests - tests) / (double)steps;
}

void BM_OneTruckStep(benchmark::State& state)
{
    DriveSteps(state, 1);
}
BENCHMARK(BM_OneTruckStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TwelveTruckSteps(benchmark::State& state)
{
    DriveSteps(state, kTrucks);
}
BENCHMARK(BM_TwelveTruckSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
