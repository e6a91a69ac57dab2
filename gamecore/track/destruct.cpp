// Destructible objects' part map, descriptors, part types and hierarchy.
//
// Destructible objects: the part map, descriptors checked before use, types of parts with their meshes and
// sphere ids, and the hierarchy nodes and string helpers they use.
#include "gamecore/track/destruct.h"

#include "vornt/base/gametag.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/mesh3d.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Loads a track's list of descriptor names and turns descriptor objects into types, each a checked
// tree of parts with meshes, centres and sphere ids. destruct_TrackInit has to run before a
// track's types are made, because it forgets the earlier ones. destruct_PreprocessMesh returns the
// type a mesh already has, or reads records and hands them to destruct_PrepareType. That function
// checks the tree before it follows any parent, and counts the type only at its end, so a refused
// descriptor uses up no table slot. The hnode functions join the parts.
static void _PrintNothing(const char*, ...) {}

// Starts out pointing at a function that does nothing, so callers here print without testing for
// null.
void (*Destruct_pfnPrint)(const char* format, ...) = _PrintNothing;
float Destruct_afReciprocal[DESTRUCT_MAX_CHILDREN + 1];
static DestructType_t _aDestructibleObjectTable[DESTRUCT_MAX_TYPES];
int Destruct_nNumObjectTypes;
char pPartMapFileList[DESTRUCT_MAX_PARTMAP][DESTRUCT_NAME_SIZE];
int Destruct_nCountPartmapEntries;
int Destruct_bEnabled;

// The pools live in destruct_obj.cpp.
void destruct_ResetPools(void);

// ---- Hierarchy nodes ----

void hnode_InitNode(HNode_t* node)
{
    memset(node, 0, sizeof *node);
    node->nMarker = HNODE_MARKER;
}

// Walks the links rather than the nodes, so a first child and a later one are removed the same
// way. The node keeps its own children.
void hnode_Unlink(HNode_t* node)
{
    HNode_t* parent = node->pParent;
    if (!parent)
        return;
    for (HNode_t** at = &parent->pFirstChild; *at; at = &(*at)->pNext)
        if (*at == node)
        {
            *at = node->pNext;
            parent->nChildren--;
            break;
        }
    node->pParent = NULL;
    node->pNext = NULL;
}

// A marker other than HNODE_MARKER means the node was never set up, so its pointers are cleared
// before they are followed. The caller must not link a node under itself or its own descendant.
HNode_t* hnode_Link(HNode_t* parent, HNode_t* child)
{
    if (parent->nMarker != HNODE_MARKER)
        hnode_InitNode(parent);
    if (child->nMarker != HNODE_MARKER)
        hnode_InitNode(child);
    // A node can be in only one child list, because it has a single pNext. Linking it again to the
    // same parent moves it to the end.
    hnode_Unlink(child);
    HNode_t** at = &parent->pFirstChild;
    while (*at)
        at = &(*at)->pNext;
    *at = child;
    child->pParent = parent;
    parent->nChildren++;
    return child;
}

HNode_t* hnode_GetParent(const HNode_t* node)
{
    return node->pParent;
}

int hnode_GetNumChildren(const HNode_t* node)
{
    return node->nChildren;
}

// ---- Strings ----

int destruct_Atoi(const char* s)
{
    // Digits are joined across whatever lies between them, so "a1b2" gives 12 and a minus sign is
    // lost. Null or no digits give 0.
    int v = 0;
    for (; s && *s; s++)
        if (*s >= '0' && *s <= '9')
            v = v * 10 + (*s - '0');
    return v;
}

// There is no length limit: dst needs room for src and its terminator.
char* destruct_StrCpy(char* dst, const char* src)
{
    char* d = dst;
    while ((*d++ = *src++) != '\0')
    {
    }
    return dst;
}

// ---- Module ----

int destruct_ModuleInit(void)
{
    // Entry 0 holds 1 in place of a division by zero; entry 4, for example, holds 0.25.
    Destruct_afReciprocal[0] = 1.0f;
    for (int n = 1; n <= DESTRUCT_MAX_CHILDREN; n++)
        Destruct_afReciprocal[n] = 1.0f / (float)n;
    Destruct_bEnabled = 1;
    return 1;
}

