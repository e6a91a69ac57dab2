// The simulated I/O board: takes the host's frames, answers with its inputs, keeps its EEPROM in a file.
#include "platform/hw/iob.h"

#include "platform/fs/fs.h"
#include "platform/hw/hwsched.h"
#include "platform/hw/iob_wire.h"
#include "platform/hw/irqlock.h"
#include "platform/hw/uart16550.h"

#include <cstdio>
#include <string>

#define IOB_COM1_BASE 0x3F8
#define IOB_COM1_IRQ 4
#define IOB_MAX_REPLIES 16
#define IOB_EEPROM_TOGGLE 0x40
#define IOB_PULSE_TOGGLE 0x10
#define IOB_READ_MARKER 0x80
#define IOB_EEPROM_DIP 0        // banks 1 and 2 at addresses 0 and 1, a switch that is on reads 0
#define IOB_EEPROM_WD_RESETS 12 // watchdog resets, 16 bits little-endian
#define IOB_OVERLONG_BYTES 40
#define IOB_NO_FAULT IOBFAULT_COUNT

typedef struct IobReply_s
{
    uint64_t dueNs;
    int fault; // an encoding fault to put on it, or IOB_NO_FAULT
} IobReply_t;

// The board. Everything is touched with interrupts disabled: the host's port access, its interrupt
// handler, the pump and the callers of this module's interface are one machine.
static struct
{
    IobConfig_t config;
    Uart16550_t* pUart;
    int device = -1;
    std::string eepromPath;
    uint8_t aEeprom[IOB_EEPROM_SIZE];
    // Inputs a person holds (kept across a power cycle).
    uint8_t aSwitch[IOB_SWITCH_BYTES];
    // Switches closed since the last answer (1 = closed): a tap shorter than the host's polling still
    // reaches it once.
    uint8_t aTapped[IOB_SWITCH_BYTES];
    uint8_t aAdc[IOB_ANALOGS];
    uint32_t aMech[IOB_MECH_COUNTERS];
    // The board's working state (lost at power-off).
    uint8_t aCoin[IOB_COIN_SLOTS];
    uint8_t aDac[IOB_DACS];
    uint8_t aLamp[IOB_LAMPS];
    uint8_t aLed[IOB_LEDS];
    uint8_t eepAck;
    uint8_t pulseAck;
    uint8_t lastData;
    IobWireDecoder_t decoder;
    int bWatchdogArmed;
    uint64_t lastGoodNs;
    IobReply_t aReplies[IOB_MAX_REPLIES];
    int nReplies;
    // Test controls.
    int aFaults[IOBFAULT_COUNT];
    IobStats_t stats;
} Iob_Board;

void iob_DefaultConfig(IobConfig_t* config)
{
    config->nReplyDelayUs = 2000;
    config->nWatchdogMs = 1000;
    config->nLateMs = 20;
    config->bPacing = 0;
    config->pfnResetHost = nullptr;
}

// EEPROM file -------------------------------------------------------------------------------------------

static void _SaveEeprom(void)
{
    if (Iob_Board.eepromPath.empty())
        return;
    std::string temp = Iob_Board.eepromPath + ".new";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return;
    int ok = fwrite(Iob_Board.aEeprom, 1, IOB_EEPROM_SIZE, f) == IOB_EEPROM_SIZE;
    ok = fclose(f) == 0 && ok;
    if (ok)
        rename(temp.c_str(), Iob_Board.eepromPath.c_str());
    else
        remove(temp.c_str());
}

