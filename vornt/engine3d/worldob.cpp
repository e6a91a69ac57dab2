// World objects: their list and pool, the per-frame work and drawing, and what is attached to them.
//
// World objects: the list, the dynamic pool, adding and deleting, the per-frame work walk, drawing, tracking
// spheres, tripwires, the object sound emitters and the lights attached from an object's mesh.
#include "vornt/engine3d/worldob.h"

#include "vornt/base/blkalloc.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/sound/sound.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

#include <cstddef>

// Keeps the world's objects in one linked list, runs their work and physics, draws them, and
// manages the lights attached from their meshes. Adding an object places its tracking sphere in
// the sectors and takes light records from a fixed pool; deleting it undoes both. Sectors join the
// two sides: objects and lights both register spheres there, and drawing gathers the lights found
// in the sectors an object touches. For lights to match the poses,
// worldob_TransformAllObjectLights has to run after objects move and before they are drawn. Two
// statics carry state between functions: the walk's next object and the object whose tripwires are
// firing.
LinkRoot_t Worldob_List;
WorldObTripwireFcn_t Worldob_pTripwireCallbackFcn;
WorldLtCreationFcn_t WorldLt_pCreationCallbackFcn;
LinkRoot_t Worldlt_FreeList;
int WorldOb_bDrawCollision;
void* WorldOb_pWorldCollToDraw;

// The default target of Worldob_pfnPrint, so callers can print without testing the pointer for
// NULL.
static void _PrintNothing(const char*, ...) {}
void (*Worldob_pfnPrint)(const char* format, ...) = _PrintNothing;

static BlockAlloc_t* Worldob_pDynamicPool;
static Xfm_t Worldob_FaceXfm;          // turns a facing object toward the viewer
static Xfm_t Worldob_FlipXfm;          // a y flip
static WorldOb_t* Worldob_pTripwireOb; // the object whose tripwires are being fired
static WorldOb_t* Worldob_pWalkNext;   // the work walk's next object, moved on when it is deleted
static WorldLight_t* Worldlt_pPool;    // the light pool's records

int worldob_ModuleInit(void)
{
    // _PushFacing rewrites only rows 0 and 2 of this transform, so the vertical axis and the zero
    // translation set here must stay untouched.
    xfm_Identity(&Worldob_FaceXfm);
    Worldob_FaceXfm.type = 2;
    xfm_BuildFlipY(&Worldob_FlipXfm);
    Worldob_pTripwireCallbackFcn = NULL;
    Worldob_pTripwireOb = NULL;
    Worldob_pWalkNext = NULL;
    WorldOb_bDrawCollision = 0;
    WorldOb_pWorldCollToDraw = NULL;
    linklist_InitRoot(&Worldob_List, offsetof(WorldOb_t, Link));
    return 1;
}

// Re-rooting the list forgets whatever was on it without deleting anything, so worldob_Free
// belongs before a repeated call.
void worldob_InitSystem(void)
{
    linklist_InitRoot(&Worldob_List, offsetof(WorldOb_t, Link));
    Worldob_pWalkNext = NULL;
    Worldob_pDynamicPool = InitBlockAlloc(WORLDOB_DYNAMIC_SIZE, WORLDOB_DYNAMIC_COUNT, 0);
}

// The pool's blocks are 304 bytes while a WorldOb_t takes 268, which leaves 36 bytes for data that
// follows the object. worldob_Init still has to run on an object placed in the block.
void* worldob_DynamicAlloc(void)
{
    return Worldob_pDynamicPool ? AllocBlock(Worldob_pDynamicPool) : NULL;
}

// The block is not unlisted here. An object that was added must go through worldob_Delete first,
// or Worldob_List would keep pointing into a freed block.
void worldob_DynamicFree(void* record)
{
    if (Worldob_pDynamicPool)
        FreeBlock(Worldob_pDynamicPool, record);
}

