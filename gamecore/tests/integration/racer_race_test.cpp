// Tests of racers made from contestant entries on the generated loop.
//
// Racers made from contestant entries on the generated loop, with a truck the archive builder made: the
// flags, reserves and drivers each entry gives, a truck without wheel data left out, a scripted player that
// laps through the published controls, and the pick-ups that lift a lost or stuck truck back onto the road.
#include "console/network.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/race.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/r2build.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int kRaceTruck = 4;    // the truck the archive holds
constexpr int kMissingTruck = 7; // a truck it does not hold

// The trucks' tuning records and one truck's models, animation data, shadow and sounds.
void AddRaceTruck(r2gen::Archive& a)
{
    std::vector<r2gen::Entry> entries;
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/trucks.r2d")))
        if (e.kind() == "truckphys" || e.kind() == "trucktire" ||
            (e.kind() == "truck" && e.name() == "BANDIT"))
            entries.push_back(e);
    r2gen::SideFiles files;
    r2gen::BuildEntries(entries, a, files);
}

// Takes a racer's truck out of the world, and its wreck's collision record, which a race keeps until its
// end: a test that releases the racer's memory before then must take it out too.
void Forget(Racer_t* r)
{
    worldob_Delete(r->pWorldOb);
    if (r->Ai.Wreck.pWorldColl)
        syscoll_Delete((SysColl_t*)r->Ai.Wreck.pWorldColl->pGameData);
}

class RacerRace : public LowTest
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(truckrig_DriveLoop(), AddRaceTruck);
        truckrig_PrepareWorld(scene->block);
        trucks_Reset();
        gamecoll_Reset(); // the collision records of a new race
        racer_ModuleInit();
        Race_fTrackLength = paths_TrackPathGetLength(0);
        Race_pCurrentRace = nullptr;
        carai_NumAI = carai_NumHuman = 0;
        enabled = Network_bEnabled;
        Network_bEnabled = 0;
    }
    void TearDown() override
    {
        for (Racer_t* r : made)
            Forget(r);
        made.clear();
        Racer_pPlayer = nullptr;
        Network_bEnabled = enabled;
        Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
        Controls_InputState.nButtons = Controls_InputState.nEdges = 0;
        paths_Reset();
        scene.reset();
    }
    // A racer of the entry placed on start record start, set up as race control would.
    Racer_t* Make(uint16_t flags, int slot, int start = 1, int truck = kRaceTruck)
    {
        RaceContestant_t c = {flags, 0, (uint8_t)truck, (uint8_t)slot, nullptr};
        Racer_t* r = racer_Init(&c);
        if (!r)
            return nullptr;
        const WorldStart_t& s = scene->block->aStart[start];
        r->pWorldOb->Orient.Pos = s.Pos;
        r->pWorldOb->Orient.Pos.p[1] += 10.0f; // set down from above the start, as the truck rig does
        orient_BuildRotYXZ(&r->pWorldOb->Orient, s.nYaw, 0, 0);
        r->pPlaceSector = &World_pSectors[s.nSector];
        racer_FinalSetup(r);
        made.push_back(r);
        return r;
    }
    std::unique_ptr<worldframe::Scene> scene;
    std::vector<Racer_t*> made;
    uint32_t enabled = 0;
};

