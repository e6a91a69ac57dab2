// I/O-board thread: the link at run time, the EEPROM transfers of the critical audits, the watchdog.
#pragma once

// Starts the serial link to the I/O board, reads the DIP switches and the watchdog-reset count, and starts
// the I/O thread: 1 when it runs (also when it was running already), 0 when the board does not answer.
int cl_io_comm_InitClIoAndCreateBackgroundThread(void);
// Sets the comm-enabled flag; returns the previous one.
int cl_io_comm_EnableComm(int flag);
// The DIP switches read at link start.
unsigned char cl_io_comm_GetCachedDIPSwitches(void);
// The board's watchdog-reset count read from its EEPROM at link start.
unsigned short cl_io_comm_GetCachedWatchdogResets(void);

// Asks the I/O thread to write the critical audits to the EEPROM; returns the number of pending writes.
int critauditsio_Write(void);
// Asks the I/O thread to read the critical audits from the EEPROM; returns 1.
int critauditsio_Read(void);
