// Kinematic figures' animation slots, frame advance and posing.
//
// Kinematic figures: the animation slots, random attaching, frame advance with follow-ons, and posing the
// joints from their channels.
#include "gamecore/track/kin.h"

#include <cmath>
#include <cstring>

// Plays animations in a figure's slots and turns them into joint transforms. kin_attach_anim fills
// a slot, directly or through kin_AutoAttach's weighted random choice; kin_advance_frames moves
// the slots' frames and wraps, ends or chains their animations; kin_render_frames rebuilds the
// joints from the rest pose and the channels at those frames. The state lives in the instance,
// which keeps a pointer to the model, so the model must outlive it. Initialisation has to come
// before the other calls.
void kin_InitInstance(KinInstance_t* kin, const KinModel_t* model, uint32_t seed)
{
    memset(kin, 0, sizeof *kin);
    kin->pModel = model;
    kin->nRandom = seed;
    // Zeroed memory is not enough here, because index 0 is a real animation.
    for (KinSlot_t& s : kin->aSlots)
        s.nAnim = KIN_NO_ANIM;
    for (int j = 0; j < KIN_MAX_JOINTS; j++)
        xfmlite_Reset(&kin->aJoint[j]);
}

uint32_t kin_Random(KinInstance_t* kin)
{
    // The state advances modulo 2^32 and the result drops its lowest bit, the least random one of
    // such a generator. From state 0 the next state is 12345 and the result 6172.
    kin->nRandom = kin->nRandom * 1103515245u + 12345u;
    return (kin->nRandom >> 1) & 0x7FFFFFFF;
}

// The index of the animation with this id, or -1.
static int _FindAnim(const KinModel_t* model, uint32_t id)
{
    for (uint32_t i = 0; i < model->nAnims; i++)
        if (model->pAnims[i].nId == id)
            return (int)i;
    return -1;
}

int kin_release_anim(KinInstance_t* kin, int slot)
{
    if (slot < 0 || slot >= KIN_NUM_SLOTS)
        return 0;
    KinSlot_t* s = &kin->aSlots[slot];
    // The auto-attach setting belongs to the slot rather than to the animation, so it survives the
    // clearing.
    const uint8_t autoAttach = s->bAutoAttach;
    memset(s, 0, sizeof *s);
    s->nAnim = KIN_NO_ANIM;
    s->bAutoAttach = autoAttach;
    return 0;
}

void kin_release_all_anims(KinInstance_t* kin)
{
    for (int slot = 0; slot < KIN_NUM_SLOTS; slot++)
        kin_release_anim(kin, slot);
}

int kin_attach_anim(KinInstance_t* kin, uint32_t animId, int slot, int loop)
{
    const KinModel_t* model = kin->pModel;
    if (!model || !model->nAnims || !model->pAnims)
        return -1;
    // An unknown id falls back to the model's first animation instead of failing. A negative slot
    // asks for the animation's default one, and the slot actually used is returned.
    int index = _FindAnim(model, animId);
    if (index < 0)
        index = 0;
    const KinAnim_t* anim = &model->pAnims[index];
    if (slot < 0)
        slot = anim->nDefaultSlot;
    if (slot < 0 || slot >= KIN_NUM_SLOTS)
        return -1;
    // Releasing first also clears the remembered keys, which refer to the previous animation's
    // channels.
    kin_release_anim(kin, slot);
    KinSlot_t* s = &kin->aSlots[slot];
    s->nAnim = (int16_t)index;
    s->nAnimId = anim->nId;
    s->fFrame = 0.0f;
    s->fTimeScale = 1.0f;
    s->fSpeed = anim->fSpeed;
    s->nFlags = loop ? 0 : KIN_SLOT_HOLD;
    s->nFollowOn = -1;
    return slot;
}

