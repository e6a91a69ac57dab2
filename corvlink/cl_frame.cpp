// The I/O-board link's frame layer, which turns the board's shadow image into frames and back.
//
// The link's frame layer: the shadow image of the board, the output frame it builds and the input frame it
// reads.
#include "corvlink/corvlink.h"
#include "corvlink/cl_internal.h"
#include "platform/ets/ets.h"

#include <cstdlib>

#define CL_EEPROM_TOGGLE 0x40
#define CL_PULSE_TOGGLE 0x10
#define CL_READ_MARKER 0x80

std::atomic<uint32_t> cl_frames_in;
std::atomic<uint32_t> cl_flushes_out;

// Shared with the UART interrupt: touched only with interrupts disabled.
typedef struct ClShadow_s
{
    uint32_t aCoinDrops[CL_NUM_COIN_SLOTS];
    int aCoinLast[CL_NUM_COIN_SLOTS];
    uint8_t pulseToggle;
    uint8_t bPulseOutstanding;
    uint32_t aPulsesOwed[CL_NUM_COIN_COUNTERS];
    uint32_t nCounterPulsed;
    uint8_t aDac[CL_NUM_DACS];
    uint8_t aLamp[CL_NUM_LAMPS];
    uint8_t aLed[CL_NUM_LEDS];
    uint8_t aAdc[CL_NUM_ADCS];
    uint8_t aSwitch[CL_NUM_SWITCH_BYTES];
    uint8_t eepAddress;
    uint8_t eepData;
    uint8_t eepReadMarker = CL_READ_MARKER;
    uint8_t eepToggle;
    uint8_t bEepOutstanding;
    // Set once the board has answered with this side's toggles. Until then requests wait, frames carry
    // only a read and no counter number, so a board still holding toggles from before a host restart
    // neither writes its EEPROM nor swallows a pulse.
    uint8_t bSynced;
    cl_eeprom_callback_t pfnEepromCallback;
} ClShadow_t;

static ClShadow_t Cl_Shadow;

int cl_init(cl_eeprom_callback_t callback)
{
    int flags = plat_IrqDisable();
    Cl_Shadow.pfnEepromCallback = callback;
    Cl_Shadow.bSynced = 0;
    Cl_Shadow.bEepOutstanding = 0;
    Cl_Shadow.bPulseOutstanding = 0;
    Cl_Shadow.nCounterPulsed = 0;
    plat_IrqRestore(flags);
    return cl_encrypt_init(0);
}

void cl_reset_shadow(void)
{
    int flags = plat_IrqDisable();
    Cl_Shadow = ClShadow_t{};
    plat_IrqRestore(flags);
}

void cl_set_eeprom_callback(cl_eeprom_callback_t callback)
{
    int flags = plat_IrqDisable();
    Cl_Shadow.pfnEepromCallback = callback;
    plat_IrqRestore(flags);
}

// Stores value in one byte of an output array when the index is in range.
static void _WriteByte(uint8_t* bytes, int count, int index, int value)
{
    if (!CL_ASSERT(index >= 0 && index < count))
        return;
    int flags = plat_IrqDisable();
    bytes[index] = (uint8_t)value;
    plat_IrqRestore(flags);
}

// Reads one byte of an input array; 0 for an index out of range.
static int _ReadByte(const uint8_t* bytes, int count, int index)
{
    if (!CL_ASSERT(index >= 0 && index < count))
        return 0;
    int flags = plat_IrqDisable();
    int value = bytes[index];
    plat_IrqRestore(flags);
    return value;
}

void cl_write_dac(int index, int value)
{
    _WriteByte(Cl_Shadow.aDac, CL_NUM_DACS, index, value);
}

void cl_write_lamp(int index, int value)
{
    _WriteByte(Cl_Shadow.aLamp, CL_NUM_LAMPS, index, value);
}

void cl_write_led(int index, int value)
{
    _WriteByte(Cl_Shadow.aLed, CL_NUM_LEDS, index, value);
}

void cl_write_leds(int first, const int* values, int count)
{
    if (!CL_ASSERT(values && first >= 0 && count >= 0 && count <= CL_NUM_LEDS - first))
        return;
    // One hold for the whole run: each hold and release wakes the interrupt side.
    int flags = plat_IrqDisable();
    for (int i = 0; i < count; i++)
        Cl_Shadow.aLed[first + i] = (uint8_t)values[i];
    plat_IrqRestore(flags);
}

int cl_read_adc(int channel)
{
    return _ReadByte(Cl_Shadow.aAdc, CL_NUM_ADCS, channel);
}

int cl_read_switch_byte(int index)
{
    return _ReadByte(Cl_Shadow.aSwitch, CL_NUM_SWITCH_BYTES, index);
}

uint32_t cl_read_coin_drop(int slot)
{
    if (!CL_ASSERT(slot >= 0 && slot < CL_NUM_COIN_SLOTS))
        return 0;
    int flags = plat_IrqDisable();
    uint32_t drops = Cl_Shadow.aCoinDrops[slot];
    plat_IrqRestore(flags);
    return drops;
}

void cl_advance_coin_counter(int counter, int count)
{
    if (!CL_ASSERT(counter >= 0 && counter < CL_NUM_COIN_COUNTERS))
        return;
    int flags = plat_IrqDisable();
    Cl_Shadow.aPulsesOwed[counter] += (uint32_t)(count & 0xFF);
    plat_IrqRestore(flags);
}

