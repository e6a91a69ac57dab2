// Frame-animated objects' loading, list, frame state and commands.
//
// Frame-animated objects: loading the animation data of each level of detail, the list of animated objects,
// the frame state and its setters, and the tripwire commands.
#include "gamecore/track/genanim.h"

#include "platform/sys/le.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/sound/sound.h"

#include <cstring>

// Turns the animation objects that belong to a mesh's levels of detail into GenAnimInfo_t records,
// chained from the top level downward through pLower. genanim_GAList ties a placed instance to the
// head of its chain, so an instance that changes between immediate and dynamic form, or is set up
// again, finds the same record and frame. The record travels with the object in pUserObject or in
// the immediate record's pInfo. genanim_Work then advances the frame, while the setters and the
// tripwire commands change the same fields. genanim_Reset empties the list and must run before a
// new set of instances is loaded.
GenAnimJoint_t genanim_JOI[GENANIM_MAX_GROUPS];
GenAnimListEntry_t genanim_GAList[GENANIM_MAX_OBJECTS];
int genanim_numGAInfo;

// The depth of the level of detail being loaded, -1 outside a load.
static int Genanim_nLoadDepth = -1;

int genanim_ModuleInit(void)
{
    genanim_Reset();
    return 1;
}

// Only the list and the load depth are cleared; the records' memory is not released here. Entries
// are matched by instance address, so one left over from an earlier set could hand its old record
// to a new instance at the same address.
void genanim_Reset(void)
{
    memset(genanim_GAList, 0, sizeof genanim_GAList);
    genanim_numGAInfo = 0;
    Genanim_nLoadDepth = -1;
}

// ---- Loading ----

// The index of the mesh's group with this id, or -1.
static int _GroupIndexOfId(const Mesh3d_t* mesh, uint32_t id)
{
    // When several groups share an id, the first one wins.
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
        if (mesh->pGrp[g].nID == id)
            return (int)g;
    return -1;
}

// 1 when some track of the record animates the group with this id.
static int _HasTrackFor(const GenAnimInfo_t* info, uint32_t id)
{
    for (uint32_t t = 0; t < info->nTracks; t++)
        if (info->pTracks[t].nGroupId == id)
            return 1;
    return 0;
}

// A key is 28 bytes in the data: two signed 16-bit frame numbers, then six 32-bit floats. The
// floats are fetched as integers and copied bitwise, which keeps the byte order right and avoids
// unaligned float reads.
static void _ReadKey(GenAnimKey_t* key, const uint8_t* p)
{
    key->nFirst = (int16_t)le_Get16(p);
    key->nLast = (int16_t)le_Get16(p + 2);
    for (int i = 0; i < 6; i++)
    {
        const uint32_t w = le_Get32(p + 4 + 4 * i);
        memcpy(&key->af[i], &w, 4);
    }
}

