// The DS-1 audio driver behind the audio driver table.
//
// The DS-1 audio driver: chip start and stop, slot memory, command ring and frame routine behind the
// audio driver table (audiolib.h).
#pragma once

#include "platform/sys/ref32.h"
#include "ymf/audiolib.h"

#include <cstdint>

#define YMF_VENDOR_ID 0x1073
#define YMF_SLOT_BLOCK_BYTES 0x4000 // both banks of all 32 voices
#define YMF_MAX_BANK_BYTES 256
#define YMF_RING_SIZE 256
#define YMF_ENVELOPE_UNITY 0x40000000

// Slot fields the driver uses (byte offsets in one slot bank).
#define YMF_SLOT_FORMAT 0
#define YMF_SLOT_PASS_COUNT 4
#define YMF_SLOT_BASE 8
#define YMF_SLOT_LOOP_END 16
#define YMF_SLOT_DELTA_END 24
#define YMF_SLOT_K_END 28
#define YMF_SLOT_ENV_END 32
#define YMF_SLOT_LEFT_END 36
#define YMF_SLOT_RIGHT_END 40
#define YMF_SLOT_Q 56
#define YMF_SLOT_STATUS 60
#define YMF_SLOT_FRAME_COUNT 64
#define YMF_SLOT_PASSES 68
#define YMF_SLOT_START 72
#define YMF_SLOT_START_FRACTION 76
#define YMF_SLOT_DELTA 80
#define YMF_SLOT_K 84
#define YMF_SLOT_ENV 88
#define YMF_SLOT_LEFT 92
#define YMF_SLOT_RIGHT 96

// The bus address by which the chip reads memory: the memory's linear address, which must fit 32 bits (the
// program's own data and low memory; anything else stops the program).
static inline uint32_t ymf_BusAddress(const void* p)
{
    return ref32_Word(p);
}

// A slot field as a 32-bit word.
#define YMF_SLOT(slot, field) ((slot)[(field) / 4])

typedef void (*ymf_FrameCallback_t)(int bank);

// The chip as the driver found it.
typedef struct YmfInfo_s
{
    uint32_t nRevision;  // PCI config byte 0x08
    uint32_t nIrqLine;   // PCI config byte 0x3C
    uint32_t nIrqVector; // line + 8 (lines 0-7) or line + 0x68
    uint32_t nRegBase;   // bus address of the register window
    uint32_t nSpare;
    uint32_t bStarted;
    uint32_t nBankBytes; // slot bank size
    uint32_t nPlayRegs;  // register window for the playback registers
    uint32_t nCodecRegs; // register window for the codec registers
    ymf_FrameCallback_t pfnFrame;
    int nCurBank;
} YmfInfo_t;

extern YmfInfo_t Ymf_info;

// One queued change for a voice; a new entry has state 2 and is applied once per frame until 0.
typedef struct YmfCommand_s
{
    uint32_t nVoice;
    uint32_t nCommand;
    uint32_t nValue;
    uint32_t nState;
} YmfCommand_t;

enum YmfCommandCode_e
{
    YMF_CMD_SETUP = 1,   // value: address of the voice's attributes
    YMF_CMD_RATE = 2,    // value: rate
    YMF_CMD_LEFT = 3,    // value: left gain
    YMF_CMD_RIGHT = 4,   // value: right gain
    YMF_CMD_PASSES = 5,  // value: loop count
    YMF_CMD_PLAYING = 7, // value: on or off
};

// The master volumes (0..65535).
extern int audiolib_MasterVolL;
extern int audiolib_MasterVolR;

// The chip maker's programs for the chip's DSP and controller.
extern const uint32_t Ymf_aDspCode[];
extern const uint32_t Ymf_nDspCodeWords;
extern const uint32_t Ymf_aCtrlCode[];
extern const uint32_t Ymf_nCtrlCodeWords;

// Finds the chip, makes its window uncached, resets it and its codec and loads its programs; callback
// becomes the frame routine. 0, or 1 no PCI services, 2 no chip, 4 no codec answer.
int ymf_init(ymf_FrameCallback_t callback);
// Starts playback with every slot silent and the frame interrupt installed: 0, or 1 when no chip was
// found or its slot bank is larger than 256 bytes.
int ymf_dma_start(void);
// Stops playback, removes the interrupt handler and gives back the uncached range: 0, or 1 without chip.
int ymf_dma_stop(void);
// op 1 makes the voice sound (its slot pointer = its bank-0 slot), 0 silences it, -1 only asks; returns
// whether it sounded before.
int ymf_slot_activate(int voice, int op);
// The voice's slot in bank 0 or 1.
uint32_t* ymf_get_slot_addr(int voice, int bank);
// The chip's frame interrupt.
void ymf_InterruptHandler(void);

// Applies one command to a voice's two slots (the bank just played, then the bank the chip plays next).
void audiolib_ymf_command(YmfCommand_t* entry, uint32_t* slotThisBank, uint32_t* slotOtherBank);
// The frame routine: applies the queued commands and refreshes each voice's live state from bank.
void audiolib_ymf_Frame(int bank);

// The chip's pitch step for a rate (0x10000000 = 48000 Hz).
uint32_t ymf_PitchDelta(int rate);
// The chip's filter K for a rate.
uint32_t ymf_FilterK(int rate);
// The chip's filter Q for a rate.
uint32_t ymf_FilterQ(int rate);
// The slot gain for a voice gain at a master volume.
uint32_t ymf_Gain(int gain, int master);
