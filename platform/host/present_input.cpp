// Maps the window's keyboard and game controllers onto the simulated I/O board's inputs.
//
// The window's keyboard and game controllers mapped onto the simulated I/O board: wheel, pedals, the
// cabinet's buttons and switches, and the coin slots. The mapping is a table; the help text comes from it.
//
// Keys hold switches while they are down; the wheel and pedals, which a key can only push to the end,
// move there (and back when released) over a few frames. A controller's stick and triggers set them at
// once, added to what the keyboard does. A wheel the keys let go of rests where the wheel's motor holds it,
// when a motor holds it (plat_InputSetWheelHold). The gear lever stays where it is put, as a lever does: a
// key puts it in its position, the controller moves it a position down or up; it starts in position 1.
#include "platform/host/keys.h"
#include "platform/host/present.h"
#include "platform/host/present_internal.h"
#include "platform/hw/iob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Switches of the button word (switch byte 0 in bits 0-7, byte 1 in bits 8-15).
#define _SW_CREDIT 0x10
#define _SW_VOLUME_DOWN 0x20
#define _SW_VOLUME_UP 0x40
#define _SW_TEST 0x80
#define _SW_VIEW_1 0x100
#define _SW_VIEW_2 0x200
#define _SW_VIEW_3 0x400
#define _SW_START 0x800
#define _SW_NITRO 0x1000
#define _SW_LEVER_1 0x2000 // the gear lever's positions 1-3
#define _SW_LEVER_2 0x4000
#define _SW_LEVER_3 0x8000

#define _WHEEL_STEP 32       // analog units per frame a key moves the wheel
#define _WHEEL_STEP_HELD 8   // the same while the wheel's motor holds it in a place
#define _WHEEL_TRAVEL 256.0f // analog units of the wheel's whole travel
#define _PEDAL_STEP 64
#define _WHEEL_HOLD_FRAMES 9 // frames a steering key kept down after its choice waits before turning on
#define _DETENT_MOVED 0.01f  // a change of the motor's hold that is another choice

enum _Action_e
{
    _ACT_SWITCH, // value: switch bits
    _ACT_COIN,   // value: coin slot
    _ACT_LEFT,
    _ACT_RIGHT,
    _ACT_GAS,
    _ACT_BRAKE,
    _ACT_LEVER,      // value: the lever's position switch
    _ACT_LEVER_STEP, // value: 1 up a position, else down
    _ACT_POWER_OFF,
};

struct _Key_t
{
    SDL_Keycode key;
    int action;
    uint32_t value;
    const char* pszKey;
    const char* pszWhat;
};
static const _Key_t _aKeys[] = {
    {SDLK_LEFT, _ACT_LEFT, 0, "Left", "steer left"},
    {SDLK_RIGHT, _ACT_RIGHT, 0, "Right", "steer right"},
    {SDLK_UP, _ACT_GAS, 0, "Up", "gas pedal"},
    {SDLK_DOWN, _ACT_BRAKE, 0, "Down", "brake pedal"},
    {SDLK_RETURN, _ACT_SWITCH, _SW_START, "Enter", "start button"},
    {SDLK_SPACE, _ACT_SWITCH, _SW_NITRO, "Space", "nitro button"},
    {SDLK_1, _ACT_SWITCH, _SW_VIEW_1, "1", "view button 1 (slam cam)"},
    {SDLK_2, _ACT_SWITCH, _SW_VIEW_2, "2", "view button 2 (chase cam)"},
    {SDLK_3, _ACT_SWITCH, _SW_VIEW_3, "3", "view button 3 (chopper cam)"},
    {SDLK_a, _ACT_LEVER, _SW_LEVER_1, "A", "gear lever to 1 (it stays there)"},
    {SDLK_s, _ACT_LEVER, _SW_LEVER_2, "S", "gear lever to 2"},
    {SDLK_d, _ACT_LEVER, _SW_LEVER_3, "D", "gear lever to 3"},
    {SDLK_5, _ACT_COIN, 0, "5", "coin in slot 1"},
    {SDLK_6, _ACT_COIN, 1, "6", "coin in slot 2"},
    {SDLK_7, _ACT_COIN, 2, "7", "coin in slot 3"},
    {SDLK_8, _ACT_COIN, 3, "8", "coin in slot 4"},
    {SDLK_9, _ACT_COIN, 4, "9", "coin in slot 5"},
    {SDLK_F1, _ACT_SWITCH, _SW_CREDIT, "F1", "service credit switch"},
    {SDLK_F2, _ACT_SWITCH, _SW_TEST, "F2", "test switch (operator menus)"},
    {SDLK_MINUS, _ACT_SWITCH, _SW_VOLUME_DOWN, "-", "volume down"},
    {SDLK_EQUALS, _ACT_SWITCH, _SW_VOLUME_UP, "=", "volume up"},
    {SDLK_ESCAPE, _ACT_POWER_OFF, 0, "Escape", "power the cabinet off"},
};

