// Control driver: the board's shadow image turned into calibrated controls, coin events and outputs.
#include "console/controldriver.h"

#include "console/cl_io_comm.h"
#include "corvlink/corvlink.h"
#include "platform/win32/win32.h"
#include "vornt/engine3d/glcount.h"

#include <cstdio>
#include <cstring>

// Device flags: the raw reading as it is, or 0 at min .. 1 at max; neither: 0 / 0.5 / 1 at min/center/max.
#define DEVICE_PASS_THROUGH 1
#define DEVICE_ONE_SIDED 2
// Channel flags: invert the output; use the lower or the upper half of the device's range only.
#define CHANNEL_INVERT 1
#define CHANNEL_LOWER_HALF 4
#define CHANNEL_UPPER_HALF 8

// Counted from the start of AnalogDevice_t: nFlags and six floats. The reading and its normalised
// value come after them because they change with each sample and would otherwise break the
// checksum. A member added or moved among the first seven needs this count changed with it.
#define DEVICE_SUMMED_WORDS 7  // flags, defaults, calibration: the words the device checksum covers
// Leaves out fOutput, the last member, which each sample rewrites.
#define CHANNEL_SUMMED_WORDS 5 // flags, device, range
// Spans no larger than this count as zero, so that nothing is divided by them.
#define TINY_RANGE 1e-20f

// One analog input: how to read it, its calibration and its latest sample. The member order
// matters to the checksum, which sums the leading words.
typedef struct
{
    uint32_t nFlags;
    // What a calibration reset returns to; the next three are the values in use.
    float fDefMin, fDefCenter, fDefMax;
    float fMin, fCenter, fMax;
    float fRaw;
    // 0..1 after calibration, or the raw reading itself for a pass-through device.
    float fValue;
} AnalogDevice_t;

// Turns a device's value into a control's output range. Channels name their device by index, so
// two could share one and would then share its calibration.
typedef struct
{
    uint32_t nFlags;
    uint32_t nDevice;
    float fMin, fCenter, fMax;
    float fOutput;
} AnalogChannel_t;

// Devices 0 and 3 rest at 127, so they have 127 steps below the centre and 128 above; each side is
// scaled on its own. The one-sided devices ignore their centre.
static const AnalogDevice_t Controldriver_aDefaultDevices[CONTROLDRIVER_NUM_ANALOGS] = {
    {0, 0.0f, 127.0f, 255.0f, 0, 0, 0, 0, 0},
    {DEVICE_ONE_SIDED, 0.0f, 0.0f, 255.0f, 0, 0, 0, 0, 0},
    {DEVICE_ONE_SIDED, 0.0f, 0.0f, 255.0f, 0, 0, 0, 0, 0},
    {0, 0.0f, 127.0f, 255.0f, 0, 0, 0, 0, 0},
};
// Channel c reads device c. Channel 0 gives -1..1 around 0, the others 0..1.
static const AnalogChannel_t Controldriver_aDefaultChannels[CONTROLDRIVER_NUM_ANALOGS] = {
    {0, 0, -1.0f, 0.0f, 1.0f, 0},
    {0, 1, 0.0f, 0.5f, 1.0f, 0},
    {0, 2, 0.0f, 0.5f, 1.0f, 0},
    {0, 3, 0.0f, 0.5f, 1.0f, 0},
};

// Light bit i drives this lamp bit.
static const uint8_t Controldriver_anLampBits[7] = {0x08, 0x04, 0x02, 0x20, 0x01, 0x40, 0x80};

ControlDriverHooks_t ControlDriver_Hooks;
RawControlState_t Controldriver_RawData;
// A copy of the last sample's buttons that can be read without the table lock.
std::atomic<uint32_t> Controldriver_nRawButtons;
std::atomic<uint32_t> Controldriver_nTicks;

