// Truck animation and drawing.
//
// Truck animation and drawing: a truck model's keyframed wheel, axle and body groups per level of detail,
// posed every frame, the wheel data handed to the physics, the truck drawn with tyre blur, mud, damage and
// power-up passes, and the mud thrown on it.
#pragma once

#include "vornt/base/xfm.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

typedef struct _Mesh3d_s Mesh3d_t;
typedef struct TexDef_s TexDef_t;
typedef struct TruckWheelInfo_s TruckWheelInfo_t;

#define TRANIM_MAX_ENTRIES 110 // entry descriptors of one animation object
#define TRANIM_MAX_GROUPS 100  // pose records, one per mesh group index
#define TRANIM_NUM_WHEELS 4    // wheel n is group id n x 100
#define TRANIM_WHEEL_ID_STEP 100
#define TRANIM_FRONT_AXLE_ID 400
#define TRANIM_REAR_AXLE_ID 500
#define TRANIM_BODY_ID 5096
#define TRANIM_GROUP_ID_LIMIT 0x4000       // entries below this id belong to a mesh group
#define TRANIM_MUD_INFO_ID 0x2000          // the mesh's extra-information record of the body's mud mapping
#define TRANIM_MUD_SKIP 3.4028235e38f      // a mud-mapping record starting with this is not mapped
#define TRANIM_BLUR_SPEED 60.0f            // a wheel turning faster shows the blurred tyre texture
#define TRANIM_MESH_MUD_SCALED 0x80000000u // mesh flag: the mud mapping is in texel units

// The payload of a group entry as the posing reads it (28 bytes, little-endian in the object).
typedef struct TranimGroupEntry_s
{
    uint32_t nGroup; // index of the group in the mesh, written at load
    Vec3_t Pivot;
    float fRadius;
    float fHalfWidth;
    float fFollowers; // parts after this one (ids + 1, + 2, ...) that move with it
} TranimGroupEntry_t;

// An entry descriptor: the entry's id and size (with its four-byte head) and its payload in the object.
typedef struct TranimEntry_s
{
    uint16_t nId;
    uint16_t nSize;
    uint8_t* pPayload;
} TranimEntry_t;

// A track of the object: the group it drives and its translation and rotation keys (28 bytes each).
typedef struct TranimTrack_s
{
    uint32_t nMoves;
    uint32_t nTurns;
    uint32_t nId;
    const uint8_t* pMoves;
    const uint8_t* pTurns;
} TranimTrack_t;

// One level of detail of a truck model's animation, chained to the next lower level.
typedef struct TruckAnim_s
{
    int bEnable; // 0 at the letters 'L' and 'X': wheels are not turned
    uint32_t nEntries;
    uint32_t nTracks;
    int nBodyGroup; // -1 when the mesh has no body group
    int anWheelGroup[TRANIM_NUM_WHEELS];
    TranimEntry_t aEntry[TRANIM_MAX_ENTRIES];
    const float* pMudData; // six floats (three s, t pairs) per mesh triangle, or null
    TexDef_t* pMudTex;
    float* pMudLevels; // one per triangle corner, 0..255, or null
    TexDef_t* pTireTex;
    TexDef_t* pBlurTireTex;
    Mesh3d_t* pMesh;
    struct TruckAnim_s* pNext;
    TranimTrack_t* pTracks; // nTracks records
} TruckAnim_t;

// A group's pose: angles (16-bit units), translation and the matrix built from them.
typedef struct TranimJoint_s
{
    float afAngle[3];
    Vec3_t Offset;
    Mtx4_t Mtx;
} TranimJoint_t;

// The pose of the truck being drawn, one record per mesh group index.
extern TranimJoint_t tranim_JOI[TRANIM_MAX_GROUPS];
// The tyre blur amount of the wheel being drawn, 0..1.
extern float tranim_blurAmt;

