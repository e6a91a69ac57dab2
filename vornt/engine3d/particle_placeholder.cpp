// Stand-in for the particles until their module exists: no particle is emitted or kept; the attached world's
// particle types are found by id.
#include "vornt/engine3d/particle_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"

#include <cstddef>

// PLACEHOLDER: the particles replace this; the call is reported and nothing emitted.
void particle_WorkEmitterList(struct ParticleEmitter_s* emitters, int count)
{
    (void)emitters;
    placeholder_Trace("particle_WorkEmitterList(%d)", count);
}

// PLACEHOLDER: the particles replace this; it searches the attached world's type table as they will.
ParticleType_t* particle_FindById(uint32_t id)
{
    for (uint32_t i = 0; World_ppParticleTypes && i < World_nParticleTypes; i++)
    {
        ParticleType_t* t = (ParticleType_t*)World_ppParticleTypes[i];
        if (t->nId == id)
            return t;
    }
    return NULL;
}

// PLACEHOLDER: the particles replace this; the particle is reported with the values its builder chose and
// not kept, as from an empty pool.
Particle_t* particle_Add(Particle_t* p, int pooled)
{
    placeholder_Trace(
        "particle_Add(pooled=%d type=%u flags=%#x life=%d frame=%d period=%d size=%g dsize=%g "
        "alpha=%g dalpha=%g gdelta=%g glimit=%g turb=%g pos=%g,%g,%g vel=%g,%g,%g rgb=%g,%g,%g)",
        pooled, p->pType ? (unsigned)p->pType->nId : 0u, (unsigned)p->nFlags, p->nLife, p->nFrame,
        p->nFramePeriod, p->fSize, p->fSizeRate, p->fAlpha, p->fAlphaRate, p->fGravityDelta, p->fGravityLimit,
        p->fTurbulence, p->Orient.Pos.p[0], p->Orient.Pos.p[1], p->Orient.Pos.p[2], p->Velocity.p[0],
        p->Velocity.p[1], p->Velocity.p[2], p->afColor[0], p->afColor[1], p->afColor[2]);
    return NULL;
}

// PLACEHOLDER: the particles replace this; meanwhile the vertices come from the renderer's clipped-vertex
// pool, which lives until the end of the frame as the particles' own pool will.
struct Mesh3dVtxCache_s* particle_GetMesh3dVtx(void)
{
    return mesh3d_AllocClippedVertex();
}

// PLACEHOLDER: the particles replace this; meanwhile the triangle is tested against the side planes, then
// clipped and drawn or queued through the renderer's own clipper.
int particle_DrawTri(struct Mesh3dVtxCache_s* vertices[3], int mask)
{
    if (mask == -1)
    {
        mask = 0;
        for (int plane = 0; plane < 4; plane++)
        {
            int out = 0;
            for (int k = 0; k < 3; k++)
            {
                const Vec3_t* n = &Viewport_rect_norm[plane];
                const Vec3_t* p = &vertices[k]->CamPos;
                out += n->p[0] * p->p[0] + n->p[1] * p->p[1] + n->p[2] * p->p[2] < 0.0f;
            }
            if (out == 3)
                return 0;
            if (out)
                mask |= 1 << plane;
        }
    }
    if (mask == 0xFF)
        return 0;
    mesh3d_ClipTriToFrustumAndDraw(vertices, mask & MESH3D_ALL_PLANES);
    return 1;
}
