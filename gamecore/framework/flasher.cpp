// Flash phases: the 60 Hz ticks within the second and the four blink phases they give.
#include "gamecore/framework/flasher.h"

#define FLASHER_TICKS_PER_SECOND 60

uint8_t Flasher_n1Hz;
uint8_t Flasher_n2Hz;
uint8_t Flasher_n3Hz;
uint8_t Flasher_n4Hz;

static unsigned Flasher_nTicks; // 60 Hz ticks within the current second, 0..59

// The phases stepped from the tick count, with their changes a second, in the order they are updated.
static uint8_t* const Flasher_apPhase[] = {&Flasher_n4Hz, &Flasher_n3Hz, &Flasher_n2Hz};
static const unsigned Flasher_anRate[] = {4, 3, 2};

void flasher_Init(void)
{
    Flasher_n1Hz = Flasher_n2Hz = Flasher_n3Hz = Flasher_n4Hz = 0;
    Flasher_nTicks = 0;
}

void flasher_Update(int ticks)
{
    if (ticks <= 0)
        return;
    // A whole number of seconds toggles the 1 Hz phase once each; the count stays within the second.
    unsigned total = Flasher_nTicks + (unsigned)ticks;
    if ((total / FLASHER_TICKS_PER_SECOND) & 1)
        Flasher_n1Hz ^= 0x81;
    Flasher_nTicks = total % FLASHER_TICKS_PER_SECOND;
    // Each other phase steps rate times a second, in integers: the 2 Hz phase changes at ticks 30 and 0.
    for (int i = 0; i < 3; i++)
    {
        uint8_t step = (uint8_t)(Flasher_nTicks * Flasher_anRate[i] / FLASHER_TICKS_PER_SECOND);
        uint8_t* phase = Flasher_apPhase[i];
        if (step != (*phase & 0x7F))
            *phase = (uint8_t)((*phase & 0x80) ^ 0x80) | step;
    }
}
