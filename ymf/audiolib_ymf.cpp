// The DS-1 driver's voice operations, which the audio driver table exposes.
//
// The DS-1 driver's voices: the eleven operations of the audio driver table, the command ring the game
// fills and the frame routine that applies it in the chip's interrupt and reports each voice back.
#include "ymf/ymf.h"

#include "platform/ets/ets.h"

#include <climits>
#include <cstring>

// A voice as the driver keeps it.
typedef struct YmfVoice_s
{
    int nVoice;
    int bAllocated;
    int nFramesAllocated; // frames since allocation
    int nFramesIdle;      // frames since it was freed or stopped
    audiolib_Attr_t attr; // the attributes given
    int bPendingPos;      // a new play position waits for the next frame
    int bPendingLoopStart;
    long nPendingLoopStart; // samples
    long nPendingPos;       // samples
} YmfVoice_t;

#define IDLE_FRAMES_BEFORE_REUSE 10 // a freed voice waits until the chip is done with it
#define FRAMES_BEFORE_END_CHECK 4

int audiolib_MasterVolL;
int audiolib_MasterVolR;

// Game thread and interrupt handler share these; the game thread changes them only with interrupts
// disabled, so the handler always sees whole updates.
static YmfVoice_t Ymf_aVoices[AUDIOLIB_NUM_VOICES];
static audiolib_Attr_t Ymf_aLive[AUDIOLIB_NUM_VOICES]; // loopCount, numLoopsSoFar, curSample, isPlaying
static YmfCommand_t Ymf_aRing[YMF_RING_SIZE];
static uint32_t Ymf_nRingWrite;
static uint32_t Ymf_nRingRead;
static int Ymf_bRunning;

static int _ValidVoice(int voice)
{
    return voice >= 0 && voice < AUDIOLIB_NUM_VOICES;
}

// The chip's units ---------------------------------------------------------------------------------

static const struct
{
    int nRateLimit;
    uint16_t k, q;
} Ymf_aFilter[] = {
    {100, 0x0057, 0x3528},   {2000, 0x06AA, 0x34A7},    {8000, 0x18B2, 0x3202},  {11025, 0x2093, 0x3177},
    {16000, 0x2B9A, 0x3139}, {22050, 0x35A1, 0x31C9},   {32000, 0x3EAA, 0x33D0}, {44100, 0x4646, 0x370A},
    {48000, 0x4000, 0x4000}, {INT_MAX, 0x4000, 0x4000},
};

static int _FilterRow(int rate)
{
    int i = 0;
    while (Ymf_aFilter[i].nRateLimit < rate)
        i++;
    return i;
}

uint32_t ymf_FilterK(int rate)
{
    return (uint32_t)Ymf_aFilter[_FilterRow(rate)].k << 16;
}

uint32_t ymf_FilterQ(int rate)
{
    return (uint32_t)Ymf_aFilter[_FilterRow(rate)].q << 16;
}

// rate × 2^28 / 48000 in two parts so that no step loses precision, with the low 8 bits cleared.
uint32_t ymf_PitchDelta(int rate)
{
    uint64_t r = rate > 0 ? (uint64_t)rate : 0;
    uint64_t high = ((r / 256) * (1ull << 22) + 375) / 750 * 256;
    uint64_t low = (r % 256) * (1ull << 22) / 750;
    return (uint32_t)(high + low) & ~0xFFu;
}

uint32_t ymf_Gain(int gain, int master)
{
    int64_t product = (int64_t)(gain >> 1) * (master >> 1);
    return (uint32_t)((uint32_t)(int32_t)(product >> 14) << 15);
}

// Commands -----------------------------------------------------------------------------------------

static void _SetRate(uint32_t* slot, int rate)
{
    YMF_SLOT(slot, YMF_SLOT_DELTA) = YMF_SLOT(slot, YMF_SLOT_DELTA_END) = ymf_PitchDelta(rate);
    YMF_SLOT(slot, YMF_SLOT_K) = YMF_SLOT(slot, YMF_SLOT_K_END) = ymf_FilterK(rate);
    YMF_SLOT(slot, YMF_SLOT_Q) = ymf_FilterQ(rate);
}

