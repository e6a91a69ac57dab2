// Stand-in for the sound emitters until their module exists: the world's calls are reported and no sound
// starts.
#include "vornt/soundemit_placeholder.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the sound emitters replace this; meanwhile no emitter sounds.
int sound_WorkEmitters(SoundEmitter_t* emitters, int count)
{
    (void)emitters;
    placeholder_Trace("sound_WorkEmitters(%d)", count);
    return 0;
}

// PLACEHOLDER: the sound emitters replace this; meanwhile there is no sound to fade.
int sound_EmitterListDying(SoundEmitter_t* emitters, int count)
{
    (void)emitters;
    placeholder_Trace("sound_EmitterListDying(%d)", count);
    return 0;
}
