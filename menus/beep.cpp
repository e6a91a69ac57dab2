// Beep codes on the PC speaker through the legacy timer's counter 2 and the speaker gate.
#include "menus/beep.h"

#include "platform/ets/ets.h"
#include "platform/win32/win32.h"

// Plays tables of tones and pauses on the PC speaker. A beep code selects a table, and each step
// programs the tone and then sleeps, so the caller is blocked until the code has finished. All
// tones go through the same timer counter and gate port, so a new tone replaces the one sounding.
#define _PIT_HZ 1193180
#define _PORT_COUNTER2 0x42
#define _PORT_CONTROL 0x43
#define _PORT_GATE 0x61
#define _COUNTER2_SQUARE 0xB6 // counter 2, low then high byte, square wave, binary
#define _GATE_BITS 0x03
#define _TONE_LOW 660
#define _TONE 880

int (*Startup_pfnFatalStop)(int nRepeats);

// One step of a beep code: hertz (0 silence) for msec.
typedef struct
{
    // Hertz below 0 ends a table, since 0 already means a pause.
    int hertz, msec;
} _Step_t;

// clang-format off
static const _Step_t _aHappy[] = {{_TONE_LOW, 25}, {_TONE, 100}, {0, 500}, {-1, 0}};
static const _Step_t _aThree[] = {{_TONE, 250}, {0, 150}, {_TONE, 250}, {0, 150}, {_TONE, 250}, {0, 500}, {-1, 0}};
static const _Step_t _aFour[] = {{_TONE, 250}, {0, 150}, {_TONE, 250}, {0, 150}, {_TONE, 250}, {0, 150},
                                 {_TONE, 250}, {0, 500}, {-1, 0}};
static const _Step_t _aLong[] = {{_TONE, 500}, {0, 500}, {-1, 0}};
// clang-format on

void pcspeaker_on(int period)
{
    // The control word comes first: it makes the counter expect the low byte, then the high byte.
    outp(_PORT_CONTROL, _COUNTER2_SQUARE);
    outp(_PORT_COUNTER2, (unsigned char)(period & 0xFF));
    outp(_PORT_COUNTER2, (unsigned char)((period >> 8) & 0xFF));
    outp(_PORT_GATE, (unsigned char)(inp(_PORT_GATE) | _GATE_BITS));
}

void pcspeaker_off(void)
{
    outp(_PORT_GATE, (unsigned char)(inp(_PORT_GATE) & ~_GATE_BITS));
}

void beep(int hertz)
{
    // Integer division rounds the period down: 880 Hz gives 1355. Period 0 stands for silence here
    // and does not reach the timer.
    const int period = hertz > 0 && hertz <= _PIT_HZ ? _PIT_HZ / hertz : 0;
    if (period == 0)
        pcspeaker_off();
    else
        pcspeaker_on(period);
}

void beep_off(void)
{
    pcspeaker_off();
}

void beep_wait(int hertz, int msec)
{
    beep(hertz);
    Sleep((DWORD)msec);
}

static void _Beep(int nCode)
{
    // A code without a table of its own gets the single long beep.
    const _Step_t* steps = nCode == BEEP_HAPPY     ? _aHappy
                           : nCode == BEEP_BUTTONS ? _aThree
                           : nCode == BEEP_CONSOLE ? _aFour
                                                   : _aLong;
    for (const _Step_t* s = steps; s->hertz >= 0; s++)
        beep_wait(s->hertz, s->msec);
    beep_off();
}

void startup_BeepHappy(void)
{
    _Beep(BEEP_HAPPY);
}

void startup_BeepFatal(int nErrorCode)
{
    for (int repeats = 1;; repeats++)
    {
        _Beep(nErrorCode);
        // Asked only after a complete repetition, so the code is heard at least once.
        if (Startup_pfnFatalStop && Startup_pfnFatalStop(repeats))
            return;
    }
}
