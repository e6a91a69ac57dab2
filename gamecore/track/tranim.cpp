// Truck animation: loading, posing, wheel data and mud.
//
// Truck animation: the animation objects of a truck model's levels loaded and checked, the groups posed from
// their keys, the wheel data handed to the physics and the mud thrown on the body.
#include "gamecore/track/tranim.h"

#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/tmem.h"

#include <cmath>
#include <cstring>

#define TRANIM_KEY_SIZE 28     // first and last frame, three base values, three slopes
// The first three words are read (moves, turns, group id). The eight bytes of the key-list slots
// are stepped over, because the key addresses are worked out from the counts.
#define TRANIM_TRACK_HEADER 20 // key counts, group id, two key-list slots
// Indexed by depth in the mesh's chain of levels. The letter replaces character 9 of the truck's
// animation object name.
#define TRANIM_LEVEL_LETTERS "PHMLX"
#define TRANIM_NUM_LEVELS 5
#define TRANIM_FRAME_BELOW 99.0f // frames 0..99: suspension 0..-1
#define TRANIM_FRAME_ABOVE 100.0f
#define TRANIM_MAX_FOLLOWERS 99 // parts after a wheel stay below the next wheel's id

TranimJoint_t tranim_JOI[TRANIM_MAX_GROUPS];
float tranim_blurAmt;

// Level index while the matching walk down the chain runs, -1 outside it.
static int _nLoadDepth = -1;
static int _nMudDepth = -1;

// The mud the physics throws lands on the truck animation of the world object's racer.
static void _tranim_DirtApplyToTruck(WorldOb_t* worldOb, float strength, const Vec3_t* point,
                                     const Vec3_t* direction, float spread, float floor)
{
    // Without a world object or racer the record passed on is null, and the mud loop then has
    // nothing to visit.
    const Racer_t* racer = worldOb ? (const Racer_t*)worldOb->pUserObject : NULL;
    tranim_DirtApply(worldOb, racer ? (TruckAnim_t*)racer->pAnim : NULL, strength, point, direction, spread,
                     floor);
}

int tranim_ModuleInit(void)
{
    Physics_Hooks.pfnDirtApply = _tranim_DirtApplyToTruck;
    tranim_Reset();
    return 1;
}

void tranim_Reset(void)
{
    _nLoadDepth = -1;
    _nMudDepth = -1;
}

// Reading the object ---------------------------------------------------------------------------------------