// Overwrites the list link and the light list without releasing anything, so it must not be used
// on an object that is still listed or still has lights.
WorldOb_t* worldob_Init(WorldOb_t* ob)
{
    ob->nFlags = 0;
    ob->nUserId = 0;
    ob->nUserArg2 = 0;
    ob->nUserArg = 0;
    ob->pMesh = NULL;
    ob->pUserObject = NULL;
    ob->pMotion = NULL;
    ob->pCollisionData = NULL;
    ob->pWorldColl = NULL;
    linklist_InitRoot(&ob->LightList, offsetof(WorldLight_t, Link));
    ob->SensedLight = ARGBf_t{};
    ob->SensorPos = Vec3_t{{0.0f, 0.0f, 0.0f}};
    ob->SensorDir = Vec3_t{{0.0f, 1.0f, 0.0f}};
    orient_ZeroRotAndPos(&ob->Orient);
    ob->fScale = 1.0f;
    ob->ModelBoundCenter = Vec3_t{{0.0f, 0.0f, 0.0f}};
    ob->fModelBoundRadius = 0.0f;
    tws_Init(&ob->Tws, ob, TWS_TYPE_OBJECT);
    // One less than the current frame, so the once-per-frame test in worldob_Draw does not reject
    // an object created and drawn in the same frame. At counter 0 this wraps to the largest value,
    // which still differs.
    ob->nGameFrameDrawn = Gameloop_nFrameCounter - 1;
    ob->Link.pPrevLink = ob->Link.pNextLink = NULL;
    linklist_InitRoot(&ob->SparkClusterList, 0);
    ob->pWorkFcn = NULL;
    ob->pDrawFcn = NULL;
    ob->pInstance = NULL;
    ob->pWindCookie = NULL;
    return ob;
}

WorldOb_t* worldob_InitMesh(WorldOb_t* ob, Mesh3d_t* mesh)
{
    worldob_Init(ob);
    ob->pMesh = mesh;
    if (mesh)
        worldob_InitBoundsFromMesh(ob, mesh);
    return ob;
}

// The bound stays in model space and unscaled. worldob_UpdateTrackingWorldSphere applies fScale,
// so a change of scale needs a new tracking update but not another call here.
void worldob_InitBoundsFromMesh(WorldOb_t* ob, const Mesh3d_t* mesh)
{
    ob->ModelBoundCenter = mesh->Bound.BoundCenter;
    ob->fModelBoundRadius = mesh->Bound.fBoundRadius;
}

// An object added without a mesh has nothing to attach and is added all the same, so it counts as success.
int worldob_Add(WorldOb_t* ob, WorldSector_t* sector)
{
    linklist_AddTail(&Worldob_List, ob);
    // Has to be set before the tracking update, which reads it as the sector the object comes from
    // when it fires tripwires.
    if (sector)
        ob->Tws.pCenterSector = sector;
    worldob_UpdateTrackingWorldSphere(ob, 1);
    if (!ob->pMesh)
        return 1;
    // On 0 the object is already listed and keeps the lights attached so far, so the caller still
    // has to delete it.
    return worldob_AttachLightsFromMesh(ob, ob->pMesh);
}

void worldob_Delete(WorldOb_t* ob)
{
    // Collision that carries game data is deleted through syscoll_Delete with that data; otherwise
    // the world collision is deleted directly.
    if (WorldColl_t* wc = ob->pWorldColl)
    {
        if (wc->pGameData)
            syscoll_Delete((SysColl_t*)wc->pGameData);
        else
            worldcoll_Delete(wc);
        ob->pWorldColl = NULL;
    }
    tws_DeleteIntersectListFromTws(&ob->Tws);
    // Must come before the removal, because the successor is read through ob's own link.
    if (ob == Worldob_pWalkNext)
        Worldob_pWalkNext = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob);
    linklist_Remove(&Worldob_List, ob);
    // The mesh pointer decides whether lights are returned to the pool, so it must still be set
    // when an object with mesh lights is deleted.
    if (ob->pMesh)
        worldob_DeleteLights(ob);
}

void worldob_Free(void)
{
    // The head is fetched afresh on each pass because worldob_Delete has just unlinked the
    // previous one.
    while (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List))
        worldob_Delete(ob);
}

// The next object is kept where worldob_Delete can move it on, so a work function may delete its own object
// or the one after it.
void worldob_CallAllWorkFcns(int ticks)
{
    WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List);
    while (ob)
    {
        // Chosen before the work function runs. An object that the last listed object's work
        // function adds at the tail therefore waits for the next walk.
        Worldob_pWalkNext = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob);
        if (!(ob->nFlags & (WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_NO_WORK)))
        {
            if (ob->pWorkFcn)
                ob->pWorkFcn(ob);
            // The flags are read again after the work function, so one that sets AT_REST or
            // NO_BODY stops the simulation in this same pass. An object moved by its work function
            // alone gets no sphere update here.
            if (!(ob->nFlags & (WORLDOB_FLAG_NO_BODY | WORLDOB_FLAG_AT_REST)) && ob->pMotion)
            {
                motion_Simulate(ob->pMotion, ticks);
                worldob_UpdateTrackingWorldSphere(ob, 0);
            }
        }
        ob = Worldob_pWalkNext;
    }
    Worldob_pWalkNext = NULL;
}

