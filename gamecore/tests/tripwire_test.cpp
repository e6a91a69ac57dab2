// Tests of the tripwire dispatcher.
//
// Tripwire dispatcher: the filter table (kind, direction, lap, use count), the handler codes, and a racer's
// truck driven around a generated track crossing its lap line.
#include "gamecore/track/tripwire.h"
#include "testsupport/lowtest.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"

#include "gamecore/framework/racer.h"
#include "vornt/tests/world_fixture.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The handlers' calls: function code, tripwire id, direction.
struct Call
{
    int code;
    uint32_t id;
    int direction;
    bool operator==(const Call& o) const
    {
        return code == o.code && id == o.id && direction == o.direction;
    }
};
std::vector<Call> Calls;

template <int Code> int _Handler(WorldOb_t*, WorldTripWire_t* tw, int direction)
{
    Calls.push_back({Code, tw->id, direction});
    return 0;
}

constexpr uint32_t kPlayer = RACER_FLAG_HUMAN | RACER_FLAG_PLAYER;
constexpr uint32_t kOtherHuman = RACER_FLAG_HUMAN;
constexpr uint32_t kComputer = 0;

class Tripwire : public LowTest
{
  protected:
    void SetUp() override
    {
        std::copy(std::begin(tripwire_FunctionTable), std::end(tripwire_FunctionTable), saved);
        tripwire_FunctionTable[1] = _Handler<1>;
        tripwire_FunctionTable[2] = _Handler<2>;
        tripwire_FunctionTable[3] = _Handler<3>;
        Calls.clear();
        worldob_ModuleInit();
        ASSERT_EQ(1, tripwire_ModuleInit());
        EXPECT_EQ(nullptr, Worldob_pTripwireCallbackFcn) << "the module starts with the system off";
        tripwire_Reset();
        worldob_Init(&ob);
        ob.nFlags = TRIPWIRE_OBJECT_TAKES_PART;
        ob.pUserObject = &racer;
        racer = Racer_t{};
    }
    void TearDown() override
    {
        std::copy(std::begin(saved), std::end(saved), tripwire_FunctionTable);
        tripwire_TurnSystemOff();
    }
    // Crosses a connection holding the tripwires.
    int Cross(LowVector<WorldTripWire_t>& tws, int direction)
    {
        WorldConnection_t c = {};
        c.tripwire_count = (uint32_t)tws.size();
        c.tripwire_id_array = tws.data();
        return Worldob_pTripwireCallbackFcn(&ob, &c, direction);
    }
    static WorldTripWire_t Wire(uint32_t id, uint8_t function, uint8_t condition, uint8_t subCondition = 0)
    {
        return WorldTripWire_t{id, function, 0, condition, subCondition, 0, 0};
    }
    TripwireFcn_t saved[TRIPWIRE_NUM_FUNCTIONS];
    WorldOb_t ob;
    Racer_t racer;
};

