// Computer drivers on the generated loop with the archive builder's truck and its prediction data: they lap
// on the real physics beside a scripted human, and give the same control bits on a second run.
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/race.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/gamecoll_placeholder.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/r2build.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kCaiTruck = 4; // BANDIT

// The trucks' tuning, one truck with its tyres (and with surfaces, for the drive of its prediction data).
std::vector<r2gen::Entry> DriveTruckEntries(bool surfaces)
{
    std::vector<r2gen::Entry> entries;
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/trucks.r2d")))
        if (e.kind() == "truckphys" || e.kind() == "trucktire" ||
            (e.kind() == "truck" && e.name() == "BANDIT"))
            entries.push_back(e);
    if (surfaces)
        for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/surfaces.r2d")))
            if (e.name() == "D_TSURFACE0")
                entries.push_back(e);
    return entries;
}

// The truck's prediction data as the game's archive holds it, driven once (before any engine runs here).
const std::vector<uint8_t>& DrivePredictionData()
{
    static std::vector<uint8_t> s_data;
    if (!s_data.empty())
        return s_data;
    std::vector<r2gen::Entry> entries = DriveTruckEntries(true);
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/pz3.r2d")))
        if (e.kind() == "predictions")
        {
            r2gen::Entry one = e;
            one.body.clear();
            for (const r2gen::DescLine& line : e.body)
                if (!line.words.empty() && line.words[0] == "GVVBANDITP0")
                    one.body.push_back(line);
            entries.push_back(one);
        }
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(entries, a, files);
    if (r2gen::Object* o = a.find("XVDBANDITP0"))
        s_data = o->data;
    return s_data;
}

void AddDriveTruck(r2gen::Archive& a)
{
    r2gen::SideFiles files;
    r2gen::BuildEntries(DriveTruckEntries(false), a, files);
    a.object("XVDBANDITP0", DrivePredictionData());
}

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

// The lap counted when the truck moves from the lap's last sector onto its first.
void CaiCountLap(Racer_t* racer, PathSector_t* before)
{
    PathSector_t* after = racer->pPathSector;
    if (!before || !after || before == after)
        return;
    float a = before->pFrontEdge->fLengthToGo, b = after->pFrontEdge->fLengthToGo;
    if (b > a + 0.5f * Race_fTrackLength)
        racer_UpdateLap(racer, 1);
    else if (a > b + 0.5f * Race_fTrackLength)
        racer_UpdateLap(racer, 0);
}

// A race of a scripted human and computers computer trucks on the loop until the human has driven laps laps.
CaiRun CaiRace(int computers, int laps)
{
    CaiRun run;
    if (DrivePredictionData().empty())
        return run;
    worldframe::Scene scene(truckrig_DriveLoop(), AddDriveTruck);
    truckrig_PrepareWorld(scene.block);
    trucks_Reset();
    gamecoll_Reset();
    racer_ModuleInit();
    carAI_Reset();
    Race_fTrackLength = paths_TrackPathGetLength(0);
    Race_pCurrentRace = nullptr;
    const uint32_t network = Network_bEnabled;
    Network_bEnabled = 0;
    std::vector<Racer_t*> racers;
    EXPECT_GE((int)scene.block->nStarts, computers + 1);
    for (int i = 0; i <= computers && i < (int)scene.block->nStarts; i++)
    {
        RaceContestant_t c = {(uint16_t)(i == computers ? 0xC000 : 0x0000), 0, (uint8_t)kCaiTruck, (uint8_t)i,
                              nullptr};
        Racer_t* r = racer_Init(&c);
        if (!r)
            break;
        const WorldStart_t& s = scene.block->aStart[i];
        r->pWorldOb->Orient.Pos = s.Pos;
        r->pWorldOb->Orient.Pos.p[1] += 10.0f;
        orient_BuildRotYXZ(&r->pWorldOb->Orient, s.nYaw, 0, 0);
        r->pPlaceSector = &World_pSectors[s.nSector];
        racer_FinalSetup(r);
        r->nPlace = (uint8_t)i;
        racers.push_back(r);
    }
    EXPECT_EQ(computers + 1, (int)racers.size());
    Racer_t* human = Racer_pPlayer;
    EXPECT_TRUE(human);
    gAutoDrive = 1;
    carAI_PreRaceInit();
    run.dataLoaded = racers.size() > 1 && racers[0]->Ai.pAiData;
    for (Racer_t* r : racers)
    {
        r->nLap = 0;
        racer_StartRacer(r);
    }
    Race_nStartGameFrame = Gameloop_nFrameCounter ? Gameloop_nFrameCounter : 1;
    carAI_numPredict = carAI_numNonPredict = 0;
    for (int frame = 0; human && frame < 30 * 60 * laps && human->nLap < laps; frame++)
    {
        glcount_Advance(1, 0);
        RacerControls_t hc = human->Controls;
        carai_GuideControls(human, &hc);
        Controls_InputState.fWheel = hc.fWheel;
        Controls_InputState.fThrottle = hc.fThrottle;
        Controls_InputState.fBrake = hc.fBrake;
        Controls_InputState.nButtons = 0;
        racer_SendLocalControls(nullptr);
        for (Racer_t* r : racers)
        {
            PathSector_t* before = r->pPathSector;
            racer_UpdateDynamics(r);
            racer_UpdateTripwires(r);
            CaiCountLap(r, before);
            if (r == human)
                continue;
            run.pickups += r->nPickupActive == 1;
            run.controls.push_back(CaiBits(r->Controls.fWheel) ^ (CaiBits(r->Controls.fThrottle) * 3u) ^
                                   (r->Controls.nButtons * 7u));
        }
        // Places by race distance, as race control sorts them.
        for (Racer_t* r : racers)
        {
            int place = 0;
            for (Racer_t* o : racers)
                place += o != r && (o->fRaceDistance > r->fRaceDistance ||
                                    (o->fRaceDistance == r->fRaceDistance && o->nSlot < r->nSlot));
            r->nPlace = (uint8_t)place;
        }
        run.frames++;
    }
    run.humanLaps = human ? human->nLap : 0;
    run.humanDistance = human ? human->fRaceDistance : 0.0f;
    for (Racer_t* r : racers)
        if (r != human)
            run.aiDistance.push_back(r->fRaceDistance);
    run.predicted = carAI_numPredict;
    run.plain = carAI_numNonPredict;
    for (Racer_t* r : racers)
        worldob_Delete(r->pWorldOb);
    Racer_pPlayer = nullptr;
    Network_bEnabled = network;
    Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
    Race_nStartGameFrame = 0;
    paths_Reset();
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
