// Tests of kinematic figures.
//
// Kinematic figures: the slot table (wrap, hold, end and release, follow-ons with carry and clamp or wrap),
// auto-attach's rotating visits and chances, posing with zero angles skipped and frames outside every key,
// an empty animation table, and the bounded matrix stack.
#include "gamecore/track/kin.h"
#include "gamecore/track/xfmlite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Joint 1 turns 90 degrees about Y over frames 0..10 and back over 10..20; joint 2 has a zero-angle key.
const KinKey_t kKinTurnKeys[] = {{0, 10, {0, 0, 0}, {0, 9, 0}}, {10, 20, {0, 90, 0}, {0, -9, 0}}};
// Both start angle and rate are zero, so this key drives joint 2 without ever turning it. The
// posing test uses it to check that the rest matrix comes through untouched.
const KinKey_t kKinStillKeys[] = {{0, 20, {0, 0, 0}, {0, 0, 0}}};
// Each entry gives joint, key count and keys. Joint 0 has no channel.
const KinChannel_t kKinChannels[] = {{1, 2, kKinTurnKeys}, {2, 1, kKinStillKeys}};
// clang-format off
const KinAnim_t kKinAnims[] = {
    // id  slot speed frames follow-ons  channels
    {10,   0,   1.0f, 21,   {-1, -1},    2, kKinChannels},
    {20,   3,   2.0f, 5,    {10, 30},    0, nullptr},
    {30,   4,   1.0f, 3,    {-1, -1},    0, nullptr},
};
// Each pair is an animation id and its chance. Both ids must exist in kKinAnims.
const KinCandidate_t kKinCandidates[] = {{20, 32767}, {30, 1}};
// clang-format on

KinModel_t KinModel()
{
    KinModel_t m{};
    m.nJoints = 3;
    for (Xfmlite_t& r : m.aRest)
        xfmlite_Reset(&r);
    m.aRest[2].m[3][1] = 5.0f; // joint 2 stands 5 up
    m.nAnims = 3;
    m.pAnims = kKinAnims;
    // Slot 6 is the one slot with candidates, so auto-attach has nothing to put in the others.
    m.anCandidates[6] = 2;
    m.apCandidates[6] = kKinCandidates;
    return m;
}