// Error results of the posing.
#define TRANIM_ERR_NO_RECORD -1
#define TRANIM_ERR_NO_TRACK -2
#define TRANIM_ERR_NO_ENTRY -3
#define TRANIM_ERR_NO_GROUP -4
#define TRANIM_ERR_NOT_IN_CHAIN -100

// Module table row "TRUCK ANIM": 1.
int tranim_ModuleInit(void);
// Reset list row: forgets the loader's and the mud's recursion depths.
void tranim_Reset(void);
// Loads the truck's animation objects down the mesh's chain of levels; *out gets the record of mesh's level,
// or null (no animation name, or the object missing or refused).
void tranim_LoadTruckAnimData(int truck, TruckAnim_t** out, Mesh3d_t* mesh);
// One level's record from its object's data of size bytes (group indexes written into the data); null when
// the object is refused: more than 110 entries, an entry size below 4 or past the data, a group entry
// shorter than its payload or naming a group the mesh lacks, more tracks than 1 + 5 x the mesh's groups, keys
// past the data, or memory short. letter is the level's letter ('L' and 'X' turn no wheels).
TruckAnim_t* tranim_ParseLevel(void* data, unsigned size, Mesh3d_t* mesh, char letter);
// The record of mesh along anim's chain, or null.
TruckAnim_t* tranim_FindLevel(TruckAnim_t* anim, const Mesh3d_t* mesh);
// Suspension position (clamped to -1..1) to animation frame: 0..99 below rest, 100..199 above.
float tranim_SuspensionToFrame(float suspension);
// Clears the pose records of the mesh's groups; every matrix identity.
void tranim_InitFrameAnim(TruckAnim_t* anim, Mesh3d_t* mesh);
// Poses the group of id (or track slot -(id + 1)) at frame; 0 or a TRANIM_ERR_* code. *entry gets the
// group's entry when asked.
int tranim_SetAnimInfo(TruckAnim_t* anim, int id, float frame, Mesh3d_t* mesh, TranimEntry_t** entry);
// Poses wheel 0..3 at its suspension and turns it by angleY (steering) and angleX (roll); the posed hub point
// and the wheel's pose record through the outputs that are not null. 0 or a TRANIM_ERR_* code.
int tranim_SetWheelInfo(TruckAnim_t* anim, int wheel, float suspension, int angleY, int angleX,
                        Mesh3d_t* mesh, Vec3_t* position, TranimJoint_t** joint);
// Tilts the front and rear axle groups between their posed wheels' hub points.
void tranim_HandleAxles(TruckAnim_t* anim, const Vec3_t* w0, const Vec3_t* w1, const Vec3_t* w2,
                        const Vec3_t* w3, Mesh3d_t* mesh);
// The wheel data the physics sets the car up on: pivots, radii, widths and suspension travel.
void tranim_SetPhysicsInfo(TruckAnim_t* anim, TruckWheelInfo_t* out, Mesh3d_t* mesh);
// The group entry payload of wheel 0..3, or null.
TranimGroupEntry_t* tranim_GetWheelInfo(TruckAnim_t* anim, int wheel);
// The blur of a wheel turning at v: 1 when the blurred texture replaces the tyre (|v| above 60), else 0 and
// *amount = (|v| / 60)^2 when blended (shiftedName: the blurred texture's character 9 lies above 'J').
int tranim_BlurDecision(float v, int shiftedName, float* amount);
// Draws the truck of the world object at the level its distance selects (nothing in a demo race for the
// player's truck); damage may be null; resetHints restores the board's hints afterwards.
void tranim_RenderTruck(TruckAnim_t* anim, WorldOb_t* worldOb, void* damage, int resetHints);
// Throws mud of strength on every level's body from point along direction (model space) in a cone of the
// given spread; levels change within floor..255.
void tranim_DirtApply(WorldOb_t* worldOb, TruckAnim_t* anim, float strength, const Vec3_t* point,
                      const Vec3_t* direction, float spread, float floor);
