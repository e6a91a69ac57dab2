// The selection screens, on which the player chooses a race with the wheel.
//
// Selection screens: game type, track, truck and transmission chosen on the wheel, the secret codes, the
// linked choice and the race start.
#pragma once

#include "gamecore/framework/race.h"
#include "gamecore/framework/screens.h"
#include "vornt/base/gametag.h"

#include <cstdint>

#define WRAPPER_CLASS 0x200u
#define WRAPPER_MASTER_CLASS 0x8200u

// The screen shown and the choices made (-1 before a choice).
extern int& Wrapper_nState;
extern int& Wrapper_nGameSelected;
extern int& Wrapper_nTrackSelected;
extern int& Wrapper_nTruckSelected;
extern int& Wrapper_bAutomatic; // the transmission choice: 1 automatic
// Race options the secret codes switch.
extern int& Wrapper_bNoAi;
extern int& Wrapper_bNoCatchup;
extern int& Wrapper_bNoNitro;
// The volumes record's template ("DWS_WRAPINF"): seven floats.
extern const GameTagTemplateField_t wrapper_ReadWriteTemplate[];
// The last race description handed to the race launch.
extern RaceDescription_t& Wrapper_RaceDescription;

// Module table row: pointers and flags cleared, the game link handed its calls; 1.
int wrapper_ModuleInit(void);
// Reset list: fan menus back to their start, no secret-code marquee, material states set.
void wrapper_Reset(void);
// Enters the selection screens at a screen (WRAPPER_STATE_GAME: the game type).
void wrapper_Launch(int state);
// Changes the screen (above WRAPPER_STATE_WAIT: kept); returns the previous screen.
int wrapper_SetState(int state);
// Draw process of the screens: every frame.
void wrapper_Draw(void);
// Sets the locked word of the track (0..18) or truck (0..11) menu entries of each bit of mask.
void wrapper_LockTrack(int mask, int lock);
// Sets the locked word of the truck menu entries (0..11) of each bit of mask.
void wrapper_LockTruck(int mask, int lock);
// Loads or releases an asset group (WRAPPER_ASSETS_*; a release with the bit WRAPPER_ASSETS_MUSIC set also
// releases the music's banks and their slot).
void wrapper_LoadAssets(int group);
// Releases an asset group (0..4; bit 4 also releases group 4's banks and slot), only what this module loaded.
void wrapper_UnloadAssets(int group);
// Selection music on and off; the loading music on, and faded out over frames.
void wrapper_StartMusic(void);
// Fades out and forgets the selection music.
void wrapper_StopMusic(void);
// Starts the loading music unless it plays, and gives the sound manager a step.
void wrapper_StartLoadingMusic(void);
// Fades the loading music out over frames and forgets it.
void wrapper_FadeOutLoadingSounds(int frames);
// The link's calls: a linked unit's game type or track becomes this cabinet's (nothing when in no menu);
// the linked wait may start the race.
void wrapper_AssertGameSelection(int game);
// Makes a linked unit's track this cabinet's choice on the track menu (nothing when in no menu).
void wrapper_AssertTrackSelection(int track);
// Lets the linked wait start the race.
void wrapper_NetLaunch(void);
