// The development button driver: the PC keyboard stands in for the cabinet's buttons and controls.
//
// The development button driver on the PC keyboard: keys queue menu events and hold the cabinet's buttons
// for a moment, function keys work the shifter and push the simulated wheel and pedals.
#include "buttonlib/buttonlib_internal.h"

#include "platform/host/keys.h"

#define _EXTENDED 0xE000 // | the scan code of a key read after a 0 or 0xE0 prefix
#define _HOLD_FRAMES 15  // a key holds its bit while its age is below this
#define _BITS 32
#define _FAKE_EEPROM_BYTES 50
#define _POT_REST_AGE 5 // frames after a key before a pot drifts back
#define _POT_LOW 10
#define _POT_HIGH 245

enum
{
    _KEY_F1 = _EXTENDED | PLAT_KEY_F1,
    _KEY_F2 = _EXTENDED | (PLAT_KEY_F1 + 1),
    _KEY_F5 = _EXTENDED | (PLAT_KEY_F1 + 4),
    _KEY_F6 = _EXTENDED | (PLAT_KEY_F1 + 5),
    _KEY_F7 = _EXTENDED | (PLAT_KEY_F1 + 6),
    _KEY_F8 = _EXTENDED | (PLAT_KEY_F1 + 7),
    _KEY_F9 = _EXTENDED | (PLAT_KEY_F1 + 8),
    _KEY_F10 = _EXTENDED | (PLAT_KEY_F1 + 9),
    _KEY_F11 = _EXTENDED | PLAT_KEY_F11,
    _KEY_F12 = _EXTENDED | PLAT_KEY_F12,
    _KEY_UP = _EXTENDED | PLAT_KEY_UP,
    _KEY_DOWN = _EXTENDED | PLAT_KEY_DOWN,
};

// clang-format off
// Keys and what each queues; the value is also the number of the bit whose age it restarts. The first
// nine rows hold the cabinet's buttons, the rest queue menu events.
static const struct
{
    int nKey, nValue;
} _aTranslate[] = {
    {_KEY_DOWN, 0}, {_KEY_UP, 1}, {'t', 2}, {'c', 3}, {'1', 4}, {'2', 5}, {'3', 6}, {'s', 7}, {'n', 11},
    {_KEY_DOWN, BUTTONLIB_EVENT_DOWN}, {_KEY_UP, BUTTONLIB_EVENT_UP}, {'t', BUTTONLIB_EVENT_SELECT},
    {'c', BUTTONLIB_EVENT_BACK}, {'1', BUTTONLIB_EVENT_UP}, {'2', BUTTONLIB_EVENT_DOWN},
    {'3', BUTTONLIB_EVENT_SELECT}, {'s', BUTTONLIB_EVENT_BACK}, {PLAT_KEY_ENTER, BUTTONLIB_EVENT_SELECT},
};

// The simulated pots: where each rests, how far a key pushes it, how fast it drifts back.
static struct
{
    int nRestPos, nDownDelta, nUpDelta, nAge;
} _aFakePot[BUTTONLIB_NUM_POTS] = {
    {128, 50, 5, 0}, {0, 50, 10, 0}, {0, 50, 10, 0},
};
// clang-format on

static buttonlib_driver_t _driver;
static int _anAge[_BITS]; // frames since a key last restarted the bit
static unsigned _nJitter; // the pots' jitter generator

static int _Clamp(int v)
{
    return v < _POT_LOW ? _POT_LOW : v > _POT_HIGH ? _POT_HIGH : v;
}

static int _Init(void)
{
    buttonlib_InfoReset(&_driver.info);
    _driver.info.nBits = BUTTONLIB_SHIFT_1;
    for (int& age : _anAge)
        age = _HOLD_FRAMES + 1;
    buttonlib_QueueClear(&_driver.queue);
    plat_KeysOpen();
    return 0;
}

static int _Term(void)
{
    plat_KeysClose();
    return 0;
}