static void _SetUp(uint32_t* slot, const audiolib_Attr_t* a)
{
    YMF_SLOT(slot, YMF_SLOT_FORMAT) = 0;
    YMF_SLOT(slot, YMF_SLOT_PASS_COUNT) = a->loopCount > 0 ? a->loopCount : 0;
    YMF_SLOT(slot, YMF_SLOT_BASE) = ymf_BusAddress(a->soundStart);
    YMF_SLOT(slot, YMF_SLOT_LOOP_END) = (uint32_t)a->numSamples;
    _SetRate(slot, a->rate);
    YMF_SLOT(slot, YMF_SLOT_ENV) = YMF_SLOT(slot, YMF_SLOT_ENV_END) = YMF_ENVELOPE_UNITY;
    YMF_SLOT(slot, YMF_SLOT_LEFT) = YMF_SLOT(slot, YMF_SLOT_LEFT_END) =
        ymf_Gain(a->volLeft, audiolib_MasterVolL);
    YMF_SLOT(slot, YMF_SLOT_RIGHT) = YMF_SLOT(slot, YMF_SLOT_RIGHT_END) =
        ymf_Gain(a->volRight, audiolib_MasterVolR);
    YMF_SLOT(slot, YMF_SLOT_STATUS) = 0;
    YMF_SLOT(slot, YMF_SLOT_FRAME_COUNT) = 0;
    YMF_SLOT(slot, YMF_SLOT_PASSES) = 0;
    YMF_SLOT(slot, YMF_SLOT_START) = 0;
    YMF_SLOT(slot, YMF_SLOT_START_FRACTION) = 0;
}

void audiolib_ymf_command(YmfCommand_t* entry, uint32_t* slotThisBank, uint32_t* slotOtherBank)
{
    uint32_t* both[2] = {slotThisBank, slotOtherBank};
    int value = (int)entry->nValue;
    switch (entry->nCommand)
    {
        case YMF_CMD_SETUP:
            for (uint32_t* slot : both)
                _SetUp(slot, (const audiolib_Attr_t*)(uintptr_t)entry->nValue);
            break;
        case YMF_CMD_RATE:
            // Both banks, like the gains: written to the bank just played alone, a new rate would wait a
            // frame longer, and a voice started with it would play its first frame at the old rate.
            for (uint32_t* slot : both)
                _SetRate(slot, value);
            break;
        case YMF_CMD_LEFT:
            for (uint32_t* slot : both)
                YMF_SLOT(slot, YMF_SLOT_LEFT) = YMF_SLOT(slot, YMF_SLOT_LEFT_END) =
                    ymf_Gain(value, audiolib_MasterVolL);
            break;
        case YMF_CMD_RIGHT:
            for (uint32_t* slot : both)
                YMF_SLOT(slot, YMF_SLOT_RIGHT) = YMF_SLOT(slot, YMF_SLOT_RIGHT_END) =
                    ymf_Gain(value, audiolib_MasterVolR);
            break;
        case YMF_CMD_PASSES:
            for (uint32_t* slot : both)
            {
                YMF_SLOT(slot, YMF_SLOT_PASS_COUNT) = value > 0 ? value : 0;
                YMF_SLOT(slot, YMF_SLOT_PASSES) = 0;
            }
            break;
        case YMF_CMD_PLAYING:
            ymf_slot_activate((int)entry->nVoice, value != 0);
            break;
    }
}

// Set-up and pass-count commands write both banks at once, including the chip's own progress (position,
// passes made); applied a second time a frame later they would undo that frame's progress and replay it.
static int _AppliedOnce(uint32_t command)
{
    return command == YMF_CMD_SETUP || command == YMF_CMD_PASSES;
}

// Queues a command; a full ring drops it. Interrupts are disabled by the caller.
static void _Queue(int voice, uint32_t command, uint32_t value)
{
    uint32_t next = (Ymf_nRingWrite + 1) % YMF_RING_SIZE;
    if (next == Ymf_nRingRead)
        return;
    Ymf_aRing[Ymf_nRingWrite] = YmfCommand_t{(uint32_t)voice, command, value, 2};
    Ymf_nRingWrite = next;
}

