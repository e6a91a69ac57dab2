// The button driver for the cabinet's I/O board: cooked buttons, menu events and the board's outputs.
//
// The cabinet's button driver on the I/O board: raw switches to cooked bits, events with auto-repeat, the
// hidden advanced-mode sequence, pots, lamps, dials, steering force, coins, counters and the EEPROM.
#include "buttonlib/buttonlib_board.h"
#include "buttonlib/buttonlib_internal.h"

#include "console/cl_io_comm.h"

#define _REPEAT_DELAY 30 // frames held before the first repeat
#define _REPEAT_EVERY 4  // frames between repeats after that
#define _SEQUENCE_BITS 0xF0
#define _SEQUENCE_END -1
#define _EEPROM_TIMEOUT_MS 100
#define _FEEDBACK_SCALE 0.0078125f // 1/128

static unsigned _RawButtons(void)
{
    return Controldriver_nRawButtons.load();
}

static void _GetRawData(RawControlState_t* pState)
{
    controldriver_GetRawData(pState);
}

static const buttonlib_board_t _cabinetBoard = {
    cl_io_comm_InitClIoAndCreateBackgroundThread,
    cl_io_comm_EnableComm,
    controldriver_ModuleInit,
    controldriver_ModuleClose,
    controldriver_CoinCallbackSet,
    _RawButtons,
    _GetRawData,
    controldriver_AnalogRawGet,
    controldriver_TurnLightsOn,
    controldriver_TurnLightsOff,
    controldriver_LEDsStateSet,
    controldriver_SetSteeringFeedback,
    cl_io_comm_eeprom_Read,
    controldriver_CoinCounterAddTo,
};
static const buttonlib_board_t* _pBoard = &_cabinetBoard;

// clang-format off
// Raw switch bits of the control driver and the cooked bits they become.
static const struct
{
    unsigned nRaw, nCooked;
} _aCook[] = {
    {0x40, BUTTONLIB_VOL_UP},     {0x20, BUTTONLIB_VOL_DOWN},    {0x80, BUTTONLIB_TEST},
    {0x10, BUTTONLIB_CREDIT},     {0x100, BUTTONLIB_SLAM_CAM},   {0x200, BUTTONLIB_CHASE_CAM},
    {0x400, BUTTONLIB_CHOPPER_CAM}, {0x800, BUTTONLIB_START},    {0x1000, BUTTONLIB_NITRO},
    {0x2000, BUTTONLIB_SHIFT_1},  {0x4000, BUTTONLIB_SHIFT_2},   {0x8000, BUTTONLIB_SHIFT_3},
};

// The events of the cooked bits: bit number, event, whether holding repeats it, frames held.
static struct
{
    int nBit, nEvent, bAllowRepeats, nDownTime;
} _aEvent[] = {
    {1, BUTTONLIB_EVENT_UP, 1, 0},      {0, BUTTONLIB_EVENT_DOWN, 1, 0},
    {2, BUTTONLIB_EVENT_SELECT, 0, 0},  {3, BUTTONLIB_EVENT_BACK, 0, 0},
    {4, BUTTONLIB_EVENT_UP, 1, 0},      {5, BUTTONLIB_EVENT_DOWN, 1, 0},
    {7, BUTTONLIB_EVENT_BACK, 0, 0},    {6, BUTTONLIB_EVENT_SELECT, 0, 0},
    {-1, 0, 0, 0},
};

// The hidden sequence: states of the four buttons 0x10-0x80, from no button to the end marker.
static const int aSequence[] = {0, 32, 96, 128, 48, 64, 80, 32, 160, _SEQUENCE_END};

// Lamp bits of the snapshot and the control driver's lamps they light.
static const struct
{
    unsigned nLight, nLamp;
} _aLamp[] = {
    {BUTTONLIB_LAMP_LEADER_UPPER, 0x20}, {BUTTONLIB_LAMP_LEADER_LOWER, 0x40}, {BUTTONLIB_LAMP_SLAM_CAM, 0x01},
    {BUTTONLIB_LAMP_CHASE_CAM, 0x02},    {BUTTONLIB_LAMP_CHOPPER_CAM, 0x04},  {BUTTONLIB_LAMP_START, 0x10},
    {BUTTONLIB_LAMP_NITRO, 0x08},
};
// clang-format on

static buttonlib_driver_t _driver;
static int _nFrame;    // Work calls since init
static int _nSequence; // position in the hidden sequence

void buttonlib_cl_SetBoard(const buttonlib_board_t* pBoard)
{
    _pBoard = pBoard ? pBoard : &_cabinetBoard;
}