// Reads the file; a missing or damaged one gives a blank EEPROM, written back at once. A damaged one (not
// the chip's size, or only zeros, which would turn every DIP switch on) is told in one line.
static void _LoadEeprom(void)
{
    FILE* f = Iob_Board.eepromPath.empty() ? nullptr : fopen(Iob_Board.eepromPath.c_str(), "rb");
    uint8_t bytes[IOB_EEPROM_SIZE + 1];
    size_t n = f ? fread(bytes, 1, sizeof(bytes), f) : 0;
    if (f)
        fclose(f);
    int zeros = n == IOB_EEPROM_SIZE;
    for (size_t i = 0; zeros && i < n; i++)
        zeros = bytes[i] == 0;
    if (n == IOB_EEPROM_SIZE && !zeros)
    {
        for (int i = 0; i < IOB_EEPROM_SIZE; i++)
            Iob_Board.aEeprom[i] = bytes[i];
        return;
    }
    if (f)
        fprintf(stderr, "iob: the EEPROM file %s %s; read as an erased chip\n", Iob_Board.eepromPath.c_str(),
                zeros                 ? "holds only zeros"
                : n > IOB_EEPROM_SIZE ? "is longer than 128 bytes"
                                      : "is shorter than 128 bytes");
    for (int i = 0; i < IOB_EEPROM_SIZE; i++)
        Iob_Board.aEeprom[i] = 0;
    Iob_Board.aEeprom[IOB_EEPROM_DIP] = 0xFF;
    Iob_Board.aEeprom[IOB_EEPROM_DIP + 1] = 0xFF;
    _SaveEeprom();
}

// Frames ------------------------------------------------------------------------------------------------

// Takes one use of a fault when it is set.
static int _TakeFault(int fault)
{
    int* count = &Iob_Board.aFaults[fault];
    if (*count == 0)
        return 0;
    if (*count > 0)
        (*count)--;
    Iob_Board.stats.nFaultsApplied++;
    return 1;
}

// The board's answer: handshake echoes, coin counters, EEPROM data, switches and analog inputs.
static void _BuildReply(uint8_t* frame)
{
    const uint8_t* coin = Iob_Board.aCoin;
    frame[0] = Iob_Board.eepAck | Iob_Board.pulseAck;
    frame[1] = (uint8_t)(((coin[2] >> 2) & 1) | coin[3] << 1 | coin[4] << 4);
    frame[2] = (uint8_t)(coin[0] | coin[1] << 3 | (coin[2] & 3) << 6);
    frame[3] = Iob_Board.lastData;
    uint8_t sw[IOB_SWITCH_BYTES];
    for (int i = 0; i < IOB_SWITCH_BYTES; i++)
    {
        sw[i] = (uint8_t)(Iob_Board.aSwitch[i] & ~Iob_Board.aTapped[i]);
        Iob_Board.aTapped[i] = 0;
    }
    frame[4] = sw[0];
    frame[5] = Iob_Board.aAdc[0];
    frame[6] = Iob_Board.aAdc[1];
    frame[7] = Iob_Board.aAdc[2];
    frame[8] = Iob_Board.aAdc[3];
    for (int i = 1; i < IOB_SWITCH_BYTES; i++)
        frame[8 + i] = sw[i];
    frame[15] = 0;
}

static void _SendReply(int fault)
{
    uint8_t body[IOBWIRE_BODY];
    uint8_t wire[IOB_OVERLONG_BYTES + 2];
    int n;
    _BuildReply(body);
    if (fault == IOBFAULT_OVERLONG)
    {
        n = 0;
        wire[n++] = IOBWIRE_END;
        while (n <= IOB_OVERLONG_BYTES)
            wire[n++] = 0x55;
        wire[n++] = IOBWIRE_END;
    }
    else
    {
        int length = fault == IOBFAULT_LENGTH ? IOBWIRE_FRAME - 1 : IOBWIRE_FRAME;
        iobwire_SetParity(body, length);
        if (fault == IOBFAULT_PARITY)
            body[0] ^= 0x80;
        iobwire_CheckBytes(body, length, &body[length], &body[length + 1]);
        if (fault == IOBFAULT_CHECK)
            body[length] ^= 0x01;
        n = iobwire_Slip(body, length + 2, wire);
        if (fault == IOBFAULT_ESCAPE)
        {
            wire[n - 1] = IOBWIRE_ESC;
            wire[n++] = IOBWIRE_END;
        }
    }
    Iob_Board.stats.nFramesOut++;
    if (Iob_Board.pUart)
        uart_LineSend(Iob_Board.pUart, wire, n);
}

static void _QueueReply(uint64_t dueNs, int fault)
{
    if (Iob_Board.nReplies >= IOB_MAX_REPLIES)
        return;
    Iob_Board.aReplies[Iob_Board.nReplies++] = {dueNs, fault};
    hw_Schedule(Iob_Board.device, dueNs);
}