// The unit quaternion of angles about X, Y, Z (16-bit units): the identity turned about X, then Z, then Y.
static void _AnglesToQuat(Quat_t* q, float ax, float ay, float az)
{
    // The axes stand in turning order X, Z, Y, and the angles below are reordered to match. Change
    // one array and the other must follow, because turns about different axes do not commute.
    static const float s_axes[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    const float angles[3] = {ax, az, ay};
    q->p[0] = q->p[1] = q->p[2] = 0.0f;
    q->p[3] = 1.0f;
    for (int i = 0; i < 3; i++)
    {
        // The rotator holds an axis and, in its fourth place, the angle in radians, so it is not
        // itself a unit quaternion.
        Quat_t rotator = {{s_axes[i][0], s_axes[i][1], s_axes[i][2], angles[i] / XMATH_RADIANS_TO_ANGLE}};
        quat_RotateQuat(q, &rotator);
    }
    quat_Unit(q);
}

// Rotation keys' angles become quaternions; the last key closes the loop with the first key's angles.
static void _ConvertRotationKeys(GenAnimTrack_t* track)
{
    if (!track->nRotKeys)
        return;
    // The first key is copied before the loop because the pass with k = 0 overwrites its angles
    // with a quaternion, and the last key still needs them.
    const GenAnimKey_t first = track->pRotKeys[0];
    for (uint32_t k = 0; k < track->nRotKeys; k++)
    {
        GenAnimKey_t* key = &track->pRotKeys[k];
        // The last key keeps its own frame numbers, but its own angles are dropped in favour of
        // the first key's. With keys A, B, C the result is A, B, A; a single key simply converts
        // itself.
        const GenAnimKey_t* angles = k + 1 == track->nRotKeys ? &first : key;
        Quat_t q;
        _AnglesToQuat(&q, angles->af[0], angles->af[1], angles->af[2]);
        memcpy(key->af, q.p, sizeof q.p);
        // The quaternion fills af[0] to af[3]; the two floats left over are cleared so that no raw
        // key data stays behind it.
        key->af[4] = key->af[5] = 0.0f;
    }
}

// Binds the mesh's glow cards and the instance's object sound emitters whose ids some track animates.
static void _Bind(GenAnimInfo_t* info, Mesh3d_t* mesh, WorldInstance_t* instance)
{
    for (uint32_t c = 0; c < mesh->nGlowCardArrayCount; c++)
    {
        LightGlowCard_t* card = &mesh->pGlowCardArray[c];
        const int g = _GroupIndexOfId(mesh, card->nId);
        // A card is bound only when its id names a group of this mesh and a track moves that
        // group; a card on an unanimated group is left alone.
        if (g < 0 || !_HasTrackFor(info, card->nId))
            continue;
        GenAnimGlowBinding_t* b = &info->pGlow[info->nGlowBindings++];
        b->nGroup = g;
        // Position and direction are copied as they stand at load, while pCard still points into
        // the mesh's own array, so the mesh must outlive the record.
        b->Pos = card->Position_MS;
        b->Dir = card->UnitDirection_MS;
        b->pCard = card;
    }
    const ObjectSoundEmitters_t* sounds =
        instance ? (const ObjectSoundEmitters_t*)instance->pObjectSound : NULL;
    // The emitters belong to the instance, not to the mesh, so the same emitter can be bound once
    // in the record of each level of detail.
    for (uint32_t e = 0; sounds && sounds->pEmitters && e < sounds->nEmitters; e++)
    {
        SoundEmitter_t* emitter = &sounds->pEmitters[e];
        const int g = _GroupIndexOfId(mesh, emitter->nId);
        if (g < 0 || !_HasTrackFor(info, emitter->nId))
            continue;
        GenAnimSoundBinding_t* b = &info->pSound[info->nSoundBindings++];
        b->nGroup = g;
        b->Pos = emitter->Position_LS;
        b->pEmitter = emitter;
    }
}

// Works in two passes. The first walks the entries and tracks, checks their sizes and counts the
// keys; the second fills one zeroed block holding the record, tracks, keys, glow bindings and
// sound bindings in that order. Nothing is allocated until the data has passed, so a refusal
// leaves nothing behind. The keys are copied, so the record does not point into data.
GenAnimInfo_t* genanim_ParseLevel(const void* data, unsigned size, Mesh3d_t* mesh, WorldInstance_t* instance)
{
    const uint8_t* p = (const uint8_t*)data;
    if (!p || !mesh || mesh->nGrpCount > GENANIM_MAX_GROUPS || size < 4)
        return NULL;
    GenAnimEntry_t entries[GENANIM_MAX_ENTRIES];
    uint32_t nEntries = 0;
    const uint32_t n = le_Get32(p);
    uint32_t off = 4;
    for (uint32_t i = 0; i < n; i++)
    {
        // off never exceeds size, so this unsigned difference cannot wrap. The checks below keep
        // that true by comparing a length with what remains before adding it.
        if (size - off < 8)
            return NULL;
        const int16_t kind = (int16_t)le_Get16(p + off);
        const int16_t entrySize = (int16_t)le_Get16(p + off + 2);
        // An entry holds at least its head and its group id, and ends inside the object.
        if (entrySize < 8 || (uint32_t)entrySize > size - off)
            return NULL;
        // Entries of other kinds are stepped over by their size and not kept, so they do not count
        // toward GENANIM_MAX_ENTRIES.
        if (kind >= 0 && kind <= GENANIM_MAX_KIND)
        {
            if (nEntries == GENANIM_MAX_ENTRIES)
                return NULL;
            entries[nEntries].nKind = kind;
            entries[nEntries].nSize = entrySize;
            entries[nEntries].nGroupId = le_Get32(p + off + 4);
            nEntries++;
        }
        off += (uint32_t)entrySize;
    }
    if (size - off < 4)
        return NULL;
    const uint32_t t = le_Get32(p + off);
    off += 4;
    const uint32_t tracksAt = off;
    uint64_t nKeys = 0;
    for (uint32_t i = 0; i < t; i++)
    {
        if (size - off < GENANIM_TRACK_HEAD_SIZE)
            return NULL;
        // The sum and the product below are formed in 64 bits; in 32 bits, huge counts could wrap
        // to a small size and pass the check.
        const uint64_t keys = (uint64_t)le_Get32(p + off) + le_Get32(p + off + 4);
        off += GENANIM_TRACK_HEAD_SIZE;
        if (keys * GENANIM_KEY_SIZE > size - off)
            return NULL;
        off += (uint32_t)(keys * GENANIM_KEY_SIZE);
        nKeys += keys;
    }
    const ObjectSoundEmitters_t* sounds =
        instance ? (const ObjectSoundEmitters_t*)instance->pObjectSound : NULL;
    const uint32_t nSounds = sounds && sounds->pEmitters ? sounds->nEmitters : 0;
    // Room for bindings is reserved for the worst case, one per glow card and one per emitter,
    // since _Bind adds at most one for each.
    const uint64_t bytes = sizeof(GenAnimInfo_t) + (uint64_t)t * sizeof(GenAnimTrack_t) +
                           nKeys * sizeof(GenAnimKey_t) +
                           (uint64_t)mesh->nGlowCardArrayCount * sizeof(GenAnimGlowBinding_t) +
                           (uint64_t)nSounds * sizeof(GenAnimSoundBinding_t);
    // The 64-bit total is tested before it is narrowed to unsigned for the allocation.
    if (bytes > sysmem_GetSize())
        return NULL;
    uint8_t* block = (uint8_t*)sysmem_fSafeAllocAndZero((unsigned)bytes);
    if (!block)
        return NULL;
    GenAnimInfo_t* info = (GenAnimInfo_t*)block;
    info->pTracks = (GenAnimTrack_t*)(block + sizeof(GenAnimInfo_t));
    GenAnimKey_t* keys = (GenAnimKey_t*)(info->pTracks + t);
    info->pGlow = (GenAnimGlowBinding_t*)(keys + nKeys);
    info->pSound = (GenAnimSoundBinding_t*)(info->pGlow + mesh->nGlowCardArrayCount);
    info->nEntries = nEntries;
    memcpy(info->aEntries, entries, nEntries * sizeof entries[0]);
    info->nTracks = t;
    // Back to the first track head. This pass needs no bounds checks because it follows the same
    // steps that the first one measured.
    off = tracksAt;
    for (uint32_t i = 0; i < t; i++)
    {
        GenAnimTrack_t* track = &info->pTracks[i];
        track->nPosKeys = le_Get32(p + off);
        track->nRotKeys = le_Get32(p + off + 4);
        track->nGroupId = le_Get32(p + off + 8);
        off += GENANIM_TRACK_HEAD_SIZE;
        track->pPosKeys = keys;
        track->pRotKeys = keys + track->nPosKeys;
        // keys runs on through the shared key array, so a track's position keys are followed
        // directly by its rotation keys, and those by the next track's keys.
        for (uint32_t k = 0; k < track->nPosKeys + track->nRotKeys; k++, off += GENANIM_KEY_SIZE)
            _ReadKey(keys++, p + off);
        _ConvertRotationKeys(track);
    }
    info->pMesh = mesh;
    info->nDrawFlag = 1;
    // Until told otherwise, a record plays from frame 0, the zeroed fFirst, up to the highest
    // frame allowed.
    info->nLoops = GENANIM_ENDLESS;
    info->fRate = 1.0f;
    info->fLast = GENANIM_FRAME_LIMIT - 1;
    _Bind(info, mesh, instance);
    return info;
}

// The animation object's name of a mesh's level of detail; 0 when the mesh's name is too short to carry one.
static int _LevelName(char out[12], const char* meshName, int depth)
{
    // Ten characters are needed because the one at index 9 is replaced by the level's letter;
    // anything past the eleventh is cut off. At any depth, "MDMTREE01H" becomes "XDATREE01"
    // followed by that depth's letter.
    const size_t n = strnlen(meshName, 11);
    if (n < 10)
        return 0;
    memcpy(out, meshName, n);
    out[n] = '\0';
    out[0] = 'X';
    out[2] = 'A';
    out[9] = GENANIM_LOD_LETTERS[depth];
    return 1;
}

// One level's record, or NULL when its animation object is missing or refused.
static GenAnimInfo_t* _LoadLevel(const char* meshName, Mesh3d_t* mesh, WorldInstance_t* instance)
{
    char name[12];
    if (Genanim_nLoadDepth >= (int)sizeof GENANIM_LOD_LETTERS - 1 ||
        !_LevelName(name, meshName, Genanim_nLoadDepth))
        return NULL;
    // An absent object is an ordinary case and passes without a message here; only data that was
    // loaded and then refused is reported.
    if (!obsys_ObjectExists(name))
        return NULL;
    const void* data = obsys_Load(name);
    const unsigned size = data ? obsys_GetObjectSize(name) : 0;
    GenAnimInfo_t* info = genanim_ParseLevel(data, size, mesh, instance);
    if (data && !info)
        dbgprint_Printf("\nWarning: GenAnim data %s refused!\n", name);
    return info;
}

// Follows the mesh's pLowerLodMesh chain and stops at the first level without a record. If three
// levels exist and only the first two have data, out leads to two linked records, the second mesh
// loses its lower level, and the result is 1. If the top level has none, the meshes stay untouched
// and the result is 0.
int genanim_LoadGenAnimData(const char* meshName, GenAnimInfo_t** out, Mesh3d_t* mesh,
                            WorldInstance_t* instance)
{
    *out = NULL;
    if (!meshName || !mesh)
        return 0;
    GenAnimInfo_t** link = out;
    Mesh3d_t* above = NULL;
    for (Mesh3d_t* level = mesh; level; level = level->pLowerLodMesh)
    {
        // The depth starts at -1, so the top level is loaded as depth 0. Both ways out of the loop
        // reach the line that sets it back, which the next load relies on.
        Genanim_nLoadDepth++;
        GenAnimInfo_t* info = _LoadLevel(meshName, level, instance);
        if (!info)
        {
            if (above)
            {
                dbgprint_Printf("\nWarning: GenAnim mesh %s is missing lower LOD '%c' XGA file!\n", meshName,
                                Genanim_nLoadDepth < (int)sizeof GENANIM_LOD_LETTERS - 1
                                    ? GENANIM_LOD_LETTERS[Genanim_nLoadDepth]
                                    : '?');
                dbgprint_Printf("\nDisabling lower LODs of previous mesh!\n");
                above->pLowerLodMesh = NULL; // never chosen again
            }
            break;
        }
        *link = info;
        link = &info->pLower;
        above = level;
    }
    Genanim_nLoadDepth = -1;
    return *out != NULL;
}

// ---- The list and the object type ----

static float _RateFromArgs(uint32_t args)
{
    // Bit 0 switches the animation on, and the 16 bits above it give the rate in hundredths of a
    // frame per step. Args of 201 give 100, a rate of 1.0; args of 200 have bit 0 clear and give
    // 0, which stands still.
    return (args & 1) ? (float)((args >> 1) & 0xFFFF) * 0.01f : 0.0f;
}

// The list entry of an instance, or NULL.
static GenAnimListEntry_t* _FindEntry(const WorldInstance_t* instance)
{
    for (int i = 0; i < genanim_numGAInfo; i++)
        if (genanim_GAList[i].pInstance == instance)
            return &genanim_GAList[i];
    return NULL;
}

// The instance's animation: its list entry's when it has one, else loaded and listed (unlisted when the list
// is full: drawn, but no tripwire reaches it). The rate comes from the instance's args either way.
static GenAnimInfo_t* _InstanceAnimation(WorldInstance_t* instance, Mesh3d_t* mesh)
{
    // A listed instance gets its record back with frame, rate and loop count as they stand; the
    // args are read only after a fresh load.
    GenAnimListEntry_t* entry = _FindEntry(instance);
    if (entry)
        return entry->pInfo;
    char name[12];
    GenAnimInfo_t* info = NULL;
    if (!obsys_GetObjectNameFromSystemMemPointer(mesh, name) ||
        !genanim_LoadGenAnimData(name, &info, mesh, instance))
        return NULL;
    // Only the head record takes this rate; the records below it keep the 1.0 set while parsing.
    info->fRate = _RateFromArgs(instance->args);
    if (genanim_numGAInfo < GENANIM_MAX_OBJECTS)
    {
        genanim_GAList[genanim_numGAInfo].pInstance = instance;
        genanim_GAList[genanim_numGAInfo].pInfo = info;
        genanim_numGAInfo++;
    }
    else
        dbgprint_Printf("\ngenanim: the list of animated objects is full!\n");
    return info;
}

void genanim_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    ob->pUserObject = _InstanceAnimation(instance, ob->pMesh ? ob->pMesh : instance->mesh);
}

