// The board services the I/O-board button driver calls, gathered in one table that tests replace.
//
// What the I/O-board button driver uses of the I/O thread and the control driver, as one replaceable table
// so that tests can script the board.
#pragma once

#include "console/controldriver.h"

typedef struct
{
    int (*pfnStartLink)(void);     // starts the link and its thread: 1 when it runs
    int (*pfnEnableComm)(int bOn); // lets the thread work; returns the previous flag
    int (*pfnModuleInit)(void);    // starts the control driver
    void (*pfnModuleClose)(void);
    void (*pfnCoinCallbackSet)(ControlDriver_CoinCallbackFcn_t function);
    unsigned (*pfnRawButtons)(void);                  // the switch word the control driver last read
    void (*pfnGetRawData)(RawControlState_t* pState); // takes a sample, delivers the coin callbacks
    float (*pfnAnalogRawGet)(int channel);
    void (*pfnLightsOn)(unsigned bits);
    void (*pfnLightsOff)(unsigned bits);
    void (*pfnLEDsStateSet)(unsigned a, unsigned b);
    void (*pfnSetSteeringFeedback)(float fForce);
    int (*pfnEepromRead)(int address, unsigned char* pByte, int timeoutMs); // 1 with the byte
    void (*pfnCoinCounterAddTo)(int counter, int count);
} buttonlib_board_t;

// The table the I/O-board driver uses from now on; null: the cabinet's own I/O thread and control driver.
void buttonlib_cl_SetBoard(const buttonlib_board_t* pBoard);
