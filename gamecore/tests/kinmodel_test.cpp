// Tests of kinematic models and their refusals.
//
// Kinematic models: the demo figure read back, a table of objects that break a rule and are refused, every
// truncation refused, an empty animation table attaching nothing, and the figure conversions refusing a
// mesh that is no registered model.
#include "gamecore/track/kin.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/kinai.h"
#include "tools/kingen.h"
#include "vornt/base/gameheap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Gives each test its own zeroed heap of 1 MiB before it parses, and a way to parse bytes written
// by kingen.
class KinModelParse : public LowTest
{
  protected:
    void SetUp() override
    {
        // The storage must have its full size before the heap is given its address; growing it
        // later could move it from under the heap.
        m_heap.assign(1u << 20, 0);
        gameheap_ModuleInit(m_heap.data(), (unsigned)m_heap.size(), 0);
    }
    // The copy is gone when this returns, while the tests go on reading the model. The parser must
    // therefore leave no pointer into the bytes it was given.
    static KinModel_t* Parse(const std::vector<uint8_t>& bytes)
    {
        // On its own in a buffer of its size.
        std::vector<uint8_t> copy(bytes);
        return kin_ParseModel(copy.data(), (unsigned)copy.size());
    }

  private:
    LowVector<unsigned char> m_heap;
};

// Checks single values from each part of the object: joints, instructions, animations, channels,
// keys and candidates. A field read at the wrong place or in the wrong order shows up as a wrong
// number here.
TEST_F(KinModelParse, TheDemoFigureReadsBack)
{
    const kingen::Model demo = kingen::DemoFigure();
    KinModel_t* m = Parse(kingen::Write(demo));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(3u, m->nJoints);
    EXPECT_FLOAT_EQ(1.2f, m->aRest[1].m[3][0]);
    EXPECT_FLOAT_EQ(-2.5f, m->aRest[2].m[3][1]);
    // The demo figure has joints 0 to 2, so entry 5 of the rest table is one that no data filled.
    EXPECT_FLOAT_EQ(1.0f, m->aRest[5].m[0][0]) << "joints the model lacks stay identity";
    ASSERT_EQ(1u, m->nLevels);
    ASSERT_EQ(6u, m->anInstr[0]);
    EXPECT_EQ(KIN_INSTR_PUSH, m->apInstr[0][2].nOp);
    EXPECT_EQ(1, m->apInstr[0][2].nJoint);
    EXPECT_EQ(2, m->apInstr[0][2].nGroup);
    EXPECT_EQ(KIN_INSTR_POP, m->apInstr[0][5].nOp);
    ASSERT_EQ(2u, m->nAnims);
    EXPECT_EQ(2u, m->pAnims[1].nId);
    EXPECT_EQ(1, m->pAnims[1].nDefaultSlot);
    // -1 means that there is no follow-on.
    EXPECT_EQ(-1, m->pAnims[0].anFollowOn[1]);
    ASSERT_EQ(2u, m->pAnims[0].nChannels);
    EXPECT_EQ(2u, m->pAnims[0].pChannels[1].nJoint);
    EXPECT_FLOAT_EQ(-3.0f, m->pAnims[0].pChannels[1].pKeys[0].afRate[0]);
    EXPECT_FLOAT_EQ(60.0f, m->pAnims[1].pChannels[0].pKeys[1].afStart[1]);
    // The candidate lists are indexed by slot: slot 0 has none, slot 1 has one.
    EXPECT_EQ(0u, m->anCandidates[0]);
    ASSERT_EQ(1u, m->anCandidates[1]);
    EXPECT_EQ(4000u, m->apCandidates[1][0].nChance);
    // The parsed figure poses: the walk swings the right arm back at frame 0.
    KinInstance_t kin;
    kin_InitInstance(&kin, m, 3);
    // Animation 1 goes to its default slot, 0. A fresh attach starts at frame 0, so the pose needs
    // no step first.
    ASSERT_EQ(0, kin_attach_anim(&kin, 1, -1, 1));
    kin_render_frames(&kin);
    // The cosine of 30 degrees, about 0.866, in the middle of the matrix. It gives the size of the
    // swing but not its direction.
    EXPECT_NEAR(std::cos(30.0f * 3.14159265f / 180.0f), kin.aJoint[1].m[1][1], 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, kin.aJoint[0].m[1][1]) << "the neck is still";
}

