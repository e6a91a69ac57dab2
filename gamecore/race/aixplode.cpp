// Computer-truck explosions: the flying parts' pool, their launch, drawing and end.
#include "gamecore/race/aixplode.h"

#include "gamecore/physics/physics.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/obstruct.h"
#include "vornt/base/blkalloc.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sound.h"

#include <cstddef>

// clang-format off
AixplodePartInfo_t aixplode_PartsInfo[AIXPLODE_NUM_PART_INFO] = {
    {"GPFANBLADE0", nullptr, 0x5A1C0001u}, // a fan blade
    {"GPCOGSMALL0", nullptr, 0x5A1C0002u}, // cog wheels
    {"GPCOGLARGE0", nullptr, 0x5A1C0003u},
    {"GPCOGTWIN_0", nullptr, 0x5A1C0004u},
    {"GPFLYWHEEL0", nullptr, 0x5A1C0005u}, // a flywheel
    {"GPSHOCKFRT0", nullptr, 0x5A1C0006u}, // shock absorbers
    {"GPSHOCKREA0", nullptr, 0x5A1C0007u},
    {"GPSHOCKSPR0", nullptr, 0x5A1C0008u},
    {"GPMUFFLER_0", nullptr, 0x5A1C0009u}, // a muffler
};
// clang-format on
const float aixplode_numPartInfo = (float)AIXPLODE_NUM_PART_INFO;
// Null if the pool could not be made; aixplode_GetAPart then refuses every request, so no part is
// thrown.
BlockAlloc_t* aixplode_partsBlock;
LinkRoot_t aixplode_activeParts;
// Index into aixplode_PartsInfo of the next mesh to throw. It advances after a successful throw
// and carries over between calls: four parts thrown from index 7 use meshes 7, 8, 0 and 1.
static int Aixplode_nNextPart;

// The layouts are copied here because aixplode_emittersInit reads the run-time table, so this must
// run before any truck's emitters are set up. Each block's world object and obstruction record are
// made once and then reused for every part that later occupies the block.
void aixplode_Reset(void)
{
    aixplode_CopyLayouts();
    linklist_InitRoot(&aixplode_activeParts, offsetof(AixplodePart_t, Link));
    aixplode_partsBlock = InitBlockAlloc(sizeof(AixplodePart_t), AIXPLODE_NUM_PARTS, 1);
    for (int i = 0; aixplode_partsBlock && i < AIXPLODE_NUM_PARTS; i++)
    {
        AixplodePart_t* p = (AixplodePart_t*)blkalloc_GetLinkFromIndex(aixplode_partsBlock, i);
        if (!p)
            break;
        worldob_Init(&p->Wob);
        p->pObstruct =
            obstruct_Create(&p->Wob, AIXPLODE_PART_MASS, AIXPLODE_PART_GRAVITY, AIXPLODE_PART_OBSTRUCT_TYPE);
        p->Wob.pUserObject = p->pObstruct;
    }
    // A mesh left null here makes aixplode_GetAPart return null, which ends the throw that asked
    // for it.
    for (AixplodePartInfo_t& info : aixplode_PartsInfo)
        info.pMesh = (Mesh3d_t*)obsys_Load(info.pszName);
    Aixplode_nNextPart = 0;
}

// Takes a live part out of the world and the live list (its block stays the caller's).
static void _Unlist(AixplodePart_t* p)
{
    // The collision entry is reached through the world object, so it is deleted first and its
    // pointer cleared before the object itself leaves the world.
    if (p->Wob.pWorldColl)
        syscoll_Delete((SysColl_t*)p->Wob.pWorldColl->pGameData);
    p->Wob.pWorldColl = nullptr;
    worldob_Delete(&p->Wob);
    linklist_Remove(&aixplode_activeParts, p);
}

// Scans the whole live list for the smallest birth frame. On a tie the part nearer the head wins;
// an empty list gives null.
static AixplodePart_t* _Oldest(void)
{
    AixplodePart_t* oldest = nullptr;
    for (AixplodePart_t* p = (AixplodePart_t*)linklist_GetHead(&aixplode_activeParts); p;
         p = (AixplodePart_t*)linklist_GetNext(&aixplode_activeParts, p))
        if (!oldest || p->nBirthFrame < oldest->nBirthFrame)
            oldest = p;
    return oldest;
}

