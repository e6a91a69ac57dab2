// Tests of the announcer's queue, line choice and race commentary.
//
// Tests of the announcer: the queue of four on the sound manager, the choice by recency, and the race
// commentary (wall hits and turn praise spacing, passes along synthetic trails).
#include "gamecore/frontend/announce.h"

#include "testsupport/lowtest.h"
#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/race.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/tests/sound_fixture.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kLineA = 0x7001, kLineB = 0x7002, kLineC = 0x7003, kLineD = 0x7004, kLineE = 0x7005;

// A truck for the commentary: a racer, its physics car and pose.
struct AnnFakeTruck
{
    LowBox<Racer_t> racer;
    LowBox<PhysicsCar_t> car;
    Orient_t orient{};
    explicit AnnFakeTruck(uint32_t flags)
    {
        mtx3_Identity(&orient.Rot);
        car->Body.pOrient = &orient;
        car->Facing = Vec2_t{{0.0f, 1.0f}};
        racer->pCar = car.get();
        racer->nFlags = flags;
    }
    void Place(float x, float z, float vz)
    {
        orient.Pos = Vec3_t{{x, 0.0f, z}};
        car->Body.LinearVelocity_WS = Vec3_t{{0.0f, 0.0f, vz}};
    }
};

class Announce : public LowTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        Start();
        for (uint32_t id : {kLineA, kLineB, kLineC, kLineD, kLineE})
            AddSample(id, line, 22050);
        for (const AnnouncePlayInfo_t& row : announcePlayInfo)
            AddSample(row.nSampleId, line, 22050);
        memcpy(savedRows, announcePlayInfo, sizeof savedRows);
        announce_lastTurnOrCollideSpeech = 0;
        announce_Reset();
        Gameloop_nFrameCounter = 1000;
        savedPlayer = Racer_pPlayer;
        savedRace = Race_pCurrentRace;
        Race_pCurrentRace = nullptr;
    }
    void TearDown() override
    {
        announce_Reset();
        memcpy(announcePlayInfo, savedRows, sizeof savedRows);
        Racer_pPlayer = savedPlayer;
        Race_pCurrentRace = savedRace;
        Stop();
    }
    // The queue from its head: (priority, sample id, speaking).
    static std::vector<std::pair<int, uint32_t>> Queue()
    {
        std::vector<std::pair<int, uint32_t>> q;
        for (AnnounceSound_t* e = (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList); e;
             e = (AnnounceSound_t*)linklist_GetNext(&announce_SoundQueueList, e))
            q.push_back({e->nPriority, e->nSampleId});
        return q;
    }
    static AnnounceSound_t* Head()
    {
        return (AnnounceSound_t*)linklist_GetHead(&announce_SoundQueueList);
    }
    static void Frame(int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            announce_Work();
            Gameloop_nFrameCounter++;
        }
    }

    LowVector<int16_t> line = LowVector<int16_t>(44100, 1000); // two seconds
    AnnouncePlayInfo_t savedRows[ANNOUNCE_NUM_ROWS];
    Racer_t* savedPlayer = nullptr;
    RaceDescription_t* savedRace = nullptr;
};

using AnnQueue = std::vector<std::pair<int, uint32_t>>;