// A good frame from the host: each handshake acts when its toggle differs from the last echo; then the
// outputs, the watchdog and the answer.
static void _TakeHostFrame(const uint8_t* frame, uint64_t now)
{
    if (_TakeFault(IOBFAULT_SILENCE))
        return;
    Iob_Board.stats.nFramesIn++;
    if ((frame[0] & IOB_EEPROM_TOGGLE) != Iob_Board.eepAck)
    {
        int address = frame[6] & 0x7F;
        if (frame[6] & IOB_READ_MARKER)
            Iob_Board.lastData = Iob_Board.aEeprom[address];
        else
        {
            Iob_Board.aEeprom[address] = frame[7];
            Iob_Board.lastData = frame[7];
            _SaveEeprom();
        }
        Iob_Board.eepAck = frame[0] & IOB_EEPROM_TOGGLE;
    }
    if ((frame[0] & IOB_PULSE_TOGGLE) != Iob_Board.pulseAck)
    {
        if (frame[1] >= 1 && frame[1] <= IOB_MECH_COUNTERS)
            Iob_Board.aMech[frame[1] - 1]++;
        Iob_Board.pulseAck = frame[0] & IOB_PULSE_TOGGLE;
    }
    Iob_Board.aDac[0] = frame[2];
    Iob_Board.aDac[1] = frame[3];
    Iob_Board.aLamp[0] = frame[4];
    Iob_Board.aLed[0] = frame[5];
    Iob_Board.aLamp[1] = frame[8];
    Iob_Board.aLamp[2] = frame[9];
    for (int i = 1; i < IOB_LEDS; i++)
        Iob_Board.aLed[i] = frame[9 + i];

    Iob_Board.bWatchdogArmed = 1;
    Iob_Board.lastGoodNs = now;
    if (Iob_Board.config.nWatchdogMs)
        hw_Schedule(Iob_Board.device, now + Iob_Board.config.nWatchdogMs * 1000000ull);

    int fault = IOB_NO_FAULT;
    for (int f = 0; f < IOBFAULT_SILENCE && fault == IOB_NO_FAULT; f++)
        if (_TakeFault(f))
            fault = f;
    uint64_t due = now + Iob_Board.config.nReplyDelayUs * 1000ull;
    switch (fault)
    {
        case IOBFAULT_DROP:
            break;
        case IOBFAULT_DUPLICATE:
            _QueueReply(due, IOB_NO_FAULT);
            _QueueReply(due, IOB_NO_FAULT);
            break;
        case IOBFAULT_LATE:
            _QueueReply(due + Iob_Board.config.nLateMs * 1000000ull, IOB_NO_FAULT);
            break;
        default:
            _QueueReply(due, fault);
    }
}

static void _ReceiveByte(void*, uint8_t byte)
{
    switch (iobwire_Feed(&Iob_Board.decoder, byte))
    {
        case IOBWIRE_GOOD:
            _TakeHostFrame(Iob_Board.decoder.aFrame, hw_NowNs());
            break;
        case IOBWIRE_BAD_ESCAPE:
            Iob_Board.stats.nEscapeErrors++;
            break;
        case IOBWIRE_BAD_LENGTH:
            Iob_Board.stats.nLengthErrors++;
            break;
        case IOBWIRE_BAD_CHECK:
            Iob_Board.stats.nCheckErrors++;
            break;
        case IOBWIRE_BAD_PARITY:
            Iob_Board.stats.nParityErrors++;
            break;
        case IOBWIRE_NOTHING:
            break;
    }
}

// Power and watchdog ------------------------------------------------------------------------------------