static AnalogDevice_t Controldriver_aDevices[CONTROLDRIVER_NUM_ANALOGS];
static AnalogChannel_t Controldriver_aChannels[CONTROLDRIVER_NUM_ANALOGS];
// The sums the tables should have. Code that changes a summed word must store the new sum before
// it releases the lock, or the next sample rebuilds both tables and loses the change.
static uint32_t Controldriver_nDeviceChecksum, Controldriver_nChannelChecksum;
// Stays 0 until the tables are built; samples taken before that return without doing anything.
static int Controldriver_bAnalogReady;
// The tables are calibrated on the game thread and sampled on the I/O thread.
static CRITICAL_SECTION Controldriver_TableLock;

// Coins already handled per slot, compared with the link's running total of drops.
static uint32_t Controldriver_anPaidCoins[CONTROLDRIVER_NUM_COIN_SLOTS];
static std::atomic<ControlDriver_CoinCallbackFcn_t> Controldriver_pCoinCallback;
static std::atomic<Controldriver_60HzCallbackFcn_t> Controldriver_p60HzCallback;

static unsigned Controldriver_nLights;
// The LED words are drawn from the game thread and from the LED panel's work on the I/O thread.
static std::atomic<unsigned> Controldriver_nLEDsA, Controldriver_nLEDsB;
// The last force asked for, kept to skip repeated writes.
static std::atomic<float> Controldriver_fLastForce;

// Wrapping sum of the first count 32-bit words of each of n records size bytes apart.
static uint32_t _SumWords(const void* records, int n, size_t size, int count)
{
    uint32_t sum = 0;
    for (int r = 0; r < n; r++)
    {
        const uint8_t* p = (const uint8_t*)records + r * size;
        for (int w = 0; w < count; w++)
        {
            uint32_t word;
            // Copying the bytes reads a float's bit pattern as an integer without breaking the
            // aliasing rules.
            memcpy(&word, p + w * 4, 4);
            sum += word;
        }
    }
    return sum;
}

static uint32_t _DeviceChecksum(void)
{
    return _SumWords(Controldriver_aDevices, CONTROLDRIVER_NUM_ANALOGS, sizeof(AnalogDevice_t),
                     DEVICE_SUMMED_WORDS);
}

static uint32_t _ChannelChecksum(void)
{
    return _SumWords(Controldriver_aChannels, CONTROLDRIVER_NUM_ANALOGS, sizeof(AnalogChannel_t),
                     CHANNEL_SUMMED_WORDS);
}

static AnalogDevice_t* _ChannelDevice(int channel)
{
    // The remainder keeps the index inside the table even if nDevice has been corrupted: with four
    // devices, 5 selects device 1.
    return &Controldriver_aDevices[Controldriver_aChannels[channel].nDevice % CONTROLDRIVER_NUM_ANALOGS];
}

// A usable calibration has a range that is not inverted; maximum equal to minimum makes a switch of the
// device (0 at or below the value, 1 above it).
static int _CalibrationValid(float fMin, float fMax)
{
    // A limit that is not a number fails this comparison as well. The centre is not examined.
    return fMax >= fMin;
}

// Builds both tables from their defaults and the operator's calibration of wheel, throttle and brake.
static void _AnalogInit(void)
{
    // Callers hold the table lock. Calibrations made through the setters are replaced by the
    // operator's values or the defaults.
    for (int c = 0; c < CONTROLDRIVER_NUM_ANALOGS; c++)
    {
        Controldriver_aChannels[c] = Controldriver_aDefaultChannels[c];
        int d = (int)Controldriver_aChannels[c].nDevice;
        AnalogDevice_t* dev = &Controldriver_aDevices[d];
        *dev = Controldriver_aDefaultDevices[d];
        dev->fRaw = 0.0f;
        dev->fMin = dev->fDefMin;
        dev->fCenter = dev->fDefCenter;
        dev->fMax = dev->fDefMax;
        unsigned nMin, nCenter, nMax;
        // Only the first three channels ask the hook. The numbers are used just when it returns
        // nonzero, since they are otherwise unset.
        if (c < 3 && ControlDriver_Hooks.pfnOperatorCalibration &&
            ControlDriver_Hooks.pfnOperatorCalibration(c, &nMin, &nCenter, &nMax))
        {
            float fMin = (float)nMin;
            float fMax = (float)nMax;
            // An inverted pair is dropped and the defaults assigned above stay.
            if (_CalibrationValid(fMin, fMax))
            {
                dev->fMin = fMin;
                dev->fCenter = (float)nCenter;
                dev->fMax = fMax;
            }
        }
    }
    // The sums come last, once both tables are complete.
    Controldriver_nDeviceChecksum = _DeviceChecksum();
    Controldriver_nChannelChecksum = _ChannelChecksum();
}