TEST_F(Announce, TheQueueKeepsPriorityOrderAndRefusesWhenFull)
{
    EXPECT_EQ(-1, announce_Announce(5, 0, 0, 30, 0xDEAD)) << "not in the bank";
    EXPECT_EQ(0, announce_GetAnnounceQueueLength());
    EXPECT_EQ(0, announce_Announce(5, 0, 0, 30, kLineA));
    EXPECT_EQ(0, announce_Announce(3, 0, 0, 30, kLineB));
    EXPECT_EQ(0, announce_Announce(5, 0, 0, 30, kLineC)); // behind the same priority
    EXPECT_EQ(0, announce_Announce(4, 0, 0, 30, kLineD)); // before the first lower one
    EXPECT_EQ((AnnQueue{{5, kLineA}, {5, kLineC}, {4, kLineD}, {3, kLineB}}), Queue());
    EXPECT_EQ(-2, announce_Announce(3, 0, 0, 30, kLineE)) << "all four at least as high";
    EXPECT_EQ((AnnQueue{{5, kLineA}, {5, kLineC}, {4, kLineD}, {3, kLineB}}), Queue());
    // A higher line takes the tail's entry: the lowest line is dropped.
    EXPECT_EQ(0, announce_Announce(4, 0, 0, 30, kLineE));
    EXPECT_EQ((AnnQueue{{5, kLineA}, {5, kLineC}, {4, kLineD}, {4, kLineE}}), Queue());
    // When the found entry is the tail itself, it takes the line where it stands.
    EXPECT_EQ(0, announce_Announce(5, 0, 0, 30, kLineB));
    EXPECT_EQ((AnnQueue{{5, kLineA}, {5, kLineC}, {5, kLineB}, {4, kLineD}}), Queue());
    EXPECT_EQ(4u, announce_SoundQueueList.nCount + 0u);
    EXPECT_EQ(0u, announce_SoundFreeList.nCount);
}

TEST_F(Announce, AHigherLineWithoutFlushSpeaksNextAndWithFlushAtOnce)
{
    announce_Announce(1, 0, 0, 30, kLineA);
    Frame();
    ASSERT_NE(nullptr, Head()->pSound);
    Sound_t* speaking = Head()->pSound;
    announce_Announce(5, 0, 0, 30, kLineB);
    EXPECT_EQ((AnnQueue{{1, kLineA}, {5, kLineB}}), Queue());
    EXPECT_EQ(speaking, Head()->pSound) << "the head keeps speaking";
    announce_Announce(9, 1, 0, 30, kLineC);
    EXPECT_EQ((AnnQueue{{9, kLineC}, {5, kLineB}}), Queue());
    EXPECT_EQ(nullptr, Head()->pSound);
    EXPECT_TRUE(speaking->nInternalFlags & SOUND_INT_ENDED) << "the old line stopped";
    Frame();
    ASSERT_NE(nullptr, Head()->pSound);
    EXPECT_EQ(kLineC, Head()->pSound->nSampleId);
    EXPECT_EQ(2, announce_GetAnnounceQueueLength());
}

TEST_F(Announce, ALineWithoutRoomToWaitIsDroppedWhenItsEarliestRunsOut)
{
    announce_Announce(9, 0, 0, 300, kLineA);
    Frame();
    ASSERT_NE(nullptr, Head()->pSound);
    announce_Announce(1, 0, 3, 2, kLineB); // latest becomes 4
    for (int f = 0; f < 3; f++)
    {
        Frame();
        EXPECT_EQ(2, announce_GetAnnounceQueueLength()) << f;
    }
    Frame();
    EXPECT_EQ((AnnQueue{{9, kLineA}}), Queue());
    // Alone, such a line starts on the frame its earliest has run out and keeps speaking.
    announce_ClearAnnounceQueue(1);
    announce_Announce(1, 0, 3, 0, kLineB);
    Frame(3);
    EXPECT_EQ(nullptr, Head()->pSound);
    Frame();
    ASSERT_NE(nullptr, Head()->pSound);
    Frame(5);
    EXPECT_EQ(1, announce_GetAnnounceQueueLength());
}

TEST_F(Announce, ClearingLeavesTheSpeakingLineUnlessToldToStopIt)
{
    announce_Announce(5, 0, 0, 300, kLineA);
    announce_Announce(4, 0, 0, 300, kLineB);
    announce_Announce(3, 0, 0, 300, kLineC);
    Frame();
    Sound_t* speaking = Head()->pSound;
    ASSERT_NE(nullptr, speaking);
    announce_ClearAnnounceQueue(0);
    EXPECT_EQ((AnnQueue{{5, kLineA}}), Queue());
    EXPECT_EQ(1, announce_GetAnnounceQueueLength());
    Frame(3);
    EXPECT_EQ(1, announce_GetAnnounceQueueLength()) << "until it ends";
    sound_StopSound(speaking); // it ends: its callback hands the entry back
    EXPECT_EQ(0, announce_GetAnnounceQueueLength());
    EXPECT_EQ(4u, announce_SoundFreeList.nCount);

    announce_Announce(5, 0, 0, 300, kLineA);
    announce_Announce(4, 0, 0, 300, kLineB);
    Frame();
    speaking = Head()->pSound;
    announce_ClearAnnounceQueue(1);
    EXPECT_EQ(0, announce_GetAnnounceQueueLength());
    EXPECT_TRUE(speaking->nInternalFlags & SOUND_INT_ENDED);
    EXPECT_EQ(4u, announce_SoundFreeList.nCount);
}

