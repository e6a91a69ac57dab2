// Tests of trucks against fences, barrels and bushes on a generated track.
//
// Heavy objects against a generated track's objects, through the world collision pass of the demo archive's
// first track: a truck driven through the destructible fence by its drive step breaks a part off, which
// tumbles away as a free object of its own; the truck response high on the loose barrel knocks it over and it
// rolls back onto its base and rests there; the barrel left alone stays where it was placed; a truck driven
// into it by its drive step sends it tumbling onto a face it may rest on, on or above the floor; the player's
// truck driven by its drive step past a bush beside the wall, its side clear of the wall, crushes it, and the
// bush stands again 120 frames after the truck has left it.
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/tests/integration/truck_into_object_fixture.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/obstruct.h"
#include "gamecore/track/plant.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "vornt/base/linklist.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/plantsys.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kHeavyTruck = 4;

using HeavyObjects = TrackObjectsAtLaunch;

// The loose object of a kind (3 the barrel, 6 the box).
WorldOb_t* HeavyLoose(int kind)
{
    for (WorldOb_t* ob : WorldObsOfKind(4))
        if (ob->pUserObject && ((const ObstructData_t*)ob->pUserObject)->pPhys == &Obstruct_aPhysData[kind])
            return ob;
    return nullptr;
}

// The free object broken off the destructible st, wherever the activation holds it; NULL when none.
ActsysDynamic_t* HeavyPiece(const DestructState_t* st)
{
    for (uint32_t k = 0; k < World_nSectors; k++)
        for (LinkRoot_t* list : {&actsys_SectList[k].InstanceList, &actsys_SectList[k].DynamicList})
            for (ActsysDynamic_t* d = (ActsysDynamic_t*)linklist_GetHead(list); d;
                 d = (ActsysDynamic_t*)linklist_GetNext(list, d))
            {
                const DestructState_t* ds = (const DestructState_t*)d->Wob.pUserObject;
                if (d->Wob.nUserId == 7 && ds && ds != st && ds->pType == st->pType)
                    return d;
            }
    return nullptr;
}

// The truck started at from, facing the level unit direction (dx, dz), and its racer record of the flags
// around it; false when the truck could not be set up.
bool HeavyStart(TruckRig_t& truck, Racer_t& racer, const Vec3_t& from, float dx, float dz, uint32_t flags)
{
    const int heading = (int)(std::atan2(dx, dz) * 65536.0f / 6.2831853f) & 0xFFFF;
    if (truckrig_Start(&truck, kHeavyTruck, &from, heading, &Truckrig_kWheels) != 1)
        return false;
    racer.pCar = &truck.Car;
    racer.pWorldOb = &truck.Ob;
    racer.nFlags = flags;
    return true;
}

// The truck let go already moving at speed ft/s along the level unit direction (dx, dz), as the start of a
// run up to the object.
void HeavyRollOff(TruckRig_t& truck, float dx, float dz, float speed)
{
    truckrig_Release(&truck);
    truck.Car.Body.LinearVelocity_WS = Vec3_t{{speed * dx, 0.0f, speed * dz}};
    truck.Car.fSpeed = speed;
    truck.Car.VelDir = Vec2_t{{dx, dz}};
}

// One drive step of the truck: throttle toward speed ft/s with the wheel straight, through the physics; its
// tracking sphere where the step left it.
void HeavyDrive(TruckRig_t& truck, float speed)
{
    truckrig_Cruise(&truck, speed, 0.0f);
    truckrig_Frame(&truck);
    worldob_UpdateTrackingWorldSphere(&truck.Ob, 0);
}

// One frame of the world: the frame count on, the objects' work and bodies, the collision pass.
void HeavyFrame()
{
    Gameloop_nFrameCounter++;
    glcount_Advance(1, 0);
    worldob_CallAllWorkFcns(1);
    worldcoll_Work();
}

// The angle between two poses' rotations: cos = (trace(A^T B) - 1) / 2.
float HeavyTurn(const Mtx3_t& a, const Mtx3_t& b)
{
    float trace = 0.0f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            trace += a.m[i][j] * b.m[i][j];
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, (trace - 1.0f) / 2.0f)));
}

