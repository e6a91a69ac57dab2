// Stand-ins for the truck animation, its flames and the power-ups until their modules exist: the wheel
// measurements the truck physics needs, the module rows and the placed power-ups' object type.
#pragma once

#include "vornt/engine3d/worldob.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct TruckWheelInfo_s TruckWheelInfo_t;

// PLACEHOLDER for the truck animation's loader and measurements: reads the truck animation object name and
// fills the wheel data from its four wheel entries (ids 0, 100, 200, 300) and their wheel tracks, the
// suspension travel being the tracks' translation in y at suspension +1 (frame 199) and -1 (frame 99);
// rotation keys are not evaluated. 1 when filled; 0 when the object is missing or malformed (nothing
// read past its data) or lacks a wheel.
int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out);

// PLACEHOLDER: module table and reset list rows of the truck animation, the flames and the power-ups.
int tranim_ModuleInit(void);
int flame_ModuleInit(void);
int powerup_ModuleInit(void);
void tranim_Reset(void);
void flame_Reset(void);
void powerup_Reset(void);
// PLACEHOLDER: the placed power-ups' object type: set-up, work and draw.
void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance);
void powerup_Work(WorldOb_t* ob);
void powerup_Draw(WorldOb_t* ob);

typedef struct _Mesh3d_s Mesh3d_t;
typedef struct Racer_s Racer_t;

// PLACEHOLDER: the truck's animation data is its wheel data until the truck animation exists: *out gets it
// when the truck's animation object gives wheels, else stays null.
void tranim_LoadTruckAnimData(int truck, void** out, Mesh3d_t* mesh);
// PLACEHOLDER: the wheel data the physics sets the car up on.
void tranim_SetPhysicsInfo(void* anim, TruckWheelInfo_t* wheelInfo, Mesh3d_t* mesh);
// PLACEHOLDER: the truck's joints before it is drawn; nothing meanwhile.
void tranim_InitFrameAnim(void* anim, Mesh3d_t* mesh);
// PLACEHOLDER: poses a wheel; 0 (nothing posed) meanwhile.
int tranim_SetWheelInfo(void* anim, int wheel, float suspension, uint16_t steerAngle, uint16_t spinAngle,
                        Mesh3d_t* mesh);
// PLACEHOLDER: poses the axles; nothing meanwhile.
void tranim_HandleAxles(void* anim, Mesh3d_t* mesh);
// PLACEHOLDER: draws the truck's model as it is, without its damage and chrome.
void tranim_RenderTruck(void* anim, WorldOb_t* ob, void* damage, void* chrome);

// PLACEHOLDER: the power-up visuals: a truck's fourteen timers (two slots of seven), each bound to a slot's
// state word, running while its watched bits are set and or-ing its done bits in after a fixed number of
// frames. *out gets the block (null when memory is short); 0.
int truckpup_InitUBERTypes(Racer_t* racer, void** out);
// Steps the timers once; 0.
int truckpup_UBERWork(void* visuals);
// Timer index (0..6) of slot (0..1); null outside.
void* truckpup_GetUBERPup(void* visuals, int index, int slot);
// Binds a timer to a state word: its watched bit and the bits it or-s in when its animation ends.
void truckpup_BindTimer(void* timer, uint32_t* word, uint32_t watched, uint32_t done);

// PLACEHOLDER: the placed power-ups a flying truck may pass; none until the power-ups exist.
typedef struct Powerup_s
{
    WorldOb_t* pWorldOb;
    int nType;     // 1..18
    float fRadius; // its collision radius
} Powerup_t;
extern Powerup_t* powerup_pupHead;
extern int powerup_numPUP;
// PLACEHOLDER: 1 when the racer's truck may collect the power-up.
int powerup_CheckIfRacerCanCollect(WorldOb_t* pup, WorldOb_t* truck);
// PLACEHOLDER: the truck touched the power-up: it collects it.
void powerup_CollisionHandler(Powerup_t* pup, WorldOb_t* truck);
// PLACEHOLDER: a power-up of type given to the truck (a start-line nitro: type 3, no placed power-up).
void powerup_Collect(int type, Powerup_t* pup, WorldOb_t* truck);

// PLACEHOLDER for the mud thrown on a truck: the truck keeps no mud meanwhile; traced as
// "tranim_DirtApply <strength> <spread> <floor>" (strength with four decimals).
void tranim_DirtApply(WorldOb_t* worldOb, void* anim, float strength, const Vec3_t* point,
                      const Vec3_t* direction, float spread, float floor);