// The frame routine ---------------------------------------------------------------------------------

static void _ApplyCommands(int bank)
{
    uint32_t end = Ymf_nRingWrite;
    int bAllDone = 1;
    for (uint32_t i = Ymf_nRingRead; i != end; i = (i + 1) % YMF_RING_SIZE)
    {
        YmfCommand_t* e = &Ymf_aRing[i];
        if (e->nState != 0)
        {
            audiolib_ymf_command(e, ymf_get_slot_addr(e->nVoice, bank),
                                 ymf_get_slot_addr(e->nVoice, 1 - bank));
            e->nState = _AppliedOnce(e->nCommand) ? 0 : e->nState - 1;
        }
        if (bAllDone && e->nState == 0)
            Ymf_nRingRead = (i + 1) % YMF_RING_SIZE;
        else
            bAllDone = 0;
    }
}

// Applies a pending play position or loop start to a sounding voice. The slots are re-based so that
// the chip's repeat starts at the loop start once the position has passed it; positions are taken from
// next, the bank the chip plays next, which holds its newest position.
static void _Rebase(YmfVoice_t* v, uint32_t* now, uint32_t* next, long offset)
{
    long p;
    int bMoved = v->bPendingPos;
    if (bMoved)
    {
        v->bPendingPos = 0;
        p = v->nPendingPos;
    }
    else
        p = offset + (int32_t)YMF_SLOT(next, YMF_SLOT_START);
    if (p < offset)
    {
        // Back before a loop start already applied: play from the whole sound again, and let the loop
        // start take effect anew once the position passes it.
        offset = 0;
        if (v->nPendingLoopStart > 0)
            v->bPendingLoopStart = 1;
    }
    if (v->bPendingLoopStart && p > v->nPendingLoopStart)
    {
        offset = v->nPendingLoopStart;
        v->bPendingLoopStart = 0;
    }
    uint32_t base = ymf_BusAddress(v->attr.soundStart) + 2 * (uint32_t)offset;
    uint32_t loopEnd = (uint32_t)(v->attr.numSamples - offset);
    uint32_t* both[2] = {now, next};
    for (uint32_t* slot : both)
    {
        if (YMF_SLOT(slot, YMF_SLOT_BASE) != base)
            YMF_SLOT(slot, YMF_SLOT_BASE) = base;
        if (YMF_SLOT(slot, YMF_SLOT_LOOP_END) != loopEnd)
            YMF_SLOT(slot, YMF_SLOT_LOOP_END) = loopEnd;
        // A voice moved to a new position plays from there even if it had reached its end.
        if (bMoved)
            YMF_SLOT(slot, YMF_SLOT_STATUS) &= ~1u;
    }
    if (YMF_SLOT(next, YMF_SLOT_START) != (uint32_t)(p - offset))
        YMF_SLOT(next, YMF_SLOT_START) = (uint32_t)(p - offset);
}

void audiolib_ymf_Frame(int bank)
{
    _ApplyCommands(bank);
    for (int i = 0; i < AUDIOLIB_NUM_VOICES; i++)
    {
        YmfVoice_t* v = &Ymf_aVoices[i];
        audiolib_Attr_t* live = &Ymf_aLive[i];
        uint32_t* now = ymf_get_slot_addr(i, bank);
        uint32_t* next = ymf_get_slot_addr(i, 1 - bank);
        int bSounding = ymf_slot_activate(i, -1);
        // Only a sounding voice reports: a silent one's two banks no longer change, and may differ.
        if (bSounding)
        {
            long offset = (int32_t)(YMF_SLOT(now, YMF_SLOT_BASE) - ymf_BusAddress(v->attr.soundStart)) / 2;
            live->numLoopsSoFar = (int)YMF_SLOT(now, YMF_SLOT_PASSES);
            live->curSample = offset + (int32_t)YMF_SLOT(now, YMF_SLOT_START);
            if (v->nFramesAllocated > FRAMES_BEFORE_END_CHECK && (YMF_SLOT(now, YMF_SLOT_STATUS) & 1) &&
                !v->bPendingPos)
            {
                ymf_slot_activate(i, 0);
                bSounding = 0;
            }
            else if (v->bPendingPos || v->bPendingLoopStart)
                _Rebase(v, now, next, offset);
        }
        live->isPlaying = bSounding;
        int* count = v->bAllocated ? &v->nFramesAllocated : &v->nFramesIdle;
        if (*count < INT_MAX)
            ++*count;
    }
}