static float _Limit(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The raw reading r as 0..1 through the device's calibration.
static float _Normalise(const AnalogDevice_t* dev, float r)
{
    if (dev->nFlags & DEVICE_PASS_THROUGH)
        return r;
    // Both ends are tested before any division. With minimum equal to maximum every ordinary
    // reading is settled here, which gives the switch behaviour.
    if (r <= dev->fMin)
        return 0.0f;
    if (r >= dev->fMax)
        return 1.0f;
    float v;
    if (dev->nFlags & DEVICE_ONE_SIDED)
    {
        // For 0..255 a reading of 51 gives 0.2.
        float range = dev->fMax - dev->fMin;
        v = range > TINY_RANGE ? (r - dev->fMin) / range : 0.5f;
    }
    else if (r == dev->fCenter)
        v = 0.5f;
    else
    {
        // Below the centre both the span and the distance are negative, so their quotient is
        // positive. With 0/127/255, a reading of 191 gives 0.5 + 0.5 * 64 / 128 = 0.75, and 63
        // gives 0.5 - 0.5 * 64 / 127, about 0.25.
        int above = r > dev->fCenter;
        float span = above ? dev->fMax - dev->fCenter : dev->fMin - dev->fCenter;
        if (span <= TINY_RANGE && span >= -TINY_RANGE)
            v = 0.5f;
        else
            v = above ? 0.5f + 0.5f * (r - dev->fCenter) / span : 0.5f - 0.5f * (r - dev->fCenter) / span;
    }
    return _Limit(v, 0.0f, 1.0f);
}

// The device value v in the channel's output range. The half-range modes scale with the range, so that
// they fill it whatever its width.
static float _Map(const AnalogChannel_t* ch, float v)
{
    float out;
    // Twice the range, because half of the device's travel has to cover all of the output. In
    // 0..1, the lower-half mode turns 0.25 into 0.5, and the upper-half mode turns 0.75 into 1 -
    // 0.25 * 2 = 0.5. Without a half mode the two sides of the centre are scaled separately: in
    // -1..1, 0.75 becomes 0.5.
    float k = 2.0f * (ch->fMax - ch->fMin);
    if (ch->nFlags & CHANNEL_LOWER_HALF)
        out = v >= 0.5f ? ch->fMax : (v <= 0.0f ? ch->fMin : ch->fMin + v * k);
    else if (ch->nFlags & CHANNEL_UPPER_HALF)
        out = v <= 0.5f ? ch->fMin : (v >= 1.0f ? ch->fMax : ch->fMax - (1.0f - v) * k);
    else if (v > 0.5f)
        out = ch->fCenter + (ch->fMax - ch->fCenter) * (v - 0.5f) / 0.5f;
    else if (v < 0.5f)
        out = ch->fCenter + (ch->fMin - ch->fCenter) * (v - 0.5f) / -0.5f;
    else
        out = ch->fCenter;
    // Mirrors the output within its range: in -1..1, 0.5 becomes -0.5.
    if (ch->nFlags & CHANNEL_INVERT)
        out = ch->fMax - (out - ch->fMin);
    // The half modes already pin their ends. The others need this for pass-through devices, whose
    // value can lie far outside 0..1.
    if (!(ch->nFlags & (CHANNEL_LOWER_HALF | CHANNEL_UPPER_HALF)))
        out = _Limit(out, ch->fMin, ch->fMax);
    return out;
}

static void _TickHook(void)
{
    // Runs on the I/O thread, and only while the game keeps petting the watchdog, so this count
    // stands still when the game stalls.
    Controldriver_nTicks++;
    // Loaded once, so that a callback cleared by another thread between the test and the call
    // cannot lead to a call through null.
    Controldriver_60HzCallbackFcn_t callback = Controldriver_p60HzCallback.load();
    if (callback)
        callback();
}

static void _WriteLamps(void)
{
    // Lights 0 and 1 together give 0x08 | 0x04 = 0x0C. Both lamp outputs get the same byte.
    unsigned lamps = 0;
    for (int i = 0; i < 7; i++)
        if (Controldriver_nLights & (1u << i))
            lamps |= Controldriver_anLampBits[i];
    cl_write_lamp(0, (int)lamps);
    cl_write_lamp(1, (int)lamps);
}

static void _SetLights(unsigned lights)
{
    lights &= CONTROLDRIVER_LIGHT_BITS;
    // Unchanged lights cost no write to the link.
    if (lights == Controldriver_nLights)
        return;
    // Stored first, because _WriteLamps builds its byte from this variable.
    Controldriver_nLights = lights;
    _WriteLamps();
}

// The board's LED outputs are active low.
static void _WriteLEDs(void)
{
    // With only bit 0 of word A set, LED byte 0 becomes 0xFE and the other bytes 0xFF.
    unsigned a = ~Controldriver_nLEDsA.load(), b = ~Controldriver_nLEDsB.load();
    static_assert(CL_NUM_LEDS == 7, "word A holds LEDs 0-3, word B LEDs 4-6");
    int bytes[CL_NUM_LEDS];
    for (int i = 0; i < 4; i++)
        bytes[i] = (int)(a >> (8 * i)) & 0xFF;
    // The top byte of word B drives nothing.
    for (int i = 0; i < 3; i++)
        bytes[4 + i] = (int)(b >> (8 * i)) & 0xFF;
    cl_write_leds(0, bytes, CL_NUM_LEDS); // together: one hold of the link's shadow
}

int controldriver_ModuleInit(void)
{
    Controldriver_p60HzCallback = nullptr;
    Controldriver_nLights = 0;
    cl_io_comm_SetCallbackPeriodInMilliseconds(CL_IO_COMM_TICK_MS);
    // Starting the link clears the callback and resets the period, so the link has to be up before
    // this runs.
    cl_io_comm_SetCallbackFunction(_TickHook);
    // Coins dropped before now were counted by whoever ran before.
    for (int slot = 0; slot < CONTROLDRIVER_NUM_COIN_SLOTS; slot++)
        Controldriver_anPaidCoins[slot] = cl_read_coin_drop(slot);
    // The flag is raised under the same lock that guards the build, so a sampling thread sees
    // either no tables or finished ones.
    EnterCriticalSection(&Controldriver_TableLock);
    _AnalogInit();
    Controldriver_bAnalogReady = 1;
    LeaveCriticalSection(&Controldriver_TableLock);
    Controldriver_fLastForce = 0.0f;
    return 1;
}

void controldriver_ModuleClose(void)
{
    // Stops the ticks at their source before the game's callback is dropped. Sampling does not
    // depend on this hook.
    cl_io_comm_SetCallbackFunction(nullptr);
    Controldriver_p60HzCallback = nullptr;
}

void controldriver_60HzCallbackSet(Controldriver_60HzCallbackFcn_t function)
{
    Controldriver_p60HzCallback = function;
}

void controldriver_CoinCallbackSet(ControlDriver_CoinCallbackFcn_t function)
{
    // With null installed, coins are still marked as handled but reported to nobody.
    Controldriver_pCoinCallback = function;
}

// Answers the Windows joystick call from the link's readings, whatever the id, and always reports
// success.
int joyGetPosEx(int id, JOYINFOEX* pInfo)
{
    (void)id;
    pInfo->dwXpos = (unsigned)cl_read_adc(0);
    pInfo->dwYpos = (unsigned)cl_read_adc(1);
    pInfo->dwZpos = (unsigned)cl_read_adc(2);
    pInfo->dwRpos = (unsigned)cl_read_adc(3);
    pInfo->dwButtons = 0;
    // A closed switch reads as 0, so each byte is inverted: 0xFE from byte 1 becomes 0x01 and sets
    // button bit 8.
    for (int i = 0; i < 4; i++)
        pInfo->dwButtons |= (unsigned)(~cl_read_switch_byte(i) & 0xFF) << (8 * i);
    return 0;
}

void controldriver_GetRawData(RawControlState_t* pState)
{
    EnterCriticalSection(&Controldriver_TableLock);
    // The caller's state is left as it was, and waiting coins stay uncounted until a later sample.
    if (!Controldriver_bAnalogReady)
    {
        LeaveCriticalSection(&Controldriver_TableLock);
        return;
    }
    JOYINFOEX info;
    joyGetPosEx(0, &info);

    // Checked before the tables are used, so a damaged calibration never reaches the controls. A
    // rebuild renews both tables and both sums, which lets the channel check below pass after a
    // device failure.
    uint32_t sum = _DeviceChecksum();
    if (sum != Controldriver_nDeviceChecksum)
    {
        printf("Alog device cksum failed %08x %08x Reinit @frame %d\n", Controldriver_nDeviceChecksum, sum,
               (int)Gameloop_nFrameCounter);
        _AnalogInit();
    }
    sum = _ChannelChecksum();
    if (sum != Controldriver_nChannelChecksum)
    {
        printf("Alog data cksum failed %08x %08x Reinit @frame %d.\n", Controldriver_nChannelChecksum, sum,
               (int)Gameloop_nFrameCounter);
        _AnalogInit();
    }

    const unsigned raw[CONTROLDRIVER_NUM_ANALOGS] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos};
    // All devices are normalised before the channels are mapped, since a channel may refer to any
    // of them.
    for (int d = 0; d < CONTROLDRIVER_NUM_ANALOGS; d++)
    {
        AnalogDevice_t* dev = &Controldriver_aDevices[d];
        dev->fRaw = (float)raw[d];
        dev->fValue = _Normalise(dev, dev->fRaw);
    }
    for (int c = 0; c < CONTROLDRIVER_NUM_ANALOGS; c++)
        Controldriver_aChannels[c].fOutput = _Map(&Controldriver_aChannels[c], _ChannelDevice(c)->fValue);

    Controldriver_RawData.fWheel = Controldriver_aChannels[0].fOutput;
    Controldriver_RawData.fThrottle = Controldriver_aChannels[1].fOutput;
    Controldriver_RawData.fBrake = Controldriver_aChannels[2].fOutput;
    Controldriver_RawData.nButtons = info.dwButtons;
    if (pState)
        *pState = Controldriver_RawData;
    // Released before the coins are handled, so the coin callback does not run with the tables
    // locked.
    LeaveCriticalSection(&Controldriver_TableLock);
    Controldriver_nRawButtons = info.dwButtons;

    // Each coin is reported exactly once.
    ControlDriver_CoinCallbackFcn_t coinCallback = Controldriver_pCoinCallback.load();
    for (int slot = 0; slot < CONTROLDRIVER_NUM_COIN_SLOTS; slot++)
    {
        uint32_t dropped = cl_read_coin_drop(slot);
        // One call per coin: with 5 handled and 7 dropped, the callback runs twice.
        while (Controldriver_anPaidCoins[slot] < dropped)
        {
            if (coinCallback)
                coinCallback(slot);
            Controldriver_anPaidCoins[slot]++;
        }
    }
}

