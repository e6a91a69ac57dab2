// Draws the world's visible sectors in passes and follows the sectors entering and leaving view.
//
// World drawing: the visible sectors of the view direction's display list drawn in passes (terrain with the
// sectors' emitters, glow cards, plants and light renders; skid marks; the terrain's translucent triangles;
// objects; waterfalls, second-pass objects and puddles; sparks; mist), and the sectors that enter and leave
// the list from frame to frame.
#include "vornt/engine3d/world.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/plantsys.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/sound/sound.h"
#include "vornt/engine3d/spark.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

WorldSector_t* World_pDisplaySector;
ref32_t<WorldSector_t>* World_ppDisplayList;
uint32_t World_nDisplayCount;
WorldSector_t* World_apSectorsAddedThisFrame[WORLD_MAX_DISPLAY];
uint32_t World_nSectorsAddedThisFrame;
WorldSector_t* World_apSectorsRemovedThisFrame[WORLD_MAX_DISPLAY];
uint32_t World_nSectorsRemovedThisFrame;
float World_fWhiteSat;

static ref32_t<WorldSector_t>* World_ppPrevDisplayList; // the list of the previous draw, NULL after attach
static uint32_t World_nPrevDisplayCount;
static uint32_t World_anPrevMark[WORLD_MAX_DISPLAY]; // previous entries found in the new list
static uint32_t World_nDeltaKey;

void world_SetWhiteSat(float value)
{
    World_fWhiteSat = value;
}

void world_ClearDisplayLists(void)
{
    World_pDisplaySector = NULL;
    World_ppDisplayList = NULL;
    World_nDisplayCount = 0;
    World_nSectorsAddedThisFrame = World_nSectorsRemovedThisFrame = 0;
    World_ppPrevDisplayList = NULL;
    World_nPrevDisplayCount = 0;
    for (uint32_t& mark : World_anPrevMark)
        mark = 0;
}

// ---- Sectors entering and leaving the list ----

void world_BuildDeltaSectorList(ref32_t<WorldSector_t>* list, uint32_t count)
{
    if (count > WORLD_MAX_DISPLAY)
        count = WORLD_MAX_DISPLAY;
    World_nSectorsAddedThisFrame = World_nSectorsRemovedThisFrame = 0;
    if (World_ppPrevDisplayList)
    {
        for (uint32_t i = 0; i < count; i++)
        {
            uint32_t j = 0;
            while (j < World_nPrevDisplayCount && World_ppPrevDisplayList[j] != list[i])
                j++;
            if (j < World_nPrevDisplayCount)
                World_anPrevMark[j] = World_nDeltaKey;
            else
                World_apSectorsAddedThisFrame[World_nSectorsAddedThisFrame++] = list[i];
        }
        for (uint32_t j = 0; j < World_nPrevDisplayCount; j++)
            if (World_anPrevMark[j] != World_nDeltaKey)
                World_apSectorsRemovedThisFrame[World_nSectorsRemovedThisFrame++] =
                    World_ppPrevDisplayList[j];
    }
    else
    {
        for (uint32_t i = 0; i < count; i++)
            World_apSectorsAddedThisFrame[World_nSectorsAddedThisFrame++] = list[i];
    }
    World_ppPrevDisplayList = list;
    World_nPrevDisplayCount = count;
    World_nDeltaKey++;
}

void world_WalkSectorLists(void)
{
    for (uint32_t i = 0; i < World_nSectorsRemovedThisFrame; i++)
    {
        WorldSector_t* s = World_apSectorsRemovedThisFrame[i];
        if (s->nSoundEmitters)
            sound_EmitterListDying((SoundEmitter_t*)s->pSoundEmitterArray, (int)s->nSoundEmitters);
        skid_FreeSectorChains(s);
        world_FreeSparksInSector(s);
    }
    for (uint32_t i = 0; i < World_nSectorsAddedThisFrame; i++)
    {
        WorldSector_t* s = World_apSectorsAddedThisFrame[i];
        SoundEmitter_t* emitters = (SoundEmitter_t*)s->pSoundEmitterArray;
        for (uint32_t k = 0; k < s->nSoundEmitters; k++)
            emitters[k].nInternalFlags |= SOUND_EMITTER_INT_CAME_INTO_VIEW;
    }
}

// ---- Objects, waterfalls and sparks of a sector ----

// worldob_Draw for the objects touching the sector whose second-pass flag equals pass.
static void _DrawObjects(WorldSector_t* sector, uint32_t pass)
{
    LinkRoot_t* obs = &sector->pSectorCache->aIntersectList[TWS_TYPE_OBJECT];
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(obs); r;
         r = (TwsIntersect_t*)linklist_GetNext(obs, r))
    {
        WorldOb_t* ob = (WorldOb_t*)r->pTws->pOwner;
        if ((ob->nFlags & WORLDOB_FLAG_SECOND_PASS) == pass)
            worldob_Draw(ob);
    }
}

