// Kinematic models read from the archive and found by key.
//
// Kinematic models: the archive's model objects checked and read, and the registry of the track's models
// found by the key the world's instances name them with.
#include "gamecore/track/kin.h"

#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#define KIN_HEADER_SIZE 24
#define KIN_MAX_MODELS OBSYS_MAX_SPECIAL_FIXUPS
#define KIN_MAX_VALUE 1.0e6f   // the largest float a model holds: angles, rates, frames, lengths
#define KIN_MAX_FRAMES 1000000 // frames of one animation

typedef struct KinRegistered_s
{
    const void* pKey;
    KinModel_t* pModel;
} KinRegistered_t;

static KinRegistered_t Kin_aModels[KIN_MAX_MODELS];
static int Kin_nModels;

// A bounded reader of the object's words; any read past the end marks it failed and gives 0.
typedef struct KinReader_s
{
    const uint8_t* p;
    unsigned nSize, nAt;
    int bFailed;
} KinReader_t;

static uint32_t _U32(KinReader_t* r)
{
    if (r->bFailed || r->nSize - r->nAt < 4 || r->nAt > r->nSize)
    {
        r->bFailed = 1;
        return 0;
    }
    uint32_t v;
    memcpy(&v, r->p + r->nAt, 4);
    r->nAt += 4;
    return v;
}

static float _F32(KinReader_t* r)
{
    uint32_t w = _U32(r);
    float f;
    memcpy(&f, &w, 4);
    if (!std::isfinite(f) || fabsf(f) > KIN_MAX_VALUE)
    {
        r->bFailed = 1;
        return 0.0f;
    }
    return f;
}

// Counts of what the model holds, gathered by the check.
typedef struct KinCounts_s
{
    uint32_t nJoints, nLevels, nAnims;
    uint32_t nInstr, nChannels, nKeys, nCandidates;
} KinCounts_t;

// The level's instructions: pushes of existing joints into the engine's groups, balanced, never popping the
// root, never deeper than the joints allow.
static int _CheckLevel(KinReader_t* r, uint32_t joints, uint32_t* count)
{
    const uint32_t n = _U32(r);
    if (r->bFailed || n < 1 || n > KIN_MAX_INSTRUCTIONS)
        return 0;
    int depth = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const uint32_t w = _U32(r);
        const uint32_t op = w & 0xFF, joint = (w >> 8) & 0xFF, group = (w >> 16) & 0xFF;
        if (r->bFailed || (w >> 24) != 0)
            return 0;
        if (op == KIN_INSTR_PUSH)
        {
            if (joint >= joints || group >= MESH3D_MAX_KIN_GROUPS || ++depth > KIN_MAX_JOINTS)
                return 0;
        }
        else if (op != KIN_INSTR_POP || --depth < 0)
            return 0;
    }
    *count = n;
    return depth == 0;
}

static int _CheckAnim(KinReader_t* r, uint32_t joints, KinCounts_t* c)
{
    _U32(r); // id
    const int32_t slot = (int32_t)_U32(r);
    _F32(r); // speed
    const uint32_t frames = _U32(r);
    _U32(r), _U32(r);
    const uint32_t channels = _U32(r);
    if (r->bFailed || slot < 0 || slot >= KIN_NUM_SLOTS || frames > KIN_MAX_FRAMES || channels > joints)
        return 0;
    c->nChannels += channels;
    for (uint32_t ch = 0; ch < channels; ch++)
    {
        const uint32_t joint = _U32(r), keys = _U32(r);
        if (r->bFailed || joint >= joints || keys < 1 || keys > KIN_MAX_KEYS)
            return 0;
        // Each key is 32 bytes: refuse a count the object cannot hold before reading it.
        if (keys > (r->nSize - r->nAt) / 32)
            return 0;
        c->nKeys += keys;
        for (uint32_t k = 0; k < keys; k++)
        {
            const float first = _F32(r), last = _F32(r);
            for (int f = 0; f < 6; f++)
                _F32(r);
            if (r->bFailed || !(first <= last))
                return 0;
        }
    }
    return 1;
}

// Walks the whole object once; 1 when every rule holds, with the counts.
static int _Check(const uint8_t* p, unsigned size, KinCounts_t* c)
{
    KinReader_t r = {p, size, 0, 0};
    memset(c, 0, sizeof *c);
    const uint32_t version = _U32(&r);
    _U32(&r); // the mesh, resolved by the loader
    _U32(&r); // kind
    c->nJoints = _U32(&r);
    c->nLevels = _U32(&r);
    c->nAnims = _U32(&r);
    if (r.bFailed || version != KIN_MODEL_VERSION || c->nJoints < 1 || c->nJoints > KIN_MAX_JOINTS ||
        c->nLevels < 1 || c->nLevels > KIN_MAX_LEVELS || c->nAnims > KIN_MAX_ANIMS)
        return 0;
    for (uint32_t f = 0; f < c->nJoints * 12; f++)
        _F32(&r);
    for (uint32_t l = 0; l < c->nLevels; l++)
    {
        uint32_t n = 0;
        if (!_CheckLevel(&r, c->nJoints, &n))
            return 0;
        c->nInstr += n;
    }
    for (uint32_t a = 0; a < c->nAnims; a++)
        if (!_CheckAnim(&r, c->nJoints, c))
            return 0;
    for (int s = 0; s < KIN_NUM_SLOTS; s++)
    {
        const uint32_t n = _U32(&r);
        if (r.bFailed || n > KIN_MAX_CANDIDATES)
            return 0;
        c->nCandidates += n;
        for (uint32_t k = 0; k < n; k++)
        {
            _U32(&r);
            const uint32_t chance = _U32(&r);
            if (chance < 1 || chance > KIN_MAX_CHANCE)
                return 0;
        }
    }
    return !r.bFailed;
}

