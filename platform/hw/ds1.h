// The simulated DS-1 sound chip on the PCI bus.
//
// The simulated DS-1 sound chip: a PCI device with a 32 KB register window, an AC'97 codec, and a frame
// engine that mixes the play slots in memory every 256 samples at 48 kHz and raises its interrupt.
#pragma once

#include <cstdint>
#include <string>

#define PLAT_DS1_VENDOR 0x1073
#define PLAT_DS1_CLASS 0x040100 // multimedia audio
#define PLAT_DS1_WINDOW_SIZE 0x8000
#define PLAT_DS1_SAMPLE_RATE 48000
#define PLAT_DS1_FRAME_SAMPLES 256 // stereo sample pairs per frame

// Registers of the window (byte offsets).
#define DS1_REG_AC97_CMD_DATA 0x60
#define DS1_REG_AC97_CMD_ADDR 0x62 // bit 15: read
#define DS1_REG_AC97_STAT_DATA 0x64
#define DS1_REG_AC97_STAT_ADDR 0x66  // bit 15: busy
#define DS1_REG_DAC_VOLUME 0x84      // bits 0-13 left, 16-29 right; 0x3FFF = full
#define DS1_REG_STATUS 0x100         // bit 31: frame interrupt pending; writing bit 31 clears it
#define DS1_REG_CONTROL_SELECT 0x104 // the bank the frame engine reads next
#define DS1_REG_MODE 0x108           // bit 0 run, bit 1 frame interrupt, bit 16 reset
#define DS1_REG_CONFIG 0x114         // bit 0 enabled
#define DS1_REG_PLAY_CTRL_SIZE 0x140 // 32-bit words per slot bank (read only)
#define DS1_REG_REC_MAP 0x150
#define DS1_REG_EFFECT_MAP 0x154
#define DS1_REG_PLAY_CTRL_BASE 0x158 // bus address of the play control table
#define DS1_REG_REC_CTRL_BASE 0x15C
#define DS1_REG_EFFECT_CTRL_BASE 0x160
#define DS1_REG_DSP_CODE 0x1000  // 32 words
#define DS1_REG_CTRL_CODE 0x4000 // 3072 words
#define DS1_DSP_CODE_WORDS 32
#define DS1_CTRL_CODE_WORDS 3072

// Playback slot fields (byte offsets in a slot bank). The engine converts a voice's samples to 48 kHz at the
// "at end" pitch step, interpolating between samples at the play position's fraction and low-passing them
// with the "at end" filter K and the filter Q, then applies the "at end" envelope and gains; it writes back
// only start, start fraction, passes made, status and frame count.
#define DS1_SLOT_FORMAT 0     // 0: 16-bit mono; anything else plays silence
#define DS1_SLOT_PASS_COUNT 4 // 0: repeat for ever
#define DS1_SLOT_BASE 8       // bus address of sample 0
#define DS1_SLOT_LOOP_END 16  // samples from the base
#define DS1_SLOT_DELTA_END 24 // pitch step, 28 fraction bits: 0x10000000 = 48000 Hz
#define DS1_SLOT_K_END 28   // low-pass cutoff coefficient, 0x40000000 = 1.0 (passes 48 kHz samples unchanged)
#define DS1_SLOT_ENV_END 32 // envelope gain, 0x40000000 = unity
#define DS1_SLOT_LEFT_END 36 // gain, 0x7FFF8000 near unity (the top 17 bits are used)
#define DS1_SLOT_RIGHT_END 40
#define DS1_SLOT_Q 56      // low-pass resonance, 0x40000000 = 1.0 (none)
#define DS1_SLOT_STATUS 60 // bit 0: the sound has ended
#define DS1_SLOT_FRAME_COUNT 64
#define DS1_SLOT_PASSES 68
#define DS1_SLOT_START 72          // play position, samples from the base
#define DS1_SLOT_START_FRACTION 76 // its 28 fraction bits
#define DS1_SLOT_DELTA 80
#define DS1_SLOT_K 84
#define DS1_SLOT_ENV 88
#define DS1_SLOT_LEFT 92
#define DS1_SLOT_RIGHT 96
#define DS1_SLOT_MIN_BYTES 100

typedef struct Ds1Config_s
{
    uint16_t deviceId;     // PCI device id (0x000A by default)
    uint8_t revision;      // PCI config byte 0x08
    uint8_t irqLine;       // PCI config byte 0x3C
    uint32_t windowBase;   // bus address of the register window (PCI base address 0)
    uint32_t bankWords;    // playback control size register: 32-bit words per slot bank
    uint8_t legacyControl; // PCI config byte 0x48 at power-on (low two bits: AC'97 link held in reset)
    int bCodecAbsent;      // the AC'97 codec never answers
} Ds1Config_t;

typedef struct Ds1Stats_s
{
    uint32_t nFrames;       // frames the engine mixed
    uint32_t nBusErrors;    // slots or samples at bus address 0
    uint32_t nFormatErrors; // slots with a format other than 16-bit mono
} Ds1Stats_t;

// Fills cfg with the cabinet's chip: device 0x000A revision 2, interrupt line 11, window at 0xFEB00000,
// 32-word slot banks, codec present, link not held in reset.
void plat_Ds1DefaultConfig(Ds1Config_t* cfg);
// Puts the chip on the PCI bus with its register window (null: the default chip); 0, or -1 when a chip is
// already installed.
int plat_Ds1Install(const Ds1Config_t* cfg);
// Stops the chip's clock and takes it off the bus.
void plat_Ds1Remove(void);
// Runs one chip frame now: 256 stereo sample pairs (left first) go to the sound output and, when out is
// not null, into out[512]; the frame interrupt is raised when enabled. Returns 1 when the engine was
// running (otherwise the frame is silence and nothing else happens), -1 when no chip is installed. With a
// null out and an output that discards, no samples are made: the voices advance alone.
int plat_Ds1Step(int16_t* out);
// Starts the chip's own clock: a platform thread that steps it every 256/48000 s of platform time.
void plat_Ds1StartClock(void);
// Stops the chip's own clock and waits for its thread to end; nothing when it is not running.
void plat_Ds1StopClock(void);
// Records every register write and PCI configuration write from now on, one line each ("W32 0108
// 00000003", "C16 04 0006"); runs of instruction-memory words are folded into one line.
void plat_Ds1TraceBegin(void);
// Stops recording and returns the lines.
std::string plat_Ds1TraceEnd(void);
// Copies the chip's counters into stats (zeros without a chip).
void plat_Ds1GetStats(Ds1Stats_t* stats);
// A register of the AC'97 codec as the codec holds it (tests).
uint16_t plat_Ds1CodecRegister(int reg);
