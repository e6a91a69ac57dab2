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
// Rain and debris work of a frame.
void weather_WorkRain(void);
void weather_WorkDebris(void);
// The global wind, turbulent sector wind, storm waves and fog of a frame.
void weather_WorkWind(void);
// Trees hooked since the reset; 1 while a cloud pass is under way; the rain no-spawn zones of the frame.
int weather_GetTreeCount(void);
int weather_IsCloudPassUnderway(void);
int weather_GetNoSpawnZoneCount(void);
