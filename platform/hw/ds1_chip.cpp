// The DS-1 chip's register file, AC'97 codec and frame engine: what the chip does, apart from the bus.
#include "platform/hw/ds1_chip.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The chip reads its tables and samples by 32-bit bus address: the linear address of memory the driver
// places low, so that it fits (ymf_BusAddress).

static uint8_t* _Bus(uint32_t address)
{
    return (uint8_t*)(uintptr_t)address;
}

static uint32_t _Get(const uint8_t* slot, int field)
{
    uint32_t v;
    memcpy(&v, slot + field, 4);
    return v;
}

static void _Put(uint8_t* slot, int field, uint32_t value)
{
    memcpy(slot + field, &value, 4);
}

#define CODEC_BUSY_POLLS 3 // status polls a codec command takes
#define CODEC_REG_MASTER 0x02
#define CODEC_REG_PCM_OUT 0x18

static const struct
{
    uint8_t reg;
    uint16_t value;
} Ds1_aCodecPowerOn[] = {
    {0x02, 0x8000}, // master volume: muted
    {0x04, 0x8000}, // headphone volume: muted
    {0x06, 0x8000}, // mono volume: muted
    {0x18, 0x8808}, // PCM out: 0 dB, muted
    {0x26, 0x000F}, // power-down status: every section ready
    {0x7C, 0x5452}, // vendor id
    {0x7E, 0x4C01},
};

void plat_Ds1DefaultConfig(Ds1Config_t* cfg)
{
    memset(cfg, 0, sizeof *cfg);
    cfg->deviceId = 0x000A;
    cfg->revision = 2;
    cfg->irqLine = 11;
    cfg->windowBase = 0xFEB00000u;
    cfg->bankWords = 32;
}

Ds1Chip::Ds1Chip(const Ds1Config_t& cfg) : config(cfg), pTrace(nullptr)
{
    PowerOn();
}

void Ds1Chip::PowerOn()
{
    memset(m_aRegs, 0, sizeof m_aRegs);
    memset(&stats, 0, sizeof stats);
    memset(codec, 0, sizeof codec);
    for (const auto& r : Ds1_aCodecPowerOn)
        codec[r.reg >> 1] = r.value;
    _SetReg(DS1_REG_PLAY_CTRL_SIZE, config.bankWords);
    m_dspLoaded.reset();
    m_ctrlLoaded.reset();
    m_nCodecBusyPolls = 0;
    m_nTraceCodeBase = 0;
    m_nTraceCodeWords = 0;
    memset(m_aFilter, 0, sizeof m_aFilter);
}

uint32_t Ds1Chip::_Reg(uint32_t offset) const
{
    uint32_t v;
    memcpy(&v, m_aRegs + offset, 4);
    return v;
}

void Ds1Chip::_SetReg(uint32_t offset, uint32_t value)
{
    memcpy(m_aRegs + offset, &value, 4);
}

// A chip reset (mode bit 16): the frame engine stops, its interrupt and bank go back to 0 and the
// instruction memories must be loaded again.
void Ds1Chip::_Reset()
{
    _SetReg(DS1_REG_STATUS, 0);
    _SetReg(DS1_REG_CONTROL_SELECT, 0);
    m_dspLoaded.reset();
    m_ctrlLoaded.reset();
}

bool Ds1Chip::Running() const
{
    return (_Reg(DS1_REG_CONFIG) & 1) && (_Reg(DS1_REG_MODE) & 1) && _Reg(DS1_REG_PLAY_CTRL_BASE) != 0 &&
           m_dspLoaded.all() && m_ctrlLoaded.all();
}

bool Ds1Chip::IrqLevel() const
{
    return (_Reg(DS1_REG_STATUS) & 0x80000000u) && (_Reg(DS1_REG_MODE) & 2);
}

// A poll of the codec status address: a pending command completes after a few polls, a read leaving
// the register's value in the status data; an absent codec stays busy for ever.
uint16_t Ds1Chip::_PollCodec()
{
    uint16_t status = (uint16_t)_Reg(DS1_REG_AC97_STAT_ADDR);
    if (!(status & 0x8000) || config.bCodecAbsent || --m_nCodecBusyPolls > 0)
        return status;
    uint16_t addr = (uint16_t)_Reg(DS1_REG_AC97_CMD_ADDR);
    int reg = addr & 0x7F;
    if (addr & 0x8000)
    {
        uint16_t value = (reg & 1) ? 0xFFFF : codec[reg >> 1];
        memcpy(m_aRegs + DS1_REG_AC97_STAT_DATA, &value, 2);
    }
    else if (!(reg & 1))
    {
        uint16_t value;
        memcpy(&value, m_aRegs + DS1_REG_AC97_CMD_DATA, 2);
        codec[reg >> 1] = value;
    }
    status = addr & 0x7FFF;
    memcpy(m_aRegs + DS1_REG_AC97_STAT_ADDR, &status, 2);
    return status;
}