TEST_F(RacerRace, EachContestantEntryGivesItsFlagsReservesAndDrivers)
{
    struct Case
    {
        uint16_t nContestant;
        uint32_t nRacer;
        uint32_t nCar; // of 0x40040
        float fNitro, fBoost;
        bool bHumanDriver, bPlayer;
    } cases[] = {
        {0xC000, 0x3, 0x0, 12.0f, 20.0f, true, true},
        {0xC800, 0x20000003, 0x40, 12.0f, 20.0f, true, true},
        {0x8000, 0x1, 0x0, 12.0f, 20.0f, true, false},
        {0x0200, 0x80, 0x40040, 15.6f, 26.0f, false, false},
        {0x1000, 0x4, 0x40040, 15.6f, 26.0f, false, false},
        {0x2000, 0xC0000000, 0x40040, 15.6f, 26.0f, false, false},
        {0x0000, 0x0, 0x40040, 15.6f, 26.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nContestant);
        void* mark = sysmem_StartFrame();
        Racer_pPlayer = nullptr;
        Racer_t* r = Make(c.nContestant, 2);
        ASSERT_TRUE(r);
        EXPECT_EQ(c.nRacer, r->nFlags & 0xE00000FFu);
        EXPECT_EQ(c.nCar, r->pCar->nFlags & 0x40040u);
        EXPECT_FLOAT_EQ(c.fNitro, r->Nitro.fCapacity);
        EXPECT_FLOAT_EQ(c.fBoost, r->Boost.fCapacity);
        EXPECT_EQ(c.bPlayer, Racer_pPlayer == r);
        EXPECT_EQ(racer_DriveCar, r->pDynamicsFcn);
        if (c.bHumanDriver)
        {
            EXPECT_EQ(racer_GetControls, r->pControlFcn);
            EXPECT_EQ(racer_GetControls, r->pRacingControlFcn);
        }
        else
        {
            EXPECT_EQ(nullptr, r->pControlFcn);
            EXPECT_EQ(carAI_GenerateControls, r->pRacingControlFcn);
        }
        EXPECT_EQ(&r->Controls, r->pCar->pControls);
        EXPECT_TRUE(r->pPathSector) << "on the path from the start";
        EXPECT_TRUE(r->pAnim);
        Forget(r);
        made.clear();
        sysmem_fReleaseFrame(mark);
    }
}

TEST_F(RacerRace, ATruckWithoutWheelDataIsLeftOutAndItsMemoryComesBack)
{
    const unsigned before = sysmem_GetSize();
    RaceContestant_t c = {0x8000, 0, (uint8_t)kMissingTruck, 0, nullptr};
    EXPECT_EQ(nullptr, racer_Init(&c));
    EXPECT_EQ(before, sysmem_GetSize());
    EXPECT_EQ(nullptr, Racer_pPlayer);
}

TEST_F(RacerRace, RemovingTheLocalPlayerChangesNothingAndAComputerTruckLeavesPlay)
{
    Racer_t* player = Make(0xC000, 0, 1);
    Racer_t* computer = Make(0x0000, 1, 2);
    ASSERT_TRUE(player && computer);
    const uint32_t flags = player->nFlags;
    EXPECT_EQ((int)flags, racer_Delete(player));
    EXPECT_EQ(flags, player->nFlags);
    EXPECT_EQ(racer_DriveCar, player->pDynamicsFcn);
    EXPECT_EQ(1, racer_Delete(computer));
    EXPECT_TRUE(computer->nFlags & RACER_FLAG_REMOVED);
    EXPECT_EQ(nullptr, computer->pDynamicsFcn);
    EXPECT_TRUE(computer->pWorldOb->nFlags & WORLDOB_FLAG_INACTIVE);
    EXPECT_EQ(0, racer_Delete(computer)) << "already out";
}

// The scripted player: the cabinet's latched controls toward the guide point, braking for the curve ahead.
void LatchPlayer(Racer_t* racer)
{
    RacerControls_t c = racer->Controls;
    carai_GuideControls(racer, &c);
    Controls_InputState.fWheel = c.fWheel;
    Controls_InputState.fThrottle = c.fThrottle;
    Controls_InputState.fBrake = c.fBrake;
    Controls_InputState.nButtons = 0;
}

// One frame as race control runs it: the controls published, the racer's update, its tripwires; the lap
// counted when the truck moves from the lap's last sector onto its first.
void RaceFrame(Racer_t* racer)
{
    PathSector_t* before = racer->pPathSector;
    glcount_Advance(1, 0);
    LatchPlayer(racer);
    racer_SendLocalControls(nullptr);
    racer_UpdateDynamics(racer);
    racer_UpdateTripwires(racer);
    PathSector_t* after = racer->pPathSector;
    if (before && after && before != after)
    {
        float a = before->pFrontEdge->fLengthToGo, b = after->pFrontEdge->fLengthToGo;
        if (b > a + 0.5f * Race_fTrackLength)
            racer_UpdateLap(racer, 1);
        else if (a > b + 0.5f * Race_fTrackLength)
            racer_UpdateLap(racer, 0);
    }
}