// The world position of a model-space point of ob, scaled by its scale.
static Vec3_t _ModelToWorld(const WorldOb_t* ob, const Vec3_t* m, float s)
{
    Vec3_t w = ob->Orient.Pos;
    // The rows of Rot are the model axes in world space. With s = 2 and m = (1, 0, 0) the result
    // is Pos plus twice row 0; Pos itself is not scaled.
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            w.p[k] += s * m->p[r] * ob->Orient.Rot.m[r][k];
    return w;
}

// ---- Drawing ----

void worldob_BuildObjectLighting(WorldOb_t* ob)
{
    worldob_BuildLightList(ob);
    // Sampled at the x and z of the tracking sphere's centre, which differs from Orient.Pos when
    // the model bound is off-centre.
    if (ob->Tws.pCenterSector)
        world_BuildObjectAmbientAndCelestials(ob->Tws.pCenterSector, ob->Tws.CurrentWorldPos.p[0],
                                              ob->Tws.CurrentWorldPos.p[2], 0);
    else
        mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 1.0f);
}

void worldob_Draw(WorldOb_t* ob)
{
    const uint32_t f = ob->nFlags;
    // A hidden object with a light sensor gets past this test because worldob_DrawObject is what
    // refreshes its SensedLight. A second call in the same frame also skips the wave animation and
    // the sound work.
    if ((f & WORLDOB_FLAG_INACTIVE) || ((f & WORLDOB_FLAG_NO_DRAW) && !(f & WORLDOB_FLAG_LIGHT_SENSOR)) ||
        ob->nGameFrameDrawn == Gameloop_nFrameCounter)
        return;
    ob->nGameFrameDrawn = Gameloop_nFrameCounter;
    if (ob->pInstance && ob->pInstance->pWaveGen)
        wavegen_AnimateOb((struct WaveGen_s*)ob->pInstance->pWaveGen, ob);
    // Object lighting overwrites the ambient light and adds lights, so the ambient state is saved
    // and a light frame opened first. Both are undone after drawing, so that the next object does
    // not inherit them.
    Mesh3dAmbient_t ambient;
    mesh3d_GetAmbientLightState(&ambient);
    const uint32_t frame = mesh3d_StartLightFrame();
    worldob_BuildObjectLighting(ob);
    worldob_DrawObject(ob);
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
    if (ob->pInstance && ob->pInstance->pObjectSound)
        obsound_WorkObjectSoundEmitters(ob);
}

// Pushes the turn about the vertical axis that faces the model's +z toward the viewer; 0 when the viewer is
// straight above or below (nothing pushed).
static int _PushFacing(void)
{
    // Row 3 of the stack top's inverse is the viewer's position in model space, so pose and scale
    // must already be pushed. A viewer at x = 3, z = 4 gives d = 5, c = 0.8 and s = 0.6, and row 2
    // becomes (0.6, 0, 0.8), the direction to the viewer.
    const float vx = Xfm_pStackTop->inv[3][0], vz = Xfm_pStackTop->inv[3][2];
    const float d = xmath_sqrt(vx * vx + vz * vz);
    if (d == 0.0f)
        return 0;
    const float c = vz / d, s = vx / d;
    Xfm_t* x = &Worldob_FaceXfm;
    x->fwd[0][0] = c, x->fwd[0][1] = 0.0f, x->fwd[0][2] = -s;
    x->fwd[2][0] = s, x->fwd[2][1] = 0.0f, x->fwd[2][2] = c;
    // The inverse of a pure rotation is its transpose, so the sines only change sign.
    x->inv[0][0] = c, x->inv[0][1] = 0.0f, x->inv[0][2] = s;
    x->inv[2][0] = -s, x->inv[2][1] = 0.0f, x->inv[2][2] = c;
    xfm_Push(x);
    return 1;
}