float controldriver_AnalogGet(int channel)
{
    if (channel < 0 || channel >= CONTROLDRIVER_NUM_ANALOGS)
        return 0.0f;
    // The value from the last sample; a new calibration shows only after the next one.
    return Controldriver_aChannels[channel].fOutput;
}

float controldriver_AnalogRawGet(int channel)
{
    if (channel < 0 || channel >= CONTROLDRIVER_NUM_ANALOGS)
        return 0.0f;
    return _ChannelDevice(channel)->fRaw;
}

// The setters store the new checksum with the calibration, so that the next sample keeps it.
int controldriver_AnalogCalibrationSet(int channel, float fMin, float fCenter, float fMax)
{
    // Refused before anything is touched, so a bad call leaves the old calibration in force.
    if (channel < 0 || channel >= CONTROLDRIVER_NUM_ANALOGS || !_CalibrationValid(fMin, fMax))
        return 0;
    EnterCriticalSection(&Controldriver_TableLock);
    AnalogDevice_t* dev = _ChannelDevice(channel);
    dev->fMin = fMin;
    dev->fCenter = fCenter;
    dev->fMax = fMax;
    // Summed while the lock is still held, so no sample can meet the new values with the old sum.
    Controldriver_nDeviceChecksum = _DeviceChecksum();
    LeaveCriticalSection(&Controldriver_TableLock);
    return 1;
}

