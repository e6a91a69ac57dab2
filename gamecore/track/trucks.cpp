// The truck table, truck models, shadows and sound categories.
//
// Trucks: the truck table with its per-truck constants, the truck model on a world object, its shadow and
// the truck's sound categories read from its tagged-record object.
#include "gamecore/track/trucks.h"

#include "gamecore/track/terrain.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/sound.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/shadow.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Zero-based positions in the 11-character object names: in "gvvrumblrp0" the 'p' is character 9
// and the final '0' is character 10.
#define TRUCKS_LOWER_LOD_CHAR 9 // model name character that selects the lower level of detail
#define TRUCKS_PAINT_CHAR 10    // model name character of the paint scheme
#define TRUCKS_SOUND_HEADER 1   // "WHAT" of a category header

// clang-format off
struct TruckData_s Trucks_aInfo[TRUCKS_NUM_TRUCKS] = {
    // name             model          animation      shadow         chrome dirt           tire           sound          flame         id  diff paints
    {"Hyena",         "gvvrumblrp0", "xtarumblrp0", "tvvrumblr00", "", "tvv___mud20", "TVVTIRMONB0", "dvsrumblr10", "GVV_RUMFL2Z", 'H',  32, 1, 0, 0, nullptr},
    {"Outlaw",        "gvvgrizlyp0", "xtagrizlyp0", "tvvgrizly00", "", "tvv___mud20", "TVVTIRMONB0", "dvsgrizly10", "GVV_GRZFL2Z", 'O', 220, 1, 0, 0, nullptr},
    {"General",       "gvvdiggerp0", "xtadiggerp0", "tvvdigger00", "", "tvv___mud20", "TVVTIRMONB0", "dvsdigger10", "GVV_DIGFL2Z", 'F', 128, 1, 0, 0, nullptr},
    {"Thrasher",      "gvvtwistrp0", "xtatwistrp0", "tvvtwistr00", "", "tvv___mud20", "TVVTIRMONB0", "dvstwistr10", "GVV_TWSFL2Z", 'R',  48, 1, 0, 0, nullptr},
    {"Silver Streak", "gvvbanditp0", "xtabanditp0", "tvvbandit00", "", "tvv___mud20", "TVVTIRMONB0", "dvsbandit10", "GVV_BANFL2Z", 'S', 160, 1, 0, 0, nullptr},
    {"Snake Eyes",    "gvvcobaltp0", "xtacobaltp0", "tvvcobalt00", "", "tvv___mud20", "TVV_TIRE_B0", "dvscobalt10", "GVV_COBFL2Z", 'G', 200, 1, 0, 0, nullptr},
    {"Chieftain",     "gvvraptorp0", "xtaraptorp0", "tvvraptor00", "", "tvv___mud20", "TVVTIRMONB0", "dvsraptor10", "GVV_RAPFL2Z", 'C', 110, 1, 0, 0, nullptr},
    {"Bad Omen",      "gvvbouldrp0", "xtabouldrp0", "tvvbouldr00", "", "tvv___mud20", "TVVDTIRE_B0", "dvsbouldr10", "GVV_BLDFL2Z", 'D', 230, 1, 0, 0, nullptr},
    {"Nitro Ninja",   "gvvmaulerp0", "xtamaulerp0", "tvvmauler00", "", "tvv___mud20", "TVVITIRE_B0", "dvsmauler10", "GVV_MAUFL2Z", 'I', 190, 1, 0, 0, nullptr},
    {"Wildcat",       "gvvvipersp0", "xtavipersp0", "tvvvipers00", "", "tvv___mud20", "TVVTIRMONB0", "dvsvipers10", "GVV_VIPFL2Z", 'P', 160, 1, 0, 0, nullptr},
    {"Dust Devil",    "gvvtitanap0", "xtatitanap0", "tvvtitana00", "", "tvv___mud20", "TVVTIRMONB0", "dvstitana10", "GVV_TNAFL2Z", 'B', 100, 1, 0, 0, nullptr},
    {"Stinger",       "gvvtitanbp0", "xtatitanbp0", "tvvtitanb00", "", "tvv___mud20", "TVVTIRMONB0", "dvstitanb10", "GVV_TNBFL2Z", 'V', 100, 1, 0, 0, nullptr},
    {"Stonejaw",      "gvvscraprp0", "xtascraprp0", "tvvscrapr00", "", "tvv___mud20", "TVVTIRMONB0", "dvsscrapr10", "GVV_SCRFL2Z", 'K', 110, 4, 0, 0, nullptr},
    {"Ironmark",      "gvvbruisrp0", "xtabruisrp0", "tvvbruisr00", "", "tvv___mud20", "TVVTIRMONB0", "dvsbruisr10", "GVV_BRUFL2Z", 'A', 220, 4, 0, 0, nullptr},
    {"Cragmoor",      "gvvgoblinp0", "xtagoblinp0", "tvvgoblin00", "", "tvv___mud20", "TVVTIRMONB0", "dvsgoblin10", "GVV_GOBFL2Z", 'E',  80, 4, 0, 0, nullptr},
    {"Rally",         "gvvwraithp0", "xtawraithp0", "tvvwraith00", "", "tvv___mud20", "TVVITIRE_B0", "dvswraith10", "GVV_WRAFL2Z", 'J', 180, 4, 0, 0, nullptr},
};

