// Fuzz target for kinematic model objects: parsed, animated, posed and walked.
//
// Fuzz target: a kinematic model object parsed; a parsed model's animations attached to their slots, its
// random slots filled, its joints posed and its frames advanced over many steps, and its joint instructions
// walked on the matrix stack.
#include "fuzz/fuzz_support.h"
#include "gamecore/track/kin.h"
#include "tools/kingen.h"
#include "vornt/base/gameheap.h"

#include <cmath>

static unsigned char _Arena[1u << 20];

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    seeds->push_back({"demo", kingen::Write(kingen::DemoFigure())});
    kingen::Model m = kingen::DemoFigure();
    m.anims[1].followOn = {1, 2};
    m.anims[0].frames = 1;
    m.candidates[6] = {{1, 32767}, {2, 1}};
    m.levels.push_back({kingen::Push(0, 1), kingen::Push(1, 2), kingen::kPop, kingen::kPop});
    seeds->push_back({"follow-ons", kingen::Write(m)});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    // The data on its own in a buffer of its size, so that reading past it is seen.
    std::vector<uint8_t> copy(data, data + size);
    KinModel_t* m = kin_ParseModel(copy.data(), (unsigned)copy.size());
    if (!m)
        return 0;
    FUZZ_CHECK(m->nJoints >= 1 && m->nJoints <= KIN_MAX_JOINTS);
    FUZZ_CHECK(m->nLevels >= 1 && m->nLevels <= KIN_MAX_LEVELS);
    KinInstance_t kin;
    kin_InitInstance(&kin, m, 5);
    for (uint32_t a = 0; a < m->nAnims; a++)
        kin_attach_anim(&kin, m->pAnims[a].nId, -1, (int)(a & 1));
    for (int slot = 0; slot < KIN_NUM_SLOTS; slot++)
        kin_SetAutoAttach(&kin, slot, 1);
    for (int step = 0; step < 200; step++)
    {
        kin_AutoAttach(&kin);
        kin_render_frames(&kin);
        kin_advance_frames(&kin);
        for (const KinSlot_t& s : kin.aSlots)
            FUZZ_CHECK(s.nAnim == KIN_NO_ANIM || (s.nAnim >= 0 && (uint32_t)s.nAnim < m->nAnims));
    }
    for (uint32_t l = 0; l < m->nLevels; l++)
    {
        xfmlite_InitStack();
        int depth = 0;
        for (uint32_t i = 0; i < m->anInstr[l]; i++)
        {
            const KinInstr_t* in = &m->apInstr[l][i];
            if (in->nOp == KIN_INSTR_POP)
                xfmlite_Pop(), depth--;
            else
            {
                FUZZ_CHECK(in->nJoint < m->nJoints && in->nGroup < MESH3D_MAX_KIN_GROUPS);
                FUZZ_CHECK(xfmlite_Push(&kin.aJoint[in->nJoint]));
                depth++;
            }
            FUZZ_CHECK(depth >= 0 && depth == xfmlite_GetDepth());
        }
        FUZZ_CHECK(depth == 0);
    }
    return 0;
}