TEST_F(HeavyObjects, ATruckDrivenThroughTheFenceBreaksAPartOffWhichTumbles)
{
    // The fence goes live when the viewer is in its sector.
    const WorldInstance_t* placed = nullptr;
    for (uint32_t i = 0; i < World_nInstances; i++)
        if (World_pInstances[i].id == 7)
            placed = &World_pInstances[i];
    ASSERT_NE(nullptr, placed);
    WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, placed->pos.p[0], placed->pos.p[2]);
    std::vector<WorldOb_t*> fences;
    for (int f = 0; f < 4 && fences.empty(); f++)
    {
        actsys_PerFrameStart();
        actsys_ViewerInSector(sector, 1);
        actsys_Work();
        fences = WorldObsOfKind(7);
    }
    ASSERT_EQ(1u, fences.size());
    WorldOb_t* fence = fences[0];
    DestructState_t* st = (DestructState_t*)fence->pUserObject;
    ASSERT_NE(nullptr, st);
    ASSERT_NE(nullptr, fence->pWorldColl) << "its spheres collide";
    const uint32_t whole = st->nPresent;

    // A truck with its racer's collision record 20 ft from the fence's plank, driven through it at 110 ft/s
    // (75 mph) half across the road toward the verge and half along it.
    Vec3_t plank, face;
    destruct_PartWorldPos(st, 2, &plank);
    const Vec3_t ahead = {{0, 0, 1}};
    orient_TransformModelPointToWorldspace(&face, &ahead, &fence->Orient);
    float nx = face.p[0] - fence->Orient.Pos.p[0], nz = face.p[2] - fence->Orient.Pos.p[2];
    const WorldStart_t& start = World_pWorld->aStart[0];
    if (nx * (start.Pos.p[0] - plank.p[0]) + nz * (start.Pos.p[2] - plank.p[2]) < 0)
        nx = -nx, nz = -nz; // toward the road
    float dx = nx - sector->forward.x, dz = nz - sector->forward.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    ASSERT_GT(len, 0.5f);
    dx /= len, dz /= len;
    const Vec3_t from = {{plank.p[0] + 20 * dx, plank.p[1] + 2, plank.p[2] + 20 * dz}};
    TruckRig_t truck{};
    Racer_t racer{};
    ASSERT_TRUE(HeavyStart(truck, racer, from, -dx, -dz, RACER_FLAG_HUMAN));
    ASSERT_NE(nullptr, gamecoll_BuildCollisionObjectFromRacer(&racer));
    constexpr float kSpeed = 110.0f;
    HeavyRollOff(truck, -dx, -dz, kSpeed);

    // Driven by its drive step, throttle held for the speed, until a part is off.
    ActsysDynamic_t* piece = nullptr;
    float closest = 1e9f;
    for (int f = 0; f < 40 && !piece; f++)
    {
        Gameloop_nFrameCounter++;
        glcount_Advance(1, 0);
        worldob_CallAllWorkFcns(1);
        HeavyDrive(truck, kSpeed);
        worldcoll_Work();
        piece = HeavyPiece(st);
        closest = std::fmin(closest, std::hypot(truck.Ob.Orient.Pos.p[0] - plank.p[0],
                                                truck.Ob.Orient.Pos.p[2] - plank.p[2]));
    }
    ASSERT_NE(nullptr, piece) << "a part broke off; the truck came within " << closest << " ft";
    EXPECT_NE(whole, st->nPresent) << "the fence lost it";
    const DestructState_t* ps = (const DestructState_t*)piece->Wob.pUserObject;
    ASSERT_NE(nullptr, ps);
    EXPECT_EQ(0u, ps->nPresent & st->nPresent) << "each part in one object";
    syscoll_Delete((SysColl_t*)truck.Car.pWorldColl);
    truckrig_Stop(&truck);

    // The piece tumbles, live in the world while the viewer is near: it turns and moves off.
    const Orient_t broke = piece->Wob.Orient;
    float turned = 0.0f, moved = 0.0f, fell = 0.0f;
    for (int f = 0; f < 60; f++)
    {
        actsys_PerFrameStart();
        actsys_ViewerInSector(sector, 1);
        actsys_Work();
        HeavyFrame();
        turned = std::fmax(turned, HeavyTurn(broke.Rot, piece->Wob.Orient.Rot));
        const float mx = piece->Wob.Orient.Pos.p[0] - broke.Pos.p[0];
        const float mz = piece->Wob.Orient.Pos.p[2] - broke.Pos.p[2];
        moved = std::fmax(moved, std::sqrt(mx * mx + mz * mz));
        fell = std::fmax(fell, broke.Pos.p[1] - piece->Wob.Orient.Pos.p[1]);
    }
    EXPECT_EQ(ACTSYS_STATE_DYNAMIC, piece->Head.nState) << "live in the world";
    EXPECT_GT(fell, 0.5f) << "it fell";
    EXPECT_GT(turned, 0.1f) << "it turned";
    EXPECT_GT(moved, 1.0f) << "it went";
}

