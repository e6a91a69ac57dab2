// Controls: the latched wheel, pedals and button press edges, and the cabinet switches checked every frame.
#pragma once

#include <atomic>
#include <cstdint>

// Button bits of the latched word.
#define CONTROLS_SERVICE 0x10
#define CONTROLS_VOLUME_DOWN 0x20
#define CONTROLS_VOLUME_UP 0x40
#define CONTROLS_MENUS 0x80
#define CONTROLS_VIEWS 0x700         // the three view buttons 0x100, 0x200, 0x400
#define CONTROLS_NITRO 0x1800        // the two start and nitro buttons 0x800, 0x1000
#define CONTROLS_SWITCH0_BIT0 0x8000 // switch byte 0 bit 0, moved here
#define CONTROLS_THROTTLE_PRESSED 0x1000000
#define CONTROLS_START (CONTROLS_NITRO | CONTROLS_THROTTLE_PRESSED)

// Latched controls, shared between the latch on the I/O thread and the readers on the game thread.
typedef struct
{
    std::atomic<float> fWheel;      // -1 (left) .. 1 (right)
    std::atomic<float> fThrottle;   // 0..1
    std::atomic<float> fBrake;      // 0..1
    std::atomic<uint32_t> nButtons; // held
    std::atomic<uint32_t> nEdges;   // press edges not consumed yet
} ControlsInputState_t;

// Smoothed and unsmoothed latched controls.
extern ControlsInputState_t Controls_InputState;
extern ControlsInputState_t Controls_RawState;
extern int Controls_bDeadZone;
extern std::atomic<int> Controls_bQuitApp;         // the return-to-menus switch was seen
extern int Controls_bGoToAudits;                   // the game asks the start-up cycle for the audits screen
extern std::atomic<uint32_t> controls_strobeCount; // ticks of the latch callback

// What the controls call in the modules above them; each fills its member at its module start, and a null
// member does nothing.
typedef struct
{
    // The steering force-feedback effects' step, on every I/O tick (on the I/O thread).
    void (*pfnDoFFB)(void);
    // Stops the force-feedback effects (when the controls close).
    void (*pfnResetFeedback)(void);
    // Shows the volume bar (after a volume button).
    void (*pfnShowVolume)(void);
} ControlsHooks_t;

extern ControlsHooks_t Controls_Hooks;

// Module table row "CONTROLS": fills the driver's hook, starts the driver, clears the state, sets the dead
// zones and installs the latch on the I/O tick; returns 1.
int controls_ModuleInit(void);
// Fills the control driver's hook: its calibration comes from the operator settings.
void controls_HookDriver(void);
// Reset list row: clears the latched state, the volume repeat and the steering force; arms the service
// credit.
void controls_Reset(void);
// Close list row: stops the force feedback and takes the latch and the driver off the I/O tick.
void controls_ModuleClose(void);
// Zeroes a latched state and clears the LED panel.
void controls_Clear(ControlsInputState_t* pState);
// Sets the dead zone of each axis (at least 0.05 wide around the middle of low and high).
void controls_SetDeadZone(float wheelLow, float wheelHigh, float throttleLow, float throttleHigh,
                          float brakeLow, float brakeHigh);
// Nested switch of the latch work: 0 disables (and counts), nonzero undoes one disable. Returns the enable
// flag.
int controls_Enable60HzThread(int flag);
// The latch work's enable flag: non-zero while it runs.
int controls_Is60HzThreadEnabled(void);
// One latch: sample, dead zones, throttle button, press edges, smoothing (count: the tick count).
void controls_LatchControls(unsigned count);
// Per frame: the return-to-menus switch, the volume buttons, the service credit.
void controls_CheckControls(void);
// The press edges of mask in *pEdges, cleared by the call.
unsigned controls_Click(std::atomic<uint32_t>* pEdges, unsigned mask);
// Hands force × the operator's tension (percent) to the steering output.
void controls_SetSteeringFeedback(float fForce);
// Turns every cabinet lamp off.
void controls_TurnAllLightsOff(void);
// Turns the cabinet lamps of bits on.
void controls_TurnLightsOn(unsigned bits);
// Turns the cabinet lamps of bits off.
void controls_TurnLightsOff(unsigned bits);
// Blanks the LED panel's digits and arc.
void controls_LedPanelReset(void);
// Blanks the LED panel's digits and sets its arc to 0.
void controls_LedPanelClear(void);
// Moves the LED panel's clock a step on and shows the next piece of its scrolling text, if any.
void controls_LedPanelWork(void);
// Sets the LED panel's arc to value.
void controls_LedPanelArcSet(float value);
// Blanks the LED panel's digits.
void controls_LedPanelDigitsClear(void);
// Shows number on the LED panel's digits, with leading zeros when bLeadingZeros is set.
void controls_LedPanelDigitsIntegerSet(int number, int bLeadingZeros);
