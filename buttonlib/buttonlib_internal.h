// What the button drivers share: the event queue, default pots, pot cooking and the snapshot exchange.
#pragma once

#include "buttonlib/buttonlib.h"

#define BUTTONLIB_RAW_MIN 10 // default pot calibration
#define BUTTONLIB_RAW_CENTER 128
#define BUTTONLIB_RAW_MAX 245

// A driver's event queue: empty when the indices are equal.
typedef struct
{
    int anEvent[BUTTONLIB_QUEUE];
    int nWrite, nRead;
} buttonlib_queue_t;

// Empties the queue.
void buttonlib_QueueClear(buttonlib_queue_t* pQueue);
// Appends the event; dropped when BUTTONLIB_QUEUE - 1 are waiting.
void buttonlib_QueueAdd(buttonlib_queue_t* pQueue, int nEvent);
// The oldest event, 0 when none.
int buttonlib_QueueGet(buttonlib_queue_t* pQueue);

// A driver's snapshot and event queue.
typedef struct
{
    buttonlib_info_t info;
    buttonlib_queue_t queue;
} buttonlib_driver_t;

// Installs a driver's table with its state as the one the shared slots below serve.
void buttonlib_Install(const buttonlib_jump_table_t* pTable, buttonlib_driver_t* pDriver);
// The installed driver's cooked button bits.
unsigned buttonlib_DriverButtonGet(void);
// The installed driver's oldest event, taken from its queue (BUTTONLIB_EVENT_NONE when none).
int buttonlib_DriverEventGet(void);
// The snapshot exchange with the installed driver (buttonlib_InfoExchange); 0.
int buttonlib_DriverInfoUpdate(buttonlib_info_t* pInfo);

// Bits, lamps and dials cleared; every pot val = raw = center = target = 128, min 10, max 245, feedback 0.
void buttonlib_InfoReset(buttonlib_info_t* pInfo);
// The cooked 0-255 value of pot n (0 wheel around its centre, 1 and 2 pedals from min to max).
int buttonlib_CookPot(int n, const buttonlib_pot_t* pPot);
// Cooks every pot's val from its raw value.
void buttonlib_CookPots(buttonlib_info_t* pInfo);
// The exchange of buttonlib_InfoUpdate between a driver's snapshot and the caller's.
int buttonlib_InfoExchange(buttonlib_info_t* pDriver, buttonlib_info_t* pCaller);
