// Object activation, which converts the track's movable objects between their forms as the viewer moves.
//
// Object activation: viewer reports, the per-frame conversion pass, sector changes of live objects and the
// standard conversions between instance, immediate and dynamic forms.
#include "vornt/engine3d/actsys.h"

#include "vornt/base/blkalloc.h"
#include "vornt/base/sysmem.h"

#include <cstddef>
#include <cstring>

// One entry for each world sector, at the same index as in World_pSectors; _Activate relies on
// this when it turns a sector pointer into an index.
ActsysSector_t* actsys_SectList;
uint32_t actsys_nSectors;
// Number of the current frame. A sector whose nKey equals it has been reported in this frame, and
// one whose nKey is one less was last reported in the frame before.
uint32_t actsys_SectorKey;
// Borrowed from the caller of actsys_ModuleInit, not copied, so the table must outlive the
// module's use.
const WobTableEntry_t* actsys_WobTable;
int actsys_numWobTableEntries;
BlockAlloc_t* actsys_dynamicIMMD;

static void _PrintNothing(const char*, ...) {}
// Called without a NULL check, so a replacement must be a real function.
void (*Actsys_pfnPrint)(const char* format, ...) = _PrintNothing;

static LinkRoot_t Actsys_ConvList;   // dynamic records leaving range, through ConvLink
static LinkRoot_t Actsys_ActiveLast; // sectors active at the key before
static LinkRoot_t Actsys_ActiveThis; // sectors active at this key

// clang-format off
static const struct { uint16_t nInstance; uint32_t nWorldob; } Actsys_aFlagMap[] = {
    // instance  world object
    { 0x0001,    WORLDOB_FLAG_NO_DRAW },
    { 0x0002,    WORLDOB_FLAG_FACE_VIEWER },
    { 0x0020,    WORLDOB_FLAG_INSTANCE_MARK },
    { 0x0800,    WORLDOB_FLAG_NO_WORK },
    { 0x1000,    WORLDOB_FLAG_NO_WORK },
    { 0x2000,    0x8000 },
    { 0x0400,    WORLDOB_FLAG_ACTIVATION },
};
// clang-format on

int actsys_ModuleInit(int sectorCount, const WobTableEntry_t* wobTable, int wobTableEntries)
{
    actsys_WobTable = wobTable;
    actsys_numWobTableEntries = wobTableEntries;
    actsys_nSectors = 0;
    actsys_SectList = NULL;
    if (sectorCount > 0)
    {
        actsys_SectList = (ActsysSector_t*)sysmem_fSafeAlloc((unsigned)sectorCount * sizeof(ActsysSector_t));
        if (!actsys_SectList)
            return 0;
        actsys_nSectors = (uint32_t)sectorCount;
        memset(actsys_SectList, 0, (unsigned)sectorCount * sizeof(ActsysSector_t));
        for (int i = 0; i < sectorCount; i++)
        {
            // Both lists run through the same Link field, so a record can be in only one of them
            // at a time. The conversion list uses ConvLink, which lets a dynamic record be on it
            // and in its sector's list together.
            linklist_InitRoot(&actsys_SectList[i].DynamicList, offsetof(ActsysHeader_t, Link));
            linklist_InitRoot(&actsys_SectList[i].InstanceList, offsetof(ActsysHeader_t, Link));
        }
    }
    linklist_InitRoot(&Actsys_ConvList, offsetof(ActsysDynamic_t, ConvLink));
    linklist_InitRoot(&Actsys_ActiveLast, offsetof(ActsysSector_t, Link));
    linklist_InitRoot(&Actsys_ActiveThis, offsetof(ActsysSector_t, Link));
    // Starting at 2 keeps the zeroed nKey of a fresh sector from counting as this frame or the one
    // before; with 1, _Activate would try to unlink such a sector from a list it was never on.
    actsys_SectorKey = 2;
    actsys_dynamicIMMD = InitBlockAlloc(ACTSYS_RECORD_SIZE, ACTSYS_IMMEDIATE_COUNT, 1);
    return actsys_dynamicIMMD ? 1 : 0;
}

// The sector state of an index, or NULL when the index names none.
static ActsysSector_t* _Sector(int index)
{
    // An index of -1, the mark of a record in no sector, gives NULL here, and without a table
    // actsys_nSectors is 0, so no index passes.
    return index >= 0 && (uint32_t)index < actsys_nSectors ? &actsys_SectList[index] : NULL;
}