// The driver table's operations ----------------------------------------------------------------------

static int _SetSampleAttrLocked(int voice, const audiolib_Attr_t* a, int mask);

static void _ResetVoices(void)
{
    memset(Ymf_aVoices, 0, sizeof Ymf_aVoices);
    memset(Ymf_aLive, 0, sizeof Ymf_aLive);
    for (int i = 0; i < AUDIOLIB_NUM_VOICES; i++)
        Ymf_aVoices[i].nVoice = i;
    Ymf_nRingWrite = Ymf_nRingRead = 0;
}

static int _UnInit(void)
{
    if (!Ymf_bRunning)
        return 1;
    ymf_dma_stop();
    Ymf_bRunning = 0;
    return 0;
}

// The voice state is reset before playback starts, so that the first interrupt finds no command or
// voice left from an earlier run. A chip that does not start is reported, and left stopped with its
// uncached range given back.
static int _Init(void)
{
    _UnInit();
    if (ymf_init(audiolib_ymf_Frame) != 0)
    {
        ymf_dma_stop();
        return 1;
    }
    int irq = plat_IrqDisable();
    _ResetVoices();
    audiolib_MasterVolL = audiolib_MasterVolR = 64;
    plat_IrqRestore(irq);
    if (ymf_dma_start() != 0)
    {
        ymf_dma_stop();
        return 1;
    }
    Ymf_bRunning = 1;
    return 0;
}

static int _GetNumAllocatedSounds(void)
{
    int n = 0;
    for (const YmfVoice_t& v : Ymf_aVoices)
        n += v.bAllocated != 0;
    return n;
}

static int _GetNumFreeSounds(void)
{
    return AUDIOLIB_NUM_VOICES - _GetNumAllocatedSounds();
}

static audiolib_Cookie_t _AllocateSound(audiolib_Attr_t* attr)
{
    if (!attr)
        return -1;
    int irq = plat_IrqDisable();
    int found = -1;
    for (int i = 0; i < AUDIOLIB_NUM_VOICES && found < 0; i++)
    {
        const YmfVoice_t* v = &Ymf_aVoices[i];
        if (!v->bAllocated && !Ymf_aLive[i].isPlaying && v->nFramesIdle > IDLE_FRAMES_BEFORE_REUSE)
            found = i;
    }
    if (found >= 0)
    {
        YmfVoice_t* v = &Ymf_aVoices[found];
        v->bAllocated = 1;
        v->attr = *attr;
        v->attr.numLoopsSoFar = 0;
        v->attr.curSample = 0;
        v->nFramesAllocated = v->nFramesIdle = 0;
        v->bPendingPos = v->bPendingLoopStart = 0;
        if (attr->loopStart != 0)
            _SetSampleAttrLocked(found, attr, AUDIOLIB_ATTR_LOOPSTART);
        _Queue(found, YMF_CMD_SETUP, ymf_BusAddress(&v->attr));
        memset(&Ymf_aLive[found], 0, sizeof Ymf_aLive[found]);
    }
    plat_IrqRestore(irq);
    return found;
}

