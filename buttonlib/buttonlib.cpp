// Button input's public calls, which forward to the active driver table, and what the drivers share.
#include "buttonlib/buttonlib_internal.h"

#include "platform/win32/win32.h"

#define _WHEEL_POT 0
#define _HALF 128
#define _FULL 255

// The table before a driver is opened: its start fails.
static int _DefaultInit(void)
{
    plat_DebugPrintf("Buttonlib_jump default init func\n");
    return 1;
}

// Only init may be called through this table; the other slots are null until buttonlib_Install
// replaces them.
buttonlib_jump_table_t Buttonlib_jump_table = {_DefaultInit, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
static buttonlib_driver_t* _pDriver; // the installed driver's state

// The table is copied, but the driver state is kept by pointer and must outlive its use.
// Installing neither stops the previous driver nor starts the new one; buttonlib_Init does that.
void buttonlib_Install(const buttonlib_jump_table_t* pTable, buttonlib_driver_t* pDriver)
{
    Buttonlib_jump_table = *pTable;
    _pDriver = pDriver;
}

// Drivers put this and the next two functions in their own tables. It returns the bits last stored
// in the shared state and reads no hardware.
unsigned buttonlib_DriverButtonGet(void)
{
    return _pDriver->info.nBits;
}

int buttonlib_DriverEventGet(void)
{
    return buttonlib_QueueGet(&_pDriver->queue);
}

int buttonlib_DriverInfoUpdate(buttonlib_info_t* pInfo)
{
    return buttonlib_InfoExchange(&_pDriver->info, pInfo);
}

int buttonlib_Init(void)
{
    return Buttonlib_jump_table.init();
}

int buttonlib_UnInit(void)
{
    return Buttonlib_jump_table.term();
}

unsigned buttonlib_ButtonGet(void)
{
    return Buttonlib_jump_table.buttonGet();
}

int buttonlib_EventGet(void)
{
    return Buttonlib_jump_table.eventGet();
}

int buttonlib_InfoUpdate(buttonlib_info_t* pInfo)
{
    return Buttonlib_jump_table.InfoUpdate(pInfo);
}

int buttonlib_Work(void)
{
    return Buttonlib_jump_table.Work();
}

int buttonlib_GetEeprom(int nAddress)
{
    return Buttonlib_jump_table.GetEeprom(nAddress);
}

int buttonlib_IncrementCounter(int nIndex)
{
    return Buttonlib_jump_table.IncrementCounter(nIndex);
}

// Equal indices mean an empty queue, so the old events can stay in the array.
void buttonlib_QueueClear(buttonlib_queue_t* pQueue)
{
    pQueue->nWrite = pQueue->nRead = 0;
}

void buttonlib_QueueAdd(buttonlib_queue_t* pQueue, int nEvent)
{
    const int next = (pQueue->nWrite + 1) % BUTTONLIB_QUEUE;
    // A full queue drops the new event and keeps the older ones. With nRead 0 and nWrite 255, next
    // wraps to 0 and the event is refused; filling that slot would make the full queue look empty.
    if (next == pQueue->nRead)
        return;
    pQueue->anEvent[pQueue->nWrite] = nEvent;
    pQueue->nWrite = next;
}

int buttonlib_QueueGet(buttonlib_queue_t* pQueue)
{
    if (pQueue->nRead == pQueue->nWrite)
        return BUTTONLIB_EVENT_NONE;
    const int event = pQueue->anEvent[pQueue->nRead];
    pQueue->nRead = (pQueue->nRead + 1) % BUTTONLIB_QUEUE;
    return event;
}

// The raw switch word and the coin counts are left as they are.
void buttonlib_InfoReset(buttonlib_info_t* pInfo)
{
    pInfo->nBits = 0;
    pInfo->nLights = 0;
    pInfo->nTachometer = 0;
    pInfo->nSpeedometer = 0;
    for (buttonlib_pot_t& pot : pInfo->aPot)
    {
        pot.val = pot.raw = pot.center = pot.target = BUTTONLIB_RAW_CENTER;
        pot.min = BUTTONLIB_RAW_MIN;
        pot.max = BUTTONLIB_RAW_MAX;
        pot.feedback = 0;
    }
}

// The limit tests come before the divisions, so a degenerate calibration (min, center and max equal or out
// of order) never divides by zero.
int buttonlib_CookPot(int n, const buttonlib_pot_t* p)
{
    // The wheel's two sides are scaled separately, so its center cooks to 128 even when it is not
    // midway. With min 20, center 100 and max 300, raw 60 gives 128 - 40 * 128 / 80 = 64 and raw
    // 200 gives 128 + 100 * 128 / 200 = 192.
    if (n == _WHEEL_POT)
    {
        if (p->raw == p->center)
            return _HALF;
        if (p->raw <= p->min)
            return 0;
        if (p->raw >= p->max)
            return _FULL;
        if (p->raw < p->center)
            return _HALF + (p->raw - p->center) * _HALF / (p->center - p->min);
        return _HALF + (p->raw - p->center) * _HALF / (p->max - p->center);
    }
    if (p->raw <= p->min)
        return 0;
    if (p->raw >= p->max)
        return _FULL;
    // Pedals ignore center and scale over the whole range, rounding down: min 50, max 250 and raw
    // 100 give 50 * 255 / 200 = 63.
    return (p->raw - p->min) * _FULL / (p->max - p->min);
}

void buttonlib_CookPots(buttonlib_info_t* pInfo)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
        pInfo->aPot[n].val = buttonlib_CookPot(n, &pInfo->aPot[n]);
}

// The caller's requests must be taken before the snapshot is copied back, or they would be
// overwritten. All calibration fields are taken as they stand, so a caller should fill *pCaller
// from an earlier snapshot before changing some of them. The caller's val, raw, button bits and
// coin counts never reach the driver.
int buttonlib_InfoExchange(buttonlib_info_t* pDriver, buttonlib_info_t* pCaller)
{
    if (!pCaller)
        return 0;
    pDriver->nLights = pCaller->nLights;
    pDriver->nTachometer = pCaller->nTachometer;
    pDriver->nSpeedometer = pCaller->nSpeedometer;
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        buttonlib_pot_t* d = &pDriver->aPot[n];
        const buttonlib_pot_t* c = &pCaller->aPot[n];
        d->min = c->min;
        d->center = c->center;
        d->max = c->max;
        d->target = c->target;
        d->feedback = c->feedback;
    }
    *pCaller = *pDriver;
    return 0;
}
