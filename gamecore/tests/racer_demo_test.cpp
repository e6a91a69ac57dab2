// Tests that the player's truck is held out of a demo race.
//
// The player's truck held out of a demo race: its collision object inactive and its steps cleared, other
// flags and fields kept; a racer without a world object or collision object is no fault.
#include "gamecore/framework/racer.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

namespace
{
void HeldStep(Racer_t*) {}

TEST(RacerHoldOutOfDemo, ClearsTheStepsAndMakesTheCollisionObjectInactive)
{
    WorldColl_t coll = {};
    coll.nFlags = WORLDCOLL_FLAG_OBJECTS | WORLDCOLL_FLAG_TERRAIN;
    WorldOb_t ob = {};
    Racer_t racer = {};
    racer.nFlags = RACER_FLAG_PLAYER;
    racer.pControlFcn = racer.pRacingControlFcn = racer.pDynamicsFcn = HeldStep;
    racer.pWorldOb = &ob;
    for (int withColl = 0; withColl < 2; withColl++)
    {
        ob.pWorldColl = withColl ? &coll : nullptr;
        racer.pControlFcn = racer.pRacingControlFcn = racer.pDynamicsFcn = HeldStep;
        racer_HoldOutOfDemo(&racer);
        EXPECT_EQ(nullptr, racer.pControlFcn);
        EXPECT_EQ(nullptr, racer.pRacingControlFcn);
        EXPECT_EQ(nullptr, racer.pDynamicsFcn);
        EXPECT_EQ((uint32_t)RACER_FLAG_PLAYER, racer.nFlags) << "the racer's own flags are kept";
    }
    EXPECT_EQ((int32_t)(WORLDCOLL_FLAG_INACTIVE | WORLDCOLL_FLAG_OBJECTS | WORLDCOLL_FLAG_TERRAIN),
              coll.nFlags);

    // Every frame of the demo calls it again: nothing changes.
    racer_HoldOutOfDemo(&racer);
    EXPECT_EQ((int32_t)(WORLDCOLL_FLAG_INACTIVE | WORLDCOLL_FLAG_OBJECTS | WORLDCOLL_FLAG_TERRAIN),
              coll.nFlags);

    // No racer, or one without a world object: left alone.
    racer_HoldOutOfDemo(nullptr);
    Racer_t bare = {};
    bare.pControlFcn = HeldStep;
    racer_HoldOutOfDemo(&bare);
    EXPECT_EQ(HeldStep, bare.pControlFcn);
}
} // namespace