// Reads the checked object into the model and its tables carved from one block.
static void _Read(const uint8_t* p, unsigned size, const KinCounts_t* c, KinModel_t* m, uint8_t* block)
{
    KinReader_t r = {p, size, KIN_HEADER_SIZE, 0};
    KinInstr_t* instr = (KinInstr_t*)block;
    KinAnim_t* anims = (KinAnim_t*)(instr + c->nInstr);
    KinChannel_t* channels = (KinChannel_t*)(anims + c->nAnims);
    KinKey_t* keys = (KinKey_t*)(channels + c->nChannels);
    KinCandidate_t* cands = (KinCandidate_t*)(keys + c->nKeys);
    memcpy(&m->nKind, p + 8, 4);
    m->nJoints = c->nJoints;
    m->nLevels = c->nLevels;
    m->nAnims = c->nAnims;
    for (uint32_t j = 0; j < m->nJoints; j++)
        for (int row = 0; row < 4; row++)
            for (int col = 0; col < 3; col++)
                m->aRest[j].m[row][col] = _F32(&r);
    for (uint32_t j = m->nJoints; j < KIN_MAX_JOINTS; j++)
        xfmlite_Reset(&m->aRest[j]);
    for (uint32_t l = 0; l < m->nLevels; l++)
    {
        m->anInstr[l] = _U32(&r);
        m->apInstr[l] = instr;
        for (uint32_t i = 0; i < m->anInstr[l]; i++, instr++)
        {
            const uint32_t w = _U32(&r);
            instr->nOp = (uint8_t)w, instr->nJoint = (uint8_t)(w >> 8), instr->nGroup = (uint8_t)(w >> 16);
        }
    }
    m->pAnims = anims;
    for (uint32_t a = 0; a < m->nAnims; a++, anims++)
    {
        anims->nId = _U32(&r);
        anims->nDefaultSlot = (int32_t)_U32(&r);
        anims->fSpeed = _F32(&r);
        anims->nFrames = _U32(&r);
        anims->anFollowOn[0] = (int32_t)_U32(&r);
        anims->anFollowOn[1] = (int32_t)_U32(&r);
        anims->nChannels = _U32(&r);
        anims->pChannels = channels;
        for (uint32_t ch = 0; ch < anims->nChannels; ch++, channels++)
        {
            channels->nJoint = _U32(&r);
            channels->nKeys = _U32(&r);
            channels->pKeys = keys;
            for (uint32_t k = 0; k < channels->nKeys; k++, keys++)
            {
                keys->fFirst = _F32(&r);
                keys->fLast = _F32(&r);
                for (float& f : keys->afStart)
                    f = _F32(&r);
                for (float& f : keys->afRate)
                    f = _F32(&r);
            }
        }
    }
    for (int s = 0; s < KIN_NUM_SLOTS; s++)
    {
        m->anCandidates[s] = _U32(&r);
        m->apCandidates[s] = cands;
        for (uint32_t k = 0; k < m->anCandidates[s]; k++, cands++)
        {
            cands->nAnimId = _U32(&r);
            cands->nChance = _U32(&r);
        }
    }
}

KinModel_t* kin_ParseModel(const void* data, unsigned size)
{
    if (!data)
        return NULL;
    const uint8_t* p = (const uint8_t*)data;
    KinCounts_t c;
    if (!_Check(p, size, &c))
        return NULL;
    // The counts are bounded by the check: the tables fit well within an unsigned.
    const unsigned tables = c.nInstr * sizeof(KinInstr_t) + c.nAnims * sizeof(KinAnim_t) +
                            c.nChannels * sizeof(KinChannel_t) + c.nKeys * sizeof(KinKey_t) +
                            c.nCandidates * sizeof(KinCandidate_t);
    KinModel_t* m = (KinModel_t*)sysmem_fSafeAllocAndZero(sizeof(KinModel_t) + tables);
    if (!m)
        return NULL;
    _Read(p, size, &c, m, (uint8_t*)(m + 1));
    return m;
}

void kin_ResetModels(void)
{
    memset(Kin_aModels, 0, sizeof Kin_aModels);
    Kin_nModels = 0;
}

int kin_RegisterModels(void)
{
    kin_ResetModels();
    const int keys = obsys_numSpecialFixups < KIN_MAX_MODELS ? obsys_numSpecialFixups : KIN_MAX_MODELS;
    for (int i = 0; i < keys; i++)
    {
        char name[12];
        snprintf(name, sizeof name, "XKO%.6sP0", obsys_specialFixup[i]);
        if (!obsys_ObjectExists(name))
            continue;
        const void* data = obsys_Load(name);
        const unsigned size = data ? obsys_GetObjectSize(name) : 0;
        KinModel_t* model = size >= KIN_HEADER_SIZE ? kin_ParseModel(data, size) : NULL;
        if (!model)
            continue;
        // The mesh word must name a mesh the loader loaded.
        uint32_t word;
        memcpy(&word, (const uint8_t*)data + 4, 4);
        Mesh3d_t* mesh = (Mesh3d_t*)(uintptr_t)word;
        if (!mesh || !obsys_IsObjectData(mesh, 'G'))
            continue;
        model->pMesh = mesh;
        memcpy(model->szName, name, sizeof model->szName);
        model->szName[sizeof model->szName - 1] = '\0';
        Kin_aModels[Kin_nModels].pKey = obsys_specialFixup[i];
        Kin_aModels[Kin_nModels++].pModel = model;
    }
    return Kin_nModels;
}

KinModel_t* kin_FindModel(const void* key)
{
    for (int i = 0; key && i < Kin_nModels; i++)
        if (Kin_aModels[i].pKey == key)
            return Kin_aModels[i].pModel;
    return NULL;
}