TEST_F(RacerRace, AScriptedPlayerLapsThreeTimesThroughTheLinkInTheAutomaticGearbox)
{
    Racer_t* racer = Make(0xC000, 0, 1);
    ASSERT_TRUE(racer);
    racer->nLap = 0;
    racer_StartRacer(racer);
    const float length = Race_fTrackLength;
    ASSERT_GT(length, 0.0f);
    int maxGear = 0, pickups = 0;
    float last = racer->fRaceDistance;
    for (int frame = 0; frame < 30 * 120 && racer->nLap < 3; frame++)
    {
        RaceFrame(racer);
        maxGear = std::max<int>(maxGear, racer->Controls.nGear);
        pickups += racer->nPickupActive == 1;
        EXPECT_LT(std::fabs(racer->fRaceDistance - last), 0.5f * length) << "frame " << frame;
        last = racer->fRaceDistance;
    }
    EXPECT_EQ(3, racer->nLap);
    EXPECT_GE(racer->fRaceDistance, 3.0f * length);
    EXPECT_LT(racer->fRaceDistance, 3.5f * length);
    EXPECT_GE(maxGear, 2) << "the automatic gearbox shifted up";
    EXPECT_EQ(0, pickups);
    EXPECT_GT(racer->fOdometer, 3.0f * length * 0.9f);
}

// The height of the truck over the ground under it.
float HeightOverGround(const Racer_t* racer)
{
    Vec3_t at = racer->pWorldOb->Orient.Pos;
    EXPECT_EQ(1, collide_FindDestinationY(&at, 1.0f)) << "ground under the truck";
    return racer->pWorldOb->Orient.Pos.p[1] - at.p[1];
}

// The truck lands upright over the road after its pick-up, and stays there on its four wheels, on the path,
// with no further pick-up.
void ExpectLanded(Racer_t* racer, int frames)
{
    for (int f = 0; f < frames && racer->nPickupActive; f++)
    {
        glcount_Advance(1, 0);
        racer_UpdateDynamics(racer);
    }
    EXPECT_EQ(0u, racer->nPickupActive);
    EXPECT_EQ(racer_DriveCar, racer->pDynamicsFcn);
    Mtx3_t m;
    quat_QuatToMatrix3(&m, &racer->pCar->Body.Quat);
    EXPECT_GT(m.m[1][1], 0.9f) << "upright";
    EXPECT_TRUE(racer->pPathSector);
    const float landed = HeightOverGround(racer);
    EXPECT_GT(landed, 0.0f) << "set down over the road, not inside it";
    EXPECT_LT(landed, 30.0f) << "set down close over the road";
    // Left standing with the brake held: it settles where it was put down.
    racer->pControlFcn = nullptr;
    int again = 0, lost = 0;
    for (int f = 0; f < 120; f++)
    {
        racer->Controls.fThrottle = racer->Controls.fWheel = 0.0f;
        racer->Controls.fBrake = 1.0f;
        glcount_Advance(1, 0);
        racer_UpdateDynamics(racer);
        again += racer->nPickupActive != 0;
        lost += !(racer->nFlags & RACER_FLAG_ON_PATH);
    }
    EXPECT_EQ(0, again) << "picked up again after landing";
    EXPECT_EQ(0, lost) << "frames off the path after landing";
    EXPECT_EQ(0xFu, racer->pCar->nContact & 0xFu) << "standing on its four wheels";
    const float standing = HeightOverGround(racer);
    EXPECT_GT(standing, 0.0f);
    EXPECT_LE(standing, landed);
    quat_QuatToMatrix3(&m, &racer->pCar->Body.Quat);
    EXPECT_GT(m.m[1][1], 0.9f) << "still upright";
}

// The distance along the lap from where the pick-up started to its destination sector.
float PickupReach(const Racer_t* racer, float fromToGo)
{
    float to = racer->pPickupSector->pFrontEdge->fLengthToGo;
    float d = fromToGo - to;
    return d < 0.0f ? d + Race_fTrackLength : d;
}

