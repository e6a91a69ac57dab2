// Tests of trucks drawn on a generated track.
//
// Trucks of the demo archive drawn on a generated track through the engine, each kept as a picture: the
// wheels steered and sprung, the tyres blurred at speed and mud thrown on the body; the same truck dented
// after hits; a truck burning nitro in each of its three flame phases; and the track's power-ups, one dimmed
// once the player has taken it, the animated one turning by its frame animation.
#include "gamecore/track/damage.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/truckpup.h"
#include "platform/glide/glidesim.h"
#include "testsupport/truckscene.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/mesh3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using TfScene = truckscene::Scene;
using TfTruck = truckscene::Truck;

std::string TfPictureDir()
{
    const std::string dir = ::testing::TempDir() + "trelvane_trucks";
    std::filesystem::create_directories(dir);
    return dir;
}

void TfKeep(const std::string& name)
{
    EXPECT_EQ(0, glidesim_WritePng((TfPictureDir() + "/" + name).c_str()));
}

// The screen box around a model-space box of the truck (its corners through its world transform), grown by
// margin pixels.
struct TfBox
{
    int x0, y0, x1, y1;
};

TfBox TfScreenBox(const TfTruck& t, const Vec3_t& lo, const Vec3_t& hi, int margin = 4)
{
    TfBox b = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (int i = 0; i < 8; i++)
    {
        Vec3_t m = {{i & 1 ? hi.p[0] : lo.p[0], i & 2 ? hi.p[1] : lo.p[1], i & 4 ? hi.p[2] : lo.p[2]}}, w;
        orient_TransformModelPointToWorldspace(&w, &m, &t.ob.Orient);
        const std::array<float, 2> s = worldframe::Scene::Screen(w);
        b.x0 = std::min(b.x0, (int)s[0] - margin), b.x1 = std::max(b.x1, (int)s[0] + margin);
        b.y0 = std::min(b.y0, (int)s[1] - margin), b.y1 = std::max(b.y1, (int)s[1] + margin);
    }
    return b;
}

// The box around wheel w's tyre.
TfBox TfWheelBox(const TfTruck& t, int w)
{
    const Vec3_t& c = t.wheels.aWheelPos[w];
    const float r = t.wheels.afRadius[w < 2 ? 0 : 1], h = t.wheels.afWidth[w < 2 ? 0 : 1];
    return TfScreenBox(t, {{c.p[0] - h, c.p[1] - r, c.p[2] - r}}, {{c.p[0] + h, c.p[1] + r, c.p[2] + r}});
}

// The box around the whole model.
TfBox TfTruckBox(const TfTruck& t)
{
    const Mesh3dBound_t& b = t.ob.pMesh->Bound;
    const float r = b.fBoundRadius;
    const Vec3_t& c = b.BoundCenter;
    return TfScreenBox(t, {{c.p[0] - r, c.p[1] - r, c.p[2] - r}}, {{c.p[0] + r, c.p[1] + r, c.p[2] + r}});
}

int TfChanged(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const TfBox& box)
{
    return TfScene::Changed(a, b, box.x0, box.y0, box.x1, box.y1);
}

// Pixels changed anywhere outside the box.
int TfChangedOutside(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const TfBox& box)
{
    return TfScene::Changed(a, b, 0, 0, truckscene::kWidth, truckscene::kHeight) - TfChanged(a, b, box);
}

// The camera ahead of the truck (model space: aside, up, ahead of it) looking back at a point of it, so that
// the lap line's blinking lamps ahead of the grid stay out of the picture.
void TfFacing(TfScene& scene, const TfTruck& t, const Vec3_t& from, const Vec3_t& at)
{
    Vec3_t eye, target;
    orient_TransformModelPointToWorldspace(&eye, &from, &t.ob.Orient);
    orient_TransformModelPointToWorldspace(&target, &at, &t.ob.Orient);
    scene.Look(eye, target);
}