void world_DrawObjectsInSector(WorldSector_t* sector)
{
    _DrawObjects(sector, 0);
}

void world_DrawObjectsInSector2ndPass(WorldSector_t* sector)
{
    _DrawObjects(sector, WORLDOB_FLAG_SECOND_PASS);
}

void world_DrawWaterfallsInSector(WorldSector_t* sector)
{
    LinkRoot_t* falls = &sector->pSectorCache->aIntersectList[TWS_TYPE_WATERFALL];
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(falls); r;
         r = (TwsIntersect_t*)linklist_GetNext(falls, r))
        waterfall_Draw((struct Waterfall_s*)r->pTws->pOwner);
}

void world_FreeSparksInSector(WorldSector_t* sector)
{
    LinkRoot_t* sparks = &sector->pSectorCache->SparkClusterLinkRoot;
    while (void* cluster = linklist_RemoveHead(sparks))
        spark_FreeCluster((struct SparkCluster_s*)cluster);
}

void world_DrawSparksInSector(WorldSector_t* sector)
{
    if (sector->flags & WORLD_SECTOR_DRAWN_NONE)
    {
        world_FreeSparksInSector(sector);
        return;
    }
    LinkRoot_t* sparks = &sector->pSectorCache->SparkClusterLinkRoot;
    for (void *cluster = linklist_GetHead(sparks), *next; cluster; cluster = next)
    {
        next = linklist_GetNext(sparks, cluster);
        if (spark_DrawObCluster((struct SparkCluster_s*)cluster))
        {
            linklist_Remove(sparks, cluster);
            spark_FreeCluster((struct SparkCluster_s*)cluster);
        }
    }
}

void world_DrawObjectSparksInSector(WorldSector_t* sector)
{
    LinkRoot_t* obs = &sector->pSectorCache->aIntersectList[TWS_TYPE_OBJECT];
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(obs); r;
         r = (TwsIntersect_t*)linklist_GetNext(obs, r))
    {
        WorldOb_t* ob = (WorldOb_t*)r->pTws->pOwner;
        if (ob->nGameFrameDrawn != Gameloop_nFrameCounter || !ob->SparkClusterList.nCount)
            continue;
        // A finished cluster unlinks itself from the object's list.
        for (void *cluster = linklist_GetHead(&ob->SparkClusterList), *next; cluster; cluster = next)
        {
            next = linklist_GetNext(&ob->SparkClusterList, cluster);
            spark_DrawObCluster((struct SparkCluster_s*)cluster);
        }
    }
}

// ---- The passes ----

// The sector's light renders, faded by the light where they stand when they ask for it.
static void _DrawLightRenders(WorldSector_t* sector)
{
    for (uint32_t i = 0; i < sector->nLightRenderArrayCount; i++)
    {
        LightRender_t* render = &sector->pLightRenderArray[i];
        if (!render->pLight)
            continue;
        const float alpha = render->fAlpha;
        if (render->nFlags & WORLD_LIGHT_RENDER_SAMPLED)
        {
            float sample[4];
            mesh3d_LightSensorPoint(&render->Orient_BS.Pos, sample);
            float x = gutil_RgbToIntensity(sample[2], sample[1], sample[0]) * render->fLightSampleFactor;
            render->fLightColorScale = 1.0f - x * x;
            render->fAlpha = (1.0f - x * x) * render->pLight->fIntensity * render->fAlpha;
        }
        light_Draw(render->pLight);
        render->fAlpha = alpha;
    }
}

// Terrain groups, emitters, glow cards, sound emitters, plants and light renders of one sector.
static void _DrawSectorFirstPass(WorldSector_t* s)
{
    s->flags &= ~(uint32_t)WORLD_SECTOR_DRAWN_NONE;
    const uint32_t frame = mesh3d_StartLightFrame();
    world_BuildSectorLightList(s, World_pMesh);
    uint32_t culled = 0;
    for (uint32_t g = 0; g < s->group_count; g++)
        if (mesh3d_DrawGroup(World_pMesh, &s->groups[g], MESH3D_ALL_PLANES, 1) == -1)
            culled++;
    if (culled == s->group_count)
        s->flags |= WORLD_SECTOR_DRAWN_NONE;
    if (s->nParticleEmitters)
        particle_WorkEmitterList((struct ParticleEmitter_s*)s->pParticleEmitterArray,
                                 (int)s->nParticleEmitters);
    if (s->nGlowCards)
        light_RenderGlowCards(s->pGlowCardArray, (int)s->nGlowCards);
    if (s->nSoundEmitters)
        sound_WorkEmitters((SoundEmitter_t*)s->pSoundEmitterArray, (int)s->nSoundEmitters);
    if (s->nPLInstanceArrayCount)
    {
        Mesh3dAmbient_t ambient;
        mesh3d_GetAmbientLightState(&ambient);
        world_BuildObjectAmbient(s->pSectorCache, 0.5f);
        world_BuildObjectCelestial(s->pSectorCache, 0.5f);
        plantsys_RenderList((int)s->nPLInstanceArrayCount, (const struct _PLInstance_s*)s->pPLInstanceArray);
        mesh3d_SetAmbientLightState(&ambient);
    }
    _DrawLightRenders(s);
    mesh3d_ReleaseLightFrame(frame);
}

