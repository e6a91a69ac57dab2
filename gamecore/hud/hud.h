// The race HUD: the gauges and read-outs drawn over a race, each sliding along its own movement.
//
// The race HUD: the rev counter with speed, gear and shift lamps, the nitro gauge and its swept fill, the
// nitro shock, the damage gauge, the winner banner, the place, lap-time, clock, bomb-clock and flag
// read-outs, each piece sliding along its own movement record.
#pragma once

#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct TexDef_s TexDef_t;
typedef struct _GameText_s GameText_t;

#define HUD_NUM_ASSETS 16
#define HUD_SCREEN_W 512.0f
#define HUD_SCREEN_H 400.0f

// Asset rows.
#define HUD_ASSET_DIAL 0
#define HUD_ASSET_DIAL_LOW 1
#define HUD_ASSET_AUTO 2
#define HUD_ASSET_GEAR1 3
#define HUD_ASSET_GEAR2 4
#define HUD_ASSET_GEAR3 5
#define HUD_ASSET_SHIFT_OFF 6
#define HUD_ASSET_SHIFT_ON 7
#define HUD_ASSET_DIGITS 8
#define HUD_ASSET_NITRO 9
#define HUD_ASSET_NITRO_FILL 10
#define HUD_ASSET_NEEDLE 11
#define HUD_ASSET_SHOCK 12
#define HUD_ASSET_DAMAGE 13
#define HUD_ASSET_DAMAGE_FILL 14
#define HUD_ASSET_WINNER 15

#define HUD_ASSET_LOADED 0x1

// Movement types.
#define HUD_MOVE_STILL 0
#define HUD_MOVE_LINEAR 1
#define HUD_MOVE_EASE_IN_OUT 2
#define HUD_MOVE_EASE_OUT 3
#define HUD_MOVE_EASE_IN 4

// A row of the asset table: its object name ('G' mesh or 'T' texture once loaded), its texture's aspect
// code, its flags and the object.
typedef struct
{
    uint32_t nIndex;
    char szName[12];
    int32_t nSpare; // -1 in every row
    int16_t nAspect;
    uint16_t nFlags; // HUD_ASSET_LOADED
    void* pObject;
} HudAsset_t;

// Where a piece stands and where it goes.
typedef struct
{
    Vec3_t Start;
    Vec3_t Target;
    Vec3_t Delta; // per frame for the linear type, the whole way for the eased ones
    Vec3_t Current;
    uint32_t nType;
    uint32_t nFrames;
    float fOOFrames;
    uint32_t nFrameCount;
} HudMovement_t;

extern HudAsset_t Hud_Asset[HUD_NUM_ASSETS + 1];
extern HudMovement_t Hud_RPMGaugePos, Hud_NitroGaugePos, Hud_NitroShockGaugePos, Hud_DamageGaugePos,
    Hud_PlaceGaugePos, Hud_ClockGaugePos, Hud_BombClockGaugePos, Hud_FlagGaugePos, Hud_WinnerBannerPos;
extern HudMovement_t* Hud_LapTimePos;
extern GameText_t** Hud_apLapTimeText;
extern GameText_t *Hud_pNth1Text, *Hud_pNth3Text, *Hud_pRacersAheadText, *Hud_pClockText, *Hud_pBombClockText,
    *Hud_pPlayerWithFlagText;
extern int Hud_bHudInitialized;
extern float Hud_fRPMPercent, Hud_fNitro, Hud_fDamagePercent;
extern int Hud_nMPH;
extern int Hud_nLastLapToDisplay;
extern int Hud_bFlagTurnover;
extern int Hud_nFlagXRot;

// Lifecycle ---------------------------------------------------------------------------------------------
// Module table row: hud_Reset, race control's HUD hooks filled; 1.
int hud_ModuleInit(void);
// Reset list row: every value, position and scale to its start; assets, texts and lap lines forgotten.
void hud_Reset(void);
// At a race's launch: assets loaded, the read-outs' texts made, start positions applied; 0.
int hud_InitHud(void);
// Draw-list process: values half-way to their targets, every movement a step, the flag's turnover.
void hud_Work(void);
// Main loop, after the world: every shown piece, and the LED panel's arc and digits; nothing before
// hud_InitHud.
void hud_Draw(void);
// Every piece back at its start position and scale, at once.
void hud_ResetPosAndScale(void);

// Movements ----------------------------------------------------------------------------------------------
// Starts a movement to target over frames of a type: 0, or -3 for a type above 4.
int hud_SetMovement(HudMovement_t* move, const Vec3_t* target, uint32_t frames, uint32_t type);
// One step of a movement.
void hud_WorkMovement(HudMovement_t* move);
// Each piece moved to (x, y) over frames of a type: as hud_SetMovement.
// The rev counter moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_RPMGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The nitro gauge moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_NitroGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The nitro shock moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_NitroShockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The damage gauge moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_DamageGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The place read-out moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_PlaceGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The clock moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_ClockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The bomb clock moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_BombClockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type);
// The winner banner moved to (x, y) over frames of a type: 0, or -3 for a type above 4.
int hud_WinnerBannerGoTo(float x, float y, uint32_t frames, uint32_t type);
// The flag icon moved to (x, y, z) over frames of a type: 0, or -3 for a type above 4.
int hud_FlagIconGoTo(float x, float y, float z, uint32_t frames, uint32_t type);

