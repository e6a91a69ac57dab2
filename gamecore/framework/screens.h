// The front end's screen and asset numbers that race control hands over through its hooks.
//
// Attract mode and the selection screens own these numbers; they stand here, below race control, because race
// control names them in its calls through Race_Hooks (the continue screen, the game-type screen, the released
// assets, the locked track), and the tests that watch those calls name them too.
#pragma once

// Attract mode's modes (attract_Launch, Race_nAbortAndLaunchAttract).
#define ATTRACT_MODE_PRESENTS 0
#define ATTRACT_MODE_TITLE 1
#define ATTRACT_MODE_CHIP_LOGO 2
#define ATTRACT_MODE_BEST_RACE 3
#define ATTRACT_MODE_BEST_SCORE 4
#define ATTRACT_MODE_UNUSED 5
#define ATTRACT_MODE_DEMO 6
#define ATTRACT_MODE_MOVIE 7
#define ATTRACT_MODE_BEST_LAPS 8
#define ATTRACT_MODE_JOIN_NOW 9
#define ATTRACT_MODE_CONTINUE 10
#define ATTRACT_MODE_BOARD_LOGO 11
#define ATTRACT_MODE_MULTIPLAYER 12
#define ATTRACT_MODE_CREDITS 13
#define ATTRACT_MODE_POWER_ON 14
#define ATTRACT_MODE_SELECTION 15 // only as the mode of attract_Launch: leave for the selection screens

// The selection screens' screens (Wrapper_nState, wrapper_Launch).
#define WRAPPER_STATE_TRUCK 0
#define WRAPPER_STATE_TRACK 1
#define WRAPPER_STATE_TRANNY 2
#define WRAPPER_STATE_GAME 3
#define WRAPPER_STATE_WAIT 4

// The selection screens' asset groups (wrapper_LoadAssets, wrapper_UnloadAssets).
#define WRAPPER_ASSETS_SOUNDS 0 // the screens' sound banks and the volumes record
#define WRAPPER_ASSETS_SCREEN 1 // the trucks' display models, the game screen's and the shared pictures
#define WRAPPER_ASSETS_TRACKS 2 // the track buttons and pictures, the wait backgrounds
#define WRAPPER_ASSETS_TRANNY 3 // the transmission doors and the track name plates
// The banks of the selection and loading music and the transmission screen's sounds, kept while a race loads;
// in a release also a bit that releases them beside the group of the low bits.
#define WRAPPER_ASSETS_MUSIC 4

// The track a new player finds locked on the track screen until a finished race or a secret code unlocks it,
// and its bit in the masks of wrapper_LockTrack.
#define WRAPPER_LOCKED_TRACK 5
#define WRAPPER_LOCKED_TRACK_MASK (1 << WRAPPER_LOCKED_TRACK)