// The table row of a record, or NULL when its type has none.
static const WobTableEntry_t* _Row(const ActsysHeader_t* h)
{
    return actsys_WobTable && h->nType >= 0 && h->nType < actsys_numWobTableEntries
               ? &actsys_WobTable[h->nType]
               : NULL;
}

// The class mask is shifted as a signed word, so classes 4-7 match the higher bits as well.
static int _Matches(const ActsysHeader_t* h, const ActsysSector_t* s)
{
    // The top three bits are the class. 0x2000 shifts to 1 and matches viewer bit 0; 0x8000 shifts
    // to -4, which matches bit 2 and all bits above it; class 0 matches nothing.
    return (((int)(int16_t)h->nActivation >> 13) & s->nCurBits) != 0;
}

// The state flag mirrors list membership, so joining twice is harmless and the record is never
// linked twice.
static void _JoinConversion(ActsysDynamic_t* d)
{
    if (!(d->Head.nState & ACTSYS_ON_CONVERSION_LIST))
    {
        d->Head.nState |= ACTSYS_ON_CONVERSION_LIST;
        linklist_AddTail(&Actsys_ConvList, d);
    }
}

static void _LeaveConversion(ActsysDynamic_t* d)
{
    if (d->Head.nState & ACTSYS_ON_CONVERSION_LIST)
    {
        d->Head.nState &= (uint16_t)~ACTSYS_ON_CONVERSION_LIST;
        linklist_Remove(&Actsys_ConvList, d);
    }
}

// Files the record in the instance list whatever its state, so it must not be in dynamic form:
// actsys_Remove would then look for it in the other list. An index that names no sector leaves it
// unlisted with nSector -1.
int actsys_Add(void* record, int sectorIndex)
{
    ActsysHeader_t* h = (ActsysHeader_t*)record;
    ActsysSector_t* s = _Sector(sectorIndex);
    h->nSector = (int16_t)(s ? sectorIndex : -1);
    if (s)
        linklist_AddTail(&s->InstanceList, h);
    return 0;
}

// The form decides which list the record is unlinked from, so nState and nSector must still
// describe where it is. The record itself is not freed.
int actsys_Remove(void* record)
{
    ActsysHeader_t* h = (ActsysHeader_t*)record;
    ActsysSector_t* s = _Sector(h->nSector);
    if ((h->nState & ACTSYS_STATE_MASK) == ACTSYS_STATE_DYNAMIC)
    {
        if (s)
            linklist_Remove(&s->DynamicList, h);
        _LeaveConversion((ActsysDynamic_t*)h);
    }
    else if (s)
        linklist_Remove(&s->InstanceList, h);
    return 0;
}

void actsys_InstanceSectorChange(void* record, int newSector)
{
    ActsysDynamic_t* d = (ActsysDynamic_t*)record;
    if ((d->Head.nState & ACTSYS_STATE_MASK) != ACTSYS_STATE_DYNAMIC)
        return;
    ActsysSector_t* old = _Sector(d->Head.nSector);
    ActsysSector_t* s = _Sector(newSector);
    if (!s && !old)
        return;
    if (old)
        linklist_Remove(&old->DynamicList, d);
    if (!s)
    {
        // A record that has just left all sectors gets no delay, while one already queued keeps
        // the countdown it has.
        if (!(d->Head.nState & ACTSYS_ON_CONVERSION_LIST))
            d->nCountdown = ACTSYS_NO_COUNTDOWN;
        _JoinConversion(d);
        d->Head.nSector = -1;
        return;
    }
    linklist_AddTail(&s->DynamicList, d);
    // True when the sector was reported neither in this frame nor in the one before: at key 10, an
    // nKey of 8 queues the record and 9 does not. Sectors at 9 are still on Actsys_ActiveLast,
    // where actsys_Work deals with their records.
    if (s->nKey + 1 < actsys_SectorKey)
        _JoinConversion(d);
    d->Head.nSector = (int16_t)newSector;
}

// Must come before the frame's viewer reports, with one actsys_Work for each key. _Activate counts
// on that pass having moved the sectors of the previous key to Actsys_ActiveLast.
void actsys_PerFrameStart(void)
{
    actsys_SectorKey++;
}

