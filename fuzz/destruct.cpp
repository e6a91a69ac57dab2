// Fuzz target for destructible descriptors made into a type and struck on every part.
//
// Fuzz target: destructible descriptors (the records the tagged reader fills, taken whole from the input,
// sphere-id lists included) made into a type for a row of spheres, then a free object of it struck on every
// part, so that every index the checks let through is used. Byte 0 picks the record count (1..40).
#include "fuzz/fuzz_support.h"
#include "gamecore/track/destruct.h"
#include "vornt/base/gameheap.h"

#include <cstring>

static unsigned char _Arena[1u << 20];

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // A fence: a post, two rails, a plank on the first rail.
    const int16_t parents[4] = {-1, 0, 0, 1};
    FuzzBytes_t b(1, 4);
    for (int i = 0; i < 4; i++)
    {
        DestructDesc_t d;
        memset(&d, 0, sizeof d);
        d.nParent = parents[i];
        d.nNumParts = 4;
        d.fSeparationThreshold = i ? 1.5f : 100.0f;
        d.fMass = 10.0f;
        d.nParticleToSpawn = -1;
        d.fKillStrength = 0.5f;
        d.nCollisionsUntilDie = 3;
        snprintf(d.szSphereList, sizeof d.szSphereList, "%d,%d", i, i + 8);
        const uint8_t* p = (const uint8_t*)&d;
        b.insert(b.end(), p, p + sizeof d);
    }
    seeds->push_back({"fence", b});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    destruct_ModuleInit();
    destruct_Reset();
    const int count = 1 + data[0] % 40;
    static DestructDesc_t records[40];
    memset(records, 0, sizeof records);
    const size_t bytes = size - 1 < sizeof records ? size - 1 : sizeof records;
    memcpy(records, data + 1, bytes);
    for (DestructDesc_t& r : records)
        r.szSphereList[DESTRUCT_SPHERE_LIST_SIZE - 1] = '\0'; // the tagged reader ends every string
    static CollSphere_t spheres[DESTRUCT_MAX_SPHERE_IDS];
    for (int i = 0; i < DESTRUCT_MAX_SPHERE_IDS; i++)
        spheres[i] = CollSphere_t{0, (uint16_t)i, 1.0f, {{(float)i, 1.0f, 0.0f}}};
    static CollSphereList_t list = {DESTRUCT_MAX_SPHERE_IDS, spheres};
    DestructType_t* t = destruct_PrepareType(nullptr, &list, records, count);
    if (!t)
        return 0;
    FUZZ_CHECK(t->nParts >= 1 && t->nParts <= DESTRUCT_MAX_PARTS && t->nRoot < t->nParts);
    for (int i = 0; i < t->nParts; i++)
    {
        FUZZ_CHECK(t->aPart[i].Node.nChildren <= DESTRUCT_MAX_CHILDREN);
        FUZZ_CHECK(t->aPart[i].nDownMask & (1u << i));
    }
    Orient_t pose;
    orient_ZeroRot(&pose);
    pose.Pos = Vec3_t{{0, 0, 0}};
    ActsysDynamic_t* rec = destruct_CreateFreeObject(t, t->nRoot, &pose, 0xFFFFFFFFu, 0, 1.0f);
    FUZZ_CHECK(rec != nullptr);
    DestructState_t* st = (DestructState_t*)rec->Wob.pUserObject;
    for (int i = 0; i < t->nParts; i++)
        destruct_Hit(st, i, 2.0f);
    destruct_Work(&rec->Wob);
    return 0;
}