// Rows follow the order of Trucks_aInfo and are indexed by the same truck number, so a truck moved
// in one table has to move in this one and in the two flag tables below.
const float Trucks_casterInfo[TRUCKS_NUM_TRUCKS][4] = {
    {4.2f, 4.6f, 128, 128}, {4.4f, 4.4f, 128, 128}, {2.9f, 3.4f, 128, 135}, {3.8f, 4.2f, 128, 118},
    {3.0f, 3.7f, 118, 127}, {2.2f, 2.9f, 128, 108}, {3.5f, 3.6f, 128, 128}, {2.8f, 2.8f, 128, 128},
    {4.4f, 4.4f, 128, 128}, {3.4f, 3.6f, 128, 124}, {4.0f, 4.2f, 128, 124}, {4.0f, 4.2f, 128, 128},
    {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128},
};

const Vec3_t Trucks_aFlagPos_MS[TRUCKS_NUM_TRUCKS] = {
    {{0, 1.19f, -21.07f}}, {{0, 8.22f, -17.05f}},  {{0, 12.63f, -6.65f}},   {{0, 3.31f, -25.23f}},
    {{0, 11.38f, -4.71f}}, {{0, 13.68f, -30.35f}}, {{0, 16.08f, -3.71f}},   {{0, 9.54f, -4.2f}},
    {{0, 1.87f, -23.99f}}, {{0, 1.87f, -23.98f}},  {{0, 4.38f, -16.55f}},   {{0, 4.38f, -16.55f}},
    {{0, 11.5f, -17.877f}}, {{0, 8.997f, -8.62f}}, {{0, 9.984f, -3.436f}},  {{0, 10.331f, -17.127f}},
};

#define _UP_STRAIGHT {{0, 1.0f, 0}}
#define _UP_A {{0, 0.8944272f, -0.4472136f}}
#define _UP_B {{0, 0.9246367f, -0.3808504f}}
#define _UP_C {{0, 0.9591103f, -0.2830326f}}
const Vec3_t Trucks_aUnitFlagUpVec_MS[TRUCKS_NUM_TRUCKS] = {
    _UP_STRAIGHT, _UP_STRAIGHT, _UP_A, _UP_B, _UP_A, _UP_A, _UP_A, _UP_A,
    _UP_C, _UP_C, _UP_STRAIGHT, _UP_STRAIGHT, _UP_STRAIGHT, _UP_STRAIGHT, _UP_STRAIGHT, _UP_STRAIGHT,
};
#undef _UP_STRAIGHT
#undef _UP_A
#undef _UP_B
#undef _UP_C

// The store code has to match the width of the field, since the value is placed by offset alone: a
// U16 code for the uint16_t nWhat, a U8 code for the uint8_t nVolume.
#define _TS_INT(key, store, field) {key, GAMETAG_TYPE_INT, store, 0, offsetof(TruckSoundRecord_t, field)}
const GameTagTemplateField_t Trucks_TruckSoundReadWriteTemplate[] = {
    _TS_INT("WHAT", GAMETAG_STORE_U16, nWhat),
    _TS_INT("CATEGORY", GAMETAG_STORE_S32, nCategory),
    _TS_INT("FLAGS", GAMETAG_STORE_U32, nFlags),
    _TS_INT("NUMBER", GAMETAG_STORE_U16, nNumber),
    _TS_INT("SAMPLE_ID", GAMETAG_STORE_U32, Entry.nSampleId),
    {"ARGUMENT", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(TruckSoundRecord_t, Entry.fArgument)},
    _TS_INT("VOLUME", GAMETAG_STORE_U8, Entry.nVolume),
    _TS_INT("PITCH", GAMETAG_STORE_U8, Entry.nPitch),
    _TS_INT("PRIORITY", GAMETAG_STORE_U8, Entry.nPriority),
    _TS_INT("PAN", GAMETAG_STORE_U8, Entry.nPan),
    {"", 0, 0, 0, 0},
};
#undef _TS_INT

// The slot of each record category; -1: ignored.
static const int _aCategorySlot[TRUCKS_NUM_CATEGORY_CODES] = {0, 1, -1, 2, 3, -1, -1, -1};
// clang-format on

