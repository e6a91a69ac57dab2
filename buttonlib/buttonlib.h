// The operator menus' button input: control snapshots and menu events from the installed button driver.
//
// Cabinet button input for the operator menus: a snapshot of the controls and a stream of menu events with
// auto-repeat, from the I/O board or a PC keyboard, through one exchangeable driver table.
#pragma once

#define BUTTONLIB_NUM_POTS 3  // 0 wheel, 1 gas pedal, 2 brake pedal
#define BUTTONLIB_NUM_COINS 5 // coin slots
#define BUTTONLIB_QUEUE 256   // events a driver's queue holds, one slot kept free

// Cooked button bits.
#define BUTTONLIB_VOL_UP 0x1
#define BUTTONLIB_VOL_DOWN 0x2
#define BUTTONLIB_TEST 0x4
#define BUTTONLIB_CREDIT 0x8
#define BUTTONLIB_SLAM_CAM 0x10
#define BUTTONLIB_CHASE_CAM 0x20
#define BUTTONLIB_CHOPPER_CAM 0x40
#define BUTTONLIB_START 0x80
#define BUTTONLIB_SHIFT_1 0x100
#define BUTTONLIB_SHIFT_2 0x200
#define BUTTONLIB_SHIFT_3 0x400
#define BUTTONLIB_SHIFT_MASK 0x700
#define BUTTONLIB_NITRO 0x800
#define BUTTONLIB_NEUTRAL 0x4000000 // set whenever no shifter position is

// Lamp bits of nLights.
#define BUTTONLIB_LAMP_LEADER_UPPER 0x1
#define BUTTONLIB_LAMP_LEADER_LOWER 0x2
#define BUTTONLIB_LAMP_SLAM_CAM 0x4
#define BUTTONLIB_LAMP_CHASE_CAM 0x8
#define BUTTONLIB_LAMP_CHOPPER_CAM 0x10
#define BUTTONLIB_LAMP_START 0x20
#define BUTTONLIB_LAMP_NITRO 0x40

// Menu events.
#define BUTTONLIB_EVENT_NONE 0
#define BUTTONLIB_EVENT_UP 27
#define BUTTONLIB_EVENT_DOWN 28
#define BUTTONLIB_EVENT_SELECT 29
#define BUTTONLIB_EVENT_BACK 30
#define BUTTONLIB_EVENT_LEAVE 31
#define BUTTONLIB_EVENT_ADVANCED 0x8000001 // toggle the advanced menu mode
#define BUTTONLIB_EVENT_DUMP 0x8000002     // screen dump
#define BUTTONLIB_EVENT_KEY 0x10000000     // | the key code of any other keyboard key

// One analog control.
typedef struct
{
    int val; // cooked 0-255
    int raw; // raw reading
    int min; // calibration
    int center;
    int max;
    int target;
    int feedback; // force request; the wheel's drives the steering force
} buttonlib_pot_t;

// The controls as the menus see them.
typedef struct
{
    unsigned nRawBits;    // the control driver's switch word as read
    unsigned nBits;       // cooked button bits
    unsigned nLights;     // lamp bits wanted by the menus
    unsigned nTachometer; // values for the two dials
    unsigned nSpeedometer;
    buttonlib_pot_t aPot[BUTTONLIB_NUM_POTS];
    unsigned anCoinCount[BUTTONLIB_NUM_COINS]; // coins seen per slot since the driver started
} buttonlib_info_t;

// The driver table, 8 slots in this order.
typedef struct
{
    int (*init)(void);
    int (*term)(void);
    unsigned (*buttonGet)(void);
    int (*eventGet)(void);
    int (*InfoUpdate)(buttonlib_info_t* pInfo);
    int (*Work)(void);
    int (*GetEeprom)(int nAddress);
    int (*IncrementCounter)(int nIndex);
} buttonlib_jump_table_t;

// The active driver table; before a driver is opened only its init is set, and that one fails.
extern buttonlib_jump_table_t Buttonlib_jump_table;

// Starts the driver: 0, or non-zero when it cannot start.
int buttonlib_Init(void);
// Stops the driver; returns 0.
int buttonlib_UnInit(void);
// The cooked button bits.
unsigned buttonlib_ButtonGet(void);
// The oldest queued event, 0 when none.
int buttonlib_EventGet(void);
// Two-way exchange: the caller's lamps, dials and pot calibrations, targets and feedback go to the driver,
// then the driver's whole snapshot comes back into *pInfo. Null does nothing. Returns 0.
int buttonlib_InfoUpdate(buttonlib_info_t* pInfo);
// Once per frame: reads the controls, queues events, drives lamps, dials and the steering force. Returns 0.
int buttonlib_Work(void);
// A byte of the I/O board's EEPROM, 0-255, or -1 when it cannot be read.
int buttonlib_GetEeprom(int nAddress);
// Pulses mechanical coin counter nIndex once; returns 0.
int buttonlib_IncrementCounter(int nIndex);

// Installs the cabinet driver on the I/O board.
void buttonlib_cl_ModuleOpen(void);
// Installs the development driver on the PC keyboard (DOS key codes from the platform's key source).
void buttonlib_kb_ModuleOpen(void);