// A key pushes a pot by its step (dir -1 or +1).
static void _PushPot(int n, int dir)
{
    _driver.info.aPot[n].raw = _Clamp(_driver.info.aPot[n].raw + dir * _aFakePot[n].nDownDelta);
    _aFakePot[n].nAge = 0;
}

static void _Shifter(unsigned position)
{
    _driver.info.nBits = (_driver.info.nBits & ~BUTTONLIB_SHIFT_MASK) | position;
}

static void _Translate(int key)
{
    switch (key)
    {
        case PLAT_KEY_ESC:
            buttonlib_QueueAdd(&_driver.queue, BUTTONLIB_EVENT_LEAVE);
            break;
        case _KEY_F1:
            buttonlib_QueueAdd(&_driver.queue, BUTTONLIB_EVENT_ADVANCED);
            break;
        case _KEY_F2:
            buttonlib_QueueAdd(&_driver.queue, BUTTONLIB_EVENT_DUMP);
            break;
        case _KEY_F5:
            _PushPot(0, -1);
            break;
        case _KEY_F6:
            _PushPot(0, 1);
            break;
        case _KEY_F7:
            _PushPot(1, 1);
            break;
        case _KEY_F8:
            _PushPot(2, 1);
            break;
        case _KEY_F9:
            _Shifter(BUTTONLIB_SHIFT_1);
            break;
        case _KEY_F10:
            _Shifter(BUTTONLIB_SHIFT_2);
            break;
        case _KEY_F11:
            _Shifter(BUTTONLIB_SHIFT_3);
            break;
        case _KEY_F12:
            _Shifter(0);
            break;
        default:
            buttonlib_QueueAdd(&_driver.queue, BUTTONLIB_EVENT_KEY | key);
            break;
    }
    for (const auto& t : _aTranslate)
        if (t.nKey == key)
        {
            buttonlib_QueueAdd(&_driver.queue, t.nValue);
            _anAge[t.nValue] = 0;
        }
}

// Each pot drifts back to rest some frames after its last key, jitters a little and stays in range.
static void _AgePots(void)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        int raw = _driver.info.aPot[n].raw;
        if (++_aFakePot[n].nAge > _POT_REST_AGE)
        {
            const int rest = _aFakePot[n].nRestPos, step = _aFakePot[n].nUpDelta;
            raw = raw > rest ? (raw - rest > step ? raw - step : rest)
                             : (rest - raw > step ? raw + step : rest);
        }
        _nJitter = _nJitter * 5 + 1;
        raw += (int)(_nJitter & 7) - 4;
        _driver.info.aPot[n].raw = _Clamp(raw);
    }
}

static int _Work(void)
{
    if (plat_KeysHit())
    {
        int key = plat_KeysGet();
        if (key == 0 || key == PLAT_KEY_EXTENDED)
            key = _EXTENDED | plat_KeysGet();
        _Translate(key);
    }
    unsigned bits = _driver.info.nBits & BUTTONLIB_SHIFT_MASK;
    if (!bits)
        bits |= BUTTONLIB_NEUTRAL;
    for (int i = 0; i < _BITS; i++)
    {
        if (_anAge[i] < _HOLD_FRAMES)
            _anAge[i]++;
        if (_anAge[i] < _HOLD_FRAMES)
            bits |= 1u << i;
    }
    _driver.info.nBits = bits;
    _AgePots();
    buttonlib_CookPots(&_driver.info);
    return 0;
}

static int _GetEeprom(int nAddress)
{
    return nAddress >= 0 && nAddress < _FAKE_EEPROM_BYTES ? 0 : -1;
}

static int _IncrementCounter(int)
{
    return 0;
}

void buttonlib_kb_ModuleOpen(void)
{
    static const buttonlib_jump_table_t table = {
        _Init, _Term,      buttonlib_DriverButtonGet, buttonlib_DriverEventGet, buttonlib_DriverInfoUpdate,
        _Work, _GetEeprom, _IncrementCounter};
    buttonlib_Install(&table, &_driver);
}
