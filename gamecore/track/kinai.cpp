// Kinematic figures in the world: records, set-ups, conversions, steps and drawing.
//
// Kinematic figures in the world: figure records, the meander and non-animal set-ups, the activation
// conversions, and each figure's step and drawing through the engine's kin meshes.
#include "gamecore/track/kinai.h"

#include "vornt/base/xfm.h"

#include <cstring>

static KinAIInstance_t Kinai_aFigures[KINAI_MAX_FIGURES];
static KinAIInstance_t* Kinai_pCurrent;
static uint32_t Kinai_nTicks; // the module's clock: figure steps run since the attach

void kinai_Reset(void)
{
    memset(Kinai_aFigures, 0, sizeof Kinai_aFigures);
    Kinai_pCurrent = NULL;
    Kinai_nTicks = 0;
}

void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance)
{
    (void)ob, (void)instance;
}

KinAIInstance_t* kinai_GetCurrent(void)
{
    return Kinai_pCurrent;
}

int kinai_CountFigures(void)
{
    int n = 0;
    for (const KinAIInstance_t& f : Kinai_aFigures)
        n += f.bUsed;
    return n;
}

// A value in [0, 1) from the figure's own generator.
static float _Unit(KinInstance_t* kin)
{
    return (float)(kin_Random(kin) & 0xFFFF) / 65536.0f;
}

static void _SetupMeanderMode(KinAIInstance_t* f)
{
    f->nSide = 0;
    f->fOffset = _Unit(&f->Kin) * 0.5f + (f->nSide > 0 ? 0.5f : 0.0f);
    f->nState = 2;
    f->fSpeed = KINAI_MEANDER_SPEED;
    f->nStartTime = Kinai_nTicks;
    f->nPhase = 1;
    f->nSubState = 0;
    if (f->pPathSector)
        f->Guide = paths_GetFrontEdgeGuidePoint(f->pPathSector, f->fOffset);
}

static void _SetupNonAnimalMode(KinAIInstance_t* f)
{
    if (f->Kin.pModel->nKind != KINAI_KIND_NON_ANIMAL)
        return;
    for (int slot = 1; slot < KIN_NUM_SLOTS - 1; slot++)
        if (slot != 5)
            kin_SetAutoAttach(&f->Kin, slot, 1);
    kin_set_scale(&f->Kin, 0, 1.0f);
}

// The figure's world object: the model's mesh placed and turned like the instance, in the world, drawn by
// the figure.
static ActsysDynamic_t* _AllocWorldObject(KinAIInstance_t* f, WorldInstance_t* instance,
                                          const ActsysImmd_t* immediate)
{
    ActsysDynamic_t* d = (ActsysDynamic_t*)worldob_DynamicAlloc();
    if (!d)
        return NULL;
    WorldOb_t* ob = &d->Wob;
    worldob_InitMesh(ob, f->Kin.pModel->pMesh);
    ob->Orient.Pos = {{0.0f, 3.0f, 150.0f}};
    if (instance)
        ob->Orient.Pos = instance->pos;
    if (immediate)
        ob->Orient.Rot = immediate->Rot;
    else if (instance)
        orient_BuildRotYXZ(&ob->Orient, instance->angle_y, 0, 0);
    if (instance)
    {
        ob->fScale = instance->scale;
        ob->nUserId = (uint16_t)instance->id;
        ob->nUserArg = instance->args;
        ob->nUserArg2 = instance->args2;
        ob->pInstance = instance;
    }
    ob->nFlags = WORLDOB_FLAG_NO_BODY;
    worldob_Add(ob, NULL);
    ob->pDrawFcn = KinDrawHack;
    ob->pUserObject = f;
    d->Head.pInstance = instance;
    d->nCountdown = ACTSYS_NO_COUNTDOWN;
    return d;
}

KinAIInstance_t* kinai_alloc_ai_instance_real(const void* modelRef, WorldInstance_t* instance,
                                              ActsysImmd_t* immediate)
{
    KinModel_t* model = kin_FindModel(modelRef);
    if (!model || !model->pMesh)
        return NULL;
    KinAIInstance_t* f = NULL;
    for (KinAIInstance_t& r : Kinai_aFigures)
        if (!r.bUsed)
        {
            f = &r;
            break;
        }
    if (!f)
        return NULL;
    memset(f, 0, sizeof *f);
    // Figures are seen only near the viewer and touch nothing the race steps: each draws its chances from a
    // generator of its own, seeded by its placement.
    const uint32_t seed = instance ? (uint32_t)(instance - World_pInstances) * 2654435761u + 1u : 1u;
    kin_InitInstance(&f->Kin, model, seed);
    f->pDynamic = _AllocWorldObject(f, instance, immediate);
    if (!f->pDynamic)
        return NULL;
    f->bUsed = 1;
    model->nLive++;
    const uint32_t args = instance ? instance->args : 0;
    f->nPath = (args >> 4) & 15;
    if (instance)
    {
        const float point[2] = {instance->pos.p[0], instance->pos.p[2]};
        PathSector_t* sector = NULL;
        paths_GetPathSectorFromWorldPos(&sector, point, NULL, (int)f->nPath);
        f->pPathSector = sector;
    }
    f->anMode[0] = f->anMode[1] = (uint16_t)((args >> 12) & 7);
    const float scale = instance ? instance->scale : 1.0f;
    f->fInvScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    switch (args & 15)
    {
        case KINAI_MODE_MEANDER:
            _SetupMeanderMode(f);
            kin_attach_anim(&f->Kin, model->nAnims ? model->pAnims[0].nId : 0, 0, 1);
            kin_set_scale(&f->Kin, 0, 1.0f);
            break;
        case KINAI_MODE_NON_ANIMAL:
            _SetupNonAnimalMode(f);
            break;
        default:
            break;
    }
    for (int i = 0; i < KINAI_POSE_ARRAYS; i++)
    {
        memset(&f->aPoseRot[i], 0, sizeof f->aPoseRot[i]);
        f->aPoseRot[i].m[0][0] = f->aPoseRot[i].m[1][1] = f->aPoseRot[i].m[2][2] = 1.0f;
        f->aPosePos[i] = {{0.0f, 0.0f, 0.0f}};
    }
    Kinai_pCurrent = f;
    return f;
}