// Grid places behind the lap line's lamps.
constexpr int kTfStart = 4;

class TruckFrame : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
    }
    TfScene scene{0};
};

TEST_F(TruckFrame, WheelsSteerAndSpringTyresBlurAtSpeedAndMudShowsOnTheBody)
{
    // Four trucks on the grid, seen from ahead and above the first.
    const int kinds[4] = {0, 5, 3, 12};
    TfTruck* t[4];
    for (int i = 0; i < 4; i++)
    {
        t[i] = scene.AddTruck(kinds[i], kTfStart + i);
        ASSERT_TRUE(t[i]) << kinds[i];
    }
    TfFacing(scene, *t[0], {{6, 16, 34}}, {{4, 0, -22}});
    scene.Frame();
    const std::vector<uint16_t> still = worldframe::Scene::Picture();
    TfKeep("trucks_still.png");
    for (int i = 0; i < 4; i++)
    {
        const TfBox b = TfTruckBox(*t[i]);
        ASSERT_GT(b.x1, 0) << i;
        ASSERT_LT(b.x0, truckscene::kWidth) << i;
    }

    // One change at a time, each showing on its own truck and nowhere else: truck 0 steered full left and
    // sprung (front wheels up, rear down); truck 1 at speed (the blurred tyre texture); truck 2 turning
    // slowly (the blend); truck 3 thrown with mud from above its hood.
    struct Change
    {
        const char* what;
        int truck;
        std::array<float, 4> suspension;
        float steering, spin;
        bool mud;
    };
    const Change changes[] = {
        {"steered and sprung", 0, {1, 1, -1, -1}, -1, 0, false},
        {"blurred at speed", 1, {0, 0, 0, 0}, 0, 80, false},
        {"blended turning slowly", 2, {0, 0, 0, 0}, 0, 40, false},
        {"muddy", 0, {0, 0, 0, 0}, 0, 0, true},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        TfTruck& truck = *t[c.truck];
        TfScene::Pose(truck, c.suspension, c.steering, c.spin);
        if (c.mud)
        {
            const Mesh3dBound_t& body = truck.ob.pMesh->Bound;
            const Vec3_t above = {{body.BoundCenter.p[0], body.BoundCenter.p[1] + body.fBoundRadius,
                                   body.BoundCenter.p[2]}},
                         down = {{0, -2 * body.fBoundRadius, 0}};
            tranim_DirtApply(&truck.ob, truck.anim, 2.0f, &above, &down, 1.5f, 0.0f);
        }
        scene.Frame();
        const std::vector<uint16_t> changed = worldframe::Scene::Picture();
        EXPECT_GT(TfChanged(still, changed, TfTruckBox(truck)), 30);
        EXPECT_EQ(0, TfChangedOutside(still, changed, TfTruckBox(truck))) << "only that truck changes";
        if (!c.mud)
        {
            int wheels = 0;
            for (int w = 0; w < 4; w++)
                wheels += TfChanged(still, changed, TfWheelBox(truck, w));
            EXPECT_GT(wheels, 30) << "at the wheels";
        }
        if (c.mud)
        {
            // Mud lands on the body and stays; the mud mapping is the demo archive's.
            EXPECT_TRUE(truck.anim->pMudData);
            continue;
        }
        if (c.truck == 0)
        {
            // The front pair steers and rises, the rear pair drops.
            EXPECT_GT(TfChanged(still, changed, TfWheelBox(truck, 0)) +
                          TfChanged(still, changed, TfWheelBox(truck, 1)),
                      30);
            EXPECT_GT(TfChanged(still, changed, TfWheelBox(truck, 2)) +
                          TfChanged(still, changed, TfWheelBox(truck, 3)),
                      15);
        }
        // Back at rest the truck draws as before.
        TfScene::Pose(truck, {0, 0, 0, 0}, 0, 0);
        scene.Frame();
        EXPECT_EQ(0, TfChanged(still, worldframe::Scene::Picture(), TfTruckBox(truck))) << "at rest again";
    }
    // Everything at once, kept as the picture of the scene.
    for (const Change& c : changes)
        TfScene::Pose(*t[c.truck], c.suspension, c.steering, c.spin);
    scene.Frame();
    TfKeep("trucks_posed.png");
}

