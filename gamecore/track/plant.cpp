// Plants' sway and the bent copies of those the player's truck touches.
//
// Plants that sway and are crushed: a damped spring per segment shaken by a random gust, and bent copies of
// the plants the player's truck touches, dropped 120 frames after the contact ends.
#include "gamecore/track/plant.h"

#include "gamecore/track/pstack.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

// The share of the angle's distance from rest that is added to the angle's speed at each update.
#define _SPRING 0.08f
// The share of that speed kept for the next update, so that a swing dies away.
#define _DAMPING 0.97f
#define _GUST_SCALE 0.5f
#define _SWAY_SCALE 255.99609375f
// A fixed start for the generator: after each successful plant_Init the gusts run through the same
// sequence.
#define _SEED 0x2F6B1D35u

PlantHooks_t Plant_Hooks;
// Set as the last step of a successful plant_Init; while it is 0, updates and crush tests do
// nothing.
int Plant_bRunning;
PlantsysPackage_t* Plant_pPackage;
// Slots below this count belong to the world's own plants; bent copies take the slots from here
// up.
uint32_t Plant_nWorldPlants;
float nuplant_WindStrength = 1.0f;
uint32_t Plant_nRandom;

// Holds the same pointers as the package's plant table. The two must change together, or the
// drawing would use a plant that was given back to the pool.
static PlantsysPlant_t* _apVersions[PLANT_MAX_VERSIONS];
static PStack_t _PlantStack, _TreeSegStack;

static float _Random(void)
{
    Plant_nRandom = Plant_nRandom * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, so the result runs from 0 up to but
    // not including 1.
    return (float)(Plant_nRandom >> 8) * (1.0f / 16777216.0f);
}

int plant_Init(void* plantList)
{
    // Nothing of an earlier world's plants stays, whether or not this world has plants of its own.
    Plant_bRunning = 0;
    Plant_pPackage = nullptr;
    Plant_nWorldPlants = 0;
    memset(_apVersions, 0, sizeof _apVersions);
    PlantsysPackage_t* pkg = (PlantsysPackage_t*)plantList;
    // The drawing follows the attached world's package; a world without one draws no plants of an earlier
    // track, whose memory is gone.
    plantsys_pCurrentPackage = pkg;
    // More plants than slots would overrun the tables. The module then stays off and the package
    // keeps its own table.
    if (!pkg || pkg->nPlants > PLANT_MAX_VERSIONS)
        return 0;
    PlantsysPlant_t** table = (PlantsysPlant_t**)sysmem_fSafeAllocAndZero(PLANT_MAX_VERSIONS * sizeof(void*));
    void* plants = sysmem_fSafeAllocAndZero(PLANT_COPY_RECORDS * sizeof(PlantsysPlant_t));
    void* segs = sysmem_fSafeAllocAndZero(PLANT_COPY_SEGMENTS * sizeof(PlantsysSegment_t));
    if (!table || !plants || !segs ||
        !pstack_Init(&_PlantStack, sizeof(PlantsysPlant_t), PLANT_COPY_RECORDS, plants) ||
        !pstack_Init(&_TreeSegStack, sizeof(PlantsysSegment_t), PLANT_COPY_SEGMENTS, segs))
        return 0;
    memset(_apVersions, 0, sizeof _apVersions);
    for (uint32_t i = 0; i < pkg->nPlants; i++)
    {
        PlantsysPlant_t* plant = pkg->ppPlants[i];
        table[i] = _apVersions[i] = plant;
        if (!plant)
            continue;
        plant->Work.nFlags = PLANT_VERSION_WORLD;
        plant->Work.nUseCount = 0;
        plantsys_CalcPlantBound(plant, &plant->Work.CentreOffset, &plant->Work.afTaken[3]);
    }
    // Must be saved before the package's count is raised to the full table size below, or no slot
    // would look free for copies.
    Plant_nWorldPlants = pkg->nPlants;
    pkg->ppPlants = table;
    pkg->nPlants = PLANT_MAX_VERSIONS;
    Plant_pPackage = pkg;
    Plant_nRandom = _SEED;
    Plant_bRunning = 1;
    return 1;
}

