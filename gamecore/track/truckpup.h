// Power-up visuals on trucks, timed by the racers' power-up slots.
//
// Power-up visuals on trucks: each racer's fourteen timers (two rows of seven power-up states) bound to its
// power-up slots' state words, and the flame mesh sequences they play over the truck.
#pragma once

#include <cstdint>

typedef struct Racer_s Racer_t;
typedef struct _Mesh3d_s Mesh3d_t;

#define TRUCKPUP_KINDS 7 // timers per row
#define TRUCKPUP_ROWS 2
#define TRUCKPUP_TIMERS (TRUCKPUP_KINDS * TRUCKPUP_ROWS)
#define TRUCKPUP_FLAME_SETS 3
#define TRUCKPUP_FLAME_TIMER 2 // set j plays on timer 2 + j
#define TRUCKPUP_MAX_FLAME_FRAMES 36

// A flame mesh sequence drawn while its timer runs.
typedef struct PupDrawItem_s
{
    uint32_t nKind;   // 1: flame mesh sequence
    uint32_t nFrames; // meshes in apFrame
    uint32_t nMode;   // 1: the player's truck (drawn at full detail)
    float fFirstEffects;
    float fLastEffects;
    Mesh3d_t** apFrame;
    struct PupDrawItem_s* pNext;
} PupDrawItem_t;

typedef struct PupTimer_s
{
    uint32_t nKind; // 0..13
    uint32_t nItems;
    PupDrawItem_t* pItems;
    uint32_t* pFlags; // the state word it watches, or null
    uint32_t nMask;   // it runs while (*pFlags & nMask) == nMask
    uint32_t nStartBits;
    uint32_t nEndBits;
    uint32_t bActive;
    float fStart;
    float fEnd;
    float fStep;
    float fCurrent;
} PupTimer_t;

// Makes the racer's timers (truckpup_InitGeneric); 0.
int truckpup_InitUBERTypes(Racer_t* racer, void** out);
// Makes the fourteen timers with their defaults on the object side and loads the truck's flame sets onto
// timers 2..4; 0, or -1 when the flame frames are not all found (the timers are kept, without flames).
int truckpup_InitGeneric(Racer_t* racer, void** out);
// The timer of kind 0..6 in row 0..1, or null.
PupTimer_t* truckpup_GetUBERPup(void* timers, int kind, int row);
// Points a timer at a state word: it runs while the mask bits are set and or-s endBits in at its end.
void truckpup_BindTimer(void* timer, uint32_t* flags, uint32_t mask, uint32_t endBits);
// Steps the fourteen timers once; 0.
int truckpup_UBERWork(void* timers);
// Draws the flames of the running timers under the current transform; nothing when either is null.
void truckpup_UBERDrawPost(void* anim, void* timers);
// Flame frames the name's last character asks for (1..36), or 0 for another character.
int truckpup_FlameFrameCount(const char* name);
