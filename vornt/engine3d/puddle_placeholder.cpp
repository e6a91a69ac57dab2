// Stand-in for the water waves and puddles until their module exists: nothing moves and nothing is drawn.
#include "vornt/engine3d/puddle_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the water waves and puddles replace these; each reports its call.
void puddle_Draw(struct Puddle_s* puddle)
{
    (void)puddle;
    placeholder_Trace("puddle_Draw");
}

void wavegen_AnimateOb(struct WaveGen_s* wavegen, WorldOb_t* ob)
{
    (void)wavegen, (void)ob;
    placeholder_Trace("wavegen_AnimateOb");
}

// PLACEHOLDER: the object stays plain water.
void puddle_Add(WorldOb_t* ob, WorldInstance_t* instance)
{
    (void)ob, (void)instance;
    placeholder_Trace("puddle_Add");
}
