// Sector lighting: world lights, ambient and celestial light, edge fog and terrain lights.
//
// Sector lighting: the world lights offered to a sector's meshes, the object ambient and celestial light
// blended across a sector, the fog of a sector's edges, and the terrain's own lights.
#include "vornt/engine3d/world.h"

#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <cstring>

static Light_t World_CelestialLight; // carries the blended celestial light of the object being drawn
static FogTable_t World_NoFog;       // the fog-free side of a blend: no fog, the other side's colour

// ---- Object light links ----

static int _CelestialIsConstant(const WorldCelestialLight_t* a, const WorldCelestialLight_t* b)
{
    if (!a->nCount || !b->nCount)
        return !a->nCount && !b->nCount;
    const WorldLightDef_t* x = &a->pLightDefs[0];
    const WorldLightDef_t* y = &b->pLightDefs[0];
    return light_CompareMotifColor(x->nMotif, x->fIntensity, &x->Color, y->nMotif, y->fIntensity,
                                   &y->Color) &&
           vec3_Compare(&x->WorldspaceDir, &y->WorldspaceDir);
}

void world_ComputeObjectSectorLightInfo(void)
{
    for (uint32_t i = 0; i < World_nSectors; i++)
    {
        WorldSector_t* s = &World_pSectors[i];
        WorldSectorCache_t* c = s->pSectorCache;
        WorldSector_t* next =
            s->trailing_connection_count ? (WorldSector_t*)s->trailing_connections[0]->trailing_sector : s;
        c->pObjectAmbientLight_Leading = &s->ObjectAmbientLight;
        c->pObjectCelestialLight_Leading = &s->ObjectCelestialLight;
        c->pObjectAmbientLight_Trailing = &next->ObjectAmbientLight;
        c->pObjectCelestialLight_Trailing = &next->ObjectCelestialLight;
        const WorldAmbientLight_t* l = c->pObjectAmbientLight_Leading;
        const WorldAmbientLight_t* t = c->pObjectAmbientLight_Trailing;
        c->bObjectAmbientIsConstant = (uint32_t)light_CompareMotifColor(
            (int)l->nMotif, l->fIntensity, &l->Color, (int)t->nMotif, t->fIntensity, &t->Color);
        c->bObjectCelestialIsConstant = (uint32_t)_CelestialIsConstant(c->pObjectCelestialLight_Leading,
                                                                       c->pObjectCelestialLight_Trailing);
    }
}

// ---- Object ambient and celestial light ----

int world_BuildObjectAmbient(const WorldSectorCache_t* cache, float t)
{
    const WorldAmbientLight_t* l = cache->pObjectAmbientLight_Leading;
    const WorldAmbientLight_t* r = cache->pObjectAmbientLight_Trailing;
    RGBf_t c;
    if (cache->bObjectAmbientIsConstant)
    {
        if (l->fIntensity == 0.0f)
        {
            mesh3d_SetAmbientLight(0.0f, 0.0f, 0.0f, 0.0f);
            return 0;
        }
        light_GetMotifColor(&c, (int)l->nMotif, l->fIntensity, &l->Color);
    }
    else
    {
        if (l->fIntensity == 0.0f && r->fIntensity == 0.0f)
        {
            mesh3d_SetAmbientLight(0.0f, 0.0f, 0.0f, 0.0f);
            return 0;
        }
        RGBf_t b;
        light_GetMotifColor(&c, (int)l->nMotif, l->fIntensity * (1.0f - t), &l->Color);
        light_GetMotifColor(&b, (int)r->nMotif, r->fIntensity * t, &r->Color);
        c.r += b.r, c.g += b.g, c.b += b.b;
    }
    mesh3d_SetAmbientLight(c.r, c.g, c.b, 1.0f);
    return 1;
}

int world_BuildObjectCelestial(const WorldSectorCache_t* cache, float t)
{
    const WorldCelestialLight_t* lead = cache->pObjectCelestialLight_Leading;
    const WorldCelestialLight_t* trail = cache->pObjectCelestialLight_Trailing;
    Light_t* light = &World_CelestialLight;
    RGBf_t c;
    unsigned flags;
    if (cache->bObjectCelestialIsConstant)
    {
        if (!lead->nCount)
            return 0;
        const WorldLightDef_t* d = &lead->pLightDefs[0];
        light_InitDirLight(light, d->WorldspaceDir.p[0], d->WorldspaceDir.p[1], d->WorldspaceDir.p[2]);
        light_GetMotifColor(&c, d->nMotif, d->fIntensity, &d->Color);
        flags = d->nFlags;
    }
    else
    {
        const WorldLightDef_t* a = lead->nCount ? &lead->pLightDefs[0] : NULL;
        const WorldLightDef_t* b = trail->nCount ? &trail->pLightDefs[0] : NULL;
        if (!a && !b)
            return 0;
        // A missing side brings no direction and black.
        Vec3_t dir = {{0.0f, 0.0f, 0.0f}};
        RGBf_t cb = {0.0f, 0.0f, 0.0f};
        c = cb;
        flags = 0;
        if (a)
        {
            for (int k = 0; k < 3; k++)
                dir.p[k] += (1.0f - t) * a->WorldspaceDir.p[k];
            light_GetMotifColor(&c, a->nMotif, a->fIntensity * (1.0f - t), &a->Color);
            flags |= a->nFlags;
        }
        if (b)
        {
            for (int k = 0; k < 3; k++)
                dir.p[k] += t * b->WorldspaceDir.p[k];
            light_GetMotifColor(&cb, b->nMotif, b->fIntensity * t, &b->Color);
            flags |= b->nFlags;
        }
        light_InitDirLight(light, dir.p[0], dir.p[1], dir.p[2]);
        c.r += cb.r, c.g += cb.g, c.b += cb.b;
    }
    light_SetColor(light, c.r, c.g, c.b);
    light->nFlags |= worldlt_LightFlagsOfDef(flags);
    mesh3d_AddLight(light);
    return 1;
}