// The light renders of ob's lights, faded by the light at the light when they ask for it.
static void _DrawLightRenders(WorldOb_t* ob)
{
    for (WorldLight_t* l = (WorldLight_t*)linklist_GetHead(&ob->LightList); l;
         l = (WorldLight_t*)linklist_GetNext(&ob->LightList, l))
    {
        LightRender_t* render = l->Light.pLightRender;
        if (!(l->nDefFlags & WORLDLT_DEF_HAS_RENDER) || !render)
            continue;
        // The shared render record is altered just for this draw. Without the restore below, the
        // fade would be multiplied in again on every draw.
        const float alpha = render->fAlpha;
        if (render->nFlags & WORLD_LIGHT_RENDER_SAMPLED)
        {
            float sample[4];
            mesh3d_LightSensorPoint(&l->MeshspacePos, sample);
            // The sensor stores blue first, hence the reversed indices for red, green and blue.
            const float level = gutil_RgbToIntensity(sample[2], sample[1], sample[0]);
            // Brighter surroundings fade the render. With level 0.5, factor 1, intensity 1 and
            // alpha 0.8 it is drawn at 0.4; a factor of 0 ignores the sampled light.
            render->fAlpha =
                (1.0f - level * render->fLightSampleFactor) * l->Light.fIntensity * render->fAlpha;
        }
        light_Draw(&l->Light);
        render->fAlpha = alpha;
    }
}