AixplodePart_t* aixplode_GetAPart(Mesh3d_t* mesh, const Vec3_t* vel, const Vec3_t* angVel, const Vec3_t* pos)
{
    if (!mesh || !aixplode_partsBlock)
        return nullptr;
    AixplodePart_t* p = (AixplodePart_t*)AllocBlock(aixplode_partsBlock);
    if (!p)
    {
        p = _Oldest();
        if (!p)
            return nullptr;
        _Unlist(p);
    }
    WorldOb_t* ob = &p->Wob;
    // The body and obstruction pointers are carried across worldob_InitMesh, so the block keeps
    // what aixplode_Reset attached to it.
    Motion_t* body = ob->pMotion;
    void* user = ob->pUserObject;
    worldob_InitMesh(ob, mesh);
    ob->pMotion = body;
    ob->pUserObject = user;
    orient_ZeroRot(&ob->Orient);
    ob->Orient.Pos = *pos;
    ob->fScale = AIXPLODE_PART_SCALE;
    // Marks the part as last drawn in the previous frame, so it does not count as already drawn in
    // this one.
    ob->nGameFrameDrawn = Gameloop_nFrameCounter - 1;
    ob->pDrawFcn = PartDraw;
    vec3_Set(&ob->SensorDir, 0.0f, 1.0f, 0.0f);
    worldob_UpdateTrackingWorldSphere(ob, 1);
    // On failure the block goes straight back to the pool. It is not yet in the live list, or was
    // already taken out of it, so nothing needs unlinking.
    if (!p->pObstruct || !gamecoll_BuildCollisionObjectFromId(ob, GAMECOLL_ID_PARTS, 1))
    {
        FreeBlock(aixplode_partsBlock, p);
        return nullptr;
    }
    obstruct_SetPhysicsInfo(ob, AIXPLODE_PART_MASS, AIXPLODE_PART_GRAVITY, AIXPLODE_PART_OBSTRUCT_TYPE);
    if (ob->pMotion)
        motion_SetInitialConditions(ob->pMotion, vel, angVel);
    p->nBirthFrame = (int32_t)Gameloop_nFrameCounter;
    linklist_AddTail(&aixplode_activeParts, p);
    return p;
}

int aixplode_SpewParts(int count, Racer_t* racer)
{
    if (!racer || !racer->pCar || !racer->pWorldOb || AIXPLODE_NUM_PART_INFO == 0)
        return 0;
    // Only the upper end is clipped; a zero or negative count skips the loop and returns 0.
    count = count > AIXPLODE_NUM_PARTS ? AIXPLODE_NUM_PARTS : count;
    const Vec3_t* v = &racer->pCar->Body.LinearVelocity_WS;
    // Parts keep 95% of the truck's horizontal velocity and gain 120 upward: a truck moving at
    // (100, 0, -40) throws them at (95, 120, -38).
    const Vec3_t vel = {{v->p[0] * 0.95f, v->p[1] + 120.0f, v->p[2] * 0.95f}};
    const Vec3_t spin = {{4.0f, 20.0f, 3.0f}};
    int thrown = 0;
    for (; thrown < count; thrown++)
    {
        const AixplodePartInfo_t* info = &aixplode_PartsInfo[Aixplode_nNextPart];
        AixplodePart_t* p = aixplode_GetAPart(info->pMesh, &vel, &spin, &racer->pWorldOb->Orient.Pos);
        if (!p)
            break;
        // The category is a global that applies to the sound_PlayEZ call below, so the defaults
        // are restored straight afterwards.
        sound_PlayEZ_SysvolCategory = 6;
        sound_PlayEZ(info->nSoundId, 255, 128, 240, 1, nullptr);
        sound_SetEZToDefaults();
        // The part joins the sector at the truck's centre, where it starts. The obstruction set-up
        // that follows works on an object already in the world.
        worldob_Add(&p->Wob, racer->pWorldOb->Tws.pCenterSector);
        obstruct_SetWorkInfo(&p->Wob);
        obstruct_SetParent(&p->Wob, racer->pWorldOb);
        p->nBirthFrame = (int32_t)Gameloop_nFrameCounter;
        Aixplode_nNextPart = (Aixplode_nNextPart + 1) % AIXPLODE_NUM_PART_INFO;
    }
    return thrown;
}

void aixplode_Work(void)
{
    AixplodePart_t* p = (AixplodePart_t*)linklist_GetHead(&aixplode_activeParts);
    while (p)
    {
        // The successor is read first, because _Unlist takes p out of the list and its block is
        // then freed.
        AixplodePart_t* next = (AixplodePart_t*)linklist_GetNext(&aixplode_activeParts, p);
        // The test is strict: a part aged 1060 frames stays, one aged 1061 goes.
        if ((int32_t)Gameloop_nFrameCounter - p->nBirthFrame > AIXPLODE_PART_LIFE)
        {
            _Unlist(p);
            FreeBlock(aixplode_partsBlock, p);
        }
        p = next;
    }
}

float aixplode_PartLevel(const AixplodePart_t* part)
{
    const int age = (int32_t)Gameloop_nFrameCounter - part->nBirthFrame;
    if (age <= AIXPLODE_FADE_FRAME)
        return 1.0f;
    // Linear over the last 60 frames: age 1030 gives 1 - 30/60 = 0.5, and age 1060 gives 0.
    const float level =
        1.0f - (float)(age - AIXPLODE_FADE_FRAME) / (float)(AIXPLODE_PART_LIFE - AIXPLODE_FADE_FRAME);
    return level > 0.0f ? level : 0.0f;
}

void PartDraw(WorldOb_t* ob)
{
    // Steps back from the embedded world object to its part, so this draw function may only be set
    // on the Wob of an AixplodePart_t.
    const AixplodePart_t* p = (const AixplodePart_t*)((const char*)ob - offsetof(AixplodePart_t, Wob));
    const float level = aixplode_PartLevel(p);
    if (level < 1.0f)
        mesh3d_SetAmbientEffects(level);
    mesh3d_DrawWithLod(ob->pMesh, 0xF, 1, ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER);
    // The dimming is this part's alone.
    if (level < 1.0f)
        mesh3d_SetAmbientEffects(1.0f);
}

int aixplode_CountParts(void)
{
    return (int)aixplode_activeParts.nCount;
}