void world_BuildObjectAmbientAndCelestials(WorldSector_t* sector, float x, float z, int ambientOnly)
{
    const WorldSectorCache_t* cache = sector->pSectorCache;
    float t = -1.0f;
    if (!cache->bObjectAmbientIsConstant)
        t = world_CalcUnitPercentageIntoSector(sector, x, z);
    world_BuildObjectAmbient(cache, t);
    if (ambientOnly)
        return;
    if (!cache->bObjectCelestialIsConstant && t == -1.0f)
        t = world_CalcUnitPercentageIntoSector(sector, x, z);
    world_BuildObjectCelestial(cache, t);
}

// ---- Sector light lists ----

void world_BuildSectorLightList(WorldSector_t* sector, const Mesh3d_t* mesh)
{
    LinkRoot_t* lights = &sector->pSectorCache->aIntersectList[TWS_TYPE_LIGHT];
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(lights); r;
         r = (TwsIntersect_t*)linklist_GetNext(lights, r))
    {
        WorldLight_t* light = (WorldLight_t*)r->pTws->pOwner;
        if (mesh && !(light->nDefFlags & WORLDLT_DEF_LIGHTS_OWNER) &&
            (light->pOwner == mesh || (mesh == World_pMesh && (light->nDefFlags & WORLDLT_DEF_NOT_TERRAIN))))
            continue;
        mesh3d_AddLight(&light->Light);
    }
}

// ---- Fog ----

// The fog-free table in the colour of table.
static const FogTable_t* _NoFogLike(const FogTable_t* table)
{
    World_NoFog.fUnitRed = table->fUnitRed;
    World_NoFog.fUnitGreen = table->fUnitGreen;
    World_NoFog.fUnitBlue = table->fUnitBlue;
    return &World_NoFog;
}

int world_SetFog(WorldSector_t* sector, float x, float z)
{
    if (!sector)
    {
        fog_Enable(0);
        return 0;
    }
    const WorldEdge_t* le = sector->leading_edge;
    const WorldEdge_t* te = sector->trailing_edge;
    const FogTable_t* lead = le ? le->pFogTable : NULL;
    const FogTable_t* trail = te ? te->pFogTable : NULL;
    const int marked = (lead && (le->nEdgeFlags & 8)) || (trail && (te->nEdgeFlags & 8));
    if (!lead && !trail)
    {
        fog_Enable(0);
        return marked;
    }
    const float u = world_CalcUnitPercentageIntoSector(sector, x, z);
    fog_Enable(1);
    fog_BlendAndSetTable(u, lead ? lead : _NoFogLike(trail), trail ? trail : _NoFogLike(lead), 0);
    return marked;
}

// ---- Terrain lights ----

void world_BuildTerrainLights(void)
{
    Mesh3d_t* mesh = World_pMesh;
    for (uint32_t i = 0; mesh && i < mesh->nLtCount; i++)
    {
        Mesh3dLightDef_t* def = &mesh->pLt[i];
        if (!light_MakesMeshLight(def))
            continue; // no light is made from it
        if (sysmem_GetSize() < sizeof(WorldLight_t))
        {
            World_pfnPrint("Not enough memory for terrain light objects.\n");
            return;
        }
        WorldLight_t* light = (WorldLight_t*)sysmem_fAllocAndZero(sizeof(WorldLight_t));
        worldlt_Init(light, mesh);
        light_InitFromMeshLightDef(mesh, &light->Light, def);
        // The terrain is in world space: its definitions' positions are world positions.
        light->Light.WorldSpacePos = def->MeshspacePos;
        light->Light.WorldSpaceDir = def->MeshspaceDir;
        light->MeshspacePos = def->MeshspacePos;
        light->MeshspaceDir = def->MeshspaceDir;
        light->Tws.CurrentWorldPos = def->MeshspacePos;
        light->Tws.fCurrentRadius = def->fWorldspaceRadius;
        light->nDefFlags = def->nFlags;
        light->Light.nFlags |= worldlt_LightFlagsOfDef(def->nFlags);
        if (WorldLt_pCreationCallbackFcn)
            WorldLt_pCreationCallbackFcn(light, mesh, def);
        world_BuildTwsIntersectList(&light->Tws);
    }
}
