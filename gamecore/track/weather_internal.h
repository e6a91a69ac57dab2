// What the weather's files share among themselves.
//
// What the weather's files share: the error history, the rain, debris and cloud parts the levels' module
// runs, and the numbers tests read.
#pragma once

#include "gamecore/track/weather.h"

// The camera's speed (0 without a camera).
float weather_CameraSpeed(void);
// Records an error code (above 11 as 3) in the history.
void weather_Error(int code);
// The weather material preset, once.
void weather_RegisterRainMaterial(void);
// Empties the rain and debris, rebuilds their pools, empties the debris table, loads the rain texture.
void weather_ResetRainAndDebris(void);
// The sixteen cloud card textures.
void weather_LoadCloudTextures(void);
// The vertical view slope from the viewport.
void weather_UpdateViewSlope(void);
// Spawns, moves and ages the rain drops of a frame.
void weather_WorkRain(void);
// Spawns, blows and ages the debris of a frame (nothing without debris meshes).
void weather_WorkDebris(void);
// The global wind, turbulent sector wind, storm waves and fog of a frame.
void weather_WorkWind(void);
// The trees hooked since the reset.
int weather_GetTreeCount(void);
// 1 while a cloud pass is under way.
int weather_IsCloudPassUnderway(void);
// The rain no-spawn zones of the frame.
int weather_GetNoSpawnZoneCount(void);
