// The sixteen trucks, their models, shadows and sounds, and the choice of computer trucks.
//
// Trucks: the table of the sixteen trucks (names, archive objects, difficulty, paints), the truck model on a
// racer's world object, its shadow, its sound categories, and the choice of the computer-driven trucks of a
// race under a texture-memory budget.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

typedef struct ShadowCaster_s ShadowCaster_t;

#define TRUCKS_NUM_TRUCKS 16
#define TRUCKS_NUM_MAIN 12 // trucks 0-11; 12-15 are the extra trucks with four paint schemes each
#define TRUCKS_NUM_CATEGORIES 4
#define TRUCKS_SEED_START 0xABA12345u    // the computer trucks' list: the seed word before the entries mix in
#define TRUCKS_NUM_CATEGORY_CODES 8      // sound-record categories 0-7, mapped onto the four slots
#define TRUCKS_NAME_LEN 12               // an archive object name and its NUL
#define TRUCKS_FLAG_IS_TRUCK 0x80000000u // world-object flag of a truck
#define TRUCKS_FLAG_HAS_SHADOW 0x800     // world-object flag: a shadow caster is attached

// Result bits of the drone list.
#define TRUCKS_DRONES_BELOW_MINUS_ONE 0x1 // an entry below -1 was made a drone
#define TRUCKS_DRONES_ABOVE_LAST 0x2      // an entry above 15 was made truck 0
#define TRUCKS_DRONES_HUMANS_OVER 0x4     // the humans' trucks leave less than two pages
#define TRUCKS_DRONES_UNRESOLVED 0x8      // some entries took the last preset truck
#define TRUCKS_DRONES_OVER_BUDGET 0x10    // the pages used exceed the budget

// One sound of a category (12 bytes).
typedef struct TSTableEntry_s
{
    uint32_t nSampleId;
    float fArgument;
    uint8_t nVolume, nPitch, nPriority, nPan;
} TSTableEntry_t;

// One of a truck's four sound categories, read by the race sounds.
typedef struct TruckSoundCategory_s
{
    uint32_t nNumEntries;
    uint32_t nFlags;
    TSTableEntry_t* aTableEntry;
} TruckSoundCategory_t;

// The scratch record the truck's sound object is read into, one record at a time.
typedef struct TruckSoundRecord_s
{
    uint16_t nWhat; // 1: a category header, else an entry
    int32_t nCategory;
    uint32_t nFlags;
    uint16_t nNumber;     // a header's entry count, an entry's index
    TSTableEntry_t Entry; // an entry's sound
} TruckSoundRecord_t;

struct TruckData_s
{
    char pszTruckName[24];
    char pszTruckObName[TRUCKS_NAME_LEN]; // character 9 'H': the lower level of detail; 10: the paint digit
    char pszAnimName[TRUCKS_NAME_LEN];
    char pszShadowName[TRUCKS_NAME_LEN]; // empty: no shadow
    char pszChromeName[TRUCKS_NAME_LEN];
    char pszDirtName[TRUCKS_NAME_LEN];
    char pszTireSwapTex[TRUCKS_NAME_LEN];
    char pszSoundName[TRUCKS_NAME_LEN]; // a tagged-record object, 11 characters
    char pszFlameName[TRUCKS_NAME_LEN];
    char cIdChar;
    uint8_t nDifficulty;
    uint8_t nNumPaintSchemes; // 1 or 4
    uint8_t Pad;
    int32_t bCanBeAI;                          // the truck's computer-driver data exists (set at every reset)
    TruckSoundCategory_t* aTruckSoundCategory; // four slots, null until loaded
};

extern struct TruckData_s Trucks_aInfo[TRUCKS_NUM_TRUCKS];
// The shadow caster's four values per truck, handed on as they stand.
extern const float Trucks_casterInfo[TRUCKS_NUM_TRUCKS][4];
// Where a carried flag stands on each truck and its up direction, in the truck's own coordinates.
extern const Vec3_t Trucks_aFlagPos_MS[TRUCKS_NUM_TRUCKS];
extern const Vec3_t Trucks_aUnitFlagUpVec_MS[TRUCKS_NUM_TRUCKS];
// The sound object's template (ended by a row with an empty name).
extern const GameTagTemplateField_t Trucks_TruckSoundReadWriteTemplate[];
// The seed word of the last drone list; its low bit picks the song variant.
extern uint32_t Trucks_nTruckpickRandomSeed;
// Messages the truck and track tables print on the cabinet's console (standard error unless replaced).
extern void (*Trucks_pfnConsole)(const char* format, ...);

// trucks_Reset; 1.
int trucks_ModuleInit(void);
// Every truck's sound categories forgotten and its computer-driver data looked up; drone difficulty 128,
// texture-page budget 17, main-truck limit 4.
void trucks_Reset(void);
// Sets the drone list's texture-page budget; the previous one.
float trucks_SetTruckTexturePageBudget(float budget);
// Sets the drone list's difficulty; the previous one.
int trucks_SetDroneSetDifficulty(int difficulty);
// Sets the drone list's main-truck limit; the previous one.
int trucks_SetMainTruckLimit(int limit);
// The truck's model (in paint) on ob, with its lower level of detail; with loadAnother a further copy of a
// model already loaded. A missing model leaves ob without a mesh. ob.
WorldOb_t* trucks_Init(int truck, int paint, WorldOb_t* ob, int loadAnother);
// The truck's shadow on ob; null when the truck has none, ob already casts one or the caster failed.
ShadowCaster_t* trucks_AddShadow(WorldOb_t* ob, int truck);
// Frees a caster; null is ignored.
void trucks_RemoveShadow(ShadowCaster_t* caster);
// The truck's sound categories read: 1 when loaded (now or before), 0 when sound is off, the truck or its
// sound object is not there or memory is short.
int trucks_LoadSounds(int truck);
// Replaces every -1 of trucks (n entries) with a truck for a computer driver and writes a paint for every
// entry; the result bits (TRUCKS_DRONES_*). Sets Trucks_nTruckpickRandomSeed.
int trucks_GenerateDroneList(int16_t* trucks, int16_t* paints, int n);