ActsysImmd_t* genanim_instToImmdFunc(WorldInstance_t* instance)
{
    // The block handed out by actsys is used as the larger GenAnimImmd_t, so pInfo has to fit
    // behind the plain record. The casts both ways also need Immd to be its first member.
    static_assert(sizeof(GenAnimImmd_t) <= ACTSYS_RECORD_SIZE, "an animated immediate record fits a block");
    GenAnimImmd_t* immd = (GenAnimImmd_t*)actsys_instToImmdFunc(instance);
    if (immd)
        immd->pInfo = _InstanceAnimation(instance, instance->mesh);
    return immd ? &immd->Immd : NULL;
}

ActsysDynamic_t* genanim_ImmdToDynamic(ActsysImmd_t* immediate)
{
    // Read before the conversion, so nothing here depends on the immediate record still being
    // valid afterwards. genanim_DynamicToImmd keeps the same order.
    GenAnimInfo_t* info = ((GenAnimImmd_t*)immediate)->pInfo;
    ActsysDynamic_t* d = actsys_immdToDWOBFunc(immediate);
    if (d)
        d->Wob.pUserObject = info;
    return d;
}

ActsysImmd_t* genanim_DynamicToImmd(ActsysDynamic_t* dynamic)
{
    GenAnimInfo_t* info = (GenAnimInfo_t*)dynamic->Wob.pUserObject;
    GenAnimImmd_t* immd = (GenAnimImmd_t*)actsys_dwobToImmdFunc(dynamic);
    if (immd)
        immd->pInfo = info;
    return immd ? &immd->Immd : NULL;
}

