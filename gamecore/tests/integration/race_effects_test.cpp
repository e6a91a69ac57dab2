// Tests of what the trucks' tyres leave in a race, and that it leaves the lockstep alone.
//
// What the trucks' tyres leave in a race started as the selection screens start it, on the demo archive:
// skid marks, dust and spray from the surfaces, the sparks of a wall scrape; and the effects, which follow
// this cabinet's camera, leave the racers' lockstep checksums alone.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "platform/sys/sanitizer.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/spark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kReTrack = 7;                    // Alpine Air: gravel, dirt and a water crossing
constexpr uint32_t kReFirstGroundId = 0x100;   // the ground's particle types: dust, mud, gravel, grass,
constexpr uint32_t kReLastGroundId = 0x105;    // spray and snow
constexpr int kReWallFrom = 240, kReWall = 75; // frames of the race the player steers into the right wall

// What the watcher saw of one race.
struct ReSeen
{
    int frames = 0;             // frames of the race's game list
    int greenFrame = -1;        // the first with the green light
    unsigned skidFree0 = 0;     // the skid segments free when the race began
    unsigned skidsUsed = 0;     // the most in use at once
    unsigned sparkFree0 = 0;    // the spark clusters free when the race began
    unsigned sparksUsed = 0;    // the most in use at once
    int groundParticles = 0;    // the most live particles of the ground's types at once
    int scrapeFrames = 0;       // frames the player's truck scraped a wall
    int playerLevel3 = 0;       // frames the player's car carried both effects bits
    int otherSkidsOnly = 0;     // computer trucks' frames with the skid marks' bit alone
    int otherLevel3 = 0;        // computer trucks' frames with both bits
    std::vector<uint32_t> sums; // each frame's checksums, by contestant
    int cap = 0;
    bool steerIntoWall = false;
} ReNow;

// The guided player (into the right wall over its frames when asked), and what the race shows.
void _ReWatch(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Hud_bHudInitialized = 0; // the HUD draws nothing
    if (++ReNow.frames >= ReNow.cap)
        Gameloop_bKill = 1;
    if (ReNow.frames == 1)
    {
        ReNow.skidFree0 = skid_CountFreeSegments();
        ReNow.sparkFree0 = spark_CountFree();
    }
    if (ReNow.greenFrame < 0 && race_TestState(RACE_STATE_GREEN))
        ReNow.greenFrame = ReNow.frames;
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    const int sinceGreen = ReNow.greenFrame < 0 ? -1 : ReNow.frames - ReNow.greenFrame;
    if (ReNow.steerIntoWall && sinceGreen >= kReWallFrom && sinceGreen < kReWallFrom + kReWall)
    {
        Controls_InputState.fWheel = 1.0f;
        Controls_InputState.fThrottle = 1.0f;
        Controls_InputState.fBrake = 0.0f;
    }
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        ReNow.sums.push_back(r ? racer_CalcCheckSum(r) : 0);
        if (!r || !r->pCar)
            continue;
        const uint32_t fx = r->pCar->nFlags & (PHYSICS_FLAG_TIRE_EFFECTS | PHYSICS_FLAG_SKIDS);
        if (r == player)
            ReNow.playerLevel3 += fx == (PHYSICS_FLAG_TIRE_EFFECTS | PHYSICS_FLAG_SKIDS);
        else if (fx == PHYSICS_FLAG_SKIDS)
            ReNow.otherSkidsOnly++;
        else if (fx)
            ReNow.otherLevel3++;
    }
    if (player && player->pCar && player->pCar->nScrapeSteps > 0)
        ReNow.scrapeFrames++;
    ReNow.skidsUsed = std::max(ReNow.skidsUsed, ReNow.skidFree0 - skid_CountFreeSegments());
    ReNow.sparksUsed = std::max(ReNow.sparksUsed, ReNow.sparkFree0 - spark_CountFree());
    int ground = 0;
    for (Particle_t* p = particle_NextLive(nullptr); p; p = particle_NextLive(p))
        ground += p->pType && p->pType->nId >= kReFirstGroundId && p->pType->nId <= kReLastGroundId;
    ReNow.groundParticles = std::max(ReNow.groundParticles, ground);
}

class RaceEffects : public UndrawnRace
{
  protected:
    // A race of track against eleven computer trucks as the selection screens start it, run for frames
    // frames; drawn (the effects' levels follow the camera's view) or not.
    ReSeen Race(int frames, bool drawn, bool intoWall)
    {
        ReNow = ReSeen{};
        ReNow.cap = frames;
        ReNow.steerIntoWall = intoWall;
        Race_Hooks.pfnCameraDrawWorld = drawn ? drawWorld : nullptr;
        glidesim_SetFill(0); // drawn through the engine, nothing rasterised
        racelaunch_FromSelection(kReTrack, 0, 11);
        racelaunch_Run(_ReWatch);
        glidesim_SetFill(1);
        Race_Hooks.pfnCameraDrawWorld = nullptr;
        racelaunch_ReleaseRace();
        return ReNow;
    }
};

// The player's tyres and the trucks nearest ahead of it lay skid marks, the player's throw the ground's dust
// and spray, and a scrape along the wall throws sparks; the player's car carries both effects' bits and some
// computer truck the skid marks' alone.
TEST_F(RaceEffects, SkidMarksDustAndWallSparksAppearInARaceTheSelectionStarts)
{
    const ReSeen s = Race(kReWallFrom + kReWall + 400, false, true);
    ASSERT_GT(s.greenFrame, 0) << "the race went green";
    EXPECT_GT(s.playerLevel3, s.frames / 2) << "frames the player's car carried the full effects";
    EXPECT_GT(s.otherSkidsOnly, 0) << "a computer truck ahead given the skid marks alone";
    EXPECT_GT(s.skidsUsed, 20u) << "skid segments in use at once";
    // The tyres throw the ground's dust wherever they slip, whichever of a tyre's spheres touches the ground:
    // hundreds of particles in the air at once (a tyre that threw only on the frames one of its spheres
    // touched, where the other touches on most, threw a few dozen).
    EXPECT_GT(s.groundParticles, 100) << "dust, gravel or spray in the air at once";
    EXPECT_GT(s.scrapeFrames, 0) << "the player's truck scraped the wall it was steered into";
    EXPECT_GT(s.sparksUsed, 0u) << "spark clusters of the scrape";
}

// The same race drawn (the trucks in view get the full effects) and undrawn, each on a cabinet of its own as
// linked cabinets are, their cameras apart: every racer's checksum agrees on every frame.
TEST_F(RaceEffects, TheEffectsFollowTheCameraAndTheLockstepChecksumsDoNot)
{
    const int frames = PLAT_ASAN ? 300 : 700;
    const ReSeen drawn = Race(frames, true, false);
    TearDown();
    SetUp();
    const ReSeen undrawn = Race(frames, false, false);
    EXPECT_GT(drawn.otherLevel3, 0) << "computer trucks in view given the full effects";
    EXPECT_EQ(0, undrawn.otherLevel3) << "none seen, none given them";
    ASSERT_EQ(drawn.sums.size(), undrawn.sums.size());
    const size_t n = drawn.sums.size();
    const size_t at =
        std::mismatch(drawn.sums.begin(), drawn.sums.end(), undrawn.sums.begin()).first - drawn.sums.begin();
    EXPECT_EQ(n, at) << "the races parted at frame " << at / 12 + 1 << ", contestant " << at % 12;
}
} // namespace
