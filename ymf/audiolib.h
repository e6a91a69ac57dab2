// The audio driver interface, the only way the sound layers reach the sound hardware.
//
// The audio driver interface: the table of operations an audio driver's open function fills, the voice
// attributes and the masks that select them. The sound layers reach the sound hardware only through it.
#pragma once

// The attributes of one voice (all 32-bit).
typedef struct audiolib_Attr_s
{
    int rate;          // playback rate in samples per second (the pitch)
    int volLeft;       // left gain 0..65535, scaled by the left master volume
    int volRight;      // right gain, likewise
    void* soundStart;  // first sample: signed 16-bit mono samples the chip reads in place
    long numSamples;   // length in samples
    int loopCount;     // 0 or less: for ever; 1: once; N: N times
    int numLoopsSoFar; // passes completed (the driver's report)
    long loopStart;    // sample at which later passes restart (0: the whole sound)
    long curSample;    // play position in samples from soundStart
    int isPlaying;     // non-zero while the voice sounds
} audiolib_Attr_t;

// A voice number 0..31 as AllocateSound hands it out.
typedef int audiolib_Cookie_t;

#define AUDIOLIB_NUM_VOICES 32

// SetSampleAttr masks: which fields are applied (bit 0x02 selects nothing).
#define AUDIOLIB_ATTR_RATE 0x01
#define AUDIOLIB_ATTR_VOLUME 0x04 // volLeft and volRight
#define AUDIOLIB_ATTR_LOOPCOUNT 0x08
#define AUDIOLIB_ATTR_LOOPSTART 0x10
#define AUDIOLIB_ATTR_PLAYING 0x20  // 0 stops the voice, non-zero starts it
#define AUDIOLIB_ATTR_POSITION 0x40 // curSample: moves the play position

// A driver's operations, in slot order.
typedef struct audiolib_jumptable_s
{
    int (*Init)(void);                                         // 0 started, non-zero failure
    int (*UnInit)(void);                                       // 0 stopped, 1 when it was never started
    int (*GetNumAllocatedSounds)(void);                        // voices allocated now
    int (*GetNumFreeSounds)(void);                             // 32 minus those
    audiolib_Cookie_t (*AllocateSound)(audiolib_Attr_t* attr); // voice, or -1
    int (*DeAllocateSound)(audiolib_Cookie_t voice);           // 0; 1 out of range or not allocated
    int (*GetSampleAttr)(audiolib_Cookie_t voice, audiolib_Attr_t* attr);           // 0; 1 out of range
    int (*SetSampleAttr)(audiolib_Cookie_t voice, audiolib_Attr_t* attr, int mask); // 0; 1 out of range
    int (*MasterVolumeGet)(int* left, int* right);
    int (*MasterVolumeSet)(int left, int right);
    int (*Spare)(void);
} audiolib_jumptable_t;

// The active driver. Before a driver is opened slot 0 holds a default Init that prints a message and
// fails; the other slots are null.
extern audiolib_jumptable_t Audiolib_jump_table;
// The DS-1 driver's table.
extern const audiolib_jumptable_t Audiolib_ymf_JumpTable;

// Installs the DS-1 driver as the active driver; call before every audiolib_Init.
void audiolib_ymf_ModuleOpen(void);

// Forwarders to the active driver's slots, with the slots' results. A null slot (no driver opened)
// gives a failure instead: 1, or -1 from audiolib_AllocateSound, 0 from audiolib_GetNumAllocatedSounds.
// Starts the active driver: its result, or 1 without one.
int audiolib_Init(void);
// Stops the active driver: its result, or 1 without one.
int audiolib_UnInit(void);
// The number of voices the driver holds allocated (0 without a driver).
int audiolib_GetNumAllocatedSounds(void);
// The driver's new voice for the attributes (its result), or -1 without a driver.
audiolib_Cookie_t audiolib_AllocateSound(audiolib_Attr_t* attr);
// Frees a voice: the driver's result, or 1 without one.
int audiolib_DeAllocateSound(audiolib_Cookie_t voice);
// Reads a voice's attributes: the driver's result, or 1 without one.
int audiolib_GetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* attr);
// Sets the voice attributes mask selects: the driver's result, or 1 without one.
int audiolib_SetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* attr, int mask);
// Sets the master volume: the driver's result, or 1 without one.
int audiolib_MasterVolumeSet(int left, int right);

// Holds the interrupts (the driver's frame routine among them) over a batch of voice operations, which
// then take their own hold again without waking the interrupt side each time; returns what
// audiolib_ReleaseBatch takes. Nothing in the batch may wait for an interrupt.
int audiolib_HoldBatch(void);
// Ends a batch audiolib_HoldBatch began: interrupts held back run now.
void audiolib_ReleaseBatch(int hold);