void destruct_Reset(void)
{
    // Free objects point into the type table through their state's pType, so the pools and the
    // table are emptied together.
    destruct_ResetPools();
    memset(_aDestructibleObjectTable, 0, sizeof _aDestructibleObjectTable);
    Destruct_nNumObjectTypes = 0;
    Destruct_nCountPartmapEntries = 0;
}

// ---- Part map and descriptors ----

typedef struct PartMapRecord_s
{
    char szName[DESTRUCT_NAME_SIZE];
} PartMapRecord_t;

// clang-format off
const GameTagTemplateField_t Destruct_aPartmapReadWriteTemplate[] = {
    {"DESCRIPTOR_FILENAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, DESTRUCT_NAME_SIZE, offsetof(PartMapRecord_t, szName)},
    {"", 0, 0, 0, 0},
};
// The store code must match the width and sign of the field it fills. The -1 defaults of PARENT,
// PARTICLE_TO_SPAWN and COLLISIONS_UNTIL_DIE need the signed S16.
#define _DESC_INT(key, store, field) {key, GAMETAG_TYPE_INT, store, 0, offsetof(DestructDesc_t, field)}
#define _DESC_F32(key, field) {key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(DestructDesc_t, field)}
const GameTagTemplateField_t destruct_ReadWriteTemplate[] = {
    _DESC_INT("PARENT",                          GAMETAG_STORE_S16, nParent),
    _DESC_INT("NUM_PARTS",                       GAMETAG_STORE_U16, nNumParts),
    _DESC_INT("PARTA_GROUPID",                   GAMETAG_STORE_U16, nPartAGroupId),
    _DESC_INT("PARTB_GROUPID",                   GAMETAG_STORE_U16, nPartBGroupId),
    _DESC_F32("SHOCK_TRANSMISSION",              fShockTransmission),
    _DESC_F32("SEPARATION_THRESHHOLD",           fSeparationThreshold),
    _DESC_F32("MASS",                            fMass),
    _DESC_INT("PARTICLE_TO_SPAWN",               GAMETAG_STORE_S16, nParticleToSpawn),
    _DESC_INT("PARTICLE_SPAWN_CONDITIONS",       GAMETAG_STORE_U8, nSpawnConditions),
    _DESC_INT("NUM_PARTICLES",                   GAMETAG_STORE_U8, nNumParticles),
    _DESC_F32("PARTICLE_SIZE_ALPHA",             fParticleSizeAlpha),
    _DESC_F32("PARTICLE_SIZE_DELTA",             fParticleSizeDelta),
    _DESC_F32("MIN_COLLISION_STRENGTH_FOR_KILL", fKillStrength),
    _DESC_INT("COLLISIONS_UNTIL_DIE",            GAMETAG_STORE_S16, nCollisionsUntilDie),
    {"COLLISION_SPHERE_LIST", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, DESTRUCT_SPHERE_LIST_SIZE, offsetof(DestructDesc_t, szSphereList)},
    {"", 0, 0, 0, 0},
};
#undef _DESC_INT
#undef _DESC_F32
// clang-format on

static PartMapRecord_t _aPartMap[DESTRUCT_MAX_PARTMAP];
// The step callbacks receive only the current record, so the end of the array is kept here and
// must be set before each read.
static PartMapRecord_t* _pReadEnd;
static DestructDesc_t* _pDescEnd;

static void* _NextPartMap(void* current)
{
    PartMapRecord_t* next = (PartMapRecord_t*)current + 1;
    return next < _pReadEnd ? next : NULL;
}

static void* _NextDesc(void* current)
{
    DestructDesc_t* next = (DestructDesc_t*)current + 1;
    if (next >= _pDescEnd)
        return NULL;
    return next;
}

int destruct_TrackInit(char letter)
{
    // Types and free objects live in the memory of the track they were made for.
    destruct_Reset();
    char name[DESTRUCT_NAME_SIZE] = "D_XDESC_AX0";
    // The letter replaces the underscore at index 1: 'B' gives "DBXDESC_AX0", eleven characters
    // and a terminator, which exactly fills the array.
    name[1] = letter;
    memset(_aPartMap, 0, sizeof _aPartMap);
    _pReadEnd = _aPartMap + DESTRUCT_MAX_PARTMAP;
    if (gametag_ReadGameTagFile(name, Destruct_aPartmapReadWriteTemplate, _aPartMap, _NextPartMap) !=
        GAMETAG_OK)
        return 0;
    // The reader's count is capped so the copy stays inside both 512-entry arrays.
    int n = Gametag_nStructCount < DESTRUCT_MAX_PARTMAP ? Gametag_nStructCount : DESTRUCT_MAX_PARTMAP;
    for (int i = 0; i < n; i++)
    {
        memcpy(pPartMapFileList[i], _aPartMap[i].szName, DESTRUCT_NAME_SIZE);
        // A name that fills all 12 bytes has no terminator, so its last character is given up for
        // one.
        pPartMapFileList[i][DESTRUCT_NAME_SIZE - 1] = '\0';
    }
    Destruct_nCountPartmapEntries = n;
    return 1;
}

// These values stand for fields a record leaves out: a root part, no particle, and no death by hit
// count. At DESTRUCT_STRENGTH_SCALE the kill strength of 0.5 equals a hit of 88 ft/s.
static void _Defaults(DestructDesc_t* d)
{
    memset(d, 0, sizeof *d);
    d->nParent = -1;
    d->nParticleToSpawn = -1;
    d->fKillStrength = 0.5f;
    d->nCollisionsUntilDie = -1;
}

int destruct_ReadDescriptors(const char* name, DestructDesc_t* records)
{
    for (int i = 0; i < DESTRUCT_MAX_RECORDS; i++)
        _Defaults(&records[i]);
    _pDescEnd = records + DESTRUCT_MAX_RECORDS;
    if (gametag_ReadGameTagFile(name, destruct_ReadWriteTemplate, records, _NextDesc) != GAMETAG_OK)
        return 0;
    const int n = Gametag_nStructCount;
    return n < 0 ? 0 : n > DESTRUCT_MAX_RECORDS ? DESTRUCT_MAX_RECORDS : n;
}

// ---- Types ----

// The sphere ids of a list "3,12 7": each run of digits one id; -1 when an id is over the table's reach.
static int _SphereIds(const char* list, int ids[DESTRUCT_MAX_SPHERE_IDS], int* count)
{
    *count = 0;
    char run[8];
    int len = 0;
    for (const char* s = list;; s++)
    {
        // The list's terminator counts as a non-digit, so it closes the last run before the loop
        // ends. "3,12 7" gives 3, 12 and 7.
        const int digit = *s >= '0' && *s <= '9';
        // One byte is held back for the terminator, so a run has at most seven digits and its
        // value cannot overflow an int.
        if (digit && len < (int)sizeof run - 1)
            run[len++] = *s;
        else if (digit)
            return -1; // a run of eight digits is past any id
        if (!digit && len)
        {
            run[len] = '\0';
            const int id = destruct_Atoi(run);
            len = 0;
            if (id >= DESTRUCT_MAX_SPHERE_IDS || *count >= DESTRUCT_MAX_SPHERE_IDS)
                return -1;
            ids[(*count)++] = id;
        }
        if (!*s)
            break;
    }
    return 0;
}

// 1 when the parents form one tree under the first root: each in range, no cycle, at most 31 children.
static int _CheckTree(const DestructDesc_t* descs, int parts)
{
    int children[DESTRUCT_MAX_PARTS] = {0};
    int roots = 0;
    for (int i = 0; i < parts; i++)
    {
        const int p = descs[i].nParent;
        if (p < 0)
        {
            roots++;
            continue;
        }
        if (p >= parts || p == i || ++children[p] > DESTRUCT_MAX_CHILDREN)
            return 0;
        // Walking up from i must reach a root within parts steps.
        int at = i, steps = 0;
        // A sound chain of n parts leaves through its root after at most n steps. Parents 1, 2, 1
        // for parts 0 to 2 circle until the step limit with at still zero or more, and are
        // refused.
        while (at >= 0 && at < parts && steps <= parts)
            at = descs[at].nParent, steps++;
        if (at >= 0)
            return 0;
    }
    return roots == 1;
}

// An infinity or NaN would spread into whatever is computed from the part, so one such value
// refuses the whole descriptor. A mass of zero is accepted.
static int _FloatsSound(const DestructDesc_t* d)
{
    const float f[] = {d->fShockTransmission, d->fSeparationThreshold, d->fMass,
                       d->fParticleSizeAlpha, d->fParticleSizeDelta,   d->fKillStrength};
    for (float v : f)
        if (!std::isfinite(v))
            return 0;
    return d->fMass >= 0.0f;
}

DestructType_t* destruct_PrepareType(Mesh3d_t* mesh, CollSphereList_t* spheres, const DestructDesc_t* descs,
                                     int count)
{
    if (!descs || count <= 0 || Destruct_nNumObjectTypes >= DESTRUCT_MAX_TYPES)
        return NULL;
    // Only the first record's part count is used. Records beyond that count are ignored.
    const int parts = descs[0].nNumParts;
    if (parts <= 0 || parts > DESTRUCT_MAX_PARTS || parts > count)
    {
        Destruct_pfnPrint("Destruct: %d parts in a descriptor of %d records\n", parts, count);
        return NULL;
    }
    if (!_CheckTree(descs, parts))
    {
        Destruct_pfnPrint("Destruct: the parts' parents form no tree\n");
        return NULL;
    }
    DestructType_t* t = &_aDestructibleObjectTable[Destruct_nNumObjectTypes];
    // The slot may hold leftovers of an earlier refused descriptor, since a failure does not clear
    // it.
    memset(t, 0, sizeof *t);
    memset(t->anSpherePart, DESTRUCT_NO_PART, sizeof t->anSpherePart);
    t->pMesh = mesh;
    t->pSpheres = spheres;
    t->nParts = (uint16_t)parts;
    t->nRoot = DESTRUCT_NO_PART;
    // Both failures inside the loop release back to this mark, dropping the meshes of the parts
    // already done. On success nothing is released, because the type keeps pointing at them.
    void* mark = sysmem_StartFrame();
    for (int i = 0; i < parts; i++)
    {
        const DestructDesc_t* d = &descs[i];
        DestructPart_t* p = &t->aPart[i];
        int ids[DESTRUCT_MAX_SPHERE_IDS], nIds = 0;
        if (!_FloatsSound(d) || _SphereIds(d->szSphereList, ids, &nIds) < 0)
        {
            Destruct_pfnPrint("Destruct: part %d of the descriptor is unsound\n", i);
            sysmem_fReleaseFrame(mark);
            return NULL;
        }
        hnode_InitNode(&p->Node);
        p->nIndex = (uint16_t)i;
        p->nParent = d->nParent;
        p->fMass = d->fMass;
        p->fShockTransmission = d->fShockTransmission;
        p->fSeparationThreshold = d->fSeparationThreshold;
        p->nParticleId = d->nParticleToSpawn;
        p->nSpawnConditions = d->nSpawnConditions;
        p->nNumParticles = d->nNumParticles;
        p->fParticleSizeAlpha = d->fParticleSizeAlpha;
        p->fParticleSizeDelta = d->fParticleSizeDelta;
        p->fKillStrength = d->fKillStrength;
        p->nCollisionsUntilDie = d->nCollisionsUntilDie;
        if (d->nParent < 0 && t->nRoot == DESTRUCT_NO_PART)
            t->nRoot = (uint16_t)i;
        // An unknown particle type is only reported; the part stays with a null pParticleType.
        if (p->nParticleId >= 0 && !(p->pParticleType = particle_FindById((uint32_t)p->nParticleId)))
            Destruct_pfnPrint("Destruct: Unable to locate particle type %d\n", p->nParticleId);
        Vec3_t sum = {{0, 0, 0}};
        int found = 0;
        for (int k = 0; k < nIds; k++)
        {
            // A sphere listed by two parts stays mapped to the lower-numbered one, yet it still
            // enters the centre sum of both.
            if (t->anSpherePart[ids[k]] != DESTRUCT_NO_PART)
                Destruct_pfnPrint("Warning: Destr. Obj Collision sphere is multiply mapped - retaining first "
                                  "assignment");
            else
                t->anSpherePart[ids[k]] = (uint8_t)i;
            // This ends as the highest id plus one, not the number of ids: 3, 12 and 7 give 13.
            if ((uint32_t)ids[k] + 1 > t->nSphereIds)
                t->nSphereIds = (uint32_t)ids[k] + 1;
            for (uint32_t s = 0; spheres && s < spheres->nCollSphereArrayCount; s++)
                if (spheres->pCollSphereArray[s].nId == ids[k])
                {
                    for (int c = 0; c < 3; c++)
                        sum.p[c] += spheres->pCollSphereArray[s].Center.p[c];
                    found++;
                }
        }
        // The centre is the mean of the matching spheres, or the origin when none match.
        for (int c = 0; c < 3; c++)
            p->Centre.p[c] = found ? sum.p[c] / (float)found : 0.0f;
        if (mesh)
        {
            p->pIntact = mesh3d_MakeFreeMeshFromGroup(mesh, DESTRUCT_GROUP_BASE + d->nPartAGroupId, 1,
                                                      &p->Centre, NULL);
            // The damaged group's centre goes to a throwaway, so it cannot replace the one kept
            // for the part.
            Vec3_t ignored;
            p->pDamaged =
                mesh3d_MakeFreeMeshFromGroup(mesh, DESTRUCT_GROUP_BASE + d->nPartBGroupId, 1, &ignored, NULL);
            if (!p->pIntact || !p->pDamaged)
            {
                Destruct_pfnPrint("Destruct: part %d has no mesh group\n", i);
                sysmem_fReleaseFrame(mark);
                return NULL;
            }
        }
    }
    // Linking needs a second pass: a parent may have a higher index than its child, and the first
    // pass would then wipe its links in hnode_InitNode and not yet have its centre.
    for (int i = 0; i < parts; i++)
    {
        DestructPart_t* p = &t->aPart[i];
        if (p->nParent >= 0)
        {
            hnode_Link(&t->aPart[p->nParent].Node, &p->Node);
            for (int c = 0; c < 3; c++)
                p->Offset.p[c] = p->Centre.p[c] - t->aPart[p->nParent].Centre.p[c];
        }
        // The down mask: this part and every part whose chain of parents reaches it.
        for (int j = 0; j < parts; j++)
            for (int at = j; at >= 0; at = descs[at].nParent)
                if (at == i)
                {
                    // With parents -1, 0, 1 the masks of parts 0, 1 and 2 are 7, 6 and 4. The walk
                    // up ends because _CheckTree ruled out cycles, and 32 parts just fit the mask.
                    p->nDownMask |= 1u << j;
                    break;
                }
    }
    Destruct_nNumObjectTypes++;
    return t;
}

DestructType_t* destruct_PreprocessMesh(Mesh3d_t* mesh, const char* descriptorName)
{
    if (!mesh)
        return NULL;
    // The mesh pointer alone decides a match, so descriptorName is not looked at once the mesh has
    // a type. A refused descriptor leaves no type and is read again on the next call.
    for (int i = 0; i < Destruct_nNumObjectTypes; i++)
        if (_aDestructibleObjectTable[i].pMesh == mesh)
            return &_aDestructibleObjectTable[i];
    // Static because 128 records are large for the stack. Each read overwrites them, which is fine
    // as destruct_PrepareType copies the values it keeps.
    static DestructDesc_t records[DESTRUCT_MAX_RECORDS];
    const int n = destruct_ReadDescriptors(descriptorName, records);
    return n ? destruct_PrepareType(mesh, mesh->pCollSphereList, records, n) : NULL;
}
