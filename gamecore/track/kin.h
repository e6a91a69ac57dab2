// Kinematic figures: jointed models posed from keyframed rotations.
//
// Kinematic figures: jointed models whose joints are posed from keyframed rotation channels, with eleven
// animation slots playing at once, animations chosen at random per slot and follow-on animations.
#pragma once

#include "gamecore/track/xfmlite.h"
#include "vornt/engine3d/mesh3d.h"

#include <cstdint>

#define KIN_NUM_SLOTS 11
#define KIN_MAX_JOINTS 32 // the engine's groups of a kin mesh with their own transform
#define KIN_DEGREES_TO_ANGLE 182.04167f
#define KIN_NO_ANIM (-1)
#define KIN_MAX_LEVELS 4        // levels of detail with their own joint instructions
#define KIN_MAX_INSTRUCTIONS 96 // joint instructions of one level
#define KIN_MAX_ANIMS 64
#define KIN_MAX_KEYS 255 // keys of one channel (the slot remembers a key in a byte)
#define KIN_MAX_CANDIDATES 32
#define KIN_MAX_CHANCE 32767
#define KIN_MODEL_VERSION 1
#define KIN_BASE_HEIGHT 7.3f // the figure's root sits this far above its placement

// Joint instructions: push the joint's matrix (its group takes the new top), or pop.
#define KIN_INSTR_PUSH 0
#define KIN_INSTR_POP 1

// Slot flags.
#define KIN_SLOT_FOLLOW_ON 0x1 // switches to the follow-on animation at the end
#define KIN_SLOT_SECOND 0x2    // ... the second follow-on
#define KIN_SLOT_HOLD 0x4      // holds at the last frame
#define KIN_SLOT_ENDED 0x8

// A key of a joint channel: over frames first..last each angle (degrees, X, Y, Z) runs from start at rate a
// frame.
typedef struct KinKey_s
{
    float fFirst, fLast;
    float afStart[3];
    float afRate[3];
} KinKey_t;

// The keys of one joint in one animation.
typedef struct KinChannel_s
{
    uint32_t nJoint;
    uint32_t nKeys;
    const KinKey_t* pKeys;
} KinChannel_t;

typedef struct KinAnim_s
{
    uint32_t nId;
    int32_t nDefaultSlot;
    float fSpeed;          // frames a step at time scale 1
    uint32_t nFrames;      // frame count
    int32_t anFollowOn[2]; // animation ids, KIN_NO_ANIM none
    uint32_t nChannels;
    const KinChannel_t* pChannels;
} KinAnim_t;

// A candidate of a slot's random animations: chance 1..32767.
typedef struct KinCandidate_s
{
    uint32_t nAnimId;
    uint32_t nChance;
} KinCandidate_t;

typedef struct KinInstr_s
{
    uint8_t nOp;    // KIN_INSTR_*
    uint8_t nJoint; // a push's joint
    uint8_t nGroup; // a push's mesh group, posed by the joint
    uint8_t nPad;
} KinInstr_t;

// A kinematic model: its mesh, its joints' rest matrices, each level's joint instructions, animations and
// each slot's candidates.
typedef struct KinModel_s
{
    char szName[12];
    Mesh3d_t* pMesh;
    uint32_t nLevels;
    uint32_t anInstr[KIN_MAX_LEVELS];
    const KinInstr_t* apInstr[KIN_MAX_LEVELS];
    uint32_t nLive; // figures of the model alive
    uint32_t nKind; // 2: a non-animal figure
    uint32_t nJoints;
    Xfmlite_t aRest[KIN_MAX_JOINTS];
    uint32_t nAnims;
    const KinAnim_t* pAnims;
    uint32_t anCandidates[KIN_NUM_SLOTS];
    const KinCandidate_t* apCandidates[KIN_NUM_SLOTS];
} KinModel_t;

typedef struct KinSlot_s
{
    float fFrame;
    float fTimeScale; // 1 after attach
    float fSpeed;
    uint16_t nFlags; // KIN_SLOT_*
    int16_t nFollowOn;
    int16_t nAnim; // index into the model's table, KIN_NO_ANIM none
    uint32_t nAnimId;
    uint8_t bAutoAttach;
    uint8_t anKey[KIN_MAX_JOINTS]; // each channel's current key
} KinSlot_t;

typedef struct KinInstance_s
{
    const KinModel_t* pModel;
    int nAutoIndex;   // the slot auto-attach visits first, 0..10
    uint32_t nRandom; // the figure's own generator: figures animate only near the viewer, never in lockstep
    KinSlot_t aSlots[KIN_NUM_SLOTS];
    Xfmlite_t aJoint[KIN_MAX_JOINTS]; // the posed joints
} KinInstance_t;

// The archive's kinematic model object ("XKO" + the 6-character key + "P0"), little-endian words:
//   0 version (1), 4 the mesh (a reference to a G object), 8 kind, 12 joints (1..32), 16 levels (1..4),
//   20 animations (0..64), then
//   joints x 12 floats: each joint's rest matrix (rows X, Y, Z axes, then the translation);
//   per level: instruction count (1..96), then words (op | joint << 8 | group << 16): pushes and pops
//     balanced, never below the root, at most 32 deep;
//   per animation: id, default slot (0..10), speed, frames, two follow-on ids (-1 none), channels (at most
//     the joints), then per channel: joint, key count (1..255), then keys of 8 floats {first, last, start X,
//     Y, Z, rate X, Y, Z} with first <= last;
//   per slot (11): candidate count (0..32), then {animation id, chance 1..32767} pairs.
// Every float is finite and within +-1e6; at most 1,000,000 frames. The model, or NULL when the bytes break a
// rule; allocated in system memory.
KinModel_t* kin_ParseModel(const void* data, unsigned size);
// Forgets the registered models (at each track attach).
void kin_ResetModels(void);
// Registers the model object of each kinematic key the world's load met; the number registered.
int kin_RegisterModels(void);
// The registered model whose key is at this address (an instance's mesh word), or NULL.
KinModel_t* kin_FindModel(const void* key);

// A figure of model with every slot empty; seed starts its generator.
void kin_InitInstance(KinInstance_t* kin, const KinModel_t* model, uint32_t seed);
// The figure's next random number, 0..0x7FFFFFFF.
uint32_t kin_Random(KinInstance_t* kin);
// Attaches the animation (the table's first when no animation has that id) to slot (< 0: its default
// slot), releasing what the slot held; looping, or holding at its end; the slot, or -1 when the table is
// empty or the slot does not exist.
int kin_attach_anim(KinInstance_t* kin, uint32_t animId, int slot, int loop);
// Empties the slot; 0.
int kin_release_anim(KinInstance_t* kin, int slot);
// Empties every slot of the figure.
void kin_release_all_anims(KinInstance_t* kin);
// The slot's time scale (slot -1: slot 0).
void kin_set_scale(KinInstance_t* kin, int slot, float timeScale);
// Lets slot take random animations by itself (on 1) or not; nothing for a slot out of range.
void kin_SetAutoAttach(KinInstance_t* kin, int slot, int on);
// Visits the eleven slots once from the rotating index: a free slot with auto-attach gets one of its
// candidates whose chance reaches a random draw, not looping.
void kin_AutoAttach(KinInstance_t* kin);
// Each slot's frame stepped: ended slots released, follow-ons taken, ends held or wrapped.
void kin_advance_frames(KinInstance_t* kin);
// The joints posed: rest matrices turned by every slot's channels at their frames.
void kin_render_frames(KinInstance_t* kin);
