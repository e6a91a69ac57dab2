// Controls: latches the control driver's samples on every I/O tick and checks the cabinet switches per frame.
#include "gamecore/framework/controls.h"

#include "gamecore/framework/coins.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"

#include "console/controldriver.h"
#include "console/ledpanel.h"

// Turns the control driver's samples into wheel, pedal and button state that the I/O thread writes
// and the game thread reads. Each driver tick enters _60HzCallback, which latches a sample, steps
// the LED panel and runs the force-feedback hook unless that work is disabled. Press edges gather
// in Controls_InputState.nEdges until controls_Click takes them or controls_Clear zeroes them.
// controls_CheckControls serves the quit, volume and service switches. controls_ModuleInit must
// come first: it starts the driver and sets the dead zones before it installs the callback.
#define CONTROLS_MIN_DEAD_ZONE 0.05f
#define CONTROLS_THROTTLE_OFF 0.4f
#define CONTROLS_THROTTLE_ON 0.6f
#define CONTROLS_SMOOTH_OLD 0.45f
#define CONTROLS_SMOOTH_NEW 0.55f
#define CONTROLS_VOLUME_STEP 4
#define CONTROLS_VOLUME_MAX 100
#define CONTROLS_VOLUME_REPEAT 2 // frames skipped between steps while a volume button is held

// One axis's dead zone: inside low..high the value is 0, outside it is moved in and scaled back to full.
typedef struct
{
    float fLow, fHigh, fScale;
} ControlsDeadZone_t;

ControlsInputState_t Controls_InputState;
ControlsInputState_t Controls_RawState;
// At 0 the latch passes the driver's axes on with no dead zone, though still clamped to their
// ranges.
int Controls_bDeadZone;
std::atomic<int> Controls_bQuitApp;
int Controls_bGoToAudits;
std::atomic<uint32_t> controls_strobeCount;
ControlsHooks_t Controls_Hooks;

static ControlsDeadZone_t Controls_aDeadZones[3]; // wheel, throttle, brake
// The complement of the buttons of the last tick and of the tick before.
static uint32_t Controls_nSwitches[2];
// Result of the driver's start. While it is 0 the latch takes no samples, but ticks are still
// counted and the LED and feedback steps still run.
static int Controls_bDriverUsable;
static std::atomic<int> Controls_b60HzEnabled;
static std::atomic<int> Controls_n60HzDisables;
static int Controls_nVolumeRepeat;
// 1 while a press of the service button would award a credit.
static int Controls_bServiceArmed;
static float Controls_fLastForce;