// The board's working state at power-on: no force, lamps off, LEDs off (active low), counters at 0.
static void _PowerOn(void)
{
    for (int i = 0; i < IOB_COIN_SLOTS; i++)
        Iob_Board.aCoin[i] = 0;
    for (int i = 0; i < IOB_DACS; i++)
        Iob_Board.aDac[i] = 0;
    for (int i = 0; i < IOB_LAMPS; i++)
        Iob_Board.aLamp[i] = 0;
    for (int i = 0; i < IOB_LEDS; i++)
        Iob_Board.aLed[i] = 0xFF;
    Iob_Board.eepAck = 0;
    Iob_Board.pulseAck = 0;
    Iob_Board.lastData = 0;
    iobwire_DecoderReset(&Iob_Board.decoder);
    Iob_Board.bWatchdogArmed = 0;
    Iob_Board.nReplies = 0;
}

// The watchdog fires: the board counts it in its EEPROM, resets itself and, where the line is wired, the
// host: a host that stopped sending frames (its I/O thread cut off by its own watchdog, or a start that
// failed) starts again and finds the count grown.
static void _WatchdogReset(void)
{
    int count = Iob_Board.aEeprom[IOB_EEPROM_WD_RESETS] | Iob_Board.aEeprom[IOB_EEPROM_WD_RESETS + 1] << 8;
    count = (count + 1) & 0xFFFF;
    Iob_Board.aEeprom[IOB_EEPROM_WD_RESETS] = (uint8_t)count;
    Iob_Board.aEeprom[IOB_EEPROM_WD_RESETS + 1] = (uint8_t)(count >> 8);
    _SaveEeprom();
    Iob_Board.stats.nWatchdogResets++;
    _PowerOn();
    if (Iob_Board.config.pfnResetHost)
        Iob_Board.config.pfnResetHost();
}

// Timed work: replies that are due, in their order, then the watchdog.
static uint64_t _Step(void*, uint64_t now)
{
    for (;;)
    {
        int first = -1;
        for (int i = 0; i < Iob_Board.nReplies; i++)
            if (Iob_Board.aReplies[i].dueNs <= now &&
                (first < 0 || Iob_Board.aReplies[i].dueNs < Iob_Board.aReplies[first].dueNs))
                first = i;
        if (first < 0)
            break;
        int fault = Iob_Board.aReplies[first].fault;
        for (int i = first + 1; i < Iob_Board.nReplies; i++)
            Iob_Board.aReplies[i - 1] = Iob_Board.aReplies[i];
        Iob_Board.nReplies--;
        _SendReply(fault);
    }
    uint64_t watchdogNs = Iob_Board.config.nWatchdogMs * 1000000ull;
    if (Iob_Board.bWatchdogArmed && watchdogNs && now >= Iob_Board.lastGoodNs + watchdogNs)
        _WatchdogReset();

    uint64_t next = HW_NEVER;
    for (int i = 0; i < Iob_Board.nReplies; i++)
        if (Iob_Board.aReplies[i].dueNs < next)
            next = Iob_Board.aReplies[i].dueNs;
    if (Iob_Board.bWatchdogArmed && watchdogNs && Iob_Board.lastGoodNs + watchdogNs < next)
        next = Iob_Board.lastGoodNs + watchdogNs;
    return next;
}

// Start and stop ----------------------------------------------------------------------------------------

int iob_Start(const IobConfig_t* config)
{
    iob_Stop();
    {
        HwIrqLock lock;
        Iob_Board.config = *config;
        Iob_Board.eepromPath = plat_FsRoot()[0] ? std::string(plat_FsRoot()) + "/" IOB_EEPROM_FILE : "";
        _LoadEeprom();
        for (int i = 0; i < IOB_SWITCH_BYTES; i++)
            Iob_Board.aSwitch[i] = 0xFF, Iob_Board.aTapped[i] = 0;
        // At rest: wheel centred, pedals released.
        static const uint8_t s_aRestingAdc[IOB_ANALOGS] = {128, 100, 100, 128};
        for (int i = 0; i < IOB_ANALOGS; i++)
            Iob_Board.aAdc[i] = s_aRestingAdc[i];
        for (int i = 0; i < IOB_MECH_COUNTERS; i++)
            Iob_Board.aMech[i] = 0;
        for (int i = 0; i < IOBFAULT_COUNT; i++)
            Iob_Board.aFaults[i] = 0;
        Iob_Board.stats = {};
        _PowerOn();
    }
    Iob_Board.device = hw_AddDevice(_Step, nullptr);
    UartConfig_t uartConfig = {IOB_COM1_BASE, IOB_COM1_IRQ, 0, config->bPacing};
    UartLine_t line = {_ReceiveByte, nullptr};
    Iob_Board.pUart = Iob_Board.device >= 0 ? uart_Create(&uartConfig, &line) : nullptr;
    if (!Iob_Board.pUart)
    {
        iob_Stop();
        return -1;
    }
    return 0;
}

