// Computer drivers racing on the generated loop, for tests and benchmarks.
//
// Computer drivers on the generated loop, for tests and benchmarks: the archive's truck with its prediction
// data (driven once by the archive builder), racers made and placed as race control would, and one frame of
// them with a scripted human.
#pragma once

#include "gamecore/framework/racer.h"
#include "tools/r2build.h"
#include "testsupport/worldframe.h"

#include <cstdint>
#include <memory>
#include <vector>

// The truck of the loop's racers (BANDIT) and its prediction object's name.
#define CARAIRIG_TRUCK 4
#define CARAIRIG_PREDICTION "XVDBANDITP0"

// The truck's prediction data as the archive builder makes it (driven on its first call, before any engine
// runs in the process); empty when the drive failed.
const std::vector<uint8_t>& carairig_PredictionData(void);

// The loop with computers computer racers and a human (the local player, last) on its start records, started
// as after the green light. Racer_pPlayer is the human.
class CarAIRig
{
  public:
    explicit CarAIRig(int computers);
    ~CarAIRig();
    CarAIRig(const CarAIRig&) = delete;
    CarAIRig& operator=(const CarAIRig&) = delete;
    // One frame: the human's latched controls from the plain guide driver, then every racer's update, its
    // tripwires, its lap and the places by race distance.
    void Frame(void);

    std::unique_ptr<worldframe::Scene> scene;
    std::vector<Racer_t*> racers; // the computers first, the human last
    Racer_t* human = nullptr;

  private:
    uint32_t m_network = 0;
};
