// Benchmark of one frame of the trucks' race sounds and the race camera for a field of twelve trucks.
//
// The trucks' race sounds and the race camera of one frame: rsound_DoSound for a field of 12 trucks on the
// sound manager and a simulated chip, each with four engine samples, a shock table and a surface with roll,
// slide and skid sounds, the engines sweeping their bands and the tires slipping in turn, and racecam_Work
// chasing the player's truck (no world: the eye meets no walls); microseconds per frame and the channels
// held.
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/racecam.h"
#include "gamecore/race/rsound.h"
#include "gamecore/track/trucks.h"
#include "testsupport/ds1bench.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/engine3d/world.h"
#include "vornt/sound/sound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int kField = 12;
constexpr int kBenchTruck = 3;
constexpr uint32_t kEngineId = 0x7111, kShockId = 0x7221, kRollId = 0x7331, kSlideId = 0x7332,
                   kSkidId = 0x7333;

struct Field
{
    std::unique_ptr<Ds1Bench> chip;
    std::vector<int16_t> data = std::vector<int16_t>(22050, 400);
    TSTableEntry_t engine[4] = {}, shock[2] = {};
    TruckSoundCategory_t cats[4] = {};
    Surface_t surface = {};
    std::vector<std::unique_ptr<Racer_t>> racers;
    std::vector<std::unique_ptr<PhysicsCar_t>> cars;
    std::vector<Orient_t> orients = std::vector<Orient_t>(kField);
    WorldOb_t playerOb{}; // the player's truck as the race camera follows it

    Field()
    {
        chip.reset(new Ds1Bench());
        if (dsound_InitDS(8192, 44100, 0) != 0 || sample_ModuleInit() != 1 || sound_ModuleInit() != 1)
            throw std::runtime_error("the sound manager did not start");
        chip->Frames(11);
        sound_Enable(1);
        Sample_t r = {};
        r.nSampleRate = 22050;
        r.nSampleSize = (uint32_t)(2 * data.size());
        for (uint32_t id : {kEngineId, kEngineId + 1, kEngineId + 2, kEngineId + 3, kShockId, kShockId + 1,
                            kRollId, kSlideId, kSkidId})
        {
            r.nSampleId = id;
            if (sample_Add(&r, 1, data.data()) <= 0)
                throw std::runtime_error("a sample was not added");
        }
        for (int i = 0; i < 4; i++)
            engine[i] = TSTableEntry_t{kEngineId + (uint32_t)i, 0.0f, 180, 128, 200, 128};
        shock[0] = TSTableEntry_t{kShockId, 0.1f, 120, 128, 100, 200};
        shock[1] = TSTableEntry_t{kShockId + 1, 0.4f, 220, 128, 110, 200};
        cats[0] = {4, 0, engine};
        cats[2] = {2, 0, shock};
        Trucks_aInfo[kBenchTruck].aTruckSoundCategory = cats;
        surface.Sound = SurfaceSound_t{kRollId, 40, 0, 110, 0, 60, 0, 150, 0, 50, 0, 0};
        surface.SlideSound = SurfaceSound_t{kSlideId, 70, 0, 110, 0, 80, 0, 180, 0, 40, 0, 0};
        surface.SkidSound = SurfaceSound_t{kSkidId, 70, 0, 118, 0, 90, 0, 180, 0, 20, 0, 0};
        surface.fSlideMinSlide = 0.35f;
        surface.fSlideMinSpeed = 0.05f;
        surface.fSkidMinSlide = 0.25f;
        surface.fSkidMinSpeed = 0.05f;
        surface.fSkidOoSkidRange = 2.0f;
        surface.fPeeloutMinPeelout = 0.3f;
        if (rsound_ModuleInit() != 1)
            throw std::runtime_error("the race sounds did not start");
        for (int i = 0; i < kField; i++)
        {
            racers.emplace_back(new Racer_t{});
            cars.emplace_back(new PhysicsCar_t{});
            Racer_t* racer = racers.back().get();
            PhysicsCar_t* car = cars.back().get();
            mtx3_Identity(&orients[i].Rot);
            orients[i].Pos.p[0] = 12.0f * (float)(i % 4);
            orients[i].Pos.p[2] = 20.0f * (float)(i / 4);
            car->Body.pOrient = &orients[i];
            car->fEngineVolume = 1.0f;
            for (int t = 0; t < PHYSICS_NUM_TIRES; t++)
            {
                car->aTire[t].nFlags = TIRE_FLAG_TOUCHING;
                car->aTire[t].pSurface = &surface;
                car->aTire[t].nSurface = 1;
            }
            racer->pCar = car;
            racer->nWobId = kBenchTruck;
            racer->nFlags = RACER_FLAG_STARTED | (i == 0 ? RACER_FLAG_PLAYER | RACER_FLAG_HUMAN : 0);
            if (rsound_InitRacerSound(racer, kBenchTruck) != 1)
                throw std::runtime_error("a truck's sounds did not start");
        }
        Racer_pPlayer = racers[0].get();
        World_pWorld = nullptr;
        racecam_ModuleInit();
        playerOb.Orient = orients[0];
        cars[0]->fTopSpeed = 150.0f;
        cars[0]->GroundNormal = Vec3_t{{0.0f, 1.0f, 0.0f}};
        racers[0]->pWorldOb = &playerOb;
        racecam_SetTargetRacer(racers[0].get());
        racecam_SetHomeCamera(1);
    }

    // Frame n's driving: engines sweeping their bands, tires sliding, skidding or rolling in turn, the
    // suspension rising now and then.
    void Drive(int n)
    {
        for (int i = 0; i < kField; i++)
        {
            PhysicsCar_t* car = cars[i].get();
            float phase = (float)((n + 17 * i) % 240) / 240.0f;
            car->fEnginePitch = 0.1f + 1.2f * phase;
            car->fUnitSpeed = 0.2f + 0.7f * phase;
            car->Body.LinearVelocity_WS = Vec3_t{{0.0f, 0.0f, 100.0f * car->fUnitSpeed}};
            for (int t = 0; t < PHYSICS_NUM_TIRES; t++)
            {
                PhysicsTire_t* tire = &car->aTire[t];
                int kind = (n / 30 + i + t) % 3;
                tire->fSlide = kind == 0 ? 0.6f : 0.0f;
                tire->fLongSlip = kind == 1 ? 0.5f : 0.0f;
                tire->fShock = (n % 45 == i) ? 0.5f : 0.0f;
            }
        }
    }
};

void RaceSoundFrame(benchmark::State& state)
{
    static Field field;
    int frame = 0;
    double us = 0, voices = 0;
    for (auto _ : state)
    {
        field.Drive(frame++);
        field.playerOb.Orient.Pos.p[2] += 3.0f; // the player drives on, the camera chases it
        auto start = std::chrono::steady_clock::now();
        for (auto& racer : field.racers)
            rsound_DoSound(racer.get());
        racecam_Work();
        sound_Work();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        field.chip->Frames(1); // the chip plays on between frames, outside the timing
        for (int c = 0; c < SOUND_NUM_CHANNELS; c++)
            voices += Sound_apChannel[c] ? 1 : 0;
    }
    state.counters["us_sound_camera_per_frame"] = us / (double)state.iterations();
    state.counters["channels_held"] = voices / (double)state.iterations();
}
BENCHMARK(RaceSoundFrame)->Name("RaceSound/TwelveTrucks");
} // namespace