TEST_F(Announce, AResetWhileALineSpeaksHandsNoEntryBackTwice)
{
    announce_Announce(5, 0, 0, 300, kLineA);
    Frame();
    Sound_t* speaking = Head()->pSound;
    ASSERT_NE(nullptr, speaking);
    announce_Reset();
    EXPECT_TRUE(speaking->nInternalFlags & SOUND_INT_ENDED);
    EXPECT_EQ(4u, announce_SoundFreeList.nCount);
    announce_SoundCB(speaking); // a late callback of the old sound changes nothing
    EXPECT_EQ(4u, announce_SoundFreeList.nCount);
    linklist_doChecks = 1;
    EXPECT_EQ(0, linklist_Debug_CheckLinkIntegrity(&announce_SoundFreeList));
    EXPECT_EQ(0, linklist_Debug_CheckLinkIntegrity(&announce_SoundQueueList));
    linklist_doChecks = 0;
}

TEST_F(Announce, ChoicesPreferFreshLinesByWeightAndFactor)
{
    const AnnounceChoice_t pair[] = {{1, 0.05f}, {4, 1.0f}};
    struct
    {
        uint32_t last1, last4; // frames last played (0 never)
        uint32_t times4;
        int window;
        int result;
        uint32_t said; // 0 nothing
    } cases[] = {
        {0, 0, 0, -30, 0, 0xA343D860u},     // both fresh: the heavier weight
        {0, 990, 0, -30, 0, 0xBAC76AF3u},   // row 4 said 10 frames ago: set aside
        {990, 995, 0, -30, -1, 0},          // both recent, optional: nothing
        {500, 995, 0, 600, 0, 0xBAC76AF3u}, // both recent, asked: the older scores higher
        {0, 500, 0, 100, 0, 0xBAC76AF3u},   // outside the window: fresh, but scored down by its recency
        {0, 0, 19, -30, 0, 0xBAC76AF3u},    // factor 1/20 of row 4 loses to 0.05 x 1
        {0, 2000, 0, -30, 0, 0xA343D860u},  // a stamp from before the counter went back is never
    };
    for (auto& c : cases)
    {
        announce_ClearAnnounceQueue(1);
        announcePlayInfo[1].nLastPlayed = c.last1;
        announcePlayInfo[4].nLastPlayed = c.last4;
        announcePlayInfo[1].nTimesPlayed = 0;
        announcePlayInfo[1].fFactor = 1.0f;
        announcePlayInfo[4].nTimesPlayed = c.times4;
        announcePlayInfo[4].fFactor = 1.0f / (float)(c.times4 + 1);
        EXPECT_EQ(c.result, announce_AnnounceChoice(100, 0, 8, 30, c.window, 2, pair))
            << c.last1 << "/" << c.last4;
        AnnQueue q = Queue();
        if (!c.said)
        {
            EXPECT_TRUE(q.empty());
        }
        else
        {
            ASSERT_EQ(1u, q.size());
            EXPECT_EQ(c.said, q[0].second) << c.last1 << "/" << c.last4;
        }
    }
    // The chosen row's bookkeeping: said once more, its factor 1/(times + 1), stamped now.
    announcePlayInfo[4] = {0xA343D860u, 0, 0, 1.0f};
    announce_ClearAnnounceQueue(1);
    announce_AnnounceChoice(100, 0, 8, 30, 0, 1, &pair[1]);
    EXPECT_EQ(1u, announcePlayInfo[4].nTimesPlayed);
    EXPECT_FLOAT_EQ(0.5f, announcePlayInfo[4].fFactor);
    EXPECT_EQ(Gameloop_nFrameCounter, announcePlayInfo[4].nLastPlayed);
}