uint32_t Ds1Chip::Read(uint32_t offset, int size)
{
    if (offset + size > PLAT_DS1_WINDOW_SIZE)
        return 0xFFFFFFFFu >> (32 - 8 * size);
    if (offset == DS1_REG_AC97_STAT_ADDR)
        _PollCodec();
    uint32_t v = 0;
    memcpy(&v, m_aRegs + offset, size);
    return v;
}

void Ds1Chip::Write(uint32_t offset, uint32_t value, int size)
{
    if (offset + size > PLAT_DS1_WINDOW_SIZE)
        return;
    _TraceWrite(offset, value, size);
    switch (offset)
    {
        case DS1_REG_AC97_STAT_DATA:
        case DS1_REG_AC97_STAT_ADDR:
        case DS1_REG_CONTROL_SELECT:
        case DS1_REG_PLAY_CTRL_SIZE:
            return; // read only
        case DS1_REG_STATUS:
            if (value & 0x80000000u)
                _SetReg(DS1_REG_STATUS, _Reg(DS1_REG_STATUS) & ~0x80000000u);
            return;
        case DS1_REG_MODE:
            if (value & 0x10000)
                _Reset();
            _SetReg(DS1_REG_MODE, value & 3);
            return;
    }
    memcpy(m_aRegs + offset, &value, size);
    if (offset == DS1_REG_AC97_CMD_ADDR)
    {
        uint16_t busy = (uint16_t)(value | 0x8000);
        memcpy(m_aRegs + DS1_REG_AC97_STAT_ADDR, &busy, 2);
        m_nCodecBusyPolls = CODEC_BUSY_POLLS;
    }
    else if (size == 4 && offset >= DS1_REG_DSP_CODE && offset < DS1_REG_DSP_CODE + 4 * DS1_DSP_CODE_WORDS)
        m_dspLoaded.set((offset - DS1_REG_DSP_CODE) / 4);
    else if (size == 4 && offset >= DS1_REG_CTRL_CODE && offset < DS1_REG_CTRL_CODE + 4 * DS1_CTRL_CODE_WORDS)
        m_ctrlLoaded.set((offset - DS1_REG_CTRL_CODE) / 4);
}

static bool _IsCodeWord(uint32_t offset, int size)
{
    return size == 4 &&
           ((offset >= DS1_REG_DSP_CODE && offset < DS1_REG_DSP_CODE + 4 * DS1_DSP_CODE_WORDS) ||
            (offset >= DS1_REG_CTRL_CODE && offset < DS1_REG_CTRL_CODE + 4 * DS1_CTRL_CODE_WORDS));
}

void Ds1Chip::TraceFlush()
{
    if (pTrace && m_nTraceCodeWords)
    {
        char line[64];
        snprintf(line, sizeof line, "W32 %04X..%04X %u words\n", (unsigned)m_nTraceCodeBase,
                 (unsigned)(m_nTraceCodeBase + 4 * (m_nTraceCodeWords - 1)), (unsigned)m_nTraceCodeWords);
        *pTrace += line;
    }
    m_nTraceCodeWords = 0;
}

void Ds1Chip::_TraceWrite(uint32_t offset, uint32_t value, int size)
{
    if (!pTrace)
        return;
    if (_IsCodeWord(offset, size))
    {
        if (m_nTraceCodeWords && offset == m_nTraceCodeBase + 4 * m_nTraceCodeWords)
        {
            m_nTraceCodeWords++;
            return;
        }
        TraceFlush();
        m_nTraceCodeBase = offset;
        m_nTraceCodeWords = 1;
        return;
    }
    TraceFlush();
    char line[64];
    snprintf(line, sizeof line, "W%d %04X %0*X\n", 8 * size, (unsigned)offset, 2 * size, (unsigned)value);
    *pTrace += line;
}