TEST_F(HeavyObjects, TheTruckResponseHighOnTheBarrelKnocksItOverAndItRollsBackOntoItsBase)
{
    WorldOb_t* barrel = HeavyLoose(3);
    ASSERT_NE(nullptr, barrel);
    ASSERT_TRUE(barrel->pMotion && barrel->pWorldColl);
    const Mtx3_t upright = barrel->Orient.Rot;

    // The truck 14 ft from the barrel on the side of the lap line's start, driven at it at 70 ft/s; the
    // contact on the barrel's side toward the truck, high on it, through the game's truck response.
    TruckIntoObject hit;
    ASSERT_TRUE(hit.Start(kHeavyTruck, barrel, 70.0f));
    hit.Hit(barrel, 1.6f);
    truckrig_Stop(&hit.truck);

    // Knocked well over, then righted onto its base, where it comes to rest.
    float most = 0.0f;
    int frames = 0;
    for (; frames < 400 && !(frames > 10 && (barrel->nFlags & WORLDOB_FLAG_AT_REST)); frames++)
    {
        HeavyFrame();
        most = std::fmax(most, HeavyTurn(upright, barrel->Orient.Rot));
    }
    EXPECT_GT(most, 0.6f) << "knocked over";
    EXPECT_TRUE(barrel->nFlags & WORLDOB_FLAG_AT_REST) << "at rest after " << frames << " frames";
    EXPECT_GT(barrel->Orient.Rot.m[1][1], 0.96f) << "on its base: its axis within 15 degrees of up";
}

// The bottom of an object's first collision sphere in the world.
float HeavyBottom(const WorldOb_t* ob)
{
    const CollSphere_t& sphere = ob->pMesh->pCollSphereList->pCollSphereArray[0];
    Vec3_t c;
    orient_TransformModelPointToWorldspace(&c, &sphere.Center, &ob->Orient);
    return c.p[1] - sphere.fRadius * ob->fScale;
}

TEST_F(HeavyObjects, TheBarrelLeftAloneStaysWhereItWasPlaced)
{
    WorldOb_t* barrel = HeavyLoose(3);
    ASSERT_NE(nullptr, barrel);
    const Orient_t placed = barrel->Orient;
    for (int f = 0; f < 40; f++)
        HeavyFrame();
    EXPECT_TRUE(barrel->nFlags & WORLDOB_FLAG_AT_REST) << "resting until something hits it";
    EXPECT_EQ(placed.Pos.p[0], barrel->Orient.Pos.p[0]);
    EXPECT_EQ(placed.Pos.p[1], barrel->Orient.Pos.p[1]) << "it did not sink into the road";
    EXPECT_EQ(placed.Pos.p[2], barrel->Orient.Pos.p[2]);
}

