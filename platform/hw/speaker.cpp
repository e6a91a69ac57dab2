// The PC speaker model, which records the tones the game programs and mixes them into the sound output.
//
// The PC speaker model: the timer's counter 2 programmed through ports 0x43 and 0x42, the speaker switched
// through port 0x61, each change of the tone recorded, and the tone mixed into the sound output as a
// square wave.
#include "platform/hw/speaker.h"

#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/hw/hwsched.h"

#include <mutex>

#define _PORT_COUNTER2 0x42
#define _PORT_CONTROL 0x43
#define _PORT_GATE 0x61
#define _GATE_BITS 0x03       // bit 0 counter 2 gate, bit 1 speaker enable
#define _COUNTER2_SELECT 0x80 // control word bits 7-6 = 2: counter 2
#define _COUNTER_SELECT_MASK 0xC0
#define _AMPLITUDE 3000
#define _MAX_CHANGES 100000 // the record stops growing here

static struct _Speaker_s
{
    std::mutex mutex;
    int bMapped = 0;
    unsigned nReload = 0;  // counter 2's reload value (0 counts as 65536)
    int bLowNext = 1;      // the next counter byte written is the low one
    unsigned nLowByte = 0; // written, waiting for the high byte
    unsigned nGate = 0;    // port 0x61
    int nHertz = 0;        // what sounds now
    double fPhase = 0.0;   // of the square wave, 0..1
    std::vector<PlatSpeakerChange_t> changes;
} Speaker;

// The tone the ports ask for.
static int _Hertz(void)
{
    if ((Speaker.nGate & _GATE_BITS) != _GATE_BITS)
        return 0;
    return PLAT_PIT_HZ / (int)(Speaker.nReload ? Speaker.nReload : 0x10000);
}

static void _Update(void)
{
    const int hertz = _Hertz();
    if (hertz == Speaker.nHertz)
        return;
    Speaker.nHertz = hertz;
    if (Speaker.changes.size() < _MAX_CHANGES)
        Speaker.changes.push_back(PlatSpeakerChange_t{hw_NowNs(), hertz});
}

static uint32_t _Read(void*, uint16_t port, int)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    return port == _PORT_GATE ? Speaker.nGate : 0xFF;
}

static void _Write(void*, uint16_t port, uint32_t value, int)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    value &= 0xFF;
    if (port == _PORT_CONTROL)
    {
        if ((value & _COUNTER_SELECT_MASK) == _COUNTER2_SELECT)
            Speaker.bLowNext = 1;
        return;
    }
    if (port == _PORT_COUNTER2)
    {
        // The counter takes a new period once both its bytes are written.
        if (Speaker.bLowNext)
            Speaker.nLowByte = value;
        else
            Speaker.nReload = Speaker.nLowByte | (value << 8);
        Speaker.bLowNext = !Speaker.bLowNext;
    }
    else if (port == _PORT_GATE)
        Speaker.nGate = value;
    _Update();
}

// Adds the square wave of the sounding tone to what goes to the sound output (both speakers' sides).
static void _Mix(int16_t* frames, int count)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    if (!Speaker.nHertz)
        return;
    const double step = (double)Speaker.nHertz / PLAT_SOUND_RATE;
    for (int i = 0; i < 2 * count; i += 2)
    {
        const int add = Speaker.fPhase < 0.5 ? _AMPLITUDE : -_AMPLITUDE;
        for (int side = 0; side < 2; side++)
        {
            const int v = frames[i + side] + add;
            frames[i + side] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        Speaker.fPhase += step;
        Speaker.fPhase -= (int)Speaker.fPhase;
    }
}

void plat_SpeakerStart(void)
{
    static const PlatPortDevice_t device = {_Read, _Write, nullptr};
    {
        std::lock_guard<std::mutex> lock(Speaker.mutex);
        Speaker.nReload = 0;
        Speaker.bLowNext = 1;
        Speaker.nGate = 0;
        Speaker.nHertz = 0;
        Speaker.changes.clear();
        Speaker.bMapped = 1;
    }
    plat_PortMap(_PORT_COUNTER2, 2, &device);
    plat_PortMap(_PORT_GATE, 1, &device);
    plat_SoundOutSetMix(_Mix);
}

void plat_SpeakerStop(void)
{
    plat_SoundOutSetMix(nullptr);
    plat_PortUnmap(_PORT_COUNTER2, 2);
    plat_PortUnmap(_PORT_GATE, 1);
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    Speaker.bMapped = 0;
    Speaker.nHertz = 0;
}

int plat_SpeakerHertz(void)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    return Speaker.nHertz;
}

std::vector<PlatSpeakerChange_t> plat_SpeakerChanges(void)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    return Speaker.changes;
}

void plat_SpeakerClearChanges(void)
{
    std::lock_guard<std::mutex> lock(Speaker.mutex);
    Speaker.changes.clear();
}