// Pose and optional scale stay on the transform stack until the end and are counted in pushed. The
// facing turn is popped separately and earlier, so each path has to pop it exactly once when
// _PushFacing returned 1.
void worldob_DrawObject(WorldOb_t* ob)
{
    Xfm_t pose, scale;
    int pushed = 1;
    xfm_Push(orient_BuildXfm(&pose, &ob->Orient));
    if (ob->fScale != 1.0f)
    {
        xfm_Push(xfm_BuildScale1(&scale, ob->fScale));
        pushed++;
    }
    const int facing = (ob->nFlags & WORLDOB_FLAG_FACE_VIEWER) ? _PushFacing() : 0;
    // Runs with the facing turn still pushed and before the NO_DRAW test, so hidden objects are
    // sensed too.
    if (ob->nFlags & WORLDOB_FLAG_LIGHT_SENSOR)
        mesh3d_LightSensor(&ob->SensorPos, &ob->SensorDir, &ob->SensedLight.b, 0);
    if (!(ob->nFlags & WORLDOB_FLAG_NO_DRAW))
    {
        // A draw function replaces only the mesh; glow cards and light renders still follow it.
        if (ob->pDrawFcn)
            ob->pDrawFcn(ob);
        else if (ob->pMesh)
            mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1,
                               (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
        // Popped here so that glow cards and light renders use the object's own pose, not the turn
        // toward the viewer.
        if (facing)
            xfm_Pop();
        if (!(ob->nFlags & WORLDOB_FLAG_NO_GLOW_CARDS) && ob->pMesh && ob->pMesh->nGlowCardArrayCount)
            light_RenderGlowCards(ob->pMesh->pGlowCardArray, (int)ob->pMesh->nGlowCardArrayCount);
        if (ob->nFlags & WORLDOB_FLAG_LIGHT_RENDERS)
            _DrawLightRenders(ob);
    }
    else if (facing)
        xfm_Pop();
    xfm_PopN(pushed);
}

int obsound_WorkObjectSoundEmitters(WorldOb_t* ob)
{
    const ObjectSoundEmitters_t* sound =
        ob->pInstance ? (const ObjectSoundEmitters_t*)ob->pInstance->pObjectSound : NULL;
    if (!sound || !sound->nEmitters || !sound->pEmitters)
        return 0;
    SoundEmitter_t* emitters = sound->pEmitters;
    // The scale is passed as 1, so emitter offsets follow the object's rotation and position but
    // not its fScale.
    for (int i = 0; i < sound->nEmitters; i++)
        emitters[i].Position_WS = _ModelToWorld(ob, &emitters[i].Position_LS, 1.0f);
    sound_WorkEmitters(emitters, sound->nEmitters);
    return sound->nEmitters;
}

// Adapts the handler to the signature world_CallTripwires takes; the handler's answer is dropped.
static void _FireTripwire(WorldConnection_t* connection, int direction)
{
    worldob_TripwireCallback(connection, direction);
}

int worldob_UpdateTrackingWorldSphere(WorldOb_t* ob, int force)
{
    ob->Tws.CurrentWorldPos = _ModelToWorld(ob, &ob->ModelBoundCenter, ob->fScale);
    ob->Tws.fCurrentRadius = ob->fScale * ob->fModelBoundRadius;
    // Read before the update, which may change the centre sector; the tripwires need both ends of
    // the move.
    WorldSector_t* old = ob->Tws.pCenterSector;
    if (force)
        tws_Update(&ob->Tws);
    else
        tws_UpdateIfModified(&ob->Tws);
    if (ob->nFlags & WORLDOB_FLAG_TRIPWIRES)
    {
        // The connection callback receives no object, so worldob_TripwireCallback takes it from
        // this static, which must be set first.
        Worldob_pTripwireOb = ob;
        world_CallTripwires(old, ob->Tws.pCenterSector, _FireTripwire);
    }
    return (int)ob->Tws.IntersectList.nCount;
}

// Unlike the tracking update, this fires without testing WORLDOB_FLAG_TRIPWIRES and leaves the
// object's sphere alone.
void worldob_CallTripwires(WorldOb_t* ob, WorldSector_t* from, WorldSector_t* to)
{
    Worldob_pTripwireOb = ob;
    world_CallTripwires(from, to, _FireTripwire);
}

int worldob_TripwireCallback(WorldConnection_t* connection, int direction)
{
    if (!Worldob_pTripwireCallbackFcn)
        return 0;
    return Worldob_pTripwireCallbackFcn(Worldob_pTripwireOb, connection, direction);
}

// If several lights share an id, the one attached first is returned.
WorldLight_t* worldob_FindLightId(WorldOb_t* ob, uint32_t id)
{
    for (WorldLight_t* l = (WorldLight_t*)linklist_GetHead(&ob->LightList); l;
         l = (WorldLight_t*)linklist_GetNext(&ob->LightList, l))
        if (l->Light.nId == id)
            return l;
    return NULL;
}

int worldob_AttachLightsFromMesh(WorldOb_t* ob, Mesh3d_t* mesh)
{
    for (uint32_t i = 0; i < mesh->nLtCount; i++)
    {
        Mesh3dLightDef_t* def = &mesh->pLt[i];
        // A definition no light is made from is not attached: its record would hold what the pool left.
        if (!light_MakesMeshLight(def))
            continue;
        WorldLight_t* light = worldlt_GetLightFromFreePool();
        // The pool is shared by all objects. If five usable definitions meet two free records, two
        // lights stay attached and the result is 0; worldob_Delete returns them later.
        if (!light)
        {
            Worldob_pfnPrint("Not enough memory for World Object lights.\n");
            return 0;
        }
        worldlt_Init(light, ob);
        light->nDefFlags = def->nFlags;
        light_InitFromMeshLightDef(mesh, &light->Light, def);
        // Marks the object so that worldob_DrawObject walks the light list only when some light
        // has a render.
        if (def->nFlags & WORLDLT_DEF_HAS_RENDER)
            ob->nFlags |= WORLDOB_FLAG_LIGHT_RENDERS;
        light->MeshspacePos = def->MeshspacePos;
        light->MeshspaceDir = def->MeshspaceDir;
        // Added to the flags that light_InitFromMeshLightDef left, so this has to follow that
        // call.
        light->Light.nFlags |= worldlt_LightFlagsOfDef(def->nFlags);
        // The light is filled in but not yet listed, so worldob_FindLightId cannot find it from
        // inside the callback.
        if (WorldLt_pCreationCallbackFcn)
            WorldLt_pCreationCallbackFcn(light, mesh, def);
        linklist_AddTail(&ob->LightList, light);
    }
    return 1;
}

void worldob_DeleteLights(WorldOb_t* ob)
{
    // Each light leaves the object's list first, because the free list reuses the same link.
    while (WorldLight_t* l = (WorldLight_t*)linklist_RemoveHead(&ob->LightList))
        worldlt_ReturnLightToFreePool(l);
}

// Goes from each sector the object touches to the lights registered there, so a light is offered
// once for every sector the two share. There is no distance test here.
void worldob_BuildLightList(WorldOb_t* ob)
{
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(&ob->Tws.IntersectList); r;
         r = (TwsIntersect_t*)linklist_GetNext(&ob->Tws.IntersectList, r))
    {
        LinkRoot_t* lights = &r->pSector->pSectorCache->aIntersectList[TWS_TYPE_LIGHT];
        for (TwsIntersect_t* li = (TwsIntersect_t*)linklist_GetHead(lights); li;
             li = (TwsIntersect_t*)linklist_GetNext(lights, li))
        {
            WorldLight_t* light = (WorldLight_t*)li->pTws->pOwner;
            // An object's own light skips it unless the definition asks otherwise. The owner may
            // be the terrain mesh, so it is only compared and not used as an object.
            if (light->pOwner == ob && !(light->nDefFlags & WORLDLT_DEF_LIGHTS_OWNER))
                continue;
            mesh3d_AddLight(&light->Light);
        }
    }
}