TEST_F(TruckFrame, ADentedTruckShowsItsDentsWhereItWasHit)
{
    TfTruck* t = scene.AddTruck(0, kTfStart);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->damage);
    TfFacing(scene, *t, {{20, 12, 26}}, {{0, 2, 0}});
    scene.Frame();
    const std::vector<uint16_t> whole = worldframe::Scene::Picture();
    TfKeep("truck_whole.png");

    // Three blows on the front corner nearest the camera, pushing in and down.
    const Mesh3dBound_t& b = t->ob.pMesh->Bound;
    const float r = b.fBoundRadius;
    const Vec3_t hit = {{b.BoundCenter.p[0] + 0.45f * r, b.BoundCenter.p[1] + 0.2f * r,
                         b.BoundCenter.p[2] + 0.6f * r}},
                 push = {{-3, -2, -3}};
    for (int i = 0; i < 3; i++)
        damage_Damage(t->ob.pMesh, t->damage, &hit, &push, 0.5f * r);
    scene.Frame();
    const std::vector<uint16_t> dented = worldframe::Scene::Picture();
    TfKeep("truck_dented.png");
    const Vec3_t near0 = {{hit.p[0] - 0.4f * r, hit.p[1] - 0.4f * r, hit.p[2] - 0.4f * r}},
                 near1 = {{hit.p[0] + 0.4f * r, hit.p[1] + 0.4f * r, hit.p[2] + 0.4f * r}};
    const TfBox around = TfScreenBox(*t, near0, near1, 6);
    EXPECT_GT(TfChanged(whole, dented, around), 40) << "the dent shows at the blow";
    EXPECT_EQ(0, TfChangedOutside(whole, dented, TfTruckBox(*t))) << "nothing but the truck changes";
}

TEST_F(TruckFrame, ATruckBurningNitroShowsEachFlamePhase)
{
    TfTruck* t = scene.AddTruck(3, kTfStart);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->timers);
    // From the side and ahead, the exhaust stacks in view.
    TfFacing(scene, *t, {{22, 12, 6}}, {{0, 6, -4}});
    scene.Frame();
    const std::vector<uint16_t> plain = worldframe::Scene::Picture();
    const char* phase[3] = {"burst", "loop", "fade"};
    std::vector<std::vector<uint16_t>> shown;
    for (int k = 0; k < 3; k++)
    {
        SCOPED_TRACE(phase[k]);
        PupTimer_t* timer = truckpup_GetUBERPup(t->timers, TRUCKPUP_FLAME_TIMER + k, 0);
        ASSERT_TRUE(timer && timer->pItems);
        timer->bActive = 1;
        timer->fCurrent = 5;
        scene.Frame();
        shown.push_back(worldframe::Scene::Picture());
        TfKeep(std::string("truck_flames_") + phase[k] + ".png");
        timer->bActive = 0;
        EXPECT_GT(TfChanged(plain, shown.back(), TfTruckBox(*t)), 60) << "flames over the truck";
    }
    const TfBox box = TfTruckBox(*t);
    EXPECT_GT(TfChanged(shown[0], shown[1], box), 20) << "the burst and the loop differ";
    EXPECT_GT(TfChanged(shown[1], shown[2], box), 20) << "the loop and the fade differ";
    scene.Frame();
    EXPECT_EQ(0, TfChanged(plain, worldframe::Scene::Picture(), box)) << "no flames once the timers stop";
}

// This cabinet's player, for the power-ups' dimming.
Racer_t* TfPlayer;
Racer_t* TfPlayerHook(void)
{
    return TfPlayer;
}