static void _Activate(WorldSector_t* sector, uint16_t bits, int viewer)
{
    ActsysSector_t* r = _Sector((int)(sector - World_pSectors));
    if (!r)
        return;
    // The first report at this key moves the sector between the active lists and starts its bits
    // afresh; later reports, from other viewers or display lists, only add bits.
    if (r->nKey != actsys_SectorKey)
    {
        r->nPrevBits = r->nCurBits;
        r->nCurBits = 0;
        r->nViewerBits = 0;
        if (r->nKey == actsys_SectorKey - 1)
            linklist_Remove(&Actsys_ActiveLast, r);
        linklist_AddTail(&Actsys_ActiveThis, r);
        r->nKey = actsys_SectorKey;
    }
    r->nCurBits |= bits;
    if (viewer)
        r->nViewerBits |= bits;
}

// Activates the viewer's own sector and those on its first display list, but only the viewer's own
// sector gets the bits in nViewerBits as well.
void actsys_ViewerInSector(WorldSector_t* sector, uint16_t bits)
{
    if (!sector)
        return;
    _Activate(sector, bits, 1);
    const WorldSectorList_t* list = &sector->display[0];
    for (uint32_t i = 0; i < list->nCount; i++)
        _Activate(list->ppSectors[i], bits, 0);
}

// Step 1 for one active sector. The instance list is walked once over the records it held at the start, so
// records whose conversion failed wait for the next pass instead of being met again in this one.
static void _ConvertIn(ActsysSector_t* s)
{
    for (ActsysDynamic_t* d = (ActsysDynamic_t*)linklist_GetHead(&s->DynamicList); d;
         d = (ActsysDynamic_t*)linklist_GetNext(&s->DynamicList, d))
    {
        if (_Matches(&d->Head, s))
            _LeaveConversion(d);
        else
            _JoinConversion(d);
    }
    LinkRoot_t pending;
    linklist_InitRoot(&pending, offsetof(ActsysHeader_t, Link));
    linklist_AppendList(&pending, &s->InstanceList);
    while (ActsysImmd_t* immd = (ActsysImmd_t*)linklist_RemoveHead(&pending))
    {
        const WobTableEntry_t* row = _Row(&immd->Head);
        ActsysDynamic_t* d = NULL;
        if (_Matches(&immd->Head, s) && row && row->pImmdToDwobFcn)
        {
            // Read before the call because a successful conversion may free the immediate record,
            // as actsys_immdToDWOBFunc does. A conversion that returns NULL must leave the record
            // intact, since it goes back into the instance list below.
            const int16_t sector = immd->Head.nSector;
            d = row->pImmdToDwobFcn(immd);
            if (d)
            {
                d->nCountdown = ACTSYS_NO_COUNTDOWN;
                d->Head.nSector = sector;
                linklist_AddTail(&s->DynamicList, d);
                continue;
            }
            Actsys_pfnPrint("actsys_Work: immdToDwobFunc returned NULL!  Postponing conversion...\r\n");
        }
        linklist_AddTail(&s->InstanceList, immd);
    }
}

// Step 3 for one record taken off the conversion list; back onto the list means added to next.
static void _ConvertOut(ActsysDynamic_t* d, LinkRoot_t* next)
{
    // A countdown of 2 waits through two passes and the record is converted in the third. The list
    // flag stays set meanwhile, because the record moves straight to next.
    if (d->nCountdown > 0 && d->nCountdown != ACTSYS_NO_COUNTDOWN)
    {
        d->nCountdown--;
        linklist_AddTail(next, d);
        return;
    }
    d->Head.nState &= (uint16_t)~ACTSYS_ON_CONVERSION_LIST;
    ActsysSector_t* s = _Sector(d->Head.nSector);
    const WobTableEntry_t* row = _Row(&d->Head);
    // Without a release function the record takes the ordinary way back to immediate form.
    if ((d->Head.nActivation & ACTSYS_RELEASE_PATH) && row && row->pReleaseFcn)
    {
        // Unlinked first because the release function may dispose of the record. A result of 0
        // means it was not released, so it returns to both lists.
        if (s)
            linklist_Remove(&s->DynamicList, d);
        if (!row->pReleaseFcn(d, 0))
        {
            if (s)
                linklist_AddTail(&s->DynamicList, d);
            d->Head.nState |= ACTSYS_ON_CONVERSION_LIST;
            linklist_AddTail(next, d);
        }
        return;
    }
    if (!s)
    {
        Actsys_pfnPrint(
            "actsys_Work: No sector to put intermediate object into!  Postponing conversion...\r\n");
        return;
    }
    linklist_Remove(&s->DynamicList, d);
    // Copied because the conversion may free d. When it returns NULL with a countdown of 0 or
    // more, d must still be valid, as it is linked again below.
    const int16_t sector = d->Head.nSector;
    const int16_t countdown = d->nCountdown;
    ActsysImmd_t* immd = row && row->pDwobToImmdFcn ? row->pDwobToImmdFcn(d) : NULL;
    if (immd)
    {
        immd->Head.nSector = sector;
        linklist_AddTail(&s->InstanceList, immd);
    }
    else if (countdown >= 0)
    {
        d->Head.nState |= ACTSYS_ON_CONVERSION_LIST;
        // Goes to the head so that it is tried before the other waiting records in the next pass.
        linklist_AddHead(next, d);
        linklist_AddTail(&s->DynamicList, d);
    }
}