// ---- Sway ----

static void _Sway(PlantsysSegment_t* seg, const Vec3_t* gust, int depth)
{
    // One draw per segment, shared by its three axes, so the segments of a plant do not move in
    // step.
    const float r = _Random();
    for (int a = 0; a < 3; a++)
    {
        // The gust grows with the depth, so outer segments swing more; an Extra of 1 shuts the
        // gust out on that axis.
        const float g = gust->p[2 - a]; // axis x takes the gust's z, z its x
        float* v = &seg->AngleDelta.p[a];
        *v = (1.0f - seg->Extra.p[a]) * ((float)depth * r * g * _SWAY_SCALE) + *v +
             _SPRING * (seg->RestAngles.p[a] - seg->CurAngles.p[a]);
        // Without a gust, an angle 10 above rest and a speed of 0 give a speed of -0.8, an angle
        // 9.2 above rest, and -0.776 kept after damping.
        seg->CurAngles.p[a] += *v;
        *v *= _DAMPING;
    }
    for (PlantsysSegment_t* child = seg->pFirstChild; child; child = child->pNext)
        _Sway(child, gust, depth + 1);
}

// Moves the angle by step but holds it within PLANT_BEND_LIMIT of rest on either side, so a long
// contact cannot bend the plant further.
static float _Bend(float current, float rest, float step)
{
    const float bent = current + step;
    if (bent > rest + PLANT_BEND_LIMIT)
        return rest + PLANT_BEND_LIMIT;
    return bent < rest - PLANT_BEND_LIMIT ? rest - PLANT_BEND_LIMIT : bent;
}

void plant_MovePlants(const Vec3_t* wind)
{
    for (int i = 0; i < PLANT_MAX_VERSIONS; i++)
    {
        PlantsysPlant_t* plant = _apVersions[i];
        if (!plant || !plant->pRoot)
            continue;
        PlantsysSegment_t* root = plant->pRoot;
        // A version in contact does not sway. Once the contact flag is cleared the copy comes back
        // here, and the spring draws it toward its rest angles until it is released.
        if (!(plant->Work.nFlags & PLANT_VERSION_CONTACT))
            _Sway(root, wind, 1);
        else if (!(plant->Work.CentreOffset.p[1] < 0.0f))
        {
            // A push along z turns the root about x, and a push along x turns it about z. Just the
            // root's angles change.
            root->CurAngles.p[0] =
                _Bend(root->CurAngles.p[0], root->RestAngles.p[0], PLANT_BEND_STEP * plant->Work.fCrushZ);
            root->CurAngles.p[2] =
                _Bend(root->CurAngles.p[2], root->RestAngles.p[2], PLANT_BEND_STEP * plant->Work.fCrushX);
        }
    }
}

// ---- Copies ----

static void _FreeTree(PlantsysSegment_t* seg)
{
    while (seg)
    {
        // Read before the push, because the segment belongs to the pool afterwards.
        PlantsysSegment_t* next = seg->pNext;
        _FreeTree(seg->pFirstChild);
        pstack_Push(&_TreeSegStack, seg);
        seg = next;
    }
}

// A copy of the tree with as many segments as the pool gives; NULL when not even the root.
static PlantsysSegment_t* _CopyTree(const PlantsysSegment_t* src)
{
    PlantsysSegment_t* seg = (PlantsysSegment_t*)pstack_Pop(&_TreeSegStack);
    if (!seg)
        return NULL;
    *seg = *src;
    // The struct copy brought the source's links along. Left in place, they would make _FreeTree
    // push the world plant's own segments into the pool.
    seg->pNext = seg->pFirstChild = NULL;
    seg->nChildren = 0;
    PlantsysSegment_t** tail = &seg->pFirstChild;
    for (const PlantsysSegment_t* child = src->pFirstChild; child; child = child->pNext)
    {
        PlantsysSegment_t* copy = _CopyTree(child);
        // When the pool runs dry the tree ends here, with links and child count that still agree.
        if (!copy)
            break;
        *tail = copy;
        tail = &copy->pNext;
        seg->nChildren++;
    }
    return seg;
}

