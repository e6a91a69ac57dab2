// The host-settings record and the engine's pointer to it.
#pragma once

// Host settings compiled into the program (the record itself is HTWintap_GuiSettings, console/htwintap.h).
typedef struct
{
    const char* pszArchiveFile; // data archive opened at every game start
    int nStartTrack;            // development choices copied into the game at every game start
    int nStartTruck;
    int bManualGearbox;
    int nStartRace; // 0: the game starts in attract mode
    int bDronesOn;  // computer trucks on
    int bTimedGame;
    int bSoundOn;
    int nNumDrones;
    int bFrameRateDisplay;
    int nNumLaps; // laps of every race the selection screens start; 0: each track's own count
} HTWintapGuiSettings_t;

// The record handed over by wintap_ModuleInit; null before.
extern HTWintapGuiSettings_t* Wintap_pGuiSettings;

// Keeps the host-settings record for the engine; returns 1.
int wintap_ModuleInit(HTWintapGuiSettings_t* settings);