TEST_F(Tripwire, EachConditionFiresForItsKindDirectionLapAndUses)
{
    struct Case
    {
        uint8_t condition, subCondition;
        uint32_t racerFlags;
        int direction;
        uint8_t lap;
        bool fired;
        uint8_t subAfter;
    } cases[] = {
        // clang-format off
        // cond  sub   kind         dir lap fired  sub after
        {0x1F, 0x00, kPlayer,     1, 0, true,  0x00}, // the lap line, forward
        {0x1F, 0x00, kPlayer,     0, 0, true,  0x00}, // and backward
        {0x1F, 0x00, kComputer,   5, 0, true,  0x00}, // any nonzero direction is forward
        {0x1D, 0x00, kPlayer,     0, 0, false, 0x00}, // forward only
        {0x1E, 0x00, kPlayer,     1, 0, false, 0x00}, // backward only
        {0x09, 0x00, kPlayer,     1, 0, true,  0x00}, // the player's kind
        {0x09, 0x00, kOtherHuman, 1, 0, false, 0x00},
        {0x09, 0x00, kComputer,   1, 0, false, 0x00},
        {0x05, 0x00, kOtherHuman, 1, 0, true,  0x00}, // another cabinet's human
        {0x05, 0x00, kPlayer,     1, 0, false, 0x00}, // the player is not "another human"
        {0x11, 0x00, kComputer,   1, 0, true,  0x00}, // computer drivers and other objects
        {0x11, 0x00, 0x80,        1, 0, true,  0x00}, // "treated as human" is still no human
        {0x03, 0x00, kPlayer,     1, 0, false, 0x00}, // no kind at all
        {0x3F, 0x02, kPlayer,     1, 2, true,  0x02}, // on lap 2
        {0x3F, 0x02, kPlayer,     1, 3, false, 0x02}, // not on lap 3
        {0x3F, 0x02, kPlayer,     0, 2, false, 0x02}, // never backward
        {0x3F, 0xF2, kPlayer,     1, 2, true,  0xF2}, // the lap is the low nibble only
        {0x5F, 0x20, kPlayer,     1, 0, true,  0x10}, // a use counted off
        {0x5F, 0x10, kPlayer,     1, 0, true,  0x00}, // the last use
        {0x5F, 0x00, kPlayer,     1, 0, false, 0x00}, // none left
        {0x5F, 0x20, kPlayer,     0, 0, false, 0x20}, // never backward, nothing counted
        {0x5F, 0xF7, kPlayer,     1, 0, true,  0xE7}, // 15 uses; the low nibble kept
        {0x7F, 0x31, kPlayer,     1, 1, true,  0x21}, // lap and uses
        {0x7F, 0x31, kPlayer,     1, 2, false, 0x31}, // the wrong lap uses nothing
        // clang-format on
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "condition " << std::hex << (int)c.condition << " sub "
                                        << (int)c.subCondition << " flags " << c.racerFlags << std::dec
                                        << " direction " << c.direction << " lap " << (int)c.lap);
        racer.nFlags = c.racerFlags;
        racer.nLap = c.lap;
        LowVector<WorldTripWire_t> tws = {Wire(77, 1, c.condition, c.subCondition)};
        Calls.clear();
        EXPECT_EQ(c.fired ? 1 : 0, Cross(tws, c.direction));
        const std::vector<Call> expected =
            c.fired ? std::vector<Call>{{1, 77, c.direction}} : std::vector<Call>{};
        EXPECT_EQ(expected, Calls);
        EXPECT_EQ(c.subAfter, tws[0].subCondition);
    }
}

TEST_F(Tripwire, EveryTripwireOfTheConnectionIsExaminedInOrderAndUnknownCodesAreSkipped)
{
    racer.nFlags = kPlayer;
    LowVector<WorldTripWire_t> tws = {
        Wire(1, 1, 0x11), // another kind: skipped
        Wire(2, 0, 0x1F), // no handler for code 0
        Wire(3, 1, 0x1F), Wire(4, 4, 0x1F), Wire(5, 255, 0x1F), Wire(6, 2, 0x1F), Wire(7, 3, 0x1F),
    };
    EXPECT_EQ(3, Cross(tws, 1));
    EXPECT_EQ((std::vector<Call>{{1, 3, 1}, {2, 6, 1}, {3, 7, 1}}), Calls);
}

TEST_F(Tripwire, AUseCountOfTwoFiresTwiceAndThenNeverAgain)
{
    racer.nFlags = kComputer;
    LowVector<WorldTripWire_t> tws = {Wire(9, 2, 0x51, 0x20)};
    for (int i = 0; i < 5; i++)
        Cross(tws, 1);
    EXPECT_EQ((std::vector<Call>{{2, 9, 1}, {2, 9, 1}}), Calls);
    EXPECT_EQ(0, tws[0].subCondition);
}

TEST_F(Tripwire, OnlyObjectsThatTakePartAreDispatchedAndAnOwnerlessOneIsAnOtherObject)
{
    LowVector<WorldTripWire_t> tws = {Wire(1, 1, 0x1F), Wire(2, 1, 0x3F, 0x00)};
    ob.nFlags = WORLDOB_FLAG_TRIPWIRES; // crosses, but is no truck
    EXPECT_EQ(0, Cross(tws, 1));
    ob.nFlags = TRIPWIRE_OBJECT_TAKES_PART;
    ob.pUserObject = nullptr;
    EXPECT_EQ(1, Cross(tws, 1)) << "no lap to match without an owner";
    EXPECT_EQ((std::vector<Call>{{1, 1, 1}}), Calls);
    tripwire_TurnSystemOff();
    EXPECT_EQ(nullptr, Worldob_pTripwireCallbackFcn);
}

// ---- On a generated track ----

std::vector<std::string> Traced;
int _Trace(const char* call)
{
    Traced.push_back(call);
    return 1;
}

