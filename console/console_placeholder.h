// Console services not built yet: the I/O thread's watchdog.
#pragma once

// The game is alive: lets the I/O thread run its per-tick callback and keeps its watchdog quiet.
void cl_io_comm_WatchDogPet(void);