void iob_Stop(void)
{
    Uart16550_t* uart;
    {
        HwIrqLock lock;
        uart = Iob_Board.pUart;
        Iob_Board.pUart = nullptr;
    }
    uart_Destroy(uart);
    hw_RemoveDevice(Iob_Board.device);
    Iob_Board.device = -1;
}

void iob_PowerCycle(void)
{
    HwIrqLock lock;
    _PowerOn();
}

// Inputs ------------------------------------------------------------------------------------------------

void iob_InsertCoin(int slot)
{
    if (slot < 0 || slot >= IOB_COIN_SLOTS)
        return;
    HwIrqLock lock;
    uint8_t* counter = &Iob_Board.aCoin[slot];
    *counter = *counter == 7 ? 1 : *counter + 1;
}

void iob_Press(uint32_t bits)
{
    HwIrqLock lock;
    for (int i = 0; i < 4; i++)
    {
        Iob_Board.aSwitch[i] &= (uint8_t) ~(bits >> 8 * i);
        Iob_Board.aTapped[i] |= (uint8_t)(bits >> 8 * i);
    }
}

void iob_Release(uint32_t bits)
{
    HwIrqLock lock;
    for (int i = 0; i < 4; i++)
        Iob_Board.aSwitch[i] |= (uint8_t)(bits >> 8 * i);
}

void iob_SetAnalog(int channel, int value)
{
    if (channel < 0 || channel >= IOB_ANALOGS)
        return;
    HwIrqLock lock;
    Iob_Board.aAdc[channel] = (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value);
}

void iob_SetDip(int bank, int switches)
{
    if (bank == 1 || bank == 2)
        iob_WriteEeprom(IOB_EEPROM_DIP + bank - 1, ~switches & 0xFF);
}

// Outputs and EEPROM ------------------------------------------------------------------------------------

// One byte of a board array under the lock; 0 for an index out of range.
static int _Get(const uint8_t* bytes, int count, int index)
{
    if (index < 0 || index >= count)
        return 0;
    HwIrqLock lock;
    return bytes[index];
}

int iob_GetDac(int index)
{
    return _Get(Iob_Board.aDac, IOB_DACS, index);
}

float iob_GetForce(void)
{
    return -(float)(int8_t)iob_GetDac(0) / 128.0f;
}

int iob_GetLamp(int index)
{
    return _Get(Iob_Board.aLamp, IOB_LAMPS, index);
}

int iob_GetLed(int index)
{
    return _Get(Iob_Board.aLed, IOB_LEDS, index);
}

int iob_GetCoinCounter(int slot)
{
    return _Get(Iob_Board.aCoin, IOB_COIN_SLOTS, slot);
}

int iob_ReadEeprom(int address)
{
    return _Get(Iob_Board.aEeprom, IOB_EEPROM_SIZE, address);
}

uint32_t iob_GetMechCounter(int counter)
{
    if (counter < 0 || counter >= IOB_MECH_COUNTERS)
        return 0;
    HwIrqLock lock;
    return Iob_Board.aMech[counter];
}

void iob_WriteEeprom(int address, int value)
{
    if (address < 0 || address >= IOB_EEPROM_SIZE)
        return;
    HwIrqLock lock;
    Iob_Board.aEeprom[address] = (uint8_t)value;
    _SaveEeprom();
}

void iob_InjectFault(IobFault_e fault, int count)
{
    if (fault < 0 || fault >= IOBFAULT_COUNT)
        return;
    HwIrqLock lock;
    Iob_Board.aFaults[fault] = count;
}

void iob_GetStats(IobStats_t* stats)
{
    HwIrqLock lock;
    *stats = Iob_Board.stats;
}