static void _ConsoleToStderr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// Called without a null test throughout this file, so a replacement has to be a real function.
void (*Trucks_pfnConsole)(const char* format, ...) = _ConsoleToStderr;

// The truck whose sound object is being read, the record it is read into and the records begun so far.
static TruckSoundCategory_t* _pLoadingCategories;
// A single scratch record serves every load, so two trucks cannot be loaded at the same time.
static TruckSoundRecord_t _SoundRecord;
static int _nSoundRecords;

// Needed before drones are picked: the table starts with bCanBeAI at 0, and the drone scoring
// rejects such trucks until trucks_Reset has looked their data up.
int trucks_ModuleInit(void)
{
    trucks_Reset();
    return 1;
}

// The computer-driver data of a truck: its model name with "XVD" for the first three characters.
static int _HasDriverData(const struct TruckData_s* t)
{
    char name[TRUCKS_NAME_LEN];
    memcpy(name, t->pszTruckObName, sizeof name);
    name[sizeof name - 1] = '\0';
    // Overwrites three characters without adding a terminator, so the rest of the name stays:
    // "gvvrumblrp0" becomes "XVDrumblrp0".
    memcpy(name, "XVD", 3);
    return obsys_ObjectExists(name);
}

void trucks_Reset(void)
{
    for (struct TruckData_s& t : Trucks_aInfo)
    {
        // With the pointer null again, the next trucks_LoadSounds reads the sound object afresh
        // instead of returning early.
        t.aTruckSoundCategory = nullptr;
        t.bCanBeAI = _HasDriverData(&t);
    }
    trucks_SetDroneSetDifficulty(128);
    // The drone list keeps one page back besides what the preset trucks use: two different main
    // trucks at 2 pages each leave 17 - (4 + 1) = 12 for drones.
    trucks_SetTruckTexturePageBudget(17.0f);
    trucks_SetMainTruckLimit(4);
}

WorldOb_t* trucks_Init(int truck, int paint, WorldOb_t* ob, int loadAnother)
{
    // Done before the range check, so an invalid truck number still gives the caller an
    // initialized object, though without the truck flag or user id.
    worldob_Init(ob);
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS)
        return ob;
    char name[TRUCKS_NAME_LEN];
    memcpy(name, Trucks_aInfo[truck].pszTruckObName, sizeof name);
    name[sizeof name - 1] = '\0';
    // Paint 0 keeps the name from the table. Paint 2 turns "gvvscraprp0" into "gvvscraprp2"; only
    // 0 to 9 give a digit.
    if (paint)
        name[TRUCKS_PAINT_CHAR] = (char)('0' + paint);
    Mesh3d_t* mesh;
    if (!loadAnother)
    {
        // The special mode covers just the main model's load and is put back before the lower
        // level of detail is loaded.
        obsys_SetSpecialMode(1, 1);
        mesh = (Mesh3d_t*)obsys_Load(name);
        obsys_SetSpecialMode(0, 0);
        if (mesh)
        {
            // The paint digit is already in place, so both levels share a scheme: "gvvscraprp2" is
            // followed by "gvvscraprH2". The name changes only after a successful load, so the
            // message below still shows the model that was missing.
            name[TRUCKS_LOWER_LOD_CHAR] = 'H';
            mesh->pLowerLodMesh = (Mesh3d_t*)obsys_Load(name);
        }
    }
    else
    {
        // The hook is optional; without one the first argument is 0, as it is outside demo mode.
        // This path leaves pLowerLodMesh alone.
        obsys_SetSpecialMode((Terrain_Hooks.pfnDemoMode && Terrain_Hooks.pfnDemoMode()) ? 1 : 0, 1);
        mesh = (Mesh3d_t*)obsys_LoadAnother(name);
        obsys_SetSpecialMode(0, 0);
    }
    // A truck whose model is missing stands in the world without one rather than on a null mesh.
    if (mesh)
        worldob_InitMesh(ob, mesh);
    else
        dbgprint_Printf("Trucks: no model %s for truck %d\n", name, truck);
    // Set with or without a mesh, so the object can still be recognized as this truck.
    ob->nUserId = (uint16_t)truck;
    ob->nFlags |= TRUCKS_FLAG_IS_TRUCK;
    return ob;
}

ShadowCaster_t* trucks_AddShadow(WorldOb_t* ob, int truck)
{
    // The range test has to come first because the next one indexes the table with truck.
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS || !Trucks_aInfo[truck].pszShadowName[0] ||
        (ob->nFlags & TRUCKS_FLAG_HAS_SHADOW))
        return nullptr;
    const float* c = Trucks_casterInfo[truck];
    return shadow_AllocCaster(ob, Trucks_aInfo[truck].pszShadowName, c[0], c[1], c[2], c[3]);
}

