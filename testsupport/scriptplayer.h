// A scripted player for tests: the player's controls written each frame as a driver at the wheel would.
//
// A scripted player for tests: the cabinet's latched controls written each frame from where the player's
// truck is on the path, steering toward the guide point and braking for the curve ahead, as a player at
// the wheel would; or braking to a stop, or leaving every control alone.
#pragma once

#include "gamecore/framework/racer.h"

// How the scripted player drives this frame.
enum ScriptPlayerMode_e
{
    SCRIPTPLAYER_RACE,  // toward the guide point ahead, off the throttle and on the brake for bends
    SCRIPTPLAYER_STOP,  // the brake on, the wheel straight
    SCRIPTPLAYER_COAST, // no pedal, the wheel straight
};

// Writes the latched controls (wheel, throttle, brake; no buttons) for racer's truck in mode.
void scriptplayer_Latch(const Racer_t* racer, ScriptPlayerMode_e mode);
