// Stand-ins for the race cameras, the trucks' race sounds and the steering force-feedback effects until their
// modules exist.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

// PLACEHOLDER: the race cameras, race sounds and force-feedback modules replace this header and its file.
int racecam_ModuleInit(void);
int rsound_ModuleInit(void);
int feedback_ModuleInit(void);
void racecam_Reset(void);
void rsound_Reset(void);
void feedback_Reset(void);
// The race cameras' work after the frame's drawing.
void racecam_PostWork(void);
// The race cameras' tag (tripwire function 3).
int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// The race cameras: kind 1 those of the track letter.
void racecam_LoadCameras(int kind, char letter);
// The steering force-feedback effects' step on every I/O tick.
void ffbnew_DoFFB(void);
// The last requests of the force-feedback calls below, kept by their stand-ins.
typedef struct
{
    int nMode;       // 0 position hold, 1 the in-race force
    float fPosition; // target of the position hold, 0..1
    float fStrength; // its strength, 0..1
    int nForceType;  // in-race force type 0..2
} FfbRequests_t;
extern FfbRequests_t Ffbnew_LastRequests;
// PLACEHOLDER: each records its request.
void ffbnew_SetFFBMode(int mode);
void ffbnew_SetFFBPosition(float position, float strength);
void ffbnew_SetFFBForceType(int type);
// The home camera shows view 0, 1 or 2 of the player's truck; negative when refused.
int racecam_SetHomeCamera(int view);
// The camera jumps to its place at once.
void racecam_Teleport(void);
// The steady camera's blend, 0..1.
void racecam_SetUnitSteadyCam(float blend);

typedef struct Racer_s Racer_t;
// PLACEHOLDER: the racer the race cameras follow (null: none).
void racecam_SetTargetRacer(Racer_t* racer);
// The race sounds of a new racer's truck.
void rsound_InitRacerSound(Racer_t* racer, int truck);
// The nitro sound follows the nitro slot's state.
void rsound_Nitro(Racer_t* racer, uint32_t state);