// The skid chains of a drawn sector, lit as objects in the middle of the sector.
static void _DrawSectorSkids(WorldSector_t* s)
{
    LinkRoot_t* chains = &s->pSectorCache->SkidChainLinkRoot;
    if ((s->flags & WORLD_SECTOR_DRAWN_NONE) || !chains->nCount)
        return;
    const uint32_t frame = mesh3d_StartLightFrame();
    Mesh3dAmbient_t ambient;
    mesh3d_GetAmbientLightState(&ambient);
    world_BuildObjectAmbient(s->pSectorCache, 0.5f);
    world_BuildObjectCelestial(s->pSectorCache, 0.5f);
    world_BuildSectorLightList(s, NULL);
    // A chain drawn may be freed (faded out, unseen too long): the next is taken first.
    for (void *chain = linklist_GetHead(chains), *next; chain; chain = next)
    {
        next = linklist_GetNext(chains, chain);
        skid_DrawChain((struct SkidChain_s*)chain);
    }
    mesh3d_SetAmbientLightState(&ambient);
    mesh3d_ReleaseLightFrame(frame);
}

static void _DrawSectorPuddles(WorldSector_t* s)
{
    LinkRoot_t* puddles = &s->pSectorCache->PuddleLinkRoot;
    if (!puddles->nCount)
        return;
    const int z = gutil_ZbufferSetState(GUTIL_ZBUFFER_TEST_ONLY);
    for (PuddleLink_t* p = (PuddleLink_t*)linklist_GetHead(puddles); p;
         p = (PuddleLink_t*)linklist_GetNext(puddles, p))
        puddle_Draw(p->pPuddle);
    gutil_ZbufferSetState(z);
}

void world_DrawSectorViewDir(WorldSector_t* sector, int unused)
{
    (void)unused;
    if (!sector)
    {
        World_pDisplaySector = NULL;
        World_nDisplayCount = 0;
        return;
    }
    const float meshWhite = mesh3d_GetWhiteSat(), fallWhite = waterfall_GetWhiteSat();
    mesh3d_SetWhiteSat(World_fWhiteSat);
    waterfall_SetWhiteSat(World_fWhiteSat);
    plantsys_PrecalcPlants(NULL);

    // The backward list when there is one and the view points against the sector's forward direction.
    World_pDisplaySector = sector;
    const float vx = Xfm_aStack[0].inv[2][0], vz = Xfm_aStack[0].inv[2][2];
    const int backward = sector->display[1].nCount && sector->forward.z * vz + sector->forward.x * vx < 0.0f;
    const WorldSectorList_t* list = &sector->display[backward ? 1 : 0];
    World_ppDisplayList = list->ppSectors;
    World_nDisplayCount = list->nCount < WORLD_MAX_DISPLAY ? list->nCount : WORLD_MAX_DISPLAY;
    ref32_t<WorldSector_t>* const sectors = World_ppDisplayList;
    const uint32_t n = World_nDisplayCount;

    world_BuildDeltaSectorList(sectors, n);
    world_WalkSectorLists();
    for (uint32_t i = 0; i < n; i++)
        _DrawSectorFirstPass(sectors[i]);
    skid_SetMaterialState();
    skid_ResetStats();
    for (uint32_t i = 0; i < n; i++)
        _DrawSectorSkids(sectors[i]);
    skid_RestoreMaterialState();
    // The terrain's translucent triangles go before the objects.
    mesh3d_EndXLucent();
    mesh3d_BeginXLucent();
    for (uint32_t i = 0; i < n; i++)
        world_DrawObjectsInSector(sectors[i]);
    for (uint32_t i = 0; i < n; i++)
    {
        world_DrawWaterfallsInSector(sectors[i]);
        world_DrawObjectsInSector2ndPass(sectors[i]);
        _DrawSectorPuddles(sectors[i]);
    }
    spark_SetMaterialState();
    for (uint32_t i = 0; i < n; i++)
    {
        world_DrawSparksInSector(sectors[i]);
        world_DrawObjectSparksInSector(sectors[i]);
    }
    spark_RestoreMaterialState();
    waterfall_DrawWaterfallMist();
    mesh3d_SetWhiteSat(meshWhite);
    waterfall_SetWhiteSat(fallWhite);
}