static void _CoinSeen(int nSlot)
{
    if (nSlot >= 0 && nSlot < BUTTONLIB_NUM_COINS)
        _driver.info.anCoinCount[nSlot]++;
}

static int _Init(void)
{
    if (!_pBoard->pfnStartLink())
        return 1;
    _pBoard->pfnEnableComm(1);
    _pBoard->pfnModuleInit();
    buttonlib_InfoReset(&_driver.info);
    _pBoard->pfnCoinCallbackSet(_CoinSeen);
    buttonlib_QueueClear(&_driver.queue);
    _nFrame = 0;
    return 0;
}

static int _Term(void)
{
    _pBoard->pfnModuleClose();
    return 0;
}

static unsigned _Cook(unsigned nRaw)
{
    unsigned bits = 0;
    for (const auto& c : _aCook)
        if (nRaw & c.nRaw)
            bits |= c.nCooked;
    return bits;
}

// Follows the hidden sequence: the buttons act while it is in its first two states, are blanked from the
// third on, and its last state queues the advanced-mode toggle.
static unsigned _Sequence(unsigned bits)
{
    const int v = (int)(bits & _SEQUENCE_BITS);
    if (v == aSequence[_nSequence])
        return _nSequence <= 1 ? bits : 0;
    if (v == aSequence[_nSequence + 1])
    {
        _nSequence++;
        if (aSequence[_nSequence + 1] == _SEQUENCE_END)
        {
            buttonlib_QueueAdd(&_driver.queue, BUTTONLIB_EVENT_ADVANCED);
            _nSequence = 0;
            return 0;
        }
        return _nSequence <= 1 ? bits : 0;
    }
    _nSequence = 0;
    return bits;
}

// Queues the events of new presses and of held buttons that repeat.
static void _Events(unsigned before, unsigned now)
{
    for (auto* e = _aEvent; e->nBit >= 0; e++)
    {
        const unsigned bit = 1u << e->nBit;
        if (!(now & bit))
            e->nDownTime = 0;
        else if (!(before & bit))
            buttonlib_QueueAdd(&_driver.queue, e->nEvent);
        else
        {
            e->nDownTime++;
            if (e->bAllowRepeats && e->nDownTime >= _REPEAT_DELAY &&
                (e->nDownTime - _REPEAT_DELAY) % _REPEAT_EVERY == 0)
                buttonlib_QueueAdd(&_driver.queue, e->nEvent);
        }
    }
}

static void _Outputs(void)
{
    unsigned lamps = 0;
    for (const auto& l : _aLamp)
        if (_driver.info.nLights & l.nLight)
            lamps |= l.nLamp;
    _pBoard->pfnLightsOn(lamps);
    _pBoard->pfnLightsOff(~lamps & CONTROLDRIVER_LIGHT_BITS);
    const unsigned t = _driver.info.nTachometer;
    _pBoard->pfnLEDsStateSet(((t & 0x1F00) << 16) | ((t & 0xFF) << 8), _driver.info.nSpeedometer & 0xFFFFFF);
    _pBoard->pfnSetSteeringFeedback((float)_driver.info.aPot[0].feedback * _FEEDBACK_SCALE);
}

static int _Work(void)
{
    _driver.info.nRawBits = _pBoard->pfnRawButtons();
    unsigned bits = _Sequence(_Cook(_driver.info.nRawBits));
    if (!(bits & BUTTONLIB_SHIFT_MASK))
        bits |= BUTTONLIB_NEUTRAL;
    if (_nFrame > 0)
        _Events(_driver.info.nBits, bits);
    _driver.info.nBits = bits;
    RawControlState_t state;
    _pBoard->pfnGetRawData(&state);
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
        _driver.info.aPot[n].raw = (int)_pBoard->pfnAnalogRawGet(n);
    buttonlib_CookPots(&_driver.info);
    _Outputs();
    _nFrame++;
    return 0;
}

static int _GetEeprom(int nAddress)
{
    unsigned char byte = 0;
    if (!_pBoard->pfnEepromRead(nAddress, &byte, _EEPROM_TIMEOUT_MS))
        return -1;
    return byte;
}

static int _IncrementCounter(int nIndex)
{
    _pBoard->pfnCoinCounterAddTo(nIndex, 1);
    return 0;
}

void buttonlib_cl_ModuleOpen(void)
{
    static const buttonlib_jump_table_t table = {
        _Init, _Term,      buttonlib_DriverButtonGet, buttonlib_DriverEventGet, buttonlib_DriverInfoUpdate,
        _Work, _GetEeprom, _IncrementCounter};
    buttonlib_Install(&table, &_driver);
}
