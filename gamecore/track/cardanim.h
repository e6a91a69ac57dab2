// Billboard cards that step through a flipbook or pulse their transparency.
//
// Billboard cards (object type 3): flipbook cards whose texture steps through the frames of a 2-D animation,
// and alpha cards whose transparency pulses; cards of one group step together once a frame.
#pragma once

#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define CARDANIM_MAX_CARDS 500  // cards of each kind
#define CARDANIM_MAX_GROUPS 128 // groups of each kind
#define CARDANIM_MAX_FRAMES 36  // frames of a 2-D animation: '0'..'9', 'A'..'Z'
#define CARDANIM_MAX_BASES 20   // the 2-D animations one world load can name
#define CARDANIM_NUM_LEVELS 32  // the intensity map's alpha levels
#define CARDANIM_NO_GROUP (-1)
#define CARDANIM_FALLBACK_TEXTURE "tdummyTex10"

// args bits of a card.
#define CARDANIM_ARG_HOLD 0x20
#define CARDANIM_ARG_PING_PONG 0x10000
#define CARDANIM_ARG_ALPHA_HOLD 0x100000
#define CARDANIM_ARG_ALPHA_PING_PONG 0x200000
#define CARDANIM_ARG_ALPHA 0x40000000
#define CARDANIM_ARG_GROUPED 0x80000000u

// The frames of one 2-D animation; the key is the texture the card meshes' material names (its last frame).
typedef struct CardAnimBase_s
{
    uint32_t nFrames;
    TexDef_t* apFrames[CARDANIM_MAX_FRAMES]; // NULL where neither the frame nor the fallback was found
    TexDef_t* pKey;
    char szName[12];
} CardAnimBase_t;

// A flipbook card.
typedef struct CardAnim_s
{
    CardAnimBase_t* pBase;
    int nFrame;
    int nLoopStart;
    int nStep; // 0 loops forward; +1 or -1 running back and forth
    int nDelay, nCountdown, nPause;
    int nGroup;
    uint8_t bHold, bFirstPass;
    struct CardAnim_s* pNextInGroup;
} CardAnim_t;

// An alpha card.
typedef struct CardAnimAlpha_s
{
    int nAlpha; // 0..255
    int nLow;
    int nStep;
    int nDelay, nCountdown, nPause;
    int nGroup;
    uint8_t bHold, bPingPong, bFirstPass;
    struct CardAnimAlpha_s* pNextInGroup;
} CardAnimAlpha_t;

extern CardAnimBase_t cardanim_Bases[CARDANIM_MAX_BASES];
extern int cardanim_numBases;
extern uint8_t cardanim_intensityMap[CARDANIM_NUM_LEVELS];

// Empty pools, groups and bases, the intensity map; 1.
int cardanim_CardInit(void);
// The bases of the 2-D animations the world's load met (the loader's G?A references): the frame count from
// character 9, frame i the texture of that name with 'T' for 'G' and character 9 the i-th frame character,
// the fallback texture for a frame not found. A name whose character 9 is no frame character gets no base.
void cardanim_AllocBaseAnims(void);
// The frame count a 2-D animation's character 9 gives: '0'..'9' 1..10, 'A'..'Z' and 'a'..'z' 11..36; 0 for
// any other character.
int cardanim_FrameCountOf(char c);
// The base whose key is this texture, or NULL.
CardAnimBase_t* cardanim_FindBase(const TexDef_t* key);

// Object type 3's set-up: a flipbook card from args and args2, or an alpha card with args bit 30 (its draw
// function becomes cardanim_DrawAlpha). The object stays plain when the pool is used up or (a flipbook card)
// its mesh's texture has no base.
// Sets up a flipbook card of object type 3 (an alpha card with args bit 30); plain when it cannot.
void cardanim_AllocInstance(WorldOb_t* ob, WorldInstance_t* instance);
// Sets up an alpha card of object type 3 from args and args2; plain when the pool is used up.
void cardanim_AllocInstanceAlpha(WorldOb_t* ob, WorldInstance_t* instance);
// Decodes a flipbook card from args and args2 for base (its frame count bounds the frames); not listed in a
// group.
void cardanim_DecodeFrameCard(CardAnim_t* card, CardAnimBase_t* base, uint32_t args, uint16_t args2);
// Decodes an alpha card's steps, delay and hold from args and args2.
void cardanim_DecodeAlphaCard(CardAnimAlpha_t* card, uint32_t args, uint16_t args2);
// Steps a flipbook card: 1 while it shows an animated state, 0 once it has stopped.
int cardanim_Work(CardAnim_t* card);
// Steps an alpha card's transparency: 1 while it pulses, 0 once it holds at full.
int cardanim_WorkAlpha(CardAnimAlpha_t* card);
// Draws a flipbook card with its frame's texture (its group stepped once a frame).
void cardanim_Draw(WorldOb_t* ob);
// Draws an alpha card at its transparency (its group stepped once a frame).
void cardanim_DrawAlpha(WorldOb_t* ob);