void trucks_RemoveShadow(ShadowCaster_t* caster)
{
    if (caster)
        shadow_DeallocCaster(caster);
}

// Files the finished record into the categories of the truck being loaded.
static void _FileSoundRecord(const TruckSoundRecord_t* r)
{
    // The pointer is set only while trucks_LoadSounds is reading.
    if (!_pLoadingCategories)
    {
        Trucks_pfnConsole("trucks gametag read error -- no truck pointer\n");
        return;
    }
    if (r->nCategory < 0 || r->nCategory >= TRUCKS_NUM_CATEGORY_CODES)
    {
        Trucks_pfnConsole("trucks gametag read error -- too many categories %d\n", (int)r->nCategory);
        return;
    }
    // Codes 0, 1, 3 and 4 go to slots 0, 1, 2 and 3; codes 2, 5, 6 and 7 are dropped without a
    // message.
    const int slot = _aCategorySlot[r->nCategory];
    if (slot < 0)
        return;
    TruckSoundCategory_t* c = &_pLoadingCategories[slot];
    if (r->nWhat == TRUCKS_SOUND_HEADER)
    {
        // A header has to precede its entries: until it sets the count, the zeroed category has 0
        // entries and the index check below refuses them all.
        c->nNumEntries = r->nNumber;
        c->aTableEntry =
            (TSTableEntry_t*)sysmem_fSafeAllocAndZero(r->nNumber * (unsigned)sizeof(TSTableEntry_t));
        if (!c->aTableEntry)
        {
            Trucks_pfnConsole("Error allocaing memory for TSTableEntry\n");
            // A zero count makes that check turn away later entries, which would otherwise be
            // written through the null table.
            c->nNumEntries = 0;
        }
        c->nFlags = r->nFlags;
        return;
    }
    // Entry numbers start at 0, so a header with NUMBER 6 accepts entries 0 to 5.
    if (r->nNumber >= c->nNumEntries)
    {
        Trucks_pfnConsole("Index error line %d file %s\n", __LINE__, __FILE__);
        return;
    }
    // Copied by value, because the scratch record is reused for the next one.
    c->aTableEntry[r->nNumber] = r->Entry;
}

// The reader's call at each record start: the record before it is complete (none before the first).
static void* _NextSoundRecord(void* current)
{
    // With three records, the calls at their starts file nothing, then record 1, then record 2;
    // record 3 waits for the extra call in trucks_LoadSounds.
    if (_nSoundRecords++ > 0)
        _FileSoundRecord(&_SoundRecord);
    return current;
}

int trucks_LoadSounds(int truck)
{
    if (!sound_bEnabled || !Sound_bModuleInitialized || truck < 0 || truck >= TRUCKS_NUM_TRUCKS)
        return 0;
    struct TruckData_s* t = &Trucks_aInfo[truck];
    if (t->aTruckSoundCategory)
        return 1;
    // The name must fill all 11 characters, and strnlen stays inside the field even if it has no
    // terminator.
    if (strnlen(t->pszSoundName, sizeof t->pszSoundName) != TRUCKS_NAME_LEN - 1 ||
        !obsys_ObjectExists(t->pszSoundName))
    {
        dbgprint_Printf("Trucks: Invalid sounds file name for truck %s\n", t->pszTruckName);
        return 0;
    }
    // Zeroed memory means a category whose header never appears reads as empty, with no entries
    // and a null table.
    t->aTruckSoundCategory = (TruckSoundCategory_t*)sysmem_fSafeAllocAndZero(
        TRUCKS_NUM_CATEGORIES * (unsigned)sizeof(TruckSoundCategory_t));
    if (!t->aTruckSoundCategory)
    {
        Trucks_pfnConsole("Couldn't alloc space for sound categories\n");
        return 0;
    }
    memset(&_SoundRecord, 0, sizeof _SoundRecord);
    // Back to 0 for each load, or the first record start would file the blank scratch record.
    _nSoundRecords = 0;
    _pLoadingCategories = t->aTruckSoundCategory;
    // No record start follows the last record, so a successful read ends with one more call to
    // file it. If the object held no records, the count is still 0 and that call files nothing.
    if (gametag_ReadGameTagFile(t->pszSoundName, Trucks_TruckSoundReadWriteTemplate, &_SoundRecord,
                                _NextSoundRecord) == GAMETAG_OK)
        _NextSoundRecord(&_SoundRecord);
    else
        Trucks_pfnConsole("Trucks load sounds: Gametag failure!\n");
    // Any record filed outside a load now reports an error instead of changing the last truck's
    // categories.
    _pLoadingCategories = nullptr;
    return 1;
}