struct _Button_t
{
    SDL_GameControllerButton button;
    int action;
    uint32_t value;
    const char* pszButton;
    const char* pszWhat;
};
static const _Button_t _aButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, _ACT_SWITCH, _SW_START, "pad A", "start button"},
    {SDL_CONTROLLER_BUTTON_B, _ACT_SWITCH, _SW_NITRO, "pad B", "nitro button"},
    {SDL_CONTROLLER_BUTTON_X, _ACT_SWITCH, _SW_VIEW_1, "pad X", "view button 1"},
    {SDL_CONTROLLER_BUTTON_Y, _ACT_SWITCH, _SW_VIEW_2, "pad Y", "view button 2"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, _ACT_SWITCH, _SW_VIEW_3, "pad right shoulder", "view button 3"},
    {SDL_CONTROLLER_BUTTON_BACK, _ACT_COIN, 0, "pad Back", "coin in slot 1"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, _ACT_SWITCH, _SW_CREDIT, "pad left shoulder",
     "service credit switch"},
    {SDL_CONTROLLER_BUTTON_GUIDE, _ACT_SWITCH, _SW_TEST, "pad Guide", "test switch (operator menus)"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, _ACT_SWITCH, _SW_VOLUME_DOWN, "pad down", "volume down"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, _ACT_SWITCH, _SW_VOLUME_UP, "pad up", "volume up"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, _ACT_LEVER_STEP, 0, "pad left", "gear lever down a position"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, _ACT_LEVER_STEP, 1, "pad right", "gear lever up a position"},
};
// Sticks: the left stick across steers, the right and left triggers are gas and brake.

// Keys with a DOS scan code of their own (sent after the 0xE0 prefix); printable keys, Esc, Enter, Tab and
// Backspace go to the key source as their character.
static const struct
{
    SDL_Keycode key;
    int nScan;
} _aScanKeys[] = {
    {SDLK_F1, PLAT_KEY_F1},       {SDLK_F2, PLAT_KEY_F1 + 1},      {SDLK_F3, PLAT_KEY_F1 + 2},
    {SDLK_F4, PLAT_KEY_F1 + 3},   {SDLK_F5, PLAT_KEY_F1 + 4},      {SDLK_F6, PLAT_KEY_F1 + 5},
    {SDLK_F7, PLAT_KEY_F1 + 6},   {SDLK_F8, PLAT_KEY_F1 + 7},      {SDLK_F9, PLAT_KEY_F1 + 8},
    {SDLK_F10, PLAT_KEY_F1 + 9},  {SDLK_F11, PLAT_KEY_F11},        {SDLK_F12, PLAT_KEY_F12},
    {SDLK_UP, PLAT_KEY_UP},       {SDLK_DOWN, PLAT_KEY_DOWN},      {SDLK_LEFT, PLAT_KEY_LEFT},
    {SDLK_RIGHT, PLAT_KEY_RIGHT}, {SDLK_PAGEUP, PLAT_KEY_PAGE_UP}, {SDLK_PAGEDOWN, PLAT_KEY_PAGE_DOWN},
};

// A key pressed while the key source is open goes there as DOS codes, and nowhere else.
static void _KeyToSource(SDL_Keycode key)
{
    for (const auto& k : _aScanKeys)
        if (k.key == key)
        {
            plat_KeysPush(k.nScan, 1);
            return;
        }
    if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_TAB || key == SDLK_BACKSPACE ||
        (key >= 0x20 && key < 0x7F))
        plat_KeysPush((int)key, 0);
}

static const PlatInputSink_t _ioBoard = {iob_Press, iob_Release, iob_SetAnalog, iob_InsertCoin};