// The version of a slot index, or NULL.
static PlantsysPlant_t* _Version(uint32_t index)
{
    return index < PLANT_MAX_VERSIONS ? _apVersions[index] : NULL;
}

// Ends the placement's hold on its copy and frees the copy with its last user. World plants are
// never given back to the pool.
static void _ReleaseCopy(PLInstance_t* place)
{
    PlantsysPlant_t* copy = _Version(place->nOverridePlant);
    place->nFlags &= (uint16_t) ~(PLANT_PLACE_OWN_COPY | PLANT_PLACE_CONTACT);
    if (!copy || (copy->Work.nFlags & PLANT_VERSION_WORLD))
        return;
    // A count of 2 drops to 1 and the copy stays; a count of 1 drops to 0 and it goes.
    if (copy->Work.nUseCount && --copy->Work.nUseCount)
        return;
    _FreeTree(copy->pRoot);
    _apVersions[place->nOverridePlant] = NULL;
    Plant_pPackage->ppPlants[place->nOverridePlant] = NULL;
    pstack_Push(&_PlantStack, copy);
}

// A new bent copy of the placement's world plant in the first free slot; its index, or -1.
static int _MakeCopy(const PlantsysPlant_t* plant)
{
    int slot = -1;
    for (int i = (int)Plant_nWorldPlants; i < PLANT_MAX_VERSIONS && slot < 0; i++)
        if (!_apVersions[i])
            slot = i;
    if (slot < 0)
        return -1;
    PlantsysPlant_t* copy = (PlantsysPlant_t*)pstack_Pop(&_PlantStack);
    if (!copy)
        return -1;
    *copy = *plant;
    copy->pRoot = _CopyTree(plant->pRoot);
    if (!copy->pRoot)
    {
        // Without a root the copy is of no use, so its record goes back before the failure is
        // reported.
        pstack_Push(&_PlantStack, copy);
        return -1;
    }
    // Clears the world flag taken over from the source; with it set, _ReleaseCopy would never free
    // the copy.
    copy->Work.nFlags = 0;
    copy->Work.nUseCount = 0;
    memset(&copy->Work.CentreOffset, 0, sizeof copy->Work.CentreOffset);
    _apVersions[slot] = copy;
    Plant_pPackage->ppPlants[slot] = copy;
    return slot;
}