void kinai_ReleaseAIInstance(KinAIInstance_t* f)
{
    if (!f || !f->bUsed)
        return;
    kin_release_all_anims(&f->Kin);
    if (f->pDynamic)
    {
        worldob_Delete(&f->pDynamic->Wob);
        worldob_DynamicFree(f->pDynamic);
    }
    KinModel_t* model = (KinModel_t*)f->Kin.pModel;
    if (model && model->nLive)
        model->nLive--;
    if (Kinai_pCurrent == f)
        Kinai_pCurrent = NULL;
    memset(f, 0, sizeof *f);
}

ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate)
{
    WorldInstance_t* instance = immediate ? immediate->Head.pInstance : NULL;
    if (!instance)
        return NULL;
    KinAIInstance_t* f = kinai_alloc_ai_instance_real(instance->mesh, instance, immediate);
    if (!f)
        return NULL;
    ActsysDynamic_t* d = f->pDynamic;
    d->Head.nState = ACTSYS_STATE_DYNAMIC;
    d->Head.nType = immediate->Head.nType;
    d->Head.nActivation = immediate->Head.nActivation;
    d->Head.nSector = immediate->Head.nSector;
    d->Wob.nFlags |= WORLDOB_FLAG_ACTIVATION;
    actsys_DynamicFreeIMMD(immediate);
    return d;
}

ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* d)
{
    KinAIInstance_t* f = d ? (KinAIInstance_t*)d->Wob.pUserObject : NULL;
    if (!f || f < Kinai_aFigures || f >= Kinai_aFigures + KINAI_MAX_FIGURES || f->pDynamic != d)
        return NULL;
    // The standard conversion writes the pose back and takes the world object away; the figure keeps
    // everything when it cannot.
    ActsysImmd_t* immd = actsys_dwobToImmdFunc(d);
    if (!immd)
        return NULL;
    f->pDynamic = NULL;
    kinai_ReleaseAIInstance(f);
    return immd;
}

void KinWorkHack(KinInstance_t* kin, int lod)
{
    (void)lod; // every level shares the joints; only the instructions differ
    Kinai_nTicks++;
    kin_AutoAttach(kin);
    kin_render_frames(kin);
    kin_advance_frames(kin);
}

// The root every figure's joints hang from: turned half about Y and raised to the figure's base.
static const Xfmlite_t Kinai_Base = {
    {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, KIN_BASE_HEIGHT, 0.0f}}};

static void _OrientFromXfmlite(Orient_t* o, const Xfmlite_t* m)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            o->Rot.m[r][c] = m->m[r][c];
    for (int c = 0; c < 3; c++)
        o->Pos.p[c] = m->m[3][c];
}

void KinDrawHack(WorldOb_t* ob)
{
    KinAIInstance_t* f = (KinAIInstance_t*)ob->pUserObject;
    if (!Xfm_pStackTop || !f || !f->bUsed || !f->Kin.pModel || !ob->pMesh)
        return;
    const KinModel_t* model = f->Kin.pModel;
    int level = 0;
    Mesh3d_t* mesh = mesh3d_DetermineLod(ob->pMesh, &level);
    if (!mesh)
        return;
    if (level < 0)
        level = 0;
    if ((uint32_t)level >= model->nLevels)
        level = (int)model->nLevels - 1;
    KinWorkHack(&f->Kin, level);
    // The engine looks a group's part up among one record per group of the mesh.
    if (mesh->nGrpCount > MESH3D_MAX_KIN_GROUPS)
        return;
    static Mesh3dKinPart_t s_aParts[MESH3D_MAX_KIN_GROUPS];
    static Mesh3dKinPart_t* s_apParts[MESH3D_MAX_KIN_GROUPS + 1];
    memset(s_aParts, 0, sizeof s_aParts);
    for (int g = 0; g < MESH3D_MAX_KIN_GROUPS; g++)
    {
        s_aParts[g].nGroupIndex = -1;
        s_apParts[g + 1] = &s_aParts[g];
    }
    s_apParts[0] = s_aParts;
    xfmlite_InitStack();
    xfmlite_Push(&Kinai_Base);
    int parts = 0;
    const KinInstr_t* instr = model->apInstr[level];
    for (uint32_t i = 0; i < model->anInstr[level]; i++)
    {
        if (instr[i].nOp == KIN_INSTR_POP)
        {
            xfmlite_Pop();
            continue;
        }
        if (!xfmlite_Push(&f->Kin.aJoint[instr[i].nJoint]))
            continue;
        if (parts < MESH3D_MAX_KIN_GROUPS)
        {
            s_aParts[parts].nGroupIndex = instr[i].nGroup;
            _OrientFromXfmlite(&s_aParts[parts].Orient, xfmlite_GetStackTop());
            parts++;
        }
    }
    xfmlite_Pop();
    temp3d_DrawKinShared(mesh, MESH3D_ALL_PLANES, 0, NULL, s_apParts);
}
