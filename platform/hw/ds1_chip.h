// The DS-1 chip's insides: register file, AC'97 codec and frame engine, without the bus around them.
#pragma once

#include "platform/hw/ds1.h"

#include <bitset>
#include <cstdint>
#include <string>

struct Ds1Chip
{
    explicit Ds1Chip(const Ds1Config_t& config);

    // Power-on state of the registers and the codec.
    void PowerOn();
    // A register read at a window offset (size 1, 2 or 4 bytes); reads may have side effects (the codec's
    // busy bit counts down as it is polled).
    uint32_t Read(uint32_t offset, int size);
    // A register write at a window offset (size 1, 2 or 4 bytes); one past the window is dropped.
    void Write(uint32_t offset, uint32_t value, int size);
    // One frame: when the engine runs, mixes the sounding slots into out[512] (stereo pairs, left first),
    // swaps banks and sets the frame interrupt; otherwise fills out with silence. Returns whether it ran.
    // Unheard (nothing takes the samples), the slots advance as they would but out is only silence.
    bool Frame(int16_t* out, bool bHeard = true);
    // Whether the chip drives its interrupt line now.
    bool IrqLevel() const;
    // Whether the engine runs: configured, in play mode, with a play control base and both programs loaded.
    bool Running() const;
    // Ends the run of instruction-memory words being folded into the trace.
    void TraceFlush();

    Ds1Config_t config;
    Ds1Stats_t stats;
    uint16_t codec[64];  // AC'97 registers 0x00-0x7E
    std::string* pTrace; // register writes are appended here while not null

  private:
    uint32_t _Reg(uint32_t offset) const;
    void _SetReg(uint32_t offset, uint32_t value);
    void _Reset();
    uint16_t _PollCodec();
    void _TraceWrite(uint32_t offset, uint32_t value, int size);
    // true when it added samples to mix; filter is the voice's low-pass state; a null mix only advances
    // the slot
    bool _MixSlot(uint8_t* in, uint8_t* out, int32_t* mix, int32_t* filter);
    void _Output(const int32_t* mix, int16_t* out) const;

    uint8_t m_aRegs[PLAT_DS1_WINDOW_SIZE];
    std::bitset<DS1_DSP_CODE_WORDS> m_dspLoaded;
    std::bitset<DS1_CTRL_CODE_WORDS> m_ctrlLoaded;
    int m_nCodecBusyPolls;     // polls of the status address until the pending codec command completes
    uint32_t m_nTraceCodeBase; // start of the instruction-memory run being folded in the trace (0: none)
    uint32_t m_nTraceCodeWords;
    int32_t m_aFilter[32][2]; // each voice's two low-pass stages, samples with 8 fraction bits
};