void controldriver_AnalogCalibrationReset(int channel)
{
    if (channel < 0 || channel >= CONTROLDRIVER_NUM_ANALOGS)
        return;
    EnterCriticalSection(&Controldriver_TableLock);
    AnalogDevice_t* dev = _ChannelDevice(channel);
    // Returns to the built-in values, not to the operator's calibration.
    dev->fMin = dev->fDefMin;
    dev->fCenter = dev->fDefCenter;
    dev->fMax = dev->fDefMax;
    Controldriver_nDeviceChecksum = _DeviceChecksum();
    LeaveCriticalSection(&Controldriver_TableLock);
}

void controldriver_SetSteeringFeedbackRAW(int value)
{
    // Only the low eight bits go out, so -1 is written as 0xFF.
    cl_write_dac(0, value & 0xFF);
}

void controldriver_SetSteeringFeedback(float fForce)
{
    if (fForce != fForce) // no force for a value that is not a number
        fForce = 0.0f;
    // Storing and comparing in one step means a repeated force is not written again.
    if (Controldriver_fLastForce.exchange(fForce) == fForce)
        return;
    // Limited as a float first: the integer conversion of a huge value is undefined.
    float v = _Limit(fForce * -128.0f, -128.0f, 127.0f);
    // The sign is reversed and the result sent as a two's-complement byte: 0.5 becomes -64, or
    // 0xC0, and 1 becomes -128, or 0x80. A force of -1 would be 128 and is held to 127, or 0x7F.
    cl_write_dac(0, (int)v & 0xFF);
}