TEST_F(HeavyObjects, ATruckDrivenIntoTheBarrelTumblesItOntoAFaceOnOrAboveTheFloor)
{
    WorldOb_t* barrel = HeavyLoose(3);
    ASSERT_NE(nullptr, barrel);
    ASSERT_TRUE(barrel->pMotion && barrel->pWorldColl && barrel->pMesh->pCollSphereList &&
                barrel->pMesh->pCollSphereList->nCollSphereArrayCount);
    const Orient_t placed = barrel->Orient;
    const float floorY = HeavyBottom(barrel);
    WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, placed.Pos.p[0], placed.Pos.p[2]);
    ASSERT_NE(nullptr, sector);

    // A truck with its racer's collision record let go on the road's direction 60 ft before the barrel at
    // 60 ft/s, driven on by its drive step straight at it; the collision pass finds the contact.
    constexpr float kRunUp = 60.0f, kSpeed = 60.0f;
    const float fx = sector->forward.x, fz = sector->forward.z;
    const Vec3_t from = {{placed.Pos.p[0] - kRunUp * fx, floorY + 3, placed.Pos.p[2] - kRunUp * fz}};
    TruckRig_t truck{};
    Racer_t racer{};
    ASSERT_TRUE(HeavyStart(truck, racer, from, fx, fz, RACER_FLAG_HUMAN));
    ASSERT_NE(nullptr, gamecoll_BuildCollisionObjectFromRacer(&racer));
    HeavyRollOff(truck, fx, fz, kSpeed);
    int hit = -1;
    float closest = 1e9f, truckLowest = 1e9f;
    for (int f = 0; f < 60 && hit < 0; f++)
    {
        Gameloop_nFrameCounter++;
        glcount_Advance(1, 0);
        worldob_CallAllWorkFcns(1);
        HeavyDrive(truck, kSpeed);
        worldcoll_Work();
        if (!(barrel->nFlags & WORLDOB_FLAG_AT_REST))
            hit = f;
        truckLowest = std::fmin(truckLowest, truck.Ob.Orient.Pos.p[1]);
        closest = std::fmin(closest, std::hypot(truck.Ob.Orient.Pos.p[0] - placed.Pos.p[0],
                                                truck.Ob.Orient.Pos.p[2] - placed.Pos.p[2]));
    }
    EXPECT_GT(truckLowest, floorY - 3.0f) << "the truck kept to the ground";
    ASSERT_GE(hit, 0) << "the truck hit the barrel; it came within " << closest << " ft";
    syscoll_Delete((SysColl_t*)truck.Car.pWorldColl);
    truckrig_Stop(&truck);

    // Sent off, it tumbles, never goes through the floor, and comes to rest on a face it may rest on.
    float most = 0.0f, moved = 0.0f, lowest = floorY;
    int frames = 0;
    for (; frames < 400 && !(frames > 10 && (barrel->nFlags & WORLDOB_FLAG_AT_REST)); frames++)
    {
        HeavyFrame();
        most = std::fmax(most, HeavyTurn(placed.Rot, barrel->Orient.Rot));
        lowest = std::fmin(lowest, HeavyBottom(barrel));
        moved = std::fmax(moved, std::hypot(barrel->Orient.Pos.p[0] - placed.Pos.p[0],
                                            barrel->Orient.Pos.p[2] - placed.Pos.p[2]));
    }
    EXPECT_GT(moved, 3.0f) << "it went";
    EXPECT_GT(most, 0.6f) << "it tumbled";
    // A landing frame sinks it a little before the terrain's push takes it out again; it never goes through.
    EXPECT_GE(lowest, floorY - 0.5f) << "never half a foot into the floor";
    ASSERT_TRUE(barrel->nFlags & WORLDOB_FLAG_AT_REST) << "at rest after " << frames << " frames";
    const int face = obstruct_ChooseRestingFace(barrel);
    ASSERT_GE(face, 0);
    const ObstructData_t* rec = (const ObstructData_t*)barrel->pUserObject;
    const float up =
        barrel->Orient.Rot.m[face / 2][1] * (rec->pPhys->afFaceWeight[face] < 0.0f ? -1.0f : 1.0f);
    EXPECT_GT(up, 0.96f) << "on face " << face << ": within 15 degrees of up";
    // It stays there, on or above the floor.
    const Vec3_t rested = barrel->Orient.Pos;
    for (int f = 0; f < 30; f++)
        HeavyFrame();
    EXPECT_EQ(rested.p[1], barrel->Orient.Pos.p[1]) << "it stays on the floor";
    EXPECT_GE(HeavyBottom(barrel), floorY - 0.5f);
}