void plant_CollideInstancesWithCrushSphere(PLInstance_t* placements, int count, const Vec3_t* centre,
                                           float radius)
{
    for (int i = 0; Plant_bRunning && placements && i < count; i++)
    {
        PLInstance_t* place = &placements[i];
        if (place->nDefaultPlant >= Plant_nWorldPlants || !_apVersions[place->nDefaultPlant])
            continue;
        PlantsysPlant_t* own =
            (place->nFlags & PLANT_PLACE_OWN_COPY) ? _Version(place->nOverridePlant) : NULL;
        PlantsysPlant_t* plant = own ? own : _apVersions[place->nDefaultPlant];
        float d2 = 0.0f;
        for (int c = 0; c < 3; c++)
        {
            const float d = centre->p[c] - (place->WorldLocation.p[c] + plant->Work.CentreOffset.p[c]);
            d2 += d * d;
        }
        // The limit is the sum of the squares, not the square of the sum: radii of 3 and 4 meet at
        // a distance of 5.
        const float limit = plant->Work.afTaken[3] * plant->Work.afTaken[3] + radius * radius;
        if ((place->nFlags & PLANT_PLACE_CONTACT) && d2 > limit)
        {
            place->nFlags &= (uint16_t)~PLANT_PLACE_CONTACT;
            if (own)
                own->Work.nFlags &= (uint16_t)~PLANT_VERSION_CONTACT;
            // The copy is kept for the countdown, which gives it time to swing back before the
            // world plant takes over.
            place->nCountdown = PLANT_RELEASE_FRAMES;
        }
        else if (!(place->nFlags & PLANT_PLACE_CONTACT) && d2 < limit)
        {
            // A plant touched again during its countdown starts from a fresh, unbent copy. The old
            // one is released once the new one exists, so a full pool leaves the placement as it
            // was.
            const int slot = _MakeCopy(_apVersions[place->nDefaultPlant]);
            if (slot < 0)
                continue;
            // Has to come before the flags and slot are set below: the release clears both flags
            // and finds the old copy by nOverridePlant.
            if (place->nFlags & PLANT_PLACE_OWN_COPY)
                _ReleaseCopy(place);
            PlantsysPlant_t* copy = _apVersions[slot];
            place->nFlags |= PLANT_PLACE_OWN_COPY | PLANT_PLACE_CONTACT;
            place->nOverridePlant = (uint16_t)slot;
            copy->Work.nFlags |= PLANT_VERSION_CONTACT;
            copy->Work.nUseCount++;
            const float dx = place->WorldLocation.p[0] - centre->p[0];
            const float dz = place->WorldLocation.p[2] - centre->p[2];
            float dist = std::sqrt(dx * dx + dz * dz);
            // A sphere straight above or below the plant gives no direction; dividing by 1 leaves
            // both parts 0 and the plant unbent.
            dist = dist > 0.0f ? dist : 1.0f;
            // The push points from the sphere to the plant and stays fixed for the whole contact.
            // For dx 3 and dz 4 the distance is 5, which gives 0.8 here and 0.6 for x.
            copy->Work.fCrushZ = dz / dist;
            copy->Work.fCrushX = dx / dist;
        }
    }
}

int plant_WorkInstanceList(int count, PLInstance_t* placements)
{
    int holding = 0;
    for (int i = 0; Plant_bRunning && placements && i < count; i++)
    {
        PLInstance_t* place = &placements[i];
        // A countdown of 2 becomes 1 and the copy stays; the next call makes it 0 and releases it.
        // One set by the crush test below starts to run at the next call.
        if ((place->nFlags & PLANT_PLACE_OWN_COPY) && !(place->nFlags & PLANT_PLACE_CONTACT) &&
            (!place->nCountdown || !--place->nCountdown))
            _ReleaseCopy(place);
    }
    const WorldOb_t* truck = Plant_Hooks.pfnCrushObject ? Plant_Hooks.pfnCrushObject() : NULL;
    if (truck)
        plant_CollideInstancesWithCrushSphere(placements, count, &truck->Orient.Pos, PLANT_CRUSH_RADIUS);
    for (int i = 0; placements && i < count; i++)
        holding += (placements[i].nFlags & PLANT_PLACE_OWN_COPY) != 0;
    return holding;
}

int plant_WorkSectorPlants(void)
{
    int holding = 0;
    // Only sectors on the display list are worked here, so a placement elsewhere keeps its copy
    // and its countdown until its sector is listed again.
    for (uint32_t i = 0; World_ppDisplayList && i < World_nDisplayCount; i++)
    {
        WorldSector_t* sector = World_ppDisplayList[i];
        if (sector && sector->nPLInstanceArrayCount && sector->pPLInstanceArray)
            holding += plant_WorkInstanceList((int)sector->nPLInstanceArrayCount,
                                              (PLInstance_t*)sector->pPLInstanceArray);
    }
    return holding;
}

void plant_Update(void)
{
    if (!Plant_bRunning)
        return;
    Vec3_t gust;
    // At a wind strength of 1 each part of the gust lies between -0.25 and 0.25.
    for (int c = 0; c < 3; c++)
        gust.p[c] = (_Random() - 0.5f) * nuplant_WindStrength * _GUST_SCALE;
    // The plants move before the contacts are tested, so a new copy starts to bend at the next
    // update.
    plant_MovePlants(&gust);
    plant_WorkSectorPlants();
}
