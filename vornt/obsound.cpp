// Object sounds: the emitters that follow a world object, and the check of the sound data in a world block.
#include "vornt/obsound.h"

#include "vornt/vecmath.h"

#include <cstdio>

// Keeps the sound emitters of a world object at its pose and checks the sound records stored in a
// world block. The per-object work follows the instance to its object sound, turns every
// model-space position into a world position, and only then passes the array to
// sound_WorkEmitters, so the emitters are worked at their current places. The check goes through
// the block's own emitters, the sectors' and the instances', and ends at the first refusal.
int obsound_WorkObjectSoundEmitters(WorldOb_t* ob)
{
    const WorldInstance_t* instance = ob ? ob->pInstance : nullptr;
    const ObjectSound_t* os = instance ? (const ObjectSound_t*)instance->pObjectSound : nullptr;
    if (!os || !os->pEmitters || !os->nNumEmitters)
        return 0;
    for (int i = 0; i < os->nNumEmitters; i++)
    {
        SoundEmitter_t* e = &os->pEmitters[i];
        orient_TransformModelPointToWorldspace(&e->Position_WS, &e->Position_LS, &ob->Orient);
    }
    sound_WorkEmitters(os->pEmitters, os->nNumEmitters);
    return os->nNumEmitters;
}

// count emitters at p inside the object, each within its number of sounds; owner and index name them
// (index < 0: the block's own).
static int _CheckArray(const ObjCheck_t* check, const void* p, uint32_t count, const char* owner, long index)
{
    char name[48];
    if (index < 0)
        snprintf(name, sizeof name, "the %s's sound emitters", owner);
    else
        snprintf(name, sizeof name, "%s %ld's sound emitters", owner, index);
    // The range test comes first because sound_CheckEmitters is handed p as real records.
    if (!objcheck_InObject(check, p, count, SOUND_EMITTER_SIZE))
        return objcheck_Refuse(check, "%s: %u do not lie inside the object", name, (unsigned)count);
    return sound_CheckEmitters(check, (const SoundEmitter_t*)p, count, name);
}

int obsound_CheckWorldBlock(const ObjCheck_t* check, const WorldBlock_t* b)
{
    if (!_CheckArray(check, b->pSoundEmitters, b->nSoundEmitters, "block", -1))
        return 0;
    // Both arrays must lie inside the object before the loops below index them with counts taken
    // from the block.
    if (!objcheck_InObject(check, b->pSectors, b->nSectors, sizeof(WorldSector_t)) ||
        !objcheck_InObject(check, b->pInstances, b->nInstances, sizeof(WorldInstance_t)))
        return objcheck_Refuse(check, "the sectors or instances do not lie inside the object");
    for (uint32_t i = 0; i < b->nSectors; i++)
    {
        const WorldSector_t* s = &b->pSectors[i];
        if (!_CheckArray(check, s->pSoundEmitterArray, s->nSoundEmitters, "sector", (long)i))
            return 0;
    }
    for (uint32_t i = 0; i < b->nInstances; i++)
    {
        const ObjectSound_t* os = (const ObjectSound_t*)b->pInstances[i].pObjectSound;
        // An instance without an object sound is valid and is skipped.
        if (!os)
            continue;
        // The record's own place is checked before its emitter pointer and count are read.
        if (!objcheck_InObject(check, os, 1, sizeof(ObjectSound_t)))
            return objcheck_Refuse(check, "instance %u's object sound does not lie inside the object",
                                   (unsigned)i);
        if (!_CheckArray(check, os->pEmitters, os->nNumEmitters, "instance", (long)i))
            return 0;
    }
    return 1;
}