// Animation 20 has 5 frames and speed 2, so it stands at 2, 4 and 6 after three steps. Looping
// takes 6 - 5 = 1; holding stops it at 4, its last frame. The index is the place in kKinAnims, not
// the id: 10, 20 and 30 are 0, 1 and 2.
TEST(Kin, SlotsWrapHoldEndAndAreReleasedOnTheNextStep)
{
    const KinModel_t model = KinModel();
    KinInstance_t kin;
    kin_InitInstance(&kin, &model, 1);
    struct Case
    {
        const char* name;
        uint32_t anim;
        int loop;
        uint16_t extraFlags;
        int steps;
        float frame;   // after the steps
        int16_t index; // the animation then in the slot
        // The follow-on cases expect 0 here: changing to the next animation clears the follow-on
        // flags.
        uint16_t flags;
    };
    // clang-format off
    const Case cases[] = {
        {"a loop wraps by its frame count",        20, 1, 0,                                   3, 1.0f,  1, 0},
        {"a held end is marked ended",             20, 0, 0,                                   3, 4.0f,  1, KIN_SLOT_HOLD | KIN_SLOT_ENDED},
        {"an ended slot is released next step",    20, 0, 0,                                   4, 0.0f,  KIN_NO_ANIM, 0},
        {"the first follow-on wraps the carry",    20, 1, KIN_SLOT_FOLLOW_ON,                  2, 0.0f,  0, 0},
        {"the carry runs on at the new speed",     20, 1, KIN_SLOT_FOLLOW_ON,                  3, 1.0f,  0, 0},
        {"the second follow-on clamps the carry",  20, 1, KIN_SLOT_FOLLOW_ON | KIN_SLOT_SECOND, 3, 1.0f, 2, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        // The cases share one instance, so what the case before left in the slots must go first.
        kin_release_all_anims(&kin);
        // A slot of -1 asks for the animation's own default, which is 3 for animation 20, and the
        // call returns the slot used.
        ASSERT_EQ(3, kin_attach_anim(&kin, c.anim, -1, c.loop)) << c.name;
        // Added after the attach, which has already set the slot's own flags, hence the or. The
        // change comes as soon as frame 4 is reached: two steps of 2 leave a carry of 0, and the
        // third step adds the new animation's speed of 1.
        kin.aSlots[3].nFlags |= c.extraFlags;
        for (int i = 0; i < c.steps; i++)
            kin_advance_frames(&kin);
        EXPECT_FLOAT_EQ(c.frame, kin.aSlots[3].fFrame) << c.name;
        EXPECT_EQ(c.index, kin.aSlots[3].nAnim) << c.name;
        EXPECT_EQ(c.flags, kin.aSlots[3].nFlags) << c.name;
    }
}

TEST(Kin, AttachingFallsBackToTheFirstAnimationAndAnEmptyTableAttachesNothing)
{
    KinModel_t model = KinModel();
    KinInstance_t kin;
    kin_InitInstance(&kin, &model, 1);
    // Id 999 is not in the table, so animation 10 goes into its default slot 0 with its own speed
    // as the time scale.
    EXPECT_EQ(0, kin_attach_anim(&kin, 999, -1, 1));
    EXPECT_EQ(10u, kin.aSlots[0].nAnimId);
    EXPECT_FLOAT_EQ(1.0f, kin.aSlots[0].fTimeScale);
    kin_set_scale(&kin, -1, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, kin.aSlots[0].fTimeScale);
    EXPECT_EQ(-1, kin_attach_anim(&kin, 10, 11, 1)) << "no slot 11";
    model.nAnims = 0;
    // Setting the instance up again empties slot 0, which still holds animation 10. Without this
    // the last check would fail.
    kin_InitInstance(&kin, &model, 1);
    EXPECT_EQ(-1, kin_attach_anim(&kin, 10, 0, 1));
    EXPECT_EQ(KIN_NO_ANIM, kin.aSlots[0].nAnim);
}

TEST(Kin, AutoAttachVisitsEachSlotOnceFromARotatingIndexAndRefillsAFreedSlot)
{
    const KinModel_t model = KinModel();
    KinInstance_t kin;
    kin_InitInstance(&kin, &model, 7);
    kin.nAutoIndex = 9;
    // One call makes eleven visits, one for each of slots 0 to 10. The index therefore passes 10,
    // goes round and stops at 9 again.
    kin_AutoAttach(&kin);
    EXPECT_EQ(9, kin.nAutoIndex) << "eleven visits bring the index round";
    EXPECT_EQ(KIN_NO_ANIM, kin.aSlots[6].nAnim) << "auto-attach is off";
    kin_SetAutoAttach(&kin, 6, 1);
    kin_AutoAttach(&kin);
    ASSERT_NE(KIN_NO_ANIM, kin.aSlots[6].nAnim);
    // The chance-1 candidate qualifies only when the draw is 1: nearly always the other one.
    int ended = 0;
    for (int i = 0; i < 40; i++)
    {
        // Auto-attach must attach without looping, so a filled slot carries the hold flag. A
        // looping animation would never free its slot.
        EXPECT_TRUE(kin.aSlots[6].nAnim == KIN_NO_ANIM || (kin.aSlots[6].nFlags & KIN_SLOT_HOLD)) << i;
        kin_advance_frames(&kin);
        // Counted between the step that releases and the call that refills, the only moment the
        // slot is seen empty. Animation 20 takes four steps from attach to release, so 40 steps
        // have room for several rounds.
        ended += kin.aSlots[6].nAnim == KIN_NO_ANIM;
        kin_AutoAttach(&kin);
    }
    EXPECT_GT(ended, 0) << "the non-looping animation ends, is released and refilled";
    EXPECT_NE(KIN_NO_ANIM, kin.aSlots[6].nAnim);
}

TEST(Kin, PosingTurnsJointsSkipsZeroAnglesAndHoldsOutsideEveryKey)
{
    const KinModel_t model = KinModel();
    KinInstance_t kin;
    kin_InitInstance(&kin, &model, 1);
    ASSERT_EQ(0, kin_attach_anim(&kin, 10, -1, 1));
    // Pairs of frame and expected degrees. Frame 5 gives 0 + 5 x 9 = 45, and frame 15 gives 90 - 5
    // x 9 = 45. Frames 25 and -3 give 0, not the -45 and -27 that the rates would run on to.
    const std::pair<float, float> cases[] = {{0, 0}, {5, 45}, {10, 90}, {15, 45}, {20, 0}, {25, 0}, {-3, 0}};
    for (const auto& c : cases)
    {
        // The frame is set by hand, since stepping would wrap it and could not reach -3 or 25.
        kin.aSlots[0].fFrame = c.first;
        kin_render_frames(&kin);
        const float rad = c.second * 3.14159265f / 180.0f;
        // Joint 1 rests at identity, so its matrix is the turn about Y alone. The sine is compared
        // by size, whichever way the turn goes.
        EXPECT_NEAR(std::cos(rad), kin.aJoint[1].m[0][0], 2e-3f) << c.first;
        EXPECT_NEAR(std::sin(rad), std::fabs(kin.aJoint[1].m[0][2]), 2e-3f) << c.first;
        // The zero-angle joint keeps its rest matrix exactly.
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(model.aRest[2].m[r][k], kin.aJoint[2].m[r][k]) << c.first;
    }
}

TEST(Kin, TheMatrixStackComposesAndRefusesPastItsDepth)
{
    Xfmlite_t up, turn;
    xfmlite_Reset(&up);
    up.m[3][1] = 2.0f;
    xfmlite_Reset(&turn);
    xfmlite_CreateRandomRotZYXNoT(&turn, 0, 0x4000, 0);
    turn.m[3][0] = 1.0f;
    // The stack is shared and not passed in, so it must be emptied before depths can be counted.
    xfmlite_InitStack();
    EXPECT_EQ(nullptr, xfmlite_GetStackTop());
    ASSERT_EQ(1, xfmlite_Push(&up));
    ASSERT_EQ(1, xfmlite_Push(&turn));
    const Xfmlite_t* top = xfmlite_GetStackTop();
    // The parent does not turn, so the child's 1 along x arrives unchanged and the parent's 2 up
    // is added to it.
    EXPECT_FLOAT_EQ(1.0f, top->m[3][0]) << "the child's offset, then the parent's";
    EXPECT_FLOAT_EQ(2.0f, top->m[3][1]);
    // Starts at 2 because two matrices are already on the stack; the loop fills it exactly to its
    // depth.
    for (int i = 2; i < XFMLITE_STACK_DEPTH; i++)
        ASSERT_EQ(1, xfmlite_Push(&up)) << i;
    EXPECT_EQ(0, xfmlite_Push(&up));
    EXPECT_EQ(XFMLITE_STACK_DEPTH, xfmlite_GetDepth());
    // Three pops more than there are matrices: popping an empty stack must leave the depth at 0,
    // not below.
    for (int i = 0; i < XFMLITE_STACK_DEPTH + 3; i++)
        xfmlite_Pop();
    EXPECT_EQ(0, xfmlite_GetDepth());
}
} // namespace
