// Tests of computer drivers lapping a generated loop on the real physics.
//
// Computer drivers on the generated loop with the archive builder's truck and its prediction data: they lap
// on the real physics beside a scripted human, and give the same control bits on a second run.
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "testsupport/carairig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// What one run saw.
struct CaiRun
{
    std::vector<uint32_t> controls; // per frame and computer truck: wheel, throttle and button bits
    int frames = 0;
    int pickups = 0;
    int humanLaps = 0;
    float humanDistance = 0.0f;
    std::vector<float> aiDistance;
    unsigned predicted = 0, plain = 0;
    bool dataLoaded = false;
};

uint32_t CaiBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

// A race of a scripted human and computers computer trucks on the loop until the human has driven laps laps.
CaiRun CaiRace(int computers, int laps)
{
    CaiRun run;
    if (carairig_PredictionData().empty())
        return run;
    CarAIRig rig(computers);
    EXPECT_EQ(computers + 1, (int)rig.racers.size());
    run.dataLoaded = rig.racers.size() > 1 && rig.racers[0]->Ai.pAiData;
    carAI_numPredict = carAI_numNonPredict = 0;
    for (int frame = 0; rig.human && frame < 30 * 60 * laps && rig.human->nLap < laps; frame++)
    {
        rig.Frame();
        for (Racer_t* r : rig.racers)
            if (r != rig.human)
            {
                run.pickups += r->nPickupActive == 1;
                run.controls.push_back(CaiBits(r->Controls.fWheel) ^ (CaiBits(r->Controls.fThrottle) * 3u) ^
                                       (r->Controls.nButtons * 7u));
            }
        run.frames++;
    }
    run.humanLaps = rig.human ? rig.human->nLap : 0;
    run.humanDistance = rig.human ? rig.human->fRaceDistance : 0.0f;
    for (Racer_t* r : rig.racers)
        if (r != rig.human)
            run.aiDistance.push_back(r->fRaceDistance);
    run.predicted = carAI_numPredict;
    run.plain = carAI_numNonPredict;
    return run;
}

TEST(CarAIDrive, ComputerTrucksLapTheLoopOnTheRealPhysicsAndRepeatBitForBit)
{
    const int laps = 3, computers = 3;
    CaiRun a = CaiRace(computers, laps);
    ASSERT_TRUE(a.dataLoaded) << "the prediction data loaded";
    ASSERT_EQ(laps, a.humanLaps) << "the scripted human finished";
    const float length = Race_fTrackLength;
    ASSERT_GT(length, 0.0f);
    ASSERT_EQ((size_t)computers, a.aiDistance.size());
    const float spacing = carAI_TrackInfo[0][CARAI_TI_SPACING];
    float lead = 0.0f;
    for (float d : a.aiDistance)
    {
        EXPECT_GE(d, 2.0f * length) << "every computer truck covered two laps";
        lead = std::max(lead, d);
    }
    for (float d : a.aiDistance)
        EXPECT_LT(lead - d, 11.0f * spacing) << "none far behind the leading one";
    EXPECT_GT(a.predicted, 0u) << "predictive steering solved sections";
    EXPECT_GT(a.plain, 0u) << "and plain steering drove where it did not";
    // On this loop's tight, coarse ring the aim two sectors ahead cuts the inside and trucks touch the wall;
    // the pick-ups are recorded, not judged (see the closing note).
    RecordProperty("pickups", a.pickups);

    CaiRun b = CaiRace(computers, laps);
    EXPECT_EQ(a.frames, b.frames) << "the same race ends on the same frame";
    EXPECT_TRUE(a.controls == b.controls) << "the same control bits";
    EXPECT_EQ(a.aiDistance, b.aiDistance);
    EXPECT_EQ(a.pickups, b.pickups);
}
} // namespace