static float _Limit(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Subtracting the nearer edge makes the output start from 0 there, so it does not jump as the axis
// leaves the zone. With -0.125..0.125 the scale is 1 / 0.75, so 0.5 gives 0.375 * 1.3333 = 0.5,
// and 1.0 gives about 1.167, which the latch clamps to 1.
static float _DeadZone(const ControlsDeadZone_t* zone, float value)
{
    if (value < zone->fLow)
        return (value - zone->fLow) * zone->fScale;
    if (value > zone->fHigh)
        return (value - zone->fHigh) * zone->fScale;
    return 0.0f;
}

static void _SetZone(ControlsDeadZone_t* zone, float low, float high)
{
    // A narrower zone is widened around its middle: the wheel's 0..0 from controls_ModuleInit
    // becomes -0.025..0.025.
    if (high - low < CONTROLS_MIN_DEAD_ZONE)
    {
        float middle = (low + high) * 0.5f;
        low = middle - CONTROLS_MIN_DEAD_ZONE * 0.5f;
        high = middle + CONTROLS_MIN_DEAD_ZONE * 0.5f;
    }
    zone->fLow = low;
    zone->fHigh = high;
    // The zone must be narrower than 1, or the divisor reaches zero or turns negative.
    zone->fScale = 1.0f / (1.0f - (high - low));
}

// The two weights sum to 1, so a steady input settles on its own value. From 0, a jump to 1 reads
// 0.55, then 0.7975, then about 0.909.
static void _Smooth(std::atomic<float>* smoothed, float value)
{
    *smoothed = CONTROLS_SMOOTH_OLD * smoothed->load() + CONTROLS_SMOOTH_NEW * value;
}

static void _ShowVolume(void)
{
    if (Controls_Hooks.pfnShowVolume)
        Controls_Hooks.pfnShowVolume();
}

// The driver's per-tick callback, on the I/O thread.
static void _60HzCallback(void)
{
    // Counted before the enable test, so the strobe count goes on while the latch work is
    // disabled.
    unsigned count = ++controls_strobeCount;
    if (!Controls_b60HzEnabled)
        return;
    controls_LatchControls(count);
    controls_LedPanelWork();
    if (Controls_Hooks.pfnDoFFB)
        Controls_Hooks.pfnDoFFB();
}

// The operator's calibration of channel 0-2 as the control driver asks for it.
static int _OperatorCalibration(int channel, unsigned* pMin, unsigned* pCenter, unsigned* pMax)
{
    *pMin = OperatorSettings.anAnalogMin[channel];
    *pCenter = OperatorSettings.anAnalogCenter[channel];
    *pMax = OperatorSettings.anAnalogMax[channel];
    return 1;
}

void controls_HookDriver(void)
{
    ControlDriver_Hooks.pfnOperatorCalibration = _OperatorCalibration;
}

int controls_ModuleInit(void)
{
    // Filled before the driver starts, so the calibration is in place if the driver asks for it
    // during its start.
    controls_HookDriver();
    Controls_bDriverUsable = controldriver_ModuleInit();
    controls_Reset();
    Controls_nSwitches[0] = Controls_nSwitches[1] = 0; // buttons held at start give no edge
    Controls_bQuitApp = 0;
    Controls_bDeadZone = 1;
    controls_SetDeadZone(0.0f, 0.0f, -0.125f, 0.125f, -0.125f, 0.125f);
    Controls_n60HzDisables = 0;
    Controls_b60HzEnabled = 1;
    // Installed last, so that the first tick finds the state, the dead zones and the enable flag
    // ready.
    controldriver_60HzCallbackSet(_60HzCallback);
    return 1;
}

void controls_Reset(void)
{
    Controls_nVolumeRepeat = 0;
    Controls_bServiceArmed = 1;
    Controls_bGoToAudits = 0;
    controls_Clear(&Controls_InputState);
    controls_SetSteeringFeedback(0.0f);
}

void controls_ModuleClose(void)
{
    if (Controls_Hooks.pfnResetFeedback)
        Controls_Hooks.pfnResetFeedback();
    // The callback is taken out before the driver closes, so that no new tick samples a driver
    // being shut down.
    controldriver_60HzCallbackSet(nullptr);
    controldriver_ModuleClose();
}

void controls_Clear(ControlsInputState_t* pState)
{
    pState->fWheel = 0.0f;
    pState->fThrottle = 0.0f;
    pState->fBrake = 0.0f;
    // This also forgets the throttle's pressed state: a pedal resting between 0.4 and 0.6 then
    // reads as released until it passes 0.6.
    pState->nButtons = 0;
    pState->nEdges = 0;
    controls_LedPanelClear();
}

void controls_SetDeadZone(float wheelLow, float wheelHigh, float throttleLow, float throttleHigh,
                          float brakeLow, float brakeHigh)
{
    _SetZone(&Controls_aDeadZones[0], wheelLow, wheelHigh);
    _SetZone(&Controls_aDeadZones[1], throttleLow, throttleHigh);
    _SetZone(&Controls_aDeadZones[2], brakeLow, brakeHigh);
}

// After two calls with 0, the first nonzero call leaves the count at 1 and the flag at 0; the
// second sets the flag. A surplus enable puts the count back to 0, so it cannot cancel a later
// disable.
int controls_Enable60HzThread(int flag)
{
    if (!flag)
    {
        Controls_n60HzDisables++;
        Controls_b60HzEnabled = 0;
    }
    else if (--Controls_n60HzDisables <= 0)
    {
        Controls_n60HzDisables = 0;
        Controls_b60HzEnabled = 1;
    }
    return Controls_b60HzEnabled;
}

int controls_Is60HzThreadEnabled(void)
{
    return Controls_b60HzEnabled;
}

void controls_LatchControls(unsigned count)
{
    (void)count;
    if (!Controls_bDriverUsable)
        return;
    controldriver_GetRawData();
    float w = Controldriver_RawData.fWheel;
    float t = Controldriver_RawData.fThrottle;
    float b = Controldriver_RawData.fBrake;
    if (Controls_bDeadZone)
    {
        w = _DeadZone(&Controls_aDeadZones[0], w);
        t = _DeadZone(&Controls_aDeadZones[1], t);
        b = _DeadZone(&Controls_aDeadZones[2], b);
    }
    // Scaling can pass full travel, and a pedal below its zone comes out negative; both are cut
    // off here.
    w = _Limit(w, -1.0f, 1.0f);
    t = _Limit(t, 0.0f, 1.0f);
    b = _Limit(b, 0.0f, 1.0f);

    uint32_t buttons = Controldriver_RawData.nButtons;
    if (buttons & 1)
        buttons = (buttons & ~1u) | CONTROLS_SWITCH0_BIT0;
    Controls_RawState.fWheel = w;
    Controls_RawState.fThrottle = t;
    Controls_RawState.fBrake = b;

    // The gas pedal as a button, with hysteresis.
    int throttlePressed = (Controls_InputState.nButtons & CONTROLS_THROTTLE_PRESSED) != 0;
    // Between the two thresholds the last tick's state stays, so a pedal held near 0.5 does not
    // flicker. This runs before the edge test so that the pedal gives press edges like a button.
    if (t < CONTROLS_THROTTLE_OFF)
        throttlePressed = 0;
    else if (t > CONTROLS_THROTTLE_ON)
        throttlePressed = 1;
    if (throttlePressed)
        buttons |= CONTROLS_THROTTLE_PRESSED;

    // A press counts only after two ticks released.
    uint32_t pressed = Controls_nSwitches[0] & Controls_nSwitches[1] & buttons;
    // The atomic OR keeps edges the game thread has not taken yet and cannot undo a controls_Click
    // running at the same moment.
    uint32_t edges = Controls_InputState.nEdges.fetch_or(pressed) | pressed;
    // The history holds complements, so a set bit means released. Released, released, pressed
    // gives an edge; pressed, released, pressed gives none for the second press.
    Controls_nSwitches[1] = Controls_nSwitches[0];
    Controls_nSwitches[0] = ~buttons;
    Controls_InputState.nButtons = buttons;
    Controls_RawState.nButtons = buttons;
    Controls_RawState.nEdges = edges;

    _Smooth(&Controls_InputState.fWheel, w);
    _Smooth(&Controls_InputState.fThrottle, t);
    _Smooth(&Controls_InputState.fBrake, b);
}

void controls_CheckControls(void)
{
    if (Controls_InputState.nButtons & CONTROLS_MENUS)
    {
        Controls_bQuitApp = 1;
        Gameloop_bKill = 1;
        return;
    }

    // Volume and service come from the driver's own word, not from nEdges, so the repeat counter
    // and the armed flag do the work of edges here.
    uint32_t raw = Controldriver_nRawButtons;
    if (Controls_nVolumeRepeat)
        Controls_nVolumeRepeat--;
    else if (raw & CONTROLS_VOLUME_UP)
    {
        unsigned volume = operator_GetCurVolume() + CONTROLS_VOLUME_STEP;
        // A step past the top is capped: 98 + 4 = 102 gives 100.
        operator_SetCurVolume(volume < CONTROLS_VOLUME_MAX ? volume : CONTROLS_VOLUME_MAX);
        Controls_nVolumeRepeat = CONTROLS_VOLUME_REPEAT;
        _ShowVolume();
    }
    else if (raw & CONTROLS_VOLUME_DOWN)
    {
        unsigned volume = operator_GetCurVolume();
        // The volume is unsigned, so a step down from below 4 would wrap. From 0 to 3 it stays as
        // it is and just the bar is shown.
        if (volume >= CONTROLS_VOLUME_STEP)
        {
            operator_SetCurVolume(volume - CONTROLS_VOLUME_STEP);
            Controls_nVolumeRepeat = CONTROLS_VOLUME_REPEAT;
        }
        _ShowVolume();
    }

    // One service credit per press.
    if (Controls_bServiceArmed && (raw & CONTROLS_SERVICE))
    {
        Controls_bServiceArmed = 0;
        coins_AwardAServiceCredit();
    }
    else if (!Controls_bServiceArmed && !(raw & CONTROLS_SERVICE))
        Controls_bServiceArmed = 1;
}

// Test and clear in one step, so that an edge the latch adds meanwhile is kept.
unsigned controls_Click(std::atomic<uint32_t>* pEdges, unsigned mask)
{
    return pEdges->fetch_and(~mask) & mask;
}

void controls_SetSteeringFeedback(float fForce)
{
    // The tension is a percentage: a force of 0.8 at a tension of 50 gives 0.4.
    Controls_fLastForce = fForce * (float)OperatorSettings.nFFBTension * 0.01f;
    controldriver_SetSteeringFeedback(Controls_fLastForce);
}

void controls_TurnAllLightsOff(void)
{
    controldriver_TurnAllLightsOff();
}

void controls_TurnLightsOn(unsigned bits)
{
    controldriver_TurnLightsOn(bits);
}

void controls_TurnLightsOff(unsigned bits)
{
    controldriver_TurnLightsOff(bits);
}

void controls_LedPanelReset(void)
{
    controls_LedPanelClear();
}

void controls_LedPanelClear(void)
{
    ledpanel_DigitsClear();
    ledpanel_ArcSet(0.0f);
}

// Runs on the I/O tick after the latch, so it pauses while the latch work is disabled.
void controls_LedPanelWork(void)
{
    ledpanel_Work();
}

void controls_LedPanelArcSet(float value)
{
    ledpanel_ArcSet(value);
}

void controls_LedPanelDigitsClear(void)
{
    ledpanel_DigitsClear();
}

void controls_LedPanelDigitsIntegerSet(int number, int bLeadingZeros)
{
    ledpanel_DigitsIntegerSet(number, bLeadingZeros);
}