// Attaching sets the scale back to 1, so call this after kin_attach_anim. Slot -1 stands for slot
// 0.
void kin_set_scale(KinInstance_t* kin, int slot, float timeScale)
{
    if (slot == -1)
        slot = 0;
    if (slot >= 0 && slot < KIN_NUM_SLOTS)
        kin->aSlots[slot].fTimeScale = timeScale;
}

void kin_SetAutoAttach(KinInstance_t* kin, int slot, int on)
{
    if (slot >= 0 && slot < KIN_NUM_SLOTS)
        kin->aSlots[slot].bAutoAttach = on ? 1 : 0;
}

void kin_AutoAttach(KinInstance_t* kin)
{
    const KinModel_t* model = kin->pModel;
    for (int visit = 0; visit < KIN_NUM_SLOTS; visit++)
    {
        const int slot = kin->nAutoIndex;
        kin->nAutoIndex = kin->nAutoIndex == KIN_NUM_SLOTS - 1 ? 0 : kin->nAutoIndex + 1;
        const KinSlot_t* s = &kin->aSlots[slot];
        if (!model || s->nAnim != KIN_NO_ANIM || !s->bAutoAttach || !model->anCandidates[slot])
            continue;
        // The draw lies in 1..32767: raising 0 to 1 keeps a candidate with chance 0 from ever
        // qualifying, while one with 32767 always does.
        uint32_t r = kin_Random(kin) & 0x7FFF;
        if (!r)
            r = 1;
        const KinCandidate_t* list = model->apCandidates[slot];
        uint32_t count = 0;
        for (uint32_t c = 0; c < model->anCandidates[slot]; c++)
            count += list[c].nChance >= r;
        if (!count)
            continue;
        // The choice is even among those that qualified. With chances 100, 20000 and 32767 and r =
        // 15000, two qualify: pick 0 takes the second and pick 1 the third. pick counts down only
        // on qualifying candidates.
        uint32_t pick = kin_Random(kin) % count;
        for (uint32_t c = 0; c < model->anCandidates[slot]; c++)
            if (list[c].nChance >= r && pick-- == 0)
            {
                // Attached without looping, the animation ends and is released by
                // kin_advance_frames, which frees the slot for another choice.
                kin_attach_anim(kin, list[c].nAnimId, slot, 0);
                break;
            }
    }
}

void kin_advance_frames(KinInstance_t* kin)
{
    const KinModel_t* model = kin->pModel;
    for (int slot = 0; slot < KIN_NUM_SLOTS; slot++)
    {
        KinSlot_t* s = &kin->aSlots[slot];
        if (s->nAnim == KIN_NO_ANIM)
            continue;
        // The slot is released one call after its end was marked, which leaves the last frame in
        // place for a render in between.
        if ((s->nFlags & KIN_SLOT_ENDED) && !(s->nFlags & KIN_SLOT_FOLLOW_ON))
        {
            kin_release_anim(kin, slot);
            continue;
        }
        const KinAnim_t* anim = &model->pAnims[s->nAnim];
        const float frames = (float)anim->nFrames;
        if (anim->nFrames < 2)
            continue;
        const float step = s->fTimeScale * s->fSpeed;
        s->fFrame += step;
        if (s->fFrame >= frames - 1.0f && (s->nFlags & KIN_SLOT_FOLLOW_ON))
        {
            // These values are taken before attaching, which resets the slot's flags, frame, scale
            // and speed.
            const int second = (s->nFlags & KIN_SLOT_SECOND) ? 1 : 0;
            const float beyond = s->fFrame - (frames - 1.0f);
            const int32_t next = anim->anFollowOn[second];
            if (next == KIN_NO_ANIM || kin_attach_anim(kin, (uint32_t)next, slot, 1) < 0)
            {
                // With nothing to follow, the slot stops at its last frame and later calls treat
                // it as an ordinary looping or holding one.
                s->nFlags &= (uint16_t)~KIN_SLOT_FOLLOW_ON;
                s->fFrame = frames - 1.0f;
                continue;
            }
            // The part of the step beyond the end runs on in the follow-on at its own speed.
            const KinAnim_t* follow = &model->pAnims[s->nAnim];
            // With 10 frames, moving from 8.5 by a step of 1 gives 9.5, which is 0.5 beyond frame
            // 9. Half the step is left, so a follow-on of speed 2 starts at frame 1. The test on
            // step avoids dividing by zero.
            float frame = step > 0.0f ? beyond / step * s->fTimeScale * s->fSpeed : 0.0f;
            const float last = follow->nFrames ? (float)follow->nFrames - 1.0f : 0.0f;
            if (second)
                frame = frame < last ? frame : last;
            else if (follow->nFrames && frame >= (float)follow->nFrames)
                frame = fmodf(frame, (float)follow->nFrames);
            s->fFrame = frame;
            continue;
        }
        // At 10 frames, reaching 10.5 wraps a looping slot to 0.5, while a holding one goes back
        // to 9 and is marked ended.
        if (s->fFrame >= frames)
        {
            if (s->nFlags & KIN_SLOT_HOLD)
            {
                s->nFlags |= KIN_SLOT_ENDED;
                s->fFrame = frames - 1.0f;
            }
            else
                s->fFrame = fmodf(s->fFrame, frames); // one step, however far past the end
        }
    }
}

