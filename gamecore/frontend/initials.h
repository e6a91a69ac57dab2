// Initials entry, in which a player who made a high-score table takes up to three initials.
//
// Initials entry: after a race that made a high-score table the player rolls a tyre of symbols with the
// wheel and takes up to three initials; the entry is stored, sent to the linked cabinets and shown on the
// leader board before the next mode.
#pragma once

#include <cstdint>

#define INITIALS_NUM_SYMBOLS 47
#define INITIALS_SYMBOL_BACK 45
#define INITIALS_SYMBOL_END 46
#define INITIALS_MAX_FRAMES 600 // the time limit of the entry
#define INITIALS_ENDING 210     // the ending countdown after the initials are taken
#define INITIALS_BOARD 155      // the countdown from which the leader board shows
#define INITIALS_ENTERING (-1)  // the ending countdown while the player enters
#define INITIALS_CLASS 0x200u
#define INITIALS_MASTER_CLASS 0x8200u
#define INITIALS_BUTTONS 0x1001800u // the controls' buttons that take a symbol or skip the ending
#define INITIALS_NUM_ASSETS 20

// The entry's state, read by tests and the drawing.
extern char Initials_szInitials[4];   // the three initials and a 0
extern float Initials_fWheelPosition; // 0..1
extern int Initials_nLettersTaken;    // 0..3
extern int Initials_nTimeLeft;        // frames
extern int Initials_nEndingCountdown; // INITIALS_ENTERING while entering
extern int Initials_nSlot;            // the new entry's place in its table, -1 none
extern int Initials_nDisplayMode;     // 0 race times, 1 lap times, 2 flag points, 3 derby points
extern int Initials_nPraise;          // the next praise line, 0..2
extern float Initials_fForcePosition, Initials_fForceStrength; // the steering centring asked for
// The leader board's lines (title, then the ten rows) as last built; empty when none is shown.
extern char Initials_aszBoard[11][40];

// Module table row: initials "AAA", no assets, the praise counter 0; 1.
int initials_ModuleInit(void);
// Starts the mode for a race value (hundredths or points, 0 none), a best lap (hundredths, 0 none), a table
// (0..20) and a truck: 1, or 0 when a letter, the tyre or a light cannot be had (the mode then cleaned up).
int initials_Launch(int raceValue, int lapTime, int tableIndex, int truck);
// Draw-list process: the wheel while entering, the praise line, the rising tyre in the ending.
void initials_Work(void);
// Draw-list process: the tyre scene or the leader board.
void initials_Draw(void);
// Ends the mode: sounds, banks, processes, boards and the mode's memory frames.
void initials_Cleanup(void);

// Loads the pictures of the tyre and the board the archive holds (textures only, of a board aspect); the
// number loaded. The rest are not drawn.
int initials_LoadAssets(void);
// The aspect code of a loaded picture, or -1.
int initials_AssetAspect(int n);
// Draws a loaded picture at a position of the 512 x 400 screen (its top-left corner, or its centre), scaled.
void initials_DrawAsset(int n, float x, float y, float scale, int centred);
// Forgets the pictures (their memory goes with the mode's frames).
void initials_ForgetAssets(void);

// The character of a wheel symbol ('f' back, 'e' end), or 0 outside 0..46.
char initials_SelectionToAscii(int symbol);
// The symbol at the front of the wheel at a position.
int initials_FrontSymbol(float position);
// The first of the nine symbols drawn at a position, clamped so that all nine are symbols.
int initials_FirstDrawnSymbol(float position);
// One frame of the wheel's step for a wheel input: the new position, and through *settled whether the wheel
// rests.
float initials_WheelStep(float position, float wheel, int* settled);
// Initials the word check refuses become "AAA".
void initials_Validate(char initials[3]);
