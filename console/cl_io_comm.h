// I/O-board thread: the link at run time, the EEPROM transfers of the critical audits, the watchdog.
#pragma once

// Asks the I/O thread to write the critical audits to the EEPROM; returns the number of pending writes.
int critauditsio_Write(void);
// Asks the I/O thread to read the critical audits from the EEPROM; returns 1.
int critauditsio_Read(void);
