// Stand-in for the particle emitters until their module exists: no particle is emitted.
#include "vornt/particle_placeholder.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the particles replace this; the call is reported and nothing emitted.
void particle_WorkEmitterList(struct ParticleEmitter_s* emitters, int count)
{
    (void)emitters;
    placeholder_Trace("particle_WorkEmitterList(%d)", count);
}
