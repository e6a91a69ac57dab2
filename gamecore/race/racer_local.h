// What the racer module's files share among themselves.
//
// What the racer module's files share among themselves: the physics car flags the racers set, the pick-up
// flight of each racer, and the helpers one file lends another.
#pragma once

#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "vornt/base/vecmath.h"

#include <cstdint>

#define RACER_LAP_REACH 0.75f // of a lap: a distance change this large is a crossing of the lap line
#define RACER_PATH_LOST_FRAMES 10
#define RACER_STUCK_FRAMES 60
#define RACER_WRECK_DRAW_PHASE 30 // an exploded human-like truck is drawn as its wreck from here

// Physics car flags the racer sets.
#define RACER_CAR_DOWNSHIFT 0x10
#define RACER_CAR_UPSHIFT 0x20
#define RACER_CAR_COMPUTER 0x40040 // computer-driven: automatic gearbox and steering shaping
#define RACER_CAR_FINISHED 0x20000
#define RACER_CAR_HIDDEN 0x4000000
#define RACER_CAR_PLAYER_VIEW 0x8000000

// A racer's pick-up flight.
typedef struct RacerPickup_s
{
    Vec3_t Dest;      // where the truck lands
    Vec3_t Heading;   // unit travel direction of the destination sector
    Vec3_t FlyTarget; // first phase: before and above the destination
    Quat_t Start, Target;
    int nBlend; // orientation blend steps taken, 0..30
    float fFlySpeed;
    Vec3_t LastPos; // the truck's position at the last path update
    int bLastPos;   // LastPos is set
} RacerPickup_t;

// Tag cells.
#define RACERTAG_CELL_BOMB 7
#define RACERTAG_CELL_HUMAN_BLINK 8
#define RACERTAG_CELL_COMPUTER 9
#define RACERTAG_CELL_COMPUTER_BLINK 10
#define RACERTAG_CELL_FLAG 11
#define RACERTAG_CELL_ARROW_BOTTOM 12
#define RACERTAG_CELL_ARROW_RIGHT 13
#define RACERTAG_CELL_ARROW_TOP 14 // also the pointer under a tag in view, turned over
#define RACERTAG_CELL_ARROW_LEFT 15

// Where an edge tag goes: its centre and size on the screen, and its arrow's cell and centre.
typedef struct RacerTagPlace_s
{
    float fX, fY, fSize;
    int nArrow;
    float fArrowX, fArrowY;
} RacerTagPlace_t;

// The racer module's copy of the latched controls.
extern ControlsInputState_t Controls_Local;

// The flight record of the racer's slot.
RacerPickup_t* racer_GetPickup(const Racer_t* racer);
// Racer flags and physics car flags of a contestant's flags.
void racer_MapContestantFlags(uint16_t contestant, uint32_t* racerFlags, uint32_t* carFlags);
// Binds the power-up visual timers to the slots' state words.
void racer_InitPowerUpVisuals(Racer_t* racer);
// The visual timer index of a slot state.
int racer_PupTimerIndex(uint32_t state);
// 0 not a nitro; 1 types 1..3, 2 types 4..6, 3 types 7..9.
int racer_IsPowerupANitro(int type);
// The ambient effect of the truck drawn frames into its flash after a return to the track.
float racer_FlashLevel(unsigned frames);
// The white saturation of the heavy-hit pulse at frame.
float racer_HeavyHitPulse(unsigned frame);
// Lap and race distance from the racer's path sector at fraction into it.
void racer_UpdateDistances(Racer_t* racer, float fraction);
// The view of a frame's view edges (0x200 over 0x100 over 0x400), all of them consumed; -1 for none.
int racer_TakeViewEdges(uint32_t* edges);
// Springs the carried flag's yaw toward the side the truck slides to and its pitch with the forward speed
// (lateral and forward in feet per second, top the truck's top speed).
void racer_SpringFlag(Racer_t* racer, float lateral, float forward, float top);
// Draws the flag or bomb the racer carries, in the truck's frame.
void racer_DrawCarried(Racer_t* racer);
// The texture coordinates (texels) of a tag cell's top-left corner.
void racer_NumToST(int cell, float* s, float* t);
// The tag cell of the racer in the game type at frame.
int racer_TagCell(const Racer_t* racer, int gameType, unsigned frame);
// The edge tag of a truck at camera-space cam: 0 when none is drawn this frame (too far, or blinking close
// behind), else its place on the screen.
int racer_OffscreenTagPlace(const Vec3_t* cam, float size, float scale, float margin, unsigned frame,
                            RacerTagPlace_t* out);
// The loaded tag texture, or null.
void* racer_TagTexture(void);
// The tags' material and fade levels back to their defaults.
void racer_ResetTagDrawing(void);
// The tags' module state back to its defaults.
void racer_ResetTags(void);
// 1 in attract mode's demo race.
int racer_DemoMode(void);
// The wheelie code, not in the active list.
extern const RacerCodeStep_t Racer_aWheelieCode[];
// Whole frames in seconds at the target frame rate, to the nearest (the rate is a float just off a whole
// number).
int racer_FramesOf(float seconds);
