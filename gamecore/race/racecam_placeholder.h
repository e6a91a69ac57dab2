// Stand-ins for the race cameras, the trucks' race sounds and the steering force-feedback effects until their
// modules exist.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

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
