// Computer drivers racing on the generated loop, for tests and benchmarks.
//
// Made here: the truck, its prediction data, the racers.
#include "testsupport/carairig.h"

#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/race.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// The trucks' tuning, the loop's truck with its tyres (and the default surfaces, for its prediction drive).
static std::vector<r2gen::Entry> _TruckEntries(bool surfaces)
{
    // Takes each truckphys and trucktire entry whatever its name, but of the truck entries only
    // BANDIT.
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

// Builds a throwaway archive from the truck, surface and prediction entries, and keeps the bytes
// of the one object found under CARAIRIG_PREDICTION. Later calls return the same vector.
const std::vector<uint8_t>& carairig_PredictionData(void)
{
    static std::vector<uint8_t> s_data;
    static bool s_bTried = false;
    if (s_bTried)
        return s_data;
    // Set before the work, so a drive that failed is not repeated: later calls return the empty
    // vector.
    s_bTried = true;
    std::vector<r2gen::Entry> entries = _TruckEntries(true);
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/pz3.r2d")))
        if (e.kind() == "predictions")
        {
            // The entry is copied because only its body is cut down: lines whose first word is
            // GVVBANDITP0 stay, so no other truck's prediction is built.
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
    if (r2gen::Object* o = a.find(CARAIRIG_PREDICTION))
        s_data = o->data;
    return s_data;
}

// Handed to the scene to fill its archive. The prediction object comes from the cached bytes, so
// the entries here need neither surfaces nor a drive.
static void _AddTruck(r2gen::Archive& a)
{
    r2gen::SideFiles files;
    r2gen::BuildEntries(_TruckEntries(false), a, files);
    a.object(CARAIRIG_PREDICTION, carairig_PredictionData());
}

// Builds the scene, resets the modules that keep state between tests, then makes, places and
// starts the racers in that order. The network flag is saved here and put back by the destructor.
CarAIRig::CarAIRig(int computers)
{
    carairig_PredictionData(); // before the scene's engine starts
    scene = std::make_unique<worldframe::Scene>(truckrig_DriveLoop(), _AddTruck);
    truckrig_PrepareWorld(scene->block);
    trucks_Reset();
    gamecoll_Reset();
    powerup_Reset(); // as a launch's reset list: no power-up of a track an earlier test attached
    racer_ModuleInit();
    carAI_Reset();
    Race_fTrackLength = paths_TrackPathGetLength(0);
    Race_pCurrentRace = nullptr;
    m_network = Network_bEnabled;
    Network_bEnabled = 0;
    // Runs to computers inclusive: computers = 3 gives slots 0 to 3, and slot 3, the human, gets
    // 0xC000. Fewer start records end the loop sooner, without that last racer.
    for (int i = 0; i <= computers && i < (int)scene->block->nStarts; i++)
    {
        RaceContestant_t c = {(uint16_t)(i == computers ? 0xC000 : 0x0000), 0, (uint8_t)CARAIRIG_TRUCK,
                              (uint8_t)i, nullptr};
        Racer_t* r = racer_Init(&c);
        if (!r)
            break;
        // Start record i gives position, heading and sector; all are written before
        // racer_FinalSetup.
        const WorldStart_t& s = scene->block->aStart[i];
        r->pWorldOb->Orient.Pos = s.Pos;
        r->pWorldOb->Orient.Pos.p[1] += 10.0f; // set down from above the start, as the truck rig does
        orient_BuildRotYXZ(&r->pWorldOb->Orient, s.nYaw, 0, 0);
        r->pPlaceSector = &World_pSectors[s.nSector];
        racer_FinalSetup(r);
        r->nPlace = (uint8_t)i;
        racers.push_back(r);
    }
    human = Racer_pPlayer;
    gAutoDrive = 1;
    carAI_PreRaceInit();
    // A second loop, so that no racer starts before all are placed and carAI_PreRaceInit has run.
    for (Racer_t* r : racers)
    {
        r->nLap = 0;
        racer_StartRacer(r);
    }
    // A frame counter of 0 is replaced by 1, which keeps the start frame nonzero while the rig
    // lives; the destructor sets it back to 0.
    Race_nStartGameFrame = Gameloop_nFrameCounter ? Gameloop_nFrameCounter : 1;
}

// The racers' world objects are deleted while the scene still exists, since members are destroyed
// after this body.
CarAIRig::~CarAIRig()
{
    for (Racer_t* r : racers)
        worldob_Delete(r->pWorldOb);
    Racer_pPlayer = nullptr;
    Network_bEnabled = m_network;
    Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
    Race_nStartGameFrame = 0;
    carAI_Reset();
    paths_Reset();
}

// The lap counted when the truck moves from the lap's last sector onto its first.
static void _CountLap(Racer_t* racer, PathSector_t* before)
{
    PathSector_t* after = racer->pPathSector;
    if (!before || !after || before == after)
        return;
    // A jump of more than half the track means the lap line was crossed. With a length of 1000,
    // going from 5 to 995 left passes 1 to racer_UpdateLap; from 995 to 5, driving backwards,
    // passes 0.
    float a = before->pFrontEdge->fLengthToGo, b = after->pFrontEdge->fLengthToGo;
    if (b > a + 0.5f * Race_fTrackLength)
        racer_UpdateLap(racer, 1);
    else if (a > b + 0.5f * Race_fTrackLength)
        racer_UpdateLap(racer, 0);
}

void CarAIRig::Frame(void)
{
    glcount_Advance(1, 0);
    if (human)
    {
        // The guide driver writes to a copy; its wheel, throttle and brake reach the human through
        // the input state, as a player's would.
        RacerControls_t hc = human->Controls;
        carai_GuideControls(human, &hc);
        Controls_InputState.fWheel = hc.fWheel;
        Controls_InputState.fThrottle = hc.fThrottle;
        Controls_InputState.fBrake = hc.fBrake;
        Controls_InputState.nButtons = 0;
        racer_SendLocalControls(nullptr);
    }
    for (Racer_t* r : racers)
    {
        // The sector is noted before the update, because _CountLap needs both ends of the move.
        PathSector_t* before = r->pPathSector;
        racer_UpdateDynamics(r);
        racer_UpdateTripwires(r);
        _CountLap(r, before);
    }
    // Places wait until every racer has moved, so the distances compared belong to the same frame.
    for (Racer_t* r : racers)
    {
        // Counts the racers ahead, with equal distances going to the lower slot. Distances 50, 80,
        // 50 in slots 0, 1, 2 give places 1, 0, 2.
        int place = 0;
        for (Racer_t* o : racers)
            place += o != r && (o->fRaceDistance > r->fRaceDistance ||
                                (o->fRaceDistance == r->fRaceDistance && o->nSlot < r->nSlot));
        r->nPlace = (uint8_t)place;
    }
}
