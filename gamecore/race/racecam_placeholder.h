// Stand-ins for the race cameras until their module exists.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

// PLACEHOLDER: the race cameras replace this header and its file.
int racecam_ModuleInit(void);
void racecam_Reset(void);
// The race cameras' work after the frame's drawing.
void racecam_PostWork(void);
// The race cameras' tag (tripwire function 3).
int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// The race cameras: kind 1 those of the track letter.
void racecam_LoadCameras(int kind, char letter);
// The home camera shows view 0, 1 or 2 of the player's truck; negative when refused.
int racecam_SetHomeCamera(int view);
// The camera jumps to its place at once.
void racecam_Teleport(void);
// The steady camera's blend, 0..1.
void racecam_SetUnitSteadyCam(float blend);

typedef struct Racer_s Racer_t;
// PLACEHOLDER: the racer the race cameras follow (null: none).
void racecam_SetTargetRacer(Racer_t* racer);