// Accepts an EEPROM request when none is outstanding; it starts (toggles) once the handshake is in step.
static int _RequestEeprom(int address, uint8_t data, uint8_t readMarker)
{
    if (!CL_ASSERT(address >= 0 && address < CL_EEPROM_SIZE))
        return -1;
    int flags = plat_IrqDisable();
    int result = -1;
    if (!Cl_Shadow.bEepOutstanding)
    {
        Cl_Shadow.bEepOutstanding = 1;
        if (Cl_Shadow.bSynced)
            Cl_Shadow.eepToggle ^= CL_EEPROM_TOGGLE;
        Cl_Shadow.eepReadMarker = readMarker;
        Cl_Shadow.eepAddress = (uint8_t)address;
        Cl_Shadow.eepData = data;
        result = 0;
    }
    plat_IrqRestore(flags);
    return result;
}

int cl_write_eeprom(int address, int value)
{
    return _RequestEeprom(address, (uint8_t)value, 0);
}

int cl_read_eeprom(int address)
{
    return _RequestEeprom(address, (uint8_t)rand(), CL_READ_MARKER);
}

void cl_flush(void)
{
    uint8_t frame[CL_FRAME_SIZE] = {};
    int flags = plat_IrqDisable();
    ClShadow_t* s = &Cl_Shadow;
    cl_flushes_out++;
    frame[2] = s->aDac[0];
    frame[3] = s->aDac[1];
    frame[4] = s->aLamp[0];
    frame[5] = s->aLed[0];
    if (s->bSynced)
    {
        frame[6] = s->eepAddress | s->eepReadMarker;
        frame[7] = s->eepData;
    }
    else
        frame[6] = s->eepAddress | CL_READ_MARKER;
    frame[8] = s->aLamp[1];
    frame[9] = s->aLamp[2];
    for (int i = 1; i < CL_NUM_LEDS; i++)
        frame[9 + i] = s->aLed[i];
    frame[0] |= s->eepToggle;

    if (s->bSynced && !s->bPulseOutstanding)
    {
        for (int c = 0; c < CL_NUM_COIN_COUNTERS; c++)
        {
            if (s->aPulsesOwed[c])
            {
                s->aPulsesOwed[c]--;
                s->pulseToggle ^= CL_PULSE_TOGGLE;
                s->bPulseOutstanding = 1;
                s->nCounterPulsed = (uint32_t)c + 1;
                break;
            }
        }
    }
    frame[1] = (uint8_t)s->nCounterPulsed;
    frame[0] |= s->pulseToggle;
    plat_IrqRestore(flags);

    cl_encrypt_transmit(0, frame, CL_FRAME_SIZE);
}

// Counts the steps of one slot's 3-bit counter since the last frame. The board's counter starts at 0 and
// then runs 1..7, 1..7; 0 means it has counted nothing since it started.
static void _CountCoins(int slot, int value)
{
    ClShadow_t* s = &Cl_Shadow;
    if (value == 0)
    {
        s->aCoinLast[slot] = 0;
        return;
    }
    while (value != s->aCoinLast[slot])
    {
        s->aCoinDrops[slot]++;
        if (++s->aCoinLast[slot] == 8)
            s->aCoinLast[slot] = 1;
    }
}

void cl_receive(const uint8_t* frame)
{
    int flags = plat_IrqDisable();
    ClShadow_t* s = &Cl_Shadow;
    cl_frames_in++;
    s->aAdc[0] = frame[5];
    s->aAdc[1] = frame[6];
    s->aAdc[2] = frame[7];
    s->aSwitch[0] = frame[4];

    _CountCoins(0, frame[2] & 7);
    _CountCoins(1, (frame[2] >> 3) & 7);
    _CountCoins(2, ((frame[2] >> 6) & 3) | ((frame[1] & 1) << 2));
    _CountCoins(3, (frame[1] >> 1) & 7);
    _CountCoins(4, (frame[1] >> 4) & 7);

    if (!s->bSynced)
    {
        if ((frame[0] & (CL_EEPROM_TOGGLE | CL_PULSE_TOGGLE)) == (s->eepToggle | s->pulseToggle))
        {
            s->bSynced = 1;
            if (s->bEepOutstanding)
                s->eepToggle ^= CL_EEPROM_TOGGLE;
        }
    }
    else
    {
        if (s->bPulseOutstanding && (frame[0] & CL_PULSE_TOGGLE) == s->pulseToggle)
        {
            s->bPulseOutstanding = 0;
            s->nCounterPulsed = 0;
        }
        if (s->bEepOutstanding && (frame[0] & CL_EEPROM_TOGGLE) == s->eepToggle)
        {
            int success = 0;
            s->bEepOutstanding = 0;
            if (s->eepReadMarker == CL_READ_MARKER)
            {
                s->eepData = frame[3];
                success = 1;
            }
            s->eepReadMarker = CL_READ_MARKER;
            if (s->pfnEepromCallback)
                s->pfnEepromCallback(s->eepAddress, s->eepData, success);
        }
    }

    for (int i = 1; i < CL_NUM_SWITCH_BYTES; i++)
        s->aSwitch[i] = frame[8 + i];
    s->aAdc[3] = frame[8];
    plat_IrqRestore(flags);
}