// A player's racer in a one-sector race whose front edge marks a turn, for the wall and turn lines.
class AnnounceRace : public Announce
{
  protected:
    void SetUp() override
    {
        Announce::SetUp();
        // Travel from z = 0 to z = 100 and on to z = 200; the edges run from x = -50 to 50.
        for (int i = 0; i < 3; i++)
        {
            edges[i].LeftPoint = Vec2_t{{-50.0f, 100.0f * (float)i}};
            edges[i].UnitDir = Vec2_t{{1.0f, 0.0f}};
            edges[i].fLength = 100.0f;
            edges[i].nFlags = 63 << 1; // the whole edge is the band
        }
        turn.pFrontEdge = &edges[0];
        turn.pBackEdge = &edges[1];
        turn.pNext = &straight;
        straight.pFrontEdge = &edges[1];
        straight.pBackEdge = &edges[2];
        edges[0].nFlags |= 1;
        race.nNumContestants = 2;
        race.aContestants[0].pRacer = other.racer.get();
        race.aContestants[1].pRacer = player.racer.get();
        Race_pCurrentRace = &race;
        Racer_pPlayer = player.racer.get();
        player.racer->pPathSector = &turn;
        other.Place(0.0f, -5000.0f, 0.0f);
    }
    // The player drives through the turn at speed (ft/s); with a hard wall hit on the way when asked.
    int DriveThroughTurn(float speed, bool wall)
    {
        player.Place(0.0f, 50.0f, speed);
        player.racer->pPathSector = &turn;
        Frame(3);
        if (wall)
        {
            Vec3_t point{{3.0f, 0.0f, 50.0f}}, normal{{-1.0f, 0.0f, 0.0f}},
                before{{0.0f, 0.0f, speed * 2.0f}};
            announce_WallCollideCB(player.racer.get(), &point, &normal, &before);
        }
        player.racer->pPathSector = &straight;
        int before = announce_GetAnnounceQueueLength();
        Frame();
        return announce_GetAnnounceQueueLength() - before;
    }

    PathEdge_t edges[3] = {};
    PathSector_t turn = {}, straight = {};
    RaceDescription_t race = {};
    AnnFakeTruck player{RACER_FLAG_PLAYER | RACER_FLAG_HUMAN}, other{0};
};

TEST_F(AnnounceRace, CleanFastTurnsArePraisedAndWallHitsSpoilThem)
{
    struct
    {
        float speed;
        bool wall;
        int praise;
    } cases[] = {{500.0f, false, 1}, {300.0f, false, 0}, {500.0f, true, 0}, {500.0f, false, 1}};
    for (auto& c : cases)
    {
        announce_ClearAnnounceQueue(1);
        Gameloop_nFrameCounter += 300; // past the spacing of the last line
        int lines = DriveThroughTurn(c.speed, c.wall);
        EXPECT_EQ(c.praise, c.wall ? 0 : lines) << c.speed << (c.wall ? " with a wall hit" : "");
        if (c.wall)
        {
            EXPECT_EQ(1, announce_GetAnnounceQueueLength()) << "the wall line instead of the praise";
        }
    }
}

TEST_F(AnnounceRace, WallAndTurnLinesAreMoreThan210FramesApart)
{
    Gameloop_nFrameCounter += 300;
    ASSERT_EQ(1, DriveThroughTurn(500.0f, false));
    uint32_t said = announce_lastTurnOrCollideSpeech;
    // A wall hit in the next turn 100 frames later is not spoken, but still spoils the turn.
    announce_ClearAnnounceQueue(1);
    Gameloop_nFrameCounter = said + 100;
    EXPECT_EQ(0, DriveThroughTurn(500.0f, true));
    EXPECT_EQ(0, announce_GetAnnounceQueueLength());
    EXPECT_NE(0.0f, ffbnew_CurHitVal.load()) << "the wheel still jolts";
    ffbnew_CurHitVal = 0.0f;
    // Exactly 210 frames after the last line: silent; 211: spoken.
    Gameloop_nFrameCounter = said + 210 - 3;
    EXPECT_EQ(0, DriveThroughTurn(500.0f, false));
    Gameloop_nFrameCounter = said + 211 - 3;
    EXPECT_EQ(1, DriveThroughTurn(500.0f, false));
    EXPECT_EQ(said + 211, announce_lastTurnOrCollideSpeech);
}