// Runs once a frame after the viewer reports. Active sectors come first, so that a record back in
// range leaves the conversion list before the last step would convert it.
void actsys_Work(void)
{
    for (ActsysSector_t* s = (ActsysSector_t*)linklist_GetHead(&Actsys_ActiveThis); s;
         s = (ActsysSector_t*)linklist_GetNext(&Actsys_ActiveThis, s))
        _ConvertIn(s);
    // _Activate has already taken out the sectors reported again, so those left here have just
    // gone out of range and all their dynamic records are queued.
    for (ActsysSector_t* s = (ActsysSector_t*)linklist_GetHead(&Actsys_ActiveLast); s;
         s = (ActsysSector_t*)linklist_GetNext(&Actsys_ActiveLast, s))
        for (ActsysDynamic_t* d = (ActsysDynamic_t*)linklist_GetHead(&s->DynamicList); d;
             d = (ActsysDynamic_t*)linklist_GetNext(&s->DynamicList, d))
            _JoinConversion(d);
    // Records that stay or come back wait for the next pass, so a release or conversion that keeps failing
    // cannot hold this pass.
    LinkRoot_t pending;
    linklist_InitRoot(&pending, offsetof(ActsysDynamic_t, ConvLink));
    linklist_AppendList(&pending, &Actsys_ConvList);
    LinkRoot_t next;
    linklist_InitRoot(&next, offsetof(ActsysDynamic_t, ConvLink));
    while (ActsysDynamic_t* d = (ActsysDynamic_t*)linklist_RemoveHead(&pending))
        _ConvertOut(d, &next);
    linklist_AppendList(&Actsys_ConvList, &next);
    // Drops the sectors left over from the previous key without unlinking them one by one. Their
    // nKey is now too old for _Activate to try to remove them from this list.
    linklist_InitRoot(&Actsys_ActiveLast, offsetof(ActsysSector_t, Link));
    linklist_AppendList(&Actsys_ActiveLast, &Actsys_ActiveThis);
}

ActsysImmd_t* actsys_instToImmdFunc(WorldInstance_t* instance)
{
    ActsysImmd_t* immd = (ActsysImmd_t*)actsys_DynamicAllocIMMD();
    if (!immd)
        return NULL;
    immd->Head.nState = ACTSYS_STATE_IMMEDIATE;
    immd->Head.pInstance = instance;
    // Cut to 16 bits: an id of 0x8000 turns negative, and _Row then finds no table row for the
    // record.
    immd->Head.nType = (int16_t)instance->id;
    immd->Head.nActivation = instance->args2;
    // In no sector until actsys_Add files it.
    immd->Head.nSector = -1;
    Orient_t o;
    orient_BuildRotYXZ(&o, instance->angle_y, instance->angle_x, instance->angle_z);
    immd->Rot = o.Rot;
    return immd;
}

