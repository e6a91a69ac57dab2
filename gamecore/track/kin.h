// Kinematic figures: jointed models whose joints are posed from keyframed rotation channels, with eleven
// animation slots playing at once, animations chosen at random per slot and follow-on animations.
#pragma once

#include "gamecore/track/xfmlite.h"

#include <cstdint>

#define KIN_NUM_SLOTS 11
#define KIN_MAX_JOINTS 32 // the engine's groups of a kin mesh with their own transform
#define KIN_DEGREES_TO_ANGLE 182.04167f
#define KIN_NO_ANIM (-1)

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

// A kinematic model: its joints' rest matrices, animations and each slot's candidates.
typedef struct KinModel_s
{
    char szName[12];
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
void kin_release_all_anims(KinInstance_t* kin);
// The slot's time scale (slot -1: slot 0).
void kin_set_scale(KinInstance_t* kin, int slot, float timeScale);
void kin_SetAutoAttach(KinInstance_t* kin, int slot, int on);
// Visits the eleven slots once from the rotating index: a free slot with auto-attach gets one of its
// candidates whose chance reaches a random draw, not looping.
void kin_AutoAttach(KinInstance_t* kin);
// Each slot's frame stepped: ended slots released, follow-ons taken, ends held or wrapped.
void kin_advance_frames(KinInstance_t* kin);
// The joints posed: rest matrices turned by every slot's channels at their frames.
void kin_render_frames(KinInstance_t* kin);