// The key of the channel that holds the frame, searched on from the remembered one (from the start when the
// frame went back); the last key when none does.
static const KinKey_t* _KeyAt(const KinChannel_t* ch, float frame, uint8_t* remembered)
{
    // A remembered index beyond this channel's keys restarts the search. The channel must have at
    // least one key, which the caller checks.
    uint32_t k = *remembered < ch->nKeys ? *remembered : 0;
    if (frame < ch->pKeys[k].fFirst)
        k = 0;
    for (; k < ch->nKeys; k++)
        if (frame >= ch->pKeys[k].fFirst && frame < ch->pKeys[k].fLast)
        {
            *remembered = (uint8_t)k;
            return &ch->pKeys[k];
        }
    *remembered = (uint8_t)(ch->nKeys - 1);
    return &ch->pKeys[ch->nKeys - 1];
}

void kin_render_frames(KinInstance_t* kin)
{
    const KinModel_t* model = kin->pModel;
    if (!model)
        return;
    // Starting from the rest pose on each call keeps rotations from building up and gives joints
    // without a channel their rest transform.
    const uint32_t joints = model->nJoints < KIN_MAX_JOINTS ? model->nJoints : KIN_MAX_JOINTS;
    for (uint32_t j = 0; j < joints; j++)
        kin->aJoint[j] = model->aRest[j];
    for (KinSlot_t& s : kin->aSlots)
    {
        if (s.nAnim == KIN_NO_ANIM)
            continue;
        const KinAnim_t* anim = &model->pAnims[s.nAnim];
        for (uint32_t c = 0; c < anim->nChannels; c++)
        {
            const KinChannel_t* ch = &anim->pChannels[c];
            // The last test guards the slot's remembered keys, which are indexed by channel rather
            // than by joint.
            if (!ch->nKeys || ch->nJoint >= joints || c >= KIN_MAX_JOINTS)
                continue;
            const KinKey_t* key = _KeyAt(ch, s.fFrame, &s.anKey[c]);
            // Outside every key the last key's end pose holds.
            const float t = s.fFrame >= key->fFirst && s.fFrame < key->fLast ? s.fFrame - key->fFirst
                                                                             : key->fLast - key->fFirst;
            int angle[3];
            // Reducing to within one turn, sign kept, bounds the value before the integer
            // conversion: a start of 350 with rate 5 at t = 4 gives 370, hence 10 degrees.
            for (int i = 0; i < 3; i++)
                angle[i] = (int)(fmodf(key->afStart[i] + t * key->afRate[i], 360.0f) * KIN_DEGREES_TO_ANGLE);
            xfmlite_CreateRandomRotZYXNoT(&kin->aJoint[ch->nJoint], angle[2], angle[1], angle[0]);
        }
    }
}