ActsysDynamic_t* actsys_immdToDWOBFunc(ActsysImmd_t* immd)
{
    ActsysDynamic_t* d = (ActsysDynamic_t*)worldob_DynamicAlloc();
    if (!d)
        return NULL;
    WorldInstance_t* instance = immd->Head.pInstance;
    d->Head.pInstance = instance;
    // No rotation is built from the instance's angles, because the record's own matrix, copied
    // next, may hold a turn the object made while it was dynamic.
    actsys_StdWOBInit(&d->Wob, instance, 0);
    d->Wob.Orient.Rot = immd->Rot;
    d->Head.nState = ACTSYS_STATE_DYNAMIC;
    d->Head.nType = immd->Head.nType;
    d->Head.nActivation = immd->Head.nActivation;
    d->Head.nSector = immd->Head.nSector;
    d->nCountdown = ACTSYS_NO_COUNTDOWN;
    const uint32_t managed = d->Wob.nFlags & WORLDOB_FLAG_ACTIVATION;
    // The flag is off only during worldob_Add and then restored; linking the record into its
    // sector's dynamic list is left to _ConvertIn.
    d->Wob.nFlags &= ~WORLDOB_FLAG_ACTIVATION;
    worldob_Add(&d->Wob, NULL);
    d->Wob.nFlags |= managed;
    actsys_DynamicFreeIMMD(immd);
    return d;
}

// Allocates before it touches d, so a NULL result leaves the dynamic record as it was.
ActsysImmd_t* actsys_dwobToImmdFunc(ActsysDynamic_t* d)
{
    ActsysImmd_t* immd = (ActsysImmd_t*)actsys_DynamicAllocIMMD();
    if (!immd)
        return NULL;
    immd->Head.nState = ACTSYS_STATE_IMMEDIATE;
    immd->Head.pInstance = d->Head.pInstance;
    immd->Head.nType = d->Head.nType;
    immd->Head.nActivation = d->Head.nActivation;
    immd->Head.nSector = d->Head.nSector;
    immd->Rot = d->Wob.Orient.Rot;
    // The immediate record takes over only the rotation, so the position is kept in the instance,
    // where actsys_StdWOBInit reads it on the next conversion. Other values, such as the scale,
    // start again from the instance.
    if (d->Head.pInstance)
        d->Head.pInstance->pos = d->Wob.Orient.Pos;
    worldob_Delete(&d->Wob);
    worldob_DynamicFree(d);
    return immd;
}

// With buildRotation 0 the caller must set the rotation itself, as actsys_immdToDWOBFunc does.
void actsys_StdWOBInit(WorldOb_t* ob, WorldInstance_t* instance, int buildRotation)
{
    worldob_InitMesh(ob, instance->mesh);
    ob->Orient.Pos = instance->pos;
    if (buildRotation)
        orient_BuildRotYXZ(&ob->Orient, instance->angle_y, instance->angle_x, instance->angle_z);
    ob->fScale = instance->scale;
    ob->nFlags = actsys_ConvertInstanceFlagsToWorldobFlags(instance->flags);
    ob->nUserId = instance->id;
    ob->nUserArg = instance->args;
    ob->nUserArg2 = instance->args2;
    ob->pInstance = instance;
    // An id beyond the table leaves the work and draw functions as worldob_InitMesh set them.
    if (actsys_WobTable && instance->id < (uint32_t)actsys_numWobTableEntries)
    {
        ob->pWorkFcn = actsys_WobTable[instance->id].pWorkFcn;
        ob->pDrawFcn = actsys_WobTable[instance->id].pDrawFcn;
    }
}

// Starts from WORLDOB_FLAG_NO_BODY and adds the flag of each matching row: 0x0003 adds NO_DRAW and
// FACE_VIEWER, 0x1800 adds NO_WORK once, and bits without a row, such as 0x0004, are dropped.
uint32_t actsys_ConvertInstanceFlagsToWorldobFlags(uint32_t flags)
{
    uint32_t out = WORLDOB_FLAG_NO_BODY;
    for (const auto& row : Actsys_aFlagMap)
        if (flags & row.nInstance)
            out |= row.nWorldob;
    return out;
}

// Gives NULL while there is no pool, so callers must check the result.
void* actsys_DynamicAllocIMMD(void)
{
    return actsys_dynamicIMMD ? AllocBlock(actsys_dynamicIMMD) : NULL;
}

// The record must come from actsys_DynamicAllocIMMD and be off every list, since nothing is
// unlinked here.
void actsys_DynamicFreeIMMD(void* record)
{
    if (actsys_dynamicIMMD)
        FreeBlock(actsys_dynamicIMMD, record);
}