GenAnimInfo_t* genanim_FindGACookie(int genanimId)
{
    // The id is the instance's args2. If several instances share one, only the first listed
    // answers, and the record returned is the head of its chain.
    for (int i = 0; i < genanim_numGAInfo; i++)
        if (genanim_GAList[i].pInstance && genanim_GAList[i].pInstance->args2 == (uint32_t)genanimId)
            return genanim_GAList[i].pInfo;
    return NULL;
}

// ---- Frame state ----

void genanim_Work(GenAnimInfo_t* info)
{
    // A range turned upside down also holds the frame. The tripwire commands set the two bounds
    // separately and can leave it that way until the second one arrives.
    if (!info || info->fRate == 0.0f || info->fLast < info->fFirst)
        return;
    info->fFrame += info->fRate;
    if (info->fFrame <= info->fLast)
        return;
    if (info->nLoops)
    {
        // The overshoot is carried into the next round to keep the pace even. With range 10 to 20,
        // frame 19 and rate 1.5, the sum 20.5 becomes 10.5. At rate 15 it would be 24, past the
        // end again, so it is held at 20.
        const float frame = info->fFirst + (info->fFrame - info->fLast);
        info->fFrame = frame < info->fLast ? frame : info->fLast;
        // Each wrap uses up one loop; at 0 the frame stays on fLast.
        info->nLoops--;
    }
    else
        info->fFrame = info->fLast;
}

