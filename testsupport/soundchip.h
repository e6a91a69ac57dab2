// The whole sound path on a simulated chip recorded to a WAV file, for tests that listen to it.
//
// The whole sound path for tests that listen to it: the DS-1 chip on a fresh bus in simulated time, played
// into a WAV file, with its driver started.
#pragma once

#include <string>

// Empties the PCI bus and the interrupt controller, installs the chip, opens the WAV output at a host path,
// starts the chip's clock and the driver, and lets the driver hand out voices (60 ms). 0, or -1 on a failure.
int soundchip_Start(const std::string& wavPath);
// Stops the driver and the chip and closes the output, so that the WAV file is complete; empties the bus.
void soundchip_Stop(void);