// Stands in the checkpoint entry race control installs, and records each call the dispatcher makes.
int _LapLine(WorldOb_t*, WorldTripWire_t* tripwire, int direction)
{
    char call[48];
    snprintf(call, sizeof call, "race_TW_EntryPoint(%u,%d)", (unsigned)tripwire->id, direction);
    return _Trace(call);
}

class TripwireOnTrack : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        tripwire_ModuleInit();
        race_ModuleInit(); // race control and the race cameras fill their handlers
        racecam_ModuleInit();
        EXPECT_EQ(race_TW_EntryPoint, tripwire_FunctionTable[TRIPWIRE_FN_CHECKPOINT]);
        tripwire_FunctionTable[TRIPWIRE_FN_CHECKPOINT] = _LapLine;
        Attach(w);
        ASSERT_NE(nullptr, block);
        Traced.clear();
        Calltrace_pHook = _Trace;
    }
    void TearDown() override
    {
        tripwire_FunctionTable[TRIPWIRE_FN_CHECKPOINT] = race_TW_EntryPoint;
        Calltrace_pHook = nullptr;
        tripwire_TurnSystemOff();
        WorldFixture::TearDown();
    }
    // Drives the truck in quarter sectors from s by the given number of sectors (backward when negative).
    void Drive(WorldOb_t* truck, float& s, int sectors)
    {
        int steps = 4 * (sectors < 0 ? -sectors : sectors);
        for (int i = 0; i < steps; i++)
        {
            s += sectors < 0 ? -0.25f : 0.25f;
            auto p = worldgen::CentrePoint(w, s);
            truck->Orient.Pos = Vec3_t{{p[0], 1.0f, p[1]}};
            worldob_UpdateTrackingWorldSphere(truck, 0);
        }
    }
    // The generated lap line's tripwire.
    static WorldTripWire_t* LapWire()
    {
        for (uint32_t i = 0; i < World_nConnections; i++)
            if (World_pConnections[i].tripwire_count)
                return World_pConnections[i].tripwire_id_array;
        return nullptr;
    }
    int Count(const std::string& call)
    {
        int n = 0;
        for (const std::string& t : Traced)
            n += t == call;
        return n;
    }
    worldgen::World w;
};

TEST_F(TripwireOnTrack, ARacersTruckFiresTheLapLineOncePerLapInEachWayItsConditionAllows)
{
    struct Case
    {
        uint8_t condition;
        uint32_t racerFlags;
        int forward, backward; // lap-line calls over three laps each way
    } cases[] = {
        // clang-format off
        // condition  kind          fwd bwd
        {0x1F,        kPlayer,      3,  3}, // the generated lap line
        {0x1D,        kPlayer,      3,  0},
        {0x1E,        kOtherHuman,  0,  3},
        {0x13,        kComputer,    3,  3},
        {0x17,        kPlayer,      0,  0}, // not for the player
        // clang-format on
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "condition " << std::hex << (int)c.condition);
        WorldTripWire_t* lap = LapWire();
        ASSERT_NE(nullptr, lap);
        if (&c == cases)
        {
            EXPECT_EQ(0x1F, lap->condition) << "as generated";
        }
        lap->condition = c.condition;
        tripwire_Reset(); // as at a track's attach
        Racer_t racer = {};
        racer.nFlags = c.racerFlags;
        WorldOb_t truck;
        worldob_Init(&truck);
        truck.nFlags = WORLDOB_FLAG_TRIPWIRES | TRIPWIRE_OBJECT_TAKES_PART;
        truck.pUserObject = &racer;
        truck.fModelBoundRadius = 1.0f;
        float s = 0.5f;
        auto p = worldgen::CentrePoint(w, s);
        truck.Orient.Pos = Vec3_t{{p[0], 1.0f, p[1]}};
        worldob_Add(&truck, nullptr);
        Traced.clear();
        Drive(&truck, s, 3 * w.sectors);
        EXPECT_EQ(c.forward, Count("race_TW_EntryPoint(1,1)"));
        Drive(&truck, s, -3 * w.sectors);
        EXPECT_EQ(c.backward, Count("race_TW_EntryPoint(1,0)"));
        EXPECT_EQ((size_t)(c.forward + c.backward), Traced.size()) << "nothing else fired";
        worldob_Delete(&truck);
    }
}
} // namespace
