// Stand-ins for the race's alternate game types and its HUD feed, player messages and start banner, until
// those parts of race control exist.
#pragma once

// PLACEHOLDER: the alternate game types and the HUD feed replace this header and its file.
// Game-list process of the alternate game types.
void race_AltGameWork(void);
// Tells the linked cabinets the player took a shortcut.
void race_SendShortcutMessage(void);
// Tells the linked cabinets who carries the flag, or the bomb, now.
void race_SendFlagMessage(void);
void race_SendBombMessage(void);
// Points for the local player in the alternate game types.
void race_AddCTFPoints(int points);
// A player message of a kind (0 checkpoint, 1 free race, ...).
void race_SendPlayerMessage(int kind);
// The player messages cleared.
void race_ClearPlayerMessages(void);
// The HUD set up at launch and updated by the monitor.
void race_InitHud(void);
void race_UpdateHud(void);
// Draw-list process: the start banner.
void race_WorkAndDrawStartMarquis(void);

// Player-message kinds.
#define RACE_MSG_CHECKPOINT 0
#define RACE_MSG_FREE_RACE 1