uint32_t genanim_GetGAUserData(GenAnimInfo_t* info)
{
    return info->nUserData;
}

int genanim_SetGAUserData(GenAnimInfo_t* info, uint32_t word)
{
    info->nUserData = word;
    return 0;
}

int genanim_SetDrawCB(GenAnimInfo_t* info, GenAnimDrawCB_t fn)
{
    info->pfnPreDraw = fn;
    return 0;
}

int genanim_SetGroupCB(GenAnimInfo_t* info, GenAnimGroupCB_t fn)
{
    info->pfnGroup = fn;
    return 0;
}

int genanim_SetDrawFlag(GenAnimInfo_t* info, int flag)
{
    info->nDrawFlag = flag ? 1 : 0;
    return 0;
}

int genanim_SetFrameRate(GenAnimInfo_t* info, float rate)
{
    info->fRate = rate;
    return 0;
}

int genanim_SetLoopCount(GenAnimInfo_t* info, uint32_t loops)
{
    info->nLoops = loops;
    return 0;
}

// A refused range leaves both old bounds in place. The current frame is not moved: if it lies past
// the new last frame, the next genanim_Work with a positive rate wraps or clamps it.
int genanim_SetFrameRange(GenAnimInfo_t* info, float first, float last)
{
    if (first < 0.0f)
        return -1;
    if (first > last)
        return -2;
    if (last >= GENANIM_FRAME_LIMIT)
        return -3;
    info->fFirst = first;
    info->fLast = last;
    return 0;
}