static int _SetSampleAttrLocked(int voice, const audiolib_Attr_t* a, int mask)
{
    YmfVoice_t* v = &Ymf_aVoices[voice];
    audiolib_Attr_t* live = &Ymf_aLive[voice];
    if (mask & AUDIOLIB_ATTR_RATE)
    {
        v->attr.rate = a->rate;
        _Queue(voice, YMF_CMD_RATE, (uint32_t)a->rate);
    }
    if (mask & AUDIOLIB_ATTR_VOLUME)
    {
        v->attr.volLeft = a->volLeft;
        v->attr.volRight = a->volRight;
        _Queue(voice, YMF_CMD_LEFT, (uint32_t)a->volLeft);
        _Queue(voice, YMF_CMD_RIGHT, (uint32_t)a->volRight);
    }
    if (mask & AUDIOLIB_ATTR_LOOPSTART)
    {
        v->bPendingLoopStart = 0;
        v->attr.loopStart = v->nPendingLoopStart = a->loopStart;
        v->bPendingLoopStart = 1;
    }
    if (mask & AUDIOLIB_ATTR_POSITION)
    {
        v->bPendingPos = 0;
        v->nPendingPos = a->curSample;
        v->bPendingPos = 1;
        live->curSample = a->curSample;
    }
    if (mask & AUDIOLIB_ATTR_LOOPCOUNT)
    {
        v->attr.loopCount = a->loopCount;
        _Queue(voice, YMF_CMD_PASSES, (uint32_t)a->loopCount);
        live->loopCount = a->loopCount;
    }
    if (mask & AUDIOLIB_ATTR_PLAYING)
    {
        int bOn = a->isPlaying != 0;
        if (bOn != live->isPlaying)
        {
            v->attr.isPlaying = bOn;
            _Queue(voice, YMF_CMD_PLAYING, (uint32_t)bOn);
            live->isPlaying = bOn;
            if (!bOn)
                v->nFramesIdle = 0;
        }
    }
    return 0;
}

static int _SetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* a, int mask)
{
    if (!_ValidVoice(voice) || !a)
        return 1;
    int irq = plat_IrqDisable();
    _SetSampleAttrLocked(voice, a, mask);
    plat_IrqRestore(irq);
    return 0;
}

static int _DeAllocateSound(audiolib_Cookie_t voice)
{
    if (!_ValidVoice(voice))
        return 1;
    int irq = plat_IrqDisable();
    int result = 1;
    if (Ymf_aVoices[voice].bAllocated)
    {
        if (Ymf_aLive[voice].isPlaying)
        {
            audiolib_Attr_t stop = {};
            _SetSampleAttrLocked(voice, &stop, AUDIOLIB_ATTR_PLAYING);
        }
        Ymf_aVoices[voice].bAllocated = 0;
        result = 0;
    }
    plat_IrqRestore(irq);
    return result;
}

static int _GetSampleAttr(audiolib_Cookie_t voice, audiolib_Attr_t* out)
{
    if (!_ValidVoice(voice))
        return 1;
    if (!out)
        return 0;
    int irq = plat_IrqDisable();
    *out = Ymf_aVoices[voice].attr;
    out->numLoopsSoFar = Ymf_aLive[voice].numLoopsSoFar;
    out->curSample = Ymf_aLive[voice].curSample;
    out->loopCount = Ymf_aLive[voice].loopCount;
    out->isPlaying = Ymf_aLive[voice].isPlaying;
    plat_IrqRestore(irq);
    return 0;
}

static int _MasterVolumeGet(int* left, int* right)
{
    if (left)
        *left = audiolib_MasterVolL;
    if (right)
        *right = audiolib_MasterVolR;
    return 0;
}

static int _MasterVolumeSet(int left, int right)
{
    int irq = plat_IrqDisable();
    audiolib_MasterVolL = left;
    audiolib_MasterVolR = right;
    for (int i = 0; i < AUDIOLIB_NUM_VOICES; i++)
    {
        if (!Ymf_aVoices[i].bAllocated)
            continue;
        _Queue(i, YMF_CMD_LEFT, (uint32_t)Ymf_aVoices[i].attr.volLeft);
        _Queue(i, YMF_CMD_RIGHT, (uint32_t)Ymf_aVoices[i].attr.volRight);
    }
    plat_IrqRestore(irq);
    return 0;
}

static int _Spare(void)
{
    return 0;
}

const audiolib_jumptable_t Audiolib_ymf_JumpTable = {
    _Init,
    _UnInit,
    _GetNumAllocatedSounds,
    _GetNumFreeSounds,
    _AllocateSound,
    _DeAllocateSound,
    _GetSampleAttr,
    _SetSampleAttr,
    _MasterVolumeGet,
    _MasterVolumeSet,
    _Spare,
};
