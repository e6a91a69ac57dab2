// Checks a loaded world block's particle records before they are used.
//
// The check of a loaded world block's particle records: every type's frame lists inside the object with its
// collision mesh among them, and every emitter a plain record of the file, of one of the block's types.
#include "vornt/engine3d/particle.h"

#include "vornt/base/objcheck.h"
#include "vornt/engine3d/world.h"

// 1 when the emitter carries nothing but values: no callback, link, frame, user data or current particle.
static int _PlainEmitter(const ParticleEmitter_t* e)
{
    return !e->pCallback && !e->pUserData && !e->pRefFrame && !e->pCurrent && !e->pWorkFcn && !e->pFrameFcn &&
           !e->pCollideFcn && !e->Link.pPrevLink && !e->Link.pNextLink;
}

static int _IsType(const WorldBlock_t* b, const void* p)
{
    uintptr_t at = (uintptr_t)p, first = (uintptr_t)(void*)b->pParticleTypes;
    return p && b->pParticleTypes && at >= first && (at - first) % sizeof(ParticleType_t) == 0 &&
           (at - first) / sizeof(ParticleType_t) < b->nParticleTypes;
}

static int _CheckEmitters(const ObjCheck_t* o, const WorldBlock_t* b, const void* array, uint32_t n,
                          const char* where, uint32_t index)
{
    if (!objcheck_InObject(o, array, n, sizeof(ParticleEmitter_t)))
        return objcheck_Refuse(o, "%s %u: %u particle emitters do not lie inside the object", where,
                               (unsigned)index, (unsigned)n);
    const ParticleEmitter_t* e = (const ParticleEmitter_t*)array;
    for (uint32_t i = 0; i < n; i++)
    {
        if (!_PlainEmitter(&e[i]))
            return objcheck_Refuse(o, "%s %u: particle emitter %u carries callbacks or links", where,
                                   (unsigned)index, (unsigned)i);
        if (!_IsType(b, e[i].pType))
            return objcheck_Refuse(o, "%s %u: particle emitter %u has a type that is not the block's", where,
                                   (unsigned)index, (unsigned)i);
    }
    return 1;
}

int particle_CheckWorldBlock(const ObjCheck_t* o, const WorldBlock_t* b)
{
    const ParticleType_t* types = (const ParticleType_t*)b->pParticleTypes;
    for (uint32_t i = 0; i < b->nParticleTypes; i++)
    {
        const ParticleType_t* t = &types[i];
        if (!objcheck_InObject(o, t->ppCardTextures, t->ppCardTextures ? t->nFrames : 0,
                               sizeof(ref32_t<TexDef_t>)) ||
            !objcheck_InObject(o, t->ppMeshes, t->ppMeshes ? t->nFrames : 0, sizeof(ref32_t<Mesh3d_t>)))
            return objcheck_Refuse(o, "particle type %u: its %u frames do not lie inside the object",
                                   (unsigned)i, (unsigned)t->nFrames);
        if (t->ppMeshes && t->nCollisionMesh >= 0 && t->nCollisionMesh >= (int)t->nFrames)
            return objcheck_Refuse(o, "particle type %u: collision mesh %d of %u frames", (unsigned)i,
                                   (int)t->nCollisionMesh, (unsigned)t->nFrames);
    }
    if (!_CheckEmitters(o, b, b->pParticleEmitters, b->nParticleEmitters, "block", 0))
        return 0;
    for (uint32_t i = 0; i < b->nSectors; i++)
        if (!_CheckEmitters(o, b, b->pSectors[i].pParticleEmitterArray, b->pSectors[i].nParticleEmitters,
                            "sector", i))
            return 0;
    return 1;
}