TEST_F(HeavyObjects, ThePlayersTruckDrivenThroughABushCrushesItAndItStandsAgain120FramesAfter)
{
    ASSERT_TRUE(Plant_bRunning) << "the track's plants";
    // A bush of the sector after the lap line's.
    WorldSector_t* sector = &World_pSectors[1];
    PLInstance_t* places = (PLInstance_t*)sector->pPLInstanceArray;
    PLInstance_t* bush = nullptr;
    for (uint32_t i = 0; i < sector->nPLInstanceArrayCount && !bush; i++)
        if (places[i].nDefaultPlant == 1)
            bush = &places[i];
    ASSERT_NE(nullptr, bush);
    const Vec3_t at = bush->WorldLocation;
    ref32_t<WorldSector_t> shown[1] = {sector};
    ref32_t<WorldSector_t>* const list = World_ppDisplayList;
    const uint32_t count = World_nDisplayCount;
    World_ppDisplayList = shown;
    World_nDisplayCount = 1;

    // Across the road from the bush's side toward the other: the sector's leading edge between its bounds.
    const WorldEdge_t* edge = sector->leading_edge;
    const float lo = sector->leading_boundry.min, hi = sector->leading_boundry.max;
    float ix = edge->dir.x * (hi - lo), iz = edge->dir.z * (hi - lo);
    const float width = std::hypot(ix, iz);
    ASSERT_GT(width, 20.0f);
    ix /= width, iz /= width;
    const float mx = edge->start.x + edge->dir.x * (lo + hi) / 2,
                mz = edge->start.z + edge->dir.z * (lo + hi) / 2;
    if (ix * (mx - at.p[0]) + iz * (mz - at.p[2]) < 0)
        ix = -ix, iz = -iz; // toward the middle
    // The player's truck on the road's direction, its side clear of the wall beside the bush, let go 60 ft
    // before it at 40 ft/s and driven on by its drive step through it.
    constexpr float kAside = 6.0f, kRunUp = 60.0f, kSpeed = 40.0f;
    const float fx = sector->forward.x, fz = sector->forward.z;
    const Vec3_t from = {
        {at.p[0] + kAside * ix - kRunUp * fx, at.p[1] + 3, at.p[2] + kAside * iz - kRunUp * fz}};
    racer_ModuleInit();
    TruckRig_t truck{};
    Racer_t racer{};
    ASSERT_TRUE(HeavyStart(truck, racer, from, fx, fz, RACER_FLAG_HUMAN | RACER_FLAG_PLAYER));
    Racer_pPlayer = &racer;
    HeavyRollOff(truck, fx, fz, kSpeed);
    int contact = -1, left = -1, f = 0;
    float bent = 0.0f, lowest = 1e9f, closest = 1e9f;
    for (; f < 150 && left < 0; f++)
    {
        Gameloop_nFrameCounter++;
        glcount_Advance(1, 0);
        HeavyDrive(truck, kSpeed);
        plant_Update();
        lowest = std::fmin(lowest, truck.Ob.Orient.Pos.p[1]);
        closest = std::fmin(
            closest, std::hypot(truck.Ob.Orient.Pos.p[0] - at.p[0], truck.Ob.Orient.Pos.p[2] - at.p[2]));
        if ((bush->nFlags & PLANT_PLACE_CONTACT) && contact < 0)
            contact = f;
        if (contact >= 0 && !(bush->nFlags & PLANT_PLACE_CONTACT))
            left = f;
        if (bush->nFlags & PLANT_PLACE_OWN_COPY)
        {
            const PlantsysSegment_t* root = Plant_pPackage->ppPlants[bush->nOverridePlant]->pRoot;
            bent = std::fmax(bent, std::fabs(root->CurAngles.p[0] - root->RestAngles.p[0]) +
                                       std::fabs(root->CurAngles.p[2] - root->RestAngles.p[2]));
        }
    }
    EXPECT_GT(lowest, at.p[1] - 3.0f) << "the truck kept to the ground";
    ASSERT_GE(contact, 0) << "the truck reached the bush; it came within " << closest << " ft";
    ASSERT_GE(left, 0) << "and left it";
    EXPECT_GT(bent, 0.1f) << "crushed: bent over";
    EXPECT_EQ(PLANT_PLACE_OWN_COPY, bush->nFlags) << "still crushed after the truck left";
    // The truck away: the bush keeps its crushed copy to the 119th frame after and stands on the 120th.
    Racer_pPlayer = nullptr;
    truckrig_Stop(&truck);
    for (int after = 1; after < PLANT_RELEASE_FRAMES; after++)
        plant_Update();
    EXPECT_EQ(PLANT_PLACE_OWN_COPY, bush->nFlags) << "frame 119 after";
    plant_Update();
    EXPECT_EQ(0, bush->nFlags) << "standing again 120 frames after";
    World_ppDisplayList = list;
    World_nDisplayCount = count;
}
} // namespace