void controldriver_TurnLightsOn(unsigned bits)
{
    _SetLights(Controldriver_nLights | bits);
}

void controldriver_TurnLightsOff(unsigned bits)
{
    _SetLights(Controldriver_nLights & ~bits);
}

void controldriver_TurnAllLightsOff(void)
{
    _SetLights(0);
}

unsigned controldriver_LightsGet(void)
{
    return Controldriver_nLights;
}

void controldriver_LEDsStateSet(unsigned a, unsigned b)
{
    Controldriver_nLEDsA = a;
    Controldriver_nLEDsB = b;
    _WriteLEDs();
}

void controldriver_LEDsStateGet(unsigned* pA, unsigned* pB)
{
    // Either pointer may be null when the caller wants just one word.
    if (pA)
        *pA = Controldriver_nLEDsA;
    if (pB)
        *pB = Controldriver_nLEDsB;
}

void controldriver_LEDsEnable(unsigned a, unsigned b)
{
    // Each word is changed atomically, so bits set by the game thread and the I/O thread at the
    // same time are both kept.
    Controldriver_nLEDsA |= a;
    Controldriver_nLEDsB |= b;
    _WriteLEDs();
}

void controldriver_LEDsDisable(unsigned a, unsigned b)
{
    Controldriver_nLEDsA &= ~a;
    Controldriver_nLEDsB &= ~b;
    _WriteLEDs();
}

void controldriver_LEDsChange(unsigned onA, unsigned offA, unsigned onB, unsigned offB)
{
    // Bits are switched on first and off second, so one named in both masks ends up off.
    Controldriver_nLEDsA |= onA;
    Controldriver_nLEDsA &= ~offA;
    Controldriver_nLEDsB |= onB;
    Controldriver_nLEDsB &= ~offB;
    _WriteLEDs();
}

int controldriver_CoinSlotCountGet(void)
{
    return CONTROLDRIVER_NUM_COIN_SLOTS;
}

void controldriver_CoinCounterAddTo(int counter, int count)
{
    cl_advance_coin_counter(counter, count);
}