TEST_F(KinModelParse, AModelBreakingARuleIsRefused)
{
    struct Case
    {
        const char* name;
        // Edits a whole demo figure in place before it is written out as bytes.
        std::function<void(kingen::Model&)> change;
    };
    // Comparisons with a NaN are false, so a check that only looks for values below or above its
    // limits would let one through.
    const float nan = std::nanf("");
    // The demo figure parses as it stands, so a refusal comes from the change. Several cases sit
    // one past a limit: 33 joints, group 32, 65 animations, slot 11, 256 keys, chance 32768. The
    // four channels in the channel count case all name a joint that exists, so only their number
    // is wrong.
    const Case cases[] = {
        {"another version", [](kingen::Model& m) { m.version = 2; }},
        {"no joints", [](kingen::Model& m) { m.rest.clear(); }},
        {"33 joints, past the engine's kin groups", [](kingen::Model& m) { m.rest.resize(33, m.rest[0]); }},
        {"no level", [](kingen::Model& m) { m.levels.clear(); }},
        {"five levels", [](kingen::Model& m) { m.levels.resize(5, m.levels[0]); }},
        {"a level without instructions", [](kingen::Model& m) { m.levels[0].clear(); }},
        {"a push left open", [](kingen::Model& m) { m.levels[0].pop_back(); }},
        {"a pop below the root",
         [](kingen::Model& m) { m.levels[0].insert(m.levels[0].begin(), kingen::kPop); }},
        {"a push of a joint the model lacks", [](kingen::Model& m) { m.levels[0][0] = kingen::Push(3, 1); }},
        {"a push into group 32", [](kingen::Model& m) { m.levels[0][0] = kingen::Push(0, 32); }},
        {"an unknown instruction", [](kingen::Model& m) { m.levels[0][1] = 2; }},
        {"65 animations", [](kingen::Model& m) { m.anims.resize(65, m.anims[1]); }},
        {"default slot 11", [](kingen::Model& m) { m.anims[0].slot = 11; }},
        {"default slot -1", [](kingen::Model& m) { m.anims[0].slot = -1; }},
        {"a channel of a joint the model lacks", [](kingen::Model& m) { m.anims[0].channels[0].joint = 3; }},
        {"more channels than joints",
         [](kingen::Model& m) { m.anims[0].channels.resize(4, m.anims[0].channels[0]); }},
        {"a channel without keys", [](kingen::Model& m) { m.anims[0].channels[0].keys.clear(); }},
        {"256 keys",
         [](kingen::Model& m) { m.anims[0].channels[0].keys.resize(256, m.anims[0].channels[0].keys[0]); }},
        {"a key ending before it starts", [](kingen::Model& m) { m.anims[1].channels[0].keys[0].last = -1; }},
        {"a speed that is no number", [nan](kingen::Model& m) { m.anims[0].speed = nan; }},
        {"a rest matrix that is no number", [nan](kingen::Model& m) { m.rest[1][4] = nan; }},
        {"an infinite rate", [](kingen::Model& m) { m.anims[0].channels[0].keys[0].rate[2] = INFINITY; }},
        {"a rate past a million degrees",
         [](kingen::Model& m) { m.anims[0].channels[0].keys[0].rate[0] = 2e6f; }},
        {"1,000,001 frames", [](kingen::Model& m) { m.anims[0].frames = 1000001; }},
        {"chance 0", [](kingen::Model& m) { m.candidates[1][0].chance = 0; }},
        {"chance 32768", [](kingen::Model& m) { m.candidates[1][0].chance = 32768; }},
        {"33 candidates", [](kingen::Model& m) { m.candidates[4].resize(33, m.candidates[1][0]); }},
    };
    for (const Case& c : cases)
    {
        // A fresh figure for each case, so that no change carries over into the next.
        kingen::Model m = kingen::DemoFigure();
        c.change(m);
        EXPECT_EQ(nullptr, Parse(kingen::Write(m))) << c.name;
    }
    // The limits themselves are taken.
    kingen::Model m = kingen::DemoFigure();
    // These sit one below refused cases: 32 joints against 33, 255 keys against 256, 32 candidates
    // against 33, chance 32767 against 32768, slot 10 against 11. One model holds them all, so a
    // single limit set too tight fails the test.
    m.rest.resize(32, m.rest[0]);
    // The added keys are copies of the first and cover the same frames, so keys that overlap are
    // accepted.
    m.anims[0].channels[0].keys.resize(255, m.anims[0].channels[0].keys[0]);
    m.candidates[4].resize(32, {2, 32767});
    m.anims[0].slot = 10;
    EXPECT_NE(nullptr, Parse(kingen::Write(m)));
}