TEST_F(AnnounceRace, APassAlongTheOtherTrucksTrailIsAnnouncedOnlyAgainstAContest)
{
    // The other truck moves 10 ft a frame, the player 20 (600 ft/s); the speeds the pass test compares.
    struct
    {
        float otherSpeed;
        int lines;
    } cases[] = {{300.0f, 1}, {581.0f, 1}, {583.0f, 0}, {269.0f, 0}, {271.0f, 1}};
    for (auto& c : cases)
    {
        announce_Reset();
        announce_ClearAnnounceQueue(1);
        player.racer->pPathSector = &straight;
        player.Place(0.0f, -5000.0f, 600.0f);
        int passes = 0;
        float pz = 0.0f;
        for (int f = 0; f < 40; f++)
        {
            other.Place(0.0f, 10.0f * (float)f, c.otherSpeed);
            if (f == 7)
                pz = 12.0f; // just past the oldest sample of the full trail
            else if (f > 7)
                pz += 20.0f;
            if (f >= 7)
                player.Place(0.0f, pz, 600.0f);
            uint32_t now = Gameloop_nFrameCounter;
            Frame();
            if (announce_announceStates[0].nQuietStamp == now)
                passes++;
            if (f >= 7 && f <= 12)
            {
                EXPECT_EQ(f - 7, announce_announceStates[0].nSegment) << "tracked along the trail";
            }
        }
        EXPECT_EQ(c.lines, passes) << c.otherSpeed;
        EXPECT_EQ(c.lines, announce_GetAnnounceQueueLength()) << c.otherSpeed;
        EXPECT_EQ(-1, announce_announceStates[0].nSegment) << "past the head";
    }
}
TEST_F(AnnounceRace, TruckHitsSpeakAndQuietTheOtherTruck)
{
    struct
    {
        uint32_t flagsA;
        float impactA, impactB;
        int lines;
        bool stampA;
    } cases[] = {
        {0, -10.0f, 300.0f, 1, true},                   // hard hit on the computer truck a
        {RACER_FLAG_HUMAN, -10.0f, 300.0f, 1, false},   // a human is not quieted
        {0, 250.0f, 10.0f, 1, true},                    // any hard hit
        {0, 100.0f, 100.0f, 0, false},                  // soft
        {RACER_FLAG_FINISHED, 250.0f, 250.0f, 0, false} // after the finish
    };
    for (auto& c : cases)
    {
        announce_Reset();
        announce_ClearAnnounceQueue(1);
        Frame(); // the race start clears the stamps
        for (AnnouncePlayInfo_t& row : announcePlayInfo)
            row.nLastPlayed = 0;
        other.racer->nFlags = c.flagsA;
        announce_CollideCB(other.racer.get(), player.racer.get(), nullptr, nullptr, 0, 0, c.impactA,
                           c.impactB);
        EXPECT_EQ(c.lines, announce_GetAnnounceQueueLength()) << c.impactA << "/" << c.impactB;
        EXPECT_EQ(c.stampA, announce_announceStates[0].nQuietStamp == Gameloop_nFrameCounter) << c.flagsA;
    }
    // Neither truck the player's: nothing.
    other.racer->nFlags = 0;
    announce_ClearAnnounceQueue(1);
    announce_CollideCB(other.racer.get(), other.racer.get(), nullptr, nullptr, 0, 0, 500.0f, 500.0f);
    EXPECT_EQ(0, announce_GetAnnounceQueueLength());
}

TEST_F(AnnounceRace, OnlyARealRaceInstallsTheWallCallback)
{
    for (int demo : {1, 0})
    {
        announce_Reset();
        Physcoll_pfnWallCollide = nullptr;
        democam_demoMode = demo;
        Frame();
        EXPECT_EQ(demo ? nullptr : &announce_WallCollideCB, Physcoll_pfnWallCollide) << demo;
    }
    democam_demoMode = 0;
    Physcoll_pfnWallCollide = nullptr;
}
} // namespace
