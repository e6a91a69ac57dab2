// Which trucks' flames loaded for a race, and the one line naming those missing.
//
// The truck flames' race bookkeeping: which trucks' flame sets loaded for this race, told once when a race
// runs trucks without flames (an archive missing their frames), from the race's first frame.
#pragma once

// Module table row: clears the tallies; 1 (ready).
int flame_ModuleInit(void);
// Reset list row: forgets the previous race's tallies and lets the next race report again.
void flame_Reset(void);
// Notes one truck's flame load: ok nonzero when its sets loaded; name is its flame object's name (may be
// null; at most its first 11 bytes are read).
void flame_NoteLoad(const char* name, int ok);
// Race process: in its first frame after a reset, prints one line when trucks of this race have no flames.
void flame_Work(void);
// The trucks whose flames loaded since the last reset.
int flame_TrucksWithFlames(void);
// The trucks whose flames did not load since the last reset.
int flame_TrucksWithoutFlames(void);
// 1 once flame_Work has reported (or had nothing to report) since the last reset.
int flame_Reported(void);