static struct _Input_s
{
    PlatInputSink_t sink = _ioBoard;
    uint32_t keySwitches = 0, padSwitches = 0, sentSwitches = 0;
    uint32_t lever = _SW_LEVER_1;                    // the gear lever's position switch
    int bLeft = 0, bRight = 0, bGas = 0, bBrake = 0; // keys held
    int nTap = 0;                   // a steering key's press not yet turned into a step: -1 left, 1 right
    int nStep = 0;                  // the step turning the held wheel on to the next choice: -1 left, 1 right
    float fStepFrom = 0.0f;         // where the motor held the wheel when the step began
    int nRepeatWait = 0;            // frames before a steering key kept down steps again
    int bGasTap = 0, bBrakeTap = 0; // a pedal pressed and not yet at its end
    int keyWheel = 0, keyGas = 0, keyBrake = 0; // where the keys have moved them (wheel -128..127)
    int padWheel = 0, padGas = 0, padBrake = 0; // where the controller holds them
    int sent[3] = {-1, -1, -1};                 // analog values last sent, -1 none yet
    std::vector<SDL_GameController*> pads;
    PlatWheelHold_t pfnHold = nullptr;
} _input;

void plat_InputSetWheelHold(PlatWheelHold_t pfnHold)
{
    _input.pfnHold = pfnHold;
}

void plat_InputSetSink(const PlatInputSink_t* pSink)
{
    _input.sink = pSink ? *pSink : _ioBoard;
}

void present_InputReset(void)
{
    if (_input.sentSwitches)
        _input.sink.pfnRelease(_input.sentSwitches);
    for (SDL_GameController* pad : _input.pads)
        SDL_GameControllerClose(pad);
    const PlatInputSink_t sink = _input.sink;
    const PlatWheelHold_t hold = _input.pfnHold;
    _input = _Input_s();
    _input.sink = sink;
    _input.pfnHold = hold;
}

// Applies a key's or button's action, pressed or released, to the held state.
static int _Act(int action, uint32_t value, int bDown, uint32_t* pSwitches)
{
    switch (action)
    {
        case _ACT_SWITCH:
            *pSwitches = bDown ? *pSwitches | value : *pSwitches & ~value;
            break;
        case _ACT_COIN:
            if (bDown)
                _input.sink.pfnInsertCoin((int)value);
            break;
        case _ACT_LEFT:
            _input.bLeft = bDown;
            _input.nTap = bDown ? -1 : _input.nTap;
            break;
        case _ACT_RIGHT:
            _input.bRight = bDown;
            _input.nTap = bDown ? 1 : _input.nTap;
            break;
        case _ACT_GAS:
            _input.bGas = bDown;
            _input.bGasTap |= bDown;
            break;
        case _ACT_BRAKE:
            _input.bBrake = bDown;
            _input.bBrakeTap |= bDown;
            break;
        case _ACT_LEVER:
            if (bDown)
                _input.lever = value;
            break;
        case _ACT_LEVER_STEP:
            if (bDown)
                _input.lever = value ? std::min<uint32_t>(_SW_LEVER_3, _input.lever << 1)
                                     : std::max<uint32_t>(_SW_LEVER_1, _input.lever >> 1);
            break;
        case _ACT_POWER_OFF:
            return bDown;
    }
    return 0;
}

// Stick or trigger position (-32768..32767) to 0..255.
static int _Axis(int value, int bCentred)
{
    return bCentred ? (value + 32768) >> 8 : std::max(0, value) >> 7;
}