TEST_F(RacerRace, PickUpsLiftALostStuckOrFlyingTruckAheadAndASecondRequestIsIgnored)
{
    struct Case
    {
        const char* pszWhat;
        int nFrames;  // frames of the condition before the pick-up starts
        float fReach; // ft ahead
        void (*hold)(Racer_t* racer);
    } cases[] = {
        {"throttle against a wall", 60, 800.0f,
         [](Racer_t* r)
         {
             r->pWorldOb->Orient.Pos = r->StuckRef; // held in its stuck sphere
             r->Controls.nGear = 1;
             r->Controls.fThrottle = 1.0f;
         }},
        {"path lost", 10, 800.0f, [](Racer_t* r) { r->pWorldOb->Orient.Pos.p[0] = 100000.0f; }},
        {"off the ground", 121, 600.0f, [](Racer_t* r) { r->pCar->nFlags |= PHYSICS_FLAG_UPSIDE_DOWN; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        void* mark = sysmem_StartFrame();
        Racer_t* racer = Make(0x0000, 3, 1);
        ASSERT_TRUE(racer);
        racer_StartRacer(racer);
        racer->pControlFcn = nullptr;
        racer->pDynamicsFcn = nullptr; // the conditions are held by hand
        const float toGo = racer->pPathSector->pFrontEdge->fLengthToGo;
        const Vec3_t home = racer->pWorldOb->Orient.Pos;
        int frames = 0;
        while (!racer->nPickupActive && frames < 200)
        {
            c.hold(racer);
            glcount_Advance(1, 0);
            racer_UpdateDynamics(racer);
            frames++;
            if (c.hold != cases[1].hold)
                racer->pWorldOb->Orient.Pos = home;
        }
        EXPECT_EQ(c.nFrames, frames);
        ASSERT_TRUE(racer->nPickupActive);
        ASSERT_TRUE(racer->pPickupSector);
        // Ahead along the lap, a sector's length either way (the loop may be shorter than the reach).
        const float want = std::fmod(c.fReach, Race_fTrackLength);
        float off = std::fabs(PickupReach(racer, toGo) - want);
        off = std::fmin(off, Race_fTrackLength - off);
        EXPECT_LT(off, 0.1f * Race_fTrackLength + 50.0f) << "reach " << PickupReach(racer, toGo);
        // A second request while it flies changes nothing.
        PathSector_t* dest = racer->pPickupSector;
        racer_InitPickUp(racer, 50.0f);
        EXPECT_EQ(dest, racer->pPickupSector);
        racer->pCar->nFlags &= ~PHYSICS_FLAG_UPSIDE_DOWN;
        ExpectLanded(racer, 300);
        Forget(racer);
        made.clear();
        sysmem_fReleaseFrame(mark);
    }
}
} // namespace

namespace
{
// A computer truck blown up flies off the road until its wreck takes its place, and one out of play is gone:
// neither is lifted back when it loses the path. A player blowing up is, as that is its way back.
TEST_F(RacerRace, ATruckBlownUpOrOutOfPlayIsNotLiftedBack)
{
    struct Case
    {
        const char* pszWhat;
        uint16_t nEntry; // the contestant entry's flags
        int nPhase;      // its explosion's frames
        bool bRemoved;
        bool bLifted;
    } cases[] = {
        {"a computer truck blowing up", 0x0000, 5, false, false},
        {"a computer truck out of play", 0x0000, -1, true, false},
        {"an intact computer truck", 0x0000, 0, false, true},
        {"the player blowing up", 0xC000, 5, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        void* mark = sysmem_StartFrame();
        Racer_t* racer = Make(c.nEntry, 3, 1);
        ASSERT_TRUE(racer);
        racer_StartRacer(racer);
        racer->Ai.nExplodePhase = c.nPhase;
        if (c.bRemoved)
            racer_Delete(racer);
        racer->pControlFcn = nullptr;
        racer->pDynamicsFcn = nullptr; // flown off the road, held there by hand
        int lifted = 0;
        for (int f = 0; f < 30; f++)
        {
            racer->pWorldOb->Orient.Pos.p[0] = 100000.0f;
            glcount_Advance(1, 0);
            racer_UpdateDynamics(racer);
            lifted += racer->nPickupActive != 0;
        }
        EXPECT_EQ(c.bLifted, lifted > 0);
        Forget(racer);
        made.clear();
        Racer_pPlayer = nullptr;
        sysmem_fReleaseFrame(mark);
    }
}

// Past the line a truck brakes and pulls over: gently at speed, so that it stays on its wheels and on the
// road, and as it slows toward a lane on the side of the road it finished on, so that it comes to a stop
// facing along the road on either side of a bend (a full-lock turn as it slows leaves it turned across the
// road, and at a wide bend takes it off the road).
TEST_F(RacerRace, AFinishedTruckPullsOverFromRacingSpeedOnItsWheels)
{
    const float width = truckrig_DriveLoop().width;
    for (float across : {-0.25f, 0.25f}) // of the road's width, to the truck's right
    {
        SCOPED_TRACE(testing::Message() << "finished at " << across << " of the width across");
        void* mark = sysmem_StartFrame();
        Racer_t* racer = Make(0x0000, 3, 1);
        ASSERT_TRUE(racer);
        const Mtx3_t* m = &racer->pWorldOb->Orient.Rot;
        for (int k = 0; k < 3; k += 2)
            racer->pWorldOb->Orient.Pos.p[k] += across * width * m->m[0][k];
        racer_StartRacer(racer);
        racer->pControlFcn = nullptr;
        for (int f = 0; f < 30; f++) // settled on its wheels
        {
            glcount_Advance(1, 0);
            racer_UpdateDynamics(racer);
        }
        Vec3_t* v = &racer->pCar->Body.LinearVelocity_WS;
        v->p[0] = 400.0f * m->m[2][0];
        v->p[2] = 400.0f * m->m[2][2];
        racer_SetFinishState(racer);
        const bool right = racer->pCar->fLane >= 0.5f;
        EXPECT_EQ(across > 0.0f, right) << "the side it finished on";
        float lean = 0.0f, slowest = 1e9f;
        int lifted = 0;
        for (int f = 0; f < 150; f++)
        {
            glcount_Advance(1, 0);
            racer_UpdateDynamics(racer);
            lean = std::max(lean, std::fabs(m->m[0][1]));
            lifted += racer->nPickupActive != 0;
            slowest = std::min(slowest, racer->pCar->fSpeed);
        }
        EXPECT_LT(lean, 0.5f) << "it leaned over by the sine of its roll";
        EXPECT_EQ(0, lifted);
        EXPECT_LT(slowest, 20.0f) << "it came to a stop";
        const PhysicsCar_t* car = racer->pCar;
        const float along =
            car->Facing.p[0] * car->PathHeading.p[0] + car->Facing.p[1] * car->PathHeading.p[1];
        EXPECT_GT(along, 0.94f) << "it faces along the road, within 20 degrees";
        Forget(racer);
        made.clear();
        sysmem_fReleaseFrame(mark);
    }
}

TEST_F(RacerRace, DuringAPickUpThePlayersViewIsViewOne)
{
    Racer_t* racer = Make(0xC000, 0, 1);
    ASSERT_TRUE(racer);
    racer_StartRacer(racer);
    racer_SetCameraView(0, 0);
    EXPECT_EQ(0, Racer_nCurrentCamera);
    EXPECT_TRUE(racer->pWorldOb->nFlags & WORLDOB_FLAG_NO_DRAW) << "first person hides the truck";
    racer_InitPickUp(racer, 600.0f);
    glcount_Advance(1, 0);
    racer_UpdateDynamics(racer);
    EXPECT_EQ(1, Racer_nShownCamera);
    EXPECT_EQ(0, Racer_nCurrentCamera) << "the chosen view is kept";
    EXPECT_FALSE(racer->pWorldOb->nFlags & WORLDOB_FLAG_NO_DRAW);
    Controls_InputState.nEdges = 0x400; // a view button in flight changes nothing
    Racer_bEnableViewChange = 1;
    racer->pCar->nFlags |= PHYSICS_FLAG_ROLL;
    racer_SendLocalControls(nullptr);
    EXPECT_EQ(0, Racer_nCurrentCamera);
    racer->pCar->nFlags &= ~PHYSICS_FLAG_ROLL;
    for (int f = 0; f < 300 && racer->nPickupActive; f++)
    {
        glcount_Advance(1, 0);
        racer_UpdateDynamics(racer);
    }
    ASSERT_EQ(0u, racer->nPickupActive);
    glcount_Advance(1, 0);
    racer_UpdateDynamics(racer);
    EXPECT_EQ(0, Racer_nShownCamera) << "the chosen view comes back after landing";
    Racer_bEnableViewChange = 0;
}
} // namespace
