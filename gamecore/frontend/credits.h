// The credits screen, whose lines rise over a backdrop while music plays.
//
// The credits screen: lines of a script rise over a backdrop of four pictures while streamed music plays; a
// last line may hold before the screen fades out.
#pragma once

#include <cstdint>

#define CREDITS_NUM_TEXT 18     // lines alive at once
#define CREDITS_LINE 84         // argument buffers, with the terminator
#define CREDITS_MAX_ARGUMENT 80 // characters of an argument; a longer one makes the line ignored
#define CREDITS_MAX_KEYWORD 31  // characters of a keyword
#define CREDITS_NUM_SIGNALS 32
#define CREDITS_MUSIC_PIECE 93804 // bytes of the music read in one frame
#define CREDITS_HOLD_FRAMES 140
#define CREDITS_FADE_FRAMES 45
#define CREDITS_QUIET_FRAMES 30 // frames at the start of the screen before anything moves

// The settings the script changes, at their start values for each showing.
typedef struct
{
    int nRed, nGreen, nBlue, nAlpha;
    int nSeparation;
    int nSpeed;
    float afSignal[CREDITS_NUM_SIGNALS];
    float fSize;
} CreditsState_t;

extern CreditsState_t credits_creditState;
extern int credits_holdTimer; // -1 while no hold runs, else frames left
extern int credits_numUsedText;

// Module table row: nothing loaded, no voice; 1.
int credits_ModuleInit(void);
// Starts a showing: 0, or 1 when the memory frame, the script or the room for the lines is missing.
int credits_CreditsInit(void);
// Once a frame: 1 when the credits are finished, else 0.
int credits_Work(void);
// Draws the backdrop (from the 30th frame, when all four pictures loaded); 0.
int credits_Draw(void);
// Ends a showing: lines removed, memory released, the music stopped; 0.
int credits_UnInit(void);
// The music's volume and pan (0..255): 0, -1 below 0, -2 above 255; kept for a voice that starts later.
int credits_SetCreditsVol(float volume);
// Sets the credits music's pan (0..255), also on the voice that plays: 0, -1 below 0, -2 above 255.
int credits_SetCreditsPan(float pan);
// Parses script lines while fewer than 18 lines are alive.
void credits_ParseAndAddText(void);
// Skips blanks, tabs and line ends (counting carriage returns into *lines when lines is not null); the
// first other character, or end; *n is lowered by what was skipped.
const char* credits_EatWhite(const char* p, unsigned* n, int* lines);
// The first line feed or carriage return, or the end; *n is lowered by what was skipped.
const char* credits_EatUntilNextLine(const char* p, unsigned* n);
// The volume the music plays at (kept when no voice exists).
float credits_GetCreditsVol(void);
// 1 while the music plays through a voice.
int credits_IsMusicPlaying(void);