int present_InputEvent(const SDL_Event* e)
{
    switch (e->type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (plat_KeysIsOpen())
            {
                if (e->type == SDL_KEYDOWN)
                    _KeyToSource(e->key.keysym.sym);
                return 0;
            }
            if (e->key.repeat)
                return 0;
            for (const _Key_t& k : _aKeys)
                if (k.key == e->key.keysym.sym)
                    return _Act(k.action, k.value, e->type == SDL_KEYDOWN, &_input.keySwitches);
            return 0;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            for (const _Button_t& b : _aButtons)
                if (b.button == e->cbutton.button)
                    return _Act(b.action, b.value, e->type == SDL_CONTROLLERBUTTONDOWN, &_input.padSwitches);
            return 0;
        case SDL_CONTROLLERAXISMOTION:
            if (e->caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                _input.padWheel = _Axis(e->caxis.value, 1) - 128;
            else if (e->caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                _input.padGas = _Axis(e->caxis.value, 0);
            else if (e->caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                _input.padBrake = _Axis(e->caxis.value, 0);
            return 0;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e->cdevice.which))
                _input.pads.push_back(pad);
            return 0;
        default:
            return 0;
    }
}

static int _Towards(int value, int target, int step)
{
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// The keyboard's share of the wheel for this frame. Free, the keys turn it and it springs back to its centre.
// Where its motor holds it (the selection screens' detents, a choice each), each press turns it on until the
// motor holds it at another place, the next choice, however short the press; a key kept down a while longer
// turns it on across the choices. A wheel let go turns where its motor holds it (a quarter of the way a
// frame, rounded: the motor's pull reads the wheel a frame or two late, and a larger share would overshoot).
static int _KeyWheel(void)
{
    float pull = 0.0f, detent = 0.0f;
    const int held = _input.pfnHold && _input.pfnHold(&pull, &detent) && pull == pull && detent == detent;
    const int steer = _input.bRight - _input.bLeft;
    if (!held)
    {
        _input.nTap = _input.nStep = _input.nRepeatWait = 0;
        return _Towards(_input.keyWheel, steer * 128, _WHEEL_STEP);
    }
    if (!_input.nStep && _input.nTap)
    {
        _input.nStep = _input.nTap;
        _input.fStepFrom = detent;
    }
    _input.nTap = 0;
    if (_input.nStep)
    {
        const int end = _input.nStep * 128;
        if (std::fabs(detent - _input.fStepFrom) < _DETENT_MOVED && _input.keyWheel != end)
            return _Towards(_input.keyWheel, end, _WHEEL_STEP_HELD);
        _input.nStep = 0;
        _input.nRepeatWait = _WHEEL_HOLD_FRAMES;
    }
    else if (steer && _input.nRepeatWait > 0)
        _input.nRepeatWait--;
    else if (steer)
        return _Towards(_input.keyWheel, steer * 128, _WHEEL_STEP_HELD);
    else
        _input.nRepeatWait = 0;
    const float move =
        std::clamp(pull * _WHEEL_TRAVEL * 0.25f, (float)-_WHEEL_STEP_HELD, (float)_WHEEL_STEP_HELD);
    return std::clamp(_input.keyWheel + (int)std::lround(move), -128, 128);
}

// A pedal key's share of its pedal: to the end while the key is down, and a press shorter than the way
// there still reaches it, so that every tap is a press of the pedal.
static int _KeyPedal(int value, int bDown, int* pbTap)
{
    if (value >= 255)
        *pbTap = 0;
    return _Towards(value, bDown || *pbTap ? 255 : 0, _PEDAL_STEP);
}

void present_InputStep(void)
{
    _input.keyWheel = _KeyWheel();
    _input.keyGas = _KeyPedal(_input.keyGas, _input.bGas, &_input.bGasTap);
    _input.keyBrake = _KeyPedal(_input.keyBrake, _input.bBrake, &_input.bBrakeTap);
    const int analog[3] = {std::clamp(128 + _input.keyWheel + _input.padWheel, 0, 255),
                           std::clamp(_input.keyGas + _input.padGas, 0, 255),
                           std::clamp(_input.keyBrake + _input.padBrake, 0, 255)};
    for (int channel = 0; channel < 3; ++channel)
        if (analog[channel] != _input.sent[channel])
        {
            _input.sink.pfnSetAnalog(channel, analog[channel]);
            _input.sent[channel] = analog[channel];
        }
    const uint32_t held = _input.keySwitches | _input.padSwitches | _input.lever;
    if (held & ~_input.sentSwitches)
        _input.sink.pfnPress(held & ~_input.sentSwitches);
    if (_input.sentSwitches & ~held)
        _input.sink.pfnRelease(_input.sentSwitches & ~held);
    _input.sentSwitches = held;
}

const char* present_InputHelp(void)
{
    static std::string text;
    if (!text.empty())
        return text.c_str();
    auto line = [](const char* pszKey, const char* pszWhat)
    {
        const size_t pad = 20 - std::min<size_t>(18, strlen(pszKey));
        text += "  " + std::string(pszKey) + std::string(pad, ' ') + pszWhat + "\n";
    };
    for (const _Key_t& k : _aKeys)
        line(k.pszKey, k.pszWhat);
    line("pad left stick", "steer");
    line("pad right trigger", "gas pedal");
    line("pad left trigger", "brake pedal");
    for (const _Button_t& b : _aButtons)
        line(b.pszButton, b.pszWhat);
    return text.c_str();
}