TEST_F(TruckFrame, PowerupsShowOnTheTrackAndOneDimsOnceThePlayerTookIt)
{
    ASSERT_EQ(5, powerup_numPUP);
    Racer_t player{};
    player.nFlags = RACER_FLAG_HUMAN | RACER_FLAG_PLAYER;
    player.nLap = 1;
    TfPlayer = &player;
    const PowerupHooks_t saved = Powerup_Hooks;
    Powerup_Hooks.pfnPlayer = TfPlayerHook;

    // Every still power-up that any lap shows, one picture each from 14 ft away; the animated one among them.
    int seen = 0, animated = 0;
    for (Powerup_t* p = powerup_pupHead; p; p = p->pNext)
    {
        animated += p->pAnim != nullptr;
        if (p->nMotion || !powerup_Available(p, 1, player.nSlot))
            continue;
        SCOPED_TRACE(p->nType);
        const Vec3_t at = p->Base.Pos;
        const WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, at.p[0], at.p[2]);
        ASSERT_TRUE(sector);
        const Vec3_t eye = {{at.p[0] + 8, at.p[1] + 4, at.p[2] + 10}};
        scene.Look(eye, at);
        scene.Frame();
        const std::vector<uint16_t> plain = worldframe::Scene::Picture();
        TfKeep("powerup_" + std::to_string(p->nType) + ".png");
        const std::array<float, 2> s = worldframe::Scene::Screen(at);
        const TfBox box = {(int)s[0] - 6, (int)s[1] - 6, (int)s[0] + 6, (int)s[1] + 6};
        // Taken this lap by the player: dimmed, and darker.
        p->anTakenBy[player.nSlot] = 1;
        scene.Frame();
        const std::vector<uint16_t> dimmed = worldframe::Scene::Picture();
        TfKeep("powerup_" + std::to_string(p->nType) + "_dimmed.png");
        EXPECT_TRUE(p->pWorldOb->nFlags & POWERUP_OB_FLAG_DIM);
        EXPECT_GT(TfChanged(plain, dimmed, box), 40) << "dimmed";
        int brighter = 0;
        for (int y = box.y0; y < box.y1; y++)
            for (int x = box.x0; x < box.x1; x++)
            {
                const size_t i = (size_t)y * truckscene::kWidth + (size_t)x;
                brighter += (plain[i] >> 11) + ((plain[i] >> 5) & 63) / 2 + (plain[i] & 31) >
                            (dimmed[i] >> 11) + ((dimmed[i] >> 5) & 63) / 2 + (dimmed[i] & 31);
            }
        EXPECT_GT(brighter, 40) << "the dimmed one is darker";
        p->anTakenBy[player.nSlot] = -1;
        seen++;
    }
    EXPECT_GE(seen, 1);
    ASSERT_EQ(1, animated) << "one power-up runs its frame animation";

    // The animated one turns and bobs by its frames from draw to draw.
    Powerup_t* spinner = powerup_pupHead;
    while (!spinner->pAnim)
        spinner = spinner->pNext;
    const Vec3_t at = spinner->Base.Pos;
    scene.Look({{at.p[0] + 6, at.p[1] + 3, at.p[2] + 8}}, at);
    scene.Frame();
    const float first = spinner->pAnim->fFrame;
    const std::vector<uint16_t> before = worldframe::Scene::Picture();
    TfKeep("powerup_animated_a.png");
    for (int i = 0; i < 12; i++)
        scene.Frame();
    TfKeep("powerup_animated_b.png");
    EXPECT_NE(first, spinner->pAnim->fFrame) << "its frames advance";
    const std::array<float, 2> s = worldframe::Scene::Screen(at);
    const TfBox box = {(int)s[0] - 30, (int)s[1] - 30, (int)s[0] + 30, (int)s[1] + 30};
    EXPECT_GT(TfChanged(before, worldframe::Scene::Picture(), box), 20) << "it moved";
    Powerup_Hooks = saved;
    TfPlayer = nullptr;
}
} // namespace