void worldob_TransformAllObjectLights(void)
{
    for (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List); ob;
         ob = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob))
    {
        // The lights of an inactive object keep their last position and their place in the
        // sectors, so they can still light other objects.
        if (ob->nFlags & WORLDOB_FLAG_INACTIVE)
            continue;
        for (WorldLight_t* l = (WorldLight_t*)linklist_GetHead(&ob->LightList); l;
             l = (WorldLight_t*)linklist_GetNext(&ob->LightList, l))
        {
            if (l->nDefFlags & WORLDLT_DEF_AT_OBJECT)
                l->Light.WorldSpacePos = ob->Orient.Pos;
            else
                l->Light.WorldSpacePos = _ModelToWorld(ob, &l->MeshspacePos, ob->fScale);
            if (l->Light.nType == LIGHT_TYPE_SPOT)
            {
                // Transforming the direction as a point and then subtracting the position leaves
                // the rotation alone. With Pos (10, 0, 0) and a rotated direction (0, 0, 1), the
                // point (10, 0, 1) comes back to (0, 0, 1). Scale 1 keeps the length.
                Vec3_t d = _ModelToWorld(ob, &l->MeshspaceDir, 1.0f);
                for (int k = 0; k < 3; k++)
                    d.p[k] -= ob->Orient.Pos.p[k];
                l->Light.WorldSpaceDir = d;
            }
            worldlt_UpdateTWS(l);
        }
    }
}

// ---- World lights ----

int worldlt_ModuleInit(void)
{
    WorldLt_pCreationCallbackFcn = NULL;
    return 1;
}

void worldlt_InitSystem(void)
{
    // 200 records of 276 bytes, 55200 in all.
    const unsigned size = WORLDLT_POOL_COUNT * sizeof(WorldLight_t);
    Worldlt_pPool = (WorldLight_t*)sysmem_fSafeAlloc(size);
    Worldob_pfnPrint("Allocated %i bytes for World Light pool.\n", (int)size);
    worldlt_Free();
}

// Releases no memory; it puts every record back on the free list. Objects must have given up their
// lights before this, since a light still attached would have its link overwritten.
void worldlt_Free(void)
{
    linklist_InitRoot(&Worldlt_FreeList, offsetof(WorldLight_t, Link));
    if (Worldlt_pPool)
        linklist_InitPool(&Worldlt_FreeList, Worldlt_pPool, sizeof(WorldLight_t), WORLDLT_POOL_COUNT);
}

WorldLight_t* worldlt_GetLightFromFreePool(void)
{
    return (WorldLight_t*)linklist_RemoveHead(&Worldlt_FreeList);
}

// The sphere leaves the sectors first, or worldob_BuildLightList could still reach a free record
// through them. The caller must already have taken the light off its owner's list.
void worldlt_ReturnLightToFreePool(WorldLight_t* light)
{
    worldlt_DeleteLightFromWorld(light);
    linklist_AddHead(&Worldlt_FreeList, light);
}

// Sets only the owner and the sphere. The sphere's back pointer is how worldob_BuildLightList gets
// from a sector entry to the light.
void worldlt_Init(WorldLight_t* light, void* owner)
{
    light->pOwner = owner;
    tws_Init(&light->Tws, light, TWS_TYPE_LIGHT);
}

void worldlt_DeleteLightFromWorld(WorldLight_t* light)
{
    tws_DeleteIntersectListFromTws(&light->Tws);
}

// Definition flags 0x24 give 0x12, no incidence plus fill; bits outside the three tested add
// nothing.
uint8_t worldlt_LightFlagsOfDef(unsigned defFlags)
{
    uint8_t flags = 0;
    if (defFlags & WORLDLT_DEF_LIGHT_FLAG_2)
        flags |= LIGHT_FLAG_NO_INCIDENCE;
    if (defFlags & WORLDLT_DEF_LIGHT_FLAG_4)
        flags |= LIGHT_FLAG_DARK;
    if (defFlags & WORLDLT_DEF_LIGHT_FLAG_0x10)
        flags |= LIGHT_FLAG_FILL;
    return flags;
}

// The radius is taken as it stands, without the owner's fScale. The position must be set before
// the call.
int worldlt_UpdateTWS(WorldLight_t* light)
{
    light->Tws.CurrentWorldPos = light->Light.WorldSpacePos;
    light->Tws.fCurrentRadius = light->Light.fWorldSpaceRadius;
    return tws_UpdateIfModified(&light->Tws);
}