// Checked only against the overall frame limit, not against the record's own range.
int genanim_SetFrame(GenAnimInfo_t* info, float frame)
{
    if (frame < 0.0f)
        return -1;
    if (frame >= GENANIM_FRAME_LIMIT)
        return -2;
    info->fFrame = frame;
    return 0;
}

// ---- Tripwire commands ----

// clang-format off
static const struct
{
    // Rows are indexed by the tripwire's subFunction and must stay in step with the cases of the
    // switch in genanim_TW_EntryPoint.
    uint32_t nMax;            // the largest value accepted; 0xFFFFFFFF any
    const char* pszRange;     // the diagnostic of a value out of range
    const char* pszUnknownId; // the diagnostic of an id no object has
} Genanim_aCommands[] = {
    // max                     out of range                                         unknown id
    { GENANIM_FRAME_LIMIT - 1, "genanim_TW_EntryPoint: out of range setFrame\n\n",     "\ngenanim_TW_EntryPoint: unknown genanim id in setFrame\n" },
    { GENANIM_MAX_RATE,        "genanim_TW_EntryPoint: out of range setRate\n\n",      "\ngenanim_TW_EntryPoint: unknown id in setRate\n" },
    { 0xFFFFFFFFu,             "",                                                     "\ngenanim_TW_EntryPoint: unknown id in loopCount\n" },
    { GENANIM_FRAME_LIMIT - 1, "genanim_TW_EntryPoint: out of range setFrameLow\n\n",  "\ngenanim_TW_EntryPoint: unknown id in setFrameLow\n" },
    { GENANIM_FRAME_LIMIT - 1, "genanim_TW_EntryPoint: out of range setFrameHigh\n\n", "\ngenanim_TW_EntryPoint: unknown id in setFrameHigh\n" },
    { 0xFFFFFFFFu,             "",                                                     "\ngenanim_TW_EntryPoint: unknown id in setRate\n" },
};
// clang-format on

int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire)
{
    (void)ob;
    const unsigned command = tripwire->subFunction;
    if (command >= sizeof Genanim_aCommands / sizeof Genanim_aCommands[0])
    {
        dbgprint_Printf("\ngenanim: Unknown tripwire sub function!\n");
        return 0;
    }
    const uint32_t value = tripwire->args2;
    // The id is looked up before the value is checked, so an unknown id is reported even when the
    // value is out of range too.
    GenAnimInfo_t* info = genanim_FindGACookie((int)tripwire->args1);
    if (!info)
    {
        dbgprint_Printf("%s", Genanim_aCommands[command].pszUnknownId);
        return 0;
    }
    if (value > Genanim_aCommands[command].nMax)
    {
        dbgprint_Printf("%s", Genanim_aCommands[command].pszRange);
        return 0;
    }
    switch (command)
    {
        case 0:
            info->fFrame = (float)value;
            break;
        case 1:
            // The value is in hundredths, as in the instance's args: 150 gives 1.5 frames per
            // step.
            info->fRate = (float)value * 0.01f;
            break;
        case 2:
            info->nLoops = value;
            break;
        case 3:
            // Written without comparing it to fLast, unlike genanim_SetFrameRange, so low and high
            // can be sent in either order.
            info->fFirst = (float)value;
            break;
        case 4:
            info->fLast = (float)value;
            break;
        // Only command 5 arrives here, since larger numbers were turned away above; any nonzero
        // value sets the draw flag to 1.
        default:
            genanim_SetDrawFlag(info, (int)value);
            break;
    }
    return 1;
}