// Setters: 0, or the negative code of a refused value (NaN is refused by every ranged setter) -------------
// The rev counter's needle at fraction (0..1) of its sweep: 0, else -1.
int hud_SetRPM(float fraction);
// The speed shown as three digits, held to 0..999: 0.
int hud_SetMPH(int speed);
// The gear shown, -1..3: 0; -1 while automatic is shown, -2 out of range.
int hud_SetGear(int gear);
// The shift lamps' pulse, 0..8: 0; -1 while automatic is shown, -2 above 8.
int hud_SetShiftNowPulse(unsigned pulse);
// Shows the automatic gearbox (on 1) or the manual gear: 0.
int hud_SetAutoTrans(int on);
// The nitro fill's target, 0..1: 0, else -2.
int hud_SetNitro(float fraction);
// The nitro fill's blink bit (0 none): 0.
int hud_SetNitroFlash(int bit);
// The nitro shock's intensity, 0..1: 0, else -1.
int hud_SetUnitNitroShock(float fraction);
// The damage gauge's target (above 1 taken as 1): 0, -1 for a negative fraction.
int hud_SetDamage(float fraction);
// The damage gauge's flash rate, 0..6: 0; -1 before hud_InitHud, -2 above 6.
int hud_SetDamageFlashRate(unsigned rate);
// Shows (on 1) or hides the damage gauge: 0.
int hud_EnableDamageGaugeDisplay(int on);
// Shows (on 1) or hides the bomb clock: 0.
int hud_EnableBombClockDisplay(int on);
// The rev counter's scale, 0..1: 0, else -1.
int hud_SetRPMGaugeScale(float scale);
// The place read-out's scale, 0..1: 0, else -1.
int hud_SetPlaceGaugeScale(float scale);
// The clock's scale, 0..1: 0, else -1.
int hud_SetClockGaugeScale(float scale);
// The nitro gauge's scale, 0..1: 0, else -1.
int hud_SetNitroGaugeScale(float scale);
// The carried flag's scale, any finite value: 0, else -1.
int hud_SetFlag3DScale(float scale);

// Read-outs ----------------------------------------------------------------------------------------------
// The player's place shown: 0.
int hud_SetRank(int place);
// The number of racers the place read-out counts: 0.
int hud_SetNumRacers(int count);
// The racers ahead of the player shown: 0.
int hud_SetRacersAhead(int count);
// The race clock's seconds shown: 0.
int hud_SetClockSeconds(int seconds);
// The bomb clock's seconds shown: 0.
int hud_SetBombClockSeconds(int seconds);
// The lap lines of laps laps: 0, -1 or -2 when the arena is short, -3 when a text cannot be made.
int hud_InitLapDisplay(int laps);
// Lap (0-based) shows time (minutes, seconds, hundredths): 0; -1 place display off, -2 lap out of range,
// -3 no lap lines, -4 its text missing, -5 no time. A new lap slides in.
int hud_LapTime(unsigned lap, const int* time);
// The carried flag's frames: 0, -1 null array, -2 a null frame.
int hud_Init3dFlag(void** meshes, int count);
// The unit holding the flag or bomb: 0, -1 above 3; a change spins the flag once.
int hud_SetPlayerWithCTFFlag(unsigned unit);

// Read-outs' pure parts, for the drawing and the tests -----------------------------------------------------
// The clock's colour (blue, green, red) and blink frames (on, off; 0 none) for a number of seconds.
void hud_ClockLook(int seconds, float color[3], int blink[2]);
// The place text: the phrase of a place 1..12, or null for any other place.
const char* hud_PlaceText(int place);
// The racers-ahead line into buffer (size bytes).
void hud_RacersAheadText(char* buffer, unsigned size, int count, unsigned language);

// Drawing pieces (for tests) --------------------------------------------------------------------------------
// The texel rectangle of a digit's cell on the sheet: left, right, top and bottom in texels (top > bottom).
void hud_DigitCell(int digit, float rect[4]);
// The nitro fill's colour (blue, green, red, alpha) at a nitro fraction.
void hud_NitroFillColor(float nitro, float color[4]);
// The fill's triangles for a nitro fraction, square at (x, y) of side 128 scale: their count (1..4), each
// three (x, y) points into tris.
int hud_NitroFillTriangles(float nitro, float x, float y, float scale, float tris[4][3][2]);
// The needle's angle for a rev fraction.
uint16_t hud_NeedleAngle(float rpm);
