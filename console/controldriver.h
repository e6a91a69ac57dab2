// The control driver: the game's access to the I/O board's controls, coins and outputs.
//
// Control driver: calibrated wheel and pedals, buttons, coin slots, steering force, lamps and LEDs of the I/O
// board.
#pragma once

#include <atomic>
#include <cstdint>

#define CONTROLDRIVER_NUM_ANALOGS 4
#define CONTROLDRIVER_NUM_COIN_SLOTS 5
#define CONTROLDRIVER_LIGHT_BITS 0x7F

// One calibrated sample of the controls.
typedef struct
{
    float fWheel;      // -1 (left) .. 1 (right)
    float fThrottle;   // 0..1
    float fBrake;      // 0..1
    unsigned nButtons; // switch bytes 0-3, 1 = closed, byte 0 in bits 0-7
} RawControlState_t;

// The multimedia joystick record the driver's own joystick read fills.
typedef struct
{
    unsigned dwXpos, dwYpos, dwZpos, dwRpos; // analog inputs 0-3, 0..255
    unsigned dwButtons;                      // switch bytes 0-3, 1 = closed
} JOYINFOEX;

// The operator's calibration of wheel, throttle and brake lives in the settings above the console; the game's
// controls fill this hook at their module start. A null hook leaves every device on its default calibration.
typedef struct _ControlDriverHooks_s
{
    // The operator's minimum, centre and maximum for channel 0-2; 0 when there is none.
    int (*pfnOperatorCalibration)(int channel, unsigned* pMin, unsigned* pCenter, unsigned* pMax);
} ControlDriverHooks_t;

extern ControlDriverHooks_t ControlDriver_Hooks;

typedef void (*ControlDriver_CoinCallbackFcn_t)(int nSlot);
typedef void (*Controldriver_60HzCallbackFcn_t)(void);

// The last sample, written on the I/O thread.
extern RawControlState_t Controldriver_RawData;
// The button word of the last sample, for readers on the game thread.
extern std::atomic<uint32_t> Controldriver_nRawButtons;
// Ticks of the I/O thread seen by the driver's hook.
extern std::atomic<uint32_t> Controldriver_nTicks;

// Installs the tick hook (16 ms), marks coins counted so far as paid, builds the analog tables; returns 1.
int controldriver_ModuleInit(void);
// Removes the tick hook and the 60 Hz callback.
void controldriver_ModuleClose(void);
// Installs the callback run on every I/O tick (null removes it).
void controldriver_60HzCallbackSet(Controldriver_60HzCallbackFcn_t function);
// Installs the callback run once per coin dropped, with its slot (null removes it).
void controldriver_CoinCallbackSet(ControlDriver_CoinCallbackFcn_t function);
// Takes one sample into Controldriver_RawData (and *pState when given) and reports new coins.
void controldriver_GetRawData(RawControlState_t* pState = nullptr);
// Reads analog inputs 0-3 and switch bytes 0-3 (1 = closed) from the board's shadow image; returns 0.
int joyGetPosEx(int id, JOYINFOEX* pInfo);
// The last output of an analog channel (0 wheel, 1 throttle, 2 brake, 3 spare).
float controldriver_AnalogGet(int channel);
// The last raw reading of the channel's device.
float controldriver_AnalogRawGet(int channel);
// Sets the calibration of the channel's device; an inverted range is refused (returns 0, else 1). With
// maximum equal to minimum the device reads 0 at or below the value and 1 above it.
int controldriver_AnalogCalibrationSet(int channel, float fMin, float fCenter, float fMax);
// Puts the channel's device back on its default calibration.
void controldriver_AnalogCalibrationReset(int channel);
// Writes the low 8 bits of value to the steering force output as they are.
void controldriver_SetSteeringFeedbackRAW(int value);
// Writes the force (-1..1, + turns left) to the steering output when it differs from the last one.
void controldriver_SetSteeringFeedback(float fForce);
// Turns on the lamps in bits 0-6 (0x01 slam cam, 0x02 chase cam, 0x04 chopper cam, 0x08 nitro, 0x10 start,
// 0x20/0x40 leader); the lamps are written when the word changes.
void controldriver_TurnLightsOn(unsigned bits);
// Turns off the lamps in bits; the lamps are written when the word changes.
void controldriver_TurnLightsOff(unsigned bits);
// Turns off every lamp; the lamps are written when the word changes.
void controldriver_TurnAllLightsOff(void);
// The lights word.
unsigned controldriver_LightsGet(void);
// Stores the LED words (A: LEDs 0-3, B: LEDs 4-6, 1 = lit) and writes them to the board.
void controldriver_LEDsStateSet(unsigned a, unsigned b);
// The stored LED words (either pointer may be null).
void controldriver_LEDsStateGet(unsigned* pA, unsigned* pB);
// Lights the given bits of the LED words and writes them.
void controldriver_LEDsEnable(unsigned a, unsigned b);
// Darkens the given bits of the LED words and writes them.
void controldriver_LEDsDisable(unsigned a, unsigned b);
// Lights the on bits, then darkens the off bits of each LED word, and writes the words once.
void controldriver_LEDsChange(unsigned onA, unsigned offA, unsigned onB, unsigned offB);
// The number of coin slots: 5.
int controldriver_CoinSlotCountGet(void);
// Advances mechanical coin counter 0..2 by count pulses.
void controldriver_CoinCounterAddTo(int counter, int count);