TEST_F(KinModelParse, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = kingen::Write(kingen::DemoFigure());
    // Stops one byte short of the whole, which the first test shows is accepted. A length of 0
    // hands over an empty vector, whose data pointer may be null.
    for (size_t n = 0; n < bytes.size(); n++)
        EXPECT_EQ(nullptr, Parse(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n))) << n;
    // A null pointer is refused even with a length that claims bytes.
    EXPECT_EQ(nullptr, kin_ParseModel(nullptr, 100));
}

TEST_F(KinModelParse, AnEmptyAnimationTableAttachesNothing)
{
    kingen::Model m = kingen::DemoFigure();
    m.anims.clear();
    // Slot 1's candidate names an animation, so it has to go along with the table.
    m.candidates[1].clear();
    KinModel_t* model = Parse(kingen::Write(m));
    // An empty table is no broken rule: the model itself is accepted.
    ASSERT_NE(nullptr, model);
    KinInstance_t kin;
    kin_InitInstance(&kin, model, 1);
    // An unknown id normally falls back to the first animation; here there is no first one, so the
    // attach fails even with a valid slot.
    EXPECT_EQ(-1, kin_attach_anim(&kin, 1, 0, 1));
    EXPECT_EQ(KIN_NO_ANIM, kin.aSlots[0].nAnim);
}

TEST(KinFigures, AnInstanceWhoseMeshIsNoRegisteredModelGivesNoFigure)
{
    // The registered models and the figures are shared by the whole program, so anything another
    // test left is cleared before the count is checked.
    kin_ResetModels();
    kinai_Reset();
    // Plain bytes used for their address alone, which was never registered as a model.
    static char s_ordinaryMesh[64];
    WorldInstance_t instance{};
    instance.mesh = (Mesh3d_t*)(void*)s_ordinaryMesh;
    instance.id = 1;
    ActsysImmd_t immd{};
    immd.Head.pInstance = &instance;
    immd.Head.nState = ACTSYS_STATE_IMMEDIATE;
    EXPECT_EQ(nullptr, kinai_AllocDynamicFromImmd(&immd));
    // A refused conversion must not leave the record half changed, as its owner still holds it as
    // an immediate one.
    EXPECT_EQ(ACTSYS_STATE_IMMEDIATE, immd.Head.nState) << "the record stays as it was";
    EXPECT_EQ(nullptr, kinai_alloc_ai_instance_real(nullptr, &instance, nullptr));
    EXPECT_EQ(0, kinai_CountFigures());
    // Null in gives null out.
    EXPECT_EQ(nullptr, kinai_AllocImmdFromDynamic(nullptr));
}
} // namespace