static uint32_t _Word(const uint8_t* p)
{
    // Copied bytewise because entry sizes need not be multiples of four, so a word in the object
    // may lie at any address.
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

static uint16_t _Half(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

static int _GroupWithId(const Mesh3d_t* mesh, uint32_t id)
{
    // The first group with the id wins when several share it.
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
        if (mesh->pGrp[g].nID == id)
            return (int)g;
    return -1;
}

// The payload of the mesh's extra-information record id, or null; records are {u32 id, u32 size with this
// head, payload} after the header, and *size gets the payload's bytes.
static const uint8_t* _ExtraInfo(const Mesh3d_t* mesh, uint32_t id, uint32_t* size)
{
    if (!mesh->infoHeader)
        return NULL;
    const uint8_t* p = (const uint8_t*)(mesh->infoHeader + 1);
    for (uint32_t i = 0; i < mesh->infoHeader->numExtraInfo; i++)
    {
        uint32_t recId = _Word(p), recSize = _Word(p + 4);
        // A size below 8 cannot cover the record's own head. It would make recSize - 8 wrap
        // around, and a size of 0 would never move p forward.
        if (recSize < 8)
            return NULL;
        if (recId == id)
        {
            *size = recSize - 8;
            return p + 8;
        }
        p += recSize;
    }
    return NULL;
}

// Builds the descriptors and tracks of one object into anim; 0 when the object is refused.
static int _ReadObject(TruckAnim_t* anim, uint8_t* data, uint32_t size, Mesh3d_t* mesh)
{
    // Each read below is preceded by a check of the bytes left between p and end, so a truncated
    // object is refused rather than read past.
    const uint8_t* end = data + size;
    uint8_t* p = data;
    if (size < 4)
        return 0;
    uint32_t n = _Word(p);
    p += 4;
    // aEntry is a fixed array, so the count must be checked before the loop fills it.
    if (n > TRANIM_MAX_ENTRIES)
        return 0;
    anim->nEntries = n;
    for (uint32_t i = 0; i < n; i++)
    {
        if (end - p < 4)
            return 0;
        // The size counts the entry's own four-byte head. A smaller value would leave p inside the
        // head of the same entry.
        uint16_t id = _Half(p), entrySize = _Half(p + 2);
        if (entrySize < 4 || (uint32_t)(end - p) < entrySize)
            return 0;
        TranimEntry_t* e = &anim->aEntry[i];
        e->nId = id;
        e->nSize = entrySize;
        // Points into the object's data, not at a copy, so the data must stay loaded as long as
        // the record is used.
        e->pPayload = p + 4;
        // A group entry needs 4 + 28 = 32 bytes. Its payload's first word is overwritten with the
        // group's index in this mesh. The index is found from the id and not from the old word, so
        // parsing the same data again gives the same result.
        if (id < TRANIM_GROUP_ID_LIMIT)
        {
            int g = _GroupWithId(mesh, id);
            if (g < 0 || g >= TRANIM_MAX_GROUPS || entrySize < 4 + sizeof(TranimGroupEntry_t))
                return 0;
            uint32_t index = (uint32_t)g;
            memcpy(e->pPayload, &index, 4);
        }
        p += entrySize;
    }
    if (end - p < 4)
        return 0;
    uint32_t t = _Word(p);
    p += 4;
    // A mesh of 7 groups allows up to 36 tracks.
    if (t > 1 + 5 * mesh->nGrpCount)
        return 0;
    anim->nTracks = t;
    // This memory belongs to the frame opened in tranim_ParseLevel, which releases it when a later
    // check here fails.
    anim->pTracks = t ? (TranimTrack_t*)sysmem_fSafeAllocAndZero(t * sizeof(TranimTrack_t)) : NULL;
    if (t && !anim->pTracks)
        return 0;
    for (uint32_t i = 0; i < t; i++)
    {
        if (end - p < TRANIM_TRACK_HEADER)
            return 0;
        TranimTrack_t* tr = &anim->pTracks[i];
        tr->nMoves = _Word(p);
        tr->nTurns = _Word(p + 4);
        tr->nId = _Word(p + 8);
        p += TRANIM_TRACK_HEADER;
        // Whole keys that fit in the rest of the data. With 300 bytes left that is 10, so 6 moves
        // leave room for at most 4 turns. The second test subtracts because the sum of two large
        // counts could wrap around and pass.
        uint32_t keys = (uint32_t)(end - p) / TRANIM_KEY_SIZE;
        if (tr->nMoves > keys || tr->nTurns > keys - tr->nMoves)
            return 0;
        // The turn keys follow the move keys directly, and the next track's header follows the
        // turn keys.
        tr->pMoves = p;
        tr->pTurns = p + tr->nMoves * TRANIM_KEY_SIZE;
        p += (tr->nMoves + tr->nTurns) * TRANIM_KEY_SIZE;
    }
    return 1;
}

static TexDef_t* _LoadTexture(const char* name)
{
    // An empty name or a missing object gives null and not an error, so the truck loads without
    // that texture.
    if (!name || !name[0] || !obsys_ObjectExists(name))
        return NULL;
    return (TexDef_t*)obsys_Load(name);
}

// The mud mapping in texel units, once per mesh.
static void _ScaleMudMapping(Mesh3d_t* mesh, float* mud, uint32_t records)
{
    // The scaling changes the mesh's own data in place. Without the flag, a second load of the
    // same mesh would multiply by 256 again.
    if (mesh->nFlags & TRANIM_MESH_MUD_SCALED)
        return;
    mesh->nFlags |= TRANIM_MESH_MUD_SCALED;
    for (uint32_t r = 0; r < records; r++)
    {
        float* rec = mud + 6 * r;
        // Skipped records must keep their marker exactly; multiplied by 256 it would overflow to
        // infinity and no longer compare equal.
        if (rec[0] == TRANIM_MUD_SKIP)
            continue;
        for (int k = 0; k < 6; k++)
            rec[k] *= 256.0f;
    }
}

static void _LoadTextures(TruckAnim_t* anim, const struct TruckData_s* info, Mesh3d_t* mesh)
{
    uint32_t mudSize = 0;
    uint8_t* mud = (uint8_t*)_ExtraInfo(mesh, TRANIM_MUD_INFO_ID, &mudSize);
    // The mapping holds three (s, t) pairs for every triangle of the mesh.
    if (info->pszDirtName[0] && mud && mudSize / 24 >= mesh->nTriCount && mesh->nTriCount)
    {
        anim->pMudTex = _LoadTexture(info->pszDirtName);
        // One float per triangle corner, starting at 0, which is no mud. pMudData is set only when
        // this allocation succeeds, so a record with a mapping also has levels.
        if (anim->pMudTex)
            anim->pMudLevels = (float*)sysmem_fSafeAllocAndZero(mesh->nTriCount * 3 * sizeof(float));
        if (anim->pMudLevels)
        {
            _ScaleMudMapping(mesh, (float*)mud, mesh->nTriCount);
            anim->pMudData = (const float*)mud;
        }
    }
    const char* tire = info->pszTireSwapTex;
    if (tire[0])
    {
        anim->pTireTex = _LoadTexture(tire);
        char blurred[TRUCKS_NAME_LEN];
        memcpy(blurred, tire, sizeof blurred);
        blurred[TRUCKS_NAME_LEN - 1] = 0;
        // Characters 9 and 10 are changed below, so the name must reach that far.
        if (strlen(blurred) >= 11)
        {
            // The blurred name has '1' as character 10 and, for 'A' to 'J', a letter ten places on
            // as character 9: 'C' becomes 'M'. When no such object exists the original letter is
            // tried, still with the '1'.
            blurred[10] = '1';
            char unshifted = blurred[9];
            if (blurred[9] >= 'A' && blurred[9] <= 'J')
                blurred[9] = (char)(blurred[9] + 10);
            anim->pBlurTireTex = _LoadTexture(blurred);
            if (!anim->pBlurTireTex)
            {
                blurred[9] = unshifted;
                anim->pBlurTireTex = _LoadTexture(blurred);
            }
        }
    }
}

TruckAnim_t* tranim_ParseLevel(void* data, unsigned size, Mesh3d_t* mesh, char letter)
{
    if (!data || !mesh)
        return NULL;
    // The mark lets a refused object give back the record and its tracks together. On success the
    // frame is not released and the memory stays with the record.
    void* mark = sysmem_StartFrame();
    TruckAnim_t* anim = (TruckAnim_t*)sysmem_fSafeAllocAndZero(sizeof(TruckAnim_t));
    if (!anim || !_ReadObject(anim, (uint8_t*)data, size, mesh))
    {
        sysmem_fReleaseFrame(mark);
        return NULL;
    }
    // tranim_SetWheelInfo reads this: at 'L' and 'X' the wheels still follow the suspension but
    // are neither steered nor rolled.
    anim->bEnable = letter != 'L' && letter != 'X';
    anim->pMesh = mesh;
    anim->nBodyGroup = _GroupWithId(mesh, TRANIM_BODY_ID);
    // Looks up ids 0, 100, 200 and 300; a wheel the mesh lacks gets -1.
    for (int w = 0; w < TRANIM_NUM_WHEELS; w++)
        anim->anWheelGroup[w] = _GroupWithId(mesh, (uint32_t)(w * TRANIM_WHEEL_ID_STEP));
    return anim;
}

// The record of one level, or null when its object is missing or refused.
static TruckAnim_t* _LoadLevel(const struct TruckData_s* info, int level, Mesh3d_t* mesh)
{
    char name[TRUCKS_NAME_LEN];
    memcpy(name, info->pszAnimName, sizeof name);
    name[TRUCKS_NAME_LEN - 1] = 0;
    // Character 9 must exist before it is replaced, and the level must have a letter. A sixth mesh
    // in the chain therefore counts as a level without animation.
    if (strlen(name) < 10 || level >= TRANIM_NUM_LEVELS)
        return NULL;
    name[9] = TRANIM_LEVEL_LETTERS[level];
    if (!obsys_ObjectExists(name))
        return NULL;
    void* data = obsys_Load(name);
    // The size is asked for only when the load gave data; tranim_ParseLevel turns null data into a
    // null record.
    TruckAnim_t* anim = tranim_ParseLevel(data, data ? obsys_GetObjectSize(name) : 0, mesh, name[9]);
    if (anim)
        _LoadTextures(anim, info, mesh);
    return anim;
}

void tranim_LoadTruckAnimData(int truck, TruckAnim_t** out, Mesh3d_t* mesh)
{
    *out = NULL;
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS || !mesh || !Trucks_aInfo[truck].pszAnimName[0])
        return;
    const struct TruckData_s* info = &Trucks_aInfo[truck];
    TruckAnim_t** link = out;
    // Walks the meshes and the animation objects in step, so record n of the chain belongs to mesh
    // n.
    for (_nLoadDepth = 0; mesh; _nLoadDepth++)
    {
        TruckAnim_t* anim = _LoadLevel(info, _nLoadDepth, mesh);
        if (!anim)
        {
            // The levels below one without animation are no longer drawn.
            mesh->pLowerLodMesh = NULL;
            // The cut is made in the mesh itself and lasts beyond this call. If the first level
            // already fails, *out stays null and the mesh loses its lower levels too.
            break;
        }
        *link = anim;
        // link always addresses the pointer that the next record goes into, first *out and then
        // the last record's pNext, so the first level needs no special case.
        link = &anim->pNext;
        mesh = mesh->pLowerLodMesh;
    }
    _nLoadDepth = -1;
}

TruckAnim_t* tranim_FindLevel(TruckAnim_t* anim, const Mesh3d_t* mesh)
{
    // Matches by the mesh's address, so the mesh must be the one the record was loaded with.
    for (; anim; anim = anim->pNext)
        if (anim->pMesh == mesh)
            return anim;
    return NULL;
}

// Posing ---------------------------------------------------------------------------------------------------

// The value of a key list at frame: the first key holding it, else the nearest key at its nearer end.
static void _EvalKeys(const uint8_t* keys, uint32_t count, float frame, float out[3])
{
    // An empty list gives zero, which means no movement or no turn for the part.
    out[0] = out[1] = out[2] = 0.0f;
    if (!count)
        return;
    const uint8_t* best = NULL;
    float bestFrame = 0.0f, bestGap = 0.0f;
    for (uint32_t k = 0; k < count; k++)
    {
        const uint8_t* key = keys + k * TRANIM_KEY_SIZE;
        // Frame numbers are signed 16-bit values, and both ends belong to the key.
        float first = (float)(int16_t)_Half(key), last = (float)(int16_t)_Half(key + 2);
        if (first <= frame && frame <= last)
        {
            best = key, bestFrame = frame;
            break;
        }
        // Outside every key the frame is held at the nearest end. With keys 0..10 and 20..30,
        // frame 14 uses the first key at 10. At frame 15 the gaps are equal and the strict
        // comparison keeps the earlier key.
        float at = frame < first ? first : last;
        float gap = fabsf(frame - at);
        if (!best || gap < bestGap)
            best = key, bestFrame = at, bestGap = gap;
    }
    float first = (float)(int16_t)_Half(best);
    for (int c = 0; c < 3; c++)
    {
        // The slope is per frame, counted from the key's first frame. Base 2 and slope 0.5 in a
        // key starting at 0 give 7 at frame 10.
        float base, slope;
        memcpy(&base, best + 4 + 4 * c, 4);
        memcpy(&slope, best + 16 + 4 * c, 4);
        out[c] = base + (bestFrame - first) * slope;
    }
}

static TranimEntry_t* _Entry(TruckAnim_t* anim, uint32_t id)
{
    for (uint32_t i = 0; i < anim->nEntries; i++)
        if (anim->aEntry[i].nId == id)
            return &anim->aEntry[i];
    return NULL;
}

static TranimGroupEntry_t _Payload(const TranimEntry_t* e)
{
    // Copied out because the payload in the object may be unaligned for its floats.
    TranimGroupEntry_t g;
    memcpy(&g, e->pPayload, sizeof g);
    return g;
}

float tranim_SuspensionToFrame(float suspension)
{
    // Written as a negated comparison so that a NaN enters the branch too; it becomes 0, the rest
    // position, while values of -1 and below become -1.
    if (!(suspension > -1.0f))
        suspension = suspension != suspension ? 0.0f : -1.0f;
    if (suspension > 1.0f)
        suspension = 1.0f;
    // Each side of rest has its own run of frames: -1 gives 99, -0.5 gives 49.5, 0.5 gives 149.5
    // and 1 gives 199. Exact rest is frame 0, while the smallest positive value already lies at
    // 100.
    if (suspension < 0.0f)
        return -TRANIM_FRAME_BELOW * suspension;
    if (suspension > 0.0f)
        return TRANIM_FRAME_BELOW * suspension + TRANIM_FRAME_ABOVE;
    return 0.0f;
}

void tranim_InitFrameAnim(TruckAnim_t* anim, Mesh3d_t* mesh)
{
    (void)anim, (void)mesh;
    // Clears the whole shared array, whatever the mesh. The identity step must follow, since a
    // zeroed matrix would collapse a group's points onto the origin.
    memset(tranim_JOI, 0, sizeof tranim_JOI);
    for (TranimJoint_t& j : tranim_JOI)
        mtx4_Identity(&j.Mtx);
}

int tranim_SetAnimInfo(TruckAnim_t* anim, int id, float frame, Mesh3d_t* mesh, TranimEntry_t** entry)
{
    if (!anim)
        return TRANIM_ERR_NO_RECORD;
    anim = tranim_FindLevel(anim, mesh);
    if (!anim)
        return TRANIM_ERR_NOT_IN_CHAIN;
    const TranimTrack_t* track = NULL;
    if (id < 0)
    {
        // Id -1 is slot 0 and -3 is slot 2. Adding one before negating keeps the lowest int from
        // overflowing.
        uint32_t slot = (uint32_t)(-(id + 1));
        if (slot < anim->nTracks)
            track = &anim->pTracks[slot];
    }
    else
        for (uint32_t t = 0; t < anim->nTracks && !track; t++)
            if (anim->pTracks[t].nId == (uint32_t)id)
                track = &anim->pTracks[t];
    if (!track)
        return TRANIM_ERR_NO_TRACK;
    // Uses the track's own id, because a track chosen by slot is not named by the id argument.
    TranimEntry_t* e = _Entry(anim, track->nId);
    if (!e)
        return TRANIM_ERR_NO_ENTRY;
    // Only entries below the limit had a group index written into their payload at load, so the
    // others cannot be posed.
    if (e->nId >= TRANIM_GROUP_ID_LIMIT)
        return TRANIM_ERR_NO_GROUP;
    uint32_t g = _Word(e->pPayload);
    if (g >= mesh->nGrpCount || g >= TRANIM_MAX_GROUPS)
        return TRANIM_ERR_NO_GROUP;
    TranimJoint_t* j = &tranim_JOI[g];
    float move[3], turn[3];
    _EvalKeys(track->pMoves, track->nMoves, frame, move);
    _EvalKeys(track->pTurns, track->nTurns, frame, turn);
    for (int c = 0; c < 3; c++)
        j->afAngle[c] = turn[c];
    j->Offset = Vec3_t{{move[0], move[1], move[2]}};
    // The matrix is rebuilt from identity, so posing a group again replaces its pose and also
    // drops any turn that was added to it.
    mtx4_Identity(&j->Mtx);
    // Angles lose their fraction in the cast. The order X, Z, Y matters, since rotations do not
    // commute, and the translation is added last so that the rotations do not turn it.
    mtx4_AppendRotationX(&j->Mtx, (int)turn[0]);
    mtx4_AppendRotationZ(&j->Mtx, (int)turn[2]);
    mtx4_AppendRotationY(&j->Mtx, (int)turn[1]);
    for (int c = 0; c < 3; c++)
        j->Mtx.m[3][c] += move[c];
    if (entry)
        *entry = e;
    return 0;
}

// m = m, then turned by r about the point at (a point turned by the group's pose is then turned by r
// around at).
static void _TurnAbout(Mtx4_t* m, const Mtx4_t* r, const Vec3_t* at)
{
    // The steps go through a and b because m is both an input and the result. The point at itself
    // ends where it began, as it sits at the origin while r is applied.
    Mtx4_t toOrigin, back, a, b;
    mtx4_Identity(&toOrigin);
    mtx4_Identity(&back);
    for (int c = 0; c < 3; c++)
        toOrigin.m[3][c] = -at->p[c], back.m[3][c] = at->p[c];
    mtx4_MultAffine(&a, m, &toOrigin);
    mtx4_MultAffine(&b, &a, r);
    mtx4_MultAffine(m, &b, &back);
}

int tranim_SetWheelInfo(TruckAnim_t* anim, int wheel, float suspension, int angleY, int angleX,
                        Mesh3d_t* mesh, Vec3_t* position, TranimJoint_t** joint)
{
    if (wheel < 0 || wheel >= TRANIM_NUM_WHEELS)
        return TRANIM_ERR_NO_TRACK;
    float frame = tranim_SuspensionToFrame(suspension);
    TranimEntry_t* e = NULL;
    int err = tranim_SetAnimInfo(anim, wheel * TRANIM_WHEEL_ID_STEP, frame, mesh, &e);
    if (err)
        return err;
    // Cannot be null here, because the posing above succeeded only after finding this same level.
    TruckAnim_t* level = tranim_FindLevel(anim, mesh);
    TranimGroupEntry_t w = _Payload(e);
    TranimJoint_t* j = &tranim_JOI[w.nGroup];
    // The hub lies half a width along x from the pivot. It is posed before steering and roll, so
    // it shows the suspension alone, and the turns below leave it in place.
    Vec3_t hub = {{w.Pivot.p[0] + w.fHalfWidth, w.Pivot.p[1], w.Pivot.p[2]}};
    Vec3_t posed;
    mtx4_CalcPointTimesMatrix(&posed, &j->Mtx, &hub);
    if (level->bEnable && (angleY || angleX))
    {
        // The steering turn comes first and the roll second, both about the posed hub.
        Mtx4_t r;
        mtx4_Identity(&r);
        if (angleY)
            mtx4_AppendRotationY(&r, angleY);
        if (angleX)
            mtx4_AppendRotationX(&r, angleX);
        _TurnAbout(&j->Mtx, &r, &posed);
    }
    // The count is a float in the object. Values below 1 and NaN give 0, 2.7 gives 2, and the
    // limit is tested before the cast.
    float followers = w.fFollowers;
    int n =
        followers >= 1.0f ? (followers < TRANIM_MAX_FOLLOWERS ? (int)followers : TRANIM_MAX_FOLLOWERS) : 0;
    // Followers get the wheel's frame but not its steering or roll. Results are ignored, so a part
    // that is missing at this level is passed over.
    for (int k = 1; k <= n; k++)
        tranim_SetAnimInfo(anim, wheel * TRANIM_WHEEL_ID_STEP + k, frame, mesh, NULL);
    if (position)
        *position = posed;
    if (joint)
        *joint = j;
    return 0;
}

void tranim_HandleAxles(TruckAnim_t* anim, const Vec3_t* w0, const Vec3_t* w1, const Vec3_t* w2,
                        const Vec3_t* w3, Mesh3d_t* mesh)
{
    anim = tranim_FindLevel(anim, mesh);
    if (!anim)
        return;
    const struct
    {
        uint32_t id;
        // b is the wheel whose height the axle's +x end is brought to below, which is why the rear
        // pair is given as 3, 2.
        const Vec3_t *a, *b;
    } axles[2] = {{TRANIM_FRONT_AXLE_ID, w0, w1}, {TRANIM_REAR_AXLE_ID, w3, w2}};
    for (const auto& axle : axles)
    {
        const TranimEntry_t* e = _Entry(anim, axle.id);
        if (!e || !axle.a || !axle.b)
            continue;
        TranimGroupEntry_t p = _Payload(e);
        if (p.nGroup >= mesh->nGrpCount || p.nGroup >= TRANIM_MAX_GROUPS)
            continue;
        // The tilt is added to the pose already held here, so the axle groups need a fresh pose or
        // a reset before each call; a second call would tilt them again.
        TranimJoint_t* j = &tranim_JOI[p.nGroup];
        // With absolute distances the angle carries only the steepness. Its sign is set afterwards
        // and is negative when a is the higher wheel.
        float dx = fabsf(axle.b->p[0] - axle.a->p[0]), dy = fabsf(axle.b->p[1] - axle.a->p[1]);
        int angle = xmath_atan(dy, dx);
        if (axle.a->p[1] > axle.b->p[1])
            angle = -angle;
        Vec3_t pivot;
        mtx4_CalcPointTimesMatrix(&pivot, &j->Mtx, &p.Pivot);
        Mtx4_t r;
        mtx4_Identity(&r);
        mtx4_AppendRotationZ(&r, angle);
        _TurnAbout(&j->Mtx, &r, &pivot);
        // The turned axle may still miss the wheel's height, so its +x end is posed and the whole
        // axle moved in y. An end at 1.8 with the wheel at 2.0 raises it by 0.2.
        Vec3_t end = {{0.5f * dx, p.Pivot.p[1], p.Pivot.p[2]}}, posedEnd;
        mtx4_CalcPointTimesMatrix(&posedEnd, &j->Mtx, &end);
        j->Mtx.m[3][1] += axle.b->p[1] - posedEnd.p[1];
    }
}

TranimGroupEntry_t* tranim_GetWheelInfo(TruckAnim_t* anim, int wheel)
{
    if (!anim || wheel < 0 || wheel >= TRANIM_NUM_WHEELS)
        return NULL;
    // The result points into the object's data and may be unaligned, so callers copy it out. Only
    // the given record is searched, not the chain below it.
    TranimEntry_t* e = _Entry(anim, (uint32_t)(wheel * TRANIM_WHEEL_ID_STEP));
    return e ? (TranimGroupEntry_t*)e->pPayload : NULL;
}

void tranim_SetPhysicsInfo(TruckAnim_t* anim, TruckWheelInfo_t* out, Mesh3d_t* mesh)
{
    // Whatever is not reached stays zero. When a wheel's entry is missing, only the pivots of the
    // wheels before it are filled in.
    memset(out, 0, sizeof *out);
    TruckAnim_t* level = tranim_FindLevel(anim, mesh);
    if (!level)
        return;
    TranimGroupEntry_t w[TRANIM_NUM_WHEELS];
    for (int n = 0; n < TRANIM_NUM_WHEELS; n++)
    {
        TranimGroupEntry_t* p = tranim_GetWheelInfo(level, n);
        if (!p)
            return;
        memcpy(&w[n], p, sizeof w[n]);
        out->aWheelPos[n] = w[n].Pivot;
    }
    // One wheel stands for each axle, wheel 0 for the front and wheel 3 for the rear.
    const int measured[2] = {0, 3};
    for (int a = 0; a < 2; a++)
    {
        const TranimGroupEntry_t* m = &w[measured[a]];
        out->afRadius[a] = m->fRadius;
        // The half width may be negative, as it also gives the side on which the hub lies.
        out->afWidth[a] = 2.0f * fabsf(m->fHalfWidth);
    }
    float* travel[4] = {&out->afTravelLower[0], &out->afTravelLower[1], &out->afTravelUpper[0],
                        &out->afTravelUpper[1]};
    for (int i = 0; i < 4; i++)
    {
        // The low bit of i picks the axle and i < 2 picks the end of travel: lower travel is
        // measured at suspension 1, upper travel at -1.
        int wheel = measured[i & 1];
        Vec3_t hub;
        tranim_InitFrameAnim(anim, mesh);
        // Travel is the posed hub's height less the pivot's: a pivot at 1.0 and a hub at 0.6 give
        // -0.4. A wheel that cannot be posed keeps 0.
        if (tranim_SetWheelInfo(anim, wheel, (i < 2) ? 1.0f : -1.0f, 0, 0, mesh, &hub, NULL) == 0)
            *travel[i] = hub.p[1] - w[wheel].Pivot.p[1];
    }
    // The measuring used the shared pose records, so they are cleared again rather than left at
    // the last wheel's pose.
    tranim_InitFrameAnim(anim, mesh);
}

// Mud ------------------------------------------------------------------------------------------------------

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

static void _DirtLevel(TruckAnim_t* anim, float strength, const Vec3_t* point, const Vec3_t* direction,
                       float spread, float floor)
{
    const Mesh3d_t* mesh = anim->pMesh;
    if (!anim->pMudLevels || !mesh)
        return;
    float len = sqrtf(_Dot(direction, direction));
    // Guards the divisions by len below; the negated form also turns away a NaN length.
    if (!(len >= 0.01f))
        return;
    // u points back along the throw, from the body towards the source.
    Vec3_t u = {{-direction->p[0] / len, -direction->p[1] / len, -direction->p[2] / len}};
    // The direction from the model's origin to the source. For a source at the origin it is zero,
    // and both tests against it then pass.
    float plen = sqrtf(_Dot(point, point));
    Vec3_t up = plen > 0.0f ? Vec3_t{{point->p[0] / plen, point->p[1] / plen, point->p[2] / plen}}
                            : Vec3_t{{0.0f, 0.0f, 0.0f}};
    // Mud thrown away from the model's origin reaches nothing.
    if (_Dot(&up, &u) < 0.0f)
        return;
    for (uint32_t t = 0; t < mesh->nTriCount; t++)
        for (int c = 0; c < 3; c++)
        {
            float* level = &anim->pMudLevels[3 * t + c];
            // Corners already at the limit are skipped early: full ones when mud is added, those
            // at the floor when a negative strength takes it off.
            if (strength > 0.0f ? *level >= 255.0f : *level == floor)
                continue;
            const Vec3_t* v = &mesh->pVtx[mesh->pTri[t].TriVtx[c].nVtxIndex].Point;
            // Corners on the far side of the origin from the source are shielded by the body.
            if (_Dot(v, &up) < 0.0f)
                continue;
            Vec3_t d = {{point->p[0] - v->p[0], point->p[1] - v->p[1], point->p[2] - v->p[2]}};
            // Distance from the corner back to the source, measured along the throw. Only corners
            // in front of the source and nearer than len are reached.
            float h = _Dot(&d, &u);
            if (h < 0.0f || h >= len)
                continue;
            // The offset from the corner to the throw's centre line. The cone widens with
            // distance: at h = 2 and spread 0.5, corners within 1 of the line are hit.
            Vec3_t axis = {{point->p[0] - h * u.p[0] - v->p[0], point->p[1] - h * u.p[1] - v->p[1],
                            point->p[2] - h * u.p[2] - v->p[2]}};
            if (sqrtf(_Dot(&axis, &axis)) > h * spread)
                continue;
            // The amount fades linearly to nothing at len. Strength 1, len 4 and h 1 add 1 x 0.75
            // x 128 = 96 before the clamp.
            float m = *level + strength * (1.0f - h / len) * 128.0f;
            *level = m < floor ? floor : m > 255.0f ? 255.0f : m;
        }
}

void tranim_DirtApply(WorldOb_t* worldOb, TruckAnim_t* anim, float strength, const Vec3_t* point,
                      const Vec3_t* direction, float spread, float floor)
{
    (void)worldOb;
    if (strength == 0.0f || !point || !direction)
        return;
    _nMudDepth = 0;
    // Every level of detail takes the mud, not just the one being drawn, so the truck stays muddy
    // when its level changes.
    for (; anim; anim = anim->pNext, _nMudDepth++)
        _DirtLevel(anim, strength, point, direction, spread, floor);
    _nMudDepth = -1;
}