// The rate converter's sample at the play position idx + frac / 2^28, with 8 fraction bits: the straight line
// between the sample there and the next one. Past the loop end the next sample is the loop's first while
// passes remain; on the last pass the final sample is held to its end.
static int32_t _Interpolate(const int16_t* data, uint64_t idx, uint32_t frac, uint32_t loopEnd,
                            bool bLastPass)
{
    int32_t a = data[idx];
    int32_t b = idx + 1 < loopEnd ? data[idx + 1] : bLastPass ? a : data[0];
    return a * 256 + (int32_t)(((int64_t)(b - a) * frac) >> 20);
}

// The voice's low-pass filter: two one-pole stages with cutoff coefficient K, the first fed back by
// (1 - Q) times the difference of the stages (a mild resonance); K and Q in 2.30 fixed point, both 1.0 at
// 48 kHz, where the filter passes every sample unchanged. d holds the two stages between samples.
static int32_t _Filter(int32_t x, int64_t K, int64_t Q, int32_t* d)
{
    const int64_t feedback = ((0x40000000 - Q) * (int64_t)(d[0] - d[1])) >> 30;
    d[0] += (int32_t)((K * ((int64_t)x - d[0] + feedback)) >> 30);
    d[1] += (int32_t)((K * (int64_t)(d[0] - d[1])) >> 30);
    return d[1];
}

// Mixes 256 samples of one slot bank into mix and writes the slot's progress into the other bank: the
// voice's samples converted to 48 kHz at its pitch step (interpolated at the play position's fraction, then
// low-passed with the filter K and Q the driver wrote for its rate), scaled by the envelope and each side's
// gain. d is the voice's filter state, restarted on the first frame after the driver set the slot up.
// Without mix (nobody hears the chip) the slot's play position, passes and status advance exactly as they
// would, which is all the driver reads back; the filter rests, as the samples it would hold are not made.
bool Ds1Chip::_MixSlot(uint8_t* in, uint8_t* out, int32_t* mix, int32_t* d)
{
    bool bMixed = false;
    uint32_t status = _Get(in, DS1_SLOT_STATUS);
    uint32_t passes = _Get(in, DS1_SLOT_PASSES);
    uint64_t pos =
        ((uint64_t)_Get(in, DS1_SLOT_START) << 28) | (_Get(in, DS1_SLOT_START_FRACTION) & 0x0FFFFFFF);
    uint32_t base = _Get(in, DS1_SLOT_BASE);
    uint32_t loopEnd = _Get(in, DS1_SLOT_LOOP_END);
    if (_Get(in, DS1_SLOT_FRAME_COUNT) == 0 || !mix)
        d[0] = d[1] = 0;
    if (_Get(in, DS1_SLOT_FORMAT) != 0)
        stats.nFormatErrors++;
    else if (base == 0)
        stats.nBusErrors++;
    else if (!(status & 1) && loopEnd != 0)
    {
        const int16_t* data = (const int16_t*)_Bus(base);
        uint32_t passCount = _Get(in, DS1_SLOT_PASS_COUNT);
        uint32_t delta = _Get(in, DS1_SLOT_DELTA_END);
        const int64_t K = (int32_t)_Get(in, DS1_SLOT_K_END);
        const int64_t Q = (int32_t)_Get(in, DS1_SLOT_Q);
        int64_t env = (int32_t)_Get(in, DS1_SLOT_ENV_END) >> 14;
        int64_t gainL = (int32_t)_Get(in, DS1_SLOT_LEFT_END) >> 15;
        int64_t gainR = (int32_t)_Get(in, DS1_SLOT_RIGHT_END) >> 15;
        bMixed = mix != nullptr;
        // Unheard, a frame that stays before the loop end moves the position in one step.
        const uint64_t last = pos + (uint64_t)delta * (PLAT_DS1_FRAME_SAMPLES - 1);
        const int samples = !mix && (last >> 28) < loopEnd ? 0 : PLAT_DS1_FRAME_SAMPLES;
        if (!samples)
            pos = last + delta;
        for (int i = 0; i < samples; i++)
        {
            uint64_t idx = pos >> 28;
            if (idx >= loopEnd)
            {
                // One pass ends each time the position runs past the loop end.
                uint64_t wraps = idx / loopEnd;
                if (passCount && passes + wraps >= passCount)
                {
                    passes = passCount;
                    status |= 1;
                    break;
                }
                passes += (uint32_t)wraps;
                pos -= (wraps * loopEnd) << 28;
                idx = pos >> 28;
            }
            if (mix)
            {
                const bool bLastPass = passCount && passes + 1 >= passCount;
                const int32_t x = _Interpolate(data, idx, (uint32_t)pos & 0x0FFFFFFF, loopEnd, bLastPass);
                int64_t s = ((int64_t)_Filter(x, K, Q, d) * env) >> 24;
                mix[2 * i] += (int32_t)((s * gainL) >> 16);
                mix[2 * i + 1] += (int32_t)((s * gainR) >> 16);
            }
            pos += delta;
        }
    }
    _Put(out, DS1_SLOT_START, (uint32_t)(pos >> 28));
    _Put(out, DS1_SLOT_START_FRACTION, (uint32_t)(pos & 0x0FFFFFFF));
    _Put(out, DS1_SLOT_PASSES, passes);
    _Put(out, DS1_SLOT_STATUS, status);
    _Put(out, DS1_SLOT_FRAME_COUNT, _Get(in, DS1_SLOT_FRAME_COUNT) + 1);
    return bMixed;
}

