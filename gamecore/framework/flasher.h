// Flash phases: four shared blink phases of one to four changes a second, advanced by the game clock.
#pragma once

#include <cstdint>

// Bit 7 is the blink state; the low seven bits the phase step within the second (of the 1 Hz phase, bit 0
// follows bit 7).
extern uint8_t Flasher_n1Hz;
extern uint8_t Flasher_n2Hz;
extern uint8_t Flasher_n3Hz;
extern uint8_t Flasher_n4Hz;

// All four phases and the tick count to 0 (reset list row).
void flasher_Init(void);
// Advances the phases by ticks of 1/60 s (the clock's update of every frame).
void flasher_Update(int ticks);
