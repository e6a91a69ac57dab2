// Stand-in header of the particle emitters until their module exists: the world drawing's call on a
// sector's emitters.
#pragma once

struct ParticleEmitter_s;

// Works each of count consecutive emitters of a sector once.
void particle_WorkEmitterList(struct ParticleEmitter_s* emitters, int count);