// Gain of one side through the codec: master attenuation and PCM-out gain in 1.5 dB steps (PCM step 8 is
// 0 dB); 0 when either is muted.
static double _CodecGain(uint16_t master, uint16_t pcm, int shift)
{
    if ((master & 0x8000) || (pcm & 0x8000))
        return 0.0;
    int attenuation = (master >> shift) & 0x3F;
    int gain = 8 - ((pcm >> shift) & 0x1F);
    return std::pow(10.0, 1.5 * (gain - attenuation) / 20.0);
}

// The output stage: DAC volume, codec gains, clamping to 16 bits.
void Ds1Chip::_Output(const int32_t* mix, int16_t* out) const
{
    uint32_t dac = _Reg(DS1_REG_DAC_VOLUME);
    uint16_t master = codec[CODEC_REG_MASTER >> 1];
    uint16_t pcm = codec[CODEC_REG_PCM_OUT >> 1];
    const int64_t dacSide[2] = {dac & 0x3FFF, (dac >> 16) & 0x3FFF};
    const double codecSide[2] = {_CodecGain(master, pcm, 8), _CodecGain(master, pcm, 0)};
    for (int i = 0; i < 2 * PLAT_DS1_FRAME_SAMPLES; i++)
    {
        int side = i & 1;
        int64_t scaled = (int64_t)mix[i] * dacSide[side];
        // The 64-bit quotient, without the library call of a 64-bit division when the product fits 32 bits.
        int64_t x = scaled == (int32_t)scaled ? (int32_t)scaled / 0x3FFF : scaled / 0x3FFF;
        if (x != 0 && codecSide[side] != 1.0) // the gain is finite: silence stays silence
            x = (int64_t)std::lrint((double)x * codecSide[side]);
        out[i] = (int16_t)(x > 32767 ? 32767 : x < -32768 ? -32768 : x);
    }
}

bool Ds1Chip::Frame(int16_t* out, bool bHeard)
{
    if (!Running())
    {
        memset(out, 0, 2 * PLAT_DS1_FRAME_SAMPLES * sizeof(int16_t));
        return false;
    }
    int32_t mix[2 * PLAT_DS1_FRAME_SAMPLES] = {};
    uint32_t bank = _Reg(DS1_REG_CONTROL_SELECT) & 1;
    uint32_t bankBytes = config.bankWords * 4;
    const uint8_t* table = _Bus(_Reg(DS1_REG_PLAY_CTRL_BASE));
    uint32_t count = _Get(table, 0);
    bool bMixed = false;
    for (uint32_t v = 0; v < count && v < 32; v++)
    {
        uint32_t slot = _Get(table, 4 + 4 * v);
        if (slot != 0)
            bMixed |= _MixSlot(_Bus(slot + bank * bankBytes), _Bus(slot + (1 - bank) * bankBytes),
                               bHeard ? mix : nullptr, m_aFilter[v]);
    }
    if (bMixed)
        _Output(mix, out);
    else
        memset(out, 0, 2 * PLAT_DS1_FRAME_SAMPLES * sizeof(int16_t)); // silence through any gain is silence
    _SetReg(DS1_REG_CONTROL_SELECT, 1 - bank);
    _SetReg(DS1_REG_STATUS, _Reg(DS1_REG_STATUS) | 0x80000000u);
    stats.nFrames++;
    return true;
}
